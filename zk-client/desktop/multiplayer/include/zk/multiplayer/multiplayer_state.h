// The multiplayer share of the desktop: one record, built once at start with its defaults and then
// given the player's multiplayer settings and servers, which every multiplayer page and the
// multiplayer tick read and change on the main thread. It holds the typed fields and selections of
// the pages, the status line, the local-network addresses, the lobby service's last listing, the
// hosted game's address and join code, and the network game with its lobby.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/between_round_state.h"
#include "zk/multiplayer/host_setup_view_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer/typed_drafts.h"
#include "zk/net/session_error.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_transport/endpoint.h"
#include "zk/platform/duration.h"
#include "zk/platform/net_socket.h"
#include "zk/platform/one_message_channel.h"
#include "zk/platform/thread.h"
#include "zk/relay_client/relay_client.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::multiplayer {

inline constexpr std::uint8_t kLastNation = 49;
inline constexpr std::size_t kLanPresenceLogLines = 64;
// The most transport events a member keeps for the next frame after a message that did not decode.
inline constexpr std::size_t kMaxHeldLobbyEvents = 4096;
inline constexpr std::size_t kMaxFrontendSoundRequests = 64;

// The tabs of the multiplayer screen.
inline constexpr std::uint8_t kInternetTab = 0;
inline constexpr std::uint8_t kRoomsTab = 1;
inline constexpr std::uint8_t kLocalNetworkTab = 2;
inline constexpr std::uint8_t kOptionsTab = 3;

// The network game and this player's part in it. Between the rounds of a series the game is in
// its lobby again.
enum class NetworkGameState : std::uint8_t { Idle, Lobby, Running };

// What the last listing of the lobby service gave.
struct LobbyListingOutcome {
  enum class Kind : std::uint8_t { Never, Listed, Failed };
  Kind kind = Kind::Never;
  std::string text{};  // Failed: why
  friend bool operator==(const LobbyListingOutcome&, const LobbyListingOutcome&) = default;
};

// Kept after the host refused the player name, for the rename dialog.
struct RenameRetry {
  std::string player_name;
  std::optional<std::string> join_address;
  friend bool operator==(const RenameRetry&, const RenameRetry&) = default;
};

// The hosted game's socket that answers local-network searches, with the identity it answers with.
struct LocalPresence {
  platform::UdpSocket socket;
  std::array<std::uint8_t, 16> instance_id{};
  // The sources answered lately: each is answered at most once in 500 ms.
  network_lan::LanAnswerMemory answered{};
};

// What the room offers: the Setup it was hosted with and its team list.
struct RoomOffer {
  network_lobby::NetworkSetup setup;
  std::vector<network_host::SetupTeamEntry> teams;
};

// What the page that creates a game asks for.
struct HostRequest {
  network_lobby::NetworkSetup room_setup;
  std::vector<network_host::SetupTeamEntry> teams;
  std::optional<std::string> password;
  std::optional<std::string> title;
  std::uint16_t port = 0;     // 0: a port the system chooses
  bool private_game = false;  // joiners need the join code
  bool internet = false;      // listed with the lobby service; otherwise on the local network
};

// The one lobby-service or relay job of the multiplayer pages, with the receiving end of its
// result: a lobby listing, a quick join or join code (the address of the game to join), or a relay
// registration for the game this player is about to host.
struct LobbyRefreshJob {
  platform::MessageReceiver<network_discovery::LobbyListMessage> answer;
  // A listing started by the modern Online pages leaves the status line to the last outcome (a
  // leave's sentence, say) when the list arrives; the original-style pages empty it then.
  bool keeps_status = false;
};
struct FindJoinJob {
  platform::MessageReceiver<network_discovery::LobbyJoinMessage> answer;
  bool room = false;  // the address found is a room's, not a game's
};
// What creating a room asks for: its name, the password exactly as typed (none: switched off) and
// the port it is hosted on (the game port plus 2).
struct RoomCreationRequest {
  std::string name;
  std::optional<std::string> password;
  std::uint16_t port = 0;
  friend bool operator==(const RoomCreationRequest&, const RoomCreationRequest&) = default;
};
struct RelayHostingJob {
  platform::MessageReceiver<network_transport::RelayContactAnswer> answer;
  HostRequest request;
  // When set the registration opens this room instead of hosting `request`'s game.
  std::optional<RoomCreationRequest> room{};
};
using MultiplayerJob = std::variant<LobbyRefreshJob, FindJoinJob, RelayHostingJob>;

