// Reading an EPUB back for the tests: its zip entries (libzip) and epubcheck's verdict.
#pragma once

#include <sys/wait.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace nc::testing {

struct ZipFile {
  std::string name;
  std::string bytes;
  std::uint16_t method = 0;  // ZIP_CM_STORE, ZIP_CM_DEFLATE, ...
};

// The entries of a zip archive held in `archive`, in their order; false when it does not open.
inline bool readZip(const std::string& archive, std::vector<ZipFile>& files) {
  files.clear();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* zip = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (zip == nullptr) {
    if (source != nullptr) zip_source_free(source);
    return false;
  }
  bool ok = true;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t index = 0; ok && index < count; ++index) {
    zip_stat_t stat;
    ok = zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0;
    zip_file_t* file = ok ? zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0) : nullptr;
    if (file == nullptr) {
      ok = false;
      break;
    }
    ZipFile entry{stat.name, std::string(stat.size, '\0'), stat.comp_method};
    ok = zip_fread(file, entry.bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_fclose(file);
    files.push_back(std::move(entry));
  }
  zip_discard(zip);
  return ok;
}

// The bytes of the entry `name`, or "<missing>".
inline std::string zipEntry(const std::vector<ZipFile>& files, const std::string& name) {
  for (const ZipFile& file : files) {
    if (file.name == name) return file.bytes;
  }
  return "<missing>";
}

struct EpubcheckVerdict {
  bool ran = false;
  int exitStatus = -1;
  std::string output;
  std::string failure;  // why it could not run
};

inline constexpr const char* kEpubcheck = "/usr/bin/epubcheck";

// Runs epubcheck on the EPUB `bytes` (written to `file` first). /usr/bin/epubcheck is a Java
// archive that Debian runs through binfmt; it is run with java -jar so that a machine without
// binfmt (a container) runs it too.
inline EpubcheckVerdict runEpubcheck(const std::string& bytes, const std::filesystem::path& file) {
  EpubcheckVerdict verdict;
  if (!std::filesystem::exists(kEpubcheck)) {
    verdict.failure =
        std::string(kEpubcheck) + " is missing: install the Debian package epubcheck (bash scripts/setup)";
    return verdict;
  }
  {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) {
      verdict.failure = "cannot write " + file.string();
      return verdict;
    }
  }
  const std::string command = "java -jar " + std::string(kEpubcheck) + " '" + file.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    verdict.failure = "cannot run " + command;
    return verdict;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) verdict.output.append(buffer, got);
  const int status = ::pclose(pipe);
  verdict.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  verdict.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!verdict.ran) verdict.failure = "could not run " + command + ": " + verdict.output;
  return verdict;
}

}  // namespace nc::testing
