// The match step: input translation, the base visit with its rollback copy, the engine tick and the
// hand-over of its results.
#include "zk/runtime/match_step.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_menu.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/tick.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/monotonic_clock.h"

namespace zk::runtime {
namespace {

using base::TextError;
using engine::CommandTag;
using engine::MatchCommand;

constexpr std::uint64_t kStepLargest = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint8_t kStepGirderCode = 27;
constexpr std::uint8_t kFirstColumnKey = 5;
constexpr std::uint8_t kLastColumnKey = 16;
constexpr std::uint8_t kLastNumberKey = 4;
constexpr std::uint8_t kNextTumbetKey = 17;
constexpr std::uint8_t kRotateLeftKey = 19;
constexpr std::uint8_t kRotateRightKey = 20;
constexpr std::uint32_t kJumpWindUpMode = 117;
constexpr std::uint32_t kStepToolModeFirst = 120;
constexpr std::uint32_t kStepToolModeLast = 122;
constexpr std::uint8_t kPointerAimUp = 1;
// The cue marker kinds walked over the sidecars.
constexpr std::array<std::uint32_t, 7> kMarkerKinds{
    kRawActorMarker, kRawActorMarkerAlt,  kEntityMarker,         kEntityMarkerAlt,
    kCommonMarker,   kDirectCommonMarker, kDirectCommonMarkerAlt};
constexpr std::uint64_t kFirstLargePrincipalIdentity = 97;
constexpr std::uint16_t kSmallPrincipals = 512;
// A falling crate is pulled down at the full rate (its parachute's drag is gone).
constexpr std::int32_t kCrateFallingFactor = 65536;

[[nodiscard]] MatchCommand control_of(CommandTag tag, std::uint64_t slot) {
  return MatchCommand::make(static_cast<std::uint8_t>(tag), slot);
}

void put_u32(MatchCommand& c, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) c.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_u64(MatchCommand& c, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) c.bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[nodiscard]] MatchCommand movement(std::uint32_t code, std::uint64_t slot) {
  MatchCommand c = control_of(CommandTag::Control, slot);
  put_u32(c, 4, code);
  return c;
}

[[nodiscard]] MatchCommand with_word(CommandTag tag, std::uint32_t word, std::uint64_t slot) {
  MatchCommand c = control_of(tag, slot);
  put_u32(c, 4, word);
  return c;
}

[[nodiscard]] MatchCommand with_bytes(CommandTag tag, std::uint8_t first, std::uint8_t second,
                                      std::uint64_t slot) {
  MatchCommand c = control_of(tag, slot);
  c.bytes[1] = first;
  c.bytes[2] = second;
  return c;
}

[[nodiscard]] MatchCommand select_row(std::uint64_t row, std::uint64_t slot) {
  MatchCommand c = control_of(CommandTag::SelectWeapon, slot);
  put_u64(c, 8, row);
  return c;
}

[[nodiscard]] std::optional<std::uint64_t> row_of_code(const engine::MatchEngine& engine, std::uint8_t code) {
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (list[r].id == code) return r;
  }
  return std::nullopt;
}

[[nodiscard]] std::uint32_t mode_of(const engine::MatchEngine& engine, std::uint64_t slot) {
  return static_cast<std::uint32_t>(engine.actors[slot].movement.mode);
}

// Whether a tumbet winding up a jump still takes the backflip: the wind-up of a vertical jump does
// until the backflip is asked for, while a forward jump's wind-up never does. A press that the
// wind-up does not take is not passed on.
[[nodiscard]] bool wind_up_takes_backflip(const engine::MatchEngine& engine, std::uint64_t slot) {
  const sim::MovementRecord& movement = engine.actors[slot].movement;
  return movement.jump_kind == 0 && movement.backflip == 0;
}

[[nodiscard]] bool on_tool(const engine::MatchEngine& engine, std::optional<std::uint64_t> slot) {
  if (!slot || !engine.actors[*slot].occupied()) return false;
  const std::uint32_t mode = mode_of(engine, *slot);
  return mode >= kStepToolModeFirst && mode <= kStepToolModeLast;
}