// The trial of the host's Setup with its members' teams, on the worker "zk-host-dry-run": the
// team controls of the prepared match, one two-byte entry per team, or the sentence.
using HostDryRunAnswer = std::expected<std::vector<network_host::SetupTeamEntry>, std::string>;
// A rebuilt Setup waiting for its trial, with what it was built from.
struct HostDryRunRequest {
  network_lobby::NetworkSetup setup;
  std::vector<std::optional<net::PeerId>> reservations;
  network_lobby::NetworkSetup room_setup;
  std::vector<network_host::OfferedTeamsEntry> offers;
};
// At most one trial runs; the newest request waits for it, replacing an older waiting one.
struct HostDryRun {
  std::optional<platform::MessageReceiver<HostDryRunAnswer>> answer;
  std::optional<HostDryRunRequest> running;
  std::optional<HostDryRunRequest> waiting;
};

// The check of the host's Setup against this player's game data, on its own worker: passed with the
// picture of the host's terrain as this computer rebuilt it (none when the prepared terrain has no
// pixels to show), or the sentence of the step that failed.
using SetupCheckAnswer = std::expected<std::shared_ptr<const ui::ColorImage>, std::string>;
// The picture of the host's terrain that the last passed check rebuilt, for the Setup of `digest`.
struct ReceivedTerrainPreview {
  net::DigestRecord digest{};
  std::shared_ptr<const ui::ColorImage> image;
};
struct SetupCheckJob {
  net::DigestRecord digest{};
  platform::MessageReceiver<SetupCheckAnswer> answer;
};
struct SetupCheckResult {
  enum class Outcome : std::uint8_t { Passed, Failed };
  net::DigestRecord digest{};
  Outcome outcome = Outcome::Passed;
  std::string text;  // Failed: why
};

// The relay join's worker answers with the joining transport or why there is none.
using RelayJoinAnswer = std::expected<std::unique_ptr<net::Transport>, net::TransportError>;

// A relay join under way: the worker's channel and the name checked before it started.
struct PendingRelayJoin {
  platform::MessageReceiver<RelayJoinAnswer> answer;
  std::string player_name;
  std::string address;
};

// A room of the lobby service this player created (its host) or entered (a member): a meeting
// place with its own transport, whose lobby messages keep its members, chat and listed games.
struct RoomConnection {
  std::string name;
  // The address the room is reached by: the host's listed one ("enet://0.0.0.0:PORT", whose
  // address the lobby service fills in, or a relay invite code), or the one a member entered.
  std::string address;
  std::shared_ptr<network_transport::TransportCell> cell;
  std::variant<network_host::HostLobby, network_host::MemberLobby> role;
  // Host: the worker that lists the room with the lobby service, and the advert last sent to it.
  std::optional<network_discovery::LobbyWorker> advertiser{};
  std::optional<network_discovery::ListingUpdate> last_advert{};
  // The listing of this player's hosted game last placed in the room.
  std::optional<net::MemberEntry> room_listing_sent{};
  // The members the private board's lines go to (at most 14), and whether the board is private.
  std::vector<net::PeerId> private_recipients{};
  bool private_board = false;
  // The chat lines the room page has shown.
  std::uint64_t chat_seen = 0;
  // The transport events a failed operation for one member left for the next frame, in order.
  std::vector<net::TransportEvent> held_events{};
};

inline constexpr std::size_t kMaxRoomRecipients = 14;

// The lobby's installed Setup as the lobby pages share it from frame to frame: one immutable copy
// per installed Setup, made the first frame it shows and kept while the lobby holds the Setup of the
// same digest; a newly installed Setup gets a new copy, and an older one lives on for whoever still
// holds it. With it the names of its teams in slot order.
struct SharedLobbySetup {
  bool host = false;
  net::DigestRecord digest{};
  std::size_t encoded_size = 0;
  std::shared_ptr<const network_lobby::NetworkSetup> setup;
  std::vector<std::string> team_names;
};

