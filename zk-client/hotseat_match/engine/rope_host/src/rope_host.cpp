/*
 * Carries out rope commands by picking a handler from the command kind and the movement mode, then
 * changing the actor's movement words, rope record and controls. Most changes run inside
 * `rh_atomic`. These transactions nest, so an outer failure also takes back what an inner step had
 * kept. A shot from the ground switches to mode 112, stores the reach and raises the extending
 * flag; a release sets the angle that a re-fire then flies along. `commit_rope_use` marks
 * ammunition as pending when the rope hooks, and `end_rope_use` later charges it and closes the
 * use.
 */
#include "zk/rope_host/rope_host.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_command.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::rope_host {

using base::TextError;
using sim::MovementMode;

namespace {

// A slot divided by this is the team counted from 0: slot 9 belongs to team 1.
constexpr std::uint64_t rh_team_slots = 8;
constexpr std::int32_t rh_kind_throw = 1;
constexpr std::int32_t rh_kind_drop = 2;
constexpr std::int32_t rh_kind_strike = 3;
constexpr std::int32_t rh_kind_tool = 4;
constexpr std::int32_t rh_subkind_rope = 5;
constexpr std::int32_t rh_mode_thrown = 2;
constexpr std::uint8_t rh_drill = 26;
constexpr std::uint8_t rh_girder = 27;
constexpr std::uint8_t rh_nuclear = 47;
// This and the next value are compared with a weapon's mobility id, not with its number, so the 29
// below is not the rope weapon's 29.
constexpr std::int32_t rh_teleport_producer = 32;
constexpr std::int32_t rh_no_producer = 29;
constexpr std::uint32_t rh_release_centre = 32768;
// How far a flying rope reaches before it gives up, in whole pixels.
constexpr std::int32_t rh_rope_reach = 600;
// The weapons whose hook does not recover the actor's weapon pose (the tools, the utilities and the
// rope itself).
constexpr std::array<std::uint8_t, 12> rh_no_recovery{0, 16, 25, 26, 27, 29, 30, 31, 32, 45, 46, 47};

TextError rh_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

std::uint32_t rh_code(MovementMode mode) {
  return sim::mode_code(mode);
}

// Both ends belong to the range, which is tested on the numeric mode codes.
bool rh_mode_in(MovementMode mode, std::uint32_t first, std::uint32_t last) {
  const std::uint32_t code = rh_code(mode);
  return code >= first && code <= last;
}

bool rh_airborne(MovementMode mode) {
  return mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
         mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling;
}

std::expected<void, TextError> rh_occupied(const RopeContext& c, std::uint64_t slot) {
  if (!engine::slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(rh_slot_text());
  return {};
}

std::expected<void, TextError> rh_flush(RopeContext& c) {
  return engine::flush_actor_requests_text(*c.journal, *c.actors);
}

// The actor's selected descriptor, when it has one inside the list.
const weapons::ConfiguredWeapon* rh_selected(const RopeContext& c, std::uint64_t slot) {
  // The slot is tested before it indexes the controls. The selection is an index into the
  // configured list, not a weapon number, so it is tested against the size of the list.
  if (slot >= sim::kActorSlots) return nullptr;
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= c.weapons.size()) return nullptr;
  return &c.weapons[controls.selected_weapon];
}

// The descriptor a hooked or hanging actor uses: its selected one, which an earlier check found
// inside the list (a broken invariant otherwise).
const weapons::ConfiguredWeapon& rh_checked_descriptor(const RopeContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "rope actor slot below 48");
  const weapons::ConfiguredWeapon* weapon = rh_selected(c, slot);
  ZK_CHECK(weapon != nullptr, "rope actor's descriptor inside the configuration");
  return *weapon;
}

sim::MovementRecord& rh_movement(RopeContext& c, std::uint64_t slot) {
  return c.actors->slots->edit(slot).movement;
}

// Runs the step under an undo and keeps its changes only if it returns a value. A step that
// returns `false` in an `expected<bool>` has still succeeded, so its changes are kept; only an
// error takes them back.
template <typename Step>
auto rh_atomic(RopeContext& c, Step&& step) {
  RopeTransaction transaction(c);
  auto result = step();
  if (result) transaction.commit();
  return result;
}

// Returns a decoded copy. A change to it has no effect until `rh_store_rope_record` writes it
// back.
engine::InventoryRopeRecord rh_rope_record(const RopeContext& c, std::uint64_t slot) {
  return engine::read_inventory_rope_record(c.inventory->rope[slot]);
}

void rh_store_rope_record(RopeContext& c, std::uint64_t slot, const engine::InventoryRopeRecord& rope) {
  engine::write_inventory_rope_record(c.inventory->rope[slot], rope);
}

