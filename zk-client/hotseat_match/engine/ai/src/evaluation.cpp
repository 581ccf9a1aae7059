// The evaluation branches: placed weapons, melee, rays (firearms and strikes) and throws, and the
// estimates they share. Every value is formed in 64-bit (or, for the melee reach, 128-bit) integers
// and saturated where it is stored back into a 32-bit word, so that extreme settings cannot wrap a
// comparison.
#include "zk/ai/evaluation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/sim/trig.h"

namespace zk::ai {
namespace evaluation_detail {
namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kPixel = 65'536;
constexpr std::int32_t kFootingRows = 8;
constexpr std::uint32_t kCrateCategoryBit = 1u << 14;
constexpr std::int32_t kIdleMode = 101;
constexpr std::int32_t kAimingMode = 103;
constexpr std::int64_t kHeightWeightPixels = 100;
constexpr std::int64_t kOwnLevelBias = 30;
constexpr std::int64_t kOwnLevelScale = 130;
constexpr std::int64_t kFavouredFactor = 3;
constexpr std::uint8_t kUndoubledFlag = 0x80;

// Placed weapons.
constexpr std::int64_t kPlacedBelowTarget = 8;  // pixels
constexpr std::int64_t kPlacedReach = 20;       // pixels, Manhattan
constexpr std::uint32_t kRetreatAway = 2;       // the route-point flag: away from the placement
// Melee.
constexpr std::int32_t kMeleeBaseReach = 15;
constexpr std::int64_t kMeleeFront = 20;  // pixels in front of the point
constexpr std::int64_t kMeleeBelow = 15;  // pixels below the point
// Rays.
constexpr std::int64_t kFirearmAimDrop = 8;        // pixels below the target
constexpr std::int64_t kStrikeStartRow = -208;     // pixels
constexpr std::uint8_t kDonkeyWeapon = 44;         // passes only points far to the side
constexpr std::int64_t kDonkeySideDistance = 255;  // pixels
constexpr std::int64_t kStrikeMarchLimit = 4'096;  // steps; the world is far shorter
// Throws.
constexpr std::int64_t kTicksPerSecond = 50;
constexpr std::int64_t kMuzzleStart = 14;    // pixels along the launch direction
constexpr std::int64_t kThrowSlowSpeed = 6;  // pixels per tick
constexpr std::int64_t kThrowTopRow = 8;
constexpr std::int64_t kThrowLeftColumn = 9;
constexpr std::int64_t kThrowRightColumn = 1911;
constexpr std::int64_t kThrowBottomRow = 687;
constexpr std::int64_t kFuseTolerance = 19'661;  // 0.3 seconds
constexpr std::int64_t kThrowEndReach = 32;      // pixels, Manhattan
constexpr std::int64_t kAimModeTwoBelow = 8;     // pixels
constexpr std::int64_t kAimAbove = 40;           // pixels above the target for aiming mode 1
constexpr std::int64_t kAimBelow = 8;            // pixels below it otherwise
constexpr std::int64_t kDeviationScale = 15;
constexpr std::int32_t kFixedFuseLow = 65'536;    // 1.0 s
constexpr std::int32_t kFixedFuseHigh = 327'680;  // 5.0 s
constexpr std::int32_t kFixedFuseStep = 65'536;
constexpr std::int32_t kFreeFuseLow = 6'553;     // 0.1 s
constexpr std::int32_t kFreeFuseHigh = 196'608;  // 3.0 s
constexpr std::int32_t kFreeFuseStep = 26'214;   // 0.4 s
constexpr std::int32_t kFreeFuseBit = 0x04;      // bit 2 of the third byte of cell 4
constexpr std::int64_t kPowerWordUnit = 873;     // the charge of one power step (24 x 873 = 20,952)
constexpr std::int32_t kMillisecondsPerTick = 20;

// Descriptor cells by their place in the descriptor.
constexpr std::size_t kCellDrift = 1;  // strike drift; thrown subkind
constexpr std::size_t kCellForm = 2;   // placed form; melee damage
constexpr std::size_t kCellMeleePower = 3;
constexpr std::size_t kCellMultiplier = 4;  // firearm; thrown free-fuse byte
constexpr std::size_t kCellPlacedDamage = 5;
constexpr std::size_t kCellSize = 6;
constexpr std::size_t kCellRange = 8;
constexpr std::size_t kCellWind = 9;
constexpr std::size_t kCellGravity = 10;
constexpr std::size_t kCellFuse = 11;
constexpr std::size_t kCellAimingMode = 12;
constexpr std::size_t kCellAnyEnd = 19;

constexpr std::int64_t kWordMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kWordMax = std::numeric_limits<std::int32_t>::max();

std::int32_t word(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp(v, kWordMin, kWordMax));
}

std::int64_t whole(std::int64_t fixed) noexcept {
  return fixed >> 16;
}

std::int32_t fixed_point(std::int64_t pixels) noexcept {
  return word(pixels * kPixel);
}

std::int64_t manhattan(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) noexcept {
  return std::llabs(ax - bx) + std::llabs(ay - by);
}

bool lower_limit_in_domain(const AiWorld& world) noexcept {
  return world.lower_limit() >= 0 && static_cast<std::uint32_t>(world.lower_limit()) < kLowerLimitDomain;
}

// The route points the search left for the acting tumbet, in whole pixels.
struct RoutePoint {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::size_t index = 0;
};

std::vector<RoutePoint> route_points(const sim::NavigationRecord& navigation) {
  const std::size_t count = std::min<std::size_t>(navigation.route_count, sim::kRouteTableCapacity);
  std::vector<RoutePoint> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const sim::RouteEntry& route = navigation.routes[i];
    points.push_back({fixed_point(route.end_x), fixed_point(route.end_y), i});
  }
  return points;
}

// The tumbets of other teams, in list order.
std::vector<AiTumbet> enemy_targets(const AiWorld& world) {
  std::vector<AiTumbet> targets;
  for (const AiTumbet& t : world.tumbets()) {
    if (t.state == kAiTumbetEnd) break;
    if ((t.team & 0xFF) != world.acting_team()) targets.push_back(t);
  }
  return targets;
}

// The sampled route points of one target: one draw of the word picks the phase.
template <typename Visit>
std::expected<void, base::TextError> for_sampled_points(const std::vector<RoutePoint>& points,
                                                        sim::EngineRandom& random, Visit&& visit) {
  const std::size_t stride = route_sample_stride(points.size());
  const std::size_t phase = (random.draw() >> 16) % stride;
  for (std::size_t i = phase; i < points.size(); i += stride) ZK_TRY(visit(points[i]));
  return {};
}

