// The actor step: the order of its phases, the requests it journals after each stage, the sub-steps
// it runs itself (statistics, aim smoothing, idle counting, aim pose, drowning outcomes, camera
// candidates), its failures and the untouched actor table after a failed step. The services around
// the step are a recording double.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::actor_step_test {
namespace {

using base::operator""_fx;
using sim::MovementMode;

using Hook = std::function<void(ActorTable&, std::uint64_t)>;

// Records every service call as "name:slot" and runs the hook a test set for it.
class RecordingServices final : public ActorStepServices {
 public:
  // The log keeps one order across the entry, world and actor phases, so a test can compare whole
  // sequences. Some calls leave no trace here: the yes/no queries, the footprint view and the
  // damage text. An expected list that lacks them says nothing about whether they ran.
  std::vector<std::string> calls;
  // An unset hook means the entry succeeds and changes nothing. A set hook gets the moving slot
  // separately from the table, because the slot may be out of the table while its entry runs.
  std::function<std::expected<void, sim::PreparedMovementError>(sim::MatchActorSlot&, ActorTable&,
                                                                const ActorEntryContext&)>
      on_entry;
  std::function<std::expected<void, sim::PreparedMovementError>(sim::MatchActorSlot&, const ObstacleTable&)>
      on_tick;
  // The slots whose entry cannot reach the table: they enter in place.
  std::set<std::uint64_t> in_place;
  // Makes the step fail with "world contact effects" when it asks about overflow.
  bool overflow = false;
  // Has three outcomes: true lets the step go on, while false and an error both end it with the
  // same text, "match collision footprints".
  std::expected<bool, base::TextError> footprints = true;
  std::expected<void, MovementSessionError> projectiles{};
  // Runs inside the projectile call, after the entries and before the first actor's turn, so a
  // request queued here belongs to the world phase.
  Hook on_projectiles;
  std::expected<std::vector<ObstacleEntry>, base::TextError> world_obstacles{};
  // Runs at the start of an actor's turn with that actor's slot number. It may edit the table,
  // flush the journal or vacate the slot, and the step has to cope with what it finds afterwards.
  Hook on_prefix;
  bool settle_first = false;
  bool draw_due = false;
  Hook on_rope_head;
  // The byte the rope head visit returns. The step hands it on through the pointer in the world
  // record, which the fixture aims at its own herd field.
  std::uint8_t herd_result = 0;
  std::expected<void, base::TextError> crates{};
  // The returned byte chooses how the turn continues: 0 goes on to the death step, 1 ends the turn
  // after pending ammo is consumed and the actor's records are reset, and 2 removes the actor and
  // shows its damage text. The default of 0 lets ordinary tests reach the later phases.
  std::function<std::expected<std::uint8_t, base::TextError>(std::uint64_t)> drowning =
      [](std::uint64_t) -> std::expected<std::uint8_t, base::TextError> { return 0; };
  // False means the death step has handled the turn, so neither the principal step nor the
  // movement tick follows. True means the actor lives on and the principal step is asked next.
  // Tests that need a movement tick must therefore set it to true.
  std::expected<bool, MovementSessionError> death = false;
  // Matters when the death step returns false: if the death is also finished, the fire children
  // are constructed as the last call of the turn.
  bool finished = false;
  // True means the principal step handled the turn; false leaves it open, and the movement tick
  // follows.
  std::expected<bool, MovementSessionError> principal = false;
  // Holds copies taken at call time, one per drowning call in turn order, so a table can still be
  // inspected after the step has rebuilt it for a later actor.
  std::vector<ObstacleTable> drowning_tables;
  bool drowning_reads = true;
  struct DamageText {
    std::int32_t x, y;
    std::uint32_t damage, team;
    std::uint64_t rank;
  };
  // Kept apart from the call log so that the position, amount, team and rank can be checked field
  // by field.
  std::vector<DamageText> damage_texts;
  std::vector<ActorEntryContext> entries;
  // Whether the world phase and each prefix saw a changed terrain.
  std::vector<bool> changed_terrain;

  // Besides recording, this checks the contract of an entry on each call, so any test with an
  // actor in the table also covers it. The hook runs last and sees a state that has already been
  // checked.
  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      ActorStepWorld&, sim::MatchActorSlot& slot, const ObstacleTable& obstacles, ActorTable& actors,
      const ActorEntryContext& entry) override {
    calls.push_back("entry:" + std::to_string(entry.slot));
    entries.push_back(entry);
    // The flag in the context must agree with what entry_reaches_table answered for the same slot,
    // because the choice between working in place and taking the slot out depends on it.
    EXPECT_EQ(entry.reaches_table, !in_place.contains(entry.slot));
    if (in_place.contains(entry.slot)) {
      // Compares addresses, not contents: a copy with equal values would fail, since changes made
      // to it would not land in the table.
      EXPECT_EQ(&(*actors.slots)[entry.slot], &slot) << "the entry works on the slot in the table";
    } else {
      EXPECT_FALSE((*actors.slots)[entry.slot].occupied()) << "the moving slot is out of the table";
    }
    // An actor must not be an obstacle to itself. A row for its own slot would make it collide
    // with the place it stands on.
    for (std::uint64_t r = 0; r < obstacles.count; ++r) EXPECT_NE(obstacles.rows[r].slot, entry.slot);
    return on_entry ? on_entry(slot, actors, entry) : std::expected<void, sim::PreparedMovementError>{};
  }
  // The call carries no slot number, so it is rebuilt from the team and member, both counted from
  // 1. Slot 12 is team 2, member 5: (2 - 1) * 8 + (5 - 1) = 12. This is the inverse of what
  // Fixture::add does.
  bool entry_reaches_table(ActorStepWorld&, const sim::MatchActorSlot& slot, const ObstacleTable&) override {
    const std::uint64_t n = (slot.movement.team - 1) * 8 + (slot.movement.member - 1);
    return !in_place.contains(n);
  }
  bool contact_effects_overflowed(ActorStepWorld&) override { return overflow; }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      ActorStepWorld&, sim::MatchActorSlot& slot, const ObstacleTable& obstacles,
      const ActorEntryContext& entry) override {
    calls.push_back("tick:" + std::to_string(entry.slot));
    return on_tick ? on_tick(slot, obstacles) : std::expected<void, sim::PreparedMovementError>{};
  }
  // Notes whether a changed terrain was passed, judged by the pointer being set. With one
  // footprint call per step this gives one entry for the world phase, followed by one for each
  // actor prefix.
  std::expected<bool, base::TextError> checked_collision_footprints(ActorStepWorld&,
                                                                    const StepTerrain& terrain) override {
    calls.push_back("footprints");
    changed_terrain.push_back(terrain.changed != nullptr);
    return footprints;
  }
  // The hook runs even when a failure is configured, and the result is returned afterwards. The 0
  // passed as slot number only fills the shared hook signature, since projectiles belong to no
  // actor.
  std::expected<void, MovementSessionError> step_projectiles(ActorStepWorld&, ActorTable& actors,
                                                             const StepTerrain&) override {
    calls.push_back("projectiles");
    if (on_projectiles) on_projectiles(actors, 0);
    return projectiles;
  }
  std::expected<void, MovementSessionError> dispatch_tick_commands(ActorStepWorld&, ActorTable&,
                                                                   const StepTerrain&,
                                                                   std::span<const ObstacleEntry>) override {
    calls.push_back("commands");
    return {};
  }
  // Returns the list as it stands at call time. The step asks twice in a full turn, before the
  // prefix and again after the crates, so a prefix hook that replaces the list affects the second
  // answer.
  std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      ActorStepWorld&, const StepTerrain&) override {
    calls.push_back("obstacles");
    return world_obstacles;
  }
  // The terrain is noted before the hook runs, so the record shows what the step passed in and not
  // what the hook made of it.
  std::expected<bool, MovementSessionError> actor_prefix_step(ActorStepWorld&, ActorTable& actors,
                                                              std::uint64_t slot,
                                                              const StepTerrain& terrain) override {
    calls.push_back("prefix:" + std::to_string(slot));
    changed_terrain.push_back(terrain.changed != nullptr);
    if (on_prefix) on_prefix(actors, slot);
    return settle_first;
  }
  // Answers the same for all actors and modes. Which draw then follows, rope-draw or
  // select-weapon, is decided by the step from the actor's selected weapon.
  bool idle_weapon_draw_due(ActorStepWorld&, std::uint64_t, MovementMode, bool) override { return draw_due; }
  std::expected<void, MovementSessionError> rope_idle_weapon_draw(ActorStepWorld&, ActorTable&,
                                                                  std::uint64_t slot) override {
    calls.push_back("rope-draw:" + std::to_string(slot));
    return {};
  }
  std::expected<void, MovementSessionError> select_idle_weapon(ActorStepWorld&, ActorTable&,
                                                               std::uint64_t slot) override {
    calls.push_back("select-weapon:" + std::to_string(slot));
    return {};
  }
  // The hook runs before the herd byte is returned, so a test can vacate the slot during the visit
  // and still check that the byte reaches the world record.
  std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(ActorStepWorld&,
                                                                           ActorTable& actors,
                                                                           std::uint64_t slot) override {
    calls.push_back("rope-head:" + std::to_string(slot));
    if (on_rope_head) on_rope_head(actors, slot);
    return herd_result;
  }
  std::expected<void, base::TextError> collect_crates_automatically(ActorStepWorld&, ActorTable&,
                                                                    std::uint64_t slot) override {
    calls.push_back("crates:" + std::to_string(slot));
    return crates;
  }
  void owned_footprint_view(ActorStepWorld&, const StepTerrain&) override {}
  // Stores the table before asking the outcome function, so the table is on record even when the
  // drowning step then fails.
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(ActorStepWorld&, ActorTable&,
                                                                   std::uint64_t slot, const StepTerrain&,
                                                                   const ObstacleTable& table,
                                                                   std::int32_t) override {
    calls.push_back("drowning:" + std::to_string(slot));
    drowning_tables.push_back(table);
    return drowning(slot);
  }
  bool drowning_reads_obstacles() const override { return drowning_reads; }
  std::expected<void, base::TextError> consume_pending_ammo(ActorStepWorld&, std::uint64_t slot) override {
    calls.push_back("ammo:" + std::to_string(slot));
    return {};
  }
  std::expected<void, base::TextError> construct_damage_text_task(ActorStepWorld&, std::int32_t x,
                                                                  std::int32_t y, std::uint32_t damage,
                                                                  std::uint32_t team,
                                                                  std::uint64_t rank) override {
    damage_texts.push_back({x, y, damage, team, rank});
    return {};
  }
  // The result is fixed and the slot is left alone, so tests built on this double see the step's
  // own branching. The engine's real death scenes are covered through SceneFixture.
  std::expected<bool, MovementSessionError> actor_ordinary_death(ActorStepWorld&, ActorTable&,
                                                                 std::uint64_t slot, const StepTerrain&,
                                                                 bool) override {
    calls.push_back("death:" + std::to_string(slot));
    return death;
  }
  bool death_finished(ActorStepWorld&, std::uint64_t) override { return finished; }
  std::expected<bool, MovementSessionError> step_actor_principal(ActorStepWorld&, ActorTable&,
                                                                 std::uint64_t slot, const StepTerrain&, bool,
                                                                 bool) override {
    calls.push_back("principal:" + std::to_string(slot));
    return principal;
  }
  std::expected<void, base::TextError> construct_fire_children(ActorStepWorld&, ActorTable&,
                                                               std::uint64_t slot,
                                                               const StepTerrain&) override {
    calls.push_back("fire-children:" + std::to_string(slot));
    return {};
  }
};

