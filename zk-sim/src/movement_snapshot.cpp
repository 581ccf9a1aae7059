// The movement state snapshot of an actor slot. Each public writer checks the caller's buffer first,
// builds its bytes in a writer sized for the largest form and copies them out, so that a refused
// call leaves the buffer as it was. The inner appenders are shared, so the record inside the block
// and the block inside the snapshot are the same bytes that the smaller writers produce.
#include "zk/sim/movement_snapshot.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"

namespace zk::sim {
namespace {

using base::ByteWriter;

inline constexpr std::string_view kMovementBlockMagic = "ZKPM";
inline constexpr std::string_view kActorSnapshotMagic = "ZKPC";
// A health receipt whose `present` word holds this value does not exist; 0 and 1 are receipts that
// exist, of which only a set low bit carries its words.
inline constexpr std::uint32_t kAbsentReceiptMark = 2;

void append_provider_entry(ByteWriter& w, const ProviderEntry& e) {
  w.i32_le(e.phase).u32_le(e.sprite).i32_le(e.rate).u32_le(e.loop).i32_le(e.divisor);
}

// The body sub-record leads, in the order that the body motion hands it over as one unit; the
// record's own first twelve words follow it.
void append_movement_record(ByteWriter& w, const MovementRecord& m) {
  w.u32_le(m.category).u32_le(mode_code(m.mode)).i32_le(m.speed_scale);
  w.u32_le(m.entry_word).u32_le(m.entry_value).u32_le(m.team).u32_le(m.member);
  w.i32_le(m.context_flag).i32_le(m.probe_ground).i32_le(m.landing_flag);
  w.u32_le(m.entry_tail).u32_le(m.holding);
  w.i32_le(m.vy).i32_le(m.x).i32_le(m.y).i32_le(m.vx);
  w.i32_le(m.angle).i32_le(m.angular_velocity).i32_le(m.wake);
  w.i32_le(m.body_mid[0]).i32_le(m.body_mid[1]);
  w.i32_le(m.horizontal_scale).i32_le(m.vertical_scale).i32_le(m.tangent_scale);
  w.i32_le(m.response).i32_le(m.body_head[0]).i32_le(m.body_head[1]).u32_le(m.body_word);
  w.i32_le(m.facing).i32_le(m.body_active).i32_le(m.body_held);
  w.i32_le(m.spin_radius).i32_le(m.percent_scale).i32_le(m.gravity_factor).u32_le(m.flags);
  w.i32_le(m.body_tail);
  for (const std::int32_t v : m.rest_words) w.i32_le(v);

  for (const std::int32_t v :
       {m.motion_scale, m.fall_block, m.fast_jump_block, m.fall_extra, m.walk_left, m.walk_step, m.walk_cycle,
        m.walk_anchor, m.idle_extra, m.landing_speed, m.jump_kind, m.backflip}) {
    w.i32_le(v);
  }

  append_provider_entry(w, m.provider.current);
  for (const ProviderEntry& e : m.provider.queue) append_provider_entry(w, e);
  w.u32_le(m.provider.queue_write).u32_le(m.provider.queue_read);
}

void append_movement_block(ByteWriter& w, const MatchActorSlot& slot) {
  // The request list never holds more than 64; a larger count read back is a broken slot.
  ZK_CHECK(slot.request_count <= kSlotRequestLimit, "actor request count stays within its 64 requests");

  w.text(kMovementBlockMagic).u32_le(kMovementBlockVersion);
  append_movement_record(w, slot.movement);
  w.u32_le(slot.jump_lock).u32_le(slot.jump_boost).u32_le(slot.context_byte);
  w.u32_le(slot.receipt_words[0]).u32_le(slot.receipt_words[1]);

  // The table fills its entries from the front; those past its count are empty, whatever stale
  // values they hold.
  const MovementMetadataTable& table = slot.metadata;
  w.u32_le(table.count);
  for (std::size_t i = 0; i < kMovementMetadataLimit; ++i) {
    if (i >= table.count) {
      w.zeros(20);
      continue;
    }
    const MovementResource& r = table.entries[i];
    w.u32_le(1).u32_le(r.sprite).i32_le(r.rate).u32_le(r.loop).i32_le(r.divisor);
  }

  // A flush clears only the `present` words, so an empty request is written as zeros rather than
  // with the words it last carried.
  w.u32_le(static_cast<std::uint32_t>(slot.request_count));
  for (const ActorRequest& r : slot.requests) {
    if (r.present != 1) {
      w.zeros(20);
      continue;
    }
    w.u32_le(1).u32_le(r.kind).u32_le(r.a).u32_le(r.b).u32_le(r.value);
  }
}

// An optional value of the context words: its flag, then the value only when the flag's low bit
// says it is there.
void append_optional_word(ByteWriter& w, std::uint32_t present, std::uint32_t value) {
  w.u32_le(present).u32_le((present & 1) != 0 ? value : 0);
}

// A receipt's last word, the health after the damage, is derived from the health record and is
// left out.
void append_health_receipt(ByteWriter& w, const HealthReceipt& r) {
  w.u32_le(r.present);
  if ((r.present & 1) == 0) {
    w.zeros(20);
    return;
  }
  w.u32_le(r.request_index).u32_le(r.team).u32_le(r.member).u32_le(r.damage).u32_le(r.flag);
}

// The words that the slot keeps after its mobility controls: the rope's angle (its phase coupling
// word) and the flag of its segment block, then words that nothing in this simulation uses, which
// are written as zeros.
std::array<std::uint32_t, kSlotClosingWords> slot_closing_words(const MatchActorSlot& slot) {
  return {static_cast<std::uint32_t>(slot.phase_coupling), slot.constraint_allocated, 0, 0, 0, 0, 0};
}

void append_actor_snapshot(ByteWriter& w, const MatchActorSlot& slot) {
  w.text(kActorSnapshotMagic).u32_le(kActorSnapshotVersion);
  append_movement_block(w, slot);

  const MobilityControls& c = slot.controls;
  w.i32_le(c.up_hold).i32_le(c.down_hold).u32_le(c.up).u32_le(c.down).u32_le(c.right);
  w.i32_le(slot.slope_word).i32_le(slot.tilt_state);
  for (const std::uint32_t v : slot_closing_words(slot)) w.u32_le(v);
  for (const std::uint32_t v : slot.tool_words) w.u32_le(v);
  w.raw(slot.motion_block);

  const ContextWords& x = slot.context;
  w.u32_le(x.activation_word).u32_le(x.tool_pose_word);
  append_optional_word(w, x.rope_coefficient_present, x.rope_coefficient);
  append_optional_word(w, x.context_present, x.context_value);
  append_optional_word(w, x.second_context_present, x.second_context_value);
  w.u32_le(x.holding_flag).u32_le(x.statistics_copy_word).u32_le(x.context_tail_word);

  w.u32_le(slot.health.bound);
  if (slot.health.bound != 1) return;
  const TumbetHealth& h = slot.health.record;
  w.i32_le(h.health).u32_le(h.damage_total).u32_le(h.acknowledge_progress).u32_le(h.acknowledged);
  w.u32_le(h.effect_countdown).u32_le(h.effect_accumulator).i32_le(h.effect_speed);
  w.u32_le(h.damage_guard).u32_le(h.fall_variant);

  // The second receipt follows only a first one that was written.
  for (const HealthReceipt& r : slot.health_receipts) {
    if (r.present == kAbsentReceiptMark) return;
    append_health_receipt(w, r);
  }
}

[[nodiscard]] std::expected<void, EncodingError> check_snapshot_room(std::size_t needed,
                                                                     base::MutableBytes out) {
  if (out.size() >= needed) return {};
  return std::unexpected(EncodingError{EncodingError::Cause::Capacity, 0, needed, out.size(), 0});
}

// Copies what the writer built into the front of the checked buffer.
std::size_t copy_snapshot_out(const ByteWriter& w, base::MutableBytes out) {
  std::ranges::copy(w.bytes(), out.begin());
  return w.size();
}

}  // namespace

std::size_t actor_snapshot_capacity(const MatchActorSlot& slot) noexcept {
  return slot.health.bound == 1 ? kBoundActorSnapshotBytes : kActorSnapshotBytes;
}

std::expected<std::size_t, EncodingError> write_movement_record(const MovementRecord& record,
                                                                base::MutableBytes out) {
  if (auto room = check_snapshot_room(kMovementRecordBytes, out); !room) return std::unexpected(room.error());
  ByteWriter w(kMovementRecordBytes);
  append_movement_record(w, record);
  ZK_CHECK(w.size() == kMovementRecordBytes, "the movement record takes 552 bytes");
  return copy_snapshot_out(w, out);
}

std::expected<std::size_t, EncodingError> write_movement_block(const MatchActorSlot& slot,
                                                               base::MutableBytes out) {
  if (auto room = check_snapshot_room(kMovementBlockBytes, out); !room) return std::unexpected(room.error());
  ByteWriter w(kMovementBlockBytes);
  append_movement_block(w, slot);
  ZK_CHECK(w.size() == kMovementBlockBytes, "the movement block takes 2248 bytes");
  return copy_snapshot_out(w, out);
}

std::expected<std::size_t, EncodingError> write_actor_snapshot(const MatchActorSlot& slot,
                                                               base::MutableBytes out) {
  const std::size_t capacity = actor_snapshot_capacity(slot);
  if (auto room = check_snapshot_room(capacity, out); !room) return std::unexpected(room.error());
  ByteWriter w(kBoundActorSnapshotBytes);
  append_actor_snapshot(w, slot);
  ZK_CHECK(w.size() <= capacity, "the actor snapshot fits the capacity it asked for");
  return copy_snapshot_out(w, out);
}

}  // namespace zk::sim
