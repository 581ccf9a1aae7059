// Preparation of the cluster terrain from the landscape's planes and the theme's soil and grass.
#include "zk/terrain_source/cluster_terrain.h"

#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/formats/img.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/palette.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/terrain_archive_path.h"

namespace zk::terrain_source {
namespace {

using base::TextError;

// Turns a landscape and its theme archive into a match terrain whose colours, soil tile and grass
// colour share one palette. cluster_terrain_planes picks the planes out of the landscape;
// prepare_cluster_terrain checks them, reads the archive through the reader and registers the
// colours of landscape, soil and grass in a single registry before the palette is taken from it.
// The registry is returned with the terrain because the stored slot numbers refer to it. The first
// step that fails ends the preparation with its error text.
std::unexpected<TextError> fail(std::string_view text) {
  return std::unexpected(TextError(text));
}

// Besides matching sizes this demands a non-empty landscape with exactly one index byte per pixel.
// The sides are widened before they are multiplied, so a large landscape cannot overflow the
// product.
bool consistent_planes(const ClusterTerrainPlanes& planes) {
  if (!planes.indexed || !planes.collision || !planes.material) return false;
  const IndexedPlaneView& indexed = *planes.indexed;
  const auto same_size = [&](const PackedPlaneView& plane) {
    return plane.width == indexed.width && plane.height == indexed.height;
  };
  return same_size(*planes.collision) && same_size(*planes.material) && indexed.width != 0 &&
         indexed.height != 0 &&
         indexed.pixels.size() == std::size_t{indexed.width} * std::size_t{indexed.height};
}

// The theme's and the water colour's archives must both be in the store; the path of the theme's
// archive as the store indexes it.
std::expected<std::string, TextError> resolve_theme_archive(const assets::AssetStore& store,
                                                            const ClusterTerrainPlanes& planes) {
  const auto paths = terrain::level_and_water_archive_paths(planes.theme_folder, planes.water_folder);
  if (!paths) return fail(paths.error().message());
  const auto level = assets::lookup_asset_entry(store, paths->level);
  if (!level) return fail(level.error().message());
  // Looked up only so that a missing water archive fails here; its content is not read.
  const auto water = assets::lookup_asset_entry(store, paths->water);
  if (!water) return fail(water.error().message());
  return level->get().path;
}

// An absent entry gives the caller's text, while an image that cannot be decoded gives the
// decoder's own message.
std::expected<formats::ImgRecord, TextError> theme_image(const formats::DirArchive& archive,
                                                         std::string_view name, std::string_view missing) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, name);
  if (entry == nullptr) return fail(missing);
  const auto image = formats::read_img_exact(entry->payload);
  if (!image) return fail(image.error().message());
  return *image;
}

// Three bytes per registered slot; a slot whose colour does not fit its bytes has no usable colour.
std::expected<std::array<std::uint8_t, 768>, TextError> cluster_palette(
    const formats::PaletteRegistry& registry) {
  std::array<std::uint8_t, 768> palette{};
  // Slots that were not registered are skipped and stay black (0, 0, 0).
  for (const std::uint8_t index : formats::registered_palette_order(registry)) {
    const formats::PaletteRegistry::Slot& slot = registry.slot(index);
    // The key packs three 16-bit channels, red lowest. For example slot 5 with key 0x003000200010
    // gives red 16, green 32 and blue 48, stored in palette bytes 15, 16 and 17.
    const std::uint64_t red = slot.key & 0xFFFF;
    const std::uint64_t green = (slot.key >> 16) & 0xFFFF;
    const std::uint64_t blue = (slot.key >> 32) & 0xFFFF;
    // The casts below would silently turn a channel of 256 into 0, so such a slot fails the whole
    // preparation instead.
    if (slot.used == 0 || red > 255 || green > 255 || blue > 255)
      return fail("Cluster palette slot is unavailable.");
    palette[3 * std::size_t{index}] = static_cast<std::uint8_t>(red);
    palette[3 * std::size_t{index} + 1] = static_cast<std::uint8_t>(green);
    palette[3 * std::size_t{index} + 2] = static_cast<std::uint8_t>(blue);
  }
  return palette;
}

}  // namespace

// Image 0 gives the colours, image 1 the collision plane and image 2 the material. An image of the
// wrong depth leaves its plane unset rather than failing here; prepare_cluster_terrain refuses the
// set later.
ClusterTerrainPlanes cluster_terrain_planes(const terrain::LandscapeTerrain& landscape) {
  const auto& images = landscape.landscape.images;
  ClusterTerrainPlanes planes;
  if (images[0].eight_bits) {
    planes.indexed = IndexedPlaneView{images[0].pixels, images[0].palette, images[0].width, images[0].height};
  }
  const auto packed = [](const formats::ImgRecord& image) -> std::optional<PackedPlaneView> {
    if (image.eight_bits) return std::nullopt;
    return PackedPlaneView{image.pixels, image.width, image.height};
  };
  planes.collision = packed(images[1]);
  planes.material = packed(images[2]);
  planes.theme_folder = landscape.landscape.text0;
  planes.water_folder = landscape.landscape.text1;
  return planes;
}

