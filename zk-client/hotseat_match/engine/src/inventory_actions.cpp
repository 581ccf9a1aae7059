// The inventory actions. Each public action runs its body in one transaction: the journal and the
// actor table are marked and the inventory and turn records copied, so that a failure anywhere in
// the action (including the actions it calls) leaves them as they were. The bodies call each other
// directly, inside the transaction of the outermost action.
#include "zk/engine/inventory_actions.h"

#include <array>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/control_records.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

using base::TextError;
using sim::MovementMode;

// The helpers have a namespace of their own, as the library is compiled in unity batches.
namespace inventory_detail {

// Splits a slot number into a zero-based team and member: slot 13 is 13 / 8 = team index 1 with
// remainder 5, which the turn record writes as owner_team 2 and owner_member 6.
constexpr std::uint64_t kTeamSlots = 8;
// Team identities count from 1, so each use as an index into the surrender flags subtracts one
// after the range check. Six teams of eight slots give the 48 actor slots.
constexpr std::uint32_t kMaxTeamIdentity = 6;
constexpr std::uint32_t kActorDrawScale = 0x10000;  // 1.0
constexpr std::size_t kRopeRetirementWord = 3;      // the fourth word of the rope record

TextError slot_text() {
  return session_text(actor_slot_error());
}

// The terrain and the recovery view are left out, because only recover_virtual_actor needs them
// and it checks them itself.
void check_context(const InventoryContext& c) {
  ZK_CHECK(c.actors != nullptr && c.actors->slots != nullptr && c.control != nullptr && c.turn != nullptr &&
               c.turn_words != nullptr && c.journal != nullptr && c.changed != nullptr &&
               c.sprites != nullptr && c.services != nullptr,
           "inventory context holds its records");
}

SlotTable& slots_of(InventoryContext& c) {
  return *c.actors->slots;
}

// The actor's records in the control state; a slot of 48 or more is a broken invariant.
ActorControls& controls_of(InventoryContext& c) {
  ZK_CHECK(c.slot < sim::kActorSlots, "inventory actor slot");
  return c.control->actor_controls[c.slot];
}

InventorySlotWords& words_of(InventoryContext& c) {
  ZK_CHECK(c.slot < sim::kActorSlots, "inventory actor slot");
  return c.control->slot_words[c.slot];
}

// The bodies call this before they read an actor's slot, so that mode, team and sprite are taken
// from the table as the flush leaves it. A value read from a slot before a flush should be read
// again after it.
std::expected<void, TextError> flush(InventoryContext& c) {
  return flush_actor_requests_text(*c.journal, *c.actors);
}

// These two weapons take the utility path through enter_mode. Any other weapon returns to idle
// through the pose lookup in to_idle, and check_selection refuses it.
bool is_utility(std::uint32_t id) noexcept {
  return id == kSkipGoWeapon || id == kSurrenderWeapon;
}

// The weapon number of the actor's selected weapon when a selection is present and lies in the
// descriptor list.
std::optional<std::uint32_t> selected_weapon_id(const InventoryContext& c) {
  // An out-of-range slot gives no weapon here instead of stopping the program as controls_of does,
  // so callers treat it like a missing selection.
  if (c.slot >= sim::kActorSlots) return std::nullopt;
  const ActorControls& a = c.control->actor_controls[c.slot];
  if (a.selection_present == 0 || a.selected_weapon >= c.weapons.descriptors.size()) return std::nullopt;
  return c.weapons.descriptors[a.selected_weapon].id;
}

// An index entry of the slot: a 64-bit value (its low word first) and a 32-bit value.
JournalIndexEntry slot_entry(std::uint64_t slot, std::uint32_t code, std::uint32_t first,
                             std::uint32_t second, std::uint32_t value) {
  return JournalIndexEntry{slot, code, {first, second, value}};
}

std::expected<void, TextError> append_entry(InventoryContext& c, const JournalIndexEntry& entry) {
  return append_journal_entry(*c.journal, entry, kDetachedRequestBudgetText);
}

// Index entry 1061 for the actor with the weapon number of the use just committed.
std::expected<void, TextError> commit_shot(InventoryContext& c, std::uint32_t weapon) {
  const sim::MovementRecord& m = slots_of(c)[c.slot].movement;
  // The team is the low word and the member the high word of the 64-bit value: team 2, member 3
  // gives 0x0000000300000002. The changed mark is set only once the entry is in the journal.
  ZK_TRY(append_entry(c, slot_entry(c.slot, kShotCommittedEntry, m.team, m.member, weapon)));
  *c.changed = 1;
  return {};
}

std::expected<void, TextError> start_provider(InventoryContext& c, MovementMode mode,
                                              std::span<const sim::ProviderEntry> items, bool reset_queue) {
  const ProviderRequest request{mode, reset_queue, items};
  return movement_error_text(start_slot_movement_provider(slots_of(c), c.slot, request));
}

// Reads without changing anything. The tests run from the selection to the descriptor to the
// capability record, and each has its own error text, so the caller learns which part no longer
// holds.
std::expected<UtilitySelection, TextError> check_selection(const InventoryContext& c) {
  if (c.slot >= sim::kActorSlots || c.control->actor_controls[c.slot].selection_present == 0)
    return std::unexpected(TextError(kUtilitySelectionLostText));
  const ActorControls& a = c.control->actor_controls[c.slot];
  if (a.selected_weapon >= c.weapons.descriptors.size())
    return std::unexpected(TextError(kUtilityCapabilityLostText));
  const InventoryWeaponDescriptor& descriptor = c.weapons.descriptors[a.selected_weapon];
  if (!is_utility(descriptor.id)) return std::unexpected(TextError(kNotUtilityText));
  const bool surrender = descriptor.id == kSurrenderWeapon;
  const std::int32_t kind = surrender ? kSurrenderKind : kSkipGoKind;
  // A configuration that lacks the record or the word of the utility has changed under it too.
  if (descriptor.id >= c.weapons.capabilities.size() || descriptor.id >= c.weapons.weapon_words.size() ||
      c.weapons.capabilities[descriptor.id] != WeaponCapability{kUtilityFamily, kind, 0}) {
    return std::unexpected(TextError(kUtilityDescriptorChangedText));
  }
  return UtilitySelection{c.weapons.weapon_words[descriptor.id], descriptor.utility_word,
                          static_cast<std::uint8_t>(surrender ? 1 : 0)};
}

// Declared ahead because enter_mode calls it when a tool is left. It does not call enter_mode
// itself, so the two cannot recurse.
std::expected<void, TextError> clear_shot(InventoryContext& c);

// Switches an actor whose selected weapon is a utility to another mode: it picks the sprites to
// queue, starts the provider, and then sets the shooting phase that belongs to the mode. The
// selection is checked before the provider starts, so a lost or changed utility fails before the
// mode moves.
std::expected<void, TextError> enter_mode(InventoryContext& c, MovementMode mode) {
  ZK_TRY(flush(c));
  ZK_CHECK(c.slot < sim::kActorSlots && slots_of(c)[c.slot].occupied(), "current utility actor");
  const sim::MovementRecord& before = slots_of(c)[c.slot].movement;
  // The old mode and sprite are copied out because start_provider works on the same slot, and the
  // tests after it still need the earlier values.
  const MovementMode old_mode = before.mode;
  const std::uint32_t old_pose = before.provider.current.sprite;
  ActorControls& a = controls_of(c);
  const std::int32_t aim = a.shooting.aim;

  const UtilitySelection selection = ZK_TRY(check_selection(c));
  const bool surrender = selection.surrender != 0;
  const std::uint32_t enter_sprite = surrender ? kSurrenderEnterSprite : kSkipGoEnterSprite;
  const std::uint32_t pose_sprite = surrender ? kSurrenderPoseSprite : kSkipGoPoseSprite;

  // Aiming from idle queues the enter sprite and then the pose; aiming from another mode queues
  // the pose alone, and from the last tool stage nothing. The first tool stage queues the pose at
  // the aim frame unless it already plays. In the remaining cases the list stays empty and the
  // provider is started with no items.
  std::vector<sim::ProviderEntry> items;
  if (mode == MovementMode::kAiming && old_mode != MovementMode::kToolLastStage) {
    if (old_mode == MovementMode::kIdle)
      items.push_back(ZK_TRY(c.sprites->lookup_match_sprite(enter_sprite, 0)));
    items.push_back(ZK_TRY(c.sprites->lookup_match_sprite(pose_sprite, 0)));
  } else if (mode == MovementMode::kToolFirstStage && old_pose != pose_sprite) {
    items.push_back(ZK_TRY(c.sprites->lookup_match_sprite(pose_sprite, aim)));
  }
  ZK_TRY(start_provider(c, mode, items, false));

  switch (mode) {
    case MovementMode::kToolLastStage:
      a.shooting.phase = 4;
      a.shooting.remaining = 0;
      break;
    case MovementMode::kToolSecondStage:
      a.shooting.phase = 3;
      a.shooting.remaining = 0;
      break;
    case MovementMode::kToolFirstStage: {
      a.shooting.phase = 2;
      a.shooting.remaining = 1;
      sim::ProviderEntry& current = slots_of(c).edit(c.slot).movement.provider.current;
      // When the pose was already playing, no item carrying the aim frame was queued, so the aim
      // is written straight into the current entry. A sprite that runs at its own rate is left
      // alone.
      if (current.sprite == pose_sprite && current.rate == 0) current.phase = aim;
      break;
    }
    // Aiming and idle both end here, as does any mode other than the three tool stages, so the
    // shooting phase and the remaining count go back to zero.
    default: {
      a.shooting.phase = 0;
      a.shooting.remaining = 0;
      const auto old_code = static_cast<std::uint32_t>(old_mode);
      const bool left_tool = old_code >= static_cast<std::uint32_t>(MovementMode::kToolHolding) &&
                             old_code <= static_cast<std::uint32_t>(MovementMode::kToolExit) &&
                             old_mode != MovementMode::kToolRopeReentry;
      // The shot is closed only when the actor moves from a tool mode to a mode numbered below the
      // tool modes, its uses have reached the limit, and no action is outstanding. With a count of
      // 1 and a limit of 2 the shot stays open; with 2 and 2 it is cleared.
      if (left_tool &&
          static_cast<std::uint32_t>(mode) < static_cast<std::uint32_t>(MovementMode::kToolHolding) &&
          a.exit.exit_count == a.exit.exit_limit && words_of(c).action_word == 0) {
        ZK_TRY(clear_shot(c));
      }
      break;
    }
  }
  return flush(c);
}

std::expected<void, TextError> to_idle(InventoryContext& c) {
  ActorControls& a = controls_of(c);
  // Both paths below reset or pass over the shooting state, so the remaining count is saved first
  // and put back last. Returning to idle therefore keeps it, while a direct enter_mode to idle
  // sets it to 0.
  const std::int32_t remaining = a.shooting.remaining;
  if (const std::optional<std::uint32_t> id = selected_weapon_id(c); id && is_utility(*id)) {
    ZK_TRY(enter_mode(c, MovementMode::kIdle));
    a.shooting.remaining = remaining;
    return {};
  }
  ZK_TRY(flush(c));
  if (!slot_holds_actor(slots_of(c), c.slot)) return std::unexpected(slot_text());
  const IdlePose pose =
      ZK_TRY(idle_pose_for_mode_switch(slots_of(c)[c.slot], c.control->surrendered, *c.sprites));
  ZK_TRY(start_provider(c, MovementMode::kIdle, pose.items, pose.reset_queue));
  a.shooting.phase = 0;
  a.shooting.remaining = remaining;
  return flush(c);
}

std::expected<void, TextError> clear_shot(InventoryContext& c) {
  ActorControls& a = controls_of(c);
  // With no weapon number and no pending ammunition there is nothing to close, so a repeated call
  // adds no second journal entry.
  if (a.exit.exit_word == 0 && a.shooting.ammo_pending == 0) return {};
  ZK_TRY(flush(c));
  if (!slot_holds_actor(slots_of(c), c.slot)) return std::unexpected(slot_text());
  // The weapon number is saved before the exit record is zeroed, because the journal entry at the
  // end has to name it.
  const std::uint32_t weapon = a.exit.exit_word;
  a.exit.exit_word = 0;
  a.exit.exit_count = 0;
  a.exit.exit_limit = 0;
  consume_pending_ammo(*c.control, c.slot);
  a.shooting.phase = 0;
  a.shooting.remaining = 0;
  return commit_shot(c, weapon);
}

// One prepared movement of a virtual actor in mode 125 against the staged terrain.
std::expected<void, TextError> recover_virtual_actor(InventoryContext& c) {
  // Missing staged terrain is an ordinary failure that the caller gets as text, whereas a missing
  // terrain or footprint below stops the program.
  if (!c.staged_terrain) return std::unexpected(TextError(kVirtualRecoveryText));
  ZK_CHECK(c.terrain != nullptr, "inventory context holds its terrain");
  ZK_CHECK(c.recovery_view != nullptr && c.recovery_view->footprint.has_value(), "checked owned footprint");
  // The layout view stops the program when the terrain's layout and row extent disagree.
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(*c.terrain);
  const std::span<const std::uint8_t> staged = *c.staged_terrain;
  // The staged bytes replace the terrain's own under the same layout, so their length has to equal
  // the row extent that this layout describes.
  if (staged.size() != c.terrain->row_extent()) {
    const terrain::MonochromeStorageError e{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                            c.terrain->row_extent(), staged.size()};
    return std::unexpected(TextError(e.message()));
  }
  // The view is copied before its terrain is pointed at the staged bytes, so the context's
  // recovery view keeps its own terrain for later callers.
  sim::MoverCollisionView view = *c.recovery_view;
  view.terrain = layout.plane;
  view.terrain.data = staged.data();
  view.terrain.data_len = staged.size();
  return movement_error_text(advance_slot_movement(*c.actors, c.slot, view, MovementMode::kFastFall));
}

// A weapon record is closed only when it is ready and has been used: the firearm's and the melee's
// counts are signed, and one of 0 or below means no use. The terrain tool's unsigned count widens to
// the same test without changing its value.
bool close_when_used(std::uint8_t phase, std::int64_t actions_used) noexcept {
  return phase == 0 && actions_used > 0;
}

// Ends an actor's time in control: it ends the team's selection pause, closes the used weapon
// records, commits or drops the held weapon, clears the control words, and books the active time.
// Several steps can fail after earlier ones have written, so it relies on the transaction around
// it to undo them.
std::expected<void, TextError> retire(InventoryContext& c) {
  if (c.slot >= sim::kActorSlots) return std::unexpected(TextError(kSelectionPauseOwnerText));
  // This team comes from the slot number and counts from 0, while identity below comes from the
  // movement record and counts from 1. The pause and the active tumbet go by the first, the
  // surrender flag by the second.
  const std::uint64_t team = c.slot / kTeamSlots;
  SelectionPause& pause = c.turn_words->selection;
  if (pause.a8[team] != 0) {
    pause.a8[team] = 0;
    ZK_TRY(append_entry(c, slot_entry(c.slot, kSelectionPauseEndsEntry, 0, 0, 0)));
    pause.controller_blocked = 0;
  }

  if (!slot_holds_actor(slots_of(c), c.slot)) return std::unexpected(slot_text());
  const std::uint32_t identity = slots_of(c)[c.slot].movement.team;
  if (identity < 1 || identity > kMaxTeamIdentity) return std::unexpected(TextError(kIdleSurrenderTeamText));
  InventorySlotWords& words = words_of(c);
  words.team_surrendered = c.control->surrendered[identity - 1];
  ZK_TRY(flush(c));

  ActorControls& a = controls_of(c);
  // Closing sets a phase other than 0, and close_when_used accepts only phase 0, so a record
  // closed here does not count as used again until its phase is reset.
  const bool firearm_closed = close_when_used(a.firearm.phase, a.firearm.actions_used);
  if (firearm_closed) {
    a.firearm.phase = 4;
    a.firearm.remaining = 0;
    a.firearm.repeat_remaining_ms = 0;
    a.loop = 0;
  }
  const bool melee_closed = close_when_used(a.melee.phase, a.melee.actions_used);
  if (melee_closed) {
    a.melee.phase = 5;
    a.melee.remaining = 0;
  }
  const bool tool_closed = close_when_used(a.terrain_tool.phase, a.terrain_tool.actions_used);
  if (tool_closed) {
    a.terrain_tool.phase = 5;
    a.terrain_tool.remaining = 0;
  }

  // A use in any of the records charges the pending ammunition and writes the journal entry. A
  // weapon that was only held takes the second branch, which puts it away and does not itself
  // charge or log it. With neither, both are skipped.
  if (tool_closed || a.exit.exit_count != 0 || firearm_closed || melee_closed) {
    const std::uint32_t weapon = a.exit.exit_word;
    a.exit.exit_word = 0;
    a.exit.exit_count = 0;
    a.exit.exit_limit = 0;
    words.action_word = 0;
    consume_pending_ammo(*c.control, c.slot);
    ZK_TRY(commit_shot(c, weapon));
  } else if (a.exit.exit_word != 0) {
    const auto mode = static_cast<std::uint32_t>(slots_of(c)[c.slot].movement.mode);
    const bool holding = (mode >= static_cast<std::uint32_t>(MovementMode::kAiming) &&
                          mode <= static_cast<std::uint32_t>(MovementMode::kToolExit)) ||
                         mode == static_cast<std::uint32_t>(MovementMode::kToolPose);
    // The weapon number is cleared only after the return to idle, because for a utility that mode
    // change can reach clear_shot, which reads the number to commit the shot.
    if (holding) ZK_TRY(to_idle(c));
    a.exit.exit_word = 0;
    std::array<std::uint8_t, 20>& rope = c.control->rope[c.slot];
    // Clears bytes 12 to 15 of the 20-byte rope record, which is word 3 times 4 bytes plus 0 to 3;
    // the other words stay.
    for (std::size_t i = 0; i < 4; ++i) rope[kRopeRetirementWord * 4 + i] = 0;
  }

  a.exit.exit_count = -1;
  a.exit.exit_limit = -1;
  // Catches an actor that still aims after the branches above, such as one whose weapon was used
  // or who held no weapon number. The mode is read afresh, since the second branch may already
  // have changed it.
  if (slots_of(c)[c.slot].movement.mode == MovementMode::kAiming) ZK_TRY(to_idle(c));
  a.exit.exit_flag = 0;
  words.rope_release = 0;
  words.controlled = 0;

  a.actor_draw[2] = kActorDrawScale;
  a.actor_draw[3] = 0;
  // The claim takes a team number that counts from 1, hence the added one. It also sets the team's
  // active tumbet to 0, so anything that compares the active tumbet must do so before retire runs.
  if (const auto claimed = claim_active_team_index(*c.control, static_cast<std::uint32_t>(team + 1)); !claimed) {
    return std::unexpected(session_text(claimed.error()));
  }

  if (words.virtual_word != 0) ZK_TRY(recover_virtual_actor(c));

  words.retirement_word = 0;
  words.rope_active = 0;
  ZK_TRY(flush(c));

  const ActivityStamp activated = c.control->activated[c.slot];
  // Without a stamp from activation there is no span to book, so the whole retirement fails,
  // including the journal entries made above.
  if (activated.present == 0) return std::unexpected(TextError(kAccountingStampText));
  c.control->retired[c.slot] = ActivityStamp{1, c.now};
  // In signed 32-bit words with wrapping subtraction and addition: the time since the stamp plus
  // 999, divided toward zero, so a positive span is rounded up to whole seconds.
  const auto rounded = static_cast<std::int32_t>(c.now - activated.time + 999u);
  const std::int32_t seconds = rounded / 1000;
  c.control->accounting[c.slot] += static_cast<std::uint32_t>(seconds);
  return {};
}

// Ends the turn when the context's slot is the turn's owner, is its team's active tumbet and has a
// utility selected. Any mismatch returns success with nothing changed, so a caller cannot tell
// from the result whether the turn ended.
std::expected<void, TextError> release_selection(InventoryContext& c) {
  const sim::TurnRecord& turn = *c.turn;
  if (turn.owner_present != 1) return {};
  if (turn.owner_team < 1 || turn.owner_team > kMaxTeamIdentity || turn.owner_member < 1 ||
      turn.owner_member > kTeamSlots) {
    return {};
  }
  // Owner team 2 with member 6 gives 1 * 8 + 5 = slot 13. The range checks above keep both
  // subtractions from wrapping below zero.
  const std::uint64_t active = std::uint64_t{turn.owner_team - 1u} * kTeamSlots + (turn.owner_member - 1u);
  if (c.control->active_tumbet[turn.owner_team - 1u] != turn.owner_member) return {};
  if (active != c.slot) return {};
  const std::optional<std::uint32_t> id = selected_weapon_id(c);
  if (!id || !is_utility(*id)) return {};

  ZK_TRY(retire(c));
  // Retiring leaves the ammunition pending when the weapon was held but not used, so it is charged
  // here. This has to come before team_weapon is zeroed, because the charge looks up the weapon
  // through that entry.
  consume_pending_ammo(*c.control, c.slot);
  c.control->team_weapon[c.slot / kTeamSlots] = 0;

  sim::TurnRecord& t = *c.turn;
  const std::uint8_t was_active = t.owner_present;
  t.owner_present = 0;
  if (was_active == 1) {
    c.turn_words->shooting_acknowledgement = 0;
    c.turn_words->controls_ended = 0;
    t.retreat_ended = 0;
    t.retreat_left_ms = 0;
    t.phase = sim::TurnPhase::TurnOver;
  }
  return {};
}

// Carries out a skipped turn or a surrender. utility_done is 0 while the action runs and becomes 1
// only after the flush that follows its effects, with a last flush after that.
std::expected<void, TextError> finish_utility(InventoryContext& c, UtilityAction which) {
  ZK_TRY(flush(c));
  ZK_CHECK(c.slot < sim::kActorSlots && slots_of(c)[c.slot].occupied(), "current utility actor");
  InventorySlotWords& words = words_of(c);
  words.utility_done = 0;
  // Only skipping puts the actor back to idle here; a surrendering actor keeps its mode through
  // this function.
  if (which == UtilityAction::SkipGo) ZK_TRY(enter_mode(c, MovementMode::kIdle));

  ZK_TRY(flush(c));
  const std::uint32_t identity = slots_of(c)[c.slot].movement.team;
  const std::uint32_t code = which == UtilityAction::SkipGo ? kSkipGoEntry : kSurrenderEntry;
  ZK_TRY(append_entry(c, slot_entry(c.slot, code, identity, 0, 0)));

  if (which == UtilityAction::Surrender) {
    if (identity < 1 || identity > kMaxTeamIdentity) return std::unexpected(TextError(kUtilityTeamText));
    std::uint8_t& flag = c.control->surrendered[identity - 1];
    const std::uint8_t before = flag;
    flag = 1;
    words.team_surrendered = flag;
    // The flag stays set once raised, and the reply is pushed only when it goes from 0 to 1, so a
    // second surrender of the same team adds its journal entry but no second reply.
    if (before == 0) ZK_TRY(c.services->push_surrender_reply(*c.journal, *c.actors, identity));
  } else {
    // The reply is pushed before the selection is released, because the release can clear
    // owner_present, which this test reads.
    if (c.turn->owner_present != 0 && c.turn->turn_start_flag != 1)
      ZK_TRY(c.services->push_controller_reply(*c.journal, *c.actors, c.turn->owner_team));
    ZK_TRY(release_selection(c));
    // The seconds for skipping are added even when release_selection found nothing to release.
    // When it did retire the actor, they come on top of the active time booked there.
    c.control->accounting[c.slot] += kSkipGoAccountingSeconds;
  }

  ZK_TRY(flush(c));
  words.utility_done = 1;
  return flush(c);
}

// Takes an actor that still aims a utility back to idle. Another mode or another weapon is left as
// it is and counts as success; only a slot without an actor is an error.
std::expected<void, TextError> settle_utility(InventoryContext& c) {
  if (!slot_holds_actor(slots_of(c), c.slot)) return std::unexpected(slot_text());
  if (slots_of(c)[c.slot].movement.mode != MovementMode::kAiming) return {};
  const std::optional<std::uint32_t> id = selected_weapon_id(c);
  if (!id || !is_utility(*id)) return {};
  return enter_mode(c, MovementMode::kIdle);
}

// Runs one action with everything it may change marked or copied; a failure restores it all.
template <typename Body>
std::expected<void, TextError> transaction(InventoryContext& c, Body&& body) {
  check_context(c);
  // The bodies may write only to these four records, the journal and the actor table. A body that
  // starts to change anything else reached through the context needs a copy of it here, or a
  // failure would leave that change behind.
  EngineInventory inventory = *c.control;
  const sim::TurnRecord turn = *c.turn;
  const TurnControlWords turn_words = *c.turn_words;
  const std::uint8_t changed = *c.changed;
  auto result = run_actor_transaction(*c.journal, *c.actors, [&] { return body(); });
  if (!result) {
    *c.control = std::move(inventory);
    *c.turn = turn;
    *c.turn_words = turn_words;
    *c.changed = changed;
  }
  return result;
}

}  // namespace inventory_detail

