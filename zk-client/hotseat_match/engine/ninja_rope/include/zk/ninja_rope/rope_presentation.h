// The rope presentation kept from tick to tick: the list of things whose drawn position the
// presentation interpolates between ticks (tumbets, the bodies of the task table, graves), each with
// where its drawing starts this tick, and a cache of the rope drawings of every tumbet that hangs on
// a rope or fires one.
//
// The presentation builds the point lists of a tumbet's world queue packets; this library sits below
// it, so the caller hands that builder over as a RopePacketBuilder and the step here only selects,
// compares and keeps what comes back. A tumbet whose packets or rope line cannot be built simply has
// no rope drawing for that tick: the drawing is cosmetic and must never stop a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/sim/trig.h"

namespace zk::engine {
struct MatchEngine;
}

namespace zk::ninja_rope {

// Added to the task table's size when the subject list takes its room: the 48 tumbets and the 48
// graves.
inline constexpr std::size_t kSubjectRoomBeyondTasks = 96;
// The packet kind that carries a point list (a direction line or a rope).
inline constexpr std::uint8_t kPointListPacketKind = 5;

using RopePoints = std::vector<sim::FixedPair>;

// One packet of a tumbet's world queue as the rope presentation sees it: its kind and, for the kinds
// that carry one, its point list.
struct RopePacket {
  std::uint8_t kind = 0;
  std::optional<RopePoints> points{};
};

// The presentation's builder of one tumbet's world queue packets.
class RopePacketBuilder {
 public:
  RopePacketBuilder() = default;
  RopePacketBuilder(const RopePacketBuilder&) = delete;
  RopePacketBuilder& operator=(const RopePacketBuilder&) = delete;
  virtual ~RopePacketBuilder() = default;

  // Appends the packets of the tumbet in `slot`, or fails with a sentence.
  [[nodiscard]] virtual std::expected<void, base::TextError> build_world_queue_packets(
      std::vector<RopePacket>& packets, const engine::MatchEngine& engine, std::uint64_t slot) = 0;
};

enum class SubjectKind : std::uint8_t {
  Tumbet = 0,
  Task = 1,
  Grave = 2,
};

// Names one subject: a tumbet by its actor slot, a task by its table index and identity (the
// body's creation serial), a grave by its table index (identity 0). Two subjects are the same thing when
// their keys are equal.
struct SubjectKey {
  SubjectKind kind = SubjectKind::Tumbet;
  std::uint8_t slot = 0;
  std::uint16_t index = 0;
  std::uint64_t identity = 0;
  friend bool operator==(const SubjectKey&, const SubjectKey&) = default;
};

// A thing whose drawn position is interpolated: its position at this tick, and where its drawing
// starts (its position at the previous tick, or this one when it snaps or is new) and ends.
struct PresentationSubject {
  SubjectKey key{};
  sim::FixedPair position{};
  sim::FixedPair start{};
  sim::FixedPair end{};
  friend bool operator==(const PresentationSubject&, const PresentationSubject&) = default;
};

// The rope drawing of one tumbet: the point lists of its kept packets, then its rope line.
struct RopeDrawingEntry {
  std::uint8_t slot = 0;
  bool hanging = false;
  bool extending = false;
  std::vector<RopePoints> point_lists{};
  friend bool operator==(const RopeDrawingEntry&, const RopeDrawingEntry&) = default;
};

// Owned by the presentation and handed to present_ninja_rope every step. `previous_subjects` holds
// the list the last step compared against (the one before `subjects`).
struct PresentationRopeState {
  std::vector<PresentationSubject> subjects{};
  std::vector<PresentationSubject> previous_subjects{};
  bool moved = false;
  std::vector<RopeDrawingEntry> cache{};
};

// Collects this tick's subjects and rope drawings from the engine into `state`. `snap` makes every
// subject start where it is and refuses the previous tick's rope drawings.
void present_ninja_rope(PresentationRopeState& state, const engine::MatchEngine& engine, bool snap,
                        RopePacketBuilder& packets);

// Makes every subject start where it is now, as a snap of the presentation does between steps.
void snap_rope_subjects(PresentationRopeState& state) noexcept;

}  // namespace zk::ninja_rope
