// The terrain build pipeline on the fixture theme: request checks, the build kinds, the three builds
// behaving alike, cancellation at every poll, refused themes, chooser previews and the committed
// identities of a few fixed requests.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain {
namespace {

constexpr std::string_view kTheme = "Data/Level/Fixture";
constexpr std::string_view kBrokenTheme = "Data/Level/Broken";

class TerrainPipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testkit::GameFolder();
    testkit::fixture_theme().write_theme_folder(*folder_, kTheme);
    folder_->add_file(std::string(kBrokenTheme) + "/Level.dir", std::string_view("not an archive"));
    auto store = assets::build_asset_index(folder_->root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    store_ = new assets::AssetStore(std::move(*store));
  }
  static void TearDownTestSuite() {
    delete store_;
    delete folder_;
    store_ = nullptr;
    folder_ = nullptr;
  }

  static TerrainBuildRequest request(std::uint32_t kind, std::uint32_t shape_seed = 0x0001E240) {
    TerrainBuildRequest r;
    r.theme = std::string(kTheme);
    r.water = "Data/Water/Blue";
    r.kind = kind;
    r.shape_seed = shape_seed;
    r.decoration_seed = 77;
    r.roughness_short = 50;
    r.roughness_long = 30;
    r.object_amount = 60;
    r.request_tag = 0xABCDEF;
    return r;
  }

  static std::shared_ptr<const OneBitPlane> drawing(std::uint16_t height = 696) {
    OneBitPlane plane{std::vector<std::uint8_t>(240u * height, 0), 1920, height};
    // Land below a sloping line, with a floating island.
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < 1920; ++x) {
        const bool land = y > 420 + x / 12 || (y > 200 && y < 260 && x > 700 && x < 1100);
        if (land) plane.bytes[y * 240 + x / 8] |= static_cast<std::uint8_t>(1u << (x & 7));
      }
    }
    return std::make_shared<const OneBitPlane>(std::move(plane));
  }

  static ThemeArchiveReader reader() {
    return [](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
      if (path == std::string(kTheme) + "/Level.dir") return testkit::fixture_theme_archive();
      return std::unexpected(assets::AssetError::missing(std::string(path)));
    };
  }

  static inline testkit::GameFolder* folder_ = nullptr;
  static inline assets::AssetStore* store_ = nullptr;
};

std::string hex(const GeneratedTerrainIdentity& identity) {
  std::string out;
  for (const std::uint8_t byte : identity) out += fmt::format("{:02x}", byte);
  return out;
}

TEST_F(TerrainPipeline, PercentagesAreCheckedBeforeNames) {
  TerrainBuildRequest r = request(0);
  r.object_amount = 101;
  r.theme = "../outside";
  EXPECT_EQ(build_terrain(*store_, r).error(), "Terrain amount and roughness must be between 0 and 100.");
  r = request(2);
  r.roughness_long = 200;
  EXPECT_EQ(build_terrain(*store_, r).error(), "Terrain amount and roughness must be between 0 and 100.");
}

TEST_F(TerrainPipeline, DrawingMustMatchTheKind) {
  constexpr std::string_view kGrafitti = "Grafitti requires a 1920 × 696 monochrome drawing.";
  TerrainBuildRequest r = request(1);
  r.drawing = drawing(695);
  EXPECT_EQ(build_terrain(*store_, r).error(), kGrafitti);
  r.drawing = nullptr;
  EXPECT_EQ(build_terrain(*store_, r).error(), kGrafitti);
  r = request(0);
  r.drawing = drawing();
  EXPECT_EQ(build_terrain(*store_, r).error(), kGrafitti);
}

TEST_F(TerrainPipeline, NamesAreChecked) {
  TerrainBuildRequest r = request(2);
  r.water = "../outside";
  const auto refused = check_landscape_resource_names(r);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(build_terrain(*store_, r).error(), refused.error());
}

