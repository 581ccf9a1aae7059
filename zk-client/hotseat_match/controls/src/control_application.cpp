// The control application of one command.
#include "zk/controls/control_application.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/pending_actions.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_menu.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {
namespace {

using engine::CommandTag;
using engine::CommandWorld;
using engine::ControlCaption;
using engine::MatchCommand;
using engine::MovementSessionError;
using sim::MovementMode;
using weapons::ConfiguredWeapon;

// Slots are grouped eight to a team, so slot / 8 is the zero-based team and the remainder the
// member. The turn record counts both from one: team 2, member 3 is slot (2 - 1) * 8 + (3 - 1) =
// 10.
constexpr std::uint64_t kTeamSlots = 8;
// Serves three scales: a full turn of an aim angle, one whole terrain unit in fixed-point target
// coordinates, and 100 percent of launch charge.
constexpr std::int32_t kFullCircle = 65536;
// One aim press moves the angle by 512 of 65536, so a full circle is 128 steps.
constexpr std::int32_t kAimStep = 512;
// Returned when no row has the code. It lies beyond the ammunition table, so `team_holds` rejects
// it through its ordinary range test.
constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;

using Result = std::expected<ControlCaption, MovementSessionError>;

MovementSessionError invalid(std::string_view text) {
  return MovementSessionError::invalid(text);
}

ControlCaption no_caption() {
  return ControlCaption{};
}

std::uint32_t mode_value(MovementMode mode) {
  return static_cast<std::uint32_t>(mode);
}
// Both ends are inclusive and the test uses the numeric mode values, so renumbering `MovementMode`
// silently changes the admission rules built on it.
bool mode_between(const sim::MatchActorSlot& slot, std::uint32_t low, std::uint32_t high) {
  const std::uint32_t m = mode_value(slot.movement.mode);
  return m >= low && m <= high;
}

CommandTag tag_of(const MatchCommand& command) {
  return static_cast<CommandTag>(command.kind());
}

std::uint8_t turn_phase(const CommandWorld& world) {
  return static_cast<std::uint8_t>(world.turn->phase);
}

// The five pending-motion words: the velocity pair and the three rest words.
bool motion_pending(const sim::MatchActorSlot& slot) {
  const sim::MovementRecord& m = slot.movement;
  return m.vx != 0 || m.vy != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t v) { return v != 0; });
}

bool action_word(const sim::MatchActorSlot& slot, std::size_t n) {
  return pending_action(slot, n);
}

// A rope shot of the tumbet is flying: its extending flag (rope word 2) is set until the rope hooks or
// gives up.
bool rope_in_flight(const sim::MatchActorSlot& slot) {
  return slot.movement.entry_tail != 0;
}

bool at_rest(const sim::MatchActorSlot& slot) {
  return mode_between(slot, 101, 103) && !motion_pending(slot);
}

// The firearm, melee and terrain-tool use records neither active nor counting, pending action word
// 2 zero and no Teleport under way.
bool use_records_idle(const engine::ActorControls& c, const sim::MatchActorSlot& slot) {
  return c.firearm.phase == 0 && c.firearm.remaining == 0 && c.melee.phase == 0 && c.melee.remaining == 0 &&
         c.terrain_tool.phase == 0 && c.terrain_tool.remaining == 0 && !action_word(slot, 2) &&
         c.mobility_control != 1 && c.mobility_control != 2;
}

bool terrain_tool_idle(const engine::ActorControls& c) {
  return c.terrain_tool.phase == 0 && c.terrain_tool.remaining == 0;
}

// When several rows share a code the lowest row wins. Callers that start from a code use that row
// for ammunition, even if the selection itself points at a later duplicate.
std::uint32_t first_row_of(std::span<const ConfiguredWeapon> weapons, std::uint32_t code) {
  for (std::size_t r = 0; r < weapons.size(); ++r) {
    if (weapons[r].id == code) return static_cast<std::uint32_t>(r);
  }
  return kNoRow;
}

// A row or team outside the table reads as zero, which callers treat as not held. Callers test
// against zero and not for a positive number, so a negative count passes as ammunition.
std::int32_t ammo_of(const engine::EngineInventory& inventory, std::uint64_t row, std::uint64_t team) {
  if (row >= engine::kInventoryWeapons || team >= engine::kInventoryTeams) return 0;
  return inventory.ammo[row][team];
}

// Carries one command's context through the rule functions. It holds references only and lives for
// a single call. The accessors index by `slot` without a range check, so `apply` has to validate
// the slot before using them.
struct Step {
  CommandWorld& world;
  const ControlTables& tables;
  MovementInput& movement;
  std::uint64_t slot;
  std::uint64_t team;
  CommandOrigin origin;

  [[nodiscard]] const sim::MatchActorSlot& actor() const { return (*world.actors->slots)[slot]; }
  [[nodiscard]] engine::ActorControls& controls() const { return world.inventory->actor_controls[slot]; }
  [[nodiscard]] ArmedWeapon& armed() const { return (*tables.armed)[slot]; }
  // Null covers both no selection and a selected row past the weapon list. `apply` reports the
  // second case as an error first, so after its gate null means that nothing is selected.
  [[nodiscard]] const ConfiguredWeapon* selected() const {
    const engine::ActorControls& c = controls();
    if (c.selection_present == 0 || c.selected_weapon >= world.weapons.size()) return nullptr;
    return &world.weapons[c.selected_weapon];
  }
  // The team holds the selected weapon: the first row with its code is an ammunition row with a
  // non-zero count.
  [[nodiscard]] bool team_holds(const ConfiguredWeapon& weapon) const {
    const std::uint32_t row = first_row_of(world.weapons, weapon.id);
    return row < engine::kInventoryWeapons && ammo_of(*world.inventory, row, team) != 0;
  }
  [[nodiscard]] bool controlled() const { return world.inventory->slot_words[slot].controlled != 0; }
  // A slot that is not controlled gets an empty caption, although the setting change made just
  // before has already taken effect.
  [[nodiscard]] Result readout_if_controlled() const {
    if (!controlled()) return no_caption();
    return readout_caption(control_readout(*world.inventory, world.weapons, tables, slot));
  }
};

