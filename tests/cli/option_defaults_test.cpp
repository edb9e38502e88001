#include "cli/option_defaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace nc::cli {
namespace {

// A defaults file holding `text`, removed with the object.
class DefaultsFile {
 public:
  explicit DefaultsFile(const std::string& text)
      : path_(std::filesystem::path(::testing::TempDir()) /
              ("cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".toml")) {
    std::ofstream(path_) << text;
  }
  ~DefaultsFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The defaults file fills what the command line leaves out: top-level keys for every command that
// has the option, a command's table for that command, flags and repeated values; the command line
// wins, --config names another file and --no-config reads none.
TEST(OptionDefaultsTest, FillWhatTheCommandLineLeavesOut) {
  const DefaultsFile file(
      "# defaults\n"
      "dir = \"/srv/novels\"\n"
      "delay = 250\n"
      "[download]\n"
      "threads = \"2:4\"\n"
      "merge = true\n"
      "numbered = false\n"
      "format = [\"epub\", \"txt-utf8\"]\n");
  const ParsedCommandLine download = parseCommandLine({"download"}, file.path());
  ASSERT_TRUE(download.command.has_value()) << download.errors;
  const DownloadCommand& command = std::get<DownloadCommand>(*download.command);
  EXPECT_EQ(command.directory, "/srv/novels");
  EXPECT_EQ(command.site.traffic.delay, std::chrono::milliseconds(250));
  EXPECT_TRUE(command.pooled);
  EXPECT_EQ(command.maxThreads, 4);
  EXPECT_TRUE(command.merge);
  EXPECT_FALSE(command.numbered);
  EXPECT_EQ(command.exports, (std::vector<ExportFormat>{ExportFormat::epub, ExportFormat::txtUtf8}));

  const ParsedCommandLine given = parseCommandLine({"download", "--dir", "here", "--delay=0"}, file.path());
  ASSERT_TRUE(given.command.has_value()) << given.errors;
  EXPECT_EQ(std::get<DownloadCommand>(*given.command).directory, "here");
  EXPECT_EQ(std::get<DownloadCommand>(*given.command).site.traffic.delay, std::chrono::milliseconds(0));

  const ParsedCommandLine status = parseCommandLine({"status"}, file.path());  // no --delay there: left out
  ASSERT_TRUE(status.command.has_value()) << status.errors;
  EXPECT_EQ(std::get<StatusCommand>(*status.command).directory, "/srv/novels");

  const ParsedCommandLine named = parseCommandLine({"status", "--config", file.path().string()}, "/no/such/file");
  ASSERT_TRUE(named.command.has_value()) << named.errors;
  EXPECT_EQ(std::get<StatusCommand>(*named.command).directory, "/srv/novels");
  EXPECT_NE(parseCommandLine({"status", "--no-config"}, file.path()).errors.find("--dir is required"),
            std::string::npos);
  // No file where the defaults would be: nothing to fill.
  EXPECT_TRUE(parseCommandLine({"status", "--dir", "d"}, "/no/such/file").command.has_value());
}

// A number with a fraction reaches the option as it was written, never rounded to six decimals
// (1e-7 once became "0"), so the option's own check judges the value the file holds.
TEST(OptionDefaultsTest, ANumberWithAFractionReachesTheOptionWhole) {
  const struct {
    std::string text;
    double rate;        // the rate the command gets; 0 when refused
    std::string error;  // when refused
  } cases[] = {
      {"max-rate = 1e-7\n", 1e-7, ""},
      {"max-rate = 2.5\n", 2.5, ""},
      {"max-rate = 1e-9\n", 1e-9, ""},
      {"max-rate = 1e-10\n", 0, "--max-rate: \"1e-10\" is not a rate of requests a second from 1e-09 to 1000"},
      {"max-rate = 1e300\n", 0, "--max-rate: \"1e+300\" is not a rate"},
      {"delay = 250.0\nmax-rate = 3\n", 3, ""},
      {"delay = 0.5\n", 0, "--delay: \"0.5\" is not a whole number of milliseconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DefaultsFile file(c.text);
    const ParsedCommandLine parsed = parseCommandLine({"download", "--dir", "d"}, file.path());
    if (c.rate > 0) {
      ASSERT_TRUE(parsed.command.has_value()) << parsed.errors;
      EXPECT_EQ(std::get<DownloadCommand>(*parsed.command).site.traffic.maxRequestsPerSecond, c.rate);
      continue;
    }
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_NE(parsed.errors.find(c.error), std::string::npos) << parsed.errors;
  }
}

TEST(OptionDefaultsTest, AFileThatDoesNotFitIsAUsageErrorNamingIt) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"dri = \"x\"\n", "dri: no command has the option --dri"},
      {"[download]\ndri = \"x\"\n", "[download] dri: not an option of download (did you mean dir?)"},
      {"[downlaod]\ndir = \"x\"\n", "[downlaod] is not a command (did you mean download?)"},
      {"[download]\nmerge = \"yes\"\n", "merge: a flag is true or false"},
      {"[download]\nthreads = true\n", "threads: takes a value, not true or false"},
      {"dir = [\n", "line 1: "},
      {"[download]\n[download.x]\n", "line 2: download.x: a table in a table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DefaultsFile file(c.text);
    const ParsedCommandLine parsed = parseCommandLine({"status", "--dir", "d"}, file.path());
    EXPECT_FALSE(parsed.command.has_value());
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_NE(parsed.errors.find(file.path().string() + ": " + c.error), std::string::npos) << parsed.errors;
  }
  const ParsedCommandLine missing = parseCommandLine({"status", "--config", "/no/such/file"}, "");
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.errors.find("/no/such/file: cannot be read"), std::string::npos) << missing.errors;
}

}  // namespace
}  // namespace nc::cli
