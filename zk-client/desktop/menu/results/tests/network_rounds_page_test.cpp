// The network rounds panel between the rounds of a network series: its headline and the teams'
// order and highlight, the chat, the bottom bar for the host and the joiners with the status line,
// the leave confirmation, Back, and the frame's choices carried out in the order raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kit_page.h"
#include "results_test_desktop.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/network_rounds_status.h"
#include "zk/menu_results/results_page.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_results {
namespace {

using menu::testing::KitPage;
using menu_results_report::SeriesSummary;
using testing::FakeResultsDesktop;

// Checks the network rounds panel by drawing the results page in a test harness over a fake
// desktop. Most tests change the desktop's facts, run frames and then look at the accessibility
// nodes, the painted shapes, the cues and the commands and calls the fake has recorded. Facts take
// effect only when a frame is drawn, so each change needs one before its checks. The headline, the
// roster order and the carrying out of actions are also tested by calling their functions
// directly. The colour here has to equal the panel's highlight exactly, because the bands are
// counted by it.
constexpr ui::Color32 kLeaderBandColour = ui::Color32::rgba(255, 207, 63, 115);

// The cases cover both singulars, "1 win" and "1 round", and a count of 0, which is left out. A
// winner replaces the goal and drops the round count, while missed rounds replace the goal but
// keep it.
TEST(NetworkRoundsHeadline, TheSeriesLineWithItsRoundsOrItsWinner) {
  struct Case {
    SeriesSummary series;
    std::string_view text;
  };
  for (const Case& c : std::vector<Case>{
           {{.wins_needed = 3, .rounds_played = 0}, "First to 3 wins takes the series"},
           {{.wins_needed = 3, .rounds_played = 1}, "First to 3 wins takes the series \u00B7 1 round played"},
           {{.wins_needed = 1, .rounds_played = 2}, "First to 1 win takes the series \u00B7 2 rounds played"},
           {{.winner = "Reds", .wins_needed = 2, .rounds_played = 3},
            "Reds wins the series. The next round starts a new series."},
           {{.missed_rounds = true, .wins_needed = 2, .rounds_played = 4},
            "Series victories are unavailable here: you missed some of its rounds \u00B7 4 rounds played"},
       }) {
    EXPECT_EQ(network_rounds_headline(c.series), c.text);
  }
}

TEST(NetworkRoundsRoster, KnownWinsFirstThenMoreWinsThenByName) {
  using multiplayer::RosterRow;
  // The input is out of order on purpose. Amy and Bea tie on 1 win and go by name, and Dot's known
  // 0 still comes before Abe and Zed, whose wins are unknown.
  const std::vector<RosterRow> rows{{"Zed", 0, std::nullopt}, {"Bea", 0, 1}, {"Amy", 40, 1}, {"Cal", 0, 3},
                                    {"Abe", 0, std::nullopt}, {"Dot", 0, 0}};
  const std::vector<RosterRow> expected{{"Cal", 0, 3}, {"Amy", 40, 1},           {"Bea", 0, 1},
                                        {"Dot", 0, 0}, {"Abe", 0, std::nullopt}, {"Zed", 0, std::nullopt}};
  EXPECT_EQ(sorted_rounds_roster(rows), expected);
}

// The panel as the Results section draws it on the Multiplayer page between rounds.
class NetworkRoundsTest : public ::testing::Test {
 protected:
  // The callback reads the members through `this` on each frame, so a test can change them between
  // frames. The defaults make a host who may get ready and start, with teams listed in the reverse
  // of their expected order.
  NetworkRoundsTest()
      : page_([this](menu::MenuFrame& f) { results_page(desktop, results, menu, f, kPage); },
              {1280.0F, 800.0F}) {
    desktop.page = kShellMultiplayerPage;
    desktop.session = OnlineSessionState::Lobby;
    NetworkRoundsFacts facts;
    facts.lobby.is_host = true;
    facts.lobby.ready_allowed = true;
    facts.roster = {{"Greens", 0, std::nullopt}, {"Blues", 0, 1}, {"Reds", 0, 2}};
    facts.series = SeriesSummary{.wins_needed = 3, .rounds_played = 3};
    desktop.rounds = std::move(facts);
  }
  // Needs facts to be present; it must not be called after a test has reset desktop.rounds.
  NetworkRoundsFacts& facts() { return *desktop.rounds; }
  // Null when the harness has no node for the key, which is how the tests check that a control is
  // not shown.
  const ui::AccessNode* node(std::string_view key) {
    return page_.harness().node(ui::widget_id_from_key(key));
  }
  std::string name_of(ui::WidgetId id) {
    const ui::AccessNode* found = page_.harness().node(id);
    return found == nullptr ? std::string("<none>") : ui_testkit::node_name(*found);
  }
  // Clicks the centre of the node and runs two frames so the panel can react. A failed ASSERT
  // leaves only this helper, and the test itself goes on.
  void click(std::string_view key) {
    const ui::AccessNode* target = node(key);
    ASSERT_NE(target, nullptr) << key;
    const std::array<double, 4> b = *target->bounds;
    page_.harness().click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    page_.frames(2);
  }
  // The leader bands painted in the last frame.
  int leader_bands() {
    int bands = 0;
    for (const ui::Shape& shape : menu::testing::shapes_of(page_.harness().output())) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.value);
      // A mesh is judged by its first vertex, so the empty check must come first.
      if (mesh != nullptr && !mesh->mesh->vertices.empty() &&
          mesh->mesh->vertices[0].color == kLeaderBandColour)
        ++bands;
    }
    return bands;
  }
  // Whether a text of the last frame reads exactly `text`.
  bool painted(std::string_view text) {
    for (const ui::Shape& shape : menu::testing::shapes_of(page_.harness().output())) {
      const auto* shown = std::get_if<ui::TextShape>(&shape.value);
      if (shown != nullptr && shown->galley && shown->galley->job->text == text) return true;
    }
    return false;
  }

  static constexpr ui::Rect kPage{{40.0F, 80.0F}, {1240.0F, 760.0F}};
  FakeResultsDesktop desktop;
  ResultsMenuState results;
  menu::MenuState menu{};
  // Declared last, so the desktop, results and menu its callback uses are built before it and
  // destroyed after it.
  KitPage page_;
};

