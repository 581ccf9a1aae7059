// The scene preview page through the UI test kit on a game folder made by our own writers: the
// prompt before a load, the load on the data worker with the result pump's hand-over, walking steps
// by the buttons, the walk off the ground and the reset of the movement.
#include "zk/scene_preview_page/scene_preview_page.h"
#include "folder_panel_arrangement.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

#include "data_job_test_support.h"
#include "data_source_test_support.h"
#include "scene_preview_fixture.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/result_pump.h"
#include "zk/presentation/camera_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/scene_sources_window.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scene_preview_page {
namespace {

// The pump hands the loaded scene to the page.
class PageHandlers final : public data_source::ResultHandlers {
 public:
  explicit PageHandlers(ScenePreviewView& view) : view_(view) {}
  void upload_scene_preview_textures(data_source::DataSourceState&,
                                     const data_source::PreparedWalkScene& prepared) override {
    accept_walk_scene(view_, prepared);
  }

 private:
  ScenePreviewView& view_;
};

struct PageRig {
  testkit::GameFolder folder;
  data_source::DataSourceState data;
  data_source::RecordPreviewJobs jobs{data};
  ScenePreviewView view;
  ScenePreviewSources sources{"Data/land.dat", "Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr"};
  PageHandlers handlers{view};
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { scene_preview_window(view, data, jobs, sources, {}, ui); },
      ui::Vec2{800.0F, 600.0F}};

  explicit PageRig(std::vector<std::uint8_t> landscape) {
    folder.add_file("Data/land.dat", landscape);
    folder.add_file("Data/Gfx/Gfx.dir",
                    testkit::DirWriter()
                        .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                        .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                        .bytes());
    data_source::test_support::open_folder_fields(data).asset_store =
        data_source::test_support::store_of(folder);
    data_source::test_support::open_folder_fields(data).data_folder = folder.root();
  }
  void load() {
    view.anchor = {100, 393};
    harness.frame();
    if (!view.sources_open) ASSERT_TRUE(harness.click_node(ui::Role::Button, "Scene sources"));
    ASSERT_TRUE(harness.click_node(ui::Role::Button, "Load terrain and tumbet"));
    data_source::test_support::run_frames_until_settled(data, {}, handlers);
    harness.frame();
  }
  // The screen point of a landscape pixel's centre in the view of the last frame.
  [[nodiscard]] ui::Vec2 screen_point(std::uint16_t x, std::uint16_t y) const {
    const presentation::CameraView& camera = *view.textures.camera;
    const ui::AccessNode* node = harness.find_node(
        ui::Role::Image,
        "Terrain and tumbet scene preview; Ctrl-click places the tumbet, A and D step, arrow keys pan");
    EXPECT_NE(node, nullptr);
    if (node == nullptr || !node->bounds) return {};
    const presentation::CameraTransform t = presentation::camera_view_transform(camera);
    const double ppp = camera.pixels_per_point;
    const double left = std::round(((*node->bounds)[0] + t.origin_x) * ppp) / ppp;
    const double top = std::round(((*node->bounds)[1] + t.origin_y) * ppp) / ppp;
    return {static_cast<float>(left + (x + 0.5) * t.width / camera.world_width),
            static_cast<float>(top + (y + 0.5) * t.height / camera.world_height)};
  }
  void ctrl_click(ui::Vec2 at) {
    harness.move_to(at);
    harness.push(ui::InputEvent::pointer_button(at, ui::PointerButton::Primary, true, {.ctrl = true}));
    harness.push(ui::InputEvent::pointer_button(at, ui::PointerButton::Primary, false, {.ctrl = true}));
    harness.frame();
  }
};

// The text or number field that the caption labels.
std::optional<ui::WidgetId> field_of(const ui_testkit::UiHarness& harness, std::string_view caption) {
  const std::optional<ui::WidgetId> label = harness.find_node_id(ui::Role::Label, caption);
  if (!label) return std::nullopt;
  for (const auto& [id, node] : harness.tree().nodes)
    for (const ui::WidgetId by : node.labelled_by)
      if (by == *label && node.role != ui::Role::Label) return id;
  return std::nullopt;
}

