// The engine's terrain adapters on small terrains made here: fire fans and split-flame placement,
// the standing-position choice and its edge weights, the contact views, the footprint fit and the
// contacts of an actor slot. The services of other engine parts are stood in for by the doubles
// below.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim_test_support.h"
#include "zk/base/fixed.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/errors.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::terrain_adapters_test {
namespace {

using terrain_source::TerrainSource;

// A terrain of w x h pixels, all free.
TerrainSource open_terrain(std::uint16_t w, std::uint16_t h) {
  const auto layout = terrain::monochrome_plane_layout(w, h);
  EXPECT_TRUE(layout.has_value());
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout->valid_len, 0), *layout);
  EXPECT_TRUE(source.has_value());
  return std::move(*source);
}

// Bits run from the low end of a byte: x = 10 sets bit 2 (mask 0x04) of byte 1 in its row. Nothing
// checks the coordinates, so the pixel must lie inside the plane.
void set_pixel(TerrainSource& t, std::int32_t x, std::int32_t y) {
  t.plane_for_change()[static_cast<std::size_t>(y) * t.layout().stride + static_cast<std::size_t>(x) / 8] |=
      static_cast<std::uint8_t>(1u << (x % 8));
}

void fill_rect(TerrainSource& t, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) set_pixel(t, x, y);
}

using sim::test::px;

// ---------------------------------------------------------------------------------------------
// Fire host double.

struct RecordingFireHost final : FireHost {
  std::vector<FireChildRecord> children;
  std::vector<FlameRequest> flames;
  std::size_t refuse_child_at = SIZE_MAX;

  std::expected<void, base::TextError> queue_fire_child(const FireChildRecord& child) override {
    // The check comes before the push, so a refused child isn't recorded and `children` keeps what
    // was taken before it.
    if (children.size() == refuse_child_at) return std::unexpected(base::TextError("fire queue is full"));
    children.push_back(child);
    return {};
  }
  std::expected<void, base::TextError> construct_flame(const FlameRequest& request) override {
    flames.push_back(request);
    return {};
  }
};

TEST(EmitFireFan, ChildrenPerFanAndKindFollowThePower) {
  struct Case {
    std::uint8_t power;
    std::uint32_t per_fan;
    std::uint32_t kind;
  };
  // The counts agree with 3 + power / 10 in whole numbers: 29 gives 5, 44 and 45 both give 7, 255
  // gives 28. The pairs 29/30 and 44/45 stand on either side of a step in the kind.
  for (const Case c : {Case{0, 3, 635}, Case{29, 5, 635}, Case{30, 6, 636}, Case{44, 7, 636},
                       Case{45, 7, 637}, Case{255, 28, 637}}) {
    RecordingFireHost host;
    sim::EngineRandom random{7};
    const auto fan = emit_fire_fan(c.power, 0, px(100), px(50), random, host);
    ASSERT_TRUE(fan.has_value()) << int{c.power};
    EXPECT_EQ(fan->children, c.per_fan) << int{c.power};
    // One call queues two fans, so power 0 puts 2 * 3 = 6 children in the host although
    // `fan->children` reports 3.
    ASSERT_EQ(host.children.size(), 2 * c.per_fan) << int{c.power};
    for (const FireChildRecord& child : host.children) EXPECT_EQ(child.kind, c.kind) << int{c.power};
  }
}

TEST(EmitFireFan, ChildrenLieOnTwoRingsAndDrawOneJitterEach) {
  // Power 55: 8 children a fan; the first ring 1 pixel out at 2 per tick, the second at the centre
  // at 4 per tick.
  RecordingFireHost host;
  sim::EngineRandom random{12345};
  // A copy taken before the call, so that the loop can replay the same draws and work out the
  // jitter expected of each child.
  sim::EngineRandom expected_random = random;
  const std::int32_t x0 = px(300), y0 = px(200);
  ASSERT_TRUE(emit_fire_fan(55, 0, x0, y0, random, host).has_value());
  ASSERT_EQ(host.children.size(), 16u);
  for (std::uint32_t k = 0; k < 16; ++k) {
    const std::uint32_t i = k % 8;
    const FireChildRecord& child = host.children[k];
    // Directions start half a step in: i = 0 gives 32768 / 8 = 4096 and i = 1 gives 98304 / 8 =
    // 12288, so neighbours are 8192 apart, an eighth of 65536. The pair's y drives the horizontal
    // parts and its x the vertical ones.
    const sim::FixedPair unit = sim::fixed_sine_series(static_cast<std::int32_t>((65536u * i + 32768u) / 8u));
    const bool first = k < 8;
    EXPECT_EQ(child.x, x0 + (first ? unit.y : 0)) << k;
    EXPECT_EQ(child.y, y0 + (first ? unit.x : 0)) << k;
    EXPECT_EQ(child.vx, unit.y * (first ? 2 : 4)) << k;
    EXPECT_EQ(child.vy, unit.x * (first ? 2 : 4)) << k;
    EXPECT_EQ(child.first_word, (6u << 16) + ((i * 8u) % 32u) + 1u) << k;
    // Dividing a 16-bit value by 100 gives 0 to 655, so the jitter runs from 1638 to 2293 on the
    // first ring and from 983 to 1638 on the second.
    const auto draw = static_cast<std::int32_t>((expected_random.draw() & 0xFFFFu) / 100u);
    EXPECT_EQ(child.jitter, draw + (first ? 1638 : 983)) << k;
  }
  // Equal generator states show that the call made sixteen draws and no more. An extra draw would
  // shift the numbers for whatever uses the generator next.
  EXPECT_EQ(random, expected_random);
}