struct MultiplayerState {
  // The workers of the jobs below (listings, joins, relay contacts, the host's trials, the Setup
  // checks). First, so that it goes last: the channels and the publisher's queue close before the
  // state waits for the workers, which then end at once or within their own bounds.
  platform::WorkerGroup workers{};

  // Typed fields, settings and the status line.
  std::string player_name{};
  std::uint8_t connection_mode = 0;  // 1 Internet, 2 local network
  std::uint8_t nation = 0;           // 1 to 49; 0 none
  std::string lobby_service_text{};
  std::string relay_server_text{};  // empty: host directly
  // The texts the pages' fields edit in place.
  TypedDrafts drafts{};
  // The last result or error sentence of any multiplayer operation, replaced whole.
  std::string status_text{};
  // This computer's address, computed once when first needed.
  std::optional<std::string> local_ip_text{};

  // Selections of the pages.
  std::uint8_t multiplayer_tab = kInternetTab;
  std::optional<std::size_t> selected_game{};
  bool lobby_refresh_requested = false;
  std::uint8_t game_list_sort = 0;
  std::uint8_t host_lobby_tab = 0;
  std::uint8_t joiner_lobby_tab = 0;
  std::optional<net::PeerId> selected_member{};
  std::uint8_t selected_room_setting = 0;
  std::uint8_t selected_host_weapon = 0;  // 0 to 37
  // A joiner's view of the host's Setup and room settings, brought up to date once a frame.
  HostSetupViewState host_setup_view{};
  bool focus_player_name = false;

  // The local network.
  std::optional<std::size_t> lan_selected_game{};
  std::vector<platform::SocketAddress> lan_presence_targets{};
  std::deque<std::string> lan_presence_log{};  // at most 64, newest last
  std::optional<std::string> lan_browse_error{};
  std::optional<std::string> lan_presence_error{};
  platform::SocketAddress lan_responder_bind{};
  // The local-network tab's game browser and player presence, open only while no game exists and
  // the tab is shown.
  std::optional<network_lan::LanSearch> lan_browser{};
  std::optional<network_lan::PlayerBeacons> lan_players{};
  platform::SocketAddress lan_presence_bind{};

  // The lobby service.
  std::vector<network_discovery::LobbyGame> lobby_listing{};
  LobbyListingOutcome lobby_listing_error{};
  platform::Duration last_lobby_listing_at{};  // 0: never
  bool lobby_listing_requested = false;

  // The hosted game.
  // Where a directly hosted game listens: every local address.
  platform::IpAddress game_bind_address = platform::IpAddress::unspecified(platform::IpAddress::Family::V4);
  // The relay's registrar port: the service's fixed one but against a stand-in relay.
  std::uint16_t relay_registrar_port = relay_client::kRegistrarPort;
  std::optional<network_discovery::LobbyWorker> lobby_worker{};
  std::optional<LocalPresence> lan_presence{};
  // The Setup the host last gave its lobby from its own local setup, with its team list.
  std::optional<RoomOffer> room_offer{};
  HostDryRun host_dry_run{};
  // The room settings the host edits and has not applied yet; the local setup as last applied; the
  // advert last sent to the lobby service.
  std::optional<RoomSettings> room_settings_draft{};
  std::optional<RoomSetupSnapshot> applied_room_setup{};
  std::optional<network_discovery::ListingUpdate> published_room_advert{};
  std::optional<PendingRelayJoin> relay_join{};
  // The room this player created or entered, and a room entered through the relay whose worker
  // has not answered yet.
  std::optional<RoomConnection> room_connection{};
  std::optional<PendingRelayJoin> room_relay_join{};
  std::optional<MultiplayerJob> multiplayer_job{};
  // The check of the host's Setup, beside the job above, and the outcome of the last one.
  std::optional<SetupCheckJob> setup_check_job{};
  std::optional<SetupCheckResult> setup_check_result{};
  // The joiner's landscape preview: the picture of the last passed check, the game-data store it and
  // the check were made with (a store opened, closed or replaced since discards both), and the
  // texture made from the picture with the digest of the Setup it shows.
  ReceivedTerrainPreview received_terrain_preview{};
  std::weak_ptr<const assets::AssetStore> preview_asset_store{};
  net::DigestRecord preview_texture_key{};
  std::optional<ui::TextureHandle> preview_texture{};
  std::optional<std::string> join_code{};
  // A private game waits for its join code from the lobby-service worker.
  bool join_code_waiting = false;
  std::optional<std::string> hosted_game_address{};
  bool hosted_game_private = false;
  std::uint8_t teams_allowed = 6;

