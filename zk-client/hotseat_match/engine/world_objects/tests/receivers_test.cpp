/*
 * Runs the handlers for touched crates, oil drums, creatures and mines and checks the traces they
 * leave: blast notices, flames, journal entries and table records. The engine tests build an
 * EngineWorld, put a record into it with place(), call a receiver with the wired context and then
 * read the world back. The journal test writes through the effects object directly, without a
 * placed record. The contact, crate-host and mine-placement tests need no match and work on bare
 * records or tables, with FakeEffects where effects are required. Both fixtures wire their
 * contexts together by address, so the members must stay in place while calls run.
 */
#include "zk/world_objects/receivers.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "fake_effects.h"
#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/world_objects/effects.h"

namespace zk::world_objects {
namespace {

using engine::ProjectileRecord;
using testing::FakeEffects;
using testing::px;

// First solid row of the flat landscape. Rows count downwards, so row 399 is the last free one and
// a body at a smaller row hangs above the ground.
constexpr std::int32_t kFloorRow = 400;

// Sprite stub for the exit context. The lookup succeeds with the requested sprite and phase echoed
// back, so a blast cannot fail here for want of game sprites.
class NoSprites final : public engine::ExitServices {
 public:
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return 0; }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 1, 1};
  }
};

// Lets the main blast pass visit the bodies by skipping none, and ignores the calls for crates and
// drums, so a blast changes neither of them through this receiver.
class CountingBodies final : public engine::BodyBlastReceiver {
 public:
  bool skipped_by_main_pass(const ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(ProjectileRecord&, std::size_t) override {}
  void ignite_oil_drum(ProjectileRecord&, std::size_t) override {}
};

// Footprints of 4 x 4 solid pixels centred on the body for every selector.
class SquareFootprints final : public engine::MatchFootprints {
 public:
  // Held as a member because the footprints handed out below carry a view of it.
  sim::test::OwnedPlane square = sim::test::filled_plane(4, 4);
  std::expected<engine::CollisionFootprints, base::TextError> checked_collision_footprints(
      const sim::ActorSlotArray&, const terrain_source::TerrainLayoutView&) const override {
    // Fills in the actor footprint alone; the rest of the result keeps its defaults.
    engine::CollisionFootprints checked;
    checked.actor = engine::HolderFootprint{square.view(), -2, -2};
    return checked;
  }
  std::expected<engine::HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override {
    // Selectors 3 to 6 get the square and others an error, so a wrong selector in the code under
    // test shows up as a failed call. The offset -2 puts the four pixels at x - 2 to x + 1: a body
    // at x = 300 covers columns 298 to 301.
    if (selector < 3 || selector > 6) return std::unexpected(base::TextError("no footprint"));
    return engine::HolderFootprint{square.view(), -2, -2};
  }
};

// A generated match on a flat landscape (solid from row 400 down) with the kind-step context and
// its fire parts wired to it; every tumbet is far away and spared by blasts.
struct EngineWorld {
  // The contexts further down store addresses of sibling members and of parts inside this engine,
  // so an EngineWorld must not be moved once it is constructed.
  std::unique_ptr<engine::MatchEngine> engine;
  engine::ActorTable actors;
  engine::RequestJournal journal;
  engine::TerrainChangeLog changes;
  NoSprites sprite_table;
  engine::ExitContext exit;
  engine::ActorBlastWordTable contact_words{};
  engine::BlastMarker marker{};
  engine::SparkList blast_sparks{};
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  engine::BlastContext blast;
  CountingBodies bodies;
  engine::FlamePartBlastReceiver flames;
  engine::FireCounters owner{};
  std::uint64_t order = 1000;
  std::vector<engine::BlastNotice> craters;
  sim::EffectSpriteList fall_sprites{};
  std::vector<sim::TerrainStamp> scorches;
  std::optional<terrain_source::TerrainCheckpoint> staged;
  engine::FireContext fire;
  engine::SceneChildBlock scene{};
  engine::CameraRegionRecord activity{};
  ProjectileRecord working{};
  engine::KindStepShared shared;
  engine::KindStepContext context;

