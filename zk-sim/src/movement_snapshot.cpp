// The movement state snapshot of an actor slot. Each public writer checks that the caller's buffer
// has room for the largest form before it writes anything, so that a refused call leaves the buffer
// as it was, and then writes straight into it. The inner appenders are shared, so the record inside
// the block and the block inside the snapshot are the same bytes that the smaller writers produce.
#include "zk/sim/movement_snapshot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "zk/base/crash.h"

namespace zk::sim {
namespace {

inline constexpr std::string_view kMovementBlockMagic = "ZKPM";
inline constexpr std::string_view kActorSnapshotMagic = "ZKPC";
// A health receipt whose `present` word holds this value does not exist; 0 and 1 are receipts that
// exist, of which only a set low bit carries its words.
inline constexpr std::uint32_t kAbsentReceiptMark = 2;

// Appends little-endian 32-bit words straight into the caller's buffer, a group at a time. The
// public writers check the room for the largest form before anything is written, and each group
// checks again that it stays inside, so that a slip in the sizes ends on the crash path rather
// than past the buffer. A snapshot is written every tick that a digest is taken, so a word costs
// one store here rather than a growth check per byte.
class SnapshotOut {
 public:
  explicit SnapshotOut(base::MutableBytes out) noexcept
      : begin_(out.data()), at_(out.data()), end_(out.data() + out.size()) {}

  // The values in order, each as the word of its value modulo 2^32.
  template <typename... Words>
  SnapshotOut& words(Words... values) {
    std::uint8_t* at = take(4 * sizeof...(Words));
    std::size_t i = 0;
    (store(at + 4 * i++, static_cast<std::uint32_t>(values)), ...);
    return *this;
  }
  template <typename Word, std::size_t N>
  SnapshotOut& word_array(const std::array<Word, N>& values) {
    std::uint8_t* at = take(4 * N);
    for (std::size_t i = 0; i < N; ++i) store(at + 4 * i, static_cast<std::uint32_t>(values[i]));
    return *this;
  }
  SnapshotOut& text(std::string_view s) {
    std::ranges::copy(s, take(s.size()));
    return *this;
  }
  SnapshotOut& raw(base::Bytes b) {
    std::ranges::copy(b, take(b.size()));
    return *this;
  }
  SnapshotOut& zeros(std::size_t n) {
    std::fill_n(take(n), n, std::uint8_t{0});
    return *this;
  }

  [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(at_ - begin_); }

 private:
  std::uint8_t* take(std::size_t n) {
    ZK_CHECK(static_cast<std::size_t>(end_ - at_) >= n,
             "a movement snapshot stays inside the room it checked");
    std::uint8_t* at = at_;
    at_ += n;
    return at;
  }
  static void store(std::uint8_t* at, std::uint32_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &v, 4);
    } else {
      for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }

  std::uint8_t* begin_;
  std::uint8_t* at_;
  std::uint8_t* end_;
};

void append_provider_entry(SnapshotOut& w, const ProviderEntry& e) {
  w.words(e.phase, e.sprite, e.rate, e.loop, e.divisor);
}

// The body sub-record leads, in the order that the body motion hands it over as one unit; the
// record's own first twelve words follow it.
void append_movement_record(SnapshotOut& w, const MovementRecord& m) {
  w.words(m.category, mode_code(m.mode), m.speed_scale);
  w.words(m.entry_word, m.entry_value, m.team, m.member);
  w.words(m.context_flag, m.probe_ground, m.landing_flag);
  w.words(m.entry_tail, m.holding);
  w.words(m.vy, m.x, m.y, m.vx);
  w.words(m.angle, m.angular_velocity, m.wake);
  w.words(m.body_mid[0], m.body_mid[1]);
  w.words(m.horizontal_scale, m.vertical_scale, m.tangent_scale);
  w.words(m.response, m.body_head[0], m.body_head[1], m.body_word);
  w.words(m.facing, m.body_active, m.body_held);
  w.words(m.spin_radius, m.percent_scale, m.gravity_factor, m.flags);
  w.words(m.body_tail);
  w.word_array(m.rest_words);

  w.words(m.motion_scale, m.fall_block, m.fast_jump_block, m.fall_extra, m.walk_left, m.walk_step,
          m.walk_cycle, m.walk_anchor, m.idle_extra, m.landing_speed, m.jump_kind, m.backflip);

  append_provider_entry(w, m.provider.current);
  for (const ProviderEntry& e : m.provider.queue) append_provider_entry(w, e);
  w.words(m.provider.queue_write, m.provider.queue_read);
}

void append_movement_block(SnapshotOut& w, const MatchActorSlot& slot) {
  // The request list never holds more than 64; a larger count read back is a broken slot.
  ZK_CHECK(slot.request_count <= kSlotRequestLimit, "actor request count stays within its 64 requests");

  w.text(kMovementBlockMagic).words(kMovementBlockVersion);
  append_movement_record(w, slot.movement);
  w.words(slot.jump_lock, slot.jump_boost, slot.context_byte);
  w.words(slot.receipt_words[0], slot.receipt_words[1]);

  // The table fills its entries from the front; those past its count are empty, whatever stale
  // values they hold.
  const MovementMetadataTable& table = slot.metadata;
  w.words(table.count);
  for (std::size_t i = 0; i < kMovementMetadataLimit; ++i) {
    if (i >= table.count) {
      w.zeros(20);
      continue;
    }
    const MovementResource& r = table.entries[i];
    w.words(1u, r.sprite, r.rate, r.loop, r.divisor);
  }

  // A flush clears only the `present` words, so an empty request is written as zeros rather than
  // with the words it last carried.
  w.words(slot.request_count);
  for (const ActorRequest& r : slot.requests) {
    if (r.present != 1) {
      w.zeros(20);
      continue;
    }
    w.words(1u, r.kind, r.a, r.b, r.value);
  }
}

// An optional value of the context words: its flag, then the value only when the flag's low bit
// says it is there.
void append_optional_word(SnapshotOut& w, std::uint32_t present, std::uint32_t value) {
  w.words(present, (present & 1) != 0 ? value : 0);
}

// A receipt's last word, the health after the damage, is derived from the health record and is
// left out.
void append_health_receipt(SnapshotOut& w, const HealthReceipt& r) {
  w.words(r.present);
  if ((r.present & 1) == 0) {
    w.zeros(20);
    return;
  }
  w.words(r.request_index, r.team, r.member, r.damage, r.flag);
}

// The words that the slot keeps after its mobility controls: the rope's angle (its phase coupling
// word) and the flag of its segment block, then words that nothing in this simulation uses, which
// are written as zeros.
std::array<std::uint32_t, kSlotClosingWords> slot_closing_words(const MatchActorSlot& slot) {
  return {static_cast<std::uint32_t>(slot.phase_coupling), slot.constraint_allocated, 0, 0, 0, 0, 0};
}

void append_actor_snapshot(SnapshotOut& w, const MatchActorSlot& slot) {
  w.text(kActorSnapshotMagic).words(kActorSnapshotVersion);
  append_movement_block(w, slot);

  const MobilityControls& c = slot.controls;
  w.words(c.up_hold, c.down_hold, c.up, c.down, c.right);
  w.words(slot.slope_word, slot.tilt_state);
  w.word_array(slot_closing_words(slot));
  w.word_array(slot.tool_words);
  w.raw(slot.motion_block);

  const ContextWords& x = slot.context;
  w.words(x.activation_word, x.tool_pose_word);
  append_optional_word(w, x.rope_coefficient_present, x.rope_coefficient);
  append_optional_word(w, x.context_present, x.context_value);
  append_optional_word(w, x.second_context_present, x.second_context_value);
  w.words(x.holding_flag, x.statistics_copy_word, x.context_tail_word);

  w.words(slot.health.bound);
  if (slot.health.bound != 1) return;
  const TumbetHealth& h = slot.health.record;
  w.words(h.health, h.damage_total, h.acknowledge_progress, h.acknowledged);
  w.words(h.effect_countdown, h.effect_accumulator, h.effect_speed);
  w.words(h.damage_guard, h.fall_variant);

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

}  // namespace

std::size_t actor_snapshot_capacity(const MatchActorSlot& slot) noexcept {
  return slot.health.bound == 1 ? kBoundActorSnapshotBytes : kActorSnapshotBytes;
}

std::expected<std::size_t, EncodingError> write_movement_record(const MovementRecord& record,
                                                                base::MutableBytes out) {
  if (auto room = check_snapshot_room(kMovementRecordBytes, out); !room) return std::unexpected(room.error());
  SnapshotOut w(out.first(kMovementRecordBytes));
  append_movement_record(w, record);
  ZK_CHECK(w.size() == kMovementRecordBytes, "the movement record takes 552 bytes");
  return w.size();
}

std::expected<std::size_t, EncodingError> write_movement_block(const MatchActorSlot& slot,
                                                               base::MutableBytes out) {
  if (auto room = check_snapshot_room(kMovementBlockBytes, out); !room) return std::unexpected(room.error());
  SnapshotOut w(out.first(kMovementBlockBytes));
  append_movement_block(w, slot);
  ZK_CHECK(w.size() == kMovementBlockBytes, "the movement block takes 2248 bytes");
  return w.size();
}

std::expected<std::size_t, EncodingError> write_actor_snapshot(const MatchActorSlot& slot,
                                                               base::MutableBytes out) {
  const std::size_t capacity = actor_snapshot_capacity(slot);
  if (auto room = check_snapshot_room(capacity, out); !room) return std::unexpected(room.error());
  // Only the room it asked for is written, whatever follows it in the caller's buffer.
  SnapshotOut w(out.first(capacity));
  append_actor_snapshot(w, slot);
  return w.size();
}

}  // namespace zk::sim