// Whether a held aim may reach a host the match does not have: admission refuses an aim key
// pressed while such a weapon is selected, but a weapon selected while the key is held meets the
// held aim here, and that Aim would stop the tick, so it is not given.
[[nodiscard]] std::expected<bool, TextError> held_aim_unhosted(const MatchRuntimeState& state,
                                                               std::uint64_t slot) {
  const engine::MatchEngine& engine = *state.engine;
  const sim::MovementMode mode = engine.actors[slot].movement.mode;
  for (const std::uint32_t row :
       ZK_TRY(selections_met_before(state, std::numeric_limits<std::uint64_t>::max()))) {
    if (row >= engine.configuration.weapons.size()) continue;
    if (factory::unhosted_weapon_command(engine.configuration.weapons[row], factory::WeaponCommandUse::kAim,
                                         mode, false) != nullptr)
      return true;
  }
  return false;
}

// What the walk of the pending commands carries from one command to the next.
struct Walk {
  MatchRuntimeState& state;
  const engine::MatchEngine& engine;
  std::optional<std::uint64_t> slot;
  bool controllable = false;
  bool resolution = false;  // phases 0 and 3 outside network play
  bool resolution_skip = false;
  // An Aim up or Aim down action of the tick: its one step is not overridden by the held aim.
  bool aimed = false;
  std::vector<MatchCommand> out{};

  void emit(const MatchCommand& c) {
    if (!controllable) return;
    const CommandTag tag = static_cast<CommandTag>(c.kind());
    if (tag == CommandTag::SkipTurn || tag == CommandTag::Surrender) {
      out.push_back(control_of(CommandTag::CancelCharge, *slot));
      state.held = {};
      state.pointer_aim = 0;
    }
    if (tag == CommandTag::Fire && resolution) {
      state.pointer_pressed = false;
      resolution_skip = true;
      return;
    }
    out.push_back(c);
  }
};

[[nodiscard]] std::expected<void, TextError> translate_shortcut(Walk& w, const AcceptedCommand& record) {
  const std::uint8_t code = record.command.code;
  const std::uint64_t slot = w.slot.value_or(0);
  const engine::MatchEngine& engine = w.engine;
  if (code <= kLastNumberKey) {
    // Admission refuses a number key without a selection; one that meets none here gives nothing.
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(w.state, record.receipt));
    if (!row || !w.slot) return {};
    const bool timer =
        controls::weapon_takes_fuse(engine.configuration.weapons, engine.configuration.descriptor, *row);
    w.emit(timer ? with_bytes(CommandTag::SetFuse, code, 0, slot)
                 : with_bytes(CommandTag::SetCount, static_cast<std::uint8_t>(code + 1), 0, slot));
    return {};
  }
  if (code >= kFirstColumnKey && code <= kLastColumnKey) {
    const std::vector<controls::MenuWeaponRow> rows =
        controls::menu_weapon_rows(engine.configuration.weapons);
    const std::optional<std::uint32_t> current = ZK_TRY(effective_selection_before(w.state, record.receipt));
    const std::optional<std::uint32_t> next = ZK_TRY(controls::column_step(
        turn_menu_source(engine, rows), static_cast<std::int32_t>(code - (kFirstColumnKey - 1)), current));
    if (next && w.slot) w.emit(select_row(*next, slot));
    return {};
  }
  if (code == kNextTumbetKey) {
    w.emit(control_of(CommandTag::SelectNextTumbet, slot));
    return {};
  }
  if (code == kToolShortcutCode) {
    if (on_tool(engine, w.slot)) {
      w.emit(control_of(CommandTag::Fire, slot));
      w.emit(control_of(CommandTag::FireRelease, slot));
    } else {
      w.emit(movement(kJumpCode, slot));
    }
    return {};
  }
  if (code == kRotateLeftKey || code == kRotateRightKey) {
    // Admission refuses a rotation outside a turn or without a selection; here it gives nothing.
    if (!w.slot) return {};
    const std::optional<std::uint32_t> row = ZK_TRY(effective_selection_before(w.state, record.receipt));
    if (!row) return {};
    if (engine.configuration.weapons[*row].id == kStepGirderCode) {
      const std::uint8_t stored =
          w.state.services.directions != nullptr ? w.state.services.directions->stored_direction(slot) : 0;
      w.emit(with_word(CommandTag::GirderOrientation,
                       rotation_direction(stored, w.state.pending, record.receipt, code), slot));
    } else {
      w.emit(with_word(CommandTag::StrikeDirection,
                       code == kRotateLeftKey ? static_cast<std::uint32_t>(-1) : 1u, slot));
    }
  }
  return {};
}

