// The projectile step: pending velocities, the records it leaves alone, footprint selection and
// preparation, impact cues raised after the tick, crate swings, the hand-back of contact velocities
// to bodies and tumbets, failures part-way through the table, and the index of other bodies, which
// must give the same match as rebuilding the list for every record.
#include "zk/engine/projectile_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "projectile_step_fixture.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {
namespace {

using namespace test_doubles;
using sim::operator""_fx;

// Record words are plain 32-bit integers, so a Fixed literal has to be unwrapped before it can be
// stored in a body or compared with one.
constexpr std::int32_t raw(sim::Fixed f) {
  return f.raw();
}

// Footprints that refuse every selector.
class PstRefusingFootprints final : public HolderFootprints {
 public:
  // The world that uses this double holds no tumbet or grave, so the null answers here do not hide
  // the refusal the test is after, which is that of select_projectile_footprint().
  [[nodiscard]] const HolderFootprint* actor_footprint() const override { return nullptr; }
  [[nodiscard]] const HolderFootprint* grave_footprint() const override { return nullptr; }
  [[nodiscard]] std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t) const override {
    return std::unexpected(base::TextError("refused"));
  }
};

// The two slots sit either side of the gap in the entity ids. Slot 511 gives 48 + 511 = 559; ids
// 560 to 608 belong to the graves and the terrain, so slot 512 gives 48 + 512 + 49 = 609. Both
// grenades start at y 20 with a downward speed of 5 and reach the solid row 23 within the one
// tick, so both raise a cue.
TEST(ProjectileStep, CuesOfSlots511And512NameEntities559And609AfterAFlushEach) {
  PsWorld s;
  s.w.solid_row(23);
  s.slots->edit(0) = sim::new_actor_slot(1, 1, 100, 0, 0);
  // This request accounts for the third journal index entry: it takes the first place and the two
  // cues follow it.
  ASSERT_TRUE(s.slots->edit(0).append_request(25, 1, 2, 3));
  for (const std::size_t slot : {511u, 512u}) {
    // The x positions are 11 and 12. put() fills the slots below 511 with vacant records, so the
    // two grenades are the only occupied records.
    ProjectileRecord r = ps_weapon_body(static_cast<int>(slot - 500), 20, kPsGrenade);
    r.owner_tag = {static_cast<std::uint32_t>(slot), 0};
    r.body.vy = raw(5.0_fx);
    s.put(slot, r);
  }
  ProjectileStepContext c = s.context();
  ASSERT_TRUE(step_projectiles(c).has_value());
  ASSERT_EQ(s.journal.entity_effects.size(), 2u);
  EXPECT_EQ(s.journal.entity_effects[0].entity, 559u);
  // The handle equals the order that put() stored, which is the slot plus one, and the value below
  // equals the first word of the owner tag.
  EXPECT_EQ(s.journal.entity_effects[0].handle, 512u);
  EXPECT_EQ(s.journal.entity_effects[0].value, 511u);
  EXPECT_EQ(s.journal.entity_effects[1].entity, 609u);
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[1])[0], kThudContactCue);
  // The pending request was flushed before the first cue.
  ASSERT_EQ(s.journal.index.size(), 3u);
  EXPECT_EQ(s.journal.index[0].kind, 25u);
  EXPECT_EQ(s.table[511].body.vy, raw(-5.0_fx));
}

// The pending list names a live slot, a vacant one and one far outside a table of four records.
// The last two must be passed over without an error and without growing the table.
TEST(ProjectileStep, PendingVelocitiesSkipVacantAndOutsideSlotsAndDebrisKeepsAllButItsVelocity) {
  PsWorld s;
  ProjectileRecord debris = ps_world_body(10, 10);
  debris.common_debris.present = 1;
  debris.body.vx = raw(2.0_fx);
  s.put(0, debris);
  s.put(2, vacant_projectile_record());
  ProjectileRecord spark = ps_world_body(30, 10);
  spark.fire_spark.present = 1;
  s.put(3, spark);
  ASSERT_TRUE(s.pending.push({0, raw(1.0_fx), raw(-1.0_fx)}));
  ASSERT_TRUE(s.pending.push({2, raw(4.0_fx), 0}));
  ASSERT_TRUE(s.pending.push({999, raw(4.0_fx), 0}));
  const ProjectileTable before = s.table;
  ProjectileStepContext c = s.context();
  ASSERT_TRUE(step_projectiles(c).has_value());
  // The pending velocity replaces the old one and is not added to it: vx goes from 2.0 to 1.0, not
  // to 3.0. Comparing the whole record also proves that the debris did not move with either
  // velocity.
  ProjectileRecord expected = before[0];
  expected.body.vx = raw(1.0_fx);
  expected.body.vy = raw(-1.0_fx);
  EXPECT_EQ(s.table[0], expected);
  EXPECT_EQ(s.table[2], before[2]);
  EXPECT_EQ(s.table[3], before[3]);
  EXPECT_EQ(s.table.size(), before.size());
}

