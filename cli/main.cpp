// novel-crawler-cli: the catalogue crawl and the book download from a terminal. Reads the
// command line, sets up the interrupt request and runs the command; `novel-crawler-cli --help`
// tells the rest. The origins come from the build settings or the NOVEL_SITE_ORIGIN and
// NOTICE_SERVER_ORIGIN environment variables.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/freed_memory.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/crawl_command.h"
#include "cli/download_command.h"
#include "cli/library_commands.h"
#include "cli/option_defaults.h"
#include "cli/site_profile_command.h"

namespace {

std::atomic<bool> interrupted{false};

// The first signal asks the running command to stop and keep what it has; the handler is then
// reset, so that a second one ends the program at once.
void onInterrupt(int) {
  interrupted = true;
}

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nc::cli;
  nc::keepFreedMemoryForReuse();
  const ParsedCommandLine parsed =
      parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), defaultOptionsFile());
  if (!parsed.command) {
    std::fputs(parsed.output.c_str(), stdout);
    std::fputs(parsed.errors.c_str(), stderr);
    return parsed.exitStatus;
  }
  catchInterrupts();
  const std::unique_ptr<Console> console = Console::ofProcess(interrupted);
  return std::visit(
      [&console](const auto& command) {
        using Type = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<Type, CategoriesCommand>) {
          return runCategories(command, *console);
        } else if constexpr (std::is_same_v<Type, CrawlCommand>) {
          return runCrawl(command, *console);
        } else if constexpr (std::is_same_v<Type, DownloadCommand>) {
          return runDownload(command, *console);
        } else if constexpr (std::is_same_v<Type, SearchCommand>) {
          return runSearch(command, *console);
        } else if constexpr (std::is_same_v<Type, StatusCommand>) {
          return runStatus(command, *console);
        } else if constexpr (std::is_same_v<Type, ExportCommand>) {
          return runExport(command, *console);
        } else {
          return runSiteProfile(command, *console);
        }
      },
      *parsed.command);
}
