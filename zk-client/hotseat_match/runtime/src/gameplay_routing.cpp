// Gameplay action routing, the fire check and the manual selection window.
#include "zk/runtime/gameplay_routing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/pending_actions.h"
#include "zk/controls/shot_choices.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

using base::TextError;

constexpr std::uint8_t kRoutingGirderCode = 27;
constexpr std::uint8_t kRoutingTeleportCode = 32;
constexpr std::uint32_t kIdleModeFirst = 101;
constexpr std::uint32_t kIdleModeLast = 105;
constexpr std::uint32_t kRopeAttachedMode = 120;
constexpr std::uint32_t kAimingMode = 103;
constexpr std::uint32_t kMobilityToolModeLast = 122;
// The dispatch kinds of a strike from the air and of a tool.
constexpr std::int32_t kStrikeDispatch = 3;
constexpr std::int32_t kToolDispatch = 4;
constexpr std::uint8_t kManualSelectionMode = 2;
constexpr std::uint8_t kTurnPhase = 1;
constexpr std::uint8_t kRetreatPhase = 2;
constexpr std::uint8_t kCompletePhase = 4;

[[nodiscard]] std::unexpected<TextError> gr_refuse(std::string_view text) {
  return std::unexpected(TextError(text));
}

// Gives null for a row outside the table, so callers must test the result before use.
[[nodiscard]] const weapons::ConfiguredWeapon* gr_row(const engine::MatchEngine& engine, std::uint32_t row) {
  if (row >= engine.configuration.weapons.size()) return nullptr;
  return &engine.configuration.weapons[row];
}

// Null covers both no selection and a selected row outside the table. The slot must be valid, as
// it indexes the controls directly.
[[nodiscard]] const weapons::ConfiguredWeapon* gr_selected(const engine::MatchEngine& engine,
                                                           std::uint64_t slot) {
  const engine::ActorControls& c = engine.inventory.actor_controls[slot];
  if (c.selection_present == 0) return nullptr;
  return gr_row(engine, c.selected_weapon);
}

// Ammunition is held per team, with eight slots to a team: slots 0 to 7 read column 0 and slot 11
// reads column 1. An unknown row counts as empty.
[[nodiscard]] std::int32_t gr_ammo(const engine::MatchEngine& engine, std::uint32_t row, std::uint64_t slot) {
  if (row >= engine.inventory.ammo.size()) return 0;
  return engine.inventory.ammo[row][slot / 8];
}

[[nodiscard]] bool gr_teleport_under_way(const engine::ActorControls& c) noexcept {
  return c.mobility_control == 1 || c.mobility_control == 2;
}

// A body can be at zero velocity and still have motion stored in its rest words, so both are
// tested.
[[nodiscard]] bool gr_motion_pending(const sim::MatchActorSlot& slot) noexcept {
  const sim::MovementRecord& m = slot.movement;
  return m.vx != 0 || m.vy != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t v) { return v != 0; });
}

[[nodiscard]] std::uint32_t gr_mode(const sim::MatchActorSlot& slot) noexcept {
  return static_cast<std::uint32_t>(slot.movement.mode);
}

[[nodiscard]] bool gr_horizontal_strike(const weapons::ConfiguredWeapon& w) noexcept {
  return w.has_strike() && w.strike.carrier.horizontal != 0;
}

[[nodiscard]] bool gr_takes_target(const weapons::ConfiguredWeapon& w) noexcept {
  const std::uint8_t c = w.id;
  return c == 2 || c == 4 || c == 8 || c == kRoutingGirderCode || c == kRoutingTeleportCode || c == 48 ||
         w.has_strike();
}

