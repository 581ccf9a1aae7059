// The menu picture operations on small hand-made pictures and masks.
#include "zk/menu_art/image_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zk::menu_art {
namespace {

// A picture of one colour; w * h pixels of four bytes always match the factory's count, so the
// dereference holds.
MenuArtImage solid(std::size_t w, std::size_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < w * h; ++i) bytes.insert(bytes.end(), {r, g, b, a});
  return *menu_art_image_from_rgba(w, h, std::move(bytes));
}

// Each pixel's red channel holds its index, so crops can be checked pixel by pixel.
MenuArtImage numbered(std::size_t w, std::size_t h) {
  // The index is cut to one byte, so the numbers are unique only up to 256 pixels.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < w * h; ++i)
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
  return *menu_art_image_from_rgba(w, h, std::move(bytes));
}

std::uint8_t alpha_at(const MenuArtImage& image, std::size_t x, std::size_t y) {
  return image.pixels()[(y * image.width() + x) * 4 + 3];
}

// A mask drawn as text rows: '#' is 1, '.' is 0.
MenuArtMask drawn(std::initializer_list<std::string> rows) {
  // Needs at least one row, and all rows of the same length: the width is taken from the first,
  // and a differing total would leave the factory's result empty when it is dereferenced.
  std::vector<std::uint8_t> values;
  for (const std::string& row : rows)
    for (const char c : row) values.push_back(c == '#' ? 1 : 0);
  return *menu_art_mask_from_values(rows.begin()->size(), rows.size(), std::move(values));
}

// The inverse of drawn, so a failed comparison prints the mask as readable rows.
std::vector<std::string> rows_of(const MenuArtMask& mask) {
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < mask.height(); ++y) {
    std::string row;
    for (std::size_t x = 0; x < mask.width(); ++x)
      row.push_back(mask.values()[y * mask.width() + x] ? '#' : '.');
    rows.push_back(row);
  }
  return rows;
}

MenuArtMask filled(std::size_t w, std::size_t h, std::uint8_t v) {
  return *menu_art_mask_from_values(w, h, std::vector<std::uint8_t>(w * h, v));
}

TEST(MenuArtImage, IsBuiltOnlyFromTheExactByteCount) {
  // 2 × 3 pixels of 4 bytes need 24; one byte fewer or more is refused below.
  EXPECT_TRUE(menu_art_image_from_rgba(2, 3, std::vector<std::uint8_t>(24)).has_value());
  EXPECT_FALSE(menu_art_image_from_rgba(2, 3, std::vector<std::uint8_t>(23)).has_value());
  EXPECT_FALSE(menu_art_image_from_rgba(2, 3, std::vector<std::uint8_t>(25)).has_value());
  // A product that overflows the word never matches a byte count.
  EXPECT_FALSE(menu_art_image_from_rgba(std::size_t{1} << 62, 4, {}).has_value());
  // A zero side with no bytes is a valid, empty picture, not a refusal.
  EXPECT_TRUE(menu_art_image_from_rgba(0, 5, {})->empty());
  // The count of 2 is right here; the value 2 alone causes the refusal.
  EXPECT_FALSE(menu_art_mask_from_values(2, 1, {0, 2}).has_value());
  EXPECT_TRUE(menu_art_mask_from_values(2, 1, {0, 1}).has_value());
}

TEST(CropMenuArtImage, TouchingTheRightAndBottomEdgesSucceedsAndOnePixelMoreIsAbsent) {
  const MenuArtImage image = numbered(4, 3);
  // From column 1 a width of 3 ends exactly at column 4, and from row 1 a height of 2 ends at row
  // 3, the largest crop possible there.
  const auto right = crop_menu_art_image(image, 1, 1, 3, 2);
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->width(), 3u);
  EXPECT_EQ(right->height(), 2u);
  const std::vector<std::uint8_t> reds = {right->pixels()[0],  right->pixels()[4],  right->pixels()[8],
                                          right->pixels()[12], right->pixels()[16], right->pixels()[20]};
  // Row 1 of the source holds 4 to 7 and row 2 holds 8 to 11; leaving out column 0 gives these
  // six.
  EXPECT_EQ(reds, (std::vector<std::uint8_t>{5, 6, 7, 9, 10, 11}));
  EXPECT_FALSE(crop_menu_art_image(image, 1, 1, 4, 2).has_value());
  EXPECT_FALSE(crop_menu_art_image(image, 1, 1, 3, 3).has_value());
  // With wrapping arithmetic SIZE_MAX + 2 would be 1 and look as if it fitted; the same goes for 2
  // + SIZE_MAX in the next check.
  EXPECT_FALSE(crop_menu_art_image(image, SIZE_MAX, 0, 2, 1).has_value());
  EXPECT_FALSE(crop_menu_art_image(image, 2, 0, SIZE_MAX, 1).has_value());
}