// Sets the team's active tumbet to 0 and returns the zero-based index: team 3 clears entry 2 and
// returns 2. Team 0 is refused before the subtraction, which would otherwise wrap.
std::expected<std::size_t, MovementSessionError> claim_active_team_index(EngineInventory& inventory,
                                                                       std::uint32_t team) {
  if (team < 1 || team > sim::kRosterTeams) {
    return std::unexpected(MovementSessionError::invalid(kInventoryActiveTeamLabel));
  }
  inventory.active_tumbet[team - 1] = 0;
  return std::size_t{team - 1};
}

// Charges the team's selected weapon once for a pending shot. The pending flag is cleared even
// when no weapon is present to charge, so calling this twice in a row charges at most once.
void consume_pending_ammo(EngineInventory& inventory, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "pending ammunition actor slot");
  std::uint8_t& pending = inventory.actor_controls[slot].shooting.ammo_pending;
  if (pending == 0) return;
  const std::size_t team = slot / inventory_detail::kTeamSlots;
  const std::size_t selected = inventory.team_weapon[team];
  if (selected < kInventoryWeapons && inventory.weapons[selected].present != 0) {
    ZK_CHECK(inventory.weapons[selected].weapon_index < kInventoryWeapons, "checked ammunition column");
    (void)charge_selected_weapon(inventory, team);
  }
  pending = 0;
}

