// The running match view assembled from the preparation tests' game folder: what the presentation
// is built from, frames presented while the runtime steps (with the theme's scene moving on), a
// theme that fails to load, the Visual detail choice read from UI memory, a prepared match whose
// presentation cannot be built, the terrain drawn after the engine rebuilt it, a landscape in
// colours of its own, the plain theme's gradient, a failed device palette, the girder preview's
// view of the prepared girder bank, the cursor of a target chosen through the runtime, the
// pre-action banner painted in the HUD's palette fonts while the turn's root HUD caption is left to
// the HUD, the pointer's aim against the aim keys', and, in the normal frame, targets chosen by a
// click on the world against those of the targeting panel's keys, with the refusals and panel
// choices on the way.
#include "zk/view_assembly/running_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "zk/base/sha256.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/strike_host.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/pointer_targeting.h"
#include "zk/presentation/scene_seeding.h"
#include "zk/presentation/target_cursor.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/presentation/view_controls.h"
#include "zk/presentation/world_texts.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/paint_requests.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/weapon_icon.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/index_plane.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/girder_preview.h"

namespace zk::view_assembly {
namespace {

constexpr runtime::Duration kRaFrame{0, 16'666'667};
constexpr ui::Vec2 kRaScreen{640.0F, 480.0F};

class RaClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  runtime::Duration reading{};
};

const testkit::MatchDataFixture& ra_data() {
  return test::shown_theme_data();
}

// A running match over a prepared hotseat match, presented headless frame by frame.
// The fixture's hotseat setup with a weapon scheme whose every weapon is in stock from the first
// turn on.
preparation::MatchPreparationInputs ra_stocked_inputs(const preparation::test::PreparationFolder& folder) {
  preparation::MatchPreparationInputs inputs = preparation::test::hotseat_inputs(folder);
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[0] = 3;  // the stock
    row[1] = 0;  // the delay in turns
  }
  const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
  EXPECT_TRUE(inputs.setup.weapon_scheme.has_value());
  if (!inputs.setup.weapon_scheme) return inputs;
  std::copy(image.begin(), image.end(), inputs.setup.weapon_scheme->image.begin());
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  if (words) inputs.setup.weapon_scheme->words = *words;
  return inputs;
}

class RaView {
 public:
  explicit RaView(const testkit::MatchDataFixture& data = ra_data(), bool stocked = false,
                  ui::Vec2 screen = kRaScreen)
      : folder_(data) {
    auto prepared = preparation::prepare_local_match(stocked ? ra_stocked_inputs(folder_)
                                                             : preparation::test::hotseat_inputs(folder_));
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    if (!prepared) return;
    runtime::MatchServices services;
    services.clock = &clock_;
    auto assembled = assemble_match_runtime(*std::move(prepared), services);
    EXPECT_TRUE(assembled.has_value()) << assembled.error().message();
    if (!assembled) return;
    match_ = *std::move(assembled);
    match_->restart_presentation_clock(runtime::PresentationClockHandle{});
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          if (hand_back_) {
            handed_back_.push_back(match_->present_frame_requests(ui));
          } else {
            match_->present_frame(ui);
          }
        },
        screen);
  }

  // From now on every frame hands what it asked for back instead of submitting it.
  void hand_back_requests() { hand_back_ = true; }
  [[nodiscard]] const std::vector<std::expected<ViewRequests, base::TextError>>& handed_back() const {
    return handed_back_;
  }

  [[nodiscard]] bool ready() const { return harness_ != nullptr; }
  // One 60 Hz frame whose presentation may fail: the runtime advances, then the view is presented.
  void frame_as_it_comes() {
    clock_.reading = runtime::saturating_add(clock_.reading, kRaFrame);
    match_->advance(deadline_);
    match_->drain_cue_events([](const runtime::CueRecord&) {});
    harness_->frame();
  }
  [[nodiscard]] RunningLocalMatch& match() { return *match_; }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }
  [[nodiscard]] engine::MatchEngine& engine() { return *match_->state().engine; }
  // The paint output of the last frame(); null before the first.
  [[nodiscard]] const ui::FrameOutput* shown() const { return shown_; }

  // The frames run so far.
  [[nodiscard]] std::uint64_t frames() const { return frames_; }

  // One 60 Hz frame: the runtime advances, then the view is presented.
  void frame() {
    ++frames_;
    clock_.reading = runtime::saturating_add(clock_.reading, kRaFrame);
    match_->advance(deadline_);
    match_->drain_cue_events([](const runtime::CueRecord&) {});
    ASSERT_FALSE(match_->state().pacing.stop_error.has_value()) << *match_->state().pacing.stop_error;
    shown_ = &harness_->frame();
    ASSERT_TRUE(match_->last_frame().has_value());
    ASSERT_TRUE(match_->last_frame()->has_value()) << match_->last_frame()->error().message();
  }

 private:
  preparation::test::PreparationFolder folder_;
  RaClock clock_;
  runtime::RepaintDeadline deadline_;
  std::unique_ptr<RunningLocalMatch> match_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  const ui::FrameOutput* shown_ = nullptr;
  std::uint64_t frames_ = 0;
  bool hand_back_ = false;
  std::vector<std::expected<ViewRequests, base::TextError>> handed_back_;
};

// The presentation comes from the prepared match: its terrain image is the engine's indexed
// landscape plane through its palette, its theme artwork is built from the scene resources with the
// scene's palette, and the runtime runs on the prepared match's tick services with the view's
// drawing side.
TEST(RunningMatch, IsAssembledFromThePreparedMatch) {
  RaView view;
  ASSERT_TRUE(view.ready());
  RunningLocalMatch& match = view.match();
  const presentation::MatchPresentation& record = match.view();
  // The landscape's colours come from the engine's indexed plane: that of the cluster layer the
  // terrain keeps, in the slots of the terrain palette, whose colours the preparation registered.
  const presentation::NormalTerrainInputs inputs =
      terrain_colour_inputs(view.engine(), match.prepared().resources());
  ASSERT_TRUE(inputs.plane.has_value());
  ASSERT_TRUE(inputs.retained_colours.has_value());
  const base::Bytes plane = inputs.plane->indices;
  const base::Bytes palette = inputs.terrain_palette;
  ASSERT_EQ(record.terrain_image.width, view.engine().terrain.layout().width);
  ASSERT_EQ(record.terrain_image.height, view.engine().terrain.layout().height);
  ASSERT_EQ(plane.size(), std::size_t{record.terrain_image.width} * record.terrain_image.height);
  std::size_t solid = 0;
  for (std::size_t p = 0; p < plane.size(); p += 97) {
    const std::uint8_t index = plane[p];
    const std::uint8_t* rgba = record.terrain_image.rgba.data() + 4 * p;
    if (index == 0) {
      EXPECT_EQ(rgba[3], 0) << p;
      continue;
    }
    ++solid;
    ASSERT_TRUE((*inputs.retained_colours)[index].has_value()) << int{index};
    EXPECT_EQ(rgba[0], palette[3u * index]) << p;
    EXPECT_EQ(rgba[1], palette[3u * index + 1]) << p;
    EXPECT_EQ(rgba[2], palette[3u * index + 2]) << p;
    EXPECT_EQ(rgba[0], (*inputs.retained_colours)[index]->red) << p;
    EXPECT_EQ(rgba[3], 255) << p;
  }
  EXPECT_GT(solid, 0u);
  // The landscape's palette image carries the group classes of the scene's palette.
  EXPECT_TRUE(record.textures.base_palette.has_value());

  const presentation::ThemeArtworkSlot& slot = record.theme_artwork;
  ASSERT_TRUE(slot.available()) << slot.failure.value_or("");
  EXPECT_NE(slot.device_palette, nullptr);
  const presentation::ThemeArtwork& artwork = *slot.artwork;
  EXPECT_TRUE(artwork.backdrop.has_value());
  EXPECT_TRUE(artwork.water_layer.has_value());
  EXPECT_TRUE(artwork.debris.has_value());
  EXPECT_EQ(artwork.clouds.left_fixed, view.engine().environment.controller.left_fixed);
  const presentation::SceneDetailSeeding seeded = presentation::seed_scene_details(
      view.engine().environment.controller.left_fixed, view.engine().environment.water_start >> 16);
  EXPECT_EQ(artwork.scene_detail, seeded.placements);
  EXPECT_EQ(artwork.visual_detail_switch, 1u);
  EXPECT_EQ(artwork.visual_detail_level, 5u);
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(5));

  EXPECT_EQ(match.state().services.tick,
            &const_cast<preparation::PreparedLocalMatch&>(match.prepared()).tick_services());
  EXPECT_EQ(match.state().services.presentation, &match.drawing());
  EXPECT_FALSE(match.last_frame().has_value());
}

