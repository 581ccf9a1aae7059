// The tools a hanging tumbet fires: the Pneumatic Drill (weapon 26), the Girder (27) and the Nuclear
// Bomb (47) through the attached tool host run_attached_tool, and the Teleport (32) through the
// attached Teleport producer. The rope host reaches both for a tumbet on the rope, and
// use_tool_from_mobility for one on a Bungee's cord or under a Parachute.
//
// The host counts the use, plays the tool's sound, records the launch in the journal (1060) with its
// receipt, hands the Drill and the Girder to the terrain tools the caller lends and sets off the
// Nuclear Bomb over the lent environment, and ends the use at once (1061, the unit is charged) when
// the tool left the tumbet in its mode; a tool that moved the tumbet into its working mode ends the
// use with its own steps.
//
// Every operation works for the slot its MobilityContext borrows, and either succeeds or fails with
// a sentence. A failure leaves no trace: beside what a MobilityTransaction takes back, the water
// rise words and the step counter of the lent environment are put back as they were. A command
// whose preconditions are not met is not handled: nothing is counted, the requests are flushed.
//
// Names of the engine cells: the guard word is the slot's `jump_boost`; the attached-use word is
// InventorySlotWords::action_word; the launched mark word InventorySlotWords::launch_mark; the
// weapon-use count the ExitRecord's `exit_count` and the settled use count its `exit_limit`.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/mobility_tools/mobility_tools.h"

namespace zk::engine {
struct EnvironmentWords;
}

