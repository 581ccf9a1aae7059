// The animals through the runtime of a running match: a Sheep is taken out, released and walks and
// hops along the landscape until a second Fire (or its fuse) sets it off, leaving a crater; a Super
// Sheep is launched into flight by a Fire, steered with the aim keys, brought down by another Fire
// and set off by the next; each use spends one unit of the team's stock, the turn goes on to its
// retreat and the next team's turn, and no tick of an animal's life stops the match, not even one
// whose owner is gone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "played_turn.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kAnimalSheepCode = 19;
constexpr std::uint8_t kAnimalSuperSheepCode = 20;
constexpr std::uint8_t kAnimalMadCowCode = 41;
constexpr std::uint8_t kAnimalOldWomanCode = 42;
// The ticks a release takes at most: the take-out, the hold and the release poses.
constexpr int kAnimalReleaseTicks = 60;
// The Sheep's fuse (7 seconds) in ticks, with room to spare.
constexpr int kAnimalSheepLifeTicks = 450;
// How far (px) from its tumbet a Sheep is out of the tumbet's way.
constexpr std::int32_t kAnimalAwayFromOwner = 48;

testing::PlayedTurn an_match() {
  return testing::PlayedTurn(testing::stocked_recipe(
      {{kAnimalSheepCode, 2}, {kAnimalSuperSheepCode, 2}, {kAnimalMadCowCode, 2}, {kAnimalOldWomanCode, 2}}));
}

// The index of the live animal record of the match, if there is one.
std::optional<std::size_t> an_animal(const engine::MatchEngine& engine) {
  for (std::size_t i = 0; i < engine.projectile.size(); ++i) {
    const engine::ProjectileRecord& r = engine.projectile[i];
    if (!r.vacant() && r.animal.present != engine::kAbsentPartTag) return i;
  }
  return std::nullopt;
}

// The solid pixels of the match terrain in the square of half side `half` around a point (16.16).
int an_solid_around(const engine::MatchEngine& engine, std::int32_t x, std::int32_t y, int half) {
  const sim::BitPlane plane = terrain_source::terrain_layout_view(engine.terrain).plane;
  int solid = 0;
  for (int dy = -half; dy <= half; ++dy) {
    for (int dx = -half; dx <= half; ++dx) {
      if (sim::plane_bit_at(plane, (x >> 16) + dx, (y >> 16) + dy)) ++solid;
    }
  }
  return solid;
}

bool an_releasing(const sim::MovementRecord& tumbet) {
  return tumbet.mode == sim::MovementMode::kToolFirstStage ||
         tumbet.mode == sim::MovementMode::kToolSecondStage ||
         tumbet.mode == sim::MovementMode::kToolLastStage;
}

// Selects the animal, fires and steps until the released animal's record is in the world and the
// tumbet has finished its release.
std::optional<std::size_t> an_release(testing::PlayedTurn& m, std::uint8_t code) {
  m.select(code);
  if (::testing::Test::HasFatalFailure()) return std::nullopt;
  m.route(GameplayKind::kStartCharge);
  for (int t = 0; t < kAnimalReleaseTicks && (!an_animal(m.engine()) || an_releasing(m.tumbet())); ++t) {
    m.step();
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
  }
  EXPECT_FALSE(an_releasing(m.tumbet()));
  return an_animal(m.engine());
}

