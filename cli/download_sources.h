// The books a download command names: its one URL's book, the books of its list, or, with
// neither, the books of the directory's library (an update), all of them or those of the titles
// asked for. One thread.
#pragma once

#include <vector>

#include "base/result.h"
#include "catalogue/book_list.h"
#include "cli/commands.h"

namespace nc::cli {

// Whether the command updates the books of its directory's library: it names neither a list
// nor a URL.
bool updatesLibrary(const DownloadCommand& command);

// The books to download, in order; fails with a message for the user when the list cannot be
// read, the directory holds no library to update, or a title names none of its books.
Result<std::vector<SourceBook>> booksToDownload(const DownloadCommand& command);

}  // namespace nc::cli
