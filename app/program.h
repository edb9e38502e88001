// Start-up and end of the program: the program-wide objects and the exit routine.
//
// A Program holds the AppState (made first, with its empty downloadPool), the book list, the
// notifier that shows messages on the window thread, the category table, the catalogue crawler,
// the download dispatcher and the export service, and turns the buttons' clicks into their
// requests and the services' results into the window's messages and status cells. It reads the
// site it is given: the bundled site, or a site profile's, whose categories the crawl lists (by
// a ProfileCrawler) and whose canonical text every download reads its books with. Its exit
// routine runs exactly once, whichever way the program ends: it releases waiting workers, stops
// crawls and downloads and waits for a running export (joining their threads), and destroys the
// AppState, which shuts downloadPool down. It also tells the window what runs (a crawl's count,
// the book a download is at) and, after a restart, the statuses the library keeps for the listed
// books. EndProgram runs the registered exit routine and ends the process. Construct, use and
// destroy on the window thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/export_service.h"
#include "app/window_site.h"
#include "text/text.h"

namespace nc {

class AppState;
class BookList;
class BookStatusWriter;
class CatalogueCrawler;
class CategoryTable;
class DownloadActivity;
class DownloadDispatcher;
class GuiNotifier;
class ProfileCrawler;
class WindowServices;
struct DownloadRequest;
struct DownloadSummary;
struct SiteSettings;

class Program {
 public:
  // Reads the bundled site, or the site `site` names (a failure in it is kept for the window).
  explicit Program(WindowServices& services, WindowSite site = {});
  ~Program();  // runs the exit routine if it has not run yet
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Valid until the exit routine has run.
  AppState& state() { return *state_; }
  BookList& books() { return *books_; }
  GuiNotifier& notifier() { return *notifier_; }
  const CategoryTable& categories() const { return *categories_; }
  CatalogueCrawler& crawler() { return *crawler_; }
  // The site profile read and its crawler; null for the bundled site.
  const SiteProfile* siteProfile() const { return site_.profile ? &*site_.profile : nullptr; }
  ProfileCrawler* profileCrawler() { return profileCrawler_.get(); }
  // Why the site profile named at start cannot be used, the first time it is asked; empty after
  // that, and when none failed.
  std::string takeSiteFailure();
  DownloadDispatcher& dispatcher() { return *dispatcher_; }

  // The four buttons: each calls its service and shows the message its result calls for.
  // "停止获取" says "已销毁获取线程" only when it stopped a crawl that was running; a download
  // directory that cannot hold the library is told in Chinese with the library's reason after it.
  void startCrawl();
  void stopCrawl();
  void startDownload();
  void stopDownload();

  // True while a crawl runs.
  bool crawling() const;

  // What runs now, for the window's line (UTF-8): the books the running crawl has listed and the
  // book the running download is at, with its counts; empty when nothing runs.
  std::string activityLine() const;

  // `hook` runs on the download's thread with the summary each time a download has ended (an
  // empty function removes it).
  void onDownloadEnded(std::function<void(const DownloadSummary&)> hook);

  // The book list's export: the book of `sourceUrl` in the download directory's library, in
  // `format`, on the export thread; busy while an export runs.
  ExportStart startExport(const std::string& sourceUrl, ExportFormat format);

  // `hook` runs on the export thread with each export's outcome (an empty function removes it).
  void onExportEnded(ExportService::Finished hook);

  // Fills the empty book list with the list last crawled into `downloadDirectory`'s library.
  void restoreLastCatalogue(const std::filesystem::path& downloadDirectory);

  // Writes into each empty status cell the status `statuses` holds for its book (by index URL,
  // UTF-8); nothing while a download runs.
  void showLibraryStatuses(const std::map<std::string, Text>& statuses);

  // The download request that the window's controls make now.
  DownloadRequest downloadRequest() const;

  // The drop-down list's entries (UTF-8): the site profile's category names, or the bundled
  // site's nine.
  std::vector<std::string> categoryEntries() const;

  // The drop-down list's selection handler: stores the category at `selectionIndex`.
  void selectCategory(int selectionIndex);

  // The exit routine; later calls do nothing. True when this call ran it.
  bool exitRoutine();
  int exitRoutineRuns() const { return exitRoutineRuns_; }

 private:
  void makeCrawler(const SiteSettings& site);
  void makeProfileCrawler(const SiteSettings& site);

  WindowSite site_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<BookList> books_;
  std::unique_ptr<GuiNotifier> notifier_;
  std::unique_ptr<CategoryTable> categories_;
  std::unique_ptr<BookStatusWriter> statusWriter_;
  std::unique_ptr<DownloadActivity> activity_;  // passes the download's events on to statusWriter_
  std::unique_ptr<CatalogueCrawler> crawler_;
  std::unique_ptr<ProfileCrawler> profileCrawler_;
  std::unique_ptr<DownloadDispatcher> dispatcher_;
  std::unique_ptr<ExportService> exporter_;
  int exitRoutineRuns_ = 0;
  std::size_t crawlFirstRow_ = 0;  // the first row of the running crawls
  std::mutex hookMutex_;
  std::function<void(const DownloadSummary&)> downloadEnded_;  // guarded by hookMutex_
  ExportService::Finished exportEnded_;                        // guarded by hookMutex_
};

// Makes `routine` the one EndProgram runs (an empty function removes it).
void registerExitRoutine(std::function<void()> routine);

// Runs the registered exit routine (once) and ends the process with `exitCode`.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace nc
