// Whole network matches played by network match runtimes in one process, as the desktop plays
// them: the session rig opens the game over the in-memory network (seeded delays, jitter and
// retransmissions) and starts every machine's session; then each machine's session moves into its
// runtime, and every frame of one test clock (16 ms) each machine submits its own team's scripted
// inputs through its action gate on its own turn, runs `advance`, and presents its frame on a
// headless UI frame. Every machine notes each applied tick's digests and every status line it showed.
//
// The same match plays over real ENet on 127.0.0.1, each member behind a link that spoils its
// traffic: then the steady clock is the runtimes' time, a frame (advance only, nothing drawn) ends
// with a millisecond's wait for the network, and a play is bounded in wall-clock time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network_match_fixture.h"
#include "zk/net/digest_record.h"
#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/platform/clock.h"
#include "zk/session_testkit/enet_loopback.h"
#include "zk/session_testkit/gameplay_script.h"
#include "zk/ui_testkit/harness.h"

namespace zk::network_match::test {

inline constexpr platform::Duration kLoopbackFrame = platform::Duration::from_millis(16);
// The scripts end the match well within this many ticks.
inline constexpr std::uint64_t kLoopbackTickBound = 3000;
// Behind faulty links an entry can come after its turn is over and be refused, and that turn then runs
// to its time limit, so over ENet the match may need more ticks, as many more as the load delays.
inline constexpr std::uint64_t kLoopbackEnetTickBound = 2 * kLoopbackTickBound;

struct LoopbackSettings {
  std::size_t members = 1;   // besides the host; each plays one team
  std::size_t watchers = 0;  // they play no team
  std::uint8_t input_delay = 0;
  // 40 ms ± 30 ms each way, a tenth of the unreliable lane's datagrams lost; seeded.
  net_testkit::SimulatedSettings network{0x100B, std::chrono::milliseconds(40), std::chrono::milliseconds(30),
                                         0.1};
};

struct TickDigests {
  net::DigestRecord snapshot{};
  net::DigestRecord chained{};
  friend bool operator==(const TickDigests&, const TickDigests&) = default;
};

struct ShownStatus {
  std::string text;
  std::uint64_t tick = 0;  // the machine's current tick when it was first shown
};

struct LoopbackMachine {
  std::unique_ptr<NetworkMatchRuntime> runtime;
  std::unique_ptr<ui_testkit::UiHarness> harness;
  session_testkit::ScriptedTurns script;
  bool watcher = false;
  std::map<std::uint64_t, TickDigests> ticks;  // every applied tick; a rebuilt match's replace the old
  std::optional<std::uint64_t> last_noted;
  std::vector<ShownStatus> statuses;  // every status line shown, in order
  std::vector<std::string> frame_failures;
  std::vector<std::string> gate_refusals;
  // Over ENet: the session's transport, which keeps sending between the other machines' frames.
  net::Transport* link = nullptr;
  std::size_t submitted = 0;       // the scripted inputs the gate took
  std::uint64_t longest_lead = 0;  // the most ticks its entries went beyond the current tick
};

class LoopbackMatch {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackMatch>, std::string> open(
      LoopbackSettings settings);
  // Over ENet: the members (and watchers) each behind a link of `links`.
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackMatch>, std::string> open_enet(
      LoopbackSettings settings, const session_testkit::EnetLoopbackSettings& links);

  // One frame of every machine.
  void frame();
  // Frames until every runtime answers the match's result, at most `max_frames`; whether they all do.
  [[nodiscard]] bool play(std::size_t max_frames);
  // Over ENet: frames until every runtime answers the result, as long as a machine applied a tick or
  // showed a status within the last `limit` of wall-clock time, and for at most twice `limit`.
  [[nodiscard]] bool play_for(std::chrono::seconds limit);

  [[nodiscard]] std::vector<LoopbackMachine>& machines() noexcept { return machines_; }
  [[nodiscard]] FixtureGame& game() noexcept { return *game_; }
  [[nodiscard]] session_testkit::SessionRig& rig() noexcept { return *rig_; }
  [[nodiscard]] session_testkit::EnetLoopback& loopback() noexcept { return *loopback_; }
  [[nodiscard]] bool over_enet() const noexcept { return loopback_ != nullptr; }
  // Called on every machine before its frame, with its index.
  std::function<void(std::size_t, LoopbackMachine&)> before_frame;

 private:
  LoopbackMatch() = default;
  [[nodiscard]] static std::expected<std::unique_ptr<LoopbackMatch>, std::string> opened(
      std::unique_ptr<LoopbackMatch> made);
  void frame_of(std::size_t index, LoopbackMachine& machine);
  void keep_links_alive();
  [[nodiscard]] bool settled() const;
  [[nodiscard]] const platform::MonotonicClock& time() const noexcept;

  std::unique_ptr<FixtureGame> game_;
  std::unique_ptr<session_testkit::EnetLoopback> loopback_;  // over ENet
  std::unique_ptr<session_testkit::SessionRig> rig_;
  platform::SteadyMonotonicClock steady_;
  std::vector<LoopbackMachine> machines_;
};

// The play ended alike everywhere: every machine applied the host's ticks with its digests and no
// tracker recorded a mismatch, every session ended with the match over, every runtime answers the
// host's result and keeps the host's shared replay byte for byte, and the host's replay is proven from
// its Setup; with `quiet` no machine showed a status line. The host's shared replay.
std::optional<network_replay::KeptSharedReplay> expect_played_alike(LoopbackMatch& play, bool quiet);
[[nodiscard]] std::vector<std::uint8_t> encoded_replay(const replay::SharedReplay& shared,
                                                       const SetupMessageReplaySource& source);

// The first tick at which a machine's digests differ from the host's, among the ticks both applied
// after `after`.
[[nodiscard]] std::optional<std::uint64_t> first_tick_unlike_host(
    const std::vector<LoopbackMachine>& machines, std::size_t machine, std::uint64_t after = 0);
[[nodiscard]] std::string hex_of(std::span<const std::uint8_t> bytes);

}  // namespace zk::network_match::test
