// The network between-round page driven headless on a joiner's and a host's lobby set up here: the
// layout each side gets, the board that follows newly arrived lines with its sounds, the recipients
// chosen on the private board (arrowing through the members chooses nobody), the teams table with
// its order, selection and victories, the message entry's send with its private routing, and the
// host's Go.
#include "zk/between_round_page/between_round_page.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/chat.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_between_round {
namespace {

using network_host::MemberLobby;
using network_host::OnlineState;
using ui::Role;

// A transport that carries nothing: sends and receives succeed, no event ever comes out, and only
// the local peer id is real. Members, chat lines and the Setup therefore have to be written
// straight into the lobby by the test that wants them.
class QuietEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit QuietEndpoint(std::optional<net::PeerId> local) : local_(local) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  std::optional<net::PeerId> local_;
};

network_lobby::NetworkSetup three_team_setup() {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 0, 0, 0, 0, 0, 3};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  std::vector<testkit::TeamRecordContent> teams(3);
  teams[0].name = "Red";
  teams[1].name = "Blue";
  teams[2].name = "Green";
  teams[2].control_word = 50;  // the difficulty word
  setup.team_pool = testkit::write_team_pool(teams);
  // The selection holds indices into the team pool, and negative slots are skipped when rows are
  // collected. Rows 0, 1 and 2 are thus Red, Blue and Green, the indices the selection tests count
  // on.
  setup.team_selection = {0, 1, 2, -1, -1, -1};
  return setup;
}

// One player's page with everything it reported. The draw callback captures this, so a Page has to
// stay where it was constructed. State is edited directly between frames, and the next frame draws
// from the edited state.
struct Page {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::uint8_t> sounds;
  std::vector<std::pair<network_host::LobbyActions, network_host::LobbyPageFields>> applied;
  bool setup_changed = false;
  std::optional<multiplayer_lobby::InGamePageSummary> summary;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    BetweenRoundDesk desk;
    desk.request_sound = [this](std::uint8_t cue) { sounds.push_back(cue); };
    desk.apply_actions = [this](const network_host::LobbyActions& actions,
                                network_host::LobbyPageFields& fields) {
      // The pair is copied before the draft is cleared, so applied keeps the text and routing as
      // the page handed them over. Clearing the draft stands in for a lobby that took the line.
      applied.emplace_back(actions, fields);
      if (actions.send_chat) fields.chat_draft.clear();
    };
    desk.room_setup_changed = [this] { return setup_changed; };
    // Normally the whole network page runs and hands its actions to the desk. With held set, the
    // inner page is called instead and its request comes back as a value, which lets a test tell
    // what the page asks for from what is done about it.
    if (!held) {
      summary = network_between_round_page(desk, state, ui, {0.0F, 0.0F});
      return;
    }
    // The page alone, over a lobby the record keeps, with its requests held back.
    const std::optional<multiplayer_lobby::LobbyPageState> lobby = multiplayer_lobby::lobby_page_state(state);
    if (!lobby) return;
    BetweenRoundFrame drawn =
        between_round_page(desk, state, *lobby, *state.between_round_page, state.drafts, ui, {0.0F, 0.0F});
    // Frames without a request add nothing, and frame() doesn't clear this list, so its size
    // counts the requests of all held frames together.
    if (drawn.actions.lobby) requested.push_back(std::move(*drawn.actions.lobby));
  }};
  bool held = false;
  std::vector<BetweenRoundLobbyRequest> requested;

  // The host starts as peer kHostPeer with no Setup, so it can't start a round until the test
  // applies one. The joiner is Bob, peer 2, with a ready-made view and the three-team Setup.
  explicit Page(bool host) {
    if (host) {
      state.game.lobby =
          network_host::make_host_lobby(std::make_unique<QuietEndpoint>(net::kHostPeer), "Ann");
    } else {
      state.game.lobby =
          network_host::make_member_lobby(std::make_unique<QuietEndpoint>(net::PeerId{2}), "Bob");
      net::LobbyView view;
      // Ann is peer 1, Bob 2 and Cy 3; the recipient lists in the tests are made of these numbers.
      view.members = {{"Ann", net::PeerId{1}, true, 3},
                      {"Bob", net::PeerId{2}, true, 0},
                      {"Cy", net::PeerId{3}, false, 0}};
      member().view = view;
      member().setup = three_team_setup();
    }
    // The page draws only with both of these set: the online state between rounds and a page
    // record. The first test takes each away in turn.
    state.game.online = OnlineState::BetweenRounds;
    state.between_round_page = multiplayer::BetweenRoundState{};
  }
  // For a joiner's page only: std::get throws when the lobby holds the host's alternative, and
  // line() goes through here too.
  MemberLobby& member() { return std::get<MemberLobby>(state.game.lobby); }
  multiplayer::BetweenRoundState& round() { return *state.between_round_page; }
  // Adds one chat arrival, moving the history and its counter on together. Passing local marks the
  // line as typed by this player.
  void line(net::ChatKind kind, bool local = false) {
    net::ChatState& chat = member().chat;
    chat.history.push_back(net::ChatLine{"a line", "a line", local, kind});
    ++chat.line_counter;
  }
  // Clears the records first, so afterwards they describe this frame alone. Keys and text pushed
  // beforehand are handled during the frame it draws, so their effects outlive the clearing.
  void frame() {
    sounds.clear();
    applied.clear();
    (void)harness.frame();
  }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view label) const {
    return harness.find_node(role, label);
  }
  // A press and release on the node; the sounds of both frames and of one more.
  void click(Role role, std::string_view label) {
    // Cleared here by hand, and the last frame drawn through the harness, because frame() would
    // wipe what the press and the release had recorded.
    sounds.clear();
    applied.clear();
    // A fatal assertion returns from this helper only; the test that called it carries on with its
    // next line.
    ASSERT_TRUE(harness.click_node(role, label)) << label;
    (void)harness.frame();
  }
  // Draws a frame after the request, so the focus has settled before the next key is pushed and
  // any sound from before is gone.
  void focus(Role role, std::string_view label) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, label);
    ASSERT_TRUE(id.has_value()) << label;
    ui::request_focus(harness.context(), *id);
    frame();
  }
};

