// What the results report reads for one pass besides the results context: the earlier game's
// front-end resources (string tables, bitmaps and dialog templates), absent until the player has
// imported them.
#pragma once

#include <cstdint>
#include <string>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/results_views/report_context.h"

namespace zk::match_results {

struct FrontendResources {
  frontend_menu::FrontendStringTables strings{};
  dialog_geometry::FrontendBitmaps bitmaps{};
  frontend_menu::DialogTemplates templates{};
};

// The results context of one pass, as the report's views read it.
using results_views::ResultsPageContext;

// The series' winner test: a team with more than one win (first to two), whose wins reach the
// target (first to N), or with a win (one win); no other mode decides.
[[nodiscard]] bool series_has_winner(const app::RoundSeries* series);

}  // namespace zk::match_results