// The records of one tick and the actor table, with the world wired to them.
struct Fixture {
  // The slot table lives on the heap, and tests compare it by copying the whole table before the
  // step and testing equality afterwards.
  std::unique_ptr<SlotTable> slots = new_slot_table();
  sim::ActorTableTrailer trailer{};
  terrain_source::TerrainSource terrain;
  TerrainChangeLog changes;
  EngineInventory inventory{};
  ActorStepInventory actor_inventory{};
  std::vector<ActorStepWeapon> weapons = std::vector<ActorStepWeapon>(4);
  ActorStatisticsWords statistics{};
  RemovedActors removed{};
  CameraRegionRecord camera{};
  CameraCandidates candidates;
  CameraBounds bounds{2.0_fx, 1918.0_fx, 2.0_fx};
  // Receives the service's own message when a failure is reported under a fixed text, so the
  // detail is not lost.
  std::optional<std::string> last_failure;
  std::uint8_t herd = 0;
  ActorStepWorld world{};
  RecordingServices services;
  RequestJournal journal{};
  sim::EffectSpriteList sprites{};

  // The world record is wired to members of this same object by address. A Fixture must therefore
  // stay where it was built: a copy's world would still point into the original.
  Fixture() {
    world.terrain = &terrain;
    world.changes = &changes;
    world.inventory = &inventory;
    world.actor_inventory = &actor_inventory;
    world.weapons = weapons;
    world.statistics = &statistics;
    world.removed = &removed;
    world.camera = &camera;
    world.camera_candidates = &candidates;
    world.camera_bounds = &bounds;
    world.team_count = 6;
    world.last_failure = &last_failure;
    world.herd_result = &herd;
    journal.registry = new_common_registry();
  }

  // Builds an actor whose place follows from its slot number, which lets tests predict
  // coordinates. Slot 10 becomes team 10 / 8 + 1 = 2, member 10 % 8 + 1 = 3, at x = 110 and y =
  // 300, both shifted left by 16 into fixed point. The reference allows further setup; adding the
  // same slot again replaces it.
  sim::MatchActorSlot& add(std::size_t n) {
    sim::MatchActorSlot& s = slots->edit(n);
    s = sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), static_cast<std::uint32_t>(n % 8 + 1), 100,
                            static_cast<std::int32_t>(100 + n) << 16, 300 << 16);
    return s;
  }

  // The trailer, journal and sprite list persist between calls, so a second call on the same
  // fixture continues from the first one's counters.
  std::expected<ActorStepSummary, MovementSessionError> step() {
    return step_match_actors(*slots, trailer, {}, world, services, journal, sprites);
  }

  // The journal's index as (entity, kind) pairs.
  [[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint32_t>> journaled() const {
    // Reduces index entries to the slot and the request kind. Tests give their requests distinct
    // kinds, so a pair identifies which request was journaled, and the order of pairs shows when.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
    for (const JournalIndexEntry& e : journal.index) out.emplace_back(e.entity, e.kind);
    return out;
  }
};

using Journaled = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Finds the first match and returns the size of the log when there is none. So a result below
// calls.size() means the call happened, and a result equal to it means it did not.
std::size_t position_of(const std::vector<std::string>& calls, const std::string& call) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == call) return i;
  return calls.size();
}

// With no actors the world obstacles are not even collected, yet the counters move on. Otherwise
// the tick number would stall whenever the table is empty.
TEST(EngineActorStep, EmptyTableStillRunsTheWorldPhaseAndCounts) {
  Fixture f;
  f.trailer.tick_counter = 41;
  f.trailer.entry_counter = 7;
  f.trailer.actor_step_counter = 9;
  const auto summary = f.step();
  ASSERT_TRUE(summary.has_value());
  // The tick is reported as it was before the step (41), while the two last values are reported
  // after their increments: 9 becomes 10 for the actor step counter, and 7 becomes 8 for the entry
  // counter.
  EXPECT_EQ(*summary, (ActorStepSummary{41, 0, 0, 10, 8}));
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"footprints", "projectiles", "commands"}));
  EXPECT_EQ(f.trailer.tick_counter, 42u);
  EXPECT_EQ(f.trailer.entry_counter, 8u);
  EXPECT_EQ(f.trailer.actor_step_counter, 10u);
}

TEST(EngineActorStep, ExhaustedTickCounterDoesNothing) {
  Fixture f;
  f.add(0);
  // The counter is unsigned, so adding one to its largest value would wrap to 0. The step has to
  // notice this before calling any service, which is why the call log must be empty and the
  // trailer unchanged.
  f.trailer.tick_counter = std::numeric_limits<std::uint64_t>::max();
  const sim::ActorTableTrailer before = f.trailer;
  const auto summary = f.step();
  ASSERT_FALSE(summary.has_value());
  EXPECT_EQ(summary.error(), MovementSessionError::tick_exhausted());
  EXPECT_TRUE(f.services.calls.empty());
  EXPECT_EQ(f.trailer, before);
}

