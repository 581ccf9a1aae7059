// Lines stamped pixel by pixel, their bounds, the point-list packets through the world paint pass,
// the end of a direction line following its line, and the girder preview with its cached texture.
#include "zk/presentation/rope_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "world_texts_doubles.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation::rope_lines_test {
namespace {

using test::ForwardingHarness;
using test::world_packet;

constexpr std::int32_t kOne = 0x10000;
// A stamp of a single pixel, so the result is the bare path of the line.
constexpr std::array<StampOffset, 1> kDot = {{{0, 0}}};
// Bounds are in whole pixels, and their upper ends are exclusive.
constexpr LineBounds kWide{-1000, -1000, 1000, 1000};

// Returns the pixels in the order they were stamped, each carrying the flag 1. The success check
// is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<StampedPixel> stamp(WorldPoint a, WorldPoint b, LineAxis axis,
                                std::span<const StampOffset> offsets, const LineBounds& bounds = kWide) {
  std::vector<StampedPixel> out;
  EXPECT_TRUE(stamp_line_segment(bounds, a, b, axis, offsets, 1, out));
  return out;
}

// Drops the flag and keeps the order and any repeated pixels.
std::vector<std::pair<std::int32_t, std::int32_t>> pixels_of(const std::vector<StampedPixel>& stamped) {
  std::vector<std::pair<std::int32_t, std::int32_t>> pixels;
  for (const StampedPixel& s : stamped) pixels.emplace_back(s.x, s.y);
  return pixels;
}

// Throws when the shape is not a mesh. The result refers into the frame output, so callers keep
// that in a local.
const ui::Mesh& mesh_of(const ui::ClippedShape& shape) {
  return *std::get<ui::MeshShape>(shape.shape.value).mesh;
}

TEST(RopeLines, AHorizontalSegmentStampsItsPixelsUpToTheEndPoint) {
  // The end is exclusive: from 10 to 14 there are four steps, and pixel 14 is left to whatever
  // segment follows.
  const auto stamped = stamp({10 * kOne, 5 * kOne}, {14 * kOne, 5 * kOne}, LineAxis::X, kDot);
  EXPECT_EQ(pixels_of(stamped),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 5}, {11, 5}, {12, 5}, {13, 5}}));
  EXPECT_TRUE(std::ranges::all_of(stamped, [](const StampedPixel& s) { return s.flag == 1; }));
  // Every step puts the whole stamp down.
  EXPECT_EQ(stamp({10 * kOne, 5 * kOne}, {14 * kOne, 5 * kOne}, LineAxis::X, kOutlineStamp).size(), 4u * 8u);
}

TEST(RopeLines, ASegmentInsideOneWholePixelStampsNothing) {
  // 60000 is still below 65536, so both ends of the first pair lie in pixel 10 and no pixel step
  // is taken. The second pair has no length at all, which leaves no slope to compute.
  for (const auto& [a, b] : std::vector<std::pair<WorldPoint, WorldPoint>>{
           {{10 * kOne + 100, 0}, {10 * kOne + 60000, 0}}, {{3 * kOne, 0}, {3 * kOne, 0}}}) {
    EXPECT_TRUE(stamp(a, b, LineAxis::X, kCoreStamp).empty());
  }
}

TEST(RopeLines, ASlopedSegmentStampsTheMinorValueAtEachPixelCentre) {
  // The slope is one half, so at the centres 0.5, 1.5, 2.5 and 3.5 the y values are 0.25, 0.75,
  // 1.25 and 1.75, floored to 0, 0, 1 and 1.
  EXPECT_EQ(pixels_of(stamp({0, 0}, {4 * kOne, 2 * kOne}, LineAxis::X, kDot)),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  // Along y, the minor axis is x.
  EXPECT_EQ(pixels_of(stamp({0, 0}, {-2 * kOne, 4 * kOne}, LineAxis::Y, kDot)),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 0}, {-1, 1}, {-2, 2}, {-2, 3}}));
}