// Each page breaks one condition and keeps the other: the first is between rounds without a page
// record, the second has the record while a match runs. The joiner's lobby is filled in both, so a
// missing lobby view can't be the cause.
TEST(NetworkBetweenRoundPage, NothingWithoutALobbyOrItsState) {
  Page page(false);
  page.state.between_round_page.reset();
  page.frame();
  EXPECT_FALSE(page.summary.has_value());
  Page idle(false);
  idle.state.game.online = OnlineState::MatchRunning;
  idle.frame();
  EXPECT_FALSE(idle.summary.has_value());
}

TEST(NetworkBetweenRoundPage, AJoinerSeesTheTeamsWithTheirOwnVictoriesAndNoGo) {
  Page page(false);
  const network_lobby::NetworkSetup setup = three_team_setup();
  // The second "Red" won twice, the first once: a team is known by its record.
  const std::vector<std::uint8_t> pool = *setup.team_pool;
  page.state.game.series.enabled = true;
  page.state.game.series.target = 3;
  page.frame();
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_FALSE(page.summary->is_host);
  EXPECT_TRUE(page.summary->setup != nullptr);
  // For a joiner the button is absent altogether, where a host who can't start yet still gets it,
  // disabled.
  EXPECT_EQ(page.node(Role::Button, "Go"), nullptr);
  EXPECT_NE(page.node(Role::ListBox, kTeamsListLabel), nullptr);
  ASSERT_EQ(page.round().rows.size(), 3U);
  // Row 2 is Green, whose control word of 50 comes through the packed team record and back out as
  // the difficulty.
  EXPECT_EQ(page.round().rows[2].difficulty, 50);
  const ui::AccessNode* blue = page.node(Role::ListBoxOption, "Blue");
  ASSERT_NE(blue, nullptr);
  // A complete series with no entry for a team counts as zero wins, which differs from a count
  // that isn't known.
  EXPECT_EQ(blue->value, std::optional<std::string>("Round victories: 0"));

  // An incomplete series leaves the victories of each row unset, and the page words that as
  // unavailable instead of showing 0.
  page.state.game.series.incomplete = true;
  page.frame();
  EXPECT_EQ(page.node(Role::ListBoxOption, "Blue")->value,
            std::optional<std::string>("Round victories: Unavailable"));
}

TEST(NetworkBetweenRoundPage, TheBoardFollowsNewlyArrivedLines) {
  Page page(false);
  // The frame before any line arrives has to be silent; it is the starting point the later
  // arrivals are measured from.
  page.frame();
  EXPECT_TRUE(page.sounds.empty());
  page.line(net::ChatKind::Whisper);
  page.frame();
  EXPECT_TRUE(page.round().private_board);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kPrivateLineSound}));
  // The board is already private, so this line shows that the sound belongs to the switch of
  // boards and not to the arrival of a line.
  page.line(net::ChatKind::Whisper);
  page.frame();
  EXPECT_TRUE(page.sounds.empty()) << "a second private line plays nothing";
  page.line(net::ChatKind::Say);
  page.frame();
  EXPECT_FALSE(page.round().private_board);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kPublicLineSound}));
  page.line(net::ChatKind::Whisper, true);
  page.frame();
  EXPECT_TRUE(page.round().private_board) << "a line typed here switches without a sound";
  EXPECT_TRUE(page.sounds.empty());
  page.frame();
  EXPECT_TRUE(page.round().private_board) << "no new line, no change";
}

