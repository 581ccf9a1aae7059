// The network match step: the clock turned into ticks, this machine's entries for the ticks it
// announces (the host also orders the ticks and plays for the participants it took over), the
// session's events turned into status texts, and the shared replay of a finished match.
#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "zk/base/crash.h"
#include "zk/cue_audio/match_cue_audio.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_start/network_match_start.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/runtime_recording.h"
#include "zk/replay/shared_replay.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/session_pacing/pacing.h"
#include "zk/session_protocol/receive_pump.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match {
namespace {

using network_session::LockstepError;
using SessionKind = net::SessionError::Kind;

// Refusals that only mean another machine is catching up; the batch ends without a word.
bool quiet_refusal(const LockstepError& error) {
  // Errors that carry only a message are never quiet; of the session's own errors, the four kinds
  // below are.
  if (error.kind != LockstepError::Kind::Session) return false;
  const SessionKind kind = error.session.kind;
  return kind == SessionKind::Paused || kind == SessionKind::OutOfWindow || kind == SessionKind::WaitingFor ||
         kind == SessionKind::Disconnected;
}

// The end wait's fade in 16.16: fully faded at 1.
constexpr std::uint64_t kFullFade = 65536;

// Both tests are needed: the machine must be a participant and a player controller must name it.
// One that fails either makes no entries of its own in make_entries, though a host still orders
// the ticks.
bool controls_team(const net::SessionConfig& config, net::PeerId own) {
  if (std::ranges::find(config.participants, own) == config.participants.end()) return false;
  return std::ranges::any_of(config.controllers, [&](const net::TeamController& controller) {
    return controller.kind == net::TeamController::Kind::Player && controller.player == own;
  });
}

std::optional<std::uint64_t> round_trip_millis(const std::optional<std::chrono::nanoseconds>& rtt) {
  if (!rtt) return std::nullopt;
  // The time is cut down to whole milliseconds and a negative one becomes 0: 1.9 ms gives 1. No
  // measurement stays none, so the pacing can tell it from a round trip of 0.
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::floor<std::chrono::milliseconds>(*rtt).count()));
}

// A later time that is not later gives zero instead of wrapping round. The tick schedule and the
// waiting notices rely on that when the clock answers zero or a limit has passed.
platform::Duration difference(platform::Duration later, platform::Duration earlier) {
  return later <= earlier ? platform::Duration{} : platform::subtract(later, earlier);
}

// The notices' boxes over the match (its own sentences where no status panel shows them, and the
// waiting notices): white text on dark boxes near the top of the view.
constexpr ui::Color32 kWaitingFill = ui::Color32::rgba(0, 0, 0, 200);
constexpr ui::Color32 kWaitingText = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kWaitingTextSize = 16.0F;
constexpr float kWaitingPadding = 8.0F;
// The full-window view puts the line of whose turn it is at the top of the match, 8 points down; in
// the largest text of the comfort settings that one-line box reaches 52 points down, so the notices
// start below it.
constexpr float kWaitingTop = 64.0F;
constexpr float kWaitingMaxWidth = 640.0F;

