// The network match step: the tick schedule against the clock, the host's entries while the match
// waits, two machines playing on through their runtimes alone, the frames both machines draw through
// a shot's trail with catch-ups between them, the status texts of the session's events, the first
// end reason, and the shared replay of a finished match.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "network_match_fixture.h"
#include "zk/engine/common_children.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/strike_host.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_start/network_match_start.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/pointer_targeting.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/presentation/view_controls.h"
#include "zk/runtime/cue_queues.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/ui/paint.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match {
namespace {

using platform::Duration;
using test::NetworkMatchRig;
namespace ev = network_session::session_event;

class NetworkMatchStepTest : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = NetworkMatchRig::open_at_first_turn();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    rig = std::move(*opened);
  }
  void frame(NetworkMatchRuntime& runtime, Duration by) {
    rig->rig().clock().advance(by);
    runtime.advance(deadline);
  }
  std::unique_ptr<NetworkMatchRig> rig;
  runtime::RepaintDeadline deadline;
};

TEST_F(NetworkMatchStepTest, AFrameRunsAtMostTwelveTicksAndDropsABacklogBeyond240Ms) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  frame(*host, Duration::from_millis(19));
  EXPECT_EQ(host->next_tick_at(), Duration{});
  frame(*host, Duration::from_millis(1));
  EXPECT_EQ(host->next_tick_at(), Duration::from_millis(20));
  // 480 ms behind: twelve ticks, and the 240 ms left stay for the next frames.
  frame(*host, Duration::from_millis(480));
  EXPECT_EQ(host->next_tick_at(), Duration::from_millis(260));
  // 240 ms and 1 ns behind after twelve ticks: the rest is dropped.
  frame(*host, Duration::make(0, 240'000'001));
  EXPECT_EQ(host->next_tick_at(), Duration::make(0, 740'000'001));
  // A frame a second late runs twelve ticks and then starts from now.
  frame(*host, Duration::from_millis(1000));
  EXPECT_EQ(host->next_tick_at(), Duration::make(1, 740'000'001));
  // Every frame asks for the next one within a 60th of a second.
  const std::optional<Duration> asked = deadline.take();
  ASSERT_TRUE(asked.has_value());
  EXPECT_LE(*asked, platform::saturating_add(*rig->rig().clock().now(), Duration::from_millis(17)));
}

TEST_F(NetworkMatchStepTest, TheHostIssuesOneEntryForTheTickItWaitsAt) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  const network_session::LockstepCore& core = *network_session::session_core(host->session());
  // The member is gone from the frames: once the entries it sent are used up, the current tick
  // stands still while the host ticks on.
  for (int i = 0; i < 30; ++i) frame(*host, Duration::from_millis(20));
  const std::uint64_t waiting_at = core.records.state.current_tick;
  for (int i = 0; i < 30; ++i) frame(*host, Duration::from_millis(20));
  EXPECT_EQ(core.records.state.current_tick, waiting_at);
  std::size_t own = 0;
  for (const auto& [key, entry] : core.records.state.pending) own += entry.author == net::kHostPeer ? 1u : 0u;
  EXPECT_LE(own, 1u);
  ASSERT_TRUE(host->session().first_tick_mark.has_value());
  EXPECT_LE(*host->session().first_tick_mark, waiting_at + core.records.state.configuration.input_delay);
}

TEST_F(NetworkMatchStepTest, AMemberAnnouncesItsEntriesAheadByItsRoundTripLead) {
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1);
  const network_session::LockstepCore& core = *network_session::session_core(member->session());
  // The first tick of the runtime: the pump comes before it, so the current tick read afterwards is
  // the one its entries were made from.
  frame(*member, Duration::from_millis(20));
  const std::uint64_t current = core.records.state.current_tick;
  const std::uint8_t delay = core.records.state.configuration.input_delay;
  // The in-memory network takes 20 ms each way: a round trip of 40 ms is a base lead of 5 ticks.
  const std::optional<std::chrono::nanoseconds> rtt =
      member->session().endpoint.peer_round_trip(net::kHostPeer);
  ASSERT_EQ(rtt, std::chrono::milliseconds(40));
  const std::int64_t adjustment = member->session().input_lead_adjustment;
  ASSERT_TRUE(member->session().first_tick_mark.has_value());
  EXPECT_EQ(*member->session().first_tick_mark, current + delay + static_cast<std::uint64_t>(5 + adjustment));
  // The mark only grows, so that no apply tick is announced twice.
  const std::uint64_t mark = *member->session().first_tick_mark;
  frame(*member, Duration::from_millis(20));
  EXPECT_GE(*member->session().first_tick_mark, mark);
}