TEST_F(NetworkRoundsTest, TheResultsSectionShowsThePanelOnTheMultiplayerPageBetweenRounds) {
  EXPECT_EQ(results_page_kind(desktop)->code, ResultsPageKindCode::NetworkRounds);
  page_.frames(2);
  EXPECT_EQ(name_of(ui::widget_id_from_key(kRoundsSeriesKey)),
            "First to 3 wins takes the series \u00B7 3 rounds played");
  // The fixture lists Greens first, so this also shows that the panel sorts the teams before
  // drawing.
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kRoundsTeamKey, 0)), "Reds: 2 round wins");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kRoundsTeamKey, 1)), "Blues: 1 round wins");
  EXPECT_EQ(name_of(ui::widget_id_from_key_index(kRoundsTeamKey, 2)), "Greens: \u2014 round wins");
  EXPECT_EQ(leader_bands(), 1);
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kRoundsGoKey)) << "the host's default focus";
  EXPECT_TRUE(painted("Press Go! for the next round."));
  EXPECT_TRUE(painted(kRoundsChatEmptyText));
  // Without facts the panel draws nothing.
  desktop.rounds.reset();
  desktop.page = kShellMultiplayerPage;
  page_.frames(1);
  EXPECT_EQ(node(kRoundsGoKey), nullptr);
}

TEST_F(NetworkRoundsTest, TiedLeadersAreBothHighlightedAndNoWinsHighlightNobody) {
  facts().roster = {{"Reds", 0, 2}, {"Blues", 0, 2}, {"Greens", 0, 1}};
  page_.frames(2);
  EXPECT_EQ(leader_bands(), 2);
  // Both teams tie for the lead here too, but at 0 wins, which earns no highlight.
  facts().roster = {{"Reds", 0, 0}, {"Blues", 0, 0}};
  page_.frames(1);
  EXPECT_EQ(leader_bands(), 0);
  facts().roster.clear();
  page_.frames(1);
  EXPECT_TRUE(painted(kNoRoundsTeamsText));
}