// One box of notices under `top`, read out under `key` as it changes; answers where the next box
// goes (`top` itself when there is nothing to say).
float paint_notice_box(ui::Ui& ui, std::string_view key, const std::vector<std::string>& notices, float top) {
  // Handing back top unchanged lets the next box take this one's place, with no gap for an empty
  // list.
  if (notices.empty()) return top;
  const std::string text = fmt::format("{}", fmt::join(notices, "\n"));
  const ui::Rect area = ui.max_rect();
  // The box leaves 8 points free on each side up to its greatest width: a view 500 wide gives 484,
  // one 1000 wide gives 640. The lower bound of 1 keeps the width positive in a view narrower than
  // its margins.
  const float width = std::clamp(area.width() - 2.0F * kWaitingPadding, 1.0F, kWaitingMaxWidth);
  // The text wraps inside the padding, so a box 484 wide wraps at 468; the height is known only
  // after this layout.
  const std::shared_ptr<const ui::Galley> galley = ui::layout_wrapped(
      text, ui::FontId{ui::FontFamily{}, kWaitingTextSize}, kWaitingText, width - 2.0F * kWaitingPadding);
  const float height = galley->rect.height() + 2.0F * kWaitingPadding;
  const ui::Vec2 corner{area.center().x - width / 2.0F, top};
  const ui::Rect box = ui::Rect::from_min_size(corner, {width, height});
  ui::RectShape fill;
  fill.rect = box;
  fill.fill = kWaitingFill;
  fill.stroke = ui::Stroke{0.0F, ui::Color32{}};
  const ui::Painter& painter = ui.painter();
  static_cast<void>(ui::painter_add(painter, ui::Shape{fill}));
  static_cast<void>(ui::painter_galley(painter, {box.min.x + kWaitingPadding, box.min.y + kWaitingPadding},
                                       galley, kWaitingText));
  // Read out as it changes, as the match's captions are.
  const ui::WidgetId id = ui::widget_id_from_key(key);
  // The box senses nothing, so it takes no clicks from the match beneath. Its overlap with the
  // view may come out inverted when the view is too low to reach it, which the helper evens out.
  static_cast<void>(ui::ui_interact(ui, ui::rect_never_inverted(box.intersect(area)), id, ui::kSenseNone));
  ui::describe_widget_node(ui.context(), id, box,
                           ui::ControlInfo{.value_text = text, .kind = ui::kKindLabel});
  ui::update_widget_node(ui.context(), id, [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
  // The next box starts 8 points below this one.
  return box.max.y + kWaitingPadding;
}

std::expected<net::Entry, LockstepError> entry_from(std::expected<net::Entry, net::SessionError> made) {
  // The session error is wrapped whole, with its kind, because quiet_refusal decides by that kind.
  if (!made) return std::unexpected(LockstepError::of_session(made.error()));
  return std::move(*made);
}

}  // namespace

std::string waiting_notice_text(std::string_view player, const std::vector<std::string>& teams,
                                platform::Duration left) {
  // A started second counts as a full one, so the text shows zero only when no time is left: 89.2
  // s becomes 90, shown as 1 minute and 30 seconds.
  const std::uint64_t seconds = left.seconds + (left.nanoseconds != 0 ? 1 : 0);
  return fmt::format(fmt::runtime(kWaitingForPlayerText), player, fmt::join(teams, ", "), seconds / 60,
                     seconds % 60);
}

// None means that the event has nothing to say; take_events then leaves the status line as it is.
std::optional<std::string> session_event_text(const network_session::SessionEvent& event, net::PeerId own) {
  namespace ev = network_session::session_event;
  if (const auto* applied = std::get_if<ev::TickApplied>(&event)) {
    std::optional<std::string> text;
    for (const network_session::InputOutcome& outcome : applied->tick.inputs) {
      // Only refusals of this machine's own inputs are told. Each one overwrites the text before
      // it, so of several in one tick the last is shown.
      if (outcome.kind == network_session::InputOutcome::Kind::Refused && outcome.author == own)
        text = fmt::format(fmt::runtime(kCommandNotAcceptedText), outcome.refusal);
    }
    return text;
  }
  if (const auto* lost = std::get_if<ev::PeerLost>(&event))
    return fmt::format(fmt::runtime(kPeerLostText), lost->peer.value);
  if (const auto* diverged = std::get_if<ev::PeerDiverged>(&event))
    return fmt::format(fmt::runtime(kPeerDivergedText), diverged->peer.value, diverged->tick);
  if (std::holds_alternative<ev::RebuildStarted>(event)) return std::string(kRebuildStartedText);
  if (const auto* back = std::get_if<ev::PeerRejoined>(&event)) {
    if (back->peer == own) return std::string(kOwnRejoinText);
    return fmt::format(fmt::runtime(kPeerRejoinedText), back->peer.value);
  }
  if (const auto* removed = std::get_if<ev::PeerRemoved>(&event))
    return fmt::format(fmt::runtime(kPeerRemovedText), removed->peer.value);
  if (const auto* refused = std::get_if<ev::JoinRefused>(&event)) {
    // A code that this program does not know still gives a sentence, with a general reason in it.
    const std::optional<net::JoinRefusal> refusal = net::join_refusal_from_code(refused->code);
    const std::string_view why =
        refusal ? net::join_refusal_text(*refusal) : std::string_view("unknown refusal");
    return fmt::format(fmt::runtime(kJoinRefusedText), why);
  }
  if (const auto* ended = std::get_if<ev::SessionEnded>(&event)) {
    // A finished match needs no sentence, so its reason answers none and the last status stays.
    // Each reason not listed here is told as the host having left.
    switch (ended->reason) {
      case 1:
        return std::string(kHostLostText);
      case 2:
        return std::string(kDisagreedText);
      case kMatchOverReason:
        return std::nullopt;
      case 4:
        return std::string(kSessionLimitText);
      case 5:
        return std::string(kReconnectTimeText);
      default:
        return std::string(kHostLeftText);
    }
  }
  return std::nullopt;
}

// Each byte of the identity becomes two lowercase hex digits, the high half first: 63 gives 3f. A
// name is thus always twice as long as the identity, with zero digits kept.
std::string shared_replay_name(const net::SessionRef& session) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name;
  name.reserve(session.identity.size() * 2);
  for (const std::uint8_t byte : session.identity) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 15];
  }
  return name;
}

