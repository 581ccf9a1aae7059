// IMG records: both depths with and without a palette, the refusals in their order, and the accessors.
#include "zk/formats/img.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/img_writer.h"

namespace zk::formats {
namespace {

using testkit::ImgSpec;
using testkit::write_img;
using Kind = ImgError::Kind;

// With an empty name this is nine bytes: signature, little-endian length and the name's
// terminating zero. The declared length is written as given and not checked against what the
// caller appends, so tests can make the two disagree.
std::vector<std::uint8_t> header(std::uint32_t declared, std::string_view name = "") {
  zk::base::ByteWriter out;
  out.text("IMG\x1A").u32_le(declared).text(name).u8(0);
  return std::move(out).take();
}

TEST(ImgRecord, EightBitWithPaletteRoundTrips) {
  ImgSpec spec;
  spec.name = "soil";
  spec.has_palette = true;
  spec.palette = {10, 20, 30, 40, 50, 60};
  spec.width = 3;
  spec.height = 2;
  spec.pixels = {0, 1, 2, 2, 1, 0};
  // The record holds views into these bytes, so they are kept in a named vector for as long as the
  // record is used.
  const auto bytes = write_img(spec);
  const auto record = read_img_exact(bytes);
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(std::string(record->name.begin(), record->name.end()), "soil");
  // 0x8000 flags the palette and the low bits give the depth, 8.
  EXPECT_EQ(record->depth_field, 0x8008);
  EXPECT_TRUE(record->eight_bits);
  ASSERT_TRUE(record->palette);
  // Counts colours of three bytes: six palette bytes make 2.
  EXPECT_EQ(record->palette_count, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(record->palette->begin(), record->palette->end()), spec.palette);
  EXPECT_EQ(record->row_bytes, 3u);
  EXPECT_EQ(img_pixel_at(*record, 1, 0), 1);
  // Column 0 of row 1 is pixels[1 * 3 + 0], which is 2.
  EXPECT_EQ(img_pixel_at(*record, 0, 1), 2);
  // Column 3 is past the width. Index 3 does exist in the pixel data, but it belongs to the next
  // row, so each coordinate needs its own bound.
  EXPECT_EQ(img_pixel_at(*record, 3, 0), std::nullopt);
  EXPECT_EQ(img_pixel_at(*record, 0, 2), std::nullopt);
  EXPECT_EQ(img_bit_at(*record, 0, 0), std::nullopt);
}

TEST(ImgRecord, EightBitWithoutPaletteHasNoPaletteView) {
  ImgSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.pixels = {7, 9};
  const auto record_bytes = write_img(spec);
  const auto record = read_img_exact(record_bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->depth_field, 8);
  // No palette means an absent view, not an empty one.
  EXPECT_FALSE(record->palette);
  EXPECT_EQ(record->palette_count, 0);
  EXPECT_EQ(img_pixel_at(*record, 1, 0), 9);
}

TEST(ImgRecord, OneBitRowsAndBitOrder) {
  // Nine pixels a row take two bytes; pixel 8 is bit 0 of the second byte.
  ImgSpec spec;
  spec.eight_bits = false;
  spec.width = 9;
  spec.height = 2;
  // Two bytes for each row, lowest bit leftmost: 0b101 sets pixels 0 and 2 of row 0, and
  // 0b1000'0000 sets pixel 7 of row 1.
  spec.pixels = {0b0000'0101, 0b0000'0001, 0b1000'0000, 0b0000'0000};
  const auto record_bytes = write_img(spec);
  const auto record = read_img_exact(record_bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->depth_field, 1);
  EXPECT_EQ(record->row_bytes, 2u);
  EXPECT_EQ(record->pixels.size(), 4u);
  EXPECT_EQ(img_bit_at(*record, 0, 0), 1);
  EXPECT_EQ(img_bit_at(*record, 1, 0), 0);
  EXPECT_EQ(img_bit_at(*record, 2, 0), 1);
  EXPECT_EQ(img_bit_at(*record, 8, 0), 1);
  EXPECT_EQ(img_bit_at(*record, 7, 1), 1);
  EXPECT_EQ(img_bit_at(*record, 8, 1), 0);
  // The second byte still has seven unused bits, but the width of 9 is the limit, not the row's
  // byte count.
  EXPECT_EQ(img_bit_at(*record, 9, 0), std::nullopt);
  // Each accessor serves one depth: asking a one-bit record for a pixel byte gives nullopt, just
  // as asking an eight-bit record for a bit does.
  EXPECT_EQ(img_pixel_at(*record, 0, 0), std::nullopt);
  const auto row = img_row_bytes(*record, 1);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->size(), 2u);
  EXPECT_EQ((*row)[0], 0b1000'0000);
}

TEST(ImgRecord, OneBitWithPalette) {
  ImgSpec spec;
  spec.eight_bits = false;
  spec.has_palette = true;
  spec.palette = {0, 0, 0, 255, 255, 255};
  spec.width = 16;
  spec.height = 1;
  spec.pixels = {0xFF, 0x00};
  const auto record_bytes = write_img(spec);
  const auto record = read_img_exact(record_bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->depth_field, 0x8001);
  EXPECT_EQ(record->palette_count, 2);
  // Pixels 7 and 8 lie on either side of the byte boundary; 16 pixels fill the two bytes with no
  // padding.
  EXPECT_EQ(img_bit_at(*record, 7, 0), 1);
  EXPECT_EQ(img_bit_at(*record, 8, 0), 0);
}

TEST(ImgRecord, PackBitsMatchesTheReader) {
  // Ten values cross a byte boundary. With the lowest bit first, the first eight pack to 0x59 and
  // the last two land in bits 0 and 1 of the second byte. A packer using the opposite order would
  // fail here.
  const std::vector<std::uint8_t> values = {1, 0, 0, 1, 1, 0, 1, 0, 1, 1};
  ImgSpec spec;
  spec.eight_bits = false;
  spec.width = 10;
  spec.height = 1;
  spec.pixels = testkit::pack_img_bits(10, 1, values);
  const auto record_bytes = write_img(spec);
  const auto record = read_img_exact(record_bytes);
  ASSERT_TRUE(record);
  for (std::size_t x = 0; x < values.size(); ++x) EXPECT_EQ(img_bit_at(*record, x, 0), values[x]) << x;
}

TEST(ImgRecord, TrailingBytesComeBackFromTheParseAndAreRefusedWhole) {
  auto bytes = testkit::write_sample_img8(2, 2, 3);
  const std::size_t record_length = bytes.size();
  bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});
  const auto parsed = parse_img_record(bytes);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->trailing.size(), 3u);
  EXPECT_EQ(parsed->trailing[0], 0xAA);
  EXPECT_EQ(parsed->record.pixels.size(), 4u);
  // The four pixels end exactly where the appended bytes begin, and the pointers show that the
  // record refers to the input instead of a copy.
  EXPECT_EQ(parsed->record.pixels.data() + 4, bytes.data() + record_length);
  EXPECT_EQ(read_img_exact(bytes).error(), ImgError::of(Kind::TrailingBytes, 3));
}

