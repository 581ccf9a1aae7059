// Whether a terrain holds its cluster layer complete enough for the three-plane crater, checked
// against what the staging of a strong blast over a checkpoint of that terrain answers: the two
// agree for the complete layer and for every way in which a layer can be spoiled.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::terrain_source {
namespace {

constexpr std::uint16_t kMaterialWidth = 64;
constexpr std::uint16_t kMaterialHeight = 48;

TerrainSource material_source(std::uint16_t width, std::uint16_t height) {
  const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(width, height);
  return std::move(*TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0xFF), layout));
}

// A solid terrain with a complete cluster layer: the material as solid as the terrain, an indexed
// plane of colour 5, a soil tile of slot 7 and grass slot 9.
TerrainSource clustered_terrain(std::uint16_t width = kMaterialWidth,
                                std::uint16_t height = kMaterialHeight) {
  TerrainSource terrain = material_source(width, height);
  auto layer = std::make_unique<TerrainSource>(material_source(width, height));
  layer->second_plane.assign(std::size_t{width} * height, 5);
  layer->resources = std::make_shared<const TerrainResources>(
      TerrainResources{std::vector<std::uint8_t>(kSoilTileBytes, 7), 9});
  layer->flag = 9;
  terrain.staged = std::move(layer);
  return terrain;
}

std::int32_t whole(std::int32_t pixels) {
  return pixels * 65536;
}

TEST(HoldsBlastMaterial, AgreesWithTheStagingOfAStrongBlast) {
  struct Case {
    const char* name;
    void (*spoil)(TerrainSource&);
    const char* refusal;  // none: the layer is complete
  };
  const Case cases[] = {
      {"complete layer", [](TerrainSource&) {}, nullptr},
      {"no layer", [](TerrainSource& t) { t.staged.reset(); },
       "Blast terrain staging failed: AdditionalComposition"},
      {"layer of another height",
       [](TerrainSource& t) {
         auto other = std::make_unique<TerrainSource>(material_source(kMaterialWidth, kMaterialHeight - 1));
         other->second_plane = t.staged->second_plane;
         other->resources = t.staged->resources;
         t.staged = std::move(other);
       },
       "Blast terrain planes are unavailable: DifferentPlanes"},
      {"layer with another clip",
       [](TerrainSource& t) {
         terrain::PlaneLayout clipped = t.layout();
         clipped.clip_x0 = 1;
         auto other = std::make_unique<TerrainSource>(std::move(
             *TerrainSource::from_plane(std::vector<std::uint8_t>(clipped.valid_len, 0xFF), clipped)));
         other->second_plane = t.staged->second_plane;
         other->resources = t.staged->resources;
         t.staged = std::move(other);
       },
       "Blast terrain planes are unavailable: DifferentPlanes"},
      {"indexed plane a row short",
       [](TerrainSource& t) {
         t.staged->second_plane.resize(std::size_t{kMaterialWidth} * (kMaterialHeight - 1));
       },
       "Blast terrain planes are unavailable: IndexedLength"},
      {"no indexed plane", [](TerrainSource& t) { t.staged->second_plane.clear(); },
       "Blast terrain planes are unavailable: IndexedLength"},
      {"soil tile cut short",
       [](TerrainSource& t) {
         t.staged->resources =
             std::make_shared<const TerrainResources>(TerrainResources{std::vector<std::uint8_t>(100, 7), 9});
       },
       "Blast terrain planes are unavailable: BackdropTexture"},
      {"no soil tile", [](TerrainSource& t) { t.staged->resources.reset(); },
       "Blast terrain planes are unavailable: BackdropTexture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerrainSource terrain = clustered_terrain();
    c.spoil(terrain);
    EXPECT_EQ(holds_blast_material(terrain), c.refusal == nullptr);

    TerrainCheckpoint copy = checkpoint_terrain(terrain);
    BlastPlanes planes = blast_planes_of(copy);
    const auto staged = stage_blast_planes(planes, terrain, whole(32), whole(24), 100);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(staged.has_value()) << staged.error().message();
    } else {
      ASSERT_FALSE(staged.has_value());
      EXPECT_EQ(staged.error().message(), c.refusal);
      EXPECT_TRUE(std::ranges::equal(copy.plane, terrain.plane()));
    }
  }
}

// The power-100 crater through the terrain's own layer, along the row of its centre: the hole
// (radius 74) clears the material and leaves index 0, the rest of the crater (radius 100) shows the
// soil tile where the material still stands, the rim (5 pixels further) paints the grass slot on
// the terrain that is left, and beyond it the indexed plane keeps its colour.
TEST(HoldsBlastMaterial, TheStrongCraterPaintsTheLayer) {
  const TerrainSource terrain = clustered_terrain(320, 240);
  TerrainCheckpoint copy = checkpoint_terrain(terrain);
  BlastPlanes planes = blast_planes_of(copy);
  ASSERT_TRUE(stage_blast_planes(planes, terrain, whole(160), whole(120), 100).has_value());
  const TerrainSource& layer = *copy.staged;
  struct Expect {
    int x;
    bool solid;
    bool material;
    std::uint8_t index;
  };
  for (const Expect e :
       {Expect{160, false, false, 0}, Expect{160 + 72, false, false, 0}, Expect{160 + 80, false, true, 7},
        Expect{160 + 98, false, true, 7}, Expect{160 + 102, true, true, 9}, Expect{160 - 102, true, true, 9},
        Expect{160 + 120, true, true, 5}}) {
    SCOPED_TRACE(e.x);
    EXPECT_EQ(*plane_pixel_solid(terrain, copy.plane, e.x, 120), e.solid);
    EXPECT_EQ(*plane_pixel_solid(terrain, layer.plane(), e.x, 120), e.material);
    EXPECT_EQ(layer.second_plane[std::size_t{120} * 320 + static_cast<std::size_t>(e.x)], e.index);
  }
  EXPECT_EQ(terrain.staged->second_plane[std::size_t{120} * 320 + 160],
            5);  // the source's layer is untouched
}

}  // namespace
}  // namespace zk::terrain_source
