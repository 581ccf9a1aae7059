// The drop-downs of the original-style terrain screens: the landscape type of the drawn terrain,
// the terrain family's type and a terrain of the named library. Each is the generic drop-down over
// the anchor rectangle the screen takes from its dialog layout, with the original-style description
// and focus cue; it changes only the value its caller lends it for the call, and the caller looks at
// the value afterwards. The screens give the region the classic look first. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::data_source {
struct DataJobSlot;
}
namespace zk::frontend_menu {
struct FrontendStringTables;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_editor {

inline constexpr std::uint16_t kOpenTerrainText = 501;
inline constexpr std::uint16_t kCavernTerrainText = 502;
inline constexpr std::uint16_t kLandscapeKindHelpText = 613;

// "drawing-landscape-kind": open or cavern terrain for the drawing tab (`cavern`: 0 open, else
// cavern). The closed control shows `shown_kind` (bit 0: cavern), the value before this frame's
// choice. Disabled while a data operation runs.
void drawing_landscape_kind_popup(ui::Ui& ui, const ui::Rect& anchor,
                                  const frontend_menu::FrontendStringTables& texts, std::uint8_t& cavern,
                                  const data_source::DataJobSlot& slot, std::uint8_t shown_kind);

// "terrain-family-type-choice": random type (0), open (1) or cavern terrain (2) for the family.
// Disabled while a data operation runs or the family is not ready.
void terrain_family_type_popup(ui::Ui& ui, const ui::Rect& anchor, const data_source::DataJobSlot& slot,
                               std::uint8_t family_ready, std::uint8_t& family_type);

// "original-saved-terrain-choice": one terrain of the named library by its name, compared byte for
// byte. Usable only when `ready` is exactly 1 and there are names.
void saved_terrain_choice_popup(ui::Ui& ui, const ui::Rect& anchor, std::uint8_t ready,
                                const std::vector<std::string>& names, std::optional<std::string>& current);

}  // namespace zk::terrain_editor
