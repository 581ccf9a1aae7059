// The scene previews' fixture landscapes, sprites and footprint image, written by our own writers.
#include "scene_preview_fixture.h"

#include <algorithm>
#include <cstddef>

#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::scene_preview::test {

const std::vector<std::uint8_t> kLandscapePalette = {150, 96, 48, 60, 170, 70};

// A landscape whose solid pixels are those for which `solid(x, y)` holds; soil with a grass edge
// two pixels deep on top.
std::vector<std::uint8_t> fixture_landscape(const std::function<bool(int, int)>& solid) {
  testkit::ImgSpec colours;
  colours.width = kWidth;
  colours.height = kHeight;
  colours.has_palette = true;
  colours.palette = kLandscapePalette;
  colours.pixels.assign(std::size_t{kWidth} * kHeight, 0);
  testkit::ImgSpec plane;
  plane.eight_bits = false;
  plane.width = kWidth;
  plane.height = kHeight;
  const std::size_t row = testkit::img_row_bytes_for(kWidth, false);
  plane.pixels.assign(row * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!solid(x, y)) continue;
      const bool edge = y < 2 || !solid(x, y - 1) || !solid(x, y - 2);
      colours.pixels[std::size_t(y) * kWidth + std::size_t(x)] = edge ? 2 : 1;
      plane.pixels[std::size_t(y) * row + std::size_t(x) / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  spec.images[0] = testkit::write_img(colours);
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

// Flat ground from row `ground` down.
std::vector<std::uint8_t> flat_landscape(int ground) {
  return fixture_landscape([ground](int, int y) { return y >= ground; });
}

// A figure of 10 × 16 stored values: a body (value 1) with a head (2) and an eye (3) looking left;
// frame i lifts the feet by i mod 3 pixels so that the frames differ.
testkit::SprFrameImage figure_frame(std::uint16_t i) {
  testkit::SprFrameImage frame{0, 0, 10, 16, std::vector<std::uint8_t>(160, 0)};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 10; ++x) {
      std::uint8_t value = 0;
      if (y < 6 && x >= 2 && x < 8) value = 2;
      if (y >= 6 && y < 14 && x >= 1 && x < 9) value = 1;
      if (y >= 14 && (x == 2 + i % 3 || x == 6 - i % 3)) value = 1;
      if (y == 2 && x == 3) value = 3;
      frame.pixels[std::size_t(y) * 10 + std::size_t(x)] = value;
    }
  }
  return frame;
}

std::vector<std::uint8_t> figure_sprite(std::uint16_t frame_count, std::uint16_t flags) {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < frame_count; ++i) frames.push_back(figure_frame(i));
  testkit::SprSpec spec = testkit::packed_spr_spec(formats::SprProfile::Packed80, 10, 16, flags, frames, 4);
  spec.palette.assign(3 * 80, 0);
  const std::vector<std::uint8_t> colours = {230, 120, 150, 250, 200, 170, 20, 20, 20};
  std::copy(colours.begin(), colours.end(), spec.palette.begin());
  return testkit::write_spr(spec);
}

std::vector<std::uint8_t> walk_sprite() {
  return figure_sprite(15, formats::kSprFlagWrap);
}

// The footprint image: its crop (columns 13 to 21, rows 10 to 25) is solid.
std::vector<std::uint8_t> footprint_image() {
  testkit::ImgSpec spec;
  spec.width = 22;
  spec.height = 26;
  spec.pixels.assign(22u * 26u, 0);
  for (int y = 10; y < 26; ++y)
    for (int x = 13; x < 22; ++x) spec.pixels[std::size_t(y) * 22 + std::size_t(x)] = 1;
  return testkit::write_img(spec);
}

}  // namespace zk::scene_preview::test