TEST(ScenePreviewPage, PromptsForALoadAndShowsTheLoadedScene) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, kNoPreviewPrompt), nullptr);
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  EXPECT_EQ(rig.data.status_line(), "Terrain and tumbet loaded.");
  EXPECT_EQ(rig.data.derived().walk_caption,
            "Terrain: Data/land.dat. Tumbet: data\\spr\\wwalk.spr from Data/Gfx/Gfx.dir.");
  EXPECT_TRUE(rig.view.textures.scene_texture.has_value());
  EXPECT_TRUE(rig.view.textures.atlas_texture.has_value());
  EXPECT_TRUE(rig.view.textures.camera.has_value());
  EXPECT_FALSE(rig.view.upload_forced);
  EXPECT_EQ(rig.harness.find_node(ui::Role::Label, kNoPreviewPrompt), nullptr);

  // A step moves only the tumbet's quads: neither the landscape nor the atlas is sent again.
  const auto landscape = rig.view.textures.last_scene_image;
  const auto atlas = rig.view.textures.last_atlas_image;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Step right"));
  EXPECT_EQ(rig.view.status, "Walking preview advanced.");
  EXPECT_EQ(rig.view.loaded->scene.walker->x, (100 << 16) + (1 << 15));
  rig.harness.frame();
  EXPECT_EQ(rig.view.textures.last_scene_image, landscape);
  EXPECT_EQ(rig.view.textures.last_atlas_image, atlas);
  // The handed-over scene itself did not walk.
  const auto handed = std::static_pointer_cast<const scene_preview_jobs::LoadedScenePreview>(
      rig.data.derived().walk_scene->frames);
  EXPECT_EQ(handed->scene.walker->x, 100 << 16);

  // Another game-data folder drops the accepted scene, and the page's copy with it.
  data_source::test_support::folder_derived(rig.data) = data_source::FolderDerivedState{};
  rig.harness.frame();
  EXPECT_FALSE(rig.view.loaded.has_value());
  EXPECT_FALSE(rig.view.textures.scene_texture.has_value());
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, kNoPreviewPrompt), nullptr);
}

TEST(ScenePreviewPage, TheHelpLineNamesTheStepKeysWithOrWithoutAPreview) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.harness.frame();
  EXPECT_NE(
      rig.harness.find_node(ui::Role::Label,
                            "A / D: one step per press · Ctrl-click: place tumbet · Drag or arrow keys: pan"),
      nullptr);
  rig.view.step_keys = {ui::Key::ArrowLeft, ui::Key::ArrowRight};
  rig.load();
  const std::string line = scene_preview_help_line(rig.view.step_keys);
  EXPECT_EQ(line,
            fmt::format("{} / {}: one step per press · Ctrl-click: place tumbet · Drag or arrow keys: pan",
                        ui::key_name(ui::Key::ArrowLeft), ui::key_name(ui::Key::ArrowRight)));
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, line), nullptr);
}

TEST(SceneMarker, CoversTheTumbetAndScalesWithThePicture) {
  // A marker at (10, 20) of 30 × 40 on a picture drawn at twice its pixel size.
  const ui::Rect picture{{5.0F, 7.0F}, {5.0F + 2 * 1920.0F, 7.0F + 2 * 696.0F}};
  EXPECT_EQ(scene_marker_screen_rect(picture, 1920, SceneMarker{10, 20, 30, 40}),
            (ui::Rect{{25.0F, 47.0F}, {85.0F, 127.0F}}));

  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value());
  const terrain_source::PreviewScene& scene = rig.view.loaded->scene;
  const std::optional<SceneMarker> marker = scene_preview_marker(scene);
  ASSERT_TRUE(marker.has_value());
  const auto instances = scene_preview::preview_scene_instances(scene);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(*marker, (SceneMarker{instances[0].left, instances[0].top, instances[0].right - instances[0].left,
                                  instances[0].bottom - instances[0].top}));
  // The marker surrounds the tumbet's pose.
  EXPECT_LE(marker->left, 100u);
  EXPECT_GE(marker->left + marker->width, 100u);
  EXPECT_LE(marker->top, 393u);
  EXPECT_GE(marker->top + marker->height, 380u);
}

