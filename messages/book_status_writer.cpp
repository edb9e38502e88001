/*
 * Turns download events into the texts of a book's status cell in the book list, writing only the
 * status column of the row each event names. Chinese pieces are kept as UTF-8 and converted to
 * Text just before they are stored; the static helpers build the same texts for other callers,
 * such as the library's notes after a restart. Site failures and halts are classified first
 * (siteFailureOf, SiteHalt) and then told as a short Chinese note in full-width brackets.
 */
#include "messages/book_status_writer.h"

#include <chrono>
#include <string>
#include <string_view>

#include "messages/user_texts.h"
#include "site/site_failure.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr std::string_view kNoteOpen = "（";
constexpr std::string_view kNoteClose = "）";
constexpr std::string_view kStopped = "已停止";
constexpr std::string_view kStoppedBecause = "已停止：";
constexpr std::string_view kRetryLater = "，可稍后重试";
constexpr std::string_view kPageGone = "，网站上没有此页";
constexpr std::string_view kNoConnection = "无法连接";
constexpr std::string_view kNoResponse = "网站没有响应";
constexpr std::string_view kSiteNotAnswering = "网站已停止响应";
constexpr std::string_view kSiteAsksToWait = "网站要求等待 ";
constexpr std::string_view kSiteWaitsOverPrefix = "网站要求的等待累计超过 ";
constexpr std::string_view kHours = " 小时";
constexpr std::string_view kMinutes = " 分钟";
constexpr std::string_view kSeconds = " 秒";

// HTTP statuses that add advice to an index failure's note: retry for 429 and any 5xx, page gone
// for 404 and 410.
constexpr int kTooManyRequests = 429;
constexpr int kNotFound = 404;
constexpr int kGone = 410;
constexpr int kFirstServerError = 500;

// "24 小时", "3 分钟", "45 秒".
std::string spoken(std::chrono::seconds duration) {
  const auto count = duration.count();
  constexpr long long kHour = 3600;
  constexpr long long kMinute = 60;
  // The largest whole unit wins: 86400 gives "24 小时", 180 gives "3 分钟", while 90 is not whole
  // minutes and stays "90 秒"; zero or a negative count is always told in seconds.
  if (count > 0 && count % kHour == 0) return std::to_string(count / kHour) + std::string(kHours);
  if (count > 0 && count % kMinute == 0) return std::to_string(count / kMinute) + std::string(kMinutes);
  return std::to_string(count) + std::string(kSeconds);
}

// Why an index page failed, in Chinese, with the detail (UTF-8).
std::string indexFailureNote(const std::string& failure) {
  const SiteFailure kind = siteFailureOf(failure);
  switch (kind.kind) {
    case SiteFailure::Kind::noConnection:
      return std::string(kNoConnection);
    case SiteFailure::Kind::noResponse:
      return std::string(kNoResponse);
    case SiteFailure::Kind::httpStatus: {
      std::string note = "HTTP " + std::to_string(kind.httpStatus);
      // For example 503 becomes "HTTP 503，可稍后重试" and 404 becomes "HTTP 404，网站上没有此页"; a 403 gets no
      // advice.
      if (kind.httpStatus == kTooManyRequests || kind.httpStatus >= kFirstServerError) note += kRetryLater;
      if (kind.httpStatus == kNotFound || kind.httpStatus == kGone) note += kPageGone;
      return note;
    }
    case SiteFailure::Kind::other:
      break;
  }
  // A failure of no known kind is shown as the site client's own text.
  return failure;
}

std::string bracketed(std::string_view note) {
  return std::string(kNoteOpen) + std::string(note) + std::string(kNoteClose);
}

}  // namespace

Text BookStatusWriter::statusText(std::size_t finished, const Text& chapterTotal, const ChapterCounts& counts) {
  // Function-local statics are converted once, and C++ initializes them only once even when
  // several download threads arrive together.
  static const Text prefix = utf8ToText(texts::kProgressPrefix);
  static const Text suffix = utf8ToText(texts::kProgressSuffix);
  static const Text newPrefix = utf8ToText(texts::kNewPrefix);
  static const Text alreadyThereMiddle = utf8ToText(texts::kAlreadyThereMiddle);
  static const Text alreadyThereSuffix = utf8ToText(texts::kAlreadyThereSuffix);
  static const Text failedPrefix = utf8ToText(texts::kFailedPrefix);
  static const Text failedSuffix = utf8ToText(texts::kFailedSuffix);
  Text text = prefix + decimalText(finished) + Text(texts::kProgressMiddle) + chapterTotal + suffix;
  // The "new and already there" note appears only when an earlier run wrote chapters, and the
  // failure count always comes after it.
  if (counts.alreadyThere > 0) {
    text += newPrefix + decimalText(counts.written) + alreadyThereMiddle + decimalText(counts.alreadyThere) +
            alreadyThereSuffix;
  }
  if (counts.failed > 0) text += failedPrefix + decimalText(counts.failed) + failedSuffix;
  return text;
}

Text BookStatusWriter::indexFailedText(const std::string& failure) {
  std::string text(texts::kChapterWithoutText);
  // Without a failure reason, only the without-text line is shown, with no brackets.
  if (!failure.empty()) text += bracketed(indexFailureNote(failure));
  return utf8ToText(text);
}

std::string BookStatusWriter::siteHaltText(const SiteHalt& halt) {
  switch (halt.kind) {
    case SiteHalt::Kind::notAnswering:
      return std::string(kSiteNotAnswering);
    case SiteHalt::Kind::waitTooLong:
      // overTotal selects the accumulated bound that was passed rather than the single wait the
      // site asked for.
      if (halt.overTotal) return std::string(kSiteWaitsOverPrefix) + spoken(halt.bound);
      return std::string(kSiteAsksToWait) + spoken(halt.asked);
    case SiteHalt::Kind::none:
      break;
  }
  return {};
}

void BookStatusWriter::bookStarted(const BookStartedEvent& event) {
  // A book whose index page loaded writes nothing here; its first chapter's progress fills the
  // cell.
  if (event.indexFailed) books_.setCell(event.row, kColumnStatus, indexFailedText(event.failure));
}

void BookStatusWriter::chapterFinished(const ChapterFinishedEvent& event) {
  if (event.withoutText) books_.setCell(event.row, kColumnStatus, utf8ToText(texts::kChapterWithoutText));
  // The default counts add no end-of-book notes while chapters are still arriving.
  books_.setCell(event.row, kColumnStatus, statusText(event.finished, event.chapterTotal));
}

void BookStatusWriter::bookFinished(const BookFinishedEvent& event) {
  const std::string why = siteHaltText(event.siteHalt);
  // With nothing failed, nothing already there, no stop and no halt, the last progress text stays
  // as it is.
  if (event.counts.failed == 0 && event.counts.alreadyThere == 0 && !event.stopped && why.empty()) return;
  Text text = statusText(event.finished, event.chapterTotal, event.counts);
  if (event.stopped) {
    // For example, a stop after the site asked for a wait of 86400 seconds ends with "（已停止：网站要求等待
    // 24 小时）".
    text += utf8ToText(bracketed(why.empty() ? std::string(kStopped) : std::string(kStoppedBecause) + why));
  } else if (!why.empty()) {
    text += utf8ToText(bracketed(why));
  }
  books_.setCell(event.row, kColumnStatus, text);
}

}  // namespace nc
