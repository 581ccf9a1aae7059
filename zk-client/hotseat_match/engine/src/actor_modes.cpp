// Actor operations of the engine around the movement modes. Each operation flushes the slots'
// requests into the journal before and after it changes an actor, so that the journal keeps the
// order in which the engine acted.
#include "zk/engine/actor_modes.h"

#include <memory>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/ammunition.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine {

using base::TextError;
using sim::kActorSlots;
using sim::kRequestEffectSound;
using sim::kRequestQueueReset;
using sim::kRequestTriple;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::MovementRecord;
using sim::PreparedMovementError;
using sim::PreparedServiceError;
using sim::ProviderEntry;

namespace {

// Names the budget in the error when the journal has no room for an entry of a detach or a
// finished tool use.
constexpr std::string_view kDetachedBudget = "match detached request budget";

TextError slot_text() {
  return session_text(actor_slot_error());
}

// The failure of an actor's movement as the text the session error gives it.
auto slot_failure(std::uint64_t slot) {
  // Wraps a movement error with its slot number for ZK_TRY_WITH; the number is captured by value.
  return [slot](PreparedMovementError e) {
    return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
  };
}

// Moves the requests waiting in the slots into the journal. A null journal is a programming error
// here and trips the check rather than returning a TextError.
std::expected<void, TextError> flush(ModeContext& c, ActorTable& actors) {
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  return flush_actor_requests_text(*c.journal, actors);
}

// A full request queue is reported in the same shape as a refused movement, so callers see one
// kind of slot error.
TextError capacity_failure(std::uint64_t slot) {
  return session_text(MovementSessionError::actor_slot(
      slot, PreparedMovementError::walking_service(PreparedServiceError::request_capacity())));
}

bool holds(const ActorTable& actors, std::uint64_t slot) {
  return slot_holds_actor(*actors.slots, slot);
}

// Returns the value before the decrement and stays at zero. A countdown of 2 yields 2, 1, 0 over
// three calls, so a stage guarded by it waits two steps and acts on the third.
std::uint32_t count_down(std::uint32_t& countdown) {
  const std::uint32_t old = countdown;
  if (countdown != 0) --countdown;
  return old;
}

}  // namespace

std::expected<void, TextError> start_actor_provider(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                    MovementMode mode, bool flag,
                                                    std::span<const ProviderEntry> items) {
  ZK_TRY(flush(c, actors));
  // Declared outside the branch because items may come to point into pose.items, which has to live
  // until the provider has started.
  IdlePose pose;
  // Only a bare idle request, with no reset and no items, takes its pose from the services. A
  // caller that passes either keeps full control of the queue.
  if (mode == MovementMode::kIdle && !flag && items.empty()) {
    if (!holds(actors, slot)) return std::unexpected(slot_text());
    pose = ZK_TRY(c.services->actor_idle_pose((*actors.slots)[slot], slot));
    items = pose.items;
    flag = pose.reset_queue;
  }
  // Needed for the paths that skipped the branch above, and asked again after the pose service has
  // run.
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  ZK_TRY_WITH(sim::start_movement_provider(actors.slots->edit(slot), mode, flag, items), slot_failure(slot));
  // The requests raised by the mode start go to the journal at once, ahead of those of the next
  // operation.
  return flush(c, actors);
}

