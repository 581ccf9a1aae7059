// Builds the obstacle table one actor's movement sees: the other actors first, then the caller's
// extra rows, never more than the table's 160 rows.
#include "zk/engine/obstacle_table.h"

#include <algorithm>
#include <utility>

namespace zk::engine {

namespace obstacle_table_detail {

constexpr std::string_view kRegistryObstacles = "registry obstacles";

// Writes every field of the actor row in place: the table is filled many times per tick, and a row
// built aside and copied in costs more than the row's own words.
void write_actor_row(ObstacleEntry& row, const ObstacleContext& context, std::size_t slot,
                     const sim::MatchActorSlot& s) {
  const sim::MovementRecord& m = s.movement;
  row.kind = kObstacleActor;
  row.slot = static_cast<std::uint32_t>(slot);
  row.context = context.view;
  row.x = m.x;
  row.y = m.y;
  row.velocity = {m.vx, m.vy};
  row.shared_word = context.shared_word;
  row.mode = sim::mode_code(m.mode);
  row.further = {m.team, m.member, m.entry_word};
  row.contact = m.context_flag != 0 ? 1 : 0;
  row.zero = 0;
  row.category = static_cast<std::uint8_t>(std::min<std::uint32_t>(m.category, 255));
}

}  // namespace obstacle_table_detail

std::expected<void, MovementSessionError> build_obstacle_table_into(
    ObstacleTable& table, const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots,
    bool exclude, std::uint64_t moving_slot, std::span<const ObstacleEntry> extra) {
  // The rows past the table's count are blank with one context (the last build's): when that is
  // this build's context only the rows the last build wrote need blanking, else every row does.
  ObstacleEntry blank;
  blank.context = context.view;
  std::uint64_t written = std::min<std::uint64_t>(table.count, kObstacleRows);
  if (written < kObstacleRows && table.rows[kObstacleRows - 1].context != context.view)
    written = kObstacleRows;
  // A full table fails; its count then covers every row, so the next build blanks them all.
  const auto full = [&table] {
    table.count = kObstacleRows;
    return std::unexpected(MovementSessionError::invalid(obstacle_table_detail::kRegistryObstacles));
  };
  std::uint64_t count = 0;
  for (std::size_t n = 0; n < slots.size(); ++n) {
    if (!slots[n].occupied() || (exclude && n == moving_slot)) continue;
    if (count == kObstacleRows) return full();
    obstacle_table_detail::write_actor_row(table.rows[count++], context, n, slots[n]);
  }
  for (const ObstacleEntry& row : extra) {
    if (count == kObstacleRows) return full();
    table.rows[count++] = row;
  }
  for (std::uint64_t i = count; i < written; ++i) table.rows[i] = blank;
  table.count = count;
  return {};
}

std::expected<void, MovementSessionError> check_obstacle_rows(std::span<const sim::MatchActorSlot> slots,
                                                              bool exclude, std::uint64_t moving_slot,
                                                              std::size_t extra_rows) {
  // Every slot taking a row still fits with the usual few extra rows, and then no slot needs
  // counting: the check runs twice for every actor each tick.
  if (extra_rows <= kObstacleRows && slots.size() <= kObstacleRows - extra_rows) return {};
  std::size_t rows = extra_rows;
  for (std::size_t n = 0; n < slots.size(); ++n) {
    if (slots[n].occupied() && !(exclude && n == moving_slot)) ++rows;
  }
  if (rows > kObstacleRows) {
    return std::unexpected(MovementSessionError::invalid(obstacle_table_detail::kRegistryObstacles));
  }
  return {};
}

std::expected<ObstacleTable, MovementSessionError> build_obstacle_table(
    const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots, bool exclude,
    std::uint64_t moving_slot, std::span<const ObstacleEntry> extra) {
  // The table is built in the result itself: it is large. The rows are blank with a zero context
  // already.
  std::expected<ObstacleTable, MovementSessionError> result{std::in_place};
  if (auto built = build_obstacle_table_into(*result, context, slots, exclude, moving_slot, extra); !built) {
    return std::unexpected(std::move(built.error()));
  }
  return result;
}

}  // namespace zk::engine
