/*
 * Runs the turn settlement tick by tick over a small prepared match and checks how turns start,
 * end, retreat and pass on, when a round is over, and what a failure leaves behind. The fixture
 * keeps the turn, inventory and journal in a tick world and the slots in the engine, while a
 * service double answers for the rest of the turn cycle. Each tick starts with an emptied journal
 * that keeps its identity registry; tests that place receipts call the settlement directly, since
 * that reset would drop them. One test runs the same settlement through the whole engine tick,
 * where the result is committed to the engine. The last tests cover the selection pause, its beeps
 * and its hold on the turn clock.
 */
#include "zk/engine/turn_settlement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "quiet_actor_step.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {
namespace {

using sim::TurnPhase;

// The other parts of the turn cycle as a test double: everything quiet and successful unless a
// test says otherwise; a new turn selects the turn owner's tumbet in the inventory.
class FakeServices final : public TurnSettlementServices {
 public:
  // Retreat profiles by weapon number. A number not entered here counts as a weapon without a
  // descriptor, and a shot with it makes the settlement fail; the Bungee, number 30, settles
  // without an entry.
  std::map<std::uint8_t, WeaponRetreatProfile> weapons;
  // The weapon in the tumbet's hand, used when only the weapon-fired flag reports a shot and no
  // receipt names the weapon.
  std::uint8_t current_weapon = 0;
  bool unsettled = false;
  bool objects_active = false;
  bool notice_wait = false;
  std::optional<MovementSessionError> team_bars_failure;
  // What retiring a tumbet answers: true means that the retirement fired the weapon, which the
  // settlement then notes in its weapon_fired flag.
  bool retire_fires = false;
  // Slots in the order of their calls. Since the double only notes them, the tests can tell a
  // tumbet that was retired from one that merely disappeared.
  std::vector<std::uint64_t> retired;
  std::vector<std::uint64_t> released;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> started;
  int notices = 0;
  int crate_calls = 0;
  // Runs inside the between-turn displays, after the settlement's first flush.
  std::function<void(SlotTable&)> on_displays;
  // Makes the sudden-death step fail. That step comes after the between-turn displays, so a slot
  // change made by on_displays is already there to be taken back.
  std::optional<MovementSessionError> sudden_death_failure;

  std::expected<void, MovementSessionError> advance_team_bars(SlotTable&, sim::ActorTableTrailer&,
                                                              TickWorld&) override {
    if (team_bars_failure) return std::unexpected(*team_bars_failure);
    return {};
  }
  std::expected<void, MovementSessionError> drop_timed_objects(SlotTable&, sim::ActorTableTrailer&,
                                                               TickWorld&) override {
    return {};
  }
  std::optional<WeaponRetreatProfile> weapon_retreat_profile(const TickWorld&, std::uint8_t id) override {
    // Uses find and not operator[], which would add an empty profile and turn an absent weapon
    // into a known one.
    const auto it = weapons.find(id);
    if (it == weapons.end()) return std::nullopt;
    return it->second;
  }
  std::uint8_t current_weapon_id(const TickWorld&, std::uint64_t) override { return current_weapon; }
  bool world_objects_unsettled(const TickWorld&) override { return unsettled; }
  bool world_objects_active(const TickWorld&) override { return objects_active; }
  bool tasks_active(const TickWorld&) override { return false; }
  std::expected<void, MovementSessionError> record_statistics_receipts(TickWorld&) override { return {}; }
  bool hud_request_pending(const TickWorld&) override { return false; }
  std::expected<bool, MovementSessionError> between_turn_displays(TurnSettlementState&, SlotTable& slots,
                                                                  sim::ActorTableTrailer&, TickWorld&,
                                                                  const SettlementTickFlags&) override {
    if (on_displays) on_displays(slots);
    return false;
  }
  std::expected<void, MovementSessionError> release_current_utility(SlotTable&, TickWorld&,
                                                                    std::uint64_t slot) override {
    released.push_back(slot);
    return {};
  }
  std::expected<bool, MovementSessionError> statistics_turn_notice(TurnSettlementState&, SlotTable&,
                                                                   sim::ActorTableTrailer&,
                                                                   TickWorld&) override {
    ++notices;
    // True asks the settlement to wait; it then holds the next turn and reports the statistics
    // wait code.
    return notice_wait;
  }
  std::expected<bool, MovementSessionError> advance_sudden_death(TurnSettlementState&, SlotTable&,
                                                                 sim::ActorTableTrailer&, TickWorld&,
                                                                 const SettlementTickFlags&) override {
    if (sudden_death_failure) return std::unexpected(*sudden_death_failure);
    return false;
  }
  std::expected<bool, MovementSessionError> drop_turn_end_crates(TurnSettlementState&, SlotTable&,
                                                                 sim::ActorTableTrailer&,
                                                                 TickWorld&) override {
    ++crate_calls;
    return false;
  }
  std::expected<void, MovementSessionError> turn_outcome(TurnSettlementState&, SlotTable&,
                                                         sim::ActorTableTrailer&, TickWorld&,
                                                         const TurnOwnerFollowUp& follow_up,
                                                         TurnResult&) override {
    // Only notes the follow-up. The turn words seen by a test are therefore the work of the
    // settlement and the turn owner, not of this call.
    follow_ups.push_back(follow_up);
    return {};
  }
  std::vector<TurnOwnerFollowUp> follow_ups;
  std::expected<TurnResult, MovementSessionError> start_turn(TurnSettlementState&, SlotTable&,
                                                             sim::ActorTableTrailer&, TickWorld& world,
                                                             std::uint8_t team, std::uint8_t tumbet,
                                                             const TickMovementContext&) override {
    started.emplace_back(team, tumbet);
    // Does the one piece of a turn start that later checks depend on. The phase and the owner are
    // not written here, so the tests that find them set are checking the settlement.
    world.inventory.borrow_mut()->inventory.active_tumbet[team - 1u] = tumbet;
    return TurnResult{kTurnResultNewTurn, team, tumbet};
  }
  std::expected<bool, MovementSessionError> retire_inventory_actor(SlotTable&, TickWorld&, std::uint64_t slot,
                                                                   std::uint32_t) override {
    retired.push_back(slot);
    return retire_fires;
  }
  void mark_controlled_tumbet(SlotTable&, bool, std::uint64_t, bool) override {}
};

// Holds everything a settlement needs for one match of two teams with two tumbets each. The slots
// and the trailer passed to it are the engine's own, while the turn, inventory and journal are the
// world's copies, so engine->turn stays as built.
class TurnSettlement : public ::testing::Test {
 protected:
  void SetUp() override {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine = build_match_engine(std::move(*prepared));
    world = std::make_unique<TickWorld>();
    // A plain pointer into the engine, which must therefore stay alive as long as the world is
    // used.
    world->configuration = &engine->configuration;
    *world->turn.borrow_mut() = TickTurn{engine->turn, engine->turn_control};
    world->inventory.borrow_mut()->inventory = engine->inventory;
    // A new journal has no registry of its own, so the identities known to the engine are copied
    // in before the first settlement.
    world->journal.borrow_mut()->registry = engine->common_registry;
    // The field at rest.
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      // Unoccupied slots are skipped, as the lines below would otherwise give an empty slot a
      // movement state.
      if (!engine->actors[s].occupied()) continue;
      sim::MatchActorSlot& slot = engine->actors.edit(s);
      // A tumbet that still moves holds back the next turn. With all of them at rest, the first
      // settlement can start a turn and the tick counts below come out exactly.
      slot.movement.vx = 0;
      slot.movement.vy = 0;
      slot.movement.rest_words = {};
      slot.movement.mode = sim::MovementMode::kIdle;
    }
  }

