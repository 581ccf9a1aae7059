// Envelopes of front-end payloads: WAVE samples, indexed DIB profiles decoded to RGBA in both row
// orders, the three fixed artworks and the random names, each fault with its sentence.
#include "zk/frontend_menu/envelopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/frontend_menu/indexed_dib.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::frontend_menu {
namespace {

using testkit::DibSpec;
using testkit::Rgb;

// The WAVE check answers its refusals below with this one sentence, so those tests show that an
// input is refused, not which bound refused it.
constexpr std::string_view kWave = "Original frontend sample has a corrupt or unsupported WAVE envelope.";
constexpr std::string_view kTruncated = "Truncated original menu resource.";

// Folds a result into one string, so a single EXPECT_EQ tells acceptance, refusal and wrong
// wording apart. The accepted value is dropped; tests that need the decoded pixels keep the result
// itself.
template <class T>
std::string outcome(const std::expected<T, TextError>& result) {
  return result ? std::string("accepted") : result.error().message();
}

// A 3 × 2 bitmap of 16 palette entries whose pixels are rows from the top: 0 1 2 / 3 4 5.
DibSpec small_dib(std::int32_t height) {
  // The sign of the height selects the stored row order, while the pixels stay listed from the
  // top. Heights 2 and -2 therefore describe the same picture stored in two ways.
  DibSpec spec{.width = 3,
               .height = height,
               .bits = 8,
               .palette = {},
               .pixels = {0, 1, 2, 3, 4, 5},
               .colours_used = {},
               .image_size = {}};
  // Each entry can be recognised by its colour: entry i is red 10i, green i, blue 200, so entry 5
  // is (50, 5, 200). The highest red is 150, which still fits a byte.
  for (std::uint8_t i = 0; i < 16; ++i)
    spec.palette.push_back(Rgb{static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(i), 200});
  return spec;
}

TEST(FrontendWaveEnvelope, Bounds) {
  // Ten samples of two bytes after a 44-byte header give 64 bytes, the sound file from which the
  // damaged copies are made.
  const std::vector<std::uint8_t> sample = testkit::write_frontend_sample(10);
  EXPECT_TRUE(check_wave_envelope(sample));
  std::vector<std::uint8_t> short_size = sample;
  // The RIFF size at offset 4 counts the bytes that follow the first eight, so a matching value is
  // size - 8. Writing size - 9 makes it one short, which must be refused.
  base::put_u32_le(short_size, 4, static_cast<std::uint32_t>(sample.size() - 9));
  std::vector<std::uint8_t> not_wave = sample;
  not_wave[8] = 'w';
  // Twelve bytes with a RIFF size of 4 (12 - 8) and no chunks at all. Their acceptance fixes the
  // scope of the check: it looks at the envelope and does not ask for a format or data chunk.
  std::vector<std::uint8_t> minimal = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // (65536 - 44) / 2 = 32746 samples fill the file to 65536 bytes, the largest accepted size. One
  // more sample gives 65538 bytes, the next size this writer can reach.
  const std::vector<std::uint8_t> largest = testkit::write_frontend_sample((65536 - 44) / 2);
  const std::vector<std::uint8_t> too_long = testkit::write_frontend_sample((65536 - 44) / 2 + 1);
  ASSERT_EQ(largest.size(), 65536u);
  // Eleven bytes cut the WAVE tag short, so this must be refused before the tag is compared in
  // full.
  EXPECT_EQ(outcome(check_wave_envelope(std::vector<std::uint8_t>(minimal.begin(), minimal.end() - 1))),
            kWave);
  EXPECT_EQ(outcome(check_wave_envelope(minimal)), "accepted");
  EXPECT_EQ(outcome(check_wave_envelope(short_size)), kWave);
  EXPECT_EQ(outcome(check_wave_envelope(not_wave)), kWave);
  EXPECT_EQ(outcome(check_wave_envelope(largest)), "accepted");
  EXPECT_EQ(outcome(check_wave_envelope(too_long)), kWave);
}

TEST(FrontendIndexedBitmap, DecodesBothRowOrders) {
  for (const std::int32_t height : {2, -2}) {
    // The arguments after the id are the expected width and height. The expected height is 2 for
    // both signs, so the stored height is compared by its magnitude.
    const auto decoded = check_indexed_dib_profile(77, 3, 2, testkit::write_dib(small_dib(height)));
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->id, 77);
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    // 3 × 2 pixels of four RGBA bytes make 24. The three-byte rows are padded to four in the DIB,
    // and that padding must not reach the output.
    ASSERT_EQ(decoded->rgba.size(), 24u);
    // Pixel (2, 1) has index 5: red 50, green 5, blue 200, opaque.
    EXPECT_EQ(std::vector<std::uint8_t>(decoded->rgba.begin() + 20, decoded->rgba.end()),
              (std::vector<std::uint8_t>{50, 5, 200, 255}));
    // The first output pixel is index 0, whose red is 0. If the rows came out upside down it would
    // be index 3, with red 30.
    EXPECT_EQ(decoded->rgba[0], 0);
  }
}

