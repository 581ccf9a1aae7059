// The walking preview's step over its contact holders: the idle step, the first step and the
// reversal, the climb of eight pixels and the block at nine, the seven-pixel step down, the hand-off
// when no ground lies within reach, bodies that already touch the walker, the checks of the control
// value and the holders, and the airborne walker's terrain contact check.
#include "zk/scene_preview/walk_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "scene_preview_fixture.h"

namespace zk::scene_preview::walk_step_tests {
namespace {

using walk_preview::WalkingPreviewError;
using WalkError = WalkingPreviewError::Kind;

constexpr std::int32_t kPx = 65536;

// A one-bit plane of `width` × `height` pixels whose set pixels are those for which `solid` holds.
struct TestPlane {
  std::vector<std::uint8_t> bytes;
  terrain::PlaneLayout layout;

  // The layout is needed first because it decides the number of bytes. Pixel x is bit x % 8 of
  // byte x / 8 in its row, lowest bit first: x = 10 sets bit 2 of byte 1, the value 4. Rows start
  // layout.stride bytes apart.
  TestPlane(std::uint16_t width, std::uint16_t height, const std::function<bool(int, int)>& solid)
      : layout(*terrain::monochrome_plane_layout(width, height)) {
    bytes.assign(layout.valid_len, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (solid(x, y))
          bytes[std::size_t(y) * layout.stride + std::size_t(x) / 8] |= std::uint8_t(1u << (x % 8));
  }
  // The view points at this object's bytes, so the plane has to outlive it and its bytes must not
  // be resized meanwhile.
  [[nodiscard]] sim::FootprintView view() const {
    return sim::FootprintView{sim::BitPlane{bytes.data(), bytes.size(), layout.clip_x0, layout.clip_y0,
                                            layout.clip_x1, layout.clip_y1, layout.stride, layout.valid_len},
                              layout.width, layout.height, 0};
  }
};

walk_preview::WalkPreviewState walker_at(int x, int y) {
  auto state =
      walk_preview::prepare_walking_frames(test::walk_sprite(), test::footprint_image(), x * kPx, y * kPx);
  EXPECT_TRUE(state.has_value()) << (state ? "" : state.error().message());
  return std::move(*state);
}

// Ground from row `ground` (where x >= `from`: row `ground_after`) on a 256 × 128 plane at the origin.
struct Ground {
  TestPlane plane;
  std::vector<WalkContactHolder> holders;
  explicit Ground(const std::function<bool(int, int)>& solid) : plane(256, 128, solid) {
    // The plane is filled before this body runs, so the holder is made from finished ground. At
    // origin (0, 0) a plane pixel and a world pixel have the same numbers.
    holders.push_back(WalkContactHolder{0, 0, sim::BodyMask::of(plane.view()), kTerrainContactCategory, 1});
  }
};

// The two flags are left, then right. One set flag chooses the direction; none or both mean
// standing still.
constexpr WalkControl kRight{kFlatWalkResource, 0, 1};
constexpr WalkControl kLeft{kFlatWalkResource, 1, 0};

std::expected<WalkStepResult, WalkingPreviewError> step(walk_preview::WalkPreviewState& state,
                                                        const Ground& ground, WalkControl control) {
  return step_walk_preview(state, control, kWalkerContactMask, ground.holders);
}

TEST(StepWalkPreview, TheFirstWalkerRestsAndItsFirstStepRightTargetsHalfAPixel) {
  // Row 63 is the standing height on ground that starts at row 70: the footprint then ends just
  // above the ground.
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  EXPECT_EQ(state.walker.mode, 101u);
  EXPECT_EQ(state.walker.direction, 1);
  EXPECT_EQ(state.walker.phase, 0u);
  const Ground ground([](int, int y) { return y >= 70; });
  auto result = step(state, ground, kRight);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(*result, (WalkStepResult{kStepOnGround, 1, 0, 1, 1, 1}));
  EXPECT_EQ(state.walker.x, 100 * kPx + kPx / 2);
  EXPECT_EQ(state.walker.y, 63 * kPx);
  EXPECT_EQ(state.walker.phase, 3932u);
  EXPECT_EQ(state.walker.mode, 102u);
  EXPECT_EQ(state.airborne.mode, walk_preview::kNoAirborneHandOff);
}

TEST(StepWalkPreview, NeitherOrBothFlagsStandStillAndReversingRestartsTheCycle) {
  const Ground ground([](int, int y) { return y >= 70; });
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  // Three steps bring the walker into the middle of a cycle, so the idle steps have a phase and a
  // cycle start to preserve.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(step(state, ground, kRight).has_value());
  for (const WalkControl idle :
       {WalkControl{kFlatWalkResource, 0, 0}, WalkControl{kFlatWalkResource, 1, 1}}) {
    // A copy with just the mode changed is compared with the whole walker, so position, direction
    // and phase are shown to stay. The untested position in the result shows that standing still
    // asks for no contact.
    walk_preview::WalkerState expected = state.walker;
    expected.mode = walk_preview::kWalkerIdleMode;
    auto result = step(state, ground, idle);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (WalkStepResult{kStepIdle, 0, 0, 0, kPositionNotTested, 0}));
    EXPECT_EQ(state.walker, expected);
  }
  const std::int32_t x = state.walker.x;
  ASSERT_TRUE(step(state, ground, kLeft).has_value());
  EXPECT_EQ(state.walker.direction, -1);
  EXPECT_EQ(state.walker.cycle_start_x, x);
  EXPECT_EQ(state.walker.x, x - kPx / 2);
  // The phase is that of a first step again and not of a fourth one, so the new direction starts
  // its own cycle from the x saved above.
  EXPECT_EQ(state.walker.phase, 3932u);
}

TEST(StepWalkPreview, ClimbsEightPixelsIsBlockedByNineAndStepsDownSeven) {
  struct Case {
    const char* name;
    int ground_after;  // the ground's row from x = 103 on (the first step's target settles there)
    std::int32_t status;
    // Standing height is seven rows above the ground: 62 - 7 = 55 after the climb and 77 - 7 = 70
    // after the step down. The blocked walker keeps 63.
    int y;
  };
  // The walker's footprint reaches four pixels right of its reference point, so a rise at 105 is
  // met by the first step's target.
  for (const Case& c : {Case{"climb 8", 62, kStepOnGround, 55}, Case{"rise 9 blocks", 61, kStepBlocked, 63},
                        Case{"step down 7", 77, kStepOnGround, 70}}) {
    const Ground ground([&c](int x, int y) { return y >= (x >= 105 ? c.ground_after : 70); });
    walk_preview::WalkPreviewState state = walker_at(100, 63);
    const walk_preview::WalkerState before = state.walker;
    WalkStepResult result;
    // The walk ends at the first change of height or at the block, so the result belongs to the
    // deciding step. Forty steps are the bound if neither comes.
    for (int i = 0; i < 40 && state.walker.y == before.y && result.status != kStepBlocked; ++i) {
      auto stepped = step(state, ground, kRight);
      ASSERT_TRUE(stepped.has_value()) << c.name << ": " << stepped.error().message();
      result = *stepped;
    }
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(state.walker.y, c.y * kPx) << c.name;
    if (c.status == kStepBlocked) {
      EXPECT_EQ(state.walker.mode, 101u) << c.name;
      EXPECT_EQ(result.advanced, 0) << c.name;
      EXPECT_EQ(result.outcome, 1u) << c.name;
    }
  }
}

TEST(StepWalkPreview, NoGroundWithinReachHandsOffAndKeepsThePreviousPose) {
  const Ground ground([](int x, int y) { return x < 104 && y >= 70; });
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  std::expected<WalkStepResult, WalkingPreviewError> result;
  walk_preview::WalkerState before;
  for (int i = 0; i < 60; ++i) {
    // Saved before each step, so that after the break it holds the walker as it was when the
    // failing step began.
    before = state.walker;
    result = step(state, ground, kRight);
    if (!result) break;
  }
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, WalkError::UnsupportedGround);
  EXPECT_EQ(result.error().message(),
            "Place the preview on supported terrain; the previous pose has been retained.");
  EXPECT_EQ(state.walker, before);
  // The walker stays as it was, but the hand-off record is filled: its mode has left
  // kNoAirborneHandOff, and its x lies beyond the retained pose, on the same row.
  EXPECT_EQ(state.airborne.mode, walk_preview::kWalkerIdleMode);
  EXPECT_EQ(state.airborne.direction, 1);
  EXPECT_EQ(state.airborne.status, static_cast<std::uint32_t>(kStepLostGround));
  EXPECT_EQ(state.airborne.flag, 1);
  EXPECT_EQ(state.airborne.second_flag, 1);
  EXPECT_EQ(state.airborne.outcome, 2u);
  EXPECT_GT(state.airborne.x, before.x);
  EXPECT_EQ(state.airborne.y, before.y);
}

TEST(StepWalkPreview, ABodyThatAlreadyTouchesTheWalkerDoesNotBlockIt) {
  Ground ground([](int, int y) { return y >= 70; });
  // A wall in another category, overlapping the walker where it stands and beyond.
  const TestPlane wall(32, 32, [](int, int) { return true; });
  // The wall covers columns 98 to 129 and rows 50 to 81, so the walker at (100, 63) starts inside
  // it. A contact that exists before the step is not held against the step.
  ground.holders.push_back(WalkContactHolder{98 * kPx, 50 * kPx, sim::BodyMask::of(wall.view()), 9, 1});
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  auto result = step(state, ground, kRight);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->accepted, 1);
  EXPECT_EQ(state.walker.x, 100 * kPx + kPx / 2);
  // The same wall just beside the walker, not touching it at the start, stops it once its footprint
  // would reach the wall: the wall is too tall to climb.
  ground.holders.back().x = 105 * kPx;
  state = walker_at(100, 63);
  // The first two steps stay at frame 0 (half a pixel); the third targets a whole pixel on.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(step(state, ground, kRight).has_value());
  EXPECT_EQ(state.walker.x, 100 * kPx + kPx / 2);
  // The wall now starts at column 105, and the footprint reaches four columns to the right, so a
  // walker at 101 would touch it. Its top at row 50 is 20 rows above the ground, far more than the
  // eight that can be climbed.
  result = step(state, ground, kRight);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->status, kStepBlocked);
  EXPECT_EQ(state.walker.x, 100 * kPx + kPx / 2);
  EXPECT_EQ(state.walker.mode, 101u);
}

