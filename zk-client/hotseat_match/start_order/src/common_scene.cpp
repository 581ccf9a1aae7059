/*
 * Loads the sprites that a match scene needs whatever weapons the teams carry, and adds them to
 * one shared MatchResources. Fixed groups and a crosshair group sized by the team count come from
 * the sprite archive, and a small profile group follows. Only then do the capability check and the
 * lookup of the drowning sprite run, since they work on what was loaded before. The first step
 * that fails ends the load with its text, and nothing here takes back what earlier steps added.
 */
#include "zk/start_order/common_scene.h"

#include <array>
#include <span>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"

namespace zk::start_order {

namespace {

constexpr std::array<std::uint32_t, 2> kProjectileSprites = {471, 482};
constexpr std::array<std::uint32_t, 19> kEffectSprites = {593, 629, 635, 636, 637, 639, 640, 641, 653, 654,
                                                          655, 656, 657, 658, 661, 662, 663, 664, 665};
// The water archive's sprites of the scene: the drowning tumbet and the two common projectiles.
constexpr resources::SpriteRequest kCommonSceneProfiles[] = {
    {kDrowningSprite, "wdrown.spr"}, {545, "missile.spr"}, {554, "grenade.spr"}};

// Requests for sprite archive sprites named by the sprite file table; `paths` keeps their paths.
std::vector<resources::SpriteRequest> archive_requests(std::span<const std::uint32_t> ids,
                                                       std::vector<std::string>& paths) {
  // All paths are stored before the first request is built, because the requests refer to these
  // strings and a growing vector could move them.
  paths.clear();
  paths.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    auto path = resources::sprite_file_path(id);
    // An id without a table entry fails a check instead of returning an error: the ids come from
    // constants in the code, not from the player's files.
    ZK_CHECK(path.has_value(), "every common scene sprite has a file in the sprite file table");
    paths.push_back(std::move(*path));
  }
  std::vector<resources::SpriteRequest> requests;
  requests.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) requests.push_back({ids[i], paths[i]});
  return requests;
}

std::expected<void, std::string> load_archive_group(resources::MatchResources& resources,
                                                    preparation_reads::AssetFileReader& reader,
                                                    std::string_view sprite_archive,
                                                    std::span<const std::uint32_t> ids) {
  // Declared here so that the strings outlive both the requests and the load call that uses them.
  std::vector<std::string> paths;
  const std::vector<resources::SpriteRequest> requests = archive_requests(ids, paths);
  auto loaded = resources::load_sprite_group(resources, reader, sprite_archive, requests);
  if (!loaded) return std::unexpected(std::move(loaded.error()).message());
  return {};
}

}  // namespace

std::vector<std::uint32_t> crosshair_sprites(std::size_t team_count) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = kFirstCrosshairSprite; id <= kLastCrosshairSprite; ++id) {
    // The range is read in runs of kCrosshairColours ids, and each run gives its first team_count
    // ids: with two teams, those at offsets 0 and 1 of the run. The first condition matters only
    // for a team count of 0, which would otherwise give an empty list.
    if (id == kFirstCrosshairSprite || (id - kFirstCrosshairSprite) % kCrosshairColours < team_count)
      ids.push_back(id);
  }
  return ids;
}

std::expected<void, std::string> load_common_scene_resources(
    resources::MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const resources::MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes,
    std::size_t team_count, ResourceCapabilityChecks& checks, resources::MatchResourceParts& parts) {
  // Tested before anything is loaded, so a refused team count leaves the resources untouched.
  if (team_count < 2 || team_count > 6) return std::unexpected(std::string(kCommonSceneTeamCountText));
  ZK_TRY(load_archive_group(resources, reader, request.sprite_archive, kProjectileSprites));
  ZK_TRY(load_archive_group(resources, reader, request.sprite_archive, kEffectSprites));
  ZK_TRY(load_archive_group(resources, reader, request.sprite_archive, crosshair_sprites(team_count)));
  if (auto profiles = resources::load_profile_group(resources, reader, request, landscape_bytes,
                                                    kCommonSceneProfiles, "Common scene");
      !profiles)
    return std::unexpected(std::move(profiles.error()).message());
  ZK_TRY(checks.check_resource_capabilities(resources));
  // The sprite came in with the profile group above, so this lookup cannot move ahead of that
  // load.
  auto drowning = resources::lookup_match_sprite(resources, kDrowningSprite, 0);
  if (!drowning) return std::unexpected(std::move(drowning.error()).message());
  resources.drowning_animation = *drowning;
  // A cluster landscape that is already there is kept; it is built only when the slot is empty.
  if (!resources.cluster_landscape) {
    if (auto cluster =
            resources::ensure_cluster_landscape(resources, reader, request, landscape_bytes, parts);
        !cluster)
      return std::unexpected(std::move(cluster.error()).message());
  }
  return {};
}

}  // namespace zk::start_order
