// The scene preview's airborne step: one update of a tumbet in flight over the scene's terrain, as the
// engine moves an actor in the falling mode, followed by a redraw. The step checks its preconditions
// in a fixed order, probes along the velocity, walks the segment pixel by pixel, lands or bounces on
// the floor and stops the preview on anything it cannot show.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/scene_batch/scene_batch.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/sim/launch.h"

namespace zk::scene_preview {

namespace {

using sim::MovementMode;

// One pixel in 16.16 fixed point, the format of the positions and velocities here: 2.5 pixels is
// 0x28000. Used as a factor or as a fraction of a segment, the same value means 1.0.
constexpr std::int32_t kAsPixel = 0x10000;
constexpr std::int32_t kAsVelocityLimit = 0x200000;  // 32.0 pixels per tick
// Compared with the size of the vertical velocity at the moment of landing: exactly 6.0 already
// picks kAirborneSprites[2], anything less picks kAirborneSprites[1].
constexpr std::int32_t kAsHardLanding = 0x60000;     // 6.0 pixels per tick
// 26214 / 65536 is just under 0.4. It bounds both the combined speed below which a bounce dies out
// and the sideways speed that turns the tumbet around.
constexpr std::int32_t kAsSlowBounce = 26214;        // 0.4
constexpr std::uint32_t kAsWaterContactBit = 0x400000;
constexpr std::uint32_t kAsFacingTicks = 11;
constexpr std::uint32_t kAsSettleTicks = 13;
constexpr std::uint32_t kAsHeldLandingBody = 330;
constexpr std::uint32_t kAsHeldLandingSprite = 331;

// Sides count from 1, so a side of 0 is free to mark a contact failure that carries text instead
// of a position.
constexpr std::uint8_t kAsSideTop = 1;
constexpr std::uint8_t kAsSideRight = 2;
constexpr std::uint8_t kAsSideFloor = 3;
constexpr std::uint8_t kAsSideLeft = 4;

// Field codes the step failures report.
constexpr std::uint32_t kAsFieldMode = 140;
constexpr std::uint32_t kAsFieldEntry = 136;
constexpr std::uint32_t kAsFieldTool = 260;
constexpr std::uint32_t kAsFieldHang = 672;
constexpr std::uint32_t kAsFieldPendingEvent = 248;
constexpr std::uint32_t kAsFieldLandingState = 9;
constexpr std::uint32_t kAsFieldLandingSecondary = 10;
constexpr std::uint32_t kAsFieldRemaining = 11;
constexpr std::uint32_t kAsFieldX = 13;
constexpr std::uint32_t kAsFieldY = 14;

constexpr std::string_view kAsNotAirborne =
    "Walk off unsupported ground before stepping the airborne preview.";
constexpr std::string_view kAsStopped = "The airborne preview is stopped; reset it before another step.";
constexpr std::string_view kAsSideStop =
    "Airborne preview stopped at an unsupported side contact; reset its pose.";

// Multiplies two 16.16 values in 64 bits, so the product cannot overflow before the shift, then
// saturates to 32 bits. 1.5 times 0.5 is 0x18000 * 0x8000 >> 16 = 0xC000, which is 0.75. The shift
// rounds towards negative infinity, so a tiny negative product ends at -1, not 0.
[[nodiscard]] std::int32_t as_mul(std::int32_t a, std::int32_t b) {
  const std::int64_t p = (std::int64_t{a} * b) >> 16;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Limits one component on its own, so a fast diagonal bends: (40.0, 16.0) becomes (32.0, 16.0).
[[nodiscard]] std::int32_t as_clamp_velocity(std::int32_t v) {
  return std::clamp(v, -kAsVelocityLimit, kAsVelocityLimit);
}

[[nodiscard]] AirborneStepFailure as_query_failure(const sim::ContactRegistryError& error) {
  AirborneStepFailure f;
  f.kind = AirborneStepFailure::Kind::Contact;
  f.detail = sim::contact_error_text(error);
  return f;
}

[[nodiscard]] AirborneStepFailure as_field_failure(AirborneStepFailure::Kind kind, std::uint32_t field,
                                                   std::int64_t value) {
  AirborneStepFailure f;
  f.kind = kind;
  f.field = field;
  f.value = value;
  return f;
}

// The reported position is the probed one that touched, a pixel away from where the walker still
// stands.
[[nodiscard]] AirborneStepFailure as_contact_failure(const SceneContact& contact) {
  AirborneStepFailure f;
  f.kind = AirborneStepFailure::Kind::Contact;
  f.side = contact.side;
  f.x = contact.x;
  f.y = contact.y;
  return f;
}

// Whether the walker moving from (bx, by) to (qx, qy) newly touches the terrain. The holder view is
// pointed at the scene's own plane bytes first.
[[nodiscard]] std::expected<bool, AirborneStepFailure> as_touches(SceneTerrainContact& contact,
                                                                  const AirborneRecord& record,
                                                                  std::int32_t bx, std::int32_t by,
                                                                  std::int32_t qx, std::int32_t qy) {
  const terrain::PlaneLayout& g = contact.layout;
  // The view is built from the current address of the plane bytes, so it is set again for each
  // query. One kept across a copy or a reallocation of those bytes would still point at the old
  // storage.
  contact.registry.holder.plane = terrain::BitPlane{
      contact.plane.data(), contact.plane.size(), g.clip_x0, g.clip_y0, g.clip_x1, g.clip_y1, g.stride,
      g.valid_len};
  contact.registry.holder.width = g.width;
  contact.registry.holder.height = g.height;
  contact.registry.holder.reserved = g.reserved;
  auto touched =
      sim::collect_scene_contacts(contact.registry, bx, by, record.contact_mask, record.contact_kind, qx, qy);
  if (!touched) return std::unexpected(as_query_failure(touched.error()));
  return *touched;
}

// Ground one pixel below the position.
[[nodiscard]] std::expected<bool, AirborneStepFailure> as_ground_below(SceneTerrainContact& contact,
                                                                       const AirborneRecord& record,
                                                                       std::int32_t x, std::int32_t y) {
  // Tested before the addition, because y + kAsPixel would overflow a signed 32-bit value within
  // the last pixel of the range. The caller gets a motion failure naming y instead.
  if (y > std::numeric_limits<std::int32_t>::max() - kAsPixel) {
    return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldY, y));
  }
  return as_touches(contact, record, x, y, x, y + kAsPixel);
}

// The mask and mode word the scene query supports, and a query of the walker's neighbourhood that
// validates the registry.
[[nodiscard]] std::expected<void, AirborneStepFailure> check_walker_contact_categories(
    SceneTerrainContact& contact, const AirborneRecord& record) {
  // Only two masks pass: zero, or exactly the scene's full mask. A subset of its bits is refused,
  // not narrowed.
  if (record.contact_mask != 0 && record.contact_mask != sim::kSceneContactMask) {
    AirborneStepFailure f;
    f.kind = AirborneStepFailure::Kind::Contact;
    f.detail = fmt::format("unsupported contact mask {:#x}", record.contact_mask);
    return std::unexpected(f);
  }
  // The mode word matters only with a non-zero mask; with a zero mask it may hold anything.
  if (record.contact_mask != 0 && record.contact_kind != 1) {
    AirborneStepFailure f;
    f.kind = AirborneStepFailure::Kind::Contact;
    f.detail = fmt::format("unsupported contact mode word {:#x}", record.contact_kind);
    return std::unexpected(f);
  }
  // Start and end are the same point, so this asks for no movement. Whether it touches is ignored;
  // only an error from the query ends the step.
  ZK_TRY(as_touches(contact, record, record.x, record.y, record.x, record.y));
  return {};
}

// The result of as_walk. With a contact, x and y are the last free position and the contact holds
// the blocked one, so the caller can place the walker without undoing anything.
struct AsWalk {
  std::int32_t x = 0;  // where the walk ended: the new position, or the last free pixel
  std::int32_t y = 0;
  std::optional<SceneContact> contact;
  // Stays at 1.0 when nothing is hit. On a hit it is below 1.0, and as_run spends the rest of the
  // segment in its second pass.
  std::int32_t walked = kAsPixel;  // the consumed fraction of the segment (16.16)
};

// The side a pixel step from (px, py) to (nx, ny) ran into.
[[nodiscard]] std::expected<std::uint8_t, AirborneStepFailure> as_side(SceneTerrainContact& contact,
                                                                       const AirborneRecord& record,
                                                                       std::int32_t px, std::int32_t py,
                                                                       std::int32_t nx, std::int32_t ny) {
  // Whole pixels are compared, not raw values, so a move within one pixel column does not count as
  // horizontal.
  const bool vertical = (py >> 16) != (ny >> 16);
  const bool horizontal = (px >> 16) != (nx >> 16);
  if (vertical && horizontal) {
    // A diagonal step touches on its vertical side when the vertical move alone touches.
    if (!ZK_TRY(as_touches(contact, record, px, py, px, ny))) return nx > px ? kAsSideRight : kAsSideLeft;
  } else if (horizontal) {
    return nx > px ? kAsSideRight : kAsSideLeft;
  }
  // Reached by a purely vertical step, and by a diagonal one whose vertical part touches by
  // itself. In a corner blocked both ways the floor or top therefore wins over the side, which
  // lets the walker land there.
  return ny > py ? kAsSideFloor : kAsSideTop;
}

// Walks from (x, y) to (nx, ny) one whole pixel at a time along the longer axis.
[[nodiscard]] std::expected<AsWalk, AirborneStepFailure> as_walk(SceneTerrainContact& contact,
                                                                 const AirborneRecord& record, std::int32_t x,
                                                                 std::int32_t y, std::int32_t nx,
                                                                 std::int32_t ny) {
  // Widened first, since the difference of two 32-bit positions may need 33 bits.
  const std::int64_t dx = std::int64_t{nx} - x;
  const std::int64_t dy = std::int64_t{ny} - y;
  // Counts pixel borders crossed, not distance. A move that stays inside its pixel gives 0, so the
  // loop is skipped, no contact is asked for and the walk ends at the target.
  const std::int64_t pixels = std::max(std::llabs((std::int64_t{nx} >> 16) - (x >> 16)),
                                       std::llabs((std::int64_t{ny} >> 16) - (y >> 16)));
  AsWalk walk{nx, ny, std::nullopt, kAsPixel};
  std::int32_t px = x;
  std::int32_t py = y;
  // Whole-pixel steps along the longer axis keep the start's fraction; the last step ends exactly
  // at the new position.
  const bool along_x = std::llabs(dx) >= std::llabs(dy);
  // The divisor below. It cannot be zero inside the loop, because crossing at least one pixel
  // border means the longer axis has moved.
  const std::int64_t major = along_x ? dx : dy;
  for (std::int64_t i = 1; i <= pixels; ++i) {
    std::int32_t qx = nx;
    std::int32_t qy = ny;
    if (i < pixels) {
      // From (0.5, 0.25) to (3.5, 1.75) there are 3 steps: i = 1 gives run 1.0 and minor 1.5 * 1.0
      // / 3.0 = 0.5, so the first stop is (1.5, 0.75), the next (2.5, 1.25), and the last is the
      // target itself.
      const std::int64_t run = (major < 0 ? -i : i) * kAsPixel;
      const std::int64_t minor = (along_x ? dy : dx) * run / major;
      qx = static_cast<std::int32_t>(x + (along_x ? run : minor));
      qy = static_cast<std::int32_t>(y + (along_x ? minor : run));
    }
    // Each query starts from the previous free position, so a long move cannot jump over thin
    // terrain between its two ends.
    if (ZK_TRY(as_touches(contact, record, px, py, qx, qy))) {
      const std::uint8_t side = ZK_TRY(as_side(contact, record, px, py, qx, qy));
      walk.x = px;
      walk.y = py;
      walk.contact = SceneContact{side, qx, qy};
      // Only the steps completed before the hit count. A hit on step 2 of 3 gives (1 << 16) / 3 =
      // 21845, about a third; a hit on the first step gives 0.
      walk.walked = static_cast<std::int32_t>(((i - 1) << 16) / pixels);
      return walk;
    }
    px = qx;
    py = qy;
  }
  return walk;
}

// Adds the velocity to the position and refuses a sum that leaves the 32-bit range or lands on its
// lowest value. The failure carries the true sum, computed in 64 bits.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, AirborneStepFailure> as_integrate(
    std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy) {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  if (__builtin_add_overflow(x, vx, &nx) || nx == kMin) {
    return std::unexpected(
        as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldX, std::int64_t{x} + vx));
  }
  if (__builtin_add_overflow(y, vy, &ny) || ny == kMin) {
    return std::unexpected(
        as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldY, std::int64_t{y} + vy));
  }
  return std::pair{nx, ny};
}

