// The Aim, Fire and SkipTurn commands of the terrain tools, the tool pose and the held-aim step of
// the Blow Torch.
#include "zk/engine/terrain_tool_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

namespace {

// The command tags this file answers; tag 9 is the second form of Aim.
constexpr std::uint8_t tt_kAimTag = 8;
constexpr std::uint8_t tt_kAimAlternateTag = 9;
constexpr std::uint8_t tt_kFireTag = 14;
constexpr std::uint8_t tt_kSkipTurnTag = 17;

constexpr std::uint32_t tt_kAimLimit = 0x10000;
// The steps are about a sixth and a fifth of the range of 65536. They differ, but after snapping
// each moves the torch by exactly one of its three positions.
constexpr std::int32_t tt_kTorchDownStep = 10922;
constexpr std::int32_t tt_kTorchUpStep = 13107;
// A direction steps only while its latch is 0 and then sets it to this value, so a held key does
// not step on every command. held_aim_step does not lower the latch itself.
constexpr std::int32_t tt_kHeldAimLatch = 16;
constexpr std::uint32_t tt_kThirdOfTurn = 715827883;  // 2^31 / 3, rounded up
// A use whose exit word is the Mortar keeps its steep aims at one value; every other aim loses its
// low nine bits.
constexpr std::uint32_t tt_kMortarWeapon = 3;
// Aims from 64512 (0xFC00) up count as steep and become 0xFC00. Clearing the low nine bits alone
// would leave 0xFFFF at 0xFE00.
constexpr std::uint32_t tt_kMortarSteepAim = 64511;
constexpr std::uint32_t tt_kMortarSteepValue = 0xFC00;
constexpr std::uint32_t tt_kAimFineBits = 0x1FF;

using TtResult = std::expected<bool, MovementSessionError>;

bool tt_holds(const TerrainToolCommandContext& c, std::uint64_t slot) {
  return slot < sim::kActorSlots && slot_holds_actor(*c.actors->slots, slot);
}

const sim::MatchActorSlot& tt_slot(const TerrainToolCommandContext& c, std::uint64_t slot) {
  return (*c.actors->slots)[slot];
}

bool tt_standing(MovementMode mode) {
  return mode == MovementMode::kIdle || mode == MovementMode::kWalking || mode == MovementMode::kAiming;
}

// The five busy words: the two velocity words and the three further motion words.
bool tt_busy(const sim::MatchActorSlot& s) {
  const sim::MovementRecord& m = s.movement;
  return m.vx != 0 || m.vy != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t w) { return w != 0; });
}

bool tt_alive(const sim::MatchActorSlot& s) {
  return s.health.bound == 1 && s.health.record.health > 0;
}

// The slot is the active actor of an active turn in its turn phase.
bool tt_active_actor(const TerrainToolCommandContext& c, std::uint64_t slot) {
  const sim::TurnRecord& t = *c.turn;
  if (t.owner_present != 1 || t.phase != sim::TurnPhase::Active) return false;
  // Team and member numbers start at 1 and 0 stands for none. Team 2, member 3 is slot 8 + 2 = 10.
  if (t.owner_team == 0 || t.owner_member == 0) return false;
  return slot == static_cast<std::uint64_t>(t.owner_team - 1) * 8 + (t.owner_member - 1u);
}

// A provider with a non-zero rate advances its own phase, so tt_set_pose_phase leaves it alone.
bool tt_pose_locked(const sim::MatchActorSlot& s) {
  return s.movement.provider.current.rate != 0;
}

void tt_set_pose_phase(TerrainToolCommandContext& c, std::uint64_t slot, std::int32_t phase) {
  if (!tt_pose_locked(tt_slot(c, slot))) c.actors->slots->edit(slot).movement.provider.current.phase = phase;
}

