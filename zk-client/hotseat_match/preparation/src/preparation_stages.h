// The production stages that the initial world runs in their places: the resource parts of the
// match resource load (cluster terrain, team fonts, the match HUD's artwork, captions and the scene
// palette), the resource capability checks, the match and world-object
// capabilities, and the roster step. One object serves one preparation; it reads through that
// preparation's read cache.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/capabilities/match_capabilities.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/resources/match_resources.h"
#include "zk/root_captions/root_captions.h"
#include "zk/start_order/initial_world.h"
#include "zk/team_fonts/team_fonts.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources

namespace zk::preparation {

// The captions part of the match resources: the executable's captions, absent without it.
struct CaptionsPart final : resources::ResourcePart {
  explicit CaptionsPart(std::optional<root_captions::OriginalCaptions> read) : captions(std::move(read)) {}
  std::optional<root_captions::OriginalCaptions> captions;
};

// The captions the resources hold, or none.
[[nodiscard]] std::optional<root_captions::OriginalCaptions> resource_captions(
    const resources::MatchResources& resources);

// The team fonts part of the match resources: the seven fonts of the sprite archive, each a style or
// the sentence saying why it is absent.
struct TeamFontsPart final : resources::ResourcePart {
  explicit TeamFontsPart(team_fonts::TeamFonts loaded) : fonts(std::move(loaded)) {}
  team_fonts::TeamFonts fonts;
};

// The match HUD's artwork part of the match resources: the shared record of its palette fonts,
// icons, wind images and replay border, each item or the text saying why it is absent.
struct MatchUiResourcesPart final : resources::ResourcePart {
  explicit MatchUiResourcesPart(std::shared_ptr<const match_ui_resources::MatchUiResources> loaded)
      : record(std::move(loaded)) {}
  std::shared_ptr<const match_ui_resources::MatchUiResources> record;
};

// The HUD's artwork the resources hold, or null when the sprite archive was not read.
[[nodiscard]] std::shared_ptr<const match_ui_resources::MatchUiResources> resource_match_ui_resources(
    const resources::MatchResources& resources);
// The team fonts the resources hold, or none when the sprite archive was not read.
[[nodiscard]] const team_fonts::TeamFonts* resource_team_fonts(const resources::MatchResources& resources);
// The captions the resources hold, borrowed; null when they hold none.
[[nodiscard]] const root_captions::OriginalCaptions* resource_caption_record(
    const resources::MatchResources& resources);

class PreparationStages final : public start_order::InitialWorldServices,
                                public resources::MatchResourceParts,
                                public capabilities::TerrainLayoutPreparation {
 public:
  PreparationStages(std::shared_ptr<const assets::AssetStore> store,
                    preparation_reads::PreparationReads& reads, resources::MatchResourceRequest request,
                    std::optional<base::Bytes> landscape_bytes);

  // The resource parts.
  [[nodiscard]] resources::ResourcePartOutcome load_theme_object_images(
      preparation_reads::AssetFileReader& reader, const terrain::LandscapeTerrain& landscape,
      resources::MatchArchiveCache& cache) override;
  [[nodiscard]] std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart& theme_object_images) override;
  [[nodiscard]] resources::ResourcePartOutcome load_team_fonts(
      const formats::OwnedDirArchive& sprites) override;
  [[nodiscard]] resources::ResourcePartOutcome load_match_hud_resources(
      const formats::OwnedDirArchive& sprites) override;
  [[nodiscard]] resources::ResourcePartOutcome walking_scene(
      const terrain::LandscapeTerrain& landscape, base::Bytes movement_sprite,
      const resources::MatchSourceIdentity& source) override;
  [[nodiscard]] resources::ResourcePartOutcome read_original_captions(
      preparation_reads::AssetFileReader& reader) override;
  [[nodiscard]] resources::ResourcePartOutcome prepare_scene_palette(
      const formats::OwnedDirArchive& sprites, const formats::OwnedDirArchive& level,
      const formats::OwnedDirArchive& water, const terrain::LandscapeTerrain& landscape) override;

  // The initial world's stages.
  [[nodiscard]] std::expected<void, std::string> check_resource_capabilities(
      resources::MatchResources& resources) override;
  [[nodiscard]] std::expected<std::uint64_t, std::string> prepare_match_capabilities(
      const configuration::ConfigurationSetup& setup, configuration::MatchConfiguration& config,
      resources::MatchResources& resources, preparation_reads::AssetFileReader& reader, bool fresh) override;
  [[nodiscard]] std::expected<void, std::string> prepare_world_object_capabilities(
      const configuration::MatchConfiguration& config, resources::MatchResources& resources,
      preparation_reads::AssetFileReader& reader, std::uint64_t world_object_options, bool fresh) override;
  [[nodiscard]] std::expected<start_order::RosterResult, std::string> init_roster(
      const start_order::RosterStepInputs& inputs) override;

  // The terrain view of the resources is the landscape's own (made when a step asks for it), so the
  // layout step has nothing to add.
  void prepare_terrain_layout(resources::MatchResources&, const configuration::MatchConfiguration&) override {
  }

 private:
  [[nodiscard]] capabilities::CapabilitySources sources();

  std::shared_ptr<const assets::AssetStore> store_;
  preparation_reads::PreparationReads* reads_;
  resources::MatchResourceRequest request_;
  std::optional<base::Bytes> landscape_bytes_;
};

// The engine's configuration words of a configuration: the GAME descriptor words of the 49 slots and
// the six initial inventory rows.
[[nodiscard]] configuration::EngineConfigurationWords engine_configuration_words(
    const configuration::MatchConfiguration& config);

}  // namespace zk::preparation
