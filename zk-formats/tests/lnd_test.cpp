// LND containers: well-formed ones of both sizes, the container's own refusals and embedded image
// failures with their index and offset.
#include "zk/formats/lnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::formats {
namespace {

using LndErrorKind = LndError::Kind;
using testkit::write_lnd;

TEST(LndLandscape, SmallContainerParses) {
  const testkit::LndSpec spec = testkit::small_lnd_spec();
  // The buffer is kept in a named variable because the parsed landscape's images point into it, so
  // it has to outlive `landscape`.
  const auto bytes = write_lnd(spec);
  const auto landscape = read_lnd_exact(bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();
  EXPECT_EQ(landscape->width, 1920u);
  EXPECT_EQ(landscape->height, 696u);
  EXPECT_EQ(landscape->roof_word, 1u);
  // Records are eight bytes each, so a count of 1 goes with 8 bytes in `records_a`.
  EXPECT_EQ(landscape->record_count_a, 1u);
  EXPECT_EQ(landscape->records_a.size(), 8u);
  EXPECT_EQ(landscape->record_count_b, 0u);
  EXPECT_EQ(landscape->declared_length, bytes.size());
  EXPECT_EQ(landscape->bytes.size(), bytes.size());
  EXPECT_EQ(std::string(landscape->text0.begin(), landscape->text0.end()), "theme");
  EXPECT_EQ(std::string(landscape->text1.begin(), landscape->text1.end()), "water");
  EXPECT_TRUE(landscape->images[0].eight_bits);
  EXPECT_EQ(landscape->images[1].width, 9);
  EXPECT_EQ(landscape->images[3].height, 3);
  // The images are views into the same buffer.
  EXPECT_GE(landscape->images[2].pixels.data(), bytes.data());
  EXPECT_LT(landscape->images[2].pixels.data(), bytes.data() + bytes.size());
}

TEST(LndLandscape, FullSizeContainerParses) {
  const auto bytes = write_lnd(testkit::full_size_lnd_spec());
  const auto landscape = read_lnd_exact(bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();
  EXPECT_EQ(landscape->images[0].width, 1920);
  EXPECT_EQ(landscape->images[0].height, 696);
  // Image 1 packs eight pixels into a byte: 1920 / 8 = 240 bytes per row, times 696 rows, gives
  // 167,040.
  EXPECT_EQ(landscape->images[1].pixels.size(), 167'040u);
  EXPECT_EQ(landscape->images[3].width, 240);
  EXPECT_EQ(landscape->record_count_a, 18u);
}

TEST(LndLandscape, UnsupportedDimensionsEvenWhenWellFormed) {
  testkit::LndSpec spec = testkit::small_lnd_spec();
  spec.width = 640;
  spec.height = 480;
  const auto result = read_lnd_exact(write_lnd(spec));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LndError::unsupported_dimensions(640, 480));
  EXPECT_EQ(result.error().message(),
            "invalid or unsupported LND container: UnsupportedDimensions { width: 640, height: 480 }");
}

TEST(LndLandscape, RecordCountLimit) {
  testkit::LndSpec spec = testkit::small_lnd_spec();
  // The writer derives the count from the byte length. 32 * 8 bytes is the largest array accepted,
  // and 33 * 8 is the first one refused.
  spec.records_a.assign(32 * 8, 3);
  const auto most_bytes = write_lnd(spec);
  const auto most = read_lnd_exact(most_bytes);
  ASSERT_TRUE(most);
  EXPECT_EQ(most->record_count_a, 32u);

  spec.records_a.assign(33 * 8, 3);
  const auto refused = read_lnd_exact(write_lnd(spec));
  EXPECT_EQ(refused.error(), LndError::excessive_record_count(0, 33));
  EXPECT_EQ(refused.error().message(),
            "invalid or unsupported LND container: ExcessiveRecordCount { array: 0, count: 33 }");

  // Array A is emptied so that it passes its own check and the error can only come from array B,
  // which is reported as index 1.
  spec.records_a.clear();
  spec.records_b.assign(40 * 8, 3);
  EXPECT_EQ(read_lnd_exact(write_lnd(spec)).error(), LndError::excessive_record_count(1, 40));
}

TEST(LndLandscape, BrokenSecondImageNamesItsIndexAndOffset) {
  testkit::LndSpec spec = testkit::small_lnd_spec();
  // Only the width is zero. Everything around this image stays valid, so the container reader gets
  // past image 0 before it fails.
  testkit::ImgSpec zero;
  zero.eight_bits = false;
  zero.width = 0;
  zero.height = 2;
  spec.images[1] = testkit::write_img(zero);
  const auto bytes = write_lnd(spec);
  // The images start after 24 bytes of header, the A records, the four-byte B count and the B
  // records, which are empty here. That makes 28 fixed bytes, and image 1 then follows image 0
  // directly.
  const std::size_t offset = 28 + spec.records_a.size() + spec.images[0].size();
  // Confirms that the computed offset lands on an image signature. The error must name the start
  // of the image, not the position of the bad width field.
  ASSERT_EQ(bytes[offset], 'I');
  const auto result = read_lnd_exact(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LndError::image(1, offset, ImgError::of(ImgError::Kind::ZeroDimension)));
  EXPECT_EQ(result.error().message(), "invalid or unsupported LND container: Image { index: 1, offset: " +
                                          std::to_string(offset) + ", error: ZeroDimension }");
}

TEST(LndLandscape, EmptyTextsEndTheContainer) {
  testkit::LndSpec spec = testkit::small_lnd_spec();
  spec.text0.clear();
  spec.text1.clear();
  const auto bytes = write_lnd(spec);
  // An empty text is still stored as its one-byte length, so two empty texts leave two zero bytes
  // at the end.
  EXPECT_EQ(bytes[bytes.size() - 1], 0);
  EXPECT_EQ(bytes[bytes.size() - 2], 0);
  const auto landscape = read_lnd_exact(bytes);
  ASSERT_TRUE(landscape);
  EXPECT_TRUE(landscape->text0.empty());
  EXPECT_TRUE(landscape->text1.empty());
}

TEST(LndLandscape, SpareBytesInsideAndAfterTheDeclaredLength) {
  auto bytes = write_lnd(testkit::small_lnd_spec());
  const auto declared = static_cast<std::uint32_t>(bytes.size());

  // The extra byte is counted in the declared length but belongs to no field. The parser compares
  // what it consumed with what was declared and reports both numbers.
  auto inside = bytes;
  inside.push_back(0);
  // Patching the two low bytes of the little-endian length is enough, because the small
  // container's length fits in 16 bits.
  inside[4] = static_cast<std::uint8_t>(declared + 1);
  inside[5] = static_cast<std::uint8_t>((declared + 1) >> 8);
  EXPECT_EQ(parse_lnd_landscape(inside).error(), LndError::length_mismatch(declared + 1, declared));

  // Here the declared length is left alone, so the extra byte lies outside the container.
  // `parse_lnd_landscape` hands it back in `trailing`, while `read_lnd_exact` turns the same input
  // into an error.
  auto after = bytes;
  after.push_back(0);
  const auto parsed = parse_lnd_landscape(after);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->trailing.size(), 1u);
  EXPECT_EQ(read_lnd_exact(after).error(), LndError::of(LndErrorKind::TrailingBytes, 1));
}

TEST(LndLandscape, ParseLndImageAdvancesByTheDeclaredLength) {
  const auto first = testkit::write_sample_img1(8, 2);
  const auto second = testkit::write_sample_img8(2, 2, 1);
  std::vector<std::uint8_t> bytes = first;
  bytes.insert(bytes.end(), second.begin(), second.end());
  // One cursor runs over both images. The parser has to leave it exactly at the end of the image
  // it read, or the second call would start in the wrong place.
  base::ByteReader cursor(bytes);
  const auto a = parse_lnd_image(cursor, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(cursor.position(), first.size());
  const auto b = parse_lnd_image(cursor, 1);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->eight_bits);
  EXPECT_EQ(cursor.remaining(), 0u);
  // With nothing left, the outer offset is the cursor position in the whole buffer, while the
  // inner error counts from the image's own start: offset 0, 4 bytes wanted, 0 remaining.
  const auto c = parse_lnd_image(cursor, 2);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), LndError::image(2, bytes.size(), ImgError::from({0, 4, 0})));
}

