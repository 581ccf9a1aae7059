// Effect sprites: the phase rule that picks a step, the frame's place around its hotspot and anchor,
// clipping, the sentences of a broken phase or frame, and the pointer sprite.
#include "zk/presentation/effect_sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "atlas_test_support.h"
#include "paint_frame_support.h"
#include "zk/formats/spr.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/frame_paint.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::presentation::effect_sprites_test {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
// Larger than any area these tests draw in, so a missing sprite is never the result of clipping
// unless a test sets a narrower clip.
const ui::Rect kWideClip{{-1000, -1000}, {1000, 1000}};
constexpr std::uint32_t kSprite = 700;
// Wrapped in std::expected so that one comparison checks both that the call succeeded and which
// answer it gave.
const std::expected<bool, base::TextError> kPresent{true};
const std::expected<bool, base::TextError> kAbsent{false};

SceneAtlasPlacement frame_at(std::uint16_t x, std::uint16_t w, std::uint16_t h, std::int32_t dx,
                             std::int32_t dy) {
  // The size is stored twice, as the cut-out in the atlas and as the frame's geometry. Both are
  // set to the same values so that the drawn rectangle does not depend on which one is read.
  SceneAtlasPlacement at{x, 1, w, h, {}};
  at.geometry.width = w;
  at.geometry.height = h;
  at.geometry.hotspot_x = dx;
  at.geometry.hotspot_y = dy;
  return at;
}

// A sprite of `frame_count` frames whose steps are all present, step k showing prepared frame k,
// with the frames cut into pages of 18.
AtlasSprite sprite_record(std::uint32_t id, std::uint16_t frame_count, std::uint16_t flags,
                          const std::vector<SceneAtlasPlacement>& frames) {
  // frame_count is kept apart from the number of prepared frames: ping-pong sprites have more
  // steps than frames, and a test of broken phases passes no frames at all.
  AtlasSprite sprite;
  sprite.sprite_id = id;
  sprite.frame_count = frame_count;
  sprite.flags = flags;
  for (std::size_t k = 0; k < frames.size(); ++k) sprite.steps.push_back({true, k});
  // Frame k must land on page k / 18 at slot k % 18, since a step stores just the running frame
  // index. Twenty frames would give one page of 18 and one of 2.
  for (std::size_t first = 0; first < frames.size(); first += kAtlasFramesPerPage) {
    auto atlas = std::make_shared<SceneAtlas>();
    atlas->width = 64;
    atlas->height = 32;
    atlas->rgba.assign(64u * 32u * 4u, 0);
    for (std::size_t k = first; k < std::min(frames.size(), first + kAtlasFramesPerPage); ++k)
      atlas->frames.push_back(frames[k]);
    AtlasPage page;
    page.scene_atlas = std::move(atlas);
    sprite.pages.push_back(std::move(page));
  }
  return sprite;
}

// Four frames 20 x 8 with hotspot (5, 3); with ping-pong the cycle's seven steps each get a frame.
AtlasSprite four_frame_sprite(std::uint16_t flags) {
  // Four frames played forth and back take 2 * 4 - 1 = 7 steps, and a step without an entry would
  // count as absent.
  const std::size_t steps = (flags & formats::kSprFlagPingPong) != 0 ? 7 : 4;
  return sprite_record(kSprite, 4, flags, std::vector<SceneAtlasPlacement>(steps, frame_at(1, 20, 8, 5, 3)));
}

MatchSpriteAtlas atlas_of(std::vector<AtlasSprite> sprites) {
  MatchSpriteAtlas atlas;
  atlas.sprites = std::move(sprites);
  // The index must be built after the sprites are in place, because sprites are looked up by their
  // id.
  index_match_sprite_atlas(atlas);
  return atlas;
}

// Anchor and scale keep their defaults, which add no offset and no enlargement.
EffectSpriteRequest request_at(ui::Vec2 position, std::int32_t word, std::int32_t phase = 0) {
  EffectSpriteRequest request;
  request.position = position;
  request.sprite_word = word;
  request.phase = phase;
  return request;
}

// One frame that paints through a painter on the pointer layer with the given clip.
ui::FrameOutput paint_frame(const ui::UiContext& context, const ui::Rect& clip,
                            const std::function<void(const ui::Painter&)>& paint) {
  return test::paint_on_layer(context, pointer_sprite_layer(), clip, paint);
}