// The active tumbet owns a live object it launched itself (not a fragment of another weapon). The
// body of a placed weapon (Dynamite, a Mine, the vase or a Holy Grenade) is not one: no Fire of its
// owner acts on it, and a Mine may lie in the world until the tumbet's next turn.
[[nodiscard]] bool gr_owns_live_object(const engine::MatchEngine& engine) noexcept {
  const sim::TurnRecord& turn = engine.turn;
  const std::vector<weapons::ConfiguredWeapon>& weapons = engine.configuration.weapons;
  return std::ranges::any_of(engine.projectile, [&](const engine::ProjectileRecord& r) {
    // The row is checked against the table before it is used as an index. A row outside it counts
    // as not placed.
    const bool placed = r.weapon < weapons.size() && weapons[r.weapon].has_placed();
    return !r.vacant() && r.fragment == 0 && !placed && r.owner_team == turn.owner_team &&
           r.owner_member == turn.owner_member;
  });
}

// Looks for a target choice that was accepted but not yet applied. It must belong to the current
// epoch and to the tumbet whose turn it is; one left from another epoch or tumbet does not count.
[[nodiscard]] bool gr_pending_target(const MatchRuntimeState& state) noexcept {
  const sim::TurnRecord& turn = state.engine->turn;
  return std::ranges::any_of(state.pending, [&](const AcceptedCommand& r) {
    return r.epoch == state.epoch && r.command.is_gameplay(GameplayKind::kChooseTarget) &&
           r.command.target.team == turn.owner_team && r.command.target.tumbet == turn.owner_member;
  });
}

[[nodiscard]] bool gr_pending_surrender(const MatchRuntimeState& state) noexcept {
  return std::ranges::any_of(state.pending, [&](const AcceptedCommand& r) {
    return r.epoch == state.epoch && r.command.is_gameplay(GameplayKind::kSurrender);
  });
}

// Empty when there is no tick service. fire_check reads that as unknown, not as nothing chosen.
[[nodiscard]] std::optional<engine::AimChoices> gr_aim_choices(const MatchRuntimeState& state,
                                                               std::uint64_t slot) {
  if (state.services.tick == nullptr) return std::nullopt;
  return state.services.tick->aim_choices(slot);
}

// Teams are numbered from 1 in the turn record and from 0 in the inventory, so team 1 asks for
// index 0. A failed build is turned into the menu's own refusal text.
[[nodiscard]] std::expected<controls::InventoryDomain, TextError> gr_domain(
    const engine::MatchEngine& engine) {
  const std::vector<controls::MenuWeaponRow> rows = controls::menu_weapon_rows(engine.configuration.weapons);
  auto domain =
      controls::build_inventory_domain(engine.inventory, rows, std::uint64_t{engine.turn.owner_team} - 1);
  if (!domain) return gr_refuse(controls::weapon_menu_unavailable(domain.error()));
  return *domain;
}

[[nodiscard]] std::expected<void, TextError> gr_select_weapon(const MatchRuntimeState& state,
                                                              std::uint8_t code) {
  const engine::MatchEngine& engine = *state.engine;
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  const auto row =
      std::ranges::find_if(list, [&](const weapons::ConfiguredWeapon& w) { return w.id == code; });
  // A roof bars a strike unless its descriptor4c is nonzero. This is tested before the missing-row
  // case, so it has to check for the end of the list itself.
  if (row != list.end() && row->has_strike() && engine.terrain.roof && row->strike.descriptor4c == 0)
    return gr_refuse(kRoofedStrikeText);
  if (row == list.end()) return gr_refuse(kWeaponProfileText);
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return gr_refuse(kNoMenuOwnerText);
  const controls::InventoryDomain domain = ZK_TRY(gr_domain(engine));
  if (!controls::domain_offers(domain, code)) return gr_refuse(kNotInStockText);
  // Even a weapon in stock cannot be selected while a teleport is in phase 1 or 2.
  if (gr_teleport_under_way(engine.inventory.actor_controls[*slot])) return gr_refuse(kFinishTeleportText);
  return {};
}