TEST(LndLandscape, Refusals) {
  const auto good = write_lnd(testkit::small_lnd_spec());
  // Applies one change to a fresh copy of the good container, so the cases can't affect each
  // other.
  const auto with = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return bytes;
  };
  // Position of text 0's length byte, counted back from the end: two length bytes plus the five
  // characters each of "theme" and "water". Text 1's length byte is therefore at `text0_at + 6`
  // and its characters start at `text0_at + 7`.
  const std::size_t text0_at = good.size() - 2 - 5 - 5;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    LndError error;
  };
  // Truncation errors list offset, bytes wanted and bytes remaining. A declared length of 30
  // leaves 30 - 24 = 6 bytes for an 8-byte record, hence {24, 8, 6}. The size limit is tested
  // before the available bytes, so a short file declaring 0x04000001 is too large, not truncated.
  // Cases that resize the buffer also patch the declared length, since otherwise the check at
  // offset 8 would fail first.
  const Case cases[] = {
      {"two bytes", {'L', 'N'}, LndError::from({0, 4, 2})},
      {"signature", with([](auto& b) { b[0] = 'l'; }), LndError::of(LndErrorKind::WrongSignature)},
      {"five bytes", {'L', 'N', 'D', 0x1A, 0}, LndError::from({4, 4, 1})},
      {"declared 27", with([](auto& b) {
         b[4] = 27;
         b[5] = 0;
       }),
       LndError::of(LndErrorKind::InvalidDeclaredLength, 27)},
      {"declared over 64 MiB", with([](auto& b) {
         b[4] = 1;
         b[5] = 0;
         b[6] = 0;
         b[7] = 4;
       }),
       LndError::of(LndErrorKind::RecordTooLarge, 0x04000001)},
      {"shorter than declared", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
       LndError::from({8, good.size() - 8, good.size() - 9})},
      {"records A cut by a shorter declared length", with([](auto& b) {
         b.resize(30);
         b[4] = 30;
         b[5] = 0;
       }),
       LndError::from({24, 8, 6})},
      {"text 1 longer than what remains", with([&](auto& b) { b[text0_at + 6] = 9; }),
       LndError::from({text0_at + 7, 9, 5})},
      {"nothing left for text 1's length", with([&](auto& b) {
         b.resize(text0_at + 6);
         b[4] = static_cast<std::uint8_t>(b.size());
         b[5] = static_cast<std::uint8_t>(b.size() >> 8);
       }),
       LndError::from({text0_at + 6, 1, 0})},
  };
  for (const auto& c : cases) {
    const auto result = read_lnd_exact(c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().message();
  }
}

TEST(LndLandscape, OversizedInputIsRefusedBeforeParsing) {
  // The bytes are all zero and so lack the signature as well. Getting RecordTooLarge shows that
  // the size is checked before any content.
  std::vector<std::uint8_t> huge(kMaxLndContainerBytes + 1, 0);
  EXPECT_EQ(read_lnd_exact(huge).error(),
            LndError::of(LndErrorKind::RecordTooLarge, kMaxLndContainerBytes + 1));
  EXPECT_EQ(LndError::of(LndErrorKind::InvalidDeclaredLength, 27).message(),
            "invalid or unsupported LND container: InvalidDeclaredLength(27)");
}

}  // namespace
}  // namespace zk::formats
