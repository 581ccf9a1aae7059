/*
 * Checks how a generated terrain becomes landscape bytes, from single IMG records up to the whole
 * LND container. Encoded bytes are mostly read back through the formats readers, so writer and
 * reader must agree; a few are compared at fixed offsets. The refusal tests start from a valid
 * fixture and spoil one property at a time, so that property must be the cause. Further tests
 * cover the bytes that identify a build request, the collection of packed starting positions and
 * the lookup of a starting terrain by name.
 */
#include "zk/terrain/landscape_writer.h"

#include <gtest/gtest.h>

#include "terrain_fixtures.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"

namespace zk::terrain {
namespace {

// Shared by several different checks in the encoder, so a match with this text does not tell which
// of them refused the terrain.
constexpr const char* kInconsistent = "Generated terrain has inconsistent dimensions, palette or placements.";

TEST(ImgRecordWriter, MonoRecordLayout) {
  // Nine pixels need two bytes a row, so two rows take four bytes. The second byte of each row
  // holds just one pixel.
  const OneBitPlane plane{{0x01, 0x80, 0xFF, 0x00}, 9, 2};
  const auto bytes = encode_mono_img(plane);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The total length, 19, follows the four signature bytes as a little-endian 32-bit value. After
  // one zero byte come depth 1, width 9 and height 2, each in 16 bits, and then the four row bytes
  // at offset 15.
  const std::vector<std::uint8_t> expected = {'I', 'M', 'G', 0x1A, 19, 0,    0,    0,    0,   1,
                                              0,   9,   0,   2,    0,  0x01, 0x80, 0xFF, 0x00};
  EXPECT_EQ(*bytes, expected);
  const auto record = formats::read_img_exact(*bytes);
  ASSERT_TRUE(record);
  // Pixels start at the lowest bit of a byte. Row 0 is 01 80, so pixel 0 is set, and pixel 8, the
  // lowest bit of 80, is clear; reading from the highest bit would swap these two answers.
  EXPECT_EQ(formats::img_bit_at(*record, 0, 0), 1);
  EXPECT_EQ(formats::img_bit_at(*record, 8, 0), 0);
  EXPECT_EQ(formats::img_bit_at(*record, 7, 1), 1);
}

TEST(ImgRecordWriter, PaletteRecordReadsBack) {
  // Six bytes are two RGB colours. Index 0 is the empty pixel and has no palette entry, so the
  // largest valid index is 2, not 1.
  const std::vector<std::uint8_t> palette = {1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> pixels = {0, 1, 2, 1};
  const auto bytes =
      encode_img_record(2, 2, kImgDepthIndexedPalette, std::span<const std::uint8_t>(palette), pixels);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto record = formats::read_img_exact(*bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->palette_count, 2);
  EXPECT_EQ(formats::img_pixel_at(*record, 0, 1), 2);
  // Pixels that do not match the size are caught by the read-back.
  const auto short_pixels =
      encode_img_record(2, 3, kImgDepthIndexedPalette, std::span<const std::uint8_t>(palette), pixels);
  ASSERT_FALSE(short_pixels);
  // Tests for a prefix: rfind with position 0 can match only at the start. The details after
  // LengthMismatch stay free to change.
  EXPECT_EQ(short_pixels.error().message().rfind("invalid or unsupported IMG record: LengthMismatch", 0), 0u)
      << short_pixels.error().message();
}

TEST(ImgRecordWriter, MonoImageChecks) {
  const char* refused = "Terrain mono image has invalid dimensions or rows.";
  // Three separate reasons give one text: a zero width, one byte where nine pixels need two, and a
  // plane whose 8192-byte rows match its width but whose size is too large.
  EXPECT_EQ(encode_mono_img(OneBitPlane{{}, 0, 1}).error().message(), refused);
  EXPECT_EQ(encode_mono_img(OneBitPlane{{0}, 9, 1}).error().message(), refused);
  EXPECT_EQ(
      encode_mono_img(OneBitPlane{std::vector<std::uint8_t>(8192u * 513u), 65535, 513}).error().message(),
      refused);
}

TEST(GeneratedLandscape, WritesAReadableContainer) {
  const GeneratedTerrain terrain = fixtures::sample_terrain();
  const TerrainBuildRequest request = fixtures::sample_build_request();
  const auto bytes = encode_generated_landscape(terrain, request);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto landscape = formats::read_lnd_exact(*bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();
  EXPECT_EQ(landscape->roof_word, 1u);
  EXPECT_EQ(landscape->record_count_a, 18u);
  EXPECT_EQ(landscape->record_count_b, 0u);
  // The low byte gives 8 bits per pixel and the high byte is 0x80, unlike the plain 1 of a mono
  // record.
  EXPECT_EQ(landscape->images[0].depth_field, 0x8008);
  EXPECT_EQ(landscape->images[0].palette_count, 16);
  EXPECT_EQ(landscape->images[1].pixels.size(), 167040u);
  EXPECT_EQ(landscape->images[3].width, 240);
  EXPECT_EQ(std::string(landscape->text0.begin(), landscape->text0.end()), request.theme);
  EXPECT_EQ(std::string(landscape->text1.begin(), landscape->text1.end()), request.water);
  // Read at raw offsets and not through the parsed landscape, so a reader and writer that shared
  // the same wrong layout would still fail here.
  EXPECT_EQ(base::read_u32_le(*bytes, 24), 100u);
  EXPECT_EQ(base::read_u32_le(*bytes, 28), 290u);
}

TEST(GeneratedLandscape, RefusesInconsistentTerrain) {
  const TerrainBuildRequest request = fixtures::sample_build_request();
  GeneratedTerrain many = fixtures::sample_terrain();
  // The added positions lie inside the landscape, so the count of 33 is the only thing wrong.
  many.starting_positions.resize(33, {1, 1});
  GeneratedTerrain edge = fixtures::sample_terrain();
  // Coordinates count from zero: 1919 is the last column and 695 the last row, so 1920 and 696 are
  // the first values outside.
  edge.starting_positions[0].x = 1920;
  GeneratedTerrain low = fixtures::sample_terrain();
  low.starting_positions[0].y = 696;
  GeneratedTerrain colour = fixtures::sample_terrain();
  // With 16 colours and 0 for empty, indices 0 to 16 are valid and 17 is the first one past the
  // palette.
  colour.colour_plane->pixels[5] = 17;
  GeneratedTerrain cells = fixtures::sample_terrain();
  cells.cell_bitmap.height = 86;
  for (const GeneratedTerrain* terrain : {&many, &edge, &low, &colour, &cells}) {
    EXPECT_EQ(encode_generated_landscape(*terrain, request).error().message(), kInconsistent);
  }
  GeneratedTerrain at_count = fixtures::sample_terrain();
  at_count.colour_plane->pixels[5] = 16;  // equal to the colour count: accepted
  EXPECT_TRUE(encode_generated_landscape(at_count, request));
  GeneratedTerrain preview = fixtures::sample_terrain();
  // A terrain without a colour plane is a mono preview. It gets its own message because it is
  // incomplete, not inconsistent.
  preview.colour_plane.reset();
  EXPECT_EQ(encode_generated_landscape(preview, request).error().message(),
            "A mono preview cannot be adopted as a complete landscape.");
}

TEST(GeneratedLandscape, NameChecks) {
  TerrainBuildRequest request = fixtures::sample_build_request();
  // 200 + 1 + 54 makes 255 characters, the longest name accepted. The single character appended
  // below makes 256 and is refused.
  request.theme = std::string(200, 'a') + "/" + std::string(54, 'b');
  ASSERT_EQ(request.theme.size(), 255u);
  EXPECT_TRUE(check_landscape_resource_names(request));
  EXPECT_TRUE(encode_generated_landscape(fixtures::sample_terrain(), request));
  request.theme += "c";
  EXPECT_EQ(check_landscape_resource_names(request).error().message(),
            "Terrain resource names exceed the LND metadata limit.");
  request.theme = "a/../b";
  EXPECT_EQ(check_landscape_resource_names(request).error().message(),
            "Invalid asset path \"a/../b\": Traversal");
  // The request is rebuilt because its theme is still invalid and could be reported in place of
  // the empty water name.
  request = fixtures::sample_build_request();
  request.water = "";
  EXPECT_EQ(encode_generated_landscape(fixtures::sample_terrain(), request).error().message(),
            "Invalid asset path \"\": Empty");
}

TEST(IdentityBytes, LayoutWithAndWithoutDrawing) {
  TerrainBuildRequest request = fixtures::sample_build_request();
  request.theme = "T";
  request.water = "W";
  request.kind = 1;
  request.top_border = 9;
  const auto plain = terrain_identity_bytes(request);
  // 32 bytes of fixed fields, then each name as a 4-byte length and its one character, then a flag
  // byte for the drawing: 43 in all.
  ASSERT_EQ(plain.size(), 32u + 4 + 1 + 4 + 1 + 1);
  EXPECT_EQ(base::read_u32_le(plain, 0), 1u);
  EXPECT_EQ(base::read_u32_le(plain, 4), 53u);
  EXPECT_EQ(base::read_u32_le(plain, 8), 0x0001E240u);
  EXPECT_EQ(base::read_u32_le(plain, 16), 40u);  // object amount first
  EXPECT_EQ(base::read_u32_le(plain, 20), 50u);
  EXPECT_EQ(base::read_u32_le(plain, 24), 7u);
  EXPECT_EQ(base::read_u32_le(plain, 28), 9u);
  EXPECT_EQ(plain.back(), 0);

  auto drawing = std::make_shared<OneBitPlane>(OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696});
  request.drawing = drawing;
  const auto with_drawing = terrain_identity_bytes(request);
  // A drawing adds four bytes and a 32-byte SHA-256 of its rows, so the identity stays at 79 bytes
  // here however large the drawing is.
  ASSERT_EQ(with_drawing.size(), plain.size() + 4 + 32);
  const base::Digest digest = base::sha256(drawing->bytes);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), with_drawing.end() - 32));
  // Copies the plane itself and not just the pointer, so the two drawings differ in exactly the
  // one byte changed next.
  auto other = std::make_shared<OneBitPlane>(*drawing);
  other->bytes[7] = 1;
  request.drawing = other;
  EXPECT_NE(terrain_identity_bytes(request), with_drawing);
}

