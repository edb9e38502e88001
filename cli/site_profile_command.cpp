/*
 * Runs the site command's three actions, chosen by runSiteProfile from the command's action. show
 * prints the built-in profile for the novel site's origin as TOML. learn builds a SiteClient from
 * the command's site settings, learns a profile from the book page, prints the learn report and
 * writes the profile. check loads a profile file and checks it against a book. Each failed step
 * goes to the console's report channel and returns the failure exit status. The profile file is
 * written through writeWhole, so a failed write never leaves partial text at the target path.
 */
#include "cli/site_profile_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/site_learn_report.h"
#include "cli/site_profile_file.h"
#include "site/builtin_profile.h"
#include "site/origins.h"
#include "site/profile_checker.h"
#include "site/profile_learner.h"
#include "site/profile_toml.h"
#include "text/code_page.h"

namespace nc::cli {
namespace {

// Writes `text` to `path` whole or not at all: into a temporary file beside it, then renamed.
Status writeWhole(const std::string& path, const std::string& text) {
  const std::filesystem::path target(path);
  std::filesystem::path temporary = target;
  // The temporary name is the target's whole path with ".part" appended, so "out.toml" becomes
  // "out.toml.part" in the same directory.
  temporary += ".part";
  {
    // trunc discards a ".part" file left behind by an earlier run. binary writes the text's bytes
    // exactly as given.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test makes a failed write of buffered bytes show in !out while the file
    // is still open.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Status::failure("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  // The file at `path` keeps its earlier content until this rename succeeds.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return Status::failure("cannot write " + path + ": " + error.message());
  }
  return Status::ok();
}

int learn(const SiteProfileCommand& command, Console& console) {
  const SiteClient client(command.site);
  LearnOptions options;
  options.catalogueUrl = command.catalogueUrl;
  Result<LearnedProfile> learned = learnProfile(client, command.bookUrl, options);
  if (!learned.isOk()) {
    console.report("cannot learn a site profile from " + command.bookUrl + ": " + learned.reason());
    return kExitFailures;
  }
  console.print(learnReportText(*learned, command.bookUrl));
  // The learn report is printed before the write, so it reaches the console even when the write
  // fails.
  if (Status written = writeWhole(command.outFile, writeProfile(learned->profile)); !written.isOk()) {
    console.report(written.reason());
    return kExitFailures;
  }
  console.print("Profile written to " + command.outFile + "\n");
  return kExitOk;
}

int check(const SiteProfileCommand& command, Console& console) {
  Result<ProfileFile> file = loadProfileFile(command.siteProfile);
  if (!file.isOk()) {
    console.report(file.reason());
    return kExitFailures;
  }
  const SiteClient client(command.site);
  Result<CheckReport> report = checkProfile(client, file->profile, command.bookUrl, CheckOptions{});
  if (!report.isOk()) {
    console.report(command.siteProfile + ": " + report.reason());
    return kExitFailures;
  }
  console.print(checkReportText(*report));
  // A report that ran but did not pass is still printed in full; only the exit status marks the
  // failure.
  return report->passed ? kExitOk : kExitFailures;
}

}  // namespace

int runSiteProfile(const SiteProfileCommand& command, Console& console) {
  switch (command.action) {
    case SiteProfileAction::show:
      // show uses no site settings: the origin comes from novelSiteOrigin, converted with
      // textToUtf8, and selects the built-in profile.
      console.print(writeProfile(builtinProfileAt(textToUtf8(novelSiteOrigin()))));
      break;
    case SiteProfileAction::learn:
      return learn(command, console);
    case SiteProfileAction::check:
      return check(command, console);
  }
  // Only show reaches this line; learn and check return their own status.
  return kExitOk;
}

}  // namespace nc::cli
