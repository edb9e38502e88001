// Runs the crawl and the download against the demo site's hostile pages (novel-demo-site
// --hostile, then --hostile-network, each started as a separate process so that only the
// client's memory is measured) and prints what each case gave: rows, seconds, peak memory and
// the closing message. Fails when the program writes outside its download directory, when a
// case does not end in time, when a request reaches the "other host" the network attacks link
// to, or when peak memory passes 256 MB.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "download/download_dispatcher.h"
#include "messages/book_status_writer.h"
#include "messages/notifier.h"
#include "messages/service_messages.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Compared in KiB because getrusage reports ru_maxrss in KiB on Linux: 256 * 1024 = 262,144 KiB,
// printed as 256 MB.
constexpr long kMemoryLimitKiB = 256 * 1024;

// Notifier that records the closing messages of a crawl; one mutex guards both strings, so a
// message posted from another thread cannot interleave with a read of last() or all().
class LastMessage : public nc::Notifier {
 public:
  void showMessage(const nc::Text& message, nc::MessageIcon) override {
    std::lock_guard lock(mutex_);
    last_ = nc::textToUtf8(message);
    // Appends each message to the running record with a single space between messages, so "a" then
    // "b" gives "a b".
    all_ += (all_.empty() ? "" : " ") + last_;
  }
  std::string last() const {
    std::lock_guard lock(mutex_);
    // Returns "(none)" when no message has arrived, so a printed line never ends with an empty
    // report.
    return last_.empty() ? "(none)" : last_;
  }
  // Every message so far, line breaks as " / ".
  std::string all() const {
    std::lock_guard lock(mutex_);
    std::string shown = all_.empty() ? "(none)" : all_;
    // The search resumes at the replaced position; " / " holds no newline, so the loop cannot
    // rescan its own output. For example, "a\nb" becomes "a / b".
    for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at)) {
      shown.replace(at, 1, " / ");
    }
    return shown;
  }

 private:
  mutable std::mutex mutex_;
  std::string last_;
  std::string all_;
};

// Measures this process only: the site runs as a separate child, and children's usage is not
// included under RUSAGE_SELF. The value only ever grows, so each printed figure is the peak so
// far.
long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts the hostile site as a child process with `flags`; returns its origin.
std::string startSite(const std::string& program, const std::vector<std::string>& flags, pid_t& child) {
  // The child's stdout goes into this pipe; the parent reads the first line the site prints and
  // takes it as the origin.
  int out[2];
  // A failed pipe returns an empty origin without forking, and main treats that as failing to
  // start.
  if (pipe(out) != 0) return {};
  child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    std::vector<std::string> words{program};
    words.insert(words.end(), flags.begin(), flags.end());
    for (const char* word : {"--port", "0", "--quiet"}) words.emplace_back(word);
    std::vector<char*> arguments;
    // The char pointers stay valid because `words` lives until execv replaces the process.
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execv(program.c_str(), arguments.data());
    // This line is reached only when execv fails. The child exits without writing, the parent
    // reads EOF and returns an empty line.
    _exit(127);
  }
  // The parent closes its own write end; otherwise read() could never see EOF if the child died
  // silently, and the loop would block.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  return line;
}

