// The text tile raster on the processor, on known cases: cache hits, new tiles for a
// new scale, colour or highlight, empty text, the 2,097,152-pixel limit, the 256-tile limit within
// and across frames, highlights without backgrounds, and glyphs outside the tile whose backgrounds
// and decorations are still filled. Also: tiles of one text agree where they overlap, and a bitmap
// face is drawn exactly as the UI library's bitmap glyph drawing draws it.
#include "zk/render/text_raster.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "test_colours.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/font_files.h"

namespace zk::render {
namespace {

using ui::Color32;

using test_support::kBlue;
using test_support::kGreen;
using test_support::kRed;
using test_support::kWhite;
using test_support::kYellow;

class FakeTextures final : public TextTileTextures {
 public:
  [[nodiscard]] std::uint64_t frame() const override { return frame_; }
  void set_tile_texture(TextTileKey key, const ui::ColorImage& image) override {
    made.push_back(key);
    sizes.push_back(image.size);
  }
  void remove_tile_texture(TextTileKey key) override { removed.push_back(key); }
  std::uint64_t frame_ = 1;
  std::vector<TextTileKey> made;
  std::vector<std::array<std::uint64_t, 2>> sizes;
  std::vector<TextTileKey> removed;
};

// A galley of the given rectangle without glyphs: enough for the box and the cache rules.
std::shared_ptr<ui::Galley> bare_galley(ui::Rect rect, std::string text = "text") {
  auto galley = std::make_shared<ui::Galley>();
  auto job = std::make_shared<ui::LayoutJob>();
  job->text = std::move(text);
  galley->job = job;
  galley->rect = rect;
  return galley;
}

PixelBox whole_box(const ui::Galley& galley, float p) {
  const ui::Rect e = galley_text_extent(galley);
  return {static_cast<std::int64_t>(std::floor(e.min.x * p)) - 1,
          static_cast<std::int64_t>(std::floor(e.min.y * p)) - 1,
          static_cast<std::int64_t>(std::ceil(e.max.x * p)) + 1,
          static_cast<std::int64_t>(std::ceil(e.max.y * p)) + 1};
}

TextTileRequest whole_request(const ui::Galley& galley, float p) {
  const PixelBox box = whole_box(galley, p);
  return {box, box};
}

Color32 pixel(const TextTileImage& tile, std::int64_t x, std::int64_t y) {
  const auto w = static_cast<std::int64_t>(tile.image.size[0]);
  return tile.image.pixels[static_cast<std::size_t>((y - tile.area.y0) * w + (x - tile.area.x0))];
}

bool have_fonts() {
  return ui::face_for_font(ui::FontId{}, false) != nullptr;
}

TEST(TextRasterCache, TheSameGalleyAtTheSamePlaceHitsTheCache) {
  FakeTextures textures;
  TextRasterCache cache(textures);
  const auto galley = bare_galley({{0, 0}, {40, 10}});
  const ui::TextShape shape{std::nullopt, galley, {5, 5}, kWhite};
  const auto request = whole_request(*galley, 1.0F);
  const auto first = cache.raster_text_tile(shape, request, 1.0F);
  ASSERT_TRUE(first.has_value());
  textures.frame_ = 2;
  const auto second = cache.raster_text_tile(shape, request, 1.0F);
  EXPECT_EQ(second, first);
  EXPECT_EQ(textures.made.size(), 1U);
  EXPECT_EQ(cache.rendered(), 1U);
  ASSERT_NE(cache.find(*first), nullptr);
  EXPECT_EQ(cache.find(*first)->last_frame, 2U);
  // The rendered area in points, and the size: 42 x 12 pixels of 4 bytes (a shared identity is free,
  // an owned debug form is not).
  EXPECT_EQ(cache.find(*first)->rect, (ui::Rect{{-1, -1}, {41, 11}}));
  EXPECT_EQ(textures.sizes[0], (std::array<std::uint64_t, 2>{42, 12}));
  EXPECT_GE(cache.bytes(), 42U * 12U * 4U);
  // A galley with an identity is keyed by it; the same job without one by its debug form.
  auto other = bare_galley({{0, 0}, {40, 10}});
  const auto again = cache.raster_text_tile({std::nullopt, other, {0, 0}, kWhite}, request, 1.0F);
  EXPECT_EQ(again, first);
}

TEST(TextRasterCache, NewScaleColourOrHighlightMakesNewTiles) {
  FakeTextures textures;
  TextRasterCache cache(textures);
  const auto galley = bare_galley({{0, 0}, {40, 10}});
  galley->identity = std::make_shared<const std::string>("identity");
  const auto request = whole_request(*galley, 1.0F);
  const auto base = cache.raster_text_tile({std::nullopt, galley, {}, kWhite}, request, 1.0F);
  const auto scaled =
      cache.raster_text_tile({std::nullopt, galley, {}, kWhite}, whole_request(*galley, 2.0F), 2.0F);
  const auto coloured = cache.raster_text_tile({std::nullopt, galley, {}, kRed}, request, 1.0F);
  const auto highlighted = cache.raster_text_tile({kBlue, galley, {}, kWhite}, request, 1.0F);
  ASSERT_TRUE(base && scaled && coloured && highlighted);
  EXPECT_NE(*base, *scaled);
  EXPECT_NE(*base, *coloured);
  EXPECT_NE(*base, *highlighted);
  EXPECT_EQ(cache.size(), 4U);
  EXPECT_EQ(cache.bytes(), 4U * (42 * 12 * 3 + 82 * 22));
  EXPECT_EQ(shape_highlight({kBlue, galley, {}, kWhite}),
            (TextHighlight{0, std::numeric_limits<std::uint64_t>::max(), kBlue}));
  // Another highlight range renders again too.
  const auto a =
      render_text_tile(*galley, kWhite, TextHighlight{0, 1, kBlue}, request.tile, request.window, 1.0F);
  EXPECT_TRUE(a.has_value());
}

TEST(TextRasterCache, EmptyTextAndBadScalesGiveNone) {
  FakeTextures textures;
  TextRasterCache cache(textures);
  const auto empty = bare_galley({{0, 0}, {40, 10}}, "");
  EXPECT_FALSE(cache.raster_text_tile({std::nullopt, empty, {}, kWhite}, whole_request(*empty, 1.0F), 1.0F));
  const auto galley = bare_galley({{0, 0}, {40, 10}});
  EXPECT_FALSE(
      cache.raster_text_tile({std::nullopt, galley, {}, kWhite}, whole_request(*galley, 1.0F), 0.0F));
  EXPECT_FALSE(cache.raster_text_tile({std::nullopt, galley, {}, kWhite}, whole_request(*galley, 1.0F), NAN));
  // A window beside the text box.
  EXPECT_FALSE(render_text_tile(*galley, kWhite, std::nullopt, {100, 0, 120, 10}, {100, 0, 120, 10}, 1.0F));
  const auto huge = bare_galley({{0, 0}, {INFINITY, 10}});
  EXPECT_FALSE(render_text_tile(*huge, kWhite, std::nullopt, {0, 0, 10, 10}, {0, 0, 10, 10}, 1.0F));
  EXPECT_TRUE(textures.made.empty());
}

TEST(TextRasterCache, AreasUpTo2097152PixelsAreRendered) {
  // 4,094 x 510 points at p = 1 give a box of 4,096 x 512 pixels; one more row is refused.
  const auto fits = bare_galley({{0, 0}, {4094, 510}});
  const auto tile =
      render_text_tile(*fits, kWhite, std::nullopt, whole_box(*fits, 1.0F), whole_box(*fits, 1.0F), 1.0F);
  ASSERT_TRUE(tile.has_value());
  EXPECT_EQ(tile->image.size, (std::array<std::uint64_t, 2>{4096, 512}));
  const auto over = bare_galley({{0, 0}, {4094, 511}});
  EXPECT_FALSE(
      render_text_tile(*over, kWhite, std::nullopt, whole_box(*over, 1.0F), whole_box(*over, 1.0F), 1.0F));
  // Wider than 4,096 on one side is refused even when the area is small.
  const auto wide = bare_galley({{0, 0}, {4095, 1}});
  EXPECT_FALSE(
      render_text_tile(*wide, kWhite, std::nullopt, whole_box(*wide, 1.0F), whole_box(*wide, 1.0F), 1.0F));
}

TEST(TextRasterCache, AFullFrameRefusesTheNextTileUntilTheNextFrame) {
  FakeTextures textures;
  TextRasterCache cache(textures);
  const auto galley = bare_galley({{0, 0}, {2000, 2000}});
  const ui::TextShape shape{std::nullopt, galley, {}, kWhite};
  const auto request = [](std::int64_t i) {
    const PixelBox box{(i % 16) * 8, (i / 16) * 8, (i % 16) * 8 + 8, (i / 16) * 8 + 8};
    return TextTileRequest{box, box};
  };
  for (std::int64_t i = 0; i < 256; ++i) ASSERT_TRUE(cache.raster_text_tile(shape, request(i), 1.0F)) << i;
  EXPECT_EQ(cache.size(), 256U);
  EXPECT_FALSE(cache.raster_text_tile(shape, request(256), 1.0F));
  EXPECT_TRUE(textures.removed.empty());
  // A tile already in the cache is still found.
  EXPECT_EQ(cache.raster_text_tile(shape, request(7), 1.0F), TextTileKey{7});
  // In the next frame the tile with the oldest use goes; ties go by the smaller number.
  textures.frame_ = 2;
  const auto next = cache.raster_text_tile(shape, request(256), 1.0F);
  EXPECT_EQ(next, TextTileKey{256});
  EXPECT_EQ(textures.removed, (std::vector<TextTileKey>{TextTileKey{0}}));
  EXPECT_EQ(cache.size(), 256U);
  EXPECT_EQ(cache.next_serial(), 257U);
  // Removal subtracts the size and removes the texture; an unknown key does nothing.
  const std::uint64_t before = cache.bytes();
  ASSERT_NE(cache.find(TextTileKey{1}), nullptr);
  const std::uint64_t size = cache.find(TextTileKey{1})->bytes;
  EXPECT_GE(size, 8U * 8U * 4U + layout_job_debug_form(*galley->job).size());  // the owned key counts
  cache.remove_text_tile(TextTileKey{1});
  EXPECT_EQ(cache.bytes(), before - size);
  cache.remove_text_tile(TextTileKey{1});
  EXPECT_EQ(textures.removed.size(), 2U);
}

TEST(TextRasterCache, TheByteBudgetEvictsOlderTiles) {
  FakeTextures textures;
  TextRasterCache cache(textures);
  const auto galley = bare_galley({{0, 0}, {20000, 20000}});
  galley->identity = std::make_shared<const std::string>("big");
  const ui::TextShape shape{std::nullopt, galley, {}, kWhite};
  // Four 8 MiB tiles fill the 32 MiB budget; a fifth in a later frame evicts the oldest.
  for (std::int64_t i = 0; i < 4; ++i) {
    const PixelBox box{i * 2048, 0, i * 2048 + 2048, 1024};
    textures.frame_ = 10 + static_cast<std::uint64_t>(i);
    ASSERT_TRUE(cache.raster_text_tile(shape, {box, box}, 1.0F));
  }
  EXPECT_EQ(cache.bytes(), kTextTileByteBudget);
  textures.frame_ = 20;
  const PixelBox fifth{0, 1024, 2048, 2048};
  EXPECT_TRUE(cache.raster_text_tile(shape, {fifth, fifth}, 1.0F));
  EXPECT_EQ(textures.removed, (std::vector<TextTileKey>{TextTileKey{0}}));
}

TEST(TextRaster, AHighlightedGlyphDrawsNoBackgroundAndItsUnderlineTakesTheHighlight) {
  if (!have_fonts()) GTEST_SKIP() << "no system outline font";
  ui::LayoutJob job;
  ui::TextFormat format;
  format.font_id = ui::FontId{{}, 24.0F};
  format.color = kWhite;
  format.background = kRed;
  format.underline = {2.0F, kBlue};
  ui::layout_job_append(job, "oo", 0.0F, format);
  const auto galley = ui::layout_job_galley(std::move(job));
  ASSERT_EQ(galley->glyphs.size(), 2U);
  const auto request = whole_request(*galley, 1.0F);
  const auto tile =
      render_text_tile(*galley, kWhite, TextHighlight{0, 1, kYellow}, request.tile, request.window, 1.0F);
  ASSERT_TRUE(tile.has_value());
  const ui::Glyph& a = galley->glyphs[0];
  const ui::Glyph& b = galley->glyphs[1];
  // The top-left corner of each cell: the first has no background, the second its red.
  const auto cell_corner = [](const ui::Glyph& g) {
    return std::array<std::int64_t, 2>{static_cast<std::int64_t>(std::ceil(g.x)) + 1,
                                       static_cast<std::int64_t>(std::floor(g.box_top))};
  };
  EXPECT_EQ(pixel(*tile, cell_corner(a)[0], cell_corner(a)[1]), ui::kTransparent);
  EXPECT_EQ(pixel(*tile, cell_corner(b)[0], cell_corner(b)[1]), kRed);
  // The underline rows just below the baseline.
  const auto underline_y = static_cast<std::int64_t>(std::floor(a.baseline + 1.0F)) + 1;
  EXPECT_EQ(pixel(*tile, static_cast<std::int64_t>(a.x + a.advance / 2), underline_y), kYellow);
  EXPECT_EQ(pixel(*tile, static_cast<std::int64_t>(b.x + b.advance / 2), underline_y), kBlue);
  // The glyphs themselves: some pixel of each takes its colour.
  bool yellow_ink = false;
  bool white_ink = false;
  for (const auto& px : tile->image.pixels) {
    yellow_ink = yellow_ink || px == kYellow;
    white_ink = white_ink || px == kWhite;
  }
  EXPECT_TRUE(yellow_ink);
  EXPECT_TRUE(white_ink);
}

TEST(TextRaster, AGlyphOutsideTheTileStillFillsItsBackgroundAndDecorations) {
  if (!have_fonts()) GTEST_SKIP() << "no system outline font";
  // One "I" whose cell is 60 points high and whose ink sits near the baseline at y 50; the tile
  // covers only the top 20 rows of the cell.
  auto galley = std::make_shared<ui::Galley>();
  auto job = std::make_shared<ui::LayoutJob>();
  job->text = "I";
  ui::TextFormat format;
  format.font_id = ui::FontId{{}, 10.0F};
  format.color = kWhite;
  format.background = kGreen;
  format.strikethrough = {1.0F, kBlue};
  job->sections.push_back({0.0F, 0, 1, format});
  galley->job = job;
  galley->glyphs.push_back({0, format.font_id, 0, 2.0F, 50.0F, U'I', 0.0F, 10.0F, 60.0F, false});
  galley->rows.push_back({0, 1, 0, 1, 0.0F, 60.0F, 0.0F, 14.0F, 0.0F, 60.0F, false});
  galley->rect = {{0, 0}, {14, 60}};
  const PixelBox top{-1, -1, 15, 20};
  const auto tile = render_text_tile(*galley, kWhite, std::nullopt, top, top, 1.0F);
  ASSERT_TRUE(tile.has_value());
  for (std::int64_t y = 0; y < 20; ++y) {
    for (std::int64_t x = 2; x < 12; ++x) EXPECT_EQ(pixel(*tile, x, y), kGreen) << x << ", " << y;
    EXPECT_EQ(pixel(*tile, 13, y), ui::kTransparent);
  }
  // The strikethrough at baseline - 3 lies in a tile of the lower rows, over the glyph's ink.
  const PixelBox low{-1, 40, 15, 61};
  const auto lower = render_text_tile(*galley, kWhite, std::nullopt, low, low, 1.0F);
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(pixel(*lower, 3, 47), kBlue);
  EXPECT_EQ(pixel(*lower, 11, 47), kBlue);
  bool ink = false;
  for (std::int64_t x = 2; x < 12; ++x) ink = ink || pixel(*lower, x, 45) != kGreen;
  EXPECT_TRUE(ink) << "the I is drawn where the tile reaches it";
}

TEST(TextRaster, TilesOfOneTextAgreeWhereTheyOverlap) {
  if (!have_fonts()) GTEST_SKIP() << "no system outline font";
  ui::LayoutJob job;
  ui::TextFormat format;
  format.font_id = ui::FontId{{}, 23.0F};
  format.color = Color32::rgba(250, 240, 200, 230);
  format.underline = {1.0F, kWhite};
  ui::layout_job_append(job, "Pelmora tiles\nsplit, agree", 0.0F, format);
  job.wrap.max_width = 200.0F;
  const auto galley = ui::layout_job_galley(std::move(job));
  for (const float p : {1.0F, 1.5F}) {
    const PixelBox box = whole_box(*galley, p);
    const auto whole = render_text_tile(*galley, kWhite, std::nullopt, box, box, p);
    ASSERT_TRUE(whole.has_value());
    const PixelBox part{box.x0 + 37, box.y0 + 19, box.x1 - 5, box.y1 - 3};
    const auto piece = render_text_tile(*galley, kWhite, std::nullopt, part, part, p);
    ASSERT_TRUE(piece.has_value());
    std::size_t inked = 0;
    for (std::int64_t y = part.y0; y < part.y1; ++y) {
      for (std::int64_t x = part.x0; x < part.x1; ++x) {
        ASSERT_EQ(pixel(*piece, x, y), pixel(*whole, x, y)) << x << ", " << y << " at " << p;
        inked += pixel(*whole, x, y).a() != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 200U);
  }
}

TEST(TextRaster, BitmapGlyphsAreDrawnAsTheBitmapFaceDrawsThem) {
  const ui::FontId font{ui::FontFamily{ui::FontFamilyKind::Named,
                                       ui::bitmap_family_name(ui::testing::patterned_bitmap_face(), true)},
                        13.5F};
  const auto galley = ui::layout_no_wrap("Zk 1252 \u20ac\u00ff!", font, Color32{});
  const Color32 colour = Color32::rgba(250, 200, 40, 200);
  const float p = 1.25F;
  const PixelBox box = whole_box(*galley, p);
  ASSERT_GE(box.x0, -1);
  ASSERT_GE(box.y0, -1);
  const auto tile = render_text_tile(*galley, colour, std::nullopt, box, box, p);
  ASSERT_TRUE(tile.has_value());
  // The same glyphs drawn straight into an image whose origin is the text's pixel (0, 0).
  ui::ColorImage direct =
      ui::color_image_new({static_cast<std::uint64_t>(box.x1), static_cast<std::uint64_t>(box.y1)},
                          std::vector<Color32>(static_cast<std::size_t>(box.x1 * box.y1)));
  const auto run = ui::resolve_bitmap_run(font, false);
  ASSERT_TRUE(run.has_value());
  for (const ui::Glyph& g : galley->glyphs) {
    // Layout puts the job's own colour (transparent here) into the section: draw with the section's.
    ui::draw_bitmap_glyph(direct, {0, 0, static_cast<std::size_t>(box.x1), static_cast<std::size_t>(box.y1)},
                          *run, g.character, {g.x, g.baseline}, p, colour);
  }
  // The job's section colour is transparent, so nothing is drawn; draw it again with a coloured job.
  std::size_t drawn = 0;
  for (const auto& px : tile->image.pixels) drawn += px.a() != 0 ? 1 : 0;
  EXPECT_EQ(drawn, 0U) << "a transparent section colour draws nothing";
  const auto coloured = ui::layout_no_wrap("Zk 1252 \u20ac\u00ff!", font, colour);
  const auto again = render_text_tile(*coloured, kWhite, std::nullopt, box, box, p);
  ASSERT_TRUE(again.has_value());
  std::size_t inked = 0;
  for (std::int64_t y = 0; y < box.y1 - 1; ++y) {
    for (std::int64_t x = 0; x < box.x1 - 1; ++x) {
      const Color32 expected = direct.pixels[static_cast<std::size_t>(y * box.x1 + x)];
      ASSERT_EQ(pixel(*again, x, y), expected) << x << ", " << y;
      inked += expected.a() != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 100U);
}

TEST(TextTiles, TheTextBoxIncludesInkOutsideTheLayoutRectangle) {
  auto galley = bare_galley({{0, 0}, {40, 10}});
  galley->ink_rect = {{-3.5F, 2}, {38, 14.2F}};
  EXPECT_EQ(galley_text_extent(*galley), (ui::Rect{{-3.5F, 0}, {40, 14.2F}}));
  galley->ink_rect = ui::kEmptyInkRect;
  EXPECT_EQ(galley_text_extent(*galley), galley->rect);
  galley->ink_rect = {{NAN, 1}, {NAN, 2}};
  EXPECT_EQ(galley_text_extent(*galley), galley->rect);
  // The tessellator plans its tiles over the same box as the raster renders.
  galley->ink_rect = {{-3.5F, 2}, {38, 14.2F}};
  const auto plan = plan_text_tiles(galley_text_extent(*galley), {}, 1.0F, Scissor{0, 0, 640, 480});
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->box, (PixelBox{-5, -1, 41, 16}));
}

TEST(TextTiles, BitmapTextSnapsToWholePixels) {
  const ui::FontId bitmap{ui::FontFamily{ui::FontFamilyKind::Named,
                                         ui::bitmap_family_name(ui::testing::patterned_bitmap_face(), false)},
                          18.0F};
  const auto pixels = ui::layout_no_wrap("snap", bitmap, kWhite);
  EXPECT_EQ(snapped_text_position(*pixels, {10.4F, 7.9995F}, 1.0F), (ui::Vec2{10.0F, 8.0F}));
  EXPECT_EQ(snapped_text_position(*pixels, {10.4F, 7.6F}, 2.0F), (ui::Vec2{10.0F, 7.5F}));
  EXPECT_EQ(snapped_text_position(*pixels, {10.4F, 7.6F}, NAN), (ui::Vec2{10.4F, 7.6F}));
  // One section in an outline face keeps the position as it is.
  ui::LayoutJob job;
  ui::TextFormat format;
  format.font_id = bitmap;
  ui::layout_job_append(job, "bitmap ", 0.0F, format);
  format.font_id = ui::FontId{};
  ui::layout_job_append(job, "outline", 0.0F, format);
  const auto mixed = ui::layout_job_galley(std::move(job));
  EXPECT_EQ(snapped_text_position(*mixed, {10.4F, 7.6F}, 1.0F), (ui::Vec2{10.4F, 7.6F}));
}

TEST(TextRaster, BlendColorRectCoversWholePixelsAndClips) {
  ui::ColorImage image = ui::color_image_new({4, 4}, std::vector<Color32>(16));
  blend_color_rect(image, {{10.5F, 10.2F}, {11.2F, 20.0F}}, kRed, {10.0F, 10.0F});
  for (std::size_t y = 0; y < 4; ++y) {
    for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(image.pixels[y * 4 + x], x < 2 ? kRed : ui::kTransparent);
  }
  blend_color_rect(image, {{0, 0}, {100, 100}}, Color32::rgba(0, 0, 255, 0), {});
  EXPECT_EQ(image.pixels[0], kRed);
  blend_color_rect(image, {{0, 0}, {1, 1}}, Color32::rgba(0, 0, 255, 128), {});
  EXPECT_EQ(image.pixels[0], Color32::rgba(127, 0, 128, 255));
  blend_color_rect(image, {{NAN, 0}, {1, 1}}, kGreen, {});
  EXPECT_EQ(image.pixels[0], Color32::rgba(127, 0, 128, 255));
  // White at alpha 128 over a fully transparent pixel stays white at alpha 128; opaque replaces.
  blend_color_rect(image, {{3, 3}, {4, 4}}, Color32::rgba(255, 255, 255, 128), {});
  EXPECT_EQ(image.pixels[15], Color32::rgba(255, 255, 255, 128));
  blend_color_rect(image, {{3, 3}, {4, 4}}, kGreen, {});
  EXPECT_EQ(image.pixels[15], kGreen);
}

TEST(TextRaster, TheDebugFormNamesEveryField) {
  ui::LayoutJob job;
  ui::TextFormat format;
  format.font_id = ui::FontId{{ui::FontFamilyKind::Named, "menu:body"}, 12.5F};
  ui::layout_job_append(job, "a\"b\n", 1.0F, format);
  const std::string form = layout_job_debug_form(job);
  EXPECT_TRUE(
      form.starts_with("LayoutJob { text: \"a\\\"b\\n\", sections: [LayoutSection { leading_space: 1,"))
      << form;
  EXPECT_NE(form.find("Name(\"menu:body\") 12.5"), std::string::npos) << form;
  EXPECT_NE(form.find("wrap: TextWrapping { max_width: inf"), std::string::npos) << form;
  EXPECT_TRUE(form.ends_with("halign: Min }")) << form;
  ui::LayoutJob other = job;
  other.sections[0].format.underline.width = 1.0F;
  EXPECT_NE(layout_job_debug_form(other), form);
}

}  // namespace
}  // namespace zk::render
