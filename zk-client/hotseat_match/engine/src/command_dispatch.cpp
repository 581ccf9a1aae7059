// The tick command dispatch.
#include "zk/engine/command_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/selection_commands.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/turn_start.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {
namespace {

using sim::MovementMode;

// Slot / 8 is the zero-based team and slot % 8 + 1 the member number, so slot 10 is team 2, member
// 3 when both count from 1.
constexpr std::uint64_t cd_team_slots = 8;
// The value of mobility_tool_of_slot that step 10.3 reads as no tool to ask.
constexpr std::uint32_t cd_no_mobility_tool = 29;
constexpr std::uint32_t cd_nuclear_weapon = 47;

MovementSessionError cd_invalid(std::string_view label) {
  return MovementSessionError::invalid(label);
}

// The kind is cast without a check, so a switch over the tag needs its default branch for kinds it
// does not list.
CommandTag cd_tag(const MatchCommand& command) {
  return static_cast<CommandTag>(command.kind());
}

bool cd_phase_is(const sim::TurnRecord& turn, std::uint8_t a, std::uint8_t b) {
  const auto phase = static_cast<std::uint8_t>(turn.phase);
  return phase == a || phase == b;
}

bool cd_in(MovementMode mode, std::initializer_list<MovementMode> modes) {
  return std::ranges::find(modes, mode) != modes.end();
}

// The active slot of the turn, when a turn with a team and tumbet runs.
std::optional<std::uint64_t> cd_active_slot(const sim::TurnRecord& turn) {
  // Only the lowest bit of owner_present counts. Team and member start at 1, so a zero in either
  // means no active slot and must not reach the subtraction.
  if ((turn.owner_present & 1) == 0 || turn.owner_team < 1 || turn.owner_member < 1) return std::nullopt;
  return std::uint64_t{turn.owner_team - 1u} * cd_team_slots + (turn.owner_member - 1u);
}

// The descriptor of the slot's selection, when it has one inside the list.
const weapons::ConfiguredWeapon* cd_selected(const CommandWorld& world, std::uint64_t slot) {
  const ActorControls& controls = world.inventory->actor_controls[slot];
  // Having no selection and having an index past the list look the same to the caller. Code that
  // must treat the second as an error tests the controls itself, as cd_actor_input and
  // cd_selected_weapon do.
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) return nullptr;
  return &world.weapons[controls.selected_weapon];
}

// Whether a Fire for the selected weapon belongs to the weapon commands (their Fire route), so
// that every Fire only the control step can carry out (the charge of a launched weapon, the volley
// of a firearm, a melee strike on the ground, the Dudiv Adered's throw, a Holy Grenade thrown on
// foot) reaches it.
bool cd_fire_is_weapon_command(const CommandWorld& world, const weapons::ConfiguredWeapon& weapon,
                               const sim::MatchActorSlot& slot) {
  const MovementMode mode = slot.movement.mode;
  // Without a projectile record the team counts as having no remote bodies.
  const bool remote =
      world.projectiles != nullptr && team_has_remote_bodies(*world.projectiles, slot.movement.team);
  return weapon_fire_route(weapon, mode, remote) != WeaponFireRoute::kControls;
}

// The index entries since `from` hold a committed shot (code 1061) of the slot.
bool cd_shot_committed(const RequestJournal& journal, std::size_t from, std::uint64_t slot) {
  for (std::size_t n = from; n < journal.index.size(); ++n) {
    // The entity must match too, so a shot committed for another slot in the same span does not
    // mark this one.
    if (journal.index[n].kind == kShotCommittedEntry && journal.index[n].entity == slot) return true;
  }
  return false;
}

// Records the committed requests appended since `from` in the per-tick list of command requests.
void cd_record_requests(CommandWorld& world, std::size_t from) {
  for (std::size_t n = from; n < world.journal->actor_effects.size(); ++n) {
    // The list takes positions in actor_effects, not the requests themselves. If the journal held
    // 5 before the step and 7 after it, 5 and 6 are added.
    world.records->command_requests.push_back(n);
  }
}