  // One settlement over a journal that holds only this tick's entries, as in an engine tick.
  std::expected<void, MovementSessionError> tick() {
    {
      // The borrow lives in a block of its own, so that it has ended before settle_turn gets the
      // world.
      auto journal = world->journal.borrow_mut();
      // The registry is saved across the reset because it belongs to the match, not to one tick;
      // assigning an empty journal would drop it with the entries.
      CommonRegistry registry = journal->registry;
      *journal = RequestJournal{};
      journal->registry = std::move(registry);
    }
    return settle_turn(state, engine->actors, engine->trailer, *world, context, services);
  }

  // Returns a copy. A snapshot taken before a tick doesn't follow the turn, so the tests call this
  // again after each settlement.
  [[nodiscard]] TickTurn turn() const { return *world->turn.borrow(); }
  void edit_turn(const std::function<void(TickTurn&)>& f) { f(*world->turn.borrow_mut()); }

  // Runs settlements until the turn result has `code`; the number of ticks it took.
  int ticks_until(std::uint8_t code, int limit) {
    // The result is looked at only after a tick has run, so a matching code left from before
    // doesn't count: 1 means that the very next settlement gave it. If the limit is used up, -1
    // makes the caller's comparison fail.
    for (int n = 1; n <= limit; ++n) {
      EXPECT_TRUE(tick().has_value());
      if (state.result.code == code) return n;
    }
    return -1;
  }

  // Declared before the world so that it is destroyed after it; the world holds a pointer into the
  // engine.
  std::unique_ptr<MatchEngine> engine;
  std::unique_ptr<TickWorld> world;
  TurnSettlementState state;
  FakeServices services;
  TickMovementContext context;
};

std::uint64_t slot_of(const sim::TurnRecord& t) {
  // Turns the two numbers, both counted from 1, into a slot: team 2, member 2 gives 1 * 8 + 1 = 9.
  // A zero in either would wrap around in the unsigned subtraction, so a turn must have named an
  // owner first.
  return (t.owner_team - 1u) * 8u + (t.owner_member - 1u);
}

TEST_F(TurnSettlement, FirstSettlementStartsTheFirstTurn) {
  ASSERT_TRUE(tick().has_value());
  ASSERT_EQ(state.result.code, kTurnResultNewTurn);
  const TickTurn t = turn();
  EXPECT_EQ(t.turn.phase, TurnPhase::Active);
  EXPECT_EQ(t.turn.owner_present, 1);
  EXPECT_EQ(state.result.first, t.turn.owner_team);
  EXPECT_EQ(state.result.second, t.turn.owner_member);
  ASSERT_EQ(services.started.size(), 1u);
  // The full time: the tick that starts a turn takes nothing off its clock.
  EXPECT_EQ(t.turn.turn_left_ms, 45000);
}

TEST_F(TurnSettlement, TurnsEndByTimeoutAndPassToTheOtherTeam) {
  // The first settlement starts a turn by itself, so the limit of 5 only keeps a broken run short.
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  const std::uint8_t first_team = turn().turn.owner_team;
  EXPECT_EQ(state.marks.living_teams, 2u);
  // 45 seconds of 20 ms ticks.
  EXPECT_EQ(ticks_until(kTurnResultTurnOver, 3000), 2250);
  EXPECT_EQ(state.result.first, first_team);
  EXPECT_EQ(turn().turn.phase, TurnPhase::TurnOver);
  EXPECT_EQ(engine->turn.turns_started, 0u);  // the engine's own record is not the tick's

  // The end of a turn and the start of the next are two separate ticks, even on a field that is
  // already quiet.
  EXPECT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
  // The turn was recorded before the next one started.
  EXPECT_EQ(services.follow_ups.back().recorded_receipts, std::optional<std::uint64_t>{0});
  EXPECT_FALSE(services.follow_ups.back().controls_ended_by_owner);
  const std::uint8_t second_team = turn().turn.owner_team;
  EXPECT_NE(second_team, first_team);
  EXPECT_EQ(turn().turn.phase, TurnPhase::Active);
  EXPECT_GE(services.notices, 1);

  EXPECT_EQ(ticks_until(kTurnResultTurnOver, 3000), 2250);
  EXPECT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
  EXPECT_EQ(turn().turn.owner_team, first_team);
  // The opening turn, the other team's turn and the first team's second one; the turn record's own
  // counter must agree.
  EXPECT_EQ(services.started.size(), 3u);
  EXPECT_EQ(turn().turn.turns_started, 3u);
}

