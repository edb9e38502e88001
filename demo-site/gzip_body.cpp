/*
 * Negotiates and produces gzip bodies. acceptsGzip splits an Accept-Encoding header into
 * comma-separated items, splits each item into a coding and its parameters, and asks
 * qualityAboveZero about those parameters. gzipped deflates the whole input with zlib in one call.
 */
#include "demo-site/gzip_body.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace nc::demo {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// std::equal given both ranges is false when the lengths differ, so "gzipx" does not match "gzip".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Whether a coding's parameters (";q=0.5") give it a quality above zero.
bool qualityAboveZero(std::string_view parameters) {
  // Only the first q= parameter decides; without one, the quality counts as above zero.
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = trimmed(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view{} : parameters.substr(semicolon + 1);
    // The name must be q or Q followed at once by '=', so "q = 0" is skipped like any other
    // parameter.
    if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' || parameter[1] != '=') {
      continue;
    }
    const std::string_view value = trimmed(parameter.substr(2));
    // Any nonzero digit makes the value positive: "0.5" and "1" pass, while "0" and "0.000" fail.
    return std::any_of(value.begin(), value.end(), [](char c) { return c >= '1' && c <= '9'; });
  }
  return true;
}

}  // namespace

// "deflate, gzip;q=0" gives false, "br, *;q=0.1" gives true, and an empty header gives false.
bool acceptsGzip(std::string_view acceptEncoding) {
  while (!acceptEncoding.empty()) {
    const std::size_t comma = acceptEncoding.find(',');
    const std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    const std::string_view coding = trimmed(item.substr(0, semicolon));
    const std::string_view parameters =
        semicolon == std::string_view::npos ? std::string_view{} : item.substr(semicolon + 1);
    if ((equalsIgnoringCase(coding, "gzip") || coding == "*") && qualityAboveZero(parameters)) return true;
  }
  return false;
}

std::string gzipped(std::string_view bytes, int level) {
  z_stream stream{};
  // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
  // wrapper.
  constexpr int kGzipWindowBits = 15 + 16;
  constexpr int kMemoryLevel = 8;
  // If initialisation fails, for example with a level zlib does not take, the result is an empty
  // string.
  if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  // deflateBound's worst case lets one Z_FINISH call hold all the output; the string is then cut
  // to total_out.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace nc::demo
