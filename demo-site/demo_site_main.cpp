// novel-demo-site: serves the demo novel site on loopback until interrupted.
// Prints its origin as the first line of standard output, and a summary when it stops.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "demo-site/novel_site_server.h"

namespace {

// Written only by the signal handler and read by the polling loop in serve; volatile sig_atomic_t
// is the type a handler may set and the main thread then read.
volatile std::sig_atomic_t stopRequested = 0;
// Does nothing but set the flag; the loop in serve notices it within one kStopPoll interval and
// then stops the server.
void onSignal(int) {
  stopRequested = 1;
}

void printHelp() {
  std::cout <<
      R"HELP(Usage: novel-demo-site [options]
Serves a generated web-novel site (listings, index and chapter pages, the notice file) on loopback.

  --address ADDR         address to listen on (default 127.0.0.1)
  --port N               port (default 8443; 0 = any free port)
  --http                 plain HTTP instead of HTTPS with a self-signed certificate
  --no-gzip              send every page as it is, even to a client that accepts gzip
  --pages N              listing pages per category (default 3)
  --books N              books per listing page (default 20)
  --chapters N           chapters per book (default 30)
  --added-chapters N     chapters published since: every book has N more after the --chapters
                         ones, with the index, its latest chapter and the listings to match;
                         every other page stays byte for byte what the site serves without it
  --grow-book ID:N       book ID (the number in /book/ID/) has N chapters more again; may be
                         given for several books, and counts for one book add up.
                         A book has at most 65535 chapters in all.
  --paragraphs N         paragraphs per chapter (default 8)
  --paragraph-chars N    characters per paragraph (default 60)
  --seed N               content seed (default 1)
  --plain-titles         no hostile book titles and no repeated chapter title
  --hostile              listings 1-8 attack the client: 100,000 books, JSON nested 100,000 deep,
                         invalid UTF-8, a redirect loop, no answer at all, titles that try to leave
                         the directory, an index of 100,000 links, a 50 MB chapter page
  --hostile-network      listings 1-4 attack the client's network handling: a listing that
                         trickles one byte a second, 20 pages of "[{},{},...]" (3 MB each),
                         links that lead to another host once glued to the origin, a chapter
                         that trickles (takes precedence over --hostile for those listings)
  --other-host-port N    the port the links of --hostile-network lead to (default 9)
  --shape NAME           serve an HTML novel site of that shape instead: classic (GBK, tables
                         and <dl> lists), paged (chapter lists and chapters over several pages)
                         or modern (HTML5, relative links); its books follow --seed, --pages,
                         --books, --chapters, --added-chapters, --grow-book, --paragraphs and
                         --paragraph-chars (not with --hostile or --hostile-network)
  --latency MS           delay of every answer in milliseconds (default 0)
  --threads N            server threads (default 64)
  --fault-reset P        probability of a dropped connection after the headers
  --fault-500 P          probability of a 500 answer
  --fault-truncate P     probability of a body cut in half
  --fault-stall P        probability of a stalled, then cut body
  --stall-ms MS          length of a stall (default 2000)
  --fault-429 P          probability of a "429 Too Many Requests" answer
  --retry-after S        the Retry-After seconds a 429 names (default: none sent)
  --fault-seed N         seed of the fault draw (default 1)
  --faults-on-pages-only faults only on index and chapter pages
  --notice-version TEXT  release named by the notice (default v1.1)
  --picture-on TEXT      the About pictures' switch (default true)
  --debug TEXT           the switch that opens the home page at exit (default false)
  --information TEXT     message shown at start when the release is current
  --update-text TEXT     message shown when it is not
  --download-link URL    link opened when it is not (default ORIGIN/download/)
  --picture-1 URL        first About picture (default ORIGIN/wp-content/about-1.png)
  --picture-2 URL        second About picture (default ORIGIN/wp-content/about-2.png)
                         Each notice TEXT may be "json-true" or "json-false" for a JSON boolean,
                         or "(absent)" to leave the member out.
  --notice-raw TEXT      serve TEXT as the notice file instead
  --no-notice            the notice file answers 404
  --quiet                print only the origin line
  --help                 this text
)HELP";
}

