// Checked sprite frames for the match sprite atlas and the theme artwork: ordinary theme sprites
// (profiles 3 and 4, frames indexed into the sprite's own compact palette) and packed sprites
// (profiles 0 to 2, compressed groups), decoded once into RGBA frames, one per animation step, with
// the palette group class of every pixel when the sprite is registered in the presentation palette.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"

namespace zk::presentation {

struct PresentationPalette;

// Bounds of one frame and the budgets the atlas and the debris layer pass.
inline constexpr std::int32_t kMaxThemeFrameSide = 4096;
inline constexpr std::uint64_t kMaxThemeFramePixels = 2'097'152;
inline constexpr std::uint64_t kAtlasDecodedBytes = 33'554'432;
inline constexpr std::uint64_t kDebrisDecodedBytes = 16'777'216;
inline constexpr std::uint64_t kDebrisSidecarPixels = 4'194'304;

inline constexpr std::string_view kOrdinaryFrameLabel = "Selected ordinary theme sprite";
inline constexpr std::string_view kPackedFrameLabel = "Selected packed scene sprite";

struct ThemeFrame {
  std::vector<std::uint8_t> rgba;  // width x height x 4; alpha 0 for stored index 0, else 255
  std::string_view label;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t phase = 0;
  // The frame's record, size and hotspot as the phase selection gives them.
  formats::SprFrameSelection geometry{};
  // One palette group class byte per pixel, when the frame carries its palette identity.
  std::optional<std::vector<std::uint8_t>> palette_identity;
};

// One entry per frame index, in order; none for a frame whose width or height is below 1.
using ThemeFrames = std::vector<std::optional<ThemeFrame>>;

// The phase of step k of a cycle of c steps: ceil(k x 65536 / c).
[[nodiscard]] constexpr std::uint32_t cycle_phase(std::uint64_t step, std::uint64_t cycle) noexcept {
  return static_cast<std::uint32_t>((step * 65536 + cycle - 1) / cycle);
}
// n frames, or 2n - 1 when they play back and forth.
[[nodiscard]] constexpr std::uint64_t cycle_length(std::uint16_t frames, std::uint16_t flags) noexcept {
  return (flags & formats::kSprFlagPingPong) != 0 && frames > 0 ? 2u * frames - 1 : frames;
}

// The registry form: colours from a private registry of the sprite (or, for a registered sprite, the
// presentation palette); frames without palette identity.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> ordinary_theme_frames(
    base::Bytes bytes, formats::SprProfile profile, const PresentationPalette* palette,
    std::uint32_t sprite_id, std::uint64_t decoded_limit);

// The registry form's steps with their own sentences, without the resource prefix: the debris layer
// of the theme artwork reports them as they are.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> ordinary_theme_frames_unprefixed(
    base::Bytes bytes, formats::SprProfile profile, const PresentationPalette* palette,
    std::uint32_t sprite_id, std::uint64_t decoded_limit);

// The sidecar form: the sprite must be registered; frames carry their palette identity.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> ordinary_palette_frames(
    base::Bytes bytes, formats::SprProfile profile, std::uint64_t decoded_budget,
    std::uint64_t sidecar_budget, const PresentationPalette& palette, std::uint32_t sprite_id);

// A packed sprite registered in the presentation palette, with the palette identity of every frame.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> packed_palette_frames(
    base::Bytes bytes, formats::SprProfile profile, std::uint64_t decoded_budget,
    std::uint64_t sidecar_budget, const PresentationPalette& palette, std::uint32_t sprite_id);

// "Packed atlas resource0x.., profile<name>, native group<n>: <text>".
[[nodiscard]] std::string packed_atlas_resource_error(std::uint32_t sprite_id, formats::SprProfile profile,
                                                      std::uint64_t native_group, std::string_view text);

// The n x r bytes of r rows of n bytes lying s bytes apart in `source`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> pack_device_rows(
    base::Bytes source, std::size_t stride, std::size_t row_length, std::size_t rows);

// A compact palette of more than 255 mappings cannot be addressed by stored bytes.
[[nodiscard]] std::expected<void, base::TextError> check_compact_mapping(std::size_t entries);

// The group of the last registration of the sprite, or none.
[[nodiscard]] std::optional<std::uint64_t> registered_group(const PresentationPalette& palette,
                                                            std::uint32_t sprite_id) noexcept;

}  // namespace zk::presentation