TEST(ScenePreviewPage, AWalkOffTheGroundStopsUntilTheMovementIsReset) {
  // A ledge ending at column 110 over a floor at row 600.
  PageRig rig(
      scene_preview::test::fixture_landscape([](int x, int y) { return (x < 110 && y >= 400) || y >= 600; }));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  for (int i = 0; i < 100 && rig.view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk; ++i)
    ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Step right"));
  EXPECT_EQ(rig.view.status, "Manual airborne preview entered. Press Step falling to update once.");
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Manual falling preview: each click advances one update."),
            nullptr);
  // Each click of "Step falling" advances the fall once, until it lands on the floor below.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Step falling"));
  EXPECT_EQ(rig.view.status, "Manual airborne preview advanced once.");
  int clicks = 1;
  while (rig.view.status == "Manual airborne preview advanced once." && clicks < 200) {
    ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Step falling"));
    ++clicks;
  }
  EXPECT_EQ(rig.view.status, "Manual airborne preview landed; reset movement to continue.");
  EXPECT_EQ(rig.view.anchor[1], 593);  // on the floor
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Falling preview stopped. Reset movement to continue."),
            nullptr);
  // "Step falling" is disabled once the fall stopped.
  const auto landed = rig.view.loaded->scene.airborne;
  rig.harness.click_node(ui::Role::Button, "Step falling");
  EXPECT_EQ(rig.view.status, "Manual airborne preview landed; reset movement to continue.");
  EXPECT_EQ(rig.view.loaded->scene.airborne, landed);
  EXPECT_FALSE(rig.harness.click_node(ui::Role::Button, "Step right") &&
               rig.view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk);
  rig.view.anchor = {100, 393};
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Reset movement"));
  EXPECT_EQ(rig.view.loaded->scene.pose_state, terrain_source::kPoseReadyToWalk);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
  EXPECT_EQ(rig.view.status, "Preview anchor moved. Press A or D to step.");
}

TEST(ScenePreviewPage, AnAnchorOffTheLandscapeIsRefusedAndThePoseKept) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  // A negative anchor never reaches the load as a wrapped pose.
  start_scene_preview_load(rig.jobs, rig.sources, {-1, 5}, {});
  EXPECT_TRUE(rig.data.slot.empty());
  EXPECT_EQ(rig.data.status_line(),
            "Preview anchor (-1, 5) lies outside the landscape; the previous pose has been retained.");
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  const terrain_source::PreviewWalker before = *rig.view.loaded->scene.walker;
  struct Case {
    std::int32_t x;
    std::int32_t y;
  };
  for (const Case c : {Case{-1, 5}, Case{1920, 10}, Case{10, 696}, Case{-32768, -32768}}) {
    EXPECT_TRUE(place_scene_preview_anchor(rig.view, c.x, c.y));
    EXPECT_EQ(rig.view.status,
              fmt::format("Preview anchor ({}, {}) lies outside the landscape; the previous pose "
                          "has been retained.",
                          c.x, c.y));
    EXPECT_EQ(rig.view.loaded->scene.walker->x, before.x);
    EXPECT_EQ(rig.view.anchor, (std::array<std::int16_t, 2>{100, 393}));
  }
}

TEST(ScenePreviewPage, PlacingAtThePoseLeavesTheSceneAndElsewhereMovesTheTumbet) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  const auto batch = rig.view.loaded->scene.batch;
  EXPECT_TRUE(place_scene_preview_anchor(rig.view, 100, 393));
  EXPECT_EQ(rig.view.status, "Preview anchor moved. Press A or D to step.");
  EXPECT_EQ(rig.view.loaded->scene.batch, batch);
  EXPECT_TRUE(place_scene_preview_anchor(rig.view, 300, 393));
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 300 << 16);
  EXPECT_EQ(rig.view.anchor, (std::array<std::int16_t, 2>{300, 393}));
  EXPECT_NE(rig.view.loaded->scene.batch, batch);
  // Without a preview nothing is placed.
  ScenePreviewView empty;
  EXPECT_FALSE(place_scene_preview_anchor(empty, 10, 10));
}