TEST(AnimalHostThroughTheRuntime, ASheepWalksAndHopsAndGoesOffOnASecondFire) {
  testing::PlayedTurn m = an_match();
  const std::int32_t stock = m.stock(kAnimalSheepCode);
  const std::optional<std::size_t> sheep = an_release(m, kAnimalSheepCode);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(sheep.has_value());
  EXPECT_EQ(m.stock(kAnimalSheepCode), stock - 1);
  const engine::ProjectileRecord released = m.engine().projectile[*sheep];
  EXPECT_EQ(released.owner_team, m.tumbet().team);
  EXPECT_EQ(released.owner_member, m.tumbet().member);
  EXPECT_EQ(released.animal.kind, engine::kAnimalWalking);

  // It walks off and hops: its column and its row both change over two seconds.
  std::int32_t min_x = released.body.x, max_x = released.body.x;
  std::int32_t min_y = released.body.y, max_y = released.body.y;
  // A hop carries it through the air (it keeps moving while it is off the ground) and brings it
  // down again.
  int flying = 0;
  int landings = 0;
  for (int t = 0; t < 100; ++t) {
    const engine::ProjectileRecord was = m.engine().projectile[*an_animal(m.engine())];
    ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_TRUE(an_animal(m.engine()).has_value()) << "tick " << t;
    const engine::ProjectileRecord& r = m.engine().projectile[*an_animal(m.engine())];
    min_x = std::min(min_x, r.body.x);
    max_x = std::max(max_x, r.body.x);
    min_y = std::min(min_y, r.body.y);
    max_y = std::max(max_y, r.body.y);
    if (r.airborne() != 0 && (r.body.x >> 16) != (was.body.x >> 16)) ++flying;
    if (was.airborne() != 0 && r.airborne() == 0) ++landings;
  }
  EXPECT_GT(max_x - min_x, 20 << 16);
  EXPECT_GT(max_y - min_y, 1 << 16);
  EXPECT_GE(flying, 5);
  EXPECT_GE(landings, 1);
  // Close to the ground, for the crater below.
  for (int t = 0; t < kAnimalSheepLifeTicks && an_animal(m.engine()); ++t) {
    const engine::ProjectileRecord& r = m.engine().projectile[*an_animal(m.engine())];
    if (an_solid_around(m.engine(), r.body.x, r.body.y, 12) > 0) break;
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  ASSERT_TRUE(an_animal(m.engine()).has_value());

  // The second Fire goes to the animal: it goes off where it stands, and the landscape is dug out.
  const engine::ProjectileRecord before = m.engine().projectile[*an_animal(m.engine())];
  const int solid = an_solid_around(m.engine(), before.body.x, before.body.y, 24);
  const std::uint64_t revision = m.engine().terrain_revision;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  for (int t = 0; t < 5 && an_animal(m.engine()); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_FALSE(an_animal(m.engine()).has_value());
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  EXPECT_GT(m.engine().terrain_revision, revision);
  EXPECT_LT(an_solid_around(m.engine(), before.body.x, before.body.y, 24), solid);
  // The second Fire spent nothing more.
  EXPECT_EQ(m.stock(kAnimalSheepCode), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(600));
}

TEST(AnimalHostThroughTheRuntime, ASheepLeftAloneGoesOffOnItsFuseAndTheTurnGoesOn) {
  testing::PlayedTurn m = an_match();
  const std::uint32_t team = m.engine().turn.owner_team;
  ASSERT_TRUE(an_release(m, kAnimalSheepCode).has_value());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  int lived = 0;
  while (an_animal(m.engine()) && lived < kAnimalSheepLifeTicks) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    ++lived;
  }
  EXPECT_FALSE(an_animal(m.engine()).has_value());
  // The fuse is seven seconds: the Sheep walks for most of them.
  EXPECT_GT(lived, 250);
  // The release ended the turn's use of the weapon: the next team's turn comes.
  bool next = false;
  for (int t = 0; t < 1500 && !next; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    next = m.engine().turn.phase == sim::TurnPhase::Active && m.engine().turn.owner_present != 0 &&
           m.engine().turn.owner_team != team;
  }
  EXPECT_TRUE(next);
}

// The number of ticks after its release at which the Sheep of a fresh match first hops (its
// velocity turns upward from a stand) away from its tumbet, if it does within its life.
std::optional<int> an_first_hop_tick() {
  testing::PlayedTurn m = an_match();
  if (!an_release(m, kAnimalSheepCode)) return std::nullopt;
  for (int t = 0; t < kAnimalSheepLifeTicks && an_animal(m.engine()); ++t) {
    const engine::ProjectileRecord was = m.engine().projectile[*an_animal(m.engine())];
    m.step();
    if (::testing::Test::HasFatalFailure() || !an_animal(m.engine())) return std::nullopt;
    const engine::ProjectileRecord& r = m.engine().projectile[*an_animal(m.engine())];
    const std::int32_t away = std::abs((r.body.x - m.tumbet().x) >> 16);
    if (was.airborne() == 0 && was.body.vy == 0 && r.body.vy < 0 && away > kAnimalAwayFromOwner) return t;
  }
  return std::nullopt;
}

// The Sheep's owner is gone (its tumbet's slot is vacant) in the tick the Sheep would hop: the hop's
// cue has no actor to play from and is not raised; the Sheep goes off as an animal without its
// owner does, and the match runs on.
TEST(AnimalHostThroughTheRuntime, ASheepWhoseOwnerIsGoneRaisesNoHopCueAndGoesOff) {
  const std::optional<int> hop = an_first_hop_tick();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(hop.has_value());
  testing::PlayedTurn m = an_match();
  ASSERT_TRUE(an_release(m, kAnimalSheepCode).has_value());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(m.run(*hop));
  ASSERT_TRUE(an_animal(m.engine()).has_value());
  // The tumbet is gone as a dead one is: its slot is vacant and its identity is no longer registered.
  m.engine().actors.edit(m.slot).requests[0].present = sim::kVacantSlotMark;
  std::optional<engine::PhysicalIdentity> identity;
  for (const engine::RegistryEntry& entry : m.engine().common_registry.entries()) {
    if (entry.live() && entry.identity.kind() == 0 && entry.identity.slot() == m.slot)
      identity = entry.identity;
  }
  ASSERT_TRUE(identity.has_value());
  ASSERT_TRUE(engine::unregister_physical_identity(m.engine().common_registry, *identity).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  for (int t = 0; t < 5 && an_animal(m.engine()); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_FALSE(an_animal(m.engine()).has_value());
}

TEST(AnimalHostThroughTheRuntime, ASuperSheepFliesWhereItIsSteeredAndGoesOffOnTheLastFire) {
  testing::PlayedTurn m = an_match();
  const std::int32_t stock = m.stock(kAnimalSuperSheepCode);
  const std::optional<std::size_t> sheep = an_release(m, kAnimalSuperSheepCode);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(sheep.has_value());
  EXPECT_EQ(m.stock(kAnimalSuperSheepCode), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(10));

  // The first Fire launches it into flight, heading straight up.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(an_animal(m.engine()).has_value());
  const engine::ProjectileRecord launched = m.engine().projectile[*an_animal(m.engine())];
  EXPECT_EQ(launched.animal.kind, engine::kAnimalFlying);
  EXPECT_EQ(launched.animal.direction, 0);

  // Each aim step turns it by one steering step; it keeps flying meanwhile.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimDown));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(an_animal(m.engine()).has_value());
  EXPECT_EQ(m.engine().projectile[*an_animal(m.engine())].animal.direction, engine::kAnimalSteerStep);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(an_animal(m.engine()).has_value());
  const engine::ProjectileRecord steered = m.engine().projectile[*an_animal(m.engine())];
  EXPECT_EQ(steered.animal.direction, -engine::kAnimalSteerStep);
  EXPECT_EQ(steered.animal.kind, engine::kAnimalFlying);
  // Flying up, it climbed.
  EXPECT_LT(steered.body.y, launched.body.y);

  // A Fire ends the flight; the next sets it off.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  if (an_animal(m.engine())) {
    EXPECT_NE(m.engine().projectile[*an_animal(m.engine())].animal.kind, engine::kAnimalFlying);
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
    for (int t = 0; t < 5 && an_animal(m.engine()); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_FALSE(an_animal(m.engine()).has_value());
  EXPECT_EQ(m.stock(kAnimalSuperSheepCode), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(600));
}

TEST(AnimalHostThroughTheRuntime, EveryAnimalLivesItsWholeLifeWithoutStoppingTheMatch) {
  for (const std::uint8_t code :
       {kAnimalSheepCode, kAnimalSuperSheepCode, kAnimalMadCowCode, kAnimalOldWomanCode}) {
    SCOPED_TRACE(static_cast<int>(code));
    testing::PlayedTurn m = an_match();
    const std::int32_t stock = m.stock(code);
    ASSERT_TRUE(an_release(m, code).has_value());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(m.stock(code), stock - 1);
    int lived = 0;
    while (an_animal(m.engine()) && lived < 1200) {
      ASSERT_NO_FATAL_FAILURE(m.step());
      ++lived;
    }
    EXPECT_FALSE(an_animal(m.engine()).has_value());
    ASSERT_NO_FATAL_FAILURE(m.run(300));
  }
}

}  // namespace
}  // namespace zk::runtime
