/*
 * Opens a whole match through the session rig, hands every started session to a runtime of its
 * own, and then drives those runtimes one after another in a single thread until each answers a
 * result. Both ways of opening end in the same hand-over; after it the rig plays no more frames
 * and, in memory, still lends its clock. Each frame offers the scripted inputs, advances the
 * runtime and writes digests, failures and status lines into the machine's record. The final
 * comparison reads those records together with the ended sessions and their shared replays, so it
 * belongs after a finished play.
 */
#include "loopback_match.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "zk/network_match/setup_replay_source.h"
#include "zk/network_session/session_operations.h"
#include "zk/replay/shared_replay.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match::test {
namespace {

// The rig's frames until every machine's session runs its match.
constexpr std::size_t kStartFrames = 10'000;

// A machine without a session counts as not running, so this answers false once the hand-over has
// emptied the rig's machines. A rig with no machines would answer true.
bool every_session_runs(session_testkit::SessionRig& rig) {
  for (const session_testkit::RigMachine& machine : rig.machines())
    if (!machine.session || !std::holds_alternative<network_session::Running>(machine.session->stage))
      return false;
  return true;
}

}  // namespace

// The game gets one team for the host and one for each member, so one member makes two teams;
// watchers add none. The game is created before the rig because the rig's factory refers to it,
// and its heap address stays the same while the match object changes hands.
std::expected<std::unique_ptr<LoopbackMatch>, std::string> LoopbackMatch::open(LoopbackSettings settings) {
  std::unique_ptr<LoopbackMatch> made(new LoopbackMatch());
  made->game_ = std::make_unique<FixtureGame>(shown_match_data(), settings.members + 1);
  // Set before the rig prepares any match: the final comparison needs a shared replay from every
  // machine, and that needs the recorded commands.
  made->game_->record = true;
  session_testkit::RigSettings rig_settings;
  rig_settings.network = settings.network;
  rig_settings.members = settings.members;
  rig_settings.watchers = settings.watchers;
  rig_settings.input_delay = settings.input_delay;
  auto rig = session_testkit::SessionRig::open(made->game_->factory(), rig_settings);
  if (!rig) return std::unexpected(rig.error());
  made->rig_ = std::move(*rig);
  return opened(std::move(made));
}

// Differs from the in-memory opening in where the traffic goes: one link is opened for each member
// and watcher, none for the host, and the rig receives the finished transports. The simulated
// network in the settings is not used here; `links` decides how the traffic is spoiled.
std::expected<std::unique_ptr<LoopbackMatch>, std::string> LoopbackMatch::open_enet(
    LoopbackSettings settings, const session_testkit::EnetLoopbackSettings& links) {
  std::unique_ptr<LoopbackMatch> made(new LoopbackMatch());
  made->game_ = std::make_unique<FixtureGame>(shown_match_data(), settings.members + 1);
  made->game_->record = true;
  auto loopback = session_testkit::EnetLoopback::open(settings.members + settings.watchers, links);
  if (!loopback) return std::unexpected(loopback.error());
  // From here on `over_enet()` answers true. It has to be stored before `opened` runs, which picks
  // the runtimes' clock and the bound of the start by it.
  made->loopback_ = std::move(*loopback);
  session_testkit::RigSettings rig_settings;
  rig_settings.members = settings.members;
  rig_settings.watchers = settings.watchers;
  rig_settings.input_delay = settings.input_delay;
  rig_settings.real_time_limit = std::chrono::seconds(30);
  auto rig = session_testkit::SessionRig::open_connected(made->game_->factory(), rig_settings,
                                                         made->loopback_->take_transports());
  if (!rig) return std::unexpected(rig.error());
  made->rig_ = std::move(*rig);
  return opened(std::move(made));
}

// The runtimes keep the address of this clock, so it must belong to something that lives as long
// as the match: the member `steady_`, or the rig's own clock. The cast reaches the rig's accessor
// from a const method, and callers still get a const reference.
const platform::MonotonicClock& LoopbackMatch::time() const noexcept {
  if (loopback_ != nullptr) return steady_;
  return const_cast<session_testkit::SessionRig&>(*rig_).clock();
}

