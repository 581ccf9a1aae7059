// How a computer-controlled tumbet finds its way: a bounded depth-first exploration of the places
// it can reach from where it stands (walking, climbing small steps, dropping and jumping), the
// compact routes that the exploration records into a fixed pool, the choice of one route to follow
// and the tick-by-tick check of the following. The same exploration, with its own limits and with
// end points instead of routes, finds the crate points of a tumbet: where a crate may be dropped for
// it at the end of a turn.
//
// Everything is kept in fixed records (no memory is taken while searching). The terrain questions
// go to the computer player's world through NavigationProbe; the probe's errors stop a search and
// are handed back unchanged. Exhausted limits are not errors: they end the search quietly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/trig.h"

namespace zk::sim {

// ---------------------------------------------------------------------------------------------
// Capacities and fixed values.

inline constexpr std::size_t kRouteTableCapacity = 128;
inline constexpr std::size_t kRoutePoolBytes = 8192;  // pool_used at this value also means closed
inline constexpr std::size_t kPathCapacity = 257;
inline constexpr std::size_t kPathLimit = 256;  // a node is not explored with this many steps
inline constexpr std::size_t kVisitedCapacity = 4096;
inline constexpr std::size_t kRoutePointBytes = 5;  // x (i16 LE), y (i16 LE), kind (i8)
inline constexpr std::size_t kRouteBufferBytes = 1024;
inline constexpr std::size_t kRouteMaxPoints = 203;  // 202 kept steps and the end point
inline constexpr std::size_t kCratePointCapacity = 64;

inline constexpr std::int32_t kHazardCategory = 13;
inline constexpr std::int32_t kHazardDistance = 56;  // whole pixels, Manhattan

inline constexpr BinaryAngle kJumpAngle60 = 10922;
inline constexpr BinaryAngle kJumpAngle80 = 14563;

inline constexpr std::string_view kUnrecoveredJumpAngleText =
    "CPU navigation requested an unrecovered jump angle.";
inline constexpr std::string_view kCratePointGraveText =
    "Crate point query requires an admitted grave holder.";

// The kinds of a stored point: the move that leads to it.
inline constexpr std::int8_t kPathEnd = 0;
inline constexpr std::int8_t kPathWalk = 1;    // times the direction
inline constexpr std::int8_t kPathJump60 = 2;  // times the direction
inline constexpr std::int8_t kPathJump80 = 3;  // times the direction
inline constexpr std::int8_t kPathDrop = 4;

// The output stage's mode character while a route is followed, and its delay on selection.
inline constexpr std::uint8_t kFollowMode = 'f';
inline constexpr std::uint8_t kFollowDelay = 10;
// The following-state marker of a computer player that follows no route.
inline constexpr std::uint8_t kNoRouteMarker = 2;

// ---------------------------------------------------------------------------------------------
// Records.

// One point of a path or a stored route, in whole pixels.
struct PathStep {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int8_t kind = kPathEnd;
  friend bool operator==(const PathStep&, const PathStep&) = default;
};

struct RouteEntry {
  std::uint64_t offset = 0;  // byte offset of the route's points in the pool
  std::int16_t end_x = 0;
  std::int16_t end_y = 0;
  friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

struct NavPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const NavPoint&, const NavPoint&) = default;
};

// The routes of a computer player and the scratch of its route search (about 30 KB: it lives in
// the computer player's record). The scratch fields from path_length on are shared in name and
// meaning with CratePointRecord.
struct NavigationRecord {
  std::array<RouteEntry, kRouteTableCapacity> routes{};
  std::uint64_t route_count = 0;  // 0..128
  std::array<RouteEntry, kRouteTableCapacity> alternate_routes{};
  std::uint64_t alternate_route_count = 0;  // 0..128
  std::array<std::uint8_t, kRoutePoolBytes> pool{};
  std::uint64_t pool_used = 0;    // 0..8,192
  std::uint64_t path_length = 0;  // 0..257
  std::array<NavPoint, kVisitedCapacity> visited{};
  std::uint64_t visited_count = 0;
  std::uint32_t nodes_since_record = 0;
  std::uint32_t hazard_countdown = 0;
  std::uint32_t backtrack_depth = 0;
  std::uint32_t backtrack_count = 0;
  std::array<PathStep, kPathCapacity> path{};
  std::uint8_t hazard_latch = 0;
  friend bool operator==(const NavigationRecord&, const NavigationRecord&) = default;
};

// The crate points of one tumbet: up to 64 end points, the budget their routes would have taken
// (8,192 or more: closed) and the same search scratch as NavigationRecord.
struct CratePointRecord {
  std::array<NavPoint, kCratePointCapacity> points{};
  std::uint64_t point_count = 0;
  std::uint64_t budget_used = 0;
  std::uint64_t path_length = 0;
  std::array<NavPoint, kVisitedCapacity> visited{};
  std::uint64_t visited_count = 0;
  std::uint32_t nodes_since_record = 0;
  std::uint32_t hazard_countdown = 0;
  std::uint32_t backtrack_depth = 0;
  std::uint32_t backtrack_count = 0;
  std::array<PathStep, kPathCapacity> path{};
  std::uint8_t hazard_latch = 0;
  friend bool operator==(const CratePointRecord&, const CratePointRecord&) = default;
};

