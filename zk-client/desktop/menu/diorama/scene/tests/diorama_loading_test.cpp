// Loading the diorama: the theme choice of a new folder, the loader started per selection with at
// most one running, stale answers dropped, failures keeping the shown scene, installing with its
// seed and picks; and the scene's grid, timing, fade and curtain as `paint_diorama` runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "worker_wait.h"
#include "zk/assets/asset_store.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::diorama_scene {
namespace {

using menu_art_frontend::MenuThemeEntry;

// The loader thread's stand-in: keeps every job it is handed and answers only when the test says so.
struct RecordingStarter {
  // Shared pointers, because the scene keeps the starter as a callable of its own: a job pushed
  // there must be visible to the test through this same vector.
  std::shared_ptr<std::vector<diorama::DioramaLoadJob>> jobs =
      std::make_shared<std::vector<diorama::DioramaLoadJob>>();
  // While this is non-empty the starter fails with it and records no job. It is read when a load
  // is started, so a test may set it after the fixture has handed the starter to the scene.
  std::shared_ptr<std::string> refusal = std::make_shared<std::string>();
  [[nodiscard]] DioramaLoaderStarter starter() const {
    // The lambda copies the two shared pointers rather than capturing `this`, so it stays valid
    // even if it outlives the recorder.
    return [jobs = jobs, refusal = refusal](diorama::DioramaLoadJob job) -> std::expected<void, std::string> {
      if (!refusal->empty()) return std::unexpected(*refusal);
      jobs->push_back(std::move(job));
      return {};
    };
  }
};

// The object count matters most here: it bounds the picks that installing draws. The pictures are
// one RGBA pixel each, the smallest whose four bytes match its size.
diorama::SceneThemeAssets theme_assets(std::size_t objects) {
  diorama::SceneThemeAssets assets;
  assets.name = "Folder";
  assets.soil = theme::ThemePicture{1, 1, {90, 60, 30, 255}};
  for (std::size_t i = 0; i < objects; ++i)
    assets.objects.push_back(theme::ThemePicture{1, 1, {1, 2, 3, 255}});
  return assets;
}

// Answers a recorded job as its loader would.
void answer(diorama::DioramaLoadJob& job, std::variant<diorama::SceneThemeAssets, std::string> theme,
            bool with_catalogue = true) {
  // The name and generation are echoed from the job, since the generation is what lets the scene
  // tell a current answer from one for an earlier selection. A string in `theme` stands for a
  // failed load.
  diorama::DioramaLoad load;
  load.theme_name = job.theme_name;
  load.theme = std::move(theme);
  load.generation = job.generation;
  // A job without a catalogue is one whose scene has none yet, so its answer must bring one; later
  // jobs carry the scene's catalogue and get none back.
  if (!job.catalogue && with_catalogue)
    load.new_catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>();
  job.sender->send(std::move(load));
  // Closing after the send mirrors a loader that has finished. The answer stays readable, while a
  // close without a send is the case of a loader that died.
  job.sender->close();
}

// Each key fills the first three fields of its entry, so one string serves for lookup and for the
// names the tests compare. "Blue" comes back as the job's water folder.
std::vector<MenuThemeEntry> themes(std::initializer_list<const char*> keys) {
  std::vector<MenuThemeEntry> list;
  for (const char* key : keys) list.push_back(MenuThemeEntry{key, key, key, "Blue"});
  return list;
}

struct LoadingTest : ::testing::Test {
  LoadingTest() {
    // This must precede any call that opens game data, or the scene would start real loader
    // threads. The fixed generator state makes theme choices and seeds repeat from run to run.
    scene.starter = recorder.starter();
    scene.generator.state = 77;
  }
  // The step of a frame that polls the loader and installs what may be installed.
  void poll() {
    receive_diorama_load(scene);
    // A scene still visible blocks the install, so a loaded theme waits in `pending_load` until
    // the fade reaches 0. With nothing shown there is nothing to fade out and the load goes in at
    // once.
    if (!(scene.shown && scene.fade > 0.0)) install_diorama_load(scene);
  }
  // Index afresh after each call that may start a loader: a new job can reallocate the vector and
  // leave older element references dangling.
  std::vector<diorama::DioramaLoadJob>& jobs() { return *recorder.jobs; }

