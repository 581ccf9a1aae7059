// The classic shortcuts' checks before admission.
#include "zk/runtime/classic_shortcuts.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_menu.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

using base::TextError;

// Incoming kinds are compared with these and then cast unchanged to ControlSubKind at admission,
// so the two numberings have to agree.
constexpr std::uint8_t kCsPressKind = 0;
constexpr std::uint8_t kCsKeyKind = 2;
constexpr std::uint8_t kCsFireKind = 3;
constexpr std::uint8_t kCsPointerKind = 5;
constexpr std::uint8_t kCsNextTumbetKey = 17;
constexpr std::uint8_t kCsRotateLeft = 19;
constexpr std::uint8_t kCsRotateRight = 20;
// Function keys take the values 5 to 16 and stand for columns 1 to 12: value 5 is F1 and value 16
// is F12.
constexpr std::uint8_t kCsFirstFunctionKey = 5;
constexpr std::uint8_t kCsLastFunctionKey = 16;
constexpr std::uint8_t kCsLastNumberKey = 4;
constexpr std::uint8_t kCsGirderCode = 27;
// active_tumbet_on_tool in the command admission tests the same range of modes; change both
// together, or the two stages disagree about what counts as a Fire.
constexpr std::uint32_t kCsToolModeFirst = 120;
constexpr std::uint32_t kCsToolModeLast = 122;

[[nodiscard]] std::unexpected<TextError> cs_refuse(std::string_view text) {
  return std::unexpected(TextError(text));
}

// An unoccupied slot never counts as on a tool, whatever mode its record still carries.
[[nodiscard]] bool cs_on_tool(const sim::MatchActorSlot& actor) noexcept {
  const auto mode = static_cast<std::uint32_t>(actor.movement.mode);
  return actor.occupied() && mode >= kCsToolModeFirst && mode <= kCsToolModeLast;
}

// Ammo is kept per weapon row and team, with eight slots to a team: slot 11 reads team 1. Any
// nonzero count passes, and a row beyond the table counts as not held.
[[nodiscard]] bool cs_team_holds(const engine::MatchEngine& engine, std::uint32_t row, std::uint64_t slot) {
  return row < engine.inventory.ammo.size() && engine.inventory.ammo[row][slot / 8] != 0;
}

// The checks of the shortcut keys (kind 2) for the values 0 to 20, after the live-turn checks.
[[nodiscard]] std::expected<void, TextError> cs_key_checks(const MatchRuntimeState& state, std::uint8_t value,
                                                           std::uint64_t slot) {
  const engine::MatchEngine& engine = *state.engine;
  const engine::ActorControls& c = engine.inventory.actor_controls[slot];
  const sim::MatchActorSlot& actor = engine.actors[slot];
  const std::vector<weapons::ConfiguredWeapon>& weapons = engine.configuration.weapons;
  if (value == kCsRotateLeft || value == kCsRotateRight) {
    // Asks for the selection this key will meet after the commands queued ahead of it, which can
    // differ from the one the controls hold now.
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(state, state.next_receipt));
    if (!row || *row >= weapons.size()) return cs_refuse(kSelectPlacementText);
    const weapons::ConfiguredWeapon& w = weapons[*row];
    // Rotation applies to the girder and to strikes whose carrier has a horizontal part.
    const bool placement = w.id == kCsGirderCode || (w.has_strike() && w.strike.carrier.horizontal != 0);
    if (!placement || c.shooting.phase != 0 || c.terrain_tool.phase != 0 || c.terrain_tool.remaining != 0 ||
        !cs_team_holds(engine, *row, slot)) {
      return cs_refuse(kPlacementPhaseText);
    }
    return {};
  }
  if (value == kCsNextTumbetKey) {
    if (!active_tumbet_ready(state)) return cs_refuse(kManualSelectionGoneText);
    return {};
  }
  if (value >= kCsFirstFunctionKey && value <= kCsLastFunctionKey) {
    if (c.shooting.phase != 0 || slot_action_pending(actor) || !slot_uses_idle(c))
      return cs_refuse(kBusyBeforeActionText);
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(state, state.next_receipt));
    const std::int32_t column = value - (kCsFirstFunctionKey - 1);
    const std::vector<controls::MenuWeaponRow> rows = controls::menu_weapon_rows(weapons);
    // Only whether the column yields a row matters here; the row itself is dropped. An error from
    // the step is passed on by ZK_TRY, while an empty result means the column has nothing to
    // offer.
    const std::optional<std::uint32_t> next =
        ZK_TRY(controls::column_step(turn_menu_source(engine, rows), column, row));
    if (!next)
      return cs_refuse(fmt::format("F{} has no available weapon in the current stock menu.", column));
    return {};
  }
  if (value <= kCsLastNumberKey) {
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(state, state.next_receipt));
    if (!row || *row >= weapons.size()) return cs_refuse(kSelectBeforeFuseText);
    const bool settable = controls::weapon_takes_fuse(weapons, engine.configuration.descriptor, *row) ||
                          controls::weapon_takes_herd_count(weapons, engine.configuration.descriptor, *row);
    // Looser than the function keys, which need shooting phase 0: phases up to 2 pass here, but a
    // shot still waiting in the queue refuses the key.
    if (!settable || slot_action_pending(actor) || c.shooting.phase > 2 ||
        !cs_team_holds(engine, *row, slot) || !slot_uses_idle(c) || pending_shot(state)) {
      return cs_refuse(kNumberKeyWindowText);
    }
  }
  // Value 18 matches none of the branches above and needs no further check.
  return {};
}

