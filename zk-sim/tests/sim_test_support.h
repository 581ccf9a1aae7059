// Shared helpers of the simulation tests: planes drawn from text rows, a scripted movement entry,
// and a field-by-field serialisation of slots (no padding bytes) for byte-for-byte comparisons
// and digests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement.h"

namespace zk::sim::test {

// Whole pixels in the 16.16 fixed point of positions and speeds.
inline constexpr std::int32_t px(std::int32_t whole) {
  // Multiplies instead of shifting, so px(-1) is plainly -65536. The argument must lie in -32768
  // to 32767, since px(32768) would overflow the signed 32-bit product.
  return whole * 65536;
}

// Owns plane bytes drawn from rows of '#' (set) and '.' (clear).
struct OwnedPlane {
  std::vector<std::uint8_t> bytes;
  PlaneLayout layout{};

  // The view borrows the pointer to bytes, so this object must outlive it and bytes must not be
  // reallocated while it is in use.
  [[nodiscard]] FootprintView view() const {
    FootprintView v;
    v.plane = BitPlane{bytes.data(),   bytes.size(),   layout.clip_x0, layout.clip_y0,
                       layout.clip_x1, layout.clip_y1, layout.stride,  layout.valid_len};
    v.width = layout.width;
    v.height = layout.height;
    return v;
  }
  // Ors one bit into the row, with the lowest bit of a byte as its leftmost pixel: x = 10 goes to
  // byte 1 of its row with mask 0x04. The point must lie inside the plane.
  void set(int x, int y) {
    bytes[static_cast<std::size_t>(y) * layout.stride + static_cast<std::size_t>(x) / 8] |=
        static_cast<std::uint8_t>(1u << (x % 8));
  }
};

inline OwnedPlane blank_plane(std::uint16_t width, std::uint16_t height) {
  OwnedPlane p;
  // The layout is dereferenced without a test, so the dimensions have to be ones that
  // monochrome_plane_layout accepts.
  p.layout = *monochrome_plane_layout(width, height);
  p.bytes.assign(p.layout.valid_len, 0);
  return p;
}

inline OwnedPlane plane_from_rows(const std::vector<std::string>& rows) {
  // The first row fixes the width, so rows must not be empty and no later row may be longer. A
  // shorter row leaves its remaining pixels clear.
  OwnedPlane p =
      blank_plane(static_cast<std::uint16_t>(rows[0].size()), static_cast<std::uint16_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') p.set(static_cast<int>(x), static_cast<int>(y));
    }
  }
  return p;
}