// A turn that starts makes one turn-end crate due; the crate step runs once, on the settled end of
// the turn, and the next turn makes the next crate due whether or not one was placed.
TEST_F(TurnSettlement, EveryTurnThatStartsMakesOneTurnEndCrateDue) {
  EXPECT_EQ(world->turn_crates.borrow()->pending, 0);
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  EXPECT_EQ(world->turn_crates.borrow()->pending, 1);
  // Taken as a baseline because the settlement that started the first turn may already have gone
  // through the crate step.
  const int calls = services.crate_calls;
  ASSERT_EQ(ticks_until(kTurnResultTurnOver, 3000), 2250);
  // Neither the running turn nor the tick in which its time runs out calls the crate step; it
  // belongs to the settlement after that.
  EXPECT_EQ(services.crate_calls, calls);
  // As a placed crate leaves the record.
  world->turn_crates.borrow_mut()->pending = 0;
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
  EXPECT_EQ(services.crate_calls, calls + 1);
  EXPECT_EQ(world->turn_crates.borrow()->pending, 1);
}

TEST_F(TurnSettlement, BeforeAnyTeamTotalsTheLivingTeamsCountFromTheSlots) {
  // No turn played yet: no totals are taken when the first turn starts, and the first turn is not
  // mistaken for a round with no team left while none have been taken.
  edit_turn([](TickTurn& t) { t.turn.current_team = 0; });
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 1), 1);
  // Asserted so that the ticks below really run without totals and have to count the living teams
  // from the slots.
  EXPECT_FALSE(state.totals_recorded);
  // Several ticks, because a false end of the round could come later than the start of the turn.
  // An empty team count taken as "no team left" would retire the tumbet or change the phase.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.phase, TurnPhase::Active);
  EXPECT_EQ(state.marks.living_teams, 2u);
  EXPECT_TRUE(services.retired.empty());
}

TEST_F(TurnSettlement, StatisticsNoticeHoldsTheNextTurn) {
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  // A turn with 20 ms left ends on the next tick; this saves running through the full 2,250 ticks.
  edit_turn([](TickTurn& t) { t.turn.turn_left_ms = 20; });
  ASSERT_EQ(ticks_until(kTurnResultTurnOver, 5), 1);
  services.notice_wait = true;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(state.hud_wait_code, kHudWaitStatistics);
  EXPECT_EQ(state.result.code, kTurnResultNothing);
  // The phase stays TurnOver while the notice waits, so the next settlement comes back to the same
  // point and can ask again.
  EXPECT_EQ(turn().turn.phase, TurnPhase::TurnOver);
}

TEST_F(TurnSettlement, AWaitOfAnEarlierTickDoesNotHoldTheNextTurn) {
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  edit_turn([](TickTurn& t) { t.turn.turn_left_ms = 20; });
  ASSERT_EQ(ticks_until(kTurnResultTurnOver, 5), 1);
  // A redraw asked for by an earlier tick and nothing waiting now: the next turn follows.
  state.hud_wait_code = kHudWaitRedraw;
  EXPECT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
  EXPECT_EQ(state.hud_wait_code, kHudWaitFree);
  // The statistics notice still holds it while it asks to wait, tick after tick.
  edit_turn([](TickTurn& t) { t.turn.turn_left_ms = 20; });
  ASSERT_EQ(ticks_until(kTurnResultTurnOver, 5), 1);
  services.notice_wait = true;
  // Repeated, since the code must be set anew in each tick: clearing an old wait may not let the
  // turn through while the notice still asks for one.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(tick().has_value());
    EXPECT_EQ(state.hud_wait_code, kHudWaitStatistics);
    EXPECT_EQ(state.result.code, kTurnResultNothing);
  }
  services.notice_wait = false;
  EXPECT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
}

TEST_F(TurnSettlement, ActiveControlClockRunsOnlyWithLiveControls) {
  ASSERT_TRUE(tick().has_value());
  // Read after the first settlement, so time that the start of the turn may have added doesn't
  // matter.
  const std::uint32_t start = world->shared.borrow()->shared.active_elapsed;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(world->shared.borrow()->shared.active_elapsed, start + 20);
  edit_turn([](TickTurn& t) { t.control.controls_ended = 1; });
  ASSERT_TRUE(tick().has_value());
  // Still one tick's worth: with the controls ended, the third settlement adds nothing.
  EXPECT_EQ(world->shared.borrow()->shared.active_elapsed, start + 20);
}

TEST_F(TurnSettlement, ShotEarnsAtLeastTheConfiguredRetreatAndStartsIt) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  // The last value is this weapon's own retreat time. 500 ms lies below the match's configured
  // 3,000 ms, so the shot earns the larger of the two.
  services.weapons[1] = WeaponRetreatProfile{std::nullopt, std::nullopt, std::nullopt, 500};
  // The weapon-fired flag stands for a shot with the weapon in the tumbet's weapon entry.
  services.current_weapon = 1;
  // Raises the flag without a receipt in the journal, which makes the settlement look up the
  // weapon in hand.
  state.weapon_fired = true;
  ASSERT_TRUE(tick().has_value());
  const TickTurn t = turn();
  EXPECT_EQ(t.turn.retreat_ms, 3000);
  EXPECT_EQ(t.turn.phase, TurnPhase::Retreat);
  // The full 3,000 ms: the retreat starts in this tick but its clock does not run yet, which is
  // why exactly 3000 / 20 = 150 further ticks follow.
  EXPECT_EQ(t.turn.retreat_left_ms, 3000);
  EXPECT_EQ(t.control.shooting_acknowledgement, 0);
  EXPECT_TRUE(state.marks.attack_seen);
  // The flag is used up by the settlement. Left standing, it would count the same shot again in
  // the next tick.
  EXPECT_FALSE(state.weapon_fired);
  EXPECT_EQ(services.released, std::vector<std::uint64_t>{slot});

  // The retreat runs out, the turn is over and the tumbet retires on the next quiet tick.
  EXPECT_EQ(ticks_until(kTurnResultTurnOver, 200), 150);
  EXPECT_EQ(services.follow_ups.back().phase, 2);
  EXPECT_TRUE(services.follow_ups.back().controls_ended_by_owner);
  // One more settlement is needed, because the tumbet still owns its turn on the tick in which the
  // retreat runs out.
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(services.retired, std::vector<std::uint64_t>{slot});
  EXPECT_EQ(turn().turn.owner_present, 0);
}

