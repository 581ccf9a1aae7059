// The game lobby page's own tabs: the host's room settings (the settings in force until the first
// edit makes the draft, the editor of the selected row, the password switched off by white space,
// the victories fixed during a series, Apply) and a member's own teams (the rows by what is offered
// and in game, the limit, the offer sent on a choice and never on an arrow key, refusals kept on the
// status line).
#include "zk/multiplayer_lobby/lobby_tabs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_page_fixture.h"

namespace zk::multiplayer_lobby {
namespace {

using test::LobbyPage;
using ui::Role;

// Switches to the tab and draws once. The lookups read the drawn accessibility tree, so a test
// sets up its state before calling this, or draws another frame after a later change.
void settings_page(LobbyPage& page) {
  page.state.host_lobby_tab = kSettingsTab;
  (void)page.frame();
}

TEST(RoomSettingsTab, WithoutADraftTheSettingsInForceShowAndTheFirstSliderMoveMakesTheDraft) {
  LobbyPage page(test::hosting_state());
  // A value set on the lobby itself, so that the row text and later the draft show where they take
  // it from.
  page.host().teams_per_player = 2;
  settings_page(page);
  EXPECT_EQ(page.options(kSettingsKey),
            (std::vector<std::string>{"Teams Allowed: 6", "Teams Per Player: 2", "Tumbets Per Team: 3",
                                      "Victories Required: 1", "Password: Off"}));
  EXPECT_FALSE(page.enabled("multiplayer-apply"));
  EXPECT_FALSE(page.state.room_settings_draft.has_value());
  EXPECT_FALSE(page.has_key("multiplayer-go"));  // the Teams tab's content is gone
  // One step down from 6 gives 5. The edit goes through the slider's accessibility action, and
  // frames are drawn before the draft and the row text are read.
  ASSERT_TRUE(page.harness.act_on_node(Role::Slider, "Teams Allowed", ui::kActionDecrement));
  (void)page.frame();
  (void)page.frame();
  ASSERT_TRUE(page.state.room_settings_draft.has_value());
  EXPECT_EQ(page.state.room_settings_draft->teams_allowed, 5);
  // This setting was not touched, so its 2 shows that the draft starts as a copy of the settings
  // in force and not from defaults.
  EXPECT_EQ(page.state.room_settings_draft->teams_per_player, 2);
  EXPECT_EQ(page.options(kSettingsKey).front(), "Teams Allowed: 5");
  EXPECT_TRUE(page.enabled("multiplayer-apply"));
  EXPECT_EQ(page.state.teams_allowed, 6);  // nothing applied yet
}

TEST(RoomSettingsTab, AStoredSelectionPast4EditsThePasswordAndOnlySpacesTurnItOff) {
  LobbyPage page(test::hosting_state());
  // The rows run from 0 to 4, so a stored 7 is taken as row 4, the password. Without that limit no
  // row would be selected and no editor shown.
  page.state.selected_room_setting = 7;
  settings_page(page);
  ASSERT_NE(page.harness.find_node(Role::TextInput, "Game password (empty for none)"), nullptr);
  const ui::AccessNode* row = page.harness.find_node(Role::ListBoxOption, "Password: Off");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->selected, std::optional<bool>(true));
  ASSERT_TRUE(page.set_text("Game password (empty for none)", " open sesame "));
  (void)page.frame();
  ASSERT_TRUE(page.state.room_settings_draft.has_value());
  // The spaces at both ends are kept: white space matters only when the text holds nothing else.
  EXPECT_EQ(page.state.room_settings_draft->password, std::optional<std::string>(" open sesame "));
  EXPECT_TRUE(page.shows("Password: On"));
  ASSERT_TRUE(page.set_text("Game password (empty for none)", "   "));
  (void)page.frame();
  EXPECT_EQ(page.state.room_settings_draft->password, std::nullopt);
  EXPECT_TRUE(page.shows("Password: Off"));
  // A longer password is cut, not refused: of 70 characters the draft keeps the first 64.
  ASSERT_TRUE(page.set_text("Game password (empty for none)", std::string(70, 'p')));
  EXPECT_EQ(page.state.room_settings_draft->password, std::optional<std::string>(std::string(64, 'p')));
}

TEST(RoomSettingsTab, EachRowHasItsEditorAndTheVictoriesStayFixedDuringASeries) {
  struct Case {
    std::uint8_t row;
    // Empty for the row that has no editor in the room; for that case the enabled flag is not
    // looked at.
    std::optional<std::string_view> slider;
    bool series;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {0, "Teams Allowed", false, true},      {1, "Teams Per Player", false, true},
      {2, std::nullopt, false, false},        {3, "Victories Required", false, true},
      {3, "Victories Required", true, false},
  };
  for (const Case& each : cases) {
    // A new page for each case, so no selection, draft or series lock carries over from the one
    // before.
    LobbyPage page(test::hosting_state());
    page.host().series_locked = each.series;
    page.state.selected_room_setting = each.row;
    settings_page(page);
    if (!each.slider) {
      // Row 2, the tumbets of a team, comes from the Setup, so the tab shows a text in place of a
      // slider.
      EXPECT_TRUE(page.shows(kChangeInSetupText));
      continue;
    }
    const ui::AccessNode* slider = page.harness.find_node(Role::Slider, *each.slider);
    ASSERT_NE(slider, nullptr) << *each.slider;
    EXPECT_EQ(slider->disabled, !each.enabled) << *each.slider;
  }
}

TEST(RoomSettingsTab, WhileStartingTheTabIsReadOnly) {
  LobbyPage page(test::hosting_state());
  page.host().started = true;
  // A draft with 4 teams allowed differs from the 6 in force, so there is something to apply.
  // Apply being disabled then follows from the start, not from the lack of a change.
  page.state.room_settings_draft = multiplayer::current_room_settings(page.state);
  page.state.room_settings_draft->teams_allowed = 4;
  settings_page(page);
  const ui::AccessNode* slider = page.harness.find_node(Role::Slider, "Teams Allowed");
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->disabled);
  EXPECT_FALSE(page.enabled("multiplayer-apply"));
}

