// Actor operations of the engine around the movement modes. Each operation flushes the slots'
// requests into the journal before and after it changes an actor, so that the journal keeps the
// order in which the engine acted.
#include "zk/sim/actor_modes.h"

#include <memory>

#include "zk/base/crash.h"

namespace zk::sim {

namespace {

// The refusal text that detach_actor_slot gives when the journal has no room, also handed to the
// appends of entries 1060 and 1061.
constexpr std::string_view kDetachedBudget = "match detached request budget";

std::string slot_text() {
  return actor_slot_error().message();
}

std::expected<void, std::string> flush(ModeContext& c, ActorTable& actors) {
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  return flush_actor_requests_text(*c.journal, actors);
}

bool holds(const ActorTable& actors, std::uint64_t slot) {
  return slot_holds_actor(*actors.slots, slot);
}

// Mode 114 is left out although its neighbours count. switch_actor_mode uses this to tell a change
// within the tool modes, such as 105 to 106, from leaving them, such as 107 to 101.
bool tool_mode(std::uint32_t mode) {
  return (mode >= 104 && mode <= 113) || mode == 115;
}

// Returns the value from before the decrement and stops at 0. Callers act when it returns 0, so a
// countdown of 2 gives 2, 1, 0: two steps wait and the third acts.
std::uint32_t count_down(std::uint32_t& countdown) {
  const std::uint32_t old = countdown;
  if (countdown != 0) --countdown;
  return old;
}

}  // namespace

// Starts a provider without touching the tool record, so callers that track a stage must set it
// themselves, as step_strike_call_actor does. switch_actor_mode is the variant that keeps the
// stage in line.
std::expected<void, std::string> start_actor_provider(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                      std::uint32_t mode, bool flag,
                                                      std::span<const ProviderEntry> items) {
  if (auto r = flush(c, actors); !r) return r;
  // Declared outside the branch because `items` may become a view of its entries, which must still
  // exist when start_movement_provider reads them.
  IdlePose pose;
  // Only a bare idle request, with neither a flag nor items, asks the services for a pose; the
  // pose then supplies both. An idle request with its own items or with the flag set is passed on
  // as given.
  if (mode == kModeIdle && !flag && items.empty()) {
    if (!holds(actors, slot)) return std::unexpected(slot_text());
    auto chosen = c.services->actor_idle_pose((*actors.slots)[slot], slot);
    if (!chosen) return std::unexpected(chosen.error());
    pose = std::move(*chosen);
    items = pose.items;
    flag = pose.reset_queue;
  }
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  if (auto r = start_movement_provider((*actors.slots)[slot], mode, flag, items); !r) {
    return std::unexpected(MovementSessionError::actor_slot(slot, r.error()).message());
  }
  return flush(c, actors);
}

// Changes the mode together with what depends on it: the opening sprite, the terrain binding, the
// tool stage and, on leaving the tool modes, the held tool. The old mode and the current sprite
// are read first because starting the provider may replace both.
std::expected<void, std::string> switch_actor_mode(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                   std::uint32_t mode) {
  if (auto r = flush(c, actors); !r) return r;
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot& s = (*actors.slots)[slot];
  ToolRecord& tool = c.inventory->tools[slot];
  const std::uint32_t old_mode = s.movement.mode;
  const bool was_base_pose = s.movement.provider.current.sprite == 100;

  std::vector<ProviderEntry> items;
  // Coming from 107, mode 103 gets no opening item; from other modes it starts sprite 100 at phase
  // 0. Mode 105 starts the same sprite at the saved phase unless it is already showing. The
  // lookups come before the binding is released, so a failed lookup leaves the binding and the
  // mode as they were.
  if (mode == 103 && old_mode != 107) {
    auto e = c.services->lookup_match_sprite(100, 0);
    if (!e) return std::unexpected(e.error());
    items.push_back(*e);
  } else if (mode == 105 && !was_base_pose) {
    auto e = c.services->lookup_match_sprite(100, static_cast<std::int32_t>(tool.saved_phase));
    if (!e) return std::unexpected(e.error());
    items.push_back(*e);
  }
  if (s.movement.entry_word != 0) {
    // The flag is set before the call so that the release already sees the slot with this
    // configuration byte.
    s.movement.context_flag = c.configuration_byte;
    if (auto r = c.services->release_terrain_binding(c, actors, slot); !r) return r;
  }
  if (auto r = start_movement_provider(s, mode, false, items); !r) {
    return std::unexpected(MovementSessionError::actor_slot(slot, r.error()).message());
  }
  if (mode == 105 && was_base_pose) {
    // Sprite 100 was showing already, so no item was queued and the saved phase is written
    // straight into the current entry. An entry with a non-zero rate is moving by itself and keeps
    // its phase.
    if (s.movement.provider.current.rate == 0)
      s.movement.provider.current.phase = static_cast<std::int32_t>(tool.saved_phase);
    // Stages 2, 3 and 4 belong to modes 105, 106 and 107, that is, mode minus 103; modes 101 and
    // 103 reset the stage to 0. step_strike_call_actor tests this same relation, so the two must
    // change together. Other modes leave the stage as it is.
    tool.stage = 2;
  } else if (mode == 101 || mode == 103) {
    tool.stage = 0;
  } else if (mode == 105) {
    tool.stage = 2;
  } else if (mode == 106) {
    tool.stage = 3;
  } else if (mode == 107) {
    tool.stage = 4;
  }
  const HolderRecord& holder = c.inventory->holders[slot];
  // The tool is let go only when a tool mode other than 112 gives way to a non-tool mode, the
  // holder's two values are equal and the actor is not holding. With first 1 and second 3, a
  // change from 107 to 103 keeps it; with 3 and 3, a change from 107 to 101 detaches it.
  if (tool_mode(old_mode) && old_mode != 112 && !tool_mode(mode) && holder.first == holder.second &&
      s.movement.holding == 0) {
    if (auto r = c.services->detach_held_actor(c, actors, slot); !r) return r;
  }
  return flush(c, actors);
}

// Clears what ties the slot to its tool and journals entry 1061 with the former holder word. With
// `clear_hold` false, the holding value and the holder's first and second survive the detach.
std::expected<void, std::string> detach_actor_slot(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                   bool clear_hold) {
  ZK_CHECK(slot < kActorSlots, "match actor slot");
  EngineInventory& inv = *c.inventory;
  HolderRecord& holder = inv.holders[slot];
  // With neither a holder word nor an attachment there is nothing to undo: the call succeeds
  // without a flush, a journal entry or a test that the slot holds an actor. Repeated detaches are
  // therefore harmless.
  if (holder.holder_word == 0 && inv.attachment[slot] == 0) return {};
  if (auto r = flush(c, actors); !r) return r;
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot& s = (*actors.slots)[slot];
  RequestJournal& j = *c.journal;
  // The journal entry is checked first so that a refused detach changes nothing.
  if (j.poisoned || j.index.size() >= kJournalIndexLimit || !j.fits(24))
    return std::unexpected(std::string(kDetachedBudget));
  // Kept because the word is cleared below, before the journal entry that reports it is built.
  const std::uint32_t former = holder.holder_word;
  if (clear_hold) {
    s.movement.holding = 0;
    holder.first = 0;
    holder.second = 0;
  }
  holder.holder_word = 0;
  if (inv.attachment[slot] != 0) {
    // The subtraction is unsigned, so team 0 wraps to 4294967295 and fails the range test below
    // instead of indexing the table.
    const std::uint32_t team = s.movement.team - 1;
    if (team < kInventoryTeams) {
      const std::uint8_t weapon = inv.team_weapon[team];
      if (weapon < kInventoryWeapons && inv.weapons[weapon].present != 0) {
        std::int32_t& counter = inv.use_counters[weapon][team];
        // A counter that is already negative is left alone.
        if (counter >= 0) --counter;
      }
    }
    inv.attachment[slot] = 0;
  }
  // With the stage back at 0, the mode test in step_strike_call_actor, which applies from stage 2
  // up, no longer fires for this slot.
  inv.tools[slot].stage = 0;
  inv.tools[slot].countdown = 0;
  return append_journal_entry(j, JournalIndexEntry{slot, 1061, {s.movement.team, s.movement.member, former}},
                              kDetachedBudget);
}

// Entry 1060 is journaled before the service completes the tool, so it stands ahead of whatever
// the completion journals. The completion may change the mode or empty the slot, so callers must
// look at the slot again afterwards.
std::expected<void, std::string> finish_attached_tool_use(ModeContext& c, ActorTable& actors,
                                                          std::uint64_t slot) {
  if (auto r = flush(c, actors); !r) return r;
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  const MovementRecord& m = (*actors.slots)[slot].movement;
  if (auto r = append_journal_entry(*c.journal, JournalIndexEntry{slot, 1060, {m.team, m.member, 47}},
                                    kDetachedBudget);
      !r) {
    return r;
  }
  const HolderRecord& holder = c.inventory->holders[slot];
  return c.services->complete_attached_tool(c, actors, slot, holder.first, holder.second);
}

// Advances an attached tool by one step: 105 completes the use and goes to 106, 106 goes to 107 or
// 101, and 107 goes to 103 or 101. True means that the mode is one handled here, even if the step
// only waited; false leaves the actor to other code.
std::expected<bool, std::string> step_attached_tool_actor(ModeContext& c, ActorTable& actors,
                                                          std::uint64_t slot) {
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  ToolRecord& tool = c.inventory->tools[slot];
  const std::uint32_t mode = (*actors.slots)[slot].movement.mode;
  switch (mode) {
    case 105: {
      if (count_down(tool.countdown) != 0) return true;
      if (auto r = finish_attached_tool_use(c, actors, slot); !r) return std::unexpected(r.error());
      if (!holds(actors, slot)) return std::unexpected(slot_text());
      // The completion may have moved the actor to another mode; only one still in 105 goes on to
      // 106. The countdown is zeroed so that 106 need not wait.
      if ((*actors.slots)[slot].movement.mode == 105) {
        tool.countdown = 0;
        if (auto r = switch_actor_mode(c, actors, slot, 106); !r) return std::unexpected(r.error());
      }
      return true;
    }
    case 106: {
      if (count_down(tool.countdown) != 0) return true;
      const bool holding = holds(actors, slot) && (*actors.slots)[slot].movement.holding != 0;
      // A holding actor skips 107 and goes straight to 101. Its non-zero holding value also keeps
      // switch_actor_mode from detaching the tool on that change.
      if (auto r = switch_actor_mode(c, actors, slot, holding ? 101 : 107); !r)
        return std::unexpected(r.error());
      return true;
    }
    case 107: {
      const HolderRecord& h = c.inventory->holders[slot];
      // Mode 103 follows only while first is below second and third is not 0. With first 1, second
      // 3 and third 1 the next mode is 103; with first 3 and second 3 it is 101.
      const std::uint32_t next = (h.first < h.second && h.third != 0) ? 103 : 101;
      if (auto r = switch_actor_mode(c, actors, slot, next); !r) return std::unexpected(r.error());
      return true;
    }
    case 115: {
      if (c.hold_flag) return true;
      if (auto r = switch_actor_mode(c, actors, slot, 101); !r) return std::unexpected(r.error());
      if (auto r = flush(c, actors); !r) return std::unexpected(r.error());
      return true;
    }
    default:
      return false;
  }
}

// Steps the strike call through 105, 106 and 107 and ends in 101 with the slot detached. In the
// result, the first value is true on the paths that detach, and the second is false when the slot
// no longer holds an actor.
std::expected<StrikeCallStep, std::string> step_strike_call_actor(ModeContext& c, ActorTable& actors,
                                                                  std::uint64_t slot) {
  if (!holds(actors, slot)) return StrikeCallStep{false, false};
  ToolRecord& tool = c.inventory->tools[slot];
  const MovementRecord& m = (*actors.slots)[slot].movement;
  // From stage 2 on, the mode must be the stage plus 103. If stage 3 finds mode 105 instead of
  // 106, something else has changed the mode, so the tool is detached with the hold values kept.
  if (tool.stage >= 2 && m.mode != tool.stage + 103u) {
    if (auto r = detach_actor_slot(c, actors, slot, false); !r) return std::unexpected(r.error());
    return StrikeCallStep{true, true};
  }
  switch (m.mode) {
    case 105: {
      // Until the phase reaches 65536 neither the stage nor the countdown moves, so the countdown
      // starts only once the pose has come that far.
      if (m.provider.current.phase < 65536) return StrikeCallStep{false, true};
      tool.stage = 2;
      if (count_down(tool.countdown) != 0) return StrikeCallStep{false, true};
      auto value = c.services->admitted_strike_target(c, slot);
      if (!value) return std::unexpected(value.error());
      // Kind 0 gives a delay of 30, kind 1 gives 60 and any other kind 0. The length grows with
      // the count: 0 gives 1000, 4 gives 5000, and 5 or more gives 0.
      const std::uint32_t delay = tool.kind == 0 ? 30 : (tool.kind == 1 ? 60 : 0);
      const std::uint32_t length = tool.count < 5 ? 1000u * (tool.count + 1u) : 0u;
      // The target value moves up by 16 bits before it is handed over, so 3 becomes 196608.
      if (auto r = c.services->register_strike_carrier(
              c, actors, slot, static_cast<std::int32_t>(*value << 16), delay, length);
          !r) {
        return std::unexpected(r.error());
      }
      // Registering the carrier goes through the services and may empty the slot, so the slot is
      // tested again before its mode is read.
      if (!holds(actors, slot)) {
        if (auto r = detach_actor_slot(c, actors, slot, false); !r) return std::unexpected(r.error());
        return StrikeCallStep{true, false};
      }
      if ((*actors.slots)[slot].movement.mode == 105) {
        // start_actor_provider leaves the stage alone. It is raised here so that the next step
        // finds stage 3 with mode 106 and does not take the pair for an interrupted call.
        tool.stage = 3;
        tool.countdown = 0;
        if (auto r = start_actor_provider(c, actors, slot, 106, false, {}); !r)
          return std::unexpected(r.error());
      }
      return StrikeCallStep{false, true};
    }
    case 106: {
      tool.stage = 3;
      if (count_down(tool.countdown) != 0) return StrikeCallStep{false, true};
      tool.stage = 4;
      if (auto r = start_actor_provider(c, actors, slot, 107, false, {}); !r)
        return std::unexpected(r.error());
      return StrikeCallStep{false, true};
    }
    case 107: {
      // Starting 101 first puts that change's requests in the journal ahead of the detach entry.
      if (auto r = start_actor_provider(c, actors, slot, 101, false, {}); !r)
        return std::unexpected(r.error());
      if (auto r = detach_actor_slot(c, actors, slot, false); !r) return std::unexpected(r.error());
      return StrikeCallStep{true, true};
    }
    default:
      return StrikeCallStep{false, true};
  }
}

namespace {

// Queues one request on the slot and flushes at once, so the request reaches the journal before
// anything the caller does next. A full queue gives the general capacity error, or the caller's
// own text when one is passed.
std::expected<void, std::string> append_and_flush(RequestJournal& journal, ActorTable& actors,
                                                  std::uint64_t slot, std::uint32_t kind, std::uint32_t a,
                                                  std::uint32_t b, std::uint32_t value,
                                                  std::string_view capacity_text = {}) {
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot& s = (*actors.slots)[slot];
  if (!s.append_request(kind, a, b, value)) {
    const PreparedServiceError e = capacity_text.empty() ? PreparedServiceError::request_capacity()
                                                         : PreparedServiceError::profile(capacity_text);
    return std::unexpected(
        MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e)).message());
  }
  return flush_actor_requests_text(journal, actors);
}

