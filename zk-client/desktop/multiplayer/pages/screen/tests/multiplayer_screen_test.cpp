// The multiplayer screen's frame driven headless: the page centred on whole points and scrolled in
// a small window, the tab row with its sound, connection mode and single lobby refresh, the title
// tab of a network game, the between-round page in the lobby's place between the rounds of a series,
// Back and Leave game, and the status line with its default sentences and the hints that wait until
// the pointer moves.
#include "zk/multiplayer_screen/multiplayer_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using multiplayer::MultiplayerState;
using ui::Role;
using ui_testkit::UiHarness;

// A lobby service that is no address: a listing started for it ends at once on its worker, and the
// test drops it before it answers.
constexpr std::string_view kNoLobbyService = "no lobby service";

// A fixture that owns the record, the desk and the headless frame, and notes what the desk's
// callbacks were asked to do. The callbacks and the draw function capture this, so a ScreenPage
// must stay where it was built; a copy or a move would leave them pointing at the old object.
struct ScreenPage {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::uint8_t> sounds;
  std::vector<std::uint8_t> saved_modes;
  int left_page = 0;
  int left_game = 0;
  // The desk works on the fixture's own record, so a test can change state between frames and the
  // next frame draws the change.
  MultiplayerScreenDesk desk{.state = state,
                             .request_sound = [this](std::uint8_t sound) { sounds.push_back(sound); },
                             .save_connection = [this](std::uint8_t mode) { saved_modes.push_back(mode); },
                             .leave_page = [this] { ++left_page; },
                             .leave_game = [this] { ++left_game; }};
  // Declared last, so it is built after the state and desk its draw function reads and is
  // destroyed before them.
  UiHarness harness;

  explicit ScreenPage(ui::Vec2 screen = {800.0F, 600.0F})
      : harness([this](ui::Ui& ui) { multiplayer_central_panel(desk, state, ui); }, screen) {
    state.lobby_service_text = std::string(kNoLobbyService);
  }
  // Finds the status line by its live region and not by its text, so it works for any sentence. If
  // several nodes are live the last one in the tree's order wins; with none the result is an empty
  // string.
  [[nodiscard]] std::string status() const {
    const ui::AccessNode* node = nullptr;
    for (const auto& [id, n] : harness.tree().nodes)
      if (n.live != ui::LiveRegion::Off) node = &n;
    return node != nullptr ? ui_testkit::node_name(*node) : std::string{};
  }
  // Presses whatever carries the name, then draws one more frame so the test sees the outcome. The
  // first role in the list that has the name is the one clicked, so a button is preferred to a tab
  // row option of the same name. A failed click returns false without the extra frame.
  bool click(std::string_view name) {
    for (const Role role : {Role::Button, Role::ListBoxOption, Role::Tab})
      if (harness.find_node(role, name) != nullptr)
        return harness.click_node(role, name) && (harness.frame(), true);
    // Reached when no role has a node of that name, so ASSERT_TRUE on the click also catches a
    // misspelt or undrawn widget.
    return false;
  }
};

