// Fault-injection soak: the demo site with injected faults and latency; a crawl of all nine
// categories; then downloads in pooled and single-thread mode, twice, with a stop in the middle
// of the first pooled download. Afterwards every chapter file is checked byte for byte against
// the site's own content, nothing may lie outside the download directories, no temporary file
// may be left, and every missing chapter must be counted in its book's status cell.
//
// Then kill and rerun: the command line (--cli, by default the one of this build) downloads a
// few books into one directory and is killed (SIGKILL) at random points, --kills times, pooled
// and single-thread in turn; a last run goes to its end. Every chapter the library records as
// written must be on disk byte for byte as the site serves it (and as the library's own text and
// checksum say), every file must be one the library gave, no temporary file may be left, the
// library must pass SQLite's integrity check, and every chapter still missing must have failed,
// and been counted, in the last run. --kills 0 leaves this part out.
//
// Prints the figures; exits 1 on any unreported loss or mismatch.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/category_choice.h"
#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "cli/book_list_io.h"
#include "demo-site/novel_site_server.h"
#include "download/download_dispatcher.h"
#include "download/safe_file_name.h"
#include "download/site_pages.h"
#include "library/book_library.h"
#include "messages/book_status_writer.h"
#include "messages/notifier.h"
#include "messages/service_messages.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Options {
  double faultRate = 0.10;
  int latencyMs = 20;
  int pooledBooks = 20;
  int singleBooks = 5;
  int runs = 2;
  std::uint32_t seed = 1;
  std::string workDir;
  int kills = 8;       // command-line runs killed before the last one; 0 = no kill and rerun
  int killBooks = 16;  // the first rows of the crawl, hostile titles included
  std::string cli;     // empty = the command line beside this build's soak
};

// The longest a killed run is let go on, pooled and single-thread: the first runs end within
// it (so that most kills land mid-download), later ones, with less left to do, often before it.
constexpr std::chrono::milliseconds kMaxKillDelayPooled{1000};
constexpr std::chrono::milliseconds kMaxKillDelaySingle{2500};
// A last run that has not ended by then counts as hung, and is killed.
constexpr std::chrono::minutes kLastRunLimit{5};
constexpr int kLastRuns = 3;

