// The Edit drawing tab of the original-style terrain page, laid out on the earlier game's
// terrain-editor template: the brush diameter slider with its preview, paint or erase, the drawing's
// landscape type, the appearance preview, Undo, Redo, Update preview, Save terrain, Clear drawing,
// Fill drawing and Invert terrain, and the drawing canvas. Everything it changes lives in the
// terrain editor's fields and document; while a data operation runs it changes nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::terrain_frontend {

inline constexpr std::uint16_t kBrushDiameterDefault = 90;
inline constexpr std::int32_t kBrushDiameterMin = 20;
inline constexpr std::int32_t kBrushDiameterMax = 160;
inline constexpr std::uint8_t kBrushDiameterCue = 16;
inline constexpr std::uint8_t kDrawingActionCue = 25;
inline constexpr std::string_view kDrawingClearedText =
    "Drawing cleared. Update preview or Apply to prepare the complete landscape.";
inline constexpr std::string_view kDrawingFilledText =
    "Drawing filled. Update preview or Apply to prepare the complete landscape.";

// The decimal shape code with its lowest bit set to the landscape kind, as unsigned decimal text;
// none when the text is not a decimal shape code.
[[nodiscard]] std::optional<std::string> shape_code_with_kind(std::string_view text, std::uint8_t cavern);

// One frame of the tab in the page's region, the page's top-left corner at `origin`; the template
// controls register in the page's keyboard order.
void terrain_drawing_tab(shell::DesktopState& desktop, ui::Ui& ui, ui::Vec2 origin,
                         dialog_geometry::DialogGeometry& geometry, const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
