// The contacted-body response and the contact velocity accessors.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/contact_response.h"

namespace zk::sim {
namespace {

using test::ScriptedEntry;

struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ScriptedEntry entry;
  std::vector<ContactedRegistryBody> bodies;
  ContactWorld world;
  World() {
    world.slots = slots.get();
    world.entry = &entry;
    (*slots)[4] = new_actor_slot(1, 5, 100, 100 << 16, 100 << 16);
  }
  MovementRecord& actor() { return (*slots)[4].movement; }
};

TEST(SimContactResponse, BlastSendsATumbetFlyingWithOneVoice) {
  World w;
  w.world.kind = ContactKind::Actor;
  w.world.index = 4;
  ContactImpulse impulse;
  impulse.kind = 10;
  impulse.target_mode = 124;
  impulse.impulse = 65536;
  EngineRandom r{0};
  std::array<std::int32_t, 2> pair{};
  ASSERT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, &r).value());
  EXPECT_EQ(w.actor().mode, 124u);
  EXPECT_EQ(w.actor().vx, 65536);
  EXPECT_EQ(pair, (std::array<std::int32_t, 2>{65536, 0}));
  const MatchActorSlot& s = (*w.slots)[4];
  std::size_t voices = 0;
  for (std::uint64_t i = 0; i < s.request_count; ++i) {
    if (s.requests[i].kind == 9) {
      ++voices;
      EXPECT_EQ(s.requests[i].b, 38u + (1013904223u & 0xFFu) % 3u);
    }
  }
  EXPECT_EQ(voices, 1u);
  EXPECT_EQ(r.state, 1013904223u);
  EXPECT_TRUE(w.world.responded);
}

TEST(SimContactResponse, FallContactSteepnessThreshold) {
  World w;
  w.world.index = 4;
  ContactImpulse impulse;
  impulse.kind = 11;
  impulse.x = w.actor().x;
  impulse.y = w.actor().y + 524288;
  impulse.speed = 5 * 65536;
  std::array<std::int32_t, 2> pair{};
  // Exactly 8 pixels below a standing tumbet: no response.
  EXPECT_FALSE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  EXPECT_EQ(w.actor().mode, 101u);
  impulse.y += 1;
  EXPECT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  EXPECT_EQ(w.actor().mode, 125u);
  EXPECT_EQ(w.actor().vy, 5 * 65536);
  EXPECT_EQ(w.actor().vx, 0);
}

TEST(SimContactResponse, RegistryBodiesAndTheVelocityList) {
  World w;
  for (std::uint64_t i = 0; i < 97; ++i) w.bodies.push_back({1000 + i, true, MovingBody{0, 0, 65536, 0}});
  w.bodies[5].responds = false;
  w.world.bodies = w.bodies;
  w.world.kind = ContactKind::RegistryBody;
  ContactImpulse impulse;
  impulse.mover = MovingBody{0, 4 * 65536, 65536, 65536};
  std::array<std::int32_t, 2> pair{};
  w.world.index = 5;
  EXPECT_FALSE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  for (std::uint64_t i = 0; i < 96; ++i) {
    if (i == 5) continue;
    w.world.index = i;
    ASSERT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value()) << i;
  }
  w.world.index = 96;
  EXPECT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).has_value());
  EXPECT_EQ(w.world.velocities.size(), 96u);
  w.bodies[5].responds = true;
  w.world.index = 5;
  EXPECT_EQ(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).error().message(),
            "movement request capacity exceeded");
  // The newest listed velocity of a body is what the accessors read.
  w.world.index = 0;
  EXPECT_EQ(read_contact_velocity(w.world), w.world.velocities[0].velocity);
}

TEST(SimContactResponse, Accessors) {
  World w;
  w.world.index = 4;
  write_contact_velocity(w.world, {3, 4});
  EXPECT_EQ(w.actor().vx, 3);
  EXPECT_EQ(read_contact_velocity(w.world), (std::array<std::int32_t, 2>{3, 4}));
  w.world.responded = true;
  write_contact_velocity(w.world, {5, 6});
  EXPECT_EQ(w.actor().vx, 3);
  w.world.responded = false;
  w.world.index = 7;  // vacant: the default pair
  write_contact_velocity(w.world, {8, 9});
  EXPECT_EQ(w.world.default_pair, (std::array<std::int32_t, 2>{8, 9}));
  MatchActorSlot s = new_actor_slot(1, 1, 1, 0, 0);
  EXPECT_EQ(attached_coefficient_c8(s).error().message(),
            "unavailable prepared movement profile: attached coefficient C8");
  s.context.rope_coefficient_present = 1;
  s.context.rope_coefficient = 65208;
  EXPECT_EQ(attached_coefficient_c8(s).value(), 65208u);
}

}  // namespace
}  // namespace zk::sim
