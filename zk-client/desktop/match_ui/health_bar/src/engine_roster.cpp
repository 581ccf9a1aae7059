// The roster view and the wind state of a running match, read from its engine.
#include "zk/match_health_bar/engine_roster.h"

#include <algorithm>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/team_list.h"
#include "zk/match_normal/team_roster.h"
#include "zk/sim/roster.h"

namespace zk::match_health_bar {

namespace {

template <class T>
[[nodiscard]] ClockOperand er_operand(const std::optional<T>& value) {
  if (!value) return ClockOperand{};
  return ClockOperand{true, static_cast<std::uint64_t>(*value)};
}

// The observed status as the clocks read it: the owner, then the six operands in the status's order
// (the controls' end, the shot's acknowledgement, the retreat, the active selection, the controller's
// block and the active holding), then the turn time.
// The engine's statistics name the turn's actor only where a statistics step records it; otherwise
// the turn record's owner is the clock's owner.
[[nodiscard]] MatchObserverStatus er_status(const engine::MatchEngine& engine,
                                            const engine::MatchStatus& status) {
  MatchObserverStatus observed;
  if (status.turn_actor) {
    observed.owner_flag = 1;
    observed.owning_team = status.turn_actor->first;
    observed.second_word = status.turn_actor->second;
  } else if (engine.turn.owner_present == 1) {
    observed.owner_flag = 1;
    observed.owning_team = engine.turn.owner_team;
    observed.second_word = engine.turn.owner_member;
  }
  observed.operands[0] = er_operand(status.controls_ended);
  observed.operands[1] = er_operand(status.shooting_acknowledgement);
  observed.operands[2] = er_operand(status.retreat);
  // The selection packed as the engine packs its turn actor, the team in the low half (the half the
  // clock tests) and the member in the high half.
  if (status.active_selection) {
    observed.operands[3] = ClockOperand{
        true, std::uint64_t{status.active_selection->second} << 32 | status.active_selection->first};
  }
  observed.operands[4] = er_operand(status.controller_blocked);
  observed.operands[5] = er_operand(status.active_holding);
  observed.turn_time = status.remaining;
  return observed;
}

}  // namespace

RosterView engine_roster_view(const engine::MatchEngine& engine,
                              std::span<const std::uint32_t> text_colours) {
  RosterView view;
  view.status = er_status(engine, engine::observe_match_status(engine));
  view.owner_present = view.status.owner_flag == 1;
  view.owning_team = static_cast<std::uint8_t>(view.status.owning_team & 0xFFu);
  view.turn_clock_shown = view.owner_present && view.status.owning_team != 0;
  view.turn_time = view.status.turn_time;
  view.round_clock_shown = view.turn_clock_shown && !engine.configuration.hide_time;
  view.round_time = engine.sudden_death.round_ms;
  view.sudden_death = engine.sudden_death.active != 0;
  const std::int32_t wind = engine.trailer.entry_context.force_x;
  view.wind_direction =
      wind < 0 ? WindDirection::kLeft : (wind == 0 ? WindDirection::kCalm : WindDirection::kRight);

  const std::vector<engine::TeamRow> rows =
      engine::lay_out_team_rows(engine.root_hud.teams, engine.root_hud.order);
  std::vector<match_normal::RosterOrderEntry> order;
  order.reserve(rows.size());
  for (const engine::TeamRow& row : rows) order.push_back({row.team, row.x, row.y});

  std::vector<match_normal::RosterTeamRecord> teams;
  const auto& configured = engine.configuration.teams;
  for (std::size_t t = 0; t < configured.size() && t < match_normal::kRosterTeamLimit; ++t) {
    teams.push_back({configured[t].name, configured[t].app_id, static_cast<std::uint8_t>(t + 1)});
  }

  sim::TeamSizes sizes{};
  for (std::size_t t = 0; t < sizes.size(); ++t) sizes[t] = engine.configuration.roster[t].count;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& actor = engine.actors[slot];
    ZK_CHECK(!actor.occupied() || actor.health.bound != 0, "match actors have bound health");
  }
  const sim::MatchRoster roster = sim::roster_snapshot(engine.actors.slots(), sizes);
  std::vector<match_normal::RosterActorSummary> actors;
  actors.reserve(roster.entries.size());
  for (const sim::RosterEntry& entry : roster.entries)
    actors.push_back({entry.health, entry.team, entry.state});

  match_normal::TeamRosterIterator iterator;
  iterator.order = order;
  iterator.teams = teams;
  iterator.actors = actors;
  const auto& displayed = engine.environment.health_bars.displayed;
  std::copy_n(displayed.begin(), std::min(displayed.size(), iterator.fractions.size()),
              iterator.fractions.begin());
  iterator.text_colours = text_colours;
  while (std::optional<match_normal::TeamRosterRow> row = match_normal::next_team_roster_row(iterator)) {
    view.team_rows.push_back(std::move(*row));
  }
  return view;
}

HudWindState engine_wind_state(const engine::MatchEngine& engine, std::uint64_t frame) {
  HudWindState wind;
  wind.wind = engine.trailer.entry_context.force_x;
  wind.animation_time = static_cast<std::uint32_t>(frame * kWindAnimationStep);
  return wind;
}

}  // namespace zk::match_health_bar
