// Replay pacing and frame presentation: each frame the owner's advance moves the live match or the
// open replay forward in time (the live match in its own 20 ms ticks; a replay in real time at normal
// or quarter speed, run to its end or fast-forwarded within a budget of 64 ticks and 3 ms a frame),
// receives a prepared replay, ends a replay at its end or its first difference, and present_frame
// draws the live match, the frozen live match or the replay, each with the latency spans of the
// runtime it shows.
#include <algorithm>
#include <limits>
#include <utility>

#include "replay_texts.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/replay_verification.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::action_replay {
namespace {

constexpr std::uint64_t kNanosPerMilli = 1'000'000;

[[nodiscard]] std::uint64_t nanos_of(runtime::Duration d) noexcept {
  // Only called on durations of at most the pace credit cap.
  return d.seconds * runtime::kNanosPerSecond + d.nanoseconds;
}

// The instant of a presented frame on the clock that the runtime's steps stamp their latency on.
[[nodiscard]] runtime::Duration presented_at(const runtime::MatchRuntimeState& state) {
  return state.services.clock != nullptr
             ? runtime::elapsed_since(*state.services.clock, state.pacing.start_instant)
             : runtime::Duration{};
}

[[nodiscard]] runtime::Duration frame_period(runtime::DisplayRefresh refresh) noexcept {
  return runtime::Duration{0, runtime::kNanosPerSecond / static_cast<std::uint32_t>(refresh)};
}

// The replay is ready to be shown: behind the closed curtain it becomes visible and the curtain
// opens. Once the live round has ended the curtain no longer moves, so it would never close and the
// replay would never be shown: the scene changes at once, with the curtain open.
void swap_in_replay_scene(PresentationHandoff& handoff, bool round_end) noexcept {
  handoff.swap_ready = true;
  if (handoff.curtain_phase == CurtainPhase::kClosed) {
    handoff.curtain_level = kHandoffOne;
    handoff.curtain_phase = CurtainPhase::kOpening;
    handoff.replay_visible = true;
  } else if (round_end) {
    handoff.curtain_level = 0;
    handoff.curtain_phase = CurtainPhase::kOpen;
    handoff.replay_visible = true;
  }
}

}  // namespace

void ActionReplayOwner::advance(runtime::RepaintDeadline& frame_deadline) {
  drop_finished_retired();
  if (!session_) {
    open_due_boundary_replay();
    if (!session_) {
      live_frame_advance(frame_deadline);
      open_due_boundary_replay();
    }
    return;
  }
  const runtime::Duration frame = take_replay_frame_time();
  if (window_active_) {
    catch_up_handoff(handoff_, live_round_end(), frame);
    if (handoff_.handoff_error) {
      // The handoff cannot be kept: the curtain lifts and the live match resumes with the error shown.
      static_cast<void>(close_action_replay(handoff_lost_text(*handoff_.handoff_error)));
    } else if (preparing_session() && session_->handle) {
      receive_preparation();
    } else if (ready_session()) {
      pace_ready_replay(frame);
    }
  }
  if (!session_) {
    // Returned this frame: the live match takes over its own pacing from the next frame on.
    frame_deadline.lower(now());
    return;
  }
  request_replay_repaint(frame_deadline);
}

void ActionReplayOwner::live_frame_advance(runtime::RepaintDeadline& deadline) {
  const runtime::Duration frame = take_replay_frame_time();
  if (handoff_.handoff_retained) catch_up_handoff(handoff_, live_round_end(), frame);
  if (live_state().pacing.stop_error) return;
  live_->advance(deadline);
  adopt_action_clip();
}

void ActionReplayOwner::receive_preparation() {
  std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> received =
      session_->handle->try_receive();
  if (!received) return;
  retire(std::exchange(session_->handle, std::nullopt));
  if (!*received) {
    static_cast<void>(close_action_replay(std::move(*received).error()));
    return;
  }
  install_replay(std::move(**received));
}

void ActionReplayOwner::install_replay(std::unique_ptr<ReplayRuntime> prepared) {
  runtime::LocalMatchRuntime& replay_runtime = prepared->runtime();
  replay_runtime.set_view_option(view_option_);
  // The replay plays through the live match's audio output; what it queued while preparing is
  // dropped.
  runtime::MatchRuntimeState& state = replay_runtime.state();
  session_->replay_latency = std::make_unique<LatencyStampedPresentation>(state.services.presentation);
  state.services.presentation = session_->replay_latency.get();
  hand_off_audio_output(state, live_state());
  swap_in_replay_scene(handoff_, live_round_end());
  session_->prepared = std::move(prepared);
  copy_handoff();
  session_->seeking = session_->prepared->tick() < session_->start_tick &&
                      session_->prepared->verification->state() == replay::VerificationState::kRunning;
  session_->pace_credit = runtime::Duration{};
}

