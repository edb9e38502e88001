/*
 * Checks the drop-down index against the category count and stores the choice in the AppState.
 */
#include "app/category_choice.h"

namespace nc {

void selectCategory(AppState& state, const CategoryTable& table, int selectionIndex) {
  if (selectionIndex < 0 || selectionIndex >= CategoryTable::kCategoryCount) return;
  // Both URLs go in with one call, before the index is stored.
  state.setCategoryUrls(table.row(selectionIndex).urls());
  state.setCategoryIndex(selectionIndex);
}

void selectProfileCategory(AppState& state, const SiteProfile& profile, int selectionIndex) {
  if (selectionIndex < 0 || static_cast<std::size_t>(selectionIndex) >= profile.catalogue.categories.size()) return;
  state.setCategoryIndex(selectionIndex);
}

}  // namespace nc