// Stores the detailed text in the failure cell and answers the labelled Invalid error.
MovementSessionError tt_labelled(TerrainToolCommandContext& c, std::string_view label,
                                 const TextError& detail) {
  // The cell is optional: without one the caller still gets the label but not the detailed text.
  if (c.failure_detail != nullptr) *c.failure_detail = std::string(detail.message());
  return MovementSessionError::invalid(label);
}

TextError tt_slot_text() {
  return session_text(actor_slot_error());
}

TextError tt_variant_text(std::string_view prefix, PreparedInputError error) {
  std::string text(prefix);
  text += prepared_input_error_name(error);
  return TextError(std::move(text));
}

// The ending of every handled command: the record written back, the held terrain copy renewed.
TtResult tt_finish(TerrainToolCommandContext& c, std::uint64_t slot, const TerrainToolState& copy) {
  // This is where the working copy becomes the record; a command that fails earlier leaves the
  // stored record as it was. The write precedes the refresh, so it stands even if the refresh
  // fails.
  c.inventory->actor_controls[slot].terrain_tool = copy;
  ZK_CHECK(c.held != nullptr && c.terrain != nullptr && c.changes != nullptr,
           "terrain-tool context holds the terrain copy");
  if (auto refreshed = refresh_terrain_copy(*c.held, *c.terrain, *c.changes, c.girders); !refreshed)
    return std::unexpected(tt_labelled(c, kToolCommandTerrainLabel, refreshed.error()));
  return true;
}

// Keeps the aim a tool applied as the actor's aim record, which the aiming poses and the crosshair
// follow, as the controls keep the aims they apply. The Girder is placed at a chosen point rather
// than along an aim, so it marks the tumbet as not aiming.
void tt_keep_aim(TerrainToolCommandContext& c, std::uint64_t slot, std::uint32_t tool, std::int32_t aim) {
  // Without an actor inventory there is nowhere to keep the aim, and the command goes on.
  if (c.actor_inventory == nullptr || slot >= sim::kActorSlots) return;
  c.actor_inventory->aim[slot] = ActorAimRecord{static_cast<std::uint8_t>(tool != kGirderTool ? 1 : 0), aim};
}

// The Aim of the Blow Torch; failures are texts for the labelled failure.
std::expected<void, TextError> tt_aim(TerrainToolCommandContext& c, const MatchCommand& command,
                                      std::uint64_t slot, std::uint32_t tool) {
  // Other tools, no pressed key and an actor that may not aim now are all accepted without a
  // change. Errors come only from a refused aim or from the pose.
  if (tool != kBlowTorchTool) return {};
  const bool up = command.bytes[1] != 0;
  const bool down = command.bytes[2] != 0;
  if (!up && !down) return {};
  if (!tt_holds(c, slot)) return {};
  const sim::MatchActorSlot& s = tt_slot(c, slot);
  // Kept as a value, because entering the pose below can change the slot's mode.
  const MovementMode mode = s.movement.mode;
  if (!tt_standing(mode) || tt_busy(s) || !tt_active_actor(c, slot)) return {};

  AimControl& aim = c.inventory->actor_controls[slot].shooting;
  const HeldAimLatch latch{s.controls.up_hold, s.controls.down_hold};
  // A negative stored aim becomes a huge unsigned number and is refused by the range test of
  // held_aim_step.
  const auto stepped = held_aim_step(kBlowTorchTool, static_cast<std::uint32_t>(aim.aim), up, down, latch);
  if (!stepped) return std::unexpected(tt_variant_text(kTerrainToolHeldAim, stepped.error()));
  // Written straight to the inventory, not to the tool's working copy, so the aim and latches stay
  // changed even if entering the pose then fails.
  aim.aim = static_cast<std::int32_t>(stepped->aim);
  sim::MatchActorSlot& edit = c.actors->slots->edit(slot);
  edit.controls.up_hold = stepped->latch.up;
  edit.controls.down_hold = stepped->latch.down;
  if (mode != MovementMode::kAiming)
    ZK_TRY(enter_terrain_tool_pose(*c.modes, *c.actors, slot, kBlowTorchTool, mode, stepped->aim));
  // Entering the pose works on the actor table, so the slot is checked again before it is used.
  if (!tt_holds(c, slot)) return std::unexpected(tt_slot_text());
  tt_set_pose_phase(c, slot, aim.aim);
  tt_keep_aim(c, slot, kBlowTorchTool, aim.aim);
  return {};
}

