/*
 * Checks the displays that settle_between_turns() works through between two turns: damage, bar
 * order, kill caption, dying order and the removal of eliminated rows. A case changes the match or
 * a scripted service, calls settle() and then reads the result from the returned flags, the root
 * HUD, the journal and the match records. State carries over between calls on one fixture, so a
 * case with several calls plays successive steps. Nothing here animates the team bars: a case
 * moves slide_position itself to get past the sliding stage. Refusal cases also check what must
 * stay untouched, since a refused step has to leave its work waiting.
 */
#include "zk/engine/between_turns.h"

#include <gtest/gtest.h>

#include <vector>

#include "turn_cycle_fixture.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/settlement_steps.h"

namespace zk::engine {
namespace {

using base::TextError;
using turn_cycle_test::SpelledCaptions;
using turn_cycle_test::TurnCycleMatch;

// Stands in for the damage notice: it keeps the teams of each call and gives back whatever answer
// the case has set.
class RecordedNotice final : public StatisticsNotice {
 public:
  std::expected<void, TextError> record_statistics_notice(ActorTable&,
                                                          std::span<const std::uint32_t> teams) override {
    // The span only borrows the caller's storage, so the teams are copied. The call is recorded
    // before the answer is given, so a refused call shows up here as well.
    recorded.emplace_back(teams.begin(), teams.end());
    return answer;
  }
  std::vector<std::vector<std::uint32_t>> recorded;
  // A value-initialised std::expected<void, ...> holds success, so the notice accepts until a case
  // assigns an unexpected.
  std::expected<void, TextError> answer{};
};

// Serves settle_between_turns() from plain fields that a case can set beforehand and read
// afterwards.
class ScriptedDisplays final : public BetweenTurnsServices {
 public:
  std::int32_t team_bars_slide_position() override { return slide_position; }
  // Handed out by reference because the settling step writes the target it wants. The position
  // above is returned by value and does not follow the target, so a request to slide in can be
  // told apart from bars that have arrived.
  std::int32_t& team_bars_slide_target() override { return slide_target; }
  StatisticsNotice& damage_notice() override { return notice; }
  IdentityRetirement& identity_retirement() override { return retirement; }
  const RootCaptionTables& caption_tables() override { return tables; }
  bool hud_request_pending(const TickWorld&) override { return request_pending; }

  std::int32_t slide_position = 0;
  std::int32_t slide_target = 0;
  RecordedNotice notice;
  JournalIdentityRetirement retirement;
  SpelledCaptions tables;
  bool request_pending = false;
};

// Joins the match of TurnCycleMatch with the tick flags and the scripted services, in a state
// where the displays are free to run.
struct Displays : TurnCycleMatch {
  Displays() {
    // Both flags must hold before a damage display may start. A case that tests waiting takes one
    // of them away again.
    flags.all_quiet = true;
    flags.between_turns = true;
  }
  std::expected<BetweenTurnDisplays, MovementSessionError> settle() {
    // Runs one settling step on the fixture's own state, so a second call continues from what the
    // first one left.
    return settle_between_turns(state, records, slots(), trailer, *world, flags, services);
  }
  // The captions waiting in the root HUD, oldest first: "<caption word> <text>".
  std::vector<std::string> captions() const {
    const RootHud h = hud();
    std::vector<std::string> out;
    // The entries form a ring, so the index wraps: with read at the last entry and write at 1, the
    // loop takes the last entry and then entry 0. Equal read and write positions give an empty
    // list.
    for (std::uint64_t i = h.read; i != h.write; i = (i + 1) % kRootHudEntries) {
      out.push_back(fmt::format("{} {}", h.entries[i].caption_word, h.entries[i].caption()));
    }
    return out;
  }
  // Team and member count from 1, while the configuration counts from 0: (1, 2) names
  // teams[0].tumbet_names[1]. Neither may be 0, because the unsigned subtraction would wrap.
  void name_tumbet(std::size_t team, std::size_t member, std::string_view name) {
    engine->configuration.teams[team - 1].tumbet_names[member - 1].assign(name.begin(), name.end());
  }

