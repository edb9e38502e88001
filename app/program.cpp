/*
 * Wires the core together for the window. It always builds the bundled site's crawler and, when a
 * site profile was given, also a profile crawler that then takes every start and stop. It also
 * builds a download dispatcher and an export service. Ends of downloads and exports reach the
 * window through hooks guarded by hookMutex_, so a hook can be replaced while a worker calls it.
 * exitRoutine destroys the workers before the state they read, and EndProgram runs the registered
 * routine before std::exit.
 */
#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "app/app_state.h"
#include "app/category_choice.h"
#include "app/download_activity.h"
#include "app/gui_notifier.h"
#include "app/profile_crawler.h"
#include "app/window_texts.h"
#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "download/download_dispatcher.h"
#include "library/crawled_catalogue.h"
#include "messages/book_status_writer.h"
#include "messages/failure_reasons.h"
#include "messages/progress_texts.h"
#include "messages/service_messages.h"
#include "site/origins.h"
#include "site/politeness.h"
#include "text/code_page.h"

namespace nc {
namespace {

std::mutex& exitMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& registeredExitRoutine() {
  static std::function<void()> routine;
  return routine;
}

}  // namespace

Program::Program(WindowServices& services, WindowSite windowSite)
    : site_(std::move(windowSite)),
      state_(std::make_unique<AppState>()),
      books_(std::make_unique<BookList>()),
      notifier_(std::make_unique<GuiNotifier>(services)),
      categories_(std::make_unique<CategoryTable>(novelSiteOrigin())),
      statusWriter_(std::make_unique<BookStatusWriter>(*books_)),
      activity_(std::make_unique<DownloadActivity>(*statusWriter_)) {
  SiteSettings site;
  // With a profile, the site spoken to is the first of its origins; front() needs the profile to
  // list at least one.
  site.origin = site_.profile ? site_.profile->origins.front() : textToUtf8(novelSiteOrigin());
  // The site traffic goes through the proxy the environment names, as other programs' does.
  site.proxy = ProxyConfig::fromEnvironment();
  makeCrawler(site);
  if (site_.profile) makeProfileCrawler(site);
  DispatcherOptions dispatcherOptions;
  // Only downloads get the profile's politeness; both crawlers were given the plain settings.
  dispatcherOptions.site = site_.profile ? withPoliteness(site, site_.profile->politeness) : site;
  // Every book is read as the profile says, and the library records it so with the book.
  dispatcherOptions.siteProfile = site_.profileText;
  dispatcherOptions.observer = activity_.get();
  // The current-activity record is cleared before the hook runs, so a line built afterwards shows
  // no stale title. The lock keeps onDownloadEnded from swapping the hook during the call.
  dispatcherOptions.onFinished = [this](const DownloadSummary& summary) {
    activity_->clear();
    std::lock_guard lock(hookMutex_);
    if (downloadEnded_) downloadEnded_(summary);
  };
  dispatcher_ = std::make_unique<DownloadDispatcher>(*books_, state_->downloadPool(), dispatcherOptions);
  exporter_ = std::make_unique<ExportService>([this](const Result<BookExport>& exported) {
    std::lock_guard lock(hookMutex_);
    if (exportEnded_) exportEnded_(exported);
  });
}

void Program::makeCrawler(const SiteSettings& site) {
  CrawlerOptions crawlerOptions;
  crawlerOptions.site = site;
  // Reads the state on every start, so category URLs chosen after construction are used.
  crawlerOptions.categoryUrls = [state = state_.get()] { return state->categoryUrls(); };
  // Runs on the crawl thread; the notifier waits there until the message box is closed. The
  // list is kept in the download directory's library first, for the next start.
  crawlerOptions.onFinished = [notifier = notifier_.get(), state = state_.get(),
                               books = books_.get()](const CrawlResult& result) {
    // A list that cannot be kept is only logged to stderr; the end of the crawl is still
    // announced.
    if (const Status kept = keepCrawledCatalogue(*books, state->downloadDir(), {}); !kept.isOk()) {
      std::fprintf(stderr, "the crawled list was not kept: %s\n", kept.reason().c_str());
    }
    showCrawlEnd(*notifier, result);
  };
  crawler_ = std::make_unique<CatalogueCrawler>(*books_, crawlerOptions);
}

void Program::makeProfileCrawler(const SiteSettings& site) {
  ProfileCrawlerOptions options;
  options.profile = *site_.profile;
  options.site = site;
  options.categoryIndex = [state = state_.get()] { return state->categoryIndex(); };
  // As the bundled site's crawl ends: on the crawl thread, the list kept first (under the
  // category's name), then the closing message.
  options.onFinished = [notifier = notifier_.get(), state = state_.get(), books = books_.get(),
                        names = categoryEntries()](std::size_t category, const ProfileCrawlResult& result) {
    // A category past the name list is kept under an empty name, as the bundled site's crawl
    // always is.
    const std::string name = category < names.size() ? names[category] : std::string();
    if (const Status kept = keepCrawledCatalogue(*books, state->downloadDir(), name); !kept.isOk()) {
      std::fprintf(stderr, "the crawled list was not kept: %s\n", kept.reason().c_str());
    }
    showCrawlEnd(*notifier, result.crawl);
  };
  profileCrawler_ = std::make_unique<ProfileCrawler>(*books_, std::move(options));
}

Program::~Program() {
  // Tears down only if no exit path already did; a second run returns at once.
  exitRoutine();
}

std::string Program::takeSiteFailure() {
  // Hands the failure over once; later calls get an empty string.
  return std::exchange(site_.failure, {});
}

void Program::startCrawl() {
  // The count of a crawl starts at the rows that were there before it.
  if (!crawling()) crawlFirstRow_ = books_->rowCount();
  showInformation(*notifier_, crawlStartMessage(profileCrawler_ ? profileCrawler_->start() : crawler_->start()));
}

void Program::stopCrawl() {
  // Read before stop(), which waits for the crawl to end. A stop reported with nothing running
  // means this click stopped nothing.
  const bool running = crawling();
  const CrawlStop stopped = profileCrawler_ ? profileCrawler_->stop() : crawler_->stop();
  // A crawl that had already ended was not stopped by this click.
  if (stopped == CrawlStop::stopped && !running) {
    showInformation(*notifier_, texts::kNoCrawlRunning);
    return;
  }
  showInformation(*notifier_, crawlStopMessage(stopped));
}

bool Program::crawling() const {
  if (profileCrawler_) return profileCrawler_->runningCount() > 0;
  return crawler_ && crawler_->runningCount() > 0;
}

std::string Program::activityLine() const {
  if (!dispatcher_) return {};
  std::string line;
  if (crawling()) {
    const std::size_t rows = books_->rowCount();
    // min keeps the subtraction from wrapping: with 100 rows and a starting row of 120, the count
    // is 0.
    line = crawlProgressText(rows - std::min(crawlFirstRow_, rows));
  }
  if (dispatcher_->isRunning()) {
    const DownloadActivity::Current current = activity_->current();
    // When a crawl and a download both run, their texts share one line, separated by a full-width
    // semicolon.
    if (!line.empty()) line += "；";
    line += downloadProgressText(dispatcher_->progress(), current.title, current.booksInFlight);
  }
  return line;
}

void Program::startDownload() {
  const Status started = dispatcher_->start(downloadRequest());
  // A library that cannot be opened gets its own message with the reason in Chinese; every other
  // start status goes through downloadStartMessage.
  if (startOutcome(started) == DownloadStart::libraryUnavailable) {
    showInformation(*notifier_, std::string(texts::kLibraryUnavailable) + chineseReason(started.reason()));
    return;
  }
  showInformation(*notifier_, downloadStartMessage(started));
}

void Program::stopDownload() {
  dispatcher_->stop();
}

void Program::onDownloadEnded(std::function<void(const DownloadSummary&)> hook) {
  std::lock_guard lock(hookMutex_);
  downloadEnded_ = std::move(hook);
}

ExportStart Program::startExport(const std::string& sourceUrl, ExportFormat format) {
  return exporter_->start({state_->downloadDir(), sourceUrl, format});
}

void Program::onExportEnded(ExportService::Finished hook) {
  std::lock_guard lock(hookMutex_);
  exportEnded_ = std::move(hook);
}

void Program::restoreLastCatalogue(const std::filesystem::path& downloadDirectory) {
  // A list already shown, from a crawl or an earlier restore, is never replaced by the stored one;
  // a failed read is only logged.
  if (books_->rowCount() > 0) return;
  if (const Status restored = restoreCrawledCatalogue(downloadDirectory, *books_); !restored.isOk()) {
    std::fprintf(stderr, "the last crawled list could not be read: %s\n", restored.reason().c_str());
  }
}

void Program::showLibraryStatuses(const std::map<std::string, Text>& statuses) {
  // Skipped while a download runs, since the dispatcher then writes statuses. Only empty status
  // cells are filled, matched by the row's URL converted to UTF-8.
  if (statuses.empty() || dispatcher_->isRunning()) return;
  for (std::size_t row = 0; row < books_->rowCount(); ++row) {
    if (!books_->cell(row, kColumnStatus).empty()) continue;
    const auto status = statuses.find(textToUtf8(books_->cell(row, kColumnUrl)));
    if (status != statuses.end()) books_->setCell(row, kColumnStatus, status->second);
  }
}

DownloadRequest Program::downloadRequest() const {
  const DownloadSettings settings = state_->downloadSettings();
  DownloadRequest request;
  request.directory = state_->downloadDir();
  // Pooled wins when both boxes are set; neither box gives ThreadMode::none.
  request.mode = settings.pooledMode         ? ThreadMode::pooled
                 : settings.singleThreadMode ? ThreadMode::single
                                             : ThreadMode::none;
  request.minThreads = parseThreadCount(settings.minThreadsText);
  request.maxThreads = parseThreadCount(settings.maxThreadsText);
  request.mergeChapters = state_->mergeChapters();
  return request;
}

std::vector<std::string> Program::categoryEntries() const {
  std::vector<std::string> entries;
  // Entries keep the profile's category order, so a selection index names the same category in
  // selectProfileCategory and in the profile crawler's finished callback.
  if (site_.profile) {
    for (const Category& category : site_.profile->catalogue.categories) entries.push_back(category.name);
  } else {
    for (std::string_view entry : texts::kCategoryEntries) entries.emplace_back(entry);
  }
  return entries;
}

void Program::selectCategory(int selectionIndex) {
  if (site_.profile) {
    selectProfileCategory(*state_, *site_.profile, selectionIndex);
  } else {
    nc::selectCategory(*state_, *categories_, selectionIndex);
  }
}

bool Program::exitRoutine() {
  // The counter makes the teardown run once, whichever of the destructor or an exit path calls it
  // first; false tells the caller it had already run.
  if (exitRoutineRuns_ > 0) return false;
  ++exitRoutineRuns_;
  // Workers waiting for a message box go on at once, so they can be stopped and joined.
  notifier_->close();
  // The workers go before state_, because the crawlers' callbacks and the dispatcher's pool reach
  // into it.
  dispatcher_.reset();
  crawler_.reset();
  profileCrawler_.reset();
  exporter_.reset();
  // Frees the texts and shuts downloadPool down.
  state_.reset();
  return true;
}

void registerExitRoutine(std::function<void()> routine) {
  std::lock_guard lock(exitMutex());
  registeredExitRoutine() = std::move(routine);
}

void EndProgram(int exitCode) {
  std::function<void()> routine;
  {
    std::lock_guard lock(exitMutex());
    routine.swap(registeredExitRoutine());
  }
  if (routine) routine();
  // Every thread of the program has been joined by the exit routine, so the normal exit (static
  // destructors, the libraries' clean-up) races with nothing.
  std::exit(exitCode);
}

}  // namespace nc
