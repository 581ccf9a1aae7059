/*
 * Builds saved terrains from a landscape container or a one-bit drawing, attaches source codes to
 * them, and checks that their binary record survives encoding and decoding. Shared helpers make
 * one good landscape and one good terrain, which tests copy and then spoil in a single respect. A
 * record ends in a 32-byte digest that the decoder checks ahead of the contents, so tests that
 * edit record bytes must reseal it to reach the check they aim at. Where a refusal is expected,
 * the exact message shows which check answered.
 */
#include "zk/terrain/saved_terrain.h"

#include <gtest/gtest.h>

#include "terrain_fixtures.h"
#include "zk/base/bytes.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/testkit/family_writer.h"

namespace zk::terrain {
namespace {

// Expected both from attaching a code directly and from decoding a record whose stored code no
// longer fits its request.
constexpr const char* kDisagree =
    "Terrain source code and prepared shape disagree. Previous terrain retained.";

// An LND container assembled from finished images, so that tests can break the editor's image rules
// while the container itself stays well-formed.
std::vector<std::uint8_t> assemble_lnd(std::uint32_t roof,
                                       const std::array<std::vector<std::uint8_t>, 4>& images,
                                       std::string_view theme = "T", std::string_view water = "W") {
  base::ByteWriter out;
  // The header is 28 bytes: the four-byte magic and six little-endian numbers. The first number is
  // the total length, written as 0 here because it is not known until the images and names have
  // been appended.
  out.text("LND\x1A").u32_le(0).u32_le(1920).u32_le(696).u32_le(roof).u32_le(0).u32_le(0);
  for (const auto& image : images) out.raw(image);
  // Each name is preceded by a single length byte, so a name given here must not exceed 255 bytes
  // or the cast would cut its length.
  for (const std::string_view text : {theme, water})
    out.u8(static_cast<std::uint8_t>(text.size())).text(text);
  // Offset 4 is the length placeholder behind the magic; a declared length that differs from the
  // real one would make the container itself malformed.
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

// The four encoded image records, kept apart so that a test can swap one and reassemble the
// container around it.
struct Images {
  std::vector<std::uint8_t> colour;
  std::vector<std::uint8_t> mask;
  std::vector<std::uint8_t> second;
  std::vector<std::uint8_t> cells;
};

// Encodes the sample terrain with its first pixel replaced and its palette cut to the given number
// of colours. A pixel value above that number then refers to a colour the image does not carry.
Images make_images(std::uint8_t top_pixel, std::size_t palette_colours) {
  const GeneratedTerrain terrain = fixtures::sample_terrain();
  std::vector<std::uint8_t> pixels = terrain.colour_plane->pixels;
  pixels[0] = top_pixel;
  // Three bytes per colour, so 16 colours keep 48 bytes. The sample palette must hold at least
  // that many.
  const std::vector<std::uint8_t> palette(
      terrain.palette.begin(), terrain.palette.begin() + static_cast<std::ptrdiff_t>(3 * palette_colours));
  return {
      *encode_img_record(1920, 696, kImgDepthIndexedPalette, std::span<const std::uint8_t>(palette), pixels),
      *encode_mono_img(terrain.terrain_plane), *encode_mono_img(terrain.second_plane),
      *encode_mono_img(terrain.cell_bitmap)};
}

// The usual variant is encoded once and then handed out by value, so callers may modify their
// copy. Other first pixels are encoded afresh on each call, always with 16 colours: 16 is the last
// usable index and 17 the first one too high.
Images sample_images(std::uint8_t top_pixel = 0) {
  if (top_pixel != 0) return make_images(top_pixel, 16);
  static const Images images = make_images(0, 16);
  return images;
}

// Moves the bytes into an immutable shared buffer. Copies of a terrain can hold the same buffer
// without one test changing another's data.
SharedBytes shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The border flag has to agree with the border number stored in the landscape, which is 1 by
// default in the containers assembled for the refusal tests.
TerrainRequest bordered_request() {
  TerrainRequest request = fixtures::sample_request();
  request.top_border = 1;
  return request;
}

// Every call returns the same buffer, which is what lets a test tell sharing from copying by
// comparing the pointers.
SharedBytes generated_landscape() {
  static const SharedBytes landscape =
      shared(*encode_generated_landscape(fixtures::sample_terrain(), fixtures::sample_build_request()));
  return landscape;
}

// Imported once and returned by value. Replacing a field or a buffer pointer in the result leaves
// the cached terrain as it was.
SavedTerrain sample_saved() {
  static const SavedTerrain terrain = *import_lnd_into_request(bordered_request(), generated_landscape());
  return terrain;
}

TEST(LndImport, BuildsTerrainFromLandscape) {
  const SharedBytes landscape = generated_landscape();
  const auto terrain = import_lnd_into_request(bordered_request(), landscape);
  ASSERT_TRUE(terrain) << terrain.error().message();
  EXPECT_EQ(terrain->landscape, landscape);  // shared, not copied
  // One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows, is 167040.
  EXPECT_EQ(terrain->drawing->size(), 167040u);
  EXPECT_EQ(*terrain->drawing, indexed_to_plane(*fixtures::sample_terrain().colour_plane).bytes);
  EXPECT_FALSE(terrain->source_code);
  EXPECT_FALSE(terrain->landscape_type);
  EXPECT_EQ(terrain->stale, 0);
}

TEST(LndImport, Refusals) {
  const Images good = sample_images();
  const auto lnd = [](const Images& images, std::uint32_t roof = 1) {
    return shared(assemble_lnd(roof, {images.colour, images.mask, images.second, images.cells}));
  };
  // The hand-assembled container has to be accepted first; otherwise the refusals below could stem
  // from the assembly and not from the one thing each case changes.
  ASSERT_TRUE(import_lnd_into_request(bordered_request(), lnd(good)));
  Images palette16 = sample_images(16);
  EXPECT_TRUE(import_lnd_into_request(bordered_request(), lnd(palette16)));
  Images palette17 = sample_images(17);
  Images mono_colour = good;
  // The mask is a valid image record of the right size but one bit deep, so the container parses
  // and the editor's own rule on the colour image has to refuse it.
  mono_colour.colour = good.mask;
  Images small_mask = good;
  small_mask.mask = *encode_mono_img(OneBitPlane{std::vector<std::uint8_t>(240u * 695u), 1920, 695});
  auto trailing = assemble_lnd(1, {good.colour, good.mask, good.second, good.cells});
  trailing.push_back(0);
  TerrainRequest bad_request = bordered_request();
  bad_request.roughness_long = 101;
  struct Case {
    const char* name;
    TerrainRequest request;
    SharedBytes bytes;
    std::string expected;
  };
  // The request case comes with a good landscape, so its roughness of 101 is the sole fault. The
  // three-byte input ends inside the four-byte magic. The border case stores 0 against a request
  // of 1, and both image-size cases are well-formed containers that break the editor's rules.
  const std::vector<Case> cases = {
      {"request", bad_request, lnd(good), "Terrain amount and roughness must be between 0 and 100."},
      {"not an LND", bordered_request(), shared({1, 2, 3}),
       "invalid or unsupported LND container: Truncated(Truncated { offset: 0, requested: 4, remaining: 3 "
       "})"},
      {"trailing", bordered_request(), shared(trailing),
       "invalid or unsupported LND container: TrailingBytes(1)"},
      {"border", bordered_request(), lnd(good, 0),
       "Terrain settings and stored border scalar disagree. Previous terrain retained."},
      {"mono colour", bordered_request(), lnd(mono_colour),
       "The terrain editor requires a complete 1920×696 indexed landscape and mono mask."},
      {"small mask", bordered_request(), lnd(small_mask),
       "The terrain editor requires a complete 1920×696 indexed landscape and mono mask."},
      {"palette", bordered_request(), lnd(palette17),
       "Terrain colors require a complete embedded palette. Previous terrain retained."},
  };
  for (const Case& c : cases) {
    const auto result = import_lnd_into_request(c.request, c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.expected) << c.name;
  }
}

// A landscape of exactly `size` bytes: the cell image grows (and takes a name) to fill it.
std::vector<std::uint8_t> landscape_of_size(std::size_t size) {
  // Measures the container with an empty cell image and leaves the rest to that image. A record
  // needs 15 bytes besides pixels and name; pixels come in whole rows of 128, and the remainder of
  // 0 to 127 bytes becomes the name. For a 1015-byte record, 1000 bytes are left: 7 rows make 896
  // and the name takes 104. The requested size must cover the fixed part plus those 15 bytes.
  const Images images = sample_images();
  const std::size_t fixed = assemble_lnd(1, {images.colour, images.mask, images.second, {}}).size();
  const std::size_t image = size - fixed;
  const std::size_t pixels = (image - 15) / 128 * 128;
  const std::size_t name = image - 15 - pixels;
  std::vector<std::uint8_t> record = *encode_img_record(128, static_cast<std::uint16_t>(pixels / 128), 8,
                                                        std::nullopt, std::vector<std::uint8_t>(pixels, 0));
  // Insert the name bytes before the terminating zero and fix the declared length.
  record.insert(record.begin() + 8, name, 'n');
  // The length written by the encoder predates the inserted name, so it is replaced with the
  // record's final size.
  base::put_u32_le(record, 4, static_cast<std::uint32_t>(record.size()));
  auto bytes = assemble_lnd(1, {images.colour, images.mask, images.second, record});
  // Confirms the arithmetic above. EXPECT is needed here because ASSERT can return just from a
  // void function.
  EXPECT_EQ(bytes.size(), size);
  return bytes;
}

// The limit of 6291456 bytes is inclusive. Import and decoding both enforce it, whereas encoding
// lets the larger landscape through, so an oversized record can be written but not read back.
TEST(LndImport, SixMiBBoundary) {
  const auto exact = shared(landscape_of_size(6291456));
  const auto accepted = import_lnd_into_request(bordered_request(), exact);
  ASSERT_TRUE(accepted) << accepted.error().message();
  const auto one_more = shared(landscape_of_size(6291457));
  EXPECT_EQ(import_lnd_into_request(bordered_request(), one_more).error().message(),
            "Terrain landscape exceeds the editor's six MiB limit.");

  const auto record = encode_saved_terrain(*accepted);
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_TRUE(decode_saved_terrain(*record));
  // Swapping the buffer directly bypasses the import check and gives the encoder a landscape that
  // importing would have refused.
  SavedTerrain larger = *accepted;
  larger.landscape = one_more;
  const auto too_large = encode_saved_terrain(larger);
  ASSERT_TRUE(too_large);
  EXPECT_EQ(decode_saved_terrain(*too_large).error().message(), "Saved landscape exceeds six MiB.");
}

TEST(DrawingImport, SetsDrawingModeAndKeepsNoLandscape) {
  const OneBitPlane drawing{std::vector<std::uint8_t>(167040, 0x0F), 1920, 696};
  const auto terrain = import_editor_drawing(fixtures::sample_request(), drawing);
  ASSERT_TRUE(terrain) << terrain.error().message();
  EXPECT_EQ(terrain->request.drawing_mode, 1);
  EXPECT_EQ(*terrain->drawing, drawing.bytes);
  // The landscape pointer is set and refers to an empty buffer, so code may dereference it without
  // testing for null.
  EXPECT_TRUE(terrain->landscape->empty());
  // A drawing comes without a matching landscape and is marked stale, unlike a terrain imported
  // from a landscape, which starts at 0.
  EXPECT_EQ(terrain->stale, 1);
  const OneBitPlane short_drawing{std::vector<std::uint8_t>(240u * 695u), 1920, 695};
  EXPECT_EQ(import_editor_drawing(fixtures::sample_request(), short_drawing).error().message(),
            "Imported terrain drawings must be exactly 1920×696.");
  TerrainRequest bad = fixtures::sample_request();
  // "con" is a reserved device name on Windows, and the lower-case spelling is refused too.
  bad.water = "con";
  EXPECT_EQ(import_editor_drawing(bad, drawing).error().message(),
            "Invalid asset path \"con\": ReservedWindowsName");
}

TEST(SourceCode, AttachRules) {
  SavedTerrain terrain = sample_saved();
  // The cavern flag supplies the lowest bit of the seed. Request seed 1000 with cavern 1 therefore
  // agrees with code 1001, and the same seed with cavern 0 does not.
  terrain.request.shape_seed = 1000;
  terrain.request.cavern = 1;
  const TerrainCode decimal{"1001", 1001, std::nullopt, TerrainCodeKind::ShapeCode};
  EXPECT_TRUE(attach_source_code(terrain, decimal));
  terrain.request.cavern = 0;
  EXPECT_EQ(attach_source_code(terrain, decimal).error().message(), kDisagree);
  // The seed now equals the code's and is even, matching cavern 0. What still differs is the
  // roughness: the code's last four digits, 32 and 08, are hexadecimal for 50 and 8.
  terrain.request.shape_seed = 0x0001E240;
  const TerrainCode canonical{"0001E2403208", 0x0001E240, RoughnessPair{50, 8}, TerrainCodeKind::Canonical};
  EXPECT_EQ(attach_source_code(terrain, canonical).error().message(), kDisagree);
  // Passing no code is accepted even though the previous call was refused, and leaves the terrain
  // without one.
  const auto cleared = attach_source_code(terrain, std::nullopt);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->source_code);
}

TEST(SavedTerrainEquality, SharedAndCopiedBuffers) {
  const SavedTerrain a = sample_saved();
  SavedTerrain b = copy_terrain_request(a);
  EXPECT_EQ(b.landscape, a.landscape);  // one more holder, no copy
  EXPECT_TRUE(terrain_request_eq(a, b));
  // A separate buffer with the same bytes still counts as equal, so equality looks at the contents
  // when the pointers differ.
  b.drawing = shared(*a.drawing);
  EXPECT_TRUE(terrain_request_eq(a, b));
  b.landscape_type = 1;
  EXPECT_FALSE(terrain_request_eq(a, b));
  // Restores the landscape type changed above; otherwise the stale flag would not be the one
  // difference under test.
  b = a;
  b.stale = 1;
  EXPECT_FALSE(terrain_request_eq(a, b));
}

TEST(SavedTerrainRecord, RoundTrip) {
  SavedTerrain terrain = sample_saved();
  terrain.source_code = *parse_canonical_terrain_code("0001E2403207");
  terrain.landscape_type = 2;
  const auto bytes = encode_saved_terrain(terrain);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The literal has seven characters and its terminating zero is the eighth byte compared, so that
  // zero belongs to the record's magic.
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->begin() + 8, std::begin("ZKTERR\x1A")));
  EXPECT_EQ(base::read_u32_le(*bytes, 8), 3u);
  const auto decoded = decode_saved_terrain(*bytes);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(*decoded, terrain);

