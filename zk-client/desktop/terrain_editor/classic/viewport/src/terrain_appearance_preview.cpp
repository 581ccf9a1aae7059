// The appearance preview: its frame, the choice between the appearance and the edited drawing, its
// caption and the fitted picture, or the prompt when there is nothing to show.
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <string>

#include "viewport_paint.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::terrain_frontend_viewport {
namespace {

using terrain_editor::TerrainEditorState;

constexpr std::string_view kPreviewKey = "original-terrain-appearance";

[[nodiscard]] ui::Rect grown(const ui::Rect& rect) {
  return ui::Rect{{rect.min.x - 1.0F, rect.min.y - 1.0F}, {rect.max.x + 1.0F, rect.max.y + 1.0F}};
}

}  // namespace

bool edited_drawing_newer(const TerrainEditorState& editor) {
  const std::optional<terrain_editor::TerrainChoice>& current = editor.document.current;
  return current && current->stale != 0 && current->request.drawing_mode == 1 &&
         editor.appearance_revision != editor.document.revision;
}

std::string appearance_caption(const TerrainEditorState& editor) {
  const std::uint64_t flags = editor.appearance_flags;
  const std::array<std::uint8_t, 2> roughness = terrain_editor::appearance_roughness(flags);
  const std::optional<terrain_editor::TerrainChoice>& current = editor.document.current;
  switch (terrain_editor::appearance_kind(flags)) {
    case terrain_editor::kAppearanceImportedDrawing:
      return std::string(editor.appearance_revision == editor.document.revision
                             ? kImportedDrawingCaption
                             : kPreviousImportedDrawingCaption);
    case terrain_editor::kAppearanceShapePreview:
      return fmt::format("Shape preview from code {}, roughness {}/{}; complete landscape remains unchanged",
                         terrain_editor::appearance_code(flags), roughness[0], roughness[1]);
    case terrain_editor::kAppearanceThumbnailPreview:
      return fmt::format(
          "Thumbnail preview from code {}, roughness {}/{}; complete landscape remains unchanged",
          terrain_editor::appearance_code(flags), roughness[0], roughness[1]);
    default:
      // A complete landscape is current only while it was built from the current entry's own
      // landscape and that entry has no edits waiting for a new preview.
      if (terrain_editor::appearance_kind(flags) == terrain_editor::kAppearanceComplete && current &&
          current->stale == 0 && editor.appearance_terrain != nullptr &&
          editor.appearance_terrain == current->landscape)
        return std::string(kCurrentAppearanceCaption);
      return std::string(kPreviousAppearanceCaption);
  }
}

ui::Rect fitted_picture_rect(const ui::Rect& rect, float width, float height) {
  const float across = rect.width() / width;
  const float down = rect.height() / height;
  // A comparison with an undefined side (NaN) is false, which keeps the horizontal scale.
  const float scale = down < across ? down : across;
  const ui::Vec2 size{width * scale, height * scale};
  const ui::Vec2 corner{rect.min.x + rect.width() / 2.0F - size.x / 2.0F,
                        rect.min.y + rect.height() / 2.0F - size.y / 2.0F};
  return ui::Rect::from_min_size(corner, size);
}

void terrain_appearance_preview(TerrainEditorState& editor, ui::Ui& ui, const ui::Rect& rect) {
  const ui::UiContext& context = ui.context();
  frontend_controls::paint_bevel(ui.painter(), grown(rect), true, kBlack);

  // The picture: none without an appearance; the drawing while it is newer and the display can hold
  // it; else the appearance.
  std::optional<ui::TextureId> picture;
  bool drawing = false;
  if (editor.appearance_texture) {
    if (edited_drawing_newer(editor) && terrain_editor::keep_terrain_mask_current(editor, context)) {
      drawing = true;
      if (editor.document.mask_texture) picture = editor.document.mask_texture->handle.id();
    } else {
      picture = editor.appearance_texture->id();
    }
  }

  // The corner is part of the id, so that two previews in one region keep apart.
  const ui::WidgetId id =
      ui::widget_id_with_key_u32_pair(ui.id(), kPreviewKey, std::bit_cast<std::uint32_t>(rect.min.x),
                                      std::bit_cast<std::uint32_t>(rect.min.y));
  const ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseNone);

  if (!picture) {
    ui::describe_widget_node(
        context, response.id, rect,
        ui::ControlInfo{
            .label = std::string(kNoAppearanceText), .enabled = ui.enabled(), .kind = ui::kKindLabel});
    (void)dialog_geometry::paint_text(ui.painter(), rect.center(), dialog_geometry::kAlignCentre,
                                      kNoAppearanceText, frontend_controls::style_font(ui), kWhite);
    return;
  }
  std::string caption = drawing ? std::string(kEditedDrawingCaption) : appearance_caption(editor);
  ui::describe_widget_node(
      context, response.id, rect,
      ui::ControlInfo{.label = std::move(caption), .enabled = ui.enabled(), .kind = ui::kKindImage});
  const std::array<std::uint64_t, 2> size = ui::texture_meta(context, *picture);
  const ui::Rect shown = fitted_picture_rect(rect, static_cast<float>(size[0]), static_cast<float>(size[1]));
  if (std::isfinite(shown.min.x) && std::isfinite(shown.min.y) && std::isfinite(shown.max.x) &&
      std::isfinite(shown.max.y))
    (void)ui::painter_image(ui.painter(), *picture, shown, kWholeUv, kWhite);
}

}  // namespace zk::terrain_frontend_viewport
