// What the lobby's "Game settings" panel shows of a game and what the host's edit of them becomes:
// the tumbets per team of the shared Setup, the turn time, round time and starting energy its
// option scheme carries, and the host's edited values settled into the room settings draft (the
// numbers kept within their ranges, a blank password none, the name cleaned as a room title).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/menu_online/online_root_page.h"
#include "zk/multiplayer/room_setup.h"

namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby
namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer

namespace zk::menu_online_lobby {

// A value the panel cannot show.
inline constexpr std::string_view kNoValueText = "\u2014";

// The tumbets per team of the Setup's first `slots` teams (at least 1, at most 6), teams without
// tumbets left out: "—" without a Setup or without any, the count when all agree, else "Mixed".
[[nodiscard]] std::string tumbets_per_team_text(const network_lobby::NetworkSetup* setup, std::size_t slots);

// The three values read from the Setup's option scheme ("OPTFILE" then little-endian words, 131 or
// 135 bytes): "—" for each without a Setup or such a scheme.
struct OptionSchemeTexts {
  std::string turn_time{};
  std::string round_time{};
  std::string starting_energy{};
  friend bool operator==(const OptionSchemeTexts&, const OptionSchemeTexts&) = default;
};
[[nodiscard]] OptionSchemeTexts option_scheme_texts(const network_lobby::NetworkSetup* setup);

// The host's edit of the game settings, as the panel raises it.
using LobbySettingsEdit = menu_online::LobbySettings;

inline constexpr std::uint8_t kMinTeamsAllowed = 2;
inline constexpr std::uint8_t kMaxTeamsAllowed = 6;
inline constexpr std::uint8_t kMinTeamsPerPlayer = 1;
inline constexpr std::uint8_t kMaxTeamsPerPlayer = 5;
inline constexpr std::uint8_t kMinVictories = 1;
inline constexpr std::uint8_t kMaxVictories = 9;
inline constexpr std::size_t kMaxGameNameChars = 48;

// The edit as the host's draft: teams allowed 2 to 6, teams per player 1 to 5, victories 1 to 9 (the
// series' own while a series runs), a password blank after trimming none, and the name cleaned as a
// room title (none when nothing of its own is left: the room then shows "{player}'s game").
[[nodiscard]] multiplayer::RoomSettings settled_room_settings(const LobbySettingsEdit& edit,
                                                              std::uint8_t series_victories,
                                                              std::string_view player_name);

// The settings draft the host's edit asks the owner of the record to keep: the edit settled as
// above (with the running series' victories), and no draft when the settled values are the
// settings in force.
struct SettingsDraftChange {
  std::optional<multiplayer::RoomSettings> draft;
};
// The change the host's edit asks for; nothing outside a hosted game.
[[nodiscard]] std::optional<SettingsDraftChange> settings_edit_draft(
    const multiplayer::MultiplayerState& state, const LobbySettingsEdit& edit);

}  // namespace zk::menu_online_lobby