constexpr std::string_view kEffectSoundText = "match effect sound kind";

}  // namespace

std::expected<void, std::string> raise_slot_sound_54(RequestJournal& journal, ActorTable& actors,
                                                     std::uint64_t slot) {
  return raise_slot_sound(journal, actors, slot, 54);
}

std::expected<void, std::string> raise_slot_sound(RequestJournal& journal, ActorTable& actors,
                                                  std::uint64_t slot, std::uint32_t sound) {
  return raise_slot_sound_on(journal, actors, slot, sound, 3);
}

std::expected<void, std::string> raise_slot_sound_on(RequestJournal& journal, ActorTable& actors,
                                                     std::uint64_t slot, std::uint32_t sound,
                                                     std::uint32_t channel) {
  // The range test only protects the array read. A slot outside the table gets team 0 here, and
  // append_and_flush then decides whether the slot holds an actor.
  const std::uint32_t team = slot < kActorSlots ? (*actors.slots)[slot].movement.team : 0;
  return append_and_flush(journal, actors, slot, kRequestEffectSound, team, sound, channel, kEffectSoundText);
}

std::expected<void, std::string> raise_slot_weapon_sound(RequestJournal& journal, ActorTable& actors,
                                                         std::uint64_t slot, std::uint32_t value) {
  return append_and_flush(journal, actors, slot, kRequestTriple, value, 3, 1);
}

