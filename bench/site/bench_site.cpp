/*
 * Starts an in-process demo site configured from BookSizes and chooses the books a benchmark
 * download will ask for. startBenchSite builds the options, starts the server, then picks books
 * either from the bundled content's listing or from the HTML fixture library by id, keeping only
 * books with exactly sizes.chapters chapters. writeBookList turns the chosen books into the TSV
 * list file that the command line reads.
 */
#include "bench/site/bench_site.h"

#include <fstream>

#include "cli/book_list_io.h"

namespace nc::bench {
namespace {

// Port 0 lets the system pick a free port, read back later through server->origin().
demo::SiteOptions siteOptions(std::optional<demo::SiteShape> shape, const BookSizes& sizes) {
  demo::SiteOptions options;
  options.port = 0;
  options.https = false;
  options.gzip = sizes.gzip;
  options.latencyMs = sizes.latencyMs;
  options.shape = shape;
  options.content.pagesPerCategory = 1;
  // One more than asked for: a fixture site's short book is among the first.
  options.content.booksPerPage = sizes.books + 1;
  options.content.chaptersPerBook = sizes.chapters;
  options.content.paragraphsPerChapter = sizes.paragraphs;
  options.content.paragraphChars = sizes.paragraphChars;
  options.content.hostileTitles = false;
  return options;
}

// Walks the entries of listing(1, 1) in order, skips any book whose chapter count differs from
// sizes.chapters and stops once sizes.books are taken; e.g. 21 entries with one short book give 20
// books.
std::vector<SourceBook> bundledBooks(const demo::NovelSiteServer& server, const BookSizes& sizes) {
  std::vector<SourceBook> books;
  for (const demo::ListingEntry& entry : server.content().listing(1, 1)) {
    if (static_cast<int>(books.size()) == sizes.books) break;
    if (server.content().chapterCount(entry.bookId) != sizes.chapters) continue;
    // The entry's urlList is relative, so the server's origin is prefixed to make a full URL.
    books.push_back({server.origin() + entry.urlList, entry.author, entry.title, entry.intro});
  }
  return books;
}

std::vector<SourceBook> fixtureBooks(const demo::NovelSiteServer& server, const BookSizes& sizes) {
  const demo::HtmlSite& site = *server.htmlSite();
  std::vector<SourceBook> books;
  // Ids run from 1 to bookCount; an id the library has no book for is skipped like a short one.
  for (int id = 1; id <= site.library().bookCount() && static_cast<int>(books.size()) < sizes.books; ++id) {
    const std::optional<demo::LibraryBook> book = site.library().book(id);
    if (!book || site.library().chapterCount(id) != sizes.chapters) continue;
    books.push_back({server.origin() + site.bookPath(id), book->author, book->title, book->intro});
  }
  return books;
}

}  // namespace

Result<std::unique_ptr<BenchSite>> startBenchSite(std::optional<demo::SiteShape> shape, const BookSizes& sizes) {
  auto site = std::make_unique<BenchSite>();
  site->name = shape ? std::string(demo::shapeName(*shape)) : "bundled";
  site->server = std::make_unique<demo::NovelSiteServer>(siteOptions(shape, sizes));
  if (!site->server->start()) return Status::failure("the " + site->name + " site did not start");
  site->books = shape ? fixtureBooks(*site->server, sizes) : bundledBooks(*site->server, sizes);
  // Too few full-size books is a failure, e.g. "the bundled site has only 19 books of 100
  // chapters".
  if (static_cast<int>(site->books.size()) < sizes.books) {
    return Status::failure("the " + site->name + " site has only " + std::to_string(site->books.size()) + " books of " +
                           std::to_string(sizes.chapters) + " chapters");
  }
  // The total the downloads should write, e.g. 20 books × 100 chapters = 2000.
  site->chapters = sizes.books * sizes.chapters;
  return site;
}

Status writeBookList(const BenchSite& site, const std::string& path) {
  BookList list;
  for (const SourceBook& book : site.books) list.appendBook(book);
  // Binary mode writes each "\n" unchanged.
  std::ofstream file(path, std::ios::binary);
  for (std::size_t row = 0; row < list.rowCount(); ++row) {
    file << cli::formatBookRow(list, row, cli::ListFormat::tsv) << "\n";
  }
  // Flushing first makes a write error show in the stream state that the return value tests.
  file.flush();
  return file ? Status::ok() : Status::failure("could not write the book list " + path);
}

}  // namespace nc::bench
