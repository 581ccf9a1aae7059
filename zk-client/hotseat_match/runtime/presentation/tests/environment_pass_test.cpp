// The environment pass: a given queue goes straight to the world paint; without one the terrain and
// the plain water band are drawn and the plain queue is painted as a preview pass. And the painter
// restricted to the environment's world rectangle in each display mode.
#include "zk/presentation/environment_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "world_paint_doubles.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/paint.h"

namespace zk::presentation::environment_pass_test {
namespace {

using test::WorldPaintHarness;

// Used as a display scale: multiplying by it makes each bound of the world rectangle not a number.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The engine's side of a plain build with nothing observed.
class QuietServices final : public WorldQueueServices {
 public:
  // Each check succeeds and each query finds nothing, so an error seen in a test comes from the
  // pass or the plain build and not from this double.
  std::expected<void, base::TextError> check_observed_visits(
      std::span<const ObservedWorldEvent>) const override {
    return {};
  }
  std::expected<void, base::TextError> check_replay_border_piece(std::uint32_t, std::int32_t) const override {
    return {};
  }
  std::expected<void, base::TextError> queue_team_packets(WorldQueue&, std::uint32_t) const override {
    return {};
  }
  std::expected<bool, base::TextError> pre_action_banner_recipient(std::uint32_t) const override {
    return false;
  }
  std::expected<void, base::TextError> queue_entity_packets(WorldQueue&,
                                                            const WorldPacketSource&) const override {
    return {};
  }
  std::span<const CommonSpriteRecord> common_sprites() const override { return {}; }
  std::span<const MovingTextSlot> moving_texts() const override { return {}; }
  // No font is available, so no height and no measured size can be given; with no moving texts
  // listed there is nothing to measure either.
  std::optional<std::int16_t> text_font_height() const override { return std::nullopt; }
  std::optional<std::array<std::uint32_t, 2>> measure_moving_text(
      std::uint8_t, std::span<const std::uint8_t>) const override {
    return std::nullopt;
  }
};

// One row of the clip table: the environment's mode, rectangle and scale, then the clip expected
// and whether a black fill is drawn. The offset is the same for all rows.
struct ClipCase {
  std::uint8_t mode;
  std::optional<std::array<std::int32_t, 4>> rect;
  float scale;
  ui::Rect expected_clip;
  bool filled;
};

TEST(WorldClipPainter, ClipsToTheWorldRectangleInEachDisplayMode) {
  const ui::Rect painter_clip{{0, 0}, {400, 300}};
  // Left, top, right, bottom in world pixels. Each is multiplied by the scale and moved by the
  // offset: 10 * 2 + 5 = 25 and 10 * 2 + 7 = 27, then 110 * 2 + 5 = 225 and 60 * 2 + 7 = 127.
  const std::array<std::int32_t, 4> rect{10, 10, 110, 60};
  const ClipCase cases[] = {
      // Scale 2 and offset (5, 7): (25, 27)-(225, 127), over black in mode 0.
      {kEnvironmentBlackBackdrop, rect, 2.0F, {{25, 27}, {225, 127}}, true},
      {kEnvironmentOpenBackdrop, rect, 2.0F, {{25, 27}, {225, 127}}, false},
      // A rectangle reaching past the painter's clip is cut to it.
      {kEnvironmentOpenBackdrop,
       std::array<std::int32_t, 4>{-100, -100, 1000, 1000},
       1.0F,
       {{0, 0}, {400, 300}},
       false},
  };
  for (const ClipCase& c : cases) {
    // A new harness for each case, so shapes and clip do not carry over. The clip must be set
    // before the frame runs, because the painter is used inside it.
    WorldPaintHarness h;
    h.painter_clip = painter_clip;
    const EnvironmentSceneState environment{c.mode, c.rect, c.scale, {5.0F, 7.0F}};
    // Carries the painter out of the frame callback so that its clip and layer can be checked
    // afterwards.
    std::optional<ui::Painter> clipped;
    const ui::FrameOutput output =
        h.run_frame([&](ui::Ui&) { clipped = world_clip_painter(environment, *h.inputs.painter); });
    ASSERT_TRUE(clipped.has_value());
    EXPECT_EQ(clipped->clip, c.expected_clip) << int{c.mode};
    // Restricting the painter changes its clip and leaves it on the same layer.
    EXPECT_EQ(clipped->layer, h.layer);
    // The black backdrop is the one shape this function draws by itself; the open mode leaves the
    // painter's output empty.
    ASSERT_EQ(output.shapes.size(), c.filled ? 1u : 0u) << int{c.mode};
    if (c.filled) {
      const auto& fill = std::get<ui::RectShape>(output.shapes[0].shape.value);
      EXPECT_EQ(fill.fill, ui::Color32::rgba(0, 0, 0, 255));
      // The fill is drawn with the narrowed clip, so it cannot cover anything outside the world
      // rectangle.
      EXPECT_EQ(output.shapes[0].clip, c.expected_clip);
    }
  }
}

TEST(WorldClipPainter, NoWorldRectangleClipsEverythingAway) {
  const std::array<std::int32_t, 4> rect{10, 10, 110, 60};
  // Two independent ways to have no world: the mode says so although a rectangle is given, or the
  // rectangle is missing although the mode would draw one.
  for (const EnvironmentSceneState environment :
       {EnvironmentSceneState{kEnvironmentNoWorld, rect, 1.0F, {}},
        EnvironmentSceneState{kEnvironmentBlackBackdrop, std::nullopt, 1.0F, {}}}) {
    WorldPaintHarness h;
    std::optional<ui::Painter> clipped;
    const ui::FrameOutput output =
        h.run_frame([&](ui::Ui&) { clipped = world_clip_painter(environment, *h.inputs.painter); });
    ASSERT_TRUE(clipped.has_value());
    // The clip is inverted, with its minimum beyond its maximum on both axes, so no point lies
    // inside it and whatever is painted later is cut away.
    EXPECT_GT(clipped->clip.min.x, clipped->clip.max.x);
    EXPECT_GT(clipped->clip.min.y, clipped->clip.max.y);
    // The black mode draws no backdrop either when it has no rectangle to fill.
    EXPECT_TRUE(output.shapes.empty());
  }
}

TEST(WorldClipPainter, ANotANumberBoundKeepsThePaintersOwn) {
  WorldPaintHarness h;
  h.painter_clip = {{0, 0}, {400, 300}};
  // With a scale that is not a number all four bounds are lost, and each falls back to the
  // matching bound of the painter's clip instead of spreading into the result.
  const EnvironmentSceneState environment{
      kEnvironmentOpenBackdrop, std::array<std::int32_t, 4>{10, 10, 110, 60}, kNan, {}};
  std::optional<ui::Painter> clipped;
  (void)h.run_frame([&](ui::Ui&) { clipped = world_clip_painter(environment, *h.inputs.painter); });
  ASSERT_TRUE(clipped.has_value());
  EXPECT_EQ(clipped->clip, h.painter_clip);
}

// Holds everything one run of the pass needs. The plain inputs point at the services member, so a
// copied fixture would still refer to the services of the first; the tests keep it as a local.
struct EnvironmentFixture {
  WorldPaintHarness h;
  QuietServices services;
  PlainEnvironmentInputs plain;
  // Starting values no test here would produce, so it shows whether the pass wrote the budget or
  // left it alone.
  WorldQueueBudget budget{99, 99, 99};

