// The in-game action bar below the game lobby: Ready sent to the lobby at once and held back from a
// member whose check of the host's Setup has not passed, Cancel changes only while something changed
// and a draft is there, no Apply Setup in the lobby but always between rounds, where a refused
// Apply leaves its sentence and keeps the draft, Save shared replay at the next place, every
// control that changes the game disabled while the match starts, and the page message under the
// status text.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using ui::Role;

// A connection on which nothing happens: sending succeeds, no event arrives and no peer has a
// round trip time. The lobbies in these tests therefore change only through the test itself or
// through clicks.
class SilentEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit SilentEndpoint(std::optional<net::PeerId> local) : local_(local) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    // The message is counted and dropped, and success is reported, so the lobby sees no transport
    // error.
    ++sends;
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    // Success with the event list untouched looks like a quiet connection and not like a broken
    // one.
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
  int sends = 0;

 private:
  std::optional<net::PeerId> local_;
};

// The desktop's side of the network game, with fixed answers apart from one switch. Preparing a
// round is refused, so no match can come out of it.
class BarDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override { return changed; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    return std::unexpected(std::string("No match here."));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
  // Returned by room_setup_changed, so a test can set it between two frames and the bar picks it
  // up on the next one.
  bool changed = false;
};

// A local setup that cannot be offered.
class UnpreparedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return {}; }
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override {
    // Counted before the refusal, so a test can tell an Apply that reached the desktop from a
    // click that did nothing.
    ++prepared;
    return std::unexpected(std::string("No landscape here."));
  }
  int prepared = 0;
};

// One complete page for a test. The members are initialised in the order they are declared, so the
// record and both desktops must stand before the desk that refers to them. The desk and the
// harness also hold this, so a page must stay where it was built and not be copied or moved.
struct BarPage {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  BarDesktop network;
  UnpreparedSetup hosted;
  int saves = 0;
  // The callbacks for hosting, joining and saving settings are not given here. Only the replay
  // save is, and it does nothing but count its calls.
  MultiplayerScreenDesk desk{
      .state = state, .network = &network, .hosted = &hosted, .save_replay = [this] { ++saves; }};
  // The screen is drawn again on each frame of the harness. After changing the record directly a
  // test has to run a frame before it looks at the nodes.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  multiplayer_screen(desk, state, ui, {0.0F, 0.0F});
                                },
                                ui::Vec2{800.0F, 600.0F}};

  // Makes this computer the host, under the host's peer id, with the lobby open and no Setup
  // chosen.
  void host() {
    state.game.lobby = network_host::make_host_lobby(std::make_unique<SilentEndpoint>(net::kHostPeer), "Ann");
    state.game.online = network_host::OnlineState::LobbyOpen;
  }
  // Makes this computer a member with peer id 2. A member normally learns the lobby from the host,
  // and the silent endpoint delivers nothing, so the view is written in by hand.
  void join() {
    state.game.lobby =
        network_host::make_member_lobby(std::make_unique<SilentEndpoint>(net::PeerId{2}), "Bob");
    state.game.online = network_host::OnlineState::LobbyOpen;
    auto& member = std::get<network_host::MemberLobby>(state.game.lobby);
    net::LobbyView view;
    // Bob's id matches the endpoint's local id, which is how the member finds itself in the list.
    // Neither player is ready.
    view.members = {{"Ann", net::PeerId{1}, false, 0}, {"Bob", net::PeerId{2}, false, 0}};
    // The only slot is free, so Bob holds none and counts as watching.
    view.slots = {{net::kFreeSlot, {}}};
    member.view = view;
  }
  // Gives nullptr when no such button was drawn, which the tests use to check that a control is
  // absent and not merely disabled.
  [[nodiscard]] const ui::AccessNode* button(std::string_view label) const {
    return harness.find_node(Role::Button, label);
  }
  // A missing button, or one without bounds, gives -1, which cannot be mistaken for the expected
  // places such as 100 or 216.
  [[nodiscard]] double left_of(std::string_view label) const {
    const ui::AccessNode* node = button(label);
    return node != nullptr && node->bounds ? (*node->bounds)[0] : -1.0;
  }
  // Searches by name because Ready is a control with a toggled state and need not have the button
  // role. Labels are skipped, as a caption could carry the same text.
  [[nodiscard]] const ui::AccessNode* ready() const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == "Ready" && node.role != Role::Label) return &node;
    return nullptr;
  }
  // The status line is recognised as the first node announced as a live region. Without one the
  // result is an empty string.
  [[nodiscard]] std::string status() const {
    for (const auto& [id, n] : harness.tree().nodes)
      if (n.live != ui::LiveRegion::Off) return ui_testkit::node_name(n);
    return {};
  }
  // Clicks the middle of the node, so bounds from 100 to 200 across give x 150. The frames run
  // afterwards let the tree show the outcome. True means that the click was sent, not that the
  // control reacted, so a disabled one gives true as well.
  bool click(const ui::AccessNode* node) {
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    (void)harness.frame();
    (void)harness.frame();
    return true;
  }
};

