/*
 * Builds the window's status-line texts by joining the texts constants with decimal counts. Each
 * function only combines its arguments. Optional counts go through countIfAny, so a count of zero
 * adds nothing. downloadEndText also takes the reason a site halted a download from
 * BookStatusWriter::siteHaltText.
 */
#include "messages/progress_texts.h"

#include "messages/book_status_writer.h"

namespace nc {
namespace {

std::string number(std::size_t value) {
  return std::to_string(value);
}

// "，" + count + what, or nothing for a count of 0.
std::string countIfAny(std::size_t count, std::string_view what) {
  // For example, a count of 0 gives an empty string, and a count of 3 with " 章失败" gives "，3 章失败",
  // led by the full-width comma.
  return count == 0 ? std::string() : "，" + number(count) + std::string(what);
}

}  // namespace

std::string crawlProgressText(std::size_t rowsListed) {
  return std::string(texts::kCrawlRunningPrefix) + number(rowsListed) + std::string(texts::kBooksUnit);
}

std::string bookListText(std::size_t rows) {
  return std::string(texts::kBookListPrefix) + number(rows) + std::string(texts::kBooksUnit);
}

std::string downloadProgressText(const DownloadProgress::Snapshot& progress, std::string_view currentBook,
                                 std::size_t booksInFlight) {
  std::string text(texts::kDownloadRunning);
  // booksInFlight only shows after a known title and is ignored when currentBook is empty. For
  // example, 3 in flight appends "等 3 本", while 1 adds nothing.
  if (!currentBook.empty()) {
    text += "《" + std::string(currentBook) + "》";
    if (booksInFlight > 1) text += "等 " + number(booksInFlight) + " 本";
  }
  text += "：已完成 " + number(progress.booksDone) + " / " + number(progress.booksTotal) + " 本，" +
          number(progress.chaptersDone) + " / " + number(progress.chaptersListed) + " 章";
  return text + countIfAny(progress.chaptersFailed, " 章失败");
}

std::string downloadEndText(const DownloadSummary& summary) {
  // A stop outranks failures when the opening is chosen. A site halt, tested next, replaces either
  // opening.
  std::string text(summary.stopped        ? texts::kDownloadStopped
                   : summary.anyFailure() ? texts::kDownloadFailedSome
                                          : texts::kDownloadDone);
  if (summary.siteHalt) {
    text = std::string(texts::kDownloadHalted) + BookStatusWriter::siteHaltText(summary.siteHalt) +
           std::string(texts::kResumeLater);
  }
  text += number(summary.books) + " 本书，本次写入 " + number(summary.chaptersWritten) + " 章";
  text += countIfAny(summary.chaptersAlreadyThere, " 章已有");
  text += countIfAny(summary.chaptersFailed, " 章失败");
  text += countIfAny(summary.indexPagesFailed, " 本目录页无法打开");
  text += countIfAny(summary.booksFailed, " 本无法创建目录");
  text += countIfAny(summary.chaptersKept, " 章已取得、待下次合并写入");
  // Only these three failure counts add the hint; already-present or kept chapters never do.
  if (summary.chaptersFailed > 0 || summary.indexPagesFailed > 0 || summary.booksFailed > 0) {
    text += texts::kFailureHint;
  }
  return text;
}

}  // namespace nc
