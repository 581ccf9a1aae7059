// Network games between real desktops over loopback ENet for the tests: each machine a desktop
// state with its own copy of the preparation tests' game folder and the shell's rebuild of the
// host's Setup, its network match record, and a frame context for driving its running match. Every
// socket is on 127.0.0.1 with a port the system chooses; every wait is bounded in wall-clock time.
// The matches run on a manual clock that each frame moves by one tick's period.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loopback_lobby.h"
#include "preparation_fixture.h"
#include "zk/match_hosting/running_match.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/net/digest_record.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/platform/clock.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui_testkit/harness.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::multiplayer_tick::test {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;
using multiplayer::NetworkGameState;

inline constexpr std::uint32_t kFirstSeed = 4242;
// A turn input is given again at the earliest this many ticks later (a machine may play two teams).
inline constexpr std::uint64_t kSurrenderSpacing = 25;

// A team of the fixture's pool: its name and the names of its tumbets.
[[nodiscard]] testkit::TeamRecordContent fixture_team(const std::string& name, const std::string& bank);

// The digest a Setup names a file of the game data by.
[[nodiscard]] network_lobby::SetupDigest fixture_digest_of(const assets::AssetStore& store,
                                                           std::string_view path);

// A Setup of two fixture teams on the fixture's landscape, which the fixture's game data prepares.
[[nodiscard]] network_lobby::NetworkSetup fixture_match_setup(const assets::AssetStore& store);

// One machine: a desktop over its own copy of the fixture game folder, preparing network matches
// through the shell's rebuild of the host's Setup, with the tick's match start and a frame context.
struct DesktopMachine {
  testkit::GameFolder folder;
  std::unique_ptr<shell::DesktopState> desktop;
  std::unique_ptr<DesktopNetworkMatch> match;
  std::unique_ptr<ui_testkit::UiHarness> harness;
  match_hosting::MatchEndServices end;
  // The runtime this machine plays its turns in and the tick of its last turn-ending input.
  const network_match::NetworkMatchRuntime* surrendering = nullptr;
  std::optional<std::uint64_t> surrendered_at;

  // Replaces the frame below, as a desktop drawn by another owner runs it.
  std::function<void()> custom_frame;
  // What this machine plays on each of its own turns: a surrender, which ends the match quickly; a
  // skip of the turn, given as the player's Skip Go does, so that its team stays in the match but no
  // turn of its runs to its full time; or nothing (a watcher, or a player who lets the turn run out).
  enum class TurnPlay { kSurrender, kSkip, kNothing };
  TurnPlay turn_play = TurnPlay::kSurrender;
  // The digests of every tick its matches applied, by match seed and tick: the snapshot and the
  // chained digest.
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::pair<net::DigestRecord, net::DigestRecord>> digests;

  DesktopMachine(const std::string& name, const platform::MonotonicClock& clock);

  void open_game_data();

  [[nodiscard]] MultiplayerState& state();
  [[nodiscard]] network_match::NetworkMatchRuntime* runtime();
  // The name the running match gives the team that won it; none for a draw or before its end.
  [[nodiscard]] std::optional<std::string> round_winner();

  // The host's Setup of two pool teams (one reserved for nobody), the fixture's landscape and
  // sprite archive with this folder's digests, default options and playable weapons, and a seed.
  [[nodiscard]] network_lobby::NetworkSetup setup() const;
  // One frame as the desktop runs it: the tick with the match start, then the running match driven
  // (its audio let go, as the desktop does without an audio output). On each of its own turns the
  // machine plays its turn input through the runtime's gameplay action, the way a player's input
  // reaches the match, again after a while if the turn goes on.
  void frame();
};

class NetworkDesktops {
 public:
  platform::ManualClock clock;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<DesktopMachine>> machines;

  DesktopMachine& host() { return *machines.at(0); }
  DesktopMachine& member() { return *machines.at(1); }

  // What the machines have come to: the ticks they applied, their pages and their status lines.
  [[nodiscard]] std::string progress() const;

  // Frames of every machine until `done`, as long as a machine applied a tick or changed its page or
  // status line within the last `bound` of wall-clock time, and for at most twice `bound`: a loaded
  // machine plays slower but goes on, a stalled play stands still. The match clock moves by one tick
  // each frame.
  bool frames_until(const std::function<bool()>& done, std::chrono::seconds bound = 60s);

  // The host ("Hostess") and one member ("Guest"), unless the test made its own.
  void add_machines();

  // The host's request of its two-team Setup.
  [[nodiscard]] multiplayer::HostRequest two_team_request();

  // The host and its member over loopback, both ready in the host's two-team game with the door
  // closed.
  void meet();

  // The host opens its game with `request` and the member joins and receives the lobby and Setup.
  void join(const multiplayer::HostRequest& request);

  void get_ready();

  void go();

  bool all_running();

  // Every machine leaves its game and its room; then the workers their lobbies started (a host's
  // trial of its members' teams, which a round's end may have begun, a room's advertiser) are waited
  // for, so that none outlives the test.
  void leave_all();
};

}  // namespace zk::multiplayer_tick::test
