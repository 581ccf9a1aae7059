// Chooser previews of monochrome images, opened through the resource viewer and painted in the
// chooser's sky and soil colours.
#include "zk/terrain/chooser_preview.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "text_failure.h"
#include "zk/base/try.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {
namespace {

constexpr std::string_view kPreviewTooLarge = "Terrain chooser image exceeds the bounded preview dimensions.";
constexpr std::string_view kMonoRows = "Terrain mono image has invalid dimensions or rows.";
constexpr std::string_view kNeedsMono = "Terrain chooser requires a checked mono image.";

// A zero side passes this test; rows_match is what refuses it. The product is taken in size_t, so
// it is not formed in int.
bool within_preview_bounds(const OneBitPlane& image) noexcept {
  return image.width <= kMaxChooserPreviewSide && image.height <= kMaxChooserPreviewSide &&
         static_cast<std::size_t>(image.width) * image.height <= kMaxChooserPreviewPixels;
}

// The byte count must be exactly the rows without gaps or a tail, since painting finds row r at r
// times the row size.
bool rows_match(const OneBitPlane& image) noexcept {
  return image.width != 0 && image.height != 0 &&
         image.bytes.size() == plane_row_bytes(image.width) * image.height;
}

}  // namespace

// The colours are written out in this sentence and not taken from kChooserSky and kChooserSoil, so
// a change to those constants has to be repeated here.
std::string chooser_preview_text(std::uint16_t width, std::uint16_t height) {
  return fmt::format(
      "Terrain chooser: {} × {}; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.", width,
      height);
}

// Encodes the plane, opens the record through the viewer to get a complete ResourceView, then
// overwrites its pixels from the source bits. The callers in this file check the bounds and rows
// first; a null token comes from the build without cancellation.
std::expected<ResourceView, base::TextError> render_chooser_preview(const OneBitPlane& image,
                                                                    TerrainCancelToken* token) {
  if (!within_preview_bounds(image)) return fail(kPreviewTooLarge);
  // Whatever reason the encoder gives is replaced by the one sentence about dimensions or rows.
  const auto encoded = encode_mono_img(image);
  if (!encoded) return fail(kMonoRows);
  ZK_TRY(ensure_not_cancelled(token));
  ResourceView opened = ZK_TRY_WITH(open_terrain_resource(*encoded, std::nullopt, 0), message_text);
  ZK_TRY(ensure_not_cancelled(token));
  // The viewer's image of a one-bit record has the record's own size; anything else is not the
  // image that was encoded.
  if (!opened.image || opened.image->width != image.width || opened.image->height != image.height) {
    return fail(kNeedsMono);
  }

  const std::size_t width = image.width;
  const std::size_t row_bytes = plane_row_bytes(image.width);
  std::vector<std::uint8_t>& rgba = opened.image->rgba;
  // The smaller count of whole rows in the two buffers bounds the loop, at four bytes per target
  // pixel.
  const std::size_t rows = std::min(rgba.size() / (width * 4), image.bytes.size() / row_bytes);
  for (std::size_t r = 0; r < rows; ++r) {
    ZK_TRY(ensure_not_cancelled(token));
    const std::uint8_t* source = image.bytes.data() + r * row_bytes;
    std::uint8_t* target = rgba.data() + r * width * 4;
    for (std::size_t x = 0; x < width; ++x) {
      // The lowest bit is the leftmost pixel: x = 10 reads bit 2 of byte 1. A set bit is soil.
      const bool soil = ((source[x / 8] >> (x % 8)) & 1u) != 0;
      std::memcpy(target + x * 4, soil ? kChooserSoil : kChooserSky, 4);
    }
  }
  opened.description = chooser_preview_text(image.width, image.height);
  return opened;
}

std::expected<ResourceView, base::TextError> chooser_preview_from_mono(const OneBitPlane& image) {
  // Bounds come before rows, so an image that breaks both rules is reported as too large.
  if (!within_preview_bounds(image)) return fail(kPreviewTooLarge);
  if (!rows_match(image)) return fail(kMonoRows);
  return render_chooser_preview(image, nullptr);
}

std::expected<ResourceView, base::TextError> chooser_preview_from_mono_cancellable(
    const OneBitPlane& image, TerrainCancelToken& token) {
  // Polled before the image is looked at, so a cancelled call reports the cancellation even for an
  // unusable image.
  ZK_TRY(ensure_not_cancelled(&token));
  if (!within_preview_bounds(image)) return fail(kPreviewTooLarge);
  if (!rows_match(image)) return fail(kMonoRows);
  return render_chooser_preview(image, &token);
}

}  // namespace zk::terrain
