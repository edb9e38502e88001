// The program-wide state shared by the window thread and the worker threads.
//
// One AppState exists per window: it holds what the window's controls have chosen (the
// category's URLs and its place in the drop-down list, the download directory, the thread mode
// and counts, the merge option), from which the window makes the crawl's category source and
// each download's request. Fields are guarded by a mutex (or atomic) and handed out as copies,
// so a reader always gets a whole value; the two category URLs are read and written together.
// codePage and osVersion are fixed at
// construction. downloadPool is the pool of the pooled download mode; it exists from
// construction on, without threads until a pooled download creates it, and is shut down when
// the AppState is destroyed.
//
// Every function is safe from any thread. Destroy the crawler and the dispatcher that use the
// AppState's pool or category source before the AppState itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/mutex.h"
#include "catalogue/category_urls.h"
#include "text/text.h"

namespace nc {

class ThreadPool;

// The thread-mode controls from which "开始下载" makes its download request.
struct DownloadSettings {
  bool pooledMode = false;        // "是否启用多线程模式"
  bool singleThreadMode = false;  // "使用单线程"
  Text minThreadsText{"5"};       // 编辑框_最小线程, decimal text
  Text maxThreadsText{"10"};      // 编辑框_最大线程, decimal text
};

// Running kernel version as major * 256 + minor (each taken as one byte); 0 when unknown.
std::uint32_t kernelVersion();

class AppState {
 public:
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Text listingTemplate() const;
  Text refererUrl() const;
  CategoryUrls categoryUrls() const;
  void setCategoryUrls(CategoryUrls urls);
  // The chosen category's index in the drop-down list; -1 = none chosen.
  int categoryIndex() const { return categoryIndex_.load(); }
  void setCategoryIndex(int index) { categoryIndex_.store(index); }

  // The download directory exactly as chosen (never through code page 936); empty = none.
  std::filesystem::path downloadDir() const;
  void setDownloadDir(std::filesystem::path dir);

  int codePage() const { return kCodePage936; }
  std::uint32_t osVersion() const { return osVersion_; }

  ThreadPool& downloadPool() { return *downloadPool_; }

  DownloadSettings downloadSettings() const;
  void setDownloadSettings(DownloadSettings settings);
  void setPooledMode(bool on);
  void setSingleThreadMode(bool on);
  void setMinThreadsText(Text text);
  void setMaxThreadsText(Text text);

  // "是否需要把全部文章结合在一个文本里面".
  bool mergeChapters() const { return mergeChapters_.load(); }
  void setMergeChapters(bool on) { mergeChapters_.store(on); }

 private:
  mutable Mutex mutex_;
  CategoryUrls categoryUrls_ GUARDED_BY(mutex_);
  std::filesystem::path downloadDir_ GUARDED_BY(mutex_);
  DownloadSettings downloadSettings_ GUARDED_BY(mutex_);
  std::atomic<bool> mergeChapters_{false};
  std::atomic<int> categoryIndex_{-1};
  const std::uint32_t osVersion_;
  std::unique_ptr<ThreadPool> downloadPool_;
};

}  // namespace nc
