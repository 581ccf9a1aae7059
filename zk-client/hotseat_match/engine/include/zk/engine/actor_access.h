// The operations that change an actor slot in ways that depend on the terrain: the checked words a
// rope or tool constraint reads and writes, the bounds of a world position, moving an actor only
// where it touches no new body (also as the terrain placement the rope uses), the switch into a
// mobility tool's movement mode, the end of a torch tunnel and the re-run of a movement against a
// staged blast. Every refusal or failure is a display text and leaves the slots, the per-slot words
// and the journal as they were.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/rope.h"
#include "zk/sim/trig.h"

namespace zk::sim {
struct ContactRegistry;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

class CommonRegistry;
class GirderStamper;
class SlotTable;
class TerrainChangeLog;
struct ActorTable;
struct EngineInventory;
struct RequestJournal;

inline constexpr std::string_view kReadonlySlotMutation = sim::kReadOnlyMutation;

// What a constraint hands to the slot accessors: whether it may change the slot (0: read only),
// the engine's slots, the terrain and the slot number.
struct SlotConstraintAccess {
  std::uint32_t mutable_word = 0;
  SlotTable* slots = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  std::uint64_t slot = 0;
};

// The slot word a selector names: 0 (and any selector above 7) the tool binding word, 1 to 4 the
// tool words, 5 and 6 the velocity pair, 7 the phase coupling word.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> actor_slot_field(
    const SlotConstraintAccess& access, std::uint32_t selector);
[[nodiscard]] std::expected<void, base::TextError> set_actor_slot_field(const SlotConstraintAccess& access,
                                                                        std::uint32_t selector,
                                                                        std::uint32_t value);
// Clears the motion latch (the `entry_value` that requests of kind 6 carry).
[[nodiscard]] std::expected<void, base::TextError> clear_slot_motion_latch(
    const SlotConstraintAccess& access);

// Drops the slot's tool binding, clearing the motion latch when the binding was set.
[[nodiscard]] std::expected<void, base::TextError> unbind_slot_tool(SlotTable& slots, std::uint64_t slot);
// The same for a blast or a drowning: nothing for an unbound slot; a bound one first takes
// `owner_word` into its tool owner word (`context_flag`).
[[nodiscard]] std::expected<void, base::TextError> release_slot_tool_binding(SlotTable& slots,
                                                                             std::uint64_t slot,
                                                                             std::uint32_t owner_word);

// The position accepted for an actor: any point inside the terrain, or a whole-pixel point above or
// below it up to the limits the world allows (287 pixels above an open terrain, none above a roof,
// 7 below, and at least 8 pixels from the right edge); nothing otherwise.
[[nodiscard]] std::optional<sim::FixedPair> checked_world_position(
    const terrain_source::TerrainSource& terrain, std::int32_t x, std::int32_t y);

// The world-object layer's builder of the registry of bodies an actor can touch: every body
// standing on the terrain with its shape, the actor's own mask, identity and category mask.
class HolderConstraintBuilder {
 public:
  virtual ~HolderConstraintBuilder() = default;
  [[nodiscard]] virtual std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const sim::ActorSlotArray& slots, const terrain_source::TerrainSource& terrain,
      std::span<const std::uint8_t> terrain_bytes, std::uint64_t slot) = 0;
};

// Whether the actor in the slot, moved from its stored position to (x, y), would newly touch a body
// there. A slot number of 48 or more or a vacant slot gives the slot error's text.
[[nodiscard]] std::expected<bool, base::TextError> slot_body_contacts(
    const sim::ActorSlotArray& slots, const terrain_source::TerrainSource& terrain,
    HolderConstraintBuilder& holders, std::span<const std::uint8_t> terrain_bytes, std::uint64_t slot,
    std::int32_t x, std::int32_t y);

// The per-slot words beside the slot that these operations write: the displacement still to be
// applied to the actor, the mark of a staged recovery, and the two words of a torch exit.
struct SlotTerrainWords {
  std::int32_t pending_displacement = 0;
  std::uint32_t recovery_mark = 0;
  std::uint32_t exit_word = 0;
  std::uint32_t exit_completed = 0;
  friend bool operator==(const SlotTerrainWords&, const SlotTerrainWords&) = default;
};
using SlotTerrainWordTable = std::array<SlotTerrainWords, sim::kActorSlots>;

