/*
 * Tests start_turn, which turns a chosen team and tumbet into a running turn, along with the
 * weighted tumbet draw and the count of living tumbets. A local match supplies the state, records,
 * slots and trailer, while scripted services answer the outside calls and record what reached
 * them. A typical test changes settings, picks a turn with choose_first_turn, calls start, then
 * compares the result and the fields left behind. The failure tests also pin the order of the
 * steps, by checking what was already written and what was still untouched. Random results are
 * predicted by copying the trailer's play generator just before start and stepping the copy.
 */
#include "zk/engine/turn_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "turn_cycle_fixture.h"
#include "zk/engine/settlement_steps.h"
#include "zk/sim/random.h"

namespace zk::engine {
namespace {

using base::TextError;
using turn_cycle_test::SpelledCaptions;
using turn_cycle_test::TurnCycleMatch;

// Answers that no fuse settings are selected, whatever teams and value it is given, so no test
// here depends on fuse choices.
class NoFuses final : public SelectedFuseSettings {
 public:
  std::optional<FuseSettings> selected_fuse_settings(std::span<const configuration::ConfigTeam>,
                                                     std::uint64_t) const override {
    return std::nullopt;
  }
};

// The settlement services the turn start reaches: only the weapon selection update.
class SelectionOnlyServices final : public SettlementServices {
 public:
  std::expected<void, TextError> push_common_cue_receipt(RequestJournal&, const CommonCueRecord&,
                                                         const sim::MatchRoster&) override {
    return std::unexpected(TextError("not reached"));
  }
  std::expected<void, TextError> settle_utility_actor(ActorTable&, EngineInventory&, RequestJournal&,
                                                      TickWorldObjects&, std::uint64_t) override {
    return std::unexpected(TextError("not reached"));
  }
  std::expected<void, TextError> weapon_selection_state(RequestJournal&, ActorTable&, std::uint64_t slot,
                                                        const WeaponSelectionInput&) override {
    // The slot is recorded before the scripted answer is returned, so selected shows the call even
    // when the answer is a failure.
    selected.push_back(slot);
    return answer;
  }
  std::expected<void, TextError> announce_sudden_death(std::vector<CueRequest>&, RootHud&,
                                                       sim::EngineRandomSet&) override {
    return std::unexpected(TextError("not reached"));
  }
  std::expected<void, TextError> apply_sudden_death_health(RequestJournal&, ActorTable&) override {
    return std::unexpected(TextError("not reached"));
  }
  std::vector<std::uint64_t> selected;
  // A default std::expected<void, ...> holds success, so a test only assigns this when it wants
  // the weapon selection to fail.
  std::expected<void, TextError> answer{};
};

// Each call either returns a scripted value or appends its arguments to a vector. An empty vector
// therefore proves that the call was not made, and a vector with one entry that it was made once.
class ScriptedTurnStart final : public TurnStartServices {
 public:
  // Returned by reference, so what the turn start writes lands in slide_target, where the test
  // reads it.
  std::int32_t& team_bars_slide_target() override { return slide_target; }
  SelectionCounters selection_counters(const Statistics& statistics, std::uint64_t slot) override {
    // A slot without scripted counters falls back to two zeros and the slot's starting value from
    // the statistics. The index must stay below 48, the size of the array.
    if (counters[slot]) return *counters[slot];
    return SelectionCounters{0, 0, statistics.starting[slot]};
  }
  const CaptionContext& caption_context() override { return caption; }
  const SelectedFuseSettings& selected_fuse_settings() override { return fuses; }
  SettlementServices& settlement_services() override { return settlement; }
  WeaponSelectionInput weapon_selection_input(const TickWorld&, std::uint64_t) override { return {}; }
  std::expected<void, MovementSessionError> start_cpu_turn_task(TickWorld&, sim::ActorTableTrailer&,
                                                                std::uint8_t team,
                                                                std::uint32_t living) override {
    cpu_tasks.emplace_back(team, living);
    return {};
  }
  std::expected<void, MovementSessionError> raise_round_clock_caption(TickWorld&, sim::ActorTableTrailer&,
                                                                      std::uint32_t round_clock) override {
    round_captions.push_back(round_clock);
    return {};
  }
  std::expected<void, MovementSessionError> start_turn_controls(TickWorld&, std::uint64_t slot,
                                                                std::uint8_t team) override {
    controls.emplace_back(slot, team);
    return controls_answer;
  }

