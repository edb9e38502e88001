/*
 * Builds a zip archive with libzip inside an in-memory buffer source. Each entry is added from its
 * caller's bytes, given its compression method and the one DOS timestamp. Closing the archive
 * writes it into the buffer, which is then read back into the result string. The deleters and
 * failure helpers tie libzip's ownership and error objects to Status values.
 */
#include "formats/zip_archive.h"

#include <zip.h>

#include <ctime>
#include <memory>

namespace nc {
namespace {

// The zip format's own time: local fields, two seconds apart, from 1980 to 2107.
struct DosTime {
  std::uint16_t time = 0;
  // Day 1 in bits 0-4 and month 1 in bits 5-8, with a year offset of 0, is the fallback for times
  // the format cannot hold.
  std::uint16_t date = (1 << 5) | 1;  // 1980-01-01
};

DosTime dosTime(std::int64_t seconds) {
  DosTime dos;
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm fields{};
  // tm_year counts from 1900, so 80 to 207 is 1980 to 2107, what the 7 year bits hold; fields are
  // taken in UTC.
  if (::gmtime_r(&at, &fields) == nullptr || fields.tm_year < 80 || fields.tm_year > 207) return dos;
  // Example: 2024-03-05 13:45:31 gives date (44<<9)|(3<<5)|5 = 22629 and time (13<<11)|(45<<5)|15
  // = 28079; odd seconds round down.
  dos.date = static_cast<std::uint16_t>(((fields.tm_year - 80) << 9) | ((fields.tm_mon + 1) << 5) | fields.tm_mday);
  dos.time = static_cast<std::uint16_t>((fields.tm_hour << 11) | (fields.tm_min << 5) | (fields.tm_sec / 2));
  return dos;
}

struct ArchiveCloser {
  // zip_discard frees an archive without writing it, which is what every early return needs; after
  // a successful close the pointer is released instead.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

Status zipFailure(const std::string& what, zip_error_t* error) {
  return Status::failure("cannot " + what + ": " + zip_error_strerror(error));
}

Status archiveFailure(const std::string& what, zip_t* archive) {
  return zipFailure(what, zip_get_error(archive));
}

// Copies everything a written in-memory source holds into `bytes`.
Status readSource(zip_source_t* source, std::string& bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(source) < 0) return zipFailure("read the archive", zip_source_error(source));
  Status read;
  if (zip_source_stat(source, &stat) < 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    read = zipFailure("size the archive", zip_source_error(source));
  } else {
    // The string is sized from the stat first, so the read fills it in one call; a source that
    // cannot report its size is an error.
    bytes.resize(stat.size);
    const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
      read = zipFailure("read the archive", zip_source_error(source));
    }
  }
  // Closed on every path, so the source stays reusable whether or not the read succeeded.
  zip_source_close(source);
  return read;
}

}  // namespace

Status writeZipArchive(const std::vector<ZipEntry>& entries, std::int64_t modified, std::string& archive) {
  archive.clear();
  zip_error_t error;
  zip_error_init(&error);
  // An empty buffer source that grows as the archive is written into it.
  std::unique_ptr<zip_source_t, SourceFreer> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (buffer == nullptr) {
    Status failed = zipFailure("make an archive in memory", &error);
    zip_error_fini(&error);
    return failed;
  }
  // The archive frees the source it was opened on when it is closed; keep it to read it back.
  zip_source_keep(buffer.get());
  // ZIP_TRUNCATE starts from an empty archive rather than reading the empty buffer as one.
  std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (zip == nullptr) {
    Status failed = zipFailure("make an archive in memory", &error);
    zip_error_fini(&error);
    zip_source_free(buffer.get());  // the reference zip_source_keep added
    return failed;
  }
  zip_error_fini(&error);

  const DosTime dos = dosTime(modified);
  for (const ZipEntry& entry : entries) {
    // With freep 0 the source neither copies nor frees the entry's bytes, so they must live until
    // zip_close has written them.
    zip_source_t* source = zip_source_buffer(zip.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (source == nullptr) return archiveFailure("add " + entry.name, zip.get());
    const zip_int64_t index = zip_file_add(zip.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // When zip_file_add fails the source still belongs to the caller.
      zip_source_free(source);
      return archiveFailure("add " + entry.name, zip.get());
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip.get(), at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0 ||
        zip_file_set_dostime(zip.get(), at, dos.time, dos.date, 0) < 0) {
      return archiveFailure("add " + entry.name, zip.get());
    }
  }
  // On failure the archive is still open and the unique_ptr discards it.
  if (zip_close(zip.get()) < 0) return archiveFailure("write the archive", zip.get());
  zip.release();  // closed, and freed with it
  return readSource(buffer.get(), archive);
}

}  // namespace nc
