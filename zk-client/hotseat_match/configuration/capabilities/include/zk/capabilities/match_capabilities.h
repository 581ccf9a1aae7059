// What a match can use, prepared before its engine starts. A weapon slot is in play when a team
// starts with it or a crate can bring it; every slot in play that the configuration does not describe
// yet gets its weapon profile, strikes from the air are taken away under a roof, and the match
// resources receive exactly the sprite groups, masks and resource profiles that the prepared weapons
// and the world objects need.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/resources/match_sprites.h"
#include "zk/sim/world_selection.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::configuration {
struct ConfigurationSetup;
struct MatchConfiguration;
}  // namespace zk::configuration

namespace zk::formats {
struct OptionRuleFields;
}  // namespace zk::formats

namespace zk::capabilities {

inline constexpr std::string_view kCrateWeaponsUnavailable = "Crate weapons are unavailable.";
inline constexpr std::string_view kSentinelIsNoWeapon =
    "The crate health/sentinel grammar is not a weapon profile.";

// The three crate setting tables of the GAME words, by slot 0 to 48: the crate weight (kind 2 entry,
// else 0), the crate quantity (kind 3 entry, else 5 for Cloned Sheep and 1 otherwise) and the
// selection flag (ordinary setting 0x4c, else 1 for Salvation Army and Cloned Sheep and 0 otherwise).
[[nodiscard]] sim::WeaponOptionTables crate_setting_tables(const weapons::GameWords& words);

// The packed world-object options of the setup's option projection; a mission gives its own booby
// trap byte (byte 7).
[[nodiscard]] PackedWorldObjectOptions pack_world_object_options(const formats::OptionRuleFields& fields,
                                                                 std::optional<std::uint8_t> mission_byte);

// The weapon slots in play: the crate weapons (when byte 3 is set) of a landscape with or without a
// roof, and the slots the teams start with (when byte 0 is set). Entry 0 is never in play.
[[nodiscard]] std::array<bool, weapons::kGameSlotCount> slots_in_play(
    const sim::WeaponOptionTables& tables, const configuration::MatchConfiguration& config, bool roof,
    PackedWorldObjectOptions packed);

// The weapon capability set: appends a profile for every slot in play that the configuration lacks
// (in slot order, after the existing ones) and, with a roof, empties the ammunition of every strike
// that is not allowed under one. A refusal leaves the configuration as it was.
[[nodiscard]] std::expected<void, base::TextError> prepare_weapon_capabilities(
    const configuration::ConfigurationSetup& setup, configuration::MatchConfiguration& config, bool roof,
    PackedWorldObjectOptions packed);

// The step that builds the terrain view of the match resources once every capability resource is
// loaded. It belongs to the terrain model; it cannot fail.
class TerrainLayoutPreparation {
 public:
  virtual ~TerrainLayoutPreparation() = default;
  virtual void prepare_terrain_layout(resources::MatchResources& resources,
                                      const configuration::MatchConfiguration& config) = 0;
};

// Loads into freshly loaded match resources what the configuration's weapons need, in the fixed
// order of the capability resources, ending with the put-away sprites and the terrain layout.
[[nodiscard]] std::expected<void, base::TextError> load_capability_resources(
    const configuration::MatchConfiguration& config, resources::MatchResources& resources,
    const CapabilitySources& sources, TerrainLayoutPreparation& layout);

// The whole stage: the weapon capability set, the world-object resources of the packed options, and
// (only when `fresh_resources`: reused resources hold them already) the capability resources.
struct MatchCapabilityRequest {
  std::optional<std::uint8_t> mission_byte;  // a mission's own booby trap byte
  bool fresh_resources = true;
};
[[nodiscard]] std::expected<void, base::TextError> prepare_match_capabilities(
    const configuration::ConfigurationSetup& setup, configuration::MatchConfiguration& config,
    resources::MatchResources& resources, const CapabilitySources& sources,
    const MatchCapabilityRequest& request, TerrainLayoutPreparation& layout);

// The constant sprite groups of the capability resources, for the loaders and their checks.
[[nodiscard]] std::span<const resources::SpriteRequest> projectile_sprite_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const resources::SpriteRequest> projectile_profile_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const resources::SpriteRequest> firearm_sprite_group(std::int32_t firearm) noexcept;
[[nodiscard]] std::span<const resources::SpriteRequest> terrain_tool_sprite_group(std::int32_t tool) noexcept;
[[nodiscard]] std::span<const resources::SpriteRequest> placed_sprite_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const resources::SpriteRequest> melee_sprite_group() noexcept;

}  // namespace zk::capabilities
