// The recipes run on the worker in a fixed order over one bitmap cache, so each bitmap is looked up
// and decoded once per build. A recipe whose bitmap is missing is skipped without a message; only a
// refused executable stops the build.
#include "zk/menu_art_recipes/menu_art_recipes.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/indexed_dib.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/menu_art/frontend_bitmap_cache.h"

namespace zk::menu_art_recipes {
namespace {

using menu_art::MenuArtMask;

constexpr std::uint8_t kBackdropMinRed = 129;
constexpr std::uint8_t kBackdropMinGreen = 98;
// A lower bound on green minus blue, which may be negative for bluish pixels, so the subtraction
// is done in int.
constexpr int kBackdropMinGreenOverBlue = 27;
constexpr std::uint8_t kLogoThreshold = 24;
// Bounds for telling a shadow on the paper from the logo. Where paper grey 200 is covered by grey
// 100, the ratios are 0.5 in each channel and the pixel counts as shadow; grey 80 gives 0.4, below
// the minimum, and stays part of the logo.
constexpr float kLogoRatioSpread = 0.15F;
constexpr float kLogoMinRatio = 0.45F;
constexpr std::size_t kFrame = 6;

// Marks figure pixels 1 and backdrop pixels 0 from colour alone; alpha is not read. A pixel must
// pass all three tests to be backdrop: (200, 180, 60) does, with green minus blue at 120, while
// (40, 40, 120) already fails on red.
MenuArtMask backdrop_mask(const MenuArtImage& image) {
  const std::vector<std::uint8_t>& pixels = image.pixels();
  std::vector<std::uint8_t> values(image.width() * image.height());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint8_t red = pixels[i * 4];
    const std::uint8_t green = pixels[i * 4 + 1];
    const std::uint8_t blue = pixels[i * 4 + 2];
    const bool backdrop = red >= kBackdropMinRed && green >= kBackdropMinGreen &&
                          int{green} - int{blue} >= kBackdropMinGreenOverBlue;
    values[i] = backdrop ? 0 : 1;
  }
  // Dereferencing is allowed because there is one value a pixel and each is 0 or 1, which is all
  // the factory asks for.
  return *menu_art::menu_art_mask_from_values(image.width(), image.height(), std::move(values));
}

// Masks first and trims second: decoded bitmaps are fully opaque, so trimming before the mask
// would remove nothing. Smoothing gives the pixel just outside a straight edge 3 of 9 neighbours,
// alpha 85, so the trimmed picture reaches one pixel beyond the mask on each side where there is
// room.
MenuArtImage feathered_and_trimmed(const MenuArtImage& image, const MenuArtMask& mask) {
  // The mask is made from the picture, so its geometry always agrees.
  return menu_art::trim_to_opaque_bounds(*menu_art::apply_menu_art_mask(image, mask, true));
}

// A bitmap of 1 bit a pixel: most significant bit first in each byte.
std::optional<MenuArtImage> decode_one_bit(base::Bytes palette, base::Bytes rows, std::uint32_t width,
                                           std::uint32_t height, std::size_t stride, bool top_down) {
  // A table entry takes 4 bytes. A table may hold a single colour, and then any 1 bit in the rows
  // refuses the bitmap at the index check below.
  const std::size_t colours = palette.size() / 4;
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Output rows run top to bottom. Bottom-up storage is mirrored here, so with height 2 output
    // row 0 reads stored row 1.
    const std::size_t stored = top_down ? y : height - 1 - y;
    const base::Bytes row = rows.subspan(stored * stride, stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Pixel 0 is bit 7 of byte 0, and pixel 9 is bit 6 of byte 1.
      const std::size_t index = (row[x / 8] >> (7 - x % 8)) & 1U;
      if (index >= colours) return std::nullopt;
      std::uint8_t* pixel = out.data() + (std::size_t{y} * width + x) * 4;
      // Table entries are stored blue, green, red and a fourth byte that is not used, hence the
      // swapped indices.
      pixel[0] = palette[index * 4 + 2];
      pixel[1] = palette[index * 4 + 1];
      pixel[2] = palette[index * 4];
      pixel[3] = 255;
    }
  }
  return menu_art::menu_art_image_from_rgba(width, height, std::move(out));
}

