/*
 * Decides whether the tumbet may open a Parachute or set off with a Teleport, and carries out the
 * use so that a failure puts the records back as they were. A command enters at
 * handle_mobility_command, is checked against the actor slot, the turn and the selected weapon,
 * and then changes the shared MobilityContext inside a MobilityTransaction. A Teleport takes two
 * calls: teleport_to_target starts the departure pose, and launch_teleport later journals the
 * launch and switches to the installed mode. commit_mobility_launch journals the start of a use
 * and detach_installed_tool its end. An answer of false means a precondition did not hold; an
 * error means a refusal or a failed step.
 */
#include "zk/mobility_tools/mobility_tools.h"

#include <memory>
#include <optional>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::mobility_tools {

using base::TextError;
using sim::MovementMode;

namespace {

// Slots are laid out team by team, so slot / 8 is the zero-based team. Slot 9 belongs to the
// second team, as its second member.
constexpr std::uint64_t mt_team_slots = 8;
constexpr std::int32_t mt_kind_tool = 4;
constexpr std::int32_t mt_subkind_parachute = 12;
constexpr std::int32_t mt_high_bounce = 60;
constexpr std::int32_t mt_low_bounce = 30;
// Compared with a strict less-than, so fuse words 0 to 4 are timed and 5 is the first that is not.
constexpr std::uint8_t mt_longest_timed_fuse = 5;

TextError mt_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

// A context is lent for one slot, and another slot is refused even if it holds an actor. The
// record count is a check rather than a refusal because a short span is a caller's mistake. Once
// both tests pass, mobility[slot] is in range.
std::expected<void, TextError> mt_require_borrowed(const MobilityContext& c, std::uint64_t slot) {
  ZK_CHECK(c.mobility.size() == sim::kActorSlots, "mobility context holds every actor's record");
  if (slot >= sim::kActorSlots || slot != c.slot) return std::unexpected(TextError(kForeignMobilitySlot));
  return {};
}

// Repeated after a flush or a mode change, since either may alter the actor table.
std::expected<void, TextError> mt_require_occupied(const MobilityContext& c, std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(mt_slot_text());
  return {};
}

// The actor's selected descriptor, when it has one inside the list.
const weapons::ConfiguredWeapon* mt_selected(const engine::EngineInventory& inventory,
                                             std::span<const weapons::ConfiguredWeapon> weapons,
                                             std::uint64_t slot) {
  // Null stands for three cases alike: a slot out of range, no selection, and an index past the
  // list. The pointer otherwise returned aims into the caller's span and lives no longer than that
  // does.
  if (slot >= sim::kActorSlots) return nullptr;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

// Wind-up and landing count as in the air, so a Parachute may be asked for in them too.
bool mt_airborne(MovementMode mode) {
  return mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
         mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling;
}

// Aiming counts as on the ground, so a tumbet that is already aiming may start a Teleport.
bool mt_on_ground(MovementMode mode) {
  return mode == MovementMode::kIdle || mode == MovementMode::kWalking || mode == MovementMode::kAiming;
}

bool mt_turn_actor(const sim::TurnRecord& turn, std::uint64_t slot) {
  if (turn.phase != sim::TurnPhase::Active || turn.owner_present == 0) return false;
  // Team and member count from 1. Zero has to be turned away first, because subtracting 1 from it
  // would wrap around in unsigned arithmetic. Team 2, member 2 gives (2 - 1) * 8 + (2 - 1) = 9.
  if (turn.owner_team == 0 || turn.owner_member == 0) return false;
  return (std::uint64_t{turn.owner_team} - 1) * mt_team_slots + (turn.owner_member - 1u) == slot;
}

// Runs `step` so that a failure leaves no trace.
template <typename Step>
auto mt_atomic(MobilityContext& c, std::uint64_t slot, Step&& step) {
  MobilityTransaction transaction(c, slot);
  auto result = step();
  // This tests the expected, not the value inside it: a step that answers false is committed as
  // well, so it must write nothing before doing so. On an error the transaction leaves scope
  // uncommitted and its destructor restores the records.
  if (result) transaction.commit();
  return result;
}

std::expected<void, TextError> mt_flush(MobilityContext& c) {
  return engine::flush_actor_requests_text(*c.journal, *c.actors);
}

// Opens the Parachute of a tumbet in the air.
std::expected<bool, TextError> mt_open_parachute(MobilityContext& c, std::uint64_t slot) {
  const MobilityToolState state = ZK_TRY(mobility_tool_state(c, slot));
  if (state.weapon_in_use == 0 || state.availability == 0 || state.kind != mt_kind_tool ||
      state.subkind != mt_subkind_parachute) {
    return false;
  }
  if (!mt_turn_actor(*c.turn, slot)) return false;
  const weapons::ConfiguredWeapon* weapon = mt_selected(*c.inventory, c.weapons, slot);
  if (weapon == nullptr || weapon->id != kParachute) return false;
  if (!engine::team_has_selected_ammunition(*c.inventory, slot / mt_team_slots)) return false;
  // The first write. The answers of false all lie above it, as mt_atomic requires.
  c.inventory->actor_controls[slot].loop = 0;
  ZK_TRY(c.controls->apply_mobility_control(slot, MovementMode::kParachute));
  ZK_TRY(c.controls->launch_mobility_use(slot));
  // Flushed last, so that any requests queued by the two steps above are applied inside this
  // transaction and a failure there undoes the use.
  ZK_TRY(mt_flush(c));
  return true;
}

}  // namespace

// What a rollback puts back: marks for the journal and the actor table, full copies of the
// inventory and the turn. The aim and the record stay empty when the slot lies outside their
// spans, which lets a transaction open before its slot has been checked, as in launch_teleport.
struct MobilityTransaction::Saved {
  engine::RequestJournal::Mark journal;
  engine::ActorTable::Mark actors;
  engine::EngineInventory inventory;
  sim::TurnRecord turn;
  bool weapon_used = false;
  std::optional<engine::StrikeAim> aim;
  std::size_t receipts = 0;
  std::uint64_t slot = 0;
  std::optional<MobilityRecord> record;
};

MobilityTransaction::MobilityTransaction(MobilityContext& context, std::uint64_t slot)
    : context_(&context),
      saved_(
          std::make_unique<Saved>(Saved{context.journal->mark(), context.actors->mark(), *context.inventory,
                                        *context.turn, false, std::nullopt, 0, slot})) {
  // The flag and the receipt list may be absent from a context. The destructor tests the same
  // pointers, so the defaults saved for absent ones are not written anywhere.
  if (context.weapon_used != nullptr) saved_->weapon_used = *context.weapon_used;
  if (slot < context.targets.size()) saved_->aim = context.targets[slot];
  if (context.receipts != nullptr) saved_->receipts = context.receipts->size();
  if (slot < context.mobility.size()) saved_->record = context.mobility[slot];
}

MobilityTransaction::~MobilityTransaction() {
  // commit() empties saved_, so a committed transaction has nothing to undo.
  if (!saved_) return;
  MobilityContext& c = *context_;
  c.actors->rollback(saved_->actors);
  c.journal->rollback(std::move(saved_->journal));
  *c.inventory = saved_->inventory;
  *c.turn = saved_->turn;
  if (c.weapon_used != nullptr) *c.weapon_used = saved_->weapon_used;
  if (saved_->aim) c.targets[saved_->slot] = *saved_->aim;
  // Receipts are added at the end of the list, so cutting it to its old length removes those of
  // the failed step.
  if (c.receipts != nullptr) c.receipts->resize(saved_->receipts);
  if (saved_->record) c.mobility[saved_->slot] = *saved_->record;
}

// Both marks are kept before saved_ is released, since they live inside it. Call this once: a
// second call would find saved_ empty. Committing a nested transaction does not bind the outer
// one, which still holds its own copies.
void MobilityTransaction::commit() {
  context_->actors->keep(saved_->actors);
  context_->journal->keep(saved_->journal);
  saved_.reset();
}

// Picks the mobility settings that belong to a mode. Some modes are tied to a fixed tool whatever
// is selected by now; the list is then searched by mobility id, and an empty group comes back if
// no weapon carries it. In the remaining modes the selected weapon's own group applies.
weapons::MobilityGroup mobility_record_for_mode(const engine::EngineInventory& inventory,
                                                std::span<const weapons::ConfiguredWeapon> weapons,
                                                std::uint64_t slot, MovementMode mode) {
  ZK_CHECK(slot < sim::kActorSlots, "mobility record of an actor slot");
  std::optional<std::int32_t> producer;
  // The first stage alone does not identify the Teleport. teleport_to_target sets mobility_control
  // to 1 when it starts a departure, and without that value the selected weapon decides.
  if (mode == MovementMode::kToolInstalled ||
      (mode == MovementMode::kToolFirstStage && inventory.actor_controls[slot].mobility_control == 1)) {
    producer = kTeleport;
  } else if (mode == MovementMode::kMobilityPoseAlternate) {
    producer = kBungee;
  } else if (mode == MovementMode::kParachute) {
    producer = kParachute;
  }
  if (producer) {
    for (const weapons::ConfiguredWeapon& w : weapons) {
      if (w.mobility.id == *producer) {
        weapons::MobilityGroup found = w.mobility;
        found.id = *producer;
        return found;
      }
    }
    return weapons::MobilityGroup{};
  }
  const weapons::ConfiguredWeapon* own = mt_selected(inventory, weapons, slot);
  return own != nullptr ? own->mobility : weapons::MobilityGroup{};
}

std::expected<MobilityToolState, TextError> mobility_tool_state(const MobilityContext& c,
                                                                std::uint64_t slot) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.actors->slots, slot))
    return std::unexpected(mt_slot_text());
  ZK_CHECK(c.mobility.size() == sim::kActorSlots, "mobility context holds every actor's record");
  // The fixed data come from the selected descriptor and its table row, the changing words from
  // the inventory and the mobility record.
  const weapons::ConfiguredWeapon* weapon = mt_selected(*c.inventory, c.weapons, slot);
  if (weapon == nullptr) return std::unexpected(TextError(kMobilityDescriptorUnavailable));
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  const weapons::GameWeaponSlot row = weapons::game_weapon_slot(weapon->id);
  MobilityToolState state;
  // The engine writes the weapon in use when a use starts; until then the tumbet's weapon in use is
  // the one it holds.
  state.weapon_in_use = controls.exit.exit_word != 0 ? controls.exit.exit_word : weapon->id;
  // The availability word is set when the player switches to a tumbet; the tumbet a turn starts with
  // may use its weapon until it retires (its use counts become -1).
  state.availability =
      controls.exit.exit_flag != 0 ? controls.exit.exit_flag : (controls.exit.exit_count >= 0 ? 1u : 0u);
  // Kind and subkind follow the selected weapon, even while exit_word names another one as in use.
  state.kind = row.kind;
  state.subkind = row.subkind;
  state.mode = weapon->has_mobility() ? weapon->mobility.parameter6c : row.mode;
  state.uses = c.mobility[slot].uses;
  state.rope_word = engine::read_inventory_rope_record(c.inventory->rope[slot]).active;
  state.charge = controls.shooting.charge;
  state.use_flag = controls.exit.closing_count;
  state.settled_use_flag = controls.exit.closing_limit;
  return state;
}