// The Fire of a tool, on the record's copy; failures are texts for the labelled failure.
std::expected<void, TextError> tt_fire(TerrainToolCommandContext& c, std::uint64_t slot, std::uint32_t tool,
                                       const weapons::ConfiguredWeapon& weapon, TerrainToolState& copy) {
  // Fire has two uses: it ends a torch or drill that is working, or it starts a tool that is
  // ready. When neither applies it succeeds without effect.
  if (!tt_holds(c, slot)) return std::unexpected(tt_slot_text());
  if (weapon.id != tool) return std::unexpected(TextError(kStaleTerrainToolProfile));
  const sim::MatchActorSlot& s = tt_slot(c, slot);
  if (!tt_active_actor(c, slot) || !tt_alive(s)) return {};
  const MovementMode mode = s.movement.mode;
  ActorControls& controls = c.inventory->actor_controls[slot];

  // The Girder is excluded, so a second Fire does not cut its use short.
  if (copy.phase == kToolWorking && tool != kGirderTool &&
      (mode == MovementMode::kToolExit || mode == MovementMode::kToolInUse)) {
    ZK_CHECK(c.melee != nullptr, "terrain-tool context holds the melee world");
    // The mode change comes first: if it fails, no ammunition is spent.
    ZK_TRY(require_terrain_tool_principal(*c.melee, slot, MovementMode::kIdle));
    consume_pending_ammo(*c.inventory, slot);
    copy.remaining = 0;
    copy.phase = kToolFinished;
    if (c.weapon_acted != nullptr) *c.weapon_acted = 1;
    return {};
  }

  // Starting needs an actor that stands still, ammunition, idle shooting controls, a ready tool
  // and an action left. With 2 actions allowed, a third Fire finds actions_used at 2 and is
  // ignored.
  if (!tt_standing(mode) || tt_busy(s) || !team_has_selected_ammunition(*c.inventory, slot / sim::kTeamMembers) ||
      controls.shooting.phase != 0 || copy.phase != kToolReady ||
      static_cast<std::int64_t>(copy.actions_used) >= weapon.terrain_tool.actions)
    return {};

  if (tool == kGirderTool) {
    ZK_CHECK(c.girder_check != nullptr, "terrain-tool context holds the Girder check");
    const std::optional<GirderPlacement> placement = ZK_TRY(c.girder_check->check_girder_placement(slot));
    // With no valid place the Fire is ignored before the copy changes, so it uses up no action.
    if (!placement) return {};
    copy.girder_present = 1;
    copy.girder_left = placement->left;
    copy.girder_top = placement->top;
    copy.girder_width = placement->width;
    copy.girder_height = placement->height;
    copy.girder_variant = placement->variant;
  } else {
    // Clears the mark so that the record of this use carries no earlier placement.
    copy.girder_present = 0;
  }

  copy.actions_used += 1;
  std::uint32_t aim = static_cast<std::uint32_t>(controls.shooting.aim);
  // From here a failure leaves the started marks in the copy, which is then dropped.
  copy.remaining = 1;
  copy.phase = kToolStarted;
  if (aim > tt_kAimLimit)
    return std::unexpected(tt_variant_text(kTerrainToolSelectedAim, PreparedInputError::Aim));
  // The torch snaps before the low bits are cleared, so its three aims are stored as 21504, 32768
  // and 43520, the same values held_aim_step gives.
  if (tool == kBlowTorchTool) aim = snap_blow_torch_aim(aim);
  if (controls.exit.exit_word == tt_kMortarWeapon && aim > tt_kMortarSteepAim)
    aim = tt_kMortarSteepValue;
  else
    aim &= ~tt_kAimFineBits;
  controls.shooting.aim = static_cast<std::int32_t>(aim);

  if (mode != MovementMode::kAiming)
    ZK_TRY(enter_terrain_tool_pose(*c.modes, *c.actors, slot, tool, mode, aim));
  if (!tt_holds(c, slot)) return std::unexpected(tt_slot_text());

  const std::uint32_t sprite = terrain_tool_pose_sprite(tool);
  // If the tool's pose is already showing, only its phase has to follow the aim. Otherwise, as
  // when the torch's entering sprite is still current, the pose is appended with the aim as its
  // phase.
  if (tt_slot(c, slot).movement.provider.current.sprite == sprite) {
    tt_set_pose_phase(c, slot, static_cast<std::int32_t>(aim));
  } else {
    const ProviderEntry entry =
        ZK_TRY(c.modes->services->lookup_match_sprite(sprite, static_cast<std::int32_t>(aim)));
    const std::array<ProviderEntry, 1> items{entry};
    ZK_TRY(movement_error_text(append_provider_items(*c.actors->slots, slot, true, items)));
  }
  const ProviderRequest request{MovementMode::kToolFirstStage, false, {}};
  ZK_TRY(movement_error_text(start_slot_movement_provider(*c.actors->slots, slot, request)));
  // Comes last, so a Fire that fails on the way does not change the actor's aim record.
  tt_keep_aim(c, slot, tool, controls.shooting.aim);
  return {};
}

