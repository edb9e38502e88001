// Books put into a library as a download would leave them: one way for every test that needs a
// library with books and chapters in it (exports, status, the downloader's exports) to seed one.
// Use from the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/book_library.h"

namespace nc::testing {

// A chapter as a case sets it up: what its last try gave.
struct ChapterSetup {
  std::string title;
  ChapterState state = ChapterState::written;  // pending: never tried
  std::string text;                            // "\r\n\r\n" before each paragraph; withoutText when empty
  std::string failure;                         // failed only
  std::string fileName;                        // written only; the title when empty
  std::string url;                             // the chapter's link; "/c/N.html" (N: its place) when empty
};

struct BookSetup {
  std::string url = "https://site/b/1/";  // the index page's; the book's key in the library
  std::string title = "书";
  std::string author;
  std::string intro;
  std::string directoryName;  // the title when empty
  std::vector<ChapterSetup> chapters;
};

// The library `opened` holds; null, after a test failure saying why, when it could not be opened.
inline std::unique_ptr<BookLibrary> libraryOf(Result<std::unique_ptr<BookLibrary>> opened) {
  if (!opened.isOk()) {
    ADD_FAILURE() << "cannot open the library: " << opened.reason();
    return nullptr;
  }
  return std::move(opened).value();
}

inline ChapterSetup written(std::string title, std::string text, std::string fileName = "") {
  return {std::move(title), ChapterState::written, std::move(text), "", std::move(fileName), ""};
}
inline ChapterSetup fetched(std::string title, std::string text) {
  return {std::move(title), ChapterState::fetched, std::move(text), "", "", ""};
}
inline ChapterSetup failed(std::string failure) {
  return {"", ChapterState::failed, "", std::move(failure), "", ""};
}
inline ChapterSetup pending() {
  return {"", ChapterState::pending, "", "", "", ""};
}

// The text of a chapter of these paragraphs, as the library keeps it.
inline std::string chapterText(std::initializer_list<std::string_view> paragraphs) {
  std::string text;
  for (std::string_view paragraph : paragraphs) {
    text += "\r\n\r\n";
    text += paragraph;
  }
  return text;
}

// Adds the book with its chapters and each chapter's try to `library`, and commits them; returns
// the book as the library keeps it (id 0 when it could not be recorded).
inline LibraryBook addBook(BookLibrary& library, const BookSetup& setup) {
  BookSource source;
  source.sourceUrl = setup.url;
  source.title = setup.title;
  source.author = setup.author;
  source.intro = setup.intro;
  source.directoryName = setup.directoryName.empty() ? setup.title : setup.directoryName;
  source.chapterTotal = std::to_string(setup.chapters.size());
  for (std::size_t i = 0; i < setup.chapters.size(); ++i) {
    const std::string& url = setup.chapters[i].url;
    source.chapterUrls.push_back(url.empty() ? "/c/" + std::to_string(i + 1) + ".html" : url);
  }
  MergedBook merged;
  const Status mergedStatus = library.mergeBook(source, merged);
  EXPECT_TRUE(mergedStatus.isOk()) << mergedStatus.reason();
  if (!mergedStatus.isOk()) return {};
  for (std::size_t i = 0; i < setup.chapters.size(); ++i) {
    const ChapterSetup& chapter = setup.chapters[i];
    if (chapter.state == ChapterState::pending) continue;
    ChapterRecord record;
    record.position = merged.chapters[i].position;
    record.state = chapter.state;
    record.title = chapter.title;
    record.text = chapter.text;
    record.withoutText = chapter.text.empty();
    record.failure = chapter.failure;
    if (chapter.state == ChapterState::written)
      record.fileName = chapter.fileName.empty() ? chapter.title : chapter.fileName;
    const Status recorded = library.recordChapter(merged.book.id, record);
    EXPECT_TRUE(recorded.isOk()) << recorded.reason();
  }
  const Status flushed = library.flush();
  EXPECT_TRUE(flushed.isOk()) << flushed.reason();
  return merged.book;
}

// A book of `count` chapters, each of a few paragraphs of Chinese text.
inline BookSetup longBook(std::size_t count) {
  BookSetup book;
  book.title = "长篇";
  book.author = "作者";
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    book.chapters.push_back(
        written("第" + number + "章 风起",
                chapterText({"　　第" + number + "章的第一段，山高水长。", "　　第二段：“你好”，他说。"}),
                "第" + number + "章"));
  }
  return book;
}

}  // namespace nc::testing