TEST(LandscapePositionsTest, DistinctPackedValues) {
  const auto record = [](std::int32_t x, std::int32_t y) {
    base::ByteWriter out;
    out.i32_le(x).i32_le(y);
    return std::move(out).take();
  };
  std::vector<std::uint8_t> first = record(10, 20);
  const auto again = record(10, 20);
  first.insert(first.end(), again.begin(), again.end());
  const std::vector<std::uint8_t> second = record(30, 40);
  formats::LndLandscape landscape;
  landscape.records_a = first;
  landscape.record_count_a = 2;
  landscape.records_b = second;
  landscape.record_count_b = 1;
  const LandscapePositions positions = collect_landscape_positions(landscape);
  EXPECT_EQ(positions.count, 2u);
  // x goes in the upper 16 bits and y in the lower: 10 × 65536 + 20 = 655380. The repeated (10,
  // 20) takes no second slot, so (30, 40) from the other record list lands in slot 1.
  EXPECT_EQ(positions.slots[0], 655380u);
  EXPECT_EQ(positions.slots[1], 1966120u);
  EXPECT_EQ(positions.slots[2], 0u);

  // Only the first 64 distinct values are held.
  std::vector<std::uint8_t> many;
  for (std::int32_t i = 0; i < 32; ++i) {
    const auto entry = record(i, 0);
    many.insert(many.end(), entry.begin(), entry.end());
  }
  std::vector<std::uint8_t> more;
  for (std::int32_t i = 0; i < 32; ++i) {
    const auto entry = record(i, 1);
    more.insert(more.end(), entry.begin(), entry.end());
  }
  landscape.records_a = many;
  landscape.records_b = more;
  EXPECT_EQ(collect_landscape_positions(landscape).count, 64u);
}

