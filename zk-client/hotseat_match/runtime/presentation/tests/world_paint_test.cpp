// The world paint pass: the dispatch by kind in queue order, the error policy (announcements go on,
// everything else stops the walk), the anchoring of tumbet texts, the fade helpers, the replay
// border pieces with their cached textures and the terrain backdrop.
#include "zk/presentation/world_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "world_paint_doubles.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/environment_pass.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation::world_paint_test {
namespace {

using test::HudDouble;
using test::KindPaintersDouble;
using test::WorldPaintHarness;

// Without a source the packet gets a default one, which is enough for kinds whose painting does
// not depend on an actor.
WorldPacket packet_of(WorldPacketPayload payload, WorldPacketSource source = {}) {
  return WorldPacket{source, std::move(payload), 0};
}

// The slot must equal the one in a MotionRecord's key for a tumbet text to be anchored to that
// record.
WorldPacketSource actor_source(std::uint32_t slot) {
  return WorldPacketSource{WorldPacketSource::kActor, slot, 0};
}

// std::get throws if the shape is not a mesh, which fails the test at once. The returned reference
// points into the shape, so the FrameOutput must be kept while it is used.
const ui::Mesh& mesh_of(const ui::ClippedShape& shape) {
  return *std::get<ui::MeshShape>(shape.shape.value).mesh;
}

// Takes vertices 0 and 2 as opposite corners, so it suits only quads whose corners are listed
// around the edge, starting at the top left. at() throws when a mesh has fewer vertices.
ui::Rect mesh_rect(const ui::ClippedShape& shape) {
  const ui::Mesh& mesh = mesh_of(shape);
  return ui::Rect{mesh.vertices.at(0).pos, mesh.vertices.at(2).pos};
}

// The empty queue still runs in a full UI frame, so the test also shows that the pass adds no
// shapes of its own.
TEST(WorldPaint, AnEmptyQueuePaintsNothingAndSucceeds) {
  WorldPaintHarness h;
  const ui::FrameOutput output = h.run({});
  ASSERT_TRUE(h.result.has_value()) << h.result.error().message();
  EXPECT_TRUE(output.shapes.empty());
  EXPECT_TRUE(h.painters.calls.empty());
  EXPECT_TRUE(h.hud.lookups.empty());
}

// Fourteen packets lead to twelve calls: the second cue and the second backdrop layer are skipped
// without an error. The packet values differ so that each label shows which packet reached the
// painter.
TEST(WorldPaint, EveryKindGoesToItsPainterInQueueOrder) {
  WorldPaintHarness h;
  WorldQueue queue;
  queue.push_back(packet_of(HudCuePacket{3, 0, 0}));
  queue.push_back(packet_of(HudCuePacket{1, 0, 0}));  // only announcements are painted
  queue.push_back(packet_of(PreActionBannerPacket{2}));
  // The first value selects the kind of layer and the second is the index in the label, hence
  // "layer 4".
  queue.push_back(packet_of(BackdropLayerPacket{1, 4, 0, 0}));
  queue.push_back(packet_of(BackdropLayerPacket{2, 5, 0, 0}));  // no such layer
  queue.push_back(packet_of(WorldEntityPacket{0, 7, 0, 0, 0, {}}));
  // The list has two points, which gives the label "points 2".
  queue.push_back(packet_of(PointListPacket{{{0, 0}, {kWorldPixel, 0}}}));
  queue.push_back(packet_of(EffectSpritePacket{603, 0, {}}));
  queue.push_back(packet_of(GirderPreviewPacket{2, {}}));
  queue.push_back(packet_of(HealthNoticePacket{1, {}}));
  queue.push_back(packet_of(TumbetLabelPacket{9, 0, 1, {}}));
  queue.push_back(packet_of(MovingTextPacket{}));
  queue.push_back(packet_of(FontTextPacket{15, {}, "hi"}));
  queue.push_back(packet_of(AnchoredFontTextPacket{15, {}, "ho"}));
  (void)h.run(std::move(queue));
  ASSERT_TRUE(h.result.has_value()) << h.result.error().message();
  EXPECT_EQ(h.painters.calls, (std::vector<std::string>{"announcement", "banner 2", "layer 4", "entity 7",
                                                        "points 2", "sprite 603", "girder 2", "health 1",
                                                        "label 1", "moving", "font hi", "anchored ho"}));
  EXPECT_TRUE(h.hud.diagnostics.empty());
}

// The middle packet fails. It is in the call list because the double records before failing, while
// the text queued after it is absent, which shows that the walk stopped there.
TEST(WorldPaint, AWorldPacketErrorEndsTheWalkWithItsText) {
  WorldPaintHarness h;
  h.painters.fail_on = "entity 1";
  WorldQueue queue;
  queue.push_back(packet_of(WorldEntityPacket{0, 0, 0, 0, 0, {}}));
  queue.push_back(packet_of(WorldEntityPacket{0, 1, 0, 0, 0, {}}));
  queue.push_back(packet_of(FontTextPacket{15, {}, "later"}));
  (void)h.run(std::move(queue));
  ASSERT_FALSE(h.result.has_value());
  EXPECT_EQ(h.result.error().message(), "failed: entity 1");
  EXPECT_EQ(h.painters.calls, (std::vector<std::string>{"entity 0", "entity 1"}));
}

TEST(WorldPaint, AnnouncementAndBannerErrorsAreShownAndTheWalkGoesOn) {
  // Each of the two labels fails once in a fresh harness, while the queue stays the same. The
  // calls must therefore be identical in both rounds, with only the diagnostic differing.
  for (const std::string failing : {"announcement", "banner 3"}) {
    WorldPaintHarness h;
    h.painters.fail_on = failing;
    WorldQueue queue;
    queue.push_back(packet_of(WorldEntityPacket{0, 0, 0, 0, 0, {}}));
    queue.push_back(packet_of(HudCuePacket{3, 0, 0}));
    queue.push_back(packet_of(PreActionBannerPacket{3}));
    queue.push_back(packet_of(FontTextPacket{15, {}, "after"}));
    (void)h.run(std::move(queue));
    // The error goes to the HUD instead of the result, so the pass as a whole still reports
    // success.
    ASSERT_TRUE(h.result.has_value()) << failing;
    EXPECT_EQ(h.painters.calls,
              (std::vector<std::string>{"entity 0", "announcement", "banner 3", "font after"}));
    // Exactly one diagnostic is expected, with the painter's text unchanged, for example "failed:
    // banner 3".
    EXPECT_EQ(h.hud.diagnostics, (std::vector<std::string>{"failed: " + failing}));
  }
}

// The expected scale is the smaller of width / 640 and height / 480: 1280 x 480 gives min(2, 1) =
// 1 and 640 x 960 gives min(1, 2) = 1. The surface keeps the view's width and is 480 high in all
// three cases, even for the view 960 high. Fades are held within 0 and 0x10000.
TEST(WorldPaint, TheFrameCarriesTheDerivedValues) {
  struct Case {
    ui::Rect view;
    std::int32_t fade;
    std::array<std::int32_t, 2> surface;
    float uniform;
    bool usable;
    std::int32_t clamped;
  };
  const Case cases[] = {
      {{{10, 20}, {1290, 500}}, 0x8000, {1280, 480}, 1.0F, true, 0x8000},
      {{{0, 0}, {640, 960}}, -5, {640, 480}, 1.0F, true, 0},
      {{{0, 0}, {0, 480}}, 0x12000, {0, 480}, 0.0F, false, 0x10000},
  };
  for (const Case& c : cases) {
    WorldPaintHarness h;
    h.inputs.view_rect = c.view;
    h.inputs.fade = FadePair{c.fade, 0};
    WorldQueue queue;
    // One world packet is enough to capture the frame. Its painter is called even for the view of
    // width 0, so it is told through view_usable that nothing can be shown.
    queue.push_back(packet_of(GirderPreviewPacket{0, {}}));
    (void)h.run(std::move(queue));
    // Asserted before the dereference below, since last_frame is empty if no painter was called.
    ASSERT_TRUE(h.painters.last_frame.has_value());
    const test::FrameFacts& seen = *h.painters.last_frame;
    EXPECT_EQ(seen.announcement_surface, c.surface);
    EXPECT_FLOAT_EQ(seen.uniform_scale, c.uniform);
    EXPECT_EQ(seen.view_usable, c.usable);
    EXPECT_EQ(seen.fade, c.clamped);
    EXPECT_FALSE(seen.preview);
  }
}

TEST(WorldPaint, TumbetTextsFollowTheirTumbetOutsidePreviewPasses) {
  // The tumbet moved from 10 to 20 pixels; half-way through the tick its texts lie 5 pixels on, at
  // a zoom of 2 that is 10 points.
  const MotionRecord moved{
      MotionKey::actor(4), {10 * kWorldPixel, 0}, {10 * kWorldPixel, 0}, {20 * kWorldPixel, 0}};
  // The same queue runs in both modes. In a preview the origin must stay at 100 although the
  // motion record is present; otherwise it becomes 100 + 10 = 110.
  for (const bool preview : {false, true}) {
    WorldPaintHarness h;
    h.motion = {moved};
    h.inputs.entity_view.zoom = 2.0F;
    h.inputs.entity_view.screen_origin = {100.0F, 50.0F};
    h.inputs.interpolation_fraction = 0.5;
    WorldQueue queue;
    queue.push_back(packet_of(HealthNoticePacket{4, {}}, actor_source(4)));
    queue.push_back(packet_of(TumbetLabelPacket{9, 0, 4, {}}, actor_source(4)));
    // Slot 5 has no motion record, so its label keeps the origin of 100 and the pass does not
    // fail.
    queue.push_back(packet_of(TumbetLabelPacket{9, 0, 5, {}}, actor_source(5)));  // no record
    // It comes from the same actor as the moved texts, so an unchanged origin here shows that
    // anchoring depends on the kind of packet as well as on its source.
    queue.push_back(packet_of(MovingTextPacket{}, actor_source(4)));              // not anchored here
    (void)h.run(std::move(queue), preview);
    ASSERT_TRUE(h.result.has_value());
    const float shifted = preview ? 100.0F : 110.0F;
    // Stops the test before the indexing below if a packet was dropped. The four views are in
    // queue order.
    ASSERT_EQ(h.painters.views.size(), 4u);
    EXPECT_FLOAT_EQ(h.painters.views[0].screen_origin[0], shifted);
    EXPECT_FLOAT_EQ(h.painters.views[1].screen_origin[0], shifted);
    // The shift is also passed on by itself: 110 - 100 = 10 points in a normal pass and 0 in a
    // preview.
    EXPECT_FLOAT_EQ(h.painters.views[1].anchor_shift[0], shifted - 100.0F);
    EXPECT_FLOAT_EQ(h.painters.views[2].screen_origin[0], 100.0F);
    EXPECT_FLOAT_EQ(h.painters.views[3].screen_origin[0], 100.0F);
  }
}

TEST(WorldPaint, AFailedAnchoringProjectionEndsThePass) {
  WorldPaintHarness h;
  // The record belongs to the slot of the health notice below, so the pass has to project a
  // position in order to anchor it.
  h.motion = {MotionRecord{MotionKey::actor(1), {}, {}, {kWorldPixel, 0}}};
  h.inputs.entity_view.plane_flag = 1;
  h.inputs.entity_view.plane = ViewPlane{0, 0, 10, 10};  // d - n = 0
  WorldQueue queue;
  queue.push_back(packet_of(HealthNoticePacket{1, {}}, actor_source(1)));
  queue.push_back(packet_of(FontTextPacket{15, {}, "later"}));
  (void)h.run(std::move(queue));
  ASSERT_FALSE(h.result.has_value());
  EXPECT_EQ(h.result.error().message(), kViewPlaneIneligible);
  // Anchoring comes before the painter call, so a failed projection leaves no call even for the
  // packet it belongs to, and the text behind it is not reached either.
  EXPECT_TRUE(h.painters.calls.empty());
}

TEST(WorldPaintFade, ChannelsDarkenByTheClampedOuterFade) {
  struct Case {
    std::int32_t fade;
    std::uint8_t channel;
    std::uint8_t expected;
  };
  // The values match channel x (0x10000 - fade) / 0x10000 with the fraction dropped: 157 at 0x8000
  // is 78.5 and becomes 78, and 157 at a fade of 1 is just under 157 and becomes 156. Fades of -5
  // and 0x12000 act as 0 and 0x10000.
  for (const Case c :
       {Case{0, 157, 157}, Case{-5, 157, 157}, Case{0x10000, 157, 0}, Case{0x12000, 255, 0},
        Case{1, 157, 156}, Case{0x8000, 157, 78}, Case{0x8000, 255, 127}, Case{0x4000, 0, 0}}) {
    EXPECT_EQ(world_fade_channel(c.fade, c.channel), c.expected) << c.fade << " " << int{c.channel};
  }
  // Only the three colour channels are halved, 2 becoming 1; the alpha of 200 must come through
  // unchanged.
  EXPECT_EQ(world_fade_colour(0x8000, ui::Color32::rgba(157, 255, 2, 200)),
            ui::Color32::rgba(78, 127, 1, 200));
}

TEST(WorldPaintFade, PaletteCopiesAreMadeOnlyWhenTheFadePairIsNotZero) {
  const std::vector<std::uint8_t> rgb = {157, 255, 10, 200, 40, 0};
  // With both fades zero there is no copy at all, which tells the caller to go on using the
  // original palette.
  EXPECT_FALSE(faded_palette_copy(FadePair{0, 0}, rgb, 3).has_value());
  // The second fade alone is enough to cause a copy, but only the first darkens, so the copy
  // equals its source.
  EXPECT_EQ(faded_palette_copy(FadePair{0, 0x4000}, rgb, 3), rgb);
  // Half fade with fractions dropped: 157 to 78, 255 to 127, 10 to 5, 200 to 100 and 40 to 20.
  EXPECT_EQ(faded_palette_copy(FadePair{0x8000, 0}, rgb, 3),
            (std::vector<std::uint8_t>{78, 127, 5, 100, 20, 0}));
  // With a stride of 4, every fourth byte is alpha and stays as it is, here 255 and 0. The ninth
  // byte belongs to no complete entry and is copied without fading, so a full fade leaves it at 9.
  const std::vector<std::uint8_t> rgba = {157, 157, 157, 255, 20, 20, 20, 0, 9};
  EXPECT_EQ(faded_palette_copy(FadePair{0x10000, 0}, rgba, 4),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 0, 9}));
}