// Writes back the rope word, the use count, the charge and the two use flags. The other fields are
// derived when the state is read, so changing them in `state` has no effect here.
std::expected<void, TextError> store_mobility_tool_state(MobilityContext& c, std::uint64_t slot,
                                                         const MobilityToolState& state) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.actors->slots, slot))
    return std::unexpected(mt_slot_text());
  ZK_CHECK(c.mobility.size() == sim::kActorSlots, "mobility context holds every actor's record");
  // The rope record is read and written whole so that its other fields keep their values.
  engine::InventoryRopeRecord rope = engine::read_inventory_rope_record(c.inventory->rope[slot]);
  rope.active = state.rope_word;
  engine::write_inventory_rope_record(c.inventory->rope[slot], rope);
  c.mobility[slot].uses = state.uses;
  engine::ActorControls& controls = c.inventory->actor_controls[slot];
  controls.shooting.charge = state.charge;
  controls.exit.closing_count = state.use_flag;
  controls.exit.closing_limit = state.settled_use_flag;
  return {};
}

// Ends a use by journaling it and then clearing the words that mark a tool as in use. The
// surrounding engine transaction is not given the inventory or the mobility records, so no step
// may fail once they begin to change.
std::expected<void, TextError> detach_installed_tool(engine::ActorTable& actors,
                                                     engine::RequestJournal& journal,
                                                     engine::EngineInventory& inventory,
                                                     std::span<MobilityRecord> mobility, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots && slot < mobility.size(), "detached tool of an actor slot");
  return engine::run_actor_transaction(journal, actors, [&]() -> std::expected<void, TextError> {
    engine::ActorControls& controls = inventory.actor_controls[slot];
    // Read before it is cleared below, because the journal entry names the weapon whose use ends.
    // It is 0 if no use was marked.
    const std::uint32_t in_use = controls.exit.exit_word;
    ZK_TRY(engine::flush_actor_requests_text(journal, actors));
    // Tested after the flush, which works on the actor table, because the entry takes its team and
    // member from this slot.
    if (!engine::slot_holds_actor(*actors.slots, slot)) return std::unexpected(mt_slot_text());
    const sim::MovementRecord& m = (*actors.slots)[slot].movement;
    // The journal entry comes first: refused, it leaves the inventory untouched.
    ZK_TRY(engine::append_journal_entry(
        journal, engine::JournalIndexEntry{slot, kMobilityUseEnds, {m.team, m.member, in_use}},
        engine::kDetachedRequestLabel));
    mobility[slot].uses = 0;
    // A count of 0, unlike -1, leaves the tumbet able to use a weapon: mobility_tool_state reads a
    // clear exit_flag with a count of 0 or more as available.
    controls.exit.exit_count = 0;
    controls.exit.exit_limit = 0;
    controls.exit.exit_word = 0;
    inventory.slot_words[slot].tool_engaged = 0;
    return {};
  });
}

