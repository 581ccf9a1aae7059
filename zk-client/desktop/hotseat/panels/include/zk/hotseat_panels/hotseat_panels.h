// The in-match panels of a local match, stacked top to bottom each frame: the control-tumbet
// section (or, while another machine or the computer plays the turn, the line saying whose turn it
// is, or else the line saying that the engine takes no gameplay controls), the live match picture,
// the captions, the in-match navigation menu, the heading with the team lines, the turn notice, the
// committed bank audio notice, the action controls, two diagnostic lines, the status line of the
// last action and the button that ends the match. The control-tumbet section hands the game
// bindings to the match through the desktop's in-match input dispatch and offers the floating
// "Game control settings" window.
//
// The panels read the desktop and the HUD record and act through the match runtime; the pages and
// notices of other page groups that they show are reached through `InMatchPanelServices`, whose
// base forms show nothing, so that the panels run without them in tests.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/runtime/turn_hud.h"
#include "zk/ui/geometry.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::hotseat_panels {

inline constexpr std::string_view kWorldKey = "hotseat-world";
inline constexpr std::string_view kCaptionsKey = "hotseat-captions";
inline constexpr std::string_view kNavigationKey = "hotseat-navigation";
inline constexpr std::string_view kTurnNoticeKey = "hotseat-turn-notice";
inline constexpr std::string_view kWaitingTurnKey = "hotseat-waiting-turn";
inline constexpr std::string_view kBankAudioNoticeKey = "committed-bank-audio-notice";
inline constexpr std::string_view kActionStatusKey = "hotseat-action-status";

inline constexpr std::string_view kNoGameplayControlsText =
    "The match engine does not accept gameplay controls yet.";
inline constexpr std::string_view kHeadingText = "Local hotseat";
inline constexpr std::string_view kArtilleryText =
    "Artillery: ground walking and jumps are disabled. Weapons, tools and forced movement keep their normal "
    "rules.";
inline constexpr std::string_view kEndMatchText = "End match and return to setup";
inline constexpr std::string_view kControlTumbetText = "Control tumbet";
inline constexpr std::string_view kControlHelpText =
    "Activate Control tumbet to use game bindings; Escape / controller Select returns to HUD navigation. "
    "Charge/fire uses press/release.";
inline constexpr std::string_view kEditControlsText = "Edit game controls";
inline constexpr std::string_view kControlsWindowTitle = "Game control settings";
inline constexpr std::string_view kCloseBoxText = "\u00d7";

// The game controls window's geometry rules, in points.
inline constexpr float kWindowScreenMargin = 48.0F;
inline constexpr float kWindowMinWidth = 80.0F;
inline constexpr float kWindowMaxDefaultWidth = 400.0F;
// Three fifths of the screen's height, multiplied out before the division so that whole screens
// give whole heights.
inline constexpr float kWindowHeightParts = 3.0F;
inline constexpr float kWindowHeightWhole = 5.0F;
inline constexpr float kWindowMinDefaultHeight = 120.0F;
inline constexpr float kWindowInset = 12.0F;
inline constexpr float kWindowTitleHeight = 28.0F;
inline constexpr float kWindowCloseBox = 24.0F;
inline constexpr float kWindowGrip = 16.0F;
inline constexpr float kWindowResizeMinWidth = 120.0F;
inline constexpr float kWindowResizeMinHeight = 100.0F;
inline constexpr float kWindowEditorMargin = 64.0F;
inline constexpr float kWindowEditorMinHeight = 60.0F;

// The last bank speech the match committed: the bank's name and whether the default bank stood in.
struct BankSpeechNotice {
  std::string bank;
  bool default_fallback = false;
};

// The pages and notices of other page groups that the panels show.
class InMatchPanelServices {
 public:
  InMatchPanelServices() = default;
  InMatchPanelServices(const InMatchPanelServices&) = delete;
  InMatchPanelServices& operator=(const InMatchPanelServices&) = delete;
  virtual ~InMatchPanelServices() = default;

  // The in-match navigation menu for the HUD's team rows.
  virtual void modern_match_menu(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/,
                                 std::span<const runtime::HudTeamRow> /*teams*/, bool /*match_finished*/) {}
  // The game controls editor inside the controls window; it edits the controls draft.
  virtual void game_controls_editor(shell::DesktopState& /*desktop*/, ui::Ui& /*region*/) {}
  // The setup's option settings are present and ask for artillery mode.
  [[nodiscard]] virtual bool artillery_mode(const shell::DesktopState& /*desktop*/) const { return false; }
  // The sentence of the most recent committed audio failure, and the last committed bank speech.
  [[nodiscard]] virtual std::optional<std::string> committed_audio_failure(
      const shell::DesktopState& /*desktop*/) const {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<BankSpeechNotice> last_bank_speech(
      const shell::DesktopState& /*desktop*/) const {
    return std::nullopt;
  }
  // Ends the running match, dropping its runtime, and leaves the Match page for the setup. The base
  // form ends the match on the desktop itself before the shell's leave.
  virtual void end_match_and_leave(shell::DesktopState& desktop);
};

// The base services: every page and notice of another group is absent.
[[nodiscard]] InMatchPanelServices& no_in_match_services();

// Draws the panels for one frame. `hud` is the page's copy of the last HUD record (null before the
// first); `results_present` leaves out the status line and the end button.
void hotseat_panels(bool match_finished, shell::DesktopState& desktop, const runtime::TurnHud* hud,
                    bool results_present, ui::Ui& region, InMatchPanelServices& services);

// The control-tumbet button, its help line, "Edit game controls", the editor's result line and,
// while open, the controls window.
void control_tumbet_section(shell::DesktopState& desktop, ui::Ui& region, InMatchPanelServices& services);

// The floating "Game control settings" window, above the page.
void game_controls_window(shell::DesktopState& desktop, const ui::UiContext& context,
                          InMatchPanelServices& services);

// The controls window's rectangle without a stored one: centred on `screen`.
[[nodiscard]] ui::Rect default_controls_window_rect(const ui::Rect& screen);

// Whether the controls window is open; it stays open, hidden, while the section is not drawn.
[[nodiscard]] bool controls_window_open(const ui::UiContext& context);

}  // namespace zk::hotseat_panels
