// Automatic crate collection: reach, order, health, weapon and utility crates, booby traps, the
// wrapped failure texts, the removal with its rank shift, the collect flag and the small accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/random.h"

namespace zk::engine::crate_collection_test {
namespace {

using base::TextError;

using sim::test::px;

// Slots are zero-based while teams and members count from 1. With 48 slots for six teams, each
// team has eight, so team 2, member 2 gives (2 - 1) * 8 + (2 - 1) = 9. Change this together with
// kCollector, since CollectorResolution expects one to resolve to the other.
constexpr std::uint64_t kSlot = 9;  // team 2, member 2
constexpr CrateCollector kCollector{2, 2};
constexpr std::uint64_t kNoticeOwner = 77;
constexpr std::int32_t kX = px(300);
constexpr std::int32_t kY = px(400);
constexpr std::uint32_t kBazookaSlot = 1;

// Builds the expected text from the engine's own slot error, so the tests comparing against it
// follow any change of wording.
std::string slot_text() {
  return session_text(actor_slot_error()).message();
}

// A complete small match with one living actor in kSlot, on which each test places its crates. The
// context holds plain pointers to the members beside it, so a world has to be used where it was
// constructed: after a move, its context would still point into the old object. Tests may change
// members directly, and the engine calls see the change through those pointers.
struct CrateWorld {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  ActorTable actors;
  EngineInventory inventory;
  RequestJournal journal;
  // The fixed seed makes draws repeatable. A test can copy the set before a call, or seed a fresh
  // one with 5, and compare afterwards to learn how many draws were taken.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(5);
  ProjectileTable table = initial_projectile_table();
  std::uint32_t crate_count = 0;
  std::array<std::uint32_t, 6> utility_words{};
  CrateNoticeList notices{kNoticeOwner, {}};
  CrateCollectionState state;
  CrateContext context;

  CrateWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(2, 2, 100, kX, kY);
    state.booby_bag_defined = 1;
    // With every entry equal, the outcome does not depend on which one is drawn. The trap test
    // fills the same array with ones for the opposite result.
    state.booby_bag.available_len = 100;  // all zero: no trap
    inventory.weapons[kBazookaSlot] = InventoryWeapon{1, kBazookaSlot};
    // The second index is the zero-based team, so 1 means team 2, as it does in utility_words and
    // team_present.
    inventory.ammo[kBazookaSlot][1] = 2;
    context.actors = &actors;
    context.inventory = &inventory;
    context.journal = &journal;
    context.random = &random;
    context.projectiles = &table;
    context.crate_count = &crate_count;
    context.utility_words = &utility_words;
    context.notices = &notices;
    context.state = &state;
    // Teams 1 and 2 take part, but only team 2 has an actor. That lets CollectorResolution tell an
    // absent team (3) from a present team whose slot is vacant (1).
    context.team_present = {1, 1, 0, 0, 0, 0};
    context.health_amount = 25;
  }
  // Places a crate at an offset from the actor and returns the table entry, so a test can alter it
  // further. Contents of 0 make a health crate, a positive number is a weapon slot and -1 is a
  // utility crate. Each call raises crate_count even if the index is already taken, so use a
  // different index per crate to keep the count true.
  ProjectileRecord& crate(std::size_t index, std::uint64_t order, std::int32_t dx, std::int32_t dy,
                          std::int32_t contents, std::int32_t amount = 0, std::int32_t rank = 0) {
    ProjectileRecord r{};
    r.world.present = static_cast<std::int32_t>(WorldKind::kCrate);
    r.world.contents = contents;
    r.world.amount = amount;
    r.order = order;
    r.body.x = kX + dx;
    r.body.y = kY + dy;
    r.physical_rank = rank;
    r.crate_state = 101;
    // Not zero, so that the reset to 0 on arming can be seen.
    r.crate_swing = 5;
    table[index] = r;
    ++crate_count;
    return table[index];
  }
  void set_health(std::int32_t health) { slots->edit(kSlot).health.record.health = health; }
  std::int32_t health() const { return (*slots)[kSlot].health.record.health; }
  // Collects at the actor's own starting position, with no entry skipped. The offsets given to
  // crate() are therefore distances from the collecting point.
  std::expected<CrateOutcome, TextError> collect() {
    return collect_crates_at(context, kCollector, kX, kY, 25, std::nullopt);
  }
  // For calls that should succeed. A failure is recorded with EXPECT, because ASSERT cannot be
  // used in a function that returns a value, and the test then goes on with the default outcome.
  // That default equals "nothing found", but the recorded failure still fails the test.
  CrateOutcome collect_ok() {
    auto r = collect();
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    return r.value_or(CrateOutcome{});
  }
  std::size_t entries(std::uint32_t code) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(journal.index, [code](const JournalIndexEntry& e) { return e.kind == code; }));
  }
};

