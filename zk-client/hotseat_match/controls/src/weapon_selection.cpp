// Weapon selection, aim domains and the selected poses.
#include "zk/controls/weapon_selection.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/pending_actions.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/sim/trig.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {
namespace {

using engine::MovementSessionError;
using sim::MovementMode;
using weapons::ConfiguredWeapon;

// The top of the aim scale, and also the number of fixed-point units in one world unit, which is
// how the Girder target check uses it.
constexpr std::int32_t ws_full_circle = 65536;
// Aims lie on multiples of this step, so the whole scale holds 128 steps (128 * 512 = 65536).
constexpr std::int32_t ws_aim_step = 512;
constexpr std::uint32_t ws_teleport = 32;
constexpr std::uint32_t ws_nuclear_bomb = 47;
constexpr std::uint32_t ws_girder = 27;

MovementSessionError ws_invalid(std::string_view text) {
  return MovementSessionError::invalid(text);
}

// Integer division truncates towards zero, so this rounds down for positive values only: 40000
// gives 78 * 512 = 39936, while -100 gives 0.
std::int32_t ws_round_down(std::int32_t a) {
  return a / ws_aim_step * ws_aim_step;
}

// The codes for which ws_arm also limits the herd count; for every other code the count stays as
// it was, even above the stock.
bool ws_targeted_code(std::uint32_t code) {
  switch (code) {
    case 2:
    case 4:
    case 8:
    case 22:
    case 27:
    case 32:
    case 36:
    case 44:
    case 48:
      return true;
    default:
      return false;
  }
}

// A code past the end of the table reads as 0, so the tables may be shorter than the range of
// codes.
std::uint32_t ws_table_word(std::span<const std::uint32_t> words, std::uint32_t code) {
  return code < words.size() ? words[code] : 0;
}
bool ws_table_flag(std::span<const std::uint8_t> flags, std::uint32_t code) {
  return code < flags.size() && flags[code] != 0;
}

// Returns the raw stock, so a negative (unlimited) count passes through and callers test for "!=
// 0" rather than "> 0". A row or team outside the inventory counts as no stock.
std::int32_t ws_ammo_of(const engine::EngineInventory& inventory, std::uint64_t row, std::uint64_t team) {
  if (row >= engine::kInventoryWeapons || team >= engine::kInventoryTeams) return 0;
  return inventory.ammo[row][team];
}

// Arms `code`: the stock, the value word and, for a targeted weapon, the herd count lowered to a
// smaller positive stock.
void ws_arm(ArmedWeapon& armed, std::uint32_t code, std::int32_t stock, std::uint32_t value) {
  armed.code = code;
  armed.stock = stock;
  armed.value_word = value;
  // The sign is tested before the cast: zero or unlimited stock must not replace the count. With a
  // herd count of 5, stock 3 stores 3, while stock 0, -1 or 9 leaves 5.
  if (ws_targeted_code(code) && stock > 0 && static_cast<std::uint32_t>(stock) < armed.herd_count) {
    armed.herd_count = static_cast<std::uint32_t>(stock);
  }
}

// A selection must not swap the weapon under a use that is still running, so both the phase and
// the remaining time of each record have to be zero. Only the values 1 and 2 of mobility_control
// block; other values let the selection through.
bool ws_use_records_idle(const engine::ActorControls& c) {
  return c.firearm.phase == 0 && c.firearm.remaining == 0 && c.melee.phase == 0 && c.melee.remaining == 0 &&
         c.terrain_tool.phase == 0 && c.terrain_tool.remaining == 0 && c.mobility_control != 1 &&
         c.mobility_control != 2;
}

// One row of the pose table: the draw sprite (0: none), the aim sprite with its phase, the failure
// texts, and whether the pose switch resets the provider queue (the ordinary weapons).
struct PoseRow {
  std::uint32_t draw = 0;
  std::uint32_t aim = 0;
  // The default is the middle of the 65536 scale; the terrain-tool, Teleport, utility and Nuclear
  // rows that need the start of the sprite set 0 instead.
  std::int32_t phase = 32768;
  std::string_view draw_text{};
  std::string_view aim_text{};
  bool ordinary = false;
};

constexpr std::string_view kWeaponDraw = "weapon draw sprite";
constexpr std::string_view kWeaponAim = "weapon aim sprite";

PoseRow ws_weapon_pose(std::uint32_t draw, std::uint32_t aim) {
  return {draw, aim, 32768, kWeaponDraw, kWeaponAim, true};
}

// Maps a weapon code to its poses. Codes with the same pose share a case, and the failure text
// travels with the row, so a missing sprite is reported in the words of its weapon group.
PoseRow ws_pose_row(std::uint32_t code) {
  switch (code) {
    case 1:
    case 3:
      return ws_weapon_pose(345, 348);
    case 2:
    case 4:
    case 48:
      return ws_weapon_pose(354, 357);
    case 6:
      return ws_weapon_pose(175, 172);
    case 7:
    case 33:
      return ws_weapon_pose(193, 190);
    case 8:
      return ws_weapon_pose(184, 181);
    case 9:
      return ws_weapon_pose(390, 393);
    case 10:
      return ws_weapon_pose(405, 408);
    case 11:
      return ws_weapon_pose(378, 381);
    case 12:
      return ws_weapon_pose(417, 420);
    case 17:
      // Draw and aim may name the same sprite: it is queued once at phase 0 and once more at phase
      // 32768.
      return ws_weapon_pose(217, 217);
    case 18:
      return ws_weapon_pose(229, 229);
    case 34:
      return ws_weapon_pose(211, 208);
    case 37:
      return ws_weapon_pose(202, 199);
    case 38:
      return ws_weapon_pose(223, 223);
    case 13:
    case 14:
    case 15:
      return {0, 321, 32768, {}, "melee aim sprite", false};
    case 16:
      return {0, 265, 32768, {}, "melee aim sprite", false};
    case 28:
      return {151, 154, 32768, "melee draw sprite", "melee aim sprite", false};
    case 19:
    case 20:
      return {0, 241, 32768, {}, "animal selected pose", false};
    case 35:
      return {0, 259, 32768, {}, "animal selected pose", false};
    case 41:
      return {0, 235, 32768, {}, "animal selected pose", false};
    case 42:
      return {0, 253, 32768, {}, "animal selected pose", false};
    case 43:
      return {0, 247, 32768, {}, "animal selected pose", false};
    case 21:
    case 22:
    case 23:
    case 24:
    case 36:
    case 39:
    case 40:
    case 44:
      return {0, 300, 32768, {}, "strike selected pose", false};
    case 25:
      return {106, 112, 32768, "Torch draw sprite", "terrain-tool aiming sprite", false};
    case 26:
      return {0, 144, 0, {}, "terrain-tool aiming sprite", false};
    case 27:
      return {0, 94, 0, {}, "terrain-tool aiming sprite", false};
    case 32:
      return {0, 309, 0, {}, "Teleport selected pose135", false};
    case 45:
      return {282, 285, 0, "utility draw sprite", "utility selected sprite", false};
    case 46:
      return {268, 271, 0, "utility draw sprite", "utility selected sprite", false};
    case 47:
      return {0, 100, 0, {}, "Nuclear selected pose100", false};
    default:
      // Every code without a case of its own lands here, among them the Grenade (5), which draws
      // with 166 and aims with 141.
      return ws_weapon_pose(166, 141);
  }
}

// A Girder selected with a present target: the target moves so that the variant's image lies inside
// the world, and is kept only where that position lies inside the terrain; without the image (no
// bank) the target stays as it was.
void ws_fit_girder_target(SelectionContext& context, std::uint64_t slot) {
  ZK_CHECK(slot < context.world.strike_aims.size(), "command world holds every actor's strike aim");
  engine::StrikeAim& aim = context.world.strike_aims[slot];
  // The armed table is dereferenced without a test here; apply_weapon_selection has checked the
  // pointer before it calls.
  const std::int32_t variant = (*context.tables.armed)[slot].girder_variant;
  if (aim.target_present == 0 || variant < 0 || variant >= static_cast<std::int32_t>(kGirderVariants) ||
      context.tables.girders == nullptr) {
    return;
  }
  const std::optional<GirderImageSize> image =
      context.tables.girders->girder_image(static_cast<std::uint32_t>(variant));
  if (!image) return;
  // The image size goes into the clamp because the whole image has to fit, not just the target
  // point.
  const sim::FixedPair fitted =
      sim::clamp_to_world_rect(aim.target_x, aim.target_y, image->width, image->height);
  // The products are 64 bits wide because a terrain of 32768 units times 65536 already exceeds a
  // signed 32-bit value.
  const std::int64_t width = std::int64_t{context.tables.terrain_width} * ws_full_circle;
  const std::int64_t height = std::int64_t{context.tables.terrain_height} * ws_full_circle;
  // The upper bounds are exclusive, and a terrain without width or height accepts no position.
  // Both coordinates are tested before either is written, so the target is never moved on one axis
  // alone.
  if (width == 0 || height == 0 || fitted.x < 0 || fitted.y < 0 || fitted.x >= width || fitted.y >= height)
    return;
  aim.target_x = fitted.x;
  aim.target_y = fitted.y;
}

}  // namespace

