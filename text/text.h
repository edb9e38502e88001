// The byte-string types that every module of the crawler passes around.
//
// A Text holds characters in code page 936 (GBK) and never a zero byte; the empty Text is the
// null value. A ByteSet is a counted byte array that may hold zero bytes: HTTP bodies, pictures
// and UTF-16LE ("wide") strings travel as ByteSets. UTF-8 text is a plain std::string.
//
// The three are distinct types: nothing converts between them implicitly, so passing UTF-8
// where code page 936 is meant (or the reverse) does not compile. The conversions that change
// the encoding live in text/code_page.h; the ones that only relabel bytes are spelled out
// (Text(...), ByteSet(...), .str(), .view()). Values; safe to copy between threads.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace nc {

// A string literal made of ASCII characters only, checked while compiling: ASCII reads the same
// in code page 936, in UTF-8 and as raw bytes, so such a literal may stand for any of them
// ("Referer: ", "utf-8"). A literal holding any other character does not compile; Chinese
// literals go through utf8ToText.
struct AsciiLiteral {
  template <std::size_t N>
  consteval AsciiLiteral(const char (&literal)[N]) : text(literal, N - 1) {  // NOLINT: implicit on purpose
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) throw "a literal standing for text must be ASCII";
    }
  }
  std::string_view text;
};

// A std::string whose bytes carry one meaning, named by Tag. It offers the string operations
// the modules use, each taking and giving the same type.
template <typename Tag>
class TaggedString {
 public:
  using size_type = std::string::size_type;
  using value_type = char;
  using iterator = std::string::iterator;
  using const_iterator = std::string::const_iterator;
  static constexpr size_type npos = std::string::npos;

  TaggedString() = default;
  TaggedString(AsciiLiteral literal) : bytes_(literal.text) {}  // NOLINT: implicit on purpose
  explicit TaggedString(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit TaggedString(std::string_view bytes) : bytes_(bytes) {}
  explicit TaggedString(const char* bytes) : bytes_(bytes) {}
  TaggedString(const char* bytes, size_type count) : bytes_(bytes, count) {}
  TaggedString(size_type count, char byte) : bytes_(count, byte) {}
  template <typename Iterator>
  TaggedString(Iterator first, Iterator last) : bytes_(first, last) {}

  // A read-only view of the bytes converts implicitly, so that searching and comparing helpers
  // taking std::string_view accept every kind; the conversions between encodings take their
  // own types and refuse the others (text/code_page.h).
  operator std::string_view() const noexcept { return bytes_; }

  // The bytes themselves, for the edges that hand them on as they are.
  const std::string& str() const& { return bytes_; }
  std::string str() && { return std::move(bytes_); }
  std::string_view view() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }

  size_type size() const { return bytes_.size(); }
  size_type length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }
  void reserve(size_type count) { bytes_.reserve(count); }
  void resize(size_type count, char byte = '\0') { bytes_.resize(count, byte); }

  char& operator[](size_type at) { return bytes_[at]; }
  char operator[](size_type at) const { return bytes_[at]; }
  char front() const { return bytes_.front(); }
  char back() const { return bytes_.back(); }
  iterator begin() { return bytes_.begin(); }
  iterator end() { return bytes_.end(); }
  const_iterator begin() const { return bytes_.begin(); }
  const_iterator end() const { return bytes_.end(); }

  void push_back(char byte) { bytes_.push_back(byte); }
  void pop_back() { bytes_.pop_back(); }
  TaggedString& append(const TaggedString& other) {
    bytes_.append(other.bytes_);
    return *this;
  }
  TaggedString& append(const char* bytes, size_type count) {
    bytes_.append(bytes, count);
    return *this;
  }
  TaggedString& append(size_type count, char byte) {
    bytes_.append(count, byte);
    return *this;
  }
  TaggedString& append(AsciiLiteral literal) {
    bytes_.append(literal.text);
    return *this;
  }
  TaggedString& operator=(AsciiLiteral literal) {
    bytes_.assign(literal.text);
    return *this;
  }
  TaggedString& operator+=(const TaggedString& other) { return append(other); }
  TaggedString& operator+=(AsciiLiteral literal) { return append(literal); }
  TaggedString& operator+=(char byte) {
    bytes_.push_back(byte);
    return *this;
  }
  friend TaggedString operator+(TaggedString left, const TaggedString& right) { return left += right; }
  friend TaggedString operator+(TaggedString left, char right) { return left += right; }
  friend TaggedString operator+(TaggedString left, AsciiLiteral right) { return left += right; }
  friend TaggedString operator+(AsciiLiteral left, const TaggedString& right) { return TaggedString(left) += right; }

  size_type find(const TaggedString& needle, size_type from = 0) const { return bytes_.find(needle.bytes_, from); }
  size_type find(char byte, size_type from = 0) const { return bytes_.find(byte, from); }
  size_type find(AsciiLiteral needle, size_type from = 0) const { return bytes_.find(needle.text, from); }
  size_type rfind(const TaggedString& needle, size_type from = npos) const { return bytes_.rfind(needle.bytes_, from); }
  size_type rfind(char byte, size_type from = npos) const { return bytes_.rfind(byte, from); }
  size_type rfind(AsciiLiteral needle, size_type from = npos) const { return bytes_.rfind(needle.text, from); }
  TaggedString substr(size_type from = 0, size_type count = npos) const {
    return TaggedString(bytes_.substr(from, count));
  }
  TaggedString& erase(size_type from = 0, size_type count = npos) {
    bytes_.erase(from, count);
    return *this;
  }
  iterator erase(const_iterator first, const_iterator last) { return bytes_.erase(first, last); }
  TaggedString& replace(size_type from, size_type count, const TaggedString& with) {
    bytes_.replace(from, count, with.bytes_);
    return *this;
  }
  TaggedString& replace(size_type from, size_type count, size_type times, char byte) {
    bytes_.replace(from, count, times, byte);
    return *this;
  }
  TaggedString& insert(size_type at, const TaggedString& what) {
    bytes_.insert(at, what.bytes_);
    return *this;
  }

  friend bool operator==(const TaggedString&, const TaggedString&) = default;
  // Comparing with a C string moves no bytes anywhere, so any literal may be compared with.
  friend bool operator==(const TaggedString& left, const char* right) { return left.view() == right; }
  // Writes the bytes as they are (test failure messages, logs).
  friend std::ostream& operator<<(std::ostream& out, const TaggedString& value) { return out << value.bytes_; }
  friend std::strong_ordering operator<=>(const TaggedString& left, const TaggedString& right) {
    return left.bytes_.compare(right.bytes_) <=> 0;
  }

 private:
  std::string bytes_;
};

struct CodePage936Tag {};
struct BytesTag {};

using Text = TaggedString<CodePage936Tag>;
using ByteSet = TaggedString<BytesTag>;

inline constexpr int kCodePage936 = 936;
inline constexpr int kCodePageUtf8 = 65001;

// A read-only piece of code page 936 text handed to a function: a Text, or an ASCII string
// literal (checked while compiling). A UTF-8 std::string, a string_view or a C string chosen at
// run time does not convert: wrap it in Text(...) or utf8ToText(...) to say what it holds. Valid
// as long as what it refers to; meant for parameters (paths, patterns, markers).
class TextRef {
 public:
  TextRef() = default;
  TextRef(const Text& text) : view_(text.view()) {}  // NOLINT: implicit on purpose
  template <std::size_t N>
  consteval TextRef(const char (&literal)[N]) : view_(AsciiLiteral(literal).text) {}  // NOLINT: implicit on purpose
  TextRef(AsciiLiteral literal) : view_(literal.text) {}                              // NOLINT: implicit on purpose

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }  // NOLINT: implicit on purpose
  bool empty() const { return view_.empty(); }
  std::size_t size() const { return view_.size(); }

 private:
  std::string_view view_;
};

// The decimal digits of `value` (with a minus sign when negative), as a Text.
template <typename Integer>
Text decimalText(Integer value) {
  return Text(std::to_string(value));
}

// The bytes before the first zero byte, as a Text (no conversion: the bytes are taken to be
// code page 936 already).
inline Text textUpToZero(std::string_view bytes) {
  return Text(bytes.substr(0, bytes.find('\0')));
}
inline Text textUpToZero(const ByteSet& bytes) {
  return textUpToZero(bytes.view());
}

}  // namespace nc

template <typename Tag>
struct std::hash<nc::TaggedString<Tag>> {
  std::size_t operator()(const nc::TaggedString<Tag>& value) const noexcept {
    return std::hash<std::string_view>()(value.view());
  }
};