// True when argv holds an element after `index`. With argc 3 and index 2, 3 < 3 fails, so a flag
// given last is refused here.
bool needValue(int index, int argc, const char* flag) {
  if (index + 1 < argc) return true;
  std::cerr << "novel-demo-site: " << flag << " needs a value\n";
  return false;
}

// A whole decimal number within [low, high], or false.
template <typename Number>
bool parseNumber(std::string_view text, Number low, Number high, Number& value) {
  // from_chars must consume the whole text, so "12x" stops at the x and is refused, as are an
  // empty text, a leading '+' or space, and a number too big for Number. `value` is left untouched
  // on any refusal.
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseProbability(const std::string& text, double& value) {
  char* end = nullptr;
  // strtod accepts leading whitespace and forms such as "1e-1". An empty text leaves `end` at its
  // terminating zero, which is why emptiness is checked separately. The negated range test also
  // refuses NaN, because every comparison with NaN is false.
  double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(parsed >= 0 && parsed <= 1)) return false;
  value = parsed;
  return true;
}

// "ID:N" of --grow-book: a book id and a chapter count, or false.
bool parseGrowth(std::string_view text, int& bookId, int& chapters) {
  // Splits at the first colon: "7:5" gives book 7 and 5 chapters. "7:5:3" is refused because "5:3"
  // is not a whole number. The id must be at least 1, and the count may be 0.
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos &&
         parseNumber(text.substr(0, colon), 1, std::numeric_limits<int>::max(), bookId) &&
         parseNumber(text.substr(colon + 1), 0, nc::demo::kMaxChaptersPerBook, chapters);
}

// Every grown book is on the site and no book has more chapters than the site can give it;
// otherwise says why on standard error.
bool chaptersFit(const nc::demo::ContentOptions& content) {
  // The book count comes from NovelSiteContent built on these same options, so the pages, books
  // and categories settings decide which ids --grow-book may name.
  const int books = nc::demo::NovelSiteContent(content).bookCount();
  long long mostGrown = 0;
  for (const auto& [bookId, chapters] : content.grownBooks) {
    if (bookId > books) {
      std::cerr << "novel-demo-site: --grow-book: no book " << bookId << " on this site (books 1-" << books << ")\n";
      return false;
    }
    // Only the largest growth matters, since every book gets chaptersPerBook plus addedChapters
    // and a grown book adds its own growth on top.
    mostGrown = std::max<long long>(mostGrown, chapters);
  }
  // The sum is taken in long long, so three values near their caps cannot overflow. For example,
  // 30 chapters, 5 added and a growth of kMaxChaptersPerBook - 34 total one more than the limit
  // and are refused.
  const long long most = static_cast<long long>(content.chaptersPerBook) + content.addedChapters + mostGrown;
  if (most > nc::demo::kMaxChaptersPerBook) {
    std::cerr << "novel-demo-site: a book would have more than " << nc::demo::kMaxChaptersPerBook << " chapters\n";
    return false;
  }
  return true;
}

// Upper bounds of the value flags, checked by parseNumber. kBadUsage (2) is the exit code for a
// refused command line, and kCannotListen (1) the code for a failed start.
constexpr int kMaxCount = 1000000;
constexpr int kMaxPort = 65535;
constexpr int kMaxPages = 100;
constexpr int kMaxBooksPerPage = 1000;
constexpr int kMaxParagraphs = 10000;
constexpr int kMaxMilliseconds = 600000;
constexpr int kMaxThreads = 1024;
constexpr int kMaxRetryAfterSeconds = 86400;
constexpr int kBadUsage = 2;
constexpr int kCannotListen = 1;
// How often serve looks at stopRequested, and so the longest delay between Ctrl+C and the server
// stopping.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

using nc::demo::SiteOptions;

// What the command line asks for.
struct CommandLine {
  SiteOptions options;
  // Affects only this program's own messages; the server never sees it.
  bool quiet = false;
};

