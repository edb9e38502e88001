/*
 * Runs one book export away from the window thread. exportLibraryBook asks exportBooks about a
 * single URL and folds its outcome into one Result. ExportService starts the exporter on a new
 * std::thread for each request and reports the outcome through the finished callback.
 */
#include "app/export_service.h"

#include <utility>
#include <vector>

namespace nc {

Result<BookExport> exportLibraryBook(const ExportRequest& request) {
  std::vector<LibraryBookExport> exports;
  // A failure of the whole call comes back as it is; the book's own status is checked below.
  if (Status done = exportBooks(request.directory, request.format, {request.sourceUrl}, {}, exports); !done.isOk()) {
    return done;
  }
  if (exports.empty()) return Status::failure("the book is not in the library of " + request.directory.string());
  if (!exports.front().status.isOk()) return exports.front().status;
  return std::move(exports.front().exported);
}

ExportService::ExportService(Finished onFinished, Exporter exporter)
    : onFinished_(std::move(onFinished)), exporter_(std::move(exporter)) {}

ExportService::~ExportService() {
  if (thread_.joinable()) thread_.join();
}

ExportStart ExportService::start(ExportRequest request) {
  if (running_) return ExportStart::busy;
  // The last export has ended here (running_ is false), but its thread must still be joined,
  // because assigning over a joinable std::thread terminates the program.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this, request = std::move(request)] {
    const Result<BookExport> exported = exporter_(request);
    // Cleared before the callback, so the service already reads as free while the callback runs.
    running_ = false;
    if (onFinished_) onFinished_(exported);
  });
  return ExportStart::started;
}

}  // namespace nc
