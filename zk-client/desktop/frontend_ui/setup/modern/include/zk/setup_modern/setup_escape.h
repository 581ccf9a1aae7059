// Escape on the setup page, in layers: unsaved terrain edits of the setup's terrain page are thrown
// away first, then the "More setup options" window closes (the focus going back to the control that
// opened it), and only then is the setup page left, past the play page it was reached through.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "zk/shell/shell_state.h"

namespace zk::setup_modern {

// Which of the setup page's two controls opened the options window.
inline constexpr std::uint8_t kOpenedByFirstControl = 0;
inline constexpr std::uint8_t kOpenedBySecondControl = 1;

// The setup page's fields that its Escape reads and writes.
struct SetupEscapeFields {
  bool fresh_landscape_requested = false;
  bool more_options_open = false;
  std::uint8_t more_options_opener = kOpenedByFirstControl;
  // The focus requests of the two controls that can open the options window.
  std::array<bool, 2> opener_focus_requests{};
  // Copy the status line into the setup notice once no preparation runs (any page, setup page).
  std::array<bool, 2> notice_from_status{};
  bool pending_team_request = false;
};

struct SetupEscapeDesktop {
  SetupEscapeFields* fields = nullptr;
  const shell::ShellState* shell = nullptr;
  // The setup's terrain page holds edits that were not saved.
  bool unsaved_terrain_edits = false;
  // The setup page is drawn in its original form (its dialog's artwork is imported).
  bool original_setup_page = false;
  std::function<void()> discard_terrain_edits{};
  // The shell's plain leave of the current page.
  std::function<void()> leave_current_page{};
};

// True when Escape was handled here; the root frame then leaves nothing more to do.
[[nodiscard]] bool setup_page_escape(const SetupEscapeDesktop& desktop);

}  // namespace zk::setup_modern
