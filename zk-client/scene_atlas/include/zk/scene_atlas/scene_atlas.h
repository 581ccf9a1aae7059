// The scene atlas: between one and eighteen rendered frames packed on shelves into one RGBA image, the
// narrowest layout of least area winning, with the place of each frame recorded in input order. Every
// scene composed from sprite frames owns one; building it reads the frames and keeps nothing of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/sprite_preview/sprite_preview.h"

namespace zk::scene_atlas {

inline constexpr std::size_t kMaxAtlasFrames = 18;
inline constexpr std::uint64_t kMaxAtlasSide = 8192;
inline constexpr std::uint64_t kMaxAtlasBytes = 33'554'432;
// A frame wider or taller than this leaves no room for its border inside the largest atlas.
inline constexpr std::uint64_t kMaxAtlasFrameSide = kMaxAtlasSide - 2;

enum class SceneAtlasError : std::uint8_t {
  FrameCount = 0,
  InvalidFrame = 1,
  CapacityExceeded = 2,
  ReserveFailed = 3,
};

// The fixed sentence of an error code.
[[nodiscard]] std::string_view scene_atlas_error_text(SceneAtlasError error) noexcept;

// Where frame i lies: its first pixel, inside the border of its cell, and its descriptor unchanged.
struct AtlasSlot {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  sprite_preview::FrameDescriptor descriptor;
  friend bool operator==(const AtlasSlot&, const AtlasSlot&) = default;
};

struct SceneAtlas {
  std::vector<std::uint8_t> pixels;     // RGBA, width × height × 4; clear outside every cell
  std::vector<std::uint8_t> auxiliary;  // empty when built; the owning scene fills it
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<AtlasSlot> slots;  // slot i belongs to input frame i
};

// What the packer reads of one frame: its RGBA pixels, its size and its descriptor.
struct AtlasFrameView {
  base::Bytes pixels;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  sprite_preview::FrameDescriptor descriptor;
};

[[nodiscard]] AtlasFrameView atlas_frame_view(const sprite_preview::DecodedFrame& frame) noexcept;

// Packs the frames that the pointers name (none of them null).
[[nodiscard]] std::expected<SceneAtlas, SceneAtlasError> build_scene_atlas(
    std::span<const sprite_preview::DecodedFrame* const> frames);
// The same over views, for callers whose frames live in records of their own.
[[nodiscard]] std::expected<SceneAtlas, SceneAtlasError> build_scene_atlas(
    std::span<const AtlasFrameView> frames);

}  // namespace zk::scene_atlas
