// The terrain build pipeline on the fixture theme: request checks, the build kinds, the three builds
// behaving alike, cancellation at every poll, refused themes and chooser previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "terrain_pipeline_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_pipeline.h"

namespace zk::terrain {
namespace {

using fixtures::kBrokenTheme;
using fixtures::kTheme;
using fixtures::TerrainPipeline;

// Two faults in one request fix the order of the checks: the percentage sentence wins over the bad
// theme path.
TEST_F(TerrainPipeline, PercentagesAreCheckedBeforeNames) {
  TerrainBuildRequest r = request(0);
  r.object_amount = 101;
  r.theme = "../outside";
  EXPECT_EQ(build_terrain(*store_, r).error().message(),
            "Terrain amount and roughness must be between 0 and 100.");
  // Kind 2 needs no theme, yet its roughness is held to the same range.
  r = request(2);
  r.roughness_long = 200;
  EXPECT_EQ(build_terrain(*store_, r).error().message(),
            "Terrain amount and roughness must be between 0 and 100.");
}

// A drawing is demanded for kind 1 and refused for kind 0. The wrong height, the missing drawing
// and the unwanted drawing all give the same sentence.
TEST_F(TerrainPipeline, DrawingMustMatchTheKind) {
  constexpr std::string_view kGrafitti = "Grafitti requires a 1920 × 696 monochrome drawing.";
  TerrainBuildRequest r = request(1);
  // One row short of 696, with storage that matches its own height, so the size is the only fault.
  r.drawing = drawing(695);
  EXPECT_EQ(build_terrain(*store_, r).error().message(), kGrafitti);
  r.drawing = nullptr;
  EXPECT_EQ(build_terrain(*store_, r).error().message(), kGrafitti);
  r = request(0);
  r.drawing = drawing();
  EXPECT_EQ(build_terrain(*store_, r).error().message(), kGrafitti);
}

TEST_F(TerrainPipeline, NamesAreChecked) {
  TerrainBuildRequest r = request(2);
  r.water = "../outside";
  const auto refused = check_landscape_resource_names(r);
  ASSERT_FALSE(refused.has_value());
  // The build passes on the sentence of the name check unchanged, and it does so even for a kind
  // that loads no theme.
  EXPECT_EQ(build_terrain(*store_, r).error().message(), refused.error().message());
}

TEST_F(TerrainPipeline, CompleteLandscapeIsReproducibleAndReadable) {
  auto first = build_terrain(*store_, request(0));
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto second = build_terrain(*store_, request(0));
  ASSERT_TRUE(second.has_value());
  // The encoded file is held through a pointer, so it is dereferenced to compare the bytes and not
  // the addresses.
  EXPECT_EQ(*first->encoded, *second->encoded);
  EXPECT_EQ(first->identity, second->identity);
  EXPECT_EQ(first->request_tag, 0xABCDEFu);

  const GeneratedTerrain& terrain = *first->terrain;
  ASSERT_TRUE(terrain.colour_plane.has_value());
  EXPECT_GE(terrain.starting_positions.size(), 18u);
  EXPECT_LE(terrain.starting_positions.size(), 32u);
  EXPECT_FALSE(terrain.palette.empty());
  // 30 bytes per row and 87 rows give one bit for each of the 240 × 87 cells, and a newly
  // generated landscape has none of them set.
  EXPECT_EQ(terrain.cell_bitmap.bytes, std::vector<std::uint8_t>(30u * 87u, 0));
  EXPECT_FALSE(terrain.control_points.empty());

  // Reading the encoded bytes back checks the counts and the top border as a later reader of the
  // file finds them.
  auto landscape = formats::read_lnd_exact(*first->encoded);
  ASSERT_TRUE(landscape.has_value()) << landscape.error().debug_string();
  EXPECT_EQ(landscape->record_count_a, terrain.starting_positions.size());
  EXPECT_EQ(landscape->record_count_b, 0u);
  EXPECT_EQ(landscape->roof_word, terrain.top_border);
  ASSERT_TRUE(first->resource.image.has_value());
  EXPECT_EQ(first->resource.image->width, 1920u);

  // Another decoration seed moves objects and positions but keeps the shape.
  TerrainBuildRequest other = request(0);
  // The fixture's request uses 77, and nothing else differs, so an equal shape plane shows that
  // this seed does not reach the shape.
  other.decoration_seed = 78;
  auto moved = build_terrain(*store_, other);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->terrain->shape_plane, terrain.shape_plane);
  EXPECT_NE(moved->identity, first->identity);
}

// The same request goes through three entry points: with a token, without one, and with a reader
// that serves the archive from memory. All must give the same identity, and a token that was never
// triggered must end without a message.
TEST_F(TerrainPipeline, ThreeBuildsAgree) {
  TerrainCancelToken token;
  auto cancellable = build_terrain(*store_, request(0), token);
  auto plain = build_terrain(*store_, request(0));
  auto from_reader = build_terrain(reader(), request(0));
  ASSERT_TRUE(cancellable.has_value()) << cancellable.error().message();
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(from_reader.has_value()) << from_reader.error().message();
  EXPECT_EQ(cancellable->identity, plain->identity);
  EXPECT_EQ(from_reader->identity, plain->identity);
  EXPECT_EQ(*from_reader->encoded, *plain->encoded);
  EXPECT_FALSE(token.message.has_value());
}

TEST_F(TerrainPipeline, PrecisionIsAlwaysDoubleWidth) {
  TerrainBuildRequest r = request(2);
  r.precision_bits = 12;
  auto narrow = build_terrain(*store_, r);
  auto standard = build_terrain(*store_, request(2));
  ASSERT_TRUE(narrow.has_value());
  ASSERT_TRUE(standard.has_value());
  // The request kept with the result holds the precision in use, the 53 significant bits of a
  // double, and not the 12 that were asked for. The asked value therefore cannot split equal
  // landscapes into two identities.
  EXPECT_EQ(narrow->request.precision_bits, 53u);
  EXPECT_EQ(narrow->identity, standard->identity);
}

TEST_F(TerrainPipeline, DrawingKindUsesTheDrawing) {
  TerrainBuildRequest r = request(1);
  r.drawing = drawing();
  r.top_border = 1;
  auto built = build_terrain(*store_, r);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  const GeneratedTerrain& terrain = *built->terrain;
  // The drawing becomes the shape plane bit for bit. With no outline to generate, the outline seed
  // and the shape parameters are fixed values and there are no control points.
  EXPECT_EQ(terrain.shape_plane, *r.drawing);
  EXPECT_EQ(terrain.outline_seed, kDrawingOutlineSeed);
  EXPECT_EQ(terrain.shape_parameters, drawing_shape_parameters());
  EXPECT_TRUE(terrain.control_points.empty());
  EXPECT_EQ(terrain.top_border, 1u);
  EXPECT_TRUE(formats::read_lnd_exact(*built->encoded).has_value());
}

TEST_F(TerrainPipeline, ShapeKindsNeedNoTheme) {
  for (const std::uint32_t kind : {2u, 3u, 4u, 9u}) {
    TerrainBuildRequest r = request(kind);
    // The name is well formed but no such folder exists, so the build can succeed only if these
    // kinds leave the theme unread.
    r.theme = "Data/Level/DoesNotExist";
    auto built = build_terrain(*store_, r);
    ASSERT_TRUE(built.has_value()) << kind << ": " << built.error().message();
    const GeneratedTerrain& terrain = *built->terrain;
    EXPECT_FALSE(terrain.colour_plane.has_value());
    EXPECT_TRUE(terrain.palette.empty());
    EXPECT_TRUE(terrain.starting_positions.empty());
    // No object is drawn for these kinds, so the random state is still the seed it started from.
    EXPECT_EQ(terrain.random_after_objects, terrain.outline_seed);
    EXPECT_EQ(terrain.kind, kind);
    auto image = formats::read_img_exact(*built->encoded);
    ASSERT_TRUE(image.has_value());
    EXPECT_FALSE(image->eight_bits);
    // Kind 4 is a twelfth of the landscape on each side: 1920 / 12 = 160 and 696 / 12 = 58.
    const std::uint16_t width = kind == 4 ? 160 : 1920;
    const std::uint16_t height = kind == 4 ? 58 : 696;
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_EQ(terrain.terrain_plane, terrain.second_plane);
    if (kind == 4) {
      EXPECT_EQ(built->resource.description, chooser_preview_text(160, 58));
      ASSERT_TRUE(built->resource.image.has_value());
      EXPECT_EQ(built->resource.image->rgba.size(), 160u * 58u * 4u);
    }
  }
  // Kinds 2 and 3 build the same plane and differ in the recorded kind.
  auto two = build_terrain(*store_, request(2));
  auto three = build_terrain(*store_, request(3));
  ASSERT_TRUE(two && three);
  EXPECT_EQ(*two->encoded, *three->encoded);
  // Equal files with different identities show that the identity covers the kind of the request
  // and not just the encoded bytes.
  EXPECT_NE(two->identity, three->identity);
}

TEST_F(TerrainPipeline, BrokenThemeIsRefusedBeforeAnyStage) {
  TerrainBuildRequest r = request(0);
  r.theme = std::string(kBrokenTheme);
  // The expected sentence is taken from loading the theme directly, so the build is held to
  // passing it on word for word.
  const auto expected = load_pipeline_theme(*store_, kBrokenTheme);
  ASSERT_FALSE(expected.has_value());
  TerrainCancelToken token;
  auto built = build_terrain(*store_, r, token);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), expected.error().message());
  // A refused theme is not a generation failure: none of the stage texts appear.
  for (std::uint8_t code = 0; code <= 8; ++code) {
    EXPECT_NE(built.error().message(), terrain_gen_error_text(static_cast<TerrainGenError>(code)));
  }
  r.theme = "Data/Level/Missing";
  EXPECT_FALSE(build_terrain(*store_, r).has_value());
}

