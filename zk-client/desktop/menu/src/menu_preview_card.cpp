// The menu preview card: its focus animation, its layout and its painting, in the order the parts
// are stacked.
#include "zk/menu/menu_preview_card.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu {

namespace {

constexpr float kCardFocusSpeed = 3.5714285F;  // a full change takes 0.28 s
constexpr float kCardPreviewAspect = 696.0F / 1920.0F;
constexpr float kCardGrowth = 0.03F;
constexpr ui::Color32 kPreviewBackground = ui::Color32::rgba(13, 22, 48, 255);
constexpr ui::Color32 kPreparingOverlay = ui::Color32::rgba(20, 8, 2, 140);
constexpr ui::Color32 kCardLightText = ui::Color32::rgba(255, 250, 240, 255);
constexpr ui::Color32 kCardSubtitle = ui::Color32::rgba(107, 58, 18, 255);
constexpr std::uint8_t kCardDisplayFace = kMenuPlainStyle;
constexpr std::uint8_t kCardBodyFace = kMenuBodyStyle;
constexpr std::uint8_t kCardButtonRole = 1;

// Grows evenly on all sides: 200 by 100 at a factor of 1.03 becomes 206 by 103, with the centre
// unmoved.
[[nodiscard]] ui::Rect card_scaled_about_centre(const ui::Rect& rect, float factor) {
  const ui::Vec2 centre = rect.center();
  const float half_w = rect.width() * 0.5F * factor;
  const float half_h = rect.height() * 0.5F * factor;
  return {{centre.x - half_w, centre.y - half_h}, {centre.x + half_w, centre.y + half_h}};
}

// A negative amount widens the rect instead; the focus ring relies on this.
[[nodiscard]] ui::Rect card_inset(const ui::Rect& rect, float by) {
  return {{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}};
}

void fill_card_part(const ui::Painter& painter, const ui::Rect& rect, float radius, ui::Color32 color) {
  const std::vector<ui::Vec2> points = rounded_rect_points(rect, radius);
  fill_convex_polygon(painter, points, SolidFill{color});
}

// Text centred vertically in the band [top, bottom] at x.
void card_text_in_band(const ui::Painter& painter, float x, float top, float bottom, std::string_view text,
                       float size, ui::Color32 color, std::uint8_t face) {
  // The text is measured first so that it can be centred; text taller than the band spills equally
  // above and below.
  const ui::Vec2 measured = measure_menu_text(painter, text, size, menu_style(color, face));
  (void)paint_menu_text(painter, x, top + (bottom - top - measured.y) * 0.5F, text, size,
                        menu_style(color, face));
}

void card_text_centred(const ui::Painter& painter, const ui::Rect& rect, std::string_view text, float size,
                       ui::Color32 color) {
  const ui::Vec2 measured = measure_menu_text(painter, text, size, menu_style(color, kCardDisplayFace));
  const ui::Vec2 centre = rect.center();
  (void)paint_menu_text(painter, centre.x - measured.x * 0.5F, centre.y - measured.y * 0.5F, text, size,
                        menu_style(color, kCardDisplayFace));
}

}  // namespace

float preview_card_highlight(float x, bool rising) {
  const float t = std::clamp(x, 0.0F, 1.0F);
  if (rising) {
    const float y = t - 1.0F;
    return 1.0F + 2.5314221F * y * y * y + 1.531422F * y * y;
  }
  const float rest = 1.0F - t;
  return 1.0F - rest * rest * rest * rest;
}

// Works out every rect, colour and size without drawing; the painter is used only to measure the
// title.
PreviewCardLayout preview_card_layout(const ui::Painter& painter, float unit, const ui::Rect& rect,
                                      const PreviewCard& card, float highlight) {
  PreviewCardLayout layout;
  // The highlight is used unclamped here, so the overshoot shows as a small bounce: the card
  // swells to about 1.032 times its size before resting at 1.03.
  layout.card = card_scaled_about_centre(rect, 1.0F + kCardGrowth * highlight);
  // Clamped for the colour, so that the bounce does not show in it: the alpha runs from 20 at rest
  // to 36 in full focus.
  const float h = std::clamp(highlight, 0.0F, 1.0F);
  layout.background =
      ui::Color32::rgba(58, 26, 8, static_cast<std::uint8_t>(std::lround(255.0F * (0.08F + 0.06F * h))));
  // Everything inside is measured from the grown card, not from the given rect, so the contents
  // move and scale with it.
  const float width = layout.card.width() - 0.8F * unit;
  const ui::Vec2 origin{layout.card.min.x + 0.4F * unit, layout.card.min.y + 0.4F * unit};
  // The height follows from the width alone: 400 wide gives 145 high. The card's own height is not
  // consulted, so the rect must leave about 2.8 units under the preview for the title and
  // subtitle.
  layout.preview = {origin, {origin.x + width, origin.y + width * kCardPreviewAspect}};
  if (const auto* texture = std::get_if<PreviewTexture>(&card.preview)) {
    if (texture->width > 0.0F && texture->height > 0.0F) {
      // The smaller ratio fits the whole texture without distortion. A 512 by 512 texture in a 400
      // by 145 preview scales by about 0.283 and stands 145 by 145 in the middle.
      const float scale =
          std::min(layout.preview.width() / texture->width, layout.preview.height() / texture->height);
      const float w = texture->width * scale;
      const float ht = texture->height * scale;
      const ui::Vec2 centre = layout.preview.center();
      layout.image =
          ui::Rect{{centre.x - w * 0.5F, centre.y - ht * 0.5F}, {centre.x + w * 0.5F, centre.y + ht * 0.5F}};
    } else {
      // A texture without a usable size has no ratio to keep and would divide by zero above, so it
      // is stretched over the preview.
      layout.image = layout.preview;
    }
  }
  if (card.current) {
    layout.badge = ui::Rect{layout.preview.min,
                            {layout.preview.min.x + 5.0F * unit, layout.preview.min.y + 1.4F * unit}};
  }
  layout.title_color = card.enabled ? kPreviewCardTitle : kPreviewCardTitleDisabled;
  // The title shrinks a point at a time until it fits the preview's width, but never below the
  // smallest size; a title still too long then runs past the card's right edge.
  float size = unit;
  while (size > kPreviewCardMinTitleSize &&
         measure_menu_text(painter, card.title, size, menu_style(layout.title_color, kCardDisplayFace)).x >
             layout.preview.width()) {
    size -= 1.0F;
  }
  // Whole-point steps can land under the minimum: if that were 14, a start of 16.5 could end at
  // 13.5 and be lifted to 14. It also raises the title when the unit itself is smaller than the
  // minimum.
  layout.title_size = std::max(size, kPreviewCardMinTitleSize);
  return layout;
}