// ---------------------------------------------------------------------------------------------
// Poses.

std::expected<sim::ProviderEntry, MovementSessionError> sprite(const ControlTables& tables, std::uint32_t id,
                                                               std::int32_t phase, std::string_view text) {
  // A missing sprite table breaks a precondition and trips the check, while an unknown sprite id
  // is an ordinary error carrying the caller's text.
  ZK_CHECK(tables.sprites != nullptr, "control tables hold the sprite table");
  auto entry = tables.sprites->lookup_match_sprite(id, phase);
  if (!entry) return std::unexpected(invalid(text));
  return *entry;
}

std::expected<void, MovementSessionError> start_pose(CommandWorld& world, std::uint64_t slot,
                                                     MovementMode mode, bool flag,
                                                     std::span<const sim::ProviderEntry> items) {
  // The request only views `items`, so callers keep their entry in a local variable until this
  // call returns. An empty span switches the mode without supplying a pose entry.
  return engine::start_slot_movement_provider(*world.actors->slots, slot,
                                              engine::ProviderRequest{mode, flag, items});
}

// Switches the tumbet to idle (mode 101) with its idle pose.
std::expected<void, MovementSessionError> return_to_idle_pose(Step& s) {
  if (!engine::slot_holds_actor(*s.world.actors->slots, s.slot))
    return std::unexpected(invalid(kActorSlotText));
  ZK_CHECK(s.tables.sprites != nullptr, "control tables hold the sprite table");
  auto pose = engine::idle_pose_for_mode_switch(s.actor(), s.world.inventory->surrendered, *s.tables.sprites);
  if (!pose) return std::unexpected(invalid(engine::kIdleBaseResourceLabel));
  return start_pose(s.world, s.slot, MovementMode::kIdle, pose->reset_queue, pose->items);
}

// Sets the playing pose's phase unless its frame plays on its own (a non-zero rate locks it).
void set_pose_phase(Step& s, std::int32_t angle) {
  sim::MatchActorSlot& a = s.world.actors->slots->edit(s.slot);
  if (a.movement.provider.current.rate == 0) a.movement.provider.current.phase = angle;
}

// Mode 105 with the weapon's prefire sprite at the angle; when that sprite already plays only the
// mode changes (and the phase, unless locked).
std::expected<void, MovementSessionError> enter_prefire_pose(Step& s, std::uint32_t code,
                                                             std::int32_t angle) {
  const std::uint32_t id = prefire_sprite(code);
  // Comparing sprites first avoids restarting a pose that is already on screen. Weapon codes 2, 4
  // and 48 share sprite 357, for example, so the test is on the sprite and not on the weapon.
  if (s.actor().movement.provider.current.sprite == id) {
    s.world.actors->slots->edit(s.slot).movement.mode = MovementMode::kToolFirstStage;
    set_pose_phase(s, angle);
    return {};
  }
  const sim::ProviderEntry entry = ZK_TRY(sprite(s.tables, id, angle, kPrefireSpriteText));
  return start_pose(s.world, s.slot, MovementMode::kToolFirstStage, true, std::span(&entry, 1));
}

// ---------------------------------------------------------------------------------------------
// Weapon selection (tags 1 and 6).

Result select_weapon(Step& s, const MatchCommand& command) {
  // Selection runs in three stages: find the row from the command or the menu order, apply the
  // rule for the command's origin, then apply the rules common to all origins. Nothing is written
  // until all of them have passed.
  CommandWorld& world = s.world;
  engine::EngineInventory& inventory = *world.inventory;
  const engine::ActorControls& c = s.controls();
  const std::vector<MenuWeaponRow> rows = menu_weapon_rows(world.weapons);
  std::uint64_t row = 0;
  if (tag_of(command) == CommandTag::SelectNextWeapon) {
    // Stays empty when nothing is selected, so the menu search is told that there is no current
    // weapon instead of being given a false code.
    std::optional<std::uint8_t> current;
    if (c.selection_present != 0) {
      // A stale row is an error here because its code is needed as the starting point of the
      // search.
      if (c.selected_weapon >= world.weapons.size()) return std::unexpected(invalid(kCurrentSelectionText));
      current = world.weapons[c.selected_weapon].id;
    }
    const InventoryDomain domain = ZK_TRY(build_inventory_domain(inventory, rows, s.team));
    const std::optional<std::uint8_t> next = domain_next_offered(domain, current);
    if (!next) return no_caption();
    // The menu works in weapon codes while selection works in rows, so the code is mapped back to
    // its first row. An offered code without a row means that the tables disagree, hence an error
    // and not a silent refusal.
    row = first_row_of(world.weapons, *next);
    if (row == kNoRow) return std::unexpected(invalid(kMenuCapabilityRowText));
  } else {
    // The row is a 64-bit value at byte 8, the place where `apply_activation_selection` writes it.
    // It comes straight from the command, so it is bounded before it indexes the weapon list.
    row = engine::command_u64(command, 8);
    if (row >= world.weapons.size()) return std::unexpected(invalid(kSelectedWeaponText));
  }
  const ConfiguredWeapon& weapon = world.weapons[row];

  // By origin.
  if (s.origin == CommandOrigin::kPlayer) {
    // Only a player is held to what the menu offers. The computer needs just ammunition, and an
    // activation skips this stage, though the ammunition test further down still applies to it.
    const InventoryDomain domain = ZK_TRY(build_inventory_domain(inventory, rows, s.team));
    if (!domain_offers(domain, weapon.id)) return no_caption();
  } else if (s.origin == CommandOrigin::kComputer) {
    if (ammo_of(inventory, row, s.team) == 0) return no_caption();
  }
  // For every origin. A flying rope keeps the weapon too: its hook commits the use of the rope the
  // tumbet holds, and the rope's unit is taken from the team's weapon, so neither may change before
  // the rope hooks or gives up.
  const sim::MatchActorSlot& actor = s.actor();
  // Any one of these conditions drops the command without an error and before `team_weapon` is
  // touched, so a refused selection leaves the previous weapon in place.
  if (world.turn_words->controls_ended != 0 || inventory.active_tumbet[s.team] != world.turn->owner_member ||
      action_word(actor, 1) || action_word(actor, 4) || rope_in_flight(actor) ||
      ammo_of(inventory, row, s.team) == 0) {
    return no_caption();
  }
  // The team remembers the weapon's code, whereas `apply_weapon_selection` takes the row. The code
  // stays stored even when no caption is due.
  inventory.team_weapon[s.team] = weapon.id;
  SelectionContext selection{world, s.tables, s.slot};
  const bool due =
      ZK_TRY(apply_weapon_selection(selection, row, s.origin, turn_phase(world) == 1, actor.movement.mode));
  if (!due) return no_caption();
  return readout_caption(control_readout(inventory, world.weapons, s.tables, s.slot));
}

