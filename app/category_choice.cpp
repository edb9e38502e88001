#include "app/category_choice.h"

namespace nc {

void selectCategory(AppState& state, const CategoryTable& table, int selectionIndex) {
  if (selectionIndex < 0 || selectionIndex >= CategoryTable::kCategoryCount) return;
  state.setCategoryUrls(table.row(selectionIndex).urls());
}

}  // namespace nc
