// The game settings panel's values and the host's edit settled into the draft.
#include "zk/menu_online_lobby/lobby_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/formats/option_scheme.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_lobby/setup_summary.h"

namespace zk::menu_online_lobby {
namespace {

// The option words the panel shows: the round time in minutes, the turn time in seconds and the
// tumbets' starting energy.
constexpr std::size_t kRoundTimeWord = 0;
constexpr std::size_t kTurnTimeWord = 1;
constexpr std::size_t kStartingEnergyWord = 28;

// The first `chars` characters of a UTF-8 text (a character is a lead byte and its continuations).
[[nodiscard]] std::string_view first_chars(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) continue;
    if (seen == chars) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

std::string tumbets_per_team_text(const network_lobby::NetworkSetup* setup, std::size_t slots) {
  if (setup == nullptr) return std::string(kNoValueText);
  return network_lobby::tumbets_per_team_text(
      *setup, std::clamp<std::size_t>(slots, 1, network_lobby::kSetupTeamPositions));
}

OptionSchemeTexts option_scheme_texts(const network_lobby::NetworkSetup* setup) {
  OptionSchemeTexts texts{std::string(kNoValueText), std::string(kNoValueText), std::string(kNoValueText)};
  if (setup == nullptr) return texts;
  const std::optional<formats::OptionSchemeView> scheme = network_lobby::setup_option_scheme(*setup);
  if (!scheme) return texts;
  // A checked scheme holds every word below 31.
  const auto word = [&](std::size_t i) { return formats::option_word(scheme->bytes(), i).value_or(0); };
  texts.turn_time = fmt::format("{} s", word(kTurnTimeWord));
  texts.round_time = fmt::format("{} min", word(kRoundTimeWord));
  texts.starting_energy = fmt::format("{}", word(kStartingEnergyWord));
  return texts;
}

multiplayer::RoomSettings settled_room_settings(const LobbySettingsEdit& edit, std::uint8_t series_victories,
                                                std::string_view player_name) {
  multiplayer::RoomSettings settings;
  settings.teams_allowed = std::clamp(edit.teams_allowed, kMinTeamsAllowed, kMaxTeamsAllowed);
  settings.teams_per_player = std::clamp(edit.teams_per_player, kMinTeamsPerPlayer, kMaxTeamsPerPlayer);
  settings.victories_required = edit.victories_fixed
                                    ? std::clamp(series_victories, kMinVictories, kMaxVictories)
                                    : std::clamp(edit.victories, kMinVictories, kMaxVictories);
  if (edit.password && !base::trim_unicode_white_space(*edit.password).empty())
    settings.password = edit.password;
  if (edit.name) {
    // The room's own title, unless only the default "{player}'s game" is left of it.
    std::string title = multiplayer::room_title(first_chars(*edit.name, kMaxGameNameChars), player_name);
    if (title != multiplayer::room_title("", player_name)) settings.title = std::move(title);
  }
  return settings;
}

std::optional<SettingsDraftChange> settings_edit_draft(const multiplayer::MultiplayerState& state,
                                                       const LobbySettingsEdit& edit) {
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  if (lobby == nullptr || !in_force) return std::nullopt;
  LobbySettingsEdit held = edit;
  held.victories_fixed = lobby->series_locked;
  multiplayer::RoomSettings settled =
      settled_room_settings(held, lobby->victories_required, state.player_name);
  // Settings edited back to the ones in force leave nothing to apply.
  if (settled == *in_force) return SettingsDraftChange{};
  return SettingsDraftChange{std::move(settled)};
}

}  // namespace zk::menu_online_lobby
