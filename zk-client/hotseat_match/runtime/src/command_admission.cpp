// Command admission, the local commands and the target check.
#include "zk/runtime/command_admission.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/tick.h"
#include "zk/engine/weapon_commands.h"
#include "zk/factory/hanging_uses.h"
#include "zk/factory/kamikaze_host.h"
#include "zk/factory/terrain_tool_wiring.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/terrain_source/blast_staging.h"

namespace zk::runtime {
namespace {

using base::TextError;

constexpr std::uint64_t kAdmitLargest = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kAdmitToolModeFirst = 120;
constexpr std::uint32_t kAdmitToolModeLast = 122;
constexpr std::uint8_t kAdmitGirderCode = 27;
constexpr std::uint8_t kTeleportCode = static_cast<std::uint8_t>(engine::kTeleportClass);
constexpr std::uint32_t kGirderVariants = 18;
constexpr std::uint8_t kLastNumberShortcut = 4;
constexpr std::uint8_t kRotateLeftShortcut = 19;
constexpr std::uint8_t kRotateRightShortcut = 20;
constexpr std::uint8_t kAimUpControlCode = 4;
constexpr std::uint8_t kAimDownControlCode = 5;
constexpr std::uint8_t kAdmitJumpControlCode = 2;
constexpr std::uint8_t kAdmitBackflipControlCode = 3;
// The scene-caller word of a checked base visit: bits 16 to 31 a signed pixel of −256 to 2175,
// bits 32 to 63 the caller 1 to 4, the low 16 bits zero.
constexpr std::int32_t kSceneCallerLowest = -256;
constexpr std::int32_t kSceneCallerCycle = 2432;

[[nodiscard]] std::unexpected<TextError> refuse(std::string_view text) {
  return std::unexpected(TextError(text));
}

[[nodiscard]] bool pause_command(const RuntimeCommand& c) noexcept {
  return c.is_gameplay(GameplayKind::kPause) || c.is_control(ControlSubKind::kPress, kPauseControlCode);
}

[[nodiscard]] bool network_refused(const RuntimeCommand& c) noexcept {
  return c.is_gameplay(GameplayKind::kPause) || c.is_gameplay(GameplayKind::kDraw) ||
         c.is_gameplay(GameplayKind::kSuddenDeath) ||
         c.is_control(ControlSubKind::kPress, kPauseControlCode) ||
         c.is_control(ControlSubKind::kRelease, kPauseControlCode);
}

[[nodiscard]] bool charge_start(const RuntimeCommand& c) noexcept {
  return c.is_gameplay(GameplayKind::kStartCharge) ||
         c.is_control(ControlSubKind::kPress, kChargeControlCode);
}

// Phases 0 (preparing the turn) and 3 (resolving shots and deaths) outside network play, where a
// charge start asks for the resolution skip. The engine keeps no strict-fire flag: it is clear.
[[nodiscard]] bool resolution_phase(const engine::MatchEngine& engine) noexcept {
  const std::uint8_t phase = engine_turn_phase(engine);
  return engine_controller_profile(engine) != ControllerProfile::kNetworkController &&
         (phase == 0 || phase == 3);
}

[[nodiscard]] const weapons::ConfiguredWeapon* selected_weapon(const engine::MatchEngine& engine,
                                                               std::uint64_t slot) noexcept {
  const engine::ActorControls& c = engine.inventory.actor_controls[slot];
  if (c.selection_present == 0 || c.selected_weapon >= engine.configuration.weapons.size()) return nullptr;
  return &engine.configuration.weapons[c.selected_weapon];
}

[[nodiscard]] bool team_holds(const engine::MatchEngine& engine, std::uint8_t code,
                              std::uint64_t slot) noexcept {
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  for (std::size_t row = 0; row < list.size() && row < engine.inventory.ammo.size(); ++row) {
    if (list[row].id == code) return engine.inventory.ammo[row][slot / 8] != 0;
  }
  return false;
}

[[nodiscard]] bool terrain_tool_busy(const engine::ActorControls& c) noexcept {
  return c.terrain_tool.phase != 0 || c.terrain_tool.remaining != 0;
}

[[nodiscard]] bool teleport_under_way(const engine::ActorControls& c) noexcept {
  return c.mobility_control == 1 || c.mobility_control == 2;
}

// Whether a command of this epoch that releases the charge waits in the queue.
[[nodiscard]] bool pending_charge_release(const MatchRuntimeState& state) noexcept {
  for (const AcceptedCommand& record : state.pending) {
    if (record.epoch != state.epoch) continue;
    const RuntimeCommand& c = record.command;
    if (c.is_gameplay(GameplayKind::kReleaseCharge) ||
        c.is_control(ControlSubKind::kRelease, kChargeControlCode) ||
        c.is_control(ControlSubKind::kPointerButton, 0) ||
        c.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode))
      return true;
  }
  return false;
}

[[nodiscard]] bool inside_landscape(const engine::MatchEngine& engine, std::int32_t x,
                                    std::int32_t y) noexcept {
  const std::int64_t width = std::int64_t{engine.terrain.layout().width} * 65536;
  const std::int64_t height = std::int64_t{engine.terrain.layout().height} * 65536;
  return x >= 0 && y >= 0 && x < width && y < height;
}

// The base-visit command's scene-caller checks.
[[nodiscard]] bool scene_caller_admitted(const RuntimeCommand& c, bool checked) noexcept {
  if (!checked) return c.flag == 0;
  if (c.flag == 0) return false;
  const auto low = static_cast<std::uint32_t>(c.word & 0xFFFFFFFFu);
  const auto caller = static_cast<std::uint32_t>(c.word >> 32);
  const auto pixel = static_cast<std::int16_t>(low >> 16);
  return (low & 0xFFFFu) == 0 && pixel >= kSceneCallerLowest && pixel + 256 < kSceneCallerCycle &&
         caller >= 1 && caller <= 4;
}

// The values the controls refuse as broken, refused here with the player's sentence.
[[nodiscard]] std::expected<void, TextError> check_setting_values(const MatchRuntimeState& state,
                                                                  const RuntimeCommand& c) {
  if (c.is_gameplay(GameplayKind::kStrikeDirection) && c.value != 1 && c.value != -1)
    return refuse(kStrikeDirectionText);
  if (c.is_gameplay(GameplayKind::kGirderVariant) && static_cast<std::uint32_t>(c.value) >= kGirderVariants)
    return refuse(kGirderVariantText);
  if (c.is_gameplay(GameplayKind::kChooseTarget)) ZK_TRY(validate_target_choice(state, c.target));
  // The number and rotation keys need a weapon: without one the step could not turn them into a
  // control, so they are refused here instead of stopping the match.
  if (c.is_control(ControlSubKind::kShortcutKey) &&
      (c.code <= kLastNumberShortcut || c.code == kRotateLeftShortcut || c.code == kRotateRightShortcut)) {
    const bool rotation = c.code > kLastNumberShortcut;
    if (rotation && !active_slot(*state.engine)) return refuse(kNoGirderOwnerText);
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(state, state.next_receipt));
    if (!row) return refuse(rotation ? kPlacementWeaponText : kNumberKeyText);
  }
  return {};
}

