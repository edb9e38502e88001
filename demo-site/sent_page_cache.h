// Book pages as the site last sent them (encoded), kept so that a page asked for again costs the
// site only the sending: the generated text and its compression are the same every time for the
// same options. Holds at most `maxBytes`; once full it keeps nothing more. Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace nc::demo {

class SentPageCache {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 64u << 20;

  explicit SentPageCache(std::size_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}

  // The bytes kept under `key`, or null.
  std::shared_ptr<const std::string> find(const std::string& key) const;
  // Keeps `bytes` under `key` while there is room; returns them either way.
  std::shared_ptr<const std::string> keep(const std::string& key, std::string bytes);

 private:
  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> pages_;
  std::size_t bytes_ = 0;
};

}  // namespace nc::demo
