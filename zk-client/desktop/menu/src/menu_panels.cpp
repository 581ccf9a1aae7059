// The lobby and series panels, painted straight into the region's painter.
#include "zk/menu/menu_panels.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/vector_flags.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kSectionFace = Color32::rgba(255, 250, 240, 68);
constexpr Color32 kSectionEdge = Color32::rgba(152, 115, 60, 153);
constexpr Color32 kRowFace = Color32::rgba(58, 26, 8, 20);
constexpr Color32 kChatFace = Color32::rgba(255, 250, 240, 110);
constexpr Color32 kChatEdge = Color32::rgba(183, 141, 72, 102);
constexpr Color32 kChatEmpty = Color32::rgba(107, 58, 18, 179);
constexpr Color32 kFlagFrame = kInk;
// Indexed by a chat entry's kind. Slot 0 is also the colour for kinds past the end, so the order
// of the five matters and slot 0 must stay a sensible default.
constexpr std::array<Color32, 5> kChatColours{
    Color32::rgba(58, 26, 8, 255), Color32::rgba(31, 122, 42, 255), Color32::rgba(144, 112, 0, 255),
    Color32::rgba(31, 79, 176, 255), Color32::rgba(96, 96, 96, 255)};

void fill_rounded(const ui::Painter& painter, const Rect& rect, float radius, Color32 colour) {
  const std::vector<Vec2> points = rounded_rect_points(rect, radius);
  fill_convex_polygon(painter, points, SolidFill{colour});
}

// The shape takes over the caller's reference to the galley. Both colours are set alike, so the
// text comes out in the given colour whichever of the two the shape uses.
void paint_galley(const ui::Painter& painter, Vec2 at, std::shared_ptr<const ui::Galley> galley,
                  Color32 colour) {
  ui::TextShape shape;
  shape.override_color = colour;
  shape.fallback_color = colour;
  shape.galley = std::move(galley);
  shape.pos = at;
  ui::painter_add(painter, ui::Shape{std::move(shape)});
}

}  // namespace

// Kinds 0 to 4 pick their own slot; anything higher falls back to slot 0. Kind 4 gives the grey,
// kind 5 the dark brown.
Color32 chat_entry_colour(std::uint8_t kind) {
  return kind < kChatColours.size() ? kChatColours[kind] : kChatColours[0];
}

// Returns the area left for the caller's content under the title. With u = 10, a rect from (0, 0)
// to (300, 200) and a title 12 high, that is (6.5, 20.5) to (293.5, 194.5). The result is not
// clamped, so the rect must be taller than the title plus its margins.
Rect paint_lobby_section(ui::Ui& ui, float u, const Rect& rect, std::string_view title) {
  const ui::Painter& painter = ui.painter();
  // One outline serves both fill and stroke, which keeps the edge exactly on the face's border.
  const std::vector<Vec2> outline = rounded_rect_points(rect, 0.6F * u);
  fill_convex_polygon(painter, outline, SolidFill{kSectionFace});
  stroke_closed_path(painter, outline, 2.0F, kSectionEdge);
  const float left = rect.min.x + 0.65F * u;
  const float top = rect.min.y + 0.55F * u;
  const Vec2 title_size =
      paint_menu_text(painter, left, top, title, 1.12F * u, menu_style(kDarkRed, kMenuPlainStyle));
  return Rect{{left, top + title_size.y + 0.3F * u}, {rect.max.x - 0.65F * u, rect.max.y - 0.55F * u}};
}

// The label keeps its size at the left; the value is right-aligned and gives way by shrinking when
// the two would meet.
void paint_label_value_row(ui::Ui& ui, float u, const Rect& rect, std::string_view label,
                           std::string_view value) {
  const ui::Painter& painter = ui.painter();
  fill_rounded(painter, rect, 0.5F * u, kRowFace);
  const float centre_y = (rect.min.y + rect.max.y) / 2.0F;
  const MenuStyleWord label_style = menu_style(kLabelBrown, kMenuBodyStyle);
  const Vec2 label_size = measure_menu_text(painter, label, 0.78F * u, label_style);
  const float label_left = rect.min.x + 0.6F * u;
  (void)paint_menu_text(painter, label_left, centre_y - label_size.y / 2.0F, label, 0.78F * u, label_style);
  // Room for the value: the row less a 0.6u margin on each side, the label, and a 0.6u gap. With u
  // = 10, a row 300 wide and a label 80 wide it is 202. The floor of 2u keeps the fitting width
  // positive when a long label fills the row.
  const float space = std::max(rect.max.x - 0.6F * u - (label_left + label_size.x) - 0.6F * u, 2.0F * u);
  const MenuStyleWord value_style = menu_style(kDarkRed, kMenuPlainStyle);
  const float size = shrink_to_fit(
      0.95F * u, space, [&](float s) { return measure_menu_text(painter, value, s, value_style).x; });
  // Measured again at the chosen size, because right alignment and vertical centring both need the
  // final extent.
  const Vec2 value_size = measure_menu_text(painter, value, size, value_style);
  (void)paint_menu_text(painter, rect.max.x - 0.6F * u - value_size.x, centre_y - value_size.y / 2.0F, value,
                        size, value_style);
}

