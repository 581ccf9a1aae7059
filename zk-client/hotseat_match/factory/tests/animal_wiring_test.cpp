// The animal list over the projectile table, read and written by the engine's owner input, and the
// profiles the animal actors and the animal step take from the configured weapons.
#include "animal_wiring.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/animal_host/animal_actor.h"
#include "zk/animal_host/animal_host.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

constexpr std::int32_t kAwOne = 1 << 16;
constexpr std::uint32_t kAwTeam = 1;
constexpr std::uint64_t kAwSlot = 0;

weapons::ConfiguredWeapon aw_animal_weapon(std::uint8_t id, std::uint8_t mode) {
  weapons::ConfiguredWeapon w{};
  w.id = id;
  w.animal.secondary_requires_rest = 0;
  w.animal.mode = mode;
  w.animal.launch_power = 5;
  w.animal.mode4 = {100, 4, 45, 25, 17, -1, 100, 18, -10};
  w.animal.flight = {466, 467, 44, 65581};
  w.animal.dry_trail = 3;
  w.animal.wet_trail = 50;
  w.animal.unnamed_word = 100;
  w.animal.extra_sprite = 629;
  w.retreat_ms = 5000;
  return w;
}

// A live animal record of weapon `weapon` owned by (team, 1).
engine::ProjectileRecord aw_animal(std::uint64_t order, std::uint64_t weapon, std::uint32_t team = kAwTeam) {
  engine::ProjectileRecord r;
  r.order = order;
  r.weapon = weapon;
  r.owner_team = team;
  r.owner_member = 1;
  r.animal.present = 0;
  r.animal.facing = 1;
  r.animal.walk = 0;
  return r;
}

struct AwWorld {
  std::vector<weapons::ConfiguredWeapon> weapons{weapons::ConfiguredWeapon{}, aw_animal_weapon(19, 0),
                                                 aw_animal_weapon(20, kSteeredAnimalMode)};
  engine::ProjectileTable table;
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(5);
  std::optional<std::string> failure;
  engine::AnimalInputContext context;
  ProjectileAnimalList list{table, weapons};

  AwWorld() {
    actors.slots = slots.get();
    slots->edit(kAwSlot) = sim::new_actor_slot(kAwTeam, 1, 100, 300 * kAwOne, 200 * kAwOne);
    context.animals = &list;
    context.random = &random;
    context.journal = engine::AnimalJournalContext{&journal, &actors, {2, 2, 0, 0, 0, 0}};
    context.failure_detail = &failure;
  }
  bool offer(engine::CommandTag tag,
             std::array<std::uint8_t, engine::kMatchCommandPayloadBytes> payload = {}) {
    const engine::MatchCommand command =
        engine::MatchCommand::make(static_cast<std::uint8_t>(tag), 0, payload);
    const auto taken = engine::animal_owner_input(context, command, kAwSlot, kAwTeam);
    EXPECT_TRUE(taken.has_value()) << failure.value_or("");
    return taken.value_or(false);
  }
};

TEST(AnimalWiring, RecordsThatAreNoLiveAnimalReadAsVacantEntries) {
  AwWorld w;
  w.table.push_back(engine::vacant_projectile_record());
  w.table.push_back(engine::ProjectileRecord{});  // a body without an animal event
  w.table.push_back(aw_animal(3, 1));
  w.table.back().triggered() = 1;
  w.table.push_back(aw_animal(4, 1));
  w.table.back().removed() = 1;
  ASSERT_EQ(w.list.animal_count(), 4u);
  for (std::size_t i = 0; i < w.table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.list.read_animal(i).present, engine::kAbsentPartTag);
    EXPECT_EQ(w.list.read_animal(i).state, engine::kAbsentPartTag);
  }
  // Nothing takes the owner's Fire, which goes on to the weapon.
  EXPECT_FALSE(w.offer(engine::CommandTag::Fire));
}

TEST(AnimalWiring, AFireSetsOffEveryLiveAnimalOfTheOwnersTeamOnly) {
  AwWorld w;
  w.table.push_back(aw_animal(7, 1));
  w.table.push_back(aw_animal(3, 1));
  w.table.push_back(aw_animal(5, 1, 2));  // another team's
  EXPECT_TRUE(w.offer(engine::CommandTag::Fire));
  EXPECT_EQ(w.table[0].triggered(), 1);
  EXPECT_EQ(w.table[1].triggered(), 1);
  EXPECT_EQ(w.table[2].triggered(), 0);
  // Gone off, they take no more commands.
  EXPECT_FALSE(w.offer(engine::CommandTag::Fire));
}

// The owner input looks only at the records that may be occupied: animals far apart in a mostly
// vacant table are all found, and the list passes over vacant records only.
TEST(AnimalWiring, AnimalsAmongVacantRecordsAreAllFound) {
  AwWorld w;
  w.table = engine::initial_projectile_table();
  w.table[3] = aw_animal(7, 1);
  w.table[400] = aw_animal(3, 1);
  w.table.push_back(aw_animal(5, 1));
  EXPECT_EQ(w.list.next_animal(0), 3u);
  EXPECT_EQ(w.list.next_animal(4), 400u);
  EXPECT_EQ(w.list.next_animal(401), engine::kInitialProjectileRecords);
  EXPECT_EQ(w.list.next_animal(engine::kInitialProjectileRecords + 1), w.list.animal_count());
  EXPECT_TRUE(w.offer(engine::CommandTag::Fire));
  EXPECT_EQ(w.table[3].triggered(), 1);
  EXPECT_EQ(w.table[400].triggered(), 1);
  EXPECT_EQ(w.table.back().triggered(), 1);
}

