// Everything a running match reads from the game data, loaded once while the match is prepared:
// the landscape terrain, the tumbet and projectile footprints, the match sprite table with its
// companion sprites, the movement metadata, the source identity, the scene of the landscape's theme
// and the slots that later preparation steps fill on demand. Also the sprite lookup the engine runs
// many times per tick, and the loader that builds a fresh record.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/masks/footprints.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_sprites.h"
#include "zk/resources/scene_resources.h"
#include "zk/sim/actor_slot.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::preparation_reads {
class AssetFileReader;
}  // namespace zk::preparation_reads

namespace zk::resources {

// A resource part built by a subsystem that reads it (captions, team fonts, HUD graphics, the walking
// scene, theme object images, the scene palette, the girder bank): the match resources hold it
// without looking inside; the subsystem that made it reads it back as its own type.
struct ResourcePart {
  virtual ~ResourcePart() = default;
};
using SharedResourcePart = std::shared_ptr<const ResourcePart>;
using ResourcePartOutcome = std::expected<SharedResourcePart, base::TextError>;

// The two game-data paths of a match, relative to the game-data folder.
struct MatchResourceRequest {
  std::string landscape;
  std::string sprite_archive = "Data/Gfx/Gfx.dir";
};

// The movement sprite's entry name (lower case), the digests of the landscape and the sprite archive
// files, and the decoder word.
struct MatchSourceIdentity {
  std::string movement_entry;
  std::array<std::uint8_t, 32> landscape_digest{};
  std::array<std::uint8_t, 32> sprites_digest{};
  std::uint32_t decoder = 1;
  friend bool operator==(const MatchSourceIdentity&, const MatchSourceIdentity&) = default;
};

// The theme's soil image, palette, digest and grass word that the cluster weapons paint with.
struct ClusterLandscape {
  std::shared_ptr<const std::vector<std::uint8_t>> soil;  // 65,536 bytes
  std::array<std::uint8_t, 768> palette{};
  std::array<std::uint8_t, 32> theme_digest{};
  std::uint32_t grass = 0;
};

// What theme object images give the cluster weapons: the cluster landscape, the terrain palette
// the girder bank is translated to, and the cluster layer the match terrain keeps as its staged copy
// (the material plane, the indexed plane in palette slots, the soil tile and the grass slot that
// craters and tools paint into), when the images carry one.
struct ClusterLandscapeParts {
  ClusterLandscape landscape;
  SharedResourcePart terrain_palette;
  std::shared_ptr<const terrain_source::TerrainSource> layer;
};

// The parts other subsystems build while the match resources load. Each answers its part or its
// failure's text; which failures end the load is the loader's rule, not theirs.
class MatchResourceParts {
 public:
  virtual ~MatchResourceParts() = default;
  // The theme's object images for the cluster terrain (kept as they come).
  [[nodiscard]] virtual ResourcePartOutcome load_theme_object_images(
      preparation_reads::AssetFileReader& reader, const terrain::LandscapeTerrain& landscape,
      MatchArchiveCache& cache) = 0;
  // The cluster landscape and terrain palette of theme object images that load_theme_object_images made.
  [[nodiscard]] virtual std::expected<ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const ResourcePart& theme_object_images) = 0;
  // Team-coloured fonts from the sprite archive (kept as they come).
  [[nodiscard]] virtual ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive& sprites) = 0;
  // The match HUD graphics from the sprite archive (kept as they come).
  [[nodiscard]] virtual ResourcePartOutcome load_match_hud_resources(
      const formats::OwnedDirArchive& sprites) = 0;
  // The landscape planes posed with the movement sprite, carrying a copy of the source identity; a
  // failure ends the load.
  [[nodiscard]] virtual ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain& landscape,
                                                          base::Bytes movement_sprite,
                                                          const MatchSourceIdentity& source) = 0;
  // The in-match captions of the earlier game's executable; a failure ends the load.
  [[nodiscard]] virtual ResourcePartOutcome read_original_captions(
      preparation_reads::AssetFileReader& reader) = 0;
  // The theme palette of the scene (kept as it comes).
  [[nodiscard]] virtual ResourcePartOutcome prepare_scene_palette(
      const formats::OwnedDirArchive& sprites, const formats::OwnedDirArchive& level,
      const formats::OwnedDirArchive& water, const terrain::LandscapeTerrain& landscape) = 0;
};

inline constexpr std::uint8_t kBubbleProfileUnknown = 255;
inline constexpr std::uint32_t kFirstBubbleSprite = 666;
inline constexpr std::size_t kMaxPlacementKeys = 64;

using SceneOutcome = std::expected<SceneResources, base::TextError>;

