// The menu's text styles over the UI library's text layout. A style's copies share one layout: each
// copy paints the same galley in its own colour.
#include "zk/menu/menu_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_palette.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Vec2;

constexpr std::string_view kHairSpace = "\u200A";
constexpr float kSpacedCapsScale = 0.72F;

constexpr Color32 kTitleInk = kInk;
constexpr Color32 kTitleRed = kCrimson;
constexpr Color32 kHeadingUnder = kDarkRed;
constexpr Color32 kHeadingFaint = Color32::rgba(0, 0, 0, 70);
constexpr Color32 kHeadingCream = kCream;
// The title style's shadow falls 2 × max(0.06 × size, 1) points lower; its outline sits
// clamp(0.035 × size, 1, 2) points away.
constexpr float kTitleShadowShare = 0.06F;
constexpr float kTitleOutlineShare = 0.035F;
constexpr float kTitleOutlineMax = 2.0F;
// About 1/√2, which keeps the diagonal outline copies roughly as far from the text as the straight
// ones.
constexpr float kDiagonal = 0.7F;
constexpr float kHeadingUnderShare = 0.1F;
constexpr float kHeadingFaintShare = 0.05F;

// A style word carries its kind in the lowest byte and the packed colour in the bits above it.
std::uint8_t style_byte(MenuStyleWord style) {
  return static_cast<std::uint8_t>(style & 0xFFU);
}
Color32 style_colour(MenuStyleWord style) {
  return Color32{static_cast<std::uint32_t>(style >> 8U)};
}

// Uses the text layout held by the painter's context when there is one and the library's free
// function otherwise, with the same font and colour either way.
std::shared_ptr<const ui::Galley> single_line(const ui::Painter& painter, std::string_view text, float size,
                                              bool body, Color32 colour) {
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(painter.context);
  if (layout) return layout->layout_no_wrap(std::string(text), ui::menu_font_id(body, size), colour);
  return ui::layout_no_wrap(std::string(text), ui::menu_font_id(body, size), colour);
}

void paint_copy(const ui::Painter& painter, Vec2 at, const std::shared_ptr<const ui::Galley>& galley,
                Color32 colour) {
  ui::TextShape shape;
  // Both colours are the copy's own, because the shared galley was laid out in a single colour: a
  // title's galley carries the caller's colour but is painted in ink and red.
  shape.override_color = colour;
  shape.galley = galley;
  shape.pos = at;
  shape.fallback_color = colour;
  ui::painter_add(painter, ui::Shape{std::move(shape)});
}

Vec2 galley_size(const ui::Galley& galley) {
  return {galley.rect.width(), galley.rect.height()};
}

// The length of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
  // A stray continuation byte also counts as one, so a walk over malformed text still moves
  // forward.
  if (lead < 0xC0U) return 1;
  if (lead < 0xE0U) return 2;
  if (lead < 0xF0U) return 3;
  return 4;
}

// One copy of a bitmap-face layout: one textured mesh over the atlas, tinted.
void paint_bitmap_copy(const ui::Painter& painter, Vec2 at, const BitmapTitleLayout& layout, Color32 colour) {
  auto mesh = std::make_shared<ui::Mesh>();
  mesh->texture = layout.face->texture;
  mesh->vertices.reserve(layout.quads.size() * 4);
  mesh->indices.reserve(layout.quads.size() * 6);
  for (const BitmapTitleQuad& quad : layout.quads) {
    // Quad rectangles are in the layout's own units, so they are scaled first and then moved to
    // the copy's position.
    const ui::Rect r{{at.x + quad.rect.min.x * layout.scale, at.y + quad.rect.min.y * layout.scale},
                     {at.x + quad.rect.max.x * layout.scale, at.y + quad.rect.max.y * layout.scale}};
    ui::mesh_add_rect_with_uv(*mesh, r, layout.face->glyph_rects[quad.glyph], colour);
  }
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

// The style's copies, each painted by `copy` at an offset in its colour.
template <typename Copy>
void paint_style_copies(std::uint8_t kind, Color32 caller, float x, float y, float size, Copy&& copy) {
  // Only these two kinds show the caller's colour. Titles and headings paint in fixed colours and
  // ignore it.
  if (kind == kMenuBodyStyle || kind == kMenuPlainStyle) {
    copy(Vec2{x, y}, caller);
  } else if (kind == kMenuTitleStyle) {
    // Copies go from back to front: shadow, eight outline copies, then the red face on top. At
    // size 40 the shadow falls 4.8 points lower and the outline sits 1.4 points away, 0.98 on each
    // axis for the diagonals. At size 10 the minimums apply, giving 2 points and 1 point.
    copy(Vec2{x, y + 2.0F * std::max(kTitleShadowShare * size, 1.0F)}, kTitleInk);
    const float m = std::clamp(kTitleOutlineShare * size, 1.0F, kTitleOutlineMax);
    const float d = kDiagonal * m;
    const std::array<Vec2, 8> offsets{Vec2{-m, 0.0F}, Vec2{m, 0.0F}, Vec2{0.0F, -m}, Vec2{0.0F, m},
                                      Vec2{-d, -d},   Vec2{d, d},    Vec2{-d, d},    Vec2{d, -d}};
    for (const Vec2 offset : offsets) copy(Vec2{x + offset.x, y + offset.y}, kTitleInk);
    copy(Vec2{x, y}, kTitleRed);
  } else {
    // Every other kind is treated as a heading. At size 30 the dark copy lies 3 points lower and
    // the faint one 1.5, both under the cream face.
    copy(Vec2{x, y + kHeadingUnderShare * size}, kHeadingUnder);
    copy(Vec2{x, y + kHeadingFaintShare * size}, kHeadingFaint);
    copy(Vec2{x, y}, kHeadingCream);
  }
}

std::optional<BitmapTitleLayout> bitmap_layout(const ui::Painter& painter, std::string_view text, float size,
                                               MenuStyleWord style) {
  // Without shared context state there is no bitmap layout, and the caller falls back to a galley.
  if (!painter.context.shared()) return std::nullopt;
  return layout_bitmap_title(painter.context, text, size, style);
}

// One line laid out at one size: the bitmap title's layout where the front end's artwork has one,
// a galley otherwise.
struct MenuLine {
  std::optional<BitmapTitleLayout> bitmap;
  std::shared_ptr<const ui::Galley> galley;
  Vec2 size;
};

MenuLine lay_out_line(const ui::Painter& painter, std::string_view text, float size, MenuStyleWord style,
                      Color32 galley_colour) {
  if (std::optional<BitmapTitleLayout> layout = bitmap_layout(painter, text, size, style)) {
    // The size has to be read before the layout is moved into the line.
    const Vec2 laid{layout->width * layout->scale, layout->height * layout->scale};
    return MenuLine{std::move(layout), nullptr, laid};
  }
  auto galley = single_line(painter, text, size, style_byte(style) == kMenuBodyStyle, galley_colour);
  const Vec2 laid = galley_size(*galley);
  return MenuLine{std::nullopt, std::move(galley), laid};
}

// The size must be the one the line was laid out at, since the shadow and outline offsets are
// computed from it.
void paint_line(const ui::Painter& painter, const MenuLine& line, float x, float y, float size,
                MenuStyleWord style) {
  paint_style_copies(style_byte(style), style_colour(style), x, y, size, [&](Vec2 at, Color32 colour) {
    if (line.bitmap)
      paint_bitmap_copy(painter, at, *line.bitmap, colour);
    else
      paint_copy(painter, at, line.galley, colour);
  });
}

}  // namespace

