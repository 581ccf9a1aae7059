// The base visit of the presentation and the per-tick bookkeeping after an engine tick.
#include "zk/runtime/presentation_state.h"

#include <algorithm>
#include <limits>

#include "zk/base/try.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"

namespace zk::runtime {
namespace {

// Advances a match's on-screen state in signed 16.16 fixed point, where 65536 is one.
// presentation_inputs reads the engine into a plain snapshot, and update_presentation_state uses
// it for one visit: dims, music, camera, emission and particles run on a copy that replaces the
// caller's state at the end, so an error return leaves that state as it was.
// presentation_after_tick separately updates the state in place after an engine tick. Emission and
// particles draw from the same scene_random, so their order decides the numbers both get.
constexpr std::int32_t kPresOne = 65536;
constexpr std::int32_t kPresHalf = kPresOne / 2;
// The pause dim falls by this much per visit and snaps to its target within kPauseDimSnap.
constexpr std::int32_t kPauseDimFall = 3276;
constexpr std::int32_t kPauseDimSnap = 6554;
// The configuration dim moves by a tenth of its gap per visit, at least kConfigurationDimStep.
constexpr std::int32_t kTenth = 6553;
constexpr std::int32_t kConfigurationDimStep = 1966;
// Music ducking: the target rises to kDuckCeiling, the fade moves by kFadeRise or kFadeFall.
constexpr std::int32_t kDuckRise = 1638;
constexpr std::int32_t kDuckFall = 196;
constexpr std::int32_t kDuckCeiling = 29491;
constexpr std::int32_t kFadeRise = 655;
constexpr std::int32_t kFadeFall = 196;
// Camera smoothing: 0.8 of the old position and 0.2 of the target, snapping within 0.2; the zoom
// word decays by 0.9 and vanishes below 0.2.
constexpr std::int32_t kKeepFactor = 52428;
constexpr std::int32_t kTakeFactor = 13107;
constexpr std::int32_t kZoomDecay = 58982;
// A focus choice younger than this limits the candidate search to itself and those before it.
constexpr std::uint64_t kChoiceHoldTicks = 50;
// The environment emission's horizontal cycle and offset (whole pixels).
constexpr std::uint32_t kEmissionCycle = 2432;
constexpr std::int32_t kEmissionOffset = 256;
// The outer fade's step.
constexpr std::int32_t kOuterFadeStep = 1966;
// Per tick: the camera timers' growth, the coordinates' largest step.
constexpr std::int32_t kCameraTimerStep = 3276;
constexpr std::int32_t kCameraCoordinateStep = 4915;
constexpr std::int32_t kDriftBand = 128 * kPresOne;
constexpr std::int32_t kDriftStep = 327;
// A tumbet moving faster than this (|vx| + |vy|) counts as in flight.
constexpr std::int32_t kInFlightSpeed = kPresHalf;
constexpr std::uint32_t kFlyingMode = 111;
constexpr std::uint32_t kPresTeamSlots = 8;
// The hold-pose table of weapon class 4 by sub-kind 2 to 11.
constexpr std::array<std::uint8_t, 10> kClassFourPoses{1, 0, 2, 1, 0, 0, 0, 0, 0, 1};

// The shift rounds towards minus infinity: -1 times 58982 stays -1, while 1 times 58982 gives 0. A
// decaying negative value therefore needs a snap to reach zero.
[[nodiscard]] std::int32_t fixed_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((std::int64_t{a} * b) >> 16);
}

// Rounds to the nearest whole pixel with halves going up: 98304 (1.5) gives 2 pixels, -98304 gives
// -1.
[[nodiscard]] std::int32_t whole_pixel(std::int32_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v + kPresHalf) & 0xFFFF0000u);
}

// Both steps are positive sizes. The min and max stop the value on the target, so a step larger
// than the gap does not overshoot.
[[nodiscard]] std::int32_t toward(std::int32_t value, std::int32_t target, std::int32_t up,
                                  std::int32_t down) noexcept {
  if (value < target) return std::min(target, value + up);
  if (value > target) return std::max(target, value - down);
  return value;
}

