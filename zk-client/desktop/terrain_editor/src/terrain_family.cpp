// The family record's checks and its sharing copies.

#include "zk/terrain_editor/terrain_family.h"

#include <algorithm>

#include "zk/terrain/saved_terrain.h"

namespace zk::terrain_editor {

// The upper bound relies on Cavern being the highest type and on the values having no gaps. A type
// added after it would be refused until this test is changed.
std::optional<TerrainFamilyType> terrain_family_type(std::uint8_t value) noexcept {
  if (value > static_cast<std::uint8_t>(TerrainFamilyType::Cavern)) return std::nullopt;
  return static_cast<TerrainFamilyType>(value);
}

std::size_t family_picture_bytes(std::uint16_t width, std::uint16_t height) noexcept {
  return static_cast<std::size_t>(height) * terrain::plane_row_bytes(width);
}

// The size must be one of the permitted pairs and the bytes must fill it exactly, so code that
// reads by rows stays within the buffer.
bool valid_family_picture(const TerrainFamilyPicture& picture, bool allow_thumbnail) noexcept {
  const bool full = picture.width == terrain::kDrawingWidth && picture.height == terrain::kDrawingHeight;
  const bool thumbnail =
      allow_thumbnail && picture.width == kFamilyThumbnailWidth && picture.height == kFamilyThumbnailHeight;
  return (full || thumbnail) && picture.bytes.size() == family_picture_bytes(picture.width, picture.height);
}

// A card's drawing must be full size; a thumbnail-sized picture is not accepted here.
bool card_drawing_consistent(const TerrainFamilyCard& card) noexcept {
  if (card.request.drawing_mode == 0) return card.drawing == nullptr;
  return card.drawing != nullptr && valid_family_picture(*card.drawing, false);
}

// Copies the shared pointers, not the pixels behind them.
FamilyPictures clone_family_pictures(const FamilyPictures& pictures) {
  return pictures;
}

FamilyThumbnails clone_family_thumbnails(const FamilyThumbnails& thumbnails) {
  return thumbnails;
}

// The same pointer, or two nulls, settles it without comparing bytes.
bool same_family_picture(const SharedFamilyPicture& a, const SharedFamilyPicture& b) noexcept {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->width == b->width && a->height == b->height && a->bytes == b->bytes;
}

// Unlike `terrain_family_type`, an unknown value is not refused but gets the text at 1.
std::string_view family_type_text(std::uint8_t value) noexcept {
  if (value == 0) return kFamilyTypeTexts[0];
  if (value == 2) return kFamilyTypeTexts[2];
  return kFamilyTypeTexts[1];
}

}  // namespace zk::terrain_editor
