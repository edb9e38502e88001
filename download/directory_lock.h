// One writer per download directory: a lock on the directory, held while a download writes
// there.
//
// The lock is an advisory flock(2) on the directory itself, so it holds between processes
// (window and command line) and between two downloads of one process alike; it goes with the
// holder's file descriptor, so a process that dies, even by kill -9, leaves no stale lock. (It
// is not taken on the library file: closing a descriptor of that file would drop the record
// locks SQLite holds on it in this process.) While holding it, a download may tidy what an
// earlier, killed writer left behind. Movable, not copyable; one thread at a time.
#pragma once

#include <filesystem>
#include "base/result.h"

namespace nc {

class DirectoryLock {
 public:
  // Takes the lock of `directory` (which must exist) without waiting. Fails when another writer
  // holds it (isHeldByAnother() tells that failure apart) or the directory cannot be opened.
  static Result<DirectoryLock> tryTake(const std::filesystem::path& directory);
  // True for the failure of tryTake() that says another writer holds the lock.
  static bool isHeldByAnother(const Status& failure);

  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();  // releases the lock

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Removes the temporary files that an interrupted writer left in `directory` itself (names
// starting with ".nc-part-"), not below it: a download clears its download directory when it
// begins and each book's directory when that book starts. Call it only while holding the
// download directory's lock. Returns how many were removed.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& directory);

}  // namespace nc
