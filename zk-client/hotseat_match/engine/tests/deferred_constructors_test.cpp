// The deferred constructor step: the quiet tick, strike footprints, retirements, graves and their
// bursts, the grave request, the kind dispatch and the visit order with records made during the
// pass, announcements, and the private actor block that a failure leaves unwritten.
#include "zk/engine/deferred_constructors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {
namespace {

// One world unit in 16.16 fixed point. Positions and speeds in these tests are whole multiples of
// it, so 210 * kDctOne is 13,762,560.
constexpr std::int32_t kDctOne = 65'536;

// Expected text when a slot is refused, built with the engine's own converter. The retirement and
// grave request tests compare whole messages with it.
std::string dct_slot_text() {
  return movement_error_to_string(MovementSessionError::invalid("match actor slot"));
}

// A default record with its contact word at 0 counts as occupied. No kind is chosen yet, so it
// dispatches as weapon_flight until a test changes one of the kind words.
ProjectileRecord dct_record(std::uint64_t order) {
  ProjectileRecord r{};
  r.body.contact.present = 0;
  r.order = order;
  return r;
}

// Records every call; a kind step may make new records through `on_step`.
class DctServices final : public DeferredConstructorServices {
 public:
  // Only strike, pending, begin, refresh and end are logged here; the other services keep their
  // own vectors. Checks on the size or the front of this list depend on that.
  std::vector<std::string> calls;
  std::vector<std::uint64_t> visited;  // orders of the records given to a kind step
  std::vector<DeferredKind> kinds;
  std::vector<BlastNotice> blasts;
  std::vector<sim::NormalSceneEffect> bubbles;
  std::vector<std::optional<ZorudiVadoOwner>> owners;
  std::vector<std::size_t> exploded;
  std::function<void(std::size_t, ProjectileRecord&)> on_step;
  // The answer every kind step gives. It is one flag for the whole pass, so a test that needs
  // records to end differently must also change their words in on_step.
  bool keep = true;
  // Empty until the service is called, which tells "never called" apart from "called with false".
  std::optional<bool> terrain_copy_changed;