class CountingNotifier : public nc::Notifier {
 public:
  void showMessage(const nc::Text& message, nc::MessageIcon) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(nc::textToUtf8(message));
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

struct Figures {
  std::uint64_t chaptersExpected = 0;
  std::uint64_t chaptersWritten = 0;
  std::uint64_t chaptersMissing = 0;
  std::uint64_t chaptersReportedFailed = 0;
  std::uint64_t unreportedLosses = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t strayFiles = 0;
  std::uint64_t temporaryFiles = 0;
  std::uint64_t crawlRowsMissing = 0;
  std::uint64_t crashes = 0;  // a command-line run that ended otherwise than by exit or our kill
  bool libraryDamaged = false;
};

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The failed-chapter count at the end of a status cell ("（N 章下载失败）"), 0 when absent.
std::uint64_t reportedFailures(const std::string& statusUtf8) {
  static const std::string prefix = "（";
  static const std::string suffix = " 章下载失败）";
  std::size_t end = statusUtf8.rfind(suffix);
  if (end == std::string::npos) return 0;
  std::size_t start = statusUtf8.rfind(prefix, end);
  if (start == std::string::npos) return 0;
  return std::strtoull(statusUtf8.substr(start + prefix.size(), end - start - prefix.size()).c_str(), nullptr, 10);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks one downloaded book against the site's content.
void checkBook(const nc::demo::NovelSiteContent& content, int bookId, const fs::path& bookDir,
               const std::string& status, Figures& figures) {
  int chapters = content.options().chaptersPerBook;
  std::set<std::string> seenNames;
  std::set<fs::path> expectedFiles;
  std::uint64_t missing = 0;
  for (int chapter = 1; chapter <= chapters; ++chapter) {
    ++figures.chaptersExpected;
    nc::Text title = nc::utf8ToText(content.chapterTitle(bookId, chapter));
    std::string name = nc::safeFileName(title, std::to_string(chapter));
    if (!seenNames.insert(name).second) name += " (" + std::to_string(chapter) + ")";
    fs::path file = bookDir / (name + ".txt");
    expectedFiles.insert(file);
    if (!fs::exists(file)) {
      ++missing;
      continue;
    }
    std::vector<nc::Text> paragraphs;
    for (const std::string& paragraph : content.chapterParagraphs(bookId, chapter)) {
      paragraphs.push_back(nc::utf8ToText(paragraph));
    }
    if (readFile(file) != nc::chapterFileContent(paragraphs).str()) {
      ++figures.mismatches;
      std::fprintf(stderr, "mismatch: %s\n", file.c_str());
    }
    ++figures.chaptersWritten;
  }
  if (fs::exists(bookDir)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(bookDir)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".", 0) == 0 || name.find(".part") != std::string::npos) {
        ++figures.temporaryFiles;
        std::fprintf(stderr, "temporary file left: %s\n", entry.path().c_str());
      } else if (!expectedFiles.count(entry.path())) {
        ++figures.strayFiles;
        std::fprintf(stderr, "unexpected file: %s\n", entry.path().c_str());
      }
    }
  }
  std::uint64_t reported = reportedFailures(status);
  figures.chaptersMissing += missing;
  figures.chaptersReportedFailed += reported;
  if (missing > reported) {
    figures.unreportedLosses += missing - reported;
    std::fprintf(stderr, "book %d: %llu chapters missing, status says %llu: %s\n", bookId,
                 static_cast<unsigned long long>(missing), static_cast<unsigned long long>(reported), status.c_str());
  }
}

// Downloads `rows` of `catalogue` into `dir` in one mode; stops once midway when asked.
void download(nc::ThreadPool& pool, const std::vector<nc::BookEntry>& rows, const nc::Text& origin, const fs::path& dir,
              bool pooled, bool stopMidway, nc::BookList& books) {
  for (const nc::BookEntry& row : rows) books.appendRow(row);
  fs::create_directories(dir);
  nc::DownloadRequest request;
  request.directory = dir;
  request.mode = pooled ? nc::ThreadMode::pooled : nc::ThreadMode::single;
  nc::BookStatusWriter statusWriter(books);
  nc::DispatcherOptions options;
  options.site.origin = nc::textToUtf8(origin);
  options.site.timeoutSeconds = 5;
  options.observer = &statusWriter;
  nc::DownloadDispatcher dispatcher(books, pool, options);
  if (!dispatcher.start(request).isOk()) {
    std::fprintf(stderr, "download did not start\n");
    return;
  }
  if (stopMidway) {
    while (dispatcher.isRunning() && dispatcher.progress().chaptersDone < 100) std::this_thread::sleep_for(10ms);
    dispatcher.stop();
    std::printf("  stopped after %zu chapters; starting again\n", dispatcher.progress().chaptersDone);
    if (!dispatcher.start(request).isOk()) std::fprintf(stderr, "download did not start again\n");
  }
  dispatcher.waitFinished(std::chrono::minutes(30));
  if (std::optional<nc::DownloadSummary> summary = dispatcher.lastSummary()) {
    std::printf("  %zu books, %zu chapters written, %zu failed, %zu index pages failed%s\n", summary->books,
                summary->chaptersWritten, summary->chaptersFailed, summary->indexPagesFailed,
                summary->stopped ? ", stopped" : "");
  }
}

