// Why a run gave up on its site before its work was done: the site stopped answering (several
// requests in a row found no answer at all), or it asked for a longer wait than the run may
// spend (one Retry-After beyond what one wait may last, or waits beyond the run's total).
// Starting the run again resumes it. A plain value; safe to copy between threads.
#pragma once

#include <chrono>
#include <string>

namespace nc {

struct SiteHalt {
  enum class Kind {
    none,          // the run went on as far as it could
    notAnswering,  // the site stopped answering
    waitTooLong,   // the site asked for a wait the run may not spend
  };

  Kind kind = Kind::none;
  // waitTooLong: the wait the site asked for (overTotal: what it would have added to the waits so
  // far), and the bound it went past: one wait's (overTotal false), or all waits' (overTotal true).
  std::chrono::seconds asked{0};
  std::chrono::seconds bound{0};
  bool overTotal = false;
  std::string reason;  // in plain words (UTF-8); empty for none

  explicit operator bool() const { return kind != Kind::none; }
};

}  // namespace nc
