// The physical identity registry and the walks over it.
#include <gtest/gtest.h>

#include "zk/engine/identity_registry.h"

namespace zk::engine {
namespace {

using namespace zk::sim;

// Equal numbers build equal identities, so a test can rebuild object(3) for a later lookup instead
// of keeping it. The second argument keeps the objects apart as well: object(3) is world_object(3,
// 1003).
PhysicalIdentity object(std::uint16_t i) {
  return PhysicalIdentity::world_object(i, 1000u + i);
}

TEST(EngineIdentityRegistry, RegistrationOrderOfEntryIndices) {
  CommonRegistry r = new_common_registry();
  std::vector<std::uint16_t> got;
  for (std::uint16_t i = 0; i < 608; ++i) got.push_back(register_physical_identity(r, object(i)).value());
  // A new registry hands out its 608 entries in two descending runs, 255 down to 0 and then 607
  // down to 256. Registration 0 gets entry 255, registration 255 gets 0, registration 256 gets 607
  // and registration 351 of the second run gets 256.
  for (std::uint16_t i = 0; i < 256; ++i) EXPECT_EQ(got[i], 255 - i);
  for (std::uint16_t i = 0; i < 352; ++i) EXPECT_EQ(got[256 + i], 607 - i);
  EXPECT_EQ(r.free_count(), 0u);
  // With no free entry left, registering grows the registry instead of failing. The new entry
  // takes index 608, and the entry, order and free arrays grow together to 609.
  EXPECT_EQ(register_physical_identity(r, object(608)).value(), 608);
  EXPECT_EQ(r.entries().size(), 609u);
  EXPECT_EQ(r.order().size(), 609u);
  EXPECT_EQ(r.free().size(), 609u);
  // A second registration of the same identity is an error; it does not return the entry already
  // held.
  EXPECT_EQ(register_physical_identity(r, object(3)).error().message(),
            "The physical identity is already registered.");
}

TEST(EngineIdentityRegistry, IdentityEquality) {
  PhysicalIdentity a = PhysicalIdentity::actor(4);
  PhysicalIdentity b = a;
  b.bytes[9] = 77;  // ignored for actors
  EXPECT_EQ(a, b);
  // For world objects the second value counts too, and the kind is part of the identity: a grave
  // with the same two values is another identity.
  EXPECT_NE(PhysicalIdentity::world_object(1, 2), PhysicalIdentity::world_object(1, 3));
  EXPECT_NE(PhysicalIdentity::world_object(1, 2), PhysicalIdentity::grave(1, 2));
}

TEST(EngineIdentityRegistry, RanksOnRemovalAndPromotion) {
  CommonRegistry r = new_common_registry();
  for (std::uint16_t i = 0; i < 5; ++i) ASSERT_TRUE(register_physical_identity(r, object(i)).has_value());
  EXPECT_EQ(physical_identity_rank(r, object(3)), 3u);
  // The traversal cells are copied before the removal because ranks and cells react differently to
  // it. Ranks close up and keep the registration order, so object(1) goes from 1 to 0, while in
  // order() one cell moves and the others stay where they are.
  const std::vector<std::uint16_t> order_before(r.order().begin(), r.order().begin() + 5);
  ASSERT_TRUE(unregister_physical_identity(r, object(0)).has_value());
  for (std::uint16_t i = 1; i < 5; ++i) EXPECT_EQ(physical_identity_rank(r, object(i)), i - 1u);
  EXPECT_EQ(r.order()[0], order_before[4]);  // the last one moves into the gap
  EXPECT_EQ(r.order()[1], order_before[1]);
  EXPECT_EQ(unregister_physical_identity(r, object(0)).error().message(),
            "The physical identity is not registered.");
  // Asking for the rank of an identity that is not registered gives an empty result, whereas
  // unregistering it is an error.
  EXPECT_EQ(physical_identity_rank(r, object(0)), std::nullopt);

  CommonRegistry p = new_common_registry();
  std::vector<std::uint16_t> idx;
  for (std::uint16_t i = 0; i < 6; ++i) idx.push_back(register_physical_identity(p, object(i)).value());
  // Promotion takes the entry index that registration returned, not the identity. The promoted
  // entry gets rank 0 and the ones that stood before it move back by one: objects 0, 1 and 2 go to
  // 1, 2 and 3, while 4 and 5 keep their ranks.
  promote_physical_identity(p, idx[3]);
  const std::uint32_t expected[] = {1, 2, 3, 0, 4, 5};
  for (std::uint16_t i = 0; i < 6; ++i) EXPECT_EQ(physical_identity_rank(p, object(i)), expected[i]);
}

TEST(EngineIdentityRegistry, Words) {
  CommonRegistry r = new_common_registry();
  ASSERT_TRUE(register_physical_identity(r, PhysicalIdentity::actor(7)).has_value());
  ASSERT_TRUE(register_physical_identity(r, PhysicalIdentity::grave(2, 0x100000005ull)).has_value());
  const std::vector<std::uint32_t> w = common_registry_words(r);
  // The words are two counts, six words for each registered identity and one word for each free
  // entry: 2 + 2 * 6 + 606 = 620. The 64-bit value of the grave is split with its low word first,
  // so 0x100000005 appears as 5, 1. The sixth word is the rank, 0 for the actor and 1 for the
  // grave.
  ASSERT_EQ(w.size(), 2u + 12u + 606u);
  EXPECT_EQ(w[0], 2u);
  EXPECT_EQ(w[1], 606u);
  EXPECT_EQ((std::vector<std::uint32_t>(w.begin() + 2, w.begin() + 14)),
            (std::vector<std::uint32_t>{255, 0, 7, 0, 0, 0, 254, 2, 2, 5, 1, 1}));
  // The free words start with 256, the entry a new registry hands out last.
  EXPECT_EQ(w[14], 256u);
}

// A member added to the registry changes its size; this fails until the undo log covers the new
// member (or the mark restores it) and the size here is updated with them.
static_assert(sizeof(CommonRegistry) == 176,
              "a new CommonRegistry member must be covered by CommonRegistry::mark() and rollback()");

// Changes made under a mark, each rolled back to the registry as it was.
TEST(EngineIdentityRegistry, RollbackTakesBackEveryChange) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing. They return void because
    // ASSERT_TRUE leaves the function it stands in; a failed one ends the change and not the loop
    // over the cases.
    void (*change)(CommonRegistry&);
  };
  const Case cases[] = {
      {"register",
       [](CommonRegistry& r) { ASSERT_TRUE(register_physical_identity(r, object(20)).has_value()); }},
      {"unregister",
       [](CommonRegistry& r) { ASSERT_TRUE(unregister_physical_identity(r, object(1)).has_value()); }},
      {"promote", [](CommonRegistry& r) { promote_physical_identity(r, r.index().at(object(4))); }},
      {"all three",
       [](CommonRegistry& r) {
         ASSERT_TRUE(register_physical_identity(r, PhysicalIdentity::actor(2)).has_value());
         ASSERT_TRUE(unregister_physical_identity(r, object(0)).has_value());
         // The entry index has to be looked up after the registration two steps above, since at()
         // throws for an absent key.
         promote_physical_identity(r, r.index().at(PhysicalIdentity::actor(2)));
         ASSERT_TRUE(register_physical_identity(r, object(0)).has_value());  // back, with a new rank
       }},
      {"growth past the initial entries",
       [](CommonRegistry& r) {
         // Six identities are registered already, so 608 more need 614 entries and push the arrays
         // past their initial 608. The removal that follows touches an entry in the grown part,
         // which the rollback has to drop.
         for (std::uint16_t i = 100; i < 708; ++i)
           ASSERT_TRUE(register_physical_identity(r, object(i)).has_value());
         ASSERT_TRUE(unregister_physical_identity(r, object(707)).has_value());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommonRegistry r = new_common_registry();
    for (std::uint16_t i = 0; i < 6; ++i) ASSERT_TRUE(register_physical_identity(r, object(i)).has_value());
    const CommonRegistry before = r;
    const std::vector<std::uint32_t> words = common_registry_words(r);
    const CommonRegistry::Mark mark = r.mark();
    c.change(r);
    // Proves that the change did something; otherwise the comparison after the rollback would pass
    // for a change without effect.
    ASSERT_FALSE(r == before);
    r.rollback(mark);
    EXPECT_TRUE(r == before);
    EXPECT_EQ(common_registry_words(r), words);
    // The growth case has to shrink back too, not just empty its added entries.
    EXPECT_EQ(r.entries().size(), 608u);
    // This was the outermost mark, so its rollback leaves neither an open mark nor a logged change
    // behind.
    EXPECT_FALSE(r.marked());
    EXPECT_EQ(r.logged_changes(), 0u);
    for (std::uint16_t i = 0; i < 6; ++i) EXPECT_EQ(physical_identity_rank(r, object(i)), i);
    EXPECT_EQ(physical_identity_rank(r, object(20)), std::nullopt);
    EXPECT_EQ(physical_identity_rank(r, PhysicalIdentity::actor(2)), std::nullopt);
  }
}

TEST(EngineIdentityRegistry, MarksNestAndLogOnlyWhatChanged) {
  CommonRegistry r = new_common_registry();
  ASSERT_TRUE(register_physical_identity(r, object(0)).has_value());
  EXPECT_EQ(r.logged_changes(), 0u);  // nothing is logged without a mark
  const CommonRegistry before = r;
  const CommonRegistry::Mark outer = r.mark();
  ASSERT_TRUE(register_physical_identity(r, object(1)).has_value());
  EXPECT_EQ(r.logged_changes(), 3u);  // the entry, its traversal cell and its index key
  const CommonRegistry::Mark inner = r.mark();
  ASSERT_TRUE(register_physical_identity(r, object(2)).has_value());
  // Keeping the inner mark accepts its change for now, but the outer mark is still open and must
  // be able to undo it, so the log entries have to survive.
  r.keep(inner);
  const CommonRegistry kept = r;
  const CommonRegistry::Mark rolled = r.mark();
  ASSERT_TRUE(unregister_physical_identity(r, object(1)).has_value());
  // Goes back to the state at the newest mark, where objects 1 and 2 are both registered, and not
  // further to the outer mark.
  r.rollback(rolled);
  EXPECT_TRUE(r == kept);
  EXPECT_TRUE(r.marked());
  r.rollback(outer);  // takes back the kept inner changes too
  EXPECT_TRUE(r == before);
  EXPECT_EQ(physical_identity_rank(r, object(2)), std::nullopt);
}

// Fills the given slots and registers their actors in list order, so that order is also their rank
// order. Positions are whole numbers shifted into 16.16 fixed point. EXPECT_TRUE is used because
// ASSERT_TRUE needs a function that returns void.
SlotTable& tumbets(
    std::unique_ptr<SlotTable>& t, CommonRegistry& r,
    std::initializer_list<std::tuple<std::uint8_t, std::uint32_t, int, int, std::uint32_t>> list) {
  for (const auto& [slot, team, x, y, category] : list) {
    t->edit(slot) = new_actor_slot(team, 1, 100, x << 16, y << 16);
    // Has to follow the assignment above, which replaces the whole slot and would wipe the
    // category.
    t->edit(slot).movement.category = category;
    EXPECT_TRUE(register_physical_identity(r, PhysicalIdentity::actor(slot)).has_value());
  }
  return *t;
}

TEST(EngineIdentityRegistry, LateFuseWarningCue) {
  auto table = new_slot_table();
  CommonRegistry r = new_common_registry();
  tumbets(table, r, {{0, 1, 110, 100, 9}, {8, 2, 105, 100, 10}, {16, 3, 100, 104, 12}});
  // Selector 3 is refused as an error, which is different from a valid selector that finds no
  // candidate and gives an empty cue.
  EXPECT_EQ(late_fuse_warning_cue(3, 0, 0, 10, r, *table).error().message(),
            "The late-fuse warning selector is outside437cc0's three cases.");
  const auto cue = late_fuse_warning_cue(1, 100 << 16, 100 << 16, 10, r, *table).value();
  ASSERT_TRUE(cue.has_value());
  EXPECT_EQ(cue->team, 2u);  // distance 5; the category-12 body is not a candidate
  EXPECT_EQ(cue->sound, 48u);
  // The range is inclusive: the body 5 away is missed with range 4 and found with range 5.
  EXPECT_EQ(late_fuse_warning_cue(0, 100 << 16, 100 << 16, 4, r, *table).value(), std::nullopt);
  EXPECT_TRUE(late_fuse_warning_cue(0, 100 << 16, 100 << 16, 5, r, *table).value().has_value());
  std::uint64_t position = 0;
  // The search moves the caller's position to one past the match. Slot 8 has rank 1, so the
  // position becomes 2, and the same search again starts behind it and finds nothing.
  EXPECT_EQ(find_actor_identity(position, 8, r)->rank, 1u);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(find_actor_identity(position, 8, r), std::nullopt);
}

TEST(EngineIdentityRegistry, ControllerReply) {
  auto table = new_slot_table();
  CommonRegistry r = new_common_registry();
  tumbets(table, r, {{0, 1, 0, 0, 9}, {1, 1, 50, 0, 9}});
  EXPECT_EQ(collect_controller_reply_actors(1, 0, 0, r, *table).value(), 1u);
  tumbets(table, r, {{8, 2, 10, 0, 9}, {16, 3, 30, 0, 9}, {24, 4, 30, 0, 9}});
  // The actor of team 1 at 50 is passed over although it is the farthest. Of the other teams 30
  // beats 10, and team 4 is taken because it was registered after team 3 at the same distance.
  EXPECT_EQ(collect_controller_reply_actors(1, 0, 0, r, *table).value(), 4u);  // the later of equals
  // Only the body is removed; the registry still names actor 24. The walk reports that mismatch as
  // an error instead of skipping the identity.
  table->edit(24) = vacant_actor_slot();
  EXPECT_EQ(collect_controller_reply_actors(1, 0, 0, r, *table).error().message(),
            "The controller reply physical actor is absent.");
}

}  // namespace
}  // namespace zk::engine
