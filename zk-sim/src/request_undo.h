// The undo of the requests that a movement step appends to its prepared slot, for steps that may
// fail after they appended some.
#pragma once

#include <cstddef>
#include <cstring>

#include "zk/base/crash.h"
#include "zk/sim/actor_slot.h"

namespace zk::sim {

// Puts a slot's requests back as they were when the undo was made, unless `keep()` was called.
//
// What it saves, and why that is enough: while a movement step runs, the slot's requests are
// written only by `MatchActorSlot::append_request`, which writes the entry at the count and then
// raises the count, and by the undos of steps nested inside this one, which put back a state the
// slot was in after this undo was made. (No step flushes the requests or sets their count; the
// movement entry, the one service a step reaches that writes the slot, journals by appending
// too; and a step that copies the whole slot and stores the copy back stores requests that were
// appended the same way.) So the entries below the saved count never change, and every entry
// from the current count on still holds the value it had when the undo was made. Only the entries
// from the saved count on are therefore saved, and they are saved lazily: `arm()` must be called
// before anything in the step may write the first request, and it saves them then; until it has
// been called the step has written nothing, so there is nothing to put back. An undo made inside
// another one (`outer`) arms the outer one first, so that its saved entries are still those the
// outer step found.
//
// A step that writes a request without arming breaks this; the count shows it (nothing lowers
// the count but an undo), so `keep()` and the restore check it and take the crash path rather
// than leave the slot different from what it was.
class RequestUndo {
 public:
  explicit RequestUndo(MatchActorSlot& slot, RequestUndo* outer = nullptr) noexcept
      : slot_(slot), outer_(outer), count_(slot.request_count) {
    ZK_CHECK(count_ <= kSlotRequestLimit, "actor request count stays within its 64 requests");
  }
  RequestUndo(const RequestUndo&) = delete;
  RequestUndo& operator=(const RequestUndo&) = delete;
  ~RequestUndo() {
    if (!kept_) restore();
  }

  // Saves the entries an append may overwrite; later calls do nothing.
  void arm() noexcept {
    if (armed_) return;
    if (outer_ != nullptr) outer_->arm();
    ZK_CHECK(slot_.request_count == count_, "a step saves its requests before it writes the first");
    std::memcpy(saved_, slot_.requests.data() + count_, (kSlotRequestLimit - count_) * sizeof(ActorRequest));
    armed_ = true;
  }

  // The step succeeded: its requests stay.
  void keep() noexcept {
    ZK_CHECK(armed_ || slot_.request_count == count_, "a step saves its requests before it writes the first");
    kept_ = true;
  }

 private:
  void restore() noexcept {
    if (armed_) {
      std::memcpy(slot_.requests.data() + count_, saved_,
                  (kSlotRequestLimit - count_) * sizeof(ActorRequest));
    } else {
      ZK_CHECK(slot_.request_count == count_, "a step saves its requests before it writes the first");
    }
    slot_.request_count = count_;
  }

  MatchActorSlot& slot_;
  RequestUndo* outer_;
  std::uint64_t count_;
  bool armed_ = false;
  bool kept_ = false;
  // Left uninitialised: only the entries from the saved count on are written, and only when armed.
  alignas(ActorRequest) std::byte saved_[sizeof(ActorRequest) * kSlotRequestLimit];
};

}  // namespace zk::sim