std::expected<void, TextError> switch_actor_mode(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                 MovementMode mode) {
  ZK_TRY(flush(c, actors));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot& s = actors.slots->edit(slot);
  ToolRecord& tool = c.inventory->tools[slot];
  // The old mode and the old sprite are both read before the provider starts, since that call
  // replaces them and the decisions below still depend on them.
  const MovementMode old_mode = s.movement.mode;
  const bool was_base_pose = s.movement.provider.current.sprite == sim::kSpriteAimBase;

  std::vector<ProviderEntry> items;
  // Aiming starts from the base sprite at phase 0, except after the last tool stage, where no item
  // is passed.
  if (mode == MovementMode::kAiming && old_mode != MovementMode::kToolLastStage) {
    items.push_back(ZK_TRY(c.services->lookup_match_sprite(sim::kSpriteAimBase, 0)));
  } else if (mode == MovementMode::kToolFirstStage && !was_base_pose) {
    // Coming from another sprite, the first stage is given the base pose at the saved phase. If
    // that sprite is already showing, nothing is passed and the phase is restored after the start
    // instead.
    items.push_back(ZK_TRY(
        c.services->lookup_match_sprite(sim::kSpriteAimBase, static_cast<std::int32_t>(tool.saved_phase))));
  }
  // A terrain binding is released while the actor is still in its old mode. context_flag is set
  // first, so the release runs with the configuration byte already in the slot.
  if (s.movement.entry_word != 0) {
    s.movement.context_flag = c.configuration_byte;
    ZK_TRY(c.services->release_terrain_binding(c, actors, slot));
  }
  ZK_TRY_WITH(sim::start_movement_provider(s, mode, false, items), slot_failure(slot));
  if (mode == MovementMode::kToolFirstStage && was_base_pose) {
    // The saved phase is put back only into a sprite with rate 0; one with a rate keeps the phase
    // it has.
    if (s.movement.provider.current.rate == 0)
      s.movement.provider.current.phase = static_cast<std::int32_t>(tool.saved_phase);
    // Stage numbers follow the modes: 2, 3 and 4 for the first, second and last tool stage, 0 for
    // idle and aiming. step_strike_call_actor compares stage with mode, so the two have to change
    // together. Modes not listed leave the stage as it was.
    tool.stage = 2;
  } else if (mode == MovementMode::kIdle || mode == MovementMode::kAiming) {
    tool.stage = 0;
  } else if (mode == MovementMode::kToolFirstStage) {
    tool.stage = 2;
  } else if (mode == MovementMode::kToolSecondStage) {
    tool.stage = 3;
  } else if (mode == MovementMode::kToolLastStage) {
    tool.stage = 4;
  }
  const HolderRecord& holder = c.inventory->holders[slot];
  // The held actor is detached only when a tool mode gives way to a mode without a tool, the
  // holder's first and second values are equal and nothing is being held. With first = 1 and
  // second = 3 it stays attached. Rope re-entry is left out although it counts as a tool mode.
  if (sim::is_tool_mode(old_mode) && old_mode != MovementMode::kToolRopeReentry && !sim::is_tool_mode(mode) &&
      holder.first == holder.second && s.movement.holding == 0) {
    ZK_TRY(c.services->detach_held_actor(c, actors, slot));
  }
  return flush(c, actors);
}

std::expected<void, TextError> detach_actor_slot(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                 bool clear_hold) {
  // Checked ahead of the lookups below, because holders and attachment are indexed before holds()
  // is asked.
  ZK_CHECK(slot < kActorSlots, "match actor slot");
  EngineInventory& inv = *c.inventory;
  HolderRecord& holder = inv.holders[slot];
  // Nothing attached means success without a journal entry, so a second detach in a row writes
  // nothing.
  if (holder.holder_word == 0 && inv.attachment[slot] == 0) return {};
  // Older requests of the slots have to be in the journal before the detach entry, which is
  // appended directly.
  ZK_TRY(flush(c, actors));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  RequestJournal& j = *c.journal;
  // The journal entry is checked first so that a refused detach changes nothing.
  if (j.poisoned || j.index.size() >= kJournalIndexLimit || !j.fits(24))
    return std::unexpected(TextError(kDetachedBudget));
  // Saved before the word is zeroed, since the journal entry at the end reports the former holder.
  const std::uint32_t former = holder.holder_word;
  const MatchActorSlot& s = (*actors.slots)[slot];
  // Clearing the hold also resets the holder's first and second values. Without it they survive
  // the detach, and so does the movement's holding word.
  if (clear_hold) {
    actors.slots->edit(slot).movement.holding = 0;
    holder.first = 0;
    holder.second = 0;
  }
  holder.holder_word = 0;
  // The use is charged only for a slot with an attachment, and clearing the attachment afterwards
  // keeps a repeated detach from charging it again.
  if (inv.attachment[slot] != 0) {
    // Teams count from 1. Team 0 wraps to 4294967295 in the unsigned word and fails the bound
    // below, so no counter is touched.
    const std::uint32_t team = s.movement.team - 1;
    if (team < kInventoryTeams) {
      const std::uint8_t weapon = inv.team_weapon[team];
      // The range is tested before the weapon table is indexed, and a weapon that is not present
      // is not charged.
      if (weapon < kInventoryWeapons && inv.weapons[weapon].present != 0) {
        std::int32_t& counter = inv.use_counters[weapon][team];
        (void)charge_unit(counter);
      }
    }
    inv.attachment[slot] = 0;
  }
  // A zero stage also ends a strike call: step_strike_call_actor compares mode and stage only from
  // stage 2 on.
  inv.tools[slot].stage = 0;
  inv.tools[slot].countdown = 0;
  // Carries the team, the member and the former holder word. The room for it was tested before the
  // first change above.
  return append_journal_entry(j, JournalIndexEntry{slot, 1061, {s.movement.team, s.movement.member, former}},
                              kDetachedBudget);
}

