// Beside the rope host: the drop of a weapon of kind 2 (Dynamite, the Mine, the Sheep and the other
// placed or animal weapons) by a tumbet hanging on the rope, which lets the weapon go at the tumbet
// with a push toward the side it faces, and the line of a rope as it is drawn (rope_polyline).
//
// A drop either succeeds or fails with a sentence and leaves no trace: the drop state it writes
// before the weapon is constructed is taken back with everything else when a later step refuses.
//
// Names of the engine cells: the drop state is the rope host's attachment state with the tether
// word, which is word 1 of the actor's ExitRecord; the hold state, hold time and held weapon words
// are the ExitRecord's words 2, 6 and 7, the slot's attached-use word InventorySlotWords::action_word.
// The rope geometry of a slot is the simulation's rope record: the tool word is the movement
// record's `entry_word`, the segment marker `constraint_allocated`, the anchor and segment count the
// rope fields, and each segment's angle increment its `delta` word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/mobility_tools/mobility_tools.h"
#include "zk/sim/trig.h"

namespace zk::sim {
struct MatchActorSlot;
}
namespace zk::engine {
struct StrikeAim;
}
namespace zk::rope_host {
struct RopeContext;
}

namespace zk::ninja_rope {

inline constexpr std::size_t kRopePolylinePoints = 258;
inline constexpr std::uint32_t kRopePolylineSegments = 256;
inline constexpr std::string_view kRopeSegmentsUnbounded =
    "The committed rope has no bounded active segment storage.";
inline constexpr std::string_view kRopeLaunchOwnerLost = "The rope launch constructor lost its fire owner.";
// The push of a drop leaves along these angles, toward the side the tumbet faces.
inline constexpr std::uint32_t kDropAngleRight = 26214;
inline constexpr std::uint32_t kDropAngleLeft = 39322;
// The power of a dropped Mine (0.05), and the hold a dropped animal is given.
inline constexpr std::int32_t kDroppedMinePower = 3276;
inline constexpr std::uint32_t kDropHoldState = 2;
inline constexpr std::uint32_t kDropHoldMs = 500;

// The points of a rope's line, in 16.16 world coordinates.
struct RopePolyline {
  std::array<sim::FixedPair, kRopePolylinePoints> points{};
  std::size_t count = 0;
  [[nodiscard]] std::span<const sim::FixedPair> view() const noexcept {
    return std::span(points).first(count);
  }
};

// The line of the actor's rope: a hanging rope runs from its anchor along its segments to the actor
// (count + 1 points), a flying one from the actor `length` pixels along `angle`; none for an actor
// neither hanging nor firing.
[[nodiscard]] std::expected<std::optional<RopePolyline>, base::TextError> rope_polyline(
    const sim::MatchActorSlot& actor, std::int32_t length, std::uint32_t angle);

struct DropState {
  std::uint32_t weapon_in_use = 0;
  std::uint32_t availability = 0;
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::uint32_t tether = 0;
  std::uint32_t rope_word = 0;
  std::int32_t charge = 0;
  std::int32_t uses = 0;
  std::int32_t use_flag = 0;
  std::int32_t settled_use_flag = 0;
  friend bool operator==(const DropState&, const DropState&) = default;
};

// The weapon layer's explosion-root constructor of the actor.
class DropConstructor {
 public:
  virtual ~DropConstructor() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> emit_actor_explosion_root(
      std::uint64_t slot, const mobility_tools::LaunchRecord& launch, std::string_view refusal) = 0;
};

struct DropContext {
  rope_host::RopeContext* rope = nullptr;
  std::span<const engine::StrikeAim> targets{};  // `controls.target` of every actor
  DropConstructor* constructor = nullptr;
};

// The power a drop pushes with for the mode word of its weapon: the weapon's fixed power (a signed
// percentage in its low 16 bits) for mode 2, a Mine's 0.05 for mode 1, none otherwise.
[[nodiscard]] std::int32_t drop_power(std::int32_t mode, std::int32_t fixed_power) noexcept;

[[nodiscard]] std::expected<void, base::TextError> drop_from_rope(DropContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<DropState, base::TextError> read_drop_state(const DropContext& context,
                                                                        std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> store_drop_state(DropContext& context, std::uint64_t slot,
                                                                    const DropState& state);
[[nodiscard]] std::expected<mobility_tools::LaunchRecord, base::TextError> drop_launch_parameters(
    const DropContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> hold_dropped_weapon(DropContext& context,
                                                                       std::uint64_t slot,
                                                                       std::uint32_t weapon,
                                                                       std::uint32_t tether);

}  // namespace zk::ninja_rope
