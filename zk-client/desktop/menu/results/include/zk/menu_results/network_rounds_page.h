// The panel the Results section shows between the rounds of a network series: every team's round
// victories under the series headline, the lobby chat, and the bottom bar with Go! for the host,
// Ready, Apply when the host changed settings, Save replay and Leave behind a confirmation. Like the
// lobby, the panel never changes the session while it draws: its choices are collected as codes
// during the frame and carried out through the Results desktop once it has drawn, in the order
// raised.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_results_report/report_tables.h"
#include "zk/multiplayer/between_round_state.h"

namespace zk::menu {
struct MenuFrame;
struct MenuState;
}  // namespace zk::menu
namespace zk::ui {
struct Rect;
}  // namespace zk::ui

namespace zk::menu_results {

class ResultsDesktop;
struct ResultsMenuState;

inline constexpr std::string_view kRoundsSeriesKey = "menu-rounds-series";
inline constexpr std::string_view kRoundsTeamKey = "menu-rounds-team";
inline constexpr std::string_view kRoundsChatKey = "menu-rounds-chat";
inline constexpr std::string_view kRoundsSendKey = "menu-rounds-send";
inline constexpr std::string_view kRoundsLeaveKey = "menu-rounds-leave";
inline constexpr std::string_view kRoundsGoKey = "menu-rounds-go";
inline constexpr std::string_view kRoundsReadyKey = "menu-rounds-ready";
inline constexpr std::string_view kRoundsApplyKey = "menu-rounds-apply";
inline constexpr std::string_view kRoundsReplayKey = "menu-rounds-replay";
inline constexpr std::string_view kRoundsStayKey = "menu-rounds-stay";
inline constexpr std::string_view kRoundsConfirmLeaveKey = "menu-rounds-confirm-leave";
// The host's line under the status while Go! is held back: the pending changes, else what Go!
// waits for.
inline constexpr std::string_view kRoundsStartReasonKey = "menu-rounds-start-reason";

inline constexpr std::string_view kNewSeriesText = ". The next round starts a new series.";
inline constexpr std::string_view kNoRoundsTeamsText = "The teams appear once the host's Setup arrives.";
inline constexpr std::string_view kRoundsChatEmptyText = "Good game! Say something to the other players.";
inline constexpr std::string_view kLeaveGameTitle = "Leave the game?";
inline constexpr std::string_view kLeaveGameBody = "You return to the Online menu; the others play on.";
inline constexpr std::uint64_t kRoundsChatChars = 99;

// What the panel shows for one frame: the lobby's view, the series' teams with their round wins
// (none when this machine cannot know them), the series summary (none outside a network series) and
// the desktop's status message.
struct NetworkRoundsFacts {
  menu_online::LobbyPageView lobby{};
  std::vector<multiplayer::RosterRow> roster{};
  std::optional<menu_results_report::SeriesSummary> series{};
  std::string status_message{};
};

// The panel's choices, in the order of their codes.
enum class RoundsAction : std::uint8_t {
  SetReadyOff = 0,
  SetReadyOn = 1,
  SendChat = 2,
  Go = 3,
  Apply = 4,
  SaveReplay = 5,
  OpenLeaveConfirmation = 6,
  Stay = 7,
  Leave = 8,
};

// The command the panel hands to the session: ready (none leaves it), send the chat field's line,
// start the next round.
struct RoundsLobbyCommand {
  std::optional<bool> ready{};
  bool send_chat = false;
  bool start = false;
  friend bool operator==(const RoundsLobbyCommand&, const RoundsLobbyCommand&) = default;
};

// The series line over the teams: the series headline, then ". The next round starts a new
// series." once a team has won it, else " · {n} round(s) played" once a round was played.
[[nodiscard]] std::string network_rounds_headline(const menu_results_report::SeriesSummary& series);

// The teams in the panel's order, the between-round table's order by victories: known wins first,
// more wins first, equal wins (or both unknown) by name in byte order; a stable sort.
[[nodiscard]] std::vector<multiplayer::RosterRow> sorted_rounds_roster(
    std::vector<multiplayer::RosterRow> rows);

// Draws the panel in `page` and carries out its choices; nothing without the desktop's facts.
void network_rounds_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu,
                         menu::MenuFrame& frame, const ui::Rect& page);

// The frame's codes carried out in order through the desktop (exposed for the tests of the order).
void apply_rounds_actions(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuFrame& frame,
                          std::span<const RoundsAction> actions);

}  // namespace zk::menu_results
