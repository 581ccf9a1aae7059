// The menu root past the first screens: the screens drawn by the pages above the menu, Back on
// every screen, the header with its breadcrumb and player chip, the first-page destination, the
// slide, the frame's cues and rumble, the quit fade's wait for a save, and the nations' flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/vector_flags.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Key;
using ui::Rect;
using ui::Role;
using ui::WidgetId;

// Home draws two items, the Play-like first one the default; other screens one item. A page may
// use Back itself.
class TwoItemPages final : public MenuScreenPages {
 public:
  // Returning true tells the root that the page drew the screen. The items stand at fixed
  // rectangles and ignore the content rectangle, so a running slide does not move them; the
  // rectangle is only recorded for the slide test.
  bool screen_page(MenuState& /*state*/, MenuFrame& frame, const Rect& content, MenuScreen screen) override {
    contents.push_back(content);
    // Clearing the action is how a page takes Back for itself: the root looks at the same flag
    // after the page has run.
    if (consume_back) frame.focus.actions.back = false;
    if (screen == MenuScreen::Home) {
      const WidgetId a = ui::widget_id_from_key("test-card-a");
      // The first item is registered for the focus order and is the one that gets the focus by
      // default. The second lies to its right, so the right arrow key reaches it.
      register_focus_order(frame.focus, a);
      (void)menu_focus_item(frame, a, Rect{{100, 300}, {300, 500}}, MenuItemKind::Plain, true);
      (void)menu_focus_item(frame, ui::widget_id_from_key("test-card-b"), Rect{{400, 300}, {600, 500}},
                            MenuItemKind::Plain, true);
      return true;
    }
    const WidgetId item = ui::widget_id_from_key("test-page-item");
    register_focus_order(frame.focus, item);
    (void)menu_focus_item(frame, item, Rect{{100, 300}, {300, 500}}, MenuItemKind::Plain, true);
    return true;
  }
  void modal(MenuState& state, MenuFrame& frame, const Rect& screen, HubModal modal) override {
    modals.push_back(modal);
    // The menu's own modal drawing runs here, so the quit confirmation and the player card behave
    // in these tests as they do in the menu.
    menu_hub_frame(state, frame, screen, modal);
  }
  std::vector<Rect> contents;
  std::vector<HubModal> modals;
  bool consume_back = false;
};

// A whole menu root on a 1280 by 800 harness. The tests change the state and the view between
// frames and read the state, the requests and the painted shapes afterwards. The harness function
// holds this object's address, so the object must stay where it was built.
struct ScreensMenu {
  explicit ScreensMenu(std::vector<MenuScreen> stack, MenuDesktopView desktop_view = {})
      : view(std::move(desktop_view)),
        harness(
            [this](ui::Ui& ui) {
              // The requests are emptied before each frame, so a test sees what the last frame
              // asked for and nothing older. A test that waits for a request over many frames has
              // to collect it itself.
              requests = {};
              drawn = menu_root_frame(state, view, ui, requests);
            },
            {1280.0F, 800.0F}) {
    // This overrides the view passed in: the game data counts as open in each test, whatever the
    // caller set, unless the test changes the view later.
    view.game_data_open = true;
    view.pages = &pages;
    state.stack = std::move(stack);
    state.title_dismissed = true;
    // Characters of a fixed advance make the text measures independent of the fonts installed.
    ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  // Looks through the last frame's shapes for a text that matches as a whole; a longer text that
  // merely contains the words does not count.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      const auto* shape = std::get_if<ui::TextShape>(&clipped.shape.value);
      if (shape != nullptr && shape->galley->job->text == text) return true;
    }
    return false;
  }

  TwoItemPages pages;
  MenuState state = new_menu_state(menu_start_from(std::nullopt));
  MenuDesktopView view;
  MenuDesktopRequests requests;
  bool drawn = false;
  // The harness comes last because its function uses the members above: they are built before it
  // and outlive it.
  ui_testkit::UiHarness harness;
};

WidgetId screens_id(std::string_view key) {
  return ui::widget_id_from_key(key);
}

