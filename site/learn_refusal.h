// Why the profile learner gives up on a site, as the code of the failure it returns: each comes with
// a reason in plain words, and no profile. Plain values; any thread.
#pragma once

#include <string>

#include "base/status.h"

namespace nc {

enum class LearnRefusal : int {
  unreachable = 1,  // a page could not be fetched
  notHtml,          // a page is no HTML page (a picture, JSON, plain text)
  loginWall,        // the site asks for a login (401, 403, a password field)
  drawnByScript,    // the page's text is drawn by script: the page itself holds none
  noRepeatedLinks,  // the book page has no group of links that could be its chapter list
  samplesDisagree,  // no block of the chapter pages holds text in every sample
  overBudget,       // learning would take more requests than allowed
  checkFailed,      // the learned profile did not read the book it was learned from
};

// A failure with the refusal's code and `reason`.
inline Status refusal(LearnRefusal kind, std::string reason) {
  return Status::failure(static_cast<int>(kind), std::move(reason));
}

// The refusal a failure of the learner carries; unreachable when it names none.
inline LearnRefusal refusalOf(const Status& status) {
  return status.code() == 0 ? LearnRefusal::unreachable : static_cast<LearnRefusal>(status.code());
}

}  // namespace nc