namespace {

// Appends the queue-reset request and empties the provider queue of `record`; a full request queue
// is refused before anything changes.
std::expected<void, std::string> reset_provider_queue(MatchActorSlot& record, std::uint64_t slot) {
  if (!record.append_request(kRequestQueueReset, 0, 0, 0)) {
    return std::unexpected(
        MovementSessionError::actor_slot(
            slot, PreparedMovementError::walking_service(PreparedServiceError::request_capacity()))
            .message());
  }
  record.movement.provider.current = ProviderEntry{};
  // Setting both indexes to 0 is what empties the queue; the stored entries are not wiped.
  record.movement.provider.queue_write = 0;
  record.movement.provider.queue_read = 0;
  return {};
}

}  // namespace

// Works on the slot in place, without a copy, because the reset is the only step before the flush
// that can fail and it refuses before it changes anything.
std::expected<void, std::string> reset_slot_providers(RequestJournal& journal, ActorTable& actors,
                                                      std::uint64_t slot) {
  if (slot >= kActorSlots) return std::unexpected(std::string("The exit has no physical tumbet identity."));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot& s = (*actors.slots)[slot];
  if (auto reset = reset_provider_queue(s, slot); !reset) return reset;
  return flush_actor_requests_text(journal, actors);
}

// Replaces the slot's provider with the given entry. Reset and append run on a copy that is stored
// only when both succeed, so a refused append cannot leave the slot with an emptied queue. A
// failing flush comes after the store and is not undone here; reenter_rope covers that with its
// rollback.
std::expected<void, std::string> refire_rope_providers(RequestJournal& journal, ActorTable& actors,
                                                       std::uint64_t slot,
                                                       const std::optional<ProviderEntry>& provider) {
  // Without an entry the reset would leave the slot with no provider at all, so this is refused
  // first.
  if (!provider) return std::unexpected(std::string("A rope re-fire must not clear its provider."));
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  MatchActorSlot copy = (*actors.slots)[slot];
  if (auto reset = reset_provider_queue(copy, slot); !reset) return reset;
  if (auto r = append_provider_metadata(copy, *provider); !r) {
    return std::unexpected(MovementSessionError::actor_slot(slot, r.error()).message());
  }
  (*actors.slots)[slot] = copy;
  return flush_actor_requests_text(journal, actors);
}

