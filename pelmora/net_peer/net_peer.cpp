// zk_net_peer: one machine of a network match per process, for the tests that play a whole match
// between real programs over loopback. Headless: no window, no audio device, the steady clock and
// 60 frames a second. The host waits for its joiners and starts the session the way the session test
// kit's rig does; every machine then plays through a network match runtime, submitting its own
// team's script through the action gate on its own turns.
//
//   zk_net_peer (--host PORT | --join enet://127.0.0.1:PORT) --game-folder DIR --script FILE
//               --players N --input-delay D --digest-log FILE --replay-out FILE --deadline-seconds S
//   zk_net_peer --lobby (--host PORT | --join enet://127.0.0.1:PORT) --game-folder DIR --players N
//               --digest-log FILE --deadline-seconds S
//
// With --lobby the machine plays through the desktop's multiplayer tick instead (lobby_peer.h): the
// host hosts its game, the joiners join it, and the network match starts from the lobby.
//
// The digest log has one line per applied tick: the tick, the snapshot digest and the chained digest
// in hexadecimal. Exit 0 after the match with its shared replay written, 1 with a failure's sentence
// on the error stream, 2 at the deadline. Built with the tests only, never installed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "lobby_peer.h"
#include "players_draft.h"
#include "preparation_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/enet_transport/enet_transport.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"
#include "zk/replay/runtime_recording.h"
#include "zk/replay/shared_replay.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/session_protocol/receive_pump.h"
#include "zk/session_testkit/gameplay_script.h"
#include "zk/testkit/game_folder.h"
#include "zk/view_assembly/running_match.h"

namespace {

using namespace zk;

// Also the exit code for a command line that can't be parsed.
constexpr int kSessionFailed = 1;
constexpr int kDeadlinePassed = 2;
// Each process builds the match Setup for itself, so the seed has to be the same constant on every
// machine for their matches to agree.
constexpr std::uint32_t kSeed = 0x5EED;
constexpr std::string_view kJoinScheme = "enet://";
// Used by the host when it builds the session configuration; joiners wait for that configuration
// to arrive over the transport.
const net::SessionRef kSession{{0x51, 0x9E, 0x10, 0x0B, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
constexpr auto kFrame = std::chrono::microseconds(16'667);

// Printed after the error on the error stream for a bad command line, and on standard output for
// --help.
constexpr std::string_view kUsage =
    "Usage: zk_net_peer (--host PORT | --join enet://127.0.0.1:PORT) --game-folder DIR --script FILE\n"
    "                   --players N --input-delay D --digest-log FILE --replay-out FILE\n"
    "                   --deadline-seconds S\n"
    "       zk_net_peer --lobby (--host PORT | --join enet://127.0.0.1:PORT) --game-folder DIR\n"
    "                   --players N --digest-log FILE --deadline-seconds S\n"
    "One machine of a network match over loopback, headless. Exit 0 after the match, 1 with a\n"
    "failure's sentence on the error stream, 2 at the deadline.\n";

// After a successful parse exactly one of host_port and join is set, except with help, which
// returns before that check. An empty script means this machine submits no actions. The lobby run
// takes no script, input delay or replay path.
struct Options {
  bool help = false;
  std::optional<std::uint16_t> host_port;
  std::optional<platform::SocketAddress> join;
  std::string game_folder;
  std::string script;
  std::size_t players = 2;
  std::uint8_t input_delay = 0;
  std::string digest_log;
  std::string replay_out;
  std::uint32_t deadline_seconds = 120;
  bool lobby = false;
};

// Reads plain decimal digits; a sign, a space or an empty text is refused. At most 10 characters
// are taken, so the value stays below 10,000,000,000 and can't overflow 64 bits, and the limit can
// be checked once after the loop. With a limit of 65535, "4000" gives 4000 and "70000" is too
// large.
std::expected<std::uint64_t, std::string> number(std::string_view text, std::uint64_t most) {
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 10) return std::unexpected("not a number: " + std::string(text));
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected("not a number: " + std::string(text));
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > most) return std::unexpected("too large: " + std::string(text));
  return value;
}

// Flags without a value are handled first; every other flag uses up the argument after it. A
// repeated flag replaces its earlier value. The checks on combinations come after the loop, so the
// order of the flags doesn't matter to them.
std::expected<Options, std::string> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--lobby") {
      options.lobby = true;
      continue;
    }
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      // Returns at once, so the required options may be absent from the result; the caller must
      // look at help before using anything else.
      return options;
    }
    // Tested before the index moves on, so a flag at the very end can't read past the arguments.
    if (i + 1 >= argc) return std::unexpected("no value for " + std::string(flag));
    const std::string_view value = argv[++i];
    if (flag == "--host") {
      auto port = number(value, 65535);
      if (!port) return std::unexpected(port.error());
      options.host_port = static_cast<std::uint16_t>(*port);
    } else if (flag == "--join") {
      if (!value.starts_with(kJoinScheme))
        return std::unexpected("not an enet:// address: " + std::string(value));
      options.join = platform::parse_socket_address(value.substr(kJoinScheme.size()));
      if (!options.join || !(options.join->ip == platform::IpAddress::loopback_v4()))
        return std::unexpected("not a loopback address: " + std::string(value));
    } else if (flag == "--game-folder") {
      options.game_folder = value;
    } else if (flag == "--script") {
      options.script = value;
    } else if (flag == "--players") {
      auto players = number(value, 3);
      // number() enforces the upper limit of 3 and this line the lower one of 2. A larger limit
      // would also need more teams in the Setup that open_game fills in.
      if (!players || *players < 2) return std::unexpected("two or three players");
      options.players = *players;
    } else if (flag == "--input-delay") {
      auto delay = number(value, 8);
      if (!delay) return std::unexpected(delay.error());
      // The limit of 8 makes the narrowing cast lossless.
      options.input_delay = static_cast<std::uint8_t>(*delay);
    } else if (flag == "--digest-log") {
      options.digest_log = value;
    } else if (flag == "--replay-out") {
      options.replay_out = value;
    } else if (flag == "--deadline-seconds") {
      auto seconds = number(value, 3600);
      if (!seconds) return std::unexpected(seconds.error());
      options.deadline_seconds = static_cast<std::uint32_t>(*seconds);
    } else {
      return std::unexpected("unknown option " + std::string(flag));
    }
  }
  // Equal means both were given or neither was; a machine is either the host or a joiner.
  if (options.host_port.has_value() == options.join.has_value()) return std::unexpected("--host or --join");
  if (options.game_folder.empty() || options.digest_log.empty())
    return std::unexpected("--game-folder and --digest-log are needed");
  // The lobby run writes a digest log but no replay, so it doesn't need this path.
  if (!options.lobby && options.replay_out.empty()) return std::unexpected("--replay-out is needed");
  return options;
}

