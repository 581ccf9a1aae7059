// Random events from random peers into a host session and a member session over the simulated
// network. The input is a list of steps: a step byte, a 16-bit length and that many bytes. The step
// byte picks who sends the bytes (the member or the watcher to the host, the host to the member, or
// nobody), whether the host adds its own entry, a frame the peers would send in play, and whose
// pump runs. After every call: the pending entries keep their bound and window, an ended state stays
// ended, the events kept for the next call keep their bound, and the watcher (no member of the game)
// never gets a frame meant for members alone.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_state.h"
#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"
#include "zk/session_protocol/receive_pump.h"

using namespace zk;

namespace {

// The one participant besides the host. The target treats the first cell that joins the network as
// this peer, so the member has to join before the watcher.
constexpr net::PeerId kMember{2};

// A match whose state is its tick and one random word; it takes every input.
class CountingMatch final : public network_session::LockstepMatch {
 public:
  [[nodiscard]] std::uint64_t engine_tick() const override { return tick_; }
  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override { return net::ActorRef{1, 0, 1}; }
  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override { return {word_, 2, 3}; }
  [[nodiscard]] std::uint8_t outcome() const override { return network_session::kOutcomePlaying; }
  // Twelve bytes: the tick cut to 32 bits, the word and the number of inputs. Two matches that
  // took a different number of inputs therefore differ here even when tick and word agree.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override {
    base::ByteWriter out(16);
    out.u32_le(static_cast<std::uint32_t>(tick_)).u32_le(word_).u32_le(inputs_);
    return std::move(out).take();
  }
  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override { return ordinal_; }
  // The input's content is ignored and just counted. The ordinal moves when a next one is given
  // and otherwise keeps its value.
  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput&,
                                                             std::optional<std::uint64_t> next) override {
    ++inputs_;
    if (next) ordinal_ = next;
    return {};
  }
  [[nodiscard]] std::expected<bool, std::string> run_step() override {
    ++tick_;
    // Unsigned arithmetic wraps at 32 bits, so the word depends on the number of steps alone: it
    // starts at 1 and is 1015568748 after the first step. Host and member start alike and agree
    // after equally many steps.
    word_ = word_ * 1664525u + 1013904223u;
    return true;
  }

 private:
  std::uint64_t tick_ = 0;
  std::uint32_t word_ = 1;
  std::uint32_t inputs_ = 0;
  std::optional<std::uint64_t> ordinal_;
};

// These values go into the configuration and into both prepared matches, so the two sides start
// from the same rules, assets and seed. The two controllers here pair with the two that
// fuzz_config lists.
network_session::CheckedSetupValues checked_values() {
  network_session::CheckedSetupValues checked;
  checked.rules = net::RulesIdentity{net::kProtocolVersion, net::kRulesRevision, network_session::kAiPolicyRevision,
                                     network_session::kSnapshotVersion, {}};
  checked.assets = {net::AssetIdentity{1, 32, {}}};
  checked.controllers = {network_session::ControllerKind{}, network_session::ControllerKind{}};
  checked.seed = 7;
  return checked;
}

// Built from constants alone. The seeds call it too, so their frames name the same session and
// revision as the sessions under test.
net::SessionConfig fuzz_config() {
  network_session::SessionInputs inputs;
  inputs.participants = {net::kHostPeer, kMember};
  inputs.controllers = {net::TeamController{net::TeamController::Kind::Player, net::kHostPeer, 0},
                        net::TeamController{net::TeamController::Kind::Player, kMember, 0}};
  inputs.session = net::SessionRef{{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3}, 4};
  inputs.input_delay = 1;
  return *network_session::build_session_config(inputs, checked_values());
}

// Starts a core for one peer and skips the ready exchange: every participant is marked ready and
// the phase is set to Running by hand. Returns nothing if the start is refused, which the target
// treats as a failure.
std::optional<network_session::LockstepCore> running_core(const net::SessionConfig& config, net::PeerId own) {
  auto core = network_session::start_member_session(
      network_session::PreparedLockstepMatch{std::make_unique<CountingMatch>(), checked_values()}, config, own);
  if (!core) return std::nullopt;
  net::SessionState& state = core->records.state;
  state.ready.insert(config.participants.begin(), config.participants.end());
  state.phase.kind = net::SessionPhase::Kind::Running;
  return std::move(*core);
}

