// The game browser: rows from the lobby directory with their statuses, the room chips, the empty
// texts, the window of rows under the wheel (still while a dialog or a menu modal is open), the choices and
// their refusals, the room header, and the connection card with "Try again" and "Play on local network".
#include "zk/menu_online_browser/online_browser_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/net_socket.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_online {
namespace {

using network_discovery::LobbyGame;

// The root page with the browser in its browser area, as the desktop draws them, at a fixed clock.
class BrowserRig {
 public:
  // The harness draws through this lambda, which captures the rig itself. A test changes `root`,
  // `view`, `state` or `local_address` directly and then calls `frame()` to see the effect;
  // nothing here rebuilds the view from a multiplayer state.
  BrowserRig()
      : harness(
            [this](ui::Ui& ui) {
              // Cleared at the start and copied out at the end, so `cues` holds what the last
              // drawn frame raised and not a sum over the test.
              menu.cues.clear();
              // The clock stands at 10.0 in each frame, which is why a refresh time stored in the
              // state can be compared with exactly 10.0.
              menu::update_menu_motion_clock(menu.motion, 10.0, 1.0F / 60.0F, true, false);
              menu::begin_menu_input_frame(menu, ui.context());
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
              const OnlineRootLink link{events, prompts};
              // Stands in for the lookup of the computer's address: it counts its calls and
              // answers with whatever `local_address` holds at that moment, so a test can go
              // offline or come back between frames.
              const OnlinePageServices services{[this] {
                ++local_address_reads;
                return local_address;
              }};
              std::vector<OnlineAction> raised;
              (void)online_root_page(frame, link, state, root, ui::Rect{{40.0F, 80.0F}, {1240.0F, 740.0F}},
                                     services, raised);
              // Must follow the root page call: `state.browser_area` is read only after that call
              // has had the state, and both pages append to the same `raised`.
              online_browser_page(frame, link, state, view, state.browser_area, services, raised);
              menu.focus.layer = 0;
              // Actions pile up over frames until `take()` empties them. StartLobbyListing is left
              // out so that a test can compare the whole list with just the actions its click
              // should cause.
              std::ranges::copy_if(raised, std::back_inserter(actions), [](const OnlineAction& action) {
                return !std::holds_alternative<StartLobbyListing>(action);
              });
              cues = menu.cues;
            },
            ui::Vec2{1280.0F, 800.0F}) {
    // The name and the flag are separate inputs here. Both say that a name is set, so joining is
    // not refused for want of one until a test turns `player_name_empty` on.
    root.player_name = "Ada";
    view.player_name_empty = false;
  }

  void frame() { harness.frame(); }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return harness.node(ui::widget_id_from_key(key));
  }
  // A row laid out this frame (rows outside the window only register for the keys).
  [[nodiscard]] const ui::AccessNode* row(std::size_t index) const {
    // A node without a label is such a bare registration, so it is reported as no row at all.
    const ui::AccessNode* found =
        harness.node(ui::widget_id_with_index(ui::widget_id_from_key(kOnlineGameKey), index));
    return found != nullptr && found->label ? found : nullptr;
  }
  // False means that the widget has no node or no bounds. True says only that the pointer was
  // pressed there, not that the widget acted on it: a disabled button also gives true. The extra
  // frame lets the test read the result at once.
  [[nodiscard]] bool click(ui::WidgetId id) {
    const ui::AccessNode* found = harness.node(id);
    if (found == nullptr || !found->bounds) return false;
    // The bounds are two corners, so the middle is the mean of entries 0 and 2 across and of 1 and
    // 3 down: 100 and 300 give 200.
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>(b[0] + b[2]) * 0.5F, static_cast<float>(b[1] + b[3]) * 0.5F});
    frame();
    return true;
  }
  [[nodiscard]] bool click(std::string_view key) { return click(ui::widget_id_from_key(key)); }
  [[nodiscard]] bool click_row(std::size_t index) {
    return click(ui::widget_id_with_index(ui::widget_id_from_key(kOnlineGameKey), index));
  }
  // Points at the first visible row before turning the wheel, so a frame with rows must already
  // have been drawn. The assertion leaves only this helper when it fails; the calling test runs
  // on.
  void wheel(float dy) {
    const ui::AccessNode* first = row(state.browser_first_row);
    ASSERT_NE(first, nullptr);
    const auto& b = *first->bounds;
    harness.move_to({static_cast<float>(b[0] + b[2]) * 0.5F, static_cast<float>(b[1] + b[3]) * 0.5F});
    harness.wheel({0.0F, dy});
    frame();
  }
  // Hands over the actions and leaves the list empty, so each expectation sees only what was
  // raised since the previous `take()`.
  [[nodiscard]] std::vector<OnlineAction> take() { return std::exchange(actions, {}); }

  OnlineRootView root{};
  BrowserView view{};
  OnlinePageState state{};
  std::string local_address = "192.168.1.20";
  int local_address_reads = 0;
  menu::MenuUiState menu{};
  std::vector<menu::MenuRootEvent> events{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts{};
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  // Declared last, so it is built after and destroyed before the fields that its draw lambda uses.
  ui_testkit::UiHarness harness;
};

