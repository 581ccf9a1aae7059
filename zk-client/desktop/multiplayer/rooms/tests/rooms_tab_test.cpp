// The Rooms tab and the room page driven headless: the rooms listed and entered, Create Room's
// refusal, and inside a room the members on the private board (where the arrow keys mark nobody and
// Space marks the focused member), the board that follows the newest line with its cues, the
// password controls of a joiner not yet entered, the chat entry and the games listed in the room.
#include "zk/multiplayer_rooms/rooms_tab.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_pages/player_fields.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net/chat.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_rooms {
namespace {

using multiplayer::MultiplayerState;
using ui::Role;
using ui_testkit::UiHarness;

// Builds a listing that the tab accepts as enterable: a room with the current protocol and rules,
// everything else left at its defaults. Each test then spoils one field, such as locked, protocol
// or room, so that a refusal can be traced to that field alone.
network_discovery::LobbyGame room_entry(std::string id, std::string name) {
  network_discovery::LobbyGame entry;
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.protocol = network_discovery::kLobbyProtocolVersion;
  entry.rules = network_discovery::kLobbyRulesRevision;
  entry.room = true;
  return entry;
}

// The fixture behind every test here: one state record, the desks that work on it, and a headless
// window that draws them. The lambdas capture this, so the object must stay where it was built and
// not be copied or moved. Members are initialised in declaration order, so state has to come
// before player and desk, which are built from it, and harness stays last because its draw
// callback uses the others.
struct RoomsPage {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  multiplayer_pages::PlayerFieldsDesk player{.state = state};
  std::vector<std::uint8_t> sounds;
  std::vector<std::string> joined;
  RoomsDesk desk{.state = state,
                 .drafts = state.drafts,
                 .player = player,
                 .request_sound = [this](std::uint8_t sound) { sounds.push_back(sound); },
                 .join_address = [this](std::string_view address) -> std::optional<std::string> {
                   // Only notes the address, so that a test can compare where a join would have
                   // gone without any connection being opened.
                   joined.emplace_back(address);
                   return std::nullopt;
                 }};
  // Drawn alone, the page's actions are kept here and nothing is applied.
  bool draw_only = false;
  // Overwritten by each frame drawn alone, so it holds the changes of the latest frame and not a
  // running total.
  RoomsActions returned;
  UiHarness harness{[this](ui::Ui& ui) {
                      // Two ways to draw the same page: rooms_tab draws it and applies what the
                      // player did to state, while rooms_page only hands the changes back. Tests
                      // of behaviour use the first, tests of the returned changes the second.
                      if (!draw_only) {
                        rooms_tab(desk, state, ui, {0.0F, 0.0F});
                        return;
                      }
                      (void)multiplayer_pages::player_fields(player, ui, {0.0F, 0.0F});
                      returned = rooms_page(desk, ui, {0.0F, 0.0F});
                    },
                    ui::Vec2{640.0F, 440.0F}};

  RoomsPage() {
    state.player_name = "Bo";
    state.local_ip_text = "10.0.0.7";
    state.lobby_service_text = "no lobby service";
  }
  // This player in a room hosted by Ann, with Cy and Al: Bo is member 2.
  network_host::MemberLobby& enter(std::string name = "Friday") {
    // With the join sent and no password required, the page treats this player as already entered.
    // The password test changes both fields to get the state before that.
    network_host::MemberLobby member;
    member.join_sent = true;
    member.password_requirement = 0;
    // Must match Bo's id in the view below, as this is how the page can tell the local member from
    // the others.
    member.chat.own_id = net::PeerId{2};
    net::LobbyView view;
    // The members are deliberately not in alphabetical order, so that a test relying on the sorted
    // list (Al, Ann, Bo, Cy) shows that the page sorts them.
    view.members = {{"Ann", net::PeerId{1}, false, 3},
                    {"Bo", net::PeerId{2}, false, 0},
                    {"Cy", net::PeerId{3}, false, 7},
                    {"Al", net::PeerId{4}, false, 0}};
    member.view = view;
    state.room_connection.emplace(
        multiplayer::RoomConnection{.name = std::move(name), .role = std::move(member)});
    // The reference points into the variant held by state, so a test can change the lobby between
    // frames and the next frame sees it. It stops being valid once room_connection is replaced,
    // for instance by a second call of enter.
    return std::get<network_host::MemberLobby>(state.room_connection->role);
  }
  // Needs enter to have been called first, since it dereferences room_connection unchecked;
  // add_line has the same precondition.
  [[nodiscard]] std::vector<net::PeerId>& recipients() { return state.room_connection->private_recipients; }
  void add_line(std::string text, net::ChatKind kind, bool local) {
    net::ChatState& chat = std::get<network_host::MemberLobby>(state.room_connection->role).chat;
    chat.history.push_back({std::move(text), {}, local, kind});
    // The counter has to rise with the history: the page learns of new lines by comparing it with
    // chat_seen, and a line pushed without it would not move the board.
    ++chat.line_counter;
  }
  // A button that is not drawn counts as not enabled. A true result therefore proves that the
  // button exists, while a false one does not tell a disabled button from an absent one.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    return node != nullptr && !node->disabled;
  }
};