// A Fire of the turn's tumbet while it hangs from the rope or a Bungee or Parachute, with a weapon
// whose use from the hang has no host in this match, would stop the tick. The selection checked is
// the one the Fire will meet, after the selections queued before it.
[[nodiscard]] std::expected<void, TextError> check_hanging_fire(const MatchRuntimeState& state,
                                                                const RuntimeCommand& c) {
  const engine::MatchEngine& engine = *state.engine;
  const bool fire = charge_start(c) || c.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode);
  const std::uint8_t phase = engine_turn_phase(engine);
  if (!fire || (phase != 1 && phase != 2)) return {};
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || !engine.actors[*slot].occupied()) return {};
  const sim::MovementMode mode = engine.actors[*slot].movement.mode;
  if (!factory::hanging_hold(mode)) return {};
  const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(state, state.next_receipt));
  if (!row || *row >= engine.configuration.weapons.size()) return {};
  const weapons::ConfiguredWeapon& weapon = engine.configuration.weapons[*row];
  if (factory::hanging_fire_unhosted(weapon, mode)) return refuse(kHangingWeaponText);
  // The Pneumatic Drill digs from the hang as it does from the ground: a match assembled without
  // the tool footprints, or whose terrain has no indexed and material planes to colour the hole's
  // walls in, has nothing to dig with.
  if (factory::terrain_tool_use_cuts(weapon, factory::WeaponCommandUse::kFire) &&
      (state.services.tick == nullptr ||
       !factory::terrain_tools_equipped(state.services.tick->girder_stamper()) ||
       !terrain_source::holds_blast_material(engine.terrain)))
    return refuse(kUnhostedWeaponText);
  return {};
}