// As the runtime steps, every frame presents the match with its theme's scene, the outer clock the
// runtime keeps, and the scene details and clouds moving on once per tick.
TEST(RunningMatch, PresentsFramesAsTheRuntimeSteps) {
  RaView view;
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtwork& artwork = *view.match().view().theme_artwork.artwork;
  const std::vector<presentation::DetailPlacement> details = artwork.scene_detail;
  ASSERT_TRUE(artwork.clouds.clouds.has_value());
  const std::vector<presentation::CloudPlacement> clouds = *artwork.clouds.clouds;
  const std::uint64_t tick = view.engine().trailer.tick_counter;
  for (int f = 0; f < 60; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_GT(view.engine().trailer.tick_counter, tick);
  EXPECT_TRUE(artwork.scene.present);
  EXPECT_TRUE(view.match().view().terrain_texture.has_value());
  EXPECT_TRUE(view.match().view().camera.has_value());
  EXPECT_EQ(view.match().view().local_clock.counter, view.match().state().presentation.outer.counter);
  EXPECT_NE(artwork.scene_detail, details);
  EXPECT_NE(*artwork.clouds.clouds, clouds);
  // Every moved cloud drifted the same number of ticks: its phase counts them.
  const std::int64_t ticks = (*artwork.clouds.clouds)[0].phase / std::int64_t{clouds[0].kind_value};
  EXPECT_GT(ticks, 0);
  for (const presentation::CloudPlacement& cloud : *artwork.clouds.clouds)
    EXPECT_EQ(cloud.phase, ticks * cloud.kind_value);
}

// A theme whose scene files do not load still starts the match: every frame shows the sentence and
// draws the world without the theme, and the runtime runs on.
TEST(RunningMatch, AThemeThatFailsToLoadShowsItsSentenceAndTheMatchRuns) {
  testkit::MatchDataFixture data = ra_data();
  data.level.remove("back.spr");
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtworkSlot& slot = view.match().view().theme_artwork;
  ASSERT_FALSE(slot.available());
  const std::string sentence = "data/level/Fixture/Level.dir is missing back.spr.";
  EXPECT_EQ(slot.failure, sentence);
  const std::uint64_t tick = view.engine().trailer.tick_counter;
  for (int f = 0; f < 30; ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    EXPECT_NE(view.harness().find_node(ui::Role::Label, "Selected theme artwork is unavailable: " + sentence),
              nullptr)
        << "frame " << f;
  }
  EXPECT_GT(view.engine().trailer.tick_counter, tick);
  EXPECT_TRUE(view.match().view().terrain_texture.has_value());
}

// The Visual detail choice the page stores under "normal-environment-detail" is the level the next
// frame composes its scene at; minimal visuals leave the theme's scene out, and without a stored
// choice the view keeps the level it has.
TEST(RunningMatch, TheDetailLevelComesFromTheChoiceInUiMemory) {
  RaView view;
  ASSERT_TRUE(view.ready());
  presentation::MatchPresentation& record = view.match().view();
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(5));
  const presentation::ComposedScene& scene = record.theme_artwork.artwork->scene;
  const std::size_t all = scene.records.size();

  presentation::store_environment_detail(view.harness().context(), {false, 2});
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::optional<std::uint32_t>(2));
  EXPECT_TRUE(scene.present);
  EXPECT_LT(scene.records.size(), all) << "detail 2 draws no details and no clouds";
  EXPECT_EQ(presentation::read_environment_detail(view.harness().context()),
            (presentation::EnvironmentDetailSetting{false, 2}));

  presentation::store_environment_detail(view.harness().context(), {true, 2});
  ASSERT_NO_FATAL_FAILURE(view.frame());
  EXPECT_EQ(record.environment_detail, std::nullopt);
}

// A prepared match whose presentation cannot be built is refused with the sentence of the failed
// step.
TEST(RunningMatch, APresentationThatCannotBeBuiltIsRefused) {
  preparation::test::PreparationFolder folder(ra_data());
  auto prepared = preparation::prepare_local_match(preparation::test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  // The prepared match lost its drowning sprite provider before the start.
  const_cast<resources::MatchResources&>(prepared->resources()).drowning_animation.reset();
  auto assembled = assemble_match_runtime(*std::move(prepared), runtime::MatchServices{});
  ASSERT_FALSE(assembled.has_value());
  EXPECT_EQ(assembled.error().message(), presentation::kDrowningProviderMissing);
}

// The engine's indexed plane as the view's textures read it: that of the cluster layer when the
// terrain keeps one, else the terrain's own.
std::vector<std::uint8_t>& ra_indexed_plane(engine::MatchEngine& engine) {
  if (engine.terrain.staged != nullptr && !engine.terrain.staged->second_plane.empty())
    return engine.terrain.staged->second_plane;
  return engine.terrain.second_plane;
}

// After the engine rebuilt its terrain, the next frame draws the terrain as its indexed plane holds
// it: the match image and the terrain texture's image follow the plane, here a patch cut to the sky
// and a patch painted in another of the landscape's colours.
TEST(RunningMatch, TheDrawnTerrainFollowsTheEnginesTerrainAfterItWasRebuilt) {
  RaView view;
  ASSERT_TRUE(view.ready());
  for (int f = 0; f < 3; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  const presentation::MatchPresentation& record = view.match().view();
  ASSERT_TRUE(record.terrain_texture.has_value());
  const std::shared_ptr<const ui::IndexedImage> before = record.textures.shaded_terrain_palette;
  ASSERT_NE(before, nullptr);

  std::vector<std::uint8_t>& plane = ra_indexed_plane(view.engine());
  const std::size_t width = record.terrain_image.width;
  const std::size_t ground = std::size_t{start_order::test::kGroundRow} + 20;
  const std::size_t cut = ground * width + 900;
  const std::size_t painted = ground * width + 1000;
  const std::uint8_t other = plane[painted + 8];  // the soil's other colour, eight pixels on
  ASSERT_NE(plane[cut], 0);
  ASSERT_NE(plane[painted], other);
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t x = 0; x < 4; ++x) {
      plane[cut + row * width + x] = 0;
      plane[painted + row * width + x] = other;
    }
  }
  ++view.engine().terrain_revision;
  ASSERT_NO_FATAL_FAILURE(view.frame());

  const std::shared_ptr<const ui::IndexedImage> after = record.textures.shaded_terrain_palette;
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_FALSE(record.textures.textures_dirty);
  const presentation::NormalTerrainInputs inputs =
      terrain_colour_inputs(view.engine(), view.match().prepared().resources());
  for (const std::size_t p : {cut, cut + 3 * width + 3}) {
    EXPECT_EQ(record.terrain_image.rgba[4 * p + 3], 0) << p;
    EXPECT_EQ(after->plane->index_at(p), 0) << p;
  }
  for (const std::size_t p : {painted, painted + 3 * width + 3}) {
    EXPECT_EQ(after->plane->index_at(p), other) << p;
    EXPECT_EQ(record.terrain_image.rgba[4 * p], inputs.terrain_palette[3u * other]) << p;
    EXPECT_EQ(record.terrain_image.rgba[4 * p + 3], 255) << p;
  }
}

// The landscape's own colours reach the palette prefix: a landscape painted in colours that none of
// the theme's images holds is shown, its colours registered in the terrain's palette group.
TEST(RunningMatch, ALandscapeInColoursOfItsOwnIsShown) {
  testkit::MatchDataFixture data = ra_data();
  testkit::ThemeBuilder painter = data.level;
  testkit::ImgSpec soil;
  soil.name = "soil";
  soil.has_palette = true;
  soil.palette = {199, 199, 199, 150, 150, 150};
  soil.width = 2;
  soil.height = 1;
  soil.pixels = {1, 2};
  painter.set("soil.img", testkit::write_img(soil));
  testkit::ImgSpec grass = soil;
  grass.name = "grass";
  grass.palette = {10, 200, 10};
  grass.pixels = {1, 1};
  painter.set("grass.img", testkit::write_img(grass));
  data.landscape = test::theme_painted_landscape(painter);

  RaView view(data);
  ASSERT_TRUE(view.ready());
  const presentation::PresentationPalette* palette = view.match().view().theme_artwork.device_palette;
  ASSERT_NE(palette, nullptr);
  for (const std::array<std::uint8_t, 3>& colour :
       {std::array<std::uint8_t, 3>{199, 199, 199}, std::array<std::uint8_t, 3>{150, 150, 150},
        std::array<std::uint8_t, 3>{10, 200, 10}}) {
    const auto slot = presentation::resolve_group_slots(palette->groups, 3, colour);
    EXPECT_TRUE(slot.has_value()) << (slot ? "" : slot.error().message());
  }
  ASSERT_NO_FATAL_FAILURE(view.frame());
}

// The plain fixture theme, whose sky gradient has sixteen-byte rows, made ready for the palette
// prefix (its fonts and interface sprites, and a landscape in the theme's soil and grass): the
// gradient fails its own layer only, and every frame is presented, with the layer's sentence as the
// scene's notice at the detail levels that show it, and the terrain drawn.
TEST(RunningMatch, AGradientOfSixteenByteRowsLeavesTheFramesRunning) {
  testkit::MatchDataFixture data = preparation::test::preparation_data();
  testkit::add_palette_prefix_files(data, presentation::palette_prefix_fonts());
  testkit::use_shaded_water_sprites(data);
  data.landscape = test::theme_painted_landscape(data.level);
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtworkSlot& slot = view.match().view().theme_artwork;
  ASSERT_TRUE(slot.available());
  ASSERT_FALSE(slot.artwork->gradient.has_value());
  const std::string sentence = slot.artwork->gradient.error().message();
  EXPECT_EQ(sentence, "The original gradient recipient requires eight-byte source rows.");
  for (int f = 0; f < 5; ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    EXPECT_NE(view.harness().find_node(ui::Role::Label, "Selected scene retained: " + sentence), nullptr);
  }
  EXPECT_TRUE(view.match().view().terrain_texture.has_value());
}