TEST_F(NetworkMatchStepTest, TheHostPlaysOnForAMemberItRemovedOneEntryATick) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  network_session::LockstepCore& core = *network_session::session_core(host->session());
  const net::PeerId member{2};
  // The member's entry for the tick the match stands at came before it was removed; taking its teams
  // over drops it, so the host's own entries for the member play instead.
  const net::SessionState& state = core.records.state;
  const auto sent = net::make_entry(state, member, state.current_tick + state.configuration.input_delay, {});
  ASSERT_TRUE(sent.has_value()) << sent.error().message();
  if (!state.pending.contains(net::EntryKey{sent->apply_tick, member.value}))
    ASSERT_TRUE(network_session::insert_checked_entry(core, member, *sent).has_value());
  ASSERT_TRUE(network_session::remove_participant(host->session(), member).has_value());
  EXPECT_FALSE(state.pending.contains(net::EntryKey{sent->apply_tick, member.value}));
  // On the removed member's own turn its entry surrenders; on any other turn it carries nothing.
  const auto entry = make_host_driven_entry(core, member);
  ASSERT_TRUE(entry.has_value()) << entry.error().message();
  const bool members_turn = rig->turn_machine() == 1;
  EXPECT_EQ(entry->body.actions.size(), members_turn ? 1u : 0u);
  EXPECT_EQ(entry->body.actor.has_value(), members_turn);
  EXPECT_EQ(entry->author, member);

  const std::uint64_t from = core.records.state.current_tick;
  for (int i = 0; i < 50; ++i) {
    frame(*host, Duration::from_millis(20));
    // Never more than one entry of the member waits for a tick.
    std::size_t filled = 0;
    for (const auto& [key, pending] : core.records.state.pending)
      filled += pending.author == member && key.apply_tick == core.records.state.current_tick ? 1u : 0u;
    EXPECT_LE(filled, 1u);
  }
  EXPECT_GT(core.records.state.current_tick, from + 40);
  EXPECT_EQ(host->status_line(), "Player 2 left the match; their teams surrender on their turns.");
}

TEST_F(NetworkMatchStepTest, TwoMachinesPlayOnThroughTheirRuntimesWithAgreeingDigests) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1);
  NetworkMatchRuntime& mover = rig->turn_machine() == 0 ? *host : *member;
  const network_session::LockstepCore& host_core = *network_session::session_core(host->session());
  const network_session::LockstepCore& member_core = *network_session::session_core(member->session());
  const std::uint64_t from = host_core.records.state.current_tick;
  // The machine in turn moves its tumbet: a press that every machine applies at the same tick.
  ASSERT_TRUE(mover.submit_control_input(runtime::ControlInput{0, 0, 0, 0, 6}).has_value());
  for (int i = 0; i < 200; ++i) {
    rig->rig().clock().advance(Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
  }
  EXPECT_GT(host_core.records.state.current_tick, from + 100);
  EXPECT_GT(member_core.records.state.current_tick, from + 100);
  EXPECT_TRUE(mover.pending_actions().empty());
  EXPECT_FALSE(host_core.records.host_mismatch.has_value());
  EXPECT_FALSE(member_core.records.desynchronized);
  EXPECT_EQ(host->status_line(), "");
  EXPECT_EQ(member->status_line(), "");
  // The last tick both applied has the same chained digest on both.
  // The newest tick both applied (the current tick counts the ticks applied).
  const std::uint64_t common =
      std::min(host_core.records.state.current_tick, member_core.records.state.current_tick) - 1;
  const auto record_of = [&](const network_session::LockstepCore& core) -> std::optional<net::TickRecord> {
    for (const net::TickRecord& record : core.records.tick_records)
      if (record.tick == common) return record;
    return std::nullopt;
  };
  const std::optional<net::TickRecord> on_host = record_of(host_core);
  const std::optional<net::TickRecord> on_member = record_of(member_core);
  ASSERT_TRUE(on_host && on_member);
  EXPECT_EQ(on_host->chained_digest, on_member->chained_digest);
}

// The black rectangles over the whole frame among a frame's shapes, by their alpha.
std::vector<std::uint8_t> fade_alphas(const ui::FrameOutput& output) {
  std::vector<std::uint8_t> alphas;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value);
    if (rect == nullptr || rect->rect.min.x != 0.0F || rect->rect.min.y != 0.0F ||
        rect->rect.max.x < 640.0F || rect->rect.max.y < 480.0F)
      continue;
    const ui::Color32 black = ui::Color32::rgba(0, 0, 0, rect->fill.a());
    if (rect->fill == black && rect->fill.a() != 0) alphas.push_back(rect->fill.a());
  }
  return alphas;
}