  // Every code profile survives the trip.
  const std::vector<TerrainCode> codes = {
      *parse_shape_code(" 123456 "),
      *resolve_original_landscape_code("abc"),
      *encode_windows1252_code("\xC3\xA9t\xC3\xA9"),
      TerrainCode{"", 38, RoughnessPair{10, 20}, TerrainCodeKind::OriginalWindows1252},
  };
  for (const TerrainCode& code : codes) {
    SavedTerrain with_code = sample_saved();
    // Encoding refuses a code that does not fit its request, so the request is first brought into
    // line: the seed, the cavern flag as the seed's lowest bit, and the roughness where the code
    // carries one.
    with_code.request.shape_seed = code.shape_seed;
    with_code.request.cavern = static_cast<std::uint8_t>(code.shape_seed & 1u);
    if (code.roughness) {
      with_code.request.roughness_short = code.roughness->short_roughness;
      with_code.request.roughness_long = code.roughness->long_roughness;
    }
    with_code.source_code = code;
    const auto encoded = encode_saved_terrain(with_code);
    ASSERT_TRUE(encoded) << encoded.error().message();
    const auto back = decode_saved_terrain(*encoded);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, with_code) << code.provenance;
  }
}

TEST(SavedTerrainRecord, FlippedLastByteFailsTheChecksumFirst) {
  auto bytes = *encode_saved_terrain(sample_saved());
  // The last byte belongs to the digest. The magic is spoiled as well, and the checksum message
  // shows that the digest is compared before the version and magic.
  bytes.back() ^= 1;
  bytes[0] = 'X';
  EXPECT_EQ(decode_saved_terrain(bytes).error().message(),
            "Saved terrain checksum does not match. Previous terrain retained.");
}

