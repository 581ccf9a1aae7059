/*
 * Checks how a landscape's indexed, collision and material planes are joined with a theme archive
 * into one staged terrain with a shared palette. A fixture writes small synthetic archives into a
 * game folder, indexes it and lends out plane views over its own buffers, and a reader double
 * supplies the theme bytes to prepare_cluster_terrain. One reader goes through the store and notes
 * the paths asked for, which shows how far a refused call got; the other returns a fixed result.
 * The refusal tests mostly spoil one input at a time and compare the error text.
 */
#include "zk/terrain_source/cluster_terrain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_source {
namespace {

// Sixteen pixels pack into 2 bytes a row, hence the 2 * kHeight bytes of the one-bit planes below.
// The staged plane has a stride of 4, so a landscape this narrow also exercises the row padding.
constexpr std::uint16_t kWidth = 16;
constexpr std::uint16_t kHeight = 8;

std::vector<std::uint8_t> img8(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> palette,
                               std::vector<std::uint8_t> pixels) {
  testkit::ImgSpec spec;
  spec.name = "image";
  spec.eight_bits = true;
  // Has to be read before the palette is moved from on the next line. An empty palette means a
  // picture written without one, which the unregistered slot test relies on.
  spec.has_palette = !palette.empty();
  spec.palette = std::move(palette);
  spec.width = width;
  spec.height = height;
  spec.pixels = std::move(pixels);
  return testkit::write_img(spec);
}

// Soil pixels cycle through 0, 1 and 2 of a green and blue palette.
std::vector<std::uint8_t> soil_img(std::uint16_t height = 256) {
  // Pixel 0 has no palette entry; pixel 1 takes the first triple (green 20) and pixel 2 the second
  // (blue 30). A height other than 256 gives a tile that must be refused.
  std::vector<std::uint8_t> pixels(std::size_t{256} * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 3);
  return img8(256, height, {0, 20, 0, 0, 0, 30}, std::move(pixels));
}

// A white grass picture 129 pixels wide whose pixel (128, 0) is its colour 1.
std::vector<std::uint8_t> grass_img(std::uint16_t width = 129) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * 2, 0);
  // This is the last pixel of the first row. With a width of 128 it lands on (127, 0) and column
  // 128 does not exist, which is the case the size check has to catch.
  pixels[width - 1] = 1;
  return img8(width, 2, {255, 255, 255}, std::move(pixels));
}

// A nullopt leaves that entry out of the archive. The text.img entry holds no valid picture, so a
// successful preparation also shows that other entries do not get in the way.
std::vector<std::uint8_t> theme_archive(std::optional<std::vector<std::uint8_t>> soil,
                                        std::optional<std::vector<std::uint8_t>> grass) {
  testkit::DirWriter writer;
  if (soil) writer.add("soil.img", *soil);
  if (grass) writer.add("grass.img", *grass);
  writer.add("text.img", std::string_view("x"));
  return writer.bytes();
}

// Reads the theme archive from the store, as the match's archive cache would.
class StoreReader final : public ThemeArchiveReader {
 public:
  explicit StoreReader(const assets::AssetStore& store) : store_(store) {}
  std::expected<SharedAssetBytes, base::TextError> read_theme_archive(std::string_view path) override {
    paths.emplace_back(path);
    SharedAssetBytes bytes = shared_asset_bytes(store_, path);
    if (!bytes) return std::unexpected(base::TextError("read failed"));
    return bytes;
  }
  std::vector<std::string> paths;

 private:
  // Only a reference is kept, so the store, usually a Fixture's, must outlive the reader.
  const assets::AssetStore& store_;
};

// Hands out fixed bytes, whatever the path.
class FixedReader final : public ThemeArchiveReader {
 public:
  explicit FixedReader(std::expected<SharedAssetBytes, base::TextError> result)
      : result_(std::move(result)) {}
  std::expected<SharedAssetBytes, base::TextError> read_theme_archive(std::string_view) override {
    return result_;
  }

 private:
  std::expected<SharedAssetBytes, base::TextError> result_;
};