TEST(RopeLines, OnlyPixelsInsideTheBoundsAreKeptAndSkippingStepsChangesNothing) {
  const WorldPoint a{-300 * kOne + 1234, 7 * kOne};
  const WorldPoint b{400 * kOne, 60 * kOne + 999};
  const LineBounds narrow{100, 10, 110, 60};
  const auto clipped = stamp(a, b, LineAxis::X, kOutlineStamp, narrow);
  std::vector<StampedPixel> expected;
  for (const StampedPixel& s : stamp(a, b, LineAxis::X, kOutlineStamp)) {
    // The expected list is the full stamping filtered by hand, so the comparison also covers order
    // and repeats.
    if (s.x >= narrow.x0 && s.x < narrow.x1 && s.y >= narrow.y0 && s.y < narrow.y1) expected.push_back(s);
  }
  // Guards against two empty lists being equal.
  EXPECT_FALSE(clipped.empty());
  EXPECT_EQ(clipped, expected);
}

TEST(RopeLines, TheBoundsFollowTheClipAndRefuseHugeSpans) {
  // The clip is taken back to world pixels and widened outwards: 5.5 / 2 = 2.75 floors to 2, 105.5
  // / 2 = 52.75 rises to 53, and 50 / 2 = 25 is exact.
  EXPECT_EQ(line_bounds(ui::Rect{{0, 0}, {100, 50}}, {-5.5F, 0.0F}, 2.0F), (LineBounds{2, 0, 53, 25}));
  // Zoomed far out, the clip would span 20,000 world pixels.
  EXPECT_FALSE(line_bounds(ui::Rect{{0, 0}, {2000, 2000}}, {0.0F, 0.0F}, 0.1F));
  // Only 100 pixels wide, but it begins at world pixel 40,000, so it is refused for where it lies
  // and not for its size.
  EXPECT_FALSE(line_bounds(ui::Rect{{0, 0}, {100, 100}}, {-40000.0F, 0.0F}, 1.0F));
  // A span of exactly 16384 is still accepted.
  EXPECT_TRUE(line_bounds(ui::Rect{{0, 0}, {16384, 10}}, {0.0F, 0.0F}, 1.0F));
}

TEST(RopeLines, APointListIsOneMeshOfOutlineThenCoreSquares) {
  ForwardingHarness h;
  h.paint.inputs.fade = FadePair{0x8000, 0};
  // A world pixel p lands at origin + 2 * p, so pixel (10, 5) becomes the square from (25, 17) to
  // (27, 19).
  h.paint.inputs.entity_view.screen_origin = {5.0F, 7.0F};
  h.paint.inputs.entity_view.zoom = 2.0F;
  WorldQueue queue;
  queue.push_back(world_packet(PointListPacket{{{10 * kOne, 5 * kOne}, {12 * kOne, 5 * kOne}}}));
  const ui::FrameOutput output = h.run(std::move(queue));
  ASSERT_TRUE(h.result().has_value()) << h.result().error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  const ui::Mesh& mesh = mesh_of(output.shapes[0]);
  // Two steps, each with 8 outline and 4 core squares of four corners: 96 vertices.
  ASSERT_EQ(mesh.vertices.size(), (2u * 8u + 2u * 4u) * 4u);
  // The first outline square is (0, -1) from pixel (10, 5); the first core square is the pixel.
  EXPECT_EQ(mesh.vertices[0].pos, (ui::Vec2{25.0F, 15.0F}));
  EXPECT_EQ(mesh.vertices[2].pos, (ui::Vec2{27.0F, 17.0F}));
  EXPECT_EQ(mesh.vertices[0].color, ui::Color32::rgba(78, 78, 78, 255));
  // All outline squares come first, so that the core is painted over them. The core therefore
  // starts at vertex 64.
  const std::size_t core = 2u * 8u * 4u;
  EXPECT_EQ(mesh.vertices[core].pos, (ui::Vec2{25.0F, 17.0F}));
  EXPECT_EQ(mesh.vertices[core].color, ui::Color32::rgba(127, 127, 127, 255));
}

