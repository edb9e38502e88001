#include "download/safe_file_name.h"

#include <string_view>
#include <utility>

#include "text/code_page.h"

namespace nc {
namespace {

constexpr char kReplacement = '_';
constexpr std::string_view kForbidden = "/\\:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstLeadByte = 0x81;
constexpr unsigned char kLastByte = 0xFE;
constexpr unsigned char kFirstTrailByte = 0x40;

bool isLeadByte(unsigned char byte) {
  return byte >= kFirstLeadByte && byte <= kLastByte;
}
bool isTrailByte(unsigned char byte) {
  return byte >= kFirstTrailByte && byte <= kLastByte && byte != kDelete;
}

// Replaces forbidden and control characters, keeping double-byte characters whole (their
// second byte may look like "\" or "|").
Text cleanCodePage936(const Text& title) {
  Text clean;
  clean.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    if (byte < kDelete) {
      const bool bad = byte < kFirstPrintable || kForbidden.find(static_cast<char>(byte)) != kForbidden.npos;
      clean.push_back(bad ? kReplacement : static_cast<char>(byte));
    } else if (isLeadByte(byte) && i + 1 < title.size() && isTrailByte(static_cast<unsigned char>(title[i + 1]))) {
      clean.push_back(title[i]);
      clean.push_back(title[i + 1]);
      ++i;
    } else {
      clean.push_back(kReplacement);  // DEL, or a byte that starts no character
    }
  }
  return clean;
}

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string cutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Names the download keeps for its own files: a title must not pass for one.
constexpr std::string_view kOwnNamePrefixes[] = {".nc-part-", ".novel-library"};

// Replaces forbidden ASCII and control characters of UTF-8 text; multibyte characters stay.
void replaceForbidden(std::string& name) {
  for (char& unit : name) {
    const auto byte = static_cast<unsigned char>(unit);
    if (byte < kFirstPrintable || byte == kDelete || kForbidden.find(unit) != kForbidden.npos) unit = kReplacement;
  }
}

std::string finishName(std::string name, const std::string& fallback) {
  if (name.empty() || name == "." || name == "..") return fallback;
  for (std::string_view prefix : kOwnNamePrefixes) {
    if (name.starts_with(prefix)) name[0] = kReplacement;
  }
  return name;
}

}  // namespace

std::string safeFileName(const Text& title, const std::string& fallback, std::size_t maxBytes) {
  // Conversion may yield characters outside code page 936's printable range as "?".
  std::string name = cutUtf8(textToUtf8(cleanCodePage936(title)), maxBytes);
  replaceForbidden(name);
  return finishName(std::move(name), fallback);
}

std::string safeFileNameFromUtf8(std::string_view title, const std::string& fallback, std::size_t maxBytes) {
  std::string name(title);
  replaceForbidden(name);
  return finishName(cutUtf8(std::move(name), maxBytes), fallback);
}

bool isSafeFileName(std::string_view name) {
  constexpr std::size_t kNameLimit = 255;  // bytes in one name, as the file systems allow
  return !name.empty() && name.size() <= kNameLimit && safeFileNameFromUtf8(name, {}, kNameLimit) == name;
}

Status checkRecordedDirectoryName(std::string_view name) {
  if (isSafeFileName(name)) return Status::ok();
  return Status::failure("refused the directory name \"" + std::string(name) +
                         "\" that the library records for the book: it is not one plain name (a damaged or altered "
                         "library?)");
}

}  // namespace nc