  std::expected<void, base::TextError> construct_strike_footprint(
      const StrikeFootprintEntry& entry) override {
    calls.push_back("strike " + std::to_string(entry.descriptor));
    return {};
  }
  std::expected<void, base::TextError> run_pending_constructors(ActorTable&,
                                                                std::string_view refusal) override {
    calls.push_back("pending " + std::string(refusal));
    // A constructor draws from the match's block tail, as the production services do.
    if (tail != nullptr) static_cast<void>(tail->random.play.draw());
    return {};
  }
  // Null by default, so most tests leave the play generator alone. Point it at the world's own
  // tail to make the flush draw once.
  sim::ActorTableTrailer* tail = nullptr;
  std::expected<void, base::TextError> emit_scene_child(const sim::NormalSceneEffect& effect,
                                                        std::int32_t) override {
    bubbles.push_back(effect);
    return {};
  }
  std::expected<void, base::TextError> apply_grave_blast(ActorTable&, const BlastNotice& notice) override {
    blasts.push_back(notice);
    return {};
  }
  std::expected<void, base::TextError> begin_projectile_pass(bool) override {
    calls.push_back("begin");
    return {};
  }
  // The order is noted before on_step runs, so a change made there cannot alter the log. The owner
  // is stored even when empty, which keeps visited, kinds and owners aligned by position.
  KindStepResult step_kind(DeferredKind kind, ActorTable&, std::size_t index, ProjectileRecord& record,
                           const std::optional<ZorudiVadoOwner>& owner) override {
    visited.push_back(record.order);
    kinds.push_back(kind);
    owners.push_back(owner);
    if (on_step) on_step(index, record);
    return KindStepOutcome{keep};
  }
  std::expected<void, base::TextError> explode_record(ActorTable&, std::size_t index,
                                                      const ProjectileRecord&) override {
    exploded.push_back(index);
    return {};
  }
  std::expected<void, base::TextError> refresh_terrain_copy() override {
    calls.push_back("refresh");
    return {};
  }
  void end_projectile_pass() override { calls.push_back("end"); }
  // Joins caption, numbers and name with single spaces: "turn", 4 and "Ada" give "turn 4 Ada". The
  // tests can then see which numbers and which name were passed.
  std::expected<std::string, base::TextError> format_caption(std::string_view caption,
                                                             std::span<const std::int64_t> numbers,
                                                             std::optional<std::string_view> name) override {
    std::string text(caption);
    for (const std::int64_t n : numbers) text += " " + std::to_string(n);
    if (name) text += " " + std::string(*name);
    return text;
  }
  std::expected<void, base::TextError> replace_engine_terrain_copy(bool changed) override {
    terrain_copy_changed = changed;
    return {};
  }
};

// Owns the storage that w points into. A copy of this struct would have a w still aimed at the
// first object, so each test builds its world in place. Notices, captions and the HUD are not
// wired by the constructor; the caption test connects them itself.
struct DctWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors;
  sim::ActorTableTrailer tail{};
  ProjectileTable table;
  GraveTable graves = vacant_grave_table();
  std::array<std::int32_t, 48> bubble_phase{};
  std::optional<std::uint8_t> death_requested{};
  std::optional<DeathAnimation> death_animation{};
  GraveRequest grave_request{};
  std::vector<std::uint64_t> retired{};
  StrikeFootprintList strikes{};
  std::vector<BlastNotice> craters{};
  CameraRegionBox grave_box{};
  RequestJournal journal{};
  std::vector<StrikeDescriptorWords> descriptors{};
  std::vector<CaptionNotice> notices{};
  DeferredCaptions captions{};
  RootHud hud = new_root_hud(2);
  // Starts at 9 in each place so that a value the step writes, 0 or 1, differs from one it left
  // alone.
  std::array<std::uint8_t, 3> report{9, 9, 9};
  DeferredWorld w;

  DctWorld() {
    actors.slots = slots.get();
    // The fixed seed makes draws repeatable. The wet grave test builds the same seed again to show
    // that the effects word moved on.
    tail.random = sim::EngineRandomSet::seeded(11);
    w.actors = &actors;
    w.tail = &tail;
    w.water_level = 600;
    // The list is still empty here. A test that fills descriptors has to assign w.descriptors
    // again afterwards.
    w.descriptors = descriptors;
    // Teams are numbered from 1, so teams 1 and 2 are present and 3 to 6 are absent.
    w.team_present = {1, 1, 0, 0, 0, 0};
    w.friction_percent = 50;
    w.projectiles = &table;
    w.graves = &graves;
    w.bubble_phase = &bubble_phase;
    w.death_requested = &death_requested;
    w.death_animation = &death_animation;
    w.grave_request = &grave_request;
    w.retired_slots = &retired;
    w.strike_footprints = &strikes;
    w.craters = &craters;
    w.grave_activity = &grave_box;
    w.journal = &journal;
    w.removal_row = 700;
    w.report = &report;
  }

  // A default slot whose first request word is 0 counts as occupied. Position is in 16.16 units,
  // and a requested grave takes over the position and the facing.
  void occupy(std::size_t slot, std::int32_t x = 0, std::int32_t y = 0, std::int32_t facing = 1) {
    sim::MatchActorSlot s{};
    s.requests[0].present = 0;
    s.movement.x = x;
    s.movement.y = y;
    s.movement.facing = facing;
    slots->edit(slot) = s;
  }
  GraveRecord& grave(std::size_t i, std::int32_t x, std::int32_t y) {
    graves[i] = new_grave(x, y, 1, 1, 0);
    // new_grave starts with an upward speed of two units. It is cleared because a moving grave
    // does not burst, and most grave tests need one at rest.
    graves[i].body.vx = 0;
    graves[i].body.vy = 0;
    // As the grave request registers it.
    const auto registered = register_fire_task_source(
        journal, PhysicalIdentity::grave(static_cast<std::uint16_t>(i), 0), kRegisterSource, true, i, {});
    // EXPECT is used because this helper returns a reference, and the ASSERT macros only work in
    // functions returning void.
    EXPECT_TRUE(registered.has_value());
    return graves[i];
  }
};

