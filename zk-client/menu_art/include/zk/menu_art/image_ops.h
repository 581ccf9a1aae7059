// The building blocks from which the menus cut their pictures out of the front-end bitmaps: RGBA
// pictures and 0/1 coverage masks, crop, trim to the opaque bounds, mask application (hard or
// smoothed), the background-difference mask, disc dilation and erosion, and the removal of small
// regions. All are pure; an operation that cannot apply gives an absent result, never an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zk::menu_art {

class MenuArtImage;
class MenuArtMask;

// Takes the bytes; present when their count is width × height × 4 (absent on overflow too).
[[nodiscard]] std::optional<MenuArtImage> menu_art_image_from_rgba(std::size_t width, std::size_t height,
                                                                   std::vector<std::uint8_t>&& bytes);
// Takes the values; present when their count is width × height and each is 0 or 1.
[[nodiscard]] std::optional<MenuArtMask> menu_art_mask_from_values(std::size_t width, std::size_t height,
                                                                   std::vector<std::uint8_t>&& values);

// An RGBA picture: 4 bytes a pixel (red, green, blue, alpha), rows top to bottom without padding.
// The byte count is always width × height × 4; a zero width or height is an empty picture.
class MenuArtImage {
 public:
  MenuArtImage() = default;

  [[nodiscard]] std::size_t width() const noexcept { return width_; }
  [[nodiscard]] std::size_t height() const noexcept { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const noexcept { return pixels_; }
  [[nodiscard]] bool empty() const noexcept { return pixels_.empty(); }

  friend bool operator==(const MenuArtImage&, const MenuArtImage&) = default;

 private:
  friend std::optional<MenuArtImage> menu_art_image_from_rgba(std::size_t, std::size_t,
                                                              std::vector<std::uint8_t>&&);
  MenuArtImage(std::size_t width, std::size_t height, std::vector<std::uint8_t> pixels) noexcept;

  std::vector<std::uint8_t> pixels_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

// A coverage mask of a picture's geometry: one byte a pixel, row-major, each 0 (cleared) or 1
// (belongs to the picture). The byte count is always width × height.
class MenuArtMask {
 public:
  MenuArtMask() = default;

  [[nodiscard]] std::size_t width() const noexcept { return width_; }
  [[nodiscard]] std::size_t height() const noexcept { return height_; }
  [[nodiscard]] const std::vector<std::uint8_t>& values() const noexcept { return values_; }

  friend bool operator==(const MenuArtMask&, const MenuArtMask&) = default;

 private:
  friend std::optional<MenuArtMask> menu_art_mask_from_values(std::size_t, std::size_t,
                                                              std::vector<std::uint8_t>&&);
  MenuArtMask(std::size_t width, std::size_t height, std::vector<std::uint8_t> values) noexcept;

  std::vector<std::uint8_t> values_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

// The w × h rectangle at (x, y); absent when it reaches past the right or bottom edge.
[[nodiscard]] std::optional<MenuArtImage> crop_menu_art_image(const MenuArtImage& image, std::size_t x,
                                                              std::size_t y, std::size_t w, std::size_t h);

// The smallest rectangle holding every pixel whose alpha is not 0; an unchanged copy when there is
// none.
[[nodiscard]] MenuArtImage trim_to_opaque_bounds(const MenuArtImage& image);

// A copy whose alpha is lowered to the mask's limit: 255 for 1 and 0 for 0, or with `smooth` the
// mean of the clipped 3 × 3 neighbourhood times 255, rounded half up. Absent when the mask's
// geometry is not the picture's.
[[nodiscard]] std::optional<MenuArtImage> apply_menu_art_mask(const MenuArtImage& image,
                                                              const MenuArtMask& mask, bool smooth);

// 1 where the picture is neither the background nor the background under a shadow (all three
// channel ratios close together, their mean in [min_ratio, 1)); pixels outside the background are 1.
[[nodiscard]] MenuArtMask background_difference_mask(const MenuArtImage& image,
                                                     const MenuArtImage& background, std::uint8_t threshold,
                                                     float max_ratio_spread, float min_ratio);

// Dilation (any disc offset inside the mask lands on a 1) or erosion (every disc offset lands
// inside the mask on a 1) with the disc of integer offsets dx² + dy² ≤ radius². A negative radius
// has no offsets: dilation gives all 0, erosion all 1.
[[nodiscard]] MenuArtMask morph_mask_disc(const MenuArtMask& mask, std::int32_t radius, bool dilate);

// Inverts every 8-connected region of equal values (found on the input) with fewer than min_size
// pixels: islands of 1 and holes of 0 alike.
[[nodiscard]] MenuArtMask flip_small_mask_regions(const MenuArtMask& mask, std::size_t min_size);

}  // namespace zk::menu_art
