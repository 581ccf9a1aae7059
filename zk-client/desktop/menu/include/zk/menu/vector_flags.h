// The nations' flags: the built-in vector drawings of nations 1 to 49, each a short list of shapes
// in fractions of the flag's rectangle, and the picture a nation code shows in the menu (the first
// cell of one artwork strip, a vector flag, or a cell of a second strip).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu {

enum class FlagShapeKind : std::uint8_t {
  Fill = 0,
  HorizontalBands = 1,
  VerticalBands = 2,
  AlternatingStripes = 3,
  Block = 4,
  Polygon = 5,
  Bar = 6,
  Disc = 7,
  Star = 8,
  Emblem = 9,
  Inset = 10,
  PetalRing = 11,
  Chequer = 12,
  StarField = 13,
};

struct FlagPoint {
  float x = 0.0F;
  float y = 0.0F;
};

// One drawing operation. Positions are fractions of the flag rectangle, lengths fractions of its
// height. `box` holds fx0, fy0, fx1, fy1 (a Bar's end points; a Disc's, Star's, Emblem's or
// PetalRing's centre in the first two), `size` the radius, width or scale and `ratio` a Star's inner
// ratio; `count` and `count2` the counts of stripes, points, columns and rows or star rows.
struct FlagShape {
  FlagShapeKind kind = FlagShapeKind::Fill;
  ui::Color32 colour{};
  ui::Color32 second{};
  std::array<float, 4> box{};
  float size = 0.0F;
  float ratio = 0.0F;
  std::uint8_t count = 0;
  std::uint8_t count2 = 0;
  std::span<const ui::Color32> colours{};
  std::span<const FlagPoint> points{};
  std::span<const FlagShape> inner{};
};

inline constexpr std::uint8_t kFirstVectorNation = 1;
inline constexpr std::uint8_t kLastVectorNation = 49;
inline constexpr std::size_t kNationCount = 50;

// The shapes of a nation's flag; empty outside 1 to 49.
[[nodiscard]] std::span<const FlagShape> nation_flag_shapes(std::uint8_t nation);

// Paints the shapes into the rectangle; nothing for an empty list.
void paint_vector_flag(const ui::Painter& painter, const ui::Rect& rect, std::span<const FlagShape> shapes);

// A cell of an artwork strip: its texture with the cell's u range.
struct FlagStripCell {
  ui::TextureId texture{};
  ui::Rect uv{};
};
using NationFlagArt = std::variant<FlagStripCell, std::span<const FlagShape>>;

// Nation 0 is the first of 30 cells of the art "394", 1 to 49 are vector flags, 50 and 51 the last
// two of the 22 cells of "395". Nations above 51 have no picture: the strip holds none for them.
[[nodiscard]] std::optional<NationFlagArt> nation_flag_art(const MenuArtTextures* art, std::uint8_t nation);

// Paints a nation's picture into the rectangle: a strip cell with a white tint, a vector flag as
// its shapes.
void paint_nation_flag(const ui::Painter& painter, const ui::Rect& rect, const NationFlagArt& art);

}  // namespace zk::menu
