// The multiplayer artwork group of the menu artwork bundle (tag 0x7FF5): 76 bitmaps of fixed size and
// depth, the 8-bit pictures of the multiplayer pages and the 4-bit strips from which they cut their
// cells (palette colour (128, 0, 128) transparent), copied raw on import and decoded on reading.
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

namespace zk::multiplayer_art {

using frontend_menu::DecodedMenuBitmap;

struct MultiplayerBitmapRow {
  std::uint16_t id = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t bits = 8;
};

inline constexpr std::size_t kMultiplayerBitmapCount = 76;
inline constexpr std::uint16_t kMultiplayerArtworkTag = 0x7FF5;
inline constexpr std::uint64_t kMultiplayerArtworkBudget = 1182830;
// Bitmap 387 is stored under English (United States) only.
inline constexpr std::uint16_t kUsEnglishBitmap = 387;
inline constexpr std::uint16_t kUsEnglishLanguage = 1033;
inline constexpr frontend_dib::ArtworkGroup kMultiplayerArtworkGroup{kMultiplayerArtworkTag, "Multiplayer",
                                                                     kMultiplayerArtworkBudget};
// The transparent colour of the 4-bit strips.
inline constexpr std::uint32_t kStripColourKey = (0x800080U << 8) | 1U;

[[nodiscard]] const std::array<MultiplayerBitmapRow, kMultiplayerBitmapCount>&
multiplayer_bitmap_table() noexcept;

[[nodiscard]] std::expected<DecodedMenuBitmap, base::TextError> check_multiplayer_bitmap(
    std::uint16_t id, std::uint16_t width, std::uint16_t height, std::uint16_t bits, base::Bytes dib);
[[nodiscard]] std::expected<void, base::TextError> import_multiplayer_artwork(
    const formats::FrontendImage& image, std::vector<std::uint8_t>& bundle);
// The 76 bitmaps in table order, or nothing when the record at `position` is not this group's.
[[nodiscard]] std::expected<std::optional<std::vector<DecodedMenuBitmap>>, base::TextError>
read_multiplayer_artwork(base::Bytes bundle, std::size_t& position);

}  // namespace zk::multiplayer_art