TEST(CropMenuArtImage, AZeroSizeInsideThePictureIsAnEmptyPictureOfThatGeometry) {
  const auto empty = crop_menu_art_image(numbered(4, 3), 2, 1, 0, 2);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(empty->height(), 2u);
  // An offset equal to the width and height is still accepted as long as the size is 0.
  EXPECT_TRUE(crop_menu_art_image(numbered(4, 3), 4, 3, 0, 0).has_value());
}

TEST(TrimToOpaqueBounds, KeepsTheOpaqueBoundingBox) {
  // With alpha 0 everywhere there is no box, so the whole picture is expected back and not an
  // empty one.
  const MenuArtImage clear = solid(5, 4, 9, 9, 9, 0);
  EXPECT_EQ(trim_to_opaque_bounds(clear), clear);

  std::vector<std::uint8_t> bytes = solid(5, 4, 9, 9, 9, 0).pixels();
  // The alpha byte of column 3, row 2. A value of 1 is enough to count as visible.
  bytes[(2 * 5 + 3) * 4 + 3] = 1;
  const MenuArtImage one = trim_to_opaque_bounds(*menu_art_image_from_rgba(5, 4, std::move(bytes)));
  EXPECT_EQ(one.width(), 1u);
  EXPECT_EQ(one.height(), 1u);
  EXPECT_EQ(alpha_at(one, 0, 0), 1);

  // Two visible pixels at (1, 0) and (3, 2) span columns 1 to 3 and rows 0 to 2, so the box is 3 ×
  // 3 with them in opposite corners.
  bytes = solid(5, 4, 9, 9, 9, 0).pixels();
  bytes[(0 * 5 + 1) * 4 + 3] = 200;
  bytes[(2 * 5 + 3) * 4 + 3] = 100;
  const MenuArtImage box = trim_to_opaque_bounds(*menu_art_image_from_rgba(5, 4, std::move(bytes)));
  EXPECT_EQ(box.width(), 3u);
  EXPECT_EQ(box.height(), 3u);
  EXPECT_EQ(alpha_at(box, 0, 0), 200);
  EXPECT_EQ(alpha_at(box, 2, 2), 100);
}

// A 1 in the mask leaves the alpha of 180 alone and does not raise it to 255.
TEST(ApplyMenuArtMask, HardMaskKeepsOrClearsAlpha) {
  const auto out = apply_menu_art_mask(solid(3, 1, 1, 2, 3, 180), drawn({"#.#"}), false);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(alpha_at(*out, 0, 0), 180);
  EXPECT_EQ(alpha_at(*out, 1, 0), 0);
  EXPECT_EQ(alpha_at(*out, 2, 0), 180);
  EXPECT_EQ(out->pixels()[4], 1);  // colour unchanged under a cleared alpha
  EXPECT_FALSE(apply_menu_art_mask(solid(3, 1, 1, 2, 3, 180), drawn({"##"}), false).has_value());
}