// Each pending entry must sit under the key made from its own apply tick and author, and may apply
// at most kEntryWindowTicks after the current tick. Once a phase has been recorded as ended, the
// whole phase must stay equal to it, not just its kind.
void check_state(const net::SessionState& state, const std::optional<net::SessionPhase>& ended) {
  require(state.pending.size() <= net::kMaxPendingEntries);
  for (const auto& [key, entry] : state.pending) {
    require(key.apply_tick == entry.apply_tick && key.author == entry.author.value);
    require(entry.apply_tick <= state.current_tick + net::kEntryWindowTicks);
  }
  if (ended) require(state.phase == *ended);
}

// One session under test together with the ended phase it was first seen in. The check compares
// with the recorded phase before storing the current one, so the first ended state is remembered
// and later calls are held to it. The event bound is tested before the events are drained; the
// other way round it would test an emptied list.
struct Side {
  network_session::NetworkSession session;
  std::optional<net::SessionPhase> ended;

  void check() {
    require(session.unhandled_events.size() <= 2 * session_protocol::kMaxUnhandledEvents);
    require(session.held_back_commits.size() <= network_session::kMaxHeldBackCommits);
    require(session.input_lead_adjustment >= -32 && session.input_lead_adjustment <= 32);
    // A session without a core has no lockstep state to look at, so these checks are skipped for
    // it.
    if (const network_session::LockstepCore* core = network_session::session_core(session)) {
      check_state(core->records.state, ended);
      if (core->records.state.phase.kind == net::SessionPhase::Kind::Ended) ended = core->records.state.phase;
    }
    (void)network_session::drain_session_events(session);
  }
};

}  // namespace