// Packs the inputs, in their order, into one entry for apply_tick. An empty list is valid and
// makes an entry without actions, which tells the others that this machine does nothing on that
// tick.
std::expected<net::Entry, LockstepError> make_local_entry(const network_session::LockstepCore& core,
                                                          std::uint64_t apply_tick,
                                                          const std::vector<replay::RecordedInput>& inputs) {
  if (inputs.size() > net::kMaxEntryActions)
    return std::unexpected(LockstepError::of_session(net::SessionError::of(SessionKind::Bounds)));
  net::EntryBody body;
  for (const replay::RecordedInput& input : inputs) {
    std::expected<std::vector<std::uint8_t>, replay::ReplayError> bytes =
        replay::encode_recorded_input(input);
    if (!bytes) return std::unexpected(LockstepError::of_message(bytes.error().text()));
    // Each record is decoded again as the receiving machines will do it, so an input they would
    // turn down stops here and does not leave as part of an entry.
    replay::PeerInputOutcome decoded = replay::decode_peer_input_record(*bytes);
    if (const auto* text = std::get_if<std::string>(&decoded))
      return std::unexpected(LockstepError::of_message(*text));
    if (std::holds_alternative<replay::PeerInputRefused>(decoded))
      return std::unexpected(LockstepError::of_message(kNotPlayerCommandText));
    body.actions.push_back(net::ActionBytes::of(*bytes));
  }
  // An entry names the tumbet in turn exactly when it carries actions.
  if (!body.actions.empty()) body.actor = core.match->current_actor();
  // The records check the tick and the actor; their refusal comes back with its kind, so a caller
  // can end the batch quietly.
  return entry_from(net::submit_local_entry(core.records.state, apply_tick, std::move(body)));
}

// The entry the host makes for a participant it took over: a surrender when that participant's
// team is in turn, otherwise an entry without actions. Either way the tick has something from that
// participant and need not wait for it.
std::expected<net::Entry, LockstepError> make_host_driven_entry(const network_session::LockstepCore& core,
                                                                net::PeerId participant) {
  net::EntryBody body;
  const std::optional<net::ActorRef> actor = core.match->current_actor();
  const std::vector<net::TeamController>& controllers = core.records.state.configuration.controllers;
  // Teams count from 1 and controllers from 0, so team 0 and a team past the list are ruled out
  // before the index is formed: team 2 reads controller 1.
  if (actor && actor->team >= 1 && actor->team <= controllers.size()) {
    const net::TeamController& controller = controllers[actor->team - 1u];
    if (controller.kind == net::TeamController::Kind::Player && controller.player == participant) {
      replay::RecordedInput surrender;
      surrender.kind = kSurrenderKind;
      std::expected<std::vector<std::uint8_t>, replay::ReplayError> bytes =
          replay::encode_recorded_input(surrender);
      if (!bytes) return std::unexpected(LockstepError::of_message(bytes.error().text()));
      body.actions.push_back(net::ActionBytes::of(*bytes));
      // The actor is set only together with the surrender, which keeps the rule that an entry
      // without actions names nobody.
      body.actor = actor;
    }
  }
  return entry_from(net::submit_host_driven_entry(core.records.state, participant, std::move(body)));
}

