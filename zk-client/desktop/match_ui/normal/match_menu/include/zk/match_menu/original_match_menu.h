// The in-match menu in the earlier game's look: a "Match menu" button in the match page (none when the
// match fills the window) and, while the menu is open, a classic modal window with the round victories
// of the series and the buttons "Force sudden death", "Draw game", "Quit game" and "Return to match",
// each action behind a Yes/No confirmation. All its state lives in the menu record; it returns the
// confirmed choice, which the menu's per-frame work carries out together with the pause, the click
// sound and the pointer sprite that the window leaves in the record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zk/match_normal/match_menu_record.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_menu {

inline constexpr std::string_view kMenuButtonText = "Match menu";
inline constexpr std::string_view kRoundVictoriesText = "Round victories";
inline constexpr std::string_view kTeamNameUnavailable = "Team name unavailable";
inline constexpr std::string_view kNoTallyText =
    "Round victories are unavailable until the series profile is accepted.";
inline constexpr std::string_view kSuddenDeathText = "Force sudden death";
inline constexpr std::string_view kDrawGameText = "Draw game";
inline constexpr std::string_view kQuitGameText = "Quit game";
inline constexpr std::string_view kSuddenDeathUnavailable =
    "Sudden death is unavailable for this match state.";
inline constexpr std::string_view kDrawUnavailable = "Draw game is unavailable for this match state.";
inline constexpr std::string_view kReturnText = "Return to match";
// The entry that switches the match view: to the status page from the full window, and back.
inline constexpr std::string_view kPanelsViewText = "Show battle panels";
inline constexpr std::string_view kFullWindowViewText = "Full-window battle";
inline constexpr std::string_view kSuddenDeathQuestion = "Start sudden death?";
inline constexpr std::string_view kDrawQuestion = "End this round as a draw?";
inline constexpr std::string_view kQuitQuestion = "Quit this match and return to setup?";
inline constexpr std::string_view kDrawExplanation =
    "The round ends without a winner. Living tumbets and their inventory are retained in the result.";
inline constexpr std::string_view kYesText = "Yes";
inline constexpr std::string_view kNoText = "No";

// The widget keys of the window: its modal id under the record's key, the remembered presence and
// size under the modal id, and the body's scroll area.
inline constexpr std::string_view kModalKey = "modal";
inline constexpr std::string_view kModalPresenceKey = "modal-presence";
inline constexpr std::string_view kModalSizeKey = "modal-size";
inline constexpr std::string_view kBodyKey = "original-match-menu-body";
// The front end's flag of the immersive match and the match world view's key.
inline constexpr std::string_view kImmersiveMatchKey = "immersive-match";
inline constexpr std::string_view kGameplayWorldKey = "gameplay-world";
inline constexpr std::string_view kMenuButtonKey = "original-match-menu-button";

// The window's layout: its size before it was measured, its distances from the screen's edges, its
// content's margin, the body's width range and the heading size.
inline constexpr float kDefaultWindowWidth = 480.0F;
inline constexpr float kDefaultWindowHeight = 240.0F;
inline constexpr float kScreenMargin = 12.0F;
inline constexpr float kContentMargin = 12.0F;
inline constexpr float kBodyWidthInset = 40.0F;
inline constexpr float kBodyMinWidth = 240.0F;
inline constexpr float kBodyMaxWidth = 420.0F;
inline constexpr float kBodyHeightInset = 48.0F;
inline constexpr float kHeadingSize = 22.0F;
inline constexpr float kSmallestWindowWidth = 80.0F;
inline constexpr float kSmallestWindowHeight = 32.0F;
inline constexpr std::uint8_t kMenuLayerOrder = 2;

// One entry of the series' tally: a team and its round wins, in series order.
struct MenuTally {
  std::uint64_t team_key = 0;
  std::int32_t wins = 0;
};

// One team of the caller's list, which names the tally's entries.
struct MenuTeam {
  std::string_view name{};
  std::uint64_t key = 0;
};

struct OriginalMenuArgs {
  std::uint64_t match = 0;
  // False while the caller's suppressed flag is set: the menu stays closed and its record is reset.
  bool active = true;
  bool draw_available = false;
  bool sudden_death_available = false;
  // Absent while there is no series or it has not begun.
  std::optional<std::span<const MenuTally>> tally{};
  std::span<const MenuTeam> teams{};
};

struct MatchMenuOutcome {
  std::uint64_t match = 0;
  std::uint8_t choice = match_normal::kMenuChoiceNone;
};

// The name the tally shows for a team key: the first listed team's name, else the fixed text.
[[nodiscard]] std::string_view menu_team_name(std::span<const MenuTeam> teams, std::uint64_t key);

// The width of the window's body on a screen `screen_width` points wide.
[[nodiscard]] float menu_body_width(float screen_width);

// Draws the menu's entry point into `ui` and, while the menu is open, its window on the modal layer;
// reads the menu record first and stores it back before returning.
MatchMenuOutcome original_match_menu(ui::Ui& ui, const OriginalMenuArgs& args);

}  // namespace zk::match_menu