// An evaluation result under construction: the kept candidate and the order that compares them.
class KeptOption {
 public:
  KeptOption(std::uint8_t level, engine::CpuEvaluation base) : level_(level), base_(base) {}

  // Keeps the candidate when there is none yet or the option order prefers it.
  void offer(std::uint8_t kind, BlastValue value, const std::array<std::int32_t, 18>& words) {
    engine::CpuEvaluation candidate = base_;
    candidate.kind = kind;
    candidate.score = value.enemy;
    candidate.error = value.own;
    candidate.words = words;
    candidate.words[0] = base_.words[0];
    if (!kept_ || sim::prefer_ai_option(order(candidate), order(*kept_), level_)) kept_ = candidate;
  }
  [[nodiscard]] const std::optional<engine::CpuEvaluation>& kept() const noexcept { return kept_; }
  [[nodiscard]] std::optional<engine::CpuEvaluation>& kept() noexcept { return kept_; }

 private:
  static sim::AiOption order(const engine::CpuEvaluation& e) {
    return engine::cpu_option_order(e.score, e.error, e.words, e.kind);
  }
  std::uint8_t level_;
  engine::CpuEvaluation base_;
  std::optional<engine::CpuEvaluation> kept_{};
};

sim::WeaponDescription description_of(const configuration::CpuWeaponDescriptor& descriptor) {
  sim::WeaponDescription description;
  description.cells = descriptor.cell;
  return description;
}

// The aim word of a direction (binary angle, 0 up): 0 straight down, 65,536 straight up, and the
// facing towards its side.
std::pair<std::int32_t, std::int32_t> aim_of(std::int32_t angle) noexcept {
  const std::int32_t from_down = 32'768 - std::abs(angle);
  return {2 * from_down, angle < 0 ? -1 : 1};
}

// The binary angle of (dx, dy) (y down), 0 up, in -32,768 ..= 32,768.
std::optional<std::int32_t> angle_of(std::int64_t dx, std::int64_t dy) noexcept {
  return sim::direction_angle(word(dx), word(-dy));
}

// One of 256 directions a turn, the nearest.
std::int32_t quantised_angle(std::int32_t angle) noexcept {
  const std::int32_t step = 256;
  const std::int32_t rounded = (angle >= 0 ? angle + step / 2 : angle - step / 2) / step * step;
  return rounded;
}

// The unit vector of a launch direction. Launches are quantised to multiples of 256, and the throw
// search asks for the vector of each candidate twice, so those 256 vectors are formed once.
sim::FixedPair launch_unit(std::uint16_t direction) noexcept {
  constexpr std::size_t kDirections = 256;
  constexpr std::uint16_t kDirectionStep = 256;
  static const std::array<sim::FixedPair, kDirections> units = [] {
    std::array<sim::FixedPair, kDirections> table{};
    for (std::size_t i = 0; i < kDirections; ++i)
      table[i] = sim::angle_direction(static_cast<sim::BinaryAngle>(i * kDirectionStep));
    return table;
  }();
  if (direction % kDirectionStep != 0) return sim::angle_direction(direction);
  return units[direction / kDirectionStep];
}

// ---------------------------------------------------------------------------------------------
// The grid test.

// The 3 x 3 grid test of the throw flights and the ray marches over the world's terrain picture,
// asked for once: the world keeps it unchanged while it lives, and the flights of a throw ask for it
// at every tick; with it the rows its grid test reads.
class FlightGrid {
 public:
  explicit FlightGrid(AiWorld& world) noexcept : world_(world) {}

  [[nodiscard]] bool blocked(std::int64_t x, std::int64_t y) const {
    fetch();
    const auto gx = static_cast<std::int32_t>(whole(x));
    const auto gy = static_cast<std::int32_t>(whole(y));
    if (rows_ != nullptr) {
      if (const std::optional<bool> rows = rows_->blocked(gx, gy)) return *rows;
    }
    return world_.ai_grid_blocked(snapshot_->available ? snapshot_ : nullptr, gx, gy);
  }

  // The rows with their open tiles, or none when the snapshot is unavailable.
  [[nodiscard]] const AiGridRows* rows() const {
    fetch();
    return rows_;
  }

 private:
  void fetch() const {
    if (snapshot_ != nullptr) return;
    snapshot_ = &world_.terrain_snapshot();
    rows_ = world_.snapshot_grid();
  }

  AiWorld& world_;
  mutable const AiTerrainSnapshot* snapshot_ = nullptr;
  mutable const AiGridRows* rows_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The branches.

struct Branch {
  AiWorld& world;
  const CpuEvaluationInputs& inputs;
  const configuration::CpuWeaponDescriptor& descriptor;
  std::uint8_t weapon = 0;
  std::uint8_t level = 0;
  sim::EngineRandom& random;
  sim::NavigationRecord& navigation;
  const std::vector<RoutePoint>& points;
  KeptOption& kept;
  FlightGrid grid{world};

  [[nodiscard]] std::int32_t cell(std::size_t k) const noexcept { return descriptor.cell[k]; }

  [[nodiscard]] std::expected<bool, base::TextError> covered(const RoutePoint& p) const {
    return world.ai_target_covered(engine::CpuPoint{p.x, p.y}, std::nullopt, std::nullopt);
  }