Vec2 paint_menu_text(const ui::Painter& painter, float x, float y, std::string_view text, float size,
                     MenuStyleWord style) {
  const MenuLine line = lay_out_line(painter, text, size, style, style_colour(style));
  paint_line(painter, line, x, y, size, style);
  return line.size;
}

// Goes through the same layout as painting, so the result equals what paint_menu_text returns for
// the same text, size and style. The colour does not matter, as nothing is painted.
Vec2 measure_menu_text(const ui::Painter& painter, std::string_view text, float size, MenuStyleWord style) {
  return lay_out_line(painter, text, size, style, ui::kTransparent).size;
}

// Lays the line out again one point smaller until it fits the width or the size is no longer above
// kSmallestShrunkSize, then paints it and returns the size used. A fractional start can therefore
// end less than a point below that limit, and text still too wide there is painted anyway.
float paint_fitted_menu_text(const ui::Painter& painter, const ui::Rect& rect, std::string_view text,
                             float size, MenuStyleWord style, float alignment) {
  for (float fitted = size;; fitted -= 1.0F) {
    const MenuLine line = lay_out_line(painter, text, fitted, style, style_colour(style));
    // As `shrink_to_fit` steps down.
    if (fitted > kSmallestShrunkSize && line.size.x > rect.width()) continue;
    // Alignment 0 puts the line at the left edge, 0.5 in the middle and 1 at the right edge.
    // Vertically it is always centred.
    paint_line(painter, line, rect.min.x + (rect.width() - line.size.x) * alignment,
               rect.min.y + (rect.height() - line.size.y) * 0.5F, fitted, style);
    return fitted;
  }
}

// Paints one copy in the body font without any style copies, and returns the wrapped height so
// that the caller can place what comes below.
float paint_menu_body_text(const ui::Painter& painter, float x, float y, float wrap_width,
                           std::string_view text, float size, Color32 color) {
  auto galley = ui::layout_wrapped(std::string(text), ui::menu_font_id(true, size), color, wrap_width);
  const float height = galley->rect.height();
  paint_copy(painter, {x, y}, galley, color);
  return height;
}

namespace {
// Puts a hair space after every character, the last one included. Only ASCII letters are raised;
// longer sequences are copied whole. "aé" becomes "A", space, "é", space: 3 bytes in and 9 out,
// within the 12 reserved.
std::string spaced_caps(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size() * (1 + kHairSpace.size()));
  for (std::size_t i = 0; i < text.size();) {
    // The remaining length caps a sequence that is cut off at the end of the text.
    const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    for (std::size_t j = 0; j < n; ++j) {
      const char c = text[i + j];
      spaced.push_back(n == 1 && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    spaced.append(kHairSpace);
    i += n;
  }
  return spaced;
}
}  // namespace

void paint_spaced_caps(const ui::Painter& painter, float size, float x, float y, std::string_view text,
                       Color32 color) {
  paint_menu_text(painter, x, y, spaced_caps(text), kSpacedCapsScale * size,
                  menu_style(color, kMenuBodyStyle));
}

// Measures the same converted string at the same scale as paint_spaced_caps, so the width includes
// the trailing hair space.
float spaced_caps_width(const ui::Painter& painter, float size, std::string_view text) {
  return measure_menu_text(painter, spaced_caps(text), kSpacedCapsScale * size,
                           menu_style(ui::kTransparent, kMenuBodyStyle))
      .x;
}

}  // namespace zk::menu