// Every poll of a build is a point where cancellation can land; each must end the build with the
// cancellation sentence and no result.
void expect_cancel_at_every_poll_sample(const assets::AssetStore& store, const TerrainBuildRequest& r) {
  // A first run without a stop point counts the polls of a complete build. The runs below rely on
  // the same request polling in the same order again.
  TerrainCancelToken counting;
  ASSERT_TRUE(build_terrain(store, r, counting).has_value());
  const std::uint64_t polls = counting.polls;
  // The count is unsigned, so this bound also keeps polls - 6 from wrapping round below zero.
  ASSERT_GT(polls, 10u);
  std::vector<std::uint64_t> points;
  // The sample takes the first 40 polls, the last six and the tenths between. With 100 polls that
  // is 0 to 39, 94 to 99 and 10, 20 up to 90; 10, 20 and 30 occur twice, which leaves 52 points.
  for (std::uint64_t p = 0; p < std::min<std::uint64_t>(polls, 40); ++p) points.push_back(p);
  for (std::uint64_t p = polls - 6; p < polls; ++p) points.push_back(p);
  for (std::uint64_t step = 1; step <= 9; ++step) points.push_back(polls * step / 10);
  std::sort(points.begin(), points.end());
  // std::unique drops only equal neighbours, so the list has to be sorted before it.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (const std::uint64_t point : points) {
    TerrainCancelToken token;
    // Polls are numbered from 0, so polls - 1 is the last point that can still stop the build.
    token.stop_at_poll = point;
    auto built = build_terrain(store, r, token);
    // A failed ASSERT returns from this helper only; the calling test would go on with whatever
    // follows the call.
    ASSERT_FALSE(built.has_value()) << "poll " << point << " of " << polls;
    EXPECT_EQ(built.error().message(), "Loading cancelled. Previous resources retained.") << "poll " << point;
  }
}

