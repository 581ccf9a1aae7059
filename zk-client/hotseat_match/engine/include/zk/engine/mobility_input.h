// The input of an installed mobility tool (Bungee, Parachute, Teleport) during the turn owner's
// commands. The dispatch offers a command to mobility_tool_input when the actor has a weapon
// selected and a mobility tool of a class other than 29; the step decides by the command's tag and
// the actor's movement mode whether the command drives the tool, and calls the tool's operation
// when it does. A command it takes goes no further.
//
// The step also owns the small checked accessors of the slot words a tool and its adapter use.
// Each refuses a slot of 48 or more or a vacant slot with the display text of "match actor slot".
//
// The tools themselves (their installed record, their Fire, their control switches) belong to the
// world-object layer and to the controls; the step reaches them through MobilityToolHost. Every
// failure of the step is a display text that goes into `failure_detail`, and the tick then fails
// with the Invalid error "mobility normal input". Changes made before a failure stay (the engine
// tick drops the tick).
//
// Names of the engine cells: the `tool_engaged`, `tool_counter`, `tool_setting` and `launch_mark`
// words are InventorySlotWords; `motion_frozen` is the movement record's `body_held`; the
// `input_record` is (`controls.up`, `controls.down`, `movement.walk_left`, `controls.right`); the
// control byte, the tool byte and the mobility control record (`mobility_control`, `rope_swing`)
// are ActorControls; `controls.target` is the actor's StrikeAim.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"

