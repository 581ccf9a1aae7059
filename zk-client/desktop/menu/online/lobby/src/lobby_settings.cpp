// The game settings panel's values and the host's edit settled into the draft.
#include "zk/menu_online_lobby/lobby_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "zk/base/bytes.h"
#include "zk/base/decimal_seed.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::menu_online_lobby {
namespace {

constexpr std::string_view kOptionSchemeMagic = "OPTFILE";
constexpr std::array<std::size_t, 2> kOptionSchemeSizes{131, 135};
constexpr std::size_t kRoundTimeOffset = 7;
constexpr std::size_t kTurnTimeOffset = 11;
constexpr std::size_t kStartingEnergyOffset = 119;
constexpr std::size_t kTeamPositions = 6;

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
  const std::size_t teams = std::clamp<std::size_t>(slots, 1, kTeamPositions);
  std::optional<std::uint8_t> shared;
  bool mixed = false;
  for (std::size_t i = 0; i < teams; ++i) {
    const std::uint8_t count = setup->team_settings[i];
    if (count == 0) continue;
    if (shared && *shared != count) mixed = true;
    shared = count;
  }
  if (!shared) return std::string(kNoValueText);
  if (mixed) return "Mixed";
  return fmt::format("{}", *shared);
}

OptionSchemeTexts option_scheme_texts(const network_lobby::NetworkSetup* setup) {
  OptionSchemeTexts texts{std::string(kNoValueText), std::string(kNoValueText), std::string(kNoValueText)};
  if (setup == nullptr || !setup->options_file) return texts;
  const std::vector<std::uint8_t>& bytes = *setup->options_file;
  if (std::ranges::find(kOptionSchemeSizes, bytes.size()) == kOptionSchemeSizes.end()) return texts;
  if (!std::equal(kOptionSchemeMagic.begin(), kOptionSchemeMagic.end(), bytes.begin(),
                  [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }))
    return texts;
  const base::Bytes view(bytes);
  texts.turn_time = fmt::format("{} s", base::read_i32_le(view, kTurnTimeOffset));
  texts.round_time = fmt::format("{} min", base::read_i32_le(view, kRoundTimeOffset));
  texts.starting_energy = fmt::format("{}", base::read_i32_le(view, kStartingEnergyOffset));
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

void keep_settings_edit(multiplayer::MultiplayerState& state, const LobbySettingsEdit& edit) {
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  if (lobby == nullptr || !in_force) return;
  LobbySettingsEdit held = edit;
  held.victories_fixed = lobby->series_locked;
  multiplayer::RoomSettings settled = settled_room_settings(held, lobby->victories_required, state.player_name);
  if (settled == *in_force) {
    state.room_settings_draft.reset();
  } else {
    state.room_settings_draft = std::move(settled);
  }
}

}  // namespace zk::menu_online_lobby
