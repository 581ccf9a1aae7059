// Escape on the original-style terrain editor page: the terrain editor closes what it has open, one
// thing per press and the topmost first (the name error notice, the landscape code dialog, the named
// library's pending question, the save-name dialog, then the files panel), before the root frame
// takes the press as a request to leave the page. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_panel {

inline constexpr std::uint16_t kSaveNameTemplate = 139;
inline constexpr std::uint16_t kCodeDialogTemplate = 140;
inline constexpr std::uint8_t kDialogClosedCue = 21;

// True when the terrain editor took the press: the key is then removed from the frame's input,
// except when it closed the files panel, which leaves the press for the page behind. `frontend_sound`
// plays a front-end cue by its number (none where nothing plays).
bool handle_terrain_escape(shell::DesktopState& desktop, const ui::UiContext& context,
                           const std::function<void(std::uint8_t)>& frontend_sound = {});

}  // namespace zk::terrain_editor_panel
