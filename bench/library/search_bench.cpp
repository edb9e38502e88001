// How fast `search` finds crawled books: a library of N crawled books (default 100,000) is
// filled as crawls fill it, then each query below is answered kRounds times through the library
// (BookLibrary::searchCrawled, the whole of the command's work but starting the process and
// printing) and its median time printed with the number of books found.
//
//   library_search [--books N] [--keep DIR]
//
// --keep DIR fills DIR's library instead of a temporary one and leaves it there, for timing the
// command itself (bench/library/search.sh). Goal: every query under 50 ms at 100,000 books.
//
// The books' words are drawn from 3,000 CJK characters with Zipf-like frequencies (the k-th most
// common character k times rarer than the first), as running Chinese text has them: titles of 3
// to 8 characters, authors of 2 to 4, introductions of 100 (a listing's introduction is a
// paragraph or its start). The queries are what readers type: part of a title, an author, two
// words, a word no book holds, and as the worst case the most common character, which nearly
// every introduction holds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/book_library.h"

namespace {

constexpr int kRounds = 15;
constexpr int kCharacters = 3000;
constexpr char32_t kFirstCharacter = 0x4E00;

std::string utf8(char32_t c) {
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

class Words {
 public:
  Words() {
    std::vector<double> weights;
    for (int rank = 0; rank < kCharacters; ++rank) weights.push_back(1.0 / (rank + 1));
    pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
  }
  std::string draw(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) text += utf8(kFirstCharacter + static_cast<char32_t>(pick_(random_)));
    return text;
  }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_{20261213};
  std::discrete_distribution<int> pick_;
};

double milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  long books = 100000;
  std::filesystem::path keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--books") books = std::atol(argv[i + 1]);
    if (option == "--keep") keep = argv[i + 1];
  }
  const std::filesystem::path dir =
      keep.empty() ? std::filesystem::temp_directory_path() / ("library-search-" + std::to_string(::getpid())) : keep;
  std::filesystem::create_directories(dir);

  Words words;
  std::vector<nc::CatalogueRecord> rows;
  for (long book = 0; book < books; ++book) {
    rows.push_back({"https://novel.example/book/" + std::to_string(book) + "/", words.draw(words.between(3, 8)),
                    words.draw(words.between(2, 4)), words.draw(100), "玄幻"});
  }
  auto opened = nc::BookLibrary::open(dir);
  if (!opened.isOk()) {
    std::fprintf(stderr, "cannot open the library: %s\n", opened.reason().c_str());
    return 1;
  }
  nc::BookLibrary& library = **opened;
  const auto fillStart = std::chrono::steady_clock::now();
  // As crawls keep them: one listing of a category's pages at a time.
  constexpr std::size_t kListing = 5000;
  for (std::size_t first = 0; first < rows.size(); first += kListing) {
    const std::vector<nc::CatalogueRecord> listing(
        rows.begin() + static_cast<long>(first),
        rows.begin() + static_cast<long>(std::min(rows.size(), first + kListing)));
    if (nc::Status saved = library.saveCatalogue(listing); !saved.isOk()) {
      std::fprintf(stderr, "cannot keep a listing: %s\n", saved.reason().c_str());
      return 1;
    }
  }
  std::printf("%ld crawled books kept in %.1f s; library %.1f MB\n", books,
              milliseconds(std::chrono::steady_clock::now() - fillStart) / 1000,
              static_cast<double>(std::filesystem::file_size(dir / nc::BookLibrary::kFileName)) / 1e6);

  const nc::CatalogueRecord& some = rows[rows.size() / 2];
  const struct {
    const char* what;
    std::vector<std::string> words;
  } queries[] = {
      {"two characters of a title", {some.title.substr(3, 6)}},
      {"a whole title", {some.title}},
      {"an author", {some.author}},
      {"two words", {some.title.substr(0, 6), some.intro.substr(30, 6)}},
      {"a word no book holds", {utf8(kFirstCharacter + kCharacters) + utf8(kFirstCharacter + kCharacters + 1)}},
      {"three common characters", {utf8(kFirstCharacter + 1) + utf8(kFirstCharacter + 2) + utf8(kFirstCharacter + 3)}},
      {"the most common character (worst)", {utf8(kFirstCharacter)}},
  };
  double worst = 0;
  for (const auto& query : queries) {
    std::vector<double> times;
    std::vector<nc::CatalogueRecord> found;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      if (nc::Status searched = library.searchCrawled(query.words, found); !searched.isOk()) {
        std::fprintf(stderr, "search failed: %s\n", searched.reason().c_str());
        return 1;
      }
      times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    worst = std::max(worst, median);
    std::printf("%-36s %8.2f ms median  %6zu books found\n", query.what, median, found.size());
  }
  std::printf("slowest median %.2f ms (goal: under 50 ms)\n", worst);
  if (keep.empty()) std::filesystem::remove_all(dir);
  return 0;
}