// ---------------------------------------------------------------------------------------------
// The rules per tag.

bool homing_code(std::uint32_t code) {
  // These codes need a stored target: `world_target` accepts one for them, and `fire` refuses them
  // until `target_present` is set.
  return code == 2 || code == 4 || code == 8 || code == 48;
}

Result movement_input(Step& s, const MatchCommand& command) {
  const std::uint32_t code = engine::command_u32(command, 4);
  const sim::MatchActorSlot& actor = s.actor();
  // During tool modes 104 to 110 and the tool exit, only codes 1027 and 1028 get through. Every
  // other movement code is swallowed so that it cannot interrupt the tool's pose.
  if ((mode_between(actor, 104, 110) || actor.movement.mode == MovementMode::kToolExit) && code != 1027 &&
      code != 1028) {
    return no_caption();
  }
  // These four codes take the tumbet out of aiming. The idle pose must be in place before the code
  // is forwarded, because `movement_input` then starts from mode 101 and not from the aiming mode.
  if (actor.movement.mode == MovementMode::kAiming &&
      (code == 1023 || code == 1024 || code == 1029 || code == 1030)) {
    ZK_TRY(return_to_idle_pose(s));
  }
  ZK_TRY(s.movement.movement_input(s.world, s.slot, code));
  return no_caption();
}

Result world_target(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const sim::MatchActorSlot& actor = s.actor();
  const engine::ActorControls& c = s.controls();
  // A Teleport destination belongs to the mobility tool input, never to the world target.
  if (weapon.id == 32) return no_caption();
  // A target makes sense for a homing weapon, for weapon 27 while the terrain tool is idle, or for
  // a strike. Other weapons ignore the command.
  const bool kind_fits =
      homing_code(weapon.id) || (weapon.id == 27 && terrain_tool_idle(c)) || weapon.has_strike();
  // Modes 120 to 122 are admitted outside turn phase 1 as well, but a shot already in progress
  // blocks retargeting in either case.
  if (!(turn_phase(s.world) == 1 || mode_between(actor, 120, 122)) || c.shooting.phase != 0 || !kind_fits ||
      !s.team_holds(weapon)) {
    return no_caption();
  }
  const auto x = static_cast<std::int32_t>(engine::command_u32(command, 4));
  const auto y = static_cast<std::int32_t>(engine::command_u32(command, 8));
  // Bounds are checked for every origin except the computer. Coordinates carry 16 fractional bits,
  // so a terrain 1920 wide accepts x from 0 to 125829119. The product is taken in 64 bits because
  // a width of 32768 would already overflow 32 bits.
  if (s.origin != CommandOrigin::kComputer) {
    const std::int64_t width = std::int64_t{s.tables.terrain_width} * kFullCircle;
    const std::int64_t height = std::int64_t{s.tables.terrain_height} * kFullCircle;
    if (width == 0 || height == 0 || x < 0 || y < 0 || x >= width || y >= height) {
      return std::unexpected(invalid(kTargetBoundsText));
    }
  }
  ZK_CHECK(s.slot < s.world.strike_aims.size(), "command world holds every actor's strike aim");
  engine::StrikeAim& aim = s.world.strike_aims[s.slot];
  // The flag and both coordinates are written together, since `fire` looks only at the flag when
  // it decides whether a homing weapon may launch.
  aim.target_present = 1;
  aim.target_x = x;
  aim.target_y = y;
  // Zero means that no direction was chosen yet. It becomes 1 so that a targeted strike has a
  // usable direction, while an earlier choice of -1 is kept.
  if (aim.direction == 0) aim.direction = 1;
  return no_caption();
}

Result strike_direction(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const auto value = static_cast<std::int32_t>(engine::command_u32(command, 4));
  // The value is checked before the admission rules, so a malformed direction is reported as an
  // error even at a moment when a valid one would be ignored.
  if (value != 1 && value != -1) return std::unexpected(invalid(kStrikeDirectionText));
  const sim::MatchActorSlot& actor = s.actor();
  const bool on_tool = mode_between(actor, 120, 122);
  // Outside the mobility modes a tumbet with motion pending keeps its direction.
  if (!(turn_phase(s.world) == 1 || on_tool) || !weapon.has_strike() || s.controls().shooting.phase != 0 ||
      (!on_tool && motion_pending(actor))) {
    return no_caption();
  }
  ZK_CHECK(s.slot < s.world.strike_aims.size(), "command world holds every actor's strike aim");
  s.world.strike_aims[s.slot].direction = value;
  return no_caption();
}

Result girder_variant(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const std::uint32_t value = engine::command_u32(command, 4);
  // The value is unsigned, so a negative number in the command becomes very large and fails this
  // same test.
  if (value >= kGirderVariants) return std::unexpected(invalid(kGirderOrientationText));
  const engine::ActorControls& c = s.controls();
  // The ammunition is read from the selected row itself, not from the first row with the weapon's
  // code as `team_holds` does.
  if (turn_phase(s.world) != 1 || c.shooting.phase != 0 || !terrain_tool_idle(c) || weapon.id != 27 ||
      ammo_of(*s.world.inventory, c.selected_weapon, s.team) == 0) {
    return no_caption();
  }
  s.armed().girder_variant = static_cast<std::int32_t>(value);
  return no_caption();
}

