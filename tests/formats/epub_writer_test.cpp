/*
 * Renders export books to EPUB and checks the result three ways. epubcheck must report no message
 * at all, libzip unpacks the archive, and pugixml parses its XML documents so they can be compared
 * with what the same ExportBook predicts. Books come from an in-memory library seeded through the
 * support helpers and are read back with readExportBook, so chapters are left out by their state
 * before rendering. The cases cover hard characters, a cover picture, two thousand chapters, and
 * byte-identical output with the mimetype entry stored first.
 */
#include "formats/epub_writer.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/name_uuid.h"
#include "formats/xml_text.h"
#include "tests/download/temp_dir.h"
#include "tests/formats/epub_support.h"
#include "tests/support/library_seed.h"

namespace nc {
namespace {

using testing::chapterText;
using testing::ZipFile;

// The UTF-8 replacement character, which stands in the expected text for each character a document
// cannot hold.
const std::string kReplacement = "\xEF\xBF\xBD";

// A book holding every hard case: markup characters in each text, emoji and CJK Extension B,
// a chapter without title, one without text, characters no document can hold, invalid UTF-8,
// and chapters left out (failed, never fetched).
testing::BookSetup richBook() {
  testing::BookSetup book;
  book.url = "https://site/b/7/?a=1&b=<2>";
  book.title = "<书> & “引号” 'single' \"double\"";
  book.directoryName = "_书_ & “引号” 'single' _double_";
  book.author = "作者 & <某>";
  // The CR LF here is expected back as LF, and the trailing \x01 as a replacement, in
  // dc:description.
  book.intro = "第一行 <b>简介</b> &amp;\r\n第二行😀\n\n第三行 𠀀\x01";
  // Seven chapters at positions 1 to 7. The failed one (4) and the pending one (6) are not
  // exported, so the book keeps five, and the fetched chapter with bad characters is position 5.
  book.chapters = {
      testing::written("第一章 <开始> & \"引\"",
                       chapterText({"　　A < B && C > D", "emoji 😀👨‍👩‍👧 and 𠀀𪚥𫠝",
                                    "]]> <![CDATA[ x ]]> <!-- -->", "&lt; stays &amp; literal"})),
      testing::written("", chapterText({"无标题"}), "2"),
      testing::written("空章", ""),
      testing::failed("HTTP 503"),
      testing::fetched("控制\x01字符\x7F", chapterText({"bad \x01\x08 ctrl", "nonchar \xEF\xBF\xBE \xEF\xBF\xBF",
                                                        "invalid \xFF\xC0 bytes", "C1 \xC2\x85"})),
      testing::pending(),
      testing::written("末章", chapterText({"最后一段。"})),
  };
  return book;
}

// Seeds a fresh in-memory library and reads the book back. When the library does not open, the
// failure is recorded and an empty book is returned, so the caller's chapter-count check fails
// instead of crashing.
ExportBook exportOf(const testing::BookSetup& setup) {
  auto library = testing::libraryOf(BookLibrary::openInMemory());
  EXPECT_TRUE(library);
  ExportBook book;
  if (!library) return book;
  const LibraryBook recorded = testing::addBook(*library, setup);
  const Status read = readExportBook(*library, recorded, book);
  EXPECT_TRUE(read.isOk()) << read.reason();
  return book;
}

std::vector<ZipFile> unpacked(const std::string& epub) {
  std::vector<ZipFile> files;
  EXPECT_TRUE(testing::readZip(epub, files)) << "the EPUB is not a readable zip archive";
  return files;
}

// An absent entry yields the "<missing>" text, which does not parse, so the failure names the
// entry that is lacking.
pugi::xml_document parsed(const std::vector<ZipFile>& files, const std::string& name) {
  pugi::xml_document document;
  const std::string bytes = testing::zipEntry(files, name);
  const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
  EXPECT_TRUE(result) << name << ": " << result.description();
  return document;
}

// The EPUB is written into a fresh temporary directory. The ASSERT on ran returns only from this
// helper, and the test goes on to its own checks.
void expectEpubcheckPasses(const std::string& epub, const std::string& name) {
  testing::TempDir dir;
  const testing::EpubcheckVerdict verdict = testing::runEpubcheck(epub, std::filesystem::path(dir.path()) / name);
  ASSERT_TRUE(verdict.ran) << verdict.failure;
  EXPECT_EQ(verdict.exitStatus, 0) << verdict.output;
  EXPECT_NE(verdict.output.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << verdict.output;
}

// One table-of-contents entry: the document it opens and its label.
using Entry = std::pair<std::string, std::string>;

// The title page, then every chapter of the book in reading order.
std::vector<Entry> expectedContents(const ExportBook& book) {
  // Labels are compared after documentText, so a title with replaced characters still matches.
  std::vector<Entry> entries{{"title.xhtml", documentText(book.title)}};
  for (const ExportChapter& chapter : book.chapters) {
    entries.emplace_back(epubChapterFileName(chapter.position), documentText(chapter.title));
  }
  return entries;
}

// The navigation document, the NCX and the spine each list the title page and every chapter in
// reading order, and every document they name is in the package.
void expectContentsInOrder(const std::vector<ZipFile>& files, const ExportBook& book) {
  const std::vector<Entry> expected = expectedContents(book);

  std::vector<Entry> navigation;
  const pugi::xml_document nav = parsed(files, "OEBPS/nav.xhtml");
  // pugixml has no namespace support, so epub:type is matched as a literal attribute name.
  for (const pugi::xpath_node& link : nav.select_nodes("/html/body/nav[@epub:type='toc']/ol/li/a")) {
    navigation.emplace_back(link.node().attribute("href").value(), link.node().text().get());
  }
  EXPECT_EQ(navigation, expected);

  std::vector<Entry> points;
  const pugi::xml_document ncx = parsed(files, "OEBPS/toc.ncx");
  int order = 0;
  for (const pugi::xpath_node& point : ncx.select_nodes("/ncx/navMap/navPoint")) {
    // playOrder must count 1, 2, 3 along the navPoints, with no gap.
    EXPECT_EQ(point.node().attribute("playOrder").as_int(), ++order);
    points.emplace_back(point.node().child("content").attribute("src").value(),
                        point.node().child("navLabel").child("text").text().get());
  }
  EXPECT_EQ(points, expected);

  const pugi::xml_document package = parsed(files, "OEBPS/content.opf");
  std::vector<std::string> spine;
  // Each spine itemref is resolved through the manifest to its href. An id with no manifest item
  // gives an empty href and so a mismatch.
  for (const pugi::xpath_node& itemref : package.select_nodes("/package/spine/itemref")) {
    const std::string id = itemref.node().attribute("idref").value();
    spine.push_back(
        package.select_node(("/package/manifest/item[@id='" + id + "']").c_str()).node().attribute("href").value());
  }
  // Unlike the two lists, the spine also holds nav.xhtml right after the title page. Index 0, the
  // title page, is already in place, so the loop starts at 1.
  std::vector<std::string> expectedSpine{"title.xhtml", "nav.xhtml"};
  for (std::size_t i = 1; i < expected.size(); ++i) expectedSpine.push_back(expected[i].first);
  EXPECT_EQ(spine, expectedSpine);
  for (const std::string& file : expectedSpine)
    EXPECT_NE(testing::zipEntry(files, "OEBPS/" + file), "<missing>") << file;
}

// A chapter document's heading and paragraphs, as a reader sees their text.
std::vector<std::string> chapterShown(const std::vector<ZipFile>& files, std::int64_t position) {
  std::vector<std::string> shown;
  const pugi::xml_document document = parsed(files, "OEBPS/" + epubChapterFileName(position));
  // Each child element of body becomes "name:text", taking only its first text child, so the
  // heading shows as "h2:..." and each paragraph as "p:...".
  for (pugi::xml_node node : document.child("html").child("body").children()) {
    shown.push_back(std::string(node.name()) + ":" + node.text().get());
  }
  return shown;
}

TEST(EpubWriterTest, BookOfEveryHardCasePassesEpubcheckAndReadsBackAsWritten) {
  const ExportBook book = exportOf(richBook());
  ASSERT_EQ(book.chapters.size(), 5u);
  std::string epub;
  ASSERT_TRUE(renderEpub(book, epub).isOk());
  expectEpubcheckPasses(epub, "rich.epub");

  const std::vector<ZipFile> files = unpacked(epub);
  expectContentsInOrder(files, book);
  EXPECT_EQ(chapterShown(files, 1),
            (std::vector<std::string>{"h2:第一章 <开始> & \"引\"", "p:　　A < B && C > D",
                                      "p:emoji 😀👨‍👩‍👧 and 𠀀𪚥𫠝",
                                      "p:]]> <![CDATA[ x ]]> <!-- -->", "p:&lt; stays &amp; literal"}));
  // A chapter with an empty title is headed by its position, here 2. The empty chapter 3 has its
  // heading and no paragraph.
  EXPECT_EQ(chapterShown(files, 2), (std::vector<std::string>{"h2:2", "p:无标题"}));
  EXPECT_EQ(chapterShown(files, 3), (std::vector<std::string>{"h2:空章"}));
  const std::string r = kReplacement;
  // Position 5: each control character, DEL, noncharacter, invalid byte and C1 control becomes one
  // replacement, so "\x01\x08" gives two and "\xFF\xC0" gives two.
  EXPECT_EQ(chapterShown(files, 5),
            (std::vector<std::string>{"h2:控制" + r + "字符" + r, "p:bad " + r + r + " ctrl",
                                      "p:nonchar " + r + " " + r, "p:invalid " + r + r + " bytes", "p:C1 " + r}));

  const pugi::xml_document package = parsed(files, "OEBPS/content.opf");
  const pugi::xml_node metadata = package.child("package").child("metadata");
  EXPECT_EQ(std::string(metadata.child("dc:title").text().get()), book.title);
  EXPECT_EQ(std::string(metadata.child("dc:creator").text().get()), "作者 & <某>");
  // The intro's CR LF reads as LF, the tags stay as text, and the trailing \x01 is replaced.
  EXPECT_EQ(std::string(metadata.child("dc:description").text().get()),
            "第一行 <b>简介</b> &amp;\n第二行😀\n\n第三行 𠀀" + r);
  EXPECT_EQ(std::string(metadata.child("dc:language").text().get()), "zh");
  // The identifier comes from the source URL, so the same book gets the same identifier on every
  // render.
  EXPECT_EQ(std::string(metadata.child("dc:identifier").text().get()), "urn:uuid:" + urlUuid(book.sourceUrl).value());
}

TEST(EpubWriterTest, ACoverPictureIsTheBooksCoverImageAndPassesEpubcheck) {
  // The picture's 68 bytes are passed with their length, because they hold NUL bytes that would
  // end a plain C string.
  ExportBook book = exportOf(richBook());
  // The smallest PNG there is: one transparent pixel.
  const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
      "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x02\x00"
      "\x00\x05\x00\x01\x7a\x5e\xab\x3f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      68);
  // The picture must be accepted as a cover image. Its bytes must then come back unchanged as
  // OEBPS/cover.png, marked cover-image with type image/png.
  Result<CoverImage> cover = coverImageOf(png);
  ASSERT_TRUE(cover.isOk()) << cover.reason();
  book.cover = std::move(cover).value();
  std::string epub;
  ASSERT_TRUE(renderEpub(book, epub).isOk());
  expectEpubcheckPasses(epub, "cover.epub");
  const std::vector<ZipFile> files = unpacked(epub);
  EXPECT_EQ(testing::zipEntry(files, "OEBPS/cover.png"), png);
  const pugi::xml_document package = parsed(files, "OEBPS/content.opf");
  const pugi::xml_node item = package.select_node("/package/manifest/item[@properties='cover-image']").node();
  EXPECT_EQ(std::string(item.attribute("href").value()), "cover.png");
  EXPECT_EQ(std::string(item.attribute("media-type").value()), "image/png");
}

TEST(EpubWriterTest, BookOfTwoThousandChaptersPassesEpubcheckAndListsThemAllInOrder) {
  const ExportBook book = exportOf(testing::longBook(2000));
  ASSERT_EQ(book.chapters.size(), 2000u);
  std::string epub;
  ASSERT_TRUE(renderEpub(book, epub).isOk());
  expectEpubcheckPasses(epub, "long.epub");
  expectContentsInOrder(unpacked(epub), book);
}

// modified is fixed, so the two renders differ only in the time zone they run under.
TEST(EpubWriterTest, SameBookGivesTheSameBytesWithTheMimetypeStoredFirst) {
  ExportBook book;
  book.title = "书";
  book.sourceUrl = "https://site/b/1/";
  book.modified = 1709210096;  // 2024-02-29 12:34:56 UTC
  book.chapters = {{1, "一", chapterText({"甲"})}, {3, "三", chapterText({"丙"})}};
  std::string first;
  ASSERT_TRUE(renderEpub(book, first).isOk());
  // Neither the clock nor the time zone finds its way into the file.
  const char* zone = std::getenv("TZ");
  // The previous TZ is kept and restored afterwards, or removed when it was unset, so later tests
  // run under the zone they started with.
  const std::string savedZone = zone != nullptr ? zone : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  std::string second;
  ASSERT_TRUE(renderEpub(book, second).isOk());
  if (zone != nullptr) {
    ::setenv("TZ", savedZone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(first, second);

  // The first local header: "PK\3\4", stored (method 0), name "mimetype", no extra field, and
  // the media type right after it, where readers look for it.
  ASSERT_GT(first.size(), 58u);
  // Reads a little-endian 16-bit field at the given offset of the local header.
  auto field = [&first](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(first[at]) | static_cast<unsigned char>(first[at + 1])
                                                                             << 8);
  };
  EXPECT_EQ(first.substr(0, 4), std::string("PK\x03\x04"));
  // Offsets 8, 26 and 28 hold the method, name length and extra length. The name starts at 30, so
  // 8 name bytes plus 20 media-type bytes end at 58.
  EXPECT_EQ(field(8), 0u);
  EXPECT_EQ(field(26), 8u);
  EXPECT_EQ(field(28), 0u);
  EXPECT_EQ(first.substr(30, 28), "mimetypeapplication/epub+zip");

  const std::vector<ZipFile> files = unpacked(first);
  ASSERT_FALSE(files.empty());
  // Only the first entry may be stored; from index 1 on, each must be deflated.
  for (std::size_t i = 1; i < files.size(); ++i) EXPECT_EQ(files[i].method, ZIP_CM_DEFLATE) << files[i].name;
  const pugi::xml_document package = parsed(files, "OEBPS/content.opf");
  // The fixed modified time comes out in UTC with a Z suffix, whatever TZ was.
  EXPECT_EQ(std::string(package.select_node("//meta[@property='dcterms:modified']").node().text().get()),
            "2024-02-29T12:34:56Z");
  EXPECT_EQ(package.child("package").child("metadata").child("dc:creator"), pugi::xml_node());  // no author
}

}  // namespace
}  // namespace nc