// One frame of the runtime: its advance, then its view presented on the headless frame.
const ui::FrameOutput& shown_frame(NetworkMatchRuntime& runtime, ui_testkit::UiHarness& harness,
                                   runtime::RepaintDeadline& deadline) {
  runtime.advance(deadline);
  return harness.frame();
}

TEST_F(NetworkMatchStepTest, AFrameHandsTheViewsRequestsThroughTheGateOnTheMachinesOwnTurnOnly) {
  for (const bool own_turn : {true, false}) {
    SCOPED_TRACE(own_turn ? "own turn" : "another machine's turn");
    auto opened = NetworkMatchRig::open_at_first_turn();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    NetworkMatchRig& made = **opened;
    const std::size_t machine = own_turn ? made.turn_machine() : made.waiting_machine();
    const std::unique_ptr<NetworkMatchRuntime> runtime = made.take_runtime(machine);
    runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
    ui_testkit::UiHarness harness([&](ui::Ui& ui) { runtime->present_frame(ui); }, {640.0F, 480.0F});
    view_assembly::RunningLocalMatch& match = test::running_match_of(runtime->session());
    for (int i = 0; i < 5; ++i) {
      made.rig().clock().advance(Duration::from_millis(16));
      (void)shown_frame(*runtime, harness, deadline);
      ASSERT_TRUE(match.last_frame().has_value());
      ASSERT_TRUE(match.last_frame()->has_value()) << match.last_frame()->error().message();
    }
    EXPECT_EQ(runtime->status_line(), "");
    EXPECT_EQ(runtime->local_turn(), own_turn);
    // The view asks for a girder size: the frame hands it back, and it goes through the gate.
    match.view().targeting.pending_girder_variant = 9;
    made.rig().clock().advance(Duration::from_millis(1));
    (void)shown_frame(*runtime, harness, deadline);
    ASSERT_TRUE(match.last_frame()->has_value()) << match.last_frame()->error().message();
    EXPECT_EQ(match.view().targeting.pending_girder_variant, std::nullopt);
    runtime::GameplayAction variant{runtime::GameplayKind::kGirderVariant};
    variant.value = 9;
    const auto expected = gameplay_action_record(variant);
    ASSERT_TRUE(expected.has_value());
    if (own_turn) {
      ASSERT_EQ(runtime->pending_actions().size(), 1u);
      EXPECT_EQ(runtime->pending_actions()[0], *expected);
    } else {
      EXPECT_TRUE(runtime->pending_actions().empty());
    }
    EXPECT_EQ(runtime->status_line(), "");
  }
}

TEST(NetworkMatchFrames, AFailedFrameShowsItsSentenceAndTheMatchRunsOn) {
  // The preparation tests' game folder holds no palette fonts: every frame fails.
  auto opened = NetworkMatchRig::open_at_first_turn(0, false, preparation::test::preparation_data());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  NetworkMatchRig& made = **opened;
  const std::unique_ptr<NetworkMatchRuntime> runtime = made.take_runtime(made.turn_machine());
  runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { runtime->present_frame(ui); }, {640.0F, 480.0F});
  view_assembly::RunningLocalMatch& match = test::running_match_of(runtime->session());
  match.view().targeting.pending_girder_variant = 9;
  const net::SessionState& state = network_session::session_core(runtime->session())->records.state;
  const std::uint64_t from = state.current_tick;
  runtime::RepaintDeadline deadline;
  for (int i = 0; i < 5; ++i) {
    made.rig().clock().advance(Duration::from_millis(16));
    (void)shown_frame(*runtime, harness, deadline);
  }
  ASSERT_TRUE(match.last_frame().has_value());
  ASSERT_FALSE(match.last_frame()->has_value());
  EXPECT_EQ(runtime->frame_failure(), match.last_frame()->error().message());
  // The frame's failure leaves the match's own sentence alone.
  EXPECT_EQ(runtime->status_line(), "");
  EXPECT_TRUE(runtime->pending_actions().empty());
  // The step kept taking the ticks of the clock.
  EXPECT_GE(state.current_tick, from);
  EXPECT_EQ(runtime->next_tick_at(), Duration::from_millis(80));
}

