// The still picture of the setup page that the original-style team editor shows behind its dialog:
// the tab strip, the selected teams, the terrain preview frame, the tumbet-count and victories
// labels, the two scheme names, the team roster and the mode picture, painted from the setup's
// current state every frame. Nothing in it reacts to input. Each missing bitmap, template or string
// removes only its own part: without the setup dialog's template every element stands at its
// built-in place in points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
}

namespace zk::team_frontend {

// The front-end bitmaps the picture uses: the page background, the setup page's own backdrop, the
// corner picture and the two mode pictures; and the front-end icon of the controller strip.
inline constexpr std::uint16_t kSetupBackdropBitmap = 248;
inline constexpr std::uint16_t kCornerBitmap = 451;
inline constexpr std::uint16_t kControllerStripIcon = 244;
inline constexpr std::uint16_t kSingleHumanModeBitmap = 238;
inline constexpr std::uint16_t kModeBitmap = 235;

// The setup dialog's origin from the page origin.
inline constexpr ui::Vec2 kSetupDialogOffset{3.0F, 25.0F};
// The roster shows at most this many pool teams.
inline constexpr std::size_t kBackdropRosterTeams = 4;
// The blue of the terrain preview's frame.
inline constexpr ui::Color32 kTerrainPreviewBlue = ui::Color32::rgba(0, 160, 240, 255);

// One tab of the strip: its text, left edge and width from the page origin; the first is the
// selected one.
struct BackdropTab {
  std::string_view text;
  float left = 0.0F;
  float width = 0.0F;
};
inline constexpr std::array<BackdropTab, 4> kBackdropTabs{{
    {"Game controls", 4.0F, 93.0F},
    {"Option editor", 100.0F, 85.0F},
    {"Weapon editor", 188.0F, 95.0F},
    {"Terrain editor", 286.0F, 88.0F},
}};
inline constexpr float kBackdropTabTop = 3.0F;
inline constexpr float kBackdropTabBottom = 24.0F;

// What the picture shows, read from the desktop for one frame.
struct SetupBackdrop {
  // The page's top-left corner (the page is 636 x 431 points).
  ui::Vec2 origin{};
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  // The front-end icons by id, registered as textures like the bitmaps.
  const dialog_geometry::FrontendBitmaps* icons = nullptr;
  const frontend_menu::DialogTemplates* templates = nullptr;
  const frontend_menu::FrontendStringTables* strings = nullptr;
  // The setup pool's teams in pool order.
  std::vector<setup_roster::RosterRow> rows{};
  // Exactly one team is selected and it is human-controlled.
  bool single_selected_human = false;
  std::string weapon_scheme{};
  std::string option_scheme{};
  std::optional<ui::TextureId> terrain_preview{};
};

// The rectangle the picture gives a setup control (1032 roster, 1033 selected teams, 1262 terrain,
// 1296 and 1297 labels, 1037 and 1039 scheme fields, 1166 and 1167 their captions, 1066 mode
// picture), through the template when it is present, else at its place in points.
[[nodiscard]] ui::Rect setup_backdrop_rect(const SetupBackdrop& backdrop, std::uint32_t control_id);

// The strip's horizontal texture range of an icon cell (0 to 4): cell / 5 to cell / 5 + 0.2.
[[nodiscard]] std::array<float, 2> controller_cell_range(std::uint8_t cell);

// Paints the picture into a child region of `ui` with the region's enabled state.
void paint_setup_backdrop(ui::Ui& ui, const SetupBackdrop& backdrop);

}  // namespace zk::team_frontend
