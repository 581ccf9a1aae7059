// The selected backdrop layers: the gradient's bands and columns with their uv, the debris frame a
// phase selects, the pieces of a plain layer, fills shaded only with a palette group, textures made
// on first use and kept, sprites handed back, and the packets that draw nothing.
#include "zk/presentation/backdrop_layers.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "scene_test_support.h"
#include "zk/formats/spr.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/plain_layers.h"
#include "zk/presentation/theme_artwork.h"

namespace zk::presentation::backdrop_layers_test {
namespace {

// One scene pixel in 16.16 fixed point, so 0x8000 adds half a pixel and 0xC000 three quarters.
constexpr std::int32_t kPx = 0x10000;
const ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);

// The artwork with one record in a present scene of `width` x `height` scene pixels drawn at (5, 7)
// with two points per pixel.
ThemeArtwork scene_with(SceneRecord record, std::int32_t width = 130, std::int32_t height = 696) {
  ThemeArtwork artwork = scene_test::artwork();
  artwork.scene.present = true;
  artwork.scene.records = {std::move(record)};
  // The default width of 130 splits into two gradient columns of 64 pixels and a last one of 2, so
  // the gradient test also covers a cut column.
  artwork.scene.logical_size = {width, height};
  artwork.scene.origin = {5.0F, 7.0F};
  artwork.scene.scale = 2.0F;
  return artwork;
}

// The paint result is kept with the whole frame output, because shapes and texture changes are
// found only in the output.
struct Painted {
  SelectedLayerPaint result;
  ui::FrameOutput output;
};

// Runs one complete frame per call. The artwork is taken by mutable reference because painting
// stores the textures it makes in the artwork's recipients, and a second call with the same
// artwork finds them there.
Painted paint(const ui::UiContext& context, ThemeArtwork& artwork, std::uint8_t layer = 1,
              std::uint32_t index = 0) {
  Painted painted;
  painted.output = scene_test::scene_frame(context, [&](const ui::Painter& painter) {
    painted.result = paint_selected_layer(artwork, painter, layer, index);
  });
  return painted;
}

// The caller keeps the output alive while it uses the returned reference. A missing shape or one
// of another kind throws here, so the test stops instead of reading something that is not a mesh.
const ui::Mesh& only_mesh(const ui::FrameOutput& output) {
  EXPECT_EQ(output.shapes.size(), 1u);
  return *std::get<ui::MeshShape>(output.shapes.at(0).shape.value).mesh;
}

// The gradient starts 20 rows above the view, so its rows 20 to 100 land on world rows 0 to 80.
// Bands are cut at multiples of 32 gradient rows, not of world rows, which leaves a first band of
// 12 rows (20 to 32) and a last one of 4 (96 to 100).
TEST(BackdropLayers, TheGradientIsDrawnInBandsOfRowsAndColumnsOfSixtyFour) {
  ui::UiContext context;
  ThemeArtwork artwork = scene_with(SceneGradientRecord{-20});
  const Painted first = paint(context, artwork);
  EXPECT_TRUE(first.result.drawn);
  const ui::Mesh& mesh = only_mesh(first.output);
  // Bands at gradient rows 0, 32, 64 and 96 (world rows 0-12, 12-44, 44-76, 76-80), three columns each.
  ASSERT_EQ(mesh.vertices.size(), 4u * 3 * 4);
  // Returns two opposite corners, top left and bottom right, of one four-vertex quad. Quads run
  // along a band before going down: 2 is the last column of the first band, 3 the first column of
  // the second and 11 the very last.
  const auto quad = [&](std::size_t i) {
    return std::array<ui::Vertex, 2>{mesh.vertices[4 * i], mesh.vertices[4 * i + 2]};
  };
  EXPECT_EQ(quad(0)[0].pos, (ui::Vec2{5, 7}));
  EXPECT_EQ(quad(0)[1].pos, (ui::Vec2{5 + 128, 7 + 24}));
  // Gradient row 20 of 100 gives 0.2 at the top of the cut band, and row 32 gives 0.32 at its
  // bottom.
  EXPECT_FLOAT_EQ(quad(0)[0].uv.y, 0.2F);
  EXPECT_FLOAT_EQ(quad(0)[1].uv.y, 0.32F);
  EXPECT_EQ(quad(0)[1].uv.x, 1.0F);
  EXPECT_EQ(quad(2)[0].pos.x, 5 + 256.0F);
  EXPECT_EQ(quad(2)[1].pos.x, 5 + 260.0F);
  // The last column shows 2 of the texture's 64 columns, so its uv ends at 2/64 and the image is
  // cut, not squeezed.
  EXPECT_FLOAT_EQ(quad(2)[1].uv.x, 2.0F / 64);
  EXPECT_EQ(quad(3)[0].pos.y, 7 + 24.0F);
  EXPECT_EQ(quad(11)[1].pos.y, 7 + 160.0F);
  EXPECT_FLOAT_EQ(quad(11)[1].uv.y, 1.0F);
  for (const ui::Vertex& v : mesh.vertices) EXPECT_EQ(v.color, kWhite);

  // The texture is made once, from the frame's RGBA while it has no shaded image.
  const LayerRecipientState& recipient = artwork.gradient->recipient;
  ASSERT_TRUE(recipient.texture.has_value());
  const ui::TextureId id = recipient.texture->id();
  EXPECT_EQ(mesh.texture, id);
  const std::vector<ui::TextureChange>& changes = first.output.texture_changes.changes.at(id);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].options, kThemeLayerTextureOptions);
  EXPECT_EQ(std::get<std::shared_ptr<const ui::ColorImage>>(changes[0].image)->size,
            (std::array<std::uint64_t, 2>{64, 100}));
  // The same artwork goes through a second frame: the handle held in its recipient is used again,
  // so no upload is sent and the id stays the same.
  const Painted second = paint(context, artwork);
  EXPECT_FALSE(second.output.texture_changes.changes.contains(id));
  EXPECT_EQ(only_mesh(second.output).texture, id);
}

