/*
 * Checks border stamping, the staging of blasts into caller-supplied planes, and the choice of
 * those planes from a checkpoint. The terrains are small and uniformly filled, so a changed pixel
 * can only come from the call under test. Blasts are staged into copies of the source's plane,
 * which are then read back through the source's layout. Three-plane staging is compared with a
 * direct call of sim::procedural_crater on an identical set of planes, and refused blasts must
 * leave the planes as they were.
 */
#include "zk/terrain_source/blast_staging.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::terrain_source {
namespace {

// A fill of 0xFF makes each pixel solid and 0 makes each one empty. When a custom layout is given,
// width and height are ignored and the storage is sized from that layout, so from_plane accepts
// it.
TerrainSource filled_source(std::uint16_t width, std::uint16_t height, std::uint8_t fill = 0xFF,
                            std::optional<terrain::PlaneLayout> custom = std::nullopt) {
  const terrain::PlaneLayout layout = custom ? *custom : *terrain::monochrome_plane_layout(width, height);
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, fill), layout);
  return std::move(*source);
}

// The result is dereferenced unchecked, so plane must have the source's row extent. A pixel
// outside the clip reads as not solid.
bool solid(const TerrainSource& source, std::span<const std::uint8_t> plane, int x, int y) {
  return *plane_pixel_solid(source, plane, x, y);
}

// Covers x0 up to but not including x1.
bool row_solid(const TerrainSource& source, int y, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    if (!solid(source, source.plane(), x, y)) return false;
  }
  return true;
}

// Not the opposite of row_solid: a row with both solid and empty pixels fails both.
bool row_clear(const TerrainSource& source, int y, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    if (solid(source, source.plane(), x, y)) return false;
  }
  return true;
}

TEST(StampWorldBorders, ForceBordersStampsAllFourBands) {
  TerrainSource source = filled_source(64, 32, 0);
  const WorldBorders borders = stamp_world_borders(source, true);
  EXPECT_EQ(borders.bands, (sim::BorderFlags{true, true, true, true}));
  // The extent is what the 8-pixel bands leave free: 64 - 8 = 56 across and 32 - 8 = 24 down.
  EXPECT_EQ(borders.extent, (sim::BorderExtent{8, 8, 56, 24}));
  EXPECT_EQ(borders.width, 64);
  EXPECT_EQ(borders.height, 32);
  for (int y = 0; y < 32; ++y) {
    const bool band_row = y < 8 || y >= 24;
    EXPECT_TRUE(row_solid(source, y, 0, 8)) << y;
    EXPECT_TRUE(row_solid(source, y, 56, 64)) << y;
    EXPECT_EQ(row_solid(source, y, 8, 56), band_row) << y;
    // The comparison above only shows that an inner row is not wholly solid; this also rules out
    // single stray pixels.
    if (!band_row) {
      EXPECT_TRUE(row_clear(source, y, 8, 56)) << y;
    }
  }
}

TEST(StampWorldBorders, RoofWithoutForceStampsOnlyTheTopRowsInsideTheClip) {
  auto layout = *terrain::monochrome_plane_layout(64, 32);
  // The clip is four pixels narrower on each side than the 64-pixel plane, so stamping that
  // ignored it would show in columns 0 to 3 and 60 to 63.
  layout.clip_x0 = 4;
  layout.clip_x1 = 60;
  TerrainSource source = filled_source(64, 32, 0, layout);
  source.roof = true;
  const WorldBorders borders = stamp_world_borders(source, false);
  EXPECT_EQ(borders.bands, (sim::BorderFlags{false, false, true, false}));
  // The extent still spans columns 0 to 64: the clip limits which pixels are stamped, not the
  // reported extent. Only its top moves, from 0 to 8.
  EXPECT_EQ(borders.extent, (sim::BorderExtent{0, 8, 64, 32}));
  // Read the bytes directly: pixel reads through the layout would hide what lies outside the clip.
  const auto bit = [&](int x, int y) {
    // Rows start stride bytes apart and the lowest bit of a byte is its leftmost pixel: x = 10 is
    // bit 2 of the row's byte 1.
    return ((source.plane()[static_cast<std::size_t>(y) * layout.stride + static_cast<std::size_t>(x) / 8] >>
             (x % 8)) &
            1) != 0;
  };
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) EXPECT_EQ(bit(x, y), y < 8 && x >= 4 && x < 60) << x << ", " << y;
  }
}