std::expected<replay::SharedReplay, std::string> build_shared_replay(
    const network_lobby::NetworkSetup& setup, const view_assembly::RunningLocalMatch& match) {
  const runtime::MatchRuntimeState& state = match.state();
  // The cast gives null both when there is no recorder and when the recorder is of another type;
  // in either case there is no replay to share.
  const auto* recording = dynamic_cast<const replay::RuntimeReplayRecording*>(state.services.recorder);
  if (recording == nullptr) return std::unexpected(std::string(kRecordingDisabledText));
  // A recording that had to refuse something no longer holds the whole match, so its reason is
  // passed on and no replay is built.
  if (recording->refusal()) return std::unexpected(*recording->refusal());
  const replay::Replay& recorded = recording->replay();
  std::expected<replay::Replay, replay::ReplayError> assembled =
      replay::assemble_replay(recorded.header, recorded.commands, {}, kSharedReplayLimits);
  if (!assembled) return std::unexpected(assembled.error().text());
  std::expected<std::vector<std::uint8_t>, std::string> setup_bytes =
      network_lobby::encode_setup_message(setup);
  if (!setup_bytes) return std::unexpected(std::move(setup_bytes).error());
  // The tick and the digest must describe the same moment, so both are taken here from the one
  // state, with nothing run in between.
  const std::uint64_t tick = runtime::engine_next_tick(*state.engine);
  std::expected<replay::Sha256Digest, std::string> digest =
      replay::runtime_projection_digest(assembled->header, tick, state);
  if (!digest) return std::unexpected(std::move(digest).error());
  replay::SharedReplay shared;
  shared.setup_bytes = std::move(*setup_bytes);
  // The header is copied before the next line moves the assembled replay away.
  shared.header = assembled->header;
  shared.replay = std::move(*assembled);
  shared.result_tick = tick;
  shared.result_digest = *digest;
  return shared;
}

// No clock and a failed reading both give zero. In advance that makes the elapsed time zero, so no
// tick falls due and the schedule stays where it was.
platform::Duration NetworkMatchRuntime::clock_now() const {
  if (services_.clock == nullptr) return {};
  return services_.clock->now().value_or(platform::Duration{});
}

// One frame's work in a fixed order: catch-ups asked for by others, the transport, the ticks that
// are due, the events all this produced, and the time of the next frame. A failed send or receive
// only sets the status line; the ticks still run.
void NetworkMatchRuntime::advance(runtime::RepaintDeadline& frame_deadline) {
  for (const net::PeerId peer : take_catch_up_requests(*cells_)) {
    if (auto sent = network_session::send_catch_up_to_peer(session_, peer); !sent)
      status_line_ = net::transport_error_text(sent.error());
  }
  if (services_.clock != nullptr) {
    // Receiving comes before the ticks, so entries that arrived since the last frame are in hand
    // when the ticks are worked out.
    if (auto pumped = session_protocol::pump_network_transport(session_, *services_.clock); !pumped)
      status_line_ = net::transport_error_text(pumped.error());
  }
  const platform::Duration elapsed = difference(clock_now(), match_start_);
  // The bound keeps one late frame from running an endless row of ticks; what is left over stays
  // due and is taken up by the next frames.
  for (std::size_t i = 0; i < kMaxTicksPerFrame; ++i) {
    const platform::Duration due = platform::saturating_add(next_tick_at_, kTickPeriod);
    if (due > elapsed) break;
    // The schedule moves on by exactly one period and not to the present time, so a late frame
    // does not slow the match down. The first tick falls due one period after the start.
    next_tick_at_ = due;
    run_tick();
  }
  // The schedule never runs more than 12 ticks behind the clock.
  if (difference(elapsed, next_tick_at_) > kMaxBacklog) next_tick_at_ = elapsed;
  // Events are read after the ticks, so what a tick caused is told in the same frame.
  take_events();
  // The rate is a divisor below, so the services must name one above zero.
  const std::uint64_t rate = static_cast<std::uint64_t>(services_.refresh);
  // The wait is one refresh, 16,666,666 ns at 60 Hz, but never longer than a tick period, so a
  // slow display still wakes in time for each tick.
  const platform::Duration frame =
      std::min(platform::Duration::make(0, platform::kNanosPerSecond / rate), kTickPeriod);
  frame_deadline.lower(platform::saturating_add(clock_now(), frame));
}

void NetworkMatchRuntime::run_tick() {
  const bool host = session_.local_peer == net::kHostPeer;
  // The end wait moves before any of the returns below, because it has to go on after the session
  // has stopped running. Only the host drops the peers it names.
  for (const net::PeerId peer :
       network_session::advance_end_wait(session_.end_wait, session_.disconnected_members)) {
    if (host) session_.endpoint.disconnect(peer);
  }
  // While a recovery is under way no entries are made; pending_ is left alone.
  if (session_.recovery.in_progress) return;
  const std::optional<std::chrono::nanoseconds> rtt = session_.endpoint.peer_round_trip(net::kHostPeer);
  if (!session_running()) return;
  network_session::LockstepCore& held = core();
  // A member whose match no longer agrees with the others sends nothing more until it is put
  // right; the host has no such stop.
  if (!host && held.records.desynchronized) return;

  // Inputs of a turn that is no longer this machine's go nowhere.
  const bool own_turn = local_turn();
  // When the turn has passed on, entries are still made, but without the waiting inputs, which are
  // cleared afterwards.
  const bool discard_stale = !pending_.empty() && !own_turn;
  if (auto made = make_entries(own_turn && !discard_stale, round_trip_millis(rtt)); !made) {
    // After an error worth telling, the waiting inputs are dropped too; otherwise the same input
    // could fail again on every tick.
    pending_.clear();
    status_line_ = made.error().message();
    return;
  }
  if (discard_stale) pending_.clear();
}

