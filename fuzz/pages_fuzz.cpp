// Reads arbitrary index and chapter pages as the download job does and turns their titles into
// file names, which must never leave their directory. The same bytes read as a UTF-8 chapter
// page must give, in code page 936, exactly what the code page 936 reading gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "download/safe_file_name.h"
#include "download/site_pages.h"
#include "download/text_between.h"
#include "text/code_page.h"
#include "text/utf8_decoder.h"
#include "text/valid_utf8.h"

namespace {

std::vector<char32_t> codePoints(std::string_view bytes) {
  std::vector<char32_t> decoded;
  nc::utf8::decode(bytes, [&decoded](char32_t codePoint) { decoded.push_back(codePoint); });
  return decoded;
}

void checkUtf8Reading(std::string_view bytes) {
  // The repair is valid UTF-8 holding what the decoder reads from the bytes, and the check says
  // valid exactly when there was nothing to repair.
  const std::string repaired = nc::replaceInvalidUtf8(bytes);
  if (nc::isValidUtf8(bytes) != (repaired == bytes) || !nc::isValidUtf8(repaired) ||
      codePoints(repaired) != codePoints(bytes)) {
    std::abort();
  }
  const nc::ChapterText chapter = nc::readChapterPageUtf8(bytes);
  const nc::ChapterPage reference = nc::readChapterPage(nc::utf8ToText(bytes));
  if (nc::utf8ToText(chapter.text) != nc::chapterFileContent(reference.paragraphs) ||
      nc::utf8ToText(chapter.title) != reference.title || chapter.paragraphCount != reference.paragraphs.size() ||
      !nc::isValidUtf8(chapter.text) || !nc::isValidUtf8(chapter.title)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  nc::Text page = nc::textUpToZero(bytes);
  nc::IndexPage index = nc::readIndexPage(page);
  nc::ChapterPage chapter = nc::readChapterPage(page);
  nc::chapterFileContent(chapter.paragraphs);
  nc::textBetween(page, nc::utf8ToText("#引号"), "<", 0, true);
  for (const nc::Text& title : {chapter.title, index.chapterTotal, page}) {
    std::string name = nc::safeFileName(title, "fallback");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.size() > nc::kMaxFileNameBytes) {
      std::abort();
    }
  }
  checkUtf8Reading(bytes);
  return 0;
}
