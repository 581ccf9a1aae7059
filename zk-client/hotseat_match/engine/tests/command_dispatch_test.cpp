/*
 * Checks how one tick's list of match commands is carried out, using consumers that record their
 * calls and can be told to take, pass on or fail a command. Commands run in list order, and an
 * error ends the dispatch while the effects of earlier commands stay. A command may be offered to
 * the animal, rope, mobility tool and weapon consumers, and it reaches the control step only if no
 * earlier stage has ended it. The tests then read the recorded calls together with the turn,
 * inventory, HUD and journal state shared through the fixture. Slot 0 is the turn owner, team 1
 * member 1, and slot 8 belongs to team 2.
 */
#include "zk/engine/command_dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "command_world_fixture.h"
#include "zk/engine/selection_commands.h"

namespace zk::engine::command_test {
namespace {

// The default cpu_count of 0 means that a CpuTarget command is refused, so tests of an accepted
// one must pass 1.
std::expected<void, MovementSessionError> dispatch(CommandFixture& f, std::vector<MatchCommand> commands,
                                                   std::uint64_t cpu_count = 0) {
  return dispatch_tick_commands(f.world, commands, cpu_count, f.consumers);
}

// The arguments are stored as 32-bit words from byte 4 on, four bytes apart. The last one, at byte
// 20, must be 0 for a target that names the commanding actor.
MatchCommand cpu_target(std::uint64_t slot, std::uint32_t team, std::uint32_t member, std::uint32_t packed,
                        std::uint32_t direction, std::uint32_t fifth) {
  MatchCommand c = command(CommandTag::CpuTarget, slot);
  put_word(c, 4, team);
  put_word(c, 8, member);
  put_word(c, 12, packed);
  put_word(c, 16, direction);
  put_word(c, 20, fifth);
  return c;
}

// Clears the velocity and rest words, the same words that make an actor count as moving in the
// camera region tests. The reference matters: a copy of the record would leave the actor
// unchanged.
void make_still(CommandFixture& f, std::uint64_t s) {
  sim::MovementRecord& m = f.engine->actors.edit(s).movement;
  m.vx = 0;
  m.vy = 0;
  m.rest_words = {};
}

TEST(DispatchTickCommands, EmptyListTouchesNothing) {
  CommandFixture f;
  // These are copies taken before the dispatch, so the later comparisons would show a change to
  // any compared field.
  const TurnCycleRecords records = f.engine->turn_cycle;
  const EngineInventory inventory = f.engine->inventory;
  const sim::TurnRecord turn = f.engine->turn;
  ASSERT_TRUE(dispatch(f, {}));
  EXPECT_TRUE(f.consumers.calls.empty());
  EXPECT_EQ(f.engine->turn_cycle, records);
  EXPECT_EQ(f.engine->inventory, inventory);
  EXPECT_EQ(f.engine->turn, turn);
  EXPECT_TRUE(f.journal.index.empty());
}

TEST(DispatchTickCommands, BadSlotFailsAfterTheEarlierCommandsTookEffect) {
  // Slot 48 is the first one past the array, 5 is in range but vacant, and 1000 is far outside.
  // All three give the same error.
  for (const std::uint64_t bad : {std::uint64_t{48}, std::uint64_t{5}, std::uint64_t{1000}}) {
    CommandFixture f;
    f.consumers.counts = true;
    const auto result = dispatch(f, {control_code(0, 1023), command(CommandTag::Fire, bad)});
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error(), MovementSessionError::invalid("match actor slot"));
    // The control code ahead of the bad command has already written its journal entry, and the
    // failure does not take it back.
    EXPECT_EQ(f.entries(kControllerInputEntry).size(), 1u);
  }
}

TEST(DispatchTickCommands, SelectNextTumbetOfAnotherTumbetIsIgnored) {
  CommandFixture f;
  const sim::TurnRecord turn = f.engine->turn;
  // Slot 8 is on another team, while slot 1 is a teammate of the owner. Both are ignored, so
  // sharing the owner's team is not enough.
  ASSERT_TRUE(
      dispatch(f, {command(CommandTag::SelectNextTumbet, 8), command(CommandTag::SelectNextTumbet, 1)}));
  EXPECT_TRUE(f.consumers.calls.empty());
  EXPECT_EQ(f.engine->turn, turn);
}

TEST(DispatchTickCommands, SelectNextTumbetOfTheOwnerMovesTheTurn) {
  CommandFixture f;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::SelectNextTumbet, 0)}, 1));
  // The turn passes from member 1 to member 2 of the same team, and the command goes no further.
  EXPECT_EQ(f.engine->turn.owner_member, 2);
  EXPECT_FALSE(f.consumers.called("control"));
}

