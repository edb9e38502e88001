// The chosen category as the crawl's tests hold it: its two URLs, set together from one thread
// and read whole from the crawl's, as the window's state holds them.
#pragma once

#include <mutex>
#include <utility>

#include "catalogue/category_table.h"

namespace nc::testing {

class ChosenCategory {
 public:
  void choose(const CategoryTable& table, int index) { set(table.row(index).urls()); }
  void set(CategoryUrls urls) {
    std::lock_guard lock(mutex_);
    urls_ = std::move(urls);
  }
  CategoryUrls get() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  mutable std::mutex mutex_;
  CategoryUrls urls_;
};

}  // namespace nc::testing