// A cancel that arrives once the worker has built the new scene, before it answers, ends the load
// with the cancellation sentence: nothing of the new scene is taken and the shown scene stays.
TEST(ScenePreviewPage, CancellingWhileTheSceneIsBuiltRetainsThePreviousScene) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  ASSERT_TRUE(place_scene_preview_anchor(rig.view, 300, 393));
  const auto shown = rig.view.loaded->scene.batch;

  std::promise<bool> built;
  std::promise<void> resume;
  std::shared_future<void> resumed = resume.get_future().share();
  data_source::start_scene_preview_load(
      rig.data,
      [&built, resumed, sources = rig.sources](std::shared_ptr<const assets::AssetStore> store,
                                               const data_source::DataJobContext& context) {
        data_source::DataJobMessage message = scene_preview_jobs::run_scene_preview_load_job(
            scene_preview_jobs::ScenePreviewLoadRequest{.landscape_path = sources.terrain,
                                                        .archive_path = sources.archive,
                                                        .entry = sources.entry,
                                                        .store = std::move(store),
                                                        .pose = {500, 393}},
            context);
        built.set_value(std::holds_alternative<data_source::WalkScenePrepared>(message));
        resumed.wait();
        return message;
      },
      {});
  ASSERT_FALSE(rig.data.slot.empty()) << rig.data.status_line();
  std::future<bool> scene_built = built.get_future();
  ASSERT_EQ(scene_built.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(scene_built.get());
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Cancel loading"));
  resume.set_value();
  data_source::test_support::run_frames_until_settled(rig.data, {}, rig.handlers);
  ASSERT_TRUE(rig.data.slot.empty());
  EXPECT_EQ(rig.data.status_line(), data_source::kLoadingCancelled);
  ASSERT_TRUE(rig.view.loaded.has_value());
  EXPECT_EQ(rig.view.loaded->scene.batch, shown);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 300 << 16);
}

TEST(ScenePreviewPage, FocusTumbetZoomsOnAnAnchorOnTheLandscapeOnly) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.textures.camera.has_value()) << rig.data.status_line();
  // An anchor left of the landscape, with a camera that does not confine its centre, does nothing.
  rig.view.anchor = {-1, 5};
  const presentation::CameraView fitted = *rig.view.textures.camera;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Focus tumbet"));
  EXPECT_EQ(*rig.view.textures.camera, fitted);
  // On the landscape the view zooms to 4 and centres on the anchor.
  rig.view.anchor = {960, 348};
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Focus tumbet"));
  const presentation::CameraView& camera = *rig.view.textures.camera;
  EXPECT_EQ(presentation::camera_effective_zoom(camera), kFocusTumbetZoom);
  const std::array<double, 2> centre = presentation::camera_view_centre(camera);
  EXPECT_NEAR(centre[0], 960.0, 0.5);
  EXPECT_NEAR(centre[1], 348.0, 0.5);
  // Focusing never moves the tumbet.
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
}

TEST(ScenePreviewPage, ACtrlClickPlacesTheTumbetUnlessAJobRuns) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  rig.ctrl_click(rig.screen_point(300, 393));
  EXPECT_EQ(rig.view.anchor, (std::array<std::int16_t, 2>{300, 393}));
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 300 << 16);
  EXPECT_EQ(rig.view.status, "Preview anchor moved. Press A or D to step.");
  // A click without Ctrl places nothing.
  const ui::Vec2 elsewhere = rig.screen_point(500, 393);
  rig.harness.click_at(elsewhere);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 300 << 16);

  // While a job runs the click does not move the tumbet.
  std::promise<void> resume;
  std::shared_future<void> resumed = resume.get_future().share();
  data_source::start_scene_preview_load(
      rig.data,
      [resumed](std::shared_ptr<const assets::AssetStore>, const data_source::DataJobContext&) {
        resumed.wait();
        return data_source::DataJobMessage{data_source::Failed{"stopped"}};
      },
      {});
  ASSERT_FALSE(rig.data.slot.empty()) << rig.data.status_line();
  rig.ctrl_click(elsewhere);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 300 << 16);
  EXPECT_EQ(rig.view.anchor, (std::array<std::int16_t, 2>{300, 393}));
  resume.set_value();
  data_source::test_support::run_frames_until_settled(rig.data, {}, rig.handlers);
}