// Each case damages a freshly written DIB in one place, so no fault can hide behind another. The
// offsets are those of the 40-byte header: size 0, width 4, height 8, planes 12, bits 14,
// compression 16, colours used 32.
TEST(FrontendIndexedBitmap, ProfileFaults) {
  const auto patched = [](auto&& change) {
    std::vector<std::uint8_t> bytes = testkit::write_dib(small_dib(2));
    change(bytes);
    return outcome(check_indexed_dib_profile(77, 3, 2, bytes));
  };
  const std::string profile = "Menu bitmap 77 does not match its observed indexed DIB profile.";
  // Lengths 3, 7, 11 and 13 end inside the size, width, height and planes fields in turn. A cut is
  // reported as truncation, while a complete field with an unwanted value gives the profile
  // sentence.
  EXPECT_EQ(patched([](auto& b) { b.resize(3); }), kTruncated);
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 0, 124); }), profile);
  EXPECT_EQ(patched([](auto& b) { b.resize(7); }), kTruncated);
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 4, 4); }), profile);
  EXPECT_EQ(patched([](auto& b) { b.resize(11); }), kTruncated);
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 8, 3); }), profile);
  // This is the lowest 32-bit signed value, whose magnitude does not fit in the same type. It must
  // end as an ordinary height mismatch and not upset the sign handling.
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 8, 0x80000000U); }), profile);
  EXPECT_EQ(patched([](auto& b) { b.resize(13); }), kTruncated);
  EXPECT_EQ(patched([](auto& b) { base::put_u16_le(b, 12, 2); }), profile);
  EXPECT_EQ(patched([](auto& b) { base::put_u16_le(b, 14, 4); }), profile);
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 16, 1); }), profile);
  // An 8-bit index reaches 256 entries, so 257 is the first count too many. It has a sentence of
  // its own, apart from the profile mismatch.
  EXPECT_EQ(patched([](auto& b) { base::put_u32_le(b, 32, 257); }),
            "Menu bitmap palette exceeds 256 colors.");
  // The byte removed is the padding of the last stored row. It is no pixel, yet the rows must be
  // present at their full padded length.
  EXPECT_EQ(patched([](auto& b) { b.pop_back(); }), kTruncated);
  // A pixel beyond a 16-colour palette.
  EXPECT_EQ(patched([](auto& b) { b.back() = 16; }), "accepted");  // the padding byte is not a pixel
  DibSpec beyond = small_dib(2);
  // Index 16 is one past the last of the 16 entries. The lookup would leave the palette, and this
  // is reported as truncation, not as a profile mismatch.
  beyond.pixels[4] = 16;
  EXPECT_EQ(outcome(check_indexed_dib_profile(77, 3, 2, testkit::write_dib(beyond))), kTruncated);
  // Bytes after the pixels are ignored.
  EXPECT_EQ(patched([](auto& b) { b.push_back(9); }), "accepted");
}