TEST_F(NetworkRoundsTest, ADecidedSeriesSaysTheNextRoundStartsANewOneInCrimson) {
  facts().series = SeriesSummary{.winner = "Reds", .wins_needed = 2, .rounds_played = 2};
  page_.frames(2);
  const std::string headline = "Reds wins the series. The next round starts a new series.";
  EXPECT_EQ(name_of(ui::widget_id_from_key(kRoundsSeriesKey)), headline);
  bool crimson = false;
  for (const ui::Shape& shape : menu::testing::shapes_of(page_.harness().output())) {
    const auto* shown = std::get_if<ui::TextShape>(&shape.value);
    // The colour may sit in either field of the text shape, so a match in one is enough.
    if (shown != nullptr && shown->galley && shown->galley->job->text == headline)
      crimson = crimson || shown->override_color == menu::kDarkRed || shown->fallback_color == menu::kDarkRed;
  }
  EXPECT_TRUE(crimson);
}

TEST_F(NetworkRoundsTest, TheJoinerSeesReadyLeaveAndTheReplayButNoGoOrApply) {
  facts().lobby.is_host = false;
  // Pending changes are set so that the missing Apply button can only come from being a joiner.
  facts().lobby.setup_changed = true;
  facts().lobby.shared_replay_available = true;
  page_.frames(2);
  EXPECT_EQ(node(kRoundsGoKey), nullptr);
  EXPECT_EQ(node(kRoundsApplyKey), nullptr);
  ASSERT_NE(node(kRoundsReadyKey), nullptr);
  EXPECT_NE(node(kRoundsReplayKey), nullptr);
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kRoundsReadyKey));
  EXPECT_TRUE(painted("Waiting for the host to start the next round."));
  click(kRoundsReadyKey);
  ASSERT_EQ(desktop.commands.size(), 1U);
  EXPECT_EQ(desktop.commands[0], (RoundsLobbyCommand{.ready = true}));
  click(kRoundsReplayKey);
  // The fake's list keeps growing, so "ready" from the earlier click is still in front.
  EXPECT_EQ(desktop.network_calls, (std::vector<std::string>{"ready", "replay"}));
  // A joiner whose Setup check has not passed may not get ready yet.
  facts().lobby.ready_allowed = false;
  page_.frames(1);
  EXPECT_TRUE(node(kRoundsReadyKey)->disabled);
}

TEST_F(NetworkRoundsTest, TheHostSeesReadyAndApplyAndGoWaitsForTheChangesToBeApplied) {
  facts().lobby.setup_changed = true;
  // The fake's answer to Apply; it is expected on the panel after the click below.
  desktop.apply_refusal = "Victories required stays fixed until a team wins the series.";
  page_.frames(2);
  ASSERT_NE(node(kRoundsReadyKey), nullptr) << "the host gets ready too";
  ASSERT_NE(node(kRoundsGoKey), nullptr);
  EXPECT_TRUE(node(kRoundsGoKey)->disabled);
  // The button is disabled, but clicking it must still explain itself through a notice.
  click(kRoundsGoKey);
  EXPECT_EQ(page_.state().notice.title, "Apply your changes first");
  EXPECT_EQ(page_.state().notice.message, "Everyone confirms them again");
  EXPECT_TRUE(desktop.commands.empty()) << "Go! is never sent while the match cannot start";
  click(kRoundsApplyKey);
  EXPECT_EQ(desktop.network_calls, (std::vector<std::string>{"apply", "status"}));
  EXPECT_TRUE(painted("Victories required stays fixed until a team wins the series."));
  // Without pending changes but a reason, Go! names the reason.
  facts().lobby.setup_changed = false;
  facts().lobby.start_blocker = "Close the door before starting.";
  // Clears the first notice, so the checks below cannot pass on what it left behind.
  page_.state().notice = {};
  page_.frames(1);
  // Clicked by hand because click() runs two frames, and the cues are to be read after just one.
  const std::array<double, 4> b = *node(kRoundsGoKey)->bounds;
  page_.harness().click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  page_.frame();
  EXPECT_EQ(page_.state().notice.title, "Not ready to start");
  EXPECT_EQ(page_.state().notice.message, "Close the door before starting.");
  EXPECT_EQ(page_.cues(), (std::vector<std::uint8_t>{menu::kCueRefused}));
  // Ready to start: Go! starts the next round with the battle cue.
  facts().lobby.start_blocker.reset();
  page_.frames(1);
  click(kRoundsGoKey);
  // One command in all: the two refused clicks and the Apply before it added none.
  ASSERT_EQ(desktop.commands.size(), 1U);
  EXPECT_EQ(desktop.commands[0], (RoundsLobbyCommand{.start = true}));
}

