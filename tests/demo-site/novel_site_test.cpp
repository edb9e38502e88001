#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "demo-site/network_hostile_pages.h"
#include "demo-site/novel_site_server.h"
#include "demo-site/self_signed_certificate.h"
#include "demo-site/sent_page_cache.h"
#include "script/json_object.h"
#include "script/regex_object.h"
#include "tests/demo-site/site_fetch.h"
#include "text/code_page.h"
#include "web/web_request.h"

namespace nc::demo {
namespace {

class NovelSiteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  NovelSiteServer server_{smallSite()};
};

TEST_F(NovelSiteTest, ListingsReadAsTheCrawlReadsThem) {
  const std::string origin = server_.origin();
  // Category 1 holds the books with the awkward titles: quotes, control characters, "/", "..".
  for (int page = 1; page <= 2; ++page) {
    Text status;
    JsonObject listing;
    ASSERT_TRUE(
        listing.parse(fetch(origin + "/json?sortid=1&page=" + std::to_string(page), origin + "/xuanhuan/", &status)));
    EXPECT_EQ(status, "200 OK");
    const std::vector<ListingEntry> expected = server_.content().listing(1, page);
    ASSERT_EQ(listing.getCount(), 3);
    for (int k = 0; k < 3; ++k) {
      const Text index = "[" + decimalText(k);
      EXPECT_EQ(listing.getText(index + "]['url_list']"), t(expected[k].urlList));
      EXPECT_EQ(listing.getText(index + "].author"), t(expected[k].author));
      EXPECT_EQ(listing.getText(index + "].articlename"), t(expected[k].title));
      EXPECT_EQ(listing.getText(index + "].intro"), t(expected[k].intro));
    }
  }
  EXPECT_EQ(fetch(origin + "/json?sortid=1&page=3", origin + "/xuanhuan/"), "[]");
  EXPECT_EQ(fetch(origin + "/json?sortid=9&page=1", origin + "/top/").substr(0, 2), "[{");
}

TEST_F(NovelSiteTest, ListingsAnswerOnlyWithTheCategoryPageAsReferer) {
  const std::string origin = server_.origin();
  const std::string listing = origin + "/json?sortid=2&page=1";
  struct Case {
    std::string referer;
    const char* status;
  };
  const Case cases[] = {
      {origin + "/wuxia/", "200 OK"},
      {"https://localhost:1/wuxia/", "200 OK"},  // any origin: 127.0.0.1 and localhost name one site
      {origin + "/wuxia/?from=menu", "200 OK"},
      {"", "403 Forbidden"},
      {origin + "/xuanhuan/", "403 Forbidden"},
      {origin + "/other/wuxia/", "403 Forbidden"},
      {origin + "/wuxia", "403 Forbidden"},
      {"/wuxia/", "403 Forbidden"},
  };
  for (const Case& c : cases) {
    Text status;
    fetch(listing, c.referer, &status);
    EXPECT_EQ(status, c.status) << c.referer;
  }
  EXPECT_EQ(statusOf(origin + "/json?sortid=10&page=1"), "403 Forbidden");
  EXPECT_EQ(server_.stats().forbidden, 6u);
}

TEST_F(NovelSiteTest, IndexAndChapterPagesReadAsTheDownloadJobReadsThem) {
  const std::string origin = server_.origin();
  for (int bookId : {1, 7}) {
    const Text index = fetch(origin + NovelSiteContent::bookPath(bookId));
    // The chapter total sits between `content="第` and the next "章".
    const Text marker = t("content=\"第");
    const std::size_t total = index.find(marker);
    ASSERT_NE(total, Text::npos);
    EXPECT_EQ(index.substr(total + marker.size(), index.find(t("章"), total) - total - marker.size()), "4");

    RegexObject links;
    ASSERT_TRUE(links.execute("<a href =\"(.*?)\">", index));
    ASSERT_EQ(links.matchCount(), 4);
    for (int chapter = 1; chapter <= 4; ++chapter) {
      EXPECT_EQ(links.subMatchText(chapter, 1), t(NovelSiteContent::chapterPath(bookId, chapter)));
      const Text page = fetch(origin + textToUtf8(links.subMatchText(chapter, 1)));
      RegexObject paragraphs;
      ASSERT_TRUE(paragraphs.execute("<br /><br />(.*?)<br /><br />", page));
      const std::vector<std::string> expected = server_.content().chapterParagraphs(bookId, chapter);
      ASSERT_EQ(paragraphs.matchCount(), static_cast<int>(expected.size()));
      for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(paragraphs.subMatchText(static_cast<int>(k) + 1, 1), t(expected[k]));
      }
      const Text title = t(server_.content().chapterTitle(bookId, chapter));
      EXPECT_NE(page.find("<span class=\"title\">" + title + "</span>"), Text::npos);
    }
  }
  // Book 1 repeats the title of its second chapter in the third.
  EXPECT_EQ(server_.content().chapterTitle(1, 3), server_.content().chapterTitle(1, 2));
}