// The baseline entry: with protocol 11 and rules 27 it gets no status, so a test can change one
// field and put any difference down to that field.
[[nodiscard]] LobbyGame game(std::string id, std::string name) {
  LobbyGame entry;
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.protocol = 11;
  entry.rules = 27;
  entry.players = 2;
  entry.capacity = 6;
  return entry;
}

// Pulls rows until the cursor answers with none. The cursor is built over `entries`, and each row
// is moved into the result.
[[nodiscard]] std::vector<BrowserRow> rows_of(const std::vector<LobbyGame>& entries) {
  std::vector<BrowserRow> rows;
  LobbyGameCursor cursor{entries};
  while (std::optional<BrowserRow> row = next_lobby_game_row(cursor)) rows.push_back(std::move(*row));
  return rows;
}

// A row with no status, hence one that can be joined. Its id and name differ on purpose: 3 gives
// "id-3" and "Game 3", which shows which of the two a join uses.
[[nodiscard]] BrowserRow joinable_row(std::size_t i) {
  BrowserRow row;
  row.kind = BrowserRow::Kind::LobbyGame;
  row.join_text = fmt::format("id-{}", i);
  row.name = fmt::format("Game {}", i);
  row.counts_known = true;
  row.players = 1;
  row.capacity = 4;
  return row;
}