TEST(MultiplayerScreenStatus, EachTabHasItsOwnSentenceAndTheStatusTextComesFirst) {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  state.lobby_service_text = "lobby.example:9980";
  // The relay is emptied explicitly, so the first expectation takes the direct hosting wording
  // whatever a new record holds.
  state.relay_server_text.clear();
  EXPECT_EQ(multiplayer_status_sentence(state, std::nullopt),
            "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service "
            "lobby.example:9980, relay none, games are hosted directly.");
  state.relay_server_text = "relay.example:8890";
  EXPECT_EQ(multiplayer_status_sentence(state, std::nullopt),
            "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service "
            "lobby.example:9980, relay relay.example:8890.");
  // These three tabs have fixed sentences. The Internet tab's is built from the two server
  // addresses, which is why it is checked by itself above.
  const std::vector<std::pair<std::uint8_t, std::string_view>> tabs = {
      {multiplayer::kRoomsTab, kRoomsSentence},
      {multiplayer::kLocalNetworkTab, kLocalNetworkSentence},
      {multiplayer::kOptionsTab, kOptionsSentence}};
  for (const auto& [tab, sentence] : tabs) {
    state.multiplayer_tab = tab;
    EXPECT_EQ(multiplayer_status_sentence(state, std::nullopt), sentence);
  }
  // The Options tab is still selected from the loop's last turn, so this shows the status text
  // replacing a tab's default sentence.
  state.status_text = "Game hosted.";
  EXPECT_EQ(multiplayer_status_sentence(state, std::nullopt), "Game hosted.");
  // The second argument follows the status text on a line of its own.
  EXPECT_EQ(multiplayer_status_sentence(state, "Ready."), "Game hosted.\nReady.");
  state.status_text.clear();
  // With no status text the second argument stands alone: it replaces the tab's sentence and gets
  // no leading line break.
  EXPECT_EQ(multiplayer_status_sentence(state, "Ready."), "Ready.");
}

TEST(MultiplayerScreenFrame, CentresThePageOnWholePoints) {
  // The page is 636 by 431 points, so the free space is 365 by 269 and its halves are 182.5 and
  // 134.5. The origin drops the half point in each direction, giving 182 and 134.
  EXPECT_EQ(multiplayer_page_origin(ui::Rect{{0.0F, 0.0F}, {1001.0F, 700.0F}}), (ui::Vec2{182.0F, 134.0F}));
  // The area from (10, 20) to (646, 451) is exactly the size of the page, so nothing is left to
  // share out and the origin is the area's own corner, not (0, 0).
  EXPECT_EQ(multiplayer_page_origin(ui::Rect{{10.0F, 20.0F}, {646.0F, 451.0F}}), (ui::Vec2{10.0F, 20.0F}));
}

TEST(MultiplayerScreenFrame, ASmallWindowKeepsThePageWholeAndScrollsIt) {
  // A window smaller than the page in both directions: 400 by 300 against 636 by 431.
  ScreenPage page({400.0F, 300.0F});
  (void)page.harness.frame();
  const ui::AccessNode* back = page.harness.find_node(Role::Button, "Back");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->bounds.has_value());
  EXPECT_GT((*back->bounds)[0], 400.0);  // Back sits at x0 + 554, beyond the window
  // The pointer is put over the page first, because a wheel event goes to what lies under it.
  page.harness.move_to({200.0F, 150.0F});
  // The page is 236 points wider than the window, so a wheel step of 1000 is more than the whole
  // overhang.
  page.harness.wheel({-1000.0F, 0.0F});
  (void)page.harness.frame();
  (void)page.harness.frame();
  // Looked up again because the frames in between have drawn a new tree; the earlier pointer
  // belongs to the old one.
  back = page.harness.find_node(Role::Button, "Back");
  ASSERT_NE(back, nullptr);
  EXPECT_LT((*back->bounds)[0], 400.0);
}