  [[nodiscard]] BlastValue blast(std::int64_t x, std::int64_t y, std::int32_t radius, std::int32_t damage,
                                 bool skip_moving, std::optional<engine::CpuPoint> moved) const {
    return estimate_blast_value(world,
                                BlastQuery{{word(x), word(y)}, radius, damage, skip_moving, moved, level});
  }
};

// ---- Placed weapons (17, 18, 38) ---------------------------------------------------------------

// The routes from the placement point, found with the navigation state set aside: they become the
// alternate routes and the routes are put back. Whether the tumbet stands there.
std::expected<bool, base::TextError> plan_placed_navigation(Branch& b, engine::CpuPoint at) {
  sim::NavigationRecord& nav = b.navigation;
  const auto saved_routes = nav.routes;
  const std::uint64_t saved_count = nav.route_count;
  sim::reset_route_search(nav, false);
  bool standing = false;
  if (b.inputs.mode == kIdleMode || b.inputs.mode == kAimingMode) {
    const bool blocked = ZK_TRY(b.world.terrain_blocked(at.x, word(std::int64_t{at.y} + kPixel),
                                                        b.world.probe_flags() & ~kCrateCategoryBit));
    if (blocked) {
      standing = true;
      const sim::NavigationWorld& nworld = b.world.navigation();
      sim::record_navigation_route(nav, at.x, at.y);
      nav.hazard_latch = sim::near_hazard(nworld.bodies, at.x, at.y) ? 1 : 0;
      if (!b.inputs.search_off) ZK_TRY(sim::explore_routes_both(nav, nworld, at.x, at.y, b.inputs.facing));
    }
  }
  nav.alternate_routes = nav.routes;
  nav.alternate_route_count = nav.route_count;
  nav.routes = saved_routes;
  nav.route_count = saved_count;
  return standing;
}

std::expected<void, base::TextError> evaluate_placed(Branch& b) {
  std::int32_t radius = 0;
  std::int32_t damage = 0;
  if (b.cell(kCellForm) == 1) {
    damage = b.cell(kCellPlacedDamage);
    radius = word(2 * std::int64_t{damage} + 16);
  } else if (b.cell(kCellForm) == 2) {
    const sim::CpuDamageProfile profile = sim::cpu_damage_profile(description_of(b.descriptor), 0);
    radius = profile.radius;
    damage = profile.damage;
  } else {
    return {};
  }
  for (const AiTumbet& target : enemy_targets(b.world)) {
    const auto visit = [&](const RoutePoint& p) -> std::expected<void, base::TextError> {
      if (ZK_TRY(b.covered(p))) return {};
      if (whole(p.y) - whole(target.y) > kPlacedBelowTarget) return {};
      if (manhattan(whole(p.x), whole(p.y), whole(target.x), whole(target.y)) > kPlacedReach) return {};
      const std::int32_t facing = p.x < target.x ? 1 : -1;
      const BlastValue value = b.blast(p.x, p.y, radius, damage, true, engine::CpuPoint{p.x, p.y});
      std::array<std::int32_t, 18> w{};
      w[1] = radius;
      w[2] = damage;
      w[5] = facing;
      w[6] = static_cast<std::int32_t>(p.index);
      w[8] = p.x;
      w[9] = p.y;
      b.kept.offer(kOptionPlaced, value, w);
      return {};
    };
    ZK_TRY(for_sampled_points(b.points, b.random, visit));
  }
  if (!b.kept.kept()) return {};

  // Confirmation of the kept placement.
  engine::CpuEvaluation& option = *b.kept.kept();
  const engine::CpuPoint at{option.words[8], option.words[9]};
  if (ZK_TRY(b.world.ai_target_covered(at, std::nullopt, std::nullopt))) {
    b.kept.kept().reset();
    return {};
  }
  if (!b.world.acting_live() || b.inputs.turn_mark != 1 || b.inputs.remaining_members == 0)
    return std::unexpected(base::TextError(kPlacedOwnerText));
  if (!ZK_TRY(plan_placed_navigation(b, at))) {
    b.kept.kept().reset();
    return {};
  }
  const sim::NavigationRecord& nav = b.navigation;
  std::vector<engine::AiStandCandidate> candidates;
  const std::size_t routes = std::min<std::size_t>(nav.alternate_route_count, sim::kRouteTableCapacity);
  candidates.reserve(routes);
  for (std::size_t i = 0; i < routes; ++i) {
    engine::AiStandCandidate c;
    c.position = engine::pack_stand_position(nav.alternate_routes[i].end_x, nav.alternate_routes[i].end_y);
    candidates.push_back(c);
  }
  const RoutePointChoice choice = b.world.choose_route_point_deferring_errors(candidates, at, kRetreatAway);
  if (!choice.found) {
    b.kept.kept().reset();
    return {};
  }
  const engine::CpuPoint retreat{fixed_point(nav.alternate_routes[choice.index].end_x),
                                 fixed_point(nav.alternate_routes[choice.index].end_y)};
  if (ZK_TRY(b.world.ai_target_covered(retreat, at, std::nullopt))) {
    b.kept.kept().reset();
    return {};
  }
  const BlastValue value = b.blast(at.x, at.y, option.words[1], option.words[2], false, retreat);
  option.score = value.enemy;
  option.error = value.own;
  option.words[7] = static_cast<std::int32_t>(choice.index);
  option.words[10] = retreat.x;
  option.words[11] = retreat.y;
  return {};
}

// ---- Melee (13) ------------------------------------------------------------------------------------

std::expected<void, base::TextError> evaluate_melee(Branch& b) {
  const std::int32_t reach = ZK_TRY(melee_reach(b.cell(kCellMeleePower), b.world.gravity()));
  if (!lower_limit_in_domain(b.world)) return std::unexpected(base::TextError(kLowerLimitOutsideText));
  const std::int64_t damage = b.cell(kCellForm);
  // The edge dangers of each tumbet, measured once per evaluation.
  const auto tumbets = b.world.tumbets();
  std::vector<std::optional<std::int32_t>> dangers(tumbets.size());
  auto danger_sign = [&](std::size_t i) {
    if (!dangers[i]) {
      const EdgeDanger d = b.world.measure_edge_danger(static_cast<std::int32_t>(whole(tumbets[i].x)),
                                                       static_cast<std::int32_t>(whole(tumbets[i].y)));
      const std::int64_t diff = std::int64_t{d.right} - d.left;
      dangers[i] = diff > 0 ? 1 : (diff < 0 ? -1 : 0);
    }
    return *dangers[i];
  };
  for (const RoutePoint& p : b.points) {
    if (ZK_TRY(b.covered(p))) continue;
    const std::int64_t px = whole(p.x);
    const std::int64_t py = whole(p.y);
    for (const std::int32_t facing : {-1, 1}) {
      std::int64_t enemy = 0;
      std::int64_t own = 0;
      std::int32_t hits = 0;
      for (std::size_t i = 0; i < tumbets.size() && tumbets[i].state != kAiTumbetEnd; ++i) {
        const AiTumbet& t = tumbets[i];
        if ((t.state & 1) != 0) continue;
        const std::int64_t tx = whole(t.x);
        const std::int64_t ty = whole(t.y);
        const bool in_front =
            facing < 0 ? (tx >= px - kMeleeFront && tx <= px) : (tx >= px && tx <= px + kMeleeFront);
        if (!in_front || ty < py - reach || ty > py + kMeleeBelow) continue;
        ++hits;
        std::int64_t value = danger_sign(i) == facing ? 2 * damage : damage;
        if ((t.team & 0xFF) == b.world.acting_team()) {
          own += value;
          continue;
        }
        if (b.world.favoured_flag() != 0 && t.team == b.world.favoured_team()) value *= 2;
        if ((t.flags & kUndoubledFlag) == 0) value *= 2;
        enemy += value;
      }
      if (enemy <= 0) continue;
      std::array<std::int32_t, 18> w{};
      w[1] = reach;
      w[2] = hits;
      w[3] = p.x;
      w[4] = p.y;
      w[6] = p.x;
      w[7] = p.y;
      w[8] = facing;
      w[9] = static_cast<std::int32_t>(p.index);
      b.kept.offer(kOptionMelee,
                   BlastValue{word(enemy), word(own * (b.level + kOwnLevelBias) / kOwnLevelScale)}, w);
    }
  }
  return {};
}

// ---- Rays: firearms (9 ..= 12) and strikes ----------------------------------------------------------

// Marches one pixel per step from (x, y) along the unit direction until the grid is blocked; the
// impact, or none when `steps` pass first. `keep_going` may end the march early.
template <typename KeepGoing>
std::optional<std::pair<std::int64_t, std::int64_t>> march(const Branch& b, std::int64_t x, std::int64_t y,
                                                           sim::FixedPair unit, std::int64_t steps,
                                                           KeepGoing&& keep_going, std::int64_t& taken) {
  for (taken = 1; taken <= steps; ++taken) {
    x += unit.x;
    y += unit.y;
    if (!keep_going(y)) return std::nullopt;
    if (b.grid.blocked(x, y)) return std::pair{x, y};
  }
  return std::nullopt;
}

std::expected<void, base::TextError> evaluate_ray(Branch& b, bool firearm) {
  if (!lower_limit_in_domain(b.world)) return std::unexpected(base::TextError(kLowerLimitOutsideText));
  std::int32_t range = 0;
  std::int32_t radius = 0;
  std::int32_t damage = 0;
  std::int64_t drift = 0;
  if (firearm) {
    range = b.cell(kCellRange);
    radius = word(2 * std::int64_t{b.cell(kCellSize)} + 8);
    damage = word(std::int64_t{b.cell(kCellSize)} * b.cell(kCellMultiplier));
  } else {
    const sim::CpuDamageProfile profile = sim::cpu_damage_profile(description_of(b.descriptor), 1);
    radius = profile.radius;
    damage = profile.damage;
    drift = std::int64_t{b.cell(kCellDrift)} * b.inputs.wind / 100;
  }
  const std::int64_t lower = b.world.lower_limit();
  for (const AiTumbet& target : enemy_targets(b.world)) {
    const auto visit = [&](const RoutePoint& p) -> std::expected<void, base::TextError> {
      if (b.weapon == kDonkeyWeapon && std::llabs(whole(p.x) - whole(target.x)) <= kDonkeySideDistance)
        return {};
      if (ZK_TRY(b.covered(p))) return {};
      std::array<std::int32_t, 18> w{};
      std::optional<std::pair<std::int64_t, std::int64_t>> impact;
      std::int64_t taken = 0;
      if (firearm) {
        if (range < 1) return {};
        const std::int64_t ax = target.x;
        const std::int64_t ay = std::int64_t{target.y} + kFirearmAimDrop * kPixel;
        const auto angle = angle_of(ax - p.x, ay - p.y);
        if (!angle) return {};
        const std::int32_t q = quantised_angle(*angle);
        const sim::FixedPair unit = sim::angle_direction(static_cast<sim::BinaryAngle>(q));
        impact = march(
            b, p.x, p.y, unit, range, [](std::int64_t) { return true; }, taken);
        if (!impact || taken == 1) return {};
        const auto [aim, face] = aim_of(q);
        w[1] = range;
        w[2] = radius;
        w[3] = word(taken * kPixel);
        w[4] = p.x;
        w[5] = p.y;
        w[6] = word(impact->first);
        w[7] = word(impact->second);
        w[8] = word(ax);
        w[9] = word(ay);
        w[10] = aim;
        w[11] = face;
        w[12] = static_cast<std::int32_t>(p.index);
      } else {
        if (lower < kStrikeStartRow) return {};
        const std::int64_t sy = kStrikeStartRow * kPixel;
        const std::int64_t fall = std::int64_t{target.y} - sy;
        const std::int64_t sx = std::int64_t{target.x} + ((drift * fall) >> 16);
        const auto angle = angle_of(std::int64_t{target.x} - sx, std::int64_t{target.y} - sy);
        if (!angle) return {};
        const sim::FixedPair unit = sim::angle_direction(static_cast<sim::BinaryAngle>(*angle));
        if (unit.y <= 0) return {};
        impact = march(
            b, sx, sy, unit, kStrikeMarchLimit, [&](std::int64_t y) { return whole(y) < lower; }, taken);
        if (!impact) return {};
        w[1] = radius;
        w[2] = damage;
        w[3] = p.x;
        w[4] = p.y;
        w[5] = word(impact->first);
        w[6] = word(impact->second);
        w[7] = target.x;
        w[8] = target.y;
        w[9] = target.x;
        w[10] = target.y;
        w[11] = 0;
        w[12] = static_cast<std::int32_t>(p.index);
      }
      const std::int64_t ix = (impact->first >> 16) << 16;
      const std::int64_t iy = (impact->second >> 16) << 16;
      const BlastValue value = b.blast(ix, iy, radius, damage, false, engine::CpuPoint{p.x, p.y});
      b.kept.offer(firearm ? kOptionFirearm : kOptionStrike, value, w);
      return {};
    };
    ZK_TRY(for_sampled_points(b.points, b.random, visit));
  }
  return {};
}

// ---- Throws (1, 5, 6, 7, 33, 34, 37) ------------------------------------------------------------------

struct ThrowProfile {
  std::int64_t gx = 0;  // 16.16 per tick per tick
  std::int64_t gy = 0;
  std::int32_t radius = 0;
  std::int32_t damage = 0;
  std::int32_t low = 0;  // flight times, 16.16 seconds
  std::int32_t high = 0;
  std::int32_t step = 0;
  std::int64_t aim_offset = 0;  // 16.16, added to the target's y
  bool fused = false;
  bool muzzle = false;
  bool top_check = false;
  bool bounds = false;
  bool aiming_two = false;
  bool any_end = false;
};

ThrowProfile throw_profile(const Branch& b) {
  ThrowProfile p;
  p.gx = std::int64_t{b.inputs.wind} * b.cell(kCellWind) / 100;
  p.gy = std::int64_t{b.world.gravity()} * b.cell(kCellGravity) / 100;
  const sim::CpuDamageProfile damage = sim::cpu_damage_profile(description_of(b.descriptor), 0);
  p.radius = damage.radius;
  p.damage = damage.damage;
  if (b.inputs.timed[b.weapon] != 0) {
    p.low = kFixedFuseLow;
    p.high = kFixedFuseHigh;
    p.step = kFixedFuseStep;
    p.fused = true;
  } else if (((b.cell(kCellMultiplier) >> 16) & kFreeFuseBit) == 0) {
    p.low = word(std::int64_t{b.cell(kCellFuse)} * kPixel / 1000);
    p.high = p.low;
    p.step = kFixedFuseStep;
    p.fused = true;
  } else {
    p.low = kFreeFuseLow;
    p.high = kFreeFuseHigh;
    p.step = kFreeFuseStep;
  }
  p.aim_offset = (b.cell(kCellAimingMode) == 1 ? -kAimAbove : kAimBelow) * kPixel;
  p.muzzle = b.cell(kCellDrift) == 3 || b.cell(kCellDrift) == 7;
  p.top_check = b.inputs.roof || b.inputs.enclosed;
  p.bounds = b.inputs.enclosed;
  p.aiming_two = b.cell(kCellAimingMode) == 2;
  p.any_end = b.cell(kCellAnyEnd) != 0;
  return p;
}

// The reciprocals 2^64 / d + 1 of the small divisors d = 2 to 64. For a 32-bit n the high half of n
// times it exceeds n / d by less than n / 2^64, which is below 1 / d, so it is n / d rounded down.
constexpr std::uint64_t kSmallDivisors = 64;
constexpr auto kReciprocals = [] {
  std::array<std::uint64_t, kSmallDivisors + 1> table{};
  for (std::uint64_t d = 2; d <= kSmallDivisors; ++d) table[d] = ~std::uint64_t{0} / d + 1;
  return table;
}();

// The sub-steps v * j / parts (j = 1, 2, ..., rounded toward zero) of one tick's move, without a
// division per sub-step: the quotient and remainder of |v| / parts are added up. A flight asks for
// them at every tick, so a small number of parts divides by its reciprocal.
class SubStep {
 public:
  SubStep(std::int64_t v, std::int64_t parts) noexcept : parts_(parts), negative_(v < 0) {
    const std::int64_t size = std::llabs(v);
    if (parts >= 2 && parts <= static_cast<std::int64_t>(kSmallDivisors) &&
        size <= std::numeric_limits<std::uint32_t>::max()) {
      const auto quotient = static_cast<std::int64_t>(
          (static_cast<Wide>(kReciprocals[static_cast<std::size_t>(parts)]) * static_cast<Wide>(size)) >> 64);
      step_ = quotient;
      rest_ = size - quotient * parts;
    } else {
      step_ = size / parts;
      rest_ = size % parts;
    }
  }
  std::int64_t next() noexcept {
    quotient_ += step_;
    remainder_ += rest_;
    if (remainder_ >= parts_) {
      ++quotient_;
      remainder_ -= parts_;
    }
    return negative_ ? -quotient_ : quotient_;
  }