// The dim rises in one visit but falls gradually. From 65536 to 0 takes 20 visits: 18 steps reach
// 6568, still outside the snap distance, the 19th reaches 3292 and the 20th snaps to 0.
void step_pause_dim(PresentationState& p, bool live, std::uint64_t hold) {
  if (!live || hold != 0) return;
  const std::int32_t target = p.scene_ready != 0 ? kPresOne : 0;
  if (p.pause_dim < target) {
    p.pause_dim = target;
  } else if (p.pause_dim > target) {
    // Within the snap distance it takes the target; otherwise it falls by one step.
    p.pause_dim = p.pause_dim - target < kPauseDimSnap ? target : p.pause_dim - kPauseDimFall;
  }
}

void step_configuration_dim(PresentationState& p, const PresentationInputs& in) {
  const std::int32_t target = in.dim_while_not_ready && p.scene_ready == 0 ? kPresOne : 0;
  const std::int32_t gap = target - p.configuration_dim;
  const std::int32_t magnitude = gap < 0 ? -gap : gap;
  // The proportional step shrinks with the gap, so the minimum takes over below a gap of about
  // 19660 and makes the dim arrive. A gap of 65536 moves by 6553 first; a gap of 1000 closes at
  // once.
  const std::int32_t step = std::max(fixed_mul(magnitude, kTenth), kConfigurationDimStep);
  p.configuration_dim = toward(p.configuration_dim, target, step, step);
}

// The target ramps and the fade follows it more slowly: from rest the target is at the ceiling
// after 19 visits, the fade after 46. With neither a ready scene nor a cue the target drops to 0
// at once and the fade alone makes the descent, 151 visits from the ceiling.
void step_music(PresentationState& p) {
  if (p.scene_ready != 0 || p.music_cue) {
    if (p.music_duck_target > kDuckCeiling) {
      p.music_duck_target = std::max(kDuckCeiling, p.music_duck_target - kDuckFall);
    } else {
      p.music_duck_target = std::min(kDuckCeiling, p.music_duck_target + kDuckRise);
    }
  } else {
    p.music_duck_target = 0;
  }
  p.music_fade = std::clamp(toward(p.music_fade, p.music_duck_target, kFadeRise, kFadeFall), 0, kPresOne);
}

// The list must not be empty, since front() seeds the result; choose_camera_target tests in_flight
// before calling.
[[nodiscard]] FocusBox bounding_box(const std::vector<FocusBox>& boxes) {
  FocusBox box = boxes.front();
  for (const FocusBox& b : boxes) {
    box.left = std::min(box.left, b.left);
    box.top = std::min(box.top, b.top);
    box.right = std::max(box.right, b.right);
    box.bottom = std::max(box.bottom, b.bottom);
  }
  return box;
}

[[nodiscard]] std::int32_t centre(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
}

// Step 4: the camera target; a projection notice is kept for step 6.
void choose_camera_target(PresentationState& p, const PresentationInputs& in,
                          std::optional<std::string_view>& notice) {
  if (p.target_hold != 0) {
    --p.target_hold;
    return;
  }
  std::optional<FocusBox> focus;
  // Boxes in flight outrank the fixed focus, which outranks the candidates. With no focus at all
  // the previous target stays.
  if (!in.in_flight.empty()) {
    focus = bounding_box(in.in_flight);
  } else if (in.fixed_focus) {
    focus = in.fixed_focus;
  } else {
    std::size_t limit = kFocusCandidates;
    // During the hold an earlier candidate may still take over, but a later one may not. With
    // candidate 2 chosen at tick 100, ticks up to 149 search 0 to 2; from tick 150 the whole list
    // is open again.
    if (p.chosen_candidate && in.tick - p.chosen_at_tick < kChoiceHoldTicks) limit = *p.chosen_candidate + 1;
    for (std::size_t i = 0; i < limit; ++i) {
      if (!in.candidates[i]) continue;
      // The tick is stamped on a change of choice, the first included, and is not refreshed while
      // the same candidate wins, so the hold runs from when it was picked.
      if (p.chosen_candidate != i) p.chosen_at_tick = in.tick;
      p.chosen_candidate = i;
      focus = in.candidates[i];
      break;
    }
  }
  if (!focus) return;
  // A box behind the camera plane is tried by its second corner.
  std::expected<ProjectedPoint, base::TextError> projected =
      project_to_camera_plane(p.camera, 0, focus->left, focus->top);
  if (!projected) projected = project_to_camera_plane(p.camera, 0, focus->right, focus->bottom);
  // The projected point itself is unused; projecting serves as a test of the plane. On failure the
  // previous target stays and the smoothing goes on towards it.
  if (!projected) {
    notice = kTargetPlaneIneligible;
    return;
  }
  // Words 0 and 1 are the target position. Word 2 is the zoom, which smooth_camera decays, so it
  // is left alone here.
  p.target.words[0] = centre(focus->left, focus->right);
  p.target.words[1] = centre(focus->top, focus->bottom);
}

