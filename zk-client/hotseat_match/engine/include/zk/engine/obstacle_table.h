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

// What the engine hands the table builder besides the slots.
struct ObstacleContext {
  ObstacleContextView view{};
  std::uint32_t shared_word = 0;
};

// The words of a slot's movement record that its actor row is made of, as the slot holds them:
// the run from the position to the contact word, then the velocity pair. The builder compares
// them with the slot's words as they stand, so that a row whose slot is unchanged is not rewritten.
inline constexpr std::size_t kObstacleKeyLeadWords = 10;
inline constexpr std::size_t kObstacleKeyWords = kObstacleKeyLeadWords + 2;
struct ObstacleRowKey {
  std::uint32_t slot = 0;
  std::array<std::uint32_t, kObstacleKeyWords> words{};
};

// What one build leaves for the next build into the same table (the key every actor row was
// written from, and the context all rows carry), and for those who derive something from the rows,
// which rows the build wrote.
struct ObstacleTableMemo {
  std::array<ObstacleRowKey, sim::kActorSlots> keys{};
  // The rows below this position are actor rows written from `keys` and `context`.
  std::uint64_t actor_rows = 0;
  ObstacleContext context{};
  // The stamp of the last build, and of the build before it into the same rows (0 for none): the
  // rows below the count are that earlier build's rows but for the positions in `written`, which
  // the last build wrote. Every position at or past the earlier build's count that is below the
  // count now is among them.
  std::uint64_t build = 0;
  std::uint64_t follows = 0;
  std::array<std::uint8_t, kObstacleRows> written{};
  std::uint64_t written_count = 0;
};

struct ObstacleTable {
  std::array<ObstacleEntry, kObstacleRows> rows{};
  std::uint64_t count = 0;
  // The stamp of every row: a number the builder gives the rows it writes, taken once per build
  // from a count that never repeats in the process, or 0 for a blanked row. Every write of a row
  // sets its stamp, and a row the builder leaves as it is keeps it, so two rows at the same
  // position (of one table, at two times, or of its copies) with the same stamp other than 0 hold
  // the same words: whoever derives something from a row may keep it while the stamp at its
  // position stays. 0 tells nothing. The builder is the only writer of the rows; a table whose
  // rows are written by hand keeps the stamps at 0.
  std::array<std::uint64_t, kObstacleRows> stamps{};
  ObstacleTableMemo memo{};
  // Two tables are equal when their rows are: the stamps and the memo only describe how the rows
  // came to be.
  friend bool operator==(const ObstacleTable& a, const ObstacleTable& b) noexcept {
    return a.count == b.count && a.rows == b.rows;
  }
};

// The table seen by the actor in `moving_slot`: the other occupied slots (the moving one skipped
// when `exclude` is set), then `extra`. More than 160 rows fails with Invalid "registry obstacles".
[[nodiscard]] std::expected<ObstacleTable, MovementSessionError> build_obstacle_table(
    const ObstacleContext& context, std::span<const sim::MatchActorSlot> slots, bool exclude,
    std::uint64_t moving_slot, std::span<const ObstacleEntry> extra);

// The same table built into `table`, which a caller building many tables keeps and hands back each
// time: only the rows that the last build wrote are blanked again, and an actor row whose slot
// words and context are those it was written from is left as it stands. `table` must be a blank
// table or one this function filled (whatever it returned). On success it equals what
// build_obstacle_table returns; on failure its contents are unspecified but it can still be handed
// back.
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