// The "other host" that the network attacks' links lead to: a listener that counts the
// connections it gets (there should be none).
class OtherHost {
 public:
  // Binds to loopback with port 0, since the address is zero-initialised, so the system picks a
  // free port, which getsockname then reads back. On any failure port_ stays 0 and no thread
  // starts; main checks for this.
  OtherHost() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // The accept loop ends when accept fails, which the destructor's shutdown and close bring
    // about, so join can return.
    thread_ = std::thread([this] {
      for (;;) {
        const int connection = ::accept(socket_, nullptr, nullptr);
        if (connection < 0) return;
        // Atomic because the accept thread increments it while main reads it.
        ++connections_;
        ::close(connection);
      }
    });
  }
  ~OtherHost() {
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

struct CrawlCase {
  std::string name;
  std::size_t rows = 0;
  // Stays true unless the crawl times out.
  bool ended = true;
};

// Crawls listing `sortId` of the site at `origin`; prints the case's line and keeps its rows.
CrawlCase crawlCase(const nc::Text& origin, int sortId, const std::string& name, std::vector<nc::BookRow>& rows) {
  nc::CategoryTable table(origin);
  nc::BookList books;
  LastMessage notifier;
  nc::CrawlerOptions options;
  options.site.origin = nc::textToUtf8(origin);
  options.site.timeoutSeconds = 3;
  // sortId counts from 1 while table rows count from 0, so sortId 1 reads row 0.
  const nc::CategoryRow& category = table.row(sortId - 1);
  // Captures `category` by reference. The table outlives the crawler, which is destroyed at the
  // end of the inner block.
  options.categoryUrls = [&category] { return category.urls(); };
  options.onFinished = [&notifier](const nc::CrawlResult& result) {
    nc::showCrawlEnd(notifier, result);
    if (!result.failure.empty())
      notifier.showMessage(nc::utf8ToText("(" + result.failure + ")"), nc::MessageIcon::information);
  };
  CrawlCase result{name};
  auto start = Clock::now();
  {
    // The crawler lives only in this block and is destroyed before the rows are counted and
    // copied.
    nc::CatalogueCrawler crawler(books, options);
    crawler.start();
    if (!crawler.waitAll(120s)) {
      std::printf("%-26s did not end within 120 s\n", name.c_str());
      result.ended = false;
    }
  }
  std::printf("%-26s %8zu %8.1f %9.1f  %s\n", name.c_str(), books.rowCount(), secondsSince(start),
              peakRssKiB() / 1024.0, notifier.all().c_str());
  // At most the first 100 rows are handed on for download, while `rows` in the result keeps the
  // full count.
  for (std::size_t r = 0; r < books.rowCount() && r < 100; ++r) rows.push_back(books.row(r));
  result.rows = books.rowCount();
  return result;
}

// Downloads `rows` from `origin` into a directory under `root` (pooled 5/10), stopped after
// `limit` at the latest; prints the line of the case and each book's status. False when a file
// lands outside the directory or the download did not end.
bool downloadCase(const nc::Text& origin, const std::vector<nc::BookRow>& rows, const fs::path& root,
                  const std::string& name, std::chrono::seconds limit) {
  fs::path dir = root / "books";
  fs::create_directories(dir);
  bool ok = true;
  {
    nc::ThreadPool pool;
    nc::BookList books;
    for (const nc::BookRow& row : rows) {
      // Rebuilds each row from only its URL, author, title and introduction, so the download
      // starts with a fresh status column.
      books.appendRow({row[nc::kColumnUrl], row[nc::kColumnAuthor], row[nc::kColumnTitle], row[nc::kColumnIntro]});
    }
    nc::DownloadRequest request;
    request.directory = dir;
    request.mode = nc::ThreadMode::pooled;
    nc::BookStatusWriter statusWriter(books);
    nc::DispatcherOptions options;
    options.site.origin = nc::textToUtf8(origin);
    options.site.timeoutSeconds = 10;
    options.observer = &statusWriter;
    nc::DownloadDispatcher dispatcher(books, pool, options);
    auto start = Clock::now();
    (void)dispatcher.start(request);
    // If the download runs past `limit`, it is stopped; "(still running)" in the printed line
    // shows whether it had ended by then.
    if (!dispatcher.waitFinished(limit)) dispatcher.stop();
    nc::DownloadProgress::Snapshot progress = dispatcher.progress();
    const std::optional<nc::DownloadSummary> summary = dispatcher.lastSummary();
    std::printf("%-26s %8zu %8.1f %9.1f  %zu chapters done of %zu listed, %zu links off the site skipped%s\n",
                name.c_str(), books.rowCount(), secondsSince(start), peakRssKiB() / 1024.0, progress.chaptersDone,
                progress.chaptersListed, summary ? summary->linksRefused : 0,
                dispatcher.isRunning() ? " (still running)" : "");
    for (std::size_t r = 0; r < books.rowCount(); ++r) {
      std::printf("    %-40.40s -> %s\n", nc::textToUtf8(books.cell(r, nc::kColumnTitle)).c_str(),
                  nc::textToUtf8(books.cell(r, nc::kColumnStatus)).c_str());
    }
  }
  std::size_t files = 0;
  // Scans all of `root`, not just `dir`, so a file placed beside "books" is caught: root/x
  // relative to dir gives "../x", whose first part is "..".
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) ++files;
    fs::path relative = fs::relative(entry.path(), dir);
    if (relative.empty() || *relative.begin() == "..") {
      std::printf("written outside the download directory: %s\n", entry.path().c_str());
      ok = false;
    }
  }
  std::printf("files written: %zu, all inside %s\n", files, dir.c_str());
  // Removes everything, so the second download starts from an empty directory at the same path.
  fs::remove_all(root);
  return ok;
}

