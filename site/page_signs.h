// Signs on a page that tell the profile learner what kind of page it is looking at: how much text a
// reader sees, whether scripts are there to draw more, whether it asks for a password. Pure; the
// same thread rules as the page.
#pragma once

#include <cstddef>
#include <string_view>

#include "site/profile_page.h"

namespace nc {

// A page that shows fewer characters than this, and has scripts, is drawn by them.
inline constexpr std::size_t kScriptDrawnTextChars = 100;

// The characters (code points, white space left out) a reader sees in the page's body.
std::size_t visibleCharacters(const ProfilePage& page);

// Whether the page has a <script> element.
bool hasScripts(const ProfilePage& page);

// Whether the page shows too little text of its own and has scripts to draw it.
bool looksDrawnByScript(const ProfilePage& page);

// Whether the page has a password field.
bool asksForPassword(const ProfilePage& page);

// The code points of UTF-8 `text`, white space left out.
std::size_t countCharacters(std::string_view text);

}  // namespace nc
