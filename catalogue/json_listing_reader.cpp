#include "catalogue/json_listing_reader.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>
#include <exception>
#include <utility>

#include "catalogue/listed_string.h"
#include "script/json_repair.h"

namespace nc {
namespace {

using boost::json::string_view;
using boost::system::error_code;

// Deeper nesting than any listing has; a page nested deeper is not a listing.
constexpr std::size_t kMaxDepth = 64;

std::vector<std::string> pathSegments(const std::string& path) {
  std::vector<std::string> segments;
  if (path.empty()) return segments;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    segments.push_back(path.substr(start, dot - start));
    if (dot == std::string::npos) return segments;
    start = dot + 1;
  }
}

// The events of a streamed parse, keeping the members of the rows array's first elements. It
// stops the parse (a failure whose reason is kStopped) once the rows array has closed or one
// element more than wanted begins.
class RowsHandler {
 public:
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);

  RowsHandler(const JsonListing& listing, std::size_t maxRows, JsonListingRows& out)
      : listing_(listing), rowsPath_(pathSegments(listing.rows)), maxRows_(maxRows), out_(out) {}

  bool stoppedOnPurpose() const { return stoppedOnPurpose_; }
  // Whether the parse ended inside an element of the rows array.
  bool inRow() const { return rowsOpen_ && frames_.size() > rowsDepth_ + 1; }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_array_begin(error_code& ec) { return beginContainer(true, ec); }
  bool on_array_end(std::size_t, error_code& ec) { return endContainer(ec); }
  bool on_object_begin(error_code& ec) { return beginContainer(false, ec); }
  bool on_object_end(std::size_t, error_code& ec) { return endContainer(ec); }
  bool on_string_part(string_view part, std::size_t, error_code&) { return gather(part); }
  bool on_string(string_view part, std::size_t, error_code& ec) { return scalar(part, true, ec); }
  bool on_key_part(string_view part, std::size_t, error_code&) { return gather(part); }
  bool on_key(string_view part, std::size_t, error_code&) {
    gather(part);
    frames_.back().key = std::exchange(pending_, {});
    return true;
  }
  bool on_number_part(string_view part, error_code&) { return gather(part); }
  bool on_int64(std::int64_t, string_view part, error_code& ec) { return scalar(part, false, ec); }
  bool on_uint64(std::uint64_t, string_view part, error_code& ec) { return scalar(part, false, ec); }
  bool on_double(double, string_view part, error_code& ec) { return scalar(part, false, ec); }
  bool on_bool(bool value, error_code& ec) { return scalar(value ? "true" : "false", false, ec); }
  bool on_null(error_code& ec) { return scalar({}, false, ec); }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  struct Frame {
    bool isArray = false;
    std::string key;  // of the member being read, in an object
  };

  bool gather(string_view part) {
    pending_.append(part.data(), part.size());
    return true;
  }

  bool stop(error_code& ec) {
    stoppedOnPurpose_ = true;
    ec = make_error_code(boost::system::errc::operation_canceled);
    return false;
  }

  bool atRowsPath() const {
    if (frames_.size() != rowsPath_.size()) return false;
    for (std::size_t depth = 0; depth < frames_.size(); ++depth) {
      if (frames_[depth].isArray || frames_[depth].key != rowsPath_[depth]) return false;
    }
    return true;
  }

  bool inRowsArray() const { return rowsOpen_ && frames_.size() == rowsDepth_ + 1; }

  // The piece the value now beginning is read into, when it is a wanted member of a row.
  std::string* memberPiece() {
    if (!rowsOpen_ || frames_.size() != rowsDepth_ + 2 || frames_.back().isArray || out_.rows.empty()) return nullptr;
    const std::string& key = frames_.back().key;
    JsonListingRow& row = out_.rows.back();
    for (auto [name, piece] : {std::pair{&listing_.url, &row.link}, std::pair{&listing_.title, &row.title},
                               std::pair{&listing_.author, &row.author}, std::pair{&listing_.intro, &row.intro}}) {
      if (!name->empty() && *name == key) return piece;
    }
    return nullptr;
  }

  // Called as any value begins: an element of the rows array is a row.
  bool valueBegins(error_code& ec) {
    if (!inRowsArray()) return true;
    if (out_.rows.size() >= maxRows_) {
      out_.cut = true;
      return stop(ec);
    }
    out_.rows.emplace_back();
    return true;
  }

  bool beginContainer(bool isArray, error_code& ec) {
    if (isArray && !rowsOpen_ && atRowsPath()) {
      rowsOpen_ = true;
      rowsDepth_ = frames_.size();
    } else {
      if (!valueBegins(ec)) return false;
      if (std::string* piece = memberPiece()) piece->clear();
    }
    frames_.push_back({isArray, {}});
    return true;
  }

  bool endContainer(error_code& ec) {
    const bool closesRows = inRowsArray();
    frames_.pop_back();
    return closesRows ? stop(ec) : true;
  }

  bool scalar(string_view last, bool isString, error_code& ec) {
    gather(last);
    std::string text = std::exchange(pending_, {});
    if (!valueBegins(ec)) return false;
    if (std::string* piece = memberPiece())
      *piece = isString ? listedString(std::move(text), out_.stringsMended) : text;
    return true;
  }

  const JsonListing& listing_;
  const std::vector<std::string> rowsPath_;
  const std::size_t maxRows_;
  JsonListingRows& out_;
  std::vector<Frame> frames_;
  std::string pending_;  // the string, key or number read so far
  bool rowsOpen_ = false;
  std::size_t rowsDepth_ = 0;  // the rows array's place in frames_, once open
  bool stoppedOnPurpose_ = false;
};

}  // namespace

JsonListingRows readJsonListing(std::string_view utf8Json, const JsonListing& listing, std::size_t maxRows) {
  JsonListingRows result;
  const std::string mended = repairJsonStrings(utf8Json, &result.stringsMended);
  boost::json::parse_options options;
  options.allow_invalid_utf8 = true;  // mended string by string instead
  options.max_depth = kMaxDepth;
  try {
    boost::json::basic_parser<RowsHandler> parser(options, listing, maxRows, result);
    error_code error;
    parser.write_some(false, mended.data(), mended.size(), error);
    // A syntax error inside an element leaves that row unfinished: it is not a row.
    if (error && !parser.handler().stoppedOnPurpose() && parser.handler().inRow()) result.rows.pop_back();
  } catch (const std::exception&) {
    // Only running out of memory throws here: the rows read so far are kept.
  }
  return result;
}

}  // namespace nc