TEST(MenuRootScreens, BackOnHomeOpensTheQuitConfirmationAndBackAgainClosesIt) {
  ScreensMenu menu({MenuScreen::Home});
  menu.frames(3);
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id("test-card-a"));
  // A key is queued here and acted on in the next frame, so the result can be checked after one
  // frame.
  menu.harness.key(Key::Escape);
  menu.frames(1);
  EXPECT_EQ(menu.state.modal, kQuitConfirmationModal);
  // The confirmation is a modal over Home and not a screen, so the stack does not grow.
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
  menu.frames(30);
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id(kQuitStayKey)) << "Stay is focused first";
  menu.harness.key(Key::Escape);
  menu.frames(1);
  EXPECT_EQ(menu.state.modal, kNoModal);
  // The whole list is compared, so closing the modal must sound the Back cue and no other in that
  // frame.
  EXPECT_EQ(menu.state.ui.cues, std::vector<std::uint8_t>{kCueBack});
  menu.frames(3);
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id("test-card-a"));
}

TEST(MenuRootScreens, BackOnAScreenAboveHomeReturnsWithTheCoveringItemFocused) {
  ScreensMenu menu({MenuScreen::Home});
  menu.frames(3);
  menu.harness.key(Key::ArrowRight);
  menu.frames(1);
  ASSERT_EQ(menu.state.ui.focus.focused, screens_id("test-card-b"));
  // The event goes straight into the root's queue, as if a page had asked for the screen. Its
  // second field carries the screen's number.
  menu.state.events.push_back({MenuRootEventKind::Push, static_cast<std::uint8_t>(MenuScreen::Settings)});
  menu.frames(3);
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Settings}));
  EXPECT_TRUE(menu.shows("Home"));
  EXPECT_TRUE(menu.shows("\u203A"));
  EXPECT_TRUE(menu.shows("Settings"));
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id("test-page-item"));
  // The focus of the covered screen is kept under that screen's number, and this is what Back
  // restores below.
  EXPECT_EQ(menu.state.focus_per_screen[static_cast<std::uint8_t>(MenuScreen::Home)],
            screens_id("test-card-b"));
  menu.harness.key(Key::Escape);
  menu.frames(1);
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_TRUE(menu.state.transition_backward);
  // Back first puts the kept item into the remembered slot. The focus itself follows within the
  // next two frames, once Home is drawn again and the item exists.
  EXPECT_EQ(menu.state.ui.focus.remembered[0], screens_id("test-card-b"));
  menu.frames(2);
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id("test-card-b"));
}

TEST(MenuRootScreens, APageThatUsesBackItselfIsNotFollowedByTheRootsBack) {
  ScreensMenu menu({MenuScreen::Home, MenuScreen::Teams});
  menu.pages.consume_back = true;
  menu.frames(2);
  menu.harness.key(Key::Escape);
  menu.frames(2);
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Teams}));
  EXPECT_EQ(menu.state.modal, kNoModal);
}

TEST(MenuRootScreens, TheFirstPageVariablesStartAndTheShellDestinationOnTheFirstFrame) {
  {
    // The empty stack is a placeholder. The next line replaces the whole state, including the
    // dismissed title set by the constructor, so the start value alone decides the first screen.
    ScreensMenu menu({});
    menu.state = new_menu_state(menu_start_from("play"));
    menu.frames(1);
    // The name "play" is not pushed as a screen: the stack stays at Home and destination 4 is
    // handed to the shell. The name "teams" below does the opposite and asks the shell for
    // nothing.
    EXPECT_EQ(menu.requests.open_destination, std::optional<std::uint8_t>{4});
    EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
    menu.frames(1);
    EXPECT_FALSE(menu.requests.open_destination.has_value()) << "handed over once";
  }
  {
    ScreensMenu menu({});
    menu.state = new_menu_state(menu_start_from("teams"));
    menu.frames(1);
    EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Teams}));
    EXPECT_FALSE(menu.requests.open_destination.has_value());
  }
  {
    ScreensMenu menu({});
    // A name that is not known does not fail; the menu begins at the Title screen.
    menu.state = new_menu_state(menu_start_from("nonsense"));
    menu.frames(1);
    EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Title});
  }
}

