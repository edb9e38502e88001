// Would compressing the chapter texts in a download directory's library pay? Size ratio and CPU
// per chapter of zlib levels 1 and 6 on two sets of chapter texts:
//
//   library_compression [--library FILE] [--catalogs DIR] [--chapter-bytes N] [--save-catalog-text FILE]
//
// --library: the texts a download stored (SELECT text FROM chapter_texts). The demo site draws each
//   character of a chapter at random from 204 common ones: no word or phrase recurs, so these
//   texts compress worse than prose (a real book repeats its names, words and turns of phrase).
// --catalogs: real Chinese from the translated message catalogs (*.mo) in DIR, for instance
//   /usr/share/locale/zh_CN/LC_MESSAGES: every translation that holds a Chinese character,
//   joined by line breaks and cut into chapters of N bytes (default 9,000, about 3,000
//   characters, a common length of a web-novel chapter) at character boundaries. Program
//   messages repeat their terms more than a novel does and mix in ASCII, so they may compress a
//   little better than prose: a real book lies between the two sets, nearer this one.
//   --save-catalog-text writes that text to FILE as well, for other compressors.
//
// Each chapter is compressed on its own, as the library would store it (compress2, zlib format),
// and decompressed again; the CPU time of this thread is measured over as many passes as it takes
// to fill kMinMeasureSeconds. zstd is left out: its headers (libzstd-dev) are not part of this
// build; bench/library/compression.sh times the zstd command's levels 1 to 3 on the same chapters
// where it is installed.
//
// Conclusion: compressing does not pay now. Figures (bench/library/compression.sh and cpu.sh, this
// 2-core machine; demo chapters of 6.7 KB, catalog chapters of 9 KB of UTF-8):
//   zlib 1: 0.57 (demo) / 0.44 (catalogs) of the size, 115-146 us to compress, about 40 to read back
//   zlib 6: 0.56 / 0.41, 190-196 us
//   zstd 1 (the command; no headers here): 0.67 / 0.45, 41-48 us; zstd 3: 0.61 / 0.44, 59-69 us
// A whole download at latency 0 costs about 250 us of CPU per chapter with the library (155 us
// without it; bench/library/cpu.sh), so zlib 1 would add half again to it, zlib 6 three quarters,
// while the library already misses its CPU goal (0.57-0.62 chapters per CPU-second of the build
// before it, goal 0.9). What it would save is disk: the library holds 1.85 times the bytes of the
// chapter files (8.3 MB for 1,000 chapters whose files take 4.5 MB), about 17 MB for a book of
// 2,000 chapters, which zlib 1 would bring down to about 10 MB. The writes it would save do not
// pay for it either: recording a chapter costs 50 us (SQLite alone) to 100 us (in a download),
// less than half of it writing the log, so halving the pages written saves some 25 us. The
// library's cost lies in how it writes, a transaction per chapter: 179 MB handed to the kernel
// for 27 MB of text, and a checkpoint every 70 or so chapters (64 records per transaction write
// 69 MB); that is the saving to take first. Should the library's size matter later (many books
// kept for long), zstd level 1 gains nearly all of zlib's ratio on real text for a third of
// zlib 1's CPU, at the price of a new dependency; or the texts of a finished book can be
// compressed once, off the download's path.
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kMinMeasureSeconds = 0.5;
constexpr std::size_t kDefaultChapterBytes = 9000;
constexpr std::uint32_t kMoMagic = 0x950412de;
constexpr std::uint32_t kMoMagicSwapped = 0xde120495;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<std::string> libraryTexts(const std::string& file) {
  std::vector<std::string> texts;
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), sqlite3_errmsg(database));
    sqlite3_close(database);
    return texts;
  }
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(database, "SELECT text FROM chapter_texts", -1, &query, nullptr) == SQLITE_OK) {
    while (sqlite3_step(query) == SQLITE_ROW) {
      const void* bytes = sqlite3_column_blob(query, 0);
      const int size = sqlite3_column_bytes(query, 0);
      if (bytes != nullptr && size > 0)
        texts.emplace_back(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
  } else {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), sqlite3_errmsg(database));
  }
  sqlite3_finalize(query);
  sqlite3_close(database);
  return texts;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t readWord(const std::string& bytes, std::size_t offset, bool swapped) {
  if (offset + 4 > bytes.size()) return 0;
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, 4);
  return swapped ? __builtin_bswap32(word) : word;
}

// True when `text` holds a character of the CJK unified ideographs (U+4E00..U+9FFF) in UTF-8.
bool holdsChinese(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xE4 && lead <= 0xE9) return true;
  }
  return false;
}

// Every translation holding Chinese in the message catalogs of `directory`.
std::string catalogText(const std::filesystem::path& directory) {
  std::string joined;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().extension() == ".mo") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string bytes = readFile(file);
    const std::uint32_t magic = readWord(bytes, 0, false);
    if (magic != kMoMagic && magic != kMoMagicSwapped) continue;
    const bool swapped = magic == kMoMagicSwapped;
    const std::uint32_t count = readWord(bytes, 8, swapped);
    const std::uint32_t translations = readWord(bytes, 16, swapped);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t length = readWord(bytes, translations + 8 * i, swapped);
      const std::uint32_t offset = readWord(bytes, translations + 8 * i + 4, swapped);
      if (static_cast<std::size_t>(offset) + length > bytes.size()) break;
      std::string text = bytes.substr(offset, length);
      std::replace(text.begin(), text.end(), '\0', '\n');  // plural forms
      if (!holdsChinese(text)) continue;
      joined += text;
      joined += '\n';
    }
  }
  return joined;
}

