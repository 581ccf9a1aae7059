// The game lobby page's own tabs beside the teams: the host's room settings, edited in a draft that
// Apply hands to the room, and a member's own teams, offered to the host from the player's team
// pool beside the game's team list. Both read the record and return their changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"

namespace zk::multiplayer_lobby {

inline constexpr std::string_view kSettingsKey = "multiplayer-settings";
inline constexpr std::string_view kOwnTeamsKey = "multiplayer-own-teams";
inline constexpr std::string_view kEnteredTeamsKey = "multiplayer-entered-teams";
inline constexpr std::string_view kNoOwnTeamsText = "Import a team library in Setup to bring your own teams.";
inline constexpr std::string_view kChangeInSetupText = "Change this in Setup";
inline constexpr std::uint64_t kRoomPasswordLimit = 64;

inline constexpr std::uint32_t kSettingsListControl = 1201;
inline constexpr std::uint32_t kEditorFrameControl = 1211;
inline constexpr std::uint32_t kValueCaptionControl = 1209;
inline constexpr std::uint32_t kEditorControl = 1127;
inline constexpr std::uint32_t kApplyControl = 1221;
inline constexpr std::uint32_t kOwnTeamsControl = 1208;
inline constexpr std::uint32_t kEnteredTeamsControl = 1209;

// The row of the settings list that a stored selection edits: above 4 it is the Password row.
[[nodiscard]] std::uint8_t settings_row(std::uint8_t selected);

// "Tumbets Per Team": "—" without a Setup or a team slot, the count every team of the Setup shares,
// else "Mixed".
[[nodiscard]] std::string tumbets_per_team_text(const network_lobby::NetworkSetup* setup, bool has_slots);

// The host's Settings tab; `starting` makes it read-only. The draft edited this frame is handed
// over before Apply, which reads it.
void room_settings_tab(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                       bool starting, LobbyPageChanges& changes);

// A member's Your Teams tab, with the game's team rows beside its own teams.
void own_teams_tab(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                   bool starting, std::span<const multiplayer_pages::MultiplayerListRow> team_rows,
                   LobbyPageChanges& changes);

}  // namespace zk::multiplayer_lobby
