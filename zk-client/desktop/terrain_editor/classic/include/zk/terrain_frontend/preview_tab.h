// The Preview tab of the original-style terrain page, laid out on the earlier game's terrain-editor
// template: the object code typed in hexadecimal, the theme and the object amount, each applied to
// the terrain request at once (the current terrain takes the re-derived request), "Generate
// landscape", the small appearance preview and below it the full landscape viewport, whose overview
// lies on the small preview (a second preview while no appearance exists).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::terrain_frontend {

inline constexpr std::string_view kObjectCodeRefusedText =
    "Object code must contain one to eight hexadecimal digits. Previous objects retained.";
inline constexpr std::uint32_t kGenerateLandscapeControl = 1047;

// The value of one to eight ASCII hexadecimal digits (either case); none for any other text.
[[nodiscard]] std::optional<std::uint32_t> object_code_value(std::string_view text) noexcept;

// One frame of the tab in the page's region; the focusable controls register in the page's
// keyboard order.
void preview_generation_tab(shell::DesktopState& desktop, ui::Ui& ui,
                            dialog_geometry::DialogGeometry& geometry, const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
