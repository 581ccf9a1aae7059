// The scrollable page frame: the generic frame of every page that has no original-style page of its
// own. From top to bottom it draws an optional graphics notice, the program heading with a status
// subtitle, a separator, the page content in a vertical scroll area, a second separator and the row
// of navigation buttons (Back, Back to setup or Cancel, and Exit).
//
// The frame sits below the shell and cannot run its leave protocol, so it does not navigate itself:
// it reports which button was pressed and the caller runs the shell's guarded leave for the first
// button. That includes Cancel on the editor page, which must ask before unsaved edits are dropped
// like every other way out of an editor. Exit asks for the exit confirmation, which the caller opens
// in the home page's record with the change the outcome carries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::string_view kPageFrameHeading = "Pelmora";
inline constexpr std::string_view kPageFrameSubtitle =
    "Hotseat preview \u00b7 original data required \u00b7 networking unavailable";
inline constexpr float kPageFrameHeadingSize = 22.0F;
// The room kept free below the content for the button row.
inline constexpr float kButtonRowReserve = 64.0F;
inline constexpr ui::Vec2 kNavigationButtonMinSize{100.0F, 36.0F};
inline constexpr float kPageScrollBarWidth = 8.0F;
inline constexpr float kPageScrollMinHeight = 16.0F;

inline constexpr std::string_view kBackText = "Back";
inline constexpr std::string_view kBackToSetupText = "Back to setup";
inline constexpr std::string_view kCancelText = "Cancel";
inline constexpr std::string_view kExitText = "Exit";

// The shell page numbers the frame tells apart.
inline constexpr std::uint8_t kHomePage = 0;
inline constexpr std::uint8_t kScenePreviewPage = 3;
inline constexpr std::uint8_t kEditorPage = 10;
inline constexpr std::uint8_t kEditorLibraryPage = 11;
// The editor sub-page of the weapon scheme editor.
inline constexpr std::uint8_t kWeaponSchemeSubPage = 2;

// What the desktop tells the frame about this frame.
struct PageFrameFacts {
  std::uint8_t shell_page = kHomePage;
  std::uint8_t sub_page = 0;
  // Shown as the first line when present, for instance after the graphics device was lost.
  std::optional<std::string_view> graphics_notice{};
  bool game_data_open = false;
  // An editor's discard-unsaved-changes prompt is open.
  bool discard_prompt_open = false;
  // A weapon of the weapon scheme editor is being edited with changes not yet applied.
  bool weapon_edit_open = false;
};

// The weapon scheme editor's focus fields for the frame's first button: the button remembered as a
// focus target, and a pending request to give it the keyboard focus.
struct WeaponEditorFocus {
  std::optional<ui::WidgetId> cancel_focus{};
  std::optional<ui::WidgetId> focus_request{};
};

// The desktop's fields that the frame reads (the exit confirmation's record) and the weapon scheme
// editor's focus record, which the frame keeps in place, handed over by reference for one call.
struct PageFrameFields {
  const ExitConfirmationState& exit;
  WeaponEditorFocus& weapon_focus;
};

// The page content the frame lays out: the shell's content builder for every page but the scene
// preview page, told whether Home has no game data yet, and the scene preview window. Either may be
// empty, which leaves its area blank.
struct PageFrameContent {
  std::function<void(ui::Ui& content, bool home_without_data)> page_content{};
  std::function<void(ui::Ui& content)> scene_preview{};
};

// The navigation button pressed in this frame.
enum class PageFrameButton : std::uint8_t { None, Back, BackToSetup, Cancel, Exit };

struct PageFrameOutcome {
  PageFrameButton pressed = PageFrameButton::None;
  // The caller runs the shell's guarded leave: set for Back, Back to setup and Cancel alike.
  bool guarded_leave = false;
  // Exit opened the exit confirmation in this frame, and the change that opens it.
  bool exit_confirmation_opened = false;
  HomeChanges home_changes{};
};

// The label of the first button on `shell_page`, or none on Home, which has no buttons.
[[nodiscard]] std::optional<std::string_view> first_button_text(std::uint8_t shell_page);

// Draws the frame into `region` for this frame; the desktop then turns the outcome into navigation.
PageFrameOutcome draw_page_frame(const PageFrameFacts& facts, PageFrameFields fields,
                                 const PageFrameContent& content, ui::Ui& region);

}  // namespace zk::frontend_ui
