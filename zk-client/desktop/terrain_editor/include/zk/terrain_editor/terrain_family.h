// The terrain editor's family of five landscape cards as the desktop holds it: the cards of the
// family file with each card's picture and thumbnail texture, the game-data folder the family was
// installed for, the digest its installer recorded and, for a family built from the earlier game's
// starting terrains, those five prepared terrains. Card 0 is the centre, the landscape the editor
// shows; cards 1 to 4 are the outer variations. Copies share every picture and texture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain/family_file.h"
#include "zk/terrain/terrain_math.h"
#include "zk/ui/texture.h"

namespace zk::chooser {
struct StartChoice;
}

namespace zk::terrain_editor {

using terrain::kFamilyCards;
// One card's silhouette: 1920 × 696, or 160 × 58 for a refreshed thumbnail, in packed one-bit rows.
using TerrainFamilyPicture = terrain::OneBitPlane;
using TerrainFamilyCard = terrain::FamilyCard;
using SharedFamilyPicture = std::shared_ptr<const TerrainFamilyPicture>;

inline constexpr std::uint16_t kFamilyThumbnailWidth = 160;
inline constexpr std::uint16_t kFamilyThumbnailHeight = 58;

enum class TerrainFamilyType : std::uint8_t { Random = 0, Open = 1, Cavern = 2 };

// The family's type preference read from a card's byte; none for any other value.
[[nodiscard]] std::optional<TerrainFamilyType> terrain_family_type(std::uint8_t value) noexcept;

using FamilyPictures = std::array<SharedFamilyPicture, kFamilyCards>;
using FamilyThumbnails = std::array<std::optional<ui::TextureHandle>, kFamilyCards>;
using StartingLandscapes = std::shared_ptr<const std::array<chooser::StartChoice, kFamilyCards>>;

struct TerrainFamily {
  FamilyThumbnails thumbnails;
  std::array<TerrainFamilyCard, kFamilyCards> cards;
  // The game-data folder the family was installed for; none when no folder was open.
  std::optional<std::string> folder_stamp;
  std::array<std::uint8_t, 32> digest{};
  StartingLandscapes starting_landscapes;
  FamilyPictures pictures;
};

// The byte count of a picture of that size: height × ⌈width / 8⌉.
[[nodiscard]] std::size_t family_picture_bytes(std::uint16_t width, std::uint16_t height) noexcept;

// Whether the picture has one of the two sizes a family accepts (the thumbnail size only where
// `allow_thumbnail`) and exactly the bytes of that size.
[[nodiscard]] bool valid_family_picture(const TerrainFamilyPicture& picture, bool allow_thumbnail) noexcept;

// A card keeps its drawing exactly while its request is drawn: a 1920 × 696 drawing with the flag,
// none without.
[[nodiscard]] bool card_drawing_consistent(const TerrainFamilyCard& card) noexcept;

// Copies that share every picture and every texture: no pixel is copied.
[[nodiscard]] FamilyPictures clone_family_pictures(const FamilyPictures& pictures);
[[nodiscard]] FamilyThumbnails clone_family_thumbnails(const FamilyThumbnails& thumbnails);

// Two pictures agree when both are absent, are the same shared picture, or have the same size and
// bytes.
[[nodiscard]] bool same_family_picture(const SharedFamilyPicture& a, const SharedFamilyPicture& b) noexcept;

// The family's landscape type as its drop-downs name it: "Random type" (0), "Open terrain" (1),
// "Cavern terrain" (2).
inline constexpr std::array<std::string_view, 3> kFamilyTypeTexts{"Random type", "Open terrain",
                                                                  "Cavern terrain"};

// "Random type" for 0, "Cavern terrain" for 2 and "Open terrain" for any other value.
[[nodiscard]] std::string_view family_type_text(std::uint8_t value) noexcept;

}  // namespace zk::terrain_editor
