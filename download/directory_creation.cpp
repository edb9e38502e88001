/*
 * Creates nested directories by calling makeDirectory on each prefix of the absolute path that
 * ends before a '/', then on the whole path. Only the first failure other than EEXIST is kept, and
 * the final isDirectory test decides the result. prepareBookDirectory refuses a symbolic link
 * before it creates anything.
 */
#include "download/directory_creation.h"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

namespace nc {
namespace {

constexpr std::size_t kMinCharactersToWalk = 3;
constexpr char kSeparator = '/';

std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80) ++count;  // not a continuation byte
  }
  return count;
}

}  // namespace

Status createDirectories(const std::filesystem::path& path, FileSystem& fileSystem) {
  std::error_code error;
  const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
  if (error) return Status::fromErrno("cannot resolve " + path.string(), error.value());
  const std::string walked = absolute.string();
  std::optional<Status> firstFailure;
  auto make = [&](const std::string& prefix) {
    if (prefix.empty()) return;  // the root
    Status made = fileSystem.makeDirectory(prefix);
    if (!made.isOk() && made.errorNumber() != EEXIST && !firstFailure) firstFailure = std::move(made);
  };
  // Counts UTF-8 characters, not bytes: "/a" has two and creates nothing, leaving the result to
  // the directory test.
  if (characterCount(walked) >= kMinCharactersToWalk) {
    // The search starts at 1 so the leading '/' gives no empty prefix; "/home/u/b" makes "/home",
    // "/home/u" and then "/home/u/b".
    for (std::size_t at = walked.find(kSeparator, 1); at != std::string::npos; at = walked.find(kSeparator, at + 1)) {
      make(walked.substr(0, at));
    }
    make(walked);
  }
  // A directory at the end wins over any failure on the way, such as no permission on a parent
  // that already exists.
  if (fileSystem.isDirectory(absolute)) return Status::ok();
  if (firstFailure) return *firstFailure;
  return Status::failure("cannot create directory " + walked + ": not a directory");
}

bool isDirectory(const std::filesystem::path& path) {
  return realFileSystem().isDirectory(path);
}

Status prepareBookDirectory(const std::filesystem::path& path, FileSystem& fileSystem) {
  // The test comes before creation, so a link is refused even when it points at a directory.
  if (fileSystem.isSymbolicLink(path)) {
    return Status::failure("refused " + path.string() + ": the book directory is a symbolic link");
  }
  return createDirectories(path, fileSystem);
}

}  // namespace nc
