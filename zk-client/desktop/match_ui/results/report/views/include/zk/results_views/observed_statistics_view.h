// The between-round view of every tumbet's health accounting: the health it removed from other teams
// and from its own team, the health removed from it, and the zero-health outcomes it caused on other
// teams and on its own team, for one round or accumulated over the series. The view lays out what it
// is given in the given order and computes nothing; each value carries an accessibility label that
// names its round, team, tumbet and counter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zk/app/round_series.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::results_views {

inline constexpr std::string_view kObservedStatisticsKey = "round67-observed-statistics";
inline constexpr std::string_view kObservedValuesKey = "observed-values";
inline constexpr std::string_view kAccumulatedHeading = "Accumulated observed health accounting";
inline constexpr std::string_view kObservedValueDescription =
    "Accepted committed health accounting. Signed wrapping source counter; not an inferred score or a "
    "cause of death.";
// A team name is shown with at most this many characters.
inline constexpr std::size_t kObservedTeamNameCharacters = 128;
// Neither column of the values grid is ever narrower than this.
inline constexpr float kObservedColumnMinimum = 40.0F;

// Accumulated over the retained rounds, or one round with its number.
struct ObservedScope {
  bool accumulated = true;
  std::uint64_t round = 0;
  [[nodiscard]] static ObservedScope accumulated_rounds() { return {true, 0}; }
  [[nodiscard]] static ObservedScope single_round(std::uint64_t number) { return {false, number}; }
};

struct ObservedTeamName {
  std::uint64_t team_id = 0;
  std::string name{};
};

// The name the view shows for a team: the first listed pair's name cut to 128 characters, else
// "Team {id}".
[[nodiscard]] std::string observed_team_name(std::uint64_t team_id, std::span<const ObservedTeamName> names);

void observed_statistics_view(ui::Ui& parent, ObservedScope scope,
                              std::span<const app::TumbetStatisticsRow> rows,
                              std::span<const ObservedTeamName> names);

}  // namespace zk::results_views