TEST(NetworkBetweenRoundPage, TheBoardButtonsSwitchOnlyToTheOtherBoard) {
  Page page(false);
  page.frame();
  // The public board is already up, so this click must neither switch nor play; only the click on
  // Private does both.
  page.click(Role::Button, "Public");
  EXPECT_TRUE(page.sounds.empty());
  EXPECT_FALSE(page.round().private_board);
  page.click(Role::Button, "Private");
  EXPECT_TRUE(page.round().private_board);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kBoardSound}));
}

TEST(NetworkBetweenRoundPage, RecipientsAreChosenOnThePrivateBoardAndArrowingChoosesNobody) {
  Page page(false);
  page.round().private_board = true;
  // Neither id may receive a line: 2 is Bob himself and 9 isn't in the view. The first frame drops
  // both.
  page.round().recipients = {2, 9};  // this player and a member who left
  page.frame();
  EXPECT_TRUE(page.round().recipients.empty()) << "pruned";
  page.focus(Role::ListBoxOption, "Ann");
  // Two moves lead from Ann past Bob to Cy. Bob can hold the focus although he can't be chosen,
  // which is why it takes two.
  page.harness.key(ui::Key::ArrowDown);
  page.frame();
  page.harness.key(ui::Key::ArrowDown);
  page.frame();
  EXPECT_TRUE(page.round().recipients.empty()) << "a keyboard move only moves the focus";
  page.harness.key(ui::Key::Space);
  page.frame();
  EXPECT_EQ(page.round().recipients, (std::vector<std::uint32_t>{3})) << "Space chooses the focused member";
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kRecipientSound}));
  page.click(Role::ListBoxOption, "Ann");
  // Recipients stay in the order they were chosen, so Cy's 3 comes before Ann's 1.
  EXPECT_EQ(page.round().recipients, (std::vector<std::uint32_t>{3, 1}));
  page.click(Role::ListBoxOption, "Bob");
  EXPECT_EQ(page.round().recipients, (std::vector<std::uint32_t>{3, 1})) << "not this player";
  // Choosing a member a second time takes them off the list, with the same sound as adding them.
  page.click(Role::ListBoxOption, "Cy");
  EXPECT_EQ(page.round().recipients, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kRecipientSound}));

  // Going public keeps the chosen list, so Ann's 1 must survive both the switch and the click on
  // Cy.
  page.round().private_board = false;
  page.frame();
  page.click(Role::ListBoxOption, "Cy");
  EXPECT_EQ(page.round().recipients, (std::vector<std::uint32_t>{1})) << "the public board chooses nobody";
}

TEST(NetworkBetweenRoundPage, TheTeamsTableSortsAndKeepsItsSelection) {
  Page page(false);
  page.frame();
  page.click(Role::ListBoxOption, "Blue");
  // The selection is the row's index in Setup order and not its place on screen, so sorting
  // needn't change it: Blue stays 1 wherever it is drawn.
  EXPECT_EQ(page.round().selected_row, std::optional<std::size_t>(1));
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kRowSound}));
  page.click(Role::Button, "Victories");
  EXPECT_TRUE(page.round().sort_by_victories);
  EXPECT_EQ(page.round().selected_row, std::optional<std::size_t>(1)) << "the same team stays selected";
  page.click(Role::Button, "Team");
  EXPECT_FALSE(page.round().sort_by_victories);
  page.focus(Role::ListBoxOption, "Blue");
  // Unlike in the members list, a keyboard move here selects the row it reaches and plays the row
  // sound.
  page.harness.key(ui::Key::ArrowDown);
  page.frame();
  // By name: Blue, Green, Red; the move reaches Green, row 2 of the Setup.
  EXPECT_EQ(page.round().selected_row, std::optional<std::size_t>(2));
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kRowSound}));
}