std::expected<void, TextError> finish_attached_tool_use(ModeContext& c, ActorTable& actors,
                                                        std::uint64_t slot) {
  ZK_TRY(flush(c, actors));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  const MovementRecord& m = (*actors.slots)[slot].movement;
  // Written before the service runs, so the entry stands ahead of whatever the completion
  // journals. If it does not fit, the tool is not completed.
  ZK_TRY(append_journal_entry(*c.journal, JournalIndexEntry{slot, 1060, {m.team, m.member, 47}},
                              kDetachedBudget));
  const HolderRecord& holder = c.inventory->holders[slot];
  return c.services->complete_attached_tool(c, actors, slot, holder.first, holder.second);
}

// Advances the timed tool modes by one step. True means the mode was one of the four handled here,
// even if it only waited; false leaves the actor to other code.
std::expected<bool, TextError> step_attached_tool_actor(ModeContext& c, ActorTable& actors,
                                                        std::uint64_t slot) {
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  ToolRecord& tool = c.inventory->tools[slot];
  switch ((*actors.slots)[slot].movement.mode) {
    case MovementMode::kToolFirstStage: {
      // While the countdown runs, the step is used up by waiting. The tool takes effect on the
      // call that finds zero.
      if (count_down(tool.countdown) != 0) return true;
      ZK_TRY(finish_attached_tool_use(c, actors, slot));
      // Completing the tool calls out to the services, which may remove the actor, so the slot is
      // tested again before it is read.
      if (!holds(actors, slot)) return std::unexpected(slot_text());
      // Moves on only if the completion left the mode alone; a mode it set itself must not be
      // overwritten.
      if ((*actors.slots)[slot].movement.mode == MovementMode::kToolFirstStage) {
        // Zeroed so that the second stage does not inherit a wait set during the completion.
        tool.countdown = 0;
        ZK_TRY(switch_actor_mode(c, actors, slot, MovementMode::kToolSecondStage));
      }
      return true;
    }
    case MovementMode::kToolSecondStage: {
      if (count_down(tool.countdown) != 0) return true;
      // An actor that holds something goes straight back to idle; any other one plays the last
      // stage first.
      const bool holding = holds(actors, slot) && (*actors.slots)[slot].movement.holding != 0;
      ZK_TRY(
          switch_actor_mode(c, actors, slot, holding ? MovementMode::kIdle : MovementMode::kToolLastStage));
      return true;
    }
    case MovementMode::kToolLastStage: {
      const HolderRecord& h = c.inventory->holders[slot];
      // Returns to aiming while first is below second and third is not zero. First 1, second 3,
      // third 1 gives aiming; first 3, second 3 gives idle.
      const MovementMode next =
          (h.first < h.second && h.third != 0) ? MovementMode::kAiming : MovementMode::kIdle;
      ZK_TRY(switch_actor_mode(c, actors, slot, next));
      return true;
    }
    case MovementMode::kToolPose: {
      // A raised hold_flag keeps the pose, and the step still counts as handled.
      if (c.hold_flag) return true;
      ZK_TRY(switch_actor_mode(c, actors, slot, MovementMode::kIdle));
      ZK_TRY(flush(c, actors));
      return true;
    }
    default:
      return false;
  }
}

