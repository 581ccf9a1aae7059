// The engine's terrain adapters: fire fans and split-flame placement, the computer players'
// standing-position choice and contact views, the footprint fit of world objects and the contacts
// of an actor slot.
#include "zk/engine/terrain_adapters.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using base::Fixed;
using terrain_source::TerrainSource;

base::TextError contact_effects_unavailable(std::string_view inner) {
  return base::TextError(fmt::format("Contact effects are unavailable: {}", inner));
}

base::TextError stamp_extent_text(const sim::StampExtentError& error) {
  return base::TextError(error.message());
}

// ---------------------------------------------------------------------------------------------
// Fire children.

namespace {

// One fan's geometry: how far from the centre its children start, how fast they fly out (whole
// multiples of the unit direction) and the base of their jitter.
struct FanRing {
  std::int32_t distance = 0;
  std::int32_t speed = 0;
  std::int32_t jitter_base = 0;
};

// A kind of 0 means there is no closing child; emit_fire_fan derives the fan's closing_child flag
// from that.
struct ClosingChild {
  std::uint32_t kind = 0;
  std::int32_t factor = 0;
};

// Mode 1 picks the kind by power with exclusive upper bounds, so power 59 gives 654 and power 60
// gives 655. Modes 3, 4 and 5 share one kind whatever the power, and any other mode leaves the
// kind at 0. The factors are 16.16 fractions.
ClosingChild closing_child_of(std::int32_t mode, std::uint32_t power) noexcept {
  constexpr std::int32_t kTenth = 6553;     // 0.1
  constexpr std::int32_t kFiftieth = 1310;  // 0.02
  switch (mode) {
    case 1:
      return {power < 40 ? 653u : power < 60 ? 654u : power < 80 ? 655u : 656u, kTenth};
    case 2:
      return {661, kFiftieth};
    case 3:
    case 4:
    case 5:
      return {657, kTenth};
    default:
      return {};
  }
}

}  // namespace

// The order is positional: word 1 is the closing flag, words 3 and 4 the centre, word 10 the
// closing kind, word 13 its factor and word 15 the child count. The signed centre and factor keep
// their bit patterns in the unsigned words.
std::array<std::uint32_t, 16> FireFan::words() const noexcept {
  return {0,
          closing_child ? 1u : 0u,
          static_cast<std::uint32_t>(Fixed::from_int(6).raw()),
          static_cast<std::uint32_t>(x),
          static_cast<std::uint32_t>(y),
          0,
          0,
          0,
          0,
          0,
          closing_kind,
          0,
          static_cast<std::uint32_t>(base::kFixedOne.raw()),
          static_cast<std::uint32_t>(factor),
          0,
          children};
}

// Queues two rings of n children each around (x, y), given in 16.16, and returns the data of the
// closing child for the caller. The random generator is drawn once per child, inner ring first, so
// the order of the loops is part of the result. If the host refuses a child, the error is returned
// at once; the children queued before it stay queued and their draws stay spent.
std::expected<FireFan, base::TextError> emit_fire_fan(std::uint8_t power, std::int32_t mode, std::int32_t x,
                                                      std::int32_t y, sim::EngineRandom& random,
                                                      FireHost& host) {
  // Widened so the products below are unsigned 32-bit. The child count n is power / 10 + 3: 3 at
  // power 0, 13 at power 100 and 28 at power 255, where 205 * 255 = 52275 still lies below the
  // 65536 modulus.
  const std::uint32_t p = power;
  // power / 10 by the reciprocal multiplication; exact for every power of a byte.
  const std::uint32_t n = (((205u * p) % 65536u) >> 11) + 3u;
  const std::uint32_t kind = p < 30 ? kFireFanSmallKind : p < 45 ? kFireFanMediumKind : kFireFanLargeKind;
  // Both rings scale with q by truncating reciprocal multiplications. Power 115 gives q = 120, so
  // the first ring starts 2 pixels out at speed 4 and the second 1 pixel out at speed 8. At power
  // 0, q is 5 and all four values truncate to 0.
  const std::uint32_t q = p + 5;
  const std::array<FanRing, 2> rings{{
      // (p + 5) / 60 pixels out at (p + 5) / 30 per tick.
      {static_cast<std::int32_t>((q * 0x8889u) >> 21), static_cast<std::int32_t>((q * 0x8889u) >> 20), 1638},
      // (p + 5) / 100 pixels out at (p + 5) / 15 per tick.
      {static_cast<std::int32_t>(((q >> 2) * 5243u) >> 17), static_cast<std::int32_t>((q * 0x8889u) >> 19),
       983},
  }};
  for (const FanRing& ring : rings) {
    for (std::uint32_t i = 0; i < n; ++i) {
      // The half step of 32768 puts each child in the middle of its sector of the 65536-unit turn.
      // With n = 4 the angles are 8192, 24576, 40960 and 57344.
      const std::uint32_t angle = (65536u * i + 32768u) / n;
      const sim::FixedPair unit = sim::fixed_sine_series(static_cast<std::int32_t>(angle));
      // The components cross over: unit.x scales the vertical offset and speed, unit.y the
      // horizontal ones.
      const Fixed c1 = Fixed::from_raw(unit.x);
      const Fixed c2 = Fixed::from_raw(unit.y);
      FireChildRecord child;
      // The high half is 6 and the low half runs from 1 to 32. With n = 13, child 3 gets 39 % 32 +
      // 1 = 8.
      child.first_word = (6u << 16) + ((i * n) % 32u) + 1u;
      child.x = (Fixed::from_raw(x) + c2 * ring.distance).raw();
      child.y = (Fixed::from_raw(y) + c1 * ring.distance).raw();
      child.vx = (c2 * ring.speed).raw();
      child.vy = (c1 * ring.speed).raw();
      child.kind = kind;
      // The low 16 bits of the draw divided by 100 add 0 to 655, so the first ring's jitter lies
      // in 1638 to 2293 and the second's in 983 to 1638.
      child.jitter = static_cast<std::int32_t>((random.draw() & 0xFFFFu) / 100u) + ring.jitter_base;
      ZK_TRY(host.queue_fire_child(child));
    }
  }
  const ClosingChild closing = closing_child_of(mode, p);
  return FireFan{closing.kind != 0, x, y, closing.kind, closing.factor, n};
}

