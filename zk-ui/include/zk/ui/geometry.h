// The plain value types of the UI: points and rectangles in points (32-bit floats), packed colours
// and strokes, and the alignment byte.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zk::ui {

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
  friend bool operator==(const Vec2&, const Vec2&) = default;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
};

// (min x, min y, max x, max y).
struct Rect {
  Vec2 min{};
  Vec2 max{};
  friend bool operator==(const Rect&, const Rect&) = default;

  [[nodiscard]] static constexpr Rect from_min_size(Vec2 min, Vec2 size) {
    return {min, {min.x + size.x, min.y + size.y}};
  }
  [[nodiscard]] float width() const { return max.x - min.x; }
  [[nodiscard]] float height() const { return max.y - min.y; }
  [[nodiscard]] Vec2 center() const { return {(min.x + max.x) * 0.5F, (min.y + max.y) * 0.5F}; }
  // Inclusive on every edge.
  [[nodiscard]] bool contains(Vec2 p) const {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
  }
  // The overlap of two rectangles; it may be inverted when they do not meet.
  [[nodiscard]] Rect intersect(const Rect& other) const {
    return {{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
            {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
  }
};

// The rectangle with each max coordinate raised to at least its min; a NaN max keeps its value.
[[nodiscard]] inline Rect rect_never_inverted(Rect r) {
  if (r.max.x < r.min.x) r.max.x = r.min.x;
  if (r.max.y < r.min.y) r.max.y = r.min.y;
  return r;
}

// Red in the lowest byte, alpha in the highest: 0xff808080 is opaque grey.
struct Color32 {
  std::uint32_t packed = 0;
  friend bool operator==(const Color32&, const Color32&) = default;

  [[nodiscard]] static constexpr Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                              std::uint8_t a) {
    return {static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
            static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(a) << 24};
  }
  [[nodiscard]] constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(packed); }
  [[nodiscard]] constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(packed >> 8); }
  [[nodiscard]] constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(packed >> 16); }
  [[nodiscard]] constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(packed >> 24); }
};

inline constexpr Color32 kTransparent{0};

struct Stroke {
  float width = 0.0F;
  Color32 color{};
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// The alignment byte of scrolling and text: 0 Min, 1 Center, 2 Max; 255 stands for none.
enum class Align : std::uint8_t { Min = 0, Center = 1, Max = 2 };
inline constexpr std::uint8_t kAlignNone = 255;

}  // namespace zk::ui