  SettlementTickFlags flags{};
  ScriptedDisplays services;
};

// ---------------------------------------------------------------------------------------------
// Damage display.

TEST(DamageDisplay, TheBarsSlideInFirstAndTheDamageIsAcknowledgedOnceTheyAreShown) {
  Displays m;
  // The total in the slot and the pending flag are separate inputs. The case sets both, since
  // settle() does not get the flag from the slot.
  m.slots().edit(9).health.record.damage_total = 30;
  m.flags.damage_pending = true;

  const auto sliding = m.settle();
  ASSERT_TRUE(sliding) << sliding.error().message();
  EXPECT_TRUE(sliding->damage_display);
  EXPECT_EQ(m.services.slide_target, kTeamBarsShown);
  // While the bars are still out, the step only asks for them. The notice and the total of 30 wait
  // for a later call.
  EXPECT_TRUE(m.services.notice.recorded.empty());
  EXPECT_EQ(m.slots()[9].health.record.damage_total, 30u);

  // A position of 60000 still counts as sliding, so a second call records nothing either.
  m.services.slide_position = 60000;
  ASSERT_TRUE(m.settle());
  EXPECT_TRUE(m.services.notice.recorded.empty());

  m.services.slide_position = kTeamBarsShown;
  const auto shown = m.settle();
  ASSERT_TRUE(shown) << shown.error().message();
  EXPECT_TRUE(shown->damage_display);
  ASSERT_EQ(m.services.notice.recorded.size(), 1u);
  EXPECT_EQ(m.services.notice.recorded[0], m.hud().teams);
  // The 30 moves from the slot to its label word: the label receives it, the total returns to 0
  // and the slot is marked acknowledged.
  EXPECT_EQ(m.records.labels[9][7], 30u);
  EXPECT_EQ(m.slots()[9].health.record.damage_total, 0u);
  EXPECT_EQ(m.slots()[9].health.record.acknowledged, 1u);
  // The acknowledged actor's identity went to the front of the registry, and the totals were taken.
  EXPECT_FALSE(m.world->journal.borrow()->task_events.empty());
  EXPECT_EQ(m.state.team_totals[0], 300);
}

// Each case starts from damage that is ready to be shown, with the bars already in place, and adds
// one obstacle. A fresh fixture per case keeps the obstacles from adding up.
TEST(DamageDisplay, WaitsWhileAnythingElseWaits) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*set)(Displays&);
  };
  const Case cases[] = {
      {"not quiet", [](Displays& m) { m.flags.all_quiet = false; }},
      {"in a turn", [](Displays& m) { m.flags.between_turns = false; }},
      {"HUD request", [](Displays& m) { m.services.request_pending = true; }},
      {"HUD wait code", [](Displays& m) { m.state.hud_wait_code = kHudWaitRedraw; }},
  };
  for (const Case& c : cases) {
    Displays m;
    m.slots().edit(9).health.record.damage_total = 30;
    m.flags.damage_pending = true;
    m.services.slide_position = kTeamBarsShown;
    // Comes after the set-up, so the obstacle is the last change before the step.
    c.set(m);
    const auto result = m.settle();
    ASSERT_TRUE(result) << c.name;
    EXPECT_FALSE(result->damage_display) << c.name;
    // A waiting display does not even ask for the bars: the target keeps its initial 0.
    EXPECT_EQ(m.services.slide_target, 0) << c.name;
    EXPECT_TRUE(m.services.notice.recorded.empty()) << c.name;
  }
}

TEST(DamageDisplay, ARefusedNoticeKeepsItsTextAndLeavesTheDamage) {
  Displays m;
  m.slots().edit(9).health.record.damage_total = 30;
  m.flags.damage_pending = true;
  m.services.slide_position = kTeamBarsShown;
  m.services.notice.answer = std::unexpected(TextError("notice refused"));
  const auto refused = m.settle();
  ASSERT_FALSE(refused);
  // The caller gets a fixed label as its error, while the text of the notice itself is kept for
  // last_failure().
  EXPECT_EQ(refused.error(), MovementSessionError::invalid(kDamageNoticeLabel));
  EXPECT_EQ(m.last_failure(), "notice refused");
  // The damage is cleared only after the notice has accepted it, so a refusal loses nothing.
  EXPECT_EQ(m.slots()[9].health.record.damage_total, 30u);
}

// ---------------------------------------------------------------------------------------------
// Bar order.

