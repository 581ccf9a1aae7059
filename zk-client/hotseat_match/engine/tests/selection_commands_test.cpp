/*
 * Checks the two commands that can end or pass on a turn: selecting the next living team member,
 * and skipping or surrendering. Each test builds a `CommandFixture`, changes the few words that
 * matter, issues one command and reads back the engine, the journal and the recorded replies. Both
 * commands retire the acting slot through its `controlled` word and its exit counter. A command
 * that is not allowed at the moment still returns success and changes nothing, while bad data
 * returns an error, and changes made before that error can remain.
 */
#include "zk/engine/selection_commands.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "command_world_fixture.h"
#include "zk/engine/blast_sparks.h"

namespace zk::engine::command_test {
namespace {

constexpr std::uint8_t kSkip = static_cast<std::uint8_t>(CommandTag::SkipTurn);
constexpr std::uint8_t kSurrender = static_cast<std::uint8_t>(CommandTag::Surrender);

// Team 1's member 3 (slot 2) has the turn.
void give_turn_to_member_3(CommandFixture& f) {
  // The owner of the turn is held in several places that must agree. Slot 0 starts as the
  // controlled actor, so its word has to be cleared as well, or two slots would claim the turn.
  f.engine->turn.owner_member = 3;
  f.engine->turn.current_member[0] = 3;
  f.engine->inventory.active_tumbet[0] = 3;
  f.words(0).controlled = 0;
  f.words(2).controlled = 1;
}

TEST(SelectNextTumbet, OnlyLivingMemberIsSelectedAgainWithNothingElseChanged) {
  CommandFixture f;
  // With slots 1 and 2 dead, the search through team 1 comes back to slot 0, the member that
  // already has the turn.
  f.kill(1);
  f.kill(2);
  f.engine->turn_control.selection.a8[0] = 700;
  f.engine->turn_control.selection.controller_blocked = 1;
  // These are copies taken after the setup, so the comparisons below cover the command alone.
  // Equal random words prove that reselecting the same member draws nothing.
  const sim::TurnRecord turn = f.engine->turn;
  const sim::EngineRandomSet random = f.engine->trailer.random;
  const EngineInventory inventory = f.engine->inventory;

  ASSERT_TRUE(select_next_tumbet(f.world, f.consumers, 0, true));
  EXPECT_EQ(f.engine->turn_cycle.input_taken, 1);
  EXPECT_EQ(f.engine->turn_cycle.selected_actor,
            (SelectedActor{1, f.slot(0).movement.x, f.slot(0).movement.y}));
  EXPECT_EQ(f.engine->turn_control.selection.a8[0], 0u);
  EXPECT_EQ(f.engine->turn_control.selection.controller_blocked, 0);
  ASSERT_EQ(f.entries(kSelectionPauseEndsEntry).size(), 1u);
  EXPECT_EQ(f.entries(kSelectionPauseEndsEntry)[0].entity, 0u);
  EXPECT_EQ(f.engine->turn, turn);
  EXPECT_EQ(f.engine->trailer.random, random);
  EXPECT_EQ(f.engine->inventory, inventory);
  EXPECT_TRUE(f.engine->turn_cycle.selection_list.empty());
  EXPECT_TRUE(f.consumers.calls.empty());
}

TEST(SelectNextTumbet, SkipsTheDeadFirstMemberAndActivatesTheSecond) {
  CommandFixture f;
  // Starting from member 3 makes the search wrap round: member 1 is next but dead, so member 2 in
  // slot 1 must be found.
  give_turn_to_member_3(f);
  f.kill(0);
  // The generator is copied and advanced by one draw here. The engine's own generator must end up
  // equal to the copy, which catches both a missing and an extra draw.
  sim::EngineRandom expected_random = f.engine->trailer.random.play;
  const std::uint32_t drawn = expected_random.draw();
  // The new selection list entry stores how many health receipts existed when the command ran, so
  // the number is taken before the call.
  const std::size_t receipts = f.journal.health_receipts.size();

  ASSERT_TRUE(select_next_tumbet(f.world, f.consumers, 2, true));
  const sim::MatchActorSlot& s = f.slot(1);
  EXPECT_EQ(f.engine->turn.owner_member, 2);
  EXPECT_EQ(f.engine->turn.current_member[0], 2);
  EXPECT_EQ(f.engine->inventory.active_tumbet[0], 2u);
  ASSERT_EQ(f.engine->turn_cycle.selection_list.size(), 1u);
  EXPECT_EQ(f.engine->turn_cycle.selection_list[0], (SelectionListEntry{receipts, 1, 2}));
  EXPECT_EQ(f.engine->turn_cycle.camera_focus,
            (CameraFocus{s.movement.x, s.movement.y, s.movement.x, s.movement.y}));
  EXPECT_EQ(f.controls(1).exit.exit_count, 0);
  EXPECT_EQ(f.controls(1).exit.exit_limit, 0);
  EXPECT_EQ(f.controls(1).exit.exit_flag, 1u);
  EXPECT_EQ(f.words(1).controlled, 1u);
  // The old tumbet was retired as the current actor.
  EXPECT_EQ(f.words(2).controlled, 0u);
  // An exit count of -1 marks a retired actor, while the newly activated slot has its count at 0.
  EXPECT_EQ(f.controls(2).exit.exit_count, -1);
  // Idle clocks: the new slot (1.0, 1.0) with its counter cleared, the others (1.0, 0).
  EXPECT_EQ(f.engine->turn_cycle.presentation[1].first_factor, sim::kFixedOne.raw());
  EXPECT_EQ(f.engine->turn_cycle.presentation[1].second_factor, sim::kFixedOne.raw());
  // Slot 9 stands for the slots that were not selected: its first factor is set to 1.0 too, but
  // its second stays 0.
  EXPECT_EQ(f.engine->turn_cycle.presentation[9].first_factor, sim::kFixedOne.raw());
  EXPECT_EQ(f.engine->turn_cycle.presentation[9].second_factor, 0);
  EXPECT_EQ(f.engine->turn_cycle.slots[1].activated, 1);
  EXPECT_EQ(f.engine->turn_cycle.slots[1].activation_present, 1);
  EXPECT_EQ(f.engine->turn_cycle.slots[1].activation_clock, 12340u);
  EXPECT_EQ(f.engine->turn_cycle.journal_turn, (JournalTurnRecord{1, 2, static_cast<std::uint8_t>(drawn)}));
  // One draw of the play word, and its low byte picked the caption.
  EXPECT_EQ(f.engine->trailer.random.play, expected_random);
  EXPECT_FALSE(f.engine->root_hud.ring_empty());
  // The activation sound: committed request 13 for slot 1 with the team number.
  const auto sounds = f.entries(kSelectionRequestKind);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].entity, 1u);
  EXPECT_EQ(sounds[0].data[0], 1u);
  EXPECT_EQ(f.journal.actor_effects.back(),
            cue_payload(CueRequest{kSelectionSound, kSelectionCueKind, sim::kFixedOne.raw(),
                                   sim::kFixedOne.raw(), 0}));
  EXPECT_EQ(f.consumers.names(), std::vector<std::string>{"selection_state"});
}

