// The production stages of the initial world. The match HUD's artwork is read from the sprite
// archive item by item and never fails as a whole; the walking scene keeps the landscape's identity
// and movement sprite for the scene previews.
#include "preparation_stages.h"

#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/resources/sprite_groups.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::preparation {

namespace {

// The theme object images: the cluster terrain of the landscape's theme.
struct ClusterTerrainPart final : resources::ResourcePart {
  explicit ClusterTerrainPart(terrain_source::ClusterTerrain made) : cluster(std::move(made)) {}
  // Filled by load_theme_object_images and read back by cluster_landscape_of, which copies the
  // soil and clones the terrain instead of moving them out, because the part is const once it is
  // made.
  terrain_source::ClusterTerrain cluster;
};

// What the scene previews pose: the movement sprite over the landscape it was loaded with.
struct WalkingScenePart final : resources::ResourcePart {
  WalkingScenePart(resources::MatchSourceIdentity identity, std::vector<std::uint8_t> sprite)
      : source(std::move(identity)), movement_sprite(std::move(sprite)) {}
  resources::MatchSourceIdentity source;
  // The part owns this vector; walking_scene copies the caller's range into it, so the preview
  // does not depend on how long that range lives.
  std::vector<std::uint8_t> movement_sprite;
};

// Theme archives read whole through the preparation's reads, within the cluster terrain's bound.
class ReadsThemeArchives final : public terrain_source::ThemeArchiveReader {
 public:
  // Holds only a reference, so the adapter must not outlive the reader; load_theme_object_images
  // makes it as a local for a single call.
  explicit ReadsThemeArchives(preparation_reads::AssetFileReader& reader) : reader_(reader) {}
  std::expected<terrain_source::SharedAssetBytes, base::TextError> read_theme_archive(
      std::string_view path) override {
    auto file = reader_.read_file(path);
    if (!file) return std::unexpected(base::TextError(assets::display_asset_error(file.error())));
    // The bound is tested on the bytes already read: a file of exactly kMaxClusterThemeBytes
    // passes and one byte more is refused. The read error above is turned into display text first,
    // so both failures reach the terrain code as the same error type.
    if (file->bytes.size() > terrain_source::kMaxClusterThemeBytes)
      return std::unexpected(base::TextError(capabilities::kWorldObjectResourcesTooLarge));
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(file->bytes));
  }

 private:
  preparation_reads::AssetFileReader& reader_;
};

// Adapter for ZK_TRY_WITH: the capability calls fail with a TextError, while the initial world's
// stages report a plain string.
std::string text_of(base::TextError error) {
  return std::move(error).message();
}

}  // namespace

// Returns a copy that stays usable after the resources are gone. A missing part, a part of another
// type and a part without captions all give nullopt, since dynamic_cast of a null pointer is null
// too.
std::optional<root_captions::OriginalCaptions> resource_captions(const resources::MatchResources& resources) {
  const auto* part = dynamic_cast<const CaptionsPart*>(resources.captions.get());
  if (part == nullptr) return std::nullopt;
  return part->captions;
}

const root_captions::OriginalCaptions* resource_caption_record(const resources::MatchResources& resources) {
  const auto* part = dynamic_cast<const CaptionsPart*>(resources.captions.get());
  // The second test matters as much as the first: a part can be present with an empty optional,
  // and dereferencing that below would be undefined. The pointer returned leads into the part, so
  // it is valid only while the part lives.
  if (part == nullptr || !part->captions) return nullptr;
  return &*part->captions;
}

// There are two levels of absence: the HUD outcome may not be set, or its part may be of another
// type. The shared pointer returned keeps the record alive on its own, unlike the borrowed pointer
// of resource_team_fonts.
std::shared_ptr<const match_ui_resources::MatchUiResources> resource_match_ui_resources(
    const resources::MatchResources& resources) {
  if (!resources.hud) return nullptr;
  const auto* part = dynamic_cast<const MatchUiResourcesPart*>(resources.hud->get());
  return part != nullptr ? part->record : nullptr;
}

