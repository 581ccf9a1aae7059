// The kind steps' shared services: scene children, activity boxes, the staged body list, the blast
// and child-emission callbacks, and the flame and strike carrier steps.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::kind_step_test {
namespace {

using base::Fixed;
using base::TextError;

// One in 16.16 fixed point, so pixel n is n * kOne and kOne / 2 is half a pixel.
constexpr std::int32_t kOne = 0x10000;

// Positions are given in whole pixels. The absent velocity ends up as 0, 0 in the table entry; a
// test that needs motion builds the effect itself with a pair.
sim::NormalSceneEffect scene_child(std::int32_t x_px, std::int32_t y_px, std::uint32_t variant) {
  return sim::NormalSceneEffect{Fixed::from_int(x_px), Fixed::from_int(y_px), std::nullopt, variant};
}

// Writing state 0 is enough to make an entry used: 0 is the live state of a child that is not
// above the water, while a default entry counts as free. The count may go up to 96, which fills
// the table.
void fill_entries(SceneChildBlock& table, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) table.children[i].state = 0;
}

// ---------------------------------------------------------------------------------------------
// Scene children.

TEST(EmitNormalSceneEffect, FillsTheFirstFreeEntryAndJournalsIt) {
  // Entries 0, 1 and 4 are used, so the first free one is 2. The later used entry shows that the
  // search stops at the first gap and does not append after the last used entry.
  SceneChildBlock table;
  // The counter value becomes the new child's identity and is then advanced: 41 is handed out and
  // 42 is left for the next child.
  table.next_order = 41;
  fill_entries(table, 2);
  table.children[4].state = 1;  // used entries after the first free one do not matter
  RequestJournal journal;
  const sim::NormalSceneEffect bubble{Fixed::from_int(300), Fixed::from_int(650),
                                      std::pair{Fixed::from_int(3), Fixed::from_raw(-kOne / 2)}, 3};

  // The water level is passed as a whole pixel row, whereas the child's y is 16.16.
  ASSERT_TRUE(emit_normal_scene_effect(table, bubble, 690, journal).has_value());

  const SceneChild& child = table.children[2];
  EXPECT_EQ(child.state, 1);  // row 650 is above the water level 690
  EXPECT_EQ(child.identity, 41u);
  EXPECT_EQ(child.x, 300 * kOne);
  EXPECT_EQ(child.y, 650 * kOne);
  EXPECT_EQ(child.vx, 3 * kOne);
  EXPECT_EQ(child.vy, -kOne / 2);
  // The scale is 0.6 * variant + 0.4 in 16.16, with 39'321 for 0.6 and 26'215 for 0.4. Variant 3
  // gives 117'963 + 26'215 = 144'178, about 2.2.
  EXPECT_EQ(child.weight, 3 * 39'321 + 26'215);
  EXPECT_EQ(child.animation_phase, 0);
  EXPECT_EQ(scene_child_sprite(child.weight), 668u);
  EXPECT_EQ(table.next_order, 42u);
  ASSERT_EQ(journal.task_events.size(), 1u);
  EXPECT_EQ(journal.task_events[0].kind, kTaskSceneAttached);
  // The event carries two different numbers: its value is the child's identity, 41, and its scene
  // task is the index of the table entry, 2. Entries are reused, identities are not.
  EXPECT_EQ(task_event_value(journal.task_events[0]), 41u);
  EXPECT_EQ(task_event_scene_task(journal.task_events[0]), 2u);
}

