// One machine of a network game through the desktop's multiplayer tick.
#include "lobby_peer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/net_testkit/loopback_port.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/network_session.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::net_peer {
namespace {

constexpr int kFailed = 1;
constexpr int kDeadlinePassed = 2;
constexpr std::uint32_t kLobbySeed = 0x10BB;
constexpr std::uint8_t kSurrender = 15;
// A surrender is given again at the earliest this many ticks later (a machine may play two teams).
constexpr std::uint64_t kSurrenderSpacing = 25;
constexpr auto kFrame = std::chrono::milliseconds(4);

int failed(int code, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return code;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The host's Setup: one team per player from a pool of its own, the fixture's landscape and sprite
// archive by this folder's digests, the default options and the playable weapons, and a seed.
std::expected<network_lobby::NetworkSetup, std::string> lobby_setup(const assets::AssetStore& store,
                                                                    std::size_t players) {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {2, 2, 0, 0, 0, 0, 0, 0, 3};
  std::vector<testkit::TeamRecordContent> teams;
  for (std::size_t team = 0; team < players; ++team) {
    testkit::TeamRecordContent content;
    content.name = fmt::format("Team {}", team + 1);
    for (std::size_t m = 0; m < content.tumbets.size(); ++m)
      content.tumbets[m] = fmt::format("T{}-{}", team + 1, m + 1);
    teams.push_back(content);
    setup.team_selection[team] = static_cast<std::int32_t>(team);
    setup.team_settings[team] = 2;
  }
  setup.team_pool = testkit::write_team_pool(teams);
  setup.options_file = testkit::write_default_option_scheme();
  setup.weapons_file = testkit::write_playable_weapon_scheme();
  setup.seed = kLobbySeed;
  setup.seed_present = true;
  setup.landscape_path = std::string(testkit::kMatchLandscape);
  setup.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
  for (const auto& [path, digest] : {std::pair{testkit::kMatchLandscape, &setup.landscape_digest},
                                     std::pair{testkit::kMatchSpriteArchive, &setup.sprite_archive_digest}}) {
    auto file = assets::read_asset_file(store, path);
    if (!file) return std::unexpected(file.error().message());
    *digest = base::sha256(file->bytes);
  }
  return setup;
}

// The port this program holds on 127.0.0.1 for its whole run (UDP and a TCP socket that never
// listens): its lobby and relay servers, its local network search and its presence all point there,
// so nothing it sends reaches another program and a connection to its servers is refused at once.
const std::expected<net_testkit::HeldLoopbackPort, std::string>& quiet_port() {
  static const std::expected<net_testkit::HeldLoopbackPort, std::string> held =
      net_testkit::HeldLoopbackPort::open();
  return held;
}

// A multiplayer state that reaches nothing beyond 127.0.0.1, or the reason there is no port to keep
// it quiet on.
std::expected<multiplayer::MultiplayerState, std::string> lobby_state(std::string name) {
  const auto& quiet = quiet_port();
  if (!quiet) return std::unexpected(quiet.error());
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  const platform::SocketAddress loopback{platform::IpAddress::loopback_v4(), 0};
  state.player_name = std::move(name);
  state.lobby_service_text = quiet->text();
  state.relay_server_text = quiet->text();
  state.lan_responder_bind = loopback;
  state.lan_presence_bind = loopback;
  state.lan_presence_targets = {quiet->address()};
  state.drafts.lan_search_text = quiet->text();
  state.drafts.lan_interface_text = "127.0.0.1";
  state.local_ip_text = "127.0.0.1";
  state.game_bind_address = platform::IpAddress::loopback_v4();
  return state;
}

// The revision this machine last got ready for, once every player is in and the Setup is held.
std::optional<std::uint32_t> ready_revision(const multiplayer::MultiplayerState& state, std::size_t players) {
  if (state.game.online != network_host::OnlineState::LobbyOpen) return std::nullopt;
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    if (host->members.size() != players || !host->setup) return std::nullopt;
    return host->revision;
  }
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr || !member->view || !member->setup || member->view->members.size() != players ||
      member->setup_digest != member->view->setup_digest)
    return std::nullopt;
  return member->view->revision;
}

}  // namespace

