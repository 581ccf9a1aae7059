// Mode switches and the provider queue. The switch journals its requests in a fixed order
// (snapshot, category change, queue reset, queued sprites, mode, holding flag) so that replays of
// the journal see the same sequence on every machine.
#include "zk/sim/movement.h"

#include "zk/base/crash.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

namespace {

// One text covers three refusals of a mode switch: a mode that is not admitted, too many items,
// and an item that fails valid_item.
constexpr std::string_view kModeProviderText = "ordinary match mode/provider";
constexpr std::string_view kEntryTailText = "ordinary match entry tail";
constexpr std::string_view kMetadataText = "ordinary match provider metadata";
constexpr std::string_view kQueueFullText = "ordinary match provider queue full";
constexpr std::string_view kAppendCountText = "match provider append count";

PreparedMovementError profile_error(std::string_view text) {
  return PreparedMovementError::walking_service(PreparedServiceError::profile(text));
}
PreparedMovementError capacity_error() {
  return PreparedMovementError::walking_service(PreparedServiceError::request_capacity());
}

// Both cursors must lie in 0 to 15 before they index the ring. The write cursor is tested first,
// so it is the one reported when both are outside.
std::optional<ProviderError> check_cursors(const ProviderQueue& q) noexcept {
  if (q.queue_write > 15) return ProviderError::cursor_outside(0x1c, q.queue_write);
  if (q.queue_read > 15) return ProviderError::cursor_outside(0x20, q.queue_read);
  return std::nullopt;
}

// Equal cursors mean an empty ring, so one place stays unused and at most 15 entries wait. With
// write 15 and read 0, (15 + 1) % 16 is 0 and the ring counts as full.
bool queue_full(const ProviderQueue& q) noexcept {
  return (q.queue_write + 1) % 16 == q.queue_read;
}

// Stores the entry at the write cursor; an idle queue starts playing it at once.
void store_entry(ProviderQueue& q, const ProviderEntry& entry) noexcept {
  // The caller must have checked the cursors and the room. On an idle, empty queue with both
  // cursors at 0, the entry goes to place 0, becomes current, and both cursors end at 1, so
  // nothing waits.
  q.queue[q.queue_write] = entry;
  q.queue_write = (q.queue_write + 1) % 16;
  if (q.current.sprite == 0) {
    q.current = q.queue[q.queue_read];
    q.queue_read = (q.queue_read + 1) % 16;
  }
}

// The waiting entries are not cleared; equal cursors put them out of reach until they are
// overwritten. A current sprite of 0 marks the queue idle, so the next stored entry plays at once.
void empty_queue(ProviderQueue& q) noexcept {
  q.current = ProviderEntry{};
  q.queue_write = 0;
  q.queue_read = 0;
}

// Sprite 0 is the idle mark and cannot be queued as an item. A positive divisor rules out both
// division failures that advance_provider_phase tests for.
bool valid_item(const ProviderEntry& e) noexcept {
  return e.sprite != 0 && e.divisor > 0;
}

// Step 9 of a switch: journal and queue each item.
std::optional<PreparedMovementError> queue_items(MatchActorSlot& s, std::span<const ProviderEntry> items) {
  // A failure can leave earlier items queued and a request journalled for the refused one, so the
  // callers pass a copy of the slot and drop it on an error.
  for (const ProviderEntry& item : items) {
    if (!s.append_request(kRequestProviderSprite, item.sprite, 0, 0)) return capacity_error();
    if (auto e = check_cursors(s.movement.provider)) return PreparedMovementError::of_provider(*e);
    if (queue_full(s.movement.provider)) return profile_error(kQueueFullText);
    store_entry(s.movement.provider, item);
  }
  return std::nullopt;
}

}  // namespace

// The tests run in order and everything they do not name falls to 9. A switch journals a category
// change only when this result differs from the record's category.
std::uint32_t mode_contact_category(MovementMode mode) noexcept {
  if (mode == MovementMode::kHeldPose || mode == MovementMode::kMobilityPose ||
      mode == MovementMode::kMobilityPoseAlternate)
    return 12;
  if ((mode >= MovementMode::kToolFlagCleared && mode <= MovementMode::kToolInUse) ||
      mode == MovementMode::kToolExit || mode == MovementMode::kFlyingAfterImpact ||
      (mode >= MovementMode::kDeath && mode <= MovementMode::kDrowningPose))
    return 10;
  return 9;
}