TEST(EmitFireFan, ModeChoosesTheClosingChild) {
  struct Case {
    std::int32_t mode;
    std::uint8_t power;
    std::uint32_t kind;
    std::int32_t factor;
  };
  // With mode 1 the kind follows the power: 39 gives 653 and 40 already 654. Modes 3 and 5 share a
  // kind and a factor. In the rows for modes 0 and 6, kind 0 stands for no closing child.
  for (const Case c : {Case{1, 39, 653, 6553}, Case{1, 40, 654, 6553}, Case{1, 60, 655, 6553},
                       Case{1, 80, 656, 6553}, Case{2, 10, 661, 1310}, Case{3, 10, 657, 6553},
                       Case{5, 10, 657, 6553}, Case{0, 10, 0, 0}, Case{6, 10, 0, 0}}) {
    RecordingFireHost host;
    sim::EngineRandom random{1};
    const auto fan = emit_fire_fan(c.power, c.mode, px(10), px(20), random, host);
    ASSERT_TRUE(fan.has_value());
    EXPECT_EQ(fan->closing_child, c.kind != 0) << c.mode;
    EXPECT_EQ(fan->closing_kind, c.kind) << c.mode << " " << int{c.power};
    EXPECT_EQ(fan->factor, c.factor) << c.mode;
  }
}

TEST(EmitFireFan, DescriptionWords) {
  RecordingFireHost host;
  sim::EngineRandom random{1};
  const auto fan = emit_fire_fan(40, 1, px(10), px(20), random, host);
  ASSERT_TRUE(fan.has_value());
  // Positions are 16.16 fixed point: px(10) is 0xA0000 and px(20) is 0x140000. The 654 and 6553
  // are the closing kind and factor of mode 1 at power 40.
  const std::array<std::uint32_t, 16> expected{0, 1, 0x60000, 0xA0000, 0x140000, 0,    0, 0,
                                               0, 0, 654,     0,       0x10000,  6553, 0, 7};
  EXPECT_EQ(fan->words(), expected);
}