  std::int32_t slide_target = 0;
  std::array<std::optional<SelectionCounters>, 48> counters{};
  // Members are initialised in declaration order, so tables must stay above caption, which is
  // built from it. The refused caption test changes tables.refuse after construction and expects
  // an effect, so caption has to refer to this object and not to a copy.
  SpelledCaptions tables;
  CaptionContext caption{tables, std::nullopt};
  NoFuses fuses;
  SelectionOnlyServices settlement;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> cpu_tasks;
  std::vector<std::uint32_t> round_captions;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> controls;
  std::expected<void, MovementSessionError> controls_answer{};
};

// The tests use TEST and not TEST_F, so gtest does not construct this struct. Each test creates
// its own m, which also lets a loop start every case from a fresh match.
struct TurnStart : TurnCycleMatch {
  std::expected<TurnResult, MovementSessionError> start(std::uint8_t team, std::uint8_t tumbet) {
    return start_turn(state, records, slots(), trailer, *world, team, tumbet, context, services);
  }
  ScriptedTurnStart services;
};

// The random state whose next draw has the given low 16 bits.
std::uint32_t state_drawing_low(std::uint32_t low) {
  // The low 16 bits of the next state depend only on the low 16 bits of the current one, so trying
  // 65,536 states covers every possibility. The zero after the loop is reached only if no state
  // gives the wanted bits.
  for (std::uint32_t s = 0; s < 65536; ++s) {
    if (((s * sim::kRandomMultiplier + sim::kRandomIncrement) & 0xFFFFu) == low) return s;
  }
  return 0;
}

TEST(TurnStart, StartsAHumanTeamsTurnWithItsSelectionPause) {
  TurnStart m;
  m.engine->configuration.pre_action_pause_seconds = 5;
  m.engine->sudden_death.round_ms = 12345;
  // The engine settings are written before this call and the turn start works on the world, so the
  // tests that change m.engine call refill_world afterwards and before start.
  m.refill_world();
  const sim::TurnStep chosen = m.choose_first_turn();
  ASSERT_EQ(chosen.kind, sim::TurnStep::Kind::TurnStarted);
  // Team and member count from 1 and slots from 0, with eight slots to a team: team 2, member 3
  // gives 1 * 8 + 2 = slot 10.
  const std::uint64_t slot = (chosen.team - 1u) * 8u + (chosen.member - 1u);
  // A copy, so predicting the caption byte does not advance the match's own generator. It is taken
  // after the turn was chosen, because start continues from the state at that point.
  sim::EngineRandom caption_random = m.trailer.random.play;
  const auto caption_byte = static_cast<std::uint8_t>(caption_random.draw());

  const auto result = m.start(chosen.team, chosen.member);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, (TurnResult{1, chosen.team, chosen.member}));

  const sim::TurnRecord turn = m.turn();
  EXPECT_EQ(turn.owner_member, chosen.member);
  EXPECT_EQ(turn.current_member[chosen.team - 1], chosen.member);
  EXPECT_EQ(turn.retreat_ms, m.engine->configuration.retreat_seconds * 1000);
  EXPECT_EQ(m.records.pending_turn_notice, (TurnNotice{chosen.team, chosen.member}));

  const EngineInventory inventory = m.inventory();
  EXPECT_EQ(inventory.team_planning[chosen.team - 1], 1);
  EXPECT_EQ(inventory.team_turns[chosen.team - 1], 1u);
  EXPECT_EQ(inventory.homing_announced[chosen.team - 1], 0);
  EXPECT_EQ(inventory.active_tumbet[chosen.team - 1], chosen.member);
  EXPECT_EQ(m.records.turn_started, 1);
  EXPECT_EQ(m.records.timed_drop_turn, 1);

