// The menu art recipes: the bitmap decoder's rules, the disc, the cut-outs' region sizes, the grey
// and colour-key recipes, and the whole build on the fixture executable.
#include "zk/menu_art_recipes/menu_art_recipes.h"

#include <gtest/gtest.h>

#include "zk/base/bytes.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_art_writer.h"

namespace zk::menu_art_recipes {
namespace {

using testkit::DibSpec;
using testkit::Rgb;

// The pixel count must equal width times height; otherwise the factory gives nothing and the
// dereference is invalid.
MenuArtImage image_of(std::size_t width, std::size_t height,
                      const std::vector<std::array<std::uint8_t, 4>>& pixels) {
  std::vector<std::uint8_t> bytes;
  for (const auto& pixel : pixels) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
  return *menu_art::menu_art_image_from_rgba(width, height, std::move(bytes));
}

// Does no bounds check, so callers must stay inside the picture.
std::array<std::uint8_t, 4> pixel_at(const MenuArtImage& image, std::size_t x, std::size_t y) {
  const std::size_t at = (y * image.width() + x) * 4;
  return {image.pixels()[at], image.pixels()[at + 1], image.pixels()[at + 2], image.pixels()[at + 3]};
}

TEST(FrontendDib, IndexedAndTrueColourRowsDecodeInBothOrders) {
  DibSpec spec{.width = 3,
               .height = 2,
               .bits = 8,
               .palette = {{10, 20, 30}, {40, 50, 60}},
               .pixels = {0, 1, 0, 1, 1, 0}};
  const auto bottom_up = decode_frontend_dib(testkit::write_dib(spec));
  ASSERT_TRUE(bottom_up.has_value());
  EXPECT_EQ(pixel_at(*bottom_up, 0, 0), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
  EXPECT_EQ(pixel_at(*bottom_up, 1, 0), (std::array<std::uint8_t, 4>{40, 50, 60, 255}));
  // The writer stores the rows in the order the sign asks for, so both signs must decode to the
  // same picture.
  spec.height = -2;
  const auto top_down = decode_frontend_dib(testkit::write_dib(spec));
  ASSERT_TRUE(top_down.has_value());
  EXPECT_EQ(*top_down, *bottom_up);
  // The same stored rows read with the other sign come out flipped.
  std::vector<std::uint8_t> flipped = testkit::write_dib(spec);
  // Bytes 8 to 11 are the little-endian height. Changing them from −2 to 2 leaves the stored rows
  // alone, so what was row 1 is now read as row 0.
  flipped[8] = 2;
  flipped[9] = flipped[10] = flipped[11] = 0;
  const auto other = decode_frontend_dib(flipped);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(pixel_at(*other, 0, 0), pixel_at(*top_down, 0, 1));

  // Pixels are given as 0xRRGGBB, so the expected channels also prove that the stored blue, green,
  // red order is turned round.
  const DibSpec rgb{.width = 2, .height = 1, .bits = 24, .pixels = {0x102030, 0xA0B0C0}};
  const auto colour = decode_frontend_dib(testkit::write_dib(rgb));
  ASSERT_TRUE(colour.has_value());
  EXPECT_EQ(pixel_at(*colour, 1, 0), (std::array<std::uint8_t, 4>{0xA0, 0xB0, 0xC0, 255}));
  DibSpec four = rgb;
  four.bits = 32;
  // Equal to the 24-bit picture, alpha included, so the fourth stored byte has no influence.
  EXPECT_EQ(decode_frontend_dib(testkit::write_dib(four)), colour);
}

TEST(FrontendDib, OneBitColourCountsAndRefusals) {
  // Nine pixels force a second byte: pixel 0 is the top bit of the first byte and pixel 8 the top
  // bit of the second. A colour count of 0 stands for the full table of two.
  DibSpec mono{.width = 9,
               .height = 1,
               .bits = 1,
               .palette = {{0, 0, 0}, {255, 255, 255}},
               .pixels = {1, 0, 0, 0, 0, 0, 0, 0, 1},
               .colours_used = 0};
  const auto decoded = decode_frontend_dib(testkit::write_dib(mono));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(pixel_at(*decoded, 0, 0)[0], 255);
  EXPECT_EQ(pixel_at(*decoded, 1, 0)[0], 0);
  EXPECT_EQ(pixel_at(*decoded, 8, 0)[0], 255);
  // One bit can address two colours, so a count of 3 is refused even though the third entry is
  // really there.
  mono.colours_used = 3;
  mono.palette.push_back({1, 2, 3});
  EXPECT_FALSE(decode_frontend_dib(testkit::write_dib(mono)).has_value());

  // An index beyond the colour table refuses the whole bitmap.
  const DibSpec beyond{
      .width = 2, .height = 1, .bits = 8, .palette = {{1, 1, 1}, {2, 2, 2}}, .pixels = {0, 2}};
  EXPECT_FALSE(decode_frontend_dib(testkit::write_dib(beyond)).has_value());

  const std::vector<std::uint8_t> good =
      testkit::write_dib({.width = 2, .height = 2, .bits = 24, .pixels = {1, 2, 3, 4}});
  // Patches a fresh copy each time, so each refusal below comes from one changed field alone.
  const auto patched = [&](std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bytes = good;
    base::put_u32_le(bytes, offset, value);
    return decode_frontend_dib(bytes);
  };
  EXPECT_TRUE(decode_frontend_dib(good).has_value());
  // 39 and 125 lie just outside the accepted header sizes of 40 to 124.
  EXPECT_FALSE(patched(0, 39).has_value());  // header size
  EXPECT_FALSE(patched(0, 125).has_value());
  EXPECT_FALSE(patched(16, 1).has_value());  // compression
  EXPECT_FALSE(patched(4, 0).has_value());   // width
  EXPECT_FALSE(patched(4, 4097).has_value());
  EXPECT_FALSE(patched(8, 0).has_value());  // height
  EXPECT_FALSE(patched(8, 4097).has_value());
  // Two pixels at 24 bits take 6 bytes, padded to 8, so three rows need 24 bytes where only 16 are
  // stored.
  EXPECT_FALSE(patched(8, 3).has_value());  // a row missing
  // One byte short of the fields that are read first.
  EXPECT_FALSE(decode_frontend_dib(std::span(good).first(19)).has_value());
  std::vector<std::uint8_t> sixteen = good;
  // Byte 14 is the low byte of the bit depth, turning 24 into 16, a depth the decoder does not
  // take.
  sixteen[14] = 16;
  EXPECT_FALSE(decode_frontend_dib(sixteen).has_value());
}

TEST(MenuArtRecipes, DiscOffsetsRunRowByRow) {
  using Offsets = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // The order is checked as well as the set: dy rises outside, dx inside.
  EXPECT_EQ(disc_offsets(1), (Offsets{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
  // The five rows hold 1, 3, 5, 3 and 1 offsets.
  EXPECT_EQ(disc_offsets(2).size(), 13U);
  EXPECT_EQ(disc_offsets(2).front(), (std::pair<std::int32_t, std::int32_t>{0, -2}));
  EXPECT_EQ(disc_offsets(0), (Offsets{{0, 0}}));
}

// A picture of the backdrop with a block of figure pixels in its middle; `round` leaves out the
// block's four corners, the shape that the opening and closing with the radius-1 disc keep as it is.
MenuArtImage backdrop_with_region(std::size_t width, std::size_t height, std::size_t region_w,
                                  std::size_t region_h, bool round = false) {
  // (200, 180, 60) passes all three backdrop tests, while the block's (40, 40, 120) fails on red,
  // so the mask separates them exactly.
  std::vector<std::array<std::uint8_t, 4>> pixels(width * height, {200, 180, 60, 255});
  // Integer division centres the block, with an odd remainder going to the right and bottom. A
  // region of 0 × 0 leaves pure backdrop.
  const std::size_t x0 = (width - region_w) / 2;
  const std::size_t y0 = (height - region_h) / 2;
  for (std::size_t y = y0; y < y0 + region_h; ++y) {
    for (std::size_t x = x0; x < x0 + region_w; ++x) {
      const bool corner = (x == x0 || x + 1 == x0 + region_w) && (y == y0 || y + 1 == y0 + region_h);
      if (!(round && corner)) pixels[y * width + x] = {40, 40, 120, 255};
    }
  }
  return image_of(width, height, pixels);
}

TEST(MenuArtRecipes, ASixtyPixelRegionStaysAndAFiftyNineOneFlips) {
  // 8 × 8 less its corners is 60 figure pixels: they stay, and the feathered edge adds one pixel
  // on each side of the trimmed picture.
  const MenuArtImage sixty = cut_out_on_backdrop(backdrop_with_region(40, 30, 8, 8, true));
  EXPECT_EQ(sixty.width(), 10U);
  EXPECT_EQ(sixty.height(), 10U);
  // The centre's whole 3 × 3 neighbourhood lies in the figure, so smoothing leaves it fully
  // opaque.
  EXPECT_EQ(pixel_at(sixty, 5, 5)[3], 255);
  // 9 × 7 less its corners is 59: the region flips to backdrop, nothing is opaque, and the picture
  // keeps its size.
  const MenuArtImage fifty_nine = cut_out_on_backdrop(backdrop_with_region(40, 30, 9, 7, true));
  EXPECT_EQ(fifty_nine.width(), 40U);
  EXPECT_EQ(fifty_nine.height(), 30U);
  for (std::size_t i = 3; i < fifty_nine.pixels().size(); i += 4) ASSERT_EQ(fifty_nine.pixels()[i], 0) << i;
}

TEST(MenuArtRecipes, AllBackdropFlipsOnlyBelowSixtyPixels) {
  // 10 × 6 is 60 backdrop pixels, not fewer than the minimum, so the mask stays 0 and the
  // untrimmed picture comes back fully transparent.
  const MenuArtImage large = cut_out_on_backdrop(backdrop_with_region(10, 6, 0, 0));
  EXPECT_EQ(large.width(), 10U);
  for (std::size_t i = 3; i < large.pixels().size(); i += 4) EXPECT_EQ(large.pixels()[i], 0);
  // 49 pixels are below the minimum, so the whole mask flips to 1. The corners reach 255 too,
  // because the mean is taken over the neighbours inside the picture only.
  const MenuArtImage small = cut_out_on_backdrop(backdrop_with_region(7, 7, 0, 0));
  EXPECT_EQ(small.width(), 7U);
  for (std::size_t i = 3; i < small.pixels().size(); i += 4) EXPECT_EQ(small.pixels()[i], 255);
}

TEST(MenuArtRecipes, GreyAndColourKeyRecipes) {
  // One picture serves both recipes: its first pixel has alpha 200 to show that grey keeps alpha,
  // and the other two are the two key colours.
  const MenuArtImage source = image_of(3, 1, {{255, 0, 0, 200}, {128, 0, 128, 255}, {255, 0, 255, 255}});
  const MenuArtImage grey = grey_copy(source);
  EXPECT_EQ(pixel_at(grey, 0, 0), (std::array<std::uint8_t, 4>{54, 54, 54, 200}));  // 54.213
  EXPECT_EQ(pixel_at(grey, 1, 0)[0], 36);                                           // 36.45
  const MenuArtImage purple = colour_keyed(source, 128, 0, 128);
  EXPECT_EQ(pixel_at(purple, 1, 0)[3], 0);
  // The other key colour must stay opaque when the first is keyed.
  EXPECT_EQ(pixel_at(purple, 2, 0)[3], 255);
  // Eleven pixels across is one short of the two 6-pixel frame sides, although the height of 12
  // would do.
  EXPECT_FALSE(
      cut_out_framed_bitmap(image_of(11, 12, std::vector<std::array<std::uint8_t, 4>>(132))).has_value());
}

TEST(MenuArtRecipes, TheFixtureBuildYieldsEveryNamedArtwork) {
  const auto images = build_menu_art_images(testkit::menu_art_frontend_exe());
  ASSERT_TRUE(images.has_value()) << images.error().message();
  std::vector<std::string> expected = {"paper",    "logo",     "tumbetStrip", "s262grey",
                                       "strip340", "strip341", "strip244"};
  for (const std::uint16_t id : kFigureBitmaps) expected.push_back("s" + std::to_string(id));
  for (const std::uint16_t id : kPlainBitmaps) expected.push_back(std::to_string(id));
  // Count and names together prove that the map holds exactly the expected entries.
  EXPECT_EQ(images->size(), expected.size());
  for (const std::string& name : expected) EXPECT_TRUE(images->contains(name)) << name;

  // Bitmap 249 is 630 pixels wide and loses 6 on each side; its height loses 6 at the bottom only.
  EXPECT_EQ(images->at("paper").width(), 618U);
  EXPECT_EQ(images->at("paper").height(), 354U);
  // The logo keeps the dark block only (eroded by one pixel, then feathered one pixel out again);
  // the strip the disc of diameter 201 inside its frame and each figure its disc of diameter 25,
  // each with its feathered edge.
  EXPECT_EQ(images->at("logo").width(), 240U);
  EXPECT_EQ(images->at("logo").height(), 120U);
  // 201 plus one feathered pixel on each side gives 203; in the same way the figures' 25 become
  // 27.
  EXPECT_EQ(images->at("tumbetStrip").width(), 203U);
  EXPECT_EQ(images->at("s211").width(), 27U);
  EXPECT_EQ(pixel_at(images->at("s211"), 13, 13)[3], 255);
  // The corner of the trimmed square lies outside the disc and its feathered edge, so it stays
  // transparent.
  EXPECT_EQ(pixel_at(images->at("s211"), 0, 0)[3], 0);
  EXPECT_EQ(images->at("s262grey").width(), images->at("s262").width());
  EXPECT_EQ(pixel_at(images->at("strip340"), 0, 0)[3], 0);
  // The strip keeps its place and size, so a pixel without the key colour is found at its original
  // position.
  EXPECT_EQ(pixel_at(images->at("strip340"), 15, 0)[3], 255);
  // The plain copy keeps the full width although the paper was cropped from the same bitmap.
  EXPECT_EQ(images->at("249").width(), 630U);
}

TEST(MenuArtRecipes, AFrontEndWithoutBitmap249HasNeitherPaperNorLogo) {
  testkit::ResourceTreeSpec spec = testkit::menu_art_frontend_resources();
  for (auto& type : spec.types) {
    // Resource names are either numbers or another kind; get_if gives null for the latter, so
    // those entries are kept.
    std::erase_if(type.resources, [](const testkit::ResourceSpec& resource) {
      const auto* id = std::get_if<std::uint32_t>(&resource.name);
      return id != nullptr && *id == 249;
    });
  }
  testkit::FrontendExeSpec exe;
  exe.resources = spec;
  const auto images = build_menu_art_images(testkit::write_frontend_exe(exe).file.bytes);
  // A missing bitmap is no error: the build succeeds and lacks only the three names that depend on
  // bitmap 249.
  ASSERT_TRUE(images.has_value());
  EXPECT_FALSE(images->contains("paper"));
  EXPECT_FALSE(images->contains("logo"));
  EXPECT_FALSE(images->contains("249"));
  EXPECT_TRUE(images->contains("tumbetStrip"));
  EXPECT_TRUE(images->contains("s262"));
}

TEST(MenuArtRecipes, ARefusedExecutableGivesItsSentence) {
  // 64 zero bytes are refused when the image is opened, so no recipe runs and the sentence is the
  // whole result.
  const std::vector<std::uint8_t> junk(64, 0);
  const auto images = build_menu_art_images(junk);
  ASSERT_FALSE(images.has_value());
  EXPECT_FALSE(images.error().message().empty());
}

}  // namespace
}  // namespace zk::menu_art_recipes
