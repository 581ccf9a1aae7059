// The engine's actor operations around the movement modes: the provider switch every engine step
// uses, the mode switch with its pose rules, the detach of an actor from its holder, the per-tick
// steps of the timed tool modes 105 to 107 and 115 and of a strike call, and the engine-side
// operations that append one request to a slot and flush it. Failures are display texts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/sim/movement.h"
#include "zk/sim/request_journal.h"

namespace zk::sim {

struct ToolRecord {
  std::uint32_t saved_phase = 0;
  std::uint32_t second = 0;
  std::uint32_t countdown = 0;
  std::uint8_t count = 0;
  std::uint8_t stage = 0;
  std::uint8_t kind = 0;
};

struct HolderRecord {
  std::uint32_t holder_word = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
};

struct InventoryWeapon {
  std::uint8_t present = 0;
  std::uint32_t weapon_index = 0;
};

inline constexpr std::size_t kInventoryWeapons = 49;
inline constexpr std::size_t kInventoryTeams = 6;

// The per-slot and per-team records of the engine inventory that the actor operations touch.
struct EngineInventory {
  std::array<ToolRecord, kActorSlots> tools{};
  std::array<HolderRecord, kActorSlots> holders{};
  std::array<std::uint8_t, kActorSlots> attachment{};
  std::array<std::array<std::uint8_t, 20>, kActorSlots> rope{};
  std::array<std::uint8_t, kInventoryTeams> team_weapon{};
  std::array<InventoryWeapon, kInventoryWeapons> weapons{};
  std::array<std::array<std::int32_t, kInventoryTeams>, kInventoryWeapons> use_counters{};
};

struct ModeContext;

// The pose chosen for an actor returning to idle.
struct IdlePose {
  std::vector<ProviderEntry> items{};  // at most two
  bool reset_queue = false;
};

// What the actor operations need of the engine layers around them.
class ActorModeServices {
 public:
  virtual ~ActorModeServices() = default;
  // The match sprite's provider entry at the phase, or the text naming the sprite.
  [[nodiscard]] virtual std::expected<ProviderEntry, std::string> lookup_match_sprite(std::uint32_t sprite,
                                                                                      std::int32_t phase) = 0;
  [[nodiscard]] virtual std::expected<IdlePose, std::string> actor_idle_pose(const MatchActorSlot& slot,
                                                                             std::uint64_t slot_number) = 0;
  // Releases the terrain binding of the slot, clearing its `entry_word`.
  [[nodiscard]] virtual std::expected<void, std::string> release_terrain_binding(ModeContext& context,
                                                                                 ActorTable& actors,
                                                                                 std::uint64_t slot) = 0;
  // Detaches the actor with its hold cleared and sets the tick's detach mark.
  [[nodiscard]] virtual std::expected<void, std::string> detach_held_actor(ModeContext& context,
                                                                           ActorTable& actors,
                                                                           std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> complete_attached_tool(ModeContext& context,
                                                                                ActorTable& actors,
                                                                                std::uint64_t slot,
                                                                                std::int32_t first,
                                                                                std::int32_t second) = 0;
  // The value word of the actor's admitted strike target.
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> admitted_strike_target(
      ModeContext& context, std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> register_strike_carrier(
      ModeContext& context, ActorTable& actors, std::uint64_t slot, std::int32_t value, std::uint32_t delay,
      std::uint32_t length) = 0;
};

struct ModeContext {
  ActorModeServices* services = nullptr;
  EngineInventory* inventory = nullptr;
  RequestJournal* journal = nullptr;
  bool hold_flag = false;
  std::uint8_t configuration_byte = 0;  // copied into `context_flag` when a terrain binding is released
};

[[nodiscard]] std::expected<void, std::string> start_actor_provider(ModeContext& context, ActorTable& actors,
                                                                    std::uint64_t slot, std::uint32_t mode,
                                                                    bool flag,
                                                                    std::span<const ProviderEntry> items);
[[nodiscard]] std::expected<void, std::string> switch_actor_mode(ModeContext& context, ActorTable& actors,
                                                                 std::uint64_t slot, std::uint32_t mode);
[[nodiscard]] std::expected<void, std::string> detach_actor_slot(ModeContext& context, ActorTable& actors,
                                                                 std::uint64_t slot, bool clear_hold);
[[nodiscard]] std::expected<void, std::string> finish_attached_tool_use(ModeContext& context,
                                                                        ActorTable& actors,
                                                                        std::uint64_t slot);
[[nodiscard]] std::expected<bool, std::string> step_attached_tool_actor(ModeContext& context,
                                                                        ActorTable& actors,
                                                                        std::uint64_t slot);

struct StrikeCallStep {
  bool ended = false;
  bool present = false;
  friend bool operator==(const StrikeCallStep&, const StrikeCallStep&) = default;
};
[[nodiscard]] std::expected<StrikeCallStep, std::string> step_strike_call_actor(ModeContext& context,
                                                                                ActorTable& actors,
                                                                                std::uint64_t slot);

// Engine-side request operations: check the slot, append one request, flush.
[[nodiscard]] std::expected<void, std::string> raise_slot_sound_54(RequestJournal& journal,
                                                                   ActorTable& actors, std::uint64_t slot);
[[nodiscard]] std::expected<void, std::string> raise_slot_sound(RequestJournal& journal, ActorTable& actors,
                                                                std::uint64_t slot, std::uint32_t sound);
[[nodiscard]] std::expected<void, std::string> raise_slot_sound_on(RequestJournal& journal,
                                                                   ActorTable& actors, std::uint64_t slot,
                                                                   std::uint32_t sound,
                                                                   std::uint32_t channel);
[[nodiscard]] std::expected<void, std::string> raise_slot_weapon_sound(RequestJournal& journal,
                                                                       ActorTable& actors, std::uint64_t slot,
                                                                       std::uint32_t value);
[[nodiscard]] std::expected<void, std::string> reset_slot_providers(RequestJournal& journal,
                                                                    ActorTable& actors, std::uint64_t slot);
[[nodiscard]] std::expected<void, std::string> refire_rope_providers(
    RequestJournal& journal, ActorTable& actors, std::uint64_t slot,
    const std::optional<ProviderEntry>& provider);
[[nodiscard]] std::expected<void, std::string> bind_slot_provider(ModeContext& context, ActorTable& actors,
                                                                  std::uint64_t slot, std::uint32_t sprite,
                                                                  std::int32_t phase, bool reset_queue);

// The world-object layer's retirement of a physical identity: promotes the entry and records its
// task events in the journal.
class IdentityRetirement {
 public:
  virtual ~IdentityRetirement() = default;
  [[nodiscard]] virtual std::expected<void, std::string> retire_physical_identity(RequestJournal& journal,
                                                                                  std::uint16_t entry) = 0;
};

// Brings the actor's identity to the front of the registry when the turn activates it, clears its
// activation word and gives its position.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, std::string> activate_actor_identity(
    SlotTable& slots, RequestJournal& journal, std::uint64_t slot, IdentityRetirement& retirement);

}  // namespace zk::sim
