// A scripted hotseat match behind an ActionReplayOwner for the owner's tests: the live runtime of the
// runtime's test match (two human teams, a fake clock), the replay runtimes built from the same recipe
// on the preparation worker, a presenter double that records which view each frame showed, and the
// per-turn script of the replay tests (select the Grenade, aim, set its fuse, charge, let go, skip).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../../zk-replay/tests/recorded_match.h"
#include "runtime_test_support.h"
#include "worker_wait.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::action_replay::testing {

using runtime::ControlInput;
using runtime::ControlSubKind;
using runtime::GameplayAction;
using runtime::GameplayKind;
using runtime::testing::TestMatch;

inline constexpr runtime::Duration kFrame{0, 16'666'667};
inline constexpr std::uint64_t kInterval = 100;
using replay::testing::kChargeCode;

inline match_testkit::PreparedMatchRecipe test_recipe() {
  return runtime::testing::armed_recipe(2);
}

// The owner and the local runtime only pass the match area's Ui through to the presentation, which
// is a double here: an opaque stand-in takes its place (the UI library is a layer of its own).
inline ui::Ui& stand_in_ui() {
  alignas(std::max_align_t) static unsigned char storage[256] = {};
  return *reinterpret_cast<ui::Ui*>(storage);
}

// A replay runtime host over the runtime's test match.
class TestHost final : public ReplayRuntimeHost {
 public:
  TestHost() : match_(test_recipe(), false) {}
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override { return *match_.runtime; }

 private:
  TestMatch match_;
};

// Builds replay runtimes from the test recipe; can be made to fail, or to hold the worker until it is
// released.
class TestSource final : public ReplayRuntimeSource {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<ReplayRuntimeHost>, std::string> build_replay_runtime(
      const RetainedPresentationAtlas* atlas) const override {
    atlas_seen.store(atlas);
    builds.fetch_add(1);
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (failure) return std::unexpected(*failure);
    return std::make_unique<TestHost>();
  }

  std::optional<std::string> failure{};
  mutable std::atomic<bool> hold{false};
  mutable std::atomic<int> builds{0};
  // The atlas copy the latest build was handed.
  mutable std::atomic<const RetainedPresentationAtlas*> atlas_seen{nullptr};
};

// Records each presented view: 'L' the live match, 'R' the replay.
class RecordingPresenter final : public MatchScenePresenter {
 public:
  [[nodiscard]] std::expected<void, std::string> present_match_frame(ui::Ui&,
                                                                     const runtime::LocalMatchRuntime&,
                                                                     const PresentationHandoff&,
                                                                     bool replay_view,
                                                                     const FrameLatency& latency) override {
    views.push_back(replay_view ? 'R' : 'L');
    latency_texts.push_back(frame_latency_text(latency));
    if (failure) return std::unexpected(*failure);
    return {};
  }
  void show_stop_error(ui::Ui&, std::string_view error) override { stop_errors.emplace_back(error); }

  std::string views;
  // The latency notice each presented view showed.
  std::vector<std::optional<std::string>> latency_texts;
  std::vector<std::string> stop_errors;
  std::optional<std::string> failure{};
};

// The replay tests' turn: select the Grenade, aim, set its fuse, charge and let go, end the turn.
using replay::testing::kTurnScript;

// The live match's services (its runtime moves into the owner), the replay source, the presenter
// double and the owner, with the per-turn script and a frame pump.
struct OwnerMatch {
  std::unique_ptr<TestMatch> match;
  std::shared_ptr<TestSource> source = std::make_shared<TestSource>();
  RecordingPresenter presenter{};
  std::unique_ptr<ActionReplayOwner> owner;
  runtime::RepaintDeadline deadline{};
  std::uint64_t ordinal = 0;
  std::optional<std::uint64_t> epoch{};
  std::uint64_t owner_tick = 0;
  std::size_t next = 0;
  int turns = 0;

