// The settled outcome, the surviving health and the carry-over inventory of a finished match.
#include "zk/runtime/round_outcome.h"

#include <algorithm>
#include <set>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/windows_1252.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::runtime {
namespace {

// Turns the engine state at the end of a match into three answers: who won, the health of the team
// members and the weapon stock to carry on. settled_outcome needs just a decided result, while the
// two collectors also require, through ro_finished, a completed turn phase and no stop error, and
// return nothing otherwise. Teams are looked up by position and reported by their app_id.
constexpr std::uint8_t kOutcomePhaseComplete = 4;
constexpr std::size_t kOutcomeTeams = 6;
constexpr std::size_t kOutcomeTeamSlots = 8;
constexpr std::size_t kOutcomeSlots = 48;
constexpr std::size_t kCarryoverRowLimit = 50;

// A winning team takes precedence over the no-winner flag; 0 in outcome_team means that no team
// has won.
[[nodiscard]] OutcomeKind ro_kind(const engine::MatchEngine& engine) noexcept {
  if (engine.turn.outcome_team != 0) return OutcomeKind::kWin;
  if (engine.turn.no_winner != 0) return OutcomeKind::kDraw;
  return OutcomeKind::kNotSettled;
}

// The answers of a finished match are given once it is settled and nothing stopped it.
[[nodiscard]] bool ro_finished(const MatchRuntimeState& state) noexcept {
  const engine::MatchEngine& engine = *state.engine;
  return !state.pacing.stop_error && engine_turn_phase(engine) == kOutcomePhaseComplete &&
         ro_kind(engine) != OutcomeKind::kNotSettled;
}

[[nodiscard]] std::string ro_team_name(const configuration::ConfigTeam& team) {
  // A name byte without a character shows as the replacement mark rather than failing the answer.
  std::string text;
  for (const std::uint8_t byte : team.name)
    base::append_utf8(text, base::windows_1252_char(byte).value_or(U'\uFFFD'));
  return text;
}

}  // namespace

RoundOutcome settled_outcome(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  RoundOutcome outcome;
  outcome.kind = ro_kind(engine);
  if (outcome.kind == OutcomeKind::kNotSettled) return outcome;
  outcome.next_tick = engine_next_tick(engine);
  if (outcome.kind == OutcomeKind::kDraw) {
    outcome.sentence = std::string(kDrawSentence);
    return outcome;
  }
  const std::vector<configuration::ConfigTeam>& teams = engine.configuration.teams;
  // outcome_team counts from 1, so team 1 reads entry 0. ro_kind has already ruled out 0, which
  // would wrap to a huge index.
  const std::size_t index = engine.turn.outcome_team - 1u;
  ZK_CHECK(index < teams.size(), "authoritative winning team");
  const std::uint64_t identity = teams[index].app_id;
  // Teams that share an app_id are named after the first of them in the list. The search cannot
  // miss, because the entry at index matches itself.
  const auto named = std::ranges::find_if(teams, [&](const auto& t) { return t.app_id == identity; });
  outcome.winning_team = identity;
  outcome.sentence = ro_team_name(*named) + " wins.";
  return outcome;
}

std::optional<std::vector<HealthEntry>> collect_actor_health(const MatchRuntimeState& state) {
  if (!ro_finished(state)) return std::nullopt;
  const engine::MatchEngine& engine = *state.engine;
  // Slots without an actor keep 0, so a roster member whose slot is empty is still reported, with
  // health 0.
  std::array<std::int32_t, kOutcomeSlots> health{};
  for (std::size_t s = 0; s < kOutcomeSlots; ++s) {
    const sim::MatchActorSlot& slot = engine.actors[s];
    if (!slot.occupied()) continue;
    ZK_CHECK(slot.health.bound != 0, "match actors have bound health");
    health[s] = slot.health.record.health;
  }
  std::vector<HealthEntry> entries;
  const std::vector<configuration::ConfigTeam>& teams = engine.configuration.teams;
  for (std::size_t t = 0; t < kOutcomeTeams && t < teams.size(); ++t) {
    // The cap of 8 keeps a large count from reading into the next team's slots. With team index 1
    // and m at 2, the slot is 10 and the entry says member 3.
    const std::size_t members =
        std::min<std::size_t>(engine.configuration.roster[t].count, kOutcomeTeamSlots);
    for (std::size_t m = 0; m < members; ++m) {
      entries.push_back(
          HealthEntry{teams[t].app_id, health[t * kOutcomeTeamSlots + m], static_cast<std::uint8_t>(m + 1)});
    }
  }
  return entries;
}

std::optional<std::vector<CarryoverEntry>> collect_carryover_inventory(const MatchRuntimeState& state) {
  if (!ro_finished(state)) return std::nullopt;
  const engine::MatchEngine& engine = *state.engine;
  const std::vector<weapons::ConfiguredWeapon>& rows = engine.configuration.weapons;
  if (rows.size() >= kCarryoverRowLimit) return std::nullopt;
  std::set<std::uint8_t> codes;
  for (const weapons::ConfiguredWeapon& row : rows) {
    // One unusable code refuses the whole answer: the code is an index into bytes below, and two
    // rows with the same code would overwrite each other.
    if (row.id == 0 || row.id >= kCarryoverCodes || !codes.insert(row.id).second) return std::nullopt;
  }
  std::array<std::array<std::uint8_t, kCarryoverCodes>, kOutcomeTeams> bytes{};
  for (std::size_t t = 0; t < kOutcomeTeams; ++t) {
    // The starting amounts go in first, so a code without a weapon row keeps them; the rows then
    // overwrite their own codes.
    std::copy_n(engine.configuration.initial_inventory[t].begin(), kCarryoverCodes, bytes[t].begin());
  }
  for (std::size_t r = 0; r < rows.size() && r < engine.inventory.ammo.size(); ++r) {
    for (std::size_t t = 0; t < kOutcomeTeams; ++t) {
      // ammo is indexed by row and then team, bytes by team and then code. The low byte is kept,
      // so a count of 300 would come out as 44.
      bytes[t][rows[r].id] = static_cast<std::uint8_t>(engine.inventory.ammo[r][t] & 0xFF);
    }
  }
  std::vector<CarryoverEntry> entries;
  const std::vector<configuration::ConfigTeam>& teams = engine.configuration.teams;
  for (std::size_t t = 0; t < std::min(teams.size(), kOutcomeTeams); ++t) {
    entries.push_back(CarryoverEntry{teams[t].app_id, bytes[t]});
  }
  return entries;
}

}  // namespace zk::runtime