[[nodiscard]] std::expected<void, TextError> translate_control(Walk& w, const AcceptedCommand& record) {
  const RuntimeCommand& c = record.command;
  MatchRuntimeState& state = w.state;
  const std::uint64_t slot = w.slot.value_or(0);
  const std::uint8_t code = c.code;
  switch (static_cast<ControlSubKind>(c.byte)) {
    case ControlSubKind::kPress:
      if (code == 0 || code == 1) {
        if (!state.held[code]) w.emit(movement(code == 0 ? kPressLeftCode : kPressRightCode, slot));
        state.held[code] = true;
      } else if (code == 2) {
        w.emit(movement(kJumpCode, slot));
      } else if (code == 3) {
        // The vertical jump; pressed again while the tumbet winds up a vertical jump it asks for the
        // backflip, which launches when the wind-up ends.
        const bool winding =
            w.controllable && w.engine.actors[slot].occupied() && mode_of(w.engine, slot) == kJumpWindUpMode;
        if (!winding || wind_up_takes_backflip(w.engine, slot)) w.emit(movement(kBackflipCode, slot));
      } else if (code == 4 || code == 5) {
        state.held[code] = true;
      } else if (code == 6 || code == 7) {
        w.emit(control_of(CommandTag::SelectNextWeapon, slot));
      } else if (code == 8) {
        w.emit(control_of(CommandTag::CycleFuse, slot));
      } else if (code == kChargeControlCode) {
        if (!state.held[code]) w.emit(control_of(CommandTag::Fire, slot));
        state.held[code] = true;
      } else if (code == kSkipControlCode) {
        w.emit(control_of(CommandTag::SkipTurn, slot));
      } else if (code == 12 || code == 13) {
        w.emit(with_bytes(CommandTag::SetBounce, code == 12 ? 0 : 1, 0, slot));
      }
      return {};
    case ControlSubKind::kRelease:
      if (code == 0 || code == 1 || code == 4 || code == 5 || code == kChargeControlCode) {
        const bool was_held = state.held[code];
        state.held[code] = false;
        if (code == kChargeControlCode && was_held) w.emit(control_of(CommandTag::FireRelease, slot));
      }
      return {};
    case ControlSubKind::kShortcutKey:
      return translate_shortcut(w, record);
    case ControlSubKind::kPointerButton:
      if (code == 1) {
        if (!state.pointer_pressed) {
          w.emit(on_tool(w.engine, w.slot) ? movement(kJumpCode, slot) : control_of(CommandTag::Fire, slot));
        }
        state.pointer_pressed = true;
      } else if (code == 0) {
        if (state.pointer_pressed) w.emit(control_of(CommandTag::FireRelease, slot));
        state.pointer_pressed = false;
      }
      return {};
    case ControlSubKind::kReleaseAll:
      // A cancel names the one held control whose input ended; only code 0 ends them all.
      if (code != 0) {
        if (code < state.held.size()) state.held[code] = false;
        if (code == kChargeControlCode) w.emit(control_of(CommandTag::CancelCharge, slot));
        return {};
      }
      state.held = {};
      state.pointer_aim = 0;
      state.pointer_pressed = false;
      w.emit(control_of(CommandTag::CancelCharge, slot));
      return {};
    case ControlSubKind::kPointerAim:
      if (code == 0 || code == 1 || code == 255) state.pointer_aim = code;
      return {};
  }
  return {};
}