// The plain fixture folder has none of the palette prefix's fonts: the scene is loaded, but its
// device palette failed, and every frame ends with that sentence while the match runs on.
TEST(RunningMatch, AFailedDevicePaletteEndsEveryFrameWithItsSentence) {
  RaView view(preparation::test::preparation_data());
  ASSERT_TRUE(view.ready());
  const presentation::ThemeArtworkSlot& slot = view.match().view().theme_artwork;
  ASSERT_TRUE(slot.available());
  ASSERT_TRUE(slot.device_palette_failure.has_value());
  const std::uint64_t tick = view.engine().trailer.tick_counter;
  for (int f = 0; f < 5; ++f) {
    view.frame_as_it_comes();
    ASSERT_FALSE(view.match().state().pacing.stop_error.has_value());
    ASSERT_TRUE(view.match().last_frame().has_value());
    ASSERT_FALSE(view.match().last_frame()->has_value());
    EXPECT_EQ(view.match().last_frame()->error().message(),
              "Original device palette preparation failed: Palette prefix requires data\\fnt\\smlred1.fnt.");
  }
  EXPECT_GT(view.engine().trailer.tick_counter, tick);
}

// The girder preview shows the prepared match's girder bank: every bound cell with its pixels and
// size, each pixel's slot defined in the girder palette with the colour the terrain palette holds;
// nothing past the bank's 18 cells, and nothing at all for a match without a girder bank.
TEST(RunningMatch, TheGirderPreviewShowsThePreparedGirderBank) {
  preparation::test::PreparationFolder folder(ra_data());
  auto prepared = preparation::prepare_local_match(preparation::test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const resources::MatchResources& resources = prepared->resources();
  const terrain_tools::GirderBank* bank = capabilities::match_girder_bank(resources);
  ASSERT_NE(bank, nullptr);
  const BankGirderPreview preview(resources);
  const presentation::GirderPalette* palette = preview.girder_palette();
  ASSERT_NE(palette, nullptr);
  for (std::size_t index = 0; index < terrain_tools::kGirderCells; ++index) {
    const terrain_tools::GirderCell& cell = bank->cells[index];
    ASSERT_TRUE(cell.bound) << index;
    const std::optional<presentation::GirderCell> shown = preview.girder_cell(index);
    ASSERT_TRUE(shown.has_value()) << index;
    EXPECT_EQ(shown->width, cell.width);
    EXPECT_EQ(shown->height, cell.height);
    EXPECT_EQ(shown->pixel_count, std::int32_t{cell.width} * cell.height);
    EXPECT_TRUE(
        std::equal(shown->pixels.begin(), shown->pixels.end(), cell.indices.begin(), cell.indices.end()));
    for (const std::uint8_t slot : cell.indices) {
      if (slot != 0) {
        EXPECT_TRUE((*palette)[slot].defined) << index << " slot " << int{slot};
      }
    }
  }
  EXPECT_FALSE(preview.girder_cell(terrain_tools::kGirderCells).has_value());

  resources::MatchResources without = resources::clone_match_resources(resources);
  without.girder_bank.reset();
  const BankGirderPreview none(without);
  for (std::size_t index = 0; index < terrain_tools::kGirderCells; ++index)
    EXPECT_FALSE(none.girder_cell(index).has_value());
}

// The target cursor's rings in a frame's paint output: yellow circles of six points, unfilled.
std::vector<ui::Vec2> ra_cursor_rings(const ui::FrameOutput& output) {
  std::vector<ui::Vec2> centres;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* ring = std::get_if<ui::CircleShape>(&clipped.shape.value);
    if (ring != nullptr && ring->radius == presentation::kTargetCursorRingRadius &&
        ring->stroke ==
            ui::Stroke{presentation::kTargetCursorStrokeWidth, presentation::kTargetCursorColour} &&
        ring->fill == ui::Color32{})
      centres.push_back(ring->center);
  }
  return centres;
}

// A target chosen through the runtime reaches the running view: the tick services' controls keep
// it, and from the frame after the tick that took it the view draws the target cursor around it,
// where the world pixel lies on the screen.
TEST(RunningMatch, ATargetChosenThroughTheRuntimeShowsItsCursor) {
  constexpr std::uint8_t kAirStrikeCode = 21;
  constexpr std::int32_t kPixel = 1 << 16;
  RaView view(ra_data(), true);
  ASSERT_TRUE(view.ready());
  const sim::TurnRecord& turn = view.engine().turn;
  for (int f = 0; f < 3000 && !(turn.owner_present != 0 && turn.phase == sim::TurnPhase::Active); ++f)
    ASSERT_NO_FATAL_FAILURE(view.frame());
  ASSERT_EQ(turn.phase, sim::TurnPhase::Active);
  ASSERT_TRUE(view.match()
                  .submit_gameplay_action(
                      runtime::GameplayAction{runtime::GameplayKind::kSelectWeapon, kAirStrikeCode})
                  .has_value());
  for (int f = 0; f < 10; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  ASSERT_NE(view.shown(), nullptr);
  EXPECT_TRUE(ra_cursor_rings(*view.shown()).empty());

  const std::size_t slot = std::size_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
  const sim::MovementRecord& tumbet = view.engine().actors[slot].movement;
  const std::int32_t x = (tumbet.x / kPixel + 150) * kPixel;
  const std::int32_t y = (tumbet.y / kPixel - 80) * kPixel;
  const std::optional<runtime::LocalControlView> control = view.match().local_control_view();
  ASSERT_TRUE(control.has_value());
  runtime::GameplayAction choose{runtime::GameplayKind::kChooseTarget};
  choose.target =
      runtime::TargetChoice{control->tick, control->epoch, turn.owner_team, turn.owner_member, x, y};
  const auto chosen = view.match().submit_gameplay_action(choose);
  ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
  for (int f = 0; f < 4; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  ASSERT_EQ(view.match().prepared().chosen_targets()[slot].target_present, 1);
  EXPECT_EQ(view.match().prepared().chosen_targets()[slot].target_x, x);
  EXPECT_EQ(view.match().prepared().chosen_targets()[slot].target_y, y);

  const std::vector<ui::Vec2> rings = ra_cursor_rings(*view.shown());
  ASSERT_EQ(rings.size(), 1u);
  // The ring is centred on the target's world pixel as the camera draws it (the match view fills
  // the screen and nothing shakes it).
  ASSERT_TRUE(view.match().view().camera.has_value());
  const presentation::CameraView& camera = *view.match().view().camera;
  const presentation::CameraTransform drawn = presentation::camera_view_transform(camera);
  const double zoom = presentation::camera_scale(camera);
  EXPECT_NEAR(rings[0].x, drawn.origin_x + zoom * (x / kPixel), 0.5);
  EXPECT_NEAR(rings[0].y, drawn.origin_y + zoom * (y / kPixel), 0.5);
}

// A node of the last frame's tree whose name satisfies `wanted`.
template <class Wanted>
const ui::AccessNode* ra_node(ui_testkit::UiHarness& harness, Wanted wanted) {
  for (const auto& [id, node] : harness.tree().nodes) {
    if (wanted(ui_testkit::node_name(node))) return &node;
  }
  return nullptr;
}

// Whether glyph textures of the palette font of `selector` were made.
bool ra_glyph_texture(const ui::UiContext& context, int selector) {
  const std::optional<match_ui::PreparedFontStats> stats =
      match_ui::prepared_font_stats(context, static_cast<std::uint8_t>(selector));
  return stats && stats->uploads > 0;
}

// Before the first turn the countdown names the team about to act, in the team's font or the
// neutral one (the HUD's palette fonts of selectors 17 to 23), as a label of the tree.
// Once the turn has begun the root HUD holds the caption of the tumbet whose turn it is; the engine's
// announcement queue shows it over the match as the game announcement while it runs (its fade in,
// hold and fade out) and then takes it from the ring, after which it is painted no more. Nothing went
// wrong on the way.
TEST(RunningMatch, TheBannerIsPaintedInThePaletteFontsAndTheTurnsCaptionIsAnnouncedOnce) {
  RaView view(test::legible_theme_data());
  ASSERT_TRUE(view.ready());
  const auto get_ready = [](const std::string& name) { return name.ends_with(" : get ready"); };
  const ui::AccessNode* banner = nullptr;
  for (int f = 0; f < 600 && banner == nullptr; ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    banner = ra_node(view.harness(), get_ready);
  }
  ASSERT_NE(banner, nullptr) << "no pre-action banner";
  ASSERT_TRUE(banner->description.has_value());
  const std::string label = ui_testkit::node_name(*banner);
  const std::string name = label.substr(0, label.size() - std::string(" : get ready").size());
  EXPECT_TRUE(banner->description->starts_with(name + " : ")) << *banner->description;
  EXPECT_TRUE(banner->description->ends_with(" 100%% done")) << *banner->description;
  EXPECT_TRUE(ra_glyph_texture(view.harness().context(), 23));
  EXPECT_EQ(match_ui::announcement_diagnostic(view.harness().context()), std::nullopt);

  const engine::RootHud& hud = view.engine().root_hud;
  for (int f = 0; f < 600 && (hud.ring_empty() || view.engine().turn.owner_present == 0); ++f)
    ASSERT_NO_FATAL_FAILURE(view.frame());
  ASSERT_FALSE(hud.ring_empty()) << "no caption at the turn's start";
  const std::uint64_t at = hud.read;
  const std::string text(hud.entries[at].caption());
  ASSERT_FALSE(text.empty());
  const auto caption_painted = [&] {
    return ra_node(view.harness(), [&](const std::string& n) { return n == text; }) != nullptr;
  };
  int painted = 0;
  int frames = 0;
  for (; frames < 600 && hud.read == at; ++frames) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    if (caption_painted()) ++painted;
  }
  EXPECT_GT(painted, 0) << text << " was never painted";
  ASSERT_NE(hud.read, at) << text << " was not taken from the ring in " << frames << " frames";
  for (int f = 0; f < 30; ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    ASSERT_FALSE(caption_painted()) << text << " is painted " << f << " frames after it was taken";
  }
  EXPECT_EQ(match_ui::announcement_diagnostic(view.harness().context()), std::nullopt);
}

// Each phase of the banner takes its own palette font from the HUD's artwork: with a neutral font
// (selector 23) that maps no glyph, the neutral phase fails with the font's sentence as the frame's
// diagnostic, while the team's phase is painted in the team's palette font.
TEST(RunningMatch, TheBannerTakesEachSelectorsOwnPaletteFont) {
  testkit::MatchDataFixture data = test::legible_theme_data();
  testkit::FontSpec blank = testkit::legible_font_spec(
      std::vector<std::uint8_t>(test::kLegibleFontColours.begin(), test::kLegibleFontColours.end()));
  blank.character_map.fill(0);
  data.sprites.set("data\\fnt\\medwht1.fnt", testkit::write_font(blank));
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const auto get_ready = [](const std::string& name) { return name.ends_with(" : get ready"); };
  bool refused = false;
  bool painted = false;
  for (int f = 0; f < 600 && !(refused && painted); ++f) {
    ASSERT_NO_FATAL_FAILURE(view.frame());
    refused = refused || match_ui::announcement_diagnostic(view.harness().context()) ==
                             std::optional<std::string>("No drawable glyph is mapped for this label.");
    painted = painted || ra_node(view.harness(), get_ready) != nullptr;
  }
  EXPECT_TRUE(refused) << "the neutral phase was not refused";
  EXPECT_TRUE(painted) << "no pre-action banner in the team's phase";
  EXPECT_FALSE(ra_glyph_texture(view.harness().context(), 23));
}

// The runtime's palette text draws the request's kind as the font selector: selector 8 in the HUD's
// palette font, selector 9 in the first team font, each at the request's 16.16 scale with the report
// giving the painted width; a selector outside the drawable ones, and one whose font the artwork could
// not read, come back as the report's message and paint nothing.
TEST(RunningMatch, ThePaletteTextDrawsTheKindsFontAtTheRequestsScale) {
  testkit::MatchDataFixture data = test::legible_theme_data();
  data.sprites.remove("data\\fnt\\lnumwht2.fnt");
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const std::string text = "Hello";
  const auto draw = [&](std::uint8_t kind, std::int32_t scale) {
    runtime::PaintReport report;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      const ui::Painter& painter = ui.painter();
      view.match().draw_palette_text(
          runtime::PaletteTextRequest{{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                      kind,
                                      scale,
                                      20.0F,
                                      30.0F,
                                      &painter,
                                      &report});
    });
    (void)harness.frame();
    EXPECT_EQ(report.painted, ra_glyph_texture(harness.context(), kind)) << int{kind};
    return report;
  };
  for (const std::uint8_t kind : std::vector<std::uint8_t>{8, 9}) {
    const runtime::PaintReport once = draw(kind, 0x10000);
    ASSERT_TRUE(once.painted) << int{kind} << ": " << once.message;
    EXPECT_EQ(once.message, "");
    EXPECT_GT(once.width, 0.0F);
    const runtime::PaintReport twice = draw(kind, 0x20000);
    ASSERT_TRUE(twice.painted) << twice.message;
    EXPECT_EQ(twice.width, 2.0F * once.width) << int{kind};
  }
  const runtime::PaintReport small = draw(3, 0x10000);
  EXPECT_FALSE(small.painted);
  EXPECT_EQ(small.message, "Unproved original font selector.");
  const runtime::PaintReport missing = draw(27, 0x10000);
  EXPECT_FALSE(missing.painted);
  EXPECT_EQ(missing.message, "data\\fnt\\lnumwht2.fnt: missing original clock font");
  EXPECT_EQ(draw(8, 0).message, "The font presentation scale is invalid.");
}

