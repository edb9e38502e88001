// The result of an operation that hands back a value: the value, or the Status saying why there
// is none.
//
// Result<T> is the value-carrying twin of Status (an expected-style type): a function that can
// fail and has something to give returns a Result<T> instead of an optional, a bool with an
// out-string or a struct with an error field. A Result made from a Status must be a failure.
// The [[nodiscard]] makes a dropped result a compiler warning. Same thread rules as T.
#pragma once

#include <cassert>
#include <optional>
#include <utility>

#include "base/status.h"

namespace nc {

template <typename T>
class [[nodiscard]] Result {
 public:
  // A success holding `value`.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A failure; `failure` must not be ok (an ok Status reads "failed").
  Result(Status failure)  // NOLINT(google-explicit-constructor)
      : status_(failure.isOk() ? Status::failure("failed") : std::move(failure)) {}

  bool isOk() const { return value_.has_value(); }
  // Ok on success, else why it failed.
  const Status& status() const { return status_; }
  // The reason of a failure; empty on success.
  const std::string& reason() const { return status_.reason(); }

  // The value; only on success.
  T& value() & {
    assert(isOk());
    return *value_;
  }
  const T& value() const& {
    assert(isOk());
    return *value_;
  }
  T&& value() && {
    assert(isOk());
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace nc
