// The family page's preview of its current drawing: the drawing painted as a chooser preview and
// registered as a texture of the UI library, rebuilt only while the page has none.
#pragma once

#include <optional>
#include <string>

#include "zk/terrain/terrain_math.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_bitmap {

// Every upload of a page uses this name.
inline constexpr std::string_view kFamilyDrawingTextureName = "terrain-family-current-drawing-preview";

// What the page keeps across frames.
struct FamilyDrawingPreview {
  std::optional<ui::TextureHandle> texture;
  std::optional<terrain::OneBitPlane> last_previewed;
  std::string error;  // the last failure's text, empty when none
};

// Where the drawing may come from, as the page finds it this frame. `document_drawing` is the
// editor document's drawing, given only while the document is loaded, idle and unchanged and its
// request equals the family's current one.
struct FamilyDrawingSources {
  bool folders_agree = false;  // both game-data folder records absent, or present and equal
  const terrain::OneBitPlane* family_drawing = nullptr;
  const terrain::OneBitPlane* document_drawing = nullptr;
};

void upload_family_drawing_texture(FamilyDrawingPreview& page, const FamilyDrawingSources& sources,
                                   const ui::UiContext& context);

}  // namespace zk::terrain_bitmap
