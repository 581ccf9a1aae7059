// The tumbet selection command and the skip and surrender commands.
#include "zk/engine/selection_commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/turn_start.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {
namespace {

// Slots are laid out in blocks of eight per team, with members counted from 1. Slot 10 is team
// index 10 / 8 = 1, hence team 2, and member 10 % 8 + 1 = 3.
constexpr std::uint64_t sc_team_slots = 8;

MovementSessionError sc_invalid(std::string_view label) {
  return MovementSessionError::invalid(label);
}

bool sc_phase_is(const sim::TurnRecord& turn, std::uint8_t a, std::uint8_t b) {
  const auto phase = static_cast<std::uint8_t>(turn.phase);
  return phase == a || phase == b;
}

// Appends index entry 1076 for the slot when the team's selection pause still runs: the pause
// ends and the controller is no longer blocked.
std::expected<void, MovementSessionError> sc_end_selection_pause(CommandWorld& world, std::uint64_t slot) {
  SelectionPause& pause = world.turn_words->selection;
  const std::uint64_t team = slot / sc_team_slots;
  if (pause.a8[team] == 0) return {};
  pause.a8[team] = 0;
  // The entry names the slot, not the team. The controller is unblocked only once the entry is in
  // the journal; a full budget returns an error with the block still set.
  if (!append_journal_entry(*world.journal, JournalIndexEntry{slot, kSelectionPauseEndsEntry, {0, 0, 0}},
                            kDetachedRequestBudgetText)) {
    return std::unexpected(sc_invalid(kDetachedRequestBudgetText));
  }
  pause.controller_blocked = 0;
  return {};
}

// The inventory actions' context for the current actor `slot`.
InventoryContext sc_inventory_context(CommandWorld& world, std::uint64_t slot, std::uint8_t& changed) {
  // Starts from the shared base context and points it at the records of this world, so an
  // inventory action works on the live state.
  InventoryContext c = world.inventory_base;
  c.actors = world.actors;
  c.control = world.inventory;
  c.turn = world.turn;
  c.turn_words = world.turn_words;
  c.journal = world.journal;
  // The context keeps the address of the caller's byte, so that byte has to outlive the context.
  // Callers read it after the action to see whether something was committed.
  c.changed = &changed;
  c.slot = slot;
  return c;
}

// The member `select_next_tumbet` moves to, or nothing when the command is ignored.
std::expected<std::optional<std::uint64_t>, MovementSessionError> sc_choose_tumbet(const CommandWorld& world,
                                                                                   bool from_cpu) {
  const sim::TurnRecord& turn = *world.turn;
  const SlotTable& slots = *world.actors->slots;
  const auto t = static_cast<std::uint8_t>(turn.owner_team - 1);  // team 0 gives 255: no team
  const std::uint32_t m = turn.owner_member;
  if (from_cpu) {
    // The team range is tested before the active tumbet is read, as t can be 255 here. A CPU
    // command is accepted in phases 1 and 2, a manual one further down in phase 1 only.
    if (turn.owner_present != 1 || !sc_phase_is(turn, 1, 2) || t >= sim::kRosterTeams ||
        world.inventory->active_tumbet[t] != m) {
      return std::nullopt;
    }
    const std::uint32_t n = world.members[t];
    if (n < 1 || n > sim::kTeamMembers || m > n)
      return std::unexpected(sc_invalid(kManualPhysicalTumbetLabel));
    std::uint32_t member = m;
    for (std::uint32_t tried = 0; tried < n; ++tried) {
      // Walks the members in a ring, starting after the current one. With n = 4 and m = 3 the
      // order is 4, 1, 2, 3, so the current member comes last and is chosen again when it is the
      // only one alive.
      member = member >= n ? 1 : member + 1;
      const std::uint64_t slot = std::uint64_t{t} * sc_team_slots + (member - 1);
      if (command_actor_alive(slots[slot])) return slot;
    }
    return std::nullopt;
  }
  // A manual command that fails one of these tests is ignored without an error, as are the locks
  // and the selection mode below. The range tests also guard the subtraction and the slot index
  // that follow.
  if (turn.owner_present != 1 || m < 1 || m > sim::kTeamMembers || t >= sim::kRosterTeams ||
      static_cast<std::uint8_t>(turn.phase) != 1) {
    return std::nullopt;
  }
  const std::uint64_t current = std::uint64_t{t} * sc_team_slots + (m - 1);
  if (!command_actor_alive(slots[current]) || world.selection_mode != 2 ||
      (world.manual_selection_locked & 1) != 0 || world.records->manual_lock[current] != 0) {
    return std::nullopt;
  }
  const std::optional<ManualSelection> next =
      ZK_TRY(manual_selection_tumbet(m, world.members[t], slots.slots(), t));
  if (!next) return std::nullopt;
  return next->slot;
}

// Step 3: the switch from `old_slot` to `slot`.
std::expected<void, MovementSessionError> sc_switch_tumbet(CommandWorld& world,
                                                           TickCommandConsumers& consumers,
                                                           std::uint64_t old_slot, std::uint64_t slot,
                                                           bool from_cpu) {
  std::uint8_t changed = 0;
  {
    InventoryContext c = sc_inventory_context(world, old_slot, changed);
    // The old actor is retired first, while the turn record still names it as the owner's member.
    // The context also gives the action access to the turn, which is why the phase and owner are
    // tested again afterwards.
    ZK_TRY(convert_visit_result(*world.failure_detail, retire_inventory_actor(c), kManualActor416Label));
  }
  // A retirement that committed a shot of the command's actor is a weapon that acted.
  if (changed != 0) *world.weapon_acted = true;

  sim::TurnRecord& turn = *world.turn;
  const bool phase_ok = from_cpu ? sc_phase_is(turn, 1, 2) : static_cast<std::uint8_t>(turn.phase) == 1;
  if (!phase_ok || turn.owner_present != 1 || turn.owner_team < 1 || turn.owner_team > sim::kRosterTeams) {
    return std::unexpected(sc_invalid(kManualActiveTeamLabel));
  }
  // The member number is rebuilt from the slot, while the team stays the turn's owner team. For
  // slot 10 the member is 3, and with owner team 2 it is stored in current_member[1].
  const auto member = static_cast<std::uint8_t>(slot % sc_team_slots + 1);
  turn.owner_present = 1;
  turn.owner_member = member;
  turn.current_member[turn.owner_team - 1] = member;

  TurnCycleRecords& records = *world.records;
  // The number of health receipts at this moment is stored with the entry, which fixes where the
  // switch falls among them.
  records.selection_list.push_back(SelectionListEntry{
      world.journal->health_receipts.size(), static_cast<std::uint32_t>(slot / sc_team_slots + 1), member});

  SlotTable& slots = *world.actors->slots;
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  // The chosen slot gets both factors at one. Another slot whose first factor was 0 gets one and
  // 0, and a slot with a nonzero first factor keeps what it has.
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    SlotPresentation& clock = records.presentation[n];
    if (n == slot) {
      clock.first_factor = sim::kFixedOne.raw();
      clock.second_factor = sim::kFixedOne.raw();
    } else if (clock.first_factor == 0) {
      clock.first_factor = sim::kFixedOne.raw();
      clock.second_factor = 0;
    }
  }