TEST(CrateCollection, HealthCrateAtFullHealthStaysInTheWorld) {
  CrateWorld w;
  w.set_health(9999);
  w.crate(3, 10, 0, 0, 0);
  // Comparing the whole table shows that the crate is not touched at all, beyond merely still
  // being there.
  const ProjectileTable before = w.table;
  EXPECT_EQ(w.collect_ok(), CrateOutcome{});
  EXPECT_EQ(w.table, before);
  EXPECT_TRUE(w.notices.notices.empty());
  EXPECT_TRUE(w.journal.index.empty());
}

TEST(CrateCollection, HealthCrateHealsUpToTheLimitAndIsRemoved) {
  CrateWorld w;
  // 9990 + 25 would be 10015, so the result is capped at 9999. The notice below still reports the
  // full 25, not the 9 points gained.
  w.set_health(9990);
  w.crate(3, 10, px(4), 0, 0);
  w.journal.registry = new_common_registry();
  // The identity is made of table index and creation order, so these must match the crate placed
  // above.
  const PhysicalIdentity key = PhysicalIdentity::world_object(3, 10);
  ASSERT_TRUE(register_physical_identity(w.journal.registry, key).has_value());
  const sim::EngineRandomSet random = w.random;
  EXPECT_EQ(w.collect_ok(), (CrateOutcome{CrateOutcome::Kind::kCollected, 3, 10}));
  EXPECT_EQ(w.health(), 9999);
  EXPECT_TRUE(w.table[3].vacant());
  EXPECT_EQ(w.crate_count, 0u);
  EXPECT_EQ(w.notices.notices, (std::vector<CrateNotice>{{0, 0, 25, kNoticeOwner}}));
  ASSERT_EQ(w.journal.index.size(), 2u);
  // The collection is journaled before the removal, and both entries name the collector's slot.
  EXPECT_EQ(w.journal.index[0], (JournalIndexEntry{kSlot, kCrateCollectedEntry, {2, 7, 1}}));
  EXPECT_EQ(w.journal.index[1], (JournalIndexEntry{kSlot, kCrateRemovedEntry, {0, 0, 0}}));
  EXPECT_EQ(w.random, random);  // a health crate draws nothing
  // The crate's identity leaves the registry with the crate.
  EXPECT_EQ(physical_identity_rank(w.journal.registry, key), std::nullopt);
  EXPECT_EQ(w.journal.registry_events.size(), 1u);
}