TEST_F(TerrainPipeline, CompleteLandscapeIsReproducibleAndReadable) {
  auto first = build_terrain(*store_, request(0));
  ASSERT_TRUE(first.has_value()) << first.error();
  auto second = build_terrain(*store_, request(0));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first->encoded, *second->encoded);
  EXPECT_EQ(first->identity, second->identity);
  EXPECT_EQ(first->request_tag, 0xABCDEFu);

  const GeneratedTerrain& terrain = *first->terrain;
  ASSERT_TRUE(terrain.colour_plane.has_value());
  EXPECT_GE(terrain.starting_positions.size(), 18u);
  EXPECT_LE(terrain.starting_positions.size(), 32u);
  EXPECT_FALSE(terrain.palette.empty());
  EXPECT_EQ(terrain.cell_bitmap.bytes, std::vector<std::uint8_t>(30u * 87u, 0));
  EXPECT_FALSE(terrain.control_points.empty());

  auto landscape = formats::read_lnd_exact(*first->encoded);
  ASSERT_TRUE(landscape.has_value()) << landscape.error().debug_string();
  EXPECT_EQ(landscape->record_count_a, terrain.starting_positions.size());
  EXPECT_EQ(landscape->record_count_b, 0u);
  EXPECT_EQ(landscape->roof_word, terrain.top_border);
  ASSERT_TRUE(first->resource.image.has_value());
  EXPECT_EQ(first->resource.image->width, 1920u);

  // Another decoration seed moves objects and positions but keeps the shape.
  TerrainBuildRequest other = request(0);
  other.decoration_seed = 78;
  auto moved = build_terrain(*store_, other);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->terrain->shape_plane, terrain.shape_plane);
  EXPECT_NE(moved->identity, first->identity);
}

TEST_F(TerrainPipeline, ThreeBuildsAgree) {
  TerrainCancelToken token;
  auto cancellable = build_terrain(*store_, request(0), token);
  auto plain = build_terrain(*store_, request(0));
  auto from_reader = build_terrain(reader(), request(0));
  ASSERT_TRUE(cancellable.has_value()) << cancellable.error();
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(from_reader.has_value()) << from_reader.error();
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
  EXPECT_EQ(narrow->request.precision_bits, 53u);
  EXPECT_EQ(narrow->identity, standard->identity);
}

TEST_F(TerrainPipeline, DrawingKindUsesTheDrawing) {
  TerrainBuildRequest r = request(1);
  r.drawing = drawing();
  r.top_border = 1;
  auto built = build_terrain(*store_, r);
  ASSERT_TRUE(built.has_value()) << built.error();
  const GeneratedTerrain& terrain = *built->terrain;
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
    r.theme = "Data/Level/DoesNotExist";
    auto built = build_terrain(*store_, r);
    ASSERT_TRUE(built.has_value()) << kind << ": " << built.error();
    const GeneratedTerrain& terrain = *built->terrain;
    EXPECT_FALSE(terrain.colour_plane.has_value());
    EXPECT_TRUE(terrain.palette.empty());
    EXPECT_TRUE(terrain.starting_positions.empty());
    EXPECT_EQ(terrain.random_after_objects, terrain.outline_seed);
    EXPECT_EQ(terrain.kind, kind);
    auto image = formats::read_img_exact(*built->encoded);
    ASSERT_TRUE(image.has_value());
    EXPECT_FALSE(image->eight_bits);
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
  EXPECT_NE(two->identity, three->identity);
}

TEST_F(TerrainPipeline, BrokenThemeIsRefusedBeforeAnyStage) {
  TerrainBuildRequest r = request(0);
  r.theme = std::string(kBrokenTheme);
  const auto expected = load_pipeline_theme(*store_, kBrokenTheme);
  ASSERT_FALSE(expected.has_value());
  TerrainCancelToken token;
  auto built = build_terrain(*store_, r, token);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), expected.error());
  // A refused theme is not a generation failure: none of the stage texts appear.
  for (std::uint8_t code = 0; code <= 8; ++code) {
    EXPECT_NE(built.error(), terrain_gen_error_text(static_cast<TerrainGenError>(code)));
  }
  r.theme = "Data/Level/Missing";
  EXPECT_FALSE(build_terrain(*store_, r).has_value());
}

// Every poll of a build is a point where cancellation can land; each must end the build with the
// cancellation sentence and no result.
void expect_cancel_at_every_poll_sample(const assets::AssetStore& store, const TerrainBuildRequest& r) {
  TerrainCancelToken counting;
  ASSERT_TRUE(build_terrain(store, r, counting).has_value());
  const std::uint64_t polls = counting.polls;
  ASSERT_GT(polls, 10u);
  std::vector<std::uint64_t> points;
  for (std::uint64_t p = 0; p < std::min<std::uint64_t>(polls, 40); ++p) points.push_back(p);
  for (std::uint64_t p = polls - 6; p < polls; ++p) points.push_back(p);
  for (std::uint64_t step = 1; step <= 9; ++step) points.push_back(polls * step / 10);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (const std::uint64_t point : points) {
    TerrainCancelToken token;
    token.stop_at_poll = point;
    auto built = build_terrain(store, r, token);
    ASSERT_FALSE(built.has_value()) << "poll " << point << " of " << polls;
    EXPECT_EQ(built.error(), "Loading cancelled. Previous resources retained.") << "poll " << point;
  }
}