// ---------------------------------------------------------------------------------------------
// The computer player's world as the exploration sees it.

// The blocked probe: whether the tumbet's collision footprint placed at (x, y) (16.16) is blocked by
// terrain or bodies. The computer players' world answers it with its own terrain view (with the
// world's footprint or one the caller binds); the crate-point search with the contact test of the
// tumbet's slot. Errors are handed back unchanged by every operation here.
class NavigationProbe {
 public:
  virtual ~NavigationProbe() = default;
  [[nodiscard]] virtual std::expected<bool, base::TextError> blocked(std::int32_t x, std::int32_t y) = 0;
};

// A body the hazard test looks at. The route search passes the world's bodies with their physical
// category; the crate-point search passes the world objects that are present, not removed, not held
// and not disabled, each as an enabled body of kHazardCategory.
struct NavBody {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t category = 0;
  bool disabled = false;
};

struct NavigationWorld {
  NavigationProbe& probe;
  std::int32_t gravity = 0;        // 16.16 pixels per tick per tick
  std::int32_t water_guard_y = 0;  // whole pixels; nothing is explored 16 pixels above it or below
  std::int32_t max_drop = 0;       // whole pixels, the deepest drop taken
  std::span<const NavBody> bodies{};
};

// ---------------------------------------------------------------------------------------------
// Footing and ground.

enum class FootingStatus : std::int8_t { NoGround = -1, Wall = 0, Moved = 1 };

struct Footing {
  FootingStatus status = FootingStatus::Wall;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  friend bool operator==(const Footing&, const Footing&) = default;
};

// One footing step of dx (16.16) sideways from (x, y): free at (x + dx, y): the first blocked point
// of the 8 pixels below puts the tumbet one pixel above it (moved; at most 7 pixels down), none gives
// no ground at (x + dx, y); blocked there: the first free point of the 8 pixels above (moved, at most
// 8 up), none gives a wall at (x, y).
[[nodiscard]] std::expected<Footing, base::TextError> ai_find_footing(NavigationProbe& probe, std::int32_t x,
                                                                      std::int32_t y, std::int32_t dx);

// Three one-pixel footing steps to the left and three to the right of (x, y), each from the previous
// result, must each move and stay within 4 pixels (inclusive) of y.
[[nodiscard]] std::expected<bool, base::TextError> check_level_ground(NavigationProbe& probe, std::int32_t x,
                                                                      std::int32_t y);

// Whether an enabled body of kHazardCategory lies within `distance` whole pixels (Manhattan,
// inclusive) of (x, y) (16.16; both positions cut to whole pixels first).
[[nodiscard]] bool near_hazard(std::span<const NavBody> bodies, std::int32_t x, std::int32_t y,
                               std::int32_t distance = kHazardDistance) noexcept;

// The (horizontal, vertical) 16.16 unit vector of the two jump elevations; any other angle is
// refused with kUnrecoveredJumpAngleText.
[[nodiscard]] std::expected<FixedPair, base::TextError> jump_direction(BinaryAngle angle);

// ---------------------------------------------------------------------------------------------
// Route search.

// Clears route_count and the exploration state; with `clear_pool` (the tick's form) also
// alternate_route_count and pool_used.
void reset_route_search(NavigationRecord& record, bool clear_pool) noexcept;

// Starts a search from a tumbet in movement `mode` at (x, y) (16.16) facing `direction` (+1/-1):
// resets (see reset_route_search), and for modes 101 and 103 only, when the point one pixel below is
// blocked, records a route to the start itself, latches a near hazard and, with `explore`, explores
// in `direction` and then in the opposite one. Answers whether the tumbet stands on ground.
[[nodiscard]] std::expected<bool, base::TextError> start_route_search(NavigationRecord& record,
                                                                      const NavigationWorld& world,
                                                                      std::uint32_t mode, std::int32_t x,
                                                                      std::int32_t y, std::int32_t direction,
                                                                      bool explore, bool clear_pool);

// How a node is entered: Fresh, or Again right after the same point was explored in the other
// direction (its own visited mark then does not stop it). Every "explore in d, then in -d" runs the
// second half with Again; otherwise the second half would always stop at once on the mark the first
// half left.
enum class ExploreEntry : std::uint8_t { Fresh, Again };

// One node of the exploration at (x, y) (16.16) in `direction`, and everything reachable from it.
// On an error the record holds a partial search; callers work on a copy or start again.
[[nodiscard]] std::expected<void, base::TextError> explore_routes(NavigationRecord& record,
                                                                  const NavigationWorld& world,
                                                                  std::int32_t x, std::int32_t y,
                                                                  std::int32_t direction,
                                                                  ExploreEntry entry = ExploreEntry::Fresh);

