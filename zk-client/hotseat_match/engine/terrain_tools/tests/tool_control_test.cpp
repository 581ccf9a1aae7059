/*
 * Checks the step that fires a girder: it queues the two stamps, flushes an impact sound into the
 * journal, appends two tool requests to the actor's slot, sets the turn's retreat time and marks
 * the weapon as used. The fixture wires its members together by pointer, so the tests read these
 * effects straight from the fixture. The step has to be all or nothing, so a late refusal must
 * undo what was already written.
 */
#include "zk/terrain_tools/tool_control.h"

#include <gtest/gtest.h>

#include <memory>

#include "zk/engine/control_records.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::terrain_tools {
namespace {

struct ToolFixture : ::testing::Test {
  std::unique_ptr<engine::SlotTable> slots = std::make_unique<engine::SlotTable>();
  // Keeps a pointer to the slot table, so slots must be declared before it.
  engine::ActorTable actors{{}, slots.get()};
  engine::RequestJournal journal;
  engine::TerrainChangeLog changes;
  sim::TurnRecord turn;
  engine::MeleeWorld melee;
  GirderBank bank;
  std::uint8_t weapon_used = 0;
  GirderToolWorld world{&melee, &bank, 2, &weapon_used};
  engine::TerrainToolState placement;

  ToolFixture() {
    // Team 2, member 3 is slot 10.
    slots->edit(10) = sim::new_actor_slot(2, 3, 100, 500 << 16, 300 << 16);
    melee.actors = &actors;
    melee.journal = &journal;
    melee.changes = &changes;
    melee.turn = &turn;
    // The size must agree with the placement below, 6 x 2 with 12 indices, or queueing refuses the
    // girder.
    bank.cells[4].width = 6;
    bank.cells[4].height = 2;
    bank.cells[4].indices.assign(12, 9);
    bank.cells[4].bound = true;
    placement.girder_present = 1;
    placement.girder_left = 480;
    placement.girder_top = 200;
    placement.girder_width = 6;
    placement.girder_height = 2;
    placement.girder_variant = 4;
    // The turn belongs to the tumbet in slot 10; the tool changes the retreat time just for the
    // turn's own tumbet.
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 3;
    turn.retreat_seconds = 5;
    turn.retreat_ms = 1000;
  }

  const sim::MatchActorSlot& actor() const { return (*slots)[10]; }
};

TEST_F(ToolFixture, ToolRequestsGoToTheActorOfTheRosterIdentity) {
  ASSERT_TRUE(push_tool_request(actors, 2, 2, 3, 1, 5).has_value());
  ASSERT_EQ(actor().request_count, 1u);
  // Argument 1 selects request kind 28 and argument 5 arrives as b, while the team is taken from
  // the slot.
  EXPECT_EQ(actor().requests[0], (sim::ActorRequest{1, 28, actor().movement.team, 5, 0}));

  // Teams and members count from 1. With two teams, 0 and 3 are just outside the teams, and 0 and
  // 9 just outside the eight members.
  for (const auto& [team, member] :
       {std::pair{0u, 1u}, std::pair{3u, 1u}, std::pair{1u, 0u}, std::pair{1u, 9u}}) {
    const auto refused = push_tool_request(actors, 2, team, member, 0, 3);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kDiggingRosterOutside);
  }
  // A vacant slot and a full request list refuse with the slot's error and change nothing.
  EXPECT_FALSE(push_tool_request(actors, 2, 1, 1, 0, 3).has_value());
  while (!actor().requests_full()) ASSERT_TRUE(push_tool_request(actors, 2, 2, 3, 0, 3).has_value());
  const sim::MatchActorSlot full = actor();
  EXPECT_FALSE(push_tool_request(actors, 2, 2, 3, 0, 3).has_value());
  EXPECT_EQ(actor(), full);
}