 private:
  std::int64_t parts_;
  bool negative_;
  std::int64_t step_ = 0;
  std::int64_t rest_ = 0;
  std::int64_t quotient_ = 0;
  std::int64_t remainder_ = 0;
};

// The most ticks a flight tries to pass at once in open air.
constexpr std::int64_t kOpenRunLongest = 256;

// The positions that do not refuse a throw, one rectangle of 16.16 positions with both ends
// included: a position at row 8 or above refuses it under the top check, and one left of column 9,
// right of column 1,911 or below row 687 under the world bounds.
struct FlightBounds {
  std::int64_t x0 = std::numeric_limits<std::int64_t>::min();
  std::int64_t x1 = std::numeric_limits<std::int64_t>::max();
  std::int64_t y0 = std::numeric_limits<std::int64_t>::min();
  std::int64_t y1 = std::numeric_limits<std::int64_t>::max();
  bool any = false;  // whether either check applies

  explicit FlightBounds(const ThrowFlightStart& start) noexcept : any(start.top_check || start.bounds) {
    if (start.top_check) y0 = (kThrowTopRow + 1) * kPixel;
    if (start.bounds) {
      x0 = kThrowLeftColumn * kPixel;
      x1 = (kThrowRightColumn + 1) * kPixel - 1;
      y1 = (kThrowBottomRow + 1) * kPixel - 1;
    }
  }
  [[nodiscard]] bool holds(std::int64_t x, std::int64_t y) const noexcept {
    return !any || (x >= x0 && x <= x1 && y >= y0 && y <= y1);
  }
};

// Each tick adds the pull g to the speed and then the speed to the position, so after j ticks the
// position is p + j v + g j (j + 1) / 2: a run of ticks is moved in closed form to the same integers
// the ticks add up.
std::int64_t position_after(std::int64_t p, std::int64_t v, std::int64_t g, std::int64_t j) noexcept {
  return p + j * v + g * (j * (j + 1) / 2);
}

// Whether the moves of a run change sign: its first move and the speed at its end have opposite
// signs. They change sign at most once.
bool run_turns(std::int64_t first, std::int64_t last) noexcept {
  return (first > 0 && last < 0) || (first < 0 && last > 0);
}

// Widens [low, high], the range of one axis's positions at the two ends of a run of `ticks` ticks,
// by the positions at its turn, which lies after the last move of the first sign: the moves
// j = 1, 2, ... keep the first one's sign while j |g| < |v|.
void hold_turn(std::int64_t p, std::int64_t v, std::int64_t g, std::int64_t ticks, std::int64_t& low,
               std::int64_t& high) noexcept {
  const std::int64_t turn = std::min<std::int64_t>((std::llabs(v) - 1) / std::llabs(g), ticks);
  for (const std::int64_t j : {turn, std::min(turn + 1, ticks)}) {
    low = std::min(low, position_after(p, v, g, j));
    high = std::max(high, position_after(p, v, g, j));
  }
}

// Tests one position of a flight reached after `ticks` ticks; ends the flight `f` there when it is
// refused or blocked.
inline bool ends_flight(ThrowFlight& f, const FlightBounds& bounds, const FlightGrid& grid, std::int64_t px,
                        std::int64_t py, std::int64_t ticks) {
  if (!bounds.holds(px, py)) {
    f.refused = true;
    return true;
  }
  if (!grid.blocked(px, py)) return false;
  f = ThrowFlight{px, py, ticks, true, false};
  return true;
}

// The flight of a throw, tick by tick, every position tested as it comes.
ThrowFlight fly_each_tick(const FlightGrid& grid, const ThrowFlightStart& start) {
  ThrowFlight f;
  const FlightBounds bounds(start);
  std::int64_t x = start.x;
  std::int64_t y = start.y;
  std::int64_t vx = start.vx;
  std::int64_t vy = start.vy;
  auto test = [&](std::int64_t px, std::int64_t py, std::int64_t ticks) {
    return ends_flight(f, bounds, grid, px, py, ticks);
  };
  for (std::int64_t tick = 1; tick <= start.ticks; ++tick) {
    vx += start.gx;
    vy += start.gy;
    const std::int64_t speed = std::llabs(vx) + std::llabs(vy);
    if (speed < kThrowSlowSpeed * kPixel) {
      // A slow tick tests where it starts and where it ends.
      if (test(x, y, tick - 1) || test(x + vx, y + vy, tick)) return f;
    } else {
      // A fast one tests its sub-steps, the last of which is its whole move.
      const std::int64_t parts = speed / (kThrowSlowSpeed * kPixel) + 1;
      SubStep sx(vx, parts);
      SubStep sy(vy, parts);
      for (std::int64_t j = 1; j <= parts; ++j) {
        if (test(x + sx.next(), y + sy.next(), tick)) return f;
      }
    }
    x += vx;
    y += vy;
  }
  return ThrowFlight{x, y, start.ticks, false, false};
}

// The same flight with the tests whose answer is known left out. Every tick but the first starts
// where the tick before has already been found free, so only the first tick tests its start; a tick
// whose move lies in open air inside the refusal bounds tests nothing; and a run of ticks whose
// positions on the way (their box holds each sub-step and each slow tick's positions) all lie there
// is moved at once. The run length grows while runs hold; after the first that does not, the lengths
// halve down to the tick where open air ends, which is then tested as a plain tick.
ThrowFlight fly_open_runs(const FlightGrid& grid, const ThrowFlightStart& start) {
  ThrowFlight f;
  const FlightBounds bounds(start);
  const AiGridRows* rows = grid.rows();
  const std::int64_t gx = start.gx;
  const std::int64_t gy = start.gy;
  std::int64_t x = start.x;
  std::int64_t y = start.y;
  std::int64_t vx = start.vx;
  std::int64_t vy = start.vy;
  // Whether every position of the box between the two corners (16.16, inclusive) lies inside the
  // refusal bounds and in open air. Beside the plane only whole pixels that fit 32 bits count, for
  // the grid test reads the pixels they name.
  auto open_box = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (rows == nullptr || !bounds.holds(x0, y0) || !bounds.holds(x1, y1)) return false;
    const std::int64_t left = whole(x0);
    const std::int64_t top = whole(y0);
    const std::int64_t right = whole(x1);
    const std::int64_t bottom = whole(y1);
    if (rows->among_tiles(left, top, right, bottom)) return rows->tiles_open(left, top, right, bottom);
    return left >= kWordMin && top >= kWordMin && right <= kWordMax && bottom <= kWordMax &&
           rows->beside_plane(left, top, right, bottom);
  };
  auto test = [&](std::int64_t px, std::int64_t py, std::int64_t ticks) {
    return ends_flight(f, bounds, grid, px, py, ticks);
  };
  std::int64_t run = 1;
  bool growing = true;
  for (std::int64_t tick = 1; tick <= start.ticks;) {
    const std::int64_t count = std::min(run, start.ticks - tick + 1);
    if (count > 1) {
      const std::int64_t fall = count * (count + 1) / 2;
      const std::int64_t ex = x + count * vx + gx * fall;
      const std::int64_t ey = y + count * vy + gy * fall;
      const std::int64_t evx = vx + count * gx;
      const std::int64_t evy = vy + count * gy;
      std::int64_t left = std::min(x, ex);
      std::int64_t right = std::max(x, ex);
      std::int64_t top = std::min(y, ey);
      std::int64_t bottom = std::max(y, ey);
      if (run_turns(vx + gx, evx)) [[unlikely]]
        hold_turn(x, vx, gx, count, left, right);
      if (run_turns(vy + gy, evy)) [[unlikely]]
        hold_turn(y, vy, gy, count, top, bottom);
      if (open_box(left, top, right, bottom)) {
        x = ex;
        y = ey;
        vx = evx;
        vy = evy;
        tick += count;
        run = growing ? std::min(run * 2, kOpenRunLongest) : run / 2;
        continue;
      }
      growing = false;
      run /= 2;
      if (run > 1) continue;
    }
    vx += gx;
    vy += gy;
    const std::int64_t nx = x + vx;
    const std::int64_t ny = y + vy;
    const bool open_tick = open_box(std::min(x, nx), std::min(y, ny), std::max(x, nx), std::max(y, ny));
    if (!open_tick) {
      const std::int64_t speed = std::llabs(vx) + std::llabs(vy);
      if (speed < kThrowSlowSpeed * kPixel) {
        if ((tick == 1 && test(x, y, 0)) || test(nx, ny, tick)) return f;
      } else {
        const std::int64_t parts = speed / (kThrowSlowSpeed * kPixel) + 1;
        SubStep sx(vx, parts);
        SubStep sy(vy, parts);
        for (std::int64_t j = 1; j <= parts; ++j) {
          if (test(x + sx.next(), y + sy.next(), tick)) return f;
        }
      }
    }
    x = nx;
    y = ny;
    ++tick;
    // Runs are tried again once a tick has passed in open air.
    if (open_tick) {
      run = 2;
      growing = true;
    }
  }
  return ThrowFlight{x, y, start.ticks, false, false};
}