// Plays one step of a strike call. The first value of the result is true where the step has ended
// the call through a detach, the second is false where the slot holds no actor.
std::expected<StrikeCallStep, TextError> step_strike_call_actor(ModeContext& c, ActorTable& actors,
                                                                std::uint64_t slot) {
  // An empty slot is an ordinary result here, not an error as in step_attached_tool_actor.
  if (!holds(actors, slot)) return StrikeCallStep{false, false};
  ToolRecord& tool = c.inventory->tools[slot];
  const MovementRecord& m = (*actors.slots)[slot].movement;
  // Stages 2 to 4 of a strike call play in the timed tool modes, first to last.
  const auto stage_mode = [&tool] {
    // Stage 2 maps to the first mode, 3 to the next code and 4 to the one after. This relies on
    // the three modes having consecutive codes, and on the caller passing no stage below 2.
    return MovementMode{sim::mode_code(MovementMode::kToolFirstStage) + tool.stage - 2};
  };
  // The stage is tested first, so the subtraction in stage_mode never goes below zero. A mode that
  // no longer matches means something else took the actor over, and the call is dropped.
  if (tool.stage >= 2 && m.mode != stage_mode()) {
    ZK_TRY(detach_actor_slot(c, actors, slot, false));
    return StrikeCallStep{true, true};
  }
  switch (m.mode) {
    case MovementMode::kToolFirstStage: {
      // The strike waits until the sprite's phase has reached one whole unit; until then the
      // countdown is not touched either.
      if (m.provider.current.phase < sim::kFixedOne.raw()) return StrikeCallStep{false, true};
      tool.stage = 2;
      if (count_down(tool.countdown) != 0) return StrikeCallStep{false, true};
      const std::uint32_t value = ZK_TRY(c.services->admitted_strike_target(c, slot));
      // Kind 0 waits 30, kind 1 waits 60 and any other kind does not wait.
      const std::uint32_t delay = tool.kind == 0 ? 30 : (tool.kind == 1 ? 60 : 0);
      // A count of 0 gives 1000 and a count of 4 gives 5000; from 5 on the length is 0.
      const std::uint32_t length = tool.count < 5 ? 1000u * (tool.count + 1u) : 0u;
      // The target is a whole number and is turned into raw fixed-point units here.
      ZK_TRY(c.services->register_strike_carrier(
          c, actors, slot, sim::Fixed::from_int(static_cast<std::int32_t>(value)).raw(), delay, length));
      // Registering the carrier calls out to the services, so both the actor and its mode are
      // looked at again before the next stage starts.
      if (!holds(actors, slot)) {
        ZK_TRY(detach_actor_slot(c, actors, slot, false));
        return StrikeCallStep{true, false};
      }
      if ((*actors.slots)[slot].movement.mode == MovementMode::kToolFirstStage) {
        // The stage is raised with the mode. Left at 2, it would no longer match the second-stage
        // mode, and the next step would detach the actor.
        tool.stage = 3;
        tool.countdown = 0;
        ZK_TRY(start_actor_provider(c, actors, slot, MovementMode::kToolSecondStage, false, {}));
      }
      return StrikeCallStep{false, true};
    }
    case MovementMode::kToolSecondStage: {
      tool.stage = 3;
      if (count_down(tool.countdown) != 0) return StrikeCallStep{false, true};
      // Raised together with the mode for the same reason as in the first stage.
      tool.stage = 4;
      ZK_TRY(start_actor_provider(c, actors, slot, MovementMode::kToolLastStage, false, {}));
      return StrikeCallStep{false, true};
    }
    case MovementMode::kToolLastStage: {
      // With no reset and no items, start_actor_provider fetches the idle pose from the services.
      // The detach follows, so its journal entry comes after the requests of the idle start.
      ZK_TRY(start_actor_provider(c, actors, slot, MovementMode::kIdle, false, {}));
      ZK_TRY(detach_actor_slot(c, actors, slot, false));
      return StrikeCallStep{true, true};
    }
    // Reached with a stage below 2 in a mode without a timed stage; the call simply stays open.
    default:
      return StrikeCallStep{false, true};
  }
}

