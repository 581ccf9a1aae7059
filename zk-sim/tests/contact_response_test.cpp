// The contacted-body response and the contact velocity accessors.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/contact_response.h"

namespace zk::sim {
namespace {

using test::ScriptedEntry;

// Holds one live actor, in slot 4 at pixel (100, 100), among vacant slots. The world keeps the
// addresses of the members editor and entry, so a World has to stay where it was constructed. The
// order of the members matters too: editor is initialised from *slots, so slots must be declared
// first.
struct World {
  std::unique_ptr<ActorSlotArray> slots = std::make_unique<ActorSlotArray>();
  ArraySlotEditor editor{*slots};
  ScriptedEntry entry;
  std::vector<ContactedRegistryBody> bodies;
  ContactWorld world;
  World() {
    // The fill has to come before slot 4 is set, since it overwrites the whole array.
    slots->fill(vacant_actor_slot());
    world.slots = slots.get();
    world.editor = &editor;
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
  impulse.target_mode = MovementMode::kLandedSliding;
  impulse.impulse = 65536;
  EngineRandom r{0};
  std::array<std::int32_t, 2> pair{};
  ASSERT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, &r).value());
  EXPECT_EQ(w.actor().mode, MovementMode::kLandedSliding);
  EXPECT_EQ(w.actor().vx, 65536);
  EXPECT_EQ(pair, (std::array<std::int32_t, 2>{65536, 0}));
  const MatchActorSlot& s = (*w.slots)[4];
  // Requests of other kinds may be queued as well, so the loop counts just kind 9. The low byte of
  // 1013904223 is 95 and 95 % 3 is 2, which makes the expected b 38 + 2 = 40.
  std::size_t voices = 0;
  for (std::uint64_t i = 0; i < s.request_count; ++i) {
    if (s.requests[i].kind == 9) {
      ++voices;
      EXPECT_EQ(s.requests[i].b, 38u + (1013904223u & 0xFFu) % 3u);
    }
  }
  EXPECT_EQ(voices, 1u);
  // One step of the generator from seed 0 gives this state, so the response made exactly one draw.
  EXPECT_EQ(r.state, 1013904223u);
  EXPECT_TRUE(w.world.responded);
}

TEST(SimContactResponse, FallContactSteepnessThreshold) {
  World w;
  w.world.index = 4;
  ContactImpulse impulse;
  impulse.kind = 11;
  impulse.x = w.actor().x;
  // 524288 is 8 * 65536, eight whole pixels in 16.16 fixed point; a larger y is further down.
  impulse.y = w.actor().y + 524288;
  impulse.speed = 5 * 65536;
  std::array<std::int32_t, 2> pair{};
  // Exactly 8 pixels below a standing tumbet: no response.
  EXPECT_FALSE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  EXPECT_EQ(w.actor().mode, MovementMode::kIdle);
  // One raw unit is 1/65536 of a pixel, the smallest amount that can pass the limit. The actor
  // then takes impulse.speed as its vy.
  impulse.y += 1;
  EXPECT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  EXPECT_EQ(w.actor().mode, MovementMode::kFastFall);
  EXPECT_EQ(w.actor().vy, 5 * 65536);
  EXPECT_EQ(w.actor().vx, 0);
}

TEST(SimContactResponse, RegistryBodiesAndTheVelocityList) {
  World w;
  for (std::uint64_t i = 0; i < 97; ++i) w.bodies.push_back({1000 + i, true, MovingBody{0, 0, 65536, 0}});
  w.bodies[5].responds = false;
  // The world sees this vector rather than a copy: the later change to bodies[5].responds takes
  // effect without a new assignment. The vector must therefore not be resized after this line.
  w.world.bodies = w.bodies;
  w.world.kind = ContactKind::RegistryBody;
  ContactImpulse impulse;
  impulse.mover = MovingBody{0, 4 * 65536, 65536, 65536};
  std::array<std::int32_t, 2> pair{};
  w.world.index = 5;
  // A body that does not respond gives false and takes no place in the velocity list.
  EXPECT_FALSE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value());
  for (std::uint64_t i = 0; i < 96; ++i) {
    if (i == 5) continue;
    w.world.index = i;
    ASSERT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).value()) << i;
  }
  // The loop listed 95 bodies, 0 to 95 without 5, so body 96 takes the 96th and last place.
  w.world.index = 96;
  EXPECT_TRUE(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).has_value());
  EXPECT_EQ(w.world.velocities.size(), 96u);
  // Body 5 is the one body not listed yet. Its entry would be the 97th, so the response fails
  // instead of dropping a velocity.
  w.bodies[5].responds = true;
  w.world.index = 5;
  EXPECT_EQ(respond_to_contacted_body(w.world, impulse, 3, pair, nullptr).error().message(),
            "movement request capacity exceeded");
  // The newest listed velocity of a body is what the accessors read.
  w.world.index = 0;
  // Body 0 was listed first and just once, so its newest entry is entry 0.
  EXPECT_EQ(read_contact_velocity(w.world), w.world.velocities[0].velocity);
}