TEST(ApplyMenuArtMask, SmoothingTakesTheRoundedMeanOfTheClippedNeighbourhood) {
  // A single 1 in the middle lies in every pixel's window, so the sum is 1 everywhere and only the
  // count of clipped neighbours changes the result.
  const auto isolated = apply_menu_art_mask(solid(3, 3, 0, 0, 0, 255), drawn({"...", ".#.", "..."}), true);
  ASSERT_TRUE(isolated.has_value());
  EXPECT_EQ(alpha_at(*isolated, 1, 1), 28);  // round(255 / 9)
  // A corner sees 4 values and an edge 6: 255 / 4 = 63.75 and 255 / 6 = 42.5 (half rounded up).
  EXPECT_EQ(alpha_at(*isolated, 0, 0), 64);
  // (2 × 255 × 1 + 6) / 12 = 516 / 12 = 43 exactly; truncating 42.5 would give 42.
  EXPECT_EQ(alpha_at(*isolated, 1, 0), 43);
  const auto corner = apply_menu_art_mask(solid(3, 3, 0, 0, 0, 255), drawn({"#..", "...", "..."}), true);
  EXPECT_EQ(alpha_at(*corner, 0, 0), 64);
  // The window of the opposite corner covers columns and rows 1 to 2 and does not reach the 1 at
  // (0, 0).
  EXPECT_EQ(alpha_at(*corner, 2, 2), 0);
  // The limit only lowers alpha.
  const auto low = apply_menu_art_mask(solid(2, 2, 0, 0, 0, 10), filled(2, 2, 1), true);
  // The mean of four ones allows 255, so the alpha stays at its own 10.
  EXPECT_EQ(alpha_at(*low, 1, 1), 10);
}

TEST(BackgroundDifferenceMask, MarksWhatIsNeitherBackgroundNorItsShadow) {
  struct Case {
    std::uint8_t r, g, b;     // picture pixel
    std::uint8_t rb, gb, bb;  // background pixel
    float spread, min_ratio;
    std::uint8_t expected;
    const char* what;
  };
  // The first and last cases stay unmarked because their largest differences, 10 and 0, do not
  // exceed 24. The three in the middle share a difference of 70, where only the shadow limits
  // decide. Red over blue gives ratios of 255, 0 and 0, far too uneven for a shadow.
  const Case cases[] = {
      {100, 110, 120, 110, 120, 130, 0.15F, 0.45F, 0, "within the threshold"},
      {50, 60, 70, 100, 120, 140, 0.15F, 0.45F, 0, "half as bright: a shadow"},
      {50, 60, 70, 100, 120, 140, 0.0F, 0.45F, 1, "no spread allowed: not a shadow"},
      {50, 60, 70, 100, 120, 140, 0.15F, 0.6F, 1, "darker than the lowest shadow"},
      {255, 0, 0, 0, 0, 255, 0.15F, 0.45F, 1, "red over blue"},
      {0, 0, 0, 0, 0, 0, 0.15F, 0.45F, 0, "identical black"},
  };
  for (const Case& c : cases) {
    // The background is given alpha 0 and the picture 255, which shows that a difference in alpha
    // alone marks nothing.
    const MenuArtMask mask = background_difference_mask(
        solid(1, 1, c.r, c.g, c.b, 255), solid(1, 1, c.rb, c.gb, c.bb, 0), 24, c.spread, c.min_ratio);
    EXPECT_EQ(mask.values()[0], c.expected) << c.what;
  }
}

TEST(BackgroundDifferenceMask, PixelsOutsideASmallerBackgroundAreMarked) {
  const MenuArtMask mask =
      background_difference_mask(solid(3, 2, 7, 7, 7, 255), solid(2, 1, 7, 7, 7, 255), 24, 0.15F, 0.45F);
  // The background covers only columns 0 and 1 of row 0; those two match and the other four pixels
  // have nothing beneath them.
  EXPECT_EQ(rows_of(mask), (std::vector<std::string>{"..#", "###"}));
}

TEST(MorphMaskDisc, DilatingOnePixelWithRadiusOneGivesACross) {
  const MenuArtMask dot = drawn({".....", ".....", "..#..", ".....", "....."});
  // The corners at distance² 2 lie outside a radius of 1, so the result is a cross and not a
  // square.
  EXPECT_EQ(rows_of(morph_mask_disc(dot, 1, true)),
            (std::vector<std::string>{".....", "..#..", ".###.", "..#..", "....."}));
  // For radius 2 the runs are 5 wide in the middle row, 3 in the rows next to it and 1 in the
  // outermost.
  EXPECT_EQ(rows_of(morph_mask_disc(dot, 2, true)),
            (std::vector<std::string>{"..#..", ".###.", "#####", ".###.", "..#.."}));
  // Radius 0 is a disc of one pixel, which copies the mask; -1 has no pixel at all, so the
  // dilation is empty.
  EXPECT_EQ(morph_mask_disc(dot, 0, true), dot);
  EXPECT_EQ(morph_mask_disc(dot, -1, true), filled(5, 5, 0));
}

