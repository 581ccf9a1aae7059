// The rope slot operations: single checked reads and writes of an actor's rope words.
#include "zk/engine/rope_operations.h"

#include <utility>

#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/rope.h"

namespace zk::engine {
namespace {

using base::TextError;

// Gate for the operations below that use a slot number as an index into the words, the inventory
// or the slots. They make no further test of the number themselves, so the call has to come before
// the first subscript.
std::expected<void, TextError> ro_require(const RopeSlotContext& c, std::uint64_t slot) {
  if (!slot_holds_actor(*c.actors->slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  return {};
}

// Only the message survives the change of error type, so callers above this layer can show the
// refusal but not branch on its kind.
TextError ro_constraint_text(const sim::ConstraintError& error) {
  return TextError(error.message());
}

// Runs a rope constraint operation on a copy of the slot block with the engine's terrain
// placement; the slot is written back only when the operation succeeded.
template <typename Op>
std::expected<bool, TextError> ro_on_constraint(RopeSlotContext& c, std::uint64_t slot, Op&& op) {
  SlotTable& slots = *c.actors->slots;
  // The operation gets a pointer to this whole block, yet at the end only the entry for this slot
  // is carried back. Whatever it changes in other entries of the copy is dropped.
  sim::ActorSlotArray copy = slots.slots();
  // The terrain words are worked on as a local copy too, and replace the shared ones in the last
  // step, so a failed operation leaves both the slot and the terrain words as they were.
  SlotTerrainWordTable words = *c.terrain_words;
  TerrainPlacement placement(slots.slots(), words, c.terrain);
  const sim::ConstraintContext constraint{&copy, slot, &placement, sim::ConstraintMode::kLive};
  std::expected<bool, sim::ConstraintError> raw = op(constraint);
  std::expected<bool, TextError> result =
      raw ? std::expected<bool, TextError>(*raw) : std::unexpected(ro_constraint_text(raw.error()));
  // The placement has the last word on the outcome: a constraint operation that returned a value
  // can still turn into a failure here, and then neither write below happens.
  result = placement.settle(std::move(result));
  // This tests for an error, not for the bool inside. An operation that returns false counts as
  // completed, and its slot and terrain words are stored like those of one that returns true.
  if (!result) return result;
  // The comparison keeps an unchanged slot from being opened for editing.
  if (copy[slot] != slots[slot]) slots.edit(slot) = copy[slot];
  *c.terrain_words = words;
  return result;
}

}  // namespace

std::expected<void, TextError> apply_rope_push(RopeSlotContext& context, std::uint64_t slot,
                                               std::int32_t push_x, std::int32_t push_y) {
  // No slot check is made here. The slot number goes straight to the impulse call, and that call's
  // refusal is what the caller sees.
  return apply_slot_impulse(*context.actors->slots, slot, push_x, push_y);
}

std::expected<void, TextError> write_input_record(RopeSlotContext& context, std::uint64_t slot,
                                                  const SlotInputRecord& record) {
  return set_slot_input_record(*context.actors->slots, slot, record);
}

std::expected<void, TextError> set_rope_push_hold(RopeSlotContext& context, std::uint64_t slot,
                                                  std::uint32_t value) {
  ZK_TRY(ro_require(context, slot));
  (*context.words)[slot].rope_push_hold = value;
  return {};
}

std::expected<std::int32_t, TextError> rope_length_of(RopeSlotContext& context, std::uint64_t slot) {
  ZK_TRY(require_rope_slot(*context.actors, slot));
  // Reads the length from the actor slot's own rope words. Selector 3 of rope_state_word reads a
  // length from the inventory's rope record instead, so the two must not be treated as one source.
  return static_cast<std::int32_t>(sim::rope_slot_word((*context.actors->slots)[slot],
                                                       static_cast<std::uint32_t>(sim::RopeField::kLength)));
}

std::expected<void, TextError> set_rope_length(RopeSlotContext& context, std::uint64_t slot,
                                               std::int32_t length) {
  ZK_TRY(require_rope_slot(*context.actors, slot));
  // The bool from the adjustment is dropped: the caller learns of errors, but an adjustment that
  // returned false also comes back as success.
  ZK_TRY(ro_on_constraint(context, slot, [length](const sim::ConstraintContext& constraint) {
    return sim::adjust_constraint_length(constraint, length);
  }));
  return {};
}

std::expected<std::int32_t, TextError> rope_length_limit_of(const EngineInventory& inventory,
                                                            std::uint64_t slot) {
  // Only the range is tested, not whether an actor stands in the slot, because the limit comes
  // from the inventory record alone. An empty slot within range therefore still gives a limit.
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kRopeActorSlotUnavailable));
  return read_inventory_rope_record(inventory.rope[slot]).limit;
}

std::expected<void, TextError> mark_rope_exit(RopeSlotContext& context, std::uint64_t slot) {
  ZK_TRY(ro_require(context, slot));
  RopeSlotWords& words = (*context.words)[slot];
  words.rope_exit_marker = 1;
  words.rope_exit_factor = kRopeExitFactor;
  return {};
}

// Joins words kept in three places: the inventory's slot words, the actor's exit controls and the
// tool pose in the actor slot. The one check covers all three reads.
std::expected<RopeExitState, TextError> read_rope_exit_state(RopeSlotContext& context, std::uint64_t slot) {
  ZK_TRY(ro_require(context, slot));
  return RopeExitState{context.inventory->slot_words[slot].rope_release,
                       context.inventory->actor_controls[slot].exit.exit_word,
                       static_cast<std::int32_t>((*context.actors->slots)[slot].context.tool_pose_word)};
}

std::expected<std::int32_t, TextError> rope_state_word(RopeSlotContext& context, std::uint64_t slot,
                                                       std::uint32_t selector) {
  // The actor state and the rope record are both fetched before the selector is looked at, so a
  // failure of the state lookup is reported even when the selector is out of range as well.
  const RopeActorState state =
      ZK_TRY(rope_actor_state(*context.actors->slots, context.inventory->rope, slot));
  const InventoryRopeRecord rope = read_inventory_rope_record(context.inventory->rope[slot]);
  switch (selector) {
    case 0:
      return state.body_mid[0];
    case 1:
      return state.body_mid[1];
    case 2:
      return static_cast<std::int32_t>(state.entry_tail);
    case 3:
      return rope.length;
    case 4:
      return static_cast<std::int32_t>(rope.angle);
    case 5:
      return static_cast<std::int32_t>(rope.active);
    // Selectors from 6 upward end here; being unsigned, a selector cannot fall below 0.
    default:
      return std::unexpected(TextError("The rope state selector is unavailable."));
  }
}

std::expected<bool, TextError> place_rope_actor(RopeSlotContext& context, std::uint64_t slot, std::int32_t x,
                                                std::int32_t y) {
  ZK_TRY(ro_require(context, slot));
  // Unlike the constraint operations, this hands over the live slot table and the shared terrain
  // words, with no copy made here to fall back on.
  return apply_terrain_change_to_slot(*context.actors->slots, *context.terrain_words, context.terrain, slot,
                                      x, y);
}

std::expected<void, TextError> set_rope_head_word(RopeSlotContext& context, std::uint64_t slot,
                                                  std::uint32_t value) {
  ZK_TRY(ro_require(context, slot));
  (*context.words)[slot].rope_head_word = value;
  return {};
}

std::expected<void, TextError> add_rope_head_count(RopeSlotContext& context, std::uint64_t slot,
                                                   std::int32_t delta) {
  ZK_TRY(ro_require(context, slot));
  std::int32_t& count = (*context.words)[slot].rope_head_count;
  // The sum is made in unsigned arithmetic because signed overflow is undefined. It wraps instead:
  // a count of 2147483647 with a delta of 1 becomes -2147483648, and a delta of -1 still takes 5
  // to 4.
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(delta));
  return {};
}