std::expected<void, MovementSessionError> cd_append_entry(CommandWorld& world,
                                                          const JournalIndexEntry& entry) {
  if (!append_journal_entry(*world.journal, entry, kDetachedRequestBudgetText)) {
    return std::unexpected(cd_invalid(kDetachedRequestBudgetText));
  }
  return {};
}

void cd_add_to_camera(CommandWorld& world, const sim::MatchActorSlot& slot) {
  // The camera record is optional and is not among the pointers that dispatch_tick_commands
  // checks, so it is tested here.
  if (world.camera == nullptr) return;
  record_camera_region(*world.camera, world.team_count, world.camera_teams, slot, world.camera_bounds);
}

// The weapon menu's answer for the slot (step 3's form: every failure counts as no).
std::expected<bool, MovementSessionError> cd_menu_offers(CommandWorld& world, TickCommandConsumers& consumers,
                                                         std::uint64_t slot) {
  const weapons::ConfiguredWeapon* selected = cd_selected(world, slot);
  // The flag tells the consumer whether the id means anything, since 0 is also passed when nothing
  // is selected.
  const auto offered = consumers.next_menu_weapon(world, slot / cd_team_slots, selected != nullptr,
                                                  selected ? selected->id : 0);
  // The error goes back to the caller. Step 3 reads it as no offer, while step 5 hands it on and
  // so ends the dispatch.
  if (!offered) return std::unexpected(offered.error());
  return offered->has_value();
}

// Step 5: whether the command is an actor input.
std::expected<bool, MovementSessionError> cd_actor_input(CommandWorld& world, TickCommandConsumers& consumers,
                                                         const MatchCommand& command, std::uint64_t slot) {
  // These are two separate gates: some inputs need the slot to be controlled, while codes 1025 and
  // 1026 need its control record.
  const bool controlled = world.inventory->slot_words[slot].controlled != 0;
  const bool record = world.inventory->actor_controls[slot].control_record != 0;
  switch (cd_tag(command)) {
    case CommandTag::Control: {
      const std::uint32_t code = command_u32(command, 4);
      if (code == 1023 || code == 1024 || (code >= 1027 && code <= 1032)) return true;
      if (code == 1025 || code == 1026) return record;
      if (code >= 1038 && code <= 1041) return controlled;
      return false;
    }
    case CommandTag::SelectWeapon:
    case CommandTag::CycleFuse:
    case CommandTag::SetFuse:
    case CommandTag::SetCount:
    case CommandTag::SetBounce:
      return controlled;
    case CommandTag::SelectNextWeapon: {
      if (!controlled) return false;
      const ActorControls& controls = world.inventory->actor_controls[slot];
      // cd_selected would turn an index past the list into "nothing selected", so it is caught
      // here before the menu is asked.
      if (controls.selection_present != 0 && controls.selected_weapon >= world.weapons.size()) {
        return std::unexpected(cd_invalid(kWeaponSelectionLabel));
      }
      return cd_menu_offers(world, consumers, slot);
    }
    case CommandTag::Aim:
      // An Aim with both bytes zero is no input, so it does not reset the idle counter.
      return controlled && (command.bytes[1] != 0 || command.bytes[2] != 0);
    case CommandTag::Fire:
    case CommandTag::FireRelease:
      return true;
    default:
      return false;
  }
}

// Whether an actor input moves the actor into the camera regions.
bool cd_input_moves_camera(const CommandWorld& world, const MatchCommand& command, std::uint64_t slot) {
  // This set is narrower than that of cd_actor_input: codes 1031 and 1032, Fire and the weapon
  // settings are inputs but do not add the actor to a region.
  if (cd_tag(command) == CommandTag::Aim) return command.bytes[1] != 0 || command.bytes[2] != 0;
  if (cd_tag(command) != CommandTag::Control) return false;
  const std::uint32_t code = command_u32(command, 4);
  if (code == 1023 || code == 1024 || (code >= 1027 && code <= 1030)) return true;
  return (code == 1025 || code == 1026) && world.inventory->actor_controls[slot].control_record != 0;
}