// The terrain an actor is bound to: the source, the turn's recorded changes with the girder bank
// that applies them, and the builder of the actor's contact registry.
struct ActorTerrain {
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  HolderConstraintBuilder* holders = nullptr;
};

// Moves the actor to (x, y) unless it would newly touch a body there: true when moved (the position
// stored and the pending displacement cleared), false when not.
[[nodiscard]] std::expected<bool, base::TextError> apply_terrain_change_to_slot(
    SlotTable& slots, SlotTerrainWordTable& words, const ActorTerrain& terrain, std::uint64_t slot,
    std::int32_t x, std::int32_t y);

// The engine's terrain placement of a rope's actor: the rules of apply_terrain_change_to_slot on the
// block of slots the rope works on. The rope's placement answers only placed or not, so a failure
// of the placement is kept here (the first one; every later placement is refused) and the engine
// step that ran the rope must end with it.
class TerrainPlacement final : public sim::ConstraintPlacement {
 public:
  TerrainPlacement(const sim::ActorSlotArray& slots, SlotTerrainWordTable& words, const ActorTerrain& terrain)
      : slots_(&slots), words_(&words), terrain_(terrain) {}
  [[nodiscard]] bool place_actor(sim::MatchActorSlot& slot, std::uint64_t slot_number, std::int32_t x,
                                 std::int32_t y) override;
  [[nodiscard]] const std::optional<base::TextError>& failure() const noexcept { return failure_; }
  // The rope result with the placement's failure in its place when one was kept.
  template <typename T>
  [[nodiscard]] std::expected<T, base::TextError> settle(std::expected<T, base::TextError> result) const {
    if (failure_) return std::unexpected(*failure_);
    return result;
  }

 private:
  const sim::ActorSlotArray* slots_;
  SlotTerrainWordTable* words_;
  ActorTerrain terrain_;
  std::optional<base::TextError> failure_{};
};

// Whether the actor of a terrain tool would newly touch a body at (x, y) on the current terrain.
[[nodiscard]] std::expected<bool, base::TextError> terrain_tool_body_contacts(const SlotTable& slots,
                                                                              const ActorTerrain& terrain,
                                                                              std::uint64_t slot,
                                                                              std::int32_t x, std::int32_t y);

// A pixel of the current terrain (with the recorded changes), and of the staged plane when one is
// given (else of the source's own plane).
[[nodiscard]] std::expected<bool, base::TextError> changed_terrain_pixel(const ActorTerrain& terrain,
                                                                         std::int32_t x, std::int32_t y);
[[nodiscard]] std::expected<bool, base::TextError> staged_terrain_pixel(
    const terrain_source::TerrainSource& terrain, std::optional<std::span<const std::uint8_t>> staged,
    std::int32_t x, std::int32_t y);

// The per-action record of a staged recovery.
struct TerrainStagingState {
  std::uint8_t blocking = 0;
  std::uint8_t recovery_started = 0;
  std::array<std::uint8_t, 2> markers{};
  friend bool operator==(const TerrainStagingState&, const TerrainStagingState&) = default;
};

// What the staged recovery works on: the slots and their words, the staging record of the action,
// the staged terrain with the length its bytes are expected to have, and the actor's collision view,
// whose terrain is replaced by the staged plane.
struct StagedRecovery {
  SlotTable* slots = nullptr;
  SlotTerrainWordTable* words = nullptr;
  TerrainStagingState* state = nullptr;
  const terrain_source::TerrainSource* staged = nullptr;
  std::uint64_t staged_length = 0;
  sim::MoverCollisionView view{};
};

inline constexpr std::string_view kStagedRecoveryUnavailable =
    "Actor414 virtualEC recovery requires the current staged terrain; the complete action is rolled back.";