  const sim::MatchActorSlot& s = slots[slot];
  // Both points of the focus are set to the same position, that of the chosen actor.
  records.camera_focus = CameraFocus{s.movement.x, s.movement.y, s.movement.x, s.movement.y};
  ActorControls& controls = world.inventory->actor_controls[slot];
  controls.exit.exit_count = 0;
  controls.exit.exit_limit = 0;
  controls.exit.exit_flag = 1;
  InventorySlotWords& words = world.inventory->slot_words[slot];
  words.controlled = 1;
  words.rope_release = 0;

  const std::uint32_t team = s.movement.team;
  const std::uint32_t tumbet = s.movement.member;
  // Team and member are taken from the actor's own record here, not from the slot number, so the
  // team has to be checked before it serves as an index.
  if (team < 1 || team > sim::kRosterTeams) return std::unexpected(sc_invalid(kInventoryActiveTeamLabel));
  if (tumbet > sim::kTeamMembers) return std::unexpected(sc_invalid(kInventoryActiveTumbetLabel));
  // Later commands depend on this word: the CPU choice and the skip action both compare it with
  // the turn's owner member and do nothing for a tumbet that does not match.
  world.inventory->active_tumbet[team - 1] = tumbet;

  // A single draw serves both the announcement and the journal's turn record, which must carry the
  // same byte. Only the low eight bits are used, so 0x1234 becomes 0x34. A second draw would also
  // shift the values later users of this generator receive.
  const std::uint32_t value = world.random->play.draw();
  ZK_TRY(announce_turn_activation(*world.hud, *world.captions, world.teams, *world.fuses, slot, team,
                                  static_cast<std::uint8_t>(value), *world.announcements));

