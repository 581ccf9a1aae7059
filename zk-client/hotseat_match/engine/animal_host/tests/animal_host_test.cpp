// The animal host's collision questions over a small staged world (a 64 x 64 terrain plane, one-pixel
// footprints for the moving body and the other bodies, a 3 x 3 tumbet footprint), the detached
// request writer and its budget, and the weapon commands.
#include "zk/animal_host/animal_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim_test_support.h"
#include "zk/animal_host/animal_actor.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/staged_collision.h"
#include "zk/masks/footprints.h"
#include "zk/sim/launched_body.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::animal_host {
namespace {

// The centre of pixel v in 16.16 fixed point: mid(10) = 655360 + 32768 = 688128. Adding 1 << 16 to
// it gives exactly mid(11), so whole-pixel steps can be compared for equality.
constexpr std::int32_t mid(std::int32_t v) {
  return v * 65'536 + 0x8000;
}

class Footprints final : public engine::HolderFootprints {
 public:
  engine::HolderFootprint actor{};
  engine::HolderFootprint stamp{};
  [[nodiscard]] const engine::HolderFootprint* actor_footprint() const override { return &actor; }
  [[nodiscard]] const engine::HolderFootprint* grave_footprint() const override { return nullptr; }
  [[nodiscard]] std::expected<engine::HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    // Selector 3 is the one known footprint. A body with another selector brings the error that
    // the overlap test has to pass on.
    if (selector != 3) return std::unexpected(base::TextError("footprint refused"));
    return stamp;
  }
};

// The staged context refers to the planes and footprints next to it. Ground drawn after
// construction is therefore met by the next question, and a copy would still look at the
// original's members, hence the deleted copy operations.
struct World {
  sim::test::OwnedPlane terrain = sim::test::blank_plane(64, 64);
  sim::test::OwnedPlane dot = sim::test::filled_plane(1, 1);
  sim::test::OwnedPlane square = sim::test::filled_plane(3, 3);
  Footprints footprints;
  engine::StagedCollisionContext staged;

  World() {
    // The offset -1, -1 centres the 3 x 3 square on the tumbet, so it covers one pixel to every
    // side of its position.
    footprints.actor = engine::HolderFootprint{square.view(), -1, -1};
    footprints.stamp = engine::HolderFootprint{dot.view(), 0, 0};
    staged.terrain = terrain.view().plane;
    staged.body_footprint = engine::HolderFootprint{dot.view(), 0, 0};
    staged.footprints = &footprints;
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Draws a floor one row thick; the rows below it stay free unless they are drawn too.
  void ground(int y) {
    for (int x = 0; x < 64; ++x) terrain.set(x, y);
  }
  // The slot number is also the identity in a contact answer. The row has to be marked active to
  // take part.
  void tumbet(std::size_t slot, int x, int y, std::uint8_t category) {
    engine::StagedActorRow& row = staged.actor_rows[slot];
    row.x = mid(x);
    row.y = mid(y);
    row.category = category;
    row.state = engine::kActorRowActive;
  }
  // The identity of a body is its index plus 48, so index 3 answers as 51. Use the returned
  // reference at once: adding another body can move the entries.
  engine::StagedBodyEntry& other(std::uint64_t index, int x, int y, std::uint8_t category) {
    engine::StagedBodyEntry e;
    e.index = index;
    e.x = mid(x);
    e.y = mid(y);
    e.footprint_selector = 3;
    e.category = category;
    e.active = 1;
    staged.bodies.push_back(e);
    return staged.bodies.back();
  }
};

// Bit n of the mask makes the body meet things of category n; what lies in other categories is
// passed through.
sim::PhysicalBody body_at(int x, int y, std::uint32_t mask) {
  sim::PhysicalBody b;
  b.x = mid(x);
  b.y = mid(y);
  b.mask = static_cast<std::int32_t>(mask);
  return b;
}

constexpr std::uint32_t bit(int n) {
  return 1u << n;
}

// Tumbet, body and terrain all lie at 10, 30, with categories 9, 10 and 18. The mask has bits 11
// and 12, so the answer equals a default one, with nothing found.
TEST(AnimalStagedOverlap, NoCommonCategoryFindsNoContact) {
  World w;
  w.ground(30);
  w.tumbet(4, 10, 30, 9);
  w.other(7, 10, 30, 10);
  const sim::PhysicalBody b = body_at(10, 10, bit(11) | bit(12));
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, b, mid(10), mid(30)).value(), ContactAnswer{});
}