// The held-aim rule of the melee weapons: 15 (Kamikaze) turns a quarter on the first press of
// either flag and snaps to quarters; 28 (Baseball Bat) steps 512 within 32768 ..= 55705; 13, 14
// and 16 keep the angle. Held words 0 and 1 latch the A and B presses.
std::optional<std::int32_t> melee_held_aim(std::uint32_t code, std::int32_t angle, bool a, bool b,
                                           std::array<std::int32_t, kMeleeHeldWords>& held) {
  std::int32_t result = angle;
  switch (code) {
    case 13:
    case 14:
    case 16:
      break;
    case 15: {
      // A non-zero latch means that the press was already used, so a held flag turns the angle
      // once and not on every command.
      if (b && held[1] == 0) {
        result -= 16384;
        held[1] = 16;
      }
      if (a && held[0] == 0) {
        result += 16384;
        held[0] = 16;
      }
      if (!a) held[0] = 0;
      if (!b) held[1] = 0;
      // The angle is clamped, not wrapped: a quarter down from 0 stays at 0, and 65536 remains
      // distinct from 0. Rounding to the nearest quarter follows, so 20000 plus a quarter is 36384
      // and snaps to 32768.
      result = std::clamp(result, 0, kFullCircle);
      result = (result + 8192) / 16384 * 16384;
      break;
    }
    case 28:
      // The upper limit is not a multiple of 512, so the last step is shorter: 55296 goes to 55705
      // and not to 55808.
      if (a != b) result = std::clamp(result + (a ? kAimStep : -kAimStep), 32768, 55705);
      break;
    default:
      ZK_CHECK(false, "melee held aim weapon code");
  }
  // Codes 13, 14 and 16 return the angle as it came in, so this test is what catches an
  // out-of-range stored angle for them. The caller turns the empty result into an error.
  if (result > kFullCircle || result < 0) return std::nullopt;
  return result;
}

// Maps the melee kind, which is a table index, to the weapon code that `melee_held_aim` switches
// on: kind 3 is code 16 and kind 4 is code 28.
std::uint32_t melee_code(std::int32_t kind) {
  static constexpr std::array<std::uint32_t, 5> codes{13, 14, 15, 16, 28};
  ZK_CHECK(kind >= 0 && kind < 5, "checked melee kind");
  return codes[static_cast<std::size_t>(kind)];
}

Result aim_step(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const bool a = command.bytes[1] != 0;
  const bool b = command.bytes[2] != 0;
  const sim::MatchActorSlot& actor = s.actor();
  // Exactly one of the two flags must be set. Both together cancel out, and neither means that
  // there is nothing to do.
  if (turn_phase(s.world) != 1 || !at_rest(actor) || a == b) return no_caption();
  engine::ActorControls& c = s.controls();
  std::int32_t angle = c.shooting.aim;
  if (!weapon.has_melee()) {
    // Once a shot has begun the angle no longer moves, but the steps below still run with the
    // unchanged value.
    if (c.shooting.phase == 0) {
      angle = std::clamp(angle + (a ? kAimStep : -kAimStep), 0, kFullCircle);
      // Dividing and multiplying puts the angle back on the 512 grid, rounding down: 1000 plus one
      // step is 1512, which becomes 1024. This runs before `aim_domain`, so that function's result
      // is not rounded again.
      angle = angle / kAimStep * kAimStep;
    }
    angle = aim_domain(weapon.terrain_tool.id, weapon.id, angle);
  } else {
    const auto held = melee_held_aim(melee_code(weapon.melee.kind), angle, a, b, s.armed().melee_held);
    if (!held) return std::unexpected(invalid(kMeleeHeldAimText));
    angle = *held;
  }
  c.shooting.aim = angle;
  // A tumbet that is already aiming keeps its pose and only the phase changes below. The draw flag
  // is set only when it comes from idle, mode 101.
  if (actor.movement.mode != MovementMode::kAiming) {
    const bool draw = actor.movement.mode == MovementMode::kIdle;
    ZK_TRY(set_selected_pose(*s.world.actors->slots, s.slot, s.tables, weapon.id, draw));
  }
  if (!engine::slot_holds_actor(*s.world.actors->slots, s.slot))
    return std::unexpected(invalid(kActorSlotText));
  // The phase is set after any pose change, because a newly started pose would otherwise replace
  // the one that was just turned to the angle.
  set_pose_phase(s, angle);
  keep_actor_aim(s.world, s.slot, weapon, angle);
  return no_caption();
}

// Runs one of the `weapon_takes_...` rules on the selected row. It does not test for a selection
// itself, so it relies on `apply` having turned away commands without a weapon.
bool takes(const Step& s, bool (*rule)(std::span<const ConfiguredWeapon>,
                                       std::span<const weapons::GameWeaponDescriptor>, std::uint64_t)) {
  return rule(s.world.weapons, s.tables.catalogue, s.controls().selected_weapon);
}

Result cycle_fuse(Step& s) {
  engine::ActorControls& c = s.controls();
  if (turn_phase(s.world) != 1 || c.shooting.phase != 0 || !takes(s, weapon_takes_fuse)) return no_caption();
  // The fuse runs through 0 to 4 and wraps, so 4 is followed by 0. This command needs shot phase
  // 0, while `set_fuse` also works in phases 1 and 2.
  c.shooting.fuse = static_cast<std::uint8_t>((c.shooting.fuse + 1) % 5);
  return s.readout_if_controlled();
}

// The common admission of set fuse and set herd count.
bool shot_setting_admitted(const Step& s, const ConfiguredWeapon& weapon) {
  const engine::ActorControls& c = s.controls();
  // Phases up to 2 are allowed, so the setting can still change while the shot is charging or has
  // just been released. A firearm, melee or terrain-tool use in progress blocks it.
  return turn_phase(s.world) == 1 && c.shooting.phase <= 2 && use_records_idle(c, s.actor()) &&
         s.team_holds(weapon);
}

Result set_fuse(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const std::uint8_t value = command.bytes[1];
  // An out-of-range fuse is ignored without an error, unlike the range checks for girder and
  // strike direction.
  if (value >= 5 || !takes(s, weapon_takes_fuse) || !shot_setting_admitted(s, weapon)) return no_caption();
  s.controls().shooting.fuse = value;
  return s.readout_if_controlled();
}