  explicit OwnerMatch(bool with_source = true, std::uint64_t interval = kInterval,
                      bool boundary_replays = false, runtime::ReplayRules rules = {},
                      std::function<std::shared_ptr<const RetainedPresentationAtlas>()> atlas_copy = {}) {
    match = std::make_unique<TestMatch>(test_recipe(), false);
    ActionReplayOptions options;
    if (with_source) options.source = source;
    options.presenter = &presenter;
    options.snapshot_interval = interval;
    options.boundary_replays = boundary_replays;
    options.replay_rules = rules;
    options.atlas_copy = std::move(atlas_copy);
    owner = std::make_unique<ActionReplayOwner>(std::move(match->runtime), std::move(options));
  }
  OwnerMatch(const OwnerMatch&) = delete;
  OwnerMatch& operator=(const OwnerMatch&) = delete;
  ~OwnerMatch() {
    source->hold.store(false);
    owner->cancel_action_replay();
    // A worker still at work finishes (or stops on its cancel flag) before the test's objects go.
    wait_for_workers();
    owner.reset();
  }

  [[nodiscard]] engine::MatchEngine& engine() { return *owner->live().state().engine; }
  [[nodiscard]] std::uint64_t live_tick() { return runtime::engine_next_tick(engine()); }
  [[nodiscard]] std::uint64_t replay_tick() const {
    return owner->replay_runtime() != nullptr ? owner->replay_runtime()->tick() : 0;
  }

  void wait_for_workers() {
    EXPECT_TRUE(platform::testing::run_until([this] { return !owner->retired_preparation_busy(); }, {},
                                             "the retired replay preparations' end"));
  }

  // Applies the script's inputs due this frame (while the live match takes input).
  void script_inputs() {
    const std::optional<runtime::LocalControlView> view = owner->local_control_view();
    if (!view) return;
    const bool owned = engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
    if (owned && epoch != view->epoch) {
      epoch = view->epoch;
      owner_tick = view->tick;
      next = 0;
      ++turns;
    }
    if (owned) replay::testing::apply_due_steps(*owner, *view, view->tick - owner_tick, next, ordinal);
  }

  // One desktop frame: `elapsed` of wall time, the script, advance, present and drain the audio.
  void frame(runtime::Duration elapsed = kFrame, bool scripted = true) {
    match->clock.advance(elapsed);
    if (scripted) script_inputs();
    owner->advance(deadline);
    owner->present_frame(stand_in_ui());
    owner->drain_cue_events([](const runtime::CueRecord&) {});
    owner->drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
  }

  // Frames until the live match has completed its first action.
  void record_first_action() {
    for (int f = 0; f < 4'000 && !owner->latest_completed_action(); ++f) frame();
    ASSERT_TRUE(owner->latest_completed_action().has_value())
        << "tick " << live_tick() << " turns " << turns << " refusal "
        << owner->recording_refusal().value_or("none");
  }

  // Frames in which the player asks for a replay at the settled boundary of every action that allows
  // one, until a requested action has settled into a clip and its replay has opened (an action that
  // ends without a clip takes its request with it). Answers the requests made.
  int request_boundary_replays_until_open(int limit = 4'000) {
    int requests = 0;
    for (int f = 0; f < limit && !owner->replay_open(); ++f) {
      const ActionReplayState state = owner->replay_state();
      if (state.boundary_request_available && !state.boundary_requested) {
        EXPECT_TRUE(
            owner->request_action_replay(replay_request(ActionReplayRequestCode::kRequestAtBoundary), false)
                .has_value());
        EXPECT_TRUE(owner->live().state().window.replay_requested);
        ++requests;
      }
      frame();
    }
    return requests;
  }

  // Frames without wall time until the preparation has answered.
  void wait_until_ready() {
    EXPECT_TRUE(platform::testing::run_until(
        [this] { return !owner->replay_open() || owner->replay_runtime() != nullptr; },
        [this] { frame(runtime::Duration{}, false); }, "the replay preparation's answer"));
  }

  // Frames until the replay has closed (at most `limit`).
  void play_until_closed(int limit = 20'000) {
    for (int f = 0; f < limit && owner->replay_open(); ++f) frame(kFrame, false);
  }
};

// The recorded first action of the scripted match, made once and shared by the tests that only
// read it.
inline const CompletedAction& recorded_action() {
  static const CompletedAction action = [] {
    OwnerMatch m;
    m.record_first_action();
    return *m.owner->latest_completed_action();
  }();
  return action;
}

}  // namespace zk::action_replay::testing