  // The labels: the new tumbet at 1.0 / 1.0, every other slot at 1.0 / 0.
  EXPECT_EQ(m.records.presentation[slot].first_factor, 65536);
  EXPECT_EQ(m.records.presentation[slot].second_factor, 65536);
  // The next slot stands for the slots that are not on turn. The factors are 16.16 fixed point, so
  // 65536 is 1.0.
  EXPECT_EQ(m.records.presentation[slot + 1].first_factor, 65536);
  EXPECT_EQ(m.records.presentation[slot + 1].second_factor, 0);
  const sim::MatchActorSlot& actor = m.slots()[slot];
  EXPECT_EQ(m.records.camera_focus,
            (CameraFocus{actor.movement.x, actor.movement.y, actor.movement.x, actor.movement.y}));
  const SlotTurnWords& words = m.records.slots[slot];
  EXPECT_EQ(words.turn_flag, 1);
  EXPECT_EQ(words.control_marker, 1);
  EXPECT_EQ(words.activated, 1);
  EXPECT_EQ(words.activation_present, 1);
  EXPECT_EQ(m.records.journal_turn, (JournalTurnRecord{chosen.team, chosen.member, caption_byte}));

  // The activation caption names the tumbet with the random byte as its selector.
  const RootHud hud = m.hud();
  // An assertion and not an expectation, because the entry at hud.read is only worth reading when
  // a caption is waiting.
  ASSERT_EQ(hud.waiting(), 1u);
  EXPECT_EQ(hud.entries[hud.read].caption_word, chosen.team + 16u);

  // A human team: the selection pause of 5 seconds, not the computer's task.
  EXPECT_TRUE(m.services.cpu_tasks.empty());
  const std::vector<JournalIndexEntry> index = m.journal_index();
  ASSERT_FALSE(index.empty());
  // The pause must be the last journal entry, so a step that journals something after it would
  // break this check.
  EXPECT_EQ(index.back(), (JournalIndexEntry{slot, kSelectionPauseStartCode, {0, 0, 0}}));
  EXPECT_EQ(m.control().selection.controller_blocked, 1);
  EXPECT_EQ(m.control().selection.a8[chosen.team - 1], 5000u);

  EXPECT_EQ(m.services.settlement.selected, std::vector<std::uint64_t>{slot});
  EXPECT_EQ(m.services.slide_target, kTeamBarsShown);
  // The clock of 12,345 ms was rounded up to a whole second, and the caption below receives the
  // rounded value, not the original one.
  EXPECT_EQ(m.world->sudden_death.borrow()->round_ms, 13000u);
  EXPECT_EQ(m.services.round_captions, std::vector<std::uint32_t>{13000});
  EXPECT_EQ(m.services.controls, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{slot, chosen.team}}));
  EXPECT_EQ(m.records.second_start_mark, 0);
}

TEST(TurnStart, AComputerTeamGetsItsTaskAndNoSelectionPause) {
  TurnStart m;
  auto cpu = std::make_shared<configuration::CpuSettings>();
  cpu->teams[0].is_computer = 1;
  cpu->teams[0].skill = 50;
  m.engine->configuration.cpu = cpu;
  // The pause is configured on purpose: its absence below is then due to the team being a computer
  // team and not to a setting of zero.
  m.engine->configuration.pre_action_pause_seconds = 5;
  m.refill_world();
  // Team 1's second tumbet is down: two of its three tumbets live.
  m.slots().edit(1).health.record.health = 0;
  const sim::TurnStep chosen = m.choose_first_turn();
  // Only teams[0] was made a computer team and only a slot of team 1 was changed, so the
  // expectations below hold only if team 1 starts.
  ASSERT_EQ(chosen.team, 1);

  ASSERT_TRUE(m.start(chosen.team, chosen.member));
  EXPECT_EQ(m.services.cpu_tasks, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{1, 2}}));
  EXPECT_EQ(m.control().selection.controller_blocked, 0);
  EXPECT_EQ(m.control().selection.a8[0], 0u);
}

TEST(TurnStart, AHumanTeamWithoutConfiguredPauseSecondsGetsNoPause) {
  TurnStart m;
  m.engine->configuration.pre_action_pause_seconds = 0;
  m.refill_world();
  const sim::TurnStep chosen = m.choose_first_turn();
  ASSERT_TRUE(m.start(chosen.team, chosen.member));
  // Looks through the whole journal index and not just its last entry, so a pause journaled at any
  // point is caught.
  for (const JournalIndexEntry& e : m.journal_index()) EXPECT_NE(e.kind, kSelectionPauseStartCode);
  EXPECT_EQ(m.control().selection.controller_blocked, 0);
}

