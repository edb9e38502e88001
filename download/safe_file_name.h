// Turns a title from the novel site into a name that is safe as one file or directory name.
//
// "/", "\", ":", "*", "?", the double quote, "<", ">", "|" and control characters become "_"; a
// name that ends up empty, "." or ".." is replaced by the fallback; a name that would pass for
// one of the download's own files (".nc-part-...", ".novel-library...") starts with "_" instead
// of "."; the result is cut to `maxBytes` bytes of UTF-8 on a character boundary. The result never holds a separator,
// so a joined path never leaves its directory. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"
#include "text/text.h"

namespace nc {

// Room left for " (N)" and ".txt" below the file system's 255-byte name limit.
inline constexpr std::size_t kMaxFileNameBytes = 200;

// `title` in code page 936 (multibyte characters are kept whole); `fallback` in UTF-8 (used
// as it is). Returns the name in UTF-8, the file system's form.
std::string safeFileName(const Text& title, const std::string& fallback, std::size_t maxBytes = kMaxFileNameBytes);

// The same from a UTF-8 title (valid UTF-8), keeping every character a file name can hold.
std::string safeFileNameFromUtf8(std::string_view title, const std::string& fallback,
                                 std::size_t maxBytes = kMaxFileNameBytes);

// True when `name` (UTF-8, read back from the library or given by a caller) is already what the
// rules above make of a title: one name below its directory, never a path, never one of the
// download's own files, at most 255 bytes.
bool isSafeFileName(std::string_view name);

// Ok when `name`, a book's directory name as the library recorded it, is such a name; else the
// reason it is refused (a damaged or altered library must not lead a write elsewhere).
Status checkRecordedDirectoryName(std::string_view name);

}  // namespace nc