[[nodiscard]] std::expected<void, TextError> gr_strike_direction(const MatchRuntimeState& state,
                                                                 std::int32_t value) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return gr_refuse(kNoStrikeOwnerText);
  const weapons::ConfiguredWeapon* weapon = gr_selected(engine, *slot);
  if (weapon == nullptr) return gr_refuse(kSelectStrikeText);
  const engine::ActorControls& c = engine.inventory.actor_controls[*slot];
  const auto row = engine.inventory.actor_controls[*slot].selected_weapon;
  // The direction must be exactly -1 or 1; zero is refused. The strike must be horizontal and in
  // stock, and the shot must not have begun, since any shooting phase but 0 closes the choice.
  if ((value != -1 && value != 1) || !gr_horizontal_strike(*weapon) || gr_ammo(engine, row, *slot) == 0 ||
      engine_turn_phase(engine) != kTurnPhase || c.shooting.phase != 0) {
    return gr_refuse(kStrikeDirectionText);
  }
  return {};
}

[[nodiscard]] std::expected<void, TextError> gr_girder_variant(const MatchRuntimeState& state,
                                                               std::int32_t value) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return gr_refuse(kNoGirderOwnerText);
  const weapons::ConfiguredWeapon* weapon = gr_selected(engine, *slot);
  if (weapon == nullptr) return gr_refuse(kSelectGirderText);
  const engine::ActorControls& c = engine.inventory.actor_controls[*slot];
  // The cast folds two range checks into one: variants 0 to 17 pass, while -1 becomes 4294967295
  // and is refused. The terrain tool must also be at rest, with neither a phase nor time
  // remaining.
  if (weapon->id != kRoutingGirderCode || c.terrain_tool.phase != 0 || c.terrain_tool.remaining != 0 ||
      gr_ammo(engine, c.selected_weapon, *slot) == 0 || static_cast<std::uint32_t>(value) > 17 ||
      engine_turn_phase(engine) != kTurnPhase) {
    return gr_refuse(kGirderVariantText);
  }
  return {};
}

[[nodiscard]] std::expected<void, TextError> gr_bounce(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return gr_refuse(kNoBounceOwnerText);
  const weapons::ConfiguredWeapon* weapon = gr_selected(engine, *slot);
  if (weapon == nullptr) return gr_refuse(kSelectBounceWeaponText);
  const sim::MatchActorSlot& actor = engine.actors[*slot];
  if (!actor.occupied()) return gr_refuse(kBounceOwnerGoneText);
  const engine::ActorControls& c = engine.inventory.actor_controls[*slot];
  const std::uint32_t mode = gr_mode(actor);
  // Standing means a mode from 101 to 105 with no motion stored; the mode alone is not enough.
  const bool idle = mode >= kIdleModeFirst && mode <= kIdleModeLast && !gr_motion_pending(actor);
  const bool variable_bounce = controls::weapon_takes_bounce(
      engine.configuration.weapons, engine.configuration.descriptor, c.selected_weapon);
  // Shooting phases 0 to 2 still allow a bounce change, whereas the strike direction is fixed as
  // soon as the phase leaves 0.
  if (engine_turn_phase(engine) != kTurnPhase || !variable_bounce || c.shooting.phase > 2 ||
      gr_ammo(engine, c.selected_weapon, *slot) == 0 || !idle || !slot_uses_idle(c) ||
      gr_teleport_under_way(c) || !engine::command_actor_alive(actor)) {
    return gr_refuse(kBounceWindowText);
  }
  // A weapon change already waiting would be applied first, so the bounce could land on a
  // different weapon from the one checked here.
  if (pending_weapon_change(state)) return gr_refuse(kBouncePendingText);
  return {};
}

[[nodiscard]] std::expected<void, TextError> gr_surrender(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return gr_refuse(kNoSurrenderTeamText);
  const std::uint8_t phase = engine_turn_phase(engine);
  // Surrender stays open during the retreat as well as the turn, but the acting tumbet must be
  // alive.
  if ((phase != kTurnPhase && phase != kRetreatPhase) || !engine::command_actor_alive(engine.actors[*slot]))
    return gr_refuse(kSurrenderOwnerText);
  return {};
}

}  // namespace

