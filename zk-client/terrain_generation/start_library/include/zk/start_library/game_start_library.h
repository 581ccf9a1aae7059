// The start library as the chooser's imports and the mission landscape catalogue reach it: the
// mission bundles, catalogue names, number checks and front-end picture conversion of this library
// behind the chooser's services interface.
#pragma once

#include "zk/chooser/start_library_services.h"

namespace zk::start_library {

class GameStartLibrary final : public chooser::StartLibraryServices {
 public:
  // A token's own flag, its stop point and the data job's flag all stop the work; the start library
  // reads the job's flag (or the token's own when there is no job) before each file, catalogue entry
  // and picture row, and the token is polled before and after each call.
  [[nodiscard]] std::expected<chooser::MissionBundle, base::TextError> read_mission_bundle(
      const assets::AssetStore& store, std::uint8_t mission,
      terrain::TerrainCancelToken* token) const override;
  [[nodiscard]] std::expected<chooser::MissionLandscape, base::TextError> parse_mission_members(
      const chooser::MissionBundle& bundle, std::uint8_t mission) const override;
  [[nodiscard]] std::expected<chooser::CatalogueNameLists, base::TextError> build_catalogue_name_lists(
      const assets::AssetStore& store, terrain::TerrainCancelToken* token) const override;
  [[nodiscard]] std::expected<std::string, base::TextError> resolve_catalogue_name(
      std::span<const chooser::CatalogueName> list, std::string_view name) const override;
  [[nodiscard]] std::expected<chooser::StartingTerrainNumbers, base::TextError>
  check_starting_terrain_numbers(const formats::LegacyTerrainRecord& record) const override;
  [[nodiscard]] std::expected<terrain::OneBitPlane, base::TextError> convert_frontend_terrain_graphic(
      std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
      terrain::TerrainCancelToken* token) const override;
};

}  // namespace zk::start_library