// Nothing here lowers the flag except the undo of a failed operation.
void rh_set_activity(RopeContext& c) {
  if (c.rope_activity != nullptr) *c.rope_activity = true;
}

// The rope settings a Fire uses: the selected rope's, or (only after a release with another weapon
// selected) those of the match's first rope.
std::expected<weapons::RopeGroup, TextError> rh_rope_settings(const RopeContext& c,
                                                              const RopeCommandContext& command) {
  if (command.rope) return *command.rope;
  for (const weapons::ConfiguredWeapon& w : c.weapons) {
    if (w.rope.present == 1) return w.rope;
  }
  return std::unexpected(TextError(kRopeProfileMissing));
}

bool rh_is_rope_descriptor(const RopeDescriptorState& d) {
  return d.kind == rh_kind_tool && d.subkind == rh_subkind_rope && d.descriptor_mode == 0 &&
         d.weapon_in_use != 0 && d.availability != 0;
}

// The rope entry from the ground: mode 112, and a rope shot along the aim.
std::expected<void, TextError> rh_enter_rope_entry(RopeContext& c, std::uint64_t slot,
                                                   const weapons::RopeGroup& rope) {
  ZK_TRY(switch_rope_mode(c, slot, MovementMode::kToolRopeReentry, RopeProviderInput{}));
  engine::InventoryRopeRecord record = rh_rope_record(c, slot);
  // `fire_rope_shot` resets the length and the angle but not the reach, so the reach must be in
  // the record before the shot starts.
  record.limit = rh_rope_reach;
  rh_store_rope_record(c, slot, record);
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  // A fresh state is not started, so the shot writes a new re-fire count from the rope's repeat
  // setting.
  RopeShotState shot;
  return fire_rope_shot(
      c, slot, shot,
      RopeShotParameters{controls.shooting.aim, (*c.actors->slots)[slot].movement.facing, rope.repeat});
}

// Kind 0: the jump releases a hanging tumbet.
std::expected<bool, TextError> rh_movement_input(RopeContext& c, const engine::MatchCommand& command,
                                                 const RopeCommandContext& cc) {
  const std::uint32_t code = engine::command_u32(command, 4);
  // Tested before the undo is set up, so any other input is turned down without touching a record.
  if (cc.mode != MovementMode::kMobilityPose || (code != kRopeJumpInput && code != kRopeHoldInput))
    return false;
  return rh_atomic(c, [&]() -> std::expected<bool, TextError> {
    // Read again from the slot: the mode in the command context is the dispatcher's copy. The
    // slot's mode decides both the release and the answer.
    const MovementMode mode = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, cc.slot));
    const sim::MatchActorSlot& s = (*c.actors->slots)[cc.slot];
    // Only the low byte of the jump lock counts, so a lock of 0x100 does not guard. A guarded jump
    // releases nothing but is still reported as handled.
    const bool guarded = (s.jump_lock & 0xFFu) != 0 && s.jump_boost == 0;
    if (mode == MovementMode::kMobilityPose && code == kRopeJumpInput && !guarded) {
      // Written here as well as in the mode switch, which sets it only while the tool word is not
      // 0.
      rh_movement(c, cc.slot).context_flag = c.fall_damage;
      RopeProviderInput input;
      input.reset = true;
      input.items[0] = ZK_TRY(c.sprites->lookup_match_sprite(kRopeReleaseSprite, 0));
      input.count = 1;
      ZK_TRY(switch_rope_mode(c, cc.slot, MovementMode::kHeldPose, input));
      // Comes after the switch and uses the swing handed over with the command. The angle stays in
      // the rope record, where a later re-fire in the air finds it.
      ZK_TRY(set_rope_angle(c, cc.slot, rope_release_angle(cc.swing)));
    }
    ZK_TRY(rh_flush(c));
    return mode == MovementMode::kMobilityPose;
  });
}