// How a step that did not fail ended.
enum class AsEnd : std::uint8_t { Moved, Quiet, SideStop, SpriteStop };

// Runs one update on the scene's own record, not on a copy. A failure or stop part way therefore
// leaves the changes made so far, such as a new velocity or position, and step_airborne_preview
// then blocks further steps.
[[nodiscard]] std::expected<AsEnd, AirborneStepFailure> as_run(terrain_source::PreviewScene& scene,
                                                               SceneTerrainContact& contact) {
  AirborneRecord& r = *scene.airborne;
  // Preconditions, in order.
  if (r.mode != MovementMode::kFalling) {
    return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Precondition, kAsFieldMode,
                                            static_cast<std::int64_t>(r.mode)));
  }
  const std::pair<std::uint32_t, std::uint32_t> words[] = {
      {kAsFieldTool, r.tool_word}, {kAsFieldHang, r.hang_word}, {kAsFieldPendingEvent, r.pending_event}};
  if (r.entry_word != 1) {
    return std::unexpected(
        as_field_failure(AirborneStepFailure::Kind::Precondition, kAsFieldEntry, r.entry_word));
  }
  for (const auto& [field, value] : words) {
    if (value != 0)
      return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Precondition, field, value));
  }
  // The water line is in whole pixels, so y is shifted down to match. With the line at 100, a
  // tumbet at pixel 100 passes and one at 101 is refused. Without the water bit in the mask the
  // line is not looked at.
  if ((r.contact_mask & kAsWaterContactBit) != 0 && scene.water_line < (r.y >> 16)) {
    AirborneStepFailure f;
    f.kind = AirborneStepFailure::Kind::Water;
    f.value = r.y >> 16;
    f.line = scene.water_line;
    return std::unexpected(f);
  }
  // Quiet updates.
  if (r.moving == 0 || r.held != 0) return AsEnd::Quiet;
  // A non-zero counter lets the walker sleep. It wakes on movement, on either event word, or
  // whenever the tick sum is a multiple of 13: words 20 and 6 make 26 and wake it. The sum is 64
  // bits wide so that it cannot wrap and shift that rhythm.
  if (r.settle_counter != 0) {
    const std::uint64_t ticks = std::uint64_t{scene.tick_words[0]} + scene.tick_words[1];
    const bool wake = ticks % kAsSettleTicks == 0 || r.vx != 0 || r.vy != 0 || scene.event_words[0] != 0 ||
                      scene.event_words[1] != 0;
    if (!wake) return AsEnd::Quiet;
    r.settle_counter = 0;
  }
  // Done before anything moves, so an unsupported mask or a broken registry fails with the
  // position and velocity untouched.
  ZK_TRY(check_walker_contact_categories(contact, r));
  r.pending_event = 0;
  // The events are used up only by an update that really runs. Clearing them keeps the same event
  // from waking the walker again next time.
  scene.event_words = {0, 0};

  // Movement.
  auto probed = probe_scene_walker_move(r.x, r.y, r.vx, r.vy, r, contact);
  // The error is one of two kinds: a blocked side, which is turned into a contact failure, or a
  // failure that is passed on as it is.
  if (!probed) {
    if (const auto* c = std::get_if<SceneContact>(&probed.error()))
      return std::unexpected(as_contact_failure(*c));
    return std::unexpected(std::get<AirborneStepFailure>(probed.error()));
  }
  r.vx = probed->vx;
  r.vy = probed->vy;
  const std::int32_t start_x = r.x;
  const std::int32_t start_y = r.y;
  std::int32_t vx = r.vx;
  std::int32_t vy = r.vy;
  // The first pass moves with the full velocity. If it meets the floor, the second spends what is
  // left of the update with the velocity after landing or bouncing. Two passes bound the work even
  // between close surfaces.
  for (int pass = 0; pass < 2; ++pass) {
    const auto [nx, ny] = ZK_TRY(as_integrate(r.x, r.y, vx, vy));
    const AsWalk walk = ZK_TRY(as_walk(contact, r, r.x, r.y, nx, ny));
    r.x = walk.x;
    r.y = walk.y;
    // After the second pass the movement ends whatever it met.
    if (!walk.contact || pass == 1) break;
    // Only the floor can be landed on. For the top or a side the walker is left at its last free
    // position and the spin is not updated.
    if (walk.contact->side != kAsSideFloor || r.mode != MovementMode::kFalling) return AsEnd::SideStop;
    const LandingOutcome landing = ZK_TRY(land_scene_walker(r, contact, scene.tick_words[0]));
    // The record is already in its landing mode here, but the scene keeps the sprite it had,
    // because this one is not among the frames the preview can draw.
    if (landing.landed && landing.sprite == kAsHeldLandingSprite) return AsEnd::SpriteStop;
    if (landing.landed) scene.airborne_sprite = landing.sprite;
    const std::int64_t remaining = std::int64_t{kAsPixel} - walk.walked;
    if (remaining > kAsPixel || remaining < 0) {
      return std::unexpected(
          as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldRemaining, remaining));
    }
    // After a hit one third of the way, 43691 is left, so a bounce velocity of -3.0 moves the
    // second pass by about -2.0. A landing has zeroed the velocity, so its second pass stays put.
    vx = as_mul(r.vx, static_cast<std::int32_t>(remaining));
    vy = as_mul(r.vy, static_cast<std::int32_t>(remaining));
  }
  // The spin follows the distance travelled this update.
  sim::RollingBody body{r.x - start_x, r.y - start_y,    r.spin_radius,
                        r.spin_angle,  r.spin_increment, r.spin_angle};
  // The distance is measured from the position before the first pass, so it covers both passes and
  // the pixel a bounce may have moved the walker down.
  auto spin = sim::rolling_spin_step(body);
  if (!spin) {
    AirborneStepFailure f;
    f.kind = AirborneStepFailure::Kind::Spin;
    f.detail = spin.error().message();
    return std::unexpected(f);
  }
  r.spin_increment = spin->increment;
  r.spin_angle = spin->angle;
  r.vx = as_clamp_velocity(r.vx);
  r.vy = as_clamp_velocity(r.vy);
  // The settle works on a copy and is written back only on success.
  r = ZK_TRY(settle_scene_walker(r, contact));
  return AsEnd::Moved;
}