TEST(BarOrder, RowsOutOfOrderSlideInAndSwapOnceShown) {
  Displays m;
  // Team 1 (the top row) falls below team 2.
  m.slots().edit(0).health.record.health = 10;
  const auto sliding = m.settle();
  ASSERT_TRUE(sliding);
  EXPECT_TRUE(sliding->bars_sliding);
  EXPECT_FALSE(sliding->bar_swap);
  EXPECT_EQ(m.services.slide_target, kTeamBarsShown);
  // The swap index stays at -1 until a swap starts, which needs the bars to be shown first.
  EXPECT_EQ(m.hud().order.order_swap_index, -1);

  m.services.slide_position = kTeamBarsShown;
  const auto swapped = m.settle();
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(swapped->bar_swap);
  // The index names the upper row of the pair, here row 0 changing places with row 1.
  EXPECT_EQ(m.hud().order.order_swap_index, 0);
  EXPECT_EQ(m.hud().order.order_swap_progress, 0);
  EXPECT_EQ(m.state.team_totals, (std::array<std::int32_t, 6>{210, 300, 0, 0, 0, 0}));
}

TEST(BarOrder, RowOperations) {
  // Totals are indexed by team number minus 1: team 1 has 100, team 2 has 300, team 4 has 200, and
  // teams 3, 5 and 6 have none.
  const std::array<std::int32_t, 6> totals{100, 300, 0, 200, 0, 0};
  // A 0 is a row without a team. Team 1 with 100 is not compared with team 4 and its 200 across
  // it, whereas in the next line the two are neighbours and out of order.
  EXPECT_FALSE(team_rows_out_of_order(std::vector<std::uint32_t>{2, 1, 0, 4}, totals));
  EXPECT_TRUE(team_rows_out_of_order(std::vector<std::uint32_t>{2, 1, 4}, totals));
  // Team 3 has a row but a total of 0, so that row has to go. The empty row in the next line does
  // not count as such a team.
  EXPECT_TRUE(row_to_remove(std::vector<std::uint32_t>{2, 3, 1}, totals));
  EXPECT_FALSE(row_to_remove(std::vector<std::uint32_t>{2, 0, 1}, totals));

  TeamOrderWords order;
  // The rows total 300, 100 and 200, so the first pair out of order begins at row 1.
  EXPECT_TRUE(start_row_swap(std::vector<std::uint32_t>{2, 1, 4}, order, totals));
  EXPECT_EQ(order.order_swap_index, 1);
  // A running swap is not restarted.
  EXPECT_FALSE(start_row_swap(std::vector<std::uint32_t>{1, 2}, order, totals));
  EXPECT_EQ(order.order_swap_index, 1);

  // The lowest row of a team without health drops.
  TeamOrderWords drop;
  // Teams 3 and 5 both total 0, in rows 0 and 2. The lower one is taken first, which gives row 2
  // and team 5.
  EXPECT_EQ(start_row_drop(std::vector<std::uint32_t>{3, 2, 5, 1}, drop, totals), (RowDrop{2, 5}));
  EXPECT_EQ(drop.order_shift_mode, 1);
  EXPECT_EQ(drop.order_shift_index, 2);
  // Team 3 still qualifies, but a drop that is already running blocks the next one.
  EXPECT_EQ(start_row_drop(std::vector<std::uint32_t>{3, 2, 5, 1}, drop, totals), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Kill caption.

TEST(KillCaption, ShowsTheCountCappedAt15AndSpendsTheNotice) {
  struct Case {
    std::int32_t count;
    std::string caption;
  };
  // A count of 20 is shown as 15, and 3 is shown as it is. A count of 0 makes no caption and
  // leaves the HUD free, but the notice is still spent.
  for (const Case& c : {Case{20, "17 5:15:Wren"}, Case{3, "17 5:3:Wren"}, Case{0, ""}}) {
    Displays m;
    m.name_tumbet(1, 2, "Wren");
    // The notice counts from 1, so tumbet 2 of team 1 reads kill_counts[1].
    m.records.pending_turn_notice = TurnNotice{1, 2};
    m.records.kill_counts[1] = c.count;
    const auto result = m.settle();
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->kill_caption, c.count > 0);
    EXPECT_EQ(m.captions(),
              c.caption.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.caption});
    EXPECT_EQ(m.state.hud_wait_code, c.count > 0 ? kHudWaitRedraw : kHudWaitFree);
    EXPECT_EQ(m.records.kill_counts[1], 0);
    EXPECT_FALSE(m.records.pending_turn_notice);
  }
}

