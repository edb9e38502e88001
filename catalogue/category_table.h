// The nine catalogue categories and the handler of their drop-down list.
//
// A CategoryTable is immutable after construction and safe to share between threads.
#pragma once

#include <array>
#include <vector>

#include "catalogue/category_urls.h"
#include "text/text.h"

namespace nc {

struct CategoryRow {
  Text entryText;        // the drop-down entry, e.g. "武侠"
  Text listingTemplate;  // origin + "/json?sortid=N&page=**"
  Text refererUrl;       // origin + the category page, e.g. "/wuxia/"

  // The two URLs a crawl of this category reads.
  CategoryUrls urls() const { return {listingTemplate, refererUrl}; }
};

class CategoryTable {
 public:
  static constexpr int kCategoryCount = 9;

  // The table for the novel site at `origin` (no trailing slash).
  explicit CategoryTable(const Text& origin);

  // Row 0 to 8; any other index gives row 0.
  const CategoryRow& row(int index) const;

  // The nine entry texts in drop-down order.
  std::vector<Text> entryTexts() const;

 private:
  std::array<CategoryRow, kCategoryCount> rows_;
};

}  // namespace nc