// Kind 8: the binding words while hanging, the aim on the ground.
std::expected<bool, TextError> rh_vertical_input(RopeContext& c, const engine::MatchCommand& command,
                                                 const RopeCommandContext& cc) {
  const bool a = command.bytes[1] != 0;
  const bool b = command.bytes[2] != 0;
  if (cc.mode == MovementMode::kMobilityPose) {
    return rh_atomic(c, [&]() -> std::expected<bool, TextError> {
      // The words are only raised here. An input byte of 0 leaves its word as it was, and both can
      // be set at once.
      engine::SlotInputRecord binding = ZK_TRY(engine::slot_input_record(*c.actors->slots, cc.slot));
      if (a) binding.up = 1;
      if (b) binding.down = 1;
      ZK_TRY(engine::set_slot_input_record(*c.actors->slots, cc.slot, binding));
      return true;
    });
  }
  if (!cc.rope) return false;
  // Both directions together, or neither, cancel out: the command is consumed and the aim stays.
  if (!rh_mode_in(cc.mode, 101, 103) || a == b) return true;
  ZK_TRY(rh_occupied(c, cc.slot));
  const sim::MovementRecord& m = (*c.actors->slots)[cc.slot].movement;
  // Only an actor at complete rest may aim; otherwise the input is swallowed.
  if (m.vx != 0 || m.vy != 0 || m.rest_words != std::array<std::int32_t, 3>{}) return true;
  return rh_atomic(c, [&]() -> std::expected<bool, TextError> {
    engine::AimControl& shooting = c.inventory->actor_controls[cc.slot].shooting;
    // In any other phase the aim stays, but the pose and the aim record below are still refreshed
    // from it.
    if (shooting.phase == 0) shooting.aim = stepped_rope_aim(shooting.aim, a);
    if (cc.mode == MovementMode::kAiming) {
      ZK_CHECK(c.rope_sprites != nullptr, "rope context holds the rope sprite table");
      (void)ZK_TRY(engine::bind_rope_movement_sprites(
          *c.actors->slots, *c.rope_sprites, *c.sprites, cc.slot, MovementMode::kAiming,
          base::Fixed::from_raw(shooting.aim), cc.weapon_selection));
    } else {
      // The switch binds the rope sprites itself, from the aim in the controls, so the new aim has
      // to be stored before this call.
      ZK_TRY(switch_rope_mode(c, cc.slot, MovementMode::kAiming, RopeProviderInput{}));
    }
    // The aiming poses and the crosshair follow the actor's aim record, so it keeps the aim the step
    // applied, as the controls' aim does; a rope weapon is always used along its aim.
    if (c.actor_inventory != nullptr)
      c.actor_inventory->aim[cc.slot] = engine::ActorAimRecord{1, shooting.aim};
    return true;
  });
}

// Kind 14 while hanging: the selected weapon used from the rope.
std::expected<bool, TextError> rh_fire_hanging(RopeContext& c, const RopeCommandContext& cc) {
  // Without a turn that allows a use, or without ammunition in the team, the press is consumed and
  // nothing changes.
  if (!cc.action || !engine::team_has_selected_ammunition(*c.inventory, cc.slot / rh_team_slots)) return true;
  return rh_atomic(c, [&]() -> std::expected<bool, TextError> {
    // Must be written before the state is read: `rope_attachment_state` takes this word as the
    // weapon in use and looks up kind and mode from it. With the rope's own number still there,
    // the branches below would judge the rope.
    c.inventory->actor_controls[cc.slot].exit.exit_word = cc.weapon_selection;
    const MovementMode mode = ZK_TRY(engine::actor_slot_mode(*c.actors->slots, cc.slot));
    if (rh_mode_in(mode, 120, 122)) {
      const RopeAttachmentState state = ZK_TRY(rope_attachment_state(c, cc.slot));
      if (state.weapon_in_use != 0 && state.availability != 0) {
        if (state.kind == rh_kind_throw && state.mode == rh_mode_thrown) {
          ZK_TRY(flush_rope_requests(c, cc.slot));
          ZK_TRY(c.services->attached_throw(cc.slot));
        } else if (state.kind == rh_kind_drop) {
          ZK_TRY(flush_rope_requests(c, cc.slot));
          ZK_TRY(c.services->drop_from_rope(cc.slot));
        } else if (state.kind == rh_kind_strike) {
          ZK_TRY(flush_rope_requests(c, cc.slot));
          // Read afresh, since the flush comes between the first look and the strike; the strike
          // goes ahead only if the state still allows it.
          RopeAttachmentState again = ZK_TRY(rope_attachment_state(c, cc.slot));
          if (again.weapon_in_use != 0 && again.availability != 0 && again.kind == rh_kind_strike) {
            // The count has to be above 0 when `end_rope_use` runs, because that is how it knows
            // the strike must be charged. A count of 0 becomes 1 here and is cleared again at the
            // end of the use.
            again.uses += 1;
            ZK_TRY(store_rope_attachment_state(c, cc.slot, again));
            ZK_TRY(c.services->strike_from_rope(cc.slot));
            // Of the branches here, the strike alone closes its use at once.
            ZK_TRY(end_rope_use(c, cc.slot));
          }
        } else if (state.kind == rh_kind_tool && (state.subkind == 7 || state.subkind == 10 ||
                                                  state.subkind == 15 || state.subkind == 16)) {
          ZK_TRY(flush_rope_requests(c, cc.slot));
          ZK_TRY(use_attached_tool(c, cc.slot));
        }
      }
    }
    // Reached with or without a matching branch: a weapon that cannot be used from the rope still
    // consumes the press.
    ZK_TRY(rh_flush(c));
    return true;
  });
}

