// Prepared frame paint: where a frame lands around its hotspot, the page texture made on the first
// paint and reused after, its sampling with and without a camera, and the uv of mirrored frames.
#include "zk/presentation/frame_paint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "paint_frame_support.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/palette_image.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::presentation::frame_paint_test {
namespace {

// Every frame in this file paints on this one layer through kClip. The clip is larger than all the
// rectangles used below, so no shape is lost by lying outside it.
const ui::LayerId kLayer{ui::widget_id_from_key("frame-paint-test"), 1};
const ui::Rect kClip{{0, 0}, {640, 480}};
// The renderer's own filter bytes: 2 samples the nearest texel, 1 linearly.
const ui::TextureOptions kNearest{2, 2, 0};
const ui::TextureOptions kLinear{1, 1, 0};

// x and y place the frame on the page, while hx and hy are measured from the frame's own top-left
// corner. The geometry repeats the packed size, so nothing is trimmed and the hotspot offset alone
// decides where the frame lands.
SceneAtlasPlacement placement(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                              std::int32_t hx, std::int32_t hy) {
  SceneAtlasPlacement at{x, y, w, h, {}};
  at.geometry.width = w;
  at.geometry.height = h;
  at.geometry.hotspot_x = hx;
  at.geometry.hotspot_y = hy;
  return at;
}

// A 12 x 6 page with two frames inside a transparent one-pixel margin, each filled with its own
// opaque colour.
AtlasPage rgba_page() {
  auto atlas = std::make_shared<SceneAtlas>();
  atlas->width = 12;
  atlas->height = 6;
  // Frame 0 takes columns 1 to 4 and rows 1 to 3, frame 1 columns 6 to 10 and rows 1 to 4. Column
  // 5 and the outer border stay empty, and these bounds give the uv fractions the tests expect.
  atlas->frames = {placement(1, 1, 4, 3, 2, 1), placement(6, 1, 5, 4, 1, 2)};
  // Four bytes a texel, row after row. The zero fill is what makes the margin transparent, because
  // the loops below write inside the frames only.
  atlas->rgba.assign(12u * 6u * 4u, 0);
  for (std::size_t f = 0; f < atlas->frames.size(); ++f) {
    const SceneAtlasPlacement& at = atlas->frames[f];
    for (std::size_t y = at.y; y < std::size_t{at.y} + at.height; ++y) {
      for (std::size_t x = at.x; x < std::size_t{at.x} + at.width; ++x) {
        std::uint8_t* p = &atlas->rgba[(y * atlas->width + x) * 4];
        // Red tells the frames apart, 40 for frame 0 and 140 for frame 1, and blue holds the page
        // column. The texel at (1, 1) is therefore (40, 20, 1, 255), so a shifted or transposed
        // upload shows up in a comparison.
        p[0] = static_cast<std::uint8_t>(40 + 100 * f);
        p[1] = 20;
        p[2] = static_cast<std::uint8_t>(x);
        p[3] = 255;
      }
    }
  }
  AtlasPage page;
  page.scene_atlas = std::move(atlas);
  return page;
}

// The RGBA stays on the page next to the palette image built from it. With both sources set, a
// test can tell from the kind of the uploaded image which one the paint took.
AtlasPage palette_page() {
  AtlasPage page = rgba_page();
  // One class byte per texel, 288 / 4 = 72 of them, all in class 0.
  const std::vector<std::uint8_t> classes(page.scene_atlas->rgba.size() / 4, 0);
  auto image = build_atlas_palette_image(page.scene_atlas->rgba, classes, 12, 6);
  EXPECT_TRUE(image.has_value()) << image.error().message();
  page.palette_image = *std::move(image);
  return page;
}

// One frame that runs `paint`; its output holds the paint list and the texture changes.
ui::FrameOutput paint_frame(const ui::UiContext& context,
                            const std::function<void(const ui::Painter&)>& paint) {
  return test::paint_on_layer(context, kLayer, kClip, paint);
}

// The reference points into `output`, so the caller must keep the output in a named variable while
// it uses the mesh. A single shape that is not a mesh makes std::get throw.
const ui::Mesh& only_mesh(const ui::FrameOutput& output) {
  EXPECT_EQ(output.shapes.size(), 1u);
  return *std::get<ui::MeshShape>(output.shapes.at(0).shape.value).mesh;
}

// With smooth zoom on, a fraction such as 2.5 counts as fractional.
// CameraChoosesTheFilterOfANewPage turns the flag off again to show that the same 2.5 then keeps
// the nearest filter.
CameraView smooth_camera(double zoom) {
  CameraView camera = new_camera_view(1920, 696, 1280, 720, 1.0);
  camera.smooth_zoom = true;
  camera.zoom_mode = CameraZoomMode::fixed(zoom);
  return camera;
}

TEST(FramePaint, RectPutsTheHotspotOnThePosition) {
  struct Case {
    std::int32_t hotspot_x;
    bool mirrored;
    float left;
  };
  // Unmirrored, the left edge is the position less the hotspot: 100 - 3 = 97. Mirrored, the
  // hotspot is measured from the other side of the 10 pixel frame: 100 - (10 - 3) = 93. A hotspot
  // of 2 gives 98 and 92 in the same way.
  for (const Case c : {Case{3, false, 97}, Case{3, true, 93}, Case{2, false, 98}, Case{2, true, 92}}) {
    const SceneAtlasPlacement frame = placement(1, 1, 10, 6, c.hotspot_x, 4);
    const ui::Rect rect = prepared_frame_rect(0, 0, 1, frame, base::Fixed::from_int(100),
                                              base::Fixed::from_int(50), c.mirrored);
    // Mirroring leaves the vertical placement alone: the top is 50 - 4 = 46 in all four cases.
    EXPECT_EQ(rect, (ui::Rect{{c.left, 46}, {c.left + 10, 52}})) << c.hotspot_x << " " << c.mirrored;
  }
}

TEST(FramePaint, RectScalesWholePixelsFromTheScreenOrigin) {
  const SceneAtlasPlacement frame = placement(1, 1, 10, 6, 3, 4);
  // 100.75 and -0.5 world pixels: the whole pixels are 100 and -1 (16.16 values shifted right).
  const ui::Rect rect = prepared_frame_rect(5, 7, 2, frame, base::Fixed::from_raw(100 * 65536 + 49152),
                                            base::Fixed::from_raw(-32768), false);
  // The hotspot is taken off in world pixels before the scale is applied. Horizontally 100 - 3 =
  // 97 becomes 5 + 194 = 199; vertically -1 - 4 = -5 becomes 7 - 10 = -3. Rounding -0.5 towards
  // zero instead of down would put the frame two screen pixels lower.
  EXPECT_EQ(rect, (ui::Rect{{5 + 97 * 2, 7 - 5 * 2}, {5 + 107 * 2, 7 + 1 * 2}}));
}

TEST(FramePaint, FirstPaintUploadsThePageAndLaterPaintsReuseIt) {
  ui::UiContext context;
  AtlasPage page = rgba_page();
  const ui::Rect rect{{10, 20}, {18, 26}};
  const ui::FrameOutput first = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, rect, false, kEnvironmentEffectFrameTexture, nullptr);
  });
  // The paint stores its texture handle in the page, which is why the page is not const here. The
  // assertion must precede the id lookup, which dereferences the optional.
  ASSERT_TRUE(page.texture.has_value());
  const ui::TextureId id = page.texture->id();
  const std::vector<ui::TextureChange>& changes = first.texture_changes.changes.at(id);
  ASSERT_EQ(changes.size(), 1u);
  // A change without a position carries the whole image; one with a position overwrites a part of
  // a texture that already exists.
  EXPECT_FALSE(changes[0].position.has_value());
  EXPECT_EQ(changes[0].options, kNearest);
  const auto& image = *std::get<std::shared_ptr<const ui::ColorImage>>(changes[0].image);
  EXPECT_EQ(image.size, (std::array<std::uint64_t, 2>{12, 6}));
  // Row 1, column 1 of the 12 wide page is the first texel of frame 0.
  EXPECT_EQ(image.pixels[1 * 12 + 1], ui::Color32::rgba(40, 20, 1, 255));

  const ui::Mesh& mesh = only_mesh(first);
  EXPECT_EQ(mesh.texture, id);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[0].pos, rect.min);
  EXPECT_EQ(mesh.vertices[2].pos, rect.max);
  // The uv are the frame's edges over the page size: columns 1 to 5 of 12 and rows 1 to 4 of 6,
  // the far edges being one past the last texel. Vertices 0 and 2 are opposite corners.
  EXPECT_EQ(mesh.vertices[0].uv, (ui::Vec2{1.0F / 12, 1.0F / 6}));
  EXPECT_EQ(mesh.vertices[2].uv, (ui::Vec2{5.0F / 12, 4.0F / 6}));
  for (const ui::Vertex& v : mesh.vertices) EXPECT_EQ(v.color, ui::Color32{0xffffffff});

  // Frame 1 has not been painted before, yet it needs no upload either, because the texture holds
  // the whole page and not a single frame.
  const ui::FrameOutput second = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 1, rect, false, kEnvironmentEffectFrameTexture, nullptr);
    paint_prepared_frame(painter, page, 0, rect, false, kEnvironmentEffectFrameTexture, nullptr);
  });
  EXPECT_FALSE(second.texture_changes.changes.contains(id));
  ASSERT_EQ(second.shapes.size(), 2u);
  for (const ui::ClippedShape& shape : second.shapes) {
    EXPECT_EQ(std::get<ui::MeshShape>(shape.shape.value).mesh->texture, id);
  }
  EXPECT_EQ(page.texture->id(), id);
}

