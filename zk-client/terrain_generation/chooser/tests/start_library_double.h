// A stand-in for the start library in the chooser's tests, fuzz target and benchmark: fixed name
// lists, exact name matching (with the one spelling the earlier game got wrong), the number checks
// and the front-end picture conversion (bit order reversed), and mission bundles that hold only the
// landscape member, decoded by the real LEV reader.
#pragma once

#include <fmt/format.h>

#include <algorithm>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/try.h"
#include "zk/chooser/start_library_services.h"
#include "zk/formats/mission_lev.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::chooser {

// A mission passes through read_mission_bundle and then parse_mission_members; the resulting
// record supplies the names and numbers that the later methods check. The methods are const, so
// the call counter is mutable, and it has no locking.
class StartLibraryDouble final : public StartLibraryServices {
 public:
  // All themes lead to one folder and both waters to another, so a fixture needs just those two
  // folders whichever name a mission uses.
  CatalogueNameLists lists{{{"Fixture", "Data/Level/Fixture"},
                            {"Gulf", "Data/Level/Fixture"},
                            {"Manhattan", "Data/Level/Fixture"}},
                           {{"Blue", "Data/Water/Blue"}, {"yellow", "Data/Water/Blue"}}};
  // Calls of build_catalogue_name_lists, for tests that count the work done.
  mutable int catalogue_builds = 0;

  std::expected<MissionBundle, base::TextError> read_mission_bundle(
      const assets::AssetStore& store, std::uint8_t mission,
      terrain::TerrainCancelToken* token) const override {
    // The token is checked first, so a cancelled call reads no file.
    ZK_TRY(terrain::ensure_not_cancelled(token));
    auto file = assets::read_asset_file(store, fmt::format("Data/Mission/{}/MISSION.LEV", mission));
    if (!file) return std::unexpected(base::TextError(file.error().message()));
    MissionBundle bundle;
    // Member 4 is the landscape. parse_mission_members reads the same index, so the two must
    // change together.
    bundle.members[4] = std::move(file->bytes);
    return bundle;
  }

  std::expected<MissionLandscape, base::TextError> parse_mission_members(
      const MissionBundle& bundle, std::uint8_t mission) const override {
    auto lev = formats::decode_mission_lev(bundle.members[4], true);
    if (!lev)
      return std::unexpected(
          base::TextError(fmt::format("Mission {} landscape: {}", mission, lev.error().message())));
    MissionLandscape landscape;
    landscape.payload = std::move(lev->payload);
    // The record is read from the landscape's own payload, because the bytes have already been
    // moved out of lev.
    auto record = formats::read_level_payload(landscape.payload);
    if (!record) return std::unexpected(base::TextError(record.error().message()));
    landscape.record = *record;
    return landscape;
  }

  std::expected<CatalogueNameLists, base::TextError> build_catalogue_name_lists(
      const assets::AssetStore&, terrain::TerrainCancelToken* token) const override {
    // The call is counted before the token is checked, so a cancelled call counts too.
    ++catalogue_builds;
    ZK_TRY(terrain::ensure_not_cancelled(token));
    return lists;
  }

  std::expected<std::string, base::TextError> resolve_catalogue_name(std::span<const CatalogueName> list,
                                                                     std::string_view name) const override {
    // The misspelling is replaced before the search, so "Manhatan" finds the Manhattan entry.
    // Otherwise case matters: "yellow" is found and "Yellow" is not.
    if (name == "Manhatan") name = "Manhattan";
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const CatalogueName& n) { return n.first == name; });
    if (found == list.end())
      return std::unexpected(base::TextError("Starting terrain's exact catalogue name is unavailable."));
    // The result is the folder path, not the catalogue name.
    return found->second;
  }

  std::expected<StartingTerrainNumbers, base::TextError> check_starting_terrain_numbers(
      const formats::LegacyTerrainRecord& record) const override {
    const auto& words = record.generator_words;
    // An object amount above 100 is refused, whereas the roughness words are clamped. This check
    // also makes the later cast to one byte lossless.
    if (words[4] > 100)
      return std::unexpected(
          base::TextError("Starting terrain object amount is outside the supported 0–100 range."));
    const auto clamp = [](std::uint32_t word) {
      // The word is read as signed before clamping: 0xFFFFFFFF is -1 and becomes 0, while 250
      // becomes 100. Clamped as unsigned, the first would become 100 as well.
      return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(word), 0, 100));
    };
    StartingTerrainNumbers numbers;
    numbers.cavern = record.modes[1] == 2 ? 1 : 0;
    // The lowest seed bit always carries the cavern flag: 0x2468 stays as it is without a cavern
    // and becomes 0x2469 with one, and 0x2469 without a cavern becomes 0x2468.
    numbers.shape_seed = (words[0] & ~1u) | numbers.cavern;
    numbers.decoration_seed = words[1];
    numbers.roughness_short = clamp(words[2]);
    numbers.roughness_long = clamp(words[3]);
    numbers.object_amount = static_cast<std::uint8_t>(words[4]);
    return numbers;
  }

  std::expected<terrain::OneBitPlane, base::TextError> convert_frontend_terrain_graphic(
      std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
      terrain::TerrainCancelToken* token) const override {
    const bool shape = (width == 160 && height == 58) || (width == 1920 && height == 696);
    // The rows must fill the picture exactly: 20 × 58 = 1160 bytes for the thumbnail or 240 × 696
    // = 167040 for the full size. The loops below index rows without further checks and rely on
    // this.
    if (!shape || rows.size() != static_cast<std::size_t>(height) * (width / 8))
      return std::unexpected(base::TextError("Frontend terrain graphic has invalid dimensions or rows."));
    std::vector<std::uint8_t> bytes(rows.size());
    const std::size_t row = width / 8;
    for (std::size_t y = 0; y < height; ++y) {
      // Polling once per row lets a cancelled conversion end early without a check for every byte.
      ZK_TRY(terrain::ensure_not_cancelled(token));
      for (std::size_t i = 0; i < row; ++i) {
        std::uint8_t in = rows[y * row + i];
        std::uint8_t out = 0;
        // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: 0x01 becomes 0x80 and 0x06 becomes 0x60.
        // Bytes keep their places and no bit is inverted.
        for (int bit = 0; bit < 8; ++bit)
          out = static_cast<std::uint8_t>(out | (((in >> bit) & 1u) << (7 - bit)));
        bytes[y * row + i] = out;
      }
    }
    // A last check catches a cancellation during the final row, so a thumbnail polls 59 times in
    // all.
    ZK_TRY(terrain::ensure_not_cancelled(token));
    return terrain::OneBitPlane{std::move(bytes), width, height};
  }
};

}  // namespace zk::chooser