// Kind 14 in the other modes: the rope fired from the ground or the air, or re-fired after a
// release.
std::expected<bool, TextError> rh_fire(RopeContext& c, const RopeCommandContext& cc) {
  // After a release the rope may be fired again even with another weapon selected, so a missing
  // rope group turns the command down only in the other modes.
  const bool released = cc.mode == MovementMode::kHeldPose;
  if (!released && !cc.rope) return false;
  const weapons::RopeGroup rope = ZK_TRY(rh_rope_settings(c, cc));
  if (!released) {
    // A first shot needs an available weapon and ammunition. A re-fire skips both tests; the hook
    // flag and the re-fire count decide it further down.
    const RopeAttachmentState state = ZK_TRY(rope_attachment_state(c, cc.slot));
    if (state.availability == 0 || state.weapon_in_use == 0 ||
        !engine::team_has_selected_ammunition(*c.inventory, cc.slot / rh_team_slots)) {
      return true;
    }
  }
  return rh_atomic(c, [&]() -> std::expected<bool, TextError> {
    const RopeDescriptorState d = ZK_TRY(rope_descriptor_state(c, cc.slot));
    const sim::MatchActorSlot& s = (*c.actors->slots)[cc.slot];
    const engine::ActorControls& controls = c.inventory->actor_controls[cc.slot];
    if (rh_airborne(d.mode)) {
      if (!rh_is_rope_descriptor(d)) return true;
      ZK_TRY(rh_flush(c));
      const engine::RopeActorState words =
          ZK_TRY(engine::rope_actor_state(*c.actors->slots, c.inventory->rope, cc.slot));
      // Neither hooked nor in flight: a second press must not set a flying rope back to length 0.
      // The shot leaves the movement mode alone, unlike the one from the ground.
      if (words.body_mid[0] == 0 && words.entry_tail == 0) {
        ZK_TRY(flush_rope_requests(c, cc.slot));
        engine::InventoryRopeRecord record = rh_rope_record(c, cc.slot);
        record.limit = rh_rope_reach;
        rh_store_rope_record(c, cc.slot, record);
        RopeShotState shot;
        ZK_TRY(fire_rope_shot(c, cc.slot, shot,
                              RopeShotParameters{controls.shooting.aim, s.movement.facing, rope.repeat}));
      }
    } else if (d.mode == MovementMode::kHeldPose) {
      const engine::RopeActorState words =
          ZK_TRY(engine::rope_actor_state(*c.actors->slots, c.inventory->rope, cc.slot));
      // A re-fire needs a rope that has hooked before, a count other than 0 and no rope in flight.
      // A negative count passes too.
      if (words.body_mid[0] != 0 && words.body_mid[1] != 0 && words.entry_tail == 0) {
        rh_set_activity(c);
        engine::InventoryRopeRecord record = rh_rope_record(c, cc.slot);
        // Only the length starts over. Angle and reach stay as stored, and `fire_rope_shot` is not
        // used because it would aim along the controls and write a new re-fire count.
        record.length = 0;
        rh_store_rope_record(c, cc.slot, record);
        ZK_TRY(set_rope_slot_word(*c.actors, cc.slot, 2, 1));
      }
    } else if (rh_mode_in(d.mode, 101, 103)) {
      // A set rope lock word blocks the shot from the ground, but the command still counts as
      // handled.
      if (!rh_is_rope_descriptor(d) || c.inventory->slot_words[cc.slot].rope_active != 0) return true;
      engine::ActorControls& edit = c.inventory->actor_controls[cc.slot];
      edit.shooting.charge = 0;
      edit.exit.closing_count = 1;
      edit.exit.closing_limit = 1;
      // Opens the use, so `end_rope_use` has a weapon to journal. The use count is not raised: a
      // rope is charged through the pending mark set when it hooks, not for being fired.
      edit.exit.exit_word = d.weapon_in_use;
      ZK_TRY(flush_rope_requests(c, cc.slot));
      ZK_TRY(rh_enter_rope_entry(c, cc.slot, rope));
    }
    return true;
  });
}

}  // namespace

struct RopeTransaction::Saved {
  engine::RequestJournal::Mark journal;
  engine::ActorTable::Mark actors;
  engine::EngineInventory inventory;
  sim::TurnRecord turn;
  // A count is enough, because an operation only adds receipts at the end.
  std::size_t receipts = 0;
  bool activity = false;
  engine::RopeSpriteTable sprites{};
};

RopeTransaction::RopeTransaction(RopeContext& c)
    : context_(&c),
      saved_(std::make_unique<Saved>(Saved{c.journal->mark(), c.actors->mark(), *c.inventory, *c.turn})) {
  // Receipts, activity flag and rope sprites are optional in the context; those that are null are
  // left out here and in the undo.
  if (c.receipts != nullptr) saved_->receipts = c.receipts->size();
  if (c.rope_activity != nullptr) saved_->activity = *c.rope_activity;
  if (c.rope_sprites != nullptr) saved_->sprites = *c.rope_sprites;
}