// True when the firearm, melee and terrain tool have neither a phase nor time remaining and no
// teleport is under way. The shooting phase is not part of it, so callers test that themselves.
bool slot_uses_idle(const engine::ActorControls& c) noexcept {
  return c.firearm.phase == 0 && c.firearm.remaining == 0 && c.melee.phase == 0 && c.melee.remaining == 0 &&
         c.terrain_tool.phase == 0 && c.terrain_tool.remaining == 0 && !gr_teleport_under_way(c);
}

bool slot_action_pending(const sim::MatchActorSlot& slot) noexcept {
  return controls::any_pending_action(slot);
}

// Gathers the turn's state for the weapon menu. The inventory is passed as a pointer into the
// engine, so the source must not be used after the engine is gone.
controls::WeaponMenuSource turn_menu_source(const engine::MatchEngine& engine,
                                            const std::vector<controls::MenuWeaponRow>& rows) {
  controls::WeaponMenuSource source;
  const sim::TurnRecord& turn = engine.turn;
  source.turn.active = active_slot(engine).has_value();
  source.turn.team = turn.owner_team;
  source.turn.tumbet = turn.owner_member;
  source.turn.phase = engine_turn_phase(engine);
  source.inventory = &engine.inventory;
  source.table = rows;
  return source;
}

bool routing_match_runs(const MatchRuntimeState& state) {
  if (engine_controller_profile(*state.engine) == ControllerProfile::kNetworkController) return true;
  // The cast is needed because the host is built on a mutable state. match_runs takes both the
  // pacing state and the host as const.
  RuntimePacingHost host(const_cast<MatchRuntimeState&>(state));
  return match_runs(state.pacing, host);
}

// Both forms of the choice count: the gameplay command with -1 or 1, and the shortcut keys 19 and
// 20. A gameplay command with another value is ignored.
bool pending_strike_direction(const MatchRuntimeState& state) noexcept {
  return std::ranges::any_of(state.pending, [&](const AcceptedCommand& r) {
    const RuntimeCommand& c = r.command;
    if (r.epoch != state.epoch) return false;
    return (c.is_gameplay(GameplayKind::kStrikeDirection) && (c.value == -1 || c.value == 1)) ||
           c.is_control(ControlSubKind::kShortcutKey, 19) || c.is_control(ControlSubKind::kShortcutKey, 20);
  });
}

// Skipping and surrendering count as shots here, beside the charge itself, in both their gameplay
// and control forms. A pointer button counts unless its code is 0.
bool pending_shot(const MatchRuntimeState& state) noexcept {
  return std::ranges::any_of(state.pending, [&](const AcceptedCommand& r) {
    const RuntimeCommand& c = r.command;
    if (r.epoch != state.epoch) return false;
    return c.is_gameplay(GameplayKind::kStartCharge) || c.is_gameplay(GameplayKind::kSkipTurn) ||
           c.is_gameplay(GameplayKind::kSurrender) ||
           c.is_control(ControlSubKind::kPress, kChargeControlCode) ||
           c.is_control(ControlSubKind::kPress, kSkipControlCode) ||
           (c.is_control(ControlSubKind::kPointerButton) && c.code != 0);
  });
}