TEST(EmitNormalSceneEffect, ScaleAndSpriteFollowTheVariant) {
  // The expected scales are written out as numbers, so a change in rounding shows up here. Variant
  // 2 gives 78'642 + 26'215 = 104'857.
  struct Case {
    std::uint32_t variant;
    std::int32_t scale;
    std::uint32_t sprite;
  };
  // 1.0, 1.6, 2.2 and 2.8 (to the nearest 1/65536).
  for (const Case c :
       {Case{1, 65'536, 666}, Case{2, 104'857, 667}, Case{3, 144'178, 668}, Case{4, 183'499, 669}}) {
    SceneChildBlock table;
    RequestJournal journal;
    ASSERT_TRUE(emit_normal_scene_effect(table, scene_child(10, 10, c.variant), 0, journal).has_value());
    EXPECT_EQ(table.children[0].weight, c.scale) << c.variant;
    EXPECT_EQ(scene_child_sprite(table.children[0].weight), c.sprite) << c.variant;
    EXPECT_EQ(table.children[0].vx, 0);
    EXPECT_EQ(table.children[0].vy, 0);
  }
  // The sprite is looked up from the exact scale: 65'536 gives sprite 666, but a value one higher
  // has no sprite at all. The scale formula and the lookup must therefore be changed together.
  EXPECT_EQ(scene_child_sprite(65'537), std::nullopt);
}

TEST(EmitNormalSceneEffect, AboveWaterByteComparesTheLevelWithThePixelRow) {
  // The comparison is strict on whole rows. With the level at 500, y = 500 * kOne is row 500 and
  // gives 0, while one raw unit less falls into row 499 and gives 1.
  struct Case {
    std::int32_t y;  // 16.16
    std::uint8_t above;
  };
  // The row of y = 499.99 is 499, of y = -0.5 it is -1.
  for (const Case c :
       {Case{500 * kOne, 0}, Case{500 * kOne - 1, 1}, Case{501 * kOne, 0}, Case{-kOne / 2, 1}}) {
    SceneChildBlock table;
    RequestJournal journal;
    const sim::NormalSceneEffect child{Fixed::from_int(5), Fixed::from_raw(c.y), std::nullopt, 1};
    ASSERT_TRUE(emit_normal_scene_effect(table, child, 500, journal).has_value());
    EXPECT_EQ(table.children[0].state, c.above) << c.y;
  }
}

TEST(EmitNormalSceneEffect, RefusesVariantsOutsideOneToFour) {
  // The values just outside both ends of the range, and the largest unsigned value, which would be
  // -1 if it were read as signed.
  for (const std::uint32_t variant : {0u, 5u, 0xFFFF'FFFFu}) {
    SceneChildBlock table;
    RequestJournal journal;
    const auto result = emit_normal_scene_effect(table, scene_child(1, 1, variant), 0, journal);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Unsupported normal scene emission kind.");
    // A refusal happens before anything is written: the table still equals a default one and the
    // journal has no event.
    EXPECT_EQ(table, SceneChildBlock{});
    EXPECT_TRUE(journal.task_events.empty());
  }
  // Also when the table is full: the variant is checked first.
  SceneChildBlock full;
  // A full table on its own would return success, as the next test shows, so the error here can
  // come only from the variant check.
  fill_entries(full, 96);
  RequestJournal journal;
  EXPECT_FALSE(emit_normal_scene_effect(full, scene_child(1, 1, 0), 0, journal).has_value());
}

TEST(EmitNormalSceneEffect, AFullTableDropsTheChildSilently) {
  // Running out of entries is not an error. The call succeeds, but no identity is used up, so
  // next_order stays at 7, and no event is written, so the journal does not mention a child that
  // does not exist.
  SceneChildBlock table;
  fill_entries(table, 96);
  table.next_order = 7;
  const SceneChildBlock before = table;
  RequestJournal journal;
  ASSERT_TRUE(emit_normal_scene_effect(table, scene_child(1, 1, 2), 0, journal).has_value());
  EXPECT_EQ(table, before);
  EXPECT_TRUE(journal.task_events.empty());
}

TEST(EmitNormalSceneEffect, TheLastEntryIsUsedAndTheOrderCounterCannotWrap) {
  SceneChildBlock table;
  // Entries 0 to 94 are used, which leaves 95 as the one free entry.
  fill_entries(table, 95);
  // The highest identity that can still be handed out. After this child the counter stands at the
  // maximum and cannot be advanced again.
  table.next_order = std::numeric_limits<std::uint64_t>::max() - 1;
  RequestJournal journal;
  ASSERT_TRUE(emit_normal_scene_effect(table, scene_child(1, 1, 1), 0, journal).has_value());
  EXPECT_EQ(table.children[95].identity, std::numeric_limits<std::uint64_t>::max() - 1);
  EXPECT_EQ(task_event_scene_task(journal.task_events.at(0)), 95u);

  // Retiring entry 10 makes it free again. Without this the table would be full, the second child
  // would be dropped with success, and the counter check would not be seen.
  table.children[10].state = kSceneChildRetired;
  const SceneChildBlock before = table;
  const auto result = emit_normal_scene_effect(table, scene_child(1, 1, 1), 0, journal);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Scene child order exhausted.");
  // The retired entry is not taken over when the counter is exhausted, and the single event in the
  // journal is still the one from the first child.
  EXPECT_EQ(table, before);
  EXPECT_EQ(journal.task_events.size(), 1u);
}

TEST(EmitNormalSceneEffect, ARefusedJournalLeavesTheTableAsItWas) {
  SceneChildBlock table;
  table.next_order = 3;
  RequestJournal journal;
  // A poisoned journal refuses the event. The child and its event belong together, so the entry
  // must stay free and identity 3 must remain unused.
  journal.poisoned = true;
  const auto result = emit_normal_scene_effect(table, scene_child(1, 1, 1), 0, journal);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The match task event budget is exhausted.");
  EXPECT_FALSE(table.children[0].live());
  EXPECT_EQ(table.next_order, 3u);
}

// ---------------------------------------------------------------------------------------------
// Activity boxes.

constexpr std::int32_t kMargin = 40 * kOne;
// Points with a smaller y, which is higher on the screen, are outside.
constexpr std::int32_t kTop = 100 * kOne;

CameraBounds margins() {
  return camera_bounds(Fixed::from_raw(kMargin), Fixed::from_raw(kTop));
}

// Adds one point to an empty record and returns the index of the box that became present. The
// number of regions stands for none found, so it can never be mistaken for a box index, and a
// second present box fails the test.
std::size_t box_of(std::int32_t x, std::int32_t y, bool in_water) {
  CameraRegionRecord boxes;
  add_activity_point(boxes, margins(), Fixed::from_raw(x), Fixed::from_raw(y), in_water);
  std::size_t found = boxes.regions.size();
  for (std::size_t i = 0; i < boxes.regions.size(); ++i) {
    if (boxes.regions[i].present != 0) {
      EXPECT_EQ(found, boxes.regions.size()) << "two boxes";
      found = i;
    }
  }
  return found;
}

TEST(AddActivityPoint, ChoosesTheBoxByWaterAndMargins) {
  // The right margin is mirrored from the left one on a width of 1920 pixels: 1920 - 40 = 1880.
  const std::int32_t right = 1920 * kOne - kMargin;
  struct Case {
    std::int32_t x, y;
    bool water;
    std::size_t box;
  };
  // Both side margins and the top row are inclusive, so one raw unit beyond any of them moves the
  // point from box 5 to box 8. Water is decided first: the last case lies outside two limits and
  // still goes to box 10.
  for (const Case c : {
           Case{right, 300 * kOne, false, 5},      // exactly at the right margin: inside
           Case{right + 1, 300 * kOne, false, 8},  // one step further right
           Case{kMargin, kTop, false, 5},          // exactly at the left margin and the top row
           Case{kMargin - 1, 300 * kOne, false, 8},
           Case{500 * kOne, kTop - 1, false, 8},    // above the top row
           Case{500 * kOne, 300 * kOne, true, 10},  // in water, wherever it is
           Case{right + 1, kTop - 1, true, 10},
       }) {
    EXPECT_EQ(box_of(c.x, c.y, c.water), c.box) << c.x << "," << c.y << "," << c.water;
  }
}

TEST(AddActivityPoint, APresentBoxWidensToTheNewPoint) {
  CameraRegionRecord boxes;
  // The first point makes the box present with both corners on that point, so the zeros of an
  // empty box do not pull its minimum towards the origin.
  add_activity_point(boxes, margins(), Fixed::from_int(500), Fixed::from_int(300), false);
  EXPECT_EQ(boxes.regions[kActivityInside], (CameraRegionBox{1, Fixed::from_int(500), Fixed::from_int(300),
                                                             Fixed::from_int(500), Fixed::from_int(300)}));
  add_activity_point(boxes, margins(), Fixed::from_int(450), Fixed::from_int(320), false);
  // This point is already inside: the box is 450 to 500 by 300 to 320 at this moment, so 480, 310
  // changes nothing. The next point then moves the right edge to 700 and the top to 200.
  add_activity_point(boxes, margins(), Fixed::from_int(480), Fixed::from_int(310), false);
  add_activity_point(boxes, margins(), Fixed::from_int(700), Fixed::from_int(200), false);
  EXPECT_EQ(boxes.regions[kActivityInside], (CameraRegionBox{1, Fixed::from_int(450), Fixed::from_int(200),
                                                             Fixed::from_int(700), Fixed::from_int(320)}));
}

// ---------------------------------------------------------------------------------------------
// Staged bodies.

ProjectileRecord world_body(std::int32_t kind, std::uint64_t order) {
  // A kind of -1 means that the record is no world object; 0 and above are kinds. The x position
  // is taken from the order, so a test can tell which record an entry was copied from.
  ProjectileRecord r;
  r.world.present = kind;
  r.order = order;
  r.body.x = static_cast<std::int32_t>(order) * kOne;
  r.body.y = 2 * kOne;
  r.body.vx = -kOne;
  r.body.vy = kOne / 4;
  r.physics_active() = 1;
  return r;
}

TEST(CollectStagedBodies, SelectorAndCategoryFollowTheWorldKind) {
  ProjectileTable table(8, vacant_projectile_record());
  table[0] = world_body(0, 10);
  table[1] = world_body(1, 11);
  table[2] = world_body(2, 12);
  table[3] = world_body(3, 13);
  table[4] = world_body(-1, 14);
  // Zero marks the mine part as present, just as it is a valid world kind. Testing this field for
  // non-zero would get it backwards.
  table[4].mine.present = 0;      // a mine
  table[5] = world_body(-1, 15);  // neither a world object nor a mine: left out
  table[6] = world_body(1, 16);   // the excluded record
  // table[7] stays vacant

  const StagedBodyList list = collect_staged_bodies(table, 6, kKindStepFootprintParameter);
  EXPECT_EQ(list.footprint_parameter, 3u);
  ASSERT_EQ(list.bodies.size(), 5u);
  struct Expect {
    std::uint64_t index;
    std::uint32_t selector;
    std::uint8_t category;
  };
  // Columns are table index, footprint selector and category. World kinds 0 to 3 give selectors 3,
  // 3, 4 and 6, and a mine gets the same pair as kind 0. Entries keep the table's order.
  const Expect expected[] = {{0, 3, 13}, {1, 3, 20}, {2, 4, 14}, {3, 6, 23}, {4, 3, 13}};
  for (std::size_t i = 0; i < 5; ++i) {
    const StagedBodyEntry& e = list.bodies[i];
    EXPECT_EQ(e.index, expected[i].index);
    // Orders were given out as 10 plus the table index, so this also proves that index refers to
    // the projectile table and not to the position in the list.
    EXPECT_EQ(e.order, 10 + expected[i].index);
    EXPECT_EQ(e.x, static_cast<std::int32_t>(10 + expected[i].index) * kOne);
    EXPECT_EQ(e.y, 2 * kOne);
    EXPECT_EQ(e.vx, -kOne);
    EXPECT_EQ(e.vy, kOne / 4);
    EXPECT_EQ(e.footprint_selector, expected[i].selector);
    EXPECT_EQ(e.category, expected[i].category);
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.initially_overlapping, 0);
    EXPECT_EQ(e.marked, 0);
  }
}

TEST(CollectStagedBodies, ActiveNeedsPhysicsAndNoRemoval) {
  ProjectileTable table(3, world_body(2, 1));
  table[1].physics_active() = 0;
  table[2].removed() = 1;
  // No record has the index table.size(), so passing it excludes nothing.
  const StagedBodyList list = collect_staged_bodies(table, table.size(), 5);
  EXPECT_EQ(list.footprint_parameter, 5u);
  // Bodies that are inactive or removed are still listed, with active at 0, so indexes and count
  // do not depend on their state.
  ASSERT_EQ(list.bodies.size(), 3u);
  EXPECT_EQ(list.bodies[0].active, 1);
  EXPECT_EQ(list.bodies[1].active, 0);
  EXPECT_EQ(list.bodies[2].active, 0);
}

// ---------------------------------------------------------------------------------------------
// The callbacks and the delegating steps, over a prepared match.

class KsSprites : public ExitServices {
 public:
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return 0; }
  // Answers with the requested phase and sprite themselves, so that lookups succeed without any
  // sprite data.
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 1, 1};
  }
};