// Handles 3 and 4 bytes a pixel alike: blue, green and red are swapped into place, and a fourth
// byte is ignored in favour of alpha 255. It reads through raw pointers without checks, so the
// caller must have made sure that rows holds stride times height bytes.
std::optional<MenuArtImage> decode_true_colour(base::Bytes rows, std::uint32_t width, std::uint32_t height,
                                               std::size_t stride, std::size_t bytes_per_pixel,
                                               bool top_down) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t stored = top_down ? y : height - 1 - y;
    const std::uint8_t* row = rows.data() + stored * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* source = row + std::size_t{x} * bytes_per_pixel;
      std::uint8_t* pixel = out.data() + (std::size_t{y} * width + x) * 4;
      pixel[0] = source[2];
      pixel[1] = source[1];
      pixel[2] = source[0];
      pixel[3] = 255;
    }
  }
  return menu_art::menu_art_image_from_rgba(width, height, std::move(out));
}

}  // namespace

std::optional<MenuArtImage> decode_frontend_dib(base::Bytes bytes) {
  // The fields read next end at byte 20. The colour count ends at byte 36 and gets its own size
  // check, made only for the depths that use a table.
  if (bytes.size() < 20) return std::nullopt;
  const std::uint32_t header = base::read_u32_le(bytes, 0);
  const std::int32_t width = base::read_i32_le(bytes, 4);
  const std::int32_t height = base::read_i32_le(bytes, 8);
  const std::uint16_t bits = base::read_u16_le(bytes, 14);
  const std::uint32_t compression = base::read_u32_le(bytes, 16);
  if (header < 40 || header > 124 || compression != 0 || width < 1 || width > kMaxFrontendDibSide ||
      height == 0 || height < -kMaxFrontendDibSide || height > kMaxFrontendDibSide) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const bool top_down = height < 0;
  // The sign of the height carries only the row order. It is widened to 64 bits before negation
  // and is not 0 here, so the count lies between 1 and 4,096.
  const auto rows_count = static_cast<std::uint32_t>(top_down ? -static_cast<std::int64_t>(height) : height);
  const auto columns = static_cast<std::uint32_t>(width);
  std::size_t table_entries = 0;
  if (bits <= 8) {
    if (bytes.size() < 36) return std::nullopt;
    const std::uint32_t full = 1U << bits;
    const std::uint32_t used = base::read_u32_le(bytes, 32);
    if (used > full) return std::nullopt;
    // A stored count of 0 stands for the full table: 256 entries at 8 bits, 2 at 1 bit. A count
    // above the full table was refused just before.
    table_entries = used != 0 ? used : full;
  }
  // Every size below is bounded by 4,096 × 32 bits a row and 4,096 rows, far from overflow.
  const std::size_t table_offset = header;
  // The rows start right after the table, or right after the header at 24 and 32 bits, where the
  // entry count stays 0.
  const std::size_t rows_offset = table_offset + table_entries * 4;
  // Rows are padded to whole 4-byte units: 9 pixels at 1 bit take 4 bytes, and 3 pixels at 24
  // bits, 9 bytes of data, take 12.
  const std::size_t stride = (std::size_t{columns} * bits + 31) / 32 * 4;
  const std::size_t rows_bytes = stride * rows_count;
  // The first comparison must come first, because the subtraction is unsigned and would wrap on a
  // body shorter than its header and table. Passing both makes the two subspans valid; extra bytes
  // after the rows are tolerated.
  if (bytes.size() < rows_offset || bytes.size() - rows_offset < rows_bytes) return std::nullopt;
  const base::Bytes palette = bytes.subspan(table_offset, table_entries * 4);
  const base::Bytes rows = bytes.subspan(rows_offset, rows_bytes);
  switch (bits) {
    case 1:
      return decode_one_bit(palette, rows, columns, rows_count, stride, top_down);
    case 4:
    case 8: {
      std::vector<std::uint8_t> rgba = frontend_menu::decode_indexed_rows(
          palette, rows, columns, rows_count, bits, top_down, frontend_menu::kNoDibColourKey);
      // Width and height are at least 1 here, so an empty result can only mean refusal, such as an
      // index beyond the colour table.
      if (rgba.empty()) return std::nullopt;
      return menu_art::menu_art_image_from_rgba(columns, rows_count, std::move(rgba));
    }
    // Only 24 and 32 bits get here, since other depths were refused above, so a pixel takes 3 or 4
    // bytes.
    default:
      return decode_true_colour(rows, columns, rows_count, stride, bits / 8U, top_down);
  }
}

