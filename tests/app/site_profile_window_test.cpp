// The window on a site given as a site profile: an HTML fixture site on loopback, its profile
// named by NOVEL_SITE_PROFILE. The drop-down lists the profile's categories, a crawl fills the
// list from the profile's listing, stops as the bundled site's does, and a download writes every
// chapter as the site has it, the library recording the profile. A profile that cannot be used
// leaves the bundled site and says why, once.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/book_table_model.h"
#include "app/profile_crawler.h"
#include "app/window_site.h"
#include "app/window_texts.h"
#include "demo-site/novel_site_server.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "site/profile_toml.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fixture_site_profiles.h"
#include "tests/support/library_seed.h"

namespace nc::testing {
namespace {

constexpr int kPages = 2;
constexpr int kBooksPerPage = 2;
constexpr int kListedCategory = 1;  // the fixture profile's category, the site's first
constexpr int kWaitMs = 20000;

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t chapterFilesIn(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") ++count;
  }
  return count;
}

class SiteProfileWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    notices_.route("/wp-content/novel_crawler.json", [](const TestRequest&) {
      TestResponse response;
      response.body = noticeJson("v1.1");
      response.contentType = "application/json";
      return response;
    });
    ASSERT_TRUE(notices_.start());
    // Only the profile says where the site is.
    ::unsetenv("NOVEL_SITE_ORIGIN");
  }

  void TearDown() override {
    window_.reset();
    program_.reset();
    ::unsetenv("NOVEL_SITE_PROFILE");
    if (site_) site_->stop();
  }

  // The classic fixture site (code page 936 pages), its answers of `held` kind held at its gate.
  void startSite(std::optional<demo::RequestKind> held = std::nullopt) {
    demo::SiteOptions options;
    options.port = 0;
    options.https = false;
    options.shape = demo::SiteShape::classic;
    options.heldAnswers = held;
    options.content.pagesPerCategory = kPages;
    options.content.booksPerPage = kBooksPerPage;
    options.content.chaptersPerBook = 6;
    options.content.paragraphsPerChapter = 3;
    options.content.paragraphChars = 20;
    site_ = std::make_unique<demo::NovelSiteServer>(options);
    ASSERT_TRUE(site_->start());
  }

  // The fixture's profile with a second category after its own, written where NOVEL_SITE_PROFILE
  // names it.
  void nameProfile() {
    Result<SiteProfile> read = readProfile(fixtures::fixtureProfileText(demo::SiteShape::classic, site_->origin()));
    ASSERT_TRUE(read.isOk()) << read.reason();
    profile_ = std::move(read).value();
    profile_.catalogue.categories.push_back({"second", "第二类", "/sort2/1.html", ""});
    nameProfileFile(config_.path() + "/site.toml", writeProfile(profile_));
  }

  void nameProfileFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    ::setenv("NOVEL_SITE_PROFILE", path.c_str(), 1);
  }

  // The window as the program starts it: the site chosen from the environment and config.ini.
  void open() {
    const std::string configPath = config_.path() + "/config.ini";
    program_ = std::make_unique<Program>(services_, chooseWindowSite(configPath));
    window_ = std::make_unique<MainWindow>(*program_, services_, configPath, utf8ToText(notices_.origin()));
    ASSERT_TRUE(window_->create());
    services_.messages.clear();  // the notice's greeting
  }

  template <typename T>
  T* control(const char* name) const {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  void press(const char* button) { control<QPushButton>(button)->click(); }
  QString cell(int row, int column) const {
    const auto* model = window_->bookModel();
    return model->data(model->index(row, column)).toString();
  }
  QStringList categoryEntries() const {
    QStringList entries;
    const auto* combo = control<QComboBox>("组合框1");
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    return entries;
  }

  // The books the profile's first category lists, in order.
  std::vector<int> listedBooks() const {
    std::vector<int> ids;
    for (int page = 1; page <= kPages; ++page) {
      for (const int id : site_->htmlSite()->library().listingPage(kListedCategory, page)) ids.push_back(id);
    }
    return ids;
  }

  void crawlFirstCategory() {
    control<QComboBox>("组合框1")->setCurrentIndex(0);
    press("超级按钮_爬虫开始");
    ASSERT_TRUE(QTest::qWaitFor([&] { return services_.sawMessage(texts::kCrawlComplete); }, kWaitMs));
    window_->bookModel()->applyChanges();
  }

  RecordingServices services_;
  LoopbackServer notices_;
  TempDir config_;
  TempDir downloads_;
  SiteProfile profile_;
  std::unique_ptr<demo::NovelSiteServer> site_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(SiteProfileWindowTest, TheProfilesSiteIsCrawledAndDownloadedAsItSays) {
  startSite();
  nameProfile();
  open();
  EXPECT_EQ(categoryEntries(), QStringList({QStringLiteral("one"), QStringLiteral("第二类")}));
  crawlFirstCategory();
  const demo::NovelLibrary& library = site_->htmlSite()->library();
  const std::vector<int> ids = listedBooks();
  ASSERT_EQ(window_->bookModel()->rowCount(), kPages * kBooksPerPage);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kPages * kBooksPerPage));
  for (int row = 0; row < kPages * kBooksPerPage; ++row) {
    const int id = ids[static_cast<std::size_t>(row)];
    EXPECT_EQ(cell(row, 1), QString::fromStdString(site_->origin() + site_->htmlSite()->bookPath(id))) << row;
    EXPECT_EQ(cell(row, 3), QString::fromStdString(library.book(id)->title)) << row;
  }

  services_.nextDirectory = QString::fromStdString(downloads_.path());
  auto* choose = control<QLabel>("透明标签3");
  QTest::mousePress(choose, Qt::LeftButton, {}, choose->rect().center());
  control<QCheckBox>("选择框2")->click();  // single thread
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  ASSERT_TRUE(program_->dispatcher().lastSummary().has_value());

  const std::unique_ptr<BookLibrary> kept = libraryOf(BookLibrary::openForReading(downloads_.path()));
  ASSERT_TRUE(kept);
  for (const int id : ids) {
    const demo::LibraryBook book = *library.book(id);
    SCOPED_TRACE(book.title);
    const std::filesystem::path directory = std::filesystem::path(downloads_.path()) / book.title;
    ASSERT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_EQ(chapterFilesIn(directory), static_cast<std::size_t>(library.chapterCount(id)));
    // The library reads the book again as the profile says.
    const Result<std::optional<LibraryBook>> recorded =
        kept->findBook(site_->origin() + site_->htmlSite()->bookPath(id));
    ASSERT_TRUE(recorded.isOk() && recorded->has_value());
    EXPECT_TRUE((*recorded)->siteProfile == writeProfile(profile_)) << "not the profile's canonical text";
  }
  const demo::LibraryChapter first = library.chapter(ids[0], 1);
  std::string expected;
  for (const std::string& paragraph : first.paragraphs) expected += "\r\n\r\n" + paragraph;
  const std::filesystem::path file =
      std::filesystem::path(downloads_.path()) / library.book(ids[0])->title / (first.title + ".txt");
  EXPECT_EQ(readBytes(file), utf8ToText(expected).str());
}