TEST(RoomSettingsTab, ApplyHandsTheDraftToTheRoom) {
  LobbyPage page(test::hosting_state());
  page.state.room_settings_draft = multiplayer::current_room_settings(page.state);
  page.state.room_settings_draft->teams_per_player = 3;
  settings_page(page);
  // One click takes the whole path: the room accepts the draft, the lobby gets the new value, the
  // draft is dropped and Apply is disabled again because no edit is left.
  ASSERT_TRUE(page.click_key("multiplayer-apply"));
  EXPECT_EQ(page.state.status_text, multiplayer_tick::kSettingsAppliedText);
  EXPECT_FALSE(page.state.room_settings_draft.has_value());
  EXPECT_EQ(page.host().teams_per_player, 3);
  EXPECT_FALSE(page.enabled("multiplayer-apply"));
}

TEST(RoomSettingsTab, TumbetsPerTeamReadsTheSetupsCommonCount) {
  network_lobby::NetworkSetup same = test::three_team_setup();
  network_lobby::NetworkSetup mixed = same;
  // Place 1 has a team, so the counts in use are now 3, 4 and 3, and no single number can be
  // shown.
  mixed.team_settings[1] = 4;
  network_lobby::NetworkSetup unused = same;
  unused.team_settings[4] = 8;  // a position without a team does not count
  network_lobby::NetworkSetup empty_place = same;
  empty_place.team_settings[1] = 0;  // a count of 0 marks an unused place, not a team of no tumbets
  EXPECT_EQ(tumbets_per_team_text(nullptr, true), "\u2014");
  // The Setup is the same as in the next check; the second argument alone turns the number into a
  // dash.
  EXPECT_EQ(tumbets_per_team_text(&same, false), "\u2014");
  EXPECT_EQ(tumbets_per_team_text(&same, true), "3");
  EXPECT_EQ(tumbets_per_team_text(&mixed, true), "Mixed");
  EXPECT_EQ(tumbets_per_team_text(&unused, true), "3");
  EXPECT_EQ(tumbets_per_team_text(&empty_place, true), "3");
  EXPECT_EQ(settings_row(7), 4);
  EXPECT_EQ(settings_row(2), 2);
}