// The table changes one fresh entry per case and checks the status of its single row; a case
// without a status is a game that can be joined. The second half checks which entries become rows
// and how their fields carry over.
TEST(OnlineBrowserRows, LobbyEntriesTakeTheirStatusAndSkipRoomsAndHiddenEntries) {
  struct Case {
    std::string name;
    void (*change)(LobbyGame&);
    std::optional<std::string_view> status;
  };
  const std::vector<Case> cases{
      {"compatible", [](LobbyGame&) {}, std::nullopt},
      {"no protocol", [](LobbyGame& g) { g.protocol.reset(); }, kOtherVersionStatus},
      {"no rules", [](LobbyGame& g) { g.rules.reset(); }, kOtherVersionStatus},
      {"other rules", [](LobbyGame& g) { g.rules = 26; }, kOtherVersionStatus},
      {"locked", [](LobbyGame& g) { g.locked = true; }, kClosedStatus},
      {"locked and other version",
       [](LobbyGame& g) {
         // Both reasons apply here, and the expected status is the closed one: a lock takes
         // precedence over a version mismatch.
         g.locked = true;
         g.protocol = 10;
       },
       kClosedStatus},
  };
  for (const Case& c : cases) {
    std::vector<LobbyGame> entries{game("g", "Game")};
    c.change(entries[0]);
    const std::vector<BrowserRow> rows = rows_of(entries);
    ASSERT_EQ(rows.size(), 1U) << c.name;
    EXPECT_EQ(rows[0].status, c.status) << c.name;
  }

  // Of these four, the room and the hidden entry give no row, so "b" moves from index 3 in the
  // listing to index 1 among the rows.
  std::vector<LobbyGame> entries{game("a", "First"), game("r", "A room"), game("h", "Hidden"),
                                 game("b", "Second")};
  entries[1].room = true;
  entries[2].hidden = true;
  // Without a capacity the row's counts are not known, although the entry still holds 2 players.
  entries[3].capacity.reset();
  entries[3].watchers = 3;
  // The control character at the end must not reach the screen: the row is expected to say plain
  // "Bob".
  entries[3].host = "Bob\x07";
  entries[3].is_protected = true;
  const std::vector<BrowserRow> rows = rows_of(entries);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].join_text, "a");
  EXPECT_TRUE(rows[0].counts_known);
  EXPECT_EQ(rows[0].players, 2);
  EXPECT_FALSE(rows[0].watchers_shown);
  EXPECT_EQ(rows[1].kind, BrowserRow::Kind::LobbyGame);
  EXPECT_FALSE(rows[1].counts_known);
  EXPECT_TRUE(rows[1].watchers_shown);
  EXPECT_EQ(rows[1].watchers, 3);
  EXPECT_EQ(rows[1].hosted_by, "Bob");
  EXPECT_TRUE(rows[1].password);

  // The same listing feeds the chips, where the choice is reversed: only the entry marked as a
  // room appears.
  const std::vector<RoomChip> chips = lobby_room_chips(entries);
  ASSERT_EQ(chips.size(), 1U);
  EXPECT_EQ(chips[0], (RoomChip{"r", "A room", false, true}));
}

// Hosts are found by peer id among the members: 4 gives Bob and 1 gives Ann, while 9 matches
// nobody. That game keeps its row and merely lacks a host name. These rows join by address, not by
// a lobby id.
TEST(OnlineBrowserRows, ARoomsGamesNameTheirHostWhileItIsThere) {
  const std::vector<net::LobbyMember> members{{"Ann", net::PeerId{1}}, {"Bob\x1b", net::PeerId{4}}};
  std::vector<net::MemberEntry> games(3);
  games[0] = {net::PeerId{4}, "Bob's game", "enet://10.0.0.4:27215", 2, 6, true, true};
  games[1] = {net::PeerId{9}, "Left behind", "enet://10.0.0.9:27215", 1, 4, false, true};
  games[2] = {net::PeerId{1}, "Shut", "enet://10.0.0.1:27215", 3, 3, false, false};
  const std::vector<BrowserRow> rows = room_game_rows(games, members);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].kind, BrowserRow::Kind::DirectAddress);
  EXPECT_EQ(rows[0].join_text, "enet://10.0.0.4:27215");
  EXPECT_EQ(rows[0].hosted_by, "Bob");
  EXPECT_TRUE(rows[0].password);
  EXPECT_FALSE(rows[0].status);
  EXPECT_FALSE(rows[1].hosted_by);
  EXPECT_EQ(rows[2].status, kClosedStatus);
  EXPECT_EQ(rows[2].hosted_by, "Ann");
}

