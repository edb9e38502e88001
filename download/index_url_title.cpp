/*
 * Derives a fallback title from a URL's last path segment.
 */
#include "download/index_url_title.h"

namespace nc {

std::string titleFromIndexUrl(std::string_view url) {
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // With no slash, npos + 1 wraps to 0, keeping the whole path.
  return std::string(path.substr(path.rfind('/') + 1));
}

bool isTitleFromIndexUrl(std::string_view title, std::string_view url) {
  return title == titleFromIndexUrl(url);
}

}  // namespace nc