// The colour is deliberately not zero: a texture that merely faded the bytes would still carry
// some of it, while the expected result is fully transparent.
constexpr std::array<std::uint8_t, 4> kClearTexel = {9, 9, 9, 0};
// These channels halve without a remainder, so at 0x8000 the faded texel is 100, 50, 25.
constexpr std::array<std::uint8_t, 4> kOpaqueTexel = {200, 100, 50, 255};

// A border frame of w x h opaque texels of one colour.
test::BorderFrameData border_frame(std::uint32_t w, std::uint32_t h, std::int32_t hx, std::int32_t hy) {
  test::BorderFrameData data;
  // Four bytes are added per texel, so rgba ends up with w x h x 4 bytes, the size the pass checks
  // the frame against.
  for (std::size_t p = 0; p < std::size_t{w} * h; ++p)
    data.rgba.insert(data.rgba.end(), kOpaqueTexel.begin(), kOpaqueTexel.end());
  data.frame.width = w;
  data.frame.height = h;
  data.frame.hotspot_x = hx;
  data.frame.hotspot_y = hy;
  // The identity and the frame number below tell one cached picture from another. The values are
  // arbitrary, but tests that expect a rebuild change one of them.
  data.frame.identity.fill(77);
  data.frame.frame = 3;
  return data;
}