TEST(AnimalWiring, ASteeredAnimalIsLaunchedTurnedBroughtDownAndThenSetOff) {
  AwWorld w;
  w.table.push_back(aw_animal(9, 2));
  w.table[0].body.vx = 5 * kAwOne;
  w.table[0].body.vy = -3 * kAwOne;
  w.table[0].animal.facing = -1;

  // The launch: still, flying, heading up.
  ASSERT_TRUE(w.offer(engine::CommandTag::Fire));
  EXPECT_EQ(w.table[0].body.vx, 0);
  EXPECT_EQ(w.table[0].body.vy, 0);
  EXPECT_EQ(w.table[0].animal.kind, engine::kAnimalFlying);
  EXPECT_EQ(w.table[0].animal.direction, 0);
  EXPECT_EQ(w.table[0].triggered(), 0);
  // No loop cue reaches the journal: the flight stays silent.
  EXPECT_EQ(w.table[0].animal.loop_present, 0u);

  // Aim down turns it one step, up one step back and one more; both flags clear changes nothing.
  ASSERT_TRUE(w.offer(engine::CommandTag::Aim, {0, 1}));
  EXPECT_EQ(w.table[0].animal.direction, engine::kAnimalSteerStep);
  ASSERT_TRUE(w.offer(engine::CommandTag::Aim, {1, 0}));
  ASSERT_TRUE(w.offer(engine::CommandTag::Aim, {1, 0}));
  EXPECT_EQ(w.table[0].animal.direction, -engine::kAnimalSteerStep);
  ASSERT_TRUE(w.offer(engine::CommandTag::Aim, {0, 0}));
  EXPECT_EQ(w.table[0].animal.direction, -engine::kAnimalSteerStep);

  // The end of the flight: a third of its speed, facing the heading's side.
  w.table[0].body.vx = 7;
  w.table[0].body.vy = -7;
  ASSERT_TRUE(w.offer(engine::CommandTag::Fire));
  EXPECT_EQ(w.table[0].body.vx, 2);
  EXPECT_EQ(w.table[0].body.vy, -2);
  EXPECT_EQ(w.table[0].animal.facing, -1);
  EXPECT_NE(w.table[0].animal.kind, engine::kAnimalFlying);
  EXPECT_EQ(w.table[0].triggered(), 0);
  // On the ground the aim keys no longer steer it; the next Fire sets it off.
  EXPECT_FALSE(w.offer(engine::CommandTag::Aim, {1, 0}));
  ASSERT_TRUE(w.offer(engine::CommandTag::Fire));
  EXPECT_EQ(w.table[0].triggered(), 1);
}

TEST(AnimalWiring, TheProfilesFollowTheAnimalGroup) {
  const std::vector<weapons::ConfiguredWeapon> weapons{weapons::ConfiguredWeapon{}, aw_animal_weapon(41, 4),
                                                       aw_animal_weapon(20, kSteeredAnimalMode)};
  const std::vector<animal_host::AnimalProfile> actors = match_animal_profiles(weapons);
  ASSERT_EQ(actors.size(), 3u);
  EXPECT_FALSE(actors[0].present);
  EXPECT_TRUE(actors[1].present);
  EXPECT_EQ(actors[1].launch_class, kAnimalReleaseClass);
  EXPECT_EQ(actors[1].quantity, 1);
  EXPECT_EQ(actors[1].animation_class, 4);
  EXPECT_EQ(actors[1].selector, 41);
  EXPECT_EQ(actors[1].launch_percent, 5);
  EXPECT_EQ(actors[1].retreat_ms, 5000);

  const std::vector<engine::AnimalStepProfile> steps = match_animal_step_profiles(weapons);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0], engine::AnimalStepProfile{});
  const engine::AnimalStepProfile& cow = steps[1];
  EXPECT_EQ(cow.walk_speed, 100);
  EXPECT_EQ(cow.climb_height, 4);
  EXPECT_EQ(cow.first_jump, (engine::AnimalJump{45, 25, 17}));
  EXPECT_EQ(cow.second_jump, (engine::AnimalJump{-1, 100, 18}));
  EXPECT_EQ(cow.wobble_percent, -10);
  EXPECT_EQ(cow.air_trail_rate, 3);
  EXPECT_EQ(cow.water_trail_rate, 50);
  EXPECT_EQ(cow.trail_sprite, 629);
  EXPECT_EQ(cow.loop_stop, 0);
  EXPECT_EQ(steps[2].loop_stop, 1);

  EXPECT_FALSE(animal_control_profile(weapons[0]).has_value());
  EXPECT_EQ(animal_control_profile(weapons[1]), engine::AnimalControlProfile{});
  EXPECT_EQ(animal_control_profile(weapons[2]), (engine::AnimalControlProfile{1, 466, 0}));
}

TEST(AnimalWiring, AClimbAboveTheGroundSearchLimitIsHeldAtIt) {
  std::vector<weapons::ConfiguredWeapon> weapons{aw_animal_weapon(19, 0)};
  weapons[0].animal.mode4[1] = 200;
  EXPECT_EQ(match_animal_step_profiles(weapons)[0].climb_height, animal_host::kGroundSearchLimitMaximum);
}

}  // namespace
}  // namespace zk::factory