// Whether a peer's input is admitted is the same on every machine, whatever this machine's drawing
// does: a machine whose frames fail, and which was told of a stall, still applies the surrender of
// the player in turn as the others do, and the match ends on both with agreeing digests.
// The match's own sentence ("…left the match…") reaches a player in the full-window match, which
// has no status panels: the notices' box over the match view shows it. Where the status panels draw
// it, the box leaves it to them.
TEST(NetworkMatchFrames, TheNoticesBoxShowsTheMatchsSentenceWhereNoStatusPanelDoes) {
  auto opened = NetworkMatchRig::open_at_first_turn(0, false, test::shown_match_data(), true);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  NetworkMatchRig& made = **opened;
  const std::unique_ptr<NetworkMatchRuntime> host = made.take_runtime(0);
  host->restart_presentation_clock(runtime::PresentationClockHandle{});
  bool panels = false;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        if (panels) host->draw_status_panels(ui);
        host->present_frame(ui);
      },
      {1280.0F, 800.0F});
  const ui::WidgetId box = ui::widget_id_from_key(kMatchStatusKey);
  runtime::RepaintDeadline deadline;
  for (int i = 0; i < 3; ++i) {
    made.rig().clock().advance(Duration::from_millis(16));
    (void)shown_frame(*host, harness, deadline);
  }
  EXPECT_EQ(harness.node(box), nullptr) << "a box with nothing to say";

  ASSERT_TRUE(network_session::remove_participant(host->session(), net::PeerId{2}).has_value());
  constexpr std::string_view kLeft = "Player 2 left the match; their teams surrender on their turns.";
  for (int i = 0; i < 50 && host->status_line() != kLeft; ++i) {
    made.rig().clock().advance(Duration::from_millis(16));
    (void)shown_frame(*host, harness, deadline);
  }
  ASSERT_EQ(host->status_line(), kLeft);
  (void)harness.frame();
  const ui::AccessNode* shown = harness.node(box);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->value, std::optional<std::string>(std::string(kLeft)));
  EXPECT_EQ(host->frame_failure(), "");

  // The status panels draw the sentence: the box has nothing left to say.
  panels = true;
  (void)harness.frame();
  EXPECT_EQ(harness.node(box), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, kLeft), nullptr);
}

TEST(NetworkMatchFrames, AMachineWhoseFramesFailOrStallAppliesEveryInputAsTheOthersDo) {
  // The preparation tests' game folder holds no palette fonts: every frame fails.
  auto opened = NetworkMatchRig::open_at_first_turn(0, false, preparation::test::preparation_data());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  NetworkMatchRig& made = **opened;
  const std::size_t turn = made.turn_machine();
  const std::unique_ptr<NetworkMatchRuntime> host = made.take_runtime(0);
  const std::unique_ptr<NetworkMatchRuntime> member = made.take_runtime(1);
  NetworkMatchRuntime& mover = turn == 0 ? *host : *member;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { mover.present_frame(ui); }, {640.0F, 480.0F});
  mover.restart_presentation_clock(runtime::PresentationClockHandle{});
  runtime::RepaintDeadline deadline;
  for (int i = 0; i < 3; ++i) {
    made.rig().clock().advance(Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
    (void)harness.frame();
  }
  view_assembly::RunningLocalMatch& match = test::running_match_of(mover.session());
  ASSERT_TRUE(match.last_frame().has_value());
  ASSERT_FALSE(match.last_frame()->has_value()) << "the frames fail";
  mover.suspend_for_graphics_loss();
  ASSERT_TRUE(mover.local_turn());
  ASSERT_TRUE(mover.submit_gameplay_action(runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0}));
  const network_session::LockstepCore& host_core = *network_session::session_core(host->session());
  const network_session::LockstepCore& member_core = *network_session::session_core(member->session());
  for (int i = 0; i < 3000 && (end_reason(*host->cells()) != kMatchOverReason ||
                               end_reason(*member->cells()) != kMatchOverReason);
       ++i) {
    made.rig().clock().advance(Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
    (void)harness.frame();
  }
  EXPECT_EQ(end_reason(*host->cells()), kMatchOverReason) << host->status_line();
  EXPECT_EQ(end_reason(*member->cells()), kMatchOverReason) << member->status_line();
  EXPECT_FALSE(host_core.records.host_mismatch.has_value());
  EXPECT_FALSE(member_core.records.desynchronized);
  ASSERT_FALSE(host_core.records.tick_records.empty());
  ASSERT_FALSE(member_core.records.tick_records.empty());
  EXPECT_EQ(host_core.records.tick_records.back().tick, member_core.records.tick_records.back().tick);
  EXPECT_EQ(host_core.records.tick_records.back().chained_digest,
            member_core.records.tick_records.back().chained_digest);
}

// The presented frames of a machine: how many showed a scene child at its scene task address, how
// many of those came after a catch-up of more than one tick, and every draw error and status line
// shown.
struct ShownFrames {
  int with_children = 0;
  int caught_up_with_children = 0;
  std::vector<std::string> failures;
  std::vector<std::string> statuses;
};

