// What the match resources contribute to the identity of a match: the fields that a replay or a
// network peer must share with the match before their records can be compared. Match preparation
// fills the record once from the loaded resources; from then on the engine and every match built
// from it share it and nobody changes it, so whoever builds a replay header reads the resources
// through the engine alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zk::engine {

inline constexpr std::size_t kMeleeResourceMasks = 3;
inline constexpr std::size_t kFireResourceMasks = 4;
inline constexpr std::size_t kToolResourceMasks = 7;
inline constexpr std::size_t kGirderResourceSources = 18;
inline constexpr std::size_t kClusterPaletteBytes = 768;

// A 1-bit mask of the resources with the signed offsets that place it. `row_extent` is the number
// of row bytes its footprint addresses (stride × height); rows of another length are a broken
// invariant.
struct ResourceMask {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint64_t stride = 0;
  std::int32_t clip_left = 0;
  std::int32_t clip_top = 0;
  std::int32_t clip_right = 0;
  std::int32_t clip_bottom = 0;
  std::uint64_t row_extent = 0;
  std::vector<std::uint8_t> rows{};
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  friend bool operator==(const ResourceMask&, const ResourceMask&) = default;
};

// The generated-terrain resources: the theme identity, the 256 × 256 soil texture (shared with the
// resources it came from), the grass word and the 256 palette colours as red, green, blue.
struct ClusterTerrainFields {
  std::array<std::uint8_t, 32> theme{};
  std::shared_ptr<const std::vector<std::uint8_t>> soil;
  std::uint32_t grass = 0;
  std::array<std::uint8_t, kClusterPaletteBytes> colors{};
};

// What the sprite's metadata says about its animation.
struct SpriteTiming {
  std::uint32_t rate = 0;
  std::uint32_t loop = 0;
  std::uint32_t divisor = 0;
  friend bool operator==(const SpriteTiming&, const SpriteTiming&) = default;
};

// One sprite resource of the match: its number, the SHA-256 of its file's bytes and its timing as
// the match sprite loader read it at phase 0, or the loader's text when it could not.
struct SpriteResourceFields {
  std::uint32_t resource = 0;
  std::array<std::uint8_t, 32> bytes_digest{};
  std::expected<SpriteTiming, std::string> timing{SpriteTiming{}};
};

struct MatchResourceFields {
  std::array<std::uint8_t, 32> landscape_source{};
  std::array<std::uint8_t, 32> sprites_source{};
  std::uint32_t decoder = 0;
  std::optional<ClusterTerrainFields> cluster_terrain;
  std::optional<std::array<ResourceMask, kMeleeResourceMasks>> melee_masks;
  std::optional<std::array<ResourceMask, kFireResourceMasks>> fire_masks;
  // The tool masks and their rings are present together.
  struct ToolMasks {
    std::array<ResourceMask, kToolResourceMasks> masks{};
    std::array<ResourceMask, kToolResourceMasks> rings{};
  };
  std::optional<ToolMasks> tool_masks;
  // The bytes each girder of the bank was read from.
  std::optional<std::array<std::vector<std::uint8_t>, kGirderResourceSources>> girder_sources;
  std::optional<std::array<ResourceMask, kMeleeResourceMasks>> melee_ring;
  std::optional<std::array<ResourceMask, kFireResourceMasks>> fire_ring;
  // The world holders of footprint selectors 4 and 6, in that order.
  std::optional<std::array<ResourceMask, 2>> world_holders;
  ResourceMask tumbet{};
  ResourceMask projectile{};
  std::vector<SpriteResourceFields> sprites{};
};

}  // namespace zk::engine
