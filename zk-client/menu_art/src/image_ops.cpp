// The menu picture operations. Masks and pictures keep their invariants by construction, so every
// index below stays inside the bytes it reads.
#include "zk/menu_art/image_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zk::menu_art {

namespace {

// Pixels are four bytes each with alpha last, so the byte offset of a pixel is (row * width +
// column) * kChannels, plus kAlpha for its alpha.
constexpr std::size_t kChannels = 4;
constexpr std::size_t kAlpha = 3;

// Both products are checked because a wrapped one could match a wrong buffer: with a 64-bit
// size_t, 2^62 × 4 wraps to 0 and would accept an empty vector. A zero side gives an area of 0,
// which is a valid result.
std::optional<std::size_t> checked_area(std::size_t width, std::size_t height, std::size_t per_pixel) {
  std::size_t area = 0;
  if (__builtin_mul_overflow(width, height, &area) || __builtin_mul_overflow(area, per_pixel, &area))
    return std::nullopt;
  return area;
}

MenuArtMask mask_of(std::size_t width, std::size_t height, std::vector<std::uint8_t> values) {
  // The geometry comes from an existing picture or mask, so the count always matches.
  return *menu_art_mask_from_values(width, height, std::move(values));
}

// The largest d with d² ≤ n.
std::int64_t isqrt(std::int64_t n) {
  // The double is only a first guess, since squares of large radii exceed its 53 bits of
  // precision. The two loops then move it to the exact integer root, for example 1 for n = 3.
  auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (d * d > n) --d;
  while ((d + 1) * (d + 1) <= n) ++d;
  return d;
}

}  // namespace

// Stores the geometry without checking it. menu_art_image_from_rgba compares it with the byte
// count first, and any new caller has to do the same.
MenuArtImage::MenuArtImage(std::size_t width, std::size_t height, std::vector<std::uint8_t> pixels) noexcept
    : pixels_(std::move(pixels)), width_(width), height_(height) {}

// Checks neither the count nor the values; menu_art_mask_from_values does both before it gets
// here.
MenuArtMask::MenuArtMask(std::size_t width, std::size_t height, std::vector<std::uint8_t> values) noexcept
    : values_(std::move(values)), width_(width), height_(height) {}

std::optional<MenuArtImage> menu_art_image_from_rgba(std::size_t width, std::size_t height,
                                                     std::vector<std::uint8_t>&& bytes) {
  // The move happens before the checks, so the caller's vector is emptied even when the geometry
  // is refused.
  std::vector<std::uint8_t> owned = std::move(bytes);
  const auto size = checked_area(width, height, kChannels);
  if (!size || *size != owned.size()) return std::nullopt;
  return MenuArtImage(width, height, std::move(owned));
}

// Beyond the count, every value must be 0 or 1. Later code depends on that: smoothing and the disc
// runs add values up to count ones, and region flipping uses value ^ 1.
std::optional<MenuArtMask> menu_art_mask_from_values(std::size_t width, std::size_t height,
                                                     std::vector<std::uint8_t>&& values) {
  std::vector<std::uint8_t> owned = std::move(values);
  const auto size = checked_area(width, height, 1);
  if (!size || *size != owned.size()) return std::nullopt;
  if (std::any_of(owned.begin(), owned.end(), [](std::uint8_t v) { return v > 1; })) return std::nullopt;
  return MenuArtMask(width, height, std::move(owned));
}

std::optional<MenuArtImage> crop_menu_art_image(const MenuArtImage& image, std::size_t x, std::size_t y,
                                                std::size_t w, std::size_t h) {
  // The offset is compared first, so the subtraction cannot wrap, and the size is compared with
  // what remains instead of adding x + w, which could overflow. For a width of 4, x = 1 allows w
  // up to 3, and x = 4 allows only 0.
  if (x > image.width() || w > image.width() - x || y > image.height() || h > image.height() - y)
    return std::nullopt;
  std::vector<std::uint8_t> out(w * h * kChannels);
  const std::uint8_t* source = image.pixels().data();
  for (std::size_t row = 0; row < h; ++row) {
    // Source rows are stepped by the full picture width and output rows by w. In a picture 4 wide,
    // a crop at (1, 1) starts at pixel 5, byte 20.
    const std::size_t from = ((y + row) * image.width() + x) * kChannels;
    std::copy_n(source + from, w * kChannels, out.begin() + static_cast<std::ptrdiff_t>(row * w * kChannels));
  }
  return menu_art_image_from_rgba(w, h, std::move(out));
}