TEST(SelectNextTumbet, RetirementThatCommitsAShotMarksTheWeaponActed) {
  CommandFixture f;
  // These two exit words make the retirement of slot 0 commit a shot, which must appear once in
  // the journal and also set the fixture's `weapon_acted`.
  f.controls(0).exit.exit_word = 1;
  f.controls(0).exit.exit_count = 1;
  ASSERT_TRUE(select_next_tumbet(f.world, f.consumers, 0, true));
  EXPECT_EQ(f.entries(kShotCommittedEntry).size(), 1u);
  EXPECT_TRUE(f.weapon_acted);
}

TEST(SelectNextTumbet, MemberCountOutsideOneToEightIsRefused) {
  CommandFixture f;
  // Nine is the first count above the permitted range of one to eight. The count is refused with
  // an error, unlike a selection that is merely locked.
  f.world.members[0] = 9;
  const auto result = select_next_tumbet(f.world, f.consumers, 0, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kManualPhysicalTumbetLabel));
}

TEST(SelectNextTumbet, PhaseTwoIsTakenFromTheComputerAndIgnoredFromAPlayer) {
  for (const bool from_cpu : {true, false}) {
    CommandFixture f;
    f.engine->turn.phase = sim::TurnPhase::Retreat;
    ASSERT_TRUE(select_next_tumbet(f.world, f.consumers, 0, from_cpu));
    // The computer's command moves the turn on to member 2. The same command from a player also
    // succeeds, but member 1 keeps the turn and no input is marked as taken.
    EXPECT_EQ(f.engine->turn.owner_member, from_cpu ? 2 : 1) << from_cpu;
    EXPECT_EQ(f.engine->turn_cycle.input_taken, from_cpu ? 1 : 0) << from_cpu;
  }
}