// Brings an aim into the range and step of the weapon about to be used. Terrain-tool kinds 0 to 2
// decide first and ignore the code; any other kind falls through to the rules by code.
std::int32_t aim_domain(std::int32_t terrain_tool_kind, std::uint32_t code, std::int32_t a) {
  if (terrain_tool_kind == 1 || terrain_tool_kind == 2) {
    ZK_CHECK(a <= ws_full_circle, "checked terrain-tool aim domain");
    return ws_round_down(a);
  }
  if (terrain_tool_kind == 0) {
    ZK_CHECK(a <= ws_full_circle, "checked terrain-tool aim domain");
    // Rounds to the nearest sixth of the scale and keeps only sixths 2 to 4. For 32768 the
    // quotient is 229376 / 65536 = 3, which gives 32768 again; the outer sixths 21845 and 43690
    // then snap down to 21504 and 43520.
    const std::int64_t k = std::clamp<std::int64_t>((std::int64_t{a} * 6 + 32768) / ws_full_circle, 2, 4);
    return ws_round_down(static_cast<std::int32_t>(k * ws_full_circle / 6));
  }
  switch (code) {
    case 3:
      // The upper limit is itself a multiple of the step (126 * 512), so the rounding does not
      // lower it.
      return ws_round_down(std::clamp(a, 0, 64512));
    case 13:
    case 14:
    case 16:
      ZK_CHECK(a <= ws_full_circle, "checked common aim domain");
      return ws_round_down(a);
    case 15: {
      // Adding half a quarter before dividing rounds to the nearest quarter: 40000 becomes 32768
      // and 41000 becomes 49152.
      const std::int32_t r = (a + 8192) / 16384 * 16384;
      ZK_CHECK(r <= ws_full_circle, "checked common aim domain");
      return r;
    }
    case 28:
      // The upper limit is not a multiple of the step, so the highest aim that comes out is 108 *
      // 512 = 55296.
      return ws_round_down(std::clamp(a, 32768, 55705));
    default: {
      const auto u = static_cast<std::uint32_t>(a);
      // Bit 24 of the aim becomes bit 15 of the quotient below, the sign bit of the 16-bit value.
      // Returning 0 here keeps the quotient from going negative, and it also turns a small
      // negative aim such as -256 into 0.
      if ((u & (1u << 24)) != 0) return 0;
      const auto q = static_cast<std::int16_t>(u / ws_aim_step);
      // 128 steps are the full scale, so anything beyond stops there: 70000 / 512 = 136 gives
      // 65536.
      if (q >= 128) return ws_full_circle;
      return q * ws_aim_step;
    }
  }
}