// The landscape's colour plane (palette indices, 0 empty) and its own compact palette (colour k - 1
// for index k) as the landscape file holds them, before the match paints into its plane or the
// girder bank's palette replaces the landscape's; the lobby's landscape preview draws them.
struct LandscapeColours {
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct MatchResources {
  terrain_source::TerrainSource landscape;
  // None for a landscape without an indexed colour image of the terrain's size.
  std::shared_ptr<const LandscapeColours> landscape_colours;
  std::vector<std::uint32_t> placement_keys;  // at most 64, in landscape record order
  masks::OwnedFootprint tumbet_footprint;
  masks::OwnedFootprint projectile_footprint;
  std::vector<MatchSpriteEntry> sprites;     // in load order; what lookups find
  std::vector<MatchSpriteEntry> companions;  // up and down variants; never looked up
  MatchSourceIdentity source;
  std::expected<ThemeArchiveSelection, base::TextError> theme_selection{ThemeArchiveSelection{}};
  SharedResourcePart captions;
  std::optional<std::string> text_slot;
  std::optional<masks::OwnedFootprint> selector5_footprint;
  std::optional<std::array<masks::OwnedFootprint, 2>> world_holders;
  std::optional<ClusterLandscape> cluster_landscape;
  std::optional<std::array<masks::OwnedFootprint, 3>> melee_masks;
  std::optional<std::array<masks::OwnedFootprint, 3>> melee_ring;
  std::optional<std::array<masks::OwnedFootprint, 4>> fire_masks;
  std::optional<std::array<masks::OwnedFootprint, 4>> fire_ring;
  std::optional<std::array<masks::OwnedFootprint, 7>> tool_masks;
  std::optional<std::array<masks::OwnedFootprint, 7>> tool_rings;
  SharedResourcePart girder_bank;  // absent (null) until the terrain tools build it
  ResourcePartOutcome team_fonts{SharedResourcePart{}};
  std::optional<ResourcePartOutcome> cluster_terrain;  // only when theme objects were asked for
  // Absent without a level directory; else the level archive's request or the resolution's text.
  std::optional<std::expected<ThemeArchiveRequest, base::TextError>> theme_archive_state;
  std::optional<SpriteAnimation> drowning_animation;
  sim::MovementMetadataTable movement_metadata{};
  SharedResourcePart prepared_terrain_palette;  // absent (null) until the cluster landscape is made
  SharedResourcePart walking_scene;
  ResourcePartOutcome hud{SharedResourcePart{}};
  std::shared_ptr<const SceneOutcome> scene;
  MatchArchiveCache archive_cache;
  std::array<std::uint8_t, 4> bubble_profiles{kBubbleProfileUnknown, kBubbleProfileUnknown,
                                              kBubbleProfileUnknown, kBubbleProfileUnknown};
  bool theme_objects_requested = false;
};

// A copy of every owned part; shared parts gain a reference.
[[nodiscard]] MatchResources clone_match_resources(const MatchResources& resources);

// The first match sprite table entry with the id, or null; the companion table is not searched.
[[nodiscard]] const MatchSpriteEntry* find_match_sprite(const MatchResources& resources,
                                                        std::uint32_t id) noexcept;
[[nodiscard]] bool holds_match_sprite(const MatchResources& resources, std::uint32_t id) noexcept;

// The SPR profile of a sprite held in the record (bubble profiles first, then the profile rules over
// the first held bytes of the id, else the id's default).
[[nodiscard]] formats::SprProfile match_sprite_profile(const MatchResources& resources, std::uint32_t id);

// The animation of a held sprite at a phase, or "Match sprite {id} is unavailable." with the id in
// lower-case hexadecimal, or the sprite's SPR error text. Reads only; allocates only for an error.
[[nodiscard]] std::expected<SpriteAnimation, base::TextError> lookup_match_sprite(
    const MatchResources& resources, std::uint32_t id, std::uint32_t phase);

inline constexpr std::string_view kUnsupportedTerrainSize =
    "This match profile requires original 1920 × 696 terrain.";
inline constexpr std::string_view kMasksImageMissing = "The sprite archive is missing Masks.IMG.";

// "The sprite archive is missing {path}."
[[nodiscard]] std::string sprite_archive_missing(std::string_view path);

// Loads a fresh record: the landscape (the caller's bytes when given, else read by path), the sprite
// archive, every built-in sprite and its companions, the footprints, the scene and the parts of
// `parts`. The first failure ends the load and returns its text; nothing is kept.
[[nodiscard]] std::expected<MatchResources, base::TextError> load_match_resources(
    preparation_reads::AssetFileReader& reader, const MatchResourceRequest& request,
    std::optional<base::Bytes> landscape_bytes, bool theme_objects, MatchResourceParts& parts);

}  // namespace zk::resources