TEST(EmitFireFan, HostRefusalEndsTheFan) {
  RecordingFireHost host;
  // Power 0 makes three children a fan, so the refusal hits the last child of the first fan. The
  // error text comes back unchanged, and the two children already queued stay with the host.
  host.refuse_child_at = 2;
  sim::EngineRandom random{1};
  const auto fan = emit_fire_fan(0, 1, 0, 0, random, host);
  ASSERT_FALSE(fan.has_value());
  EXPECT_EQ(fan.error().message(), "fire queue is full");
  EXPECT_EQ(host.children.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// place_fire_child

FlameRequest child_at(std::int32_t x, std::int32_t y, std::int32_t direction) {
  FlameRequest r;
  r.x = px(x);
  r.y = px(y);
  // 3 << 14 is 0.75 in 16.16. Speed, weight and generation are nonzero, so a placement that
  // dropped one of them would fail the comparison of the whole request.
  r.vx = 3 << 14;
  r.direction = direction;
  r.burn_weight = 4;
  r.generation = 2;
  return r;
}

// Repeats the first draw that `place_fire_child` makes from the same seed: the low two bits plus
// 3, a sideways distance of 3 to 6 pixels. The tests use it to put walls in the right column, so a
// change in the draw order there breaks them.
std::int32_t first_offset(std::uint32_t seed) {
  sim::EngineRandom r{seed};
  return static_cast<std::int32_t>((r.draw() & 3u) + 3u);
}

TEST(PlaceFireChild, TooManyFireChildrenPlaceNone) {
  TerrainSource terrain = open_terrain(64, 64);
  RecordingFireHost host;
  sim::EngineRandom random{5};
  // 201 fire children are over the limit and 200 are still within it. Being over isn't an error:
  // the result holds false, and it is settled before the random draw.
  const auto placed = place_fire_child(child_at(20, 30, 1), {terrain, random, 201, host});
  ASSERT_TRUE(placed.has_value());
  EXPECT_FALSE(*placed);
  EXPECT_TRUE(host.flames.empty());
  EXPECT_EQ(random, sim::EngineRandom{5});  // nothing drawn

  const auto at_limit = place_fire_child(child_at(20, 30, 1), {terrain, random, 200, host});
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_TRUE(*at_limit);
  EXPECT_EQ(host.flames.size(), 1u);
}

TEST(PlaceFireChild, FirstFreeRowBesideTheParent) {
  for (const std::int32_t direction : {1, -1}) {
    TerrainSource terrain = open_terrain(64, 64);
    // The search starts at the parent's row and goes up, towards smaller y: rows 30, 29, 28 and 27
    // fail and 26 is taken.
    const std::int32_t column = 20 + first_offset(9) * direction;
    fill_rect(terrain, column, 27, column + 1, 31);  // rows 27..30 solid: the first free row is 26
    RecordingFireHost host;
    sim::EngineRandom random{9};
    const FlameRequest child = child_at(20, 30, direction);
    ASSERT_TRUE(place_fire_child(child, {terrain, random, 0, host}).value());
    ASSERT_EQ(host.flames.size(), 1u);
    FlameRequest expected = child;
    expected.x = px(column);
    expected.y = px(26);
    EXPECT_EQ(host.flames[0], expected) << direction;
  }
}

TEST(PlaceFireChild, NoRoomTurnsTheChildAtTheParent) {
  TerrainSource terrain = open_terrain(64, 64);
  const std::int32_t column = 20 + first_offset(9);
  // Row 24 is the last one tried. The child is then made at the parent's own position and turned
  // round, 1 becoming -1, and the call still returns true.
  fill_rect(terrain, column, 24, column + 1, 31);  // all seven rows 24..30 solid
  RecordingFireHost host;
  sim::EngineRandom random{9};
  const FlameRequest child = child_at(20, 30, 1);
  ASSERT_TRUE(place_fire_child(child, {terrain, random, 0, host}).value());
  ASSERT_EQ(host.flames.size(), 1u);
  FlameRequest expected = child;
  expected.direction = -1;
  EXPECT_EQ(host.flames[0], expected);
}

// The staged copy is the cluster layer: its plane is the material behind the terrain, which is
// solid where a blast has cut the terrain away, so the child is placed by the terrain's own plane.
TEST(PlaceFireChild, TheClusterLayersMaterialIsNotSolidTerrain) {
  TerrainSource terrain = open_terrain(64, 64);
  terrain.staged = std::make_unique<TerrainSource>(open_terrain(64, 64));
  const std::int32_t column = 20 + first_offset(9);
  // The same wall as in the test above, but in the staged copy. Were that plane read, the child
  // would be turned round at the parent; instead it gets row 30, the first row tried.
  fill_rect(*terrain.staged, column, 24, column + 1, 31);
  RecordingFireHost host;
  sim::EngineRandom random{9};
  ASSERT_TRUE(place_fire_child(child_at(20, 30, 1), {terrain, random, 0, host}).value());
  ASSERT_EQ(host.flames.size(), 1u);
  EXPECT_EQ(host.flames[0].y, px(30));
  EXPECT_EQ(host.flames[0].direction, 1);

  // A layer of another size is never read as the terrain either.
  terrain.staged = std::make_unique<TerrainSource>(open_terrain(64, 32));
  sim::EngineRandom again{9};
  EXPECT_TRUE(place_fire_child(child_at(20, 30, 1), {terrain, again, 0, host}).value());
}

// ---------------------------------------------------------------------------------------------
// The standing-position choice.

// Probes whose answers the test scripts: ring hits from a given row down, and a ground probe
// that plays a list of steps (then keeps walking level).
struct ScriptedProbes final : AiTerrainProbes {
  std::int32_t ground_row = INT32_MAX;  // ring touches at and below this row
  // An entry answers one call: 0 is a wall, a positive value a walked step, and a negative one a
  // drop written as -(1 + height), so a drop of 10 is -11.
  std::vector<std::int32_t> statuses;   // per probe call; past the end: 1
  mutable std::size_t calls = 0;

  bool ring_touches_terrain(const AiTerrainPlane&, std::int32_t, std::int32_t y) const override {
    return y >= ground_row;
  }
  AiGroundStep ai_ground_probe(const AiTerrainPlane&, std::int32_t x, std::int32_t y, std::int32_t dx,
                               std::int32_t steps) const override {
    EXPECT_EQ(steps, 5);
    const std::int32_t status = calls < statuses.size() ? statuses[calls] : 1;
    ++calls;
    if (status == 0) return {x, y, 0};
    return {x + dx, y, status};
  }
};

TEST(AiSideWeight, EdgeWeights) {
  const AiTerrainPlane plane{{}, 600};
  struct Case {
    const char* what;
    std::int32_t ground_row;
    std::vector<std::int32_t> statuses;
    std::int32_t weight;
  };
  // Weights are 16.16: 0x13333 is about 1.2, and a safe step takes off 0x100. Three steps leave
  // 0x13033; 256 steps take off 0x10000 and leave 0x3333, about 0.2. A wall gives 0 even after a
  // safe step.
  const std::vector<Case> cases{
      {"no ground below", INT32_MAX, {}, 0x13333},
      {"fatal drop at once", 200, {-(1 + 500)}, 0x13333},
      {"fatal drop after three steps", 200, {1, 1, 1, -(1 + 500)}, 0x13333 - 3 * 0x100},
      {"wall", 200, {1, 0}, 0},
      {"256 safe steps", 200, {}, 0x3333},
      {"survivable drop, then walks on", 200, {-(1 + 10)}, 0x3333},
  };
  for (const Case& c : cases) {
    ScriptedProbes probes;
    probes.ground_row = c.ground_row;
    probes.statuses = c.statuses;
    EXPECT_EQ(ai_side_weight(probes, plane, 50, 100, 1), c.weight) << c.what;
  }
}

TEST(AiProbeObjectPenalty, WeightsByKindAndFlags) {
  struct Case {
    AiProbeObject object;
    std::int64_t at_zero;
    std::int64_t at_255;
  };
  // The expected values fit a factor times (256 - distance): kind 23 has factor 4, so 4 * 256 =
  // 1024 on the spot and 4 * 1 = 4 at 255 pixels. Kind 9 has 8, 2 or 1 and kind 13 has 3, 30 or 0,
  // depending on the other fields.
  const std::vector<Case> cases{
      {{0, 0, 0, 9}, 2048, 8},
      {{0, 0, 1, 9, 1}, 512, 2},
      {{0, 0, 1, 9, 0}, 256, 1},
      {{0, 0, 0, 13, 0, 0, 0, 0}, 768, 3},
      {{0, 0, 0, 13, 0, 0, 0, 1}, 7680, 30},
      {{0, 0, 0, 13, 0, 0, 1, 0}, 0, 0},
      {{0, 0, 0, 20}, 2560, 10},
      {{0, 0, 0, 23}, 1024, 4},
      {{0, 0, 0, 7}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ai_probe_object_penalty(c.object, 0, 0), c.at_zero) << int{c.object.kind};
    // Distance is the sum over both axes: 200 + 55 = 255 still counts, 200 + 56 = 256 doesn't. The
    // last check uses a negative x, so the difference must be taken without its sign.
    EXPECT_EQ(ai_probe_object_penalty(c.object, px(200), px(55)), c.at_255) << int{c.object.kind};
    EXPECT_EQ(ai_probe_object_penalty(c.object, px(200), px(56)), 0) << int{c.object.kind};
    EXPECT_EQ(ai_probe_object_penalty(c.object, px(-256), 0), 0) << int{c.object.kind};
  }
}

struct ProbeFixture : ::testing::Test {
  TerrainSource terrain = open_terrain(64, 64);
  ScriptedProbes probes;  // no ground anywhere: both sides weigh 1.2 for every candidate

  std::expected<AiProbeChoice, base::TextError> choose(std::span<const AiStandCandidate> candidates,
                                                       std::span<const AiProbeObject> objects, AiPoint a,
                                                       AiPoint b, std::uint32_t flags = 0,
                                                       std::uint32_t limit = 600) {
    return ai_terrain_probe_view(AiProbeWorld{terrain, limit, objects, probes}, candidates, a, b, flags);
  }
};

AiStandCandidate at(std::int16_t x, std::int16_t y) {
  return AiStandCandidate{{}, pack_stand_position(x, y), 0};
}

TEST_F(ProbeFixture, LowerLimitMustFitSixteenBits) {
  // 65535 is the greatest limit accepted. The next value is refused with an error rather than cut
  // to sixteen bits, which would turn it into 0.
  const std::array candidates{at(1, 1)};
  const auto refused = choose(candidates, {}, {}, {}, 0, 65536);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "CPU terrain lower limit is outside its checked normal domain.");
  EXPECT_TRUE(choose(candidates, {}, {}, {}, 0, 65535).has_value());
}

TEST_F(ProbeFixture, EqualScoresKeepTheFirstCandidate) {
  const std::array candidates{at(10, 40), at(30, 40), at(50, 40)};
  EXPECT_EQ(choose(candidates, {}, {0, px(40)}, {}).value(), (AiProbeChoice{true, 0}));
  EXPECT_EQ(choose({}, {}, {}, {}).value(), (AiProbeChoice{false, 0}));
}

TEST_F(ProbeFixture, ObjectsFromTwoHundredFiftySixPixelsAwayCountNothing) {
  // The second candidate is more than 800 pixels from the object and pays nothing for it. At 255
  // pixels the kind-23 object costs the first one 4 points, which is enough to break the tie.
  const std::array candidates{at(0, 0), at(1000, 0)};
  // 256 pixels (Manhattan) from the first candidate: nothing, so the first is kept.
  const std::array far{AiProbeObject{px(200), px(56), 0, 23}, AiProbeObject{0, 0, 0, 0, 0, 0, 0, 2}};
  EXPECT_EQ(choose(candidates, far, {}, {}).value().index, 0u);
  // 255 pixels away it weighs, and the second candidate wins.
  const std::array near{AiProbeObject{px(200), px(55), 0, 23}, AiProbeObject{0, 0, 0, 0, 0, 0, 0, 2}};
  EXPECT_EQ(choose(candidates, near, {}, {}).value().index, 1u);
}

TEST_F(ProbeFixture, TheListEndsAtMarkerTwoAndSkippedRecordsWeighNothing) {
  const std::array candidates{at(0, 0), at(1000, 0)};
  // Behind the marker lies a kind-23 object right on the first candidate. If it were read, it
  // would cost 1,024 and index 1 would win.
  const std::array after_end{AiProbeObject{0, 0, 0, 0, 0, 0, 0, 2}, AiProbeObject{0, 0, 0, 23}};
  EXPECT_EQ(choose(candidates, after_end, {}, {}).value().index, 0u);
  const std::array skipped{AiProbeObject{0, 0, 0, 23, 0, 1}};
  EXPECT_EQ(choose(candidates, skipped, {}, {}).value().index, 0u);
}

TEST_F(ProbeFixture, HeightAboveReferenceATradesAgainstObjects) {
  // A kind-9 object with value 0 on the first candidate costs it 2,048; each pixel it stands above
  // the second earns 20.
  const std::array object{AiProbeObject{px(500), px(0), 0, 9}};
  // (900, 102) is 400 + 102 = 502 pixels from the object and pays nothing for it. The first
  // candidate stands 102 rows higher and earns 102 * 20 = 2,040, which is 8 short of its penalty;
  // one more row turns the choice.
  const std::array lower{at(500, 0), at(900, 102)};
  EXPECT_EQ(choose(lower, object, {0, px(300)}, {}).value().index, 1u);  // 2,040 < 2,048
  const std::array higher{at(500, 0), at(900, 103)};
  EXPECT_EQ(choose(higher, object, {0, px(300)}, {}).value().index, 0u);  // 2,060 > 2,048
}

TEST_F(ProbeFixture, FootingCountsAgainstACandidate) {
  // The first candidate stands above ground that ends in a fatal drop at once (1.2 a side); the
  // second on a safe plain (0.2 a side): 2.4 vs 0.4, that is 1,572 vs 262 points.
  struct Footing final : AiTerrainProbes {
    bool ring_touches_terrain(const AiTerrainPlane&, std::int32_t, std::int32_t y) const override {
      // The ground starts ten rows below both candidates, so their sides are walked instead of
      // getting the fixed weight for no ground.
      return y >= 100;
    }
    AiGroundStep ai_ground_probe(const AiTerrainPlane&, std::int32_t x, std::int32_t y, std::int32_t dx,
                                 std::int32_t) const override {
      return x < 200 ? AiGroundStep{x + dx, y, -(1 + 1000)} : AiGroundStep{x + dx, y, 1};
    }
  } footing;
  const std::array candidates{at(50, 90), at(400, 90)};
  const auto choice = ai_terrain_probe_view(AiProbeWorld{terrain, 600, {}, footing}, candidates, {}, {}, 0);
  EXPECT_EQ(choice.value().index, 1u);
}

TEST_F(ProbeFixture, SameSideFlagNarrowsTheCandidates) {
  // With a left of b, the candidates at 100 and 200 remain, since an x equal to b's stays in, and
  // 100 is the farther one. With a right of b, 300 and 200 remain and 300 wins.
  const std::array candidates{at(100, 0), at(300, 0), at(200, 0)};
  const AiPoint b{px(200), 0};
  // a left of b: only x <= b's x; the far-from-b flag then prefers the leftmost.
  EXPECT_EQ(choose(candidates, {}, {px(50), 0}, b, kAiProbeSameSide | kAiProbeAwayFromB).value().index, 0u);
  // a right of b: only x >= b's x.
  EXPECT_EQ(choose(candidates, {}, {px(250), 0}, b, kAiProbeSameSide | kAiProbeAwayFromB).value().index, 1u);
  // a level with b: every candidate; both ends are 100 pixels away, the first is kept.
  EXPECT_EQ(choose(candidates, {}, {px(200), 0}, b, kAiProbeSameSide | kAiProbeAwayFromB).value().index, 0u);
  // Without the flag the candidate right of b is there too.
  const std::array two{at(150, 0), at(400, 0)};
  // 150 is 50 pixels from b and 400 is 200 away, so distance alone picks index 1. The same-side
  // flag then removes 400, and the nearer candidate wins as the one left.
  EXPECT_EQ(choose(two, {}, {px(50), 0}, b, kAiProbeAwayFromB).value().index, 1u);
  EXPECT_EQ(choose(two, {}, {px(50), 0}, b, kAiProbeSameSide | kAiProbeAwayFromB).value().index, 0u);
}

// ---------------------------------------------------------------------------------------------
// Holder constraints double and contact views.

struct FakeHolders final : HolderConstraints {
  // A test must set this before the double is used, because calling an empty `std::function`
  // throws. It runs after the arguments are recorded, so a failing build is still counted.
  std::function<std::expected<sim::ContactRegistry, base::TextError>()> build;
  mutable std::vector<std::uint32_t> identities, selections;
  mutable std::vector<std::size_t> plane_lengths;

  std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView&, std::span<const std::uint8_t> plane,
      std::uint32_t own_identity, std::uint32_t selected) const override {
    identities.push_back(own_identity);
    selections.push_back(selected);
    plane_lengths.push_back(plane.size());
    return build();
  }
};

