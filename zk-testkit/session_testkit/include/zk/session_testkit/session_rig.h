// A network game played whole on one test clock: a host, its members and its watchers, each machine
// with its own session around its own transport of the in-memory network and its own freshly
// prepared match. The host offers its configuration to everyone; then every simulated frame (20 ms)
// runs every machine's receive pump once and lets every participant that has a running match make
// its entry for the tick it announces next (and for a few ticks beyond with an entry lead), the host making
// the entries of the teams it took over and distributing what is ready, as its match step does. An entry
// carries the gameplay inputs that the rig's scripts give for the participant's own team's turn, or none
// without scripts. Every applied tick and every other event is kept per machine.
//
// The same game runs over transports opened outside the rig (real sockets on 127.0.0.1): then the
// steady clock is the sessions' time, a frame is one round of pumping that waits a millisecond for
// the network, and every play is bounded in wall-clock time. A machine there can lose its transport
// without a word and come back on a new one with its resume token.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_session/network_session.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"
#include "zk/session_testkit/gameplay_script.h"

namespace zk::session_testkit {

// A freshly prepared match of the game's Setup, as every machine prepares its own; also every
// machine's rebuild source, asked on the recovery worker, so it must be safe to call from there.
using MatchFactory = std::function<network_session::PreparedLockstepMatch()>;

struct RigSettings {
  net_testkit::SimulatedSettings network;
  std::uint8_t input_delay = 0;
  std::size_t members = 2;   // besides the host; each plays one team
  std::size_t watchers = 1;  // spectators: no members of the game
  // The gameplay scripts by team, team 1 first (participant i + 1 plays team i + 1); none: empty
  // entries only.
  std::vector<GameplayScript> scripts;
  // Participants make their entries up to this many ticks beyond the tick they announce next, so
  // that a slow network keeps a few ticks in flight; with the input delay at most the entry window.
  std::uint8_t entry_lead = 0;
  // Over outside transports: the longest a play may go on without any machine applying a tick or
  // queueing an event; a play that keeps moving on a slow machine ends at twice this.
  std::chrono::milliseconds real_time_limit{60'000};
  net::SessionRef session{{0x51, 0x9E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1};
};

struct RigMachine {
  std::shared_ptr<network_transport::TransportCell> cell;
  // Over outside transports: the cell's transport, which the rig keeps sending between the steps of
  // the other machines.
  net::Transport* link = nullptr;
  std::optional<network_session::NetworkSession> session;
  std::vector<network_session::AppliedTick> ticks;    // every `TickApplied`, in order
  std::vector<network_session::SessionEvent> events;  // every other event, in order
  std::optional<std::uint64_t> last_entry_tick;       // participants: the newest tick it made an entry for
  ScriptedTurns script;                               // participants: the submission of the scripts
  bool watcher = false;
  bool gone = false;       // closed its transport: no longer pumped
  bool rejoining = false;  // on a new transport that is not yet admitted: no session yet
  // Why the new transport ended before the host admitted it; the machine is then gone again.
  std::optional<std::string> rejoin_ended;
  bool held = false;             // not pumped for now: what reaches it waits in its transport
  bool awaits_catch_up = false;  // a watcher that joined the running match: the host owes it its catch-up
};

inline constexpr std::uint64_t kRigFrameMillis = 20;

class SessionRig {
 public:
  // Machine 0 is the host, then the members, then the watchers. The controllers of the factory's
  // checked values must be one human team per participant.
  [[nodiscard]] static std::expected<std::unique_ptr<SessionRig>, std::string> open(MatchFactory factory,
                                                                                    RigSettings settings);

  // The same over transports opened outside the rig and already admitted: the host's first, then
  // the members' in participant order (2, 3, ...), then the watchers'.
  [[nodiscard]] static std::expected<std::unique_ptr<SessionRig>, std::string> open_connected(
      MatchFactory factory, RigSettings settings, std::vector<std::unique_ptr<net::Transport>> transports);

  // One frame; the first failure, with the machine it happened on.
  [[nodiscard]] std::expected<void, std::string> frame();
  // The machine closes its whole transport, as when its program ends, and is no longer pumped.
  void drop(std::size_t machine);
  // The machine's session and transport are gone at once, without a word to anyone, as when its
  // program is killed or its network cable pulled.
  void reset(std::size_t machine);
  // The machine comes back on a new transport (a resumed connection): once the transport is
  // admitted, a new session waits for the host's catch-up and rebuilds its match from it. Its
  // script goes on where it was. A transport that ends before its admission leaves the machine gone
  // again, `rejoin_ended` saying why.
  void rejoin(std::size_t machine, std::unique_ptr<net::Transport> transport);
  // A watcher joins the running match on the in-memory network; its machine's index. Once both
  // sides know of its connection the host sends it the catch-up, as the lobby does for a watcher
  // admitted into a running match, and the watcher rebuilds its match from it.
  [[nodiscard]] std::size_t join_watcher();
  // While held the machine is not pumped, as when its program stalls; what reaches it waits.
  void hold(std::size_t machine, bool held) { machines_.at(machine).held = held; }
  // Frames until every machine's session is concluded, at most `max_frames`; whether they all are.
  [[nodiscard]] std::expected<bool, std::string> play(std::size_t max_frames);
  // Frames until every machine applied `ticks` ticks, at most `max_frames`; whether they all did.
  [[nodiscard]] std::expected<bool, std::string> play_ticks(std::uint64_t ticks, std::size_t max_frames);

  [[nodiscard]] std::vector<RigMachine>& machines() noexcept { return machines_; }
  [[nodiscard]] const net::SessionConfig& configuration() const noexcept { return config_; }
  // The test clock of the in-memory network.
  [[nodiscard]] platform::ManualClock& clock() noexcept { return clock_; }

 private:
  SessionRig(MatchFactory factory, RigSettings settings, bool connected);
  [[nodiscard]] std::expected<void, std::string> start();
  [[nodiscard]] std::expected<void, std::string> admit_rejoined(std::size_t index);
  // Over outside transports: whether the play has stood still for the real-time limit, or gone on
  // for twice it, since `started`; `progress` is what the last call saw.
  [[nodiscard]] bool past_deadline(std::chrono::steady_clock::time_point started, std::size_t& progress,
                                   std::chrono::steady_clock::time_point& moved) const;
  void keep_links_alive();
  [[nodiscard]] std::expected<void, std::string> make_entries(RigMachine& machine);
  [[nodiscard]] std::expected<void, std::string> distribute(RigMachine& machine);
  [[nodiscard]] std::expected<void, std::string> send_catch_ups();

  MatchFactory factory_;
  RigSettings settings_;
  bool connected_ = false;
  platform::ManualClock clock_;
  platform::SteadyMonotonicClock steady_;
  const platform::MonotonicClock* time_ = &clock_;  // the sessions' clock
  net_testkit::SimulatedNetwork network_;
  net::SessionConfig config_;
  std::vector<RigMachine> machines_;
};

// Why a connection ended, in words, for a failure message.
[[nodiscard]] std::string connection_end_text(const net::DisconnectReason& reason);

// Whether every machine that applied a tick has the same snapshot and chained digest for it as
// every other; the first tick where two differ otherwise.
[[nodiscard]] std::optional<std::uint64_t> first_disagreeing_tick(const std::vector<RigMachine>& machines);

}  // namespace zk::session_testkit