// The weapon command a runtime command becomes in the tick, as the step translates it; kOther for
// every command the weapon hosts do not tell apart.
[[nodiscard]] factory::WeaponCommandUse weapon_command_use(const engine::MatchEngine& engine,
                                                           const RuntimeCommand& c) noexcept {
  using factory::WeaponCommandUse;
  // A charge start in a resolution phase asks for the resolution skip, not a Fire.
  if (charge_start(c)) return resolution_phase(engine) ? WeaponCommandUse::kOther : WeaponCommandUse::kFire;
  if (c.is_control(ControlSubKind::kPointerButton, 1) && !active_tumbet_on_tool(engine))
    return WeaponCommandUse::kFire;
  if (c.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode) && active_tumbet_on_tool(engine))
    return WeaponCommandUse::kFire;
  if (c.is_gameplay(GameplayKind::kAimUp) || c.is_gameplay(GameplayKind::kAimDown) ||
      c.is_control(ControlSubKind::kPress, kAimUpControlCode) ||
      c.is_control(ControlSubKind::kPress, kAimDownControlCode))
    return WeaponCommandUse::kAim;
  // A surrender of the turn's owner goes on as its skip.
  if (c.is_gameplay(GameplayKind::kSkipTurn) || c.is_gameplay(GameplayKind::kSurrender) ||
      c.is_control(ControlSubKind::kPress, kSkipControlCode))
    return WeaponCommandUse::kSkipTurn;
  return WeaponCommandUse::kOther;
}

// Whether a command queued in this epoch makes the turn's tumbet jump or let go of its tool when the
// tick carries it out: the jump and backflip keys, the tool shortcut off a tool and the pointer's
// press on one. The tick carries the queue out in order, so a command queued behind such a one meets
// the tumbet in the air or off its tool, whatever its mode is now.
[[nodiscard]] bool pending_lift(const MatchRuntimeState& state) noexcept {
  const bool on_tool = active_tumbet_on_tool(*state.engine);
  for (const AcceptedCommand& record : state.pending) {
    if (record.epoch != state.epoch) continue;
    const RuntimeCommand& c = record.command;
    if (c.is_control(ControlSubKind::kPress, kAdmitJumpControlCode) ||
        c.is_control(ControlSubKind::kPress, kAdmitBackflipControlCode) ||
        (c.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode) && !on_tool) ||
        (c.is_control(ControlSubKind::kPointerButton, 1) && on_tool))
      return true;
  }
  return false;
}

