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

std::optional<std::string_view> downloadStartMessage(DownloadStart result) {
  switch (result) {
    case DownloadStart::noThreadMode:
      return texts::kChooseThreadMode;
    case DownloadStart::alreadyRunning:
      return texts::kDownloadAlreadyRunning;
    case DownloadStart::noDirectory:
      return texts::kChooseDownloadDir;
    case DownloadStart::directoryInUse:
      return texts::kDirectoryInUse;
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