TEST(FramePaint, MirroredFramesSwapOnlyTheirUCoordinates) {
  ui::UiContext context;
  AtlasPage page = rgba_page();
  const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 1, ui::Rect{{0, 0}, {5, 4}}, true, kTumbetFrameTexture, nullptr);
  });
  const ui::Mesh& mesh = only_mesh(output);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // Frame 1 spans columns 6 to 11, so the left corner now reads u = 11/12 and the right one 6/12.
  // The v values keep their order, 1/6 at the top and 5/6 at the bottom.
  EXPECT_EQ(mesh.vertices[0].uv, (ui::Vec2{11.0F / 12, 1.0F / 6}));
  EXPECT_EQ(mesh.vertices[2].uv, (ui::Vec2{6.0F / 12, 5.0F / 6}));
}

TEST(FramePaint, CameraChoosesTheFilterOfANewPage) {
  struct Case {
    double zoom;
    bool smooth;
    ui::TextureOptions options;
  };
  // Only a fractional zoom in smooth mode asks for linear sampling. A whole 2.0 stays nearest, and
  // so does 2.5 with smooth zoom off.
  for (const Case c : {Case{2.0, true, kNearest}, Case{2.5, true, kLinear}, Case{2.5, false, kNearest}}) {
    // A fresh context and page for each case, since the filter under test is the one chosen when
    // the texture is created.
    ui::UiContext context;
    AtlasPage page = rgba_page();
    CameraView camera = smooth_camera(c.zoom);
    camera.smooth_zoom = c.smooth;
    const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
      paint_prepared_frame(painter, page, 0, ui::Rect{{0, 0}, {4, 3}}, false, kTumbetFrameTexture, &camera);
    });
    ASSERT_TRUE(page.texture.has_value());
    const std::vector<ui::TextureChange>& changes = output.texture_changes.changes.at(page.texture->id());
    ASSERT_FALSE(changes.empty());
    EXPECT_FALSE(changes[0].position.has_value());
    // The first paint may record more than one change for the texture, so each of them has to
    // carry the expected filter.
    for (const ui::TextureChange& change : changes) EXPECT_EQ(change.options, c.options) << c.zoom;
  }
}

