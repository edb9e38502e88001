// Writes a download's progress into the book list's status column, as the window shows it.
//
// The status cell of a book reads "当前下载：" + chapters finished + " / " + chapter total +
// " 章节总数" after each chapter; "此小说已被删除或无法下载" is written when the index page could
// not be loaded and, just before the progress text, for a chapter page without text; a book
// that ends with failed chapters gets "（" + count + " 章下载失败）" after its last progress text.
// The count of chapters done includes those an earlier run wrote; when there are such, the book
// ends with "（新下载 " + written now + " 章，已有 " + already there + " 章）" before any failure.
// Stateless: safe to call from every download thread at once.
#pragma once

#include "catalogue/book_list.h"
#include "download/download_events.h"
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

 private:
  BookList& books_;
};

}  // namespace nc
