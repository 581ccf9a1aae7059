// The terrain page's landscape code dialog: the earlier game's template 140 (a prompt, an edit
// field, OK and Cancel) in an original-style modal frame. OK checks the typed code for its kind and,
// when it passes, makes it the editor's code and prepares the terrain from it; a refusal stays in
// the dialog under its buttons and keeps the draft.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_frontend {

inline constexpr std::uint16_t kLandscapeCodeTemplate = 140;
inline constexpr std::string_view kLandscapeCodeDialogKey = "original-terrain-code140";
inline constexpr std::uint64_t kLandscapeCodeCharLimit = 32;
inline constexpr std::uint8_t kCodeAcceptedCue = 0;
inline constexpr std::uint8_t kCodeDialogClosedCue = 21;

// One frame of the dialog; called while the editor's code dialog is open.
void show_landscape_code_dialog(shell::DesktopState& desktop, const ui::UiContext& context,
                                const TerrainPageResources& resources);

// Closes the dialog as Cancel does, when its template has a Cancel button or is missing; false when
// the dialog stays open.
bool cancel_landscape_code_dialog(shell::DesktopState& desktop, const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
