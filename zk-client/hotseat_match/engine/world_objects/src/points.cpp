// World object points and the initial world objects (points.h).
#include "zk/world_objects/points.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/turn_end_crates.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"
#include "zk/world_objects/effects.h"
#include "zk/world_objects/events.h"

namespace zk::world_objects {

using base::TextError;
using engine::ProjectileRecord;
using engine::ProjectileTable;

namespace {

using base::operator""_fx;

constexpr std::int32_t pt_kOne = (1.0_fx).raw();
constexpr std::int32_t pt_kFallFree = (8.0_fx).raw();  // from this gravity on nothing falls far
// The greatest height from which y can still go down one pixel: 0x7FFEFFFF plus 0x10000 is
// 0x7FFFFFFF, the 32-bit maximum.
constexpr std::int32_t pt_kLastSettleY = 0x7FFEFFFF;
constexpr std::uint32_t pt_kDrumSettleMask = 0x444600;
constexpr std::uint32_t pt_kCratePointMask = 0x44200;
constexpr std::uint32_t pt_kPointBodiesMask = 0x6200;  // tumbets, mines, crates
// In whole pixels and inclusive, unlike the raw distances of nearest_category_distance.
constexpr std::int32_t pt_kCrowdedMineDistance = 57;

constexpr std::uint32_t pt_kMineRadius = 48;
constexpr std::uint32_t pt_kMineProximity = 5632;
constexpr std::int32_t pt_kMineImpulse = 100;
constexpr std::int32_t pt_kMinePower = 50;

TextError pt_construction_failed(const TextError& query) {
  return engine::ground_search_error_text(engine::GroundQueryFailure{false, std::string(query.message())});
}

// The construction's footprint fit; a refused query becomes the construction's text.
std::expected<bool, TextError> pt_construction_fit(WorldObjectEffects& effects, std::uint32_t selector,
                                                   std::int32_t x, std::int32_t y, std::uint32_t mask) {
  auto fit = effects.footprint_blocked(selector, x, y, mask);
  if (!fit) return std::unexpected(pt_construction_failed(fit.error()));
  return *fit;
}

// Which row must stay above the world's bottom row while an object settles: its own (an oil drum
// may come to rest on the bottom row) or the one it moves to (a mine stays above it).
enum class pt_Bound : std::uint8_t { kOwnRow, kRowBelow };

// Moves y down one pixel at a time while the bounded row stays above the bottom row and the
// footprint fits one pixel lower.
std::expected<std::int32_t, TextError> pt_settle_down(WorldObjectEffects& effects, std::uint32_t selector,
                                                      std::int32_t x, std::int32_t y, std::int32_t bottom_row,
                                                      std::uint32_t mask, pt_Bound bound) {
  // The starting place itself is not tested; each round asks only about the pixel below. The loop
  // ends because y grows every round towards the bottom row.
  while (true) {
    if (y > pt_kLastSettleY) return std::unexpected(TextError(engine::kGroundSearchOverflowText));
    const std::int32_t below = y + pt_kOne;
    // With a bottom row of 696, an object at row 695 moves on to 696 under kOwnRow and stops
    // there. Under kRowBelow it already stops at 695.
    if (((bound == pt_Bound::kOwnRow ? y : below) >> 16) >= bottom_row) return y;
    if (ZK_TRY(pt_construction_fit(effects, selector, x, below, mask))) return y;
    y = below;
  }
}

// Fixes the selector and the mask so that the ground measurement needs to know only positions. It
// keeps a reference to the effects, which must outlive it.
class pt_ConstructionProbe final : public FootprintProbe {
 public:
  pt_ConstructionProbe(WorldObjectEffects& effects, std::uint32_t selector, std::uint32_t mask) noexcept
      : effects_(effects), selector_(selector), mask_(mask) {}
  std::expected<bool, TextError> blocked(std::int32_t x, std::int32_t y) override {
    return pt_construction_fit(effects_, selector_, x, y, mask_);
  }

