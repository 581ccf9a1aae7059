// The play link with the worked examples: deleted teams drop out, a seventh team is ignored, a
// team to add gets a fitting tumbet count, and nothing happens off the Setup page.
#include <gtest/gtest.h>

#include <algorithm>

#include "zk/formats/team_record.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams_play_link/play_link.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/testkit/team_writer.h"

namespace zk::menu_teams_play_link {
namespace {

// Exercises both directions of the link on small in-memory libraries. Records are built from a
// name alone, so equal names give equal bytes, which is what the matching compares. For the
// rebuild, FakeDesktop holds the inputs as public fields and takes the results in the same object,
// so a test fills it, usually through linked_desktop, calls link_play_teams and reads it back. The
// request tests instead open a library document with predictable ids and check the link, the
// selection and the form draft after answer_link_request.
TeamRecord record_named(const std::string& name) {
  testkit::TeamRecordContent content;
  content.name = name;
  const auto bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  return record;
}

// A document over the teams as a loaded library; the next id is one above the largest.
team_library::TeamLibraryDocument loaded_library(std::vector<LibraryTeam> teams) {
  team_library::TeamLibrary library;
  // The next id has to be worked out before the teams are moved away. Ids 4 and 7 give 8, the id
  // the import test expects for the team taken in.
  for (const LibraryTeam& team : teams) library.next_team_id = std::max(library.next_team_id, team.id + 1);
  library.teams = std::move(teams);
  return team_library::open_team_library_document(std::move(library));
}

// An empty play makes play_teams return null, which stands for a Play page without state. The
// library is a plain vector, so a test can delete a team while the Play page still links to it.
class FakeDesktop final : public PlayLinkDesktop {
 public:
  bool on_setup = true;
  std::optional<PlayTeamsState> play;
  std::vector<LibraryTeam> library;
  // Both input and output: link_play_teams reads the current counts from it and store_setup_teams
  // overwrites it.
  PlaySetupTeams setup;
  // When set, the pool is turned down with this text before pool_records or applied_positions
  // change.
  std::optional<std::string> refusal;
  std::size_t pool_records = 0;
  std::array<std::int32_t, kPlayTeamSlots> applied_positions{};