TEST(DeferredConstructors, AQuietTickOnlyFlushesAndClearsTheTerrainCopy) {
  DctWorld d;
  DctServices s;
  d.w.mode = 1;
  d.w.turn_phase = 3;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  // With an empty projectile table the flush is the only logged call: neither begin nor end of a
  // projectile pass appears.
  EXPECT_EQ(s.calls, (std::vector<std::string>{"pending The deferred constructor lost its fire owner."}));
  EXPECT_TRUE(s.visited.empty());
  EXPECT_EQ(s.terrain_copy_changed, std::optional<bool>(false));
  EXPECT_EQ(d.report, (std::array<std::uint8_t, 3>{1, 0, 0}));
  // Only the turn phase changes between the two ticks, and the first report byte goes from 1 to 0,
  // so it is worked out anew each tick.
  d.w.turn_phase = 1;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_EQ(d.report[0], 0);
}

TEST(DeferredConstructors, StrikeFootprintsSkipListedEntriesAndOtherDescriptors) {
  DctWorld d;
  // Descriptor 0 is the one that builds. Each of the other three differs from it in a single word,
  // so every condition is tested alone.
  d.descriptors = {{29, false, -1}, {29, true, -1}, {29, false, 4}, {28, false, -1}};
  d.w.descriptors = d.descriptors;
  // Entries 0 to 5 name descriptors 0, 1, 2, 3, 0, 0. The skip list holds positions in this list,
  // not descriptor numbers, so 4 drops the fifth entry.
  for (std::uint64_t i : {0, 1, 2, 3, 0, 0}) d.strikes.entries.push_back(StrikeFootprintEntry{i, {}});
  d.strikes.skip = {4};
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  // Entries 0 and 5 (descriptor 0) are built; entry 4 is skipped, descriptors 1..3 build nothing.
  EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "strike 0"), 2);
  EXPECT_EQ(s.calls.front(), "strike 0");
  // Two strikes and one flush of the pending constructors. With a strike at the front, the
  // footprints are shown to start before the flush.
  EXPECT_EQ(s.calls.size(), 3u);
}

TEST(DeferredConstructors, RetiredSlotsBecomeVacantAndLoseTheirDeathRecords) {
  DctWorld d;
  d.occupy(5);
  d.bubble_phase[5] = 77;
  // Both death records name the slot being retired. If they stayed, they would refer to a vacant
  // slot on the next tick.
  d.death_requested = 5;
  d.death_animation = DeathAnimation{5, 3};
  d.retired = {5};
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE((*d.slots)[5].occupied());
  EXPECT_EQ(d.bubble_phase[5], 0);
  EXPECT_FALSE(d.death_requested.has_value());
  EXPECT_FALSE(d.death_animation.has_value());
}

TEST(DeferredConstructors, RetiringASlotWithdrawsItsGraveRequest) {
  DctWorld d;
  d.occupy(5);
  d.occupy(6);
  d.retired = {5};
  // Slot 5 is retired and asked for a grave in the same tick. The retirement has to withdraw the
  // request, since a request for a vacant slot is an error and would fail the whole step.
  d.grave_request = GraveRequest{1, 5};
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_EQ(d.grave_request, GraveRequest{});
  EXPECT_TRUE(d.graves[5].vacant());
  // A request for another slot stays and is answered.
  d.retired.clear();
  d.grave_request = GraveRequest{1, 6};
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE(d.graves[6].vacant());
  EXPECT_EQ(d.grave_request, GraveRequest{});
}