// The packet's point counts from the middle of the 640 x 480 virtual screen, so y = 0 is 240 and
// lands at 240 x 2 = 480; 10 texels of height make 20 points. For the centre at 319 the left side
// is 100 + 319 x 2 - 10 x 2 = 718, and for 320 it is 1380 - 320 x 2 - 20 = 720.
TEST(WorldPaintBorder, EdgePiecesStretchAndOthersKeepToTheNearerEdge) {
  struct Case {
    std::uint32_t piece;
    std::int32_t x;  // the packet's point, whole pixels
    std::uint32_t width;
    ui::Rect expected;
  };
  // The view is 1280 x 960 from (100, 0): stretch (2, 2), uniform scale 2.
  const Case cases[] = {
      // Piece 10 spans the virtual width and so the whole view.
      {10, 0, 640, {{100, 480}, {1380, 500}}},
      // Centre at x = 319 (left 309, 20 wide, hotspot 10) keeps to the left edge: 100 + 319 x 2.
      {3, -1, 20, {{718, 480}, {758, 500}}},
      // Centre at x = 320 keeps to the right edge: 1380 - 320 x 2.
      {3, 0, 20, {{720, 480}, {760, 500}}},
  };
  for (const Case& c : cases) {
    WorldPaintHarness h;
    h.inputs.view_rect = {{100, 0}, {1380, 960}};
    // The hotspot is half the width, so the packet's point is the horizontal centre of the piece:
    // 320 for the full-width piece and 10 for the others.
    h.hud.frames[c.piece] = border_frame(c.width, 10, c.width / 2, 0);
    WorldQueue queue;
    // Packet positions are in world units, so the whole pixels of the case are multiplied by
    // kWorldPixel.
    queue.push_back(packet_of(ReplayBorderPacket{{c.x * kWorldPixel, 0}, c.piece, 0}));
    const ui::FrameOutput output = h.run(std::move(queue));
    ASSERT_TRUE(h.result.has_value()) << h.result.error().message();
    ASSERT_EQ(output.shapes.size(), 1u) << c.piece;
    EXPECT_EQ(mesh_rect(output.shapes[0]), c.expected) << c.piece << " " << c.x;
    // The clip is the view and not the harness's larger painter clip, so the pass itself must have
    // narrowed it.
    EXPECT_EQ(output.shapes[0].clip, (ui::Rect{{100, 0}, {1380, 960}}));
  }
}