void translate_ordinary(Walk& w, const RuntimeCommand& c) {
  const std::uint64_t slot = w.slot.value_or(0);
  switch (static_cast<GameplayKind>(c.kind)) {
    case GameplayKind::kSelectWeapon:
      if (const std::optional<std::uint64_t> row = row_of_code(w.engine, c.byte))
        w.emit(select_row(*row, slot));
      return;
    case GameplayKind::kChooseTarget: {
      MatchCommand t = control_of(CommandTag::WorldTarget, slot);
      put_u32(t, 4, static_cast<std::uint32_t>(c.target.x));
      put_u32(t, 8, static_cast<std::uint32_t>(c.target.y));
      w.emit(t);
      return;
    }
    case GameplayKind::kStrikeDirection:
      w.emit(with_word(CommandTag::StrikeDirection, static_cast<std::uint32_t>(c.value), slot));
      return;
    case GameplayKind::kGirderVariant:
      w.emit(with_word(CommandTag::GirderOrientation, static_cast<std::uint32_t>(c.value), slot));
      return;
    case GameplayKind::kAimUp:
      w.emit(with_bytes(CommandTag::Aim, 1, 0, slot));
      w.aimed = true;
      return;
    case GameplayKind::kAimDown:
      w.emit(with_bytes(CommandTag::Aim, 0, 1, slot));
      w.aimed = true;
      return;
    case GameplayKind::kCycleFuse:
      w.emit(control_of(CommandTag::CycleFuse, slot));
      return;
    case GameplayKind::kBounce:
      w.emit(with_bytes(CommandTag::SetBounce, c.byte, 0, slot));
      return;
    case GameplayKind::kStartCharge:
      w.emit(control_of(CommandTag::Fire, slot));
      return;
    case GameplayKind::kReleaseCharge:
      w.emit(control_of(CommandTag::FireRelease, slot));
      return;
    case GameplayKind::kSkipTurn:
      w.emit(control_of(CommandTag::SkipTurn, slot));
      return;
    case GameplayKind::kSurrender:
      w.emit(control_of(CommandTag::Surrender, slot));
      return;
    case GameplayKind::kSelectNextTumbet:
      w.emit(control_of(CommandTag::SelectNextTumbet, slot));
      return;
    case GameplayKind::kPause:
    case GameplayKind::kDraw:
    case GameplayKind::kSuddenDeath:
    case GameplayKind::kCheatWord:
      return;
  }
}

// The sound registry of a match without an audio side: a cue keeps its own sound number, which is
// what the audio side would be handed. Refusing the sound here would stop the match at its first
// team or environment cue, though nothing would play it anyway.
class PlainSoundNumbers final : public CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, TextError> resolve_sound_source(
      const CommonCue& cue) const override {
    return std::uint64_t{cue.sound};
  }
};

struct PhysicalWords {
  std::uint64_t physical = 0;
  std::uint64_t second = 0;
};

[[nodiscard]] PhysicalWords physical_words(const engine::PhysicalIdentity& identity) {
  PhysicalWords words;
  for (std::size_t i = 0; i < 8; ++i) {
    words.physical |= std::uint64_t{identity.bytes[i]} << (8 * i);
    words.second |= std::uint64_t{identity.bytes[8 + i]} << (8 * i);
  }
  return words;
}

// The step's rollback copy of what a base visit changes.
struct VisitRollback {
  PresentationState presentation;
  // The draw pairs that the visit's controls move.
  std::array<engine::ActorControls, sim::kActorSlots> actor_controls{};
  std::uint64_t visit_credits = 0;
  std::size_t history_size = 0;
  std::optional<AcceptedCommand> last_accepted;
  std::uint64_t history_len = 0;
  std::uint64_t next_receipt = 0;

