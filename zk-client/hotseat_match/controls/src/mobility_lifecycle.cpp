#include "zk/controls/mobility_lifecycle.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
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
constexpr std::uint32_t ml_pose_played_mark = 0xFFFFFFFFu;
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

std::expected<bool, TextError> ml_step(MobilityContext& c, const LifecycleTerrain& terrain,
                                       std::uint64_t slot) {
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  engine::ActorControls& controls = c.inventory->actor_controls[slot];
  mobility_tools::MobilityRecord& record = c.mobility[slot];
  switch (s.movement.mode) {
    case MovementMode::kToolFirstStage: {
      if (controls.mobility_control != 1) return true;
      // A looping departure pose never passes the end of its cycle: its phase coming round again
      // counts as played too. The clock, unused until the tumbet teleports, keeps the phase seen last,
      // and its largest value once the pose has played (no phase is below it from then on).
      const auto phase = static_cast<std::uint32_t>(s.movement.provider.current.phase);
      const bool played = phase > static_cast<std::uint32_t>(ml_pose_played) || phase < record.clock;
      record.clock = played ? ml_pose_played_mark : phase;
      if (!played) return true;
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
  // The tool modes take their entry context; an idle return or a held pose takes none.
  if (mode == MovementMode::kToolInstalled || mode == MovementMode::kMobilityPoseAlternate ||
      mode == MovementMode::kParachute) {
    request.context = sim::ProviderContext{ml_tool_request_value, 0};
  }
  if (mode == MovementMode::kIdle && c.modes != nullptr) {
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
  MobilityContext& c = *context_;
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

bool mobility_lifecycle_due(const MobilityContext& c, std::uint64_t slot) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.actors->slots, slot)) return false;
  const MovementMode mode = (*c.actors->slots)[slot].movement.mode;
  return c.inventory->actor_controls[slot].mobility_control != 0 || mode == MovementMode::kToolInstalled;
}

std::expected<bool, TextError> step_mobility_lifecycle(MobilityContext& c, const LifecycleTerrain& terrain,
                                                       std::uint64_t slot) {
  ZK_TRY(ml_borrowed(c, slot));
  ZK_TRY(ml_present(c, slot));
  MobilityTransaction transaction(c, slot);
  const bool went_on = ZK_TRY(ml_step(c, terrain, slot));
  transaction.commit();
  return went_on;
}

}  // namespace zk::controls