using net_peer::PlayersDraft;

// The landscape is always a file of the game folder here.
class NoTerrain final : public network_lobby::TerrainRegeneration {
 public:
  [[nodiscard]] std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>
  regenerate_terrain(const network_lobby::TerrainRecord&, const assets::AssetStore&) const override {
    return std::unexpected(std::string("this game makes no terrain"));
  }
};

// What every match of this process is built from, plus the recordings of those matches. Sessions
// keep a reference to it through their rebuild source, and runtimes keep plain pointers to its
// recordings, so it must outlive both.
struct Game {
  std::shared_ptr<const assets::AssetStore> store;
  PlayersDraft draft;
  NoTerrain terrain;
  network_lobby::NetworkSetup setup;
  // Held while a recording is added to the list, not during the longer work of preparing the
  // match.
  std::mutex recordings_mutex;
  // Held by pointer so that a recording keeps its address when the vector grows; the match's
  // recorder service points straight at it.
  std::vector<std::unique_ptr<replay::RuntimeReplayRecording>> recordings;

  explicit Game(std::size_t players) : draft(players) {}

  [[nodiscard]] network_start::NetworkMatchServices services() const { return {draft, terrain}; }

  // A freshly prepared match of the Setup that records its admitted commands.
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> match() {
    auto started = network_start::start_network_match(setup, store, services());
    if (!started) return std::unexpected(started.error());
    runtime::MatchRuntimeState& state = started->runtime->state();
    // Taken from the freshly built engine, before any tick has been played.
    auto header = replay::project_configuration_fields(*state.engine);
    if (!header) return std::unexpected(std::string("the match has no replay header"));
    // A shared replay keeps no snapshots: the recording's grid is never reached.
    auto recording = replay::RuntimeReplayRecording::create(*header, std::uint64_t{1} << 40);
    if (!recording) return std::unexpected(std::string("the match cannot be recorded"));
    // Set before the match is handed on, so that recording covers it from its start. Moving the
    // owning pointer into the list below leaves the recording itself where it is, so this pointer
    // stays valid.
    state.services.recorder = recording->get();
    {
      const std::lock_guard lock(recordings_mutex);
      recordings.push_back(std::move(*recording));
    }
    return network_session::prepared_lockstep_match(std::move(*started), setup);
  }
};