  void restore(MatchRuntimeState& state) const {
    state.presentation = presentation;
    state.engine->inventory.actor_controls = actor_controls;
    state.pacing.visit_credits = visit_credits;
    state.accepted_history.resize(history_size);
    state.last_accepted = last_accepted;
    state.accepted_history_len = history_len;
    state.next_receipt = next_receipt;
  }
};

[[nodiscard]] bool check_tick_due(std::uint64_t tick, std::uint64_t interval) noexcept {
  return interval == 0 ? tick == 0 : tick % interval == 0;
}

// The cue record of a tick: its committed requests and markers over the journal's sidecars.
[[nodiscard]] std::expected<CueRecord, TextError> tick_cue_record(MatchRuntimeState& state,
                                                                  const engine::TickOutput& output,
                                                                  std::uint64_t serial) {
  std::vector<engine::JournalIndexEntry> markers;
  for (const engine::JournalIndexEntry& entry : output.index) {
    if (std::ranges::find(kMarkerKinds, entry.kind) != kMarkerKinds.end()) markers.push_back(entry);
  }
  CommittedCues committed{output.index, markers, output.actor_effects, output.entity_effects,
                          output.common_cues};
  const CueTickBlock block{0, static_cast<std::uint32_t>(state.presentation.music_fade)};
  static const PlainSoundNumbers plain_sounds;
  const CueSoundRegistry& sounds = state.services.sounds != nullptr ? *state.services.sounds : plain_sounds;
  return translate_committed_cues(committed, collect_cue_sources(*state.engine), sounds, block, serial,
                                  state.cues.requests);
}

}  // namespace

std::uint8_t rotation_direction(std::uint8_t stored, std::span<const AcceptedCommand> pending,
                                std::uint64_t receipt, std::uint8_t code) noexcept {
  std::uint32_t d = stored % kPlacementDirections;
  for (const AcceptedCommand& record : pending) {
    if (record.receipt >= receipt) break;
    const RuntimeCommand& c = record.command;
    if (c.is_gameplay(GameplayKind::kGirderVariant)) {
      d = static_cast<std::uint32_t>(c.value) % kPlacementDirections;
    } else if (c.is_control(ControlSubKind::kShortcutKey, kRotateRightKey)) {
      d = (d + 1) % kPlacementDirections;
    } else if (c.is_control(ControlSubKind::kShortcutKey, kRotateLeftKey)) {
      d = (d + kPlacementDirections - 1) % kPlacementDirections;
    }
  }
  // The variant stays within the Girder's 18 (0 to 17): one step on from the walked direction.
  const std::uint32_t step = code == kRotateLeftKey ? kPlacementDirections - 1 : 1;
  return static_cast<std::uint8_t>((d + step) % kPlacementDirections);
}

std::vector<SkippedCrate> apply_resolution_skip(engine::MatchEngine& engine) {
  std::vector<SkippedCrate> skipped;
  for (std::size_t i = 0; i < engine.projectile.size(); ++i) {
    engine::ProjectileRecord& record = engine.projectile[i];
    if (record.vacant() || record.world.present != static_cast<std::int32_t>(engine::WorldKind::kCrate))
      continue;
    if (record.crate_state != engine::kCrateWaiting && record.crate_state != engine::kCrateParachute)
      continue;
    skipped.push_back(SkippedCrate{i, record.crate_state, record.air_damping(), record.crate_swing});
    record.crate_state = engine::kCrateFalling;
    record.air_damping() = kCrateFallingFactor;
    record.crate_swing = 0;
  }
  return skipped;
}

void undo_resolution_skip(engine::MatchEngine& engine, std::span<const SkippedCrate> skipped) noexcept {
  for (const SkippedCrate& crate : skipped) {
    engine::ProjectileRecord& record = engine.projectile[crate.index];
    record.crate_state = crate.state;
    record.air_damping() = crate.falling_factor;
    record.crate_swing = crate.swing;
  }
}

