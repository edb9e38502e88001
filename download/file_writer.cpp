/*
 * Writes a file by creating a uniquely named temporary file beside it, writing every byte, closing
 * it and renaming it over the target, all relative to one directory descriptor. writeWholeFile
 * opens the parent, or the working directory for a bare name, and hands over to writeWholeFileIn.
 */
#include "download/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace nc {
namespace {

constexpr mode_t kFileMode = 0666;  // narrowed by the process's umask
constexpr int kNameAttempts = 16;

// Shared by all threads, so writers in one process draw distinct numbers; the process id keeps
// other processes' names apart.
std::atomic<unsigned long> temporaryCounter{0};

// 0 when every byte was written, else the error number.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path parent = path.parent_path();
  const int directoryFd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) return Status::fromErrno("cannot create " + path.string(), errno);
  Status written = writeWholeFileIn(directoryFd, path.filename().string(), bytes, path);
  ::close(directoryFd);
  return written;
}

Status writeWholeFileIn(int directoryFd, const std::string& name, std::string_view bytes,
                        const std::filesystem::path& shownPath) {
  std::string temporary;
  int fd = -1;
  // Names look like .nc-part-4321-7; a name already taken (EEXIST) moves on to the next counter
  // value, for up to 16 tries.
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = std::string(kTemporaryFilePrefix) + std::to_string(::getpid()) + "-" +
                std::to_string(temporaryCounter.fetch_add(1));
    fd = ::openat(directoryFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno != EEXIST) return Status::fromErrno("cannot create " + shownPath.string(), errno);
  }
  if (fd < 0) return Status::failure("cannot create " + shownPath.string() + ": no free temporary name");
  int error = writeAll(fd, bytes);
  // A failing close may be the first report of a lost write, so it counts as a write error.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(directoryFd, temporary.c_str(), 0);
    return Status::fromErrno("cannot write " + shownPath.string(), error);
  }
  // The rename replaces the target in one step, so readers see either the old file or the whole
  // new one.
  if (::renameat(directoryFd, temporary.c_str(), directoryFd, name.c_str()) != 0) {
    error = errno;
    ::unlinkat(directoryFd, temporary.c_str(), 0);
    return Status::fromErrno("cannot rename into " + shownPath.string(), error);
  }
  return Status::ok();
}

}  // namespace nc
