// Spawn placement. The table is built in a fresh allocation and handed over only when every tumbet
// was placed, so a failure leaves nothing behind.
#include "zk/sim/spawn_placement.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <fmt/format.h>

#include "zk/sim/bit_plane.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/roster.h"

namespace zk::sim {

namespace {

constexpr std::int32_t kSpawnPixel = (1.0_fx).raw();
constexpr std::int64_t kSpawnWorldBottom = std::int64_t{kWorldHeight} * kSpawnPixel;

SpawnError make_spawn_error(SpawnError::Cause cause) noexcept {
  SpawnError e;
  e.cause = cause;
  return e;
}

// The entry of the sprite among the table's filled records.
std::optional<ProviderEntry> spawn_idle_entry(const MovementMetadataTable& table,
                                              std::uint32_t sprite) noexcept {
  const std::size_t count = std::min<std::size_t>(table.count, kMovementMetadataLimit);
  for (std::size_t i = 0; i < count; ++i) {
    const MovementResource& r = table.entries[i];
    if (r.sprite != 0 && r.sprite == sprite) return ProviderEntry{0, r.sprite, r.rate, r.loop, r.divisor};
  }
  return std::nullopt;
}

constexpr std::int64_t kNoSetRow = INT64_MAX;

// The terrain columns under the mover's footprint, read row by row. Pixels outside the clip or the
// valid bytes count as clear, as the pixel read treats them.
class SpawnColumns {
 public:
  SpawnColumns(const BitPlane& plane, std::int64_t left, std::int64_t right) noexcept : plane_(plane) {
    left = std::max({left, std::int64_t{plane.clip_x0}, std::int64_t{0}});
    right = std::min(right, std::int64_t{plane.clip_x1} - 1);
    empty_ = left > right;
    if (empty_) return;
    first_byte_ = static_cast<std::uint64_t>(left / 8);
    last_byte_ = static_cast<std::uint64_t>(right / 8);
    first_bits_ = static_cast<std::uint8_t>(0xFFu << (left % 8));
    last_bits_ = static_cast<std::uint8_t>(0xFFu >> (7 - right % 8));
    readable_ = std::min(plane.valid_len, plane.data_len);
  }

  // The first row at or below `row` with a set pixel in the columns, or kNoSetRow.
  [[nodiscard]] std::int64_t next_set_row(std::int64_t row) const noexcept {
    if (empty_) return kNoSetRow;
    const std::int64_t last = std::int64_t{plane_.clip_y1} - 1;
    for (std::int64_t r = std::max({row, std::int64_t{plane_.clip_y0}, std::int64_t{0}}); r <= last; ++r) {
      if (!row_clear(r)) return r;
    }
    return kNoSetRow;
  }

 private:
  [[nodiscard]] bool row_clear(std::int64_t row) const noexcept {
    std::uint64_t row_offset = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(row), plane_.stride, &row_offset)) return true;
    for (std::uint64_t b = first_byte_; b <= last_byte_; ++b) {
      std::uint64_t offset = 0;
      if (__builtin_add_overflow(row_offset, b, &offset) || offset >= readable_) return true;
      std::uint8_t bits = 0xFF;
      if (b == first_byte_) bits &= first_bits_;
      if (b == last_byte_) bits &= last_bits_;
      if ((plane_.data[offset] & bits) != 0) return false;
    }
    return true;
  }

  const BitPlane& plane_;
  bool empty_ = true;
  std::uint64_t first_byte_ = 0;
  std::uint64_t last_byte_ = 0;
  std::uint8_t first_bits_ = 0;
  std::uint8_t last_bits_ = 0;
  std::uint64_t readable_ = 0;
};

// The lowest free height straight below (x, y), which must itself be free: the tumbet falls one
// pixel at a time until the next pixel would block it, or stands at the last row of the world.
// Without bodies to meet, the positions whose footprint rows hold no set terrain pixel in its
// columns are passed at once (every probe there would find nothing); the positions from the first
// such pixel on are probed one by one.
std::expected<std::int32_t, SpawnError> spawn_drop_height(const MoverCollisionView& probe, std::int32_t x,
                                                          std::int32_t y) {
  const bool skips = probe.bodies.empty() && probe.footprint.has_value() && probe.footprint->width > 0 &&
                     probe.footprint->height > 0;
  const std::int64_t left = std::int64_t{x >> 16} + probe.offset_x;
  const std::int64_t width = skips ? probe.footprint->width : 0;
  const std::int64_t height = skips ? probe.footprint->height : 0;
  // Positions whose far edge leaves the signed range are tested with wrapped coordinates by the
  // probe; they are never passed over.
  const bool columns_in_range = left >= INT32_MIN && left + width <= INT32_MAX;
  const SpawnColumns columns(probe.terrain, left, left + width - 1);
  // The last position that the drop can reach lies above the bottom of the world.
  const std::int64_t last_position = y + (kSpawnWorldBottom - 1 - y) / kSpawnPixel * kSpawnPixel;

  std::int32_t landing = y;
  std::int64_t below = std::int64_t{y} + kSpawnPixel;
  std::int64_t set_row = -1;  // the first set row at or below the row last asked about
  while (below < kSpawnWorldBottom) {
    const std::int64_t top = (below >> 16) + probe.offset_y;
    if (skips && columns_in_range && top >= INT32_MIN && top + height <= INT32_MAX) {
      if (set_row < top) set_row = columns.next_set_row(top);
      if (set_row > top + height - 1) {
        const std::int64_t clear_to =
            set_row == kNoSetRow ? last_position : below + (set_row - height - top) * kSpawnPixel;
        const std::int64_t to = std::min(clear_to, last_position);
        landing = static_cast<std::int32_t>(to);
        below = to + kSpawnPixel;
        continue;
      }
    }
    const std::expected<bool, std::uint8_t> blocked =
        mover_blocked_at(probe, x, static_cast<std::int32_t>(below));
    if (!blocked) {
      SpawnError e = make_spawn_error(SpawnError::Cause::Probe);
      e.code = blocked.error();
      return std::unexpected(e);
    }
    if (*blocked) break;
    landing = static_cast<std::int32_t>(below);
    below += kSpawnPixel;
  }
  return landing;
}