// Copies the falling position into the whole-pixel pose, then rebuilds the batch. A position left
// of or above the scene is shown at 0, since the pose is unsigned.
void as_refresh(terrain_source::PreviewScene& scene) {
  if (scene.airborne) {
    scene.pixel_pose = {static_cast<std::uint16_t>(std::clamp(scene.airborne->x >> 16, 0, 0xFFFF)),
                        static_cast<std::uint16_t>(std::clamp(scene.airborne->y >> 16, 0, 0xFFFF))};
  }
  preview_scene_services().prepare_scene_batch(scene);
}

}  // namespace

std::string AirborneStepFailure::description() const {
  switch (kind) {
    case Kind::Precondition:
      return fmt::format("movement field {} holds {}", field, value);
    case Kind::Water:
      return fmt::format("the water line {} lies above the tumbet at y {}", line, value);
    case Kind::Landing:
      return fmt::format("the landing counter holds {}", value);
    case Kind::Contact:
      if (side == 0) return fmt::format("contact query failed: {}", detail);
      return fmt::format("contact on side {} at ({}, {})", side, x >> 16, y >> 16);
    case Kind::Motion:
      return fmt::format("motion field {} holds {}", field, value);
    case Kind::Spin:
      return fmt::format("spin step failed: {}", detail);
  }
  return "unknown failure";
}

