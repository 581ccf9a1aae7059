// The frame's GPU draws. Pixel centres lie half a pixel inside the whole-pixel edges of a scissor,
// so a triangle that stays within a quarter pixel of the scissor covers no pixel outside it, and
// one that stays a quarter pixel beyond it covers no pixel inside it: both decisions give exactly
// the pixels that the scissor test would. A side of the scissor on the screen's edge cuts nothing
// that the viewport would not cut already, so it counts as open.
#include "gpu_batches.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <variant>

namespace zk::render {
namespace {

constexpr float kMargin = 0.25F;  // pixels
constexpr float kOpen = std::numeric_limits<float>::infinity();

// Scissor edges in points, with the screen's edges open.
struct Bounds {
  float x0, y0, x1, y1;
};

enum class Place : std::uint8_t { Inside, Outside, Cut, Unknown };

class Writer {
 public:
  Writer(std::vector<std::uint8_t>& bytes, const ScreenDescriptor& screen)
      : bytes_(bytes),
        width_(static_cast<float>(screen.width) / screen.pixels_per_point),
        height_(static_cast<float>(screen.height) / screen.pixels_per_point) {}

  [[nodiscard]] std::uint32_t count() const { return count_; }
  void rewind(std::uint32_t to) { count_ = to; }

  // Makes room for `n` more vertices. The staging bytes only grow: a steady frame writes into what
  // the last one left, without clearing or reallocating them.
  void reserve(std::size_t n) {
    const std::size_t need = (static_cast<std::size_t>(count_) + n) * kGpuVertexBytes;
    if (bytes_.size() < need) bytes_.resize(std::max(bytes_.size() * 2, need));
  }

