/*
 * Turns a match command for one actor slot into mobility-tool actions: releasing a Bungee or
 * Parachute, setting a Teleport target, aiming and firing. mobility_tool_input checks the slot
 * number and hands the command to mi_step, which picks a handler by its tag. A handler answers
 * true when it takes the command, false when it does not, or an error text that the entry turns
 * into a session error. The handlers share the per-slot inventory controls and leave the tool work
 * to the host. The public slot helpers first check that the slot holds an actor.
 */
#include "zk/engine/mobility_input.h"

#include <utility>

#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::MovementMode;

namespace {

// Slots lie in blocks of eight per team, so dividing by this gives the team: slot 19 belongs to
// team 2.
constexpr std::uint64_t mi_team_slots = 8;

TextError mi_slot_text() {
  return session_text(actor_slot_error());
}

std::expected<void, TextError> mi_require_slot(const SlotTable& slots, std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(mi_slot_text());
  return {};
}

// The two modes of an actor hanging on a tool: the alternate pose is the Bungee's, as
// mobility_tool_of_slot maps it.
bool mi_tool_mode(MovementMode mode) {
  return mode == MovementMode::kMobilityPoseAlternate || mode == MovementMode::kParachute;
}

bool mi_aiming_mode(MovementMode mode) {
  return mode == MovementMode::kMobilityPose || mi_tool_mode(mode);
}

bool mi_phase_one(const sim::TurnRecord& turn) {
  return turn.phase == sim::TurnPhase::Active;
}

// The slot's selected descriptor, when it has one inside the list.
const weapons::ConfiguredWeapon* mi_selected(const EngineInventory& inventory,
                                             std::span<const weapons::ConfiguredWeapon> weapons,
                                             std::uint64_t slot) {
  // Null covers a slot out of range, no selection and an index past the list, so callers need only
  // one test.
  if (slot >= sim::kActorSlots) return nullptr;
  const ActorControls& controls = inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

// The selected weapon's mobility class; 29 without a selection.
std::uint32_t mi_selected_class(const MobilityInputContext& c, std::uint64_t slot) {
  const weapons::ConfiguredWeapon* w = mi_selected(*c.inventory, c.weapons, slot);
  return w == nullptr ? kNoMobilityClass : static_cast<std::uint32_t>(w->mobility.id);
}

std::uint32_t mi_selected_id(const MobilityInputContext& c, std::uint64_t slot) {
  const weapons::ConfiguredWeapon* w = mi_selected(*c.inventory, c.weapons, slot);
  return w == nullptr ? 0 : w->id;
}

// Indexes the controls without a range check; mobility_tool_input has already bounded the slot.
bool mi_control_pending(const MobilityInputContext& c, std::uint64_t slot) {
  const std::uint32_t state = c.inventory->actor_controls[slot].mobility_control;
  return state == 1 || state == 2;
}

// Every operation of the mobility context is for its own slot.
std::expected<void, TextError> mi_require_context(const MobilityInputContext& c, std::uint64_t slot) {
  if (slot >= sim::kActorSlots || slot != c.bound_slot)
    return std::unexpected(TextError(kForeignMobilityContext));
  return {};
}

// The flush comes first, and if it fails its error takes the place of the answer.
std::expected<bool, TextError> mi_flush_taken(MobilityInputContext& c, bool taken) {
  ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
  return taken;
}

// Control 1029 (release a Bungee or a Parachute) and 1030 (hold on).
std::expected<bool, TextError> mi_control(MobilityInputContext& c, std::uint64_t slot, std::uint32_t code) {
  // Other control codes are declined before the context check, so they neither fail for a foreign
  // slot nor cause a flush.
  if (code != kToolReleaseCode && code != kToolHoldCode) return false;
  ZK_TRY(mi_require_context(c, slot));
  MovementMode mode = ZK_TRY(c.host->mobility_context_tool(slot));
  if (!mi_tool_mode(mode)) return mi_flush_taken(c, false);
  if (code == kToolHoldCode) return mi_flush_taken(c, true);
  const SlotTable& slots = *c.actors->slots;
  const std::uint8_t engaged = ZK_TRY(slot_tool_engaged(slots, *c.inventory, slot));
  const std::uint32_t counter = ZK_TRY(slot_tool_counter(slots, *c.inventory, slot));
  // An engaged tool whose counter is still 0 takes the release but stays in use.
  if (engaged != 0 && counter == 0) return mi_flush_taken(c, true);
  // The mode is asked for again right before the first change, and the release is dropped if the
  // actor no longer hangs on a tool.
  mode = ZK_TRY(c.host->mobility_context_tool(slot));
  if (!mi_tool_mode(mode)) return mi_flush_taken(c, false);
  ZK_TRY(set_slot_tool_setting(slots, *c.inventory, slot, c.mobility_setting));
  if (mode == MovementMode::kMobilityPoseAlternate) {
    const std::int32_t swing = ZK_TRY(c.host->mobility_context_control(slot));
    // The Bungee's swing becomes a sideways push only, and the actor goes on in the held pose; the
    // Parachute gives no push and ends in idle.
    ZK_TRY(apply_slot_impulse(*c.actors->slots, slot, swing, 0));
    ZK_TRY(c.host->apply_mobility_control(slot, MovementMode::kHeldPose));
  } else {
    ZK_TRY(c.host->apply_mobility_control(slot, MovementMode::kIdle));
  }
  // Ends the pending state, so weapon selection is no longer held back. An error in an earlier
  // step leaves it as it was.
  c.inventory->actor_controls[slot].mobility_control = 0;
  return mi_flush_taken(c, true);
}

// The Teleport's target: accepted only in a running turn with nothing pending and ammunition left,
// at a point the world admits as it is.
std::expected<bool, TextError> mi_world_target(MobilityInputContext& c, std::uint64_t slot,
                                               const MatchCommand& command) {
  // Without a Teleport selected the command is declined; with one, a bad target is an error rather
  // than a false.
  if (mi_selected_id(c, slot) != kTeleportClass) return false;
  const auto x = static_cast<std::int32_t>(command_u32(command, 4));
  const auto y = static_cast<std::int32_t>(command_u32(command, 8));
  const ActorControls& controls = c.inventory->actor_controls[slot];
  // The order matters: the last two tests guard the terrain and target accesses that follow.
  bool accepted = mi_phase_one(*c.turn) && controls.control_byte == 0 && !mi_control_pending(c, slot) &&
                  team_has_selected_ammunition(*c.inventory, slot / mi_team_slots) && slot < c.targets.size() &&
                  c.terrain != nullptr;
  if (accepted) {
    const std::optional<sim::FixedPair> point = checked_world_position(*c.terrain, x, y);
    // A point the check would shift is refused, not corrected: it must come back with the same x
    // and y.
    accepted = point.has_value() && point->x == x && point->y == y;
  }
  if (!accepted) return std::unexpected(TextError(kTeleportTargetRefused));
  // Only the target is stored; the actor is not moved here.
  StrikeAim& aim = c.targets[slot];
  aim.target_present = 1;
  aim.target_x = x;
  aim.target_y = y;
  return true;
}

std::expected<bool, TextError> mi_aim(MobilityInputContext& c, std::uint64_t slot, MovementMode mode,
                                      const MatchCommand& command) {
  SlotTable& slots = *c.actors->slots;
  ZK_TRY(mi_require_slot(slots, slot));
  const bool up = command.bytes[1] != 0;
  const bool down = command.bytes[2] != 0;
  if (mi_aiming_mode(mode)) {
    SlotInputRecord record = ZK_TRY(slot_input_record(slots, slot));
    // Flags are only ever set here, never cleared, and left and right go back as they were read.
    if (up) record.up = 1;
    if (down) record.down = 1;
    ZK_TRY(set_slot_input_record(slots, slot, record));
    return true;
  }
  if (mi_selected_class(c, slot) == kNoMobilityClass) return false;
  // Exactly one direction must be pressed: both together, or neither, do not start the Teleport's
  // aim.
  const bool one_flag = up != down;
  const bool ready =
      mode == MovementMode::kIdle || mode == MovementMode::kWalking || mode == MovementMode::kAiming;
  if (mi_selected_id(c, slot) == kTeleportClass && one_flag && ready && mi_phase_one(*c.turn)) {
    const sim::ProviderEntry sprite = ZK_TRY(c.host->lookup_match_sprite(kTeleportAimSprite, 0));
    MobilityToolRequest request;
    request.mode = MovementMode::kAiming;
    request.items[0] = sprite;
    request.item_count = 1;
    ZK_TRY(run_mobility_tool_on_slot(*c.mode_switch, slot, request));
  }
  // With a mobility tool selected the command counts as taken even when no aim was started.
  return true;
}

// A Fire of an actor hanging on its tool: the installed tool's kind decides what acts.
std::expected<void, TextError> mi_fire_installed(MobilityInputContext& c, std::uint64_t slot,
                                                 const InstalledToolRecord& record) {
  std::uint8_t& tool_byte = c.inventory->actor_controls[slot].tool_byte;
  switch (record.kind) {
    case 1:
      if (record.state != 2) return {};
      tool_byte = 0;
      return c.host->fire_mobility_tool(slot);
    case 2:
      tool_byte = 0;
      return c.host->deploy_installed_placed_actor(slot);
    case 3: {
      tool_byte = 0;
      // Read afresh because the whole record is written back below; if the tool is gone or of
      // another kind by now, nothing is stored.
      InstalledToolRecord again = ZK_TRY(c.host->installed_tool_record(slot));
      if (again.present_a == 0 || again.present_b == 0 || again.kind != 3) return {};
      again.count += 1;
      again.next = 0;
      again.flag_a = 1;
      again.flag_b = 1;
      // The changed words are stored before the target is admitted, and control ends last. A
      // failure at one step leaves the later ones undone.
      ZK_TRY(c.host->store_installed_tool_words(slot, again));
      ZK_TRY(c.host->admit_strike_target(slot));
      return c.host->end_tool_control(slot);
    }
    case 4:
      if (record.value != 7 && record.value != 10 && record.value != 15 && record.value != 16) return {};
      tool_byte = 0;
      return c.host->shared_tool_control(slot);
    default:
      return {};
  }
}

std::expected<bool, TextError> mi_fire(MobilityInputContext& c, std::uint64_t slot, MovementMode mode) {
  // Outside the active phase, or without ammunition, Fire is swallowed: the answer is true but
  // nothing happens.
  if (!mi_phase_one(*c.turn)) return true;
  if (!team_has_selected_ammunition(*c.inventory, slot / mi_team_slots)) return true;
  if (!mi_tool_mode(mode)) {
    if (mi_selected_class(c, slot) == kNoMobilityClass) return false;
    ZK_TRY(c.host->start_installed_tool(slot));
    return true;
  }
  ZK_TRY(mi_require_context(c, slot));
  // The mode passed in comes from a copy of the slot, so the live table is asked again before the
  // tool is fired.
  const MovementMode current = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
  if (!mi_aiming_mode(current)) return false;
  const InstalledToolRecord record = ZK_TRY(c.host->installed_tool_record(slot));
  if (record.present_a == 0 || record.present_b == 0) return true;
  ZK_TRY(mi_fire_installed(c, slot, record));
  return true;
}

// Changes nothing and only decides whether the release belongs to a mobility tool: through the
// selected weapon or, failing that, the actor's mode.
bool mi_fire_release(const MobilityInputContext& c, std::uint64_t slot, MovementMode mode) {
  if (mi_selected_class(c, slot) != kNoMobilityClass) return true;
  if (mode == MovementMode::kToolFirstStage) return c.inventory->actor_controls[slot].mobility_control == 1;
  return mode == MovementMode::kToolInstalled || mi_tool_mode(mode);
}

std::expected<bool, TextError> mi_step(MobilityInputContext& c, const MatchCommand& command,
                                       std::uint64_t slot, MovementMode mode) {
  switch (static_cast<CommandTag>(command.kind())) {
    case CommandTag::Control:
      return mi_control(c, slot, command_u32(command, 4));
    case CommandTag::SelectWeapon:
    case CommandTag::SelectNextWeapon:
      // While a control is pending the selection is taken without effect, so the weapon cannot
      // change under the tool.
      return mi_control_pending(c, slot);
    case CommandTag::WorldTarget:
      return mi_world_target(c, slot, command);
    case CommandTag::Aim:
    case CommandTag::AimAlias:
      return mi_aim(c, slot, mode, command);
    case CommandTag::Fire:
      return mi_fire(c, slot, mode);
    case CommandTag::FireRelease:
      return mi_fire_release(c, slot, mode);
    default:
      return false;
  }
}

}  // namespace

std::expected<std::uint32_t, TextError> slot_tool_counter(const SlotTable& slots,
                                                          const EngineInventory& inventory,
                                                          std::uint64_t slot) {
  ZK_TRY(mi_require_slot(slots, slot));
  return inventory.slot_words[slot].tool_counter;
}

std::expected<std::uint8_t, TextError> slot_tool_engaged(const SlotTable& slots,
                                                         const EngineInventory& inventory,
                                                         std::uint64_t slot) {
  ZK_TRY(mi_require_slot(slots, slot));
  return inventory.slot_words[slot].tool_engaged;
}

// The slot table is read only for the check; the setting itself lives in the inventory.
std::expected<void, TextError> set_slot_tool_setting(const SlotTable& slots, EngineInventory& inventory,
                                                     std::uint64_t slot, std::uint32_t value) {
  ZK_TRY(mi_require_slot(slots, slot));
  inventory.slot_words[slot].tool_setting = value;
  return {};
}

std::expected<void, TextError> apply_slot_impulse(SlotTable& slots, std::uint64_t slot, std::int32_t a,
                                                  std::int32_t b) {
  ZK_TRY(mi_require_slot(slots, slot));
  const sim::MovementRecord& m = slots[slot].movement;
  // A held body ignores the push, and that counts as success.
  if (m.body_held != 0) return {};
  const std::int64_t scale = m.motion_scale;
  // The sum is made in unsigned arithmetic so that it wraps instead of overflowing a signed value,
  // which is undefined.
  const auto add = [](std::int32_t v, std::int64_t product) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) +
                                     static_cast<std::uint32_t>(static_cast<std::int32_t>(product >> 16)));
  };
  // The 64-bit product is shifted back to 16.16: a scale of 0.5 (0x8000) and a push of 2.0
  // (0x20000) add 1.0 (0x10000).
  const std::int32_t vx = add(m.vx, scale * a);
  const std::int32_t vy = add(m.vy, scale * b);
  // Opened for change only after both sums are done, so m is not read after the edit.
  sim::MovementRecord& edit = slots.edit(slot).movement;
  edit.vx = vx;
  edit.vy = vy;
  return {};
}