// These are the modes that SkipTurn must take back to idle; an actor in any other mode keeps it.
bool tt_skip_exit_mode(MovementMode mode) {
  switch (mode) {
    case MovementMode::kAiming:
    case MovementMode::kToolHolding:
    case MovementMode::kToolFirstStage:
    case MovementMode::kToolSecondStage:
    case MovementMode::kToolLastStage:
    case MovementMode::kToolInUse:
    case MovementMode::kToolExit:
      return true;
    default:
      return false;
  }
}

TtResult tt_skip(TerrainToolCommandContext& c, std::uint64_t slot, bool may_act, TerrainToolState& copy) {
  // A player who may not act still gets the normal ending, with the terrain copy renewed but no
  // ammunition spent and the turn untouched.
  if (!may_act) return tt_finish(c, slot, copy);
  if (!tt_holds(c, slot)) return std::unexpected(actor_slot_error());
  // Leaving the tool comes before the ammunition and the turn, so a failed mode change leaves both
  // as they were.
  if (tt_skip_exit_mode(tt_slot(c, slot).movement.mode)) {
    ZK_CHECK(c.melee != nullptr, "terrain-tool context holds the melee world");
    if (auto left = switch_melee_actor_mode(*c.melee, slot, MovementMode::kIdle); !left)
      return std::unexpected(tt_labelled(c, kToolSkipModeExitLabel, left.error()));
  }
  consume_pending_ammo(*c.inventory, slot);
  // The inventory call takes the team number counted from 1: slot 10 gives 10 / 8 + 1 = 2.
  ZK_TRY(claim_active_team_index(*c.inventory, static_cast<std::uint32_t>(slot / 8 + 1)));
  copy.remaining = 0;
  copy.phase = kToolFinished;
  sim::TurnRecord& turn = *c.turn;
  // Only a running turn or its retreat is ended here; in other phases the turn record stays as it
  // is. Clearing the retreat words leaves no retreat time behind.
  if (turn.phase == sim::TurnPhase::Active || turn.phase == sim::TurnPhase::Retreat) {
    turn.phase = sim::TurnPhase::TurnOver;
    c.turn_words->shooting_acknowledgement = 0;
    c.turn_words->controls_ended = 0;
    turn.retreat_ended = 0;
    turn.retreat_left_ms = 0;
  }
  return tt_finish(c, slot, copy);
}

}  // namespace