TEST(OnlineBrowserRows, TheViewOfTheInternetTabListsTheDirectoryAndKnowsARunningListing) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.player_name = "Ada";
  state.lobby_listing = {game("a", "Game\nOne"), game("r", "Room")};
  state.lobby_listing[1].room = true;
  // The room keeps the matching protocol and rules from `game()`; the lock alone is enough for its
  // chip to count as not compatible.
  state.lobby_listing[1].locked = true;
  BrowserView view = build_browser_view(state);
  EXPECT_FALSE(view.local_network);
  EXPECT_FALSE(view.room_name);
  EXPECT_FALSE(view.player_name_empty);
  EXPECT_FALSE(view.request_in_flight);
  ASSERT_EQ(view.rows.size(), 1U);
  EXPECT_EQ(view.rows[0].name, "GameOne");
  ASSERT_EQ(view.chips.size(), 1U);
  EXPECT_FALSE(view.chips[0].compatible);

  // The lobby listing is still in the state, yet the rows must come out empty: the tab decides
  // which source the view reads. A view is a snapshot, so it is built again after the change.
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.lan_browse_error = "0.0.0.0:27216: in use";
  view = build_browser_view(state);
  EXPECT_TRUE(view.local_network);
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(view.discovery_error, "0.0.0.0:27216: in use");
}

// A game found on the local network names no host player: its Host column names the computer it
// answers from, and its counts are the members it holds of the eight a game admits.
TEST(OnlineBrowserRows, ALocalNetworkGameNamesTheComputerThatHostsIt) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  network_lan::LanSearch search;
  network_lan::LanGame game;
  game.name = "Ann's game";
  game.game_port = 27215;
  // Matching versions together with `open` leave the row without a status. Using the constants
  // keeps this true when the versions move on.
  game.rules_revision = network_discovery::kLobbyRulesRevision;
  game.protocol_version = network_discovery::kLobbyProtocolVersion;
  game.players = 1;
  game.capacity = 8;
  game.open = true;
  game.sender = platform::SocketAddress{platform::IpAddress::loopback_v4(), 27219};
  search.games.push_back(game);
  state.lan_browser = std::move(search);
  const BrowserView view = build_browser_view(state);
  ASSERT_EQ(view.rows.size(), 1U);
  EXPECT_EQ(view.rows[0].name, "Ann's game");
  EXPECT_EQ(view.rows[0].hosted_by, std::optional<std::string>("127.0.0.1"));
  EXPECT_EQ(view.rows[0].join_text, "enet://127.0.0.1:27215");
  EXPECT_EQ(view.rows[0].players, 1);
  EXPECT_EQ(view.rows[0].capacity, 8);
  EXPECT_FALSE(view.rows[0].status);
}

TEST(OnlineBrowserPage, AnEmptyListShowsItsTextAndNoRow) {
  struct Case {
    std::string name;
    bool local;
    bool listing;
    bool room;
    std::optional<std::string> error;
    std::string_view text;
  };
  const std::vector<Case> cases{
      {"local", true, false, false, std::nullopt, kNoLanGamesText},
      {"local error", true, false, false, "The browser failed", "The browser failed"},
      {"listing", false, true, false, std::nullopt, kLookingForGamesText},
      {"lobby", false, false, false, std::nullopt, kNoLobbyGamesText},
      {"room", false, false, true, std::nullopt, kNoRoomGamesText},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    rig.root.connection_tab = c.local ? kLocalNetworkTab : kInternetTab;
    rig.view.local_network = c.local;
    rig.view.listing_running = c.listing;
    rig.view.request_in_flight = c.listing;
    // An empty name is not the same as no name: the optional holds a value, so the player counts
    // as being in a room.
    if (c.room) rig.view.room_name = "";
    rig.view.discovery_error = c.error;
    rig.frame();
    const ui::AccessNode* empty = rig.node(kOnlineBrowserEmptyKey);
    ASSERT_NE(empty, nullptr) << c.name;
    EXPECT_EQ(empty->value, std::string(c.text)) << c.name;
    EXPECT_EQ(rig.row(0), nullptr) << c.name;
  }
}

