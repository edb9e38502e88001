// Writes a whole file so that it never appears truncated under its real name.
//
// The bytes go to a new temporary file in the same directory, which is then renamed over the
// target; on any failure the temporary file is removed and the target is left as it was.
// Stateless; safe from any thread (two writers of one target: the last rename wins whole).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace nc {

// Every temporary file's name starts with this (a dot keeps it out of plain listings).
inline constexpr std::string_view kTemporaryFilePrefix = ".nc-part-";

// Ok when the file at `path` now holds exactly `bytes`; otherwise the step that failed and why.
Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// The same for the file `name` of the open directory `directoryFd`: the temporary file and the
// rename stay in that directory whatever becomes of its path meanwhile. `shownPath` names the
// file in a failure's reason.
Status writeWholeFileIn(int directoryFd, const std::string& name, std::string_view bytes,
                        const std::filesystem::path& shownPath);

}  // namespace nc