// Every read failure becomes null, so the caller learns that the file could not be read but not
// why. The bytes are moved into the shared buffer, not copied.
SharedAssetBytes shared_asset_bytes(const assets::AssetStore& store, std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  if (!file) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(file->bytes));
}

std::expected<ClusterTerrain, TextError> prepare_cluster_terrain(const assets::AssetStore& store,
                                                                 ThemeArchiveReader& reader,
                                                                 const ClusterTerrainPlanes& planes) {
  // Must come first: the lines below dereference the optional planes without testing them.
  if (!consistent_planes(planes))
    return fail("Cluster terrain requires matching indexed, collision and material planes.");
  const IndexedPlaneView& indexed = *planes.indexed;
  const PackedPlaneView& collision = *planes.collision;

  const std::string archive_path = ZK_TRY(resolve_theme_archive(store, planes));
  const SharedAssetBytes archive_bytes = ZK_TRY(reader.read_theme_archive(archive_path));
  // A null buffer counts as length 0 here and as empty input for the digest below. The limit is
  // applied before the archive is parsed.
  const std::size_t archive_length = archive_bytes ? archive_bytes->size() : 0;
  if (archive_length > kMaxClusterThemeBytes) {
    return fail("Cluster terrain theme exceeds the supported resource byte limit.");
  }
  const formats::OwnedDirArchive archive =
      ZK_TRY(formats::dir_archive_result_to_string(formats::parse_shared_dir_archive(archive_bytes)));
  const formats::DirArchive view = formats::view_owned_dir_archive(archive);
  const formats::ImgRecord soil = ZK_TRY(theme_image(view, "soil.img", "Cluster theme is missing soil.img."));
  const formats::ImgRecord grass =
      ZK_TRY(theme_image(view, "grass.img", "Cluster theme is missing grass.img."));
  // Column 128 of the grass is sampled below, so a width of 128 (columns 0 to 127) is refused and
  // 129 is enough.
  if (!soil.eight_bits || soil.width != kSoilTileSide || soil.height != kSoilTileSide || !grass.eight_bits ||
      grass.width <= 128) {
    return fail("Cluster terrain requires a 256 × 256 indexed soil tile and grass sample (128, 0).");
  }

  // Slot 0 lies outside the range and is not given to a colour. All three images go through this
  // one registry, so a slot number means the same colour in the landscape, the soil tile and the
  // grass.
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) return fail(registry.error().message());
  std::vector<std::uint8_t> colours =
      ZK_TRY(formats::remap_cluster_image(*registry, indexed.pixels, indexed.palette));
  std::vector<std::uint8_t> soil_slots =
      ZK_TRY(formats::remap_cluster_image(*registry, soil.pixels, soil.palette));
  // The blast code reads the tile as a block of fixed size, so its length is checked again after
  // the remapping.
  if (soil_slots.size() != kSoilTileBytes) return fail("Cluster soil dimensions changed.");
  // Having no mapping is a valid result, not a failure; it is passed on as an empty optional.
  const std::optional<std::vector<std::uint8_t>> grass_mapping =
      ZK_TRY(formats::register_palette_colours(*registry, grass.palette));
  // This is still an index into the grass image's own palette; cluster_pixel_slot turns it into a
  // slot of the shared registry. The height was not checked above, so the pixel can be absent.
  const std::optional<std::uint8_t> grass_pixel = formats::img_pixel_at(grass, 128, 0);
  if (!grass_pixel) return fail("Cluster grass sample is unavailable.");
  std::optional<base::Bytes> mapping;
  if (grass_mapping) mapping = base::Bytes(*grass_mapping);
  const std::uint8_t grass_slot = ZK_TRY(formats::cluster_pixel_slot(*grass_pixel, mapping, *registry));
  // Taken only after the grass is registered; earlier, a colour that only the grass has would be
  // missing and show as black.
  const std::array<std::uint8_t, 768> palette = ZK_TRY(cluster_palette(*registry));

  const auto layout = terrain::monochrome_plane_layout(collision.width, collision.height);
  if (!layout) return fail(layout.error().message());
  // The rows are copied one by one because the layout's stride can be wider than a packed row (125
  // bytes for 1000 pixels). The zero fill gives the padding a fixed value.
  std::vector<std::uint8_t> storage(layout->valid_len, 0);
  if (auto copied = terrain::copy_plane_rows(*layout, collision.rows, storage); !copied) {
    return fail(copied.error().message());
  }
  auto terrain = TerrainSource::from_plane(std::move(storage), *layout);
  if (!terrain) return fail(terrain.error().message());
  terrain->second_plane = std::move(colours);
  terrain->resources =
      std::make_shared<const TerrainResources>(TerrainResources{std::move(soil_slots), grass_slot});
  terrain->palette = palette;
  // The digest covers the raw archive bytes, not the decoded images, so a change to any entry of
  // the theme gives another identity.
  terrain->identity = base::sha256(archive_bytes ? std::span<const std::uint8_t>(*archive_bytes)
                                                 : std::span<const std::uint8_t>());
  // blast_planes_of hands this byte on as the rim colour, so craters get a rim in the grass
  // colour.
  terrain->flag = grass_slot;
  return ClusterTerrain{std::move(*terrain), std::move(*registry)};
}

}  // namespace zk::terrain_source