std::expected<bool, base::TextError> place_fire_child(const FlameRequest& child,
                                                      const FireChildPlacement& context) {
  // The test comes before the draw, so a refused child uses up no random number. A count equal to
  // the limit still places a child.
  if (context.fire_children > kFireChildLimit) return false;
  // Drawn once whether or not a free pixel is found later; its low two bits set the sideways
  // distance.
  const std::uint32_t r = context.random.draw();
  const TerrainSource& source = context.terrain;
  // The borrow checks the source's row-extent invariant before any pixel is read. The staged copy
  // is the cluster layer, whose plane is the material behind the terrain rather than its collision,
  // so only the source's own plane says where the terrain is solid.
  static_cast<void>(terrain_source::terrain_layout_view(source));
  const std::span<const std::uint8_t> plane = source.plane();
  // The arithmetic shift rounds down, so a position of -0.5 pixels belongs to pixel -1.
  const std::int32_t x0 = child.x >> 16;
  const std::int32_t y0 = child.y >> 16;
  // The child lands 3 to 6 pixels to the side it heads for. With x0 = 100 and low bits 2 it is 105
  // for direction 1 and 95 for direction -1.
  const std::int32_t px = static_cast<std::int32_t>((r & 3u) + 3u) * child.direction + x0;
  // Looks upwards from the parent's row, since y grows downwards, and takes the first free pixel.
  // A step of up to six solid rows is therefore climbed, while a higher wall turns the child
  // round.
  for (std::int32_t e = 0; e <= 6; ++e) {
    const std::int32_t py = y0 - e;
    const bool solid =
        ZK_TRY_WITH(terrain_source::plane_pixel_solid(source, plane, px, py), monochrome_storage_text);
    if (solid) continue;
    FlameRequest placed = child;
    placed.x = Fixed::from_int(px).raw();
    placed.y = Fixed::from_int(py).raw();
    ZK_TRY(context.host.construct_flame(placed));
    return true;
  }
  // No room beside the parent: the child starts where the parent is and heads the other way.
  FlameRequest turned = child;
  turned.direction = -child.direction;
  ZK_TRY(context.host.construct_flame(turned));
  return true;
}

// ---------------------------------------------------------------------------------------------
// The standing-position choice.

namespace {

// The weight falls by one step per walked step: 256 steps of 0x100 take 78643 down to 13107, so it
// stays positive to the end of the walk.
constexpr std::int32_t kEdgeWeightStart = 0x13333;  // 1.2
constexpr std::int32_t kEdgeWeightStep = 0x100;
constexpr std::int32_t kEdgeWalkSteps = 256;
constexpr std::int32_t kGroundProbeRows = 5;
constexpr std::int64_t kObjectReach = std::int64_t{1} << 24;  // 256 pixels in 16.16

}  // namespace