// Vertices 0 and 2 are taken as opposite corners of the quad. The at() calls throw on a mesh with
// too few vertices instead of reading past its end.
ui::Rect mesh_rect(const ui::ClippedShape& shape) {
  const ui::Mesh& mesh = *std::get<ui::MeshShape>(shape.shape.value).mesh;
  return ui::Rect{mesh.vertices.at(0).pos, mesh.vertices.at(2).pos};
}

// A step is the number of steps times the phase, divided by 65,536: 4 * 16,384 gives 1. Without
// the wrap flag, phases outside the range stay at the first or last step; with it, 70,000 counts
// as 4,464 and gives step 0. Ping-pong counts seven steps, so 49,152 gives 5, which lies on the
// way back and is reported as 2.
TEST(EffectSprites, PhaseSelectsTheStepOfTheCycle) {
  struct Case {
    std::uint16_t flags;
    std::int32_t phase;
    std::uint64_t step;
  };
  const std::uint16_t loop = formats::kSprFlagWrap;
  const std::uint16_t ping_pong = formats::kSprFlagPingPong;
  for (const Case c :
       {Case{0, 0, 0}, Case{0, 16'384, 1}, Case{0, 65'535, 3}, Case{0, 70'000, 3}, Case{0, -5, 0},
        Case{loop, 70'000, 0}, Case{ping_pong, 32'768, 3}, Case{ping_pong, 49'152, 2}}) {
    const MatchSpriteAtlas atlas = atlas_of({four_frame_sprite(c.flags)});
    const auto resolved = resolve_effect_sprite(kWideClip, atlas, request_at({0, 0}, kSprite, c.phase));
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
    ASSERT_TRUE(resolved->has_value()) << c.phase;
    EXPECT_EQ((*resolved)->frame, c.step) << c.flags << " " << c.phase;
    // The presence query must pick the same step as the full resolve, though it knows no position
    // or clip.
    EXPECT_EQ(effect_sprite_phase_present(atlas, kSprite, c.phase), kPresent);
  }
}

// The second case has 131,069 steps; times 65,535 that is 8,589,606,915, which wraps to -327,677
// in 32 signed bits, and a shift by 16 gives -5. Neither sprite has steps or pages, so the phase
// error must be reported before any step is looked up.
TEST(EffectSprites, BrokenPhaseSelectionIsASentence) {
  struct Case {
    std::uint16_t frame_count;
    std::uint16_t flags;
    std::int32_t phase;
    const char* text;
  };
  // 65,535 back-and-forth frames overflow the 32-bit product of the phase rule.
  for (const Case c : {Case{0, 0, 0, "unsupported SPR phase selection: NoFrames"},
                       Case{65'535, formats::kSprFlagPingPong, 65'535,
                            "unsupported SPR phase selection: NegativeFrameIndex(-5)"}}) {
    const MatchSpriteAtlas atlas = atlas_of({sprite_record(kSprite, c.frame_count, c.flags, {})});
    const auto resolved = resolve_effect_sprite(kWideClip, atlas, request_at({0, 0}, kSprite, c.phase));
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error().message(), c.text);
    const auto present = effect_sprite_phase_present(atlas, kSprite, c.phase);
    ASSERT_FALSE(present.has_value());
    EXPECT_EQ(present.error().message(), c.text);
  }
}

// Having nothing to draw is a success with an empty result, not an error. That covers an unknown
// sprite, a step marked absent and a step beyond the list.
TEST(EffectSprites, UnknownSpritesAndAbsentStepsResolveToNothing) {
  EXPECT_EQ(resolve_effect_sprite(kWideClip, MatchSpriteAtlas{}, request_at({0, 0}, kSprite))->has_value(),
            false);

  AtlasSprite absent = four_frame_sprite(0);
  absent.steps[2].present = false;
  absent.steps.resize(3);  // step 3 has no entry at all
  const MatchSpriteAtlas atlas = atlas_of({std::move(absent)});
  // With four frames, phase 32,768 selects step 2, which is marked absent, and 65,535 selects step
  // 3, which was cut off.
  for (const std::int32_t phase : {32'768, 65'535}) {
    const auto resolved = resolve_effect_sprite(kWideClip, atlas, request_at({0, 0}, kSprite, phase));
    ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
    EXPECT_FALSE(resolved->has_value()) << phase;
    EXPECT_EQ(effect_sprite_phase_present(atlas, kSprite, phase), kAbsent);
  }
  const auto unknown = resolve_effect_sprite(kWideClip, atlas, request_at({0, 0}, kSprite + 1));
  ASSERT_TRUE(unknown.has_value());
  EXPECT_FALSE(unknown->has_value());
  EXPECT_EQ(effect_sprite_phase_present(atlas, kSprite + 1, 0), kAbsent);
}

// Unlike an absent step, a step marked present promises a frame, so a missing one is an error.
// Index 20 means page 1, slot 2, and index 4 means page 0, slot 4, one past the last frame there.
TEST(EffectSprites, AStepBeyondThePreparedFramesFails) {
  AtlasSprite beyond_pages = four_frame_sprite(0);
  beyond_pages.steps[0].frame_index = 20;  // page 1 does not exist
  AtlasSprite beyond_slots = four_frame_sprite(0);
  beyond_slots.steps[0].frame_index = 4;  // page 0 holds four frames
  for (const AtlasSprite* sprite : {&beyond_pages, &beyond_slots}) {
    const MatchSpriteAtlas atlas = atlas_of({*sprite});
    const auto resolved = resolve_effect_sprite(kWideClip, atlas, request_at({0, 0}, kSprite));
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error().message(), "Missing checked environment effect frame.");
  }
}

// The left edge is the position plus the second anchor value minus the hotspot, with both offsets
// scaled: 100 + 3 * 2 - 5 * 2 = 96. Mirroring swaps the hotspot for 20 - 5 = 15 but leaves the
// anchor's direction alone: 100 + 6 - 30 = 76. The top edge uses the fourth anchor value and does
// not change when mirrored.
TEST(EffectSprites, FramePlacementFollowsHotspotAnchorMirrorAndScale) {
  const MatchSpriteAtlas atlas = atlas_of({four_frame_sprite(0)});
  // The flag shares the word with the sprite number, so the lookup has to strip it to find sprite
  // 700.
  const auto mirrored = static_cast<std::int32_t>(kSprite | kSpriteWordMirrored);
  struct Case {
    std::int32_t word;
    std::array<std::int16_t, 4> anchor;
    float scale;
    ui::Rect rect;
  };
  for (const Case c : {
           Case{kSprite, {0, 0, 0, 0}, 1, {{95, 47}, {115, 55}}},
           // Mirrored, 20 wide with hotspot 5: the frame starts 15 pixels left of the position.
           Case{mirrored, {0, 0, 0, 0}, 1, {{85, 47}, {105, 55}}},
           Case{kSprite, {0, 3, 0, 4}, 2, {{96, 52}, {136, 68}}},
           Case{mirrored, {0, 3, 0, 4}, 2, {{76, 52}, {116, 68}}},
           // Only the second and fourth anchor values are offsets.
           Case{kSprite, {7, 0, 9, 0}, 1, {{95, 47}, {115, 55}}},
       }) {
    EffectSpriteRequest request = request_at({100, 50}, c.word);
    request.anchor = c.anchor;
    request.scale = c.scale;
    const auto resolved = resolve_effect_sprite(kWideClip, atlas, request);
    ASSERT_TRUE(resolved.has_value() && resolved->has_value());
    EXPECT_EQ((*resolved)->rect, c.rect);
    EXPECT_EQ((*resolved)->visible, c.rect);
    EXPECT_EQ((*resolved)->mirrored, c.word == mirrored);
    // This is the sprite's place in the atlas, not its id of 700.
    EXPECT_EQ((*resolved)->sprite, 0u);
  }
}

// The visible part is the frame cut by the clip, and it must have an area: a clip that merely
// touches the frame's right edge at 115 or its bottom edge at 55 gives nothing. A not-a-number
// clip bound is ignored on its own side, but a not-a-number position makes the whole sprite
// disappear.
TEST(EffectSprites, VisibilityIsTheOverlapWithTheClip) {
  const MatchSpriteAtlas atlas = atlas_of({four_frame_sprite(0)});
  const EffectSpriteRequest request = request_at({100, 50}, kSprite);  // frame (95, 47) to (115, 55)
  struct Case {
    ui::Rect clip;
    std::optional<ui::Rect> visible;
  };
  for (const Case& c : {
           Case{{{0, 0}, {105, 50}}, ui::Rect{{95, 47}, {105, 50}}},
           // The frame lies exactly on the clip edge: zero visible width.
           Case{{{115, 0}, {200, 100}}, std::nullopt},
           Case{{{0, 55}, {200, 100}}, std::nullopt},
           // A not-a-number bound keeps the frame's own edge.
           Case{{{kNan, 0}, {kNan, 52}}, ui::Rect{{95, 47}, {115, 52}}},
       }) {
    const auto resolved = resolve_effect_sprite(c.clip, atlas, request);
    ASSERT_TRUE(resolved.has_value());
    ASSERT_EQ(resolved->has_value(), c.visible.has_value());
    if (c.visible) {
      EXPECT_EQ((*resolved)->visible, *c.visible);
    }
  }
  // A request at a not-a-number point is never visible.
  const auto lost = resolve_effect_sprite(kWideClip, atlas, request_at({kNan, 50}, kSprite));
  ASSERT_TRUE(lost.has_value());
  EXPECT_FALSE(lost->has_value());
}

// The atlas is not const here because drawing stores a texture in the page the first time that
// page is really shown. A sprite outside the clip is still a success, but it leaves neither a
// shape nor a texture behind.
TEST(EffectSprites, DrawPaintsTheWholeFrameOnlyWhenVisible) {
  ui::UiContext context;
  MatchSpriteAtlas atlas = atlas_of({four_frame_sprite(0)});
  const EffectSpriteRequest request = request_at({100, 50}, kSprite, 16'384);

  const ui::FrameOutput hidden =
      paint_frame(context, {{200, 200}, {300, 300}}, [&](const ui::Painter& painter) {
        EXPECT_TRUE(draw_effect_sprite(painter, atlas, request).has_value());
      });
  EXPECT_TRUE(hidden.shapes.empty());
  EXPECT_FALSE(atlas.sprites[0].pages[0].texture.has_value());

  const ui::FrameOutput shown = paint_frame(context, {{0, 0}, {105, 50}}, [&](const ui::Painter& painter) {
    EXPECT_TRUE(draw_effect_sprite(painter, atlas, request).has_value());
  });
  ASSERT_EQ(shown.shapes.size(), 1u);
  // The clip ends at (105, 50), yet the mesh covers the full frame; cutting it is left to the clip
  // attached to the shape.
  EXPECT_EQ(mesh_rect(shown.shapes[0]), (ui::Rect{{95, 47}, {115, 55}}));
  ASSERT_TRUE(atlas.sprites[0].pages[0].texture.has_value());
  // Copied now, so the checks below can match both the mesh and the texture upload to the same
  // page.
  const ui::TextureId id = atlas.sprites[0].pages[0].texture->id();
  EXPECT_EQ(std::get<ui::MeshShape>(shown.shapes[0].shape.value).mesh->texture, id);
  // No camera: the page samples the nearest texel and gets no sampler updates.
  const std::vector<ui::TextureChange>& changes = shown.texture_changes.changes.at(id);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].options, (ui::TextureOptions{2, 2, 0}));

  // Phase 16,384 selects step 1, so that is the step to break. Index 40 belongs to page 2, and
  // this sprite has a single page.
  atlas.sprites[0].steps[1].frame_index = 40;
  const ui::FrameOutput failed = paint_frame(context, kWideClip, [&](const ui::Painter& painter) {
    const auto drawn = draw_effect_sprite(painter, atlas, request);
    // ASSERT macros return from the enclosing function, here the lambda, which works because the
    // lambda returns nothing. The code after paint_frame still runs.
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error().message(), "Missing checked environment effect frame.");
  });
  EXPECT_TRUE(failed.shapes.empty());
}

