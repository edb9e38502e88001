/*
 * Reads the kernel version once at construction and guards the window's choices behind one mutex.
 * Each getter copies its field under the lock and each setter moves a value in under it. The
 * single-field setters change one member of downloadSettings_ in place and leave the others as
 * they were.
 */
#include "app/app_state.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "pool/thread_pool.h"

namespace nc {
namespace {

constexpr std::uint32_t kVersionPartMask = 0xFF;
constexpr std::uint32_t kMajorShift = 8;

}  // namespace

std::uint32_t kernelVersion() {
  utsname names{};
  // A failed uname leaves the version at 0, the same as an unknown one.
  if (uname(&names) != 0) return 0;
  char* rest = nullptr;
  const unsigned long major = std::strtoul(names.release, &rest, 10);
  unsigned long minor = 0;
  // The minor number is read only when a dot follows the major one: a release such as "6.8.0-45"
  // gives major 6 and minor 8, so (6 << 8) | 8 = 1544.
  if (rest != nullptr && *rest == '.') minor = std::strtoul(rest + 1, nullptr, 10);
  return static_cast<std::uint32_t>(((major & kVersionPartMask) << kMajorShift) | (minor & kVersionPartMask));
}

AppState::AppState() : osVersion_(kernelVersion()), downloadPool_(std::make_unique<ThreadPool>()) {}

// Defined here, where ThreadPool is a complete type, so the unique_ptr can delete the pool.
AppState::~AppState() = default;

Text AppState::listingTemplate() const {
  MutexLock lock(mutex_);
  return categoryUrls_.listingTemplate;
}

Text AppState::refererUrl() const {
  MutexLock lock(mutex_);
  return categoryUrls_.refererUrl;
}

CategoryUrls AppState::categoryUrls() const {
  MutexLock lock(mutex_);
  return categoryUrls_;
}

void AppState::setCategoryUrls(CategoryUrls urls) {
  MutexLock lock(mutex_);
  categoryUrls_ = std::move(urls);
}

std::filesystem::path AppState::downloadDir() const {
  MutexLock lock(mutex_);
  return downloadDir_;
}

void AppState::setDownloadDir(std::filesystem::path dir) {
  MutexLock lock(mutex_);
  downloadDir_ = std::move(dir);
}

DownloadSettings AppState::downloadSettings() const {
  MutexLock lock(mutex_);
  return downloadSettings_;
}

void AppState::setDownloadSettings(DownloadSettings settings) {
  MutexLock lock(mutex_);
  downloadSettings_ = std::move(settings);
}

void AppState::setPooledMode(bool on) {
  MutexLock lock(mutex_);
  downloadSettings_.pooledMode = on;
}

void AppState::setSingleThreadMode(bool on) {
  MutexLock lock(mutex_);
  downloadSettings_.singleThreadMode = on;
}

void AppState::setMinThreadsText(Text text) {
  MutexLock lock(mutex_);
  downloadSettings_.minThreadsText = std::move(text);
}

void AppState::setMaxThreadsText(Text text) {
  MutexLock lock(mutex_);
  downloadSettings_.maxThreadsText = std::move(text);
}

}  // namespace nc