TEST(SelectNextTumbet, PlayerSelectionNeedsManualSelectionUnlocked) {
  struct Case {
    std::uint8_t selection_mode;
    std::uint8_t locked;
    std::uint32_t manual_lock;
    bool taken;
  };
  // The first row meets all three conditions and the others break one each: the mode must be 2,
  // and both locks must be 0. A blocked selection is still a success, so the owner of the turn is
  // what tells the cases apart.
  for (const Case& c :
       {Case{2, 0, 0, true}, Case{1, 0, 0, false}, Case{2, 1, 0, false}, Case{2, 0, 1, false}}) {
    CommandFixture f;
    f.world.selection_mode = c.selection_mode;
    f.world.manual_selection_locked = c.locked;
    f.engine->turn_cycle.manual_lock[0] = c.manual_lock;
    ASSERT_TRUE(select_next_tumbet(f.world, f.consumers, 0, false));
    EXPECT_EQ(f.engine->turn.owner_member, c.taken ? 2 : 1) << int{c.selection_mode} << int{c.locked};
  }
}

TEST(SelectNextTumbet, MemberIdentityNineFailsAfterTheRetirement) {
  CommandFixture f;
  // Slot 1 is the member to be selected, and its identity is read only after slot 0 was retired.
  // The command does not take that retirement back when it fails.
  f.engine->actors.edit(1).movement.member = 9;
  const auto result = select_next_tumbet(f.world, f.consumers, 0, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kInventoryActiveTumbetLabel));
  EXPECT_EQ(f.words(0).controlled, 0u);  // the old tumbet's inventory action already ran
}

TEST(SkipAndSurrender, SurrenderOutsideTheOwnerOrTheTurnChangesNothing) {
  for (const bool owner : {false, true}) {
    CommandFixture f;
    // The first pass sends the command from someone who does not own the turn; the second is the
    // owner, but after the turn is over. Both must end the command before a flag, a journal entry
    // or a reply is made.
    if (owner) f.engine->turn.phase = sim::TurnPhase::TurnOver;
    const EngineInventory inventory = f.engine->inventory;
    const auto result = handle_skip_and_surrender(f.world, kSurrender, 0, owner);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, SkipHandling::Ended);
    EXPECT_EQ(f.engine->inventory, inventory);
    EXPECT_TRUE(f.journal.index.empty());
    EXPECT_TRUE(f.replies.surrender.empty());
  }
}

TEST(SkipAndSurrender, SecondSurrenderSkipsAgainWithoutASecondReply) {
  CommandFixture f;
  auto first = handle_skip_and_surrender(f.world, kSurrender, 0, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, SkipHandling::ContinueAsSkip);
  EXPECT_EQ(f.engine->inventory.surrendered[0], 1);
  EXPECT_EQ(f.replies.surrender, std::vector<std::uint32_t>{1});
  EXPECT_TRUE(f.replies.controller.empty());  // a surrender never sends the skip reply
  EXPECT_EQ(f.words(0).controlled, 0u);       // the skip action retired the actor

  // The turn owner is still slot 0 and plays again.
  f.engine->inventory.active_tumbet[0] = 1;
  // The first surrender left the count at -1. Setting it to 0 again is what lets the check below
  // show that the second one really retired the actor anew.
  f.controls(0).exit.exit_count = 0;
  auto second = handle_skip_and_surrender(f.world, kSurrender, 0, true);
  ASSERT_TRUE(second);
  EXPECT_EQ(f.controls(0).exit.exit_count, -1);  // retired again
  EXPECT_EQ(f.replies.surrender.size(), 1u);
}

TEST(SkipAndSurrender, SkipAfterAnAttackSendsNoReplyButStillSkips) {
  CommandFixture f;
  // A set `turn_start_flag` suppresses the controller reply but not the retirement. The fixture
  // `g` below leaves the flag alone and gets its one reply, so the flag is the only difference.
  f.engine->turn.turn_start_flag = 1;
  ASSERT_TRUE(handle_skip_and_surrender(f.world, kSkip, 0, true));
  EXPECT_TRUE(f.replies.controller.empty());
  EXPECT_EQ(f.words(0).controlled, 0u);

  CommandFixture g;
  ASSERT_TRUE(handle_skip_and_surrender(g.world, kSkip, 0, true));
  EXPECT_EQ(g.replies.controller, std::vector<std::uint32_t>{1});
}

