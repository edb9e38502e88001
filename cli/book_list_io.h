// Writes book lists as TSV or JSON lines and reads them back, for the command-line front end.
//
// Lines are UTF-8. TSV: index, URL, author, title, introduction, separated by tabs, with "\",
// tab, line feed and carriage return inside a field written as "\\", "\t", "\n" and "\r". JSON
// lines: one object per line with the members index, url, author, title, intro. Stateless;
// safe from any thread.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "base/result.h"
#include "catalogue/book_list.h"

namespace nc::cli {

enum class ListFormat { tsv, jsonLines };

// One row (code page 936 cells) as one line of `format`, without the line break.
std::string formatBookRow(const BookRow& row, ListFormat format);
// Row `row` of `books` the same, with its cells as the site sent them.
std::string formatBookRow(const BookList& books, std::size_t row, ListFormat format);
// `book` the same, as the row of index `index`.
std::string formatBook(std::size_t index, const SourceBook& book, ListFormat format);

// The books of a list written by formatBookRow (either format, even mixed), or of a plain list
// of index URLs, one a line (http:// or https://, without a title: the book's page names it);
// blank lines and lines starting with "#" are skipped. A line that
// cannot be read fails the whole list, the reason naming `source` and the line's 1-based number:
// "list.tsv:2: not a book: a line is a crawl's TSV or JSON line, or an index URL".
Result<std::vector<SourceBook>> readBookList(std::istream& in, const std::string& source);

}  // namespace nc::cli