// Steps 3 to 5, for the turn owner.
std::expected<void, MovementSessionError> cd_owner_bookkeeping(CommandWorld& world,
                                                               TickCommandConsumers& consumers,
                                                               const MatchCommand& command,
                                                               std::uint64_t slot,
                                                               const sim::MatchActorSlot& copy) {
  const sim::TurnRecord& turn = *world.turn;
  const CommandTag tag = cd_tag(command);
  const std::uint64_t team = slot / cd_team_slots;

  // 3. The turn's first weapon action.
  if (cd_phase_is(turn, 1, 2)) {
    // A direct selection counts at once. SelectNextWeapon counts only if the menu has a weapon to
    // offer, and a failing menu leaves the records of this step untouched.
    bool first = tag == CommandTag::SelectWeapon;
    if (tag == CommandTag::SelectNextWeapon) {
      const auto offered = cd_menu_offers(world, consumers, slot);
      first = offered.has_value() && *offered;
    }
    if (first) {
      world.records->input_taken = 1;
      const std::uint32_t identity = copy.movement.team;
      // The index comes from the team in the movement record, not from the slot, so it needs its
      // own range check.
      if (identity >= 1 && identity <= sim::kRosterTeams) world.records->team_action_word[identity - 1] = 0;
    }
  }

  // 4. The team-mark release.
  TeamMark& mark = world.records->team_mark;
  // mark.team counts from 1 and team from 0. The mark is released only by a Fire of the team it is
  // open for, and only while that team has an active tumbet.
  if (tag == CommandTag::Fire && world.inventory->active_tumbet[team] != 0 && mark.open != 0 &&
      mark.team == team + 1) {
    mark.marks[team] = 0;
  }

  // 5. The actor input.
  if (!ZK_TRY(cd_actor_input(world, consumers, command, slot))) return {};
  // A command that is no actor input has already returned with success, so it leaves these
  // counters running and still goes on to the later steps.
  world.records->presentation[slot].first_factor = 0;
  world.records->presentation[slot].second_factor = 0;
  world.records->presentation[slot].idle_counter = 0;
  if (!acknowledge_physical_identity(*world.journal,
                                     PhysicalIdentity::actor(static_cast<std::uint8_t>(slot)))) {
    return std::unexpected(cd_invalid(kInputPrefixRankLabel));
  }
  // The region gets the position and motion from the copy made before the command had any effect.
  if (cd_phase_is(turn, 1, 2) && cd_input_moves_camera(world, command, slot)) cd_add_to_camera(world, copy);
  return {};
}

// Step 7: the controller input of the turn owner.
std::expected<void, MovementSessionError> cd_controller_input(CommandWorld& world,
                                                              TickCommandConsumers& consumers,
                                                              const MatchCommand& command,
                                                              std::uint64_t slot) {
  // Nothing here tests the owner; the consumer's answer alone decides whether the rest of this
  // step runs.
  if (!consumers.controller_input_counts(world, slot, command)) return {};
  const std::uint64_t team = slot / cd_team_slots;
  ZK_TRY(
      cd_append_entry(world, JournalIndexEntry{slot,
                                               kControllerInputEntry,
                                               {static_cast<std::uint32_t>(team + 1),
                                                static_cast<std::uint32_t>(slot % cd_team_slots + 1), 0}}));
  SelectionPause& pause = world.turn_words->selection;
  // Clearing the word first makes the end of the pause a single event: the next input finds 0 and
  // adds no second entry. The block is lifted only after that entry was appended.
  if (pause.a8[team] != 0) {
    pause.a8[team] = 0;
    ZK_TRY(cd_append_entry(world, JournalIndexEntry{slot, kSelectionPauseEndsEntry, {0, 0, 0}}));
    pause.controller_blocked = 0;
  }
  // A hold that is still running is not restarted, so steady input does not keep extending it.
  if (world.records->hud_hold_ticks == 0) world.records->hud_hold_ticks = kControllerInputHudHold;
  return {};
}