std::expected<MobilityUseWords, TextError> mobility_use_words(const MobilityContext& c, std::uint64_t slot) {
  const MobilityToolState state = ZK_TRY(mobility_tool_state(c, slot));
  return MobilityUseWords{state.weapon_in_use, state.availability,
                          c.inventory->slot_words[slot].rope_active != 0};
}

// Describes a launch from the slot's present state and changes nothing. A missing target is no
// error here: the target fields keep their defaults, and a caller that needs a target has to test
// for it.
std::expected<LaunchRecord, TextError> launch_parameters(const engine::ActorTable& actors,
                                                         const engine::EngineInventory& inventory,
                                                         std::span<const engine::StrikeAim> targets,
                                                         std::uint64_t slot) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*actors.slots, slot))
    return std::unexpected(mt_slot_text());
  const sim::MovementRecord& m = (*actors.slots)[slot].movement;
  const engine::AimControl& shooting = inventory.actor_controls[slot].shooting;
  LaunchRecord launch;
  launch.team = m.team;
  launch.member = m.member;
  launch.x = m.x;
  launch.y = m.y;
  if (slot < targets.size() && targets[slot].target_present != 0) {
    launch.target_present = 1;
    launch.target_x = targets[slot].target_x;
    launch.target_y = targets[slot].target_y;
  }
  launch.bounce = shooting.bounce != 0 ? mt_high_bounce : mt_low_bounce;
  // The fuse word counts from zero: word 0 gives 1000 ms, word 2 gives 3000 ms and word 4 gives
  // 5000 ms. From 5 upwards the result is 0.
  launch.fuse_ms = shooting.fuse < mt_longest_timed_fuse ? (std::int32_t{shooting.fuse} + 1) * 1000 : 0;
  return launch;
}

