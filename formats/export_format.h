// The reader formats a book of the library can be exported to, and their names on the command
// line.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace nc {

enum class ExportFormat {
  txtUtf8,  // one UTF-8 text file, chapters under heading lines
  epub,     // EPUB 3, with the EPUB 2 table of contents for older readers
};

struct ExportFormatInfo {
  ExportFormat format;
  std::string_view name;       // as the command line names it
  std::string_view extension;  // the exported file's name ends with it
};

inline constexpr std::array<ExportFormatInfo, 2> kExportFormats{{
    {ExportFormat::txtUtf8, "txt-utf8", ".utf8.txt"},
    {ExportFormat::epub, "epub", ".epub"},
}};

inline const ExportFormatInfo& exportFormatInfo(ExportFormat format) {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.format == format) return info;
  }
  return kExportFormats.front();
}

inline std::string_view exportFormatName(ExportFormat format) {
  return exportFormatInfo(format).name;
}

// The format of that name (exactly as listed), or nothing.
inline std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.name == name) return info.format;
  }
  return std::nullopt;
}

// Every format's name, in the table's order (for usage messages).
constexpr std::array<std::string_view, kExportFormats.size()> exportFormatNames() {
  std::array<std::string_view, kExportFormats.size()> names{};
  for (std::size_t i = 0; i < kExportFormats.size(); ++i) names[i] = kExportFormats[i].name;
  return names;
}

}  // namespace nc