TEST(DeferredConstructors, RetiringAVacantOrOutOfTableSlotFails) {
  // Slot 6 lies inside the table but is vacant, 48 is the first index past the end and 300 is far
  // beyond it. All three must give the same message.
  for (const std::uint64_t slot : {std::uint64_t{6}, std::uint64_t{48}, std::uint64_t{300}}) {
    DctWorld d;
    d.retired = {slot};
    DctServices s;
    const auto result = step_deferred_constructors(d.w, s);
    ASSERT_FALSE(result.has_value()) << slot;
    EXPECT_EQ(result.error().message(), dct_slot_text());
  }
}

TEST(DeferredConstructors, AMovingGraveDoesNotBurstAndBurstsOnTheFirstStillTick) {
  DctWorld d;
  GraveRecord& g = d.grave(3, 100 * kDctOne, 200 * kDctOne);
  // 100 is the lowest damage that bursts a grave; the next test shows 99 staying. Here only the
  // speed holds the burst back.
  g.damage = 100;
  g.body.vy = kDctOne;
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE(d.graves[3].vacant());
  EXPECT_TRUE(d.craters.empty());
  EXPECT_EQ(d.grave_box.present, 1u);  // a moving grave widens its activity box

  // Wetness, force and sideways speed are each tried alone in a new world. A speed word of -1, the
  // smallest step below zero, already counts as moving.
  for (const int word : {0, 1, 2}) {
    DctWorld e;
    GraveRecord& h = e.grave(3, 100 * kDctOne, 200 * kDctOne);
    h.damage = 100;
    if (word == 0) h.body.wet = 1;
    if (word == 1) h.body.force = 1;
    if (word == 2) h.body.vx = -1;
    // The services object is shared with the outer world, so the single blast counted at the end
    // also proves that none of these three graves burst.
    const auto stepped = step_deferred_constructors(e.w, s);
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    EXPECT_FALSE(e.graves[3].vacant()) << word;
  }

  // Back in the first world: its damage was kept while it moved, so the first tick at rest is
  // enough to burst it.
  d.graves[3].body.vy = 0;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_TRUE(d.graves[3].vacant());
  // The removed word can still be read after the grave has become vacant.
  EXPECT_EQ(d.graves[3].body.removed, 1);
  ASSERT_EQ(d.craters.size(), 1u);
  // The blast is centred ten units below the grave, 200 + 10 = 210, with x unchanged. The same
  // notice goes to the crater list and to the blast service.
  EXPECT_EQ(d.craters[0], (BlastNotice{100 * kDctOne, 210 * kDctOne, 20, 100, 0}));
  ASSERT_EQ(s.blasts.size(), 1u);
  EXPECT_EQ(s.blasts[0], d.craters[0]);
}

TEST(DeferredConstructors, AGraveBelowOneHundredDamageStaysAndAGraveAtTheRemovalRowGoesWithoutABlast) {
  DctWorld d;
  d.grave(1, 50 * kDctOne, 200 * kDctOne).damage = 99;
  // Exactly on the removal row of 700, so equality already removes. The damage of 100 would cause
  // a burst if the row were not decisive.
  d.grave(2, 50 * kDctOne, 700 * kDctOne).damage = 100;
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE(d.graves[1].vacant());
  EXPECT_EQ(d.graves[1].phase, kGravePhaseStep);
  EXPECT_TRUE(d.graves[2].vacant());
  EXPECT_TRUE(d.craters.empty());
  EXPECT_TRUE(s.blasts.empty());
}

TEST(DeferredConstructors, AWetGraveBubblesEveryFourthTick) {
  DctWorld d;
  GraveRecord& g = d.grave(0, 10 * kDctOne, 300 * kDctOne);
  g.body.wet = 1;
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  // The test set only body.wet. The step carries it over to the grave's own wet word, which starts
  // at 0, and switches the collision mask.
  EXPECT_EQ(d.graves[0].wet, 1);
  EXPECT_EQ(d.graves[0].body.mask, kWetGraveMask);
  // Seven more ticks make eight in all, and one bubble in every four gives the two expected below.
  for (int tick = 0; tick < 7; ++tick) ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  ASSERT_EQ(s.bubbles.size(), 2u);
  EXPECT_GE(s.bubbles[0].kind, 1u);
  EXPECT_LE(s.bubbles[0].kind, 4u);
  EXPECT_EQ(s.bubbles[0].y.raw(), 300 * kDctOne);
  // The draws are taken from the effect word and written back.
  EXPECT_NE(d.tail.random.effects, sim::EngineRandomSet::seeded(11).effects);
}