namespace zk::mobility_tools {

inline constexpr std::string_view kAttachedToolForeign =
    "The attached foreign tool requires Drill, Girder or Nuclear.";
inline constexpr std::string_view kAttachedNuclearOwnerMissing =
    "The actual environment owner was not lent to the attached Nuclear factory.";
inline constexpr std::string_view kAttachedToolNoFactory = "The attached tool has no checked direct factory.";
inline constexpr std::string_view kAttachedTeleportRequiresTeleport =
    "The attached Teleport producer requires the selected32 descriptor.";
inline constexpr std::string_view kAttachedTeleportDisagrees =
    "The attached Teleport descriptor does not match the selected physical weapon.";
inline constexpr std::string_view kAttachedTeleportTargetMissing =
    "Choose a world destination before using the attached Teleport.";
inline constexpr std::string_view kAttachedTeleportTargetOutside =
    "The attached Teleport target is outside the prepared world.";
inline constexpr std::string_view kTeleportWithoutMobility =
    "The selected Teleport has no prepared mobility descriptor.";
inline constexpr std::string_view kAttachedOwnersMissing =
    "The attached tool's actual common owners were not lent by this transaction.";

inline constexpr std::uint8_t kPneumaticDrill = 26;
inline constexpr std::uint8_t kGirder = 27;
inline constexpr std::uint8_t kNuclearBomb = 47;
// The terrain-tool class of the Girder.
inline constexpr std::int32_t kGirderToolClass = 2;
// The sounds of the attached Teleport and of the Girder, and of the Nuclear Bomb going off at once.
inline constexpr std::uint32_t kAttachedTeleportSound = 36;
inline constexpr std::uint32_t kAttachedGirderSound = 78;
inline constexpr std::uint32_t kAttachedNuclearSound = 5;
// The rise of the water runs over this many seconds; its step counter is the HUD's redraw code.
inline constexpr std::int32_t kAttachedRiseSeconds = 10;
inline constexpr std::uint32_t kAttachedRiseStepCounter = 12;
// The lowest whole-pixel row an attached Teleport may aim at without a roof, and the margins of the
// pixel rule at the right and the bottom.
inline constexpr std::int32_t kAttachedTeleportHighest = -287;
inline constexpr std::int32_t kAttachedTeleportRightMargin = 8;
inline constexpr std::int32_t kAttachedTeleportBottomMargin = 7;

// What the attached Teleport producer answers: teleported and the mode stayed, teleported and the
// mode changed, the weapon in use is not the Teleport, nothing in use.
enum class AttachedTeleportResult : std::uint8_t {
  kModeChanged = 0,
  kModeKept = 1,
  kNotTeleport = 2,
  kNothingInUse = 3,
};

// The terrain tools' side of the Drill and the Girder (the terrain tool control).
class AttachedTerrainTools {
 public:
  virtual ~AttachedTerrainTools() = default;
  // Whether the slot's Girder has a valid placement; the placement is held for the run.
  [[nodiscard]] virtual std::expected<bool, base::TextError> check_girder_placement(std::uint64_t slot) = 0;
  // Prepares the slot's terrain-tool state from the tool aim and `uses` and runs the terrain tool of
  // the descriptor's class with its settings.
  [[nodiscard]] virtual std::expected<void, base::TextError> run_terrain_tool(
      std::uint64_t slot, const weapons::TerrainToolGroup& tool, std::int32_t uses) = 0;
};

// The nuclear host step that sets the bomb off with its animation (mode 115).
class AttachedNuclearHost {
 public:
  virtual ~AttachedNuclearHost() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> step_nuclear_host(std::uint64_t slot) = 0;
};

// The environment owner lent to the Nuclear Bomb: the water rise words, the HUD's step counter, the
// current water level (whole pixels), the configuration's rise (`config.nuclear.mode`, pixels) and
// retreat time (`config.nuclear.retirement_ms`), and the nuclear host.
struct AttachedEnvironment {
  engine::EnvironmentWords* water = nullptr;
  std::uint32_t* step_counter = nullptr;
  std::int32_t water_level = 0;
  std::int32_t rise = 0;
  std::int32_t retreat_ms = 0;
  AttachedNuclearHost* nuclear = nullptr;
};

// What one attached tool borrows beside the mobility context. `from_mobility` chooses the use count
// that is raised: the mobility use count for a tumbet on a tool, the weapon-use count on the rope.
// `owners_lent` tells that the caller lent the tools' common owners (the terrain tools and the
// environment as far as the match has them).
struct AttachedToolContext {
  MobilityContext* mobility = nullptr;
  AttachedTerrainTools* terrain_tools = nullptr;
  AttachedEnvironment* environment = nullptr;
  bool from_mobility = false;
  bool owners_lent = false;
};

// The attached tool host: true when the command was handled.
[[nodiscard]] std::expected<bool, base::TextError> run_attached_tool(AttachedToolContext& context,
                                                                     std::uint64_t slot);
// The launch record of an attached tool: the tumbet's identity and position, zero velocity, its
// chosen target, bounce and fuse.
[[nodiscard]] std::expected<LaunchRecord, base::TextError> attached_tool_launch(
    const AttachedToolContext& context, std::uint64_t slot);
[[nodiscard]] std::expected<void, base::TextError> start_attached_tool(AttachedToolContext& context,
                                                                       std::uint64_t slot,
                                                                       const LaunchRecord& launch);
[[nodiscard]] std::expected<void, base::TextError> end_attached_tool_use(AttachedToolContext& context,
                                                                         std::uint64_t slot);
// Sets the Nuclear Bomb off for a hanging tumbet: the use counts are written and the unit marked
// pending, the turn's weapon-used flag and retreat time follow the use, and the water rises at once
// (guard word set) or through the nuclear host's animation.
[[nodiscard]] std::expected<void, base::TextError> start_attached_nuclear(AttachedToolContext& context,
                                                                          std::uint64_t slot,
                                                                          std::int32_t uses,
                                                                          std::int32_t settled_uses);

// The Nuclear Bomb's effect at once: the water rise of the lent environment starts from its water
// level (current level = level, target = max(level - rise, 0), both 16.16 rows; both word pairs
// (0, 10); step counter 12) and the bomb's sound 5 plays at the slot.
[[nodiscard]] std::expected<void, base::TextError> raise_attached_nuclear_water(AttachedToolContext& context,
                                                                                std::uint64_t slot);

// The Teleport fired by a hanging tumbet.
[[nodiscard]] std::expected<AttachedTeleportResult, base::TextError> attached_teleport_producer(
    MobilityContext& context, std::uint64_t slot, const weapons::MobilityGroup& descriptor);
// The launch record of the attached Teleport at the tumbet's chosen target.
[[nodiscard]] std::expected<LaunchRecord, base::TextError> check_attached_teleport_target(
    const MobilityContext& context, std::uint64_t slot);
// A kind-4 tool fired by a tumbet hanging from a Bungee or a Parachute: true when handled.
[[nodiscard]] std::expected<bool, base::TextError> use_tool_from_mobility(AttachedToolContext& context,
                                                                          std::uint64_t slot);

}  // namespace zk::mobility_tools