TEST(WorldPaintBorder, NoPieceIsDrawnOnAViewOfNoWidthOrHeight) {
  // The first view has no width; the second has its top and bottom both at 10 and so no height.
  for (const ui::Rect view : {ui::Rect{{0, 0}, {0, 480}}, ui::Rect{{0, 10}, {640, 10}}}) {
    WorldPaintHarness h;
    h.inputs.view_rect = view;
    h.hud.frames[1] = border_frame(4, 4, 0, 0);
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 1, 0}));
    const ui::FrameOutput output = h.run(std::move(queue));
    EXPECT_TRUE(h.result.has_value());
    EXPECT_TRUE(output.shapes.empty());
    // The frame exists, so an empty lookup list shows that the pass gives up on such a view before
    // it asks the HUD for anything.
    EXPECT_TRUE(h.hud.lookups.empty());
  }
}

TEST(WorldPaintBorder, TheTextureHoldsTheFadedTexelsAndIsRebuiltOnlyWhenTheFadeChanges) {
  WorldPaintHarness h;
  h.inputs.view_rect = {{0, 0}, {640, 480}};
  // Two texels in one row: the first is overwritten with the clear one below, the second stays
  // opaque.
  h.hud.frames[2] = border_frame(2, 1, 0, 0);
  // A clear texel keeps no colour; an opaque one is faded with its alpha kept.
  std::copy(kClearTexel.begin(), kClearTexel.end(), h.hud.frames[2].rgba.begin());
  // All calls share one harness and so one context, which lets a texture built in one frame be
  // found again in the next. Only the fade and the clock vary.
  const auto frame_with = [&](std::int32_t fade, std::int32_t clock) {
    h.inputs.fade = FadePair{fade, 0};
    h.inputs.blink_clock = clock;
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 2, 0}));
    return h.run(std::move(queue));
  };
  // The widget key is made from the texture key and the piece number, here 2, so it must name the
  // same piece as the packet above.
  const auto stored = [&] {
    ui::WidgetMemoryGuard guard(h.context);
    return guard.memory().get<ReplayBorderTexture>(ui::widget_id_from_key_u32(kReplayBorderTextureKey, 2));
  };

  const ui::FrameOutput first = frame_with(0x8000, 10);
  ASSERT_TRUE(h.result.has_value()) << h.result.error().message();
  ASSERT_EQ(first.texture_changes.changes.size(), 1u);
  const auto& change = first.texture_changes.changes.begin()->second.at(0);
  const auto& image = *std::get<std::shared_ptr<const ui::ColorImage>>(change.image);
  // The clear texel becomes fully transparent instead of a darkened 9, 9, 9, and the opaque one is
  // halved with its alpha still 255.
  EXPECT_EQ(image.pixels, (std::vector<ui::Color32>{ui::kTransparent, ui::Color32::rgba(100, 50, 25, 255)}));
  // The id is kept as a plain value, to be compared after later frames may have replaced the
  // stored texture.
  const ui::TextureId built = stored()->texture.id();
  EXPECT_EQ(mesh_of(first.shapes.at(0)).texture, built);
  EXPECT_EQ(stored()->last_used, 10);

  // Only the clock moved, from 10 to 11. There must be no upload and the mesh must use the old id,
  // yet last_used has to advance, so a cache hit still updates the entry.
  const ui::FrameOutput again = frame_with(0x8000, 11);
  EXPECT_TRUE(again.texture_changes.changes.empty());
  EXPECT_EQ(mesh_of(again.shapes.at(0)).texture, built);
  EXPECT_EQ(stored()->last_used, 11);

  // A different fade changes the texels, so a new texture with a new id replaces the entry, and
  // the entry remembers the fade it was built for.
  const ui::FrameOutput faded = frame_with(0x10000, 12);
  EXPECT_EQ(faded.texture_changes.changes.size(), 1u);
  EXPECT_NE(stored()->texture.id(), built);
  EXPECT_EQ(stored()->outer_fade, 0x10000);
}