ThrowFlight fly(const FlightGrid& grid, const ThrowFlightStart& start, FlightSteps steps) {
  return steps == FlightSteps::EachTick ? fly_each_tick(grid, start) : fly_open_runs(grid, start);
}

std::expected<void, base::TextError> evaluate_thrown(Branch& b) {
  const ThrowProfile profile = throw_profile(b);
  if (profile.step < 1 || b.points.empty()) return {};
  std::optional<sim::AiShot> kept_shot;
  for (const AiTumbet& target : enemy_targets(b.world)) {
    const std::int64_t ax = target.x;
    const std::int64_t ay = std::int64_t{target.y} + profile.aim_offset;
    const auto visit = [&](const RoutePoint& p) -> std::expected<void, base::TextError> {
      if (ZK_TRY(b.covered(p))) return {};
      for (std::int64_t t = profile.low; t <= profile.high; t += profile.step) {
        const std::int64_t n = flight_ticks(static_cast<std::int32_t>(t));
        if (n < 1) continue;
        const std::int64_t fall = n * (n + 1) / 2;
        const std::int64_t wx = (ax - p.x - fall * profile.gx) / n;
        const std::int64_t wy = (ay - p.y - fall * profile.gy) / n;
        const std::optional<QuantisedLaunch> launch = quantise_launch(wx, wy);
        if (!launch) continue;
        const sim::FixedPair unit = launch_unit(launch->direction);
        std::int64_t sx = p.x;
        std::int64_t sy = p.y;
        if (profile.muzzle) {
          sx += kMuzzleStart * unit.x;
          sy += kMuzzleStart * unit.y;
        }
        const ThrowFlight f = fly(b.grid,
                                  ThrowFlightStart{sx, sy, launch->vx, launch->vy, profile.gx, profile.gy, n,
                                                   profile.top_check, profile.bounds},
                                  FlightSteps::OpenRuns);
        if (f.refused || f.ticks == 0 || (!f.hit && !profile.fused)) continue;
        if (profile.fused && std::llabs(f.ticks * kPixel / kTicksPerSecond - t) > kFuseTolerance) continue;
        if (!profile.any_end && manhattan(f.x, f.y, ax, ay) > kThrowEndReach * kPixel) continue;
        if (profile.aiming_two) {
          if (f.y - ay > kAimModeTwoBelow * kPixel) continue;
          if (f.y < p.y && std::llabs(f.x - p.x) < std::llabs(f.y - p.y)) continue;
        }
        const std::int64_t straight_x = sx + f.ticks * launch->vx;
        const std::int64_t straight_y = sy + f.ticks * launch->vy;
        const std::int64_t deviation =
            manhattan(f.x, f.y, straight_x, straight_y) / f.ticks / kDeviationScale;
        const BlastValue value =
            b.blast(f.x, f.y, profile.radius, profile.damage, false, engine::CpuPoint{p.x, p.y});
        sim::AiShot shot;
        shot.w[2] = value.enemy;
        shot.w[3] = value.own;
        shot.w[5] = p.x;
        shot.w[6] = p.y;
        shot.w[7] = word(f.x);
        shot.w[8] = word(f.y);
        shot.w[9] = word(ax);
        shot.w[10] = word(ay);
        shot.w[16] = word(f.ticks * kMillisecondsPerTick);
        shot.w[17] = word(deviation);
        if (kept_shot && !sim::prefer_ai_shot(shot, *kept_shot, b.level)) continue;
        kept_shot = shot;
        const auto angle = static_cast<std::int16_t>(launch->direction);
        const auto [aim, facing] = aim_of(launch->direction == 32'768 ? 32'768 : angle);
        std::array<std::int32_t, 18> w{};
        w[1] = static_cast<std::int32_t>(t);
        w[2] = launch->power;
        w[3] = word(n);
        w[4] = word(f.ticks);
        w[5] = p.x;
        w[6] = p.y;
        w[7] = shot.w[7];
        w[8] = shot.w[8];
        w[9] = shot.w[9];
        w[10] = shot.w[10];
        w[11] = launch->vx;
        w[12] = launch->vy;
        w[13] = aim;
        w[14] = word(launch->power * kPowerWordUnit);
        w[15] = shot.w[17];
        w[16] = facing;
        w[17] = static_cast<std::int32_t>(p.index);
        // The throw search keeps its own order; the last kept candidate is the option.
        b.kept.kept().reset();
        b.kept.offer(kOptionThrown, value, w);
      }
      return {};
    };
    ZK_TRY(for_sampled_points(b.points, b.random, visit));
  }
  return {};
}

}  // namespace
}  // namespace evaluation_detail