TEST(RoomsTab, ListsTheRoomsAndEntersOnlyAnOpenOneOfThisVersion) {
  RoomsPage page;
  (void)page.harness.frame();
  // With no rooms to list, the notice takes the place of a row as a disabled button, so it can be
  // found by role but not chosen.
  ASSERT_NE(page.harness.find_node(Role::Button, kNoRoomsText), nullptr);
  EXPECT_TRUE(page.harness.find_node(Role::Button, kNoRoomsText)->disabled);
  network_discovery::LobbyGame closed = room_entry("r2", "Shut");
  closed.locked = true;
  network_discovery::LobbyGame other = room_entry("r3", "Old");
  other.protocol = 10;
  network_discovery::LobbyGame game = room_entry("g1", "A game");
  game.room = false;
  // Indexes in this listing: 0 is the game, 1 Hall, 2 Shut (locked), 3 Old (another protocol).
  // Only 1 may be entered.
  page.state.lobby_listing = {game, room_entry("r1", "Hall"), closed, other};
  (void)page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::Button, "A game"), nullptr);
  for (const std::size_t index : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
    // Set directly and not by a click, because the game at index 0 has no row to click. This also
    // covers a selection left pointing at an entry that the tab does not show.
    page.state.selected_game = index;
    (void)page.harness.frame();
    EXPECT_FALSE(page.enabled("Enter Room")) << index;
  }
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Hall"));
  // The selection is an index into the whole listing, not among the visible rows: Hall is the
  // first room shown, yet its index is 1 because the hidden game still takes up 0.
  EXPECT_EQ(page.state.selected_game, std::optional<std::size_t>(1));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Enter Room"));
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  const auto* job = std::get_if<multiplayer::FindJoinJob>(&*page.state.multiplayer_job);
  ASSERT_NE(job, nullptr);
  // The same job type carries the room flag, which is what marks this search as one for a room.
  EXPECT_TRUE(job->room);
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Create Room"));  // a job runs
}

TEST(RoomsTab, CreateRoomShowsItsRefusalAndNeedsAName) {
  RoomsPage page;
  // An engaged but empty optional differs from nullopt: the password is wanted, but none has been
  // typed.
  page.state.drafts.room_password_field = std::string{};  // switched on but blank
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Create Room"));
  // A blank password leaves the button enabled and is refused on the click through status_text,
  // whereas a blank player name, tested below, disables the button beforehand.
  EXPECT_EQ(page.state.status_text, multiplayer_tick::kTypeRoomPasswordText);
  EXPECT_FALSE(page.state.room_connection.has_value());
  page.state.player_name.clear();
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Create Room"));
}

TEST(RoomPage, ArrowingThroughThePrivateBoardMarksNobodyAndSpaceMarksTheFocusedMember) {
  RoomsPage page;
  page.enter();
  page.state.room_connection->private_board = true;
  (void)page.harness.frame();
  // Sorted by name: Al, Ann, Bo, Cy.
  const std::optional<ui::WidgetId> al = page.harness.find_node_id(Role::ListBoxOption, "Al");
  ASSERT_TRUE(al.has_value());
  ui::request_focus(page.harness.context(), *al);
  (void)page.harness.frame();
  // Three steps down from Al pass Ann and Bo and end on Cy, so the focus crosses the local member
  // as well.
  for (int i = 0; i < 3; ++i) {
    page.harness.key(ui::Key::ArrowDown);
    (void)page.harness.frame();
  }
  EXPECT_TRUE(page.recipients().empty());
  EXPECT_TRUE(page.sounds.empty());
  page.harness.key(ui::Key::Space);  // on Cy
  (void)page.harness.frame();
  // One recipient and one cue after the whole walk: had any arrow step marked a member, there
  // would be more of both.
  EXPECT_EQ(page.recipients(), (std::vector<net::PeerId>{net::PeerId{3}}));
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kHighlightSound}));
  // Enter acts on the focused member just as Space does, and a second press on a marked member
  // takes the mark away.
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  EXPECT_TRUE(page.recipients().empty());
  // The local member cannot be marked, and raises no cue.
  page.sounds.clear();
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Bo"));
  (void)page.harness.frame();
  EXPECT_TRUE(page.recipients().empty());
  EXPECT_TRUE(page.sounds.empty());
  // On the public board a choice marks nobody.
  page.state.room_connection->private_board = false;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Cy"));
  EXPECT_TRUE(page.recipients().empty());
}

