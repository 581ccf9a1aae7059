// Explosion roots and the homing constructors: the emission's journal entry, flag, turn timer and
// root body; the detonation of flagged bodies in identity order; the production emitter behind the
// placed-explosive and rope callers; and the closures' stored refusal and borrow rule.
#include <gtest/gtest.h>

#include <memory>

#include "homing_fixture.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/rope_throw.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/roster.h"

namespace zk::engine::explosion_roots_test {
namespace {

using namespace homing_test;

// Slots run eight to a team with members counted from one, so team 2, member 3 is (2 - 1) * 8 + (3
// - 1) = 10.
constexpr std::uint64_t kSlot = 10;  // team 2, member 3

// The base fixture brings the projectile table, journal, closures, profiles and explosion context;
// this one adds what an actor's emission needs. roots holds raw pointers to the members beside it,
// so a fixture has to stay where it was constructed.
struct RootFixture : ExplosionFixture {
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  // One byte for each actor slot, set to 1 at the emitting slot only after the journal has
  // accepted the entry.
  std::array<std::uint8_t, sim::kActorSlots> root_emitted{};
  sim::TurnRecord turn{};
  TerrainChangeLog changes;
  // An emission appends its root's table index and launch here, so a test can find the root
  // without assuming which record it took.
  std::vector<EmittedRoot> emitted;
  ExplosionRootWorld roots;

  RootFixture() {
    slot_table->edit(kSlot) = sim::new_actor_slot(2, 3, 100, px(40), px(30));
    profiles.push_back(plain_weapon(5, 40));
    // The added profile lands at index 1, the one selected_weapon names below. Binding follows the
    // change to the profiles, and a test that edits a profile later has to bind again.
    bind();
    inventory->actor_controls[kSlot].selected_weapon = 1;
    // Given in seconds while the timer is in milliseconds: 3 here is the 3000 expected for a
    // living current actor.
    turn.retreat_seconds = 3;
    roots.explosion = &context;
    roots.inventory = inventory.get();
    roots.root_emitted = &root_emitted;
    roots.turn = &turn;
    roots.changes = &changes;
    roots.terrain = &terrain;
    roots.emitted = &emitted;
    context.actors = nullptr;  // each emission lends its own actor table
  }

  // The value ends up as the first data word of the journal entry. Team and member must agree with
  // kSlot, and the last argument is the text a closure answers when it has no fire owner.
  std::expected<void, TextError> emit(std::uint32_t value = 7) {
    ConstructorLaunch launch;
    launch.owner = sim::LaunchOwner{px(40), px(20), px(1), 0, 0, 0};
    launch.team = 2;
    launch.member = 3;
    return emit_actor_explosion_root(roots, actors, kSlot, value, launch, "no fire owner.");
  }
  // A live record flagged to go off at once, with the order and position given.
  void flagged(std::size_t index, std::uint64_t order, std::int32_t x) {
    // Gaps opened by the resize need the vacant form, because a plain value-initialised record
    // counts as live.
    if (table.size() <= index) table.resize(index + 1, vacant_projectile_record());
    ProjectileRecord r{};
    // The order is the record's identity and is independent of its index, which lets a test make
    // the two disagree.
    r.order = order;
    r.body.x = px(x);
    r.body.y = px(30);
    r.homing.detonate = 1;
    table[index] = r;
  }
};

TEST(RootRecoveryMarker, SetForWeaponsThatChangeTheTerrainAroundTheActor) {
  // Running on to 60 covers the open upper end: 48 is the last marked code and 49 onwards must be
  // unmarked.
  for (std::uint32_t code = 0; code <= 60; ++code) {
    // What remains marked is 1 to 15, 17 to 24, 28, 33 to 44, and 48.
    const bool unmarked = code == 0 || code == 16 || (code >= 25 && code <= 27) ||
                          (code >= 29 && code <= 32) || (code >= 45 && code <= 47) || code > 48;
    EXPECT_EQ(root_recovery_marker(static_cast<std::uint8_t>(code)), !unmarked) << code;
  }
}

TEST(EmitActorExplosionRoot, JournalsTheUseFlagsTheActorAndBuildsTheRoot) {
  RootFixture f;
  ASSERT_TRUE(f.emit(7).has_value());
  ASSERT_FALSE(f.journal.index.empty());
  // The journal starts empty and the actor has no request waiting to be flushed, so the emission's
  // own entry is the first one.
  const JournalIndexEntry& entry = f.journal.index.front();
  EXPECT_EQ(entry.entity, kSlot);
  EXPECT_EQ(entry.kind, 1060u);
  EXPECT_EQ(entry.data, (std::array<std::uint32_t, 3>{7, 0, 5}));
  EXPECT_EQ(f.root_emitted[kSlot], 1);
  ASSERT_EQ(f.emitted.size(), 1u);
  const std::size_t root = f.emitted[0].index;
  EXPECT_EQ(f.table[root].weapon, 1u);
  EXPECT_EQ(f.table[root].body.x, px(40));
  EXPECT_EQ(f.table[root].owner_team, 2u);
  EXPECT_FALSE(f.table[root].vacant());
  EXPECT_TRUE(f.closures.calls.empty());  // nothing was flagged
  EXPECT_EQ(f.context.actors, nullptr);   // the lent table is given back
}

TEST(EmitActorExplosionRoot, FullJournalRefusesBeforeAnythingIsBuilt) {
  RootFixture f;
  // With no pending request the flush has nothing to add and passes; it is the emission's own
  // entry that finds no room. The flag and the table are still untouched, so the entry has to be
  // accepted before either changes.
  f.journal.index.resize(kJournalIndexLimit);
  const auto refused = f.emit();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "movement session: invalid match detached request budget");
  EXPECT_EQ(f.root_emitted[kSlot], 0);
  EXPECT_TRUE(f.table.empty());