TEST(FramePaint, LaterPaintsFollowTheCamerasZoomWithOneTexel) {
  ui::UiContext context;
  AtlasPage page = rgba_page();
  const ui::Rect rect{{0, 0}, {4, 3}};
  const CameraView whole = smooth_camera(2.0);
  (void)paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, rect, false, kTumbetFrameTexture, &whole);
  });
  const ui::FrameOutput same = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, rect, false, kTumbetFrameTexture, &whole);
  });
  // The texture already has the filter this zoom asks for, so the second paint records nothing.
  EXPECT_FALSE(same.texture_changes.changes.contains(page.texture->id()));

  const CameraView fractional = smooth_camera(2.5);
  // Both paints ask for the linear filter, but the first one already switches the texture, so the
  // second adds no further change.
  const ui::FrameOutput changed = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, rect, false, kTumbetFrameTexture, &fractional);
    paint_prepared_frame(painter, page, 1, rect, false, kTumbetFrameTexture, &fractional);
  });
  const std::vector<ui::TextureChange>& changes = changed.texture_changes.changes.at(page.texture->id());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].options, kLinear);
  // The position marks a partial write at the page's corner. The new options travel with that one
  // texel, which spares a second upload of all 72.
  EXPECT_EQ(changes[0].position, (std::optional<std::array<std::uint64_t, 2>>{{0, 0}}));
  // The texel repeats the page's own top-left texel (the transparent margin).
  const auto& texel = *std::get<std::shared_ptr<const ui::ColorImage>>(changes[0].image);
  EXPECT_EQ(texel.pixels, (std::vector<ui::Color32>{ui::kTransparent}));
}