TEST(FrontendFixedArtworks, MissionButtonFaces) {
  // A face is framed by six bytes, a 16-bit number and a 32-bit length, before its DIB. The patch
  // offsets further down depend on that frame.
  const auto face = [](std::uint16_t number, std::vector<std::uint8_t> dib) {
    base::ByteWriter out;
    out.u16_le(number).u32_le(static_cast<std::uint32_t>(dib.size())).raw(dib);
    return std::move(out).take();
  };
  // The height argument changes the first face alone; the second is written 88 rows high. A
  // refusal caused by the height therefore comes from the first face.
  const auto group = [&](std::uint16_t first, std::uint16_t second, std::int32_t height = 88) {
    std::vector<std::uint8_t> out = face(first, testkit::write_indexed_menu_bitmap(70, height));
    const std::vector<std::uint8_t> more = face(second, testkit::write_indexed_menu_bitmap(70, 88));
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  const std::vector<std::uint8_t> good = group(238, 239);
  // Rows of 70 pixels are padded to 72, so a face takes 6 + 40 + 1024 + 72 × 88 = 7406 bytes and
  // the pair 14812.
  ASSERT_EQ(good.size(), kMissionButtonFacesBytes);
  const auto faces = check_mission_button_faces(good);
  ASSERT_TRUE(faces) << faces.error().message();
  EXPECT_EQ((*faces)[0].id, 238);
  EXPECT_EQ((*faces)[1].id, 239);
  EXPECT_EQ((*faces)[1].rgba.size(), 70u * 88 * 4);
  // Swapped numbers and a repeated number share one sentence: the group must hold 238 and then
  // 239, in that order.
  EXPECT_EQ(outcome(check_mission_button_faces(group(239, 238))),
            "Original Missions button faces are incomplete, duplicate or reordered.");
  EXPECT_EQ(outcome(check_mission_button_faces(group(238, 238))),
            "Original Missions button faces are incomplete, duplicate or reordered.");
  // A top-down face passes the profile on its own, but not inside the group.
  EXPECT_TRUE(check_indexed_dib_profile(238, 70, 88, testkit::write_indexed_menu_bitmap(70, -88)));
  EXPECT_EQ(outcome(check_mission_button_faces(group(238, 239, -88))),
            "Original Missions button face has an unsupported indexed profile.");
  std::vector<std::uint8_t> colours = good;
  // Offset 6 + 32 is the colour count of the first face, past its frame. The general profile
  // accepts a 16-entry palette, as small_dib shows, but the group does not.
  base::put_u32_le(colours, 6 + 32, 16);
  EXPECT_EQ(outcome(check_mission_button_faces(colours)),
            "Original Missions button face has an unsupported indexed profile.");
  std::vector<std::uint8_t> width = good;
  // The second DIB begins at 7406 + 6 = 7412, and its width lies four bytes further on. A wrong
  // width is answered by the profile sentence with the face's number, whereas height sign and
  // colour count get the group's own sentence.
  base::put_u32_le(width, 7412 + 4, 71);
  EXPECT_EQ(outcome(check_mission_button_faces(width)),
            "Menu bitmap 239 does not match its observed indexed DIB profile.");
  std::vector<std::uint8_t> longer = good;
  // The group has a fixed total size, so one surplus byte is refused here, although
  // check_indexed_dib_profile ignores bytes after the pixels.
  longer.push_back(0);
  EXPECT_EQ(outcome(check_mission_button_faces(longer)),
            "Original Missions button faces have an unsupported group envelope.");
}

TEST(FrontendFixedArtworks, Backgrounds) {
  std::vector<std::uint8_t> statistics = testkit::write_indexed_menu_bitmap(630, 360);
  ASSERT_EQ(statistics.size(), kStatisticsBackgroundBytes);
  const auto decoded = check_statistics_background(statistics);
  ASSERT_TRUE(decoded);
  // The caller passes no number; the check itself supplies 231 for this artwork, and 290 for the
  // failure background below.
  EXPECT_EQ(decoded->id, 231);
  std::vector<std::uint8_t> four_bits = statistics;
  // A wrong bit depth at offset 14 is refused in the artwork's own words. The wrong width in the
  // next case gets the general profile sentence, which shows that the two checks divide the fields
  // between them.
  base::put_u16_le(four_bits, 14, 4);
  EXPECT_EQ(outcome(check_statistics_background(four_bits)),
            "Original statistics background has an unsupported DIB envelope.");
  std::vector<std::uint8_t> wide = statistics;
  base::put_u32_le(wide, 4, 631);
  EXPECT_EQ(outcome(check_statistics_background(wide)),
            "Menu bitmap 231 does not match its observed indexed DIB profile.");

  std::vector<std::uint8_t> failure = testkit::write_indexed_menu_bitmap(366, 317);
  ASSERT_EQ(failure.size(), kMissionFailureBackgroundBytes);
  const auto failed = check_mission_failure_background(failure);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->id, 290);
  EXPECT_EQ(failed->width, 366);
  std::vector<std::uint8_t> colours = failure;
  // Even one colour fewer than 256 is refused for this artwork, although the general profile
  // permits smaller palettes.
  base::put_u32_le(colours, 32, 255);
  EXPECT_EQ(outcome(check_mission_failure_background(colours)),
            "Original mission failure background has an unsupported DIB envelope.");
  // Losing the last byte gives the envelope sentence and not the truncation one, so the size is
  // judged before the rows are read.
  failure.pop_back();
  EXPECT_EQ(outcome(check_mission_failure_background(failure)),
            "Original mission failure background has an unsupported DIB envelope.");
}