// Whether the observed entries name a live scene child (a bubble or a trail puff) at an address
// whose scene task slot is free.
bool names_scene_child(const engine::MatchEngine& engine) {
  const auto entries = engine::collect_observed_events(engine);
  if (!entries) return false;
  return std::ranges::any_of(*entries, [&](const engine::ObservedEntry& entry) {
    if (entry.tag != engine::ObservedEntry::kSceneTask) return false;
    const std::size_t address = entry.scene_task;
    const engine::SceneTaskEntry& slot =
        engine.environment
            .scene_tasks[address / engine::kSceneTaskSubEntries][address % engine::kSceneTaskSubEntries];
    const engine::SceneChild& child = engine.scene_children.children[address];
    return slot.kind == engine::kSceneTaskFree && child.live() && child.identity == entry.task_value;
  });
}

// A Mortar's flight leaves trail puffs: scene children that the draw tasks name by the address they
// share with the damage texts, whose scene task slots stay free meanwhile. Both machines present
// their frames through the shot, most 16 ms apart and some after a catch-up of five or twelve
// ticks, and every frame is drawn without an error, those that show puffs included.
TEST(NetworkMatchFrames, EveryFrameThroughAMortarsTrailIsDrawnOnBothMachines) {
  constexpr std::uint8_t kMortarCode = 3;
  constexpr int kFrameBound = 600;
  auto opened = NetworkMatchRig::open_at_first_turn(0, false, test::shown_match_data(), true);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  NetworkMatchRig& made = **opened;
  const std::size_t turn = made.turn_machine();
  const std::array<std::unique_ptr<NetworkMatchRuntime>, 2> machines{made.take_runtime(0),
                                                                     made.take_runtime(1)};
  std::vector<std::unique_ptr<ui_testkit::UiHarness>> harnesses;
  for (const std::unique_ptr<NetworkMatchRuntime>& runtime : machines) {
    runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
    NetworkMatchRuntime* shown = runtime.get();
    harnesses.push_back(std::make_unique<ui_testkit::UiHarness>(
        [shown](ui::Ui& ui) { shown->present_frame(ui); }, ui::Vec2{640.0F, 480.0F}));
  }
  NetworkMatchRuntime& mover = *machines[turn];
  // The shot at these frames of the play: the Mortar taken, then fired, which it is as soon as the
  // charge starts.
  struct ShotStep {
    int frame = 0;
    runtime::GameplayAction action;
  };
  const ShotStep shot[] = {
      {0, runtime::GameplayAction{runtime::GameplayKind::kSelectWeapon, kMortarCode}},
      {20, runtime::GameplayAction{runtime::GameplayKind::kStartCharge}},
  };
  // Every fourth frame comes after 100 ms and every ninth after 250 ms, so that a frame often finds
  // several ticks applied since the one before.
  const auto frame_length = [](int frame) {
    if (frame % 9 == 8) return Duration::from_millis(250);
    if (frame % 4 == 3) return Duration::from_millis(100);
    return Duration::from_millis(16);
  };
  std::array<ShownFrames, 2> shown;
  runtime::RepaintDeadline deadline;
  for (int frame = 0; frame < kFrameBound; ++frame) {
    for (const ShotStep& step : shot) {
      if (step.frame != frame) continue;
      ASSERT_TRUE(mover.local_turn());
      ASSERT_TRUE(mover.submit_gameplay_action(step.action).has_value());
    }
    made.rig().clock().advance(frame_length(frame));
    for (std::size_t i = 0; i < machines.size(); ++i) {
      NetworkMatchRuntime& runtime = *machines[i];
      const std::uint64_t before =
          network_session::session_core(runtime.session())->records.state.current_tick;
      runtime.advance(deadline);
      runtime.drain_cue_events([](const runtime::CueRecord&) {});
      runtime.drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
      (void)harnesses[i]->frame();
      const network_session::LockstepCore& core = *network_session::session_core(runtime.session());
      const view_assembly::RunningLocalMatch& match = test::running_match_of(runtime.session());
      ShownFrames& seen = shown[i];
      if (match.last_frame() && !match.last_frame()->has_value())
        seen.failures.push_back(match.last_frame()->error().message());
      if (!runtime.status_line().empty()) seen.statuses.push_back(runtime.status_line());
      if (names_scene_child(*match.state().engine)) {
        ++seen.with_children;
        if (core.records.state.current_tick > before + 1) ++seen.caught_up_with_children;
      }
    }
  }
  for (std::size_t i = 0; i < machines.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "host" : "member");
    EXPECT_GT(shown[i].with_children, 0);
    EXPECT_GT(shown[i].caught_up_with_children, 0);
    EXPECT_TRUE(shown[i].failures.empty())
        << shown[i].failures.size() << " frames failed, the first with: " << shown[i].failures.front();
    EXPECT_TRUE(shown[i].statuses.empty()) << shown[i].statuses.front();
  }
}