TEST(BackdropLayers, AGradientBelowTheViewOrWithoutRowsDrawsNothing) {
  ui::UiContext context;
  // Row 696 equals the scene height and is thus the first row outside the view; the lower edge is
  // exclusive.
  ThemeArtwork below = scene_with(SceneGradientRecord{696});
  EXPECT_FALSE(paint(context, below).result.drawn);
  // This gradient starts at row 0, inside the view, so having no rows is the only reason left for
  // drawing nothing. No texture is made for it either.
  ThemeArtwork empty = scene_with(SceneGradientRecord{0});
  empty.gradient = scene_test::gradient(0, std::nullopt);
  const Painted painted = paint(context, empty);
  EXPECT_FALSE(painted.result.drawn);
  EXPECT_TRUE(painted.output.shapes.empty());
  EXPECT_FALSE(empty.gradient->recipient.texture.has_value());
}

TEST(BackdropLayers, ABackAndForthDebrisShowsTheReflectedFrame) {
  ui::UiContext context;
  // The phase 58982 is about 0.9 of a cycle in 16.16. Four frames played there and back make 7
  // steps, hence the factor 7 below.
  ThemeArtwork artwork = scene_with(SceneDebrisRecord{20 * kPx + 0x8000, 10 * kPx, 58982});
  artwork.debris = scene_test::debris({4, 6, 8, 10}, 2, formats::kSprFlagPingPong);
  // Only the expected frame gets a hotspot, so picking another frame would show in the position as
  // well as in the width.
  artwork.debris->frames[1]->geometry.hotspot_x = 2;
  artwork.debris->frames[1]->geometry.hotspot_y = 1;
  const Painted painted = paint(context, artwork);
  ASSERT_TRUE(painted.result.drawn);
  // (58982 x 7) >> 16 = 6, reflected to 7 - 6 = 1: the six-pixel frame.
  const ui::Mesh& mesh = only_mesh(painted.output);
  // The fraction of x = 20.5 is dropped, then the hotspot is taken off: 20 - 2 = 18 and 10 - 1 =
  // 9. Scale and origin come last, giving 5 + 36 and 7 + 18.
  EXPECT_EQ(mesh.vertices[0].pos, (ui::Vec2{5 + 18 * 2, 7 + 9 * 2}));
  EXPECT_EQ(mesh.vertices[2].pos, (ui::Vec2{5 + 24 * 2, 7 + 11 * 2}));
  EXPECT_EQ(mesh.vertices[2].uv, (ui::Vec2{1, 1}));
  ASSERT_TRUE(artwork.debris->frames[1]->recipient.texture.has_value());
  EXPECT_EQ(mesh.texture, artwork.debris->frames[1]->recipient.texture->id());
  // Textures are made frame by frame, so a frame that was not shown has none yet.
  EXPECT_FALSE(artwork.debris->frames[0]->recipient.texture.has_value());

  // The record and its phase still select frame 1, which now has no width. The layer draws nothing
  // and does not fall back to a neighbouring frame.
  artwork.debris = scene_test::debris({4, 0, 8, 10}, 2, formats::kSprFlagPingPong);
  EXPECT_FALSE(paint(context, artwork).result.drawn);
}