// Stores the aim for the actor step, with a flag telling whether the weapon is used along an aim.
// Without an actor inventory, or for a slot outside the table, it does nothing, so callers need no
// test of their own.
void keep_actor_aim(engine::CommandWorld& world, std::uint64_t slot, const ConfiguredWeapon& weapon,
                    std::int32_t aim) noexcept {
  if (world.actor_inventory == nullptr || slot >= sim::kActorSlots) return;
  const bool aimed = !weapon.has_strike() && weapon.id != ws_girder && weapon.id != ws_teleport;
  world.actor_inventory->aim[slot] = engine::ActorAimRecord{static_cast<std::uint8_t>(aimed ? 1 : 0), aim};
}

// Queues the selected pose and puts the slot into the aiming mode. The sprites are looked up
// before the provider is started, so a missing one returns its failure before the movement is
// replaced.
std::expected<void, MovementSessionError> set_selected_pose(engine::SlotTable& slots, std::uint64_t slot,
                                                            const ControlTables& tables, std::uint32_t code,
                                                            bool draw) {
  ZK_CHECK(tables.sprites != nullptr, "control tables hold the sprite table");
  const PoseRow row = ws_pose_row(code);
  std::vector<sim::ProviderEntry> items;
  // The melee weapons 13 to 16 never draw.
  if (draw && row.draw != 0) {
    // The draw sprite starts at phase 0 and goes into the queue ahead of the aim sprite, so it
    // plays first.
    auto entry = tables.sprites->lookup_match_sprite(row.draw, 0);
    if (!entry) return std::unexpected(ws_invalid(row.draw_text));
    items.push_back(*entry);
  }
  auto aim = tables.sprites->lookup_match_sprite(row.aim, row.phase);
  if (!aim) return std::unexpected(ws_invalid(row.aim_text));
  items.push_back(*aim);
  if (!engine::slot_holds_actor(slots, slot)) return std::unexpected(ws_invalid(kActorSlotText));
  return engine::start_slot_movement_provider(
      slots, slot, engine::ProviderRequest{MovementMode::kAiming, row.ordinary, items});
}

