/*
 * Lists the packages that a status database marks as installed, or with `filter` only the one
 * named `identifier`. The database is made of paragraphs separated by blank lines.
 * queryInstalledUpdates reads it line by line and keeps the current paragraph's Package name and
 * installed flag. finishParagraph decides at each blank line, and once more at the end of the
 * file, whether that package joins the result.
 */
#include "web/installed_updates.h"

#include "text/code_page.h"

#include <fstream>
#include <set>

namespace nc {
namespace {

constexpr std::string_view kPackageField = "Package: ";
constexpr std::string_view kStatusField = "Status: ";
constexpr std::string_view kInstalledState = "installed";

// "Status: want flag state": installed when the last word, the state, is exactly "installed"
// (not "half-installed", "config-files", ...).
bool statusSaysInstalled(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  // Once trailing blanks are cut, "Status: install ok installed" has its last blank just before
  // "installed". A line with no blank at all never counts as installed.
  std::size_t lastBlank = line.rfind(' ');
  return lastBlank != std::string_view::npos && line.substr(lastBlank + 1) == kInstalledState;
}

}  // namespace

int queryInstalledUpdates(std::vector<Text>& identifiers, const Text& identifier, bool filter,
                          const std::string& statusPath) {
  identifiers.clear();
  std::ifstream database(statusPath);
  // A file that is missing or cannot be read gives 0 and an empty list, just as a database that
  // lists nothing would.
  if (!database) return 0;
  Text package;
  bool installed = false;
  std::set<Text> listed;  // a package installed for two architectures is listed once
  auto finishParagraph = [&] {
    // A paragraph with no Package field is dropped, so the order of the two fields within a
    // paragraph does not matter. The set keeps each package where it first appears.
    if (!package.empty() && installed && (!filter || package == identifier) && listed.insert(package).second) {
      identifiers.push_back(package);
    }
    package.clear();
    installed = false;
  };
  std::string line;
  while (std::getline(database, line)) {
    // Dropping the CR lets a CRLF file's separator lines read as empty and its state word compare
    // exactly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finishParagraph();
    } else if (line.starts_with(kPackageField)) {
      package = utf8ToText(line.substr(kPackageField.size()));
    } else if (line.starts_with(kStatusField)) {
      installed = statusSaysInstalled(line);
    }
  }
  // The last paragraph may end at the end of the file with no blank line after it.
  finishParagraph();
  return static_cast<int>(identifiers.size());
}

}  // namespace nc