std::expected<LaunchRecord, TextError> target_launch_record(const MobilityContext& c, std::uint64_t slot) {
  return launch_parameters(*c.actors, *c.inventory, c.targets, slot);
}

// Chooses by movement mode and lent descriptor; a pairing other than the two below answers false
// with nothing changed. The Parachute needs a transaction around it here, while teleport_to_target
// opens its own once its checks are done.
std::expected<bool, TextError> handle_mobility_command(MobilityContext& c, std::uint64_t slot) {
  ZK_TRY(mt_require_borrowed(c, slot));
  ZK_TRY(mt_require_occupied(c, slot));
  const MovementMode mode = (*c.actors->slots)[slot].movement.mode;
  if (mt_airborne(mode) && c.descriptor.id == kParachute) {
    return mt_atomic(c, slot, [&] { return mt_open_parachute(c, slot); });
  }
  if (mt_on_ground(mode) && c.descriptor.id == kTeleport) return teleport_to_target(c, slot, c.descriptor);
  return false;
}

std::expected<bool, TextError> teleport_to_target(MobilityContext& c, std::uint64_t slot,
                                                  const weapons::MobilityGroup& command) {
  ZK_TRY(mt_require_borrowed(c, slot));
  // The whole group is compared as well as the id, so a Teleport descriptor whose settings differ
  // from the lent one is refused.
  if (command.id != kTeleport || c.descriptor.id != kTeleport || !(command == c.descriptor))
    return std::unexpected(TextError(kTeleportDescriptorRequired));
  ZK_TRY(mt_require_occupied(c, slot));
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= c.weapons.size())
    return std::unexpected(TextError(kMobilityDescriptorUnavailable));
  if (c.weapons[controls.selected_weapon].id != kTeleport)
    return std::unexpected(TextError(kMobilityDescriptorDisagrees));

  // The preconditions: a resting tumbet of the running turn with a Teleport to spend.
  const sim::MatchActorSlot& s = (*c.actors->slots)[slot];
  const sim::MovementRecord& m = s.movement;
  const bool resting = m.vx == 0 && m.vy == 0 && m.rest_words == std::array<std::int32_t, 3>{};
  // The value is 1 once a departure has begun, so a repeated command stops below instead of
  // counting a second use.
  const std::uint32_t pending = controls.mobility_control;
  if (!mt_turn_actor(*c.turn, slot) || !resting || !mt_on_ground(m.mode) || controls.shooting.phase != 0 ||
      pending == 1 || pending == 2 ||
      !engine::team_has_selected_ammunition(*c.inventory, slot / mt_team_slots)) {
    return false;
  }
  const MobilityUseWords words = ZK_TRY(mobility_use_words(c, slot));
  if (words.weapon_in_use == 0 || words.availability == 0 || words.rope_locked) return false;

  if (slot >= c.targets.size() || c.targets[slot].target_present == 0)
    return std::unexpected(TextError(kTeleportTargetMissing));
  const engine::StrikeAim target = c.targets[slot];
  const std::optional<sim::FixedPair> checked =
      engine::checked_world_position(*c.terrain, target.target_x, target.target_y);
  // The checked position has to equal the requested one. A position that came back altered is
  // refused rather than used, so the tumbet does not land where the player did not point.
  if (!checked || checked->x != target.target_x || checked->y != target.target_y)
    return std::unexpected(TextError(kTeleportTargetOutside));

  return mt_atomic(c, slot, [&]() -> std::expected<bool, TextError> {
    // Both sprites are looked up before the first write, so a missing one fails while nothing has
    // changed.
    const sim::ProviderEntry prepare = ZK_TRY(c.sprites->lookup_match_sprite(kTeleportPrepareSprite, 0));
    const sim::ProviderEntry depart = ZK_TRY(c.sprites->lookup_match_sprite(kTeleportDepartSprite, 0));
    ZK_TRY(mt_flush(c));
    // The flush may have altered the slot checked earlier, so it is tested again before its mode
    // is read.
    ZK_TRY(mt_require_occupied(c, slot));
    if ((*c.actors->slots)[slot].movement.mode != MovementMode::kAiming) {
      engine::MobilityToolRequest request;
      request.mode = MovementMode::kAiming;
      request.reset_queue = true;
      request.items[0] = prepare;
      request.item_count = 1;
      ZK_TRY(engine::run_mobility_tool_on_slot(*c.mode_switch, slot, request));
    }
    // Counted before the controls are asked, which may still refuse; the transaction then takes
    // the count back.
    c.mobility[slot].uses += 1;
    ZK_TRY(c.controls->check_control_actor_slot(slot));

    engine::ActorControls& edit = c.inventory->actor_controls[slot];
    edit.shooting.charge = 0;
    edit.exit.closing_count = 1;
    edit.exit.closing_limit = 1;
    // From here mobility_tool_state reports the Teleport as in use, because a nonzero exit_word
    // goes before the selection.
    edit.exit.exit_word = static_cast<std::uint32_t>(kTeleport);
    edit.loop = 0;
    // Both poses replace what the tumbet was playing: queued behind a walk's or an idle pose that has
    // barely begun, the departure would wait for that pose to end, and the launch waits for the
    // departure to play through.
    engine::MobilityToolRequest request;
    request.mode = MovementMode::kToolFirstStage;
    request.reset_queue = true;
    request.items[0] = depart;
    request.item_count = 1;
    ZK_TRY(engine::run_mobility_tool_on_slot(*c.mode_switch, slot, request));
    ZK_TRY(
        engine::raise_slot_sound_on(*c.journal, *c.actors, slot, kTeleportPrepareSound, kToolSoundChannel));
    // Set once the mode switch and the sound have gone through. It blocks a second start and lets
    // mobility_record_for_mode recognise the stage as a departure.
    c.inventory->actor_controls[slot].mobility_control = 1;
    c.mobility[slot].before = 1;
    return true;
  });
}