// Makes and delivers what this machine owes for the current tick. The host inserts its entries
// into its own core, plays for the taken-over participants and then distributes ticks; a member
// sends empty entries ahead of time and its inputs in an entry apart. pending_ is emptied only
// when its inputs went out.
std::expected<void, LockstepError> NetworkMatchRuntime::make_entries(
    bool inputs_usable, std::optional<std::uint64_t> round_trip) {
  const bool host = session_.local_peer == net::kHostPeer;
  network_session::LockstepCore& held = core();
  const net::SessionState& state = held.records.state;
  const net::SessionConfig& config = state.configuration;
  const bool controls = controls_team(config, state.own);
  const session_pacing::InputLead lead =
      session_pacing::input_lead(host, round_trip, session_.input_lead_adjustment, config.input_delay);
  // The adjustment is carried from tick to tick, so the next call goes on from this one.
  session_.input_lead_adjustment = lead.adjustment;
  const std::uint64_t current = state.current_tick;
  // Checked before the sums are formed, so neither base nor the end of the loop below can wrap
  // round.
  ZK_CHECK(current <= std::numeric_limits<std::uint64_t>::max() - config.input_delay - lead.lead,
           "the apply tick of an entry fits its counter");
  // The earliest tick an input made now can apply to: at tick 100 with a delay of 6 that is 106.
  const std::uint64_t base = current + config.input_delay;
  const std::vector<replay::RecordedInput> none;
  // This refers to pending_ itself and copies nothing, so pending_ must stay untouched until the
  // entries are made; it is cleared on the last lines only.
  const std::vector<replay::RecordedInput>& usable = inputs_usable ? pending_ : none;
  bool consumed = false;

  std::vector<net::Entry> batch;
  if (controls) {
    // Ticks already announced are skipped. With base 106, a lead of 4 and a mark of 108, entries
    // are made for 109 and 110; with a mark of 110 there are none, and the host's inputs wait for
    // a later tick.
    const std::uint64_t first =
        session_.first_tick_mark ? std::max(base, *session_.first_tick_mark + 1) : base;
    for (std::uint64_t tick = first; tick <= base + lead.lead; ++tick) {
      // Only the host puts its inputs in the batch, and only in the first entry, so they are
      // applied once. A member's batch is empty of actions, because its inputs follow in an entry
      // of their own.
      std::expected<net::Entry, LockstepError> entry =
          make_local_entry(held, tick, host && tick == first ? usable : none);
      if (!entry) {
        // The entries made before a quiet refusal are kept and still go out.
        if (quiet_refusal(entry.error())) break;
        return std::unexpected(std::move(entry).error());
      }
      batch.push_back(std::move(*entry));
    }
  }

  if (host) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (auto inserted = network_session::insert_checked_entry(held, net::kHostPeer, batch[i]); !inserted) {
        if (quiet_refusal(inserted.error())) break;
        return std::unexpected(std::move(inserted).error());
      }
      // The mark moves only after the insert succeeded, so a refused tick is tried again next
      // time.
      session_.first_tick_mark = batch[i].apply_tick;
      // The inputs sit in the first entry, so they count as used as soon as that one is in, even
      // if a later one is refused.
      if (i == 0) consumed = true;
    }
    // One entry per current tick for every participant the host plays for.
    const net::PeerSet driven = held.records.state.host_driven;
    for (const net::PeerId peer : driven) {
      // Asked again for each peer, since inserting the entry before may have changed the session's
      // stage.
      if (!session_running()) break;
      // The current tick may stay the same over several calls while the host waits for someone;
      // the fill remembers that this peer already has its entry for it.
      const bool filled =
          std::ranges::any_of(session_.host_driven_fills, [&](const network_session::HostDrivenFill& fill) {
            return fill.peer == peer && fill.tick == current;
          });
      if (filled) continue;
      std::expected<net::Entry, LockstepError> entry = make_host_driven_entry(held, peer);
      if (entry) {
        if (auto inserted = network_session::insert_checked_entry(held, peer, *entry); !inserted)
          entry = std::unexpected(std::move(inserted).error());
      }
      if (!entry) {
        // After a quiet refusal no fill is noted, so the next call tries this peer again.
        if (quiet_refusal(entry.error())) continue;
        return std::unexpected(std::move(entry).error());
      }
      // One fill is kept per peer: the one for tick 40 makes way for the one for 41, and the list
      // does not grow with the match.
      std::erase_if(session_.host_driven_fills,
                    [&](const network_session::HostDrivenFill& fill) { return fill.peer == peer; });
      session_.host_driven_fills.push_back(network_session::HostDrivenFill{peer, current});
    }
    // Distribution comes after all the inserts above, so the host's own entries and those it made
    // for others can be part of the ticks it orders now.
    std::expected<network_session::TickDistribution, net::NetworkError> distributed =
        network_session::host_distribute_ticks(session_);
    if (!distributed)
      return std::unexpected(LockstepError::of_message(net::transport_error_text(distributed.error())));
    const std::optional<net::PeerId> waiting = distributed->waiting_for;
    // The hurry goes out only when the awaited peer is a new one; waiting for the same peer over
    // many ticks sends it once.
    if (waiting && controls && *waiting != net::kHostPeer && waiting != session_.awaited_peer) {
      session_.awaited_peer = waiting;
      auto report =
          std::ranges::find(session_.digest_reports, *waiting, &network_session::PeerDigestLag::peer);
      // A peer has at most one report: a missing one is created with its flag set, an existing one
      // only gets the flag and keeps its other values.
      if (report == session_.digest_reports.end()) {
        session_.digest_reports.push_back(network_session::PeerDigestLag{0, *waiting, 1});
      } else {
        report->flags = 1;
      }
      network_session::send_pacing(session_, *waiting, kHurryPacingByte);
    }
  } else if (controls) {
    for (const net::Entry& entry : batch) {
      if (auto sent = network_session::send_session_message(session_.endpoint, net::kHostPeer, entry); !sent)
        return std::unexpected(LockstepError::of_message(net::transport_error_text(sent.error())));
      // Marked after each send, so when one fails, the next call begins with that tick and not
      // with the whole batch.
      session_.first_tick_mark = entry.apply_tick;
    }
    // A member sends at most one entry with inputs per current tick. If the tick has not moved
    // since the last one, newer inputs stay in pending_ and go out together once it has.
    if (!usable.empty() && (!session_.second_tick_mark || *session_.second_tick_mark < current)) {
      std::expected<net::Entry, LockstepError> entry = make_local_entry(held, base, usable);
      if (!entry) return std::unexpected(std::move(entry).error());
      if (auto sent = network_session::send_session_message(session_.endpoint, net::kHostPeer, *entry); !sent)
        return std::unexpected(LockstepError::of_message(net::transport_error_text(sent.error())));
      session_.second_tick_mark = current;
      consumed = true;
    }
  }
  // When nothing was consumed the inputs keep waiting, in order, for a later call.
  if (consumed) pending_.clear();
  return {};
}