TEST(RopeLines, ASegmentIsCutToTheBoundsBeforeItIsStamped) {
  // Bounds of 0 to 40 world pixels; the segment starts 100 pixels left of them.
  ForwardingHarness h;
  // With no offset and a zoom of 1, the painter's clip is also the bounds in world pixels.
  h.paint.painter_clip = ui::Rect{{0, 0}, {40, 40}};
  h.paint.inputs.entity_view.screen_origin = {0.0F, 0.0F};
  h.paint.inputs.entity_view.zoom = 1.0F;
  const WorldPoint far_left{-100 * kOne, 5 * kOne};
  const WorldPoint end{12 * kOne, 5 * kOne};
  WorldQueue queue;
  queue.push_back(world_packet(PointListPacket{{far_left, end}}));
  const ui::FrameOutput output = h.run(std::move(queue));
  ASSERT_TRUE(h.result().has_value()) << h.result().error().message();
  ASSERT_EQ(output.shapes.size(), 1u);

  // The cut segment starts on the left edge, so the stamps of the pixels left of it, which would
  // reach into the bounds, are not drawn.
  const LineBounds bounds{0, 0, 40, 40};
  const std::size_t cut = stamp({0, 5 * kOne}, end, LineAxis::X, kOutlineStamp, bounds).size() +
                          stamp({0, 5 * kOne}, end, LineAxis::X, kCoreStamp, bounds).size();
  const std::size_t uncut = stamp(far_left, end, LineAxis::X, kOutlineStamp, bounds).size() +
                            stamp(far_left, end, LineAxis::X, kCoreStamp, bounds).size();
  // Makes sure the two ways really differ here; otherwise the count below would prove nothing.
  EXPECT_LT(cut, uncut);
  // Each kept pixel is one square of four vertices.
  EXPECT_EQ(mesh_of(output.shapes[0]).vertices.size(), cut * 4u);
}

TEST(RopeLines, ShortListsAZeroZoomAndHugeBoundsDrawNothing) {
  // One point makes no segment, a zero zoom has no inverse, and a zoom of 0.05 makes the clip
  // cover too many world pixels. Each is skipped without ending the pass.
  for (const auto& [points, zoom] : std::vector<std::pair<std::vector<WorldPoint>, float>>{
           {{{10 * kOne, 5 * kOne}}, 1.0F},
           {{{10 * kOne, 5 * kOne}, {20 * kOne, 5 * kOne}}, 0.0F},
           {{{10 * kOne, 5 * kOne}, {20 * kOne, 5 * kOne}}, 0.05F}}) {
    ForwardingHarness h;
    h.paint.inputs.entity_view.zoom = zoom;
    WorldQueue queue;
    queue.push_back(world_packet(PointListPacket{points}));
    const ui::FrameOutput output = h.run(std::move(queue));
    ASSERT_TRUE(h.result().has_value());
    EXPECT_TRUE(output.shapes.empty()) << zoom;
  }
}

TEST(RopeLines, AnActorsLineIsMovedToThisFramesPositionsOutsidePreviews) {
  for (const bool preview : {false, true}) {
    ForwardingHarness h;
    h.paint.inputs.interpolation_fraction = 0.5;
    // The line starts at 10 now and at 20 one tick before, so the fraction 0.5 draws it at 15. A
    // preview draws the queued points as they are.
    const PointList now = {{10 * kOne, 5 * kOne}, {12 * kOne, 5 * kOne}};
    const PointList before = {{20 * kOne, 5 * kOne}, {22 * kOne, 5 * kOne}};
    // The key 3 is the slot named by the packet's source; the points are then matched against the
    // current list.
    h.point_lists.push_back(PointListItem{3, {now}, {before}});
    WorldQueue queue;
    queue.push_back(world_packet(PointListPacket{{{10 * kOne, 5 * kOne}, {12 * kOne, 5 * kOne}}},
                                 WorldPacketSource{WorldPacketSource::kActor, 3, 0}));
    const ui::FrameOutput output = h.run(std::move(queue), preview);
    ASSERT_TRUE(h.result().has_value());
    ASSERT_EQ(output.shapes.size(), 1u);
    EXPECT_EQ(mesh_of(output.shapes[0]).vertices[0].pos.x, preview ? 10.0F : 15.0F);
  }
}

