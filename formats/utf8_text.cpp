/*
 * Concatenates the title, an optional author line, and each chapter's heading and stored text into
 * one CR LF text, with the buffer sized before writing.
 */
#include "formats/utf8_text.h"

#include <string_view>

namespace nc {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kAuthorLabel = "作者：";

}  // namespace

Status renderUtf8Text(const ExportBook& book, std::string& bytes) {
  std::size_t size = book.title.size() + book.author.size() + kAuthorLabel.size() + 2 * kLineEnd.size();
  for (const ExportChapter& chapter : book.chapters)
    size += 2 * kLineEnd.size() + chapter.title.size() + chapter.text.size();
  bytes.clear();
  bytes.reserve(size + kLineEnd.size());
  bytes += book.title;
  bytes += kLineEnd;
  if (!book.author.empty()) {
    bytes += kAuthorLabel;
    bytes += book.author;
    bytes += kLineEnd;
  }
  for (const ExportChapter& chapter : book.chapters) {
    bytes += kLineEnd;
    bytes += chapter.title;
    // The stored text starts each paragraph with "\r\n\r\n", so the heading line needs no line end
    // of its own.
    bytes += chapter.text;
    bytes += kLineEnd;
  }
  return Status::ok();
}

}  // namespace nc