// Records that a use has started, in the journal and, if the context has a list, as a receipt. A
// missing selection breaks a precondition and trips the check, while a weapon other than the
// expected one is refused before anything is written.
std::expected<void, TextError> commit_mobility_launch(MobilityContext& c, std::uint64_t slot,
                                                      std::int32_t expected_weapon,
                                                      const LaunchRecord& launch) {
  ZK_TRY(mt_require_borrowed(c, slot));
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  ZK_CHECK(controls.selection_present != 0 && controls.selected_weapon < c.weapons.size(),
           "a launching tumbet holds a configured weapon");
  const std::uint64_t descriptor = controls.selected_weapon;
  const std::uint8_t weapon = c.weapons[descriptor].id;
  if (weapon != expected_weapon) return std::unexpected(TextError(kLaunchReceiptDisagrees));
  return mt_atomic(c, slot, [&]() -> std::expected<void, TextError> {
    // Waiting requests are applied first, so the start entry comes after them.
    ZK_TRY(mt_flush(c));
    ZK_TRY(engine::append_journal_entry(
        *c.journal, engine::JournalIndexEntry{slot, kMobilityUseStarts, {launch.team, launch.member, weapon}},
        engine::kDetachedRequestLabel));
    // The receipt names the weapon by its index in the configured list, not by its id.
    if (c.receipts != nullptr) c.receipts->push_back(LaunchReceipt{descriptor, launch});
    return {};
  });
}