std::expected<std::unique_ptr<LoopbackMatch>, std::string> LoopbackMatch::opened(
    std::unique_ptr<LoopbackMatch> made) {
  // In memory a frame is the rig's own time, so the start is bounded in frames. Over ENet the
  // frames wait for the network: the start is bounded in wall-clock time only, as long as the
  // connections themselves wait on a loaded machine, however many frames that takes.
  const bool over_enet = made->over_enet();
  // In memory this is a second bound beside the frame count, and whichever is reached first ends
  // the wait: 10'000 frames or 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(over_enet ? 60 : 30);
  for (std::size_t i = 0; (over_enet || i < kStartFrames) && !every_session_runs(*made->rig_) &&
                          std::chrono::steady_clock::now() < deadline;
       ++i) {
    if (auto framed = made->rig_->frame(); !framed) return std::unexpected(framed.error());
  }
  // The loop ends on success and on either bound alike, so the sessions are asked once more before
  // any of them is moved.
  if (!every_session_runs(*made->rig_)) return std::unexpected("the sessions did not start");

  std::vector<session_testkit::RigMachine>& held = made->rig_->machines();
  for (std::size_t i = 0; i < held.size(); ++i) {
    session_testkit::RigMachine& rig_machine = held[i];
    // Moving out of the optional leaves it filled with a moved-from session. It is therefore
    // emptied below and the machine marked as gone, so that the rig's record no longer shows a
    // session there.
    network_session::NetworkSession session = std::move(*rig_machine.session);
    // The rig made this machine's entries so far: the runtime goes on after the newest of them.
    session.first_tick_mark = rig_machine.last_entry_tick;
    rig_machine.session.reset();
    rig_machine.gone = true;
    NetworkMatchRuntimeServices services;
    services.clock = &made->time();
    services.asset_store = made->game_->folder.store;
    // The runtime needs the Setup to keep a shared replay, which the final comparison takes from
    // every machine.
    services.match_setup = made->game_->setup;
    LoopbackMachine machine;
    machine.watcher = rig_machine.watcher;
    machine.link = rig_machine.link;
    if (!machine.watcher)
      machine.script = session_testkit::ScriptedTurns(session_testkit::fixture_gameplay_scripts());
    machine.runtime = std::make_unique<NetworkMatchRuntime>(std::move(session), std::move(services));
    machine.runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
    // The drawing callback captures the runtime's own address, not `machine`: the local is moved
    // into the vector, and the vector may move its elements as it grows, while the runtime stays
    // where it is on the heap. The harness is declared after the runtime, so it is destroyed
    // first.
    NetworkMatchRuntime* runtime = machine.runtime.get();
    machine.harness = std::make_unique<ui_testkit::UiHarness>(
        [runtime](ui::Ui& ui) { runtime->present_frame(ui); }, ui::Vec2{640.0F, 480.0F});
    made->machines_.push_back(std::move(machine));
  }
  return made;
}

