// The throw of an object by a tumbet that hangs on the ninja rope: the rope host decides whether a
// throw is due, the engine's rope tables record it, and the object leaves the actor along its
// swing (or straight down when the swing is slow) through the weapon layer's constructor.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/trig.h"

namespace zk::engine {

// The rope host's view of one slot's rope use.
struct RopeAttachmentState {
  std::uint32_t phase = 0;
  std::uint32_t sub_state = 0;
  std::array<std::uint32_t, 2> throw_words{};
  std::uint32_t mode = 0;  // 3 and 7 start a thrown object 14 pixels ahead of the actor
  std::int32_t step = 0;
  friend bool operator==(const RopeAttachmentState&, const RopeAttachmentState&) = default;
};

struct RopeActorRecord {
  std::uint32_t first_flag = 0;
  std::int32_t step_count = 0;
  std::uint32_t second_flag = 0;
  friend bool operator==(const RopeActorRecord&, const RopeActorRecord&) = default;
};

// The engine's per-slot rope tables that a throw writes.
struct RopeTables {
  std::array<std::uint8_t, sim::kActorSlots> attached{};
  std::array<RopeActorRecord, sim::kActorSlots> actors{};
  std::array<std::int32_t, sim::kActorSlots> throw_speed{};
  friend bool operator==(const RopeTables&, const RopeTables&) = default;
};

// The launch record of the object a rope throw releases.
struct RopeLaunch {
  std::uint64_t weapon = 0;
  sim::FixedPair start{};
  sim::FixedPair velocity{};
  sim::FixedPair target{};
  std::uint32_t countdown = 0;  // ticks
  std::uint32_t fuse = 0;       // milliseconds
  friend bool operator==(const RopeLaunch&, const RopeLaunch&) = default;
};

// What the throw needs of the rope host and the weapon layer.
class RopeThrowHost {
 public:
  virtual ~RopeThrowHost() = default;
  [[nodiscard]] virtual std::expected<RopeAttachmentState, base::TextError> rope_attachment_state(
      const SlotTable& slots, std::uint64_t slot) = 0;
  // Turns the direction into the object's velocity by its kind and adds its countdown and fuse.
  [[nodiscard]] virtual std::expected<RopeLaunch, base::TextError> rope_throw_launch(
      const SlotTable& slots, const RopeTables& tables, std::uint64_t slot, sim::FixedPair start,
      sim::FixedPair direction, const RopeAttachmentState& state) = 0;
  // Constructs the thrown object, refusing with `refusal` a root it may not build.
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_actor_explosion_root(
      ActorTable& actors, RequestJournal& journal, std::uint64_t slot, std::uint32_t team,
      std::uint32_t member, const RopeLaunch& launch, std::string_view refusal) = 0;
  // Ends the actor's rope use after the throw.
  [[nodiscard]] virtual std::expected<void, base::TextError> release_rope(ActorTable& actors,
                                                                          RequestJournal& journal,
                                                                          std::uint64_t slot) = 0;
};

inline constexpr std::string_view kRopeSlotUnavailable = "The rope actor slot is unavailable.";
inline constexpr std::string_view kRopeLaunchRefusal = "The rope launch constructor lost its fire owner.";
// Below this speed (about 0.24 pixels per tick) the object is dropped straight down.
inline constexpr std::int32_t kRopeThrowMinimumSpeed = 15720;

// Throws the object when the rope host has one due (true), otherwise does nothing and reports
// whether both throw words are set. A failure leaves the slots, the journal and the tables as they
// were.
[[nodiscard]] std::expected<bool, base::TextError> attached_throw(ActorTable& actors, RequestJournal& journal,
                                                                  RopeTables& tables, RopeThrowHost& host,
                                                                  std::uint64_t slot);

}  // namespace zk::engine