  // The network game.
  network_host::NetworkGame game{};
  std::optional<platform::Duration> join_started_at{};
  std::optional<RenameRetry> rename_retry{};
  // The address of the game joined (after a relay join, a code or a listed row it is not the typed
  // field); empty outside a joined game.
  std::string join_target_text{};
  // A member's transport events not handled yet: after a message from the host that did not decode,
  // the rest of that frame's events wait for the next one, in order.
  std::vector<net::TransportEvent> held_lobby_events{};
  std::optional<std::vector<net::PeerId>> waiting_for_members{};
  std::vector<std::string> waiting_for_names{};
  std::vector<std::size_t> offered_own_teams{};
  std::vector<std::size_t> in_game_own_teams{};
  std::vector<std::vector<std::uint8_t>> held_other_teams{};
  // The user's team library as a team pool, in library order, which the front end keeps up to date
  // once a frame: the own teams of a player whose setup holds no team pool. None while the library
  // is empty or not loaded yet.
  std::optional<formats::TeamPool> library_team_pool{};
  // While a network series is between rounds, the between-round page's state: made after the first
  // round, kept from round to round, dropped when the player leaves, joins or hosts a game.
  std::optional<BetweenRoundState> between_round_page{};
  // The lobby pages' copy of the lobby's installed Setup.
  std::optional<SharedLobbySetup> lobby_setup_share{};
  // The shared replay of the last network match, saved and loaded from the Options tab.
  network_replay::SharedReplayDesktop shared_replay{};
  // The frontend sounds the tick asks for, in order (14: an own team entered the host's Setup; 12 and
  // 13: a player joined or left the local network), played and cleared by the desktop; at most 64.
  std::vector<std::uint8_t> frontend_sound_requests{};
};

// The record with its defaults: "enet://127.0.0.1:27215" to join, port "27215" to host, the
// default servers, the Internet tab, the local-network browser on 0.0.0.0 searching
// 255.255.255.255, the presence sent to 255.255.255.255 port 27219 and bound like the responder to
// 0.0.0.0 (ports 27219 and 27216), six teams allowed, and no game.
[[nodiscard]] MultiplayerState new_multiplayer_state();

// The player's settings as start-up read them: a connection of 2 opens the screen on the local
// network tab; a nation above 49 reads as none.
void apply_multiplayer_settings(MultiplayerState& state, std::string_view player_name,
                                std::uint8_t connection, std::uint8_t nation);

// The nation announced with a join request or a hosted lobby: 1 to 49, anything else none.
[[nodiscard]] std::uint8_t announced_nation(std::uint8_t nation);

// The servers in force; the servers dialog's drafts are dropped.
void apply_multiplayer_servers(MultiplayerState& state, std::string lobby_service, std::string relay);

// After the servers changed: the lobby service's games and rooms are forgotten and listed afresh.
void forget_lobby_listing(MultiplayerState& state);

[[nodiscard]] NetworkGameState network_game_state(const MultiplayerState& state);

// The landscape preview and the Setup check follow the game-data store: another store than the one
// they were made with (a folder chosen, closed or opened since) discards the picture, its texture,
// the running check and its outcome, so that the Setup is checked again with the store now open.
void follow_preview_asset_store(MultiplayerState& state, const std::shared_ptr<const assets::AssetStore>& store);

}  // namespace zk::multiplayer
