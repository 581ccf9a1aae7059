// The menu art fixture: each recipe's bitmap in a size that keeps the sanitizer build quick, except
// the paper, the logo and the strip, which have the front end's full 630 × 360.
#include "zk/testkit/menu_art_writer.h"

#include <algorithm>

namespace zk::testkit {
namespace {

// Generates menu bitmaps and adds them to the sample front-end resources, which
// menu_art_frontend_exe then wraps in an executable. The local bitmap makers work out one value
// per pixel, row by row from y = 0, and true_colour turns the list into a 24-bit DIB. Each value
// is packed as 0xRRGGBB, so the key {128, 0, 128} becomes 0x800080.
std::uint32_t packed(Rgb colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

std::vector<std::uint8_t> true_colour(std::int32_t width, std::int32_t height,
                                      std::vector<std::uint32_t> pixels) {
  DibSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bits = 24;
  spec.pixels = std::move(pixels);
  return write_dib(spec);
}

// The paper's pattern (write_indexed_menu_bitmap) with a dark block at (100, 80), 240 × 120.
std::vector<std::uint8_t> write_logo_bitmap() {
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < 360; ++y) {
    for (std::uint32_t x = 0; x < 630; ++x) {
      // Each row starts three steps further on than the one above. Red rises with i while green
      // falls: i = 10 gives 0x0AF505.
      const std::uint32_t i = (x + 3 * y) % 256;
      const bool block = x >= 100 && x < 340 && y >= 80 && y < 200;
      pixels.push_back(block ? 0x0A0A0AU : (i << 16) | ((255 - i) << 8) | (i / 2));
    }
  }
  return true_colour(630, 360, std::move(pixels));
}

std::vector<std::uint8_t> write_framed_strip() {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < 360; ++y) {
    for (std::int32_t x = 0; x < 630; ++x) {
      // The frame is six pixels wide. The disc of radius 100 around (315, 180) covers rows 80 to
      // 280, so the two never meet.
      const bool frame = x < 6 || y < 6 || x >= 624 || y >= 354;
      const bool figure = (x - 315) * (x - 315) + (y - 180) * (y - 180) <= 100 * 100;
      pixels.push_back(frame ? 0x000000U : figure ? packed(kFixtureFigure) : packed(kFixtureBackdrop));
    }
  }
  return true_colour(630, 360, std::move(pixels));
}

std::vector<std::uint8_t> write_keyed_strip(Rgb key) {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < 8; ++y) {
    // The left half is the key colour and the right half one other colour, so a reader can check
    // both sides of the key at x = 8.
    for (std::int32_t x = 0; x < 16; ++x) pixels.push_back(x < 8 ? packed(key) : 0x336699U);
  }
  return true_colour(16, 8, std::move(pixels));
}

}  // namespace

// The centre is at half of each size, rounded down. A 48 × 40 bitmap with radius 12 has its disc
// in columns 12 to 36 and rows 8 to 32, with backdrop on all sides.
std::vector<std::uint8_t> write_figure_bitmap(std::int32_t width, std::int32_t height, std::int32_t radius) {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t dx = x - width / 2;
      const std::int32_t dy = y - height / 2;
      pixels.push_back(dx * dx + dy * dy <= radius * radius ? packed(kFixtureFigure)
                                                            : packed(kFixtureBackdrop));
    }
  }
  return true_colour(width, height, std::move(pixels));
}

ResourceTreeSpec menu_art_frontend_resources() {
  ResourceTreeSpec spec = sample_frontend_resources();
  for (ResourceTypeSpec& type : spec.types) {
    const auto* number = std::get_if<std::uint32_t>(&type.name);
    // Type 2 is the Windows bitmap type. A type with a text name gives a null pointer and is
    // skipped.
    if (number == nullptr || *number != 2) continue;
    const auto add = [&](std::uint32_t id, std::vector<std::uint8_t> payload) {
      // An id already present is left alone, so the sample's own bitmaps win over the ones made
      // here. The std::get throws on a text name, so every resource of this type must be numbered.
      for (const ResourceSpec& resource : type.resources) {
        if (std::get<std::uint32_t>(resource.name) == id) return;
      }
      // 2057 is the Windows language id for UK English.
      type.resources.push_back(ResourceSpec{id, {{2057, std::move(payload), 0}}});
    };
    add(333, write_logo_bitmap());
    add(230, write_framed_strip());
    for (const std::uint32_t id :
         {211U, 218U, 212U, 219U, 216U, 217U, 262U, 264U, 265U, 266U, 270U, 271U, 272U, 273U, 334U,
          335U, 242U, 440U, 442U, 438U, 439U, 446U, 443U, 444U, 445U, 447U, 448U, 449U, 451U, 452U}) {
      add(id, write_figure_bitmap(48, 40, 12));
    }
    add(340, write_keyed_strip({128, 0, 128}));
    add(341, write_keyed_strip({128, 0, 128}));
    for (const std::uint32_t id :
         {227U, 233U, 234U, 235U, 236U, 237U, 256U, 257U, 258U, 394U, 395U, 275U, 278U, 323U, 324U}) {
      add(id, write_indexed_menu_bitmap(32, 24));
    }
    // The directory lists ids ascending.
    std::ranges::sort(type.resources, {},
                      [](const ResourceSpec& resource) { return std::get<std::uint32_t>(resource.name); });
  }
  return spec;
}

std::vector<std::uint8_t> menu_art_frontend_exe() {
  FrontendExeSpec spec;
  spec.resources = menu_art_frontend_resources();
  return write_frontend_exe(spec).file.bytes;
}

}  // namespace zk::testkit