TEST(RoomPage, TheBoardFollowsTheNewestLineWithACueUnlessThePlayerTypedIt) {
  RoomsPage page;
  page.enter();
  // A whisper from someone else belongs to the private board, so the page switches there and
  // sounds the cue.
  page.add_line("Ann whispers: hi", net::ChatKind::Whisper, false);
  (void)page.harness.frame();
  EXPECT_TRUE(page.state.room_connection->private_board);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kToPrivateSound}));
  // The player's own public line still brings the public board back, but the local flag keeps it
  // silent, so the count of sounds stays at 1.
  page.add_line("Bo: hello all", net::ChatKind::Say, true);
  (void)page.harness.frame();
  EXPECT_FALSE(page.state.room_connection->private_board);
  EXPECT_EQ(page.sounds.size(), 1U);  // typed by the player: no sound
  page.add_line("Cy: hi", net::ChatKind::Say, false);
  (void)page.harness.frame();
  EXPECT_EQ(page.sounds.size(), 1U);  // the board did not change
  // A board chosen by hand has a cue of its own, different from the one for a board that followed
  // a line.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Private"));
  EXPECT_TRUE(page.state.room_connection->private_board);
  EXPECT_EQ(page.sounds.back(), kBoardSound);
}

TEST(RoomPage, AJoinerNotYetEnteredSeesThePasswordControlsAndAShorterList) {
  RoomsPage page;
  network_host::MemberLobby& member = page.enter("");
  member.join_sent = false;
  member.password_requirement = 1;
  (void)page.harness.frame();
  ASSERT_NE(page.harness.find_node(Role::TextInput, "Room password"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Enter room"), nullptr);
  // Once the join is sent the password field goes away, although password_requirement is still 1:
  // both conditions have to hold for it to show.
  member.join_sent = true;
  (void)page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::TextInput, "Room password"), nullptr);
  EXPECT_EQ(members_hint(std::nullopt, 0, false), kMembersHint);
  // Nation 0 adds no nation line, as the Al case shows, and a marked member gets the private hint
  // appended after the name.
  EXPECT_EQ(members_hint("Ann", 3, false), "Ann\n - Nation 3");
  EXPECT_EQ(members_hint("Al", 0, true), std::string("Al") + std::string(kPrivateHighlightHint));
}

TEST(RoomPage, EnterInAnEmptyChatEntryStillAsksTheRoom) {
  RoomsPage page;
  page.enter();
  (void)page.harness.frame();
  // The click gives the entry the focus; without it Enter would not reach the chat field.
  ASSERT_TRUE(page.harness.click_node(Role::TextInput, "Room chat"));
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  // The page does not swallow Enter on an empty draft. The send is still attempted, and its
  // refusal is what fills status_text.
  EXPECT_EQ(page.state.status_text, "Type a message first.");
  EXPECT_TRUE(page.state.drafts.chat_draft.empty());
}

TEST(RoomPage, JoinsAnOpenGameListedInTheRoom) {
  RoomsPage page;
  network_host::MemberLobby& member = page.enter();
  // The numbers become the count in the row label, 2 and 6 giving (2/6). Both flags true label the
  // row as needing a password, both false as closed.
  member.listed_games = {{net::PeerId{1}, "Ann's game", "enet://10.0.0.1:27215", 2, 6, true, true},
                         {net::PeerId{3}, "Cy's game", "enet://10.0.0.3:27215", 1, 4, false, false}};
  (void)page.harness.frame();
  ASSERT_NE(page.harness.find_node(Role::Button, "Ann's game (2/6) \u2014 password"), nullptr);
  ASSERT_NE(page.harness.find_node(Role::Button, "Cy's game (1/4) \u2014 closed"), nullptr);
  // Nothing is chosen yet, so there is no address to join; clicking a row is what enables the
  // button.
  EXPECT_FALSE(page.enabled("Join A Game"));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Ann's game (2/6) \u2014 password"));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Join A Game"));
  // The address handed to join_address is that of the chosen row, exactly as listed and handed
  // over once.
  EXPECT_EQ(page.joined, (std::vector<std::string>{"enet://10.0.0.1:27215"}));
}

// The record as the tests below compare it before and after a frame of the page drawn alone.
struct RoomRecordView {
  std::optional<std::size_t> selected_game;
  std::string status_text;
  bool private_board = false;
  std::uint64_t chat_seen = 0;
  std::vector<net::PeerId> recipients;
  bool job = false;
  // The defaulted comparison takes in each field, so a field added here is compared without
  // further work, but record_view must fill it or both sides will hold the same default.
  friend bool operator==(const RoomRecordView&, const RoomRecordView&) = default;
};