// The second listing page is held at the site while the crawl waits for it: the stop aborts that
// request, and the first page's rows stay.
TEST_F(SiteProfileWindowTest, StopEndsTheProfilesCrawlWithItsRowsKept) {
  startSite(demo::RequestKind::category);
  nameProfile();
  open();
  control<QComboBox>("组合框1")->setCurrentIndex(0);
  demo::AnswerGate& gate = site_->answerGate();
  gate.release(1);
  press("超级按钮_爬虫开始");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  ASSERT_TRUE(gate.waitUntil([](const demo::AnswerGate::Counts& counts) { return counts.held == 1; }, deadline));
  press("超级按钮_停止获取");
  EXPECT_TRUE(services_.sawMessage(texts::kCrawlStopped));
  ASSERT_TRUE(program_->profileCrawler()->waitAll(std::chrono::milliseconds(kWaitMs)));
  window_->bookModel()->applyChanges();
  EXPECT_EQ(window_->bookModel()->rowCount(), kBooksPerPage);
  EXPECT_FALSE(services_.sawMessage(texts::kCrawlComplete));
}

struct UnusableProfile {
  const char* name;
  const char* text;    // the file's content; nullptr = no file
  const char* reason;  // a piece of the reason shown
};

TEST_F(SiteProfileWindowTest, AnUnusableProfileLeavesTheBundledSiteAndSaysWhyOnce) {
  const UnusableProfile cases[] = {
      {"no such file", nullptr, ": cannot be read"},
      {"no TOML", "format_version = 1\n[site\n", ": line 2"},
      {"an unknown key", "format_version = 1\nname = 'x'\ncolour = 'red'\n", "colour"},
  };
  for (const UnusableProfile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = config_.path() + "/unusable.toml";
    std::filesystem::remove(path);
    if (c.text != nullptr) {
      nameProfileFile(path, c.text);
    } else {
      ::setenv("NOVEL_SITE_PROFILE", path.c_str(), 1);
    }
    open();
    EXPECT_EQ(program_->siteProfile(), nullptr);
    EXPECT_EQ(categoryEntries().size(), 9);
    EXPECT_EQ(categoryEntries().front(), QStringLiteral("玄幻"));
    const QString prefix = fromUtf8(texts::kSiteProfileUnusable) + QString::fromStdString(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services_.messages.empty(); }, kWaitMs));
    ASSERT_EQ(services_.messages.size(), 1u);
    const QString shown = services_.messages[0].text;
    EXPECT_TRUE(shown.startsWith(prefix)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
    EXPECT_EQ(services_.messages[0].icon, MessageIcon::error);
    EXPECT_EQ(program_->takeSiteFailure(), "");  // asked once, it is told once
    window_.reset();
  }
}

}  // namespace
}  // namespace nc::testing