TEST(ScenePreviewPage, TheAnchorFieldsPutTheTumbetBackToRest) {
  PageRig rig(
      scene_preview::test::fixture_landscape([](int x, int y) { return (x < 110 && y >= 400) || y >= 600; }));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Scene sources"));
  ASSERT_TRUE(rig.view.sources_open);
  const std::optional<ui::WidgetId> x_field = field_of(rig.harness, "X: ");
  ASSERT_TRUE(x_field.has_value());
  const auto type_x = [&](double x) {
    ui::InputEvent set = ui::InputEvent::accessibility_action(*x_field, ui::kActionSetValue);
    set.data = ui::ActionData::Number;
    set.number = x;
    rig.harness.push(set);
    rig.harness.frame();
  };

  // An anchor equal to the pose of a scene ready to walk changes neither the scene nor the status.
  rig.view.status = "unchanged";
  const auto batch = rig.view.loaded->scene.batch;
  type_x(100);
  EXPECT_EQ(rig.view.loaded->scene.batch, batch);
  EXPECT_EQ(rig.view.status, "unchanged");
  // Another anchor moves the tumbet there and still keeps the status.
  type_x(60);
  EXPECT_EQ(rig.view.anchor[0], 60);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 60 << 16);
  EXPECT_EQ(rig.view.status, "unchanged");

  // Off the ledge: the fall starts; typing the anchor back puts it to rest, ready to walk.
  for (int i = 0; i < 200 && rig.view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk; ++i)
    step_scene_preview_walk(rig.view, 1);
  ASSERT_NE(rig.view.loaded->scene.pose_state, terrain_source::kPoseReadyToWalk);
  type_x(50);
  EXPECT_EQ(rig.view.loaded->scene.pose_state, terrain_source::kPoseReadyToWalk);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 50 << 16);
  // A negative anchor is refused with its sentence and the pose kept.
  type_x(-7);
  EXPECT_EQ(rig.view.anchor[0], -7);
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 50 << 16);
  EXPECT_EQ(rig.view.status,
            "Preview anchor (-7, 393) lies outside the landscape; the previous pose has been retained.");
}

TEST(ScenePreviewPage, TheSourcesWindowEditsTheSelectionAndCloses) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(ui::Role::Label, kSceneSourcesTitle), nullptr);
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Scene sources"));
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, kSceneSourcesTitle), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, fmt::format("Data folder: {}", rig.folder.root())),
            nullptr);
  for (const std::string_view caption :
       {"Terrain filename", "Tumbet archive filename", "Tumbet archive entry"})
    EXPECT_TRUE(field_of(rig.harness, caption).has_value()) << caption;
  // Typing goes into the selection.
  const std::optional<ui::WidgetId> terrain = field_of(rig.harness, "Terrain filename");
  ASSERT_TRUE(terrain.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*terrain, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.push(ui::InputEvent::text_event("x"));
  rig.harness.frame();
  EXPECT_EQ(rig.sources.terrain, "Data/land.datx");
  // A 256th character cannot be typed into the entry.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "\u00d7"));
  rig.sources.entry = std::string(255, 'e');
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Scene sources"));
  const std::optional<ui::WidgetId> entry = field_of(rig.harness, "Tumbet archive entry");
  ASSERT_TRUE(entry.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*entry, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.key(ui::Key::End);
  rig.harness.push(ui::InputEvent::text_event("f"));
  rig.harness.frame();
  EXPECT_EQ(rig.sources.entry, std::string(255, 'e'));
  // The close box closes it.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "\u00d7"));
  EXPECT_FALSE(rig.view.sources_open);
  rig.harness.frame();
  EXPECT_EQ(rig.harness.find_node(ui::Role::Label, kSceneSourcesTitle), nullptr);

  // Without a game-data folder the window says so and cannot load.
  data_source::test_support::open_folder_fields(rig.data).asset_store.reset();
  data_source::test_support::open_folder_fields(rig.data).data_folder.reset();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Scene sources"));
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Choose a game-data folder in Settings first."), nullptr);
  rig.harness.click_node(ui::Role::Button, "Load terrain and tumbet");
  EXPECT_TRUE(rig.data.slot.empty());
  // A loaded scene closes the window.
  data_source::test_support::open_folder_fields(rig.data).asset_store =
      data_source::test_support::store_of(rig.folder);
  data_source::test_support::open_folder_fields(rig.data).data_folder = rig.folder.root();
  rig.sources.terrain = "Data/land.dat";
  rig.sources.entry = "data\\spr\\wwalk.spr";
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  EXPECT_FALSE(rig.view.sources_open);
}

TEST(ScenePreviewStepKeys, OnlyOneOfTheTwoKeysPressedSteps) {
  using ui::InputEvent;
  using ui::Key;
  const std::array<Key, 2> keys{Key::A, Key::D};
  struct Case {
    std::vector<InputEvent> events;
    std::optional<std::int32_t> direction;
  };
  const Case cases[] = {
      {{InputEvent::key_event(Key::A, true)}, -1},
      {{InputEvent::key_event(Key::D, true), InputEvent::key_event(Key::D, true)}, 1},
      // Both keys in one frame, or neither, do not step.
      {{InputEvent::key_event(Key::A, true), InputEvent::key_event(Key::D, true)}, std::nullopt},
      {{InputEvent::key_event(Key::W, true)}, std::nullopt},
      {{}, std::nullopt},
      // Releases, repeats and presses with a modifier held do not count.
      {{InputEvent::key_event(Key::D, false)}, std::nullopt},
      {{InputEvent::key_event(Key::D, true, {}, true)}, std::nullopt},
      {{InputEvent::key_event(Key::D, true, {.shift = true})}, std::nullopt},
      {{InputEvent::key_event(Key::D, true, {.ctrl = true}), InputEvent::key_event(Key::A, true)}, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(scene_preview_step_key_direction(cases[i].events, keys), cases[i].direction) << "case " << i;
}

TEST(ScenePreviewPage, TheStepKeysStepWhileTheViewHoldsTheFocus) {
  PageRig rig(scene_preview::test::flat_landscape(400));
  rig.load();
  ASSERT_TRUE(rig.view.loaded.has_value()) << rig.data.status_line();
  // Without the focus on a step button or the view the keys do nothing.
  rig.harness.key(ui::Key::D);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
  // A click on the view gives it the focus; from the next frame on each press steps once.
  rig.harness.click_at(rig.screen_point(700, 300));
  rig.harness.frame();
  rig.harness.key(ui::Key::D);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, (100 << 16) + (1 << 15));
  EXPECT_EQ(rig.view.status, "Walking preview advanced.");
  rig.harness.key(ui::Key::A);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
  // Both keys in one frame do not step.
  rig.harness.key(ui::Key::A);
  rig.harness.key(ui::Key::D);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
  // The keys in force are the desktop's: another pair steps, the old one no longer does.
  rig.view.step_keys = {ui::Key::J, ui::Key::L};
  rig.harness.key(ui::Key::D);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
  rig.harness.key(ui::Key::L);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, (100 << 16) + (1 << 15));
  EXPECT_TRUE(place_scene_preview_anchor(rig.view, 100, 393));
  EXPECT_EQ(rig.view.status, "Preview anchor moved. Press J or L to step.");

  // A press while a field of the sources window has the focus types, and does not step.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Scene sources"));
  const std::optional<ui::WidgetId> terrain = field_of(rig.harness, "Terrain filename");
  ASSERT_TRUE(terrain.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*terrain, ui::kActionFocus));
  rig.harness.frame();
  rig.harness.frame();
  rig.harness.key(ui::Key::L);
  rig.harness.frame();
  EXPECT_EQ(rig.view.loaded->scene.walker->x, 100 << 16);
}