// Footprint storage of w x h with every pixel set.
struct SolidFootprint {
  // `view` points into `bytes`, so this object must outlive the views taken from it. A copy would
  // still point at the first object's bytes, and resizing `bytes` would leave `view` dangling.
  std::vector<std::uint8_t> bytes;
  terrain::FootprintView view;
  SolidFootprint(std::uint16_t w, std::uint16_t h) {
    const auto layout = terrain::monochrome_plane_layout(w, h).value();
    bytes.assign(layout.valid_len, 0);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        bytes[y * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    view.plane = terrain::BitPlane{bytes.data(), bytes.size(), 0, 0, w, h, layout.stride, layout.valid_len};
    view.width = w;
    view.height = h;
  }
};

TEST(AiWorldViewEntry, BuildsTheViewOnceWithAnEmptyMemo) {
  TerrainSource terrain = open_terrain(64, 64);
  FakeHolders holders;
  holders.build = [] {
    sim::ContactRegistry r;
    r.self_identity = 3;
    r.category_mask = 0x40000;
    return r;
  };
  AiContactViewSlot slot;
  EXPECT_TRUE(slot.empty());
  ai_world_view_entry(slot, holders, terrain, 3, 0x846600);
  ASSERT_NE(slot.view(), nullptr);
  EXPECT_EQ(slot.view()->categories, 0x846600u);
  EXPECT_EQ(slot.view()->registry.category_mask, 0x40000u);
  EXPECT_TRUE(slot.view()->memo.empty());
  // An unordered container may round a requested bucket count up, so the test asks for at least
  // this many.
  EXPECT_GE(slot.view()->memo.bucket_count(), kAiContactMemoBuckets);
  EXPECT_EQ(holders.identities, std::vector<std::uint32_t>{3});
  EXPECT_EQ(holders.selections, std::vector<std::uint32_t>{0x846600});
  EXPECT_EQ(holders.plane_lengths, std::vector<std::size_t>{terrain.row_extent()});
}

TEST(AiWorldViewEntry, AFailedBuildKeepsItsText) {
  TerrainSource terrain = open_terrain(64, 64);
  FakeHolders holders;
  holders.build = [] {
    return std::expected<sim::ContactRegistry, base::TextError>(
        std::unexpect, "FC has no checked strike payload holder profile.");
  };
  AiContactViewSlot slot;
  // The entry function returns nothing, so its outcome is read from the slot: after a failure the
  // view is null and the text is kept. A caller must check this before using the view.
  ai_world_view_entry(slot, holders, terrain, 0, 1);
  EXPECT_EQ(slot.view(), nullptr);
  ASSERT_NE(slot.failure(), nullptr);
  EXPECT_EQ(slot.failure()->message(), "FC has no checked strike payload holder profile.");
}

TEST(AiWorldViewEntryDeathTest, BuildingTwiceOrReenteringEndsTheProgram) {
  TerrainSource terrain = open_terrain(64, 64);
  FakeHolders holders;
  holders.build = [] { return sim::ContactRegistry{}; };
  AiContactViewSlot built;
  ai_world_view_entry(built, holders, terrain, 0, 1);
  EXPECT_DEATH(ai_world_view_entry(built, holders, terrain, 0, 1), "reentrant init");

  AiContactViewSlot reentered;
  FakeHolders reentrant;
  reentrant.build = [&] {
    // The inner call uses the plain double, whose build returns at once, so the program ends
    // because the slot is busy and not through endless recursion.
    ai_world_view_entry(reentered, holders, terrain, 0, 1);
    return sim::ContactRegistry{};
  };
  EXPECT_DEATH(ai_world_view_entry(reentered, reentrant, terrain, 0, 1), "reentrant init");
}

// ---------------------------------------------------------------------------------------------
// fit_object_footprint

struct FakeFootprints final : MatchFootprints {
  CollisionFootprints checked{};
  std::array<std::optional<HolderFootprint>, 7> selectors{};

