/*
 * Maps the typed results of the crawl and download services to UTF-8 message texts, or to an empty
 * optional where no message is due. showInformation converts a message to code page 936 with
 * utf8ToText and hands it to the Notifier. showCrawlEnd puts crawlEndMessage's closing line
 * together with crawlNotes' lines and shows them as one message.
 */
#include "messages/service_messages.h"

#include "messages/user_texts.h"
#include "text/code_page.h"

namespace nc {

std::optional<std::string_view> crawlStartMessage(CrawlStart result) {
  // Only noCategory has a message; every other start result stays silent.
  if (result == CrawlStart::noCategory) return texts::kChooseCategoryFirst;
  return std::nullopt;
}

std::string_view crawlStopMessage(CrawlStop result) {
  return result == CrawlStop::stopped ? texts::kCrawlStopped : texts::kCrawlStopFailed;
}

std::optional<std::string_view> crawlEndMessage(CrawlEnd end) {
  switch (end) {
    case CrawlEnd::listingEnded:
      return texts::kCrawlComplete;
    case CrawlEnd::nothingFound:
    case CrawlEnd::pageFailed:
      return texts::kCrawlFailed;
    // These ending kinds and any unlisted value fall out of the switch to nullopt, so their
    // closing message is only the notes, if any.
    case CrawlEnd::pageLimitReached:
    case CrawlEnd::stopped:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> downloadStartMessage(const Status& started) {
  // startOutcome classifies the Status. Only libraryUnavailable appends the status's reason, and
  // tooManyThreads writes DownloadRequest::kMaxThreads in decimal between its two pieces.
  switch (startOutcome(started)) {
    case DownloadStart::noThreadMode:
      return std::string(texts::kChooseThreadMode);
    case DownloadStart::alreadyRunning:
      return std::string(texts::kDownloadAlreadyRunning);
    case DownloadStart::noDirectory:
      return std::string(texts::kChooseDownloadDir);
    case DownloadStart::directoryInUse:
      return std::string(texts::kDirectoryInUse);
    case DownloadStart::libraryUnavailable:
      return std::string(texts::kLibraryUnavailable) + started.reason();
    case DownloadStart::tooManyThreads:
      return std::string(texts::kThreadCountPrefix) + std::to_string(DownloadRequest::kMaxThreads) +
             std::string(texts::kThreadCountSuffix);
    case DownloadStart::started:
      break;
  }
  return std::nullopt;
}

void showInformation(Notifier& notifier, std::optional<std::string_view> message) {
  if (message) notifier.showMessage(utf8ToText(*message), MessageIcon::information);
}

std::string crawlNotes(const CrawlResult& result) {
  std::string notes;
  // A newline goes only between lines, so two notes give "first\nsecond", with none leading or
  // trailing.
  auto addLine = [&notes](const std::string& line) { notes += (notes.empty() ? "" : "\n") + line; };
  if (result.pagesCut > 0) {
    addLine(std::string(texts::kPagesCutPrefix) + std::to_string(result.pagesCut) +
            std::string(texts::kPagesCutMiddle) + std::to_string(result.maxRowsPerPage) +
            std::string(texts::kPagesCutSuffix));
  }
  if (result.rowBoundReached) {
    addLine(std::string(texts::kRowBoundPrefix) + std::to_string(result.maxRows) + std::string(texts::kRowBoundSuffix));
  }
  if (result.linksRefused > 0) {
    addLine(std::string(texts::kLinksRefusedPrefix) + std::to_string(result.linksRefused) +
            std::string(texts::kLinksRefusedMiddle) + result.refusal);
  }
  return notes;
}

void showCrawlEnd(Notifier& notifier, const CrawlResult& result) {
  const std::optional<std::string_view> ending = crawlEndMessage(result.end);
  const std::string notes = crawlNotes(result);
  // If there are no notes and no closing line, showInformation gets nullopt and nothing is shown.
  if (notes.empty()) {
    showInformation(notifier, ending);
  } else {
    // When both are present, the closing line comes first and the notes follow after a newline.
    showInformation(notifier, ending ? std::string(*ending) + "\n" + notes : notes);
  }
}

}  // namespace nc
