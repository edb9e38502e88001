// A site profile's TOML form: the file a person reads and edits. readProfile reads one strictly
// (a key it does not know is refused by name, a value of the wrong type or out of range by its
// key and line, a newer format_version as such) and validates it; writeProfile writes every
// field with a comment above each table saying what it is for, and reading that text back gives
// an equal profile. Nothing throws out of either. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "site/site_profile.h"

namespace nc {

// The profile `tomlText` describes; or why not: "line 12: chapter.content: expected a string,
// found an integer", "line 3: site.encodings: unknown key (known here: origins, allowed_hosts,
// encoding)", "catalogue.category[2].listing: has no page placeholder "{page}"" (with the line
// where it has one). A document beyond the bounds of toml_bounds.h is refused before it is parsed.
Result<SiteProfile> readProfile(std::string_view tomlText);

// The TOML text of `profile`, commented; byte for byte the same for equal profiles.
std::string writeProfile(const SiteProfile& profile);

}  // namespace nc
