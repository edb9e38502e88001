// ExportService: exports one book of a download directory's library to a reader format on a
// thread of its own, so that the window keeps painting while a long book renders.
//
// One export at a time: start() refuses another while one runs. The finished callback runs on
// the export thread with the export's outcome, once the service is free for the next export.
// start() and the destructor are for one thread (the window thread); isRunning() is safe from
// any. The destructor waits for the running export to end.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "base/result.h"
#include "download/book_export.h"
#include "formats/export_format.h"

namespace nc {

// One book to export.
struct ExportRequest {
  std::filesystem::path directory;  // the download directory whose library holds the book
  std::string sourceUrl;            // the book's index URL
  ExportFormat format = ExportFormat::epub;
};

// What start() did with a request.
enum class ExportStart { started, busy };

// Exports the book of `request` on the calling thread: what was written, or why nothing was
// (no library, a download writing, a book the library does not know, a book without text).
Result<BookExport> exportLibraryBook(const ExportRequest& request);

class ExportService {
 public:
  // Runs on the export thread with the outcome of each export.
  using Finished = std::function<void(const Result<BookExport>&)>;
  // Makes the export on the export thread: exportLibraryBook, unless a test stands in for it.
  using Exporter = std::function<Result<BookExport>(const ExportRequest&)>;

  explicit ExportService(Finished onFinished, Exporter exporter = exportLibraryBook);
  ~ExportService();
  ExportService(const ExportService&) = delete;
  ExportService& operator=(const ExportService&) = delete;

  // Starts exporting `request` on the export thread; busy, starting nothing, while an export runs.
  ExportStart start(ExportRequest request);
  bool isRunning() const { return running_; }

 private:
  const Finished onFinished_;
  const Exporter exporter_;
  std::atomic<bool> running_{false};
  std::thread thread_;  // the last export's thread
};

}  // namespace nc
