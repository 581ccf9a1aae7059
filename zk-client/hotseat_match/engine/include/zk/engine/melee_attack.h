// The per-tick step of a tumbet that holds a melee weapon (Fire Punch, Zorudi Vado, Kamikaze, Prod,
// Baseball Bat). The actor's melee record runs through its phases: 0 ready, 1 winding up (mode
// 105), 2 in motion (the Fire Punch rise in mode 108, the Kamikaze flight in mode 109), 3 recovering
// (mode 106), 4 deciding (mode 107) and 5 finished. A record whose phase does not match the actor's
// mode is aborted quietly to phase 5. The step reads the record once and writes it back whole
// before it returns; the strike (melee_strike.h) writes it directly while it runs inside the step.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::engine {

struct MeleeWorld;

inline constexpr std::string_view kMeleeSlotUnavailable = "The melee actor slot is unavailable.";
inline constexpr std::string_view kMeleeSelectionUnavailable = "The melee selection is unavailable.";
inline constexpr std::string_view kMeleeNoProfile = "The selected normal weapon has no melee profile.";
inline constexpr std::string_view kMeleeMasksUnavailable = "The selected melee terrain masks are unavailable.";

// The Kamikaze's flight limits (whole pixels): beyond 2,432 to the right, before -512 to the left or
// above -512 the flight hits.
inline constexpr std::int32_t kKamikazeRightBound = 2432;
inline constexpr std::int32_t kKamikazeOuterBound = -512;

struct MeleeStepResult {
  bool sequence_ended = false;  // the melee sequence is over for this turn
  bool continue_actor = true;   // the actor still exists; its terrain follow-up runs
  friend bool operator==(const MeleeStepResult&, const MeleeStepResult&) = default;
};

// One tick of slot `slot`'s melee record.
[[nodiscard]] std::expected<MeleeStepResult, base::TextError> step_melee_attack(MeleeWorld& world,
                                                                               std::uint64_t slot);

}  // namespace zk::engine
