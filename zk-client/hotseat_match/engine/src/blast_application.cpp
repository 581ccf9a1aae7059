/*
 * Applies one blast to the match: first to the actors, then to the graves, and through a separate
 * entry point to the projectile table. All three take damage and knock from blast_hit, which
 * weakens both with distance. For an actor, the blast can break its rope, cost it health,
 * interrupt its weapon, throw it into a flying or tumbling mode and end its turn. Actor requests
 * are flushed before and after the actor pass, so the slots are up to date when it starts and when
 * the graves follow. Velocities and positions are 32-bit values that wrap, while distances are
 * measured in 64 bits.
 */
#include "zk/engine/blast_application.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/random.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

using base::TextError;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;
using sim::PreparedServiceError;

namespace blast_detail {

constexpr std::uint32_t kMaxPower = 255;
// The value 1.0 in 16.16 fixed point.
constexpr std::int64_t kFraction = 65536;
// The phases an interrupted weapon use is left in.
constexpr std::uint8_t kFirearmInterrupted = 4;
constexpr std::uint8_t kMeleeInterrupted = 5;
constexpr std::uint8_t kTerrainToolInterrupted = 5;

// Keeps the low 32 bits, so 2147483648 becomes -2147483648. Going through unsigned types drops the
// high bits without signed overflow.
std::int32_t wrap32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Working in 64 bits lets the most negative 32-bit value be negated without overflow.
std::int64_t magnitude(std::int64_t v) noexcept {
  return v < 0 ? -v : v;
}

// Modes in which a creature is out of the blast's reach: held by a tool, dying or drowning.
bool spared_by_blast(MovementMode mode) noexcept {
  return mode == MovementMode::kToolBodyHeld || mode == MovementMode::kDeath ||
         mode == MovementMode::kDrowning || mode == MovementMode::kDrowningPose;
}

// The pattern arrives at run time, hence fmt::runtime; fmt cannot check it while compiling, so it
// must suit a single string argument.
TextError formatted(std::string_view pattern, const std::string& argument) {
  return TextError(fmt::format(fmt::runtime(pattern), argument));
}

TextError invalid_power(std::string_view pattern, std::uint32_t power) {
  return formatted(pattern, BlastArithmeticError{power}.debug_string());
}

// Makes the error mapper for ZK_TRY_WITH. The slot number is captured by value, so the mapper does
// not depend on the caller's variable.
auto slot_failure(std::uint64_t slot) {
  return [slot](PreparedMovementError e) {
    return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
  };
}

std::expected<void, TextError> require_actor(const SlotTable& slots, std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  return {};
}

// Puts the actor into `mode` with the match sprite as its one input item. The hanging pose a broken
// rope leaves (mode 114) is one of the modes entered with an entry context; it is entered with an
// empty one, which carries no value.
std::expected<void, TextError> start_with_sprite(BlastContext& c, std::uint64_t slot, MovementMode mode,
                                                 std::uint32_t sprite) {
  // The sprite is looked up before the slot is opened for editing, so a failed lookup leaves the
  // actor in its old mode.
  const sim::ProviderEntry entry = ZK_TRY(c.exit->services->lookup_match_sprite(sprite, 0));
  SlotTable& slots = *c.actors->slots;
  ZK_TRY(require_actor(slots, slot));
  std::optional<sim::ProviderContext> context;
  if (mode == MovementMode::kHeldPose) context = sim::ProviderContext{};
  ZK_TRY_WITH(sim::start_movement_provider(slots.edit(slot), mode, true, std::span(&entry, 1), context),
              slot_failure(slot));
  return {};
}

// The tether test: a rope with a joint (or the tumbet itself) within the reach breaks.
std::expected<bool, TextError> tether_in_reach(const MatchActorSlot& slot, const BlastNotice& notice,
                                               std::uint32_t power) {
  // The blast centre and the actor are passed as whole positions, not as an offset, and the power
  // itself serves as the reach.
  const sim::FixedPair centre{notice.x, notice.y};
  const sim::FixedPair self{slot.movement.x, slot.movement.y};
  return ZK_TRY_WITH(sim::rope_point_near(slot, centre, self, power), [](const sim::ConstraintError& e) {
    return formatted(kBlastTetherUnavailable, e.message());
  });
}

// One prepared movement of the knocked tumbet into mode 125 against the receiver plane.
std::expected<void, TextError> tumble(BlastContext& c, std::uint64_t slot, const sim::BitPlane& receiver) {
  SlotTable& slots = *c.actors->slots;
  ZK_TRY(require_actor(slots, slot));
  // The movement runs on a copy of the slot and a separate record. The slot is written only after
  // success, so a failed step leaves the actor as it was.
  MatchActorSlot copy = slots[slot];
  sim::MovementRecord record = copy.movement;
  sim::MovementContext context;
  context.slot = &copy;
  context.view = c.view;
  // Replaces the terrain in this step's view alone; the view in the blast context keeps its own.
  context.view.terrain = receiver;
  context.capture(record);
  ZK_TRY_WITH(sim::advance_prepared_movement(context, record, MovementMode::kFastFall),
              [slot](PreparedServiceError e) {
                return session_text(
                    MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e)));
              });
  copy.movement = record;
  slots.edit(slot) = copy;
  return {};
}