TEST(TurnStart, TheRoundClockCaptionNeedsLessThanThreeMinutesAfterRounding) {
  struct Case {
    std::uint32_t clock;
    std::uint32_t rounded;
    // True when one caption is expected. A clock of 0 gets none, while 1 ms becomes 1,000 and gets
    // one. 179,000 is still below the limit of 180,000, but 179,999 reaches it through the
    // rounding and gets none.
    bool caption;
  };
  // The clock is rounded up to a whole second first: 179,001 .. 179,999 ms become 180,000.
  for (const Case c : {Case{0, 0, false}, Case{1, 1000, true}, Case{179000, 179000, true},
                       Case{179999, 180000, false}, Case{180000, 180000, false}}) {
    TurnStart m;
    m.engine->sudden_death.round_ms = c.clock;
    m.refill_world();
    const sim::TurnStep chosen = m.choose_first_turn();
    ASSERT_TRUE(m.start(chosen.team, chosen.member));
    EXPECT_EQ(m.world->sudden_death.borrow()->round_ms, c.rounded) << c.clock;
    EXPECT_EQ(m.services.round_captions.size(), c.caption ? 1u : 0u) << c.clock;
  }
}

// The counterpart of the first test, where first_start_mark is left alone and second_start_mark
// stays 0.
TEST(TurnStart, TheFirstStartMarkSetsTheSecond) {
  TurnStart m;
  m.records.first_start_mark = 1;
  const sim::TurnStep chosen = m.choose_first_turn();
  ASSERT_TRUE(m.start(chosen.team, chosen.member));
  EXPECT_EQ(m.records.second_start_mark, 1);
}

TEST(TurnStart, AChosenTumbetOutsideTheActiveTurnFails) {
  TurnStart m;
  // No turn has been chosen: the turn is in phase 0.
  const auto refused = m.start(1, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            MovementSessionError::invalid("The selected tumbet is outside the active team."));

  const sim::TurnStep chosen = m.choose_first_turn();
  // Member 9 lies past the eight slots of a team and is refused with the same error as a turn that
  // is not active. The earlier refusal must not keep the same match from choosing and starting a
  // turn.
  const auto beyond = m.start(chosen.team, 9);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error(), MovementSessionError::invalid("The selected tumbet is outside the active team."));
}

TEST(TurnStart, ATumbetBeyondTheTeamsMembersFailsAfterTheTurnTookIt) {
  TurnStart m;
  const sim::TurnStep chosen = m.choose_first_turn();
  // Member 4 is within the eight slots of a team, so it gets past the check that refuses member 9.
  // It fails later, when the notice is made, and by then owner_member has already been written.
  const auto refused = m.start(chosen.team, 4);  // teams of three
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            MovementSessionError::invalid("Statistics notice has an unsupported physical tumbet identity."));
  // The engine fields set before the failure stay set.
  EXPECT_EQ(m.turn().owner_member, 4);
  EXPECT_FALSE(m.records.pending_turn_notice);
}

TEST(TurnStart, AVacantTumbetSlotFailsBeforeTheActivation) {
  TurnStart m;
  const sim::TurnStep chosen = m.choose_first_turn();
  const std::uint64_t slot = (chosen.team - 1u) * 8u + (chosen.member - 1u);
  // The slot is vacated after the choice, so the refusal comes from the turn start itself and not
  // from choosing a turn.
  m.slots().edit(slot).requests[0].present = sim::kVacantSlotMark;
  const sim::ActorTableTrailer before = m.trailer;

  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MovementSessionError::invalid("match actor slot"));
  // The trailer contains the random generators, so equality also shows that the failed start left
  // no draw behind.
  EXPECT_EQ(m.trailer, before);
  EXPECT_FALSE(m.records.camera_focus);
  EXPECT_EQ(m.records.presentation[slot].first_factor, 0);
  EXPECT_EQ(m.hud().waiting(), 0u);
}