TEST(DispatchTickCommands, CpuTargetChecks) {
  {
    CommandFixture f;
    make_still(f, 0);
    // The origin is checked against cpu_count: with 0 CPU teams, even a target that names its own
    // actor correctly is refused.
    const auto result = dispatch(f, {cpu_target(0, 1, 1, 0, 1, 0)}, 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kCpuTargetOriginLabel));
  }
  {
    CommandFixture f;
    make_still(f, 0);
    // The origin passes now, so the nonzero word at byte 20 is what causes the error.
    const auto result = dispatch(f, {cpu_target(0, 1, 1, 0, 1, 7)}, 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kCpuFourthWordLabel));
  }
  // Slot 0 is team 1, member 1, so either a wrong team or a wrong member drops the command without
  // an error. The last word is 7 here too, which shows that the identity is compared before that
  // word is checked.
  for (const auto& [team, member] : {std::pair{2u, 1u}, std::pair{1u, 3u}}) {
    CommandFixture f;
    make_still(f, 0);
    ASSERT_TRUE(dispatch(f, {cpu_target(0, team, member, 0, 1, 7)}, 1));
    EXPECT_EQ(f.aims[0].target_present, 0);
    EXPECT_FALSE(f.consumers.called("control"));
  }
}

TEST(DispatchTickCommands, CpuTargetStoresThePackedPoint) {
  CommandFixture f;
  make_still(f, 0);
  // The low 16 bits hold x and the high 16 bits y: 32 * 65536 + 16 unpacks to (16, 32), stored as
  // fixed-point 16 * 65536 and 32 * 65536. The direction travels as an unsigned word and comes
  // back as -1.
  ASSERT_TRUE(dispatch(f, {cpu_target(0, 1, 1, 32u * 65536u + 16u, static_cast<std::uint32_t>(-1), 0)}, 1));
  EXPECT_EQ(f.aims[0], (StrikeAim{1, 16 * 65536, 32 * 65536, -1}));
  EXPECT_TRUE(f.consumers.called("counts"));
  EXPECT_FALSE(f.consumers.called("control"));
}

TEST(DispatchTickCommands, PlacedWeaponOnTheRopeWithoutAmmunitionEndsTheFire) {
  CommandFixture f;
  f.select(0, 17);
  f.give_ammunition(0, 0);
  f.set_mode(0, MovementMode::kMobilityPose);
  // Running out of ammunition is not an error: the dispatch succeeds, but the command stops before
  // the deployment, the weapon consumer and the control step.
  ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
  EXPECT_FALSE(f.consumers.called("deploy"));
  EXPECT_FALSE(f.consumers.called("weapon"));
  EXPECT_FALSE(f.consumers.called("control"));
}

