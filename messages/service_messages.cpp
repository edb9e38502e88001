#include "messages/service_messages.h"

#include "messages/user_texts.h"
#include "text/code_page.h"

namespace nc {

std::optional<std::string_view> crawlStartMessage(CrawlStart result) {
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
    case CrawlEnd::pageLimitReached:
    case CrawlEnd::stopped:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> downloadStartMessage(DownloadStart result, const std::string& failure) {
  switch (result) {
    case DownloadStart::noThreadMode:
      return std::string(texts::kChooseThreadMode);
    case DownloadStart::alreadyRunning:
      return std::string(texts::kDownloadAlreadyRunning);
    case DownloadStart::noDirectory:
      return std::string(texts::kChooseDownloadDir);
    case DownloadStart::directoryInUse:
      return std::string(texts::kDirectoryInUse);
    case DownloadStart::libraryUnavailable:
      return std::string(texts::kLibraryUnavailable) + failure;
    case DownloadStart::started:
      break;
  }
  return std::nullopt;
}

void showInformation(Notifier& notifier, std::optional<std::string_view> message) {
  if (message) notifier.showMessage(utf8ToText(*message), MessageIcon::information);
}

void showCrawlEnd(Notifier& notifier, const CrawlResult& result) {
  showInformation(notifier, crawlEndMessage(result.end));
}

}  // namespace nc
