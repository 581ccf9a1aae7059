// The return to idle, the entry of other targets and the get-up entry.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/prepared_movement.h"

namespace zk::sim {
namespace {

using test::actor_with_sprites;
using test::ScriptedEntry;
using test::slot_bytes;

// The context points at this object's own slot and entry, so a copied or moved Prepared would
// still refer to the original. Each test therefore builds its own in place.
struct Prepared {
  MatchActorSlot slot = actor_with_sprites(1, 2, {103, 274, 342});
  ScriptedEntry entry;
  MovementContext context;
  Prepared() {
    context.slot = &slot;
    context.entry = &entry;
  }
  // Changes the slot's movement only. A test must call this before it copies the record that it
  // passes to the step, or the copy keeps the old mode and sprite.
  void playing(std::uint32_t sprite, std::uint32_t mode) {
    slot.movement.provider.current = ProviderEntry{100, sprite, 65536, 0, 1};
    slot.movement.mode = MovementMode{mode};
  }
  // Reads only the entries below request_count, in append order, so words left over past the count
  // never show up in a comparison.
  std::vector<std::uint32_t> kinds() const {
    std::vector<std::uint32_t> out;
    for (std::uint64_t i = 0; i < slot.request_count; ++i) out.push_back(slot.requests[i].kind);
    return out;
  }
};

// Sprite 37 is not among the three supplied sprites, yet the return succeeds, so these modes reach
// idle without a metadata lookup for it.
TEST(SimPreparedMovement, IdleAllowedFrom) {
  for (std::uint32_t mode : {101u, 108u, 114u, 116u, 118u, 119u, 126u}) {
    Prepared p;
    p.playing(37, mode);
    MovementRecord m = p.slot.movement;
    EXPECT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value()) << mode;
    EXPECT_EQ(m.mode, MovementMode::kIdle);
  }
  // The error names the mode being left first and the target second; 101 is the number of idle.
  for (std::uint32_t mode : {115u, 117u, 127u}) {
    Prepared p;
    p.playing(37, mode);
    MovementRecord m = p.slot.movement;
    EXPECT_EQ(advance_prepared_movement(p.context, m, MovementMode::kIdle).error(),
              PreparedServiceError::unavailable_entry(mode, 101));
  }
  // The mode itself permits the return here; the nonzero entry tail alone blocks it, and its value
  // appears in the message in hexadecimal.
  Prepared tail;
  tail.slot.movement.entry_tail = 5;
  MovementRecord m = tail.slot.movement;
  EXPECT_EQ(advance_prepared_movement(tail.context, m, MovementMode::kIdle).error().message(),
            "unavailable prepared entry tail +0x22c=0x5");
}

TEST(SimPreparedMovement, PutAwayAnimation) {
  {
    // Sprite 100 is replaced by 103, which the metadata must supply. Compared with the next case,
    // the change of sprite adds requests 2 and 3 between 10 and 7.
    Prepared p;
    p.playing(100, 103);
    MovementRecord m = p.slot.movement;
    ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value());
    EXPECT_EQ(m.provider.current.sprite, 103u);
    EXPECT_EQ(p.kinds(), (std::vector<std::uint32_t>{1, 10, 2, 3, 7, 8}));
  }
  {
    // With receipt word 1 set, sprite 271 stays and requests 2 and 3 are absent.
    Prepared p;
    p.playing(271, 103);
    p.slot.receipt_words[1] = 1;
    MovementRecord m = p.slot.movement;
    ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value());
    EXPECT_EQ(m.provider.current.sprite, 271u);
    EXPECT_EQ(p.kinds(), (std::vector<std::uint32_t>{1, 10, 7, 8}));
  }
  {
    // The same sprite without the receipt word changes to 274, so that word alone decides between
    // the two outcomes.
    Prepared p;
    p.playing(271, 103);
    MovementRecord m = p.slot.movement;
    ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value());
    EXPECT_EQ(m.provider.current.sprite, 274u);
  }
  {
    // A sprite without a put-away animation keeps its whole provider state, including the phase,
    // not just the sprite number.
    Prepared p;
    p.playing(37, 103);
    MovementRecord m = p.slot.movement;
    ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value());
    EXPECT_EQ(m.provider, p.slot.movement.provider);
  }
}

