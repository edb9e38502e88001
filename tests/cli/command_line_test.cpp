// The command line as a user types it: help and the version on standard output, every value
// checked with a message naming the option and what it accepts, and the commands it reads.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/category_names.h"

namespace nc::cli {
namespace {

using Arguments = std::vector<std::string>;

// One refused command line: its arguments, and the pieces its error text must contain. They are
// matched as substrings, so the rest of the wording may change.
struct RefusedCase {
  Arguments arguments;
  std::vector<std::string> errorParts;  // each must be in the message
};

// Joins the arguments with a space after each one, the last included, to label cases in
// SCOPED_TRACE. An empty argument list gives an empty string.
std::string joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

// Every way of asking for help or the version must parse the same way: a flag, the help command,
// or a command's own --help, even after other options such as --dir. Each must give no command,
// status 0 and no errors. The output must begin with startsWith and contain each listed part.
TEST(CommandLineTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const struct {
    Arguments arguments;
    std::string startsWith;  // what the output begins with
    std::vector<std::string> parts;
  } cases[] = {
      {{"--help"}, "Crawls", {"Usage: novel-crawler-cli", "download", "Exit status", "130", "NOVEL_SITE_ORIGIN"}},
      {{"-h"}, "Crawls", {"Exit status"}},
      {{"help"}, "Crawls", {"Exit status", "categories"}},
      {{"--version"}, "novel-crawler-cli ", {}},
      {{"-V"}, "novel-crawler-cli ", {}},
      {{"help", "download"}, "Download", {"--threads MIN:MAX", "--proxy", "--json"}},
      {{"categories", "--help"}, "List", {}},
      {{"crawl", "--help"}, "Crawl", {"CATEGORY", "--pages", "--max-rate", "Exit status 0"}},
      {{"download", "--help"},
       "Download",
       {"--dir", "--list", "--url", "--single", "--merge", "--numbered", "--timeout", "--tries", "--retry-pause",
        "--least-rate", "--deadline", "--delay", "--format", "--quiet", "--verbose", "TITLE<tab>STATUS"}},
      {{"download", "--dir", "d", "-h"}, "Download", {}},
      {{"status", "--help"}, "Show", {"WRITTEN/FAILED/TOTAL"}},
      {{"export", "--help"}, "Export", {"txt-utf8|epub", "--book"}},
      {{"--help"}, "Crawls", {"  site  ", "Work with site profiles"}},
      {{"site", "--help"}, "Work with site profiles", {"Usage: novel-crawler-cli site", "show", "TOML"}},
      {{"help", "site"}, "Work with site profiles", {"show"}},
      {{"site", "show", "--help"},
       "Print the built-in site profile",
       {"Usage: novel-crawler-cli site show", "NOVEL_SITE_ORIGIN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    // Help never yields a command, even though the exit status is 0.
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.exitStatus, 0);
    EXPECT_EQ(parsed.errors, "");
    // rfind from position 0 can only match at the start, so it returns 0 exactly when the output
    // begins with startsWith.
    EXPECT_EQ(parsed.output.rfind(c.startsWith, 0), 0u) << parsed.output;
    for (const std::string& part : c.parts) EXPECT_NE(parsed.output.find(part), std::string::npos) << part;
  }
  // The version output is exactly versionText() followed by one newline, so this check does not
  // fix the version text itself.
  EXPECT_EQ(parseCommandLine({"--version"}).output, versionText() + "\n");
}

// Each refused case must give status 2, nothing on standard output, and an error that starts with
// the program name, points to --help and holds every listed part. Examples: "9" is refused as a
// category, "--threads 5" lacks the MIN:MAX colon, and "10:5" has its minimum above its maximum.
TEST(CommandLineTest, UsageErrorsNameTheOptionAndWhatItAccepts) {
  const RefusedCase cases[] = {
      {{}, {"a command is required", "download"}},
      {{"fetch"}, {"\"fetch\" is not a command"}},
      {{"help", "fetch"}, {"\"fetch\" is not a command"}},
      {{"crawl"}, {"CATEGORY is required"}},
      {{"crawl", "shuku"}, {"\"shuku\" is not a category", "0 xuanhuan 玄幻", "8 paihangbang 排行榜"}},
      {{"crawl", "9"}, {"\"9\" is not a category"}},
      {{"crawl", "0", "--pages", "0"}, {"--pages", "\"0\"", "from 1 to 100"}},
      {{"crawl", "0", "--pages", "101"}, {"--pages", "from 1 to 100"}},
      {{"crawl", "0", "--pages", "many"}, {"--pages", "\"many\""}},
      {{"crawl", "0", "--pages", "1", "--pages", "2"}, {"--pages was given 2 times"}},
      {{"download", "--url", "u"}, {"--dir is required"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--url", "B"},
       {"--url was given 2 times; it takes one value"}},
      {{"download", "--dir", "d", "--dir", "e", "--url", "https://s/b/"}, {"--dir was given 2 times"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--list", "l"}, {"--list and --url exclude each other"}},
      {{"download", "--dir", "d", "--list", "l", "--title", "t"}, {"--title"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--single", "--threads", "2:4"}, {"--single and --threads"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "abc:def"},
       {"--threads", "\"abc:def\"", "MIN:MAX", "64"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "5"}, {"--threads", "MIN:MAX"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "0:0"}, {"--threads", "from 1 to 64"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "10:5"},
       {"--threads", "minimum is above the maximum"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "1:100000"}, {"--threads", "from 1 to 64"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "-1:4"}, {"--threads"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--timeout", "0"}, {"--timeout", "seconds from 1 to"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--timeout", "-5"}, {"--timeout", "\"-5\""}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--timeout", "1.5"}, {"--timeout", "whole number"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--deadline", "0"}, {"--deadline", "seconds from 1 to"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--retry-pause", "-1"},
       {"--retry-pause", "milliseconds from 0 to"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--tries", "0"}, {"--tries", "tries from 1 to 20"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--delay", "x"}, {"--delay", "milliseconds"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--least-rate", "-3"}, {"--least-rate", "bytes a second"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--max-rate", "0"}, {"--max-rate", "from 1e-09 to 1000"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--max-rate", "5/min"}, {"--max-rate", "\"N/s\""}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--proxy", "p", "--proxy", "q"},
       {"--proxy was given 2 times"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--format", "pdf"},
       {"--format", "\"pdf\"", "txt-utf8|epub"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--quiet", "--verbose"}, {"--quiet and --verbose"}},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--bogus"}, {"--bogus"}},
      {{"status"}, {"--dir is required"}},
      {{"export", "--dir", "d"}, {"--format is required"}},
      {{"export", "--dir", "d", "--format", "pdf"}, {"--format", "\"pdf\""}},
      {{"export", "--dir", "d", "--format", "epub", "--book", "a", "--book", "b"}, {"--book was given 2 times"}},
      {{"site", "bogus"}, {"bogus"}},
      {{"site", "show", "--bogus"}, {"--bogus"}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_EQ(parsed.output, "");
    // The program-name prefix is checked with rfind at position 0, just as the help output is.
    EXPECT_EQ(parsed.errors.rfind("novel-crawler-cli: ", 0), 0u) << parsed.errors;
    EXPECT_NE(parsed.errors.find("--help"), std::string::npos) << parsed.errors;
    for (const std::string& part : c.errorParts)
      EXPECT_NE(parsed.errors.find(part), std::string::npos) << parsed.errors;
  }
}

// The whole message, and which of several wrong values it names: a value given twice before any
// value is read, a command's own options before its network options (in the order of the help),
// and those before the verbosity.
TEST(CommandLineTest, AUsageErrorIsOneMessageNamingTheFirstWrongValue) {
  // The common tail of every message about a missing or unknown command, listing the commands the
  // parser accepts.
  const std::string commands = "use categories, crawl, download, search, status, export, site or help";
  const struct {
    Arguments arguments;
    std::string message;
    // The text spliced between the program name and "--help" in the hint line. It carries its
    // leading space and is empty at the top level.
    std::string command;  // in "Run ... --help"
  } cases[] = {
      {{}, "a command is required: " + commands, ""},
      {{"fetch"}, "\"fetch\" is not a command: " + commands, ""},
      {{"help", "fetch"}, "help: \"fetch\" is not a command: " + commands, " help"},
      {{"crawl", "0", "--pages", "101", "--timeout", "0"},
       "--pages: \"101\" is not a whole number of pages from 1 to 100",
       " crawl"},
      {{"crawl", "0", "--timeout", "0"}, "--timeout: \"0\" is not a whole number of seconds from 1 to 86400", " crawl"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "0:0", "--single"},
       "--single and --threads exclude each other",
       " download"},
      {{"download", "--dir", "d", "--list", "l", "--title", "t", "--threads", "x"},
       "--title names the book of --url; a list names its own books",
       " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "1:100000"},
       "--threads: \"1:100000\": thread counts go from 1 to 64 (MIN:MAX with whole numbers 1 <= MIN <= MAX <= 64)",
       " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--max-rate", "0", "--timeout", "0", "-q", "-v"},
       "--timeout: \"0\" is not a whole number of seconds from 1 to 86400",
       " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--threads", "x", "--timeout", "1", "--timeout", "2"},
       "--timeout was given 2 times; it takes one value",
       " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--format", "epub", "--format", "pdf", "--delay", "x"},
       "--format: \"pdf\" is not a format: use txt-utf8|epub",
       " download"},
      {{"download", "--dir", "d", "--list", ""}, "--list: the value is empty", " download"},
      {{"status", "--dir", ""}, "--dir: the value is empty", " status"},
      {{"export", "--dir", "", "--format", "pdf"}, "--dir: the value is empty", " export"},
      {{"site"}, "an action is required: use show, learn or check", " site"},
      {{"site", "show", "extra"}, "The following argument was not expected: extra", " site show"},
      // Slips of typing, named with what was likely meant.
      {{"--bogus"}, "unknown option --bogus", ""},
      {{"downlaod"}, "\"downlaod\" is not a command (did you mean download?): " + commands, ""},
      {{"download", "--dri", "d"}, "unknown option --dri (did you mean --dir?)", " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--thread=2:4"},
       "unknown option --thread (did you mean --threads?)",
       " download"},
      {{"site", "lern", "x"},
       "\"lern\" is not an action of site (did you mean learn?): use show, learn or check",
       " site"},
      // Values checked before anything is made.
      {{"download", "--dir", "d", "--url", "notaurl"}, "--url: \"notaurl\" is not an http(s) URL", " download"},
      {{"download", "--dir", "d", "--url", "ftp://s/b/"}, "--url: \"ftp://s/b/\" is not an http(s) URL", " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--proxy", "ftp://x"},
       "--proxy: \"ftp://x\": \"ftp\" is not a proxy scheme: use http, https, socks4, socks4a, socks5 or socks5h",
       " download"},
      {{"download", "--dir", "d", "--url", "https://s/b/", "--proxy", "socks5://"},
       "--proxy: \"socks5://\" names no proxy host",
       " download"},
      {{"download", "--dir", "d", "--list", "l", "--book", "t"},
       "--book picks books of the library to update; --list and --url name their own",
       " download"},
      {{"download", "--dir", "d", "--first", "0"},
       "--first: \"0\" is not a chapter position: a whole number from 1 to 10000000",
       " download"},
      {{"export", "--dir", "d", "--format", "epub", "--first", "5", "--last", "2"},
       "--last: 2 comes before --first 5: no chapter is left",
       " export"},
      {{"search"}, "WORDS is required", " search"},
  };
  // These cases trace which error wins. With --pages 101 and --timeout 0 both wrong, only --pages
  // is named. With --max-rate 0, --timeout 0 and both -q and -v, only --timeout is named. A
  // --timeout given twice outranks a bad --threads x, because duplicates are found before any
  // value is read.
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.exitStatus, 2);
    // The whole standard error is compared. It holds one line with the message, then the hint
    // naming the command's --help, and each line ends in a newline.
    EXPECT_EQ(parsed.errors, "novel-crawler-cli: " + c.message + "\nRun \"novel-crawler-cli" + c.command +
                                 " --help\" for the options.\n");
  }
}

// Every category must be reachable as a crawl argument both by its number and by its pinyin. The
// parsed category must equal that index.
TEST(CommandLineTest, CategoriesGoByIndexNameOrPinyin) {
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    const std::string pinyin(kCategoryPinyin[index]);
    for (const std::string& name : {std::to_string(index), pinyin}) {
      const ParsedCommandLine parsed = parseCommandLine({"crawl", name});
      ASSERT_TRUE(parsed.command.has_value()) << name << ": " << parsed.errors;
      EXPECT_EQ(std::get<CrawlCommand>(*parsed.command).category, index) << name;
    }
  }
  const struct {
    const char* name;
    int index;
  } names[] = {{"玄幻", 0}, {"武侠", 1}, {"排行榜", 8}, {"WuXia", 1}, {"nvsheng", 6}, {"wanben", 7}};
  // categoryIndexNamed also takes the Chinese names, and it accepts the mixed-case "WuXia" as
  // category 1.
  for (const auto& name : names) EXPECT_EQ(categoryIndexNamed(name.name), name.index) << name.name;
  // Refused names: an empty string, -1, 10, a pinyin with a space, a single character of a Chinese
  // name, and an unknown word. Each gives a result that tests false.
  for (const char* unknown : {"", "-1", "10", "wu xia", "玄", "mm"})
    EXPECT_FALSE(categoryIndexNamed(unknown)) << unknown;
}

