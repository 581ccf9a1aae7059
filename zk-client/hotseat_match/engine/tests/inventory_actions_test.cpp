/*
 * Exercises the inventory actions on a real built match: charging ammunition, committing shots,
 * entering and leaving utility poses, retiring an actor, releasing or finishing a utility, and
 * settling it. The fixture points one context at the engine's own state and at recording doubles,
 * so a test changes a slot, calls one action and reads the result from the inventory, the turn,
 * the journal and the changed flag. Several tests copy the state first and compare it after a
 * refusal, because a failed action must leave nothing behind. The context's default actor is slot
 * 0, activated at the current time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine::inventory_actions_test {
namespace {

using base::TextError;
using sim::MovementMode;

// The resources' sprite table: every sprite exists, plays at rate 0 (its frame driven by the
// engine) and is recorded with the frame it was asked for.
class RecordingSprites final : public sim::MatchSpriteTable {
 public:
  // Holds the requests in call order, each with its frame, so a test can tell a pose asked for at
  // the aim's frame from one asked for at frame 0. An empty list shows that nothing was looked up.
  std::vector<std::pair<std::uint32_t, std::int32_t>> lookups;
  std::optional<std::uint32_t> missing;

  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    lookups.emplace_back(sprite, phase);
    // An empty optional does not equal any sprite number, so without a chosen sprite every lookup
    // succeeds. The request is recorded before this test, so a refused one is in the list too.
    if (missing == sprite)
      return std::unexpected(TextError("Match sprite " + std::to_string(sprite) + " is missing."));
    return sim::ProviderEntry{phase, sprite, 0, 1, 8};
  }
};

// The runtime's active-team claim, and the two reply writers recorded.
class RecordingServices final : public InventoryServices {
 public:
  std::vector<std::uint32_t> controller_replies;
  std::vector<std::uint32_t> surrender_replies;

  std::expected<void, TextError> push_controller_reply(RequestJournal&, const ActorTable&,
                                                       std::uint32_t team) override {
    // Records the team and leaves the journal alone, so the journal entries a test counts do not
    // come from the replies.
    controller_replies.push_back(team);
    return {};
  }
  std::expected<void, TextError> push_surrender_reply(RequestJournal&, const ActorTable&,
                                                      std::uint32_t team) override {
    surrender_replies.push_back(team);
    return {};
  }
};

// These are positions in the fixture's descriptor list, not weapon numbers. select() stores such a
// position, and the descriptor found there names the weapon whose capability and word are read.
constexpr std::uint32_t kBazookaIndex = 0;
constexpr std::uint32_t kSkipGoIndex = 1;
constexpr std::uint32_t kSurrenderIndex = 2;
constexpr std::int32_t kSkipGoRetreatMs = 3000;

// A match of two teams of three (slots 0..2 and 8..10) with the inventory actions wired to it.
struct Inventory {
  // The context holds plain pointers into this engine and into the members below it, so a fixture
  // must stay where it was built; a moved or copied one would still point at the old object.
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  RecordingSprites sprites;
  RecordingServices services;
  // The second values 11 and 22 have no other use in the fixture, so a checked selection that
  // returns one of them shows which descriptor was read.
  std::vector<InventoryWeaponDescriptor> descriptors{{1, 0}, {kSkipGoWeapon, 11}, {kSurrenderWeapon, 22}};
  std::array<WeaponCapability, 49> capabilities{};
  std::array<std::int32_t, 49> weapon_words{};
  std::uint8_t changed = 0;
  // Declared before the collision view, which looks into this plane without owning it.
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  sim::MoverCollisionView recovery{};
  InventoryContext c;

  Inventory() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    // ASSERT_TRUE cannot be used in a constructor, because it returns a value-less return from the
    // function.
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    capabilities[kSkipGoWeapon] = {kUtilityFamily, kSkipGoKind, 0};
    capabilities[kSurrenderWeapon] = {kUtilityFamily, kSurrenderKind, 0};
    // The surrender weapon keeps the word 0 of the empty array, so just the skip go has a retreat
    // time.
    weapon_words[kSkipGoWeapon] = kSkipGoRetreatMs;
    recovery.footprint = foot.view();
    c.actors = &actors;
    c.weapons = InventoryWeaponTable{descriptors, capabilities, weapon_words};
    c.sprites = &sprites;
    c.control = &engine->inventory;
    c.turn = &engine->turn;
    c.turn_words = &engine->turn_control;
    c.journal = &journal;
    c.changed = &changed;
    c.terrain = &engine->terrain;
    c.recovery_view = &recovery;
    c.services = &services;
    c.slot = 0;
    c.now = 10000;
    // The activation time equals the current time, so a retirement accounts 0 seconds unless a
    // test moves the stamp. Without a present stamp a retirement is refused.
    inventory().activated[0] = ActivityStamp{1, c.now};
  }
  EngineInventory& inventory() { return engine->inventory; }
  ActorControls& controls(std::uint64_t s = 0) { return engine->inventory.actor_controls[s]; }
  InventorySlotWords& words(std::uint64_t s = 0) { return engine->inventory.slot_words[s]; }
  const sim::MatchActorSlot& slot(std::uint64_t s = 0) const { return engine->actors[s]; }
  void select(std::uint32_t index, std::uint64_t s = 0) {
    // The index alone is not enough: without this flag the slot counts as having no selection,
    // whatever index it holds.
    controls(s).selection_present = 1;
    controls(s).selected_weapon = index;
  }
  // Changes the mode and nothing else. The playing sprite and the queue stay as they are, so
  // whatever is queued afterwards comes from the action under test.
  void set_mode(MovementMode mode, std::uint64_t s = 0) { engine->actors.edit(s).movement.mode = mode; }
  std::vector<JournalIndexEntry> entries(std::uint32_t code) const {
    std::vector<JournalIndexEntry> found;
    for (const JournalIndexEntry& e : journal.index)
      if (e.kind == code) found.push_back(e);
    return found;
  }
  // The sprites queued behind the one that plays.
  std::vector<std::uint32_t> queued(std::uint64_t s = 0) const {
    const sim::ProviderQueue& q = slot(s).movement.provider;
    std::vector<std::uint32_t> sprites_queued;
    for (std::uint32_t i = q.queue_read; i != q.queue_write; i = (i + 1) % sim::kProviderQueueSlots)
      sprites_queued.push_back(q.queue[i].sprite);
    return sprites_queued;
  }
  // The current turn belongs to slot 0 (team 1, tumbet 1), which plays.
  void own_turn() {
    engine->turn.owner_present = 1;
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 1;
    engine->turn.phase = sim::TurnPhase::Active;
    // These four fields are set to values other than 0 so that a test can see them cleared when
    // the turn ends.
    engine->turn.retreat_left_ms = 2000;
    engine->turn.retreat_ended = 1;
    engine->turn_control.shooting_acknowledgement = 1;
    engine->turn_control.controls_ended = 1;
    inventory().active_tumbet[0] = 1;
  }
};

// Team 1's selected weapon slot 5 is weapon column 7.
void arm_team_weapon(EngineInventory& inventory, std::int32_t count) {
  // The charge follows three steps: the team's entry names weapon slot 5, that entry names column
  // 7, and the count lies in ammo[7] under the team's index, 0 for team 1.
  inventory.team_weapon[0] = 5;
  inventory.weapons[5] = InventoryWeapon{1, 7};
  inventory.ammo[7][0] = count;
}

TEST(EngineInventoryActions, PendingAmmunitionIsChargedByTheOneChargeRule) {
  struct Case {
    std::uint8_t pending;
    std::int32_t before;
    std::int32_t after;
  };
  // 0 stays 0: a spent weapon never becomes unlimited.
  const Case cases[] = {{1, 3, 2}, {1, 1, 0}, {1, 0, 0}, {1, -1, -1}, {0, 3, 3}};
  for (const Case& k : cases) {
    EngineInventory inventory{};
    arm_team_weapon(inventory, k.before);
    // Slot 2 is the third slot of team 1, so the charge falls on team index 0, the one armed
    // above.
    inventory.actor_controls[2].shooting.ammo_pending = k.pending;
    consume_pending_ammo(inventory, 2);
    EXPECT_EQ(inventory.ammo[7][0], k.after) << k.before;
    // The flag is cleared in every case, even when the count is spent or unlimited, so one shot
    // cannot be charged twice.
    EXPECT_EQ(inventory.actor_controls[2].shooting.ammo_pending, 0);
  }
  // Another team's slot charges that team's selection; an absent weapon entry charges nothing.
  EngineInventory inventory{};
  arm_team_weapon(inventory, 3);
  // The entry still names column 7, so it is the present flag that stops the charge. The pending
  // flag is used up all the same.
  inventory.weapons[5].present = 0;
  inventory.actor_controls[0].shooting.ammo_pending = 1;
  consume_pending_ammo(inventory, 0);
  EXPECT_EQ(inventory.ammo[7][0], 3);
  EXPECT_EQ(inventory.actor_controls[0].shooting.ammo_pending, 0);
}

TEST(EngineInventoryActions, ClaimingTheActiveTeamClearsOnlyItsEntry) {
  EngineInventory inventory{};
  inventory.active_tumbet = {1, 2, 3, 4, 5, 6};
  const auto claimed = claim_active_team_index(inventory, 3);
  ASSERT_TRUE(claimed.has_value());
  // Teams count from 1 and the result from 0: team 3 gives index 2, and just that entry is
  // cleared.
  EXPECT_EQ(*claimed, 2u);
  EXPECT_EQ(inventory.active_tumbet, (decltype(inventory.active_tumbet){1, 2, 0, 4, 5, 6}));
  // The values next to the valid teams 1 to 6. A refusal must not have cleared an entry, which the
  // last comparison confirms.
  for (const std::uint32_t team : {0u, 7u}) {
    const auto refused = claim_active_team_index(inventory, team);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), MovementSessionError::invalid(kInventoryActiveTeamLabel));
  }
  EXPECT_EQ(inventory.active_tumbet, (decltype(inventory.active_tumbet){1, 2, 0, 4, 5, 6}));
}

TEST(EngineInventoryActionsDeathTest, SlotAndAmmunitionColumnOutOfRangeAreBrokenInvariants) {
  EngineInventory inventory{};
  // Actor slots run from 0 to 47. A slot out of range ends the process here instead of returning
  // an error, because the caller has to have checked it.
  EXPECT_DEATH(consume_pending_ammo(inventory, 48), "pending ammunition actor slot");
  arm_team_weapon(inventory, 3);
  // There are 49 ammunition columns, so 48 is the last one. The pending flag set below is what
  // makes the call charge a column.
  inventory.weapons[5].weapon_index = 49;
  inventory.actor_controls[0].shooting.ammo_pending = 1;
  EXPECT_DEATH(consume_pending_ammo(inventory, 0), "checked ammunition column");
}

TEST(EngineInventoryActions, UtilitySelectionIsCheckedStepByStep) {
  Inventory t;
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kUtilitySelectionLostText);
  // Position 7 lies outside the three descriptors. There is a selection now, so the failure moves
  // on to the next step and has another text.
  t.select(7);
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kUtilityCapabilityLostText);
  t.select(kBazookaIndex);
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kNotUtilityText);
  t.select(kSkipGoIndex);
  // The result holds the retreat time, the descriptor's second value and a last word that is 0 for
  // the skip go and 1 for the surrender.
  EXPECT_EQ(check_utility_selection(t.c), (UtilitySelection{kSkipGoRetreatMs, 11, 0}));
  t.select(kSurrenderIndex);
  EXPECT_EQ(check_utility_selection(t.c), (UtilitySelection{0, 22, 1}));
  t.capabilities[kSurrenderWeapon].value = 1;
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kUtilityDescriptorChangedText);
  // The family still says utility, but the kind belongs to the other weapon. Weapon and kind have
  // to agree, or a surrender could be run as a skip go.
  t.capabilities[kSurrenderWeapon] = {kUtilityFamily, kSkipGoKind, 0};
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kUtilityDescriptorChangedText);
  // A slot past the last one gets the same answer as a slot without a selection and does not end
  // the process as a charge would.
  t.c.slot = 48;
  EXPECT_EQ(check_utility_selection(t.c).error().message(), kUtilitySelectionLostText);
}

TEST(EngineInventoryActions, ClearingWithoutAPendingShotDoesNothing) {
  Inventory t;
  arm_team_weapon(t.inventory(), 3);
  const std::size_t entries = t.journal.index.size();
  // The team is armed but the slot has no pending flag, so the call succeeds without a charge, a
  // journal entry or a change mark.
  ASSERT_TRUE(clear_pending_shot(t.c).has_value());
  EXPECT_EQ(t.journal.index.size(), entries);
  EXPECT_EQ(t.changed, 0);
  EXPECT_EQ(t.inventory().ammo[7][0], 3);
}

TEST(EngineInventoryActions, ClearingAPendingShotChargesItAndCommitsTheShot) {
  Inventory t;
  arm_team_weapon(t.inventory(), 3);
  ActorControls& a = t.controls();
  // Word 17 identifies the use; one use is made out of a limit of one. The word has to reach the
  // journal entry before the record is cleared, which the entry's third value confirms below.
  a.exit = ExitRecord{17, 1, 1, 1, 0, 0};
  a.shooting.ammo_pending = 1;
  a.shooting.phase = 3;
  a.shooting.remaining = 9;
  ASSERT_TRUE(clear_pending_shot(t.c).has_value());
  EXPECT_EQ(t.inventory().ammo[7][0], 2);
  EXPECT_EQ(a.shooting.ammo_pending, 0);
  EXPECT_EQ(a.exit.exit_word, 0u);
  EXPECT_EQ(a.exit.exit_count, 0);
  EXPECT_EQ(a.exit.exit_limit, 0);
  EXPECT_EQ(a.shooting.phase, 0);
  EXPECT_EQ(a.shooting.remaining, 0);
  const auto shots = t.entries(kShotCommittedEntry);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0], (JournalIndexEntry{
                          0, kShotCommittedEntry, {t.slot().movement.team, t.slot().movement.member, 17}}));
  EXPECT_EQ(t.changed, 1);
}

TEST(EngineInventoryActions, AShotTheJournalCannotTakeIsRefusedWithoutTrace) {
  Inventory t;
  arm_team_weapon(t.inventory(), 3);
  t.controls().exit.exit_word = 17;
  t.controls().shooting.ammo_pending = 1;
  // Writes out the requests that the slots still hold, so that the refusal below comes from the
  // shot finding no room and not from older requests.
  ASSERT_TRUE(flush_actor_requests(t.journal, t.actors).has_value());
  t.journal.index.resize(kJournalIndexLimit);
  const EngineInventory inventory = t.inventory();
  const auto result = clear_pending_shot(t.c);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kDetachedRequestBudgetText);
  // The charge of 3 to 2 and the clearing of the exit word must not remain when the journal
  // refuses the entry; otherwise ammunition would be lost without a shot on record.
  EXPECT_EQ(t.inventory(), inventory);
  EXPECT_EQ(t.journal.index.size(), kJournalIndexLimit);
  EXPECT_EQ(t.changed, 0);
}

TEST(EngineInventoryActions, EnteringTheUtilityPoseFromIdlePlaysTheEnteringSpriteFirst) {
  Inventory t;
  t.select(kSkipGoIndex);
  ASSERT_EQ(t.slot().movement.mode, MovementMode::kIdle);
  ASSERT_TRUE(enter_utility_mode(t.c, MovementMode::kAiming).has_value());
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kAiming);
  // The entering sprite has to stand before the pose, as the queue plays in order and the pose is
  // what the actor then holds.
  EXPECT_EQ(t.queued(), (std::vector<std::uint32_t>{kSkipGoEnterSprite, kSkipGoPoseSprite}));
  EXPECT_EQ(t.controls().shooting.phase, 0);

  // From another mode only the pose is queued; coming back from letting go, nothing.
  Inventory s;
  s.select(kSurrenderIndex);
  s.set_mode(MovementMode::kWalking);
  ASSERT_TRUE(enter_utility_mode(s.c, MovementMode::kAiming).has_value());
  EXPECT_EQ(s.sprites.lookups,
            (std::vector<std::pair<std::uint32_t, std::int32_t>>{{kSurrenderPoseSprite, 0}}));
  // The earlier lookup has to be forgotten first, so that the empty list below speaks for the
  // second call alone.
  s.sprites.lookups.clear();
  s.set_mode(MovementMode::kToolLastStage);
  ASSERT_TRUE(enter_utility_mode(s.c, MovementMode::kAiming).has_value());
  EXPECT_TRUE(s.sprites.lookups.empty());
}

TEST(EngineInventoryActions, TheUseModesSetTheAimingPhase) {
  struct Case {
    MovementMode mode;
    std::uint8_t phase;
    std::int32_t remaining;
  };
  // Each use stage has its own phase, and only the first starts a countdown, of 1. Going back to
  // aiming resets both values to 0.
  const Case cases[] = {{MovementMode::kToolFirstStage, 2, 1},
                        {MovementMode::kToolSecondStage, 3, 0},
                        {MovementMode::kToolLastStage, 4, 0},
                        {MovementMode::kAiming, 0, 0}};
  for (const Case& k : cases) {
    Inventory t;
    t.select(kSkipGoIndex);
    t.set_mode(MovementMode::kAiming);
    // The leftover 7 shows that the countdown is overwritten in every case, also where the new
    // value is 0.
    t.controls().shooting.remaining = 7;
    ASSERT_TRUE(enter_utility_mode(t.c, k.mode).has_value());
    EXPECT_EQ(t.slot().movement.mode, k.mode);
    EXPECT_EQ(t.controls().shooting.phase, k.phase);
    EXPECT_EQ(t.controls().shooting.remaining, k.remaining);
  }
}

TEST(EngineInventoryActions, FiringThePoseFollowsTheAim) {
  // Not yet showing the pose: it is queued at the aim's frame.
  Inventory t;
  t.select(kSkipGoIndex);
  t.set_mode(MovementMode::kAiming);
  t.controls().shooting.aim = 20000;
  ASSERT_TRUE(enter_utility_mode(t.c, MovementMode::kToolFirstStage).has_value());
  EXPECT_EQ(t.sprites.lookups,
            (std::vector<std::pair<std::uint32_t, std::int32_t>>{{kSkipGoPoseSprite, 20000}}));

  // Already showing it with its frame unlocked: nothing queued, the frame set to the aim.
  Inventory s;
  s.select(kSkipGoIndex);
  s.set_mode(MovementMode::kAiming);
  s.controls().shooting.aim = 20000;
  // The entry starts at phase 0 and its rate is 0, so the 20000 found afterwards can only have
  // been set from the aim.
  s.engine->actors.edit(0).movement.provider.current = sim::ProviderEntry{0, kSkipGoPoseSprite, 0, 1, 8};
  ASSERT_TRUE(enter_utility_mode(s.c, MovementMode::kToolFirstStage).has_value());
  EXPECT_TRUE(s.sprites.lookups.empty());
  EXPECT_EQ(s.slot().movement.provider.current.phase, 20000);
}

TEST(EngineInventoryActions, LeavingAFinishedUseForIdleCommitsItsShot) {
  Inventory t;
  t.select(kSkipGoIndex);
  t.set_mode(MovementMode::kToolFirstStage);
  // One use out of a limit of one: the use is finished, and leaving the stage for idle commits it
  // under the weapon's number.
  t.controls().exit = ExitRecord{kSkipGoWeapon, 1, 1, 1, 0, 0};
  ASSERT_TRUE(enter_utility_mode(t.c, MovementMode::kIdle).has_value());
  ASSERT_EQ(t.entries(kShotCommittedEntry).size(), 1u);
  EXPECT_EQ(t.entries(kShotCommittedEntry)[0].data[2], kSkipGoWeapon);
  EXPECT_EQ(t.changed, 1);

  // A use with uses left, or one with its action word set, stays pending.
  Inventory s;
  s.select(kSkipGoIndex);
  s.set_mode(MovementMode::kToolFirstStage);
  s.controls().exit = ExitRecord{kSkipGoWeapon, 1, 2, 1, 0, 0};
  ASSERT_TRUE(enter_utility_mode(s.c, MovementMode::kIdle).has_value());
  EXPECT_TRUE(s.entries(kShotCommittedEntry).empty());
  s.controls().exit.exit_limit = 1;
  // The limit was lowered to 1 just above, so the use now counts as finished and the action word
  // is the one thing that keeps it pending.
  s.words().action_word = 1;
  // The first call already left the actor idle, so it has to be put back into the use stage before
  // it can leave it again.
  s.set_mode(MovementMode::kToolFirstStage);
  ASSERT_TRUE(enter_utility_mode(s.c, MovementMode::kIdle).has_value());
  EXPECT_TRUE(s.entries(kShotCommittedEntry).empty());
}

TEST(EngineInventoryActions, AFailedSpriteLookupLeavesTheActorAsItWas) {
  Inventory t;
  t.select(kSkipGoIndex);
  // From idle two sprites are needed, the entering one and the pose. The second one fails here,
  // and the first must not stay queued.
  t.sprites.missing = kSkipGoPoseSprite;
  const sim::MatchActorSlot before = t.slot();
  const auto result = enter_utility_mode(t.c, MovementMode::kAiming);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Match sprite 285 is missing.");
  EXPECT_EQ(t.slot(), before);
}

TEST(EngineInventoryActions, ReturningToIdleKeepsTheCountdown) {
  // Without a utility selected the actor takes its idle pose.
  Inventory t;
  t.set_mode(MovementMode::kAiming);
  t.controls().shooting.phase = 2;
  t.controls().shooting.remaining = 9;
  ASSERT_TRUE(return_actor_to_idle(t.c).has_value());
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(t.controls().shooting.phase, 0);
  // This is where the return differs from entering a mode: the phase goes to 0, but the countdown
  // of 9 survives, whereas enter_utility_mode() would overwrite it.
  EXPECT_EQ(t.controls().shooting.remaining, 9);

  // With one it leaves the utility's pose the same way.
  Inventory s;
  s.select(kSurrenderIndex);
  s.set_mode(MovementMode::kToolSecondStage);
  s.controls().shooting.remaining = 9;
  ASSERT_TRUE(return_actor_to_idle(s.c).has_value());
  EXPECT_EQ(s.slot().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(s.controls().shooting.remaining, 9);

  Inventory v;
  // The teams have three members, so slots 0 to 2 are filled and 3 is the first empty one.
  v.c.slot = 3;  // a vacant slot
  EXPECT_EQ(return_actor_to_idle(v.c).error().message(), session_text(actor_slot_error()).message());
}

TEST(EngineInventoryActions, RetirementAccountsTheActiveSecondsRoundedUp) {
  struct Case {
    std::int64_t since_stamp;
    std::uint32_t accounted;
  };
  // A stamp after the current time truncates toward zero: -1,500 + 999 gives 0, -2,500 + 999 gives -1.
  const Case cases[] = {{1500, 2}, {1000, 1}, {1001, 2}, {0, 0}, {1, 1}, {-1500, 0}, {-2500, 0xFFFFFFFFu}};
  // The milliseconds are rounded up by adding 999 and dividing by 1000 as a signed number: 1000
  // gives 1999 and so 1, 1001 gives 2000 and so 2. The last case stores -1 in an unsigned word,
  // hence 0xFFFFFFFF.
  for (const Case& k : cases) {
    Inventory t;
    t.inventory().activated[0] = ActivityStamp{1, static_cast<std::uint32_t>(t.c.now - k.since_stamp)};
    ASSERT_TRUE(retire_inventory_actor(t.c).has_value()) << k.since_stamp;
    EXPECT_EQ(t.inventory().accounting[0], k.accounted) << k.since_stamp;
    EXPECT_EQ(t.inventory().retired[0], (ActivityStamp{1, t.c.now}));
  }
  // The subtraction wraps: a stamp just before the clock wrapped still counts the time since.
  Inventory w;
  w.c.now = 500;
  // The stamp lies 1000 ms before the clock wraps to 0 and the current time 500 ms after it. The
  // difference is 1500 ms, which is accounted as 2 seconds.
  w.inventory().activated[0] = ActivityStamp{1, 0xFFFFFFFFu - 999};
  ASSERT_TRUE(retire_inventory_actor(w.c).has_value());
  EXPECT_EQ(w.inventory().accounting[0], 2u);
}

TEST(EngineInventoryActions, RetirementEndsTheActorsUse) {
  Inventory t;
  t.controls().exit = ExitRecord{0, 0, 0, 1, 0, 0};
  t.words().controlled = 1;
  t.words().rope_release = 1;
  t.words().rope_active = 1;
  t.words().retirement_word = 5;
  t.inventory().active_tumbet[0] = 1;
  ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
  const ActorControls& a = t.controls();
  // Counts of -1 are the sign of a retired actor. Later tests read this field to tell whether a
  // retirement took place.
  EXPECT_EQ(a.exit.exit_count, -1);
  EXPECT_EQ(a.exit.exit_limit, -1);
  EXPECT_EQ(a.exit.exit_flag, 0u);
  EXPECT_EQ(t.words().controlled, 0u);
  EXPECT_EQ(t.words().rope_release, 0u);
  EXPECT_EQ(t.words().rope_active, 0u);
  EXPECT_EQ(t.words().retirement_word, 0u);
  EXPECT_EQ(a.actor_draw[2], 0x10000u);
  EXPECT_EQ(a.actor_draw[3], 0u);
  // The retired actor was the one its team was playing, so the team is left without an active
  // tumbet.
  EXPECT_EQ(t.inventory().active_tumbet[0], 0u);
  // Nothing was in use, so no shot is committed.
  EXPECT_TRUE(t.entries(kShotCommittedEntry).empty());
  EXPECT_EQ(t.changed, 0);
}

TEST(EngineInventoryActions, RetirementClosesAStartedMeleeUseAndCommitsIt) {
  Inventory t;
  arm_team_weapon(t.inventory(), 3);
  // One melee use has been made. Retiring closes the record at phase 5, and this alone is reason
  // enough to commit the shot, although the exit record counts no use.
  t.controls().melee = MeleeState{1, 4, 0, 0};
  t.controls().exit.exit_word = 28;
  t.controls().shooting.ammo_pending = 1;
  t.words().action_word = 3;
  ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
  EXPECT_EQ(t.controls().melee.phase, 5);
  EXPECT_EQ(t.controls().melee.remaining, 0);
  EXPECT_EQ(t.words().action_word, 0u);
  // The commit also charges the pending ammunition, as clear_pending_shot() does: 3 becomes 2.
  EXPECT_EQ(t.inventory().ammo[7][0], 2);
  const auto shots = t.entries(kShotCommittedEntry);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].data[2], 28u);
  EXPECT_EQ(t.changed, 1);
}

TEST(EngineInventoryActions, RetirementClosesOnlyUsedRecordsThatAreReady) {
  struct Case {
    FirearmState firearm;
    TerrainToolState tool;
    bool committed;
  };
  // The first case has a used firearm at phase 0 and the second a used terrain tool at phase 0;
  // either leads to a commit. In the third both were used but stand at phases 2 and 3, so they are
  // not ready and stay as they are.
  const Case cases[] = {{FirearmState{1, 1, 3, 5, 40, 0}, TerrainToolState{}, true},
                        {FirearmState{0, 0, 0, 0, 0, 0}, TerrainToolState{2, 6, 0, 1}, true},
                        {FirearmState{1, 1, 3, 5, 40, 2}, TerrainToolState{1, 6, 3, 1}, false}};
  for (const Case& k : cases) {
    Inventory t;
    t.controls().firearm = k.firearm;
    t.controls().terrain_tool = k.tool;
    t.controls().loop = 1;
    ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
    const ActorControls& a = t.controls();
    // Spells out the rule under test: a record is closed when it stands at phase 0 and has been
    // used. The firearm closes at phase 4, the terrain tool at 5.
    if (k.firearm.phase == 0 && k.firearm.actions_used > 0) {
      EXPECT_EQ(a.firearm.phase, 4);
      EXPECT_EQ(a.firearm.remaining, 0);
      EXPECT_EQ(a.firearm.repeat_remaining_ms, 0);
      // The loop flag goes with the firearm; a case that closes the terrain tool alone does not
      // check it.
      EXPECT_EQ(a.loop, 0);
    } else {
      EXPECT_EQ(a.firearm, k.firearm);
    }
    if (k.tool.phase == 0 && k.tool.actions_used > 0) {
      EXPECT_EQ(a.terrain_tool.phase, 5);
      EXPECT_EQ(a.terrain_tool.remaining, 0);
    } else {
      EXPECT_EQ(a.terrain_tool, k.tool);
    }
    EXPECT_EQ(t.entries(kShotCommittedEntry).size(), k.committed ? 1u : 0u);
  }
}

TEST(EngineInventoryActions, RetirementLeavesReadyRecordsWhoseSignedCountIsNotPositive) {
  // The firearm's and the melee's counts are signed: read as unsigned, -1 and the lowest count would
  // pass for many uses and close the records.
  for (const std::int32_t used : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(used);
    Inventory t;
    // Apart from the count, both records equal those that the two tests above see closed, so the
    // count is the one thing that can keep them open.
    t.controls().firearm = FirearmState{used, 1, 3, 5, 40, 0};
    t.controls().melee = MeleeState{used, 4, 0, 0};
    t.controls().loop = 1;
    ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
    EXPECT_EQ(t.controls().firearm, (FirearmState{used, 1, 3, 5, 40, 0}));
    EXPECT_EQ(t.controls().melee, (MeleeState{used, 4, 0, 0}));
    EXPECT_EQ(t.controls().loop, 1);
    EXPECT_TRUE(t.entries(kShotCommittedEntry).empty());
  }
}

TEST(EngineInventoryActions, RetirementPutsAnUncommittedUseAway) {
  Inventory t;
  t.set_mode(MovementMode::kToolFirstStage);
  t.controls().exit.exit_word = 9;
  // A fill value that is not 0 makes it visible which bytes are cleared: 12 to 15, and none of the
  // other 16.
  t.inventory().rope[0].fill(0xAB);
  ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(t.controls().exit.exit_word, 0u);
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_EQ(t.inventory().rope[0][i], (i >= 12 && i < 16) ? 0 : 0xAB) << i;
  // The exit word 9 is dropped without an entry, because no weapon record shows a use that was
  // made.
  EXPECT_TRUE(t.entries(kShotCommittedEntry).empty());

  // An aiming actor returns to idle even without a use.
  Inventory s;
  s.set_mode(MovementMode::kAiming);
  ASSERT_TRUE(retire_inventory_actor(s.c).has_value());
  EXPECT_EQ(s.slot().movement.mode, MovementMode::kIdle);
}

TEST(EngineInventoryActions, RetirementReleasesTheTeamsSelectionPause) {
  Inventory t;
  t.engine->turn_control.selection.a8[0] = 500;
  t.engine->turn_control.selection.controller_blocked = 1;
  // The value under index 1 belongs to another team and must survive the retirement of an actor of
  // team 1.
  t.engine->turn_control.selection.a8[1] = 700;
  ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
  EXPECT_EQ(t.engine->turn_control.selection.a8[0], 0u);
  EXPECT_EQ(t.engine->turn_control.selection.a8[1], 700u);
  EXPECT_EQ(t.engine->turn_control.selection.controller_blocked, 0);
  EXPECT_EQ(t.entries(kSelectionPauseEndsEntry),
            (std::vector<JournalIndexEntry>{{0, kSelectionPauseEndsEntry, {0, 0, 0}}}));
}

TEST(EngineInventoryActions, RetirementCopiesTheTeamsSurrenderFlag) {
  Inventory t;
  t.inventory().surrendered[0] = 1;
  ASSERT_TRUE(retire_inventory_actor(t.c).has_value());
  // The flag is kept per team and copied into the retired slot's own words, so later readers of
  // the slot find it there.
  EXPECT_EQ(t.words().team_surrendered, 1u);
}

TEST(EngineInventoryActions, ARefusedRetirementLeavesNoTrace) {
  struct Case {
    std::string name;
    std::uint64_t slot;
    bool stamp;
    bool virtual_actor;
    std::string_view text;
  };
  const std::string slot_text = session_text(actor_slot_error()).message();
  // Each case breaks one condition and keeps the others. Slot 48 is stopped by the owner check of
  // the selection pause, before the slot is looked up; the last case has a valid stamp, so its
  // refusal comes from the absent staged terrain.
  const Case cases[] = {{"above 47", 48, true, false, kSelectionPauseOwnerText},
                        {"vacant", 3, true, false, slot_text},
                        {"no activation stamp", 0, false, false, kAccountingStampText},
                        {"virtual without staged terrain", 0, true, true, kVirtualRecoveryText}};
  for (const Case& k : cases) {
    Inventory t;
    // This pause, the started melee use and the active tumbet are things a retirement would
    // change. They make a partly done retirement show up in the comparisons below.
    t.engine->turn_control.selection.a8[0] = 500;
    t.controls().melee = MeleeState{1, 4, 0, 0};
    t.inventory().activated[0].present = k.stamp ? 1 : 0;
    t.inventory().active_tumbet[0] = 1;
    t.words().virtual_word = k.virtual_actor ? 1 : 0;
    t.c.slot = k.slot;
    const EngineInventory inventory = t.inventory();
    const TurnControlWords words = t.engine->turn_control;
    const std::size_t entries = t.journal.index.size();
    // This reads slot 0 whatever slot the context names, so it checks that a refusal for slot 48
    // or 3 did not touch slot 0 instead.
    const sim::MatchActorSlot before = t.slot();
    const auto result = retire_inventory_actor(t.c);
    ASSERT_FALSE(result.has_value()) << k.name;
    EXPECT_EQ(result.error().message(), k.text) << k.name;
    EXPECT_EQ(t.inventory(), inventory) << k.name;
    EXPECT_EQ(t.engine->turn_control, words) << k.name;
    EXPECT_EQ(t.journal.index.size(), entries) << k.name;
    EXPECT_EQ(t.slot(), before) << k.name;
    EXPECT_EQ(t.changed, 0) << k.name;
  }
}

TEST(EngineInventoryActions, AVirtualActorIsRecoveredOnTheStagedTerrain) {
  Inventory t;
  t.words().virtual_word = 1;
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(t.engine->terrain);
  // A copy of the engine's plane over its valid length. The context receives a view of it, so the
  // vector has to live until the retirement returns.
  const std::vector<std::uint8_t> staged(layout.plane.data, layout.plane.data + layout.plane.valid_len);
  t.c.staged_terrain = std::span<const std::uint8_t>(staged);
  const auto result = retire_inventory_actor(t.c);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  // A virtual actor does not end in idle: the recovery puts it into a fall.
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kFastFall);
}

TEST(EngineInventoryActions, ReleasingTheUtilityEndsTheTurn) {
  Inventory t;
  t.own_turn();
  t.select(kSkipGoIndex);
  arm_team_weapon(t.inventory(), 3);
  t.controls().shooting.ammo_pending = 1;
  ASSERT_TRUE(release_utility_selection(t.c).has_value());
  EXPECT_EQ(t.engine->turn.owner_present, 0);
  EXPECT_EQ(t.engine->turn.phase, sim::TurnPhase::TurnOver);
  EXPECT_EQ(t.engine->turn.retreat_left_ms, 0);
  EXPECT_EQ(t.engine->turn.retreat_ended, 0);
  EXPECT_EQ(t.engine->turn_control.shooting_acknowledgement, 0);
  EXPECT_EQ(t.engine->turn_control.controls_ended, 0);
  EXPECT_EQ(t.inventory().team_weapon[0], 0);
  // The charge finds its column through the team's weapon entry, which is 0 afterwards. It
  // therefore has to happen before that entry is cleared.
  EXPECT_EQ(t.inventory().ammo[7][0], 2);
  EXPECT_EQ(t.controls().exit.exit_count, -1);  // retired
}

TEST(EngineInventoryActions, ReleasingActsOnlyForTheActiveActorHoldingAUtility) {
  struct Case {
    std::string name;
    std::uint64_t slot;
    std::uint32_t weapon;
    std::uint32_t active_tumbet;
  };
  // The first case holds a utility but is not the turn's actor, the second is the actor without a
  // utility, and in the third the team plays another member. Each misses one condition, and a
  // release that does not apply is a success without effect.
  const Case cases[] = {{"another slot", 1, kSkipGoIndex, 1},
                        {"no utility", 0, kBazookaIndex, 1},
                        {"the team plays another member", 0, kSkipGoIndex, 2}};
  for (const Case& k : cases) {
    Inventory t;
    t.own_turn();
    t.select(k.weapon, k.slot);
    t.inventory().active_tumbet[0] = k.active_tumbet;
    t.c.slot = k.slot;
    const EngineInventory inventory = t.inventory();
    ASSERT_TRUE(release_utility_selection(t.c).has_value()) << k.name;
    EXPECT_EQ(t.inventory(), inventory) << k.name;
    EXPECT_EQ(t.engine->turn.owner_present, 1) << k.name;
  }
  Inventory idle;
  idle.select(kSkipGoIndex);
  ASSERT_TRUE(release_utility_selection(idle.c).has_value());
  // Without own_turn() nothing is released. The count stays at 0, where a retirement would have
  // set it to -1.
  EXPECT_EQ(idle.controls().exit.exit_count, 0);
}

TEST(EngineInventoryActions, ASkipGoAddsSevenSecondsAndEndsTheTurn) {
  Inventory t;
  t.own_turn();
  t.select(kSkipGoIndex);
  t.set_mode(MovementMode::kToolFirstStage);
  t.inventory().accounting[0] = 30;
  ASSERT_TRUE(finish_utility_action(t.c, UtilityAction::SkipGo).has_value());
  EXPECT_EQ(t.inventory().accounting[0], 37u);  // retired at its activation time: 0 + 7
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kIdle);
  EXPECT_EQ(t.entries(kSkipGoEntry), (std::vector<JournalIndexEntry>{{0, kSkipGoEntry, {1, 0, 0}}}));
  // The controller reply is pushed once, for the team that skipped, because no attack has been
  // made in this turn.
  EXPECT_EQ(t.services.controller_replies, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(t.engine->turn.owner_present, 0);
  EXPECT_EQ(t.engine->turn.phase, sim::TurnPhase::TurnOver);
  EXPECT_EQ(t.words().utility_done, 1u);
  EXPECT_EQ(t.inventory().surrendered[0], 0);
}

TEST(EngineInventoryActions, ASkipGoAfterAnAttackPushesNoControllerReply) {
  Inventory t;
  t.own_turn();
  // This flag suppresses the controller reply and nothing else checked here: the seven seconds are
  // still added to the 0 of the retirement.
  t.engine->turn.turn_start_flag = 1;
  t.select(kSkipGoIndex);
  ASSERT_TRUE(finish_utility_action(t.c, UtilityAction::SkipGo).has_value());
  EXPECT_TRUE(t.services.controller_replies.empty());
  EXPECT_EQ(t.inventory().accounting[0], 7u);
}

TEST(EngineInventoryActions, ASurrenderMarksTheTeamAndRepliesOnce) {
  Inventory t;
  t.own_turn();
  t.select(kSurrenderIndex);
  t.set_mode(MovementMode::kToolFirstStage);
  ASSERT_TRUE(finish_utility_action(t.c, UtilityAction::Surrender).has_value());
  EXPECT_EQ(t.inventory().surrendered[0], 1);
  EXPECT_EQ(t.words().team_surrendered, 1u);
  // A surrender adds no seconds, unlike the skip go, and does not retire the actor.
  EXPECT_EQ(t.inventory().accounting[0], 0u);
  EXPECT_EQ(t.services.surrender_replies, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(t.entries(kSurrenderEntry), (std::vector<JournalIndexEntry>{{0, kSurrenderEntry, {1, 0, 0}}}));
  EXPECT_EQ(t.words().utility_done, 1u);
  // The turn is not ended here, and the actor keeps its pose.
  EXPECT_EQ(t.engine->turn.owner_present, 1);
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kToolFirstStage);

  // A second member of the same team surrendering pushes no second reply.
  t.c.slot = 1;
  t.select(kSurrenderIndex, 1);
  ASSERT_TRUE(finish_utility_action(t.c, UtilityAction::Surrender).has_value());
  // The reply is tied to the team's flag, which the first surrender raised, while the journal
  // entry is written for each action. Two surrenders therefore leave one reply and two entries.
  EXPECT_EQ(t.services.surrender_replies.size(), 1u);
  EXPECT_EQ(t.entries(kSurrenderEntry).size(), 2u);
}

TEST(EngineInventoryActions, AFailedSkipGoLeavesNoTrace) {
  Inventory t;
  t.own_turn();
  t.select(kSkipGoIndex);
  t.inventory().activated[0].present = 0;  // the retirement cannot account
  const EngineInventory inventory = t.inventory();
  const sim::TurnRecord turn = t.engine->turn;
  const std::size_t entries = t.journal.index.size();
  const auto result = finish_utility_action(t.c, UtilityAction::SkipGo);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kAccountingStampText);
  // The skip go includes a retirement. When that fails, the seven seconds, the turn and the
  // journal have to be as they were, so the caller can treat the action as not made.
  EXPECT_EQ(t.inventory(), inventory);
  EXPECT_EQ(t.engine->turn, turn);
  EXPECT_EQ(t.journal.index.size(), entries);
}

TEST(EngineInventoryActionsDeathTest, FinishingWithoutTheUtilityActorIsABrokenInvariant) {
  Inventory t;
  t.c.slot = 3;
  // Slot 3 is vacant. return_actor_to_idle() reports such a slot as an error, but finishing an
  // action requires an actor and ends the process without one.
  EXPECT_DEATH((void)finish_utility_action(t.c, UtilityAction::Surrender), "current utility actor");
}

TEST(EngineInventoryActions, SettlingAUtilityActorInItsPoseReturnsItToIdle) {
  Inventory t;
  t.select(kSkipGoIndex);
  t.set_mode(MovementMode::kAiming);
  ASSERT_TRUE(settle_utility_actor(t.c).has_value());
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kIdle);

  // Another weapon, or another mode, is left alone.
  Inventory s;
  s.select(kBazookaIndex);
  s.set_mode(MovementMode::kAiming);
  ASSERT_TRUE(settle_utility_actor(s.c).has_value());
  EXPECT_EQ(s.slot().movement.mode, MovementMode::kAiming);
  // Now the selection is a utility but the actor is in a use stage, which settling must not
  // interrupt. It acts on the aiming pose with a utility selected.
  s.select(kSkipGoIndex);
  s.set_mode(MovementMode::kToolFirstStage);
  ASSERT_TRUE(settle_utility_actor(s.c).has_value());
  EXPECT_EQ(s.slot().movement.mode, MovementMode::kToolFirstStage);
}

TEST(EngineInventoryActions, AdvancingAVacantSlotIsTheSlotError) {
  Inventory t;
  const auto result = advance_slot_movement(t.actors, 3, t.recovery, MovementMode::kFastFall);
  ASSERT_FALSE(result.has_value());
  // The plain slot error is returned here, not its text form, so it can be compared directly with
  // actor_slot_error().
  EXPECT_EQ(result.error(), actor_slot_error());
}

}  // namespace
}  // namespace zk::engine::inventory_actions_test