// The body between the drawing and the digest of a record without code or landscape type is the
// profile byte 0 and the tag byte 0; older versions drop them.
std::vector<std::uint8_t> older_version(std::uint32_t version) {
  auto bytes = *encode_saved_terrain(sample_saved());
  // Version 1 ends after the drawing and loses both bytes; version 2 keeps the code profile and
  // loses the tag. This holds just for a terrain with neither code nor landscape type, where each
  // field is one byte.
  const std::size_t drop = version == 1 ? 2 : 1;
  bytes.erase(bytes.end() - 32 - static_cast<std::ptrdiff_t>(drop), bytes.end() - 32);
  // The version is a little-endian number at offset 8, so its low byte is enough for small values.
  bytes[8] = static_cast<std::uint8_t>(version);
  testkit::reseal_digest(bytes);
  return bytes;
}

TEST(SavedTerrainRecord, OlderVersions) {
  for (const std::uint32_t version : {1u, 2u}) {
    const auto decoded = decode_saved_terrain(older_version(version));
    ASSERT_TRUE(decoded) << version << ": " << decoded.error().message();
    // Fields an older record lacks are read as absent, which gives the same terrain as the current
    // version.
    EXPECT_EQ(*decoded, sample_saved());
  }
}

// Changes one byte and renews the digest, so decoding gets past the checksum and meets the altered
// field. The parameter is a copy, leaving the caller's record usable for further cases.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint8_t value) {
  bytes[offset] = value;
  testkit::reseal_digest(bytes);
  return bytes;
}

