// A scripted movement sequence on a generated landscape: a tumbet walks, jumps, backflips, falls
// onto the ground, swings on the ninja rope and has a crater cut under it while it rests. The slot
// and the terrain after the crater are serialised field by field and hashed, so that every build
// type has to reproduce the same movement bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/body_motion.h"
#include "zk/sim/crater.h"
#include "zk/sim/launch.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/rope.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_math.h"

namespace zk::sim {
namespace {

using M = MovementMode;

using test::px;

constexpr std::int32_t kFootWidth = 10;
constexpr std::int32_t kFootHeight = 16;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 696;
constexpr std::int32_t kGravity = (0.15_fx).raw();

// The digest of the whole script: every tick's mode, position and velocity, the slot at the end,
// the terrain, backdrop and colour planes after the crater, and the random state.
constexpr std::uint64_t kScriptDigest = 0x1ec65996efd88974ull;

// Places the actor wherever the rope asks; the swing itself tests the terrain.
class OpenPlacement final : public ConstraintPlacement {
 public:
  bool place_actor(MatchActorSlot& slot, std::uint64_t, std::int32_t x, std::int32_t y) override {
    slot.movement.x = x;
    slot.movement.y = y;
    return true;
  }
};

// The landscape, its footprint and the one tumbet the script moves.
struct Script {
  std::vector<std::uint8_t> terrain;
  PlaneLayout layout{};
  std::vector<std::uint8_t> foot;
  std::unique_ptr<ActorSlotArray> slots = std::make_unique<ActorSlotArray>();
  std::size_t index = 5;
  EngineRandom random{0x2468ACE};
  std::uint32_t tick = 0;
  test::Serializer trail;        // the mode, position and velocity after every tick
  std::uint32_t modes_seen = 0;  // bit (mode - 101) for every mode a tick ended in
  bool fall_block_seen = false;

  MatchActorSlot& slot() { return (*slots)[index]; }