// Applies a selection to a slot. The result tells the caller whether the slot is under control and
// the weapon is in the catalogue; false also covers a selection that was refused and the
// activation, which only arms.
std::expected<bool, MovementSessionError> apply_weapon_selection(SelectionContext& context, std::uint64_t row,
                                                                 CommandOrigin origin, bool phase_one,
                                                                 MovementMode mode) {
  engine::CommandWorld& world = context.world;
  if (row >= world.weapons.size()) return std::unexpected(ws_invalid(kSelectedWeaponText));
  ZK_CHECK(context.tables.armed != nullptr && context.slot < sim::kActorSlots, "selection holds its records");
  const ConfiguredWeapon& weapon = world.weapons[row];
  const std::uint64_t slot = context.slot;
  // Teams own eight consecutive slots each: slots 0 to 7 are team 0, slot 8 begins team 1.
  const std::uint64_t team = slot / 8;
  engine::EngineInventory& inventory = *world.inventory;
  engine::ActorControls& c = inventory.actor_controls[slot];
  ArmedWeapon& armed = (*context.tables.armed)[slot];
  const sim::MatchActorSlot& actor = (*world.actors->slots)[slot];
  const std::int32_t stock = ws_ammo_of(inventory, row, team);
  const std::uint32_t code = weapon.id;

  // 1. The engine's activation arms the weapon and nothing else.
  if (origin == CommandOrigin::kActivation) {
    // Here only actions 1, 3 and 4 and a running hold keep the weapon from being armed; the test
    // for the other origins below is stricter, since it refuses on any pending action and on a use
    // in progress.
    if (!pending_action(actor, 1) && !pending_action(actor, 3) && !pending_action(actor, 4) &&
        armed.hold <= 0) {
      ws_arm(armed, code, stock, ws_table_word(context.tables.value_words, code));
    }
    return false;
  }
  // 2 and 3. Other origins change the selection only at rest in the turn itself.
  if (!phase_one) return false;
  if (c.shooting.phase != 0 || any_pending_action(actor) || armed.hold > 0 || !ws_use_records_idle(c)) {
    return false;
  }
  // Only a weapon with stock and an activation flag is remembered, because
  // activate_remembered_weapon later takes this code as its first choice. It is the code that is
  // stored, not the row.
  if (code != 0 && stock != 0 && ws_table_flag(context.tables.activation, code)) {
    inventory.remembered_present[slot] = 1;
    inventory.remembered[slot] = static_cast<std::uint8_t>(code);
  }
  // The aim carried over from the previous weapon may lie outside the new weapon's range. It is
  // corrected before keep_actor_aim, so that the control and the actor record hold the same value.
  c.shooting.aim = aim_domain(weapon.terrain_tool.id, code, c.shooting.aim);
  keep_actor_aim(world, slot, weapon, c.shooting.aim);
  c.selected_weapon = static_cast<std::uint32_t>(row);
  c.selection_present = 1;
  if (code == ws_girder) ws_fit_girder_target(context, slot);

  if (code == ws_nuclear_bomb) {
    // Without stock the slot is armed with code 0 instead of 47, although the row stays selected.
    // The value word comes from its own field, not from the table.
    ws_arm(armed, stock != 0 ? ws_nuclear_bomb : 0, stock, context.tables.nuclear_value);
  } else if (weapon.has_terrain_tool()) {
    // Terrain tools are armed under 25 plus their kind, so kinds 0, 1 and 2 give 25, 26 and 27;
    // the value word is still looked up by the weapon's own code.
    ws_arm(armed, static_cast<std::uint32_t>(25 + weapon.terrain_tool.id), stock,
           ws_table_word(context.tables.value_words, code));
  } else {
    ws_arm(armed, code, stock, ws_table_word(context.tables.value_words, code));
  }

  const bool catalogued = code < context.tables.catalogue.size() && context.tables.catalogue[code].kind != 0;
  // The pose and the result depend on the slot being controlled; the selection and the arming
  // above are stored either way.
  const bool due = catalogued && inventory.slot_words[slot].controlled != 0 && c.control_record != 0;
  const bool posable = mode == MovementMode::kIdle || mode == MovementMode::kAiming;
  // Codes 30 and 31 and weapons with a rope keep the current pose, yet still count as due, so the
  // result and the reset of actor_draw below apply to them too.
  if (posable && due && code != 30 && code != 31 && weapon.rope.present == 0) {
    if (code == ws_teleport) c.shooting.charge = 0;
    // The draw sprite is asked for only from idle; a tumbet that is already aiming goes straight
    // to the new aim sprite.
    ZK_TRY(set_selected_pose(*world.actors->slots, slot, context.tables, code, mode == MovementMode::kIdle));
  }
  if (posable && due) c.actor_draw[3] = 0;
  return due;
}