TEST(SavedTerrainRecord, BlankCodeChecksOnReading) {
  SavedTerrain terrain = sample_saved();
  terrain.request.shape_seed = 38;
  terrain.request.roughness_short = 10;
  terrain.request.roughness_long = 20;
  terrain.source_code = TerrainCode{"", 38, RoughnessPair{10, 20}, TerrainCodeKind::OriginalAscii};
  const auto bytes = *encode_saved_terrain(terrain);
  // Counted back from the end: 32 digest bytes, one tag byte, two roughness bytes and the
  // four-byte seed. The byte before the seed is therefore the profile, which the next check
  // confirms.
  const std::size_t seed_at = bytes.size() - 32 - 1 - 2 - 4;
  ASSERT_EQ(bytes[seed_at - 1], 5);  // the blank profile of kind 2
  ASSERT_TRUE(decode_saved_terrain(bytes));
  const char* refused = "Invalid resolved blank landscape code. Previous terrain retained.";
  // The request in the record still says 38, so 39 disagrees with it too. The message about the
  // blank code shows that this check comes before the comparison with the request.
  EXPECT_EQ(decode_saved_terrain(patched(bytes, seed_at, 39)).error().message(), refused);
  auto big = patched(bytes, seed_at, 0);
  // With the low byte zeroed, 0x80 in the second byte makes 0x8000. This write happens after
  // patched() has sealed the record, so the digest must be renewed once more.
  big[seed_at + 1] = 0x80;  // 32768
  testkit::reseal_digest(big);
  EXPECT_EQ(decode_saved_terrain(big).error().message(), refused);
}