// The result is what ai_terrain_probe_view subtracts from a candidate's score for one object.
// Positions are in 16.16 and the distance is the sum of both axes, so the penalty fades to 0 at
// 256 pixels and kinds without a case cost nothing.
std::int64_t ai_probe_object_penalty(const AiProbeObject& object, std::int64_t cx, std::int64_t cy) noexcept {
  const std::int64_t distance = std::abs(cx - object.x) + std::abs(cy - object.y);
  const std::int64_t w = std::clamp<std::int64_t>(kObjectReach - distance, 0, kObjectReach);
  switch (object.kind) {
    case 9:
      // Directly on the object w is 2^24, so this case costs 2048, against 512 with first_flag set
      // and 256 without it.
      if (object.value == 0) return w >> 13;
      return object.first_flag != 0 ? w >> 15 : w >> 16;
    case 13:
      if (object.third_flag != 0) return 0;
      // The tenfold weight is applied before the shift, which keeps its precision: at distance 0
      // the penalty is 768, or 7680 when end_marker is 1.
      return 3 * ((object.end_marker == 1 ? w * 10 : w) >> 16);
    case 20:
      // Clearing the lowest bit makes the shifted weight even, so the penalty moves in steps of 10
      // up to 2560.
      return 5 * ((w >> 15) & ~std::int64_t{1});
    case 23:
      // The mask drops the two lowest bits, giving multiples of 4 up to 1024.
      return (w >> 14) & 0x7FC;
    default:
      return 0;
  }
}

// Finds the ground under (x, y) and walks from there in the given direction until a wall, a fatal
// drop or 256 steps. A wall gives 0, a drop gives the weight left at that step, and no ground at
// all gives the full start weight. A higher result means a worse place, because the caller
// subtracts it.
std::int32_t ai_side_weight(const AiTerrainProbes& probes, const AiTerrainPlane& plane, std::int32_t x,
                            std::int32_t y, std::int32_t direction) {
  std::optional<std::int64_t> ground;
  // The 64-bit row keeps y + 1 from overflowing, and the bottom row plane.height is itself probed.
  for (std::int64_t row = std::int64_t{y} + 1; row <= plane.height; ++row) {
    if (probes.ring_touches_terrain(plane, x, static_cast<std::int32_t>(row))) {
      ground = row;
      break;
    }
  }
  if (!ground) return kEdgeWeightStart;
  std::int32_t cx = x;
  // The body stands one row above the first row where its ring touches terrain.
  auto cy = static_cast<std::int32_t>(*ground - 1);
  std::int32_t weight = kEdgeWeightStart;
  for (std::int32_t step = 0; step < kEdgeWalkSteps; ++step, weight -= kEdgeWeightStep) {
    const AiGroundStep next = probes.ai_ground_probe(plane, cx, cy, direction, kGroundProbeRows);
    if (next.status == 0) return 0;
    if (next.status > 0) {
      cx = next.x;
      cy = next.y;
      // The loop header still runs, so a plain step costs one step of weight just as a landed drop
      // does.
      continue;
    }
    // A drop: the walk lands the measured free rows below its row, unless that is the bottom.
    const std::int64_t landing = std::int64_t{next.y} - std::int64_t{next.status} - 1;
    // A drop has a negative status: next.y = 100 with status -8 lands at 107. Reaching the bottom
    // ends the walk, so a drop at step 10 returns 78643 - 2560 = 76083.
    if (landing >= plane.height) return weight;
    cx = next.x;
    cy = static_cast<std::int32_t>(landing);
  }
  return weight;
}

// There is one remembered trace per column and direction, allocated at the first use of that
// direction. Null means the column lies outside the plane, and the walk then goes on without
// remembering it.
AiSideWalks::Trace* AiSideWalks::trace(std::int32_t x, std::int32_t direction) {
  // The columns of the plane, at most 65,536 of them.
  constexpr std::int32_t kColumnLimit = 65'536;
  const std::int32_t columns = std::clamp(plane_.plane.clip_x1, 0, kColumnLimit);
  if (x < 0 || x >= columns) return nullptr;
  std::vector<Trace>& traces = traces_[direction < 0 ? 0 : 1];
  if (traces.empty()) traces.resize(static_cast<std::size_t>(columns));
  return &traces[static_cast<std::size_t>(x)];
}

