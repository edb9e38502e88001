// The demo site in-process on a free loopback port, and what its content says the download
// directory must hold afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/book_list.h"
#include "cli/book_list_io.h"
#include "demo-site/novel_site_server.h"
#include "download/file_writer.h"
#include "download/safe_file_name.h"
#include "library/book_library.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc::testing {

inline std::unique_ptr<demo::NovelSiteServer> startDemoSite(demo::SiteOptions options) {
  options.port = 0;
  auto site = std::make_unique<demo::NovelSiteServer>(options);
  EXPECT_TRUE(site->start());
  return site;
}

// The site again on `port`, as a site restarted with other content would be (a book's key in
// the library is its whole index URL, port included). Tries for a while should the port not be
// free yet.
inline std::unique_ptr<demo::NovelSiteServer> restartDemoSite(demo::SiteOptions options, int port) {
  constexpr int kAttempts = 100;
  constexpr std::chrono::milliseconds kPause{20};
  options.port = port;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto site = std::make_unique<demo::NovelSiteServer>(options);
    if (site->start()) return site;
    std::this_thread::sleep_for(kPause);
  }
  ADD_FAILURE() << "port " << port << " stayed taken";
  return nullptr;
}

// Small content: 2 listing pages of 3 books, 6 chapters of 3 paragraphs.
inline demo::SiteOptions smallSite() {
  demo::SiteOptions options;
  options.content.pagesPerCategory = 2;
  options.content.booksPerPage = 3;
  options.content.chaptersPerBook = 6;
  options.content.paragraphsPerChapter = 3;
  options.content.paragraphChars = 20;
  return options;
}

// Appends `count` listed books of category `sortId`, page 1, from the `first`, as a crawl would.
inline void appendListing(BookList& books, const demo::NovelSiteServer& site, int sortId, std::size_t count,
                          std::size_t first = 0) {
  const auto entries = site.content().listing(sortId, 1);
  for (std::size_t i = first; i < first + count && i < entries.size(); ++i) {
    const demo::ListingEntry& entry = entries[i];
    books.appendRow({Text(site.origin() + entry.urlList), utf8ToText(entry.author), utf8ToText(entry.title),
                     utf8ToText(entry.intro)});
  }
}

// Writes the book list's rows as the command line reads them (TSV); returns `path`.
inline std::string writeBookList(const BookList& books, const std::string& path) {
  std::ofstream file(path);
  for (std::size_t row = 0; row < books.rowCount(); ++row) {
    file << cli::formatBookRow(books.row(row), cli::ListFormat::tsv) << "\n";
  }
  return path;
}

// The file (relative path, UTF-8) -> content (code page 936) map a complete download of the
// book list's first `count` rows must give, chapter files or one merged file per book, with every
// chapter the site serves now.
inline std::map<std::string, std::string> expectedFiles(const demo::NovelSiteServer& site, int sortId,
                                                        std::size_t count, bool merged) {
  std::map<std::string, std::string> files;
  const auto entries = site.content().listing(sortId, 1);
  for (std::size_t row = 0; row < count; ++row) {
    const demo::ListingEntry& entry = entries[row];
    const int chapters = site.content().chapterCount(entry.bookId);
    const std::string bookDir = safeFileName(utf8ToText(entry.title), std::to_string(row));
    std::string mergedText;
    std::set<std::string> names;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
      std::string content;
      for (const std::string& paragraph : site.content().chapterParagraphs(entry.bookId, chapter)) {
        content += "\r\n\r\n" + paragraph;
      }
      const std::string title = site.content().chapterTitle(entry.bookId, chapter);
      std::string name = safeFileName(utf8ToText(title), std::to_string(chapter));
      if (!names.insert(name).second) name += " (" + std::to_string(chapter) + ")";
      if (merged) {
        mergedText += content;
      } else {
        files[bookDir + "/" + name + ".txt"] = utf8ToText(content);
      }
    }
    if (merged) files[bookDir + "/" + bookDir + ".txt"] = utf8ToText(mergedText);
  }
  return files;
}

// Every regular file below `root` but the library's files at its root, relative path -> content.
inline std::map<std::string, std::string> filesBelow(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || (entry.path().parent_path() == std::filesystem::path(root) &&
                                     BookLibrary::isLibraryFileName(entry.path().filename().string()))) {
      continue;  // the download directory's own library holds no book
    }
    files[std::filesystem::relative(entry.path(), root).string()] = readFile(entry.path().string());
  }
  return files;
}

// Every temporary file of a writer anywhere below `root`, as paths relative to it.
inline std::vector<std::string> temporariesBelow(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().starts_with(kTemporaryFilePrefix)) {
      found.push_back(std::filesystem::relative(entry.path(), root).string());
    }
  }
  return found;
}

}  // namespace nc::testing
