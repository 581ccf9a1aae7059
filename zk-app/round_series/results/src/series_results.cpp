// The results tables. Arithmetic on column values is 32-bit with wrap-around and divisions truncate
// toward zero, as the match counts them; a derived column that cannot be computed is unknown and 0.
#include "zk/series_results/series_results.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace zk::series_results {
namespace {

using app::RoundReportRow;
using app::StatColumn;
using app::TeamId;

constexpr std::int32_t kDefaultShots = 10;

// Signed overflow is undefined in C++, so the sum is taken on unsigned values and converted back:
// 2147483647 + 1 becomes -2147483648. The two helpers below do the same.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The quotient, or none for the one division that overflows.
std::optional<std::int32_t> checked_div(std::int32_t a, std::int32_t b) {
  // The lowest 32-bit value divided by -1 has no 32-bit result. A zero divisor is not tested here,
  // so callers must pass a nonzero b.
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return std::nullopt;
  return a / b;
}

bool known(const StatColumn& column) {
  return column.known != 0;
}

// The value is computed before this call even when an input is unknown; the flag decides whether
// it is kept or replaced by 0.
StatColumn derived(bool is_known, std::int32_t value) {
  return is_known ? StatColumn{.known = 1, .value = value} : StatColumn{.known = 0, .value = 0};
}

bool has_duplicate_team(std::span<const TeamId> teams) {
  for (std::size_t i = 0; i < teams.size(); ++i) {
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (teams[earlier] == teams[i]) return true;
    }
  }
  return false;
}

// Rows are compared position by position and a differing length is unequal, so after a true result
// one index names the same member in both lists.
bool same_tumbets(const std::vector<RoundReportRow>& a, const std::vector<RoundReportRow>& b) {
  return std::ranges::equal(a, b, [](const RoundReportRow& x, const RoundReportRow& y) {
    return x.team_id == y.team_id && x.member == y.member;
  });
}

}  // namespace

StatColumns derive_report_columns(std::span<const StatColumn, kRecordedColumns> recorded) {
  StatColumns c{};
  std::copy(recorded.begin(), recorded.end(), c.begin());
  const auto k = [&](std::size_t i) { return known(c[i]); };
  const auto v = [&](std::size_t i) { return c[i].value; };
  // A count of 0 in column 9 becomes 10, which also keeps both divisions below away from zero. The
  // flag is separate: results that use shots still need column 9 to be known.
  const std::int32_t shots = v(9) != 0 ? v(9) : kDefaultShots;

  // Performance: N × (kills × ((damage − own damage) / N)).
  const std::optional<std::int32_t> net_per_shot = checked_div(wrap_sub(v(5), v(7)), shots);
  c[17] = derived(k(4) && k(5) && k(7) && k(9) && net_per_shot,
                  net_per_shot ? wrap_mul(shots, wrap_mul(v(4), *net_per_shot)) : 0);
  // Best shot: best damage × best kills².
  c[18] = derived(k(15) && k(16), wrap_mul(wrap_mul(v(16), v(15)), v(15)));
  const std::int32_t misses_and_tools = wrap_add(v(10), v(13));
  c[19] = derived(k(10) && k(13), misses_and_tools);
  // Damage score: (damage + own damage) × kills − 10 × (missed + tool uses).
  c[20] = derived(k(4) && k(5) && k(7) && k(10) && k(13),
                  wrap_sub(wrap_mul(wrap_add(v(5), v(7)), v(4)), wrap_mul(10, misses_and_tools)));
  // Plain copies carry the flag and the value over unchanged, so an unknown column keeps its
  // stored value here instead of getting the 0 that derived would give.
  c[21] = c[11];
  c[22] = c[12];
  c[23] = c[14];
  // Damage per shot.
  const std::optional<std::int32_t> per_shot = checked_div(v(5), shots);
  c[24] = derived(k(5) && k(9) && per_shot, per_shot.value_or(0));
  c[25] = c[7];
  c[26] = c[14];
  // Entertainment: pickups × kills × damage − (missed + tool uses).
  c[27] = derived(k(4) && k(5) && k(10) && k(11) && k(13),
                  wrap_sub(wrap_mul(wrap_mul(v(11), v(4)), v(5)), misses_and_tools));
  return c;
}

StatColumns empty_total() {
  StatColumns total{};
  // Flags are combined with AND, so a total that began as unknown could never become known.
  total.fill(StatColumn{.known = 1, .value = 0});
  return total;
}

