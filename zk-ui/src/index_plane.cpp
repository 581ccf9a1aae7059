// Index planes are checked once, here, so that the processor and GPU expansions can rely on a
// plane's size, packing and largest index.
#include "zk/ui/index_plane.h"

namespace zk::ui {
namespace {

constexpr const char* kPlaneExtentError = "Indexed image exceeds its bounded pixel extent.";
constexpr const char* kPaletteCoverageError = "Indexed image palette does not cover its checked indices.";

// The sides are bounded before they are multiplied, and the index count must equal the pixel count
// exactly: a 3 by 2 plane takes 6 indices, while 5 or 7 are refused.
bool plane_size_allowed(std::array<std::uint64_t, 2> size, std::size_t count) {
  const auto [width, height] = size;
  if (width == 0 || height == 0 || width > kMaxIndexPlaneSide || height > kMaxIndexPlaneSide) return false;
  const std::uint64_t pixels = width * height;  // at most 2^26: no overflow
  return pixels <= kMaxIndexPlanePixels && pixels == count;
}

// Rounds the length up to a multiple of four with zero bytes: 5 bytes become 8, and 8 stay 8.
void pad_to_words(std::vector<std::uint8_t>& bytes) {
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
}

}  // namespace

std::expected<std::shared_ptr<const IndexPlane>, base::TextError> index_plane_from_bytes(
    std::array<std::uint64_t, 2> size, std::span<const std::uint8_t> indices) {
  if (!plane_size_allowed(size, indices.size())) return std::unexpected(base::TextError(kPlaneExtentError));
  auto plane = std::make_shared<IndexPlane>();
  plane->data.assign(indices.begin(), indices.end());
  pad_to_words(plane->data);
  plane->width = size[0];
  plane->height = size[1];
  plane->bits = 8;
  // The bytes are not scanned: the highest value a byte can hold stands in, so this plane needs a
  // palette of at least 256 colors even if it uses few.
  plane->largest_index = 255;
  return plane;
}

std::expected<std::shared_ptr<const IndexPlane>, base::TextError> index_plane_from_u16(
    std::array<std::uint64_t, 2> size, std::span<const std::uint16_t> indices) {
  if (!plane_size_allowed(size, indices.size())) return std::unexpected(base::TextError(kPlaneExtentError));
  auto plane = std::make_shared<IndexPlane>();
  // The two extra bytes leave room for the padding, since an odd count of indices ends two bytes
  // short of a word.
  plane->data.reserve(indices.size() * 2 + 2);
  std::uint16_t largest = 0;
  for (const std::uint16_t v : indices) {
    // Low byte first, whatever the host's byte order: 0x0102 is stored as 02 01.
    plane->data.push_back(static_cast<std::uint8_t>(v));
    plane->data.push_back(static_cast<std::uint8_t>(v >> 8));
    largest = std::max(largest, v);
  }
  pad_to_words(plane->data);
  plane->width = size[0];
  plane->height = size[1];
  plane->bits = 16;
  plane->largest_index = largest;
  return plane;
}

std::expected<std::shared_ptr<const IndexedImage>, base::TextError> indexed_image_new(
    std::shared_ptr<const IndexPlane> plane, std::vector<Color32> palette) {
  // The null test must come first, as the next one reads the plane. A largest index of 299 needs
  // at least 300 colors.
  if (!plane || plane->largest_index >= palette.size() || palette.size() > kMaxPaletteColors) {
    return std::unexpected(base::TextError(kPaletteCoverageError));
  }
  auto image = std::make_shared<IndexedImage>();
  image->plane = std::move(plane);
  image->palette = std::move(palette);
  return image;
}

}  // namespace zk::ui
