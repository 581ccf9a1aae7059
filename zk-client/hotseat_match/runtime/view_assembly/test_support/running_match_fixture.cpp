// The running match's game folder ready to show its theme (running_match_fixture.h).
#include "running_match_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "initial_world_fixture.h"
#include "zk/formats/img.h"
#include "zk/formats/spr.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::view_assembly::test {

// Blends linearly from (20, 40, 110) at k = 0 to (175, 205, 238) at k = 19, the last index. The
// integer division truncates: k = 1 gives 20 + 155 / 19 = 28, 40 + 165 / 19 = 48 and 110 + 128 /
// 19 = 116. Callers keep k below kFullerGradientColours; past that the blend runs on beyond the
// bottom colour.
Rgb fuller_gradient_colour(std::size_t k) {
  const auto mix = [k](int top, int bottom) {
    return static_cast<std::uint8_t>(top +
                                     (bottom - top) * static_cast<int>(k) / (kFullerGradientColours - 1));
  };
  return {mix(20, 175), mix(40, 205), mix(110, 238)};
}

namespace {

// The palette of a packed sprite: the given colours first, the rest black.
std::vector<std::uint8_t> fuller_packed_palette(std::span<const Rgb> colours) {
  // 80 colours of three bytes make 240 bytes, whatever number is passed in. The copy below does
  // not check the length, so `colours` must hold at most kFullerPackedPalette entries.
  std::vector<std::uint8_t> palette(std::size_t{kFullerPackedPalette} * 3, 0);
  for (std::size_t k = 0; k < colours.size(); ++k)
    std::copy(colours[k].begin(), colours[k].end(), palette.begin() + static_cast<std::ptrdiff_t>(3 * k));
  return palette;
}

// Flattens the colours to consecutive red, green and blue bytes without padding, so the number of
// triples equals the number of colours given.
std::vector<std::uint8_t> fuller_triples(std::span<const Rgb> colours) {
  std::vector<std::uint8_t> bytes;
  for (const Rgb& colour : colours) bytes.insert(bytes.end(), colour.begin(), colour.end());
  return bytes;
}

// Builds the sky as horizontal bands of one colour each, 8 pixels wide, with the palette and the
// pixels both derived from the same band index k.
std::vector<std::uint8_t> fuller_gradient() {
  testkit::ImgSpec image;
  image.name = "gradient";
  image.has_palette = true;
  image.width = 8;
  image.height = kFullerGradientRows;
  for (std::size_t k = 0; k < kFullerGradientColours; ++k) {
    const Rgb colour = fuller_gradient_colour(k);
    image.palette.insert(image.palette.end(), colour.begin(), colour.end());
  }
  for (std::size_t row = 0; row < kFullerGradientRows; ++row) {
    const std::size_t band = row / kFullerGradientBand;
    // Rows 44 and 45 of each 46-row band are dithered. The second condition leaves out the last
    // band, which has no next colour to mix in.
    const bool dither =
        row % kFullerGradientBand >= kFullerGradientBand - 2 && band + 1 < kFullerGradientColours;
    for (std::size_t column = 0; column < 8; ++column) {
      // A checkerboard: in row 44 the even columns take colour 1 and the odd ones colour 0, and in
      // row 45 the two swap.
      const std::size_t k = dither && (column + row) % 2 == 0 ? band + 1 : band;
      // Pixel values start at 1 because colour k of the palette is addressed as k + 1; value 0
      // stands for a clear pixel.
      image.pixels.push_back(static_cast<std::uint8_t>(1 + k));
    }
  }
  return testkit::write_img(image);
}

// A plain theme sprite whose single-frame box is the frame itself, so that it is drawn centred.
std::vector<std::uint8_t> fuller_plain_sprite(std::uint16_t width, std::uint16_t height,
                                              std::span<const Rgb> colours,
                                              std::span<const testkit::SprFrameImage> frames) {
  testkit::SprSpec spec = testkit::theme_spr_spec(formats::SprProfile::Theme80, width, height, 0, frames);
  spec.name = "plain";
  // The count has to agree with the triples written on the next line, so both come from the same
  // span.
  spec.palette_count = static_cast<std::uint16_t>(colours.size());
  spec.palette = fuller_triples(colours);
  return testkit::write_spr(spec);
}

// Makes a frame with each pixel clear, so the callers only write the pixels that their shape
// covers. The width is widened before the multiplication to keep the product in std::size_t.
testkit::SprFrameImage fuller_frame(std::uint16_t width, std::uint16_t height) {
  testkit::SprFrameImage frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(std::size_t{width} * height, 0);
  return frame;
}

// Paints the hills column by column, from the far ridge down to the bottom row. The sines go
// through whole numbers of periods over the width, so the right edge meets the left one without a
// step when the picture is repeated.
std::vector<std::uint8_t> fuller_backdrop() {
  testkit::SprFrameImage frame = fuller_frame(kFullerBackdropWidth, kFullerBackdropHeight);
  constexpr double kTurn = 2.0 * std::numbers::pi / kFullerBackdropWidth;
  for (std::size_t x = 0; x < kFullerBackdropWidth; ++x) {
    const double t = static_cast<double>(x) * kTurn;
    // The two sines add up to at most 20, so the ridge stays between rows 14 and 54 and the cast
    // never sees a negative number. The near ridge likewise keeps between 46 and 78.
    const auto far_top = static_cast<std::size_t>(34.0 + 14.0 * std::sin(2.0 * t) + 6.0 * std::sin(7.0 * t));
    const auto near_top =
        static_cast<std::size_t>(62.0 + 12.0 * std::sin(3.0 * t + 1.0) + 4.0 * std::sin(11.0 * t));
    for (std::size_t y = far_top; y < kFullerBackdropHeight; ++y) {
      // At x = 0 the far ridge is at row 34 and the near one at 72: rows 34 to 71 get value 1,
      // rows 72 to 111 value 2, and the rows from 112 down value 3.
      std::uint8_t value = y >= near_top ? 2 : 1;
      if (y >= near_top + 40) value = 3;
      frame.pixels[y * kFullerBackdropWidth + x] = value;
    }
  }
  const std::array<testkit::SprFrameImage, 1> frames{frame};
  return fuller_plain_sprite(kFullerBackdropWidth, kFullerBackdropHeight, kFullerBackdropColours, frames);
}

std::vector<std::uint8_t> fuller_water_layer() {
  std::vector<testkit::SprFrameImage> frames;
  constexpr double kTurn = 2.0 * std::numbers::pi / kFullerWaveWidth;
  for (std::uint16_t f = 0; f < kFullerWaveFrames; ++f) {
    testkit::SprFrameImage frame = fuller_frame(kFullerWaveWidth, kFullerWaveHeight);
    for (std::size_t x = 0; x < kFullerWaveWidth; ++x) {
      // Each frame shifts the phase by a third of a turn, so a fourth frame would equal the first
      // and the animation loops smoothly. One period spans the whole width, which lets the tile
      // repeat sideways as well.
      const double t = static_cast<double>(x) * kTurn + 2.0 * std::numbers::pi * f / kFullerWaveFrames;
      const auto crest = static_cast<std::size_t>(7.0 + 4.0 * std::sin(t) + 1.5 * std::sin(3.0 * t));
      for (std::size_t y = crest; y < kFullerWaveHeight; ++y) {
        // With the crest at row 7, as at x = 0 of frame 0, rows 7 and 8 are the light foam, rows 9
        // to 14 the middle blue and rows 15 to 23 the dark one.
        std::uint8_t value = 3;
        if (y < crest + 2) {
          value = 1;
        } else if (y < crest + 8) {
          value = 2;
        }
        frame.pixels[y * kFullerWaveWidth + x] = value;
      }
    }
    frames.push_back(std::move(frame));
  }
  return fuller_plain_sprite(kFullerWaveWidth, kFullerWaveHeight, kFullerWaveColours, frames);
}

// A packed sprite of the given frames with the fixture's animation rate for `id`.
std::vector<std::uint8_t> fuller_packed_sprite(std::uint32_t id, std::uint16_t width, std::uint16_t height,
                                               std::uint16_t flags, std::span<const Rgb> colours,
                                               std::span<const testkit::SprFrameImage> frames) {
  testkit::SprSpec spec =
      testkit::packed_spr_spec(formats::SprProfile::Packed80, width, height, flags, frames, 2);
  spec.name = fmt::format("sprite{}", id);
  // Adding the id gives sprites with different ids different header words, so a mix-up between
  // them shows in the rate.
  spec.header_word = preparation::test::kFixtureSpriteRate + id;
  spec.palette = fuller_packed_palette(colours);
  return testkit::write_spr(spec);
}

// A frame centred on the sprite's position.
testkit::SprFrameImage fuller_centred_frame(std::uint16_t width, std::uint16_t height) {
  testkit::SprFrameImage frame = fuller_frame(width, height);
  // The offset is half the size to the left and up, so a 12-pixel leaf starts at -6. The sizes
  // used here are all even, so the halves are exact.
  frame.x0 = static_cast<std::int16_t>(-(width / 2));
  frame.y0 = static_cast<std::int16_t>(-(height / 2));
  return frame;
}

std::vector<std::uint8_t> fuller_debris() {
  std::vector<testkit::SprFrameImage> frames;
  constexpr double kHalf = kFullerLeafSide / 2.0;
  for (std::uint16_t f = 0; f < kFullerLeafFrames; ++f) {
    testkit::SprFrameImage frame = fuller_centred_frame(kFullerLeafSide, kFullerLeafSide);
    // The four frames cover half a turn, at 0, 45, 90 and 135 degrees. That is enough for a loop,
    // because an ellipse looks the same after 180 degrees.
    const double angle = std::numbers::pi * f / kFullerLeafFrames;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t y = 0; y < kFullerLeafSide; ++y) {
      for (std::size_t x = 0; x < kFullerLeafSide; ++x) {
        // Measured from the centre of the pixel, so columns 0 and 11 lie at -5.5 and 5.5 and the
        // shape is symmetrical about the frame's middle.
        const double dx = static_cast<double>(x) + 0.5 - kHalf;
        const double dy = static_cast<double>(y) + 0.5 - kHalf;
        // Rotates the point into the leaf's own axes and divides by the half lengths 5.5 and 2.5,
        // so r is 1 on the outline. The longer half length is below 6, which keeps the leaf inside
        // its frame at any angle.
        const double u = (dx * c + dy * s) / 5.5;
        const double v = (dy * c - dx * s) / 2.5;
        const double r = u * u + v * v;
        // In frame 0 at row 6, column 6 gives r of about 0.05 and the light value 2, column 10
        // about 0.71 and the darker rim value 1, and column 11 about 1.04, which stays clear.
        if (r <= 1.0) frame.pixels[y * kFullerLeafSide + x] = r > 0.45 ? 1 : 2;
      }
    }
    frames.push_back(std::move(frame));
  }
  return fuller_packed_sprite(6, kFullerLeafSide, kFullerLeafSide, formats::kSprFlagWrap, kFullerLeafColours,
                              frames);
}

