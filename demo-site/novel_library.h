// The books of an HTML fixture site and the truth about them: categories, books (title, author,
// intro, cover picture), and each book's chapters in reading order with their exact titles and
// paragraphs, generated deterministically from the content options' seed and sizes.
//
// The same options always give the same library, so a test can compare a download with the
// chapters a book really has. The library also holds what a site shows beside a book that is no
// part of it: readers' comments and recommended books. Chapter numbers in URLs (ids) are not in
// reading order: in every ten chapters the 4th and 5th swap theirs, and the 7th has an id above
// every other. The 3rd chapter of a book is a one-line note ("请假条"), and book 2 has only a few
// chapters. All text is UTF-8. Immutable after construction; safe to share between threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "demo-site/novel_site_content.h"

namespace nc::demo {

inline constexpr int kLibraryCategoryCount = 6;
// The book with few chapters: fewer than the links of any site's recommendation block.
inline constexpr int kShortBookId = 2;
inline constexpr int kShortBookChapters = 5;
// The chapter that is one short line: shorter than the comments below it.
inline constexpr int kNoteChapterPosition = 3;
// The chapter whose id is above every other of its book, as if inserted after the later ones.
inline constexpr int kLateChapterPosition = 7;

struct LibraryBook {
  int id = 0;
  int category = 0;  // 1..kLibraryCategoryCount
  std::string title;
  std::string author;
  std::string intro;  // one paragraph
  bool finished = false;
};

struct LibraryChapter {
  int position = 0;  // 1 = the first in reading order
  int id = 0;        // the number naming the chapter in URLs
  std::string title;
  std::vector<std::string> paragraphs;  // as read, without indentation
};

struct ReaderComment {
  std::string user;
  std::string text;
  std::string time;  // "2024-03-12 21:05"
};

class NovelLibrary {
 public:
  // Books per category: pagesPerCategory * booksPerPage. Chapters per book: chaptersPerBook plus
  // addedChapters and the book's grownBooks entry (within kMaxChaptersPerBook); paragraphs per
  // chapter and their length from the options. hostileTitles does not apply.
  explicit NovelLibrary(ContentOptions options);

  const ContentOptions& options() const { return options_; }
  // "玄幻魔法" for 1 ...; empty outside 1..kLibraryCategoryCount.
  static std::string categoryName(int category);
  int bookCount() const;
  // The ids of the books on one listing page of a category (booksPerPage of them); empty past
  // the last page.
  std::vector<int> listingPage(int category, int page) const;
  std::optional<LibraryBook> book(int bookId) const;

  // 0 for an unknown book.
  int chapterCount(int bookId) const;
  // The id of the chapter at `position` (1..chapterCount).
  int chapterId(int bookId, int position) const;
  // The position of the chapter with `chapterId`; 0 when the book has none.
  int positionOfChapter(int bookId, int chapterId) const;
  std::string chapterTitle(int bookId, int position) const;
  LibraryChapter chapter(int bookId, int position) const;
  // The truth about a book: its chapters in reading order.
  std::vector<LibraryChapter> chapters(int bookId) const;

  // The cover picture: a small valid PNG of the book's own colour.
  std::string cover(int bookId) const;
  // What readers wrote under a chapter; always longer in all than the note chapter's text.
  std::vector<ReaderComment> comments(int bookId, int position) const;
  // Other books a site recommends beside this one (up to 24, fewer on a small site).
  std::vector<int> recommendations(int bookId) const;
  // The day a chapter was published ("2024-03-12"), later for a later position; the book's
  // last update is its last chapter's day.
  std::string date(int bookId, int position) const;

 private:
  int booksPerCategory() const;
  int plainChapterId(int bookId, int position) const;

  ContentOptions options_;
};

}  // namespace nc::demo