using namespace evaluation_detail;
using evaluation_detail::Wide;

std::uint8_t evaluation_class(std::uint8_t weapon) noexcept {
  switch (weapon) {
    case 17:
    case 18:
    case 38:
      return kOptionPlaced;
    case 9:
    case 10:
    case 11:
    case 12:
      return kOptionFirearm;
    case 1:
    case 5:
    case 6:
    case 7:
    case 33:
    case 34:
    case 37:
      return kOptionThrown;
    case 21:
    case 23:
    case 24:
    case 36:
    case 39:
    case 40:
    case 44:
      return kOptionStrike;
    case 13:
      return kOptionMelee;
    default:
      return kOptionNone;
  }
}

std::size_t route_sample_stride(std::size_t points) noexcept {
  return std::max<std::size_t>(points / 10, 1);
}

BlastValue estimate_blast_value(const AiWorld& world, const BlastQuery& q) {
  if (q.radius <= 0) return {};
  const std::int64_t lower = std::int64_t{world.lower_limit()} * kPixel;
  std::int64_t enemy = 0;
  std::int64_t own = 0;
  for (const AiTumbet& t : world.tumbets()) {
    if (t.state == kAiTumbetEnd) break;
    if (q.skip_moving && (t.state & 1) != 0) continue;
    std::int64_t tx = t.x;
    std::int64_t ty = t.y;
    if (q.moved_position && t.state != kAiTumbetOrdinary) {
      tx = q.moved_position->x;
      ty = q.moved_position->y;
    }
    const std::int64_t d = manhattan(q.point.x, q.point.y, tx, ty) >> 16;
    if (d > q.radius) continue;
    std::int64_t u = std::int64_t{q.max_damage} * (q.radius - d) / q.radius;
    if (u <= 0) continue;
    if (u >= 11) u = std::min<std::int64_t>(u, std::max(t.health, 0));
    const std::int64_t weight =
        std::max<std::int64_t>((std::llabs(lower - ty) + kHeightWeightPixels * kPixel) / kHeightWeightPixels,
                               0) +
        kPixel;
    std::int64_t value = (u * weight) >> 16;
    if ((t.team & 0xFF) == world.acting_team()) {
      own += value;
      continue;
    }
    if (world.favoured_flag() != 0 && t.team == world.favoured_team()) value *= kFavouredFactor;
    if ((t.flags & kUndoubledFlag) == 0) value *= 2;
    enemy += value;
  }
  return {word(enemy), word(own * (std::int64_t{q.level} + kOwnLevelBias) / kOwnLevelScale)};
}

