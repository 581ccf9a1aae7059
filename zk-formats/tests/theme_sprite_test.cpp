// Ordinary theme sprites (profiles 3 and 4) and plain theme sprites.
#include "zk/formats/theme_sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/spr_writer.h"

namespace zk::formats {
namespace {

using OKind = OrdinaryThemeSprError::Kind;
using PKind = PlainThemeSprError::Kind;
using testkit::SprFrameImage;

SprFrameImage frame_of(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> pixels) {
  SprFrameImage image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  return image;
}

// Entry k serves pixel value k + 1, because pixel 0 stays 0. A value v therefore becomes base + v
// - 1, and base 1 leaves values as they are. The cast would wrap sums above 255; the largest here
// is 100 + 79 = 179.
std::vector<std::uint8_t> identity_plus(std::size_t count, std::uint8_t base) {
  std::vector<std::uint8_t> mapping(count);
  for (std::size_t k = 0; k < count; ++k) mapping[k] = static_cast<std::uint8_t>(base + k);
  return mapping;
}

TEST(OrdinaryThemeSprite, FiveWideFrameKeepsItsTailColour) {
  // Two rows of five: the first four bytes of each row are remapped, the fifth is a global tail colour.
  const std::vector<SprFrameImage> frames = {frame_of(5, 2, {1, 2, 0, 3, 200, 4, 5, 6, 7, 201})};
  const auto bytes = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 10, 10, 0, frames));
  const auto sprite = parse_theme_spr(bytes, SprProfile::Theme80);
  ASSERT_TRUE(sprite) << sprite.error().message();
  const auto mapping = identity_plus(80, 100);  // value v -> 99 + v
  const auto decoded = decode_ordinary_theme_sprite(*sprite, mapping);
  ASSERT_TRUE(decoded) << decoded.error().message();
  // Value 200 lies far above the 80 mapped colours, yet decoding succeeds, since the column past
  // the last whole group of four is copied and not looked up. In the other columns 3 becomes 102
  // and 7 becomes 106.
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{100, 101, 0, 102, 200, 103, 104, 105, 106, 201}));
  const auto view = spr_phase_frame_rect(*decoded, 0);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->pixels.size(), 10u);
  EXPECT_EQ(view->selection.width, 5);
  EXPECT_EQ(view->pixels[4], 200);
}

TEST(OrdinaryThemeSprite, WorkTotalCountsWholeGroupsOfFour) {
  // Five overlapping frames 4,099 wide: each adds 4,096 × 1,000 to the work, and the fifth passes 16 MiB.
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme32, 4, 4, 0, {});
  spec.blob.assign(4099 * 1000, 0);
  // All five frames start at byte 0 of one shared blob, so the limit counts work per frame and not
  // blob size: 5 × 4,096,000 = 20,480,000, while four frames come to 16,384,000 and pass. The 4 by
  // 4 header size doesn't bound the frames.
  spec.frames.assign(5, {0, 0, 0, 4099, 1000});
  const auto bytes = testkit::write_spr(spec);
  const auto refused = parse_theme_spr(bytes, SprProfile::Theme32);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error().message(),
      "invalid or unsupported ordinary theme SPR: WorkLimitExceeded { bytes: 20480000, maximum: 16777216 }");
  spec.frames.resize(4);
  const auto four = testkit::write_spr(spec);
  EXPECT_TRUE(parse_theme_spr(four, SprProfile::Theme32));
}

TEST(OrdinaryThemeSprite, NarrowAndEmptyFrames) {
  const std::vector<SprFrameImage> narrow = {frame_of(3, 1, {1, 2, 3})};
  const auto narrow_bytes = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, narrow));
  const auto refused = parse_theme_spr(narrow_bytes, SprProfile::Theme80);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "invalid or unsupported ordinary theme SPR: UnsafeNarrowFrame { frame: 0, width: 3 }");

  // A width of 3 is accepted here because the height is 0. That frame takes no blob bytes, so the
  // output is just the second frame's row: 0 stays 0 and 1, 2, 3 become 10, 11, 12.
  const std::vector<SprFrameImage> flat = {frame_of(3, 0, {}), frame_of(4, 1, {0, 1, 2, 3})};
  const auto flat_bytes = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, flat));
  const auto sprite = parse_theme_spr(flat_bytes, SprProfile::Theme80);
  ASSERT_TRUE(sprite) << sprite.error().message();
  const auto decoded = decode_ordinary_theme_sprite(*sprite, identity_plus(80, 10));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{0, 10, 11, 12}));
}