// Explores from (x, y) in `direction` and, when that ends without error, from the same point in the
// opposite direction (entered Again): the two-way exploration of every start.
[[nodiscard]] std::expected<void, base::TextError> explore_routes_both(NavigationRecord& record,
                                                                       const NavigationWorld& world,
                                                                       std::int32_t x, std::int32_t y,
                                                                       std::int32_t direction);

// Follows a jump from (x0, y0) with velocity (vx, vy) (16.16) and explores from its landing in
// `direction` and then the opposite one. Answers whether the jump landed somewhere new.
[[nodiscard]] std::expected<bool, base::TextError> probe_jump_arc(NavigationRecord& record,
                                                                  const NavigationWorld& world,
                                                                  std::int32_t x0, std::int32_t y0,
                                                                  std::int32_t vx, std::int32_t vy,
                                                                  std::int32_t direction);

// Appends the current path, compacted, with the end (x, y) (16.16) as one route. Nothing happens with
// a full table; a route that needs more than kRouteMaxPoints points is dropped; one that would pass
// the pool's end closes the pool.
void record_navigation_route(NavigationRecord& record, std::int32_t end_x, std::int32_t end_y) noexcept;

// The point stored at `offset` when its five bytes lie wholly inside pool_used.
[[nodiscard]] std::optional<PathStep> read_route_point(const NavigationRecord& record,
                                                       std::uint64_t offset) noexcept;

// ---------------------------------------------------------------------------------------------
// Crate points.

// The crate-point form of the search for one tumbet at (x, y) (16.16) facing `direction`: a tumbet
// in a grave is refused with kCratePointGraveText; otherwise, when the point one pixel below is
// blocked, the start and every point reachable from it become end points (at most 64) as long as the
// budget of 8,192 route bytes lasts. The probe is the slot's contact test; `bodies` the world objects
// (see NavBody).
[[nodiscard]] std::expected<void, base::TextError> search_crate_points(CratePointRecord& record,
                                                                       const NavigationWorld& world,
                                                                       std::int32_t x, std::int32_t y,
                                                                       std::int32_t direction, bool in_grave);

// Counts one crate point ending at (x, y) (16.16) with the current path: it costs what its route
// would take in the pool (5 bytes per kept step and 5 for the end); a route that would leave less
// than 16 of the 1,024 buffer bytes is not counted; one that would pass the 8,192-byte budget closes
// it. Nothing happens once 64 points are kept.
void record_crate_point(CratePointRecord& record, std::int32_t end_x, std::int32_t end_y) noexcept;

// ---------------------------------------------------------------------------------------------
// Route following.

enum class RouteTable : std::uint8_t { Routes, AlternateRoutes };

// The following state of a computer player.
struct RouteFollowing {
  std::uint64_t offset = 0;  // pool offset of the next point to read
  PathStep point{};          // the current point; kind 0 once reached
  std::int16_t end_x = 0;
  std::int16_t end_y = 0;
  std::uint32_t failure_count = 0;
  std::uint8_t marker = kNoRouteMarker;  // the byte given on selection; kNoRouteMarker: none
  std::uint32_t stall_count = 0;         // ticks spent on the current point without progress
  bool jump_issued = false;              // the current jump point's control has been given
  friend bool operator==(const RouteFollowing&, const RouteFollowing&) = default;
};

enum class RouteSelectResult : std::uint8_t { Selected = 0, MissingRoute = 3 };

// Makes `following` follow entry `index` of the table (its offset, point and kind cleared, its end
// point, the failure count kept, `marker` stored) and sets the output stage to kFollowMode with
// kFollowDelay; an index not below the table's count changes nothing and gives MissingRoute.
[[nodiscard]] RouteSelectResult select_route(const NavigationRecord& record, RouteTable table,
                                             std::uint64_t index, std::uint8_t marker,
                                             RouteFollowing& following, std::uint8_t& output_mode,
                                             std::uint8_t& output_countdown) noexcept;

// Makes `point` the current point: clears the stall count and the jump mark.
void begin_route_point(RouteFollowing& following, PathStep point) noexcept;

enum class FollowOutcome : std::uint8_t {
  Nothing,  // no control this tick
  Control,  // issue the control of `kind` (a walk +1/-1 or a jump +-2/+-3)
  Reached,  // the current point is reached; its kind was cleared
  Failed,   // the following failed (its failure count grew); stop following
};

struct FollowStep {
  FollowOutcome outcome = FollowOutcome::Nothing;
  std::int8_t kind = 0;  // the control's point kind with Control
  friend bool operator==(const FollowStep&, const FollowStep&) = default;
};

// One tick of following the current point with the output stage in `output_mode` and the tumbet at
// (x, y) (16.16).
[[nodiscard]] FollowStep follow_route_step(RouteFollowing& following, std::uint8_t output_mode,
                                           std::int32_t x, std::int32_t y) noexcept;

}  // namespace zk::sim