TEST(EngineActorStep, PhasesRunInOrder) {
  Fixture f;
  f.add(3);
  f.add(12);
  f.services.death = true;  // lives on: the principal step decides, and leaves the turn open
  const auto summary = f.step();
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->entries_advanced, 2u);
  EXPECT_EQ(summary->actors_stepped, 2u);
  // The entries of both actors run before the world phase, and then each actor takes its whole
  // turn before the next one starts. Obstacles are collected twice per turn because the prefix and
  // the crate pickup may change what stands in the way of the drowning step.
  const std::vector<std::string> expected{
      "entry:3",   "entry:12",  "footprints", "projectiles", "commands",    "obstacles",    "prefix:3",
      "crates:3",  "obstacles", "drowning:3", "death:3",     "principal:3", "tick:3",       "obstacles",
      "prefix:12", "crates:12", "obstacles",  "drowning:12", "death:12",    "principal:12", "tick:12"};
  EXPECT_EQ(f.services.calls, expected);
  // The entry context: the counters as they were before the step's own increments.
  ASSERT_EQ(f.services.entries.size(), 2u);
  EXPECT_EQ(f.services.entries[1].slot, 12u);
  // The trailer's counter starts at 0 and is 1 after the step. The second entry still sees 0, so
  // the counter does not advance between entries of the same tick.
  EXPECT_EQ(f.services.entries[1].entry_counter, 0u);
}

TEST(EngineActorStep, HandledTurnsAndWhoGetsTheMovementTick) {
  struct Case {
    const char* name;
    bool lives_on;
    bool principal_handled;
    bool finished;
    std::vector<std::string> tail;
  };
  // Each row sets the three answers that steer the end of a turn and lists the calls expected from
  // the death step on. Only the last row reaches the movement tick: the actor must live on and the
  // principal step must leave the turn open.
  const Case cases[] = {
      {"death step handled the turn", false, false, false, {"death:0"}},
      {"finished death plays its effects", false, false, true, {"death:0", "fire-children:0"}},
      {"principal handled the turn", true, true, false, {"death:0", "principal:0"}},
      {"principal left the turn open", true, false, false, {"death:0", "principal:0", "tick:0"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(0);
    f.services.death = c.lives_on;
    f.services.principal = c.principal_handled;
    f.services.finished = c.finished;
    ASSERT_TRUE(f.step().has_value()) << c.name;
    const std::size_t at = position_of(f.services.calls, "death:0");
    // Cuts off the phases before the death step, which do not depend on the case. If the death
    // call were missing, the tail would be empty and the comparison would fail.
    const std::vector<std::string> tail(f.services.calls.begin() + static_cast<std::ptrdiff_t>(at),
                                        f.services.calls.end());
    EXPECT_EQ(tail, c.tail) << c.name;
  }
}

// Three rules are checked by one journal order: requests already queued when the step starts are
// passed over, an entry's own requests are written right after that entry, and requests it queued
// on another actor wait until the entry loop is over.
TEST(EngineActorStep, OnlyThisTicksRequestsAreJournaledAndLaterEntriesComeAfterTheLoop) {
  Fixture f;
  ASSERT_TRUE(f.add(3).append_request(900, 0, 0, 0));  // left from an earlier tick
  f.add(7);
  f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable& actors, const ActorEntryContext& entry) {
    if (entry.slot == 3) {
      EXPECT_TRUE(moving.append_request(31, 0, 0, 0));
    }
    if (entry.slot == 7) {
      EXPECT_TRUE(moving.append_request(71, 0, 0, 0));
      // Actor 7's entry queues a request on actor 3.
      EXPECT_TRUE(actors.slots->edit(3).append_request(73, 0, 0, 0));
    }
    return std::expected<void, sim::PreparedMovementError>{};
  };
  f.services.on_projectiles = [](ActorTable& actors, std::uint64_t) {
    EXPECT_TRUE(actors.slots->edit(7).append_request(50, 0, 0, 0));
  };
  ASSERT_TRUE(f.step().has_value());
  // 900 is absent because it was there before the step. 71 comes before 73 although slot 3
  // precedes slot 7: after entry 7 just its own slot is journaled, and slot 3 is picked up by the
  // pass after the loop. 50 follows because it was queued in the world phase.
  EXPECT_EQ(f.journaled(), (Journaled{{3, 31}, {7, 71}, {3, 73}, {7, 50}}));
}

TEST(EngineActorStep, RequestsAfterAFlushAreJournaledFromTheStart) {
  Fixture f;
  f.add(1);
  f.services.on_prefix = [&f](ActorTable& actors, std::uint64_t slot) {
    EXPECT_TRUE(actors.slots->edit(slot).append_request(10, 0, 0, 0));
    // The flush writes 10 and empties the slot's list, so 11 then sits at index 0. The step must
    // start again from the beginning of the list, and must not write 10 a second time.
    ASSERT_TRUE(flush_actor_requests(f.journal, actors).has_value());
    EXPECT_TRUE(actors.slots->edit(slot).append_request(11, 0, 0, 0));
  };
  ASSERT_TRUE(f.step().has_value());
  EXPECT_EQ(f.journaled(), (Journaled{{1, 10}, {1, 11}}));
}

// The journal passes over a slot whose count is where the last pass left it, and so must not pass
// over one that a flush emptied and refilled to the same count; a slot vacated with its count left
// as it was and occupied again later is journaled from where its journaled requests end.
TEST(EngineActorStep, ACountBackWhereItWasIsJournaledAfterAFlushOrAVacancy) {
  Fixture f;
  f.add(1);
  f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext& entry) {
    if (entry.slot == 1) {
      EXPECT_TRUE(moving.append_request(10, 0, 0, 0));
    }
    return std::expected<void, sim::PreparedMovementError>{};
  };
  // The entry left one request, which was journaled. The flush brings the count to 0, and the new
  // request brings it back to 1. Comparing counts alone would read this as nothing new and lose
  // 11.
  f.services.on_prefix = [&f](ActorTable& actors, std::uint64_t slot) {
    ASSERT_TRUE(flush_actor_requests(f.journal, actors).has_value());
    EXPECT_TRUE(actors.slots->edit(slot).append_request(11, 0, 0, 0));
  };
  ASSERT_TRUE(f.step().has_value());
  EXPECT_EQ(f.journaled(), (Journaled{{1, 10}, {1, 11}}));

  Fixture v;
  v.add(1);
  v.add(2);
  v.add(3);
  v.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext& entry) {
    if (entry.slot == 2) {
      EXPECT_TRUE(moving.append_request(20, 0, 0, 0));
    }
    return std::expected<void, sim::PreparedMovementError>{};
  };
  // Slot 1's prefix marks slot 2 vacant without touching its request count, which stays at 1. Slot
  // 3's prefix occupies it again and appends 21, so the count becomes 2. Journaling must resume at
  // index 1: starting at 0 would write 20 twice.
  v.services.on_prefix = [](ActorTable& actors, std::uint64_t slot) {
    if (slot == 1) actors.slots->edit(2).requests[0].present = sim::kVacantSlotMark;
    if (slot == 3) {
      actors.slots->edit(2).requests[0].present = 1;
      EXPECT_TRUE(actors.slots->edit(2).append_request(21, 0, 0, 0));
    }
  };
  ASSERT_TRUE(v.step().has_value());
  EXPECT_EQ(v.journaled(), (Journaled{{2, 20}, {2, 21}}));
}

