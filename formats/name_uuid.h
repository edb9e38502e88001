// A name-based UUID (version 5, SHA-1, RFC 4122) of a URL: the same URL always gives the same
// identifier, so a book exported again keeps its identity in a reader's library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nc {

// The UUID of `url` in the URL namespace, in its lower-case text form
// ("xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx"); nothing when SHA-1 is not available.
std::optional<std::string> urlUuid(std::string_view url);

}  // namespace nc
