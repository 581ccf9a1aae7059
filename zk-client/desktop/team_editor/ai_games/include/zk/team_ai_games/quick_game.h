// The setup's team driver, one step per frame: a setup without teams receives two human teams of
// the user's team library (loaded first where the user has one), and a quick game asked for by the
// menus ("Quick 2 Player", "Quick 1 Player", "Computer vs computer") gets a ready pair of teams of
// the kinds it names, created in the library where none qualifies. The driver never starts the
// match: it leaves a complete setup with two selected teams and its notice.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_library/team_pool_selection.h"
#include "zk/ui/status_line.h"

namespace zk::formats {
class TeamPool;
}

namespace zk::team_library {
struct TeamLibrary;
}

namespace zk::team_editor_storage {
struct TeamEditorState;
struct TeamPagesDesk;
}  // namespace zk::team_editor_storage

namespace zk::team_ai_games {

// The request the quick-game entries leave; kNoQuickGame while none waits.
enum class QuickGameKind : std::uint8_t { TwoPlayers = 0, OnePlayer = 1, Computers = 2 };
inline constexpr std::uint8_t kNoQuickGame = 255;

inline constexpr std::string_view kTwoHumanTeamsSelected =
    "Two human teams selected. Open Teams to change them.";
inline constexpr std::string_view kQuickGameLoadFailed = "Quick game could not load your teams. {}";
inline constexpr std::int32_t kRememberedDifficulty = 50;
inline constexpr std::uint8_t kQuickGameTumbets = 4;

using SelectionSlots = std::array<std::int32_t, team_library::kSelectionSlots>;

// What the driver reads and writes of the desktop besides the team pages' state: the team pages'
// storage view (data job slot, user folder, page), the setup's pool with its hand-over, the setup's
// remembered library team indexes, tumbet counts and starting team, the setup notice, the data
// status line and the pending request.
struct SetupTeamsDesk {
  team_editor_storage::TeamPagesDesk& pages;
  bool on_setup_page = false;
  // None while the setup has no team pool.
  const formats::TeamPool* setup_pool = nullptr;
  std::function<std::expected<void, std::string>(const formats::TeamPool&, const SelectionSlots&)>
      apply_team_pool_to_setup;
  SelectionSlots& library_team_indexes;
  std::span<std::uint8_t, team_library::kSelectionSlots> tumbet_counts;
  std::uint8_t& starting_team;
  std::string& setup_notice;
  ui::StatusLine data_status;
  std::uint8_t& quick_game_request;
};

// One step of the driver; the setup-memory step and the quick-start page call it every frame.
void start_computer_quick_game(SetupTeamsDesk& desk, team_editor_storage::TeamEditorState& state);

// Fills an empty setup with the first pair of human library teams the selection accepts.
void select_two_human_teams(SetupTeamsDesk& desk, team_editor_storage::TeamEditorState& state);

// The pool's records that no library team holds byte for byte, in pool order, joined.
[[nodiscard]] std::vector<std::uint8_t> missing_pool_records(base::Bytes pool,
                                                             const team_library::TeamLibrary& library);

// The selected teams' names (the name window, escaped), in selection order.
[[nodiscard]] std::vector<std::string> selected_team_names(
    std::span<const team_library::SelectedPoolTeam> selection);

}  // namespace zk::team_ai_games
