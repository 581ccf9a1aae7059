// The sections the program draws its terrain page with: the parts of the page that this library
// builds, handed to `original_terrain_page`.
#pragma once

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::terrain_frontend {

// The page's sections over the desktop and the page's resources; both must outlive the sections.
[[nodiscard]] TerrainPageSections terrain_page_sections(shell::DesktopState& desktop,
                                                        const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
