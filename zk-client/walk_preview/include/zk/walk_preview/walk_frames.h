// What the walking preview prepares before its first step: the walker's 9 x 16 footprint cut from the
// footprint image, pre-shifted into 32 banks so that a contact test at any horizontal offset combines
// whole words, the fifteen colour frames of the flat-walk sprite, and the walker at its pose. It runs
// on worker threads and touches no shared state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/img.h"
#include "zk/sprite_preview/sprite_preview.h"
#include "zk/terrain/bit_plane.h"

namespace zk::walk_preview {

inline constexpr std::uint64_t kMaxWalkingResourceBytes = 16'777'216;
inline constexpr std::uint64_t kMaxWalkSpriteBytes = 4'194'304;
inline constexpr std::uint64_t kMaxWalkFrameColourBytes = 16'777'216;
inline constexpr std::size_t kWalkFrameCount = 15;
// The frame list is reserved for fifteen records before any is rendered.
inline constexpr std::uint64_t kWalkFrameListBytes = 1200;

// The footprint: 16 rows of 9 pixels, row r in the low 9 bits of word r (bit c = column c). Column 4,
// row 9 is the walker's reference point.
inline constexpr std::uint16_t kFootprintWidth = 9;
inline constexpr std::uint16_t kFootprintHeight = 16;
// Where the footprint lies in the footprint image, and the smallest image that holds it.
inline constexpr std::uint16_t kFootprintCropColumn = 13;
inline constexpr std::uint16_t kFootprintCropRow = 10;
inline constexpr std::uint16_t kMinFootprintImageWidth = 22;
inline constexpr std::uint16_t kMinFootprintImageHeight = 26;

inline constexpr std::size_t kFootprintBanks = 32;
inline constexpr std::size_t kFootprintBankBytes = 128;

// The match engine's movement mode codes the walker uses, and the hand-off's empty mode.
inline constexpr std::uint32_t kWalkerIdleMode = 101;
inline constexpr std::uint32_t kWalkerWalkingMode = 102;
inline constexpr std::uint32_t kNoAirborneHandOff = 100;

using WalkFootprint = std::array<std::uint32_t, kFootprintHeight>;

// Written by a walking step when the walker leaves the ground.
struct AirborneHandOff {
  std::uint32_t mode = kNoAirborneHandOff;
  std::int32_t direction = 1;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;  // 16.16
  std::uint32_t phase = 0;
  std::uint32_t cycle = 0;
  std::int32_t cycle_start_x = 0;  // 16.16
  std::uint32_t status = 0;
  std::uint8_t flag = 0;
  std::uint8_t second_flag = 0;
  std::uint16_t flag_pair = 0;
  std::uint32_t outcome = 0;
  friend bool operator==(const AirborneHandOff&, const AirborneHandOff&) = default;
};

// The walking pose that the steps advance.
struct WalkerState {
  std::uint32_t mode = kWalkerIdleMode;
  std::int32_t direction = 1;  // +1 right, -1 left
  std::int32_t x = 0;          // 16.16, the reference point
  std::int32_t y = 0;          // 16.16
  std::uint32_t phase = 0;     // its low 16 bits select the frame
  std::uint32_t cycle = 0;     // completed walk cycles since the walk began
  std::int32_t cycle_start_x = 0;
  friend bool operator==(const WalkerState&, const WalkerState&) = default;
};

struct WalkPreviewState {
  std::vector<sprite_preview::DecodedFrame> frames;  // frame i rendered at phase ceil(i * 65536 / 15)
  AirborneHandOff airborne;
  // Bank s (at 128 × s) is the footprint shifted right by s pixels; view s describes it.
  std::array<std::uint8_t, kFootprintBanks * kFootprintBankBytes> footprint_banks{};
  std::array<terrain::PlaneLayout, kFootprintBanks> bank_views{};
  WalkerState walker;
};

struct WalkingPreviewError {
  enum class Kind : std::uint8_t {
    ResourceTooLarge = 0,
    Footprint = 1,
    FootprintNotIndexed = 2,
    FootprintCrop = 3,
    FootprintRows = 4,
    FootprintContact = 5,
    Contacts = 6,
    TooManyHolders = 7,
    UnsupportedCategory = 8,
    Frames = 9,
    FrameProfile = 10,
    FrameBytes = 11,
    Reserve = 12,
    UnsupportedResource = 13,
    Step = 14,
    UnsupportedGround = 15,
  };
  Kind kind = Kind::ResourceTooLarge;
  // ResourceTooLarge, TooManyHolders, FrameBytes: the count and its limit; UnsupportedCategory: the
  // contact number; Reserve: the byte count.
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  std::uint16_t width = 0;                    // FootprintCrop
  std::uint16_t height = 0;                   // FootprintCrop
  std::uint8_t category = 0;                  // UnsupportedCategory
  formats::ImgError image;                    // Footprint
  sprite_preview::SpritePreviewError frames;  // Frames
  // FootprintRows, FootprintContact, Contacts, Step: the nested error's own sentence.
  std::string detail;

  [[nodiscard]] static WalkingPreviewError of(Kind kind, std::uint64_t value = 0, std::uint64_t limit = 0) {
    WalkingPreviewError error;
    error.kind = kind;
    error.value = value;
    error.limit = limit;
    return error;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const WalkingPreviewError&, const WalkingPreviewError&) = default;
};

// The sentence a page shows for a walking preview failure.
[[nodiscard]] std::string walking_preview_error_text(const WalkingPreviewError& error);

// The phase at which walk frame i is rendered: ceil(i × 65,536 / 15).
[[nodiscard]] constexpr std::int32_t walk_frame_phase(std::size_t i) noexcept {
  return static_cast<std::int32_t>((i * 65536 + kWalkFrameCount - 1) / kWalkFrameCount);
}

// Prepares the frames, the footprint banks and the walker at (pose_x, pose_y), both 16.16.
[[nodiscard]] std::expected<WalkPreviewState, WalkingPreviewError> prepare_walking_frames(
    base::Bytes walk_sprite, base::Bytes footprint_image, std::int32_t pose_x, std::int32_t pose_y);

}  // namespace zk::walk_preview
