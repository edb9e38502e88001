// Reading the demo site over loopback the way the program reads it, for the demo site's tests:
// pages as code page 936 text or as the bytes sent, status lines, and a small site to start.
#pragma once

#include <string>

#include "demo-site/novel_site_server.h"
#include "text/code_page.h"
#include "web/web_request.h"

namespace nc::demo {

inline Text t(const std::string& utf8) {
  return utf8ToText(utf8);
}

// The body of `url` exactly as sent, and its status line when `status` is given.
inline std::string fetchBytes(const std::string& url, const std::string& referer = {}, Text* status = nullptr) {
  WebRequestCall call;
  call.url = utf8ToText(url);
  call.disableRedirects = true;
  if (!referer.empty()) call.extraHeaders = "Referer:" + utf8ToText(referer);
  WebRequest(call);
  if (status != nullptr) *status = call.status;
  return call.responseBody.str();
}

// Fetches a page as the program does and converts it to code page 936.
inline Text fetch(const std::string& url, const std::string& referer = {}, Text* status = nullptr) {
  return utf8ToText(fetchBytes(url, referer, status));
}

inline Text statusOf(const std::string& url) {
  Text status;
  fetch(url, {}, &status);
  return status;
}

// Two listing pages of three books per category, four chapters of three paragraphs.
inline SiteOptions smallSite() {
  SiteOptions options;
  options.port = 0;
  options.content.pagesPerCategory = 2;
  options.content.booksPerPage = 3;
  options.content.chaptersPerBook = 4;
  options.content.paragraphsPerChapter = 3;
  return options;
}

}  // namespace nc::demo
