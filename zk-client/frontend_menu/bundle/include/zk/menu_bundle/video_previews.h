// The video preview stills of the menu artwork bundle (tag 0x7FF9): six 8-bit bitmaps of 240 rows
// with full palettes, all six or none, copied raw on import and decoded on reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/envelopes.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::menu_bundle {

using frontend_menu::DecodedMenuBitmap;

inline constexpr std::uint16_t kVideoPreviewTag = 0x7FF9;
inline constexpr std::array<std::uint16_t, 6> kVideoPreviewIds = {275, 278, 281, 282, 283, 284};
inline constexpr std::uint16_t kWideVideoPreview = 283;
inline constexpr std::uint16_t kVideoPreviewHeight = 240;

[[nodiscard]] std::expected<DecodedMenuBitmap, base::TextError> check_video_preview(std::uint16_t id,
                                                                                    base::Bytes dib);
[[nodiscard]] std::expected<void, base::TextError> import_video_previews(const formats::FrontendImage& image,
                                                                         std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<std::optional<std::array<DecodedMenuBitmap, 6>>, base::TextError>
read_video_previews(base::Bytes bundle, std::size_t& position);

}  // namespace zk::menu_bundle