TEST(MultiplayerScreenTabs, ChangingTabsClearsTheStatusAndSavesOnlyANewConnectionMode) {
  ScreenPage page;
  // Starts from mode 1, so that both a kept mode and a changed one can be told apart further down.
  page.state.connection_mode = 1;
  page.state.lobby_refresh_requested = true;  // the Internet tab was entered before
  (void)page.harness.frame();
  ASSERT_NE(page.harness.find_node(Role::ListBox, kTabListName), nullptr);
  // Both values are planted to show which clicks clear them: a click on the selected tab must
  // leave them, a real change of tab must reset them.
  page.state.status_text = "Game left.";
  page.state.selected_game = 2;
  ASSERT_TRUE(page.click("Internet"));  // the selected tab: nothing changes
  EXPECT_EQ(page.state.status_text, "Game left.");
  EXPECT_EQ(page.state.selected_game, std::optional<std::size_t>(2));

  ASSERT_TRUE(page.click("Options"));
  EXPECT_EQ(page.state.multiplayer_tab, multiplayer::kOptionsTab);
  EXPECT_TRUE(page.state.status_text.empty());
  EXPECT_EQ(page.state.selected_game, std::nullopt);
  // The Options tab stands for no connection mode, so entering it keeps mode 1 and asks for no
  // save.
  EXPECT_EQ(page.state.connection_mode, 1);
  EXPECT_TRUE(page.saved_modes.empty());
  EXPECT_EQ(page.status(), kOptionsSentence);

  ASSERT_TRUE(page.click("Local network"));
  EXPECT_EQ(page.state.connection_mode, 2);
  // One entry for the whole test: neither the click on the selected tab nor the Options tab added
  // a save.
  EXPECT_EQ(page.saved_modes, (std::vector<std::uint8_t>{2}));
  EXPECT_EQ(page.status(), kLocalNetworkSentence);
  // Needed beside the next check, since all_of is true for an empty list and would pass with no
  // sound played.
  EXPECT_FALSE(page.sounds.empty());
  EXPECT_TRUE(std::ranges::all_of(page.sounds, [](std::uint8_t s) { return s == kTabSound; }));
}

TEST(MultiplayerScreenTabs, TheArrowKeysMoveAlongTheTabsAndSelectThem) {
  ScreenPage page;
  page.state.lobby_refresh_requested = true;
  (void)page.harness.frame();
  const std::optional<ui::WidgetId> internet = page.harness.find_node_id(Role::ListBoxOption, "Internet");
  ASSERT_TRUE(internet.has_value());
  // The arrow keys act on the focused option, so focus is given to the Internet tab and a frame is
  // drawn before the first key.
  ui::request_focus(page.harness.context(), *internet);
  (void)page.harness.frame();
  page.harness.key(ui::Key::ArrowRight);
  (void)page.harness.frame();
  EXPECT_EQ(page.state.multiplayer_tab, multiplayer::kRoomsTab);
  // Focus is not requested again: the second key goes on from Rooms, which shows that focus moved
  // along with the selection.
  page.harness.key(ui::Key::ArrowRight);
  (void)page.harness.frame();
  EXPECT_EQ(page.state.multiplayer_tab, multiplayer::kLocalNetworkTab);
}

TEST(MultiplayerScreenTabs, EnteringALobbyTabRefreshesOnceAndNotDuringAJobOrInARoom) {
  ScreenPage page;
  page.state.multiplayer_tab = multiplayer::kOptionsTab;
  (void)page.harness.frame();
  // The Options tab shows no lobby listing, so drawing it neither marks a refresh as requested nor
  // starts a job.
  EXPECT_FALSE(page.state.lobby_refresh_requested);
  EXPECT_FALSE(page.state.multiplayer_job.has_value());

  // A room connection holds the refresh back until the room is left.
  page.state.room_connection.emplace();
  ASSERT_TRUE(page.click("Rooms"));
  // The flag stays false while the refresh is held back, and that is what lets a later frame start
  // it without another click.
  EXPECT_FALSE(page.state.lobby_refresh_requested);
  EXPECT_FALSE(page.state.multiplayer_job.has_value());
  page.state.room_connection.reset();
  (void)page.harness.frame();
  // The flag now marks this visit's refresh as done, and the job holds the listing that was
  // started.
  EXPECT_TRUE(page.state.lobby_refresh_requested);
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  EXPECT_TRUE(std::holds_alternative<multiplayer::LobbyRefreshJob>(*page.state.multiplayer_job));

  // Back to Internet while the listing runs: the refresh waits for the job to end.
  ASSERT_TRUE(page.click("Internet"));
  // The change of tab cleared the flag for the new visit, but the listing begun on Rooms still
  // fills the single job slot.
  EXPECT_FALSE(page.state.lobby_refresh_requested);
  // Emptying the slot stands in for the job's end; the next frame finds the flag false and the
  // slot free, and starts the listing for Internet.
  page.state.multiplayer_job.reset();
  (void)page.harness.frame();
  EXPECT_TRUE(page.state.lobby_refresh_requested);
  EXPECT_TRUE(page.state.multiplayer_job.has_value());
  // The slot is emptied a second time with the flag still true, so a frame that looked at the slot
  // alone would start another listing here.
  page.state.multiplayer_job.reset();
  (void)page.harness.frame();
  EXPECT_FALSE(page.state.multiplayer_job.has_value());  // once per entry
}

