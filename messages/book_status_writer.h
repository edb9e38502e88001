// Writes a download's progress into the book list's status column, as the window shows it.
//
// The status cell of a book reads "当前下载：" + chapters finished + " / " + chapter total +
// " 章节总数" after each chapter; "此小说已被删除或无法下载" is written just before the progress
// text for a chapter page without text, and, followed by why in brackets ("（HTTP 503，可稍后
// 重试）", "（无法连接）"), when the index page could not be loaded. A book that ends with failed
// chapters gets "（" + count + " 章下载失败）" after its last progress text; one a stop cut short
// then gets "（已停止）", or, when the site made the download stop, "（已停止：" + why + "）" (a
// book whose chapters all ran into the site's end gets "（" + why + "）"). The count of chapters
// done includes those an earlier run wrote; when there are such, the book ends with "（新下载 " +
// written now + " 章，已有 " + already there + " 章）" before any failure.
// Stateless: safe to call from every download thread at once.
#pragma once

#include <string>

#include "catalogue/book_list.h"
#include "download/download_events.h"
#include "site/site_halt.h"
#include "text/text.h"

namespace nc {

class BookStatusWriter : public DownloadObserver {
 public:
  explicit BookStatusWriter(BookList& books) : books_(books) {}

  void bookStarted(const BookStartedEvent& event) override;
  void chapterFinished(const ChapterFinishedEvent& event) override;
  void bookFinished(const BookFinishedEvent& event) override;

  // The status text of a book after `finished` chapters of `chapterTotal`, with the end-of-book
  // notes that `counts` calls for.
  static Text statusText(std::size_t finished, const Text& chapterTotal, const ChapterCounts& counts = {});

  // The status text of a book whose index page failed for `failure` (a reason of the site client).
  static Text indexFailedText(const std::string& failure);

  // Why the site made a download stop, in Chinese: "网站已停止响应", "网站要求等待 24 小时",
  // "网站要求的等待累计超过 3 分钟" (UTF-8); empty for none.
  static std::string siteHaltText(const SiteHalt& halt);

 private:
  BookList& books_;
};

}  // namespace nc
