/*
 * Opens the root directory once and keeps its descriptor. Each operation first places the path
 * lexically against the stored root (below, the root itself, above it, or outside). It then walks
 * every name but the last from the root descriptor with openat and O_NOFOLLOW. Finally it runs the
 * matching *at call on the last name, relative to the directory reached. Place holds that
 * directory descriptor for the length of one call and closes it unless it is the root's.
 */
#include "download/anchored_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "download/file_writer.h"

namespace nc {

// The directory holding one name, open while the place lives (the root's handle is borrowed).
class AnchoredFileSystem::Place {
 public:
  Place(int directoryFd, bool owned, std::string name) : fd_(directoryFd), owned_(owned), name_(std::move(name)) {}
  // Leaves the moved-from place with fd -1 and not owned, so its destructor closes nothing.
  // Result<Place> moves places out of placeOf.
  Place(Place&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)), name_(std::move(other.name_)) {}
  Place& operator=(Place&&) = delete;
  ~Place() {
    if (owned_) ::close(fd_);
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  int fd_;
  bool owned_;
  std::string name_;
};

namespace {

constexpr mode_t kDirectoryMode = 0777;  // narrowed by the process's umask

// Works only on the text of the path; links are not resolved. If absolute() fails, the result is
// an empty path, which locate reports as outside and open fails to open.
std::filesystem::path normalAbsolute(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  // lexically_normal keeps a trailing separator, so "/d/b/" becomes "/d/b" here. "/" is left
  // alone.
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();  // "dir/" names dir
  }
  return absolute;
}

Status refusedOutside(const std::filesystem::path& path) {
  return Status::fromErrno("refused " + path.string() + ": it is outside the download directory", EPERM);
}

// A link to a directory does not count as a directory.
bool isDirectoryAt(int directoryFd, const std::string& name) {
  struct stat info {};
  return ::fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The root's own links are followed, but root_ stays the normalized text. Later paths are compared
// against that text, not against where the links lead.
Result<std::unique_ptr<AnchoredFileSystem>> AnchoredFileSystem::open(const std::filesystem::path& root) {
  const std::filesystem::path absolute = normalAbsolute(root);
  const int fd = ::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::fromErrno("cannot open " + absolute.string(), errno);
  return std::unique_ptr<AnchoredFileSystem>(new AnchoredFileSystem(absolute, fd));
}

AnchoredFileSystem::~AnchoredFileSystem() {
  ::close(rootFd_);
}

// With root "/d": "/d/b/1.txt" is below with names {b, 1.txt}; "/d" is the root; "/" is above,
// since "d" leads back down; "/e/x" is outside, since the way back is "../../d".
AnchoredFileSystem::Where AnchoredFileSystem::locate(const std::filesystem::path& path,
                                                     std::vector<std::string>& names) const {
  names.clear();
  const std::filesystem::path absolute = normalAbsolute(path);
  const std::filesystem::path below = absolute.lexically_relative(root_);
  if (below.empty()) return Where::outside;  // another root
  if (below == ".") return Where::root;
  if (*below.begin() != "..") {
    for (const std::filesystem::path& name : below) names.push_back(name.string());
    return Where::below;
  }
  // A path is above only if the root lies under it without climbing.
  const std::filesystem::path up = root_.lexically_relative(absolute);
  return !up.empty() && *up.begin() != ".." ? Where::above : Where::outside;
}

Result<AnchoredFileSystem::Place> AnchoredFileSystem::placeOf(const std::filesystem::path& path) const {
  std::vector<std::string> names;
  const Where where = locate(path, names);
  return placeOf(path, where, names);
}

// Each below path has at least one name, because "." and empty results were already sorted out, so
// names.back() is valid. A single name borrows the root descriptor.
Result<AnchoredFileSystem::Place> AnchoredFileSystem::placeOf(const std::filesystem::path& path, Where where,
                                                              const std::vector<std::string>& names) const {
  if (where == Where::root || where == Where::above) {
    return Status::fromErrno("refused " + path.string() + ": it is the download directory or above it", EISDIR);
  }
  if (where == Where::outside) return refusedOutside(path);
  int fd = rootFd_;
  bool owned = false;
  for (std::size_t at = 0; at + 1 < names.size(); ++at) {
    // O_NOFOLLOW makes a link in a middle position fail with ELOOP, and a plain file there fails
    // with ENOTDIR. Both are reported as refusals.
    const int next = ::openat(fd, names[at].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // errno is saved before close can overwrite it.
    const int error = errno;
    // The previous directory is closed once the next is opened, so at most two descriptors are
    // held. The root's is never closed here.
    if (owned) ::close(fd);
    if (next < 0) {
      if (error == ELOOP || error == ENOTDIR) {
        return Status::fromErrno(
            "refused " + path.string() + ": " + names[at] + " is not a directory of its own (a link?)", error);
      }
      return Status::fromErrno("cannot open the directory of " + path.string(), error);
    }
    fd = next;
    owned = true;
  }
  return Place(fd, owned, names.back());
}

Status AnchoredFileSystem::makeDirectory(const std::filesystem::path& path) {
  std::vector<std::string> names;
  const Where where = locate(path, names);
  // The root and the directories above it already exist, so making them is reported as EEXIST.
  if (where == Where::root || where == Where::above) {
    return Status::fromErrno("cannot create directory " + path.string(), EEXIST);
  }
  Result<Place> place = placeOf(path, where, names);
  if (!place.isOk()) return place.status();
  if (::mkdirat(place->fd(), place->name().c_str(), kDirectoryMode) == 0) return Status::ok();
  return Status::fromErrno("cannot create directory " + path.string(), errno);
}

bool AnchoredFileSystem::isDirectory(const std::filesystem::path& path) {
  std::vector<std::string> names;
  const Where where = locate(path, names);
  // The root and the directories above it count as directories. Outside paths and unwalkable paths
  // are not directories.
  if (where == Where::root || where == Where::above) return true;
  Result<Place> place = placeOf(path, where, names);
  return place.isOk() && isDirectoryAt(place->fd(), place->name());
}

bool AnchoredFileSystem::isSymbolicLink(const std::filesystem::path& path) {
  std::vector<std::string> names;
  const Where where = locate(path, names);
  // Only a path below the root can be reported as a link. The root is opened through its links.
  if (where != Where::below) return false;
  Result<Place> place = placeOf(path, where, names);
  struct stat info {};
  return place.isOk() && ::fstatat(place->fd(), place->name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(info.st_mode);
}

Status AnchoredFileSystem::writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  Result<Place> place = placeOf(path);
  if (!place.isOk()) return place.status();
  return writeWholeFileIn(place->fd(), place->name(), bytes, path);
}

Status AnchoredFileSystem::readWholeFile(const std::filesystem::path& path, std::string& bytes) {
  // Cleared first, so a refused path leaves the bytes empty.
  bytes.clear();
  Result<Place> place = placeOf(path);
  if (!place.isOk()) return place.status();
  return readWholeFileAt(place->fd(), place->name(), bytes, path);
}

Status AnchoredFileSystem::stampOf(const std::filesystem::path& path, FileStamp& stamp) {
  Result<Place> place = placeOf(path);
  if (!place.isOk()) return place.status();
  return stampAt(place->fd(), place->name(), stamp, path);
}

Status AnchoredFileSystem::renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  Result<Place> source = placeOf(from);
  if (!source.isOk()) return source.status();
  Result<Place> target = placeOf(to);
  if (!target.isOk()) return target.status();
  // Both places are held open together. renameat replaces an existing target file.
  if (::renameat(source->fd(), source->name().c_str(), target->fd(), target->name().c_str()) == 0) return Status::ok();
  return Status::fromErrno("cannot rename " + from.string() + " to " + to.string(), errno);
}

Status AnchoredFileSystem::renameDirectory(const std::filesystem::path& from, const std::filesystem::path& to) {
  Result<Place> source = placeOf(from);
  if (!source.isOk()) return source.status();
  Result<Place> target = placeOf(to);
  if (!target.isOk()) return target.status();
  // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of being replaced.
  if (::renameat2(source->fd(), source->name().c_str(), target->fd(), target->name().c_str(), RENAME_NOREPLACE) == 0) {
    return Status::ok();
  }
  return Status::fromErrno("cannot rename " + from.string() + " to " + to.string(), errno);
}

Status AnchoredFileSystem::removeEmptyDirectory(const std::filesystem::path& path) {
  Result<Place> place = placeOf(path);
  if (!place.isOk()) return place.status();
  // AT_REMOVEDIR fails on a directory that still holds entries.
  if (::unlinkat(place->fd(), place->name().c_str(), AT_REMOVEDIR) == 0) return Status::ok();
  return Status::fromErrno("cannot remove " + path.string(), errno);
}

}  // namespace nc