// While the host's Go! is held back, the line under the status says why, as in the lobby: the
// pending changes first, else what Go! waits for; it goes once Go! may start, and neither a joiner
// nor a starting round shows it.
TEST_F(NetworkRoundsTest, TheLineUnderTheStatusSaysWhatTheHostsGoWaitsFor) {
  // `starting` is fed to the lobby's `locked` flag, and an empty `line` means that the reason must
  // not be shown at all.
  struct Case {
    bool host;
    std::optional<std::string> blocker;
    bool setup_changed;
    bool starting;
    std::optional<std::string> line;
  };
  const std::string waiting = "Waiting for another player to join.";
  // The second case has both a blocker and pending changes, and the changes win. The last two keep
  // the blocker but hide the line, first for a starting round and then for a joiner.
  for (const Case& c : std::vector<Case>{
           {true, waiting, false, false, "Go! waits: Waiting for another player to join."},
           {true, waiting, true, false, "Changes pending \u00B7 Apply to share"},
           {true, std::nullopt, false, false, std::nullopt},
           {true, waiting, false, true, std::nullopt},
           {false, waiting, false, false, std::nullopt},
       }) {
    SCOPED_TRACE(c.line.value_or("no line"));
    facts().lobby.is_host = c.host;
    facts().lobby.start_blocker = c.blocker;
    facts().lobby.setup_changed = c.setup_changed;
    facts().lobby.locked = c.starting;
    page_.frames(2);
    const ui::AccessNode* shown = node(kRoundsStartReasonKey);
    // Stops the test on a mismatch, so `shown` is not null when it is read below.
    ASSERT_EQ(shown != nullptr, c.line.has_value());
    if (c.line) {
      EXPECT_EQ(ui_testkit::node_name(*shown), *c.line);
      EXPECT_TRUE(painted(*c.line));
      EXPECT_TRUE(node(kRoundsGoKey)->disabled);
    }
    // Limited to the host because a joiner has no Go! node to read, and to a round that is not
    // starting because Go! is disabled then.
    if (c.host && !c.line && !c.starting) EXPECT_FALSE(node(kRoundsGoKey)->disabled) << "Go! may start";
  }
}

TEST_F(NetworkRoundsTest, EnterInTheChatSendsTheLineAndALineOfSpacesSendsNothing) {
  page_.frames(2);
  click(kRoundsChatKey);
  // Typed text goes into the desktop's chat_text, which is where the next check finds it.
  page_.harness().push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "gg"});
  page_.frame();
  EXPECT_EQ(desktop.chat_text, "gg");
  page_.harness().key(ui::Key::Enter);
  page_.frame();
  ASSERT_EQ(desktop.commands.size(), 1U);
  EXPECT_EQ(desktop.commands[0], (RoundsLobbyCommand{.send_chat = true}));
  // Set directly on the desktop instead of typed. The count must stay at the 1 command sent with
  // Enter.
  desktop.chat_text = "   ";
  click(kRoundsSendKey);
  EXPECT_EQ(desktop.commands.size(), 1U) << "a line of spaces sends nothing";
}

