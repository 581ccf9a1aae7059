// Builds the obstacle table one actor's movement sees: the other actors first, then the caller's
// extra rows, never more than the table's 160 rows.
#include "zk/engine/obstacle_table.h"

#include <algorithm>

namespace zk::engine {

namespace obstacle_table_detail {

constexpr std::string_view kRegistryObstacles = "registry obstacles";

ObstacleEntry actor_row(const ObstacleContext& context, std::size_t slot, const sim::MatchActorSlot& s) {
  const sim::MovementRecord& m = s.movement;
  ObstacleEntry row;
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
  return row;
}

}  // namespace obstacle_table_detail

std::expected<ObstacleTable, MovementSessionError> build_obstacle_table(
    const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots, bool exclude,
    std::uint64_t moving_slot, std::span<const ObstacleEntry> extra) {
  // The table is built in the result itself: it is large, and the actor step builds several per
  // actor and tick. The rows are blank with a zero context already.
  std::expected<ObstacleTable, MovementSessionError> result{std::in_place};
  ObstacleTable& table = *result;
  if (context.view != ObstacleContextView{}) {
    for (ObstacleEntry& row : table.rows) row.context = context.view;
  }
  for (std::size_t n = 0; n < slots.size(); ++n) {
    if (!slots[n].occupied() || (exclude && n == moving_slot)) continue;
    if (table.count == kObstacleRows)
      return std::unexpected(MovementSessionError::invalid(obstacle_table_detail::kRegistryObstacles));
    table.rows[table.count++] = obstacle_table_detail::actor_row(context, n, slots[n]);
  }
  for (const ObstacleEntry& row : extra) {
    if (table.count == kObstacleRows)
      return std::unexpected(MovementSessionError::invalid(obstacle_table_detail::kRegistryObstacles));
    table.rows[table.count++] = row;
  }
  return result;
}

}  // namespace zk::engine
