/*
 * Renders an ExportBook as the bytes of an EPUB archive. Each XML document (container, package,
 * navigation page, NCX, title page, one page per chapter) is built as a pugixml tree and
 * serialized to a string. One contents list, the title page followed by the chapters in order,
 * feeds the navigation page, the NCX and the package's manifest and spine, so their file names and
 * ids agree. The identifier comes from urlUuid of the source URL. Every document is kept alive in
 * a local vector until writeZipArchive has packed it, with the mimetype entry placed first.
 */
#include "formats/epub_writer.h"

#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "formats/name_uuid.h"
#include "formats/xml_text.h"
#include "formats/zip_archive.h"

namespace nc {
namespace {

constexpr std::string_view kMediaType = "application/epub+zip";
constexpr std::string_view kPackageFolder = "OEBPS/";
constexpr const char* kPackageFile = "content.opf";
constexpr const char* kTitlePage = "title.xhtml";
constexpr const char* kNavigation = "nav.xhtml";
constexpr const char* kNcx = "toc.ncx";
constexpr const char* kLanguage = "zh";
constexpr const char* kContentsHeading = "目录";
constexpr const char* kXhtmlType = "application/xhtml+xml";
constexpr const char* kIdentifierId = "book-id";
constexpr const char* kCoverName = "cover";  // the cover picture's file name, less its extension

// The cover picture's file name in the package, when the book has one.
std::string coverFile(const ExportBook& book) {
  // The extension comes from coverExtension of the cover's media type. The empty string for a book
  // without a cover is never used, since every call here is guarded by book.cover.
  return book.cover ? std::string(kCoverName) + "." + std::string(coverExtension(book.cover->mediaType))
                    : std::string();
}

// The pugixml output sink used by serialized. It appends each chunk to a borrowed string, which
// must outlive the writer.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

// A document with its XML declaration, and a document type when `doctype` is given.
void startDocument(pugi::xml_document& document, const char* doctype) {
  // The declaration is added by hand because serialized saves with format_no_declaration, so
  // pugixml adds none of its own; this way every document has exactly one declaration, naming
  // UTF-8.
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  // Only startXhtml passes a doctype, giving the "html" document type; the package, NCX and
  // container documents get none.
  if (doctype != nullptr) document.append_child(pugi::node_doctype).set_value(doctype);
}

// A document whose root element `name` has its namespace and version; returns the root.
pugi::xml_node startRoot(pugi::xml_document& document, const char* name, const char* xmlNamespace,
                         const char* version) {
  startDocument(document, nullptr);
  pugi::xml_node root = document.append_child(name);
  root.append_attribute("xmlns") = xmlNamespace;
  root.append_attribute("version") = version;
  return root;
}

std::string serialized(const pugi::xml_document& document) {
  std::string out;
  StringWriter writer(out);
  // Indents with two spaces. The encoding is fixed to UTF-8 to match the declaration written by
  // startDocument.
  document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

// Appends an element holding `text`, made safe for the document.
pugi::xml_node appendText(pugi::xml_node parent, const char* name, std::string_view text) {
  pugi::xml_node element = parent.append_child(name);
  const std::string safe = documentText(text);
  // The length is passed along with the pointer, so the whole cleaned string is stored.
  element.text().set(safe.c_str(), safe.size());
  return element;
}

// An XHTML content document of `title`; returns its body.
pugi::xml_node startXhtml(pugi::xml_document& document, std::string_view title, bool withEpubNamespace) {
  startDocument(document, "html");
  pugi::xml_node html = document.append_child("html");
  html.append_attribute("xmlns") = "http://www.w3.org/1999/xhtml";
  // Only the navigation page asks for this namespace, because it is the only document that uses
  // the epub:type attribute.
  if (withEpubNamespace) html.append_attribute("xmlns:epub") = "http://www.idpf.org/2007/ops";
  html.append_attribute("xml:lang") = kLanguage;
  html.append_attribute("lang") = kLanguage;
  appendText(html.append_child("head"), "title", title);
  return html.append_child("body");
}

// The lines of a text, blank ones left out (the intro may hold line breaks).
std::vector<std::string_view> nonBlankLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Each step ends a line at the next CR or LF and skips that single character. A CRLF therefore
  // yields an extra empty line, which is then dropped as blank. For example, "a\r\n\r\nb" gives
  // "a" and "b"; lines of only spaces and tabs are dropped too.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string titlePage(const ExportBook& book) {
  pugi::xml_document document;
  // The title page holds the book title as a heading, then the author when known, then one
  // paragraph per non-blank line of the intro.
  pugi::xml_node body = startXhtml(document, book.title, false);
  appendText(body, "h1", book.title);
  if (!book.author.empty()) appendText(body, "p", book.author);
  for (std::string_view line : nonBlankLines(book.intro)) appendText(body, "p", line);
  return serialized(document);
}

std::string chapterPage(const ExportChapter& chapter) {
  pugi::xml_document document;
  pugi::xml_node body = startXhtml(document, chapter.title, false);
  appendText(body, "h2", chapter.title);
  // Each piece that chapterParagraphs yields from the chapter text becomes its own paragraph under
  // the chapter's heading.
  for (std::string_view paragraph : chapterParagraphs(chapter.text)) appendText(body, "p", paragraph);
  return serialized(document);
}

// One entry of the table of contents: a document and its label.
struct ContentsEntry {
  // The file name relative to the package folder, as used in links, in the manifest and in NCX
  // sources.
  std::string file;
  // A view into the book's title or a chapter's title, so the ExportBook must outlive the contents
  // list; within renderEpub it does.
  std::string_view label;
};

std::string navigationPage(const std::vector<ContentsEntry>& contents) {
  pugi::xml_document document;
  pugi::xml_node body = startXhtml(document, kContentsHeading, true);
  pugi::xml_node nav = body.append_child("nav");
  nav.append_attribute("epub:type") = "toc";
  nav.append_attribute("id") = "toc";
  appendText(nav, "h1", kContentsHeading);
  pugi::xml_node list = nav.append_child("ol");
  for (const ContentsEntry& entry : contents) {
    pugi::xml_node link = appendText(list.append_child("li"), "a", entry.label);
    // appendText returns the link element itself, so the href is set on the link that carries the
    // label.
    link.prepend_attribute("href") = entry.file.c_str();
  }
  return serialized(document);
}

std::string ncx(const ExportBook& book, const std::string& identifier, const std::vector<ContentsEntry>& contents) {
  pugi::xml_document document;
  pugi::xml_node root = startRoot(document, "ncx", "http://www.daisy.org/z3986/2005/ncx/", "2005-1");
  root.append_attribute("xml:lang") = kLanguage;
  pugi::xml_node head = root.append_child("head");
  auto meta = [&head](const char* name, const std::string& content) {
    pugi::xml_node element = head.append_child("meta");
    element.append_attribute("name") = name;
    element.append_attribute("content") = content.c_str();
  };
  meta("dtb:uid", identifier);
  meta("dtb:depth", "1");
  meta("dtb:totalPageCount", "0");
  meta("dtb:maxPageNumber", "0");
  appendText(root.append_child("docTitle"), "text", book.title);
  if (!book.author.empty()) appendText(root.append_child("docAuthor"), "text", book.author);
  pugi::xml_node map = root.append_child("navMap");
  // The play order runs from 1 in contents order: the title page is point1 with playOrder 1, the
  // first chapter point2 with 2, and so on.
  int order = 0;
  for (const ContentsEntry& entry : contents) {
    ++order;
    pugi::xml_node point = map.append_child("navPoint");
    point.append_attribute("id") = ("point" + std::to_string(order)).c_str();
    point.append_attribute("playOrder") = order;
    appendText(point.append_child("navLabel"), "text", entry.label);
    point.append_child("content").append_attribute("src") = entry.file.c_str();
  }
  return serialized(document);
}

// "CCYY-MM-DDThh:mm:ssZ" of seconds since 1970, in UTC.
std::string utcTimestamp(std::int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm fields{};
  char text[32] = "1970-01-01T00:00:00Z";
  // If gmtime_r fails, the initial text stays, so a well-formed timestamp is always returned. For
  // example, 0 seconds gives "1970-01-01T00:00:00Z".
  if (::gmtime_r(&at, &fields) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

// A manifest item's id: its file name without the extension (all of them are valid names).
std::string itemId(const std::string& file) {
  // Everything before the first dot: "chapter0012.xhtml" gives "chapter0012" and "toc.ncx" gives
  // "toc". Ids differ only as far as file names differ before their first dot.
  return file.substr(0, file.find('.'));
}

std::string packageDocument(const ExportBook& book, const std::string& identifier,
                            const std::vector<ContentsEntry>& contents) {
  pugi::xml_document document;
  pugi::xml_node package = startRoot(document, "package", "http://www.idpf.org/2007/opf", "3.0");
  package.append_attribute("unique-identifier") = kIdentifierId;
  package.append_attribute("xml:lang") = kLanguage;

  pugi::xml_node metadata = package.append_child("metadata");
  metadata.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
  // The id given to the identifier element is the one named by the package's unique-identifier
  // attribute, which ties the two together.
  appendText(metadata, "dc:identifier", identifier).append_attribute("id") = kIdentifierId;
  appendText(metadata, "dc:title", book.title);
  if (!book.author.empty()) appendText(metadata, "dc:creator", book.author);
  appendText(metadata, "dc:language", kLanguage);
  if (!book.intro.empty()) appendText(metadata, "dc:description", book.intro);
  if (!book.sourceUrl.empty()) appendText(metadata, "dc:source", book.sourceUrl);
  // The last-modified time, written as an EPUB 3 dcterms:modified meta.
  appendText(metadata, "meta", utcTimestamp(book.modified)).append_attribute("property") = "dcterms:modified";
  if (book.cover) {
    // Readers of the older format find the cover by this name.
    pugi::xml_node cover = metadata.append_child("meta");
    cover.append_attribute("name") = "cover";
    cover.append_attribute("content") = kCoverName;
  }

  pugi::xml_node manifest = package.append_child("manifest");
  auto item = [&manifest](const std::string& file, const char* mediaType, const char* properties) {
    pugi::xml_node element = manifest.append_child("item");
    element.append_attribute("id") = itemId(file).c_str();
    element.append_attribute("href") = file.c_str();
    element.append_attribute("media-type") = mediaType;
    if (properties != nullptr) element.append_attribute("properties") = properties;
  };
  // The navigation page carries the "nav" property that marks it as the table of contents, and the
  // cover picture carries "cover-image".
  item(kNavigation, kXhtmlType, "nav");
  item(kNcx, "application/x-dtbncx+xml", nullptr);
  for (const ContentsEntry& entry : contents) item(entry.file, kXhtmlType, nullptr);
  if (book.cover) item(coverFile(book), book.cover->mediaType.c_str(), "cover-image");

  pugi::xml_node spine = package.append_child("spine");
  // The spine's toc attribute names the NCX item by the same id that item() gave it.
  spine.append_attribute("toc") = itemId(kNcx).c_str();
  auto itemref = [&spine](const std::string& file) {
    spine.append_child("itemref").append_attribute("idref") = itemId(file).c_str();
  };
  // contents is never empty, because renderEpub always puts the title page first. The reading
  // order is therefore title page, table of contents, then the chapters in order.
  itemref(contents.front().file);  // the title page
  itemref(kNavigation);
  for (std::size_t i = 1; i < contents.size(); ++i) itemref(contents[i].file);
  return serialized(document);
}

std::string containerDocument() {
  pugi::xml_document document;
  pugi::xml_node container = startRoot(document, "container", "urn:oasis:names:tc:opendocument:xmlns:container", "1.0");
  pugi::xml_node rootfile = container.append_child("rootfiles").append_child("rootfile");
  rootfile.append_attribute("full-path") = (std::string(kPackageFolder) + kPackageFile).c_str();
  rootfile.append_attribute("media-type") = "application/oebps-package+xml";
  return serialized(document);
}

}  // namespace

std::string epubChapterFileName(std::int64_t position) {
  char name[48];
  // Pads to at least four digits: position 7 gives "chapter0007.xhtml", and larger numbers simply
  // grow longer. 48 bytes hold the name with any long long value.
  std::snprintf(name, sizeof name, "chapter%04lld.xhtml", static_cast<long long>(position));
  return name;
}

Status renderEpub(const ExportBook& book, std::string& bytes) {
  const std::optional<std::string> uuid = urlUuid(book.sourceUrl);
  // Fails before any document is built, so `bytes` is only written through writeZipArchive.
  if (!uuid) return Status::failure("cannot make the book's identifier: SHA-1 is not available");
  const std::string identifier = "urn:uuid:" + *uuid;

  // The title page first, then the chapters in reading order.
  std::vector<ContentsEntry> contents;
  contents.reserve(book.chapters.size() + 1);
  // The title page sits at index 0, so chapter i is contents[i + 1]; the loop that packs the
  // chapter pages below relies on this offset.
  contents.push_back({kTitlePage, book.title});
  for (const ExportChapter& chapter : book.chapters)
    contents.push_back({epubChapterFileName(chapter.position), chapter.title});

  // Every document is made before the archive, which refers to their bytes until it is written.
  struct File {
    std::string name;
    std::string bytes;
  };
  std::vector<File> files;
  // Six besides the chapters: container, package, navigation, NCX, title page and a possible
  // cover.
  files.reserve(book.chapters.size() + 6);
  files.push_back({"META-INF/container.xml", containerDocument()});
  auto packaged = [](const std::string& name) { return std::string(kPackageFolder) + name; };
  files.push_back({packaged(kPackageFile), packageDocument(book, identifier, contents)});
  files.push_back({packaged(kNavigation), navigationPage(contents)});
  files.push_back({packaged(kNcx), ncx(book, identifier, contents)});
  files.push_back({packaged(kTitlePage), titlePage(book)});
  for (std::size_t i = 0; i < book.chapters.size(); ++i) {
    files.push_back({packaged(contents[i + 1].file), chapterPage(book.chapters[i])});
  }
  if (book.cover) files.push_back({packaged(coverFile(book)), book.cover->bytes});

  std::vector<ZipEntry> entries;
  entries.reserve(files.size() + 1);
  // The mimetype entry comes first, as the EPUB container format requires, and it is the only
  // entry whose flag is false.
  entries.push_back({"mimetype", kMediaType, false});
  // The entries point at the bytes held in `files`, which is complete and not changed again before
  // the archive is written.
  for (const File& file : files) entries.push_back({file.name, file.bytes, true});
  return writeZipArchive(entries, book.modified, bytes);
}

}  // namespace nc
