// The running match view assembled from the preparation tests' game folder: what the presentation
// is built from, frames presented while the runtime steps (with the theme's scene moving on), a
// theme that fails to load, the Visual detail choice read from UI memory, and a prepared match
// whose presentation cannot be built.
#include "zk/view_assembly/running_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/scene_seeding.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::view_assembly {
namespace {

constexpr runtime::Duration kRaFrame{0, 16'666'667};
constexpr ui::Vec2 kRaScreen{640.0F, 480.0F};

class RaClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  runtime::Duration reading{};
};

const testkit::MatchDataFixture& ra_data() {
  return test::shown_theme_data();
}

// A running match over a prepared hotseat match, presented headless frame by frame.
class RaView {
 public:
  explicit RaView(const testkit::MatchDataFixture& data = ra_data()) : folder_(data) {
    auto prepared = preparation::prepare_hotseat_match(preparation::test::hotseat_inputs(folder_));
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    if (!prepared) return;
    runtime::MatchServices services;
    services.clock = &clock_;
    auto assembled = assemble_running_match(*std::move(prepared), services);
    EXPECT_TRUE(assembled.has_value()) << assembled.error().message();
    if (!assembled) return;
    match_ = *std::move(assembled);
    match_->restart_presentation_clock(runtime::PresentationClockHandle{});
    harness_ =
        std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { match_->present_frame(ui); }, kRaScreen);
  }

  [[nodiscard]] bool ready() const { return harness_ != nullptr; }
  [[nodiscard]] RunningLocalMatch& match() { return *match_; }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }
  [[nodiscard]] engine::MatchEngine& engine() { return *match_->state().engine; }

  // One 60 Hz frame: the runtime advances, then the view is presented.
  void frame() {
    clock_.reading = runtime::saturating_add(clock_.reading, kRaFrame);
    match_->advance(deadline_);
    match_->drain_cue_events([](const runtime::CueRecord&) {});
    ASSERT_FALSE(match_->state().pacing.stop_error.has_value()) << *match_->state().pacing.stop_error;
    harness_->frame();
    ASSERT_TRUE(match_->last_frame().has_value());
    ASSERT_TRUE(match_->last_frame()->has_value()) << match_->last_frame()->error().message();
  }

 private:
  preparation::test::PreparationFolder folder_;
  RaClock clock_;
  runtime::RepaintDeadline deadline_;
  std::unique_ptr<RunningLocalMatch> match_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

// The presentation comes from the prepared match: its terrain image is the engine's indexed
// landscape plane through its palette, its theme artwork is built from the scene resources with the
// scene's palette, and the runtime runs on the prepared match's tick services with the view's
// drawing side.
TEST(RunningMatch, IsAssembledFromThePreparedMatch) {
  RaView view;
  ASSERT_TRUE(view.ready());
  RunningLocalMatch& match = view.match();
  const presentation::MatchPresentation& record = match.view();
  // The landscape's colours come from the engine's indexed plane: that of the cluster layer the
  // terrain keeps, in the slots of the terrain palette, whose colours the preparation registered.
  const presentation::NormalTerrainInputs inputs =
      terrain_colour_inputs(view.engine(), match.prepared().resources());
  ASSERT_TRUE(inputs.plane.has_value());
  ASSERT_TRUE(inputs.retained_colours.has_value());
  const base::Bytes plane = inputs.plane->indices;
  const base::Bytes palette = inputs.terrain_palette;
  ASSERT_EQ(record.terrain_image.width, view.engine().terrain.layout().width);
  ASSERT_EQ(record.terrain_image.height, view.engine().terrain.layout().height);
  ASSERT_EQ(plane.size(), std::size_t{record.terrain_image.width} * record.terrain_image.height);
  std::size_t solid = 0;
  for (std::size_t p = 0; p < plane.size(); p += 97) {
    const std::uint8_t index = plane[p];
    const std::uint8_t* rgba = record.terrain_image.rgba.data() + 4 * p;
    if (index == 0) {
      EXPECT_EQ(rgba[3], 0) << p;
      continue;
    }
    ++solid;
    ASSERT_TRUE((*inputs.retained_colours)[index].has_value()) << int{index};
    EXPECT_EQ(rgba[0], palette[3u * index]) << p;
    EXPECT_EQ(rgba[1], palette[3u * index + 1]) << p;
    EXPECT_EQ(rgba[2], palette[3u * index + 2]) << p;
    EXPECT_EQ(rgba[0], (*inputs.retained_colours)[index]->red) << p;
    EXPECT_EQ(rgba[3], 255) << p;
  }
  EXPECT_GT(solid, 0u);
  // The landscape's palette image carries the group classes of the scene's palette.
  EXPECT_TRUE(record.textures.base_palette.has_value());

  const presentation::ThemeArtworkSlot& slot = record.theme_artwork;
  ASSERT_TRUE(slot.available()) << slot.failure.value_or("");
  EXPECT_NE(slot.device_palette, nullptr);
  const presentation::ThemeArtwork& artwork = *slot.artwork;
  EXPECT_TRUE(artwork.backdrop.has_value());
  EXPECT_TRUE(artwork.water_layer.has_value());
  EXPECT_TRUE(artwork.debris.has_value());
  EXPECT_EQ(artwork.clouds.left_fixed, view.engine().environment.controller.left_fixed);
  const presentation::SceneDetailSeeding seeded = presentation::seed_scene_details(
      view.engine().environment.controller.left_fixed, view.engine().environment.water_start >> 16);
  EXPECT_EQ(artwork.scene_detail, seeded.placements);
  EXPECT_EQ(artwork.visual_detail_switch, 1u);
  EXPECT_EQ(artwork.visual_detail_level, 5u);
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(5));

  EXPECT_EQ(match.state().services.tick,
            &const_cast<preparation::PreparedLocalMatch&>(match.prepared()).tick_services());
  EXPECT_EQ(match.state().services.presentation, &match.drawing());
  EXPECT_FALSE(match.last_frame().has_value());
}