TEST(KillCaption, WaitsForTheDamageAndTheHud) {
  Displays m;
  m.records.pending_turn_notice = TurnNotice{1, 2};
  m.records.kill_counts[1] = 2;
  // The flag alone holds the caption back, though no slot has any damage here.
  m.flags.damage_pending = true;
  ASSERT_TRUE(m.settle());
  EXPECT_TRUE(m.records.pending_turn_notice);
  m.flags.damage_pending = false;
  m.state.hud_wait_code = kHudWaitRedraw;
  ASSERT_TRUE(m.settle());
  EXPECT_TRUE(m.records.pending_turn_notice);
  // A caption that waits keeps both its notice and its count, so it can still be shown in full
  // later.
  EXPECT_EQ(m.records.kill_counts[1], 2);
}

// Covers a team number past the six teams, a tumbet number past the accepted range, a negative
// count, and a valid notice whose team has no configuration.
TEST(KillCaption, Refusals) {
  struct Case {
    TurnNotice notice;
    std::int32_t count;
    bool drop_team_records;
    MovementSessionError error;
    std::string failure;
  };
  const Case cases[] = {
      {{7, 1}, 1, false, MovementSessionError::invalid(kNoticeTeamText), ""},
      {{1, 4}, 1, false, MovementSessionError::invalid(kNoticeTumbetText), ""},
      {{1, 1}, -1, false, MovementSessionError::invalid(kNegativeKillCountLabel), ""},
      {{1, 1},
       1,
       true,
       MovementSessionError::invalid(kKillCaptionLabel),
       "The kill-caption owner has no configured team."},
  };
  for (const Case& c : cases) {
    Displays m;
    // The team records go before the world is refilled, so the step runs on a world filled after
    // the change.
    if (c.drop_team_records) m.engine->configuration.teams.clear();
    m.refill_world();
    m.records.pending_turn_notice = c.notice;
    if (c.notice.team == 1) m.records.kill_counts[c.notice.tumbet - 1] = c.count;
    const auto refused = m.settle();
    ASSERT_FALSE(refused) << c.error.message();
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(m.last_failure(), c.failure);
    // A refusal spends nothing: the notice stays pending and no caption reaches the HUD.
    EXPECT_TRUE(m.records.pending_turn_notice);
    EXPECT_TRUE(m.captions().empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Dying order.

TEST(DyingOrder, TumbetsAtHealth0DieOneAfterTheOtherFromTheLeft) {
  Displays m;
  m.slots().edit(2).health.record.health = 0;
  // Positions are 16.16 fixed point, hence the shift. Slot 9 at x 300 stands left of slot 2 at x
  // 900, so it dies first in spite of its higher slot number.
  m.slots().edit(2).movement.x = 900 << 16;
  m.slots().edit(9).health.record.health = 0;
  m.slots().edit(9).movement.x = 300 << 16;

  const auto first = m.settle();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->dying);
  EXPECT_EQ(m.world->death.borrow()->requested, std::optional<std::uint8_t>(9));
  // The receipt mark has caught up with the journal, so the receipts written so far are counted as
  // handled.
  EXPECT_EQ(m.state.marks.receipt_count, m.world->journal.borrow()->health_receipts.size());

  // While that death runs nobody else is sent.
  const auto waiting = m.settle();
  ASSERT_TRUE(waiting);
  EXPECT_FALSE(waiting->dying);

  // The first one is gone; the next one follows.
  m.world->death.borrow_mut()->requested.reset();
  m.slots().edit(9).requests[0].present = sim::kVacantSlotMark;
  const auto second = m.settle();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->dying);
  EXPECT_EQ(m.world->death.borrow()->requested, std::optional<std::uint8_t>(2));
}

TEST(DyingOrder, WaitsForTheDamageDisplayAndTheQuietField) {
  Displays m;
  m.slots().edit(2).health.record.health = 0;
  // Slot 2 is at 0 health and still has 100 damage to show. The display comes first, and no death
  // starts in that call.
  m.slots().edit(2).health.record.damage_total = 100;
  m.flags.damage_pending = true;
  const auto result = m.settle();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->damage_display);
  EXPECT_FALSE(result->dying);

  m.flags.damage_pending = false;
  m.flags.all_quiet = false;
  ASSERT_TRUE(m.settle());
  EXPECT_FALSE(m.world->death.borrow()->requested);
}

