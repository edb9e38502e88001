/*
 * Turns the text of a selector list into the flat vector of CompoundSelector values that
 * CssMatcher takes. SelectorReader moves one cursor, at_, through the text once. readList reads
 * selectors separated by commas, readSelector reads compounds joined by white space or '>', and
 * readCompound gathers the type, ids, classes and attribute tests of one compound, appending it to
 * compounds_ as soon as it is whole. Each reader either moves at_ past what it took or returns a
 * failing Status, whose message gives the position characterPosition yields for the byte offset.
 * The count limit is checked only once the whole text has been read.
 */
#include "html/css_grammar.h"

#include <string>
#include <utility>

#include "html/text_scan.h"

namespace nc {
namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters, digits, '-', '_' and every non-ASCII character, as in CSS identifiers.
bool isNameCharacter(char c) {
  // A byte at or above 0x80 counts, so every byte of a multi-byte UTF-8 character, lead and
  // continuation alike, is taken into a name.
  return isAsciiAlphanumeric(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Reads a selector list left to right; each fault names its 1-based character position.
class SelectorReader {
 public:
  explicit SelectorReader(std::string_view text) : text_(text) {}

  // A comma must follow each selector. A trailing comma, as in "a,", makes the next readSelector
  // fail with "expected a selector" at the offset just past the comma.
  Result<std::vector<CompoundSelector>> readList() {
    while (true) {
      skipSpaces();
      if (Status read = readSelector(); !read.isOk()) return read;
      if (atEnd()) break;
      if (peek() != ',') return unexpectedHere();
      ++at_;
    }
    // Checked after the whole text is read, so a syntax fault anywhere is reported before an
    // over-long list is. The limit gives each compound one bit in the matcher.
    if (compounds_.size() > kMaxCompoundSelectors) {
      return Status::failure("more than " + std::to_string(kMaxCompoundSelectors) + " compound selectors");
    }
    return std::move(compounds_);
  }

 private:
  Status readSelector() {
    if (Status first = readCompound(Combinator::first); !first.isOk()) return first;
    while (true) {
      // Whether white space came before the next character decides the step. "a b" is a descendant
      // step, and "a > b" is a child step. An unspaced leftover such as the ')' in "a)" cannot
      // start a compound and is reported as unexpected.
      bool spaced = skipSpaces();
      if (atEnd() || peek() == ',') return Status::ok();
      Combinator combinator = Combinator::descendant;
      if (peek() == '>') {
        combinator = Combinator::child;
        ++at_;
        skipSpaces();
      } else if (peek() == '+' || peek() == '~') {
        return faultAt(at_, std::string("unsupported combinator '") + peek() + "'");
      } else if (!spaced) {
        return unexpectedHere();
      }
      if (Status next = readCompound(combinator); !next.isOk()) return next;
    }
  }

  Status readCompound(Combinator combinator) {
    CompoundSelector compound;
    compound.combinator = combinator;
    std::size_t start = at_;
    // '*' only consumes the character, so tag stays empty, exactly as for a compound that names no
    // type.
    if (!atEnd() && peek() == '*') {
      ++at_;
    } else if (!atEnd() && isNameCharacter(peek())) {
      // Type names are lowered. Ids, classes and attribute values keep their case.
      compound.tag = asciiLowered(readName());
    }
    while (!atEnd()) {
      char marker = peek();
      if (marker == '#' || marker == '.') {
        ++at_;
        std::string name = readName();
        if (name.empty()) return faultAt(at_, std::string("expected a name after '") + marker + "'");
        (marker == '#' ? compound.ids : compound.classes).push_back(std::move(name));
      } else if (marker == '[') {
        if (Status attribute = readAttribute(compound); !attribute.isOk()) return attribute;
      } else if (marker == ':') {
        std::size_t colon = at_++;
        std::string name = readName();
        // A pseudo-class ends the read with a fault at its colon that names it.
        return faultAt(colon, "unsupported pseudo-class ':" + name + "'");
      } else {
        break;
      }
    }
    // If nothing was consumed there is no compound. At the end, or before a comma, that is a
    // missing selector (",a" fails at offset 0). Otherwise the character that stopped the read is
    // reported, as in "a > )".
    if (at_ == start) return atEnd() || peek() == ',' ? faultAt(at_, "expected a selector") : unexpectedHere();
    compounds_.push_back(std::move(compound));
    return Status::ok();
  }

  // From '[' to ']': a name, then nothing or an operator and a value.
  Status readAttribute(CompoundSelector& compound) {
    // open keeps the offset of '[' so that every unclosed case points back at it, not at the end
    // of the text.
    std::size_t open = at_++;
    skipSpaces();
    AttributeCondition condition;
    condition.name = asciiLowered(readName());
    // An empty name at the end is an unclosed bracket, as for "[" alone. Anywhere else, as in
    // "[=x]", the name is missing.
    if (condition.name.empty()) return atEnd() ? unclosedAttribute(open) : faultAt(at_, "expected an attribute name");
    skipSpaces();
    if (atEnd()) return unclosedAttribute(open);
    if (peek() != ']') {
      if (Status match = readMatch(condition.match); !match.isOk()) return match;
      skipSpaces();
      Result<std::string> value = readValue(open);
      if (!value.isOk()) return value.status();
      // Only a quoted value can be empty: [a=""] stores an empty value, while a bare empty value
      // fails in readValue.
      condition.value = std::move(value).value();
      skipSpaces();
      if (atEnd()) return unclosedAttribute(open);
      if (peek() != ']') return unexpectedHere();
    }
    ++at_;
    compound.attributes.push_back(std::move(condition));
    return Status::ok();
  }

  Status readMatch(AttributeMatch& match) {
    static constexpr std::pair<char, AttributeMatch> kPrefixed[] = {
        {'~', AttributeMatch::includesWord}, {'|', AttributeMatch::dashPrefix}, {'^', AttributeMatch::startsWith},
        {'$', AttributeMatch::endsWith},     {'*', AttributeMatch::contains},
    };
    if (peek() == '=') {
      match = AttributeMatch::equals;
      ++at_;
      return Status::ok();
    }
    for (auto [prefix, meaning] : kPrefixed) {
      if (peek() != prefix) continue;
      // Each of the five prefix characters must be followed at once by '=', so "[a~ =b]" fails
      // just after '~'. The size test keeps the look-ahead inside the text.
      if (at_ + 1 >= text_.size() || text_[at_ + 1] != '=')
        return faultAt(at_ + 1, "expected '=' after '" + std::string(1, prefix) + "'");
      match = meaning;
      at_ += 2;
      return Status::ok();
    }
    // Any other character, such as the '!' in "[a!=b]", is reported where it stands.
    return unexpectedHere();
  }

  // A quoted string (a backslash keeps the next character) or a bare run up to white space or ']'.
  Result<std::string> readValue(std::size_t open) {
    if (atEnd()) return unclosedAttribute(open);
    std::string value;
    char quote = peek();
    if (quote == '"' || quote == '\'') {
      std::size_t opening = at_++;
      while (!atEnd() && peek() != quote) {
        // A backslash keeps the character after it, including the quote. A backslash that is the
        // last character is itself kept, and the string then fails as unclosed at its opening
        // quote.
        if (peek() == '\\' && at_ + 1 < text_.size()) ++at_;
        value.push_back(text_[at_++]);
      }
      if (atEnd()) return faultAt(opening, "unclosed string");
      ++at_;
      return value;
    }
    // A bare value stops at a quote, so in [a=b"c"] the value is "b" and readAttribute then
    // reports the '"' as unexpected.
    while (!atEnd() && !isHtmlSpace(peek()) && peek() != ']' && peek() != '"' && peek() != '\'')
      value.push_back(text_[at_++]);
    if (value.empty()) return faultAt(at_, "expected a value");
    return value;
  }

  std::string readName() {
    std::size_t start = at_;
    while (!atEnd() && isNameCharacter(peek())) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  // Whether any white space was skipped.
  bool skipSpaces() {
    std::size_t start = at_;
    while (!atEnd() && isHtmlSpace(peek())) ++at_;
    return at_ != start;
  }

  bool atEnd() const { return at_ >= text_.size(); }
  // No bounds check: every caller tests atEnd first.
  char peek() const { return text_[at_]; }

  Status unclosedAttribute(std::size_t open) const { return faultAt(open, "unclosed attribute selector"); }

  Status unexpectedHere() const {
    if (atEnd()) return faultAt(at_, "unexpected end");
    std::size_t end = at_ + 1;
    while (end < text_.size() && isUtf8Continuation(text_[end])) ++end;
    return faultAt(at_, "unexpected '" + std::string(text_.substr(at_, end - at_)) + "'");
  }

  Status faultAt(std::size_t offset, const std::string& what) const {
    return Status::failure(what + " at position " + std::to_string(characterPosition(text_, offset)));
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<CompoundSelector> compounds_;
};

}  // namespace

Result<std::vector<CompoundSelector>> parseSelectorList(std::string_view text) {
  // Each call builds a fresh reader, so calls share no state.
  return SelectorReader(text).readList();
}

}  // namespace nc