TEST(SavedTerrainRecord, StoredDecimalCodeThatDisagreesIsRefusedWhenAttached) {
  SavedTerrain terrain = sample_saved();
  terrain.request.shape_seed = 1001;
  terrain.request.cavern = 1;
  terrain.source_code = *parse_shape_code("1001");
  const auto bytes = *encode_saved_terrain(terrain);
  // With no landscape type, the code text ends right before the single tag byte and the digest.
  const std::size_t text_end = bytes.size() - 32 - 1;
  ASSERT_EQ(bytes[text_end - 1], '1');
  // The text becomes "1003", which is parsed anew on reading. The number stays odd and so still
  // fits the cavern flag, leaving the seed itself as the disagreement.
  EXPECT_EQ(decode_saved_terrain(patched(bytes, text_end - 1, '3')).error().message(), kDisagree);
}

TEST(SavedTerrainRecord, EncodingRefusals) {
  SavedTerrain terrain = sample_saved();
  terrain.request.shape_seed = 1001;
  terrain.request.cavern = 1;
  // The seed field matches the request, so it is the text of 4097 digits that gets refused.
  terrain.source_code = TerrainCode{std::string(4097, '1'), 1001, std::nullopt, TerrainCodeKind::ShapeCode};
  EXPECT_EQ(encode_saved_terrain(terrain).error().message(),
            "Saved terrain source code and shape disagree. Previous terrain retained.");
  // An empty text is accepted for the original code kinds but not for a canonical code. The
  // request's roughness is set to the same 50 and 7 so that no mismatch hides this refusal.
  terrain.source_code = TerrainCode{"", 1001, RoughnessPair{50, 7}, TerrainCodeKind::Canonical};
  terrain.request.roughness_short = 50;
  terrain.request.roughness_long = 7;
  EXPECT_EQ(encode_saved_terrain(terrain).error().message(), "Invalid blank terrain code profile.");
  terrain.source_code.reset();
  terrain.request.theme.clear();
  EXPECT_EQ(encode_saved_terrain(terrain).error().message(),
            "Choose a theme and water directory of at most 255 bytes.");
  SavedTerrain huge = sample_saved();
  // Landscape and drawing alone add up to exactly eight MiB, so the header, names and digest push
  // the record over the limit.
  huge.landscape = shared(std::vector<std::uint8_t>(8388608 - 167040, 0));
  EXPECT_EQ(encode_saved_terrain(huge).error().message(), "Saved terrain exceeds eight MiB.");
}