TEST_F(TurnSettlement, WeaponReceiptsInTheJournal) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  // The slot with the same member number in the other team: 1 becomes 9 and 8 becomes 0. With two
  // tumbets in each team it is occupied too.
  const std::uint64_t other = slot < 8 ? slot + 8 : slot - 8;
  // Four different values, so the result tells which one was used: the first, 7000, wins over the
  // other three when it is present.
  services.weapons[9] = WeaponRetreatProfile{7000, 100, 200, 300};
  services.weapons[5] = WeaponRetreatProfile{std::nullopt, std::nullopt, std::nullopt, -1};
  struct Case {
    std::uint64_t slot;
    std::uint32_t weapon;
    std::int32_t bound_before;
    std::int32_t bound_after;
  };
  const Case cases[] = {
      {other, 9, 0, 7000},    // the firearm's retreat
      {other, 5, 4000, 0},    // a negative retreat time clears the bound
      {slot, 5, 4000, 3000},  // ... but the current tumbet's shot keeps the configured minimum
      {slot, 30, 100, 100},   // a Bungee receipt earns nothing
  };
  for (const Case& c : cases) {
    edit_turn([&](TickTurn& t) {
      t.turn.retreat_ms = c.bound_before;
      t.turn.phase = TurnPhase::Retreat;  // no retreat start in the way
      // Long enough that the retreat doesn't run out during the cases, which would end the turn
      // and change what is tested.
      t.turn.retreat_left_ms = 10000;
    });
    {
      auto journal = world->journal.borrow_mut();
      // Only the index is emptied, so that the receipt of the case before is not counted again.
      journal->index.clear();
      // The third word of a weapon receipt is the weapon number; the entity is the slot that
      // fired.
      journal->index.push_back(JournalIndexEntry{c.slot, kWeaponFiredEntryCode, {1, 1, c.weapon}});
    }
    // Called directly and not through tick(), which resets the journal first and would remove the
    // receipt just placed.
    ASSERT_TRUE(settle_turn(state, engine->actors, engine->trailer, *world, context, services).has_value());
    EXPECT_EQ(turn().turn.retreat_ms, c.bound_after) << c.weapon;
  }
}

TEST_F(TurnSettlement, AShotOfTheTurnsTumbetThatCountsAsAnAttackMarksTheTurn) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  const std::uint64_t other = slot < 8 ? slot + 8 : slot - 8;
  // Each weapon in the cases gets a profile except the Bungee, so an unmarked turn can't be
  // explained by a missing descriptor.
  for (const std::uint8_t id : std::array<std::uint8_t, 5>{1, 16, 32, 45, 48}) {
    services.weapons[id] = WeaponRetreatProfile{std::nullopt, std::nullopt, std::nullopt, 500};
  }
  struct Case {
    const char* name;
    // Either a receipt or the flag reports the shot in a case, never both, so each path is tested
    // on its own.
    std::optional<std::uint64_t> receipt_slot;  // none: the weapon-fired flag alone
    std::uint32_t weapon;
    bool marked;
  };
  const Case cases[] = {
      {"a Bazooka of the turn's tumbet", slot, 1, true},
      {"the last weapon number that attacks", slot, 48, true},
      {"the weapon-fired flag with the weapon in hand", std::nullopt, 1, true},
      {"another tumbet's shot", other, 1, false},
      {"a Prod", slot, 16, false},
      {"a Teleport", slot, 32, false},
      {"a Skip Go", slot, 45, false},
      {"a Bungee, which earns no retreat either", slot, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit_turn([](TickTurn& t) {
      // Both marks stay set once a shot has counted. Without this reset, the unmarked cases
      // further down would still see the marks of the first ones.
      t.turn.turn_start_flag = 0;
      t.control.attack_commentary = 0;
      t.turn.phase = TurnPhase::Retreat;  // no retreat start in the way
      t.turn.retreat_left_ms = 10000;
    });
    {
      // A journal that holds only this tick's entries, as in an engine tick.
      auto journal = world->journal.borrow_mut();
      CommonRegistry registry = journal->registry;
      *journal = RequestJournal{};
      journal->registry = std::move(registry);
      if (c.receipt_slot) {
        journal->index.push_back(JournalIndexEntry{*c.receipt_slot, kWeaponFiredEntryCode, {1, 1, c.weapon}});
      }
    }
    // Set for the receipt cases too. In the case of the other tumbet's shot, the turn's own tumbet
    // thus has an attacking weapon in hand, and only the slot in the receipt keeps the turn
    // unmarked.
    services.current_weapon = static_cast<std::uint8_t>(c.weapon);
    state.weapon_fired = !c.receipt_slot.has_value();
    const auto settled = settle_turn(state, engine->actors, engine->trailer, *world, context, services);
    ASSERT_TRUE(settled.has_value()) << settled.error().message();
    EXPECT_EQ(turn().turn.turn_start_flag, c.marked ? 1 : 0);
    EXPECT_EQ(turn().control.attack_commentary, c.marked ? 1 : 0);
  }
}

