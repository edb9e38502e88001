// The file system as the download job sees it: make a directory, test for one, write or read a
// whole file, read a file's stamp, rename a file or a directory.
//
// Every file operation of a download goes through this one small interface, so that tests can
// put a disk that fills up, a read-only directory, a directory that vanishes or a rename that
// fails under a real download without needing root. realFileSystem() is the operating
// system's; implementations must be safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"

namespace nc {

// What a file's metadata says of it: size, and modification time in nanoseconds since 1970.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Makes one directory (its parent must exist). An existing entry fails with EEXIST.
  virtual Status makeDirectory(const std::filesystem::path& path) = 0;

  // True when `path` names an existing directory (symbolic links followed).
  virtual bool isDirectory(const std::filesystem::path& path) = 0;

  // True when `path` itself is a symbolic link (whatever it points to, if anything).
  virtual bool isSymbolicLink(const std::filesystem::path& path) = 0;

  // Writes `bytes` as the whole file at `path`, never leaving it truncated under that name
  // (a temporary file in the same directory, then a rename); nothing is left behind on failure.
  virtual Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) = 0;

  // Reads the whole regular file at `path` into `bytes` (not following a symbolic link).
  virtual Status readWholeFile(const std::filesystem::path& path, std::string& bytes) = 0;

  // The size and modification time of the regular file at `path` (not following a symbolic link).
  virtual Status stampOf(const std::filesystem::path& path, FileStamp& stamp) = 0;

  // Renames `from` to `to`, replacing `to` if it exists.
  virtual Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Renames the directory `from` to `to`, never replacing anything: an entry at `to` fails with
  // EEXIST.
  virtual Status renameDirectory(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Removes the directory `path` when it is empty; one that holds anything, or is no directory
  // (a symbolic link included), stays as it is, whatever comes between a test and the act.
  virtual Status removeEmptyDirectory(const std::filesystem::path& path) = 0;
};

// The operating system's file system. Lives as long as the program.
FileSystem& realFileSystem();

// The operations on one name of an open directory (AT_FDCWD: the working directory) that the
// operating system's file systems share; `shown` names the entry in a failure's reason. None
// follows a symbolic link at the name itself.
Status readWholeFileAt(int directoryFd, const std::string& name, std::string& bytes,
                       const std::filesystem::path& shown);
Status stampAt(int directoryFd, const std::string& name, FileStamp& stamp, const std::filesystem::path& shown);

}  // namespace nc