// Taken ends the dispatch of the command, so steps 11 to 13 do not run for it. NotTaken passes it
// on to the next consumer.
enum class cd_outcome : std::uint8_t { Taken, NotTaken };

// Step 10.1: a Fire on the rope with a placed explosive (the caller checked the mode and profile).
std::expected<void, MovementSessionError> cd_placed_on_rope(CommandWorld& world,
                                                            TickCommandConsumers& consumers,
                                                            std::uint64_t slot, bool owner) {
  // Only phase 1 will do here, while most steps also accept phase 2. Returning early is a success,
  // and the caller still treats the Fire as taken.
  if (!owner || static_cast<std::uint8_t>(world.turn->phase) != 1 ||
      !team_has_selected_ammunition(*world.inventory, slot / cd_team_slots)) {
    return {};
  }
  // The two sizes mark where the journal stood, so that afterwards only what the deployment
  // appended is recorded and searched for a shot.
  const std::size_t requests = world.journal->actor_effects.size();
  const std::size_t entries = world.journal->index.size();
  ZK_TRY(convert_visit_result(*world.failure_detail, consumers.deploy_placed_explosive(world, slot),
                              kPlacedAttachedInputLabel));
  cd_record_requests(world, requests);
  // A request alone does not count as acting with the weapon; a committed shot of this slot has to
  // be in the journal.
  if (cd_shot_committed(*world.journal, entries, slot)) *world.weapon_acted = true;
  // The copy is refreshed after the deployment, and a failed deployment returns before reaching
  // it.
  if (!consumers.refresh_terrain_copy(world)) return std::unexpected(cd_invalid(kPlacedAttachedTerrainLabel));
  return {};
}

// Step 10.2: the ninja rope.
std::expected<cd_outcome, MovementSessionError> cd_rope(CommandWorld& world, TickCommandConsumers& consumers,
                                                        const MatchCommand& command, std::uint64_t slot,
                                                        const sim::MatchActorSlot& copy,
                                                        const weapons::ConfiguredWeapon& weapon, bool owner) {
  const MovementMode mode = copy.movement.mode;
  const std::uint32_t rope_word = static_cast<std::uint32_t>(weapon.rope.present);
  // The pose alone is enough. An actor in one of these two poses gets here even if the weapon now
  // selected has no rope.
  if (!owner || !(mode == MovementMode::kHeldPose || mode == MovementMode::kMobilityPose || rope_word != 0)) {
    return cd_outcome::NotTaken;
  }
  const sim::TurnRecord& turn = *world.turn;
  // The turn is read again because consumers have run since step 2, so a change of the active slot
  // counts here. The test for being alive still uses the copy from step 1.
  if (cd_active_slot(turn) != slot || !cd_phase_is(turn, 1, 2) || !command_actor_alive(copy)) {
    return cd_outcome::NotTaken;
  }
  const std::size_t requests = world.journal->actor_effects.size();
  const std::size_t entries = world.journal->index.size();
  // A failed flush is stored in the failure detail under the rope input's label, like a failure of
  // the rope step itself.
  auto flush = [&]() -> std::expected<void, MovementSessionError> {
    if (auto r = flush_actor_requests(*world.journal, *world.actors); !r) {
      return std::unexpected(
          store_visit_failure(*world.failure_detail, session_text(r.error()), kRopeNormalInputLabel));
    }
    return {};
  };
  // The flush runs on both sides of the rope step, so requests left by earlier work are handled
  // before it. The second one comes before the test of taken, so an input the rope declines is
  // flushed as well.
  ZK_TRY(flush());
  const TickCommandConsumers::RopeInput input{mode, weapon.id, rope_word,
                                              static_cast<std::uint8_t>(turn.phase) == 1,
                                              world.inventory->actor_controls[slot].selected_weapon};
  const bool taken = ZK_TRY(convert_visit_result(
      *world.failure_detail, consumers.step_rope_input(world, command, slot, input), kRopeNormalInputLabel));
  ZK_TRY(flush());
  if (!taken) return cd_outcome::NotTaken;
  // Requests are listed, and the weapon marked as having acted, only for an input the rope took.
  cd_record_requests(world, requests);
  if (cd_shot_committed(*world.journal, entries, slot)) *world.weapon_acted = true;
  return cd_outcome::Taken;
}

