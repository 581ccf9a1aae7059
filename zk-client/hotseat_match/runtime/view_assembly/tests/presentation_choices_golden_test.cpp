// The presentation choices never change the match: the fixture's hotseat match runs 240 frames at
// 60 Hz, half in the normal frame (with its status panels) and half in the compact one, once as it is
// and once with the classic label mode cycled and "Reduce fire effects" switched on and off every
// 20 frames. Both runs end in the same engine digest, and that digest is the committed one in every
// build type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::view_assembly {
namespace {

constexpr runtime::Duration kPcFrame{0, 16'666'667};
constexpr int kPcFrames = 240;
constexpr int kPcChoiceEvery = 20;
// The engine digest of the fixture match after the script's 240 frames.
constexpr std::uint64_t kPcDigest = 0x8dfb1c1b795484af;

class PcClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  runtime::Duration reading{};
};

// Runs the script and gives the engine's digest at its end; with `choices` the presentation choices
// change on the way.
std::optional<match_testkit::EngineDigest> run_script(bool choices, std::uint64_t* start = nullptr) {
  preparation::test::PreparationFolder folder(test::shown_theme_data());
  auto prepared = preparation::prepare_local_match(preparation::test::hotseat_inputs(folder));
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  if (!prepared) return std::nullopt;
  PcClock clock;
  runtime::MatchServices services;
  services.clock = &clock;
  auto assembled = assemble_match_runtime(*std::move(prepared), services);
  EXPECT_TRUE(assembled.has_value()) << assembled.error().message();
  if (!assembled) return std::nullopt;
  std::unique_ptr<RunningLocalMatch> match = *std::move(assembled);
  match->restart_presentation_clock(runtime::PresentationClockHandle{});
  match->present_frames_as(MatchFrameKind::kNormal);
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { match->present_frame(ui); }, {640.0F, 480.0F});
  runtime::RepaintDeadline deadline;
  if (start != nullptr) *start = match_testkit::engine_digest(*match->state().engine).whole;
  bool reduce_effects = false;
  for (int f = 0; f < kPcFrames; ++f) {
    if (f == kPcFrames / 2) match->present_frames_as(MatchFrameKind::kCompact);
    if (choices && f % kPcChoiceEvery == 0) {
      match_ui::cycle_label_detail_mode(harness.context());
      reduce_effects = !reduce_effects;
      const ui::WidgetMemoryGuard guard(harness.context());
      guard.memory().put(
          ui::widget_id_from_key(presentation::kFirePresentationKey),
          presentation::FirePresentationChoice{0, static_cast<std::uint8_t>(reduce_effects ? 1 : 0)});
    }
    clock.reading = runtime::saturating_add(clock.reading, kPcFrame);
    match->advance(deadline);
    match->drain_cue_events([](const runtime::CueRecord&) {});
    harness.frame();
    EXPECT_FALSE(match->state().pacing.stop_error.has_value());
  }
  return match_testkit::engine_digest(*match->state().engine);
}

TEST(PresentationChoicesGolden, LabelModesAndFireChoicesLeaveTheMatchUnchanged) {
  std::uint64_t start = 0;
  const std::optional<match_testkit::EngineDigest> plain = run_script(false, &start);
  const std::optional<match_testkit::EngineDigest> chosen = run_script(true);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(match_testkit::changed_fields(*plain, *chosen), std::vector<std::string>{});
  EXPECT_EQ(plain->whole, chosen->whole);
  EXPECT_NE(plain->whole, start) << "the match ran on during the script";
  EXPECT_EQ(plain->whole, kPcDigest) << "0x" << std::hex << plain->whole;
}

}  // namespace
}  // namespace zk::view_assembly