std::expected<FootingStep, base::TextError> ai_find_footing(AiWorld& world, std::int32_t x, std::int32_t y,
                                                            std::int32_t dx,
                                                            std::optional<engine::CpuPoint> start,
                                                            std::optional<std::uint32_t> categories) {
  const std::int32_t nx = word(std::int64_t{x} + dx);
  auto covered = [&](std::int64_t py) {
    return world.ai_target_covered(engine::CpuPoint{nx, word(py)}, start, categories);
  };
  if (!ZK_TRY(covered(y))) {
    for (std::int32_t k = 1; k <= kFootingRows; ++k) {
      if (ZK_TRY(covered(std::int64_t{y} + k * kPixel))) {
        return FootingStep{nx, word(std::int64_t{y} + (k - 1) * kPixel), FootingResult::Standing};
      }
    }
    return FootingStep{nx, y, FootingResult::Drop};
  }
  for (std::int32_t k = 1; k <= kFootingRows; ++k) {
    const std::int64_t py = std::int64_t{y} - k * kPixel;
    if (!ZK_TRY(covered(py))) return FootingStep{nx, word(py), FootingResult::Standing};
  }
  return FootingStep{x, y, FootingResult::Wall};
}

std::expected<std::int32_t, base::TextError> melee_reach(std::int32_t percent, std::int32_t gravity) {
  if (percent <= 0) return kMeleeBaseReach;
  if (gravity < 1) return std::unexpected(base::TextError(kMeleeGravityText));
  // The loop adds v, v - g, v - 2g, ... for as long as the speed before the step is at least one
  // unit (the first step always runs): k steps with k = floor((v - 1) / g) + 1 when v >= 1.
  const Wide v = static_cast<Wide>(percent) * 6 * kPixel / 100;
  const Wide g = gravity;
  const Wide steps = v >= 1 ? (v - 1) / g + 1 : 1;
  const Wide height = steps * v - g * steps * (steps - 1) / 2;
  const Wide reach = (height >> 16) + kMeleeBaseReach;
  return static_cast<std::int32_t>(std::min<Wide>(reach, kWordMax));
}