TEST(ProjectileStep, FlamesCarriersAndFireballsAreValidatedButNotMoved) {
  std::vector<ProjectileRecord> kinds(3, ps_weapon_body(10, 10, kPsBazooka));
  kinds[0].flame.present = 1;
  // For a carrier 0 means present, because its absent form is kAbsentPartTag. For the flame and
  // the dragon ball 0 is the absent form, so they are set to 1.
  kinds[1].strike.carrier.present = 0;
  kinds[2].dragon_ball.present = 1;
  for (ProjectileRecord& r : kinds) {
    r.body.vx = raw(3.0_fx);
    // A new world for each kind is needed because the end of the loop body spoils the footprint
    // stamp.
    PsWorld s;
    s.put(0, r);
    const ProjectileTable before = s.table;
    ProjectileStepContext c = s.context();
    ASSERT_TRUE(step_projectiles(c).has_value());
    EXPECT_EQ(s.table, before);

    // An unchanged table alone could mean that the record was skipped outright. Swapping in
    // footprints that refuse shows that the selection still runs for a record that is not moved.
    PstRefusingFootprints refusing;
    c.footprints = &refusing;
    const auto refused = step_projectiles(c);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), MovementSessionError::invalid("projectile footprint selection"));

    // The plane claims 1025 by 1024 pixels but points at a single byte, so the size has to be
    // refused before any pixel is read. The byte must outlive the step below.
    std::uint8_t byte = 0;
    s.w.footprints.stamp.footprint.plane.data = &byte;
    s.w.footprints.stamp.footprint.width = 1025;
    s.w.footprints.stamp.footprint.height = 1024;
    c.footprints = &s.w.footprints;
    const auto oversized = step_projectiles(c);
    ASSERT_FALSE(oversized.has_value());
    EXPECT_EQ(oversized.error(), MovementSessionError::invalid("projectile footprint preparation"));
  }
}

// The three strike words differ within each weapon, so the result shows which one was read. With
// the payload present, tag 0 takes the first word (5 of {5, 6, 4}), tag 2 the second (5 of {3, 5,
// 6}) and tag 3 the third (6). A weapon record without a payload gets selector 3 whatever its
// strike words are.
TEST(ProjectileStep, FootprintSelectorsByWorldKindAndStrikeState) {
  PsWorld s;
  s.words[kPsAirStrike].strike_footprints = {5, 6, 4};
  s.words[kPsSheepStrike].strike_footprints = {3, 5, 6};
  // The lists are captured by reference and read again on every call, so the tag changed further
  // down takes effect.
  const auto selector = [&](const ProjectileRecord& r) {
    return projectile_footprint_selector(r, s.descriptors, s.words);
  };
  EXPECT_EQ(selector(ps_world_body(1, 1, 0)), 3u);
  EXPECT_EQ(selector(ps_world_body(1, 1, 1)), 3u);
  EXPECT_EQ(selector(ps_world_body(1, 1, 2)), 4u);
  EXPECT_EQ(selector(ps_world_body(1, 1, 3)), 6u);
  ProjectileRecord payload = ps_weapon_body(1, 1, kPsAirStrike);
  EXPECT_EQ(selector(payload), 3u);
  payload.strike.payload.present = 1;
  EXPECT_EQ(selector(payload), 5u);
  payload.weapon = kPsSheepStrike;
  EXPECT_EQ(selector(payload), 5u);
  s.descriptors[kPsSheepStrike].strike.payload.tag = 3;
  EXPECT_EQ(selector(payload), 6u);
}

