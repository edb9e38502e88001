// The selection handlers of the category drop-down. For the bundled site: an index 0 to 8 stores
// that row's two URLs in the program's state together, with the index. For a site profile: an
// index of one of the profile's categories is stored. Any other index (no selection) changes
// nothing. Any thread.
#pragma once

#include "app/app_state.h"
#include "catalogue/category_table.h"
#include "site/site_profile.h"

namespace nc {

void selectCategory(AppState& state, const CategoryTable& table, int selectionIndex);

void selectProfileCategory(AppState& state, const SiteProfile& profile, int selectionIndex);

}  // namespace nc