// ---------------------------------------------------------------------------------------------
// Eliminated rows.

TEST(EliminatedRows, ATeamWithoutHealthLosesItsRowWithCaptionAndCue) {
  Displays m;
  m.engine->configuration.teams[1].name.assign({'R', 'e', 'd'});
  m.engine->inventory.surrendered[1] = 1;  // a surrendered team counts 0
  // The surrender makes team 2 count 0 although its tumbets still have health. The world is
  // refilled after the engine has been changed.
  m.refill_world();
  const auto sliding = m.settle();
  ASSERT_TRUE(sliding);
  EXPECT_TRUE(sliding->bars_sliding);
  EXPECT_FALSE(sliding->row_drop);
  EXPECT_EQ(m.hud().order.order_shift_mode, 0);

  m.services.slide_position = kTeamBarsShown;
  const auto dropped = m.settle();
  ASSERT_TRUE(dropped) << dropped.error().message();
  EXPECT_TRUE(dropped->row_drop);
  EXPECT_EQ(m.hud().order.order_shift_mode, 1);
  // Team 2 holds the second row, which is row 1.
  EXPECT_EQ(m.hud().order.order_shift_index, 1);
  EXPECT_EQ(m.captions(), std::vector<std::string>{"18 0:0:Red"});
  const std::vector<CommonCueRecord> cues = m.world->journal.borrow()->common_cues;
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].type, kCommonEnvironmentCue);
  EXPECT_EQ(cues[0].sound, 85u);
  EXPECT_EQ(cues[0].kind, 8u);
  EXPECT_EQ(cues[0].volume, 65536);
  EXPECT_EQ(cues[0].pitch, 65536);
  EXPECT_EQ(cues[0].flag, 0);
}

TEST(EliminatedRows, ARowOfATeamWithoutRecordIsRefusedBeforeItDrops) {
  Displays m;
  m.engine->inventory.surrendered[1] = 1;
  // Team 2 keeps its row and counts 0, but its configuration record is cut off, so there is no
  // name for the caption.
  m.engine->configuration.teams.resize(1);
  m.refill_world();
  m.services.slide_position = kTeamBarsShown;
  const auto refused = m.settle();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MovementSessionError::invalid(kRemovedRowCaptionLabel));
  EXPECT_EQ(m.last_failure(), "The removed row has no configured team.");
  // The caption is settled before the drop begins, so a refusal leaves the shift mode at 0.
  EXPECT_EQ(m.hud().order.order_shift_mode, 0);
}

TEST(EliminatedRows, ARefusedCaptionLeavesTheRowsAndTheRandomWord) {
  Displays m;
  m.engine->inventory.surrendered[1] = 1;
  m.refill_world();
  m.services.slide_position = kTeamBarsShown;
  m.services.tables.refuse = true;
  // A copy of the whole trailer, so that any random draw made before the refusal would show up in
  // the comparison below.
  const sim::ActorTableTrailer before = m.trailer;
  const auto refused = m.settle();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MovementSessionError::invalid(kRemovedRowCaptionLabel));
  EXPECT_EQ(m.last_failure(), "caption tables refused");
  EXPECT_EQ(m.hud().order.order_shift_mode, 0);
  EXPECT_EQ(m.trailer, before);
  EXPECT_TRUE(m.world->journal.borrow()->common_cues.empty());
}

TEST(EliminatedRows, WaitsWhileADeathIsRequested) {
  Displays m;
  m.engine->inventory.surrendered[1] = 1;
  m.refill_world();
  m.services.slide_position = kTeamBarsShown;
  // The row is ready to drop and the bars are shown. The death request is all that holds it back.
  m.world->death.borrow_mut()->requested = 3;
  const auto result = m.settle();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->row_drop);
  EXPECT_EQ(m.hud().order.order_shift_mode, 0);
}

}  // namespace
}  // namespace zk::engine