// Chooses the row to activate: the remembered one while it has stock, otherwise the stocked weapon
// with the lowest code among those flagged for activation. An empty result means that the team has
// nothing to activate, which is not a failure.
std::expected<std::optional<std::uint64_t>, MovementSessionError> activation_inventory_domain(
    std::optional<std::uint64_t> remembered_row, const engine::EngineInventory& inventory,
    std::span<const ConfiguredWeapon> weapons, std::span<const std::uint8_t> activation, std::uint64_t team) {
  // The ammunition table has only kInventoryWeapons rows, so a longer weapon list could not be
  // matched with its stock.
  if (weapons.size() > engine::kInventoryWeapons) return std::unexpected(ws_invalid(kActivationDomainText));
  if (remembered_row) {
    if (*remembered_row >= weapons.size()) return std::unexpected(ws_invalid(kRememberedCapabilityText));
    if (weapons[*remembered_row].id == 0) return std::unexpected(ws_invalid(kRememberedZeroText));
    if (ws_ammo_of(inventory, *remembered_row, team) != 0) return remembered_row;
  }
  std::optional<std::uint64_t> best;
  for (std::size_t r = 0; r < weapons.size(); ++r) {
    const std::uint32_t code = weapons[r].id;
    if (code == 0 || !ws_table_flag(activation, code) || ws_ammo_of(inventory, r, team) == 0) continue;
    // The lowest code wins whatever the row order: with stocked codes 9 and 5 the row of 5 is
    // taken. On equal codes the strict comparison keeps the earlier row.
    if (!best || code < weapons[*best].id) best = r;
  }
  return best;
}

