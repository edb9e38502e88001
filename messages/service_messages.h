// The window's messages for the results of the crawl and download services, in UTF-8.
//
// Each function maps one typed result to the message the user is shown (with the information
// icon), or to nothing where the result calls for no message. Stateless; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_crawler.h"
#include "download/download_dispatcher.h"
#include "messages/notifier.h"

namespace nc {

std::optional<std::string_view> crawlStartMessage(CrawlStart result);
std::string_view crawlStopMessage(CrawlStop result);
// How a crawl ended: "已经全部获取完毕！" or "获取失败！..."; nothing after the page limit or a stop.
std::optional<std::string_view> crawlEndMessage(CrawlEnd end);
// Why "开始下载" did nothing: the message for the dispatcher's refusal `started` (none when it
// started).
std::optional<std::string> downloadStartMessage(const Status& started);

// The notes on what a crawl left out (pages cut at their bound, the crawl's row bound, links
// off the site), one per line; empty when it left out nothing.
std::string crawlNotes(const CrawlResult& result);

// Shows `message`, if there is one, with the information icon; returns once it is closed.
void showInformation(Notifier& notifier, std::optional<std::string_view> message);

// Shows the closing message of a crawl that ended as `result` says, followed by its notes, if
// either is there (on the calling thread, normally the crawl's own, which waits until the
// message is closed).
void showCrawlEnd(Notifier& notifier, const CrawlResult& result);

}  // namespace nc
