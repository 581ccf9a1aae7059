// The per-shot choices, their readout and the disarm.
#include "zk/controls/shot_choices.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/pending_actions.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::controls {
namespace {

using weapons::ConfiguredWeapon;
using weapons::GameWeaponDescriptor;

// weapon_takes_bounce accepts a body only when its mode is this value and its configured bounce is
// 0.
constexpr std::int32_t sc_contact_body_mode = 3;

// Both members are references into the spans given to sc_facts_of, so the facts must not outlive
// those tables.
struct ScFacts {
  const ConfiguredWeapon& weapon;
  const GameWeaponDescriptor& catalogue;
};

// The row indexes the weapon table, while the id found there indexes the catalogue. Both are
// checked before use and a bad one is a broken invariant, not a refusal, so a caller with an
// unverified code has to test it first, as selected_weapon_readout does.
ScFacts sc_facts_of(std::span<const ConfiguredWeapon> weapons,
                    std::span<const GameWeaponDescriptor> catalogue, std::uint64_t row) {
  ZK_CHECK(row < weapons.size(), "checked weapon row");
  const ConfiguredWeapon& weapon = weapons[row];
  ZK_CHECK(weapon.id < catalogue.size() && weapon.id <= weapons::kLastGameSlot, "checked weapon code");
  return {weapon, catalogue[weapon.id]};
}

// A strike, or a launched, placed or animal weapon of the projectile parameter.
bool sc_projectile_class(const GameWeaponDescriptor& entry) {
  return entry.kind == 3 || ((entry.kind == 1 || entry.kind == 2) && entry.mode == 2);
}

}  // namespace

// Either body can qualify the weapon: one whose own impact mask is non-zero still takes a fuse
// when it has children with a mask of 0. The child mask counts only when has_children() holds.
bool weapon_takes_fuse(std::span<const ConfiguredWeapon> weapons,
                       std::span<const GameWeaponDescriptor> catalogue, std::uint64_t row) {
  const ScFacts f = sc_facts_of(weapons, catalogue, row);
  if (!sc_projectile_class(f.catalogue)) return false;
  // "Goes off on contact" is the trigger mask; the collision mask also holds the categories the
  // body only bounces off (the ground), so a Grenade's is never 0.
  return f.weapon.ballistic.impact_mask == 0 ||
         (f.weapon.has_children() && f.weapon.children.ballistic.impact_mask == 0);
}

// The mode plays no part here, unlike in the fuse and bounce tests, which go through
// sc_projectile_class.
bool weapon_takes_herd_count(std::span<const ConfiguredWeapon> weapons,
                             std::span<const GameWeaponDescriptor> catalogue, std::uint64_t row) {
  const ScFacts f = sc_facts_of(weapons, catalogue, row);
  return f.catalogue.kind == 2 && f.catalogue.subkind != 0;
}

bool weapon_takes_bounce(std::span<const ConfiguredWeapon> weapons,
                         std::span<const GameWeaponDescriptor> catalogue, std::uint64_t row) {
  const ScFacts f = sc_facts_of(weapons, catalogue, row);
  if (!sc_projectile_class(f.catalogue)) return false;
  // Both conditions must hold for the same body. A bounce of 0 on the weapon and the contact mode
  // on its children do not add up to a yes.
  return (f.weapon.ballistic.bounce == 0 && f.weapon.body_mode == sc_contact_body_mode) ||
         (f.weapon.has_children() && f.weapon.children.ballistic.bounce == 0 &&
          f.weapon.children.body_mode == sc_contact_body_mode);
}

// Reads the weapon that is armed, with its stock and herd count taken from the armed entry;
// selected_weapon_readout answers for the menu selection instead. A slot out of range, an armed
// code of 0 or a code without a row gives no readout.
std::optional<ControlReadout> control_readout(const engine::EngineInventory& inventory,
                                              std::span<const ConfiguredWeapon> weapons,
                                              const ControlTables& tables, std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::nullopt;
  ZK_CHECK(tables.armed != nullptr, "control tables hold the armed weapons");
  const ArmedWeapon& armed = (*tables.armed)[slot];
  if (armed.code == 0) return std::nullopt;
  // The armed entry keeps a code but the choice tests take a row, so the first row with that code
  // is looked up.
  std::uint64_t row = 0;
  while (row < weapons.size() && weapons[row].id != armed.code) ++row;
  if (row == weapons.size()) return std::nullopt;
  const engine::AimControl& shot = inventory.actor_controls[slot].shooting;
  ControlReadout r;
  r.fuse_applies = weapon_takes_fuse(weapons, tables.catalogue, row) ? 1 : 0;
  // The stored fuse counts from zero and the readout from one: a stored 0 reads as 1 and a stored
  // 4 as 5.
  r.fuse_seconds = shot.fuse + 1u;
  r.herd_applies = weapon_takes_herd_count(weapons, tables.catalogue, row) ? 1 : 0;
  r.herd_count = armed.herd_count;
  r.weapon_code = armed.code;
  r.stock = armed.stock;
  // A weapon without a bounce choice reads as 2, whatever bounce the shot controls still hold.
  r.bounce = weapon_takes_bounce(weapons, tables.catalogue, row) ? shot.bounce : 2u;
  return r;
}

