// A small reader and writer of INI files held as code page 936 bytes.
//
// readIniValue and writeIniValue work on the whole file image and never touch the disk;
// loadIniFile and readIniFile read one from the disk, at most kMaxIniFileBytes of it. Section
// and key names compare without regard to ASCII case; the first matching section and key win;
// blanks around names and values are dropped; lines end in CRLF or LF. Stateless; safe from any
// thread.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "text/text.h"

namespace nc {

// The longest value readIniValue keeps (a 10,240-byte buffer with its terminating zero).
inline constexpr std::size_t kMaxIniValueBytes = 10239;

// config.ini holds a path or two: a larger file is no config.ini, and is never read whole.
inline constexpr std::size_t kMaxIniFileBytes = 64 * 1024;

// The file image at `path` (a UTF-8 file-system path): empty when there is no such file; a
// failure naming the path when it cannot be read, is no regular file, or is larger than
// kMaxIniFileBytes (told by its size, without reading it).
Result<ByteSet> loadIniFile(const std::string& path);

// loadIniFile's image, or empty when it fails: a file that cannot be read reads as no file, and
// why goes to standard error as a line (as the window tells what it cannot show).
ByteSet readIniFile(const std::string& path);

// The value of `key` in `section`; empty when the section or key is missing. A longer value is
// cut to kMaxIniValueBytes without splitting a double-byte character.
Text readIniValue(const ByteSet& file, const Text& section, const Text& key);

// The file image with `key` in `section` set to `value`: the key's line is replaced in place, or
// the key is added at the end of its section, or the section is added at the end of the file.
// New lines end in CRLF. A value holding a line break is cut before it.
ByteSet writeIniValue(const ByteSet& file, const Text& section, const Text& key, const Text& value);

}  // namespace nc
