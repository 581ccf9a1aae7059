// The front-end artwork step of the menu's "menu-art" worker: the menu art recipes run on the
// executable's bytes and their pictures handed over under their artwork names.
#pragma once

#include "zk/menu/menu_art.h"

namespace zk::menu_art_import {

// The recipes as the worker takes them: every named artwork, or the executable check's sentence.
[[nodiscard]] menu::FrontendMenuArtImport frontend_menu_art_import();

}  // namespace zk::menu_art_import
