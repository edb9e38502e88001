#include "messages/book_status_writer.h"

#include <string>

#include "messages/user_texts.h"
#include "text/code_page.h"

namespace nc {

Text BookStatusWriter::statusText(std::size_t finished, const Text& chapterTotal, const ChapterCounts& counts) {
  static const Text prefix = utf8ToText(texts::kProgressPrefix);
  static const Text suffix = utf8ToText(texts::kProgressSuffix);
  static const Text newPrefix = utf8ToText(texts::kNewPrefix);
  static const Text alreadyThereMiddle = utf8ToText(texts::kAlreadyThereMiddle);
  static const Text alreadyThereSuffix = utf8ToText(texts::kAlreadyThereSuffix);
  static const Text failedPrefix = utf8ToText(texts::kFailedPrefix);
  static const Text failedSuffix = utf8ToText(texts::kFailedSuffix);
  Text text = prefix + decimalText(finished) + Text(texts::kProgressMiddle) + chapterTotal + suffix;
  if (counts.alreadyThere > 0) {
    text += newPrefix + decimalText(counts.written) + alreadyThereMiddle + decimalText(counts.alreadyThere) +
            alreadyThereSuffix;
  }
  if (counts.failed > 0) text += failedPrefix + decimalText(counts.failed) + failedSuffix;
  return text;
}

void BookStatusWriter::bookStarted(const BookStartedEvent& event) {
  if (event.indexFailed) books_.setCell(event.row, kColumnStatus, utf8ToText(texts::kChapterWithoutText));
}

void BookStatusWriter::chapterFinished(const ChapterFinishedEvent& event) {
  if (event.withoutText) books_.setCell(event.row, kColumnStatus, utf8ToText(texts::kChapterWithoutText));
  books_.setCell(event.row, kColumnStatus, statusText(event.finished, event.chapterTotal));
}

void BookStatusWriter::bookFinished(const BookFinishedEvent& event) {
  if (event.counts.failed == 0 && event.counts.alreadyThere == 0) return;
  books_.setCell(event.row, kColumnStatus, statusText(event.finished, event.chapterTotal, event.counts));
}

}  // namespace nc