 private:
  WorldObjectEffects& effects_;
  std::uint32_t selector_;
  std::uint32_t mask_;
};

// The answers of one ground measurement: a position already tested is answered as it was then.
class pt_TestedPositions {
 public:
  explicit pt_TestedPositions(FootprintProbe& probe) noexcept : probe_(probe) {}
  std::expected<bool, TextError> blocked(std::int32_t x, std::int32_t y) {
    // A linear search is enough, since one measurement tests only a few columns within a small
    // budget. A failed test is not remembered, because the error leaves before the entry is added.
    for (const Tested& t : tested_) {
      if (t.x == x && t.y == y) return t.blocked;
    }
    const bool answer = ZK_TRY(probe_.blocked(x, y));
    tested_.push_back(Tested{x, y, answer});
    return answer;
  }

 private:
  struct Tested {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool blocked = false;
  };
  FootprintProbe& probe_;
  std::vector<Tested> tested_{};
};

// The resting height at column x from `from`, within `tests` footprint tests; none when there is
// none in that range.
std::expected<std::optional<std::int32_t>, TextError> pt_resting_height(pt_TestedPositions& tests,
                                                                        std::int32_t x, std::int32_t from,
                                                                        std::int32_t budget) {
  std::int32_t y = from;
  // The first test counts against the budget. A budget of 3 from a blocked start tries that height
  // and the two pixels above it, and a budget of 1 can never find a rest.
  std::int32_t left = budget - 1;
  // A blocked start lies inside the ground, so the search climbs to the first free height. A free
  // start searches downwards instead.
  if (ZK_TRY(tests.blocked(x, y))) {
    while (left > 0) {
      --left;
      y -= pt_kOne;
      if (!ZK_TRY(tests.blocked(x, y))) return std::optional<std::int32_t>(y);
    }
    return std::optional<std::int32_t>{};
  }
  while (left > 0) {
    --left;
    // Tests the pixel below but answers with y, the last height that was free.
    if (ZK_TRY(tests.blocked(x, y + pt_kOne))) return std::optional<std::int32_t>(y);
    y += pt_kOne;
  }
  return std::optional<std::int32_t>{};
}

// Works in 64 bits because the difference of two 32-bit coordinates may not fit 32 bits.
std::int64_t pt_manhattan(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) noexcept {
  return std::llabs(ax - bx) + std::llabs(ay - by);
}

bool pt_in_mask(std::uint32_t mask, std::uint32_t category) noexcept {
  // Bit n of a mask stands for category n: 0x6200 has bits 9, 13 and 14. Shifting by 32 or more is
  // undefined, so larger categories are simply outside the mask.
  return category < 32 && ((mask >> category) & 1u) != 0;
}

}  // namespace

// Builds an oil drum for a non-zero class and a mine for class 0, lets it settle, and places it
// behind the existing objects. No task is journaled here; the optional parents list receives the
// index and appearance instead.
std::expected<std::size_t, TextError> construct_initial_world_object(InitialWorldContext& c,
                                                                     const InitialObjectRequest& request) {
  ZK_CHECK(c.table != nullptr && c.appearance != nullptr && c.effects != nullptr,
           "initial world context lends its table, order and effects");
  ProjectileTable& table = *c.table;
  const std::size_t i = ZK_TRY(take_world_object_entry(table, *c.appearance));
  WorldObjectEffects& effects = *c.effects;
  ProjectileRecord record;

  if (request.object_class != 0) {
    const bool blocked =
        ZK_TRY(pt_construction_fit(effects, kOilDrumFootprint, request.x, request.y, kTerrainOnlyMask));
    const std::int32_t x = blocked ? 0 : request.x;
    std::int32_t y = blocked ? kParkedY : request.y;
    // The drum settles only if it starts above the bottom row and also fits there under the wider
    // settling mask. Otherwise it stays where it is, and that is no error.
    if ((y >> 16) < c.bottom_row &&
        !ZK_TRY(pt_construction_fit(effects, kOilDrumFootprint, x, y, pt_kDrumSettleMask))) {
      y = ZK_TRY(pt_settle_down(effects, kOilDrumFootprint, x, y, c.bottom_row, pt_kDrumSettleMask,
                                pt_Bound::kOwnRow));
    }
    record.body = registered_object_body(x, y, c.friction_percent);
    record.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
    // The damage count starts at 0 and is compared with the threshold in
    // world_object_contact_receiver.
    record.world.contents = 0;
    record.world.amount = kOilDrumThreshold;
    record.world.oil_event = 0;
    oil_ignite_lock(record) = 0;
  } else {
    const bool blocked =
        ZK_TRY(pt_construction_fit(effects, kMineFootprint, request.x, request.y, kTerrainOnlyMask));
    const std::uint8_t friction = static_cast<std::uint8_t>(std::clamp(c.friction_percent, 0, 255));
    sim::WorldObjectBody body = sim::world_object_body_params(
        sim::WorldObjectRecord{request.x, request.y, 0, 0, false}, friction, !blocked);
    // Unlike a drum, a mine settles without a first test of its starting place. Its final height
    // must be known before the slope is measured, because the measurement starts from it.
    body.body.y = ZK_TRY(pt_settle_down(effects, kMineFootprint, body.body.x, body.body.y, c.bottom_row,
                                        static_cast<std::uint32_t>(kMineCollisionMask), pt_Bound::kRowBelow));
    pt_ConstructionProbe probe(effects, kMineFootprint, static_cast<std::uint32_t>(kMineCollisionMask));
    const std::optional<std::int32_t> slope =
        ZK_TRY(measure_initial_ground_angle(probe, body.body.x, body.body.y, kMineClimbLimit));
    // Without a measured slope the phase stays as the body's construction left it.
    if (slope) body.body.angular_phase = sim::slope_angle(*slope);
    record.body = body.body;
    record.world.present = static_cast<std::int32_t>(engine::WorldKind::kUnnamed);
    // The request's fuse is unsigned; without the cap, a value above 0x7FFFFFFF would become
    // negative in the signed field.
    const auto fuse = static_cast<std::int32_t>(std::min<std::uint32_t>(request.fuse_ms, 0x7FFFFFFF));
    engine::MinePart& mine = record.mine;
    mine.profile = engine::MinePart::Profile{pt_kMineRadius, 0, pt_kMineProximity, fuse, 0, pt_kMineImpulse,
                                             pt_kMinePower,  0};
    mine.arming_ms = 0;
    mine.fuse_ms = fuse;
    mine.radius = pt_kMineRadius;
    mine.response88 = 1;
    mine.triggered = 0;
    mine.forced = 0;
    mine.protected_ = request.protected_mine ? 1 : 0;
    // The number of whole beep periods in the fuse, taken from the capped value so that it agrees
    // with the running fuse.
    mine.beep = fuse / engine::kMineBeepMs;
    // Here too 0 marks the part as present; choose_intelligence_crate_point looks for exactly this
    // value when it counts nearby mines.
    mine.present = 0;
  }
  const std::uint64_t appearance = *c.appearance;
  record.crate_state = 0;
  record.owner_team = 0;
  record.owner_member = 0;
  record.order = appearance;
  record.physical_rank = live_object_count(table);
  table[i] = record;
  ++*c.appearance;
  if (c.parents != nullptr) c.parents->push_back(InitialTaskParent{0, 1, i, appearance, 1, 6, 1});
  return i;
}

// Averages the change of ground height per column over up to three columns on each side. The
// result is positive where the ground falls away to the right. None means there is nothing to
// measure, and the caller then keeps its angle.
std::expected<std::optional<std::int32_t>, TextError> measure_initial_ground_angle(FootprintProbe& probe,
                                                                                   std::int32_t x,
                                                                                   std::int32_t y,
                                                                                   std::int32_t climb_limit) {
  if (climb_limit > kGroundLimitMaximum) {
    return std::unexpected(TextError(fmt::format(kGroundLimitText, climb_limit, kGroundLimitMaximum)));
  }
  pt_TestedPositions tests(probe);
  // Without ground directly under the starting place the object is not resting on anything, so no
  // slope is given.
  if (!ZK_TRY(tests.blocked(x, y + pt_kOne))) return std::optional<std::int32_t>{};
  // A limit of 3 allows four tests in a column: the start and three more. A limit below 1 leaves
  // one test, which finds no rest.
  const std::int32_t budget = climb_limit < 1 ? 1 : climb_limit + 1;
  std::int64_t change = 0;
  std::int64_t steps = 0;
  for (const std::int32_t side : {-1, 1}) {
    std::int32_t height = y;
    for (std::int32_t step = 1; step <= 3; ++step) {
      const std::int32_t column = x + side * step * pt_kOne;
      const std::optional<std::int32_t> rest = ZK_TRY(pt_resting_height(tests, column, height, budget));
      // Each column starts from the height found in the one before, so the limit applies per
      // column. A column without a rest ends its own side only; the other side is still measured.
      if (!rest) break;
      // The sign is turned on the left so that both sides measure the change towards the right. On
      // ground falling one pixel per column, each of the six steps adds 65,536, and the mean is
      // 65,536.
      change += side > 0 ? std::int64_t{*rest} - height : std::int64_t{height} - *rest;
      height = *rest;
      ++steps;
    }
  }
  // Also keeps the division below from dividing by zero.
  if (steps == 0) return std::optional<std::int32_t>{};
  return std::optional<std::int32_t>(static_cast<std::int32_t>(change / steps));
}

std::optional<CategoryPosition> world_object_category(const ProjectileRecord& r) noexcept {
  if (r.vacant()) return std::nullopt;
  // Flames and fire sparks keep their own positions, so they are asked for before the body is
  // read.
  if (r.flame.present != 0) return CategoryPosition{19, r.flame.live.x, r.flame.live.y};
  if (r.fire_spark.present != 0) return CategoryPosition{17, r.fire_spark.x, r.fire_spark.y};
  switch (r.world.present) {
    case static_cast<std::int32_t>(engine::WorldKind::kUnnamed):
      return CategoryPosition{13, r.body.x, r.body.y};
    case static_cast<std::int32_t>(engine::WorldKind::kAnonymous):
      return CategoryPosition{20, r.body.x, r.body.y};
    case static_cast<std::int32_t>(engine::WorldKind::kCrate):
      return CategoryPosition{14, r.body.x, r.body.y};
    case static_cast<std::int32_t>(engine::WorldKind::kOilDrum):
      return CategoryPosition{23, r.body.x, r.body.y};
    case static_cast<std::int32_t>(engine::WorldKind::kNone):
      // Without a world kind, the parts decide in this order: mine, dragon ball, animal. A dragon
      // ball takes its position from its packet, and a record with none of these parts falls back
      // to category 20.
      if (r.mine.present != engine::kAbsentPartTag) return CategoryPosition{13, r.body.x, r.body.y};
      if (r.dragon_ball.present != 0) {
        return CategoryPosition{20, r.dragon_ball.packet.x, r.dragon_ball.packet.y};
      }
      if (r.animal.present != engine::kAbsentPartTag) return CategoryPosition{17, r.body.x, r.body.y};
      return CategoryPosition{20, r.body.x, r.body.y};
    default:
      return std::nullopt;
  }
}

// Compares raw fixed-point Manhattan distances over actors and objects. When nothing matches the
// mask, found stays false and the distance means nothing.
NearestBody nearest_category_distance(const engine::SlotTable& slots, const ProjectileTable& table,
                                      std::int32_t x, std::int32_t y, std::uint32_t mask) {
  NearestBody nearest;
  const auto keep = [&](std::int64_t d) {
    if (!nearest.found || d < nearest.distance) nearest = NearestBody{true, d};
  };
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    if (!engine::slot_holds_actor(slots, s)) continue;
    const sim::MovementRecord& m = slots[s].movement;
    if (pt_in_mask(mask, m.category)) keep(pt_manhattan(m.x, m.y, x, y));
  }
  for (const ProjectileRecord& r : table) {
    // A removed record may still occupy its entry, so both tests are needed.
    if (r.vacant() || r.removed() != 0) continue;
    const std::optional<CategoryPosition> c = world_object_category(r);
    if (c && pt_in_mask(mask, c->category)) keep(pt_manhattan(c->x, c->y, x, y));
  }
  return nearest;
}