// The motion marks: a slot whose tumbet ends the step elsewhere (moved by its entry or its movement
// tick) is marked, one that ends where it began is not, and a failed step marks nothing.
TEST(EngineActorStep, MarksTheTumbetsThatMoved) {
  Fixture f;
  f.add(0);
  f.add(5);
  f.add(9);
  f.services.death = true;  // lives on: the movement tick runs
  f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext& entry) {
    if (entry.slot == 0) moving.movement.y += 1 << 16;
    // Slot 9 is moved by its entry and back by its movement tick.
    if (entry.slot == 9) moving.movement.x += 1 << 16;
    return std::expected<void, sim::PreparedMovementError>{};
  };
  // The hook gets no slot number and derives it from team and member. Slot 1 moves by 3 raw units,
  // far less than one pixel of 65536, to show that any change of position counts.
  f.services.on_tick = [](sim::MatchActorSlot& slot, const ObstacleTable&) {
    const std::uint32_t n = (slot.movement.team - 1) * 8 + (slot.movement.member - 1);
    if (n == 1) slot.movement.x += 3;
    if (n == 9) slot.movement.x -= 1 << 16;
    return std::expected<void, sim::PreparedMovementError>{};
  };
  // Starts with a mark left on an empty slot, so the test shows that the step rewrites the whole
  // array and does not just add marks.
  std::array<std::uint8_t, sim::kActorSlots> moved{};
  moved[20] = 1;  // a slot without a tumbet is cleared
  f.world.moved = &moved;
  f.add(1);  // member 2: moved by its movement tick alone
  ASSERT_TRUE(f.step().has_value());
  std::array<std::uint8_t, sim::kActorSlots> expected{};
  expected[0] = 1;
  expected[1] = 1;
  // Slots 0 and 1 are marked. Slot 5 never moved, and slot 9 went one pixel out and back, so its
  // final position equals its starting one. The comparison is between the start and the end of the
  // step, not between phases.
  EXPECT_EQ(moved, expected);

  Fixture failing;
  failing.add(0);
  failing.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext&) {
    moving.movement.x += 1 << 16;
    return std::expected<void, sim::PreparedMovementError>{};
  };
  // The failure comes in the actor's turn, after its entry has already moved it. Marks written as
  // soon as an entry finished would show up here.
  failing.services.crates = std::unexpected(base::TextError("The crate list is broken."));
  std::array<std::uint8_t, sim::kActorSlots> untouched{};
  failing.world.moved = &untouched;
  ASSERT_FALSE(failing.step().has_value());
  EXPECT_EQ(untouched, (std::array<std::uint8_t, sim::kActorSlots>{}));
}

// An entry that cannot reach the table runs on the slot in the table, one that may reach it on the
// slot taken out; both leave the same slots, and the later entries see the earlier ones' changes.
TEST(EngineActorStep, AnEntryThatCannotReachTheTableRunsOnTheSlotInPlace) {
  // Runs the same three actors with a chosen set entered in place and returns the resulting table
  // for comparison. The table is copied to the heap because the fixture ends with the call.
  const auto run = [](std::set<std::uint64_t> in_place) {
    Fixture f;
    f.add(0);
    f.add(5);
    f.add(9);
    f.services.in_place = std::move(in_place);
    f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable& actors,
                             const ActorEntryContext& entry) {
      // Each actor moves by a different distance, slot number plus one pixels, so a result written
      // to the wrong slot would show.
      moving.movement.x += static_cast<std::int32_t>(entry.slot + 1) << 16;
      // What the earlier entries left in the table.
      if (entry.slot == 9) moving.movement.y = (*actors.slots)[0].movement.x + (*actors.slots)[5].movement.x;
      return std::expected<void, sim::PreparedMovementError>{};
    };
    EXPECT_TRUE(f.step().has_value());
    // No marks may remain on the table once a step has returned, whether it succeeded or failed;
    // the failure tests below check the same.
    EXPECT_FALSE(f.slots->marked());
    return std::make_unique<SlotTable>(*f.slots);
  };
  const auto taken_out = run({});
  EXPECT_EQ((*taken_out)[0].movement.x, (100 + 1) << 16);
  // Slot 9 reads both earlier results: slot 0 ended at 100 + 1 = 101 and slot 5 at 105 + 6 = 111,
  // so its y is 212 pixels. Had it read the starting positions, it would be 205.
  EXPECT_EQ((*taken_out)[9].movement.y, ((100 + 1) << 16) + ((105 + 6) << 16));
  // Mixed sets are included so that an entry in place follows one taken out and the other way
  // round. Each mixture must give the same table as taking every slot out.
  for (const std::set<std::uint64_t>& in_place :
       {std::set<std::uint64_t>{0}, std::set<std::uint64_t>{5, 9}, std::set<std::uint64_t>{0, 5, 9}}) {
    EXPECT_EQ(*run(in_place), *taken_out);
  }
}

// An entry that fails while its slot is out of the table leaves the table as it was: the slot that
// reads as vacant meanwhile comes back whole, and so does every slot an earlier entry changed.
TEST(EngineActorStep, AFailedEntryOfATakenOutSlotLeavesTheTableAsItWas) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place);
    Fixture f;
    f.add(0);
    f.add(5);
    if (in_place) f.services.in_place = {0, 5};
    // A full copy, so the comparison after the failure also covers request lists and fields the
    // test never names.
    const SlotTable before = *f.slots;
    f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable& actors,
                             const ActorEntryContext& entry) {
      moving.movement.x += 1 << 16;
      EXPECT_TRUE(moving.append_request(sim::kRequestEffectSound, 1, 2, 3));
      // Both actors have already been moved and given a request when the second entry fails. The
      // step therefore has two kinds of change to undo: slot 0, whose entry was complete, and slot
      // 5, whose entry broke off midway.
      if (entry.slot == 5) {
        // Slot 0's entry is already back in the table, moved.
        EXPECT_EQ((*actors.slots)[0].movement.x, (100 + 1) << 16);
        return std::expected<void, sim::PreparedMovementError>{
            std::unexpect,
            sim::PreparedMovementError::simple(sim::PreparedMovementError::Cause::ControlInputCapacity)};
      }
      return std::expected<void, sim::PreparedMovementError>{};
    };
    ASSERT_FALSE(f.step().has_value());
    EXPECT_EQ(*f.slots, before);
    // Equality with the copy already implies this; it is stated separately because a slot lost
    // while out of the table would read as vacant, and this line names that failure directly.
    EXPECT_TRUE((*f.slots)[5].occupied());
    EXPECT_FALSE(f.slots->marked());
  }
}

TEST(EngineActorStep, FailedStepLeavesTheActorTableAsItWas) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place);
    Fixture f;
    f.add(0);
    f.add(5);
    if (in_place) f.services.in_place = {0, 5};
    f.trailer.tick_counter = 3;
    const SlotTable before = *f.slots;
    const sim::ActorTableTrailer trailer_before = f.trailer;
    // Both entries change their slots before the crate pickup fails in actor 0's turn, so the step
    // must undo changes from a phase that had finished successfully.
    f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext&) {
      moving.movement.x += 1 << 16;
      return std::expected<void, sim::PreparedMovementError>{};
    };
    f.services.crates = std::unexpected(base::TextError("The crate list is broken."));
    const auto result = f.step();
    ASSERT_FALSE(result.has_value());
    // The caller gets a fixed text naming the stage, while the service's own sentence goes to
    // last_failure. Code that needs the detail has to read both.
    EXPECT_EQ(result.error(), MovementSessionError::invalid("automatic crate pickup"));
    EXPECT_EQ(f.last_failure, "The crate list is broken.");
    EXPECT_EQ(*f.slots, before);
    // The tick was 3 and must be 3 again. If it stayed advanced, repeating the step would run
    // under a different tick number.
    EXPECT_EQ(f.trailer, trailer_before);
    EXPECT_FALSE(f.slots->marked());
    // The step stops at once: actor 5's turn never starts.
    EXPECT_EQ(position_of(f.services.calls, "prefix:5"), f.services.calls.size());
  }
}

TEST(EngineActorStep, EntryAndMovementTickFailuresNameTheSlot) {
  // Both halves use the same inner error, so what is compared is the wrapping: the slot number
  // plus the unchanged cause.
  sim::PreparedMovementError inner{};
  {
    Fixture f;
    f.add(9);
    f.services.on_entry = [&](sim::MatchActorSlot&, ActorTable&, const ActorEntryContext&) {
      return std::expected<void, sim::PreparedMovementError>(std::unexpected(inner));
    };
    const auto result = f.step();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::actor_slot(9, inner));
    // The entry ran with the slot taken out of the table, so the failure path has to return it
    // before the step ends.
    EXPECT_TRUE((*f.slots)[9].occupied()) << "the slot is put back";
  }
  {
    Fixture f;
    f.add(4);
    // Without this the death step would end the turn, the movement tick would not run, and the
    // step would succeed.
    f.services.death = true;
    f.services.on_tick = [&](sim::MatchActorSlot&, const ObstacleTable&) {
      return std::expected<void, sim::PreparedMovementError>(std::unexpected(inner));
    };
    const auto result = f.step();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::actor_slot(4, inner));
  }
}