TEST(DispatchTickCommands, PlacedWeaponOnTheRopeDeploysAndRecordsItsRequests) {
  CommandFixture f;
  f.select(0, 17);
  f.give_ammunition(0, 2);
  f.set_mode(0, MovementMode::kMobilityPoseAlternate);
  f.consumers.deploy_commits_shot = true;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
  // The order is part of the check. The animal consumer is asked before the deployment, and the
  // refresh follows it. Neither the weapon consumer nor the control step appears.
  EXPECT_EQ(f.consumers.names(), (std::vector<std::string>{"counts", "animal", "deploy", "refresh"}));
  EXPECT_EQ(f.engine->turn_cycle.command_requests, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(f.weapon_acted);
}

TEST(DispatchTickCommands, PlacedDeploymentFailures) {
  {
    CommandFixture f;
    f.select(0, 17);
    f.give_ammunition(0, 2);
    f.set_mode(0, MovementMode::kParachute);
    // The returned error carries a fixed label, while the consumer's own text is kept in the
    // fixture's failure string.
    f.consumers.deploy_failure = "deployment refused";
    const auto result = dispatch(f, {command(CommandTag::Fire, 0)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kPlacedAttachedInputLabel));
    EXPECT_EQ(f.failure, "deployment refused");
  }
  {
    CommandFixture f;
    f.select(0, 17);
    f.give_ammunition(0, 2);
    f.set_mode(0, MovementMode::kParachute);
    // Here the deployment itself goes through and the refresh after it fails, which is reported
    // under a different label.
    f.consumers.refresh_fails = true;
    const auto result = dispatch(f, {command(CommandTag::Fire, 0)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kPlacedAttachedTerrainLabel));
  }
}

TEST(DispatchTickCommands, ActorInputsByControlCode) {
  struct Case {
    std::uint32_t code;
    std::uint32_t control_record;
    std::uint32_t controlled;
    bool input;
  };
  // Code 1023 counts as an input with both words at 0. Code 1025 needs control_record, 1038 needs
  // controlled, and 1033 does not count even with both set. The failing cases for 1025 and 1038
  // set only the other word, so a mix-up of the two would show.
  for (const Case& c : {Case{1023, 0, 0, true}, Case{1025, 0, 1, false}, Case{1025, 1, 0, true},
                        Case{1038, 1, 0, false}, Case{1038, 0, 1, true}, Case{1033, 1, 1, false}}) {
    CommandFixture f;
    f.controls(0).control_record = c.control_record;
    f.words(0).controlled = c.controlled;
    // Nonzero values are needed here, or a cleared presentation would look the same as an
    // untouched one.
    f.engine->turn_cycle.presentation[0] = SlotPresentation{7, 8, 9, 0};
    const std::size_t events = f.journal.registry_events.size();
    ASSERT_TRUE(dispatch(f, {control_code(0, c.code)}));
    const bool cleared = f.engine->turn_cycle.presentation[0] == SlotPresentation{0, 0, 0, 0};
    EXPECT_EQ(cleared, c.input) << c.code;
    // The size is compared with the earlier one, so registry events already in the journal do not
    // matter.
    EXPECT_EQ(f.journal.registry_events.size() > events, c.input) << c.code;
  }
}

TEST(DispatchTickCommands, TagNineIsAim) {
  CommandFixture f;
  // The control step receives tag 9 as kind 8, with the bytes after the tag unchanged.
  ASSERT_TRUE(dispatch(f, {command(static_cast<CommandTag>(9), 0, {1, 0})}));
  ASSERT_EQ(f.consumers.control_commands.size(), 1u);
  const MatchCommand& seen = f.consumers.control_commands[0];
  EXPECT_EQ(seen.kind(), 8);
  EXPECT_EQ(seen.bytes[1], 1);
  EXPECT_EQ(seen.bytes[2], 0);
  // And as an actor input: controlled, up set.
  EXPECT_EQ(f.engine->turn_cycle.presentation[0].idle_counter, 0u);
  EXPECT_FALSE(f.journal.registry_events.empty());
}

TEST(DispatchTickCommands, ControllerInputRecordsTheOwnerAndEndsThePause) {
  CommandFixture f;
  f.consumers.counts = true;
  // A running pause: the dispatch must bring this counter and the blocked flag back to 0, journal
  // the end once and set the HUD hold.
  f.engine->turn_control.selection.a8[0] = 900;
  f.engine->turn_control.selection.controller_blocked = 1;
  ASSERT_TRUE(dispatch(f, {control_code(0, 1023)}));
  const auto inputs = f.entries(kControllerInputEntry);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0], (JournalIndexEntry{0, kControllerInputEntry, {1, 1, 0}}));
  EXPECT_EQ(f.entries(kSelectionPauseEndsEntry).size(), 1u);
  EXPECT_EQ(f.engine->turn_control.selection.a8[0], 0u);
  EXPECT_EQ(f.engine->turn_control.selection.controller_blocked, 0);
  EXPECT_EQ(f.engine->turn_cycle.hud_hold_ticks, kControllerInputHudHold);

  // The pause is already over, so a second input must leave the hold alone. The value 7 would be
  // overwritten if every input set it.
  f.engine->turn_cycle.hud_hold_ticks = 7;
  ASSERT_TRUE(dispatch(f, {control_code(0, 1023)}));
  EXPECT_EQ(f.engine->turn_cycle.hud_hold_ticks, 7u);
}