// A command-line run in a child process, its standard output and error going to `log`.
class ChildRun {
 public:
  ChildRun(const std::string& program, const std::vector<std::string>& args, const std::string& origin,
           const fs::path& log) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("NOVEL_SITE_ORIGIN=", 0) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("NOVEL_SITE_ORIGIN=" + origin);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kLogFileMode);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;
  // A child still running is killed: none outlives its run.
  ~ChildRun() {
    int status = 0;
    if (started() && !ended_) kill(status);
  }

  bool started() const { return pid_ > 0; }
  // True once the child has ended (`status` then holds its wait status).
  bool waitUntil(std::chrono::steady_clock::time_point deadline, int& status) {
    for (;;) {
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_ || ended < 0) {
        ended_ = true;
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kWaitPollInterval);
    }
  }
  void kill(int& status) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    ended_ = true;
  }

 private:
  static constexpr mode_t kLogFileMode = 0644;
  static constexpr std::chrono::milliseconds kWaitPollInterval{5};

  pid_t pid_ = -1;
  bool ended_ = false;
};

// The number before `label` in the command line's summary line ("... 12 chapters written, ..."; a
// label of "chapters" also matches one "chapter"); 0 when the line leaves the count out (it does
// for rarer counts that are 0), -1 when there is no summary line.
long long summaryCount(const std::string& log, const std::string& label) {
  const std::size_t line = log.rfind(" already there");
  if (line == std::string::npos) return -1;
  const std::size_t start = log.rfind('\n', line) == std::string::npos ? 0 : log.rfind('\n', line) + 1;
  const std::string summary = log.substr(start, log.find('\n', line) - start);
  std::size_t at = summary.find(" " + label);
  if (at == std::string::npos && label.starts_with("chapters ")) at = summary.find(" chapter " + label.substr(9));
  if (at == std::string::npos) return 0;
  const std::size_t number = summary.rfind(' ', at - 1);
  return std::atoll(summary.substr(number == std::string::npos ? 0 : number + 1, at).c_str());
}

