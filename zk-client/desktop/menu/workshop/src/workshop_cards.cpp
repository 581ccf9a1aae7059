// The cards' motion: a focus value eased with an overshoot while focused, an entrance that slides
// each card up a little after the one before it, both ending at once under reduced motion.
#include "zk/workshop/workshop_cards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::workshop {

// An entry's index is also its place from left to right, its widget id key, its layout slot and
// its turn in the entrance, so moving an entry changes all of these together.
const std::array<WorkshopTool, kWorkshopToolCount> kWorkshopTools{{
    {"Terrain", "Draw · Import · Generate", "238", "239", EditorKind::Terrain},
    {"Weapons", "Ammo · Delay · Power", "235", "237", EditorKind::Weapons},
    {"Options", "Timing · Wind · Crates", "275", "278", EditorKind::Options},
    {"Voices", "Preview · Import WAV", "257", "258", EditorKind::SoundBanks},
}};

namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr float kFocusSpeed = 1.0F / 0.28F;
constexpr Color32 kAccent = menu::kCrimson;
constexpr Color32 kBrown = menu::kLabelBrown;

// Runs from 0 to 1 but passes the end on the way: it peaks at about 1.083 near v = 0.6, then
// settles. Values built on it must tolerate going a little beyond 1.
float ease_out_back(float v) {
  const float a = v - 1.0F;
  return 1.0F + 2.5314221F * a * a * a + 1.531422F * a * a;
}

// Stays within 0 and 1 for v in that range; v = 0.5 already gives 0.9375.
float ease_out_quart(float v) {
  const float b = 1.0F - v;
  return 1.0F - b * b * b * b;
}

