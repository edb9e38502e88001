// Owners of libcurl handles: each handle kind in a std::unique_ptr whose deleter is the matching
// libcurl clean-up call, and a guard that keeps an easy handle in a multi handle for a scope.
// No libcurl handle in this module is freed by hand. Used by one thread at a time, like the
// handles themselves.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace nc {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// For the strings libcurl hands out (curl_url_get, curl_easy_escape, ...).
struct CurlFreeDeleter {
  void operator()(char* text) const { curl_free(text); }
};

using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlStringPtr = std::unique_ptr<char, CurlFreeDeleter>;

// Adds `easy` to `multi` and takes it out again when the scope ends. Both handles must outlive
// the guard.
class CurlMultiAttachment {
 public:
  CurlMultiAttachment(CURLM* multi, CURL* easy)
      : multi_(multi), easy_(easy), attached_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
  ~CurlMultiAttachment() {
    if (attached_) curl_multi_remove_handle(multi_, easy_);
  }
  CurlMultiAttachment(const CurlMultiAttachment&) = delete;
  CurlMultiAttachment& operator=(const CurlMultiAttachment&) = delete;

  bool attached() const { return attached_; }

 private:
  CURLM* const multi_;
  CURL* const easy_;
  const bool attached_;
};

}  // namespace nc