TEST_F(NetworkMatchStepTest, TheEndOfTheMatchFadesTheFrameOut) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(rig->turn_machine());
  host->restart_presentation_clock(runtime::PresentationClockHandle{});
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { host->present_frame(ui); }, {640.0F, 480.0F});
  for (int i = 0; i < 5; ++i) {
    rig->rig().clock().advance(Duration::from_millis(16));
    EXPECT_TRUE(fade_alphas(shown_frame(*host, harness, deadline)).empty());
  }
  host->session().end_wait.fade = 32768;
  EXPECT_EQ(fade_alphas(harness.frame()), std::vector<std::uint8_t>{127});
  host->session().end_wait.fade = 70000;
  EXPECT_EQ(fade_alphas(harness.frame()), std::vector<std::uint8_t>{255});
}

TEST(NetworkMatchEvents, EveryEventHasItsStatusText) {
  const net::PeerId own{2};
  network_session::AppliedTick refused;
  refused.inputs = {{0, net::PeerId{1}, network_session::InputOutcome::Kind::Refused, "Not yours."},
                    {1, own, network_session::InputOutcome::Kind::Refused, "No tumbet is in turn."},
                    {2, own, network_session::InputOutcome::Kind::Applied, ""}};
  network_session::AppliedTick others;
  others.inputs = {{0, net::PeerId{1}, network_session::InputOutcome::Kind::Refused, "Not yours."}};
  struct Case {
    network_session::SessionEvent event;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {ev::MatchStarted{}, std::nullopt},
      {ev::TickApplied{refused}, "Command not accepted: No tumbet is in turn."},
      {ev::TickApplied{others}, std::nullopt},
      {ev::PeerLost{net::PeerId{3}}, "Player 3 lost their connection; the match waits for them."},
      {ev::PeerDiverged{net::PeerId{2}, 601},
       "Player 2's game diverged at tick 601; the match waits while it is rebuilt."},
      {ev::RebuildStarted{}, "Rebuilding the match from the host's history…"},
      {ev::PeerRejoined{net::PeerId{4}}, "Player 4 rejoined the match."},
      {ev::PeerRejoined{own}, "Your game rejoined the match."},
      {ev::PeerRemoved{net::PeerId{3}}, "Player 3 left the match; their teams surrender on their turns."},
      {ev::ChatLine{}, std::nullopt},
      {ev::SessionEnded{1}, "The connection to the host was lost."},
      {ev::SessionEnded{2}, "The game stopped because the players' games no longer agreed."},
      {ev::SessionEnded{3}, std::nullopt},
      {ev::SessionEnded{4}, "The game stopped because it reached a session limit."},
      {ev::SessionEnded{5}, "A player could not reconnect in time, so the host ended the game."},
      {ev::SessionEnded{0}, "The host left the game."},
      {ev::SessionEnded{9}, "The host left the game."},
  };
  for (const Case& c : cases) EXPECT_EQ(session_event_text(c.event, own), c.text) << c.event.index();
  const std::optional<std::string> refusal = session_event_text(ev::JoinRefused{1}, own);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_TRUE(refusal->starts_with("The host refused this connection: ")) << *refusal;
  EXPECT_TRUE(refusal->ends_with(".")) << *refusal;
}

// The host's notice for a player it waits for names the player and its teams and counts whole
// seconds, rounded up, as minutes and seconds.
TEST(NetworkMatchEvents, TheWaitingNoticeNamesThePlayerItsTeamsAndTheTimeLeft) {
  struct Case {
    std::vector<std::string> teams;
    platform::Duration left;
    std::string text;
  };
  const Case cases[] = {
      {{"Reds"},
       platform::Duration::make(120, 0),
       "Waiting for Bob [Reds]: the match goes on without them in 2:00."},
      {{"Reds"},
       platform::Duration::make(106, 1),
       "Waiting for Bob [Reds]: the match goes on without them in 1:47."},
      {{"Reds", "Blues"},
       platform::Duration::make(9, 0),
       "Waiting for Bob [Reds, Blues]: the match goes on without them in 0:09."},
      {{"Reds"}, platform::Duration{}, "Waiting for Bob [Reds]: the match goes on without them in 0:00."},
  };
  for (const Case& c : cases) EXPECT_EQ(waiting_notice_text("Bob", c.teams, c.left), c.text);
}