// A flag without a value.
struct Switch {
  std::string_view name;
  // A plain function pointer; the capture-less lambdas in kSwitches convert to it.
  void (*set)(CommandLine& line);
};

// Each switch sets one value to a constant, so giving a switch twice is the same as giving it
// once.
const Switch kSwitches[] = {
    {"--http", [](CommandLine& line) { line.options.https = false; }},
    {"--no-gzip", [](CommandLine& line) { line.options.gzip = false; }},
    {"--quiet", [](CommandLine& line) { line.quiet = true; }},
    {"--hostile", [](CommandLine& line) { line.options.hostile = true; }},
    {"--hostile-network", [](CommandLine& line) { line.options.hostileNetwork = true; }},
    {"--plain-titles", [](CommandLine& line) { line.options.content.hostileTitles = false; }},
    {"--faults-on-pages-only", [](CommandLine& line) { line.options.faults.onlyChapters = true; }},
    {"--no-notice", [](CommandLine& line) { line.options.notice.served = false; }},
};

// --grow-book: the book's growth adds to what earlier ones gave it.
bool addGrowth(const std::string& text, SiteOptions& options) {
  int bookId = 0;
  int chapters = 0;
  if (!parseGrowth(text, bookId, chapters)) return false;
  // operator[] inserts 0 on a book's first mention, so "--grow-book 3:10 --grow-book 3:5" leaves
  // book 3 with 15.
  int& grown = options.content.grownBooks[bookId];
  // Capped just past the limit, which chaptersFit then refuses, so the sum cannot overflow.
  grown = std::min(grown + chapters, nc::demo::kMaxChaptersPerBook + 1);
  return true;
}

// --shape: the HTML site of that shape in place of the demo site.
bool setShape(const std::string& name, SiteOptions& options) {
  // shapeNamed gives an empty optional for an unknown name; the flag entry then reports its own
  // refusal text naming the three shapes.
  options.shape = nc::demo::shapeNamed(name);
  return options.shape.has_value();
}

// Takes a flag's value into the options; false when it is not a value the flag takes.
using Setter = std::function<bool(const std::string& value, SiteOptions& options)>;

// The option of `options` that `path` leads to: member pointers from the site options in, as in
// (&SiteOptions::faults, &FaultOptions::seed).
template <typename... Path>
auto& option(SiteOptions& options, Path... path) {
  // A fold over .* that follows the member pointers left to right: option(o, &SiteOptions::faults,
  // &FaultOptions::seed) is a reference to o.faults.seed, so setters write straight into the
  // options.
  return (options.*....*path);
}

// The setters of a value that goes into the option `path` leads to.
template <typename... Path>
Setter text(Path... path) {
  // Stores the value as given and never refuses it, empty text included.
  return [=](const std::string& value, SiteOptions& options) {
    option(options, path...) = value;
    return true;
  };
}
template <typename... Path>
Setter count(int low, int high, Path... path) {
  // Number is deduced from low, high and the target together, so the target member must be an int.
  // An out-of-range value leaves the option as it was.
  return [=](const std::string& value, SiteOptions& options) {
    return parseNumber(value, low, high, option(options, path...));
  };
}
template <typename... Path>
Setter seed(Path... path) {
  return [=](const std::string& value, SiteOptions& options) {
    // Spelled out as uint32_t so the whole unsigned range, up to 4294967295, is accepted, which
    // int bounds could not express.
    return parseNumber<std::uint32_t>(value, 0, std::numeric_limits<std::uint32_t>::max(), option(options, path...));
  };
}
template <typename... Path>
Setter probability(Path... path) {
  // The target member must be a double, because parseProbability writes through a double
  // reference.
  return
      [=](const std::string& value, SiteOptions& options) { return parseProbability(value, option(options, path...)); };
}

// A flag with a value.
struct ValueFlag {
  std::string_view name;
  Setter set;
  // Printed after the flag when its setter returns false; only --shape replaces the numeric
  // wording.
  std::string_view refusal = "value out of range or not a number";  // why a value it refuses is wrong
};

