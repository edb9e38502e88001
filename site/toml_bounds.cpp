/*
 * Holds a TOML text to size, nesting and dotted-key bounds in one pass, and reads a file capped
 * just past the size bound. checkTomlBounds refuses oversized text before any scan; TomlShapeScan
 * then walks the characters once, skipping strings and comments so that brackets, dots and
 * newlines in them do not count, and stops at the first bound broken with its line number.
 */
#include "site/toml_bounds.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace nc {
namespace {

// Walks the document's characters outside strings and comments, keeping the line, the nesting
// and the dots of the current key.
class TomlShapeScan {
 public:
  explicit TomlShapeScan(std::string_view text) : text_(text) {}

  Status run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"' || c == '\'') {
        skipString(c);
        continue;
      }
      ++at_;
      if (c == '\n') {
        ++line_;
        // The dots of a key are counted from the last newline, '=', ',' or bracket; each of these
        // starts the count again.
        dots_ = 0;
      } else if (c == '#') {
        skipComment();
      } else if (c == '[' || c == '{') {
        // '[' and '{' count together, so a table header such as [a] is one level until its ']'.
        dots_ = 0;
        if (++depth_ > kMaxTomlNesting)
          return refused("arrays or tables nested deeper than " + std::to_string(kMaxTomlNesting) + " levels");
      } else if (c == ']' || c == '}') {
        dots_ = 0;
        // An unmatched closing bracket leaves depth at zero.
        if (depth_ > 0) --depth_;
      } else if (c == '=' || c == ',') {
        dots_ = 0;
      } else if (c == '.' && ++dots_ >= kMaxTomlKeyParts) {
        return refused("a key of more than " + std::to_string(kMaxTomlKeyParts) + " dotted parts");
      }
    }
    return Status::ok();
  }

 private:
  Status refused(const std::string& what) const {
    return Status::failure("line " + std::to_string(line_) + ": " + what);
  }

  void skipComment() {
    while (at_ < text_.size() && text_[at_] != '\n') ++at_;
  }

  // From the opening quote past the closing one; a single-line string ends at the line's end at
  // the latest (the parser refuses it there). Up to two more quotes close a multi-line string.
  void skipString(char quote) {
    const bool escapes = quote == '"';
    const std::string_view triple = quote == '"' ? std::string_view("\"\"\"") : std::string_view("'''");
    // Three quotes open a multi-line string; "" is an empty single-line string, closed by its
    // second quote.
    const bool multiLine = text_.substr(at_, triple.size()) == triple;
    at_ += multiLine ? triple.size() : 1;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (escapes && c == '\\') {
        // An escape skips two characters whatever follows; a backslash before a newline still
        // counts the line, keeping later line numbers right.
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++line_;
        at_ += 2;
        continue;
      }
      if (c == '\n') {
        // An unclosed single-line string stops before the newline, so run() counts that line.
        if (!multiLine) return;
        ++line_;
      }
      if (multiLine ? text_.substr(at_, triple.size()) == triple : c == quote) {
        at_ += multiLine ? triple.size() : 1;
        // A multi-line string may end in up to five quotes; the one or two past the closing three
        // belong to its content.
        for (int extra = 0; multiLine && extra < 2 && at_ < text_.size() && text_[at_] == quote; ++extra) ++at_;
        return;
      }
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  int depth_ = 0;
  int dots_ = 0;
};

}  // namespace

Status checkTomlBounds(std::string_view text) {
  if (text.size() > kMaxTomlBytes)
    return Status::failure("the file is larger than " + std::to_string(kMaxTomlBytes) + " bytes");
  return TomlShapeScan(text).run();
}

Result<std::string> readBoundedTomlFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return Status::failure("cannot be read: " + error.message());
  if (!std::filesystem::is_regular_file(status)) return Status::failure("is not a regular file");
  // Cleared so that a stale errno is not reported when the stream fails without setting it.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int why = errno;
    return Status::failure(why != 0 ? std::string("cannot be read: ") + std::strerror(why) : "cannot be read");
  }
  // A buffer of kMaxTomlBytes + 1 bytes, trimmed to gcount: a file of exactly the bound passes,
  // one byte more makes checkTomlBounds refuse it.
  std::string text(kMaxTomlBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // bad(), not fail(): a file shorter than the buffer sets eof and failbit, the usual case here.
  if (file.bad()) return Status::failure("cannot be read");
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

}  // namespace nc