// Gives the same weight as ai_side_weight, but joins earlier walks where their paths meet. The
// traces hold only for the probes and plane this object was built with, which is why
// ai_terrain_probe_view makes a new one per call.
std::int32_t AiSideWalks::weight(std::int32_t x, std::int32_t y, std::int32_t direction) {
  // The traces are filed by sign alone, so another direction would mix with those of 1 or -1; it
  // takes the plain walk instead.
  if (direction != 1 && direction != -1) return ai_side_weight(probes_, plane_, x, y, direction);
  std::optional<std::int64_t> ground;
  for (std::int64_t row = std::int64_t{y} + 1; row <= plane_.height; ++row) {
    if (probes_.ring_touches_terrain(plane_, x, static_cast<std::int32_t>(row))) {
      ground = row;
      break;
    }
  }
  if (!ground) return kEdgeWeightStart;
  std::int32_t cx = x;
  auto cy = static_cast<std::int32_t>(*ground - 1);
  // How the walk ends: at the step of its wall or fatal drop, or with its steps run out (at or after
  // the last step) standing at (cx, cy).
  Trace::End end = Trace::End::Open;
  std::int32_t end_step = kEdgeWalkSteps;
  stood_.clear();
  std::int32_t step = 0;
  while (step < kEdgeWalkSteps) {
    // The row must match as well as the column, since a body at another height in the same column
    // may walk elsewhere.
    if (const Trace* t = trace(cx, direction); t != nullptr && t->end != Trace::End::Unknown && t->y == cy) {
      // A known wall or drop settles the walk even if it lies past the limit, and an open trace
      // settles it once the limit is reached. At step 200, a wall 80 steps on gives end_step 280,
      // which the return below treats as steps run out.
      if (t->end != Trace::End::Open || step + t->remaining >= kEdgeWalkSteps) {
        end = t->end;
        end_step = step + t->remaining;
        if (t->end == Trace::End::Open) {
          cx = t->last_x;
          cy = t->last_y;
        }
        break;
      }
      // The earlier walk stepped on from here without an end; this one stands where it then stood.
      step += t->remaining;
      cx = t->last_x;
      cy = t->last_y;
      continue;
    }
    // Noted before the probe, so the position where the walk meets its wall or drop is remembered
    // too, with 0 steps remaining.
    stood_.push_back(Stood{cx, cy, step});
    const AiGroundStep next = probes_.ai_ground_probe(plane_, cx, cy, direction, kGroundProbeRows);
    if (next.status == 0) {
      end = Trace::End::Wall;
      end_step = step;
      break;
    }
    if (next.status > 0) {
      cx = next.x;
      cy = next.y;
    } else {
      const std::int64_t landing = std::int64_t{next.y} - std::int64_t{next.status} - 1;
      if (landing >= plane_.height) {
        end = Trace::End::Fall;
        end_step = step;
        break;
      }
      cx = next.x;
      cy = static_cast<std::int32_t>(landing);
    }
    ++step;
  }
  // Every position probed in this walk gets the shared end and its own distance to it: with a wall
  // at step 30, the position of step 12 stores 18. An older trace of the same column is replaced.
  for (const Stood& s : stood_) {
    if (Trace* t = trace(s.x, direction)) *t = Trace{end, s.y, end_step - s.step, cx, cy};
  }
  // This test must come first: a wall or drop known from a trace may lie beyond the 256 steps,
  // where the plain walk would have stopped before it.
  if (end_step >= kEdgeWalkSteps) return kEdgeWeightStart - kEdgeWalkSteps * kEdgeWeightStep;
  if (end == Trace::End::Wall) return 0;
  return kEdgeWeightStart - end_step * kEdgeWeightStep;
}