  records.presentation[slot].idle_counter = 0;
  SlotTurnWords& turn_words = records.slots[slot];
  turn_words.activated = 1;
  turn_words.activation_present = 1;
  turn_words.activation_clock = world.match_clock;
  // The stamp the inventory's turn-end action counts the tumbet's active seconds from, as a turn
  // start gives it: without it the next switch or the turn end could not retire this tumbet.
  world.inventory->activated[slot] = ActivityStamp{1, world.match_clock};
  records.journal_turn = JournalTurnRecord{static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(tumbet),
                                           static_cast<std::uint8_t>(value)};

  const CueRequest sound{kSelectionSound, kSelectionCueKind, sim::kFixedOne.raw(), sim::kFixedOne.raw(), 0};
  ZK_TRY(push_committed_request(*world.journal, slot, static_cast<std::uint32_t>(slot / sc_team_slots + 1),
                                cue_payload(sound), kSelectionRequestKind));
  ZK_TRY(consumers.weapon_selection_state(world, slot));
  // Read after the weapon selection consumer has run, so the test sees the selection as that call
  // left it. The team's action word is cleared only when a selection is present.
  if (world.inventory->actor_controls[slot].selection_present != 0) {
    records.team_action_word[slot / sc_team_slots] = 0;
  }
  // The final flush comes after the sound request and the consumer's work, so requests from both
  // are in the journal by then.
  return flush_actor_requests(*world.journal, *world.actors);
}

// Tells whether the selected weapon is the skip or the surrender utility itself. No selection, or
// an index beyond the weapon table, counts as not held, and the index test keeps the lookup within
// the table.
bool sc_utility_held(const CommandWorld& world, std::uint64_t slot) {
  const ActorControls& controls = world.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) return false;
  const std::uint32_t id = world.weapons[controls.selected_weapon].id;
  return id == kSkipGoWeapon || id == kSurrenderWeapon;
}

}  // namespace

std::expected<void, MovementSessionError> select_next_tumbet(CommandWorld& world,
                                                             TickCommandConsumers& consumers,
                                                             std::uint64_t slot, bool from_cpu) {
  ZK_CHECK(world.actors != nullptr && world.turn != nullptr && world.records != nullptr,
           "command world holds its records");
  const std::optional<std::uint64_t> chosen = ZK_TRY(sc_choose_tumbet(world, from_cpu));
  // An ignored command ends here as a success, before the first write, so it does not count as
  // input taken.
  if (!chosen) return {};
  const std::uint64_t next = *chosen;

  world.records->input_taken = 1;
  const SlotTable& slots = *world.actors->slots;
  if (!slot_holds_actor(slots, next)) return std::unexpected(actor_slot_error());
  world.records->selected_actor = SelectedActor{1, slots[next].movement.x, slots[next].movement.y};
  ZK_TRY(sc_end_selection_pause(world, slot));
  // Choosing the tumbet that already plays still marks the input, records the selected actor and
  // ends the pause, but skips the switch. Otherwise the tumbet would be retired and activated
  // again.
  if (next == slot) return {};
  return sc_switch_tumbet(world, consumers, slot, next, from_cpu);
}