inline OwnedPlane filled_plane(std::uint16_t width, std::uint16_t height) {
  // Pixels are set one at a time instead of filling the bytes, so the padding bits right of the
  // width stay clear: a row 6 pixels wide has 0x3F in its first byte.
  OwnedPlane p = blank_plane(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.set(x, y);
  return p;
}

// A movement entry that sets the mode, journals kinds 1 and 7 and records what it was asked; it
// refuses the targets in `refused`.
class ScriptedEntry : public MovementEntry {
 public:
  std::vector<MovementMode> refused;
  struct Call {
    MovementMode target;
    bool voice_drawn;
    std::uint32_t voice_sound;
  };
  std::vector<Call> calls;

  std::expected<std::uint32_t, PreparedServiceError> enter_movement_mode(MovementRecord& record,
                                                                         MovementMode target, std::uint32_t,
                                                                         bool voice_drawn,
                                                                         std::uint32_t voice_sound,
                                                                         MovementContext& context) override {
    // The call is recorded before the refusal check, so refused targets appear in calls as well.
    calls.push_back({target, voice_drawn, voice_sound});
    for (MovementMode r : refused) {
      if (r == target) {
        // The error carries the mode held before the call, and the record is left as it was.
        return std::unexpected(
            PreparedServiceError::unavailable_entry(mode_code(record.mode), mode_code(target)));
      }
    }
    // The second request is attempted only when the first was accepted, and the mode is assigned
    // after both. On a full journal the mode therefore stays unchanged. The context must carry a
    // slot.
    if (!context.slot->append_request(1, context.captured_sprite,
                                      static_cast<std::uint32_t>(context.captured_phase), 0) ||
        !context.slot->append_request(7, record.team, record.member, mode_code(target))) {
      return std::unexpected(PreparedServiceError::request_capacity());
    }
    record.mode = target;
    return context.slot->receipt_words[0];
  }
};

// Appends values in a fixed order and width. Reordering the calls changes every digest taken from
// the bytes, and a field that is not written here cannot make two slots compare unequal.
class Serializer {
 public:
  std::vector<std::uint8_t> bytes;
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u32(std::uint32_t v) {
    // Lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) {
    // Low word before high word, which gives the same bytes as one 8-byte little-endian value.
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void entry(const ProviderEntry& e) {
    i32(e.phase);
    u32(e.sprite);
    i32(e.rate);
    u32(e.loop);
    i32(e.divisor);
  }
  void record(const MovementRecord& m) {
    for (std::int32_t v : {m.motion_scale, m.fall_block, m.fast_jump_block, m.fall_extra, m.walk_left,
                           m.walk_step, m.walk_cycle, m.walk_anchor, m.idle_extra, m.landing_speed,
                           m.jump_kind, m.backflip, m.body_head[0], m.body_head[1], m.x, m.y}) {
      i32(v);
    }
    // The mode goes out as its numeric code, so the size of the enum type has no effect on the
    // stream.
    for (std::uint32_t v : {m.category, mode_code(m.mode)}) u32(v);
    i32(m.speed_scale);
    for (std::uint32_t v : {m.entry_word, m.entry_value, m.team, m.member}) u32(v);
    for (std::int32_t v : {m.context_flag, m.probe_ground, m.landing_flag}) i32(v);
    for (std::uint32_t v : {m.entry_tail, m.holding}) u32(v);
    for (std::int32_t v : {m.vy, m.vx, m.angle, m.angular_velocity, m.wake, m.body_mid[0], m.body_mid[1],
                           m.horizontal_scale, m.vertical_scale, m.tangent_scale, m.response}) {
      i32(v);
    }
    u32(m.body_word);
    for (std::int32_t v :
         {m.facing, m.body_active, m.body_held, m.spin_radius, m.percent_scale, m.gravity_factor})
      i32(v);
    u32(m.flags);
    for (std::int32_t v : {m.body_tail, m.rest_words[0], m.rest_words[1], m.rest_words[2]}) i32(v);
    // The whole queue is written, not just the part between the read and write indexes, so
    // leftovers in consumed entries count as differences.
    for (const ProviderEntry& e : m.provider.queue) entry(e);
    entry(m.provider.current);
    u32(m.provider.queue_write);
    u32(m.provider.queue_read);
  }
  void slot(const MatchActorSlot& s) {
    // Every request entry is written whether or not it is marked present, which also makes stale
    // words in unused entries visible.
    for (const ActorRequest& r : s.requests) {
      for (std::uint32_t v : {r.present, r.kind, r.a, r.b, r.value}) u32(v);
    }
    u32(s.metadata.count);
    // Writes the full table regardless of count, which keeps the offsets of all later fields the
    // same for every slot.
    for (const MovementResource& r : s.metadata.entries) {
      u32(r.sprite);
      i32(r.rate);
      u32(r.loop);
      i32(r.divisor);
    }
    record(s.movement);
    u32(s.cheat_word);
    u32(s.jump_lock);
    u64(s.request_count);
    u32(s.receipt_words[0]);
    u32(s.receipt_words[1]);
    i32(s.slope_word);
    i32(s.tilt_state);
    u32(s.context_byte);
    u32(s.jump_boost);
    u32(s.health.bound);
    const TumbetHealth& h = s.health.record;
    i32(h.health);
    for (std::uint32_t v :
         {h.damage_total, h.acknowledge_progress, h.acknowledged, h.effect_countdown, h.effect_accumulator}) {
      u32(v);
    }
    i32(h.effect_speed);
    u32(h.damage_guard);
    u32(h.fall_variant);
    for (const HealthReceipt& r : s.health_receipts) {
      for (std::uint32_t v : {r.present, r.request_index, r.team, r.member, r.damage, r.flag, r.health_after})
        u32(v);
    }
    for (std::uint8_t b : s.motion_block) u8(b);
    for (std::uint32_t v : s.tool_words) u32(v);
    const ContextWords& c = s.context;
    for (std::uint32_t v :
         {c.rope_coefficient_present, c.rope_coefficient, c.context_present, c.context_value,
          c.second_context_present, c.second_context_value, c.activation_word, c.tool_pose_word,
          c.holding_flag, c.statistics_copy_word, c.context_tail_word}) {
      u32(v);
    }
    i32(s.controls.up_hold);
    i32(s.controls.down_hold);
    u32(s.controls.up);
    u32(s.controls.down);
    u32(s.controls.right);
  }
};

inline std::vector<std::uint8_t> slot_bytes(const MatchActorSlot& s) {
  Serializer out;
  out.slot(s);
  return out.bytes;
}

inline std::uint64_t fnv1a64(const std::vector<std::uint8_t>& bytes) {
  // FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64. Empty input
  // returns this starting value.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// A new actor with a metadata table holding the given sprites (rate 1.0, divisor 1, no loop).
inline MatchActorSlot actor_with_sprites(std::uint32_t team, std::uint32_t member,
                                         std::initializer_list<std::uint32_t> sprites) {
  MatchActorSlot s = new_actor_slot(team, member, 100, 100 << 16, 200 << 16);
  for (std::uint32_t sprite : sprites) {
    // Count is both the next free index and the running total, so the table keeps the order of the
    // list. The list must fit into entries.
    s.metadata.entries[s.metadata.count] = MovementResource{sprite, 65536, 0, 1};
    ++s.metadata.count;
  }
  return s;
}

}  // namespace zk::sim::test
