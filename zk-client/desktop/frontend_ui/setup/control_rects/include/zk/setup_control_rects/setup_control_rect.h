// The rectangles of the setup dialog's sixteen controls that the setup page's blocks and the team
// editor share. With the earlier game's template the dialog geometry places a control (a built-in
// rectangle in dialog units stands in for one the template lacks); without it each control has a
// built-in rectangle in points measured from the page origin.
#pragma once

#include <cstdint>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"

namespace zk::setup_control_rects {

// The setup dialog's number among the earlier game's dialogs.
inline constexpr std::uint16_t kSetupDialogId = 149;

// The controls of the setup dialog that have a rectangle here.
inline constexpr std::uint32_t kAvailableTeamTable = 1032;
inline constexpr std::uint32_t kSelectedTeamBox = 1033;
inline constexpr std::uint32_t kVictoryTargetSlider = 1034;
inline constexpr std::uint32_t kOptionSchemeDropDown = 1037;
inline constexpr std::uint32_t kTumbetCountSlider = 1038;
inline constexpr std::uint32_t kWeaponSchemeDropDown = 1039;
inline constexpr std::uint32_t kPlayerRosterFrame = 1065;
inline constexpr std::uint32_t kStartMatchButton = 1066;
inline constexpr std::uint32_t kOptionSchemeCaption = 1166;
inline constexpr std::uint32_t kWeaponSchemeCaption = 1167;
inline constexpr std::uint32_t kTerrainBox = 1262;
inline constexpr std::uint32_t kSelectedTerrainFrame = 1265;
inline constexpr std::uint32_t kTumbetCountLabel = 1296;
inline constexpr std::uint32_t kVictoryTargetLabel = 1297;
inline constexpr std::uint32_t kTumbetCountValue = 1298;
inline constexpr std::uint32_t kVictoryTargetValue = 1299;

// The message of the crash path for an id outside the table: only a programming error passes one.
inline constexpr const char* kUnknownSetupControl =
    "internal error: entered unreachable code: selected Setup149 control";

// What the setup page knows of its own placement in a frame: the geometry of the setup dialog, the
// page origin and whether the earlier game's template was found.
struct SetupPageLayout {
  dialog_geometry::DialogGeometry geometry{};
  ui::Vec2 origin{};
  bool template_present = false;
};

// One control of the table: its rectangle in dialog units for the template's geometry, and its
// place in points from the page origin without a template.
struct SetupControlPlacement {
  std::uint32_t control_id = 0;
  dialog_geometry::DialogUnitsRect default_units{};
  ui::Vec2 offset{};
  ui::Vec2 size{};
};

// The control's row; an id outside the table goes to the crash path.
[[nodiscard]] const SetupControlPlacement& setup_control_placement(std::uint32_t control_id);

// The control's rectangle in points; an id outside the table goes to the crash path.
[[nodiscard]] ui::Rect setup_control_rect(const SetupPageLayout& layout, std::uint32_t control_id);

}  // namespace zk::setup_control_rects