void ActionReplayOwner::pace_ready_replay(runtime::Duration frame_time) {
  copy_handoff();
  if (session_->paused) {
    session_->pace_credit = runtime::Duration{};
    return;
  }
  replay::ReplayVerification& verification = *session_->prepared->verification;
  const runtime::Duration tick_length = session_->quarter_speed ? kQuarterSpeedTick : kReplayTick;
  const std::uint64_t tick_millis = nanos_of(tick_length) / kNanosPerMilli;
  // The end target is the final snapshot's tick: the step taken there compares it and ends the
  // verification.
  std::uint64_t target = verification.final_tick();
  std::uint64_t budget = kReplayFrameTickLimit;
  if (session_->seeking) {
    target = session_->start_tick;
  } else if (!live_round_end() && !handoff_.handoff_error && curtain_covering(handoff_)) {
    // The replay waits for the curtain.
    session_->pace_credit = runtime::Duration{};
    return;
  } else if (!session_->run_to_end && !session_->hold_fast_forward) {
    session_->pace_credit =
        std::min(runtime::saturating_add(session_->pace_credit, frame_time), kPaceCreditCap);
    const std::uint64_t millis =
        session_->pace_credit.seconds * 1000 + session_->pace_credit.nanoseconds / kNanosPerMilli;
    if (millis >= tick_millis) {
      budget = std::min<std::uint64_t>(millis / tick_millis, kReplayFrameTickLimit);
    } else if (session_->prepared->tick() < session_->end_tick) {
      return;
    } else {
      budget = 1;
    }
  }

  const std::uint64_t before = session_->prepared->tick();
  const runtime::Duration began = now();
  const auto step = [&]() -> bool {
    if (std::expected<void, std::string> stepped = replay::advance_replay_verification(verification, target);
        !stepped) {
      static_cast<void>(close_action_replay(std::move(stepped).error()));
      return false;
    }
    return true;
  };
  if (!step()) return;
  for (;;) {
    if (verification.state() != replay::VerificationState::kRunning) break;
    if (session_->prepared->tick() >= target) {
      if (!step()) return;
      break;
    }
    if (--budget == 0) break;
    const runtime::Duration at = now();
    if (at >= began && runtime::subtract(at, began) > kReplayFrameBudget) break;
    if (!step()) return;
  }
  const std::uint64_t advanced = session_->prepared->tick() - before;

  const bool fast = session_->seeking || session_->run_to_end || session_->hold_fast_forward;
  if (fast) drop_replay_pending_events(session_->prepared->runtime().state());
  if (handoff_.replay_visible)
    handoff_.duck_target = std::clamp(session_->prepared->handoff.duck_target, 0, kHandoffOne);
  if (!fast) {
    const std::uint64_t spent = advanced * nanos_of(tick_length);
    const std::uint64_t credit = nanos_of(session_->pace_credit);
    session_->pace_credit = runtime::Duration::make(0, credit > spent ? credit - spent : 0);
  }

  switch (verification.state()) {
    case replay::VerificationState::kCompleted:
      static_cast<void>(close_action_replay(std::string(kFinishedText)));
      return;
    case replay::VerificationState::kDiverged:
      static_cast<void>(close_action_replay(replay_differs_text(verification)));
      return;
    case replay::VerificationState::kRunning:
      break;
  }
  if (session_->seeking && session_->prepared->tick() >= session_->start_tick) {
    session_->seeking = false;
    session_->pace_credit = runtime::Duration{};
    swap_in_replay_scene(handoff_, live_round_end());
    copy_handoff();
  }
}

void ActionReplayOwner::request_replay_repaint(runtime::RepaintDeadline& deadline) const {
  const runtime::Duration delay = preparing_session() ? kPreparingRepaint : frame_period(options_.refresh);
  deadline.lower(runtime::saturating_add(now(), delay));
}

void ActionReplayOwner::present_live(ui::Ui& ui, bool frozen) {
  record_frame_latency(live_latency_->latency, presented_at(live_state()));
  if (options_.presenter == nullptr) {
    if (!frozen) live_->present_frame(ui);
    return;
  }
  std::expected<void, std::string> presented =
      options_.presenter->present_match_frame(ui, *live_, handoff_, false, live_latency_->latency);
  if (presented) {
    if (!frozen) live_->present_frame(ui);
    return;
  }
  if (frozen) {
    static_cast<void>(close_action_replay(std::move(presented).error()));
    return;
  }
  // A failed live presentation stops the live match: its clock is credited and it stalls.
  runtime::MatchRuntimeState& live = live_state();
  if (!live.pacing.stop_error) live.pacing.stop_error = std::move(presented).error();
  live_->suspend_for_graphics_loss();
}

void ActionReplayOwner::present_frame(ui::Ui& ui) {
  if (!session_) {
    if (live_state().pacing.stop_error && options_.presenter != nullptr) {
      options_.presenter->show_stop_error(ui, *live_state().pacing.stop_error);
    }
    present_live(ui, false);
    return;
  }
  if (preparing_session()) {
    live_state().presentation.interpolation = kHandoffOne;
    present_live(ui, true);
    return;
  }
  copy_handoff();
  const runtime::Duration tick_length = session_->quarter_speed ? kQuarterSpeedTick : kReplayTick;
  std::int32_t fraction = kHandoffOne;
  if (!session_->paused && window_active_ && !session_->seeking && !session_->run_to_end &&
      !session_->hold_fast_forward && session_->pace_credit < tick_length) {
    fraction =
        static_cast<std::int32_t>(nanos_of(session_->pace_credit) * kHandoffOne / nanos_of(tick_length));
  }
  session_->prepared->runtime().state().presentation.interpolation = fraction;
  if (!handoff_.replay_visible || session_->seeking) {
    present_live(ui, true);
    return;
  }
  if (options_.presenter == nullptr) return;
  FrameLatency& latency = session_->replay_latency->latency;
  record_frame_latency(latency, presented_at(session_->prepared->runtime().state()));
  std::expected<void, std::string> presented = options_.presenter->present_match_frame(
      ui, session_->prepared->runtime(), session_->prepared->handoff, true, latency);
  if (!presented) static_cast<void>(close_action_replay(std::move(presented).error()));
}

}  // namespace zk::action_replay
