// The driver of bench/formats/export.sh.
//
//   export_bench make DIR CHAPTERS TEXTS   a library in DIR (made) holding one book of CHAPTERS
//                                          chapters of 20 paragraphs of 100 Chinese characters
//                                          (the download benchmarks' sizes), and each chapter's
//                                          text as its own file in TEXTS (made), in order
//   export_bench export DIR FORMAT         exports every book of DIR's library to FORMAT, as the
//                                          command line does; prints each written file's path
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/book_export.h"
#include "library/book_library.h"

namespace {

constexpr int kParagraphs = 20;
constexpr int kParagraphCharacters = 100;
constexpr std::string_view kCharacters =
    "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜";

int usage() {
  std::fprintf(stderr, "usage: export_bench make DIR CHAPTERS TEXTS | export_bench export DIR FORMAT\n");
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "export_bench: %s\n", what.c_str());
  return 1;
}

// A chapter text as the library keeps it: "\r\n\r\n" before each paragraph.
std::string chapterText(std::uint32_t& seed) {
  const std::size_t characters = kCharacters.size() / 3;  // each is three bytes of UTF-8
  std::string text;
  for (int paragraph = 0; paragraph < kParagraphs; ++paragraph) {
    text += "\r\n\r\n　　";
    for (int i = 0; i < kParagraphCharacters; ++i) {
      seed = seed * 1664525u + 1013904223u;
      text += kCharacters.substr((seed >> 16) % characters * 3, 3);
    }
  }
  return text;
}

int make(const std::filesystem::path& directory, long chapters, const std::filesystem::path& texts) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  std::filesystem::create_directories(texts, error);
  nc::Result<std::unique_ptr<nc::BookLibrary>> opened = nc::BookLibrary::open(directory);
  if (!opened.isOk()) return fail(opened.reason());
  const std::unique_ptr<nc::BookLibrary> library = std::move(opened).value();
  nc::BookSource source;
  source.sourceUrl = "https://127.0.0.1:8443/b/1/";
  source.title = "长篇巨著";
  source.author = "某作者";
  source.intro = "一部很长的书。";
  source.directoryName = source.title;
  for (long i = 1; i <= chapters; ++i) source.chapterUrls.push_back("/b/1/" + std::to_string(i) + ".html");
  nc::MergedBook merged;
  if (nc::Status failure = library->mergeBook(source, merged); !failure.isOk()) return fail(failure.reason());
  std::uint32_t seed = 1;
  char name[32];
  for (const nc::LibraryChapter& chapter : merged.chapters) {
    nc::ChapterRecord record;
    record.position = chapter.position;
    record.state = nc::ChapterState::fetched;
    record.title = "第" + std::to_string(chapter.position) + "章 风云再起";
    record.text = chapterText(seed);
    if (nc::Status failure = library->recordChapter(merged.book.id, record); !failure.isOk())
      return fail(failure.reason());
    std::snprintf(name, sizeof name, "%06lld.txt", static_cast<long long>(chapter.position));
    std::ofstream(texts / name, std::ios::binary) << record.text;
  }
  if (nc::Status failure = library->flush(); !failure.isOk()) return fail(failure.reason());
  return 0;
}

int exportTo(const std::filesystem::path& directory, const std::string& formatName) {
  const std::optional<nc::ExportFormat> format = nc::exportFormatNamed(formatName);
  if (!format) return usage();
  std::vector<nc::LibraryBookExport> exports;
  if (nc::Status done = nc::exportLibrary(directory, *format, nc::LibrarySelection{}, exports); !done.isOk()) {
    return fail(done.reason());
  }
  for (const nc::LibraryBookExport& book : exports) {
    if (!book.status.isOk()) return fail(book.status.reason());
    std::printf("%s\n", book.exported.file.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make") return make(args[1], std::stol(args[2]), args[3]);
  if (args.size() == 3 && args[0] == "export") return exportTo(args[1], args[2]);
  return usage();
}
