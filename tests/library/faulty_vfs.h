// The library's files failing on demand, for tests: a SQLite VFS that hands every call to the
// system's and, while a fault is set, fails writes, syncs and truncations as a full disk, a
// read-only file system or a failing device would; as a corrupted file, it fails reads as well,
// each as SQLite's "database disk image is malformed". It is the default VFS while it lives, so
// every connection opened meanwhile goes through it (chapter files have their own seam).
//
// One at a time, made and destroyed on one thread; set() and failures() from any thread.
#pragma once

#include <atomic>
#include <cstddef>

struct sqlite3_vfs;

namespace nc::testing {

class FaultyVfs {
 public:
  enum class Fault { none, diskFull, readOnly, ioError, corrupt };

  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  void set(Fault fault) { fault_ = fault; }
  Fault fault() const { return fault_; }
  // How many calls have failed so far.
  std::size_t failures() const { return failures_; }
  void countFailure() { ++failures_; }

 private:
  std::atomic<Fault> fault_{Fault::none};
  std::atomic<std::size_t> failures_{0};
  sqlite3_vfs* system_ = nullptr;
  sqlite3_vfs* own_ = nullptr;
};

}  // namespace nc::testing