TEST(TurnStart, AnActorOutsideTheInventoryTeamsFailsWithoutAnyActivation) {
  struct Case {
    std::uint32_t team;
    std::uint32_t member;
    std::string_view label;
  };
  // With 48 slots and eight to a team, valid teams are 1 to 6 and valid members 1 to 8. The cases
  // step just outside: 0 and 7 for the team, 9 for the member.
  for (const Case c : {Case{0, 1, "inventory active team"}, Case{7, 1, "inventory active team"},
                       Case{1, 9, "inventory active tumbet"}}) {
    TurnStart m;
    const sim::TurnStep chosen = m.choose_first_turn();
    const std::uint64_t slot = (chosen.team - 1u) * 8u + (chosen.member - 1u);
    // The arguments to start stay valid and only the identity stored in the actor is changed. The
    // failure shows that the activation uses the actor's own team and member for the inventory.
    m.slots().edit(slot).movement.team = c.team;
    m.slots().edit(slot).movement.member = c.member;
    const sim::ActorTableTrailer before = m.trailer;
    const EngineInventory inventory = m.inventory();

    const auto refused = m.start(chosen.team, chosen.member);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MovementSessionError::invalid(c.label));
    EXPECT_EQ(m.trailer, before);
    EXPECT_EQ(m.inventory().active_tumbet, inventory.active_tumbet);
    EXPECT_FALSE(m.records.journal_turn);
    EXPECT_EQ(m.hud().waiting(), 0u);
  }
}

TEST(TurnStart, ARefusedCaptionLeavesTheSlotsAndTheRandomWord) {
  TurnStart m;
  m.services.tables.refuse = true;
  const sim::TurnStep chosen = m.choose_first_turn();
  const sim::ActorTableTrailer before = m.trailer;
  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MovementSessionError::invalid("activation caption data"));
  // The activation caption uses a random byte, but a refused caption must not leave the generator
  // advanced, or later draws in the match would differ.
  EXPECT_EQ(m.trailer, before);
  EXPECT_FALSE(m.records.camera_focus);
}

TEST(TurnStart, AFailedWeaponSelectionResetKeepsItsText) {
  TurnStart m;
  m.services.settlement.answer = std::unexpected(TextError("selection refused"));
  const sim::TurnStep chosen = m.choose_first_turn();
  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  // The returned error carries a fixed label, while the text of the cause is kept in last_failure.
  // A caller that needs the reason has to look there.
  EXPECT_EQ(refused.error(), MovementSessionError::invalid(kWeaponSelectionResetLabel));
  EXPECT_EQ(m.last_failure(), "selection refused");
  // The weapon selection reset comes before the controls, so its failure must keep
  // start_turn_controls from being called.
  EXPECT_TRUE(m.services.controls.empty());
}

TEST(TurnStart, AFailureOfTheControlsIsTheTurnStartsFailure) {
  TurnStart m;
  m.services.controls_answer = std::unexpected(MovementSessionError::invalid("controls refused"));
  const sim::TurnStep chosen = m.choose_first_turn();
  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  // Unlike the weapon selection failure, this error is passed on as it is, without a label in its
  // place.
  EXPECT_EQ(refused.error(), MovementSessionError::invalid("controls refused"));
}

// ---------------------------------------------------------------------------------------------
// Intelligent selection.

TEST(IntelligentSelection, ASingleLivingMemberIsChosenWhateverTheDraw) {
  for (const std::uint32_t low : {0u, 1u, 0x7FFFu, 0xFFFEu, 0xFFFFu}) {
    TurnStart m;
    m.set_selection_mode(1);
    m.slots().edit(0).health.record.health = 0;
    m.slots().edit(1).health.record.health = 0;
    const sim::TurnStep chosen = m.choose_first_turn();
    ASSERT_EQ(chosen.team, 1);
    // Set after the turn is chosen, so the first draw inside start is the one with the wanted low
    // bits.
    m.trailer.random.play.state = state_drawing_low(low);
    sim::EngineRandom expected = m.trailer.random.play;
    // Steps past the selection draw, so the next draw of this copy is the one for the caption.
    expected.draw();

    // The turn owner's tumbet is replaced by the draw.
    const auto result = m.start(1, 1);
    ASSERT_TRUE(result) << result.error().message();
    // Members 1 and 2 are dead, so member 3 holds the whole weight. Its threshold is the full
    // 65,536, which is above even a low word of 0xFFFF.
    EXPECT_EQ(*result, (TurnResult{1, 1, 3})) << low;
    EXPECT_EQ(m.turn().owner_member, 3);
    EXPECT_EQ(m.records.selection_made, 1);
    // The selection draw comes before the caption's.
    EXPECT_EQ(m.records.journal_turn->random_byte, static_cast<std::uint8_t>(expected.draw()));
  }
}