// The order of the record words matters, because readout_fuse_settings copies them by position.
// The stock becomes unsigned here, so a count of -1 would appear as 4294967295. No readout gives a
// default caption.
engine::ControlCaption readout_caption(const std::optional<ControlReadout>& readout) noexcept {
  engine::ControlCaption caption;
  if (!readout) return caption;
  caption.kind = readout->fuse_applies;
  caption.record = {readout->fuse_seconds,
                    readout->herd_applies,
                    readout->herd_count,
                    readout->weapon_code,
                    static_cast<std::uint32_t>(readout->stock),
                    readout->bounce};
  return caption;
}

std::optional<ControlReadout> selected_weapon_readout(const engine::EngineInventory& inventory,
                                                      std::span<const ConfiguredWeapon> weapons,
                                                      const ControlTables& tables, std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::nullopt;
  const engine::ActorControls& c = inventory.actor_controls[slot];
  // The selected row is kept even when nothing is selected, so the presence word is tested along
  // with the range.
  if (c.selection_present == 0 || c.selected_weapon >= weapons.size()) return std::nullopt;
  const std::uint64_t row = c.selected_weapon;
  const std::uint32_t code = weapons[row].id;
  // A row whose code the catalogue does not describe offers no choices to read.
  if (code >= tables.catalogue.size() || code > weapons::kLastGameSlot) return std::nullopt;
  const std::uint64_t team = slot / sim::kTeamMembers;
  ControlReadout r;
  r.fuse_applies = weapon_takes_fuse(weapons, tables.catalogue, row) ? 1 : 0;
  r.fuse_seconds = c.shooting.fuse + 1u;
  r.herd_applies = weapon_takes_herd_count(weapons, tables.catalogue, row) ? 1 : 0;
  // The armed table is optional here, unlike in control_readout. Without it the herd count is that
  // of a default ArmedWeapon.
  r.herd_count = tables.armed != nullptr ? (*tables.armed)[slot].herd_count : ArmedWeapon{}.herd_count;
  r.weapon_code = code;
  // The weapon table may have more rows than the inventory has cells, so a row or team beyond the
  // ammunition array reads as a stock of 0.
  r.stock = row < engine::kInventoryWeapons && team < engine::kInventoryTeams ? inventory.ammo[row][team] : 0;
  r.bounce = weapon_takes_bounce(weapons, tables.catalogue, row) ? c.shooting.bounce : 2u;
  return r;
}

// Going through readout_caption keeps both forms in the same order: word 0 is the caption kind and
// words 1 to 6 are its record.
engine::FuseSettings readout_fuse_settings(const ControlReadout& readout) noexcept {
  const engine::ControlCaption caption = readout_caption(readout);
  engine::FuseSettings settings;
  settings.words[0] = caption.kind;
  std::copy(caption.record.begin(), caption.record.end(), settings.words.begin() + 1);
  return settings;
}

// The team configuration is not consulted; the answer comes from the inventory, weapons and tables
// this object holds.
std::optional<engine::FuseSettings> SelectedWeaponFuses::selected_fuse_settings(
    std::span<const configuration::ConfigTeam>, std::uint64_t slot) const {
  const std::optional<ControlReadout> readout = selected_weapon_readout(inventory_, weapons_, tables_, slot);
  if (!readout) return std::nullopt;
  return readout_fuse_settings(*readout);
}

std::expected<void, base::TextError> disarm_and_detach(engine::RequestJournal& journal, bool& journal_changed,
                                                       engine::ActorTable& actors,
                                                       engine::EngineInventory& inventory,
                                                       ArmedWeaponTable& armed, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots && actors.slots != nullptr, "disarm actor slot");
  engine::AimControl& shot = inventory.actor_controls[slot].shooting;
  ArmedWeapon& weapon = armed[slot];
  // With no weapon armed and no ammunition pending there is nothing to undo, so this succeeds
  // without a journal entry and leaves journal_changed as it was.
  if (weapon.code == 0 && shot.ammo_pending == 0) return {};
  // The flush precedes the slot test and the disarm entry, so whatever it puts in the journal
  // stands ahead of that entry. If it fails, the weapon is still armed.
  ZK_TRY(engine::flush_actor_requests_text(journal, actors));
  if (!engine::slot_holds_actor(*actors.slots, slot)) return std::unexpected(base::TextError(kActorSlotText));
  const sim::MatchActorSlot& actor = (*actors.slots)[slot];
  const std::uint32_t team = actor.movement.team;
  const std::uint32_t member = actor.movement.member;
  // Copied before the entry is cleared, since the journal entry below must name the weapon that
  // was disarmed and would otherwise carry 0.
  const std::uint32_t code = weapon.code;
  weapon.code = 0;
  weapon.hold = 0;
  weapon.value_word = 0;
  clear_pending_action_word(actors.slots->edit(slot), 2);
  // The pending shot is charged by the one charge rule: a count above 0 loses one, 0 and unlimited
  // counts stay.
  engine::consume_pending_ammo(inventory, slot);
  // direction_prompt_due refuses while this phase is not 0, so the reset also lets the prompt come
  // up again.
  shot.phase = 0;
  shot.remaining = 0;
  ZK_TRY(engine::append_journal_entry(
      journal, engine::JournalIndexEntry{slot, kDisarmRequestKind, {team, member, code}},
      engine::kDetachedRequestBudgetText));
  journal_changed = true;
  return {};
}

