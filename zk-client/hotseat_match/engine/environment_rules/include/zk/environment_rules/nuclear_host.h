// The nuclear host: the actor's movement step for the Nuclear Bomb's action, which marks where the
// bomb went off and starts the rise of the water.
//
// A step in any mode but 115 only restarts the actor's idle provider in that mode. In mode 115 the
// bomb goes off: the tool's pending byte is cleared, the requests are flushed, the nuclear flag and
// the NuclearMark are set, the water rise starts (see start_nuclear_water_rise) and the actor plays
// effect sound 5. The actor must still hold the Nuclear Bomb as its selected weapon.
//
// A refused step leaves no trace: the actor table and the journal are taken back to their marks,
// and the pending byte, the nuclear flag, the mark, the water rise words and the step counter are
// put back as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
struct ActorTable;
struct EngineInventory;
struct EnvironmentWords;
struct ModeContext;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::environment_rules {

// The movement mode in which the bomb goes off.
inline constexpr sim::MovementMode kNuclearActionMode = sim::MovementMode::kToolPose;
inline constexpr std::uint32_t kNuclearEffectSound = 5;
// The rise and the envelope of the ambient sound both run over this many seconds.
inline constexpr std::int32_t kNuclearRiseSeconds = 10;
// The step counter a rise starts with: the settlement's HUD wait code for a redraw.
inline constexpr std::uint32_t kNuclearRiseStepCounter = 12;

inline constexpr std::string_view kNuclearLostSelection =
    "The retained Nuclear action lost its checked physical selection.";

// A point of the NuclearMark: the actor's x (16.16, as read) and the water line (whole pixels).
struct NuclearPoint {
  std::int32_t x = 0;
  std::int32_t water_line = 0;
  friend bool operator==(const NuclearPoint&, const NuclearPoint&) = default;
};

// Set when a Nuclear Bomb goes off.
struct NuclearMark {
  std::uint32_t flag = 0;
  NuclearPoint first{};
  NuclearPoint second{};
  friend bool operator==(const NuclearMark&, const NuclearMark&) = default;
};

// The engine's water rise record as the nuclear host writes it: the six rise words of the engine's
// environment (current and target level as 16.16 rows; the pair of the water's progress and its
// duration; the pair of the ambient envelope's progress and its duration) and the step counter.
struct WaterRise {
  engine::EnvironmentWords* words = nullptr;
  std::uint32_t* step_counter = nullptr;
};

// What one step works on. `inventory` and `weapons` give the weapon the actor's slot retains (its
// selected weapon); `water_level` is the engine's current water level (whole pixels) and
// `rise_amount` the configuration's rise (`config.nuclear.mode`, pixels).
struct NuclearHostContext {
  engine::ModeContext* modes = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  const engine::EngineInventory* inventory = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::uint64_t slot = 0;
  std::uint8_t* pending = nullptr;  // the tool context's pending byte
  std::uint8_t* nuclear_flag = nullptr;
  NuclearMark* mark = nullptr;
  WaterRise water{};
  std::int32_t water_level = 0;
  std::int32_t rise_amount = 0;
};

// The packed position of the context's actor, x (16.16) in the low half and y in the high half; a
// slot of 48 or more or a vacant one fails with the engine's slot error.
[[nodiscard]] std::expected<std::uint64_t, engine::MovementSessionError> actor_slot_position(
    const NuclearHostContext& context);

// Starts the water rise from `level` (whole pixels) by `rise` pixels: current level = level, target
// level = max(level - rise, 0), both as 16.16 rows; both word pairs (0, 10); step counter 12. A level
// or target that has no 16.16 form is a broken invariant.
void start_nuclear_water_rise(const WaterRise& water, std::int32_t level, std::int32_t rise);

// One step of the nuclear action in `mode`; see the file comment. The failure is the first refusal
// met: the idle provider's, the flush's, the slot error's text, "The retained Nuclear action lost its
// checked physical selection." or the effect sound's.
[[nodiscard]] std::expected<void, base::TextError> step_nuclear_host(NuclearHostContext& context,
                                                                     sim::MovementMode mode);

}  // namespace zk::environment_rules