TEST_F(NovelSiteTest, UnknownPagesAnswer404) {
  const std::string origin = server_.origin();
  const int books = server_.content().bookCount();
  for (const std::string& path :
       {NovelSiteContent::bookPath(books + 1), NovelSiteContent::chapterPath(1, 5),
        NovelSiteContent::chapterPath(books + 1, 1), std::string("/book/x/"), std::string("/book/1/0.html"),
        std::string("/nothing"), std::string("/wp-content/about-3.png")}) {
    EXPECT_EQ(statusOf(origin + path), "404 Not Found") << path;
  }
  EXPECT_EQ(statusOf(origin + "/wuxia/"), "200 OK");
  EXPECT_EQ(statusOf(origin + "/"), "200 OK");
}

// Text pages go out deflated with gzip to a client that accepts it, whatever else it offers, and
// inflate to the page sent to a client that asks for none.
TEST_F(NovelSiteTest, TextPagesAreGzippedForClientsThatAcceptGzip) {
  httplib::Client client(server_.origin());
  client.enable_server_certificate_verification(false);
  client.set_decompress(false);
  const std::string chapter = NovelSiteContent::chapterPath(1, 2);
  const httplib::Result plain = client.Get(chapter, {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  struct Case {
    const char* acceptEncoding;
    const char* coding;
  };
  const Case cases[] = {{"gzip, br", "gzip"}, {"br;q=1, GZIP;q=0.5", "gzip"}, {"deflate, gzip;q=0", ""}};
  for (const Case& c : cases) {
    const httplib::Result sent = client.Get(chapter, {{"Accept-Encoding", c.acceptEncoding}});
    ASSERT_TRUE(sent) << c.acceptEncoding;
    EXPECT_EQ(sent->get_header_value("Content-Encoding"), c.coding) << c.acceptEncoding;
    if (std::string(c.coding) != "gzip") continue;
    std::string inflated(plain->body.size() + 1, '\0');
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sent->body.data()));
    stream.avail_in = static_cast<uInt>(sent->body.size());
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = static_cast<uInt>(inflated.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflated.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(inflated, plain->body);
    EXPECT_LT(sent->body.size(), plain->body.size());
  }
  EXPECT_FALSE(client.Get(chapter, {{"Accept-Encoding", "br"}})->has_header("Content-Encoding"));
  // The pictures are sent as they are.
  const httplib::Result picture = client.Get("/wp-content/about-1.png", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->has_header("Content-Encoding"));

  // A site told not to compress sends the page as it is to every client.
  SiteOptions plainOptions = smallSite();
  plainOptions.gzip = false;
  NovelSiteServer plainSite(plainOptions);
  ASSERT_TRUE(plainSite.start());
  httplib::Client plainClient(plainSite.origin());
  plainClient.enable_server_certificate_verification(false);
  plainClient.set_decompress(false);
  const httplib::Result asItIs = plainClient.Get(chapter, {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(asItIs);
  EXPECT_FALSE(asItIs->has_header("Content-Encoding"));
  EXPECT_EQ(asItIs->body, plain->body);
}

TEST(SentPageCacheTest, KeepsPagesUntilFullAndNeverReplacesOne) {
  SentPageCache cache(10);
  EXPECT_EQ(cache.find("a"), nullptr);
  EXPECT_EQ(*cache.keep("a", "123456"), "123456");
  EXPECT_EQ(*cache.keep("a", "other"), "123456");  // the first bytes stay
  EXPECT_EQ(*cache.keep("b", "12345"), "12345");   // no room: sent, not kept
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_EQ(*cache.keep("c", "1234"), "1234");
  ASSERT_NE(cache.find("c"), nullptr);
  EXPECT_EQ(*cache.find("a"), "123456");
}

TEST_F(NovelSiteTest, AboutPicturesArePngFiles) {
  JsonObject notice;
  ASSERT_TRUE(notice.parse(fetch(server_.origin() + "/wp-content/novel_crawler.json")));
  for (const char* path : {"date.Attributes['Picture_output 1']", "date.Attributes['Picture_output 2']"}) {
    WebRequestCall call;
    call.url = notice.getText(Text(path));
    WebRequest(call);
    const std::string& png = call.responseBody.str();
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n") << path;
    // Every chunk's CRC holds, and the picture data inflates to 96 rows of 96 RGB pixels.
    std::string compressed;
    int width = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
      auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
      auto bigEndian = [&](std::size_t i) {
        return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
      };
      const std::size_t length = bigEndian(at);
      ASSERT_LE(at + 12 + length, png.size());
      const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
      const std::size_t crcAt = at + 8 + length;
      const uLong crc = bigEndian(crcAt);
      EXPECT_EQ(crc32(0, typed, static_cast<uInt>(length + 4)), crc);
      const std::string type = png.substr(at + 4, 4);
      if (type == "IHDR") width = byte(at + 8) << 24 | byte(at + 9) << 16 | byte(at + 10) << 8 | byte(at + 11);
      if (type == "IDAT") compressed += png.substr(at + 8, length);
      at = crcAt + 4;
    }
    EXPECT_EQ(width, 96);
    std::string pixels(96 * (1 + 96 * 3), '\0');
    uLongf size = pixels.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    EXPECT_EQ(size, pixels.size());
  }
}

// The notice read through the paths the program reads at start, on the About page and at exit.
TEST(NovelSiteNoticeTest, OptionsShapeTheNotice) {
  struct Case {
    const char* name;
    void (*shape)(NoticeOptions&);
    const char* version;
    const char* pictureOn;
    const char* debug;
  };
  const Case cases[] = {
      {"defaults", [](NoticeOptions&) {}, "v1.1", "true", "false"},
      {"other release", [](NoticeOptions& n) { n.version = "V1.1"; }, "V1.1", "true", "false"},
      {"JSON booleans",
       [](NoticeOptions& n) {
         n.pictureOn = "json-true";
         n.debug = "json-false";
       },
       "v1.1", "true", "false"},
      {"absent members",
       [](NoticeOptions& n) {
         n.version = kAbsent;
         n.debug = kAbsent;
       },
       "", "true", ""},
  };
  for (const Case& c : cases) {
    SiteOptions options;
    options.port = 0;
    options.https = false;
    c.shape(options.notice);
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    const std::string origin = server.origin();
    JsonObject notice;
    ASSERT_TRUE(notice.parse(fetch(origin + "/wp-content/novel_crawler.json"))) << c.name;
    EXPECT_EQ(notice.getText("date['version_number']"), c.version) << c.name;
    EXPECT_EQ(notice.getText("date['Picture_on']"), c.pictureOn) << c.name;
    EXPECT_EQ(notice.getText("date.debug"), c.debug) << c.name;
    EXPECT_EQ(notice.getText("date.Attributes.information"), t(NoticeOptions().information)) << c.name;
    EXPECT_EQ(notice.getText("date.Attributes['Check-for-updates']"), t(NoticeOptions().updateText));
    EXPECT_EQ(notice.getText("date.Attributes['download_link']"), t(origin + "/download/"));
    EXPECT_EQ(notice.getText("date.Attributes['Picture_output 1']"), t(origin + kPicturePath1));
  }

  SiteOptions options;
  options.port = 0;
  options.notice.pictureUrl2 = "https://127.0.0.1:1/missing.png";
  options.notice.downloadLink = "https://example.invalid/get";
  {
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    JsonObject notice;
    ASSERT_TRUE(notice.parse(fetch(server.origin() + "/wp-content/novel_crawler.json")));
    EXPECT_EQ(notice.getText("date.Attributes['Picture_output 2']"), t(options.notice.pictureUrl2));
    EXPECT_EQ(notice.getText("date.Attributes['download_link']"), t(options.notice.downloadLink));
  }
  options.notice.rawBody = "<html>not a notice</html>";
  {
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    JsonObject notice;
    EXPECT_FALSE(notice.parse(fetch(server.origin() + "/wp-content/novel_crawler.json")));
  }
  options.notice.served = false;
  {
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    EXPECT_EQ(statusOf(server.origin() + "/wp-content/novel_crawler.json"), "404 Not Found");
  }
}

TEST(NovelSiteContentTest, SameOptionsSameSite) {
  NovelSiteContent first;
  NovelSiteContent second;
  EXPECT_EQ(first.listingJson(3, 2), second.listingJson(3, 2));
  EXPECT_EQ(first.indexPage(100), second.indexPage(100));
  EXPECT_EQ(first.chapterPage(100, 5), second.chapterPage(100, 5));
  ContentOptions otherSeed;
  otherSeed.seed = 2;
  EXPECT_NE(NovelSiteContent(otherSeed).chapterPage(100, 5), first.chapterPage(100, 5));
  EXPECT_TRUE(first.listing(1, 4).empty());
  EXPECT_TRUE(first.listing(10, 1).empty());
  EXPECT_TRUE(first.listing(1, 0).empty());
  EXPECT_EQ(first.listingJson(1, 4), "[]");
}

TEST(NovelSiteContentTest, EveryBookIsListedOnceAndReadsTheSameByItsId) {
  const NovelSiteContent content;
  std::set<int> seen;
  for (int sortId = 1; sortId <= kCategoryCount; ++sortId) {
    for (int page = 1; page <= content.options().pagesPerCategory; ++page) {
      for (const ListingEntry& entry : content.listing(sortId, page)) {
        EXPECT_TRUE(seen.insert(entry.bookId).second) << entry.bookId;
        const std::optional<ListingEntry> book = content.book(entry.bookId);
        ASSERT_TRUE(book.has_value());
        EXPECT_EQ(book->title, entry.title);
        EXPECT_EQ(book->urlList, NovelSiteContent::bookPath(entry.bookId));
      }
    }
  }
  EXPECT_EQ(static_cast<int>(seen.size()), content.bookCount());
  EXPECT_FALSE(content.book(0).has_value());
  EXPECT_FALSE(content.book(content.bookCount() + 1).has_value());
}

TEST(NovelSiteContentTest, DefaultSiteHoldsTitlesAFileSystemRejects) {
  const NovelSiteContent content;
  std::string rejected;
  for (const ListingEntry& entry : content.listing(1, 1)) {
    for (char c : entry.title) {
      if (std::string_view("/:?*<>|\"\\").find(c) != std::string_view::npos || (c > 0 && c < 0x20)) {
        rejected.push_back(c);
      }
    }
    if (entry.title == "..") rejected += "..";
  }
  for (char c : std::string_view("/:?*<>|\"")) EXPECT_NE(rejected.find(c), std::string::npos) << c;
  EXPECT_NE(rejected.find(".."), std::string::npos);
  EXPECT_NE(rejected.find('\x01'), std::string::npos);

  ContentOptions plain;
  plain.hostileTitles = false;
  EXPECT_NE(NovelSiteContent(plain).chapterTitle(1, 3), NovelSiteContent(plain).chapterTitle(1, 2));
}

// One client thread, so the draws follow the request order.
TEST(NovelSiteFaultTest, FaultsFollowTheSeed) {
  SiteOptions options;
  options.port = 0;
  options.faults.resetProbability = 0.15;
  options.faults.errorProbability = 0.15;
  options.faults.truncateProbability = 0.15;
  options.faults.stallProbability = 0.15;
  options.faults.stallMs = 20;
  options.faults.seed = 7;
  constexpr int kRequests = 60;
  std::vector<std::string> outcomes[2];
  SiteStats stats[2];
  for (int run = 0; run < 2; ++run) {
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    int errors = 0;
    int noAnswer = 0;
    int cut = 0;
    const std::string page = server.content().chapterPage(1, 1);
    for (int i = 0; i < kRequests; ++i) {
      WebRequestCall call;
      call.url = utf8ToText(server.origin() + NovelSiteContent::chapterPath(1, 1));
      WebRequest(call);
      if (call.status == "500 Internal Server Error") {
        ++errors;
      } else if (call.responseHeaders.empty()) {
        ++noAnswer;  // dropped before the status line
      } else if (!call.bodyComplete) {
        ++cut;
        EXPECT_LT(call.responseBody.size(), page.size());
      } else {
        EXPECT_EQ(call.responseBody.str(), page);
      }
      outcomes[run].push_back(textToUtf8(call.status) + (call.bodyComplete ? " whole" : " cut"));
    }
    stats[run] = server.stats();
    const auto& faults = stats[run].faults;
    const std::uint64_t resets = faults[static_cast<int>(FaultKind::reset)];
    const std::uint64_t requests = stats[run].requests[static_cast<int>(RequestKind::chapter)];
    EXPECT_EQ(faults[static_cast<int>(FaultKind::error)], static_cast<std::uint64_t>(errors));
    EXPECT_EQ(faults[static_cast<int>(FaultKind::truncate)] + faults[static_cast<int>(FaultKind::stall)],
              static_cast<std::uint64_t>(cut));
    // A dropped connection either reaches the client as no answer or, on a reused connection,
    // makes it send the request once more.
    EXPECT_EQ(resets, static_cast<std::uint64_t>(noAnswer) + (requests - kRequests));
    EXPECT_GT(noAnswer, 0);
    for (FaultKind kind : {FaultKind::reset, FaultKind::error, FaultKind::truncate, FaultKind::stall}) {
      EXPECT_GT(faults[static_cast<int>(kind)], 0u);
    }
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);
  EXPECT_EQ(stats[0].faults, stats[1].faults);
}

TEST(NovelSiteFaultTest, FaultsOnPagesOnlySpareListingsAndTheNotice) {
  SiteOptions options = smallSite();
  options.https = false;
  options.faults.errorProbability = 1;
  options.faults.onlyChapters = true;
  NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  const std::string origin = server.origin();
  Text status;
  fetch(origin + "/json?sortid=3&page=1", origin + "/dushi/", &status);
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(statusOf(origin + "/wp-content/novel_crawler.json"), "200 OK");
  EXPECT_EQ(statusOf(origin + NovelSiteContent::bookPath(1)), "500 Internal Server Error");
  EXPECT_EQ(statusOf(origin + NovelSiteContent::chapterPath(1, 1)), "500 Internal Server Error");
  EXPECT_EQ(server.stats().totalFaults(), 2u);
}

TEST(NovelSiteFaultTest, TooManyRequestsAnswersNameTheirRetryAfter) {
  for (const int retryAfter : {-1, 3}) {
    SCOPED_TRACE(retryAfter);
    SiteOptions options = smallSite();
    options.https = false;
    options.faults.tooManyProbability = 1;
    options.faults.retryAfterSeconds = retryAfter;
    NovelSiteServer server(options);
    ASSERT_TRUE(server.start());
    WebRequestCall call;
    call.url = t(server.origin() + NovelSiteContent::chapterPath(1, 1));
    WebRequest(call);
    EXPECT_EQ(call.status, "429 Too Many Requests");
    const bool named = call.responseHeaders.find("Retry-After: 3") != Text::npos;
    EXPECT_EQ(named, retryAfter == 3);
    EXPECT_EQ(server.stats().faults[static_cast<int>(FaultKind::tooMany)], 1u);
  }
}

TEST(NovelSiteHostileTest, NetworkAttacksSitOnTheirListings) {
  SiteOptions options = smallSite();
  options.https = false;
  options.hostileNetwork = true;
  options.otherHostPort = 4321;
  NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  const std::string origin = server.origin();
  const std::string dense = fetchBytes(origin + "/json?sortid=2&page=20", origin + NovelSiteContent::categoryPath(2));
  EXPECT_GE(dense.size(), kDenseListingBytes - 3);
  EXPECT_EQ(dense.substr(0, 7), "[{},{},");
  EXPECT_EQ(fetchBytes(origin + "/json?sortid=2&page=21", origin + NovelSiteContent::categoryPath(2)), "[]");
  const std::string links = fetchBytes(origin + "/json?sortid=3&page=1", origin + NovelSiteContent::categoryPath(3));
  EXPECT_NE(links.find("\"@127.0.0.1:4321/book/1/\""), std::string::npos);
  EXPECT_NE(fetchBytes(origin + "/book/" + std::to_string(kFirstNetworkBook + 1) + "/").find("@127.0.0.1:4321/"),
            std::string::npos);
  // Listings 5-9 stay as they are.
  EXPECT_EQ(fetchBytes(origin + "/json?sortid=5&page=1", origin + NovelSiteContent::categoryPath(5)),
            server.content().listingJson(5, 1));
}

TEST(NovelSiteStopTest, StopCutsShortARequestWaitingInItsLatency) {
  SiteOptions options = smallSite();
  options.latencyMs = 600000;
  NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  Text status;
  std::thread client([&] { status = statusOf(server.origin() + NovelSiteContent::chapterPath(1, 1)); });
  for (int i = 0; i < 10000 && server.stats().requests[static_cast<int>(RequestKind::chapter)] == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server.stop();
  client.join();
  EXPECT_NE(status, "200 OK");
  EXPECT_NE(statusOf(server.origin() + "/"), "200 OK");
}

// Held chapter answers go one by one as the test lets them, other pages are not held, and a stop
// ends the hold with no answer.
TEST(NovelSiteGateTest, HeldChapterAnswersGoOnlyWhenLetThrough) {
  SiteOptions options = smallSite();
  options.heldAnswers = RequestKind::chapter;
  NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  AnswerGate& gate = server.answerGate();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_EQ(statusOf(server.origin() + NovelSiteContent::bookPath(1)), "200 OK");  // not held

  Text first, second;
  std::atomic<int> answered{0};  // clients whose request has come back, either way
  auto ask = [&](Text& status, int chapter) {
    status = statusOf(server.origin() + NovelSiteContent::chapterPath(1, chapter));
    answered.fetch_add(1);
    answered.notify_all();
  };
  std::thread client1(ask, std::ref(first), 1);
  std::thread client2(ask, std::ref(second), 2);
  ASSERT_TRUE(gate.waitUntil([](const AnswerGate::Counts& c) { return c.held == 2; }, deadline));
  gate.release(1);
  ASSERT_TRUE(gate.waitUntil([](const AnswerGate::Counts& c) { return c.passed == 1; }, deadline));
  EXPECT_EQ(gate.counts().held, 1u);
  // The answer let through is on its way; the stop must come after it has arrived.
  answered.wait(0);
  server.stop();
  client1.join();
  client2.join();
  // One of the two was answered, the other was cut off by the stop.
  EXPECT_EQ((first == "200 OK") + (second == "200 OK"), 1) << first << " / " << second;
  EXPECT_EQ(gate.counts().held, 0u);
  EXPECT_EQ(gate.counts().passed, 1u);
}

TEST(SelfSignedCertificateTest, NamesTheLoopbackAndRoundTripsAsPem) {
  const SelfSignedCertificate identity;
  ASSERT_TRUE(identity.valid());
  EXPECT_EQ(X509_check_ip_asc(identity.certificate(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(identity.certificate(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_private_key(identity.certificate(), identity.key()), 1);

  const std::string certificatePem = identity.certificatePem();
  const std::string keyPem = identity.keyPem();
  EXPECT_EQ(certificatePem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  EXPECT_EQ(keyPem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  BIO* certificateBio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
  X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  ASSERT_NE(certificate, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(X509_cmp(certificate, identity.certificate()), 0);
  EXPECT_EQ(X509_check_private_key(certificate, key), 1);
  X509_free(certificate);
  EVP_PKEY_free(key);
  BIO_free(certificateBio);
  BIO_free(keyBio);

  // Every holder has a key of its own.
  EXPECT_NE(SelfSignedCertificate().keyPem(), keyPem);
}

}  // namespace
}  // namespace nc::demo
