// The utility path of the principals' step (Skip Go and Surrender) on a prepared match with the
// engine's own inventory actions; the sprite table, the reply writers and the staged recovery are
// recording doubles.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/control_records.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/request_journal.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"

namespace zk::engine::principal_utility_test {
namespace {

using base::TextError;
using sim::MovementMode;

// Answers each lookup with an entry built from the requested sprite and phase, so no sprite id can
// make a step fail here and an error result has to come from elsewhere.
class AnySprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 0, 1, 8};
  }
};

class QuietReplies final : public InventoryServices {
 public:
  std::expected<void, TextError> push_controller_reply(RequestJournal&, const ActorTable&,
                                                       std::uint32_t) override {
    return {};
  }
  std::expected<void, TextError> push_surrender_reply(RequestJournal&, const ActorTable&,
                                                      std::uint32_t) override {
    return {};
  }
};

// Notes slots in call order and leaves the actor alone, so a movement mode seen after a step was
// not set by the recovery.
class RecordingRecovery final : public UtilityRecovery {
 public:
  std::vector<std::uint64_t> recovered;
  std::expected<void, TextError> recover_actor(std::uint64_t slot) override {
    recovered.push_back(slot);
    return {};
  }
};

// Positions in the descriptors list of UtilityWorld, not weapon ids: index 1 picks {kSkipGoWeapon,
// 11}, while the journal entries expected below carry 45 for it.
constexpr std::uint32_t kSkipGoIndex = 1;
constexpr std::uint32_t kSurrenderIndex = 2;
// Kept below the 5 s turn retreat set up in UtilityWorld, so a test can tell from retreat_ms which
// of the two values won.
constexpr std::int32_t kSkipGoRetreatMs = 3000;

// The context c holds raw pointers to sibling members and into the engine. Construct it in place,
// as the tests do; a moved-from world would leave c pointing at the old object.
struct UtilityWorld {
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  AnySprites sprites;
  QuietReplies replies;
  RecordingRecovery recovery;
  std::vector<InventoryWeaponDescriptor> descriptors{{1, 0}, {kSkipGoWeapon, 11}, {kSurrenderWeapon, 22}};
  // Indexed by weapon id, as is weapon_words, so an id used here must stay below 49. Entries not
  // filled in the constructor are zero.
  std::array<WeaponCapability, 49> capabilities{};
  std::array<std::int32_t, 49> weapon_words{};
  std::uint8_t changed = 0;
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  sim::MoverCollisionView view{};
  InventoryContext c;

  UtilityWorld() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    // Must follow the engine build, because this and the later context pointers aim at parts of
    // that engine.
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    capabilities[kSkipGoWeapon] = {kUtilityFamily, kSkipGoKind, 0};
    capabilities[kSurrenderWeapon] = {kUtilityFamily, kSurrenderKind, 0};
    weapon_words[kSkipGoWeapon] = kSkipGoRetreatMs;
    view.footprint = foot.view();
    c.actors = &actors;
    c.weapons = InventoryWeaponTable{descriptors, capabilities, weapon_words};
    c.sprites = &sprites;
    c.control = &engine->inventory;
    c.turn = &engine->turn;
    c.turn_words = &engine->turn_control;
    c.journal = &journal;
    c.changed = &changed;
    c.terrain = &engine->terrain;
    c.recovery_view = &view;
    c.services = &replies;
    c.slot = 0;
    c.now = 10000;
    engine->inventory.activated[0] = ActivityStamp{1, c.now};
    // Slot 0 (team 1, tumbet 1) owns the turn.
    engine->turn.owner_present = 1;
    engine->turn.owner_team = 1;
    // Matches the member in slot 0, which makes it the current actor; changing just this word to 2
    // takes that status away.
    engine->turn.owner_member = 1;
    engine->turn.phase = sim::TurnPhase::Active;
    engine->turn.retreat_seconds = 5;
    engine->inventory.active_tumbet[0] = 1;
  }
  ActorControls& controls() { return engine->inventory.actor_controls[0]; }
  // Puts the actor in the state the step reads: a weapon chosen by descriptor index and a movement
  // mode. The countdown in shooting.remaining is untouched, so tests that need one set it
  // themselves.
  void select(std::uint32_t index, MovementMode mode) {
    controls().selection_present = 1;
    controls().selected_weapon = index;
    engine->actors.edit(0).movement.mode = mode;
  }
  // Filters by kind, since the journal can also hold other entries, such as those a surrender adds
  // after its weapon use. Append order is kept.
  std::vector<JournalIndexEntry> uses() const {
    std::vector<JournalIndexEntry> found;
    for (const JournalIndexEntry& e : journal.index)
      if (e.kind == kWeaponUseEntryCode) found.push_back(e);
    return found;
  }
  MovementMode mode() const { return engine->actors[0].movement.mode; }
};

