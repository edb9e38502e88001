// The result of an operation that can fail: success, or a failure with its reason.
//
// A Status is a small value in the manner of a leveldb Status: operations on files and
// directories return one instead of throwing, and the [[nodiscard]] on the type makes a
// dropped result a compiler warning. The reason is UTF-8 text meant for people (log lines,
// summaries, the window's tooltips), for example "cannot write /books/a.txt: No space left on
// device". Immutable; safe to copy between threads.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace nc {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status ok() { return Status(); }

  // A failure with `reason` (never empty: an empty reason reads "failed").
  static Status failure(std::string reason) {
    Status status;
    status.failed_ = true;
    status.reason_ = reason.empty() ? std::string("failed") : std::move(reason);
    return status;
  }

  // A failure of a kind its module names by `code` (a value of that module's own enum, not 0),
  // for callers that act on the kind rather than read the reason.
  static Status failure(int code, std::string reason) {
    Status status = failure(std::move(reason));
    status.code_ = code;
    return status;
  }

  // A failure of `what` with the system error number `errorNumber`: "what: <error text>".
  static Status fromErrno(std::string_view what, int errorNumber) {
    Status status = failure(std::string(what) + ": " + std::strerror(errorNumber));
    status.errorNumber_ = errorNumber;
    return status;
  }

  bool isOk() const { return !failed_; }
  // The reason of a failure; empty on success.
  const std::string& reason() const { return reason_; }
  // The system error number behind a failure, 0 when there is none.
  int errorNumber() const { return errorNumber_; }
  // The module's code of a failure made with one, else 0.
  int code() const { return code_; }

 private:
  bool failed_ = false;
  int errorNumber_ = 0;
  int code_ = 0;
  std::string reason_;
};

}  // namespace nc