TEST(FramePaint, PageWithAShadedPaletteUploadsThatIndexedImage) {
  ui::UiContext context;
  AtlasPage page = palette_page();
  auto shaded = shade_palette_image(*page.palette_image, 0, 0);
  ASSERT_TRUE(shaded.has_value()) << shaded.error().message();
  page.shaded_palette = *shaded;
  const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, ui::Rect{{0, 0}, {4, 3}}, false, kAttackTaskFrameTexture, nullptr);
  });
  const std::vector<ui::TextureChange>& changes = output.texture_changes.changes.at(page.texture->id());
  ASSERT_EQ(changes.size(), 1u);
  // This compares the pointers: the texture change holds the very image the page holds, not a
  // copy. The page also has RGBA and an unshaded palette image, and the shaded one goes before
  // both.
  EXPECT_EQ(std::get<std::shared_ptr<const ui::IndexedImage>>(changes[0].image), page.shaded_palette);
}

TEST(FramePaint, PageWithOnlyAPaletteImageSharesItsIndices) {
  ui::UiContext context;
  AtlasPage page = palette_page();
  const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, ui::Rect{{0, 0}, {4, 3}}, false, kAttackTaskFrameTexture, nullptr);
  });
  const std::vector<ui::TextureChange>& changes = output.texture_changes.changes.at(page.texture->id());
  ASSERT_EQ(changes.size(), 1u);
  const auto& indexed = *std::get<std::shared_ptr<const ui::IndexedImage>>(changes[0].image);
  EXPECT_EQ(indexed.plane, page.palette_image->plane);
  // Expanding the indices gives back the page's RGBA exactly. The page has just ten colours: four
  // columns in frame 0, five in frame 1 and the transparent margin.
  EXPECT_EQ(ui::expand_indexed_image(indexed).pixels,
            ui::color_image_from_rgba({12, 6}, page.scene_atlas->rgba).pixels);
  EXPECT_EQ(changes[0].options, kNearest);
}

// The texture step leaves a page that had no texture yet its RGBA shaded for the frame's fade, so
// that the page's first texture is already faded.
TEST(FramePaint, PageWithShadedUploadBytesUploadsThemBeforeItsPaletteImage) {
  ui::UiContext context;
  AtlasPage page = palette_page();
  auto shaded = std::make_shared<std::vector<std::uint8_t>>(page.scene_atlas->rgba);
  // Stepping by four touches the red byte alone. No texel of the page has red 7, so these bytes
  // differ from the page's own RGBA everywhere, the margin included.
  for (std::size_t i = 0; i < shaded->size(); i += 4) (*shaded)[i] = 7;
  page.upload_bytes = shaded;
  const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, page, 0, ui::Rect{{0, 0}, {4, 3}}, false, kAttackTaskFrameTexture, nullptr);
  });
  const std::vector<ui::TextureChange>& changes = output.texture_changes.changes.at(page.texture->id());
  ASSERT_EQ(changes.size(), 1u);
  const auto& image = *std::get<std::shared_ptr<const ui::ColorImage>>(changes[0].image);
  EXPECT_EQ(image.pixels, ui::color_image_from_rgba({12, 6}, *shaded).pixels);

  // Bytes that do not cover the page are not taken for it.
  AtlasPage short_bytes = palette_page();
  // Eight bytes are two texels of the 72, so the paint passes them over and falls back to the
  // palette image.
  short_bytes.upload_bytes = std::make_shared<std::vector<std::uint8_t>>(8, 7);
  const ui::FrameOutput second = paint_frame(context, [&](const ui::Painter& painter) {
    paint_prepared_frame(painter, short_bytes, 0, ui::Rect{{0, 0}, {4, 3}}, false, kAttackTaskFrameTexture,
                         nullptr);
  });
  const auto& indexed = second.texture_changes.changes.at(short_bytes.texture->id()).at(0).image;
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const ui::IndexedImage>>(indexed));
}

TEST(FramePaintDeathTest, FrameBeyondThePageIsABrokenInvariant) {
  // The threadsafe style starts the test binary again for the child process instead of only
  // forking, so the child runs this test from its beginning.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ui::UiContext context;
  AtlasPage page = rgba_page();
  // The page has frames 0 and 1, so 2 is the first index past the end. The statement runs in the
  // child process, and the text is matched against what that child writes to stderr.
  EXPECT_DEATH(paint_prepared_frame(ui::make_painter(context, kLayer, kClip), page, 2, ui::Rect{}, false,
                                    kTumbetFrameTexture, nullptr),
               "checked prepared frame");
}

}  // namespace
}  // namespace zk::presentation::frame_paint_test