TEST_F(TerrainPipeline, CancelAtCheckpointsOfCompleteBuild) {
  expect_cancel_at_every_poll_sample(*store_, request(0));
}

TEST_F(TerrainPipeline, CancelAtCheckpointsOfDrawingBuild) {
  // Kind 1 is refused without its drawing, and then even the counting run would fail.
  TerrainBuildRequest drawn = request(1);
  drawn.drawing = drawing();
  expect_cancel_at_every_poll_sample(*store_, drawn);
}

TEST_F(TerrainPipeline, CancelAtCheckpointsOfThumbnailBuild) {
  expect_cancel_at_every_poll_sample(*store_, request(4));
}

TEST_F(TerrainPipeline, FlagSetBeforeTheBuild) {
  TerrainCancelToken token;
  token.request_cancel();
  auto built = build_terrain(*store_, request(2), token);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), "Loading cancelled. Previous resources retained.");
}

TEST(TerrainChooserPreview, PaintsAndLabels) {
  OneBitPlane image{std::vector<std::uint8_t>(20u * 58u, 0), 160, 58};
  // Bit 0 of byte 0 is the top left pixel, so exactly one pixel is soil and all the others are
  // sky.
  image.bytes[0] = 0x01;
  auto preview = chooser_preview_from_mono(image);
  ASSERT_TRUE(preview.has_value()) << preview.error().message();
  EXPECT_EQ(preview->description,
            "Terrain chooser: 160 × 58; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
  ASSERT_TRUE(preview->image.has_value());
  const std::vector<std::uint8_t>& rgba = preview->image->rgba;
  ASSERT_EQ(rgba.size(), 160u * 58u * 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4),
            (std::vector<std::uint8_t>{0x66, 0x3C, 0x00, 0xFF}));
  // Byte 1 of a pixel is green, which separates the two colours: 0xA0 in the sky, 0x3C in the
  // soil.
  for (std::size_t x = 1; x < 160; ++x) EXPECT_EQ(rgba[x * 4 + 1], 0xA0) << x;
  EXPECT_EQ(rgba[(57u * 160u + 3u) * 4u + 2], 0xFF);
}