TEST(SavedTerrainRecord, DecodingRefusals) {
  const auto valid = *encode_saved_terrain(sample_saved());
  // A record starts with 12 bytes of magic and version and 16 bytes of settings, which puts the
  // theme's two-byte length at 28 and its text at 30. The later offsets follow from the lengths of
  // the names and of the landscape, since those vary with the fixture.
  const std::size_t theme_length_at = 28;
  const std::size_t theme_at = 30;
  const std::size_t theme_size = fixtures::sample_request().theme.size();
  const std::size_t water_at = theme_at + theme_size + 2;
  const std::size_t water_size = fixtures::sample_request().water.size();
  const std::size_t landscape_length_at = water_at + water_size;
  const std::size_t landscape_size = base::read_u32_le(valid, landscape_length_at);
  const std::size_t drawing_length_at = landscape_length_at + 4 + landscape_size;
  const std::size_t profile_at = drawing_length_at + 4 + 167040;
  auto with_trailing = valid;
  with_trailing.insert(with_trailing.end() - 32, 0);
  testkit::reseal_digest(with_trailing);
  // Replaces the single zero profile byte with a profile, a two-byte text length and text, keeping
  // the tag and digest behind it. The given length may deliberately not match the bytes supplied.
  auto text_code = [&](std::vector<std::uint8_t> code) {
    auto bytes = valid;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(profile_at), bytes.end() - 32 - 1);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(profile_at), code.begin(), code.end());
    testkit::reseal_digest(bytes);
    return bytes;
  };
  // Profile 1 followed by the little-endian length 0x1001, which is 4097.
  std::vector<std::uint8_t> long_text = {1, 0x01, 0x10};  // 4097 bytes
  long_text.resize(3 + 4097, '1');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  // The short record is one byte less than the fixed fields, drawing and digest need with empty
  // names and no trailing fields (167112). Both size cases are unsealed zeros, so size is checked
  // before the digest. The drawing length is 0x28C80, and 0x81 in its low byte makes it 167041.
  // The nested patches turn the start of the water path into "../". In the last case the text
  // claims 256 bytes where 33 remain.
  const std::vector<Case> cases = {
      {"short", std::vector<std::uint8_t>(167111, 0), "Saved terrain is truncated or exceeds eight MiB."},
      {"long", std::vector<std::uint8_t>(8388609, 0), "Saved terrain is truncated or exceeds eight MiB."},
      {"magic", patched(valid, 1, 'Q'), "Unsupported saved terrain version."},
      {"version 4", patched(valid, 8, 4), "Unsupported saved terrain version."},
      {"version 0", patched(valid, 8, 0), "Unsupported saved terrain version."},
      {"kind 4", patched(valid, 23, 4), "Unsupported terrain kind or drawing mode."},
      {"name length 0", patched(valid, theme_length_at, 0), "Saved terrain resource name is invalid."},
      {"name not UTF-8", patched(valid, theme_at, 0xFF), "Saved terrain resource name is not UTF-8."},
      {"water traversal",
       patched(patched(patched(valid, water_at, '.'), water_at + 1, '.'), water_at + 2, '/'),
       "Invalid asset path \"../a/Water/Blue\": Traversal"},
      {"drawing length", patched(valid, drawing_length_at, 0x81),
       "Saved terrain drawing dimensions do not match."},
      {"profile 7", patched(valid, profile_at, 7), "Unsupported saved terrain code provenance."},
      {"tag 2", patched(valid, profile_at + 1, 2), "Unsupported saved terrain generation preference."},
      {"trailing", with_trailing, "Saved terrain has unexpected trailing data."},
      {"code text not UTF-8", text_code({1, 2, 0, 0xC3, 0x28}), "Saved terrain source code is not UTF-8."},
      {"code text too long", text_code(long_text), "Saved terrain source code exceeds the metadata limit."},
      {"code text unparsable", text_code({2, 3, 0, 'a', 'b', 'c'}),
       "A canonical terrain code contains exactly twelve hexadecimal characters."},
      {"code runs into the digest", text_code({1, 0x00, 0x01}), "Saved terrain is truncated."},
  };
  for (const Case& c : cases) {
    const auto result = decode_saved_terrain(c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.expected) << c.name;
  }
}

