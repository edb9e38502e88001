// The window's line of what runs and how it ended (UTF-8): a crawl's count of listed books, the
// book a download is at with its counts, and a download's outcome from its summary.
//
// Each function composes one text from plain values; nothing here reads the running services.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "download/download_progress.h"

namespace nc {

namespace texts {
inline constexpr std::string_view kCrawlRunningPrefix = "正在获取书单：已列出 ";  // + rows + kBooksUnit
inline constexpr std::string_view kBookListPrefix = "书单共 ";                    // + rows + kBooksUnit
inline constexpr std::string_view kBooksUnit = " 本";
inline constexpr std::string_view kDownloadRunning = "正在下载";
inline constexpr std::string_view kDownloadStopped = "下载已停止：";
inline constexpr std::string_view kDownloadHalted = "下载已中止（";  // + why + kResumeLater
inline constexpr std::string_view kResumeLater = "），重新开始下载即可从中断处继续：";
inline constexpr std::string_view kDownloadFailedSome = "下载结束，有失败：";
inline constexpr std::string_view kDownloadDone = "下载完成：";
inline constexpr std::string_view kFailureHint = "（失败原因见各书“下载状态”的提示）";
}  // namespace texts

// "正在获取书单：已列出 12 本".
std::string crawlProgressText(std::size_t rowsListed);

// "书单共 12 本".
std::string bookListText(std::size_t rows);

// "正在下载《书名》：已完成 2 / 8 本，45 / 160 章，1 章失败": the book started last of the
// `booksInFlight` running ("《书名》等 3 本" when several run), the counts of `progress`; the
// failures only when there are some, the title only when known.
std::string downloadProgressText(const DownloadProgress::Snapshot& progress, std::string_view currentBook,
                                 std::size_t booksInFlight);

// How a download ended: ended by the site (why, and that starting it again resumes it), stopped,
// done, or done with failures, with its counts (and where the reasons are to be read when
// something failed).
std::string downloadEndText(const DownloadSummary& summary);

}  // namespace nc