// Lets the session ask for a new match in place of its current one. Each rebuild goes through
// Game::match, so it starts from the same Setup and gets a recording of its own, while earlier
// recordings stay in the list.
class GameRebuild final : public network_session::SessionRebuildSource {
 public:
  explicit GameRebuild(Game& game) : game_(game) {}
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> rebuild_match_runtime()
      const override {
    return game_.match();
  }

 private:
  Game& game_;
};

// Hashes the whole content of one asset, so the Setup names a file by its bytes as well as by its
// path.
std::expected<network_lobby::SetupDigest, std::string> digest_of(const assets::AssetStore& store,
                                                                 std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(file.error().message());
  return base::sha256(file->bytes);
}

// Fills in the Setup locally instead of receiving it from the host. Apart from the digests, which
// come from this machine's game folder, it depends on constants and the player count, so every
// process must be started with the same player count and the same game files.
std::expected<void, std::string> open_game(Game& game, const Options& options) {
  auto built = assets::build_asset_index(options.game_folder, assets::standard_asset_source_limits());
  if (!built) return std::unexpected(built.error().message());
  game.store = std::make_shared<const assets::AssetStore>(std::move(*built));
  network_lobby::NetworkSetup& setup = game.setup;
  setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
  // Two players give 0, 1 and then -1 in the other four places; three players give 0, 1, 2 and
  // three times -1.
  setup.team_selection = {0, 1, options.players > 2 ? 2 : -1, -1, -1, -1};
  setup.seed = kSeed;
  setup.seed_present = true;
  setup.landscape_path = std::string(testkit::kMatchLandscape);
  setup.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
  auto landscape = digest_of(*game.store, testkit::kMatchLandscape);
  if (!landscape) return std::unexpected(landscape.error());
  setup.landscape_digest = *landscape;
  auto sprites = digest_of(*game.store, testkit::kMatchSpriteArchive);
  if (!sprites) return std::unexpected(sprites.error());
  setup.sprite_archive_digest = *sprites;
  return {};
}

// Asks for one byte more than the limit, which tells a file that just fits from one that is too
// large without reading all of a huge file. Reaching the end early is normal here: gcount gives
// the true length, and an empty file gives an empty text.
std::expected<std::string, std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path);
  std::string text;
  text.resize(session_testkit::kMaxScriptBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > session_testkit::kMaxScriptBytes) return std::unexpected(path + " is too large");
  return text;
}

// Written beside the file and moved over it once complete.
std::expected<void, std::string> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Staying in the same folder keeps the rename within one file system, so it can replace the
  // target in one step and a reader doesn't see a half-written replay.
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return std::unexpected("cannot write " + temporary);
  }
  std::error_code error;
  // The overload with an error code reports a failure through the return value instead of
  // throwing.
  std::filesystem::rename(temporary, path, error);
  if (error) return std::unexpected("cannot replace " + path + ": " + error.message());
  return {};
}

// Writes two digits per byte, high half first: 0xA7 gives 10 and 7, so "a7".
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

using Deadline = std::chrono::steady_clock::time_point;

// Carries the exit code along with the sentence, so that a passed deadline can be told from other
// failures at the end of run.
struct Failure {
  int code = kSessionFailed;
  std::string text;
};

