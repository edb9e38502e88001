// Creation of nested directories, the directory test, and the removal of an empty one.
//
// createDirectories walks the path and creates every directory along it; a component that
// already exists, or that cannot be created, does not stop the walk, so the result is decided
// by the directory test of the full path at the end. A relative path is first made absolute
// against the working directory; the root itself is never created, and a path of fewer than
// three characters creates nothing. Stateless; safe from any thread.
#pragma once

#include <filesystem>

#include "base/status.h"
#include "download/file_system.h"

namespace nc {

// Ok when `path` names a directory after the walk; otherwise the reason of the first creation
// that failed (for example a regular file in the way, or no permission).
Status createDirectories(const std::filesystem::path& path, FileSystem& fileSystem = realFileSystem());

// A book's directory made ready to write into: refused when it is a symbolic link (a write would
// go wherever the link points), created otherwise.
Status prepareBookDirectory(const std::filesystem::path& path, FileSystem& fileSystem = realFileSystem());

// True when `path` names an existing directory (symbolic links followed).
bool isDirectory(const std::filesystem::path& path);

}  // namespace nc
