// The room a request cursor takes when it gets its first position.
#pragma once

#include "zk/engine/request_journal.h"
#include "zk/sim/actor_slot.h"

namespace zk::engine {

// A cursor holds at most one position per request of its slot. The journal is new each tick, so a
// cursor that grew one position at a time would be moved to a larger block again and again in
// every tick; it takes room for a whole slot's requests at its first position instead.
inline void reserve_request_cursor(RequestCursors::Cursor& cursor) {
  if (cursor.capacity() == 0) cursor.reserve(sim::kSlotRequestLimit);
}

}  // namespace zk::engine