// Returns a transport whose players are in place: the host waits until enough joiners have
// connected, a joiner until it has been given its own id. Both wait by polling with a short sleep
// and give up at the run's shared deadline.
std::expected<std::unique_ptr<net::Transport>, Failure> connect(const Options& options, Deadline deadline) {
  net::TransportConfig config;
  // The host itself takes one of the player places.
  config.joiner_limit = options.players - 1;
  std::vector<net::TransportEvent> events;
  if (options.host_port) {
    auto host = enet_transport::host_on_udp({platform::IpAddress::loopback_v4(), *options.host_port}, config);
    if (!host) return std::unexpected(Failure{kSessionFailed, host.error().message()});
    // Every joiner admitted.
    std::size_t admitted = 0;
    // The added 1 is the host. With three players the loop runs at 0 and 1 admitted joiners and
    // stops at 2.
    while (admitted + 1 < options.players) {
      if (std::chrono::steady_clock::now() >= deadline)
        return std::unexpected(Failure{kDeadlinePassed, "no joiners"});
      if (auto polled = (*host)->poll(events); !polled)
        return std::unexpected(Failure{kSessionFailed, polled.error().message()});
      for (const net::TransportEvent& event : events)
        if (std::holds_alternative<net::TransportConnected>(event)) ++admitted;
      // The same vector is used for every poll, so it is emptied to keep a connection from being
      // counted twice.
      events.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::unique_ptr<net::Transport>(std::move(*host));
  }
  // Port 0 lets the system choose a free local port, so several joiners can run on one machine.
  auto socket = enet_transport::EnetSocket::open({platform::IpAddress::loopback_v4(), 0}, 1);
  if (!socket) return std::unexpected(Failure{kSessionFailed, socket.error().message()});
  auto joiner =
      enet_transport::connect_enet_client(std::move(*socket), *options.join, std::nullopt, config, nullptr);
  if (!joiner) return std::unexpected(Failure{kSessionFailed, joiner.error().message()});
  // One event at a time: the host's first messages can come with the admission, or before it on
  // their own lane, and must stay in the transport for the session rather than be dropped here.
  while (!(*joiner)->local_peer()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return std::unexpected(Failure{kDeadlinePassed, "not admitted"});
    if (auto polled = (*joiner)->poll(events, 1); !polled)
      return std::unexpected(Failure{kSessionFailed, polled.error().message()});
    events.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::unique_ptr<net::Transport>(std::move(*joiner));
}

// This machine's session: the host's starting with its configuration on its way, a joiner's waiting
// for it.
std::expected<network_session::NetworkSession, Failure> open_session(
    Game& game, const Options& options, std::unique_ptr<net::Transport> transport) {
  // Every failure while opening the session has the same exit code, so the steps below supply the
  // sentence alone.
  const auto fail = [](std::string text) {
    return std::unexpected(Failure{kSessionFailed, std::move(text)});
  };
  auto cell = network_transport::make_transport_cell(std::move(transport));
  network_session::NetworkSessionStart start;
  // Ids run from 1 to the player count, the same range that run checks this machine's own id
  // against.
  for (std::size_t i = 1; i <= options.players; ++i)
    start.members.push_back(net::PeerId{static_cast<std::uint32_t>(i)});
  start.rebuild_source = std::make_unique<GameRebuild>(game);
  std::optional<net::SessionConfig> hosted_config;
  // Both roles prepare their match here. The host needs it to build the configuration, and a
  // joiner holds it while it waits for that configuration.
  auto prepared = game.match();
  if (!prepared) return fail(prepared.error());
  if (options.host_port) {
    network_session::SessionInputs inputs;
    inputs.participants = start.members;
    // Controllers are added in member order, one for each player, so the first team belongs to
    // peer 1, the second to peer 2 and so on.
    for (const net::PeerId peer : start.members)
      inputs.controllers.push_back(net::TeamController{net::TeamController::Kind::Player, peer, 0});
    inputs.session = kSession;
    inputs.input_delay = options.input_delay;
    // The configuration is built from the checked match first, because the next step moves that
    // match into the session core.
    auto config = network_session::build_session_config(inputs, prepared->checked);
    if (!config) return fail(config.error().message());
    auto core = network_session::start_member_session(std::move(*prepared), *config, net::kHostPeer);
    if (!core) return fail(core.error().message());
    // The host enters its own ready message straight into its state instead of getting it through
    // the transport.
    auto ready = network_session::make_session_ready(*core);
    if (!ready) return fail(ready.error().message());
    if (auto accepted = net::accept_ready(core->records.state, net::kHostPeer, *ready); !accepted)
      return fail(accepted.error().message());
    start.victories_required = config->match_parameter;
    start.stage = network_session::Starting{std::move(*core)};
    // A copy is kept because sending has to wait until the session has been opened and has an
    // endpoint.
    hosted_config = *config;
  } else {
    start.stage = network_session::Waiting{0, std::move(*prepared)};
  }
  auto opened = network_session::open_network_session(cell, std::move(start));
  if (!opened) return fail(net::transport_error_text(opened.error()));
  if (hosted_config) {
    // Stored in the session before it is sent, so the session already holds its configuration when
    // the first answer can arrive.
    opened->retained_configuration = *hosted_config;
    if (auto sent = network_session::send_session_message(opened->endpoint, std::nullopt, *hosted_config);
        !sent)
      return fail(net::transport_error_text(sent.error()));
  }
  return std::move(*opened);
}

// Takes one machine from its game files to a written replay. The order is fixed by what each step
// needs: Setup and script first, then the connection, which gives this machine its id, then the
// session, its runtime and the frame loop, and at the end the replay. Each failure prints its
// sentence and returns its code.
int run(const Options& options) {
  // One deadline covers connecting, waiting for the start and the match itself; it isn't renewed
  // between them.
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.deadline_seconds);
  const auto failed = [](const Failure& failure) {
    std::fprintf(stderr, "%s\n", failure.text.c_str());
    return failure.code;
  };
  // Declared ahead of the session and the runtime so that it is destroyed after them.
  Game game(options.players);
  if (auto opened = open_game(game, options); !opened) return failed({kSessionFailed, opened.error()});
  // Read and parsed before connecting, so a bad script ends this process before it joins the
  // others.
  std::optional<session_testkit::GameplayScript> mine;
  if (!options.script.empty()) {
    auto text = read_text(options.script);
    if (!text) return failed({kSessionFailed, text.error()});
    auto script = session_testkit::parse_gameplay_script(*text);
    if (!script) return failed({kSessionFailed, script.error()});
    mine = std::move(*script);
  }
  auto transport = connect(options, deadline);
  if (!transport) return failed(transport.error());
  // The id is used as an index below, so it must lie between 1 and the player count.
  const std::optional<net::PeerId> own = (*transport)->local_peer();
  if (!own || own->value < 1 || own->value > options.players)
    return failed({kSessionFailed, "no participant id"});
  // This machine's own team: the host plays team 1, joiner i team i + 1.
  std::vector<session_testkit::GameplayScript> scripts(options.players);
  // Ids start at 1 and the list at 0: peer 2 fills entry 1. The other entries stay empty, so this
  // process has nothing to submit for the other teams.
  if (mine) scripts[own->value - 1] = std::move(*mine);
  session_testkit::ScriptedTurns turns(std::move(scripts));

  auto session = open_session(game, options, std::move(*transport));
  if (!session) return failed(session.error());
  platform::SteadyMonotonicClock clock;
  // A joiner's core exists once the host's configuration arrived.
  while (network_session::session_core(*session) == nullptr) {
    if (std::chrono::steady_clock::now() >= deadline)
      return failed({kDeadlinePassed, "the match did not start"});
    // The configuration arrives through this pump, so the wait has to keep calling it rather than
    // just sleep.
    if (auto pumped = session_protocol::pump_network_transport(*session, clock); !pumped)
      return failed({kSessionFailed, net::transport_error_text(pumped.error())});
    // Reports a session that ended early at once, rather than leaving the loop to run on to the
    // deadline.
    if (std::holds_alternative<network_session::Concluded>(session->stage))
      return failed({kSessionFailed, "the session ended before its match started"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::ofstream log(options.digest_log, std::ios::trunc);
  if (!log) return failed({kSessionFailed, "cannot write " + options.digest_log});
  network_match::NetworkMatchRuntimeServices services;
  services.clock = &clock;
  services.asset_store = game.store;
  services.match_setup = game.setup;
  // The session is moved in here; from now on it is reached through runtime.session().
  network_match::NetworkMatchRuntime runtime(std::move(*session), std::move(services));
  std::optional<std::uint64_t> last_logged;
  auto next_frame = std::chrono::steady_clock::now();
  while (runtime.winning_team() == nullptr) {
    if (std::chrono::steady_clock::now() >= deadline)
      return failed({kDeadlinePassed, "the match did not end in time: " + runtime.status_line()});
    network_session::LockstepCore* core = network_session::session_core(runtime.session());
    // A script's inputs are submitted on this machine's own turns alone, and before the advance
    // below, so that the same frame can already take them up.
    if (core != nullptr && runtime.local_turn()) {
      if (const std::optional<net::ActorRef> actor = core->match->current_actor()) {
        // The number of free places in the pending queue. It is passed to the script so that it
        // can hold back inputs the queue has no place for in this frame.
        const std::size_t room = network_match::kMaxPendingActions - runtime.pending_actions().size();
        for (const replay::RecordedInput& input :
             turns.due(actor->team, actor->actor_stamp, core->match->engine_tick(), room))
          (void)runtime.gate_network_action(input);
      }
    }
    runtime::RepaintDeadline repaint;
    runtime.advance(repaint);
    // Fetched again because advancing can change the session's stage, which would leave the
    // earlier pointer out of date. Without a core the match can't go on, and the status line says
    // why.
    core = network_session::session_core(runtime.session());
    if (core == nullptr) return failed({kSessionFailed, runtime.status_line()});
    // Walks back from the newest record to the first one not yet logged, then writes forwards, so
    // each tick gets one line in rising order. With tick 41 logged last and records up to 44, it
    // steps back to 42 and writes 42, 43 and 44. Before the first line it goes back to the oldest
    // record.
    const std::deque<net::TickRecord>& records = core->records.tick_records;
    auto from = records.end();
    while (from != records.begin() && (!last_logged || std::prev(from)->tick > *last_logged)) --from;
    for (auto it = from; it != records.end(); ++it) {
      log << it->tick << ' ' << hex(it->snapshot_digest.bytes) << ' ' << hex(it->chained_digest.bytes)
          << '\n';
      last_logged = it->tick;
    }
    // Looked at after the log is written, so the ticks applied before a failure are still in it.
    // The match-over reason is not a failure; the loop then ends once a winning team is known.
    const std::uint8_t reason = network_match::end_reason(*runtime.cells());
    if (reason != network_session::kNoEndReason && reason != network_match::kMatchOverReason)
      return failed({kSessionFailed, runtime.status_line()});
    // Each wake-up time is counted from the previous one, not from now, so a late frame is made up
    // for: after a frame of 20 ms the next has about 13 ms left.
    next_frame += kFrame;
    std::this_thread::sleep_until(next_frame);
  }
  // Closing flushes what is still buffered, so the check after it also catches a write that fails
  // at the very end.
  log.close();
  if (!log) return failed({kSessionFailed, "cannot write " + options.digest_log});

  std::optional<network_replay::KeptSharedReplay> kept = network_match::take_shared_replay(*runtime.cells());
  // A finished match without a replay counts as a failure, since callers take exit code 0 to mean
  // that the replay was written.
  if (!kept) return failed({kSessionFailed, runtime.status_line()});
  // Gives the encoder's setup check the same services that built the matches of this run.
  const network_match::SetupMessageReplaySource source(game.services());
  auto bytes =
      replay::encode_shared_replay(kept->shared.setup_bytes, kept->shared.replay, kept->shared.result_tick,
                                   kept->shared.result_digest, network_replay::setup_message_check(source));
  if (!bytes) return failed({kSessionFailed, bytes.error().text()});
  // The last step that can fail, so 0 is returned once the file is in place.
  if (auto written = write_file(options.replay_out, *bytes); !written)
    return failed({kSessionFailed, written.error()});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    // The usage text is a string_view, so its length is passed along; printf takes that length as
    // an int.
    std::fprintf(stderr, "zk_net_peer: %s\n%.*s", options.error().c_str(), static_cast<int>(kUsage.size()),
                 kUsage.data());
    return kSessionFailed;
  }
  // Comes before the other options are used, because parse returns for help without checking them.
  if (options->help) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (options->lobby)
    return net_peer::run_lobby({.host_port = options->host_port,
                                .join = options->join,
                                .game_folder = options->game_folder,
                                .players = options->players,
                                .digest_log = options->digest_log,
                                .deadline_seconds = options->deadline_seconds});
  // Without --lobby the match is played straight through a network match runtime, with this
  // machine's script.
  return run(*options);
}