// The limit is the same on both axes and excludes its end. Positions have 65536 units to a pixel,
// so px(32) is 0x200000 and 0x1FFFFF is one unit inside. The actor starts at 100 health, far below
// the cap, so a health crate within reach is always taken and the outcome depends on distance
// alone.
TEST(CrateCollection, ReachIsStrictlyUnder32PixelsAcross) {
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    bool collected;
  };
  const std::vector<Case> cases{
      {px(32) - 655, 0, true},  // 31.99 px
      {px(32) - 1, 0, true},   {px(32), 0, false},   {-(px(32) - 1), 0, true}, {-px(32), 0, false},
      {0, 0x1FFFFF, true},     {0, 0x200000, false}, {0, -0x1FFFFF, true},     {0, -0x200000, false},
  };
  for (const Case& c : cases) {
    CrateWorld w;
    w.crate(3, 10, c.dx, c.dy, 0);
    EXPECT_EQ(w.collect_ok().kind == CrateOutcome::Kind::kCollected, c.collected) << c.dx << " " << c.dy;
  }
}

// Keeps crate_in_reach and collect_crates_at in agreement: a false answer must mean that the call
// would find nothing, change neither table nor health and draw no random number. Change the reach,
// removal, kind or skip rule in one of them and this test fails until the other follows.
TEST(CrateCollection, ACrateIsInReachExactlyWhenACallWouldLookAtIt) {
  struct Case {
    const char* name;
    std::int32_t dx;
    std::int32_t dy;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(ProjectileRecord&);
    std::optional<std::size_t> skip;
    bool in_reach;
  };
  const auto none = [](ProjectileRecord&) {};
  const std::vector<Case> cases{
      {"beside", 0, 0, none, std::nullopt, true},
      {"just inside across", px(32) - 1, 0, none, std::nullopt, true},
      {"just outside across", px(32), 0, none, std::nullopt, false},
      {"just outside to the left", -px(32), 0, none, std::nullopt, false},
      {"just inside below", 0, -0x1FFFFF, none, std::nullopt, true},
      {"just outside above", 0, 0x200000, none, std::nullopt, false},
      {"removed", 0, 0, [](ProjectileRecord& r) { r.removed() = 1; }, std::nullopt, false},
      {"vacant", 0, 0, [](ProjectileRecord& r) { r = vacant_projectile_record(); }, std::nullopt, false},
      {"an oil drum", 0, 0, [](ProjectileRecord& r) { r.world.present = 3; }, std::nullopt, false},
      {"the skip entry", 0, 0, none, std::size_t{3}, false},
      {"another skip entry", 0, 0, none, std::size_t{4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrateWorld w;
    // Applied after placing, so a case can mark, retype or wholly replace the record in the table.
    c.change(w.crate(3, 10, c.dx, c.dy, 0));
    EXPECT_EQ(crate_in_reach(w.table, kX, kY, c.skip), c.in_reach);
    // Without a crate in reach the call finds nothing and changes nothing.
    const ProjectileTable table = w.table;
    const std::int32_t health = w.health();
    const auto outcome = collect_crates_at(w.context, kCollector, kX, kY, 25, c.skip);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(outcome->kind != CrateOutcome::Kind::kNothing, c.in_reach);
    if (!c.in_reach) {
      EXPECT_EQ(w.table, table);
      EXPECT_EQ(w.health(), health);
      EXPECT_EQ(w.random, sim::EngineRandomSet::seeded(5));
    }
  }
}

TEST(CrateCollection, LowerOrderFirstAndOneCratePerCall) {
  CrateWorld w;
  // The older crate has the higher index. Going by table position would take entry 3 first; going
  // by creation order takes entry 4.
  w.crate(3, 20, 0, 0, 0);
  w.crate(4, 10, 0, 0, 0);
  EXPECT_EQ(w.collect_ok(), (CrateOutcome{CrateOutcome::Kind::kCollected, 4, 10}));
  EXPECT_FALSE(w.table[3].vacant());
  EXPECT_EQ(w.collect_ok(), (CrateOutcome{CrateOutcome::Kind::kCollected, 3, 20}));
}

// A health crate that cannot help does not end the search. Order 10 is looked at first and left,
// then order 11 is collected within the same call.
TEST(CrateCollection, PassedOverHealthCrateLetsTheNextOneBeExamined) {
  CrateWorld w;
  w.set_health(9999);
  w.crate(3, 10, 0, 0, 0);
  w.crate(4, 11, 0, 0, 5, 3);  // a weapon crate of weapon slot 5
  w.inventory.weapons[5] = InventoryWeapon{1, 5};
  w.inventory.ammo[5][1] = 1;
  // A copy advanced by one draw of the play generator. Equality at the end proves that the weapon
  // crate took exactly one draw and the passed-over health crate none.
  sim::EngineRandomSet expected = w.random;
  (void)expected.play.draw();
  EXPECT_EQ(w.collect_ok(), (CrateOutcome{CrateOutcome::Kind::kCollected, 4, 11}));
  EXPECT_FALSE(w.table[3].vacant());
  EXPECT_EQ(w.inventory.ammo[5][1], 4);
  EXPECT_EQ(w.random, expected);
}

TEST(CrateCollection, WeaponCrateAddsToLimitedAmmunitionOnly) {
  // A negative count stands for unlimited ammunition and must stay as it is: 0 becomes 3, 2
  // becomes 5, but -1 must not become 2. The crate is used up and announced with its amount in all
  // three cases.
  for (const std::int32_t count : {0, 2, -1}) {
    CrateWorld w;
    w.inventory.ammo[kBazookaSlot][1] = count;
    w.crate(3, 10, 0, 0, static_cast<std::int32_t>(kBazookaSlot), 3);
    EXPECT_EQ(w.collect_ok().kind, CrateOutcome::Kind::kCollected);
    EXPECT_EQ(w.inventory.ammo[kBazookaSlot][1], count < 0 ? count : count + 3);
    EXPECT_EQ(w.notices.notices, (std::vector<CrateNotice>{{1, kBazookaSlot, 3, kNoticeOwner}}));
  }
}

TEST(CrateCollection, UtilityCrateSetsTheTeamFlag) {
  CrateWorld w;
  // Starting from 4 shows that the word is not overwritten: 5 is the old bit 2 plus the new bit 0.
  // Index 1 belongs to team 2, and team 1's word has to stay 0.
  w.utility_words[1] = 4;
  w.crate(3, 10, 0, 0, -1);
  EXPECT_EQ(w.collect_ok().kind, CrateOutcome::Kind::kCollected);
  EXPECT_EQ(w.utility_words[1], 5u);
  EXPECT_EQ(w.utility_words[0], 0u);
  EXPECT_EQ(w.notices.notices, (std::vector<CrateNotice>{{2, 0, 0, kNoticeOwner}}));
}

// A trap replaces the reward. The crate changes state and remains in the table, while the team
// flag, notices and journal stay untouched. The outcome still names the crate by index and order.
TEST(CrateCollection, BoobyTrappedCrateIsArmedAndStays) {
  CrateWorld w;
  w.state.booby_bag.available.fill(1);
  // Starts at a value other than the armed 0x10000, so the assignment is visible.
  w.crate(3, 10, 0, 0, -1).air_damping() = 0x8000;
  EXPECT_EQ(w.collect_ok(), (CrateOutcome{CrateOutcome::Kind::kBoobyTrapped, 3, 10}));
  const ProjectileRecord& r = w.table[3];
  EXPECT_FALSE(r.vacant());
  EXPECT_EQ(r.crate_state, kArmedCrateState);
  EXPECT_EQ(r.air_damping(), 0x10000);
  EXPECT_EQ(r.crate_swing, 0);
  EXPECT_EQ(w.utility_words[1], 0u);
  EXPECT_TRUE(w.notices.notices.empty());
  EXPECT_TRUE(w.journal.index.empty());
}

// Errors are wrapped as a fixed prefix followed by the inner error's debug form, which is why host
// messages appear quoted inside Host(...). The cases also fix what a failed call leaves behind, as
// nothing is rolled back.
TEST(CrateCollection, FailuresCarryTheirDebugForm) {
  {
    CrateWorld w;
    // The random draw comes before the check that the bag is defined, so the generator has moved
    // on by one even though the call fails.
    w.state.booby_bag_defined = 0;
    w.crate(3, 10, 0, 0, -1);
    sim::EngineRandomSet expected = w.random;
    (void)expected.play.draw();
    auto r = w.collect();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Automatic crate collection failed: UndefinedEmptyBoobyBag");
    EXPECT_EQ(w.random, expected);  // the draw stays taken
  }
  {
    CrateWorld w;
    w.slots->edit(kSlot).health.bound = 0;
    w.crate(3, 10, 0, 0, 0);
    auto r = w.collect();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Automatic crate collection failed: Host(\"The collector has no health binding.\")");
  }
  {
    // A full journal: the health already set and the notice queued stay.
    CrateWorld w;
    w.set_health(50);
    // Fills the index up to its budget, so the first entry the collection tries to add is refused.
    // By then health has gone from 50 to 75 and the notice is queued, but the removal has not
    // happened. Reordering those steps would change what survives.
    w.journal.index.resize(262144);
    w.crate(3, 10, 0, 0, 0);
    auto r = w.collect();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Automatic crate collection failed: Host(\"match detached request budget\")");
    EXPECT_EQ(w.health(), 75);
    EXPECT_EQ(w.notices.notices.size(), 1u);
    EXPECT_FALSE(w.table[3].vacant());
  }
}

// Ranks must stay free of gaps when a crate leaves. Removing rank 3 turns 4 into 3 and 5 into 4,
// while the lower rank 2 is kept. The other three crates lie 500 pixels away, so that only the
// first can be collected.
TEST(CrateCollection, RemovalShiftsTheHigherRanksDown) {
  CrateWorld w;
  w.crate(3, 10, 0, 0, 0, 0, 3);
  w.crate(4, 11, px(500), 0, 0, 0, 4);
  w.crate(5, 12, px(500), 0, 0, 0, 5);
  w.crate(6, 13, px(500), 0, 0, 0, 2);
  EXPECT_EQ(w.collect_ok().kind, CrateOutcome::Kind::kCollected);
  EXPECT_EQ(w.table[4].physical_rank, 3);
  EXPECT_EQ(w.table[5].physical_rank, 4);
  EXPECT_EQ(w.table[6].physical_rank, 2);
  EXPECT_EQ(w.crate_count, 3u);
}

// The flag decides whether the actor collects, and the actor's condition decides whether the flag
// is then cleared. The crate is taken in all four cases, including those that clear the flag, so
// clearing must not prevent the collection of the same call.
TEST(CrateCollection, ActorCallCollectsWhileTheFlagIsRaisedAndClearsIt) {
  struct Case {
    const char* name;
    sim::MovementMode mode;
    std::uint32_t controlled;
    std::uint32_t damage_total;
    bool cleared;
  };
  const std::vector<Case> cases{
      {"idle and free", sim::MovementMode::kIdle, 0, 0, true},
      {"idle and controlled", sim::MovementMode::kIdle, 1, 0, false},
      {"walking", sim::MovementMode::kWalking, 0, 0, false},
      {"walking with damage", sim::MovementMode::kWalking, 1, 40, true},
  };
  for (const Case& c : cases) {
    CrateWorld w;
    w.crate(3, 10, 0, 0, 0);
    w.state.collect_flag[kSlot] = 1;
    w.slots->edit(kSlot).movement.mode = c.mode;
    w.slots->edit(kSlot).health.record.damage_total = c.damage_total;
    w.inventory.slot_words[kSlot].controlled = c.controlled;
    ASSERT_TRUE(collect_actor_crates(w.context, kSlot).has_value()) << c.name;
    EXPECT_TRUE(w.table[3].vacant()) << c.name;
    EXPECT_EQ(w.state.collected[kSlot], 1u) << c.name;
    EXPECT_EQ(w.state.collect_flag[kSlot] == 0, c.cleared) << c.name;
  }
  // With the flag at zero the call succeeds and does nothing, even with a crate right at the
  // actor.
  CrateWorld lowered;
  lowered.crate(3, 10, 0, 0, 0);
  ASSERT_TRUE(collect_actor_crates(lowered.context, kSlot).has_value());
  EXPECT_FALSE(lowered.table[3].vacant());
  // 48 is one past the last slot and 3 is a vacant one. Both are refused with the same text.
  for (const std::uint64_t slot : {std::uint64_t{48}, std::uint64_t{3}}) {
    auto r = collect_actor_crates(lowered.context, slot);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), slot_text());
  }
}