TEST_F(NetworkMatchStepTest, ThisMachinesRejoinGivesTheRebuiltMatchItsCueAudioAndItsFrame) {
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1);
  member->restart_presentation_clock(runtime::PresentationClockHandle{});
  network_start::NetworkMatchStart* start =
      network_session::session_core(member->session())->match->network_start();
  ASSERT_NE(start, nullptr);
  // The core's match stands for a rebuilt one: compact frames and the cue audio of the start.
  start->runtime->present_frames_as(view_assembly::MatchFrameKind::kCompact);
  const runtime::MatchCueAudio* before = start->cue_audio.get();
  network_session::queue_session_event(member->session(), ev::PeerRejoined{member->session().local_peer});
  member->advance(deadline);
  EXPECT_EQ(member->status_line(), kOwnRejoinText);
  ASSERT_NE(start->cue_audio, nullptr);
  EXPECT_NE(start->cue_audio.get(), before);
  EXPECT_EQ(start->runtime->state().services.audio, start->cue_audio.get());
  EXPECT_EQ(start->runtime->frame_kind(), view_assembly::MatchFrameKind::kNormal);
  // Another machine's rejoin leaves the match as it is.
  const runtime::MatchCueAudio* projected = start->cue_audio.get();
  network_session::queue_session_event(member->session(), ev::PeerRejoined{net::kHostPeer});
  member->advance(deadline);
  EXPECT_EQ(member->status_line(), "Player 1 rejoined the match.");
  EXPECT_EQ(start->cue_audio.get(), projected);
}

TEST_F(NetworkMatchStepTest, TheFirstEndReasonIsKeptAndTheLastTextShown) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  network_session::queue_session_event(host->session(), ev::SessionEnded{1});
  network_session::queue_session_event(host->session(), ev::SessionEnded{2});
  host->advance(deadline);
  EXPECT_EQ(end_reason(*host->cells()), 1);
  EXPECT_EQ(host->status_line(), kDisagreedText);
}

TEST_F(NetworkMatchStepTest, AMatchWithoutARecorderKeepsNoSharedReplay) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  network_session::queue_session_event(host->session(), ev::SessionEnded{3});
  host->advance(deadline);
  EXPECT_EQ(end_reason(*host->cells()), 3);
  EXPECT_EQ(host->status_line(), "The shared replay could not be kept: Replay recording is disabled.");
  EXPECT_EQ(take_shared_replay(*host->cells()), std::nullopt);

  // Without the Setup nothing is tried and nothing is said.
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1, false);
  network_session::queue_session_event(member->session(), ev::SessionEnded{3});
  member->advance(deadline);
  EXPECT_EQ(member->status_line(), "");
  EXPECT_EQ(take_shared_replay(*member->cells()), std::nullopt);
}

TEST_F(NetworkMatchStepTest, AnEntryCarriesAtMostEightCheckedInputs) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  const network_session::LockstepCore& core = *network_session::session_core(host->session());
  const std::uint64_t tick = core.records.state.current_tick;
  const std::vector<replay::RecordedInput> nine(9, replay::RecordedInput{0, 6, {}});
  const auto refused = make_local_entry(core, tick, nine);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().session.kind, net::SessionError::Kind::Bounds);
  EXPECT_EQ(make_local_entry(core, tick, {replay::RecordedInput{13, 0, {}}}).error().message(),
            kNotPlayerCommandText);
  const auto empty = make_local_entry(core, tick, {});
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_FALSE(empty->body.actor.has_value());
  const auto pressed = make_local_entry(core, tick, {replay::RecordedInput{0, 6, {}}});
  ASSERT_TRUE(pressed.has_value()) << pressed.error().message();
  EXPECT_EQ(pressed->body.actions.size(), 1u);
  EXPECT_EQ(pressed->body.actor, core.match->current_actor());
}