TEST(AnimalStagedOverlap, EqualCategoriesGoToTheLowerIdentityAndTheTerrainSitsBetween) {
  World w;
  w.ground(30);
  const sim::PhysicalBody b = body_at(10, 10, bit(18));
  // Only the terrain: identity 608, category 18.
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, b, mid(10), mid(30)).value(),
            (ContactAnswer{true, 608, 0, 0, 18}));
  // A body of category 18 with identity 559 (index 511, the last low one) beats the terrain.
  w.other(511, 10, 30, 18);
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, b, mid(10), mid(30))->identity, 559u);
  // One with identity 609 (index 512) loses to it.
  w.staged.bodies.clear();
  // From index 512 on the identity is the index plus 97, which leaves room for the terrain's 608
  // between 559 and 609.
  w.other(512, 10, 30, 18);
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, b, mid(10), mid(30))->identity, 608u);
  // Two bodies of one category: the lower identity wins whatever their order.
  w.staged.bodies.clear();
  // Added first but with the higher identity, so an answer that took the first hit would give 57.
  w.other(9, 20, 20, 10);  // identity 57
  w.other(3, 20, 20, 10);  // identity 51
  const sim::PhysicalBody c = body_at(10, 10, bit(10));
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, c, mid(20), mid(20))->identity, 51u);
}

TEST(AnimalStagedOverlap, LowerCategoryRowWinsAndARefusedFootprintIsItsText) {
  World w;
  w.tumbet(5, 20, 20, 9);
  w.other(2, 20, 20, 10);
  const sim::PhysicalBody b = body_at(10, 10, bit(9) | bit(10));
  EXPECT_EQ(animal_host::staged_collision_overlap(w.staged, b, mid(20), mid(20))->identity, 5u);
  // Selector 6 is refused by the footprints. The question at 30, 30 has to return that error and
  // not report the place as free.
  w.other(3, 30, 30, 10).footprint_selector = 6;
  auto refused = animal_host::staged_collision_overlap(w.staged, b, mid(30), mid(30));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("footprint refused"), std::string::npos);
}

TEST(AnimalTryMove, MovesWhenFreeAndIgnoresWhatItAlreadyTouches) {
  World w;
  w.other(1, 10, 10, 10);  // under the body where it starts
  w.other(2, 12, 10, 10);
  sim::PhysicalBody b = body_at(10, 10, bit(10));
  b.sleeping = 7;
  // The body it starts inside is no obstacle.
  EXPECT_EQ(try_move_body(w.staged, b, mid(11), mid(10)).value(), true);
  EXPECT_EQ(b.x, mid(11));
  // A successful move wakes the body by setting sleeping to 0. A blocked one leaves position and
  // sleeping alone, as the 3 further down shows.
  EXPECT_EQ(b.sleeping, 0);
  // Another body blocks the move and leaves the body where it was.
  b.sleeping = 3;
  EXPECT_EQ(try_move_body(w.staged, b, mid(12), mid(10)).value(), false);
  EXPECT_EQ(b.x, mid(11));
  EXPECT_EQ(b.sleeping, 3);

  AnimalBodyHost host;
  // The host's method takes the body before the context, the other way round from the free
  // function, and moves it in the same way.
  EXPECT_EQ(host.animal_try_move(b, w.staged, mid(11), mid(20)).value(), true);
  EXPECT_EQ(b.y, mid(20));
}

// The start row is tested first and then up to limit further rows: downwards when the start is
// free, upwards when it is in contact. Found means that the search crossed from free to contact or
// back, and the answer is the free row at that border.
TEST(AnimalGroundSearch, FindsTheGroundBelowAndClimbsOutOfIt) {
  World w;
  w.ground(30);
  const sim::PhysicalBody above = body_at(10, 26, bit(18));
  // Free at row 26: down to row 29, the last free row above the ground.
  EXPECT_EQ(animal_ground_search(w.staged, above, 0, 4).value(),
            (GroundAnswer{GroundStatus::kFound, mid(10), mid(29)}));
  // Too far above the ground for the tests: no ground met, the last free row tested.
  EXPECT_EQ(animal_ground_search(w.staged, above, 0, 2).value(),
            (GroundAnswer{GroundStatus::kNoGround, mid(10), mid(28)}));
  // The x offset moves the start column.
  EXPECT_EQ(animal_ground_search(w.staged, above, 5 << 16, 4)->x, mid(15));

  // In the ground (rows 30..32): climbs to row 29.
  w.ground(31);
  w.ground(32);
  const sim::PhysicalBody buried = body_at(10, 32, bit(18));
  // Climbs from 32 over 31 and 30 to the free row 29, three rows up. With limit 2 the search ends
  // at row 30, still in the ground.
  EXPECT_EQ(animal_ground_search(w.staged, buried, 0, 3).value(),
            (GroundAnswer{GroundStatus::kFound, mid(10), mid(29)}));
  EXPECT_EQ(animal_ground_search(w.staged, buried, 0, 2)->status, GroundStatus::kStillInContact);
}