std::expected<RopeActorSnapshot, TextError> rope_actor_snapshot(RopeSlotContext& context,
                                                                std::uint64_t slot) {
  ZK_TRY(ro_require(context, slot));
  const RopeExitState exit = ZK_TRY(read_rope_exit_state(context, slot));
  const sim::MovementRecord& m = (*context.actors->slots)[slot].movement;
  return RopeActorSnapshot{m.x, m.y, m.mode, context.inventory->slot_words[slot].controlled,
                           exit.rope_release};
}

std::expected<void, TextError> leave_rope_with_sprite(RopeSlotContext& context, std::uint64_t slot,
                                                      sim::MovementMode mode) {
  ZK_TRY(ro_require(context, slot));
  // The sprite is looked up before the mode changes, so a failed lookup returns with the actor
  // still in its old mode.
  const sim::ProviderEntry sprite = ZK_TRY(context.host->lookup_match_sprite(kRopeLeaveSprite, 0));
  return context.host->set_rope_actor_mode(*context.actors, slot, mode, true, 1, 0, &sprite);
}

std::expected<bool, TextError> project_rope_actor(RopeSlotContext& context, std::uint64_t slot,
                                                  std::int32_t x, std::int32_t y) {
  ZK_TRY(require_rope_slot(*context.actors, slot));
  // Here the operation's bool goes back to the caller, where set_rope_length discards it. Since
  // false is not an error, a caller has to look at both the error and the value.
  return ro_on_constraint(context, slot, [x, y](const sim::ConstraintContext& constraint) {
    return sim::project_onto_constraint(constraint, x, y);
  });
}

std::expected<RopeExitPose, TextError> rope_exit_pose(RopeSlotContext& context, std::uint64_t slot) {
  ZK_TRY(ro_require(context, slot));
  const sim::MovementRecord& m = (*context.actors->slots)[slot].movement;
  // Team and member come from the actor slot, while the exit and closing counts come from the
  // inventory's controls for the same slot number. Nothing is written.
  const ExitRecord& exit = context.inventory->actor_controls[slot].exit;
  return RopeExitPose{m.team,          m.member,           exit.exit_count,
                      exit.exit_limit, exit.closing_count, exit.closing_limit,
                      exit.exit_word};
}

}  // namespace zk::engine