TEST(SavedTerrainCursorTest, Readers) {
  // Three names in a row, each with a two-byte length: 255 letters, the longest tried here, then
  // an empty name, then one byte that is not valid UTF-8. The third read works only because the
  // refused empty name has still moved the cursor past its length.
  std::vector<std::uint8_t> bytes = {255, 0};
  bytes.resize(2 + 255, 'a');
  bytes.insert(bytes.end(), {0, 0, 1, 0, 0x80});
  SavedTerrainCursor cursor{bytes, 0};
  EXPECT_EQ(read_saved_name(cursor)->size(), 255u);
  EXPECT_EQ(read_saved_name(cursor).error().message(), "Saved terrain resource name is invalid.");
  EXPECT_EQ(read_saved_name(cursor).error().message(), "Saved terrain resource name is not UTF-8.");
  SavedTerrainCursor tail{bytes, bytes.size() - 3};
  EXPECT_EQ(read_saved_u32(tail).error().message(), "Saved terrain is truncated.");
  // A number needs four bytes and three remain. The refused read leaves the position alone, so
  // those three can still be taken.
  EXPECT_EQ(tail.position, bytes.size() - 3);
  EXPECT_EQ(take_saved_bytes(tail, 3)->size(), 3u);
  // The cursor is at 262, the end of the buffer. Adding SIZE_MAX would wrap round to 261 and look
  // in range, so the count has to be compared with what remains.
  EXPECT_EQ(take_saved_bytes(tail, SIZE_MAX).error().message(), "Saved terrain is truncated.");
  // A position beyond the end is refused even for zero bytes; subtracting it from the size without
  // a check would wrap to a huge remainder.
  SavedTerrainCursor past{bytes, bytes.size() + 5};
  EXPECT_EQ(take_saved_bytes(past, 0).error().message(), "Saved terrain is truncated.");
}

}  // namespace
}  // namespace zk::terrain