TEST(EngineActorStep, FixedFailures) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> arrange;
    std::string_view text;
  };
  // Each row breaks one service and names the fixed text the step reports for that stage. Errors
  // from services are replaced by the stage's text here, unlike the movement session errors that
  // the step passes on as they are.
  const Case cases[] = {
      {"contact effects overflow", [](Fixture& f) { f.services.overflow = true; }, "world contact effects"},
      {"collision footprints unavailable", [](Fixture& f) { f.services.footprints = false; },
       "match collision footprints"},
      {"collision footprints fail",
       [](Fixture& f) { f.services.footprints = std::unexpected(base::TextError("x")); },
       "match collision footprints"},
      {"world obstacles fail",
       [](Fixture& f) { f.services.world_obstacles = std::unexpected(base::TextError("no footprint")); },
       "actor registry obstacles"},
      {"too many obstacles",
       [](Fixture& f) {
         f.add(3);  // one actor row and 160 world objects
         // An actor is not in its own table, so a lone actor with kObstacleRows world rows would
         // just fit. The second actor adds the one row that goes over the limit.
         f.services.world_obstacles = std::vector<ObstacleEntry>(kObstacleRows);
       },
       "registry obstacles"},
      {"slot vacant after the prefix",
       [](Fixture& f) {
         // A slot that is vacant right after the prefix is an error. This differs from a slot
         // vacated by the rope head visit, which ends the turn quietly.
         f.services.on_prefix = [](ActorTable& a, std::uint64_t n) {
           a.slots->edit(n) = sim::vacant_actor_slot();
         };
       },
       "match actor slot"},
      {"drowning step fails",
       [](Fixture& f) {
         f.services.drowning = [](std::uint64_t) -> std::expected<std::uint8_t, base::TextError> {
           return std::unexpected(base::TextError("The drowning actor has no roster health."));
         };
       },
       "water synchronous mode entry"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add(2);
    c.arrange(f);
    const auto result = f.step();
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), MovementSessionError::invalid(c.text)) << c.name;
  }
}

// The drowning step gets the table of the actor's rows and the world obstacles after the prefix; one
// that reads no table gets none built, but the rows are still checked against the table's size.
TEST(EngineActorStep, TheDrowningTableIsBuiltOnlyForADrowningStepThatReadsIt) {
  for (const bool reads : {true, false}) {
    SCOPED_TRACE(reads);
    Fixture f;
    f.add(2);
    f.add(6);
    f.services.drowning_reads = reads;
    std::vector<ObstacleEntry> rows(2);
    rows[0].kind = 3;
    rows[1].kind = 4;
    // The world obstacles that the prefix of slot 6 leaves.
    f.services.on_prefix = [&](ActorTable&, std::uint64_t n) {
      // Slot 6's first collection has already happened when its prefix runs, so the new rows can
      // reach the drowning step just through the second collection of the turn.
      if (n == 6) f.services.world_obstacles = rows;
    };
    ASSERT_TRUE(f.step().has_value());
    ASSERT_EQ(f.services.drowning_tables.size(), 2u);
    // Index 1 belongs to slot 6, the second actor to take its turn; index 0 is slot 2's.
    const ObstacleTable& table = f.services.drowning_tables[1];
    if (reads) {
      ASSERT_EQ(table.count, 3u);  // slot 2, then the two world obstacles
      EXPECT_EQ(table.rows[0].slot, 2u);
      EXPECT_EQ(table.rows[1], rows[0]);
      EXPECT_EQ(table.rows[2], rows[1]);
    } else {
      // With nothing built for the drowning step, both actors are handed the same unchanged table,
      // even though slot 6's own rows would have been different.
      EXPECT_EQ(table, f.services.drowning_tables[0]);  // what the step built before
    }

    // Rows that do not fit fail the step either way.
    Fixture full;
    full.add(2);
    full.add(6);
    full.services.drowning_reads = reads;
    // One actor row plus kObstacleRows world rows is one too many. Skipping the table must not
    // skip this check, or the same match state would fail or pass depending on a detail of the
    // drowning step.
    full.services.on_prefix = [&](ActorTable&, std::uint64_t n) {
      if (n == 6) full.services.world_obstacles = std::vector<ObstacleEntry>(kObstacleRows);
    };
    const auto result = full.step();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MovementSessionError::invalid("registry obstacles"));
  }
}

TEST(EngineActorStep, WorldPhaseFailurePassesThroughUnchanged) {
  Fixture f;
  // This error is already of the step's own error type, so it is returned whole and not replaced
  // by a stage text.
  f.services.projectiles = std::unexpected(MovementSessionError::unavailable_input(0x41));
  const auto result = f.step();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), MovementSessionError::unavailable_input(0x41));
  // The projectile step comes before the commands, and its failure stops the world phase there.
  EXPECT_EQ(position_of(f.services.calls, "commands"), f.services.calls.size());
}

TEST(EngineActorStep, VacantAfterTheRopeHeadEndsTheTurnWithoutError) {
  Fixture f;
  f.add(6).movement.entry_tail = 5;  // a rope head flies
  // Removes the actor during its own turn. The step must look at the slot again after the visit
  // before using it any further.
  f.services.on_rope_head = [](ActorTable& a, std::uint64_t n) {
    a.slots->edit(n) = sim::vacant_actor_slot();
  };
  f.services.herd_result = 1;
  const auto summary = f.step();
  ASSERT_TRUE(summary.has_value());
  // The turn counts as stepped although it ended early, and the herd byte is still delivered. The
  // rope head visit is the last call, so no crate pickup, drowning or death step runs on the empty
  // slot.
  EXPECT_EQ(summary->actors_stepped, 1u);
  EXPECT_EQ(f.herd, 1);
  EXPECT_EQ(f.services.calls.back(), "rope-head:6");
}

TEST(EngineActorStep, DrowningActorGetsNoMovementTickAndItsRecordsReset) {
  // Both modes end the turn in the same way but differ in one record: the surrender hold is
  // cleared for kDrowning and kept for kToolInUse.
  for (const MovementMode mode : {MovementMode::kDrowning, MovementMode::kToolInUse}) {
    Fixture f;
    f.add(8).movement.mode = mode;
    f.actor_inventory.aim[8] = {1, 5};
    f.actor_inventory.next[8] = {9, 9};
    f.actor_inventory.surrender_hold[8] = 1;
    // Had the turn gone on, this answer would lead to the principal step and the movement tick.
    // That makes the final call, ammo:8, real evidence that it stopped.
    f.services.death = true;
    f.services.drowning = [](std::uint64_t) -> std::expected<std::uint8_t, base::TextError> { return 1; };
    // A turn that ends early still has its requests journaled.
    f.services.on_prefix = [](ActorTable& a, std::uint64_t n) {
      EXPECT_TRUE(a.slots->edit(n).append_request(77, 0, 0, 0));
    };
    ASSERT_TRUE(f.step().has_value());
    EXPECT_EQ(f.services.calls.back(), "ammo:8");
    EXPECT_EQ(f.journaled(), (Journaled{{8, 77}}));
    EXPECT_EQ(f.actor_inventory.aim[8], ActorAimRecord{});
    // The records are not simply zeroed: the next state becomes {4, 0} and both further ones {5,
    // 0}, replacing the {9, 9} set above.
    EXPECT_EQ(f.actor_inventory.next[8], (ActorStateRecord{4, 0}));
    EXPECT_EQ(f.actor_inventory.further[8][0], (ActorStateRecord{5, 0}));
    EXPECT_EQ(f.actor_inventory.further[8][1], (ActorStateRecord{5, 0}));
    EXPECT_EQ(f.actor_inventory.surrender_hold[8], mode == MovementMode::kToolInUse ? 1 : 0);
  }
}