TEST(SkipAndSurrender, UtilityHeldSkipIsLeftToTheUtility) {
  for (const std::uint32_t id : {kSkipGoWeapon, kSurrenderWeapon}) {
    CommandFixture f;
    // While one of these two weapons is held, the skip command succeeds without retiring the actor
    // or replying, so slot 0 stays controlled.
    f.select(0, id);
    ASSERT_TRUE(handle_skip_and_surrender(f.world, kSkip, 0, true));
    EXPECT_TRUE(f.replies.controller.empty());
    EXPECT_EQ(f.words(0).controlled, 1u);
  }
}

TEST(SkipAndSurrender, PendingAmmunitionIsChargedByTheOneRule) {
  struct Case {
    std::int32_t count;
    std::uint8_t team_weapon;
    bool present;
    std::int32_t after;
  };
  // A count of 0 stays 0: taking a unit from it would make it unlimited.
  for (const Case& c : {Case{-1, 3, true, -1}, Case{3, 3, true, 2}, Case{0, 3, true, 0}, Case{3, 49, true, 3},
                        Case{3, 3, false, 3}}) {
    CommandFixture f;
    // The rows charge weapon 3 of team 1. Only a positive count of a present weapon drops, 3 to 2;
    // -1 is unlimited and stays. With weapon 49 selected, or weapon 3 not present, the count
    // remains 3. The pending mark and the selected weapon are cleared in all five rows.
    f.give_ammunition(0, c.count);
    f.engine->inventory.weapons[3].present = c.present ? 1 : 0;
    f.engine->inventory.team_weapon[0] = c.team_weapon;
    f.controls(0).shooting.ammo_pending = 1;
    ASSERT_TRUE(handle_skip_and_surrender(f.world, kSkip, 0, true));
    EXPECT_EQ(f.engine->inventory.ammo[3][0], c.after) << c.count << " " << int{c.team_weapon};
    EXPECT_EQ(f.controls(0).shooting.ammo_pending, 0);
    EXPECT_EQ(f.engine->inventory.team_weapon[0], 0);
  }
}

TEST(SkipAndSurrender, RefusedRepliesKeepTheirTextAndFailWithTheStageLabel) {
  CommandFixture f;
  f.replies.refuse_controller = true;
  auto skip = handle_skip_and_surrender(f.world, kSkip, 0, true);
  ASSERT_FALSE(skip);
  // The error carries the fixed label of the stage, while the text of the refusing reply survives
  // in the fixture's `failure`. A caller needs both to tell what went wrong.
  EXPECT_EQ(skip.error(), MovementSessionError::invalid(kNormalSkipReplyLabel));
  EXPECT_EQ(f.failure, "controller reply refused");

  CommandFixture g;
  g.replies.refuse_surrender = true;
  auto surrender = handle_skip_and_surrender(g.world, kSurrender, 0, true);
  ASSERT_FALSE(surrender);
  EXPECT_EQ(surrender.error(), MovementSessionError::invalid(kNormalSurrenderReplyLabel));
  EXPECT_EQ(g.failure, "surrender reply refused");
  EXPECT_EQ(g.engine->inventory.surrendered[0], 1);  // the surrender flag stays set
}

TEST(SkipAndSurrender, BadTeamIdentityOfASurrender) {
  CommandFixture f;
  // Team numbers end at 6, so 7 has to be refused before it can be used to pick a team's entry.
  f.engine->actors.edit(0).movement.team = 7;
  auto result = handle_skip_and_surrender(f.world, kSurrender, 0, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kUtilityTeamText));
}

TEST(SkipAndSurrender, OtherCommandsContinue) {
  CommandFixture f;
  auto result = handle_skip_and_surrender(f.world, static_cast<std::uint8_t>(CommandTag::Fire), 0, true);
  ASSERT_TRUE(result);
  // `Continue` tells the caller to handle the command itself, in contrast to `ContinueAsSkip`
  // after a surrender and `Ended` for one that is not allowed.
  EXPECT_EQ(*result, SkipHandling::Continue);
  EXPECT_TRUE(f.journal.index.empty());
}

}  // namespace
}  // namespace zk::engine::command_test
