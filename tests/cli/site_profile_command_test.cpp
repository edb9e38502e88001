// The site command as a terminal user meets it: site show prints the built-in profile, which
// reads back equal, at the origin NOVEL_SITE_ORIGIN names, with the categories the crawl command
// knows by name.
#include "cli/site_profile_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/category_names.h"
#include "cli/command_line.h"
#include "site/builtin_profile.h"
#include "site/profile_toml.h"
#include "tests/cli/site_command_run.h"

namespace nc::cli {
namespace {

// `site show` as the program runs it, its two output streams caught.
Printed siteShow() {
  return runSiteCommand({"site", "show"});
}

TEST(SiteProfileCommandTest, ShowPrintsTheBuiltInProfile) {
  unsetenv("NOVEL_SITE_ORIGIN");
  const Printed printed = siteShow();
  EXPECT_EQ(printed.exitStatus, 0);
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(printed.out, writeProfile(builtinProfile()));
  const Result<SiteProfile> read = readProfile(printed.out);
  ASSERT_TRUE(read.isOk()) << read.reason();
  EXPECT_EQ(*read, builtinProfile());
  // The keys are the names the crawl command takes.
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    EXPECT_EQ(read->catalogue.categories.at(index).key, kCategoryPinyin[index]);
    EXPECT_EQ(categoryIndexNamed(read->catalogue.categories.at(index).name), index);
  }
}

TEST(SiteProfileCommandTest, ShowPrintsTheOriginTheEnvironmentNames) {
  setenv("NOVEL_SITE_ORIGIN", "https://mirror.example:9443/", 1);
  const Printed printed = siteShow();
  unsetenv("NOVEL_SITE_ORIGIN");
  const Result<SiteProfile> read = readProfile(printed.out);
  ASSERT_TRUE(read.isOk()) << read.reason();
  EXPECT_EQ(*read, builtinProfileAt("https://mirror.example:9443"));
}

}  // namespace
}  // namespace nc::cli