// The turn of the current actor ends when a blast knocks it while it plays or retreats.
void end_knocked_turn(BlastContext& c, std::uint64_t slot) {
  sim::TurnRecord& turn = *c.turn;
  if (turn.owner_present == 0) return;
  // Owner numbers count from 1: team 2, member 3 gives 1 * 8 + 2 = slot 10. The cast turns an
  // owner team of 0 into 255, which lands far beyond the slots of a real team.
  const std::uint64_t team = static_cast<std::uint8_t>(turn.owner_team - 1);
  const std::uint64_t member = static_cast<std::uint8_t>(turn.owner_member - 1);
  if (team * 8 + member != slot) return;
  // A turn in any other phase is left as it is, even when its owner is the knocked actor.
  if (turn.phase != sim::TurnPhase::Active && turn.phase != sim::TurnPhase::Retreat) return;
  turn.phase = sim::TurnPhase::TurnOver;
  c.turn_words->shooting_acknowledgement = 0;
  c.turn_words->controls_ended = 0;
  turn.retreat_ended = 0;
  turn.retreat_left_ms = 0;
}

std::expected<void, TextError> blast_slot(BlastContext& c, const BlastNotice& notice, std::uint32_t power,
                                          std::uint64_t s, const sim::BitPlane& receiver) {
  SlotTable& slots = *c.actors->slots;
  // Kept from the start because the steps below change the mode, and the loop reset near the end
  // depends on the mode the blast found.
  const MovementMode mode_at_start = slots[s].movement.mode;
  const MatchActorSlot& slot = slots[s];
  // Dereferenced without a test because apply_blast calls this only for powers up to 255, the one
  // condition on which blast_hit fails.
  const BlastHit hit = *blast_hit(wrap32(std::int64_t{slot.movement.x} - notice.x),
                                  wrap32(std::int64_t{slot.movement.y} - notice.y), power, notice.knock);

  // Tested before the damage, so a blast can break the rope of an actor that is itself too far
  // away to be hurt.
  if (slot.movement.entry_word != 0 && ZK_TRY(tether_in_reach(slot, notice, power))) {
    ZK_TRY(release_slot_tool_binding(slots, s, c.tether_tick));
    ZK_TRY(start_with_sprite(c, s, MovementMode::kHeldPose, kBlastTetherSprite));
  }
  if (hit.damage == 0) return {};

  // The early return on zero damage also protects hit_band: damage above 0 means the power is
  // above 0, which that function insists on.
  if (notice.percentage == 1) c.journal->blast_marks |= hit_band(hit.damage, power);
  ActorBlastWords& words = (*c.contact)[s];
  // The total takes the full damage, before any halving.
  words.damage_total += static_cast<std::uint32_t>(hit.damage);
  const bool halving = words.damage_halving != 0;
  // Halving rounds down and adds one: 51 becomes 26, and 1 stays 1, so a halved hit still costs
  // health.
  const std::int32_t damage = halving ? hit.damage / 2 + 1 : hit.damage;

  ZK_TRY(emit_blast_sparks(*c.sparks, *c.random, c.gravity, c.spark_option, slots[s].movement.x,
                           slots[s].movement.y, notice.x, notice.y, damage));
  ZK_TRY_WITH(damage_actor_health(slots, s, damage, false),
              [](const MovementSessionError& e) { return session_text(e); });
  // A halved hit ends here: it costs health and throws sparks but gives no knock, interrupts no
  // weapon and ends no turn.
  if (halving) return {};

  {
    sim::MovementRecord& m = slots.edit(s).movement;
    m.vx = wrap32(std::int64_t{m.vx} + hit.knock_x);
    m.vy = wrap32(std::int64_t{m.vy} + hit.knock_y);
  }
  words.knocked = 1;
  // The tool is released and the old mode finished before a new mode starts. The knock is already
  // in the velocity by then, and the speed test below reads the velocity after these exits.
  ZK_TRY(release_slot_tool_binding(slots, s, c.tether_tick));
  ZK_TRY(finish_slot_exit_mode(*c.exit, s));

  ZK_TRY(require_actor(slots, s));
  const sim::MovementRecord& knocked = slots[s].movement;
  // Speed is the sum of both magnitudes, without a square root. A weak knock becomes a tumble
  // against the receiver plane, a stronger one a flight.
  if (magnitude(knocked.vx) + magnitude(knocked.vy) < kBlastFlightSpeed) {
    ZK_TRY(tumble(c, s, receiver));
  } else {
    ZK_TRY(start_with_sprite(c, s, MovementMode::kFlyingAfterImpact, kBlastFlightSprite));
  }

  ActorControls& controls = c.inventory->actor_controls[s];
  // A shot whose ammunition was still owed is charged now, to team s / 8, unless ammo_guard is
  // set. The flag is cleared here because clear_pending_controls does not touch it, and leaving it
  // set would keep the charge owed.
  if (words.ammo_guard == 0 && controls.shooting.ammo_pending == 1) {
    (void)charge_selected_weapon(*c.inventory, s / 8);
    controls.shooting.ammo_pending = 0;
  }
  clear_pending_controls(controls);
  if (mode_at_start != MovementMode::kToolInUse && mode_at_start != MovementMode::kToolExit)
    controls.loop = 0;

  ZK_TRY(require_actor(slots, s));
  // Read again because starting the new mode may have changed the velocity. Between the two limits
  // the actor keeps its facing.
  const std::int32_t vx = slots[s].movement.vx;
  if (vx < -kBlastFacingSpeed) {
    slots.edit(s).movement.facing = -1;
  } else if (vx > kBlastFacingSpeed) {
    slots.edit(s).movement.facing = 1;
  }
  end_knocked_turn(c, s);
  return {};
}