std::expected<void, TextError> fire_check(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  // Outside the turn phase, or with no acting slot, there is nothing to check and the fire is let
  // through.
  if (engine_turn_phase(engine) != kTurnPhase || !slot) return {};
  // The domain itself is not used; the call is made so that an inventory that cannot be built
  // refuses the fire.
  ZK_TRY(gr_domain(engine));
  const engine::ActorControls& c = engine.inventory.actor_controls[*slot];
  const sim::MatchActorSlot& actor = engine.actors[*slot];
  // Decides which selection counts. A tumbet free to fire is judged by the selection in effect
  // before the next receipt; a busy one by what the engine holds now, because its action is
  // already tied to that weapon.
  const bool free_to_fire = c.shooting.phase == 0 && slot_uses_idle(c) && !gr_teleport_under_way(c) &&
                            actor.occupied() && !slot_action_pending(actor);
  std::optional<std::uint32_t> row;
  if (free_to_fire) {
    row = ZK_TRY(effective_selection_before(state, state.next_receipt));
  } else if (c.selection_present != 0) {
    row = c.selected_weapon;
  }
  const weapons::ConfiguredWeapon* weapon = row ? gr_row(engine, *row) : nullptr;
  if (weapon == nullptr) return gr_refuse(kSelectBeforeFiringText);

  const bool owns_object = gr_owns_live_object(engine);
  // Without ammunition a fire can still act on something already released. A rope passes when
  // attached in mode 120 or when the slot is empty; another weapon passes when the tumbet owns a
  // live object.
  if (gr_ammo(engine, *row, *slot) == 0) {
    const bool rope_passes = weapon->has_rope() && (!actor.occupied() || gr_mode(actor) == kRopeAttachedMode);
    if (!(weapon->has_rope() ? rope_passes : owns_object)) return gr_refuse(kNoAmmunitionText);
  }
  const std::optional<engine::AimChoices> choices = gr_aim_choices(state, *slot);
  // Without the controls' records the choice is unknown: the controls ignore a fire without a
  // target, so the check lets it through rather than refusing a target that may be chosen.
  const bool target_chosen = !choices || choices->target;
  const bool direction_chosen = !choices || choices->direction;
  // A target is also taken as given when its choice is still pending, or when a living tumbet owns
  // a live object, as the fire then concerns that object.
  if (gr_takes_target(*weapon) && !target_chosen && !gr_pending_target(state) &&
      !(owns_object && engine::command_actor_alive(actor))) {
    return gr_refuse(kChooseTargetFirstText);
  }
  // A pending target choice satisfies the direction as well, so a horizontal strike is refused
  // only when neither choice is set or waiting.
  if (gr_horizontal_strike(*weapon) && !direction_chosen && !gr_pending_target(state) &&
      !pending_strike_direction(state)) {
    return gr_refuse(kChooseDirectionFirstText);
  }
  return {};
}

bool target_choice_open(const engine::MatchEngine& engine) {
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot) return false;
  const weapons::ConfiguredWeapon* weapon = gr_selected(engine, *slot);
  if (weapon == nullptr) return false;
  // The descriptor table is indexed by weapon code, not by row, so the bound must hold before the
  // lookup below.
  ZK_CHECK(weapon->id < engine.configuration.descriptor.size(), "a weapon code names its dispatch entry");
  const weapons::GameWeaponDescriptor& dispatch = engine.configuration.descriptor[weapon->id];
  const std::int32_t sub = dispatch.subkind;
  // The tools of the other sub-kinds act where the tumbet stands: the melee weapons, the digging
  // tools, the ropes, the Parachute, Skip Go, Surrender and the Nuclear Bomb.
  const bool tool_in_place = (sub >= 1 && sub <= 8) || (sub >= 11 && sub <= 15);
  // Strikes take a point whatever their sub-kind. Tools do so only outside 1 to 8 and 11 to 15:
  // sub-kind 9 or 10 takes one, while 3 does not.
  const bool takes_point =
      dispatch.kind == kStrikeDispatch || (dispatch.kind == kToolDispatch && !tool_in_place);
  const sim::MatchActorSlot& actor = engine.actors[*slot];
  if (!takes_point || !actor.occupied()) return false;
  const std::uint32_t mode = gr_mode(actor);
  // Aiming is mode 103; the rope and the other mobility tools occupy 120 to 122, from where a
  // point may be chosen too.
  return mode == kAimingMode || (mode >= kRopeAttachedMode && mode <= kMobilityToolModeLast);
}