TEST(OrdinaryThemeSprite, UnmappedValuesAndProfiles) {
  // 32 is the highest value a Theme32 sprite maps and 33 the first beyond it. Parsing accepts the
  // sprite because pixel values are examined in decoding, which reports the offset of the bad one,
  // 2.
  const std::vector<SprFrameImage> frames = {frame_of(4, 1, {0, 32, 33, 1})};
  const auto bytes = testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme32, 4, 4, 0, frames));
  const auto sprite = parse_theme_spr(bytes, SprProfile::Theme32);
  ASSERT_TRUE(sprite);
  const auto refused = decode_ordinary_theme_sprite(*sprite, identity_plus(32, 1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "invalid or unsupported ordinary theme SPR: UnmappedIndex { frame: 0, offset: 2, index: 33, "
            "maximum: 32 }");
  const auto short_mapping = decode_ordinary_theme_sprite(*sprite, identity_plus(31, 1));
  ASSERT_FALSE(short_mapping);
  EXPECT_EQ(short_mapping.error().message(),
            "invalid or unsupported ordinary theme SPR: MissingProfileMapping { index: 32 }");

  // With no bytes at all, the profile is still what gets reported, so the profile check comes
  // before the first read.
  const auto packed = parse_theme_spr({}, SprProfile::Packed32);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().message(), "invalid or unsupported ordinary theme SPR: UnsupportedProfile(2)");
  // The profile isn't detected from the data: the same bytes parse as Theme32 and fail as Theme80,
  // because the file's palette count has to match the profile the caller names.
  const auto wrong = parse_theme_spr(bytes, SprProfile::Theme80);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(),
            "invalid or unsupported ordinary theme SPR: Envelope(UnsupportedPaletteCount(32))");
}

TEST(OrdinaryThemeSprite, OverlappingFramesAreRemappedOnce) {
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, {});
  spec.blob = {1, 2, 3, 4, 5, 6};
  // The frames cover bytes 0 to 3 and 2 to 5, so bytes 2 and 3 belong to both. Remapping frame by
  // frame in place would send 3 to 52 and then on to 101; the expected result keeps 52.
  spec.frames = {{0, 0, 0, 4, 1}, {2, 0, 0, 4, 1}};
  const auto bytes = testkit::write_spr(spec);
  const auto sprite = parse_theme_spr(bytes, SprProfile::Theme80);
  ASSERT_TRUE(sprite);
  const auto decoded = decode_ordinary_theme_sprite(*sprite, identity_plus(80, 50));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{50, 51, 52, 53, 54, 55}));
}

TEST(OrdinaryThemeSprite, FrameRefusals) {
  struct Case {
    const char* what;
    SprFrame frame;
    const char* message;
  };
  // Frame fields run location, x0, y0, x1, y1. Width is x1 - x0, so 4 and 0 give -4. The second
  // frame needs 4 × 2 = 8 bytes from offset 4, which ends at 12 in a blob of 8.
  const Case cases[] = {
      {"negative width",
       {0, 4, 0, 0, 1},
       "invalid or unsupported ordinary theme SPR: NegativeExtent { frame: 0, width: -4, height: 1 }"},
      {"outside the blob",
       {4, 0, 0, 4, 2},
       "invalid or unsupported ordinary theme SPR: FrameOutsideBlob { frame: 0, offset: 4, bytes: 8, "
       "blob_bytes: 8 }"},
  };
  for (const auto& c : cases) {
    testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, {});
    spec.blob.assign(8, 1);
    spec.frames = {{c.frame.location, c.frame.x0, c.frame.y0, c.frame.x1, c.frame.y1}};
    const auto bytes = testkit::write_spr(spec);
    const auto result = parse_theme_spr(bytes, SprProfile::Theme80);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().message(), c.message) << c.what;
  }
  // A sprite without frames still parses and decodes. It fails when a frame is selected, with the
  // selection's error wrapped in the sprite error.
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, {});
  spec.blob.assign(8, 1);
  const auto bytes = testkit::write_spr(spec);
  const auto sprite = parse_theme_spr(bytes, SprProfile::Theme80);
  ASSERT_TRUE(sprite);
  const auto decoded = decode_ordinary_theme_sprite(*sprite, identity_plus(80, 1));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, spec.blob);  // bytes no frame covers keep their stored values
  EXPECT_EQ(spr_phase_frame_rect(*decoded, 0).error().message(),
            "invalid or unsupported ordinary theme SPR: Selection(NoFrames)");
}

