// The roster actions on the six team slots: the worked examples of adding and removing teams with
// their tumbet counts, the refusals, and the team editor requests.
#include "zk/setup_roster/roster_actions.h"

#include <gtest/gtest.h>

#include "setup_teams_double.h"

namespace zk::setup_roster {
namespace {

using testing::PoolTeam;
using testing::RecordingTeamServices;

// Checks the actions behind the roster clicks: toggle_roster_team, request_team_editor and the
// tumbet count rules they rest on. Each case builds a Fixture, sets the slots, counts or the
// answers of RecordingTeamServices, runs one action and compares the state and the recorded calls.
// Several cases first store a value that differs from the expected one, so a field that was never
// written cannot pass.
std::vector<PoolTeam> numbered_teams(std::size_t count) {
  std::vector<PoolTeam> teams;
  for (std::size_t i = 0; i < count; ++i) teams.push_back({"Team " + std::to_string(i), 0, {}});
  return teams;
}

// Ten teams make 0 to 9 the valid pool indexes. The state points at the pool inside the same
// object, so a copied Fixture would still refer to the pool of the first.
struct Fixture {
  formats::TeamPool pool = testing::team_pool_of(numbered_teams(10));
  SetupTeamsState state;
  RecordingTeamServices services;
  Fixture() { state.team_pool = &pool; }
};

TEST(RosterActions, MostTumbetsAndUniformCounts) {
  // The index is the number of teams. Three teams may have 6 each, four 4, and five or six 3, so
  // their totals are 18, 16, 15 and 18; seven, more than the slots hold, still gives 3.
  const std::uint8_t expected[] = {8, 8, 8, 6, 4, 3, 3, 3};
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(most_tumbets_per_team(n), expected[n]) << n;
  EXPECT_EQ(uniform_tumbet_counts(2, 5), (TumbetCounts{5, 5, 0, 0, 0, 0}));
  EXPECT_EQ(uniform_tumbet_counts(4, 3), (TumbetCounts{3, 3, 3, 3, 0, 0}));
  // The count is held between 1 and the limit given second: 0 rises to 1, 8 falls to 6 and 2
  // stays.
  EXPECT_EQ(default_tumbet_count(0, 6), 1);
  EXPECT_EQ(default_tumbet_count(8, 6), 6);
  EXPECT_EQ(default_tumbet_count(2, 6), 2);
}

TEST(RosterActions, ToggleWorkedExamples) {
  struct Case {
    const char* name;
    TeamSlots slots;
    TumbetCounts counts;
    std::uint64_t team;
    TeamSlots want_slots;
    TumbetCounts want_counts;
  };
  // A third team lowers the limit from 8 to 6, so counts of 8 and 8 become 6, 6 and 6, while 3 and
  // 5 lie below it and stay. Going back to two teams does not raise the counts again.
  const Case cases[] = {
      {"add a third team",
       {4, 7, -1, -1, -1, -1},
       {3, 5, 0, 0, 0, 0},
       2,
       {4, 7, 2, -1, -1, -1},
       {3, 5, 3, 0, 0, 0}},
      {"remove the first of three",
       {1, 2, 3, -1, -1, -1},
       {6, 6, 6, 0, 0, 0},
       1,
       {2, 3, -1, -1, -1, -1},
       {6, 6, 0, 0, 0, 0}},
      {"a third team to eight and eight",
       {1, 2, -1, -1, -1, -1},
       {8, 8, 0, 0, 0, 0},
       5,
       {1, 2, 5, -1, -1, -1},
       {6, 6, 6, 0, 0, 0}},
      {"the first team", kNoTeamSlots, {0, 0, 0, 0, 0, 0}, 9, {9, -1, -1, -1, -1, -1}, {1, 0, 0, 0, 0, 0}},
      {"the only team out", {3, -1, -1, -1, -1, -1}, {4, 0, 0, 0, 0, 0}, 3, kNoTeamSlots, {0, 0, 0, 0, 0, 0}},
      // A team that stays keeps its own count even when it moves up a position.
      {"the middle one out",
       {1, 2, 3, -1, -1, -1},
       {2, 5, 4, 0, 0, 0},
       2,
       {1, 3, -1, -1, -1, -1},
       {2, 4, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.state.team_slots = c.slots;
    f.state.tumbets_per_team = c.counts;
    // Set so that the empty status expected below shows that a successful toggle clears the old
    // message.
    f.state.terrain_status = "old message";
    toggle_roster_team(f.state, f.services, c.team);
    EXPECT_EQ(f.state.team_slots, c.want_slots) << c.name;
    EXPECT_EQ(f.state.retained_team_slots, c.want_slots) << c.name;
    EXPECT_EQ(f.state.tumbets_per_team, c.want_counts) << c.name;
    EXPECT_EQ(f.state.terrain_status, "") << c.name;
    // Stops the test here if nothing was applied, since the next line reads the first entry.
    ASSERT_EQ(f.services.applied.size(), 1u) << c.name;
    EXPECT_EQ(f.services.applied[0], c.want_slots) << c.name;
  }
}

TEST(RosterActions, SeventhTeamIsRefusedAndNothingChanges) {
  Fixture f;
  f.state.team_slots = {0, 1, 2, 3, 4, 5};
  f.state.tumbets_per_team = {3, 3, 3, 3, 3, 3};
  // Team 6 exists in the pool of ten, so the full slots are the reason for the refusal.
  toggle_roster_team(f.state, f.services, 6);
  EXPECT_EQ(f.state.terrain_status, "All six team slots are occupied. Remove a team first.");
  EXPECT_EQ(f.state.team_slots, (TeamSlots{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(f.state.tumbets_per_team, (TumbetCounts{3, 3, 3, 3, 3, 3}));
  EXPECT_TRUE(f.services.applied.empty());
}

TEST(RosterActions, RefusalsKeepThePreviousSetup) {
  {
    Fixture f;
    // 10 is the first index past the ten teams.
    toggle_roster_team(f.state, f.services, 10);
    EXPECT_EQ(f.state.terrain_status, "This team is no longer in the setup pool.");
    f.state.team_pool = nullptr;
    // Cleared so that the second message has to come from the second call.
    f.state.terrain_status.clear();
    toggle_roster_team(f.state, f.services, 0);
    EXPECT_EQ(f.state.terrain_status, "This team is no longer in the setup pool.");
    EXPECT_TRUE(f.services.applied.empty());
  }
  {
    Fixture f;
    f.state.team_slots = {4, 7, -1, -1, -1, -1};
    f.state.tumbets_per_team = {3, 5, 0, 0, 0, 0};
    f.services.apply_refusal = "The draft refused the teams.";
    toggle_roster_team(f.state, f.services, 2);
    EXPECT_EQ(f.state.terrain_status, "The draft refused the teams.");
    EXPECT_EQ(f.state.team_slots, (TeamSlots{4, 7, -1, -1, -1, -1}));
    // The fixture never sets the retained slots, so they still hold their initial value: a refused
    // draft must not reach them. The service was asked here, unlike in the refusals above.
    EXPECT_EQ(f.state.retained_team_slots, kNoTeamSlots);
    EXPECT_EQ(f.state.tumbets_per_team, (TumbetCounts{3, 5, 0, 0, 0, 0}));
  }
  {
    // While a data operation runs a click changes nothing and says nothing.
    Fixture f;
    f.services.busy = true;
    f.state.terrain_status = "kept";
    toggle_roster_team(f.state, f.services, 2);
    EXPECT_EQ(f.state.team_slots, kNoTeamSlots);
    EXPECT_EQ(f.state.terrain_status, "kept");
    EXPECT_TRUE(f.services.applied.empty());
  }
}

TEST(RosterActions, TeamEditorRequests) {
  {
    Fixture f;
    // A focus left from an earlier edit must be gone after a request for a new team, whatever
    // index comes with it.
    f.state.team_to_focus = 3;
    request_team_editor(f.state, f.services, EditorMode::NewTeam, 99);
    ASSERT_EQ(f.services.edits.size(), 1u);
    EXPECT_EQ(f.services.edits[0].first, EditorMode::NewTeam);
    EXPECT_EQ(f.state.team_to_focus, std::nullopt);
    EXPECT_FALSE(f.state.editor_load_report_pending);
  }
  {
    Fixture f;
    // The double turns busy during the edit call itself, so the request has to look at the busy
    // state afterwards to report the load.
    f.services.edit_starts_load = true;
    request_team_editor(f.state, f.services, EditorMode::EditPoolTeam, 4);
    EXPECT_EQ(f.state.team_to_focus, 4u);
    EXPECT_TRUE(f.state.editor_load_report_pending);
    EXPECT_EQ(f.state.terrain_status, "Loading saved teams…");
  }
  {
    Fixture f;
    // Starts as true, so the false expected below shows that leaving the setup page drops the
    // pending report.
    f.state.editor_load_report_pending = true;
    f.services.setup_page = false;
    request_team_editor(f.state, f.services, EditorMode::EditPoolTeam, 2);
    EXPECT_FALSE(f.state.editor_load_report_pending);
    EXPECT_EQ(f.state.team_to_focus, 2u);
  }
  {
    Fixture f;
    // A refused request keeps the earlier focus on 1 and does not move it to team 5.
    f.state.team_to_focus = 1;
    f.services.edit_refusal = "Finish loading before editing a team from Setup.";
    request_team_editor(f.state, f.services, EditorMode::EditPoolTeam, 5);
    EXPECT_EQ(f.state.terrain_status, "Finish loading before editing a team from Setup.");
    EXPECT_EQ(f.state.team_to_focus, 1u);
  }
}

}  // namespace
}  // namespace zk::setup_roster