std::vector<controls::PendingSelectionCommand> pending_selection_commands(const MatchRuntimeState& state) {
  using Kind = controls::PendingSelectionCommand::Kind;
  std::vector<controls::PendingSelectionCommand> out;
  out.reserve(state.pending.size());
  for (const AcceptedCommand& record : state.pending) {
    if (record.epoch != state.epoch) continue;
    const RuntimeCommand& c = record.command;
    controls::PendingSelectionCommand p;
    p.receipt = record.receipt;
    if (c.is_gameplay(GameplayKind::kSelectWeapon)) {
      p.kind = Kind::kWeaponSelection;
      p.code = c.byte;
    } else if (c.is_control(ControlSubKind::kShortcutKey) && c.code >= kFirstColumnKey &&
               c.code <= kLastColumnKey) {
      p.kind = Kind::kFunctionKey;
      p.value = c.code;
    } else if (c.is_control(ControlSubKind::kPress) && (c.code == 6 || c.code == 7)) {
      p.kind = Kind::kStepWeapon;
    }
    out.push_back(p);
  }
  return out;
}

std::expected<std::optional<std::uint32_t>, TextError> effective_selection_before(
    const MatchRuntimeState& state, std::uint64_t receipt) {
  const engine::MatchEngine& engine = *state.engine;
  const std::vector<controls::MenuWeaponRow> rows = controls::menu_weapon_rows(engine.configuration.weapons);
  const std::vector<controls::PendingSelectionCommand> pending = pending_selection_commands(state);
  return controls::effective_selection(turn_menu_source(engine, rows), pending, true, receipt);
}

std::shared_ptr<const CueSourceRegistry> collect_cue_sources(const engine::MatchEngine& engine) {
  auto registry = std::make_shared<CueSourceRegistry>();
  // An actor's physical identity is the word its own requests carry: its team, with its member as
  // the second word.
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    const sim::MatchActorSlot& slot = engine.actors[s];
    if (!slot.occupied()) continue;
    registry->admitted.push_back(CueSource{s, slot.movement.team, slot.movement.member, 0});
  }
  for (const engine::RegistryEntry& entry : engine.common_registry.entries()) {
    if (!entry.live()) continue;
    const PhysicalWords words = physical_words(entry.identity);
    RegisteredCueSource source{0, words.physical, words.second, 0};
    if (entry.identity.kind() == 0) {
      const std::uint8_t slot = entry.identity.slot();
      if (slot >= sim::kActorSlots) continue;
      const sim::MatchActorSlot& actor = engine.actors[slot];
      source = RegisteredCueSource{slot, actor.movement.team, actor.movement.member, actor.movement.team};
    } else if (entry.identity.kind() == 1) {
      const std::uint16_t index = entry.identity.index();
      source.entity =
          index < kSmallPrincipals ? kFirstPrincipalIdentity + index : kFirstLargePrincipalIdentity + index;
      registry->admitted.push_back(CueSource{source.entity, words.physical, words.second, 0});
    } else {
      continue;
    }
    registry->registered.push_back(source);
  }
  return registry;
}