// A Fire, aim or skip of the turn's tumbet with a weapon whose weapon command has no host in this
// match would stop the tick. Every selection the command may meet is checked (the controls may turn
// down a selection queued before it), in every mode it may meet the tumbet in: a jump or a let-go
// queued before it puts a standing tumbet in the air and a hanging one off its tool, where the
// Kamikaze and the Holy Grenade go to other hosts. A hanging tumbet's Fire is check_hanging_fire's.
[[nodiscard]] std::expected<void, TextError> check_weapon_host(const MatchRuntimeState& state,
                                                               const RuntimeCommand& c) {
  const engine::MatchEngine& engine = *state.engine;
  const factory::WeaponCommandUse use = weapon_command_use(engine, c);
  if (use == factory::WeaponCommandUse::kOther) return {};
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || !engine.actors[*slot].occupied()) return {};
  const sim::MovementRecord& movement = engine.actors[*slot].movement;
  std::array<sim::MovementMode, 2> modes{movement.mode, movement.mode};
  if (pending_lift(state)) {
    modes[1] =
        factory::hanging_hold(movement.mode) ? sim::MovementMode::kHeldPose : sim::MovementMode::kJumpWindUp;
  }
  // A strong blast's crater needs the material plane of the terrain's cluster layer.
  const bool material = terrain_source::holds_blast_material(engine.terrain);
  for (const std::uint32_t row : ZK_TRY(selections_met_before(state, state.next_receipt))) {
    if (row >= engine.configuration.weapons.size()) continue;
    const weapons::ConfiguredWeapon& weapon = engine.configuration.weapons[row];
    const bool remote = weapon.id == engine::kRemoteBurstWeapon &&
                        engine::team_has_remote_bodies(engine.projectile, movement.team);
    for (const sim::MovementMode mode : modes) {
      if (use == factory::WeaponCommandUse::kFire && factory::hanging_hold(mode)) continue;
      if (factory::unhosted_weapon_command(weapon, use, mode, remote) != nullptr ||
          factory::unhosted_weapon_aftermath(weapon, use, material) != nullptr)
        return refuse(kUnhostedWeaponText);
      // A match assembled without the girder bank has nothing to place a girder or cut a tunnel
      // with, and a tunnel's walls are coloured in the terrain's indexed and material planes.
      if (factory::terrain_tool_use_needs_bank(weapon, use) &&
          (state.services.tick == nullptr ||
           !factory::terrain_tools_equipped(state.services.tick->girder_stamper()) ||
           (factory::terrain_tool_use_cuts(weapon, use) && !material)))
        return refuse(kUnhostedWeaponText);
      // Nor, without the melee terrain masks, anything to fly a Kamikaze through the landscape
      // with: one fired in the air would stop the tick (one fired on foot stays in its wind-up).
      if (factory::melee_use_unhosted(
              weapon, use, mode,
              state.services.tick != nullptr ? state.services.tick->girder_stamper() : nullptr))
        return refuse(kUnhostedWeaponText);
    }
  }
  return {};
}

// A tumbet that has let go of its Bungee (mode 114) fires the rope again on a Fire, whatever weapon it
// holds, and the rope host takes the match's first rope for it; in a match without a rope that Fire
// would fail the tick. It is refused while the tumbet falls from the let-go and behind a let-go
// queued before it.
[[nodiscard]] std::expected<void, TextError> check_released_fire(const MatchRuntimeState& state,
                                                                 const RuntimeCommand& c) {
  const engine::MatchEngine& engine = *state.engine;
  // The rope host takes a Fire only while the turn runs or its tumbet retreats; outside those a
  // press of the pointer asks for the resolution skip.
  const std::uint8_t phase = engine_turn_phase(engine);
  if ((phase != 1 && phase != 2) || weapon_command_use(engine, c) != factory::WeaponCommandUse::kFire)
    return {};
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || !engine.actors[*slot].occupied()) return {};
  const sim::MovementMode mode = engine.actors[*slot].movement.mode;
  const bool released = mode == sim::MovementMode::kHeldPose ||
                        (mode == sim::MovementMode::kMobilityPoseAlternate && pending_lift(state));
  if (!released) return {};
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  if (std::ranges::any_of(list, [](const weapons::ConfiguredWeapon& w) { return w.has_rope(); })) return {};
  return refuse(kReleasedFireText);
}

[[nodiscard]] std::expected<void, TextError> check_base_visit(MatchRuntimeState& state,
                                                              const RuntimeCommand& c, std::uint64_t tick,
                                                              std::uint64_t receipt,
                                                              std::optional<std::uint64_t> ordinal) {
  if (tick > kAdmitLargest - receipt || tick + receipt == kAdmitLargest)
    return refuse(kBaseSerialExhaustedText);
  if (ordinal) return refuse(kBaseOrdinalText);
  RuntimePacingHost host(state);
  const BaseVisitScene scene = host.base_visit_scene();
  const bool checked = scene.checked_scene_callers && (scene.phase_word & 0x7u) == 0;
  if (!scene_caller_admitted(c, checked)) return refuse(kBaseRecordText);
  // A live visit is the one the scene counter builds; outside the checked configuration that one
  // carries no word.
  if (!state.pacing.recorded_playback && base_visit_command(scene).scene_caller != c.word)
    return refuse(kBaseEmissionText);
  return {};
}

