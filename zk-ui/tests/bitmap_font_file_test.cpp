// Windows bitmap font files of our own: the NE executable checks, the choice of the one FONT
// resource that matches a face description, the glyph decoding, the bounded file read, and the
// registry's reuse of a file it already holds and its bound.
#include <gtest/gtest.h>

#include <vector>

#include "zk/ui/bitmap_font_file.h"
#include "zk/ui/frontend_faces.h"
#include "zk/ui_testkit/font_files.h"

namespace {

using namespace zk::ui;
using namespace zk::ui::testing;

std::vector<std::uint8_t> system_fon() {
  return build_fon({{kNeFontResourceType, build_font_resource({})}});
}

TEST(BitmapFontFile, DecodesTheMatchingResource) {
  const std::vector<std::uint8_t> file = system_fon();
  const std::optional<BitmapFace> face = parse_bitmap_font_file(file, kSystemBitmapSpec);
  ASSERT_TRUE(face.has_value());
  EXPECT_TRUE(bitmap_face_is_valid(*face));
  EXPECT_EQ(face->bytes, file);
  EXPECT_EQ(face->pixel_height, 16U);
  EXPECT_EQ(face->ascent, 13U);
  EXPECT_EQ(face->default_char, 0x1FU);
  ASSERT_EQ(face->glyphs.size(), kBitmapGlyphCount);
  // Glyph i has the bit 0x80 >> (i % 8) in both of its byte columns: pixel i % 8 and, for i % 8 = 0,
  // pixel 8 of the second column (the glyph is 9 wide), on every row.
  for (const std::size_t i : {0U, 1U, 7U, 8U, 223U}) {
    const BitmapGlyph& glyph = face->glyphs[i];
    ASSERT_EQ(glyph.width, 9U);
    for (std::size_t y = 0; y < 16; ++y) {
      for (std::size_t x = 0; x < 9; ++x) {
        const bool inked = x == i % 8 || (x == 8 && i % 8 == 0);
        EXPECT_EQ(glyph.pixels[y * 9 + x], inked ? 1 : 0) << i << " " << x << "," << y;
      }
    }
  }
  // The same file does not hold the other face.
  EXPECT_EQ(parse_bitmap_font_file(file, kMsSansSerifBitmapSpec), std::nullopt);
  FontResourceSpec ms;
  ms.face = kMsSansSerifBitmapSpec;
  ms.glyph_width = 5;
  const std::optional<BitmapFace> sans = parse_bitmap_font_file(
      build_fon({{kNeFontResourceType, build_font_resource(ms)}}), kMsSansSerifBitmapSpec);
  ASSERT_TRUE(sans.has_value());
  EXPECT_EQ(sans->pixel_height, 13U);
}

TEST(BitmapFontFile, OnlyAnExactMatchServes) {
  FontResourceSpec light;
  light.face.weight = 400;  // a 10-point System face that is not bold
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(light)}}),
                                   kSystemBitmapSpec),
            std::nullopt);

  FontResourceSpec twelve;
  twelve.face.points = 12;
  const std::vector<std::uint8_t> mixed = build_fon(
      {{kNeFontResourceType, build_font_resource(twelve)}, {kNeFontResourceType, build_font_resource({})}});
  EXPECT_TRUE(parse_bitmap_font_file(mixed, kSystemBitmapSpec).has_value());
  const std::vector<std::uint8_t> twice = build_fon(
      {{kNeFontResourceType, build_font_resource({})}, {kNeFontResourceType, build_font_resource({})}});
  EXPECT_EQ(parse_bitmap_font_file(twice, kSystemBitmapSpec), std::nullopt);
  // A matching resource of another type is not a font.
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{0x8007, build_font_resource({})}}), kSystemBitmapSpec),
            std::nullopt);

  FontResourceSpec version2;
  version2.version = 0x0200;
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(version2)}}),
                                   kSystemBitmapSpec),
            std::nullopt);
  FontResourceSpec bad_default;
  bad_default.default_char = 224;
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(bad_default)}}),
                                   kSystemBitmapSpec),
            std::nullopt);
}

TEST(BitmapFontFile, GlyphWidthsOutsideOneToTheMaximumSpoilTheResource) {
  FontResourceSpec zero;
  zero.zero_width_glyph = 40;
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(zero)}}),
                                   kSystemBitmapSpec),
            std::nullopt);
  FontResourceSpec wide;
  wide.glyph_width = 16;  // wider than the face's maximum of 15
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(wide)}}),
                                   kSystemBitmapSpec),
            std::nullopt);
  FontResourceSpec widest;
  widest.glyph_width = 15;
  EXPECT_TRUE(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(widest)}}),
                                     kSystemBitmapSpec)
                  .has_value());
  // A bad resource is skipped, not the file.
  EXPECT_TRUE(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource(zero)},
                                                {kNeFontResourceType, build_font_resource({})}}),
                                     kSystemBitmapSpec)
                  .has_value());
}

