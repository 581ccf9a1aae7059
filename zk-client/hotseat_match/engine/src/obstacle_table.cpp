// Builds the obstacle table one actor's movement sees: the other actors first, then the caller's
// extra rows, never more than the table's 160 rows.
#include "zk/engine/obstacle_table.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zk::engine {

namespace obstacle_table_detail {

constexpr std::string_view kRegistryObstacles = "registry obstacles";

// The key of an actor row is two runs of the movement record's words (see ObstacleRowKey): from
// `x` to `context_flag`, and `vy` with `vx`. Together they hold every word of the record that
// write_actor_row reads (x, y, category, mode, entry_word, team, member, context_flag, vy, vx),
// and the rest of the row comes from the slot number and the context, which the memo keeps
// beside the keys. The runs also hold a few words the row does not show (speed_scale,
// entry_value); a change to one of them only rewrites the row once more.
using sim::MovementRecord;
static_assert(std::is_standard_layout_v<MovementRecord> && std::is_trivially_copyable_v<MovementRecord>);
constexpr std::size_t kLeadOffset = offsetof(MovementRecord, x);
constexpr std::size_t kLeadBytes = kObstacleKeyLeadWords * sizeof(std::uint32_t);
constexpr std::size_t kTailOffset = offsetof(MovementRecord, vy);
constexpr std::size_t kTailBytes = (kObstacleKeyWords - kObstacleKeyLeadWords) * sizeof(std::uint32_t);
static_assert(offsetof(MovementRecord, y) > kLeadOffset &&
              offsetof(MovementRecord, y) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, category) > kLeadOffset &&
              offsetof(MovementRecord, category) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, mode) > kLeadOffset &&
              offsetof(MovementRecord, mode) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, entry_word) > kLeadOffset &&
              offsetof(MovementRecord, entry_word) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, team) > kLeadOffset &&
              offsetof(MovementRecord, team) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, member) > kLeadOffset &&
              offsetof(MovementRecord, member) < kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, context_flag) + sizeof(std::int32_t) == kLeadOffset + kLeadBytes);
static_assert(offsetof(MovementRecord, vx) + sizeof(std::int32_t) == kTailOffset + kTailBytes);
static_assert(sizeof(MovementRecord::x) == 4 && sizeof(MovementRecord::vx) == 4 &&
              sizeof(MovementRecord::mode) == 4);

const std::byte* record_bytes(const MovementRecord& m) noexcept {
  return reinterpret_cast<const std::byte*>(&m);
}

// Whether the key holds the slot's words as they stand now. The words are compared eight bytes at
// a time without a branch (the compiler joins the pieces into wider ones): the builder asks for
// every actor row of every build.
constexpr std::size_t kLeadChunks = kLeadBytes / sizeof(std::uint64_t);
static_assert(kLeadBytes % sizeof(std::uint64_t) == 0 && kTailBytes == sizeof(std::uint64_t));
std::uint64_t load_chunk(const std::byte* at) noexcept {
  std::uint64_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}
bool key_matches(const ObstacleRowKey& key, std::size_t slot, const MovementRecord& m) noexcept {
  const std::byte* words = record_bytes(m);
  const auto* kept = reinterpret_cast<const std::byte*>(key.words.data());
  std::uint64_t differ = key.slot ^ slot;
  for (std::size_t i = 0; i < kLeadChunks; ++i) {
    differ |= load_chunk(words + kLeadOffset + i * sizeof differ) ^ load_chunk(kept + i * sizeof differ);
  }
  differ |= load_chunk(words + kTailOffset) ^ load_chunk(kept + kLeadBytes);
  return differ == 0;
}

// Whether two contexts are the same, word by word without a branch (an array comparison calls
// the library's memcmp).
bool same_view(const ObstacleContextView& a, const ObstacleContextView& b) noexcept {
  std::uint32_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ b[i];
  return differ == 0;
}
bool same_context(const ObstacleContext& a, const ObstacleContext& b) noexcept {
  return same_view(a.view, b.view) && a.shared_word == b.shared_word;
}