// `text` cut into pieces of about `size` bytes, never inside a UTF-8 character.
std::vector<std::string> cutIntoChapters(const std::string& text, std::size_t size) {
  std::vector<std::string> chapters;
  std::size_t start = 0;
  while (start + size <= text.size()) {
    std::size_t end = start + size;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    chapters.push_back(text.substr(start, end - start));
    start = end;
  }
  return chapters;
}

struct Figures {
  double ratio = 0;
  double compressMicros = 0;  // CPU per chapter
  double decompressMicros = 0;
};

Figures measure(const std::vector<std::string>& chapters, int level) {
  Figures figures;
  std::vector<std::string> packed(chapters.size());
  std::size_t rawBytes = 0, packedBytes = 0;
  int passes = 0;
  double started = threadCpuSeconds();
  do {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      uLongf size = compressBound(static_cast<uLong>(chapters[i].size()));
      packed[i].resize(size);
      compress2(reinterpret_cast<Bytef*>(packed[i].data()), &size, reinterpret_cast<const Bytef*>(chapters[i].data()),
                static_cast<uLong>(chapters[i].size()), level);
      packed[i].resize(size);
    }
    ++passes;
  } while (threadCpuSeconds() - started < kMinMeasureSeconds);
  figures.compressMicros = 1e6 * (threadCpuSeconds() - started) / (static_cast<double>(passes) * chapters.size());

  std::string unpacked;
  bool intact = true;
  passes = 0;
  started = threadCpuSeconds();
  do {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      uLongf size = static_cast<uLongf>(chapters[i].size());
      unpacked.resize(size);
      const int result =
          uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &size, reinterpret_cast<const Bytef*>(packed[i].data()),
                     static_cast<uLong>(packed[i].size()));
      if (result != Z_OK || size != chapters[i].size()) intact = false;
    }
    ++passes;
  } while (threadCpuSeconds() - started < kMinMeasureSeconds);
  figures.decompressMicros = 1e6 * (threadCpuSeconds() - started) / (static_cast<double>(passes) * chapters.size());
  if (!intact) std::fprintf(stderr, "zlib level %d: a chapter did not come back whole\n", level);

  for (std::size_t i = 0; i < chapters.size(); ++i) {
    rawBytes += chapters[i].size();
    packedBytes += packed[i].size();
  }
  figures.ratio = rawBytes > 0 ? static_cast<double>(packedBytes) / static_cast<double>(rawBytes) : 0;
  return figures;
}

void report(const char* label, const std::vector<std::string>& chapters) {
  if (chapters.empty()) {
    std::printf("%s: no chapters\n", label);
    return;
  }
  std::size_t bytes = 0, chinese = 0;
  for (const std::string& chapter : chapters) {
    bytes += chapter.size();
    for (unsigned char c : chapter) chinese += c >= 0xE4 && c <= 0xE9 ? 3 : 0;
  }
  const double mean = static_cast<double>(bytes) / static_cast<double>(chapters.size());
  std::printf("%s: %zu chapters, %.0f bytes each on average, %.0f%% of the bytes Chinese characters\n", label,
              chapters.size(), mean, 100.0 * static_cast<double>(chinese) / static_cast<double>(bytes));
  for (int level : {1, 6}) {
    const Figures figures = measure(chapters, level);
    std::printf(
        "  zlib %d: size %.3f of the text; CPU per chapter %6.1f us to compress (%5.1f MB/s), %5.1f us to "
        "decompress\n",
        level, figures.ratio, figures.compressMicros, mean / figures.compressMicros, figures.decompressMicros);
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: library_compression [--library FILE] [--catalogs DIR] [--chapter-bytes N] "
               "[--save-catalog-text FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, catalogs, catalogCopy;
  std::size_t chapterBytes = kDefaultChapterBytes;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--library") {
      library = argv[i + 1];
    } else if (flag == "--catalogs") {
      catalogs = argv[i + 1];
    } else if (flag == "--save-catalog-text") {
      catalogCopy = argv[i + 1];
    } else if (flag == "--chapter-bytes") {
      chapterBytes = static_cast<std::size_t>(std::max(1000L, std::atol(argv[i + 1])));
    } else {
      return usage();
    }
  }
  if (library.empty() && catalogs.empty()) return usage();
  std::printf("zlib %s; each chapter compressed on its own\n", zlibVersion());
  if (!library.empty()) report("demo chapters (characters drawn at random: no phrase recurs)", libraryTexts(library));
  if (!catalogs.empty()) {
    const std::string text = catalogText(catalogs);
    if (!catalogCopy.empty()) std::ofstream(catalogCopy, std::ios::binary) << text;
    report("Chinese of the message catalogs, cut into chapters", cutIntoChapters(text, chapterBytes));
  }
  return 0;
}
