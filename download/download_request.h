// What a download is asked to do: the plain values that the window's controls or the command
// line's options are parsed into once, before the download starts.
//
// A value type; safe to copy between threads.
#pragma once

#include <chrono>
#include <filesystem>

#include "download/chapter_range.h"
#include "text/text.h"

namespace nc {

enum class ThreadMode {
  none,    // neither mode chosen: the download is refused
  single,  // the whole job on one thread
  pooled,  // chapters on the thread pool
};

struct DownloadRequest {
  static constexpr int kDefaultMinThreads = 5;
  static constexpr int kDefaultMaxThreads = 10;
  // More threads than this are refused: they would only queue at the site and cost memory.
  static constexpr int kMaxThreads = 64;
  // Unless the site settings bound it (TrafficOptions::maxTotalHold), the waits a site may ask
  // for (Retry-After) add up to at most this much a book over a whole download; a site that asks
  // for more ends the download.
  static constexpr std::chrono::seconds kDefaultMaxWaitPerBook{180};

  // Where the book directories go, exactly as chosen (never converted to code page 936); a
  // relative one is taken against the working directory when the download starts. Empty = none
  // chosen: the download is refused.
  std::filesystem::path directory;
  ThreadMode mode = ThreadMode::none;
  int minThreads = kDefaultMinThreads;  // pooled mode: the pool's permanent workers
  int maxThreads = kDefaultMaxThreads;  // pooled mode: the pool's maximum
  bool mergeChapters = false;           // one file per book instead of one per chapter
  // Chapter files newly named get their position in front ("0001 第一章 开始"), so that a plain
  // listing sorts them in reading order; names already given are kept.
  bool numberChapterFiles = false;
  // A chapter file changed since it was written (the reader edited it) is kept as it is, and
  // reported; with this set it is fetched and written again instead.
  bool refetchEditedFiles = false;
  // Of each book, the chapters fetched; the others are recorded in the library and left alone.
  ChapterRange chapters;
};

// An edit box's text as a thread count: leading blanks, an optional sign and decimal digits;
// text that is not a number gives 0; values beyond the int range are clamped (and then refused
// by the download as more than DownloadRequest::kMaxThreads).
int parseThreadCount(const Text& text);

}  // namespace nc