namespace {

// Puts one request into the slot's queue and flushes at once, so sounds enter the journal in the
// order of the calls. An empty capacity_text selects the general capacity error.
std::expected<void, TextError> append_and_flush(RequestJournal& journal, ActorTable& actors,
                                                std::uint64_t slot, std::uint32_t kind, std::uint32_t a,
                                                std::uint32_t b, std::uint32_t value,
                                                std::string_view capacity_text = {}) {
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  if (!actors.slots->edit(slot).append_request(kind, a, b, value)) {
    const PreparedServiceError e = capacity_text.empty() ? PreparedServiceError::request_capacity()
                                                         : PreparedServiceError::profile(capacity_text);
    return std::unexpected(
        session_text(MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e))));
  }
  return flush_actor_requests_text(journal, actors);
}

}  // namespace

std::expected<void, TextError> raise_slot_sound_54(RequestJournal& journal, ActorTable& actors,
                                                   std::uint64_t slot) {
  return raise_slot_sound(journal, actors, slot, sim::kSoundSlotEffectAlternate);
}

std::expected<void, TextError> raise_slot_sound(RequestJournal& journal, ActorTable& actors,
                                                std::uint64_t slot, std::uint32_t sound) {
  // Uses channel 3; raise_slot_sound_on takes a channel of the caller's choice.
  return raise_slot_sound_on(journal, actors, slot, sound, 3);
}

std::expected<void, TextError> raise_slot_sound_on(RequestJournal& journal, ActorTable& actors,
                                                   std::uint64_t slot, std::uint32_t sound,
                                                   std::uint32_t channel) {
  // The slot has not been checked yet, so the range test guards this index. Team 0 never reaches a
  // request for a bad slot, because append_and_flush refuses it first.
  const std::uint32_t team = slot < kActorSlots ? (*actors.slots)[slot].movement.team : 0;
  return append_and_flush(journal, actors, slot, kRequestEffectSound, team, sound, channel,
                          kEffectSoundRefusal);
}

std::expected<void, TextError> raise_slot_weapon_sound(RequestJournal& journal, ActorTable& actors,
                                                       std::uint64_t slot, std::uint32_t value) {
  return append_and_flush(journal, actors, slot, kRequestTriple, value, 3, 1);
}

namespace {

// Appends the queue-reset request and empties the provider queue of `record`; a full request queue
// is refused before anything changes.
std::expected<void, TextError> reset_provider_queue(MatchActorSlot& record, std::uint64_t slot) {
  // The request is the only step that can fail, so it comes first and a refusal leaves the queue
  // untouched.
  if (!record.append_request(kRequestQueueReset, 0, 0, 0)) return std::unexpected(capacity_failure(slot));
  record.movement.provider.current = ProviderEntry{};
  // Equal read and write positions at zero leave the ring empty, ready for an append at its start.
  record.movement.provider.queue_write = 0;
  record.movement.provider.queue_read = 0;
  return {};
}

}  // namespace

std::expected<void, TextError> reset_slot_providers(RequestJournal& journal, ActorTable& actors,
                                                    std::uint64_t slot) {
  if (slot >= kActorSlots) return std::unexpected(TextError("The exit has no physical tumbet identity."));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  // Can work on the live slot, because the reset either fails before its first change or
  // completes.
  ZK_TRY(reset_provider_queue(actors.slots->edit(slot), slot));
  return flush_actor_requests_text(journal, actors);
}

std::expected<void, TextError> refire_rope_providers(RequestJournal& journal, ActorTable& actors,
                                                     std::uint64_t slot,
                                                     const std::optional<ProviderEntry>& provider) {
  // An absent provider is refused before the reset, which would otherwise leave the actor with an
  // empty queue.
  if (!provider) return std::unexpected(TextError("A rope re-fire must not clear its provider."));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  // The reset may succeed and the append after it fail. On a copy, such a failure leaves the old
  // queue in the table.
  MatchActorSlot copy = (*actors.slots)[slot];
  ZK_TRY(reset_provider_queue(copy, slot));
  ZK_TRY_WITH(sim::append_provider_metadata(copy, *provider), slot_failure(slot));
  actors.slots->edit(slot) = copy;
  return flush_actor_requests_text(journal, actors);
}

