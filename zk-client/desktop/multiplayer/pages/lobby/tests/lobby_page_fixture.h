// The lobby pages' test fixture: a host's lobby and a member's over endpoints that send nowhere (a
// member's records what it sends), a desktop whose room setup can be marked changed, and the page
// drawn in a UI harness with the accessibility tree read back by list, key and name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_lobby::test {

// Sends nowhere; keeps every sent frame in order.
class RecordingEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit RecordingEndpoint(std::optional<net::PeerId> local) : local_(local) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override;
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> peer,
                                                              std::uint8_t lane, base::Bytes bytes) override;
  [[nodiscard]] std::expected<void, net::TransportError> receive(
      std::vector<net::TransportEvent>& events) override;
  void disconnect(std::optional<net::PeerId> peer) override;

  // The lobby messages sent, decoded.
  [[nodiscard]] std::vector<net::LobbyMessage> messages() const;

  std::vector<std::vector<std::uint8_t>> sent;

 private:
  std::optional<net::PeerId> local_;
};

// A desktop with game data whose room setup changed as the room compares it with the local setup,
// or whenever `changed` says so; a match never prepares.
class PageDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override;
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup& setup) override;
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup& setup) override;

  bool changed = false;
  const multiplayer::MultiplayerState* state = nullptr;
  const multiplayer::HostedSetupDesktop* hosted = nullptr;
};

// The local setup of a host: the snapshot it compares with, and a Setup it prepares.
class PageHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return snapshot; }
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override;

  multiplayer::RoomSetupSnapshot snapshot{};
};

// Red, Blue and Green in the Setup's team pool, in slot order.
[[nodiscard]] network_lobby::NetworkSetup three_team_setup();

// Ann hosting with the three-team Setup installed (three free slots), her door open and her local
// setup applied.
[[nodiscard]] multiplayer::MultiplayerState hosting_state();
// Bob joined, the endpoint reporting `local` as his id; no view yet.
[[nodiscard]] multiplayer::MultiplayerState joined_state(std::optional<net::PeerId> local);
// The host's view arrives: Ann (1) and Bob (2) with these slots, and the three-team Setup.
void give_view(network_host::MemberLobby& member, std::vector<net::TeamSlot> slots,
               std::uint8_t teams_per_player = 1);

// A team pool of records with these names.
[[nodiscard]] formats::TeamPool team_pool(const std::vector<std::string>& names);

struct LobbyPage {
  explicit LobbyPage(multiplayer::MultiplayerState initial);
  LobbyPage(const LobbyPage&) = delete;
  LobbyPage& operator=(const LobbyPage&) = delete;

  multiplayer::MultiplayerState state;
  PageDesktop network;
  PageHostedSetup hosted;
  std::optional<formats::TeamPool> pool;
  std::map<std::uint16_t, frontend_menu::DialogTemplate> templates;
  std::vector<std::uint8_t> sounds;
  std::vector<std::string> clipboard;
  std::optional<InGamePageSummary> summary;
  // The page drawn alone, its changes kept here instead of applied to the record.
  bool held = false;
  LobbyPageActions requested;
  // A member's endpoint, when the state joined a game.
  RecordingEndpoint* endpoint = nullptr;
  ui_testkit::UiHarness harness;

  [[nodiscard]] network_host::HostLobby& host();
  [[nodiscard]] network_host::MemberLobby& member();
  const ui::FrameOutput& frame();

  // The labels of the options of the row list with this key, in order.
  [[nodiscard]] std::vector<std::string> options(std::string_view list_key) const;
  [[nodiscard]] bool shows(std::string_view name) const;
  // The push button with this key.
  [[nodiscard]] std::optional<ui::WidgetId> key_id(std::string_view key) const;
  [[nodiscard]] bool has_key(std::string_view key) const;
  [[nodiscard]] bool enabled(std::string_view key) const;
  bool click_id(std::optional<ui::WidgetId> id);
  bool click(ui::Role role, std::string_view name);
  bool click_key(std::string_view key);
  bool set_text(std::string_view field, std::string text);
  void focus(ui::Role role, std::string_view name);
};

}  // namespace zk::multiplayer_lobby::test
