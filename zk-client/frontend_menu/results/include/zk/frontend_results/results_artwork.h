// The results artwork of the menu artwork bundle (group "Results", tag 0x7FF7): the battle
// background and the award images, three of them required; and the Credits background (bitmap 249,
// tag 0x7FFC). Both are 8-bit bitmaps of exact sizes, checked on import and on reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/artwork_group.h"
#include "zk/frontend_menu/envelopes.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::frontend_results {

using frontend_menu::DecodedMenuBitmap;

struct ResultsBitmapRow {
  std::uint16_t id = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool required = false;
};

inline constexpr std::uint16_t kResultsArtworkTag = 0x7FF7;
inline constexpr frontend_dib::ArtworkGroup kResultsArtworkGroup{kResultsArtworkTag, "Results", std::nullopt};
inline constexpr std::array<ResultsBitmapRow, 5> kResultsBitmapTable = {{{250, 630, 360, true},
                                                                         {262, 72, 91, true},
                                                                         {264, 72, 91, false},
                                                                         {265, 143, 101, true},
                                                                         {266, 143, 101, false}}};
inline constexpr std::uint16_t kCreditsBackgroundTag = 0x7FFC;
inline constexpr std::uint16_t kCreditsBackgroundNumber = 249;
inline constexpr std::uint16_t kCreditsBackgroundWidth = 630;
inline constexpr std::uint16_t kCreditsBackgroundHeight = 360;

[[nodiscard]] std::expected<DecodedMenuBitmap, base::TextError> check_results_bitmap(std::uint16_t id,
                                                                                     std::uint16_t width,
                                                                                     std::uint16_t height,
                                                                                     base::Bytes dib);
[[nodiscard]] std::expected<void, base::TextError> import_results_artwork(const formats::FrontendImage& image,
                                                                          std::vector<std::uint8_t>& bundle);
// The bitmaps of the record in table order (absent optional ones left out).
[[nodiscard]] std::expected<std::optional<std::vector<DecodedMenuBitmap>>, base::TextError>
read_results_artwork(base::Bytes bundle, std::size_t& position);

[[nodiscard]] std::expected<void, base::TextError> import_credits_background(
    const formats::FrontendImage& image, std::vector<std::uint8_t>& bundle);

}  // namespace zk::frontend_results
