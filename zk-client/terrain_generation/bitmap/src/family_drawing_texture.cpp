// The family drawing texture: the drawing last previewed, else the family's, else the document's,
// painted through the chooser preview and uploaded once.
#include "zk/terrain_bitmap/family_drawing_texture.h"

#include <cmath>

#include "zk/terrain/chooser_preview.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::terrain_bitmap {

void upload_family_drawing_texture(FamilyDrawingPreview& page, const FamilyDrawingSources& sources,
                                   const ui::UiContext& context) {
  if (page.texture || !sources.folders_agree) return;
  const terrain::OneBitPlane* drawing = page.last_previewed      ? &*page.last_previewed
                                        : sources.family_drawing ? sources.family_drawing
                                                                 : sources.document_drawing;
  if (drawing == nullptr) return;
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  // A device that has not reported its limit is not held to one.
  if (side && (!std::isfinite(*side) || static_cast<float>(drawing->width) > *side ||
               static_cast<float>(drawing->height) > *side))
    return;
  if (!page.last_previewed || drawing != &*page.last_previewed) page.last_previewed = *drawing;
  auto preview = terrain::chooser_preview_from_mono(*page.last_previewed);
  if (!preview) {
    page.error = preview.error().message();
    return;
  }
  if (!preview->image) {
    page.error = "Terrain chooser requires a checked mono image.";
    return;
  }
  const terrain::ResourceImage& image = *preview->image;
  page.texture = ui::load_ui_texture(context, std::string(kFamilyDrawingTextureName),
                                     ui::color_image_from_rgba({image.width, image.height}, image.rgba),
                                     ui::TextureOptions{});
  page.error.clear();
}

}  // namespace zk::terrain_bitmap