bool mode_admitted(MovementMode mode, bool with_context) noexcept {
  // Bit (code - 101) of the mask admits a code without a context; the mask reaches to 132, which
  // no step uses but a switch still admits.
  const std::uint32_t code = mode_code(mode);
  const std::uint32_t first = mode_code(MovementMode::kIdle);
  // The range test comes first because a shift by 32 or more is undefined. Code 101 reads bit 0,
  // which is set; code 102 reads bit 1, which is clear, so it is refused here; code 126 reads bit
  // 25, which is set.
  if (code >= first && code <= first + 31 && ((0xF20053FDu >> (code - first)) & 1u) != 0) return true;
  return with_context && (mode == MovementMode::kToolInstalled || mode == MovementMode::kToolRopeReentry ||
                          mode == MovementMode::kHeldPose ||
                          (mode >= MovementMode::kMobilityPose && mode <= MovementMode::kParachute));
}

// All changes, journal requests included, go to a copy of the slot that replaces the original only
// at the end, so a refusal at any step leaves the caller's slot as it was.
std::expected<void, PreparedMovementError> start_movement_provider(
    MatchActorSlot& slot, MovementMode mode, bool reset_queue, std::span<const ProviderEntry> items,
    const std::optional<ProviderContext>& context) {
  if (!mode_admitted(mode, context.has_value()) || items.size() > kProviderItemLimit) {
    return std::unexpected(profile_error(kModeProviderText));
  }
  for (const ProviderEntry& item : items) {
    if (!valid_item(item)) return std::unexpected(profile_error(kModeProviderText));
  }
  MatchActorSlot s = slot;
  MovementRecord& m = s.movement;
  // A switch without a context does not consume a pending entry word or value, so it refuses while
  // either is nonzero.
  if (!context && (m.entry_word != 0 || m.entry_value != 0))
    return std::unexpected(profile_error(kEntryTailText));
  // The snapshot must hold the sprite and phase that were playing before the switch, so it is
  // journalled ahead of the queue reset and the new items.
  if (!s.append_request(kRequestSnapshot, m.provider.current.sprite,
                        static_cast<std::uint32_t>(m.provider.current.phase), 0)) {
    return std::unexpected(capacity_error());
  }
  const std::uint32_t category = mode_contact_category(mode);
  // The old category has to be journalled before the record takes the new one, since the first
  // request reads it from the record. An unchanged category adds no request.
  if (category != m.category) {
    if (!s.append_request(kRequestCategoryOld, m.team, m.member, m.category))
      return std::unexpected(capacity_error());
    if (!s.append_request(kRequestCategoryNew, m.team, m.member, category))
      return std::unexpected(capacity_error());
    m.category = category;
  }

  // The mode field is overwritten only near the end; until then the steps compare the mode being
  // left with the one being entered.
  const MovementMode old = m.mode;
  if (old == MovementMode::kJumpInAir) m.response = 1;
  if (old == MovementMode::kParachute) m.percent_scale = 0;
  // Setting the bit on leaving comes before clearing it on entry, so a switch from this mode to
  // itself ends with the bit clear.
  if (old == MovementMode::kToolFlagCleared) m.flags |= 0x200u;
  if (mode == MovementMode::kToolFlagCleared) m.flags &= ~0x200u;
  if (mode == MovementMode::kToolBodyHeld) {
    m.flags = 0x400000;
    m.body_active = 0;
    m.body_held = 1;
  }
  if (old == MovementMode::kToolBodyHeld) {
    m.flags = 0xE46200;
    m.body_active = 1;
    m.body_held = 0;
  }
  m.speed_scale = (mode == MovementMode::kParachute ? 0.8_fx : 1.0_fx).raw();
  // This release runs before the death and drowning branch, which sets body_held again; in the
  // other order a body leaving the installed tool to die would end up not held.
  if (old == MovementMode::kToolInstalled) {
    m.body_held = 0;
    m.body_active = 1;
  }
  if (mode == MovementMode::kIdle) {
    m.idle_extra = 0;
    m.landing_speed = 0;
    m.probe_ground = 1;
    m.context_flag = 0;
  } else if (mode == MovementMode::kDeath || mode == MovementMode::kDrowning) {
    m.vy = 0;
    m.vx = 0;
    m.angular_velocity = 0;
    m.body_held = 1;
    if (mode == MovementMode::kDrowning) m.flags = 0x40000;
  } else if (mode == MovementMode::kDrowningPose) {
    m.flags = 0x400000;
  }

  if (context) {
    if (mode == MovementMode::kParachute) {
      // Leaving the parachute zeroed this scale further up, so the context's percentage has to be
      // written after that step to survive a switch from parachute to parachute.
      m.percent_scale = Fixed::from_percent(context->percentage).raw();
    } else if (mode == MovementMode::kMobilityPose || mode == MovementMode::kMobilityPoseAlternate) {
      s.context.rope_coefficient_present = 1;
      s.context.rope_coefficient = static_cast<std::uint32_t>((0.995_fx).raw());
      s.context.tool_pose_word = 0;
    }
    if (mode == MovementMode::kHeldPose) m.angle = 0;
    if (mode == MovementMode::kToolInstalled) {
      m.vy = 0;
      m.vx = 0;
      m.body_active = 0;
      m.body_held = 1;
    }
  }

  // With a reset the first item finds an idle queue and plays at once. Without one, the items line
  // up behind the entries already waiting.
  if (reset_queue) {
    if (!s.append_request(kRequestQueueReset, 0, 0, 0)) return std::unexpected(capacity_error());
    empty_queue(m.provider);
  }
  if (auto e = queue_items(s, items)) return std::unexpected(*e);
  // A context may come without a value; the slot then keeps the context value it already had.
  if (context && context->value) {
    s.context.context_present = 1;
    s.context.context_value = *context->value;
  }
  if (!s.append_request(kRequestMode, m.team, m.member, mode_code(mode)))
    return std::unexpected(capacity_error());
  // The flag is judged by the mode being entered, because the record still holds the old one here.
  // A nonzero entry tail or holding field raises it in any mode.
  const std::uint32_t holding = (is_tool_mode(mode) || m.entry_tail != 0 || m.holding != 0) ? 1u : 0u;
  s.context.holding_flag = holding;
  if (!s.append_request(kRequestHolding, m.team, m.member, holding)) return std::unexpected(capacity_error());
  m.mode = mode;
  slot = s;
  return {};
}