  EnvironmentFixture() {
    // The clip starts at y = 100 rather than 0, which lets the water tests tell the clip's top
    // from the top of the screen.
    h.painter_clip = {{0, 100}, {800, 600}};
    h.terrain_size = {1920, 696};
    h.inputs.terrain_texture = ui::TextureId{0, 7};
    h.inputs.world_origin = {-10.0F, 20.0F};
    // The water has its own origin, apart from the terrain's, so a mix-up of the two would move
    // the band.
    h.inputs.water_origin = {-50.0F, 0.0F};
    h.inputs.world_zoom = 1.0F;
    plain.queue.services = &services;
  }

  // Returns the drawn shapes, while the outcome of the pass is left in h.result. A test should
  // check h.result before reading the shapes.
  ui::FrameOutput run(std::optional<WorldQueue> queue) {
    return h.run_frame([&](ui::Ui& ui) {
      WorldPaintPresentation p = h.presentation();
      // The queue is moved into the pass. An empty optional selects the plain pass, whereas a
      // queue without packets would still count as given.
      h.result = present_world_environment(budget, p, ui, std::move(queue), h.inputs, plain);
    });
  }
};

TEST(PresentWorldEnvironment, AGivenQueueGoesToTheWorldPaintAsItIs) {
  EnvironmentFixture f;
  WorldQueue queue;
  queue.push_back(WorldPacket{{}, FontTextPacket{15, {}, "given"}, 0});
  const ui::FrameOutput output = f.run(std::move(queue));
  ASSERT_TRUE(f.h.result.has_value());
  EXPECT_TRUE(output.shapes.empty());  // no terrain and no water of its own
  EXPECT_EQ(f.h.painters.calls, (std::vector<std::string>{"font given"}));
  EXPECT_FALSE(f.h.painters.last_frame->preview);
  // The budget belongs to the plain build, so a given queue leaves it untouched.
  EXPECT_EQ(f.budget, (WorldQueueBudget{99, 99, 99}));
}

TEST(PresentWorldEnvironment, ThePlainPassDrawsTheTerrainAndPaintsItsOwnQueueAsAPreview) {
  EnvironmentFixture f;
  f.plain.water_level = 700;  // below the clip: no water
  // One cue gives the plain build exactly one packet to queue, which the budget then counts as
  // kept.
  f.plain.queue.cues.announcement = 1;
  const ui::FrameOutput output = f.run(std::nullopt);
  ASSERT_TRUE(f.h.result.has_value()) << f.h.result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  const ui::Mesh& terrain = *std::get<ui::MeshShape>(output.shapes[0].shape.value).mesh;
  EXPECT_EQ(terrain.texture, (ui::TextureId{0, 7}));
  // Vertices 0 and 2 are opposite corners. At zoom 1 the terrain runs from its origin (-10, 20)
  // over 1920 by 696 pixels to (1910, 716).
  EXPECT_EQ((ui::Rect{terrain.vertices.at(0).pos, terrain.vertices.at(2).pos}),
            (ui::Rect{{-10, 20}, {1910, 716}}));
  EXPECT_EQ(f.h.painters.calls, (std::vector<std::string>{"announcement"}));
  EXPECT_TRUE(f.h.painters.last_frame->preview);
  EXPECT_EQ(f.budget.kept, 1u);
  EXPECT_EQ(f.budget.dropped, 0u);
}

TEST(PresentWorldEnvironment, AnEmptyPlainQueueStillSucceeds) {
  EnvironmentFixture f;
  f.plain.water_level = 700;
  (void)f.run(std::nullopt);
  ASSERT_TRUE(f.h.result.has_value());
  EXPECT_TRUE(f.h.painters.calls.empty());
  // The budget is written even when nothing was queued: the 99s are replaced by the default
  // values.
  EXPECT_EQ(f.budget, WorldQueueBudget{});
}

TEST(PresentWorldEnvironment, TheWaterBandFollowsTheWaterLineWithinTheClip) {
  struct Case {
    // The water line's height, the left edge of the water plane, the band expected, if there is
    // one, and whether the line is drawn on it.
    std::int32_t level;
    float water_x;
    std::optional<ui::Rect> band;
    bool line;
  };
  const Case cases[] = {
      // In view: from the line to the clip's bottom, across the plane within the clip, with a line.
      {300, -50.0F, ui::Rect{{0, 300}, {800, 600}}, true},
      // Above the clip's top: filled from the top down, no line.
      {50, -50.0F, ui::Rect{{0, 100}, {800, 600}}, false},
      // On the top edge the line is still drawn.
      {100, -50.0F, ui::Rect{{0, 100}, {800, 600}}, true},
      // Below the clip's bottom: nothing.
      {700, -50.0F, std::nullopt, false},
      // A plane narrower than the clip ends the band at its own edge.
      {300, -1500.0F, ui::Rect{{0, 300}, {420, 600}}, true},
      // A plane wholly right of the clip: no span, nothing.
      {300, 900.0F, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EnvironmentFixture f;
    f.plain.water_level = c.level;
    // The plane is as wide as the terrain, 1920 pixels: from -1500 it ends at 420, inside the
    // clip, and from 900 it starts past the clip's right edge at 800. With y at 0 and zoom 1, the
    // level is directly the height on screen.
    f.h.inputs.water_origin = {c.water_x, 0.0F};
    const ui::FrameOutput output = f.run(std::nullopt);
    ASSERT_TRUE(f.h.result.has_value());
    // The terrain is drawn in every case and comes first, then the band, then the line, which is
    // why the indices below are fixed.
    const std::size_t expected = 1u + (c.band ? 1u : 0u) + (c.line ? 1u : 0u);
    ASSERT_EQ(output.shapes.size(), expected) << c.level << " " << c.water_x;
    if (c.band) {
      const auto& band = std::get<ui::RectShape>(output.shapes[1].shape.value);
      EXPECT_EQ(band.rect, *c.band) << c.level;
      EXPECT_EQ(band.fill, ui::Color32::rgba(25, 65, 99, 200));
    }
    if (c.line) {
      const auto& line = std::get<ui::LineSegmentShape>(output.shapes[2].shape.value);
      // The line takes its width from the band, after the band was cut to the clip, and its height
      // from the water level.
      EXPECT_EQ(line.points[0], (ui::Vec2{c.band->min.x, static_cast<float>(c.level)}));
      EXPECT_EQ(line.points[1], (ui::Vec2{c.band->max.x, static_cast<float>(c.level)}));
      EXPECT_EQ(line.stroke, (ui::Stroke{1.5F, ui::Color32::rgba(255, 255, 255, 255)}));
    }
  }
}

TEST(PresentWorldEnvironment, APlainBuildFailureIsTheResultAndNothingIsPaintedOfTheQueue) {
  EnvironmentFixture f;
  f.plain.water_level = 700;
  // Seven rows are one too many for six teams, which makes the plain build fail.
  const std::vector<std::uint8_t> rows(7, 1);
  f.plain.queue.cues.health_rows = rows;
  // This cue alone would be painted, as the plain pass test shows. The empty list of calls
  // therefore means the queue was given up as a whole and not just the faulty rows.
  f.plain.queue.cues.announcement = 1;
  (void)f.run(std::nullopt);
  ASSERT_FALSE(f.h.result.has_value());
  EXPECT_EQ(f.h.result.error().message(),
            "The common root health rows exceed the checked physical team domain.");
  EXPECT_TRUE(f.h.painters.calls.empty());
}

}  // namespace
}  // namespace zk::presentation::environment_pass_test
