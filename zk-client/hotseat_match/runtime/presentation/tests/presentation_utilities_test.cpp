// The content hash of the texture cache, point-list interpolation, whole-pixel projection, the
// common static resource mapping, the outer-fade darkening and the match image's corner colour.
#include "zk/presentation/presentation_utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "zk/ui/index_plane.h"
#include "zk/ui/texture.h"

namespace zk::presentation::presentation_utilities_test {
namespace {

// One whole pixel in 16.16 fixed point, so 0x8000 is half a pixel and a plain 1 is 1/65536 of a
// pixel.
constexpr std::int32_t kPx = 0x10000;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The length comes from the view, so the terminating zero of a string literal is not hashed.
base::Bytes text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FrameContentHash, IsFnv1aOverThePartsInOrder) {
  // With no bytes to mix in, the result is the 64-bit FNV-1a offset basis itself.
  EXPECT_EQ(frame_content_hash({}), 0xcbf29ce484222325ull);
  FrameContentChain a;
  a.slice = text_bytes("a");
  // One FNV-1a step: the basis is XORed with 0x61 and then multiplied by the prime 0x100000001b3,
  // modulo 2^64.
  EXPECT_EQ(frame_content_hash(a), 0xaf63dc4c8601ec8cull);
  FrameContentChain foobar;
  // Filling only the last run gives the plain hash of its bytes, so the empty parts before it add
  // nothing, not even a length.
  foobar.last_run = text_bytes("foobar");
  EXPECT_EQ(frame_content_hash(foobar), 0x85944171f73967e8ull);

  // Words are their little-endian bytes, and the parts follow each other without separators.
  FrameContentChain whole;
  whole.slice = text_bytes("abcdefghijklmnopq");
  const std::array<std::uint32_t, 1> word = {0x68676665};                  // "efgh"
  const std::array<std::uint64_t, 1> wide_word = {0x706f6e6d6c6b6a69ull};  // "ijklmnop"
  FrameContentChain ordered;
  // The parts give 3 + 1 + 4 + 8 + 1 = 17 bytes, the same 17 letters as the single slice above. A
  // changed part order or byte order would break the equality.
  ordered.slice = text_bytes("abc");
  ordered.first_run = text_bytes("d");
  ordered.words = word;
  ordered.wide_words = wide_word;
  ordered.last_run = text_bytes("q");
  EXPECT_EQ(frame_content_hash(ordered), frame_content_hash(whole));
  // The third run comes after the words: moving "d" there changes the hash.
  FrameContentChain moved = ordered;
  moved.first_run = {};
  moved.third_run = text_bytes("d");
  EXPECT_NE(frame_content_hash(moved), frame_content_hash(whole));
}

// The world paint's key of an indexed image: its indices, its shaded palette, its width and height.
std::uint64_t image_hash(const std::vector<std::uint8_t>& indices, const std::vector<std::uint32_t>& palette,
                         std::int64_t width, std::int64_t height) {
  // The palette and the indices say nothing about the row length, so the size has to be part of
  // the key. Each side is widened to 64 bits and adds eight bytes.
  const std::array<std::uint64_t, 2> size = {static_cast<std::uint64_t>(width),
                                             static_cast<std::uint64_t>(height)};
  FrameContentChain chain;
  chain.slice = indices;
  chain.words = palette;
  chain.wide_words = size;
  return frame_content_hash(chain);
}

TEST(FrameContentHash, TellsImagesApartByPaletteAndShape) {
  std::vector<std::uint8_t> indices(200);
  // The cast wraps modulo 256: position 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint32_t> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> recoloured = palette;
  // No pixel uses entry 200, since i * 7 is 200 modulo 256 only at i = 248 and there are 200
  // pixels. The hash must still change, because the palette is hashed whole and not just the
  // entries in use.
  recoloured[200] ^= 0x100;

  const std::uint64_t base = image_hash(indices, palette, 10, 20);
  EXPECT_EQ(base, image_hash(indices, palette, 10, 20));
  EXPECT_NE(base, image_hash(indices, recoloured, 10, 20));
  // Both shapes hold the same 200 bytes, so only the order of width and height tells them apart.
  EXPECT_NE(base, image_hash(indices, palette, 20, 10));
}

// The call's parentheses keep the commas of a braced list from splitting the arguments of the test
// macros.
PointList points(std::initializer_list<sim::FixedPair> list) {
  return PointList(list);
}

TEST(InterpolatePointList, MovesFromThePreviousTickByTheFactor) {
  // An item is a key, its current lists and its previous lists. Here the second point moves from
  // (0, 0) to (3, 5).
  const PointListTable table = {{5, {points({{0, 0}, {3, 5}})}, {points({{0, 0}, {0, 0}})}}};
  const PointList current = points({{0, 0}, {3, 5}});
  // Factors outside 0 to 1 are clamped: -1 gives the previous point and 7 the current one. NaN and
  // infinity also end at the current point, so a bad fraction shows the newest state.
  struct Case {
    double factor;
    sim::FixedPair second;
  };
  // 1.5 and 2.5 round away from zero.
  for (const Case& c :
       {Case{0.5, {2, 3}}, Case{-1.0, {0, 0}}, Case{0.0, {0, 0}}, Case{1.0, {3, 5}}, Case{7.0, {3, 5}},
        Case{kNan, {3, 5}}, Case{std::numeric_limits<double>::infinity(), {3, 5}}}) {
    const PointList moved = interpolate_point_list(table, 5, current, c.factor);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], (sim::FixedPair{0, 0}));
    EXPECT_EQ(moved[1], c.second) << c.factor;
  }
}