TEST(FrontendRandomNames, Slots) {
  // Sixteen characters and their NUL fill a 17-byte slot exactly, the longest name that fits. The
  // seventeen characters tried below leave no room for the NUL.
  const std::vector<std::string> names = {"Boggy", std::string(16, 'x')};
  const auto parsed = parse_random_names(testkit::write_random_names(names));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, names);

  const auto one = [](std::string name) {
    return outcome(
        parse_random_names(testkit::write_random_names(std::vector<std::string>{std::move(name)})));
  };
  EXPECT_EQ(one(std::string(16, 'a')), "accepted");
  EXPECT_EQ(one(std::string(17, 'a')),
            "Original random-name entry is not NUL terminated within its 17-byte slot.");
  EXPECT_EQ(one(""), "Original random-name entry is empty.");
  std::vector<std::uint8_t> extra = testkit::write_random_names(names);
  // Five bytes after the last slot are ignored, so the resource may be longer than its names need.
  extra.insert(extra.end(), 5, 'z');
  EXPECT_TRUE(parse_random_names(extra));
  // A stored count of 1 is refused like a count of 0, with the same sentence and not as
  // truncation, although no slot follows it.
  EXPECT_EQ(outcome(parse_random_names(std::vector<std::uint8_t>{1, 0, 0, 0})),
            "Original random-name resource has no selectable entries.");
  EXPECT_EQ(outcome(parse_random_names(std::vector<std::uint8_t>{0, 0, 0, 0})),
            "Original random-name resource has no selectable entries.");
  // Three bytes cannot hold the 32-bit count. The next case has its count of 3, but only two bytes
  // where the slots should be.
  EXPECT_EQ(outcome(parse_random_names(std::vector<std::uint8_t>{2, 0, 0})), kTruncated);
  EXPECT_EQ(outcome(parse_random_names(std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 0})), kTruncated);
  // A zero count would give the sentence about selectable entries, so the answer here proves that
  // the size bound is tested before the count is read.
  EXPECT_EQ(outcome(parse_random_names(std::vector<std::uint8_t>(65537, 0))),
            "Original random-name resource exceeds its bound.");
}

TEST(DecodeIndexedRows, FourBitRowsWithAColourKey) {
  // 3 × 1, 4 bits: indices 1, 2, 1; entry 2 is magenta.
  const std::vector<std::uint8_t> palette = {0, 0, 0, 0, 10, 20, 30, 0, 255, 0, 255, 0};
  // The high half of a byte is the left pixel: 0x12 gives 1 and 2, and 0x10 gives 1 and an unused
  // half. The two zero bytes pad the row to four.
  const std::vector<std::uint8_t> pixels = {0x12, 0x10, 0, 0};
  const auto rgba = decode_indexed_rows(palette, pixels, 3, 1, 4, false, dib_colour_key(255, 0, 255));
  // Palette entries are stored blue first, so 10, 20, 30 comes out as 30, 20, 10. The entry equal
  // to the colour key keeps its colour but gets alpha 0.
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{30, 20, 10, 255, 255, 0, 255, 0, 30, 20, 10, 255}));
  // This decoder reports failure as an empty vector. Here 0x13 names entry 3 of a palette that
  // ends at 2; in the next call the indices are valid, but the row has three bytes where its
  // padded length is four.
  EXPECT_TRUE(
      decode_indexed_rows(palette, std::vector<std::uint8_t>{0x13, 0, 0, 0}, 3, 1, 4, false, 0).empty());
  EXPECT_TRUE(decode_indexed_rows(palette, std::vector<std::uint8_t>{0x12, 0, 0}, 3, 1, 4, false, 0).empty());
}

}  // namespace
}  // namespace zk::frontend_menu