// The direction line end of slot 3 with its line in the table, drawn at fraction 0.5.
TEST(RopeLines, TheDirectionLineEndFollowsItsLine) {
  // The end is at x = 100 now and at 80 before, so it is drawn at 90. The frame's left edge is 5
  // pixels left of the point, or 15 when mirrored, which gives 85 and 75. An unmoved sprite stands
  // at 95: when the line ends one fixed-point unit elsewhere, in a preview, or without an actor
  // source.
  struct Case {
    WorldPacketSource source;
    std::uint32_t sprite;
    WorldPoint line_end;  // where the table's current line ends
    bool preview;
    float x;  // the sprite's frame left edge
  };
  const WorldPacketSource actor{WorldPacketSource::kActor, 3, 0};
  const WorldPoint p{100 * kOne, 50 * kOne};
  for (const Case& c : std::vector<Case>{{actor, kDirectionLineEndSprite, p, false, 85.0F},
                                         {actor, kDirectionLineEndSprite | kSpriteMirrored, p, false, 75.0F},
                                         {actor, kDirectionLineEndSprite, {p.x + 1, p.y}, false, 95.0F},
                                         {actor, kDirectionLineEndSprite, p, true, 95.0F},
                                         {WorldPacketSource{}, kDirectionLineEndSprite, p, false, 95.0F}}) {
    ForwardingHarness h;
    h.paint.sprites = test::one_frame_atlas(kDirectionLineEndSprite);
    h.paint.inputs.interpolation_fraction = 0.5;
    h.point_lists.push_back(
        PointListItem{3, {{{0, 0}, {c.line_end.x, c.line_end.y}}}, {{{0, 0}, {80 * kOne, 50 * kOne}}}});
    WorldQueue queue;
    queue.push_back(world_packet(EffectSpritePacket{c.sprite, 0, p}, c.source));
    const ui::FrameOutput output = h.run(std::move(queue), c.preview);
    ASSERT_TRUE(h.result().has_value()) << h.result().error().message();
    ASSERT_EQ(output.shapes.size(), 1u);
    const ui::Mesh& mesh = mesh_of(output.shapes[0]);
    // Takes the smaller x of the two corners, so the test does not depend on which of them is the
    // left one.
    const float left = std::min({mesh.vertices[0].pos.x, mesh.vertices[1].pos.x});
    EXPECT_FLOAT_EQ(left, c.x) << c.line_end.x << " " << c.preview;
  }
}

// A 100 x 30 girder of colours 0 and 5 in cell 2.
struct GirderRun {
  // The harness lives as long as the run object, so the texture stored by one frame is still there
  // in the next.
  ForwardingHarness h;
  GirderRun() {
    std::vector<std::uint8_t> pixels(100 * 30, 5);
    pixels[0] = 0;
    girders().pixels[2] = pixels;
    // Pixel count, width and height; the count has to equal 100 * 30.
    girders().shapes[2] = {3000, 100, 30};
    // Only entry 5 gets a colour; the others stay undefined, entry 0 included.
    GirderPalette palette{};
    palette[5] = GirderColour{true, 200, 100, 50};
    girders().palette = palette;
  }
  test::GirderSourceDouble& girders() { return h.painters.girders; }
  // Each call is a new frame with one preview packet on the same context.
  ui::FrameOutput run(std::uint32_t cell = 2) {
    WorldQueue queue;
    queue.push_back(world_packet(GirderPreviewPacket{cell, {200 * kOne, 100 * kOne}}));
    return h.run(std::move(queue));
  }
  // Returns a copy, so the guard on the widget memory can end with this call.
  std::optional<GirderPreviewTexture> stored() {
    ui::WidgetMemoryGuard guard(h.paint.context);
    return guard.memory().get<GirderPreviewTexture>(ui::widget_id_from_key(kGirderPreviewKey));
  }
};

TEST(GirderPreview, TheImageIsCentredOnItsPoint) {
  GirderRun run;
  const ui::FrameOutput output = run.run();
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  const ui::Mesh& mesh = mesh_of(output.shapes[0]);
  // Half of 100 x 30 is taken off the point (200, 100), giving (150, 85), and the opposite corner
  // is (250, 115).
  EXPECT_EQ(mesh.vertices[0].pos, (ui::Vec2{150.0F, 85.0F}));
  EXPECT_EQ(mesh.vertices[2].pos, (ui::Vec2{250.0F, 115.0F}));
  ASSERT_EQ(output.texture_changes.changes.size(), 1u);
  const auto& change = output.texture_changes.changes.begin()->second.at(0);
  const auto& image = *std::get<std::shared_ptr<const ui::ColorImage>>(change.image);
  // Colour 0 becomes a transparent pixel, and colour 5 takes its palette entry with full alpha.
  EXPECT_EQ(image.pixels.at(0), ui::kTransparent);
  EXPECT_EQ(image.pixels.at(1), ui::Color32::rgba(200, 100, 50, 255));
  EXPECT_EQ(mesh.texture, run.stored()->texture.id());
}