// Grows or shrinks about the centre, so a card 100 wide at scale 1.05 gains 2.5 on either side.
Rect scaled(const Rect& rect, float scale) {
  const Vec2 c = rect.center();
  const float hw = rect.width() * scale / 2.0F;
  const float hh = rect.height() * scale / 2.0F;
  return Rect{{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

// Gives null both when the frame has no art and when the name is absent. The result points into
// the frame's own map, so it must not outlive that entry.
const menu::MenuArtTexture* art_named(const menu::MenuFrame& frame, std::string_view name) {
  if (frame.art == nullptr) return nullptr;
  const auto found = frame.art->find(name);
  return found == frame.art->end() ? nullptr : &found->second;
}

}  // namespace

ui::WidgetId workshop_tool_id(std::size_t index) {
  return ui::widget_id_from_key_index(kWorkshopToolKey, index);
}

// Puts the focused card last so that it is painted over its neighbours: with four cards and focus
// on 1 the order is 0, 2, 3, 1. An index out of range matches no card, so the loop fills the whole
// array and the range test stops a write past its end.
std::array<std::size_t, kWorkshopToolCount> workshop_card_order(std::optional<std::size_t> focused) {
  std::array<std::size_t, kWorkshopToolCount> order{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < kWorkshopToolCount; ++i) {
    if (focused != i) order[at++] = i;
  }
  if (focused && *focused < kWorkshopToolCount) order[at] = *focused;
  return order;
}

// Splits the width into four equal cards and three gaps, so the constants here must change along
// with the tool count. For a window and area 1000 wide, the margins are 40, the gaps 20 and each
// card (920 - 60) / 4 = 215. The ratio is picture height over width, and a missing one counts as a
// square.
WorkshopCardLayout workshop_card_layout(
    const Rect& area, float window_width, float u,
    const std::array<std::optional<float>, kWorkshopToolCount>& picture_ratio) {
  WorkshopCardLayout layout;
  const float left = area.min.x + 0.04F * window_width;
  const float usable = (area.max.x - 0.04F * window_width) - left;
  const float gap = 0.02F * window_width;
  const float w = (usable - 3.0F * gap) / 4.0F;
  layout.card_width = w;
  for (std::size_t i = 0; i < kWorkshopToolCount; ++i) {
    const float p = 0.72F * w * picture_ratio[i].value_or(1.0F);
    // The 8.2 u on top of the picture holds the margins, title and summary. Cards can differ in
    // height, and each is centred in the area on its own.
    const float h = p + 8.2F * u;
    const float x = left + static_cast<float>(i) * (w + gap);
    const float y = area.min.y + (area.height() - h) / 2.0F;
    layout.cards[i] = Rect{{x, y}, {x + w, y + h}};
    layout.picture_height[i] = p;
  }
  return layout;
}

// Lays out, updates and paints the cards for one frame, and returns the index of the card
// activated in it, if there is one. As a backdrop the cards are still painted but are passed on as
// disabled, and no activation is reported.
std::optional<std::size_t> workshop_tool_cards(menu::MenuFrame& frame, const Rect& area,
                                               const WorkshopCardsClock& clock, bool backdrop) {
  const float u = frame.unit;
  const float window_width = ui::screen_rect(frame.ui.context()).width();
  std::array<std::optional<float>, kWorkshopToolCount> ratios{};
  // The idle picture sets the ratio even for a focused card, so the layout does not jump when the
  // picture is swapped. The size test also keeps the division away from zero.
  for (std::size_t i = 0; i < kWorkshopToolCount; ++i) {
    const menu::MenuArtTexture* art = art_named(frame, kWorkshopTools[i].idle_picture);
    if (art != nullptr && art->size.x > 0.0F && art->size.y > 0.0F) ratios[i] = art->size.y / art->size.x;
  }
  const WorkshopCardLayout layout = workshop_card_layout(area, window_width, u, ratios);

  std::optional<std::size_t> focused;
  for (std::size_t i = 0; i < kWorkshopToolCount; ++i) {
    if (frame.focus.focused == workshop_tool_id(i)) focused = i;
  }
  const ui::Painter& painter = frame.ui.painter();
  std::optional<std::size_t> activated;
  bool entering = false;
  for (const std::size_t i : workshop_card_order(focused)) {
    const WorkshopTool& tool = kWorkshopTools[i];
    const ui::WidgetId id = workshop_tool_id(i);
    // Tests the index and not the loop position, because card 0 comes last in the loop when it has
    // the focus.
    if (i == 0) menu::register_focus_order(frame.focus, id);
    const Rect rest = layout.cards[i];
    // Focus and hit testing use the resting rectangle, so the target stays put while the painted
    // card slides, lifts and grows.
    const menu::MenuItemResponse response =
        menu::menu_focus_item(frame, id, rest, menu::MenuItemKind::Plain, !backdrop);
    std::string label(tool.title);
    label += ": ";
    label += tool.summary;
    menu::describe_menu_widget(frame.ui, id, rest, ui::kKindButton, label, !backdrop);

    const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                        response.focused ? 1.0F : 0.0F, kFocusSpeed),
                               0.0F, 1.0F);
    // Only the way up overshoots. Both curves give 1 at v = 1, so a fully raised card starts its
    // way down without a jump.
    const float f = response.focused ? ease_out_back(v) : ease_out_quart(v);
    float t = 1.0F;
    if (!clock.reduced_motion) {
      // Each card starts 0.05 after the one before and takes 0.55, so card 3 runs from 0.15 to
      // 0.70 after the switch. Before its turn raw is negative: the clamp holds it at the start,
      // while entering is still set so that frames keep coming.
      const double raw = (clock.now - clock.screen_switched_at - 0.05 * static_cast<double>(i)) / 0.55;
      if (raw < 1.0) entering = true;
      t = ease_out_back(static_cast<float>(std::clamp(raw, 0.0, 1.0)));
    }
    const float scale = 1.0F + 0.05F * f;
    Rect card = scaled(rest, scale);
    // Positive is downwards: a card enters 2.2 u below its place and, once fully focused, rests 1
    // u above it.
    const float drop = (1.0F - t) * 2.2F * u - f * u;
    card.min.y += drop;
    card.max.y += drop;

    menu::PaperCardLook look{u, frame.motion.high_contrast, {}};
    if (const menu::MenuArtTexture* paper = art_named(frame, "paper"))
      look.paper = menu::MenuArt{paper->texture, paper->size};
    menu::paint_paper_card(painter, card, 1.2F * u, 200 + static_cast<std::uint32_t>(i), look);
    if (response.focused) {
      const Rect outline{{card.min.x - 4.0F, card.min.y - 4.0F}, {card.max.x + 4.0F, card.max.y + 4.0F}};
      const auto points = menu::rounded_rect_points(outline, 1.3F * u);
      menu::stroke_closed_path(painter, points, 3.0F, kAccent);
    }

    // The picture box: 0.72 of the card's width, the picture height, 1.4 u below the top.
    const float box_w = 0.72F * card.width();
    // The layout height is unscaled and needs the factor here, whereas the box width comes from
    // the card that is already scaled.
    const float box_h = layout.picture_height[i] * scale;
    const float box_top = card.min.y + 1.4F * u * scale;
    const Rect box{{card.center().x - box_w / 2.0F, box_top},
                   {card.center().x + box_w / 2.0F, box_top + box_h}};
    const menu::MenuArtTexture* picture =
        art_named(frame, response.focused ? tool.focused_picture : tool.idle_picture);
    if (picture != nullptr && picture->size.x > 0.0F && picture->size.y > 0.0F) {
      // The smaller ratio keeps the picture's proportions, which matters because the focused
      // picture may be shaped differently from the idle one that sized the box. Focus then
      // enlarges it by up to about 6%, so it may reach past the box.
      const float fit =
          std::min(box.width() / picture->size.x, box.height() / picture->size.y) * (1.0F + 0.06F * f);
      const Vec2 c = box.center();
      const Vec2 half{picture->size.x * fit / 2.0F, picture->size.y * fit / 2.0F};
      const Rect image{{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
      const Rect shadow{{image.min.x, image.min.y + 0.35F * u}, {image.max.x, image.max.y + 0.35F * u}};
      const Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
      // The shadow goes first so that the picture covers it, and both take the same angle to stay
      // aligned as the tilt follows f.
      menu::paint_rotated_image(painter, picture->texture, shadow, uv, -4.0F * f, Color32::rgba(0, 0, 0, 60));
      menu::paint_rotated_image(painter, picture->texture, image, uv, -4.0F * f,
                                Color32::rgba(255, 255, 255, 255));
    }

    // Title in the display face, shrunk to fit; the summary below it in the body face.
    const float title_size = menu::shrink_to_fit(2.0F * u, card.width() - 2.0F * u, [&](float s) {
      return menu::measure_menu_text(painter, tool.title, s, menu::menu_style(kBrown, menu::kMenuTitleStyle))
          .x;
    });
    const float title_top = box.max.y + 1.3F * u;
    // Measured again at the final size, since both the centring and the summary's position depend
    // on it.
    const Vec2 title_size_box = menu::measure_menu_text(painter, tool.title, title_size,
                                                        menu::menu_style(kBrown, menu::kMenuTitleStyle));
    menu::paint_menu_text(painter, card.center().x - title_size_box.x / 2.0F, title_top, tool.title,
                          title_size, menu::menu_style(kBrown, menu::kMenuTitleStyle));
    const float band_top = title_top + title_size_box.y + 0.4F * u;
    const menu::MenuStyleWord body = menu::menu_style(kBrown, menu::kMenuBodyStyle);
    const Vec2 summary = menu::measure_menu_text(painter, tool.summary, 0.8F * u, body);
    menu::paint_menu_text(painter, card.center().x - summary.x / 2.0F,
                          band_top + (1.1F * u - summary.y) / 2.0F, tool.summary, 0.8F * u, body);

    if (response.activated && !backdrop) activated = i;
  }
  // Asked once after the loop, so the entrance keeps moving without input and the requests stop
  // when the last card has arrived.
  if (entering) ui::request_repaint(frame.ui.context());
  return activated;
}

}  // namespace zk::workshop