// Derived columns are added like recorded ones and not recomputed from the sums: damage per shot
// of 5 and 7 in two rows totals 12.
void add_report_columns(StatColumns& total, const StatColumns& row) {
  for (std::size_t i = 0; i < total.size(); ++i) {
    if (i == kBestKillsColumn || i == kBestDamageColumn) continue;
    total[i].known = known(total[i]) && known(row[i]) ? 1 : 0;
    // The value is added even when the flag has dropped to 0, so the value of an unknown total
    // carries no meaning by itself.
    total[i].value = wrap_add(total[i].value, row[i].value);
  }
  // Kills and damage of the best turn move as a pair, so they always come from one row. From (2,
  // 80), a row with (3, 70) changes nothing and one with (3, 90) replaces both. The order of rows
  // can matter: (3, 70) followed by (2, 80) stays at (3, 70).
  StatColumn& kills = total[kBestKillsColumn];
  StatColumn& damage = total[kBestDamageColumn];
  if (!known(kills) || !known(damage) || !known(row[kBestKillsColumn]) || !known(row[kBestDamageColumn])) {
    // One unknown half makes both unknown, and no later row can restore them.
    kills.known = 0;
    damage.known = 0;
  } else if (row[kBestKillsColumn].value > kills.value && row[kBestDamageColumn].value > damage.value) {
    kills = row[kBestKillsColumn];
    damage = row[kBestDamageColumn];
  }
}

std::optional<std::vector<const RoundReportRow*>> team_member_rows(std::span<const RoundReportRow> rows,
                                                                   TeamId team) {
  std::vector<const RoundReportRow*> members;
  // Indexed directly by member number, so element 0 stays unused; the range test below has to run
  // before seen is read.
  std::array<bool, app::kMaxMembersPerTeam + 1> seen{};
  for (const RoundReportRow& row : rows) {
    if (row.team_id != team) continue;
    // A further row for a full team refuses the whole team instead of being dropped.
    if (members.size() == app::kMaxMembersPerTeam) return std::nullopt;
    if (row.member < 1 || row.member > app::kMaxMembersPerTeam || seen[row.member]) return std::nullopt;
    seen[row.member] = true;
    members.push_back(&row);
  }
  if (members.empty()) return std::nullopt;
  return members;
}

// Member numbers are not checked here; series_standings_rows calls team_member_rows first for
// that.
std::optional<StatColumns> team_totals(std::span<const RoundReportRow> rows, TeamId team) {
  StatColumns total = empty_total();
  bool any = false;
  for (const RoundReportRow& row : rows) {
    if (row.team_id != team) continue;
    add_report_columns(total, row.columns);
    any = true;
  }
  if (!any) return std::nullopt;
  return total;
}

std::optional<app::RoundReport> sum_series_report(const app::RoundSeries& series) {
  if (series.rounds.empty()) return std::nullopt;
  // Every report must be present before the code below dereferences them, starting with the first
  // round's.
  for (const app::RetainedRound& round : series.rounds) {
    if (!round.report) return std::nullopt;
  }
  const app::RoundReport& first = *series.rounds.front().report;
  for (const app::RetainedRound& round : series.rounds) {
    if (!same_tumbets(round.report->rows, first.rows)) return std::nullopt;
  }
  // The first round's rows are copied for their teams and members. Their columns are then reset,
  // because the summing loop visits the first round too and would otherwise count it twice.
  app::RoundReport sum{.rows = first.rows, .time_known = 1, .time_seconds = 0};
  for (RoundReportRow& row : sum.rows) row.columns = empty_total();
  for (const app::RetainedRound& round : series.rounds) {
    const app::RoundReport& report = *round.report;
    for (std::size_t i = 0; i < sum.rows.size(); ++i)
      add_report_columns(sum.rows[i].columns, report.rows[i].columns);
    sum.time_known = sum.time_known != 0 && report.time_known != 0 ? 1 : 0;
    sum.time_seconds = wrap_add(sum.time_seconds, report.time_seconds);
  }
  return sum;
}