TEST(BitmapFontFile, TheExecutableAndItsResourceTable) {
  EXPECT_TRUE(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource({})}}, 16),
                                     kSystemBitmapSpec)
                  .has_value());
  std::vector<std::uint8_t> shift17 = system_fon();
  shift17[0x80 + 0x40] = 17;
  EXPECT_EQ(parse_bitmap_font_file(shift17, kSystemBitmapSpec), std::nullopt);

  std::vector<std::uint8_t> not_mz = system_fon();
  not_mz[0] = 'X';
  EXPECT_EQ(parse_bitmap_font_file(not_mz, kSystemBitmapSpec), std::nullopt);
  std::vector<std::uint8_t> not_ne = system_fon();
  not_ne[0x81] = 'X';
  EXPECT_EQ(parse_bitmap_font_file(not_ne, kSystemBitmapSpec), std::nullopt);
  std::vector<std::uint8_t> far_header = system_fon();
  far_header[0x3F] = 0x7F;
  EXPECT_EQ(parse_bitmap_font_file(far_header, kSystemBitmapSpec), std::nullopt);
  EXPECT_EQ(parse_bitmap_font_file(std::vector<std::uint8_t>(63, 'M'), kSystemBitmapSpec), std::nullopt);

  // 63 type entries and the end mark are read; a 64th entry without the end refuses the file.
  EXPECT_TRUE(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource({})}}, 4, 62),
                                     kSystemBitmapSpec)
                  .has_value());
  EXPECT_EQ(parse_bitmap_font_file(build_fon({{kNeFontResourceType, build_font_resource({})}}, 4, 63),
                                   kSystemBitmapSpec),
            std::nullopt);
  // A table that runs off the end of the file.
  const std::vector<std::uint8_t> whole = system_fon();
  for (const std::size_t cut : {0xC1U, 0xC3U, 0xC8U, 0xD0U}) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(parse_bitmap_font_file(part, kSystemBitmapSpec), std::nullopt) << cut;
  }
  // More than 256 resources, and a resource past the end of the file.
  std::vector<std::uint8_t> crowded = system_fon();
  crowded[0x80 + 0x40 + 2 + 2] = 1;
  crowded[0x80 + 0x40 + 2 + 3] = 1;  // 257 resources of the first type
  EXPECT_EQ(parse_bitmap_font_file(crowded, kSystemBitmapSpec), std::nullopt);
  std::vector<std::uint8_t> beyond = system_fon();
  beyond[0x80 + 0x40 + 2 + 8 + 3] = 0x7F;  // the first resource's length
  EXPECT_EQ(parse_bitmap_font_file(beyond, kSystemBitmapSpec), std::nullopt);
}

TEST(BitmapFontFile, FilesAreReadUpToTheirBound) {
  const TempFolder folder;
  std::vector<std::uint8_t> file = system_fon();
  file.resize(kMaxBitmapFontFileBytes, 0);
  const fs::path largest = folder.file("largest.fon", file);
  const auto read = read_bitmap_font_file(largest);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), kMaxBitmapFontFileBytes);
  EXPECT_TRUE(parse_bitmap_font_file(*read, kSystemBitmapSpec).has_value());
  file.push_back(0);
  EXPECT_EQ(read_bitmap_font_file(folder.file("larger.fon", file)), std::nullopt);
  EXPECT_EQ(read_bitmap_font_file(folder.root()), std::nullopt);
  EXPECT_EQ(read_bitmap_font_file(folder.root() / "missing.fon"), std::nullopt);
  fs::create_symlink(largest, folder.root() / "link.fon");
  EXPECT_EQ(read_bitmap_font_file(folder.root() / "link.fon"), std::nullopt);
}

TEST(BitmapFontFile, IdenticalFilesShareOneRegistryEntry) {
  const TempFolder folder;
  const fs::path first = folder.file("a/vgasys.fon", system_fon());
  const fs::path second = folder.file("b/vgasys.fon", system_fon());
  const std::optional<std::size_t> index = load_bitmap_face_file(first, kSystemBitmapSpec);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(load_bitmap_face_file(second, kSystemBitmapSpec), index);
  EXPECT_EQ(load_bitmap_face_file(folder.root() / "c/vgasys.fon", kSystemBitmapSpec), std::nullopt);

  // The slots look the file up once per known face, in any case of its name.
  const TempFolder windows;
  windows.file("Fonts/VGASYS.FON", system_fon());
  FrontendFaceSlots slots({windows.root() / "Fonts"});
  EXPECT_EQ(slots.bitmap_face(kSystemBitmapSpec), index);
  EXPECT_EQ(slots.bitmap_face(kMsSansSerifBitmapSpec), std::nullopt);
  const BitmapRegistryGuard guard = lock_bitmap_face_registry();
  EXPECT_EQ(guard.registry.faces[*index]->glyphs.size(), kBitmapGlyphCount);
}

TEST(BitmapFaceRegistry, HoldsAtMostSixteenFaces) {
  BitmapFaceRegistry registry;
  const std::vector<std::uint8_t> file = system_fon();
  const std::optional<BitmapFace> face = parse_bitmap_font_file(file, kSystemBitmapSpec);
  ASSERT_TRUE(face.has_value());
  for (std::size_t i = 0; i < kMaxBitmapFaces; ++i) {
    BitmapFace copy = *face;
    copy.bytes.push_back(static_cast<std::uint8_t>(i));  // another file each time
    EXPECT_EQ(register_bitmap_face_in(registry, std::move(copy)), i);
  }
  BitmapFace seventeenth = *face;
  EXPECT_EQ(register_bitmap_face_in(registry, seventeenth), std::nullopt);
  // A file already held still finds its entry.
  BitmapFace again = *face;
  again.bytes.push_back(3);
  EXPECT_EQ(register_bitmap_face_in(registry, again), 3U);
  EXPECT_EQ(registry.faces.size(), kMaxBitmapFaces);
}

}  // namespace
