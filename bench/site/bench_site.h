// A site the benchmark reads, served in this process on loopback (plain HTTP): the bundled demo
// site or the HTML fixture site of one shape, its books all of the same size, and the books a
// download of it asks for. Made and read on the benchmark's thread; the server answers on its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/status.h"
#include "catalogue/book_list.h"
#include "demo-site/novel_site_server.h"

namespace nc::bench {

// How big the downloaded books are and how the site serves them.
struct BookSizes {
  int books = 20;
  int chapters = 100;  // per book
  int paragraphs = 20;
  int paragraphChars = 100;
  bool gzip = false;  // pages deflated for a client that accepts gzip
  int latencyMs = 0;
};

struct BenchSite {
  std::string name;  // "bundled", or the shape's name
  std::unique_ptr<demo::NovelSiteServer> server;
  std::vector<SourceBook> books;  // `sizes.books` books of `sizes.chapters` chapters each
  int chapters = 0;               // in all the books

  std::string origin() const { return server->origin(); }
};

// Starts the bundled site (no shape) or the fixture site of `shape`, and picks its books: those of
// the full chapter count (a fixture site has one short book), in id order.
Result<std::unique_ptr<BenchSite>> startBenchSite(std::optional<demo::SiteShape> shape, const BookSizes& sizes);

// Writes the site's books as a crawl's TSV list to `path`.
Status writeBookList(const BenchSite& site, const std::string& path);

}  // namespace nc::bench