std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
    const app::RoundSeries& series) {
  if (series.rounds.empty() || !series.rounds.front().statistics) return std::nullopt;
  // The copy already holds the first round's counters, so the loop starts at round 1.
  std::vector<app::TumbetStatisticsRow> sum = *series.rounds.front().statistics;
  for (std::size_t r = 1; r < series.rounds.size(); ++r) {
    const auto& statistics = series.rounds[r].statistics;
    if (!statistics || statistics->size() != sum.size()) return std::nullopt;
    for (std::size_t i = 0; i < sum.size(); ++i) {
      const app::TumbetStatisticsRow& row = (*statistics)[i];
      app::TumbetStatisticsRow& total = sum[i];
      // A mismatch may be found after some counters were added, but only this local copy has
      // changed and it is dropped.
      if (row.team_id != total.team_id || row.member != total.member) return std::nullopt;
      total.damage_received = wrap_add(total.damage_received, row.damage_received);
      total.damage_dealt = wrap_add(total.damage_dealt, row.damage_dealt);
      total.own_damage = wrap_add(total.own_damage, row.own_damage);
      total.kills = wrap_add(total.kills, row.kills);
      total.own_kills = wrap_add(total.own_kills, row.own_kills);
    }
  }
  return sum;
}

std::optional<std::vector<TeamStanding>> series_standings_rows(std::span<const RoundReportRow> rows,
                                                               std::span<const TeamWins> teams) {
  // This has to come before the copy into ids, which has room for six teams only.
  if (teams.size() > kMaxSeriesTeams) return std::nullopt;
  std::array<TeamId, kMaxSeriesTeams> ids{};
  for (std::size_t i = 0; i < teams.size(); ++i) ids[i] = teams[i].team_id;
  // Only the filled part is searched: with two teams the four remaining default ids equal each
  // other and would count as duplicates.
  if (has_duplicate_team(std::span(ids).first(teams.size()))) return std::nullopt;
  struct Entry {
    TeamStanding standing;
    std::int32_t wins;
  };
  std::vector<Entry> entries;
  entries.reserve(teams.size());
  for (const TeamWins& team : teams) {
    // The returned rows are not needed, only the check. Success means the team has at least one
    // row, so totals holds a value and can be dereferenced below.
    if (!team_member_rows(rows, team.team_id)) return std::nullopt;
    const std::optional<StatColumns> totals = team_totals(rows, team.team_id);
    if (!known((*totals)[kKillsColumn]) || !known((*totals)[kDamageColumn])) return std::nullopt;
    entries.push_back({.standing = {.team_id = team.team_id, .totals = *totals}, .wins = team.wins});
  }
  // With equal wins, 5 kills go before 4 whatever the damage. Teams equal in all three compare as
  // equivalent, and the stable sort leaves them in the given order.
  std::ranges::stable_sort(entries, [](const Entry& a, const Entry& b) {
    if (a.wins != b.wins) return a.wins > b.wins;
    const std::int32_t kills_a = a.standing.totals[kKillsColumn].value;
    const std::int32_t kills_b = b.standing.totals[kKillsColumn].value;
    if (kills_a != kills_b) return kills_a > kills_b;
    return a.standing.totals[kDamageColumn].value > b.standing.totals[kDamageColumn].value;
  });
  std::vector<TeamStanding> standings;
  standings.reserve(entries.size());
  for (Entry& entry : entries) standings.push_back(std::move(entry.standing));
  return standings;
}

std::optional<std::vector<RoundReportRow>> rank_members(std::span<const RoundReportRow> rows,
                                                        std::span<const TeamId> teams, bool by_kills) {
  if (teams.size() > kMaxSeriesTeams || has_duplicate_team(teams)) return std::nullopt;
  // Sorting moves pointers into rows; the full rows are copied only once the order is final.
  std::vector<const RoundReportRow*> members;
  for (const TeamId team : teams) {
    const auto team_rows = team_member_rows(rows, team);
    if (!team_rows) return std::nullopt;
    members.insert(members.end(), team_rows->begin(), team_rows->end());
  }
  // Unknown values are refused before sorting, so the comparators can read values without looking
  // at flags. Only the columns of the chosen order count: unknown health does not block a ranking
  // by kills.
  for (const RoundReportRow* row : members) {
    const bool ordered = by_kills ? known(row->columns[kKillsColumn]) && known(row->columns[kDamageColumn])
                                  : known(row->columns[kHealthColumn]);
    if (!ordered) return std::nullopt;
  }
  if (by_kills) {
    std::ranges::stable_sort(members, [](const RoundReportRow* a, const RoundReportRow* b) {
      if (a->columns[kKillsColumn].value != b->columns[kKillsColumn].value)
        return a->columns[kKillsColumn].value > b->columns[kKillsColumn].value;
      return a->columns[kDamageColumn].value > b->columns[kDamageColumn].value;
    });
  } else {
    std::ranges::stable_sort(members, [](const RoundReportRow* a, const RoundReportRow* b) {
      return a->columns[kHealthColumn].value > b->columns[kHealthColumn].value;
    });
  }
  std::vector<RoundReportRow> ranked;
  ranked.reserve(members.size());
  for (const RoundReportRow* row : members) ranked.push_back(*row);
  return ranked;
}