TEST(IntelligentSelection, TheLessHealthyOfEqualMembersWeighsMore) {
  const SelectionCandidate healthy{true, 100, {0, 0, 100}};
  const SelectionCandidate hurt{true, 50, {0, 0, 100}};
  // A = 50 / 50 = 1.0; B = 125 / 125 = 1.0 and 125 / 75 = 1.666...
  EXPECT_EQ(selection_weight(healthy), 65536 + 3 * 65536);
  // The weight is A plus three times B in 16.16 fixed point. 125 / 75 * 65,536 is 109,226.67 and
  // is cut to 109,226 before it is multiplied by three, so rounding in another place would change
  // the result.
  EXPECT_EQ(selection_weight(hurt), 65536 + 3 * 109226);
  EXPECT_GT(*selection_weight(hurt), *selection_weight(healthy));
}

TEST(IntelligentSelection, TheDrawPicksTheFirstThresholdAboveTheLowBits) {
  // Two equal weights: the first threshold is 32,768.
  const std::array<std::optional<SelectionCandidate>, 3> members{SelectionCandidate{true, 100, {0, 0, 100}},
                                                                 SelectionCandidate{false, 0, {}},
                                                                 SelectionCandidate{true, 100, {0, 0, 100}}};
  struct Case {
    std::uint32_t low;
    std::uint8_t member;
  };
  // 0x7FFF is 32,767 and lies below the first threshold of 32,768, so member 1 is picked. 0x8000
  // equals the threshold and so goes on to member 3.
  for (const Case c : {Case{0, 1}, Case{0x7FFF, 1}, Case{0x8000, 3}, Case{0xFFFF, 3}}) {
    sim::EngineRandom random{state_drawing_low(c.low)};
    sim::EngineRandom expected = random;
    expected.draw();
    EXPECT_EQ(draw_intelligent_tumbet(members, random), c.member) << c.low;
    // A successful selection uses exactly one draw, which keeps the draws after it predictable.
    EXPECT_EQ(random, expected);
  }
}

TEST(IntelligentSelection, HealthMinus25FailsWithItsErrorInsteadOfDividingByZero) {
  // The divisor of B is the health plus 25, as in 125 / 75 for a health of 50, so a health of -25
  // makes it zero.
  const SelectionCandidate candidate{true, -25, {0, 0, 100}};
  EXPECT_EQ(selection_weight(candidate).error(), SelectionFailure{SelectionFailure::Cause::DivideByZero});

  TurnStart m;
  m.set_selection_mode(1);
  // Slot 1 is the second member of team 1. The other two are healthy, yet one weight that cannot
  // be computed fails the whole selection.
  m.slots().edit(1).health.record.health = -25;
  const sim::TurnStep chosen = m.choose_first_turn();
  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MovementSessionError::invalid(kIntelligentSelectionLabel));
  EXPECT_EQ(m.last_failure(),
            "Intelligent tumbet selection cannot execute its recovered arithmetic: DivideByZero");
  EXPECT_EQ(m.records.selection_made, 0);
}