// Clamps the velocity and decides whether the walker has come to rest. It can set the settled flag
// but does not clear it.
std::expected<AirborneRecord, AirborneStepFailure> settle_scene_walker(AirborneRecord record,
                                                                       SceneTerrainContact& contact) {
  record.vx = as_clamp_velocity(record.vx);
  record.vy = as_clamp_velocity(record.vy);
  const bool at_rest = record.vx == 0 && record.vy == 0;
  const bool others_clear = record.state_words[0] == 0 && record.state_words[1] == 0;
  // The ground is queried only when both components are zero, so a moving walker costs no query
  // and cannot fail here.
  if (at_rest && ZK_TRY(as_ground_below(contact, record, record.x, record.y))) {
    record.airborne_word = 0;
    if (others_clear) record.settled = true;
    return record;
  }
  // Rest without ground below still settles, provided the airborne word was already zero and both
  // state words are clear.
  if (at_rest && record.airborne_word == 0 && others_clear) record.settled = true;
  return record;
}

// Works out the velocity for this update by adding the record's step to it. A walker at rest is
// first checked for terrain one pixel away, in the directions the step would push it.
std::expected<ProbedVelocity, SceneProbeError> probe_scene_walker_move(std::int32_t x, std::int32_t y,
                                                                       std::int32_t vx, std::int32_t vy,
                                                                       AirborneRecord& record,
                                                                       SceneTerrainContact& contact) {
  const std::int32_t vertical = as_mul(record.vertical_step, record.step_factor);
  const std::int32_t horizontal = as_mul(record.horizontal_step, record.step_factor);
  // No vertical step means no change: the horizontal step is not applied either, and the moving
  // flags stay as they were.
  if (vertical == 0) return ProbedVelocity{vx, vy};
  bool supported = false;
  if (vx == 0 && vy == 0) {
    const std::int32_t dy = vertical > 0 ? kAsPixel : -kAsPixel;
    auto touched = as_touches(contact, record, x, y, x, y + dy);
    if (!touched) return std::unexpected(SceneProbeError(touched.error()));
    // Ground below a resting walker is support, not an obstacle. Terrain above it, when the step
    // points up, is reported as a contact.
    if (*touched && vertical > 0) {
      supported = true;
    } else if (*touched) {
      return std::unexpected(SceneProbeError(SceneContact{kAsSideTop, x, y + dy}));
    }
    if (horizontal != 0) {
      const std::int32_t dx = horizontal > 0 ? kAsPixel : -kAsPixel;
      auto side = as_touches(contact, record, x, y, x + dx, y);
      if (!side) return std::unexpected(SceneProbeError(side.error()));
      if (*side) {
        return std::unexpected(
            SceneProbeError(SceneContact{horizontal > 0 ? kAsSideRight : kAsSideLeft, x + dx, y}));
      }
    }
  }
  // A supported walker takes no horizontal step, but the vertical one is still added, so the
  // following walk presses it into the floor and can land it.
  const std::int64_t hx = std::int64_t{vx} + (supported ? 0 : horizontal);
  const std::int64_t hy = std::int64_t{vy} + vertical;
  const auto narrow = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  record.moving_x = true;
  record.moving_y = true;
  // The factor scales the steps first and then the whole sum. With a factor of 0.5, a vertical
  // step of 0.5 and vy 2.0, the result is (2.0 + 0.25) * 0.5 = 1.125; with a factor of 1.0 it is
  // simply 2.5.
  return ProbedVelocity{as_mul(record.step_factor, narrow(hx)), as_mul(record.step_factor, narrow(hy))};
}