RopeTransaction::~RopeTransaction() {
  // A committed transaction has let go of its saved state, so nothing is taken back.
  if (!saved_) return;
  RopeContext& c = *context_;
  // The marks were taken journal first and actors second, and are rolled back in the opposite
  // order.
  c.actors->rollback(saved_->actors);
  c.journal->rollback(std::move(saved_->journal));
  *c.inventory = saved_->inventory;
  *c.turn = saved_->turn;
  if (c.receipts != nullptr) c.receipts->resize(saved_->receipts);
  if (c.rope_activity != nullptr) *c.rope_activity = saved_->activity;
  if (c.rope_sprites != nullptr) *c.rope_sprites = saved_->sprites;
}

void RopeTransaction::commit() {
  context_->actors->keep(saved_->actors);
  context_->journal->keep(saved_->journal);
  saved_.reset();
}

// A swing of 0 gives 32,768. A swing of 8,192 gives 40,960 and is cut to 39,321; one of -8,192
// gives 24,576 and is raised to 26,214.
std::uint32_t rope_release_angle(std::int16_t swing) noexcept {
  // Flipping the top bit of a 16-bit value equals adding 32,768 with wrap. Without the narrowing
  // cast a negative swing would fill the upper 16 bits and land on the highest angle every time.
  const std::uint32_t flipped = static_cast<std::uint16_t>(swing) ^ rh_release_centre;
  return std::clamp(flipped, kRopeReleaseLowest, kRopeReleaseHighest);
}

std::int32_t stepped_rope_aim(std::int32_t aim, bool up) noexcept {
  // Worked out in 64 bits so that an aim near the 32-bit limits cannot overflow. From 700, up
  // gives 1,212 and then 1,024, down gives 188 and then 0; from 65,400, up stops at 65,536.
  const std::int64_t moved = std::int64_t{aim} + (up ? kRopeAimStep : -kRopeAimStep);
  const std::int64_t kept = std::clamp<std::int64_t>(moved, 0, kRopeAimLimit);
  return static_cast<std::int32_t>(kept - kept % kRopeAimStep);
}

std::uint32_t rope_shot_angle(std::int32_t aim, std::int32_t facing) noexcept {
  // Facing left mirrors the angle, so the two sides add up to 65,536: an aim of 16,384 gives 8,192
  // with facing 1 and 57,344 with facing -1. At the full aim of 65,536 both give 32,768.
  const std::int64_t direction = facing >= 0 ? std::int64_t{aim} : 131072 - std::int64_t{aim};
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(direction / 2));
}

std::expected<bool, TextError> handle_rope_command(RopeContext& c, const engine::MatchCommand& command,
                                                   const RopeCommandContext& cc) {
  // These pointers are needed by every command. The idle return and the rope sprites are checked
  // where they are used, and the other pointers may be null.
  ZK_CHECK(c.actors != nullptr && c.journal != nullptr && c.inventory != nullptr && c.turn != nullptr &&
               c.sprites != nullptr && c.services != nullptr,
           "rope context holds its records");
  // The handlers index the inventory and the slots with this number, so it is bounded before any
  // of them runs.
  if (cc.slot >= sim::kActorSlots) return std::unexpected(rh_slot_text());
  switch (static_cast<engine::CommandTag>(command.kind())) {
    case engine::CommandTag::Control:
      return rh_movement_input(c, command, cc);
    case engine::CommandTag::Aim:
      return rh_vertical_input(c, command, cc);
    case engine::CommandTag::Fire:
      if (cc.mode == MovementMode::kMobilityPose) return rh_fire_hanging(c, cc);
      return rh_fire(c, cc);
    case engine::CommandTag::FireRelease:
      // Letting go of fire changes nothing; it is only claimed while a rope is selected, hanging
      // or just released.
      return cc.rope.has_value() || cc.mode == MovementMode::kMobilityPose ||
             cc.mode == MovementMode::kHeldPose;
    default:
      return false;
  }
}

