// The theme environment of a match at each of its six detail levels, as a player sees it: a hotseat
// match prepared from the fixture game folder, whose theme and water archives carry a fuller scene
// written by our own writers (a sky gradient of twenty colours, a backdrop of hills, a wavy water
// layer, drifting leaves as debris and white clouds), is presented headless into a paint list with
// the theme artwork built from its scene resources, drawn by the renderer at 1280 x 720 under Xvfb
// and read back. The scene resources are loaded from the same folder with the scene palette of the
// real palette prefix, which the preparation's own resources do not carry. The camera looks at the
// whole world from a little farther away than zoom 1, so that the clouds above it and the water
// below it are in the picture. Each level's picture is written to the build's test-picture folder
// and compared with its committed picture in pelmora/tests/data; a few colours are also checked
// where each layer must show.
//
// Beside the pictures, headless: a theme with a missing or refused scene file still starts its
// match and shows the sentence naming the file, and a gradient the sky cannot take fails only the
// levels that show it.
//
// After a change of the painters, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the picture tests are
// skipped.
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atlas_test_support.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/team_bars.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/preparation/match_preparation.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/render/renderer.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/paint.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_theme_image_test {
namespace {

using pelmora_pictures::check_picture;
using pelmora_pictures::colour_at;
using pelmora_pictures::PictureTarget;
using Rgb = std::array<std::uint8_t, 3>;
using namespace view_assembly::test;  // the fuller theme and its colours

constexpr std::uint32_t kTdWidth = 1280;
constexpr std::uint32_t kTdHeight = 720;
constexpr std::uint32_t kTdLevels = 6;
// The view: the world's middle column at a zoom that shows from above the clouds down into the
// water. The engine's camera region ends 856 pixels down, so the 1152 world pixels the view is tall
// centre at 856 - 576 = 280.
constexpr double kTdZoom = 0.625;
constexpr double kTdCentreX = 960.0;
constexpr double kTdCentreY = 280.0;
constexpr std::int32_t kTdWorldPixel = 1 << 16;

// The folder's match resources with the scene palette that the real palette prefix builds.
std::expected<resources::MatchResources, base::TextError> td_load_resources(
    std::shared_ptr<const assets::AssetStore> store) {
  auto disk = std::make_shared<preparation_reads::StoreFileReader>(std::move(store));
  preparation_reads::PreparationReads reads(disk);
  resources::PreparationResourceReader reader(reads);
  presentation::test::PrefixParts parts;
  return resources::load_match_resources(
      reader,
      resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                      std::string(testkit::kMatchSpriteArchive)},
      std::nullopt, false, parts);
}

// Where a world point is drawn.
std::array<std::int32_t, 2> td_screen(double x, double y) {
  return {static_cast<std::int32_t>(std::floor((x - kTdCentreX) * kTdZoom + kTdWidth / 2.0)),
          static_cast<std::int32_t>(std::floor((y - kTdCentreY) * kTdZoom + kTdHeight / 2.0))};
}

// Whether one of `colours` is drawn within `reach` pixels of a screen point.
bool td_drawn_near(const std::vector<std::uint8_t>& pixels, std::array<std::int32_t, 2> at,
                   std::int32_t reach, std::span<const Rgb> colours) {
  for (std::int32_t dy = -reach; dy <= reach; ++dy) {
    for (std::int32_t dx = -reach; dx <= reach; ++dx) {
      const auto seen = colour_at(pixels, kTdWidth, kTdHeight, at[0] + dx, at[1] + dy);
      if (!seen) continue;
      for (const Rgb& colour : colours) {
        if (pelmora_pictures::colours_near(*seen, colour)) return true;
      }
    }
  }
  return false;
}

std::vector<Rgb> td_gradient_colours() {
  std::vector<Rgb> colours;
  for (std::size_t k = 0; k < kFullerGradientColours; ++k) colours.push_back(fuller_gradient_colour(k));
  return colours;
}

constexpr Rgb kTdEarth{140, 95, 50};

// The solid pixels of the flat landscape in earth colour, the rest clear.
std::vector<std::uint8_t> td_landscape_colours(const terrain_source::TerrainLayoutView& view) {
  std::vector<std::uint8_t> rgba(std::size_t{view.width} * view.height * 4, 0);
  for (std::uint32_t y = 0; y < view.height; ++y) {
    for (std::uint32_t x = 0; x < view.width; ++x) {
      const std::uint64_t at = y * view.plane.stride + x / 8;
      if (at >= view.plane.data_len || ((view.plane.data[at] >> (x % 8)) & 1U) == 0) continue;
      const std::size_t i = (std::size_t{y} * view.width + x) * 4;
      std::copy(kTdEarth.begin(), kTdEarth.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

// A match prepared from a game folder, with the theme artwork built from its scene (or its
// failure) and a headless match view of 1280 x 720 that the camera shows from a little farther away.
class ThemeMatchView {
 public:
  // Prepares the match; a failure is a test failure and leaves the view without a presentation.
  void start(const testkit::MatchDataFixture& data) {
    folder_ = std::make_unique<preparation::test::PreparationFolder>(data);
    auto prepared = preparation::prepare_local_match(preparation::test::hotseat_inputs(*folder_));
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    prepared_.emplace(*std::move(prepared));

    // The prepared match's scene as the view gets it: with the scene palette of the real prefix.
    auto loaded = td_load_resources(folder_->store);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    resources_.emplace(*std::move(loaded));
    ASSERT_NE(resources_->scene, nullptr);
    scene_ = resources_->scene.get();

    const engine::MatchEngine& match = engine();
    const terrain_source::TerrainLayoutView terrain = terrain_source::terrain_layout_view(match.terrain);
    colours_ = td_landscape_colours(terrain);
    presentation::MatchPresentationSources sources;
    // The atlas holds the prepared match's sprites, registered in the scene palette when there is one.
    sources.drowning_provider_prepared = prepared_->resources().drowning_animation.has_value();
    sources.atlas = presentation::atlas_sources_from(prepared_->resources());
    sources.frame_services = &frames_;
    sources.terrain.rgba = colours_;
    sources.terrain.width = terrain.width;
    sources.terrain.height = terrain.height;
    if (scene_->has_value() && (*scene_)->theme_palette.has_value()) {
      sources.atlas.palette =
          dynamic_cast<const presentation::PresentationPalette*>((*scene_)->theme_palette->get());
    }
    sources.scene = scene_;
    sources.theme.left_fixed = match.environment.controller.left_fixed;
    sources.theme.water_level = engine::current_water_level(match.environment);
    sources.theme.visual_detail = {1, kTdLevels - 1};
    auto built = presentation::build_match_presentation(sources);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    presentation_ = std::make_unique<presentation::MatchPresentation>(*std::move(built));
    presentation::CameraView camera =
        presentation::new_camera_view(terrain.width, terrain.height, kTdWidth, kTdHeight, 1.0);
    presentation::set_camera_zoom(camera, kTdZoom);
    presentation::focus_camera_on_point(camera, {kTdCentreX, kTdCentreY});
    presentation_->camera = camera;

    presentation::MatchViewSources view;
    view.scene = scene_;
    services_ = std::make_unique<presentation::MatchViewServices>(match, extras_, view);
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); },
                                                       ui::Vec2{float{kTdWidth}, float{kTdHeight}});
  }

  [[nodiscard]] bool started() const noexcept { return harness_ != nullptr; }
  [[nodiscard]] engine::MatchEngine& engine() { return prepared_->engine(); }
  [[nodiscard]] const preparation::PreparedLocalMatch& prepared() const { return *prepared_; }
  [[nodiscard]] const std::expected<resources::SceneResources, base::TextError>& scene() const {
    return *scene_;
  }
  [[nodiscard]] const presentation::ThemeArtwork& artwork() const {
    return *presentation_->theme_artwork.artwork;
  }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }

  // Presents one frame at a detail level; the frame's paint list.
  const ui::FrameOutput& present(std::uint32_t level) {
    presentation_->environment_detail = level;
    const ui::FrameOutput& output = harness_->frame();
    EXPECT_TRUE(result_.has_value() && result_->has_value())
        << (result_ && !result_->has_value() ? result_->error().message() : "no frame");
    return output;
  }

  // Whether the last frame drew the terrain: a quad of the terrain texture.
  [[nodiscard]] bool terrain_drawn() const {
    if (!presentation_->terrain_texture) return false;
    const ui::TextureId terrain = presentation_->terrain_texture->id();
    for (const ui::ClippedShape& shape : harness_->output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      if (mesh != nullptr && mesh->mesh->texture == terrain && !mesh->mesh->vertices.empty()) return true;
    }
    return false;
  }

 private:
  void page(ui::Ui& ui) {
    const presentation::MatchFrameEngine facts = presentation::match_frame_engine(engine());
    result_ = presentation::present_match_frame(*presentation_, ui, facts,
                                                engine::observe_match_status(engine()), true, *services_);
  }

  // In the order they depend on each other: the engine reads the prepared match's resources and
  // the view reads the engine.
  std::unique_ptr<preparation::test::PreparationFolder> folder_;
  std::optional<preparation::PreparedLocalMatch> prepared_;
  std::optional<resources::MatchResources> resources_;
  const std::expected<resources::SceneResources, base::TextError>* scene_ = nullptr;
  const frame_services::PreviewFrameServices frames_;
  std::vector<std::uint8_t> colours_;
  std::unique_ptr<presentation::MatchPresentation> presentation_;
  const presentation::WorldEntityExtras extras_;
  std::unique_ptr<presentation::MatchViewServices> services_;
  std::optional<std::expected<presentation::ChosenTarget, base::TextError>> result_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

// The fuller fixture's match view, drawn by the renderer under Xvfb.
class ThemeDetailImageTest : public pelmora_pictures::PictureTest {
 protected:
  ThemeDetailImageTest() : pelmora_pictures::PictureTest(kTdWidth, kTdHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    view_ = std::make_unique<ThemeMatchView>();
    view_->start(fuller_theme_data());
    ASSERT_TRUE(view_->started());
    ASSERT_TRUE(view_->scene().has_value()) << view_->scene().error().message();
    ASSERT_TRUE(view_->scene()->theme_palette.has_value()) << view_->scene()->theme_palette.error().message();
  }

  [[nodiscard]] engine::MatchEngine& engine() { return view_->engine(); }
  [[nodiscard]] const presentation::ThemeArtwork& artwork() const { return view_->artwork(); }

  // Presents the match view at a detail level into a paint list, draws it and reads it back.
  [[nodiscard]] std::vector<std::uint8_t> picture(std::uint32_t level) {
    const ui::FrameOutput& output = view_->present(level);
    return draw_output(output);
  }

  // The view goes before the renderer, while the display's context is still current.
  std::unique_ptr<ThemeMatchView> view_;
};

// The fuller fixture builds every layer of the artwork with palette identity.
TEST_F(ThemeDetailImageTest, EveryLayerOfTheFullerThemeIsBuilt) {
  const presentation::ThemeArtwork& art = artwork();
  ASSERT_TRUE(art.gradient.has_value()) << art.gradient.error().message();
  EXPECT_EQ(art.gradient->height, kFullerGradientRows);
  EXPECT_NE(art.gradient->palette_identity, nullptr);
  ASSERT_TRUE(art.debris.has_value()) << art.debris.error().message();
  EXPECT_EQ(art.debris->frames.size(), kFullerLeafFrames);
  ASSERT_TRUE(art.backdrop.has_value()) << art.backdrop.error().message();
  EXPECT_EQ(art.backdrop->frames.size(), 1u);
  ASSERT_TRUE(art.water_layer.has_value()) << art.water_layer.error().message();
  EXPECT_EQ(art.water_layer->frames.size(), kFullerWaveFrames);
  ASSERT_TRUE(art.clouds.clouds.has_value());
  EXPECT_EQ(art.clouds.clouds->size(), presentation::kCloudCount);
  EXPECT_FALSE(art.scene_detail.empty());
  EXPECT_EQ(view_->scene()->gradient.size(), kFullerGradientColours);
}

// Each level adds its layers to the one below it: black sky and the water's middle strip (0), the
// two front strips (1), the gradient's colour bands and the strips behind the ground (2), the
// gradient image (3), the drifting leaves (4), the clouds and the backdrop hills (5).
TEST_F(ThemeDetailImageTest, EachDetailLevel) {
  const std::vector<Rgb> sky = td_gradient_colours();
  const std::array<Rgb, 1> black{{{0, 0, 0}}};
  // A point of open sky above the ground, one of the sky above the world (which the lowest levels
  // fill black; inside the world the viewport's own colour shows through the empty terrain), and
  // one of the water below the ground, left of the HUD's team rows, which cover the bottom centre.
  const std::array<std::int32_t, 2> open_sky = td_screen(kTdCentreX, 200.0);
  const std::array<std::int32_t, 2> above_world = td_screen(kTdCentreX, -100.0);
  const std::array<std::int32_t, 2> deep_water = td_screen(kTdCentreX - 400.0, 840.0);
  const Rgb water_fill{10, 60, 160};
  for (std::uint32_t level = 0; level < kTdLevels; ++level) {
    SCOPED_TRACE(fmt::format("detail level {}", level));
    const std::vector<std::uint8_t> pixels = picture(level);
    ASSERT_FALSE(pixels.empty());
    check_picture(fmt::format("theme_detail_{}.png", level), kTdWidth, kTdHeight, pixels);

    EXPECT_EQ(td_drawn_near(pixels, open_sky, 0, sky), level >= 2);
    if (level < 2) {
      EXPECT_TRUE(td_drawn_near(pixels, above_world, 0, black));
    }
    EXPECT_TRUE(td_drawn_near(pixels, deep_water, 0, std::array<Rgb, 1>{water_fill}));
    // The water layer's middle strip lies on the water line at every level.
    const std::int32_t water = engine::current_water_level(engine().environment);
    EXPECT_TRUE(td_drawn_near(pixels, td_screen(kTdCentreX, water - 4), 8, kFullerWaveColours));

    // The clouds above the world show only at the highest level.
    ASSERT_TRUE(artwork().clouds.clouds.has_value());
    std::size_t clouds = 0;
    for (const presentation::CloudPlacement& cloud : *artwork().clouds.clouds) {
      const std::array<std::int32_t, 2> at = td_screen(cloud.x / kTdWorldPixel, cloud.y / kTdWorldPixel);
      if (at[0] < 0 || at[0] >= static_cast<std::int32_t>(kTdWidth)) continue;
      clouds += td_drawn_near(pixels, at, 4, kFullerCloudColours) ? 1 : 0;
    }
    EXPECT_EQ(clouds > 0, level == 5) << clouds << " clouds seen";
    // The backdrop's hills rise above the ground only at the highest level.
    EXPECT_EQ(td_drawn_near(pixels, td_screen(kTdCentreX, 495.0), 0, kFullerBackdropColours), level == 5);
    // The leaves drift in the sky from level 4 on.
    std::size_t leaves = 0;
    for (const presentation::DetailPlacement& detail : artwork().scene_detail) {
      const std::int32_t y = detail.y / kTdWorldPixel;
      if (y < -150 || y > 450) continue;
      leaves += td_drawn_near(pixels, td_screen(detail.x / kTdWorldPixel, y), 8, kFullerLeafColours) ? 1 : 0;
    }
    EXPECT_EQ(leaves > 0, level >= 4) << leaves << " leaves seen";
  }
}

// A theme or water archive without one of its scene files, or with one the scene cannot take, still
// starts the match: the scene holds the sentence naming the file, and the match view shows it as its
// notice over the world drawn without the theme.
TEST(ThemeBadInput, AMissingOrRefusedSceneFileStartsTheMatchWithItsNotice) {
  struct Case {
    const char* what;
    void (*change)(testkit::MatchDataFixture&);
    std::string_view text;
  };
  const Case cases[] = {
      {"no backdrop", [](testkit::MatchDataFixture& d) { d.level.remove("back.spr"); },
       "data/level/Fixture/Level.dir is missing back.spr."},
      {"no water layer", [](testkit::MatchDataFixture& d) { d.water.remove("layer\\layer.spr"); },
       "data/water/Blue/Water.dir is missing layer\\layer.spr."},
      {"a one-bit fill",
       [](testkit::MatchDataFixture& d) { d.water.set("fill.img", testkit::write_sample_img1(8, 2)); },
       "fill.img requires a nonempty indexed theme image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::MatchDataFixture data = fuller_theme_data();
    c.change(data);
    ThemeMatchView view;
    view.start(data);
    ASSERT_TRUE(view.started());
    const auto& prepared_scene = *view.prepared().resources().scene;
    ASSERT_FALSE(prepared_scene.has_value());
    EXPECT_EQ(prepared_scene.error().message(), c.text);
    ASSERT_FALSE(view.scene().has_value());
    for (std::uint32_t level : {0u, 5u}) {
      view.present(level);
      EXPECT_NE(view.harness().find_node(ui::Role::Label,
                                         fmt::format("Selected theme artwork is unavailable: {}", c.text)),
                nullptr)
          << "level " << level;
      EXPECT_TRUE(view.terrain_drawn()) << "level " << level;
    }
  }
}

// A gradient.img the sky gradient cannot take fails its own layer only: the other layers are built,
// the scenes of the lower detail levels are composed as usual, and the levels that show the gradient
// keep the scene they had, with the layer's sentence as their notice.
TEST(ThemeBadInput, AGradientOfSixteenByteRowsFailsOnlyWhereItIsShown) {
  testkit::MatchDataFixture data = fuller_theme_data();
  testkit::ImgSpec wide;
  wide.name = "gradient";
  wide.has_palette = true;
  wide.palette = {20, 40, 110, 175, 205, 238};
  wide.width = 16;
  wide.height = 32;
  for (std::size_t row = 0; row < wide.height; ++row)
    wide.pixels.insert(wide.pixels.end(), 16, row < 16 ? 1 : 2);
  data.level.set("gradient.img", testkit::write_img(wide));
  ThemeMatchView view;
  view.start(data);
  ASSERT_TRUE(view.started());
  ASSERT_TRUE(view.scene().has_value()) << view.scene().error().message();
  const presentation::ThemeArtwork& artwork = view.artwork();
  ASSERT_FALSE(artwork.gradient.has_value());
  const std::string sentence = "The original gradient recipient requires eight-byte source rows.";
  EXPECT_EQ(artwork.gradient.error().message(), sentence);
  EXPECT_TRUE(artwork.debris.has_value());
  EXPECT_TRUE(artwork.backdrop.has_value());
  EXPECT_TRUE(artwork.water_layer.has_value());

  const std::string notice = "Selected scene retained: " + sentence;
  view.present(2);
  EXPECT_EQ(view.harness().find_node(ui::Role::Label, notice), nullptr);
  EXPECT_TRUE(artwork.scene.present);
  for (std::uint32_t level = 3; level < kTdLevels; ++level) {
    view.present(level);
    EXPECT_NE(view.harness().find_node(ui::Role::Label, notice), nullptr) << "level " << level;
    EXPECT_TRUE(view.terrain_drawn()) << "level " << level;
  }
}

}  // namespace
}  // namespace zk::pelmora_theme_image_test
