// The sprites that only some weapons, animals and tools of a match need, added to the match
// resources while the initial world is prepared: profile groups from the landscape theme's water
// archive, the animal and special weapon sets, the placed explosives' profiles and checks, the
// put-away sprites that complete the table after every weapon is prepared, and the idle fidget and
// Nuclear Bomb rules. Every loader only adds: calling it again finds its sprites and does nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/resources/match_sprites.h"

namespace zk::preparation_reads {
class AssetFileReader;
}  // namespace zk::preparation_reads

namespace zk::weapons {
struct StrikeGroup;
}  // namespace zk::weapons

namespace zk::resources {

struct MatchResources;
struct MatchResourceRequest;
class MatchResourceParts;

inline constexpr std::size_t kMaxProfileGroupRequests = 6;

// Held sprite → put-away sprite; the kind word is the idle pose code's, not read here.
struct PutAwayEntry {
  std::uint32_t held = 0;
  std::uint32_t put_away = 0;
  std::uint8_t kind = 0;
};
[[nodiscard]] std::span<const PutAwayEntry> put_away_table() noexcept;
[[nodiscard]] std::span<const SpriteRequest> put_away_requests() noexcept;

// The request lists of the sets (sprite archive groups, and water archive profile groups whose
// entries are bare file names).
[[nodiscard]] std::span<const SpriteRequest> animal_sprite_group() noexcept;
[[nodiscard]] std::span<const SpriteRequest> animal_profile_group() noexcept;
[[nodiscard]] std::span<const SpriteRequest> special_weapon_sprite_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const SpriteRequest> special_weapon_profile_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const SpriteRequest> placed_explosive_profile_group(std::uint32_t slot) noexcept;
[[nodiscard]] std::span<const SpriteRequest> placed_action_sprites(std::uint32_t slot) noexcept;

// Loads the listed sprites (1 to 6) from the water archive of the landscape's theme: the recorded
// selection when theme objects were asked for, else the landscape (the caller's bytes, or read by
// path) decoded and resolved. `label` leads the sentences that name the water archive.
[[nodiscard]] std::expected<void, base::TextError> load_profile_group(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes,
    std::span<const SpriteRequest> requests, std::string_view label);

[[nodiscard]] std::expected<void, base::TextError> load_animal_resources(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes);

// The masks and rings that fire burns into the terrain, built by the mask capabilities into the
// resources' fire slots; Napalm Strike needs them.
class FireMaskLoader {
 public:
  virtual ~FireMaskLoader() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> load_fire_masks(MatchResources& resources) = 0;
};

// The footprint of footprint selector 5, cut from the masks image: 101 × 18 pixels at x 371, y 9.
inline constexpr std::uint32_t kSelector5 = 5;

// The strike sprite groups by strike index 0 ..= 7, their one water archive sprite, and the sprites
// every strike needs.
[[nodiscard]] std::span<const SpriteRequest> strike_sprite_group(std::uint8_t physical) noexcept;
[[nodiscard]] std::span<const SpriteRequest> strike_profile_group(std::uint8_t physical) noexcept;
[[nodiscard]] std::span<const SpriteRequest> common_strike_sprites() noexcept;

// A strike's resources: the selector-5 footprint once when its payload uses it, the carrier sprites,
// the strike's water sprite, and for a burning payload the fire masks and the petrol sprites.
[[nodiscard]] std::expected<void, base::TextError> load_strike_resources(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes,
    const weapons::StrikeGroup& strike, FireMaskLoader& fire_masks);

inline constexpr std::string_view kClusterLandscapeTooLarge =
    "Cluster landscape exceeds the supported resource byte limit.";

// Fills the cluster landscape and the prepared terrain palette once: from the cluster terrain the
// resource load kept (which is consumed, so a kept failure is reported once), else from the theme
// object images of the landscape (the caller's bytes, or read by path).
[[nodiscard]] std::expected<void, base::TextError> ensure_cluster_landscape(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes,
    MatchResourceParts& parts);

// Magic Bullet (48) and Ming Vase (38): their groups, then a lookup of each sprite of the group.
[[nodiscard]] std::expected<void, base::TextError> load_special_weapon_resources(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes, std::uint32_t slot);

[[nodiscard]] std::expected<void, base::TextError> load_placed_explosive_profile(
    MatchResources& resources, preparation_reads::AssetFileReader& reader,
    const MatchResourceRequest& request, std::optional<base::Bytes> landscape_bytes, std::uint32_t slot);

// Dynamite (17), Mine (18) and Holy Grenade (34): every sprite their throw needs must be held.
[[nodiscard]] std::expected<void, base::TextError> check_placed_action_sprites(
    const MatchResources& resources, std::uint32_t slot);

// The put-away sprites of the held sprites in the table, from the sprite archive; files the archive
// lacks are left out silently, and nothing is read when none is needed.
[[nodiscard]] std::expected<void, base::TextError> load_put_away_sprites(
    MatchResources& resources, preparation_reads::AssetFileReader& reader, std::string_view sprite_archive);

// "Nuclear selected action resource100: {lookup error}".
[[nodiscard]] std::string nuclear_sprite_error(std::string_view lookup_error);

}  // namespace zk::resources