TEST(SimPreparedMovement, CapacityRefusalLeavesNoTrace) {
  Prepared p;
  p.playing(37, 114);
  p.slot.movement.category = 12;
  // Sixty requests still fit, but the return needs more entries than remain. It must then undo
  // whatever it had appended, which the byte comparison below checks.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(p.slot.append_request(25, 0, 0, 0));
  const auto before = slot_bytes(p.slot);
  MovementRecord m = p.slot.movement;
  EXPECT_EQ(advance_prepared_movement(p.context, m, MovementMode::kIdle).error().message(),
            "movement request capacity exceeded");
  EXPECT_EQ(slot_bytes(p.slot), before);
  EXPECT_EQ(m, p.slot.movement);
  // A missing put-away sprite is refused the same way.
  Prepared missing;
  // A zero count hides the supplied entries, so the lookup of sprite 103, 0x67 in the message,
  // fails.
  missing.slot.metadata.count = 0;
  missing.playing(100, 103);
  const auto before_missing = slot_bytes(missing.slot);
  MovementRecord mm = missing.slot.movement;
  EXPECT_EQ(advance_prepared_movement(missing.context, mm, MovementMode::kIdle).error().message(),
            "movement metadata resource 0x67 is not supplied");
  EXPECT_EQ(slot_bytes(missing.slot), before_missing);
}

TEST(SimPreparedMovement, IdleResetsTransientWords) {
  Prepared p;
  p.playing(37, 122);
  MovementRecord& r = p.slot.movement;
  r.entry_word = 3;
  r.entry_value = 9;
  r.percent_scale = 100;
  // 52428 is about 0.8 in 16.16 fixed point; the return sets the scale back to 65536, which is
  // 1.0.
  r.speed_scale = 52428;
  r.landing_speed = 5;
  r.fall_extra = 4;
  MovementRecord m = r;
  ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kIdle).has_value());
  EXPECT_EQ(m.entry_word, 0u);
  EXPECT_EQ(m.entry_value, 0u);
  EXPECT_EQ(m.percent_scale, 0);
  EXPECT_EQ(m.speed_scale, 65536);
  EXPECT_EQ(m.landing_speed, 0);
  EXPECT_EQ(m.fall_extra, 0);
  EXPECT_EQ(m.probe_ground, 1);
  EXPECT_EQ(p.kinds(), (std::vector<std::uint32_t>{1, 6, 10, 7, 8}));
  // The old entry value 9 travels in the request of kind 6 before the record's own copy is
  // cleared. Clearing it first would lose the value.
  EXPECT_EQ(p.slot.requests[1].a, 9u);
}

TEST(SimPreparedMovement, OtherTargetsGoThroughTheEntry) {
  Prepared p;
  p.entry.refused = {MovementMode::kJumpWindUp};
  MovementRecord m = p.slot.movement;
  // The accepted entry leaves mode 123 in m, and the second call starts from there, which is why
  // its error reads 123 to 117.
  ASSERT_TRUE(advance_prepared_movement(p.context, m, MovementMode::kFalling).has_value());
  EXPECT_EQ(m.mode, MovementMode::kFalling);
  const auto before = slot_bytes(p.slot);
  EXPECT_EQ(advance_prepared_movement(p.context, m, MovementMode::kJumpWindUp).error(),
            PreparedServiceError::unavailable_entry(123, 117));
  EXPECT_EQ(slot_bytes(p.slot), before);
}

// The generator must advance only when a pose is really drawn, since an extra draw would shift the
// values that later draws return.
TEST(SimPreparedMovement, GetUpDrawsAPoseOnlyAfterALanding) {
  Prepared p;
  EngineRandom r{0};
  MovementRecord m = p.slot.movement;
  ASSERT_TRUE(enter_get_up(m, p.context, MovementMode::kGettingUp, &r).has_value());
  EXPECT_FALSE(p.entry.calls.back().voice_drawn);
  EXPECT_EQ(r.state, 0u);
  m.landing_flag = 1;
  ASSERT_TRUE(enter_get_up(m, p.context, MovementMode::kGettingUp, &r).has_value());
  EXPECT_TRUE(p.entry.calls.back().voice_drawn);
  // From seed 0 the draw is 1013904223, whose low byte is 95; 95 mod 6 is 5, and adding 11 gives
  // 16.
  EXPECT_EQ(p.entry.calls.back().voice_sound, (1013904223u & 0xFFu) % 6u + 11u);
  EXPECT_EQ(r.state, 1013904223u);
}

TEST(SimPreparedMovement, ToolIdleUsesTheCallersProvider) {
  Prepared p;
  p.playing(100, 104);
  // Rate 777 differs from the 65536 already playing, so finding it in the record shows that the
  // caller's entry was taken over.
  IdleProviderChoice choice{true, ProviderEntry{0, 103, 777, 1, 3}};
  MovementRecord m = p.slot.movement;
  ASSERT_TRUE(return_tool_to_idle(m, 0, choice, p.context).has_value());
  EXPECT_EQ(m.provider.current.rate, 777);
  EXPECT_EQ(m.mode, MovementMode::kIdle);
}

}  // namespace
}  // namespace zk::sim