// Says whether the player may switch to another tumbet by hand. The match must run under a human
// turn with no stop error, and the acting tumbet must be alive in the turn phase.
bool active_tumbet_ready(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  const sim::TurnRecord& turn = engine.turn;
  if (!routing_match_runs(state) || computer_turn(engine) || state.pacing.stop_error) return false;
  const std::optional<std::uint64_t> slot = active_slot(engine);
  if (!slot || engine_turn_phase(engine) != kTurnPhase) return false;
  if (!engine::command_actor_alive(engine.actors[*slot])) return false;
  // Three locks are checked: the mode must be the manual one, the lowest bit of the match-wide
  // lock must be clear, and the slot must have no lock of its own.
  if (engine.environment.controller.selection_mode != kManualSelectionMode ||
      (engine.manual_selection_locked & 1) != 0 || engine.turn_cycle.manual_lock[*slot] != 0) {
    return false;
  }
  // The subtraction is unsigned, so a team of 0 wraps to a huge index and is turned away by the
  // roster check below.
  const std::size_t team_index = turn.owner_team - 1u;
  if (team_index >= engine.configuration.roster.size()) return false;
  const auto next = engine::manual_selection_tumbet(
      turn.owner_member, engine.configuration.roster[team_index].count, engine.actors.slots(), team_index);
  // The search must have succeeded and must also have found a tumbet; a success with nobody to
  // switch to is not ready.
  return next.has_value() && next->has_value();
}

// Checks an action against the present state and then admits it as a command, so a refusal here
// leaves nothing queued. While the match is held, only a pause, a draw and sudden death are let
// through.
std::expected<void, TextError> route_gameplay_action(MatchRuntimeState& state, const GameplayAction& action) {
  const bool running = routing_match_runs(state);
  const GameplayKind kind = action.kind;
  if (running) {
    if (kind == GameplayKind::kSelectNextTumbet && !active_tumbet_ready(state))
      return gr_refuse(kManualWindowText);
  } else if (kind != GameplayKind::kPause && kind != GameplayKind::kDraw &&
             kind != GameplayKind::kSuddenDeath) {
    return gr_refuse(kPausedText);
  }
  const engine::MatchEngine& engine = *state.engine;
  switch (kind) {
    case GameplayKind::kSelectWeapon:
      ZK_TRY(gr_select_weapon(state, action.byte));
      break;
    case GameplayKind::kChooseTarget:
      // A target choice has its own admission and returns directly, so it does not pass through
      // the common admission at the end.
      return admit_target_choice(state, action.target);
    case GameplayKind::kStrikeDirection:
      ZK_TRY(gr_strike_direction(state, action.value));
      break;
    case GameplayKind::kGirderVariant:
      ZK_TRY(gr_girder_variant(state, action.value));
      break;
    case GameplayKind::kBounce:
      ZK_TRY(gr_bounce(state));
      break;
    case GameplayKind::kStartCharge: {
      const std::uint8_t phase = engine_turn_phase(engine);
      // In the retreat and complete phases fire_check finds nothing to refuse, so the action goes
      // on to admission, whose result decides.
      if (engine_controller_profile(engine) == ControllerProfile::kNetworkController || phase == kTurnPhase ||
          phase == kRetreatPhase || phase == kCompletePhase) {
        ZK_TRY(fire_check(state));
      }
      break;
    }
    case GameplayKind::kSurrender:
      ZK_TRY(gr_surrender(state));
      // A repeated surrender succeeds without queuing a second command. The check above runs
      // first, so a surrender that is no longer allowed is still refused.
      if (gr_pending_surrender(state)) return {};
      break;
    default:
      break;
  }
  ZK_TRY(
      admit_command_checked(state, RuntimeCommand::gameplay(kind, action.byte, action.value), std::nullopt));
  // Set only after admission has succeeded, so a refused selection does not mark a weapon as
  // selected.
  if (kind == GameplayKind::kSelectWeapon) state.weapon_selected = true;
  return {};
}

}  // namespace zk::runtime
