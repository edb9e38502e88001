/*
 * Parses and edits INI text as raw bytes. splitLines cuts the image at each LF and drops a CR just
 * before it. readIniValue and writeIniValue walk those lines, track whether they are inside the
 * wanted section, and stop at the next header after it. Writing splices byte ranges of the old
 * image, so every other line keeps its bytes and its line end.
 */
#include "app/ini_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

namespace nc {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineBreak = "\r\n";

struct Line {
  std::size_t begin;  // first byte of the line
  std::size_t end;    // byte after its content (before CR/LF)
  std::size_t next;   // first byte of the following line
};

std::vector<Line> splitLines(const ByteSet& file) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t lf = file.find('\n', at);
    const std::size_t next = lf == ByteSet::npos ? file.size() : lf + 1;
    std::size_t end = lf == ByteSet::npos ? file.size() : lf;
    if (end > at && file[end - 1] == '\r') --end;
    lines.push_back({at, end, next});
    at = next;
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  // A line of nothing but blanks trims to an empty view.
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters fold, so the bytes of double-byte characters compare exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a "[name]" line, or nothing.
bool sectionName(std::string_view line, std::string_view& name) {
  line = trim(line);
  // The name runs to the first ']' and anything after it is ignored; "[]" gives an empty name, and
  // "[ab" with no ']' is not a header.
  if (line.size() < 2 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = trim(line.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line, or nothing.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  // The split is at the first '=', so a value may itself hold '='. Callers test for a section
  // header first.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(line.substr(0, eq));
  value = trim(line.substr(eq + 1));
  return true;
}

// Cuts `value` to at most `limit` bytes, never inside a double-byte character.
Text cutToCharacters(std::string_view value, std::size_t limit) {
  std::size_t at = 0;
  while (at < value.size()) {
    // A byte of 0x81 or above starts a two-byte character unless it is the last byte. Example,
    // "A\x81\x40B": with limit 3, 'A' brings at to 1 and the pair to 3, then 'B' would pass 3, so
    // 3 bytes are kept. With limit 2 the pair does not fit and 1 byte is kept.
    const bool lead = static_cast<unsigned char>(value[at]) >= 0x81 && at + 1 < value.size();
    const std::size_t width = lead ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return Text(value.substr(0, at));
}

// The bytes of a line of the file image: the image holds code page 936, so a Text goes in as it is.
ByteSet imageBytes(const Text& text) {
  return ByteSet(text.view());
}

}  // namespace

Result<ByteSet> loadIniFile(const std::string& path) {
  const auto failed = [&path](const std::string& why) { return Status::failure(path + ": " + why); };
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Checked before `error`, so a missing file reads as an empty image, never as a read failure.
  if (status.type() == std::filesystem::file_type::not_found) return ByteSet();
  if (error) return failed("cannot be read: " + error.message());
  if (!std::filesystem::is_regular_file(status)) return failed("is not a regular file");
  const std::string tooLarge = "larger than " + std::to_string(kMaxIniFileBytes) + " bytes, not read as config.ini";
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // When the size cannot be asked, the bounded read below still catches a large file.
  if (!error && size > kMaxIniFileBytes) return failed(tooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed("cannot be read");
  // One byte past the bound tells a file that grew since its size was asked.
  std::string bytes(kMaxIniFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return failed("cannot be read");
  // A file shorter than the buffer ends the read at end of file, which sets eof and fail but not
  // bad; gcount gives the bytes actually read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxIniFileBytes) return failed(tooLarge);
  return ByteSet(std::move(bytes));
}

ByteSet readIniFile(const std::string& path) {
  Result<ByteSet> loaded = loadIniFile(path);
  if (loaded.isOk()) return std::move(loaded).value();
  std::fprintf(stderr, "novel-crawler: %s\n", loaded.reason().c_str());
  return {};
}

Text readIniValue(const ByteSet& file, const Text& section, const Text& key) {
  const std::string_view bytes(file);
  bool inSection = false;
  for (const Line& line : splitLines(file)) {
    const std::string_view content = bytes.substr(line.begin, line.end - line.begin);
    std::string_view name;
    if (sectionName(content, name)) {
      // Only the first section with a matching name is searched. If it lacks the key, a later
      // section of the same name is never read.
      if (inSection) return {};
      inSection = sameName(name, section);
      continue;
    }
    std::string_view k, v;
    // Lines before any section header are never read, and the first matching key wins.
    if (inSection && keyValue(content, k, v) && sameName(k, key)) {
      return cutToCharacters(textUpToZero(v), kMaxIniValueBytes);
    }
  }
  return {};
}

ByteSet writeIniValue(const ByteSet& file, const Text& section, const Text& key, const Text& value) {
  const std::string_view bytes(file);
  // Only what comes before the first CR or LF is stored.
  const Text storedValue = value.substr(0, value.view().find_first_of(kLineBreak));
  const ByteSet keyLine = imageBytes(key + "=" + storedValue);
  const ByteSet lineBreak(kLineBreak);
  bool inSection = false;
  bool sectionFound = false;
  std::size_t sectionEnd = 0;  // where a new key of the section goes
  for (const Line& line : splitLines(file)) {
    const std::string_view content = bytes.substr(line.begin, line.end - line.begin);
    std::string_view name;
    if (sectionName(content, name)) {
      if (inSection) break;
      inSection = sameName(name, section);
      if (inSection) {
        sectionFound = true;
        // Set to the line after the header, so in a section with no keys the new key goes right
        // after the header.
        sectionEnd = line.next;
      }
      continue;
    }
    if (!inSection) continue;
    std::string_view k, v;
    if (keyValue(content, k, v) && sameName(k, key)) {
      // Only the line's content is replaced: the bytes from line.end on keep the old CR/LF and
      // everything after it.
      return file.substr(0, line.begin) + keyLine + file.substr(line.end);
    }
    // Blank lines do not move sectionEnd, so a new key follows the section's last non-blank line,
    // ahead of the blank lines before the next section.
    if (!trim(content).empty()) sectionEnd = line.next;
  }
  if (sectionFound) {
    ByteSet before = file.substr(0, sectionEnd);
    // A last section line without a line break gets one, or the new key would join it.
    if (!before.empty() && before.back() != '\n') before += lineBreak;
    return before + keyLine + lineBreak + file.substr(sectionEnd);
  }
  ByteSet result = file;
  if (!result.empty() && result.back() != '\n') result += lineBreak;
  // Example: an empty image with section S and key k set to v gives "[S]\r\nk=v\r\n".
  result += imageBytes("[" + section + "]") + lineBreak + keyLine + lineBreak;
  return result;
}

}  // namespace nc
