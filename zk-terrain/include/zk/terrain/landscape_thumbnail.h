// The thumbnail of a landscape as the Play setup and the network lobby show it: the landscape's
// colour plane reduced four times in each direction, in the landscape's own colours.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk::terrain {

struct GeneratedTerrain;

inline constexpr std::uint32_t kLandscapeThumbnailStep = 4;
inline constexpr std::uint32_t kLandscapeThumbnailWidth = 480;
inline constexpr std::uint32_t kLandscapeThumbnailHeight = 174;
// The colour of the empty index.
inline constexpr std::uint8_t kLandscapeThumbnailSky[3] = {38, 52, 92};

// The RGBA pixels (red first, rows from the top) of a 1920 x 696 colour plane of palette indices,
// 480 x 174: each pixel the colour of the top-left pixel of its 4 x 4 block, index k (from 1) the
// RGB triple k - 1 of `palette`, the empty index 0 and an index past the palette the sky. None for
// a plane of another size.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> landscape_thumbnail_pixels(
    std::span<const std::uint8_t> colour_plane, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> palette);

// The same of a built terrain's colour plane with its palette; none for a monochrome preview.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> landscape_thumbnail_pixels(
    const GeneratedTerrain& terrain);

}  // namespace zk::terrain
