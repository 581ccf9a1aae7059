// The animal actor over the engine's own slot table, journal, mode switch, inventory and turn: a
// release from a standing tumbet of a weapon that releases three animals, paced 25 steps apart, with
// the journal entries, the ammunition and the retreat time it leaves. The match sprites and the
// constructor layer are recording doubles.
#include "zk/animal_host/engine_animal_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/animal_host/animal_actor.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"
#include "zk/sim/trig.h"

namespace zk::animal_host::engine_animal_world_test {
namespace {

using sim::MovementMode;
using sim::ProviderEntry;

// This index has to agree with the actor the fixture puts in the slot table and with the turn's
// owner (both team 2, member 2), because the retreat check is about the turn's own tumbet.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
constexpr std::uint64_t kHerd = 1;  // descriptor index of the weapon

// Answers the mode switch with fixed successes, so a refusal seen in a test does not come from
// these services.
class SpriteServices final : public engine::ActorModeServices {
 public:
  std::vector<std::uint32_t> looked_up;
  std::expected<ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                    std::int32_t phase) override {
    // Only lookups through this method are recorded. The idle pose below hands out its sprite
    // without an entry here, so the list holds just the sprites asked for by number.
    looked_up.push_back(sprite);
    return ProviderEntry{phase, sprite, 0, 0, 4};
  }
  std::expected<engine::IdlePose, base::TextError> actor_idle_pose(const sim::MatchActorSlot&,
                                                                   std::uint64_t) override {
    return engine::IdlePose{{ProviderEntry{0, 37, 0, 0, 4}}, true};
  }
  std::expected<void, base::TextError> release_terrain_binding(engine::ModeContext&, engine::ActorTable&,
                                                               std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> detach_held_actor(engine::ModeContext&, engine::ActorTable&,
                                                         std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> complete_attached_tool(engine::ModeContext&, engine::ActorTable&,
                                                              std::uint64_t, std::int32_t,
                                                              std::int32_t) override {
    return {};
  }
  std::expected<std::uint32_t, base::TextError> admitted_strike_target(engine::ModeContext&,
                                                                       std::uint64_t) override {
    return 0u;
  }
  std::expected<void, base::TextError> register_strike_carrier(engine::ModeContext&, engine::ActorTable&,
                                                               std::uint64_t, std::int32_t, std::uint32_t,
                                                               std::uint32_t) override {
    return {};
  }
};

// Stands in for the building of animals. It keeps the requests and creates no animal in the actor
// table, so the size of the list is the number of animals released so far.
class RecordingConstructors final : public AnimalConstructorServices {
 public:
  std::vector<AnimalLaunchRequest> animals;
  std::vector<bool> recoveries;
  std::expected<void, base::TextError> stage_current_terrain() override { return {}; }
  std::expected<void, base::TextError> recover_actor(engine::ActorTable&, std::uint64_t,
                                                     bool attack) override {
    recoveries.push_back(attack);
    return {};
  }
  std::expected<void, base::TextError> construct_animal_root(engine::ActorTable&, std::uint64_t,
                                                             std::uint64_t,
                                                             const AnimalLaunchRequest& request) override {
    animals.push_back(request);
    return {};
  }
};

// One actor with everything its release touches. The raw pointers wired in the constructor point
// at members of this same object. Members are destroyed in reverse order, so the animal actors go
// before the world, the table and the profiles they were built over.
struct EngineWorld {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  engine::EngineInventory inventory;
  SpriteServices sprites;
  engine::ModeContext modes;
  sim::TurnRecord turn;
  std::uint8_t weapon_acted = 0;
  RecordingConstructors constructors;
  std::unique_ptr<EngineAnimalActorWorld> world;
  AnimalActorTable table{};
  std::vector<AnimalProfile> profiles;
  std::unique_ptr<AnimalActors> animals;

  EngineWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, 300 << 16, 400 << 16);
    modes.services = &sprites;
    modes.inventory = &inventory;
    // The mode switch and the animal world share one journal and one inventory, so the entry
    // counts below cover what either of them writes.
    modes.journal = &journal;
    // These are control settings, not physical values: bounce 1 reaches the launch request as 60
    // and fuse 2 as 3000 ms.
    inventory.actor_controls[kSlot].shooting.bounce = 1;
    inventory.actor_controls[kSlot].shooting.fuse = 2;
    inventory.team_weapon[1] = 40;
    inventory.weapons[40] = engine::InventoryWeapon{1, 40};
    // The second index is the team counted from zero, so this is team 2's stock. Five leaves room
    // to see a charge as a drop to 4.
    inventory.ammo[40][1] = 5;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    // The starting 1000 ms lies below both the weapon's 3000 ms and the turn's 4 seconds, so a
    // release has to raise it and the test can tell which of the two won.
    turn.retreat_ms = 1000;
    turn.retreat_seconds = 4;
    world = std::make_unique<EngineAnimalActorWorld>(
        EngineAnimalParts{&actors, &journal, &modes, &inventory, &turn, &weapon_acted, &constructors});
    AnimalProfile herd;
    herd.present = true;
    herd.launch_class = 4;
    herd.quantity = 3;
    herd.animation_class = 4;
    herd.selector = 40;
    herd.launch_percent = 100;
    herd.paced_percent = 50;
    herd.retreat_ms = 3000;
    // The empty profile in front puts the herd at index 1, the value of kHerd.
    profiles = {AnimalProfile{}, herd};
    animals = std::make_unique<AnimalActors>(table, profiles, *world);
  }
  // A copy would have to rewire the pointers, since they would still lead to the members of the
  // source object.
  EngineWorld(const EngineWorld&) = delete;
  EngineWorld& operator=(const EngineWorld&) = delete;