// Looks up a sprite and appends it to the slot's provider, using the same copy-then-store order as
// refire_rope_providers. Without `reset_queue`, the current entry and the queue are kept and no
// reset request is made.
std::expected<void, std::string> bind_slot_provider(ModeContext& c, ActorTable& actors, std::uint64_t slot,
                                                    std::uint32_t sprite, std::int32_t phase,
                                                    bool reset_queue) {
  if (slot >= kActorSlots) {
    return std::unexpected(std::string("A terrain-tool principal requires a physical actor identity."));
  }
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  auto entry = c.services->lookup_match_sprite(sprite, phase);
  if (!entry) return std::unexpected(entry.error());
  MatchActorSlot copy = (*actors.slots)[slot];
  if (reset_queue) {
    if (auto reset = reset_provider_queue(copy, slot); !reset) return reset;
  }
  if (auto r = append_provider_metadata(copy, *entry); !r) {
    return std::unexpected(MovementSessionError::actor_slot(slot, r.error()).message());
  }
  (*actors.slots)[slot] = copy;
  return flush(c, actors);
}

std::expected<std::pair<std::int32_t, std::int32_t>, std::string> activate_actor_identity(
    SlotTable& slots, RequestJournal& journal, std::uint64_t slot, IdentityRetirement& retirement) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_text());
  std::uint64_t position = 0;
  const auto found = find_actor_identity(position, static_cast<std::uint8_t>(slot), journal.registry);
  if (!found) return std::unexpected(std::string("Actor415 has no registered physical identity."));
  // A non-zero rank means that the found identity has to be retired first; rank 0 goes straight
  // on. A failed retirement returns before the activation word is cleared.
  if (found->rank != 0) {
    if (auto r = retirement.retire_physical_identity(journal, found->entry); !r)
      return std::unexpected(r.error());
  }
  MatchActorSlot& s = slots[slot];
  s.context.activation_word = 0;
  return std::pair{s.movement.x, s.movement.y};
}

