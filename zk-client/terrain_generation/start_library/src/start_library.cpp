// The start library's readers and conversions.
#include "zk/start_library/start_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/assets/terrain_resources.h"

#include "zk/base/byte_text.h"

namespace zk::start_library {
namespace {

// Each cancelled read, listing or conversion in these functions ends with this exact text. Tests
// compare it literally, so rewording it breaks them.
constexpr std::string_view kLoadingCancelled = "Loading cancelled. Previous resources retained.";
// These bytes are hashed ahead of everything else in a bundle, so changing them changes the digest
// of every mission even when its files stay the same.
constexpr std::string_view kBundlePrefix = "zk-mission-bundle-v1";
constexpr std::uint8_t kCavernMode = 2;
constexpr std::int32_t kPercentLimit = 100;

// A null flag means the caller can't cancel. Relaxed ordering is enough because the flag only asks
// for a stop and no other data is read on the strength of it.
bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The match on `entry` is exact and tied to `kind`, so a level and a water of the same name can't
// pick up each other's alias.
struct Alias {
  assets::TerrainResourceKind kind;
  std::string_view entry;
  std::string_view alias;
};
// The row count is part of the type, so a new row needs the 11 raised as well.
constexpr std::array<Alias, 11> kAliases{{
    {assets::TerrainResourceKind::Level, "GULF", "Gulf"},
    {assets::TerrainResourceKind::Level, "TIME", "Time"},
    {assets::TerrainResourceKind::Level, "SNOW", "Snow"},
    {assets::TerrainResourceKind::Level, "HELL", "Hell"},
    {assets::TerrainResourceKind::Level, "PIRATE", "Pirate"},
    {assets::TerrainResourceKind::Level, "SPORTS", "Sports"},
    {assets::TerrainResourceKind::Level, "CHEESE", "Cheese"},
    {assets::TerrainResourceKind::Level, "MEDIEVAL", "Medieval"},
    {assets::TerrainResourceKind::Level, "MANHATTAN", "Manhattan"},
    {assets::TerrainResourceKind::Level, "CONSTRUCTION", "Construction"},
    {assets::TerrainResourceKind::Water, "Yellow", "yellow"},
}};

// The value is written lowest byte first by shifting, which keeps the digest independent of the
// host's byte order. A length of 300 (0x012C) goes in as 2C 01 followed by six zero bytes.
void put_u64(base::Sha256& digest, std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  digest.update(bytes);
}

}  // namespace

// The mission number is printed in decimal without padding, so mission 3 and MISSION.WEP give
// "Data/Mission/3/MISSION.WEP".
std::string mission_member_path(std::uint8_t mission, std::string_view file_name) {
  return fmt::format("Data/Mission/{}/{}", mission, file_name);
}

// The index is a position in the member table, and `at` throws when it is out of range. Index 4
// yields the subject "landscape".
std::string format_mission_member_error(std::uint8_t mission, std::size_t index, std::string_view text) {
  return fmt::format("Mission {} {}: {}", mission, kMissionMemberTable.at(index).subject, text);
}

std::string format_mission_teams_error(std::uint8_t mission, std::string text) {
  return fmt::format("Mission {} teams: {}", mission, std::move(text));
}

// Reads the members in table order and hashes the prefix, a zero byte, the mission number, then
// each member's length and SHA-256. The order is part of the digest, so reordering the table
// changes it. On any failure the caller gets a sentence and no partial bundle.
std::expected<MissionBundle, std::string> read_mission_bundle(const assets::AssetStore& store,
                                                              std::uint8_t mission,
                                                              const std::atomic<bool>* cancel) {
  base::Sha256 digest;
  const std::string_view prefix = kBundlePrefix;
  digest.update(base::text_bytes(prefix));
  // The zero byte ends the prefix, and the mission number makes identical files under two missions
  // give different digests.
  const std::array<std::uint8_t, 2> tail{0, mission};
  digest.update(tail);
  MissionBundle bundle;
  for (std::size_t i = 0; i < kMissionMembers; ++i) {
    if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
    const std::string path = mission_member_path(mission, kMissionMemberTable[i].file_name);
    // The indexed length is checked before the file is read, so that no oversized member is taken
    // into memory.
    const auto entry = assets::lookup_asset_entry(store, path);
    if (!entry) return std::unexpected(entry.error().message());
    const std::uint64_t indexed = entry->get().length;
    const std::string too_large = fmt::format("Mission member {} exceeds its checked size profile.", path);
    // The limit is inclusive: a weapons member of 5,344 bytes passes and one of 5,345 is refused.
    if (indexed > kMissionMemberTable[i].byte_limit) return std::unexpected(too_large);
    auto file = assets::read_asset_file(store, path);
    if (!file) return std::unexpected(file.error().message());
    // The length is checked again on the bytes actually read, since the file can have changed
    // after it was indexed. Even a shorter file is refused if it no longer has its indexed length.
    if (file->bytes.size() > kMissionMemberTable[i].byte_limit || file->bytes.size() != indexed)
      return std::unexpected(too_large);
    put_u64(digest, file->bytes.size());
    // The hash must be taken before the move below, which gives the bytes away to the bundle.
    digest.update(base::sha256(file->bytes));
    bundle.members[i] = std::move(file->bytes);
  }
  // The loop looks at the flag only before each member, so this catches one raised during the last
  // read.
  if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
  bundle.digest = digest.finish();
  return bundle;
}

std::expected<CatalogueNameLists, std::string> build_catalogue_name_lists(const assets::AssetStore& store,
                                                                          const std::atomic<bool>* cancel) {
  auto catalogue = assets::catalogue_root_terrain_resources(store);
  if (!catalogue) return std::unexpected(catalogue.error().message());
  CatalogueNameLists lists;
  for (const assets::TerrainResourceRecord& record : catalogue->records) {
    if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
    // A record with no archive found, or with a second value above the limit, is left out silently
    // and does not fail the listing.
    if (!record.archive.found || record.archive.found->second > kCatalogueArchiveLimit) continue;
    const std::string& archive = record.archive.found->first;
    // Everything before the last slash is the folder: "Data/LEVEL/GULF/LEVEL.DIR" becomes
    // "Data/LEVEL/GULF". An archive path without a slash ends the whole listing with an error.
    const std::size_t slash = archive.rfind('/');
    if (slash == std::string::npos) return std::unexpected(std::string(kNoContainingDirectory));
    const std::string directory = archive.substr(0, slash);
    // Every kind other than Level goes to the water list. The reference matters, because a copy
    // would lose the appended names.
    auto& list = record.kind == assets::TerrainResourceKind::Level ? lists.level_themes : lists.water_colours;
    // The entry's own name goes in first and its alias directly after it, both with the same
    // folder. Repeated names are kept here and left for `resolve_catalogue_name` to report.
    list.emplace_back(std::string(record.name), directory);
    for (const Alias& alias : kAliases) {
      if (alias.kind == record.kind && alias.entry == record.name)
        list.emplace_back(std::string(alias.alias), directory);
    }
  }
  if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
  return lists;
}

// Refuses a malformed name first, then an unknown one, then one listed twice, each with its own
// sentence. The comparison is case-sensitive throughout.
std::expected<std::string, std::string> resolve_catalogue_name(
    const std::vector<std::pair<std::string, std::string>>& list, std::string_view name) {
  const bool bounded =
      !name.empty() && name.size() <= formats::kMaxLevelNameBytes && std::ranges::all_of(name, [](char c) {
        // Where plain `char` is signed, a byte such as 0xC3 would be negative and pass the test
        // below 0x80, hence the cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
      });
  if (!bounded) return std::unexpected(std::string(kCatalogueNameText));
  // Only this exact misspelling is corrected; "manhatan" stays as it is and is reported
  // unavailable.
  const std::string_view wanted = name == "Manhatan" ? std::string_view("Manhattan") : name;
  const auto first = std::ranges::find(list, wanted, &std::pair<std::string, std::string>::first);
  if (first == list.end()) return std::unexpected(std::string(kCatalogueNameUnavailable));
  // A second match makes the name ambiguous even when both entries hold the same folder.
  const auto later =
      std::find_if(std::next(first), list.end(), [wanted](const auto& pair) { return pair.first == wanted; });
  if (later != list.end()) return std::unexpected(std::string(kCatalogueNameAmbiguous));
  return first->second;
}

std::expected<StartingTerrainNumbers, std::string> check_starting_terrain_numbers(
    const formats::LegacyTerrainRecord& record) {
  const auto& words = record.generator_words;
  // An out-of-range object amount is refused, while the roughness words are clamped. The
  // comparison is unsigned, so a word holding -5 (4,294,967,291) is refused too.
  if (words[4] > static_cast<std::uint32_t>(kPercentLimit))
    return std::unexpected(std::string(kObjectAmountRange));
  // The word is read as signed before clamping, so 0xFFFFFFFB is -5 and becomes 0, and 250 becomes
  // 100. Clamped as unsigned, -5 would come out as 100.
  const auto clamp = [](std::uint32_t word) {
    const auto value = static_cast<std::int32_t>(word);
    return static_cast<std::uint8_t>(std::clamp(value, 0, kPercentLimit));
  };
  StartingTerrainNumbers numbers;
  numbers.cavern = record.modes[1] == kCavernMode ? 1 : 0;
  // Bit zero of the seed carries the cavern choice and the word's own low bit is dropped: 0x1235
  // without a cavern gives 0x1234, and 0x1234 with one gives 0x1235.
  numbers.shape_seed = (words[0] & ~std::uint32_t{1}) | numbers.cavern;
  numbers.decoration_seed = words[1];
  numbers.roughness_short = clamp(words[2]);
  numbers.roughness_long = clamp(words[3]);
  numbers.object_amount = static_cast<std::uint8_t>(words[4]);
  return numbers;
}

std::expected<terrain::OneBitPlane, std::string> convert_frontend_terrain_graphic(
    std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
    const std::atomic<bool>* cancel) {
  // Zero marks a width that isn't accepted; it is tested on its own below so that a height of zero
  // can't match it.
  const std::uint16_t expected_height = width == 160 ? 58 : width == 1920 ? 696 : 0;
  const std::size_t row_bytes = terrain::plane_row_bytes(width);
  // The byte count must fit exactly: 20 bytes by 58 rows is 1,160, and 240 by 696 is 167,040. The
  // row indexing below relies on it.
  if (expected_height == 0 || height != expected_height || rows.size() != std::size_t{height} * row_bytes)
    return std::unexpected(std::string(kGraphicDimensions));
  terrain::OneBitPlane plane{.bytes = {}, .width = width, .height = height};
  plane.bytes.reserve(rows.size());
  for (std::size_t y = 0; y < height; ++y) {
    if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
    for (std::size_t x = 0; x < row_bytes; ++x) {
      // The leftmost pixel moves from bit 7 to bit 0.
      const auto byte = rows[y * row_bytes + x];
      std::uint8_t reversed = 0;
      // Bit 0 goes to bit 7, bit 1 to bit 6 and so on, so 0xF0 becomes 0x0F. The order of the
      // bytes in a row doesn't change.
      for (int bit = 0; bit < 8; ++bit)
        reversed |= static_cast<std::uint8_t>(((byte >> bit) & 1U) << (7 - bit));
      plane.bytes.push_back(reversed);
    }
  }
  if (cancelled(cancel)) return std::unexpected(std::string(kLoadingCancelled));
  return plane;
}

}  // namespace zk::start_library