TEST(DeferredConstructors, DrawsTheServicesMakeFromTheBlockTailAreKept) {
  DctWorld d;
  DctServices s;
  // The services draw from the very tail the step was given. If the step wrote back generators
  // copied before the flush, this draw would be lost and play would still equal its earlier state.
  s.tail = d.w.tail;
  const sim::EngineRandomSet before = d.tail.random;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  sim::EngineRandomSet expected = before;
  static_cast<void>(expected.play.draw());
  EXPECT_EQ(d.tail.random.play, expected.play);
}

TEST(DeferredConstructors, TheGraveRequestMakesAGraveAndIsWithdrawn) {
  DctWorld d;
  d.occupy(9, 40 * kDctOne, 80 * kDctOne, -1);
  d.bubble_phase[9] = 5;
  d.grave_request = GraveRequest{1, 9};
  d.death_animation = DeathAnimation{9, 1};
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE((*d.slots)[9].occupied());
  EXPECT_FALSE(d.death_animation.has_value());
  EXPECT_EQ(d.bubble_phase[9], 0);
  EXPECT_EQ(d.grave_request.present, 0u);
  const GraveRecord& g = d.graves[9];
  ASSERT_FALSE(g.vacant());
  EXPECT_EQ(g.body.x, 40 * kDctOne);
  EXPECT_EQ(g.body.vy, -2 * kDctOne);
  EXPECT_EQ(g.body.mask, kNewGraveMask);
  // The world's friction of 50 percent becomes half a unit: 50 * 65,536 / 100 = 32,768.
  EXPECT_EQ(g.body.motion.bc, 50 * kDctOne / 100);
  // The team comes from the slot number. The 48 slots are split among six teams, eight each, so
  // slot 9 gives 9 / 8 + 1 = 2.
  EXPECT_EQ(g.team, 2u);
  EXPECT_EQ(g.facing, -1);
  // The next tick does not see the request again.
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
}

TEST(DeferredConstructors, AGraveRequestForAVacantSlotFails) {
  DctWorld d;
  d.grave_request = GraveRequest{1, 9};
  DctServices s;
  const auto result = step_deferred_constructors(d.w, s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), dct_slot_text());
  EXPECT_TRUE(d.graves[9].vacant());
}