std::expected<void, TextError> switch_rope_mode(RopeContext& c, std::uint64_t slot, MovementMode mode,
                                                const RopeProviderInput& input) {
  return rh_atomic(c, [&]() -> std::expected<void, TextError> {
    ZK_TRY(rh_flush(c));
    ZK_TRY(rh_occupied(c, slot));
    // Kept because the provider start below changes the mode, and the sprite binding needs the one
    // before it.
    const MovementMode before = (*c.actors->slots)[slot].movement.mode;
    // The two hanging modes keep the actor on its rope. Any other mode takes a hanging actor off
    // it, and its fall then follows the match's fall-damage setting.
    if (mode != MovementMode::kMobilityPose && mode != MovementMode::kMobilityPoseAlternate &&
        (*c.actors->slots)[slot].movement.entry_word != 0) {
      sim::MovementRecord& m = rh_movement(c, slot);
      m.context_flag = c.fall_damage;
      // Leaving the rope unbinds the actor from it; the prepared state goes first.
      m.entry_value = 0;
      m.entry_word = 0;
    }
    // Idle goes through the engine's own return, which gets neither the reset byte nor the sprites
    // of the input.
    if (mode == MovementMode::kIdle) {
      ZK_CHECK(c.modes != nullptr, "rope context holds the idle return");
      return engine::start_actor_provider(*c.modes, *c.actors, slot, mode, false, {});
    }
    // A count above 2 is cut to the two entries the array has.
    const std::span<const sim::ProviderEntry> items =
        std::span(input.items).first(std::min<std::size_t>(input.count, 2));
    std::optional<sim::ProviderContext> provider;
    // A mode that is not admitted without a provider context gets an empty one.
    if (!sim::mode_admitted(mode, false)) provider = sim::ProviderContext{};
    if (auto started =
            sim::start_movement_provider(c.actors->slots->edit(slot), mode, input.reset, items, provider);
        !started) {
      return std::unexpected(
          engine::session_text(engine::MovementSessionError::actor_slot(slot, std::move(started).error())));
    }
    if (mode == MovementMode::kAiming) {
      const engine::ActorControls& controls = c.inventory->actor_controls[slot];
      // A failure here comes after the mode has changed, and the surrounding undo puts the old
      // mode back.
      if (controls.selection_present == 0 || controls.selected_weapon >= c.weapons.size())
        return std::unexpected(TextError(kRopeDescriptorUnavailable));
      const weapons::ConfiguredWeapon& weapon = c.weapons[controls.selected_weapon];
      if (weapon.rope.present == 1) {
        ZK_CHECK(c.rope_sprites != nullptr, "rope context holds the rope sprite table");
        (void)ZK_TRY(engine::bind_rope_movement_sprites(*c.actors->slots, *c.rope_sprites, *c.sprites, slot,
                                                        before, base::Fixed::from_raw(controls.shooting.aim),
                                                        weapon.id));
      }
    }
    return rh_flush(c);
  });
}

std::expected<void, TextError> fire_rope_shot(RopeContext& c, std::uint64_t slot, RopeShotState& shot,
                                              const RopeShotParameters& parameters) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kRopeActorSlotUnavailable));
  const std::uint32_t angle = rope_shot_angle(parameters.aim, parameters.facing);
  // The caller's shot state lies outside the transaction, so the work is done on a copy that is
  // handed back only on success.
  RopeShotState working = shot;
  auto fired = rh_atomic(c, [&]() -> std::expected<void, TextError> {
    rh_set_activity(c);
    if (!working.started) {
      // A repeat setting of 0 gives a count of 1 and 5 gives 6. A negative one is stored
      // unchanged, and `rh_fire` accepts it like any count other than 0.
      working.refire = parameters.repeat >= 0 ? parameters.repeat + 1 : parameters.repeat;
      ZK_TRY(set_rope_slot_word(*c.actors, slot, 1, static_cast<std::uint32_t>(working.refire)));
    }
    working.angle = angle;
    working.word = 1;
    engine::InventoryRopeRecord record = rh_rope_record(c, slot);
    record.length = 0;
    record.angle = angle;
    rh_store_rope_record(c, slot, record);
    // The flying rope is the engine's rope visit's from here on: it grows while this flag is set.
    return set_rope_slot_word(*c.actors, slot, 2, 1);
  });
  if (fired) shot = working;
  return fired;
}