TEST(GirderPreview, TheTextureIsReusedUntilTheImageOrEitherFadeWordChanges) {
  GirderRun run;
  (void)run.run();
  const ui::TextureId built = run.stored()->texture.id();
  const ui::FrameOutput again = run.run();
  // No upload in the second frame: image and fade are the same, so the stored texture serves
  // again.
  EXPECT_TRUE(again.texture_changes.changes.empty());
  EXPECT_EQ(mesh_of(again.shapes.at(0)).texture, built);

  run.h.paint.inputs.fade = FadePair{0, 0x100};  // only the whiteout
  const ui::FrameOutput whiteout = run.run();
  EXPECT_EQ(whiteout.texture_changes.changes.size(), 1u);
  // The stored fade is replaced along with the texture; otherwise the next frame would compare
  // with the old pair and rebuild again.
  EXPECT_EQ(run.stored()->fade, (FadePair{0, 0x100}));
  const ui::TextureId rebuilt = run.stored()->texture.id();
  EXPECT_NE(rebuilt, built);

  run.h.paint.inputs.fade = FadePair{0x8000, 0x100};
  const ui::FrameOutput faded = run.run();
  ASSERT_EQ(faded.texture_changes.changes.size(), 1u);
  const auto& image = *std::get<std::shared_ptr<const ui::ColorImage>>(
      faded.texture_changes.changes.begin()->second.at(0).image);
  // Half of (200, 100, 50). The whiteout word is still set but leaves no trace in this colour,
  // although it is part of the comparison.
  EXPECT_EQ(image.pixels.at(1), ui::Color32::rgba(100, 50, 25, 255));

  // The same bytes in another shape are another image.
  run.girders().shapes[2] = {3000, 30, 100};
  EXPECT_EQ(run.run().texture_changes.changes.size(), 1u);
}

TEST(GirderPreview, AnUndefinedColourEndsThePassAndColourZeroIsNeverLookedUp) {
  GirderRun run;
  // Entry 7 was never given a colour. A single such pixel fails the whole pass instead of leaving
  // a hole.
  run.girders().pixels[2][10] = 7;
  (void)run.run();
  ASSERT_FALSE(run.h.result().has_value());
  EXPECT_EQ(run.h.result().error().message(), "Girder preview has no registered colour.");

  GirderRun zero;  // pixel 0 uses colour 0, whose entry is undefined
  (void)zero.run();
  EXPECT_TRUE(zero.h.result().has_value());
}

TEST(GirderPreview, AnImageWhoseCountIsNotItsSizeEndsThePass) {
  // The first two counts miss the product 3000 by one. The next two do equal their products, but
  // through negative numbers, so testing the product alone would let them in. The last two are
  // consistent in themselves and ask for more than the 3000 bytes stored.
  for (const std::array<std::int32_t, 3>& shape :
       std::vector<std::array<std::int32_t, 3>>{{2999, 100, 30},
                                                {3001, 100, 30},
                                                {-3000, -100, 30},
                                                {3000, -100, -30},
                                                {262145, 262145, 1},
                                                {4000, 100, 40}}) {  // the last one: more than the bytes hold
    GirderRun run;
    run.girders().shapes[2] = shape;
    (void)run.run();
    ASSERT_FALSE(run.h.result().has_value()) << shape[0];
    EXPECT_EQ(run.h.result().error().message(), "Girder preview exceeds its checked image extent.");
  }
}

TEST(GirderPreview, MissingCellsAndPalettesDrawNothing) {
  {
    GirderRun run;
    // Cells 18 and 3 have no image in the source, which means nothing to draw.
    EXPECT_TRUE(run.run(18).shapes.empty());
    EXPECT_TRUE(run.run(3).shapes.empty());
  }
  GirderRun run;
  // A palette that is absent altogether skips the drawing and the pass succeeds, unlike a present
  // palette that lacks a colour in use.
  run.girders().palette.reset();
  EXPECT_TRUE(run.run().shapes.empty());
  EXPECT_TRUE(run.h.result().has_value());
}

}  // namespace
}  // namespace zk::presentation::rope_lines_test
