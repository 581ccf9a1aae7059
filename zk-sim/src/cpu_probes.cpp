// The computer player's pixel probes. Internally every coordinate is a 64-bit integer so that steps
// near the edge of the 32-bit range cannot wrap; the public forms saturate their results. Scans over
// rows skip the rows whose ring cannot reach the clip rectangle, so each probe costs at most a few
// ring tests per row of the clip, whatever coordinates and counts it is handed.
#include "zk/sim/cpu_probes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "zk/base/crash.h"

namespace zk::sim {

namespace {

using terrain::BitPlane;

std::int32_t saturate_coordinate(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The ring's pixels in the order they are tested.
constexpr std::int8_t kRing[16][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1},
                                      {2, -1},  {-2, 0},  {2, 0},  {-2, 1}, {2, 1},  {-2, 2},
                                      {-1, 2},  {0, 2},   {1, 2},  {2, 2}};

// A pixel of the per-pixel test: clear outside the clip, at negative coordinates and beyond the
// valid or stored bytes.
bool pixel_set(const BitPlane& p, std::int64_t x, std::int64_t y) noexcept {
  if (x < 0 || y < 0) return false;
  if (x < p.clip_x0 || x >= p.clip_x1 || y < p.clip_y0 || y >= p.clip_y1) return false;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(y), p.stride, &offset)) return false;
  if (__builtin_add_overflow(offset, static_cast<std::uint64_t>(x) / 8, &offset)) return false;
  if (offset >= p.valid_len || offset >= p.data_len) return false;
  return ((p.data[offset] >> (x % 8)) & 1u) != 0;
}

// The byte at (row, byte column) of a direct row read, which must lie inside the plane's data.
std::uint8_t direct_byte(const BitPlane& p, std::int64_t row, std::int64_t column) {
  ZK_CHECK(row >= 0 && column >= 0, "CPU ring rows lie inside the plane data");
  std::uint64_t offset = 0;
  const bool wrapped = __builtin_mul_overflow(static_cast<std::uint64_t>(row), p.stride, &offset) ||
                       __builtin_add_overflow(offset, static_cast<std::uint64_t>(column), &offset);
  ZK_CHECK(!wrapped && offset < p.data_len && p.data != nullptr, "CPU ring rows lie inside the plane data");
  return p.data[offset];
}

// The five pixels x - 2 to x + 2 of `row` as bits 0 to 4 (the window may span two bytes).
std::uint32_t direct_window(const BitPlane& p, std::int64_t row, std::int64_t x) {
  const std::int64_t left = x - 2;
  const std::int64_t first = left / 8;
  const std::int64_t last = (x + 2) / 8;
  std::uint32_t bits = direct_byte(p, row, first);
  if (last != first) bits |= std::uint32_t{direct_byte(p, row, last)} << 8;
  return (bits >> (left % 8)) & 0x1Fu;
}

// The direct row test when every byte of its five rows lies in the plane's data (checked once, at
// the last row): each row is read as two bytes from one pointer. Nothing when that does not hold.
std::optional<bool> ring_rows_in_data(const BitPlane& p, std::int64_t x, std::int64_t y) noexcept {
  if (x < 2 || y < 2 || p.data == nullptr) return std::nullopt;
  const auto column = static_cast<std::uint64_t>(x - 2);
  const std::uint64_t first = column / 8;
  std::uint64_t last = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(y + 2), p.stride, &last) ||
      __builtin_add_overflow(last, first + 1, &last) || last >= p.data_len)
    return std::nullopt;
  const std::uint8_t* top = p.data + static_cast<std::uint64_t>(y - 2) * p.stride + first;
  const auto shift = static_cast<unsigned>(column % 8);
  const auto window = [&](std::uint64_t k) {
    const std::uint8_t* row = top + k * p.stride;
    return ((std::uint32_t{row[0]} | (std::uint32_t{row[1]} << 8)) >> shift) & 0x1Fu;
  };
  if (window(0) != 0 || window(4) != 0) return true;
  return ((window(1) | window(2) | window(3)) & 0x11u) != 0;
}