void NetworkMatchRuntime::take_events() {
  const net::PeerId own = session_.local_peer;
  for (network_session::SessionEvent& event : network_session::drain_session_events(session_)) {
    // The rejoin event for this machine means that its match was built anew. It is bound before
    // anything else is done with the event, and only if the session still holds a core, since
    // started() stops the program without one.
    if (const auto* back = std::get_if<network_session::session_event::PeerRejoined>(&event);
        back != nullptr && back->peer == own && network_session::session_core(session_) != nullptr)
      bind_rebuilt_match();
    // Of several events in one frame the last one with a text stays on the status line.
    if (std::optional<std::string> text = session_event_text(event, own)) status_line_ = std::move(*text);
    if (const auto* ended = std::get_if<network_session::session_event::SessionEnded>(&event)) {
      (void)keep_end_reason(*cells_, ended->reason);
      // The replay is built while the ended session still holds the finished match; for any other
      // reason none is kept.
      if (ended->reason == kMatchOverReason) keep_shared_replay();
    }
  }
}

void NetworkMatchRuntime::bind_rebuilt_match() {
  network_start::NetworkMatchStart& start = started();
  // Failing to set up the cues costs only the sound's projection: it is told on the status line
  // and the match is bound all the same.
  if (auto projected = network_start::network_cue_projection(start, services_.asset_store,
                                                             cue_audio::OriginalCueProjectionBuilder{});
      !projected)
    status_line_ = std::move(projected).error();
  // The new running match knows nothing of what the constructor set on the old one, so the frame
  // kind is set again.
  running().present_frames_as(view_assembly::MatchFrameKind::kNormal);
  // The rebuilt match plays on the presentation clock the old one had.
  if (presentation_clock_) running().restart_presentation_clock(*presentation_clock_);
}

