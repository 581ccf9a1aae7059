// The commands of the three terrain tools (Blow Torch, Pneumatic Drill, Girder): Aim turns the Blow
// Torch, Fire starts a tool (or stops a working Blow Torch or Drill), SkipTurn puts the tool away
// and ends the turn. The tool's own work in later ticks (burning, drilling, placing the girder)
// belongs to the principals' step and the world objects; these commands only start, stop and aim
// it.
//
// A command works on a copy of the actor's terrain-tool record and writes it back only when it
// succeeds; other effects made before a failure (modes entered, requests flushed) stay for the
// caller's transaction to keep or take back.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {

class GirderStamper;
class TerrainChangeLog;
struct ActorStepInventory;
struct ActorTable;
struct EngineInventory;
struct MatchCommand;
struct MeleeWorld;
struct ModeContext;
struct TurnControlWords;

// ---------------------------------------------------------------------------------------------
// Tools, sprites, labels and texts.

// `terrain_tool.id`: 0 Blow Torch, 1 Pneumatic Drill, 2 Girder. The tool number is 25 + id (27 for
// an id of 2 and above).
inline constexpr std::uint32_t kBlowTorchTool = 25;
inline constexpr std::uint32_t kPneumaticDrillTool = 26;
inline constexpr std::uint32_t kGirderTool = 27;
[[nodiscard]] std::uint32_t terrain_tool_number(std::int32_t id) noexcept;

// The pose sprites: the Blow Torch's (entered from idle through 106), the Drill's, the Girder's.
inline constexpr std::uint32_t kBlowTorchEnterSprite = 106;
inline constexpr std::uint32_t kBlowTorchPoseSprite = 112;
inline constexpr std::uint32_t kPneumaticDrillPoseSprite = 144;
inline constexpr std::uint32_t kGirderToolPoseSprite = 94;
[[nodiscard]] std::uint32_t terrain_tool_pose_sprite(std::uint32_t tool) noexcept;

// TerrainToolState.phase.
inline constexpr std::uint8_t kToolReady = 0;
inline constexpr std::uint8_t kToolStarted = 1;
inline constexpr std::uint8_t kToolWorking = 2;
inline constexpr std::uint8_t kToolFinished = 5;

inline constexpr std::string_view kTerrainToolInputLabel = "terrain-tool normal input";
inline constexpr std::string_view kToolSkipModeExitLabel = "tool Skip mode exit";
inline constexpr std::string_view kToolCommandTerrainLabel = "tool command current terrain";
inline constexpr std::string_view kStaleTerrainToolProfile = "The selected terrain-tool profile is stale.";
inline constexpr std::string_view kTerrainToolHeldAim = "Terrain-tool held aim is unavailable: ";
inline constexpr std::string_view kTerrainToolSelectedAim = "Terrain-tool selected aim is unavailable: ";
inline constexpr std::string_view kTerrainToolPrincipalIdentity =
    "A terrain-tool principal requires a physical actor identity.";

// ---------------------------------------------------------------------------------------------
// Held aim.

// The refusals of a held-aim step, by variant name.
enum class PreparedInputError : std::uint8_t { FactoryKind, ByteSetting, Duration, Aim, Facing };
[[nodiscard]] std::string_view prepared_input_error_name(PreparedInputError error) noexcept;

// The actor's two held-aim latch words (its up and down hold counters).
struct HeldAimLatch {
  std::int32_t up = 0;
  std::int32_t down = 0;
  friend bool operator==(const HeldAimLatch&, const HeldAimLatch&) = default;
};

struct HeldAimResult {
  std::uint32_t aim = 0;
  HeldAimLatch latch{};
  friend bool operator==(const HeldAimResult&, const HeldAimResult&) = default;
};

// One held-aim step of the weapon: an aim above 0x10000 is refused with Aim. For the Blow Torch (25)
// a held down byte with the down latch clear subtracts 10922 and sets that latch to 16, else a held
// up byte with the up latch clear adds 13107 and sets that latch to 16; the aim then snaps to one of
// the torch's three directions. Other weapons keep the aim and the latch.
[[nodiscard]] std::expected<HeldAimResult, PreparedInputError> held_aim_step(std::uint32_t weapon,
                                                                             std::uint32_t aim, bool up,
                                                                             bool down, HeldAimLatch latch);

// The Blow Torch's snap: e = (aim x 6 + 0x8000) >> 16 clamped to 2..4, then (e x 715827883) >> 16
// (unsigned 32-bit products).
[[nodiscard]] std::uint32_t snap_blow_torch_aim(std::uint32_t aim) noexcept;

// ---------------------------------------------------------------------------------------------
// Neighbouring services.

// An admitted Girder placement: the girder's box in whole pixels and its image variant.
struct GirderPlacement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t variant = 0;
  friend bool operator==(const GirderPlacement&, const GirderPlacement&) = default;
};

// The world objects' Girder check (not part of this engine): the placement at the actor's chosen
// target, none when it is not admitted (outside the world, out of reach, overlapping), or the
// check's failure text.
class GirderPlacementCheck {
 public:
  virtual ~GirderPlacementCheck() = default;
  [[nodiscard]] virtual std::expected<std::optional<GirderPlacement>, base::TextError> check_girder_placement(
      std::uint64_t slot) = 0;
};

// What a terrain-tool command works on. `melee` lends switch_melee_actor_mode (its actor table and
// inventory must be these); `modes` the provider switch and the match sprites. `held`, `terrain`,
// `changes` and `girders` are the refresh of the held terrain copy. `weapon_acted` is the engine's
// flag; `failure_detail` receives the text of a labelled failure (replacing the text it held).
struct TerrainToolCommandContext {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  ActorTable* actors = nullptr;
  ModeContext* modes = nullptr;
  MeleeWorld* melee = nullptr;
  GirderPlacementCheck* girder_check = nullptr;
  std::optional<terrain_source::TerrainCheckpoint>* held = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  std::uint8_t* weapon_acted = nullptr;
  std::optional<std::string>* failure_detail = nullptr;
  // The actor step's records, where the aim a tool applies is kept as the actor's aim record (null:
  // nothing is kept).
  ActorStepInventory* actor_inventory = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Operations.

// Runs an Aim, Fire or SkipTurn for the slot (0..47) whose selected weapon has a terrain tool;
// `may_act` is the dispatch's owner flag (only SkipTurn reads it). Every call ends handled (true)
// unless it fails. Any other command is a broken invariant.
[[nodiscard]] std::expected<bool, MovementSessionError> run_terrain_tool_command(
    TerrainToolCommandContext& context, const MatchCommand& command, std::uint64_t slot, bool may_act);

// Puts the actor into mode 103 with the tool's pose sprite (the Blow Torch from idle through its
// entry sprite); a vacant slot gives the slot error's text.
[[nodiscard]] std::expected<void, base::TextError> enter_terrain_tool_pose(
    ModeContext& modes, ActorTable& actors, std::uint64_t slot, std::uint32_t tool, sim::MovementMode mode,
    std::uint32_t aim);

// switch_melee_actor_mode of a slot below 48 into the mode; otherwise the identity text.
[[nodiscard]] std::expected<void, base::TextError> require_terrain_tool_principal(MeleeWorld& melee,
                                                                                  std::uint64_t slot,
                                                                                  sim::MovementMode mode);

}  // namespace zk::engine