// The per-visit control work of a match whose controls live beside its engine, with its tick
// services: the visit's idle requests are raised at the long request value.
class ServiceVisitControls final : public VisitControls {
 public:
  ServiceVisitControls(engine::MatchEngine& engine, engine::TickServices& services) noexcept
      : engine_(engine), services_(services) {}
  [[nodiscard]] std::expected<void, base::TextError> run_visit_controls(const PresentationState&) override {
    ZK_TRY(services_.step_presentation_controls(engine_, true, false));
    return {};
  }

 private:
  engine::MatchEngine& engine_;
  engine::TickServices& services_;
};

}  // namespace

bool active_tumbet_on_tool(const engine::MatchEngine& engine) noexcept {
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || !engine.actors[*slot].occupied()) return false;
  const auto mode = static_cast<std::uint32_t>(engine.actors[*slot].movement.mode);
  return mode >= kAdmitToolModeFirst && mode <= kAdmitToolModeLast;
}

bool pending_weapon_change(const MatchRuntimeState& state) noexcept {
  for (const AcceptedCommand& record : state.pending) {
    if (record.epoch != state.epoch) continue;
    const RuntimeCommand& c = record.command;
    if (c.is_gameplay(GameplayKind::kSelectWeapon) || c.is_gameplay(GameplayKind::kStartCharge) ||
        c.is_gameplay(GameplayKind::kSkipTurn) || c.is_gameplay(GameplayKind::kSurrender))
      return true;
    if (c.is_control(ControlSubKind::kPress) && (c.code == 6 || c.code == 7 || c.code == 9 || c.code == 10))
      return true;
    if (c.is_control(ControlSubKind::kShortcutKey) && c.code >= 5 && c.code <= 16) return true;
    if (c.is_control(ControlSubKind::kPointerButton) && c.code != 0) return true;
  }
  return false;
}

std::expected<std::vector<std::uint32_t>, TextError> selections_met_before(const MatchRuntimeState& state,
                                                                           std::uint64_t receipt) {
  std::vector<std::uint32_t> rows;
  rows.reserve(state.pending.size() + 2);
  const auto add = [&rows](std::optional<std::uint32_t> row) {
    if (row && std::ranges::find(rows, *row) == rows.end()) rows.push_back(*row);
  };
  const engine::MatchEngine& engine = *state.engine;
  if (const std::optional<std::uint64_t> slot = active_slot(engine)) {
    const engine::ActorControls& controls = engine.inventory.actor_controls[*slot];
    if (controls.selection_present != 0) add(controls.selected_weapon);
  }
  for (const AcceptedCommand& record : state.pending) {
    if (record.receipt < receipt) add(ZK_TRY(effective_selection_before(state, record.receipt + 1)));
  }
  add(ZK_TRY(effective_selection_before(state, receipt)));
  return rows;
}