const team_fonts::TeamFonts* resource_team_fonts(const resources::MatchResources& resources) {
  if (!resources.team_fonts) return nullptr;
  const auto* part = dynamic_cast<const TeamFontsPart*>(resources.team_fonts->get());
  return part != nullptr ? &part->fonts : nullptr;
}

// Shares ownership of the store but keeps only the address of the reads, so the caller must keep
// them alive as long as this object. The request and landscape bytes given here are the ones the
// capability stages use later, whatever resources those are handed.
PreparationStages::PreparationStages(std::shared_ptr<const assets::AssetStore> store,
                                     preparation_reads::PreparationReads& reads,
                                     resources::MatchResourceRequest request,
                                     std::optional<base::Bytes> landscape_bytes)
    : store_(std::move(store)),
      reads_(&reads),
      request_(std::move(request)),
      landscape_bytes_(landscape_bytes) {
  ZK_CHECK(store_ != nullptr, "the preparation stages read an opened game-data folder");
}

// Built anew for each capability call. It carries the reads pointer and this object's own address,
// so the bundle must not be kept beyond the stages' lifetime.
capabilities::CapabilitySources PreparationStages::sources() {
  return capabilities::CapabilitySources{reads_, request_, landscape_bytes_, this};
}

// Derives the terrain planes from the landscape and has the theme archives read through the
// adapter above, under its size bound; the archive cache argument is not used. A failure leaves
// through ZK_TRY, so a part exists only for a complete cluster terrain.
resources::ResourcePartOutcome PreparationStages::load_theme_object_images(
    preparation_reads::AssetFileReader& reader, const terrain::LandscapeTerrain& landscape,
    resources::MatchArchiveCache&) {
  ReadsThemeArchives archives(reader);
  auto cluster = ZK_TRY(terrain_source::prepare_cluster_terrain(
      *store_, archives, terrain_source::cluster_terrain_planes(landscape)));
  return std::make_shared<const ClusterTerrainPart>(std::move(cluster));
}

std::expected<resources::ClusterLandscapeParts, base::TextError> PreparationStages::cluster_landscape_of(
    const resources::ResourcePart& theme_object_images) {
  const auto* part = dynamic_cast<const ClusterTerrainPart*>(&theme_object_images);
  // Only a part made by load_theme_object_images is accepted; one from another implementation
  // stops here instead of being read as the wrong type.
  ZK_CHECK(part != nullptr, "theme object images come from the preparation stages");
  const terrain_source::TerrainSource& terrain = part->cluster.terrain;
  ZK_CHECK(terrain.resources != nullptr, "a cluster terrain carries its soil tile");
  resources::ClusterLandscapeParts made;
  made.landscape.soil = std::make_shared<const std::vector<std::uint8_t>>(terrain.resources->soil);
  made.landscape.palette = terrain.palette;
  // Two names change on the way: the terrain's identity continues as the theme digest and its flag
  // as grass. match_resource_fields passes on fields with these new names.
  made.landscape.theme_digest = terrain.identity;
  made.landscape.grass = terrain.flag;
  made.terrain_palette = std::make_shared<const capabilities::PreparedTerrainPalette>(part->cluster.registry);
  made.layer =
      std::make_shared<const terrain_source::TerrainSource>(terrain_source::clone_terrain_source(terrain));
  return made;
}

// There is no ZK_TRY here because the loader returns no error: a missing font is recorded inside
// the fonts, so this stage yields a part even then.
resources::ResourcePartOutcome PreparationStages::load_team_fonts(const formats::OwnedDirArchive& sprites) {
  return std::make_shared<const TeamFontsPart>(team_fonts::load_team_fonts(sprites));
}

resources::ResourcePartOutcome PreparationStages::load_match_hud_resources(
    const formats::OwnedDirArchive& sprites) {
  const formats::DirArchive view = formats::view_owned_dir_archive(sprites);
  return std::make_shared<const MatchUiResourcesPart>(match_ui_resources::load_match_ui_resources(view));
}