// Step 5: the smoothing towards the target and the bounds check.
void smooth_camera(PresentationState& p, const PresentationInputs& in,
                   std::optional<std::string_view>& notice) {
  // The two factors add up to 65535, one short of 1.0, so a camera at rest would creep: at 100
  // pixels the blend gives 6553500 instead of 6553600. The snap absorbs this. From 0 towards 10
  // pixels the first visit reaches 131070, just under 2 pixels.
  const auto axis = [](std::int32_t old, std::int32_t target) {
    const std::int32_t t = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) & 0xFFFF0000u);
    const std::int32_t next = fixed_mul(old, kKeepFactor) + fixed_mul(t, kTakeFactor);
    const std::int64_t gap = std::int64_t{next} - t;
    return (gap < 0 ? -gap : gap) < kTakeFactor ? t : next;
  };
  p.camera.x = axis(p.camera.x, p.target.words[0]);
  p.camera.y = axis(p.camera.y, p.target.words[1]);
  std::int32_t zoom = fixed_mul(p.target.words[2], kZoomDecay);
  if ((zoom < 0 ? -zoom : zoom) < kTakeFactor) zoom = 0;
  p.target.words[2] = zoom;
  // A failed fit keeps the smoothed position and replaces a notice from the target step; a
  // successful one leaves that notice standing. Failures are told apart by message text, so the
  // constants must match those fixed_divide reports.
  const std::expected<CameraRecord, base::TextError> fitted =
      fit_camera_to_bounds(p.camera, 0, in.left_bound);
  if (fitted) {
    p.camera = *fitted;
  } else if (fitted.error().message() == kFixedDivisionByZero) {
    notice = kFixedDivisionByZero;
  } else if (fitted.error().message() == kFixedQuotientOverflow) {
    notice = kFixedQuotientOverflow;
  } else {
    notice = kCameraPlaneIneligible;
  }
}

// The band runs from left up to, but not including, the world width minus left, so a particle on
// the right edge reappears at left. The width test must come before the loops, which could run
// without end on a zero or negative width.
[[nodiscard]] std::int32_t wrap_horizontal(std::int32_t x, std::int32_t left) noexcept {
  const std::int64_t right = kWorldWidthFixed - left;
  const std::int64_t width = right - left;
  if (width <= 0) return x;
  std::int64_t v = x;
  while (v < left) v += width;
  while (v >= right) v -= width;
  return static_cast<std::int32_t>(v);
}

void step_particles(PresentationState& p, const PresentationInputs& in) {
  for (EnvironmentParticle& particle : p.particles) {
    // Dead particles draw no numbers, so the count of live ones affects what later users of
    // scene_random get.
    if (particle.y == kDeadParticleY) continue;
    // The position moves with the velocity of the previous visit; the new velocity computed below
    // takes effect on the next one.
    particle.x += fixed_mul(particle.vx, particle.drift);
    particle.y += particle.vy;
    // A live particle uses the current state and its successor, then leaves the state one step
    // further on. The low 16 bits minus 32768 push the speed by up to half a unit either way
    // before the 0.8 damping: from rest without wind, a draw of 65535 gives 32767 and then 26213.
    const std::uint32_t first = p.scene_random;
    const std::uint32_t second = scene_step(first);
    const std::int64_t vx = std::int64_t{particle.vx} + (first % 65536) + std::int64_t{in.wind} * 10 - 32768;
    const std::int64_t vy =
        std::int64_t{particle.vy} + (second % 65536) + std::int64_t{particle.phase_step} * 50 - 32768;
    particle.vx = static_cast<std::int32_t>((vx * kKeepFactor) >> 16);
    particle.vy = static_cast<std::int32_t>((vy * kKeepFactor) >> 16);
    if ((particle.y >> 16) >= in.particle_limit) {
      particle.y = kDeadParticleY;
    } else {
      particle.x = wrap_horizontal(particle.x, in.left_bound);
    }
    particle.phase += particle.phase_step;
    p.scene_random = scene_step(second);
  }
}

