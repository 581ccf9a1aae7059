// Collision footprints cut from arbitrary masks images. The first 12 bytes choose a rectangle (x0, y0,
// x1, y1, four little-endian 16-bit words) and a hotspot (two little-endian signed 16-bit words); the
// rest is the image. The chosen rectangle and the match's tumbet and projectile rectangles are cut;
// each footprint either has the rectangle's size, offsets and exactly the image's non-zero pixels,
// or is refused with a sentence. Every footprint that is cut is then grown into its holder ring,
// which keeps the footprint's pixels and lies 5 pixels further out on every side.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/img.h"
#include "zk/masks/footprints.h"
#include "zk/testkit/img_writer.h"

namespace {

using namespace zk::masks;

constexpr std::size_t kPrefixBytes = 12;

std::uint16_t word_at(const std::uint8_t* data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

void check_ring(const OwnedFootprint& mask) {
  const auto ring = dilate_holder_footprint(mask);
  if (!ring) {
    require(mask.width() > kMaxDilatableSide || mask.height() > kMaxDilatableSide);
    return;
  }
  require(ring->width() == mask.width() + 2 * kHolderGrowth);
  require(ring->height() == mask.height() + 2 * kHolderGrowth);
  require(ring->offset_x == mask.offset_x - kHolderGrowth && ring->offset_y == mask.offset_y - kHolderGrowth);
  require(ring->rows.size() == ring->valid_length);
  for (std::int32_t y = 0; y < mask.height(); ++y) {
    for (std::int32_t x = 0; x < mask.width(); ++x) {
      if (!mask.pixel(x, y)) continue;
      // The pixel itself and the far corners of its 11 x 11 block.
      require(ring->pixel(x + kHolderGrowth, y + kHolderGrowth));
      require(ring->pixel(x, y) && ring->pixel(x + 2 * kHolderGrowth, y + 2 * kHolderGrowth));
    }
  }
}

void check_cut(zk::base::Bytes image, MaskRectangle rectangle, MaskHotspot hotspot) {
  const auto cut = extract_mask_footprint(image, rectangle, hotspot);
  const auto record = zk::formats::read_img_exact(image);
  if (!cut) {
    require(!cut.error().message().empty());
    return;
  }
  // A footprint comes only from one whole 8-bit record that holds the rectangle.
  require(record.has_value() && record->eight_bits);
  require(rectangle.x0 <= rectangle.x1 && rectangle.x1 <= record->width);
  require(rectangle.y0 <= rectangle.y1 && rectangle.y1 <= record->height);
  const OwnedFootprint& mask = *cut;
  require(mask.width() == rectangle.x1 - rectangle.x0 && mask.height() == rectangle.y1 - rectangle.y0);
  require(mask.offset_x == rectangle.x0 - hotspot.x && mask.offset_y == rectangle.y0 - hotspot.y);
  require(mask.clip_x0 == 0 && mask.clip_y0 == 0 && mask.clip_x1 == mask.width() &&
          mask.clip_y1 == mask.height());
  require(mask.stride % 4 == 0 && mask.stride * 8 >= mask.width() && mask.stride * 8 < mask.width() + 32u);
  require(mask.valid_length == mask.stride * mask.height() && mask.rows.size() == mask.valid_length);
  for (std::int32_t y = 0; y < mask.height(); ++y) {
    for (std::int32_t x = 0; x < mask.width(); ++x) {
      const auto value = zk::formats::img_pixel_at(*record, static_cast<std::size_t>(rectangle.x0 + x),
                                                   static_cast<std::size_t>(rectangle.y0 + y));
      require(value.has_value());
      require(mask.pixel(x, y) == (*value != 0));
    }
  }
  check_ring(mask);
}

std::vector<std::uint8_t> prefixed(MaskRectangle r, MaskHotspot h, const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> input;
  for (const std::uint32_t word :
       {std::uint32_t{r.x0}, std::uint32_t{r.y0}, std::uint32_t{r.x1}, std::uint32_t{r.y1},
        static_cast<std::uint32_t>(h.x), static_cast<std::uint32_t>(h.y)}) {
    input.push_back(static_cast<std::uint8_t>(word));
    input.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  input.insert(input.end(), image.begin(), image.end());
  return input;
}

std::vector<std::uint8_t> masks_image(std::uint16_t width, std::uint16_t height, bool eight_bits) {
  zk::testkit::ImgSpec spec;
  spec.name = "masks";
  spec.eight_bits = eight_bits;
  spec.width = width;
  spec.height = height;
  if (eight_bits) {
    spec.pixels.resize(std::size_t{width} * height);
    // A diagonal band with holes, so that cuts hold set and clear pixels.
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x)
        spec.pixels[y * width + x] = static_cast<std::uint8_t>((x + y) % 5 < 3 ? (x % 7) + 1 : 0);
    }
  }
  return zk::testkit::write_img(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPrefixBytes) return 0;
  const MaskRectangle chosen{word_at(data, 0), word_at(data, 2), word_at(data, 4), word_at(data, 6)};
  const MaskHotspot hotspot{static_cast<std::int16_t>(word_at(data, 8)),
                            static_cast<std::int16_t>(word_at(data, 10))};
  const zk::base::Bytes image(data + kPrefixBytes, size - kPrefixBytes);
  check_cut(image, chosen, hotspot);
  check_cut(image, kTumbetMaskRectangle, kTumbetMaskHotspot);
  check_cut(image, kProjectileMaskRectangle, kProjectileMaskHotspot);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const std::vector<std::uint8_t> image = masks_image(60, 30, true);
  std::vector<std::vector<std::uint8_t>> seeds = {
      prefixed(kTumbetMaskRectangle, kTumbetMaskHotspot, image),
      prefixed(kProjectileMaskRectangle, kProjectileMaskHotspot, image),
      prefixed({0, 0, 60, 30}, {30, 15}, image),
      prefixed({20, 5, 20, 9}, {0, 0}, image),                       // an empty side
      prefixed({10, 10, 61, 12}, {0, 0}, image),                     // beyond the image
      prefixed({0, 0, 8, 8}, {-4, -4}, masks_image(16, 16, false)),  // a 1-bit image
  };
  std::vector<std::uint8_t> cut_short = seeds[0];
  cut_short.resize(cut_short.size() - 7);
  seeds.push_back(std::move(cut_short));
  std::vector<std::uint8_t> trailing = seeds[0];
  trailing.push_back(0);
  seeds.push_back(std::move(trailing));
  return seeds;
}