TEST(DispatchTickCommands, FullJournalRefusesTheControllerInput) {
  CommandFixture f;
  f.consumers.counts = true;
  // Fills the index up to its limit, so the single entry that the controller input needs no longer
  // fits. The dispatch fails instead of dropping the entry.
  f.journal.index.resize(kJournalIndexLimit);
  const auto result = dispatch(f, {control_code(0, 1023)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MovementSessionError::invalid("match detached request budget"));
}

TEST(DispatchTickCommands, CaptionOfTheControlStep) {
  CommandFixture f;
  f.consumers.caption = ControlCaption{5, {1, 2, 3, 4, 5, 6}};
  // This value must survive, which shows that the caption fills in single fields and does not
  // replace the whole entry.
  f.engine->root_hud.entries[0].team_word = 77;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::CycleFuse, 8)}));
  const RootHudEntry& e = f.engine->root_hud.entries[0];
  EXPECT_EQ(e.tag, kRootHudCaptionTag);
  EXPECT_EQ(e.team_word, 77u);
  EXPECT_EQ(e.team, 2u);
  ASSERT_TRUE(e.fuse);
  // Word 0 is the caption's leading number, and its six arguments follow in order.
  EXPECT_EQ(e.fuse->words, (std::array<std::uint32_t, 7>{5, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(e.caption_word, kDispatchCaptionWord);
  EXPECT_EQ(f.engine->root_hud.write, 1u);
  EXPECT_EQ(f.engine->turn_cycle.controller_events,
            (std::vector<ControllerEvent>{{1, 5, {1, 2, 3, 4, 5, 6}}}));
}

TEST(DispatchTickCommands, CaptionIntoAFullRingIsDroppedButTheEventKept) {
  CommandFixture f;
  f.consumers.caption = ControlCaption{5, {}};
  // With write at 3 and read at 4, one more entry would make the two equal, which would look like
  // an empty ring. This state therefore counts as full.
  f.engine->root_hud.write = 3;
  f.engine->root_hud.read = 4;
  const RootHud hud = f.engine->root_hud;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::CycleFuse, 0)}));
  EXPECT_EQ(f.engine->root_hud, hud);
  // The controller event does not depend on room in the ring, so it is kept although the HUD is
  // unchanged.
  EXPECT_EQ(f.engine->turn_cycle.controller_events.size(), 1u);
}

TEST(DispatchTickCommands, CaptionOverrideWithBangEmptiesTheRingFirst) {
  CommandFixture f;
  f.consumers.caption = ControlCaption{5, {}};
  // The leading exclamation mark makes the caption clear a full ring instead of being dropped.
  f.world.caption_override = "!now";
  f.engine->root_hud.write = 3;
  f.engine->root_hud.read = 4;  // full
  f.engine->root_hud.timer = 99;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::CycleFuse, 0)}));
  EXPECT_EQ(f.engine->root_hud.timer, 0u);
  EXPECT_EQ(f.engine->root_hud.read, 4u);
  // Emptying moves write back to read, which is 4. The caption then goes into entry 4 and write
  // advances to 5, while read stays where it was.
  EXPECT_EQ(f.engine->root_hud.write, 5u);
  EXPECT_EQ(f.engine->root_hud.entries[4].fuse->words[0], 5u);
}

TEST(DispatchTickCommands, FirstWeaponActionAndTeamMark) {
  CommandFixture f;
  // Nonzero so that the reset is visible.
  f.engine->turn_cycle.team_action_word[0] = 5;
  f.engine->turn_cycle.team_mark = TeamMark{1, 1, {1, 1, 0, 0, 0, 0}};
  MatchCommand select = command(CommandTag::SelectWeapon, 0);
  ASSERT_TRUE(dispatch(f, {select, command(CommandTag::Fire, 0)}));
  EXPECT_EQ(f.engine->turn_cycle.input_taken, 1);
  EXPECT_EQ(f.engine->turn_cycle.team_action_word[0], 0u);
  // Only the acting team's mark at index 0 is cleared, and the other team keeps its own.
  EXPECT_EQ(f.engine->turn_cycle.team_mark.marks, (std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}));
}

TEST(DispatchTickCommands, SelectNextWeaponCountsOnlyWhenTheMenuOffersOne) {
  for (const bool offers : {false, true}) {
    CommandFixture f;
    if (offers) f.consumers.menu_weapon = 5;
    ASSERT_TRUE(dispatch(f, {command(CommandTag::SelectNextWeapon, 0)}));
    // Without an offer from the menu the command succeeds but is not counted as input.
    EXPECT_EQ(f.engine->turn_cycle.input_taken, offers ? 1 : 0);
  }
}

