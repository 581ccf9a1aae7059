// The mission result dialog of the original-style front end: a modal rebuilt from the earlier
// game's mission dialogs (2144, and 2145 after the final mission) over its picture, saying whether
// the mission was completed, which mission is unlocked and where the save of the progress stands.
// It is drawn every frame while a result is to be shown and closes on OK, Enter, Escape or a click
// beside it as its template allows. A failed save offers its retry in the dialog.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/missions/mission_result.h"

namespace zk::ui {
class UiContext;
}

namespace zk::mission_original_page {

inline constexpr std::string_view kResultDialogKey = "original-mission-dialog";
inline constexpr std::uint32_t kRetryControl = 2190;

// The front-end resources the dialog draws from; each may be missing.
struct MissionDialogResources {
  const frontend_menu::DialogTemplates* templates = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  const frontend_menu::FrontendStringTables* texts = nullptr;
};

// What the user asked for in this frame.
struct MissionDialogOutcome {
  bool dismissed = false;
  bool retry_save = false;
};

// Draws the dialog for this frame while `final_mission_result` is present and applies a dismissal
// to the state; nothing is drawn and no input is taken otherwise.
MissionDialogOutcome mission_result_dialog(mission_progress::MissionState& state,
                                           const MissionDialogResources& resources,
                                           const ui::UiContext& context);

}  // namespace zk::mission_original_page