Result set_herd_count(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const std::uint8_t value = command.bytes[1];
  if (value < 1 || value > 5 || !takes(s, weapon_takes_herd_count) || !shot_setting_admitted(s, weapon)) {
    return no_caption();
  }
  ArmedWeapon& armed = s.armed();
  std::uint32_t count = value;
  // A positive stock caps the count: asking for 5 with a stock of 3 arms 3. A stock of zero or
  // below sets no cap, and the requested count is kept.
  if (armed.stock > 0 && static_cast<std::uint32_t>(armed.stock) < count)
    count = static_cast<std::uint32_t>(armed.stock);
  armed.herd_count = count;
  return s.readout_if_controlled();
}

Result set_bounce(Step& s, const MatchCommand& command, const ConfiguredWeapon& weapon) {
  const sim::MatchActorSlot& actor = s.actor();
  engine::ActorControls& c = s.controls();
  // Unlike aiming and firing, this is also admitted in modes 104 and 105, so the bounce can be
  // changed while the tumbet holds or starts a shot.
  if (turn_phase(s.world) != 1 || !mode_between(actor, 101, 105) || motion_pending(actor) ||
      !use_records_idle(c, actor) || !s.team_holds(weapon) || !takes(s, weapon_takes_bounce)) {
    return no_caption();
  }
  // Only the lowest bit counts, so 3 stores 1 and 2 stores 0. From shot phase 3 on the stored
  // value is frozen, but the command still returns the readout.
  if (c.shooting.phase < 3) c.shooting.bounce = command.bytes[1] & 1;
  return s.readout_if_controlled();
}

// Chosen by the firearm's own id, separately from `prefire_sprite`: id 9 gives 396 here and 393
// there. Ids other than 9, 10 and 11 fall back to 420.
std::uint32_t firearm_sprite(std::int32_t kind) {
  switch (kind) {
    case 9:
      return 396;
    case 10:
      return 408;
    case 11:
      return 381;
    default:
      return 420;
  }
}

Result fire_firearm(Step& s, const ConfiguredWeapon& weapon) {
  engine::FirearmState& f = s.controls().firearm;
  // `actions_used` is compared with the weapon's allowance, so a weapon with two actions fires
  // twice and ignores the third request.
  if (f.phase != 0 || f.actions_used >= weapon.firearm.actions) {
    return no_caption();
  }
  ++f.actions_used;
  f.shot = 1;
  // A negative shot count is raised to zero first, because converting -1 directly to unsigned
  // would give 4294967295 shots.
  f.shots = static_cast<std::uint32_t>(std::max(weapon.firearm.shots, 0));
  f.remaining = weapon.firearm.id == 9 ? 20 : 1;
  f.repeat_remaining_ms = weapon.firearm.repeat_delay;
  // A non-zero phase makes `use_records_idle` false, which locks the fuse, count and bounce
  // settings while the firearm is in use.
  f.phase = 1;
  const sim::ProviderEntry entry = ZK_TRY(sprite(s.tables, firearm_sprite(weapon.firearm.id),
                                                 s.controls().shooting.aim, kFirearmPrefireSpriteText));
  ZK_TRY(start_pose(s.world, s.slot, MovementMode::kToolFirstStage, true, std::span(&entry, 1)));
  return no_caption();
}

Result fire_melee(Step& s, const ConfiguredWeapon& weapon) {
  engine::MeleeState& m = s.controls().melee;
  if (m.phase != 0 || m.actions_used >= weapon.melee_actions) {
    return no_caption();
  }
  ++m.actions_used;
  m.remaining = 1;
  m.phase = 1;
  const std::int32_t kind = weapon.melee.kind;
  // Both tables are indexed by melee kind 0 to 2, that is codes 13, 14 and 15. They must keep the
  // same order as the table in `melee_code`.
  static constexpr std::array<std::uint32_t, 3> request_values{10, 15, 28};
  static constexpr std::array<std::uint32_t, 3> before_sprites{334, 324, 123};
  std::optional<sim::ProviderEntry> item;
  if (kind >= 0 && kind <= 2) {
    ZK_TRY(engine::append_slot_triple(*s.world.actors->slots, s.slot,
                                      request_values[static_cast<std::size_t>(kind)], 3, 1));
    item = ZK_TRY(start_melee_pose(s.tables, before_sprites[static_cast<std::size_t>(kind)]));
  } else if (kind == 3) {
    item = ZK_TRY(start_melee_pose(s.tables, 291));
  }
  const bool flag = kind >= 0 && kind <= 2;
  if (item) {
    ZK_TRY(start_pose(s.world, s.slot, MovementMode::kToolFirstStage, flag, std::span(&*item, 1)));
  } else {
    ZK_TRY(start_pose(s.world, s.slot, MovementMode::kToolFirstStage, flag, {}));
  }
  return no_caption();
}

Result fire_charged(Step& s, const ConfiguredWeapon& weapon) {
  // Weapons that are neither firearm, melee nor charged launch end here. By then `fire` has
  // already settled their aim and pose.
  if (!is_charged_launch(weapon)) return no_caption();
  engine::AimControl& shot = s.controls().shooting;
  ZK_CHECK(s.world.random != nullptr, "command world holds the random words");
  if (const std::optional<std::uint32_t> request =
          begin_launch_hold(shot, weapon.fixed_power, s.world.random->play)) {
    ZK_TRY(engine::append_slot_request(*s.world.actors->slots, s.slot, *request));
  }
  // The phase set by `begin_launch_hold` decides the pose: a fixed power is already in phase 2 and
  // goes straight to the prefire pose, while phase 1 holds until the release or a cancel.
  if (shot.phase == 2) {
    ZK_TRY(enter_prefire_pose(s, weapon.id, shot.aim));
  } else if (shot.phase == 1) {
    ZK_TRY(start_pose(s.world, s.slot, MovementMode::kToolHolding, false, {}));
  }
  // The weapon code indexes the catalogue directly, so the size test has to come first.
  if (weapon.id < s.tables.catalogue.size() && s.tables.catalogue[weapon.id].kind == 1) {
    const std::int32_t sub = s.tables.catalogue[weapon.id].subkind;
    if (sub == 2) ZK_TRY(engine::append_slot_value(*s.world.actors->slots, s.slot, 40));
    if (sub == 3 || sub == 7) ZK_TRY(engine::append_slot_value(*s.world.actors->slots, s.slot, 42));
  }
  return no_caption();
}