TEST(DeferredConstructors, NewGraveWordsFollowTheRecordOrder) {
  // The arguments are x, y, team, facing and friction percent. Facing 1 returns as the motion
  // direction, and friction 100 as one whole unit in bc.
  const GraveRecord g = new_grave(1, 2, 3, 1, 100);
  EXPECT_EQ(g.body.contact, (sim::BodyContact{0, 8, 0, 0}));
  EXPECT_EQ(g.body.profile.velocity, 100);
  EXPECT_EQ(g.body.profile.gravity, 100);
  EXPECT_EQ(g.body.profile.bounce, 60);
  EXPECT_EQ(g.body.profile.friction, 100);
  EXPECT_EQ(g.body.profile.collision_mask, kNewGraveMask);
  EXPECT_EQ(g.body.motion.vy, -2 * kDctOne);
  EXPECT_EQ(g.body.motion.a0, kDctOne);
  // Sixty percent of one unit is 39,321.6, cut down to a whole number.
  EXPECT_EQ(g.body.motion.b4, 39'321);
  EXPECT_EQ(g.body.motion.b8, 39'321);
  EXPECT_EQ(g.body.motion.bc, kDctOne);
  EXPECT_EQ(g.body.motion.direction, 1);
  EXPECT_EQ(g.body.impulse94, kDctOne);
  EXPECT_EQ(g.body.enabled, 1);
  EXPECT_EQ(g.damage, 0);
  EXPECT_EQ(g.wet, 0);
}

TEST(DeferredConstructors, KindRulesTakeTheFirstThatHolds) {
  struct Case {
    const char* name;
    void (*set)(ProjectileRecord&);
    DeferredKind kind;
  };
  // Several cases set the words of two kinds at once to fix which rule wins: debris over mine,
  // mine over flame, carrier over flame, flame over dragon_ball. The words do not share one
  // convention: 0 selects a mine or a carrier, while a flame or a spark is selected by a value
  // above 0.
  const Case cases[] = {
      {"plain", [](ProjectileRecord&) {}, DeferredKind::weapon_flight},
      {"debris",
       [](ProjectileRecord& r) {
         r.common_debris.present = 1;
         r.mine.present = 0;
       },
       DeferredKind::skipped},
      {"spark", [](ProjectileRecord& r) { r.fire_spark.present = 1; }, DeferredKind::skipped},
      {"mine",
       [](ProjectileRecord& r) {
         r.mine.present = 0;
         r.flame.present = 1;
       },
       DeferredKind::mine_or_object},
      {"object", [](ProjectileRecord& r) { r.world.present = 2; }, DeferredKind::mine_or_object},
      {"carrier",
       [](ProjectileRecord& r) {
         r.strike.carrier.present = 0;
         r.flame.present = 1;
       },
       DeferredKind::strike_carrier},
      {"flame",
       [](ProjectileRecord& r) {
         r.flame.present = 3;
         r.dragon_ball.present = 1;
       },
       DeferredKind::flame},
      {"vado",
       [](ProjectileRecord& r) {
         r.dragon_ball.present = 1;
         r.animal.present = 0;
       },
       DeferredKind::zorudi_vado},
      {"animal", [](ProjectileRecord& r) { r.animal.present = 1; }, DeferredKind::animal},
  };
  for (const Case& c : cases) {
    ProjectileRecord r = dct_record(1);
    c.set(r);
    EXPECT_EQ(deferred_kind_of(r), c.kind) << c.name;
  }
}

TEST(DeferredConstructors, RecordsMadeDuringThePassAreVisitedAfterEveryOlderOneLowestOrderFirst) {
  // Runs with and without the sequence counter. The counter is optional, and the visit order must
  // not depend on it.
  for (const bool with_sequence : {false, true}) {
    DctWorld d;
    d.table = {dct_record(5), vacant_projectile_record(), dct_record(2), vacant_projectile_record()};
    std::uint64_t sequence = 10;
    if (with_sequence) d.w.sequence = &sequence;
    DctServices s;
    s.on_step = [&](std::size_t, ProjectileRecord& record) {
      if (record.order != 2) return;
      // The higher order goes into the lower slot. Visiting by slot would give 9 before 7, so the
      // expected 2, 5, 7, 9 can only come from the order words.
      d.table[1] = dct_record(9);
      d.table[3] = dct_record(7);
      sequence = 12;
    };
    ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
    EXPECT_EQ(s.visited, (std::vector<std::uint64_t>{2, 5, 7, 9})) << with_sequence;
  }
}

TEST(DeferredConstructors, ASlotRetiredAndRetakenDuringThePassIsVisitedOnceForItsNewRecord) {
  DctWorld d;
  d.table = {dct_record(1), dct_record(2)};
  DctServices s;
  s.on_step = [&](std::size_t index, ProjectileRecord&) {
    // Slot 1 changes hands before its turn. The visit listed for order 2 no longer matches the
    // record there, so it is passed over and the slot is reached once, as order 9.
    if (index == 0 && d.table[1].order == 2) d.table[1] = dct_record(9);
  };
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_EQ(s.visited, (std::vector<std::uint64_t>{1, 9}));
}

TEST(DeferredConstructors, VisitOrderIsAscendingByOrderAndMergeAddsOnlyUnlisted) {
  ProjectileTable table = {dct_record(30), dct_record(4), vacant_projectile_record(), dct_record(17)};
  std::vector<DeferredVisit> visits = deferred_visit_order(table);
  // Each visit is a pair of order and table index: order 4 sits at index 1, 17 at 3 and 30 at 0.
  // The vacant record is left out.
  EXPECT_EQ(visits, (std::vector<DeferredVisit>{{4, 1}, {17, 3}, {30, 0}}));
  table[2] = dct_record(40);
  // One new record reuses a vacant slot and the other makes the table longer; merging must find
  // both. They join the end in order, 35 before 40, and the listed visits stay as they were.
  table.push_back(dct_record(35));
  merge_new_records(table, visits);
  EXPECT_EQ(visits, (std::vector<DeferredVisit>{{4, 1}, {17, 3}, {30, 0}, {35, 4}, {40, 2}}));
}

TEST(DeferredConstructors, KeepFlagsAndRetirementsByKind) {
  DctWorld d;
  ProjectileRecord carrier = dct_record(1);
  carrier.strike.carrier.present = 0;
  ProjectileRecord flame = dct_record(2);
  flame.flame.present = 5;
  ProjectileRecord mine = dct_record(3);
  mine.mine.present = 0;
  ProjectileRecord debris = dct_record(4);
  debris.common_debris.present = 1;
  d.table = {carrier, flame, mine, debris};
  DctServices s;
  s.keep = true;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_FALSE(d.table[0].vacant());
  // A flame that is kept has its present word set to 1, whatever it was before; here it was 5.
  EXPECT_EQ(d.table[1].flame.present, 1u);
  EXPECT_FALSE(d.table[2].vacant());
  EXPECT_FALSE(d.table[3].vacant());
  EXPECT_EQ(s.visited, (std::vector<std::uint64_t>{1, 2, 3}));

  s.keep = false;
  s.on_step = [](std::size_t index, ProjectileRecord& r) {
    // The keep flag is false for every kind step in this pass, and the mine also raises its own
    // removed word.
    if (index == 2) r.removed() = 1;
  };
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_TRUE(d.table[0].vacant());
  EXPECT_TRUE(d.table[1].vacant());
  EXPECT_TRUE(d.table[2].vacant());
  // Debris is skipped by the dispatch in both passes, so neither the keep flag nor on_step can
  // touch it.
  EXPECT_FALSE(d.table[3].vacant());
}

TEST(DeferredConstructors, ATriggeredAnimalExplodesWhereItWasBeforeItsStep) {
  DctWorld d;
  ProjectileRecord sheep = dct_record(1);
  sheep.animal.present = 1;
  sheep.body.x = 10 * kDctOne;
  sheep.body.y = 20 * kDctOne;
  d.table = {sheep};
  DctServices s;
  s.on_step = [](std::size_t, ProjectileRecord& r) {
    r.body.x += 3 * kDctOne;
    // The keep flag stays true here, so it is the trigger alone that explodes and retires the
    // animal.
    r.triggered() = 1;
  };
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_EQ(s.exploded, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(d.table[0].vacant());
  // The step moved the animal from 10 to 13, yet the retired record holds 10: the move is dropped
  // once the trigger is seen.
  EXPECT_EQ(d.table[0].body.x, 10 * kDctOne);
  EXPECT_EQ(d.table[0].removed(), 1);
}

TEST(DeferredConstructors, AZorudiVadoRecordNeedsAPresentTeamAndAMember) {
  struct Case {
    std::uint32_t team;
    std::uint32_t member;
    bool ok;
  };
  // Only the first case is valid. Team 7 is past the six teams, team 3 is in range but absent, and
  // members run from 1 to 8, so 0 and 9 fall just outside.
  for (const Case c :
       {Case{2, 3, true}, Case{7, 1, false}, Case{1, 0, false}, Case{3, 1, false}, Case{1, 9, false}}) {
    DctWorld d;
    ProjectileRecord vado = dct_record(1);
    vado.dragon_ball.present = 4;
    vado.owner_team = c.team;
    vado.owner_member = c.member;
    d.table = {vado};
    DctServices s;
    const auto result = step_deferred_constructors(d.w, s);
    ASSERT_EQ(result.has_value(), c.ok) << c.team << " " << c.member;
    if (c.ok) {
      ASSERT_EQ(s.owners.size(), 1u);
      // The second word is the owner's slot: (2 - 1) * 8 + (3 - 1) = 10.
      EXPECT_EQ(s.owners[0], (ZorudiVadoOwner{48, 10}));
      EXPECT_EQ(d.table[0].dragon_ball.present, 1u);
      EXPECT_NE(std::find(s.calls.begin(), s.calls.end(), "refresh"), s.calls.end());
    } else {
      EXPECT_EQ(result.error().message(), kOrderedAttackSourceText);
    }
  }
}

TEST(DeferredConstructors, AFailureLeavesTheCallersActorBlockUnwritten) {
  DctWorld d;
  d.occupy(5);
  d.retired = {5};
  ProjectileRecord vado = dct_record(1);
  vado.dragon_ball.present = 1;
  // Team 7 makes the projectile pass fail, which happens after slot 5 has been retired. The
  // retirement is then real work that must not reach the caller's table.
  vado.owner_team = 7;
  vado.owner_member = 1;
  d.table = {vado};
  DctServices s;
  ASSERT_FALSE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_TRUE((*d.slots)[5].occupied());
}

TEST(DeferredConstructors, AnUrgentCaptionEmptiesTheQueueAndAFullQueueDropsTheRest) {
  DctWorld d;
  d.captions.number_caption = "kills";
  d.captions.named_caption = "turn";
  d.captions.fixed_text = "!sudden death";
  // The explicit length of 5 keeps the two padding zeros in the string; without it the text would
  // end at "Ada". The expected caption shows that the padding is trimmed.
  d.captions.names = std::vector<std::string>{std::string("Ada\0\0", 5)};
  for (int i = 0; i < 7; ++i) d.notices.push_back(CaptionNotice{0, static_cast<std::uint8_t>(i)});
  d.notices.push_back(CaptionNotice{1, 0, 0, 4, 3});  // dropped: the queue is full
  d.w.notices = d.notices;
  d.w.captions = &d.captions;
  d.w.announcements = &d.hud;
  DctServices s;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  EXPECT_EQ(d.hud.waiting(), 7u);
  EXPECT_EQ(d.hud.entries[0].caption(), "kills 0");

  // The fixed text comes first and empties the seven waiting captions. Of the three named notices
  // only name index 0 exists: 1 is past the single name and -1 is below the list, so two entries
  // remain.
  d.notices = {CaptionNotice{2, 0, -1, 0, 6}, CaptionNotice{1, 0, 0, 4, 3}, CaptionNotice{1, 0, 1, 4, 3},
               CaptionNotice{1, 0, -1, 4, 3}};
  d.w.notices = d.notices;
  ASSERT_TRUE(step_deferred_constructors(d.w, s).has_value());
  ASSERT_EQ(d.hud.waiting(), 2u);
  const RootHudEntry& urgent = d.hud.entries[d.hud.read];
  // The leading exclamation mark of the fixed text does not reach the shown caption.
  EXPECT_EQ(urgent.caption(), "sudden death");
  EXPECT_EQ(urgent.tag, kRootHudTeamCaptionTag);
  EXPECT_EQ(urgent.team_word, 6u);
  EXPECT_FALSE(urgent.fuse.has_value());
  EXPECT_EQ(urgent.caption_word, 22u);  // the sixth team's font
  // The queue is a ring, so the entry after the read position has to be taken modulo its size.
  EXPECT_EQ(d.hud.entries[(d.hud.read + 1) % kRootHudEntries].caption(), "turn 4 Ada");
}

}  // namespace
}  // namespace zk::engine