// The missing Setup is named in the status but does not disable the host's Ready.
TEST(InGameActionBar, TheHostsReadyGoesToTheLobbyAndItsBlockerIsThePageMessage) {
  BarPage page;
  page.host();
  (void)page.harness.frame();
  ASSERT_NE(page.ready(), nullptr);
  EXPECT_FALSE(page.ready()->disabled);
  EXPECT_EQ(page.status(), network_host::kChooseSetupText);  // no Setup yet
  ASSERT_TRUE(page.click(page.ready()));
  // The host is the lobby's only member here, so front is Ann. The flag is set without any answer
  // from the network, since the endpoint delivers none.
  EXPECT_TRUE(std::get<network_host::HostLobby>(page.state.game.lobby).members.front().ready);
  EXPECT_EQ(page.ready()->toggled, std::optional<bool>(true));
}

// Follows one page through several states and checks which buttons exist and where they move. The
// steps build on each other, so their order matters.
TEST(InGameActionBar, CancelChangesOnlyWhileSomethingChangedAndSaveMovesBehindIt) {
  BarPage page;
  page.host();
  (void)page.harness.frame();
  EXPECT_EQ(page.button("Cancel changes"), nullptr);
  EXPECT_EQ(page.button("Apply Setup"), nullptr);  // never in the lobby
  EXPECT_EQ(page.button("Save shared replay"), nullptr);
  // A kept replay is enough to make the save button appear, at the first place after Ready.
  page.state.shared_replay.kept.emplace();
  (void)page.harness.frame();
  EXPECT_EQ(page.left_of("Save shared replay"), 100.0);
  page.network.changed = true;
  (void)page.harness.frame();
  ASSERT_NE(page.button("Cancel changes"), nullptr);
  EXPECT_TRUE(page.button("Cancel changes")->disabled);  // no draft: the local setup changed
  EXPECT_EQ(page.left_of("Cancel changes"), 100.0);
  // Cancel changes has taken the place at 100, which pushes the save along by 116.
  EXPECT_EQ(page.left_of("Save shared replay"), 216.0);
  // The draft equals the settings in force. Its presence is what enables the button, not a
  // difference from them.
  page.state.room_settings_draft = multiplayer::current_room_settings(page.state);
  (void)page.harness.frame();
  ASSERT_TRUE(page.click(page.button("Cancel changes")));
  EXPECT_FALSE(page.state.room_settings_draft.has_value());
  // The desktop still reports a change after the cancel, so the button is looked up afresh here
  // and not taken from an earlier frame.
  ASSERT_TRUE(page.click(page.button("Save shared replay")));
  // The click travels as a SaveSharedReplay action to the desk's callback, which raises the count
  // once.
  EXPECT_EQ(page.saves, 1);
}

// The desktop reports a change and a draft is present, which would otherwise enable Cancel
// changes, so the started flag alone accounts for the disabled state.
TEST(InGameActionBar, WhileStartingReadyAndCancelChangesAreDisabled) {
  BarPage page;
  page.host();
  std::get<network_host::HostLobby>(page.state.game.lobby).started = true;
  page.network.changed = true;
  page.state.room_settings_draft = multiplayer::current_room_settings(page.state);
  (void)page.harness.frame();
  ASSERT_NE(page.ready(), nullptr);
  EXPECT_TRUE(page.ready()->disabled);
  ASSERT_NE(page.button("Cancel changes"), nullptr);
  EXPECT_TRUE(page.button("Cancel changes")->disabled);
}