// The frame's corner is the pointer plus 10 on each axis minus the hotspot: 200 + 10 - 1 = 209 and
// 100 + 10 - 2 = 108. The returned flag says whether something was drawn, so an unusable point, an
// absent step and an unknown sprite all give false without an error.
TEST(EffectSprites, PointerSpriteIsDrawnBelowRightOfThePointerAtItsPhase) {
  ui::UiContext context;
  // Phase 0xA000 of four frames is step 2; its frame is 6 x 4 with hotspot (1, 2).
  AtlasSprite pointer = four_frame_sprite(0);
  pointer.sprite_id = 618;
  // The page's atlas is shared, so the test edits a copy and puts it back. Only slot 2 gets the
  // odd size, which makes a wrong phase show up as a wrong rectangle.
  auto page = std::make_shared<SceneAtlas>(*pointer.pages[0].scene_atlas);
  page->frames[2] = frame_at(1, 6, 4, 1, 2);
  pointer.pages[0].scene_atlas = std::move(page);
  AtlasSprite absent = four_frame_sprite(0);
  absent.sprite_id = 619;
  absent.steps[2].present = false;
  MatchSpriteAtlas atlas = atlas_of({std::move(pointer), std::move(absent)});

  struct Case {
    ui::Vec2 point;
    std::int32_t word;
    bool drawn;
  };
  // Not-a-number and infinite coordinates are both tried, one on each axis, since either one alone
  // must stop the drawing.
  for (const Case& c : {Case{{200, 100}, 618, true}, Case{{kNan, 100}, 618, false},
                        Case{{200, std::numeric_limits<float>::infinity()}, 618, false},
                        Case{{200, 100}, 619, false}, Case{{200, 100}, 620, false}}) {
    const ui::FrameOutput output = paint_frame(context, kWideClip, [&](const ui::Painter& painter) {
      EXPECT_EQ(draw_pointer_sprite(painter, atlas, c.point, c.word), c.drawn ? kPresent : kAbsent);
    });
    ASSERT_EQ(output.shapes.size(), c.drawn ? 1u : 0u) << c.word;
    if (c.drawn) {
      EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{209, 108}, {215, 112}}));
    }
  }
}