TEST(StampWorldBorders, NoFlagsStampNothing) {
  TerrainSource source = filled_source(64, 32, 0);
  const std::uint64_t instance = source.instance();
  const WorldBorders borders = stamp_world_borders(source, false);
  EXPECT_EQ(borders.bands, sim::BorderFlags{});
  EXPECT_EQ(borders.extent, (sim::BorderExtent{0, 0, 64, 32}));
  EXPECT_TRUE(std::ranges::all_of(source.plane(), [](std::uint8_t b) { return b == 0; }));
  // An unchanged number shows that the plane was not even requested for writing, since
  // plane_for_change renumbers the source as soon as it is called.
  EXPECT_EQ(source.instance(), instance);
}

// Far enough from the edges of the 256-pixel terrain for the largest radius tested: 100 - 74 = 26
// and 100 + 74 = 174 are both inside.
constexpr std::int32_t kCentre = 100;

// Converts whole pixels to the fixed-point positions the blast takes, with 16 fraction bits: 100
// becomes 6553600.
std::int32_t fx(std::int32_t pixels) {
  return pixels * 65536;
}

// The cleared disc's extent along the centre row and column: radius r clears r - 1 pixels to each
// side of the centre.
TEST(StageBlastPlanes, CollisionOnlyCraterRadiusFollowsThePower) {
  struct Case {
    std::int32_t power;
    std::int32_t radius;
  };
  // The radius grows in steps as well as with the power: 6 still gives 6 while 7 and 10 both give
  // 12, and a negative power acts like 0. Power 74 is the strongest that the collision plane alone
  // can take; the refusal test below uses 75.
  for (const Case c : {Case{-1, 6}, Case{0, 6}, Case{6, 6}, Case{7, 12}, Case{10, 12}, Case{50, 49},
                       Case{73, 68}, Case{74, 74}}) {
    const TerrainSource source = filled_source(256, 256);
    std::vector<std::uint8_t> plane(source.plane().begin(), source.plane().end());
    BlastPlanes planes;
    planes.collision = plane;
    // The fractions, a half in x and just under one in y, must be dropped and not rounded, so the
    // centre stays at pixel 100 on both axes.
    ASSERT_TRUE(stage_blast_planes(planes, source, fx(kCentre) + 0x8000, fx(kCentre) + 0xFFFF, c.power))
        << c.power;
    const int r = c.radius;
    EXPECT_FALSE(solid(source, plane, kCentre, kCentre)) << c.power;
    // With power 10 the radius is 12, so pixels 111 and 89 are cleared while 112 and 88 still
    // stand.
    EXPECT_FALSE(solid(source, plane, kCentre + r - 1, kCentre)) << c.power;
    EXPECT_TRUE(solid(source, plane, kCentre + r, kCentre)) << c.power;
    EXPECT_FALSE(solid(source, plane, kCentre - (r - 1), kCentre)) << c.power;
    EXPECT_TRUE(solid(source, plane, kCentre - r, kCentre)) << c.power;
    EXPECT_FALSE(solid(source, plane, kCentre, kCentre - (r - 1))) << c.power;
    EXPECT_TRUE(solid(source, plane, kCentre, kCentre - r)) << c.power;
    EXPECT_TRUE(solid(source, plane, kCentre, kCentre + r)) << c.power;
  }
}

TEST(StageBlastPlanes, NegativePositionsUseArithmeticShifts) {
  const TerrainSource source = filled_source(64, 64);
  std::vector<std::uint8_t> plane(source.plane().begin(), source.plane().end());
  BlastPlanes planes;
  planes.collision = plane;
  // -0.5 pixels is pixel -1: the disc of radius 6 around (-1, -1) reaches columns and rows 0 ..= 4.
  ASSERT_TRUE(stage_blast_planes(planes, source, -0x8000, -0x8000, 0));
  EXPECT_FALSE(solid(source, plane, 4, 0));
  // Separates the shift from a division that rounds toward zero: that would put the centre at
  // pixel 0 and clear column 5 too.
  EXPECT_TRUE(solid(source, plane, 5, 0));
  EXPECT_FALSE(solid(source, plane, 0, 4));
  EXPECT_TRUE(solid(source, plane, 0, 5));
}

