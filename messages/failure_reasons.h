// The reasons the core gives for a failure (UTF-8, in English: "HTTP 500", "body cut short after
// HTTP 200", "cannot write /a/b.txt: No space left on device") told in Chinese for the window.
//
// A small table maps each kind of reason to a Chinese text; the reason itself follows as the
// technical detail: "服务器错误（HTTP 500）". A reason that names its page first
// ("https://host/b/: HTTP 503") is told by what follows the page. A reason the table does not
// know keeps a general text. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace nc {

// The Chinese text of the kind of failure `reason` names ("服务器错误"), without the detail.
std::string_view reasonKindText(std::string_view reason);

// reasonKindText(reason) + "（" + reason + "）"; empty for an empty reason.
std::string chineseReason(std::string_view reason);

}  // namespace nc
