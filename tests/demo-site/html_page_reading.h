// Reading the HTML fixture sites' pages in tests, independently of the code that makes them:
// GBK bytes to UTF-8 with iconv, character references decoded, the text of a page without its
// tags, its links in document order, and links resolved against the page's path.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc::demo {

// `bytes` from `charset` ("gbk" or "utf-8") to UTF-8; nothing when they are not valid in it.
inline std::optional<std::string> toUtf8(const std::string& bytes, std::string_view charset) {
  iconv_t converter = iconv_open("UTF-8", std::string(charset).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* at = out.data();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(converter, &in, &inLeft, &at, &outLeft);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

inline void appendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | codePoint >> 18));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// `html` with its character references (named ones of HTML in common use, decimal, hexadecimal)
// replaced by the characters; &nbsp; becomes U+00A0.
inline std::string decodeEntities(std::string_view html) {
  static const std::map<std::string, std::uint32_t, std::less<>> kNamed = {
      {"nbsp", 0xA0},    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
      {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"hellip", 0x2026},
      {"mdash", 0x2014}, {"middot", 0xB7},  {"copy", 0xA9},    {"larr", 0x2190},  {"rarr", 0x2192}};
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const std::size_t end = html[i] == '&' ? html.find(';', i) : std::string_view::npos;
    if (end == std::string_view::npos || end - i > 10) {
      out.push_back(html[i]);
      continue;
    }
    const std::string_view name = html.substr(i + 1, end - i - 1);
    std::uint32_t codePoint = 0;
    if (name.starts_with("#x") || name.starts_with("#X")) {
      codePoint = static_cast<std::uint32_t>(std::stoul(std::string(name.substr(2)), nullptr, 16));
    } else if (name.starts_with("#")) {
      codePoint = static_cast<std::uint32_t>(std::stoul(std::string(name.substr(1))));
    } else if (auto named = kNamed.find(name); named != kNamed.end()) {
      codePoint = named->second;
    } else {
      out.push_back(html[i]);
      continue;
    }
    appendUtf8(out, codePoint);
    i = end;
  }
  return out;
}

// The text of `html` as a reader sees it: every tag a line break, references decoded.
inline std::string readableText(std::string_view html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '<') {
      text.push_back(html[i]);
      continue;
    }
    const std::size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    text.push_back('\n');
    i = close;
  }
  return decodeEntities(text);
}

// The src of each <img> of `html`, in document order.
inline std::vector<std::string> imageSources(std::string_view html) {
  std::vector<std::string> sources;
  for (std::size_t at = html.find("<img "); at != std::string_view::npos; at = html.find("<img ", at + 1)) {
    const std::string_view tag = html.substr(at, html.find('>', at) - at);
    const std::size_t src = tag.find(" src=\"");
    if (src == std::string_view::npos) continue;
    const std::size_t start = src + 6;
    sources.emplace_back(tag.substr(start, tag.find('"', start) - start));
  }
  return sources;
}

struct Anchor {
  std::string href;  // as written, references decoded
  std::string text;  // readable text of the anchor
};

// The <a href> of `html` in document order.
inline std::vector<Anchor> anchorsIn(std::string_view html) {
  std::vector<Anchor> anchors;
  for (std::size_t at = html.find("<a "); at != std::string_view::npos; at = html.find("<a ", at + 1)) {
    const std::size_t tagEnd = html.find('>', at);
    const std::size_t close = html.find("</a>", at);
    if (tagEnd == std::string_view::npos || close == std::string_view::npos) break;
    const std::string_view tag = html.substr(at, tagEnd - at);
    const std::size_t href = tag.find(" href=\"");
    if (href == std::string_view::npos) continue;
    const std::size_t valueStart = href + 7;
    const std::string_view value = tag.substr(valueStart, tag.find('"', valueStart) - valueStart);
    std::string text = readableText(html.substr(tagEnd + 1, close - tagEnd - 1));
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(text.begin());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    anchors.push_back({decodeEntities(value), text});
  }
  return anchors;
}

// The path the first anchor of `html` (the page at `base`) reading `text` leads to; empty if none.
inline std::string linkReading(const std::string& html, const std::string& base, const std::string& text);

// `path` with its "." and ".." segments resolved ("/a/b/../c" -> "/a/c").
inline std::string withoutDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string segment = path.substr(start, slash - start);
    const bool last = slash == path.size();
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) resolved += "/" + segment;
  return resolved.empty() ? "/" : resolved;
}

// The site path ("/path?query") `href` leads to from the page at `base`; empty for a link that
// leads to no page (javascript:, a fragment of the same page).
inline std::string resolveLink(const std::string& base, std::string href) {
  if (href.empty() || href.starts_with("javascript:") || href.front() == '#') return {};
  href = href.substr(0, href.find('#'));
  if (const std::size_t scheme = href.find("://"); scheme != std::string::npos) {
    const std::size_t path = href.find('/', scheme + 3);
    return path == std::string::npos ? "/" : href.substr(path);
  }
  const std::string basePath = base.substr(0, base.find('?'));
  if (href.front() == '?') return basePath + href;
  const std::string query = href.find('?') == std::string::npos ? "" : href.substr(href.find('?'));
  const std::string path = href.substr(0, href.find('?'));
  if (path.front() == '/') return withoutDotSegments(path) + query;
  return withoutDotSegments(basePath.substr(0, basePath.rfind('/') + 1) + path) + query;
}

inline std::string linkReading(const std::string& html, const std::string& base, const std::string& text) {
  for (const Anchor& anchor : anchorsIn(html)) {
    if (anchor.text == text) return resolveLink(base, anchor.href);
  }
  return {};
}

}  // namespace nc::demo
