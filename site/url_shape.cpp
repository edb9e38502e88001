/*
 * Splits absolute URLs into origin and path with plain string searches rather than a full URL
 * parser, and reduces text to digit patterns and runs of digits. bookKinship combines these to
 * score how a link relates to a book page, and lastNumberOf reads a link's final run of digits as
 * a number.
 */
#include "site/url_shape.h"

#include <algorithm>
#include <cctype>

namespace nc {
namespace {

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The folder of a path: up to and with its last slash, the query left off.
std::string_view folderOf(std::string_view path) {
  path = path.substr(0, path.find('?'));
  const std::size_t slash = path.rfind('/');
  // A path with no slash counts as the root folder "/", which bookKinship treats as no folder at
  // all.
  return slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash + 1);
}

}  // namespace

std::string originOfUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

std::string pathOfUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const std::size_t start = url.find_first_of("/?#", scheme + 3);
  if (start == std::string_view::npos) return "/";
  // The fragment is dropped; when there is none, find returns npos and substr keeps everything to
  // the end.
  const std::string_view path = url.substr(start, url.find('#', start) - start);
  if (path.empty() || path.starts_with("?")) return "/" + std::string(path);
  return std::string(path);
}

std::string digitPattern(std::string_view text) {
  std::string pattern;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!isDigit(text[at])) {
      pattern.push_back(text[at]);
      continue;
    }
    pattern.push_back('#');
    while (at + 1 < text.size() && isDigit(text[at + 1])) ++at;
  }
  return pattern;
}

std::vector<std::string> digitRuns(std::string_view text) {
  std::vector<std::string> runs;
  for (std::size_t at = 0; at < text.size();) {
    if (!isDigit(text[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    runs.emplace_back(text.substr(start, at - start));
  }
  return runs;
}

long long lastNumberOf(std::string_view url) {
  const std::vector<std::string> runs = digitRuns(pathOfUrl(url));
  if (runs.empty()) return -1;
  constexpr std::size_t kMaxDigits = 17;  // fits a long long
  const std::string& last = runs.back();
  // Only the last 17 digits of a longer run are read, so stoll cannot overflow; a 20-digit run is
  // read from its last 17.
  return std::stoll(last.size() > kMaxDigits ? last.substr(last.size() - kMaxDigits) : last);
}

int bookKinship(std::string_view bookUrl, std::string_view url) {
  if (originOfUrl(bookUrl) != originOfUrl(url)) return 0;
  const std::string bookPath = pathOfUrl(bookUrl);
  const std::string path = pathOfUrl(url);
  const std::string_view folder = folderOf(bookPath);
  // The root folder is excluded because every path starts with it, and the book page itself does
  // not count as lying under its own folder.
  if (folder != "/" && path.starts_with(folder) && path != bookPath) return 2;
  // The book's numbers come from its path without the query, while the link's numbers include its
  // query.
  const std::vector<std::string> bookNumbers = digitRuns(bookPath.substr(0, bookPath.find('?')));
  if (bookNumbers.empty()) return 0;
  std::vector<std::string> numbers = digitRuns(path);
  for (const std::string& number : bookNumbers) {
    const auto found = std::find(numbers.begin(), numbers.end(), number);
    if (found == numbers.end()) return 0;
    numbers.erase(found);  // each of the book's numbers needs a run of its own
  }
  return 1;
}

}  // namespace nc