// A cloud of three overlapping ellipses, its rim grey.
std::vector<std::uint8_t> fuller_cloud(std::uint32_t id, std::uint16_t width, std::uint16_t height) {
  testkit::SprFrameImage frame = fuller_centred_frame(width, height);
  const double w = width;
  const double h = height;
  // Each row holds centre x, centre y, radius x and radius y as fractions of the frame. The sums
  // stay between 0.01 and 0.99 of the size, so the frame's edges cut none of the ellipses.
  const std::array<std::array<double, 4>, 3> puffs{{{0.3 * w, 0.62 * h, 0.26 * w, 0.36 * h},
                                                    {0.55 * w, 0.45 * h, 0.3 * w, 0.44 * h},
                                                    {0.76 * w, 0.64 * h, 0.22 * w, 0.33 * h}}};
  // `shrink` is taken off both radii and has to stay below the smallest of them: for the 16-row
  // cloud that is 0.33 * 16 = 5.28, against the 1.5 used below.
  const auto inside = [&](double x, double y, double shrink) {
    for (const auto& [cx, cy, rx, ry] : puffs) {
      const double dx = (x - cx) / (rx - shrink);
      const double dy = (y - cy) / (ry - shrink);
      if (dx * dx + dy * dy <= 1.0) return true;
    }
    return false;
  };
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const double px = static_cast<double>(x) + 0.5;
      const double py = static_cast<double>(y) + 0.5;
      if (!inside(px, py, 0.0)) continue;
      // A pixel is white as soon as it lies in the shrunken core of one ellipse, so the outline of
      // a puff disappears where it runs through the core of another.
      frame.pixels[y * width + x] = inside(px, py, 1.5) ? 2 : 1;
    }
  }
  const std::array<testkit::SprFrameImage, 1> frames{frame};
  return fuller_packed_sprite(id, width, height, 0, kFullerCloudColours, frames);
}