// Owns the folder, the index and every buffer that planes() points into, so a Fixture must outlive
// the views taken from it. The theme and water names can be changed before planes() is called to
// ask for other folders.
struct Fixture {
  testkit::GameFolder folder;
  std::vector<std::uint8_t> archive;
  assets::AssetStore store;
  std::vector<std::uint8_t> indexed;
  // Two colours for pixel values 1 and 2: red 10 and green 20. The green equals the first colour
  // of the soil picture, so the two must end up sharing one slot.
  std::vector<std::uint8_t> indexed_palette = {10, 0, 0, 0, 20, 0};
  std::vector<std::uint8_t> collision;
  std::vector<std::uint8_t> material;
  std::string theme = "Forest";
  std::string water = "Blue";

  explicit Fixture(std::vector<std::uint8_t> theme_bytes = theme_archive(soil_img(), grass_img()))
      : archive(std::move(theme_bytes)) {
    folder.add_file("Forest/Level.dir", archive).add_file("Blue/Water.dir", std::string_view("water"));
    store = *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    indexed.resize(std::size_t{kWidth} * kHeight);
    for (std::size_t i = 0; i < indexed.size(); ++i) indexed[i] = static_cast<std::uint8_t>(i % 3);
    collision.assign(2 * kHeight, 0);
    collision[0] = 0x81;                // pixels (0, 0) and (7, 0)
    // The last byte covers pixels 8 to 15 of row 7. Its highest bit is pixel 15, so the lowest bit
    // of a byte is the leftmost pixel.
    collision[2 * kHeight - 1] = 0x80;  // pixel (15, 7)
    material.assign(2 * kHeight, 0xFF);
  }

  // Each call builds a new set of views, so a test can spoil one set and still get an intact one
  // from the next call.
  ClusterTerrainPlanes planes() const {
    ClusterTerrainPlanes p;
    p.indexed = IndexedPlaneView{indexed, std::span<const std::uint8_t>(indexed_palette), kWidth, kHeight};
    p.collision = PackedPlaneView{collision, kWidth, kHeight};
    p.material = PackedPlaneView{material, kWidth, kHeight};
    p.theme_folder = std::span(reinterpret_cast<const std::uint8_t*>(theme.data()), theme.size());
    p.water_folder = std::span(reinterpret_cast<const std::uint8_t*>(water.data()), water.size());
    return p;
  }
};

TEST(PrepareClusterTerrain, BuildsTheStagedFormWithRegistrySlots) {
  Fixture f;
  StoreReader reader(f.store);
  const auto cluster = prepare_cluster_terrain(f.store, reader, f.planes());
  ASSERT_TRUE(cluster) << cluster.error().message();
  EXPECT_EQ(reader.paths, std::vector<std::string>{"Forest/Level.dir"});

  const TerrainSource& terrain = cluster->terrain;
  // Slots are handed out from 255 down: red 255, green 254 (the soil's green is the same colour),
  // blue 253, white 252.
  std::vector<std::uint8_t> colours(f.indexed.size());
  // Index 0 stays 0, while indexes 1 and 2 are rewritten to the slots their colours were given,
  // 255 and 254.
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = std::array<std::uint8_t, 3>{0, 255, 254}[i % 3];
  EXPECT_EQ(terrain.second_plane, colours);
  ASSERT_NE(terrain.resources, nullptr);
  ASSERT_EQ(terrain.resources->soil.size(), kSoilTileBytes);
  EXPECT_EQ(terrain.resources->soil[0], 0);
  EXPECT_EQ(terrain.resources->soil[1], 254);
  EXPECT_EQ(terrain.resources->soil[2], 253);
  EXPECT_EQ(terrain.resources->grass_sample, 252);
  EXPECT_EQ(terrain.flag, 252);

  std::array<std::uint8_t, 768> palette{};
  palette[3 * 255] = 10;
  // Slot n takes bytes 3n to 3n + 2, so the green of slot 254 is byte 763. Slots that were not
  // handed out stay black.
  palette[3 * 254 + 1] = 20;
  palette[3 * 253 + 2] = 30;
  palette[3 * 252] = palette[3 * 252 + 1] = palette[3 * 252 + 2] = 255;
  EXPECT_EQ(terrain.palette, palette);
  // The identity is the hash of the whole archive file, not of the pictures taken from it.
  EXPECT_EQ(terrain.identity, base::sha256(f.archive));
  // Two landscape colours, two soil colours and white make five, but the shared green is
  // registered once.
  EXPECT_EQ(formats::registered_palette_order(cluster->registry).size(), 4u);

  // Each 2-byte source row is widened to 4 bytes, and 8 such rows give an extent of 32.
  EXPECT_EQ(terrain.layout().stride, 4u);
  EXPECT_EQ(terrain.row_extent(), 32u);
  EXPECT_TRUE(*plane_pixel_solid(terrain, terrain.plane(), 0, 0));
  EXPECT_TRUE(*plane_pixel_solid(terrain, terrain.plane(), 7, 0));
  // Pixel 8 is the first bit of the row's second byte, so this would catch a row copied with its
  // bytes shifted.
  EXPECT_FALSE(*plane_pixel_solid(terrain, terrain.plane(), 8, 0));
  EXPECT_TRUE(*plane_pixel_solid(terrain, terrain.plane(), 15, 7));
}