// Step 10: the consumers of the selected weapon.
std::expected<cd_outcome, MovementSessionError> cd_selected_weapon(
    CommandWorld& world, TickCommandConsumers& consumers, const MatchCommand& command, std::uint64_t slot,
    const sim::MatchActorSlot& copy, bool owner) {
  const ActorControls& controls = world.inventory->actor_controls[slot];
  // Without a selection the whole of step 10 is passed over and the command goes on to the terrain
  // check. An index past the list is an error instead.
  if (controls.selection_present == 0) return cd_outcome::NotTaken;
  if (controls.selected_weapon >= world.weapons.size())
    return std::unexpected(cd_invalid(kWeaponSelectionLabel));
  const weapons::ConfiguredWeapon& weapon = world.weapons[controls.selected_weapon];
  const MovementMode mode = copy.movement.mode;
  const bool fire = cd_tag(command) == CommandTag::Fire;

  // 10.1 Placed explosives on the rope.
  if (fire && weapon.has_placed() &&
      cd_in(mode,
            {MovementMode::kMobilityPose, MovementMode::kMobilityPoseAlternate, MovementMode::kParachute})) {
    // The Fire is used up even if the helper deployed nothing, for example outside phase 1, so
    // neither the rope nor the control step sees it.
    ZK_TRY(cd_placed_on_rope(world, consumers, slot, owner));
    return cd_outcome::Taken;
  }
  // 10.2 The ninja rope.
  if (ZK_TRY(cd_rope(world, consumers, command, slot, copy, weapon, owner)) == cd_outcome::Taken) {
    return cd_outcome::Taken;
  }
  // 10.3 Installed mobility tools.
  if (owner) {
    const std::uint32_t tool = mobility_tool_of_slot(*world.inventory, world.weapons, slot, mode);
    // The consumer is asked only when there is a tool, and it may still decline, which leaves the
    // command to the weapon commands.
    if (tool != cd_no_mobility_tool && ZK_TRY(consumers.mobility_tool_input(world, command, slot, copy))) {
      return cd_outcome::Taken;
    }
  }
  // 10.4 Weapon commands; a Fire that only the control step can carry out passes them by.
  if (fire && !cd_fire_is_weapon_command(world, weapon, copy)) return cd_outcome::NotTaken;
  // Commands from actors that do not own the turn get here too. The consumer receives the owner
  // flag and has to tell them apart.
  if (ZK_TRY(consumers.apply_weapon_command(world, command, copy, slot, owner))) return cd_outcome::Taken;
  return cd_outcome::NotTaken;
}