  [[nodiscard]] const sim::MatchActorSlot& slot() const { return (*slots)[kSlot]; }
  // Counts the journal's index entries of one kind over the whole life of the fixture; nothing
  // resets the journal between steps, so the expected numbers are running totals.
  [[nodiscard]] std::size_t entries(std::uint32_t kind) const {
    return static_cast<std::size_t>(
        std::count_if(journal.index.begin(), journal.index.end(),
                      [&](const engine::JournalIndexEntry& e) { return e.kind == kind; }));
  }
};

TEST(EngineAnimalWorld, ReleaseOfThreeAnimalsPacedTwentyFiveStepsApart) {
  EngineWorld w;
  // Beginning the release only changes the mode. The first animal leaves in the actor step that
  // follows, so the two calls must come in this order.
  ASSERT_TRUE(w.animals->begin_release(kSlot, kHerd).has_value());
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kToolFirstStage);

  // The first animal leaves from the tumbet with the full launch power, high bounce and 3 s fuse.
  ASSERT_TRUE(w.animals->animal_actor_step(kSlot).has_value());
  ASSERT_EQ(w.constructors.animals.size(), 1u);
  // A copy, not a reference: later releases append to the same vector and may move its elements,
  // while this request is read again after the second animal.
  const AnimalLaunchRequest first = w.constructors.animals[0];
  EXPECT_EQ(first.x, 300 << 16);
  EXPECT_EQ(first.y, 400 << 16);
  EXPECT_EQ(first.bounce, 60u);
  EXPECT_EQ(first.fuse_ms, 3000u);
  EXPECT_EQ(w.constructors.recoveries, std::vector<bool>{true});
  EXPECT_EQ(w.weapon_acted, 1);
  // The turn's own tumbet keeps at least its retreat seconds.
  EXPECT_EQ(w.turn.retreat_ms, 4000);
  EXPECT_EQ(w.entries(1060), 1u);
  EXPECT_EQ(w.entries(20), 1u);
  // The holding phase shows sprite 135.
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(w.sprites.looked_up, std::vector<std::uint32_t>{135});

  // The holding tumbet goes back to idle after its countdown; the pacing keeps releasing.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(w.animals->animal_actor_step(kSlot).has_value());
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kIdle);

  for (int step = 1; step <= 25; ++step) {
    ASSERT_TRUE(w.animals->step_physical_animal_actor(kSlot).has_value());
    // Checking after every step catches an animal that leaves early as well as one that is late:
    // steps 1 to 24 still show one, step 25 shows two.
    EXPECT_EQ(w.constructors.animals.size(), step < 25 ? 1u : 2u) << "step " << step;
  }
  // The paced animals belong to the first use: nothing more is charged, and each journals its
  // weapon use and its release.
  EXPECT_EQ(w.inventory.ammo[40][1], 5);
  EXPECT_EQ(w.entries(1060), 2u);
  EXPECT_EQ(w.entries(20), 2u);
  // Paced animals leave with half the power: ((0.5 x direction) >> 16) x 24.
  const sim::FixedPair direction = sim::angle_direction(26'214);
  EXPECT_EQ(first.vx, direction.x * 24);
  // The shift comes before the multiplication, so the fraction is dropped first. A direction of 3
  // would give (98304 >> 16) x 24 = 24, not 36.
  EXPECT_EQ(w.constructors.animals[1].vx, ((32'768 * direction.x) >> 16) * 24);

  for (int step = 0; step < 25; ++step) ASSERT_TRUE(w.animals->step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(w.constructors.animals.size(), 3u);
  EXPECT_EQ(w.inventory.ammo[40][1], 5);
  // A further full interval brings no fourth animal: the quantity of 3 is used up, and the cleared
  // pending count shows that the release has ended.
  for (int step = 0; step < 25; ++step) ASSERT_TRUE(w.animals->step_physical_animal_actor(kSlot).has_value());
  EXPECT_EQ(w.constructors.animals.size(), 3u);
  EXPECT_EQ(w.table[kSlot].pending_animal, 0u);
}

TEST(EngineAnimalWorld, FireDuringAPacedReleaseSendsAnExtraAnimalCharged) {
  EngineWorld w;
  ASSERT_TRUE(w.animals->begin_release(kSlot, kHerd).has_value());
  ASSERT_TRUE(w.animals->animal_actor_step(kSlot).has_value());
  // No physical step has run, so the pacing cannot have released this second animal; it comes from
  // the fire itself. Unlike a paced one it takes a round, 5 to 4, and adds no entry of kind 20.
  ASSERT_EQ(w.animals->step_normal_animal_actor(kSlot).value(), true);
  EXPECT_EQ(w.constructors.animals.size(), 2u);
  EXPECT_EQ(w.inventory.ammo[40][1], 4);
  EXPECT_EQ(w.entries(20), 1u);
}

TEST(EngineAnimalWorld, VacantSlotHasNoViewAndTheDetachedBudgetIsTheJournals) {
  EngineWorld w;
  EXPECT_FALSE(w.world->actor(kSlot + 1).has_value());
  // Slot 10 is inside the table but empty, while 48 is the first index past its end. Both must
  // come back as an error.
  EXPECT_FALSE(w.world->actor(48).has_value());
  // With the journal refusing entries, the launch has to fail before it leaves anything behind:
  // the animal state still equals a default one and no construction was requested.
  w.journal.poisoned = true;
  auto refused = w.animals->launch_animal_weapon(kSlot, kHerd, 100, 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(w.table[kSlot], AnimalActorState{});
  EXPECT_TRUE(w.constructors.animals.empty());
}

}  // namespace
}  // namespace zk::animal_host::engine_animal_world_test
