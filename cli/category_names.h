// The nine categories as the command line names them: by index (0-8), by the window's entry
// text ("玄幻") or by its pinyin ("xuanhuan"). Constants and pure functions; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/category_table.h"

namespace nc::cli {

// The pinyin of each category's entry text, in the category table's order.
inline constexpr std::array<std::string_view, CategoryTable::kCategoryCount> kCategoryPinyin = {
    "xuanhuan", "wuxia", "dushi", "lishi", "wangyou", "kehuan", "nvsheng", "wanben", "paihangbang"};

// The category's index for "3", "历史" or "lishi" (ASCII letters in any case); nullopt otherwise.
std::optional<int> categoryIndexNamed(const std::string& name);

// Every valid name, "0 xuanhuan 玄幻, 1 wuxia 武侠, ...", for the message of an unknown one.
std::string categoryNameList();

}  // namespace nc::cli