ThrowFlight fly_throw(AiWorld& world, const ThrowFlightStart& start, FlightSteps steps) {
  return fly(FlightGrid(world), start, steps);
}

std::int64_t flight_ticks(std::int32_t seconds) noexcept {
  return (std::int64_t{seconds} * kTicksPerSecond) >> 16;
}

std::optional<QuantisedLaunch> quantise_launch(std::int64_t vx, std::int64_t vy) noexcept {
  if (std::llabs(vx) > kWordMax || std::llabs(vy) > kWordMax) return std::nullopt;
  // Both parts lie within 31 bits, so the square fits 63 bits. Its integer square root starts from
  // the floating-point one and is corrected to the exact floor.
  const std::uint64_t square = static_cast<std::uint64_t>(vx * vx) + static_cast<std::uint64_t>(vy * vy);
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(square)));
  while (root * root > square) --root;
  while ((root + 1) * (root + 1) <= square) ++root;
  const auto length = static_cast<std::int64_t>(root);
  if (length < kThrowMinimumSpeed || length > kThrowMaximumSpeed) return std::nullopt;
  const auto angle = angle_of(vx, vy);
  if (!angle) return std::nullopt;
  QuantisedLaunch launch;
  launch.power = static_cast<std::int32_t>(length / kThrowPowerUnit);
  launch.direction = static_cast<std::uint16_t>(quantised_angle(*angle));
  const sim::FixedPair unit = launch_unit(launch.direction);
  launch.vx = word((std::int64_t{unit.x} * launch.power * kThrowPowerUnit) >> 16);
  launch.vy = word((std::int64_t{unit.y} * launch.power * kThrowPowerUnit) >> 16);
  return launch;
}

std::expected<engine::CpuEvaluation, base::TextError> CpuEvaluator::evaluate_cpu_turn(
    AiWorld& world, std::uint8_t weapon, std::uint8_t level, std::uint8_t, sim::EngineRandom tag,
    sim::EngineRandom& random, sim::NavigationRecord& navigation) {
  engine::CpuEvaluation none;
  none.weapon = weapon;
  none.tumbet = static_cast<std::uint8_t>(world.acting_slot() % 8 + 1);
  const std::uint8_t kind = evaluation_class(weapon);
  if (kind == kOptionNone) return none;
  if (world.weapon_counts()[weapon] == 0) return none;
  const std::vector<RoutePoint> points = route_points(navigation);
  if (points.empty() || inputs_.settings == nullptr) return none;
  const auto& descriptors = inputs_.settings->descriptor;
  const auto descriptor =
      std::find_if(descriptors.begin(), descriptors.end(),
                   [&](const configuration::CpuWeaponDescriptor& d) { return d.physical == weapon; });
  if (descriptor == descriptors.end()) return std::unexpected(base::TextError(kNoDescriptorText));

  // The work is done on copies of the random word and of the navigation record (the placed branch
  // writes its retreat routes), so that a refused evaluation leaves no trace.
  sim::EngineRandom working = random;
  std::unique_ptr<sim::NavigationRecord> routes;
  if (kind == kOptionPlaced) routes = std::make_unique<sim::NavigationRecord>(navigation);
  engine::CpuEvaluation base = none;
  base.words[0] = static_cast<std::int32_t>(tag.state);
  KeptOption kept(level, base);
  Branch branch{world,  inputs_, *descriptor, weapon, level, working, routes ? *routes : navigation,
                points, kept};
  switch (kind) {
    case kOptionPlaced:
      ZK_TRY(evaluate_placed(branch));
      break;
    case kOptionMelee:
      ZK_TRY(evaluate_melee(branch));
      break;
    case kOptionFirearm:
    case kOptionStrike:
      ZK_TRY(evaluate_ray(branch, kind == kOptionFirearm));
      break;
    case kOptionThrown:
      ZK_TRY(evaluate_thrown(branch));
      break;
    default:
      ZK_CHECK(false, "an evaluated weapon has an evaluation class");
  }
  if (world.deferred_error()) return std::unexpected(*world.deferred_error());
  random = working;
  if (routes) navigation = *routes;
  return kept.kept() ? *kept.kept() : none;
}

}  // namespace zk::ai