  // This member and the next two come before receivers because its initialiser takes their
  // addresses, and members are initialised in the order of declaration.
  SquareFootprints footprints;
  // Next appearance number for an object that a receiver creates. The sheep crate test finds 500
  // on the new creature and 501 left here.
  std::uint64_t appearance = 500;
  CreatureBag creatures = new_creature_bag();
  WorldObjectEventReceivers receivers{WorldStepParts{&appearance, 90, &creatures, false, &footprints,
                                                     engine::CueRoster{2, {3, 3, 0, 0, 0, 0}}}};

  // `cluster_layer`: the match keeps the cluster layer that strong blasts (a radius above 50) are
  // staged in, as a match prepared from game data does.
  explicit EngineWorld(bool cluster_layer = false) {
    // The arguments 2 and 3 agree with the cue rosters in this struct, which start with {3, 3};
    // change them together.
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
    recipe.cluster_layer = cluster_layer;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value());
    engine = engine::build_match_engine(std::move(*prepared));
    engine->projectile = engine::initial_projectile_table();
    flatten_terrain();
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    // Filled once the engine exists, since it takes addresses inside it. From here the parts chain
    // on: exit goes into blast, blast into fire, fire is lent to shared, and shared hangs on
    // context. One context argument therefore carries the whole world into a receiver.
    exit = engine::ExitContext{
        &engine->actors,    &engine->slot_terrain_words, engine::ActorTerrain{&engine->terrain, &changes},
        &engine->inventory, &engine->common_registry,    &sprite_table};
    blast.journal = &journal;
    blast.actors = &actors;
    blast.exit = &exit;
    blast.terrain = &engine->terrain;
    blast.view.footprint = foot.view();
    blast.inventory = &engine->inventory;
    blast.contact = &contact_words;
    blast.turn = &engine->turn;
    blast.turn_words = &engine->turn_control;
    blast.graves = &engine->grave;
    blast.marker = &marker;
    blast.sparks = &blast_sparks;
    blast.random = &engine->trailer.random;
    std::int32_t far = 0;
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      // Parks the occupied slots in a line far from the test sites at x 300 to 500: the first
      // three stand at 1700, 1730 and 1760. Vacant slots do not advance the counter, so they leave
      // no gaps.
      if (!engine->actors[s].occupied()) continue;
      sim::MatchActorSlot& slot = engine->actors.edit(s);
      slot.movement.mode = sim::MovementMode::kDeath;
      slot.movement.x = px(1700 + 30 * far++);
      slot.movement.y = px(100);
    }
    // A fixed seed makes whatever draws from this generator repeat from run to run.
    engine->trailer.random = sim::EngineRandomSet::seeded(12345);

    // The journal and projectiles of the fire context are not set here. The tests expect both to
    // be null again after a receiver has run, so wiring them in this constructor would break those
    // checks.
    fire.random = &engine->trailer.random;
    // Lies below the floor row 400, as does the removal row 700, so bodies placed at rows 200 to
    // 300 are clear of both. A test that needs a wet object sets in_water itself.
    fire.water_level = 600;
    fire.tick_word = 1;
    fire.roster = engine::cue_roster({3, 3, 0, 0, 0, 0});
    fire.sprites = &fall_sprites;
    fire.owner = &owner;
    fire.order = &order;
    fire.blast = &blast;
    fire.receivers = engine::ProjectileBlastReceivers{&flames, &bodies};
    fire.scorches = &scorches;

    shared.change_log.lend(&changes);
    shared.journal.lend(&journal);
    shared.scene_children.lend(&scene);
    shared.activity.lend(&activity);
    shared.graves.lend(&engine->grave);
    shared.terrain_copy.lend(&staged);
    shared.fire.lend(&fire);
    shared.terrain = &engine->terrain;

