// The classic look written into a region's style, and the bevels, checked face, disabled text and
// group frame painted around the library's widgets.
#include "zk/frontend_controls/visuals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_controls {

namespace {

// Gives a region the classic colours, spacing and fonts, and paints the edges and faces the
// library's own widgets do not supply. apply_original_visuals writes the style that later widgets
// in the region read, so it is called before they are added. The paint functions add shapes
// straight to a painter, where later shapes cover earlier ones, so fills come before bevels and
// text. The texture of the checked face is shared through the context's widget memory.
constexpr ui::Vec2 kItemSpacing{3.0F, 2.0F};
constexpr ui::Vec2 kButtonPadding{4.0F, 2.0F};
constexpr std::uint8_t kTextureWrapRepeat = 1;
constexpr float kGroupPatchMargin = 3.0F;

// Both fills get the same colour, so a widget looks the same whichever of the two it draws with.
ui::WidgetLook classic_look(ui::Color32 fill) {
  ui::WidgetLook look;
  look.bg_stroke = ui::Stroke{1.0F, kOutlineGrey};
  look.fg_stroke = ui::Stroke{1.0F, kTextBlack};
  look.bg_fill = fill;
  look.weak_bg_fill = fill;
  look.corner_radius = 0;
  return look;
}

// One ring of 1-point lines inset by `d`: left and top in the first colour, right and bottom in
// the second.
void paint_ring(const ui::Painter& painter, const ui::Rect& r, float d, ui::Color32 first,
                ui::Color32 second) {
  const float l = r.min.x + d;
  const float t = r.min.y + d;
  const float rt = r.max.x - d;
  const float b = r.max.y - d;
  (void)ui::painter_line_segment(painter, {l, b}, {l, t}, ui::Stroke{1.0F, first});
  (void)ui::painter_line_segment(painter, {l, t}, {rt, t}, ui::Stroke{1.0F, first});
  (void)ui::painter_line_segment(painter, {rt, t}, {rt, b}, ui::Stroke{1.0F, second});
  (void)ui::painter_line_segment(painter, {rt, b}, {l, b}, ui::Stroke{1.0F, second});
}

// Makes a two by two checkerboard on first use and returns the stored handle afterwards. The
// memory is searched twice, because another caller may store a handle while the guard is released
// for loading.
ui::TextureHandle checked_face_texture(const ui::UiContext& context) {
  const ui::WidgetId id = ui::widget_id_from_key(kCheckedFaceTextureKey);
  {
    const ui::WidgetMemoryGuard guard(context);
    if (const ui::TextureHandle* handle = guard.memory().find_value<ui::TextureHandle>(id)) return *handle;
  }
  // The texture is registered under the registry's own lock, with the memory lock released.
  ui::ColorImage image = ui::color_image_new({2, 2}, {kWhite, kLightFace, kLightFace, kWhite});
  ui::TextureHandle handle =
      ui::load_ui_texture(context, std::string(kCheckedFaceTextureName), std::move(image),
                          ui::TextureOptions{0, 0, kTextureWrapRepeat});
  const ui::WidgetMemoryGuard guard(context);
  // A handle stored meanwhile stays: the texture is never replaced.
  if (const ui::TextureHandle* stored = guard.memory().find_value<ui::TextureHandle>(id)) return *stored;
  guard.memory().put(id, handle);
  return handle;
}

}  // namespace

void apply_original_visuals(ui::Ui& ui) {
  // Read on each call, so a changed comfort choice shows the next time the region is styled.
  const bool contrast = high_contrast_controls(comfort_choice(ui.context()));
  // A font override already on the region is kept and becomes both the body and the button font;
  // otherwise the regular body font is used.
  const ui::FontId font = ui.style().override_font.value_or(font_roles::regular_body_font().font);
  ui::Style& style = ui::ui_style_mut(ui);
  style.widgets.noninteractive = classic_look(kFace);
  style.widgets.inactive = classic_look(kLightFace);
  style.widgets.hovered = classic_look(kFace);
  style.widgets.active = classic_look(kFace);
  style.focus_stroke = contrast ? ui::Stroke{kContrastFocusWidth, kContrastFocusColour}
                                : ui::Stroke{kNormalFocusWidth, kNormalFocusColour};
  style.selection.bg_fill = contrast ? kContrastSelectionFill : kNormalSelectionFill;
  // Selected text takes the focus colour; the stroke's width is not a selection's.
  style.selection.stroke = ui::Stroke{1.0F, style.focus_stroke.color};
  style.window_fill = kFace;
  style.thin_scroll_track = kScrollTrack;
  style.override_text_color = kTextBlack;
  style.text_styles.insert_or_assign("body", font);
  style.text_styles.insert_or_assign("button", font);
  style.item_spacing = kItemSpacing;
  style.button_padding = kButtonPadding;
}

