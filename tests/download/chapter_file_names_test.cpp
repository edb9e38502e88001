/*
 * Checks how chapter file names are chosen. wanted turns a title into a safe name, prefixing it
 * with a zero-padded position when asked. take hands out names that stay unique across a book
 * whatever order its chapters arrive in, and it calls the move callback whenever an earlier
 * chapter claims a name that a later one got in this run. release makes a name available again.
 */
#include "download/chapter_file_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "download/safe_file_name.h"

namespace nc {
namespace {

// The merged file takes the book's own name, so a chapter titled the same must get another.
constexpr const char* kBookName = "书";

struct WantedCase {
  const char* title;
  std::int64_t position;
  std::size_t chapterCount;
  bool numbered;
  const char* expected;
};

// A title that is empty or ".." falls back to the position, and "/" becomes "_". Numbers are
// padded to at least four digits, or to as many digits as the chapter count has: with 11 chapters,
// 3 becomes "0003", and with 12345 chapters, 12 becomes "00012".
const WantedCase kWantedCases[] = {
    {"第一章 出山", 1, 3, false, "第一章 出山"},
    {"a/b", 2, 3, false, "a_b"},
    {"", 7, 9, false, "7"},
    {"..", 8, 9, false, "8"},
    {"第1章", 3, 11, true, "0003 第1章"},
    {"", 2, 11, true, "0002 2"},
    {"x", 12, 12345, true, "00012 x"},
    {"x", 12345, 12345, true, "12345 x"},
};

TEST(ChapterFileNamesTest, AChapterAsksForItsSafeTitleNumberedWhenAsked) {
  for (const WantedCase& c : kWantedCases) {
    EXPECT_EQ(ChapterFileNames::wanted(c.title, c.position, c.chapterCount, c.numbered), c.expected)
        << c.title << " at " << c.position;
  }
}

TEST(ChapterFileNamesTest, ALongTitleIsCutSoThatItsNumberStillFits) {
  // The unnumbered name is cut to the limit. The numbered one is also exactly the limit long, so
  // the title is cut further to make room for "0001 ".
  const std::string title(3 * kMaxFileNameBytes, 'a');
  EXPECT_EQ(ChapterFileNames::wanted(title, 1, 1, false), std::string(kMaxFileNameBytes, 'a'));
  const std::string numbered = ChapterFileNames::wanted(title, 1, 1, true);
  EXPECT_EQ(numbered.size(), kMaxFileNameBytes);
  EXPECT_EQ(numbered.substr(0, 6), "0001 a");
}

// One chapter asking for a name, in the order the chapters arrive.
struct Ask {
  const char* wanted;
  std::int64_t position;
  const char* expected;
};

struct NamingCase {
  const char* what;
  // Names that earlier runs gave are never taken back; a clash with one sends the asker to a
  // numbered name.
  std::map<std::string, std::int64_t> recorded;  // names earlier runs gave
  std::vector<Ask> asks;
  std::vector<std::string> moves;  // "position: from -> to", in the order asked for
  std::set<std::int64_t> failingMoves;
};

// Copy numbers are traced in the fourth case: "A" is held, so chapter 2 tries "A (2)", which is
// held too. "A (2) (2)" is also held, so it gets "A (2) (3)". In the failed-move case, chapter 1
// cannot reclaim "A" and settles for "A (1)", and "A (3)", never taken, goes to chapter 4.
const NamingCase kNamingCases[] = {
    {"a free name is given as asked", {}, {{"A", 1, "A"}}, {}, {}},
    {"the book's own name is its merged file's", {}, {{kBookName, 1, "书 (1)"}}, {}, {}},
    {"a repeated title gets its position",
     {},
     {{"A", 1, "A"}, {"B", 2, "B"}, {"A", 3, "A (3)"}, {"A", 4, "A (4)"}},
     {},
     {}},
    {"a numbered name held as well gets a copy number",
     {{"A", 9}, {"A (2)", 7}, {"A (2) (2)", 8}},
     {{"A", 2, "A (2) (3)"}},
     {},
     {}},
    {"a name an earlier run gave stays, even from an earlier chapter", {{"A", 5}}, {{"A", 2, "A (2)"}}, {}, {}},
    {"an earlier chapter takes the name back from a later one named in this run",
     {},
     {{"A", 3, "A"}, {"A", 1, "A"}, {"A (3)", 5, "A (3) (5)"}},
     {"3: A -> A (3)"},
     {}},
    {"a later chapter never takes a name from an earlier one", {}, {{"A", 1, "A"}, {"A", 3, "A (3)"}}, {}, {}},
    {"names taken back move along a chain",
     {},
     {{"A (2)", 3, "A (2)"}, {"A", 2, "A"}, {"A", 1, "A"}},
     {"3: A (2) -> A (2) (3)", "2: A -> A (2)"},
     {}},
    {"a failed move leaves the name where it was and frees the numbered one",
     {},
     {{"A", 3, "A"}, {"A", 1, "A (1)"}, {"A (3)", 4, "A (3)"}},
     {"3: A -> A (3)"},
     {3}},
};

TEST(ChapterFileNamesTest, NamesFollowReadingOrderWhateverOrderTheChaptersArriveIn) {
  for (const NamingCase& c : kNamingCases) {
    ChapterFileNames names(kBookName, c.recorded);
    std::vector<std::string> moves;
    // Records every rename requested and fails it for positions listed in failingMoves, so the
    // expected move list also covers moves that failed.
    const auto move = [&](std::int64_t position, const std::string& from, const std::string& to) {
      moves.push_back(std::to_string(position) + ": " + from + " -> " + to);
      return c.failingMoves.count(position) != 0 ? Status::failure("cannot rename") : Status::ok();
    };
    for (const Ask& ask : c.asks) {
      EXPECT_EQ(names.take(ask.wanted, ask.position, move), ask.expected) << c.what << ", chapter " << ask.position;
    }
    EXPECT_EQ(moves, c.moves) << c.what;
  }
}

TEST(ChapterFileNamesTest, ANameGivenUpIsGivenAgain) {
  ChapterFileNames names(kBookName, {});
  // Fails the test if called: neither take here should have to rename anything.
  const auto noMove = [](std::int64_t, const std::string&, const std::string&) {
    ADD_FAILURE() << "nothing to move";
    return Status::ok();
  };
  EXPECT_EQ(names.take("A", 3, noMove), "A");
  // After release, chapter 5 gets plain "A" even though it comes after chapter 3.
  names.release("A");  // its file could not be written
  EXPECT_EQ(names.take("A", 5, noMove), "A");
}

}  // namespace
}  // namespace nc
