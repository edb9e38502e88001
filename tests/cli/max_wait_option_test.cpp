// --max-wait bounds the waits a site may ask a download for, in all: whole seconds into the site
// settings the download is handed; left out, the download's own bound a book applies.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace nc::cli {
namespace {

using namespace std::chrono_literals;

TEST(MaxWaitOptionTest, WholeSecondsReachTheSiteSettings) {
  const struct {
    std::vector<std::string> given;
    std::optional<std::chrono::seconds> bound;  // nullopt: refused, or none given
    bool refused;
  } cases[] = {
      {{}, std::nullopt, false},
      {{"--max-wait", "600"}, 600s, false},
      {{"--max-wait", "0"}, 0s, false},
      {{"--max-wait", "604800"}, 604800s, false},
      {{"--max-wait", "604801"}, std::nullopt, true},
      {{"--max-wait", "-1"}, std::nullopt, true},
      {{"--max-wait", "1.5"}, std::nullopt, true},
      {{"--max-wait", "1", "--max-wait", "2"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"download", "--dir", "d", "--url", "https://s/b/"};
    arguments.insert(arguments.end(), c.given.begin(), c.given.end());
    SCOPED_TRACE(arguments.back());
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (c.refused) {
      EXPECT_FALSE(parsed.command.has_value());
      EXPECT_EQ(parsed.exitStatus, 2);
      EXPECT_NE(parsed.errors.find("--max-wait"), std::string::npos) << parsed.errors;
      continue;
    }
    ASSERT_TRUE(parsed.command.has_value()) << parsed.errors;
    EXPECT_EQ(std::get<DownloadCommand>(*parsed.command).site.traffic.maxTotalHold, c.bound);
  }
}

}  // namespace
}  // namespace nc::cli