// Queues a single entry without a reset, on a copy, because queue_items journals the sprite before
// it can find the ring full.
std::expected<void, PreparedMovementError> append_provider_metadata(MatchActorSlot& slot,
                                                                    const ProviderEntry& entry) {
  if (!valid_item(entry)) return std::unexpected(profile_error(kMetadataText));
  MatchActorSlot s = slot;
  if (auto e = queue_items(s, std::span<const ProviderEntry>(&entry, 1))) return std::unexpected(*e);
  slot = s;
  return {};
}

// An empty span is accepted: with a reset it just stops the current entry and drops the waiting
// ones, and without a reset it changes nothing.
std::expected<void, PreparedMovementError> append_provider_items(MatchActorSlot& slot, bool reset_queue,
                                                                 std::span<const ProviderEntry> items) {
  if (items.size() > kProviderItemLimit) return std::unexpected(profile_error(kAppendCountText));
  MatchActorSlot s = slot;
  if (reset_queue) {
    if (!s.append_request(kRequestQueueReset, 0, 0, 0)) return std::unexpected(capacity_error());
    empty_queue(s.movement.provider);
  }
  if (auto e = queue_items(s, items)) return std::unexpected(*e);
  slot = s;
  return {};
}

std::expected<ProviderEntry, PreparedServiceError> lookup_movement_resource(const MatchActorSlot& slot,
                                                                            std::uint32_t sprite) {
  // The count is cut to the table's limit so that a larger number cannot read past the entries. If
  // a sprite is listed twice, the first listing wins.
  const std::size_t n = std::min<std::size_t>(slot.metadata.count, kMovementMetadataLimit);
  for (std::size_t i = 0; i < n; ++i) {
    const MovementResource& r = slot.metadata.entries[i];
    if (r.sprite == sprite) return ProviderEntry{0, r.sprite, r.rate, r.loop, r.divisor};
  }
  return std::unexpected(PreparedServiceError::of_metadata(MovementMetadataError::not_supplied(sprite)));
}

// A full queue is not an error here: the result is false and the entry is not stored. Nothing is
// journalled, so a caller that needs a request appends it itself.
std::expected<bool, ProviderError> push_provider_entry(ProviderQueue& queue, const ProviderEntry& entry) {
  if (auto e = check_cursors(queue)) return std::unexpected(*e);
  if (queue_full(queue)) return false;
  store_entry(queue, entry);
  return true;
}

