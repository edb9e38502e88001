// One iconv conversion descriptor, closed when it goes out of scope.
//
// Not thread-safe: an iconv descriptor keeps shift state between calls, so each thread (or each
// conversion) makes its own.
#pragma once

#include <iconv.h>

namespace nc {

class IconvHandle {
 public:
  // A converter from the character set `from` to `to` (names as iconv knows them); !valid() when
  // iconv knows either not.
  IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }
  // Back to the initial shift state, for a conversion that starts afresh.
  void reset() const { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t handle_;
};

}  // namespace nc