// A rate is used as the spacing of request starts, 1 / rate seconds in the clock's ticks: a rate
// so small that its spacing does not fit them is refused with the range, as any value out of it.
TEST(CommandLineTest, AMaxRateIsCheckedAsTheSpacingItMakes) {
  const struct {
    std::string text;
    // A rate of 0 marks a text that must be refused; a positive rate is the exact value the
    // command must carry.
    double rate;  // 0: refused
  } cases[] = {
      {"1e-9", 1e-9}, {"1000/s", 1000}, {"2.5", 2.5}, {"1e-10", 0}, {"1.1e-10/s", 0}, {"5e-324", 0}, {"1e-400", 0},
      {"1e400", 0},   {"1000.5", 0},    {"-1", 0},    {"nan", 0},   {"inf", 0},       {"/s", 0},
  };
  // Bounds traced: 1e-9 is the smallest rate accepted and 1000 the largest, so 1e-10 and 1000.5
  // fall outside. 1e-400 underflows toward zero and 1e400 overflows a double. nan, inf, -1 and a
  // bare "/s" are refused too. All of them must get the same range message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedCommandLine parsed =
        parseCommandLine({"download", "--dir", "d", "--url", "https://s/b/", "--max-rate", c.text});
    if (c.rate > 0) {
      ASSERT_TRUE(parsed.command.has_value()) << parsed.errors;
      // The rate is compared exactly, so "2.5" and "1000/s" must come through the parse unrounded.
      // The "/s" suffix only names the unit.
      EXPECT_EQ(std::get<DownloadCommand>(*parsed.command).site.traffic.maxRequestsPerSecond, c.rate);
      continue;
    }
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.exitStatus, 2);
    // The message repeats the text as it was typed, so "5e-324" is named as written and not as the
    // value it parses to.
    EXPECT_NE(parsed.errors.find("--max-rate: \"" + c.text +
                                 "\" is not a rate of requests a second from 1e-09 to 1000 (\"N\" or \"N/s\")"),
              std::string::npos)
        << parsed.errors;
  }
}

