// Writers of the landscape containers that generated terrain is adopted as: IMG records (8-bit with a
// palette, or one-bit) and the LND container, each read back by the same readers that load the
// earlier game's files. Also the check of the names a container stores, the identity bytes of a
// build request, the distinct positions of a loaded landscape and the starting-terrain lookup by
// catalogue name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/base/try.h"
#include "zk/terrain/generated_terrain.h"

namespace zk::formats {
struct LndLandscape;
}

namespace zk::terrain {

inline constexpr std::uint16_t kImgDepthMono = 1;
inline constexpr std::uint16_t kImgDepthIndexedPalette = 0x8008;
// A generated landscape container is at most this many bytes.
inline constexpr std::size_t kMaxGeneratedLandscapeBytes = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxLandscapeStartPositions = 32;
inline constexpr std::uint16_t kLandscapeWidth = 1920;
inline constexpr std::uint16_t kLandscapeHeight = 696;
inline constexpr std::uint16_t kCellBitmapWidth = 240;
inline constexpr std::uint16_t kCellBitmapHeight = 87;

// An IMG record with an empty name; `palette` holds RGB triples.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_img_record(
    std::uint16_t width, std::uint16_t height, std::uint16_t depth,
    std::optional<std::span<const std::uint8_t>> palette, std::span<const std::uint8_t> pixels);

// A one-bit IMG record of the plane, without a palette.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_mono_img(
    const OneBitPlane& plane);

// Both folder names must be valid game-data paths shorter than 256 bytes.
[[nodiscard]] std::expected<void, base::TextError> check_terrain_resource_names(std::string_view theme,
                                                                                std::string_view water);
// The same check on the names of a build request.
[[nodiscard]] std::expected<void, base::TextError> check_landscape_resource_names(
    const TerrainBuildRequest& request);

// The LND container of a complete generated landscape.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_generated_landscape(
    const GeneratedTerrain& terrain, const TerrainBuildRequest& request);

// The canonical bytes of a build request that the generated-terrain identity digests.
[[nodiscard]] std::vector<std::uint8_t> terrain_identity_bytes(const TerrainBuildRequest& request);

inline constexpr std::size_t kMaxLandscapePositions = 64;

// Distinct packed positions (x × 65536 + y, wrapping) of both position lists of a landscape.
struct LandscapePositions {
  std::uint64_t count = 0;
  std::array<std::uint32_t, kMaxLandscapePositions> slots{};
  friend bool operator==(const LandscapePositions&, const LandscapePositions&) = default;
};

[[nodiscard]] LandscapePositions collect_landscape_positions(const formats::LndLandscape& landscape) noexcept;

// The index of the one entry named `name` (the earlier game's spelling "Manhatan" standing for
// "Manhattan"), or the lookup's message.
[[nodiscard]] std::expected<std::size_t, base::TextError> find_start_catalogue_index(
    std::span<const std::string> names, std::string_view name);

template <typename Value>
struct StartCatalogueEntry {
  std::string name;
  Value value;
};

// A copy of the value of the entry named `name`.
template <typename Value>
[[nodiscard]] std::expected<Value, base::TextError> find_start_catalogue_entry(
    std::span<const StartCatalogueEntry<Value>> catalogue, std::string_view name) {
  std::vector<std::string> names;
  names.reserve(catalogue.size());
  for (const auto& entry : catalogue) names.push_back(entry.name);
  const std::size_t index = ZK_TRY(find_start_catalogue_index(names, name));
  return catalogue[index].value;
}

}  // namespace zk::terrain