Result fire(Step& s, const ConfiguredWeapon& weapon) {
  const sim::MatchActorSlot& actor = s.actor();
  engine::ActorControls& c = s.controls();
  ZK_CHECK(s.slot < s.world.strike_aims.size(), "command world holds every actor's strike aim");
  const bool targeted = s.world.strike_aims[s.slot].target_present != 0;
  // Firing needs turn phase 1, a resting tumbet, ammunition and no shot under way, plus a stored
  // target for homing codes. Codes 45 and 46 are not fired through this command.
  if (turn_phase(s.world) != 1 || !at_rest(actor) || !s.team_holds(weapon) ||
      (homing_code(weapon.id) && !targeted) || c.shooting.phase != 0 || weapon.id == 45 || weapon.id == 46) {
    return no_caption();
  }
  // The aim is limited to the weapon's domain here too, because the command may arrive without an
  // aim step since the weapon was selected.
  c.shooting.aim = aim_domain(weapon.terrain_tool.id, weapon.id, c.shooting.aim);
  keep_actor_aim(s.world, s.slot, weapon, c.shooting.aim);
  if (actor.movement.mode != MovementMode::kAiming) {
    const bool draw = actor.movement.mode == MovementMode::kIdle;
    ZK_TRY(set_selected_pose(*s.world.actors->slots, s.slot, s.tables, weapon.id, draw));
  }
  if (weapon.has_firearm()) return fire_firearm(s, weapon);
  if (weapon.has_melee()) return fire_melee(s, weapon);
  return fire_charged(s, weapon);
}

Result launch(Step& s, const ConfiguredWeapon& weapon) {
  engine::AimControl& shot = s.controls().shooting;
  // Only a charging shot can be released. A fixed-power shot is already in phase 2, so a release
  // that follows it does nothing.
  if (turn_phase(s.world) != 1 || !is_charged_launch(weapon) || shot.phase != 1) return no_caption();
  // Phase 2 with one tick remaining is the state that `begin_launch_hold` sets for a fixed power.
  // Here the charge is left alone, so the amount gathered so far is what launches.
  shot.phase = 2;
  shot.remaining = 1;
  ZK_TRY(enter_prefire_pose(s, weapon.id, shot.aim));
  return no_caption();
}

Result cancel_charge(Step& s) {
  engine::AimControl& shot = s.controls().shooting;
  // Phase 2 is past cancelling, so a shot that was already released is not stopped by this
  // command.
  if (shot.phase == 1) {
    shot.phase = 0;
    shot.charge = 0;
    shot.remaining = 0;
    if (!engine::slot_holds_actor(*s.world.actors->slots, s.slot))
      return std::unexpected(invalid(kActorSlotText));
    ZK_TRY(start_pose(s.world, s.slot, MovementMode::kAiming, false, {}));
  }
  std::array<std::int32_t, kMeleeHeldWords>& held = s.armed().melee_held;
  // Cleared whether or not a charge was cancelled. Words 0 and 1 are left alone because they are
  // the press latches of `melee_held_aim`.
  held[2] = held[3] = held[4] = 0;
  return no_caption();
}

Result end_turn(Step& s) {
  engine::EngineInventory& inventory = *s.world.inventory;
  engine::ActorControls& c = s.controls();
  const ConfiguredWeapon* weapon = s.selected();
  // Taken before the branches start a new pose. Outside modes 103 to 107 there is no weapon pose
  // to leave, so the current movement is not disturbed.
  const bool posed = mode_between(s.actor(), 103, 107);
  if (weapon != nullptr && weapon->has_firearm()) {
    c.firearm.phase = 4;
    c.firearm.remaining = 0;
    c.firearm.repeat_remaining_ms = 0;
    c.loop = 0;
    engine::consume_pending_ammo(inventory, s.slot);
    if (posed) ZK_TRY(return_to_idle_pose(s));
  } else if (weapon != nullptr && weapon->has_melee()) {
    c.melee.phase = 5;
    c.melee.remaining = 0;
    engine::consume_pending_ammo(inventory, s.slot);
    if (posed) ZK_TRY(return_to_idle_pose(s));
  }
  // The engine counts teams from one here, while `Step` holds the zero-based team, hence the added
  // 1.
  ZK_TRY(engine::claim_active_team_index(inventory, static_cast<std::uint32_t>(s.team + 1)));
  sim::TurnRecord& turn = *s.world.turn;
  // The turn record and turn words are changed only after the steps that can fail, so an error
  // above leaves the turn running.
  turn.phase = sim::TurnPhase::TurnOver;
  s.world.turn_words->shooting_acknowledgement = 0;
  s.world.turn_words->controls_ended = 0;
  turn.retreat_ended = 0;
  turn.retreat_left_ms = 0;
  return no_caption();
}

