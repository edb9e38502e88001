/*
 * Maps keys to shared, immutable byte strings under one mutex. keep stores a page only while the
 * total stays within maxBytes_.
 */
#include "demo-site/sent_page_cache.h"

#include <utility>

namespace nc::demo {

std::shared_ptr<const std::string> SentPageCache::find(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = pages_.find(key);
  return found == pages_.end() ? nullptr : found->second;
}

std::shared_ptr<const std::string> SentPageCache::keep(const std::string& key, std::string bytes) {
  auto page = std::make_shared<const std::string>(std::move(bytes));
  std::lock_guard lock(mutex_);
  // If the key is already stored, the first copy wins and is returned.
  if (const auto found = pages_.find(key); found != pages_.end()) return found->second;
  if (bytes_ + page->size() > maxBytes_) return page;
  pages_.emplace(key, page);
  bytes_ += page->size();
  return page;
}

}  // namespace nc::demo