  std::expected<CollisionFootprints, base::TextError> checked_collision_footprints(
      const sim::ActorSlotArray&, const terrain_source::TerrainLayoutView&) const override {
    return checked;
  }
  std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    if (selector < selectors.size() && selectors[selector]) return *selectors[selector];
    return std::unexpected(base::TextError("Projectile footprint selector is unavailable."));
  }
};

struct FitFixture : ::testing::Test {
  TerrainSource terrain = open_terrain(128, 128);
  sim::ActorSlotArray slots{};
  SolidFootprint small{4, 4};
  SolidFootprint tumbet{2, 2};
  FakeFootprints footprints;
  std::vector<FitObject> objects;

  FitFixture() {
    slots.fill(sim::vacant_actor_slot());
    // Footprints centred on the body position by their offsets.
    footprints.selectors[3] = HolderFootprint{small.view, -2, -2};
    footprints.selectors[4] = HolderFootprint{small.view, -2, -2};
    footprints.selectors[6] = HolderFootprint{small.view, -2, -2};
    // The 2 x 2 actor print with offsets of -1 covers the position and one pixel before it: at 40,
    // pixels 39 and 40. The 4 x 4 prints reach from position - 2 to position + 1.
    footprints.checked.actor = HolderFootprint{tumbet.view, -1, -1};
  }
  FootprintFitQuery query(std::optional<std::uint32_t> excluded = {}) {
    return FootprintFitQuery{terrain, slots, objects, footprints, kDefaultFootprint, excluded};
  }
  bool blocked(std::int32_t x, std::int32_t y, std::uint32_t mask,
               std::optional<std::uint32_t> excluded = {}) {
    const auto fit = fit_object_footprint(query(excluded), px(x), px(y), mask);
    // An error fails the test here. Without this line, the false returned for an error would pass
    // for a free place in the EXPECT_FALSE checks.
    EXPECT_TRUE(fit.has_value()) << (fit ? "" : fit.error().message());
    return fit.has_value() && fit->blocked;
  }
};