void NetworkMatchRuntime::attach_recording() {
  runtime::MatchRuntimeState& state = running().state();
  // A recorder that is already there is left in place, and without an engine there is no
  // configuration to write a header from.
  if (state.services.recorder != nullptr || state.engine == nullptr) return;
  auto header = replay::project_configuration_fields(*state.engine);
  if (!header) {
    status_line_ = fmt::format(fmt::runtime(kReplayKeptFailedText), header.error());
    return;
  }
  // A shared replay keeps no snapshots: the recording's grid is never reached.
  auto made = replay::RuntimeReplayRecording::create(*header, std::uint64_t{1} << 40);
  if (!made) {
    status_line_ = fmt::format(fmt::runtime(kReplayKeptFailedText), made.error().text());
    return;
  }
  // The match holds a bare pointer while recording_ owns the object. Moving the owner on the next
  // line does not move the recording, so the pointer stays good as long as recording_ keeps it.
  state.services.recorder = made->get();
  recording_ = std::move(*made);
}

void NetworkMatchRuntime::keep_shared_replay() {
  if (!services_.match_setup) return;
  const network_session::LockstepCore* held = network_session::session_core(session_);
  // Asked before running() is used, which would stop the program if the session had ended without
  // keeping its core.
  if (held == nullptr) return;
  std::expected<replay::SharedReplay, std::string> built =
      build_shared_replay(*services_.match_setup, running());
  if (!built) {
    status_line_ = fmt::format(fmt::runtime(kReplayKeptFailedText), built.error());
    return;
  }
  // The replay is named after the session's identity and handed over through the shared cell, from
  // where take_shared_replay fetches it.
  store_shared_replay(*cells_,
                      network_replay::KeptSharedReplay{
                          std::move(*built), shared_replay_name(held->records.state.configuration.session)});
}

void NetworkMatchRuntime::present_frame(ui::Ui& ui) {
  last_present_ = clock_now();
  view_assembly::RunningLocalMatch& match = running();
  // The turn is read before the frame is drawn, so the requests the frame returns are judged by
  // the turn it was drawn for.
  const bool own_turn = local_turn();
  std::expected<view_assembly::ViewRequests, base::TextError> drawn = match.present_frame_requests(ui);
  if (!drawn) {
    // The match runs on: the clock is credited with the frame, as after a stall.
    frame_failure_ = drawn.error().message();
    suspend_for_graphics_loss();
    paint_match_notices(ui);
    paint_end_fade(ui);
    return;
  }
  // A frame that succeeds takes back the message of one that failed.
  frame_failure_.clear();
  std::vector<runtime::GameplayAction> actions;
  if (drawn->target) {
    const std::optional<net::ActorRef> actor = core().match->current_actor();
    const std::optional<runtime::LocalControlView> control = match.local_control_view();
    // A target needs someone in turn and this machine in control; without either the choice is
    // turned down in the view and nothing is queued.
    if (!actor || !control) {
      match.show_target_refusal(std::string(runtime::kNoTargetOwnerText));
    } else {
      // Members count from 0 in the session and from 1 in a choice, so member 0 is passed as 1.
      // The tick and epoch tie the choice to the state the player saw.
      const runtime::TargetChoice choice{control->tick,    control->epoch,
                                         actor->team,      static_cast<std::uint8_t>(actor->member + 1),
                                         drawn->target->x, drawn->target->y};
      // The choice is checked against the match first, so a bad one is explained in the view at
      // once and does not travel to the other machines.
      if (auto valid = runtime::validate_target_choice(match.state(), choice); !valid) {
        match.show_target_refusal(std::move(valid).error().message());
      } else {
        runtime::GameplayAction choose{runtime::GameplayKind::kChooseTarget};
        choose.target = choice;
        actions.push_back(choose);
        // A weapon that acts on the point itself goes off with the choice, as in a local match.
        if (runtime::target_choice_open(*match.state().engine)) {
          // The order matters: the choice is already in the list, then the charge starts and is
          // released, and the gate queues them in that same order.
          actions.push_back(runtime::GameplayAction{runtime::GameplayKind::kStartCharge});
          actions.push_back(runtime::GameplayAction{runtime::GameplayKind::kReleaseCharge});
        }
      }
    }
  }
  // The view's other requests count only on this machine's turn.
  if (own_turn && drawn->strike_direction) {
    runtime::GameplayAction direction{runtime::GameplayKind::kStrikeDirection};
    direction.value = *drawn->strike_direction;
    actions.push_back(direction);
  }
  if (own_turn && drawn->girder_variant) {
    runtime::GameplayAction variant{runtime::GameplayKind::kGirderVariant};
    variant.value = *drawn->girder_variant;
    actions.push_back(variant);
  }
  for (const runtime::GameplayAction& action : actions) {
    // Each action passes the gate alone, so one refusal does not hold back the others; the last
    // refusal is the one shown.
    if (auto gated = submit_gameplay_action(action); !gated)
      status_line_ = std::move(gated).error().message();
  }
  paint_match_notices(ui);
  paint_end_fade(ui);
}