Result apply(Step& s, const MatchCommand& received) {
  CommandWorld& world = s.world;
  // 1. The slot.
  if (s.slot >= sim::kActorSlots || !engine::slot_holds_actor(*world.actors->slots, s.slot)) {
    return std::unexpected(invalid(kActorSlotText));
  }
  // 2. The turn admits only its living tumbet.
  const sim::TurnRecord& turn = *world.turn;
  const std::uint8_t phase = turn_phase(world);
  // Computed before the `< 1` tests below, which is harmless: the subtraction is unsigned, so a
  // zero team or member wraps to a defined value and the condition then refuses it.
  const std::uint64_t owner = (std::uint64_t{turn.owner_team} - 1) * kTeamSlots + (turn.owner_member - 1u);
  // An empty slot was an error above, but a command from a tumbet that does not own the turn, or
  // is dead, is simply ignored.
  if ((phase != 1 && phase != 2) || (turn.owner_present & 1) == 0 || turn.owner_team < 1 ||
      turn.owner_member < 1 || owner != s.slot || !engine::command_actor_alive(s.actor())) {
    return no_caption();
  }
  // 3. Computer targets are the dispatch's own; tag 9 is tag 8.
  MatchCommand command = received;
  // The tag is rewritten in a local copy, so the switches below need just one aim case and the
  // caller's command stays unchanged.
  if (tag_of(command) == CommandTag::AimAlias) command.bytes[0] = static_cast<std::uint8_t>(CommandTag::Aim);
  const CommandTag tag = tag_of(command);
  if (tag == CommandTag::CpuTarget) return no_caption();
  // 4. The weapon gate.
  const engine::ActorControls& c = s.controls();
  // This comes before both switches, so a stale row is an error even for tags that use no weapon,
  // such as movement or skipping the turn.
  if (c.selection_present != 0 && c.selected_weapon >= world.weapons.size()) {
    return std::unexpected(invalid(kCurrentSelectionText));
  }
  const ConfiguredWeapon* weapon = s.selected();
  // The tags in this first switch work without a selected weapon, so they are handled before the
  // null test. Moving one below it would, for example, stop an unarmed tumbet from walking or
  // choosing its first weapon.
  switch (tag) {
    case CommandTag::Control:
      return movement_input(s, command);
    case CommandTag::SelectWeapon:
    case CommandTag::SelectNextWeapon:
      return select_weapon(s, command);
    case CommandTag::CancelCharge:
      return cancel_charge(s);
    case CommandTag::SkipTurn:
    case CommandTag::Surrender:
      return end_turn(s);
    default:
      break;
  }
  if (weapon == nullptr) return no_caption();
  switch (tag) {
    case CommandTag::WorldTarget:
      return world_target(s, command, *weapon);
    case CommandTag::StrikeDirection:
      return strike_direction(s, command, *weapon);
    case CommandTag::GirderOrientation:
      return girder_variant(s, command, *weapon);
    case CommandTag::Aim:
      return aim_step(s, command, *weapon);
    case CommandTag::CycleFuse:
      return cycle_fuse(s);
    case CommandTag::SetFuse:
      return set_fuse(s, command, *weapon);
    case CommandTag::SetCount:
      return set_herd_count(s, command, *weapon);
    case CommandTag::SetBounce:
      return set_bounce(s, command, *weapon);
    case CommandTag::Fire:
      return fire(s, *weapon);
    case CommandTag::FireRelease:
      return launch(s, *weapon);
    default:
      return no_caption();
  }
}

// Covers the records that every command may touch. The sprite table, random words and strike aims
// are checked where they are used.
void check_context(const CommandWorld& world, const ControlTables& tables) {
  ZK_CHECK(world.actors != nullptr && world.actors->slots != nullptr && world.inventory != nullptr &&
               world.turn != nullptr && world.turn_words != nullptr && tables.armed != nullptr,
           "control application holds its records");
}

}  // namespace

Result apply_control(CommandWorld& world, const MatchCommand& command, std::uint64_t slot, bool from_cpu,
                     const ControlTables& tables, MovementInput& movement) {
  check_context(world, tables);
  // The team is derived from a slot that is still unchecked. That is harmless arithmetic, and
  // `apply` rejects a bad slot before either value indexes anything.
  Step s{world,
         tables,
         movement,
         slot,
         slot / kTeamSlots,
         from_cpu ? CommandOrigin::kComputer : CommandOrigin::kPlayer};
  return apply(s, command);
}

Result apply_activation_selection(CommandWorld& world, std::uint64_t slot, std::uint64_t row,
                                  const ControlTables& tables, MovementInput& movement) {
  check_context(world, tables);
  // Builds an ordinary selection command so that an activation passes the same turn, ammunition
  // and pending-action rules as the others. Only the origin differs, which skips the menu test.
  MatchCommand command = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::SelectWeapon), slot);
  // The row is stored lowest byte first: row 300 puts 44 in byte 8 and 1 in byte 9.
  for (std::size_t i = 0; i < 8; ++i) command.bytes[8 + i] = static_cast<std::uint8_t>(row >> (8 * i));
  Step s{world, tables, movement, slot, slot / kTeamSlots, CommandOrigin::kActivation};
  return apply(s, command);
}

std::expected<std::optional<std::uint32_t>, MovementSessionError> next_menu_weapon(
    const CommandWorld& world, std::uint64_t team_index, bool selected, std::uint32_t selected_code) {
  ZK_CHECK(world.inventory != nullptr, "command world holds the inventory");
  // Follows the same menu walk as the next-weapon command but only reports the code. It changes
  // nothing and does not apply the turn or rope rules.
  const std::vector<MenuWeaponRow> rows = menu_weapon_rows(world.weapons);
  const InventoryDomain domain = ZK_TRY(build_inventory_domain(*world.inventory, rows, team_index));
  std::optional<std::uint8_t> current;
  // The menu domain uses 8-bit codes, so the code is narrowed here, and it is ignored altogether
  // when `selected` is false.
  if (selected) current = static_cast<std::uint8_t>(selected_code);
  const std::optional<std::uint8_t> next = domain_next_offered(domain, current);
  // An empty optional is a successful answer meaning that no weapon is offered, which is distinct
  // from the error result.
  if (!next) return std::optional<std::uint32_t>{};
  return std::optional<std::uint32_t>{*next};
}