bool libraryIntact(const fs::path& file) {
  sqlite3* database = nullptr;
  bool intact = false;
  if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(database, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      const unsigned char* answer = sqlite3_column_text(check, 0);
      intact = answer != nullptr && std::string(reinterpret_cast<const char*>(answer)) == "ok";
      if (!intact)
        std::fprintf(stderr, "library integrity check: %s\n",
                     answer != nullptr ? reinterpret_cast<const char*>(answer) : "");
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(database);
  return intact;
}

// The book and chapter numbers of a site-relative chapter link "/book/B/C.html"; false otherwise.
bool chapterOfLink(const std::string& link, int& bookId, int& chapter) {
  return std::sscanf(link.c_str(), "/book/%d/%d.html", &bookId, &chapter) == 2;
}

// Kills the command line at random points of a download of `rows` into one directory, reruns
// it, and checks the end result against the site and the library.
void killAndRerun(const Options& options, const nc::demo::NovelSiteContent& content, const std::string& origin,
                  const std::vector<nc::BookEntry>& rows, const fs::path& root, Figures& figures) {
  fs::create_directories(root);
  const fs::path list = root / "books.tsv";
  const fs::path dir = root / "books";
  {
    std::ofstream out(list, std::ios::binary);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const nc::BookRow row{nc::decimalText(r), rows[r].url, rows[r].author, rows[r].title, rows[r].intro, {}};
      out << nc::cli::formatBookRow(row, nc::cli::ListFormat::tsv) << '\n';
    }
  }
  std::mt19937 random(options.seed);
  auto runArgs = [&](bool pooled) {
    std::vector<std::string> args{"download", "--list", list.string(), "--dir", dir.string(), "--timeout", "5"};
    if (pooled) {
      args.insert(args.end(), {"--threads", "5:10"});
    } else {
      args.push_back("--single");
    }
    return args;
  };
  auto crashed = [&](int status, const char* when) {
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) return;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return;
    ++figures.crashes;
    std::fprintf(stderr, "%s run ended with wait status %d\n", when, status);
  };

  int killed = 0, endedFirst = 0;
  std::vector<long> delays;
  for (int k = 0; k < options.kills; ++k) {
    const bool pooled = k % 3 != 2;  // two pooled runs, then a single-thread one
    const auto limit = pooled ? kMaxKillDelayPooled : kMaxKillDelaySingle;
    const long delay = std::uniform_int_distribution<long>(0, limit.count())(random);
    ChildRun child(options.cli, runArgs(pooled), origin, root / ("run" + std::to_string(k + 1) + ".log"));
    if (!child.started()) {
      std::fprintf(stderr, "cannot run %s\n", options.cli.c_str());
      ++figures.crashes;
      return;
    }
    int status = 0;
    if (child.waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), status)) {
      ++endedFirst;
      crashed(status, "a");
    } else {
      child.kill(status);
      ++killed;
      delays.push_back(delay);
    }
  }
  // The last run goes to its end; should an index page fail in it (its book's chapters then go
  // untried), it runs again, at most kLastRuns times in all.
  long long lastFailed = -1, lastWritten = -1, lastThere = -1, indexFailed = -1;
  int lastRuns = 0;
  while (lastRuns < kLastRuns && indexFailed != 0) {
    ++lastRuns;
    const fs::path log = root / ("last" + std::to_string(lastRuns) + ".log");
    ChildRun last(options.cli, runArgs(true), origin, log);
    int status = 0;
    if (!last.started() || !last.waitUntil(std::chrono::steady_clock::now() + kLastRunLimit, status)) {
      if (last.started()) last.kill(status);
      std::fprintf(stderr, "the last run did not end within %d minutes\n", static_cast<int>(kLastRunLimit.count()));
      ++figures.crashes;
      return;
    }
    crashed(status, "the last");
    const std::string lastLog = readFile(log);
    lastFailed = summaryCount(lastLog, "failed,");
    lastWritten = summaryCount(lastLog, "chapters written");
    lastThere = summaryCount(lastLog, "already there");
    indexFailed = summaryCount(lastLog, "index pages failed");
  }
  std::sort(delays.begin(), delays.end());
  std::printf(
      "kill and rerun, %zu books: %d runs killed (after %ld to %ld ms), %d ended before their kill; "
      "last run (of %d): %lld written, %lld already there, %lld failed, %lld index pages failed\n",
      rows.size(), killed, delays.empty() ? 0L : delays.front(), delays.empty() ? 0L : delays.back(), endedFirst,
      lastRuns, lastWritten, lastThere, lastFailed, indexFailed);

  // The library and the files against the site.
  std::uint64_t expected = 0, written = 0, missing = 0, missingFailed = 0, mismatches = 0, unexpected = 0,
                temporaries = 0, unreported = 0;
  for (const nc::BookEntry& row : rows) {
    const std::string url = nc::textToUtf8(row.url);
    expected +=
        static_cast<std::uint64_t>(content.chapterCount(std::atoi(url.substr(url.rfind("/book/") + 6).c_str())));
  }
  const fs::path libraryFile = dir / nc::BookLibrary::kFileName;
  figures.libraryDamaged = !libraryIntact(libraryFile);
  nc::Result<std::unique_ptr<nc::BookLibrary>> opened = nc::BookLibrary::open(dir);
  if (!opened.isOk()) {
    std::fprintf(stderr, "cannot open the library: %s\n", opened.reason().c_str());
    figures.libraryDamaged = true;
    return;
  }
  const std::unique_ptr<nc::BookLibrary> library = std::move(opened).value();
  std::vector<nc::LibraryBook> books;
  (void)library->books(books);
  std::set<std::string> bookDirectories;
  for (const nc::LibraryBook& book : books) {
    const fs::path bookDir = dir / book.directoryName;
    bookDirectories.insert(book.directoryName);
    std::vector<nc::LibraryChapter> chapters;
    std::vector<std::pair<std::int64_t, std::string>> texts;
    (void)library->chapters(book.id, chapters);
    (void)library->chapterTexts(book.id, texts);
    const std::map<std::int64_t, std::string> textOf(texts.begin(), texts.end());
    std::set<std::string> givenFiles;
    for (const nc::LibraryChapter& chapter : chapters) {
      int bookId = 0, number = 0;
      if (!chapterOfLink(chapter.url, bookId, number)) continue;
      const fs::path file = bookDir / (chapter.fileName + ".txt");
      if (chapter.state != nc::ChapterState::written || chapter.fileName.empty() || !fs::exists(file)) {
        ++missing;
        // Missing at the end is reported only when the last run tried it and counted its failure.
        if (chapter.state == nc::ChapterState::failed) {
          ++missingFailed;
        } else {
          ++unreported;
          std::fprintf(stderr, "%s chapter %d: missing, library state %d, never reported\n", book.directoryName.c_str(),
                       number, static_cast<int>(chapter.state));
        }
        continue;
      }
      givenFiles.insert(file.filename().string());
      ++written;
      std::vector<nc::Text> paragraphs;
      for (const std::string& paragraph : content.chapterParagraphs(bookId, number)) {
        paragraphs.push_back(nc::utf8ToText(paragraph));
      }
      const std::string bytes = readFile(file);
      const auto text = textOf.find(chapter.position);
      const bool same = bytes == nc::chapterFileContent(paragraphs).str() &&
                        static_cast<std::int64_t>(bytes.size()) == chapter.bytes &&
                        nc::libraryChecksum(bytes) == chapter.checksum && text != textOf.end() &&
                        nc::utf8ToText(text->second).str() == bytes;
      if (!same) {
        ++mismatches;
        std::fprintf(stderr, "mismatch after kills: %s\n", file.c_str());
      }
    }
    if (!fs::exists(bookDir)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(bookDir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".", 0) == 0) {
        ++temporaries;
        std::fprintf(stderr, "temporary file left: %s\n", entry.path().c_str());
      } else if (!givenFiles.count(name)) {
        ++unexpected;
        std::fprintf(stderr, "file the library does not know: %s\n", entry.path().c_str());
      }
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (nc::BookLibrary::isLibraryFileName(name) || (entry.is_directory() && bookDirectories.count(name))) continue;
    if (name.rfind(".", 0) == 0) {
      ++temporaries;
      std::fprintf(stderr, "temporary file left: %s\n", entry.path().c_str());
    } else {
      ++unexpected;
      std::fprintf(stderr, "unexpected in the download directory: %s\n", entry.path().c_str());
    }
  }
  // Chapters of the site that no index merge ever brought into the library.
  std::uint64_t listed = 0;
  for (const nc::LibraryBook& book : books) {
    std::vector<nc::LibraryChapter> chapters;
    (void)library->chapters(book.id, chapters);
    listed += chapters.size();
  }
  if (expected > listed) {
    missing += expected - listed;
    if (indexFailed <= 0) unreported += expected - listed;
  }
  // Each chapter failed in the library must also have been counted by the last run.
  if (lastFailed < 0 || missingFailed > static_cast<std::uint64_t>(lastFailed)) {
    unreported += missingFailed - static_cast<std::uint64_t>(std::max(0LL, lastFailed));
  }
  std::printf(
      "kill and rerun: chapters expected %llu, written %llu, missing %llu (failed in the last run %llu); "
      "mismatches %llu, unreported losses %llu, files unknown to the library %llu, temporary files %llu, "
      "library %s\n",
      static_cast<unsigned long long>(expected), static_cast<unsigned long long>(written),
      static_cast<unsigned long long>(missing), static_cast<unsigned long long>(missingFailed),
      static_cast<unsigned long long>(mismatches), static_cast<unsigned long long>(unreported),
      static_cast<unsigned long long>(unexpected), static_cast<unsigned long long>(temporaries),
      figures.libraryDamaged ? "DAMAGED" : "intact");
  figures.mismatches += mismatches;
  figures.unreportedLosses += unreported;
  figures.strayFiles += unexpected;
  figures.temporaryFiles += temporaries;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--fault-rate") options.faultRate = std::atof(argv[i + 1]);
    if (flag == "--latency") options.latencyMs = std::atoi(argv[i + 1]);
    if (flag == "--runs") options.runs = std::atoi(argv[i + 1]);
    if (flag == "--seed") options.seed = static_cast<std::uint32_t>(std::atoi(argv[i + 1]));
    if (flag == "--work-dir") options.workDir = argv[i + 1];
    if (flag == "--kills") options.kills = std::atoi(argv[i + 1]);
    if (flag == "--kill-books") options.killBooks = std::atoi(argv[i + 1]);
    if (flag == "--cli") options.cli = argv[i + 1];
  }
  if (options.cli.empty()) {
    std::error_code error;
    options.cli = (fs::canonical("/proc/self/exe", error).parent_path() / "../../cli/novel-crawler-cli")
                      .lexically_normal()
                      .string();
  }
  fs::path work = options.workDir.empty() ? fs::temp_directory_path() / ("novel-soak-" + std::to_string(::getpid()))
                                          : fs::path(options.workDir);
  fs::remove_all(work);
  fs::create_directories(work);

  nc::demo::SiteOptions site;
  site.port = 0;
  site.latencyMs = options.latencyMs;
  site.faults.seed = options.seed;
  site.faults.resetProbability = options.faultRate / 4;
  site.faults.errorProbability = options.faultRate / 4;
  site.faults.truncateProbability = options.faultRate / 4;
  site.faults.stallProbability = options.faultRate / 4;
  site.faults.stallMs = 300;
  nc::demo::NovelSiteServer server(site);
  if (!server.start()) {
    std::fprintf(stderr, "the demo site did not start\n");
    return 2;
  }
  const nc::demo::NovelSiteContent& content = server.content();
  const nc::Text origin(server.origin());
  std::printf("demo site %s: %d%% faults, %d ms latency\n", server.origin().c_str(),
              static_cast<int>(options.faultRate * 100 + 0.5), options.latencyMs);

  Figures figures;
  auto started = std::chrono::steady_clock::now();

  // Crawl all nine categories, one after the other.
  nc::AppState state;
  nc::BookList catalogue;
  CountingNotifier crawlMessages;
  {
    nc::CrawlerOptions crawlerOptions;
    crawlerOptions.site.origin = nc::textToUtf8(origin);
    crawlerOptions.site.timeoutSeconds = 5;
    crawlerOptions.categoryUrls = [&state] { return state.categoryUrls(); };
    crawlerOptions.onFinished = [&crawlMessages](const nc::CrawlResult& result) {
      nc::showCrawlEnd(crawlMessages, result);
    };
    nc::CatalogueCrawler crawler(catalogue, crawlerOptions);
    nc::CategoryTable table(origin);
    for (int category = 0; category < nc::demo::kCategoryCount; ++category) {
      nc::selectCategory(state, table, category);
      (void)crawler.start();
      crawler.waitAll(std::chrono::minutes(5));
    }
  }
  std::size_t expectedRows = static_cast<std::size_t>(content.bookCount());
  std::printf("crawl: %zu of %zu books listed\n", catalogue.rowCount(), expectedRows);
  if (catalogue.rowCount() < expectedRows) {
    figures.crawlRowsMissing = expectedRows - catalogue.rowCount();
    bool reported = false;
    for (const std::string& message : crawlMessages.messages()) {
      if (message.find("失败") != std::string::npos) reported = true;
    }
    if (!reported) figures.unreportedLosses += figures.crawlRowsMissing;
  }

  auto rowsOf = [&](std::size_t first, std::size_t count) {
    std::vector<nc::BookEntry> rows;
    for (std::size_t r = first; r < first + count && r < catalogue.rowCount(); ++r) {
      nc::BookRow row = catalogue.row(r);
      rows.push_back(
          nc::BookEntry{row[nc::kColumnUrl], row[nc::kColumnAuthor], row[nc::kColumnTitle], row[nc::kColumnIntro]});
    }
    return rows;
  };

  for (int run = 1; run <= options.runs; ++run) {
    for (bool pooled : {true, false}) {
      std::size_t first = pooled ? 0 : static_cast<std::size_t>(options.pooledBooks);
      std::size_t count = static_cast<std::size_t>(pooled ? options.pooledBooks : options.singleBooks);
      fs::path root = work / ("run" + std::to_string(run) + (pooled ? "-pooled" : "-single"));
      fs::path dir = root / "books";
      nc::BookList books;
      std::printf("run %d, %s mode, %zu books\n", run, pooled ? "pooled 5/10" : "single-thread", count);
      download(state.downloadPool(), rowsOf(first, count), origin, dir, pooled, pooled && run == 1, books);
      // Nothing may lie beside the download directory.
      for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.path() != dir) {
          ++figures.strayFiles;
          std::fprintf(stderr, "outside the download directory: %s\n", entry.path().c_str());
        }
      }
      for (std::size_t r = 0; r < books.rowCount(); ++r) {
        nc::BookRow row = books.row(r);
        std::string url = nc::textToUtf8(row[nc::kColumnUrl]);
        int bookId = std::atoi(url.substr(url.rfind("/book/") + 6).c_str());
        fs::path bookDir = dir / nc::safeFileName(row[nc::kColumnTitle], std::to_string(r));
        checkBook(content, bookId, bookDir, nc::textToUtf8(row[nc::kColumnStatus]), figures);
      }
    }
  }
  if (options.kills > 0) {
    if (::access(options.cli.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "kill and rerun: no command line at %s (build novel-crawler-cli, or give --cli)\n",
                   options.cli.c_str());
      ++figures.crashes;
    } else {
      killAndRerun(options, content, server.origin(), rowsOf(0, static_cast<std::size_t>(options.killBooks)),
                   work / "kill", figures);
    }
  }
  server.stop();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  nc::demo::SiteStats stats = server.stats();
  std::printf("\nrequests served: %llu, faults injected: %llu\n",
              static_cast<unsigned long long>(stats.totalRequests()),
              static_cast<unsigned long long>(stats.totalFaults()));
  std::printf("%s", stats.summary().c_str());
  std::printf("chapters expected %llu, written %llu, missing %llu (reported as failed %llu)\n",
              static_cast<unsigned long long>(figures.chaptersExpected),
              static_cast<unsigned long long>(figures.chaptersWritten),
              static_cast<unsigned long long>(figures.chaptersMissing),
              static_cast<unsigned long long>(figures.chaptersReportedFailed));
  std::printf(
      "mismatches %llu, unreported losses %llu, files outside or unexpected %llu, temporary files %llu\n",
      static_cast<unsigned long long>(figures.mismatches), static_cast<unsigned long long>(figures.unreportedLosses),
      static_cast<unsigned long long>(figures.strayFiles), static_cast<unsigned long long>(figures.temporaryFiles));
  std::printf("peak memory %ld KiB, %.1f s\n", peakRssKiB(), seconds);
  fs::remove_all(work);
  if (options.kills > 0) {
    std::printf("command-line runs that crashed or hung %llu, library %s\n",
                static_cast<unsigned long long>(figures.crashes), figures.libraryDamaged ? "DAMAGED" : "intact");
  }
  bool clean = figures.mismatches == 0 && figures.unreportedLosses == 0 && figures.strayFiles == 0 &&
               figures.temporaryFiles == 0 && figures.crashes == 0 && !figures.libraryDamaged;
  std::printf("%s\n", clean ? "soak passed" : "soak FAILED");
  return clean ? 0 : 1;
}