TEST(ImgRecord, NameLengthLimit) {
  ImgSpec spec;
  spec.name = std::string(127, 'n');
  spec.width = 1;
  spec.height = 1;
  const auto longest_bytes = write_img(spec);
  const auto longest = read_img_exact(longest_bytes);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->name.size(), 127u);

  // 127 characters are the most a name may have. One more gives the same error kind as a missing
  // terminator.
  spec.name = std::string(128, 'n');
  EXPECT_EQ(read_img_exact(write_img(spec)).error(), ImgError::of(Kind::UnterminatedOrExcessiveName));
}

TEST(ImgRecord, PaletteCountLimit) {
  ImgSpec spec;
  spec.has_palette = true;
  spec.palette.assign(3 * 255, 1);
  spec.width = 1;
  spec.height = 1;
  const auto largest_bytes = write_img(spec);
  const auto largest = read_img_exact(largest_bytes);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->palette_count, 255);

  spec.palette.assign(3 * 256, 1);
  // The written bytes are gone after this statement, which does no harm because the refusal is all
  // that is looked at.
  const auto refused = read_img_exact(write_img(spec));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ImgError::of(Kind::ExcessivePaletteCount, 256));
  EXPECT_EQ(refused.error().message(), "invalid or unsupported IMG record: ExcessivePaletteCount(256)");
}

TEST(ImgRecord, FifteenByteDeclaredLengthReachesTheDimensions) {
  // Empty name, depth 1, no palette, then the two dimensions end the 15 bytes.
  auto zero = header(15);
  zk::base::ByteWriter tail;
  // Depth 1, width 0, height 5. With the nine header bytes that makes 9 + 2 + 2 + 2 = 15, the
  // shortest declared length that gets past the length check.
  tail.u16_le(1).u16_le(0).u16_le(5);
  zero.insert(zero.end(), tail.bytes().begin(), tail.bytes().end());
  ASSERT_EQ(zero.size(), 15u);
  EXPECT_EQ(read_img_exact(zero).error(), ImgError::of(Kind::ZeroDimension));

  auto sized = zero;
  // Byte 11 is the low byte of the width, after nine header bytes and two of depth. One pixel
  // needs one byte in each of 5 rows, so 15 + 5 = 20 is expected.
  sized[11] = 1;  // width 1, height 5: five row bytes are missing from the declared length
  EXPECT_EQ(read_img_exact(sized).error(), ImgError::length_mismatch(15, 20));

  auto fourteen = zero;
  // Byte 4 is the low byte of the declared length. All 15 bytes are present, so the refusal is
  // about the declared value and not about missing data.
  fourteen[4] = 14;
  EXPECT_EQ(read_img_exact(fourteen).error(), ImgError::of(Kind::InvalidDeclaredLength, 14));
}

TEST(ImgRecord, OversizedInputIsRefusedBeforeParsing) {
  // All zeros, so the signature is wrong as well; getting RecordTooLarge shows that the size is
  // checked first.
  std::vector<std::uint8_t> huge(kMaxImgRecordBytes + 1, 0);
  EXPECT_EQ(read_img_exact(huge).error(), ImgError::of(Kind::RecordTooLarge, kMaxImgRecordBytes + 1));
}

