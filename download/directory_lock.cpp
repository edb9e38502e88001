#include "download/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "download/file_writer.h"

namespace nc {
namespace {

bool isLeftoverTemporary(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && entry.path().filename().string().starts_with(kTemporaryFilePrefix);
}

}  // namespace

Result<DirectoryLock> DirectoryLock::tryTake(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::fromErrno("cannot open " + directory.string(), errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
}

std::size_t removeLeftoverTemporaries(const std::filesystem::path& directory) {
  std::size_t removed = 0;
  std::error_code listError;
  for (const auto& entry : std::filesystem::directory_iterator(directory, listError)) {
    std::error_code removeError;
    if (isLeftoverTemporary(entry) && std::filesystem::remove(entry.path(), removeError)) ++removed;
  }
  return removed;
}

}  // namespace nc