// Tests each offset of the enclosing square against the radius. Radius 1 gives 5 offsets, radius 0
// just (0, 0), and a negative radius none, as the loops do not start.
std::vector<std::pair<std::int32_t, std::int32_t>> disc_offsets(std::int32_t radius) {
  std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
  for (std::int32_t dy = -radius; dy <= radius; ++dy) {
    for (std::int32_t dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy <= radius * radius) offsets.emplace_back(dx, dy);
    }
  }
  return offsets;
}

MenuArtImage cut_out_on_backdrop(const MenuArtImage& image) {
  MenuArtMask mask = backdrop_mask(image);
  // Erosion comes first, so a lone figure pixel, whose neighbours are 0, vanishes and the dilation
  // cannot bring it back.
  mask = menu_art::morph_mask_disc(menu_art::morph_mask_disc(mask, 1, false), 1, true);  // opening
  // Dilation comes first here, filling one-pixel gaps. The erosion that ends it counts offsets
  // beyond the picture as misses, so the outermost pixel line is 0 before the region step even
  // where a figure touches the edge.
  mask = menu_art::morph_mask_disc(menu_art::morph_mask_disc(mask, 1, true), 1, false);  // closing
  // Runs on the smoothed mask, so sizes are counted after opening and closing. A region of 60
  // stays and one of 59 flips; a mask of 7 × 7 zeros has 49 pixels and turns wholly into figure.
  mask = menu_art::flip_small_mask_regions(mask, kFigureRegionMinimum);
  return feathered_and_trimmed(image, mask);
}

std::optional<MenuArtImage> cut_out_framed_bitmap(const MenuArtImage& image) {
  // The sizes are unsigned, so a side below 12 would wrap in the subtraction that follows.
  if (image.width() < 2 * kFrame || image.height() < 2 * kFrame) return std::nullopt;
  const auto inner = menu_art::crop_menu_art_image(image, kFrame, kFrame, image.width() - 2 * kFrame,
                                                   image.height() - 2 * kFrame);
  if (!inner) return std::nullopt;
  return cut_out_on_backdrop(*inner);
}

MenuArtImage cut_out_logo(const MenuArtImage& logo, const MenuArtImage& paper) {
  MenuArtMask mask =
      menu_art::background_difference_mask(logo, paper, kLogoThreshold, kLogoRatioSpread, kLogoMinRatio);
  mask = menu_art::morph_mask_disc(menu_art::morph_mask_disc(mask, 2, true), 2, false);  // closing
  mask = menu_art::flip_small_mask_regions(mask, kLogoRegionMinimum);
  // Comes after the region step, so regions are measured at full size. It pulls the edge in by one
  // pixel, and the feathering then puts its faint outer pixel where the edge was.
  mask = menu_art::morph_mask_disc(mask, 1, false);
  return feathered_and_trimmed(logo, mask);
}

MenuArtImage grey_copy(const MenuArtImage& image) {
  std::vector<std::uint8_t> pixels = image.pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    // 0.2126 R + 0.7152 G + 0.0722 B in ten-thousandths, rounded half up (all terms are positive),
    // at most 255 since the weights add up to one.
    const std::uint32_t luminance =
        (2126U * pixels[i] + 7152U * pixels[i + 1] + 722U * pixels[i + 2] + 5000U) / 10000U;
    const auto grey = static_cast<std::uint8_t>(std::min<std::uint32_t>(luminance, 255));
    pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
  }
  // The byte count is that of the source picture, so the factory accepts it and the dereference
  // holds.
  return *menu_art::menu_art_image_from_rgba(image.width(), image.height(), std::move(pixels));
}