// Finds the smallest box around the pixels with non-zero alpha and passes it to the crop. The
// dereference relies on the box lying inside the picture, which holds because its edges are
// visited coordinates.
MenuArtImage trim_to_opaque_bounds(const MenuArtImage& image) {
  // The minima start past the last index and the maxima at 0, so the first pixel found sets all
  // four edges.
  std::size_t left = image.width();
  std::size_t top = image.height();
  std::size_t right = 0;
  std::size_t bottom = 0;
  bool any = false;
  const auto& pixels = image.pixels();
  for (std::size_t row = 0; row < image.height(); ++row) {
    for (std::size_t column = 0; column < image.width(); ++column) {
      if (pixels[(row * image.width() + column) * kChannels + kAlpha] == 0) continue;
      any = true;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  // Without a visible pixel the edges still hold their starting values and describe no box, so the
  // picture comes back at its full size.
  if (!any) return image;
  // The right and bottom edges are inclusive, hence the + 1: columns 1 to 3 give a width of 3.
  return *crop_menu_art_image(image, left, top, right - left + 1, bottom - top + 1);
}

// Turns the mask into an upper limit for each alpha and leaves the colour bytes as they are. A
// hard mask limits to 0 or 255; a smooth one uses the mean of the 3 × 3 values around the pixel.
// The sizes must match exactly.
std::optional<MenuArtImage> apply_menu_art_mask(const MenuArtImage& image, const MenuArtMask& mask,
                                                bool smooth) {
  if (mask.width() != image.width() || mask.height() != image.height()) return std::nullopt;
  std::vector<std::uint8_t> out = image.pixels();
  const std::size_t width = image.width();
  const std::size_t height = image.height();
  const auto& values = mask.values();
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      std::uint32_t limit = 0;
      if (!smooth) {
        limit = values[row * width + column] != 0 ? 255 : 0;
      } else {
        // The window is clipped at the borders, and row 0 is tested first because the unsigned row
        // - 1 would wrap. It always contains the pixel itself, so count is at least 1: 4 in a
        // corner of a larger mask, 9 inside.
        const std::size_t r0 = row == 0 ? 0 : row - 1;
        const std::size_t r1 = std::min(row + 1, height - 1);
        const std::size_t c0 = column == 0 ? 0 : column - 1;
        const std::size_t c1 = std::min(column + 1, width - 1);
        std::uint32_t sum = 0;
        std::uint32_t count = 0;
        for (std::size_t r = r0; r <= r1; ++r) {
          for (std::size_t c = c0; c <= c1; ++c) {
            sum += values[r * width + c];
            ++count;
          }
        }
        // round(255 × sum / count) with halves rounded up, in integers.
        limit = std::min<std::uint32_t>(255, (2 * 255 * sum + count) / (2 * count));
      }
      std::uint8_t& alpha = out[(row * width + column) * kChannels + kAlpha];
      alpha = static_cast<std::uint8_t>(std::min<std::uint32_t>(alpha, limit));
    }
  }
  return menu_art_image_from_rgba(width, height, std::move(out));
}