// Payload drops are not reached by these tests.
class NoPayloads : public StrikePayloadServices {
 public:
  std::expected<std::size_t, TextError> construct_payload(ProjectileTable&, std::uint64_t,
                                                          const StrikePayloadDrop&) override {
    // Reports the failure at once, because the error returned below might otherwise be taken for
    // an expected refusal by a test that checks only for failure.
    ADD_FAILURE() << "payload constructed";
    return std::unexpected(TextError("payload"));
  }
  std::expected<void, TextError> detonate_flagged_projectiles(ProjectileTable&, std::string_view) override {
    return {};
  }
  std::expected<void, TextError> refresh_terrain_copy() override { return {}; }
};


// Two teams of three on a generated landscape, with every part a kind step lends wired to it.
struct KindStepWorld {
  // The engine is held by pointer and most contexts below keep addresses inside it or inside this
  // struct. A world must therefore stay where it was constructed and outlive every context taken
  // from it.
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  TerrainChangeLog changes;
  SceneChildBlock scene{};
  CameraRegionRecord activity{};
  // The tick's copy of the terrain. It starts empty, and while it is empty the engine's own
  // terrain is read.
  std::optional<terrain_source::TerrainCheckpoint> staged;
  KsSprites sprites;
  ExitContext exit;
  ActorBlastWordTable contact{};
  BlastMarker marker{};
  SparkList sparks{};
  // Owns the pixels that blast.view.footprint merely views.
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  BlastContext blast;
  FireCounters owner{};
  std::uint64_t order = 100;
  FireContext fire;
  ProjectileTable projectiles = initial_projectile_table();
  std::vector<BlastNotice> craters;
  std::vector<weapons::ConfiguredWeapon> weapons;
  NoPayloads payloads;
  bool strike_activity = false;
  // The copy of a projectile record that a kind step works on. Tests fill it from the table entry,
  // and context.index names that entry.
  ProjectileRecord working{};
  KindStepShared shared;
  KindStepContext context;