TEST_F(TurnSettlement, AbsentWeaponDescriptorFailsAndLeavesTheStateAsItWas) {
  ASSERT_TRUE(tick().has_value());
  const TurnSettlementState before = state;
  {
    auto journal = world->journal.borrow_mut();
    // Weapon 17 has no profile in the double, so the lookup comes back empty.
    journal->index.push_back(JournalIndexEntry{0, kWeaponFiredEntryCode, {1, 1, 17}});
  }
  const auto result = settle_turn(state, engine->actors, engine->trailer, *world, context, services);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, kWeaponDescriptorAbsentText);
  // The settlement state is compared as a whole: a caller can go on with the old state after a
  // failure.
  EXPECT_EQ(state, before);

  services.team_bars_failure = MovementSessionError::invalid("team bars");
  const auto text = settle_turn_text(state, engine->actors, engine->trailer, *world, context, services);
  ASSERT_FALSE(text.has_value());
  // The text form turns the session error into a sentence by putting the session prefix before its
  // label.
  EXPECT_EQ(text.error().message(), "movement session: invalid team bars");

  // A stage that left its sentence as the tick's last failure text is shown by that sentence.
  *world->last_failure.borrow_mut() = "The crate grant has no admitted team.";
  const auto stored = settle_turn_text(state, engine->actors, engine->trailer, *world, context, services);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().message(), "The crate grant has no admitted team.");
  // The stored sentence is taken out when it is shown; if it stayed, the next unrelated failure
  // would be reported with it.
  EXPECT_FALSE(world->last_failure.borrow_mut()->has_value());
}

TEST_F(TurnSettlement, ARequestRaisedAfterTheFirstFlushStillReachesTheJournal) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  services.on_displays = [slot](SlotTable& slots) {
    // Appended from inside the displays, after the first flush has passed this slot. Only a later
    // flush in the same settlement can pick it up.
    EXPECT_TRUE(slots.edit(slot).append_request(12, 1, 2, 3));
  };
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->actors[slot].request_count, 0u);
  const auto journal = world->journal.borrow();
  // Exactly one entry: the later flush must not journal a request twice. The check belongs before
  // the next tick(), which empties the journal.
  EXPECT_EQ(std::ranges::count(journal->index, JournalIndexEntry{slot, 12, {1, 2, 3}}), 1);
}

TEST_F(TurnSettlement, AFailureAfterTheFirstFlushTakesTheSlotChangesBack) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  // A full copy of the table, so that the comparison would catch a change in any slot and not only
  // in the one written below.
  const SlotTable before = engine->actors;
  const TurnSettlementState state_before = state;
  services.on_displays = [slot](SlotTable& slots) { slots.edit(slot).cheat_word = 77; };
  services.sudden_death_failure = MovementSessionError::invalid("sudden death");
  const auto result = settle_turn(state, engine->actors, engine->trailer, *world, context, services);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(engine->actors, before);
  // A failed settlement must also close its own watch on the slots. One left open would still be
  // there when the next settlement begins.
  EXPECT_FALSE(engine->actors.marked());
  EXPECT_EQ(state, state_before);
}

// The field is looked at once before the turn's tumbet is checked; a tumbet that the displays set
// moving, dying, damaged or waiting for its acknowledgement later in the same settlement still holds
// the next turn.
TEST_F(TurnSettlement, AFieldChangeAfterTheFirstLookHoldsTheNextTurn) {
  struct Case {
    const char* name;
    std::function<void(sim::MatchActorSlot&)> change;
  };
  // Each change touches a single word of the slot, so every condition has to hold the turn by
  // itself. "Damaged" leaves the health alone and "acknowledged" leaves both health and damage
  // alone.
  const std::vector<Case> cases = {
      {"moving", [](sim::MatchActorSlot& s) { s.movement.vx = 1; }},
      {"dying", [](sim::MatchActorSlot& s) { s.health.record.health = 0; }},
      {"damaged", [](sim::MatchActorSlot& s) { s.health.record.damage_total = 5; }},
      {"acknowledged", [](sim::MatchActorSlot& s) { s.health.record.acknowledged = 1; }},
  };
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit_turn([](TickTurn& t) { t.turn.turn_left_ms = 20; });
    ASSERT_EQ(ticks_until(kTurnResultTurnOver, 5), 1);
    // A tumbet of the team whose turn it was, so that the next team keeps its tumbets.
    const std::uint64_t slot = slot_of(turn().turn);
    // Keeps the slot as it was, because each case has to start from a quiet field and the changes
    // would otherwise pile up.
    const sim::MatchActorSlot before = engine->actors[slot];
    // Captures the loop's own variables by reference, so it is valid only within this pass; it is
    // taken out again below before the next ticks run.
    services.on_displays = [&](SlotTable& slots) { c.change(slots.edit(slot)); };
    ASSERT_TRUE(tick().has_value());
    EXPECT_EQ(state.result.code, kTurnResultNothing);
    EXPECT_EQ(turn().turn.phase, TurnPhase::TurnOver);
    services.on_displays = nullptr;
    engine->actors.edit(slot) = before;
    // With the slot restored the turn passes on at once, which shows that the change alone had
    // held it. The new turn is also what the next case starts from.
    EXPECT_EQ(ticks_until(kTurnResultNewTurn, 10), 1);
  }
}

TEST_F(TurnSettlement, CurrentTumbetThatDiesEndsTheTurnInTheSameTick) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  // A health of 0 with the slot still occupied: the tumbet is dying but present, so it has to be
  // retired, unlike one whose slot is empty.
  engine->actors.edit(slot).health.record.health = 0;
  ASSERT_TRUE(tick().has_value());
  const TickTurn t = turn();
  EXPECT_EQ(t.turn.phase, TurnPhase::TurnOver);
  EXPECT_EQ(t.turn.owner_present, 0);
  EXPECT_EQ(services.retired, std::vector<std::uint64_t>{slot});
  // The turn ends, but no new one starts in this tick, because a retirement has just taken place.
  EXPECT_EQ(state.result.code, kTurnResultNothing);
  EXPECT_TRUE(state.marks.turn_over);
  // The owner's team can still be read after owner_present was cleared, and its active tumbet must
  // be 0.
  EXPECT_EQ(world->inventory.borrow()->inventory.active_tumbet[t.turn.owner_team - 1u], 0u);
}

TEST_F(TurnSettlement, VanishedCurrentTumbetEndsTheTurnWithoutARetirement) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  const std::uint8_t team = turn().turn.owner_team;
  // Empties the slot altogether. There is no tumbet left to retire, but the inventory must still
  // let go of it.
  engine->actors.edit(slot) = sim::vacant_actor_slot();
  // Nothing is retired, so the turn owner sees the turn over in the same tick and hands it on.
  ASSERT_TRUE(tick().has_value());
  EXPECT_TRUE(services.retired.empty());
  EXPECT_TRUE(state.marks.turn_over);
  EXPECT_EQ(world->inventory.borrow()->inventory.active_tumbet[team - 1u], 0u);
  EXPECT_EQ(state.result.code, kTurnResultNewTurn);
  EXPECT_NE(turn().turn.owner_team, team);
}

