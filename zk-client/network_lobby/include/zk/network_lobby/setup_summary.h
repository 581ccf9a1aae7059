// What the lobby pages show of a Setup's rules, read through the earlier game's formats: the option
// scheme when the Setup carries a readable one, and the tumbets per team of the team positions a page
// counts. Every lobby page takes these from here, so that they agree on one reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "zk/formats/option_scheme.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::network_lobby {

// The Setup's option scheme when it is one the lobby reads (131 or 135 bytes with its signature);
// none without a scheme or for any other file. The view borrows the Setup's bytes.
[[nodiscard]] std::optional<formats::OptionSchemeView> setup_option_scheme(const NetworkSetup& setup);
std::optional<formats::OptionSchemeView> setup_option_scheme(const NetworkSetup&& setup) = delete;

// The tumbets per team of the Setup's first `positions` team positions (at most 6), positions that
// hold no tumbets left out: "—" when none is left, the count when all agree, else "Mixed".
[[nodiscard]] std::string tumbets_per_team_text(const NetworkSetup& setup, std::size_t positions);

// The same for the positions that hold a team of the pool; the counts of the others do not count.
[[nodiscard]] std::string selected_teams_tumbets_text(const NetworkSetup& setup);

}  // namespace zk::network_lobby