TEST(IntelligentSelection, TheFailureKinds) {
  struct Case {
    std::vector<std::optional<SelectionCandidate>> members;
    SelectionFailure failure;
    // True when the failure comes after the draw. Failures in the weights or their sum come
    // earlier and must leave the generator as it was.
    bool stepped;
  };
  const SelectionCandidate living{true, 100, {0, 0, 100}};
  // A first counter of -50 makes the divisor of A zero. With -49 the divisor is 1, and
  // 2,147,483,050 / 1 does not fit 16.16 fixed point. In the cancelling pair, A is -50 / 50 = -1.0
  // and 50 / 50 = 1.0, and B is 0 for both, so the weights add up to zero. MissingMember carries
  // the position counted from 1.
  const std::vector<Case> cases{
      {{living, std::nullopt}, {SelectionFailure::Cause::MissingMember, 2}, false},
      {{SelectionCandidate{true, 100, {-50, 0, 100}}}, {SelectionFailure::Cause::DivideByZero}, false},
      {{SelectionCandidate{true, 100, {-49, 2147483000, 100}}},
       {SelectionFailure::Cause::QuotientOverflow},
       false},
      // Weights that cancel out leave no sum to divide by.
      {{SelectionCandidate{true, 100, {0, -100, -25}}, SelectionCandidate{true, 100, {0, 0, -25}}},
       {SelectionFailure::Cause::DivideByZero},
       false},
      {{SelectionCandidate{true, 0, {}}, SelectionCandidate{false, 0, {}}},
       {SelectionFailure::Cause::NoLivingCandidate},
       true},
  };
  for (const Case& c : cases) {
    sim::EngineRandom random{1234};
    sim::EngineRandom expected = random;
    if (c.stepped) expected.draw();
    const auto failed = draw_intelligent_tumbet(c.members, random);
    ASSERT_FALSE(failed) << c.failure.debug_string();
    EXPECT_EQ(failed.error(), c.failure);
    EXPECT_EQ(random, expected) << c.failure.debug_string();
  }
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_EQ((SelectionFailure{SelectionFailure::Cause::MissingMember, 2}.debug_string()), "MissingMember(2)");
  EXPECT_EQ(SelectionFailure{SelectionFailure::Cause::QuotientOverflow}.debug_string(), "QuotientOverflow");
}

TEST(IntelligentSelection, ATeamWithoutLivingMembersStepsTheRandomWordAndFails) {
  TurnStart m;
  m.set_selection_mode(1);
  const sim::TurnStep chosen = m.choose_first_turn();
  // The health is cleared after the choice, so the team is already on turn when its three members
  // turn out to be dead.
  for (std::uint64_t n = 0; n < 3; ++n) m.slots().edit((chosen.team - 1u) * 8u + n).health.record.health = 0;
  sim::EngineRandom expected = m.trailer.random.play;
  expected.draw();
  const auto refused = m.start(chosen.team, chosen.member);
  ASSERT_FALSE(refused);
  EXPECT_EQ(m.last_failure(),
            "Intelligent tumbet selection cannot execute its recovered arithmetic: NoLivingCandidate");
  // The draw is made before it is known that nobody can be picked, and it is kept even though the
  // turn start fails.
  EXPECT_EQ(m.trailer.random.play, expected);
}

TEST(IntelligentSelection, TheStatisticsRecordsErrorOrMemberCountRefuses) {
  {
    TurnStart m;
    m.set_selection_mode(1);
    m.world->statistics.borrow_mut()->failure = "statistics broke";
    const sim::TurnStep chosen = m.choose_first_turn();
    const auto refused = m.start(chosen.team, chosen.member);
    ASSERT_FALSE(refused);
    EXPECT_EQ(m.last_failure(), "statistics broke");
  }
  {
    TurnStart m;
    m.set_selection_mode(1);
    const sim::TurnStep chosen = m.choose_first_turn();
    // The count now says two while the team still has three tumbets, and the turn start is refused
    // with the error used for a member the team does not have.
    m.world->statistics.borrow_mut()->member_counts[chosen.team - 1] = 2;
    const auto refused = m.start(chosen.team, chosen.member);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MovementSessionError::invalid(
                                   "Statistics notice has an unsupported physical tumbet identity."));
  }
}

// The range includes its first slot and excludes its last. Slot 0 has no health and slot 2 is
// unbound, which leaves slot 1 of the first team. Slot 9 is vacant, which leaves 8 and 10 of the
// second. The whole table then gives 1 + 2 = 3.
TEST(CountLivingTumbets, CountsOccupiedHealthBoundTumbetsWithHealth) {
  TurnCycleMatch m;
  EXPECT_EQ(count_living_tumbets(m.slots(), 0, 8), 3u);
  m.slots().edit(0).health.record.health = 0;
  m.slots().edit(2).health.bound = 0;
  m.slots().edit(9).requests[0].present = sim::kVacantSlotMark;
  EXPECT_EQ(count_living_tumbets(m.slots(), 0, 8), 1u);
  EXPECT_EQ(count_living_tumbets(m.slots(), 8, 16), 2u);
  EXPECT_EQ(count_living_tumbets(m.slots(), 0, 48), 3u);
}

}  // namespace
}  // namespace zk::engine