std::expected<void, TextError> blast_graves(BlastContext& c, const BlastNotice& notice, std::uint32_t power) {
  GraveTable& graves = *c.graves;
  // An excessive power is refused only if it would reach a dry grave; with none in the table the
  // blast succeeds and changes nothing here.
  if (power > kMaxPower) {
    for (const GraveRecord& grave : graves) {
      if (!grave.vacant() && grave.wet == 0)
        return std::unexpected(invalid_power(kGraveBlastUnavailable, power));
    }
    return {};
  }
  for (GraveRecord& grave : graves) {
    if (grave.vacant() || grave.wet != 0) continue;
    const BlastHit hit = *blast_hit(wrap32(std::int64_t{grave.body.x} - notice.x),
                                    wrap32(std::int64_t{grave.body.y} - notice.y), power, notice.knock);
    // Graves move only up and down. This runs for each dry grave at any distance: one out of reach
    // gets no knock or damage but still loses its sideways speed and is woken.
    grave.body.vx = 0;
    grave.body.vy = wrap32(std::int64_t{grave.body.vy} + hit.knock_y);
    grave.damage = wrap32(std::int64_t{grave.damage} + hit.damage);
    grave.body.sleeping = 0;
  }
  return {};
}

}  // namespace blast_detail

// Puts the weapon controls into their interrupted state. It leaves ammo_pending and loop alone;
// blast_slot settles those itself.
void clear_pending_controls(ActorControls& controls) noexcept {
  using namespace blast_detail;
  controls.shooting.remaining = 0;
  controls.shooting.phase = 0;
  controls.firearm.phase = kFirearmInterrupted;
  controls.firearm.remaining = 0;
  controls.firearm.repeat_remaining_ms = 0;
  controls.melee.phase = kMeleeInterrupted;
  controls.melee.remaining = 0;
  controls.terrain_tool.phase = kTerrainToolInterrupted;
  controls.terrain_tool.remaining = 0;
  controls.terrain_tool.working = 0;
}