TEST_F(FitFixture, TerrainBlocksOnlyUnderCategoryEighteen) {
  fill_rect(terrain, 50, 50, 51, 51);
  EXPECT_TRUE(blocked(51, 51, 1u << 18));  // covers 49..52
  EXPECT_FALSE(blocked(51, 51, 1u << 13));
  EXPECT_FALSE(blocked(60, 51, 1u << 18));
}

TEST_F(FitFixture, ActorsOfTheRequestedCategoryBlock) {
  // Slot 4, category 9, state 1. The moving print at (42, 40) covers columns 40 to 43 and rows 38
  // to 41, so it meets the actor in column 40.
  footprints.checked.actors[4] = CollisionActorEntry{{px(40), px(40)}, 9, 1};
  EXPECT_TRUE(blocked(42, 40, 1u << 9));
  EXPECT_FALSE(blocked(42, 40, 1u << 10));
  EXPECT_FALSE(blocked(42, 40, 1u << 9, 4u));  // the caller's own body
  footprints.checked.actors[4].state = 0;      // inactive
  EXPECT_FALSE(blocked(42, 40, 1u << 9));
}

TEST_F(FitFixture, WorldObjectsByKind) {
  struct Case {
    std::int32_t kind;
    std::uint32_t blocking_bit;
    std::uint32_t other_bit;
  };
  // The kind decides which category bit matters, and kind 3 answers to both 23 and 30. An object
  // at 80 covers 78 to 81: a print at 81 starts at 79 and meets it, one at 90 starts at 88 and
  // misses.
  for (const Case c : {Case{0, 13, 20}, Case{1, 20, 13}, Case{2, 14, 13}, Case{3, 23, 14}, Case{3, 30, 22}}) {
    objects = {FitObject{c.kind, 100, px(80), px(80)}};
    EXPECT_TRUE(blocked(81, 81, 1u << c.blocking_bit)) << c.kind;
    EXPECT_FALSE(blocked(81, 81, 1u << c.other_bit)) << c.kind;
    EXPECT_FALSE(blocked(90, 81, 1u << c.blocking_bit)) << c.kind;
  }
  objects = {FitObject{2, 100, px(80), px(80)}};
  // For world objects the excluded number is compared with the object's identity, here 100, while
  // for actors it is the slot index.
  EXPECT_FALSE(blocked(81, 81, 1u << 14, 100u));
  objects[0].active = false;
  EXPECT_FALSE(blocked(81, 81, 1u << 14));
  objects[0].active = true;
  objects[0].empty = true;
  EXPECT_FALSE(blocked(81, 81, 1u << 14));
  objects = {FitObject{-1, 100, px(80), px(80)}};
  EXPECT_FALSE(blocked(81, 81, 0xFFFFFFFFu & ~(1u << 18)));
}