TEST(MenuRootScreens, TheContentSlidesInUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    ScreensMenu menu({MenuScreen::Home});
    menu.state.reduced_motion = reduced;
    menu.frames(1);
    menu.state.events.push_back({MenuRootEventKind::Push, static_cast<std::uint8_t>(MenuScreen::Teams)});
    // Two frames after the push the slide is still under way, so the last recorded content
    // rectangle is off its final place unless motion is reduced.
    menu.frames(2);
    const Rect content = menu.pages.contents.back();
    // The resting margin is 4 percent of the width, 0.04 * 1280 = 51.2 points. The slide moves the
    // content sideways only, so the top and bottom below are the same in both runs.
    const float side = 0.04F * 1280.0F;
    const float u = menu_layout_unit({1280.0F, 800.0F}, 1.0F);
    EXPECT_NEAR(content.min.y, 6.2F * u, 1e-3F);
    EXPECT_NEAR(content.max.y, 800.0F - 5.5F * u, 1e-3F);
    if (reduced) {
      EXPECT_FLOAT_EQ(content.min.x, side);
    } else {
      EXPECT_GT(content.min.x, side) << "a forward slide comes from the right";
    }
  }
}

TEST(MenuRootScreens, ThePlayerChipNamesThePlayerAndOpensThePlayerCard) {
  ScreensMenu menu({MenuScreen::Home});
  menu.frames(2);
  // Without a name in the view the chip falls back to the word Player.
  EXPECT_NE(menu.harness.find_node(Role::Button, "Player card: Player"), nullptr);
  menu.view.player_name = "Ann";
  menu.view.player_nation = 14;
  menu.frames(1);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Player card: Ann"));
  EXPECT_EQ(menu.state.modal, kPlayerCardModal);
  EXPECT_EQ(menu.state.ui.cues, std::vector<std::uint8_t>{kCueModalOpened});
}

TEST(MenuRootScreens, TheQuitFadeWaitsForASaveInFlightBeforeTheWindowCloses) {
  // The job is marked both as running and as a save. The fade may end during it, but the window
  // must stay open until the job is over.
  ScreensMenu menu({MenuScreen::Home}, MenuDesktopView{.data_job_running = true, .data_job_is_save = true});
  menu.frames(2);
  menu.state.events.push_back({MenuRootEventKind::Quit, 0});
  bool closed = false;
  for (int i = 0; i < 120; ++i) {
    menu.frames(1);
    // Each frame empties the requests, so a close asked for in the middle of the loop would be
    // lost without this running flag.
    closed = closed || menu.requests.close_window;
  }
  EXPECT_FALSE(closed);
  EXPECT_TRUE(menu.state.quit_waiting_for_save);
  EXPECT_FALSE(menu.requests.cancel_data_job) << "a save is never cancelled";
  // The wait ends with the job: the very next frame asks for the window to close, with no second
  // fade.
  menu.view.data_job_running = false;
  menu.frames(1);
  EXPECT_TRUE(menu.requests.close_window);
  EXPECT_FALSE(menu.state.quit_waiting_for_save);
}

TEST(MenuRootScreens, TheDioramaIsPaintedBehindEveryScreenAndItsImpactsRumbleThePad) {
  ScreensMenu menu({MenuScreen::Home}, MenuDesktopView{.gamepad_connected = true});
  // The scene takes its live flag from this setting, which is checked below.
  menu.state.live_background = false;
  menu.frames(2);
  diorama_scene::DioramaScene& scene = menu_diorama(menu.state);
  ASSERT_TRUE(scene.placement.has_value());
  EXPECT_EQ(scene.placement->rect, (Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}));
  EXPECT_EQ(scene.placement->cell, 2.0) << "800 points high: cells of 2";
  EXPECT_FALSE(scene.live);
  EXPECT_EQ(scene.parallax_target, (std::array<double, 2>{0.0, 0.0})) << "no pointer: no parallax";
  // A pad in use: the impact of 2.0 beats the focus move's rumble.
  menu.state.ui.focus.input_mode = 2;
  // The impacts are put in by hand, as if the scene had produced them. The larger one sets the
  // rumble, 2.0 giving a strength of 0.6 for 180 milliseconds, and the two together sound one cue.
  scene.impacts = {2.0F, 0.5F};
  menu.frames(1);
  ASSERT_TRUE(menu.requests.rumble.has_value());
  EXPECT_NEAR(menu.requests.rumble->strength, 0.6F, 1e-6F);
  EXPECT_EQ(menu.requests.rumble->milliseconds, 180U);
  EXPECT_EQ(std::count(menu.state.ui.cues.begin(), menu.state.ui.cues.end(), kCueDioramaImpact), 1);
  EXPECT_TRUE(scene.impacts.empty()) << "the root took them";
  // With rumble off, or with the keyboard, nothing rumbles.
  menu.state.rumble = false;
  scene.impacts = {2.0F};
  menu.frames(1);
  EXPECT_FALSE(menu.requests.rumble.has_value());
  menu.state.rumble = true;
  // The setting is on again here, so the input mode alone keeps the pad still.
  menu.state.ui.focus.input_mode = kInputKeyboard;
  scene.impacts = {2.0F};
  menu.frames(1);
  EXPECT_FALSE(menu.requests.rumble.has_value());
}