  KindStepWorld() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    // Must come before the wiring below, which takes addresses inside the engine.
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    exit =
        ExitContext{&engine->actors,    &engine->slot_terrain_words, ActorTerrain{&engine->terrain, &changes},
                    &engine->inventory, &engine->common_registry,    &sprites};
    // Journal, actors, graves and terrain are deliberately absent here: the blast callback puts
    // them in for the length of one call and takes them out again, and the tests check that they
    // are null afterwards.
    blast.exit = &exit;
    blast.view.footprint = foot.view();
    blast.inventory = &engine->inventory;
    blast.contact = &contact;
    blast.turn = &engine->turn;
    blast.turn_words = &engine->turn_control;
    blast.marker = &marker;
    blast.sparks = &sparks;
    // Blast and fire share the engine's one random generator. A draw made by either shifts the
    // results of the other, so two worlds match only if they make the same draws in the same
    // order.
    blast.random = &engine->trailer.random;
    blast.gravity = 0x2000;
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine->actors[s].occupied()) continue;
      // Leaves slot 0 as the one occupied actor that is not in death mode; the blasts in these
      // tests are placed beside it.
      if (s != 0) engine->actors.edit(s).movement.mode = sim::MovementMode::kDeath;
    }

    fire.random = &engine->trailer.random;
    fire.gravity = engine->trailer.entry_context.force_y;
    fire.water_level = engine->trailer.entry_context.world_height;
    fire.owner = &owner;
    fire.order = &order;
    fire.blast = &blast;
    // Has to agree with the recipe above: two teams with three members each.
    fire.roster = CueRoster{2, {3, 3, 0, 0, 0, 0}};

    // Weapon 0 keeps its default values and so has no strike profile, which the last test relies
    // on. Weapon 1 is the one the flame and carrier records use.
    weapons.resize(2);
    weapons[1].strike.payload.tag = 0;
    weapons[1].strike.carrier.spacing = 12 * kOne;

    // Lent parts can be borrowed by one holder at a time, and held() tells whether a loan is still
    // open. The plain pointers further down have no such check.
    shared.change_log.lend(&changes);
    shared.journal.lend(&journal);
    shared.scene_children.lend(&scene);
    shared.activity.lend(&activity);
    shared.graves.lend(&engine->grave);
    shared.terrain_copy.lend(&staged);
    shared.fire.lend(&fire);
    shared.terrain = &engine->terrain;
    shared.descriptors = weapons;
    shared.blast = &blast;
    shared.strike_payloads = &payloads;
    shared.strike_activity = &strike_activity;

    context.shared = &shared;
    context.actors = &actors;
    context.tail = &engine->trailer;
    context.projectiles = &projectiles;
    context.craters = &craters;
    // The step is given the working copy, not the table entry, so a change to one does not show in
    // the other until somebody copies it.
    context.record = &working;
  }

  const sim::MatchActorSlot& slot0() const { return engine->actors[0]; }
  // A blast 8 pixels to the left of slot 0's actor and at the same height, close enough to hurt it
  // at power 50.
  BlastNotice near_slot0(std::int32_t power) const {
    return BlastNotice{slot0().movement.x - 8 * kOne, slot0().movement.y, power, 100, 0};
  }
};