// Ticks one to three take remaining from 3 to 0 without a use; the fourth finds 0 and fires.
TEST(PrincipalUtility, CountdownOfThreeFiresInTheFourthTick) {
  UtilityWorld w;
  w.select(kSkipGoIndex, MovementMode::kToolFirstStage);
  w.controls().shooting.remaining = 3;
  for (int tick = 0; tick < 3; ++tick) {
    ASSERT_TRUE(utility_principal_step(w.c, w.recovery));
    EXPECT_TRUE(w.uses().empty());
  }
  EXPECT_EQ(w.controls().shooting.remaining, 0);
  // Copied before the firing tick, so the expected team and member do not depend on what that tick
  // does to the actor.
  const sim::MovementRecord m = w.engine->actors[0].movement;
  ASSERT_TRUE(utility_principal_step(w.c, w.recovery));
  EXPECT_EQ(w.uses(), (std::vector<JournalIndexEntry>{{0, kWeaponUseEntryCode, {m.team, m.member, 45}}}));
  EXPECT_EQ(w.recovery.recovered, (std::vector<std::uint64_t>{0}));
  // The current actor's retreat bound is at least the configured retreat (5 s over the 3 s word).
  EXPECT_EQ(w.engine->turn.retreat_ms, 5000);
  EXPECT_EQ(w.mode(), MovementMode::kIdle);
}

// With no countdown set the first call fires. Unlike Skip Go, which goes straight to idle,
// Surrender moves on to a second stage.
TEST(PrincipalUtility, SurrenderFiresIntoTheSecondPhase) {
  UtilityWorld w;
  w.select(kSurrenderIndex, MovementMode::kToolFirstStage);
  ASSERT_TRUE(utility_principal_step(w.c, w.recovery));
  const sim::MovementRecord& m = w.engine->actors[0].movement;
  EXPECT_EQ(w.uses(), (std::vector<JournalIndexEntry>{{0, kWeaponUseEntryCode, {m.team, m.member, 46}}}));
  EXPECT_EQ(w.controls().shooting.ammo_pending, 1);
  EXPECT_EQ(w.engine->inventory.surrendered[0], 1);
  EXPECT_EQ(w.mode(), MovementMode::kToolSecondStage);
}

TEST(PrincipalUtility, SkipGoUsesItsRetreatWord) {
  UtilityWorld w;
  w.select(kSkipGoIndex, MovementMode::kToolFirstStage);
  // Without current-actor status the 5 s bound does not apply, so retreat_ms ends at the weapon's
  // own 3000 instead of 5000.
  w.engine->turn.owner_member = 2;  // not the current actor
  ASSERT_TRUE(utility_principal_step(w.c, w.recovery));
  ASSERT_EQ(w.uses().size(), 1u);
  EXPECT_EQ(w.uses()[0].data[2], 45u);
  EXPECT_EQ(w.engine->turn.retreat_ms, kSkipGoRetreatMs);
}

// In the second stage a running countdown (2) holds the mode; at 0 the exit word chooses between
// the last stage (0) and idle (1). In the last stage the exit record decides: {46, 1, 2, 1, 0, 0}
// leads to mode 103, while changing its second word to 2 or its fourth to 0 gives idle.
TEST(PrincipalUtility, LaterPhases) {
  struct Case {
    MovementMode mode;
    std::int32_t remaining;
    std::uint32_t exit_word;
    ExitRecord exit;
    MovementMode after;
  };
  const Case cases[] = {
      {MovementMode::kToolSecondStage, 0, 0, {}, MovementMode::kToolLastStage},
      {MovementMode::kToolSecondStage, 0, 1, {}, MovementMode::kIdle},
      {MovementMode::kToolSecondStage, 2, 0, {}, MovementMode::kToolSecondStage},
      {MovementMode::kToolLastStage, 0, 0, {46, 1, 2, 1, 0, 0}, static_cast<MovementMode>(103)},
      {MovementMode::kToolLastStage, 0, 0, {46, 2, 2, 1, 0, 0}, MovementMode::kIdle},
      {MovementMode::kToolLastStage, 0, 0, {46, 1, 2, 0, 0, 0}, MovementMode::kIdle},
  };
  for (const Case& k : cases) {
    // A fresh world per case keeps the mode, journal and exit record of one row from leaking into
    // the next.
    UtilityWorld w;
    w.select(kSurrenderIndex, k.mode);
    w.controls().shooting.remaining = k.remaining;
    w.controls().exit = k.exit;
    w.engine->inventory.slot_words[0].utility_exit_word = k.exit_word;
    ASSERT_TRUE(utility_principal_step(w.c, w.recovery));
    EXPECT_EQ(w.mode(), k.after) << static_cast<int>(k.mode);
    // The weapon use belongs to the first stage; later stages must not journal it again.
    EXPECT_TRUE(w.uses().empty());
  }
}

TEST(PrincipalUtility, RefusedDetachedRequest) {
  UtilityWorld w;
  w.select(kSurrenderIndex, MovementMode::kToolFirstStage);
  // The append refuses at exactly 262,144 index records.
  w.journal.index.resize(kJournalIndexLimit);
  const auto result = utility_principal_step(w.c, w.recovery);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "movement session: invalid match detached request budget");
  // The append comes before the recovery, so a refused append must leave the actor unrecovered.
  EXPECT_TRUE(w.recovery.recovered.empty());
  // One record below the limit the weapon use is appended (the surrender's own entries after it
  // then find the journal full, which the engine tick's rollback takes care of).
  w.journal.index.resize(kJournalIndexLimit - 1);
  // A zero countdown lets this call fire at once. It also relies on the refused call having left
  // the actor in the first stage, as select is not repeated.
  w.controls().shooting.remaining = 0;
  (void)utility_principal_step(w.c, w.recovery);
  // From 262,143 records exactly one more fits. Finding the weapon use at the back shows it is
  // written ahead of the surrender's own entries.
  ASSERT_EQ(w.journal.index.size(), kJournalIndexLimit);
  EXPECT_EQ(w.journal.index.back().kind, kWeaponUseEntryCode);
}

}  // namespace
}  // namespace zk::engine::principal_utility_test