TEST(MultiplayerScreenFrame, BackLeavesThePageAndLeaveGameTheGame) {
  ScreenPage page;
  page.state.lobby_refresh_requested = true;
  (void)page.harness.frame();
  ASSERT_TRUE(page.click("Back"));
  EXPECT_EQ(page.left_page, 1);
  // Leaving the page and leaving the game are separate callbacks, so Back must not end a game.
  EXPECT_EQ(page.left_game, 0);
}

TEST(MultiplayerScreenFrame, BetweenRoundsTheBetweenRoundPageTakesTheLobbysPlace) {
  ScreenPage page;
  page.state.game.lobby = network_host::make_member_lobby(nullptr, "Bob");
  // std::get throws if the lobby is not a member's, so this line relies on make_member_lobby just
  // above.
  std::get<network_host::MemberLobby>(page.state.game.lobby).view = net::LobbyView{};
  // The online state by itself does not switch pages: the lobby title is still expected until
  // between_round_page holds a value.
  page.state.game.online = network_host::OnlineState::BetweenRounds;
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Button, "Game lobby"), nullptr);
  EXPECT_EQ(page.harness.find_node(Role::ListBox, "Network between-round teams"), nullptr);

  // Filling this record is what brings in the between-round page, its title and its team list from
  // the next frame on.
  page.state.between_round_page = multiplayer::BetweenRoundState{};
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Button, kBetweenRoundsTitle), nullptr);
  EXPECT_NE(page.harness.find_node(Role::ListBox, "Network between-round teams"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Private"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Leave game"), nullptr);
}

TEST(MultiplayerScreenHints, ANewSentenceWaitsForThePointerToMoveMoreThanFourPoints) {
  ScreenPage page;
  page.state.lobby_refresh_requested = true;
  // Sets the place from which the pointer's movement is measured once a sentence appears.
  page.harness.move_to({300.0F, 300.0F});
  (void)page.harness.frame();
  // Reads the permission out of the widget memory that the frame wrote. The guard lives only
  // inside the lambda, so it is released before the next frame is drawn, and each call returns a
  // fresh copy.
  const auto allowed = [&] {
    ui::WidgetMemoryGuard guard(page.harness.context());
    return guard.memory().get<multiplayer_pages::HintsAllowed>(
        ui::widget_id_from_key(multiplayer_pages::kHintsAllowedKey));
  };
  ASSERT_TRUE(allowed().has_value());
  EXPECT_TRUE(allowed()->hover);  // no sentence: hints may show
  // A new sentence withdraws the hints and takes the pointer's place, (300, 300), as its anchor.
  page.state.status_text = "Game hosted.";
  (void)page.harness.frame();
  EXPECT_FALSE(allowed()->hover);
  // 3 across and 2 down is about 3.6 points from the anchor, still within four.
  page.harness.move_to({303.0F, 302.0F});
  (void)page.harness.frame();
  EXPECT_FALSE(allowed()->hover);
  // Now 5 points from the anchor, so hints return. The step from the last place is only about 2.8
  // points, which shows that the distance is taken from the anchor and not from frame to frame.
  page.harness.move_to({305.0F, 300.0F});
  (void)page.harness.frame();
  EXPECT_TRUE(allowed()->hover);
  // Moving the pointer frees the hover hints alone; those shown for keyboard focus stay held back.
  EXPECT_FALSE(allowed()->focus);
  // A click re-anchors the sentence where the pointer is.
  page.harness.press();
  (void)page.harness.frame();
  EXPECT_FALSE(allowed()->hover);
  page.harness.release();
  (void)page.harness.frame();
  // Releasing the button is no movement, so the hints stay away until the pointer leaves the new
  // anchor.
  EXPECT_FALSE(allowed()->hover);
}

}  // namespace
}  // namespace zk::multiplayer_screen