// Checks that each option lands in its field. The category lishi becomes 3, --delay 250 becomes
// 250 milliseconds, "2.5/s" becomes 2.5, --json selects JSON lines, and -q selects quiet.
TEST(CommandLineTest, CommandsCarryTheirCheckedValues) {
  const ParsedCommandLine crawl =
      parseCommandLine({"crawl", "lishi", "--pages", "100", "--json", "--delay", "250", "--max-rate", "2.5/s", "-q"});
  ASSERT_TRUE(crawl.command.has_value()) << crawl.errors;
  const CrawlCommand& crawlCommand = std::get<CrawlCommand>(*crawl.command);
  EXPECT_EQ(crawlCommand.category, 3);
  EXPECT_EQ(crawlCommand.pages, 100);
  EXPECT_EQ(crawlCommand.format, ListFormat::jsonLines);
  EXPECT_EQ(crawlCommand.site.traffic.delay, std::chrono::milliseconds(250));
  EXPECT_EQ(crawlCommand.site.traffic.maxRequestsPerSecond, 2.5);
  EXPECT_EQ(crawlCommand.verbosity, Verbosity::quiet);

  // In this download, --format appears twice and both values are kept, in order, as two exports.
  // This is unlike --dir or --timeout, which are refused when repeated. "--list -" is stored as
  // the text "-", and --threads 1:64 sets pooled with both ends of the range.
  const ParsedCommandLine download = parseCommandLine(
      {"download",   "--dir",    "书/d",     "--list",       "-",        "--threads",  "1:64", "--merge",
       "--numbered", "--format", "epub",     "--format",     "txt-utf8", "--timeout",  "5",    "--retry-pause",
       "0",          "--tries",  "7",        "--least-rate", "0",        "--deadline", "60",   "--proxy",
       "",           "--json",   "--verbose"});
  ASSERT_TRUE(download.command.has_value()) << download.errors;
  const DownloadCommand& command = std::get<DownloadCommand>(*download.command);
  EXPECT_EQ(command.directory, "书/d");
  EXPECT_EQ(command.listPath, "-");
  EXPECT_TRUE(command.pooled);
  EXPECT_EQ(command.minThreads, 1);
  EXPECT_EQ(command.maxThreads, 64);
  EXPECT_TRUE(command.merge && command.numbered && command.json);
  EXPECT_EQ(command.exports, (std::vector<ExportFormat>{ExportFormat::epub, ExportFormat::txtUtf8}));
  EXPECT_EQ(command.site.timeoutSeconds, 5);
  EXPECT_EQ(command.site.retry.pause, std::chrono::milliseconds(0));
  EXPECT_EQ(command.site.retry.maxAttempts, 7);
  EXPECT_EQ(command.site.bounds.minBytesPerSecond, 0);
  // --deadline is typed in seconds and stored in milliseconds, so 60 becomes 60000.
  EXPECT_EQ(command.site.bounds.deadlineMs, 60000);
  EXPECT_EQ(command.site.proxy.proxyFor("http://site/"), "");  // given empty: no proxy, whatever the environment says
  EXPECT_EQ(command.site.proxy.proxyFor("https://site/"), "");
  EXPECT_EQ(command.verbosity, Verbosity::verbose);

  // With only --url and --dir, no thread range is given, so the download is not pooled. Options
  // left out keep zero or the RetryPolicy default.
  const ParsedCommandLine single = parseCommandLine({"download", "--url", "https://s/book/1/", "--dir", "d"});
  ASSERT_TRUE(single.command.has_value()) << single.errors;
  EXPECT_FALSE(std::get<DownloadCommand>(*single.command).pooled);
  EXPECT_EQ(std::get<DownloadCommand>(*single.command).site.timeoutSeconds, 0);  // the core's default
  EXPECT_EQ(std::get<DownloadCommand>(*single.command).site.retry.maxAttempts, RetryPolicy().maxAttempts);

  // Neither a list nor a URL: the library's books are updated, all or those named.
  const ParsedCommandLine update =
      parseCommandLine({"download", "--dir", "d", "--book", "甲", "--book", "乙", "--proxy", "socks5h://u:p@h:1080"});
  // With neither --list nor --url, --book may repeat, and the titles are kept in the order given.
  // A socks5h proxy with a user and password is returned unchanged for an https URL.
  ASSERT_TRUE(update.command.has_value()) << update.errors;
  EXPECT_EQ(std::get<DownloadCommand>(*update.command).bookTitles, (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(std::get<DownloadCommand>(*update.command).site.proxy.proxyFor("https://site/"), "socks5h://u:p@h:1080");

  // For export, the single --book value is stored as title; a second --book is refused among the
  // usage errors.
  const ParsedCommandLine exported = parseCommandLine({"export", "--dir", "d", "--format", "txt-utf8", "--book", "书"});
  ASSERT_TRUE(exported.command.has_value()) << exported.errors;
  EXPECT_EQ(std::get<ExportCommand>(*exported.command).format, ExportFormat::txtUtf8);
  EXPECT_EQ(std::get<ExportCommand>(*exported.command).title, "书");

  // "site show" with nothing more parses to the show action.
  const ParsedCommandLine site = parseCommandLine({"site", "show"});
  ASSERT_TRUE(site.command.has_value()) << site.errors;
  EXPECT_EQ(std::get<SiteProfileCommand>(*site.command).action, SiteProfileAction::show);
}

}  // namespace
}  // namespace nc::cli