TEST(BackdropLayers, PlainLayerPiecesShareOneMeshWithSourceUv) {
  ui::UiContext context;
  // Each piece pairs a target rectangle in scene pixels with a source rectangle in the frame. The
  // second piece goes on at x = 8 but reads from source column 0 again, as a strip repeating its
  // image does.
  ScenePlainLayerRecord record{1, 1, {{{0, 0, 8, 4}, {0, 0, 8, 4}}, {{8, 0, 10, 4}, {0, 0, 2, 4}}}};
  ThemeArtwork artwork = scene_with(record);
  const Painted painted = paint(context, artwork);
  ASSERT_TRUE(painted.result.drawn);
  const ui::Mesh& mesh = only_mesh(painted.output);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.vertices[4].pos, (ui::Vec2{5 + 16, 7}));
  EXPECT_EQ(mesh.vertices[6].pos, (ui::Vec2{5 + 20, 7 + 8}));
  // The source ends at column 2 of 8 and row 4 of 4, hence (0.25, 1).
  EXPECT_EQ(mesh.vertices[6].uv, (ui::Vec2{0.25F, 1}));
  const PlainLayerFrame& frame = artwork.backdrop->frames[1];
  ASSERT_TRUE(frame.recipient.texture.has_value());
  EXPECT_EQ(mesh.texture, frame.recipient.texture->id());
  // A texture made after the frame was shaded shows the shaded image.
  record.selector = 0;
  ThemeArtwork water = scene_with(record);
  water.scene.records.push_back(record);
  // Shading comes before the first paint, because the texture takes whichever image the frame
  // holds when it is made. The indexed image in the upload is what tells the shaded frame from the
  // plain RGBA one.
  ASSERT_TRUE(prepare_plain_environment_layers(water, {0x8000, 0}).has_value());
  const Painted shaded = paint(context, water);
  const ui::TextureId id = water.water_layer->frames[1].recipient.texture->id();
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const ui::IndexedImage>>(
      shaded.output.texture_changes.changes.at(id).at(0).image));
}

TEST(BackdropLayers, FillsAreShadedOnlyWithAPaletteGroup) {
  ui::UiContext context;
  for (const std::uint8_t klass : {kNoPaletteClass, std::uint8_t{3}}) {
    ThemeArtwork artwork = scene_with(SceneFillRecord{{1, 2, 3, 4}, 10, {200, 100, 50}, klass});
    // The factor 0x8000 is one half and is set in both rounds, so the unshaded fill is down to its
    // palette class and not to a missing factor. With class 3, (200, 100, 50) becomes (100, 50,
    // 25).
    artwork.last_applied = {0x8000, 0};
    const Painted painted = paint(context, artwork);
    ASSERT_TRUE(painted.result.drawn);
    ASSERT_EQ(painted.output.shapes.size(), 1u);
    const auto& rect = std::get<ui::RectShape>(painted.output.shapes[0].shape.value);
    // The record holds two corners, not a corner and a size: (1, 2) goes to (5 + 2, 7 + 4) and (3,
    // 4) to (5 + 6, 7 + 8).
    EXPECT_EQ(rect.rect, (ui::Rect{{7, 11}, {11, 15}}));
    EXPECT_EQ(rect.fill, klass == kNoPaletteClass ? ui::Color32::rgba(200, 100, 50, 255)
                                                  : ui::Color32::rgba(100, 50, 25, 255));
  }
}

