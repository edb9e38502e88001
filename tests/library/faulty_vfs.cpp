/*
 * Makes SQLite file I/O fail on demand by registering, as the default VFS, a copy of the system's
 * VFS whose xOpen wraps each file it opens. A wrapped file is a FaultyFile header followed, in the
 * same allocation, by the system's file, so each I/O method can cast the handle back and forward
 * the call to the real file. Writes, truncations and syncs first ask injected(), which turns the
 * owner's current fault into a SQLite result code and counts it. Reads fail only under the corrupt
 * fault. The owner's fault is read on every call, so set() takes effect on the next I/O.
 */
#include "tests/library/faulty_vfs.h"

#include <sqlite3.h>

#include <memory>

namespace nc::testing {
namespace {

// A file of the faulty VFS: its own header, then the system's file in the bytes after it.
struct FaultyFile {
  // Must stay the first member, so the sqlite3_file pointer SQLite passes can be cast back to the
  // FaultyFile.
  sqlite3_file base;
  // Points just past this struct, into the space SQLite allocated through the enlarged szOsFile.
  sqlite3_file* real;
  FaultyVfs* owner;
};

// Valid only for files opened by openFile, because the cast relies on that layout.
FaultyFile& self(sqlite3_file* file) {
  return *reinterpret_cast<FaultyFile*>(file);
}
sqlite3_file* real(sqlite3_file* file) {
  return self(file).real;
}

// The result code of the fault set now, or SQLITE_OK.
int injected(sqlite3_file* file, int ioError) {
  // The ioError argument lets each caller report its own subcode; for example, a write under
  // Fault::ioError returns SQLITE_IOERR_WRITE.
  FaultyVfs& owner = *self(file).owner;
  int code = SQLITE_OK;
  switch (owner.fault()) {
    case FaultyVfs::Fault::none:
      return SQLITE_OK;
    case FaultyVfs::Fault::diskFull:
      code = SQLITE_FULL;
      break;
    case FaultyVfs::Fault::readOnly:
      code = SQLITE_READONLY;
      break;
    case FaultyVfs::Fault::ioError:
      code = ioError;
      break;
    case FaultyVfs::Fault::corrupt:
      code = SQLITE_CORRUPT;
      break;
  }
  // Only the fault cases reach here, so failures() counts failed calls, not all calls.
  owner.countFailure();
  return code;
}

int closeFile(sqlite3_file* file) {
  const int result = real(file)->pMethods->xClose(real(file));
  // Cleared after the real file is closed, so the wrapper no longer carries methods.
  file->pMethods = nullptr;
  return result;
}
int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  // A corrupted file fails every read too. Failing rather than handing back garbled pages keeps
  // them out of SQLite's page cache, so the connection reads the sound file once the fault is off.
  if (self(file).owner->fault() == FaultyVfs::Fault::corrupt) return injected(file, SQLITE_IOERR_READ);
  return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int writeFile(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  // A faulted write returns before reaching the real file, so the file on disk stays as it was.
  if (const int fault = injected(file, SQLITE_IOERR_WRITE); fault != SQLITE_OK) return fault;
  return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
  if (const int fault = injected(file, SQLITE_IOERR_TRUNCATE); fault != SQLITE_OK) return fault;
  return real(file)->pMethods->xTruncate(real(file), size);
}
int syncFile(sqlite3_file* file, int flags) {
  if (const int fault = injected(file, SQLITE_IOERR_FSYNC); fault != SQLITE_OK) return fault;
  return real(file)->pMethods->xSync(real(file), flags);
}
// Sizes, locks, file controls, shared memory and page fetches are forwarded unconditionally, so no
// fault ever touches them.
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
  return real(file)->pMethods->xFileSize(real(file), size);
}
int lockFile(sqlite3_file* file, int lock) {
  return real(file)->pMethods->xLock(real(file), lock);
}
int unlockFile(sqlite3_file* file, int lock) {
  return real(file)->pMethods->xUnlock(real(file), lock);
}
int checkLock(sqlite3_file* file, int* out) {
  return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int fileControl(sqlite3_file* file, int op, void* argument) {
  return real(file)->pMethods->xFileControl(real(file), op, argument);
}
int sectorSize(sqlite3_file* file) {
  return real(file)->pMethods->xSectorSize(real(file));
}
int deviceCharacteristics(sqlite3_file* file) {
  return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int shmLock(sqlite3_file* file, int offset, int count, int flags) {
  return real(file)->pMethods->xShmLock(real(file), offset, count, flags);
}
void shmBarrier(sqlite3_file* file) {
  real(file)->pMethods->xShmBarrier(real(file));
}
int shmUnmap(sqlite3_file* file, int deleteFlag) {
  return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
int fetchPage(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int unfetchPage(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

// Version 3, so SQLite also uses the shared-memory and fetch entries, which forward to the real
// file.
const sqlite3_io_methods kMethods = {
    3,          closeFile, readFile,    writeFile,  truncateFile,          syncFile, fileSize, lockFile,
    unlockFile, checkLock, fileControl, sectorSize, deviceCharacteristics, shmMap,   shmLock,  shmBarrier,
    shmUnmap,   fetchPage, unfetchPage};

// vfs must be the first member, so the sqlite3_vfs pointer SQLite hands to openFile can be cast
// back to reach owner.
struct OwnVfs {
  sqlite3_vfs vfs;
  FaultyVfs* owner;
};

int openFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* system = static_cast<sqlite3_vfs*>(vfs->pAppData);
  FaultyFile& faulty = self(file);
  faulty.real = reinterpret_cast<sqlite3_file*>(&faulty + 1);
  faulty.owner = reinterpret_cast<OwnVfs*>(vfs)->owner;
  // The methods stay null unless the real open succeeded and set its own methods, so SQLite closes
  // only a wrapper whose real file is open.
  faulty.base.pMethods = nullptr;
  const int result = system->xOpen(system, name, faulty.real, flags, outFlags);
  if (result == SQLITE_OK && faulty.real->pMethods != nullptr) faulty.base.pMethods = &kMethods;
  return result;
}

}  // namespace

// Passing null to sqlite3_vfs_find gives the current default VFS, which becomes the one every call
// is forwarded to.
FaultyVfs::FaultyVfs() : system_(sqlite3_vfs_find(nullptr)) {
  auto own = std::make_unique<OwnVfs>();
  // Copying every field means that calls other than xOpen, such as delete or access, go straight
  // to the system's functions.
  own->vfs = *system_;
  own->vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + system_->szOsFile;
  own->vfs.zName = "nc-faulty";
  own->vfs.pAppData = system_;
  own->vfs.pNext = nullptr;
  own->vfs.xOpen = openFile;
  own->owner = this;
  // The OwnVfs is now held only through own_, and the destructor deletes it by casting own_ back.
  own_ = &own.release()->vfs;
  // The second argument makes this VFS the default, so connections opened from now on use it.
  sqlite3_vfs_register(own_, 1);
}

FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(own_);
  // Makes the system VFS the default again, before the wrapper is freed.
  sqlite3_vfs_register(system_, 1);
  delete reinterpret_cast<OwnVfs*>(own_);
}

}  // namespace nc::testing