// Raising needs all three: the actor moved, its slot is occupied and it has no damage. The
// function only raises. A flag already set survives rest and damage, because lowering it is left
// to collect_actor_crates.
TEST(CrateCollection, MotionRaisesTheFlagOfAnUnhurtTumbet) {
  struct Case {
    const char* name;
    bool moved;
    bool occupied;
    std::uint32_t damage_total;
    std::uint8_t flag_before;
    std::uint8_t flag_after;
  };
  const std::vector<Case> cases{
      {"moved", true, true, 0, 0, 1},
      {"moved while hurt", true, true, 40, 0, 0},
      {"did not move", false, true, 0, 0, 0},
      {"raised and at rest keeps its flag", false, true, 0, 1, 1},
      {"hurt and at rest keeps its flag for the collection to clear", false, true, 40, 1, 1},
      {"vacant", true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CrateWorld w;
    if (!c.occupied) w.slots->edit(kSlot) = sim::vacant_actor_slot();
    w.slots->edit(kSlot).health.record.damage_total = c.damage_total;
    w.state.collect_flag[kSlot] = c.flag_before;
    std::array<std::uint8_t, 48> moved{};
    moved[kSlot] = c.moved ? 1 : 0;
    const CrateCollectionState before = w.state;
    raise_collect_flags(w.state, *w.slots, moved);
    EXPECT_EQ(w.state.collect_flag[kSlot], c.flag_after) << c.name;
    // Puts the old flag back into a copy of the new state. If the copy then equals the earlier
    // state, nothing else was changed.
    CrateCollectionState others = w.state;
    others.collect_flag[kSlot] = before.collect_flag[kSlot];
    EXPECT_EQ(others, before) << c.name << ": only the slot's flag may change";
  }
}

TEST(CrateCollection, CollectorResolution) {
  CrateWorld w;
  const std::span<const std::uint8_t, 6> present(w.context.team_present);
  EXPECT_EQ(resolve_crate_collector(w.actors, present, kCollector), kSlot);
  // Team and member both count from 1, so 0 is out of range, as are team 7 and member 9. Team 3 is
  // in range but absent from the match. All five give the roster text, whereas a present team with
  // a vacant slot gives the slot error below.
  for (const CrateCollector c : {CrateCollector{0, 1}, CrateCollector{7, 1}, CrateCollector{2, 0},
                                 CrateCollector{2, 9}, CrateCollector{3, 1}}) {
    auto r = resolve_crate_collector(w.actors, present, c);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), kCrateCollectorRosterText);
  }
  auto vacant = resolve_crate_collector(w.actors, present, CrateCollector{1, 1});
  ASSERT_FALSE(vacant.has_value());
  EXPECT_EQ(vacant.error().message(), slot_text());
}

