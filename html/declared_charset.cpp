/*
 * Finds a page's declared charset by scanning the text, without parsing the page.
 * contentTypeCharset takes the charset parameter out of a Content-Type value. metaCharset looks
 * only at the first kMetaCharsetWindowBytes of the page, skips comments, and for each <meta tag
 * hands the rest of the tag to charsetOfMeta. charsetOfMeta reads the attributes one at a time
 * through readAttribute into MetaAttributes, and it prefers a charset attribute over an http-equiv
 * Content-Type with a content attribute. The first meta tag that yields a non-empty name decides
 * the result.
 */
#include "html/declared_charset.h"

#include "html/text_scan.h"

namespace nc {
namespace {

// Where `word` starts in `text` from `from` on, ignoring ASCII case; npos when nowhere.
std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from = 0) {
  // Compares the word at each offset in turn.
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (equalsIgnoringAsciiCase(text.substr(at, word.size()), word)) return at;
  }
  return std::string_view::npos;
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && isHtmlSpace(text[at])) ++at;
  return at;
}

// The attributes of one <meta> tag that say something about the charset.
struct MetaAttributes {
  std::string charset;
  bool contentTypePragma = false;  // http-equiv="Content-Type"
  std::string content;
};

// Reads one attribute from `at` (past any white space) into `meta`; returns where it ends, or
// npos at the tag's end or the window's.
std::size_t readAttribute(std::string_view text, std::size_t at, MetaAttributes& meta) {
  while (at < text.size() && (isHtmlSpace(text[at]) || text[at] == '/')) ++at;
  if (at >= text.size() || text[at] == '>') return std::string_view::npos;
  std::size_t nameStart = at;
  while (at < text.size() && !isHtmlSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
  std::string_view name = text.substr(nameStart, at - nameStart);
  at = skipSpaces(text, at);
  std::string_view value;
  if (at < text.size() && text[at] == '=') {
    at = skipSpaces(text, at + 1);
    char quote = at < text.size() ? text[at] : '\0';
    if (quote == '"' || quote == '\'') {
      std::size_t close = text.find(quote, at + 1);
      // An unclosed quote ends the reading of the tag, but the attributes read before it still
      // count.
      if (close == std::string_view::npos) return std::string_view::npos;
      value = text.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      std::size_t valueStart = at;
      while (at < text.size() && !isHtmlSpace(text[at]) && text[at] != '>') ++at;
      value = text.substr(valueStart, at - valueStart);
    }
  }
  // A repeated attribute overwrites the earlier one. An attribute written without '=' stores an
  // empty value, so a bare "charset" leaves the http-equiv path to decide.
  if (equalsIgnoringAsciiCase(name, "charset")) meta.charset = std::string(value);
  if (equalsIgnoringAsciiCase(name, "http-equiv"))
    meta.contentTypePragma = equalsIgnoringAsciiCase(value, "content-type");
  if (equalsIgnoringAsciiCase(name, "content")) meta.content = std::string(value);
  return at;
}

std::string charsetOfMeta(std::string_view text, std::size_t attributesStart) {
  MetaAttributes meta;
  for (std::size_t at = attributesStart; at != std::string_view::npos;) at = readAttribute(text, at, meta);
  if (!meta.charset.empty()) return meta.charset;
  // With http-equiv="Content-Type" and content="text/html; charset=GBK", this returns "GBK".
  return meta.contentTypePragma ? contentTypeCharset(meta.content) : std::string();
}

}  // namespace

std::string contentTypeCharset(std::string_view contentType) {
  constexpr std::string_view kParameter = "charset";
  // Tries each occurrence of "charset" in turn and skips one that is not followed by '=' after
  // optional white space. For "text/html; charset = 'utf-8'" the result is "utf-8".
  for (std::size_t at = findIgnoringCase(contentType, kParameter); at != std::string_view::npos;
       at = findIgnoringCase(contentType, kParameter, at + 1)) {
    std::size_t equals = skipSpaces(contentType, at + kParameter.size());
    if (equals >= contentType.size() || contentType[equals] != '=') continue;
    std::size_t start = skipSpaces(contentType, equals + 1);
    // Only an opening quote is skipped. The value ends at a quote, ';' or white space, and an
    // empty value such as "charset=;" is returned as it is, without trying later occurrences.
    if (start < contentType.size() && (contentType[start] == '"' || contentType[start] == '\'')) ++start;
    std::size_t end = start;
    while (end < contentType.size() && !isHtmlSpace(contentType[end]) && contentType[end] != ';' &&
           contentType[end] != '"' && contentType[end] != '\'')
      ++end;
    return std::string(contentType.substr(start, end - start));
  }
  return {};
}

std::string metaCharset(std::string_view page) {
  // substr clamps the window when the page is shorter than the limit.
  std::string_view window = page.substr(0, kMetaCharsetWindowBytes);
  for (std::size_t at = window.find('<'); at != std::string_view::npos; at = window.find('<', at + 1)) {
    if (window.substr(at).starts_with("<!--")) {
      // The search for "-->" starts past "<!--", so the comment's own opening dashes cannot close
      // it. An unclosed comment ends the scan.
      at = window.find("-->", at + 4);
      if (at == std::string_view::npos) break;
      continue;
    }
    constexpr std::string_view kMeta = "<meta";
    std::size_t after = at + kMeta.size();
    // Matches "<meta" in any case and needs at least one byte after it. The next check makes that
    // byte white space or '/', so "<metadata" is skipped.
    if (after >= window.size() || !equalsIgnoringAsciiCase(window.substr(at, kMeta.size()), kMeta)) continue;
    if (!isHtmlSpace(window[after]) && window[after] != '/') continue;
    std::string charset = charsetOfMeta(window, after);
    if (!charset.empty()) return charset;
  }
  return {};
}

}  // namespace nc
