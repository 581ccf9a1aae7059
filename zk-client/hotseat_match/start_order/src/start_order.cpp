/*
 * Puts the teams of a match configuration into playing order, either the order they already have
 * or a shuffle that a seed fully determines. The shuffle yields a table of old team indices, and
 * permute_teams applies it to teams, roster, inventory, weapon ammo and CPU settings together, so
 * that one position means the same team in each. Seed and final generator state are stored in the
 * configuration beside the result.
 */
#include "zk/start_order/start_order.h"

#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"

namespace zk::start_order {

namespace {

using configuration::MatchConfiguration;

// Moves the first order.size() entries of a six-entry table into the new order.
template <typename T>
void permute_positions(std::array<T, kMaxStartTeams>& table, std::span<const std::uint8_t> order) {
  // Reads from a copy because writing in place would overwrite entries still needed. Order 2, 0, 1
  // turns A, B, C into C, A, B; entries past the order's length stay put.
  const std::array<T, kMaxStartTeams> before = table;
  for (std::size_t k = 0; k < order.size(); ++k) table[k] = before[order[k]];
}

}  // namespace

std::string roster_order_unavailable(std::size_t team_count) {
  return fmt::format("The frontend roster order is unavailable: {}", team_count);
}

std::string supported_match_options_text(const configuration::SupportedMatchOptions& options) {
  return fmt::format(
      "SupportedMatchOptions {{ tumbets_per_team: [{}], first_team: {}, gravity_percent: {}, fuse_seconds: "
      "{} }}",
      fmt::join(options.tumbets_per_team, ", "), options.first_team, options.gravity_percent,
      options.fuse_seconds);
}

std::expected<StartOrderShuffle, std::string> shuffle_start_order(std::size_t team_count,
                                                                  std::uint32_t seed) {
  // Also keeps the remainders below from dividing by zero and the swaps inside the six-entry
  // table.
  if (team_count < kMinStartTeams || team_count > kMaxStartTeams)
    return std::unexpected(roster_order_unavailable(team_count));
  StartOrderShuffle shuffle;
  shuffle.team_count = team_count;
  FrontendRandom random{seed};
  const auto n = static_cast<std::uint32_t>(team_count);
  for (std::size_t round = 0; round < kStartOrderRounds; ++round) {
    // The first draw is always i and the second j, and both are made even when they turn out
    // equal. Each round thus uses two numbers; changing that would give other orders for the same
    // seed.
    const std::uint32_t i = random.next() % n;
    const std::uint32_t j = random.next() % n;
    if (i != j) std::swap(shuffle.order[i], shuffle.order[j]);
  }
  shuffle.state = random.state;
  return shuffle;
}

std::expected<void, std::string> apply_start_order(MatchConfiguration& config,
                                                   const StartOrderOverride& override_order,
                                                   std::uint32_t effective_seed) {
  const std::size_t n = config.teams.size();
  ZK_CHECK(n <= kMaxStartTeams, "a match configuration holds at most six teams");
  // Keeps the order but still calls permute_teams, which numbers the teams and records the order.
  // Seed, generator state, starting index and previous team are left as they were.
  if (config.explicit_first_team != 0) {
    std::array<std::uint8_t, kMaxStartTeams> identity{0, 1, 2, 3, 4, 5};
    permute_teams(config, std::span<const std::uint8_t>(identity.data(), n));
    return {};
  }
  const std::uint32_t seed = override_order.is_present() ? override_order.seed : effective_seed;
  const std::uint8_t starting_index = override_order.is_present() ? override_order.starting_index : 0;
  // Also refuses an empty team list, since even index 0 is not below 0.
  if (starting_index >= n) return std::unexpected(std::string(kStartingIndexText));
  const StartOrderShuffle shuffle = ZK_TRY(shuffle_start_order(n, seed));

  config.frontend_seed = seed;
  config.frontend_state = shuffle.state;
  config.starting_index = starting_index;
  // Holds the 1-based number of the team before the starting one. With 4 teams, starting index 2
  // means team 3, so this is 2; index 0 wraps round to 4.
  config.previous_team = starting_index != 0 ? starting_index : static_cast<std::uint8_t>(n);
  permute_teams(config, std::span<const std::uint8_t>(shuffle.order.data(), n));
  return {};
}

void permute_teams(MatchConfiguration& config, std::span<const std::uint8_t> order) {
  ZK_CHECK(order.size() <= kMaxStartTeams, "a start order position is at most 5");
  ZK_CHECK(order.size() == config.teams.size(), "the start order covers every team");
  for (const std::uint8_t team : order)
    ZK_CHECK(team < kMaxStartTeams && team < order.size(), "a start order team index is at most 5");

  std::vector<configuration::ConfigTeam> teams;
  teams.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    teams.push_back(config.teams[order[k]]);
    // The number follows the new position: with order 2, 0, 1, the team formerly at index 2
    // becomes number 1.
    teams.back().raw_team = static_cast<std::uint8_t>(k + 1);
  }
  permute_positions(config.roster, order);
  permute_positions(config.initial_inventory, order);
  for (configuration::ConfiguredWeapon& weapon : config.weapons) permute_positions(weapon.ammo, order);
  if (config.cpu != nullptr) {
    // The settings are shared and const, so a copy is rearranged and put in their place; other
    // holders of the old object see no change.
    configuration::CpuSettings cpu = *config.cpu;
    permute_positions(cpu.teams, order);
    permute_positions(cpu.raw_difficulty, order);
    config.cpu = std::make_shared<const configuration::CpuSettings>(std::move(cpu));
  }
  config.teams = std::move(teams);
  // Reset first, so positions past the last team do not keep values from an earlier order.
  config.start_order_constructor = {};
  for (std::size_t k = 0; k < order.size(); ++k) config.start_order_constructor[k] = order[k];
}

}  // namespace zk::start_order