const RoundReportRow* column_extreme_member(std::span<const RoundReportRow> rows, TeamId team,
                                            std::size_t column, bool lowest) {
  if (column >= app::kStatColumns) return nullptr;
  const auto members = team_member_rows(rows, team);
  if (!members) return nullptr;
  const RoundReportRow* best = nullptr;
  for (const RoundReportRow* row : *members) {
    // One unknown value gives null even if an earlier member already looked best, since the
    // unknown one might have beaten it.
    if (!known(row->columns[column])) return nullptr;
    const std::int32_t value = row->columns[column].value;
    // The null test comes first, as the comparisons read best. They are strict, so a tie keeps the
    // earlier member: of 4, 7, 7 the highest is the second member.
    if (best == nullptr ||
        (lowest ? value < best->columns[column].value : value > best->columns[column].value))
      best = row;
  }
  return best;
}

std::optional<AwardLeader> award_leader(std::span<const RoundReportRow> rows, std::size_t column,
                                        bool per_team, std::span<const TeamId> teams) {
  if (column >= app::kStatColumns || teams.empty()) return std::nullopt;
  std::optional<AwardLeader> leader;
  // Starting at 0 means negative values never lead, while a value of 0 can lead but is not unique.
  std::int32_t best = 0;
  for (const TeamId team : teams) {
    AwardLeader candidate{.team_id = team, .value = 0, .member_award = 0, .member = 0, .unique = 0};
    if (per_team) {
      const std::optional<StatColumns> totals = team_totals(rows, team);
      if (!totals || !known((*totals)[column])) return std::nullopt;
      candidate.value = (*totals)[column].value;
    } else {
      // Only the team's top value comes back, so a tie inside one team stays unseen: two members
      // with 9 still give a unique leader if no other team reaches 9. tumbet_award_leader counts
      // such ties.
      const RoundReportRow* member = column_extreme_member(rows, team, column, false);
      if (member == nullptr) return std::nullopt;
      candidate.value = member->columns[column].value;
      candidate.member_award = 1;
      candidate.member = member->member;
    }
    // A tie passes the lead to the later team and clears unique: for 5, 8, 8 the third team leads
    // with unique 0.
    if (candidate.value >= best) {
      candidate.unique = candidate.value > best ? 1 : 0;
      best = candidate.value;
      leader = candidate;
    }
  }
  return leader;
}

std::optional<AwardLeader> tumbet_award_leader(std::span<const RoundReportRow> rows, std::size_t column,
                                               std::span<const TeamId> teams) {
  if (column >= app::kStatColumns || teams.empty()) return std::nullopt;
  const RoundReportRow* best = nullptr;
  std::size_t holders = 0;
  for (const TeamId team : teams) {
    const auto members = team_member_rows(rows, team);
    if (!members) return std::nullopt;
    for (const RoundReportRow* row : *members) {
      if (!known(row->columns[column])) return std::nullopt;
      const std::int32_t value = row->columns[column].value;
      // A new maximum restarts the count of holders: 6, 9, 9 ends with two holders of 9, and a
      // following 10 brings it back to one. Ties only add to the count, so the first holder
      // remains the leader, unlike in award_leader.
      if (best == nullptr || value > best->columns[column].value) {
        best = row;
        holders = 1;
      } else if (value == best->columns[column].value) {
        ++holders;
      }
    }
  }
  // The walk accepts negative values, so a negative maximum is turned away here. A maximum of 0
  // gives a leader that is not unique even with a single holder.
  if (best == nullptr || best->columns[column].value < 0) return std::nullopt;
  const std::int32_t value = best->columns[column].value;
  return AwardLeader{.team_id = best->team_id,
                     .value = value,
                     .member_award = 1,
                     .member = best->member,
                     .unique = holders == 1 && value > 0 ? std::uint8_t{1} : std::uint8_t{0}};
}

std::string format_hms(std::int32_t seconds) {
  const std::int32_t hours = seconds / 3600;
  // Whole minutes less those in the full hours: 3725 seconds give 1 hour, 62 - 60 = 2 minutes and
  // 3725 % 60 = 5 seconds. The hour width is a minimum, so 100 hours take three characters.
  const std::int32_t minutes = seconds / 60 - hours * 60;
  return fmt::format("{:>2}:{:02}:{:02}", hours, minutes, seconds % 60);
}

}  // namespace zk::series_results