TEST(EngineActorStep, SunkActorIsRemovedWithItsDamageText) {
  Fixture f;
  sim::MatchActorSlot& s = f.add(10);
  s.health.record.damage_total = 37;
  // Actor 3 is registered first, so a step that took the rank of the first registered actor
  // instead of looking up actor 10 would be caught.
  ASSERT_TRUE(register_physical_identity(f.journal.registry, PhysicalIdentity::actor(3)).has_value());
  ASSERT_TRUE(register_physical_identity(f.journal.registry, PhysicalIdentity::actor(10)).has_value());
  std::uint64_t position = 0;
  const auto found = find_actor_identity(position, 10, f.journal.registry);
  ASSERT_TRUE(found.has_value());
  // The prefix moves the actor; the damage text shows where the turn started.
  f.services.on_prefix = [](ActorTable& a, std::uint64_t n) { a.slots->edit(n).movement.y += 9 << 16; };
  f.services.drowning = [](std::uint64_t) -> std::expected<std::uint8_t, base::TextError> { return 2; };
  ASSERT_TRUE(f.step().has_value());
  ASSERT_EQ(f.services.damage_texts.size(), 1u);
  EXPECT_EQ(f.services.damage_texts[0].x, 110 << 16);
  // The prefix moved the actor 9 pixels down to 309, but the text must appear at 300. The step
  // therefore has to keep the position from before the prefix.
  EXPECT_EQ(f.services.damage_texts[0].y, 300 << 16);
  EXPECT_EQ(f.services.damage_texts[0].damage, 37u);
  // Slot 10 is in team 10 / 8 + 1 = 2, counted from 1 as in the actor's movement record.
  EXPECT_EQ(f.services.damage_texts[0].team, 2u);
  EXPECT_EQ(f.services.damage_texts[0].rank, found->rank);
  EXPECT_EQ(f.removed.slots, std::vector<std::uint64_t>{10});
  EXPECT_EQ(f.removed.actor_removed, 1);
  // Neither the ammo nor the death step follows a removal, unlike outcome 1, which consumes ammo
  // last.
  EXPECT_EQ(f.services.calls.back(), "drowning:10");
}

// No identity is registered for actor 10, so there is no rank for its damage text. The step fails
// before it lists the slot as removed, and the removal record stays empty.
TEST(EngineActorStep, SunkActorWithoutARankFails) {
  Fixture f;
  f.add(10).health.record.damage_total = 1;
  f.services.drowning = [](std::uint64_t) -> std::expected<std::uint8_t, base::TextError> { return 2; };
  const auto result = f.step();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), MovementSessionError::invalid("removed damage text rank"));
  EXPECT_TRUE(f.removed.slots.empty());
}

TEST(EngineActorStep, StatisticsWords) {
  Fixture f;
  f.add(0).context.statistics_copy_word = 11;
  f.add(8).context.statistics_copy_word = 12;  // team index 1 has surrendered
  f.add(16).health.record.health = 0;
  f.inventory.surrendered[1] = 1;
  f.statistics.survival_seconds = {};
  // A value different from what the elapsed time would give, so an update for the surrendered team
  // would be visible.
  f.statistics.survival_seconds[8] = 3;
  f.world.active_elapsed = 65999;
  ASSERT_TRUE(f.step().has_value());
  // The elapsed 65999 is divided by 1000 and cut off, giving 65 and not 66. The surrendered actor
  // keeps its 3 and the actor with no health keeps 0, so time is counted just for those still
  // taking part.
  EXPECT_EQ(f.statistics.survival_seconds[0], 65u);
  EXPECT_EQ(f.statistics.survival_seconds[8], 3u);
  EXPECT_EQ(f.statistics.survival_seconds[16], 0u);
  EXPECT_EQ(f.statistics.context_copy[0], 11u);
  // The context word is copied for the surrendered team as well; surrendering stops the survival
  // time but not this copy.
  EXPECT_EQ(f.statistics.context_copy[8], 12u);
}

TEST(EngineActorStep, AimSmoothing) {
  // 0.8 old + 0.2 new, each product rounded toward minus infinity.
  EXPECT_EQ(smooth_aim((1.0_fx).raw(), 0), 52428);
  EXPECT_EQ(smooth_aim(0, (1.0_fx).raw()), 13107);
  // -0.8 rounds down to -1, so a small negative aim never decays to zero. Cutting off toward zero
  // would give 0 here.
  EXPECT_EQ(smooth_aim(-1, 0), -1);
  EXPECT_EQ(smooth_aim(-1, -1), -2);
  // The result is 10 raw units short although neither product should need rounding. That fits
  // weights held in fixed point as 52428 and 13107 out of 65536: 524280 + 131070 = 655350, against
  // 655360. A steady aim therefore still drifts slightly downward.
  EXPECT_EQ(smooth_aim((10.0_fx).raw(), (10.0_fx).raw()), (10.0_fx).raw() - 10);

  Fixture f;
  f.add(1);
  f.add(2);
  // The rope record is raw bytes. Its level is a little-endian 32-bit word at offsets 16 to 19, so
  // setting byte 18 to 1 gives 0x00010000, which is 1.0 in 16.16 fixed point.
  for (auto* rope : {&f.inventory.rope[1], &f.inventory.rope[2]}) {
    (*rope)[12] = 1;  // active
    (*rope)[18] = 1;  // level 1.0
  }
  f.actor_inventory.weapon_record_first[1] = 1;  // actor 2's weapon record is not active
  f.actor_inventory.smoothed_aim = {};
  f.actor_inventory.aim[1].value = (1.0_fx).raw();
  f.actor_inventory.aim[2].value = (1.0_fx).raw();
  ASSERT_TRUE(f.step().has_value());
  // The smoothed aim starts at 0, so one step brings in the new share alone: 0.2 of 65536, rounded
  // down to 13107. The actor with the inactive weapon record stays at 0.
  EXPECT_EQ(f.actor_inventory.smoothed_aim[1], 13107);
  EXPECT_EQ(f.actor_inventory.smoothed_aim[2], 0);
  // level 1.0 x 0.8 + 0.2 = 65535: the two halves are both rounded down.
  const auto& level = f.inventory.rope[1];
  const std::uint32_t word =
      level[16] | (level[17] << 8) | (level[18] << 16) | (static_cast<std::uint32_t>(level[19]) << 24);
  EXPECT_EQ(word, 52428u + 13107u);
}

// An actor counts as idle when its fall block is set and its rest words are zero. The three actors
// cover the counting case and one violation of each condition.
TEST(EngineActorStep, IdleCountingAndWeaponDraw) {
  Fixture f;
  sim::MatchActorSlot& idle = f.add(0);
  idle.movement.fall_block = 1;
  sim::MatchActorSlot& moving = f.add(1);
  moving.movement.fall_block = 1;
  moving.movement.rest_words[2] = 1;
  f.add(2).movement.fall_block = 0;
  f.inventory.actor_controls[0].selection_present = 1;
  // Selected weapon 1 points at the record marked for a rope draw, so this actor gets the rope
  // draw. Actor 1 has no selection and gets a weapon selected for it instead.
  f.inventory.actor_controls[0].selected_weapon = 1;
  f.weapons[1].rope_draw = 1;
  f.services.draw_due = true;
  ASSERT_TRUE(f.step().has_value());
  EXPECT_EQ(f.actor_inventory.idle_counter[0], 1u);
  EXPECT_EQ(f.actor_inventory.idle_counter[1], 0u);
  EXPECT_EQ(f.actor_inventory.idle_counter[2], 0u);
  EXPECT_LT(position_of(f.services.calls, "rope-draw:0"), f.services.calls.size());
  EXPECT_LT(position_of(f.services.calls, "select-weapon:1"), f.services.calls.size());
}