  // Only after `reserve`. The uv floats and the colour's packed bytes (red first on this
  // little-endian machine) are the GPU vertex's as they stand.
  void put(const ui::Vertex& v) { put_all(std::span(&v, 1)); }
  void put_all(std::span<const ui::Vertex> vertices) {
    static_assert(std::endian::native == std::endian::little);
    std::uint8_t* out = bytes_.data() + static_cast<std::size_t>(count_) * kGpuVertexBytes;
    for (const ui::Vertex& v : vertices) {
      const float position[2] = {v.pos.x / width_ * 2.0F - 1.0F, 1.0F - v.pos.y / height_ * 2.0F};
      std::memcpy(out, position, 8);
      std::memcpy(out + 8, &v.uv, 8);
      std::memcpy(out + 16, &v.color, 4);
      out += kGpuVertexBytes;
    }
    count_ += static_cast<std::uint32_t>(vertices.size());
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  float width_;
  float height_;
  std::uint32_t count_ = 0;
};

Place place_of(const ui::Vertex* t, const Bounds& b, float p) {
  const float x0 = std::min({t[0].pos.x, t[1].pos.x, t[2].pos.x});
  const float x1 = std::max({t[0].pos.x, t[1].pos.x, t[2].pos.x});
  const float y0 = std::min({t[0].pos.y, t[1].pos.y, t[2].pos.y});
  const float y1 = std::max({t[0].pos.y, t[1].pos.y, t[2].pos.y});
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
    return Place::Unknown;
  const float m = kMargin / p;
  if (x1 <= b.x0 + m || x0 >= b.x1 - m || y1 <= b.y0 + m || y0 >= b.y1 - m) return Place::Outside;
  if (x0 >= b.x0 - m && x1 <= b.x1 + m && y0 >= b.y0 - m && y1 <= b.y1 + m) return Place::Inside;
  return Place::Cut;
}

ui::Vertex mix(const ui::Vertex& a, const ui::Vertex& b, float t) {
  return {{a.pos.x + t * (b.pos.x - a.pos.x), a.pos.y + t * (b.pos.y - a.pos.y)},
          {a.uv.x + t * (b.uv.x - a.uv.x), a.uv.y + t * (b.uv.y - a.uv.y)},
          a.color};
}

// One side of the scissor cut from a convex polygon (Sutherland and Hodgman). `inside` tells
// whether a vertex is on the kept side and `cross` where an edge meets the side.
template <typename Inside, typename Cross>
std::size_t cut(const ui::Vertex* in, std::size_t n, ui::Vertex* out, Inside inside, Cross cross) {
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ui::Vertex& a = in[i];
    const ui::Vertex& b = in[(i + 1) % n];
    const bool ia = inside(a);
    const bool ib = inside(b);
    if (ia) out[m++] = a;
    if (ia != ib) out[m++] = mix(a, b, cross(a, b));
  }
  return m;
}

// The part of a one-coloured triangle within the bounds, as a fan. The edges along the triangle's
// own sides keep their constant coordinate exactly, since each new vertex lies on one of them.
void cut_triangle(const ui::Vertex* t, const Bounds& b, Writer& writer) {
  std::array<ui::Vertex, 8> one{t[0], t[1], t[2]};
  std::array<ui::Vertex, 8> two{};
  std::size_t n = 3;
  if (b.x0 != -kOpen) {
    n = cut(
        one.data(), n, two.data(), [&](const ui::Vertex& v) { return v.pos.x >= b.x0; },
        [&](const ui::Vertex& u, const ui::Vertex& v) { return (b.x0 - u.pos.x) / (v.pos.x - u.pos.x); });
    std::swap(one, two);
  }
  if (b.x1 != kOpen) {
    n = cut(
        one.data(), n, two.data(), [&](const ui::Vertex& v) { return v.pos.x <= b.x1; },
        [&](const ui::Vertex& u, const ui::Vertex& v) { return (b.x1 - u.pos.x) / (v.pos.x - u.pos.x); });
    std::swap(one, two);
  }
  if (b.y0 != -kOpen) {
    n = cut(
        one.data(), n, two.data(), [&](const ui::Vertex& v) { return v.pos.y >= b.y0; },
        [&](const ui::Vertex& u, const ui::Vertex& v) { return (b.y0 - u.pos.y) / (v.pos.y - u.pos.y); });
    std::swap(one, two);
  }
  if (b.y1 != kOpen) {
    n = cut(
        one.data(), n, two.data(), [&](const ui::Vertex& v) { return v.pos.y <= b.y1; },
        [&](const ui::Vertex& u, const ui::Vertex& v) { return (b.y1 - u.pos.y) / (v.pos.y - u.pos.y); });
    std::swap(one, two);
  }
  writer.reserve(3 * n);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    writer.put(one[0]);
    writer.put(one[i]);
    writer.put(one[i + 1]);
  }
}

// Whether the vertices map the texture onto the pixels at its own size and at whole pixels: pixel
// x minus texel x (and the same for y) is one whole number at every vertex, which for triangles
// fixes the map to a translation.
bool texel_exact(std::span<const ui::Vertex> vertices, float p, std::array<std::uint32_t, 2> size) {
  constexpr float kTolerance = 1e-3F;
  if (vertices.empty()) return false;
  const auto offset = [&](const ui::Vertex& v) {
    return ui::Vec2{v.pos.x * p - v.uv.x * static_cast<float>(size[0]),
                    v.pos.y * p - v.uv.y * static_cast<float>(size[1])};
  };
  const ui::Vec2 first = offset(vertices.front());
  const ui::Vec2 whole{std::round(first.x), std::round(first.y)};
  if (!std::isfinite(whole.x) || !std::isfinite(whole.y)) return false;
  return std::ranges::all_of(vertices, [&](const ui::Vertex& v) {
    const ui::Vec2 o = offset(v);
    return std::fabs(o.x - whole.x) <= kTolerance && std::fabs(o.y - whole.y) <= kTolerance;
  });
}

bool all_finite(std::span<const ui::Vertex> vertices) {
  bool finite = true;
  for (const ui::Vertex& v : vertices) finite = finite && std::isfinite(v.pos.x) && std::isfinite(v.pos.y);
  return finite;
}

bool one_colour(const ui::Vertex* t) {
  return t[0].color == t[1].color && t[0].color == t[2].color;
}

// Whether every whole triangle of the vertices has one colour.
bool one_colour_triangles(std::span<const ui::Vertex> vertices) {
  bool one = true;
  for (std::size_t v = 0; v + 3 <= vertices.size(); v += 3) one &= one_colour(vertices.data() + v);
  return one;
}

// The recently kept vertices that a new one is compared with, by a hash of its bytes.
constexpr std::size_t kShareSlots = 1024;

// A GPU vertex's 20 bytes as three words, for comparing and moving it whole.
struct VertexWords {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::uint32_t c = 0;
};

VertexWords load_vertex(const std::uint8_t* v) {
  VertexWords w;
  std::memcpy(&w.a, v, 8);
  std::memcpy(&w.b, v + 8, 8);
  std::memcpy(&w.c, v + 16, 4);
  return w;
}

void store_vertex(std::uint8_t* v, const VertexWords& w) {
  std::memcpy(v, &w.a, 8);
  std::memcpy(v + 8, &w.b, 8);
  std::memcpy(v + 16, &w.c, 4);
}

}  // namespace