// Step 11.1 to 11.8: a computer target. Ok: go on to step 13.
std::expected<void, MovementSessionError> cd_cpu_target(CommandWorld& world, TickCommandConsumers& consumers,
                                                        const MatchCommand& command, std::uint64_t slot,
                                                        std::size_t position,
                                                        std::uint64_t cpu_command_count) {
  // The live slot is read instead of the copy, because the consumers of steps 3 to 10 may have
  // changed or emptied it.
  const SlotTable& slots = *world.actors->slots;
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  const sim::MatchActorSlot& s = slots[slot];
  const sim::TurnRecord& turn = *world.turn;
  // A target for an actor that cannot act now is dropped without an error.
  if (!cd_phase_is(turn, 1, 2) || cd_active_slot(turn) != slot || !command_actor_alive(s)) return {};
  // Computer commands come first in the list. With a count of 3, positions 0 to 2 may carry such a
  // target, and one at position 3 is an error.
  if (position >= cpu_command_count) return std::unexpected(cd_invalid(kCpuTargetOriginLabel));
  (void)consumers.controller_input_counts(world, slot, command);
  // The command names its actor again by team and member. A mismatch, a busy actor or an
  // uncontrolled slot drops the target quietly, before the fourth word is looked at.
  if (command_u32(command, 4) != s.movement.team || command_u32(command, 8) != s.movement.member ||
      weapon_actor_busy(s) || world.inventory->slot_words[slot].controlled == 0) {
    return {};
  }
  if (command_u32(command, 20) != 0) return std::unexpected(cd_invalid(kCpuFourthWordLabel));
  if (slot < world.strike_aims.size()) {
    // The low half is x and the high half y, each moved into the upper 16 bits of its coordinate.
    // 0x00640032 gives x = 50 * 65536 = 3276800 and y = 100 * 65536 = 6553600. Halves from 0x8000
    // up become negative.
    const std::uint32_t packed = command_u32(command, 12);
    StrikeAim& aim = world.strike_aims[slot];
    aim.target_present = 1;
    aim.target_x = static_cast<std::int32_t>((packed & 0xFFFFu) << 16);
    aim.target_y = static_cast<std::int32_t>((packed >> 16) << 16);
    aim.direction = static_cast<std::int32_t>(command_u32(command, 16));
  }
  // The actor is added to the camera even when its slot has no entry in strike_aims and no aim was
  // stored.
  cd_add_to_camera(world, s);
  return {};
}

// Step 12: the control step, with the caption it reports.
std::expected<void, MovementSessionError> cd_control_step(CommandWorld& world,
                                                          TickCommandConsumers& consumers,
                                                          const MatchCommand& command, std::uint64_t slot,
                                                          bool from_cpu) {
  const ControlCaption caption = ZK_TRY(consumers.apply_control_input(world, command, slot, from_cpu));
  // A caption of kind 2 leaves neither a HUD entry nor a controller event.
  if (caption.kind == 2) return {};
  RootHud& hud = *world.hud;
  // An override text that starts with '!' moves the write position back to the read position. This
  // must come before the test for a full ring and before the entry reads team_word at the write
  // position.
  if (world.caption_override && !world.caption_override->empty() && world.caption_override->front() == '!') {
    hud.timer = 0;
    hud.write = hud.read;
  }
  // A full ring costs only the HUD entry; the controller event after it is still recorded.
  if (!hud.ring_full()) {
    RootHudEntry entry;
    entry.tag = kRootHudCaptionTag;
    entry.team_word = hud.entries[hud.write].team_word;  // left as it was
    entry.team = static_cast<std::uint32_t>(slot / cd_team_slots + 1);
    FuseSettings record;
    record.words[0] = caption.kind;
    // The kind takes the first word, so the caption's own words move up by one.
    std::copy(caption.record.begin(), caption.record.end(), record.words.begin() + 1);
    entry.fuse = record;
    entry.caption_word = kDispatchCaptionWord;
    (void)push_root_hud_entry(hud, entry);
  }
  // The event stores the team from 0, while the HUD entry stores it from 1: slot 10 gives 1 here
  // and 2 there.
  world.records->controller_events.push_back(
      ControllerEvent{slot / cd_team_slots, caption.kind, caption.record});
  return {};
}