    context.shared = &shared;
    context.actors = &actors;
    context.tail = &engine->trailer;
    context.projectiles = &engine->projectile;
    context.craters = &craters;
    context.removal_row = 700;
  }

  // Writes the plane byte by byte, 0x00 above kFloorRow and 0xFF from it down. Going by stride
  // gives the full row one value, whatever the generator drew there before, so a test can tell
  // from the row alone whether a point is solid.
  void flatten_terrain() {
    terrain_source::TerrainSource& t = engine->terrain;
    const std::uint64_t stride = t.layout().stride;
    std::span<std::uint8_t> plane = t.plane_for_change();
    for (std::uint64_t row = 0; row < t.layout().height; ++row) {
      const std::uint8_t fill = row >= static_cast<std::uint64_t>(kFloorRow) ? 0xFF : 0x00;
      for (std::uint64_t b = 0; b < stride; ++b) plane[row * stride + b] = fill;
    }
  }

  // Stores the record twice, as the table entry and as the working copy that the context points
  // to. Later edits to working do not reach the table by themselves; a test that sees them there
  // has proved that the receiver wrote the record back.
  void place(std::size_t index, const ProjectileRecord& record) {
    engine->projectile[index] = record;
    working = record;
    context.index = index;
    context.record = &working;
  }

  // The conditional binds more loosely than &&, so an entry counts as 1 when it is both occupied
  // and has a flame part, and as 0 otherwise.
  std::size_t flames_alive() const {
    std::size_t n = 0;
    for (const ProjectileRecord& r : engine->projectile) n += !r.vacant() && r.flame.present != 0 ? 1 : 0;
    return n;
  }
};

// Builds a crate that is ready to be collected: present 2 is the crate kind and the body has no
// speed set. The order 77 doubles as the handle under which its effects are journalled, so tests
// can look for it.
ProjectileRecord resting_crate(std::int32_t content) {
  ProjectileRecord r;
  r.body = registered_object_body(px(300), px(200), 90);
  r.world.present = 2;
  r.world.event = 0;
  r.world.contents = content;
  r.crate_state = 103;
  r.order = 77;
  return r;
}

TEST(WorldObjectEventReceivers, CrateAtRestExplodesInTheEngine) {
  EngineWorld w;
  w.place(3, resting_crate(5));
  const auto used = w.receivers.receive_collected_crate(w.context);
  // Two checks on one result: the first fails on an error, the second on a false answer, which
  // would mean that the crate was not used up.
  ASSERT_TRUE(used) << used.error().message();
  EXPECT_TRUE(*used);
  // The receiver answers true but leaves the crate in its entry; taking it out is left to the
  // step, as the next test shows.
  EXPECT_EQ(w.engine->projectile[3].world.present, 2);
  EXPECT_EQ(w.flames_alive(), 4u);
  ASSERT_EQ(w.craters.size(), 1u);
  // The blast sits 16 pixels below the crate's position, row 200 giving 216. Its radius of 50 is
  // not above 50, so this world needs no cluster layer.
  EXPECT_EQ(w.craters[0], (engine::BlastNotice{px(300), px(216), 50, 100, 1}));
  // The fire cue went out as an effect of the crate's task identity.
  const auto cue =
      std::find_if(w.journal.entity_effects.begin(), w.journal.entity_effects.end(),
                   [](const engine::EntityEffect& e) { return e.entity == 51 && e.handle == 77; });
  // Entity 51 and handle 77 must both match, so a cue sent under another task's identity is not
  // found.
  ASSERT_NE(cue, w.journal.entity_effects.end());
  EXPECT_EQ(cue->payload, engine::cue_payload(engine::CueRequest{27, 2, 0x10000, 0x10000, 0}));
  // The fire context is put back as it was lent.
  EXPECT_EQ(w.fire.journal, nullptr);
  EXPECT_EQ(w.fire.projectiles, nullptr);
  EXPECT_FALSE(w.shared.journal.held());
}

TEST(WorldObjectEventReceivers, StepOfATouchedCrateRemovesIt) {
  EngineWorld w;
  w.place(0, resting_crate(5));
  // Starts at one for the single crate in the table. The step has to lower it along with giving up
  // the record, otherwise the count and the table would drift apart.
  std::uint32_t crate_count = 1;
  engine::WorldStepServices services;
  services.receivers = &w.receivers;
  services.crate_count = &crate_count;
  const engine::KindStepResult result = engine::step_crate(w.context, services);
  ASSERT_TRUE(result) << result.error().message();
  // A false keep tells the caller of the step to drop the record.
  EXPECT_FALSE(result->keep);
  EXPECT_EQ(crate_count, 0u);
}

TEST(WorldObjectEventReceivers, MovingCrateWaitsUntilItRests) {
  EngineWorld w;
  ProjectileRecord crate = resting_crate(5);
  // A vertical speed of one pixel is enough to make the crate count as moving.
  crate.body.vy = px(1);
  w.place(0, crate);
  // Waiting is a plain false and not an error, and it has no side effects: neither a flame nor a
  // blast notice appears.
  EXPECT_FALSE(w.receivers.receive_collected_crate(w.context).value());
  EXPECT_EQ(w.flames_alive(), 0u);
  EXPECT_TRUE(w.craters.empty());
}

