// What the original-style team pages read of the earlier game's imported front end: its string
// tables, bitmaps and dialog templates. Each is absent until the user has imported the artwork, and
// every page that reads one has its fallback.
#pragma once

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::team_frontend_files {

struct TeamPageResources {
  const frontend_menu::FrontendStringTables* strings = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  const frontend_menu::DialogTemplates* templates = nullptr;
};

}  // namespace zk::team_frontend_files