TEST(StartCatalogue, LookupRules) {
  const std::vector<StartCatalogueEntry<int>> catalogue = {
      {"Manhattan", 1}, {"Forest", 2}, {"Twin", 3}, {"Twin", 4}};
  const std::span<const StartCatalogueEntry<int>> view(catalogue);
  // The spelling with one t finds the Manhattan entry. Letter case is not forgiven: "forest" below
  // does not find "Forest".
  EXPECT_EQ(find_start_catalogue_entry(view, "Manhatan"), 1);
  EXPECT_EQ(find_start_catalogue_entry(view, "Forest"), 2);
  EXPECT_EQ(find_start_catalogue_entry(view, "forest").error().message(),
            "Starting terrain's exact catalogue name is unavailable.");
  // Two entries share this name with different values, so the lookup refuses instead of taking the
  // first.
  EXPECT_EQ(find_start_catalogue_entry(view, "Twin").error().message(),
            "Starting terrain's catalogue name is ambiguous.");
  const char* bounded = "Starting terrain requires a bounded ASCII catalogue name.";
  // The name is checked before the catalogue is searched. Otherwise these three, which match no
  // entry, would report an unavailable name.
  EXPECT_EQ(find_start_catalogue_entry(view, "Caf\xC3\xA9").error().message(), bounded);
  EXPECT_EQ(find_start_catalogue_entry(view, "").error().message(), bounded);
  EXPECT_EQ(find_start_catalogue_entry(view, std::string(255, 'a')).error().message(), bounded);
}

}  // namespace
}  // namespace zk::terrain
