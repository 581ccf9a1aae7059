// One tick of a burning flame: it falls with gravity and wind until it settles on the terrain,
// gives off smoke, burns the first creature or oil drum it reaches, splits once into smaller
// flames, shrinks while it rests, scorches the ground under it and dies when it has no size left or
// reaches the water. Also the flame's answer to a blast, which feeds it instead of pushing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/projectile_record.h"

namespace zk::engine {

struct FireContext;

// The points of the fall's sweep, as fractions (16.16) of the tick's velocity.
inline constexpr std::int32_t kFlameSweepFractions[] = {13107, 19660, 26213, 32766, 39319,
                                                        45872, 52425, 58978, 65531};
inline constexpr std::int32_t kFlameDamping = 0xE666;  // 0.9
inline constexpr std::int32_t kFlamePushLift = 19660;  // 0.3
inline constexpr std::int32_t kFlameSplitSize = 6552;  // 0.1: smaller flames never split
inline constexpr std::uint16_t kFlameAnimationStep = 1507;
inline constexpr std::int32_t kFlameContactSlots = 48;

// Runs one tick of the flame in `flame` (the working copy of the flame part of record `index`)
// with the flame's fire source in the context. Answers whether the flame still lives; the caller's
// closing step lowers the live flame count when it does not. Failures of the terrain probes, the
// contact, the split and the scorch end the step with their text; spark failures are kept in the
// context for its close.
[[nodiscard]] std::expected<bool, base::TextError> step_flame(FireContext& context, std::size_t index,
                                                              FlamePart& flame);

// The scorch step of a burning flame above the water: it owes size / 40 of a mark per tick, and
// each whole mark is queued as a scorch stamp at its pixel, of class 0 (size above 0.75), 1 (above
// 0.5), 2 (0.25 or more) or 3 (smaller).
[[nodiscard]] std::expected<void, base::TextError> flame_scorch(FlamePart& flame, FireContext& context);

// The blast on a flame: a flame within power * 10 pixels (Manhattan, not at the centre) grows by
// the blast's share (capped at 0xFFFF) and is pushed away from the centre.
class FlamePartBlastReceiver final : public FlameBlastReceiver {
 public:
  [[nodiscard]] std::expected<void, base::TextError> flame_blast_response(ProjectileRecord& record,
                                                                          std::size_t index,
                                                                          const BlastNotice& notice) override;
};

}  // namespace zk::engine
