// The fixed envelopes a front-end payload must fit before it is used: menu sounds (RIFF/WAVE),
// 8-bit indexed bitmaps of a known number and size decoded to RGBA, the three fixed-size artworks
// built on them, and the list of random names. A payload that fails is refused whole.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::frontend_menu {

using base::TextError;

inline constexpr std::size_t kMinWaveEnvelopeBytes = 12;
inline constexpr std::size_t kMaxWaveEnvelopeBytes = 65536;
inline constexpr std::size_t kDibHeaderBytes = 40;
inline constexpr std::uint32_t kMaxMenuPaletteColours = 256;
inline constexpr std::size_t kMissionButtonFacesBytes = 14812;
inline constexpr std::size_t kMissionButtonFaceBytes = 7400;
inline constexpr std::size_t kStatisticsBackgroundBytes = 228584;
inline constexpr std::size_t kMissionFailureBackgroundBytes = 117720;
inline constexpr std::size_t kMaxRandomNameBytes = 65536;
inline constexpr std::size_t kRandomNameSlotBytes = 17;

// A checked indexed bitmap: RGBA rows from the top (alpha 255 unless a picture allows
// transparency), its number and size.
struct DecodedMenuBitmap {
  std::vector<std::uint8_t> rgba;
  std::uint16_t id = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const DecodedMenuBitmap&, const DecodedMenuBitmap&) = default;
};

[[nodiscard]] std::expected<void, TextError> check_wave_envelope(base::Bytes payload);
[[nodiscard]] std::expected<DecodedMenuBitmap, TextError> check_indexed_dib_profile(std::uint16_t number,
                                                                                    std::uint16_t width,
                                                                                    std::uint16_t height,
                                                                                    base::Bytes payload);
// Bitmaps 238 then 239.
[[nodiscard]] std::expected<std::array<DecodedMenuBitmap, 2>, TextError> check_mission_button_faces(
    base::Bytes group);
[[nodiscard]] std::expected<DecodedMenuBitmap, TextError> check_statistics_background(base::Bytes payload);
[[nodiscard]] std::expected<DecodedMenuBitmap, TextError> check_mission_failure_background(
    base::Bytes payload);
// The names in slot order, each its bytes without the zero byte.
[[nodiscard]] std::expected<std::vector<std::string>, TextError> parse_random_names(base::Bytes payload);

}  // namespace zk::frontend_menu