TEST_F(ToolFixture, FiringAGirderQueuesBothPassesTheImpactAndTheToolRequests) {
  ASSERT_TRUE(run_girder_tool(world, 10, placement, ToolRetreat{3000, true}).has_value());
  ASSERT_EQ(changes.girders.size(), 2u);
  // The order matters on replay: pass 0 sets the solid bits, then pass 1 paints the same cell at
  // the same corner.
  EXPECT_EQ(decode_terrain_stamp(changes.girders[0].stamp_word, changes.girders[0].placement_word),
            (TerrainStampRecord{3, 0, 4, 480, 200}));
  EXPECT_EQ(decode_terrain_stamp(changes.girders[1].stamp_word, changes.girders[1].placement_word),
            (TerrainStampRecord{3, 1, 4, 480, 200}));
  // The impact sound was flushed into the journal; the two tool requests wait in the slot.
  const auto sound =
      std::find_if(journal.index.begin(), journal.index.end(), [](const engine::JournalIndexEntry& e) {
        return e.kind == engine::kMeleeEffectSoundCode && e.data[1] == kGirderImpactSound &&
               e.data[2] == kGirderImpactKind;
      });
  EXPECT_NE(sound, journal.index.end());
  ASSERT_EQ(actor().request_count, 2u);
  EXPECT_EQ(actor().requests[0].kind, 27u);
  EXPECT_EQ(actor().requests[0].b, 3u);
  EXPECT_EQ(actor().requests[1].kind, 28u);
  EXPECT_EQ(actor().requests[1].b, 10u);
  // The retreat time is the tool's word, raised by the bonus to the turn's retreat seconds.
  EXPECT_EQ(turn.retreat_ms, 5000);
  EXPECT_EQ(weapon_used, 1);
}

TEST_F(ToolFixture, TheRetreatTimeFollowsTheToolWord) {
  ASSERT_TRUE(run_girder_tool(world, 10, placement, ToolRetreat{3000, false}).has_value());
  EXPECT_EQ(turn.retreat_ms, 3000);
  // A smaller word does not shorten the time: 2000 leaves 3000 standing, while -1 below clears it
  // to 0.
  ASSERT_TRUE(run_girder_tool(world, 10, placement, ToolRetreat{2000, false}).has_value());
  EXPECT_EQ(turn.retreat_ms, 3000);
  ASSERT_TRUE(run_girder_tool(world, 10, placement, ToolRetreat{-1, false}).has_value());
  EXPECT_EQ(turn.retreat_ms, 0);
  // Another tumbet than the turn's leaves the turn's retreat alone.
  turn.owner_member = 1;
  ASSERT_TRUE(run_girder_tool(world, 10, placement, ToolRetreat{7000, true}).has_value());
  EXPECT_EQ(turn.retreat_ms, 0);
}

TEST_F(ToolFixture, ARefusedGirderLeavesTheLogTheActorsTheJournalAndTheTurnAsTheyWere) {
  // Takes copies of the state, runs a girder that must be refused and compares. The last argument
  // is the number of stamps the log must still hold.
  const auto unchanged = [this](const char* what, const engine::TerrainToolState& p, std::size_t girders) {
    SCOPED_TRACE(what);
    const engine::RequestJournal journal_before = journal;
    const sim::MatchActorSlot actor_before = actor();
    const sim::TurnRecord turn_before = turn;
    weapon_used = 0;
    // If accepted, a word of 9000 would raise the turn's 1000 ms, so a turn written before the
    // refusal would show up below.
    EXPECT_FALSE(run_girder_tool(world, 10, p, ToolRetreat{9000, true}).has_value());
    EXPECT_EQ(changes.girders.size(), girders);
    EXPECT_EQ(journal, journal_before);
    EXPECT_EQ(actor(), actor_before);
    EXPECT_EQ(turn, turn_before);
    EXPECT_EQ(weapon_used, 0);
  };
  engine::TerrainToolState none = placement;
  none.girder_present = 0;
  // Run separately for its message, since the helper checks just that the call is refused.
  EXPECT_EQ(run_girder_tool(world, 10, none, {}).error().message(), kGirderNeedsPlacement);
  unchanged("no placement", none, 0);
  engine::TerrainToolState wrong = placement;
  wrong.girder_width = 7;
  unchanged("placement of another size", wrong, 0);
  // One record short of the budget: the solid pass fits, the colour pass does not, and both go.
  changes.girders.resize(sim::kTerrainStampLimit - 1);
  // The first stamp fills the log to the limit and the second is refused, so the size must drop
  // back by one.
  unchanged("stamp budget", placement, sim::kTerrainStampLimit - 1);
  changes.girders.clear();
  // A dead tumbet refuses after the flush, which is taken back with the rest.
  ASSERT_TRUE(slots->edit(10).append_request(27, 0, 0, 0));
  // The request appended above gives the flush something to move out of the slot, so the
  // comparison covers putting it back as well as restoring the journal.
  slots->edit(10).health.record.health = 0;
  unchanged("dead tumbet", placement, 0);
}

}  // namespace
}  // namespace zk::terrain_tools