// The function-local static is built once, on first use, and every later call returns the same
// vector, so the two calls per flag in readCommandLine compare against the same end().
const std::vector<ValueFlag>& valueFlags() {
  using nc::demo::ContentOptions;
  using nc::demo::FaultOptions;
  using nc::demo::NoticeOptions;
  constexpr auto kContent = &SiteOptions::content;
  constexpr auto kFaults = &SiteOptions::faults;
  constexpr auto kNotice = &SiteOptions::notice;
  constexpr int kMaxChapters = nc::demo::kMaxChaptersPerBook;
  // Lookup is by exact name and stops at the first match, so each name must appear only once in
  // the table or in kSwitches.
  static const std::vector<ValueFlag> flags = {
      {"--address", text(&SiteOptions::address)},
      {"--port", count(0, kMaxPort, &SiteOptions::port)},
      {"--pages", count(0, kMaxPages, kContent, &ContentOptions::pagesPerCategory)},
      {"--books", count(0, kMaxBooksPerPage, kContent, &ContentOptions::booksPerPage)},
      {"--chapters", count(0, kMaxChapters, kContent, &ContentOptions::chaptersPerBook)},
      {"--added-chapters", count(0, kMaxChapters, kContent, &ContentOptions::addedChapters)},
      {"--grow-book", addGrowth},
      {"--paragraphs", count(0, kMaxParagraphs, kContent, &ContentOptions::paragraphsPerChapter)},
      {"--paragraph-chars", count(0, kMaxCount, kContent, &ContentOptions::paragraphChars)},
      {"--seed", seed(kContent, &ContentOptions::seed)},
      {"--latency", count(0, kMaxMilliseconds, &SiteOptions::latencyMs)},
      {"--threads", count(1, kMaxThreads, &SiteOptions::threads)},
      {"--fault-reset", probability(kFaults, &FaultOptions::resetProbability)},
      {"--fault-500", probability(kFaults, &FaultOptions::errorProbability)},
      {"--fault-truncate", probability(kFaults, &FaultOptions::truncateProbability)},
      {"--fault-stall", probability(kFaults, &FaultOptions::stallProbability)},
      {"--stall-ms", count(0, kMaxMilliseconds, kFaults, &FaultOptions::stallMs)},
      {"--fault-seed", seed(kFaults, &FaultOptions::seed)},
      {"--notice-version", text(kNotice, &NoticeOptions::version)},
      {"--picture-on", text(kNotice, &NoticeOptions::pictureOn)},
      {"--debug", text(kNotice, &NoticeOptions::debug)},
      {"--information", text(kNotice, &NoticeOptions::information)},
      {"--update-text", text(kNotice, &NoticeOptions::updateText)},
      {"--download-link", text(kNotice, &NoticeOptions::downloadLink)},
      {"--picture-1", text(kNotice, &NoticeOptions::pictureUrl1)},
      {"--picture-2", text(kNotice, &NoticeOptions::pictureUrl2)},
      {"--notice-raw", text(kNotice, &NoticeOptions::rawBody)},
      {"--fault-429", probability(kFaults, &FaultOptions::tooManyProbability)},
      {"--retry-after", count(0, kMaxRetryAfterSeconds, kFaults, &FaultOptions::retryAfterSeconds)},
      {"--other-host-port", count(1, kMaxPort, &SiteOptions::otherHostPort)},
      {"--shape", setShape, "no such shape (classic, paged or modern)"},
  };
  return flags;
}

// How reading the command line ended.
enum class Reading { serve, helpShown, refused };