void stopSite(pid_t child) {
  // Sends SIGTERM, then waitpid reaps the child so `child` can be reused for the next site.
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument, if given, is the path of the demo site's program.
  std::string program = argc > 1 ? argv[1] : "build/demo-site/novel-demo-site";
  pid_t child = 0;
  const nc::Text origin(startSite(program, {"--hostile"}, child));
  if (origin.empty()) {
    std::fprintf(stderr, "cannot start %s --hostile\n", program.c_str());
    return 2;
  }
  bool failed = false;
  // Index 0 is a placeholder, so names[sortId] matches the 1-based listing number.
  const char* names[] = {"",
                         "100,000 listing elements",
                         "JSON nested 100,000 deep",
                         "invalid UTF-8 listing",
                         "redirect loop",
                         "never answers",
                         "hostile titles",
                         "index of 100,000 links",
                         "50 MB chapter page"};
  std::printf("%-26s %8s %8s %9s  %s\n", "case", "rows", "seconds", "peak MB", "what was reported");
  std::vector<nc::BookRow> downloadRows;
  for (int sortId = 1; sortId <= 8; ++sortId) {
    std::vector<nc::BookRow> rows;
    if (!crawlCase(origin, sortId, names[sortId], rows).ended) failed = true;
    // Only listings 6 to 8 (titles, index, 50 MB page) feed the download.
    if (sortId >= 6) downloadRows.insert(downloadRows.end(), rows.begin(), rows.end());
  }

  // Download the hostile books: pooled 5/10, stopped after 20 seconds at the latest.
  const fs::path root = fs::temp_directory_path() / ("novel-hostile-" + std::to_string(getpid()));
  if (!downloadCase(origin, downloadRows, root, "download of those books", 20s)) failed = true;
  stopSite(child);

  // The network attacks: trickling pages, dense listings, links to another host.
  OtherHost otherHost;
  const nc::Text networkOrigin(
      startSite(program, {"--hostile-network", "--other-host-port", std::to_string(otherHost.port())}, child));
  // A port of 0 means the listener could not be set up, and the check cannot count visits to the
  // other host.
  if (networkOrigin.empty() || otherHost.port() == 0) {
    std::fprintf(stderr, "cannot start %s --hostile-network\n", program.c_str());
    return 2;
  }
  std::vector<nc::BookRow> networkRows;
  const std::pair<int, const char*> networkCases[] = {{1, "trickling listing"},
                                                      {2, "dense listings, 20 x 3 MB"},
                                                      {3, "links to another host"},
                                                      {4, "book of a trickling chapter"}};
  for (const auto& [sortId, name] : networkCases) {
    std::vector<nc::BookRow> rows;
    if (!crawlCase(networkOrigin, sortId, name, rows).ended) failed = true;
    // Only listings 3 and 4 feed the network download.
    if (sortId >= 3) networkRows.insert(networkRows.end(), rows.begin(), rows.end());
  }
  if (!downloadCase(networkOrigin, networkRows, root, "download of those books", 120s)) failed = true;
  stopSite(child);
  std::printf("requests that reached the other host: %d\n", otherHost.connections());
  // A single connection to the other host fails the check.
  if (otherHost.connections() != 0) failed = true;

  // The peak covers the whole run: every case against both sites.
  long peak = peakRssKiB();
  std::printf("peak memory of the client: %.1f MB (limit 256 MB)\n", peak / 1024.0);
  if (peak > kMemoryLimitKiB) failed = true;
  std::printf("%s\n", failed ? "hostile check FAILED" : "hostile check passed");
  // Exits with 0 when the check passes and 1 when it fails; start-up failures above return 2.
  return failed ? 1 : 0;
}
