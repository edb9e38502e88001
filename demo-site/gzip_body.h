// Page bodies deflated in the gzip format, as web servers send them to clients that accept gzip.
#pragma once

#include <string>
#include <string_view>

namespace nc::demo {

// zlib's fastest level, the default of common web servers: cheap for the site, and a chapter page
// still shrinks to about half.
inline constexpr int kServedGzipLevel = 1;

// Whether an Accept-Encoding header lists gzip (or "*") without refusing it with q=0.
bool acceptsGzip(std::string_view acceptEncoding);

// `bytes` in the gzip format at zlib level `level` (1 fastest ... 9 smallest).
std::string gzipped(std::string_view bytes, int level = kServedGzipLevel);

}  // namespace nc::demo