TEST(StepWalkPreview, TheControlValueAndTheHoldersAreCheckedFirst) {
  const TestPlane ground(256, 128, [](int, int y) { return y >= 70; });
  const WalkContactHolder holder{0, 0, sim::BodyMask::of(ground.view()), kTerrainContactCategory, 1};
  struct Case {
    const char* name;
    WalkControl control;
    std::vector<WalkContactHolder> holders;
    std::string sentence;
  };
  // The good holder comes first in that case, so the index 1 in the sentence shows that holders
  // are counted from zero and that the second one is named.
  WalkContactHolder bad_category = holder;
  bad_category.category = 32;
  const std::vector<Case> cases = {
      {"resource",
       WalkControl{36, 0, 1},
       {holder},
       "Walking preview supports only the flat walking resource."},
      {"257 holders", kRight, std::vector<WalkContactHolder>(257, holder),
       "Walking has 257 contact holders; the limit is 256."},
      {"category", kRight, {holder, bad_category}, "Walking contact 1 has unsupported category 32."},
  };
  for (const Case& c : cases) {
    walk_preview::WalkPreviewState state = walker_at(100, 63);
    const walk_preview::WalkerState before = state.walker;
    auto result = step_walk_preview(state, c.control, kWalkerContactMask, c.holders);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.sentence) << c.name;
    EXPECT_EQ(state.walker, before) << c.name;
  }
  // A walker outside the signed range a step can reach is refused before it moves.
  walk_preview::WalkPreviewState far = walker_at(100, 63);
  // 0x7FFF0000 is pixel 32767, the last whole pixel in a signed 16.16 word. One pixel more would
  // be 0x80000000, which no longer fits.
  far.walker.x = 0x7FFF0000;
  const walk_preview::WalkerState far_before = far.walker;
  auto refused = step_walk_preview(far, kRight, kWalkerContactMask, std::span(&holder, 1));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "Could not step the walking preview: Walking position acceptance failed: "
            "Motion position overflows its signed word");
  EXPECT_EQ(far.walker, far_before);
  // 256 holders are accepted.
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  EXPECT_TRUE(
      step_walk_preview(state, kRight, kWalkerContactMask, std::vector<WalkContactHolder>(256, holder)));
}