TEST(ProjectileStep, CratesSwingByTheirState) {
  PsWorld s;
  // Pairs of crate state and expected change of the swing in one tick. Counted in units of
  // 1/65536, 0x51E is 1310, about 0.02, and 0xA3D is 2621, about 0.04. State 0 stands for a crate
  // whose state does not swing it.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases{
      {101, 0x51E}, {102, 0x51E}, {103, 0}, {104, 0xA3D}, {0, 0}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ProjectileRecord crate = ps_world_body(5 + 10 * static_cast<int>(i), 10, 2);
    crate.crate_state = cases[i].first;
    // Starting from 0.5 tells a swing that is left alone from one that is reset to zero.
    crate.crate_swing = raw(0.5_fx);
    s.put(i, crate);
  }
  ProjectileStepContext c = s.context();
  ASSERT_TRUE(step_projectiles(c).has_value());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(s.table[i].crate_swing, raw(0.5_fx) + cases[i].second) << cases[i].first;
  }
}

TEST(ProjectileStep, AFailureInSlotILeavesTheSlotsBeforeItUpdatedAndTheRestUnchanged) {
  // The same fault, a body already marked removed, is reported under a different label depending
  // on whether the record is a world projectile, a crate or a weapon projectile.
  const std::vector<std::pair<ProjectileRecord, std::string_view>> failing{
      {ps_world_body(30, 10, 1), "world shared physics/contact"},
      {ps_world_body(30, 10, 2), "crate shared physics/contact"},
      {ps_weapon_body(30, 10, kPsGrenade), "match projectile physics: already removed body"},
  };
  for (const auto& [record, label] : failing) {
    PsWorld s;
    s.w.solid_row(23);
    for (std::size_t i = 0; i < 4; ++i) {
      ProjectileRecord r = i == 2 ? record : ps_world_body(5 + 10 * static_cast<int>(i), 20);
      r.body.vy = raw(1.0_fx);
      if (i == 2) r.removed() = 1;
      s.put(i, r);
    }
    const ProjectileTable before = s.table;
    const sim::EngineRandom random = s.random;
    ProjectileStepContext c = s.context();
    const auto result = step_projectiles(c);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::invalid(label));
    // Slots 0 and 1 fell from y 20 to 21 before slot 2 failed, and that progress is kept. Slot 3
    // has the same speed but was not reached. The match's random state and the journal also stay
    // as they were.
    EXPECT_EQ(s.table[0].body.y, before[0].body.y + raw(1.0_fx));
    EXPECT_EQ(s.table[1].body.y, before[1].body.y + raw(1.0_fx));
    EXPECT_EQ(s.table[2], before[2]);
    EXPECT_EQ(s.table[3], before[3]);
    EXPECT_EQ(s.random, random);
    EXPECT_TRUE(s.journal.index.empty());
  }
}

TEST(ProjectileStep, ARefusedCueAfterTheTickEndsTheStepWithTheJournalsErrorAndKeepsTheSlot) {
  PsWorld s;
  s.w.solid_row(23);
  ProjectileRecord r = ps_weapon_body(10, 20, kPsGrenade);
  r.body.vy = raw(5.0_fx);
  s.put(0, r);
  // A poisoned journal refuses the landing cue. The cue comes after the body's tick, so the
  // comparison with the earlier table shows that the position and speed worked out by that tick
  // are not kept when the cue fails.
  s.journal.poisoned = true;
  const ProjectileTable before = s.table;
  ProjectileStepContext c = s.context();
  const auto result = step_projectiles(c);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().text.find("budget"), std::string_view::npos) << result.error().text;
  EXPECT_EQ(s.table, before);
}

// Slot order matters here. The mine in slot 0 takes its own tick first and moves by 0.125; the
// body in slot 1 then covers up to 15 pixels and meets it 10 pixels away. The result of that
// contact must therefore reach a record that the step has already passed.
TEST(ProjectileStep, ASlowBodyHitByAnotherIsStoppedThroughItsMarkedEntry) {
  PsWorld s;
  ProjectileRecord mine = ps_weapon_body(20, 20, kPsBazooka);
  // Zero marks the mine part as present. With a collision mask of 0 the mine's own tick is a plain
  // move, so its change of speed can come only from the other body.
  mine.mine.present = 0;
  mine.collision_mask() = 0;
  mine.body.vx = raw(0.125_fx);
  s.put(0, mine);
  ProjectileRecord body = ps_world_body(10, 20);
  body.collision_mask() = 1 << 13;
  body.body.vx = raw(15.0_fx);
  s.put(1, body);
  ProjectileStepContext c = s.context();
  ASSERT_TRUE(step_projectiles(c).has_value());
  // The mine moved by itself first, then the contact reported it below 0.4 and stopped it.
  EXPECT_EQ(s.table[0].body.x, mine.body.x + raw(0.125_fx));
  EXPECT_EQ(s.table[0].body.vx, 0);
  EXPECT_EQ(s.table[1].body.vx, raw(-15.0_fx));
}