TEST(WorldPaintBorder, ANewSprFrameRebuildsTheTexture) {
  WorldPaintHarness h;
  h.inputs.view_rect = {{0, 0}, {640, 480}};
  h.hud.frames[1] = border_frame(2, 2, 0, 0);
  const auto paint = [&] {
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 1, 0}));
    return h.run(std::move(queue));
  };
  (void)paint();
  // The frame number goes from 3 to 4 while texels, size and fade stay the same, so the number
  // alone must trigger the rebuild.
  h.hud.frames[1].frame.frame = 4;
  EXPECT_EQ(paint().texture_changes.changes.size(), 1u);
  // Painting once more without a change shows that the rebuilt entry was stored under the new
  // number and is not built again in each frame.
  EXPECT_TRUE(paint().texture_changes.changes.empty());
  // Another sprite file's frame of the same number is another frame.
  h.hud.frames[1].frame.identity[31] = 1;
  // A single differing identity byte is enough, even though the frame number is still 4.
  EXPECT_EQ(paint().texture_changes.changes.size(), 1u);
}

TEST(WorldPaintBorder, LookupOutcomes) {
  {
    // No frame for the piece at this step: nothing is drawn and the walk goes on.
    WorldPaintHarness h;
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 13, 2}));
    queue.push_back(packet_of(FontTextPacket{15, {}, "after"}));
    const ui::FrameOutput output = h.run(std::move(queue));
    EXPECT_TRUE(h.result.has_value());
    EXPECT_TRUE(output.shapes.empty());
    // The step of 2 reaches the HUD unchanged, and the piece is looked up just once.
    EXPECT_EQ(h.hud.lookups, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{13, 2}}));
    EXPECT_EQ(h.painters.calls, (std::vector<std::string>{"font after"}));
  }
  {
    // A failed lookup ends the pass.
    WorldPaintHarness h;
    h.hud.failing_piece = 5;
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 5, 0}));
    queue.push_back(packet_of(FontTextPacket{15, {}, "after"}));
    (void)h.run(std::move(queue));
    ASSERT_FALSE(h.result.has_value());
    // The HUD's text comes back as it was given, without anything added by the pass.
    EXPECT_EQ(h.result.error().message(), "no replay animation for piece 5");
    EXPECT_TRUE(h.painters.calls.empty());
  }
  {
    // Texels that disagree with the frame's size are refused before an image is made.
    WorldPaintHarness h;
    h.hud.frames[1] = border_frame(4, 4, 0, 0);
    // A 4 x 4 frame needs 4 x 4 x 4 = 64 bytes; one is removed, leaving 63.
    h.hud.frames[1].rgba.pop_back();
    WorldQueue queue;
    queue.push_back(packet_of(ReplayBorderPacket{{}, 1, 0}));
    const ui::FrameOutput output = h.run(std::move(queue));
    ASSERT_FALSE(h.result.has_value());
    EXPECT_EQ(h.result.error().message(), "The replay border frame does not match its stated size.");
    // No texture change may be left behind, so the size check has to come before the upload.
    EXPECT_TRUE(output.texture_changes.changes.empty());
  }
}

