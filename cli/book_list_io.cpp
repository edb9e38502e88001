/*
 * Writes books as TSV or JSON lines and reads book lists back. readBookList picks the reader of
 * each line by its first character and by whether it holds a tab: a JSON object, a TSV row or a
 * bare http(s) URL. escapeTsv and unescapeTsv are each other's inverse, so tabs, newlines and
 * backslashes inside a field survive a TSV round trip. The index column is written but not read
 * back.
 */
#include "cli/book_list_io.h"

#include <boost/json.hpp>

#include <array>
#include <optional>
#include <string>

#include "text/code_page.h"

namespace nc::cli {
namespace {

constexpr char kTab = '\t';
constexpr int kTsvFields = 5;

// Backslashes are doubled first, so that a field holding a backslash and a "t" reads back as those
// two characters, not as a tab.
std::string escapeTsv(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string unescapeTsv(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A lone trailing backslash is kept, and an escape other than t, n or r gives its second
    // character, so a doubled backslash gives one.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out.push_back(field[i]);
      continue;
    }
    const char next = field[++i];
    switch (next) {
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      default:
        out.push_back(next);
    }
  }
  return out;
}

std::optional<SourceBook> readTsvLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find(kTab, start);
    // Splits at every tab: a line without a tab gives one field, and a trailing tab gives an empty
    // last field.
    fields.push_back(unescapeTsv(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  // Exactly five fields with a non-empty URL in column 1; the index in column 0 is dropped.
  if (fields.size() != kTsvFields || fields[1].empty()) return std::nullopt;
  return SourceBook{fields[1], fields[2], fields[3], fields[4]};
}

std::optional<SourceBook> readJsonLine(const std::string& line) {
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(line, error);
  if (error || !value.is_object()) return std::nullopt;
  const boost::json::object& object = value.get_object();
  // A missing member, or one that is not a string, reads as empty.
  auto member = [&object](const char* name) -> std::string {
    const boost::json::value* found = object.if_contains(name);
    if (found == nullptr || !found->is_string()) return {};
    return std::string(found->get_string());
  };
  SourceBook entry{member("url"), member("author"), member("title"), member("intro")};
  if (entry.url.empty()) return std::nullopt;
  return entry;
}

// A line that is nothing but an http(s) URL, blanks around it aside.
std::optional<SourceBook> readUrlLine(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  // Only spaces are trimmed; a URL with a space inside is refused.
  const std::string url = first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(' ') + 1 - first);
  if (!url.starts_with("http://") && !url.starts_with("https://")) return std::nullopt;
  if (url.find(' ') != std::string::npos) return std::nullopt;
  return SourceBook{url, {}, {}, {}};
}

// The five fields (UTF-8, in column order) as one line of `format`.
std::string formatBookFields(const std::array<std::string, kTsvFields>& fields, ListFormat format) {
  if (format == ListFormat::tsv) {
    std::string line;
    for (int column = 0; column < kTsvFields; ++column) {
      if (column > 0) line.push_back(kTab);
      line += escapeTsv(fields[column]);
    }
    return line;
  }
  boost::json::object object;
  object["index"] = fields[kColumnIndex];
  object["url"] = fields[kColumnUrl];
  object["author"] = fields[kColumnAuthor];
  object["title"] = fields[kColumnTitle];
  object["intro"] = fields[kColumnIntro];
  return boost::json::serialize(object);
}

}  // namespace

std::string formatBookRow(const BookRow& row, ListFormat format) {
  std::array<std::string, kTsvFields> fields;
  // Each cell is converted from Text to UTF-8 before formatting.
  for (int column = 0; column < kTsvFields; ++column) fields[column] = textToUtf8(row[column]);
  return formatBookFields(fields, format);
}

std::string formatBookRow(const BookList& books, std::size_t row, ListFormat format) {
  std::array<std::string, kTsvFields> fields;
  for (int column = 0; column < kTsvFields; ++column) fields[column] = books.utf8Cell(row, column);
  return formatBookFields(fields, format);
}

std::string formatBook(std::size_t index, const SourceBook& book, ListFormat format) {
  return formatBookFields({std::to_string(index), book.url, book.author, book.title, book.intro}, format);
}

Result<std::vector<SourceBook>> readBookList(std::istream& in, const std::string& source) {
  std::vector<SourceBook> books;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // A CR at the line's end is dropped, so CRLF lists read as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and '#' lines are skipped but still counted, so the numbers in errors match the file's
    // lines.
    if (line.empty() || line[0] == '#') continue;
    const std::optional<SourceBook> entry = line[0] == '{'                         ? readJsonLine(line)
                                            : line.find(kTab) == std::string::npos ? readUrlLine(line)
                                                                                   : readTsvLine(line);
    if (!entry) {
      // The first line that is not a book fails the whole list, for example "books.txt:7: not a
      // book: ...".
      return Status::failure(source + ":" + std::to_string(number) +
                             ": not a book: a line is a crawl's TSV or JSON line, or an index URL");
    }
    books.push_back(*entry);
  }
  return books;
}

}  // namespace nc::cli