TEST_F(TerrainPipeline, CancelAtCheckpointsOfCompleteBuild) {
  expect_cancel_at_every_poll_sample(*store_, request(0));
}

TEST_F(TerrainPipeline, CancelAtCheckpointsOfDrawingBuild) {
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
  EXPECT_EQ(built.error(), "Loading cancelled. Previous resources retained.");
}

TEST(TerrainChooserPreview, PaintsAndLabels) {
  OneBitPlane image{std::vector<std::uint8_t>(20u * 58u, 0), 160, 58};
  image.bytes[0] = 0x01;
  auto preview = chooser_preview_from_mono(image);
  ASSERT_TRUE(preview.has_value()) << preview.error();
  EXPECT_EQ(preview->description,
            "Terrain chooser: 160 × 58; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
  ASSERT_TRUE(preview->image.has_value());
  const std::vector<std::uint8_t>& rgba = preview->image->rgba;
  ASSERT_EQ(rgba.size(), 160u * 58u * 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4),
            (std::vector<std::uint8_t>{0x66, 0x3C, 0x00, 0xFF}));
  for (std::size_t x = 1; x < 160; ++x) EXPECT_EQ(rgba[x * 4 + 1], 0xA0) << x;
  EXPECT_EQ(rgba[(57u * 160u + 3u) * 4u + 2], 0xFF);
}

TEST(TerrainChooserPreview, Bounds) {
  constexpr std::string_view kTooLarge = "Terrain chooser image exceeds the bounded preview dimensions.";
  OneBitPlane wide{std::vector<std::uint8_t>(513, 0), 4097, 1};
  EXPECT_EQ(chooser_preview_from_mono(wide).error(), kTooLarge);
  OneBitPlane big{std::vector<std::uint8_t>(256u * 1025u, 0), 2048, 1025};
  EXPECT_EQ(chooser_preview_from_mono(big).error(), kTooLarge);
  OneBitPlane full{std::vector<std::uint8_t>(240u * 696u, 0), 1920, 696};
  EXPECT_TRUE(chooser_preview_from_mono(full).has_value());
  OneBitPlane short_rows{std::vector<std::uint8_t>(10, 0), 16, 6};
  EXPECT_EQ(chooser_preview_from_mono(short_rows).error(),
            "Terrain mono image has invalid dimensions or rows.");
  OneBitPlane empty{{}, 0, 0};
  EXPECT_EQ(render_chooser_preview(empty, nullptr).error(),
            "Terrain mono image has invalid dimensions or rows.");
}

TEST(TerrainChooserPreview, CancelBeforeARow) {
  OneBitPlane image{std::vector<std::uint8_t>(20u * 58u, 0xFF), 160, 58};
  // One poll before the start, after encoding, after opening and before each of the 58 rows.
  for (std::uint64_t point = 0; point < 61; point += 6) {
    TerrainCancelToken token;
    token.stop_at_poll = point;
    auto preview = chooser_preview_from_mono_cancellable(image, token);
    ASSERT_FALSE(preview.has_value()) << point;
    EXPECT_EQ(preview.error(), "Loading cancelled. Previous resources retained.");
  }
}

// Identities of fixed requests on the fixture theme, as the generator makes them now. A change here
// means every saved and shared landscape of these requests would change too.
TEST_F(TerrainPipeline, GoldenFixtureIdentities) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t shape_seed;
    std::uint8_t amount;
    std::string_view identity;
  };
  const Case cases[] = {
      {0, 0x0001E240, 60, "572774a73eb5cb8adea32ade88b153b6170d7b3b3e4537e271e3c037e89d6cf9"},
      {0, 0x2283EC55, 100, "bfa46c7d0dcd3c88d7cbf2f23753b1cf36214368e9112757df836f28e606bbab"},
      {1, 0, 40, "e365472265e7694601dca15237891b8240a55368666f82d32670f041a1a27cb5"},
      {2, 0x12345678, 0, "6c989fe4ebccef2f09ab70938f68c04013c921aab0330d8f59797049e0262451"},
      {4, 0x0001E240, 0, "a3a898e56ebc6397c42659f2325476bbbbba7b5c5878ce67556c22ad49252f4f"},
  };
  for (const Case& c : cases) {
    TerrainBuildRequest r = request(c.kind, c.shape_seed);
    r.object_amount = c.amount;
    if (c.kind == 1) r.drawing = drawing();
    auto built = build_terrain(*store_, r);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(hex(built->identity), c.identity) << "kind " << c.kind << " seed " << c.shape_seed;
  }
}

}  // namespace
}  // namespace zk::terrain