  MoverCollisionView view() {
    MoverCollisionView v;
    v.terrain = BitPlane{terrain.data(), terrain.size(), layout.clip_x0, layout.clip_y0,
                         layout.clip_x1, layout.clip_y1, layout.stride,  layout.valid_len};
    FootprintView f;
    f.plane = BitPlane{foot.data(), foot.size(), 0, 0, kFootWidth, kFootHeight, 4, foot.size()};
    f.width = kFootWidth;
    f.height = kFootHeight;
    v.footprint = f;
    v.offset_x = -kFootWidth / 2;
    v.offset_y = -(kFootHeight - 1);
    v.category_mask = 0xFFFFFFFFu;
    v.x = slot().movement.x;
    v.y = slot().movement.y;
    return v;
  }
  bool blocked(std::int32_t x, std::int32_t y) { return mover_blocked_at(view(), x, y).value(); }
  bool on_ground() {
    const MovementRecord& m = slot().movement;
    return !blocked(m.x, m.y) && blocked(m.x, m.y + px(1));
  }
  // The first height from the top at which the tumbet stands on ground in column x.
  std::int32_t ground_at(std::int32_t x) {
    for (std::int32_t y = kFootHeight; y < kHeight - 2; ++y) {
      if (!blocked(px(x), px(y)) && blocked(px(x), px(y + 1))) return y;
    }
    return -1;
  }
};

// One game tick of the tumbet: its movement tick with the inputs, then its body motion. The
// journal takes the requests after every tick, so the list starts empty each time.
::testing::AssertionResult step(Script& s, std::vector<std::uint32_t> inputs = {}) {
  MatchActorSlot& slot = s.slot();
  slot.request_count = 0;
  const auto moved = tick_tumbet_movement(slot, s.view(), inputs, &s.random, true, true);
  if (!moved) return ::testing::AssertionFailure() << "tick " << s.tick << ": " << moved.error().message();
  slot.request_count = 0;
  BodyMotionWorld world;
  world.overlap.view = s.view();
  BodyBinding binding;
  binding.tick = ++s.tick;
  binding.step_tick = s.tick;
  binding.waterline = kHeight + 100;
  binding.force_y = kGravity;
  binding.slot = static_cast<std::uint32_t>(s.index);
  binding.context = slot.context_byte;
  world.rope.limits = RopeLimits{1, (0.1_fx).raw()};
  const auto body = step_static_terrain_body(slot, world, BodyContactValue{}, binding, s.random, true);
  if (!body) return ::testing::AssertionFailure() << "body " << s.tick << ": " << body.error().message();
  const MovementRecord& m = slot.movement;
  s.trail.u32(mode_code(m.mode));
  s.modes_seen |= 1u << (mode_code(m.mode) - mode_code(M::kIdle));
  s.fall_block_seen = s.fall_block_seen || m.fall_block != 0;
  for (std::int32_t v : {m.x, m.y, m.vx, m.vy}) s.trail.i32(v);
  return ::testing::AssertionSuccess();
}

// Ticks through the wind-up until the tumbet leaves the ground in the jump; `wound_up` is the
// record of the last tick before the take-off.
::testing::AssertionResult take_off(Script& s, MovementRecord& wound_up) {
  for (int i = 0; i < 60; ++i) {
    wound_up = s.slot().movement;
    if (auto r = step(s); !r) return r;
    if (s.slot().movement.mode == M::kJumpInAir) {
      if (s.on_ground()) return ::testing::AssertionFailure() << "jumping on the ground";
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no take-off";
}

// Enters `target` through the game's movement entry, as the tool that binds the tumbet would.
::testing::AssertionResult enter(Script& s, M target) {
  MatchActorSlot& slot = s.slot();
  slot.request_count = 0;
  MovementRecord record = slot.movement;
  MovementContext context;
  context.slot = &slot;
  context.view = s.view();
  context.capture(record);
  const auto entered = enter_movement_mode(record, target, slot.context_byte, false, 0, context);
  if (!entered) return ::testing::AssertionFailure() << entered.error().message();
  slot.movement = record;
  return ::testing::AssertionSuccess();
}

// Ticks without input until the tumbet stands idle again, at most `limit` ticks.
::testing::AssertionResult settle(Script& s, std::uint32_t limit) {
  for (std::uint32_t i = 0; i < limit; ++i) {
    if (auto r = step(s); !r) return r;
    if (s.slot().movement.mode == M::kIdle && s.slot().movement.vx == 0 && s.slot().movement.vy == 0)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "still moving in mode " << mode_code(s.slot().movement.mode);
}

void run_script(std::uint64_t& digest) {
  Script s;
  terrain::IndexedImage colour{std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 0), kWidth, kHeight};
  ASSERT_TRUE(terrain::generate_outline(colour, terrain::shape_parameters(0x1E240, 40, 70), 0, nullptr));
  const terrain::OneBitPlane plane = terrain::indexed_to_plane(colour);
  s.layout = *monochrome_plane_layout(kWidth, kHeight);
  EXPECT_EQ(s.layout.stride, terrain::plane_row_bytes(kWidth));
  s.terrain = plane.bytes;
  EXPECT_EQ(s.terrain.size(), s.layout.valid_len);
  s.foot.assign(4 * kFootHeight, 0);
  for (std::int32_t r = 0; r < kFootHeight; ++r) {
    s.foot[static_cast<std::size_t>(r) * 4] = 0xFF;
    s.foot[static_cast<std::size_t>(r) * 4 + 1] = 0x03;
  }
  s.slots->fill(vacant_actor_slot());
  const std::int32_t start_x = 700;
  const std::int32_t start_y = s.ground_at(start_x);
  EXPECT_GT(start_y, 0);
  s.slot() = new_actor_slot(1, 2, 100, px(start_x), px(start_y));
  MatchActorSlot& slot = s.slot();
  MovementRecord& m = slot.movement;
  for (std::uint32_t sprite :
       {kSpriteWalking, kSpriteFalling, kSpriteFastFall, kSpriteJumpWindUp, kSpriteJump, kSpriteBackflip,
        kSpriteJumpLanding, kSpriteJumpLandingHard, kSpriteJumpApex, kSpriteJumpDescent, kSpriteFlying,
        kSpriteLanded, kSpriteGetUp, kSpriteGetUpFast, kSpriteGetUpVoiced}) {
    slot.metadata.entries[slot.metadata.count++] = MovementResource{sprite, 20 * 65536, 1, 10};
  }
  slot.context_byte = 3;
  m.facing = 1;
  EXPECT_TRUE(s.on_ground());
  ASSERT_TRUE(settle(s, 50));

  // Walk to the right.
  const std::int32_t walk_from = m.x;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(step(s, {kInputWalkRight}));
  ASSERT_TRUE(settle(s, 100));
  EXPECT_GT(m.x, walk_from);
  EXPECT_TRUE(s.on_ground());

  // A forward jump: airborne, then down on the ground again.
  ASSERT_TRUE(step(s, {kInputForwardJump}));
  MovementRecord wound_up;
  ASSERT_TRUE(take_off(s, wound_up));
  EXPECT_EQ(wound_up.mode, M::kJumpWindUp);
  EXPECT_EQ(wound_up.jump_kind, 1);
  const std::int32_t forward_angle = apply_jump_launch(wound_up, slot.jump_boost);
  EXPECT_EQ(wound_up.vx, m.vx);
  EXPECT_EQ(wound_up.vy + kGravity, m.vy);
  // One forward jump leaves at 60 degrees along the facing; the body step has added one tick of
  // gravity.
  EXPECT_EQ(m.vx, 147469);
  EXPECT_EQ(m.vy, -255388 + kGravity);
  EXPECT_EQ(m.backflip, 0);
  EXPECT_EQ(forward_angle, 10922);  // 60 degrees in 65,536ths of a turn
  ASSERT_TRUE(settle(s, 200));
  EXPECT_TRUE(s.on_ground());

  // A backflip.
  ASSERT_TRUE(step(s, {kInputVerticalJump, kInputVerticalJump}));
  ASSERT_TRUE(take_off(s, wound_up));
  EXPECT_EQ(wound_up.backflip, 1);
  const std::int32_t backflip_angle = apply_jump_launch(wound_up, slot.jump_boost);
  EXPECT_EQ(wound_up.vx, m.vx);
  EXPECT_EQ(wound_up.vy + kGravity, m.vy);
  EXPECT_EQ(backflip_angle, 15728);  // 86.4 degrees in 65,536ths of a turn
  // 86.4 degrees against the facing with one and a half times the speeds.
  EXPECT_EQ(m.vx, -27802);
  EXPECT_EQ(m.vy, -441490 + kGravity);
  EXPECT_EQ(m.backflip, 1);
  ASSERT_TRUE(settle(s, 200));
  EXPECT_TRUE(s.on_ground());

  // Dropped from 60 pixels above the ground elsewhere, it lands on the generated terrain.
  const std::int32_t fall_x = 1100;
  const std::int32_t fall_ground = s.ground_at(fall_x);
  EXPECT_GT(fall_ground, 80);
  m.x = px(fall_x);
  m.y = px(fall_ground - 60);
  ASSERT_TRUE(enter(s, M::kFalling));
  m.vy = (0.5_fx).raw();
  ASSERT_TRUE(settle(s, 200));
  EXPECT_TRUE(s.on_ground());
  EXPECT_EQ(m.y >> 16, fall_ground);

  // The ninja rope from 64 pixels straight above, shortened to 40, and a swing.
  OpenPlacement placement;
  const ConstraintContext rope{s.slots.get(), s.index, &placement};
  const std::int32_t anchor_x = m.x;
  const std::int32_t anchor_y = m.y - px(64);
  EXPECT_FALSE(s.blocked(anchor_x, anchor_y - px(8)));
  m.y -= px(8);
  const ProviderEntry rope_pose[] = {{0, kSpriteRopeIdle, 20 * 65536, 1, 10}};
  ASSERT_TRUE(start_movement_provider(slot, M::kMobilityPose, false, rope_pose, ProviderContext{}));
  EXPECT_EQ(slot.context.rope_coefficient_present, 1u);
  EXPECT_EQ(project_onto_constraint(rope, anchor_x, anchor_y - px(8)), true);
  EXPECT_EQ(slot.tool_words[3], 64u / 8u + 1u);
  EXPECT_EQ(adjust_constraint_length(rope, px(40)), true);
  EXPECT_EQ(slot.tool_words[3], 6u);
  EXPECT_EQ(slot.tool_words[2], static_cast<std::uint32_t>(px(40)));
  EXPECT_EQ(m.y, anchor_y - px(8) + px(40));
  m.vx = px(3);
  std::int32_t highest = m.y;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(step(s));
    EXPECT_EQ(m.mode, M::kMobilityPose);
    EXPECT_EQ(m.entry_word, 1u);
    // The swing keeps the tumbet on the rope's end, 40 pixels from the anchor.
    const double dx = (m.x - anchor_x) / 65536.0;
    const double dy = (m.y - (anchor_y - px(8))) / 65536.0;
    EXPECT_NEAR(dx * dx + dy * dy, 1600.0, 80.0) << i;
    highest = std::min(highest, m.y);
  }
  // It swung up to the side and came back down.
  EXPECT_LT(highest, anchor_y - px(8) + px(30));
  EXPECT_GT(m.y, highest);
  ASSERT_TRUE(write_constraint_field(rope, RopeField::kAttached, 0));
  EXPECT_EQ(m.entry_word, 0u);
  const ProviderEntry idle_pose[] = {{0, kSpriteFalling, 20 * 65536, 1, 10}};
  ASSERT_TRUE(start_movement_provider(slot, M::kIdle, false, idle_pose));
  ASSERT_TRUE(settle(s, 300));
  EXPECT_TRUE(s.on_ground());

  // A crater of power 40 just under the resting tumbet's feet, with the generated colours.
  std::vector<std::uint8_t> backdrop(s.layout.valid_len, 0);
  std::array<std::uint8_t, kBackdropTextureBytes> texture{};
  for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(200 + i % 7);
  BlastPlanes planes{WritableBitPlane::over(s.layout, s.terrain), WritableBitPlane::over(s.layout, backdrop),
                     ColourPlane{colour.pixels.data(), colour.pixels.size(), 0, 0, kWidth, kHeight, kWidth},
                     texture, 9};
  const auto solid_under_feet = [&] {
    int count = 0;
    for (std::int32_t y = (m.y >> 16) + 1; y <= (m.y >> 16) + 12; ++y) {
      for (std::int32_t x = (m.x >> 16) - kFootWidth / 2; x < (m.x >> 16) + kFootWidth / 2; ++x)
        count += plane_bit_at(s.view().terrain, x, y) ? 1 : 0;
    }
    return count;
  };
  const int solid_before = solid_under_feet();
  EXPECT_GT(solid_before, 0);
  const std::int32_t rest_y = m.y;
  EXPECT_EQ(procedural_crater(planes, m.x, m.y + px(4), 40), crater_shape(40));
  EXPECT_LT(solid_under_feet(), solid_before);
  EXPECT_FALSE(s.on_ground());
  // The sleeping body notices the missing ground at its next check and drops into the crater.
  for (int i = 0; i < 40 && m.y == rest_y; ++i) ASSERT_TRUE(step(s));
  EXPECT_GT(m.y, rest_y);
  ASSERT_TRUE(settle(s, 300));
  EXPECT_TRUE(s.on_ground());
  EXPECT_GT(m.y, rest_y);

  // The script reaches none of the branches a match must not depend on: no tick ended in a fast
  // fall, an aiming or tool mode, no fall was held back, and no rope was lengthened.
  EXPECT_EQ(s.modes_seen & (1u << (mode_code(M::kFastFall) - mode_code(M::kIdle))), 0u);
  for (std::uint32_t code = mode_code(M::kAiming); code <= mode_code(M::kToolPose); ++code)
    EXPECT_EQ(s.modes_seen & (1u << (code - mode_code(M::kIdle))), 0u) << code;
  EXPECT_FALSE(s.fall_block_seen);

  test::Serializer out;
  out.bytes = s.trail.bytes;
  out.slot(slot);
  for (std::uint8_t b : s.terrain) out.u8(b);
  for (std::uint8_t b : backdrop) out.u8(b);
  for (std::uint8_t b : colour.pixels) out.u8(b);
  out.u32(s.random.state);
  digest = test::fnv1a64(out.bytes);
}

TEST(MovementGolden, ScriptedSequenceDigest) {
  std::uint64_t digest = 0;
  ASSERT_NO_FATAL_FAILURE(run_script(digest));
  EXPECT_EQ(digest, kScriptDigest) << std::hex << "0x" << digest;
  std::uint64_t again = 0;
  ASSERT_NO_FATAL_FAILURE(run_script(again));
  EXPECT_EQ(again, digest);
}

}  // namespace
}  // namespace zk::sim