TEST_F(TurnSettlement, TumbetInALosingModeEndsTheTurnAndAsksForARedraw) {
  ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = slot_of(turn().turn);
  engine->actors.edit(slot).movement.mode = sim::MovementMode::kDrowning;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.phase, TurnPhase::TurnOver);
  // The mode alone ends the turn; the tumbet's health is untouched. The wait code asks for a
  // redraw before play goes on.
  EXPECT_EQ(state.hud_wait_code, kHudWaitRedraw);
}

TEST_F(TurnSettlement, LastTeamStandingEndsTheRoundOnceTheFieldIsQuiet) {
  ASSERT_TRUE(tick().has_value());
  const std::uint8_t team = turn().turn.owner_team;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    // s / 8 is the team's index, so this clears each occupied slot that isn't the turn team's.
    if (engine->actors[s].occupied() && s / 8 != team - 1u) engine->actors.edit(s) = sim::vacant_actor_slot();
  }
  // The team totals are taken again once the tumbet's controls have ended.
  edit_turn([](TickTurn& t) { t.control.controls_ended = 1; });
  // Something still moves: the turn goes on.
  services.objects_active = true;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.phase, TurnPhase::Active);
  services.objects_active = false;
  ASSERT_TRUE(tick().has_value());
  // First 0, so there is a winner, and second the team that is left.
  EXPECT_EQ(state.result, (TurnResult{kTurnResultRoundOver, 0, team}));
  EXPECT_EQ(turn().turn.phase, TurnPhase::MatchOver);
  // The winner's own tumbet still had the turn, so ending the round retires it.
  EXPECT_EQ(services.retired.size(), 1u);
}

// The totals were taken while both teams lived; then the water took the other team (its slots are
// vacant) while a tumbet of the turn's team still works a tool, so the field is not quiet enough to
// take them again but nothing moves. The team the totals still count has no tumbet to take the turn:
// the round is over, won by the team that is left.
TEST_F(TurnSettlement, TotalsTakenBeforeATeamDrownedDoNotHandItTheTurn) {
  ASSERT_EQ(ticks_until(kTurnResultNewTurn, 5), 1);
  const std::uint8_t team = turn().turn.owner_team;
  const std::uint64_t owner = slot_of(turn().turn);
  edit_turn([](TickTurn& t) { t.turn.phase = TurnPhase::TurnOver; });
  state.totals_recorded = true;
  // One total per team, in six places. Both teams are entered with 200, though the loop below
  // empties the slots of one of them; these totals are out of date on purpose.
  state.team_totals = {200, 200, 0, 0, 0, 0};
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (engine->actors[s].occupied() && s / 8 != team - 1u) engine->actors.edit(s) = sim::vacant_actor_slot();
  }
  // Keeps the field from being quiet enough for new totals without making anything move, so the
  // settlement has to get by with the old ones.
  engine->actors.edit(owner).movement.mode = sim::MovementMode::kToolInUse;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(state.result, (TurnResult{kTurnResultRoundOver, 0, team}));
  EXPECT_EQ(turn().turn.phase, TurnPhase::MatchOver);
  // Looks at the other team's entry, index 1 if team 1 has the turn and else 0. New totals would
  // have made it 0, and the test would then pass without the situation it is meant for.
  EXPECT_EQ(state.team_totals[team == 1 ? 1 : 0], 200);  // the totals were not taken again
}

TEST_F(TurnSettlement, UnsettledObjectsKeepARetiringTumbetInItsTurn) {
  ASSERT_TRUE(tick().has_value());
  // The retreat is already over, so only the unsettled objects can keep the tumbet in its turn.
  edit_turn([](TickTurn& t) { t.turn.retreat_ended = 1; });
  services.unsettled = true;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.owner_present, 1);
  services.unsettled = false;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.owner_present, 0);
  EXPECT_EQ(turn().turn.phase, TurnPhase::TurnOver);
}

TEST_F(TurnSettlement, FinishedTurnChargesTheArmedWeaponByTheOneChargeRule) {
  struct Case {
    std::int32_t before;
    std::int32_t after;
  };
  // A positive count goes down by one, 2 to 1; 0 and -1 stay as they are. A plain decrement would
  // make 0 negative and change -1.
  for (const Case c : {Case{2, 1}, Case{0, 0}, Case{-1, -1}}) {
    {
      auto inventory = world->inventory.borrow_mut();
      // Set again for each case, since the finished turn clears the team's weapon. Index 0 is team
      // 1, the team of slot 1, which is finished below.
      inventory->inventory.team_weapon[0] = 7;
      inventory->inventory.weapons[7] = InventoryWeapon{1, 7};
      inventory->inventory.ammo[7][0] = c.before;
    }
    // Indexed by slot, not by team: the second entry is team 1's tumbet 2.
    state.weapon_armed[1] = 1;
    services.retire_fires = true;
    ASSERT_TRUE(finish_tumbet_inventory_turn(state, engine->actors, *world, 1, services).has_value());
    auto inventory = world->inventory.borrow();
    EXPECT_EQ(inventory->inventory.ammo[7][0], c.after) << c.before;
    EXPECT_EQ(inventory->inventory.team_weapon[0], 0);
    EXPECT_EQ(state.weapon_armed[1], 0);
    // Comes from retire_fires: the answer of the retirement is handed on through the state.
    EXPECT_TRUE(state.weapon_fired);
  }
}

TEST_F(TurnSettlement, EndActiveTeamTurnRefusesATeamOutsideTheMatch) {
  // Team 7 in a match of two teams: the number has to be refused before it is used as an index.
  const auto result = end_active_team_turn(state, engine->actors, *world, 7, services);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, kInventoryActiveTeamLabel);
}

