// A drowning tumbet that meets the ground under the water or a body on its way down: the contact
// stops it where it is and changes nothing else, where it used to be refused as a mode the landing
// response has no answer for (and so stopped the match).
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/health.h"

namespace zk::sim {
namespace {

struct SinkingTumbet {
  test::OwnedPlane terrain = test::blank_plane(64, 64);
  test::OwnedPlane footprint = test::filled_plane(4, 4);
  MatchActorSlot slot = new_actor_slot(2, 4, 0, 0, 0);
  test::ScriptedEntry entry;
  MovementContext context;
  explicit SinkingTumbet(MovementMode mode) {
    context.slot = &slot;
    context.entry = &entry;
    context.view.terrain = terrain.view().plane;
    context.view.footprint = footprint.view();
    slot.movement.mode = mode;
    slot.movement.x = 10 << 16;
    slot.movement.y = 10 << 16;
    slot.movement.vx = 3 << 16;
    slot.movement.vy = 9 << 16;
  }
};

TEST(SimDrowningContact, AContactStopsASinkingTumbetAndChangesNothingElse) {
  for (const MovementMode mode : {MovementMode::kDrowning, MovementMode::kDrowningPose}) {
    for (const std::uint32_t edge : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode_code(mode) << " edge " << edge);
      SinkingTumbet t(mode);
      MatchActorSlot expected = t.slot;
      expected.movement.vx = 0;
      expected.movement.vy = 0;
      EngineRandom random{77};
      const auto answered = respond_to_landing(t.context, random, LandingContact{edge, 50, 9});
      ASSERT_TRUE(answered.has_value()) << answered.error().message();
      // No base response: the contacted body keeps its own velocity.
      EXPECT_FALSE(*answered);
      EXPECT_EQ(test::slot_bytes(t.slot), test::slot_bytes(expected));
      EXPECT_EQ(random.state, 77u);
      EXPECT_EQ(t.context.slot, &t.slot);
    }
  }
}

TEST(SimDrowningContact, OtherModesWithoutALandingAreStillRefused) {
  SinkingTumbet t(MovementMode::kDeath);
  const auto before = test::slot_bytes(t.slot);
  EngineRandom random{5};
  EXPECT_EQ(respond_to_landing(t.context, random, LandingContact{3, 50, 9}).error().message(),
            "movement contact: unsupported movement-contact mode 0x81");
  EXPECT_EQ(test::slot_bytes(t.slot), before);
}

}  // namespace
}  // namespace zk::sim