// Handles both commands in one pass and tells the caller how to go on. Other tags pass through
// untouched, a refused surrender ends the command, and an accepted one continues as a skip, so it
// shares the retirement in step 3.
std::expected<SkipHandling, MovementSessionError> handle_skip_and_surrender(CommandWorld& world,
                                                                            std::uint8_t tag,
                                                                            std::uint64_t slot, bool owner) {
  const bool surrender = tag == static_cast<std::uint8_t>(CommandTag::Surrender);
  const bool skip = tag == static_cast<std::uint8_t>(CommandTag::SkipTurn);
  if (!surrender && !skip) return SkipHandling::Continue;
  sim::TurnRecord& turn = *world.turn;
  EngineInventory& inventory = *world.inventory;
  const std::uint64_t team = slot / sc_team_slots;

  // 1. Surrender admission.
  bool first_surrender = false;
  std::uint32_t identity = 0;
  if (surrender) {
    if (!owner || !sc_phase_is(turn, 1, 2)) return SkipHandling::Ended;
    // Read before the flag is set below; afterwards a first surrender would look like a repeated
    // one and its reply would never be sent.
    first_surrender = inventory.surrendered[team] == 0;
    identity = (*world.actors->slots)[slot].movement.team;
    if (identity < 1 || identity > sim::kRosterTeams) return std::unexpected(sc_invalid(kUtilityTeamText));
    inventory.surrendered[identity - 1] = 1;
  }

  // Taken once, before the services and the retirement run, so that steps 2 and 3 decide on the
  // same answer.
  const bool utility_held = sc_utility_held(world, slot);
  InventoryServices& services = *world.inventory_base.services;

  // 2. The controller reply of a plain skip before the turn attacked.
  if ((turn.owner_present & 1) != 0 && skip && owner && turn.turn_start_flag == 0 && !utility_held) {
    ZK_TRY(convert_visit_result(
        *world.failure_detail, services.push_controller_reply(*world.journal, *world.actors, turn.owner_team),
        kNormalSkipReplyLabel));
  }

  // 3. The skip action of the playing tumbet.
  if (owner && !utility_held && (turn.owner_present & 1) != 0 && turn.owner_team >= 1 &&
      turn.owner_team <= sim::kRosterTeams && turn.owner_member >= 1 &&
      inventory.active_tumbet[turn.owner_team - 1] == turn.owner_member &&
      std::uint64_t{turn.owner_team - 1u} * sc_team_slots + (turn.owner_member - 1u) == slot) {
    // Reached only when the slot is the one the turn names: owner team 2 with member 3 gives 1 * 8
    // + 2 = 10. The range tests in the condition come before the active tumbet lookup and the
    // subtractions that rely on them.
    std::uint8_t changed = 0;
    InventoryContext c = sc_inventory_context(world, slot, changed);
    ZK_TRY(convert_visit_result(*world.failure_detail, retire_inventory_actor(c), kOrdinarySkipLabel));
    // A 0 count stays 0 (the one charge rule); the pending byte is cleared in every case.
    consume_pending_ammo(inventory, slot);
    inventory.team_weapon[team] = 0;
    // As in a switch, a retirement that committed something is reported as a weapon that acted.
    if (changed != 0) *world.weapon_acted = true;
  }

  // 4. The surrender reply, the first time only.
  if (first_surrender) {
    ZK_TRY(convert_visit_result(*world.failure_detail,
                                services.push_surrender_reply(*world.journal, *world.actors, identity),
                                kNormalSurrenderReplyLabel));
  }
  // The retirement and both replies are finished by now; a failure in one of them has already
  // returned its error instead of a handling value.
  return surrender ? SkipHandling::ContinueAsSkip : SkipHandling::Continue;
}

}  // namespace zk::engine