TEST(PrepareClusterTerrain, PlanesMustBeAMatchingSet) {
  Fixture f;
  StoreReader reader(f.store);
  const std::string message = "Cluster terrain requires matching indexed, collision and material planes.";
  ClusterTerrainPlanes without_material = f.planes();
  without_material.material.reset();
  EXPECT_EQ(prepare_cluster_terrain(f.store, reader, without_material).error().message(), message);
  ClusterTerrainPlanes other_size = f.planes();
  other_size.collision->height = 7;
  EXPECT_EQ(prepare_cluster_terrain(f.store, reader, other_size).error().message(), message);
  ClusterTerrainPlanes short_pixels = f.planes();
  // Leaves 10 of the 128 pixels while the stated size still matches, so the check has to compare
  // the data length as well.
  short_pixels.indexed->pixels = short_pixels.indexed->pixels.first(10);
  EXPECT_EQ(prepare_cluster_terrain(f.store, reader, short_pixels).error().message(), message);
  // The planes are checked before the theme is requested, so none of the three refusals reads an
  // archive.
  EXPECT_TRUE(reader.paths.empty());
}

TEST(PrepareClusterTerrain, ThemeImagesAreChecked) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> archive;
    // An empty message means that only the decoder's prefix is compared, since the rest of that
    // text comes from the IMG reader.
    std::string message;
  };
  const std::string size_message =
      "Cluster terrain requires a 256 × 256 indexed soil tile and grass sample (128, 0).";
  const std::vector<Case> cases = {
      {"no soil", theme_archive(std::nullopt, grass_img()), "Cluster theme is missing soil.img."},
      {"no grass", theme_archive(soil_img(), std::nullopt), "Cluster theme is missing grass.img."},
      {"soil 256 × 255", theme_archive(soil_img(255), grass_img()), size_message},
      {"grass 128 wide", theme_archive(soil_img(), grass_img(128)), size_message},
      {"mono soil", theme_archive(testkit::write_sample_img1(256, 256), grass_img()), size_message},
      {"broken soil", theme_archive(std::vector<std::uint8_t>{'I', 'M', 'G'}, grass_img()), ""},
  };
  for (const Case& c : cases) {
    // The archive is part of the indexed folder, so each case needs its own fixture and reader.
    Fixture f(c.archive);
    StoreReader reader(f.store);
    const auto refused = prepare_cluster_terrain(f.store, reader, f.planes());
    ASSERT_FALSE(refused) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(refused.error().message().starts_with("invalid or unsupported IMG record: ")) << c.name;
    } else {
      EXPECT_EQ(refused.error().message(), c.message) << c.name;
    }
  }
}

TEST(PrepareClusterTerrain, ArchiveFailuresAreReturnedAsTexts) {
  Fixture f;
  FixedReader refusing(std::unexpected(base::TextError("Theme cache refused.")));
  EXPECT_EQ(prepare_cluster_terrain(f.store, refusing, f.planes()).error().message(), "Theme cache refused.");

  // One byte over the limit. The zeros are no archive either, so getting the limit text shows that
  // the size is checked before the bytes are decoded.
  FixedReader too_large(std::make_shared<const std::vector<std::uint8_t>>(kMaxClusterThemeBytes + 1, 0));
  EXPECT_EQ(prepare_cluster_terrain(f.store, too_large, f.planes()).error().message(),
            "Cluster terrain theme exceeds the supported resource byte limit.");

  // Forty zero bytes are well under the limit and therefore reach the DIR decoder, whose own error
  // is passed on behind a prefix.
  FixedReader not_dir(std::make_shared<const std::vector<std::uint8_t>>(40, 0));
  EXPECT_TRUE(prepare_cluster_terrain(f.store, not_dir, f.planes())
                  .error()
                  .message()
                  .starts_with("invalid or unsupported DIR archive: "));

  // The water colour's archive must be in the store too.
  Fixture no_water;
  // The fixture's folder has only Blue/Water.dir. The empty path list below shows that the water
  // archive is looked up before the theme is read.
  no_water.water = "Red";
  StoreReader reader(no_water.store);
  const auto missing = prepare_cluster_terrain(no_water.store, reader, no_water.planes());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("Red/Water.dir"), std::string::npos) << missing.error().message();
  EXPECT_TRUE(reader.paths.empty());

  Fixture bad_folder;
  bad_folder.theme = "C:\\Games\\Forest";
  EXPECT_EQ(
      prepare_cluster_terrain(bad_folder.store, reader, bad_folder.planes()).error().message(),
      "Legacy terrain directory C:\\Games\\Forest does not end in its supported data/level or data/water "
      "namespace.");
}

