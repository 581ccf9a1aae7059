// Camera regions (which region an actor is sorted into and how the boxes grow) and the manual
// selection's search for the next tumbet.
#include <gtest/gtest.h>

#include "zk/engine/camera_regions.h"

namespace zk::engine {
namespace {

using base::Fixed;
using base::operator""_fx;

// The order is min_x, max_x, min_y. There is no maximum y, which is why an actor at y 5000 still
// counts as inside.
constexpr CameraBounds kBounds{2.0_fx, 1918.0_fx, 2.0_fx};

// The slot built here sorts as resting until a test changes one of its movement words. The team is
// passed through unchecked, so tests can also build actors of team 0, 3 or 7.
sim::MatchActorSlot resting(std::uint32_t team, Fixed x, Fixed y) {
  return sim::new_actor_slot(team, 1, 100, x.raw(), y.raw());
}

// The kinds of the present boxes (exactly one is expected).
std::vector<std::size_t> present_kinds(const CameraRegionRecord& r) {
  // Kinds come out in ascending order, so comparing with a one-element vector also proves that no
  // other box was set.
  std::vector<std::size_t> kinds;
  for (std::size_t k = 0; k < kCameraRegionKinds; ++k)
    if (r.regions[k].present != 0) kinds.push_back(k);
  return kinds;
}

TEST(EngineCameraRegions, BoundsFromTheControllerBounds) {
  EXPECT_EQ(camera_bounds(2.0_fx, 2.0_fx), kBounds);
  // Raw values have 16 fraction bits: -134086656 / 65536 = -2046. Both cases fit a maximum x of
  // 1920 minus the bound: 1920 - 2 = 1918 and 1920 + 2046 = 3966.
  const CameraBounds wide = camera_bounds(Fixed::from_raw(-134086656), Fixed::from_raw(-134086656));
  EXPECT_EQ(wide.min_x, -2046.0_fx);
  EXPECT_EQ(wide.max_x, 3966.0_fx);
  EXPECT_EQ(wide.min_y, -2046.0_fx);
}

TEST(EngineCameraRegions, RestingActorsInsideAndOutsideTheBounds) {
  struct Case {
    Fixed x;
    Fixed y;
    std::size_t kind;
  };
  // The limits themselves are inside. The third case lies only 1/65536 of a pixel past the
  // maximum, so the comparison must use the full fixed-point value and not whole pixels.
  const Case cases[] = {
      {1918.0_fx, 500.0_fx, kRegionRestingInside},   // exactly on the maximum x
      {1919.0_fx, 500.0_fx, kRegionRestingOutside},  // one pixel further
      {Fixed::from_raw((1918.0_fx).raw() + 1), 500.0_fx, kRegionRestingOutside},
      {2.0_fx, 2.0_fx, kRegionRestingInside},
      {1.0_fx, 500.0_fx, kRegionRestingOutside},
      {500.0_fx, 1.0_fx, kRegionRestingOutside},
      {500.0_fx, 5000.0_fx, kRegionRestingInside},  // no lower bound
  };
  for (const Case& c : cases) {
    // Boxes accumulate in a record, so each case needs a new one.
    CameraRegionRecord record;
    record_camera_region(record, 2, nullptr, resting(1, c.x, c.y), kBounds);
    EXPECT_EQ(present_kinds(record), std::vector<std::size_t>{c.kind}) << c.x.raw() << "," << c.y.raw();
  }
}

TEST(EngineCameraRegions, FirstActorMakesAPointAndLaterOnesWidenTheBox) {
  CameraRegionRecord record;
  // A box holds present, minimum x and y, then maximum x and y. The first actor sets both corners
  // to its own position, a box of zero size.
  record_camera_region(record, 2, nullptr, resting(1, 100.0_fx, 200.0_fx), kBounds);
  EXPECT_EQ(record.regions[kRegionRestingInside],
            (CameraRegionBox{1, 100.0_fx, 200.0_fx, 100.0_fx, 200.0_fx}));
  // Each side moves on its own: x 50 lowers the minimum x and y 300 raises the maximum y, while
  // minimum y 200 and maximum x 100 stay. The present word remains 1, so it is a flag and not a
  // count of actors.
  record_camera_region(record, 2, nullptr, resting(2, 50.0_fx, 300.0_fx), kBounds);
  EXPECT_EQ(record.regions[kRegionRestingInside],
            (CameraRegionBox{1, 50.0_fx, 200.0_fx, 100.0_fx, 300.0_fx}));
  // (70, 250) already lies within the box, so nothing changes.
  record_camera_region(record, 2, nullptr, resting(2, 70.0_fx, 250.0_fx), kBounds);
  EXPECT_EQ(record.regions[kRegionRestingInside],
            (CameraRegionBox{1, 50.0_fx, 200.0_fx, 100.0_fx, 300.0_fx}));
  EXPECT_EQ(present_kinds(record), std::vector<std::size_t>{kRegionRestingInside});
}

TEST(EngineCameraRegions, ActorsOutsideTheTeamRangeAreNotRecorded) {
  // With a team count of 2 only teams 1 and 2 are recorded. Comparing with a default record shows
  // that a refused actor leaves no trace at all.
  for (std::uint32_t team : {0u, 3u, 7u}) {
    CameraRegionRecord record;
    record_camera_region(record, 2, nullptr, resting(team, 10.0_fx, 10.0_fx), kBounds);
    EXPECT_EQ(record, CameraRegionRecord{}) << team;
  }
  CameraRegionRecord record;
  // With a team count of 0 even team 1 is out of range.
  record_camera_region(record, 0, nullptr, resting(1, 10.0_fx, 10.0_fx), kBounds);
  EXPECT_EQ(record, CameraRegionRecord{});
}

TEST(EngineCameraRegions, MovingAndDrowningActors) {
  // Words 0 and 1 select vy and vx, and words 2 to 4 select rest_words[0] to [2]. One nonzero word
  // of either sign is enough to count as moving.
  const auto moved = [](int word) {
    sim::MatchActorSlot a = resting(1, 10.0_fx, 10.0_fx);
    switch (word) {
      case 0:
        a.movement.vy = 1;
        break;
      case 1:
        a.movement.vx = -1;
        break;
      default:
        a.movement.rest_words[static_cast<std::size_t>(word - 2)] = 5;
        break;
    }
    return a;
  };
  for (int word = 0; word < 5; ++word) {
    CameraRegionRecord record;
    record_camera_region(record, 2, nullptr, moved(word), kBounds);
    EXPECT_EQ(present_kinds(record), std::vector<std::size_t>{kRegionMoving}) << word;
  }
  // Drowning comes before moving.
  sim::MatchActorSlot drowning = moved(0);
  // This actor still has vy = 1, so it meets both conditions and the result shows which one is
  // checked first.
  drowning.movement.mode = sim::MovementMode::kDrowningPose;
  CameraRegionRecord record;
  record_camera_region(record, 2, nullptr, drowning, kBounds);
  EXPECT_EQ(present_kinds(record), std::vector<std::size_t>{kRegionDrowning});
}

TEST(EngineCameraRegions, FallingActors) {
  // The table is indexed by team - 1, so team 1 reads 4 and team 2 reads 5.
  const CameraTeamTable table{4, 5, 6, 0, 0, 0};
  struct Case {
    std::uint32_t present;
    std::uint32_t override_word;
    std::uint8_t current;
    std::uint32_t team;
    bool with_table;
    std::optional<std::size_t> kind;
  };
  const Case cases[] = {
      {0, 0, 5, 2, true, std::nullopt},            // no current team: nothing
      {1, 0, 5, 2, true, kRegionFallingCurrent},   // table byte 5 is the current team
      {1, 0, 5, 1, true, kRegionFallingOther},     // table byte 4 is not
      {1, 1, 5, 2, true, kRegionFallingOther},     // the override word wins
      {1, 0, 0, 2, false, kRegionFallingCurrent},  // without a table the byte is 0
      {1, 0, 5, 2, false, kRegionFallingOther},
  };
  for (const Case& c : cases) {
    CameraRegionRecord record;
    record.current_team_present = c.present;
    record.override_word = c.override_word;
    record.current_team = c.current;
    sim::MatchActorSlot a = resting(c.team, 10.0_fx, 10.0_fx);
    a.movement.fall_block = 1;
    // In the case without a current team this also shows that a falling actor is dropped and does
    // not go on to the moving region.
    a.movement.vy = 3;  // falling counts before moving
    record_camera_region(record, 3, c.with_table ? &table : nullptr, a, kBounds);
    EXPECT_EQ(present_kinds(record), c.kind ? std::vector<std::size_t>{*c.kind} : std::vector<std::size_t>{});
    EXPECT_EQ(record.current_team_present, c.present);
  }
}

// A slot is team index * 8 + member - 1, with the team index counted from 0 and the member from 1.
class ManualSelectionTest : public testing::Test {
 protected:
  sim::ActorSlotArray actors{};
  void SetUp() override {
    for (auto& a : actors) a = sim::vacant_actor_slot();
  }
  void alive(std::uint64_t slot) { actors[slot] = sim::new_actor_slot(1, 1, 50, 0, 0); }
};

TEST_F(ManualSelectionTest, LoneTumbetIsTriedItself) {
  // Slot 16 is team index 2, member 1. In a team of one the search comes straight back to the
  // current member.
  alive(16);
  EXPECT_EQ(manual_selection_tumbet(1, 1, actors, 2).value(), (ManualSelection{16, 1}));
  actors[16].health.record.health = 0;
  EXPECT_EQ(manual_selection_tumbet(1, 1, actors, 2).value(), std::nullopt);
}

TEST_F(ManualSelectionTest, SearchStartsAfterTheCurrentMemberAndWraps) {
  // Team index 1 of four: member 3 is current; 4 is dead, 1 is unbound, 2 is alive.
  alive(8 + 3);
  actors[8 + 3].health.record.health = -4;
  alive(8 + 0);
  actors[8 + 0].health.bound = 0;
  alive(8 + 1);
  alive(8 + 2);
  // The members are tried in the order 4, 1, 2, 3, which are slots 11, 8, 9 and 10. Health of zero
  // or below and a cleared bound word both rule a member out.
  EXPECT_EQ(manual_selection_tumbet(3, 4, actors, 1).value(), (ManualSelection{9, 2}));
  // With member 2 gone the current member itself is found last.
  actors[9] = sim::vacant_actor_slot();
  EXPECT_EQ(manual_selection_tumbet(3, 4, actors, 1).value(), (ManualSelection{10, 3}));
  actors[10].health.record.health = 0;
  // Finding nobody is a success holding nullopt, unlike the errors in RefusedArguments.
  EXPECT_EQ(manual_selection_tumbet(3, 4, actors, 1).value(), std::nullopt);
  // Slots beyond the team size are never tried.
  alive(8 + 7);
  EXPECT_EQ(manual_selection_tumbet(3, 4, actors, 1).value(), std::nullopt);
  // With a size of 8 the search runs on from member 4: that one is dead, 5 to 7 are vacant, and 8
  // is found in slot 15.
  EXPECT_EQ(manual_selection_tumbet(3, 8, actors, 1).value(), (ManualSelection{15, 8}));
}

TEST_F(ManualSelectionTest, RefusedArguments) {
  alive(0);
  struct Case {
    std::uint32_t member;
    std::uint32_t size;
    std::uint64_t team;
  };
  // In order: size 0, size above 8, member 0, member above the size, and team index 6, whose first
  // slot would be 48.
  const Case cases[] = {{1, 0, 0}, {1, 9, 0}, {0, 3, 0}, {4, 3, 0}, {1, 1, 6}};
  for (const Case& c : cases) {
    const auto r = manual_selection_tumbet(c.member, c.size, actors, c.team);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "movement session: invalid manual selection physical tumbet");
  }
}

}  // namespace
}  // namespace zk::engine