TEST(KindStepBlastCallback, AppliesTheBlastWithTheLentParts) {
  KindStepWorld world;
  // Built from the same recipe, so both worlds start out equal, random state included. Any
  // difference at the end comes from the path taken.
  KindStepWorld direct;
  ASSERT_TRUE(blast_callback(world.context, world.near_slot0(50)).has_value());

  // The same blast applied directly to an identical match.
  direct.blast.journal = &direct.journal;
  // These are the parts the callback would borrow. The direct call has to set them by hand.
  direct.blast.actors = &direct.actors;
  direct.blast.graves = &direct.engine->grave;
  direct.blast.terrain = &direct.engine->terrain;
  // There is no staged copy in this world, so the blast reads the live terrain plane, as the
  // callback does in that case.
  const std::span<const std::uint8_t> plane = direct.engine->terrain.plane();
  ASSERT_TRUE(apply_blast(direct.blast, direct.near_slot0(50), plane).has_value());

  EXPECT_LT(world.slot0().health.record.health, 100);
  EXPECT_EQ(world.engine->actors.slots(), direct.engine->actors.slots());
  EXPECT_EQ(world.engine->grave, direct.engine->grave);
  EXPECT_EQ(world.marker, direct.marker);
  // Equal journals show that the events came in the same order, which equal end states alone would
  // not.
  EXPECT_EQ(world.journal.index, direct.journal.index);
  // The blast context is handed back as it was lent, and every part is free again.
  EXPECT_EQ(world.blast.journal, nullptr);
  EXPECT_EQ(world.blast.graves, nullptr);
  // A loan left open would stop the program at the next blast of the same tick, since borrowing
  // twice is fatal.
  EXPECT_FALSE(world.shared.journal.held());
  EXPECT_FALSE(world.shared.graves.held());
  EXPECT_FALSE(world.shared.change_log.held());
}

