// The terrain chooser's saved family ("ZKTFAM"): five landscape choices, each a terrain request with
// a label, an optional drawing and an optional picture, checked by a SHA-256 digest. This holds the
// reader, the writer and the small operations on the chooser's cards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_math.h"

namespace zk::base {
class ByteReader;
}

namespace zk::terrain {

inline constexpr std::size_t kMinFamilyFileBytes = 44;
inline constexpr std::size_t kMaxFamilyFileBytes = 2097152;
inline constexpr std::size_t kFamilyCards = 5;
inline constexpr std::uint32_t kFamilyVersion = 1;

struct FamilyCard {
  TerrainRequest request;                      // drawing_mode set when the card carries a drawing
  std::shared_ptr<const OneBitPlane> drawing;  // 1920 × 696 when present
  std::uint8_t preference = 0;                 // 0 ..= 2
  std::shared_ptr<const std::string> label;    // at most 254 bytes
};

struct TerrainFamily {
  std::array<FamilyCard, kFamilyCards> cards;
  std::array<std::optional<OneBitPlane>, kFamilyCards> pictures;  // 1920 × 696 or 160 × 58
};

// One retained picture field: a tag byte (0 none, 1 a picture), width and height, then the packed
// rows; 1920 × 696 always, 160 × 58 only with `allow_thumbnail`. Advances the reader past the field.
[[nodiscard]] std::expected<std::optional<OneBitPlane>, base::TextError> read_retained_picture(
    base::ByteReader& reader, bool allow_thumbnail);

[[nodiscard]] std::expected<TerrainFamily, base::TextError> decode_terrain_family(
    std::span<const std::uint8_t> bytes);

// The whole family file, digest included, of five cards and the silhouette of each slot (none where
// the pointer is null). Each card must pass the request check and agree with itself (a type
// preference of 0 to 2, a label of at most 254 bytes, a drawing exactly while its request is drawn),
// and each picture must have one of the family's sizes and exactly its bytes; the body is at most
// 2,097,120 bytes. The pictures are read where they are, not copied.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_family(
    const std::array<FamilyCard, kFamilyCards>& cards,
    const std::array<const OneBitPlane*, kFamilyCards>& pictures);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_family(
    const TerrainFamily& family);

// A copy of the card's drawing, or nothing when it has none.
[[nodiscard]] std::optional<OneBitPlane> request_drawing_image(const FamilyCard& card);

// Shape seed, decoration seed, border, kind, drawing flag, the three percentages and both names.
[[nodiscard]] bool same_terrain_parameters(const TerrainRequest& a, const TerrainRequest& b) noexcept;

// Exactly five cards, or "Invalid family card count.".
[[nodiscard]] std::expected<std::array<FamilyCard, kFamilyCards>, base::TextError> take_family_cards(
    std::span<const FamilyCard> cards);

}  // namespace zk::terrain