// The pose's phase is overwritten with the aim value when three things hold together: the mode is
// aiming, the sprite is an aiming sprite and its rate is 0. Each unsynced row breaks exactly one
// of them.
TEST(EngineActorStep, AimPoseFollowsTheAim) {
  struct Case {
    MovementMode mode;
    std::uint32_t sprite;
    std::int32_t rate;
    bool synced;
  };
  const Case cases[] = {
      {MovementMode::kAiming, 112, 0, true},  {MovementMode::kAiming, 420, 0, true},
      {MovementMode::kAiming, 113, 0, false},  // not an aiming pose
      {MovementMode::kAiming, 112, 5, false},  // the pose is playing
      {MovementMode::kIdle, 112, 0, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    sim::MatchActorSlot& s = f.add(0);
    s.movement.mode = c.mode;
    // Phase 7 is a starting value unlike the aim of 999, so the final phase tells whether the sync
    // took place.
    s.movement.provider.current = {7, c.sprite, c.rate, 0, 0};
    f.actor_inventory.aim[0].value = 999;
    ASSERT_TRUE(f.step().has_value());
    EXPECT_EQ((*f.slots)[0].movement.provider.current.phase, c.synced ? 999 : 7) << c.sprite;
  }
}

// No rope head is set in flight here, so the visit can come just from the combined condition: the
// mobility pose, holding, the weapon use mark and a selected weapon whose release is not 2. The
// second pass changes the release alone.
TEST(EngineActorStep, RopeHerdConditionRunsTheHeadVisit) {
  for (const std::uint8_t release : {std::uint8_t{1}, std::uint8_t{2}}) {
    Fixture f;
    sim::MatchActorSlot& s = f.add(0);
    s.movement.mode = MovementMode::kMobilityPose;
    s.movement.holding = 1;
    f.actor_inventory.weapon_use_mark[0] = 1;
    f.inventory.actor_controls[0].selection_present = 1;
    // The selection above leaves the weapon number at its default, so record 0 is the one the step
    // looks up.
    f.weapons[0].entry.release = release;
    ASSERT_TRUE(f.step().has_value());
    EXPECT_EQ(position_of(f.services.calls, "rope-head:0") < f.services.calls.size(), release != 2);
  }
}

// Whether a candidate counts depends on its mode, and for the mobility pose also on movement:
// standing still it does not count, with a speed it does. For kToolPose even a moving actor does
// not count.
TEST(EngineActorStep, CameraCandidates) {
  struct Case {
    MovementMode mode;
    bool moving;
    bool counts;
  };
  const Case cases[] = {
      {MovementMode::kMobilityPose, false, false}, {MovementMode::kMobilityPose, true, true},
      {MovementMode::kReserved128, false, false},  {MovementMode::kGettingUp, false, true},
      {MovementMode::kToolPose, true, false},      {MovementMode::kDeath, false, false},
      {MovementMode::kDrowning, false, false},     {MovementMode::kIdle, false, false},
      {MovementMode::kToolExit, false, false},     {MovementMode::kHeldPose, false, true},
      {MovementMode::kDrowningPose, false, true},
  };
  for (const Case& c : cases) {
    sim::MatchActorSlot candidate = sim::new_actor_slot(1, 1, 100, 0, 0);
    candidate.movement.mode = c.mode;
    if (c.moving) candidate.movement.vx = 1;
    EXPECT_EQ(camera_candidate_counts(candidate.movement), c.counts) << sim::mode_code(c.mode);
  }

  // A counting candidate is recorded after the actor's turn and taken out of the candidates.
  for (const MovementMode mode : {MovementMode::kMobilityPose, MovementMode::kGettingUp}) {
    Fixture f;
    f.add(0);
    sim::MatchActorSlot candidate = sim::new_actor_slot(1, 1, 100, 500 << 16, 500 << 16);
    candidate.movement.mode = mode;
    // The candidate is prepared separately from the actor in the table and has another position
    // and mode. What is recorded must come from the candidate.
    f.candidates.set(0, candidate);
    ASSERT_TRUE(f.step().has_value());
    // Holds for both modes: a candidate that does not count is dropped without being recorded, so
    // it cannot linger into the next step.
    EXPECT_EQ(f.candidates.find(0), nullptr);
    bool recorded = false;
    // Looks through all region boxes, so the test does not depend on which one the step chooses.
    for (const CameraRegionBox& box : f.camera.regions) recorded = recorded || box.present != 0;
    EXPECT_EQ(recorded, mode == MovementMode::kGettingUp);
  }
}

TEST(EngineActorStep, FailingFallSpriteCommitDoesNotFailTheStep) {
  Fixture f;
  f.add(0);
  f.services.on_entry = [](sim::MatchActorSlot& moving, ActorTable&, const ActorEntryContext&) {
    // Sprite parameters without the sprite entry before them.
    EXPECT_TRUE(moving.append_request(kFallSpriteParametersKind, 0, 0, 0));
    return std::expected<void, sim::PreparedMovementError>{};
  };
  ASSERT_TRUE(f.step().has_value());
  // The failure is kept in the journal instead of ending the step. Callers that care about sprites
  // must check this field, because the step's result reports success.
  ASSERT_TRUE(f.journal.latched_failure.has_value());
  EXPECT_EQ(f.journal.latched_failure->message(), "orphan fall sprite parameters");
}

// The aim-pose sync of the actor step takes the idle poses' aim sprites.
TEST(EngineActorStep, AimPoseSprites) {
  const std::uint32_t poses[] = {112, 135, 141, 154, 157, 172, 181, 190, 199,
                                 208, 348, 357, 366, 369, 381, 393, 408, 420};
  // Counting the accepted numbers and then checking each listed one proves that the two sets are
  // equal below 1000: a sprite accepted beyond the 18 listed would raise the count.
  std::size_t accepted = 0;
  for (std::uint32_t id = 0; id < 1000; ++id) accepted += is_aim_sprite(id) ? 1 : 0;
  EXPECT_EQ(accepted, std::size(poses));
  for (const std::uint32_t id : poses) EXPECT_TRUE(is_aim_sprite(id)) << id;
}

// A prepared match from the test kit: every tumbet goes through both phases, the counters advance
// tick by tick, and the turn's changed landscape reaches the world phase and the actors as a copy.
TEST(EngineActorStep, PreparedMatchTicks) {
  // Two teams of three give the six actors counted below.
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*prepared));
  // Declared after the engine, so it is destroyed first; its world points at the engine's terrain
  // and inventory.
  Fixture f;
  f.world.terrain = &engine->terrain;
  f.world.inventory = &engine->inventory;
  f.journal.registry = engine->common_registry;
  const std::uint64_t tick = engine->trailer.tick_counter;

  auto first =
      step_match_actors(engine->actors, engine->trailer, {}, f.world, f.services, f.journal, f.sprites);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->entries_advanced, 6u);
  EXPECT_EQ(first->actors_stepped, 6u);
  EXPECT_EQ(first->previous_tick, tick);
  // No crater has been logged yet, so the step passes the terrain without a changed version.
  EXPECT_EQ(std::count(f.services.changed_terrain.begin(), f.services.changed_terrain.end(), true), 0);

  // One logged crater is enough to make the step hand out a changed terrain from the next tick on.
  f.changes.craters.push_back(CraterRecord{(960.0_fx).raw(), (300.0_fx).raw(), 40, 0, 0});
  f.services.changed_terrain.clear();
  auto second =
      step_match_actors(engine->actors, engine->trailer, {}, f.world, f.services, f.journal, f.sprites);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  // The second step starts from the tick the first one left, which shows that the trailer was
  // advanced exactly once by each.
  EXPECT_EQ(second->previous_tick, tick + 1);
  EXPECT_EQ(engine->trailer.tick_counter, tick + 2);
  EXPECT_EQ(second->actor_step_counter, first->actor_step_counter + 1);
  EXPECT_EQ(second->entry_counter, first->entry_counter + 1);
  // The world phase and all six prefixes saw the changed terrain.
  EXPECT_EQ(f.services.changed_terrain, std::vector<bool>(7, true));
}

// The death scenes of the engine behind the step: an ordinary actor gets its movement tick inside
// the death step, on the working random words, which the step keeps only when it succeeds.
class SceneDoubles final : public DeathSceneServices {
 public:
  // Counts movement ticks run inside the death step, to tell them apart from those requested
  // through the step's services.
  int ticks = 0;
  bool fail_tick = false;
  bool fidget_sprites_prepared() override { return false; }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 0, 1};
  }
  std::expected<void, base::TextError> emit_normal_scene_effect(std::uint32_t,
                                                                const sim::NormalSceneEffect&) override {
    return {};
  }
  std::expected<void, MovementSessionError> resolve_idle_pose(sim::MatchActorSlot&, std::uint64_t) override {
    return {};
  }
  std::expected<void, MovementSessionError> step_idle_weapon(std::uint64_t, sim::MatchActorSlot&,
                                                             const sim::MoverCollisionView&,
                                                             sim::EngineRandomSet&) override {
    return {};
  }
  // Moves the actor and draws a random word before it fails, so a failing run leaves both behind
  // in the working state. The step must then discard them.
  std::expected<void, sim::PreparedMovementError> tick_tumbet_movement(
      std::uint64_t, sim::MatchActorSlot& slot, const sim::MoverCollisionView&,
      sim::EngineRandomSet& random) override {
    ++ticks;
    slot.movement.x += 1 << 16;
    random.play.draw();
    if (fail_tick) {
      return std::unexpected(
          sim::PreparedMovementError::simple(sim::PreparedMovementError::Cause::ControlInputCapacity));
    }
    return {};
  }
};

