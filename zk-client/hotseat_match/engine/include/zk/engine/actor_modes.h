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
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/control_records.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement.h"
#include "zk/sim/prepared_movement.h"

namespace zk::engine {

struct ToolRecord {
  std::uint32_t saved_phase = 0;
  std::uint32_t second = 0;
  std::uint32_t countdown = 0;
  std::uint8_t count = 0;
  std::uint8_t stage = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ToolRecord&, const ToolRecord&) = default;
};

struct HolderRecord {
  std::uint32_t holder_word = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
  friend bool operator==(const HolderRecord&, const HolderRecord&) = default;
};

struct InventoryWeapon {
  std::uint8_t present = 0;
  std::uint32_t weapon_index = 0;
  friend bool operator==(const InventoryWeapon&, const InventoryWeapon&) = default;
};

inline constexpr std::size_t kInventoryWeapons = 49;
inline constexpr std::size_t kInventoryTeams = 6;

// The per-slot and per-team records of the engine inventory that the actor operations touch.
struct EngineInventory {
  std::array<ToolRecord, sim::kActorSlots> tools{};
  std::array<HolderRecord, sim::kActorSlots> holders{};
  std::array<std::uint8_t, sim::kActorSlots> attachment{};
  std::array<std::array<std::uint8_t, 20>, sim::kActorSlots> rope{};
  std::array<std::uint8_t, kInventoryTeams> team_weapon{};
  std::array<InventoryWeapon, kInventoryWeapons> weapons{};
  std::array<std::array<std::int32_t, kInventoryTeams>, kInventoryWeapons> use_counters{};
  // Ammunition per weapon slot and team (negative: unlimited) and the turns of delay before a
  // weapon may be used, weapon-major.
  std::array<std::array<std::int32_t, kInventoryTeams>, kInventoryWeapons> ammo{};
  std::array<std::array<std::int32_t, kInventoryTeams>, kInventoryWeapons> delay{};
  // Per team: turns played, the member the team plays (1 to 8, 0 none), the planning byte of a
  // computer team, whether a homing weapon was announced, and the surrender mark.
  std::array<std::uint32_t, kInventoryTeams> team_turns{};
  std::array<std::uint32_t, kInventoryTeams> active_tumbet{};
  std::array<std::uint8_t, kInventoryTeams> team_planning{};
  std::array<std::uint8_t, kInventoryTeams> homing_announced{};
  std::array<std::uint8_t, kInventoryTeams> surrendered{};
  // Per team: the utility word that crates set (bit 0: the team collected a utility crate).
  std::array<std::uint32_t, kInventoryTeams> team_utility{};
  // Per actor: the remembered weapon byte (valid while its presence byte is set) and accounting.
  std::array<std::uint8_t, sim::kActorSlots> remembered_present{};
  std::array<std::uint8_t, sim::kActorSlots> remembered{};
  std::array<std::uint32_t, sim::kActorSlots> accounting{};
  // Per actor: the weapon records of the control state (`shooting[N]`, `firearm[N]`, `melee[N]`,
  // `terrain_tool[N]`, the exit record, the selection bytes, `loop`, `controls.actor_draw`), the
  // time of its activation (`inventory.activated`) and of its retirement (`inventory.retired`), and
  // the actor words the inventory actions keep beside its slot.
  std::array<ActorControls, sim::kActorSlots> actor_controls{};
  std::array<ActivityStamp, sim::kActorSlots> activated{};
  std::array<ActivityStamp, sim::kActorSlots> retired{};
  std::array<InventorySlotWords, sim::kActorSlots> slot_words{};
  friend bool operator==(const EngineInventory&, const EngineInventory&) = default;
};

struct ModeContext;

// The pose chosen for an actor returning to idle.
struct IdlePose {
  std::vector<sim::ProviderEntry> items{};  // at most two
  bool reset_queue = false;
};