// The match is exact, so a colour one step off stays visible. Only alpha changes, and the picture
// is not trimmed, so positions within a strip remain as they were.
MenuArtImage colour_keyed(const MenuArtImage& image, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
  std::vector<std::uint8_t> pixels = image.pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    if (pixels[i] == red && pixels[i + 1] == green && pixels[i + 2] == blue) pixels[i + 3] = 0;
  }
  return *menu_art::menu_art_image_from_rgba(image.width(), image.height(), std::move(pixels));
}

std::expected<MenuArtImages, base::TextError> build_menu_art_images(base::Bytes executable) {
  auto image = formats::open_frontend_image(executable);
  if (!image) return std::unexpected(std::move(image).error());
  const formats::FrontendImage& opened = *image;
  // The lookup refers to the opened image by reference, so it must not be used after this function
  // returns.
  const menu_art::FrontendResourceLookup lookup = [&opened](std::uint16_t type, std::uint16_t number,
                                                            bool exact_language, std::uint16_t langid) {
    return frontend_menu::find_resource_path(opened, type, number, exact_language, langid);
  };
  const menu_art::FrontendBitmapDecoder decode = [](base::Bytes bytes) { return decode_frontend_dib(bytes); };
  menu_art::FrontendBitmapCache cache;
  // Hands out copies, so recipes may move from the result without touching the cache. Bitmap 249
  // is asked for twice, for the paper and as a plain copy, and the second request is answered from
  // the cache.
  const auto bitmap = [&](std::uint16_t id) {
    return menu_art::cached_frontend_bitmap(cache, lookup, decode, id);
  };

  MenuArtImages images;
  const std::optional<MenuArtImage> paper = bitmap(249);
  // Guards the unsigned subtractions. The paper loses 6 pixels on the left, right and bottom but
  // none at the top: 630 × 360 becomes 618 × 354.
  if (paper && paper->width() >= 2 * kFrame && paper->height() >= kFrame) {
    if (auto cropped = menu_art::crop_menu_art_image(*paper, kFrame, 0, paper->width() - 2 * kFrame,
                                                     paper->height() - kFrame)) {
      images.emplace("paper", *std::move(cropped));
    }
  }
  // The logo is compared with the whole bitmap 249, not with the cropped "paper" picture, and is
  // left out when either bitmap is absent.
  if (const auto logo = bitmap(333); logo && paper) images.emplace("logo", cut_out_logo(*logo, *paper));
  if (const auto strip = bitmap(230)) {
    if (auto cut = cut_out_framed_bitmap(*strip)) images.emplace("tumbetStrip", *std::move(cut));
  }
  for (const std::uint16_t id : kFigureBitmaps) {
    const auto figure = bitmap(id);
    if (!figure) continue;
    MenuArtImage cut = cut_out_on_backdrop(*figure);
    // The grey copy must be made before the next statement moves the cut picture into the map.
    if (id == 262) images.emplace("s262grey", grey_copy(cut));
    images.emplace(fmt::format("s{}", id), std::move(cut));
  }
  for (const std::uint16_t id : {std::uint16_t{340}, std::uint16_t{341}}) {
    if (const auto strip = bitmap(id))
      images.emplace(fmt::format("strip{}", id), colour_keyed(*strip, 128, 0, 128));
  }
  if (const auto strip = bitmap(244)) images.emplace("strip244", colour_keyed(*strip, 255, 0, 255));
  for (const std::uint16_t id : kPlainBitmaps) {
    if (auto plain = bitmap(id)) images.emplace(fmt::format("{}", id), *std::move(plain));
  }
  return images;
}

}  // namespace zk::menu_art_recipes