TEST(WorldObjectEventReceivers, SheepCrateReleasesItsCreatureIntoTheTable) {
  EngineWorld w;
  w.place(0, resting_crate(19));
  ASSERT_TRUE(w.receivers.receive_collected_crate(w.context).value());
  const auto creature =
      std::find_if(w.engine->projectile.begin(), w.engine->projectile.end(),
                   [](const ProjectileRecord& r) { return !r.vacant() && r.world.present == 1; });
  ASSERT_NE(creature, w.engine->projectile.end());
  // The creature takes the counter's old value 500, and the counter moves on to 501 for the next
  // object.
  EXPECT_EQ(creature->order, 500u);
  EXPECT_EQ(w.appearance, 501u);
}

TEST(WorldObjectEventReceivers, SetOffAnonymousObjectBurstsInTheEngine) {
  // The blast below has radius 75, which is above 50, so the match must keep the cluster layer.
  EngineWorld w(true);
  ProjectileRecord creature;
  creature.world.present = 1;
  // For the animal part, 0 means present and not absent.
  creature.animal.present = 0;
  creature.body.x = px(400);
  creature.body.y = px(250);
  creature.order = 91;
  w.place(4, creature);
  // Marks the working copy alone, after place() has filled the table, so the entry can show the
  // mark only if the receiver copies the record back.
  w.working.removed() = 1;
  const std::uint32_t random = w.engine->trailer.random.play.state;
  const auto burst = w.receivers.burst_anonymous_object(w.context);
  ASSERT_TRUE(burst) << burst.error().message();
  // The working record went back into the table before the blast, removed, so that its own blast
  // does not push it.
  EXPECT_EQ(w.engine->projectile[4].removed(), 1);
  ASSERT_EQ(w.craters.size(), 1u);
  EXPECT_EQ(w.craters[0], (engine::BlastNotice{px(400), px(250), 75, 100, 1}));
  // The burst has to draw from the match's own generator, so its state must have moved on.
  EXPECT_NE(w.engine->trailer.random.play.state, random);
  // A burst makes no flames, and the fire context is put back as it was lent.
  EXPECT_EQ(w.flames_alive(), 0u);
  EXPECT_EQ(w.fire.journal, nullptr);
  EXPECT_FALSE(w.shared.journal.held());
}

TEST(WorldObjectEventReceivers, BurningDrumExplodesOutOfTheWater) {
  EngineWorld w;
  ProjectileRecord drum;
  drum.body = registered_object_body(px(500), px(300), 90);
  drum.world.present = 3;
  drum.world.event = 0;
  drum.world.oil_event = 1;
  drum.in_water() = 1;
  w.place(1, drum);
  // While the drum is in water the receiver answers false and makes no blast, although its oil
  // event is set.
  EXPECT_FALSE(w.receivers.receive_oil_drum(w.context).value());
  EXPECT_TRUE(w.craters.empty());
  // Changing this one flag in the working copy turns the answer to true, so the receiver reads the
  // working record and not the table entry, which still says the drum is in water.
  w.working.in_water() = 0;
  EXPECT_TRUE(w.receivers.receive_oil_drum(w.context).value());
  ASSERT_EQ(w.craters.size(), 1u);
  // Unlike the crate's, this blast is centred on the body itself, at row 300.
  EXPECT_EQ(w.craters[0], (engine::BlastNotice{px(500), px(300), 50, 100, 1}));
  EXPECT_EQ(w.flames_alive(), 4u);
}

TEST(WorldObjectEventReceivers, FootprintTouchesTheTerrainBelowTheFloorRow) {
  EngineWorld w;
  w.place(0, resting_crate(5));
  // The 4 x 4 footprint covers rows y - 2 .. y + 1.
  EXPECT_FALSE(w.receivers.footprint_touches_terrain(w.context, px(300), px(398)).value());
  EXPECT_TRUE(w.receivers.footprint_touches_terrain(w.context, px(300), px(399)).value());
}