std::string BlastArithmeticError::debug_string() const {
  return fmt::format("InvalidPower({})", power);
}

// Gives full damage near the centre and less in a straight line down to zero at the reach.
// Distance is the sum of both offsets, not the true length. Fails only for a power above 255.
std::expected<BlastHit, BlastArithmeticError> blast_hit(std::int32_t dx, std::int32_t dy, std::uint32_t power,
                                                        std::int32_t knock_percent) noexcept {
  using namespace blast_detail;
  if (power > kMaxPower) return std::unexpected(BlastArithmeticError{power});
  const std::int64_t reach = blast_reach(power);
  // Measured in 64 bits, so that far bodies never wrap into the blast.
  const std::int64_t d = magnitude(dx) + magnitude(dy) - kBlastFullPowerDistance;
  if (d > reach) return BlastHit{};
  const std::int64_t near = d < 0 ? 0 : d;
  // With a reach of 100 and 25 of it used up, the share is 75 * 65536 / 100 = 49152; at power 60
  // the damage is 49152 * 60 >> 16 = 45.
  const std::uint64_t share = static_cast<std::uint64_t>(((reach - near) * kFraction) / reach);
  BlastHit hit;
  hit.damage = static_cast<std::int32_t>((share * power) >> 16);
  if (hit.damage == 0) return hit;
  const std::optional<sim::FixedDirection> direction = sim::fixed_direction(dx, dy);
  // Without a direction the hit keeps its damage and gives no knock.
  if (!direction) return hit;
  const auto knock = [&](std::int32_t unit) {
    // A unit of 65536 with damage 45 gives 589824, and a knock_percent of 50 halves that to
    // 294912. Damage never exceeds the power, at most 255, which keeps this product small.
    const std::int32_t scaled = unit * hit.damage / 5;
    return wrap32(std::int64_t{scaled} * knock_percent / 100);
  };
  hit.knock_x = knock(direction->unit_x);
  hit.knock_y = knock(direction->unit_y);
  return hit;
}

std::uint8_t hit_band(std::int32_t damage, std::uint32_t power) noexcept {
  using namespace blast_detail;
  ZK_CHECK(power != 0, "hit band of an admitted power");
  // Rounded down before the comparison: 45 of 60 is 75 percent, the medium band, and 64.9 percent
  // still counts as light.
  const std::int64_t percent = std::int64_t{damage} * 100 / std::int64_t{power};
  if (percent >= 100) return kHitBandFull;
  if (percent >= 80) return kHitBandHeavy;
  if (percent >= 65) return kHitBandMedium;
  if (percent >= 50) return kHitBandLight;
  return 0;
}

std::expected<void, TextError> apply_blast(BlastContext& c, const BlastNotice& notice,
                                           std::span<const std::uint8_t> receiver) {
  using namespace blast_detail;
  ZK_CHECK(c.journal != nullptr && c.actors != nullptr && c.actors->slots != nullptr && c.exit != nullptr &&
               c.exit->services != nullptr && c.terrain != nullptr && c.inventory != nullptr &&
               c.contact != nullptr && c.turn != nullptr && c.turn_words != nullptr && c.graves != nullptr &&
               c.marker != nullptr && c.sparks != nullptr && c.random != nullptr,
           "blast context holds its records");
  *c.marker = BlastMarker{1, notice.x, notice.y};

  // The layout view stops the program when the terrain's layout and row extent disagree.
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(*c.terrain);
  if (receiver.size() != c.terrain->row_extent()) {
    const terrain::MonochromeStorageError e{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                            c.terrain->row_extent(), receiver.size()};
    return std::unexpected(formatted(kBlastReceiverUnavailable, e.debug_string()));
  }
  ZK_CHECK(c.view.footprint.has_value(), "checked owned footprint");
  // The plane takes its shape from the terrain but its bits from the receiver, which is why the
  // sizes had to match. It only points at the receiver's bytes, so they must outlive the call.
  sim::BitPlane plane = layout.plane;
  plane.data = receiver.data();
  plane.data_len = receiver.size();

  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  // A negative power turns into a huge unsigned one, so -1 is refused by the same test as 256.
  const std::uint32_t power = static_cast<std::uint32_t>(notice.power);
  SlotTable& slots = *c.actors->slots;
  if (power > kMaxPower) {
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (slots[s].occupied() && !spared_by_blast(slots[s].movement.mode))
        return std::unexpected(invalid_power(kBlastArithmeticUnavailable, power));
    }
  } else {
    // Slots are handled in rising order, and each hit is passed the shared random state for its
    // sparks. A failure stops the pass, with earlier slots already changed.
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!slots[s].occupied() || spared_by_blast(slots[s].movement.mode)) continue;
      ZK_TRY(blast_slot(c, notice, power, s, plane));
    }
  }
  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  return blast_graves(c, notice, power);
}