// What the actor operations need of the engine layers around them.
class ActorModeServices {
 public:
  virtual ~ActorModeServices() = default;
  // The match sprite's provider entry at the phase, or the text naming the sprite.
  [[nodiscard]] virtual std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
  [[nodiscard]] virtual std::expected<IdlePose, base::TextError> actor_idle_pose(
      const sim::MatchActorSlot& slot, std::uint64_t slot_number) = 0;
  // Releases the terrain binding of the slot, clearing its `entry_word`.
  [[nodiscard]] virtual std::expected<void, base::TextError> release_terrain_binding(ModeContext& context,
                                                                                     ActorTable& actors,
                                                                                     std::uint64_t slot) = 0;
  // Detaches the actor with its hold cleared and sets the tick's detach mark.
  [[nodiscard]] virtual std::expected<void, base::TextError> detach_held_actor(ModeContext& context,
                                                                               ActorTable& actors,
                                                                               std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> complete_attached_tool(ModeContext& context,
                                                                                    ActorTable& actors,
                                                                                    std::uint64_t slot,
                                                                                    std::int32_t first,
                                                                                    std::int32_t second) = 0;
  // The value word of the actor's admitted strike target.
  [[nodiscard]] virtual std::expected<std::uint32_t, base::TextError> admitted_strike_target(
      ModeContext& context, std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> register_strike_carrier(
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

[[nodiscard]] std::expected<void, base::TextError> start_actor_provider(
    ModeContext& context, ActorTable& actors, std::uint64_t slot, sim::MovementMode mode, bool flag,
    std::span<const sim::ProviderEntry> items);
[[nodiscard]] std::expected<void, base::TextError> switch_actor_mode(ModeContext& context, ActorTable& actors,
                                                                     std::uint64_t slot,
                                                                     sim::MovementMode mode);
[[nodiscard]] std::expected<void, base::TextError> detach_actor_slot(ModeContext& context, ActorTable& actors,
                                                                     std::uint64_t slot, bool clear_hold);
[[nodiscard]] std::expected<void, base::TextError> finish_attached_tool_use(ModeContext& context,
                                                                            ActorTable& actors,
                                                                            std::uint64_t slot);
[[nodiscard]] std::expected<bool, base::TextError> step_attached_tool_actor(ModeContext& context,
                                                                            ActorTable& actors,
                                                                            std::uint64_t slot);

struct StrikeCallStep {
  bool ended = false;
  bool present = false;
  friend bool operator==(const StrikeCallStep&, const StrikeCallStep&) = default;
};
[[nodiscard]] std::expected<StrikeCallStep, base::TextError> step_strike_call_actor(ModeContext& context,
                                                                                    ActorTable& actors,
                                                                                    std::uint64_t slot);

// Engine-side request operations: check the slot, append one request, flush.
[[nodiscard]] std::expected<void, base::TextError> raise_slot_sound_54(RequestJournal& journal,
                                                                       ActorTable& actors,
                                                                       std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> raise_slot_sound(RequestJournal& journal,
                                                                    ActorTable& actors, std::uint64_t slot,
                                                                    std::uint32_t sound);
[[nodiscard]] std::expected<void, base::TextError> raise_slot_sound_on(RequestJournal& journal,
                                                                       ActorTable& actors, std::uint64_t slot,
                                                                       std::uint32_t sound,
                                                                       std::uint32_t channel);
[[nodiscard]] std::expected<void, base::TextError> raise_slot_weapon_sound(RequestJournal& journal,
                                                                           ActorTable& actors,
                                                                           std::uint64_t slot,
                                                                           std::uint32_t value);
[[nodiscard]] std::expected<void, base::TextError> reset_slot_providers(RequestJournal& journal,
                                                                        ActorTable& actors,
                                                                        std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> refire_rope_providers(
    RequestJournal& journal, ActorTable& actors, std::uint64_t slot,
    const std::optional<sim::ProviderEntry>& provider);
[[nodiscard]] std::expected<void, base::TextError> bind_slot_provider(ModeContext& context,
                                                                      ActorTable& actors, std::uint64_t slot,
                                                                      std::uint32_t sprite,
                                                                      std::int32_t phase, bool reset_queue);

// A rope request: the provider entry the rope re-fire binds.
struct RopeRequest {
  bool present = false;
  sim::ProviderEntry provider{};
};

// What the rope operations need of the rope host (the world-object and tool layer). Each service
// works on the engine parts the context and the actor table hand it.
class RopeHost {
 public:
  virtual ~RopeHost() = default;
  // Advances the actor on the ninja rope for one tick with a mode, a rope argument and three fixed
  // parameters.
  [[nodiscard]] virtual std::expected<void, base::TextError> step_rope_actor(
      ModeContext& context, ActorTable& actors, std::uint64_t slot, sim::MovementMode mode,
      std::uint32_t rope_argument, std::int32_t first, std::int32_t second, std::int32_t third) = 0;
  // The host's own re-fire bookkeeping after the slot's providers were rebound.
  [[nodiscard]] virtual std::expected<void, base::TextError> rope_refire(ModeContext& context,
                                                                         const RopeRequest& request,
                                                                         sim::MatchActorSlot& slot) = 0;
};

inline constexpr std::uint32_t kRopeReentrySprite = 369;

// Re-enters the rope: one rope step in mode 103 (parameters 0, 4, 0); an actor that then hangs in
// mode 112 gets sprite 369 at the caller's rate and a rope re-fire. A refusal or a failure leaves
// the slots, the journal and the inventory as they were.
[[nodiscard]] std::expected<void, base::TextError> reenter_rope(ModeContext& context, ActorTable& actors,
                                                                RopeHost& host, std::uint64_t slot,
                                                                std::uint32_t rope_argument,
                                                                std::int32_t rate);

// The melee weapon selected for a strike in the air, and the bookkeeping of uses in one jump.
struct MeleeWeaponRecord {
  std::uint32_t id = 0;
  std::uint32_t melee_actions = 0;  // the uses the weapon allows
};
struct JumpMeleeUse {
  bool used_this_jump = false;
  std::uint32_t actions_used = 0;
  friend bool operator==(const JumpMeleeUse&, const JumpMeleeUse&) = default;
};

// What the jump melee needs of the melee host (the weapon layer).
class MeleeHost {
 public:
  virtual ~MeleeHost() = default;
  // Performs the weapon's melee strike for the actor.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> run_melee_action(
      ModeContext& context, ActorTable& actors, std::uint64_t slot, const MeleeWeaponRecord& weapon,
      const JumpMeleeUse& use) = 0;
};

// A melee strike in the air: only in modes 117, 118, 119 and 123, once per jump and below the
// weapon's use limit (otherwise false and nothing happens). Journals kind 20 (28, 3, 1), runs the
// strike and flushes; true when it struck. A failure leaves everything as it was.
[[nodiscard]] std::expected<bool, base::TextError> use_melee_in_jump(
    ModeContext& context, ActorTable& actors, MeleeHost& host, std::uint64_t slot,
    std::span<const MeleeWeaponRecord> weapons, std::uint32_t selected, JumpMeleeUse& use);

// The tool's idle provider entry: the return to idle of a tool actor with the caller's provider
// choice, the body words adjusted for modes 111 and 122; on success the slot takes the new
// movement record and its holding flag is cleared.
[[nodiscard]] std::expected<void, MovementSessionError> tool_idle_provider_entry(
    SlotTable& slots, std::uint64_t slot, const sim::IdleProviderChoice& choice);

// The world-object layer's retirement of a physical identity: promotes the entry and records its
// task events in the journal.
class IdentityRetirement {
 public:
  virtual ~IdentityRetirement() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> retire_physical_identity(
      RequestJournal& journal, std::uint16_t entry) = 0;
};

// Brings the actor's identity to the front of the registry when the turn activates it, clears its
// activation word and gives its position.
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, base::TextError> activate_actor_identity(
    SlotTable& slots, RequestJournal& journal, std::uint64_t slot, IdentityRetirement& retirement);

}  // namespace zk::engine