// Teams 1 to 6 map to 616 through 621, that is 615 plus the team. No team, 0 and 7 all fall back
// to 616, the same sprite as team 1, so an out-of-range team never selects a neighbouring sprite
// number.
TEST(EffectSprites, PointerSpriteNumberAndLayer) {
  struct Case {
    std::optional<std::uint8_t> team;
    std::uint32_t sprite;
  };
  for (const Case c :
       {Case{std::nullopt, 616}, Case{1, 616}, Case{2, 617}, Case{6, 621}, Case{0, 616}, Case{7, 616}}) {
    EXPECT_EQ(pointer_sprite_number(c.team), c.sprite);
  }
  EXPECT_EQ(pointer_sprite_layer(), (ui::LayerId{ui::widget_id_from_key("match-world-pointer"), 3}));
}

// A sprite decoded into the atlas from its SPR bytes draws around the hotspot its header gives:
// the centre of its 4 x 1 box.
TEST(EffectSprites, DecodedAtlasSpritesDrawAroundTheirHeaderHotspot) {
  std::vector<testkit::SprFrameImage> images;
  // The three frames differ in their last pixel alone. The cast is needed because 4 + f is an int,
  // which braces do not narrow to a byte.
  for (std::uint8_t f = 0; f < 3; ++f)
    images.push_back({0, 0, 4, 1, {1, 2, 3, static_cast<std::uint8_t>(4 + f)}});
  const auto bytes =
      testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 4, 1, 0, images, 4));
  AtlasSources sources;
  sources.sprites = {{bytes, 603}};
  const test::PreviewRendererDouble services;
  // Goes through the real atlas builder, unlike the hand-made records above, so the hotspot comes
  // from the decoded bytes.
  auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();

  ui::UiContext context;
  const ui::FrameOutput output = paint_frame(context, kWideClip, [&](const ui::Painter& painter) {
    // Phase 40,000 of three frames gives 3 * 40,000 / 65,536, so step 1.
    EXPECT_TRUE(draw_effect_sprite(painter, *atlas, request_at({50, 60}, 603, 40'000)).has_value());
  });
  ASSERT_EQ(output.shapes.size(), 1u);
  // The centre of the 4 by 1 box is (2, 0) in whole pixels, as 1 / 2 rounds down. The frame
  // therefore starts at 50 - 2 = 48 and stays at 60.
  EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{48, 60}, {52, 61}}));
  const AtlasPage& page = atlas->sprites[0].pages[0];
  ASSERT_TRUE(page.texture.has_value());
  // Without scene resources the page is drawn through its palette image.
  const std::vector<ui::TextureChange>& changes = output.texture_changes.changes.at(page.texture->id());
  ASSERT_EQ(changes.size(), 1u);
  // The upload must hold an indexed image; std::get throws if the page was sent as another kind of
  // image.
  EXPECT_EQ(std::get<std::shared_ptr<const ui::IndexedImage>>(changes[0].image)->plane,
            page.palette_image->plane);
}

}  // namespace
}  // namespace zk::presentation::effect_sprites_test