TEST(PlainThemeSprite, ReadsFramesOneAfterAnother) {
  // The frames take 8, 5 and 0 pixel bytes in list order, so the second starts where the first
  // ends. The last is narrower than four but has no rows, so it passes.
  const std::vector<SprFrameImage> frames = {frame_of(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}),
                                             frame_of(5, 1, {9, 9, 9, 9, 9}), frame_of(2, 0, {})};
  const auto bytes = testkit::write_plain_theme_spr(7, 20, 10, 1, frames);
  const auto sprite = read_plain_theme_spr(bytes);
  ASSERT_TRUE(sprite) << sprite.error().message();
  EXPECT_EQ(sprite->palette_count, 7);
  EXPECT_EQ(sprite->palette.size(), 21u);
  EXPECT_EQ(sprite->frame_count, 3);
  EXPECT_EQ(sprite->width, 20);
  EXPECT_EQ(sprite->flags, 1);
  EXPECT_EQ(sprite->marker, 0x8008);
  const auto listed = plain_theme_frames(*sprite);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].pixels.size(), 8u);
  EXPECT_EQ(listed[0].pixels[7], 8);
  EXPECT_EQ(listed[1].pixels.size(), 5u);
  EXPECT_EQ(listed[1].pixels[0], 9);
  EXPECT_TRUE(listed[2].pixels.empty());
}

TEST(PlainThemeSprite, TrailingAndMismatchedLengths) {
  const std::vector<SprFrameImage> frames = {frame_of(4, 1, {1, 2, 3, 4})};
  auto bytes = testkit::write_plain_theme_spr(0, 4, 4, 0, frames);
  // Parsing keeps bytes beyond the declared length in `trailing` and succeeds, while
  // read_plain_theme_spr refuses them. A caller with more data behind the sprite needs the parse
  // form.
  auto after = bytes;
  after.push_back(0);
  const auto parsed = parse_plain_theme_spr(after);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->trailing.size(), 1u);
  EXPECT_EQ(read_plain_theme_spr(after).error().message(),
            "invalid or unsupported plain theme SPR: TrailingBytes(1)");

  auto inside = after;
  // Byte 4 is the low byte of the declared length. Raising it takes the extra byte into the
  // record, so the failure becomes a pixel length mismatch. Changing one byte is enough because
  // the total stays below 256.
  inside[4] = static_cast<std::uint8_t>(inside.size());
  EXPECT_EQ(read_plain_theme_spr(inside).error().message(),
            "invalid or unsupported plain theme SPR: PixelLengthMismatch { declared: " +
                std::to_string(inside.size()) + ", expected: " + std::to_string(bytes.size()) + " }");

  auto shorter = bytes;
  shorter.pop_back();
  EXPECT_EQ(read_plain_theme_spr(shorter).error().message(),
            "invalid or unsupported plain theme SPR: Truncated(Truncated { offset: 0, requested: " +
                std::to_string(bytes.size()) + ", remaining: " + std::to_string(shorter.size()) + " })");
}

// The frame count is written separately from the frame list, so a header can claim 65,535 frames
// while none are stored.
std::vector<std::uint8_t> plain_with(std::uint16_t width, std::uint16_t height, std::uint16_t frame_count,
                                     std::vector<SprFrame> frames, std::size_t pixel_bytes) {
  testkit::SprSpec spec = testkit::theme_spr_spec(SprProfile::Theme80, width, height, 0, {});
  // The offset computed below assumes a one-letter name and no palette bytes. Changing either here
  // means changing kFrameCountAt, now 24, as well.
  spec.name = "p";
  spec.palette_count = 0;
  spec.frames.clear();
  for (const auto& f : frames) spec.frames.push_back({f.location, f.x0, f.y0, f.x1, f.y1});
  spec.blob.assign(pixel_bytes, 0);
  auto bytes = testkit::write_spr(spec);
  // After the header (8), the name "p" (2), marker and palette count (4): header word, flags, width,
  // height, then the frame count.
  constexpr std::size_t kFrameCountAt = 8 + 2 + 4 + 10;
  bytes[kFrameCountAt] = static_cast<std::uint8_t>(frame_count);
  bytes[kFrameCountAt + 1] = static_cast<std::uint8_t>(frame_count >> 8);
  return bytes;
}