// A rise from 0 takes 34 steps, since 33 steps of 1966 reach 64878. kHeld has no exit here, so a
// held fade stays until its state is set elsewhere. The counter grows once per idle step and once
// when a fall reaches 0.
void step_outer_fade(OuterFade& fade) {
  switch (fade.state) {
    case OuterFadeState::kIdle:
      fade.level = std::max(0, fade.level - kOuterFadeStep);
      ++fade.counter;
      break;
    case OuterFadeState::kRising:
      fade.level = std::min(kPresOne, fade.level + kOuterFadeStep);
      if (fade.level == kPresOne)
        fade.state = fade.hold_at_top ? OuterFadeState::kFalling : OuterFadeState::kHeld;
      break;
    case OuterFadeState::kHeld:
      break;
    case OuterFadeState::kFalling:
      fade.level = std::max(0, fade.level - kOuterFadeStep);
      if (fade.level == 0) {
        fade.state = OuterFadeState::kIdle;
        ++fade.counter;
      }
      break;
  }
}

// A box without size, so bounding_box can merge it with others and centre gives back the slot's
// own position.
[[nodiscard]] FocusBox slot_box(const sim::MatchActorSlot& slot) {
  return FocusBox{slot.movement.x, slot.movement.y, slot.movement.x, slot.movement.y};
}

}  // namespace

std::string_view fixed_division_error(bool quotient) noexcept {
  return quotient ? kFixedQuotientOverflow : kFixedDivisionByZero;
}

// Scaling before dividing keeps the fraction: 65536 by 32768 gives 131072, which is 2.0. Small
// divisors can leave the 32-bit range: 32768 by 1 would be 2147483648, one above the limit, and
// returns the overflow error.
std::expected<std::int32_t, base::TextError> fixed_divide(std::int32_t a, std::int32_t b) {
  if (b == 0) return std::unexpected(base::TextError(fixed_division_error(false)));
  const std::int64_t q = (std::int64_t{a} * kPresOne) / b;
  if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(base::TextError(fixed_division_error(true)));
  return static_cast<std::int32_t>(q);
}

