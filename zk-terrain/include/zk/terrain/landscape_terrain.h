// The match terrain plane of a landscape container, and `TerrainError`, the one error of terrain
// reading and preparation. The plane is the container's second image, 1 bit per pixel, copied into
// rows padded to 4 bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/base/boxed.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/bit_plane.h"

namespace zk::terrain {

inline constexpr std::uint32_t kMaxTerrainAxis = 4096;
inline constexpr std::uint64_t kMaxTerrainPixels = 4194304;
inline constexpr std::uint64_t kMaxTerrainRowBytes = 1048576;

struct TerrainError {
  enum class Kind : std::uint8_t {
    LandscapeUnreadable,
    IndexedPlane,
    AxisTooLarge,
    TooManyPixels,
    DimensionMismatch,
    RowImport,
    RowsTooLarge,
    ReserveFailed,
    StorageExceeded,
    DirectoryNotWindows1252,
    LegacyDirectoryNamespace,
    ArchiveDirectory,
  };
  Kind kind = Kind::StorageExceeded;
  bool indexed = false;             // IndexedPlane: Indexed8 when set, else Mono1
  std::uint8_t selector = 0;        // the three directory variants: 0 theme, 1 water
  std::uint16_t width = 0;          // AxisTooLarge, DimensionMismatch (plane)
  std::uint16_t height = 0;         // AxisTooLarge, DimensionMismatch (plane)
  std::uint32_t header_width = 0;   // DimensionMismatch
  std::uint32_t header_height = 0;  // DimensionMismatch
  std::uint64_t count = 0;          // TooManyPixels, RowsTooLarge, ReserveFailed
  // The payloads that only some variants fill live on the heap, so that every step's result stays
  // small; reach them through `->` or `*`.
  base::Boxed<formats::LndError> landscape{formats::LndError{}};       // LandscapeUnreadable
  base::Boxed<MonochromeStorageError> rows{MonochromeStorageError{}};  // RowImport
  base::Boxed<std::string> directory{std::string()};  // the three directory variants: the folder as text
  base::Boxed<std::optional<assets::AssetError>> asset{std::nullopt};  // ArchiveDirectory

  [[nodiscard]] std::string message() const;
};

// Each step of terrain reading returns this error by value.
static_assert(sizeof(TerrainError) <= 64, "TerrainError keeps its large payloads boxed");

// Display of the error: its message.
[[nodiscard]] inline std::string terrain_error_fmt(const TerrainError& error) {
  return error.message();
}

// A landscape's terrain plane with the container's own records (views into the caller's bytes).
struct LandscapeTerrain {
  std::vector<std::uint8_t> plane;  // stride × height bytes
  formats::LndLandscape landscape;
  std::uint32_t header_width = 0;
  std::uint32_t header_height = 0;
  std::uint64_t stride = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 0;  // 0: monochrome
  std::uint64_t plane_bytes = 0;
  std::uint32_t dimensions = 0;  // height × 65536 + width
};

// Builds the terrain plane of a landscape container of at most 64 MiB.
[[nodiscard]] std::expected<LandscapeTerrain, TerrainError> load_lnd_terrain(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::terrain
