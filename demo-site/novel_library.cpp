/*
 * Generates the fixture library deterministically. Every book, chapter, comment, recommendation
 * and date is drawn from a SeededRandom keyed by the options' seed, a Draw purpose and the book
 * (and position), so each value can be recomputed on its own without stored state. Book ids run
 * category by category. Chapter ids are derived from positions, with a swap and one late id, and
 * positionOfChapter inverts them by search. Counts come from ContentOptions, and chapter counts
 * are capped by kMaxChaptersPerBook.
 */
#include "demo-site/novel_library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <utility>

#include "demo-site/chinese_prose.h"
#include "demo-site/seeded_random.h"

namespace nc::demo {
namespace {

constexpr std::array<const char*, kLibraryCategoryCount> kCategoryNames = {"玄幻魔法", "武侠修真", "都市言情",
                                                                           "历史军事", "科幻灵异", "网游竞技"};

// What each draw is for, so that no two draw the same values.
enum Draw : std::uint64_t { bookDraw = 1, idDraw, titleDraw, textDraw, commentDraw, recommendDraw, dateDraw };

const std::vector<std::string> kNotes = {"今天有事请假一天，明天两更补上！", "感冒发烧，今天请假，抱歉。",
                                         "出差在外，今日停更一天。"};
const std::vector<std::string> kCommentUsers = {"书友", "读者", "路人甲", "夜读人", "追书党"};

constexpr int kFirstIdSpread = 9000;  // the first chapter id of a book lies in 1000..91000
constexpr int kFirstIdBase = 1000;
constexpr int kFirstIdStep = 10;
constexpr int kIdStride = 3;     // ids rise by 3 to 5 from one chapter to the next
constexpr int kSwapPeriod = 10;  // in every ten chapters the 4th and 5th swap ids
constexpr int kSwappedFirst = 4;
constexpr int kRecommendationCount = 24;
constexpr int kRecommendationDraws = 8;  // draws per recommendation before giving up on a small site
constexpr int kCoverSize = 32;
constexpr int kIntroCharacters = 50;
constexpr int kCommentCharacters = 30;
constexpr int kFewestComments = 3;
constexpr int kMostComments = 5;
constexpr int kFirstYear = 2023;
constexpr int kDaysInYear = 365;
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string twoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

NovelLibrary::NovelLibrary(ContentOptions options) : options_(std::move(options)) {}

std::string NovelLibrary::categoryName(int category) {
  if (category < 1 || category > kLibraryCategoryCount) return {};
  return kCategoryNames[static_cast<std::size_t>(category - 1)];
}

int NovelLibrary::booksPerCategory() const {
  // Negative option products are clamped to zero, so bookCount and the listing bounds never go
  // negative.
  return std::max(0, options_.pagesPerCategory * options_.booksPerPage);
}

int NovelLibrary::bookCount() const {
  return kLibraryCategoryCount * booksPerCategory();
}

std::vector<int> NovelLibrary::listingPage(int category, int page) const {
  std::vector<int> books;
  if (category < 1 || category > kLibraryCategoryCount || page < 1 || page > options_.pagesPerCategory) return books;
  // Books are numbered consecutively within a category: with 2 pages of 10, category 2 page 2
  // starts at 1*20 + 1*10 + 1 = 31.
  const int first = (category - 1) * booksPerCategory() + (page - 1) * options_.booksPerPage + 1;
  for (int i = 0; i < options_.booksPerPage; ++i) books.push_back(first + i);
  return books;
}

std::optional<LibraryBook> NovelLibrary::book(int bookId) const {
  if (bookId < 1 || bookId > bookCount()) return std::nullopt;
  SeededRandom random(options_.seed, bookDraw, static_cast<std::uint64_t>(bookId));
  LibraryBook book;
  book.id = bookId;
  // Inverse of listingPage's numbering: with 20 books per category, book 31 falls in category
  // 30/20 + 1 = 2.
  book.category = (bookId - 1) / booksPerCategory() + 1;
  // Title, author, intro and finished flag draw in this order from one generator, so reordering or
  // inserting a draw changes every later field generated for the same seed.
  book.title = bookTitle(random);
  book.author = personName(random);
  book.intro = proseParagraph(random, kIntroCharacters);
  book.finished = random.oneIn(3);
  return book;
}

int NovelLibrary::chapterCount(int bookId) const {
  if (bookId < 1 || bookId > bookCount()) return 0;
  int chapters = options_.chaptersPerBook;
  // The short book is cut before added and grown chapters are applied, so those options can still
  // lengthen it.
  if (bookId == kShortBookId) chapters = std::min(chapters, kShortBookChapters);
  chapters += options_.addedChapters;
  if (auto grown = options_.grownBooks.find(bookId); grown != options_.grownBooks.end()) chapters += grown->second;
  return std::clamp(chapters, 0, kMaxChaptersPerBook);
}

int NovelLibrary::plainChapterId(int bookId, int position) const {
  // The book's first id comes from a generator keyed only by book, and the jitter from one keyed
  // by position as well, so each id is computed without the ones before it. For example, first
  // 5000, position 4 and jitter 1 give 5000 + 12 + 1 = 5013.
  const int first =
      kFirstIdBase +
      SeededRandom(options_.seed, idDraw, static_cast<std::uint64_t>(bookId)).below(kFirstIdSpread) * kFirstIdStep;
  SeededRandom jitter(options_.seed, idDraw, static_cast<std::uint64_t>(bookId), static_cast<std::uint64_t>(position));
  return first + kIdStride * position + jitter.below(kIdStride);
}

int NovelLibrary::chapterId(int bookId, int position) const {
  // Above the plain id of every position a book can have.
  if (position == kLateChapterPosition) return plainChapterId(bookId, kMaxChaptersPerBook + 2);
  // Positions 4 and 5 of each ten (4, 5, 14, 15, ...) take each other's plain id, so id order and
  // reading order differ there.
  if (position % kSwapPeriod == kSwappedFirst) return plainChapterId(bookId, position + 1);
  if (position % kSwapPeriod == kSwappedFirst + 1) return plainChapterId(bookId, position - 1);
  return plainChapterId(bookId, position);
}

int NovelLibrary::positionOfChapter(int bookId, int id) const {
  const int chapters = chapterCount(bookId);
  // Linear search over every position, since ids cannot be inverted arithmetically; an id outside
  // the book, or of an unknown book (count 0), gives 0.
  for (int position = 1; position <= chapters; ++position) {
    if (chapterId(bookId, position) == id) return position;
  }
  return 0;
}

std::string NovelLibrary::chapterTitle(int bookId, int position) const {
  SeededRandom random(options_.seed, titleDraw, static_cast<std::uint64_t>(bookId),
                      static_cast<std::uint64_t>(position));
  if (position == kNoteChapterPosition) return "请假条";
  // The note has no number of its own: the chapter after it is the third.
  const int number = position > kNoteChapterPosition ? position - 1 : position;
  return "第" + std::to_string(number) + "章 " + chapterName(random);
}

LibraryChapter NovelLibrary::chapter(int bookId, int position) const {
  LibraryChapter chapter;
  chapter.position = position;
  chapter.id = chapterId(bookId, position);
  chapter.title = chapterTitle(bookId, position);
  SeededRandom random(options_.seed, textDraw, static_cast<std::uint64_t>(bookId),
                      static_cast<std::uint64_t>(position));
  if (position == kNoteChapterPosition) {
    // The note chapter holds one notice line instead of paragraphsPerChapter prose paragraphs, but
    // keeps its id and title from the shared path above.
    chapter.paragraphs.push_back(random.pick(kNotes));
    return chapter;
  }
  for (int k = 0; k < options_.paragraphsPerChapter; ++k) {
    chapter.paragraphs.push_back(proseParagraph(random, options_.paragraphChars));
  }
  return chapter;
}

std::vector<LibraryChapter> NovelLibrary::chapters(int bookId) const {
  std::vector<LibraryChapter> all;
  const int count = chapterCount(bookId);
  all.reserve(static_cast<std::size_t>(count));
  for (int position = 1; position <= count; ++position) all.push_back(chapter(bookId, position));
  return all;
}

std::string NovelLibrary::cover(int bookId) const {
  // Same draw kind as book() but with an extra key of 1, so the colour is independent of the title
  // draws; only the low 24 bits are used as RGB.
  SeededRandom random(options_.seed, bookDraw, static_cast<std::uint64_t>(bookId), 1);
  return makePng(kCoverSize, static_cast<std::uint32_t>(random.next() & 0xFFFFFF));
}

std::vector<ReaderComment> NovelLibrary::comments(int bookId, int position) const {
  SeededRandom random(options_.seed, commentDraw, static_cast<std::uint64_t>(bookId),
                      static_cast<std::uint64_t>(position));
  // Between kFewestComments and kMostComments entries are default-built, then filled in place from
  // the one generator.
  std::vector<ReaderComment> comments(static_cast<std::size_t>(random.between(kFewestComments, kMostComments)));
  for (ReaderComment& comment : comments) {
    comment.user = random.pick(kCommentUsers) + std::to_string(random.between(1000, 99999));
    comment.text = proseParagraph(random, kCommentCharacters);
    // The time is the chapter's publication day plus a drawn hour (0-23) and minute (0-59), each
    // zero-padded.
    comment.time = date(bookId, position) + " " + twoDigits(random.below(24)) + ":" + twoDigits(random.below(60));
  }
  return comments;
}

std::vector<int> NovelLibrary::recommendations(int bookId) const {
  std::vector<int> chosen;
  const int books = bookCount();
  // books - 1 leaves out the book itself; on a one-book site wanted is 0 and the loop draws
  // nothing.
  const int wanted = std::min(kRecommendationCount, books - 1);
  SeededRandom random(options_.seed, recommendDraw, static_cast<std::uint64_t>(bookId));
  std::set<int> seen = {bookId};
  // Repeats are skipped through `seen`, and the budget of wanted*kRecommendationDraws bounds the
  // loop, so a small site can return fewer than wanted.
  for (int draw = 0; static_cast<int>(chosen.size()) < wanted && draw < wanted * kRecommendationDraws; ++draw) {
    const int other = random.below(books) + 1;
    if (seen.insert(other).second) chosen.push_back(other);
  }
  return chosen;
}

std::string NovelLibrary::date(int bookId, int position) const {
  // One chapter a day from a first day of the book's own in 2023.
  const int first = SeededRandom(options_.seed, dateDraw, static_cast<std::uint64_t>(bookId)).below(kDaysInYear);
  // A negative position counts as the book's first day.
  const int days = first + std::max(position, 0);
  int dayOfYear = days % kDaysInYear;
  int month = 0;
  // Walks fixed month lengths with February at 28 days: day-of-year 59 minus 31 and 28 leaves 0 at
  // month index 2, which prints as 03-01.
  while (dayOfYear >= kMonthDays[static_cast<std::size_t>(month)])
    dayOfYear -= kMonthDays[static_cast<std::size_t>(month++)];
  // The year advances past kFirstYear each time `days` passes a multiple of 365.
  return std::to_string(kFirstYear + days / kDaysInYear) + "-" + twoDigits(month + 1) + "-" + twoDigits(dayOfYear + 1);
}

}  // namespace nc::demo
