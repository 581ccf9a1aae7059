// The Setup's option scheme and its tumbets per team, for the lobby pages.
#include "zk/network_lobby/setup_summary.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "zk/formats/weapon_scheme.h"

namespace zk::network_lobby {

// An absent options file and one that fails the format check both give nullopt, so callers cannot
// tell them apart.
std::optional<formats::OptionSchemeView> setup_option_scheme(const NetworkSetup& setup) {
  if (!setup.options_file) return std::nullopt;
  std::expected<formats::OptionSchemeView, formats::SchemeBytesError> checked =
      formats::check_option_scheme_bytes(base::Bytes(*setup.options_file));
  if (!checked) return std::nullopt;
  return *checked;
}

std::string tumbets_per_team_text(const NetworkSetup& setup, std::size_t positions) {
  std::array<std::uint8_t, kSetupTeamPositions> counts{};
  // Positions past the given number stay 0, and a number above kSetupTeamPositions is cut to it,
  // so the copy cannot overrun the array.
  std::copy_n(setup.team_settings.begin(), std::min(positions, kSetupTeamPositions), counts.begin());
  return formats::team_size_summary(counts);
}

std::string selected_teams_tumbets_text(const NetworkSetup& setup) {
  std::array<std::uint8_t, kSetupTeamPositions> counts{};
  for (std::size_t position = 0; position < kSetupTeamPositions; ++position) {
    // A negative selection is an empty slot. Its count stays 0 even if the settings still hold a
    // number for that position.
    if (setup.team_selection[position] >= 0) counts[position] = setup.team_settings[position];
  }
  return formats::team_size_summary(counts);
}

}  // namespace zk::network_lobby