TEST(CrateCollection, SmallAccessorsRefuseWhatTheyCannotName) {
  CrateWorld w;
  // The values just outside the valid teams 1 to 6; the getter and the setter must both refuse
  // them.
  for (const std::uint32_t team : {0u, 7u}) {
    EXPECT_EQ(team_utility_word(w.context, team).error().message(), kSentinelTeamText);
    EXPECT_EQ(set_team_utility_word(w.context, team, 1).error().message(), kSentinelTeamText);
  }
  // The owner passed in has to match the list's owner, 77 here.
  EXPECT_EQ(push_crate_notice(w.context, 5, CrateNotice{}).error().message(), kCrateNoticeIdentityText);
  // A full list is not an error: the push reports success and the size stays at the limit, so
  // callers cannot learn from the result that a notice was lost.
  w.notices.notices.resize(kCrateNoticeLimit);
  EXPECT_TRUE(push_crate_notice(w.context, kNoticeOwner, CrateNotice{1, 3, 2, 0}).has_value());
  EXPECT_EQ(w.notices.notices.size(), kCrateNoticeLimit);  // dropped silently

  // Index and order must both match a record before its kind matters. Entry 3 with order 10 exists
  // but is a drum, so it is the wrong receiver. Order 11 does not match the record there, and
  // entry 4 is empty, so both count as not registered.
  ProjectileRecord& drum = w.crate(3, 10, 0, 0, 0);
  drum.world.present = static_cast<std::int32_t>(WorldKind::kOilDrum);
  EXPECT_EQ(arm_booby_trap(w.context, 3, 10).error().message(), kBoobyReceiverText);
  EXPECT_EQ(arm_booby_trap(w.context, 3, 11).error().message(), kCrateNotRegisteredText);
  EXPECT_EQ(remove_collected_crate(w.context, kCollector, 4, 10).error().message(), kCrateNotRegisteredText);
  // An amount above the cap is accepted and cut to 9999 rather than refused.
  EXPECT_EQ(set_collector_health(w.context, kCollector, 20000), (std::expected<void, TextError>{}));
  EXPECT_EQ(w.health(), 9999);
}