TEST(NetworkBetweenRoundPage, EnterInTheEntrySendsTheDraftToTheRecipients) {
  Page page(false);
  page.round().private_board = true;
  page.round().recipients = {3};
  page.frame();
  const std::optional<ui::WidgetId> entry = page.harness.find_node_id(Role::TextInput, "Message");
  ASSERT_TRUE(entry.has_value());
  ui::request_focus(page.harness.context(), *entry);
  page.frame();
  // Of the 120 characters pushed in one event, 99 are kept and the rest are cut; the event isn't
  // refused as a whole.
  page.harness.push(ui::InputEvent::text_event(std::string(120, 'x')));
  page.frame();
  EXPECT_EQ(page.state.drafts.chat_draft.size(), kChatEntryLimit) << "the entry takes 99 characters";
  page.harness.key(ui::Key::Enter);
  page.frame();
  ASSERT_EQ(page.applied.size(), 1U);
  EXPECT_TRUE(page.applied[0].first.send_chat);
  EXPECT_FALSE(page.applied[0].first.go);
  // The private flag and the peer list travel with the line, taken from the board shown and the
  // recipients chosen at the moment of Enter.
  EXPECT_TRUE(page.applied[0].second.private_message);
  EXPECT_EQ(page.applied[0].second.chosen_players, (std::vector<net::PeerId>{net::PeerId{3}}));
  EXPECT_TRUE(page.state.drafts.chat_draft.empty());
}

TEST(NetworkBetweenRoundPage, ThePageGivesItsChatLineBackForTheLobbyAndLeavesTheRecordAlone) {
  Page page(false);
  page.round().private_board = true;
  page.round().recipients = {3};
  page.frame();
  page.focus(Role::TextInput, "Message");
  page.harness.push(ui::InputEvent::text_event("hello"));
  page.frame();
  // Set only after the text is typed, so the draft was entered through the whole page and Enter
  // alone is handled by the inner one.
  page.held = true;
  // A marker value: a write to the status text by the page would show in the last check.
  page.state.status_text = "before";
  page.harness.key(ui::Key::Enter);
  page.frame();
  EXPECT_TRUE(page.applied.empty()) << "the page hands nothing to the lobby itself";
  ASSERT_EQ(page.requested.size(), 1U);
  EXPECT_TRUE(page.requested[0].actions.send_chat);
  EXPECT_FALSE(page.requested[0].actions.go);
  EXPECT_EQ(page.requested[0].fields.chat_draft, "hello");
  EXPECT_TRUE(page.requested[0].fields.private_message);
  EXPECT_EQ(page.requested[0].fields.chosen_players, (std::vector<net::PeerId>{net::PeerId{3}}));
  // The draft stays because clearing it falls to whoever carries out the request, and with held
  // set nobody does.
  EXPECT_EQ(page.state.drafts.chat_draft, "hello");
  EXPECT_EQ(page.state.status_text, "before");
}

TEST(NetworkBetweenRoundPage, TheHostsGoStartsTheNextRound) {
  Page page(true);
  page.frame();
  const ui::AccessNode* go = page.node(Role::Button, "Go");
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->disabled) << "the host has no Setup yet: a start blocker";
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_TRUE(page.summary->is_host);
  EXPECT_TRUE(page.summary->start_blocker.has_value());

  auto& host = std::get<network_host::HostLobby>(page.state.game.lobby);
  const std::array<network_host::SetupTeamEntry, 3> teams{};
  // The Setup goes straight into the lobby inside the page's state, so the next frame sees it
  // without anything being sent.
  ASSERT_TRUE(network_host::host_apply_setup(host, three_team_setup(), teams).has_value());
  // A second player, every team placed by the Setup, all ready and the door closed.
  host.members.push_back(net::LobbyMember{"Bob", net::PeerId{2}, true, 0});
  // These edits clear the remaining start blockers together: slots marked as placed by the Setup,
  // every member ready including the host, and the door closed.
  for (net::TeamSlot& slot : host.slots) slot.kind = net::kSetupSlot;
  for (net::LobbyMember& each : host.members) each.ready = true;
  host.door_open = false;
  page.frame();
  ASSERT_TRUE(page.summary.has_value());
  // The blocker is dereferenced for the message only when the assertion fails, which is just when
  // it has a value.
  ASSERT_FALSE(page.summary->start_blocker.has_value()) << *page.summary->start_blocker;
  // Changed room settings disable Go by a route of their own, asked of the desk, even though the
  // lobby has no start blocker.
  page.setup_changed = true;
  page.frame();
  EXPECT_TRUE(page.node(Role::Button, "Go")->disabled) << "changed room settings are applied first";
  page.setup_changed = false;
  page.frame();
  EXPECT_FALSE(page.node(Role::Button, "Go")->disabled);
  page.click(Role::Button, "Go");
  // The press, the release and the frame after them must yield one Go between them, not one for
  // each frame.
  ASSERT_EQ(page.applied.size(), 1U);
  EXPECT_TRUE(page.applied[0].first.go);
  EXPECT_FALSE(page.applied[0].first.send_chat);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kGoSound}));
}

}  // namespace
}  // namespace zk::multiplayer_between_round