// Restores a slot's weapon from its remembered code. The row that activation_inventory_domain
// settles on is written back as both memory and selection, and then handed on to
// apply_activation_selection.
std::expected<void, MovementSessionError> activate_remembered_weapon(engine::CommandWorld& world,
                                                                     std::uint64_t slot,
                                                                     const ControlTables& tables,
                                                                     MovementInput& movement) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*world.actors->slots, slot)) {
    return std::unexpected(ws_invalid(kActorSlotText));
  }
  engine::EngineInventory& inventory = *world.inventory;
  std::optional<std::uint64_t> remembered;
  if (inventory.remembered_present[slot] != 0) {
    // The inventory remembers a weapon code while the selection works with rows, so the code is
    // searched for in the table first. A code that no row carries is a failure, not an empty
    // memory.
    std::uint64_t r = 0;
    while (r < world.weapons.size() && world.weapons[r].id != inventory.remembered[slot]) ++r;
    if (r == world.weapons.size()) return std::unexpected(ws_invalid(kRememberedCapabilityText));
    remembered = r;
  }
  const std::optional<std::uint64_t> row =
      ZK_TRY(activation_inventory_domain(remembered, inventory, world.weapons, tables.activation, slot / 8));
  engine::ActorControls& c = inventory.actor_controls[slot];
  // With nothing left to activate, both flags are cleared and the call succeeds; selected_weapon
  // keeps its old row, which counts only while selection_present is set.
  if (!row) {
    inventory.remembered_present[slot] = 0;
    c.selection_present = 0;
    return {};
  }
  inventory.remembered_present[slot] = 1;
  inventory.remembered[slot] = world.weapons[*row].id;
  c.selection_present = 1;
  c.selected_weapon = static_cast<std::uint32_t>(*row);
  ZK_TRY(apply_activation_selection(world, slot, *row, tables, movement));
  return {};
}

// Plays the draw and aim poses of the row already selected. It arms nothing and leaves the aim
// alone, so stock and value word stay as the last selection left them.
std::expected<void, MovementSessionError> reselect_idle_pose(engine::CommandWorld& world, std::uint64_t slot,
                                                             const ControlTables& tables) {
  ZK_CHECK(slot < sim::kActorSlots, "idle re-selection actor slot");
  engine::ActorControls& c = world.inventory->actor_controls[slot];
  if (c.selected_weapon >= world.weapons.size()) return std::unexpected(ws_invalid(kIdleSelectionText));
  const std::uint32_t code = world.weapons[c.selected_weapon].id;
  // A Teleport starts its pose without a charge, as it does in apply_weapon_selection.
  if (code == ws_teleport) c.shooting.charge = 0;
  return set_selected_pose(*world.actors->slots, slot, tables, code, true);
}

}  // namespace zk::controls