TEST_F(TurnSettlement, NextDyingTumbetIsTheLeftmost) {
  // All tumbets still have health, so there is none to choose.
  EXPECT_FALSE(next_dying_tumbet(engine->actors).has_value());
  std::vector<std::uint64_t> slots;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (engine->actors[s].occupied()) slots.push_back(s);
  }
  // Three occupied slots are needed for the tie; the match has four.
  ASSERT_GE(slots.size(), 3u);
  for (std::uint64_t s : slots) engine->actors.edit(s).health.record.health = 0;
  engine->actors.edit(slots[0]).movement.x = 500 << 16;
  engine->actors.edit(slots[1]).movement.x = 300 << 16;
  // The same x as slots[1], so the choice between the two must come from the slot order. slots[0]
  // lies further right at 500, which shows that the lowest slot doesn't win by itself.
  engine->actors.edit(slots[2]).movement.x = 300 << 16;
  for (std::size_t i = 3; i < slots.size(); ++i) engine->actors.edit(slots[i]).movement.x = 900 << 16;
  EXPECT_EQ(next_dying_tumbet(engine->actors), slots[1]);  // the tie goes to the lower slot
  // A tumbet in mode 132 is passed over even though its health is 0, and the other one at x = 300
  // comes next.
  engine->actors.edit(slots[1]).movement.mode = static_cast<sim::MovementMode>(132);
  EXPECT_EQ(next_dying_tumbet(engine->actors), slots[2]);
}

// The engine tick with every phase but settlement quiet, and the real settlement over the test
// double of the turn cycle's other parts.
class SettlingTick final : public TickServices {
 public:
  // Only a reference is kept, so the double has to be created first and outlive this object.
  explicit SettlingTick(FakeServices& turn_services) : turn_services_(turn_services) {}
  // The settlement state goes from tick to tick here, as the engine's tick passes in only the
  // slots, trailer, world and context.
  TurnSettlementState state;

  std::shared_ptr<CpuPlayerRecord> copy_cpu_record(const CpuPlayerRecord&) override { return nullptr; }
  std::expected<std::vector<MatchCommand>, base::TextError> step_computer_player(
      TickWorld&, const SlotTable&, const sim::ActorTableTrailer&) override {
    return std::vector<MatchCommand>{};
  }
  std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      const TickWorld&) override {
    return std::vector<ObstacleEntry>{};
  }
  const GirderStamper* girder_stamper() override { return nullptr; }
  std::span<const ActorStepWeapon> actor_step_weapons() override { return {}; }
  ActorStepServices& actor_step_services(TickWorld&) override { return actor_step_; }
  std::expected<void, base::TextError> step_homing_constructors(SlotTable&, sim::ActorTableTrailer&,
                                                                TickWorld&) override {
    return {};
  }
  std::expected<void, base::TextError> settle_turn(SlotTable& slots, sim::ActorTableTrailer& trailer,
                                                   TickWorld& world,
                                                   const TickMovementContext& context) override {
    // Uses the form with a text error, because the engine's tick services report failures as
    // sentences.
    return settle_turn_text(state, slots, trailer, world, context, turn_services_);
  }

 private:
  test_doubles::QuietActorStep actor_step_;
  FakeServices& turn_services_;
};

TEST(TurnSettlementInTheTick, TurnsEndByTimeoutAndPassThroughTheEngineTick) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  // A turn of one second lasts 1000 / 20 = 50 ticks, so three turn starts fit well within the
  // limit of 200.
  recipe.turn_seconds = 1;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*prepared));
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (!engine->actors[s].occupied()) continue;
    sim::MatchActorSlot& slot = engine->actors.edit(s);
    slot.movement.vx = 0;
    slot.movement.vy = 0;
    slot.movement.rest_words = {};
    slot.movement.mode = sim::MovementMode::kIdle;
  }
  // Declared before the tick services that refer to it, so it is also destroyed after them.
  FakeServices turn_services;
  SettlingTick services(turn_services);

  std::vector<std::uint8_t> teams;
  for (int n = 0; n < 200 && teams.size() < 3; ++n) {
    const auto output = advance_match_tick(*engine, {}, 0, services);
    ASSERT_TRUE(output.has_value()) << output.error().message();
    if (services.state.result.code == kTurnResultNewTurn) {
      // The tick committed the new turn into the engine.
      EXPECT_EQ(engine->turn.phase, TurnPhase::Active);
      // In the fixture above the engine's turn record is never changed; here the tick writes the
      // world's copies back, so the engine must agree with the settlement's result.
      EXPECT_EQ(engine->turn.owner_team, services.state.result.first);
      EXPECT_EQ(engine->inventory.active_tumbet[engine->turn.owner_team - 1u], engine->turn.owner_member);
      teams.push_back(engine->turn.owner_team);
    }
  }
  ASSERT_EQ(teams.size(), 3u);
  // With two teams the turn has to go over and come back: the first and third starts share a team
  // and the second has the other.
  EXPECT_NE(teams[0], teams[1]);
  EXPECT_EQ(teams[0], teams[2]);
  EXPECT_EQ(engine->turn.turns_started, 3u);
}

// The selection pause ---------------------------------------------------------------------------

struct Beep {
  std::uint32_t remaining = 0;
  std::int32_t factor = 0;
};