std::expected<std::vector<MatchCommand>, TextError> translate_pending_commands(MatchRuntimeState& state,
                                                                               bool& resolution_skip) {
  const engine::MatchEngine& engine = *state.engine;
  Walk w{state, engine, active_slot(engine)};
  w.controllable = w.slot && engine.actors[*w.slot].occupied() && !computer_turn(engine);
  w.resolution = engine_controller_profile(engine) != ControllerProfile::kNetworkController &&
                 (engine_turn_phase(engine) == 0 || engine_turn_phase(engine) == 3);
  w.out.reserve(engine::kTickCommandLimit);
  for (const AcceptedCommand& record : state.pending) {
    if (record.epoch != state.epoch) continue;
    const RuntimeCommand& c = record.command;
    switch (c.command_class()) {
      case CommandClass::kOrdinary:
        translate_ordinary(w, c);
        break;
      case CommandClass::kControl:
        ZK_TRY(translate_control(w, record));
        break;
      case CommandClass::kBaseVisit:
      case CommandClass::kOther:
        base::crash(
            "internal error: entered unreachable code: base dispatch is immediate, not a pending input");
    }
  }
  if (w.controllable) {
    const std::uint64_t slot = *w.slot;
    if (state.held[0]) w.out.push_back(movement(kHeldLeftCode, slot));
    if (state.held[1]) w.out.push_back(movement(kHeldRightCode, slot));
    if (w.aimed) {
      // The tick's aim is the action's: the engine turns by the last aim of a tick, and the held
      // keys or the pointer, appended after it, would take the action's one step away. They aim
      // again from the next tick on.
    } else if ((state.held[4] || state.held[5]) && ZK_TRY(held_aim_unhosted(state, slot))) {
      // The held aim waits for a weapon it can turn.
    } else if (state.held[4] || state.held[5]) {
      w.out.push_back(with_bytes(CommandTag::Aim, state.held[4] ? 1 : 0, state.held[5] ? 1 : 0, slot));
    } else if (state.pointer_aim != 0) {
      const bool up = state.pointer_aim == kPointerAimUp;
      w.out.push_back(with_bytes(CommandTag::AimAlias, up ? 1 : 0, up ? 0 : 1, slot));
    }
  }
  resolution_skip = w.resolution_skip;
  return std::move(w.out);
}