// ---- Pointer aiming ------------------------------------------------------------------------------

// Plays the match to its first active turn, notes the acting tumbet's slot and selects the weapon
// `code` for it, then lets twenty frames pass.
void start_turn_with_weapon(RaView& view, std::uint8_t code, std::size_t& slot) {
  ASSERT_TRUE(view.ready());
  const sim::TurnRecord& turn = view.engine().turn;
  for (int f = 0; f < 3000 && !(turn.owner_present != 0 && turn.phase == sim::TurnPhase::Active); ++f)
    ASSERT_NO_FATAL_FAILURE(view.frame());
  ASSERT_EQ(turn.phase, sim::TurnPhase::Active);
  slot = std::size_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
  const auto selected = view.match().submit_gameplay_action(
      runtime::GameplayAction{runtime::GameplayKind::kSelectWeapon, code});
  ASSERT_TRUE(selected.has_value()) << selected.error().message();
  for (int f = 0; f < 20; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
}

namespace ra_aim {

// A thrown weapon whose aim domain stops short of straight up, at 64512, and one whose aim domain
// keeps it between level (32768) and 55705.
constexpr std::uint8_t kThrownWeaponCode = 3;
constexpr std::uint8_t kLevelledWeaponCode = 28;
constexpr std::int32_t kPixel = 1 << 16;
// The control input kinds and codes of the desktop's input dispatch: a gameplay control pressed or
// released, the pointer aim, and the Aim up and Aim down controls.
constexpr std::uint8_t kPressKind = 0;
constexpr std::uint8_t kReleaseKind = 1;
constexpr std::uint8_t kPointerAimKind = 5;
constexpr std::uint8_t kAimUpControl = 4;
constexpr std::uint8_t kAimDownControl = 5;
constexpr std::uint8_t kPointerUp = 1;
constexpr std::uint8_t kPointerDown = 255;
constexpr int kAimFrames = 400;
constexpr int kSettleFrames = 10;

// The pointer aim the input dispatch sends for the frame's reported aim steps: one way from two
// steps on, the other way from minus two, else none.
std::uint8_t dispatched_pointer_aim(const presentation::PointerAimInput& aim) {
  if (aim.aiming == 0) return 0;
  if (aim.aim_steps >= 2) return kPointerUp;
  if (aim.aim_steps <= -2) return kPointerDown;
  return 0;
}

// A running stocked match whose first turn's tumbet has armed a weapon and aimed it up a step,
// which puts it in its aiming pose.
struct AimMatch {
  RaView view{ra_data(), true};
  std::uint64_t ordinal = 0;
  std::size_t slot = 0;

  void start(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(start_turn_with_weapon(view, code, slot));
    ASSERT_NO_FATAL_FAILURE(send(kPressKind, kAimUpControl));
    ASSERT_NO_FATAL_FAILURE(view.frame());
    ASSERT_NO_FATAL_FAILURE(send(kReleaseKind, kAimUpControl));
    for (int f = 0; f < 5; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  }
  void send(std::uint8_t kind, std::uint8_t code) {
    const std::optional<runtime::LocalControlView> control = view.match().local_control_view();
    ASSERT_TRUE(control.has_value());
    const auto sent = view.match().submit_control_input(
        runtime::ControlInput{control->tick, control->epoch, ++ordinal, kind, code});
    ASSERT_TRUE(sent.has_value()) << sent.error().message();
  }
  [[nodiscard]] std::int32_t aim() { return view.engine().inventory.actor_controls[slot].shooting.aim; }
  // The screen point of a world pixel as the camera draws it.
  [[nodiscard]] ui::Vec2 on_screen(std::int32_t x, std::int32_t y) {
    const presentation::CameraView& camera = *view.match().view().camera;
    const presentation::CameraTransform drawn = presentation::camera_view_transform(camera);
    const double zoom = presentation::camera_scale(camera);
    return {static_cast<float>(drawn.origin_x + zoom * (x + 0.5)),
            static_cast<float>(drawn.origin_y + zoom * (y + 0.5))};
  }
};

// What one aim did, frame by frame: the inputs sent (frame, kind, code) and the tumbet's aim after
// every frame.
struct AimRun {
  std::vector<std::array<int, 2>> pointer_inputs;  // frame, pointer aim
  std::vector<std::int32_t> aims;
  presentation::PointerAimInput last{};
};

// The same aim by the keys: holds Aim up or Aim down over the frames where `by_pointer` asked for the
// pointer aim up or down, and records the tumbet's aim after every frame in `aims`.
template <class Match>
void aim_by_keys(Match& m, const AimRun& by_pointer, std::vector<std::int32_t>& aims) {
  std::size_t next = 0;
  std::uint8_t held = 0;
  for (std::size_t f = 0; f < by_pointer.aims.size(); ++f) {
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    if (next < by_pointer.pointer_inputs.size() &&
        by_pointer.pointer_inputs[next][0] == static_cast<int>(f)) {
      const auto wanted = static_cast<std::uint8_t>(by_pointer.pointer_inputs[next][1]);
      if (held != 0) {
        ASSERT_NO_FATAL_FAILURE(m.send(kReleaseKind, held));
      }
      held = wanted == kPointerUp ? kAimUpControl : wanted == kPointerDown ? kAimDownControl : 0;
      if (held != 0) {
        ASSERT_NO_FATAL_FAILURE(m.send(kPressKind, held));
      }
      ++next;
    }
    aims.push_back(m.aim());
  }
}

}  // namespace ra_aim

// The pointer over the world aims the turn's tumbet as the keys do: with the pointer at a world
// point, every frame reports the aim steps from the tumbet's aim to the pointer's aim, snapped to the
// weapon's aim domain (straight up is out of its reach); the input dispatch turns them into the pointer aim
// until the tumbet's aim is within a step of it. Holding Aim up or Aim down over the same frames moves the
// tumbet through the same aims, frame by frame. A click on the world in the local runtime's compact frame
// chooses no target: that frame shows no target choice, so targeting is never available there.
TEST(RunningMatch, ThePointerAimsTheActiveTumbetAsTheKeysDo) {
  using namespace ra_aim;
  struct Case {
    std::uint8_t code;
    std::int32_t dx, dy;  // the pointer's offset from the tumbet, in world pixels
    bool moves;           // the aim is more than a step from the snapped pointer's aim
  };
  // Below the tumbet the levelled weapon's domain keeps the aim level, a step from where it is.
  for (const Case c : {Case{kThrownWeaponCode, 60, -60, true}, Case{kThrownWeaponCode, 0, -90, true},
                       Case{kThrownWeaponCode, -50, 20, true}, Case{kLevelledWeaponCode, 0, -90, true},
                       Case{kLevelledWeaponCode, 10, 80, false}}) {
    SCOPED_TRACE(testing::Message() << "weapon " << int{c.code} << " offset " << c.dx << ", " << c.dy);
    AimRun by_pointer;
    std::int32_t tumbet_x = 0;
    std::int32_t tumbet_y = 0;
    {
      AimMatch m;
      ASSERT_NO_FATAL_FAILURE(m.start(c.code));
      const sim::MovementRecord& tumbet = m.view.engine().actors[m.slot].movement;
      tumbet_x = tumbet.x / kPixel;
      tumbet_y = tumbet.y / kPixel;
      m.view.harness().move_to(m.on_screen(tumbet_x + c.dx, tumbet_y + c.dy));
      std::uint8_t sent = 0;
      for (int f = 0; f < kAimFrames; ++f) {
        ASSERT_NO_FATAL_FAILURE(m.view.frame());
        by_pointer.last = m.view.match().view_services().last_pointer_aim();
        const std::uint8_t wanted = dispatched_pointer_aim(by_pointer.last);
        if (wanted != sent) {
          ASSERT_NO_FATAL_FAILURE(m.send(kPointerAimKind, wanted));
          by_pointer.pointer_inputs.push_back({f, wanted});
          sent = wanted;
        }
        by_pointer.aims.push_back(m.aim());
        // The aim has settled a while after the last pointer aim was sent.
        const int last_input = by_pointer.pointer_inputs.empty() ? 0 : by_pointer.pointer_inputs.back()[0];
        if (sent == 0 && f > last_input + kSettleFrames) break;
      }
      // The frame reported aiming, the pointer aim was sent where the aim had to move and ended
      // with the aim reached.
      EXPECT_EQ(!by_pointer.pointer_inputs.empty(), c.moves);
      EXPECT_EQ(by_pointer.last.aiming, 1);
      EXPECT_TRUE(by_pointer.last.pointer_over_view);
      EXPECT_LE(std::abs(by_pointer.last.aim_steps), 1);
      EXPECT_EQ(sent, 0);
      // The pointer's aim, snapped as the controls snap the weapon's: within a step of the tumbet's.
      const double g = std::atan2(std::abs(static_cast<double>(c.dx)), static_cast<double>(c.dy)) /
                       std::numbers::pi * 65536.0;
      const std::int32_t snapped = controls::aim_domain(-1, c.code, static_cast<std::int32_t>(g));
      EXPECT_LE(std::abs(snapped - m.aim()), 2 * presentation::kAimStep) << m.aim();

      // A click on the world chooses nothing in the compact frame.
      const std::int32_t before_target = m.view.match().prepared().chosen_targets()[m.slot].target_present;
      m.view.harness().click_at(m.on_screen(tumbet_x + c.dx, tumbet_y + c.dy));
      ASSERT_NO_FATAL_FAILURE(m.view.frame());
      EXPECT_FALSE(m.view.match().last_frame()->value().present());
      EXPECT_EQ(m.view.match().prepared().chosen_targets()[m.slot].target_present, before_target);
    }

    // The same aim by the keys: Aim up or Aim down held over the frames the pointer aimed.
    AimRun by_keys;
    {
      AimMatch m;
      ASSERT_NO_FATAL_FAILURE(m.start(c.code));
      ASSERT_NO_FATAL_FAILURE(aim_by_keys(m, by_pointer, by_keys.aims));
    }
    EXPECT_EQ(by_keys.aims, by_pointer.aims);
  }
}

// ---- Target choice in the normal frame ---------------------------------------------------------

namespace ra_target {

constexpr std::uint8_t kHomingMissileCode = 2;
constexpr std::uint8_t kAirStrikeCode = 21;
constexpr std::uint8_t kGirderCode = 27;
constexpr std::uint8_t kTeleportCode = 32;
constexpr std::int32_t kPixel = 1 << 16;
constexpr std::int32_t kNudge = 16;
// Room for the targeting panel and the page controls above a world view of a useful size.
constexpr ui::Vec2 kNormalScreen{1600.0F, 1200.0F};
constexpr int kSettleFrames = 4;
// Six 60 Hz frames take as long as five ticks: runs whose frame counts agree modulo six meet the
// ticks at the same point of their frames.
constexpr std::uint64_t kTickCycleFrames = 6;

// A node of the last frame that the player acts on (no label) with the given name.
const ui::AccessNode* ra_control(ui_testkit::UiHarness& harness, std::string_view name,
                                 ui::WidgetId* id = nullptr) {
  for (const auto& [node_id, node] : harness.tree().nodes) {
    if (node.role == ui::Role::Label || ui_testkit::node_name(node) != name || !node.bounds) continue;
    if (id != nullptr) *id = node_id;
    return &node;
  }
  return nullptr;
}

// The commands the runtime admitted that are gameplay actions, with the tick a target was made for
// left out: the keys take more frames than the pointer to reach the same target.
std::vector<runtime::RuntimeCommand> ra_gameplay_commands(const runtime::MatchRuntimeState& state) {
  std::vector<runtime::RuntimeCommand> commands;
  for (const runtime::AcceptedCommand& record : state.accepted_history) {
    if (record.command.kind > runtime::kLastGameplayKind) continue;
    runtime::RuntimeCommand command = record.command;
    command.target.tick = 0;
    commands.push_back(command);
  }
  return commands;
}

// A running stocked match presenting the normal frame, whose first turn's tumbet has selected a
// weapon that takes a world target.
struct TargetMatch {
  RaView view{ra_data(), true, kNormalScreen};
  std::size_t slot = 0;

  void start(std::uint8_t code) {
    ASSERT_TRUE(view.ready());
    view.match().present_frames_as(MatchFrameKind::kNormal);
    ASSERT_NO_FATAL_FAILURE(start_turn_with_weapon(view, code, slot));
    ASSERT_TRUE(view.match().view().targeting.targeting_available);
  }
  [[nodiscard]] const presentation::TargetingState& targeting() { return view.match().view().targeting; }
  [[nodiscard]] sim::FixedPair tumbet() {
    const sim::MovementRecord& m = view.engine().actors[slot].movement;
    return {m.x / kPixel, m.y / kPixel};
  }
  void click_control(std::string_view name) {
    const ui::AccessNode* node = ra_control(view.harness(), name);
    ASSERT_NE(node, nullptr) << name;
    const auto& b = *node->bounds;
    view.harness().click_at(
        {static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
    ASSERT_NO_FATAL_FAILURE(view.frame());
  }
  // Gives the control the keyboard focus, then presses Enter on it.
  void press_with_keys(std::string_view name) {
    ui::WidgetId id{};
    ASSERT_NE(ra_control(view.harness(), name, &id), nullptr) << name;
    view.harness().push(ui::InputEvent::accessibility_action(id, ui::kActionFocus));
    ASSERT_NO_FATAL_FAILURE(view.frame());
    view.harness().key(ui::Key::Enter);
    ASSERT_NO_FATAL_FAILURE(view.frame());
  }
  // A screen point the world view maps to exactly the whole world pixel (x, y): the pointer's world
  // point keeps the fraction of the screen point, the keys give whole pixels.
  [[nodiscard]] std::optional<ui::Vec2> exactly_on(std::int32_t x, std::int32_t y) {
    const ui::AccessNode* node = ra_control(view.harness(), presentation::kMatchCameraLabel);
    if (node == nullptr || !view.match().view().camera) return std::nullopt;
    const auto& b = *node->bounds;
    const ui::Rect rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                        {static_cast<float>(b[2]), static_cast<float>(b[3])}};
    const presentation::CameraView& camera = *view.match().view().camera;
    const presentation::CameraTransform t = presentation::camera_view_transform(camera);
    const double zoom = presentation::camera_scale(camera);
    ui::Vec2 p{static_cast<float>(rect.min.x + t.origin_x + zoom * x),
               static_cast<float>(rect.min.y + t.origin_y + zoom * y)};
    const auto settle = [&](float& coordinate, bool horizontal, std::int32_t wanted) {
      const float start = coordinate;
      for (int step = 0; step < 256; ++step) {
        const std::optional<sim::FixedPair> w = presentation::view_point_to_world(camera, rect, p);
        if (w && (horizontal ? w->x : w->y) == wanted * kPixel) return true;
        const bool below = !w || (horizontal ? w->x : w->y) < wanted * kPixel;
        coordinate = std::nextafter(coordinate, below ? start + 1.0F : start - 1.0F);
      }
      return false;
    };
    if (!settle(p.x, true, x) || !settle(p.y, false, y)) return std::nullopt;
    return p;
  }
  [[nodiscard]] std::vector<runtime::RuntimeCommand> commands() {
    return ra_gameplay_commands(view.match().state());
  }
  void send(std::uint8_t kind, std::uint8_t code) {
    const std::optional<runtime::LocalControlView> control = view.match().local_control_view();
    ASSERT_TRUE(control.has_value());
    const auto sent = view.match().submit_control_input(
        runtime::ControlInput{control->tick, control->epoch, ++ordinal, kind, code});
    ASSERT_TRUE(sent.has_value()) << sent.error().message();
  }
  // Aims up a step, which puts the tumbet in its aiming pose.
  void take_aiming_pose() {
    ASSERT_NO_FATAL_FAILURE(send(ra_aim::kPressKind, ra_aim::kAimUpControl));
    ASSERT_NO_FATAL_FAILURE(view.frame());
    ASSERT_NO_FATAL_FAILURE(send(ra_aim::kReleaseKind, ra_aim::kAimUpControl));
    for (int f = 0; f < 5; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  }
  [[nodiscard]] std::int32_t aim() { return view.engine().inventory.actor_controls[slot].shooting.aim; }
  // The turn team's ammunition of the weapon with the code.
  [[nodiscard]] std::int32_t ammo(std::uint8_t code) {
    const engine::MatchEngine& engine = view.engine();
    const auto& weapons = engine.configuration.weapons;
    for (std::size_t row = 0; row < weapons.size(); ++row) {
      if (weapons[row].id == code) return engine.inventory.ammo[row][slot / 8];
    }
    return 0;
  }

  std::uint64_t ordinal = 0;
};

// The target the keys reach from the world's centre, where a new tumbet's target starts, in nudges
// of 16 pixels: the whole pixel nearest to the point on that grid.
sim::FixedPair ra_on_nudge_grid(const engine::MatchEngine& engine, std::int32_t x, std::int32_t y) {
  const std::uint32_t dimensions = engine.terrain.dimensions();
  const auto cx = static_cast<std::int32_t>((dimensions & 0xFFFF) / 2);
  const auto cy = static_cast<std::int32_t>((dimensions >> 16) / 2);
  const auto snap = [](std::int32_t v, std::int32_t c) {
    return c + kNudge * static_cast<std::int32_t>(std::lround(static_cast<double>(v - c) / kNudge));
  };
  return {snap(x, cx), snap(y, cy)};
}

}  // namespace ra_target

// In the running match's normal frame a click on the world chooses the active tumbet's target as the
// targeting panel's keys do: with the Homing Missile, the air strike, the girder and the teleport
// selected, the map click (after "Choose target on map") at a point of open sky above the tumbet and
// the nudges from the world's centre followed by "Use world target", all by focus and Enter, give the
// same admitted gameplay actions, and the target reaches the controls' records with the next tick.
// Once the Homing Missile has its target the pointer over the world aims it as Aim up and Aim down
// held over the same frames do. The compact frame of the local runtime skips target choice; the
// normal frame is the one that offers it.
TEST(RunningMatch, TheNormalFramesClickOnTheWorldChoosesTheTargetTheKeysChoose) {
  using namespace ra_target;
  for (const std::uint8_t code : {kHomingMissileCode, kAirStrikeCode, kGirderCode, kTeleportCode}) {
    SCOPED_TRACE(testing::Message() << "weapon " << int{code});
    const bool aims = code == kHomingMissileCode;
    sim::FixedPair target{};
    std::vector<runtime::RuntimeCommand> by_pointer;
    ra_aim::AimRun aimed_by_pointer;
    std::uint64_t aim_phase = 0;
    {
      TargetMatch m;
      ASSERT_NO_FATAL_FAILURE(m.start(code));
      const sim::FixedPair tumbet = m.tumbet();
      target = ra_on_nudge_grid(m.view.engine(), tumbet.x + 40, tumbet.y - 70);
      ASSERT_NO_FATAL_FAILURE(m.click_control(presentation::kChooseOnMapText));
      ASSERT_TRUE(m.targeting().choose_on_map);
      const std::optional<ui::Vec2> point = m.exactly_on(target.x, target.y);
      ASSERT_TRUE(point.has_value());
      m.view.harness().click_at(*point);
      ASSERT_NO_FATAL_FAILURE(m.view.frame());
      EXPECT_EQ(m.view.match().last_frame()->value(),
                (presentation::ChosenTarget{1, target.x * kPixel, target.y * kPixel}));
      EXPECT_FALSE(m.targeting().choose_on_map);
      EXPECT_FALSE(m.targeting().awaiting_target);
      EXPECT_EQ(m.targeting().target_refusal, "");
      for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
      const engine::StrikeAim& aim = m.view.match().prepared().chosen_targets()[m.slot];
      EXPECT_EQ(aim.target_present, 1);
      EXPECT_EQ(aim.target_x, target.x * kPixel);
      EXPECT_EQ(aim.target_y, target.y * kPixel);
      if (aims) {
        aim_phase = m.view.frames() % kTickCycleFrames;
        ASSERT_NO_FATAL_FAILURE(m.take_aiming_pose());
        const std::optional<ui::Vec2> aim_point = m.exactly_on(tumbet.x - 50, tumbet.y - 60);
        ASSERT_TRUE(aim_point.has_value());
        m.view.harness().move_to(*aim_point);
        std::uint8_t sent = 0;
        for (int f = 0; f < ra_aim::kAimFrames; ++f) {
          ASSERT_NO_FATAL_FAILURE(m.view.frame());
          aimed_by_pointer.last = m.view.match().view_services().last_pointer_aim();
          const std::uint8_t wanted = ra_aim::dispatched_pointer_aim(aimed_by_pointer.last);
          if (wanted != sent) {
            ASSERT_NO_FATAL_FAILURE(m.send(ra_aim::kPointerAimKind, wanted));
            aimed_by_pointer.pointer_inputs.push_back({f, wanted});
            sent = wanted;
          }
          aimed_by_pointer.aims.push_back(m.aim());
          const int last_input =
              aimed_by_pointer.pointer_inputs.empty() ? 0 : aimed_by_pointer.pointer_inputs.back()[0];
          if (sent == 0 && f > last_input + ra_aim::kSettleFrames) break;
        }
        EXPECT_FALSE(aimed_by_pointer.pointer_inputs.empty());
        EXPECT_EQ(aimed_by_pointer.last.aiming, 1);
        EXPECT_TRUE(aimed_by_pointer.last.pointer_over_view);
        EXPECT_LE(std::abs(aimed_by_pointer.last.aim_steps), 1);
      }
      by_pointer = m.commands();
    }

    std::vector<runtime::RuntimeCommand> by_keys;
    {
      TargetMatch m;
      ASSERT_NO_FATAL_FAILURE(m.start(code));
      const presentation::TargetingState& state = m.targeting();
      while (state.target_x != target.x) {
        ASSERT_NO_FATAL_FAILURE(m.press_with_keys(state.target_x < target.x ? presentation::kTargetRightText
                                                                            : presentation::kTargetLeftText));
      }
      while (state.target_y != target.y) {
        ASSERT_NO_FATAL_FAILURE(m.press_with_keys(state.target_y < target.y ? presentation::kTargetDownText
                                                                            : presentation::kTargetUpText));
      }
      ASSERT_NO_FATAL_FAILURE(m.press_with_keys(presentation::kUseWorldTargetText));
      for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
      EXPECT_EQ(m.view.match().prepared().chosen_targets()[m.slot].target_present, 1);
      if (aims) {
        // The keys aim from the same point of the tick cycle as the pointer did.
        while (m.view.frames() % kTickCycleFrames != aim_phase) ASSERT_NO_FATAL_FAILURE(m.view.frame());
        ASSERT_NO_FATAL_FAILURE(m.take_aiming_pose());
        std::vector<std::int32_t> aimed_by_keys;
        ASSERT_NO_FATAL_FAILURE(ra_aim::aim_by_keys(m, aimed_by_pointer, aimed_by_keys));
        EXPECT_EQ(aimed_by_keys, aimed_by_pointer.aims);
      }
      by_keys = m.commands();
    }
    ASSERT_EQ(by_pointer.size(), 2u);
    EXPECT_TRUE(by_pointer[1].is_gameplay(runtime::GameplayKind::kChooseTarget));
    EXPECT_EQ(by_pointer[1].target.x, target.x * kPixel);
    EXPECT_EQ(by_pointer[1].target.y, target.y * kPixel);
    EXPECT_EQ(by_keys, by_pointer);
  }
}

// A target chosen while the world-target choice is open (the tumbet aiming) sets off a weapon that acts
// on the point itself: the air strike's target is followed by a charge started and released at once,
// and the shot uses up a strike of the team's stock and ends the turn's action. The Homing Missile
// only takes its target; the player fires it. A tumbet standing idle, as the girder and the teleport
// leave it, takes the target alone (the test above), and so does one whose click was refused (the
// next test).
TEST(RunningMatch, ATargetChosenWhileAimingSetsOffTheWeaponsThatActOnThePoint) {
  using namespace ra_target;
  // Long enough for a strike's tick to come round and take its shot, three times over.
  constexpr int kShotFrames = 30;
  struct Case {
    std::uint8_t code;
    bool fires;
  };
  for (const Case c : {Case{kHomingMissileCode, false}, Case{kAirStrikeCode, true}}) {
    SCOPED_TRACE(testing::Message() << "weapon " << int{c.code});
    TargetMatch m;
    ASSERT_NO_FATAL_FAILURE(m.start(c.code));
    ASSERT_NO_FATAL_FAILURE(m.take_aiming_pose());
    ASSERT_EQ(m.view.engine().actors[m.slot].movement.mode, sim::MovementMode::kAiming);
    EXPECT_EQ(runtime::target_choice_open(m.view.engine()), c.fires);
    const sim::FixedPair tumbet = m.tumbet();
    const sim::FixedPair target = ra_on_nudge_grid(m.view.engine(), tumbet.x + 40, tumbet.y - 70);
    ASSERT_NO_FATAL_FAILURE(m.click_control(presentation::kChooseOnMapText));
    const std::optional<ui::Vec2> point = m.exactly_on(target.x, target.y);
    ASSERT_TRUE(point.has_value());
    const std::int32_t stock = m.ammo(c.code);
    m.view.harness().click_at(*point);
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_EQ(m.targeting().target_refusal, "");
    // The fixture's weapon sprites give the strike's carrier no presentation profile, so the frames
    // after the shot may fail to present; the match runs on underneath. A shot ends the turn's
    // action: the turn goes on to its retreat.
    const sim::TurnRecord& turn = m.view.engine().turn;
    for (int f = 0; f < kShotFrames && turn.phase == sim::TurnPhase::Active; ++f) m.view.frame_as_it_comes();
    ASSERT_FALSE(m.view.match().state().pacing.stop_error.has_value());
    EXPECT_EQ(turn.phase != sim::TurnPhase::Active, c.fires);

    const std::vector<runtime::RuntimeCommand> commands = m.commands();
    ASSERT_EQ(commands.size(), c.fires ? 4u : 2u);
    EXPECT_TRUE(commands[0].is_gameplay(runtime::GameplayKind::kSelectWeapon));
    EXPECT_TRUE(commands[1].is_gameplay(runtime::GameplayKind::kChooseTarget));
    EXPECT_EQ(commands[1].target.x, target.x * kPixel);
    EXPECT_EQ(commands[1].target.y, target.y * kPixel);
    if (c.fires) {
      EXPECT_TRUE(commands[2].is_gameplay(runtime::GameplayKind::kStartCharge));
      EXPECT_TRUE(commands[3].is_gameplay(runtime::GameplayKind::kReleaseCharge));
      EXPECT_EQ(m.ammo(c.code), stock - 1);
    } else {
      EXPECT_EQ(m.ammo(c.code), stock);
    }
  }
}

// The normal frame's refusals and its other choices. A girder target in the ground and a Teleport
// target deep in it are refused by the target cursor: its sentence becomes the target feedback line,
// the toggle stays on and nothing is submitted. The girder size and the strike's side chosen in the
// targeting panel are admitted as gameplay actions and reach the controls' records. A click on the
// world view where it shows no world chooses nothing and refuses nothing, and once the view is back
// in the compact frame no click chooses a target.
TEST(RunningMatch, TheNormalFramesRefusalsShowAsItsFeedbackAndItsChoicesReachTheMatch) {
  using namespace ra_target;
  const auto feedback_shown = [](TargetMatch& m, const std::string& text) {
    return ra_node(m.view.harness(), [&](const std::string& n) { return n == text; }) != nullptr;
  };
  const auto admitted = [](TargetMatch& m, runtime::GameplayKind kind) {
    std::vector<runtime::RuntimeCommand> found;
    for (const runtime::RuntimeCommand& c : m.commands()) {
      if (c.is_gameplay(kind)) found.push_back(c);
    }
    return found;
  };
  struct Case {
    std::uint8_t code;
    std::int32_t depth;  // how far below the tumbet the click is, in world pixels
    std::string_view refusal;
  };
  for (const Case c : {Case{kGirderCode, 60, engine::kGirderCannotBePlaced},
                       Case{kTeleportCode, 0, engine::kNoFreeTeleportPosition}}) {
    SCOPED_TRACE(testing::Message() << "weapon " << int{c.code});
    TargetMatch m;
    ASSERT_NO_FATAL_FAILURE(m.start(c.code));
    ASSERT_NO_FATAL_FAILURE(m.click_control(presentation::kChooseOnMapText));
    const sim::FixedPair tumbet = m.tumbet();
    // The Teleport's click lies deeper in the ground than its search reaches, above and below.
    const std::int32_t y =
        c.code == kTeleportCode ? m.view.engine().terrain.layout().height - 40 : tumbet.y + c.depth;
    const std::optional<ui::Vec2> point = m.exactly_on(tumbet.x, y);
    ASSERT_TRUE(point.has_value());
    m.view.harness().click_at(*point);
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_FALSE(m.view.match().last_frame()->value().present());
    EXPECT_EQ(m.targeting().target_refusal, c.refusal);
    EXPECT_TRUE(m.targeting().choose_on_map);
    EXPECT_TRUE(m.targeting().awaiting_target);
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_TRUE(feedback_shown(m, std::string(c.refusal)));
    EXPECT_TRUE(admitted(m, runtime::GameplayKind::kChooseTarget).empty());
    EXPECT_EQ(m.view.match().prepared().chosen_targets()[m.slot].target_present, 0);
  }

  {
    SCOPED_TRACE("girder size");
    TargetMatch m;
    ASSERT_NO_FATAL_FAILURE(m.start(kGirderCode));
    ASSERT_NO_FATAL_FAILURE(m.click_control("Large girder"));
    for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
    const std::vector<runtime::RuntimeCommand> variants = admitted(m, runtime::GameplayKind::kGirderVariant);
    ASSERT_EQ(variants.size(), 1u);
    EXPECT_EQ(variants[0].value, 9);
    EXPECT_EQ(m.view.match().prepared().girder_variants()[m.slot], 9);
    EXPECT_EQ(m.targeting().pending_girder_variant, std::nullopt);
  }

  {
    SCOPED_TRACE("strike side");
    TargetMatch m;
    ASSERT_NO_FATAL_FAILURE(m.start(kAirStrikeCode));
    ASSERT_NO_FATAL_FAILURE(m.click_control("Strike from right"));
    for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
    const std::vector<runtime::RuntimeCommand> sides = admitted(m, runtime::GameplayKind::kStrikeDirection);
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].value, -1);
    EXPECT_EQ(m.view.match().prepared().chosen_targets()[m.slot].direction, -1);
    EXPECT_EQ(m.targeting().pending_strike_direction, std::nullopt);

    // Where the world view shows no world a click names no point.
    ASSERT_NO_FATAL_FAILURE(m.click_control(presentation::kChooseOnMapText));
    const ui::AccessNode* view = ra_control(m.view.harness(), presentation::kMatchCameraLabel);
    ASSERT_NE(view, nullptr);
    const auto& b = *view->bounds;
    const ui::Rect rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                        {static_cast<float>(b[2]), static_cast<float>(b[3])}};
    const presentation::CameraView& camera = *m.view.match().view().camera;
    std::optional<ui::Vec2> outside;
    for (const ui::Vec2 corner :
         {rect.min, rect.max, ui::Vec2{rect.min.x, rect.max.y}, ui::Vec2{rect.max.x, rect.min.y}}) {
      if (!presentation::view_point_to_world(camera, rect, corner)) outside = corner;
    }
    // The world view is taller than the world it shows at this size.
    ASSERT_TRUE(outside.has_value());
    m.view.harness().click_at(*outside);
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_FALSE(m.view.match().last_frame()->value().present());
    EXPECT_EQ(m.targeting().target_refusal, "");
    EXPECT_TRUE(m.targeting().choose_on_map);

    // Back in the compact frame a click on the world chooses nothing either.
    const sim::FixedPair tumbet = m.tumbet();
    const std::optional<ui::Vec2> sky = m.exactly_on(tumbet.x, tumbet.y - 80);
    ASSERT_TRUE(sky.has_value());
    m.view.match().present_frames_as(MatchFrameKind::kCompact);
    m.view.harness().click_at(*sky);
    ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_FALSE(m.view.match().last_frame()->value().present());
    EXPECT_TRUE(m.targeting().awaiting_target);
    for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
    EXPECT_TRUE(admitted(m, runtime::GameplayKind::kChooseTarget).empty());
  }
}

// A caller that submits what the view asked for itself gets the requests back once, and nothing
// reaches the match.
TEST(RunningMatch, AFrameCanHandWhatTheViewAskedForBackToItsCaller) {
  using namespace ra_target;
  const auto admitted = [](TargetMatch& m, runtime::GameplayKind kind) {
    return std::ranges::count_if(m.commands(),
                                 [&](const runtime::RuntimeCommand& c) { return c.is_gameplay(kind); });
  };
  for (const bool girder : {true, false}) {
    SCOPED_TRACE(girder ? "girder size" : "strike side");
    TargetMatch m;
    ASSERT_NO_FATAL_FAILURE(m.start(girder ? kGirderCode : kAirStrikeCode));
    m.view.hand_back_requests();
    ASSERT_NO_FATAL_FAILURE(m.click_control(girder ? "Large girder" : "Strike from right"));
    for (int f = 0; f < kSettleFrames; ++f) ASSERT_NO_FATAL_FAILURE(m.view.frame());
    std::vector<ViewRequests> asked;
    for (const auto& frame : m.view.handed_back()) {
      ASSERT_TRUE(frame.has_value()) << frame.error().message();
      if (*frame != ViewRequests{}) asked.push_back(*frame);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].target, std::nullopt);
    EXPECT_EQ(asked[0].girder_variant, girder ? std::optional<std::int32_t>{9} : std::nullopt);
    EXPECT_EQ(asked[0].strike_direction, girder ? std::nullopt : std::optional<std::int32_t>{-1});
    EXPECT_EQ(m.targeting().pending_girder_variant, std::nullopt);
    EXPECT_EQ(m.targeting().pending_strike_direction, std::nullopt);
    EXPECT_EQ(admitted(m, runtime::GameplayKind::kGirderVariant), 0);
    EXPECT_EQ(admitted(m, runtime::GameplayKind::kStrikeDirection), 0);
  }
}