TEST(KindStepBlastCallback, TheStagedTerrainCopyIsTheReceiverWhenThereIsOne) {
  KindStepWorld world;
  // The engine's own terrain stays intact. If the callback read that one, the blast would succeed,
  // so the error proves that the staged copy was chosen.
  world.staged = terrain_source::checkpoint_terrain(world.engine->terrain);
  world.staged->plane.pop_back();  // a copy of the wrong length shows which plane was read
  const auto result = blast_callback(world.context, world.near_slot0(50));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message().starts_with("Blast receiver terrain is unavailable: "))
      << result.error().message();
}

TEST(KindStepBlastCallback, ATakenPartStopsTheProgram) {
  KindStepWorld world;
  // The statement runs in a child process, so the loan taken here and the abort do not reach this
  // process. The held loan must live until the callback tries to borrow the graves a second time.
  EXPECT_DEATH(
      {
        auto held = world.shared.graves.borrow();
        static_cast<void>(blast_callback(world.context, world.near_slot0(10)));
      },
      "borrowed twice");
}

TEST(KindStepChildEmission, ASceneChildGoesToTheSceneTableAtTheWaterLevel) {
  KindStepWorld world;
  // Used directly as a pixel row: a child at water - 1 is above the water and gets state 1, one at
  // water gets state 0.
  const std::int32_t water = world.engine->trailer.entry_context.world_height;
  const auto result =
      child_emission_callback(world.context, ChildEmission::scene_child(scene_child(100, water - 1, 2)));
  ASSERT_TRUE(result.has_value());
  // A scene child answers with keep false, while a successful fire child answers with true.
  EXPECT_FALSE(result->keep);
  EXPECT_EQ(world.scene.children[0].state, 1);
  EXPECT_EQ(world.scene.children[0].weight, 2 * 39'321 + 26'215);
  EXPECT_EQ(world.journal.task_events.size(), 1u);

  const auto at_water =
      child_emission_callback(world.context, ChildEmission::scene_child(scene_child(100, water, 1)));
  ASSERT_TRUE(at_water.has_value());
  // The second child takes entry 1, as entry 0 is in use.
  EXPECT_EQ(world.scene.children[1].state, 0);

  const auto refused =
      child_emission_callback(world.context, ChildEmission::scene_child(scene_child(100, water, 5)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Unsupported normal scene emission kind.");
  // The loans are given back on the error path too, so a refused child does not block the next
  // emission.
  EXPECT_FALSE(world.shared.scene_children.held());
  EXPECT_FALSE(world.shared.journal.held());
}

TEST(KindStepChildEmission, AFireChildGoesToTheFireChildrenWithTheLentParts) {
  KindStepWorld world;
  sim::EffectSpriteList sprites;
  // The world leaves the sprite list unset, so a test whose request produces sprites brings its
  // own, which must outlive the call.
  world.fire.sprites = &sprites;
  FireChildRequest request{fire_child::FallSprite{}};
  std::get<fire_child::FallSprite>(request.payload).request.sprite = 653;
  const auto result = child_emission_callback(world.context, ChildEmission::fire_child(request));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(result->keep);
  // The fire context is handed back as it was lent.
  EXPECT_EQ(world.fire.journal, nullptr);
  EXPECT_EQ(world.fire.projectiles, nullptr);
  EXPECT_FALSE(world.shared.fire.held());
  EXPECT_FALSE(world.shared.terrain_copy.held());
}

// The fire context of `world` lent the way the kind steps lend it, for a direct call.
void lend_fire_directly(KindStepWorld& world) {
  // Sets the parts that the world leaves empty and that a kind step fills in for one call. Here
  // nothing takes them out again, so use it on a world that is meant for direct calls.
  world.fire.actors = &world.actors;
  world.fire.terrain = &world.engine->terrain;
  world.fire.staged = &world.staged;
  world.fire.journal = &world.journal;
  world.fire.projectiles = &world.projectiles;
  world.fire.blasts = &world.craters;
}

TEST(KindStepChildEmission, AFireChildErrorIsReturnedUnchanged) {
  // A flame request with a burn weight of 0 is refused by the fire children.
  const FireChildRequest request{fire_child::Flame{500 * kOne, 100 * kOne, 0, 1000, 2}};
  KindStepWorld world;
  const auto result = child_emission_callback(world.context, ChildEmission::fire_child(request));
  KindStepWorld direct;
  lend_fire_directly(direct);
  const auto expected = construct_fire_children(direct.fire, request);
  ASSERT_FALSE(expected.has_value());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), expected.error());
  // The refused flame has not taken a projectile record in either world.
  EXPECT_EQ(world.projectiles, direct.projectiles);
}