  bool shell_on_setup() const override { return on_setup; }
  PlayTeamsState* play_teams() override { return play ? &*play : nullptr; }
  std::span<const LibraryTeam> library_teams() const override { return library; }
  PlaySetupTeams setup_teams() const override { return setup; }
  std::expected<void, std::string> apply_team_pool_to_setup(
      const formats::TeamPool& pool, const std::array<std::int32_t, kPlayTeamSlots>& positions) override {
    if (refusal) return std::unexpected(*refusal);
    pool_records = pool.record_count();
    applied_positions = positions;
    return {};
  }
  void store_setup_teams(const PlaySetupTeams& teams) override { setup = teams; }
};

// A desktop whose library holds `teams` teams with ids 1.., all linked on the Play page.
void linked_desktop(FakeDesktop& desktop, std::size_t teams, std::vector<PlayChoice> choices,
                    std::uint8_t first_count) {
  PlayTeamsState play;
  // Team ids are the index plus one, so a team's pool position is its id minus one until a test
  // changes the library.
  for (std::size_t i = 0; i < teams; ++i) {
    desktop.library.push_back({i + 1, record_named("Team " + std::to_string(i + 1))});
    play.slots.push_back({true, i + 1});
    play.kept_records.push_back(desktop.library.back().record);
  }
  play.choices = std::move(choices);
  desktop.play = std::move(play);
  // Setting the first count is enough, since link_play_teams reads no other count of the current
  // setup.
  desktop.setup.tumbet_counts[0] = first_count;
}

TEST(FindSetupTeams, TwoIdenticalSetupTeamsMapToOneLibraryTeam) {
  const std::vector<LibraryTeam> library = {{4, record_named("Alpha")}, {7, record_named("Beta")}};
  const std::vector<TeamRecord> setup = {record_named("Alpha"), record_named("Alpha"), record_named("Beta"),
                                         record_named("Gamma")};
  const auto found = find_setup_teams(setup, library);
  // The first Alpha takes library team 4, so the second finds it taken. Beta gets 7, and Gamma has
  // no equal record.
  const std::vector<std::pair<bool, std::uint64_t>> expected = {{true, 4}, {false, 0}, {true, 7}, {false, 0}};
  EXPECT_EQ(found, expected);
}

TEST(LinkPlayTeams, AChoiceWhoseTeamWasDeletedDropsAndTheLaterOnesMoveUp) {
  FakeDesktop desktop;
  linked_desktop(desktop, 3, {{0, 8}, {1, 7}, {2, 6}}, 8);
  // Deletes team 2 while slot 1 still links to it. Team 3 moves from pool position 2 to 1 and
  // keeps its 6 tumbets, so the choices become {0, 8} and {1, 6}.
  desktop.library.erase(desktop.library.begin() + 1);
  const PlayLinkOutcome outcome = link_play_teams(desktop);
  ASSERT_EQ(outcome.result, PlayLinkResult::Linked) << outcome.text;
  EXPECT_EQ(desktop.play->choices, (std::vector<PlayChoice>{{0, 8}, {1, 6}}));
  EXPECT_EQ(desktop.setup.positions, (std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(desktop.setup.tumbet_counts, (std::array<std::uint8_t, 6>{8, 6, 0, 0, 0, 0}));
  EXPECT_EQ(desktop.pool_records, 2U);
  // The slots are rebuilt from the library, so the deleted team's slot is gone as well, not just
  // its choice.
  EXPECT_EQ(desktop.play->slots, (std::vector<PlaySlot>{{true, 1}, {true, 3}}));
}

TEST(LinkPlayTeams, ATeamToAddGetsAFittingCountAndASeventhIsIgnored) {
  struct Case {
    std::size_t chosen;
    std::uint8_t first_count;
    std::optional<std::uint8_t> added;
  };
  // The added count is the smaller of the first slot's count and the default for the new size. Two
  // chosen with 8 gives min(8, 6) = 6, two with 4 gives min(4, 6) = 4, one with 8 gives min(8, 8)
  // = 8, and three with 8 gives min(8, 4) = 4. A first count of 0 gives 1, and six chosen teams
  // leave no room.
  for (const Case& c : {Case{2, 8, 6}, Case{2, 4, 4}, Case{2, 0, 1}, Case{6, 8, std::nullopt}, Case{1, 8, 8},
                        Case{3, 8, 4}}) {
    std::vector<PlayChoice> choices;
    for (std::size_t i = 0; i < c.chosen; ++i) choices.push_back({i, c.first_count});
    FakeDesktop desktop;
    // Eight teams keep team 8 outside the choices in each case, as at most positions 0 to 5 are
    // chosen. It sits at position 7.
    linked_desktop(desktop, 8, choices, c.first_count);
    desktop.play->team_to_add = 8;
    ASSERT_EQ(link_play_teams(desktop).result, PlayLinkResult::Linked);
    if (c.added) {
      ASSERT_EQ(desktop.play->choices.size(), c.chosen + 1) << c.chosen;
      EXPECT_EQ(desktop.play->choices.back(), (PlayChoice{7, *c.added}))
          << c.chosen << " " << int{c.first_count};
    } else {
      EXPECT_EQ(desktop.play->choices.size(), c.chosen);
    }
    // The request is cleared even when the seventh team was ignored, so it does not come back on
    // the next rebuild.
    EXPECT_FALSE(desktop.play->team_to_add.has_value());
  }
}

TEST(LinkPlayTeams, DoesNothingOffTheSetupPageOrWhileThePlayPageIsBusy) {
  FakeDesktop off;
  linked_desktop(off, 2, {{0, 8}}, 8);
  off.on_setup = false;
  off.play->team_to_add = 2;
  EXPECT_EQ(link_play_teams(off).result, PlayLinkResult::Skipped);
  // A skipped call must keep the waiting team, or it would be lost before the Setup page is shown
  // again.
  EXPECT_TRUE(off.play->team_to_add.has_value());
  FakeDesktop busy;
  linked_desktop(busy, 2, {{0, 8}}, 8);
  busy.play->busy = true;
  EXPECT_EQ(link_play_teams(busy).result, PlayLinkResult::Skipped);
  // No play state is set here, so the null check ends the call.
  FakeDesktop none;
  EXPECT_EQ(link_play_teams(none).result, PlayLinkResult::Skipped);
}

TEST(LinkPlayTeams, UnlinkedSlotsFollowTheLibraryAndARefusalChangesNothing) {
  FakeDesktop desktop;
  linked_desktop(desktop, 2, {}, 8);
  // Slot 2 is not linked, so its record has to be at index 2 of kept_records; without one the
  // rebuild is refused.
  desktop.play->slots.push_back({false, 0});
  desktop.play->kept_records.push_back(record_named("Guest"));
  // The guest is listed first on purpose: the rebuild keeps the order of the choices. Slot 2 has
  // rank 0 among the unlinked slots and follows two library teams, so it stays at position 2.
  desktop.play->choices = {{2, 5}, {0, 5}};
  // Slot 1 already links to team 2, so this request changes no team and shows that a request is
  // used up.
  desktop.play->slot_request = std::pair<std::size_t, std::uint64_t>{1, 2};
  ASSERT_EQ(link_play_teams(desktop).result, PlayLinkResult::Linked);
  EXPECT_EQ(desktop.play->choices, (std::vector<PlayChoice>{{2, 5}, {0, 5}}));
  EXPECT_EQ(desktop.pool_records, 3U);
  EXPECT_EQ(desktop.play->kept_records.back(), record_named("Guest"));
  EXPECT_FALSE(desktop.play->slot_request.has_value());

  FakeDesktop refused;
  linked_desktop(refused, 2, {{0, 8}}, 8);
  refused.refusal = "The setup is busy.";
  refused.play->team_to_add = 2;
  // A full copy, because the call gets a pointer to the original. Without the refusal team 2 would
  // have joined the choices at position 1.
  const PlayTeamsState before = *refused.play;
  const PlayLinkOutcome outcome = link_play_teams(refused);
  EXPECT_EQ(outcome.result, PlayLinkResult::Refused);
  EXPECT_EQ(outcome.text, "The setup is busy.");
  EXPECT_EQ(refused.play->choices, before.choices);
  EXPECT_TRUE(refused.play->team_to_add.has_value());
}

}  // namespace
}  // namespace zk::menu_teams_play_link

namespace zk::menu_teams_play_link {
namespace {

TEST(AnswerLinkRequest, EditingAFoundTeamSelectsItAndAMissingOneIsImported) {
  menu_teams::TeamsEditorState state;
  team_editor_storage::TeamEditorState pages;
  pages.library_state = loaded_library({{4, record_named("Alpha")}, {7, record_named("Beta")}});
  state.ready = true;
  TeamEditorLink link;
  link.state = LinkState::Present;
  link.request = LinkRequest::EditTeam;
  link.team_index = 1;
  link.setup_records = {record_named("Alpha"), record_named("Beta")};
  // Beta is found as library team 7, so it is selected and nothing is imported. An empty result
  // means there was no refusal.
  EXPECT_FALSE(answer_link_request(link, state, pages).has_value());
  EXPECT_EQ(pages.selected_team, 7U);
  EXPECT_EQ(link.request, LinkRequest::Handled);
  // The request is already handled, so a second call returns at once.
  EXPECT_FALSE(answer_link_request(link, state, pages).has_value());

  link.request = LinkRequest::EditTeam;
  link.team_index = 1;
  // Gamma is not in the library, so the record is taken in under the next id, 8.
  link.setup_records = {record_named("Alpha"), record_named("Gamma")};
  EXPECT_FALSE(answer_link_request(link, state, pages).has_value());
  EXPECT_EQ(link.state, LinkState::Edited);
  EXPECT_EQ(link.edited_team_id, 8U);
  EXPECT_EQ(pages.selected_team, 8U);
  // The battle's team is part of the library, not an edit of it: nothing unsaved, no undo step.
  EXPECT_FALSE(team_library::is_new_team(pages.library_state, 8));
  EXPECT_FALSE(team_library::has_unsaved_team_changes(pages.library_state));
  EXPECT_TRUE(pages.library_state.undo.empty());

  link.request = LinkRequest::EditTeam;
  // Index 5 is past the two setup records, so the call refuses before it tries an import.
  link.team_index = 5;
  EXPECT_EQ(answer_link_request(link, state, pages),
            std::optional<std::string>("This team could not be opened."));
}

// Cancelling the form of a battle team that the link took in drops the form's edits and keeps the
// team, with user storage and without it; a team made with "+ New team" is still dropped.
TEST(AnswerLinkRequest, CancellingATakenInTeamKeepsItInTheLibrary) {
  for (const bool user_storage : {true, false}) {
    SCOPED_TRACE(user_storage ? "user storage" : "no user storage");
    menu_teams::TeamsEditorState state;
    team_editor_storage::TeamEditorState pages;
    state.user_storage = user_storage;
    pages.library_state = loaded_library({{1, record_named("Alpha")}});
    state.ready = true;
    TeamEditorLink link;
    link.state = LinkState::Present;
    link.request = LinkRequest::EditTeam;
    link.team_index = 0;
    // The library holds just Alpha, so this record is imported and gets id 2.
    link.setup_records = {record_named("Red Rockets")};
    ASSERT_FALSE(answer_link_request(link, state, pages).has_value());
    ASSERT_EQ(pages.selected_team, 2U);
    // Changes the draft directly, as typing in the form would. The library still holds the old
    // name.
    pages.field_draft->name = "Renamed";
    EXPECT_TRUE(menu_teams::teams_have_unsaved_edits(state, pages));
    // Cancel and Back both reselect the current team.
    menu_teams::reselect_team(state, pages, true, 2);
    EXPECT_EQ(pages.selected_team, 2U);
    ASSERT_TRUE(pages.field_draft.has_value());
    // The draft was filled again from the library's record, so the typed name is gone.
    EXPECT_EQ(pages.field_draft->name, "Red Rockets");
    ASSERT_EQ(pages.library_state.current.teams.size(), 2U);
    EXPECT_FALSE(menu_teams::teams_have_unsaved_edits(state, pages));
    // A new visit starts from the saved library, which holds the team too.
    menu_teams::start_teams_visit(state, pages);
    EXPECT_TRUE(team_library::find_library_team(pages.library_state.current, 2) != nullptr);

    // The contrast case: a team added this way counts as new, so reselecting it drops it, while
    // the taken-in team 2 stays.
    auto added = team_library::upsert_team(pages.library_state);
    ASSERT_TRUE(added.has_value());
    menu_teams::select_team_for_editing(pages, true, *added);
    menu_teams::reselect_team(state, pages, true, *added);
    EXPECT_FALSE(team_library::find_library_team(pages.library_state.current, *added) != nullptr);
    EXPECT_TRUE(team_library::find_library_team(pages.library_state.current, 2) != nullptr);
  }
}

TEST(AnswerLinkRequest, ANewTeamRequestAddsAndSelectsANewTeam) {
  menu_teams::TeamsEditorState state;
  team_editor_storage::TeamEditorState pages;
  pages.library_state = loaded_library({{1, record_named("Alpha")}});
  TeamEditorLink link;
  link.state = LinkState::Present;
  link.request = LinkRequest::NewTeam;
  EXPECT_FALSE(answer_link_request(link, state, pages).has_value());
  EXPECT_TRUE(link.selected_is_new);
  // The link must name the same team that the page selected.
  EXPECT_EQ(pages.selected_team, link.selected_team_id);
  EXPECT_EQ(pages.field_draft->name, "New team");
}

}  // namespace
}  // namespace zk::menu_teams_play_link