// Marks pixels that differ from the background by more than the threshold, unless they look like
// the same colour darkened. Only the three colour channels are compared; alpha plays no part.
MenuArtMask background_difference_mask(const MenuArtImage& image, const MenuArtImage& background,
                                       std::uint8_t threshold, float max_ratio_spread, float min_ratio) {
  const std::size_t width = image.width();
  const std::size_t height = image.height();
  std::vector<std::uint8_t> values(width * height, 0);
  const auto& p = image.pixels();
  const auto& b = background.pixels();
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      std::uint8_t& value = values[row * width + column];
      // The two pictures may differ in size. Where there is no background to compare with, the
      // pixel counts as different, and the skip keeps the index below inside the background's
      // bytes.
      if (column >= background.width() || row >= background.height()) {
        value = 1;
        continue;
      }
      const std::uint8_t* pixel = &p[(row * width + column) * kChannels];
      // Each picture is indexed with its own width, since the row strides differ when the sizes
      // do.
      const std::uint8_t* under = &b[(row * background.width() + column) * kChannels];
      int difference = 0;
      float ratios[3] = {};
      for (int k = 0; k < 3; ++k) {
        difference = std::max(difference, std::abs(int{pixel[k]} - int{under[k]}));
        // A zero background channel is divided as 1, so black over black gives a ratio of 0 and
        // not a NaN.
        ratios[k] = static_cast<float>(pixel[k]) / static_cast<float>(std::max<int>(under[k], 1));
      }
      const float spread =
          std::max({ratios[0], ratios[1], ratios[2]}) - std::min({ratios[0], ratios[1], ratios[2]});
      const float mean = (ratios[0] + ratios[1] + ratios[2]) / 3.0F;
      // A shadow dims all channels by about the same factor. (50, 60, 70) over (100, 120, 140)
      // gives 0.5 three times: spread 0, mean 0.5. The spread limit is exclusive, so a limit of 0
      // rules out every shadow, while min_ratio itself is still accepted.
      const bool shadowed = spread < max_ratio_spread && mean < 1.0F && mean >= min_ratio;
      value = difference > int{threshold} && !shadowed ? 1 : 0;
    }
  }
  return mask_of(width, height, std::move(values));
}

// Dilation sets a pixel when the disc around it touches a 1; erosion keeps it only when the whole
// disc lies on ones inside the mask.
MenuArtMask morph_mask_disc(const MenuArtMask& mask, std::int32_t radius, bool dilate) {
  const std::size_t width = mask.width();
  const std::size_t height = mask.height();
  if (width == 0 || height == 0) return mask_of(width, height, {});
  // A negative radius means a disc without offsets: dilation then finds no 1 anywhere, and erosion
  // has no condition that could fail.
  if (radius < 0) return mask_of(width, height, std::vector<std::uint8_t>(width * height, dilate ? 0 : 1));

  // Each row of the disc is a horizontal run: the offsets (dx, dy) with |dx| ≤ half[|dy|]. A run is
  // answered from the row's prefix counts, so a pixel costs one lookup per disc row rather than
  // one per offset.
  const std::int64_t r = radius;
  const auto rows = static_cast<std::int64_t>(height);
  const auto columns = static_cast<std::int64_t>(width);
  // Rows further away than the mask's larger side are never asked for, so the table stays small
  // for a huge radius: INT32_MAX on a 3 × 3 mask needs 4 entries. The run lengths still use the
  // full r, in 64 bits so that r * r fits.
  const std::int64_t reach = std::min(r, std::max(rows, columns));
  std::vector<std::int64_t> half(static_cast<std::size_t>(reach) + 1);
  // For a radius of 2 this yields 2, 1, 0, that is runs of 5, 3 and 1 pixels.
  for (std::int64_t dy = 0; dy <= reach; ++dy) half[static_cast<std::size_t>(dy)] = isqrt(r * r - dy * dy);

  // Each row has one extra leading 0, so a count is a single subtraction even from column 0. The
  // row 0 1 1 0 becomes 0 0 1 2 2, and columns 1 to 2 hold 2 - 0 = 2 ones.
  std::vector<std::uint32_t> prefix(height * (width + 1), 0);
  const auto& values = mask.values();
  for (std::size_t row = 0; row < height; ++row) {
    std::uint32_t* line = &prefix[row * (width + 1)];
    for (std::size_t column = 0; column < width; ++column)
      line[column + 1] = line[column] + values[row * width + column];
  }
  const auto ones = [&](std::int64_t row, std::int64_t from, std::int64_t to) {  // [from, to], clipped
    const std::uint32_t* line = &prefix[static_cast<std::size_t>(row) * (width + 1)];
    const std::int64_t a = std::max<std::int64_t>(from, 0);
    const std::int64_t b = std::min<std::int64_t>(to, columns - 1);
    return a > b ? 0U : line[b + 1] - line[a];
  };

  std::vector<std::uint8_t> out(width * height, 0);
  for (std::int64_t y = 0; y < rows; ++y) {
    for (std::int64_t x = 0; x < columns; ++x) {
      bool result = false;
      if (dilate) {
        // Disc rows above or below the mask are cut off here, because ones() clips columns but not
        // rows.
        const std::int64_t first = std::max(-r, -y);
        const std::int64_t last = std::min(r, rows - 1 - y);
        for (std::int64_t dy = first; dy <= last && !result; ++dy) {
          const std::int64_t w = half[static_cast<std::size_t>(std::abs(dy))];
          result = ones(y + dy, x - w, x + w) != 0;
        }
      } else if (y - r >= 0 && y + r < rows && x - r >= 0 && x + r < columns) {
        // Offsets (0, ±r) and (±r, 0) belong to the disc, so a pixel within the radius of the border
        // has one that lands outside; inside, every run lies within the mask.
        result = true;
        // One run that is not completely filled settles the pixel as 0, so the loop stops there.
        for (std::int64_t dy = -r; dy <= r && result; ++dy) {
          const std::int64_t w = half[static_cast<std::size_t>(std::abs(dy))];
          result = ones(y + dy, x - w, x + w) == static_cast<std::uint32_t>(2 * w + 1);
        }
      }
      out[static_cast<std::size_t>(y * columns + x)] = result ? 1 : 0;
    }
  }
  return mask_of(width, height, std::move(out));
}

