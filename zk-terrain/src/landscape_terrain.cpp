// Landscape containers into terrain planes. Every check runs before the plane is reserved, and a
// failure leaves nothing behind.
#include "zk/terrain/landscape_terrain.h"

#include <new>
#include <utility>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/terrain/bit_plane.h"

namespace zk::terrain {
namespace {

// Decodes an LND container, takes the second of its images as one-bit rows and copies them into a
// newly allocated plane whose stride and length come from monochrome_plane_layout. The load is a
// chain of checks that returns at the first failure, so their order decides which error a
// container with several faults reports. The error's kind tells which of its other fields are
// filled, and message() reads only the fields that belong to that kind.
TerrainError error_of(TerrainError::Kind kind) {
  TerrainError error;
  error.kind = kind;
  return error;
}

// Keeps the parser's error as the cause, because message() dereferences landscape for this kind.
TerrainError unreadable(const formats::LndError& cause) {
  TerrainError error = error_of(TerrainError::Kind::LandscapeUnreadable);
  error.landscape = cause;
  return error;
}

}  // namespace

// The fields landscape, rows and directory are dereferenced without a test, so code that sets one
// of their kinds has to fill the matching field as well.
std::string TerrainError::message() const {
  switch (kind) {
    case Kind::LandscapeUnreadable:
      return fmt::format("Could not read terrain: {}", landscape->message());
    case Kind::IndexedPlane:
      return fmt::format("Terrain overlap plane requires monochrome rows; found {}.",
                         indexed ? "Indexed8" : "Mono1");
    case Kind::AxisTooLarge:
      return fmt::format("Terrain plane is {} \u00D7 {}; each axis is limited to {}.", width, height,
                         kMaxTerrainAxis);
    case Kind::TooManyPixels:
      return fmt::format("Terrain plane has {} pixels; the limit is {}.", count, kMaxTerrainPixels);
    case Kind::DimensionMismatch:
      return fmt::format(
          "Terrain plane dimensions [{}, {}] differ from header [{}, {}]; this profile requires matching "
          "dimensions.",
          width, height, header_width, header_height);
    case Kind::RowImport:
      return fmt::format("Could not import terrain rows: {}", rows->message());
    case Kind::RowsTooLarge:
      return fmt::format("Terrain rows need {} bytes; the limit is {}.", count, kMaxTerrainRowBytes);
    case Kind::ReserveFailed:
      return fmt::format("Could not reserve {} bytes for terrain. Close other resources and retry.", count);
    case Kind::StorageExceeded:
      return "Terrain dimensions exceed supported storage.";
    case Kind::DirectoryNotWindows1252:
      return fmt::format("Terrain archive directory {}/ is outside the supported Windows-1252 profile.",
                         *directory);
    case Kind::LegacyDirectoryNamespace:
      return fmt::format(
          "Legacy terrain directory {} does not end in its supported data/level or data/water namespace.",
          *directory);
    case Kind::ArchiveDirectory: {
      const std::optional<assets::AssetError>& cause = *asset;
      return fmt::format("Could not resolve terrain archive directory {}: {}", *directory,
                         cause ? cause->message() : std::string());
    }
  }
  // Reached only when kind holds a value that no case names; the text is then empty.
  return {};
}

std::expected<LandscapeTerrain, TerrainError> load_lnd_terrain(std::span<const std::uint8_t> bytes) {
  using Kind = TerrainError::Kind;
  // Tested before parsing, so an oversized container costs no parsing work. A container of exactly
  // kMaxLndContainerBytes still passes.
  if (bytes.size() > formats::kMaxLndContainerBytes) {
    return std::unexpected(
        unreadable(formats::LndError::of(formats::LndError::Kind::RecordTooLarge, bytes.size())));
  }
  const auto parsed = ZK_TRY_WITH(formats::parse_lnd_landscape(bytes), unreadable);
  // The parser hands back the bytes behind the landscape instead of failing on them; here a single
  // leftover byte refuses the container.
  if (!parsed.trailing.empty()) {
    return std::unexpected(
        unreadable(formats::LndError::of(formats::LndError::Kind::TrailingBytes, parsed.trailing.size())));
  }
  const formats::LndLandscape& landscape = parsed.landscape;
  const formats::ImgRecord& image = landscape.images[1];
  // The copy below takes packed one-bit rows, which an image with one byte per pixel cannot
  // supply.
  if (image.eight_bits) {
    TerrainError error = error_of(Kind::IndexedPlane);
    error.indexed = true;
    return std::unexpected(std::move(error));
  }
  if (image.width > kMaxTerrainAxis || image.height > kMaxTerrainAxis) {
    TerrainError error = error_of(Kind::AxisTooLarge);
    error.width = image.width;
    error.height = image.height;
    return std::unexpected(std::move(error));
  }
  // Widening one factor first makes this a 64-bit multiplication, so the product is exact when it
  // meets the limit.
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels > kMaxTerrainPixels) {
    TerrainError error = error_of(Kind::TooManyPixels);
    error.count = pixels;
    return std::unexpected(std::move(error));
  }
  if (image.width != landscape.width || image.height != landscape.height) {
    TerrainError error = error_of(Kind::DimensionMismatch);
    error.width = image.width;
    error.height = image.height;
    error.header_width = landscape.width;
    error.header_height = landscape.height;
    return std::unexpected(std::move(error));
  }
  // An image of 0 x 0 under a header of 0 x 0 satisfies every comparison above, so empty sides
  // need a test of their own.
  if (image.width == 0 || image.height == 0) {
    TerrainError error = error_of(Kind::RowImport);
    error.rows = MonochromeStorageError{MonochromeStorageError::Cause::EmptyDimensions};
    return std::unexpected(std::move(error));
  }
  const auto layout = monochrome_plane_layout(image.width, image.height);
  if (!layout) {
    TerrainError error = error_of(Kind::RowImport);
    error.rows = layout.error();
    return std::unexpected(std::move(error));
  }
  // valid_len is the byte count allocated next, so this limit caps the allocation itself.
  if (layout->valid_len > kMaxTerrainRowBytes) {
    TerrainError error = error_of(Kind::RowsTooLarge);
    error.count = layout->valid_len;
    return std::unexpected(std::move(error));
  }
  LandscapeTerrain terrain;
  // A failed allocation becomes an error value carrying the wanted byte count, so the caller does
  // not have to handle std::bad_alloc from this step.
  try {
    terrain.plane.assign(layout->valid_len, 0);
  } catch (const std::bad_alloc&) {
    TerrainError error = error_of(Kind::ReserveFailed);
    error.count = layout->valid_len;
    return std::unexpected(std::move(error));
  }
  if (auto copied = copy_plane_rows(*layout, image.pixels, terrain.plane); !copied) {
    TerrainError error = error_of(Kind::RowImport);
    error.rows = copied.error();
    return std::unexpected(std::move(error));
  }
  // The source is a reference into parsed, which is const and ends with this call, so this
  // assignment copies.
  terrain.landscape = landscape;
  terrain.header_width = landscape.width;
  terrain.header_height = landscape.height;
  terrain.stride = layout->stride;
  terrain.width = image.width;
  terrain.height = image.height;
  terrain.depth = 0;
  terrain.plane_bytes = layout->valid_len;
  // Height goes into the upper 16 bits and width into the lower: 100 wide and 20 high gives 20 *
  // 65536 + 100 = 1310820.
  terrain.dimensions = static_cast<std::uint32_t>(image.height) * 65536u + image.width;
  return terrain;
}

}  // namespace zk::terrain