  // A refused flush ends the emission with its own text.
  RootFixture closed;
  // A poisoned journal is refused by the flush, which runs before the entry is added. The text
  // tells the two apart: "committed" comes from the flush, "detached" from the entry.
  closed.journal.poisoned = true;
  const auto flush_refused = closed.emit();
  ASSERT_FALSE(flush_refused.has_value());
  EXPECT_EQ(flush_refused.error().message(), "movement session: invalid match committed request budget");
  EXPECT_EQ(closed.root_emitted[kSlot], 0);
}

// The timer becomes the larger of its old value and the weapon's delay, or 0 for a negative delay.
// A living current actor then brings it up to its retreat time: with delay 1000 and timer 0 the
// result would be 1000, but 3 seconds of retreat make it 3000.
TEST(EmitActorExplosionRoot, WeaponDelaySetsTheTurnTimer) {
  struct Case {
    const char* name;
    std::int32_t delay;
    std::int32_t timer_before;
    bool current_actor_lives;
    std::int32_t timer_after;
  };
  const Case cases[] = {
      {"a longer delay raises the timer", 5000, 2000, false, 5000},
      {"a shorter delay keeps it", 1000, 2000, false, 2000},
      {"a negative delay clears it", -1, 2000, false, 0},
      {"the living current actor keeps its retreat time", -1, 2000, true, 3000},
      {"and gets at least it", 1000, 0, true, 3000},
  };
  for (const Case& c : cases) {
    RootFixture f;
    f.profiles[1].delay_ms = c.delay;
    f.bind();
    f.turn.retreat_ms = c.timer_before;
    if (c.current_actor_lives) {
      // These fields name the fixture's own actor as the current one. Without them the turn has no
      // current actor and the retreat time plays no part, as in the first three rows.
      f.turn.phase = sim::TurnPhase::Active;
      f.turn.owner_present = 1;
      f.turn.owner_team = 2;
      f.turn.owner_member = 3;
    }
    ASSERT_TRUE(f.emit().has_value()) << c.name;
    EXPECT_EQ(f.turn.retreat_ms, c.timer_after) << c.name;
  }
}

TEST(EmitActorExplosionRoot, VacantCurrentActorIsRefused) {
  RootFixture f;
  f.turn.phase = sim::TurnPhase::Active;
  f.turn.owner_present = 1;
  // Team 5, member 1 has no actor, while the emitting actor in kSlot is alive. The refusal
  // therefore comes from looking up the turn's current actor, not the emitter.
  f.turn.owner_team = 5;
  f.turn.owner_member = 1;
  const auto refused = f.emit();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "movement session: invalid match actor slot");
}

TEST(DetonateFlaggedProjectiles, GoesOffInIdentityOrderNotTableOrder) {
  RootFixture f;
  // Index 0 gets the higher identity on purpose: a pass in table order would blast at x 10 first.
  f.flagged(0, 20, 10);
  f.flagged(1, 15, 60);
  // The emission itself runs the detonation pass once the root is in the table, so no separate
  // call is needed here.
  ASSERT_TRUE(f.emit().has_value());
  ASSERT_EQ(f.closures.blasts.size(), 2u);
  EXPECT_EQ(f.closures.blasts[0].x, px(60));  // identity 15 first
  EXPECT_EQ(f.closures.blasts[1].x, px(10));
  EXPECT_TRUE(f.table[0].vacant());
  EXPECT_TRUE(f.table[1].vacant());
  EXPECT_FALSE(f.table[f.emitted[0].index].vacant());  // the root was not flagged
}

TEST(DetonateFlaggedProjectiles, SkipsARecordAnEarlierDetonationVacated) {
  RootFixture f;
  f.flagged(0, 20, 10);
  f.flagged(1, 15, 60);
  // The hook runs inside the blast of identity 15 and empties the record of identity 20, which is
  // next. The pass must look at a record again just before detonating it, or it would blast a body
  // that is gone.
  f.closures.on_blast = [&f] { f.table[0] = vacant_projectile_record(); };
  ASSERT_TRUE(detonate_flagged_projectiles(f.roots).has_value());
  ASSERT_EQ(f.closures.blasts.size(), 1u);
  EXPECT_EQ(f.closures.blasts[0].x, px(60));
}