// Scores every admitted candidate and returns the index of the highest score. With no admitted
// candidate the result has found unset, which is not an error.
std::expected<AiProbeChoice, base::TextError> ai_terrain_probe_view(
    const AiProbeWorld& world, std::span<const AiStandCandidate> candidates, AiPoint a, AiPoint b,
    std::uint32_t flags) {
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(world.terrain);
  // Checked before the limit is narrowed to 16 bits for the plane, where a larger value would lose
  // its high bits.
  if (world.lower_limit > 0xFFFFu) {
    return std::unexpected(base::TextError("CPU terrain lower limit is outside its checked normal domain."));
  }
  const AiTerrainPlane plane{layout.plane, static_cast<std::uint16_t>(world.lower_limit)};
  AiSideWalks walks(world.probes, plane);

  AiProbeChoice best;
  std::int64_t best_score = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::uint32_t packed = candidates[i].position;
    // Both halves are signed: 0x0064FFFE is x = -2, y = 100.
    const auto px = static_cast<std::int16_t>(packed & 0xFFFFu);
    const auto py = static_cast<std::int16_t>(packed >> 16);
    const std::int64_t cx = std::int64_t{px} * 65536;
    const std::int64_t cy = std::int64_t{py} * 65536;
    // Drops candidates that lie beyond b as seen from a. One exactly at b.x stays, and nothing is
    // dropped when a.x equals b.x.
    if ((flags & kAiProbeSameSide) != 0) {
      if (a.x < b.x && cx > b.x) continue;
      if (a.x > b.x && cx < b.x) continue;
    }
    std::int64_t score = 0;
    for (const AiProbeObject& object : world.objects) {
      // The marker ends the whole list, whereas skip_flag passes over a single object.
      if (object.end_marker == kAiProbeListEnd) break;
      if (object.skip_flag != 0) continue;
      score -= ai_probe_object_penalty(object, cx, cy);
    }
    // Each whole pixel above a earns 20 points and each one below costs 20, so a place 50 pixels
    // higher gains 1000.
    score += 20 * ((std::int64_t{a.y} - cy) / 65536);
    const std::int64_t left = walks.weight(px, py, -1);
    const std::int64_t right = walks.weight(px, py, +1);
    score -= (left + right) / 100;
    if ((flags & kAiProbeAwayFromB) != 0) {
      score += 2 * ((std::abs(cx - b.x) + std::abs(cy - b.y)) / 65536);
    }
    // Scores can be negative, so the first admitted candidate is taken whatever its score. The
    // strict comparison leaves a tie with the earlier candidate.
    if (!best.found || score > best_score) {
      best = AiProbeChoice{true, i};
      best_score = score;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Contact views.

std::size_t AiContactKeyHash::operator()(const AiContactKey& key) const noexcept {
  // FNV-1a taken over whole 32-bit words. The cast to unsigned keeps a negative coordinate from
  // filling the upper half by sign extension.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::int32_t word : {key.start_x, key.start_y, key.target_x, key.target_y}) {
    h = (h ^ static_cast<std::uint32_t>(word)) * 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h);
}

// Fills an empty slot once: it passes through kBuilding and ends as kView or kFailed. Any state
// but kEmpty trips the check, so a failed slot is not built again by a second call.
void ai_world_view_entry(AiContactViewSlot& slot, const HolderConstraints& holders,
                         const terrain_source::TerrainSource& terrain, std::uint32_t own_identity,
                         std::uint32_t categories) {
  ZK_CHECK(slot.state_ == AiContactViewSlot::State::kEmpty, "reentrant init");
  slot.state_ = AiContactViewSlot::State::kBuilding;
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(terrain);
  auto built = holders.build_holder_constraints(layout, terrain.plane(), own_identity, categories);
  if (!built) {
    slot.failure_ = std::move(built).error();
    slot.state_ = AiContactViewSlot::State::kFailed;
    return;
  }
  slot.view_.registry = *std::move(built);
  slot.view_.categories = categories;
  slot.view_.memo.clear();
  slot.view_.memo.rehash(kAiContactMemoBuckets);
  // Set last, so the state says kView only after the registry, categories and memo are in place.
  slot.state_ = AiContactViewSlot::State::kView;
}

// ---------------------------------------------------------------------------------------------
// Footprint fit.

namespace {

// Whether `mask` at whole pixel (px, py) touches `other` placed for a body at (bx, by) (16.16).
bool touches_body(const sim::BodyMask& mask, std::int32_t px, std::int32_t py, const HolderFootprint& other,
                  std::int32_t bx, std::int32_t by) noexcept {
  // The mask's pixel is turned into the other footprint's own coordinates. With px = 100, a body
  // at pixel 90 and an offset of -5, ox is 15.
  const std::int32_t ox = px - ((bx >> 16) + other.offset_x);
  const std::int32_t oy = py - ((by >> 16) + other.offset_y);
  return sim::mask_overlaps_plane(other.footprint.plane, mask, ox, oy);
}

// The category a world object is tested under and the footprint it covers with; none for kinds
// that are never tested. The oil drum answers to any category from 23 up.
struct ObjectClass {
  std::uint32_t category = 0;
  std::uint32_t selector = 0;
};
std::optional<ObjectClass> object_class(std::int32_t kind) noexcept {
  switch (kind) {
    case 0:
      return ObjectClass{13, kDefaultFootprint};
    case 1:
      return ObjectClass{20, kDefaultFootprint};
    case 2:
      return ObjectClass{14, kWorldObjectFootprint};
    case 3:
      // The 23 here is nominal: fit_object_footprint tests kind 3 under the lowest requested
      // category from 23 up.
      return ObjectClass{23, kExtraFootprint};
    default:
      return std::nullopt;
  }
}

}  // namespace

// Tests the requested categories in rising order and stops at the first contact. The body
// parameters are filled in for a blocked fit as well as a free one; an error means the test could
// not be made.
std::expected<FootprintFit, base::TextError> fit_object_footprint(const FootprintFitQuery& query,
                                                                  std::int32_t x, std::int32_t y,
                                                                  std::uint32_t category_mask) {
  const TerrainSource& source = query.terrain;
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(source);
  const CollisionFootprints checked =
      ZK_TRY(query.footprints.checked_collision_footprints(query.slots, layout));
  const HolderFootprint own = ZK_TRY(query.footprints.select_projectile_footprint(query.selector));
  // Widened to 64 bits before multiplying, so large dimensions cannot wrap round to a small area
  // and pass the limit.
  const std::uint64_t area = std::uint64_t{own.footprint.width} * own.footprint.height;
  if (own.footprint.width != 0 && own.footprint.height != 0 && area > sim::kMaxFootprintPixels) {
    return std::unexpected(
        stamp_extent_text(sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}));
  }

  FootprintFit fit;
  sim::LaunchSettings settings;
  settings.velocity = 100;
  settings.gravity = 100;
  fit.body = sim::launched_body_params(sim::LaunchOwner{x, y, 0, 0, 0, 0}, settings, 100, 2);

  // The terrain is the source's own collision plane: its staged copy is the cluster layer, whose
  // plane keeps the material behind the terrain where blasts have cut it away.
  const terrain::BitPlane plane = layout.plane;

  const sim::BodyMask mask{own.footprint, own.footprint.width, own.footprint.height, -own.offset_x,
                           -own.offset_y};
  // The tested pixel is taken from the launched body rather than from x and y, so it agrees with
  // the body the caller receives.
  const std::int32_t px = fit.body.x >> 16;
  const std::int32_t py = fit.body.y >> 16;
  const auto excluded = [&](std::uint32_t identity) {
    return query.excluded_identity && *query.excluded_identity == identity;
  };

  // The object footprints are selected once, when first needed; a refusal is returned as it stands.
  std::array<std::optional<HolderFootprint>, 7> selected{};
  const auto footprint = [&](std::uint32_t selector) -> std::expected<HolderFootprint, base::TextError> {
    // The selector is the index into seven cells, so the selectors named in object_class must stay
    // below 7.
    if (!selected[selector])
      selected[selector] = ZK_TRY(query.footprints.select_projectile_footprint(selector));
    return *selected[selector];
  };
  // Keeps bits 23 to 31. For the mask 0x05000000 the lowest is bit 24, so a kind 3 object is
  // tested once, at k = 24, and not again at 26. With no high bit the value 32 matches no k.
  const std::uint32_t high_categories = category_mask & 0xFF800000u;
  const std::uint32_t first_high =
      high_categories == 0 ? 32u : static_cast<std::uint32_t>(std::countr_zero(high_categories));

  for (std::uint32_t k = 0; k < 32; ++k) {
    if (((category_mask >> k) & 1u) == 0) continue;
    for (std::uint32_t slot = 0; slot < sim::kActorSlots; ++slot) {
      const CollisionActorEntry& actor = checked.actors[slot];
      if (actor.state != 1 || actor.category != k || excluded(slot)) continue;
      if (touches_body(mask, px, py, checked.actor, actor.position.x, actor.position.y)) {
        fit.blocked = true;
        return fit;
      }
    }
    for (const FitObject& object : query.objects) {
      const std::optional<ObjectClass> cls = object_class(object.kind);
      if (!cls || object.empty || !object.active || excluded(object.identity)) continue;
      const bool requested = object.kind == 3 ? k == first_high : k == cls->category;
      if (!requested) continue;
      const HolderFootprint other = ZK_TRY(footprint(cls->selector));
      if (touches_body(mask, px, py, other, object.x, object.y)) {
        fit.blocked = true;
        return fit;
      }
    }
    // Within its category the terrain comes after the actors and objects.
    if (k == kTerrainCategory && sim::mask_overlaps_plane(plane, mask, px, py)) {
      fit.blocked = true;
      return fit;
    }
  }
  return fit;
}

}  // namespace zk::engine
