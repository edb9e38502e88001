/*
 * Backs the FileSystem interface with POSIX calls, turning each failure into a Status that carries
 * errno and the path. The shared reads work on a name inside an open directory descriptor, so
 * RealFileSystem passes AT_FDCWD with the path as name and shown path. realFileSystem() hands out
 * one instance for the whole program.
 */
#include "download/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "download/file_writer.h"

namespace nc {
namespace {

constexpr mode_t kDirectoryMode = 0777;  // narrowed by the process's umask
constexpr std::size_t kReadChunk = 64 * 1024;

class RealFileSystem final : public FileSystem {
 public:
  Status makeDirectory(const std::filesystem::path& path) override {
    if (::mkdir(path.c_str(), kDirectoryMode) == 0) return Status::ok();
    return Status::fromErrno("cannot create directory " + path.string(), errno);
  }

  bool isDirectory(const std::filesystem::path& path) override {
    struct stat info {};
    // An empty path is refused before stat; stat follows links, so a link to a directory counts as
    // one.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool isSymbolicLink(const std::filesystem::path& path) override {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) override {
    return nc::writeWholeFile(path, bytes);
  }

  Status readWholeFile(const std::filesystem::path& path, std::string& bytes) override {
    return readWholeFileAt(AT_FDCWD, path.string(), bytes, path);
  }

  Status stampOf(const std::filesystem::path& path, FileStamp& stamp) override {
    return stampAt(AT_FDCWD, path.string(), stamp, path);
  }

  Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (std::rename(from.c_str(), to.c_str()) == 0) return Status::ok();
    return Status::fromErrno("cannot rename " + from.string() + " to " + to.string(), errno);
  }

  Status renameDirectory(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST in the same call,
    // leaving no gap between a check and the rename.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status::ok();
    return Status::fromErrno("cannot rename " + from.string() + " to " + to.string(), errno);
  }

  Status removeEmptyDirectory(const std::filesystem::path& path) override {
    // rmdir itself refuses a non-empty directory or a non-directory, so no separate test comes
    // before it.
    if (::rmdir(path.c_str()) == 0) return Status::ok();
    return Status::fromErrno("cannot remove " + path.string(), errno);
  }
};

}  // namespace

FileSystem& realFileSystem() {
  // Constructed once, on the first call, and kept until the program exits.
  static RealFileSystem fileSystem;
  return fileSystem;
}

Status readWholeFileAt(int directoryFd, const std::string& name, std::string& bytes,
                       const std::filesystem::path& shown) {
  bytes.clear();
  // O_NOFOLLOW makes opening a symbolic link at the name fail instead of reading what it points
  // to.
  const int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Status::fromErrno("cannot open " + shown.string(), errno);
  struct stat info {};
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  // A directory, device or other non-regular file is reported as EISDIR.
  if (error == 0 && !S_ISREG(info.st_mode)) error = EISDIR;
  if (error == 0) bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (error == 0) {
    // For a 10-byte file the buffer starts at 10 bytes; the first read fills it, so it grows by 64
    // KiB, the next read returns 0 and the buffer is trimmed back to 10.
    if (filled == bytes.size()) bytes.resize(bytes.size() + kReadChunk);  // the file grew meanwhile
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // After a read error, the bytes read so far stay in `bytes`; after an fstat failure, `bytes`
  // ends up empty.
  bytes.resize(filled);
  if (error != 0) return Status::fromErrno("cannot read " + shown.string(), error);
  return Status::ok();
}

Status stampAt(int directoryFd, const std::string& name, FileStamp& stamp, const std::filesystem::path& shown) {
  struct stat info {};
  if (::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Status::fromErrno("cannot read " + shown.string(), errno);
  }
  if (!S_ISREG(info.st_mode)) return Status::fromErrno("cannot read " + shown.string(), EISDIR);
  stamp.size = static_cast<std::int64_t>(info.st_size);
  // Seconds times 10^9 plus the nanosecond part: a time of 2.5 s gives 2500000000.
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return Status::ok();
}

}  // namespace nc