void store_key(ObstacleRowKey& key, std::size_t slot, const MovementRecord& m) noexcept {
  const std::byte* words = record_bytes(m);
  key.slot = static_cast<std::uint32_t>(slot);
  std::memcpy(key.words.data(), words + kLeadOffset, kLeadBytes);
  std::memcpy(key.words.data() + kObstacleKeyLeadWords, words + kTailOffset, kTailBytes);
}

// The stamps of the builds of the whole process: every build takes one that no build had before.
std::uint64_t next_stamp() noexcept {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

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
  namespace detail = obstacle_table_detail;
  // The rows past the table's count are blank with one context (the last build's): when that is
  // this build's context only the rows the last build wrote need blanking, else every row does.
  ObstacleEntry blank;
  blank.context = context.view;
  std::uint64_t written = std::min<std::uint64_t>(table.count, kObstacleRows);
  if (written < kObstacleRows && !detail::same_view(table.rows[kObstacleRows - 1].context, context.view))
    written = kObstacleRows;
  // The last build's actor rows that may stand: those written with this context. Until this build
  // ends well no row is known to be one.
  ObstacleTableMemo& memo = table.memo;
  const std::uint64_t reusable = detail::same_context(memo.context, context) ? memo.actor_rows : 0;
  memo.actor_rows = 0;
  memo.context = context;
  const std::uint64_t stamp = detail::next_stamp();
  memo.follows = memo.build;
  memo.build = stamp;
  memo.written_count = 0;
  static_assert(kObstacleRows <= 256, "a row position fits the written list");
  const auto wrote = [&memo, &table, stamp](std::uint64_t at) {
    table.stamps[at] = stamp;
    memo.written[memo.written_count++] = static_cast<std::uint8_t>(at);
  };
  // A full table fails; its count then covers every row, so the next build blanks them all. Its
  // rows past the count of the build it followed are not all written, so it follows none.
  const auto full = [&table, &memo] {
    table.count = kObstacleRows;
    memo.follows = 0;
    return std::unexpected(MovementSessionError::invalid(obstacle_table_detail::kRegistryObstacles));
  };
  std::uint64_t count = 0;
  const auto actor_row = [&](std::size_t n) {
    const std::uint64_t at = count++;
    // The row at this position was written from this slot's words as they stand: it stays, and
    // so does its stamp.
    if (at < reusable && detail::key_matches(memo.keys[at], n, slots[n].movement)) return;
    detail::write_actor_row(table.rows[at], context, n, slots[n]);
    wrote(at);
    if (at < memo.keys.size()) detail::store_key(memo.keys[at], n, slots[n].movement);
  };
  // A slot's row goes no further than the slot's own position, so the slots of one slot block
  // (the engine's) always fit: the table is full only past them. The moving slot splits them in
  // two runs, so that no slot but the mover's is asked whether it is the mover.
  const std::size_t fitting = std::min(slots.size(), memo.keys.size());
  const std::size_t skipped = exclude ? std::min<std::uint64_t>(moving_slot, fitting) : fitting;
  for (std::size_t n = 0; n < skipped; ++n) {
    if (slots[n].occupied()) actor_row(n);
  }
  for (std::size_t n = exclude ? skipped + 1 : fitting; n < fitting; ++n) {
    if (slots[n].occupied()) actor_row(n);
  }
  for (std::size_t n = fitting; n < slots.size(); ++n) {
    if (!slots[n].occupied() || (exclude && n == moving_slot)) continue;
    if (count == kObstacleRows) return full();
    actor_row(n);
  }
  const std::uint64_t actor_rows = std::min<std::uint64_t>(count, memo.keys.size());
  for (const ObstacleEntry& row : extra) {
    if (count == kObstacleRows) return full();
    const std::uint64_t at = count++;
    // A row that holds these words already keeps its stamp; a stamp of 0 takes this build's.
    if (table.stamps[at] != 0 && table.rows[at] == row) continue;
    table.rows[at] = row;
    wrote(at);
  }
  for (std::uint64_t i = count; i < written; ++i) {
    table.rows[i] = blank;
    table.stamps[i] = 0;
  }
  table.count = count;
  memo.actor_rows = actor_rows;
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