std::expected<SlotInputRecord, TextError> slot_input_record(const SlotTable& slots, std::uint64_t slot) {
  ZK_TRY(mi_require_slot(slots, slot));
  const sim::MatchActorSlot& s = slots[slot];
  // Left comes from the movement part while the other three come from the controls.
  // set_slot_input_record must write them back to the same places.
  return SlotInputRecord{s.controls.up, s.controls.down, static_cast<std::uint32_t>(s.movement.walk_left),
                         s.controls.right};
}

std::expected<void, TextError> set_slot_input_record(SlotTable& slots, std::uint64_t slot,
                                                     const SlotInputRecord& record) {
  ZK_TRY(mi_require_slot(slots, slot));
  sim::MatchActorSlot& s = slots.edit(slot);
  s.controls.up = record.up;
  s.controls.down = record.down;
  s.movement.walk_left = static_cast<std::int32_t>(record.left);
  s.controls.right = record.right;
  return {};
}

std::expected<void, TextError> mark_slot_launch(const SlotTable& slots, EngineInventory& inventory,
                                                std::uint64_t slot) {
  ZK_TRY(mi_require_slot(slots, slot));
  inventory.slot_words[slot].launch_mark = 1;
  return {};
}

std::uint32_t mobility_tool_of_slot(const EngineInventory& inventory,
                                    std::span<const weapons::ConfiguredWeapon> weapons, std::uint64_t slot,
                                    MovementMode mode) {
  if (slot >= sim::kActorSlots) return kNoMobilityClass;
  std::uint32_t tool = kNoMobilityClass;
  // What the actor is doing goes before what is selected: one under a Parachute has that tool
  // whatever weapon its controls name.
  if (mode == MovementMode::kMobilityPoseAlternate) {
    tool = kBungeeClass;
  } else if (mode == MovementMode::kParachute) {
    tool = kParachuteClass;
  } else if (mode == MovementMode::kToolInstalled || (mode == MovementMode::kToolFirstStage &&
                                                      inventory.actor_controls[slot].mobility_control == 1)) {
    tool = kTeleportClass;
  } else if (const weapons::ConfiguredWeapon* w = mi_selected(inventory, weapons, slot)) {
    tool = static_cast<std::uint32_t>(w->mobility.id);
  }
  // The class names a tool only when a descriptor of the list is that weapon.
  for (const weapons::ConfiguredWeapon& w : weapons) {
    // In Parachute mode, for example, a list without the Parachute's own descriptor gives no tool
    // at all.
    if (w.id == tool && tool != kNoMobilityClass) return tool;
  }
  return kNoMobilityClass;
}

std::expected<bool, MovementSessionError> mobility_tool_input(MobilityInputContext& context,
                                                              const MatchCommand& command, std::uint64_t slot,
                                                              const sim::MatchActorSlot& slot_copy) {
  // The lambda gathers the range error and the handlers' errors in one result, so both are
  // reported the same way below.
  std::expected<bool, TextError> result = [&]() -> std::expected<bool, TextError> {
    if (slot >= sim::kActorSlots) return std::unexpected(mi_slot_text());
    // The handlers get the mode from the slot copy; those that need the present one ask the host
    // or the table themselves.
    return mi_step(context, command, slot, slot_copy.movement.mode);
  }();
  if (result) return *result;
  // The error returned below has the same label for every cause, so the actual text survives only
  // here, when the caller supplied a place for it.
  if (context.failure_detail != nullptr) *context.failure_detail = std::string(result.error().message());
  return std::unexpected(MovementSessionError::invalid(kMobilityNormalInputLabel));
}

}  // namespace zk::engine