[[nodiscard]] std::expected<void, TextError> cs_shortcut_key(const MatchRuntimeState& state,
                                                             std::uint8_t value, bool network) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  // On a tool this shortcut is a Fire, so it must pass the fire check too. Running first, that
  // check's sentence wins over the range and turn refusals below.
  if (value == kToolShortcutCode && slot && cs_on_tool(engine.actors[*slot])) ZK_TRY(fire_check(state));
  if (value > kLastGameplayShortcut) return cs_refuse(kPresentationShortcutText);
  const std::uint8_t phase = engine_turn_phase(engine);
  // Phase 2 leaves only the tool shortcut usable; the other keys need phase 1.
  const bool live_phase = phase == 1 || (phase == 2 && value == kToolShortcutCode);
  // A network match skips the running test but still needs a live phase.
  if (!(network || routing_match_runs(state)) || !live_phase) return cs_refuse(kLiveTurnText);
  // The order matters: the slot is dereferenced from the next line on, and cs_key_checks indexes
  // the controls and actors with it unchecked.
  if (!slot) return cs_refuse(kNoShortcutOwnerText);
  if (!engine.actors[*slot].occupied()) return cs_refuse(kShortcutOwnerGoneText);
  if (!engine::command_actor_alive(engine.actors[*slot])) return cs_refuse(kShortcutOwnerDeadText);
  return cs_key_checks(state, value, *slot);
}

}  // namespace

std::expected<void, TextError> apply_classic_shortcut(MatchRuntimeState& state, const ControlInput& input) {
  const engine::MatchEngine& engine = *state.engine;
  // The input must name exactly the next tick and the current epoch, and its ordinal must exceed
  // the last accepted one. With 7 stored, 7 is refused while 8 or 12 passes; with none stored, any
  // ordinal does. admit_command stores the ordinal only after its own checks pass, so an input
  // refused here does not use it up.
  if (input.tick != engine_next_tick(engine) || input.epoch != state.epoch ||
      (state.input_ordinal && input.ordinal <= *state.input_ordinal)) {
    return cs_refuse(kStaleInputText);
  }
  const std::uint8_t kind = input.kind;
  const std::uint8_t value = input.code;
  if (kind == kCsPointerKind && value != 0 && value != 1 && value != 255) return cs_refuse(kPointerAimText);
  const bool network = engine_controller_profile(engine) == ControllerProfile::kNetworkController;
  if (!network && !routing_match_runs(state)) {
    // The pause press stays open so that a paused match can be resumed, and the zero values of
    // fire and pointer are let through as well. Shortcut keys are not gated here because
    // cs_shortcut_key makes its own running test.
    const bool gated = (kind == kCsPressKind && value != kPauseControlCode) ||
                       (kind == kCsFireKind && value == 1) || (kind == kCsPointerKind && value != 0);
    if (gated) return cs_refuse(kPausedText);
  }
  // The engine keeps no strict-fire flag: in phases 0 and 3 a fire asks for the resolution skip.
  const std::uint8_t phase = engine_turn_phase(engine);
  const bool fire_free = phase == 0 || phase == 3;
  if (kind == kCsFireKind && value == 1 && !fire_free) {
    const std::optional<std::uint64_t> slot = active_slot(engine);
    // On a tool the fire control skips the fire check, the reverse of the tool shortcut, which
    // takes that check only there.
    const bool on_tool = slot && cs_on_tool(engine.actors[*slot]);
    if (!on_tool) ZK_TRY(fire_check(state));
  }
  if (kind == kCsPressKind && value == kChargeControlCode && !fire_free) ZK_TRY(fire_check(state));
  if (kind == kCsKeyKind) ZK_TRY(cs_shortcut_key(state, value, network));

  const RuntimeCommand command = RuntimeCommand::control(static_cast<ControlSubKind>(kind), value);
  // Admission adds its own refusals, such as a full queue or a computer's turn. The selection flag
  // below must wait for it, or a refused key would still mark a weapon as selected.
  ZK_TRY(admit_command_checked(state, command, input.ordinal));
  const bool steps_weapon = kind == kCsPressKind && (value == 6 || value == 7);
  const bool function_key = kind == kCsKeyKind && value >= kCsFirstFunctionKey && value <= kCsLastFunctionKey;
  // Set once the command is queued, before any tick has carried the selection out.
  if (steps_weapon || function_key) state.weapon_selected = true;
  return {};
}

}  // namespace zk::runtime