std::expected<TargetChoice, TextError> validate_target_choice(const MatchRuntimeState& state,
                                                              const TargetChoice& target) {
  const engine::MatchEngine& engine = *state.engine;
  const sim::TurnRecord& turn = engine.turn;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return refuse(kNoTargetOwnerText);
  if (target.tick != engine_next_tick(engine) || target.epoch != state.epoch ||
      target.team != turn.owner_team || target.tumbet != turn.owner_member) {
    return refuse(kStaleTargetText);
  }
  const engine::ActorControls& controls = engine.inventory.actor_controls[*slot];
  RuntimePacingHost host(const_cast<MatchRuntimeState&>(state));
  // The Teleport takes its destination only while the controls do not hold the tumbet: a target the
  // tool would refuse would stop the tick, so it is refused here with the aiming-phase sentence.
  const weapons::ConfiguredWeapon* weapon = selected_weapon(engine, *slot);
  const bool teleport = weapon != nullptr && weapon->id == kTeleportCode;
  if (!match_runs(state.pacing, host) || engine_turn_phase(engine) != 1 || controls.shooting.phase != 0 ||
      teleport_under_way(controls) || !engine::command_actor_alive(engine.actors[*slot]) ||
      (teleport && controls.control_byte != 0)) {
    return refuse(kTargetPhaseText);
  }
  if (weapon == nullptr) return refuse(kTargetWeaponText);
  const std::uint8_t code = weapon->id;
  bool takes_target =
      code == 2 || code == 4 || code == 8 || code == kTeleportCode || code == 48 || weapon->has_strike();
  if (code == kAdmitGirderCode) {
    if (terrain_tool_busy(controls)) return refuse(kGirderCommittedText);
    takes_target = true;
  }
  if (!takes_target || !team_holds(engine, code, *slot)) return refuse(kTargetedWeaponText);
  if (pending_weapon_change(state)) return refuse(kPendingChangeText);
  // A pending release sets the Teleport off with the target it holds, and the tool refuses a new
  // target while it is under way: the target waits for the release.
  if (teleport && pending_charge_release(state)) return refuse(kPendingChangeText);
  if (!inside_landscape(engine, target.x, target.y)) return refuse(kTargetOutsideText);
  // A Girder that does not fit at the target (outside the playfield, beyond its reach, on the terrain
  // or a tumbet) would place nothing; the target is refused with the targeting cursor's sentence.
  if (code == kAdmitGirderCode) {
    if (const auto* services = dynamic_cast<const factory::EngineTickServices*>(state.services.tick)) {
      if (const std::optional<std::string> refusal =
              services->girder_target_refusal(engine, *slot, target.x, target.y))
        return refuse(*refusal);
    }
  }
  if (teleport) {
    // The tool takes only a point the world admits as it stands.
    const std::optional<sim::FixedPair> point =
        engine::checked_world_position(engine.terrain, target.x, target.y);
    if (!point || point->x != target.x || point->y != target.y) return refuse(kTargetOutsideText);
  }
  return target;
}

std::expected<void, TextError> admit_target_choice(MatchRuntimeState& state, const TargetChoice& target) {
  const TargetChoice checked = ZK_TRY(validate_target_choice(state, target));
  return admit_command_checked(state, RuntimeCommand::choose_target(checked), std::nullopt);
}