TEST(SettleWalker, ClimbsOutOfABodyOrFindsTheGroundBelow) {
  const TestPlane ground(256, 128, [](int x, int y) { return y >= (x >= 110 ? 66 : 70); });
  const sim::FootprintView view = ground.view();
  sim::ContactRegistry registry;
  registry.bodies.push_back(sim::ContactBody{1, 0, 0, true});
  registry.categories[kTerrainContactCategory].push_back(std::uint32_t{0});
  // The settling is called directly here, so its baseline is built by hand from a registry with
  // one terrain body, and its mask is set to the one the query uses.
  sim::ContactBaseline baseline = *sim::prepare_contact_baseline(registry, 0, 0);
  baseline.prepared = true;
  baseline.category_mask = kWalkerContactMask;
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  sim::WalkerPhaseMasks banks;
  std::copy(state.footprint_banks.begin(), state.footprint_banks.end(), banks.data.begin());
  banks.geometry = state.bank_views;
  const WalkContactQuery query{baseline, kWalkerContactMask, std::span(&view, 1), banks};
  // The arguments are the start and the way along x. At 101 the ground is level. At 110 it starts
  // at row 66, so the walker rises to 66 - 7 = 59. From row 40 the standing height of 63 is 23
  // rows down, out of reach, which gives -1 and leaves y alone.
  EXPECT_EQ(*settle_walker(query, 100 * kPx, 63 * kPx, kPx), (SettledWalker{1, 101 * kPx, 63 * kPx}));
  EXPECT_EQ(*settle_walker(query, 100 * kPx, 63 * kPx, 10 * kPx), (SettledWalker{1, 110 * kPx, 59 * kPx}));
  EXPECT_EQ(*settle_walker(query, 100 * kPx, 40 * kPx, kPx), (SettledWalker{-1, 101 * kPx, 40 * kPx}));
}