// The preparation fixture with what the palette prefix reads (the palette fonts, the interface
// sprites, water sprites of few colours) and the fuller scene; every other file stays as the
// fixture has it.
testkit::MatchDataFixture make_fuller_theme_data() {
  // A copy of its own, so the changes below do not reach the preparation fixture.
  testkit::MatchDataFixture data = preparation::test::preparation_data();
  testkit::add_palette_prefix_files(data, presentation::palette_prefix_fonts());
  testkit::use_shaded_water_sprites(data);
  data.level.set("gradient.img", fuller_gradient());
  data.level.set("back.spr", fuller_backdrop());
  data.level.set("debris.spr", fuller_debris());
  data.water.set("layer\\layer.spr", fuller_water_layer());
  data.sprites.set("data\\spr\\cloudl.spr", fuller_cloud(5, 96, 36));
  data.sprites.set("data\\spr\\cloudm.spr", fuller_cloud(4, 64, 26));
  data.sprites.set("data\\spr\\clouds.spr", fuller_cloud(3, 40, 16));
  return data;
}

}  // namespace

// Built on the first call and shared by reference afterwards; a test that needs changes has to
// work on a copy.
const testkit::MatchDataFixture& fuller_theme_data() {
  static const testkit::MatchDataFixture data = make_fuller_theme_data();
  return data;
}

