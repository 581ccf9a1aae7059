// The team roster rows: the order entries matched to the team records, each row's health summed
// over the team's living tumbets.
#include "zk/match_normal/team_roster.h"

#include <algorithm>
#include <string_view>

#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"

namespace zk::match_normal {

namespace {

// The name bytes as text: every sequence that is not UTF-8 shows as U+FFFD.
[[nodiscard]] std::string tr_name_text(std::span<const std::uint8_t> bytes) {
  const std::string_view text = base::bytes_text(bytes);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) base::append_utf8(out, base::next_utf8(text, pos));
  return out;
}

// The record of a team number, searched in table order.
[[nodiscard]] std::optional<std::size_t> tr_record_of(std::span<const RosterTeamRecord> teams,
                                                      std::uint32_t team) noexcept {
  const std::size_t count = std::min(teams.size(), kRosterTeamLimit);
  for (std::size_t i = 0; i < count; ++i) {
    if (teams[i].number == team) return i;
  }
  return std::nullopt;
}

}  // namespace

std::int32_t team_total_health(std::span<const RosterActorSummary> actors, std::uint8_t team) noexcept {
  std::int64_t total = 0;
  for (const RosterActorSummary& actor : actors) {
    if (actor.state == kEmptyActorState || (actor.state & kNotLivingBit) != 0 || actor.team != team) continue;
    total += std::max(actor.health, 0);
  }
  // Forty-eight tumbets cannot reach the limit with the health a roster admits; a damaged summary
  // list still gives a bounded value.
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

std::optional<TeamRosterRow> next_team_roster_row(TeamRosterIterator& rows) {
  if (rows.teams.empty()) {
    rows.cursor = rows.order.size();
    return std::nullopt;
  }
  while (rows.cursor < rows.order.size()) {
    const RosterOrderEntry& entry = rows.order[rows.cursor];
    ++rows.cursor;
    const std::optional<std::size_t> index = tr_record_of(rows.teams, entry.team);
    if (!index) continue;
    const RosterTeamRecord& record = rows.teams[*index];
    TeamRosterRow row;
    row.name = tr_name_text(record.name);
    row.raw_name = record.name;
    row.team_key = record.key;
    row.x = entry.x;
    row.y = entry.y;
    row.text_colour = *index < rows.text_colours.size() ? rows.text_colours[*index] : 0;
    row.total_health = team_total_health(rows.actors, record.number);
    row.health_fraction = rows.fractions[*index];
    row.palette_index = static_cast<std::uint8_t>(record.number + kTeamFontSelectorBase);
    return row;
  }
  return std::nullopt;
}

std::optional<engine::TeamDrawItem> TeamRecordRows::next_team_row_item(const engine::TeamRowInputs& inputs,
                                                                       std::size_t& cursor) {
  while (cursor < inputs.rows.size()) {
    const engine::TeamRow& row = inputs.rows[cursor];
    ++cursor;
    const std::optional<std::size_t> index = tr_record_of(teams_, row.team);
    if (!index) continue;
    const RosterTeamRecord& record = teams_[*index];
    engine::TeamDrawItem item;
    item.team_record = *index;
    item.team_word = row.team;
    item.x = row.x;
    item.y = row.y;
    item.caller_value = inputs.caller_values[*index];
    item.displayed_fraction = inputs.displayed[*index];
    item.surviving_health =
        inputs.snapshot != nullptr ? sim::surviving_team_health(*inputs.snapshot, record.number) : 0;
    item.label = std::uint32_t{record.number} + kTeamFontSelectorBase;
    return item;
  }
  return std::nullopt;
}

}  // namespace zk::match_normal