// The scene's loader as a test stand-in: every job is kept and answered only when the test says.
struct HeldLoads {
  std::vector<diorama::DioramaLoadJob> jobs;
  // The returned function keeps a pointer to this object, so the object has to outlive the scene
  // that uses it. The empty result reports that the load was started, although nothing runs until
  // a test answers through the job's sender.
  diorama_scene::DioramaLoaderStarter starter() {
    return [this](diorama::DioramaLoadJob job) -> std::expected<void, std::string> {
      jobs.push_back(std::move(job));
      return {};
    };
  }
};

TEST(MenuRootScreens, TheDioramaFollowsTheOpenedFolderAndNamesAFailingTheme) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture());
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const auto store = std::make_shared<const assets::AssetStore>(*std::move(built));

  // Declared before the menu so that it is destroyed after the scene that calls into it.
  HeldLoads loads;
  ScreensMenu menu({MenuScreen::Home}, MenuDesktopView{.asset_store = store});
  diorama_scene::DioramaScene& scene = menu_diorama(menu.state);
  scene.starter = loads.starter();
  menu.frames(1);
  EXPECT_EQ(scene.asset_store, store);
  // No theme was chosen by the test: opening the folder selects one by itself.
  EXPECT_EQ(scene.selected_theme, "fixture");
  ASSERT_EQ(loads.jobs.size(), 1U);
  EXPECT_EQ(loads.jobs[0].theme_name, "fixture");
  menu.frames(1);
  EXPECT_EQ(loads.jobs.size(), 1U) << "the same folder loads once";

  // The load fails: the notice names the theme and the reason, and nothing is shown.
  loads.jobs[0].sender->send(diorama::DioramaLoad{"fixture", std::string("the level archive is damaged"),
                                                  loads.jobs[0].generation, nullptr});
  // The answer carries the job's own generation, which ties it to this load. The root picks it up
  // in this frame and joins theme and reason with a colon.
  menu.frames(1);
  EXPECT_EQ(menu.state.ui.notice.title, kDioramaErrorTitle);
  EXPECT_EQ(menu.state.ui.notice.message, "fixture: the level archive is damaged");
  EXPECT_FALSE(scene.shown.has_value());
  EXPECT_FALSE(scene.last_error.has_value()) << "the root took the error";

  // A theme the folder does not list changes nothing.
  select_diorama_scene(menu.state, "no-such-theme");
  // The unknown name is ignored completely: no second job is started and the earlier selection
  // stays.
  EXPECT_EQ(loads.jobs.size(), 1U);
  EXPECT_EQ(scene.selected_theme, "fixture");

  // The folder closes: the scene lets go of it and shows the curtain.
  menu.view.asset_store = nullptr;
  menu.frames(1);
  EXPECT_EQ(scene.asset_store, nullptr);
  EXPECT_TRUE(scene.themes.empty());
}