// Handles focus first, since its response drives the animation, which in turn sets the layout that
// painting follows. Returns true in the frame an enabled card is activated.
bool menu_preview_card(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, const PreviewCard& card,
                       bool preparing) {
  // Focus and input get the rect as given, not the enlarged card, so the area that responds does
  // not change while the card grows.
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Plain, card.enabled);
  describe_menu_widget(frame.ui, id, rect, kCardButtonRole, card.title + ". " + card.subtitle, card.enabled);
  // The animation's key is derived from the card's id, so each card keeps its own progress. The
  // same focus flag sets the target here and picks the easing curve below.
  const float x = animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                     response.focused ? 1.0F : 0.0F, kCardFocusSpeed);
  const float highlight = preview_card_highlight(x, response.focused);
  const ui::Painter& painter = frame.ui.painter();
  const float u = frame.unit;
  const PreviewCardLayout layout = preview_card_layout(painter, u, rect, card, highlight);

  // Kept for the outline of the current card further down, which then follows the panel exactly.
  const std::vector<ui::Vec2> panel = rounded_rect_points(layout.card, 0.7F * u);
  fill_convex_polygon(painter, panel, SolidFill{layout.background});
  // Painted under the picture, so it fills the strips beside a texture whose proportions differ
  // from the preview's.
  fill_card_part(painter, layout.preview, 0.4F * u, kPreviewBackground);
  // The layout sets an image rect whenever the preview holds a texture, so the optional has a
  // value in this branch. A preview of neither kind leaves the plain background.
  if (const auto* texture = std::get_if<PreviewTexture>(&card.preview)) {
    (void)ui::painter_image(painter, texture->texture, *layout.image, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                            ui::Color32::rgba(255, 255, 255, 255));
  } else if (const auto* artwork = std::get_if<PreviewArtwork>(&card.preview)) {
    (void)paint_menu_art(frame, artwork->name, card_inset(layout.preview, 0.5F * u), 0.0F,
                         ui::Color32::rgba(255, 255, 255, 255));
  }
  // Drawn after the picture to dim it, but before the badge, which stays at full brightness.
  if (preparing) {
    fill_card_part(painter, layout.preview, 0.4F * u, kPreparingOverlay);
    card_text_centred(painter, layout.preview, "Preparing…", u, kCardLightText);
    // The overlay is shown while something is being prepared elsewhere: keep drawing frames.
    ui::request_repaint_after(frame.ui.context(), ui::RepaintDelay{0, 0});
  }
  if (layout.badge) {
    fill_card_part(painter, *layout.badge, 0.7F * u, kPreviewCardBadge);
    card_text_centred(painter, *layout.badge, "Current", 0.75F * u, kCardLightText);
  }
  const float below = layout.preview.max.y;
  // The title and subtitle bands overlap by 0.1u: with u = 20 they span 6 to 32 and 30 to 56 below
  // the preview. Each text is centred in its own band.
  card_text_in_band(painter, layout.preview.min.x, below + 0.3F * u, below + 1.6F * u, card.title,
                    layout.title_size, layout.title_color, kCardDisplayFace);
  card_text_in_band(painter, layout.preview.min.x, below + 1.5F * u, below + 2.8F * u, card.subtitle,
                    0.75F * u, kCardSubtitle, kCardBodyFace);
  if (card.current) stroke_closed_path(painter, panel, 3.0F, kPreviewCardBadge);
  // The ring lies 3 outside the grown card and follows focus at once, while the card's size and
  // colour ease in.
  if (response.focused) {
    const std::vector<ui::Vec2> ring = rounded_rect_points(card_inset(layout.card, -3.0F), 0.8F * u);
    stroke_closed_path(painter, ring, 2.5F, kPreviewCardRing);
  }
  // The enabled flag is tested again, so a disabled card cannot report an activation whatever the
  // response says.
  return response.activated && card.enabled;
}

}  // namespace zk::menu