// The second half of a Teleport. The transaction of commit_mobility_launch is nested in this one,
// so if the lifecycle, the sound or the mode change fails, the start entry and the receipt are
// withdrawn too.
std::expected<void, TextError> launch_teleport(MobilityContext& c, std::uint64_t slot,
                                               std::int32_t retreat_ms, const LaunchRecord& launch) {
  return mt_atomic(c, slot, [&]() -> std::expected<void, TextError> {
    ZK_TRY(commit_mobility_launch(c, slot, kTeleport, launch));
    ZK_TRY(c.controls->lifecycle_actor_slot(slot, retreat_ms));
    ZK_TRY(engine::raise_slot_sound_on(*c.journal, *c.actors, slot, kTeleportLaunchSound, kToolSoundChannel));
    // Marks a unit of ammunition as owed; the team's count is not touched here.
    c.inventory->actor_controls[slot].shooting.ammo_pending = 1;
    ZK_TRY(c.controls->apply_mobility_control(slot, MovementMode::kToolInstalled));
    // The mode change may alter the slot, so the launch mark is written only if an actor is still
    // there.
    ZK_TRY(mt_require_occupied(c, slot));
    c.inventory->slot_words[slot].launch_mark = 1;
    return {};
  });
}

}  // namespace zk::mobility_tools