// Moves the shown word about a twentieth of the way to the target. From 0 towards 65536 the first
// call gives 3276 and the second 6388.
std::int32_t approach_draw_word(std::int32_t shown, std::int32_t target) noexcept {
  // Widened to 64 bits because the difference of two 32-bit words, and its product with 3276, can
  // overflow 32 bits.
  const std::int64_t d = std::int64_t{target} - shown;
  if (d > -525 && d < 525) return target;
  std::int64_t step = (d * 3276) >> 16;  // rounded down
  // The least step keeps the approach from crawling: a distance of 1000 would give 49, is raised
  // to 524, and the remaining 476 is closed by the next call. It cannot overshoot, as distances
  // under 525 have already returned.
  if (d > 0 && step < 524) step = 524;
  if (d < 0 && step > -524) step = -524;
  return static_cast<std::int32_t>(shown + step);
}

// Works on copies of the controls and the idle mask and stores them only after the last slot, so a
// failed append leaves both unchanged.
std::expected<void, base::TextError> step_control_draws(
    engine::EngineInventory& inventory, const engine::SlotTable& slots, const sim::TurnRecord& turn,
    engine::RequestJournal& journal, std::span<const ConfiguredWeapon> weapons, const ControlTables& tables,
    bool enable, bool short_request, std::uint64_t& idle_mask) {
  // Clearing enable only holds back the idle requests; the draw words still move and the mask
  // still gains bits.
  if (turn.phase == sim::TurnPhase::Retreat) enable = false;
  const std::uint32_t value = short_request ? 8 : 20;
  ZK_CHECK(tables.armed != nullptr, "control tables hold the armed weapons");
  std::array<engine::ActorControls, sim::kActorSlots> controls = inventory.actor_controls;
  std::uint64_t mask = idle_mask;
  engine::RequestJournal::Mark mark = journal.mark();
  for (std::size_t j = 0; j < sim::kActorSlots; ++j) {
    const sim::MatchActorSlot& actor = slots[j];
    if (!actor.occupied()) continue;
    std::array<std::uint32_t, engine::kActorDrawWords>& draw = controls[j].actor_draw;
    const sim::MovementRecord& m = actor.movement;
    const bool resting = inventory.slot_words[j].controlled != 0 && !pending_action(actor, 3) &&
                         !pending_action(actor, 4) && m.vx == 0 && m.vy == 0 &&
                         std::ranges::all_of(m.rest_words, [](std::int32_t w) { return w == 0; });
    // Words 0 and 1 are the shown values and words 2 and 3 their targets. They move for each
    // occupied slot, resting or not.
    for (std::size_t w = 0; w < 2; ++w) {
      draw[w] = static_cast<std::uint32_t>(
          approach_draw_word(static_cast<std::int32_t>(draw[w]), static_cast<std::int32_t>(draw[w + 2])));
    }
    // At least one shown word must still be 0. Once the targets below are set, the next call lifts
    // such a word to 3276, so the request is not repeated while the draw is under way.
    if (!resting || draw[4] < kIdleRestTicks || (draw[0] != 0 && draw[1] != 0)) continue;
    draw[2] = 65536;
    draw[3] = 65536;
    if (enable) {
      auto appended =
          engine::append_journal_entry(journal, engine::JournalIndexEntry{j, kIdleRequestKind, {value, 8, 1}},
                                       engine::kDetachedRequestBudgetText);
      if (!appended) {
        // The mark was taken before the loop, so this also removes the idle entries of earlier
        // slots in the same call.
        journal.rollback(std::move(mark));
        return std::unexpected(appended.error());
      }
    }
    const std::uint32_t code = (*tables.armed)[j].code;
    std::uint64_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    // An unarmed slot counts as plain, but a code without a row does not.
    const bool plain =
        code == 0 || (row < weapons.size() && !weapon_takes_fuse(weapons, tables.catalogue, row) &&
                      !weapon_takes_bounce(weapons, tables.catalogue, row));
    // Bits are only added here; clearing them is left to the owner of the mask.
    if (plain) mask |= std::uint64_t{1} << j;
  }
  journal.keep(mark);
  inventory.actor_controls = controls;
  idle_mask = mask;
  return {};
}

}  // namespace zk::controls