// A flame of weapon 1 owned by team 2, member 1, in record 3, burning in the air.
ProjectileRecord burning_flame() {
  // Starts from a default record and fills the owner, the request and the live words, as though
  // the flame had already been launched.
  ProjectileRecord record;
  record.weapon = 1;
  record.order = 60;
  record.owner_team = 2;
  record.owner_member = 1;
  record.flame.present = 1;
  record.flame.request.burn_weight = 4;
  record.flame.request.child_delay = 1000;
  record.flame.live.x = 500 * kOne;
  record.flame.live.y = 40 * kOne;
  record.flame.live.size = kOne;
  record.flame.live.decay = 100;
  return record;
}

TEST(KindStepFlame, RunsTheFlamesTickAsItsOwnersChildAndCopiesItsWordsBack) {
  KindStepWorld world;
  // The counter has to include the flame placed in record 3, since the tick works with its owner's
  // count of live flames.
  world.owner.live_flames = 1;
  world.projectiles[3] = burning_flame();
  // Table entry and working copy start equal, and index 3 ties them together. The tick itself runs
  // on the table entry.
  world.working = world.projectiles[3];
  world.context.index = 3;
  const auto result = flame_kind_step(world.context);

  KindStepWorld direct;
  direct.owner.live_flames = 1;
  direct.projectiles[3] = burning_flame();
  lend_fire_directly(direct);
  // The step derives both from the record: the source from owner team 2, member 1, and the profile
  // from weapon 1.
  direct.fire.source = FireSource::actor(2, 1);
  direct.fire.profile_index = 1;
  const auto expected = construct_fire_children(direct.fire, FireChildRequest{fire_child::FlameStep{3}});

  ASSERT_TRUE(expected.has_value()) << expected.error().message();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->keep, *expected);
  // The tick changed the table entry, so its flame words must be copied into the working record.
  // Otherwise a later write of the working copy would undo the tick.
  EXPECT_EQ(world.working.flame, direct.projectiles[3].flame);
  EXPECT_NE(world.working.flame, burning_flame().flame);  // the tick moved it
  EXPECT_EQ(world.projectiles, direct.projectiles);
  EXPECT_EQ(world.journal.index, direct.journal.index);
  EXPECT_EQ(world.owner, direct.owner);
  // The context's source and profile are put back.
  EXPECT_EQ(world.fire.source, FireSource::common());
  EXPECT_EQ(world.fire.profile_index, 0u);
}

TEST(KindStepFlame, AFlameWithoutAnOwnerBurnsAsTheCommonSource) {
  KindStepWorld world;
  world.owner.live_flames = 1;
  ProjectileRecord flame = burning_flame();
  // Team 0 stands for no owner. The direct world therefore leaves its source at the common default
  // and sets only the profile.
  flame.owner_team = 0;
  flame.owner_member = 0;
  world.projectiles[3] = flame;
  world.working = flame;
  world.context.index = 3;
  const auto result = flame_kind_step(world.context);

  KindStepWorld direct;
  direct.owner.live_flames = 1;
  direct.projectiles[3] = flame;
  lend_fire_directly(direct);
  direct.fire.profile_index = 1;
  const auto expected = construct_fire_children(direct.fire, FireChildRequest{fire_child::FlameStep{3}});
  ASSERT_EQ(result.has_value(), expected.has_value());
  EXPECT_EQ(world.projectiles, direct.projectiles);
  EXPECT_EQ(world.journal.index, direct.journal.index);
}

class KsBodies : public BodyBlastReceiver {
 public:
  // Lets the main pass visit every body; the two handlers below do nothing, so no crate or drum
  // reaction mixes into the result.
  bool skipped_by_main_pass(const ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(ProjectileRecord&, std::size_t) override {}
  void ignite_oil_drum(ProjectileRecord&, std::size_t) override {}
};

TEST(KindStepChildEmission, AnExplosionsFireBlastsWithTheKindStepsParts) {
  KindStepWorld world;
  sim::EffectSpriteList sprites;
  FlamePartBlastReceiver flames;
  KsBodies bodies;
  world.fire.sprites = &sprites;
  // The context keeps pointers to these two locals, so they have to be declared before the call
  // and stay alive through it.
  world.fire.receivers = ProjectileBlastReceivers{&flames, &bodies};
  const BlastNotice notice = world.near_slot0(40);
  const FireChildRequest request{fire_child::ExplosionFire{1, notice}};
  const auto result = child_emission_callback(world.context, ChildEmission::fire_child(request));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(result->keep);
  // The fire part of an explosion does not blast the tumbets (the homing explosion does that next).
  EXPECT_EQ(world.slot0().health.record.health, 100);
  // The blast is reported to the list from the kind step's context, which was lent to the fire
  // context for this call.
  ASSERT_EQ(world.craters.size(), 1u);  // the kind step's blast list
  EXPECT_EQ(world.craters[0].x, notice.x);
  // The copy was empty before the call, so it was created on demand when the crater had to be
  // written.
  EXPECT_TRUE(world.staged.has_value());  // the crater went into the tick's terrain copy
  // The fire context and its blast context are handed back as they were lent.
  EXPECT_EQ(world.fire.blasts, nullptr);
  // The fire context points to the same blast context that the blast callback uses, so both levels
  // have to be cleared after a nested blast.
  EXPECT_EQ(world.blast.journal, nullptr);
  EXPECT_EQ(world.blast.actors, nullptr);
}

TEST(KindStepClosures, ForwardTheBlastAndTheFireChildren) {
  KindStepWorld world;
  KindStepClosures closures(world.context);
  // Called through the base type, which is how code that knows only HomingClosures reaches them.
  HomingClosures& homing = closures;
  ASSERT_TRUE(homing.blast(world.near_slot0(50)).has_value());
  EXPECT_LT(world.slot0().health.record.health, 100);
  // The fire children refuse this request with a message of their own, so seeing that message
  // shows that the request arrived there.
  const FireChildRequest bubble{fire_child::SceneBubble{}};
  const auto refused = homing.fire_children(bubble);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "A scene bubble must reach the existing scene task owner.");
}