std::size_t share_gpu_vertices(std::vector<std::uint8_t>& bytes, std::size_t count,
                               std::vector<std::uint32_t>& indices) {
  count = std::min(count, bytes.size() / kGpuVertexBytes);
  indices.resize(count);
  // A slot names a kept vertex; the largest value is an empty slot.
  std::array<std::uint32_t, kShareSlots> slots;
  slots.fill(std::numeric_limits<std::uint32_t>::max());
  std::uint32_t kept = 0;
  std::uint8_t* data = bytes.data();
  for (std::size_t i = 0; i < count; ++i) {
    const VertexWords v = load_vertex(data + i * kGpuVertexBytes);
    std::uint64_t h =
        (v.a * 0x9E3779B97F4A7C15ULL) ^ (v.b * 0xC2B2AE3D27D4EB4FULL) ^ (v.c * 0x165667B19E3779F9ULL);
    h ^= h >> 29;
    std::uint32_t& slot = slots[h % kShareSlots];
    if (slot < kept) {
      const VertexWords k = load_vertex(data + std::size_t{slot} * kGpuVertexBytes);
      if (k.a == v.a && k.b == v.b && k.c == v.c) {
        indices[i] = slot;
        continue;
      }
    }
    // The kept vertices never pass the one being read, so nothing unread is overwritten.
    store_vertex(data + std::size_t{kept} * kGpuVertexBytes, v);
    slot = kept;
    indices[i] = kept++;
  }
  return kept;
}

std::size_t build_gpu_draws(const DrawList& list, const ScreenDescriptor& screen,
                            std::vector<std::uint8_t>& bytes, std::vector<GpuDraw>& draws,
                            const LinearTextureSize& linear_size) {
  draws.clear();
  Writer writer(bytes, screen);
  const float p = screen.pixels_per_point;
  for (const DrawCommand& command : list.commands) {
    const Scissor& s = command.scissor;
    const Bounds bounds{s.x == 0 ? -kOpen : static_cast<float>(s.x) / p,
                        s.y == 0 ? -kOpen : static_cast<float>(s.y) / p,
                        s.x + s.width >= screen.width ? kOpen : static_cast<float>(s.x + s.width) / p,
                        s.y + s.height >= screen.height ? kOpen : static_cast<float>(s.y + s.height) / p};
    const bool untextured = std::holds_alternative<WhiteTexture>(command.texture);
    const std::uint32_t start = writer.count();
    const std::uint32_t end =
        std::min<std::uint32_t>(command.end, static_cast<std::uint32_t>(list.vertices.size()));
    const std::uint32_t whole = command.first + (end - std::min(end, command.first)) / 3 * 3;
    bool scissored = false;
    writer.reserve(end - std::min(end, command.first));
    const auto run = command.first < whole
                         ? std::span(list.vertices).subspan(command.first, whole - command.first)
                         : std::span<const ui::Vertex>{};
    const bool open = bounds.x0 == -kOpen && bounds.y0 == -kOpen && bounds.x1 == kOpen && bounds.y1 == kOpen;
    if (open && all_finite(run)) {
      // A scissor that is the whole screen cuts nothing: every finite triangle lies inside it.
      writer.put_all(run);
    } else {
      for (std::size_t v = 0; v < run.size(); v += 3) {
        const ui::Vertex* t = run.data() + v;
        const Place place = place_of(t, bounds, p);
        if (place == Place::Inside) {
          writer.put_all(run.subspan(v, 3));
        } else if (place == Place::Cut && untextured && one_colour(t)) {
          cut_triangle(t, bounds, writer);
        } else if (place != Place::Outside) {
          scissored = true;
          break;
        }
      }
    }
    if (scissored || whole != end) {
      // A textured or shaded triangle that the scissor cuts keeps the scissor: cutting it would
      // move its texture coordinates and colours by rounding.
      scissored = true;
      writer.rewind(start);
      writer.reserve(end - std::min(end, command.first));
      for (std::uint32_t v = command.first; v < end; ++v) writer.put(list.vertices[v]);
    }
    const std::uint32_t stop = writer.count();
    if (stop == start) continue;
    const std::optional<Scissor> scissor = scissored ? std::optional<Scissor>(s) : std::nullopt;
    bool exact = false;
    if (!untextured && linear_size) {
      if (const auto size = linear_size(command.texture)) {
        exact = texel_exact(std::span(list.vertices).subspan(command.first, end - command.first), p, *size);
      }
    }
    // The cut triangles keep the colour of the one they were cut from.
    const bool flat = untextured && one_colour_triangles(run);
    if (!draws.empty() && draws.back().end == start && draws.back().texture == command.texture &&
        draws.back().scissor == scissor && draws.back().texel_exact == exact &&
        draws.back().one_colour == flat) {
      draws.back().end = stop;
    } else {
      draws.push_back({command.texture, start, stop, scissor, exact, flat});
    }
  }
  return writer.count();
}

}  // namespace zk::render