// Reads the flags into `line`; says on standard error why it refuses them.
Reading readCommandLine(int argc, char** argv, CommandLine& line) {
  // Flags are read left to right and a later value overwrites an earlier one, except --grow-book,
  // which adds up.
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Help ends the reading at once: flags after it are never looked at, and values already read
    // go unused because main then exits with 0.
    if (flag == "--help" || flag == "-h") {
      printHelp();
      return Reading::helpShown;
    }
    // A generic lambda, so the same test serves both the Switch array and the ValueFlag vector,
    // which each have a `name`.
    const auto named = [&flag](const auto& known) { return known.name == flag; };
    if (const auto* found = std::ranges::find_if(kSwitches, named); found != std::end(kSwitches)) {
      found->set(line);
      continue;
    }
    const auto valueFlag = std::ranges::find_if(valueFlags(), named);
    if (valueFlag == valueFlags().end()) {
      std::cerr << "novel-demo-site: unknown option " << flag << " (see --help)\n";
      return Reading::refused;
    }
    if (!needValue(i, argc, argv[i])) return Reading::refused;
    // The ++i consumes the value so it is not read as a flag. A value that looks like a flag is
    // still taken: "--address --http" sets the address to "--http".
    if (!valueFlag->set(argv[++i], line.options)) {
      std::cerr << "novel-demo-site: " << flag << ": " << valueFlag->refusal << ": " << argv[i] << "\n";
      return Reading::refused;
    }
  }
  return Reading::serve;
}

// The fault probabilities add up to at most 1; otherwise says so on standard error.
bool faultsFit(const nc::demo::FaultOptions& faults) {
  // Each probability alone was already held to [0, 1] by parseProbability; here their total is
  // checked too. For example, 0.5 for resets and 0.6 for 500 answers total 1.1 and are refused.
  if (faults.resetProbability + faults.errorProbability + faults.truncateProbability + faults.stallProbability +
          faults.tooManyProbability <=
      1) {
    return true;
  }
  std::cerr << "novel-demo-site: the fault probabilities add up to more than 1\n";
  return false;
}

// The hostile pages belong to the demo site: a shape goes without them; otherwise says so on
// standard error.
bool shapeFits(const SiteOptions& options) {
  // Passes when no shape is chosen, or when a shape is chosen without either hostile flag.
  if (!options.shape || (!options.hostile && !options.hostileNetwork)) return true;
  std::cerr << "novel-demo-site: --hostile and --hostile-network serve the demo site only, not --shape\n";
  return false;
}

// Serves the site until SIGINT or SIGTERM; the exit code.
int serve(const CommandLine& line) {
  const SiteOptions& options = line.options;
  // The handlers are installed before the server starts, so an early Ctrl+C still ends in an
  // orderly stop. Ignoring SIGPIPE turns a write to a connection the client closed into an error
  // instead of ending the process.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  nc::demo::NovelSiteServer server(options);
  if (!server.start()) {
    std::cerr << "novel-demo-site: cannot listen on " << options.address << ":" << options.port << "\n";
    return kCannotListen;
  }
  // std::endl flushes, so a parent reading the pipe receives the origin line before the loop below
  // starts waiting.
  std::cout << server.origin() << std::endl;
  // For an HTML shape, the book count comes from the site's library. Otherwise it is computed from
  // the options: with the defaults of 3 pages and 20 books, that is kCategoryCount × 60.
  if (!line.quiet && server.htmlSite() != nullptr) {
    std::cerr << "novel-demo-site: " << nc::demo::shapeName(*options.shape) << " site, "
              << server.htmlSite()->library().bookCount() << " books in " << nc::demo::kLibraryCategoryCount
              << " categories; Ctrl+C stops\n";
  } else if (!line.quiet) {
    std::cerr << "novel-demo-site: "
              << nc::demo::kCategoryCount * options.content.pagesPerCategory * options.content.booksPerPage
              << " books in 9 categories; Ctrl+C stops\n";
  }
  while (!stopRequested) std::this_thread::sleep_for(kStopPoll);
  // Stopped before the summary is read, so the statistics cover every request served.
  server.stop();
  if (!line.quiet) std::cerr << server.stats().summary();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  switch (readCommandLine(argc, argv, line)) {
    case Reading::helpShown:
      return 0;
    case Reading::refused:
      return kBadUsage;
    case Reading::serve:
      break;
  }
  // The checks run in order and stop at the first failure, so only one reason is printed even when
  // several apply.
  if (!faultsFit(line.options.faults) || !chaptersFit(line.options.content) || !shapeFits(line.options)) {
    return kBadUsage;
  }
  return serve(line);
}