// A carrier of weapon 1 approaching its target from the left, far from its lead distance.
ProjectileRecord approaching_carrier() {
  ProjectileRecord carrier;
  carrier.weapon = 1;
  carrier.order = 77;
  StrikeParts::Carrier& part = carrier.strike.carrier;
  // Zero means present for a carrier, whereas the flame part above uses 1.
  part.present = 0;
  part.x = 100 * kOne;
  part.y = -208 * kOne;
  // With x at 100, the target at 900 and direction +1, the carrier is 800 pixels away and its lead
  // is 50. No payload is due in this step, and NoPayloads would fail the test if one were built.
  part.lead = 50 * kOne;
  part.payloads = 3;
  part.target.direction = kOne;
  part.target.target_x = 900 * kOne;
  part.target.target_y = 400 * kOne;
  return carrier;
}

TEST(KindStepStrikeCarrier, StepsTheWorkingCarrierIntoTheStrikeActivityBox) {
  KindStepWorld world;
  world.context.index = 5;
  world.projectiles[5] = approaching_carrier();
  world.working = world.projectiles[5];
  // Taken before the step, to show later that the table entry was left alone.
  const ProjectileTable table_before = world.projectiles;

  const auto result = strike_carrier_kind_step(world.context);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(result->keep);

  // The carrier's own step on an identical match, given the same parts.
  KindStepWorld direct;
  ProjectileRecord expected = approaching_carrier();
  direct.projectiles[5] = expected;
  bool marked = false;
  // The kind step has to assemble this same set of parts: the strike region of the activity boxes,
  // the flag to mark and the record's index, 5.
  StrikeCarrierContext carrier{direct.weapons,
                               &direct.journal,
                               &direct.actors,
                               &direct.projectiles,
                               &direct.activity.regions[kStrikeActivityRegion],
                               &marked,
                               &direct.payloads,
                               5};
  const auto stepped = step_strike_carrier(carrier, expected, false);
  ASSERT_TRUE(stepped.has_value());
  EXPECT_TRUE(*stepped);
  EXPECT_EQ(world.working, expected);
  // Guards against a comparison that holds merely because neither carrier was stepped.
  EXPECT_NE(world.working, table_before[5]);
  EXPECT_EQ(world.journal.index, direct.journal.index);
  EXPECT_EQ(world.activity, direct.activity);
  EXPECT_EQ(world.projectiles, table_before);  // only the working copy changed
  // Both corners lie on 100, -208, the position the carrier had when the step began, so the box
  // holds this one point.
  EXPECT_EQ(world.activity.regions[kStrikeActivityRegion],
            (CameraRegionBox{1, Fixed::from_int(100), Fixed::from_int(-208), Fixed::from_int(100),
                             Fixed::from_int(-208)}));
  // The flag started as false, so the step set it along with the box.
  EXPECT_TRUE(world.strike_activity);
  ASSERT_FALSE(world.journal.index.empty());
  EXPECT_EQ(world.journal.index.back(), (JournalIndexEntry{53, 18, {12, 0, 0}}));
  EXPECT_FALSE(world.shared.activity.held());
  EXPECT_FALSE(world.shared.scene_children.held());
}

TEST(KindStepStrikeCarrier, TheCarrierErrorIsReturnedUnchanged) {
  KindStepWorld world;
  world.working = approaching_carrier();
  // Weapon 0 exists in the descriptors but was left at its defaults, so the step fails on the
  // missing profile and not on an index out of range.
  world.working.weapon = 0;  // a weapon without a strike profile
  const auto result = strike_carrier_kind_step(world.context);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The registered strike carrier has no checked profile.");
}

}  // namespace
}  // namespace zk::engine::kind_step_test
