// What the terrain imports and the mission landscape catalogue take from the start library: the
// mission files of one of the earlier game's missions, the theme and water name lists of the game
// data with their aliases, the checks of a level record's numbers, and the conversion of the
// earlier game's one-bit front-end pictures. The start library implements this interface; the
// chooser code reaches it only through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/terrain/terrain_math.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain {
struct TerrainCancelToken;
}

namespace zk::chooser {

// One (name, directory) pair of a catalogue name list.
using CatalogueName = std::pair<std::string, std::string>;

struct CatalogueNameLists {
  std::vector<CatalogueName> themes;
  std::vector<CatalogueName> waters;
};

struct StartingTerrainNumbers {
  std::uint8_t cavern = 0;
  std::uint32_t shape_seed = 0;  // bit 0 replaced by the cavern flag
  std::uint32_t decoration_seed = 0;
  std::uint8_t roughness_short = 0;
  std::uint8_t roughness_long = 0;
  std::uint8_t object_amount = 0;
};

inline constexpr std::size_t kMissionMembers = 5;
inline constexpr std::uint8_t kFirstMission = 1;
inline constexpr std::uint8_t kLastMission = 45;

// The five member files of a mission in their fixed order (descriptor, options, weapons, teams,
// landscape) and the bundle digest.
struct MissionBundle {
  std::array<std::vector<std::uint8_t>, kMissionMembers> members;
  std::array<std::uint8_t, 32> digest{};
};

// The decoded landscape member of a mission: its level payload and the record that views it. The
// record's views stay valid while the payload is neither changed nor destroyed (moving keeps them).
struct MissionLandscape {
  std::vector<std::uint8_t> payload;
  formats::LegacyTerrainRecord record;
};

class StartLibraryServices {
 public:
  virtual ~StartLibraryServices() = default;

  // The five members of mission `mission` read under their size limits; a null token never cancels.
  [[nodiscard]] virtual std::expected<MissionBundle, base::TextError> read_mission_bundle(
      const assets::AssetStore& store, std::uint8_t mission, terrain::TerrainCancelToken* token) const = 0;
  // Every member parsed in order, each failure under its member's template with the mission number;
  // the landscape's level record on success.
  [[nodiscard]] virtual std::expected<MissionLandscape, base::TextError> parse_mission_members(
      const MissionBundle& bundle, std::uint8_t mission) const = 0;
  [[nodiscard]] virtual std::expected<CatalogueNameLists, base::TextError> build_catalogue_name_lists(
      const assets::AssetStore& store, terrain::TerrainCancelToken* token) const = 0;
  [[nodiscard]] virtual std::expected<std::string, base::TextError> resolve_catalogue_name(
      std::span<const CatalogueName> list, std::string_view name) const = 0;
  [[nodiscard]] virtual std::expected<StartingTerrainNumbers, base::TextError> check_starting_terrain_numbers(
      const formats::LegacyTerrainRecord& record) const = 0;
  [[nodiscard]] virtual std::expected<terrain::OneBitPlane, base::TextError> convert_frontend_terrain_graphic(
      std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
      terrain::TerrainCancelToken* token) const = 0;
};

// A level record's theme (name 4) and water (name 5) directories, resolved in the two lists and
// checked as resource names.
struct ResolvedDirectories {
  std::string theme;
  std::string water;
};

[[nodiscard]] std::expected<ResolvedDirectories, base::TextError> resolve_record_directories(
    const StartLibraryServices& services, const CatalogueNameLists& lists,
    const formats::LegacyTerrainRecord& record);

}  // namespace zk::chooser