std::optional<std::int32_t> crate_fall_distance(std::int32_t gravity) noexcept {
  if (gravity <= 0) return std::nullopt;
  if (gravity >= pt_kFallFree) return 0;
  const std::int64_t g = gravity;
  // The number of ticks until the falling speed reaches 8.0, rounded up. For a gravity of 0.5
  // (32,768) that is 16 ticks, and 32,768 * 15 * 14 / 2 shifts down to 52 whole pixels.
  const std::int64_t h = (std::int64_t{pt_kFallFree} + g - 1) / g;
  return static_cast<std::int32_t>((g * (h - 1) * (h - 2) / 2) >> 16);
}

// Picks a team member by weighted chance, collects the points that member can reach, and returns
// the first one where a crate can come down. None is a normal answer, given when no member or no
// point qualifies.
std::expected<std::optional<IntelligencePoint>, TextError> choose_intelligence_crate_point(
    IntelligenceContext& c, std::uint32_t team) {
  ZK_CHECK(c.slots != nullptr && c.table != nullptr && c.effects != nullptr && c.search != nullptr &&
               c.random != nullptr,
           "intelligence context lends its parts");
  if (team < 1 || team > 6 || c.roster_counts[team - 1] == 0) {
    return std::unexpected(TextError(kIntelligenceTeamText));
  }
  // The weights are summed in 64 bits: eight members of at most 32-bit weights cannot overflow,
  // and the scaled running sum is at most 65,536.
  struct Candidate {
    std::size_t slot = 0;
    std::int64_t weight = 0;
  };
  std::array<Candidate, 8> candidates{};
  std::size_t count = 0;
  std::int64_t total = 0;
  const std::size_t members = std::min<std::size_t>(c.roster_counts[team - 1], 8);
  for (std::size_t m = 0; m < members; ++m) {
    const std::size_t slot = (team - 1) * 8 + m;
    if (!engine::slot_holds_actor(*c.slots, slot)) continue;
    const sim::HealthBinding& health = (*c.slots)[slot].health;
    if (health.bound == 0) return std::unexpected(TextError(kIntelligenceHealthText));
    const std::int64_t h = health.record.health;
    if (h == 0) continue;
    const std::int64_t s = c.roster_health[team - 1][m];
    // A member with 100 at the start and 40 left weighs 60 + 50 = 110, and an unhurt one weighs
    // 50. One above the starting health counts as having lost 1.
    const std::int64_t lost = s - h < 0 ? 1 : s - h;
    const std::int64_t weight = lost + s / 2;
    if (weight < 1) continue;
    candidates[count++] = Candidate{slot, weight};
    total += weight;
  }
  // Drawn before the empty case returns, so the generator advances once whether or not there is a
  // candidate. The draw is reduced to 16 bits, 0 to 65,535.
  const std::uint32_t draw = (c.random->draw() >> 8) & 0xFFFFu;
  if (count == 0) return std::optional<IntelligencePoint>{};

  std::size_t chosen = candidates[count - 1].slot;
  std::int64_t running = 0;
  for (std::size_t k = 0; k < count; ++k) {
    running += candidates[k].weight;
    // With weights 110 and 50 the first bound is 110 * 65,536 / 160 = 45,056, so draws up to
    // 45,055 choose the first member and the rest the second.
    if (running * 65'536 / total > draw) {
      chosen = candidates[k].slot;
      break;
    }
  }
  if (!engine::slot_holds_actor(*c.slots, chosen))
    return std::unexpected(TextError(kIntelligenceRemovedText));
  const sim::MovementRecord& member = (*c.slots)[chosen].movement;
  const MemberSearchWords words = c.search->member_words(chosen);
  // An attached member brings its own fall distance. For the others it comes from gravity, and a
  // gravity that is not positive ends the choice with an error.
  std::int32_t fall = words.attached_fall;
  if (!words.attached) {
    const std::optional<std::int32_t> distance = crate_fall_distance(c.gravity);
    if (!distance) return std::unexpected(c.search->gravity_refusal(c.gravity));
    fall = *distance;
  }

  const std::int32_t mx = member.x >> 16;
  const std::int32_t my = member.y >> 16;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  bool crowded = false;
  // For a member in any other mode the point list stays empty and the answer is none.
  const bool searching = member.mode == sim::MovementMode::kIdle || member.mode == sim::MovementMode::kAiming;
  if (searching && ZK_TRY(c.search->drop_point_origin(chosen, mx, my + 1))) {
    for (const ProjectileRecord& r : *c.table) {
      if (r.vacant() || r.mine.present != 0 || r.mine.dud != 0) continue;
      // Crowding does not rule out a point; it is only reported with the result.
      if (pt_manhattan(r.body.x >> 16, r.body.y >> 16, mx, my) <= pt_kCrowdedMineDistance) crowded = true;
    }
    if (words.walk == 0) {
      // The facing direction is searched first. Points are tried in the order found and the first
      // fit wins, so this order decides the result, and the first direction may use up all 64
      // places.
      for (const std::int32_t facing : {member.facing, -member.facing}) {
        auto found = ZK_TRY(c.search->reachable_points(chosen, facing, fall));
        for (const auto& p : found) {
          if (points.size() < 64) points.push_back(p);
        }
      }
    }
  }

  WorldObjectEffects& effects = *c.effects;
  const auto blocked = [&](std::int32_t px, std::int32_t py) {
    return effects.footprint_blocked(kCrateFootprint, px * pt_kOne, py * pt_kOne, pt_kCratePointMask);
  };
  for (const auto& [px, py] : points) {
    const std::int64_t distance = pt_manhattan(px, py, mx, my);
    // Both ends are allowed: points at exactly 64 or 256 px are still tried.
    if (distance < 64 || distance > 256) continue;
    if (ZK_TRY(blocked(px, py - 48))) continue;
    std::int32_t descent = py - 56;
    bool ground = false;
    while (true) {
      // The place 8 px below descent is known to be free, at first from the test 48 px above the
      // point. For py 500 the first test is at 460; if 492 is the first blocked place, descent is
      // 476 and the crate rests at 484.
      if (ZK_TRY(blocked(px, descent + 16))) {
        ground = true;
        break;
      }
      // Gives up on the point when the free place is less than 64 px above the bottom row.
      if (c.bottom_row - (descent + 8) < 64) break;
      descent += 8;
    }
    if (!ground) continue;
    std::int32_t tested = py - 56;
    for (std::int32_t above = 56;; above += 8) {
      tested = py - above;
      if (ZK_TRY(blocked(px, tested))) break;
      // Under open sky the climb ends just above row -256. From py 500 the last test is at -268,
      // and the crate starts at -260.
      if (tested + 8 < -256) break;
    }
    // Measured from the resting place and not from the starting height, because the crate will lie
    // there among the others.
    const NearestBody near = nearest_category_distance(*c.slots, *c.table, px * pt_kOne,
                                                       (descent + 8) * pt_kOne, pt_kPointBodiesMask);
    if (near.found && near.distance <= std::int64_t{64} * pt_kOne) continue;
    // Whether the climb ended at a blocked place or in open sky, 8 px lower is the last height
    // known to be free.
    return std::optional<IntelligencePoint>(IntelligencePoint{px * pt_kOne, (tested + 8) * pt_kOne, crowded});
  }
  return std::optional<IntelligencePoint>{};
}

}  // namespace zk::world_objects