void paint_menu_chat_log(ui::Ui& ui, float u, const Rect& rect, std::span<const ChatEntry> entries,
                         std::string_view empty_text) {
  const ui::Painter& painter = ui.painter();
  const std::vector<Vec2> outline = rounded_rect_points(rect, 0.3F * u);
  fill_convex_polygon(painter, outline, SolidFill{kChatFace});
  stroke_closed_path(painter, outline, 1.0F, kChatEdge);
  const Rect area{{rect.min.x + 0.5F * u, rect.min.y + 0.35F * u},
                  {rect.max.x - 0.5F * u, rect.max.y - 0.35F * u}};
  if (entries.empty()) {
    const MenuStyleWord style = menu_style(kChatEmpty, kMenuBodyStyle);
    const Vec2 size = measure_menu_text(painter, empty_text, 0.8F * u, style);
    (void)paint_menu_text(painter, (area.min.x + area.max.x - size.x) / 2.0F,
                          (area.min.y + area.max.y - size.y) / 2.0F, empty_text, 0.8F * u, style);
    return;
  }
  // The clip is narrowed on a copy, so the caller's painter is untouched, and intersecting keeps
  // any tighter clip already in force.
  ui::Painter clipped = painter;
  clipped.clip = painter.clip.intersect(area);
  // The log is stacked upwards from the bottom: y is the top of the last entry placed, and the
  // newest entry comes first.
  float y = area.max.y;
  // The test runs before the decrement, so the body sees size - 1 down to 0 and the unsigned index
  // is never used after it wraps.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const ChatEntry& entry = entries[i];
    const Color32 colour = chat_entry_colour(entry.kind);
    auto galley = ui::layout_wrapped(entry.text, ui::menu_font_id(true, 0.8F * u), colour, area.width());
    // The height must be read before the galley is moved away below. With u = 10, a bottom at 500
    // and entries 12 high, the tops fall at 486.5, then 473.
    y -= 0.15F * u + galley->rect.height();
    paint_galley(clipped, {area.min.x, y}, std::move(galley), colour);
    // Tested after painting, so an entry crossing the top edge still shows its lower part. Older
    // entries are then not laid out, so a long log costs no more than what is visible.
    if (y < area.min.y) break;
  }
}

// Paints nothing for a nation outside the vector range or one without art; the frame is held back
// too, so no empty box appears.
void paint_nation_flag(MenuFrame& frame, const Rect& rect, std::uint8_t nation) {
  if (nation < kFirstVectorNation || nation > kLastVectorNation) return;
  const std::optional<NationFlagArt> art = nation_flag_art(frame.art, nation);
  if (!art) return;
  const ui::Painter& painter = frame.ui.painter();
  // One pixel larger on each side and filled first, so the flag painted over it leaves a thin
  // border.
  const Rect framed{{rect.min.x - 1.0F, rect.min.y - 1.0F}, {rect.max.x + 1.0F, rect.max.y + 1.0F}};
  fill_rounded(painter, framed, 0.15F * frame.unit, kFlagFrame);
  paint_nation_flag(painter, rect, *art);
}

float measure_body_text_height(std::string_view text, float size, float wrap_width) {
  // Empty text takes no room at all, not the height of a blank line.
  if (text.empty()) return 0.0F;
  // Only the height is wanted and nothing is painted, hence the transparent colour. Size and wrap
  // width must match those used for painting, or the reserved height will be wrong.
  return ui::layout_wrapped(std::string(text), ui::menu_font_id(true, size), ui::kTransparent, wrap_width)
      ->rect.height();
}

}  // namespace zk::menu