// On this machine's turn with the teleport selected (every weapon in stock), "Choose target on map"
// and a click on open sky above the tumbet: the frame hands the chosen point to the action gate,
// which sends it in this machine's next entry, and both machines' matches then keep that target.
TEST(NetworkMatchTargets, AClickOnTheWorldChoosesTheTargetThroughTheGate) {
  constexpr std::uint8_t kTeleportCode = 32;
  constexpr std::int32_t kPixel = 1 << 16;
  auto opened = NetworkMatchRig::open_at_first_turn(0, false, test::shown_match_data(), true);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  NetworkMatchRig& made = **opened;
  const std::size_t turn = made.turn_machine();
  const std::unique_ptr<NetworkMatchRuntime> mine = made.take_runtime(turn);
  const std::unique_ptr<NetworkMatchRuntime> other = made.take_runtime(made.waiting_machine());
  for (NetworkMatchRuntime* runtime : {mine.get(), other.get()})
    runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { mine->present_frame(ui); }, {1600.0F, 1200.0F});
  view_assembly::RunningLocalMatch& match = test::running_match_of(mine->session());
  view_assembly::RunningLocalMatch& watched = test::running_match_of(other->session());
  runtime::RepaintDeadline deadline;
  // A frame of both machines; their sounds are let go, as the desktop does without an audio output.
  const auto frame = [&] {
    made.rig().clock().advance(Duration::from_millis(16));
    for (NetworkMatchRuntime* runtime : {other.get(), mine.get()}) {
      runtime->advance(deadline);
      runtime->drain_cue_events([](const runtime::CueRecord&) {});
      runtime->drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    }
    (void)harness.frame();
  };
  ASSERT_TRUE(mine->local_turn());
  ASSERT_TRUE(mine->submit_gameplay_action(runtime::GameplayAction{runtime::GameplayKind::kSelectWeapon,
                                                                   kTeleportCode})
                  .has_value());
  for (int f = 0; f < 400 && !match.view().targeting.targeting_available; ++f) frame();
  ASSERT_TRUE(match.view().targeting.targeting_available) << mine->status_line();

  // The page's control with this accessible name.
  const auto control = [&](std::string_view name) -> const ui::AccessNode* {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role != ui::Role::Label && ui_testkit::node_name(node) == name && node.bounds) return &node;
    return nullptr;
  };
  const ui::AccessNode* choose_on_map = control(presentation::kChooseOnMapText);
  ASSERT_NE(choose_on_map, nullptr);
  const auto& b = *choose_on_map->bounds;
  harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  frame();
  ASSERT_TRUE(match.view().targeting.choose_on_map);

  const runtime::MatchRuntimeState& state = match.state();
  const sim::TurnRecord& owner = state.engine->turn;
  const std::size_t slot = std::size_t{owner.owner_team - 1u} * 8 + (owner.owner_member - 1u);
  const sim::MovementRecord& tumbet = state.engine->actors[slot].movement;
  const std::int32_t x = tumbet.x / kPixel + 150;
  const std::int32_t y = tumbet.y / kPixel - 80;
  ASSERT_TRUE(match.view().camera.has_value());
  const ui::AccessNode* world = control(presentation::kMatchCameraLabel);
  ASSERT_NE(world, nullptr);
  const auto& w = *world->bounds;
  const ui::Rect rect{{static_cast<float>(w[0]), static_cast<float>(w[1])},
                      {static_cast<float>(w[2]), static_cast<float>(w[3])}};
  const presentation::CameraView& camera = *match.view().camera;
  const presentation::CameraTransform drawn = presentation::camera_view_transform(camera);
  const double zoom = presentation::camera_scale(camera);
  const ui::Vec2 point{static_cast<float>(rect.min.x + drawn.origin_x + zoom * (x + 0.5)),
                       static_cast<float>(rect.min.y + drawn.origin_y + zoom * (y + 0.5))};
  // The point is the world pixel's inside, which the view maps to that pixel.
  const std::optional<sim::FixedPair> clicked = presentation::view_point_to_world(camera, rect, point);
  ASSERT_TRUE(clicked.has_value());
  ASSERT_EQ(clicked->x / kPixel, x);
  ASSERT_EQ(clicked->y / kPixel, y);
  harness.click_at(point);
  frame();
  EXPECT_EQ(mine->status_line(), "");
  EXPECT_EQ(match.view().targeting.target_refusal, "");
  for (int f = 0; f < 200 && watched.prepared().chosen_targets()[slot].target_present == 0; ++f) frame();
  for (const view_assembly::RunningLocalMatch* each : {&match, &watched}) {
    const engine::StrikeAim& aim = each->prepared().chosen_targets()[slot];
    ASSERT_EQ(aim.target_present, 1);
    // The target is chosen on whole world pixels.
    EXPECT_EQ(aim.target_x, x * kPixel);
    EXPECT_EQ(aim.target_y, y * kPixel);
  }
}

TEST(NetworkMatchSharedReplay, ItIsNamedByTheSessionInLowerCaseHexadecimal) {
  net::SessionRef session;
  for (std::size_t i = 0; i < session.identity.size(); ++i)
    session.identity[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(shared_replay_name(session), "00112233445566778899aabbccddeeff");
}

}  // namespace
}  // namespace zk::network_match