TEST(SceneSourcesWindow, StartsCentredWithinItsWidthsAndHoldsItsWidth) {
  struct Case {
    ui::Rect screen;
    float available;
    ui::Rect initial;
  };
  const Case cases[] = {
      // 60 % of the height, the page's width held within 220 to 480 points.
      {{{0, 0}, {1000, 800}}, 700, ui::Rect::from_min_size({260, 160}, {480, 480})},
      {{{0, 0}, {1000, 800}}, 100, ui::Rect::from_min_size({390, 160}, {220, 480})},
      // A narrow screen: at most its width less 48, at least 80; at least 120 high.
      {{{0, 0}, {200, 150}}, 700, ui::Rect::from_min_size({24, 15}, {152, 120})},
      {{{0, 0}, {100, 150}}, 700, ui::Rect::from_min_size({10, 15}, {80, 120})},
  };
  for (const Case& c : cases) EXPECT_EQ(scene_sources_initial_rect(c.screen, c.available), c.initial);
  const ui::Rect screen{{0, 0}, {1000, 800}};
  // Every frame the width stays within max(available, 220) and the screen, and at least 80.
  EXPECT_EQ(scene_sources_held_rect(ui::Rect::from_min_size({10, 20}, {900, 300}), screen, 300),
            ui::Rect::from_min_size({10, 20}, {300, 300}));
  EXPECT_EQ(scene_sources_held_rect(ui::Rect::from_min_size({10, 20}, {900, 300}), screen, 100),
            ui::Rect::from_min_size({10, 20}, {220, 300}));
  EXPECT_EQ(scene_sources_held_rect(ui::Rect::from_min_size({10, 20}, {40, 300}), screen, 100),
            ui::Rect::from_min_size({10, 20}, {80, 300}));
}

}  // namespace
}  // namespace zk::scene_preview_page
