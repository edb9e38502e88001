// readProfile: the TOML form of a site profile read into a SiteProfile (profile_toml.h).
#include <exception>
#include <string>

#include "site/profile_toml.h"
#include "site/profile_toml_names.h"
#include "site/toml_bounds.h"
#include "site/toml_table_reader.h"

namespace nc {
namespace {

// Refusal text for an extractor table whose keys pick no method or more than one; it shows the
// four inline-table shapes that readExtractor accepts.
constexpr const char* kOneMethod =
    "give one of { css = ... }, { regex = ... }, { from = ..., to = ... } or { meta = ... }";

// An extractor's table: exactly one of css (with attribute and pattern), regex (with group), from
// and to, or meta.
void readExtractor(TomlTableReader& parent, std::string_view key, Extractor& extractor) {
  TomlTableReader table = parent.table(key);
  // An absent key leaves `extractor` as the caller built it, and the writer leaves out an unset
  // extractor, so the two agree.
  if (!table.present()) return;
  // from and to count together as one method, so a table with only one of them still chooses the
  // markers branch. For example, { from = 'a', to = 'b' } counts 1 and is read, while { css = 'x',
  // regex = 'y' } counts 2 and is refused.
  const bool between = table.contains("from") || table.contains("to");
  if (int(table.contains("css")) + int(table.contains("regex")) + int(between) + int(table.contains("meta")) != 1)
    return parent.refuse(key, kOneMethod);
  // Each branch reads only the keys of its own method. A key of another method's shape, such as
  // attribute beside regex, is left for refuseOthers.
  if (table.contains("css")) {
    CssQuery css;
    table.text("css", css.selector);
    table.text("attribute", css.attribute);
    table.text("pattern", css.pattern);
    extractor = css;
  } else if (table.contains("regex")) {
    RegexQuery regex;
    table.text("regex", regex.pattern);
    table.integer("group", regex.group);
    extractor = regex;
  } else if (between) {
    BetweenMarkers markers;
    table.text("from", markers.start);
    table.text("to", markers.end);
    extractor = markers;
  } else {
    MetaTag meta;
    table.text("meta", meta.name);
    extractor = meta;
  }
  // Runs last, after the chosen method's keys have been asked for, so only the keys still unknown
  // are refused by name.
  table.refuseOthers();
}

void readSite(TomlTableReader table, SiteProfile& profile) {
  table.textArray("origins", profile.origins);
  table.textArray("allowed_hosts", profile.allowedHosts);
  table.choice("encoding", profile.encoding, kEncodingNames);
  table.refuseOthers();
}

void readPoliteness(TomlTableReader table, Politeness& politeness) {
  table.integer("delay_ms", politeness.delayMs);
  table.integer("connections", politeness.connections);
  table.refuseOthers();
}

void readJsonListing(TomlTableReader table, JsonListing& json) {
  table.text("rows", json.rows);
  table.text("url", json.url);
  table.text("title", json.title);
  table.text("author", json.author);
  table.text("intro", json.intro);
  table.refuseOthers();
}

void readHtmlListing(TomlTableReader table, HtmlListing& html) {
  table.text("row", html.row);
  readExtractor(table, "link", html.link);
  readExtractor(table, "title", html.title);
  readExtractor(table, "author", html.author);
  readExtractor(table, "intro", html.intro);
  table.refuseOthers();
}

// The format and the table of that format; the other format's table is refused.
void readListing(TomlTableReader& catalogue, CatalogueProfile& profile) {
  ListingFormat format = ListingFormat::json;
  // Starts as json, and stays json unless `format` sets it to html. The chosen format then decides
  // which table is read and which one is refused.
  catalogue.choice("format", format, kListingFormatNames);
  const bool json = format == ListingFormat::json;
  const char* unused = json ? "html" : "json";
  // For example, format = "html" together with a [catalogue.json] table is refused as "only with
  // format = "json"". The catalogue's listing then keeps its default.
  if (catalogue.contains(unused)) return catalogue.refuse(unused, std::string("only with format = \"") + unused + "\"");
  if (json) {
    JsonListing listing;
    readJsonListing(catalogue.table("json"), listing);
    profile.listing = listing;
  } else {
    HtmlListing listing;
    readHtmlListing(catalogue.table("html"), listing);
    profile.listing = listing;
  }
}

void readCatalogue(TomlTableReader table, CatalogueProfile& catalogue) {
  readListing(table, catalogue);
  table.choice("pages", catalogue.paging, kPagingNames);
  table.text("page_placeholder", catalogue.pagePlaceholder);
  readExtractor(table, "next_page", catalogue.nextPage);
  table.integer("first_page", catalogue.firstPage);
  table.integer("page_limit", catalogue.pageLimit);
  table.boolean("end_at_empty_page", catalogue.endsAtEmptyPage);
  // One reader for each [[catalogue.category]] entry, taken in file order. Appending keeps the
  // categories in the order the file lists them.
  for (TomlTableReader& row : table.tables("category")) {
    Category category;
    row.text("key", category.key);
    row.text("name", category.name);
    row.text("listing", category.listing);
    row.text("referer", category.referer);
    // Each category row checks its own keys, so a misspelt key is named inside that row.
    row.refuseOthers();
    catalogue.categories.push_back(std::move(category));
  }
  table.refuseOthers();
}

void readBook(TomlTableReader table, BookPageProfile& book) {
  readExtractor(table, "title", book.title);
  readExtractor(table, "author", book.author);
  readExtractor(table, "intro", book.intro);
  readExtractor(table, "cover", book.cover);
  readExtractor(table, "chapter_total", book.chapterTotal);
  // The chapters subtable is read through the book's reader. Its own refuseOthers runs before the
  // book's.
  TomlTableReader chapters = table.table("chapters");
  readExtractor(chapters, "links", book.chapters.links);
  chapters.text("block", book.chapters.block);
  chapters.choice("pick", book.chapters.pick, kBlockPickNames);
  readExtractor(chapters, "next_page", book.chapters.nextPage);
  chapters.refuseOthers();
  table.refuseOthers();
}

void readChapter(TomlTableReader table, ChapterPageProfile& chapter) {
  readExtractor(table, "title", chapter.title);
  readExtractor(table, "content", chapter.content);
  table.textArray("remove", chapter.removeElements);
  table.textArray("remove_lines", chapter.removeLines);
  readExtractor(table, "next_part", chapter.nextPart);
  table.refuseOthers();
}

// The format version comes first, so that a newer profile is refused as such.
void readVersion(TomlTableReader& root) {
  // A missing version is refused on its own, before any other key is looked at.
  if (!root.contains("format_version"))
    return root.refuse("format_version",
                       "missing: this program reads format " + std::to_string(SiteProfile::kFormatVersion));
  int version = 0;
  root.integer("format_version", version);
  if (version != SiteProfile::kFormatVersion)
    root.refuse("format_version", std::to_string(version) + " is not a format this program reads (it reads " +
                                      std::to_string(SiteProfile::kFormatVersion) + ")");
}

// Every part is read even after a refusal, so one reading collects every failure. readProfile
// checks the shared TomlReading only once this returns.
SiteProfile readDocument(TomlTableReader& root) {
  SiteProfile profile;
  readVersion(root);
  root.text("name", profile.name);
  readSite(root.table("site"), profile);
  readPoliteness(root.table("politeness"), profile.politeness);
  readCatalogue(root.table("catalogue"), profile.catalogue);
  readBook(root.table("book"), profile.book);
  readChapter(root.table("chapter"), profile.chapter);
  // Last of all, keys at the top level that none of the readers above asked for are refused.
  root.refuseOthers();
  return profile;
}

// A validation failure "PATH: what" with the line of PATH (or of the table around it) in front.
Status withLine(const Status& invalid, const TomlReading& reading) {
  const std::string& reason = invalid.reason();
  // The path is the text before the first ": ". For example, "catalogue.category[2].listing: has
  // no page placeholder" looks up "catalogue.category[2].listing". A reason without ": " looks up
  // the whole reason.
  const std::size_t line = reading.lineOf(reason.substr(0, reason.find(": ")));
  // A line of 0 means the path was not found, and the reason is then returned without a line.
  return line > 0 ? Status::failure("line " + std::to_string(line) + ": " + reason) : invalid;
}

}  // namespace

Result<SiteProfile> readProfile(std::string_view tomlText) {
  // Checked on the raw text, so a document beyond the bounds never reaches the parser.
  if (Status bounded = checkTomlBounds(tomlText); !bounded.isOk()) return bounded;
  toml::table document;
  try {
    document = toml::parse(tomlText);
  } catch (const toml::parse_error& error) {
    // toml++ reports where the error begins; its line is put in front of the parser's own
    // description.
    return Status::failure("line " + std::to_string(error.source().begin.line) + ": " +
                           std::string(error.description()));
  } catch (const std::exception& error) {
    // Any other exception becomes a failure too, so nothing throws out of readProfile.
    return Status::failure(std::string("cannot read the profile: ") + error.what());
  }
  TomlReading reading;
  TomlTableReader root(reading, &document, "", 0);
  SiteProfile profile = readDocument(root);
  // Failures in reading come back before validation runs, so validate only ever sees a profile
  // that was read without a refusal.
  if (reading.failed()) return reading.status();
  // Validation failures name a path, and withLine adds the line where that path stands in the
  // text.
  if (Status valid = profile.validate(); !valid.isOk()) return withLine(valid, reading);
  return profile;
}

}  // namespace nc
