/*
 * Advances one body by one tick through water, forces, motion, a speed limit and a rest check. The
 * step works on copies of the actor slot and the random generator and stores them back at the end,
 * so a failed step leaves both as they were. Motion takes one of two paths: a rope swing, or a
 * sweep of at most two passes whose contacts go to the landing response. Both paths, the forces
 * and the rest check ask the same overlap test, which looks for new contacts relative to the
 * position held in the overlap view. That view must therefore follow the record whenever a stage
 * moves the body.
 */
#include "zk/sim/body_motion.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "request_undo.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/health.h"
#include "zk/sim/launch.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/sound_ids.h"

namespace zk::sim {

namespace {

constexpr std::int32_t kOne = kFixedOne.raw();
constexpr std::int32_t kBodySpeedLimit = (32.0_fx).raw();
// Fractions of a tick are scaled so that 65536 is the whole tick and 32768 is half of it.
constexpr std::uint32_t kFullTick = 65536;
// A footprint without pixel data cannot be tested; its code follows the oversize code 1.
constexpr std::uint8_t kFootprintWithoutData = 2;

constexpr std::string_view kStaticTerrainBody = "static terrain body";
constexpr std::string_view kContextBinding = "registry/entry context binding";

// A 16.16 product formed in 64 bits and floored back to 16.16.
std::int32_t mul(std::int32_t a, std::int32_t b) noexcept {
  // The shift rounds towards minus infinity, not towards zero: mul(-1, 32768) forms -32768 and
  // yields -1, while mul(1, 32768) yields 0. A product too large for 32 bits keeps its low word.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

// Adds through unsigned words so that an overflow wraps around; signed overflow would be undefined
// behaviour.
std::int32_t body_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::uint32_t magnitude(std::int32_t v) noexcept {
  // Negating in unsigned arithmetic also covers the smallest value, whose magnitude 2147483648
  // does not fit a signed word.
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

std::unexpected<PreparedMovementError> dry(const PreparedServiceError& e) {
  return std::unexpected(PreparedMovementError::dry_motion_service(e));
}

// The error carries the offset and value of the record word that this step does not accept.
std::unexpected<PreparedMovementError> dry_word(std::uint16_t offset, std::uint32_t value) {
  PreparedMovementError e =
      PreparedMovementError::simple(PreparedMovementError::Cause::UnsupportedDryMotionWord);
  e.offset = offset;
  e.value = value;
  return std::unexpected(e);
}

std::unexpected<PreparedMovementError> profile(std::string_view text) {
  return std::unexpected(PreparedMovementError::walking_service(PreparedServiceError::profile(text)));
}

// Both the cache refresh and the overlap test go through this check before they build a mask. A
// footprint error already held by the view is passed on with its own code.
std::expected<FootprintView, PreparedServiceError> checked_footprint(const MoverCollisionView& view) {
  if (!view.footprint)
    return std::unexpected(PreparedServiceError::terrain_footprint(view.footprint.error()));
  const FootprintView& f = *view.footprint;
  // The product is formed in 64 bits, so two large dimensions cannot wrap round to a small pixel
  // count.
  if (static_cast<std::uint64_t>(f.width) * static_cast<std::uint64_t>(f.height) > kMaxFootprintPixels)
    return std::unexpected(PreparedServiceError::terrain_footprint(1));
  // Missing data is accepted for an empty footprint, because mask_overlaps_plane returns before
  // reading any pixel when a dimension is zero.
  if (f.plane.data == nullptr && f.width != 0 && f.height != 0)
    return std::unexpected(PreparedServiceError::terrain_footprint(kFootprintWithoutData));
  return f;
}

bool terrain_hit(const MoverCollisionView& view, const BodyMask& mask, std::int32_t x, std::int32_t y) {
  // The arithmetic shift floors a 16.16 position to its pixel, so -1 lands in pixel -1 and not in
  // pixel 0. The view's offset is added after that, in whole pixels.
  return mask_overlaps_plane(view.terrain, mask, body_add(x >> 16, view.offset_x),
                             body_add(y >> 16, view.offset_y));
}

// The rope's contact check of its free end: the body's own overlap test.
class OverlapContactCheck final : public RopeContactCheck {
 public:
  explicit OverlapContactCheck(BodyOverlapWorld& world) : world_(world) {}
  // Translates the overlap kinds into the rope's codes. The rope loop in step_static_terrain_body
  // only asks whether the code differs from kRopeFree, so terrain and bodies both lead to a bounce
  // there.
  std::expected<std::uint8_t, PreparedServiceError> check_point(std::int32_t x, std::int32_t y) override {
    const BodyOverlap hit = ZK_TRY(test_body_overlap(world_, x, y));
    switch (hit.kind) {
      case BodyOverlap::Kind::Free:
        return kRopeFree;
      case BodyOverlap::Kind::Terrain:
        return std::uint8_t{1};
      case BodyOverlap::Kind::Body:
        return std::uint8_t{0};
    }
    return kRopeFree;
  }

 private:
  BodyOverlapWorld& world_;
};

struct SweepContact {
  std::uint32_t edge = 0;
  std::uint32_t used = 0;  // the fraction of the pass travelled before the contact
  BodyOverlap hit{};
};

struct SweepResult {
  std::uint32_t remaining = 0;
  std::uint8_t passes = 0;
  std::uint8_t contacts = 0;
};

std::unexpected<PreparedMovementError> sweep_error(MotionError::Cause cause) {
  MotionError e;
  e.cause = cause;
  return std::unexpected(PreparedMovementError::with(PreparedMovementError::Cause::DryMotionSweep, e));
}

// The overlap test as a probe of the shared sweep and force steps: it keeps the last hit and the
// last failure for the caller.
class OverlapProbe final : public BodyProbe {
 public:
  explicit OverlapProbe(BodyOverlapWorld& world) : world_(world) {}
  BodyProbeAnswer probe_at(std::int32_t x, std::int32_t y) override {
    const auto r = test_body_overlap(world_, x, y);
    if (!r) {
      // BodyProbeAnswer has no room for a reason, so the error is kept here and the caller fetches
      // it once the shared step has reported the failure.
      error_ = r.error();
      return BodyProbeAnswer::Failed;
    }
    // The hit is replaced on every successful query, a free one included, so hit() describes the
    // latest answer and not the latest contact.
    hit_ = *r;
    return hit_.kind == BodyOverlap::Kind::Free ? BodyProbeAnswer::Free : BodyProbeAnswer::Contact;
  }
  [[nodiscard]] const BodyOverlap& hit() const noexcept { return hit_; }
  [[nodiscard]] const PreparedServiceError& error() const noexcept { return error_; }

 private:
  BodyOverlapWorld& world_;
  BodyOverlap hit_{};
  PreparedServiceError error_{};
};

// One pass of the sweep: moves the record towards its target and reports the contact, if any.
std::expected<std::optional<SweepContact>, PreparedMovementError> sweep_pass(BodyOverlapWorld& world,
                                                                             MovementRecord& m,
                                                                             std::uint32_t r) {
  OverlapProbe probe(world);
  const auto pass = sweep_body_pass(probe, m.x, m.y, m.vx, m.vy, r);
  if (!pass) {
    switch (pass.error()) {
      case BodySweepFailure::NoMagnitude:
        return sweep_error(MotionError::Cause::NoMagnitude);
      case BodySweepFailure::PositionOverflow:
        return sweep_error(MotionError::Cause::PositionOverflow);
      // Leaves the switch for the code below, which attaches the service error that the probe
      // kept.
      case BodySweepFailure::ContactQuery:
        break;
    }
    MotionError e;
    e.cause = MotionError::Cause::ContactQuery;
    e.service = probe.error();
    return std::unexpected(PreparedMovementError::with(PreparedMovementError::Cause::DryMotionSweep, e));
  }
  if (!*pass) return std::nullopt;
  // The edge and the used fraction come from the sweep, but what was hit comes from the probe's
  // latest answer, so this relies on the contact being the last query of the pass.
  return SweepContact{(*pass)->edge, (*pass)->used, probe.hit()};
}

// The sweep of a body not on the rope: at most two passes, each ended by a contact that the landing
// response answers.
std::expected<SweepResult, PreparedMovementError> sweep_body(MatchActorSlot& s, MovementRecord& m,
                                                             BodyMotionWorld& world,
                                                             const BodyContactValue& contact,
                                                             const BodyBinding& binding,
                                                             EngineRandom& random) {
  SweepResult result;
  std::uint32_t r = kFullTick;
  for (std::uint8_t pass = 1;; ++pass) {
    // The subtraction at the end of a pass is unsigned. A used fraction above 65536 would wrap r
    // to a huge value, and the next pass stops here instead of moving the body by it.
    if (r > kFullTick) {
      MotionError e;
      e.cause = MotionError::Cause::RemainingFraction;
      e.fraction = r;
      return std::unexpected(PreparedMovementError::with(PreparedMovementError::Cause::DryMotionSweep, e));
    }
    result.passes = pass;
    const auto hit = ZK_TRY(sweep_pass(world.overlap, m, r));
    if (!hit) {
      // A pass without contact uses up all that was left of the tick.
      r = 0;
      break;
    }
    // The contact: the landing response answers it with the contacted body's velocity in body_head.
    if (world.contacts != nullptr) {
      if (hit->hit.kind == BodyOverlap::Kind::Body) {
        const std::size_t index = hit->hit.body;
        const MoverBody& body = world.overlap.view.bodies[index];
        // A contacted body of kind 0 is addressed by its slot, any other by its position in the
        // view's body list.
        world.contacts->kind = body.kind == 0 ? ContactKind::Actor : ContactKind::RegistryBody;
        world.contacts->index = body.kind == 0 ? body.slot : index;
      }
      // The velocity is loaded before the landing response runs and, if the response applied,
      // written back afterwards with whatever the response made of it.
      m.body_head = read_contact_velocity(*world.contacts);
    }
    MovementContext context;
    context.slot = &s;
    context.view = world.overlap.view;
    context.view.x = m.x;
    context.view.y = m.y;
    context.entry = world.entry;
    // The landing response works on the record inside the slot, so the local record is stored
    // first and reloaded after the call. Without the store the response would see the position and
    // velocity from before this pass.
    s.movement = m;
    LandingContact landing;
    landing.edge = hit->edge;
    landing.tick = binding.step_tick;
    landing.category = contact.category;
    landing.world = world.contacts;
    const bool applied = ZK_TRY(respond_to_landing(context, random, landing));
    m = s.movement;
    if (applied && world.contacts != nullptr) write_contact_velocity(*world.contacts, m.body_head);
    result.contacts = static_cast<std::uint8_t>(result.contacts + 1);
    // The used fraction is relative to this pass, not to the tick. With 65536 left and 16384 used,
    // 49152 remain; if the second pass then uses 32768, half of that goes and 24576 remain. The
    // product needs 64 bits, since 65536 times 65536 does not fit 32.
    r -= static_cast<std::uint32_t>((static_cast<std::uint64_t>(hit->used) * r) >> 16);
    // The next pass starts from where the contact left the body.
    world.overlap.view.x = m.x;
    // The footprint cache is keyed on this position, so a move makes the next test rebuild it, and
    // whatever the body touches here no longer counts as a new contact.
    world.overlap.view.y = m.y;
    // After the second contact the rest of the tick is not travelled; it is handed back as the
    // remaining fraction.
    if (r == 0 || pass == 2) break;
  }
  result.remaining = r;
  return result;
}

}  // namespace

// Records whether the body overlaps terrain at the view's own position, which test_body_overlap
// uses to ignore terrain the body is already in. The cache is replaced in one assignment at the
// end, so a footprint error leaves the old one in place.
std::expected<void, PreparedServiceError> refresh_body_footprint(BodyOverlapWorld& world) {
  const MoverCollisionView& view = world.view;
  const FootprintView f = ZK_TRY(checked_footprint(view));
  BodyFootprintCache cache;
  cache.valid = true;
  cache.x = view.x;
  cache.y = view.y;
  cache.category_mask = view.category_mask;
  cache.overlaps_terrain = terrain_hit(view, BodyMask::of(f), view.x, view.y);
  cache.clip_x0 = f.plane.clip_x0;
  cache.clip_y0 = f.plane.clip_y0;
  cache.clip_x1 = f.plane.clip_x1;
  cache.clip_y1 = f.plane.clip_y1;
  world.cache = cache;
  return {};
}

// Returns the first new contact at the given position, in order of category. Terrain without a
// category is tested before all bodies; terrain with one is tested just before the bodies of that
// category. With terrain in category 3, a touching body of category 1 is reported ahead of the
// terrain, and a body of category 3 after it.
std::expected<BodyOverlap, PreparedServiceError> test_body_overlap(BodyOverlapWorld& world, std::int32_t x,
                                                                   std::int32_t y) {
  const MoverCollisionView& view = world.view;
  const BodyFootprintCache& cache = world.cache;
  // The key holds the position and the category mask, not the footprint or the offsets. Code that
  // changes those without moving the body has to call refresh_body_footprint itself.
  if (!cache.valid || cache.x != view.x || cache.y != view.y || cache.category_mask != view.category_mask) {
    ZK_TRY(refresh_body_footprint(world));
  }
  const FootprintView f = ZK_TRY(checked_footprint(view));
  const BodyMask mask = BodyMask::of(f);
  const std::optional<std::uint8_t> terrain = world.terrain_category;
  // Terrain that the body overlaps at its start is left out altogether, so an embedded body can
  // move out. Terrain with a category also needs its bit in the view's mask; the range test keeps
  // the shift below 32.
  const bool terrain_takes_part =
      !world.cache.overlaps_terrain &&
      (!terrain || (*terrain < 32 && ((view.category_mask >> *terrain) & 1u) != 0));
  const auto test_terrain = [&]() { return terrain_takes_part && terrain_hit(view, mask, x, y); };

  if (!terrain && test_terrain()) return BodyOverlap{BodyOverlap::Kind::Terrain, 0};
  // Without bodies there is no order to respect, so the walk through the categories is skipped.
  if (view.bodies.empty()) {
    if (terrain && test_terrain()) return BodyOverlap{BodyOverlap::Kind::Terrain, 0};
    return BodyOverlap{};
  }
  for (std::uint8_t category = 0; category < 32; ++category) {
    if (terrain && *terrain == category && test_terrain()) return BodyOverlap{BodyOverlap::Kind::Terrain, 0};
    if (((view.category_mask >> category) & 1u) == 0) continue;
    if (const auto body = first_new_body_contact(view, mask, x, y, category))
      return BodyOverlap{BodyOverlap::Kind::Body, *body};
  }
  return BodyOverlap{};
}

// Works on a copy of the state and returns it; the caller writes it back. There are three results:
// dry, wet with drag, or a skim that puts the body back on the surface.
std::expected<WetBodyState, PreparedMovementError> step_wet_body(BodyOverlapWorld& world, WetBodyState state,
                                                                 std::uint32_t flags, std::int32_t waterline,
                                                                 std::int32_t force_y) {
  const std::int32_t was_wet = state.water;
  state.skim = false;
  // Heights grow downwards, and the waterline's own pixel row still counts as dry: with the line
  // at 200, a body in row 200 is dry and one in row 201 is wet.
  if ((flags & kBodyWaterFlag) == 0 || (state.y >> 16) <= waterline) {
    state.water = 0;
    return state;
  }
  // Only a body that was dry can skim; one that is already wet goes straight to the drag below.
  if (was_wet == 0) {
    const std::uint32_t k = magnitude(state.vx >> 16);
    const std::uint32_t h = magnitude(state.vy);
    if (3u * h < k && h < 524288u && magnitude(state.vx) > 393216u) {
      // The surface has no fraction, so its pixel row equals the waterline and the test above
      // would call a body there dry.
      const std::int32_t surface = static_cast<std::int32_t>(static_cast<std::uint32_t>(waterline) << 16);
      const auto hit = test_body_overlap(world, state.x, surface);
      if (!hit) return dry(hit.error());
      // A skim needs a free place on the surface. If something is in the way, the body enters the
      // water like any other.
      if (hit->kind == BodyOverlap::Kind::Free) {
        state.y = surface;
        state.vx = mul(state.vx, kWaterDrag);
        state.vy = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(state.vy));
        // The body stays dry after a skim, so the step still applies the ordinary forces to it and
        // sees no change of wetness that would add a splash.
        state.water = 0;
        state.skim = true;
        return state;
      }
    }
  }
  state.vx = mul(state.vx, kWaterDrag);
  // The step skips apply_body_forces for a wet body, so force_y is added here. It comes after the
  // drag and is therefore not damped in the same tick.
  state.vy = body_add(mul(state.vy, kWaterDrag), force_y);
  state.water = 1;
  return state;
}

std::expected<BodyVelocity, PreparedMovementError> apply_body_forces(BodyOverlapWorld& world, std::int32_t x,
                                                                     std::int32_t y, BodyVelocity velocity,
                                                                     const BodyForces& forces) {
  OverlapProbe probe(world);
  // The OverlapProbe argument selects the shared overload that takes a probe, so this is not a
  // recursive call. An empty result is treated as a failed query, whose error the probe has kept.
  const std::optional<BodyVelocity> v = apply_body_forces(probe, x, y, velocity, forces);
  if (!v) return dry(probe.error());
  return *v;
}

std::expected<BodyRest, PreparedMovementError> settle_body_rest(BodyOverlapWorld& world, std::int32_t x,
                                                                std::int32_t y, BodyRest rest) {
  OverlapProbe probe(world);
  const std::optional<BodyRest> settled = settle_body_rest(probe, x, y, rest);
  if (!settled) return dry(probe.error());
  return *settled;
}

std::expected<void, PreparedMovementError> raise_impact_sound(ImpactSound form, MovementRecord& record,
                                                              MovementContext& context) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  MatchActorSlot& slot = *context.slot;
  if (form == ImpactSound::Splash) {
    const std::uint64_t speed = static_cast<std::uint64_t>(magnitude(record.vx)) + magnitude(record.vy);
    // The base volume is 32768 plus a fifth of the summed speeds: with vx 131072 and vy -196608
    // the sum is 327680 and the volume 98304. The sum is kept in 64 bits because two large
    // magnitudes can exceed 32, while a fifth of it fits again.
    const auto volume = static_cast<std::uint32_t>(speed / 5 + 32768);
    if (!slot.append_request(kRequestWaterSound, record.team, kSoundSplash, volume))
      return dry(PreparedServiceError::request_capacity());
    return {};
  }
  // Room is checked before anything changes, so the append below cannot fail for lack of space.
  if (slot.requests_full()) return dry(PreparedServiceError::request_capacity());
  RequestUndo undo(slot);
  undo.arm();
  const bool appended = slot.append_request(kRequestWaterSound, record.team, kSoundSkim, 1);
  ZK_CHECK(appended, "room for the skim sound was checked");
  if (record.mode != MovementMode::kFlyingAfterImpact) {
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    // The mode change runs on a copy, so a failure leaves the caller's record as it was. The early
    // return also skips undo.keep(), so the guard is still armed when it goes out of scope.
    MovementRecord m = record;
    const auto entered = context.entry->enter_movement_mode(m, MovementMode::kFlyingAfterImpact,
                                                            slot.context_byte, false, 0, context);
    if (!entered) return dry(entered.error());
    record = m;
  }
  undo.keep();
  return {};
}

// Errors and early returns leave the slot and the random generator untouched, but the overlap view
// and its cache move along with the stages and are not restored. The preconditions come before the
// activity test, so even an inactive body is refused if its record does not fit.
std::expected<BodyMotionOutcome, PreparedMovementError> step_static_terrain_body(
    MatchActorSlot& slot, BodyMotionWorld& world, const BodyContactValue& contact, const BodyBinding& binding,
    EngineRandom& random, bool force) {
  // 1. Preconditions, before anything is touched.
  if (contact.first != 0 || contact.second != 0 || contact.category >= 32) return profile(kStaticTerrainBody);
  if (binding.context != slot.context_byte) return profile(kContextBinding);
  const MovementRecord& current = slot.movement;
  const std::uint32_t code = mode_code(current.mode);
  if (!((code >= 101 && code <= 126) || (code >= 129 && code <= 131))) return dry_word(0x8c, code);
  // The response word must agree with the mode: 0 for kJumpInAir, 1 for every other accepted mode.
  const std::int32_t expected_response = current.mode == MovementMode::kJumpInAir ? 0 : 1;
  if (current.response != expected_response)
    return dry_word(0x88, static_cast<std::uint32_t>(current.response));
  // Without force the step handles neither rope nor water: a nonzero entry word, a nonzero wet
  // word or a position below the waterline is refused here, which lets the later stages skip those
  // cases.
  if (!force && current.entry_word != 0) return dry_word(0x104, current.entry_word);
  if (!force && current.rest_words[0] != 0)
    return dry_word(0xf8, static_cast<std::uint32_t>(current.rest_words[0]));
  if (!force && (current.flags & kBodyWaterFlag) != 0 && (current.y >> 16) > binding.waterline) {
    PreparedMovementError e =
        PreparedMovementError::simple(PreparedMovementError::Cause::UnsupportedWetMotionProfile);
    e.mask = current.flags;
    e.y = current.y;
    e.line = binding.waterline;
    return std::unexpected(e);
  }

  // 2. Activity.
  BodyMotionOutcome outcome;
  if (current.body_active == 0) return outcome;
  if (current.body_held != 0) {
    outcome.reason = BodyRestReason::Held;
    return outcome;
  }
  // Adding the slot spreads the periodic check over the ticks: slot 0 is due at tick 13, slot 1
  // already at tick 12.
  const auto cycle = static_cast<std::int32_t>(binding.tick + binding.slot);
  const bool stirred = current.vx != 0 || current.vy != 0 || current.rest_words[0] != 0 ||
                       current.rest_words[1] != 0 || current.rest_words[2] != 0;
  const bool checked = cycle % 13 == 0;
  // A body sleeps when its wake word is nonzero, it has no velocity and its rest words are zero.
  // Every thirteenth cycle it is stepped regardless.
  if (!checked && !stirred && current.wake != 0) {
    outcome.reason = BodyRestReason::Asleep;
    return outcome;
  }

  MatchActorSlot s = slot;
  EngineRandom rnd = random;
  MovementRecord m = s.movement;
  m.wake = 0;
  BodyOverlapWorld& overlap = world.overlap;
  // The start position goes into the view first, because contacts that already exist there are not
  // reported as new ones.
  overlap.view.x = m.x;
  overlap.view.y = m.y;
  MovementContext context;
  context.slot = &s;
  context.view = overlap.view;
  context.entry = world.entry;
  context.capture(m);

  // 3. The footprint at the start, and the rest words of this motion.
  if (auto r = refresh_body_footprint(overlap); !r) return dry(r.error());
  // The old wet word has to be read before the rest words are cleared; it decides between entering
  // the water and staying in it, and later whether there is a splash.
  const std::int32_t was_wet = m.rest_words[0];
  m.rest_words = {};
  const bool on_rope = force && m.entry_word != 0;

  // 4. Water.
  if (force) {
    const WetBodyState wet = ZK_TRY(step_wet_body(overlap, {m.x, m.y, m.vx, m.vy, was_wet, false}, m.flags,
                                                  binding.waterline, binding.force_y));
    m.x = wet.x;
    m.y = wet.y;
    m.vx = wet.vx;
    m.vy = wet.vy;
    m.rest_words[0] = wet.water;
    // A skim puts the body on the surface: the probes that follow start from there.
    overlap.view.x = m.x;
    overlap.view.y = m.y;
    if (wet.skim) ZK_TRY(raise_impact_sound(ImpactSound::Skim, m, context));
  }

  // 5. Forces, unless the body is under water.
  if (m.rest_words[0] == 0) {
    if (on_rope) {
      // On the rope only force_y acts, scaled by the gravity factor. The third rest word is set
      // when the scaled force is nonzero, which marks the body as stirred for the next tick's
      // sleep test.
      const std::int32_t f = mul(binding.force_y, m.gravity_factor);
      if (f != 0) {
        m.rest_words[2] = 1;
        m.vy = body_add(m.vy, f);
      }
    } else {
      const BodyVelocity v = ZK_TRY(apply_body_forces(
          overlap, m.x, m.y, {m.vx, m.vy, m.rest_words[2]},
          {binding.force_y, binding.force_x, m.gravity_factor, m.percent_scale, m.speed_scale}));
      m.vx = v.vx;
      m.vy = v.vy;
      m.rest_words[2] = v.forced;
    }
  }

  // 6. Entering or leaving the water splashes.
  if (force && m.rest_words[0] != was_wet) ZK_TRY(raise_impact_sound(ImpactSound::Splash, m, context));

  // 7. Motion.
  if (on_rope) {
    if (s.context.rope_coefficient_present != 1)
      return dry(PreparedServiceError::profile(kAttachedCoefficient));
    const std::uint32_t c8 =
        ZK_TRY_WITH(attached_coefficient_c8(s), PreparedMovementError::dry_motion_service);
    m.vx = mul(m.vx, static_cast<std::int32_t>(c8));
    m.vy = mul(m.vy, static_cast<std::int32_t>(c8));
    OverlapContactCheck check(overlap);
    // RopeBody takes vy before vx. The write-back after the loop reads them in the same order, a
    // into vy and b into vx, so the two places must change together.
    RopeBody body{m.x, m.y, m.vy, m.vx, m.entry_word, s.phase_coupling, world.rope.no_boost};
    const RopeSwingView view{&s, overlap.view.terrain, &check};
    std::uint32_t remaining = kFullTick;
    std::uint32_t allowance = world.rope.allowance;
    // The loop below counts its passes in the outcome itself, so the count has to start from zero.
    // It runs once in any case and a second time if part of the tick remains.
    outcome.passes = 0;
    do {
      const std::uint8_t swing =
          ZK_TRY_WITH(rope_swing_step(body, remaining, view), PreparedMovementError::dry_motion_service);
      outcome.passes = static_cast<std::uint8_t>(outcome.passes + 1);
      if (swing != kRopeFree) {
        rope_bounce(body, remaining, allowance);
        outcome.contacts = static_cast<std::uint8_t>(outcome.contacts + 1);
      }
    } while (outcome.passes <= 1 && remaining != 0);
    ZK_TRY_WITH(rope_top_damping(body, s, world.rope.limits), PreparedMovementError::dry_motion_service);
    m.x = body.x;
    m.y = body.y;
    m.vy = body.a;
    m.vx = body.b;
    // The rope code's attachment word goes back into the entry word, which decides at the next
    // step whether the body is still on the rope.
    m.entry_word = body.attached;
    s.phase_coupling = body.angle;
    m.angular_velocity = 0;
    outcome.remaining = remaining;
  } else {
    s.movement = m;
    const SweepResult swept = ZK_TRY(sweep_body(s, m, world, contact, binding, rnd));
    outcome.remaining = swept.remaining;
    outcome.passes = swept.passes;
    outcome.contacts = swept.contacts;
    // The spin is taken from the velocity after the sweep, so a landing in this tick already
    // affects it.
    const auto spin =
        rolling_spin_step(RollingBody{m.vx, m.vy, m.spin_radius, m.angle, m.angular_velocity, m.angle});
    if (!spin)
      return std::unexpected(
          PreparedMovementError::with(PreparedMovementError::Cause::DryMotionAngularWords, spin.error()));
    m.angular_velocity = spin->increment;
    m.angle = spin->angle;
  }

  // 8. The speed limit.
  m.vx = std::clamp(m.vx, -kBodySpeedLimit, kBodySpeedLimit);
  // Each axis is limited by itself, so a diagonal speed can still reach about 45.25. The limit
  // follows the motion and so bounds the next tick's travel, not the one just made.
  m.vy = std::clamp(m.vy, -kBodySpeedLimit, kBodySpeedLimit);

  // 9. Rest.
  overlap.view.x = m.x;
  // The rope path has not moved the view since the water stage, so without this update the rest
  // check would look for new contacts relative to the old position.
  overlap.view.y = m.y;
  const BodyRest rest = ZK_TRY(settle_body_rest(overlap, m.x, m.y, {m.vx, m.vy, m.rest_words, m.wake}));
  m.vx = rest.vx;
  m.vy = rest.vy;
  m.rest_words = rest.rest_words;
  m.wake = rest.wake;

  // 10. Commit.
  s.movement = m;
  // No step after this point can fail, so the slot and the random generator advance together or
  // not at all.
  slot = s;
  random = rnd;
  outcome.moved = true;
  return outcome;
}

}  // namespace zk::sim
