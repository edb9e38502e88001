/*
 * Maps a command-line category name to its index by trying a single digit, then the category
 * table's entry text converted to UTF-8, then the pinyin in lowercase. It also builds the list of
 * every name for error messages; both rebuild the entry texts from a fresh table on each call.
 */
#include "cli/category_names.h"

#include <algorithm>
#include <cctype>

#include "text/code_page.h"

namespace nc::cli {
namespace {

// The entry texts in UTF-8; the origin plays no part in them.
std::array<std::string, CategoryTable::kCategoryCount> entryTexts() {
  const CategoryTable table{Text()};
  std::array<std::string, CategoryTable::kCategoryCount> texts;
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index)
    texts[index] = textToUtf8(table.row(index).entryText);
  return texts;
}

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<int> categoryIndexNamed(const std::string& name) {
  // A lone digit below kCategoryCount is taken as the index: "3" gives 3, while "9" falls through
  // to the name match and finds nothing.
  if (name.size() == 1 && name[0] >= '0' && name[0] < '0' + CategoryTable::kCategoryCount) return name[0] - '0';
  const std::array<std::string, CategoryTable::kCategoryCount> texts = entryTexts();
  const std::string lowered = lowerAscii(name);
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    // The entry text is compared with the name as given, and the pinyin with its lowercased form,
    // so "LiShi" matches index 3.
    if (name == texts[index] || lowered == kCategoryPinyin[index]) return index;
  }
  return std::nullopt;
}

std::string categoryNameList() {
  const std::array<std::string, CategoryTable::kCategoryCount> texts = entryTexts();
  std::string list;
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    if (index > 0) list += ", ";
    list += std::to_string(index) + " " + std::string(kCategoryPinyin[index]) + " " + texts[index];
  }
  return list;
}

}  // namespace nc::cli
