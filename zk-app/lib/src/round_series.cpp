// The round series' checks before another round: whether the series is decided, whether the current
// round was completed, and whether the next round keeps the series' settings.
#include "zk/app/round_series.h"

#include <algorithm>

namespace zk::app {
namespace {

// For kinds that carry no identity; UnknownWinner and SeriesComplete are built in place because
// they name a team.
RoundSeriesError series_error(RoundSeriesError::Kind kind) {
  return RoundSeriesError{.kind = kind, .session = {}, .team = {}};
}

// The teams, choices and token of `session` are the series' own.
bool keeps_series_settings(const RoundSeries& series, const MatchSession& session) {
  // The seed is left out on purpose of the comparison: continue_round writes the round's seed into
  // next.setup, so comparing it would refuse a round with a new seed.
  const MatchSession& profile = series.profile;
  return session.setup.teams == profile.setup.teams && session.setup.options == profile.setup.options &&
         session.setup.weapons == profile.setup.weapons && session.setup.terrain == profile.setup.terrain &&
         session.token == profile.token;
}

}  // namespace

// Creates one zero tally per team, in setup order, and an empty history. The rule stays NotSettled
// until finish_match adopts one from the first round's observations.
RoundSeries start_round_series(const MatchSession& first) {
  RoundSeries series;
  series.profile = first;
  series.tallies.reserve(first.setup.teams.size());
  for (const SetupTeamEntry& team : first.setup.teams)
    series.tallies.push_back({.team_id = team.team_id, .wins = 0});
  series.seed_choice = SeedChoice{.kind = SeedChoice::Kind::FirstRound, .seed = 0};
  series.current_session = first.id;
  series.rule = SeriesRule::NotSettled;
  series.target = 0;
  return series;
}

// Returns the first tally, in team order, that meets the rule. FirstToTwo needs two wins and
// OneWin one; with a target of 3, two wins are not enough and three are. An unsettled series has
// no winner whatever its tallies hold.
std::optional<TeamId> series_winner(const RoundSeries& series) {
  for (const WinTally& tally : series.tallies) {
    switch (series.rule) {
      case SeriesRule::FirstToTwo:
        if (tally.wins > 1) return tally.team_id;
        break;
      case SeriesRule::FirstToTarget:
        if (tally.wins >= static_cast<std::int32_t>(series.target)) return tally.team_id;
        break;
      case SeriesRule::OneWin:
        if (tally.wins > 0) return tally.team_id;
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// An unsettled series returns the default outcome. The winner member is meaningful only when
// decided is true, and target only for FirstToTarget.
SeriesOutcome series_outcome(const RoundSeries& series) {
  SeriesOutcome outcome;
  switch (series.rule) {
    case SeriesRule::FirstToTwo:
      outcome.kind = SeriesOutcome::Kind::FirstToTwo;
      break;
    case SeriesRule::OneWin:
      outcome.kind = SeriesOutcome::Kind::OneWin;
      break;
    case SeriesRule::FirstToTarget:
      outcome.kind = SeriesOutcome::Kind::FirstToTarget;
      outcome.target = series.target;
      break;
    default:
      return outcome;
  }
  if (const auto winner = series_winner(series)) {
    outcome.decided = true;
    outcome.winner = *winner;
  }
  return outcome;
}

// Both refusals come before the first change, so a failed push leaves history and tallies as they
// were. An empty credited keeps the round without counting a win. The tally pointer stays valid
// because only rounds grows in between.
std::expected<void, RoundSeriesError> push_retained_round(RoundSeries& series, RetainedRound round,
                                                          std::optional<TeamId> credited) {
  if (series.rounds.size() >= kMaxRetainedRounds)
    return std::unexpected(series_error(RoundSeriesError::Kind::HistoryFull));
  WinTally* tally = nullptr;
  if (credited) {
    const auto found = std::ranges::find(series.tallies, *credited, &WinTally::team_id);
    if (found == series.tallies.end()) {
      return std::unexpected(
          RoundSeriesError{.kind = RoundSeriesError::Kind::UnknownWinner, .session = {}, .team = *credited});
    }
    tally = &*found;
  }
  series.rounds.push_back(std::move(round));
  if (tally != nullptr) ++tally->wins;
  return {};
}

// No inventory is a success holding an empty optional, which is distinct from a mismatch. A given
// list must name each session team once and is returned in session order: for teams 7, 3 the
// entries 3, 7 become 7, 3, while 7, 7 is refused.
std::expected<std::optional<std::vector<InventoryEntry>>, RoundSeriesError> order_inventory(
    std::span<const SetupTeamEntry> session_teams, std::optional<std::span<const InventoryEntry>> inventory) {
  if (!inventory) return std::nullopt;
  const auto mismatch = [] {
    return std::unexpected(series_error(RoundSeriesError::Kind::InventoryRosterMismatch));
  };
  if (inventory->size() != session_teams.size()) return mismatch();
  for (std::size_t i = 0; i < inventory->size(); ++i) {
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if ((*inventory)[earlier].team_id == (*inventory)[i].team_id) return mismatch();
    }
  }
  std::vector<InventoryEntry> ordered;
  ordered.reserve(session_teams.size());
  for (const SetupTeamEntry& team : session_teams) {
    const auto entry = std::ranges::find(*inventory, team.team_id, &InventoryEntry::team_id);
    if (entry == inventory->end()) return mismatch();
    ordered.push_back(*entry);
  }
  return ordered;
}

std::expected<void, RoundSeriesError> next_round_readiness(const RoundSeries& series) {
  if (const auto winner = series_winner(series)) {
    return std::unexpected(
        RoundSeriesError{.kind = RoundSeriesError::Kind::SeriesComplete, .session = {}, .team = *winner});
  }
  // A round counts as completed when the newest retained one belongs to current_session. If
  // current_session is 8 and the last retained id is 7, this refuses until finish_match retains
  // round 8. Testing for empty first keeps back() valid.
  if (series.rounds.empty() || series.rounds.back().session_id != series.current_session) {
    return std::unexpected(series_error(RoundSeriesError::Kind::NoCompletedRound));
  }
  if (series.rounds.size() >= kMaxRetainedRounds) {
    return std::unexpected(series_error(RoundSeriesError::Kind::HistoryFull));
  }
  return {};
}

std::expected<RoundSeries, RoundSeriesError> prepare_next_round(const RoundSeries& series,
                                                                const MatchSession& next,
                                                                std::optional<std::uint32_t> seed_override) {
  if (auto ready = next_round_readiness(series); !ready) return std::unexpected(ready.error());
  // The last round is the likeliest to repeat an id, so it is looked at first.
  const auto same_session = [&](const RetainedRound& round) { return round.session_id == next.id; };
  // back() is valid here because the readiness check has already refused an empty history.
  if (same_session(series.rounds.back()) || std::ranges::any_of(series.rounds, same_session)) {
    return std::unexpected(series_error(RoundSeriesError::Kind::SessionMismatch));
  }
  if (!keeps_series_settings(series, next)) {
    return std::unexpected(series_error(RoundSeriesError::Kind::SetupChanged));
  }
  RoundSeries prepared = series;
  prepared.current_session = next.id;
  // An override is recorded as NewSeed even when it equals the previous seed. For KeepSeed the
  // stored 0 is only a filler, as the seed in use is the session's resolved_seed.
  prepared.seed_choice = seed_override ? SeedChoice{.kind = SeedChoice::Kind::NewSeed, .seed = *seed_override}
                                       : SeedChoice{.kind = SeedChoice::Kind::KeepSeed, .seed = 0};
  return prepared;
}

}  // namespace zk::app