// Reads one of the five 32-bit words of an effect, lowest byte first. The bytes 60, 0, 0, 0 give
// 60. The value is put together unsigned so that a high top byte doesn't shift into a sign bit.
std::int32_t payload_word(const std::array<std::uint8_t, 20>& p, std::size_t word) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{p[word * 4 + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Steps team 2's pause down to 0 and gathers its beeps, checking the fixed words of each on the
// way. The control words and the journal belong to the caller, who can look at how the pause
// ended.
std::vector<Beep> run_pause(std::uint32_t ms, TurnControlWords& control, RequestJournal& journal) {
  sim::TurnRecord turn;
  turn.current_member[1] = 2;  // team 2's tumbet 2: slot 9
  control.selection.a8[1] = ms;
  std::vector<Beep> beeps;
  while (control.selection.a8[1] != 0) {
    // A step that beeps adds an actor effect, so comparing the count before and after finds the
    // beeps without knowing their times.
    const std::size_t effects = journal.actor_effects.size();
    EXPECT_TRUE(advance_selection_pauses(control, turn, journal, 2).has_value());
    if (journal.actor_effects.size() != effects) {
      // Searches from the back, since the newest index entry need not be the beep: on the last
      // tick the entry that ends the pause comes after it.
      const JournalIndexEntry& beep = *std::find_if(journal.index.rbegin(), journal.index.rend(),
                                                    [](const JournalIndexEntry& e) { return e.kind == 13; });
      EXPECT_EQ(beep.entity, 9u);
      EXPECT_EQ(beep.data[0], 2u);  // the team
      const auto& p = journal.actor_effects.back();
      EXPECT_EQ(payload_word(p, 0), 60);
      EXPECT_EQ(payload_word(p, 1), 8);
      EXPECT_EQ(payload_word(p, 3), 65536);
      // Read after the step, so a pause of 3,000 ms gives its first beep at 2,980.
      beeps.push_back({control.selection.a8[1], payload_word(p, 2)});
    }
  }
  return beeps;
}

TEST(SelectionPause, ThreeSecondsBeepEverySecondAndOnTheLastTick) {
  TurnControlWords control;
  // Blocked from the start, so the cleared flag at the end is the work of the pause's end.
  control.selection.controller_blocked = 1;
  RequestJournal journal;
  const std::vector<Beep> beeps = run_pause(3000, control, journal);
  ASSERT_EQ(beeps.size(), 4u);
  const std::uint32_t at[] = {2980, 1980, 980, 0};
  // In 16.16 fixed point these go from about 1.075 to 1.2: each second that passes adds about
  // 2731, a twenty-fourth of 1.0.
  const std::int32_t factor[] = {70451, 73182, 75913, 78643};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(beeps[i].remaining, at[i]);
    EXPECT_EQ(beeps[i].factor, factor[i]);
  }
  // The end entry is the last one written, after the final beep, and carries the slot with three
  // empty words.
  EXPECT_EQ(journal.index.back(), (JournalIndexEntry{9, kSelectionPauseEndCode, {0, 0, 0}}));
  EXPECT_EQ(control.selection.controller_blocked, 0);
  // The pause value of the previous tick is left at the last tick before the end.
  EXPECT_EQ(control.selection.ac[1], 20u);
}

TEST(SelectionPause, LongPauseIsQuietBeforeThreeSeconds) {
  TurnControlWords control;
  RequestJournal journal;
  const std::vector<Beep> beeps = run_pause(5000, control, journal);
  ASSERT_EQ(beeps.size(), 4u);
  // The steps that leave 4,980 and 3,980 ms stay silent; from 2,980 on the beeps are those of a
  // pause of three seconds.
  EXPECT_EQ(beeps[0].remaining, 2980u);
}

TEST(SelectionPause, BeepFactorFallsWithTheSecondsLeft) {
  // The factor depends only on the time left and goes up as that time runs out, which the list
  // above also shows through the journal.
  EXPECT_EQ(selection_pause_beep_factor(2980), 70451);
  EXPECT_EQ(selection_pause_beep_factor(1980), 73182);
  EXPECT_EQ(selection_pause_beep_factor(980), 75913);
}

TEST(SelectionPause, PauseEntriesOfTheTickSetTheControllerBlock) {
  TurnControlWords control;
  RequestJournal journal;
  sim::TurnRecord turn;
  journal.index.push_back(JournalIndexEntry{0, kSelectionPauseStartCode, {}});
  ASSERT_TRUE(advance_selection_pauses(control, turn, journal, 2).has_value());
  EXPECT_EQ(control.selection.controller_blocked, 1);
  // The start entry is still in the journal in front of this one. The entries are taken in order
  // and the last decides, so the block is lifted.
  journal.index.push_back(JournalIndexEntry{0, kSelectionPauseEndCode, {}});
  ASSERT_TRUE(advance_selection_pauses(control, turn, journal, 2).has_value());
  EXPECT_EQ(control.selection.controller_blocked, 0);
}

TEST(SelectionPause, Refusals) {
  sim::TurnRecord turn;
  {
    TurnControlWords control;
    RequestJournal journal;
    // A match with one team is refused, although no pause is running.
    const auto r = advance_selection_pauses(control, turn, journal, 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, kSelectionPauseTeamCountLabel);
  }
  {
    TurnControlWords control;
    // Needs current_member[0] to be 0. The turn record is shared by these blocks and the next one
    // sets that word, so their order matters.
    control.selection.a8[0] = 1000;  // team 1 has no retained tumbet
    RequestJournal journal;
    const auto r = advance_selection_pauses(control, turn, journal, 2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, kSelectionPauseTeamLabel);
  }
  {
    TurnControlWords control;
    control.selection.a8[0] = 20;
    turn.current_member[0] = 1;
    RequestJournal journal;
    // With a tumbet known and 20 ms left, the step has a beep and an end entry to write; the
    // poisoned journal makes it fail.
    journal.poisoned = true;
    const auto r = advance_selection_pauses(control, turn, journal, 2);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, "match detached request budget");
  }
}

TEST_F(TurnSettlement, SelectionPauseStopsTheTurnClock) {
  ASSERT_TRUE(tick().has_value());
  const std::uint8_t team = turn().turn.owner_team;
  edit_turn([&](TickTurn& t) {
    // 1,000 ms is 50 ticks. The pause is put straight into the control words, so the block has to
    // be set along with it.
    t.control.selection.a8[team - 1u] = 1000;
    t.control.selection.controller_blocked = 1;
  });
  const std::int32_t left = turn().turn.turn_left_ms;
  // 49 ticks of pause: the clock stands; the tick that ends the pause unblocks it.
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().turn.turn_left_ms, left);
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(turn().control.selection.controller_blocked, 0);
  // The pause is stepped before the turn clock, so the tick that ends the pause already takes 20
  // ms off the turn.
  EXPECT_EQ(turn().turn.turn_left_ms, left - 20);
}

}  // namespace
}  // namespace zk::engine