// Bob on his Your Teams tab with the host's view (two free slots) and these own teams.
void own_teams_page(LobbyPage& page, const std::vector<std::string>& names,
                    std::uint8_t teams_per_player = 1) {
  // The view has to be in place before the frame is drawn, since the tab takes the limit of teams
  // per player from it. Ann holds the middle slot, Blue, which leaves Red and Green open.
  test::give_view(page.member(),
                  {{net::kFreeSlot, {}}, {net::kMemberSlot, net::PeerId{1}}, {net::kFreeSlot, {}}},
                  teams_per_player);
  // No names means that the pool has no value at all, as for a player who imported nothing, rather
  // than a pool with no records.
  if (!names.empty()) page.pool = test::team_pool(names);
  page.state.joiner_lobby_tab = kYourTeamsTab;
  (void)page.frame();
}

// Gives the size of each offer in the order sent and skips other lobby messages. A 0 in the result
// is an empty offer, which withdraws the teams offered before.
[[nodiscard]] std::vector<std::size_t> offered_counts(const test::RecordingEndpoint& endpoint) {
  std::vector<std::size_t> counts;
  for (const net::LobbyMessage& message : endpoint.messages())
    if (const auto* offer = std::get_if<net::OfferedTeams>(&message)) counts.push_back(offer->teams.size());
  return counts;
}

TEST(OwnTeamsTab, WithoutImportedTeamsOnlyTheImportHintShows) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  own_teams_page(page, {});
  EXPECT_EQ(page.options(kOwnTeamsKey), (std::vector<std::string>{std::string(kNoOwnTeamsText)}));
  const ui::AccessNode* hint = page.harness.find_node(Role::ListBoxOption, kNoOwnTeamsText);
  ASSERT_NE(hint, nullptr);
  // The hint is an entry of the list like a team, so it has to be disabled to keep it from being
  // chosen.
  EXPECT_TRUE(hint->disabled);
  // The game's teams are listed beside, as on the Teams tab.
  EXPECT_EQ(page.options(kEnteredTeamsKey),
            (std::vector<std::string>{"Red: Open \u2014 select to play", "Blue: Ann",
                                      "Green: Open \u2014 select to play"}));
}

TEST(OwnTeamsTab, WithALimitOfOneTheOfferedTeamDisablesTheOthersUntilItIsWithdrawn) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  own_teams_page(page, {"Fox", "Owl"});
  EXPECT_EQ(page.options(kOwnTeamsKey), (std::vector<std::string>{"Fox", "Owl"}));
  // The offer is index 0 in the pool. With the limit of one now reached, Owl is disabled, while
  // Fox stays enabled so that it can be withdrawn.
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Fox"));
  EXPECT_EQ(page.state.offered_own_teams, (std::vector<std::size_t>{0})) << page.state.status_text;
  EXPECT_EQ(page.options(kOwnTeamsKey), (std::vector<std::string>{"Offered: Fox", "Owl"}));
  const ui::AccessNode* owl = page.harness.find_node(Role::ListBoxOption, "Owl");
  ASSERT_NE(owl, nullptr);
  EXPECT_TRUE(owl->disabled);
  // The last offered team chosen again: an empty offer withdraws every own team.
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Offered: Fox"));
  EXPECT_TRUE(page.state.offered_own_teams.empty());
  EXPECT_EQ(offered_counts(*page.endpoint), (std::vector<std::size_t>{1, 0}));
  owl = page.harness.find_node(Role::ListBoxOption, "Owl");
  ASSERT_NE(owl, nullptr);
  EXPECT_FALSE(owl->disabled);
  // A team the host entered reads so.
  page.state.offered_own_teams = {1};
  // Owl, index 1, is in both lists here, and the row says In game: being entered takes precedence
  // over being offered.
  page.state.in_game_own_teams = {1};
  (void)page.frame();
  EXPECT_EQ(page.options(kOwnTeamsKey), (std::vector<std::string>{"Fox", "In game: Owl"}));
}