namespace {

// What an engine-side operation that calls out to another layer may change: the slots with their
// flush marks, the journal and the inventory. The journal's lists only grow while a tick runs, so
// their lengths are enough to take back what was appended; the registry and the slot cursors are
// copied whole. Everything is put back unless the operation succeeded.
class EngineRollback {
 public:
  // Takes the snapshot that the destructor restores. The journal is dereferenced at once, so
  // callers check the pointer beforehand; the inventory may be absent and is then neither saved
  // nor restored. The context and the actor table must outlive this object.
  EngineRollback(ModeContext& c, ActorTable& actors)
      : c_(c),
        actors_(actors),
        slots_(std::make_unique<SlotTable>(*actors.slots)),
        flushed_(actors.flushed),
        registry_(c.journal->registry),
        registry_events_(c.journal->registry_events.size()),
        task_events_(c.journal->task_events.size()),
        index_(c.journal->index.size()),
        health_receipts_(c.journal->health_receipts.size()),
        actor_effects_(c.journal->actor_effects.size()),
        common_cues_(c.journal->common_cues.size()),
        entity_effects_(c.journal->entity_effects.size()),
        request_cursors_(c.journal->request_cursors),
        controller_position_(c.journal->controller_position),
        poisoned_(c.journal->poisoned),
        latched_failure_(c.journal->latched_failure),
        blast_marks_(c.journal->blast_marks) {
    if (c.inventory != nullptr) inventory_ = std::make_unique<EngineInventory>(*c.inventory);
  }
  EngineRollback(const EngineRollback&) = delete;
  EngineRollback& operator=(const EngineRollback&) = delete;
  // Runs on every early return, so error paths need no clean-up of their own.
  ~EngineRollback() {
    if (kept_) return;
    *actors_.slots = *slots_;
    actors_.flushed = flushed_;
    RequestJournal& j = *c_.journal;
    j.registry = std::move(registry_);
    // The lists are cut back to their saved lengths: an index of 40 entries that grew to 43 drops
    // the last three. Changes made to entries below the old length would not be undone.
    j.registry_events.resize(registry_events_);
    j.task_events.resize(task_events_);
    j.index.resize(index_);
    j.health_receipts.resize(health_receipts_);
    j.actor_effects.resize(actor_effects_);
    j.common_cues.resize(common_cues_);
    j.entity_effects.resize(entity_effects_);
    j.request_cursors = std::move(request_cursors_);
    j.controller_position = controller_position_;
    j.poisoned = poisoned_;
    j.latched_failure = std::move(latched_failure_);
    j.blast_marks = blast_marks_;
    if (inventory_ != nullptr) *c_.inventory = *inventory_;
  }
  // Call this after the last step that can fail; an error returned later would leave its changes
  // in place.
  void keep() noexcept { kept_ = true; }