TEST(MenuRootScreens, ATerrainThemeFolderNamesTheDioramaSceneOfItsLastNameInAnyCase) {
  MenuState state = new_menu_state(MenuStart{});
  // The folder's last name is compared with the second field and the first field is returned.
  // "Data\\LEVEL\\dark_cave" ends in "dark_cave", which equals "Dark_CAVE" without regard to case,
  // so the answer is "dark-cave".
  menu_diorama(state).themes = {{"arctic", "Arctic", "Arctic", "Data/Water/Blue"},
                                {"dark-cave", "Dark_CAVE", "Dark Cave", "Data/Water/Green"}};
  struct Case {
    std::string_view folder;
    std::optional<std::string> scene;
  };
  // Both kinds of slash separate names, and a bare name works too. A slash at the end leaves an
  // empty last name, which matches no theme.
  for (const Case& c : {Case{"Data/LEVEL/ARCTIC", "arctic"}, Case{"Data\\LEVEL\\dark_cave", "dark-cave"},
                        Case{"arctic", "arctic"}, Case{"Data/LEVEL/Arctic/", std::nullopt},
                        Case{"Data/LEVEL/lava", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(diorama_scene_for_theme(state, c.folder), c.scene) << c.folder;
  }
  // Without a scene there is no theme list to search, so the answer is empty and no scene is
  // created for the question.
  state.diorama.reset();
  EXPECT_EQ(diorama_scene_for_theme(state, "Data/LEVEL/Arctic"), std::nullopt);
}

TEST(MenuRootScreens, ATerrainThemeFolderReadsAsItsCatalogueTitle) {
  MenuState state = new_menu_state(MenuStart{});
  EXPECT_EQ(menu_theme_title(state, "Data/LEVEL/Arctic"), std::nullopt);
  // The third field is the title. The second theme leaves it empty, and an empty title counts as
  // none, so the caller gets no value instead of a blank text.
  menu_diorama(state).themes = {{"arctic", "Arctic", "Frozen North", "Data/Water/Blue"},
                                {"cave", "Cave", "", "Data/Water/Green"}};
  EXPECT_EQ(menu_theme_title(state, "Data\\LEVEL\\ARCTIC"), "Frozen North");
  EXPECT_EQ(menu_theme_title(state, "Data/LEVEL/cave"), std::nullopt);
  EXPECT_EQ(menu_theme_title(state, "Data/LEVEL/lava"), std::nullopt);
}

TEST(MenuRootScreens, AFolderWithoutThemesSaysSoInTheNotice) {
  testkit::GameFolder folder;
  // The folder has a file, so it opens as a valid asset index, but there is nothing in it that
  // makes a theme.
  folder.add_file("Data/readme.txt", "no themes here");
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  ScreensMenu menu(
      {MenuScreen::Home},
      MenuDesktopView{.asset_store = std::make_shared<const assets::AssetStore>(*std::move(built))});
  menu.frames(1);
  EXPECT_EQ(menu.state.ui.notice.message, diorama_scene::kNoDioramaThemes);
  EXPECT_TRUE(menu.drawn) << "the menu still draws";
}

TEST(MenuCues, EachCodeSoundsOncePerFrame) {
  std::vector<std::uint8_t> cues(10, kCueFocusMoved);
  cues.push_back(kCueModalOpened);
  cues.push_back(kCueFocusMoved);
  // The first of each code stays in its place: ten focus moves, a modal and another focus move
  // become one focus move followed by the modal.
  keep_each_cue_once(cues);
  EXPECT_EQ(cues, (std::vector<std::uint8_t>{kCueFocusMoved, kCueModalOpened}));
}

TEST(MenuCues, TheStrongestCueOrTheLargestImpactRumbles) {
  struct Case {
    std::vector<std::uint8_t> cues;
    std::vector<float> impacts;
    std::optional<MenuRumble> rumble;
  };
  // The winner brings its own duration. Cue 3 gives 0.25 for 70 milliseconds: an impact of 2.0
  // beats it with 0.6 for 180, while an impact of 0.5 loses to it. The cues in the sixth row do
  // not rumble at all.
  const std::vector<Case> cases{
      {{0, 3}, {}, MenuRumble{0.25F, 70}},
      {{3, 10}, {2.0F}, MenuRumble{0.6F, 180}},
      {{3, 10}, {0.5F}, MenuRumble{0.25F, 70}},
      {{4, 5}, {}, MenuRumble{0.18F, 50}},
      {{8}, {}, MenuRumble{0.6F, 300}},
      {{1, 2, 6, 7, 9, 11}, {}, std::nullopt},
      {{}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MenuRumble> got = menu_rumble(c.cues, c.impacts);
    ASSERT_EQ(got.has_value(), c.rumble.has_value()) << c.cues.size();
    // Both sides are empty here, since the assertion above has already stopped a mismatch, and
    // there is no value to compare.
    if (!got) continue;
    EXPECT_NEAR(got->strength, c.rumble->strength, 1e-6F);
    EXPECT_EQ(got->milliseconds, c.rumble->milliseconds);
  }
}

TEST(MenuMusic, StartsOncePerFolderWithAFileAndAnOpenOutputOutsideTheResultsPage) {
  MenuState state;
  // An empty store is enough, because the question is only whether a folder is open and whether
  // its music has already started.
  const auto store = std::make_shared<const assets::AssetStore>();
  EXPECT_FALSE(menu_music_due(state, nullptr, false, true, true));
  EXPECT_FALSE(menu_music_due(state, store, true, true, true)) << "the Results page delays it";
  EXPECT_FALSE(menu_music_due(state, store, false, false, true)) << "no track file yet";
  EXPECT_FALSE(menu_music_due(state, store, false, true, false)) << "no output yet";
  EXPECT_TRUE(menu_music_due(state, store, false, true, true));
  // Remembering the store itself, and not a plain yes or no, is what ties the music to one folder.
  state.music_started_for = store;
  EXPECT_FALSE(menu_music_due(state, store, false, true, true)) << "once per folder";
}

TEST(MenuScreens, EveryScreenHasItsPromptsAndItsName) {
  EXPECT_EQ(menu_screen_prompts(MenuScreen::Home, false).size(), 2U);
  EXPECT_EQ(menu_screen_prompts(MenuScreen::Home, false)[1].label, "Quit");
  EXPECT_EQ(menu_screen_prompts(MenuScreen::Play, false).size(), 4U);
  // The flag changes the prompts of a screen: with it set, the second prompt of Terrain reads
  // Close.
  EXPECT_EQ(menu_screen_prompts(MenuScreen::Terrain, true)[1].label, "Close");
  EXPECT_EQ(menu_screen_name(MenuScreen::Home), "Home");
  EXPECT_EQ(menu_screen_name(MenuScreen::Title), "");
}

TEST(VectorFlags, EveryNationOneToFortyNineHasOneToNineShapesAndAHundredEightyOneInAll) {
  std::size_t total = 0;
  for (std::uint8_t nation = 1; nation <= 49; ++nation) {
    const std::span<const FlagShape> shapes = nation_flag_shapes(nation);
    EXPECT_GE(shapes.size(), 1U) << int{nation};
    EXPECT_LE(shapes.size(), 9U) << int{nation};
    total += shapes.size();
  }
  // The total catches a shape lost or added in any one flag, which the range of 1 to 9 alone would
  // let through.
  EXPECT_EQ(total, 181U);
  EXPECT_TRUE(nation_flag_shapes(0).empty());
  EXPECT_TRUE(nation_flag_shapes(50).empty());
  EXPECT_EQ(nation_flag_shapes(1).size(), 9U);
  EXPECT_EQ(nation_flag_shapes(3)[1].kind, FlagShapeKind::Inset);
  // The addresses are compared, not the shapes: the inset refers to the very table of nation 1, so
  // a change to that flag also shows in nation 3.
  EXPECT_EQ(nation_flag_shapes(3)[1].inner.data(), nation_flag_shapes(1).data());
  EXPECT_EQ(nation_flag_shapes(49)[0].count, 13U);
}

// Paints every flag into a rectangle and checks that nothing is painted outside it.
TEST(MenuRootScreens, TheShellsResultsPageIsDrawnByTheResultsScreenOnlyWhileItHasAResult) {
  MenuDesktopView view;
  // With the shell away from Home, the root draws only if it has a page of its own for the place.
  view.shell_at_home = false;
  ScreensMenu menu({MenuScreen::Home}, view);
  menu.frames(2);
  EXPECT_FALSE(menu.drawn) << "nothing to show: the original-style page draws";
  menu.view.results_to_show = true;
  menu.frames(2);
  EXPECT_TRUE(menu.drawn);
  // The root puts Results over Home by itself; no event was sent.
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Results}));
  EXPECT_EQ(menu.state.ui.focus.focused, screens_id("test-page-item"));
  // The shell back at Home: the hub again.
  menu.view.results_to_show = false;
  menu.view.shell_at_home = true;
  menu.frames(2);
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
}