// The step's own services over the engine's death scenes; the other layers do nothing.
class SceneServices final : public ActorStepSceneServices {
 public:
  // The death, prefix and rope methods are not overridden here, so the versions in
  // ActorStepSceneServices run. The log holds just the principal step and the movement tick, the
  // two calls that must not occur for an ordinary actor.
  std::vector<std::string> calls;
  std::expected<void, sim::PreparedMovementError> enter_actor_movement(ActorStepWorld&, sim::MatchActorSlot&,
                                                                       const ObstacleTable&, ActorTable&,
                                                                       const ActorEntryContext&) override {
    return {};
  }
  bool contact_effects_overflowed(ActorStepWorld&) override { return false; }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      ActorStepWorld&, sim::MatchActorSlot&, const ObstacleTable&, const ActorEntryContext& entry) override {
    calls.push_back("tick:" + std::to_string(entry.slot));
    return {};
  }
  std::expected<bool, base::TextError> checked_collision_footprints(ActorStepWorld&,
                                                                    const StepTerrain&) override {
    return true;
  }
  std::expected<void, MovementSessionError> step_projectiles(ActorStepWorld&, ActorTable&,
                                                             const StepTerrain&) override {
    return {};
  }
  std::expected<void, MovementSessionError> dispatch_tick_commands(ActorStepWorld&, ActorTable&,
                                                                   const StepTerrain&,
                                                                   std::span<const ObstacleEntry>) override {
    return {};
  }
  std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      ActorStepWorld&, const StepTerrain&) override {
    return std::vector<ObstacleEntry>{};
  }
  bool idle_weapon_draw_due(ActorStepWorld&, std::uint64_t, MovementMode, bool) override { return false; }
  std::expected<void, MovementSessionError> select_idle_weapon(ActorStepWorld&, ActorTable&,
                                                               std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> collect_crates_automatically(ActorStepWorld&, ActorTable&,
                                                                    std::uint64_t) override {
    return {};
  }
  void owned_footprint_view(ActorStepWorld&, const StepTerrain&) override {}
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(ActorStepWorld&, ActorTable&,
                                                                   std::uint64_t, const StepTerrain&,
                                                                   const ObstacleTable&,
                                                                   std::int32_t) override {
    return 0;
  }
  std::expected<void, base::TextError> consume_pending_ammo(ActorStepWorld&, std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> construct_damage_text_task(ActorStepWorld&, std::int32_t, std::int32_t,
                                                                  std::uint32_t, std::uint32_t,
                                                                  std::uint64_t) override {
    return {};
  }
  // Returning false leaves the turn open, so a recorded principal step is followed by a recorded
  // movement tick.
  std::expected<bool, MovementSessionError> step_actor_principal(ActorStepWorld&, ActorTable&,
                                                                 std::uint64_t slot, const StepTerrain&, bool,
                                                                 bool) override {
    calls.push_back("principal:" + std::to_string(slot));
    return false;
  }
  std::expected<void, base::TextError> construct_fire_children(ActorStepWorld&, ActorTable&, std::uint64_t,
                                                               const StepTerrain&) override {
    return {};
  }
};

class NoRetirement final : public IdentityRetirement {
 public:
  // Accepts the request and leaves the registry alone, which is enough for scenes where no actor's
  // removal is checked.
  std::expected<void, base::TextError> retire_physical_identity(RequestJournal&, std::uint16_t) override {
    return {};
  }
};

struct SceneFixture {
  // Slot 9 is team 2, member 2, matching the actor built in the constructor: (2 - 1) * 8 + (2 - 1)
  // = 9.
  static constexpr std::size_t kSlot = 9;
  sim::test::OwnedPlane plane = sim::test::blank_plane(200, 100);
  sim::test::OwnedPlane foot = sim::test::filled_plane(1, 1);
  Fixture f;
  SceneServices services;
  SceneDoubles doubles;
  NoRetirement retirement;
  TickDeath death{};
  IdleFidgetWords fidget{};
  sim::MoverCollisionView view{};
  // Holds the addresses of other members, like the world record in Fixture, so this object must
  // not be copied or moved either.
  DeathStepContext context{};

  SceneFixture() {
    // Fills the lower half of the plane, rows 50 to 99. The actor stands at y = 49 with a
    // footprint of one pixel, so it rests directly on the ground and does not begin to fall.
    for (int y = 50; y < 100; ++y)
      for (int x = 0; x < 200; ++x) plane.set(x, y);
    sim::MatchActorSlot s = sim::test::actor_with_sprites(2, 2, {sim::kSpriteWalking, sim::kSpriteFalling});
    s.movement.x = 100 << 16;
    s.movement.y = 49 << 16;
    s.movement.provider.current = sim::ProviderEntry{0, sim::kSpriteIdle, 65536, 1, 1};
    f.slots->edit(kSlot) = s;
    view.terrain = plane.view().plane;
    view.footprint = foot.view();
    context.services = &doubles;
    context.retirement = &retirement;
    context.journal = &f.journal;
    context.death = &death;
    context.inventory = &f.inventory;
    context.fidget = &fidget;
    context.surrender_hold = &f.actor_inventory.surrender_hold;
    context.weapon_use_mark = &f.actor_inventory.weapon_use_mark;
    context.camera_regions = &f.camera;
    context.camera_bounds = &f.bounds;
    context.camera_candidates = &f.candidates;
    context.team_count = 6;
    context.view = &view;
    context.world_height = 696;
    context.normal_mobility = true;
    // This pointer is the link between the step and the engine's scenes: the context hangs on the
    // world record, and the scene services find it there.
    f.world.death_scenes = &context;
    // A fixed seed makes the expected random state reproducible, so a test can compute it by
    // drawing from a copy.
    f.trailer.random = sim::EngineRandomSet::seeded(77);
  }

  std::expected<ActorStepSummary, MovementSessionError> step() {
    return step_match_actors(*f.slots, f.trailer, {}, f.world, services, f.journal, f.sprites);
  }
};

TEST(EngineActorStep, OrdinaryActorMovesInsideTheDeathStep) {
  SceneFixture scene;
  // Advances a copy by the single draw that the movement tick makes. Equality after the step then
  // proves both that the draw was kept and that nothing else drew.
  sim::EngineRandomSet drawn = scene.f.trailer.random;
  drawn.play.draw();
  ASSERT_TRUE(scene.step().has_value());
  EXPECT_EQ(scene.doubles.ticks, 1);
  EXPECT_TRUE(scene.services.calls.empty()) << "no principal step and no second movement tick";
  EXPECT_EQ((*scene.f.slots)[SceneFixture::kSlot].movement.x, 101 << 16);
  EXPECT_EQ(scene.f.trailer.random, drawn) << "the working random words are kept";
  EXPECT_EQ(scene.f.candidates.find(SceneFixture::kSlot), nullptr) << "the candidate is taken after the turn";
}

TEST(EngineActorStep, ActorWithItsWeaponInUseGoesToThePrincipalStep) {
  SceneFixture scene;
  // The mark is the one difference from the ordinary case. It keeps the death step from moving the
  // actor, so the principal step and the separate movement tick take over.
  scene.f.actor_inventory.weapon_use_mark[SceneFixture::kSlot] = 1;
  ASSERT_TRUE(scene.step().has_value());
  EXPECT_EQ(scene.doubles.ticks, 0);
  EXPECT_EQ(scene.services.calls, (std::vector<std::string>{"principal:9", "tick:9"}));
}

TEST(EngineActorStep, FailedDeathStepKeepsTheRandomWordsAndTheSlot) {
  SceneFixture scene;
  // The tick fails after changing the slot and the random words, so both have to be discarded
  // along with the advanced counters.
  scene.doubles.fail_tick = true;
  const sim::ActorTableTrailer before = scene.f.trailer;
  const SlotTable slots_before = *scene.f.slots;
  const auto result = scene.step();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().cause, MovementSessionError::Cause::ActorSlot);
  // Covers the random words as well as the counters, since both live in the trailer.
  EXPECT_EQ(scene.f.trailer, before);
  EXPECT_EQ(*scene.f.slots, slots_before);
  // The scenes ran without marks of their own only while the step ran.
  EXPECT_FALSE(scene.context.slot_undo_by_step);
  EXPECT_FALSE(scene.f.slots->marked());
}

}  // namespace
}  // namespace zk::engine::actor_step_test