// Called after a floor contact, with the record at its last free position. Ground directly below
// lands the walker; otherwise it bounces. The refusals come before the first write, so a refused
// landing leaves the record unchanged.
std::expected<LandingOutcome, AirborneStepFailure> land_scene_walker(AirborneRecord& record,
                                                                     SceneTerrainContact& contact,
                                                                     std::uint32_t tick) {
  if (record.mode != MovementMode::kFalling) {
    return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Precondition, kAsFieldMode,
                                            static_cast<std::int64_t>(record.mode)));
  }
  if (record.landing_counter != 0) {
    return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Landing, 0, record.landing_counter));
  }
  // The landing probe always asks the scene's full contact categories.
  AirborneRecord probe = record;
  // Set on a copy, so the walker's own mask, which may be zero, survives the probe.
  probe.contact_mask = sim::kSceneContactMask;
  probe.contact_kind = 1;
  LandingOutcome out;
  if (ZK_TRY(as_ground_below(contact, probe, record.x, record.y))) {
    if (record.landing_state != 9) {
      return std::unexpected(
          as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldLandingState, record.landing_state));
    }
    if (record.landing_secondary != 0) {
      return std::unexpected(as_field_failure(AirborneStepFailure::Kind::Motion, kAsFieldLandingSecondary,
                                              record.landing_secondary));
    }
    if (contact.body_kind == kAsHeldLandingBody) {
      out.sprite = kAsHeldLandingSprite;
    } else {
      // Chosen before the velocity is zeroed below; afterwards each landing would look like a slow
      // one. The 64-bit value keeps the absolute value defined for the lowest 32-bit number.
      out.sprite = std::abs(std::int64_t{record.vy}) < kAsHardLanding ? scene_batch::kAirborneSprites[1]
                                                                      : scene_batch::kAirborneSprites[2];
    }
    out.landed = true;
    // Leaving the falling mode is also how step_airborne_preview learns that the preview is over.
    record.mode = MovementMode::kJumpLanding;
    record.vx = 0;
    record.vy = 0;
    record.landed = true;
    return out;
  }
  // No ground yet: a pixel down is kept only when it stands on ground.
  if (record.y <= std::numeric_limits<std::int32_t>::max() - kAsPixel &&
      ZK_TRY(as_ground_below(contact, probe, record.x, record.y + kAsPixel))) {
    record.y += kAsPixel;
    out.moved_down = true;
  }
  // The vertical part is turned around and both are scaled: vy 4.0 with a bounce of 0.5 becomes
  // -2.0.
  const std::int32_t nvy = -as_mul(record.vy, record.bounce_y);
  const std::int32_t nvx = as_mul(record.vx, record.bounce_x);
  // Both components are dropped together or not at all. 0.125 and -0.25 add up to 0.375, below the
  // limit, so the walker stops bouncing.
  const bool slow = std::abs(std::int64_t{nvx}) + std::abs(std::int64_t{nvy}) < kAsSlowBounce;
  record.vx = slow ? 0 : nvx;
  record.vy = slow ? 0 : nvy;
  if (std::abs(std::int64_t{record.other_velocity[0]}) + std::abs(std::int64_t{record.other_velocity[1]}) <
      kAsSlowBounce) {
    record.other_velocity = {0, 0};
  }
  // At least 11 ticks must pass between turns, which keeps quick bounces from flipping the tumbet
  // back and forth: after a turn at tick 100 the next can come at 111.
  if (tick - record.facing_tick >= kAsFacingTicks) {
    // Uses the velocity after the bounce. Exactly 26214 either way, or a bounce that has died out,
    // keeps the present facing.
    const std::int32_t facing = record.vx < -kAsSlowBounce       ? -1
                                : record.vx >= kAsSlowBounce + 1 ? 1
                                                                 : record.facing;
    if (facing != record.facing) {
      record.facing = facing;
      record.facing_tick = tick;
    }
  }
  return out;
}

