/*
 * Generates the JSON-driven fixture site: category pages, listing JSON, book index pages, chapter
 * pages, the home page and the notice JSON, all rebuilt from ContentOptions on each call. A local
 * splitmix64-style Random, keyed by the seed and a draw number (1 for books, 2 for chapter titles,
 * 3 for paragraphs), picks whole UTF-8 characters from fixed pools, so the same options give the
 * same text. When hostileTitles is on, a few book titles and one chapter title are replaced.
 * makePng assembles a small uncompressed PNG by hand for covers.
 */
#include "demo-site/novel_site_content.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "demo-site/seeded_random.h"

namespace nc::demo {
namespace {

constexpr std::array<const char*, kCategoryCount> kCategorySlugs = {"xuanhuan", "wuxia", "dushi",  "lishi", "wangyou",
                                                                    "kehuan",   "mm",    "finish", "top"};
constexpr std::array<const char*, kCategoryCount> kCategoryNames = {"玄幻", "武侠", "都市", "历史",  "网游",
                                                                    "科幻", "女生", "完本", "排行榜"};

constexpr std::string_view kTitleCharacters =
    "天地玄黄宇宙洪荒日月星辰龙凤云风雷火山河剑刀仙魔神妖灵王帝尊道心梦城江湖海夜雪花月影血战破苍穹九州"
    "长生诀传奇录记纪元万古凌霄逍遥无双独步";
constexpr std::string_view kNameCharacters = "子明华强伟芳秀英杰涛俊峰磊玉兰婷云飞宇轩浩然晨阳";
constexpr std::string_view kSurnames = "李王张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗";
constexpr std::string_view kTextCharacters =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
    "而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把"
    "性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质"
    "气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活";

// Splits by the lead byte's sequence length (4, 3, 2 or 1 bytes), so a pick from the pools never
// cuts a character in half.
std::vector<std::string> splitCharacters(std::string_view utf8) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    characters.emplace_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

const std::vector<std::string>& titleCharacters() {
  // Each pool is split once, on first use; function-local statics are initialised thread-safely
  // since C++11, so concurrent callers share one vector.
  static const std::vector<std::string> characters = splitCharacters(kTitleCharacters);
  return characters;
}
const std::vector<std::string>& nameCharacters() {
  static const std::vector<std::string> characters = splitCharacters(kNameCharacters);
  return characters;
}
const std::vector<std::string>& surnames() {
  static const std::vector<std::string> characters = splitCharacters(kSurnames);
  return characters;
}
const std::vector<std::string>& textCharacters() {
  static const std::vector<std::string> characters = splitCharacters(kTextCharacters);
  return characters;
}

// A small deterministic generator (splitmix64) seeded from the site seed and a few keys.
class Random {
 public:
  // The seed and the keys are placed in different bit ranges (a shifted by 40, b by 20, c
  // unshifted) and XORed into the starting state.
  Random(std::uint32_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0)
      : state_(seed * kGoldenGamma ^ (a << 40) ^ (b << 20) ^ c) {}

  std::uint64_t next() { return splitMix(state_ += kGoldenGamma); }
  // below needs a positive bound, so pick needs a non-empty vector.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  const std::string& pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }

 private:
  std::uint64_t state_;
};

// Concatenates `count` picks; a count of 0 yields an empty string.
std::string words(Random& random, const std::vector<std::string>& from, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += random.pick(from);
  return text;
}

// Titles of the first books of the first listing page when hostile titles are on.
std::optional<std::string> hostileTitle(int bookId) {
  // Titles holding a slash, a colon and question mark, a bare "..", characters such as < > | * and
  // quotes, and control bytes, for books 2 to 6 only; other books keep their generated titles.
  switch (bookId) {
    case 2:
      return "斗破/苍穹";
    case 3:
      return "风云:再起?";
    case 4:
      return "..";
    case 5:
      return "魔<法>|师*\"传\"";
    case 6:
      return std::string("控制\x01字符\x1F书");
    default:
      return std::nullopt;
  }
}

// With hostile titles on, book 1's chapter 3 takes chapter 2's title, so two chapters share one
// name.
constexpr int kRepeatedTitleBook = 1;
constexpr int kRepeatedTitleChapter = 3;  // repeats the title of chapter 2

// About the length of one index line ("<dd><a href =...>第12章 ...</a></dd>"), to size the page once.
constexpr std::size_t kIndexLineBytes = 80;

void appendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// Replaces only <, > and &; quotes and every other byte are copied as they are.
std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Bitwise CRC-32 with the reflected polynomial used for PNG chunk checksums, one byte and eight
// shifts at a time without a table.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Adler-32 of the uncompressed data, which zlib appends after the deflate blocks; 65521 is the
// largest prime below 2^16.
std::uint32_t adler32(std::string_view bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// PNG lengths, dimensions and checksums and the zlib Adler-32 are stored most significant byte
// first.
void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A PNG chunk: the data length, then type and data, then a CRC taken over type and data together
// but not the length.
void appendChunk(std::string& png, std::string_view type, std::string_view data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type) + std::string(data);
  png += typed;
  appendBigEndian(png, crc32(typed));
}

}  // namespace

NovelSiteContent::NovelSiteContent(ContentOptions options) : options_(std::move(options)) {}

std::string NovelSiteContent::categoryPath(int sortId) {
  // sortid runs 1..kCategoryCount; for example, 2 gives "/wuxia/".
  if (sortId < 1 || sortId > kCategoryCount) return {};
  // Appended step by step: "/" + std::string(...) draws a false -Wrestrict from GCC 12 at -O3.
  std::string path = "/";
  path += kCategorySlugs[static_cast<std::size_t>(sortId - 1)];
  path += '/';
  return path;
}

// Compares the whole path with each category path, so "/wuxia" without its trailing slash gives 0.
int NovelSiteContent::sortIdOfCategoryPath(const std::string& path) {
  for (int sortId = 1; sortId <= kCategoryCount; ++sortId) {
    if (categoryPath(sortId) == path) return sortId;
  }
  return 0;
}

int NovelSiteContent::bookCount() const {
  // Books are numbered across all categories, pagesPerCategory*booksPerPage per category.
  return kCategoryCount * options_.pagesPerCategory * options_.booksPerPage;
}

int NovelSiteContent::chapterCount(int bookId) const {
  if (bookId < 1 || bookId > bookCount()) return 0;
  int chapters = options_.chaptersPerBook + options_.addedChapters;
  if (auto grown = options_.grownBooks.find(bookId); grown != options_.grownBooks.end()) {
    chapters += grown->second;
  }
  // Negative added chapters can bring the count down to 0 but not below; there is no upper cap
  // here.
  return std::max(chapters, 0);
}

std::string NovelSiteContent::bookPath(int bookId) {
  return "/book/" + std::to_string(bookId) + "/";
}

std::string NovelSiteContent::chapterPath(int bookId, int chapter) {
  return bookPath(bookId) + std::to_string(chapter) + ".html";
}

std::optional<ListingEntry> NovelSiteContent::book(int bookId) const {
  if (bookId < 1 || bookId > bookCount()) return std::nullopt;
  // Draw 1 keyed by the book id: the title takes 2-4 characters, the author a surname plus 1-2
  // name characters, and the intro 20-39 characters, in that order from one generator.
  Random random(options_.seed, 1, static_cast<std::uint64_t>(bookId));
  ListingEntry entry;
  entry.bookId = bookId;
  entry.urlList = bookPath(bookId);
  entry.title = words(random, titleCharacters(), 2 + random.below(3));
  if (options_.hostileTitles) {
    // The hostile title replaces the drawn one only after the draw, so the author's draws are
    // unchanged, while the intro below quotes the hostile title.
    if (std::optional<std::string> hostile = hostileTitle(bookId)) entry.title = *hostile;
  }
  entry.author = random.pick(surnames()) + words(random, nameCharacters(), 1 + random.below(2));
  entry.intro = "《" + entry.title + "》：" + words(random, textCharacters(), 20 + random.below(20)) + "。";
  return entry;
}

std::vector<ListingEntry> NovelSiteContent::listing(int sortId, int page) const {
  std::vector<ListingEntry> entries;
  if (sortId < 1 || sortId > kCategoryCount || page < 1 || page > options_.pagesPerCategory) return entries;
  // Same numbering as bookCount: sortid 2 and page 3, with 5 pages of 10, give ((1*5) + 2)*10 + 1
  // = 71.
  int first = ((sortId - 1) * options_.pagesPerCategory + (page - 1)) * options_.booksPerPage + 1;
  // Every id here lies within 1..bookCount because sortid and page were bounds-checked above, so
  // book() returns a value to dereference.
  for (int i = 0; i < options_.booksPerPage; ++i) entries.push_back(*book(first + i));
  return entries;
}

std::string NovelSiteContent::chapterTitle(int bookId, int chapter) const {
  // The recursion goes one level deep, because chapter 2 does not meet the condition.
  if (options_.hostileTitles && bookId == kRepeatedTitleBook && chapter == kRepeatedTitleChapter) {
    return chapterTitle(bookId, chapter - 1);
  }
  Random random(options_.seed, 2, static_cast<std::uint64_t>(bookId), static_cast<std::uint64_t>(chapter));
  return "第" + std::to_string(chapter) + "章 " + words(random, titleCharacters(), 2 + random.below(4));
}

std::vector<std::string> NovelSiteContent::chapterParagraphs(int bookId, int chapter) const {
  std::vector<std::string> paragraphs;
  for (int k = 1; k <= options_.paragraphsPerChapter; ++k) {
    // Each paragraph gets its own generator, keyed by book and chapter packed into one key and by
    // the paragraph number, so paragraphs are independent of one another.
    Random random(options_.seed, 3, static_cast<std::uint64_t>(bookId) << 16 | static_cast<std::uint64_t>(chapter),
                  static_cast<std::uint64_t>(k));
    // Each paragraph starts with two full-width spaces of indentation.
    std::string paragraph = "　　";
    for (int i = 0; i < options_.paragraphChars; ++i) {
      paragraph += random.pick(textCharacters());
      // A full-width comma follows every 13th character unless that character is the last: with 30
      // characters, commas follow the 13th and 26th, and a full stop ends the paragraph.
      if (i % 13 == 12 && i + 1 < options_.paragraphChars) paragraph += "，";
    }
    paragraph += "。";
    paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

std::string NovelSiteContent::categoryPage(int sortId) const {
  // No bounds check here: sortId must lie in 1..kCategoryCount or the array index goes out of
  // range.
  std::string name = kCategoryNames[static_cast<std::size_t>(sortId - 1)];
  // The page carries only the sortid in data-sortid and an empty list div, with no entries of its
  // own.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name + "小说</title></head>\n<body><h1>" +
         name + "</h1><div id=\"list\" data-sortid=\"" + std::to_string(sortId) + "\"></div></body></html>\n";
}

// Gives "[]" for an out-of-range sortid or page, since listing() is then empty; lastchapter is the
// chapter count, which is also the number of the last chapter.
std::string NovelSiteContent::listingJson(int sortId, int page) const {
  std::string json = "[";
  bool first = true;
  for (const ListingEntry& entry : listing(sortId, page)) {
    if (!first) json += ",";
    first = false;
    json += "{\"articleid\":" + std::to_string(entry.bookId) + ",\"url_list\":";
    appendJsonString(json, entry.urlList);
    json += ",\"author\":";
    appendJsonString(json, entry.author);
    json += ",\"articlename\":";
    appendJsonString(json, entry.title);
    json += ",\"intro\":";
    appendJsonString(json, entry.intro);
    json += ",\"lastchapter\":" + std::to_string(chapterCount(entry.bookId)) + "}";
  }
  json += "]";
  return json;
}

std::string NovelSiteContent::indexPage(int bookId) const {
  std::optional<ListingEntry> entry = book(bookId);
  // An unknown book gives an empty page.
  if (!entry) return {};
  const int chapters = chapterCount(bookId);
  // The latest chapter name is the title of chapter `chapters`; for a book with 0 chapters, that
  // is the title of chapter 0.
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + htmlEscape(entry->title) +
                     "</title>\n<meta property=\"og:novel:author\" content=\"" + htmlEscape(entry->author) +
                     "\"/>\n<meta property=\"og:novel:latest_chapter_name\" content=\"" +
                     htmlEscape(chapterTitle(bookId, chapters)) + "\"/>\n</head>\n<body>\n<div id=\"list\"><dl>\n";
  // Reserves about kIndexLineBytes per chapter, so a long index is built without repeated
  // reallocation.
  page.reserve(page.size() + static_cast<std::size_t>(chapters) * kIndexLineBytes);
  for (int chapter = 1; chapter <= chapters; ++chapter) {
    page += "<dd><a href =\"";
    page += chapterPath(bookId, chapter);
    page += "\">";
    page += htmlEscape(chapterTitle(bookId, chapter));
    page += "</a></dd>\n";
  }
  page += "</dl></div>\n</body></html>\n";
  return page;
}

std::string NovelSiteContent::chapterPage(int bookId, int chapter) const {
  // Empty for a chapter outside 1..chapterCount, which also covers unknown books, whose count is
  // 0.
  if (chapter < 1 || chapter > chapterCount(bookId)) return {};
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                     htmlEscape(chapterTitle(bookId, chapter)) + "</title></head>\n<body>\n<div class=\"bookname\">" +
                     "<span class=\"title\">" + chapterTitle(bookId, chapter) + "</span></div>\n<div id=\"content\">\n";
  for (const std::string& paragraph : chapterParagraphs(bookId, chapter)) {
    // Each paragraph is wrapped in a pair of <br /> tags on each side, one paragraph per line.
    page += "<br /><br />" + paragraph + "<br /><br />\n";
  }
  page += "</div>\n</body></html>\n";
  return page;
}

std::string NovelSiteContent::homePage() {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>小说演示站</title></head>\n<body><ul>\n";
  for (int sortId = 1; sortId <= kCategoryCount; ++sortId) {
    page += "<li><a href=\"" + categoryPath(sortId) + "\">" + kCategoryNames[static_cast<std::size_t>(sortId - 1)] +
            "</a></li>\n";
  }
  page += "</ul></body></html>\n";
  return page;
}

// A non-empty rawBody is returned verbatim, ignoring every other field and the origin.
std::string NovelSiteContent::noticeJson(const NoticeOptions& notice, const std::string& origin) {
  if (!notice.rawBody.empty()) return notice.rawBody;
  // Appends `"name":value` (after a comma unless it is the first member), unless the value is kAbsent.
  auto member = [](std::string& json, bool& first, std::string_view name, const std::string& value) {
    // kAbsent drops the member entirely; "json-true" and "json-false" become JSON booleans, and
    // any other value becomes a JSON string.
    if (value == kAbsent) return;
    if (!first) json.push_back(',');
    first = false;
    appendJsonString(json, name);
    json.push_back(':');
    if (value == "json-true") {
      json += "true";
    } else if (value == "json-false") {
      json += "false";
    } else {
      appendJsonString(json, value);
    }
  };
  // The fallbacks are applied before member sees the value, so an empty link or picture field is
  // written as its URL under `origin`, never as an empty string.
  auto orDefault = [](const std::string& value, std::string fallback) { return value.empty() ? fallback : value; };
  std::string attributes = "{";
  bool first = true;
  member(attributes, first, "information", notice.information);
  member(attributes, first, "Check-for-updates", notice.updateText);
  member(attributes, first, "download_link", orDefault(notice.downloadLink, origin + "/download/"));
  member(attributes, first, "Picture_output 1", orDefault(notice.pictureUrl1, origin + kPicturePath1));
  member(attributes, first, "Picture_output 2", orDefault(notice.pictureUrl2, origin + kPicturePath2));
  attributes += "}";

  // The top level holds "date", with the three optional members and then Attributes; the comma
  // before Attributes is added only when one of them was written.
  std::string json = "{\"date\":{";
  first = true;
  member(json, first, "version_number", notice.version);
  member(json, first, "Picture_on", notice.pictureOn);
  member(json, first, "debug", notice.debug);
  if (!first) json.push_back(',');
  json += "\"Attributes\":" + attributes + "}}";
  return json;
}

// Builds a size×size 8-bit RGB image: a 2-pixel dark grey border around a square of `rgb`. Each
// row starts with filter byte 0, so raw holds size*(1 + 3*size) bytes; size 32 gives 32*97 = 3104.
std::string makePng(int size, std::uint32_t rgb) {
  std::string raw;  // filter byte 0 and RGB pixels per row
  for (int y = 0; y < size; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < size; ++x) {
      bool border = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
      std::uint32_t colour = border ? 0x404040u : rgb;
      raw.push_back(static_cast<char>((colour >> 16) & 0xFF));
      raw.push_back(static_cast<char>((colour >> 8) & 0xFF));
      raw.push_back(static_cast<char>(colour & 0xFF));
    }
  }
  std::string zlib = "\x78\x01";  // deflate, stored blocks
  // Stored deflate blocks hold at most 65535 bytes each; the `at == 0` test makes empty data still
  // produce one final empty block. The 3104 bytes of a cover fit in one block marked final.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + length >= raw.size();
    // Block header byte: bit 0 marks the final block, and the zero type bits mean a stored block.
    zlib.push_back(last ? '\x01' : '\x00');
    zlib.push_back(static_cast<char>(length & 0xFF));
    zlib.push_back(static_cast<char>(length >> 8));
    // LEN and then NLEN, each little-endian as deflate requires, with NLEN the one's complement of
    // LEN.
    zlib.push_back(static_cast<char>(~length & 0xFF));
    zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
    zlib.append(raw, at, length);
    at += length;
    if (last) break;
  }
  appendBigEndian(zlib, adler32(raw));
  std::string header;
  appendBigEndian(header, static_cast<std::uint32_t>(size));
  appendBigEndian(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  // The PNG signature, then the header, image-data and end chunks in the order PNG requires.
  std::string png = "\x89PNG\r\n\x1A\n";
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", zlib);
  appendChunk(png, "IEND", "");
  return png;
}

}  // namespace nc::demo