namespace zk::multiplayer_screen {
namespace {

TEST(MultiplayerScreenLobby, DuringANetworkGameTheGameLobbyShowsUnlessTheRoundsAreBetween) {
  ScreenPage page;
  page.state.game.lobby = network_host::make_host_lobby(nullptr, "Ann");
  page.state.game.online = network_host::OnlineState::LobbyOpen;
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Button, "Leave game"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::ListBoxOption, "Ann"), nullptr) << "Ann watches: she holds no team";
  // Close Door belongs to the lobby page, so its presence or absence tells which of the two pages
  // is drawn.
  EXPECT_NE(page.harness.find_node(Role::Button, "Close Door"), nullptr);
  // The online state is left at LobbyOpen, so the change of page comes from this record alone.
  page.state.between_round_page.emplace();
  (void)page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::Button, "Close Door"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Leave game"), nullptr);
  // Between the rounds too, while the host's Go is grey the status line says what it waits for.
  ASSERT_NE(page.harness.find_node(Role::Button, "Go"), nullptr);
  EXPECT_TRUE(page.harness.find_node(Role::Button, "Go")->disabled);
  // A search and not an equality, because the status line may carry other text beside this
  // sentence.
  EXPECT_NE(page.status().find(network_host::kChooseSetupText), std::string::npos) << page.status();
}

// The status line stands below the in-game action bar and inside the page, in the game lobby and
// between the rounds, where the page and its bar sit lower under the title tab.
TEST(MultiplayerScreenLobby, TheStatusLineStandsBelowTheActionBarInTheLobbyAndBetweenTheRounds) {
  // Each turn builds a fresh page, so nothing laid out for the lobby carries over to the
  // between-round case.
  for (const bool between : {false, true}) {
    SCOPED_TRACE(between ? "between the rounds" : "in the lobby");
    ScreenPage page;
    page.state.game.lobby = network_host::make_host_lobby(nullptr, "Ann");
    page.state.game.online = network_host::OnlineState::LobbyOpen;
    page.state.status_text = "Player 2 wins the series! The next round starts a new series.";
    if (between) page.state.between_round_page.emplace();
    (void)page.harness.frame();
    (void)page.harness.frame();
    const ui::AccessNode* ready = nullptr;
    const ui::AccessNode* status = nullptr;
    // One pass collects both nodes, Ready standing for the action bar and the live region for the
    // status line. Nodes without bounds are passed over, as they have no place to compare.
    for (const auto& [id, n] : page.harness.tree().nodes) {
      if (ui_testkit::node_name(n) == "Ready" && n.bounds) ready = &n;
      if (n.live != ui::LiveRegion::Off && n.bounds) status = &n;
    }
    const ui::AccessNode* frame = page.harness.node(ui::widget_id_from_key(kPageKey));
    ASSERT_TRUE(ready != nullptr && status != nullptr);
    EXPECT_NE(page.status().find("wins the series"), std::string::npos) << page.status();
    // Bounds are min x, min y, max x, max y.
    EXPECT_GE((*status->bounds)[1], (*ready->bounds)[3]) << "the status line starts below the bar";
    // The page's own node may be missing from the tree or have no bounds; the check for the lower
    // edge is made when it is there.
    if (frame != nullptr && frame->bounds) EXPECT_LE((*status->bounds)[3], (*frame->bounds)[3]);
  }
}

}  // namespace
}  // namespace zk::multiplayer_screen