// On the shell's Setup page the menu shows the Play screen; the Teams screen pushed over it for a
// team of the battle stays until Back, while any other screen gives way to Play.
TEST(MenuRootScreens, TheTeamsScreenOverThePlayScreenStaysWhileTheShellIsOnSetup) {
  // The shell's place alone brings up Play: the stack starts with Home and has gained Play after
  // two frames.
  MenuDesktopView view;
  view.game_data_open = true;
  view.shell_at_home = false;
  view.shell_at_setup = true;
  ScreensMenu menu({MenuScreen::Home}, view);
  menu.frames(2);
  ASSERT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Play}));
  menu.state.events.push_back({MenuRootEventKind::Push, static_cast<std::uint8_t>(MenuScreen::Teams)});
  menu.frames(3);
  EXPECT_EQ(menu.state.stack,
            (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Play, MenuScreen::Teams}));
  menu.state.events.push_back({MenuRootEventKind::Back, 0});
  menu.frames(2);
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Play}));
  // Workshop is pushed in the same way as Teams, but the root takes it off again within three
  // frames.
  menu.state.events.push_back({MenuRootEventKind::Push, static_cast<std::uint8_t>(MenuScreen::Workshop)});
  menu.frames(3);
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Play}));
}

TEST(VectorFlags, EveryFlagPaintsInsideItsRectangle) {
  const Rect rect{{10.0F, 20.0F}, {54.0F, 56.0F}};
  for (std::uint8_t nation = 1; nation <= 49; ++nation) {
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) { paint_vector_flag(ui.painter(), rect, nation_flag_shapes(nation)); });
    harness.frame();
    // Counting the vertices keeps the test from passing on nothing: a flag without a mesh would
    // skip the clip checks below.
    std::size_t vertices = 0;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      if (mesh == nullptr) continue;
      vertices += mesh->mesh->vertices.size();
      // Diagonal bars run past the corners; the clip keeps them inside.
      EXPECT_GE(clipped.clip.min.x, rect.min.x) << int{nation};
      EXPECT_GE(clipped.clip.min.y, rect.min.y) << int{nation};
      EXPECT_LE(clipped.clip.max.x, rect.max.x) << int{nation};
      EXPECT_LE(clipped.clip.max.y, rect.max.y) << int{nation};
    }
    EXPECT_GT(vertices, 0U) << int{nation};
  }
}