 private:
  ModeContext& c_;
  ActorTable& actors_;
  std::unique_ptr<SlotTable> slots_;
  std::array<std::uint8_t, kActorSlots> flushed_;
  CommonRegistry registry_;
  std::size_t registry_events_, task_events_, index_, health_receipts_, actor_effects_, common_cues_,
      entity_effects_;
  std::array<std::vector<std::uint64_t>, kActorSlots> request_cursors_;
  std::optional<std::pair<std::int32_t, std::int32_t>> controller_position_;
  bool poisoned_;
  std::optional<std::string> latched_failure_;
  std::uint8_t blast_marks_;
  std::unique_ptr<EngineInventory> inventory_;
  bool kept_ = false;
};

// Gives the same message as append_and_flush does without a text of its own, for the caller that
// queues its request directly.
std::string capacity_text(std::uint64_t slot) {
  return MovementSessionError::actor_slot(
             slot, PreparedMovementError::walking_service(PreparedServiceError::request_capacity()))
      .message();
}

}  // namespace

// Runs the host's rope step, then replaces the resulting provider with the re-entry sprite at the
// requested rate and tells the host about the same entry. A failure at any point puts slots,
// journal and inventory back as they were.
std::expected<void, std::string> reenter_rope(ModeContext& c, ActorTable& actors, RopeHost& host,
                                              std::uint64_t slot, std::uint32_t rope_argument,
                                              std::int32_t rate) {
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  EngineRollback rollback(c, actors);
  if (auto r = host.step_rope_actor(c, actors, slot, 103, rope_argument, 0, 4, 0); !r) return r;
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  // The step can succeed without the actor entering the rope mode, and that counts as a failure
  // here. 112 is 70 in hexadecimal, the form used in the error text.
  if ((*actors.slots)[slot].movement.mode != 112) {
    return std::unexpected(std::string("The rope entry requires the actual actor mode70."));
  }
  // The re-entry pose plays from its start at the rate the rope step asks for.
  auto entry = c.services->lookup_match_sprite(kRopeReentrySprite, 0);
  if (!entry) return std::unexpected(entry.error());
  entry->rate = rate;
  // Requests left by the rope step go out first, so they precede the queue reset that the re-fire
  // raises.
  if (auto r = flush(c, actors); !r) return r;
  if (auto r = refire_rope_providers(*c.journal, actors, slot, *entry); !r) return r;
  if (auto r = host.rope_refire(c, RopeRequest{true, *entry}, (*actors.slots)[slot]); !r) return r;
  rollback.keep();
  return {};
}

