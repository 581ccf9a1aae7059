/*
 * Checks the readers for single level payloads, for terrain containers of five payloads and for
 * one-bit BMP files, on accepted input and on refusals. Testkit writers turn a spec into bytes,
 * and many tests then patch single bytes at fixed offsets, which hold as long as the default names
 * are empty. parse_level_payload returns a record plus the unread rest, while read_level_payload
 * also refuses leftovers. Thumbnail runs are checked during parsing, and decode_rle_thumbnail is
 * then called on the runs of an accepted record. Many refusals compare the whole error, including
 * its offset, requested and remaining byte counts.
 */
#include "zk/formats/legacy_terrain.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/testkit/legacy_terrain_writer.h"

namespace zk::formats {
namespace {

using testkit::LevelPayloadSpec;
using TerrainErrorKind = LegacyTerrainError::Kind;

std::vector<std::uint8_t> thumbnail_of(std::span<const std::uint8_t> runs) {
  return testkit::thumbnail_block(runs);
}

// Uses parse_level_payload, so bytes after the record don't matter. The check is an EXPECT because
// gtest's ASSERT macros return without a value and can't be used in a function that returns one.
// If parsing succeeds unexpectedly, a default error is returned and the caller's comparison still
// runs.
LegacyTerrainError error_of(base::Bytes bytes) {
  const auto parsed = parse_level_payload(bytes);
  EXPECT_FALSE(parsed);
  return parsed ? LegacyTerrainError{} : parsed.error();
}

TEST(LevelPayload, ReadsThumbnailPayloadFields) {
  LevelPayloadSpec spec;
  spec.modes = {1, 2};
  spec.generator_words = {0x01020304, 5, 50, 7, 60};
  spec.names = {"a", "", "bc", "Forest", "Blue"};
  const auto bytes = testkit::write_level_payload(spec);
  const auto record = read_level_payload(bytes);
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(record->modes, (std::array<std::uint8_t, 2>{1, 2}));
  EXPECT_EQ(record->generator_words, spec.generator_words);
  EXPECT_EQ(std::string(record->names[3].begin(), record->names[3].end()), "Forest");
  EXPECT_TRUE(record->names[1].empty());
  const auto* thumbnail = std::get_if<SeededThumbnail>(&record->graphic);
  ASSERT_NE(thumbnail, nullptr);
  const auto decoded = decode_rle_thumbnail(thumbnail->thumbnail.runs);
  EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(LevelPayload, EmptyNamesPutTheFlagAtOffset25) {
  // 2 mode bytes, 5 * 4 bytes of generator words and the length bytes of three empty names make
  // 25. The flag sits between the third and fourth names.
  const auto bytes = testkit::write_level_payload({});
  EXPECT_EQ(bytes[25], 0);  // graphic flag
  EXPECT_EQ(bytes[26], 0);  // length of name 4
  EXPECT_TRUE(read_level_payload(bytes));
}

TEST(LevelPayload, ReadsEmbeddedMask) {
  LevelPayloadSpec spec;
  spec.graphic_flag = 1;
  spec.mask = {0xFF, 0x01};
  const auto bytes = testkit::write_level_payload(spec);
  const auto record = read_level_payload(bytes);
  ASSERT_TRUE(record);
  const auto* mask = std::get_if<EmbeddedMask>(&record->graphic);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->width, 1920);
  EXPECT_EQ(mask->height, 696);
  // One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows.
  EXPECT_EQ(mask->packed.size(), 167040u);
  EXPECT_EQ(mask->packed[0], 0xFF);
}

TEST(LevelPayload, NameLengths) {
  LevelPayloadSpec spec;
  // 254 is the longest accepted name; a length byte of 255 is refused as unsupported, not read as
  // a longer name.
  spec.names[0] = std::string(254, 'x');
  EXPECT_TRUE(read_level_payload(testkit::write_level_payload(spec)));
  auto bytes = testkit::write_level_payload({});
  // The length byte of the first name, behind 2 + 20 bytes of modes and words.
  bytes[22] = 255;
  EXPECT_EQ(error_of(bytes).kind, TerrainErrorKind::UnsupportedStringLength);
}

TEST(LevelPayload, InvalidInputs) {
  const auto valid = testkit::write_level_payload({});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    LegacyTerrainError expected;
  };
  // Patches a copy, so each case differs from the valid payload in one byte.
  auto with = [&](std::size_t offset, std::uint8_t value) {
    auto bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  LegacyTerrainError dimensions = LegacyTerrainError::of(TerrainErrorKind::UnsupportedDimensions);
  dimensions.width = 1920;
  dimensions.height = 697;
  LevelPayloadSpec tall;
  tall.graphic_flag = 1;
  tall.mask_height = 697;
  // The arguments of from are offset, requested and remaining. The words are requested as one
  // 20-byte piece, so four bytes of input give offset 2, 20 wanted, 2 left. Cutting at 22 ends the
  // input just before the first name's length byte.
  const std::vector<Case> cases = {
      {"empty", {}, LegacyTerrainError::from({0, 1, 0})},
      {"one byte", {0}, LegacyTerrainError::from({1, 1, 0})},
      {"mode 0", with(0, 3), LegacyTerrainError::of(TerrainErrorKind::UnsupportedMode, 3)},
      {"mode 1", with(1, 3), LegacyTerrainError::of(TerrainErrorKind::UnsupportedMode, 3)},
      {"words missing", {0, 0, 1, 2}, LegacyTerrainError::from({2, 20, 2})},
      {"flag 2", with(25, 2), LegacyTerrainError::of(TerrainErrorKind::UnsupportedMaskFlag, 2)},
      {"tall mask", testkit::write_level_payload(tall), dimensions},
      {"name runs out", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 22),
       LegacyTerrainError::from({22, 1, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.bytes), c.expected) << c.name << ": " << error_of(c.bytes).debug_string();
  }
}

TEST(LevelPayload, ThumbnailChecks) {
  // A thumbnail must decode to 1,160 bytes; this is one short.
  const std::vector<std::uint8_t> zeros(1159, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    LegacyTerrainError expected;
  };
  std::vector<std::uint8_t> zero_run = testkit::encode_rle_runs(std::vector<std::uint8_t>(1160, 0));
  // A literal run of length zero in front of an otherwise complete stream. It must be refused, not
  // skipped.
  zero_run.insert(zero_run.begin(), 0x00);
  // The high bit marks a repeat and the low seven bits hold the count, here zero.
  std::vector<std::uint8_t> repeat_zero = {0x80, 0x00};
  // 1,100 decoded bytes leave 60 to go, so the reader still needs the control byte that is
  // appended next.
  std::vector<std::uint8_t> dangling = testkit::encode_rle_runs(std::vector<std::uint8_t>(1100, 0));
  dangling.push_back(0x85);  // a repeat without its byte
  std::vector<std::uint8_t> short_literal = testkit::encode_rle_runs(std::vector<std::uint8_t>(1100, 0));
  // Announces five literal bytes, but one follows.
  short_literal.push_back(0x05);
  short_literal.push_back(0x01);
  // Offsets are local: for a short header they count from the start of the block, for broken runs
  // from the first control byte. In the decoded size case the stated size and the runs agree on
  // 1,159, and the block is still refused.
  const std::vector<Case> cases = {
      {"control 0x00", thumbnail_of(zero_run), LegacyTerrainError::of(TerrainErrorKind::InvalidRun)},
      {"control 0x80", thumbnail_of(repeat_zero), LegacyTerrainError::of(TerrainErrorKind::InvalidRun)},
      {"1159 bytes", thumbnail_of(testkit::encode_rle_runs(zeros)),
       LegacyTerrainError::of(TerrainErrorKind::ThumbnailLength)},
      {"decoded size", testkit::thumbnail_block(testkit::encode_rle_runs(zeros), 1159),
       LegacyTerrainError::of(TerrainErrorKind::ThumbnailLength)},
      {"three bytes", {1, 2, 3}, LegacyTerrainError::from({0, 4, 3})},
      {"six bytes", {1, 2, 3, 4, 5, 6}, LegacyTerrainError::from({4, 4, 2})},
      {"missing repeat byte", thumbnail_of(dangling), LegacyTerrainError::from({dangling.size(), 1, 0})},
      {"short literal", thumbnail_of(short_literal),
       LegacyTerrainError::from({short_literal.size() - 1, 5, 1})},
  };
  for (const Case& c : cases) {
    LevelPayloadSpec spec;
    spec.thumbnail = c.block;
    EXPECT_EQ(error_of(testkit::write_level_payload(spec)), c.expected)
        << c.name << ": " << error_of(testkit::write_level_payload(spec)).debug_string();
  }
}

TEST(LevelPayload, BlockLengthAboveLimitIsSize) {
  auto bytes = testkit::write_level_payload({});
  // The bytes read as 0x00040001, one above 262,144. Size is expected and not a truncation, so the
  // limit is tested before the length is compared with the bytes left.
  bytes[26 + 2] = 0x01;  // block length field at offset 28: 262,145
  bytes[26 + 2 + 1] = 0x00;
  bytes[26 + 2 + 2] = 0x04;
  bytes[26 + 2 + 3] = 0x00;
  EXPECT_EQ(error_of(bytes).kind, TerrainErrorKind::Size);
}

TEST(LevelPayload, ReaderNeverLooksPastTheWindow) {
  // A thumbnail block that crosses the 262,144-byte window is truncated even though the input goes on.
  auto bytes = testkit::write_level_payload({});
  const std::size_t block_at = 32;
  // 262,124 is within the block limit, but starting at offset 32 the block would end at 262,156,
  // 12 bytes past the window.
  const std::uint32_t block = 262144 - 20;
  for (std::size_t i = 0; i < 4; ++i) bytes[28 + i] = static_cast<std::uint8_t>(block >> (8 * i));
  // The input itself is now long enough for the block, so the window alone causes the refusal,
  // with 262,144 - 32 = 262,112 bytes remaining.
  bytes.resize(300000, 0);
  EXPECT_EQ(error_of(bytes), LegacyTerrainError::from({block_at, block, 262144 - block_at}));
}

TEST(LevelPayload, TrailingByteIsHandedBackOrRefused) {
  auto bytes = testkit::write_level_payload({});
  bytes.push_back(0x42);
  const auto parsed = parse_level_payload(bytes);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->rest.size(), 1u);
  EXPECT_EQ(parsed->rest[0], 0x42);
  const auto whole = read_level_payload(bytes);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().kind, TerrainErrorKind::TrailingBytes);
  EXPECT_EQ(whole.error().message(), "invalid or unsupported legacy terrain import: TrailingBytes");
}

