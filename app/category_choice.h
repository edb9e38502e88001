// The selection handler of the category drop-down: for an index 0 to 8, stores that row's two
// URLs in the program's state together; any other index (no selection) changes nothing. Any
// thread.
#pragma once

#include "app/app_state.h"
#include "catalogue/category_table.h"

namespace nc {

void selectCategory(AppState& state, const CategoryTable& table, int selectionIndex);

}  // namespace nc