std::expected<void, TextError> bind_slot_provider(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                  std::uint32_t sprite, std::int32_t phase,
                                                  bool reset_queue) {
  if (slot >= kActorSlots) {
    return std::unexpected(TextError("A terrain-tool principal requires a physical actor identity."));
  }
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  // Looked up before the slot is copied, so an unknown sprite ends the call with nothing changed.
  const ProviderEntry entry = ZK_TRY(c.services->lookup_match_sprite(sprite, phase));
  MatchActorSlot copy = (*actors.slots)[slot];
  // Without a reset the sprite is appended to what is already queued.
  if (reset_queue) ZK_TRY(reset_provider_queue(copy, slot));
  ZK_TRY_WITH(sim::append_provider_metadata(copy, entry), slot_failure(slot));
  actors.slots->edit(slot) = copy;
  return flush(c, actors);
}

std::expected<std::pair<std::int32_t, std::int32_t>, TextError> activate_actor_identity(
    SlotTable& slots, RequestJournal& journal, std::uint64_t slot, IdentityRetirement& retirement) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_text());
  std::uint64_t position = 0;
  // The identity is searched by an 8-bit number. The slot was tested above, so it is a valid actor
  // slot before it is narrowed.
  const auto found = find_actor_identity(position, static_cast<std::uint8_t>(slot), journal.registry);
  if (!found) return std::unexpected(TextError("Actor415 has no registered physical identity."));
  // An identity of rank 0 is left in place; any other rank is retired before the slot is
  // activated, and if that fails the activation word stays as it was.
  if (found->rank != 0) {
    ZK_TRY(retirement.retire_physical_identity(journal, found->entry));
  }
  MatchActorSlot& s = slots.edit(slot);
  s.context.activation_word = 0;
  return std::pair{s.movement.x, s.movement.y};
}

namespace {

// What an engine-side operation that calls out to another layer may change: the slots with their
// flush marks, the journal and the inventory. The slots and the journal take back their own
// changes through their marks; the inventory is small and copied whole. Everything is put back
// unless the operation succeeded.
class OperationMark {
 public:
  // The marks dereference c.journal, so callers check it first. A null inventory is allowed and
  // simply not saved.
  OperationMark(ModeContext& c, ActorTable& actors)
      : c_(c), actors_(actors), journal_(c.journal->mark()), actors_mark_(actors.mark()) {
    if (c.inventory != nullptr) inventory_ = std::make_unique<EngineInventory>(*c.inventory);
  }
  OperationMark(const OperationMark&) = delete;
  OperationMark& operator=(const OperationMark&) = delete;
  // Puts the slots, the journal and the inventory back on any exit without keep(), including early
  // returns inside ZK_TRY.
  ~OperationMark() {
    if (kept_) return;
    actors_.rollback(actors_mark_);
    c_.journal->rollback(std::move(journal_));
    if (inventory_ != nullptr) *c_.inventory = *inventory_;
  }
  // Call it after the last step that can fail. From then on the destructor does nothing.
  void keep() {
    actors_.keep(actors_mark_);
    c_.journal->keep(journal_);
    kept_ = true;
  }

 private:
  ModeContext& c_;
  ActorTable& actors_;
  RequestJournal::Mark journal_;
  ActorTable::Mark actors_mark_;
  std::unique_ptr<EngineInventory> inventory_;
  bool kept_ = false;
};

}  // namespace