// Copies the values out, so the result does not change with state afterwards. Without a room the
// room fields keep their defaults, which lets the same comparison serve the list of rooms. The job
// is reduced to whether one exists, and drafts are left out because the page edits those in place.
RoomRecordView record_view(const MultiplayerState& state) {
  RoomRecordView view{.selected_game = state.selected_game,
                      .status_text = state.status_text,
                      .job = state.multiplayer_job.has_value()};
  if (state.room_connection) {
    view.private_board = state.room_connection->private_board;
    view.chat_seen = state.room_connection->chat_seen;
    view.recipients = state.room_connection->private_recipients;
  }
  return view;
}

TEST(RoomPage, ThePageLeavesTheRecordAsItWasAndGivesItsChangesInOrder) {
  RoomsPage page;
  page.enter();
  page.draw_only = true;
  (void)page.harness.frame();
  EXPECT_TRUE(page.returned.empty()) << "nothing new: nothing to change";
  page.add_line("Ann whispers: hi", net::ChatKind::Whisper, false);
  // Taken after the whisper is added, so that any difference found later can only come from
  // drawing the page.
  const RoomRecordView before = record_view(page.state);
  // The board follows the whisper in the frame it arrives, so that a click on Cy in that frame
  // marks Cy on the private board; the chat line typed is sent after both.
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Cy"));
  EXPECT_EQ(page.returned.size(), 3U);
  // Repeats the count as a lower bound that ends the test, because the indexing below would
  // otherwise read past the end of a shorter list.
  ASSERT_GE(page.returned.size(), 3U);
  ASSERT_TRUE(std::holds_alternative<ShowRoomBoard>(page.returned[0]));
  EXPECT_TRUE(std::get<ShowRoomBoard>(page.returned[0]).private_board);
  ASSERT_TRUE(std::holds_alternative<MarkRoomChatSeen>(page.returned[1]));
  // The count of lines now seen, 1 for the single whisper, and not an index into the history.
  EXPECT_EQ(std::get<MarkRoomChatSeen>(page.returned[1]).lines, 1U);
  ASSERT_TRUE(std::holds_alternative<MarkRoomRecipient>(page.returned[2]));
  EXPECT_EQ(std::get<MarkRoomRecipient>(page.returned[2]).member, net::PeerId{3});
  // The mark is given although the record still says the public board: the page judges the click
  // by the board it has just decided to show.
  EXPECT_TRUE(std::get<MarkRoomRecipient>(page.returned[2]).marked);
  // The highlight cue is requested while drawing, but the cue for the changed board is absent, as
  // it comes only when the changes are applied.
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kHighlightSound}));
  EXPECT_EQ(record_view(page.state), before);

  ASSERT_TRUE(page.harness.click_node(Role::TextInput, "Room chat"));
  page.harness.push(ui::InputEvent::text_event("hello"));
  (void)page.harness.frame();
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  ASSERT_FALSE(page.returned.empty());
  // Looks at the last change because the whisper is still unseen in the untouched record, so each
  // frame gives the board changes again ahead of the message.
  ASSERT_TRUE(std::holds_alternative<SendRoomChat>(page.returned.back()));
  EXPECT_EQ(std::get<SendRoomChat>(page.returned.back()).typed, "hello");
  EXPECT_EQ(page.state.drafts.chat_draft, "hello") << "the field edits its draft in place";
  EXPECT_EQ(record_view(page.state), before);

  // Applied by the owner, the same frame's changes land in the order they were made.
  page.draw_only = false;
  (void)page.harness.frame();
  EXPECT_TRUE(page.state.room_connection->private_board);
  // The earlier returned changes are not replayed. The record still had chat_seen at 0, so this
  // frame works out the same board change afresh and applies it.
  EXPECT_EQ(page.state.room_connection->chat_seen, 1U);
}

TEST(RoomsTab, TheListLeavesTheRecordAsItWasAndGivesTheRowAndTheOperation) {
  RoomsPage page;
  page.state.lobby_listing = {room_entry("r1", "Hall"), room_entry("r2", "Den")};
  page.draw_only = true;
  (void)page.harness.frame();
  const RoomRecordView before = record_view(page.state);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Den"));
  ASSERT_EQ(page.returned.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<ChooseListedRow>(page.returned[0]));
  // Den is the second entry, so its row is index 1 in the listing.
  EXPECT_EQ(std::get<ChooseListedRow>(page.returned[0]).row, 1U);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Refresh"));
  // Still one change and not two: the row chosen a moment ago went with its own frame and was
  // never stored.
  ASSERT_EQ(page.returned.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<RefreshRooms>(page.returned[0]));
  EXPECT_EQ(record_view(page.state), before) << "no job started, no row chosen";
}

}  // namespace
}  // namespace zk::multiplayer_rooms