// The landscape argument is ignored; the source identity stands for it in the part.
resources::ResourcePartOutcome PreparationStages::walking_scene(
    const terrain::LandscapeTerrain&, base::Bytes movement_sprite,
    const resources::MatchSourceIdentity& source) {
  return std::make_shared<const WalkingScenePart>(
      source, std::vector<std::uint8_t>(movement_sprite.begin(), movement_sprite.end()));
}

resources::ResourcePartOutcome PreparationStages::read_original_captions(
    preparation_reads::AssetFileReader& reader) {
  // The read's outcome goes in whole, failure included, so original_captions_from_read decides
  // whether a failed read means absent captions or an error. Unwrapping the read here first would
  // turn every missing executable into a failed stage.
  auto captions =
      ZK_TRY(root_captions::original_captions_from_read(reader.read_file(root_captions::kCaptionExecutable)));
  return std::make_shared<const CaptionsPart>(std::move(captions));
}

// The presentation palette's prefix over the sprite archive and the theme's two archives, with the
// landscape's own palettes registered beside the theme's terrain colours; its failure is kept as the
// scene's theme palette and does not end the load.
resources::ResourcePartOutcome PreparationStages::prepare_scene_palette(
    const formats::OwnedDirArchive& sprites, const formats::OwnedDirArchive& level,
    const formats::OwnedDirArchive& water, const terrain::LandscapeTerrain& landscape) {
  return presentation::scene_palette_part(sprites, level, water,
                                          presentation::landscape_caller_palettes(landscape.landscape));
}

std::expected<void, std::string> PreparationStages::check_resource_capabilities(
    resources::MatchResources& resources) {
  ZK_TRY_WITH(capabilities::ensure_common_bubbles(resources, *reads_, request_.landscape, landscape_bytes_),
              text_of);
  return {};
}

std::expected<std::uint64_t, std::string> PreparationStages::prepare_match_capabilities(
    const configuration::ConfigurationSetup& setup, configuration::MatchConfiguration& config,
    resources::MatchResources& resources, preparation_reads::AssetFileReader&, bool fresh) {
  capabilities::MatchCapabilityRequest request;
  request.fresh_resources = fresh;
  // The reader argument is ignored, since sources() already carries the preparation's reads. The
  // options word below is packed only after this succeeds, so a caller never gets one for
  // capabilities that failed.
  ZK_TRY_WITH(capabilities::prepare_match_capabilities(setup, config, resources, sources(), request, *this),
              text_of);
  return capabilities::pack_world_object_options(setup.option_projection.fields, std::nullopt);
}

// Works from the resources and the options word alone; the configuration, the reader and the last
// flag are ignored.
std::expected<void, std::string> PreparationStages::prepare_world_object_capabilities(
    const configuration::MatchConfiguration&, resources::MatchResources& resources,
    preparation_reads::AssetFileReader&, std::uint64_t world_object_options, bool) {
  // The capabilities loaded the resources of the setup's own options already; a mission's booby
  // trap byte changes no resource, so this finds everything in place and reads nothing.
  ZK_TRY_WITH(capabilities::prepare_world_object_resources(resources, sources(), world_object_options),
              text_of);
  return {};
}

// Reads nothing and has no error of its own: the projectile table is the engine's initial one, and
// only the configuration words vary with the inputs. A null configuration is a caller's mistake
// and stops at the check.
std::expected<start_order::RosterResult, std::string> PreparationStages::init_roster(
    const start_order::RosterStepInputs& inputs) {
  ZK_CHECK(inputs.configuration != nullptr, "the roster step has its configuration");
  start_order::RosterResult roster;
  roster.world = engine::initial_projectile_table();
  roster.configuration_words = engine_configuration_words(*inputs.configuration);
  return roster;
}

configuration::EngineConfigurationWords engine_configuration_words(
    const configuration::MatchConfiguration& config) {
  // Value-initialised, so a field not assigned below keeps its default rather than an
  // indeterminate value.
  configuration::EngineConfigurationWords words{};
  words.descriptor = config.descriptor;
  words.initial_inventory = config.initial_inventory;
  return words;
}

}  // namespace zk::preparation