// The result has `count` entries even on failure, so callers may index it without checking. The
// checks are EXPECT with a plain return after them, because gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::vector<Rgb> theme_image_colours(const testkit::ThemeBuilder& theme, std::string_view name,
                                     std::size_t count) {
  std::vector<Rgb> colours(count, Rgb{0, 0, 0});
  const std::vector<std::uint8_t>* bytes = theme.find(name);
  EXPECT_NE(bytes, nullptr) << name;
  if (bytes == nullptr) return colours;
  const auto image = formats::read_img_exact(base::Bytes(*bytes));
  EXPECT_TRUE(image.has_value() && image->palette.has_value()) << name;
  if (!image || !image->palette) return colours;
  // Copies only complete triples: with a palette of 3 bytes and a count of 2, k = 1 would need
  // byte 5, so the second colour stays black.
  for (std::size_t k = 0; k < count && 3 * k + 2 < image->palette->size(); ++k)
    colours[k] = {(*image->palette)[3 * k], (*image->palette)[3 * k + 1], (*image->palette)[3 * k + 2]};
  return colours;
}

// Paints the colour picture first and derives the collision plane from it, so what is seen and
// what is solid cannot drift apart. The theme must contain soil.img and grass.img, otherwise the
// test records failures and the ground is painted black.
std::vector<std::uint8_t> theme_painted_landscape(const testkit::ThemeBuilder& theme) {
  const std::vector<Rgb> ground = theme_image_colours(theme, "soil.img", kShownGroundColours);
  const std::vector<Rgb> grass = theme_image_colours(theme, "grass.img", 1);
  testkit::ImgSpec picture;
  picture.name = "landscape";
  picture.has_palette = true;
  for (const Rgb& colour : ground)
    picture.palette.insert(picture.palette.end(), colour.begin(), colour.end());
  // The grass follows the two ground colours, which makes it slot 3, the kShownGroundColours + 1
  // used in the pixel loop.
  picture.palette.insert(picture.palette.end(), grass[0].begin(), grass[0].end());
  picture.width = 1920;
  picture.height = 696;
  picture.pixels.assign(std::size_t{picture.width} * picture.height, 0);
  // Rows above the ground row keep the value 0 and so stay clear.
  for (std::uint32_t y = start_order::test::kGroundRow; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // Slot k + 1 is the palette's colour k: squares of 8 pixels below the grass edge.
      std::uint8_t slot = static_cast<std::uint8_t>(1 + ((x / 8 + y / 8) % kShownGroundColours));
      // Replaces the chequered slot in the top four ground rows.
      if (y < start_order::test::kGroundRow + kShownGrassRows) slot = kShownGroundColours + 1;
      picture.pixels[std::size_t{y} * picture.width + x] = slot;
    }
  }
  // The flat landscape's container and collision plane, as the initial world's fixture makes them.
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  spec.text0 = "data\\level\\Fixture";
  spec.text1 = "data\\water\\Blue";
  std::vector<std::uint8_t> solid(picture.pixels.size(), 0);
  // Any coloured pixel counts as solid, the grass edge included.
  for (std::size_t p = 0; p < solid.size(); ++p) solid[p] = picture.pixels[p] != 0 ? 1 : 0;
  testkit::ImgSpec plane;
  plane.name = "mask";
  // The plane has one bit per pixel, so the 0 and 1 bytes are packed before they are stored.
  plane.eight_bits = false;
  plane.width = picture.width;
  plane.height = picture.height;
  plane.pixels = testkit::pack_img_bits(picture.width, picture.height, solid);
  spec.images[0] = testkit::write_img(picture);
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

namespace {

testkit::MatchDataFixture make_shown_theme_data() {
  testkit::MatchDataFixture data = make_fuller_theme_data();
  // Has to come after the theme is complete, since the painter reads the soil and grass colours
  // from the level archive of this same fixture.
  data.landscape = theme_painted_landscape(data.level);
  return data;
}

}  // namespace

const testkit::MatchDataFixture& shown_theme_data() {
  static const testkit::MatchDataFixture data = make_shown_theme_data();
  return data;
}

const testkit::MatchDataFixture& legible_theme_data() {
  // The lambda allows the fixture to be changed before it becomes const. It builds its own shown
  // theme, so the fonts of shown_theme_data() stay as they are.
  static const testkit::MatchDataFixture data = [] {
    testkit::MatchDataFixture shown = make_shown_theme_data();
    testkit::use_legible_team_fonts(shown, kLegibleFontColours);
    testkit::use_legible_palette_fonts(shown, kLegibleFontColours);
    return shown;
  }();
  return data;
}

}  // namespace zk::view_assembly::test