TEST(EngineWorldObjectEffects, JournalsTheObjectsRegistrationAndCues) {
  EngineWorld w;
  EngineWorldObjectEffects effects(EngineEffectParts{&w.journal, &w.actors, &w.engine->projectile,
                                                     &w.engine->terrain, &w.footprints, nullptr,
                                                     engine::CueRoster{2, {3, 3}}});
  // Comparing with an earlier count leaves open how many events one registration writes.
  const std::size_t events = w.journal.task_events.size();
  ASSERT_TRUE(effects.register_task_source(TaskSource{1, 4, 9, std::nullopt, {1, 6}}));
  EXPECT_GT(w.journal.task_events.size(), events);
  ASSERT_TRUE(effects.push_object_cue(600, 9, engine::CueRequest{35, 2, 0x10000, 0x10000, 0}));
  ASSERT_EQ(w.journal.entity_effects.size(), 1u);
  EXPECT_EQ(w.journal.entity_effects[0].entity, 697u);
  ASSERT_TRUE(effects.push_team_cue(2, 11));
  // The call gives a team and a sound; kind 8 and flag 1 are added by the effects object.
  ASSERT_EQ(w.journal.common_cues.size(), 1u);
  EXPECT_EQ(w.journal.common_cues[0].team, 2u);
  EXPECT_EQ(w.journal.common_cues[0].sound, 11u);
  EXPECT_EQ(w.journal.common_cues[0].kind, 8u);
  EXPECT_EQ(w.journal.common_cues[0].flag, 1);
  EXPECT_TRUE(effects.flush_actor_requests());
  // The same edge as for the receiver above: row 399 brings the square onto floor row 400 and row
  // 398 does not.
  EXPECT_TRUE(effects.footprint_blocked(kCrateFootprint, px(100), px(399), kTerrainOnlyMask).value());
  EXPECT_FALSE(effects.footprint_blocked(kCrateFootprint, px(100), px(398), kTerrainOnlyMask).value());
}

// ---------------------------------------------------------------------------------------------
// The contact receiver, the crate world host and the initial mines.

TEST(WorldObjectContactReceiver, HandsTheContactToTheWorldObject) {
  WorldObjectContactReceiver receiver;
  // The call goes through the engine's interface, the way the engine itself would reach the
  // receiver.
  engine::MineContactReceiver& engine_face = receiver;
  ProjectileRecord mine;
  // Zero marks the mine part as present. The bare record further down lacks this line, and its
  // contact is refused with an error instead of being ignored.
  mine.mine.present = 0;
  engine::ActorContact contact;
  contact.kind = 8;
  ASSERT_TRUE(engine_face.mine_contact_receiver(mine, 0, contact));
  EXPECT_EQ(mine.mine.triggered, 1);
  ProjectileRecord bare;
  EXPECT_EQ(engine_face.mine_contact_receiver(bare, 0, contact).error().message(),
            "The physical contact has no installed mine receiver.");
}

// A small world for the crate services without a match. Both contexts share one table, one effects
// fake and one generator, so a crate built through the first is found by a search through the
// second.
struct CrateHost {
  engine::ProjectileTable table = engine::initial_projectile_table();
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  std::uint64_t appearance = 3;
  FakeEffects effects;
  sim::EngineRandom random{5};
  std::vector<CrateGrant> grants;
  WorldObjectContext objects;
  IntelligenceContext points;

  CrateHost() {
    objects.table = &table;
    objects.appearance = &appearance;
    objects.effects = &effects;
    objects.random = &random;
    objects.grants = &grants;
    points.slots = slots.get();
    points.table = &table;
    points.effects = &effects;
    points.random = &random;
  }
};

