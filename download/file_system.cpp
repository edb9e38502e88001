#include "download/file_system.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

#include "download/file_writer.h"

namespace nc {
namespace {

constexpr mode_t kDirectoryMode = 0777;  // narrowed by the process's umask

class RealFileSystem final : public FileSystem {
 public:
  Status makeDirectory(const std::filesystem::path& path) override {
    if (::mkdir(path.c_str(), kDirectoryMode) == 0) return Status::ok();
    return Status::fromErrno("cannot create directory " + path.string(), errno);
  }

  bool isDirectory(const std::filesystem::path& path) override {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool isSymbolicLink(const std::filesystem::path& path) override {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) override {
    return nc::writeWholeFile(path, bytes);
  }

  Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (std::rename(from.c_str(), to.c_str()) == 0) return Status::ok();
    return Status::fromErrno("cannot rename " + from.string() + " to " + to.string(), errno);
  }
};

}  // namespace

FileSystem& realFileSystem() {
  static RealFileSystem fileSystem;
  return fileSystem;
}

}  // namespace nc
