// The animated indicator an action replay shows, the earlier game's sprite "data\spr\replay.spr" (the
// presentation's sprite 602, "replay602" in the messages), turned once into ready RGBA frames. The
// sprite may be a packed sprite (profiles 0 and 2) or an ordinary theme sprite (profile 3); its
// palette is mapped onto a compact palette of at most 255 colours and every frame is converted through
// that palette. Every failure ends the load with its reason; no partial animation remains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/sprite_preview/sprite_preview.h"

namespace zk::match_ui_resources {

inline constexpr std::string_view kReplayAnimationFile = "data\\spr\\replay.spr";
inline constexpr std::uint32_t kReplayAnimationSprite = 602;
inline constexpr std::uint64_t kMaxReplayAnimationBytes = 4'194'304;
inline constexpr std::int32_t kMaxReplayFrameWidth = 1024;
inline constexpr std::int32_t kMaxReplayFrameHeight = 768;
inline constexpr std::uint64_t kMaxReplayFramePixelBytes = 8'388'608;
inline constexpr char kReplayFrameLabel[] = "Original animated replay602";

inline constexpr std::string_view kReplayNoEnvelope =
    "Original replay602 has no checked ordinary sprite envelope.";
inline constexpr std::string_view kReplayPhaseMismatch =
    "Original replay602 phase cannot address its checked frame.";
inline constexpr std::string_view kReplayFrameExtent =
    "Original replay602 exceeds the bounded1024x768 frame extent.";
inline constexpr std::string_view kReplayFrameCache =
    "Original replay602 exceeds the bounded eight-MiB frame cache.";
inline constexpr std::string_view kReplayPaletteExhausted = "Original replay602 palette is exhausted.";
inline constexpr std::string_view kReplayFrameListReserve =
    "Could not reserve the bounded replay602 frame list.";
inline constexpr std::string_view kReplayOverlappingSpans =
    "Overlapping replay602 spans require the original global palette context.";
inline constexpr std::string_view kReplayFrameReserve = "Could not reserve the bounded replay602 frame.";
inline constexpr std::string_view kReplayRawTail =
    "Original replay602 raw row tails require their actual global palette context.";
inline constexpr std::string_view kReplayUnresolvedColour =
    "Original replay602 has an unresolved device color.";

// Bit 0 of the phase flags: the phase wraps; bit 1: the animation runs forward and back.
inline constexpr std::uint16_t kReplayPhaseWraps = 1;
inline constexpr std::uint16_t kReplayForwardAndBack = 2;

// One entry per compact palette slot: whether the slot holds a colour, and the colour.
struct ReplayColour {
  bool present = false;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using ReplayColourMap = std::array<ReplayColour, 256>;

struct ReplayAnimation {
  // One entry per sprite frame; empty for a frame without a drawable area.
  std::vector<std::optional<sprite_preview::DecodedFrame>> frames;
  base::Digest source_digest{};
  std::uint16_t phase_flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count = 0;
};

// Where a decoded frame sits in its sprite.
struct ReplayFrameGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t anchor_x = 0;
  std::int32_t anchor_y = 0;
  std::uint16_t frame = 0;
};

// The animation of the sprite file's bytes, or the reason it cannot be used.
[[nodiscard]] std::expected<ReplayAnimation, std::string> load_replay_animation(base::Bytes bytes);

// Converts one frame's indexed rows (one byte per pixel, `stride` bytes per row, stride at least 1
// and at least the width) through the colour map. With the raw-tail check on, a coloured pixel in the
// last width mod 4 columns is refused, because an ordinary theme sprite keeps those bytes unmapped.
[[nodiscard]] std::expected<sprite_preview::DecodedFrame, std::string> convert_replay_frame(
    base::Bytes rows, std::size_t stride, const ReplayFrameGeometry& geometry, std::int32_t phase,
    std::uint16_t frame_count, const ReplayColourMap& colours, bool raw_tail_check);

}  // namespace zk::match_ui_resources
