// The sprites every match scene needs whatever its weapons: the missile and grenade, the effect
// sprites (flames, smoke, circles, hits and cases), the crosshairs of the playing team colours, the
// drowning animation from the theme's water archive, and the cluster landscape. Loaded once for
// freshly loaded match resources, before the capabilities add what the match's weapons need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::preparation_reads {
class AssetFileReader;
}  // namespace zk::preparation_reads

namespace zk::resources {
struct MatchResources;
struct MatchResourceRequest;
class MatchResourceParts;
}  // namespace zk::resources

namespace zk::start_order {

inline constexpr std::string_view kCommonSceneTeamCountText =
    "Common scene preparation requires the admitted team count.";
inline constexpr std::uint32_t kDrowningSprite = 17;
inline constexpr std::uint32_t kFirstCrosshairSprite = 575;
inline constexpr std::uint32_t kLastCrosshairSprite = 592;
inline constexpr std::uint32_t kCrosshairColours = 6;

// The crosshair sprites a match of `team_count` teams loads: 575 always, every other one of 575 ..= 592
// whose colour index ((id − 575) mod 6) is below the team count.
[[nodiscard]] std::vector<std::uint32_t> crosshair_sprites(std::size_t team_count);

// The resource capability checks that follow the common scene sprites (they check what the match's
// weapons and world objects will find in the resources).
class ResourceCapabilityChecks {
 public:
  [[nodiscard]] virtual std::expected<void, std::string> check_resource_capabilities(
      resources::MatchResources& resources) = 0;

 protected:
  ~ResourceCapabilityChecks() = default;
};

// Loads the common scene sprites and the drowning animation, runs the resource capability checks and
// fills the cluster landscape when the resources lack it. The first failure is returned as it came.
[[nodiscard]] std::expected<void, std::string> load_common_scene_resources(
    resources::MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const resources::MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes,
    std::size_t team_count, ResourceCapabilityChecks& checks, resources::MatchResourceParts& parts);

}  // namespace zk::start_order
