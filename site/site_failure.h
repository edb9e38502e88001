// What kind of trouble a failed page's reason names, as the site client gives its reasons ("HTTP
// 503", "no connection: ...", "no response: ...") and as a reader repeats them after the page's
// URL ("https://host/b/: HTTP 503"): whether the site answered at all, and with which status.
// Stateless; safe from any thread.
#pragma once

#include <string_view>

namespace nc {

// How the site client's reasons for a page without an answer begin ("no connection: refused").
inline constexpr std::string_view kNoConnectionReason = "no connection";
inline constexpr std::string_view kNoResponseReason = "no response";

struct SiteFailure {
  enum class Kind {
    other,         // anything else: the page's content, a bound, the library, a stop
    noConnection,  // no connection could be made (refused, unreachable, TLS, send failure)
    noResponse,    // connected, but no response came (timed out, closed, too slow)
    httpStatus,    // the site answered with an error status
  };
  Kind kind = Kind::other;
  int httpStatus = 0;  // httpStatus: the status it answered

  // The site gave no answer at all: no connection, or no response.
  bool unanswered() const { return kind == Kind::noConnection || kind == Kind::noResponse; }
};

SiteFailure siteFailureOf(std::string_view reason);

// The part of `reason` after the page's URL that a reader may have put in front of it
// ("https://host/b/: HTTP 503" gives "HTTP 503"); `reason` itself when it names no page first.
std::string_view reasonWithoutPage(std::string_view reason);

}  // namespace nc