TEST(PrepareClusterTerrain, GrassSampleWithoutPaletteMustBeARegisteredSlot) {
  // Without a palette the grass pixel is taken as a slot; slot 1 was never registered.
  std::vector<std::uint8_t> pixels(129 * 2, 0);
  // Index 128 is pixel (128, 0) of a picture 129 wide. By then the slots in use are 255, 254 and
  // 253, so the value 1 matches none of them.
  pixels[128] = 1;
  Fixture f(theme_archive(soil_img(), img8(129, 2, {}, pixels)));
  StoreReader reader(f.store);
  EXPECT_EQ(prepare_cluster_terrain(f.store, reader, f.planes()).error().message(),
            "Cluster image refers to an unavailable palette slot.");
}

TEST(PrepareClusterTerrain, FromAFullSizeLandscape) {
  const std::vector<std::uint8_t> bytes = testkit::write_lnd(testkit::full_size_lnd_spec());
  const auto landscape = terrain::load_lnd_terrain(bytes);
  ASSERT_TRUE(landscape) << landscape.error().message();
  const ClusterTerrainPlanes planes = cluster_terrain_planes(*landscape);
  ASSERT_TRUE(planes.indexed && planes.collision && planes.material);
  EXPECT_EQ(planes.indexed->width, 1920);
  // 1920 pixels pack into 240 bytes, and 240 × 696 rows is 167040.
  EXPECT_EQ(planes.collision->rows.size(), 167040u);
  EXPECT_EQ(std::string(planes.theme_folder.begin(), planes.theme_folder.end()), "Forest");
  EXPECT_EQ(std::string(planes.water_folder.begin(), planes.water_folder.end()), "Blue");

  // The landscape names Forest and Blue, the same folders the fixture writes, so its archives
  // serve here too.
  Fixture f;
  StoreReader reader(f.store);
  const auto cluster = prepare_cluster_terrain(f.store, reader, planes);
  ASSERT_TRUE(cluster) << cluster.error().message();
  const TerrainSource& terrain = cluster->terrain;
  EXPECT_EQ(terrain.row_extent(), landscape->plane.size());
  // A row of 240 bytes is already a multiple of 4, so staging adds no padding and the planes match
  // byte for byte.
  EXPECT_TRUE(std::ranges::equal(terrain.plane(), landscape->plane));
  EXPECT_EQ(terrain.second_plane.size(), 1920u * 696u);

  // Without its material plane (an 8-bit image in its place) the landscape cannot be used.
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  // The landscape still loads with this image; the refusal comes only when the cluster terrain is
  // prepared from it.
  spec.images[2] = testkit::write_sample_img8(1920, 696, 3);
  const std::vector<std::uint8_t> indexed_material = testkit::write_lnd(spec);
  const auto other = terrain::load_lnd_terrain(indexed_material);
  ASSERT_TRUE(other);
  EXPECT_EQ(prepare_cluster_terrain(f.store, reader, cluster_terrain_planes(*other)).error().message(),
            "Cluster terrain requires matching indexed, collision and material planes.");
}

TEST(SharedAssetBytes, ReadsTheWholeFileOrNothing) {
  testkit::GameFolder folder;
  folder.add_file("Data/a.bin", std::string_view("abc"));
  const auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store);
  // The case differs from the stored name in both the folder and the file, so the lookup must
  // ignore it.
  const SharedAssetBytes bytes = shared_asset_bytes(*store, "data/A.BIN");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(shared_asset_bytes(*store, "Data/missing.bin"), nullptr);
}

}  // namespace
}  // namespace zk::terrain_source
