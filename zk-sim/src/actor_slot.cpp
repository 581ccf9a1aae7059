// Construction of actor slots and the bounded request append they share.
#include "zk/sim/actor_slot.h"

#include "zk/base/crash.h"

namespace zk::sim {

// A full queue is reported through the return value and leaves the requests untouched, so callers
// must test it.
bool MatchActorSlot::append_request(std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                    std::uint32_t value) noexcept {
  // A count above the limit means the slot is corrupt, so it crashes here instead of writing past
  // the array.
  ZK_CHECK(request_count <= kSlotRequestLimit, "actor request count stays within its 64 requests");
  if (request_count == kSlotRequestLimit) return false;
  requests[request_count] = ActorRequest{1, kind, a, b, value};
  ++request_count;
  return true;
}

MatchActorSlot vacant_actor_slot() noexcept {
  MatchActorSlot slot;
  // Vacancy is recorded in the first request's present field, which append_request sets to 1 for a
  // real request.
  slot.requests[0].present = kVacantSlotMark;
  return slot;
}

MatchActorSlot new_actor_slot(std::uint32_t team, std::uint32_t member, std::int32_t health, std::int32_t x,
                              std::int32_t y) noexcept {
  MatchActorSlot slot;
  slot.movement.team = team;
  slot.movement.member = member;
  slot.movement.x = x;
  slot.movement.y = y;
  slot.health.bound = 1;
  slot.health.record.health = health;
  return slot;
}

}  // namespace zk::sim