int run_lobby(const LobbyOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.deadline_seconds);
  auto built = assets::build_asset_index(options.game_folder, assets::standard_asset_source_limits());
  if (!built) return failed(kFailed, built.error().message());
  auto store = std::make_shared<const assets::AssetStore>(std::move(*built));

  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  desktop->use_indexed_game_data(store, options.game_folder);
  desktop->set_session_setup_rebuild(std::make_shared<const hotseat::ShellSessionSetupRebuild>());
  multiplayer::MultiplayerState& state = desktop->own_multiplayer_state();
  const bool hosting = options.host_port.has_value();
  auto quiet_state = lobby_state(hosting ? std::string("Hostess") : fmt::format("Guest{}", ::getpid()));
  if (!quiet_state) return failed(kFailed, quiet_state.error());
  state = std::move(*quiet_state);
  network_host::MultiplayerDesktop& lobby_desktop = desktop->multiplayer_desktop();

  if (hosting) {
    auto setup = lobby_setup(*store, options.players);
    if (!setup) return failed(kFailed, setup.error());
    multiplayer::HostRequest request;
    request.room_setup = std::move(*setup);
    request.teams.assign(options.players, network_host::SetupTeamEntry{0, 0});
    request.port = *options.host_port;
    if (auto refused = multiplayer::host_network_game(state, lobby_desktop, std::move(request)))
      return failed(kFailed, *refused);
    if (auto refused = multiplayer::set_room_door(state, true)) return failed(kFailed, *refused);
  } else if (auto refused = multiplayer::join_game_by_address(
                 state, lobby_desktop, fmt::format("enet://127.0.0.1:{}", options.join->port))) {
    return failed(kFailed, *refused);
  }

  std::ofstream log(options.digest_log, std::ios::trunc);
  if (!log) return failed(kFailed, "cannot write " + options.digest_log);
  multiplayer_tick::DesktopNetworkMatch match;
  std::optional<std::uint32_t> readied;
  bool started = false;
  std::optional<std::uint64_t> last_logged;
  std::optional<std::uint64_t> surrendered_at;
  network_host::LobbyPageFields page;
  auto next_frame = std::chrono::steady_clock::now();
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline)
      return failed(kDeadlinePassed, "the game did not end in time: " + state.status_text);
    if (match.frame(*desktop) == multiplayer_tick::TickOutcome::Ended)
      return failed(kFailed, "the game ended: " + state.status_text);

    // The lobby: ready for each revision once everyone is in; the host then closes its door and
    // presses Go! (which waits until every player is ready).
    if (const std::optional<std::uint32_t> revision = ready_revision(state, options.players);
        revision && revision != readied) {
      network_host::apply_lobby_actions(state.game, lobby_desktop, network_host::LobbyActions{.ready = true},
                                        page);
      readied = revision;
    }
    if (auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby);
        host != nullptr && !started && state.game.online == network_host::OnlineState::LobbyOpen &&
        host->members.size() == options.players &&
        std::all_of(host->members.begin(), host->members.end(),
                    [](const net::LobbyMember& m) { return m.ready; })) {
      if (host->door_open) (void)multiplayer::set_room_door(state, false);
      started = !network_host::start_network_match(state.game, lobby_desktop).has_value();
    }

    // The running match: surrenders on this machine's turns, driven as the desktop drives it.
    auto* runtime = dynamic_cast<network_match::NetworkMatchRuntime*>(desktop->match_runtime());
    if (runtime != nullptr && match.running(*desktop)) {
      const std::uint64_t tick = runtime->world_tick().value_or(0);
      if (tick > 0 && runtime->local_turn() && runtime->pending_actions().empty() &&
          (!surrendered_at || tick >= *surrendered_at + kSurrenderSpacing) &&
          runtime->gate_network_action(replay::RecordedInput{kSurrender, 0, {}}))
        surrendered_at = tick;
      runtime::RepaintDeadline repaint;
      runtime->advance(repaint);
      if (const network_session::LockstepCore* core = network_session::session_core(runtime->session())) {
        const std::deque<net::TickRecord>& records = core->records.tick_records;
        auto from = records.end();
        while (from != records.begin() && (!last_logged || std::prev(from)->tick > *last_logged)) --from;
        for (auto it = from; it != records.end(); ++it) {
          log << it->tick << ' ' << hex(it->snapshot_digest.bytes) << ' ' << hex(it->chained_digest.bytes)
              << '\n';
          last_logged = it->tick;
        }
      }
      if (runtime->winning_team() != nullptr) break;
    }
    next_frame += kFrame;
    std::this_thread::sleep_until(next_frame);
  }
  log.close();
  if (!log) return failed(kFailed, "cannot write " + options.digest_log);
  // The others finish their match too before this machine leaves.
  const auto linger = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < linger) {
    (void)match.frame(*desktop);
    if (auto* runtime = dynamic_cast<network_match::NetworkMatchRuntime*>(desktop->match_runtime())) {
      runtime::RepaintDeadline repaint;
      runtime->advance(repaint);
    }
    std::this_thread::sleep_for(kFrame);
  }
  multiplayer::leave_network_session(state);
  return 0;
}

}  // namespace zk::net_peer