// Damages and pushes the records of the table, leaving out vacant, removed and excluded ones. A
// failure partway leaves the records before it changed.
std::expected<void, TextError> projectile_blast(ProjectileTable& table, const BlastNotice& notice,
                                                bool exclude, std::uint64_t excluded_identity,
                                                std::uint8_t& hit_bands, ProjectileBlastReceivers receivers) {
  using namespace blast_detail;
  ZK_CHECK(receivers.flames != nullptr && receivers.bodies != nullptr, "projectile blast receivers");
  const std::uint32_t power = static_cast<std::uint32_t>(notice.power);
  // The records the blast passes over are only looked at, through the const table: the tick's undo
  // copies every record reached through the other one, and most records of a table are vacant.
  const ProjectileTable& records = table;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ProjectileRecord& found = records[i];
    if (found.vacant()) continue;
    // The identity counts only when exclude is set, so any value may be passed otherwise.
    if (exclude && projectile_entity_id(i) == excluded_identity) continue;
    if (found.fire_spark.present != 0 || found.common_debris.present != 0) continue;
    if (receivers.bodies->skipped_by_main_pass(found, i)) continue;
    ProjectileRecord& record = table[i];
    // Flames answer through their own receiver and take none of the damage or push below.
    if (record.flame.present != 0) {
      ZK_TRY_WITH(receivers.flames->flame_blast_response(record, i, notice), [](const TextError& e) {
        return formatted(kFlameBlastUnavailable, std::string(e.message()));
      });
      continue;
    }
    if (record.removed() != 0) continue;
    const BlastHit hit =
        ZK_TRY_WITH(blast_hit(wrap32(std::int64_t{record.body.x} - notice.x),
                              wrap32(std::int64_t{record.body.y} - notice.y), power, notice.knock),
                    [](const BlastArithmeticError& e) {
                      return formatted(kProjectileBlastUnavailable, e.debug_string());
                    });
    // The total only grows; held at the 32-bit limit it can never turn into a negative count.
    record.blast_damage = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{record.blast_damage} + hit.damage, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    const std::int32_t total = record.blast_damage;
    const std::int32_t kind = record.world.present;
    if (notice.percentage == 1 && kind != static_cast<std::int32_t>(WorldKind::kOilDrum)) {
      // Returned as an error because hit_band would stop the program on a power of 0. The damage
      // total has already been written by then.
      if (power == 0) return std::unexpected(TextError(kPercentageBlastWithoutPower));
      hit_bands |= hit_band(hit.damage, power);
    }
    // A suspended record takes damage but no push. Weight is a 16.16 factor: 32768 passes on half
    // the knock, so 589824 adds 294912.
    if (record.suspended() == 0) {
      const std::int64_t weight = record.weight();
      record.body.vx = wrap32(std::int64_t{record.body.vx} + ((std::int64_t{hit.knock_x} * weight) >> 16));
      record.body.vy = wrap32(std::int64_t{record.body.vy} + ((std::int64_t{hit.knock_y} * weight) >> 16));
    }
    // The test is on the accumulated total, not on this hit, so a crate damaged by an earlier
    // blast is loosened even if this one did not reach it. The same holds for the oil drum.
    if (total != 0 && kind == static_cast<std::int32_t>(WorldKind::kCrate))
      receivers.bodies->loosen_crate(record, i);
    if (total != 0 && kind == static_cast<std::int32_t>(WorldKind::kOilDrum))
      receivers.bodies->ignite_oil_drum(record, i);
  }
  return {};
}

}  // namespace zk::engine