// Once per action, when the stamp pair's two halves differ: marks the actor and re-runs its prepared
// movement in mode 125 against the staged terrain while it is bound to a tool.
[[nodiscard]] std::expected<void, base::TextError> recover_actor_on_staged_terrain(StagedRecovery& recovery,
                                                                                   std::uint64_t slot,
                                                                                   std::uint64_t stamps,
                                                                                   bool marker);

// What the torch exit reads of a slot.
struct ExitSnapshot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t facing = 0;
  std::int32_t phase = 0;
  std::uint32_t pose_sprite = 0;
  std::uint32_t category_mask = 0;
  friend bool operator==(const ExitSnapshot&, const ExitSnapshot&) = default;
};

// What the torch exit needs of the weapon code and the match resources.
class ExitServices {
 public:
  virtual ~ExitServices() = default;
  // The aiming kind of the exit descriptor the actor uses now; nothing when the descriptor index
  // lies beyond the descriptors.
  [[nodiscard]] virtual std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t slot) const = 0;
  // The match sprite's provider entry at the phase, or the text naming the sprite.
  [[nodiscard]] virtual std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
};

struct ExitContext {
  SlotTable* slots = nullptr;
  SlotTerrainWordTable* words = nullptr;
  ActorTerrain terrain{};
  const EngineInventory* inventory = nullptr;  // the saved animation phase of each slot
  const CommonRegistry* registry = nullptr;    // the current physical registry, when there is one
  ExitServices* services = nullptr;
};

inline constexpr std::string_view kExitWithoutIdentity = "The exit has no physical tumbet identity.";
inline constexpr std::string_view kExitWithoutRegistry =
    "The Torch exit requires its current physical registry.";
inline constexpr std::string_view kExitDescriptorUnavailable = "The current exit descriptor is unavailable.";
inline constexpr std::string_view kExitWithoutAimingResource =
    "The selected exit descriptor has no prepared aiming resource.";

// Ends a torch tunnel for an actor in mode 113: an actor that would touch a body 6 pixels below is
// settled down pixel by pixel until the next pixel would touch one, its providers are reset and
// the aiming pose of the exit descriptor is queued. Other modes are left alone.
[[nodiscard]] std::expected<void, base::TextError> finish_slot_exit_mode(ExitContext& context,
                                                                         std::uint64_t slot);

// What switching into a mobility tool's mode needs of the weapon and tool code.
class MobilityToolServices {
 public:
  virtual ~MobilityToolServices() = default;
  // Clears the slot's two per-slot weapon-state records.
  virtual void clear_slot_weapon_state(std::uint64_t slot) = 0;
  // Removes the slot's installed mobility tool and records the detach.
  [[nodiscard]] virtual std::expected<void, base::TextError> detach_installed_tool(ActorTable& actors,
                                                                                   RequestJournal& journal,
                                                                                   std::uint64_t slot) = 0;
};

struct MobilityToolContext {
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  ActorTerrain terrain{};
  MobilityToolServices* services = nullptr;
  std::optional<std::uint64_t> bound_slot{};  // the slot whose binding this step holds
  std::uint32_t owner_byte = 0;               // taken into the tool owner word when a binding is dropped
};

// A mode code, the reset flag, at most two input items, the entry context of the modes that take
// one (an installed tool, the rope, the mobility poses and the parachute) and the provider record
// of an idle return.
struct MobilityToolRequest {
  sim::MovementMode mode = sim::MovementMode::kIdle;
  bool reset_queue = false;
  std::array<sim::ProviderEntry, 2> items{};
  std::uint8_t item_count = 0;
  std::optional<sim::ProviderContext> context{};
  sim::IdleProviderChoice provider{};
};

inline constexpr std::string_view kForeignConstraintBinding =
    "The constraint binding does not borrow this mobility physical slot.";

// Switches the slot into the request's movement mode between two flushes: drops a tool binding,
// returns to idle through the tool's idle entry, clears the weapon state for aiming, and detaches
// an installed tool that is left.
[[nodiscard]] std::expected<void, base::TextError> run_mobility_tool_on_slot(
    MobilityToolContext& context, std::uint64_t slot, const MobilityToolRequest& request);

}  // namespace zk::engine