TEST(RleThumbnail, RepeatedByteRun) {
  // A repeat with the largest count, 127, of the byte 0x00.
  std::vector<std::uint8_t> runs = {0xFF, 0x00};
  // Fill the remaining 1,033 bytes with literal runs of 0xAA.
  std::size_t left = 1160 - 127;
  // The count has seven bits, so a run holds at most 127 bytes: 1,033 bytes take eight full runs
  // and one of 17.
  while (left > 0) {
    const std::size_t n = std::min<std::size_t>(left, 127);
    runs.push_back(static_cast<std::uint8_t>(n));
    runs.insert(runs.end(), n, 0xAA);
    left -= n;
  }
  LevelPayloadSpec spec;
  spec.thumbnail = testkit::thumbnail_block(runs);
  const auto bytes = testkit::write_level_payload(spec);
  const auto record = read_level_payload(bytes);
  ASSERT_TRUE(record);
  const auto decoded = decode_rle_thumbnail(std::get<SeededThumbnail>(record->graphic).thumbnail.runs);
  EXPECT_TRUE(std::all_of(decoded.begin(), decoded.begin() + 127, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(decoded.begin() + 127, decoded.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

TEST(RleThumbnail, WriterRoundTrip) {
  std::vector<std::uint8_t> pixels(1160);
  // Seven changing bytes alternate with 14 zeros, which gives the encoder both literal and repeat
  // material. Indexes 21 to 27 keep their own value and 28 to 41 become zero; values above 255
  // wrap in the cast.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>((i / 7) % 3 == 0 ? i : 0);
  LevelPayloadSpec spec;
  spec.thumbnail = testkit::thumbnail_block(testkit::encode_rle_runs(pixels));
  const auto bytes = testkit::write_level_payload(spec);
  const auto record = read_level_payload(bytes);
  ASSERT_TRUE(record);
  const auto decoded = decode_rle_thumbnail(std::get<SeededThumbnail>(record->graphic).thumbnail.runs);
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), pixels.begin()));
}

std::vector<std::vector<std::uint8_t>> payloads(std::size_t count) {
  std::vector<std::vector<std::uint8_t>> out;
  for (std::size_t i = 0; i < count; ++i) {
    LevelPayloadSpec spec;
    // The index serves as a marker, so the container test can tell that records come back in file
    // order.
    spec.generator_words[0] = static_cast<std::uint32_t>(i);
    out.push_back(testkit::write_level_payload(spec));
  }
  return out;
}

TEST(LegacyTerrain, ReadsFiveRecords) {
  const auto bytes = testkit::write_legacy_terrain(payloads(5));
  const auto records = parse_legacy_terrain(bytes);
  ASSERT_TRUE(records) << records.error().message();
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ((*records)[i].generator_words[0], i);
}

TEST(LegacyTerrain, SizeLimitComesBeforeTheSignature) {
  // No five records can fill 1,310,726 bytes, so the largest accepted input gets past the size rule
  // and is refused by its first record instead.
  std::vector<std::uint8_t> big(1310727, 0);
  // The limit of 1,310,726 is five windows of 262,144 plus a 6-byte header. An all-zero input has
  // a wrong signature too, and Size has to win.
  EXPECT_EQ(parse_legacy_terrain(big).error().kind, TerrainErrorKind::Size);
  big.pop_back();
  const std::uint32_t size = 1310726;
  // The signature 340 is 0x0154, stored low byte first. The four bytes after it hold the length of
  // the whole input and must match it.
  big[0] = 340 & 0xFF;
  big[1] = 340 >> 8;
  for (std::size_t i = 0; i < 4; ++i) big[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  // Records start at 6. The zeros before the flag are valid modes, words and empty names, so the
  // flag is the first value to fail.
  big[6 + 25] = 7;  // the first record's graphic flag
  EXPECT_EQ(parse_legacy_terrain(big).error(),
            LegacyTerrainError::of(TerrainErrorKind::UnsupportedMaskFlag, 7));
}

TEST(LegacyTerrain, InvalidContainers) {
  auto wrong_signature = testkit::write_legacy_terrain(payloads(5));
  wrong_signature[0] = 0x55;
  auto wrong_size = testkit::write_legacy_terrain(payloads(5));
  // Flipping the lowest bit puts the stated size off by one.
  wrong_size[2] ^= 1;
  auto six = testkit::write_legacy_terrain(payloads(6));
  const auto four = testkit::write_legacy_terrain(payloads(4));
  EXPECT_EQ(parse_legacy_terrain(wrong_signature).error().kind, TerrainErrorKind::StartHeader);
  EXPECT_EQ(parse_legacy_terrain(wrong_size).error().kind, TerrainErrorKind::StartHeader);
  EXPECT_EQ(parse_legacy_terrain(six).error().kind, TerrainErrorKind::TrailingBytes);
  // The fifth record finds no bytes left. Its offset is 0 because it counts from the start of that
  // record, not of the file.
  EXPECT_EQ(parse_legacy_terrain(four).error(), LegacyTerrainError::from({0, 1, 0}));
  EXPECT_EQ(parse_legacy_terrain(std::vector<std::uint8_t>{0x54}).error(),
            LegacyTerrainError::from({0, 2, 1}));
  EXPECT_EQ(parse_legacy_terrain(std::vector<std::uint8_t>{0x54, 0x01, 9}).error(),
            LegacyTerrainError::from({2, 4, 1}));
}

TEST(LegacyTerrainError, DebugForms) {
  LegacyTerrainError dimensions = LegacyTerrainError::of(TerrainErrorKind::UnsupportedDimensions);
  dimensions.width = 1920;
  dimensions.height = 697;
  EXPECT_EQ(dimensions.debug_string(), "UnsupportedDimensions { width: 1920, height: 697 }");
  EXPECT_EQ(LegacyTerrainError::of(TerrainErrorKind::UnsupportedMode, 3).debug_string(),
            "UnsupportedMode(3)");
  EXPECT_EQ(LegacyTerrainError::from({1, 1, 0}).message(),
            "invalid or unsupported legacy terrain import: Truncated(Truncated { offset: 1, requested: 1, "
            "remaining: 0 })");
}

TEST(MonoBmp, TopDownOneByOne) {
  testkit::MonoBmpSpec spec;
  // A negative height means the rows are stored top down; the parser returns the height as
  // positive and sets top_down.
  spec.height = -1;
  spec.pixels = {0x80};
  const auto bytes = testkit::write_mono_bmp(spec);
  // 14 + 40 header bytes, two palette entries of 4 bytes and one row padded to 4 bytes.
  ASSERT_EQ(bytes.size(), 66u);
  const auto bmp = parse_mono_bmp(bytes);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->stride, 4u);
  EXPECT_EQ(bmp->width, 1u);
  EXPECT_EQ(bmp->height, 1u);
  EXPECT_TRUE(bmp->top_down);
  EXPECT_EQ(bmp->pixels[0], 0x80);
  // The palette is indexed by byte, so 4 is the first byte of the second entry.
  EXPECT_EQ(bmp->palette[4], 255);
}

TEST(MonoBmp, LargestDimensionsPassAndImageSizeMayBeZero) {
  testkit::MonoBmpSpec spec;
  spec.width = 8192;
  // A row takes 8,192 / 8 = 1,024 bytes, already a multiple of 4, and the whole file stays near 8
  // MiB, below the 16 MiB limit.
  spec.height = -8192;
  spec.fill_image_size = false;
  const auto bytes = testkit::write_mono_bmp(spec);
  const auto bmp = parse_mono_bmp(bytes);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->stride, 1024u);
  EXPECT_EQ(bmp->height, 8192u);
}