std::expected<void, TextError> commit_rope_use(RopeContext& c, std::uint64_t slot,
                                               const RopeAttachmentPayload& payload) {
  const weapons::ConfiguredWeapon& weapon = rh_checked_descriptor(c, slot);
  // The weapon selected now must be the one the rope was fired with. This and the budget are
  // tested before anything is written.
  if (weapon.id != payload.weapon) return std::unexpected(TextError(kRopePayloadDisagrees));
  // The 1,024th receipt still fits and the next use fails. Without a receipt list there is no
  // budget.
  if (c.receipts != nullptr && c.receipts->size() >= kRopeReceiptLimit)
    return std::unexpected(TextError(kRopeReceiptsFull));
  return rh_atomic(c, [&]() -> std::expected<void, TextError> {
    ZK_TRY(rh_flush(c));
    ZK_TRY(engine::append_journal_entry(
        *c.journal,
        engine::JournalIndexEntry{slot, kRopeUseStarts, {payload.team, payload.member, weapon.id}},
        engine::kDetachedRequestLabel));
    if (c.receipts != nullptr) c.receipts->push_back(RopeUseReceipt{slot, payload});
    // Only marked here; `end_rope_use` consumes the ammunition.
    c.inventory->actor_controls[slot].shooting.ammo_pending = 1;
    // The rope itself, 29, is in the list, so hooking it recovers the actor without the weapon
    // pose. Numbers above 48 do not recover it either.
    const bool recover = weapon.id <= 48 && std::find(rh_no_recovery.begin(), rh_no_recovery.end(),
                                                      weapon.id) == rh_no_recovery.end();
    ZK_TRY(c.services->recover_actor_on_staged_terrain(slot, payload.word, recover));

    sim::TurnRecord& turn = *c.turn;
    // A weapon with a negative retreat sets the time to 0; otherwise the longer time wins, so
    // 2,000 in the turn and 3,000 for the weapon give 3,000.
    const auto granted = [&](std::int32_t retreat) {
      return weapon.retreat_ms < 0 ? 0 : std::max(retreat, weapon.retreat_ms);
    };
    turn.retreat_ms = granted(turn.retreat_ms);
    // Owner team and member count from 1, with 0 for none: team 2, member 1 is slot 8. The tests
    // for 0 come first because the subtraction would wrap.
    const bool current =
        turn.phase == sim::TurnPhase::Active && turn.owner_present != 0 && turn.owner_team != 0 &&
        turn.owner_member != 0 &&
        (std::uint64_t{turn.owner_team} - 1) * rh_team_slots + (turn.owner_member - 1u) == slot;
    if (current) {
      ZK_TRY(rh_occupied(c, slot));
      // The owner of the turn gets at least the turn's own retreat: with 3 seconds set, a time of
      // 0 from above becomes 3,000. The time cannot be negative at this point, so the unsigned
      // comparison holds.
      const std::uint32_t floor = std::uint32_t{turn.retreat_seconds} * 1000u;
      if (static_cast<std::uint32_t>(turn.retreat_ms) < floor)
        turn.retreat_ms = static_cast<std::int32_t>(floor);
    }
    return {};
  });
}

std::expected<void, TextError> end_rope_use(RopeContext& c, std::uint64_t slot) {
  ZK_TRY(rh_occupied(c, slot));
  return rh_atomic(c, [&]() -> std::expected<void, TextError> {
    // A copy taken before the flush, so the journal entry names the team and member the use
    // started to close with.
    const sim::MovementRecord identity = (*c.actors->slots)[slot].movement;
    engine::ActorControls& controls = c.inventory->actor_controls[slot];
    // Weapon and use count are read before they are cleared below; the journal entry and the
    // charge depend on them.
    const std::uint32_t in_use = controls.exit.exit_word;
    const bool used = controls.exit.exit_count > 0;
    ZK_TRY(rh_flush(c));
    controls.exit.exit_count = 0;
    controls.exit.exit_limit = 0;
    controls.exit.exit_word = 0;
    c.inventory->slot_words[slot].action_word = 0;
    // Nothing was in use and nothing is owed, so there is no entry and no charge. The cleared
    // words are kept, since this is a success.
    if (in_use == 0 && controls.shooting.ammo_pending == 0) return {};
    ZK_TRY(engine::append_journal_entry(
        *c.journal, engine::JournalIndexEntry{slot, kRopeUseEnds, {identity.team, identity.member, in_use}},
        engine::kDetachedRequestLabel));
    // A weapon used from the rope (a drop, a strike) is charged for the use it made, as a hooked
    // rope is charged through the pending mark its commit set.
    if (in_use != 0 && used) controls.shooting.ammo_pending = 1;
    engine::consume_pending_ammo(*c.inventory, slot);
    return {};
  });
}

std::expected<void, TextError> use_attached_tool(RopeContext& c, std::uint64_t slot) {
  return rh_atomic(c, [&]() -> std::expected<void, TextError> {
    ZK_TRY(rh_flush(c));
    const weapons::ConfiguredWeapon& weapon = rh_checked_descriptor(c, slot);
    // Three tools are told apart by weapon number, the rest by mobility id. A refusal is an error,
    // so the flush before it is taken back too, along with the weapon word `rh_fire_hanging`
    // wrote.
    if (weapon.id == rh_drill || weapon.id == rh_girder || weapon.id == rh_nuclear)
      return c.services->attached_tool_host(slot);
    if (weapon.mobility.id == rh_no_producer) return std::unexpected(TextError(kAttachedToolWithoutProducer));
    if (weapon.mobility.id != rh_teleport_producer)
      return std::unexpected(TextError(kAttachedToolNotTeleport));
    return c.services->attached_teleport(slot);
  });
}