TEST(InterpolatePointList, RoundsNegativeHalvesAwayFromZero) {
  // Halfway from 0 to (-3, -5) is (-1.5, -2.5). Adding a half and flooring would give (-1, -2),
  // which is why the negative side has its own test.
  const PointListTable table = {{1, {points({{-3, -5}})}, {points({{0, 0}})}}};
  EXPECT_EQ(interpolate_point_list(table, 1, points({{-3, -5}}), 0.5), points({{-2, -3}}));
}

TEST(InterpolatePointList, FindsThePreviousListAtTheMatchingPosition) {
  // The list to interpolate is found by equality among the current lists of an item, and its
  // position there picks the previous list.
  const PointListTable table = {
      {9,
       {points({{10 * kPx, 0}}), points({{20 * kPx, 0}, {20 * kPx, kPx}})},
       {points({{0, 0}}), points({{10 * kPx, 0}, {10 * kPx, kPx}})}},
      {4, {points({{1, 1}})}, {points({{5, 5}})}},
      {4, {points({{2, 2}})}, {points({{6, 6}})}},
  };
  // This equals the second current list, so it pairs with the second previous one: x goes from 10
  // to 20 pixels and stands at 15 halfway.
  EXPECT_EQ(interpolate_point_list(table, 9, points({{20 * kPx, 0}, {20 * kPx, kPx}}), 0.5),
            points({{15 * kPx, 0}, {15 * kPx, kPx}}));
  EXPECT_EQ(interpolate_point_list(table, 9, points({{10 * kPx, 0}}), 0.5), points({{5 * kPx, 0}}));
  // Only the first item of a key is looked at.
  EXPECT_EQ(interpolate_point_list(table, 4, points({{2, 2}}), 0.5), points({{2, 2}}));
  // No item with the key, or no equal current list: the points as they are.
  EXPECT_EQ(interpolate_point_list(table, 3, points({{7, 8}}), 0.5), points({{7, 8}}));
  // A matching first point is not enough; the whole list has to be equal, length included.
  EXPECT_EQ(interpolate_point_list(table, 9, points({{20 * kPx, 0}}), 0.5), points({{20 * kPx, 0}}));
  EXPECT_EQ(interpolate_point_list(table, 9, points({}), 0.5), points({}));
}