TEST(DispatchTickCommands, SelectNextWeaponErrors) {
  {
    CommandFixture f;
    f.controls(0).selection_present = 1;
    // A present selection of 48 is refused with the dispatcher's own label.
    f.controls(0).selected_weapon = 48;
    const auto result = dispatch(f, {command(CommandTag::SelectNextWeapon, 0)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid(kWeaponSelectionLabel));
  }
  {
    CommandFixture f;
    // An error from the menu is passed on unchanged, without a new label.
    f.consumers.menu_error = MovementSessionError::invalid("weapon menu capability");
    const auto result = dispatch(f, {command(CommandTag::SelectNextWeapon, 0)});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MovementSessionError::invalid("weapon menu capability"));
  }
}

TEST(DispatchTickCommands, SurrenderIgnoredOrHandledAsSkip) {
  {
    CommandFixture f;
    // Slot 8 does not own the turn, so its team, at index 1, is not marked as surrendered.
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Surrender, 8)}));
    EXPECT_FALSE(f.consumers.called("control"));
    EXPECT_EQ(f.engine->inventory.surrendered[1], 0);
  }
  {
    CommandFixture f;
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Surrender, 0)}));
    ASSERT_EQ(f.consumers.control_commands.size(), 1u);
    // The owner's surrender reaches the control step as a SkipTurn. The inventory marks the team
    // by its index 0, while the reply names it by its number 1.
    EXPECT_EQ(f.consumers.control_commands[0].kind(), static_cast<std::uint8_t>(CommandTag::SkipTurn));
    EXPECT_EQ(f.engine->inventory.surrendered[0], 1);
    EXPECT_EQ(f.replies.surrender, std::vector<std::uint32_t>{1});
  }
}

TEST(DispatchTickCommands, StagedTerrainOfAnotherLengthIsRefused) {
  CommandFixture f;
  f.world.terrain_length = 100;
  // The staged terrain must be exactly as long as the current one, so a single unit less is
  // already an error.
  f.world.staged_terrain_length = 99;
  const auto result = dispatch(f, {command(CommandTag::CycleFuse, 0)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kCommandCollisionLabel));
}

TEST(DispatchTickCommands, AnimalsAndWeaponCommandsEndTheProcessing) {
  {
    CommandFixture f;
    // Once the animal consumer takes the Fire, the control step must not see it as well.
    f.consumers.animal_takes = true;
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
    EXPECT_FALSE(f.consumers.called("control"));
  }
  {
    CommandFixture f;
    f.select(0, 25);  // a terrain tool: its Aim is a weapon command
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Aim, 0, {1, 0})}));
    EXPECT_TRUE(f.consumers.called("weapon"));
    EXPECT_FALSE(f.consumers.called("control"));
  }
  {
    CommandFixture f;
    f.select(0, 25);
    // Being asked is not the same as taking: the weapon consumer is called, declines, and the
    // command goes on to the control step.
    f.consumers.weapon_takes = false;
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Aim, 0, {1, 0})}));
    EXPECT_TRUE(f.consumers.called("control"));
  }
}

// Where the turn owner's Fire goes for every weapon: the weapon commands take the weapons they
// fire; every other Fire reaches the control step, which starts the charge, the volley or the
// melee strike.
TEST(DispatchTickCommands, FireOfEveryWeaponReachesItsConsumer) {
  // Weapons 15, 33 and 34 are left out because their Fire reaches the weapon consumer only in
  // certain states, which the next test sets up. In the plain state used here they go to the
  // control step.
  const std::vector<std::uint8_t> weapon_commands{17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 35,
                                                  36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
  for (std::uint8_t id = 1; id <= 48; ++id) {
    CommandFixture f;
    f.select(0, id);
    f.give_ammunition(0, 3);
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)})) << int{id};
    const bool to_weapon = std::ranges::find(weapon_commands, id) != weapon_commands.end();
    EXPECT_EQ(f.consumers.called("weapon"), to_weapon) << int{id};
    EXPECT_EQ(f.consumers.called("control"), !to_weapon) << int{id};
    if (!to_weapon) {
      EXPECT_EQ(f.consumers.control_commands[0].kind(), 14) << int{id};
    }
  }
}