// Sets up a host, a member and a watcher on one simulated network, puts the first two straight
// into a running match, and then carries out the input's steps. Each step sends raw bytes, may add
// regular entries, moves the clock, runs the chosen pumps with their checks, and last reads what
// reached the watcher.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const net::SessionConfig config = fuzz_config();
  platform::ManualClock clock;
  net_testkit::SimulatedNetwork network(clock, net_testkit::SimulatedSettings{size, std::chrono::milliseconds(10)});
  auto host_cell = network_transport::make_transport_cell(network.host());
  auto member_cell = network_transport::make_transport_cell(network.join());
  auto watcher_cell = network_transport::make_transport_cell(network.join());
  // Well beyond the 10 ms given to the network, so that the joins can arrive before the cells are
  // read below.
  clock.advance(platform::Duration::from_millis(50));

  auto make_side = [&](const std::shared_ptr<network_transport::TransportCell>& cell, net::PeerId own) {
    network_session::NetworkSessionStart start;
    start.members = {net::kHostPeer, kMember};
    start.named_members = {{net::kHostPeer, "Host"}, {kMember, "Bob"}};
    auto opened = network_session::open_network_session(cell, std::move(start));
    if (!opened) __builtin_trap();
    Side side{std::move(*opened), std::nullopt};
    auto core = running_core(config, own);
    if (!core) __builtin_trap();
    // The stage is set directly, without going through the lobby, so the first step already meets
    // a running match.
    side.session.stage = network_session::Running{std::move(*core)};
    side.session.retained_configuration = config;
    return side;
  };
  // Takes the events already waiting in the three cells and drops them, so that the sessions and
  // the watcher start after the joins.
  std::vector<net::TransportEvent> admitted;
  for (const auto& cell : {host_cell, member_cell, watcher_cell})
    (void)network_transport::TransportLease::observer(cell).receive(admitted);
  Side host = make_side(host_cell, net::kHostPeer);
  Side member = make_side(member_cell, kMember);
  network_transport::TransportLease watcher = network_transport::TransportLease::counted(watcher_cell);

  const base::Bytes input(data, size);
  // A step needs its three header bytes; one or two bytes left at the end are ignored. The length
  // is cut to what remains: the bytes 20 05 00 followed by two more give a payload of two. Each
  // round moves on by at least three, so the loop ends.
  for (std::size_t at = 0; at + 3 <= size;) {
    const std::uint8_t step = input[at];
    const std::size_t length = std::min<std::size_t>(base::read_u16_le(input, at + 1), size - at - 3);
    const base::Bytes bytes = input.subspan(at + 3, length);
    at += 3 + length;

    // The low two bits choose the sender and the higher ones are separate switches. 0x6F sends
    // nothing, adds both entries and runs both pumps.
    switch (step % 4) {
      case 0: (void)member.session.endpoint.send(net::kHostPeer, 0, bytes); break;
      case 1: (void)watcher.send(net::kHostPeer, 0, bytes); break;
      case 2: (void)host.session.endpoint.send(kMember, 0, bytes); break;
      default: break;
    }
    // The peers' own play: the host's entry and the member's.
    if (step & 0x04) {
      if (network_session::LockstepCore* core = network_session::session_core(host.session)) {
        // The host puts its entry straight into its own core. With an input delay of 1, an entry
        // made at tick 5 is meant for tick 6.
        const net::SessionState& state = core->records.state;
        if (auto entry = net::make_entry(state, net::kHostPeer, state.current_tick + state.configuration.input_delay, {}))
          (void)network_session::insert_checked_entry(*core, net::kHostPeer, *entry);
      }
    }
    if (step & 0x08) {
      if (network_session::LockstepCore* core = network_session::session_core(member.session)) {
        // The member's entry goes to the host over the network, and its own core is not touched
        // here.
        const net::SessionState& state = core->records.state;
        if (auto entry = net::make_entry(state, kMember, state.current_tick + state.configuration.input_delay, {}))
          (void)network_session::send_session_message(member.session.endpoint, net::kHostPeer, *entry);
      }
    }
    // Time moves after the sends and before the pumps. The usual 20 ms exceed the network's 10 ms,
    // so a frame sent in this step can be received in it; 0x10 makes the gap 30 seconds instead.
    clock.advance(platform::Duration::from_millis(step & 0x10 ? 30'000 : 20));
    if (step & 0x20) {
      (void)session_protocol::pump_network_transport(host.session, clock);
      host.check();
    }
    if (step & 0x40) {
      (void)session_protocol::pump_network_transport(member.session, clock);
      member.check();
    }
    // The watcher gets catch-ups, refusals and what goes to all; nothing meant for a member alone.
    std::vector<net::TransportEvent> seen;
    (void)watcher.receive(seen);
    // The input can make the host send raw bytes to the member but not to the watcher. A chat
    // delivery or pacing frame that arrives here from the host was therefore sent by the session
    // code itself.
    for (const net::TransportEvent& event : seen) {
      const auto* received = std::get_if<net::TransportReceived>(&event);
      if (!received || received->peer != net::kHostPeer) continue;
      auto frame = net::decode_session_frame(received->bytes);
      if (!frame) continue;
      require(!std::holds_alternative<net::ChatDelivery>(*frame) && !std::holds_alternative<net::Pacing>(*frame));
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const net::SessionConfig config = fuzz_config();
  // Writes one step in the layout the target reads, low length byte first: 300 bytes give 2C 01.
  // The length has 16 bits, so a payload may hold at most 65535 bytes.
  const auto step = [](std::vector<std::uint8_t>& seed, std::uint8_t kind, const std::vector<std::uint8_t>& bytes) {
    seed.push_back(kind);
    seed.push_back(static_cast<std::uint8_t>(bytes.size()));
    seed.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    seed.insert(seed.end(), bytes.begin(), bytes.end());
  };
  const auto frame = [](const net::SessionMessage& message) { return *net::encode_session_frame(message); };
  std::vector<std::vector<std::uint8_t>> seeds;

  // Play: both entries, both pumps.
  std::vector<std::uint8_t> play;
  // Forty steps of 20 ms, in which just the regular entries travel.
  for (int i = 0; i < 40; ++i) step(play, 0x03 | 0x04 | 0x08 | 0x20 | 0x40, {});
  seeds.push_back(play);

  // Chat, a Leave, controls from the wrong side, a long absence.
  std::vector<std::uint8_t> mixed;
  step(mixed, 0x00 | 0x20, frame(net::ChatRequest{net::ChatKind::Say, {}, {}, "hello"}));
  step(mixed, 0x01 | 0x20, frame(net::ChatRequest{net::ChatKind::Say, {}, {}, "watching"}));
  step(mixed, 0x02 | 0x40, frame(net::Control{config.session, 1, 0, net::Control::SetPaused{true}}));
  step(mixed, 0x02 | 0x40, frame(net::Pacing{config.session, 255}));
  // Leave belongs to the lobby messages, so it has its own encoder and reaches the host's pump in
  // the middle of a running match.
  step(mixed, 0x00 | 0x20, *net::encode_lobby_message(net::Leave{}));
  // Nobody sends, the clock jumps 30 seconds and the host's pump runs alone.
  step(mixed, 0x03 | 0x10 | 0x20, {});
  seeds.push_back(mixed);

  // A forged configuration and recovery part to the member.
  std::vector<std::uint8_t> forged;
  // The first two frames go from the host's endpoint to the member, and the digest for tick 0 goes
  // the other way; each step runs the receiver's pump.
  step(forged, 0x02 | 0x40, frame(config));
  step(forged, 0x02 | 0x40, frame(net::RecoveryPart{config.session, 0, 0, 1, 3, {}, {1, 2, 3}}));
  step(forged, 0x00 | 0x20, frame(net::StateDigest{config.session, kMember, 0, {}}));
  seeds.push_back(forged);
  return seeds;
}