// Steps only while the stepping state is 1. Failures, blocked sides, unsupported sprites and
// landings set it to 2, and then each further call returns the stopped sentence. Landing is the
// one of these that still returns success.
std::expected<void, base::TextError> step_airborne_preview(terrain_source::PreviewScene& scene) {
  if (!scene.airborne) return std::unexpected(base::TextError(kAsNotAirborne));
  ZK_CHECK(scene.airborne_contact.has_value(), "airborne requires footprint banks");
  SceneTerrainContact& contact = *scene.airborne_contact;
  // The contact queries read the plane through this layout, so the valid length and the rows up to
  // the lower clip edge must lie within the bytes held. A negative edge counts as no rows.
  ZK_CHECK(contact.layout.valid_len <= contact.plane.size() && contact.layout.stride % 4 == 0 &&
               contact.layout.stride * static_cast<std::uint64_t>(std::max(contact.layout.clip_y1, 0)) <=
                   contact.plane.size(),
           "private terrain layout and row extent remain valid");
  if (scene.stepping_state != 1) {
    as_refresh(scene);
    return std::unexpected(base::TextError(kAsStopped));
  }
  auto ended = as_run(scene, contact);
  std::expected<void, base::TextError> result;
  if (!ended) {
    scene.stepping_state = 2;
    result = std::unexpected(
        base::TextError("Could not step the airborne preview: " + ended.error().description()));
  } else if (*ended == AsEnd::SideStop) {
    scene.stepping_state = 2;
    result = std::unexpected(base::TextError(kAsSideStop));
  } else if (*ended == AsEnd::SpriteStop) {
    scene.stepping_state = 2;
    result = std::unexpected(base::TextError(
        fmt::format("Sprite request {:#x} is outside the supported airborne frames.", kAsHeldLandingSprite)));
  } else if (scene.airborne->mode == MovementMode::kJumpLanding) {
    // A landed walker has nothing left to preview.
    scene.stepping_state = 2;
  }
  // Also runs after a failure, so the picture shows where the walker stopped.
  as_refresh(scene);
  return result;
}

}  // namespace zk::scene_preview
