/*
 * Holds what every site shape shares. page() splits a request target and passes it to the shape's
 * route(). The protected helpers build the newest-chapter block, spread adverts through chapter
 * text and serve covers from the library. makeHtmlSite picks the concrete shape.
 */
#include "demo-site/html_site.h"

#include <algorithm>
#include <utility>

#include "demo-site/classic_site.h"
#include "demo-site/modern_site.h"
#include "demo-site/paged_site.h"

namespace nc::demo {

// A value outside the enum gets an empty name.
std::string_view shapeName(SiteShape shape) {
  switch (shape) {
    case SiteShape::classic:
      return "classic";
    case SiteShape::paged:
      return "paged";
    case SiteShape::modern:
      return "modern";
  }
  return {};
}

// Names are compared exactly, so "Classic" finds nothing.
std::optional<SiteShape> shapeNamed(std::string_view name) {
  for (SiteShape shape : kSiteShapes) {
    if (shapeName(shape) == name) return shape;
  }
  return std::nullopt;
}

HtmlSite::HtmlSite(ContentOptions content, ShapeTraits traits)
    : library_(std::move(content)), traits_(std::move(traits)) {}

// Splits at the first '?': "/category/3?page=2" gives path "/category/3" and query "page=2". Both
// parts are views into `target`.
std::optional<HtmlPage> HtmlSite::page(std::string_view target, std::string_view origin) const {
  const std::size_t question = target.find('?');
  Request request;
  request.path = target.substr(0, question);
  request.query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  request.origin = origin;
  return route(request);
}

// By default the book page alone lists every chapter.
std::vector<std::string> HtmlSite::chapterListPaths(int bookId) const {
  return {bookPath(bookId)};
}

std::vector<int> HtmlSite::newestPositions(int bookId) const {
  std::vector<int> positions;
  const int chapters = library_.chapterCount(bookId);
  // With 20 chapters and 6 shown this gives 20 down to 15; with 3 chapters it gives 3, 2, 1; with
  // none it gives nothing.
  for (int position = chapters; position >= 1 && position > chapters - newestShown(); --position) {
    positions.push_back(position);
  }
  return positions;
}

std::vector<std::string> HtmlSite::withAdverts(const std::vector<std::string>& paragraphs) const {
  const std::vector<std::string>& lines = adverts();
  const std::size_t count = paragraphs.size();
  std::vector<std::string> placed;
  placed.reserve(count + lines.size());
  // Advert k goes before paragraph k * count / adverts.
  std::size_t advert = 0;
  for (std::size_t at = 0; at <= count; ++at) {
    while (advert < lines.size() && advert * count / lines.size() == at) placed.push_back(lines[advert++]);
    if (at < count) placed.push_back(paragraphs[at]);
  }
  return placed;
}

std::optional<HtmlPage> HtmlSite::coverPage(int bookId) const {
  if (!library_.book(bookId)) return std::nullopt;
  return HtmlPage{HtmlPageKind::cover, library_.cover(bookId), "image/png"};
}

// A value outside the enum gives nullptr.
std::unique_ptr<HtmlSite> makeHtmlSite(SiteShape shape, ContentOptions content) {
  switch (shape) {
    case SiteShape::classic:
      return std::make_unique<ClassicSite>(std::move(content));
    case SiteShape::paged:
      return std::make_unique<PagedSite>(std::move(content));
    case SiteShape::modern:
      return std::make_unique<ModernSite>(std::move(content));
  }
  return nullptr;
}

}  // namespace nc::demo