// Flood-fills each region of equal values, zeros as well as ones, with diagonal neighbours joined,
// and inverts those below min_size.
MenuArtMask flip_small_mask_regions(const MenuArtMask& mask, std::size_t min_size) {
  const std::size_t width = mask.width();
  const std::size_t height = mask.height();
  const auto& in = mask.values();
  std::vector<std::uint8_t> out = in;
  // A region has at least one pixel, so bounds of 0 and 1 can flip nothing.
  if (min_size <= 1) return mask_of(width, height, std::move(out));

  std::vector<std::uint8_t> visited(in.size(), 0);
  std::vector<std::size_t> pending;
  std::vector<std::size_t> region;
  for (std::size_t start = 0; start < in.size(); ++start) {
    if (visited[start] != 0) continue;
    const std::uint8_t value = in[start];
    visited[start] = 1;
    // An explicit stack is used instead of recursion, so a large region does not deepen the call
    // stack.
    pending.assign(1, start);
    region.clear();
    while (!pending.empty()) {
      const std::size_t at = pending.back();
      pending.pop_back();
      region.push_back(at);
      const std::size_t row = at / width;
      const std::size_t column = at % width;
      for (std::size_t r = row == 0 ? 0 : row - 1; r <= std::min(row + 1, height - 1); ++r) {
        for (std::size_t c = column == 0 ? 0 : column - 1; c <= std::min(column + 1, width - 1); ++c) {
          const std::size_t next = r * width + c;
          // Values are read from the input and flips go to out, so flipping one region cannot
          // change the extent of a region found later.
          if (visited[next] != 0 || in[next] != value) continue;
          // Marked when pushed, not when popped; otherwise several neighbours could push the same
          // pixel and region.size() would count it more than once.
          visited[next] = 1;
          pending.push_back(next);
        }
      }
    }
    if (region.size() < min_size)
      for (const std::size_t at : region) out[at] = static_cast<std::uint8_t>(value ^ 1);
  }
  return mask_of(width, height, std::move(out));
}

}  // namespace zk::menu_art