// Step 13: world targets and the rope's aim.
std::expected<void, MovementSessionError> cd_targets_and_rope_aim(CommandWorld& world,
                                                                  TickCommandConsumers& consumers,
                                                                  const MatchCommand& command,
                                                                  std::uint64_t slot, bool owner) {
  const SlotTable& slots = *world.actors->slots;
  const CommandTag tag = cd_tag(command);
  if (tag == CommandTag::WorldTarget) {
    if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
    const sim::MatchActorSlot& s = slots[slot];
    const auto x = static_cast<std::int32_t>(command_u32(command, 4));
    const auto y = static_cast<std::int32_t>(command_u32(command, 8));
    // The control step has run by now, so the target is compared with the aim that stands after
    // it. Both full 32-bit coordinates must be equal.
    const bool targeted = slot < world.strike_aims.size() && world.strike_aims[slot].target_present != 0 &&
                          world.strike_aims[slot].target_x == x && world.strike_aims[slot].target_y == y;
    if (owner && cd_selected(world, slot) != nullptr && targeted && !weapon_actor_busy(s) &&
        world.inventory->slot_words[slot].controlled != 0 && s.movement.member == slot % cd_team_slots + 1) {
      cd_add_to_camera(world, s);
    }
  }
  // The remainder concerns only a weapon selection by the owner, and only while
  // synchronous_mobility is exactly 1.
  if (world.records->synchronous_mobility != 1 || !owner ||
      (tag != CommandTag::SelectWeapon && tag != CommandTag::SelectNextWeapon)) {
    return {};
  }
  // The selection is looked up afresh, so a change made by the earlier steps is already in effect.
  const weapons::ConfiguredWeapon* weapon = cd_selected(world, slot);
  if (weapon == nullptr) return {};
  // The exit word becomes the weapon's id while the team has ammunition for it and 0 otherwise.
  // Terrain tools and the nuclear weapon leave the previous word standing.
  if (!weapon->has_terrain_tool() && weapon->id != cd_nuclear_weapon) {
    const bool ammunition = team_has_selected_ammunition(*world.inventory, slot / cd_team_slots);
    world.inventory->actor_controls[slot].exit.exit_word = ammunition ? weapon->id : 0;
  }
  // The sprites are bound only for an actor that is aiming at this moment; in any other mode the
  // selection ends without this call.
  if (weapon->rope.present != 0 && slot_holds_actor(slots, slot) &&
      slots[slot].movement.mode == MovementMode::kAiming) {
    ZK_TRY(convert_visit_result(*world.failure_detail,
                                consumers.bind_rope_movement_sprites(world, slot, weapon->id),
                                kRopeSelectedAimLabel));
  }
  return {};
}

// One command of the list.
std::expected<void, MovementSessionError> cd_dispatch_one(CommandWorld& world,
                                                          TickCommandConsumers& consumers,
                                                          const MatchCommand& received, std::size_t position,
                                                          std::uint64_t cpu_command_count) {
  // 1. The slot.
  const std::uint64_t slot = received.slot();
  if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(actor_slot_error());
  // This is a full copy, so steps 2 to 10 judge the actor as it was before the command even if a
  // consumer changes the table. Steps 11 and 13 go back to the live slot.
  const sim::MatchActorSlot copy = (*world.actors->slots)[slot];
  MatchCommand command = received;
  // The alias is folded into Aim on the local copy, so the later steps need to test for one tag
  // only.
  if (cd_tag(command) == CommandTag::AimAlias) command.bytes[0] = static_cast<std::uint8_t>(CommandTag::Aim);
  const bool from_cpu = position < cpu_command_count;

  // 2. The owner.
  const bool owner = cd_active_slot(*world.turn) == slot && command_actor_alive(copy);
  // From any other actor this command ends here with success, before the controller input step
  // could write an entry for it.
  if (cd_tag(command) == CommandTag::SelectNextTumbet && !owner) return {};
  if (owner) {
    ZK_TRY(cd_owner_bookkeeping(world, consumers, command, slot, copy));
    // 6. Tumbet selection.
    if (cd_tag(command) == CommandTag::SelectNextTumbet) {
      // Returning here means that a tumbet selection skips the controller input of step 7 and
      // everything after it.
      return select_next_tumbet(world, consumers, slot, from_cpu);
    }
  }

  // 7. Controller input.
  ZK_TRY(cd_controller_input(world, consumers, command, slot));

  // 8. Skip and surrender.
  switch (ZK_TRY(handle_skip_and_surrender(world, command.kind(), slot, owner))) {
    case SkipHandling::Ended:
      return {};
    case SkipHandling::ContinueAsSkip:
      // The new command replaces the received one with its payload, so steps 9 to 13 see a plain
      // skip. The owner flag from step 2 is kept.
      command = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::SkipTurn), slot);
      break;
    case SkipHandling::Continue:
      break;
  }

  // 9. Animals.
  if (owner && ZK_TRY(consumers.animal_owner_input(world, command, slot))) return {};

  // 10. The selected weapon.
  if (ZK_TRY(cd_selected_weapon(world, consumers, command, slot, copy, owner)) == cd_outcome::Taken)
    return {};

  // 11. Terrain check and computer targets.
  if (world.staged_terrain_length && *world.staged_terrain_length != world.terrain_length) {
    // The lengths are compared only when a terrain is staged. Commands taken by an earlier step do
    // not get this far and so are not held to it.
    return std::unexpected(cd_invalid(kCommandCollisionLabel));
  }
  if (cd_tag(command) == CommandTag::CpuTarget) {
    ZK_TRY(cd_cpu_target(world, consumers, command, slot, position, cpu_command_count));
  } else {
    // 12. The control step.
    ZK_TRY(cd_control_step(world, consumers, command, slot, from_cpu));
  }
  // 13. World targets and the rope's aim.
  return cd_targets_and_rope_aim(world, consumers, command, slot, owner);
}

}  // namespace