// Moves the current entry's phase by step * rate / divisor and, when it finishes with another
// waiting, passes the step on to the next. Each further pass takes one entry from the ring, so the
// loop ends after 16 passes at most.
std::expected<void, ProviderError> advance_provider_phase(ProviderQueue& q, std::int32_t step) {
  if (auto e = check_cursors(q)) return std::unexpected(*e);
  if (step == 0 || q.current.sprite == 0) return {};
  // The step never writes the waiting entries, only the current one and the read cursor, so those
  // two are all a failure has to put back.
  const ProviderEntry saved_current = q.current;
  const std::uint32_t saved_read = q.queue_read;
  const auto fail = [&](ProviderError e) {
    q.current = saved_current;
    q.queue_read = saved_read;
    return std::unexpected(e);
  };
  for (;;) {
    ProviderEntry& cur = q.current;
    // Entries stored through push_provider_entry or queue_provider_sprite do not pass valid_item,
    // so a zero or negative divisor is handled here.
    if (cur.divisor == 0) return fail(ProviderError{ProviderError::Cause::DivisorZero, 0, 0, {}});
    const std::int32_t scaled = (Fixed::from_raw(step) * Fixed::from_raw(cur.rate)).raw();
    // Dividing the most negative value by -1 gives 2^31, which does not fit in 32 bits and is
    // undefined in C++.
    if (cur.divisor == -1 && scaled == INT32_MIN) {
      return fail(ProviderError{ProviderError::Cause::QuotientOverflow, 0, 0, {}});
    }
    const std::int32_t delta = scaled / cur.divisor;
    const std::int32_t old_phase = cur.phase;
    cur.phase =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(cur.phase) + static_cast<std::uint32_t>(delta));
    // With nothing waiting, the current entry stays and its phase keeps growing, even past its
    // end.
    if (q.queue_write == q.queue_read) break;
    // The exclusive-or exceeds 0xFFFF when the phase moves into another whole number: 0xF000 plus
    // 0x2000 gives 0x11000, and the two differ by 0x1E000. The second test ends a non-looping
    // entry that had already passed 1.0 while nothing was waiting.
    const bool finished = (static_cast<std::uint32_t>(old_phase ^ cur.phase) > 0xFFFFu) ||
                          (cur.phase >= kFixedOne.raw() && cur.loop == 0);
    std::int64_t carry = 0;
    // An entry with rate 0 would never finish, so it gives way at once to the waiting one, and its
    // carry of 0 ends the loop after the change.
    if (cur.rate != 0) {
      if (!finished) break;
      // This turns the phase delta back into a step for the next entry. Step 65536, rate 32768 and
      // divisor 2 give a scaled value of 32768 and a delta of 16384; 16384 * 2 * 65536 / 32768 is
      // 65536 again. The product needs 64 bits.
      carry = ((static_cast<std::int64_t>(delta) * cur.divisor) * Fixed::kRawOne) / cur.rate;
      if (carry < INT32_MIN || carry > INT32_MAX) {
        return fail(ProviderError{ProviderError::Cause::CarriedDelta, 0, 0,
                                  FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow}});
      }
    }
    q.current = q.queue[q.queue_read];
    q.queue_read = (q.queue_read + 1) % 16;
    if (carry == 0 || q.current.sprite == 0) break;
    step = static_cast<std::int32_t>(carry);
  }
  return {};
}

// The sound is only journalled, under the slot's own team; a refused request is the one failure.
std::expected<void, PreparedServiceError> append_prepared_sound(MatchActorSlot& slot, std::uint32_t sound) {
  if (!slot.append_request(kRequestEffectSound, slot.movement.team, sound, 3)) {
    return std::unexpected(PreparedServiceError::request_capacity());
  }
  return {};
}

// Works in place on the slot and the record instead of on copies. The record changes only after
// the last check, so a failure after the append has just the journal to put back.
std::expected<void, PreparedServiceError> queue_provider_sprite(MovementContext& context,
                                                                MovementRecord& record,
                                                                std::uint32_t sprite) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  MatchActorSlot& slot = *context.slot;
  const auto saved_count = slot.request_count;
  // The append writes at the old count, so that request is saved with the count and both are
  // restored. The index is capped because a full list has no place at its count.
  const auto saved_request = slot.requests[std::min<std::uint64_t>(saved_count, kSlotRequestLimit - 1)];
  const auto undo = [&] {
    slot.request_count = saved_count;
    slot.requests[std::min<std::uint64_t>(saved_count, kSlotRequestLimit - 1)] = saved_request;
  };
  if (!slot.append_request(kRequestProviderSprite, sprite, 0, 0))
    return std::unexpected(PreparedServiceError::request_capacity());
  if (auto e = check_cursors(record.provider)) {
    undo();
    return std::unexpected(PreparedServiceError::of_provider(*e));
  }
  auto entry = lookup_movement_resource(slot, sprite);
  if (!entry) {
    undo();
    return std::unexpected(entry.error());
  }
  // When the ring is full the entry is dropped, yet the call succeeds and the sprite request stays
  // in the journal, unlike queue_items, which refuses.
  if (!queue_full(record.provider)) store_entry(record.provider, *entry);
  return {};
}

}  // namespace zk::sim
