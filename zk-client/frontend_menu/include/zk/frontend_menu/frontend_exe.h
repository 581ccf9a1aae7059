// Whether the game-data folder holds the front-end executable at its root.
#pragma once

#include "zk/assets/asset_store.h"

namespace zk::frontend_menu {

// True when some file (not a folder) of the index has the relative path "frontend.exe", letters
// compared without regard to ASCII case; a file of that name in a subfolder does not count.
[[nodiscard]] bool index_has_frontend_exe(const assets::AssetStore& store) noexcept;

}  // namespace zk::frontend_menu
