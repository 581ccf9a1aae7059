// The obstacle table that one actor's movement sees the other actors through: a fixed block of 160
// rows, first one row per other occupied actor slot (in slot order), then the extra obstacle rows the
// caller supplies (the world objects), each row telling where the body stands and how it moves.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"

namespace zk::engine {

inline constexpr std::size_t kObstacleRows = 160;
inline constexpr std::size_t kObstacleContextWords = 7;

inline constexpr std::uint8_t kObstacleActor = 0;
inline constexpr std::uint8_t kObstacleVacant = 1;

// The seven words of the caller's context that every row carries whole.
using ObstacleContextView = std::array<std::uint32_t, kObstacleContextWords>;

// One row of the obstacle table.
struct ObstacleEntry {
  std::uint8_t kind = kObstacleVacant;
  std::uint32_t slot = 0;
  ObstacleContextView context{};
  std::int32_t x = 0;                      // 16.16
  std::int32_t y = 0;                      // 16.16
  std::array<std::int32_t, 2> velocity{};  // vx, vy (16.16 per tick)
  std::uint32_t shared_word = 0;
  std::uint32_t mode = 0;  // the movement mode's code
  std::array<std::uint32_t, 3> further{};
  std::uint8_t contact = 0;  // 1 when the slot's contact word is not 0
  std::uint8_t zero = 0;
  std::uint8_t category = 0;  // clamped to 255
  friend bool operator==(const ObstacleEntry&, const ObstacleEntry&) = default;
};

struct ObstacleTable {
  std::array<ObstacleEntry, kObstacleRows> rows{};
  std::uint64_t count = 0;
  friend bool operator==(const ObstacleTable&, const ObstacleTable&) = default;
};

// What the engine hands the table builder besides the slots.
struct ObstacleContext {
  ObstacleContextView view{};
  std::uint32_t shared_word = 0;
};

// The table seen by the actor in `moving_slot`: the other occupied slots (the moving one skipped
// when `exclude` is set), then `extra`. More than 160 rows fails with Invalid "registry obstacles".
[[nodiscard]] std::expected<ObstacleTable, MovementSessionError> build_obstacle_table(
    const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots, bool exclude,
    std::uint64_t moving_slot, std::span<const ObstacleEntry> extra);

// The same table built into `table`, which a caller building many tables keeps and hands back each
// time: only the rows that the last build wrote are blanked again. `table` must be a blank table or
// one this function filled (whatever it returned). On success it equals what build_obstacle_table
// returns; on failure its contents are unspecified but it can still be handed back.
[[nodiscard]] std::expected<void, MovementSessionError> build_obstacle_table_into(
    ObstacleTable& table, const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots,
    bool exclude, std::uint64_t moving_slot, std::span<const ObstacleEntry> extra);

// What build_obstacle_table would refuse, found without building the table: fails with Invalid
// "registry obstacles" when the rows would be more than 160, for a caller that needs the refusal of
// a table it never reads.
[[nodiscard]] std::expected<void, MovementSessionError> check_obstacle_rows(
    std::span<const sim::MatchActorSlot> slots, bool exclude, std::uint64_t moving_slot,
    std::size_t extra_rows);

}  // namespace zk::engine