std::vector<std::string> NetworkMatchRuntime::match_notices() const {
  std::vector<std::string> notices;
  if (panels_showed_status_) return notices;
  // The status line comes first and the frame failure below it; empty ones leave no blank line.
  for (const std::string* line : {&status_line_, &frame_failure_})
    if (!line->empty()) notices.push_back(*line);
  return notices;
}

std::vector<std::string> NetworkMatchRuntime::waiting_notices() const {
  std::vector<std::string> notices;
  // Only the host tells of members it is waiting for, and only while there is a match to take the
  // team names from.
  if (session_.local_peer != net::kHostPeer || session_.departed.empty() ||
      network_session::session_core(session_) == nullptr)
    return notices;
  const platform::Duration now = clock_now();
  const platform::Duration limit =
      platform::Duration::make(static_cast<std::uint64_t>(session_protocol::kDepartedLimit.count()), 0);
  const std::shared_ptr<const runtime::TurnHud> hud = running().hud_snapshot();
  const std::vector<net::TeamController>& controllers = configuration().controllers;
  for (const network_session::DepartedMember& member : session_.departed) {
    std::string name = fmt::format("Player {}", member.peer.value);
    // The lobby's name replaces the numbered one only when it is not empty, so a member is never
    // announced without a name.
    for (const auto& [peer, lobby_name] : services_.player_names)
      if (peer == member.peer && !lobby_name.empty()) name = lobby_name;
    // The teams are named as the match names them, in team order.
    std::vector<std::string> teams;
    for (std::size_t t = 0; t < controllers.size(); ++t) {
      if (controllers[t].kind != net::TeamController::Kind::Player || controllers[t].player != member.peer)
        continue;
      // The display's row at the same index gives the team's name. Without that row the team is
      // numbered from 1, so index 1 becomes Team 2.
      teams.push_back(hud != nullptr && t < hud->team_rows.size() ? hud->team_rows[t].name
                                                                  : fmt::format("Team {}", t + 1));
    }
    const platform::Duration away = difference(now, member.dropped_at);
    // What is left is the limit less the time away, never below zero: 50 s away under a limit of
    // 120 s would leave 70 s.
    notices.push_back(waiting_notice_text(name, teams, difference(limit, away)));
  }
  return notices;
}

void NetworkMatchRuntime::paint_match_notices(ui::Ui& ui) {
  // The sentences must be gathered before the flag is cleared below, because match_notices stays
  // silent only while it is set.
  const std::vector<std::string> sentences = match_notices();
  // Whether the panels draw the status line is asked again by the next frame.
  panels_showed_status_ = false;
  float top = ui.max_rect().min.y + kWaitingTop;
  // The box answers where the next one starts, so the waiting notices move up when there are no
  // sentences.
  top = paint_notice_box(ui, kMatchStatusKey, sentences, top);
  (void)paint_notice_box(ui, kWaitingNoticeKey, waiting_notices(), top);
}

void NetworkMatchRuntime::paint_end_fade(ui::Ui& ui) const {
  const std::uint32_t fade = session_.end_wait.fade;
  if (fade == 0) return;
  // Held at full fade, because a larger value would give more than 255 below and wrap round in the
  // eight-bit alpha.
  const std::uint64_t level = std::min<std::uint64_t>(fade, kFullFade);
  // Half the fade, 32768, gives 127, and 65536 gives 255. The 64-bit level leaves room for the
  // product.
  const auto alpha = static_cast<std::uint8_t>(level * 255 / kFullFade);
  ui::RectShape rect;
  rect.rect = ui.max_rect();
  rect.fill = ui::Color32::rgba(0, 0, 0, alpha);
  (void)ui::painter_add(ui.painter(), ui::Shape{rect});
}

}  // namespace zk::network_match
