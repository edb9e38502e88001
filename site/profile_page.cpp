/*
 * Builds a ProfilePage from decoded text: cut at its first NUL, made valid UTF-8, then parsed into
 * an HTML tree unless the caller asks for none.
 */
#include "site/profile_page.h"

#include <utility>

#include "text/valid_utf8.h"

namespace nc {

Result<ProfilePage> ProfilePage::parse(std::string url, std::string_view utf8, PageTree tree) {
  std::string text(ValidUtf8(utf8.substr(0, utf8.find('\0'))).view());
  if (tree == PageTree::none) return ProfilePage(std::move(url), std::move(text), std::nullopt);
  Result<HtmlDocument> document = HtmlDocument::parse(text);
  if (!document.isOk()) return document.status();
  return ProfilePage(std::move(url), std::move(text), std::move(document).value());
}

}  // namespace nc
