#include "cli/site_profile_command.h"

#include "cli/exit_status.h"
#include "site/builtin_profile.h"
#include "site/origins.h"
#include "site/profile_toml.h"
#include "text/code_page.h"

namespace nc::cli {

int runSiteProfile(const SiteProfileCommand& command, Console& console) {
  switch (command.action) {
    case SiteProfileAction::show:
      console.print(writeProfile(builtinProfileAt(textToUtf8(novelSiteOrigin()))));
      break;
  }
  return kExitOk;
}

}  // namespace nc::cli
