// The exit confirmation of the original-style home page: Exit does not quit at once but asks "Exit
// Tumbets 2?" with Yes and No, rebuilt from the earlier game's exit dialog (327) with its picture
// (front-end bitmap 260). Yes keeps the question on screen, disabled, for 0.6 seconds and then closes
// the window; No, Escape or a click beside the dialog closes the question and gives the keyboard
// focus back to where it was.
//
// A save that is still running when the closing period ends is waited for, at most a few seconds,
// with the question saying so, so that quitting never drops a record half written; any other data
// operation is asked to stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::uint8_t kNoFrontendOverlay = 255;
inline constexpr std::uint8_t kExitConfirmationOverlay = 9;
inline constexpr std::uint8_t kNoHomeFocusRequest = 255;
// The home page's Exit entry, which the refused confirmation hands the focus back to.
inline constexpr std::uint8_t kHomeExitEntry = 9;

inline constexpr std::uint16_t kExitDialogId = 327;
inline constexpr std::uint16_t kExitBitmapId = 260;
inline constexpr std::string_view kExitModalKey = "original-home-exit-confirmation";
inline constexpr double kExitClosingSeconds = 0.6;
// How long a running save may hold the window open after the closing period.
inline constexpr double kExitSaveWaitSeconds = 5.0;
inline constexpr std::uint8_t kYesSound = 2;
inline constexpr std::uint8_t kRefusalSound = 25;

inline constexpr std::string_view kExitCaption = "Exit Tumbets 2";
inline constexpr std::string_view kExitQuestion = "Exit Tumbets 2?";
inline constexpr std::string_view kExitSaving = "Saving\u2026";

// The desktop's fields of the confirmation.
struct ExitConfirmationState {
  std::uint8_t frontend_overlay = kNoFrontendOverlay;
  // UI-clock time at which the accepted confirmation closes the window; none while it asks.
  std::optional<double> exit_close_deadline{};
  std::optional<ui::WidgetId> exit_saved_focus{};
  std::uint8_t home_focus_request = kNoHomeFocusRequest;
};

// The front-end resources the confirmation draws from; each may be missing.
struct ExitConfirmationResources {
  const frontend_menu::DialogTemplate* dialog = nullptr;  // dialog 327
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  const frontend_menu::FrontendStringTables* texts = nullptr;
};

// What the desktop tells the confirmation about this frame.
struct ExitFrameFacts {
  bool on_home = false;
  // A data operation runs and it is a save.
  bool save_running = false;
};

// What the caller does after the frame: apply the change to the confirmation's record (Yes, the
// refusal or the end of the closing period), play the front-end sound, ask the running data
// operation to stop. The window close command is already pushed when `window_closed` is set.
struct ExitModalOutcome {
  std::optional<HomeChange> change{};
  std::optional<std::uint8_t> sound{};
  bool cancel_data_operation = false;
  bool window_closed = false;
};

// The change that opens the confirmation, remembering the widget that holds the focus now; applied
// while the confirmation is open it changes nothing.
[[nodiscard]] HomeChange open_exit_confirmation(const ui::UiContext& context);

// Draws the confirmation for one frame on its modal layer and says what changes; called in every
// frame in which `frontend_overlay` is 9, after the root frame.
[[nodiscard]] ExitModalOutcome exit_confirmation_modal(const ExitConfirmationState& state,
                                                       const ExitConfirmationResources& resources,
                                                       const ExitFrameFacts& facts,
                                                       const ui::UiContext& context);

}  // namespace zk::frontend_ui