TEST(OnlineBrowserPage, TheTitleNamesTheListShown) {
  BrowserRig rig;
  rig.frame();
  EXPECT_EQ(rig.node(kOnlineBrowserTitleKey)->value, "Public lobby");
  // In a room whose name is empty the title falls back to the word "Room".
  rig.view.room_name = "";
  rig.frame();
  EXPECT_EQ(rig.node(kOnlineBrowserTitleKey)->value, "Public lobby / Room");
  EXPECT_NE(rig.node(kOnlineRoomUpKey), nullptr);
  EXPECT_EQ(rig.node(kOnlineRoomAddKey), nullptr);
  rig.view.room_name = "Den";
  rig.frame();
  EXPECT_EQ(rig.node(kOnlineBrowserTitleKey)->value, "Public lobby / Den");

  // Up leaves the room; Chat & players opens the room chat.
  ASSERT_TRUE(rig.click(kOnlineRoomUpKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{LeaveRoom{}}));
  // Opening the chat changes `state.dialog` directly, whereas leaving the room is an action for
  // the caller to apply.
  ASSERT_TRUE(rig.click(kOnlineRoomChatKey));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::RoomChat);
}

TEST(OnlineBrowserPage, TheWheelMovesTheWindowOneRowPerEventWithinTheList) {
  BrowserRig rig;
  for (std::size_t i = 0; i < 40; ++i) rig.view.rows.push_back(joinable_row(i));
  rig.frame();
  // The number of rows that fit depends on the layout, so it is counted and not written down. The
  // limits below follow from it: with 10 rows painted, the last possible first row is 40 - 10 =
  // 30.
  std::size_t painted = 0;
  for (std::size_t i = 0; i < 40; ++i)
    if (rig.row(i) != nullptr) ++painted;
  ASSERT_GT(painted, 0U);
  ASSERT_LT(painted, 40U);
  EXPECT_NE(rig.row(0), nullptr);
  EXPECT_EQ(rig.row(painted), nullptr);

  rig.wheel(-120.0F);
  EXPECT_EQ(rig.state.browser_first_row, 1U);
  EXPECT_EQ(rig.row(0), nullptr);
  EXPECT_NE(rig.row(painted), nullptr);
  // Only the direction counts, not the distance: -1 moves one row just as -120 did, and 500 below
  // moves one row back, from 2 to 1.
  rig.wheel(-1.0F);
  EXPECT_EQ(rig.state.browser_first_row, 2U);
  rig.wheel(0.3F);  // too small to count
  EXPECT_EQ(rig.state.browser_first_row, 2U);
  rig.wheel(500.0F);
  EXPECT_EQ(rig.state.browser_first_row, 1U);
  // Sixty events are more than the 40 rows, so the window must stop with the last row at its
  // bottom edge. The two events upwards then take effect at once, which shows that the surplus was
  // not stored.
  for (int i = 0; i < 60; ++i) rig.wheel(-120.0F);
  EXPECT_EQ(rig.state.browser_first_row, 40U - painted);
  rig.wheel(120.0F);
  rig.wheel(120.0F);
  EXPECT_EQ(rig.state.browser_first_row, 38U - painted);
  // A row given focus above or below the window is brought into it, and the wheel moves on from
  // there.
  rig.menu.focus.focused = ui::widget_id_with_index(ui::widget_id_from_key(kOnlineGameKey), 3);
  rig.frame();
  EXPECT_EQ(rig.state.browser_first_row, 3U);
  rig.wheel(-120.0F);
  EXPECT_EQ(rig.state.browser_first_row, 4U);
  rig.menu.focus.focused = ui::widget_id_with_index(ui::widget_id_from_key(kOnlineGameKey), 30);
  rig.frame();
  // Row 30 enters at the bottom edge, so the first row is 30 - painted + 1. With 10 painted, the
  // window runs from 21 to 30.
  EXPECT_EQ(rig.state.browser_first_row, 31U - painted);
}