TEST(TerrainChooserPreview, Bounds) {
  constexpr std::string_view kTooLarge = "Terrain chooser image exceeds the bounded preview dimensions.";
  // 4097 pixels fill 513 bytes, so the storage is right and the refusal is about the dimensions
  // alone. The same holds for the 256 × 1025 bytes of the next plane.
  OneBitPlane wide{std::vector<std::uint8_t>(513, 0), 4097, 1};
  EXPECT_EQ(chooser_preview_from_mono(wide).error().message(), kTooLarge);
  OneBitPlane big{std::vector<std::uint8_t>(256u * 1025u, 0), 2048, 1025};
  EXPECT_EQ(chooser_preview_from_mono(big).error().message(), kTooLarge);
  OneBitPlane full{std::vector<std::uint8_t>(240u * 696u, 0), 1920, 696};
  EXPECT_TRUE(chooser_preview_from_mono(full).has_value());
  // 16 × 6 pixels need 2 bytes in each of 6 rows, 12 in all, and only 10 are there.
  OneBitPlane short_rows{std::vector<std::uint8_t>(10, 0), 16, 6};
  EXPECT_EQ(chooser_preview_from_mono(short_rows).error().message(),
            "Terrain mono image has invalid dimensions or rows.");
  OneBitPlane empty{{}, 0, 0};
  EXPECT_EQ(render_chooser_preview(empty, nullptr).error().message(),
            "Terrain mono image has invalid dimensions or rows.");
}

TEST(TerrainChooserPreview, CancelBeforeARow) {
  OneBitPlane image{std::vector<std::uint8_t>(20u * 58u, 0xFF), 160, 58};
  // One poll before the start, after encoding, after opening and before each of the 58 rows.
  for (std::uint64_t point = 0; point < 61; point += 6) {
    TerrainCancelToken token;
    // Three polls come before the rows, so poll 6 falls before row 3 and the last one tried, 60,
    // before row 57, the final row.
    token.stop_at_poll = point;
    auto preview = chooser_preview_from_mono_cancellable(image, token);
    ASSERT_FALSE(preview.has_value()) << point;
    EXPECT_EQ(preview.error().message(), "Loading cancelled. Previous resources retained.");
  }
}

}  // namespace
}  // namespace zk::terrain