std::expected<ProjectedPoint, base::TextError> project_to_camera_plane(const CameraRecord& camera,
                                                                       std::int32_t depth_offset,
                                                                       std::int32_t x, std::int32_t y) {
  // The denominator must be positive for a point to be eligible. A depth of 2.0 with a plane
  // distance of 1.0 and no offset gives a scale of 2.0.
  const std::int64_t denominator = std::int64_t{depth_offset} + camera.depth - camera.plane_distance;
  if (denominator <= 0 || denominator > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(base::TextError(kTargetPlaneIneligible));
  ProjectedPoint point;
  point.scale = ZK_TRY(fixed_divide(camera.depth, static_cast<std::int32_t>(denominator)));
  point.x = fixed_mul(point.scale, x - whole_pixel(camera.x));
  point.y = fixed_mul(point.scale, y - whole_pixel(camera.y));
  const std::int64_t near = std::int64_t{depth_offset} + camera.depth;
  if (near > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(base::TextError(fixed_division_error(true)));
  // With an offset of 0 this is exactly 1.0; a camera depth of 0 fails here with the
  // division-by-zero error.
  point.depth_factor = ZK_TRY(fixed_divide(static_cast<std::int32_t>(near), camera.depth));
  return point;
}

std::expected<CameraRecord, base::TextError> fit_camera_to_bounds(const CameraRecord& camera,
                                                                  std::uint32_t flags,
                                                                  std::int32_t left_bound) {
  static_cast<void>(flags);
  // The camera's own position projects with the scale the framing uses; an ineligible plane or a
  // failed division leaves the camera to the caller's notice.
  const ProjectedPoint at = ZK_TRY(project_to_camera_plane(camera, 0, camera.x, camera.y));
  static_cast<void>(at);
  CameraRecord fitted = camera;
  const std::int64_t right = kWorldWidthFixed - left_bound;
  // std::clamp needs a lower limit that is not above the upper one, so crossed bounds leave the
  // camera unclamped. The limit applies to x; y passes through.
  if (right >= left_bound) {
    fitted.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(camera.x, left_bound, right));
  }
  return fitted;
}

// Reads the state without advancing it; the caller does that afterwards. State 5 gives variant 1
// and an x of -251 pixels, and x spans -256 to 2175 pixels.
EmissionRecord scene_emission(std::uint32_t state, std::int32_t height) noexcept {
  EmissionRecord e;
  e.emitted = true;
  e.variant = static_cast<std::uint8_t>(((state + 3) % 4) + 1);  // ((state - 1) mod 4) + 1
  e.x = static_cast<std::int32_t>((static_cast<std::int32_t>(state % kEmissionCycle) - kEmissionOffset) *
                                  kPresOne);
  e.y = height;
  return e;
}

PresentationInputs presentation_inputs(const engine::MatchEngine& engine, ControllerProfile profile) {
  PresentationInputs in;
  in.profile = profile;
  in.emission_profile = engine.configuration.scene_detail.has_value();
  in.emission_height = 0;
  in.particle_limit = static_cast<std::int32_t>(engine.terrain.layout().height);
  in.left_bound = engine.environment.controller.left_fixed;
  in.wind = engine.trailer.entry_context.force_x;
  in.round_end = !engine::match_outcome_open(engine.turn);
  in.tick = engine.trailer.tick_counter;
  const sim::TurnRecord& turn = engine.turn;
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    const sim::MatchActorSlot& slot = engine.actors[s];
    if (!slot.occupied()) continue;
    const std::int64_t speed = std::int64_t{slot.movement.vx < 0 ? -slot.movement.vx : slot.movement.vx} +
                               (slot.movement.vy < 0 ? -std::int64_t{slot.movement.vy} : slot.movement.vy);
    // Mode and speed must both match, so a tumbet in the flying mode that has slowed to 0.5 or
    // less no longer draws the camera.
    if (static_cast<std::uint32_t>(slot.movement.mode) == kFlyingMode && speed > kInFlightSpeed)
      in.in_flight.push_back(slot_box(slot));
  }
  // A crate that waits to fall or comes down on its parachute is in flight too: the camera follows a
  // drop until the crate falls freely.
  for (const engine::ProjectileRecord& record : engine.projectile) {
    if (record.vacant() || record.world.present != static_cast<std::int32_t>(engine::WorldKind::kCrate))
      continue;
    if (record.crate_state == engine::kCrateWaiting || record.crate_state == engine::kCrateParachute)
      in.in_flight.push_back(FocusBox{record.body.x, record.body.y, record.body.x, record.body.y});
  }
  // The first candidate is the tumbet that holds the turn.
  if (turn.owner_present != 0 && turn.owner_team >= 1 && turn.owner_member >= 1) {
    // Team and member count from 1, and the test above keeps the subtractions from wrapping. Team
    // 2, member 3 is slot 10.
    const std::size_t active = (std::size_t{turn.owner_team} - 1) * kPresTeamSlots + (turn.owner_member - 1u);
    if (active < sim::kActorSlots && engine.actors[active].occupied())
      in.candidates[0] = slot_box(engine.actors[active]);
  }
  return in;
}

// A visit that is not live freezes the pause dim, the music, the hold counter and the credits,
// while the configuration dim, the camera and the particles still move.
std::expected<VisitResult, base::TextError> update_presentation_state(
    PresentationState& presentation, const PresentationInputs& inputs, bool live, std::uint32_t emission_flag,
    std::uint64_t emission_word, PacingState& pacing, VisitControls* controls) {
  static_cast<void>(emission_word);
  PresentationState p = presentation;
  step_pause_dim(p, live, p.hold_counter);
  step_configuration_dim(p, inputs);
  if (live) step_music(p);
  std::optional<std::string_view> notice;
  choose_camera_target(p, inputs, notice);
  smooth_camera(p, inputs, notice);
  // This replaces a notice from either camera step, although the camera has still moved.
  if (inputs.profile != ControllerProfile::kOrdinaryOffline) notice = kCameraIdentityUnbound;
  p.camera_notice = notice;
  if (!inputs.emission_profile && emission_flag != 0)
    return std::unexpected(base::TextError(kNoEmissionProfile));
  // An emission is made when the low three bits of the phase word are 0: at 0, 8 and 16, but not
  // at 1 to 7. The record is built before the state advances.
  if (inputs.emission_profile && (p.phase_word & 0x7u) == 0) {
    p.emission = scene_emission(p.scene_random, inputs.emission_height);
    p.scene_random = p.scene_random * kSceneTwoStepMultiplier + kSceneTwoStepIncrement;
  }
  step_particles(p, inputs);
  // The controls see the state after the particles and before the countdowns. This is the last
  // step that can fail, so a failed visit spends no credit below.
  if (controls != nullptr) ZK_TRY(controls->run_visit_controls(p));

  if (live) {
    // A running hold uses up the visit, so credits wait until it reaches 0. A credit is spent even
    // when a profile note or the round's end keeps the outer fade from stepping.
    if (p.hold_counter != 0) {
      --p.hold_counter;
    } else if (pacing.visit_credits != 0) {
      --pacing.visit_credits;
      if (!pacing.profile_note && !inputs.round_end) step_outer_fade(p.outer);
    }
  }
  presentation = std::move(p);
  return VisitResult{presentation.camera};
}