TEST(StageBlastPlanes, CollisionOnlyRefusesTheStrongBlastAndWrongLengths) {
  const TerrainSource source = filled_source(64, 64);
  std::vector<std::uint8_t> plane(source.plane().begin(), source.plane().end());
  BlastPlanes planes;
  planes.collision = plane;
  // A strong blast also needs the material and indexed planes, which are not set here, so it is
  // refused before the collision plane is written.
  const auto strong = stage_blast_planes(planes, source, fx(32), fx(32), 75);
  ASSERT_FALSE(strong);
  EXPECT_EQ(strong.error().message(), "Blast terrain staging failed: AdditionalComposition");
  EXPECT_TRUE(std::ranges::equal(plane, source.plane()));

  // A 64 × 64 plane takes 8 bytes a row, 512 in all; this one is a single byte short.
  std::vector<std::uint8_t> short_plane(plane.size() - 1, 0xFF);
  planes.collision = short_plane;
  const auto wrong = stage_blast_planes(planes, source, fx(32), fx(32), 10);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(),
            "Blast collision staging failed: WrongStorageLength { expected: 512, actual: 511 }");
  EXPECT_TRUE(std::ranges::all_of(short_plane, [](std::uint8_t b) { return b == 0xFF; }));
}

// The planes of a 64 × 64 match with its cluster terrain: collision and material fully solid, the
// indexed plane all colour 3, the soil tile numbered by column.
struct ThreePlanes {
  // Members are initialised in the order they are declared: collision and material_layout read
  // source, and material copies collision, so these must stay in this order.
  TerrainSource source = filled_source(64, 64);
  std::vector<std::uint8_t> collision =
      std::vector<std::uint8_t>(source.plane().begin(), source.plane().end());
  std::vector<std::uint8_t> material = collision;
  terrain::PlaneLayout material_layout = source.layout();
  std::vector<std::uint8_t> indexed = std::vector<std::uint8_t>(64 * 64, 3);
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kSoilTileBytes, 0);

  ThreePlanes() {
    // Neighbouring texels differ, so a tile sampled at a shifted column would alter the indexed
    // plane.
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i % 256);
  }

  // The spans point into this object's vectors. The object must outlive the result, and the
  // vectors must not be resized while it is in use.
  BlastPlanes planes() {
    BlastPlanes p;
    p.collision = collision;
    p.material = LaidOutPlane{material, material_layout};
    p.indexed = indexed;
    // One byte per pixel, so a row is as long as the terrain is wide.
    p.indexed_stride = 64;
    p.backdrop_texture = texture;
    p.rim_colour = 9;
    return p;
  }
};

TEST(StageBlastPlanes, ThreePlanesMatchTheSimulationCrater) {
  // Two powers below the strong-blast limit of 75, the limit itself and one above it.
  for (const std::int32_t power : {10, 60, 75, 100}) {
    ThreePlanes staged;
    BlastPlanes planes = staged.planes();
    ASSERT_TRUE(stage_blast_planes(planes, staged.source, fx(32), fx(30), power)) << power;

    // A second fixture with the same starting contents, so any difference afterwards comes from
    // the staging path.
    ThreePlanes direct;
    sim::BlastPlanes blast{
        sim::WritableBitPlane::over(direct.source.layout(), direct.collision),
        sim::WritableBitPlane::over(direct.material_layout, direct.material),
        sim::ColourPlane{direct.indexed.data(), direct.indexed.size(), 0, 0, 64, 64, 64},
        std::span<const std::uint8_t, sim::kBackdropTextureBytes>(direct.texture.data(),
                                                                  sim::kBackdropTextureBytes),
        9,
    };
    (void)sim::procedural_crater(blast, fx(32), fx(30), power);
    EXPECT_EQ(staged.collision, direct.collision) << power;
    EXPECT_EQ(staged.material, direct.material) << power;
    EXPECT_EQ(staged.indexed, direct.indexed) << power;
    EXPECT_FALSE(solid(staged.source, staged.collision, 32, 30)) << power;
    // A weak blast clears the terrain but leaves the material at its centre standing; from 75 on
    // the hole goes through both.
    EXPECT_EQ(solid(staged.source, staged.material, 32, 30), power < 75) << power;
  }
}

