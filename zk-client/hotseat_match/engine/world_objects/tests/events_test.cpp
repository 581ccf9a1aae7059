/*
 * Checks the world-object events against a fake effects host that records each cue, blast, flame,
 * footprint query and retired object. Most tests build a World, whose context points at its own
 * table, counters and fake, run one event, and then compare the record and the recorded calls. The
 * groups follow an object's life: taking a registry entry, dropping a crate, announcing a grant,
 * contacts, explosions, released creatures and crate ammunition. Failure cases matter as much as
 * results, since they fix what must stay unchanged when an event stops early.
 */
#include "zk/world_objects/events.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_effects.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/firearms.h"
#include "zk/engine/mine_step.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::world_objects {
namespace {

using engine::ProjectileRecord;
using engine::ProjectileTable;
using testing::FakeEffects;
using testing::px;

// The context points at sibling members, so a World must stay where it was built: a copy's context
// would still lead to the first one's table and effects.
struct World {
  ProjectileTable table = engine::initial_projectile_table();
  // Starting at 7 and not 0 makes a record's order number easy to tell from a default value.
  std::uint64_t appearance = 7;
  FakeEffects effects;
  // Tests measure random use by comparing this state with a fresh engine of the same seed: equal
  // to the seed means no draw, equal to the result of one draw() means exactly one.
  sim::EngineRandom random{12345};
  std::vector<CrateGrant> grants;
  CreatureBag creatures = new_creature_bag();
  std::uint32_t dropped = 0;
  DropRecord drop{};
  WorldObjectContext context;

