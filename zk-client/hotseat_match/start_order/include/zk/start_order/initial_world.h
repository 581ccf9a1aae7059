// The initial world of a match: from a setup, the checked configuration with its start order
// applied, the match resources with everything the match's weapons and world objects need, the
// tumbets placed on the terrain in their 48 actor slots, and the roster with the initial world
// objects. Prepared on the preparation worker for hotseat and mission matches and directly for
// network matches, where every peer derives the same world from the host's setup and seed. Every
// failure is one sentence; nothing built survives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/task_tree.h"
#include "zk/resources/match_resources.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"
#include "zk/start_order/common_scene.h"
#include "zk/start_order/start_order.h"

namespace zk::configuration {
struct ConfigurationSetup;
struct SupportedMatchOptions;
class SetupServices;
}  // namespace zk::configuration

namespace zk::engine {
struct PreparedMatch;
}  // namespace zk::engine

namespace zk::preparation_reads {
class PreparationReads;
}  // namespace zk::preparation_reads

namespace zk::start_order {

inline constexpr std::string_view kSelectOptionSchemeText = "Select an option scheme before starting.";
inline constexpr std::string_view kMissionChangedText =
    "The retained mission roster or starting-order override changed.";
inline constexpr std::string_view kMissionIdentityText =
    "The mission team lost its selected human/CPU identity.";
inline constexpr std::string_view kRegistryBoundText =
    "The original 256-entry shared physical registry cannot contain this initial world.";
inline constexpr std::string_view kTurnConfigurationText =
    "Could not initialize the selected turn configuration.";
inline constexpr std::string_view kDefaultTextSlot = "Sec";

inline constexpr std::size_t kSharedRegistryEntries = 256;
inline constexpr std::int32_t kMatchTerrainHeight = 696;
inline constexpr std::uint8_t kMissionMenuScope = 2;
inline constexpr std::uint8_t kPreviousTeamLimit = 7;

// The state projection's schema identity: version 2 and the tag "ZKHS" (first letter most significant).
struct ProjectionSchemaId {
  std::uint32_t version = 2;
  std::uint32_t tag = 0x5A4B4853;
  friend bool operator==(const ProjectionSchemaId&, const ProjectionSchemaId&) = default;
};

// What a mission record tells the initial world: its number, its two team sizes, whether the human
// side starts, the tumbets' health of the human (identity 0) and the computer side (identity 1), and
// its own byte 7 of the packed world-object options.
struct MissionRecord {
  std::uint8_t number = 1;
  std::array<std::uint8_t, 2> team_sizes{};
  bool start_flag = false;
  std::array<std::uint16_t, 2> health{};
  std::uint8_t world_object_byte = 0;
};

// The roster step's result: the initial world objects with their registrations, and the engine's
// configuration words.
struct RosterResult {
  engine::ProjectileTable world;
  std::vector<engine::ConstructorTaskEvent> registrations;
  configuration::EngineConfigurationWords configuration_words{};
  std::uint64_t projectile_sequence = 0;
};

// What the roster step receives.
struct RosterStepInputs {
  const configuration::ConfigurationSetup* setup = nullptr;
  const configuration::MatchConfiguration* configuration = nullptr;
  const resources::MatchResources* resources = nullptr;
  const sim::SpawnedWorld* actors = nullptr;
  const sim::MatchRoster* placements = nullptr;
  const MissionRecord* mission = nullptr;  // null outside a mission
  std::uint64_t world_object_options = 0;  // with the mission's byte 7 in a mission
};

// The preparation stages of the match capabilities and the roster that the initial world runs in
// their place in its order.
class InitialWorldServices : public ResourceCapabilityChecks {
 public:
  // Decides the weapons the match can use, appends the missing ones to the configuration and, for
  // freshly loaded resources, loads their resources; answers the packed world-object options.
  [[nodiscard]] virtual std::expected<std::uint64_t, std::string> prepare_match_capabilities(
      const configuration::ConfigurationSetup& setup, configuration::MatchConfiguration& config,
      resources::MatchResources& resources, preparation_reads::AssetFileReader& reader, bool fresh) = 0;
  // The world objects the match can use, with their resources for freshly loaded resources.
  [[nodiscard]] virtual std::expected<void, std::string> prepare_world_object_capabilities(
      const configuration::MatchConfiguration& config, resources::MatchResources& resources,
      preparation_reads::AssetFileReader& reader, std::uint64_t world_object_options, bool fresh) = 0;
  // The roster of a match or of a mission, with its initial world objects.
  [[nodiscard]] virtual std::expected<RosterResult, std::string> init_roster(
      const RosterStepInputs& inputs) = 0;