// Limit 0 tests the start row alone. At row 29 it is free and no ground is met, although the
// ground is directly below; limit 1 tests row 30 as well and finds it.
TEST(AnimalGroundSearch, LimitZeroAllowsOneTestAndSixtyFiveIsRefused) {
  World w;
  w.ground(30);
  EXPECT_EQ(animal_ground_search(w.staged, body_at(10, 29, bit(18)), 0, 0)->status, GroundStatus::kNoGround);
  EXPECT_EQ(animal_ground_search(w.staged, body_at(10, 30, bit(18)), 0, 0)->status,
            GroundStatus::kStillInContact);
  EXPECT_EQ(animal_ground_search(w.staged, body_at(10, 29, bit(18)), 0, 1)->status, GroundStatus::kFound);
  EXPECT_TRUE(animal_ground_search(w.staged, body_at(10, 29, bit(18)), 0, 64).has_value());
  // The ground is one row away and would be found at once, so the limit is checked before the
  // search begins.
  auto refused = animal_ground_search(w.staged, body_at(10, 29, bit(18)), 0, 65);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Ground search limit 65 exceeds the supported maximum 64");
}

TEST(AnimalDetachedRequest, AppendsUnderTheBudgetAndRefusesAClosedJournal) {
  engine::RequestJournal journal;
  ASSERT_TRUE(push_detached_request(journal, 7, {20, 29, 3, 1}).has_value());
  ASSERT_EQ(journal.index.size(), 1u);
  // The first payload word, 20, becomes the request number of the entry, and the remaining three
  // words are stored as its payload.
  EXPECT_EQ(journal.index[0], (engine::JournalIndexEntry{7, 20, {29, 3, 1}}));

  // A poisoned journal takes nothing more. The refusal leaves the list at one entry, so no part of
  // the second request stays behind.
  journal.poisoned = true;
  auto refused = push_detached_request(journal, 7, {1060, 1, 1, 19});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("match detached request budget"), std::string::npos);
  EXPECT_EQ(journal.index.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The walk services.

void clear_pixel(sim::test::OwnedPlane& plane, int x, int y) {
  plane.bytes[static_cast<std::size_t>(y) * plane.layout.stride + static_cast<std::size_t>(x) / 8] &=
      static_cast<std::uint8_t>(~(1u << (x % 8)));
}

// Match footprints of one pixel each (the tumbet's centred on its position) and two tumbets.
struct ProbeWorld {
  sim::test::OwnedPlane terrain = sim::test::blank_plane(64, 64);
  masks::MatchFootprints footprints;
  std::unique_ptr<masks::MatchHolderFootprints> holder;
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<AnimalProbeHost> host;

  ProbeWorld() {
    footprints.tumbet = masks::new_mask_plane(1, 1).value();
    footprints.tumbet.set_pixel(0, 0);
    footprints.projectile = masks::new_mask_plane(1, 1).value();
    footprints.projectile.set_pixel(0, 0);
    holder = std::make_unique<masks::MatchHolderFootprints>(footprints);
    // The tumbet stands in slot 3 at 20, 20, ten rows above the floor, out of the way of the walk
    // tests near column 10.
    slots->edit(3) = sim::new_actor_slot(1, 4, 100, mid(20), mid(20));
    actors.slots = slots.get();
    for (int x = 0; x < 64; ++x) terrain.set(x, 30);
    AnimalProbeParts parts;
    parts.footprints = &footprints;
    parts.holder = holder.get();
    parts.slots = &slots->slots();
    // A view of the same bytes, not a copy: tests go on editing the terrain after the staging, and
    // the probes see the change.
    parts.terrain = terrain.view().plane;
    parts.journal = engine::AnimalJournalContext{&journal, &actors, {}};
    host = std::make_unique<AnimalProbeHost>(parts);
  }
  ProbeWorld(const ProbeWorld&) = delete;
  ProbeWorld& operator=(const ProbeWorld&) = delete;
};

TEST(AnimalProbeHost, StagesTheTumbetRowsTheBodiesAndTheTerrain) {
  ProbeWorld w;
  engine::ProjectileRecord animal;
  // Bit 9 is for the tumbet and the other body, bit 18 for the terrain. Without one of them the
  // matching question below would find nothing.
  animal.body = body_at(10, 10, bit(9) | bit(18));
  engine::StagedBodyList bodies;
  engine::StagedBodyEntry other;
  other.index = 2;
  other.x = mid(40);
  other.y = mid(20);
  other.footprint_selector = 3;
  other.category = 9;
  other.active = 1;
  bodies.bodies.push_back(other);
  engine::StagedCollisionContext staged;
  ASSERT_TRUE(w.host->stage_animal_probes(staged, bodies, animal).has_value());
  EXPECT_EQ(staged.actor_rows[3].state, engine::kActorRowActive);
  // A vacant slot becomes an empty row, so the staging has to tell the two kinds apart and not
  // mark all rows active.
  EXPECT_EQ(staged.actor_rows[4].state, engine::kActorRowEmpty);
  ASSERT_EQ(staged.bodies.size(), 1u);
  // The tumbet of slot 3 (category 9), the other body and the terrain are all met where they are.
  EXPECT_EQ(animal_host::staged_collision_overlap(staged, animal.body, mid(20), mid(20))->identity, 3u);
  // Body index 2 answers as 2 + 48 = 50.
  EXPECT_EQ(animal_host::staged_collision_overlap(staged, animal.body, mid(40), mid(20))->identity, 50u);
  EXPECT_EQ(animal_host::staged_collision_overlap(staged, animal.body, mid(5), mid(30))->identity, 608u);
  EXPECT_FALSE(animal_host::staged_collision_overlap(staged, animal.body, mid(5), mid(29))->found);
}

TEST(AnimalProbeHost, WalkProbeWalksTurnsAtWallsAndIsBlockedAtEdges) {
  ProbeWorld w;
  engine::ProjectileRecord animal;
  animal.body = body_at(10, 29, bit(18));
  engine::StagedCollisionContext staged;
  // Staged once with no other bodies; the cases below change the terrain alone and need no new
  // staging.
  ASSERT_TRUE(w.host->stage_animal_probes(staged, {}, animal).has_value());
  using Outcome = engine::AnimalWalkProbe::Outcome;
  // Level ground: a walk one pixel on.
  EXPECT_EQ(w.host->animal_walk_probe(animal.body, staged, 1 << 16, 4).value(),
            (engine::AnimalWalkProbe{Outcome::kWalk, mid(11), mid(29)}));
  // A wall higher than the climb: a turn.
  for (int y = 20; y < 30; ++y) w.terrain.set(11, y);
  // The wall covers rows 20 to 29 of column 11. Climbing four rows from 29 ends at 25, still
  // inside it, so the animal turns.
  EXPECT_EQ(w.host->animal_walk_probe(animal.body, staged, 1 << 16, 4)->outcome, Outcome::kTurn);
  // A step of two pixels is climbed.
  for (int y = 20; y < 28; ++y) clear_pixel(w.terrain, 11, y);
  // Rows 28 and 29 are left of the wall. The climb ends at 27, the first free row, within the
  // limit of four.
  EXPECT_EQ(w.host->animal_walk_probe(animal.body, staged, 1 << 16, 4).value(),
            (engine::AnimalWalkProbe{Outcome::kWalk, mid(11), mid(27)}));
  // No ground within the climb below the next column: blocked at the last free row.
  for (int y = 28; y < 64; ++y) clear_pixel(w.terrain, 9, y);
  // Column 9 is empty from row 28 down. The search goes four rows below 29, meets nothing and
  // stops at 33, which is reported as the place where the walk is blocked.
  EXPECT_EQ(w.host->animal_walk_probe(animal.body, staged, -(1 << 16), 4).value(),
            (engine::AnimalWalkProbe{Outcome::kBlocked, mid(9), mid(33)}));
}

TEST(AnimalProbeHost, JumpCueOfAnAnimalWithoutOwnerIsAnEffectOfItsEntity) {
  ProbeWorld w;
  engine::ProjectileRecord animal;
  animal.order = 77;
  const std::size_t before = w.journal.index.size();
  ASSERT_TRUE(w.host->queue_animal_jump_cue(animal, 5, 18).has_value());
  // Checks that the journal grew without fixing what was written, so it does not pin the contents
  // of the cue.
  EXPECT_GT(w.journal.index.size(), before);
}

// ---------------------------------------------------------------------------------------------
// The weapon commands.

class StandingWorld final : public AnimalActorWorld {
 public:
  std::optional<AnimalActorView> view = AnimalActorView{};
  std::vector<sim::MovementMode> modes;
  int roots = 0;
  [[nodiscard]] std::optional<AnimalActorView> actor(std::uint64_t) const override { return view; }
  std::expected<void, base::TextError> start_mode(std::uint64_t, sim::MovementMode mode,
                                                  std::optional<std::uint32_t>, std::int32_t) override {
    modes.push_back(mode);
    return {};
  }
  std::expected<void, base::TextError> return_to_idle(std::uint64_t, std::uint32_t) override { return {}; }
  std::expected<void, base::TextError> detach(std::uint64_t) override { return {}; }
  void consume_pending_ammo(std::uint64_t) override {}
  std::expected<void, base::TextError> stage_current_terrain() override { return {}; }
  std::expected<void, base::TextError> flush_and_mark_used(std::uint64_t) override { return {}; }
  std::expected<void, base::TextError> push_detached_request(std::uint64_t,
                                                             const std::array<std::uint32_t, 4>&) override {
    return {};
  }
  [[nodiscard]] AnimalTurnFacts turn_facts(std::uint64_t) const override { return {}; }
  void consume_team_ammo(std::uint64_t) override {}
  std::expected<void, base::TextError> recover_actor(std::uint64_t, bool) override { return {}; }
  void set_retreat_ms(std::int32_t) override {}
  std::expected<void, base::TextError> construct_animal_root(std::uint64_t, std::uint64_t,
                                                             const AnimalLaunchRequest&) override {
    ++roots;
    return {};
  }
};

TEST(AnimalWeaponCommands, DeployTakesTheAnimalOutAndSteerLaunchesTheSelectedOne) {
  std::vector<weapons::ConfiguredWeapon> weapons(2);
  // Position and id differ on purpose: the weapon with id 19 is at index 1, the same index as its
  // profile. The table and the selection hold the index and not the id.
  weapons[0].id = 1;
  weapons[1].id = 19;
  AnimalProfile sheep;
  sheep.present = true;
  sheep.launch_class = 1;
  sheep.launch_percent = 100;
  const std::vector<AnimalProfile> profiles{AnimalProfile{}, sheep};
  AnimalActorTable table{};
  StandingWorld world;
  AnimalActors actors(table, profiles, world);
  engine::EngineInventory inventory{};
  AnimalWeaponCommands commands(actors, weapons, inventory);

  ASSERT_TRUE(commands.deploy_animal(3, weapons[1]).has_value());
  EXPECT_EQ(world.modes, (std::vector<sim::MovementMode>{sim::MovementMode::kToolFirstStage}));
  EXPECT_EQ(table[3].weapon, 1u);
  // Deploying starts the taking out and no more; the animal is constructed by a later step of the
  // actor.
  EXPECT_EQ(world.roots, 0);
  auto no_profile = commands.deploy_animal(3, weapons[0]);
  ASSERT_FALSE(no_profile.has_value());
  EXPECT_EQ(no_profile.error().message(), "The selected actor has no checked animal profile.");

  auto unselected = commands.steer_animal(4);
  ASSERT_FALSE(unselected.has_value());
  // The selection is read when the command runs. Without it steer_animal fails, and with it the
  // weapon at index 1 is launched directly, with no taking out before it.
  inventory.actor_controls[4].selection_present = 1;
  inventory.actor_controls[4].selected_weapon = 1;
  ASSERT_TRUE(commands.steer_animal(4).has_value());
  EXPECT_EQ(world.roots, 1);
  // 100 % gives the full 65536, taken from the profile's launch_percent.
  EXPECT_EQ(table[4].launch_power, 65'536);
  EXPECT_EQ(step_current_animal_actor(actors, 4).value(), 0);
}

}  // namespace
}  // namespace zk::animal_host