TEST(VectorFlags, AnInsetIsCoveredByTheShapesAfterItAndAnEmptyListPaintsNothing) {
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    paint_vector_flag(ui.painter(), Rect{{0, 0}, {44, 36}}, nation_flag_shapes(3));
  });
  harness.frame();
  // The field, the inset's own flag, then the stars over it.
  std::vector<std::size_t> meshes;
  for (const ui::ClippedShape& clipped : harness.output().shapes) {
    if (const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value))
      meshes.push_back(mesh->mesh->vertices.size());
  }
  ASSERT_EQ(meshes.size(), 3U);
  // The field is one plain rectangle, hence four vertices.
  EXPECT_EQ(meshes[0], 4U);
  ui_testkit::UiHarness empty([&](ui::Ui& ui) {
    paint_vector_flag(ui.painter(), Rect{{0, 0}, {44, 36}}, {});
  });
  empty.frame();
  EXPECT_TRUE(empty.output().shapes.empty());
}

TEST(NationFlagArt, TheStripsVectorFlagsAndNoPictureAboveFiftyOne) {
  // The strips are 10 points high with square cells, so 300 points hold 30 flags and 220 hold 22.
  // Nations 0 to 29 lie in the first strip and the second begins at 30: nation 50 is its cell 20
  // and starts at 20 / 22, and nation 51 is its last and ends at 1.
  MenuArtTextures art;
  art.emplace("394", MenuArtTexture{ui::TextureId{1}, nullptr, {300.0F, 10.0F}});
  art.emplace("395", MenuArtTexture{ui::TextureId{2}, nullptr, {220.0F, 10.0F}});
  const auto cell = [&](std::uint8_t nation) {
    return std::get<FlagStripCell>(*nation_flag_art(&art, nation));
  };
  EXPECT_EQ(cell(0).texture, ui::TextureId{1});
  EXPECT_FLOAT_EQ(cell(0).uv.max.x, 1.0F / 30.0F);
  EXPECT_EQ(cell(50).texture, ui::TextureId{2});
  EXPECT_FLOAT_EQ(cell(50).uv.min.x, 20.0F / 22.0F);
  EXPECT_FLOAT_EQ(cell(51).uv.max.x, 1.0F);
  for (const std::uint8_t nation : {std::uint8_t{52}, std::uint8_t{200}, std::uint8_t{255}})
    EXPECT_FALSE(nation_flag_art(&art, nation).has_value()) << int{nation};
  // Without the strips nation 14 falls back to its vector shapes. Nation 0 has none, so it gets no
  // picture.
  EXPECT_TRUE(std::holds_alternative<std::span<const FlagShape>>(*nation_flag_art(nullptr, 14)));
  EXPECT_FALSE(nation_flag_art(nullptr, 0).has_value()) << "no strip, no picture";
}

}  // namespace
}  // namespace zk::menu