TEST(InterpolatePointList, ALongJumpOfAnyPointGivesTheCurrentPoints) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  // The second point jumps by 2^32 - 1, more than a signed 32-bit difference can hold. The first
  // point moved by only 10 and would interpolate to (5, 5), but one long jump keeps the whole list
  // as it is.
  const PointListTable table = {{2, {points({{10, 10}, {kHigh, 0}})}, {points({{0, 0}, {kLow, 0}})}}};
  EXPECT_EQ(interpolate_point_list(table, 2, points({{10, 10}, {kHigh, 0}}), 0.5),
            points({{10, 10}, {kHigh, 0}}));
  // A difference of exactly 2^31 - 1 still interpolates.
  const PointListTable edge = {{2, {points({{kHigh, 0}})}, {points({{0, 0}})}}};
  // Half of 2147483647 is 1073741823.5, which rounds away from zero to 1073741824.
  EXPECT_EQ(interpolate_point_list(edge, 2, points({{kHigh, 0}}), 0.5), points({{1073741824, 0}}));
}

TEST(ProjectWholePixelPoint, ClearsFractionsBeforeTheProjection) {
  const ViewPlane plane{0, 0, 0, 1};
  // 1.5 and 2.5 pixels lose their halves first, so this plane yields exactly 1 and 2 pixels.
  EXPECT_EQ(project_whole_pixel_point(plane, 0x18000, 0x28000), (sim::FixedPair{0x10000, 0x20000}));
  // Without a plane nothing is projected and the fractions stay.
  EXPECT_EQ(project_whole_pixel_point(std::nullopt, 0x18000, 0x28000), (sim::FixedPair{0x18000, 0x28000}));
  // A zero denominator comes back as an error value for the caller to handle; it does not abort.
  const auto failed = project_whole_pixel_point(ViewPlane{0, 0, -1, 0}, 0, 0);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "fixed division denominator is zero");
}

TEST(MapCommonStaticResource, MapsTheCommonIdentifiersAndKeepsTheFlags) {
  // The first field switches the mapping table on; the second ends up in the second field of the
  // reference.
  const CommonResourceFacts common{true, 0x33};
  struct Case {
    // No single offset fits the table: 462 moves by 77, 471 by 74, 477 by 72, and 490 maps to
    // itself. The bit 0x40000 is set aside for the lookup and put back on the result.
    std::uint32_t word;
    std::uint32_t mapped;
  };
  for (const Case& c :
       {Case{462, 539}, Case{463, 540}, Case{464, 541}, Case{465, 542}, Case{471, 545}, Case{477, 549},
        Case{482, 554}, Case{486, 558}, Case{487, 559}, Case{488, 560}, Case{489, 561}, Case{490, 490},
        Case{491, 563}, Case{493, 565}, Case{0x40000u | 462, 0x40000u | 539}}) {
    // The -4 is carried into the reference, but the 77 is not: a mapped reference ends in 0.
    const auto reference = map_common_static_resource(c.word, common, -4, 77);
    ASSERT_TRUE(reference.has_value()) << c.word;
    EXPECT_EQ(*reference, (StaticResourceReference{-4, 0x33, 0, c.mapped, 0})) << c.word;
  }
}

TEST(MapCommonStaticResource, RefusesOtherIdentifiersOnlyWithTheTable) {
  // The message names 0x1d8, which is 472 alone, so the flag bit is removed before the identifier
  // is reported.
  const auto refused = map_common_static_resource(0x40000u | 472, CommonResourceFacts{true, 1}, 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Unsupported common static resource 0x1d8.");
  EXPECT_EQ(map_common_static_resource(562, CommonResourceFacts{true, 1}, 0, 0).error().message(),
            "Unsupported common static resource 0x232.");

  // With the table off, the identifier refused above passes through unchanged, and the last
  // argument is now kept as the last field.
  const auto kept = map_common_static_resource(472, CommonResourceFacts{false, 9}, 12, 34);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, (StaticResourceReference{12, 9, 0, 472, 34}));
}

// Red is the lowest byte and alpha the highest. Each value must stay within 0 to 255, or its bits
// spill into the next channel. Alpha defaults to 0 because darkened colours carry none.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 0) {
  return r | g << 8 | b << 16 | a << 24;
}