// The walk goes by creation order and settles ties by table index: 20 at index 2, 20 at index 7,
// 25 at index 4, 30 at index 5. The removed record is left out although its order 5 is the lowest,
// and the plain record is included although it is not a crate.
TEST(CrateCollection, BodiesAreVisitedByCreationOrderThenPosition) {
  CrateWorld w;
  w.crate(5, 30, 0, 0, 0);
  w.crate(2, 20, 0, 0, 0);
  w.crate(7, 20, 0, 0, 0);
  w.crate(9, 5, 0, 0, 0).removed() = 1;
  ProjectileRecord plain{};
  plain.order = 25;
  w.table[4] = plain;
  // Carries the position from one call to the next, so one object must serve the whole walk, which
  // ends at the first empty result.
  BodyIteration it;
  // The skipped body is still returned, with its flag set, so the caller has to test the flag
  // itself.
  it.skip = 7;
  std::vector<std::pair<std::size_t, bool>> seen;
  while (auto body = next_body_by_identity(w.table, it)) seen.emplace_back(body->index, body->skip);
  EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, bool>>{{2, false}, {7, true}, {4, false}, {5, false}}));
  // Contents from -1 to 3 have a category, with -1 and 1 sharing 20. Anything the mapping does not
  // know, such as 4, gives no value instead of a default.
  EXPECT_EQ(crate_body_category(-1), 20u);
  EXPECT_EQ(crate_body_category(0), 13u);
  EXPECT_EQ(crate_body_category(1), 20u);
  EXPECT_EQ(crate_body_category(2), 14u);
  EXPECT_EQ(crate_body_category(3), 23u);
  EXPECT_EQ(crate_body_category(4), std::nullopt);
}

TEST(CrateCollection, SkipEntryIsPassedOver) {
  CrateWorld w;
  w.crate(3, 10, 0, 0, 0);
  // The skip value is a table index, not the crate's order, which is 10 here. Without it this
  // crate would be collected, as it lies exactly at the collecting point.
  EXPECT_EQ(collect_crates_at(w.context, kCollector, kX, kY, 25, std::size_t{3}).value().kind,
            CrateOutcome::Kind::kNothing);
  EXPECT_FALSE(w.table[3].vacant());
}

}  // namespace
}  // namespace zk::engine::crate_collection_test
