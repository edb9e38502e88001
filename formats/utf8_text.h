// The "txt-utf8" format: a book as one UTF-8 text file.
//
// No byte-order mark. The book's title on the first line, "作者：" and its author on the second
// (left out when the book has none), then each chapter in reading order: a blank line, its
// title as a heading line, and its text exactly as the library keeps it ("\r\n\r\n" before each
// paragraph, as in the chapter files), so every character the site sent comes back as it was.
// Lines end with CR LF. Stateless; safe from any thread.
#pragma once

#include <string>

#include "base/status.h"
#include "formats/export_book.h"

namespace nc {

// Replaces `bytes` with the file's content.
Status renderUtf8Text(const ExportBook& book, std::string& bytes);

}  // namespace nc