TEST(MonoBmp, InvalidFiles) {
  const auto valid = testkit::write_mono_bmp({});
  auto patched = [&](std::size_t offset, std::uint8_t value) {
    auto bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  testkit::MonoBmpSpec wide;
  wide.width = 8193;
  testkit::MonoBmpSpec flat;
  flat.height = 0;
  auto extra = valid;
  extra.push_back(0);
  // The stated file size has to grow with the extra byte; otherwise the header check would refuse
  // the file before the pixel boundary is looked at.
  extra[2] = static_cast<std::uint8_t>(extra.size());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    MonoBmpError::Kind expected;
  };
  // Pixels begin at 62, so 61 bytes is one short of a full header, and a pixel offset of 61 points
  // into the palette. A stated image size may be zero, but a wrong one such as 8 is refused.
  const std::vector<Case> cases = {
      {"oversized", std::vector<std::uint8_t>(16 * 1024 * 1024 + 1, 0), MonoBmpError::Kind::Size},
      {"short", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 61), MonoBmpError::Kind::Header},
      {"signature", patched(0, 'X'), MonoBmpError::Kind::Header},
      {"file size", patched(2, 99), MonoBmpError::Kind::Header},
      {"reserved", patched(6, 1), MonoBmpError::Kind::Header},
      {"info header", patched(14, 12), MonoBmpError::Kind::UnsupportedProfile},
      {"planes", patched(26, 2), MonoBmpError::Kind::UnsupportedProfile},
      {"depth", patched(28, 8), MonoBmpError::Kind::UnsupportedProfile},
      {"compression", patched(30, 1), MonoBmpError::Kind::UnsupportedProfile},
      {"colours used", patched(46, 3), MonoBmpError::Kind::UnsupportedProfile},
      {"important colours", patched(50, 3), MonoBmpError::Kind::UnsupportedProfile},
      {"width 8193", testkit::write_mono_bmp(wide), MonoBmpError::Kind::Dimensions},
      {"height 0", testkit::write_mono_bmp(flat), MonoBmpError::Kind::Dimensions},
      {"pixel offset", patched(10, 61), MonoBmpError::Kind::PixelBoundary},
      {"image size", patched(34, 8), MonoBmpError::Kind::PixelBoundary},
      {"extra byte", extra, MonoBmpError::Kind::PixelBoundary},
  };
  for (const Case& c : cases) {
    const auto result = parse_mono_bmp(c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.expected) << c.name;
  }
  EXPECT_EQ(MonoBmpError{MonoBmpError::Kind::PixelBoundary}.message(),
            "invalid or unsupported mono BMP: PixelBoundary");
}

}  // namespace
}  // namespace zk::formats