// As the runtime steps, every frame presents the match with its theme's scene, the outer clock the
// runtime keeps, and the scene details and clouds moving on once per tick.
TEST(RunningMatch, PresentsFramesAsTheRuntimeSteps) {
  RaView view;
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtwork& artwork = *view.match().view().theme_artwork.artwork;
  const std::vector<presentation::DetailPlacement> details = artwork.scene_detail;
  ASSERT_TRUE(artwork.clouds.clouds.has_value());
  const std::vector<presentation::CloudPlacement> clouds = *artwork.clouds.clouds;
  const std::uint64_t tick = view.engine().trailer.tick_counter;
  for (int f = 0; f < 60; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_GT(view.engine().trailer.tick_counter, tick);
  EXPECT_TRUE(artwork.scene.present);
  EXPECT_TRUE(view.match().view().terrain_texture.has_value());
  EXPECT_TRUE(view.match().view().camera.has_value());
  EXPECT_EQ(view.match().view().local_clock.counter, view.match().state().presentation.outer.counter);
  EXPECT_NE(artwork.scene_detail, details);
  EXPECT_NE(*artwork.clouds.clouds, clouds);
  // Every moved cloud drifted the same number of ticks: its phase counts them.
  const std::int64_t ticks = (*artwork.clouds.clouds)[0].phase / std::int64_t{clouds[0].kind_value};
  EXPECT_GT(ticks, 0);
  for (const presentation::CloudPlacement& cloud : *artwork.clouds.clouds)
    EXPECT_EQ(cloud.phase, ticks * cloud.kind_value);
}

// A theme whose scene files do not load still starts the match: every frame shows the sentence and
// draws the world without the theme, and the runtime runs on.
TEST(RunningMatch, AThemeThatFailsToLoadShowsItsSentenceAndTheMatchRuns) {
  testkit::MatchDataFixture data = ra_data();
  data.level.remove("back.spr");
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtworkSlot& slot = view.match().view().theme_artwork;
  ASSERT_FALSE(slot.available());
  const std::string sentence = "data/level/Fixture/Level.dir is missing back.spr.";
  EXPECT_EQ(slot.failure, sentence);
  const std::uint64_t tick = view.engine().trailer.tick_counter;
  for (int f = 0; f < 30; ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    EXPECT_NE(view.harness().find_node(ui::Role::Label, "Selected theme artwork is unavailable: " + sentence),
              nullptr)
        << "frame " << f;
  }
  EXPECT_GT(view.engine().trailer.tick_counter, tick);
  EXPECT_TRUE(view.match().view().terrain_texture.has_value());
}

// The Visual detail choice the page stores under "normal-environment-detail" is the level the next
// frame composes its scene at; minimal visuals leave the theme's scene out, and without a stored
// choice the view keeps the level it has.
TEST(RunningMatch, TheDetailLevelComesFromTheChoiceInUiMemory) {
  RaView view;
  ASSERT_TRUE(view.ready());
  presentation::MatchPresentation& record = view.match().view();
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(5));
  const presentation::ComposedScene& scene = record.theme_artwork.artwork->scene;
  const std::size_t all = scene.records.size();

  presentation::store_environment_detail(view.harness().context(), {false, 2});
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(2));
  EXPECT_TRUE(scene.present);
  EXPECT_LT(scene.records.size(), all) << "detail 2 draws no details and no clouds";
  EXPECT_EQ(presentation::read_environment_detail(view.harness().context()),
            (presentation::EnvironmentDetailSetting{false, 2}));

  presentation::store_environment_detail(view.harness().context(), {true, 2});
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::nullopt);
}

// A prepared match whose presentation cannot be built is refused with the sentence of the failed
// step.
TEST(RunningMatch, APresentationThatCannotBeBuiltIsRefused) {
  preparation::test::PreparationFolder folder(ra_data());
  auto prepared = preparation::prepare_hotseat_match(preparation::test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  // The prepared match lost its drowning sprite provider before the start.
  const_cast<resources::MatchResources&>(prepared->resources()).drowning_animation.reset();
  auto assembled = assemble_running_match(*std::move(prepared), runtime::MatchServices{});
  ASSERT_FALSE(assembled.has_value());
  EXPECT_EQ(assembled.error().message(), presentation::kDrowningProviderMissing);
}

}  // namespace
}  // namespace zk::view_assembly