  RecordingStarter recorder;
  DioramaScene scene;
  std::shared_ptr<const assets::AssetStore> store = std::make_shared<const assets::AssetStore>();
};

TEST(DioramaThemeChoice, KeepsTheEarlierThemeElsePicksAPreferredOne) {
  Mulberry32 generator{0};
  // One draw every time: 0.266 picks the first of three candidates.
  EXPECT_EQ(choose_diorama_theme(themes({"art", "hell", "pirate", "snow"}), "", generator), "pirate");
  // The state moves by one increment per draw, so this counts the draws: exactly one was used.
  EXPECT_EQ(generator.state, kMulberryIncrement);
  EXPECT_EQ(choose_diorama_theme(themes({"art", "hell"}), "art", generator), "art");
  // Keeping "art" needs no random number, yet a draw is spent all the same. The generator's later
  // sequence therefore does not depend on whether the earlier theme was kept.
  EXPECT_EQ(generator.state, 2U * kMulberryIncrement);
  // An earlier theme that is missing from the new list cannot be kept, so the choice falls through
  // to picking one.
  EXPECT_EQ(choose_diorama_theme(themes({"art", "time"}), "gone", generator), "art");
  EXPECT_EQ(choose_diorama_theme({}, "", generator), std::nullopt);
}

TEST_F(LoadingTest, ANewFolderStartsOneLoaderForTheChosenTheme) {
  open_diorama_game_data(scene, store, themes({"art", "cheese"}));
  ASSERT_EQ(jobs().size(), 1U);
  EXPECT_EQ(scene.selected_theme, "cheese");
  EXPECT_EQ(jobs()[0].theme_name, "cheese");
  EXPECT_EQ(jobs()[0].water_folder, "Blue");
  EXPECT_EQ(jobs()[0].generation, scene.theme_generation);
  EXPECT_EQ(jobs()[0].catalogue, nullptr);
  EXPECT_EQ(jobs()[0].store, store);

  // Selecting the selected theme, or one not in the list, starts nothing.
  set_diorama_theme(scene, "cheese");
  set_diorama_theme(scene, "nowhere");
  EXPECT_EQ(jobs().size(), 1U);
  EXPECT_FALSE(scene.reload_pending);
}

TEST_F(LoadingTest, AFolderWithoutThemesSaysSo) {
  open_diorama_game_data(scene, store, {});
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(take_diorama_error(scene), std::string(kNoDioramaThemes));
  // Taking the error clears it, so a message is handed out once and not again on the next frame.
  EXPECT_EQ(take_diorama_error(scene), std::nullopt);
  open_diorama_game_data(scene, nullptr, {});  // no folder: curtain only, no loader, no error
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(scene.last_error, std::nullopt);
}

TEST_F(LoadingTest, AThreadThatCannotStartIsReported) {
  *recorder.refusal = "Resource temporarily unavailable";
  open_diorama_game_data(scene, store, themes({"cheese"}));
  // No receiver may remain after a refused start, otherwise the scene would wait for an answer
  // that no loader will send.
  EXPECT_EQ(scene.loader_receiver, nullptr);
  EXPECT_EQ(scene.last_error, "could not start the diorama loader: Resource temporarily unavailable");
}

TEST_F(LoadingTest, TheFirstLoadInstallsAtOnceWithItsSeedAndPicks) {
  open_diorama_game_data(scene, store, themes({"cheese"}));
  answer(jobs()[0], theme_assets(3));
  // Copied after opening, because choosing the theme already used a draw. The install's next draw
  // then equals the first one from this copy.
  const Mulberry32 before = scene.generator;
  poll();
  ASSERT_TRUE(scene.shown.has_value());
  EXPECT_EQ(scene.loader_receiver, nullptr);
  EXPECT_NE(scene.catalogue, nullptr);
  Mulberry32 expected = before;
  // One draw in [0, 1) becomes a whole seed from 0 to 999,999,999; a draw of 0.25 would give
  // 250,000,000.
  const auto seed = static_cast<std::uint32_t>(std::floor(expected.next() * 1'000'000'000.0));
  EXPECT_EQ(scene.shown->seed, seed);
  // Draws 1 to 4 of the seed's sequence are spent on the picks, so the running generator starts
  // four increments in and its first draw is the fifth.
  EXPECT_EQ(scene.shown->running.state, seed + 4U * kMulberryIncrement);
  ASSERT_EQ(scene.shown->picks.size(), 4U);
  // Pick k uses draw k + 1, scaled by the three objects: a value of 0.98 gives floor(2.94) = 2,
  // the last valid index.
  for (std::uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(scene.shown->picks[k],
              static_cast<std::uint32_t>(std::floor(mulberry32_value(seed, k + 1) * 3.0)));
  // Installing leaves the grid at 0 x 0, as the size is not known until the scene is painted.
  EXPECT_EQ(scene.grid_size, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(scene.last_error, std::nullopt);
}

TEST_F(LoadingTest, AThemeWithoutObjectsInstallsWithoutPicks) {
  open_diorama_game_data(scene, store, themes({"cheese"}));
  answer(jobs()[0], theme_assets(0));
  poll();
  ASSERT_TRUE(scene.shown.has_value());
  // With no objects even index 0 would be out of range, so the list must be empty rather than hold
  // four zeros.
  EXPECT_TRUE(scene.shown->picks.empty());
}

TEST_F(LoadingTest, SelectingAThenBInstallsOnlyBWithOneLoaderAtATime) {
  open_diorama_game_data(scene, store, themes({"cheese", "pirate", "snow"}));
  scene.selected_theme = "cheese";  // as if the folder's draw had picked it
  answer(jobs()[0], theme_assets(1));
  poll();
  ASSERT_EQ(scene.shown->theme_name, jobs()[0].theme_name);
  // A fully visible scene makes `poll` hold back later installs, which is what the wait for the
  // fade-out below depends on.
  scene.fade = 1.0;

  set_diorama_theme(scene, "pirate");
  ASSERT_EQ(jobs().size(), 2U);
  EXPECT_EQ(jobs()[1].theme_name, "pirate");
  EXPECT_NE(jobs()[1].catalogue, nullptr);  // later loads reuse the catalogue
  set_diorama_theme(scene, "snow");
  EXPECT_EQ(jobs().size(), 2U);  // snow waits for pirate's loader
  EXPECT_TRUE(scene.loader_waiting);

  // Selecting snow moved the scene's generation past the one in this job. A single poll both drops
  // the answer and, the loader being done, starts the waiting one.
  answer(jobs()[1], theme_assets(1));
  poll();
  EXPECT_FALSE(scene.pending_load.has_value());  // pirate's answer is stale
  ASSERT_EQ(jobs().size(), 3U);
  EXPECT_EQ(jobs()[2].theme_name, "snow");
  answer(jobs()[2], theme_assets(1));
  poll();
  ASSERT_TRUE(scene.pending_load.has_value());
  EXPECT_EQ(scene.shown->theme_name, jobs()[0].theme_name);  // waits for the fade-out
  scene.fade = 0.0;
  poll();
  EXPECT_EQ(scene.shown->theme_name, "snow");
  EXPECT_FALSE(scene.reload_pending);
}

TEST_F(LoadingTest, AFailingThemeKeepsTheShownOneAndNamesTheFailure) {
  open_diorama_game_data(scene, store, themes({"cheese", "art"}));
  answer(jobs()[0], theme_assets(1));
  poll();
  // Already faded out, so the next poll goes through to the install step as well as the receive
  // step.
  scene.fade = 0.0;
  set_diorama_theme(scene, "art");
  ASSERT_TRUE(scene.reload_pending);
  answer(jobs()[1], std::string("art LEVEL.DIR: not found"));
  poll();
  EXPECT_EQ(scene.shown->theme_name, "cheese");
  // The selection returns to the theme on screen, so that "art" can be selected again later
  // instead of counting as already selected.
  EXPECT_EQ(scene.selected_theme, "cheese");
  EXPECT_FALSE(scene.reload_pending);
  // The scene puts the theme's name before the loader's own text, hence "art" twice.
  EXPECT_EQ(take_diorama_error(scene), "art: art LEVEL.DIR: not found");
}

TEST_F(LoadingTest, ALoaderThatEndsWithoutAnAnswerIsForgotten) {
  open_diorama_game_data(scene, store, themes({"cheese"}));
  jobs()[0].sender->close();
  poll();
  EXPECT_EQ(scene.loader_receiver, nullptr);
  EXPECT_FALSE(scene.shown.has_value());
}

TEST(DioramaLoaderThread, AQuickSecondSelectionSupersedesTheFirstOnTheFixtureFolder) {
  testkit::GameFolder folder;
  const testkit::MatchDataFixture data = testkit::match_data_fixture();
  folder.add_match_data(data);
  // The same level under a second folder gives the list its second theme, so there is something to
  // switch to.
  folder.add_file("Data/Level/Other/Level.dir", data.level.build());
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const auto store = std::make_shared<const assets::AssetStore>(*std::move(built));

  DioramaScene scene;  // the production starter: "menu-diorama" threads
  follow_diorama_game_data(scene, store);
  ASSERT_EQ(scene.themes.size(), 2U);
  const std::uint64_t generation = scene.theme_generation;
  follow_diorama_game_data(scene, store);  // the same folder: nothing changes
  EXPECT_EQ(scene.theme_generation, generation);
  const std::string first = scene.selected_theme;
  // The first choice depends on the scene's generator, so the test takes whichever theme was not
  // chosen.
  const std::string second = first == "fixture" ? "other" : "fixture";
  set_diorama_theme(scene, second);
  // Nothing has been received before this point, so the first loader's answer is stale whether it
  // finished before or after the switch. The step repeats the fixture's `poll` until a scene is
  // shown.
  ASSERT_TRUE(platform::testing::run_until([&] { return scene.shown.has_value(); },
                                           [&] {
                                             receive_diorama_load(scene);
                                             if (!(scene.shown && scene.fade > 0.0))
                                               install_diorama_load(scene);
                                           },
                                           "the chosen diorama's load"))
      << scene.last_error.value_or("");
  EXPECT_EQ(scene.shown->theme_name, second);
  EXPECT_EQ(scene.selected_theme, second);
  EXPECT_NE(scene.catalogue, nullptr);
  EXPECT_EQ(scene.loader_receiver, nullptr);
  EXPECT_FALSE(scene.loader_waiting);

  follow_diorama_game_data(scene, nullptr);  // the folder closed: back to the curtain
  EXPECT_FALSE(scene.shown.has_value());
  EXPECT_EQ(scene.catalogue, nullptr);
  EXPECT_EQ(scene.loader_receiver, nullptr);
}

TEST(DioramaGrid, CellSizeAndGridFollowTheHeight) {
  struct Case {
    float height;
    std::uint32_t cell;
    std::uint32_t rows;
  };
  // Rows are the height divided by the cell: 1200 / 3 = 400. Height 0 still gets a cell of 1,
  // which keeps that division defined.
  for (const Case& c : {Case{800.0F, 2, 400}, Case{1100.0F, 2, 550}, Case{1200.0F, 3, 400},
                        Case{100.0F, 1, 100}, Case{0.0F, 1, 0}}) {
    EXPECT_EQ(diorama_cell_size(c.height), c.cell) << c.height;
    EXPECT_EQ(diorama_grid(1281.0F, c.height, c.cell)[1], c.rows) << c.height;
  }
  // 1281 / 2 = 640.5 becomes 641, so the odd last point of the width is still covered.
  EXPECT_EQ(diorama_grid(1281.0F, 800.0F, 2)[0], 641U);
}

TEST(DioramaTiming, AStallRunsFiveTicksAndDropsTheBacklog) {
  std::optional<double> clock = 10.0;
  // A tick is 0.02 s, so 3 s would owe 150. Five run and the clock jumps to now, which forgets the
  // other 145.
  EXPECT_EQ(diorama_due_ticks(clock, 13.0), 5U);
  EXPECT_DOUBLE_EQ(*clock, 13.0);
  // 0.05 s holds two whole ticks. The clock advances by 0.04 and not to 13.05, so the remaining
  // 0.01 s counts towards the next frame.
  EXPECT_EQ(diorama_due_ticks(clock, 13.05), 2U);
  EXPECT_NEAR(*clock, 13.04, 1e-9);
  std::optional<double> none;
  // An unset clock owes no ticks and merely starts at the present time.
  EXPECT_EQ(diorama_due_ticks(none, 4.0), 0U);
  EXPECT_EQ(none, 4.0);
}

TEST(DioramaTiming, ParallaxMovesSixPercentPerSixtiethAndFramesBounce) {
  EXPECT_NEAR(diorama_parallax_step(0.0, 1.0, 1.0 / 60.0), 0.06, 1e-12);
  EXPECT_EQ(diorama_parallax_step(0.5, -1.0, 0.0), 0.5);
  // Three frames bounce with a period of 4, the end frames not being doubled: k = 3 gives 1 and k
  // = 4 gives 0 again.
  const std::vector<std::uint32_t> bounce = {0, 1, 2, 1, 0, 1};
  for (std::uint32_t k = 0; k < bounce.size(); ++k) EXPECT_EQ(diorama_frame(k, 3, true, false), bounce[k]);
  EXPECT_EQ(diorama_frame(7, 1, true, false), 0U);
  // Looping wraps, 7 mod 3 = 1, while the last flag holds the final frame, 2. One frame or none
  // must give 0 without a remainder by zero.
  EXPECT_EQ(diorama_frame(7, 3, false, false), 1U);
  EXPECT_EQ(diorama_frame(7, 3, false, true), 2U);
  EXPECT_EQ(diorama_frame(7, 0, false, false), 0U);
}

TEST(DioramaParallax, TheTargetFollowsThePointerWithinOneHalfSize) {
  DioramaScene scene;
  const ui::Rect rect{{0.0F, 0.0F}, {800.0F, 400.0F}};
  set_diorama_parallax_target(scene, ui::Vec2{600.0F, 100.0F}, true, rect);
  // The centre is (400, 200) and so is the half size: (600 - 400) / 400 = 0.5 and (100 - 200) /
  // 200 = -0.5. The next pointer would give 4 and -5.5, which are clamped to 1 and -1.
  EXPECT_EQ(scene.parallax_target, (std::array<double, 2>{0.5, -0.5}));
  set_diorama_parallax_target(scene, ui::Vec2{2000.0F, -900.0F}, true, rect);
  EXPECT_EQ(scene.parallax_target, (std::array<double, 2>{1.0, -1.0}));
  set_diorama_parallax_target(scene, ui::Vec2{600.0F, 100.0F}, false, rect);  // the keyboard leads
  EXPECT_EQ(scene.parallax_target, (std::array<double, 2>{0.0, 0.0}));
}

TEST(DioramaCurtain, AHalfFadePaintsAlpha128WithAGlowThroughTheCorners) {
  const ui::Rect rect{{10.0F, 20.0F}, {210.0F, 120.0F}};
  const auto mesh = diorama_curtain_mesh(rect, 0.5);
  ASSERT_TRUE(mesh.has_value());
  // Four corners of the backdrop, the glow's centre at index 4, then a ring of 64. The indices are
  // two triangles for the backdrop and one per ring step.
  ASSERT_EQ(mesh->vertices.size(), 4U + 1U + 64U);
  EXPECT_EQ(mesh->indices.size(), 6U + 64U * 3U);
  EXPECT_EQ(mesh->vertices[0].color, ui::Color32::rgba(11, 11, 26, 128));
  EXPECT_EQ(mesh->vertices[4].color, ui::Color32::rgba(58, 42, 90, 128));
  EXPECT_EQ(mesh->vertices[4].pos, rect.center());
  // Ring vertices start at 5 and step by 360 / 64 = 5.625 degrees, so the eighth is at 45. The
  // ring's radii are the half sizes times the square root of 2: 110 + 141.42 x 0.7071 = 210.
  const ui::Vertex& corner = mesh->vertices[5 + 8];  // 45 degrees: the bottom-right corner
  EXPECT_NEAR(corner.pos.x, 210.0F, 0.01F);
  EXPECT_NEAR(corner.pos.y, 120.0F, 0.01F);
  EXPECT_FALSE(diorama_curtain_mesh(rect, 0.0).has_value());
  // Opacity above 1 is clamped, so 7.0 gives alpha 255 and does not wrap.
  EXPECT_EQ(diorama_curtain_mesh(rect, 7.0)->vertices[0].color.a(), 255);
}

// The frames of a page that paints the scene over the whole screen.
struct PaintTest : LoadingTest {
  // The callback captures `this` and reads `scene`, a base class member, which is built before the
  // harness and destroyed after it.
  PaintTest()
      : harness([this](ui::Ui& ui) {
          paint_diorama(scene, ui.context(), ui.painter(), ui::Rect{{0.0F, 0.0F}, {640.0F, 480.0F}});
        }) {}
  [[nodiscard]] std::size_t meshes() const {
    std::size_t count = 0;
    for (const ui::ClippedShape& shape : harness.output().shapes)
      count += std::holds_alternative<ui::MeshShape>(shape.shape.value) ? 1 : 0;
    return count;
  }
  ui_testkit::UiHarness harness;
};

TEST_F(PaintTest, TheCurtainAloneUntilAThemeIsShownThenTheSceneFadesIn) {
  harness.frame();
  EXPECT_EQ(meshes(), 1U);  // nothing loaded: the curtain
  open_diorama_game_data(scene, store, themes({"cheese"}));
  answer(jobs()[0], theme_assets(0));
  harness.advance_time(0.05);
  harness.frame();
  ASSERT_TRUE(scene.shown.has_value());
  EXPECT_EQ(scene.grid_size, (std::array<std::uint32_t, 2>{640, 480}));
  EXPECT_FALSE(scene.shown->tumbets.empty());
  // The frame that installs the scene starts its clock, so the 0.05 s that passed before it are
  // not owed as ticks.
  EXPECT_EQ(scene.tick_count, 0U);
  EXPECT_GE(meshes(), 3U);  // sky, island and curtain at least
  // The harness's clock moves 1/60 s a frame: half a second runs 25 ticks and completes the fade.
  harness.frames(30);
  EXPECT_EQ(scene.fade, 1.0);
  // 0.5 s / 0.02 s = 25; the tolerance of one allows for rounding at a tick boundary.
  EXPECT_NEAR(static_cast<double>(scene.tick_count), 25.0, 1.0);
  const std::uint64_t ticks = scene.tick_count;
  // With the live background off only the curtain shows and no tick runs.
  scene.live = false;
  harness.advance_time(1.0);
  harness.frame();
  EXPECT_EQ(meshes(), 1U);
  EXPECT_EQ(scene.tick_count, ticks);
  scene.live = true;
  harness.frame();
  // Had the clock kept its old time while the background was off, the paused second would have run
  // the full five ticks here.
  EXPECT_LE(scene.tick_count, ticks + 1);  // no catching up
}

}  // namespace
}  // namespace zk::diorama_scene