void paint_bevel(const ui::Painter& painter, const ui::Rect& rect, bool sunken,
                 std::optional<ui::Color32> fill) {
  // Without a fill only the edges are drawn, and whatever was painted there before stays visible.
  // original_group_frame relies on this.
  if (fill) (void)ui::painter_rect_filled(painter, rect, *fill);
  float smaller = std::min(rect.width(), rect.height());
  if (std::isnan(smaller)) smaller = rect.width();
  // The smaller side decides, so a long but very low rectangle gets the single ring below instead
  // of two rings crowded together.
  if (smaller >= kTwoRingMinimum) {
    // The library's rings lie half a point inside the rectangle they are given; widened by that
    // half point they fall on this rectangle's own coordinates.
    const ui::Rect widened{{rect.min.x - 0.5F, rect.min.y - 0.5F}, {rect.max.x + 0.5F, rect.max.y + 0.5F}};
    ui::paint_bevel_rings(painter, widened, sunken);
    return;
  }
  paint_ring(painter, rect, 0.0F, sunken ? kShadow : kWhite, sunken ? kWhite : kDarkShadow);
}

// Draws only the two rings, the second one point inside the first. The caller paints the face
// beforehand, as paint_checked_face and button_core do.
void paint_pressed_bevel(const ui::Painter& painter, const ui::Rect& rect) {
  paint_ring(painter, rect, 0.0F, kDarkShadow, kWhite);
  paint_ring(painter, rect, 1.0F, kShadow, kLightShadow);
}

// The texture is two texels wide and the image coordinates are half the size in points, so one
// texel covers one point. A face 40 by 20 gets coordinates up to 20 by 10 and shows 20 by 10
// repeats, which needs the repeating wrap mode set when the texture is loaded.
void paint_checked_face(ui::Ui& ui, const ui::Rect& rect) {
  const ui::TextureHandle texture = checked_face_texture(ui.context());
  (void)ui::painter_image(ui.painter(), texture.id(), rect,
                          ui::Rect{{0.0F, 0.0F}, {rect.width() / 2.0F, rect.height() / 2.0F}}, kWhite);
  paint_pressed_bevel(ui.painter(), rect);
}

// The white copy is drawn first, one point right and down, and the grey text over it, which gives
// the engraved look. In the reverse order the white would cover parts of the grey.
void paint_disabled_text(const ui::Painter& painter, ui::Vec2 point, std::string_view text,
                         const ui::FontId& font) {
  (void)dialog_geometry::paint_text(painter, {point.x + 1.0F, point.y + 1.0F}, dialog_geometry::kAlignCentre,
                                    text, font, kWhite);
  (void)dialog_geometry::paint_text(painter, point, dialog_geometry::kAlignCentre, text, font, kShadow);
}

// The order of painting makes the gap in the frame: first the sunken edge, then a patch in the
// face colour over its top line, then the caption on the patch.
void original_group_frame(ui::Ui& ui, const ui::Rect& rect, std::string_view caption,
                          const ui::FontId& font) {
  const ui::Rect inset{{rect.min.x + 1.0F, rect.min.y + 1.0F}, {rect.max.x - 1.0F, rect.max.y - 1.0F}};
  paint_bevel(ui.painter(), inset, true, std::nullopt);
  const auto galley =
      ui::context_text_layout(ui.context())->layout_no_wrap(std::string(caption), font, kTextBlack);
  const float w = galley->rect.width();
  const float h = galley->rect.height();
  // Centres the caption on a whole point. In a frame from 10 to 110, a caption 40 wide starts at
  // 40, and the patch with its margins runs from 37 to 83.
  const float tx = std::floor((rect.min.x + rect.max.x - w) / 2.0F);
  // Half of the caption stands above the rectangle: with a top of 50 and a height of 12 it runs
  // from 44 to 56. The page has to leave that room free above the frame.
  const float ty = rect.min.y - h / 2.0F;
  (void)ui::painter_rect_filled(
      ui.painter(), ui::Rect{{tx - kGroupPatchMargin, ty}, {tx + w + kGroupPatchMargin, ty + h}}, kLightFace);
  (void)original_label_at(ui, {tx, ty}, std::string(caption), font);
}

// Puts back the context's text styles, which undoes the body and button fonts written by
// apply_original_visuals. Colours, spacing and an override font stay as they are.
void reset_text_styles(ui::Ui& ui) {
  const std::shared_ptr<const ui::Style> base = ui::context_style(ui.context());
  // The context's style is shared and constant, so its map is copied and the copy is moved into
  // the region. Without a context style the region ends up with no text styles at all.
  std::map<std::string, ui::FontId> styles = base ? base->text_styles : std::map<std::string, ui::FontId>{};
  ui::ui_style_mut(ui).text_styles = std::move(styles);
}

}  // namespace zk::frontend_controls