// Goes through three stages on one page: no Setup, a Setup that is not checked, and a Setup whose
// check has passed. Ready opens only at the last.
TEST(InGameActionBar, AMemberWaitsForTheCheckOfTheHostsSetupBeforeItMayBeReady) {
  BarPage page;
  page.join();
  (void)page.harness.frame();
  // No Setup yet and no slot held: the hint for a member who only watches.
  EXPECT_EQ(page.status(), "You are watching. Choose an open team to play it.");
  ASSERT_NE(page.ready(), nullptr);
  EXPECT_TRUE(page.ready()->disabled);
  // The Setup arrived, but this computer has no game data to check it with.
  auto& member = std::get<network_host::MemberLobby>(page.state.game.lobby);
  member.setup = network_lobby::NetworkSetup{};
  // The digest is copied from the view, so that the Setup held counts as the one the host's lobby
  // currently announces.
  member.setup_digest = member.view->setup_digest;
  (void)page.harness.frame();
  EXPECT_EQ(page.status(), multiplayer_tick::kChooseGameDataToCheckText);
  EXPECT_TRUE(page.ready()->disabled);
  // The result is put in directly, without running a check, and names the digest of the Setup
  // held.
  page.state.setup_check_result =
      multiplayer::SetupCheckResult{member.setup_digest, multiplayer::SetupCheckResult::Outcome::Passed, {}};
  (void)page.harness.frame();
  EXPECT_FALSE(page.ready()->disabled);
}

// Between rounds the host always sees Apply Setup: at x0 + 100 and disabled while nothing changed,
// behind Cancel changes once something did. A refused Apply leaves its sentence in the status and
// keeps the draft.
TEST(InGameActionBar, BetweenRoundsApplySetupIsAlwaysThereAndARefusedApplyKeepsTheDraft) {
  BarPage page;
  page.host();
  // The open page between rounds is what brings Apply Setup into the bar, as the host lobby alone
  // does not show it.
  page.state.between_round_page.emplace();
  page.state.shared_replay.kept.emplace();
  (void)page.harness.frame();
  EXPECT_EQ(page.button("Cancel changes"), nullptr);
  ASSERT_NE(page.button("Apply Setup"), nullptr);
  EXPECT_TRUE(page.button("Apply Setup")->disabled) << "nothing changed";
  EXPECT_EQ(page.left_of("Apply Setup"), 100.0);
  // Apply Setup takes 106 with its gap, so the next place is 100 + 106 = 206.
  EXPECT_EQ(page.left_of("Save shared replay"), 206.0);

  page.network.changed = true;
  // Dereferenced without a test, which relies on the host having current settings at this point.
  multiplayer::RoomSettings draft = *multiplayer::current_room_settings(page.state);
  // A recognisable value, so that the check at the end can tell the kept draft from one made anew.
  draft.teams_per_player = 2;
  page.state.room_settings_draft = draft;
  (void)page.harness.frame();
  EXPECT_EQ(page.left_of("Cancel changes"), 100.0);
  EXPECT_EQ(page.left_of("Apply Setup"), 216.0);
  // Both buttons now stand in front: 100 + 116 = 216 for Apply Setup, then 216 + 106 = 322 for the
  // save.
  EXPECT_EQ(page.left_of("Save shared replay"), 322.0);
  ASSERT_FALSE(page.button("Apply Setup")->disabled);
  ASSERT_TRUE(page.click(page.button("Apply Setup")));
  // The click went through ApplyRoomSetup to the hosted setup exactly once. Its refusal is the
  // sentence checked next.
  EXPECT_EQ(page.hosted.prepared, 1);
  EXPECT_EQ(page.state.status_text, "No landscape here.");
  ASSERT_TRUE(page.state.room_settings_draft.has_value()) << "the draft survives a refused Apply";
  EXPECT_EQ(page.state.room_settings_draft->teams_per_player, 2);

  // The change and the draft are both still there, so only the started round can be what disables
  // the button now.
  std::get<network_host::HostLobby>(page.state.game.lobby).started = true;
  (void)page.harness.frame();
  EXPECT_TRUE(page.button("Apply Setup")->disabled) << "while the round starts";
}

}  // namespace
}  // namespace zk::multiplayer_screen