// The world rectangle is scaled and then offset: (100, 50) x 2 + (10, 20) = (210, 120). The
// terrain goes from its own origin by its size times the zoom: 5 + 1920 x 0.5 = 965 and 6 + 696 x
// 0.5 = 354. It reaches beyond the world rectangle, so only the clip keeps it inside.
TEST(WorldPaintBackdrop, TheTerrainLayerIsPaintedThroughTheWorldRectangle) {
  WorldPaintHarness h;
  h.environment.display_mode = kEnvironmentBlackBackdrop;
  h.environment.world_rect = std::array<std::int32_t, 4>{0, 0, 100, 50};
  h.environment.scale = 2.0F;
  h.environment.offset = {10.0F, 20.0F};
  h.terrain_size = {1920, 696};
  h.inputs.terrain_texture = ui::TextureId{0, 42};
  h.inputs.terrain_origin = {5.0F, 6.0F};
  h.inputs.terrain_zoom = 0.5F;
  WorldQueue queue;
  // A first value of 0 selects the terrain layer.
  queue.push_back(packet_of(BackdropLayerPacket{0, 0, 0, 0}));
  const ui::FrameOutput output = h.run(std::move(queue));
  ASSERT_TRUE(h.result.has_value());
  ASSERT_EQ(output.shapes.size(), 2u);
  // The black backdrop of the world rectangle first, then the terrain over it, both clipped to it.
  const auto& black = std::get<ui::RectShape>(output.shapes[0].shape.value);
  EXPECT_EQ(black.fill, ui::Color32::rgba(0, 0, 0, 255));
  const ui::Rect world{{10, 20}, {210, 120}};
  EXPECT_EQ(output.shapes[1].clip, world);
  EXPECT_EQ(mesh_of(output.shapes[1]).texture, (ui::TextureId{0, 42}));
  EXPECT_EQ(mesh_rect(output.shapes[1]), (ui::Rect{{5, 6}, {965, 354}}));
  // The pass draws the terrain itself; the painter for selected layers is not asked.
  EXPECT_TRUE(h.painters.calls.empty());
}