void fill_spawned_slot(MatchActorSlot& slot, const RosterEntry& entry, std::int32_t landing,
                       const ProviderEntry& idle, const SpawnSettings& settings) {
  slot = MatchActorSlot{};
  slot.request_count = 0;
  slot.metadata = settings.resources;

  MovementRecord& m = slot.movement;
  m = MovementRecord{};
  m.motion_scale = kFixedOne.raw();
  m.walk_anchor = entry.x;
  m.jump_kind = 1;
  m.x = entry.x;
  m.y = landing;
  m.category = 9;
  m.mode = MovementMode::kIdle;
  m.speed_scale = kFixedOne.raw();
  m.team = entry.team;
  m.member = entry.member;
  m.probe_ground = 1;
  m.horizontal_scale = (0.6_fx).raw();
  m.tangent_scale = static_cast<std::int32_t>(std::int64_t{settings.percentage} * kSpawnPixel / 100);
  m.response = 1;
  m.facing = entry.facing;
  m.body_active = 1;
  m.spin_radius = (16.0_fx).raw();
  m.gravity_factor = kFixedOne.raw();
  m.flags = 0xE46200;
  m.body_tail = 1;
  m.provider = ProviderQueue{};
  m.provider.queue[0] = idle;
  m.provider.current = idle;
  m.provider.queue_write = 1;
  m.provider.queue_read = 1;

  slot.cheat_word = settings.slot_word;
  slot.jump_lock = settings.slot_byte;
  slot.context_byte = settings.entry_context.context;
  slot.health.bound = 1;
  slot.health.record = TumbetHealth{};
  slot.health.record.health = entry.health;
}

}  // namespace

std::string SpawnError::debug_string() const {
  switch (cause) {
    case Cause::WorldHeight:
      return fmt::format("WorldHeight({})", height);
    case Cause::InsideTerrain:
      return fmt::format("InsideTerrain {{ slot: {} }}", slot);
    case Cause::Probe:
      return fmt::format("Probe({})", code);
    case Cause::IdleSprite:
      return fmt::format("IdleSprite({})", sprite);
  }
  return {};
}

std::expected<std::unique_ptr<SpawnedWorld>, SpawnError> place_roster(const MatchRoster& roster,
                                                                      const EngineRandomSet& random,
                                                                      const MoverCollisionView& probe,
                                                                      const SpawnSettings& settings) {
  if (settings.entry_context.world_height != kWorldHeight) {
    SpawnError e = make_spawn_error(SpawnError::Cause::WorldHeight);
    e.height = settings.entry_context.world_height;
    return std::unexpected(e);
  }

  auto world = std::make_unique<SpawnedWorld>();
  for (MatchActorSlot& slot : world->slots) slot = vacant_actor_slot();

  for (std::size_t i = 0; i < kActorSlots; ++i) {
    const RosterEntry& entry = roster.entries[i];
    if (entry.state == kRosterVacant) continue;

    const std::expected<bool, std::uint8_t> start = mover_blocked_at(probe, entry.x, entry.y);
    if (!start) {
      SpawnError e = make_spawn_error(SpawnError::Cause::Probe);
      e.code = start.error();
      return std::unexpected(e);
    }
    if (*start) {
      SpawnError e = make_spawn_error(SpawnError::Cause::InsideTerrain);
      e.slot = static_cast<std::uint32_t>(i);
      return std::unexpected(e);
    }
    const std::expected<std::int32_t, SpawnError> landing = spawn_drop_height(probe, entry.x, entry.y);
    if (!landing) return std::unexpected(landing.error());

    const std::uint32_t sprite = entry.health < kWeakHealth ? kSpriteIdleWeak : kSpriteIdle;
    const std::optional<ProviderEntry> idle = spawn_idle_entry(settings.resources, sprite);
    if (!idle) {
      SpawnError e = make_spawn_error(SpawnError::Cause::IdleSprite);
      e.sprite = sprite;
      return std::unexpected(e);
    }
    fill_spawned_slot(world->slots[i], entry, *landing, *idle, settings);
  }

  ActorTableTrailer& trailer = world->trailer;
  trailer = ActorTableTrailer{};
  trailer.tick_counter = 0;
  trailer.second_counter = 0;
  trailer.table_words = {kNewTableWord, kNewTableWord};
  trailer.entry_context = settings.entry_context;
  trailer.random = random;
  trailer.actor_step_counter = 0;
  trailer.entry_counter = 0;
  return world;
}

}  // namespace zk::sim