namespace zk::sim {
struct TurnRecord;
}
namespace zk::terrain_source {
class TerrainSource;
}
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::engine {

class SlotTable;
struct ActorTable;
struct EngineInventory;
struct MatchCommand;
struct MobilityToolContext;
struct RequestJournal;
struct StrikeAim;

inline constexpr std::string_view kMobilityNormalInputLabel = "mobility normal input";
inline constexpr std::string_view kForeignMobilityContext =
    "The mobility context does not borrow this physical actor slot.";
inline constexpr std::string_view kTeleportTargetRefused =
    "The Teleport target is outside its active aiming context or world bounds.";

// The weapon numbers of the mobility classes (29: no installed tool).
inline constexpr std::uint32_t kNoMobilityClass = 29;
inline constexpr std::uint32_t kBungeeClass = 30;
inline constexpr std::uint32_t kParachuteClass = 31;
inline constexpr std::uint32_t kTeleportClass = 32;
// The Teleport's aiming sprite.
inline constexpr std::uint32_t kTeleportAimSprite = 309;
// The release and the hold codes of a Bungee or a Parachute.
inline constexpr std::uint32_t kToolReleaseCode = 1029;
inline constexpr std::uint32_t kToolHoldCode = 1030;

// ---------------------------------------------------------------------------------------------
// Slot accessors.

[[nodiscard]] std::expected<std::uint32_t, base::TextError> slot_tool_counter(
    const SlotTable& slots, const EngineInventory& inventory, std::uint64_t slot);
[[nodiscard]] std::expected<std::uint8_t, base::TextError> slot_tool_engaged(const SlotTable& slots,
                                                                             const EngineInventory& inventory,
                                                                             std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> set_slot_tool_setting(const SlotTable& slots,
                                                                         EngineInventory& inventory,
                                                                         std::uint64_t slot,
                                                                         std::uint32_t value);
// Unless the actor's motion is frozen: vx += (motion_scale * a) >> 16 and vy += (motion_scale * b)
// >> 16, the products in 64 bits, the sums truncated to 32 bits.
[[nodiscard]] std::expected<void, base::TextError> apply_slot_impulse(SlotTable& slots, std::uint64_t slot,
                                                                      std::int32_t a, std::int32_t b);

// The held directions of an actor's input record.
struct SlotInputRecord {
  std::uint32_t up = 0;
  std::uint32_t down = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  friend bool operator==(const SlotInputRecord&, const SlotInputRecord&) = default;
};
[[nodiscard]] std::expected<SlotInputRecord, base::TextError> slot_input_record(const SlotTable& slots,
                                                                                std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> set_slot_input_record(SlotTable& slots, std::uint64_t slot,
                                                                         const SlotInputRecord& record);
[[nodiscard]] std::expected<void, base::TextError> mark_slot_launch(const SlotTable& slots,
                                                                    EngineInventory& inventory,
                                                                    std::uint64_t slot);

// ---------------------------------------------------------------------------------------------
// The tool layer.

// The installed tool record of an actor: two present words, the kind (1 ..= 4: a tool's own Fire, a
// placed actor, a strike target, a shared control; kind 3 also reads it as the record's third
// word), the state and value words, the use count, the word after it and two flag words.
struct InstalledToolRecord {
  std::uint32_t present_a = 0;
  std::uint32_t present_b = 0;
  std::uint32_t kind = 0;
  std::uint32_t state = 0;
  std::uint32_t value = 0;
  std::uint32_t count = 0;
  std::uint32_t next = 0;
  std::uint32_t flag_a = 0;
  std::uint32_t flag_b = 0;
  friend bool operator==(const InstalledToolRecord&, const InstalledToolRecord&) = default;
};

// What the step needs of the mobility tools and of the controls' mobility context. Every call is
// for the slot the context is bound to (the step checks that first). The match assembly forwards
// deploy_installed_placed_actor to placed_weapons.h and admit_strike_target to strike_host.h with
// the contexts it holds.
class MobilityToolHost {
 public:
  virtual ~MobilityToolHost() = default;
  // The controls' mobility context: the mode of the slot's tool record, the `rope_swing` value of
  // its control record, the switch of the actor into mode 114 or 101, and the end of a control.
  [[nodiscard]] virtual std::expected<sim::MovementMode, base::TextError> mobility_context_tool(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<std::int32_t, base::TextError> mobility_context_control(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_mobility_control(
      std::uint64_t slot, sim::MovementMode target) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> end_tool_control(std::uint64_t slot) = 0;
  // The world-object layer's installed tools.
  [[nodiscard]] virtual std::expected<void, base::TextError> start_installed_tool(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<InstalledToolRecord, base::TextError> installed_tool_record(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> fire_mobility_tool(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> store_installed_tool_words(
      std::uint64_t slot, const InstalledToolRecord& record) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> shared_tool_control(std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> deploy_installed_placed_actor(
      std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> admit_strike_target(std::uint64_t slot) = 0;
  // The match sprite's provider entry at the phase, or the text naming the sprite.
  [[nodiscard]] virtual std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
};

// What one call of the step works on.
struct MobilityInputContext {
  ActorTable* actors = nullptr;
  RequestJournal* journal = nullptr;
  EngineInventory* inventory = nullptr;
  const sim::TurnRecord* turn = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  std::span<StrikeAim> targets{};  // `controls.target` of every actor
  const terrain_source::TerrainSource* terrain = nullptr;
  std::uint8_t mobility_setting = 0;  // the configuration's mobility setting byte
  // The switch into a mobility mode (run_mobility_tool_on_slot) for the Teleport's aim.
  MobilityToolContext* mode_switch = nullptr;
  MobilityToolHost* host = nullptr;
  std::uint64_t bound_slot = 0;  // the slot the mobility context borrows
  std::optional<std::string>* failure_detail = nullptr;
};

// The class of the slot's installed mobility tool: mode 121 gives 30, mode 122 gives 31, mode 111
// and mode 105 while the mobility control state is 1 give 32, any other mode the selected weapon's
// mobility class; 29 when the class names no weapon of the list (or nothing is selected).
[[nodiscard]] std::uint32_t mobility_tool_of_slot(const EngineInventory& inventory,
                                                  std::span<const weapons::ConfiguredWeapon> weapons,
                                                  std::uint64_t slot, sim::MovementMode mode);

// The step: true when the command was taken. `slot_copy` is the dispatch's copy of the slot.
[[nodiscard]] std::expected<bool, MovementSessionError> mobility_tool_input(
    MobilityInputContext& context, const MatchCommand& command, std::uint64_t slot,
    const sim::MatchActorSlot& slot_copy);

}  // namespace zk::engine
