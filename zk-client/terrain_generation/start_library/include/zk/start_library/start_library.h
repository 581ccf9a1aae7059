// The earlier game's starting terrains as material the program can play: the five files of one of
// its 45 missions read, size-checked and digested into one bundle identity; the theme and water
// names its level records use mapped onto the folders of the user's game data; the numbers of a
// level record checked and clamped; and the front end's 1-bit terrain pictures (leftmost pixel in
// the most significant bit) turned into the program's bit planes. A cancellation flag, where one is
// given, is read before each file, catalogue entry and picture row.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/terrain/terrain_math.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::start_library {

inline constexpr std::size_t kMissionMembers = 5;
inline constexpr std::uint64_t kCatalogueArchiveLimit = 16'777'216;

inline constexpr std::string_view kCatalogueNameText =
    "Starting terrain requires a bounded ASCII catalogue name.";
inline constexpr std::string_view kCatalogueNameUnavailable =
    "Starting terrain's exact catalogue name is unavailable.";
inline constexpr std::string_view kCatalogueNameAmbiguous = "Starting terrain's catalogue name is ambiguous.";
inline constexpr std::string_view kNoContainingDirectory = "Catalogue archive has no containing directory.";
inline constexpr std::string_view kObjectAmountRange =
    "Starting terrain object amount is outside the supported 0–100 range.";
inline constexpr std::string_view kGraphicDimensions =
    "Frontend terrain graphic has invalid dimensions or rows.";

// One mission member: its file name, its byte limit and its error template's subject.
struct MissionMember {
  std::string_view file_name;
  std::uint64_t byte_limit;
  std::string_view subject;
};
inline constexpr std::array<MissionMember, kMissionMembers> kMissionMemberTable{{
    {"MISSION.DAT", 1'023, "descriptor"},
    {"MISSION.OPT", 4'096, "options"},
    {"MISSION.WEP", 5'344, "weapons"},
    {"MISSION.ST1", 41'200, "teams"},
    {"MISSION.LEV", 262'144, "landscape"},
}};

// "Data/Mission/{number}/{file name}".
[[nodiscard]] std::string mission_member_path(std::uint8_t mission, std::string_view file_name);
// "Mission {number} {subject}: {text}" for the member at `index` of the table.
[[nodiscard]] std::string format_mission_member_error(std::uint8_t mission, std::size_t index,
                                                      std::string_view text);
// "Mission {number} teams: {text}".
[[nodiscard]] std::string format_mission_teams_error(std::uint8_t mission, std::string text);

struct MissionBundle {
  std::array<std::vector<std::uint8_t>, kMissionMembers> members;
  base::Digest digest{};
};

// The five members in table order: each read whole through the store and held to its limit and to
// its indexed length, then its length and digest fed into the bundle digest after the prefix
// "zk-mission-bundle-v1", a zero byte and the mission number.
[[nodiscard]] std::expected<MissionBundle, std::string> read_mission_bundle(
    const assets::AssetStore& store, std::uint8_t mission, const std::atomic<bool>* cancel = nullptr);

// The level theme and water colour names of the game data's terrain catalogue, each with the
// folder that holds its archive, in catalogue order; an alias follows its entry (GULF also as Gulf,
// Yellow water also as yellow, and so on).
struct CatalogueNameLists {
  std::vector<std::pair<std::string, std::string>> level_themes;
  std::vector<std::pair<std::string, std::string>> water_colours;
};

[[nodiscard]] std::expected<CatalogueNameLists, std::string> build_catalogue_name_lists(
    const assets::AssetStore& store, const std::atomic<bool>* cancel = nullptr);

// The folder of the one pair named exactly `name` (the misspelling "Manhatan" read as "Manhattan").
[[nodiscard]] std::expected<std::string, std::string> resolve_catalogue_name(
    const std::vector<std::pair<std::string, std::string>>& list, std::string_view name);

struct StartingTerrainNumbers {
  std::uint8_t cavern = 0;
  std::uint32_t shape_seed = 0;
  std::uint32_t decoration_seed = 0;
  std::uint8_t roughness_short = 0;
  std::uint8_t roughness_long = 0;
  std::uint8_t object_amount = 0;
  friend bool operator==(const StartingTerrainNumbers&, const StartingTerrainNumbers&) = default;
};

// The object amount must be 0 to 100; the roughness words are clamped to it; mode 1 of 2 is a
// cavern, whose flag replaces bit 0 of the shape seed.
[[nodiscard]] std::expected<StartingTerrainNumbers, std::string> check_starting_terrain_numbers(
    const formats::LegacyTerrainRecord& record);

// A 160 × 58 thumbnail or a 1920 × 696 drawing with every byte's bit order reversed.
[[nodiscard]] std::expected<terrain::OneBitPlane, std::string> convert_frontend_terrain_graphic(
    std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
    const std::atomic<bool>* cancel = nullptr);

}  // namespace zk::start_library