TEST(DispatchTickCommands, FireOfAnAirborneKamikazeOrHolyGrenadeAndOfDudivAderedBomblets) {
  // The same two weapons go to the control step when the actor is not in the air, as the test
  // above shows.
  for (const std::uint32_t id : {15u, 34u}) {
    CommandFixture f;
    f.select(0, id);
    f.set_mode(0, MovementMode::kJumpInAir);
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
    EXPECT_TRUE(f.consumers.called("weapon")) << id;
    EXPECT_FALSE(f.consumers.called("control")) << id;
  }
  for (const std::uint32_t owner : {1u, 2u}) {
    CommandFixture f;
    f.select(0, 33);
    ProjectileRecord bomblet;
    // The first owner word is compared with the actor's team, and slot 0 is team 1. Owner 1
    // therefore matches and owner 2 does not.
    bomblet.owner_tag[0] = owner;
    bomblet.remote = 2;
    f.engine->projectile.push_back(bomblet);
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
    // Only the actor's own team's bomblets make the Fire a burst.
    EXPECT_EQ(f.consumers.called("weapon"), owner == 1) << owner;
    EXPECT_EQ(f.consumers.called("control"), owner != 1) << owner;
  }
}

TEST(DispatchTickCommands, InstalledMobilityToolTakesItsCommands) {
  // The tool is asked in both runs, and only a refusal lets the Fire go on to the control step.
  for (const bool takes : {false, true}) {
    CommandFixture f;
    f.select(0, 31);  // the Parachute: mobility class 31
    f.consumers.tool_takes = takes;
    ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
    EXPECT_TRUE(f.consumers.called("tool"));
    EXPECT_EQ(f.consumers.called("control"), !takes);
  }
  CommandFixture f;
  f.select(0, 1);  // the Bazooka has no mobility tool
  ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
  EXPECT_FALSE(f.consumers.called("tool"));
}

TEST(DispatchTickCommands, RopeWeaponGoesToTheRopeFirst) {
  CommandFixture f;
  f.select(0, 29);
  f.consumers.rope_takes = true;
  ASSERT_TRUE(dispatch(f, {command(CommandTag::Fire, 0)}));
  // A command that the rope takes ends there, before the weapon consumer is asked.
  EXPECT_TRUE(f.consumers.called("rope"));
  EXPECT_FALSE(f.consumers.called("weapon"));
  EXPECT_FALSE(f.consumers.called("control"));
}

TEST(DispatchTickCommands, RopeFailureKeepsItsText) {
  CommandFixture f;
  f.select(0, 29);
  f.consumers.rope_failure = "rope refused";
  const auto result = dispatch(f, {command(CommandTag::Fire, 0)});
  ASSERT_FALSE(result);
  // As with a refused deployment, the caller gets a fixed label and the detailed text is found in
  // the failure string.
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kRopeNormalInputLabel));
  EXPECT_EQ(f.failure, "rope refused");
}

TEST(DispatchTickCommands, SynchronousMobilitySelectionArmsTheExitWord) {
  CommandFixture f;
  f.engine->turn_cycle.synchronous_mobility = 1;
  f.consumers.weapon_takes = false;  // a selection is not a weapon command
  f.select(0, 5);
  f.give_ammunition(0, 2);
  ASSERT_TRUE(dispatch(f, {command(CommandTag::SelectWeapon, 0)}));
  // The exit word takes the number of the selected weapon, 5, because there is ammunition for it.
  EXPECT_EQ(f.controls(0).exit.exit_word, 5u);
  // The same fixture is used again on purpose: the earlier 5 must be reset to 0, not just left
  // unset, when the selected weapon has no ammunition.
  f.give_ammunition(0, 0);
  ASSERT_TRUE(dispatch(f, {command(CommandTag::SelectWeapon, 0)}));
  EXPECT_EQ(f.controls(0).exit.exit_word, 0u);
}

TEST(RequireRopeSlot, OutsideAndVacantSlots) {
  CommandFixture f;
  EXPECT_TRUE(require_rope_slot(f.actors, 0));
  // The rope check has its own text for a slot outside the array, unlike the dispatcher, which
  // reports slot 48 and a vacant slot alike. For the vacant slot 5 both use the same message.
  auto outside = require_rope_slot(f.actors, 48);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().message(), kNoRopeSlotText);
  auto vacant = require_rope_slot(f.actors, 5);
  ASSERT_FALSE(vacant);
  EXPECT_EQ(vacant.error().message(), MovementSessionError::invalid("match actor slot").message());
}

}  // namespace
}  // namespace zk::engine::command_test
