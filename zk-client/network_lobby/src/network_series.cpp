/*
 * Keeps the tally of a series of rounds in a NetworkSeries the caller owns, and words its state
 * for the lobby. begin_network_series resets or carries on the tally, and the two record functions
 * then add rounds to it. Once a round is missed or does not fit the series, the incomplete flag
 * stays set until an unlocked start resets everything.
 */
#include "zk/network_lobby/network_series.h"

#include <limits>

namespace zk::network_series {

namespace {

constexpr std::uint8_t kMaxWins = std::numeric_limits<std::uint8_t>::max();
constexpr std::uint16_t kMaxRounds = std::numeric_limits<std::uint16_t>::max();

// Stops at 65535 instead of wrapping to 0, which series_continues would read as a series without
// rounds.
void count_round(NetworkSeries& series) {
  if (series.rounds < kMaxRounds) ++series.rounds;
}

bool is_target(std::uint8_t value) {
  return value >= 1 && value <= kMaxSeriesTarget;
}

}  // namespace

// Returns the winner's wins so far, or the number of rounds when nobody won.
std::uint32_t record_series_round(NetworkSeries& series, bool counts, std::uint8_t target,
                                  const std::optional<SeriesTeam>& winner) {
  count_round(series);
  // Tested before this round can set series_winner, so the deciding round does not mark its own
  // series incomplete, but a further one does.
  if (!counts || !series.enabled || target != series.target || series.series_winner) series.incomplete = true;
  if (!winner) return series.rounds;
  SeriesVictory* entry = nullptr;
  // Teams are matched by their record, not by name.
  for (SeriesVictory& victory : series.victories)
    if (victory.team.record == winner->record) entry = &victory;
  if (entry == nullptr) entry = &series.victories.emplace_back(SeriesVictory{*winner, 0});
  if (entry->wins < kMaxWins) ++entry->wins;
  // With a target of 2, a team's second win makes it the winner; later wins by others do not
  // replace it.
  if (!series.series_winner && series.enabled && entry->wins >= series.target)
    series.series_winner = entry->team;
  return entry->wins;
}

void begin_network_series(NetworkSeries& series, std::uint8_t victories_required, bool series_locked) {
  const bool target = is_target(victories_required);
  if (series_locked) {
    // A locked series goes on only with the same target and at least one round recorded. With a
    // target of 3, a start asking for 2 keeps the tally but marks it incomplete.
    const bool unchanged = !series.incomplete && series.rounds >= 1 && !series.series_winner &&
                           series.enabled && target && victories_required == series.target;
    if (unchanged) return;
    series.incomplete = true;
    series.enabled = target;
    series.target = victories_required;
    return;
  }
  series = NetworkSeries{};
  series.enabled = target;
  series.target = victories_required;
  series.incomplete = !target;
}

void record_uncounted_round(NetworkSeries& series) {
  count_round(series);
  series.incomplete = true;
}

bool series_continues(const NetworkSeries& series) {
  return !series.incomplete && series.rounds >= 1 && !series.series_winner;
}

std::string series_status_sentence(const NetworkSeries& series, bool host) {
  const std::string ending = host ? "Start again for the next round." : "Waiting for the host.";
  // Checked first because a start with an invalid target sets incomplete too, and that must not
  // read as missed rounds.
  if (!series.enabled)
    return host ? "Back in the lobby. Start again for a rematch."
                : "Back in the lobby. Waiting for the host.";
  if (series.incomplete)
    return "Back in the lobby. This series' victories are unavailable here because you missed some of its "
           "rounds. " +
           ending;
  if (series.series_winner)
    return series.series_winner->name + " wins the series! The next round starts a new series.";
  return "Back in the lobby. First to " + std::to_string(series.target) +
         (series.target == 1 ? " win" : " wins") + " takes the series. " + ending;
}

}  // namespace zk::network_series
