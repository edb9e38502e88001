/*
 * Takes the writer lock as a non-blocking exclusive flock on a descriptor of the directory. The
 * lock lasts exactly as long as that owned descriptor: a move hands it over and leaves -1 behind,
 * and closing it lets the lock go. Leftover temporaries are listed and removed through one
 * descriptor of the directory, so each entry is checked and unlinked relative to the directory
 * that was opened.
 */
#include "download/directory_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "download/file_writer.h"

namespace nc {

Result<DirectoryLock> DirectoryLock::tryTake(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::fromErrno("cannot open " + directory.string(), errno);
  // With LOCK_NB a lock already held fails at once with EWOULDBLOCK, which isHeldByAnother() looks
  // for.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close() can change it.
    const int error = errno;
    ::close(fd);
    return Status::fromErrno(
        error == EWOULDBLOCK ? "another writer holds " + directory.string() : "cannot lock " + directory.string(),
        error);
  }
  return DirectoryLock(fd);
}

bool DirectoryLock::isHeldByAnother(const Status& failure) {
  return failure.errorNumber() == EWOULDBLOCK;
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    // Assigning over a lock already held releases it first.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
}

std::size_t removeLeftoverTemporaries(const std::filesystem::path& directory) {
  // A directory that is a symbolic link is never entered.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A missing directory, or one that is a symbolic link, counts as zero removed.
  if (fd < 0) return 0;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    struct stat info {};
    // Only regular files are unlinked; links are not followed, so a link or a directory with the
    // prefix stays.
    if (name.starts_with(kTemporaryFilePrefix) && ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && ::unlinkat(fd, entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(listing);  // closes fd
  return removed;
}

}  // namespace nc