TEST(WorldPaintBackdrop, PreviewPassesDrawNoBackdropLayers) {
  WorldPaintHarness h;
  WorldQueue queue;
  queue.push_back(packet_of(BackdropLayerPacket{0, 0, 0, 0}));
  queue.push_back(packet_of(BackdropLayerPacket{1, 0, 0, 0}));
  // The flag is the only reason for the empty output: outside previews, a layer of kind 1 does
  // reach its painter. Skipping is not an error, so the result is still success.
  const ui::FrameOutput output = h.run(std::move(queue), true);
  EXPECT_TRUE(h.result.has_value());
  EXPECT_TRUE(output.shapes.empty());
  EXPECT_TRUE(h.painters.calls.empty());
}

TEST(WorldPaintBackdrop, AnEnvironmentSpriteHandedBackIsDrawnAndItsErrorEndsThePass) {
  WorldPaintHarness h;
  h.sprites = test::one_frame_atlas(700);
  EffectSpriteRequest request;
  request.position = {100.0F, 100.0F};
  request.sprite_word = 700;
  // The double returns this request from its layer call, and drawing it is then up to the pass.
  h.painters.handed_back = request;
  WorldQueue queue;
  queue.push_back(packet_of(BackdropLayerPacket{1, 3, 4, 0}));
  const ui::FrameOutput output = h.run(std::move(queue));
  ASSERT_TRUE(h.result.has_value()) << h.result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  // The hotspot (5, 3) lies on the requested point, so the top left corner is (100 - 5, 100 - 3) =
  // (95, 97) and the 20 x 8 frame ends at (115, 105).
  EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{95, 97}, {115, 105}}));

  // A sprite without frames fails its phase selection.
  h.sprites.sprites[0].frame_count = 0;
  // The second run needs its own queue because the first was moved into the pass. The request in
  // handed_back is still set, so the same sprite is asked for again.
  WorldQueue failing;
  failing.push_back(packet_of(BackdropLayerPacket{1, 3, 4, 0}));
  failing.push_back(packet_of(FontTextPacket{15, {}, "after"}));
  (void)h.run(std::move(failing));
  ASSERT_FALSE(h.result.has_value());
  // rfind with position 0 matches only at the start, so the test fixes the prefix and leaves the
  // detail after it open.
  EXPECT_EQ(h.result.error().message().rfind("unsupported SPR phase selection: ", 0), 0u);
  // The painter itself succeeded; the error arises when the pass draws the sprite handed back. The
  // list holds the calls of both runs, so its last entry shows that the text behind the layer was
  // not painted.
  EXPECT_EQ(h.painters.calls.back(), "layer 3");
}

TEST(WorldPaintDeathTest, APassWithoutACameraIsABrokenInvariant) {
  WorldPaintHarness h;
  h.camera.reset();
  // The statement runs in a child process, which must die with a message matching this text. The
  // queue is empty, so the camera is demanded before any packet is looked at.
  EXPECT_DEATH((void)h.run({}), "initialized match camera");
}

}  // namespace
}  // namespace zk::presentation::world_paint_test