std::expected<RopeDescriptorState, TextError> rope_descriptor_state(const RopeContext& c,
                                                                    std::uint64_t slot) {
  // This call also checks the slot's range and that it holds an actor, so the mode can be read
  // directly afterwards.
  const RopeAttachmentState state = ZK_TRY(rope_attachment_state(c, slot));
  return RopeDescriptorState{(*c.actors->slots)[slot].movement.mode,
                             state.weapon_in_use,
                             state.availability,
                             state.kind,
                             state.subkind,
                             state.mode};
}

std::expected<RopeAttachmentState, TextError> rope_attachment_state(const RopeContext& c,
                                                                    std::uint64_t slot) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.actors->slots, slot))
    return std::unexpected(rh_slot_text());
  const weapons::ConfiguredWeapon* weapon = rh_selected(c, slot);
  if (weapon == nullptr) return std::unexpected(TextError(kRopeDescriptorUnavailable));
  const engine::ActorControls& controls = c.inventory->actor_controls[slot];
  RopeAttachmentState state;
  // Until a use writes the weapon in use, it is the weapon the actor holds; the availability word
  // holds while the actor has not retired (its use counts become -1 then).
  state.weapon_in_use = controls.exit.exit_word != 0 ? controls.exit.exit_word : weapon->id;
  // A flag other than 0 is passed on as it is. With a flag of 0, a use count of 0 or more gives 1
  // and a count of -1 gives 0.
  state.availability =
      controls.exit.exit_flag != 0 ? controls.exit.exit_flag : (controls.exit.exit_count >= 0 ? 1u : 0u);
  // Looked up for the weapon in use, which may differ from the selected one. Numbers above 48 fall
  // back to row 0.
  const weapons::GameWeaponSlot row =
      weapons::game_weapon_slot(state.weapon_in_use <= 48 ? state.weapon_in_use : 0);
  state.kind = row.kind;
  state.subkind = row.subkind;
  state.mode = row.mode;
  state.uses = controls.exit.exit_count;
  state.rope_word = engine::read_inventory_rope_record(c.inventory->rope[slot]).active;
  state.charge = controls.shooting.charge;
  state.use_flag = controls.exit.closing_count;
  state.settled_use_flag = controls.exit.closing_limit;
  return state;
}

// Writes back the rope word, the uses, the charge and the two use flags. Weapon, availability,
// kind, subkind and mode are worked out on each read, so changes to them are dropped. Both checks
// come before the first write, so a failure changes nothing.
std::expected<void, TextError> store_rope_attachment_state(RopeContext& c, std::uint64_t slot,
                                                           const RopeAttachmentState& state) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kRopeActorSlotUnavailable));
  ZK_TRY(rh_occupied(c, slot));
  engine::InventoryRopeRecord rope = rh_rope_record(c, slot);
  rope.active = state.rope_word;
  rh_store_rope_record(c, slot, rope);
  engine::ActorControls& controls = c.inventory->actor_controls[slot];
  controls.exit.exit_count = state.uses;
  controls.shooting.charge = state.charge;
  controls.exit.closing_count = state.use_flag;
  controls.exit.closing_limit = state.settled_use_flag;
  return {};
}

std::expected<void, TextError> set_rope_slot_word(engine::ActorTable& actors, std::uint64_t slot,
                                                  std::uint32_t selector, std::uint32_t value) {
  if (!engine::slot_holds_actor(*actors.slots, slot)) return std::unexpected(rh_slot_text());
  ZK_CHECK(selector <= 2, "rope slot word selector 0..2");
  sim::MovementRecord& m = actors.slots->edit(slot).movement;
  switch (selector) {
    case 0:
      // Undoes the cast the callers make, so a count of -1 comes through unsigned as -1 again.
      m.body_mid[0] = static_cast<std::int32_t>(value);
      break;
    case 1:
      m.body_mid[1] = static_cast<std::int32_t>(value);
      break;
    // The check above leaves selector 2 as the only one that gets here.
    default:
      m.entry_tail = value;
      break;
  }
  return {};
}

std::expected<void, TextError> flush_rope_requests(RopeContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "rope actor slot below 48");
  ZK_TRY(rh_flush(c));
  // Cleared after the flush, so a failed flush leaves the loop flag as it was.
  c.inventory->actor_controls[slot].loop = 0;
  return {};
}

std::expected<void, TextError> set_rope_angle(RopeContext& c, std::uint64_t slot, std::uint32_t angle) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kRopeActorSlotUnavailable));
  // The record is read and written back whole, so length, reach and rope word keep their values.
  engine::InventoryRopeRecord rope = rh_rope_record(c, slot);
  rope.angle = angle;
  rh_store_rope_record(c, slot, rope);
  return {};
}

}  // namespace zk::rope_host
