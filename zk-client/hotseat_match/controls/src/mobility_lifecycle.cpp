#include "zk/controls/mobility_lifecycle.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"

namespace zk::controls {

using base::TextError;
using mobility_tools::MobilityContext;
using mobility_tools::MobilityTransaction;
using sim::MovementMode;

namespace {

constexpr std::uint64_t ml_team_slots = 8;
// The pose phase past which a played departure pose lets the Teleport leave.
constexpr std::int32_t ml_pose_played = 65535;
// The request value a tool mode's entry carries.
constexpr std::uint32_t ml_tool_request_value = 30146;

TextError ml_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

std::expected<void, TextError> ml_borrowed(const MobilityContext& c, std::uint64_t slot) {
  ZK_CHECK(c.mobility.size() == sim::kActorSlots, "mobility context holds every actor's record");
  if (slot >= sim::kActorSlots || slot != c.slot)
    return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  return {};
}

std::expected<void, TextError> ml_present(const MobilityContext& c, std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(ml_slot_text());
  return {};
}

bool ml_turn_actor(const sim::TurnRecord& turn, std::uint64_t slot) {
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return false;
  return (std::uint64_t{turn.owner_team} - 1) * ml_team_slots + (turn.owner_member - 1u) == slot;
}

// The sprites a tool mode plays.
std::expected<std::vector<sim::ProviderEntry>, TextError> ml_mode_sprites(MobilityContext& c,
                                                                          MovementMode mode) {
  std::vector<std::uint32_t> sprites;
  switch (mode) {
    case MovementMode::kToolInstalled:
      sprites = {kTeleportingSprite};
      break;
    case MovementMode::kHeldPose:
      sprites = {kHeldPoseSprite};
      break;
    case MovementMode::kMobilityPoseAlternate:
      sprites = {kBungeeSprite};
      break;
    case MovementMode::kParachute:
      sprites = {kParachuteOpenSprite, kParachuteSprite};
      break;
    default:
      break;
  }
  std::vector<sim::ProviderEntry> entries;
  for (const std::uint32_t sprite : sprites)
    entries.push_back(ZK_TRY(c.sprites->lookup_match_sprite(sprite, 0)));
  return entries;
}

std::expected<void, TextError> ml_flush(MobilityContext& c) {
  return engine::flush_actor_requests_text(*c.journal, *c.actors);
}

// Ends the state of a tool whose tumbet has left its modes: the state word is cleared and the
// pending ammunition taken.
void ml_end_state(MobilityContext& c, std::uint64_t slot) {
  c.inventory->actor_controls[slot].mobility_control = 0;
  engine::consume_pending_ammo(*c.inventory, slot);
}

// A weapon is armed while the tumbet holds a selected weapon of which its team has a unit.
bool ml_armed(const MobilityContext& c, std::uint64_t slot) {
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  return controls.selection_present != 0 && controls.selected_weapon < c.weapons.size() &&
         engine::team_has_selected_ammunition(*c.inventory, slot / ml_team_slots);
}

// The slot holds the turn (its turn-control flag) and has no action pending.
bool ml_free_turn_tumbet(const MobilityContext& c, std::uint64_t slot) {
  return ml_turn_actor(*c.turn, slot) && (*c.actors->slots)[slot].context.activation_word == 0;
}

bool ml_parachute_air_mode(MovementMode mode) {
  return mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
         mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling ||
         mode == MovementMode::kFastFall;
}

// A turn tumbet falling fast with the Parachute armed opens it: in a jump or a fall, or in the fast fall
// the movement sends a tumbet into once it falls faster than 8 pixels a tick. A tumbet flying from a
// blast or already hanging from a tool does not open it.
bool ml_parachute_opens(const MobilityContext& c, std::uint64_t slot) {
  if (c.descriptor.id != mobility_tools::kParachute) return false;
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  return ml_parachute_air_mode(s.movement.mode) && s.movement.vy >= kParachuteFallSpeed &&
         ml_free_turn_tumbet(c, slot) && ml_armed(c, slot);
}

// The turn's tumbet stands with the Bungee armed and hangs on no rope.
bool ml_bungee_stands(const MobilityContext& c, std::uint64_t slot) {
  if (c.descriptor.id != mobility_tools::kBungee) return false;
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  const bool standing = s.movement.mode == MovementMode::kIdle || s.movement.mode == MovementMode::kWalking;
  return standing && s.movement.entry_word == 0 && ml_free_turn_tumbet(c, slot) && ml_armed(c, slot);
}

// The tumbet stood with the Bungee armed when the lifecycle last looked and falls now: it walked off
// an edge (the walk itself is the movement tick's).
bool ml_bungee_walked_off(const MobilityContext& c, std::uint64_t slot) {
  if (c.descriptor.id != mobility_tools::kBungee || c.mobility[slot].stood == 0) return false;
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  return s.movement.mode == MovementMode::kFalling && s.movement.entry_word == 0 &&
         ml_free_turn_tumbet(c, slot) && ml_armed(c, slot);
}

// Runs a rope constraint operation on a copy of the slots with the engine's terrain placement; the
// slot and its terrain words are written back only when the operation succeeded.
template <typename Op>
std::expected<bool, TextError> ml_on_constraint(MobilityContext& c, const LifecycleTerrain& terrain,
                                                std::uint64_t slot, Op&& op) {
  engine::SlotTable& slots = *c.actors->slots;
  sim::ActorSlotArray copy = slots.slots();
  engine::SlotTerrainWordTable words = *terrain.words;
  engine::TerrainPlacement placement(slots.slots(), words, terrain.terrain);
  const sim::ConstraintContext constraint{&copy, slot, &placement, sim::ConstraintMode::kLive};
  const std::expected<bool, sim::ConstraintError> raw = op(constraint);
  std::expected<bool, TextError> result =
      raw ? std::expected<bool, TextError>(*raw) : std::unexpected(TextError(raw.error().message()));
  result = placement.settle(std::move(result));
  if (!result) return result;
  if (copy[slot] != slots[slot]) slots.edit(slot) = copy[slot];
  *terrain.words = words;
  return result;
}

std::expected<bool, TextError> ml_probe(MobilityContext& c, const LifecycleTerrain& terrain,
                                        std::uint64_t slot, std::int32_t x, std::int32_t y) {
  return engine::apply_terrain_change_to_slot(*c.actors->slots, *terrain.words, terrain.terrain, slot, x, y);
}

// Ties a tumbet that walked off an edge to the Bungee's cord: the free drop below it decides whether
// the cord holds and where it rests; tied, the tumbet hangs in the Bungee mode and the Bungee's unit
// is spent.
std::expected<void, TextError> ml_attach_bungee(MobilityContext& c, const LifecycleTerrain& terrain,
                                                std::uint64_t slot) {
  engine::SlotTable& slots = *c.actors->slots;
  const sim::MatchActorSlot& start = slots[slot];
  const std::int32_t x = start.movement.x;
  const std::int32_t y = start.movement.y;
  const std::uint32_t flight = start.movement.flags;
  // The least drop that takes the cord, from the slot's tool binding word (in whole pixels).
  const std::int64_t least =
      std::int64_t{static_cast<std::int32_t>(start.movement.entry_word)} * 65536 - kBungeeProbeStep;
  // The free drop, probed 6 pixels at a time while the probe stays above the terrain's bottom.
  std::int64_t drop = 0;
  while (drop < kBungeeDropLimit) {
    const std::int64_t probe = std::int64_t{y} + drop + kBungeeProbeStep;
    if ((probe >> 16) >= terrain.height) break;
    if (!ZK_TRY(ml_probe(c, terrain, slot, x, static_cast<std::int32_t>(probe)))) break;
    drop += kBungeeProbeStep;
  }
  slots.edit(slot).movement.flags = kBungeeReturnFlightWord;
  static_cast<void>(ZK_TRY(ml_probe(c, terrain, slot, x, y)));
  slots.edit(slot).movement.flags = flight;
  if (drop < least) return {};
  c.mobility[slot].rest = static_cast<std::int32_t>(drop * 7 / 8 - kBungeeRestSlack);

  const sim::MovementRecord hung = slots[slot].movement;
  if (!ZK_TRY(ml_probe(c, terrain, slot, hung.x, hung.y + kBungeeHangProbe))) return {};
  const bool tied = ZK_TRY(ml_on_constraint(c, terrain, slot, [&](const sim::ConstraintContext& constraint) {
    return sim::project_onto_constraint(constraint, hung.x, hung.y);
  }));
  ControlsMobility controls(c);
  if (!tied) return controls.apply_mobility_control(slot, MovementMode::kIdle);
  ZK_TRY(controls.apply_mobility_control(slot, MovementMode::kMobilityPoseAlternate));
  return launch_mobility_tool(c, slot);
}

// One tick of a tumbet on the Bungee: its pose follows the cord, the spring pulls the cord toward
// its rest length (bouncing back when the length cannot be taken), the held keys push the tumbet
// and the spring, and the cord is let go when the tumbet's turn is over.
std::expected<void, TextError> ml_bungee_step(MobilityContext& c, const LifecycleTerrain& terrain,
                                              std::uint64_t slot) {
  engine::SlotTable& slots = *c.actors->slots;
  mobility_tools::MobilityRecord& record = c.mobility[slot];
  {
    const sim::MatchActorSlot& s = slots[slot];
    // A pose with a rate of its own plays by itself; the cord's pose is set only on a still one.
    if (s.movement.provider.current.rate == 0) {
      const std::uint32_t turned =
          static_cast<std::uint32_t>(s.movement.facing) * static_cast<std::uint32_t>(s.phase_coupling);
      const auto phase = static_cast<std::int32_t>((turned & 0xFFFFu) + kBungeePoseBase);
      if (s.movement.provider.current.phase != phase)
        slots.edit(slot).movement.provider.current.phase = phase;
    }
  }
  const auto length = static_cast<std::int32_t>(
      sim::rope_slot_word(slots[slot], static_cast<std::uint32_t>(sim::RopeField::kLength)));
  std::int64_t spring =
      std::int64_t{record.spring} + (std::int64_t{record.rest} - length) / kBungeeSpringDivisor;
  spring = std::clamp<std::int64_t>(spring, -kBungeeSpringLimit, kBungeeSpringLimit);
  const auto wanted = static_cast<std::int32_t>(length + spring);
  const bool applied =
      ZK_TRY(ml_on_constraint(c, terrain, slot, [&](const sim::ConstraintContext& constraint) {
        return sim::adjust_constraint_length(constraint, wanted);
      }));
  if (!applied) spring = -3 * spring / 5;
  record.spring = static_cast<std::int32_t>((spring * kBungeeSpringDamping) >> 16);

  if (!ml_free_turn_tumbet(c, slot)) {
    ControlsMobility controls(c);
    return controls.apply_mobility_control(slot, MovementMode::kIdle);
  }
  // The held keys: both at once count as neither.
  const sim::MatchActorSlot& s = slots[slot];
  // Both held push nowhere.
  const bool up = s.controls.up != 0;
  const bool down = s.controls.down != 0;
  const std::int32_t direction = (down ? 1 : 0) - (up ? 1 : 0);
  if (direction != 0) ZK_TRY(engine::apply_slot_impulse(slots, slot, direction * kBungeeHeldPush, 0));
  record.spring += direction * kBungeeHeldPush;
  if (s.controls.up != 0 || s.controls.down != 0) {
    sim::MatchActorSlot& edit = slots.edit(slot);
    edit.controls.up = 0;
    edit.controls.down = 0;
  }
  return {};
}

std::expected<bool, TextError> ml_step(MobilityContext& c, const LifecycleTerrain& terrain,
                                       std::uint64_t slot) {
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  engine::ActorControls& controls = c.inventory->actor_controls[slot];
  mobility_tools::MobilityRecord& record = c.mobility[slot];
  switch (s.movement.mode) {
    case MovementMode::kToolFirstStage: {
      if (controls.mobility_control != 1) return true;
      // The fire starts the departure pose afresh, alone in the queue, so its phase runs on past the
      // end of its cycle instead of handing over to a pose queued behind it.
      if (s.movement.provider.current.phase <= ml_pose_played) return true;
      if (record.before != 0) {
        record.before -= 1;
        return true;
      }
      const mobility_tools::LaunchRecord launch = ZK_TRY(mobility_tools::target_launch_record(c, slot));
      ZK_TRY(mobility_tools::launch_teleport(c, slot, c.descriptor.retirement, launch));
      return true;
    }
    case MovementMode::kToolInstalled: {
      if (slot >= c.targets.size() || c.targets[slot].target_present == 0)
        return std::unexpected(TextError(kTeleportWithoutTarget));
      const engine::StrikeAim target = c.targets[slot];
      const TeleportClockStep clock =
          ZK_TRY(step_teleport_clock(c, terrain, slot, target.target_x, target.target_y));
      if (!clock.ended) return true;
      ml_end_state(c, slot);
      record.uses = 0;
      return ml_turn_actor(*c.turn, slot);
    }
    case MovementMode::kMobilityPoseAlternate:
      ZK_TRY(ml_bungee_step(c, terrain, slot));
      return true;
    case MovementMode::kParachute:
      return true;
    default:
      if (controls.mobility_control != 0) ml_end_state(c, slot);
      return false;
  }
}

}  // namespace

std::expected<void, TextError> ControlsMobility::apply_mobility_control(std::uint64_t slot,
                                                                        MovementMode mode) {
  MobilityContext& c = *context_;
  ZK_TRY(ml_borrowed(c, slot));
  MobilityTransaction transaction(c, slot);
  const std::vector<sim::ProviderEntry> sprites = ZK_TRY(ml_mode_sprites(c, mode));
  ZK_TRY(ml_flush(c));
  if (mode == MovementMode::kToolInstalled) c.mobility[slot].clock = 0;
  engine::MobilityToolRequest request;
  request.mode = mode;
  request.reset_queue = mode == MovementMode::kToolInstalled || mode == MovementMode::kMobilityPoseAlternate;
  request.item_count = static_cast<std::uint8_t>(std::min(sprites.size(), request.items.size()));
  for (std::size_t i = 0; i < request.item_count; ++i) request.items[i] = sprites[i];
  // The tool modes take their entry context, the held pose a released Bungee falls in among them (the
  // movement admits it only with one); an idle return takes none.
  if (mode == MovementMode::kToolInstalled || mode == MovementMode::kHeldPose ||
      mode == MovementMode::kMobilityPoseAlternate || mode == MovementMode::kParachute) {
    request.context = sim::ProviderContext{ml_tool_request_value, 0};
  }
  // A tumbet on a cord leaves it through the tool's own idle return, which lets the cord go.
  const bool corded = (*c.actors->slots)[slot].movement.entry_word != 0;
  if (mode == MovementMode::kIdle && c.modes != nullptr && !corded) {
    ZK_TRY(engine::restart_actor_idle_provider(*c.modes, *c.actors, *c.journal, slot, mode));
  } else {
    ZK_TRY(engine::run_mobility_tool_on_slot(*c.mode_switch, slot, request));
  }
  std::uint32_t& state = c.inventory->actor_controls[slot].mobility_control;
  if (mode == MovementMode::kToolInstalled) {
    ZK_TRY(ml_present(c, slot));
    state = 2;
  } else if (mode == MovementMode::kMobilityPoseAlternate) {
    state = 3;
  } else if (mode == MovementMode::kParachute) {
    state = 4;
  }
  ZK_TRY(ml_flush(c));
  transaction.commit();
  return {};
}

std::expected<void, TextError> ControlsMobility::launch_mobility_use(std::uint64_t slot) {
  return launch_mobility_tool(*context_, slot);
}

std::expected<void, TextError> launch_mobility_tool(MobilityContext& c, std::uint64_t slot) {
  ZK_TRY(ml_borrowed(c, slot));
  MobilityTransaction transaction(c, slot);
  c.mobility[slot].uses += 1;
  mobility_tools::LaunchRecord launch = ZK_TRY(mobility_tools::target_launch_record(c, slot));
  ZK_TRY(mobility_tools::commit_mobility_launch(c, slot, c.descriptor.id, launch));
  ZK_TRY(extend_retreat_bound(c, slot, c.descriptor.retirement));
  c.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  ZK_TRY(ml_present(c, slot));
  c.inventory->slot_words[slot].launch_mark = 1;
  ZK_TRY(mobility_tools::detach_installed_tool(*c.actors, *c.journal, *c.inventory, c.mobility, slot));
  c.mobility[slot].uses = 0;
  engine::consume_pending_ammo(*c.inventory, slot);
  ZK_TRY(ml_flush(c));
  transaction.commit();
  return {};
}

std::expected<void, TextError> ControlsMobility::check_control_actor_slot(std::uint64_t slot) {
  ZK_TRY(ml_borrowed(*context_, slot));
  return ml_present(*context_, slot);
}

std::expected<void, TextError> ControlsMobility::lifecycle_actor_slot(std::uint64_t slot,
                                                                      std::int32_t retreat_ms) {
  return extend_retreat_bound(*context_, slot, retreat_ms);
}

std::expected<void, TextError> extend_retreat_bound(MobilityContext& c, std::uint64_t slot,
                                                    std::int32_t retreat_ms) {
  ZK_TRY(ml_borrowed(c, slot));
  sim::TurnRecord& turn = *c.turn;
  bool living = false;
  if (turn.phase == sim::TurnPhase::Active && ml_turn_actor(turn, slot)) {
    ZK_TRY(ml_present(c, slot));
    const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
    living = s.health.bound != 0 && s.health.record.health > 0;
  }
  if (c.weapon_used != nullptr && !*c.weapon_used && c.mobility[slot].uses != 0) *c.weapon_used = true;
  turn.retreat_ms = retreat_ms < 0 ? 0 : std::max(turn.retreat_ms, retreat_ms);
  if (living) turn.retreat_ms = std::max(turn.retreat_ms, std::int32_t{turn.retreat_seconds} * 1000);
  return {};
}

std::expected<TeleportClockStep, TextError> step_teleport_clock(MobilityContext& c,
                                                                const LifecycleTerrain& terrain,
                                                                std::uint64_t slot, std::int32_t target_x,
                                                                std::int32_t target_y) {
  ZK_TRY(ml_borrowed(c, slot));
  ZK_TRY(ml_present(c, slot));
  MobilityTransaction transaction(c, slot);
  TeleportClockStep step;
  const std::uint32_t clock = c.mobility[slot].clock;
  const std::uint32_t next = clock + kTeleportClockStep;
  if (clock >= kTeleportMoveClock) {
    c.mobility[slot].clock = next;
    if (next > kTeleportClockEnd) {
      ControlsMobility controls(c);
      ZK_TRY(controls.apply_mobility_control(slot, MovementMode::kIdle));
      step.ended = true;
    }
  } else if (next >= kTeleportMoveClock) {
    step.move_tick = true;
    engine::SlotTable& slots = *c.actors->slots;
    const sim::MovementRecord before = slots[slot].movement;
    slots.edit(slot).movement.flags = kTeleportFlightWord;
    step.moved = ZK_TRY(engine::apply_terrain_change_to_slot(slots, *terrain.words, terrain.terrain, slot,
                                                             target_x, target_y));
    sim::MovementRecord& moved = slots.edit(slot).movement;
    moved.flags = before.flags;
    // The flight's largest speeds go with it: the tumbet lands where it arrives without a fall.
    moved.idle_extra = 0;
    moved.landing_speed = 0;
    ZK_TRY(ml_present(c, slot));
    if (step.moved) step.position_changed = moved.x != before.x || moved.y != before.y;
    c.mobility[slot].clock = next;
  } else {
    c.mobility[slot].clock = next;
  }
  transaction.commit();
  return step;
}

bool mobility_lifecycle_may_be_due(const engine::ActorTable& actors, const engine::EngineInventory& inventory,
                                   std::span<const mobility_tools::MobilityRecord> mobility,
                                   const sim::TurnRecord& turn, std::uint64_t slot) noexcept {
  // Each way mobility_lifecycle_due can answer true is kept here or implied: the Parachute's opening
  // and the Bungee's stand both ask for the free turn tumbet, which is the turn's tumbet.
  if (slot >= sim::kActorSlots || slot >= mobility.size() || !engine::slot_holds_actor(*actors.slots, slot))
    return false;
  return inventory.actor_controls[slot].mobility_control != 0 ||
         (*actors.slots)[slot].movement.mode == MovementMode::kToolInstalled || mobility[slot].stood != 0 ||
         ml_turn_actor(turn, slot);
}

bool mobility_lifecycle_due(const MobilityContext& c, std::uint64_t slot) {
  if (slot >= sim::kActorSlots || slot >= c.mobility.size() ||
      !engine::slot_holds_actor(*c.actors->slots, slot))
    return false;
  const MovementMode mode = (*c.actors->slots)[slot].movement.mode;
  return c.inventory->actor_controls[slot].mobility_control != 0 || mode == MovementMode::kToolInstalled ||
         c.mobility[slot].stood != 0 || ml_parachute_opens(c, slot) || ml_bungee_stands(c, slot);
}

std::expected<bool, TextError> step_mobility_lifecycle(MobilityContext& c, const LifecycleTerrain& terrain,
                                                       std::uint64_t slot) {
  ZK_TRY(ml_borrowed(c, slot));
  ZK_TRY(ml_present(c, slot));
  MobilityTransaction transaction(c, slot);
  // A fast fall opens an armed Parachute, and the step ends there.
  if (ml_parachute_opens(c, slot)) {
    ControlsMobility controls(c);
    ZK_TRY(controls.apply_mobility_control(slot, MovementMode::kParachute));
    ZK_TRY(launch_mobility_tool(c, slot));
    ZK_TRY(ml_flush(c));
    transaction.commit();
    return true;
  }
  // A walk off an edge with the Bungee armed ties the tumbet to the cord.
  const bool walked_off = ml_bungee_walked_off(c, slot);
  c.mobility[slot].stood = ml_bungee_stands(c, slot) ? 1 : 0;
  if (walked_off) ZK_TRY(ml_attach_bungee(c, terrain, slot));
  const bool went_on = ZK_TRY(ml_step(c, terrain, slot));
  transaction.commit();
  return went_on;
}

}  // namespace zk::controls
