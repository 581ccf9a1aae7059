/*
 * Runs a host, its members and its watchers as one in-process session, stepping them one after
 * another in a single thread. Opening a rig gives the machines their transports, after which
 * start() builds the host's core, opens the sessions and sends the configuration. From then on
 * frame() is the engine: it pumps a machine's network, collects its events, makes its input
 * entries and, on the host, distributes ticks and sends catch-ups. play() and play_ticks() repeat
 * frames until a goal or bound is reached. The per-machine flags gone, held and rejoining decide
 * which steps a frame may take, and the collected ticks feed the digest comparison at the end.
 */
#include "zk/session_testkit/session_rig.h"

#include <map>
#include <thread>
#include <utility>

#include "zk/net/session_state.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/session_protocol/receive_pump.h"

namespace zk::session_testkit {
namespace {

// The rig's rebuild source: the same factory every machine prepared its match with. The worker asks
// it, so the factory must be safe to call from another thread.
class FactorySource final : public network_session::SessionRebuildSource {
 public:
  explicit FactorySource(MatchFactory factory) : factory_(std::move(factory)) {}
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> rebuild_match_runtime()
      const override {
    return factory_();
  }

 private:
  // Held by value: the rig passes its own factory as an lvalue, so a session's source has a copy
  // and a rebuild on the worker does not reach back into the rig.
  const MatchFactory factory_;
};

// The index is the position in machines_, not the peer number. start() numbers participants from
// 1, so "machine 2" is peer 3.
std::string on_machine(std::size_t index, std::string text) {
  return "machine " + std::to_string(index) + ": " + std::move(text);
}

// Keeps the machine's events. A machine that rebuilt its match makes its entries again from the
// rebuilt tick on, as the match step does once its tick marks are cleared.
void keep_events(RigMachine& machine) {
  for (network_session::SessionEvent& event : network_session::drain_session_events(*machine.session)) {
    // Applied ticks go to their own list, because play_ticks() counts them and
    // first_disagreeing_tick() compares them. Everything else stays in events in the order it
    // came.
    if (auto* applied = std::get_if<network_session::session_event::TickApplied>(&event)) {
      machine.ticks.push_back(std::move(applied->tick));
      continue;
    }
    // Only the machine's own return clears the mark; another peer's return leaves its entries
    // valid. With a stale mark of 130 after a rebuild to tick 100 (delay 2, lead 20),
    // make_entries() would start at 131, beyond its last tick 122, and make nothing.
    if (const auto* back = std::get_if<network_session::session_event::PeerRejoined>(&event);
        back && back->peer == machine.session->local_peer)
      machine.last_entry_tick.reset();
    // This move comes last because the pointers taken above look into the same event.
    machine.events.push_back(std::move(event));
  }
}

// The gameplay inputs of the machine's script due now, when its own team has the turn.
std::expected<net::EntryBody, std::string> scripted_body(RigMachine& machine,
                                                         network_session::LockstepMatch& match,
                                                         const net::SessionConfig& config) {
  // Teams count from 1 and team 0 has no controller, so both ends are checked before indexing.
  // Without a script, an actor or a valid team the body stays empty, which still makes a valid
  // argument for the tick's entry.
  const std::optional<net::ActorRef> actor = match.current_actor();
  if (machine.script.empty() || !actor || actor->team == 0 || actor->team > config.controllers.size())
    return {};
  // Team 1 is controlled by controllers[0].
  const net::TeamController& controller = config.controllers[actor->team - 1];
  if (controller.kind != net::TeamController::Kind::Player ||
      controller.player != machine.session->local_peer)
    return {};
  net::EntryBody body;
  // At most kMaxEntryActions inputs are asked for, so one entry cannot exceed its action limit.
  for (const replay::RecordedInput& input :
       machine.script.due(actor->team, actor->actor_stamp, match.engine_tick(), net::kMaxEntryActions)) {
    auto bytes = replay::encode_recorded_input(input);
    if (!bytes) return std::unexpected(bytes.error().text());
    body.actions.push_back(net::ActionBytes::of(*bytes));
  }
  // The actor is named only when there are actions for it; an entry with nothing due carries
  // neither.
  if (!body.actions.empty()) body.actor = actor;
  return body;
}

}  // namespace

SessionRig::SessionRig(MatchFactory factory, RigSettings settings, bool connected)
    : factory_(std::move(factory)),
      settings_(settings),
      connected_(connected),
      network_(clock_, settings.network) {
  // Connected transports run in real time, so the pump must read the steady clock. The pointer
  // refers to the rig's own member, which is why the rig is held through a unique_ptr and must not
  // be moved.
  if (connected_) time_ = &steady_;
}

std::expected<std::unique_ptr<SessionRig>, std::string> SessionRig::open(MatchFactory factory,
                                                                         RigSettings settings) {
  std::unique_ptr<SessionRig> rig(new SessionRig(std::move(factory), settings, false));
  std::vector<RigMachine>& machines = rig->machines_;
  // The order of machines_ carries meaning: index 0 is the host, 1 to members are the playing
  // members, and the watchers follow. With 2 members and 1 watcher, index 3 is the watcher.
  machines.push_back(RigMachine{network_transport::make_transport_cell(rig->network_.host())});
  for (std::size_t i = 0; i < settings.members + settings.watchers; ++i)
    machines.push_back(RigMachine{network_transport::make_transport_cell(rig->network_.join())});
  // Every joiner is admitted (and the host learns of it) well within a second.
  rig->clock_.advance(platform::Duration::from_millis(1000));
  for (RigMachine& machine : machines) {
    // The events read here are discarded; only a failing receive stops the opening.
    std::vector<net::TransportEvent> admitted;
    if (auto polled = network_transport::TransportLease::observer(machine.cell).receive(admitted); !polled)
      return std::unexpected(polled.error().message());
  }
  if (auto started = rig->start(); !started) return std::unexpected(std::move(started.error()));
  return rig;
}

std::expected<std::unique_ptr<SessionRig>, std::string> SessionRig::open_connected(
    MatchFactory factory, RigSettings settings, std::vector<std::unique_ptr<net::Transport>> transports) {
  // The host counts as one: 2 members and 1 watcher need 4 transports, in the same order as the
  // machines.
  if (transports.size() != 1 + settings.members + settings.watchers)
    return std::unexpected(std::string("one transport per machine is needed"));
  std::unique_ptr<SessionRig> rig(new SessionRig(std::move(factory), settings, true));
  for (std::unique_ptr<net::Transport>& transport : transports) {
    // Taken before the move below empties the unique_ptr. The cell owns the transport, so this
    // pointer is valid only as long as the cell keeps it.
    net::Transport* link = transport.get();
    rig->machines_.push_back(RigMachine{network_transport::make_transport_cell(std::move(transport)), link});
  }
  if (auto started = rig->start(); !started) return std::unexpected(std::move(started.error()));
  return rig;
}

// The host's configuration, every machine's session and the configuration on its way.
std::expected<void, std::string> SessionRig::start() {
  // With input_delay 2 and entry_lead 20 a machine makes entries up to 22 ticks ahead of the
  // current one, and that sum has to fit into kEntryWindowTicks. The check runs before any match
  // is built.
  const RigSettings& settings = settings_;
  // Entries beyond the host's window would be refused and never come again.
  if (std::uint64_t{settings.input_delay} + settings.entry_lead > net::kEntryWindowTicks)
    return std::unexpected(std::string("the entry lead reaches beyond the entry window"));
  for (std::size_t i = 0; i < machines_.size(); ++i) {
    RigMachine& machine = machines_[i];
    machine.watcher = i > settings.members;
    if (!machine.watcher) machine.script = ScriptedTurns(settings.scripts);
  }
  // The host's match comes first because the configuration is built from its checked part; the
  // match itself is moved into the core afterwards and cannot be used again.
  network_session::PreparedLockstepMatch hosted = factory_();
  keep_links_alive();
  network_session::SessionInputs inputs;
  // Watchers are left out: only the host and the members become participants. Peer i + 1 also
  // controls team i + 1, which scripted_body() relies on when it looks up the controller.
  for (std::size_t i = 0; i <= settings.members; ++i) {
    const net::PeerId peer{static_cast<std::uint32_t>(i + 1)};
    inputs.participants.push_back(peer);
    inputs.controllers.push_back(net::TeamController{net::TeamController::Kind::Player, peer, 0});
  }
  inputs.session = settings.session;
  inputs.input_delay = settings.input_delay;
  auto config = network_session::build_session_config(inputs, hosted.checked);
  if (!config) return std::unexpected(config.error().message());
  // Kept beyond the start because admit_rejoined() opens later sessions from it.
  config_ = *config;
  auto core = network_session::start_member_session(std::move(hosted), *config, net::kHostPeer);
  if (!core) return std::unexpected(core.error().message());
  // The host's own readiness is accepted straight into its records here, before the core is moved
  // into its session below.
  auto ready = network_session::make_session_ready(*core);
  if (!ready) return std::unexpected(ready.error().message());
  if (auto accepted = net::accept_ready(core->records.state, net::kHostPeer, *ready); !accepted)
    return std::unexpected(accepted.error().message());

  for (std::size_t i = 0; i < machines_.size(); ++i) {
    RigMachine& machine = machines_[i];
    network_session::NetworkSessionStart start;
    start.members = inputs.participants;
    start.victories_required = config->match_parameter;
    start.spectator = machine.watcher;
    start.rebuild_source = std::make_unique<FactorySource>(factory_);
    // The host enters with its finished core, while the others get a freshly made match and wait
    // for the configuration.
    if (i == 0)
      start.stage = network_session::Starting{std::move(*core)};
    else
      start.stage = network_session::Waiting{0, factory_()};
    keep_links_alive();
    auto opened = network_session::open_network_session(machine.cell, std::move(start));
    if (!opened) return std::unexpected(on_machine(i, net::transport_error_text(opened.error())));
    machine.session.emplace(std::move(*opened));
  }
  network_session::NetworkSession& host = *machines_[0].session;
  host.retained_configuration = *config;
  // Sent last, when every machine has an open session. The empty target names no single peer.
  if (auto sent = network_session::send_session_message(host.endpoint, std::nullopt, *config); !sent)
    return std::unexpected(net::transport_error_text(sent.error()));
  return {};
}

std::expected<void, std::string> SessionRig::make_entries(RigMachine& machine) {
  network_session::NetworkSession& session = *machine.session;
  if (machine.watcher || !std::holds_alternative<network_session::Running>(session.stage)) return {};
  network_session::LockstepCore& core = *network_session::session_core(session);
  const net::SessionState& state = core.records.state;
  // The earliest tick that can still take an entry: at current tick 100 with delay 2 this is 102.
  const std::uint64_t announced = state.current_tick + state.configuration.input_delay;
  std::uint64_t tick = announced;
  // Continues after the last entry made, so that a tick never gets two entries from one machine,
  // however many frames pass before it is applied.
  if (machine.last_entry_tick && *machine.last_entry_tick >= tick) tick = *machine.last_entry_tick + 1;
  // At current tick 100, delay 2 and lead 20 the first call makes 102 to 122. If the current tick
  // has not moved by the next frame, the loop starts at 123 and makes nothing; once it is 101,
  // only 123 is made.
  for (; tick <= announced + settings_.entry_lead; ++tick) {
    auto body = scripted_body(machine, *core.match, state.configuration);
    if (!body) return std::unexpected(std::move(body.error()));
    auto entry = net::make_entry(state, session.local_peer, tick, std::move(*body));
    if (!entry) return std::unexpected(entry.error().message());
    machine.last_entry_tick = tick;
    // A member's entry goes to the host and is not inserted into the member's own core here; the
    // host inserts its own directly below.
    if (session.local_peer != net::kHostPeer) {
      auto sent = network_session::send_session_message(session.endpoint, net::kHostPeer, *entry);
      if (!sent) return std::unexpected(net::transport_error_text(sent.error()));
      continue;
    }
    if (auto inserted = network_session::insert_checked_entry(core, session.local_peer, *entry); !inserted)
      return std::unexpected(inserted.error().message());
  }
  return {};
}

std::expected<void, std::string> SessionRig::distribute(RigMachine& machine) {
  network_session::NetworkSession& session = *machine.session;
  if (session.local_peer != net::kHostPeer ||
      !std::holds_alternative<network_session::Running>(session.stage))
    return {};
  network_session::LockstepCore& core = *network_session::session_core(session);
  const net::SessionState& state = core.records.state;
  // Unlike the players' entries, host-driven ones are filled for this one tick only, without the
  // lead.
  const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
  for (const net::PeerId peer : state.host_driven) {
    // Frames can repeat while the tick stands still, so a peer whose entry is already pending is
    // skipped. At current tick 50 with delay 2, peer 3 is looked up under {52, 3}.
    if (state.pending.contains(net::EntryKey{tick, peer.value})) continue;
    auto filled = net::submit_host_driven_entry(state, peer, {});
    if (!filled) return std::unexpected(filled.error().message());
    if (auto inserted = network_session::insert_checked_entry(core, peer, *filled); !inserted)
      return std::unexpected(inserted.error().message());
  }
  // Runs after the host-driven peers are filled in, so their entries for this tick are present
  // when the host distributes.
  auto distributed = network_session::host_distribute_ticks(session);
  if (!distributed) return std::unexpected(net::transport_error_text(distributed.error()));
  return {};
}

std::expected<void, std::string> SessionRig::admit_rejoined(std::size_t index) {
  RigMachine& machine = machines_[index];
  // There is no session yet to pump, so the transport is read directly until it is admitted or
  // ends.
  auto lease = network_transport::TransportLease::observer(machine.cell);
  std::vector<net::TransportEvent> events;
  if (auto polled = lease.receive(events); !polled)
    return std::unexpected(on_machine(index, polled.error().message()));
  // A connection the host turned away, or that was lost before its admission, never comes back: the
  // machine is gone again, with the reason, instead of waiting for it.
  for (const net::TransportEvent& event : events)
    if (const auto* ended = std::get_if<net::TransportDisconnected>(&event)) {
      machine.rejoin_ended = connection_end_text(ended->reason);
      machine.rejoining = false;
      machine.gone = true;
      return {};
    }
  // Still waiting: rejoining stays set, frame() skips the machine and this method runs again on
  // the next frame.
  if (!lease.local_peer()) return {};
  // What the host sent since the admission waits in the session queue for the new session.
  network_session::NetworkSessionStart start;
  start.members = config_.participants;
  start.victories_required = config_.match_parameter;
  start.spectator = machine.watcher;
  start.rebuild_source = std::make_unique<FactorySource>(factory_);
  // No match is handed over, unlike in start(); the rebuild source set above is what can supply
  // one.
  start.stage = network_session::Waiting{network_session::kConfigurationTaken, std::nullopt};
  auto opened = network_session::open_network_session(machine.cell, std::move(start));
  if (!opened) return std::unexpected(on_machine(index, net::transport_error_text(opened.error())));
  machine.session.emplace(std::move(*opened));
  machine.last_entry_tick.reset();
  // Cleared only now that the session exists, since frame() dereferences the session of any
  // machine that is neither gone, held nor rejoining.
  machine.rejoining = false;
  return {};
}

std::expected<void, std::string> SessionRig::frame() {
  // In-memory play moves simulated time by a fixed step per frame; a connected rig has to let real
  // time pass for its sockets.
  if (connected_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  else
    clock_.advance(platform::Duration::from_millis(kRigFrameMillis));
  for (std::size_t i = 0; i < machines_.size(); ++i) {
    RigMachine& machine = machines_[i];
    if (machine.gone || machine.held) continue;
    if (machine.rejoining) {
      if (auto admitted = admit_rejoined(i); !admitted) return admitted;
      if (machine.rejoining || machine.gone) continue;
    }
    // On the in-memory network a rebuild on the recovery worker is waited for, so that the play does
    // not depend on its speed; over real sockets the pump polls it while the network goes on.
    if (!connected_ && machine.session->recovery_job.active() &&
        !machine.session->recovery_job.wait(std::chrono::seconds(60)))
      return std::unexpected(on_machine(i, "the rebuild did not finish within 60 s"));
    auto pumped = session_protocol::pump_network_transport(*machine.session, *time_);
    if (!pumped) return std::unexpected(on_machine(i, net::transport_error_text(pumped.error())));
    if (machine.gone) continue;
    // Collected before the entries are made, because the machine's own return found here resets
    // the mark that make_entries() starts from.
    keep_events(machine);
    if (auto made = make_entries(machine); !made) return std::unexpected(on_machine(i, made.error()));
    // Follows make_entries() so that the host's own entry is already inserted when it distributes.
    if (auto sent = distribute(machine); !sent) return std::unexpected(on_machine(i, sent.error()));
    if (i == 0)
      if (auto sent = send_catch_ups(); !sent) return std::unexpected(on_machine(i, sent.error()));
    // The second pass picks up events raised by the steps since the first, so the checks between
    // frames see them without waiting for another frame.
    keep_events(machine);
    keep_links_alive();
  }
  return {};
}

// The machines of the rig take their steps one after another in this one thread, and a machine that
// does not take a step sends nothing: while one builds a match or applies ticks on a slow machine,
// the others would fall silent, and their peers would count the silence as a lost connection, which
// machines running side by side never see. Between the steps every connection that is not held
// therefore sends what it has queued and its keep-alives, without handing over any event (the next
// step reads those).
void SessionRig::keep_links_alive() {
  // In-memory time stands still between two frames, so a slow step causes no silence there.
  if (!connected_) return;
  std::vector<net::TransportEvent> none;
  for (RigMachine& machine : machines_) {
    if (machine.gone || machine.held || machine.link == nullptr || !machine.cell) continue;
    (void)machine.link->poll(none, 0);
  }
}

std::expected<void, std::string> SessionRig::send_catch_ups() {
  for (RigMachine& watcher : machines_) {
    // A watcher still awaiting admission has no session and therefore no peer number to send to.
    if (!watcher.awaits_catch_up || !watcher.session) continue;
    auto sent = network_session::send_catch_up_to_peer(*machines_[0].session, watcher.session->local_peer);
    // The host has not seen the connection yet: it tries again on the next frame.
    if (!sent && sent.error().kind == net::NetworkError::Kind::Transport &&
        sent.error().transport.kind == net::TransportError::Kind::PeerNotConnected)
      continue;
    if (!sent) return std::unexpected(net::transport_error_text(sent.error()));
    // Cleared only after a successful send, so the catch-up goes out once per join.
    watcher.awaits_catch_up = false;
  }
  return {};
}

std::size_t SessionRig::join_watcher() {
  // Growing the vector can move the machines, so references to them held by a caller become
  // invalid; the returned index stays good.
  RigMachine& machine = machines_.emplace_back();
  machine.cell = network_transport::make_transport_cell(network_.join());
  machine.watcher = true;
  // A new watcher takes the same path as a returning machine: admit_rejoined() opens its session
  // once the network admits it.
  machine.rejoining = true;
  machine.awaits_catch_up = true;
  return machines_.size() - 1;
}

// Leaves in an orderly way through the endpoint, so the machine must have a session. Its collected
// ticks and events remain.
void SessionRig::drop(std::size_t machine) {
  machines_.at(machine).session->endpoint.disconnect(std::nullopt);
  machines_.at(machine).gone = true;
}

void SessionRig::reset(std::size_t machine) {
  RigMachine& gone = machines_.at(machine);
  // Waits for a running rebuild, for at most 60 s, before the session that holds the job is
  // destroyed.
  if (gone.session) (void)gone.session->recovery_job.wait(std::chrono::seconds(60));
  gone.session.reset();
  // The raw pointer is cleared before the cell that owns its transport. Unlike drop(), nothing
  // here asks the endpoint to disconnect.
  gone.link = nullptr;
  gone.cell.reset();
  gone.gone = true;
}

void SessionRig::rejoin(std::size_t machine, std::unique_ptr<net::Transport> transport) {
  RigMachine& back = machines_.at(machine);
  back.session.reset();
  // Read before the move two statements on. In-memory machines keep no link, as keep_links_alive()
  // has no work for them.
  back.link = connected_ ? transport.get() : nullptr;
  back.cell = network_transport::make_transport_cell(std::move(transport));
  back.gone = false;
  back.rejoining = true;
  // An earlier attempt's reason would otherwise be taken for the end of this one.
  back.rejoin_ended.reset();
}

bool SessionRig::past_deadline(std::chrono::steady_clock::time_point started, std::size_t& progress,
                               std::chrono::steady_clock::time_point& moved) const {
  // In-memory play is bounded by its frame count alone.
  if (!connected_) return false;
  const auto now = std::chrono::steady_clock::now();
  std::size_t seen = 0;
  // Any newly kept tick or event on any machine counts as progress and restarts the idle limit.
  for (const RigMachine& machine : machines_) seen += machine.ticks.size() + machine.events.size();
  if (seen != progress) {
    progress = seen;
    moved = now;
  }
  // Two bounds: with a limit of 240 s, play stops after 240 s without progress, and after 480 s in
  // total even if it still advances.
  return now - moved >= settings_.real_time_limit || now - started >= 2 * settings_.real_time_limit;
}

std::expected<bool, std::string> SessionRig::play(std::size_t max_frames) {
  // Machines that are gone do not hold up the end, but a rejoining one does. It is tested first
  // because it has no session to look into.
  const auto concluded = [&] {
    for (const RigMachine& machine : machines_)
      if (!machine.gone &&
          (machine.rejoining || !std::holds_alternative<network_session::Concluded>(machine.session->stage)))
        return false;
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  auto moved = started;
  std::size_t progress = 0;
  for (std::size_t i = 0; i < max_frames && !concluded() && !past_deadline(started, progress, moved); ++i)
    if (auto stepped = frame(); !stepped) return std::unexpected(std::move(stepped.error()));
  // Evaluated again so that a goal reached in the last permitted frame counts. Running out of
  // frames or time gives false, not an error.
  return concluded();
}

std::expected<bool, std::string> SessionRig::play_ticks(std::uint64_t ticks, std::size_t max_frames) {
  // Counts the ticks collected since the rig was opened, not since this call: after
  // play_ticks(300), play_ticks(1000) plays about 700 more.
  const auto reached = [&] {
    for (const RigMachine& machine : machines_)
      if (!machine.gone && machine.ticks.size() < ticks) return false;
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  auto moved = started;
  std::size_t progress = 0;
  for (std::size_t i = 0; i < max_frames && !reached() && !past_deadline(started, progress, moved); ++i)
    if (auto stepped = frame(); !stepped) return std::unexpected(std::move(stepped.error()));
  return reached();
}

std::string connection_end_text(const net::DisconnectReason& reason) {
  switch (reason.kind) {
    case net::DisconnectReason::Kind::Closed:
      return "the host closed the connection";
    case net::DisconnectReason::Kind::Lost:
      // The ENet recovery test compares this exact wording to decide whether to try again, so
      // changing it changes that test's behaviour.
      return "the connection was lost";
    case net::DisconnectReason::Kind::Removed:
      return "the host removed it";
    case net::DisconnectReason::Kind::Text:
      break;
  }
  // A Text reason brings its own sentence.
  return reason.text;
}

std::optional<std::uint64_t> first_disagreeing_tick(const std::vector<RigMachine>& machines) {
  std::map<std::uint64_t, std::pair<net::DigestRecord, net::DigestRecord>> seen;
  std::optional<std::uint64_t> first;
  for (const RigMachine& machine : machines)
    for (const network_session::AppliedTick& tick : machine.ticks) {
      const auto digests = std::pair{tick.snapshot_digest, tick.chained_digest};
      // An existing record is not overwritten: the first machine to show a tick sets the reference
      // for it, and a tick seen only once cannot disagree.
      const auto [at, fresh] = seen.emplace(tick.tick, digests);
      // Machines are read one after another, so a later one may disagree earlier: if machine 1
      // differs at tick 7 and machine 2 at tick 6, first goes from 7 to 6. A difference in either
      // digest is enough.
      if (!fresh && at->second != digests && (!first || tick.tick < *first)) first = tick.tick;
    }
  return first;
}

}  // namespace zk::session_testkit