// In memory the clock moves once, before the first machine, so all machines take this frame at the
// same time. The links are served after each machine rather than once per frame, which keeps the
// silence down to one machine's work.
void LoopbackMatch::frame() {
  if (loopback_ == nullptr) rig_->clock().advance(kLoopbackFrame);
  for (std::size_t i = 0; i < machines_.size(); ++i) {
    frame_of(i, machines_[i]);
    keep_links_alive();
  }
  if (loopback_ != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The machines take their frames one after another in this one thread, and a machine that does not
// take a frame sends nothing: while one applies its ticks on a slow machine, the others' peers would
// count the silence as a lost connection, which machines running side by side never see. Between the
// frames every connection sends what it has queued and its keep-alives, without handing over any
// event (its own frame reads those).
void LoopbackMatch::keep_links_alive() {
  std::vector<net::TransportEvent> none;
  for (LoopbackMachine& machine : machines_)
    if (machine.link != nullptr && machine.runtime != nullptr) (void)machine.link->poll(none, 0);
}

// Inputs are offered before `advance`, so that it finds them waiting, and the records are read
// after it, when the new ticks have been applied.
void LoopbackMatch::frame_of(std::size_t index, LoopbackMachine& machine) {
  if (before_frame) before_frame(index, machine);
  NetworkMatchRuntime& runtime = *machine.runtime;
  network_session::LockstepCore* core = network_session::session_core(runtime.session());
  // This machine's own team's inputs, through the gate, on its own turn.
  if (core != nullptr && !machine.watcher && runtime.local_turn()) {
    const std::optional<net::ActorRef> actor = core->match->current_actor();
    // The gate lets at most eight inputs wait. With three still pending the script is asked for
    // five, so a busy moment does not show up as a refusal.
    const std::size_t room = kMaxPendingActions - runtime.pending_actions().size();
    if (actor) {
      for (const replay::RecordedInput& input :
           machine.script.due(actor->team, actor->actor_stamp, core->match->engine_tick(), room)) {
        if (auto gated = runtime.gate_network_action(input); !gated)
          machine.gate_refusals.push_back(gated.error().message());
        else
          ++machine.submitted;
      }
    }
  }
  runtime::RepaintDeadline deadline;
  runtime.advance(deadline);
  // Over ENet the frames are not drawn: a loaded test machine would stretch the play beyond its
  // bound, and the in-memory plays draw every frame.
  if (loopback_ == nullptr) (void)machine.harness->frame();

  // Fetched again because `advance` may have moved the session to another stage, and the pointer
  // from before it may no longer hold.
  core = network_session::session_core(runtime.session());
  if (core == nullptr) return;
  const view_assembly::RunningLocalMatch& match = *core->match->network_start()->runtime;
  if (match.last_frame() && !match.last_frame()->has_value())
    machine.frame_failures.push_back(match.last_frame()->error().message());
  // The ticks applied since the last frame, oldest first (a frame applies at most twelve; the core
  // keeps the newest 512).
  const std::deque<net::TickRecord>& records = core->records.tick_records;
  // Walks back from the newest record to the first one not yet noted. With ticks 5 to 9 held and 7
  // noted last, it stops at 8, and the loop below notes 8 and 9. Before anything is noted it goes
  // back to the oldest record held.
  auto from = records.end();
  while (from != records.begin() && (!machine.last_noted || std::prev(from)->tick > *machine.last_noted))
    --from;
  for (auto it = from; it != records.end(); ++it) {
    machine.ticks[it->tick] = TickDigests{it->snapshot_digest, it->chained_digest};
    machine.last_noted = it->tick;
  }
  // A mark at tick 120 while the match stands at 114 is a lead of 6. The comparison comes first
  // because the values are unsigned: a mark behind the current tick would wrap into a huge lead.
  if (const std::optional<std::uint64_t> mark = runtime.session().first_tick_mark;
      mark && *mark > core->records.state.current_tick)
    machine.longest_lead = std::max(machine.longest_lead, *mark - core->records.state.current_tick);
  // A line that stays up for many frames is noted once. Empty lines are not noted, so the same
  // text shown again after a blank also counts as one entry.
  const std::string& shown = runtime.status_line();
  if (!shown.empty() && (machine.statuses.empty() || machine.statuses.back().text != shown))
    machine.statuses.push_back(ShownStatus{shown, core->records.state.current_tick});
}

// Watchers count too: the play is not over until their runtimes answer a result as well.
bool LoopbackMatch::settled() const {
  for (const LoopbackMachine& machine : machines_)
    if (machine.runtime->winning_team() == nullptr) return false;
  return true;
}

// The result is asked before each frame, so a finished match takes no further frame, and once more
// at the end because the last allowed frame may have settled it.
bool LoopbackMatch::play(std::size_t max_frames) {
  for (std::size_t i = 0; i < max_frames && !settled(); ++i) frame();
  return settled();
}

// With a limit of 30 seconds the play gives up after 30 seconds without progress, and after 60
// seconds in any case. The time is checked between frames, so one long frame can run past either
// bound.
bool LoopbackMatch::play_for(std::chrono::seconds limit) {
  // What a machine applied or showed: a play that still moves on a slow machine goes on, up to twice
  // times the limit; one that stands still for the limit has stalled.
  const auto progress = [&] {
    std::size_t seen = 0;
    for (const LoopbackMachine& machine : machines_) seen += machine.ticks.size() + machine.statuses.size();
    return seen;
  };
  const auto started = std::chrono::steady_clock::now();
  auto moved = started;
  std::size_t seen = progress();
  while (!settled()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - moved >= limit || now - started >= 2 * limit) break;
    frame();
    if (const std::size_t now_seen = progress(); now_seen != seen) {
      seen = now_seen;
      // Read after the frame, so that the time a slow but productive frame took is not counted as
      // standing still.
      moved = std::chrono::steady_clock::now();
    }
  }
  return settled();
}

// Uses the EXPECT checks throughout, since the fatal ASSERT ones cannot stand in a function that
// returns a value. Where later steps would read something absent, the function returns or skips to
// the next machine itself.
std::optional<network_replay::KeptSharedReplay> expect_played_alike(LoopbackMatch& play, bool quiet) {
  std::vector<LoopbackMachine>& machines = play.machines();
  const LoopbackMachine& host = machines.at(0);
  EXPECT_FALSE(host.ticks.empty());
  if (host.ticks.empty()) return std::nullopt;
  // The map is ordered by tick, so its last key is the highest tick the host applied.
  EXPECT_LT(host.ticks.rbegin()->first, play.over_enet() ? kLoopbackEnetTickBound : kLoopbackTickBound);
  const std::shared_ptr<const runtime::RoundOutcome> result = host.runtime->winning_team();
  EXPECT_NE(result, nullptr);
  if (result == nullptr) return std::nullopt;
  EXPECT_NE(result->kind, runtime::OutcomeKind::kNotSettled);
  const SetupMessageReplaySource source(play.game().services());
  std::optional<network_replay::KeptSharedReplay> hosted = take_shared_replay(*host.runtime->cells());
  EXPECT_TRUE(hosted.has_value()) << host.runtime->status_line();
  if (!hosted) return std::nullopt;
  const std::vector<std::uint8_t> hosted_bytes = encoded_replay(hosted->shared, source);
  EXPECT_FALSE(hosted_bytes.empty());
  for (std::size_t i = 0; i < machines.size(); ++i) {
    SCOPED_TRACE(i);
    LoopbackMachine& machine = machines[i];
    // The message after a passed check is not evaluated, so `front()` is reached only when the
    // list has an entry.
    EXPECT_TRUE(machine.frame_failures.empty()) << machine.frame_failures.front();
    EXPECT_TRUE(machine.gate_refusals.empty()) << machine.gate_refusals.front();
    if (quiet)
      for (const ShownStatus& status : machine.statuses) ADD_FAILURE() << status.text;
    // The digest comparison skips ticks that one side lacks, so the count has to catch those: a
    // machine that stopped at tick 99 of 100 would otherwise look alike.
    EXPECT_EQ(machine.ticks.size(), host.ticks.size());
    EXPECT_EQ(first_tick_unlike_host(machines, i), std::nullopt);
    EXPECT_EQ(end_reason(*machine.runtime->cells()), kMatchOverReason);
    const auto* concluded = std::get_if<network_session::Concluded>(&machine.runtime->session().stage);
    EXPECT_TRUE(concluded != nullptr && concluded->core.has_value());
    if (concluded == nullptr || !concluded->core) continue;
    EXPECT_EQ(concluded->end_reason, kMatchOverReason);
    for (const auto& [peer, digests] : concluded->core->records.tracker.peers)
      EXPECT_FALSE(digests.mismatch.has_value()) << "about " << peer;
    const std::shared_ptr<const runtime::RoundOutcome> own = machine.runtime->winning_team();
    EXPECT_TRUE(own != nullptr && *own == *result);
    // The host's replay was taken before the loop and is the reference for the others.
    if (i == 0) continue;
    std::optional<network_replay::KeptSharedReplay> kept = take_shared_replay(*machine.runtime->cells());
    EXPECT_TRUE(kept.has_value()) << machine.runtime->status_line();
    if (!kept) continue;
    EXPECT_EQ(kept->label, hosted->label);
    EXPECT_EQ(encoded_replay(kept->shared, source), hosted_bytes);
  }

  const network_replay::SharedReplayGameData data{
      play.game().folder.folder.root(), play.game().folder.store, {}};
  // The answer has two layers, and both must hold a value before the proof is read. The message
  // gives the inner error, and stays empty when the outer layer failed.
  const auto proven = network_replay::reproduce_shared_replay(hosted->shared, source, data);
  EXPECT_TRUE(proven.has_value() && proven->has_value())
      << (proven && !proven->has_value() ? proven->error().text() : "");
  if (proven && proven->has_value()) {
    EXPECT_EQ((*proven)->ticks, hosted->shared.result_tick);
    EXPECT_EQ((*proven)->inputs, hosted->shared.replay.commands.size());
  }
  return hosted;
}

// A failed encoding is reported here and gives an empty list. Two failures would compare equal,
// which is why the caller checks that the host's bytes are not empty.
std::vector<std::uint8_t> encoded_replay(const replay::SharedReplay& shared,
                                         const SetupMessageReplaySource& source) {
  auto bytes =
      replay::encode_shared_replay(shared.setup_bytes, shared.replay, shared.result_tick,
                                   shared.result_digest, network_replay::setup_message_check(source));
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Ticks are visited in ascending order, so the first difference found is the earliest. `after`
// itself is excluded: with 10 the search begins at 11, and the default of 0 leaves out tick 0.
std::optional<std::uint64_t> first_tick_unlike_host(const std::vector<LoopbackMachine>& machines,
                                                    std::size_t machine, std::uint64_t after) {
  const std::map<std::uint64_t, TickDigests>& host = machines.at(0).ticks;
  for (const auto& [tick, digests] : machines.at(machine).ticks) {
    if (tick <= after) continue;
    const auto found = host.find(tick);
    if (found != host.end() && found->second != digests) return tick;
  }
  return std::nullopt;
}

// Two digits for each byte, the high half first: 0xA5 becomes "a5" and 0x07 keeps its zero as
// "07".
std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace zk::network_match::test
