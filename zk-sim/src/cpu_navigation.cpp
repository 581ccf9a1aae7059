// The computer players' route search, route records, crate-point search and route following.
//
// The exploration is a depth-first walk over standing points. Its recursion depth is bounded by the
// path: every nested node holds at least one more path step than its caller, and no node is explored
// with 256 steps, so at most 256 nodes (and the jump arcs between them) are ever on the stack.
#include "zk/sim/cpu_navigation.h"

#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {
namespace {
// File-local helpers live in their own namespace so that they cannot meet the helpers of other
// files batched into the same translation unit.
namespace cpu_nav {

constexpr std::int32_t kPixel = (1.0_fx).raw();
constexpr std::int32_t kLevelTolerance = (4.0_fx).raw();
constexpr std::int32_t kLandingStepLimit = 0x7FFFF;  // 7.999 pixels in one arc step
constexpr std::int32_t kFootingReach = 8;            // pixels probed below and above a footing step
constexpr std::int32_t kWaterGuardMargin = 16;       // pixels above the water guard
constexpr std::uint32_t kRecordEvery = 15;           // nodes_since_record reaching this records
constexpr std::uint32_t kHazardEvery = 3;            // hazard_countdown reaching this tests
constexpr std::uint32_t kHazardBacktrack = 8;
constexpr std::uint32_t kWallBacktrack = 16;
constexpr std::size_t kRouteMaxKeptSteps = kRouteMaxPoints - 1;
constexpr std::int32_t kCompactDistance = 15;      // a step farther than this from the last kept one stays
constexpr std::uint64_t kCrateBudgetReserve = 16;  // bytes of the 1,024-byte buffer a crate route leaves
constexpr std::uint32_t kStallLimit = 51;
constexpr std::int32_t kFollowLostDistance = 32;
constexpr std::int32_t kFollowReachDistance = 5;
constexpr std::int32_t kWalkReachSlack = 3;

// The launch speed of every jump: 4.5 pixels per tick, as 9 / 2.
constexpr std::int64_t kJumpSpeedNumerator = 9;
constexpr std::int64_t kJumpSpeedDenominator = 2;

constexpr std::int32_t whole(std::int32_t v) noexcept {
  return v >> 16;
}

constexpr std::int64_t floor_div(std::int64_t n, std::int64_t d) noexcept {
  const std::int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// ---------------------------------------------------------------------------------------------
// Route compaction, shared by both record forms.

// The steps of `path` that a compacted route keeps: the first, then every step more than 15 pixels
// (Manhattan) from the last kept one or whose kind differs from the step before it. Counts at most
// `limit` + 1 kept steps (one more than the limit means: too long).
template <class Keep>
std::size_t compact_path(std::span<const PathStep> path, std::size_t limit, Keep&& keep) {
  if (path.empty()) return 0;
  std::size_t kept = 1;
  keep(path[0]);
  PathStep last = path[0];
  for (std::size_t i = 1; i < path.size(); ++i) {
    const PathStep& step = path[i];
    const std::int32_t distance = std::abs(step.x - last.x) + std::abs(step.y - last.y);
    if (distance <= kCompactDistance && step.kind == path[i - 1].kind) continue;
    if (kept == limit) return limit + 1;
    keep(step);
    last = step;
    ++kept;
  }
  return kept;
}

void put_point(std::uint8_t* out, const PathStep& step) noexcept {
  const auto x = static_cast<std::uint16_t>(step.x);
  const auto y = static_cast<std::uint16_t>(step.y);
  out[0] = static_cast<std::uint8_t>(x & 0xFF);
  out[1] = static_cast<std::uint8_t>(x >> 8);
  out[2] = static_cast<std::uint8_t>(y & 0xFF);
  out[3] = static_cast<std::uint8_t>(y >> 8);
  out[4] = static_cast<std::uint8_t>(step.kind);
}

template <class Rec>
std::span<const PathStep> current_path(const Rec& record) {
  ZK_CHECK(record.path_length <= kPathCapacity, "navigation path length within the path capacity");
  return {record.path.data(), static_cast<std::size_t>(record.path_length)};
}

// ---------------------------------------------------------------------------------------------
// The two forms of the exploration differ in what they record, when they are full, how a jump's
// direction is found and how many arc steps a jump takes.

bool search_full(const NavigationRecord& record) noexcept {
  return record.route_count >= kRouteTableCapacity || record.pool_used >= kRoutePoolBytes;
}
bool search_full(const CratePointRecord& record) noexcept {
  return record.point_count >= kCratePointCapacity || record.budget_used >= kRoutePoolBytes;
}

void record_end(NavigationRecord& record, std::int32_t x, std::int32_t y) noexcept {
  record_navigation_route(record, x, y);
}

void record_end(CratePointRecord& record, std::int32_t x, std::int32_t y) noexcept {
  record_crate_point(record, x, y);
}

}  // namespace cpu_nav
}  // namespace

// A crate point costs what its route would have taken in the pool, but only the end is kept.
void record_crate_point(CratePointRecord& record, std::int32_t x, std::int32_t y) noexcept {
  using namespace cpu_nav;
  if (record.point_count >= kCratePointCapacity) return;
  constexpr std::size_t kMaxKept = (kRouteBufferBytes - kCrateBudgetReserve) / kRoutePointBytes - 1;
  const std::size_t kept = compact_path(current_path(record), kMaxKept, [](const PathStep&) {});
  if (kept > kMaxKept) return;
  const std::uint64_t cost = (kept + 1) * kRoutePointBytes;
  if (record.budget_used + cost > kRoutePoolBytes) {
    record.budget_used = kRoutePoolBytes;
    return;
  }
  record.budget_used += cost;
  record.points[record.point_count++] =
      NavPoint{static_cast<std::int16_t>(whole(x)), static_cast<std::int16_t>(whole(y))};
}

namespace {
namespace cpu_nav {

std::expected<FixedPair, base::TextError> jump_unit(const NavigationRecord&, BinaryAngle angle) {
  return jump_direction(angle);
}

// The crate-point search takes the series' unit vector of the same elevations: angle_direction gives
// (sin a, -cos a) with a measured from straight up, so the horizontal part of an elevation a is
// cos a and the vertical part sin a.
std::expected<FixedPair, base::TextError> jump_unit(const CratePointRecord&, BinaryAngle angle) {
  const FixedPair d = angle_direction(angle);
  return FixedPair{-d.y, d.x};
}

constexpr int arc_steps(const NavigationRecord&) noexcept {
  return 63;
}
constexpr int arc_steps(const CratePointRecord&) noexcept {
  return 64;
}

// ---------------------------------------------------------------------------------------------
// The exploration.

// A visited point as one 32-bit word: the whole-pixel coordinates cut to 16 bits each, as the
// visited list keeps them.
constexpr std::uint32_t point_word(std::int16_t x, std::int16_t y) noexcept {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

// A hash index over a record's visited list, kept beside it for the length of one search so that
// the question "visited already?" costs a few reads instead of a pass over up to 4,096 points. It
// holds positions in the list (plus one; zero is an empty slot) and compares the list's own points,
// so its answers are exactly those of a pass over the list. Every point the search appends to the
// list is added to the index at once.
class VisitedIndex {
 public:
  template <class Rec>
  explicit VisitedIndex(const Rec& record) noexcept : points_(record.visited.data()) {
    ZK_CHECK(record.visited_count <= kVisitedCapacity, "navigation visited count within capacity");
    for (std::size_t i = 0; i < record.visited_count; ++i) add(i);
  }

  [[nodiscard]] bool contains(std::uint32_t word) const noexcept {
    for (std::size_t s = slot_of(word);; s = (s + 1) & (kSlots - 1)) {
      const std::uint16_t entry = slots_[s];
      if (entry == 0) return false;
      const NavPoint& p = points_[entry - 1];
      if (point_word(p.x, p.y) == word) return true;
    }
  }

  // Adds list position `i`, whose point the caller has just stored.
  void add(std::size_t i) noexcept {
    const NavPoint& p = points_[i];
    std::size_t s = slot_of(point_word(p.x, p.y));
    while (slots_[s] != 0) s = (s + 1) & (kSlots - 1);
    slots_[s] = static_cast<std::uint16_t>(i + 1);
  }

 private:
  // Twice the list's capacity, so that the table is never more than half full and every probe
  // sequence ends on an empty slot.
  static constexpr std::size_t kSlots = 2 * kVisitedCapacity;
  static_assert((kSlots & (kSlots - 1)) == 0 && kVisitedCapacity < 65'535);

  static std::size_t slot_of(std::uint32_t word) noexcept {
    return static_cast<std::size_t>((word * 0x9E37'79B1u) >> 19) & (kSlots - 1);
  }

  const NavPoint* points_;
  std::array<std::uint16_t, kSlots> slots_{};
};

bool is_visited(const VisitedIndex& seen, std::int32_t x, std::int32_t y) noexcept {
  return seen.contains(point_word(static_cast<std::int16_t>(whole(x)), static_cast<std::int16_t>(whole(y))));
}

template <class Rec>
void push_step(Rec& record, std::int32_t x, std::int32_t y, std::int32_t kind) {
  ZK_CHECK(record.path_length < kPathCapacity, "navigation path within its 257 steps");
  record.path[record.path_length++] =
      PathStep{static_cast<std::int16_t>(whole(x)), static_cast<std::int16_t>(whole(y)),
               static_cast<std::int8_t>(kind)};
}

template <class Rec>
void pop_step(Rec& record) {
  ZK_CHECK(record.path_length > 0, "navigation path step to remove");
  --record.path_length;
}

// Advances hazard_countdown; true on every fourth call (the countdown was 3 and is reset).
template <class Rec>
bool hazard_check_due(Rec& record) noexcept {
  if (record.hazard_countdown == kHazardEvery) {
    record.hazard_countdown = 0;
    return true;
  }
  ++record.hazard_countdown;
  return false;
}

template <class Rec>
std::expected<void, base::TextError> explore(Rec& record, VisitedIndex& seen, const NavigationWorld& world,
                                             std::int32_t x, std::int32_t y, std::int32_t d,
                                             ExploreEntry entry);

template <class Rec>
std::expected<bool, base::TextError> jump_arc(Rec& record, VisitedIndex& seen, const NavigationWorld& world,
                                              std::int32_t x0, std::int32_t y0, std::int32_t vx,
                                              std::int32_t vy, std::int32_t d) {
  NavigationProbe& probe = world.probe;
  std::int64_t prev_x = x0;
  std::int64_t prev_y = y0;
  const int steps = arc_steps(record);
  for (std::int64_t k = 1; k <= steps; ++k) {
    const std::int64_t fall = (static_cast<std::int64_t>(world.gravity) * k * (k + 1)) / 2;
    const auto xk = static_cast<std::int32_t>(x0 + k * vx);
    const auto yk = static_cast<std::int32_t>(y0 + k * vy + fall);
    if (whole(xk) != (static_cast<std::int32_t>(prev_x) >> 16) ||
        whole(yk) != (static_cast<std::int32_t>(prev_y) >> 16)) {
      auto hit = probe.blocked(xk, yk);
      if (!hit) return std::unexpected(std::move(hit).error());
      if (*hit) return false;
    }
    const std::int64_t dy = static_cast<std::int64_t>(yk) - prev_y;
    prev_x = xk;
    prev_y = yk;
    if (dy < kPixel) continue;
    if (dy > kLandingStepLimit) return false;
    auto below = probe.blocked(xk, yk + 2 * kPixel);
    if (!below) return std::unexpected(std::move(below).error());
    if (!*below) continue;
    // Each probe is followed by the one-pixel step down, the blocked one included, so the landing
    // is the point just above the first blocked probe: a point the tumbet stands on.
    std::int32_t land_y = yk - kPixel;
    for (bool ground = false; !ground;) {
      auto hit = probe.blocked(xk, land_y + 2 * kPixel);
      if (!hit) return std::unexpected(std::move(hit).error());
      ground = *hit;
      land_y += kPixel;
    }
    if (is_visited(seen, xk, land_y)) return false;
    if (near_hazard(world.bodies, xk, land_y)) {
      if (record.hazard_latch == 0) return false;
    } else {
      record.hazard_latch = 0;
    }
    auto level = check_level_ground(probe, xk, land_y);
    if (!level) return std::unexpected(std::move(level).error());
    if (!*level) return false;
    if (auto r = explore(record, seen, world, xk, land_y, d, ExploreEntry::Fresh); !r)
      return std::unexpected(std::move(r).error());
    if (auto r = explore(record, seen, world, xk, land_y, -d, ExploreEntry::Again); !r)
      return std::unexpected(std::move(r).error());
    return true;
  }
  return false;
}

// Step 11 of a node: counts the node back from an obstacle and, l nodes back, tries the four jumps
// from the node's footing target (tx, ty).
template <class Rec>
std::expected<void, base::TextError> try_jumps(Rec& record, VisitedIndex& seen, const NavigationWorld& world,
                                               std::int32_t tx, std::int32_t ty, std::int32_t d) {
  const std::uint32_t l = record.backtrack_depth;
  ++record.backtrack_count;
  if (record.backtrack_count < l) return {};
  auto level = check_level_ground(world.probe, tx, ty);
  if (!level) return std::unexpected(std::move(level).error());
  if (!*level) return {};
  struct Jump {
    BinaryAngle angle;
    std::int32_t direction;
    std::int32_t kind;
  };
  const Jump jumps[4] = {{kJumpAngle60, d, kPathJump60 * d},
                         {kJumpAngle80, d, kPathJump80 * d},
                         {kJumpAngle60, -d, -kPathJump60 * d},
                         {kJumpAngle80, -d, -kPathJump80 * d}};
  for (const Jump& jump : jumps) {
    push_step(record, tx, ty, jump.kind);
    record.backtrack_depth = 0;
    record.backtrack_count = 0;
    auto unit = jump_unit(record, jump.angle);
    if (!unit) return std::unexpected(std::move(unit).error());
    const auto vx = static_cast<std::int32_t>(
        jump.direction * floor_div(std::int64_t{unit->x} * kJumpSpeedNumerator, kJumpSpeedDenominator));
    const auto vy = static_cast<std::int32_t>(
        -floor_div(std::int64_t{unit->y} * kJumpSpeedNumerator, kJumpSpeedDenominator));
    auto arc = jump_arc(record, seen, world, tx, ty, vx, vy, jump.direction);
    if (!arc) return std::unexpected(std::move(arc).error());
    pop_step(record);
  }
  record.backtrack_count = 0;
  return {};
}

// `entry` Again: the point was explored just now in the other direction; its own visited mark does
// not stop it and is not added twice.
template <class Rec>
std::expected<void, base::TextError> explore(Rec& record, VisitedIndex& seen, const NavigationWorld& world,
                                             std::int32_t x, std::int32_t y, std::int32_t d,
                                             ExploreEntry entry) {
  NavigationProbe& probe = world.probe;
  record.backtrack_count = 0;
  if (search_full(record) || whole(y) >= world.water_guard_y - kWaterGuardMargin) return {};
  {
    auto standing = probe.blocked(x, y + kPixel);
    if (!standing) return std::unexpected(std::move(standing).error());
    if (!*standing) return {};
  }
  const bool again = entry == ExploreEntry::Again && is_visited(seen, x, y);
  if (record.visited_count >= kVisitedCapacity || record.path_length >= kPathLimit ||
      (!again && is_visited(seen, x, y)))
    return {};
  if (record.nodes_since_record == kRecordEvery) {
    record.nodes_since_record = 0;
    record_end(record, x, y);
  } else {
    ++record.nodes_since_record;
  }
  if (!again) {
    record.visited[record.visited_count] =
        NavPoint{static_cast<std::int16_t>(whole(x)), static_cast<std::int16_t>(whole(y))};
    seen.add(record.visited_count++);
  }
  push_step(record, x, y, d);

  auto footing = ai_find_footing(probe, x, y, d * kPixel);
  if (!footing) return std::unexpected(std::move(footing).error());
  const std::int32_t tx = footing->x;
  const std::int32_t ty = footing->y;

  switch (footing->status) {
    case FootingStatus::Moved: {
      record.backtrack_depth = 0;
      if (hazard_check_due(record)) {
        if (!near_hazard(world.bodies, tx, ty)) {
          record.hazard_latch = 0;
        } else if (record.hazard_latch == 0) {
          record.backtrack_depth = kHazardBacktrack;
          pop_step(record);
          return try_jumps(record, seen, world, tx, ty, d);
        }
      }
      if (auto r = explore(record, seen, world, tx, ty, d, ExploreEntry::Fresh); !r) return r;
      pop_step(record);
      if (record.backtrack_depth == 0) return {};
      return try_jumps(record, seen, world, tx, ty, d);
    }
    case FootingStatus::NoGround: {
      for (std::int32_t i = 0; i < world.max_drop; ++i) {
        const std::int32_t probe_y = ty + (i + 1) * kPixel;
        auto hit = probe.blocked(tx, probe_y);
        if (!hit) return std::unexpected(std::move(hit).error());
        if (*hit) {
          const std::int32_t land_y = ty + i * kPixel;
          if (is_visited(seen, tx, land_y)) {
            pop_step(record);
            return {};
          }
          push_step(record, tx, ty, kPathDrop);
          record.backtrack_depth = 0;
          if (auto r = explore(record, seen, world, tx, land_y, d, ExploreEntry::Fresh); !r) return r;
          if (auto r = explore(record, seen, world, tx, land_y, -d, ExploreEntry::Again); !r) return r;
          pop_step(record);
          pop_step(record);
          return {};
        }
        if (hazard_check_due(record)) {
          if (!near_hazard(world.bodies, tx, probe_y)) {
            record.hazard_latch = 0;
          } else if (record.hazard_latch == 0) {
            break;  // the drop is given up
          }
        }
      }
      pop_step(record);
      return {};
    }
    case FootingStatus::Wall:
      record.backtrack_depth = kWallBacktrack;
      pop_step(record);
      return try_jumps(record, seen, world, tx, ty, d);
  }
  return {};
}

template <class Rec>
void reset_search(Rec& record) noexcept {
  record.path_length = 0;
  record.hazard_latch = 0;
  record.visited_count = 0;
  record.nodes_since_record = 0;
  record.hazard_countdown = 0;
  record.backtrack_depth = 0;
  record.backtrack_count = 0;
}

// The common start: the tumbet must stand (the point one pixel below blocked); then the start itself
// is recorded, a near hazard latched and, when asked, both directions explored.
template <class Rec>
std::expected<bool, base::TextError> start_search(Rec& record, VisitedIndex& seen,
                                                  const NavigationWorld& world, std::int32_t x,
                                                  std::int32_t y, std::int32_t d, bool explore_both) {
  auto standing = world.probe.blocked(x, y + kPixel);
  if (!standing) return std::unexpected(std::move(standing).error());
  if (!*standing) return false;
  record_end(record, x, y);
  if (near_hazard(world.bodies, x, y)) record.hazard_latch = 1;
  if (explore_both) {
    if (auto r = explore(record, seen, world, x, y, d, ExploreEntry::Fresh); !r)
      return std::unexpected(std::move(r).error());
    if (auto r = explore(record, seen, world, x, y, -d, ExploreEntry::Again); !r)
      return std::unexpected(std::move(r).error());
  }
  return true;
}

}  // namespace cpu_nav
}  // namespace

// ---------------------------------------------------------------------------------------------

std::expected<Footing, base::TextError> ai_find_footing(NavigationProbe& probe, std::int32_t x,
                                                        std::int32_t y, std::int32_t dx) {
  const std::int32_t nx = x + dx;
  auto there = probe.blocked(nx, y);
  if (!there) return std::unexpected(std::move(there).error());
  if (!*there) {
    for (std::int32_t i = 1; i <= cpu_nav::kFootingReach; ++i) {
      auto below = probe.blocked(nx, y + i * cpu_nav::kPixel);
      if (!below) return std::unexpected(std::move(below).error());
      if (*below) return Footing{FootingStatus::Moved, nx, y + (i - 1) * cpu_nav::kPixel};
    }
    return Footing{FootingStatus::NoGround, nx, y};
  }
  for (std::int32_t i = 1; i <= cpu_nav::kFootingReach; ++i) {
    auto above = probe.blocked(nx, y - i * cpu_nav::kPixel);
    if (!above) return std::unexpected(std::move(above).error());
    if (!*above) return Footing{FootingStatus::Moved, nx, y - i * cpu_nav::kPixel};
  }
  return Footing{FootingStatus::Wall, x, y};
}

std::expected<bool, base::TextError> check_level_ground(NavigationProbe& probe, std::int32_t x,
                                                        std::int32_t y) {
  for (const std::int32_t dx : {-cpu_nav::kPixel, cpu_nav::kPixel}) {
    std::int32_t cx = x;
    std::int32_t cy = y;
    for (int i = 0; i < 3; ++i) {
      auto step = ai_find_footing(probe, cx, cy, dx);
      if (!step) return std::unexpected(std::move(step).error());
      if (step->status != FootingStatus::Moved) return false;
      if (std::abs(static_cast<std::int64_t>(step->y) - y) > cpu_nav::kLevelTolerance) return false;
      cx = step->x;
      cy = step->y;
    }
  }
  return true;
}

bool near_hazard(std::span<const NavBody> bodies, std::int32_t x, std::int32_t y,
                 std::int32_t distance) noexcept {
  const std::int64_t px = cpu_nav::whole(x);
  const std::int64_t py = cpu_nav::whole(y);
  for (const NavBody& body : bodies) {
    if (body.category != kHazardCategory || body.disabled) continue;
    if (std::abs(cpu_nav::whole(body.x) - px) + std::abs(cpu_nav::whole(body.y) - py) <= distance)
      return true;
  }
  return false;
}

std::expected<FixedPair, base::TextError> jump_direction(BinaryAngle angle) {
  if (angle == kJumpAngle60) return FixedPair{32'771, 56'753};
  if (angle == kJumpAngle80) return FixedPair{11'383, 64'539};
  return std::unexpected(base::TextError(kUnrecoveredJumpAngleText));
}

void reset_route_search(NavigationRecord& record, bool clear_pool) noexcept {
  record.route_count = 0;
  cpu_nav::reset_search(record);
  if (clear_pool) {
    record.alternate_route_count = 0;
    record.pool_used = 0;
  }
}

std::expected<bool, base::TextError> start_route_search(NavigationRecord& record,
                                                        const NavigationWorld& world, std::uint32_t mode,
                                                        std::int32_t x, std::int32_t y,
                                                        std::int32_t direction, bool explore,
                                                        bool clear_pool) {
  reset_route_search(record, clear_pool);
  if (mode != 101 && mode != 103) return false;
  cpu_nav::VisitedIndex seen(record);
  return cpu_nav::start_search(record, seen, world, x, y, direction, explore);
}

std::expected<void, base::TextError> explore_routes(NavigationRecord& record, const NavigationWorld& world,
                                                    std::int32_t x, std::int32_t y, std::int32_t direction,
                                                    ExploreEntry entry) {
  cpu_nav::VisitedIndex seen(record);
  return cpu_nav::explore(record, seen, world, x, y, direction, entry);
}

std::expected<void, base::TextError> explore_routes_both(NavigationRecord& record,
                                                         const NavigationWorld& world, std::int32_t x,
                                                         std::int32_t y, std::int32_t direction) {
  cpu_nav::VisitedIndex seen(record);
  if (auto r = cpu_nav::explore(record, seen, world, x, y, direction, ExploreEntry::Fresh); !r) return r;
  return cpu_nav::explore(record, seen, world, x, y, -direction, ExploreEntry::Again);
}

std::expected<bool, base::TextError> probe_jump_arc(NavigationRecord& record, const NavigationWorld& world,
                                                    std::int32_t x0, std::int32_t y0, std::int32_t vx,
                                                    std::int32_t vy, std::int32_t direction) {
  cpu_nav::VisitedIndex seen(record);
  return cpu_nav::jump_arc(record, seen, world, x0, y0, vx, vy, direction);
}

void record_navigation_route(NavigationRecord& record, std::int32_t end_x, std::int32_t end_y) noexcept {
  if (record.route_count >= kRouteTableCapacity) return;
  std::array<std::uint8_t, kRouteBufferBytes> buffer{};
  std::size_t used = 0;
  const std::size_t kept = cpu_nav::compact_path(cpu_nav::current_path(record), cpu_nav::kRouteMaxKeptSteps,
                                                 [&](const PathStep& step) {
                                                   cpu_nav::put_point(buffer.data() + used, step);
                                                   used += kRoutePointBytes;
                                                 });
  if (kept > cpu_nav::kRouteMaxKeptSteps) return;
  const PathStep end{static_cast<std::int16_t>(cpu_nav::whole(end_x)),
                     static_cast<std::int16_t>(cpu_nav::whole(end_y)), kPathEnd};
  cpu_nav::put_point(buffer.data() + used, end);
  used += kRoutePointBytes;
  if (record.pool_used + used > kRoutePoolBytes) {
    record.pool_used = kRoutePoolBytes;
    return;
  }
  const std::uint64_t offset = record.pool_used;
  for (std::size_t i = 0; i < used; ++i) record.pool[offset + i] = buffer[i];
  record.pool_used += used;
  record.routes[record.route_count++] = RouteEntry{offset, end.x, end.y};
}

std::optional<PathStep> read_route_point(const NavigationRecord& record, std::uint64_t offset) noexcept {
  const std::uint64_t used = record.pool_used < kRoutePoolBytes ? record.pool_used : kRoutePoolBytes;
  if (offset > used || used - offset < kRoutePointBytes) return std::nullopt;
  const std::uint8_t* p = record.pool.data() + offset;
  PathStep step;
  step.x = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  step.y = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | (p[3] << 8)));
  step.kind = static_cast<std::int8_t>(p[4]);
  return step;
}

std::expected<void, base::TextError> search_crate_points(CratePointRecord& record,
                                                         const NavigationWorld& world, std::int32_t x,
                                                         std::int32_t y, std::int32_t direction,
                                                         bool in_grave) {
  if (in_grave) return std::unexpected(base::TextError(kCratePointGraveText));
  record.point_count = 0;
  record.budget_used = 0;
  cpu_nav::reset_search(record);
  cpu_nav::VisitedIndex seen(record);
  auto started = cpu_nav::start_search(record, seen, world, x, y, direction, true);
  if (!started) return std::unexpected(std::move(started).error());
  return {};
}

RouteSelectResult select_route(const NavigationRecord& record, RouteTable table, std::uint64_t index,
                               std::uint8_t marker, RouteFollowing& following, std::uint8_t& output_mode,
                               std::uint8_t& output_countdown) noexcept {
  const bool alternate = table == RouteTable::AlternateRoutes;
  const std::uint64_t count = alternate ? record.alternate_route_count : record.route_count;
  if (index >= count || index >= kRouteTableCapacity) return RouteSelectResult::MissingRoute;
  const RouteEntry& entry = alternate ? record.alternate_routes[index] : record.routes[index];
  following.offset = entry.offset;
  following.point = PathStep{};
  following.end_x = entry.end_x;
  following.end_y = entry.end_y;
  following.marker = marker;
  following.stall_count = 0;
  following.jump_issued = false;
  output_mode = kFollowMode;
  output_countdown = kFollowDelay;
  return RouteSelectResult::Selected;
}

void begin_route_point(RouteFollowing& following, PathStep point) noexcept {
  following.point = point;
  following.stall_count = 0;
  following.jump_issued = false;
}

FollowStep follow_route_step(RouteFollowing& following, std::uint8_t output_mode, std::int32_t x,
                             std::int32_t y) noexcept {
  const std::int32_t px = following.point.x;
  const std::int32_t py = following.point.y;
  const std::int32_t tx = cpu_nav::whole(x);
  const std::int32_t ty = cpu_nav::whole(y);
  const std::int32_t e = std::abs(px - tx) + std::abs(py - ty);
  const std::int8_t kind = following.point.kind;

  const auto fail = [&]() {
    ++following.failure_count;
    return FollowStep{FollowOutcome::Failed, 0};
  };
  const auto reached = [&]() {
    following.point.kind = kPathEnd;
    return FollowStep{FollowOutcome::Reached, 0};
  };
  // Counts a tick without progress; the 51st fails the following.
  const auto stalled = [&]() {
    ++following.stall_count;
    return following.stall_count >= cpu_nav::kStallLimit;
  };

  switch (kind) {
    case kPathWalk:
    case -kPathWalk: {
      if (e > cpu_nav::kFollowLostDistance) return fail();
      const bool arrived =
          kind > 0 ? tx >= px - cpu_nav::kWalkReachSlack : tx <= px + cpu_nav::kWalkReachSlack;
      if (e <= cpu_nav::kFollowReachDistance && arrived) return reached();
      if (output_mode != kFollowMode && stalled()) return fail();
      return FollowStep{FollowOutcome::Control, kind};
    }
    case kPathDrop:
      if (e <= cpu_nav::kFollowReachDistance) return reached();
      if (stalled()) return fail();
      return FollowStep{};
    case kPathJump60:
    case -kPathJump60:
    case kPathJump80:
    case -kPathJump80:
      if (!following.jump_issued) {
        following.jump_issued = true;
        return FollowStep{FollowOutcome::Control, kind};
      }
      if (e <= cpu_nav::kFollowReachDistance) return reached();
      return fail();
    default:
      return FollowStep{};
  }
}

}  // namespace zk::sim