TEST(ImgRecord, Refusals) {
  const auto good = testkit::write_sample_img8(3, 2, 4);
  // Each change works on its own copy of the good record. The byte positions used below depend on
  // the sample's layout: length at 4 to 7, depth at 15 and 16.
  const auto with = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ImgError error;
    // Null where comparing the error value is enough.
    const char* message;
  };
  // ImgError::from takes offset, requested and remaining. Six bytes, for instance, hold the
  // signature and two bytes of the length, giving {4, 4, 2}.
  const Case cases[] = {
      {"three bytes",
       {'I', 'M', 'G'},
       ImgError::from({0, 4, 3}),
       "invalid or unsupported IMG record: Truncated(Truncated { offset: 0, requested: 4, remaining: 3 })"},
      {"signature", with([](auto& b) { b[3] = 0x1B; }), ImgError::of(Kind::WrongSignature),
       "invalid or unsupported IMG record: WrongSignature"},
      {"six bytes", {'I', 'M', 'G', 0x1A, 1, 2}, ImgError::from({4, 4, 2}), nullptr},
      {"declared over 64 MiB", with([](auto& b) {
         // The length is little-endian, so byte 7 is the highest: 0x04000001 is one more than 64
         // MiB.
         b[7] = 0x04;
         b[4] = 1;
       }),
       ImgError::of(Kind::RecordTooLarge, 0x04000001),
       "invalid or unsupported IMG record: RecordTooLarge(67108865)"},
      {"declared 14", with([](auto& b) { b[4] = 14; }), ImgError::of(Kind::InvalidDeclaredLength, 14),
       "invalid or unsupported IMG record: InvalidDeclaredLength(14)"},
      {"shorter than declared", std::vector<std::uint8_t>(good.begin(), good.end() - 2),
       ImgError::from({8, good.size() - 8, good.size() - 10}), nullptr},
      {"depth 4", with([](auto& b) {
         b[15] = 4;
         b[16] = 0;
       }),
       ImgError::of(Kind::UnsupportedDepthField, 4),
       "invalid or unsupported IMG record: UnsupportedDepthField(4)"},
      {"depth 0x4008", with([](auto& b) { b[16] = 0x40; }), ImgError::of(Kind::UnsupportedDepthField, 0x4008),
       nullptr},
      {"declared longer than the fields", with([](auto& b) {
         // The added byte is also declared, so it lies inside the record and counts as a length
         // mismatch, not as trailing data.
         b.push_back(0);
         b[4] = static_cast<std::uint8_t>(b.size());
       }),
       ImgError::length_mismatch(good.size() + 1, good.size()), nullptr},
  };
  for (const auto& c : cases) {
    const auto result = read_img_exact(c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().message();
    if (c.message != nullptr) {
      EXPECT_EQ(result.error().message(), c.message) << c.what;
    }
  }
}

TEST(ImgRecord, LengthMismatchMessage) {
  EXPECT_EQ(ImgError::length_mismatch(40, 52).message(),
            "invalid or unsupported IMG record: LengthMismatch { declared: 40, expected: 52 }");
}

TEST(ImgRecord, TruncatedInsideTheDeclaredLength) {
  // The declared length ends inside the palette: the cursor sees only the declared bytes.
  auto bytes = header(20);
  zk::base::ByteWriter rest;
  // The palette starts at 9 + 2 + 2 = 13 and needs 3 * 3 = 9 bytes. The buffer does hold them, up
  // to byte 22, but the declared 20 leaves 7.
  rest.u16_le(0x8008).u16_le(3).zeros(9);
  bytes.insert(bytes.end(), rest.bytes().begin(), rest.bytes().end());
  const auto result = parse_img_record(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ImgError::from({13, 9, 7}));
}

TEST(ImgRecord, AccessorsRefuseBrokenRecords) {
  const auto bytes = testkit::write_sample_img8(4, 4, 3);
  const auto record = read_img_exact(bytes);
  ASSERT_TRUE(record);
  ImgRecord broken = *record;
  // One byte short of 4 * 4 = 16. Row 0 is still complete, yet it is refused: the accessors check
  // the whole record before they look at one row.
  broken.pixels = broken.pixels.first(15);
  EXPECT_EQ(img_row_bytes(broken, 0), std::nullopt);
  EXPECT_EQ(img_pixel_at(broken, 0, 0), std::nullopt);
  broken = *record;
  // Two bytes cannot be a row of four eight-bit pixels, so the stored row size is checked against
  // width and depth before it is used.
  broken.row_bytes = 2;
  EXPECT_EQ(img_row_bytes(broken, 0), std::nullopt);
  broken = *record;
  broken.depth_field = 8;  // says no palette while one is present
  EXPECT_EQ(img_row_bytes(broken, 0), std::nullopt);
  // The unaltered record still gives its last row, so the refusals above come from the changed
  // fields.
  EXPECT_TRUE(img_row_bytes(*record, 3));
  EXPECT_EQ(img_row_bytes(*record, 4), std::nullopt);
}

}  // namespace
}  // namespace zk::formats