 protected:
  ~InitialWorldServices() = default;
};

struct InitialWorldInputs {
  const configuration::ConfigurationSetup* setup = nullptr;
  const configuration::SetupServices* setup_services = nullptr;
  std::optional<std::uint32_t> fixed_seed;  // the setup's fixed seed, when its flag is set
  preparation_reads::PreparationReads* reads = nullptr;
  resources::MatchResourceRequest archives;  // the landscape and sprite archive paths
  std::uint32_t match_seed = 0;
  std::optional<base::Bytes> landscape_bytes;
  StartOrderOverride start_order_override{};
  std::optional<MissionRecord> mission;
  std::optional<resources::MatchResources> resources;  // prepared earlier for an equal setup
  resources::MatchResourceParts* parts = nullptr;      // the parts of a fresh load
  InitialWorldServices* services = nullptr;
};

struct PreparedInitialWorld {
  configuration::MatchConfiguration configuration;
  resources::MatchResources resources;
  RosterResult roster;
  sim::MatchRoster placements;
  sim::TurnRecord turn{};  // the turn time, the retreat time and the previous team
  ProjectionSchemaId schema{};
  std::uint32_t seed = 0;
  std::uint8_t seed_origin = 0;
  std::unique_ptr<sim::SpawnedWorld> actors;
  // The settled terrain friction at its full value (the configuration holds it as a byte).
  std::int32_t terrain_friction = 0;
};

// The option scheme check: present, "OPTFILE", 131 or 135 bytes, each word in its range.
[[nodiscard]] std::expected<void, std::string> check_setup_option_scheme(
    const configuration::ConfigurationSetup& setup);

// The mission's rules on the configuration: scope 2, the mission's two team sizes and start flag, the
// two teams' controller identities and the mission's health for every tumbet.
[[nodiscard]] std::expected<void, std::string> apply_mission_rules(
    configuration::MatchConfiguration& config, const configuration::SupportedMatchOptions& options,
    const MissionRecord& mission);

// Builds a profile for every slot 1 ..= 48 that some team starts with and that the configuration does
// not describe, in slot order, after the existing ones, so that every weapon a team holds (the ones
// the computer players may choose among) can be used.
[[nodiscard]] std::expected<void, std::string> configure_carried_weapons(
    configuration::MatchConfiguration& config, const configuration::ConfigurationSetup& setup);

// The placement key set: at most 64 keys (more is a broken invariant), none twice.
[[nodiscard]] std::expected<sim::SpawnPointPool, std::string> check_placement_keys(
    std::span<const std::uint32_t> keys);

// The initial world's entries in the shared physical registry: the occupied actor slots and the live
// world entries, at most 256.
[[nodiscard]] std::expected<void, std::string> check_registry_bound(const sim::ActorSlotArray& slots,
                                                                    const engine::ProjectileTable& world);

// A turn time above 0 and a previous team below 7.
[[nodiscard]] std::expected<void, std::string> check_turn_configuration(
    const configuration::MatchConfiguration& config);

[[nodiscard]] std::expected<PreparedInitialWorld, std::string> prepare_initial_world(
    InitialWorldInputs inputs);

// The engine's prepared match of an initial world (the world keeps its resources).
[[nodiscard]] engine::PreparedMatch prepared_match_of(PreparedInitialWorld& world);

}  // namespace zk::start_order