TEST(DetonateFlaggedProjectiles, FirstFailureEndsThePass) {
  RootFixture f;
  f.flagged(0, 20, 10);
  f.flagged(1, 15, 60);
  // Refuses the first closure call, which belongs to identity 15.
  f.closures.fail_at = 0;
  const auto refused = detonate_flagged_projectiles(f.roots);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "closure refused.");
  EXPECT_EQ(f.closures.calls.size(), 1u);
  // Neither body is vacated: the second was never reached, and the first keeps its record because
  // its own closure failed.
  EXPECT_FALSE(f.table[0].vacant());
  EXPECT_FALSE(f.table[1].vacant());
}

TEST(DetonateFlaggedProjectiles, TakesACopyOfTheChangedTerrainFirst) {
  RootFixture f;
  fill_rect(f.terrain, 0, 60, 128, 128);
  // The crater is centred on the top edge of the filled ground, so applying it has to change the
  // plane. Over empty terrain the inequality below could not hold.
  f.changes.craters.push_back(CraterRecord{px(64), px(60), 20, 0, 0});
  std::optional<TerrainCheckpoint> copy;
  f.roots.terrain_copy = &copy;
  ASSERT_TRUE(detonate_flagged_projectiles(f.roots).has_value());
  EXPECT_FALSE(copy.has_value());  // nothing flagged: no copy is taken

  f.flagged(0, 3, 10);
  ASSERT_TRUE(detonate_flagged_projectiles(f.roots).has_value());
  ASSERT_TRUE(copy.has_value());
  const auto expected = current_terrain_copy(f.changes, f.terrain, nullptr);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(copy->plane, expected->plane);
  // Rules out a copy of the bare terrain plane: the logged crater must have been applied to it.
  EXPECT_NE(copy->plane, std::vector<std::uint8_t>(f.terrain.plane().begin(), f.terrain.plane().end()));
  EXPECT_TRUE(f.table[0].vacant());
}

// Default cells have no fire owner, so the closure returns the caller's text word for word and
// leaves the journal unborrowed.
TEST(FireChildrenClosure, AnswersTheStoredRefusalWithoutAFireOwner) {
  HomingCells cells;
  const auto refused = fire_children_closure(cells, FireChildRequest{FireChildRequest::SceneBubble{}},
                                             "The deferred constructor lost its fire owner.");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The deferred constructor lost its fire owner.");
  EXPECT_FALSE(cells.journal_borrowed);
}

TEST(BlastClosureDeathTest, ASecondBorrowStopsTheMatch) {
  BlastContext context;
  HomingCells cells;
  cells.blast = &context;
  // Set by hand to imitate a closure entered while another still holds the journal. That ends the
  // process instead of returning an error, and the death test runs the call in a child process.
  cells.journal_borrowed = true;
  EXPECT_DEATH((void)blast_closure(cells, BlastNotice{}, {}), "borrowed twice");
}

// The existing callers reach the production emitter: a placed explosive's root, and an object thrown
// from the rope, each answering its own refusal when a detonation finds no fire owner.
TEST(ActorExplosionRoots, CallersRefusalsReachTheirClosures) {
  for (const bool rope : {false, true}) {
    RootFixture f;
    HomingCells cells;  // no fire owner
    // Supplying cells selects the production closures in place of the fixture's recording ones.
    f.roots.cells = &cells;
    // The root is not flagged, so without this body no closure would be called and the emission
    // would succeed.
    f.flagged(0, 3, 10);
    std::expected<void, TextError> result;
    if (rope) {
      RopeLaunch launch;
      launch.start = {px(40), px(20)};
      launch.fuse = 2000;
      result = emit_rope_explosion_root(f.roots, f.actors, kSlot, 2, 3, launch, kRopeLaunchRefusal);
    } else {
      ActorExplosionRoots emitter(f.roots);
      result = emit_placed_explosive_root(emitter, f.actors, kSlot,
                                          PlacedRootParameters{{px(40), px(20)}, {}, {}, 2, 3, 60, 2000});
    }
    ASSERT_FALSE(result.has_value()) << rope;
    EXPECT_EQ(result.error().message(), rope ? kRopeLaunchRefusal : kPlacedPetrolRootRefusal);
    // The root was recorded before the detonation pass was refused, and the refusal does not take
    // it back.
    ASSERT_EQ(f.emitted.size(), 1u) << rope;
    EXPECT_EQ(f.emitted[0].launch.owner.default_fuse, 2000);
    EXPECT_EQ(f.context.closures, &f.closures);  // the emission's own closures are gone again
  }
}

}  // namespace
}  // namespace zk::engine::explosion_roots_test