void presentation_after_tick(PresentationState& p, const engine::MatchEngine& engine,
                             const engine::TickOutput& output) {
  static_cast<void>(output);
  const sim::TurnRecord& turn = engine.turn;
  const std::array<std::uint8_t, 3> owner{static_cast<std::uint8_t>(turn.phase), turn.owner_team,
                                          turn.owner_member};
  // A change of phase, team or member clears the highlight, so it does not carry over into another
  // turn.
  if (owner != p.highlight_turn) {
    p.highlight_turn = owner;
    p.highlight_team.reset();
    p.highlight_level = 0;
  }
  for (std::int32_t& timer : p.camera_timers) timer += kCameraTimerStep;
  // Closes a fifth of the gap, rounded down. From above the weight reaches its target; from below
  // it settles up to 5 raw units short, because 5 times 13107 is 65535 and shifts to 0.
  p.camera_weight += fixed_mul(p.camera_weight_target - p.camera_weight, kTakeFactor);
  for (std::size_t i = 0; i < p.camera_coordinates.size(); ++i) {
    p.camera_coordinates[i] = toward(p.camera_coordinates[i], p.camera_coordinate_targets[i],
                                     kCameraCoordinateStep, kCameraCoordinateStep);
  }
  // Hold poses: a slot entering the weapon modes takes the pose of its selected weapon.
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    const sim::MatchActorSlot& slot = engine.actors[s];
    const auto mode = static_cast<std::uint16_t>(slot.movement.mode);
    const std::uint16_t before = p.previous_modes[s];
    p.previous_modes[s] = mode;
    HoldPose& hold = p.hold_poses[s];
    // Entering is a change into modes 103 to 109, except 107 to 103, 103 to 104 and 107 to 104,
    // which keep the pose already held. A change from 104 to 103 does count.
    const bool entering = mode != before && mode >= 103 && mode <= 109 && !(mode == 103 && before == 107) &&
                          !(mode == 104 && (before == 103 || before == 107));
    if (entering && slot.occupied()) {
      const engine::ActorControls& controls = engine.inventory.actor_controls[s];
      std::uint8_t pose = 0;
      if (controls.selection_present != 0 && controls.selected_weapon < engine.configuration.weapons.size()) {
        // Two lookups are needed: the selection is a row index, and that row's id is the index
        // into the descriptors.
        const std::uint8_t code = engine.configuration.weapons[controls.selected_weapon].id;
        const weapons::GameWeaponDescriptor& d = engine.configuration.descriptor[code];
        if (d.kind == 1) pose = 1;
        // The table starts at sub-kind 2, so sub-kind 4 reads entry 2 and gives pose 2. The range
        // test keeps the index within the ten entries.
        if (d.kind == 4 && d.subkind >= 2 && d.subkind <= 11) pose = kClassFourPoses[d.subkind - 2];
      }
      hold.pose = pose;
    }
    if (hold.pose && slot.occupied()) {
      // The blend closes a fifth of its distance to 1.0 per tick: from 0 it goes to 13107, then
      // 23592.
      hold.blend = fixed_mul(hold.blend, kKeepFactor) + kTakeFactor;
      hold.angle += fixed_mul(slot.movement.angle - hold.angle, kTakeFactor);
    }
  }
  for (DriftEntry& entry : p.drift) {
    std::array<std::int32_t, 9>& w = entry.words;
    w[3] += w[4];
    // The order delays the wind: w[0] uses the old w[7], w[7] moves towards the old w[8], and the
    // new wind is stored last. A change in force_x thus reaches w[7] one tick later and w[0] a
    // tick after that.
    w[0] =
        std::clamp(w[0] + w[6] + 10 * w[7], p.drift_reference - kDriftBand, p.drift_reference + kDriftBand);
    w[7] = toward(w[7], w[8], kDriftStep, kDriftStep);
    w[8] = engine.trailer.entry_context.force_x;
  }
  p.wind = engine.trailer.entry_context.force_x;
}

}  // namespace zk::runtime