  // creature_crates is left at its default; the creature bag test switches it on itself.
  World() {
    context.table = &table;
    context.appearance = &appearance;
    context.effects = &effects;
    context.random = &random;
    context.friction_percent = 90;
    context.grants = &grants;
    context.creatures = &creatures;
    context.dropped_objects = &dropped;
    context.drop = &drop;
  }
};

// The kind is the raw world.present value. In these tests 0 is a mine, 1 an anonymous object, 2 a
// crate and 3 an oil drum.
ProjectileRecord live_record(std::int32_t kind, std::int32_t rank) {
  ProjectileRecord r;
  r.world.present = kind;
  r.physical_rank = rank;
  return r;
}

// ---------------------------------------------------------------------------------------------
// The registry.

TEST(WorldObjectRegistry, IdentitiesOfRegistryIndexes) {
  // The mapping has a hole: indexes 0 to 511 add 48, and from 512 on they add 97, so identities
  // 560 to 608 are skipped. 63763 is the last index with an identity.
  EXPECT_EQ(world_object_identity(0), 48);
  EXPECT_EQ(world_object_identity(511), 559);
  EXPECT_EQ(world_object_identity(512), 609);
  EXPECT_EQ(world_object_identity(63'763), 63'860);
  EXPECT_EQ(world_object_identity(63'764), std::nullopt);
}

TEST(WorldObjectRegistry, TakesFirstVacantEntryElseAppends) {
  // All three entries are live except the middle one, so the first call must return 1. Filling it
  // again leaves no vacancy and forces the append at 3.
  ProjectileTable table(3, live_record(2, 0));
  table[1] = engine::vacant_projectile_record();
  EXPECT_EQ(take_world_object_entry(table, 0).value(), 1u);
  table[1] = live_record(2, 0);
  EXPECT_EQ(take_world_object_entry(table, 0).value(), 3u);
  ASSERT_EQ(table.size(), 4u);
  // Taking an entry only reserves room. The appended record is still vacant until the caller fills
  // it, so a second take would find the same one.
  EXPECT_TRUE(table[3].vacant());
}

TEST(WorldObjectRegistry, ExhaustedAppearanceOrderTakesNothing) {
  ProjectileTable table(2, live_record(2, 0));
  // The largest counter value has no successor, so it is refused, and the size check below shows
  // that this happens before the table grows.
  const auto taken = take_world_object_entry(table, std::numeric_limits<std::uint64_t>::max());
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(), "World appearance order is exhausted.");
  EXPECT_EQ(table.size(), 2u);
}

TEST(WorldObjectRegistry, FullRegistryIsRefused) {
  // No entry is vacant and the table is at its bound, so neither reuse nor append is possible.
  ProjectileTable table(engine::kProjectileTableCapacity, live_record(3, 0));
  const auto taken = take_world_object_entry(table, 0);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message(),
            "The shared task registry is full at the original 0x900000-byte task arena bound.");
  EXPECT_EQ(table.size(), engine::kProjectileTableCapacity);
}

// ---------------------------------------------------------------------------------------------
// Dropped crates.

TEST(RegisterDroppedCrate, FillsTheCrateRecord) {
  World w;
  // Entries 0 and 2 are taken, which makes 1 the first vacancy. Their ranks 0 and 4 leave a gap on
  // purpose.
  w.table[0] = live_record(3, 0);
  w.table[2] = live_record(0, 4);
  const RegisteredCrate crate = register_dropped_crate(w.context, px(300), px(200), 12, 3, false).value();
  EXPECT_EQ(crate, (RegisteredCrate{1, true}));
  const ProjectileRecord& r = w.table[1];
  EXPECT_EQ(r.world.present, 2);
  EXPECT_EQ(r.world.contents, 12);
  EXPECT_EQ(r.world.amount, 3);
  EXPECT_NE(r.world.event, engine::kAbsentPartTag);
  EXPECT_EQ(r.body.x, px(300));
  EXPECT_EQ(r.body.y, px(200));
  EXPECT_EQ(r.body.vx, 0);
  EXPECT_EQ(r.body.vy, 0);
  EXPECT_EQ(r.collision_mask(), 0x444600);
  EXPECT_EQ(r.body.profile.collision_mask, 0x444600);
  // The percentage becomes a 16.16 factor by integer division: 90 gives 58982, with the fraction
  // cut off.
  EXPECT_EQ(r.friction(), 90 * 65'536 / 100);
  EXPECT_EQ(r.gravity_factor(), 0x10000);
  EXPECT_EQ(r.floor_bounce(), 0x8000);
  EXPECT_EQ(r.crate_state, engine::kCrateWaiting);
  EXPECT_EQ(r.air_damping(), 0);
  EXPECT_EQ(r.order, 7u);
  EXPECT_EQ(r.owner_team, 0u);
  EXPECT_EQ(r.mine.present, engine::kAbsentPartTag);
  // One crate uses up exactly one order number: it got 7 and the next object will get 8.
  EXPECT_EQ(w.appearance, 8u);
  // A new crate is at the front of the world-object order; the others move back.
  EXPECT_EQ(r.physical_rank, 0);
  // Every live rank goes up by one, so 0 becomes 1 and 4 becomes 5. The gap between them survives;
  // ranks are shifted, not renumbered.
  EXPECT_EQ(w.table[0].physical_rank, 1);
  EXPECT_EQ(w.table[2].physical_rank, 5);

  ASSERT_EQ(w.effects.sources.size(), 1u);
  EXPECT_EQ(w.effects.sources[0], (TaskSource{1, 1, 7, std::nullopt, {1, 6}}));
  EXPECT_EQ(w.effects.flushes, 1);
  // The cue names the crate by table index and order number together, so it can be tied to this
  // crate even if the entry is reused later.
  ASSERT_EQ(w.effects.object_cues.size(), 1u);
  EXPECT_EQ(w.effects.object_cues[0].index, 1u);
  EXPECT_EQ(w.effects.object_cues[0].appearance, 7u);
  EXPECT_EQ(w.effects.object_cues[0].cue, (engine::CueRequest{35, 2, 0x10000, 0x10000, 0}));
  ASSERT_EQ(w.effects.fits.size(), 1u);
  EXPECT_EQ(w.effects.fits[0].selector, 4u);
  EXPECT_EQ(w.effects.fits[0].mask, 1u << 18);
  EXPECT_EQ(w.dropped, 1u);
  // The content is recorded along with the position, and both position pairs are equal here.
  EXPECT_EQ(w.drop, (DropRecord{1, {px(300), px(200)}, {px(300), px(200)}, 12}));
}

TEST(RegisterDroppedCrate, BlockedCrateIsParkedAboveTheWorldAndStillRegistered) {
  World w;
  // The fake answers every footprint query with "blocked".
  w.effects.blocked = [](const testing::FitCall&) { return true; };
  const RegisteredCrate crate = register_dropped_crate(w.context, px(300), px(200), 5, 1, false).value();
  EXPECT_TRUE(crate.live);
  const ProjectileRecord& r = w.table[crate.index];
  EXPECT_EQ(r.world.present, 2);
  // A blocked crate is not refused. It stays live but moves to x 0 and 1024 pixels above the top,
  // so code that walks the table must expect crates out there.
  EXPECT_EQ(r.body.x, 0);
  EXPECT_EQ(r.body.y, -1024 * 65'536);
  EXPECT_EQ(w.effects.sources.size(), 1u);
  // The drop record keeps where the crate was asked for.
  EXPECT_EQ(w.drop.position, (std::array<std::int32_t, 2>{px(300), px(200)}));
}

TEST(RegisterDroppedCrate, VisibleFromJustBelowMinusHundredPixels) {
  struct Case {
    std::int32_t y;
    bool placed;
    std::int32_t damping;
    std::uint32_t sound;
    std::int32_t state;
  };
  // The limit is exact: -100 pixels is -6553600 raw and gets a parachute, while -6553599, one raw
  // unit lower on the screen, does not. With placed set, height no longer matters. The damping
  // 59637 is 0.91 of 65536, cut to an integer.
  const Case cases[] = {
      {-px(100), false, 59'637, 20, engine::kCrateParachute},
      {-6'553'599, false, 0, 35, engine::kCrateWaiting},
      {-px(100), true, 0, 35, engine::kCrateWaiting},
      {-px(500), false, 59'637, 20, engine::kCrateParachute},
  };
  for (const Case& c : cases) {
    World w;
    const RegisteredCrate crate = register_dropped_crate(w.context, px(10), c.y, -1, 0, c.placed).value();
    const ProjectileRecord& r = w.table[crate.index];
    EXPECT_EQ(r.air_damping(), c.damping) << c.y;
    EXPECT_EQ(r.crate_state, c.state) << c.y;
    ASSERT_EQ(w.effects.object_cues.size(), 1u);
    EXPECT_EQ(w.effects.object_cues[0].cue.sound, c.sound) << c.y;
  }
}

TEST(RegisterDroppedCrate, FailuresLeaveTheTableAndOrderAlone) {
  World w;
  // The footprint query fails after the order counter was checked but before anything is written,
  // so the entry, the counter and the drop count must all keep their old values.
  w.effects.fit_failure = "footprint refused";
  const auto refused = register_dropped_crate(w.context, px(10), px(10), 1, 1, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "footprint refused");
  EXPECT_TRUE(w.table[0].vacant());
  EXPECT_EQ(w.appearance, 7u);
  EXPECT_EQ(w.dropped, 0u);

  World exhausted;
  exhausted.appearance = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(register_dropped_crate(exhausted.context, px(10), px(10), 1, 1, true).error().message(),
            "World appearance order is exhausted.");
  // No footprint was asked for, which proves that the exhausted counter is detected first.
  EXPECT_TRUE(exhausted.effects.fits.empty());
}

// ---------------------------------------------------------------------------------------------
// Crate grants.

TEST(AnnounceCrateGrant, PushesTheTeamCueAndListsThePair) {
  World w;
  ASSERT_TRUE(announce_crate_grant(w.context, 3, 17));
  EXPECT_EQ(w.effects.flushes, 1);
  // The cue carries the team and a sound number and not the weapon; the weapon shows up in the
  // grant list alone.
  EXPECT_EQ(w.effects.team_cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 11}}));
  EXPECT_EQ(w.grants, (std::vector<CrateGrant>{{3, 17}}));
}

TEST(AnnounceCrateGrant, GrantPastTheListLimitIsDroppedWithoutError) {
  World w;
  // Fills the list exactly to its limit, so the next grant is the first one too many.
  for (std::size_t i = 0; i < 8'192; ++i) ASSERT_TRUE(announce_crate_grant(w.context, 1, 5));
  ASSERT_EQ(w.grants.size(), 8'192u);
  EXPECT_TRUE(announce_crate_grant(w.context, 2, 9));
  EXPECT_EQ(w.grants.size(), 8'192u);
  // The last entry is still the old pair, so the newest grant is dropped and no earlier one is
  // replaced.
  EXPECT_EQ(w.grants.back(), (CrateGrant{1, 5}));
  // The announcement itself still plays.
  EXPECT_EQ(w.effects.team_cues.size(), 8'193u);
}

// ---------------------------------------------------------------------------------------------
// Contacts.

engine::ActorContact contact(std::int32_t kind, std::int32_t amount, std::int32_t push_x = 0,
                             std::int32_t push_y = 0) {
  // Push defaults to zero, so contacts built without it test damage and kind without moving the
  // object.
  engine::ActorContact c;
  c.kind = kind;
  c.damage = amount;
  c.push_x = push_x;
  c.push_y = push_y;
  return c;
}

ProjectileRecord oil_drum() {
  ProjectileRecord r;
  r.world.present = 3;
  r.world.event = 0;
  // For a drum, amount holds the damage threshold and contents the damage taken so far. Contents
  // starts at its default of zero.
  r.world.amount = kOilDrumThreshold;
  return r;
}

TEST(WorldObjectContact, OilDrumIgnitesOnceDamageReachesItsThreshold) {
  ProjectileRecord drum = oil_drum();
  // Damage adds up over contacts: 30 stays under the threshold, and 20 more makes 50, which
  // reaches it. The drum is only marked here; the contact itself sets off no explosion.
  ASSERT_TRUE(world_object_contact_receiver(drum, contact(1, 30)));
  EXPECT_EQ(drum.world.contents, 30);
  EXPECT_EQ(drum.world.oil_event, 0);
  ASSERT_TRUE(world_object_contact_receiver(drum, contact(1, 20)));
  EXPECT_EQ(drum.world.contents, 50);
  EXPECT_NE(drum.world.oil_event, 0);
}

TEST(WorldObjectContact, OtherContactKindsIgniteAtOnceUnlessLocked) {
  ProjectileRecord drum = oil_drum();
  // Zero damage is used on purpose: a contact of kind 2 ignites by its kind, whatever the total.
  ASSERT_TRUE(world_object_contact_receiver(drum, contact(2, 0)));
  EXPECT_NE(drum.world.oil_event, 0);

  ProjectileRecord locked = oil_drum();
  // The lock blocks more than ignition. Damage is not counted either, so 30 plus 20 leaves
  // contents at 0 and cannot ignite the drum later.
  oil_ignite_lock(locked) = 1;
  ASSERT_TRUE(world_object_contact_receiver(locked, contact(1, 30)));
  ASSERT_TRUE(world_object_contact_receiver(locked, contact(1, 20)));
  ASSERT_TRUE(world_object_contact_receiver(locked, contact(2, 0)));
  EXPECT_EQ(locked.world.contents, 0);
  EXPECT_EQ(locked.world.oil_event, 0);
}

TEST(WorldObjectContact, TouchedCrateIsPushedAndTurnsToMode103) {
  ProjectileRecord crate;
  crate.world.present = 2;
  crate.crate_state = engine::kCrateWaiting;
  crate.air_damping() = 0;
  crate.crate_swing = 0x4000;
  // The push is scaled by this factor and added to the present velocity: 1 + 4 * 0.5 = 3 across
  // and 0 - 2 * 0.5 = -1 down.
  crate.weight() = 0x8000;  // push factor 0.5
  crate.body.vx = px(1);
  ASSERT_TRUE(world_object_contact_receiver(crate, contact(1, 10, px(4), -px(2))));
  EXPECT_EQ(crate.body.vx, px(3));
  EXPECT_EQ(crate.body.vy, -px(1));
  EXPECT_EQ(crate.air_damping(), 0x10000);
  EXPECT_EQ(crate.crate_swing, 0);
  EXPECT_EQ(crate.crate_state, 103);

  // Copied after the first contact, so it starts at velocities 3 and -1. Being suspended, it takes
  // no push and keeps both.
  ProjectileRecord held = crate;
  held.suspended() = 1;
  ASSERT_TRUE(world_object_contact_receiver(held, contact(1, 10, px(4), px(4))));
  EXPECT_EQ(held.body.vx, px(3));
  EXPECT_EQ(held.body.vy, -px(1));
}

TEST(WorldObjectContact, MinesTriggerOnContactKinds6And8) {
  // Kind 1 is the control case: it pushes the mine like the others but leaves trigger and fuse
  // alone.
  for (const std::int32_t kind : {1, 6, 8}) {
    ProjectileRecord mine;
    mine.world.present = 0;
    mine.mine.present = 0;
    mine.mine.fuse_ms = 500;
    ASSERT_TRUE(world_object_contact_receiver(mine, contact(kind, 5, px(2), 0)));
    EXPECT_EQ(mine.body.vx, px(2));
    const bool triggers = kind != 1;
    EXPECT_EQ(mine.mine.triggered, triggers ? 1 : 0) << kind;
    // The fuse is set to 3000 outright and not shortened: this mine had 500 left and now has more
    // time than before.
    EXPECT_EQ(mine.mine.fuse_ms, triggers ? 3'000 : 500) << kind;
  }
}

TEST(WorldObjectContact, ObjectWithoutMineStateIsRefused) {
  ProjectileRecord weapon;  // a weapon task without mine state
  // A record with no mine state gives an error and is not quietly skipped, so callers must pass on
  // the failure.
  const auto refused = world_object_contact_receiver(weapon, contact(6, 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "The physical contact has no installed mine receiver.");
}

// ---------------------------------------------------------------------------------------------
// Destroyed crates and drums.

ProjectileRecord touched_crate(std::int32_t content) {
  ProjectileRecord r;
  r.world.present = 2;
  r.world.event = 0;
  r.world.contents = content;
  // Mode 103 is what a contact leaves behind, so these crates start in the state that a touched
  // crate really has.
  r.crate_state = 103;
  r.order = 3;
  r.body.x = px(500);
  r.body.y = px(300);
  return r;
}

TEST(ExplodeCrate, BlastsBurnsAndPlaysTheContentCue) {
  World w;
  w.table[4] = touched_crate(4);
  ProjectileRecord working = touched_crate(4);
  working.body.vx = 0;
  // The working record now differs from the table's copy in its swing word. Without this
  // difference the equality below would hold even if nothing were written back.
  working.crate_swing = 99;
  ASSERT_TRUE(explode_crate(w.context, working, 4));
  EXPECT_EQ(w.table[4], working);  // written back before the blast
  ASSERT_EQ(w.effects.blasts.size(), 1u);
  EXPECT_EQ(w.effects.blasts[0].first, 4u);
  // The blast sits 16 pixels below the crate's position, 300 + 16 = 316, while the flames below
  // start at the position itself.
  EXPECT_EQ(w.effects.blasts[0].second, (FireBlast{px(500), px(316), 1, 100, 50}));
  ASSERT_EQ(w.effects.flames.size(), 4u);
  // One flame goes to each diagonal, 8 pixels per axis. The order is part of the check, because
  // the flames are compared by index.
  const std::array<std::pair<std::int32_t, std::int32_t>, 4> velocities{
      {{-px(8), -px(8)}, {px(8), -px(8)}, {-px(8), px(8)}, {px(8), px(8)}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const FlameSpawn& f = w.effects.flames[i].second;
    EXPECT_EQ(f, (FlameSpawn{
                     px(500), px(300), velocities[i].first, velocities[i].second, {0, 4, 1, 3000, 100, 5}}));
  }
  // Sound 27 belongs to the explosion and comes first; 19 is the extra cue for content 4.
  EXPECT_EQ(w.effects.cue_sounds(), (std::vector<std::uint32_t>{27, 19}));
  EXPECT_EQ(w.effects.object_cues[0].cue.kind, 2u);
  EXPECT_EQ(w.effects.fire_closes, 1);
  EXPECT_EQ(w.random.state, 12345u);  // no creature, no draw
}

TEST(ExplodeCrate, ContentCueTable) {
  // Each row gives a content and the whole list of sounds expected, in order. Contents 0 and -1
  // have no cue of their own and play the explosion alone.
  const std::pair<std::int32_t, std::vector<std::uint32_t>> cases[] = {
      {4, {27, 19}},  {34, {27, 71}}, {35, {27, 29}}, {41, {27, 17}},
      {42, {27, 33}}, {44, {27, 69}}, {0, {27}},      {-1, {27}},
  };
  for (const auto& [content, sounds] : cases) {
    World w;
    ProjectileRecord working = touched_crate(content);
    w.table[0] = working;
    ASSERT_TRUE(explode_crate(w.context, working, 0));
    EXPECT_EQ(w.effects.cue_sounds(), sounds) << content;
  }
}

TEST(ExplodeCrate, SheepCrateReleasesAnAnonymousObjectInsteadOfItsCue) {
  World w;
  ProjectileRecord working = touched_crate(20);
  w.table[0] = working;
  ASSERT_TRUE(explode_crate(w.context, working, 0));
  EXPECT_EQ(w.effects.cue_sounds(), (std::vector<std::uint32_t>{27, 18}));
  // Releasing the creature costs exactly one draw, which decides the side it jumps to.
  EXPECT_EQ(w.random.state, sim::EngineRandom{12345}.draw());
  // The creature takes the first free record and jumps up at -8.0 with +-1.5 sideways.
  const ProjectileRecord& creature = w.table[1];
  EXPECT_EQ(creature.world.present, 1);
  EXPECT_EQ(creature.body.x, px(500));
  EXPECT_EQ(creature.body.y, px(300));
  EXPECT_EQ(creature.body.vy, -px(8));
  // 0x18000 is 1.5 in 16.16. The test accepts either sign so as not to depend on the seed.
  EXPECT_TRUE(creature.body.vx == 0x18000 || creature.body.vx == -0x18000);
  EXPECT_EQ(creature.homing.target_x, px(960));
  EXPECT_EQ(creature.homing.target_y, px(348));
  EXPECT_EQ(creature.owner_team, 0u);
  ASSERT_EQ(w.effects.sources.size(), 1u);
  EXPECT_EQ(w.effects.sources[0].source_class, 0);
  EXPECT_EQ(w.effects.sources[0].owner_slot, std::nullopt);
}

TEST(ExplodeCrate, CreatureBagDealsBothDirectionsBeforeRefilling) {
  World w;
  // With this set, even a crate of content 0 releases a creature, and its direction comes from the
  // bag in the World.
  w.context.creature_crates = true;
  std::vector<std::int32_t> speeds;
  for (int i = 0; i < 4; ++i) {
    ProjectileRecord working = touched_crate(0);
    // Cutting the table back to one record puts each new creature at index 1. The World, and with
    // it the bag, lives on through all four rounds.
    w.table.assign(1, working);
    ASSERT_TRUE(explode_crate(w.context, working, 0));
    ASSERT_EQ(w.table.size(), 2u);
    speeds.push_back(w.table[1].body.vx);
  }
  for (const std::int32_t speed : speeds) EXPECT_TRUE(speed == 0x18000 || speed == -0x18000);
  // The bag holds one of each direction, so draws 0 and 1 differ, and so do 2 and 3 after the
  // refill. Draws 1 and 2 may be equal, which is why they are not compared.
  EXPECT_NE(speeds[0], speeds[1]);
  EXPECT_NE(speeds[2], speeds[3]);
}

TEST(ExplodeOilDrum, BlastsAtTheDrumAndBurnsLonger) {
  World w;
  ProjectileRecord working = oil_drum();
  working.body.x = px(40);
  working.body.y = px(60);
  working.world.oil_event = 1;
  w.table[2] = working;
  ASSERT_TRUE(explode_oil_drum(w.context, working, 2));
  ASSERT_EQ(w.effects.blasts.size(), 1u);
  // Unlike the crate's, this blast has no 16 pixel offset: y stays at 60.
  EXPECT_EQ(w.effects.blasts[0].second, (FireBlast{px(40), px(60), 1, 100, 50}));
  ASSERT_EQ(w.effects.flames.size(), 4u);
  // Compared with the crate's flames, two settings differ: 5000 in place of 3000 and 15 in place
  // of 5.
  EXPECT_EQ(w.effects.flames[3].second.settings, (std::array<std::int32_t, 6>{0, 4, 1, 5000, 100, 15}));
  ASSERT_EQ(w.effects.object_cues.size(), 1u);
  EXPECT_EQ(w.effects.object_cues[0].cue, (engine::CueRequest{27, 5, 0x10000, 0x10000, 0}));
  EXPECT_EQ(w.effects.fire_closes, 1);
}

TEST(ExplodeOilDrum, BlastFailureIsPassedOn) {
  World w;
  w.effects.blast_failure = "Fire terrain effects are unavailable: x";
  ProjectileRecord working = oil_drum();
  w.table[0] = working;
  EXPECT_EQ(explode_oil_drum(w.context, working, 0).error().message(),
            "Fire terrain effects are unavailable: x");
  // The blast comes before the flames, so its failure must stop the event with none spawned.
  EXPECT_TRUE(w.effects.flames.empty());
}

// ---------------------------------------------------------------------------------------------
// Anonymous objects.

TEST(SpawnAnonymousObject, TakesTheBackOfTheOrder) {
  World w;
  // Ranks 0 and 1 are taken, so the new object must get 2 while these two stay put. A dropped
  // crate does the opposite and pushes everything back.
  w.table[0] = live_record(2, 0);
  w.table[1] = live_record(3, 1);
  const AnonymousObjectRequest request{2, 3, px(100), px(50), -px(1), -px(2), px(960), px(348)};
  const std::optional<std::size_t> index = spawn_anonymous_object(w.context, request).value();
  ASSERT_EQ(index, 2u);
  const ProjectileRecord& r = w.table[2];
  EXPECT_EQ(r.world.present, 1);
  EXPECT_EQ(r.physical_rank, 2);
  // The facing follows the sign of the horizontal velocity, which is negative in this request.
  EXPECT_EQ(r.animal.facing, -1);
  EXPECT_EQ(r.collision_mask(), 0xE45E00);
  // It steps as an animal, with the force roles swapped: the launch's velocity factor (100 percent,
  // undamped) is in the wind-factor word and its wind factor (0) in the air-damping word.
  EXPECT_EQ(r.wind_factor(), 0x10000);
  EXPECT_EQ(r.air_damping(), 0);
  EXPECT_EQ(r.owner_team, 2u);
  EXPECT_EQ(r.owner_member, 3u);
  EXPECT_EQ(r.order, 7u);
  EXPECT_EQ(w.appearance, 8u);
  ASSERT_EQ(w.effects.sources.size(), 1u);
  // The owner slot is filled from the request's team and member, whereas crates and creatures
  // freed from crates register with none.
  EXPECT_EQ(w.effects.sources[0], (TaskSource{0, 2, 7, std::uint64_t{10}, {1, 6}}));
  ASSERT_EQ(w.effects.fits.size(), 1u);
  EXPECT_EQ(w.effects.fits[0].mask, 0x41E00u);
  // The footprint was free, so no burst may follow.
  EXPECT_TRUE(w.effects.blasts.empty());
}

TEST(SpawnAnonymousObject, BlockedObjectBurstsAtOnce) {
  World w;
  w.effects.blocked = [](const testing::FitCall&) { return true; };
  const AnonymousObjectRequest request{0, 0, px(100), px(50), px(1), 0, 0, 0};
  const std::optional<std::size_t> index = spawn_anonymous_object(w.context, request).value();
  // A blocked spawn is still a success: it returns an empty optional, so callers must check for
  // the index as well as for an error.
  EXPECT_EQ(index, std::nullopt);
  EXPECT_TRUE(w.table[0].vacant());
  EXPECT_EQ(w.random.state, sim::EngineRandom{12345}.draw());
  ASSERT_EQ(w.effects.blasts.size(), 1u);
  EXPECT_EQ(w.effects.blasts[0],
            (std::pair<std::size_t, FireBlast>{0, FireBlast{px(100), px(50), 1, 100, 75}}));
  // The object was registered before it burst. It used entry 0 and order number 7, and both are
  // named when it is retired.
  EXPECT_EQ(w.effects.retired, (std::vector<std::pair<std::size_t, std::uint64_t>>{{0, 7}}));
}

TEST(BurstAnonymousObject, WritesTheRecordBackBlastsAtItAndClosesTheFire) {
  World w;
  w.table[0] = live_record(2, 0);
  ProjectileRecord creature = live_record(1, 1);
  creature.body.x = px(120);
  creature.body.y = px(60);
  // The flag is set on the working record only, so finding it in the table afterwards proves the
  // write-back.
  creature.removed() = 1;
  w.table[1] = live_record(1, 1);
  ASSERT_TRUE(burst_anonymous_object(w.context, creature, 1).has_value());
  EXPECT_EQ(w.table[1].removed(), 1);
  // The burst itself costs one draw, although its blast values are fixed. Leaving it out would
  // shift all later random results.
  EXPECT_EQ(w.random.state, sim::EngineRandom{12345}.draw());
  ASSERT_EQ(w.effects.blasts.size(), 1u);
  EXPECT_EQ(w.effects.blasts[0],
            (std::pair<std::size_t, FireBlast>{1, FireBlast{px(120), px(60), 1, 100, 75}}));
  EXPECT_EQ(w.effects.fire_closes, 1);
  // The caller retires the record; the burst only makes it go off.
  EXPECT_TRUE(w.effects.retired.empty());
  EXPECT_TRUE(w.effects.flames.empty());
}

TEST(BurstAnonymousObject, BlastFailureIsPassedOnBeforeTheFireCloses) {
  World w;
  w.effects.blast_failure = "The fire blast failed.";
  ProjectileRecord creature = live_record(1, 0);
  w.table[0] = creature;
  const auto burst = burst_anonymous_object(w.context, creature, 0);
  ASSERT_FALSE(burst.has_value());
  EXPECT_EQ(burst.error().message(), "The fire blast failed.");
  // The error returns at once, so the closing step that follows a successful blast is not reached.
  EXPECT_EQ(w.effects.fire_closes, 0);
}

// ---------------------------------------------------------------------------------------------
// Crate weapons.

struct Prepared {
  std::vector<weapons::ConfiguredWeapon> weapons;
  // Teams count from 1 and roster entries from 0: teams 1 and 2 have four members each and the
  // others have none.
  std::array<std::uint8_t, 6> roster{4, 4, 0, 0, 0, 0};
  AmmunitionTable ammo{};
  Prepared() {
    for (const int id : {1, 5, 17}) {
      weapons::ConfiguredWeapon w;
      w.id = static_cast<std::uint8_t>(id);
      weapons.push_back(w);
    }
    // Row 1 belongs to the weapon at list position 1, which is id 5. Its columns are teams: 2
    // rounds for team 1 and -1, meaning unlimited, for team 2.
    ammo[1] = {2, -1, 0, 0, 0, 0};
  }
};

TEST(CrateWeapons, FindsThePreparedWeaponOfTheSelector) {
  const Prepared p;
  // Both halves of the result are list positions, not ids: weapon id 5 is at 1, and team 2 has
  // column 1.
  EXPECT_EQ(find_crate_weapon(p.weapons, p.roster, 2, 5).value(), (CrateWeapon{1, 1}));
  EXPECT_EQ(crate_weapon_ammo(p.weapons, p.roster, p.ammo, 1, 5).value(), 2);
  EXPECT_EQ(crate_weapon_ammo(p.weapons, p.roster, p.ammo, 2, 5).value(), -1);
}

TEST(CrateWeapons, RefusalTexts) {
  const Prepared p;
  struct Case {
    std::uint32_t team;
    std::int32_t content;
    std::string_view text;
  };
  // Three kinds of refusal: teams 0 and 7 do not exist and team 3 has no members; selectors 49 and
  // -1 are out of range; 7 and 0 are in range but not in the prepared list.
  const Case cases[] = {
      {0, 5, "The crate grant has no admitted team."},
      {7, 5, "The crate grant has no admitted team."},
      {3, 5, "The crate grant has no admitted team."},
      {1, 49, "GAME weapon selector 49 is outside 0..=48"},
      {1, -1, "GAME weapon selector -1 is outside 0..=48"},
      {1, 7, "Crate weapon 7 was not prepared before Start."},
      {1, 0, "Crate weapon 0 was not prepared before Start."},
  };
  for (const Case& c : cases) {
    const auto found = find_crate_weapon(p.weapons, p.roster, c.team, c.content);
    ASSERT_FALSE(found) << c.team << " " << c.content;
    EXPECT_EQ(found.error().message(), c.text);
  }
}

TEST(CrateWeapons, GrantAddsToLimitedAmmunitionOnly) {
  Prepared p;
  ASSERT_TRUE(grant_crate_ammo(p.weapons, p.roster, p.ammo, 1, 5, 3));
  EXPECT_EQ(p.ammo[1][0], 5);
  ASSERT_TRUE(grant_crate_ammo(p.weapons, p.roster, p.ammo, 2, 5, 3));
  // Adding 3 to -1 would give 2 and turn unlimited ammunition into a limited stock, so the value
  // must stay as it is.
  EXPECT_EQ(p.ammo[1][1], -1);
  // One below the maximum plus 3 would overflow, so the sum has to stop at the maximum.
  p.ammo[1][0] = std::numeric_limits<std::int32_t>::max() - 1;
  ASSERT_TRUE(grant_crate_ammo(p.weapons, p.roster, p.ammo, 1, 5, 3));
  EXPECT_EQ(p.ammo[1][0], std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(grant_crate_ammo(p.weapons, p.roster, p.ammo, 3, 5, 3).error().message(),
            "The crate grant has no admitted team.");
}

}  // namespace
}  // namespace zk::world_objects