bool ring_at(const AiTerrainPlane& plane, std::int64_t x, std::int64_t y) {
  const BitPlane& p = plane.plane;
  if (x - 2 >= p.clip_x0 && x + 2 < p.clip_x1 && y - 2 >= p.clip_y0 && y + 2 < p.clip_y1) {
    if (const std::optional<bool> rows = ring_rows_in_data(p, x, y)) return *rows;
    if (direct_window(p, y - 2, x) != 0 || direct_window(p, y + 2, x) != 0) return true;
    for (std::int64_t row = y - 1; row <= y + 1; ++row) {
      if ((direct_window(p, row, x) & 0x11u) != 0) return true;
    }
    return false;
  }
  for (const auto& d : kRing) {
    if (pixel_set(p, x + d[0], y + d[1])) return true;
  }
  return false;
}

// The first row from which a ring can touch the clip, and the last.
std::int64_t first_touchable_row(const BitPlane& p) noexcept {
  return std::int64_t{p.clip_y0} - 2;
}
std::int64_t last_touchable_row(const BitPlane& p) noexcept {
  return std::int64_t{p.clip_y1} + 1;
}

// The first row in [from, to] (inclusive) whose ring at column x touches, or none.
std::optional<std::int64_t> first_touching_row(const AiTerrainPlane& plane, std::int64_t x, std::int64_t from,
                                               std::int64_t to) {
  const std::int64_t start = std::max(from, first_touchable_row(plane.plane));
  const std::int64_t end = std::min(to, last_touchable_row(plane.plane));
  for (std::int64_t row = start; row <= end; ++row) {
    if (ring_at(plane, x, row)) return row;
  }
  return std::nullopt;
}

struct Probe {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t status = 0;
};

Probe ground_probe(const AiTerrainPlane& plane, std::int64_t x, std::int64_t y, std::int64_t dx,
                   std::int64_t steps) {
  const std::int64_t nx = x + dx;
  const std::int64_t n = std::max<std::int64_t>(steps, 0);
  if (ring_at(plane, nx, y)) {
    // Climb out of the ground. Above the touchable rows every ring is clear, so the climb ends by
    // then even for a large count.
    for (std::int64_t i = 1; i <= n; ++i) {
      if (!ring_at(plane, nx, y - i)) return Probe{nx, y - i, 1};
    }
    return Probe{x, y, 0};
  }
  if (const auto row = first_touching_row(plane, nx, y + 1, y + n)) return Probe{nx, *row - 1, 1};
  // No footing in reach: measure the free rows below the start down to the bottom of the world
  // (the rows within reach are known to be free).
  const std::int64_t height = plane.height;
  if (const auto row = first_touching_row(plane, nx, y + n + 1, height)) return Probe{nx, y, -(*row - y)};
  // Passing the bottom reports height - y + 1 free rows; a start at or below the bottom still
  // reports a drop (never a wall or footing).
  return Probe{nx, y, -std::max<std::int64_t>(height - y + 2, 1)};
}

}  // namespace

bool ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y) {
  return ring_at(plane, x, y);
}

GroundStep ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y, std::int32_t dx,
                           std::int32_t steps) {
  const Probe p = ground_probe(plane, x, y, dx, steps);
  return GroundStep{saturate_coordinate(p.x), saturate_coordinate(p.y), saturate_coordinate(p.status)};
}

base::Fixed drop_danger(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y, std::int32_t direction) {
  const std::int64_t height = plane.height;
  const auto ground = first_touching_row(plane, x, std::int64_t{y} + 1, std::max<std::int64_t>(y, height));
  if (!ground) return kDropDangerNoGround;
  std::int64_t cx = x;
  std::int64_t cy = *ground - 1;
  std::int32_t value = kDropDangerNoGround.raw();
  for (std::int32_t step = 0; step < kDropWalkSteps; ++step, value -= kDropDangerStep) {
    const Probe next = ground_probe(plane, cx, cy, direction, kDropProbeRows);
    if (next.status == 0) return base::Fixed::from_raw(0);
    cx = next.x;
    if (next.status > 0) {
      cy = next.y;
      continue;
    }
    // The landing after the drop: the starting row plus the free rows measured.
    const std::int64_t landing = next.y + (-next.status - 1);
    if (landing >= height) return base::Fixed::from_raw(value);
    cy = landing;
  }
  return kDropDangerSafe;
}

}  // namespace zk::sim
