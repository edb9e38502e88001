/*
 * Checks that decodePage turns the bytes of a Chinese page into UTF-8 text and reports which
 * character set it used and where it learned it: a byte-order mark, the Content-Type header, a
 * meta tag in the page's head, or detection from the bytes. Each page is built by page() and
 * written into its encoding by encoded(), which uses the system's iconv, so the expected bytes
 * never come from the code under test. decodeCharset and contentTypeCharset are also tested on
 * their own for invalid bytes, unknown names and header parsing, and a decoded page is finally
 * parsed as HTML.
 */
#include "html/page_charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "html/declared_charset.h"
#include "tests/html/novel_page.h"

namespace nc {
namespace {

constexpr std::string_view kSimplified =
    "<p>第一章 山雨欲来</p><p>　　清晨的薄雾还没有散去，少年已经背着行囊走出了村口。他回头望了一眼炊烟袅袅的屋顶，"
    "心中默默念着母亲的叮嘱。</p><p>　　“走吧，”老人说，“路还长着呢。”</p>";
constexpr std::string_view kTraditional =
    "<p>第一章 山雨欲來</p><p>　　清晨的薄霧還沒有散去，少年已經背著行囊走出了村口。他回頭望了一眼炊煙裊裊的屋頂，"
    "心中默默念著母親的叮囑。</p><p>　　「走吧，」老人說，「路還長著呢。」</p>";
// U+20000 and U+2A6D6 are outside GBK: GB18030 writes them in four bytes.
constexpr std::string_view kBeyondGbk = "<p>罕见字：\xF0\xA0\x80\x80\xF0\xAA\x9B\x96，常见字：中文。</p>";

// `utf8` in `charset`, by the system's converter (the test's reference, independent of html/).
std::string encoded(std::string_view utf8, const char* charset) {
  // iconv_open takes the target set first and the source second, so this converts from UTF-8 into
  // `charset`.
  iconv_t converter = iconv_open(charset, "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << charset;
  // Four output bytes per input byte is enough: every UTF-8 character takes at least one byte, and
  // none of the target sets writes a character in more than four.
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* at = out.data();
  std::size_t outLeft = out.size();
  // One call converts the whole input; a character the target set cannot write makes it return -1
  // and fails the test.
  EXPECT_NE(iconv(converter, &in, &inLeft, &at, &outLeft), static_cast<std::size_t>(-1)) << charset;
  iconv_close(converter);
  // outLeft is the unused tail of the buffer, so this keeps only the converted bytes.
  out.resize(out.size() - outLeft);
  return out;
}

// The head text comes before the title, so a meta tag in it is the first thing in <head>, inside
// the window decodePage searches.
std::string page(std::string_view head, std::string_view body) {
  return "<html><head>" + std::string(head) + "<title>t</title></head><body>" + std::string(body) + "</body></html>";
}

TEST(PageCharsetTest, DecodesChinesePagesDeclaredOrNot) {
  struct Case {
    const char* what;
    std::string_view text;  // UTF-8
    const char* encoding;   // how the page's bytes are written
    const char* head;
    const char* contentType;
    const char* charset;  // what decodePage reports
    CharsetSource source;
  };
  // A gbk or gb2312 label is reported as GB18030, so characters beyond GBK still decode on a page
  // that says GBK. An unknown meta label is skipped and the bytes are detected instead, while an
  // unknown label in the Content-Type fails (see OnlyAnUnknownNameFails).
  const Case cases[] = {
      {"GBK, <meta charset>", kSimplified, "GBK", "<meta charset=\"gbk\">", "", "GB18030", CharsetSource::metaTag},
      {"GBK, http-equiv meta", kSimplified, "GBK",
       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=gb2312\">", "", "GB18030",
       CharsetSource::metaTag},
      {"GBK, undeclared", kSimplified, "GBK", "", "", "GB18030", CharsetSource::detected},
      {"GB18030, by Content-Type", kBeyondGbk, "GB18030", "", "text/html; charset=GB18030", "GB18030",
       CharsetSource::contentType},
      {"GB18030 read for a page that says GBK", kBeyondGbk, "GB18030", "<meta charset='GBK' />", "", "GB18030",
       CharsetSource::metaTag},
      {"Big5, <meta charset>", kTraditional, "BIG5", "<meta charset=big5>", "", "BIG5", CharsetSource::metaTag},
      {"Big5, undeclared", kTraditional, "BIG5", "", "", "BIG5", CharsetSource::detected},
      {"UTF-8, undeclared", kSimplified, "UTF-8", "", "", "UTF-8", CharsetSource::detected},
      {"a few UTF-8 characters and an emoji, undeclared", "笑😀", "UTF-8", "", "", "UTF-8", CharsetSource::detected},
      {"UTF-8, Content-Type wins over the meta", kSimplified, "UTF-8", "<meta charset=gbk>",
       "text/html;charset=\"utf-8\"", "UTF-8", CharsetSource::contentType},
      {"a meta inside a comment is no declaration", kSimplified, "UTF-8", "<!-- <meta charset=big5> -->", "", "UTF-8",
       CharsetSource::detected},
      {"an unknown meta name is passed over", kSimplified, "GBK", "<meta charset=x-no-such-set>", "", "GB18030",
       CharsetSource::detected},
      {"a meta saying UTF-16 means UTF-8", kSimplified, "UTF-8", "<meta charset=utf-16le>", "", "UTF-8",
       CharsetSource::metaTag},
  };
  for (const Case& c : cases) {
    std::string bytes = encoded(page(c.head, c.text), c.encoding);
    Result<DecodedPage> decoded = decodePage(bytes, c.contentType);
    ASSERT_TRUE(decoded.isOk()) << c.what << ": " << decoded.reason();
    EXPECT_EQ(decoded->charset, c.charset) << c.what;
    EXPECT_EQ(decoded->source, c.source) << c.what;
    // The decoded text equals the UTF-8 page it was made from, so the declaration stays in the
    // text.
    EXPECT_EQ(decoded->text, page(c.head, c.text)) << c.what;
  }
}

TEST(PageCharsetTest, DeclarationsAreFoundWhereBrowsersLook) {
  // A byte-order mark outranks everything and is dropped.
  Result<DecodedPage> marked = decodePage("\xEF\xBB\xBF<meta charset=gbk><p>中文</p>", "text/html; charset=big5");
  ASSERT_TRUE(marked.isOk());
  EXPECT_EQ(marked->source, CharsetSource::byteOrderMark);
  // The three mark bytes are gone, and the meta tag is still in the text although it says gbk.
  EXPECT_EQ(marked->text, "<meta charset=gbk><p>中文</p>");

  // Only the first 1024 bytes are searched for a meta tag.
  std::string late = page(std::string(kMetaCharsetWindowBytes, ' ') + "<meta charset=big5>", kSimplified);
  // page() puts "<html><head>" before the spaces, so the meta tag starts past the first
  // kMetaCharsetWindowBytes bytes and is not seen; the UTF-8 body is detected instead.
  Result<DecodedPage> decoded = decodePage(late);
  ASSERT_TRUE(decoded.isOk());
  EXPECT_EQ(decoded->source, CharsetSource::detected);
  EXPECT_EQ(decoded->charset, "UTF-8");

  struct Case {
    const char* contentType;
    const char* charset;
  };
  const Case cases[] = {
      {"text/html; charset=GBK", "GBK"},
      {"text/html;charset=\"utf-8\"", "utf-8"},
      {"text/html; Charset = big5 ; q=1", "big5"},
      {"text/html", ""},
      {"", ""},
  };
  // contentTypeCharset gives the label as written, with its case kept, its quotes and the spaces
  // around '=' removed and later parameters dropped. With no charset parameter, or no header at
  // all, it gives an empty string.
  for (const Case& c : cases) EXPECT_EQ(contentTypeCharset(c.contentType), c.charset) << c.contentType;
}

TEST(PageCharsetTest, InvalidBytesBecomeReplacementCharacters) {
  // A lead byte before a space (no trail byte), a byte no sequence starts with, a cut-off lead byte.
  std::string bytes = encoded("中", "GBK") + "\x81 \xFF" + encoded("文", "GBK") + "\xB0";
  // Traced: 中, then \x81 with a space as its would-be trail gives one replacement and the space is
  // kept, \xFF gives one, then 文, and the lone \xB0 at the end gives one more.
  Result<std::string> decoded = decodeCharset(bytes, "gbk");
  ASSERT_TRUE(decoded.isOk());
  EXPECT_EQ(*decoded, "中\xEF\xBF\xBD \xEF\xBF\xBD文\xEF\xBF\xBD");
  // In UTF-8, a lead byte followed by '(' gives one replacement and the '(' is kept; the cut-off
  // three-byte sequence at the end gives a single replacement, not one per byte.
  Result<std::string> utf8 = decodeCharset("a\xC3(b\xE4\xB8", "UTF-8");
  ASSERT_TRUE(utf8.isOk());
  EXPECT_EQ(*utf8, "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
}

TEST(PageCharsetTest, OnlyAnUnknownNameFails) {
  Result<DecodedPage> unknown = decodePage("<p>x</p>", "text/html; charset=x-no-such-set");
  ASSERT_FALSE(unknown.isOk());
  // The reason quotes both the unknown label and the whole header it came from.
  EXPECT_EQ(unknown.reason(),
            "unknown character set \"x-no-such-set\" in the Content-Type \"text/html; charset=x-no-such-set\"");
  // A converter suffix such as //IGNORE is not part of any set's name, and an empty name names no
  // set.
  EXPECT_FALSE(decodeCharset("x", "UTF-8//IGNORE").isOk());
  EXPECT_FALSE(decodeCharset("x", "").isOk());
  // Spaces around the name are trimmed, and the Latin-1 byte decodes to é.
  Result<std::string> latin = decodeCharset("caf\xE9", " ISO-8859-1 ");
  ASSERT_TRUE(latin.isOk());
  EXPECT_EQ(*latin, "café");
}

TEST(PageCharsetTest, ADecodedPageParsesAsItsReaderSeesIt) {
  std::string bytes = encoded(test::kNovelPage, "GBK");
  // The page says utf-8 in its meta tag but is served as GBK, as mirrors do.
  Result<DecodedPage> decoded = decodePage(bytes, "text/html; charset=gbk");
  // The Content-Type outranks the page's own utf-8 meta, so the GBK bytes decode and the h1 reads
  // as in kNovelPage.
  ASSERT_TRUE(decoded.isOk());
  HtmlDocument document = test::parsedPage(decoded->text);
  EXPECT_EQ(textOf(test::selectedOne(document.root(), "h1")), "第一章 山雨欲来");
}

}  // namespace
}  // namespace nc