// Returns false, with nothing changed, when the actor is in none of the four listed modes, has
// already used melee in this jump or has no actions left: with melee_actions 2, an actions_used of
// 2 is refused. An empty slot or a selection outside the list is an error instead.
std::expected<bool, std::string> use_melee_in_jump(ModeContext& c, ActorTable& actors, MeleeHost& host,
                                                   std::uint64_t slot,
                                                   std::span<const MeleeWeaponRecord> weapons,
                                                   std::uint32_t selected, JumpMeleeUse& use) {
  ZK_CHECK(c.journal != nullptr, "mode context holds its journal");
  if (!holds(actors, slot)) return std::unexpected(slot_text());
  if (selected >= weapons.size()) return std::unexpected(std::string("The melee selection is unavailable."));
  const MeleeWeaponRecord& weapon = weapons[selected];
  const std::uint32_t mode = (*actors.slots)[slot].movement.mode;
  const bool airborne = mode == 117 || mode == 118 || mode == 119 || mode == 123;
  if (!airborne || use.used_this_jump || use.actions_used >= weapon.melee_actions) return false;

  // Created only after the refusals, so a call that does nothing does not pay for copying the
  // tables.
  EngineRollback rollback(c, actors);
  // This request has the same form as one from raise_slot_weapon_sound with value 28, but it is
  // not flushed here: it is already queued when the melee action runs.
  if (!(*actors.slots)[slot].append_request(kRequestTriple, 28, 3, 1)) {
    return std::unexpected(capacity_text(slot));
  }
  if (auto r = movement_error_text(host.run_melee_action(c, actors, slot, weapon, use)); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = flush(c, actors); !r) return std::unexpected(r.error());
  rollback.keep();
  // The rollback does not cover `use`, so the use is counted only once nothing can fail any more.
  use.used_this_jump = true;
  ++use.actions_used;
  return true;
}

// Returns a tool actor to idle on a copy of the slot and stores it only on success. It has no
// journal and does not flush, so requests queued on the slot wait for a later flush.
std::expected<void, MovementSessionError> tool_idle_provider_entry(SlotTable& slots, std::uint64_t slot,
                                                                   const IdleProviderChoice& choice) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  MatchActorSlot copy = slots[slot];
  MovementRecord m = copy.movement;
  // These fields are prepared according to the old mode, so this must come before
  // return_tool_to_idle works on the record.
  if (m.mode == 111) {
    m.body_active = 1;
    m.body_held = 0;
  } else if (m.mode == 122) {
    m.percent_scale = 0;
  }
  MovementContext context;
  // The context points at the copy, so what the call changes through it is also dropped on
  // failure.
  context.slot = &copy;
  if (auto r = return_tool_to_idle(m, copy.context_byte, choice, context); !r) {
    return std::unexpected(MovementSessionError::actor_slot(
        slot, PreparedMovementError::walking_service(
                  PreparedServiceError::profile("normal tool idle provider/entry"))));
  }
  // The separately edited movement record replaces the one in the copy, so movement changes made
  // through the context's slot would be overwritten here.
  copy.movement = m;
  copy.context.holding_flag = 0;
  slots[slot] = copy;
  return {};
}

}  // namespace zk::sim