TEST(CheckAirborneTerrainContact, TouchesTheTerrainOnlyWithTheWalkersMask) {
  const TestPlane ground(256, 128, [](int, int y) { return y >= 70; });
  walk_preview::WalkPreviewState state = walker_at(100, 63);
  sim::WalkerPhaseMasks banks;
  std::copy(state.footprint_banks.begin(), state.footprint_banks.end(), banks.data.begin());
  banks.geometry = state.bank_views;
  bool touching = true;
  // A zero mask keeps the flag, whatever it was.
  ASSERT_TRUE(check_airborne_terrain_contact(banks, ground.view(), touching, {100 * kPx, 64 * kPx, 0, 7}));
  // The identity 7 in this call is not refused, although 2 is refused below under the walker's
  // mask, so a zero mask ends the check before the identity matters.
  EXPECT_TRUE(touching);
  // Without a mask and an identity the request uses its defaults. At row 63 the footprint ends on
  // row 69, above the ground; one row lower it reaches row 70.
  ASSERT_TRUE(check_airborne_terrain_contact(banks, ground.view(), touching, {100 * kPx, 63 * kPx}));
  EXPECT_FALSE(touching);
  ASSERT_TRUE(check_airborne_terrain_contact(banks, ground.view(), touching, {100 * kPx, 64 * kPx}));
  EXPECT_TRUE(touching);
  auto refused = check_airborne_terrain_contact(banks, ground.view(), touching, {0, 0, 0x12, 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(preview_terrain_contact_error_text(refused.error()), "Unsupported preview contact mask 0x12.");
  refused = check_airborne_terrain_contact(banks, ground.view(), touching, {0, 0, kWalkerContactMask, 2});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(preview_terrain_contact_error_text(refused.error()),
            "Unsupported preview footprint identity 0x2.");
  // Neither refusal changes the flag: it still holds the contact found at row 64.
  EXPECT_TRUE(touching);
}

}  // namespace
}  // namespace zk::scene_preview::walk_step_tests