TEST(ProjectileStep, ActorRowsHandTheirVelocityToTheSlotsPushOnlyWhenItChanged) {
  PsWorld s;
  for (const std::size_t slot : {3u, 4u}) {
    s.slots->edit(slot) = sim::new_actor_slot(1, static_cast<std::uint32_t>(slot + 1), 100, 0, 0);
  }
  StagedActorRow& moved = s.w.tumbet(3, 40, 40, 9);
  moved.vx = raw(1.0_fx);
  moved.vy = raw(2.0_fx);
  StagedActorRow& same = s.w.tumbet(4, 50, 40, 9);
  same.vx = raw(0.5_fx);
  // The slot already holds the velocity of its row, 0.5 and 0, so nothing is to be stored for it.
  // Slot 3 starts from zero and differs, which makes the count of stores exactly 1.
  s.pushes.velocity[4] = {raw(0.5_fx), 0};
  ProjectileStepContext c = s.context();
  ASSERT_TRUE(step_projectiles(c).has_value());
  EXPECT_EQ(s.pushes.velocity[3], (std::array<std::int32_t, 2>{raw(1.0_fx), raw(2.0_fx)}));
  EXPECT_EQ(s.pushes.flag[3], 1);
  EXPECT_EQ(s.pushes.flag[4], 0);
  EXPECT_EQ(s.pushes.stores, 1u);

  // Slot 7 has a staged row but no actor behind it, and the step reports that as an error instead
  // of ignoring the row.
  s.w.tumbet(7, 30, 40, 9);
  const auto vacant = step_projectiles(c);
  ASSERT_FALSE(vacant.has_value());
  EXPECT_EQ(vacant.error(), MovementSessionError::invalid("match actor slot"));
}

// ---------------------------------------------------------------------------------------------
// The index of other bodies against the rebuild, on a generated landscape.

// Every selector stamps a 6 x 6 square centred on the body.
class PstSquareFootprints final : public HolderFootprints {
 public:
  // The footprint holds a view into this plane, so the plane has to be declared, and thus built,
  // first. The offset of -3 makes a body at pixel 10 cover pixels 7 to 12 on each axis.
  sim::test::OwnedPlane square = sim::test::filled_plane(6, 6);
  HolderFootprint footprint{square.view(), -3, -3};
  [[nodiscard]] const HolderFootprint* actor_footprint() const override { return &footprint; }
  [[nodiscard]] const HolderFootprint* grave_footprint() const override { return &footprint; }
  [[nodiscard]] std::expected<HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    // Selectors 3 to 6 are the range that the selector test above obtains, so any other value here
    // points to a wrong selection.
    if (selector < 3 || selector > 6) return std::unexpected(base::TextError("no such footprint"));
    return footprint;
  }
};

// A whole match built from fixed inputs, so that two instances start out equal and can be stepped
// with different indexing. The staged context and the actor table point into the engine and into
// this object's own footprints, so an instance has to stay where it was constructed.
struct PstMatch {
  std::unique_ptr<MatchEngine> engine;
  RequestJournal journal;
  ActorTable actors;
  PendingVelocityList pending;
  PushVelocities pushes;
  AnimalMoves animals;
  PstSquareFootprints footprints;
  StagedCollisionContext staged;
  std::vector<weapons::ConfiguredWeapon> descriptors;
  std::vector<ProjectileWeaponWords> words;

