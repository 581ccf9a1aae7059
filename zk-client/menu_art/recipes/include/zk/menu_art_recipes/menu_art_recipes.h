// The named menu artworks cut from the front-end executable's bitmaps: the paper sheet, the title
// logo, the creature strip, the cut-out figures, the colour-keyed strips and the plain copies, each
// made by a fixed chain of image operations. The menu artwork worker builds them once per import;
// the user interface registers each picture as a texture under its name.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/menu_art/image_ops.h"

namespace zk::menu_art_recipes {

using menu_art::MenuArtImage;

// Artwork name to picture, in byte order of the names; a recipe whose bitmap is missing or
// undecodable has no entry.
using MenuArtImages = std::map<std::string, MenuArtImage>;

inline constexpr std::size_t kFigureRegionMinimum = 60;
inline constexpr std::size_t kLogoRegionMinimum = 800;
inline constexpr std::int32_t kMaxFrontendDibSide = 4096;

// Every recipe on the executable's bitmaps, or the executable check's sentence.
[[nodiscard]] std::expected<MenuArtImages, base::TextError> build_menu_art_images(base::Bytes executable);

// A bitmap resource body (info header, colour table, rows; no file header) as an opaque picture, or
// absent when it is refused.
[[nodiscard]] std::optional<MenuArtImage> decode_frontend_dib(base::Bytes bytes);

// A figure on the yellow backdrop with the backdrop made transparent and the picture trimmed.
[[nodiscard]] MenuArtImage cut_out_on_backdrop(const MenuArtImage& image);
// The inside of a 6-pixel frame cut out as a figure; absent below 12 × 12.
[[nodiscard]] std::optional<MenuArtImage> cut_out_framed_bitmap(const MenuArtImage& image);
// The logo with what matches the paper (or its shadow on the paper) made transparent.
[[nodiscard]] MenuArtImage cut_out_logo(const MenuArtImage& logo, const MenuArtImage& paper);
// Each pixel's colour replaced by its luminance; alpha kept.
[[nodiscard]] MenuArtImage grey_copy(const MenuArtImage& image);
// Alpha 0 wherever the colour is exactly (red, green, blue).
[[nodiscard]] MenuArtImage colour_keyed(const MenuArtImage& image, std::uint8_t red, std::uint8_t green,
                                        std::uint8_t blue);

// The disc's offsets (dx, dy) with dx² + dy² ≤ r², dy from −r to r outside, dx inside.
[[nodiscard]] std::vector<std::pair<std::int32_t, std::int32_t>> disc_offsets(std::int32_t radius);

// The figure bitmaps, in build order, and the plain copies.
inline constexpr std::uint16_t kFigureBitmaps[] = {211, 218, 212, 219, 216, 217, 262, 264, 265, 266,
                                                   270, 271, 272, 273, 334, 335, 242, 440, 442, 438,
                                                   439, 446, 443, 444, 445, 447, 448, 449, 451, 452};
inline constexpr std::uint16_t kPlainBitmaps[] = {249, 227, 231, 233, 234, 235, 236, 237, 238, 239,
                                                  256, 257, 258, 394, 395, 275, 278, 323, 324};

}  // namespace zk::menu_art_recipes