TEST(OnlineBrowserPage, TheWheelLeavesTheListAloneWhileADialogOrAMenuModalIsOpen) {
  struct Case {
    std::string name;
    OnlineDialog dialog;
    bool hub_overlay;
  };
  const std::vector<Case> cases{
      {"online dialog", OnlineDialog::CreateRoom, false},
      {"menu modal", OnlineDialog::None, true},
      {"both", OnlineDialog::RoomChat, true},
  };
  for (const Case& c : cases) {
    BrowserRig rig;
    for (std::size_t i = 0; i < 40; ++i) rig.view.rows.push_back(joinable_row(i));
    rig.frame();
    // Set after the first frame, because `wheel()` needs a laid out row to point at.
    rig.state.dialog = c.dialog;
    rig.view.hub_overlay_open = c.hub_overlay;
    rig.wheel(-120.0F);
    EXPECT_EQ(rig.state.browser_first_row, 0U) << c.name;
    EXPECT_NE(rig.row(0), nullptr) << c.name;

    // Closed again, the next wheel event moves the window.
    rig.state.dialog = OnlineDialog::None;
    rig.view.hub_overlay_open = false;
    // One event gives first row 1 and not 2: the event swallowed while the dialog or modal was
    // open is dropped, not kept for later.
    rig.wheel(-120.0F);
    EXPECT_EQ(rig.state.browser_first_row, 1U) << c.name;
  }
}

TEST(OnlineBrowserPage, ChoosingARowJoinsItOrTellsWhyNot) {
  BrowserRig rig;
  rig.view.rows = {joinable_row(0), joinable_row(1), joinable_row(2), joinable_row(3)};
  rig.view.rows[1].kind = BrowserRow::Kind::DirectAddress;
  rig.view.rows[1].join_text = "enet://192.168.1.9:27215";
  rig.view.rows[2].status = kClosedStatus;
  rig.view.rows[3].status = kOtherVersionStatus;
  rig.frame();
  ASSERT_TRUE(rig.click_row(0));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{JoinBrowserRow{rig.view.rows[0]}}));
  // The join field shows the row's name, while the action carries the whole row with its id
  // "id-0".
  EXPECT_EQ(rig.state.join_text, "Game 0");
  ASSERT_TRUE(rig.click_row(1));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{JoinBrowserRow{rig.view.rows[1]}}));
  ASSERT_TRUE(rig.click_row(2));
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.menu.notice.title, "The host has closed the door");
  ASSERT_TRUE(rig.click_row(3));
  EXPECT_EQ(rig.menu.notice.title, "This game runs another version");
  EXPECT_NE(std::ranges::find(rig.cues, menu::kCueRefused), rig.cues.end());

  // Row 0 was joinable a moment ago, so this refusal and the next come from the page's condition
  // and not from the row.
  rig.view.request_in_flight = true;
  rig.frame();
  ASSERT_TRUE(rig.click_row(0));
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.menu.notice.title, kLobbyAnsweringNotice.title);

  rig.view.request_in_flight = false;
  rig.view.player_name_empty = true;
  rig.frame();
  ASSERT_TRUE(rig.click_row(0));
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.menu.notice.title, kChoosePlayerNameNotice.title);
  // The rig never clears `events`, so a count of one covers the whole test: only the missing
  // player name raised an event for the menu root, and the refusals before it raised none.
  EXPECT_EQ(rig.events.size(), 1U);
}

TEST(OnlineBrowserPage, RefreshAndNewRoomWaitWhileTheLobbyAnswers) {
  BrowserRig rig;
  rig.view.listing_running = true;
  rig.view.request_in_flight = true;
  rig.frame();
  EXPECT_TRUE(rig.node(kOnlineRefreshKey)->disabled);
  // The click lands although the button is disabled; what matters is that no action follows. The
  // notice is read after both clicks, and the dialog must still be closed.
  ASSERT_TRUE(rig.click(kOnlineRefreshKey));
  ASSERT_TRUE(rig.click(kOnlineRoomAddKey));
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.menu.notice.title, kLobbyAnsweringNotice.title);
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);

  rig.view.listing_running = false;
  rig.view.request_in_flight = false;
  rig.frame();
  ASSERT_TRUE(rig.click(kOnlineRefreshKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{RefreshOnlineListing{}}));
  ASSERT_TRUE(rig.click(kOnlineRoomAddKey));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::CreateRoom);
}