std::expected<Admission, TextError> admit_command(MatchRuntimeState& state, const RuntimeCommand& command,
                                                  std::optional<std::uint64_t> input_ordinal, bool record) {
  if (state.pacing.stop_error) return refuse(*state.pacing.stop_error);
  engine::MatchEngine& engine = *state.engine;
  const CommandClass kind = command.command_class();
  ZK_CHECK(kind != CommandClass::kOther, "runtime command of an unknown class");

  if (gameplay_controlled(command) && computer_turn(engine)) {
    const bool let_through = resolution_phase(engine) && charge_start(command);
    if (!let_through) return refuse(kComputerTurnText);
  }
  if (engine_controller_profile(engine) == ControllerProfile::kNetworkController && network_refused(command))
    return refuse(kNetworkLocalCommandText);
  // A base visit weighs nothing and release every held control is never held back.
  if (kind != CommandClass::kBaseVisit && !is_release_all(command)) {
    std::uint32_t weight = 0;
    for (const AcceptedCommand& pending : state.pending) weight += command_weight(pending.command);
    if (weight + command_weight(command) > kPendingWeightLimit) return refuse(kCapacityText);
  }
  // The command's own content is looked at once the turn, the network and the capacity admit it.
  ZK_TRY(check_setting_values(state, command));
  ZK_TRY(check_hanging_fire(state, command));
  ZK_TRY(check_weapon_host(state, command));
  ZK_TRY(check_released_fire(state, command));
  // A pause catches the clock up before its record is built, so that the visits the catch-up runs
  // take their receipts first and the pause's record carries the receipt and tick it is accepted at.
  const bool pause = pause_command(command);
  if (pause) {
    catch_up_state_clock(state);
    if (state.pacing.stop_error) return refuse(*state.pacing.stop_error);
  }
  if (state.next_receipt == kAdmitLargest) return refuse(kReceiptExhaustedText);

  Admission admission;
  AcceptedCommand& accepted = admission.record;
  accepted.input_ordinal = input_ordinal;
  accepted.command = command;
  accepted.tick = engine_next_tick(engine);
  accepted.receipt = state.next_receipt;
  accepted.epoch = state.epoch;

  bool append = false;
  switch (kind) {
    case CommandClass::kBaseVisit: {
      ZK_TRY(check_base_visit(state, command, accepted.tick, accepted.receipt, input_ordinal));
      const PresentationInputs inputs = presentation_inputs(engine, engine_controller_profile(engine));
      // Without controls of its own the visit runs those of the match's tick services.
      std::optional<ServiceVisitControls> service_controls;
      VisitControls* controls = state.services.visit_controls;
      if (controls == nullptr && state.services.tick != nullptr) {
        controls = &service_controls.emplace(*state.engine, *state.services.tick);
      }
      admission.visit =
          ZK_TRY(update_presentation_state(state.presentation, inputs, !state.pacing.recorded_playback,
                                           command.flag, command.word, state.pacing, controls));
      break;
    }
    case CommandClass::kOrdinary:
      switch (static_cast<GameplayKind>(command.kind)) {
        case GameplayKind::kPause:
          state.pacing.requested_pause = command.byte != 0;
          break;
        case GameplayKind::kDraw:
          if (input_ordinal) return refuse(kMenuOrdinalText);
          ZK_TRY(engine::request_draw(engine));
          if (state.services.presentation != nullptr) state.services.presentation->snap_to_current();
          state.pending.clear();
          state.held = {};
          state.pointer_aim = 0;
          break;
        case GameplayKind::kSuddenDeath:
          if (input_ordinal) return refuse(kMenuOrdinalText);
          ZK_TRY(engine::request_sudden_death(engine));
          break;
        case GameplayKind::kCheatWord:
          if (input_ordinal) return refuse(kCheatOrdinalText);
          ZK_TRY(engine::request_cheat_word(engine, command.byte));
          break;
        default:
          append = true;
          break;
      }
      break;
    case CommandClass::kControl:
      if (command.is_control(ControlSubKind::kPress, kPauseControlCode)) {
        state.pacing.requested_pause = !state.pacing.requested_pause;
      } else if (!command.is_control(ControlSubKind::kRelease, kPauseControlCode)) {
        append = true;
      }
      break;
    case CommandClass::kOther:
      break;
  }
  if (append) {
    if (is_release_all(command)) prune_pending_for_release(state.pending);
    state.pending.push_back(accepted);
  }

  state.next_receipt += 1;
  if (state.accepted_history.size() < kAcceptedHistoryLimit) state.accepted_history.push_back(accepted);
  state.accepted_history_len += 1;
  state.last_accepted = accepted;
  if (input_ordinal) state.input_ordinal = input_ordinal;

  if (record) {
    if (kind != CommandClass::kBaseVisit) {
      if (pause && state.services.presentation != nullptr) state.services.presentation->snap_to_current();
      if (!state.first_input) {
        state.first_input = state.services.clock != nullptr
                                ? elapsed_since(*state.services.clock, state.pacing.start_instant)
                                : Duration{};
      }
    }
    record_command(state, accepted);
    note_action_admission(state, accepted);
    if (kind == CommandClass::kBaseVisit && state.services.audio != nullptr &&
        state.services.sounds != nullptr) {
      const CueTickBlock block{0, static_cast<std::uint32_t>(state.presentation.music_fade)};
      ZK_TRY(commit_visit_cues(state.cues, *state.services.audio, CommittedCues{},
                               std::make_shared<const CueSourceRegistry>(), *state.services.sounds, block,
                               accepted.tick + accepted.receipt + 1));
    }
  }
  return admission;
}

std::expected<void, TextError> admit_command_checked(MatchRuntimeState& state, const RuntimeCommand& command,
                                                     std::optional<std::uint64_t> input_ordinal) {
  ZK_TRY(admit_command(state, command, input_ordinal, true));
  return {};
}

}  // namespace zk::runtime
