// Each mission is read from scratch, without cancellation; a mission's failure is its outcome and
// the catalogue goes on with the next one.
#include "zk/chooser/mission_catalogue.h"

#include <memory>

#include "zk/base/try.h"
#include "zk/chooser/start_library_services.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_bitmap/terrain_bitmap.h"

namespace zk::chooser {
namespace {

// Builds a ready terrain request and a small preview for each mission and sends the outcomes one
// at a time. A mission's bundle is parsed into a record, whose names and numbers are checked
// through the services and copied into the request. The preview comes from the embedded drawing if
// there is one, and otherwise from a thumbnail build of the same request. Errors become plain text
// at the edge, so the loop can carry on.
std::expected<MissionLandscapeEntry, base::TextError> catalogue_entry(const assets::AssetStore& store,
                                                                      std::uint8_t mission,
                                                                      const StartLibraryServices& services) {
  const MissionBundle bundle = ZK_TRY(services.read_mission_bundle(store, mission, nullptr));
  const MissionLandscape landscape = ZK_TRY(services.parse_mission_members(bundle, mission));
  const formats::LegacyTerrainRecord& record = landscape.record;
  const CatalogueNameLists lists = ZK_TRY(services.build_catalogue_name_lists(store, nullptr));
  ResolvedDirectories directories = ZK_TRY(resolve_record_directories(services, lists, record));
  const StartingTerrainNumbers numbers = ZK_TRY(services.check_starting_terrain_numbers(record));

  // Stays null when the record has no embedded mask, and both the request kind and the preview
  // route below depend on that.
  std::shared_ptr<const terrain::OneBitPlane> drawing;
  if (const auto* mask = std::get_if<formats::EmbeddedMask>(&record.graphic)) {
    drawing = std::make_shared<const terrain::OneBitPlane>(
        ZK_TRY(services.convert_frontend_terrain_graphic(mask->width, mask->height, mask->packed, nullptr)));
  }

  MissionLandscapeEntry entry;
  entry.mission = mission;
  terrain::TerrainBuildRequest& request = entry.request;
  request.theme = std::move(directories.theme);
  request.water = std::move(directories.water);
  request.kind = drawing ? 1 : 0;
  request.precision_bits = terrain::kTerrainPrecisionBits;
  request.shape_seed = numbers.shape_seed;
  request.decoration_seed = numbers.decoration_seed;
  request.top_border = numbers.cavern;
  request.roughness_short = numbers.roughness_short;
  request.roughness_long = numbers.roughness_long;
  request.object_amount = numbers.object_amount;
  request.request_tag = 0;
  request.drawing = drawing;

  terrain::ResourceView preview;
  if (drawing) {
    preview = ZK_TRY(terrain::render_chooser_preview(*drawing, nullptr));
  } else {
    // Works on a copy, so the entry keeps kind 0 while the thumbnail is built with kind 4.
    terrain::TerrainBuildRequest thumbnail = request;
    thumbnail.kind = 4;
    preview = ZK_TRY(terrain::build_terrain(store, std::move(thumbnail))).resource;
  }
  // From here on a preview that is absent, too wide or refused merely leaves the entry without a
  // picture; the mission still succeeds.
  if (preview.image) {
    const terrain::ResourceImage& image = *preview.image;
    // Guards the casts below: a width of 65536 would otherwise turn into 0.
    if (image.width <= UINT16_MAX && image.height <= UINT16_MAX) {
      if (auto picture =
              terrain_bitmap::take_catalogue_preview(image.rgba, static_cast<std::uint16_t>(image.width),
                                                     static_cast<std::uint16_t>(image.height))) {
        entry.preview_width = picture->width;
        entry.preview_height = picture->height;
        entry.preview = std::move(picture->rgba);
      }
    }
  }
  return entry;
}

}  // namespace

MissionCatalogueOutcome catalogue_mission_landscape(const assets::AssetStore& store, std::uint8_t mission,
                                                    const StartLibraryServices& services) {
  auto entry = catalogue_entry(store, mission, services);
  if (!entry) return std::unexpected(std::move(entry).error().message());
  return std::move(*entry);
}

// Runs in ascending order on the calling thread and stops as soon as `send` returns false.
void catalogue_mission_landscapes(const MissionCatalogueSender& send, const assets::AssetStore& store,
                                  const StartLibraryServices& services) {
  // The last mission must stay below 255, or the eight-bit counter would wrap and the loop never
  // end.
  for (std::uint8_t mission = kFirstMission; mission <= kLastMission; ++mission) {
    if (!send(catalogue_mission_landscape(store, mission, services))) return;
  }
}

}  // namespace zk::chooser
