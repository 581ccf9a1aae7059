// The return to idle and the shared journal operations. A refused step leaves both the record and
// the prepared slot's request list as they were: the requests appended on the way are taken back.
#include "zk/sim/prepared_movement.h"

#include <array>
#include <utility>

#include "request_undo.h"

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {

namespace {

// Each left value is a playing sprite and each right value the sprite that puts it away. Several
// left values may share a right one: 321, 327, 331 and 339 lead to 342. No right value is also a
// left one, so a second lookup on a result finds nothing: 327 gives 342, and 342 gives no entry.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 23> kPutAway{{
    {265, 297}, {291, 294}, {147, 148}, {285, 288}, {271, 274}, {303, 306}, {327, 342}, {339, 342},
    {321, 342}, {331, 342}, {300, 306}, {318, 315}, {309, 315}, {217, 220}, {229, 232}, {235, 238},
    {241, 244}, {247, 250}, {253, 256}, {144, 148}, {223, 226}, {94, 97},   {100, 103},
}};

// A full request list comes back as a capacity error. Requests that the same step appended earlier
// stay in the slot until the caller's rollback removes them.
std::expected<void, PreparedServiceError> append(MatchActorSlot& slot, std::uint32_t kind, std::uint32_t a,
                                                 std::uint32_t b, std::uint32_t value) {
  if (!slot.append_request(kind, a, b, value))
    return std::unexpected(PreparedServiceError::request_capacity());
  return {};
}

// The undo of the requests of a step that appends its first request at once: armed from the
// start, it saves the entries from the current count on and puts them back unless kept.
class RequestRollback {
 public:
  explicit RequestRollback(MatchActorSlot& slot) noexcept : undo_(slot) { undo_.arm(); }
  void keep() noexcept { undo_.keep(); }

 private:
  RequestUndo undo_;
};

// The two ranges rest on the order of the MovementMode enumerators, so inserting or moving one
// changes which modes may return to idle.
bool idle_allowed_from(MovementMode mode) noexcept {
  return (mode >= MovementMode::kIdle && mode <= MovementMode::kHeldPose) ||
         mode == MovementMode::kGettingUp ||
         (mode >= MovementMode::kJumpInAir && mode <= MovementMode::kFlyingAfterImpact);
}

// The shared procedure of the idle return; `choice` is the tool variant's provider entry.
std::expected<void, PreparedServiceError> idle_return(MovementContext& context, MovementRecord& record,
                                                      std::uint32_t context_byte,
                                                      const IdleProviderChoice* choice) {
  // The captured sprite and phase must describe the record before this call, so both callers
  // capture it first. The refusals below come before the first append and leave nothing to undo.
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  MatchActorSlot& slot = *context.slot;
  if (!idle_allowed_from(record.mode)) {
    return std::unexpected(
        PreparedServiceError::unavailable_entry(mode_code(record.mode), mode_code(MovementMode::kIdle)));
  }
  if (record.entry_tail != 0)
    return std::unexpected(PreparedServiceError::unavailable_entry_tail(0x22c, record.entry_tail));

  RequestRollback rollback(slot);
  MovementRecord m = record;
  // The phase travels as its unsigned bit pattern, so a phase of -1 is journalled as 0xFFFFFFFF.
  ZK_TRY(append(slot, kRequestSnapshot, context.captured_sprite,
                static_cast<std::uint32_t>(context.captured_phase), 0));
  // These tests need the mode being left, which m.mode holds until the commit at the end
  // overwrites it.
  if (m.mode == MovementMode::kJumpInAir) m.response = 1;
  if (m.mode == MovementMode::kParachute) m.percent_scale = 0;
  if (m.entry_word != 0) {
    m.context_flag = static_cast<std::int32_t>(context_byte);
    // The old entry value has to be journalled before it is cleared.
    ZK_TRY(append(slot, kRequestEntryValue, m.entry_value, 0, 0));
    m.entry_value = 0;
  }
  m.speed_scale = kFixedOne.raw();
  m.entry_word = 0;
  // The old request reads the category before the change and the new one after it: leaving
  // category 4 journals 4 and then 9. A record already in category 9 journals neither.
  if (m.category != 9) {
    ZK_TRY(journal_category_old(slot, m));
    m.category = 9;
    ZK_TRY(journal_category_new(slot, m));
  }
  // The extra fall value survives the return while a fall block is set.
  if (m.fall_block == 0) m.fall_extra = 0;
  m.landing_flag = 0;
  m.idle_extra = 0;
  m.landing_speed = 0;
  m.context_flag = 0;
  // This asks the movement tick to probe the ground slope once the tumbet rests; the tick clears
  // the mark when it finds a slope.
  m.probe_ground = 1;
  const std::uint32_t receipt = ZK_TRY(journal_idle_commit(slot, m));

  const std::uint32_t playing = context.captured_sprite;
  // A non-zero receipt lets either tool return sprite play on. In other cases a sprite with a
  // put-away entry is replaced, and one without leaves the provider as it is.
  if (!(receipt != 0 && (playing == kSpriteToolReturnSecond || playing == kSpriteToolReturnFirst))) {
    if (auto queued = put_away_sprite(playing)) {
      ZK_TRY(journal_queue_reset(slot));
      // The current entry and both queue positions are cleared together, so that the push below
      // meets an empty queue and not entries left from the old animation.
      m.provider.current = ProviderEntry{};
      m.provider.queue_write = 0;
      m.provider.queue_read = 0;
      ZK_TRY(journal_provider_sprite(slot, *queued));
      ProviderEntry entry{};
      // The caller's entry is taken only when it is for the very sprite being queued, and it
      // starts from phase 0. Otherwise the entry is looked up, as it is for a plain return, which
      // passes no choice.
      if (choice != nullptr && choice->present && choice->entry.sprite == *queued) {
        entry = choice->entry;
        entry.phase = 0;
      } else {
        entry = ZK_TRY(lookup_movement_resource(slot, *queued));
      }
      ZK_TRY_WITH(push_provider_entry(m.provider, entry), PreparedServiceError::of_provider);
    }
  }
  ZK_TRY(commit_movement_mode(m, MovementMode::kIdle, slot));
  // The record is replaced only after the last call that can fail, and the requests are kept along
  // with it.
  record = m;
  rollback.keep();
  return {};
}

}  // namespace