TEST_F(FitFixture, BodyIsBuiltAtThePosition) {
  // With mask 0 nothing can block, yet the body is still built. The extra 5 shows that the
  // position keeps its fraction, and 0x10000 is 1.0 in 16.16.
  const auto fit = fit_object_footprint(query(), px(20) + 5, px(30), 0);
  ASSERT_TRUE(fit.has_value());
  EXPECT_FALSE(fit->blocked);
  EXPECT_EQ(fit->body.x, px(20) + 5);
  EXPECT_EQ(fit->body.y, px(30));
  EXPECT_EQ(fit->body.motion.a0, 0x10000);
  EXPECT_EQ(fit->body.motion.a8, 0x10000);
}

TEST_F(FitFixture, FootprintOverThePixelQueryLimitIsRefused) {
  // 1025 * 1024 is 1,049,600 pixels and is refused; 1024 * 1024, or 1,048,576, is still accepted.
  // That print is larger than the 128 x 128 terrain, so reaching past the edge isn't an error.
  SolidFootprint large(1025, 1024);
  footprints.selectors[3] = HolderFootprint{large.view, 0, 0};
  const auto refused = fit_object_footprint(query(), 0, 0, 1u << 18);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "stamp extent exceeds the pixel-query limit");
  SolidFootprint limit(1024, 1024);
  footprints.selectors[3] = HolderFootprint{limit.view, 0, 0};
  EXPECT_TRUE(fit_object_footprint(query(), 0, 0, 1u << 18).has_value());
}