std::expected<void, TextError> run_match_step(MatchRuntimeState& state) {
  RuntimePacingHost host(state);
  note_profile(state.pacing, host);
  if (state.epoch == kStepLargest) return std::unexpected(TextError(kOwnerExhaustedText));
  engine::MatchEngine& engine = *state.engine;
  ZK_CHECK(state.services.tick != nullptr, "match step without its tick services");

  // Input translation works on copies of the held controls: a failed step keeps them.
  const std::array<bool, kHeldControls> held_before = state.held;
  const std::uint8_t aim_before = state.pointer_aim;
  const bool pointer_before = state.pointer_pressed;
  const auto restore_input = [&] {
    state.held = held_before;
    state.pointer_aim = aim_before;
    state.pointer_pressed = pointer_before;
  };
  bool resolution_skip = false;
  std::expected<std::vector<MatchCommand>, TextError> translated =
      translate_pending_commands(state, resolution_skip);
  if (!translated) {
    restore_input();
    return std::unexpected(std::move(translated).error());
  }
  const std::vector<MatchCommand> commands = std::move(*translated);
  const sim::TurnRecord owner_before = engine.turn;

  // The work serial.
  const bool visit = state.pacing.step_credits != 0;
  if (visit && state.next_receipt == kStepLargest) {
    restore_input();
    return std::unexpected(TextError(kWorkReceiptText));
  }
  const std::uint64_t work = visit ? state.next_receipt + 1 : state.next_receipt;
  const std::uint64_t tick = engine_next_tick(engine);
  if (tick == kStepLargest || tick > kStepLargest - work - 1 || work == kStepLargest) {
    restore_input();
    return std::unexpected(TextError(kWorkSerialText));
  }

  std::optional<VisitRollback> rollback;
  if (visit) {
    rollback = VisitRollback{state.presentation,         engine.inventory.actor_controls,
                             state.pacing.visit_credits, state.accepted_history.size(),
                             state.last_accepted,        state.accepted_history_len,
                             state.next_receipt};
    RuntimePacingHost visit_host(state);
    const BaseVisitCommand base = base_visit_command(visit_host.base_visit_scene());
    if (auto admitted = admit_command(state, RuntimeCommand::base_visit(base.flag, base.scene_caller),
                                      std::nullopt, false);
        !admitted) {
      restore_input();
      return std::unexpected(std::move(admitted).error());
    }
  }

  std::optional<std::expected<std::vector<std::uint8_t>, TextError>> snapshot;
  if (state.services.recorder != nullptr && !state.replay_check_failure &&
      check_tick_due(tick, state.services.recorder->check_interval())) {
    snapshot = state.services.recorder->project_runtime_state(state);
  }

  // The resolution skip (a fire while shots resolve) lets the dropping crates fall at once; whether
  // shots still resolve is checked again before it does.
  std::vector<SkippedCrate> skipped;
  if (resolution_skip && engine_controller_profile(engine) != ControllerProfile::kNetworkController &&
      (engine_turn_phase(engine) == 0 || engine_turn_phase(engine) == 3)) {
    skipped = apply_resolution_skip(engine);
  }

  std::expected<engine::TickOutput, TextError> output =
      engine::advance_match_tick(engine, commands, state.tick_carry, *state.services.tick);
  if (!output) {
    // The tick leaves no trace of its own; the skip's changes are given back with it.
    undo_resolution_skip(engine, skipped);
    if (rollback) rollback->restore(state);
    restore_input();
    return std::unexpected(std::move(output).error());
  }
  state.tick_carry = output->marks.carry;

  if (visit) {
    if (!state.last_accepted) return std::unexpected(TextError(kNoBaseRecordText));
    record_command(state, *state.last_accepted);
    note_action_admission(state, *state.last_accepted);
    if (state.services.audio != nullptr && state.services.sounds != nullptr) {
      const CueTickBlock block{0, static_cast<std::uint32_t>(state.presentation.music_fade)};
      ZK_TRY(commit_visit_cues(state.cues, *state.services.audio, CommittedCues{},
                               std::make_shared<const CueSourceRegistry>(), *state.services.sounds, block,
                               work + state.last_accepted->tick));
    }
    if (state.pacing.step_credits != 0) state.pacing.step_credits -= 1;
  }

  // The presentation after the tick.
  if (state.services.presentation != nullptr) state.services.presentation->update_team_drawing(engine);
  presentation_after_tick(state.presentation, engine, *output);
  if (state.first_input) {
    if (state.services.presentation != nullptr) {
      const Duration now = state.services.clock != nullptr
                               ? elapsed_since(*state.services.clock, state.pacing.start_instant)
                               : Duration{};
      state.services.presentation->note_first_input(*state.first_input, now);
    }
    state.first_input.reset();
  }
  if (state.services.presentation != nullptr) state.services.presentation->rebuild_rope_drawing(engine);
  note_profile(state.pacing, host);

  if (snapshot) {
    if (!*snapshot) {
      // A projection that fails would fail again: no further check snapshots are taken.
      state.replay_check_failure = snapshot->error().message();
    } else if (auto appended = state.services.recorder->append_snapshot(tick, std::move(**snapshot));
               !appended) {
      // A refused snapshot is the recorder's incompatibility; the match and its recording go on.
      note_replay_incompatibility(state.services.recorder, appended.error());
    }
  }

  // Carry-over: a new input owner starts a new epoch with nothing held.
  state.pending.clear();
  const sim::TurnRecord& turn = engine.turn;
  if (turn.owner_present != owner_before.owner_present || turn.owner_team != owner_before.owner_team ||
      turn.owner_member != owner_before.owner_member) {
    state.epoch += 1;
    state.held = {};
    state.pointer_aim = 0;
    state.pointer_pressed = false;
  }

  // The action window and the clip of a settled action.
  step_action_window(state, *output, owner_before);

  // The tick's cues.
  CueRecord record = ZK_TRY(tick_cue_record(state, *output, work + tick));
  state.cues.requests.clear();
  if (state.services.audio != nullptr) {
    commit_cue_record(state.cues, *state.services.audio, std::move(record));
  } else {
    state.cues.cue_events.push_back(std::move(record));
  }
  // The music starts again with every turn that begins (the turn outcome of kind 1 that the action
  // window read from this tick); the audio takes the flag once.
  if (state.window.last_turn_begun) state.music_restart = true;
  state.last_tick_output = std::move(*output);
  return {};
}

}  // namespace zk::runtime