std::optional<std::uint32_t> put_away_sprite(std::uint32_t playing) noexcept {
  for (const auto& [from, to] : kPutAway) {
    if (from == playing) return to;
  }
  return std::nullopt;
}

// A refusal restores the record and the requests, but the context keeps what was captured here.
std::expected<void, PreparedServiceError> advance_prepared_movement(MovementContext& context,
                                                                    MovementRecord& record,
                                                                    MovementMode target) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  context.capture(record);
  if (target != MovementMode::kIdle) {
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    RequestRollback rollback(*context.slot);
    MovementRecord m = record;
    ZK_TRY(context.entry->enter_movement_mode(m, target, context.slot->context_byte, false, 0, context));
    record = m;
    rollback.keep();
    return {};
  }
  // The idle return arms its own rollback, so none is needed around it.
  return idle_return(context, record, context.slot->context_byte, nullptr);
}

// The mode is written before the appends, so a failure leaves it changed in the record passed in;
// the idle return therefore hands over its working copy. Any non-zero holding value is journalled
// as 1.
std::expected<std::uint32_t, PreparedServiceError> commit_movement_mode(MovementRecord& record,
                                                                        MovementMode mode,
                                                                        MatchActorSlot& slot) {
  record.mode = mode;
  ZK_TRY(append(slot, kRequestMode, record.team, record.member, mode_code(mode)));
  ZK_TRY(append(slot, kRequestHolding, record.team, record.member, record.holding != 0 ? 1u : 0u));
  return slot.receipt_words[0];
}

std::expected<void, PreparedServiceError> journal_provider_sprite(MatchActorSlot& slot,
                                                                  std::uint32_t sprite) {
  return append(slot, kRequestProviderSprite, sprite, 0, 0);
}

std::expected<void, PreparedServiceError> journal_queue_reset(MatchActorSlot& slot) {
  return append(slot, kRequestQueueReset, 0, 0, 0);
}

// Both category requests read the record's present category and differ only in kind, so the caller
// must journal the old one before changing the field.
std::expected<void, PreparedServiceError> journal_category_new(MatchActorSlot& slot,
                                                               const MovementRecord& record) {
  return append(slot, kRequestCategoryNew, record.team, record.member, record.category);
}

std::expected<void, PreparedServiceError> journal_category_old(MatchActorSlot& slot,
                                                               const MovementRecord& record) {
  return append(slot, kRequestCategoryOld, record.team, record.member, record.category);
}

std::expected<std::uint64_t, PreparedServiceError> journal_voice(MatchActorSlot& slot, std::uint32_t team,
                                                                 std::uint32_t sound, std::uint8_t flag) {
  // The count before the append is the index the voice request takes: with 3 requests present, the
  // result is 3.
  const std::uint64_t position = slot.request_count;
  ZK_TRY(append(slot, kRequestVoice, team, sound, flag));
  return position;
}

std::expected<std::uint32_t, PreparedServiceError> journal_idle_commit(MatchActorSlot& slot,
                                                                       const MovementRecord& record) {
  ZK_TRY(append(slot, kRequestIdleCommit, record.team, 0, 0));
  return slot.receipt_words[1];
}

// The context byte comes from the caller here, whereas advance_prepared_movement takes it from the
// slot.
std::expected<void, PreparedServiceError> return_tool_to_idle(MovementRecord& record,
                                                              std::uint32_t context_byte,
                                                              const IdleProviderChoice& choice,
                                                              MovementContext& context) {
  context.capture(record);
  return idle_return(context, record, context_byte, &choice);
}

std::expected<void, PreparedServiceError> enter_get_up(MovementRecord& record, MovementContext& context,
                                                       MovementMode target, EngineRandom* random) {
  // Other targets take the ordinary path and draw nothing from the generator.
  if (target != MovementMode::kGettingUp) return advance_prepared_movement(context, record, target);
  ZK_CHECK(context.slot != nullptr && context.entry != nullptr, "movement context holds its slot and entry");
  context.capture(record);
  RequestRollback rollback(*context.slot);
  MovementRecord m = record;
  // Drawing on a copy leaves the caller's generator where it was if the entry is refused.
  EngineRandom drawn = random != nullptr ? *random : EngineRandom{};
  // A flagged landing draws the voice of getting up; an unflagged one draws nothing.
  const bool voiced = m.landing_flag != 0 && random != nullptr;
  // The low byte of the draw is reduced by the voice count before the first voice is added: a draw
  // of 0x1234 gives 0x34, or 52, and its remainder selects the voice. Without a landing flag or a
  // generator the pose is 0 and the entry is told that no voice was drawn.
  const std::uint32_t pose = voiced ? kVoiceGetUpFirst + (drawn.draw() & 0xFFu) % kVoiceGetUpCount : 0u;
  ZK_TRY(context.entry->enter_movement_mode(m, MovementMode::kGettingUp, context.slot->context_byte, voiced,
                                            pose, context));
  record = m;
  if (random != nullptr) *random = drawn;
  rollback.keep();
  return {};
}

}  // namespace zk::sim
