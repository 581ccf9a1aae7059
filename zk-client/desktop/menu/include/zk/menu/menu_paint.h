// The shapes every menu surface is drawn from: outline generators (rounded rectangles and a
// hand-cut rough outline), a convex-polygon fill with a one-point anti-aliasing fringe, a feathered
// soft shadow, a closed stroke, a rotated image and the paper card that most menu panels stand on.
// Nothing is kept between frames; each call appends shapes to the painter in call order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "zk/menu/menu_palette.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu {

struct SolidFill {
  ui::Color32 color{};
};
// Top at the polygon's highest point, bottom at its lowest.
struct VerticalGradientFill {
  ui::Color32 top{};
  ui::Color32 bottom{};
};
// Left at the smallest x, right at the largest.
struct HorizontalGradientFill {
  ui::Color32 left{};
  ui::Color32 right{};
};
// The whole uv rectangle is mapped onto `rect`.
struct TextureFill {
  ui::TextureId texture{};
  ui::Rect rect{};
  ui::Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
  ui::Color32 tint{};
};
using MenuFill = std::variant<SolidFill, VerticalGradientFill, HorizontalGradientFill, TextureFill>;

struct FillSample {
  ui::Color32 color{};
  ui::Vec2 uv{};
};

// A named item of menu artwork: its texture and its size in pixels.
struct MenuArt {
  ui::TextureId texture{};
  ui::Vec2 size{};
};

// How a paper card looks: the menu's layout unit, the high-contrast preference and the "paper"
// artwork when the menu art holds it.
struct PaperCardLook {
  float unit = 16.0F;
  bool high_contrast = false;
  std::optional<MenuArt> paper{};
};

inline constexpr ui::Color32 kPaperFace = kPaper;
inline constexpr ui::Color32 kPaperInk = kInk;

// The colour and texture coordinate of a fill at a point; `bounds` is the polygon's bounding box.
[[nodiscard]] FillSample menu_fill_at(const MenuFill& fill, ui::Vec2 point, const ui::Rect& bounds);

// One mesh shape each; nothing for fewer than 3 points.
void fill_convex_polygon(const ui::Painter& painter, std::span<const ui::Vec2> points, const MenuFill& fill);
void paint_soft_shadow(const ui::Painter& painter, std::span<const ui::Vec2> points, float drop, float width,
                       ui::Color32 color);
// Nothing for fewer than 2 points or a width of 0 or less.
void stroke_closed_path(const ui::Painter& painter, std::span<const ui::Vec2> points, float width,
                        ui::Color32 color);

// Clockwise on the screen (y downwards), starting at the top-left corner's left end.
[[nodiscard]] std::vector<ui::Vec2> rounded_rect_points(const ui::Rect& rect, float radius);
// The same points on every call with the same arguments, so a card keeps its edge while it moves.
[[nodiscard]] std::vector<ui::Vec2> rough_outline_points(const ui::Rect& rect, float radius, float amplitude,
                                                         std::uint32_t seed);

// Positive angles (degrees) turn clockwise on the screen, about the rectangle's centre.
void paint_rotated_image(const ui::Painter& painter, ui::TextureId texture, const ui::Rect& rect,
                         const ui::Rect& uv, float angle, ui::Color32 tint);

// The standard menu card: shadow, lip and face; flat with a dark outline in high contrast.
void paint_paper_card(const ui::Painter& painter, const ui::Rect& rect, float radius, std::uint32_t seed,
                      const PaperCardLook& look);

}  // namespace zk::menu