// The weapon panel reads the icons of the HUD's artwork through the running match: the highlighted
// bazooka the archive holds, with the digest of its file, and for an icon it lacks its failure text.
TEST(RunningMatch, TheWeaponIconsComeFromTheHudsArtwork) {
  testkit::MatchDataFixture data = test::legible_theme_data();
  const std::vector<std::uint8_t> icon = testkit::write_sample_img8(32, 32, 8);
  data.sprites.set("data\\icons\\hi\\bazooka.img", icon);
  RaView view(data);
  ASSERT_TRUE(view.ready());
  const RunningLocalMatch& match = view.match();
  const std::shared_ptr<const runtime::WeaponIcon> found = match.weapon_icon_variant(1, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->width, 32);
  EXPECT_EQ(found->height, 32);
  EXPECT_EQ(found->rgba.size(), 32u * 32u * 4u);
  EXPECT_EQ(found->source_digest, base::sha256(icon));
  EXPECT_NE(match.weapon_icon(1), nullptr);
  EXPECT_EQ(match.weapon_icon_variant(1, false), nullptr);
  EXPECT_EQ(match.weapon_name(1), std::nullopt);
  EXPECT_EQ(match.weapon_name(2), "data\\icons\\hi\\hmissile.img: missing original icon");
}

// The name a living tumbet's classic label is announced with: its team, its member and its health.
std::string ra_label_name(const engine::MatchEngine& engine, const sim::MatchActorSlot& actor) {
  const auto& team = engine.configuration.teams[actor.movement.team - 1];
  const auto text = [](const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  return "Team " + std::to_string(actor.movement.team) + ": " + text(team.name) + "; tumbet " +
         std::to_string(actor.movement.member) + ": " + text(team.tumbet_names[actor.movement.member - 1]) +
         "; health " + std::to_string(actor.health.record.health);
}

// Without the theme artwork the world is drawn in the preview pass, which labels every living
// tumbet above it: one "prepared-tumbet-label" node each, named with its team, member and health,
// and nothing else of the frame is announced as a tumbet's label.
TEST(RunningMatch, EveryLivingTumbetCarriesItsClassicLabel) {
  testkit::MatchDataFixture data = ra_data();
  data.level.remove("back.spr");
  RaView view(data);
  ASSERT_TRUE(view.ready());
  ASSERT_FALSE(view.match().view().theme_artwork.available());
  for (int f = 0; f < 5; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  const engine::MatchEngine& engine = view.engine();
  std::size_t living = 0;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& actor = engine.actors[slot];
    if (!actor.occupied() || actor.health.bound != 1) continue;
    ++living;
    const std::string name = ra_label_name(engine, actor);
    const ui::AccessNode* node = view.harness().find_node(ui::Role::Label, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_TRUE(node->bounds.has_value()) << name;
    EXPECT_TRUE(node->description.has_value()) << name;
  }
  ASSERT_GT(living, 0u);
  std::size_t labels = 0;
  for (const auto& [id, node] : view.harness().tree().nodes)
    if (node.role == ui::Role::Label && ui_testkit::node_name(node).starts_with("Team ") &&
        ui_testkit::node_name(node).find("; tumbet ") != std::string::npos)
      ++labels;
  EXPECT_EQ(labels, living);

  // The detail mode hides them all; labels are presentation only, so the match runs on unchanged.
  const std::uint64_t tick = engine.trailer.tick_counter;
  match_ui::cycle_label_detail_mode(view.harness().context());
  match_ui::cycle_label_detail_mode(view.harness().context());
  ASSERT_NO_FATAL_FAILURE(view.frame());
  for (const auto& [id, node] : view.harness().tree().nodes)
    EXPECT_EQ(ui_testkit::node_name(node).find("; tumbet "), std::string::npos)
        << ui_testkit::node_name(node);
  EXPECT_GT(engine.trailer.tick_counter, tick);
}

// With the theme artwork the world is drawn from the theme's queue, whose name labels (the name line
// and the health line) stand over every living tumbet; the classic labels belong to the preview pass
// only and are not drawn besides them: every node announced as a tumbet's label is one of the two
// lines of the queue's label, described as the queue's labels are.
TEST(RunningMatch, WithTheThemeArtworkOnlyTheQueuesNameLabelsStandOverTheTumbets) {
  RaView view;
  ASSERT_TRUE(view.ready());
  ASSERT_TRUE(view.match().view().theme_artwork.available());
  for (int f = 0; f < 5; ++f) ASSERT_NO_FATAL_FAILURE(view.frame());
  const engine::MatchEngine& engine = view.engine();
  std::map<std::string, std::size_t> lines;
  for (const auto& [id, node] : view.harness().tree().nodes) {
    const std::string name = ui_testkit::node_name(node);
    if (node.role != ui::Role::Label || !name.starts_with("Team ") ||
        name.find("; tumbet ") == std::string::npos)
      continue;
    ++lines[name];
    ASSERT_TRUE(node.description.has_value()) << name;
    EXPECT_TRUE(*node.description == presentation::kLabelDrawnInPaletteFont ||
                *node.description == presentation::kLabelSelectorUnavailable)
        << name << ": " << *node.description;
  }
  std::size_t living = 0;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& actor = engine.actors[slot];
    if (!actor.occupied() || actor.health.bound != 1) continue;
    ++living;
    EXPECT_EQ(lines[ra_label_name(engine, actor)], 2u) << ra_label_name(engine, actor);
  }
  ASSERT_GT(living, 0u);
  EXPECT_EQ(lines.size(), living);
}

// The runtime's status panels draw the projectile line beside the battlefield; the normal frame of
// the same UI frame only reads the choice back, so the line is drawn once.
TEST(RunningMatch, TheRuntimesStatusPanelsShowTheProjectilesInFlight) {
  RaView view;
  ASSERT_TRUE(view.ready());
  ASSERT_NO_FATAL_FAILURE(view.frame());
  const std::string line = "Projectiles in flight: 0 \u00b7 Mortar impact children in flight: 0";
  ui_testkit::UiHarness panels([&](ui::Ui& ui) {
    view.match().draw_status_panels(ui);
    view.match().draw_status_panels(ui);
  });
  panels.frame();
  std::size_t shown = 0;
  for (const auto& [id, node] : panels.tree().nodes)
    if (ui_testkit::node_name(node) == line) ++shown;
  EXPECT_EQ(shown, 1u);
}

}  // namespace
}  // namespace zk::view_assembly