std::expected<void, TextError> reenter_rope(ModeContext& c, ActorTable& actors, RopeHost& host,
                                            std::uint64_t slot, std::uint32_t rope_argument,
                                            std::int32_t rate) {
  // Has to come before the mark below, which reads the journal in its constructor.
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  OperationMark operation(c, actors);
  ZK_TRY(host.step_rope_actor(c, actors, slot, MovementMode::kAiming, rope_argument, 0, 4, 0));
  // The rope step runs in the host and may change or remove the actor, so the slot is tested again
  // before its mode is read.
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  if ((*actors.slots)[slot].movement.mode != MovementMode::kToolRopeReentry) {
    return std::unexpected(TextError("The rope entry requires the actual actor mode70."));
  }
  // The re-entry pose plays from its start at the rate the rope step asks for.
  ProviderEntry entry = ZK_TRY(c.services->lookup_match_sprite(kRopeReentrySprite, 0));
  // Overrides the rate that came with the sprite; phase 0 was asked for in the lookup.
  entry.rate = rate;
  // Requests raised by the rope step are journaled before the queue reset of the re-fire, which
  // keeps them in the order they happened.
  ZK_TRY(flush(c, actors));
  ZK_TRY(refire_rope_providers(*c.journal, actors, slot, entry));
  // The host receives the same entry that was just queued, together with the live slot. If it
  // refuses, the mark takes the queued entry back too.
  ZK_TRY(host.rope_refire(c, RopeRequest{true, entry}, actors.slots->edit(slot)));
  operation.keep();
  return {};
}

std::expected<bool, TextError> use_melee_in_jump(ModeContext& c, ActorTable& actors, MeleeHost& host,
                                                 std::uint64_t slot,
                                                 std::span<const MeleeWeaponRecord> weapons,
                                                 std::uint32_t selected, JumpMeleeUse& use) {
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  // Tested before the weapon is read from the span, so an empty weapon list is refused as well.
  if (selected >= weapons.size()) return std::unexpected(TextError("The melee selection is unavailable."));
  const MeleeWeaponRecord& weapon = weapons[selected];
  const MovementMode mode = (*actors.slots)[slot].movement.mode;
  const bool airborne = mode == MovementMode::kJumpWindUp || mode == MovementMode::kJumpInAir ||
                        mode == MovementMode::kJumpLanding || mode == MovementMode::kFalling;
  // False is a plain no with nothing changed. With melee_actions at 2, uses 0 and 1 pass and the
  // third is turned down; a second try in the same jump is turned down in any case.
  if (!airborne || use.used_this_jump || use.actions_used >= weapon.melee_actions) return false;

  OperationMark operation(c, actors);
  // The request is raised before the host acts, so it is queued ahead of those the action adds to
  // this slot.
  if (!actors.slots->edit(slot).append_request(kRequestTriple, 28, 3, 1)) {
    return std::unexpected(capacity_failure(slot));
  }
  ZK_TRY(movement_error_text(host.run_melee_action(c, actors, slot, weapon, use)));
  ZK_TRY(flush(c, actors));
  operation.keep();
  // The counters lie outside the mark, which could not restore them. They are raised here only
  // after everything that can fail has passed, so a refused action costs no use.
  use.used_this_jump = true;
  ++use.actions_used;
  return true;
}

std::expected<void, MovementSessionError> tool_idle_provider_entry(SlotTable& slots, std::uint64_t slot,
                                                                   const sim::IdleProviderChoice& choice) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  MatchActorSlot copy = slots[slot];
  // The movement is worked on apart from the copied slot and joined to it again at the end.
  MovementRecord m = copy.movement;
  // The idle return takes the record as adjusted here: an installed tool hands the body back as
  // active and not held, and a parachute drops its percent scale.
  if (m.mode == MovementMode::kToolInstalled) {
    m.body_active = 1;
    m.body_held = 0;
  } else if (m.mode == MovementMode::kParachute) {
    m.percent_scale = 0;
  }
  sim::MovementContext context;
  // Points at the copy, so a refused return leaves the real slot unchanged.
  context.slot = &copy;
  ZK_TRY_WITH(sim::return_tool_to_idle(m, copy.context_byte, choice, context), [slot](PreparedServiceError) {
    // Whatever the idle return refused, the engine reports the idle provider entry as unavailable.
    return MovementSessionError::actor_slot(
        slot, PreparedMovementError::walking_service(
                  PreparedServiceError::profile("normal tool idle provider/entry")));
  });
  copy.movement = m;
  // Set after the idle return, so it is zero whatever that call left in the copy.
  copy.context.holding_flag = 0;
  // The single write to the table, reached only on success.
  slots.edit(slot) = copy;
  return {};
}

}  // namespace zk::engine