TEST(DarkenByOuterFade, TakesTheCeilingOfEachChannelsShare) {
  // What is taken off each channel is channel * fade / 0x10000, rounded up. At 0x8000, 255 loses
  // 128 and leaves 127, and 1 loses a whole 1 and leaves 0.
  struct Case {
    std::int32_t fade;
    std::uint32_t colour;
    std::uint32_t darkened;
  };
  // A fade of zero or below takes nothing off but still clears alpha, and 0x10000 or more gives
  // black. The smallest fade, 1, already costs every channel above zero one step, since its tiny
  // share rounds up.
  const std::vector<Case> cases = {
      {0x8000, rgb(255, 200, 1, 0xFF), rgb(127, 100, 0)},
      {0, rgb(255, 200, 1, 0xFF), rgb(255, 200, 1)},
      {-5, rgb(12, 34, 56, 0x80), rgb(12, 34, 56)},
      {0x10000, rgb(255, 200, 1, 0xFF), 0},
      {0x7FFFFFFF, rgb(255, 255, 255), 0},
      {1, rgb(255, 1, 0), rgb(254, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(darken_by_outer_fade(c.fade, c.colour), c.darkened) << c.fade << " " << c.colour;
  }
}

TEST(MatchImageCornerColour, ReadsThePaletteOrTheFirstRgbaPixel) {
  const std::array<std::uint8_t, 8> rgba = {10, 20, 30, 40, 50, 60, 70, 80};
  // Without an indexed image the first four bytes are read as a little-endian word: 10, 20, 30, 40
  // are 0x0a, 0x14, 0x1e, 0x28.
  EXPECT_EQ(match_image_corner_colour(nullptr, rgba), 0x281e140au);

  // The corner is the first index, 2, so the third palette entry is the answer and the RGBA bytes
  // are ignored.
  const std::array<std::uint8_t, 4> narrow = {2, 0, 1, 1};
  auto plane8 = ui::index_plane_from_bytes({2, 2}, narrow);
  ASSERT_TRUE(plane8.has_value());
  const ui::IndexedImage image8{*plane8, {ui::Color32{1}, ui::Color32{2}, ui::Color32{0xAABBCCDD}}};
  EXPECT_EQ(match_image_corner_colour(&image8, rgba), 0xAABBCCDDu);

  // Index 300 does not fit into a byte. Cut to eight bits it would read entry 44, so this shows
  // that wide planes keep their full index.
  const std::array<std::uint16_t, 2> wide = {300, 0};
  auto plane16 = ui::index_plane_from_u16({2, 1}, wide);
  ASSERT_TRUE(plane16.has_value());
  std::vector<ui::Color32> palette(301);
  palette[300] = ui::Color32{0x12345678};
  const ui::IndexedImage image16{*plane16, palette};
  // The RGBA bytes may be empty when an indexed image is given.
  EXPECT_EQ(match_image_corner_colour(&image16, {}), 0x12345678u);
}

TEST(MatchImageCornerColourDeathTest, BrokenInputsAreInvariantBreaches) {
  // The threadsafe style runs the test binary again for each death statement, rather than carrying
  // on in a bare fork that may inherit held locks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One byte short of a full pixel. The process ends instead of returning an error, and the text
  // is matched against what it prints to stderr.
  const std::array<std::uint8_t, 3> short_rgba = {1, 2, 3};
  EXPECT_DEATH(static_cast<void>(match_image_corner_colour(nullptr, short_rgba)), "first RGBA pixel");
  const std::array<std::uint8_t, 1> index = {3};
  auto plane = ui::index_plane_from_bytes({1, 1}, index);
  ASSERT_TRUE(plane.has_value());
  // The only palette entry is number 0, so the index 3 lies past its end.
  const ui::IndexedImage image{*plane, {ui::Color32{1}}};
  EXPECT_DEATH(static_cast<void>(match_image_corner_colour(&image, {})), "past its palette");
}

}  // namespace
}  // namespace zk::presentation::presentation_utilities_test