TEST(OwnTeamsTab, ArrowingThroughTheOwnTeamsOffersNothingAndSpaceOffersTheFocusedOne) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  own_teams_page(page, {"Fox", "Owl", "Elk"}, 2);
  page.focus(Role::ListBoxOption, "Fox");
  // From Fox the focus goes to Owl, to Elk and back to Owl, so Space offers index 1.
  for (const ui::Key key : {ui::Key::ArrowDown, ui::Key::ArrowDown, ui::Key::ArrowUp}) {
    page.harness.key(key);
    (void)page.frame();
  }
  // Checks the raw frames and not just the offers, so a message of another kind sent by an arrow
  // key would fail the test too.
  EXPECT_TRUE(page.endpoint->sent.empty());
  page.harness.key(ui::Key::Space);
  (void)page.frame();
  EXPECT_EQ(offered_counts(*page.endpoint), (std::vector<std::size_t>{1}));
  EXPECT_EQ(page.state.offered_own_teams, (std::vector<std::size_t>{1}));
}

TEST(OwnTeamsTab, ARefusedOfferIsTheStatusAndKeepsThePreviousOffer) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  own_teams_page(page, {"Fox", "Owl"}, 2);
  // With a limit of two, this one old entry leaves Fox free to be chosen. The new offer still
  // carries index 5, which a pool of two records does not have.
  page.state.offered_own_teams = {5};  // left from a larger pool
  (void)page.frame();
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Fox"));
  EXPECT_EQ(page.state.status_text, "Team record index 5 is outside 2 stored records.");
  EXPECT_EQ(page.state.offered_own_teams, (std::vector<std::size_t>{5}));
  // The refusal comes before anything is sent, so the host does not hear of an offer that the page
  // did not keep.
  EXPECT_TRUE(page.endpoint->sent.empty());
}

TEST(OwnTeamsTab, BeforeTheHostsViewTheLimitIsOneAndWhileStartingEveryRowIsDisabled) {
  LobbyPage early(test::joined_state(net::PeerId{2}));
  // Set up by hand because own_teams_page would deliver the host's view. Without a view the one
  // team already offered fills the limit, and Owl is disabled.
  early.pool = test::team_pool({"Fox", "Owl"});
  early.state.joiner_lobby_tab = kYourTeamsTab;
  early.state.offered_own_teams = {0};
  (void)early.frame();
  const ui::AccessNode* owl = early.harness.find_node(Role::ListBoxOption, "Owl");
  ASSERT_NE(owl, nullptr);
  EXPECT_TRUE(owl->disabled);

  LobbyPage starting(test::joined_state(net::PeerId{2}));
  own_teams_page(starting, {"Fox", "Owl"}, 2);
  // The limit is two and nothing is offered, so both rows would be enabled; the start alone
  // disables them. It is set after the first drawing, so another frame is needed before the rows
  // are read.
  starting.member().started.emplace();
  (void)starting.frame();
  for (const std::string_view name : {"Fox", "Owl"}) {
    const ui::AccessNode* row = starting.harness.find_node(Role::ListBoxOption, name);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->disabled) << name;
  }
}

}  // namespace
}  // namespace zk::multiplayer_lobby
