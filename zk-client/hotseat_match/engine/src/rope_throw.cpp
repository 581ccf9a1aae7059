/*
 * Turns an attached rope into a launched one: the host reports the attachment, the rope tables are
 * marked as thrown, a start point and direction are worked out from the actor's velocity, and the
 * host then launches, emits the explosion root and releases the rope. A scope guard taken before
 * the first write restores the actors, the journal and the rope tables if a later step fails. It
 * is told to keep the changes only after the release has succeeded, so new steps that can fail
 * belong before that point.
 */
#include "zk/engine/rope_throw.h"

#include <optional>
#include <utility>

#include "zk/base/try.h"

namespace zk::engine {
namespace {

using base::TextError;

// Puts the slots, the journal and the tables back unless the throw succeeded.
class ThrowMark {
 public:
  // The marks and the copy of the tables are taken on construction, so the guard must exist before
  // the first change it is meant to undo.
  ThrowMark(ActorTable& actors, RequestJournal& journal, RopeTables& tables)
      : actors_(actors),
        journal_(journal),
        tables_(tables),
        actors_mark_(actors.mark()),
        journal_mark_(journal.mark()),
        saved_(tables) {}
  // A copied guard would roll the same marks back a second time, so copying is ruled out.
  ThrowMark(const ThrowMark&) = delete;
  ThrowMark& operator=(const ThrowMark&) = delete;
  ~ThrowMark() {
    if (kept_) return;
    actors_.rollback(actors_mark_);
    journal_.rollback(std::move(journal_mark_));
    tables_ = saved_;
  }
  void keep() {
    actors_.keep(actors_mark_);
    journal_.keep(journal_mark_);
    kept_ = true;
  }

 private:
  ActorTable& actors_;
  RequestJournal& journal_;
  RopeTables& tables_;
  ActorTable::Mark actors_mark_;
  RequestJournal::Mark journal_mark_;
  RopeTables saved_;
  bool kept_ = false;
};

}  // namespace

std::expected<bool, TextError> attached_throw(ActorTable& actors, RequestJournal& journal, RopeTables& tables,
                                              RopeThrowHost& host, std::uint64_t slot) {
  const RopeAttachmentState state = ZK_TRY(host.rope_attachment_state(*actors.slots, slot));
  const bool both = state.throw_words[0] != 0 && state.throw_words[1] != 0;
  // The result tells whether both throw words were set, not whether a throw ran: with both set but
  // another phase or sub-state, this returns true and changes nothing.
  if (state.phase != 2 || state.sub_state != 1 || !both) return both;
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kRopeSlotUnavailable));
  if (!slot_holds_actor(*actors.slots, slot)) return std::unexpected(session_text(actor_slot_error()));

  ThrowMark mark(actors, journal, tables);
  tables.attached[slot] = 0;
  tables.actors[slot] = RopeActorRecord{1, state.step + 1, 1};

  const sim::MatchActorSlot& actor = (*actors.slots)[slot];
  const std::optional<sim::FixedDirection> d = sim::fixed_direction(actor.movement.vx, actor.movement.vy);
  const std::int32_t speed = d ? d->length : 0;
  // Integer division drops the remainder: a speed of 65536, which is 1.0 in 16.16 fixed point, is
  // stored as 2730.
  tables.throw_speed[slot] = speed / 24;
  // Below the minimum speed the velocity is ignored and the direction becomes one whole unit along
  // positive y.
  const sim::FixedPair direction =
      speed >= kRopeThrowMinimumSpeed ? sim::FixedPair{d->unit_x, d->unit_y} : sim::FixedPair{0, 0x10000};
  sim::FixedPair start{actor.movement.x, actor.movement.y};
  if (state.mode == 3 || state.mode == 7) {
    // The start moves 14 units along the direction; the default direction adds 14 * 0x10000 =
    // 0xE0000 to y. Unsigned arithmetic wraps without undefined behaviour and still gives the
    // right bits for negative components.
    start.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(start.x) +
                                        static_cast<std::uint32_t>(direction.x) * 14u);
    start.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(start.y) +
                                        static_cast<std::uint32_t>(direction.y) * 14u);
  }
  // Copied before the flushes below, so the explosion root gets the identity the actor had at the
  // throw.
  const std::uint32_t team = actor.movement.team;
  const std::uint32_t member = actor.movement.member;

  const RopeLaunch launch =
      ZK_TRY(host.rope_throw_launch(*actors.slots, tables, slot, start, direction, state));
  ZK_TRY(flush_actor_requests_text(journal, actors));
  ZK_TRY(host.emit_actor_explosion_root(actors, journal, slot, team, member, launch, kRopeLaunchRefusal));
  ZK_TRY(flush_actor_requests_text(journal, actors));
  ZK_TRY(host.release_rope(actors, journal, slot));
  mark.keep();
  return true;
}

}  // namespace zk::engine
