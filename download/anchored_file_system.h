// The file system below one directory, opened once: a download's or an export's view of its
// download directory.
//
// Every path below the directory is walked from its handle one name at a time without following
// a symbolic link, and the last name is acted on relative to the directory that holds it. So a
// book directory swapped for a link while a download runs is refused, not followed, and a path
// that leads out of the directory (through "..") is refused with its reason. The directory itself
// and those above it are seen as existing directories; nothing is made, written or renamed
// outside. Safe to call from several threads at once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "download/file_system.h"

namespace nc {

class AnchoredFileSystem final : public FileSystem {
 public:
  // Opens `root`, an existing directory (links in its own path are followed: choosing it is the
  // user's choice).
  static Result<std::unique_ptr<AnchoredFileSystem>> open(const std::filesystem::path& root);
  ~AnchoredFileSystem() override;
  AnchoredFileSystem(const AnchoredFileSystem&) = delete;
  AnchoredFileSystem& operator=(const AnchoredFileSystem&) = delete;

  Status makeDirectory(const std::filesystem::path& path) override;
  bool isDirectory(const std::filesystem::path& path) override;
  bool isSymbolicLink(const std::filesystem::path& path) override;
  Status writeWholeFile(const std::filesystem::path& path, std::string_view bytes) override;
  Status readWholeFile(const std::filesystem::path& path, std::string& bytes) override;
  Status stampOf(const std::filesystem::path& path, FileStamp& stamp) override;
  Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status renameDirectory(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status removeEmptyDirectory(const std::filesystem::path& path) override;

 private:
  class Place;
  enum class Where { below, root, above, outside };

  AnchoredFileSystem(std::filesystem::path root, int rootFd) : root_(std::move(root)), rootFd_(rootFd) {}
  // Where `path` lies from the root; `names` gets its names below the root.
  Where locate(const std::filesystem::path& path, std::vector<std::string>& names) const;
  // The open directory holding the last name of `path` (below the root), or why there is none.
  Result<Place> placeOf(const std::filesystem::path& path) const;
  // The same for a path already located.
  Result<Place> placeOf(const std::filesystem::path& path, Where where, const std::vector<std::string>& names) const;

  std::filesystem::path root_;  // absolute, lexically normal
  int rootFd_;
};

}  // namespace nc