TEST(MorphMaskDisc, ErosionClearsAFrameAlongTheBorder) {
  // The disc must fit inside the mask, so only columns 2 to 4 and rows 2 to 3 of the 7 × 6 ones
  // remain.
  const MenuArtMask eroded = morph_mask_disc(filled(7, 6, 1), 2, false);
  EXPECT_EQ(rows_of(eroded),
            (std::vector<std::string>{".......", ".......", "..###..", "..###..", ".......", "......."}));
  // A negative radius asks nothing of a pixel, so erosion sets even a mask of zeros to ones.
  EXPECT_EQ(morph_mask_disc(filled(3, 3, 0), -4, false), filled(3, 3, 1));
  EXPECT_EQ(morph_mask_disc(filled(3, 3, 1), 0, false), filled(3, 3, 1));
  // A hole is widened by the disc (its corners at distance² 2 stay).
  const MenuArtMask hole = drawn({"#####", "#####", "##.##", "#####", "#####"});
  EXPECT_EQ(rows_of(morph_mask_disc(hole, 1, false)),
            (std::vector<std::string>{".....", ".#.#.", ".....", ".#.#.", "....."}));
}

TEST(MorphMaskDisc, EmptyAndHugeRadiiStayBounded) {
  EXPECT_EQ(morph_mask_disc(MenuArtMask{}, 3, true), MenuArtMask{});
  const MenuArtMask dot = drawn({"...", ".#.", "..."});
  // From every pixel the huge disc reaches the single 1, whereas in the erosion below it leaves
  // the mask from every pixel and clears them all.
  EXPECT_EQ(morph_mask_disc(dot, INT32_MAX, true), filled(3, 3, 1));
  EXPECT_EQ(morph_mask_disc(filled(3, 3, 1), INT32_MAX, false), filled(3, 3, 0));
}

// The mask holds a lone 1, a pair, and a one-pixel hole inside a block, so islands and holes are
// tested together.
TEST(FlipSmallMaskRegions, RemovesIslandsAndHolesSmallerThanTheBound) {
  const MenuArtMask mask = drawn({
      "#.......",
      "........",
      "...##...",
      "........",
      "#####...",
      "##.##...",
      "#####...",
  });
  // With a bound of 3 the lone pixel and the pair disappear and the hole is filled. With 2,
  // further down, the pair stays.
  EXPECT_EQ(rows_of(flip_small_mask_regions(mask, 3)), (std::vector<std::string>{
                                                           "........",
                                                           "........",
                                                           "........",
                                                           "........",
                                                           "#####...",
                                                           "#####...",
                                                           "#####...",
                                                       }));
  // A region of exactly min_size pixels keeps its values; 0 and 1 change nothing.
  EXPECT_EQ(flip_small_mask_regions(mask, 2), drawn({
                                                  "........",
                                                  "........",
                                                  "...##...",
                                                  "........",
                                                  "#####...",
                                                  "#####...",
                                                  "#####...",
                                              }));
  EXPECT_EQ(flip_small_mask_regions(mask, 0), mask);
  EXPECT_EQ(flip_small_mask_regions(mask, 1), mask);
}

TEST(FlipSmallMaskRegions, DiagonalNeighboursJoinARegion) {
  const MenuArtMask diagonal = drawn({"#...", ".#..", "..#.", "...."});
  // The three pixels touch only at their corners. Counted as one region of 3 they survive a bound
  // of 3; counted singly they would all be flipped.
  EXPECT_EQ(flip_small_mask_regions(diagonal, 3), diagonal);
  EXPECT_EQ(flip_small_mask_regions(diagonal, 4), filled(4, 4, 0));
}

}  // namespace
}  // namespace zk::menu_art