TEST(SimContactResponse, Accessors) {
  World w;
  w.world.index = 4;
  write_contact_velocity(w.world, {3, 4});
  EXPECT_EQ(w.actor().vx, 3);
  EXPECT_EQ(read_contact_velocity(w.world), (std::array<std::int32_t, 2>{3, 4}));
  // Once the world is marked as responded, a write no longer reaches the actor: vx stays 3 below.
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
  // The coefficient counts only when its presence flag is set; before that the accessor returns an
  // error rather than a zero.
  s.context.rope_coefficient_present = 1;
  s.context.rope_coefficient = 65208;
  EXPECT_EQ(attached_coefficient_c8(s).value(), 65208u);
}

TEST(SimContactResponse, ActorDecisionAsAValue) {
  using Kind = ActorResponseDecision::Kind;
  MovementRecord m;
  m.x = 100 << 16;
  m.y = 100 << 16;
  // 32768 is one half in 16.16, so the blast of 65536 below arrives as 32768.
  m.motion_scale = 32768;

  ContactImpulse blast;
  blast.kind = 10;
  blast.target_mode = MovementMode::kFastFall;
  blast.impulse = 65536;
  ActorResponseDecision d = decide_actor_response(m, blast, 3, 65536);
  EXPECT_EQ(d.kind, Kind::Blast);
  EXPECT_EQ(d.impulse, 32768);
  EXPECT_TRUE(d.enters_mode);
  EXPECT_EQ(d.target_mode, MovementMode::kFastFall);
  // With the body held the blast gives no impulse, and an actor already in the target mode does
  // not enter it again.
  m.body_held = 1;
  m.mode = MovementMode::kFastFall;
  d = decide_actor_response(m, blast, 3, 65536);
  EXPECT_EQ(d.impulse, 0);
  EXPECT_FALSE(d.enters_mode);
  m.body_held = 0;

  // A fall contact exactly 8 pixels below is not a fast fall; one unit more is.
  ContactImpulse fall;
  fall.kind = 11;
  fall.x = m.x;
  fall.y = m.y + 524288;
  fall.speed = 12345;
  m.mode = MovementMode::kIdle;
  EXPECT_EQ(decide_actor_response(m, fall, 3, 65536).kind, Kind::None);
  fall.y += 1;
  d = decide_actor_response(m, fall, 3, 65536);
  EXPECT_EQ(d.kind, Kind::FastFall);
  EXPECT_EQ(d.speed, 12345);

  // A blast whose target is outside 124..126 falls through to the exchange rule.
  blast.target_mode = MovementMode::kGettingUp;
  m.mode = MovementMode::kJumpInAir;
  blast.mover = MovingBody{0, 65536 * 2, 65536, 65536};
  d = decide_actor_response(m, blast, 3, 65536);
  EXPECT_EQ(d.kind, Kind::Exchange);
  // The actor is the second body of the exchange, with its own velocity and the 65536 passed as
  // the fourth argument. That argument takes part in a division, which is why 0 fails further
  // down.
  EXPECT_EQ(d.velocities,
            two_body_contact_response(blast.mover, MovingBody{m.vx, m.vy, 65536, 0}, 3).value());
  d = decide_actor_response(m, blast, 7, 65536);
  EXPECT_EQ(d.kind, Kind::Failed);
  EXPECT_EQ(d.error.cause, ContactResponseError::Cause::Axis);
  EXPECT_EQ(decide_actor_response(m, blast, 3, 0).error.division.cause,
            FixedDivisionError::Cause::DenominatorZero);
}

TEST(SimContactResponse, DecisionAgreesWithTheResponse) {
  World w;
  w.world.kind = ContactKind::Actor;
  w.world.index = 4;
  w.actor().mode = MovementMode::kLandedSliding;
  w.actor().vy = 3 << 16;
  ContactImpulse impulse;
  impulse.kind = 11;
  impulse.x = 100 << 16;
  impulse.y = 101 << 16;  // too close for a fast fall: the exchange applies
  impulse.mover = MovingBody{0, -(5 << 16), 65536, 65536};
  // The decision must be taken before the response, which changes the velocity it is computed
  // from.
  const ActorResponseDecision d = decide_actor_response(w.actor(), impulse, 1, w.world.actor_mass);
  ASSERT_EQ(d.kind, ActorResponseDecision::Kind::Exchange);
  std::array<std::int32_t, 2> pair{};
  ASSERT_TRUE(respond_to_contacted_body(w.world, impulse, 1, pair, nullptr).value());
  // The actor's new velocity comes back in pair, and the mover's is written into impulse.result.
  EXPECT_EQ(pair, (std::array<std::int32_t, 2>{d.velocities.b.vx, d.velocities.b.vy}));
  EXPECT_EQ(impulse.result, (std::array<std::int32_t, 2>{d.velocities.a.vx, d.velocities.a.vy}));
}

}  // namespace
}  // namespace zk::sim