TEST_F(NetworkRoundsTest, LeaveAsksFirstAndBackInTheConfirmationOnlyClosesIt) {
  page_.frames(2);
  click(kRoundsLeaveKey);
  ASSERT_TRUE(results.leave_confirmation_open);
  ASSERT_NE(node(kRoundsStayKey), nullptr);
  // The kit seeds the dialog's focus once its items stand on the raised layer.
  page_.frame();
  // Focus starts on Stay, so confirming straight away keeps the player in the lobby.
  EXPECT_EQ(page_.state().focus.focused, ui::widget_id_from_key(kRoundsStayKey));
  ASSERT_TRUE(menu.page_prompts.has_value());
  EXPECT_EQ(menu.page_prompts->back().label, "Stay");
  // Opening the confirmation must not leave yet, and closing it with Escape must not either.
  EXPECT_TRUE(desktop.network_calls.empty());
  page_.harness().key(ui::Key::Escape);
  page_.frame();
  EXPECT_FALSE(results.leave_confirmation_open);
  EXPECT_EQ(page_.cues(), (std::vector<std::uint8_t>{menu::kCueBack}));
  EXPECT_TRUE(desktop.network_calls.empty());
  // Back with no confirmation opens it; its Leave leaves.
  page_.harness().key(ui::Key::Escape);
  page_.frame();
  EXPECT_TRUE(results.leave_confirmation_open);
  EXPECT_EQ(page_.cues(), (std::vector<std::uint8_t>{menu::kCueModalOpened}));
  page_.frame();
  click(kRoundsConfirmLeaveKey);
  EXPECT_FALSE(results.leave_confirmation_open);
  EXPECT_EQ(desktop.network_calls, (std::vector<std::string>{"leave"}));
}

TEST_F(NetworkRoundsTest, WhileTheNextRoundStartsLeaveAndBackLeaveAtOnceAndTheRestIsDisabled) {
  // A locked lobby stands for the next round being started. Pending changes are set as well, so
  // that Apply is there to be found disabled.
  facts().lobby.locked = true;
  facts().lobby.setup_changed = true;
  facts().status_message = "Still receiving the host's Setup.";
  page_.frames(2);
  for (const std::string_view key : {kRoundsSendKey, kRoundsGoKey, kRoundsApplyKey, kRoundsReadyKey}) {
    ASSERT_NE(node(key), nullptr) << key;
    EXPECT_TRUE(node(key)->disabled) << key;
  }
  EXPECT_TRUE(painted(kStartingNextRoundText));
  // The starting text takes the place of the session's status message rather than standing beside
  // it.
  EXPECT_FALSE(painted("Still receiving the host's Setup."));
  click(kRoundsLeaveKey);
  EXPECT_FALSE(results.leave_confirmation_open);
  EXPECT_EQ(desktop.network_calls, (std::vector<std::string>{"leave"}));
  page_.harness().key(ui::Key::Escape);
  page_.frame();
  EXPECT_FALSE(results.leave_confirmation_open);
  // The second "leave" comes from Escape: the fake stays on the panel after the first, so both
  // ways out can be tried in one test.
  EXPECT_EQ(desktop.network_calls, (std::vector<std::string>{"leave", "leave"}));
}

TEST_F(NetworkRoundsTest, TheChoicesOfOneFrameAreCarriedOutInTheOrderRaised) {
  // The text must not be blank, or SendChat would send nothing and "chat" would be missing from
  // the calls.
  desktop.chat_text = "next!";
  page_.frames(1);
  menu::MenuUiState state;
  // Builds a bare frame without the page, so the actions are handed over in a known order instead
  // of coming from clicks.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    menu::MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice};
    const std::array actions{RoundsAction::SendChat,   RoundsAction::SetReadyOn,
                             RoundsAction::SaveReplay, RoundsAction::Apply,
                             RoundsAction::Go,         RoundsAction::OpenLeaveConfirmation,
                             RoundsAction::Stay,       RoundsAction::Leave};
    apply_rounds_actions(desktop, results, frame, actions);
    // Eight actions give four cues: the start, the opened confirmation, Stay and Leave. The chat,
    // ready, replay and apply actions add none.
    EXPECT_EQ(state.cues, (std::vector<std::uint8_t>{menu::kCueBattleStarted, menu::kCueModalOpened,
                                                     menu::kCueBack, menu::kCueBack}));
  });
  harness.frame();
  // Opening the confirmation and Stay do not reach the desktop, so only six of the eight actions
  // show up here.
  EXPECT_EQ(desktop.network_calls,
            (std::vector<std::string>{"chat", "ready", "replay", "apply", "start", "leave"}));
  // Opened and then closed by Stay within the same frame, before Leave was carried out.
  EXPECT_FALSE(results.leave_confirmation_open);
}

}  // namespace
}  // namespace zk::menu_results