TEST(PlainThemeSprite, Refusals) {
  const std::vector<SprFrame> none;
  std::vector<SprFrame> many(257, SprFrame{0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* debug;
  };
  // These edits are little-endian: 08 C0 gives marker 0xC008 = 49160, and 00 01 gives a palette
  // count of 256. A declared length of 7 is less than the eight-byte header.
  auto marker = plain_with(4, 4, 0, none, 0);
  marker[8 + 2] = 0x08;
  marker[8 + 3] = 0xC0;
  auto declared_seven = plain_with(4, 4, 0, none, 0);
  declared_seven[4] = 7;
  auto palette = plain_with(4, 4, 0, none, 0);
  palette[8 + 4] = 0;
  palette[8 + 5] = 1;
  testkit::SprSpec long_name = testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, {});
  long_name.name = std::string(32, 'x');
  // Sizes are refused before the pixel bytes are counted, which is why cases with an empty blob
  // reach the limit errors. 4096 × 1025 = 4,198,400 is over the 4,194,304 allowed per frame; 4096
  // × 1024 is exactly that, but five such frames make 20,971,520, over 16,777,216. A frame count
  // of 0xFFFF is read as signed, so it is negative instead of too large.
  const Case cases[] = {
      {"two bytes", {'S', 'P'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })"},
      {"signature", {'I', 'M', 'G', 0x1A, 8, 0, 0, 0}, "WrongSignature"},
      {"declared 7", declared_seven, "InvalidDeclaredLength(7)"},
      {"unsupported marker", marker, "UnsupportedMarker(49160)"},
      {"palette count 256", palette, "ExcessivePaletteCount(256)"},
      {"32-byte name", testkit::write_spr(long_name), "UnterminatedOrExcessiveName"},
      {"257 frames", plain_with(4, 4, 257, many, 0), "ExcessiveFrameCount(257)"},
      {"frame count 0xFFFF", plain_with(4, 4, 0xFFFF, none, 0), "NegativeFrameCount(-1)"},
      {"header width 4097", plain_with(4097, 4, 0, none, 0), "AxisLimit { frame: None }"},
      {"frame 4097 wide", plain_with(4, 4, 1, {{0, 0, 0, 4097, 0}}, 0), "AxisLimit { frame: Some(0) }"},
      {"negative frame", plain_with(4, 4, 2, {{0, 0, 0, 4, 1}, {0, 0, 5, 4, 1}}, 4),
       "NegativeExtent { frame: 1 }"},
      {"narrow frame", plain_with(4, 4, 1, {{0, 0, 0, 2, 1}}, 2), "UnsafeNarrowFrame { frame: 0, width: 2 }"},
      {"frame over 4 Mi pixels", plain_with(4, 4, 1, {{0, 0, 0, 4096, 1025}}, 0),
       "FramePixelLimit { frame: 0 }"},
      {"frames over 16 Mi pixels",
       plain_with(4, 4, 5, std::vector<SprFrame>(5, SprFrame{0, 0, 0, 4096, 1024}), 0), "TotalPixelLimit"},
  };
  for (const auto& c : cases) {
    const auto result = read_plain_theme_spr(c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().debug_string(), c.debug) << c.what;
    EXPECT_EQ(result.error().message(), std::string("invalid or unsupported plain theme SPR: ") + c.debug)
        << c.what;
  }
  std::vector<std::uint8_t> over(8, 0);
  // The length bytes 01 00 00 01 give 16,777,217. Just eight bytes are present, so the size is
  // refused before the record is read; otherwise the error would be a truncation.
  over = {'S', 'P', 'R', 0x1A, 1, 0, 0, 1};
  EXPECT_EQ(read_plain_theme_spr(over).error().debug_string(), "RecordTooLarge(16777217)");
}

}  // namespace
}  // namespace zk::formats