TEST(BackdropLayers, SpritesAreHandedBackInScreenPoints) {
  ui::UiContext context;
  ThemeArtwork artwork = scene_with(SceneSpriteRecord{30 * kPx + 0xC000, 12 * kPx, 5, 0x100});
  const Painted painted = paint(context, artwork);
  // A sprite reports drawn as false and leaves no shape, so a caller has to look at the sprite
  // field before taking the layer as empty.
  EXPECT_FALSE(painted.result.drawn);
  EXPECT_TRUE(painted.output.shapes.empty());
  ASSERT_TRUE(painted.result.sprite.has_value());
  // The position is cut to whole scene pixels before scaling: 30.75 becomes 30, and 5 + 30 * 2 =
  // 65. Scaling first would give 66.5.
  EXPECT_EQ(painted.result.sprite->position, (ui::Vec2{65, 31}));
  EXPECT_EQ(painted.result.sprite->scale, 2.0F);
  EXPECT_EQ(painted.result.sprite->sprite_word, 5);
  EXPECT_EQ(painted.result.sprite->phase, 0x100);
  EXPECT_EQ(painted.result.sprite->anchor, (std::array<std::int16_t, 4>{}));
}

TEST(BackdropLayers, PacketsWithoutSomethingToDrawPaintNothing) {
  ui::UiContext context;
  const SceneRecord strip = ScenePlainLayerRecord{1, 0, {{{0, 0, 8, 4}, {0, 0, 8, 4}}}};
  struct Case {
    SceneRecord record;
    std::uint8_t layer;
    std::uint32_t index;
    // Applied after the scene is built, so that a case can take away an asset or the scene itself
    // while its record stays valid.
    std::function<void(ThemeArtwork&)> change;
  };
  const auto none = [](ThemeArtwork&) {};
  const std::vector<Case> cases = {
      {strip, 0, 0, none},
      {strip, 2, 0, none},
      {strip, 1, 1, none},
      {strip, 1, 0, [](ThemeArtwork& a) { a.scene.present = false; }},
      {strip, 1, 0, [](ThemeArtwork& a) { a.backdrop = std::unexpected(base::TextError("no backdrop")); }},
      {ScenePlainLayerRecord{1, 2, {{{0, 0, 8, 4}, {0, 0, 8, 4}}}}, 1, 0, none},
      {ScenePlainLayerRecord{1, 0, {}}, 1, 0, none},
      {SceneGradientRecord{0}, 1, 0,
       [](ThemeArtwork& a) { a.gradient = std::unexpected(base::TextError("x")); }},
      {SceneDebrisRecord{0, 0, 0}, 1, 0,
       [](ThemeArtwork& a) { a.debris = std::unexpected(base::TextError("x")); }},
  };
  for (const Case& c : cases) {
    // Each case gets its own artwork, so neither a change nor a texture from one case reaches the
    // next.
    ThemeArtwork artwork = scene_with(c.record);
    c.change(artwork);
    const Painted painted = paint(context, artwork, c.layer, c.index);
    EXPECT_FALSE(painted.result.drawn) << c.layer << " " << c.index;
    EXPECT_FALSE(painted.result.sprite.has_value());
    EXPECT_TRUE(painted.output.shapes.empty());
  }
}

}  // namespace
}  // namespace zk::presentation::backdrop_layers_test