  PstMatch() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    ZK_CHECK(prepared.has_value(), "prepared match");
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    staged.terrain = terrain_source::terrain_layout_view(engine->terrain).plane;
    staged.footprints = &footprints;
    // The ids stand in the same order as the first five of the fixture's list, so the weapon
    // indices used in the table below, 0, 1, 3 and 4, match kPsGrenade, kPsHolyGrenade,
    // kPsMingVase and kPsSheep.
    for (const std::uint8_t id : std::array<std::uint8_t, 5>{5, 34, 1, 38, 19}) {
      weapons::ConfiguredWeapon weapon;
      weapon.id = id;
      descriptors.push_back(weapon);
      words.push_back(ProjectileWeaponWords{3, {3, 3, 3}, 1u << 9, {}});
    }
    descriptors[4].animal.secondary_requires_rest = 0;
    for (std::size_t k = 0; k < sim::kActorSlots; ++k) {
      const sim::MatchActorSlot& slot = engine->actors[k];
      if (!slot.occupied()) continue;
      StagedActorRow& row = staged.actor_rows[k];
      row.x = slot.movement.x;
      row.y = slot.movement.y;
      row.mode = k % 2 == 0 ? 123 : 101;
      row.weight = 0x10000;
      row.restitution = 0x8000;
      row.category = 9;
      row.state = kActorRowActive;
    }
    // A mixed table over the landscape: grenades and fragments, mines, crates, oil drums, world
    // projectiles, Ming Vases, animals, flames and graves.
    ProjectileTable& table = engine->projectile;
    // Placement draws from its own generator with a fixed seed. The match's random state is
    // untouched, and both instances get the same landscape as long as the draws keep their order.
    sim::EngineRandom place{99};
    for (std::size_t i = 0; i < 400; ++i) {
      ProjectileRecord r;
      r.body.x = static_cast<std::int32_t>(40 + place.draw() % 1840) << 16;
      r.body.y = static_cast<std::int32_t>(20 + place.draw() % 500) << 16;
      // The cast comes before the subtraction so that the result can be negative. In units of
      // 1/65536, vx runs from -6 to just under 6 and vy from -4 to just under 4.
      r.body.vx = static_cast<std::int32_t>(place.draw() % 0xC0000) - 0x60000;
      r.body.vy = static_cast<std::int32_t>(place.draw() % 0x80000) - 0x40000;
      r.collision_mask() = (1 << 18) | (1 << 9) | (1 << 13) | (1 << 14) | (1 << 20) | (1 << 22);
      r.air_damping() = 0xFD70;
      r.wind_factor() = 0x8000;
      r.gravity_factor() = 0x10000;
      r.wall_bounce() = 0x8000;
      r.floor_bounce() = 0x6000;
      r.friction() = 0xC000;
      r.order = i + 1;
      // Of the 400 records each numbered case gets 40, and the default, remainders 8 and 9, gets
      // 80 plain grenades.
      switch (i % 10) {
        case 0:
          r.mine.present = 0;
          r.step_over = 1;
          break;
        case 1:
          r.world.present = 2;
          r.crate_state = 104;
          break;
        case 2:
          r.world.present = 3;
          r.trigger_mask() = 1 << 20;
          break;
        case 3:
          r.world.present = 1;
          break;
        case 4:
          r.weapon = 3;
          break;
        case 5:
          r.weapon = 4;
          r.animal.present = 0;
          r.animal.walk = 0;
          break;
        case 6:
          r.flame.present = 1;
          break;
        case 7:
          r.weapon = 1;
          r.fragment = 1;
          r.behaviour() = 1 << 24;
          break;
        default:
          r.weapon = 0;
          r.trigger_mask() = 1 << 9;
          break;
      }
      table.push_back(r);
    }
    for (std::size_t k = 0; k < 6; ++k) {
      GraveRecord& g = engine->grave[k * 7];
      g.body = table[k * 3].body;
      // The first word of the body decides whether a grave is vacant, and it has just been copied
      // from a projectile. Setting it to 0 makes the grave occupied whatever that record held.
      g.body.contact.present = 0;
    }
  }

  ProjectileStepContext context(StagedBodyIndexing indexing) {
    ProjectileStepContext c;
    c.gravity = 0x6000;
    c.wind = 0x4000;
    c.water_level = 650;
    // The step draws from the engine's own random state, so a different number or order of draws
    // in the two runs carries over into later ticks.
    c.random = &engine->trailer.random.play;
    c.projectiles = &engine->projectile;
    c.graves = &engine->grave;
    c.staged = &staged;
    c.pending = &pending;
    c.footprints = &footprints;
    c.journal = &journal;
    c.actors = &actors;
    c.pushes = &pushes;
    c.descriptors = descriptors;
    c.weapon_words = words;
    c.animals = &animals;
    c.indexing = indexing;
    return c;
  }
};