TEST(StageBlastPlanes, ThreePlaneRefusalsLeaveEveryPlaneUnchanged) {
  struct Case {
    const char* name;
    void (*spoil)(ThreePlanes&, BlastPlanes&);
    const char* message;
  };
  // Each case spoils one property of an otherwise valid set, so the message shows which check
  // refused it. A stride of 63 is less than the width of 64. A stride of 2^62 is wide enough, but
  // times 64 rows it gives 2^68, which does not fit in 64 bits and is reported as a length error.
  const Case cases[] = {
      {"material length",
       [](ThreePlanes& t, BlastPlanes& p) { p.material->bytes = std::span(t.material).first(511); },
       "Blast material staging failed: WrongStorageLength { expected: 512, actual: 511 }"},
      {"material clip", [](ThreePlanes&, BlastPlanes& p) { p.material->layout.clip_x1 = 63; },
       "Blast terrain planes are unavailable: DifferentPlanes"},
      {"material size",
       [](ThreePlanes& t, BlastPlanes& p) {
         // The 256 bytes are exactly right for a 64 × 32 layout, so the length check passes and
         // the refusal comes from comparing the two layouts.
         p.material->layout = *terrain::monochrome_plane_layout(64, 32);
         p.material->bytes = std::span(t.material).first(256);
       },
       "Blast terrain planes are unavailable: DifferentPlanes"},
      {"indexed stride", [](ThreePlanes&, BlastPlanes& p) { p.indexed_stride = 63; },
       "Blast terrain planes are unavailable: IndexedStride"},
      {"indexed length",
       [](ThreePlanes& t, BlastPlanes& p) { p.indexed = std::span(t.indexed).first(64 * 63); },
       "Blast terrain planes are unavailable: IndexedLength"},
      {"indexed overflow", [](ThreePlanes&, BlastPlanes& p) { p.indexed_stride = std::uint64_t{1} << 62; },
       "Blast terrain planes are unavailable: IndexedLength"},
      {"texture",
       [](ThreePlanes& t, BlastPlanes& p) { p.backdrop_texture = std::span(t.texture).first(100); },
       "Blast terrain planes are unavailable: BackdropTexture"},
      {"collision length",
       [](ThreePlanes& t, BlastPlanes& p) { p.collision = std::span(t.collision).first(500); },
       "Blast collision staging failed: WrongStorageLength { expected: 512, actual: 500 }"},
  };
  for (const Case& c : cases) {
    ThreePlanes t;
    BlastPlanes planes = t.planes();
    c.spoil(t, planes);
    // Power 100 is a strong blast, so the material, indexed plane and soil tile are all needed.
    const auto refused = stage_blast_planes(planes, t.source, fx(32), fx(32), 100);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().message(), c.message) << c.name;
    // Compared with the full vectors rather than the shortened spans, so a write past a span's end
    // but within its vector would show as well.
    const ThreePlanes untouched;
    EXPECT_EQ(t.collision, untouched.collision) << c.name;
    EXPECT_EQ(t.material, untouched.material) << c.name;
    EXPECT_EQ(t.indexed, untouched.indexed) << c.name;
  }
}

// Data pointers are compared, not contents: the planes must be views into the checkpoint, so that
// staging a blast changes the checkpoint itself and not a copy.
TEST(BlastPlanesOf, TakesTheStagedCopysPlanesTextureAndRimColour) {
  const TerrainSource source = filled_source(64, 8);
  TerrainCheckpoint plain = checkpoint_terrain(source);
  // Without a staged source there is only a collision plane, which limits the checkpoint to weaker
  // blasts.
  const BlastPlanes collision_only = blast_planes_of(plain);
  EXPECT_EQ(collision_only.collision.data(), plain.plane.data());
  EXPECT_FALSE(collision_only.material);
  EXPECT_TRUE(collision_only.indexed.empty());

  TerrainCheckpoint cluster = checkpoint_terrain(source);
  cluster.staged = std::make_unique<TerrainSource>(filled_source(64, 8));
  // One index per pixel, 64 × 8 = 512 bytes, while the bit plane of the same size takes 64.
  cluster.staged->second_plane.assign(64 * 8, 2);
  cluster.staged->resources = std::make_shared<const TerrainResources>(
      TerrainResources{std::vector<std::uint8_t>(kSoilTileBytes, 4), 11});
  cluster.staged->flag = 11;
  const BlastPlanes planes = blast_planes_of(cluster);
  EXPECT_EQ(planes.collision.data(), cluster.plane.data());
  ASSERT_TRUE(planes.material);
  EXPECT_EQ(planes.material->bytes.data(), cluster.staged->plane().data());
  EXPECT_EQ(planes.material->layout, cluster.staged->layout());
  EXPECT_EQ(planes.indexed.data(), cluster.staged->second_plane.data());
  // The indexed plane stores no stride of its own; the value expected here is the terrain's width.
  EXPECT_EQ(planes.indexed_stride, 64u);
  EXPECT_EQ(planes.backdrop_texture.data(), cluster.staged->resources->soil.data());
  EXPECT_EQ(planes.rim_colour, 11);
}

}  // namespace
}  // namespace zk::terrain_source