// Needs no transaction because the check only reads, and control is the only pointer of the
// context it follows, so the other records may be absent.
std::expected<UtilitySelection, TextError> check_utility_selection(const InventoryContext& context) {
  ZK_CHECK(context.control != nullptr, "inventory context holds its records");
  return inventory_detail::check_selection(context);
}

std::expected<void, TextError> enter_utility_mode(InventoryContext& context, MovementMode mode) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::enter_mode(context, mode); });
}

std::expected<void, TextError> return_actor_to_idle(InventoryContext& context) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::to_idle(context); });
}

std::expected<void, TextError> clear_pending_shot(InventoryContext& context) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::clear_shot(context); });
}

std::expected<void, TextError> release_utility_selection(InventoryContext& context) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::release_selection(context); });
}

std::expected<void, TextError> retire_inventory_actor(InventoryContext& context) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::retire(context); });
}

std::expected<void, TextError> finish_utility_action(InventoryContext& context, UtilityAction which) {
  return inventory_detail::transaction(context,
                                       [&] { return inventory_detail::finish_utility(context, which); });
}

std::expected<void, TextError> settle_utility_actor(InventoryContext& context) {
  return inventory_detail::transaction(context, [&] { return inventory_detail::settle_utility(context); });
}

// Runs one movement step on a copy of the slot and writes it back only on success, so a failed
// step leaves the table's slot unchanged. An empty slot is refused before anything is copied.
std::expected<void, MovementSessionError> advance_slot_movement(ActorTable& actors, std::uint64_t slot,
                                                                const sim::MoverCollisionView& view,
                                                                MovementMode mode) {
  ZK_CHECK(actors.slots != nullptr, "actor table holds its slots");
  SlotTable& slots = *actors.slots;
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  sim::MatchActorSlot copy = slots[slot];
  sim::MovementRecord record = copy.movement;
  sim::MovementContext context;
  // The context points at the local copy, so the step must finish before this function returns and
  // the context must not be kept.
  context.slot = &copy;
  context.view = view;
  context.capture(record);
  ZK_TRY_WITH(sim::advance_prepared_movement(context, record, mode),
              [slot](const sim::PreparedServiceError& e) {
                return MovementSessionError::actor_slot(slot, sim::PreparedMovementError::walking_service(e));
              });
  // The separate movement record replaces the copy's own, so movement values written through
  // context.slot during the step are dropped, while changes to the other parts of the copy are
  // kept.
  copy.movement = record;
  slots.edit(slot) = copy;
  return {};
}

}  // namespace zk::engine
