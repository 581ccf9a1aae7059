// The Local network tab driven headless on the multiplayer screen: the games the browser heard with
// their suffixes, joining the selected one or a typed address (Enter included), hosting, Refresh, and
// the players nearby with the presence lines, newest first.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/net_socket.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using multiplayer::MultiplayerState;
using ui::Role;
using ui_testkit::UiHarness;

// Hands the multiplayer panel made-up local games and checks the rows, buttons and callbacks that
// follow. lan_game builds an open, compatible game that a test then spoils in one respect, and
// hear places such games in the state as a browser's findings. LanPage owns the state, the desk
// and the harness, and records the addresses joined and the host requests. The tests change the
// state, run a frame to redraw, then click or press Enter and compare the state with those
// records.
network_lan::LanGame lan_game(std::string name, std::uint16_t port) {
  network_lan::LanGame game;
  game.name = std::move(name);
  game.game_port = port;
  game.rules_revision = network_discovery::kLobbyRulesRevision;
  game.protocol_version = network_discovery::kLobbyProtocolVersion;
  game.players = 2;
  game.capacity = 6;
  game.open = true;
  game.sender = platform::SocketAddress{platform::IpAddress::loopback_v4(), 27216};
  return game;
}

struct LanPage {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::string> joined;
  std::vector<bool> hosted;
  // Both callbacks hold this, so a page must not be copied or moved once built.
  MultiplayerScreenDesk desk{.state = state,
                             .host_game = [this](bool private_game) -> std::optional<std::string> {
                               hosted.push_back(private_game);
                               return std::nullopt;
                             },
                             .join_address = [this](std::string_view address) -> std::optional<std::string> {
                               // Recorded before the check, so a refused address appears in joined
                               // too.
                               joined.emplace_back(address);
                               if (address.empty()) return std::string("Type the host's address.");
                               return std::nullopt;
                             }};
  UiHarness harness{[this](ui::Ui& ui) { multiplayer_central_panel(desk, state, ui); }, ui::Vec2{800.0F, 600.0F}};

  LanPage() {
    state.multiplayer_tab = multiplayer::kLocalNetworkTab;
    state.player_name = "Ann";
    state.local_ip_text = "10.0.0.7";
  }
  // A browser that heard these games, on a socket of its own on 127.0.0.1.
  void hear(std::vector<network_lan::LanGame> games) {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    auto socket = platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
    // A failed ASSERT leaves only this helper, not the test that called it; a caller that must
    // stop has to check HasFatalFailure itself.
    ASSERT_TRUE(socket.has_value());
    state.lan_browser.emplace(
        network_lan::LanSearch{.games = std::move(games), .socket = std::move(*socket)});
  }
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    return node != nullptr && !node->disabled;
  }
};

TEST(LocalNetworkTab, ListsTheGamesHeardAndJoinsOnlyACompatibleOne) {
  LanPage page;
  network_lan::LanGame other = lan_game("Old", 27300);
  other.protocol_version = 10;
  network_lan::LanGame guarded = lan_game("Guarded", 27301);
  guarded.is_protected = true;
  network_lan::LanGame closed = lan_game("Shut", 27302);
  closed.open = false;
  // The selection indexes this order: Old is 0 and Friday is 1.
  page.hear({other, lan_game("Friday", 27215), guarded, closed});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  (void)page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Button, "Old (2/6) \u2014 other version"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Guarded (2/6) \u2014 password"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Shut (2/6) \u2014 closed"), nullptr);
  EXPECT_FALSE(page.enabled("Join A Game"));
  // Selects the game with the other protocol version: being selected is not enough to enable the
  // button.
  page.state.lan_selected_game = 0;
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Join A Game"));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Friday (2/6)"));
  EXPECT_EQ(page.state.lan_selected_game, std::optional<std::size_t>(1));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Join A Game"));
  EXPECT_EQ(page.joined, (std::vector<std::string>{"enet://127.0.0.1:27215"}));
}

TEST(LocalNetworkTab, EnterJoinsATypedAddressEvenAnEmptyOneWhileJoinStaysDisabled) {
  LanPage page;
  // Blanks are trimmed before use, so two spaces count as no address. The button stays disabled,
  // yet Enter passes "" on and the refusal reaches status_text.
  page.state.drafts.join_address_text = "  ";
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Join"));
  ASSERT_TRUE(page.harness.click_node(Role::TextInput, "Host address (enet://IP:PORT or noray://SERVER/ID)"));
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  EXPECT_EQ(page.joined, (std::vector<std::string>{""}));
  EXPECT_EQ(page.state.status_text, "Type the host's address.");
  page.state.drafts.join_address_text = " enet://10.0.0.9:27215 ";
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Join"));
  EXPECT_EQ(page.joined.back(), "enet://10.0.0.9:27215");
}

TEST(LocalNetworkTab, RefreshDropsTheBrowserOrOnlyTheSelection) {
  LanPage page;
  // A selection left over with no browser behind it; Refresh then has only the selection to clear.
  page.state.lan_selected_game = 3;
  (void)page.harness.frame();
  ASSERT_NE(page.harness.find_node(Role::Button,
                                   "Looking for games on the local network. You can also join by the "
                                   "host's address below."),
            nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Refresh"));
  EXPECT_EQ(page.state.lan_selected_game, std::nullopt);
  page.hear({lan_game("Friday", 27215)});
  page.state.lan_selected_game = 0;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Refresh"));
  EXPECT_FALSE(page.state.lan_browser.has_value());
  EXPECT_EQ(page.state.lan_selected_game, std::nullopt);
  // The error takes the place of the placeholder row, in the same Button role.
  page.state.lan_browse_error = "Local-network browsing is unavailable: the port is in use.";
  (void)page.harness.frame();
  EXPECT_NE(
      page.harness.find_node(Role::Button, "Local-network browsing is unavailable: the port is in use."),
      nullptr);
}

TEST(LocalNetworkTab, ShowsThePlayersNearbyAndThePresenceLinesNewestFirst) {
  LanPage page;
  (void)page.harness.frame();
  const ui::AccessNode* nobody =
      page.harness.find_node(Role::ListBoxOption, "Other players on the local network appear here.");
  // The placeholder may be exposed under either role, so the second is tried when the first finds
  // nothing.
  if (nobody == nullptr)
    nobody = page.harness.find_node(Role::Button, "Other players on the local network appear here.");
  ASSERT_NE(nobody, nullptr);
  EXPECT_TRUE(nobody->disabled);
  // The log runs from oldest to newest, the reverse of the order on screen.
  page.state.lan_presence_log = {"[Bo] has joined", "[Bo] has left"};
  (void)page.harness.frame();
  // Gives the upper edge of the named node, where a smaller value is higher up, or -1 when no such
  // node has bounds.
  const auto top = [&](std::string_view name) {
    for (const auto& [id, node] : page.harness.tree().nodes)
      if (ui_testkit::node_name(node) == name && node.bounds) return (*node.bounds)[1];
    return -1.0;
  };
  // Needed before the comparison: a missing "has left" line would give -1 and pass as being on
  // top.
  ASSERT_GE(top("[Bo] has left"), 0.0);
  EXPECT_LT(top("[Bo] has left"), top("[Bo] has joined"));
}

TEST(LocalNetworkTab, CreatesAGameOnThisComputer) {
  LanPage page;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Create a Game"));
  // False is the listed kind of game, as opposed to a private one.
  EXPECT_EQ(page.hosted, (std::vector<bool>{false}));
  page.state.player_name.clear();
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Create a Game"));
}

}  // namespace
}  // namespace zk::multiplayer_screen