// Every id has a tool: 0 and below give the Blow Torch, 1 the Pneumatic Drill and all others the
// Girder.
std::uint32_t terrain_tool_number(std::int32_t id) noexcept {
  if (id <= 0) return kBlowTorchTool;
  return id == 1 ? kPneumaticDrillTool : kGirderTool;
}

std::uint32_t terrain_tool_pose_sprite(std::uint32_t tool) noexcept {
  switch (tool) {
    case kBlowTorchTool:
      return kBlowTorchPoseSprite;
    case kPneumaticDrillTool:
      return kPneumaticDrillPoseSprite;
    default:
      return kGirderToolPoseSprite;
  }
}

std::string_view prepared_input_error_name(PreparedInputError error) noexcept {
  switch (error) {
    case PreparedInputError::FactoryKind:
      return "FactoryKind";
    case PreparedInputError::ByteSetting:
      return "ByteSetting";
    case PreparedInputError::Duration:
      return "Duration";
    case PreparedInputError::Aim:
      return "Aim";
    case PreparedInputError::Facing:
      return "Facing";
  }
  return "Aim";
}

// Rounds the aim to the nearest sixth of the range, limits it to sixths 2 to 4 and turns it back
// into an aim. For 0x8000 the sum is 3.5 sixths, cut to 3, which gives 32768 again. For aims up to
// 0x10000 both products fit in 32 bits.
std::uint32_t snap_blow_torch_aim(std::uint32_t aim) noexcept {
  const std::uint32_t e = std::clamp((aim * 6u + 0x8000u) >> 16, 2u, 4u);
  return (e * tt_kThirdOfTurn) >> 16;
}

std::expected<HeldAimResult, PreparedInputError> held_aim_step(std::uint32_t weapon, std::uint32_t aim,
                                                               bool up, bool down, HeldAimLatch latch) {
  // The range is tested before the weapon, so an aim beyond 0x10000 is refused for every weapon.
  if (aim > tt_kAimLimit) return std::unexpected(PreparedInputError::Aim);
  if (weapon != kBlowTorchTool) return HeldAimResult{aim, latch};
  std::int64_t moved = aim;
  // Down is tried first. With both keys held and both latches at 0, the first call steps down and
  // the next, finding down latched, steps up.
  if (down && latch.down == 0) {
    moved -= tt_kTorchDownStep;
    latch.down = tt_kHeldAimLatch;
  } else if (up && latch.up == 0) {
    moved += tt_kTorchUpStep;
    latch.up = tt_kHeldAimLatch;
  }
  // The moved aim stays inside 0 ..= 0x10000 before it snaps: below 0 the 32-bit word would wrap
  // and turn a torch held down at the bottom of its range to its top direction.
  const auto word = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, tt_kAimLimit));
  const std::uint32_t e = std::clamp((word * 6u + 0x8000u) >> 16, 2u, 4u);
  const std::uint64_t snapped = (static_cast<std::uint64_t>(e) * 0x10000u * tt_kThirdOfTurn) >> 32;
  // The aim is snapped even when no key stepped it. From 32768, a step down gives 21846, which
  // snaps to 21845 and loses its low nine bits to become 21504.
  return HeldAimResult{static_cast<std::uint32_t>(snapped) & 0x1FE00u, latch};
}