// The two matches are compared after every tick, so a difference is reported at the tick where it
// first appears and not after 25 ticks of drift.
TEST(ProjectileStepIndex, TheIndexOfOtherBodiesGivesTheSameMatchAsTheRebuild) {
  PstMatch indexed;
  PstMatch rebuilt;
  ASSERT_EQ(match_testkit::engine_digest(*indexed.engine), match_testkit::engine_digest(*rebuilt.engine));
  for (std::uint32_t tick = 0; tick < 25; ++tick) {
    // Requests left in some slots before the step: the step's first flush commits them, wherever
    // it falls.
    for (PstMatch* m : {&indexed, &rebuilt}) {
      for (std::size_t k = 0; k < sim::kActorSlots; ++k) {
        // The slots that get a request rotate: 0, 3, 6 and so on in tick 0, then 2, 5, 8 in tick
        // 1. An occupied slot is thus given one every third tick, and the first flush finds
        // different work each time.
        if (!m->engine->actors[k].occupied() || (k + tick) % 3 != 0) continue;
        ASSERT_TRUE(m->engine->actors.edit(k).append_request(30, tick, static_cast<std::uint32_t>(k), 1));
      }
    }
    ProjectileStepContext a = indexed.context(StagedBodyIndexing::kIndexed);
    ProjectileStepContext b = rebuilt.context(StagedBodyIndexing::kRebuildPerRecord);
    a.tick = b.tick = tick;
    ASSERT_TRUE(step_projectiles(a).has_value());
    ASSERT_TRUE(step_projectiles(b).has_value());
    ASSERT_EQ(match_testkit::engine_digest(*indexed.engine), match_testkit::engine_digest(*rebuilt.engine))
        << "tick " << tick;
  }
  // These parts live beside the engine in PstMatch, outside what the digest is given, so they need
  // comparisons of their own.
  EXPECT_EQ(indexed.journal, rebuilt.journal);
  EXPECT_EQ(indexed.pushes.velocity, rebuilt.pushes.velocity);
  EXPECT_EQ(indexed.staged.actor_rows, rebuilt.staged.actor_rows);
  EXPECT_EQ(indexed.actors.flushed, rebuilt.actors.flushed);
  // The match did move: contacts were met, cues raised and the slots' requests committed.
  EXPECT_FALSE(indexed.journal.entity_effects.empty());
  EXPECT_FALSE(indexed.journal.index.empty());
  // The step leaves no index of active rows behind.
  EXPECT_FALSE(indexed.staged.active_rows.has_value());
}

TEST(ProjectileStepIndex, ACueRefusedWithoutItsOwnFlushPutsItsRecordBackAsThePlainPathDoes) {
  // Two grenades land on the floor; the journal has room for one more index entry, which the
  // first grenade's cue takes after the step's first flush. The second grenade's cue, raised
  // without a flush of its own, is refused: its record is put back as it was.
  const auto run = [](StagedBodyIndexing indexing, PsWorld& s) {
    s.w.solid_row(23);
    for (const std::size_t slot : {0u, 1u}) {
      ProjectileRecord r = ps_weapon_body(10 + 20 * static_cast<int>(slot), 20, kPsGrenade);
      r.body.vy = raw(5.0_fx);
      s.put(slot, r);
    }
    // Only the index is filled up; the list of entity effects starts empty, which is why it holds
    // exactly one entry at the end.
    s.journal.index.resize(kJournalIndexLimit - 1);
    ProjectileStepContext c = s.context();
    c.indexing = indexing;
    return step_projectiles(c);
  };
  PsWorld quick;
  PsWorld plain;
  const auto a = run(StagedBodyIndexing::kIndexed, quick);
  const auto b = run(StagedBodyIndexing::kRebuildPerRecord, plain);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), MovementSessionError::invalid("match unowned entity effect budget"));
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(a.error(), b.error());
  EXPECT_EQ(quick.table, plain.table);
  // The first grenade keeps its bounce, 5 turned into -5, because its cue was accepted. The second
  // is back at its falling speed of 5, although its tick had already met the floor.
  EXPECT_EQ(quick.table[0].body.vy, raw(-5.0_fx));
  EXPECT_EQ(quick.table[1].body.vy, raw(5.0_fx));
  EXPECT_EQ(quick.journal, plain.journal);
  EXPECT_EQ(quick.journal.entity_effects.size(), 1u);
  EXPECT_EQ(quick.random, plain.random);
}

}  // namespace
}  // namespace zk::engine
