// The commands that need no site: categories (the category table), search (the books crawls
// recorded in a library), status (what a download directory's library holds) and export (its
// books in a reader format).
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// One line per category: index, name, pinyin, listing URL template, category page. Exit 0.
int runCategories(const CategoriesCommand& command, Console& console);

// The books found, one line each. Exit 0 when a book was found, 1 when none was or the
// directory holds no library.
int runSearch(const SearchCommand& command, Console& console);

// Exit 0 when nothing failed, 1 when something did or the directory holds no library.
int runStatus(const StatusCommand& command, Console& console);

// Exit 0 when every book was exported whole, 1 otherwise.
int runExport(const ExportCommand& command, Console& console);

}  // namespace nc::cli
