// Bitmap faces built in the test: Windows-1252 glyph lookup, the inked extent with and without
// synthetic bold, nearest-neighbour drawing at whole and fractional scales, straight-alpha blending,
// the registry's family names, and text laid out in a bitmap face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text_layout.h"

namespace {

using namespace zk::ui;

// Drives the bitmap font code from faces made in memory, so each expected index, pixel and advance
// can be worked out by hand. The helpers build an inkless face or an empty image, and a test then
// inks single glyphs and reads drawings back as rows of characters. Later tests register faces and
// reach them through family names, up to a laid-out galley. Registered faces outlive the call that
// adds them, so names are built from the returned index, not from a fixed number.
constexpr Color32 kRed = Color32::rgba(255, 0, 0, 255);

// Every glyph is `width` pixels wide and `height` tall with no ink, except those given.
BitmapFace blank_face(std::size_t width, std::size_t height, std::size_t ascent) {
  BitmapFace face;
  face.pixel_height = height;
  face.ascent = ascent;
  face.default_char = 0x1F;  // '?'
  // Pixels are one byte each, row by row, and their number must equal width times height;
  // registration refuses a face that breaks this.
  face.glyphs.assign(kBitmapGlyphCount, BitmapGlyph{width, std::vector<std::uint8_t>(width * height, 0)});
  return face;
}

ColorImage blank_image(std::size_t width, std::size_t height) {
  return color_image_new({width, height}, std::vector<Color32>(width * height));
}

// Marks any pixel with non-zero alpha, whatever its colour, so these pictures check coverage only;
// colour needs its own expectation.
std::string ink_rows(const ColorImage& image) {
  std::string out;
  for (std::size_t y = 0; y < image.size[1]; ++y) {
    for (std::size_t x = 0; x < image.size[0]; ++x)
      out += image.pixels[y * image.size[0] + x].a() != 0 ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(BitmapGlyphs, CharactersMapThroughWindows1252) {
  const BitmapFace face = blank_face(1, 1, 1);
  // An index is the Windows-1252 byte less 0x20, the first glyph being the space: 'A' is 0x41 and
  // gives 0x21, the euro sign is byte 0x80 and gives 0x60.
  EXPECT_EQ(bitmap_glyph_index(face, U'A'), 0x21U);
  EXPECT_EQ(bitmap_glyph_index(face, U'\u20AC'), 0x60U);
  EXPECT_EQ(bitmap_glyph_index(face, U'\u00FF'), 0xDFU);
  EXPECT_EQ(bitmap_glyph_index(face, U'\u2122'), 0x99U - 0x20U);
  // None of these has a glyph: two lie outside the code page, the newline is below 0x20, and
  // U+0081 and U+009F are control characters. Byte 0x9F belongs to U+0178, so a code point must
  // not be passed through as its own byte.
  for (const char32_t other : {U'\u0141', U'\u4E00', U'\n', U'\u0081', U'\u009F'}) {
    EXPECT_EQ(bitmap_glyph_index(face, other), face.default_char);
  }
  EXPECT_EQ(windows1252_byte(U'\u0178'), std::optional<std::uint8_t>(0x9F));
  EXPECT_EQ(windows1252_byte(U'\u0080'), std::nullopt);
}

TEST(BitmapGlyphs, InkWithAndWithoutSyntheticBold) {
  BitmapFace face = blank_face(3, 2, 2);
  EXPECT_EQ(bitmap_glyph_ink(face, face.glyphs[0], false), std::nullopt);
  face.glyphs[1].pixels = {0, 0, 0, 0, 0, 1};  // the last column of the second row
  // The extent's right and bottom edges are exclusive: pixel 5 of a 3-wide glyph is column 2, row
  // 1. Bold moves the right edge to 4, one past the glyph's own width.
  EXPECT_EQ(bitmap_glyph_ink(face, face.glyphs[1], false), (BitmapInk{2, 1, 3, 2}));
  EXPECT_EQ(bitmap_glyph_ink(face, face.glyphs[1], true), (BitmapInk{2, 1, 4, 2}));
}

TEST(BitmapGlyphs, DrawsBlocksAtWholeAndFractionalScales) {
  auto face = std::make_shared<BitmapFace>(blank_face(2, 2, 2));
  face->glyphs[0x21].pixels = {1, 0, 0, 1};  // 'A': a diagonal
  ColorImage image = blank_image(4, 4);
  // The position is on the baseline, not at the top: an ascent of 2 at scale 2 puts the glyph's
  // top row at 4 - 4 = 0.
  draw_bitmap_glyph(image, {0, 0, 4, 4}, BitmapRun{face, 2.0F, false}, U'A', {0, 4}, 1.0F, kRed);
  EXPECT_EQ(ink_rows(image), "##..\n##..\n..##\n..##\n");
  EXPECT_EQ(image.pixels[0], kRed);

  ColorImage fractional = blank_image(3, 3);
  draw_bitmap_glyph(fractional, {0, 0, 3, 3}, BitmapRun{face, 1.5F, false}, U'A', {0, 3}, 1.0F, kRed);
  // Sampling at pixel centres gives this uneven split: 0.5 / 1.5 falls in source pixel 0, while
  // 1.5 / 1.5 and 2.5 / 1.5 both fall in source pixel 1.
  EXPECT_EQ(ink_rows(fractional), "#..\n.##\n.##\n");

  ColorImage bold = blank_image(4, 2);
  draw_bitmap_glyph(bold, {0, 0, 4, 2}, BitmapRun{face, 1.0F, true}, U'A', {0, 2}, 1.0F, kRed);
  // Bold repeats each inked pixel one column to the right, so the lower row's ink at column 1 also
  // fills column 2, outside the 2-wide glyph.
  EXPECT_EQ(ink_rows(bold), "##..\n.##.\n");

  // The window clips; a transparent colour draws nothing.
  ColorImage clipped = blank_image(4, 4);
  // A window starting at x = 1 cuts off column 0 without shifting the glyph.
  draw_bitmap_glyph(clipped, {1, 0, 4, 4}, BitmapRun{face, 2.0F, false}, U'A', {0, 4}, 1.0F, kRed);
  EXPECT_EQ(ink_rows(clipped), ".#..\n.#..\n..##\n..##\n");
  ColorImage none = blank_image(4, 4);
  draw_bitmap_glyph(none, {0, 0, 4, 4}, BitmapRun{face, 2.0F, false}, U'A', {0, 4}, 1.0F,
                    Color32{0x00FFFFFFU});
  EXPECT_EQ(ink_rows(none), "....\n....\n....\n....\n");
}

TEST(BitmapGlyphs, BlendingIsStraightAlphaOver) {
  EXPECT_EQ(blend_over(Color32::rgba(10, 20, 30, 200), kRed), kRed);
  const Color32 half = Color32::rgba(200, 100, 50, 128);
  // Over an empty pixel the colour must come back undimmed; a premultiplied result would have
  // roughly halved its channels.
  EXPECT_EQ(blend_over(Color32{}, half), half);
  EXPECT_EQ(blend_over(Color32::rgba(0, 0, 255, 255), Color32::rgba(255, 0, 0, 0)),
            Color32::rgba(0, 0, 255, 255));
  // Red is 255 * 128 / 255 = 128 and blue keeps the remaining 127; an opaque background stays
  // opaque.
  EXPECT_EQ(blend_over(Color32::rgba(0, 0, 255, 255), Color32::rgba(255, 0, 0, 128)),
            Color32::rgba(128, 0, 127, 255));
}

TEST(BitmapRegistry, FamilyNamesSelectRegisteredFaces) {
  // A face without height is refused, as is one with a glyph a single pixel short.
  EXPECT_EQ(register_bitmap_face(blank_face(1, 0, 0)), std::nullopt);
  BitmapFace broken = blank_face(2, 2, 2);
  broken.glyphs[5].pixels.pop_back();
  EXPECT_EQ(register_bitmap_face(broken), std::nullopt);
  const std::optional<std::size_t> index = register_bitmap_face(blank_face(4, 16, 12));
  ASSERT_TRUE(index.has_value());

  const auto run = [](std::string name, float size, bool italics = false) {
    return resolve_bitmap_run(FontId{FontFamily{FontFamilyKind::Named, std::move(name)}, size}, italics);
  };
  const std::string bold = bitmap_family_name(*index, true);
  ASSERT_TRUE(run(bold, 13.0F).has_value());
  EXPECT_TRUE(run(bold, 13.0F)->synthetic_bold);
  // The scale is the requested size over the face's pixel height, here 0.8125.
  EXPECT_FLOAT_EQ(run(bold, 13.0F)->scale, 13.0F / 16.0F);
  EXPECT_TRUE(run("zk-frontend-bitmap/+" + std::to_string(*index) + "/0", 16.0F).has_value());
  // Italics get no bitmap run at all, and neither do sizes as small as 0.5 or as large as 513.
  EXPECT_FALSE(run(bold, 13.0F, true).has_value());
  EXPECT_FALSE(run(bold, 0.5F).has_value());
  EXPECT_FALSE(run(bold, 513.0F).has_value());
  const std::string base = "zk-frontend-bitmap/" + std::to_string(*index) + "/";
  // The last part must be exactly 0 or 1, and the index must be an unsigned number that fits its
  // type. The final name is well formed but no face has that index.
  for (const std::string& bad : std::vector<std::string>{
           base + "2", base + "10", base, "zk-frontend-bitmap/-0/0", "zk-frontend-bitmap//0",
           "zk-frontend-bitmap/99999999999999999999/0", "zk-frontend-bitmap/100000/0"}) {
    EXPECT_FALSE(run(bad, 16.0F).has_value()) << bad;
  }
}

TEST(BitmapRegistry, TextInABitmapFaceAdvancesByGlyphWidths) {
  BitmapFace face = blank_face(4, 16, 12);
  face.glyphs[0x21].width = 5;  // 'A'
  // The pixels are resized together with the width, or the face would not register.
  face.glyphs[0x21].pixels.assign(5 * 16, 1);
  const std::optional<std::size_t> index = register_bitmap_face(face);
  ASSERT_TRUE(index.has_value());
  const FontId font{FontFamily{FontFamilyKind::Named, bitmap_family_name(*index, true)}, 32.0F};
  EXPECT_FLOAT_EQ(font_row_height(font, false).height, 32.0F);
  const Galley galley = *layout_no_wrap("A\tb", font, Color32{});
  ASSERT_EQ(galley.glyphs.size(), 3U);
  // Bold widens the advance by one source pixel before scaling: 2 * (5 + 1) = 12. The tab below
  // comes to 4 * 2 * (4 + 1) = 40.
  EXPECT_FLOAT_EQ(galley.glyphs[0].advance, 2.0F * (5.0F + 1.0F));
  EXPECT_FLOAT_EQ(galley.glyphs[1].advance, 4.0F * 2.0F * (4.0F + 1.0F));  // a tab: four of glyph 0
  // Ascent 12 at scale 32 / 16 = 2.
  EXPECT_FLOAT_EQ(galley.glyphs[0].baseline, 24.0F);
  EXPECT_FLOAT_EQ(galley.rows[0].height, 32.0F);
  // 'A' inks all of its six (bold) columns and sixteen rows; 'b' inks nothing.
  EXPECT_EQ(galley.ink_rect, (Rect{{0, 0}, {12, 32}}));
}

}  // namespace

namespace {

using namespace zk::ui;

std::optional<FrontendFamilyName> parse(std::string name) {
  return parse_frontend_family(FontId{FontFamily{FontFamilyKind::Named, std::move(name)}, 14.0F});
}

TEST(FrontendFamilies, NamesParseByTheirGrammar) {
  EXPECT_EQ(parse("zk-frontend/5/0/2"), (FrontendFamilyName{5, 0, 2}));
  EXPECT_EQ(parse("zk-frontend/9/3/2"), (FrontendFamilyName{9, 3, 2}));
  EXPECT_EQ(parse("zk-frontend/+3/+1/+0"), (FrontendFamilyName{3, 1, 0}));
  // The third number depends on the first: 5 is accepted with 2 but not with 0. The rest break a
  // range, leave a part empty, or have too few or too many parts.
  for (const char* bad : {"zk-frontend/5/0/0", "zk-frontend/1/0/2", "zk-frontend/12/0/0", "zk-frontend/0/4/0",
                          "zk-frontend/-1/0/0", "zk-frontend//0/0", "zk-frontend/0/0/0/0", "zk-frontend/0/0",
                          "zk-frontend/0/0/256", "zk-frontend/+/0/0", "zk-frontend/"}) {
    EXPECT_EQ(parse(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parse_frontend_family(FontId{}), std::nullopt);
}

TEST(FrontendFamilies, TextMappingNotes) {
  const std::optional<std::size_t> index = register_bitmap_face(blank_face(1, 1, 1));
  ASSERT_TRUE(index.has_value());
  const FontId bitmap{FontFamily{FontFamilyKind::Named, bitmap_family_name(*index, false)}, 12.0F};
  // No note means that every character maps; the newline raises none although it has no glyph of
  // its own.
  EXPECT_EQ(map_frontend_text(bitmap, "caf\u00e9 \u20ac\n"), std::nullopt);
  EXPECT_EQ(map_frontend_text(bitmap, "a\u03a9b"),
            "Checked frontend bitmap font cannot map U+03A9; decoded text is retained unchanged.");
  // Even a plain "a" gets this note, since it is about the missing face and not the text.
  EXPECT_EQ(map_frontend_text(FontId{FontFamily{FontFamilyKind::Named, "zk-frontend/0/1/0"}, 12.0F}, "a"),
            "Frontend text has no checked installed font face.");
}

}  // namespace