TEST(CrateWorldServices, FitNearestBodiesAnnouncementAndCrate) {
  CrateHost h;
  sim::MatchActorSlot slot = sim::new_actor_slot(1, 1, 100, px(50), px(60));
  h.slots->edit(0) = slot;
  CrateWorldServices services(h.objects, h.points);
  engine::CrateWorldHost& host = services;

  // The caller passes a point and a mask; selector 4 is added by the service. The mask 0x44200 has
  // bits 9, 14 and 18 set, and the first two are used singly in the distance queries below.
  EXPECT_FALSE(host.fit_object_footprint(px(10), px(10), 0x44200).value());
  EXPECT_EQ(h.effects.fits.back().selector, 4u);
  EXPECT_EQ(h.effects.fits.back().mask, 0x44200u);
  // The query takes whole pixels but answers in the scaled units of px(): from (40, 60) to the
  // body at (50, 60) is px(10). Bit 9 finds this body, while bit 14 finds nothing as long as there
  // is no crate.
  EXPECT_EQ(host.nearest_body_distance(40, 60, 1u << 9), std::optional<std::int64_t>(px(10)));
  EXPECT_EQ(host.nearest_body_distance(40, 60, 1u << 14), std::nullopt);

  ASSERT_TRUE(host.register_crate_contents(1, 17));
  EXPECT_EQ(h.grants, (std::vector<CrateGrant>{{1, 17}}));
  ASSERT_TRUE(host.construct_crate(px(200), px(100), 17, 2, 0));
  EXPECT_EQ(h.table[0].world.present, 2);
  EXPECT_EQ(h.table[0].world.contents, 17);
  EXPECT_EQ(h.table[0].world.amount, 2);
  // The new crate is now what bit 14 finds. The query point is its own position, so the distance
  // is 0, which differs from the empty answer given before it existed.
  EXPECT_EQ(host.nearest_body_distance(200, 100, 1u << 14), std::optional<std::int64_t>(0));

  // A failed fit must come through as a query failure with its text kept, and not be taken for a
  // coordinate overflow.
  h.effects.fit_failure = "no footprint";
  const auto failed = host.fit_object_footprint(px(10), px(10), 0x44200);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().coordinate_overflow);
  EXPECT_EQ(failed.error().text, "no footprint");
  EXPECT_EQ(engine::ground_search_error_text(failed.error()).message(),
            "World-object construction query failed: no footprint");
}

TEST(CrateWorldServices, CratePointOfAnUnavailableTeamIsRefused) {
  CrateHost h;
  // Its two point queries answer with nothing found and no error, so the error checked below comes
  // from the missing team and not from the search.
  class NoSearch final : public ReachablePointSearch {
   public:
    MemberSearchWords member_words(std::size_t) override { return {}; }
    base::TextError gravity_refusal(std::int32_t) override { return base::TextError("gravity"); }
    std::expected<bool, base::TextError> drop_point_origin(std::size_t, std::int32_t, std::int32_t) override {
      return false;
    }
    std::expected<std::vector<std::pair<std::int32_t, std::int32_t>>, base::TextError> reachable_points(
        std::size_t, std::int32_t, std::int32_t) override {
      return std::vector<std::pair<std::int32_t, std::int32_t>>{};
    }
  } search;
  h.points.search = &search;
  CrateWorldServices services(h.objects, h.points);
  EXPECT_EQ(services.collect_crate_points(1).error().message(), "Intelligence crate team is unavailable.");
}

TEST(InitialWorldObjectPlacement, PlacesProtectedAndDudMines) {
  engine::ProjectileTable table = engine::initial_projectile_table();
  std::uint64_t appearance = 0;
  FakeEffects effects;
  // The ground starts at row 400 in all columns.
  effects.blocked = testing::ground_from([](std::int32_t) { return 400; });
  std::vector<InitialTaskParent> parents;
  InitialWorldContext context{&table, &appearance, &effects, 696, 100, &parents};
  InitialWorldObjectPlacement placement(context);
  sim::WorldObjectPlacement& preparation = placement;
  ASSERT_TRUE(preparation.place_world_object(sim::MinePlacement{px(100), px(50), 2000, false}));
  ASSERT_TRUE(preparation.place_world_object(sim::MinePlacement{px(200), px(50), 5000, true}));
  EXPECT_EQ(table[0].mine.protected_, 1);
  EXPECT_EQ(table[0].mine.fuse_ms, 2000);
  // The mine was placed at row 50 and ends up at 399, the last free row above the ground.
  EXPECT_EQ(table[0].body.y, px(399));
  EXPECT_EQ(table[1].mine.protected_, 0);
  // The second mine gets rank 1. Each placement also uses one appearance number and adds one
  // parent, so both totals end at 2.
  EXPECT_EQ(table[1].physical_rank, 1);
  EXPECT_EQ(appearance, 2u);
  EXPECT_EQ(parents.size(), 2u);
}

}  // namespace
}  // namespace zk::world_objects