// Runs one command for the slot on a copy of its tool record. Success always returns true,
// including commands that had no effect. may_act matters only to SkipTurn; Aim and Fire judge the
// actor's state themselves.
std::expected<bool, MovementSessionError> run_terrain_tool_command(TerrainToolCommandContext& c,
                                                                   const MatchCommand& command,
                                                                   std::uint64_t slot, bool may_act) {
  ZK_CHECK(c.inventory != nullptr && c.turn != nullptr && c.turn_words != nullptr && c.actors != nullptr &&
               c.actors->slots != nullptr && c.modes != nullptr,
           "terrain-tool context holds its records");
  if (slot >= sim::kActorSlots) return std::unexpected(actor_slot_error());
  const ActorControls& controls = c.inventory->actor_controls[slot];
  TerrainToolState copy = controls.terrain_tool;
  const std::uint32_t index = controls.selected_weapon;
  // An index past the list means no weapon: Aim then only finishes, Fire reports a stale profile
  // and SkipTurn does not need one.
  const weapons::ConfiguredWeapon* weapon = index < c.weapons.size() ? &c.weapons[index] : nullptr;
  const std::uint32_t tool = weapon != nullptr ? terrain_tool_number(weapon->terrain_tool.id) : 0;

  switch (command.kind()) {
    case tt_kAimTag:
    case tt_kAimAlternateTag:
      if (weapon == nullptr) return tt_finish(c, slot, copy);
      if (auto aimed = tt_aim(c, command, slot, tool); !aimed)
        return std::unexpected(tt_labelled(c, kTerrainToolInputLabel, aimed.error()));
      return tt_finish(c, slot, copy);
    case tt_kFireTag: {
      if (weapon == nullptr) {
        return std::unexpected(tt_labelled(c, kTerrainToolInputLabel, TextError(kStaleTerrainToolProfile)));
      }
      if (auto fired = tt_fire(c, slot, tool, *weapon, copy); !fired)
        return std::unexpected(tt_labelled(c, kTerrainToolInputLabel, fired.error()));
      return tt_finish(c, slot, copy);
    }
    case tt_kSkipTurnTag:
      return tt_skip(c, slot, may_act, copy);
    default:
      // Passing on other tags is an error of the caller, so it ends the program instead of
      // returning a failure.
      base::crash("A terrain-tool command is Aim, Fire or SkipTurn.");
  }
}

std::expected<void, TextError> enter_terrain_tool_pose(ModeContext& modes, ActorTable& actors,
                                                       std::uint64_t slot, std::uint32_t tool,
                                                       MovementMode mode, std::uint32_t aim) {
  ZK_CHECK(actors.slots != nullptr && modes.services != nullptr, "tool pose context");
  if (slot >= sim::kActorSlots || !slot_holds_actor(*actors.slots, slot))
    return std::unexpected(tt_slot_text());
  const auto phase = static_cast<std::int32_t>(aim);
  std::vector<ProviderEntry> items;
  switch (tool) {
    case kBlowTorchTool:
      // Only a torch taken up from idle gets the entering sprite before its pose. The torch's pose
      // takes the aim as its phase, while the other tools start at phase 0.
      if (mode == MovementMode::kIdle)
        items.push_back(ZK_TRY(modes.services->lookup_match_sprite(kBlowTorchEnterSprite, 0)));
      items.push_back(ZK_TRY(modes.services->lookup_match_sprite(kBlowTorchPoseSprite, phase)));
      break;
    case kPneumaticDrillTool:
      items.push_back(ZK_TRY(modes.services->lookup_match_sprite(kPneumaticDrillPoseSprite, 0)));
      break;
    default:
      items.push_back(ZK_TRY(modes.services->lookup_match_sprite(kGirderToolPoseSprite, 0)));
      break;
  }
  // All sprites are looked up before this point, so a failed look-up leaves the actor's current
  // provider unchanged.
  const ProviderRequest request{MovementMode::kAiming, true, items};
  return movement_error_text(start_slot_movement_provider(*actors.slots, slot, request));
}

std::expected<void, TextError> require_terrain_tool_principal(MeleeWorld& melee, std::uint64_t slot,
                                                              MovementMode mode) {
  // Tested here so that a slot out of range is reported with this tool's own text before the melee
  // world is asked.
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kTerrainToolPrincipalIdentity));
  return switch_melee_actor_mode(melee, slot, mode);
}

}  // namespace zk::engine
