#include "download/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace nc {
namespace {

constexpr mode_t kFileMode = 0666;  // narrowed by the process's umask
constexpr int kNameAttempts = 16;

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
  const std::filesystem::path directory = path.parent_path();
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = directory / (std::string(kTemporaryFilePrefix) + std::to_string(::getpid()) + "-" +
                             std::to_string(temporaryCounter.fetch_add(1)));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno != EEXIST) return Status::fromErrno("cannot create " + path.string(), errno);
  }
  if (fd < 0) return Status::failure("cannot create " + path.string() + ": no free temporary name");
  int error = writeAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Status::fromErrno("cannot write " + path.string(), error);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return Status::fromErrno("cannot rename into " + path.string(), error);
  }
  return Status::ok();
}

}  // namespace nc
