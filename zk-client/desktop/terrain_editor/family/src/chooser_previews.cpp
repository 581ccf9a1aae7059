// The family's missing thumbnails, painted from the cards' silhouettes.
#include "zk/terrain_editor_family/chooser_previews.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zk/data_source/data_source_state.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_family {

void build_chooser_previews(terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext& context) {
  terrain_editor::TerrainEditorState& editor = desktop.editor;
  if (!editor.terrain_family || editor.terrain_family->folder_stamp != desktop.data.data_folder()) return;
  terrain_editor::TerrainFamily& family = *editor.terrain_family;
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  const auto fits = [&side](std::uint64_t width, std::uint64_t height) {
    return !side || (static_cast<float>(width) <= *side && static_cast<float>(height) <= *side);
  };
  for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k) {
    const terrain_editor::SharedFamilyPicture& picture = family.pictures[k];
    // The preview has the silhouette's own size, so one the display cannot take is not painted.
    // A silhouette is tried once: one whose preview cannot be painted is not painted again each frame.
    if (family.thumbnails[k] || picture == nullptr || editor.family_previews_tried[k] == picture.get() ||
        !fits(picture->width, picture->height))
      continue;
    editor.family_previews_tried[k] = picture.get();
    std::expected<terrain::ResourceView, base::TextError> preview =
        terrain::render_chooser_preview(*picture, nullptr);
    if (!preview || !preview->image) continue;
    const terrain::ResourceImage& image = *preview->image;
    if (image.width == 0 || image.height == 0 || !fits(image.width, image.height) ||
        image.rgba.size() != std::size_t{image.width} * std::size_t{image.height} * 4U)
      continue;
    family.thumbnails[k] =
        ui::load_ui_texture(context, std::string(kRetainedFamilyTexture) + std::to_string(k),
                            ui::color_image_from_rgba({image.width, image.height}, image.rgba), {});
  }
}

}  // namespace zk::terrain_editor_family