// The lowest byte comes first: FF 03 00 00 reads as 0x3FF = 1023. Bytes past the end of the
// command count as zero, so an offset near the end gives a shortened value, not a read outside the
// array.
std::uint32_t command_u32(const MatchCommand& command, std::size_t byte) noexcept {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && byte + i < kMatchCommandBytes; ++i) {
    v |= static_cast<std::uint32_t>(command.bytes[byte + i]) << (8 * i);
  }
  return v;
}

// The low word sits at the given byte and the high word four bytes later, with the same zero fill
// past the end.
std::uint64_t command_u64(const MatchCommand& command, std::size_t byte) noexcept {
  return static_cast<std::uint64_t>(command_u32(command, byte)) |
         (static_cast<std::uint64_t>(command_u32(command, byte + 4)) << 32);
}

// A slot whose health is not bound counts as not alive, whatever its record says. Together with
// the active slot this defines the owner in step 2.
bool command_actor_alive(const sim::MatchActorSlot& slot) noexcept {
  return slot.occupied() && slot.health.bound == 1 && slot.health.record.health >= 1;
}

// Commands run strictly in list order, each on the world the previous one left. The first error
// ends the loop, and what earlier commands did is not undone here.
std::expected<void, MovementSessionError> dispatch_tick_commands(CommandWorld& world,
                                                                 std::span<const MatchCommand> commands,
                                                                 std::uint64_t cpu_command_count,
                                                                 TickCommandConsumers& consumers) {
  // An empty list returns before the check, so a tick without commands does not need a filled
  // world.
  if (commands.empty()) return {};
  // The camera and the projectiles are left out on purpose of this check: they may be null and are
  // tested where they are used.
  ZK_CHECK(world.actors != nullptr && world.actors->slots != nullptr && world.inventory != nullptr &&
               world.turn != nullptr && world.turn_words != nullptr && world.journal != nullptr &&
               world.records != nullptr && world.failure_detail != nullptr && world.weapon_acted != nullptr &&
               world.hud != nullptr,
           "command world holds its records");
  for (std::size_t i = 0; i < commands.size(); ++i) {
    ZK_TRY(cd_dispatch_one(world, consumers, commands[i], i, cpu_command_count));
  }
  return {};
}

std::expected<void, base::TextError> require_rope_slot(const ActorTable& actors, std::uint64_t slot) {
  // The range test comes first, so a number past the table gets its own text and only a valid
  // index is looked up.
  if (slot >= sim::kActorSlots) return std::unexpected(base::TextError(kNoRopeSlotText));
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  return {};
}

// Keeps the value of a successful result and turns only the error into its session text.
std::expected<std::uint64_t, base::TextError> movement_result_to_text(
    const std::expected<std::uint64_t, MovementSessionError>& result) {
  if (!result) return std::unexpected(session_text(result.error()));
  return *result;
}

std::expected<void, base::TextError> movement_result_to_text(
    const std::expected<void, MovementSessionError>& result) {
  return movement_error_text(result);
}

}  // namespace zk::engine