bool mark_turn_acted(CommandWorld& world, std::uint64_t slot, const MatchCommand& command) {
  ZK_CHECK(world.actors != nullptr && world.actors->slots != nullptr && world.inventory != nullptr &&
               world.turn != nullptr,
           "command world holds its records");
  sim::TurnRecord& turn = *world.turn;
  // Only turn phase 1 counts here, whereas `apply` also admits phase 2. The slot range is tested
  // in the same condition, before the slot is used as an index.
  if (turn_phase(world) != 1 || (turn.owner_present & 1) == 0 || turn.owner_team < 1 ||
      turn.owner_member < 1 || slot >= sim::kActorSlots) {
    return false;
  }
  const std::uint64_t owner = (std::uint64_t{turn.owner_team} - 1) * kTeamSlots + (turn.owner_member - 1u);
  if (owner != slot || !engine::slot_holds_actor(*world.actors->slots, slot) ||
      !engine::command_actor_alive((*world.actors->slots)[slot])) {
    return false;
  }
  const bool controlled = world.inventory->slot_words[slot].controlled != 0;
  const bool record = world.inventory->actor_controls[slot].control_record != 0;
  bool acted = false;
  switch (tag_of(command)) {
    case CommandTag::Control: {
      const std::uint32_t code = engine::command_u32(command, 4);
      // Codes 1023, 1024 and 1027 to 1032 count for any owner. 1025 and 1026 also need a control
      // record, and 1038 to 1041 need a controlled slot.
      acted = code == 1023 || code == 1024 || (code >= 1027 && code <= 1032) ||
              ((code == 1025 || code == 1026) && record) || (code >= 1038 && code <= 1041 && controlled);
      break;
    }
    case CommandTag::CpuTarget:
    case CommandTag::CycleFuse:
    case CommandTag::SetFuse:
    case CommandTag::SetCount:
    case CommandTag::SetBounce:
      acted = controlled;
      break;
    case CommandTag::Fire:
    case CommandTag::FireRelease:
      acted = true;
      break;
    case CommandTag::Aim:
      // An aim command with both flags clear is no action, so it does not mark the turn.
      acted = record && (command.bytes[1] != 0 || command.bytes[2] != 0);
      break;
    default:
      break;
  }
  // The flag is only ever raised here. A later command that does not count leaves it set.
  if (acted) turn.turn_start_flag = 1;
  return acted;
}

bool match_command_eq(const MatchCommand& a, const MatchCommand& b) noexcept {
  // Kind and slot must match first. After that only the bytes that carry the tag's payload are
  // compared, so leftover bytes elsewhere do not make two commands differ.
  if (a.kind() != b.kind() || a.slot() != b.slot()) return false;
  auto bytes_equal = [&](std::size_t from, std::size_t count) {
    return std::equal(a.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      a.bytes.begin() + static_cast<std::ptrdiff_t>(from + count),
                      b.bytes.begin() + static_cast<std::ptrdiff_t>(from));
  };
  switch (static_cast<CommandTag>(a.kind())) {
    case CommandTag::Control:
    case CommandTag::StrikeDirection:
    case CommandTag::GirderOrientation:
      return bytes_equal(4, 4);
    case CommandTag::SelectWeapon:
      // The selection row sits at bytes 8 to 15, while the 32-bit payloads above start at byte 4.
      // These ranges must follow the offsets that the command readers use.
      return bytes_equal(8, 8);
    case CommandTag::WorldTarget:
      return bytes_equal(4, 8);
    case CommandTag::CpuTarget:
      return bytes_equal(4, 20);
    case CommandTag::Aim:
    case CommandTag::AimAlias:
      return bytes_equal(1, 2);
    case CommandTag::SetFuse:
    case CommandTag::SetCount:
    case CommandTag::SetBounce:
      return bytes_equal(1, 1);
    default:
      // Tags not listed are compared without a payload, so equal kind and slot are enough. A new
      // tag with data needs its own case, or different commands would compare equal.
      return true;
  }
}

// Several codes share a sprite, and any code not listed gets 141, so the function has a result for
// every input.
std::uint32_t prefire_sprite(std::uint32_t code) noexcept {
  switch (code) {
    case 1:
    case 3:
      return 348;
    case 2:
    case 4:
    case 48:
      return 357;
    case 6:
      return 172;
    case 7:
    case 33:
      return 190;
    case 8:
      return 181;
    case 9:
      return 393;
    case 10:
      return 408;
    case 11:
      return 381;
    case 12:
      return 420;
    case 17:
      return 217;
    case 18:
      return 229;
    case 34:
      return 208;
    case 37:
      return 199;
    case 38:
      return 223;
    default:
      return 141;
  }
}

std::optional<std::uint32_t> begin_launch_hold(engine::AimControl& shot, std::int32_t fixed_power,
                                               sim::EngineRandom& random) noexcept {
  // A shot that has already begun is left untouched and draws no random number, so a repeated call
  // does not shift the sequence.
  if (shot.phase != 0) return std::nullopt;
  // A fixed power launches at once, any other starts charging.
  shot.charge = 0;
  if (fixed_power != 0) {
    // The fixed power is a percentage: 50 gives a charge of 32768 and 33 gives 21626, rounded
    // down. The product is taken in 64 bits so that a large setting cannot overflow before the
    // division.
    shot.charge = static_cast<std::int32_t>(std::int64_t{fixed_power} * kFullCircle / 100);
    shot.remaining = 1;
    shot.phase = 2;
  } else {
    shot.phase = 1;
  }
  // Exactly one draw is made for each shot begun, whichever branch ran. Adding, skipping or moving
  // it would change every later value from this generator. Bit 16 of the result picks request 14
  // or 52.
  const std::uint32_t state = random.draw();
  return (state & 0x10000u) != 0 ? 14u : 52u;
}

std::expected<sim::ProviderEntry, MovementSessionError> start_melee_pose(const ControlTables& tables,
                                                                         std::uint32_t sprite_id) {
  // Melee poses start at phase 0, unlike firearm and launch poses, which take the aim angle as
  // their phase.
  return sprite(tables, sprite_id, 0, kMeleeBeforeSpriteText);
}

bool is_charged_launch(const ConfiguredWeapon& weapon) noexcept {
  // Charged launch is defined by exclusion: these three codes are ruled out by number, then every
  // weapon with another kind of use. A new weapon profile must be added to the list below, or its
  // weapons would be charged and thrown.
  if (weapon.id == 45 || weapon.id == 46 || weapon.id == 47) return false;
  if (weapon.has_firearm() || weapon.has_melee() || weapon.has_animal() || weapon.has_mobility() ||
      weapon.has_rope() || weapon.has_strike() || weapon.has_terrain_tool()) {
    return false;
  }
  // The Holy Grenade carries a placed profile for its throw from the rope; on foot it is thrown like
  // any grenade. A placed profile of another kind (Dynamite, a Mine, the vase) is set down instead.
  return !weapon.has_placed() || weapon.placed.id == engine::kPlacedHolyGrenade;
}

}  // namespace zk::controls
