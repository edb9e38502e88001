// A file system for tests that fails the way real disks do: a read-only place, a disk that
// fills up, a directory removed while a download runs, a rename that fails.
//
// Everything not told to fail goes to the real file system. Safe from any thread.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "download/file_system.h"

namespace nc::testing {

class FaultyFileSystem : public FileSystem {
 public:
  // Every directory creation fails with this error number (0 = none fails).
  int makeDirectoryError = 0;
  // Bytes the disk still takes; a write of more fails with ENOSPC and takes nothing.
  std::optional<std::size_t> bytesLeft;
  // A file whose name ends with this fails its final rename (empty = none).
  std::string failRenameInto;
  // Runs after every write that reached the disk, with the file's path.
  std::function<void(const std::filesystem::path&)> afterWrite;

  Status makeDirectory(const std::filesystem::path& path) override {
    if (makeDirectoryError != 0)
      return Status::fromErrno("cannot create directory " + path.string(), makeDirectoryError);
    return realFileSystem().makeDirectory(path);
  }

  bool isDirectory(const std::filesystem::path& path) override { return realFileSystem().isDirectory(path); }
  bool isSymbolicLink(const std::filesystem::path& path) override { return realFileSystem().isSymbolicLink(path); }

  Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (bytesLeft && bytes.size() > *bytesLeft) return Status::fromErrno("cannot write " + path.string(), ENOSPC);
      const std::string name = path.filename().string();
      if (!failRenameInto.empty() && name.size() >= failRenameInto.size() &&
          name.compare(name.size() - failRenameInto.size(), failRenameInto.size(), failRenameInto) == 0) {
        return Status::fromErrno("cannot rename into " + path.string(), EACCES);
      }
      if (bytesLeft) *bytesLeft -= bytes.size();
    }
    Status written = realFileSystem().writeWholeFile(path, bytes);
    if (written.isOk() && afterWrite) afterWrite(path);
    return written;
  }

  Status readWholeFile(const std::filesystem::path& path, std::string& bytes) override {
    return realFileSystem().readWholeFile(path, bytes);
  }

  Status stampOf(const std::filesystem::path& path, FileStamp& stamp) override {
    return realFileSystem().stampOf(path, stamp);
  }

  Status renameDirectory(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return realFileSystem().renameDirectory(from, to);
  }

  Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return realFileSystem().renameFile(from, to);
  }

  Status removeEmptyDirectory(const std::filesystem::path& path) override {
    return realFileSystem().removeEmptyDirectory(path);
  }

 private:
  std::mutex mutex_;
};

}  // namespace nc::testing