TEST(OnlineBrowserPage, ARoomChipEntersACompatibleRoom) {
  BrowserRig rig;
  // Widget indices follow the order of the chips. Entering passes on the id "r1" and not the name
  // "Den".
  rig.view.chips = {{"r1", "Den", true, true}, {"r2", "Old", false, false}};
  rig.frame();
  const ui::WidgetId chip = ui::widget_id_from_key(kOnlineRoomKey);
  ASSERT_TRUE(rig.click(ui::widget_id_with_index(chip, 0)));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{EnterLobbyRoom{"r1"}}));
  ASSERT_TRUE(rig.click(ui::widget_id_with_index(chip, 1)));
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.menu.notice.title, "This room runs another version");
}

TEST(OnlineBrowserPage, TheConnectionCardRetriesAndLeadsToTheLocalNetwork) {
  BrowserRig rig;
  // This answer in place of an address is what puts the page offline. It has to be set before the
  // first frame, when the rig would otherwise offer a valid address.
  rig.local_address = "Unavailable";
  rig.frame();
  ASSERT_TRUE(rig.state.offline);
  EXPECT_EQ(rig.node(kOnlineBrowserTitleKey), nullptr);
  ASSERT_NE(rig.node(kOnlineTryAgainKey), nullptr);
  // Compared with a count taken just before the click, since earlier frames may have read the
  // address too. The click must cause exactly one more read.
  const int reads = rig.local_address_reads;
  ASSERT_TRUE(rig.click(kOnlineTryAgainKey));
  EXPECT_EQ(rig.local_address_reads, reads + 1);
  // The answer is kept as the computer's address before the listing runs again.
  EXPECT_EQ(rig.take(),
            (std::vector<OnlineAction>{StoreLocalAddress{"Unavailable"}, RefreshOnlineListing{}}));
  EXPECT_TRUE(rig.state.offline);
  EXPECT_EQ(rig.menu.notice.title, "Still offline");
  EXPECT_EQ(rig.menu.notice.message, "Check your connection");

  ASSERT_TRUE(rig.click(kOnlineToLanKey));
  const std::vector<OnlineAction> taken = rig.take();
  // The button only asks for the other tab. The rig applies no actions, so the page stays on the
  // card for the steps below.
  ASSERT_EQ(taken.size(), 1U);
  EXPECT_EQ(std::get<SelectOnlineTab>(taken[0]).tab, kLocalNetworkTab);

  // "Try again" is disabled while a request is in flight.
  rig.view.request_in_flight = true;
  rig.frame();
  EXPECT_TRUE(rig.node(kOnlineTryAgainKey)->disabled);
  ASSERT_TRUE(rig.click(kOnlineTryAgainKey));
  EXPECT_TRUE(rig.take().empty());

  // An address found again brings the listing back.
  rig.local_address = "192.168.1.20";
  rig.view.request_in_flight = false;
  rig.frame();
  // Emptied first, because the notice from the earlier failed try would otherwise still be there
  // and spoil the check for "Still offline" below.
  rig.menu.notice = {};
  ASSERT_TRUE(rig.click(kOnlineTryAgainKey));
  EXPECT_EQ(rig.take(),
            (std::vector<OnlineAction>{StoreLocalAddress{"192.168.1.20"}, RefreshOnlineListing{}}));
  EXPECT_FALSE(rig.state.offline);
  EXPECT_EQ(rig.state.local_address_refreshed_at, 10.0);
  EXPECT_NE(rig.menu.notice.title, "Still offline");
  // The retry clears the offline flag during the click; one more frame is drawn before looking for
  // the list's title in place of the card.
  rig.frame();
  EXPECT_NE(rig.node(kOnlineBrowserTitleKey), nullptr);
}

}  // namespace
}  // namespace zk::menu_online