TEST_F(FitFixture, SelectionRefusalsArePassedOn) {
  // Kind 2 takes its print from selector 4. With category 14 requested, the refusal must come back
  // as an error and not count as free or blocked.
  footprints.selectors[4].reset();
  objects = {FitObject{2, 100, px(80), px(80)}};
  const auto refused = fit_object_footprint(query(), px(81), px(81), 1u << 14);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Projectile footprint selector is unavailable.");
  // Not asked for when no category needs it.
  EXPECT_TRUE(fit_object_footprint(query(), px(81), px(81), 1u << 13).has_value());
}

// The staged copy is the cluster layer, whose plane is the material behind the terrain: only the
// terrain's own plane blocks a footprint.
TEST_F(FitFixture, TheClusterLayersMaterialDoesNotBlock) {
  terrain.staged = std::make_unique<TerrainSource>(open_terrain(128, 128));
  // The same pixel blocks this placement when it is solid in the terrain's own plane, so a blocked
  // result here would mean that the staged plane was read.
  fill_rect(*terrain.staged, 50, 50, 51, 51);
  EXPECT_FALSE(blocked(51, 51, 1u << 18));
  fill_rect(terrain, 100, 100, 101, 101);
  EXPECT_TRUE(blocked(101, 101, 1u << 18));

  terrain.staged = std::make_unique<TerrainSource>(open_terrain(128, 64));
  EXPECT_TRUE(fit_object_footprint(query(), px(10), px(10), 1u << 18).has_value());
}

TEST(TerrainAdapterTexts, FixedSentences) {
  EXPECT_EQ(contact_effects_unavailable("no receiver").message(),
            "Contact effects are unavailable: no receiver");
  EXPECT_EQ(
      stamp_extent_text(sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}).message(),
      "stamp extent exceeds the pixel-query limit");
  EXPECT_EQ(stamp_extent_text(sim::StampExtentError{sim::StampExtentError::Cause::ExceedsSource}).message(),
            "stamp extent exceeds its source image");
  // The cause is followed by the expected length and then the actual one, while the sentence names
  // the actual length first.
  EXPECT_EQ(monochrome_storage_text(terrain::MonochromeStorageError{
                                        terrain::MonochromeStorageError::Cause::WrongStorageLength, 16, 12})
                .message(),
            "mask storage has 12 bytes; expected 16");
}

}  // namespace
}  // namespace zk::engine::terrain_adapters_test
