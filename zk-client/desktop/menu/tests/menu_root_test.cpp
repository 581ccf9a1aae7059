// The menu root: the first screen from the environment's choice, the layout unit, the vignette, the
// game-data gate that forces Welcome, and the Welcome card with its required files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "title_screen.h"
#include "welcome_screen.h"
#include "zk/menu/menu_root.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The expected numbers below depend on this size: the layout unit of 16.24, the black rectangle
// and the last vignette vertex, which must sit exactly on this corner. A new size means new
// expectations in all three.
constexpr Vec2 kWindow{1280.0F, 800.0F};

// Each row goes through both steps of a start: menu_start_from turns the text into a MenuStart,
// and new_menu_state copies that into the state the frames work on. "play", for example, gives a
// stack of Home alone, the Play tab and destination 4, and counts as known.
TEST(MenuStart, TheFirstPageVariableChoosesTheStackTheHubTabAndTheShellDestination) {
  using S = MenuScreen;
  struct Case {
    // nullopt stands for a variable that is not set, which is distinct from an empty text; both
    // end on the Title and count as unknown.
    std::optional<std::string_view> value;
    // Bottom first: the last entry is the screen on top, so "onboarding" opens the controls choice
    // with Home beneath it to go back to.
    std::vector<MenuScreen> stack;
    std::optional<MenuScreen> tab;
    std::uint8_t destination;
    bool known;
  };
  const std::vector<Case> cases{
      {std::nullopt, {S::Title}, std::nullopt, kNoDestination, false},
      {"hub", {S::Home}, std::nullopt, kNoDestination, true},
      {"play", {S::Home}, S::Play, 4, true},
      {"online", {S::Home}, S::Online, 5, true},
      {"onboarding", {S::Home, S::ControlsChoice}, std::nullopt, kNoDestination, true},
      {"missions", {S::Home, S::Missions}, std::nullopt, kNoDestination, true},
      {"teams", {S::Home, S::Teams}, std::nullopt, kNoDestination, true},
      {"workshop", {S::Home, S::Workshop}, std::nullopt, kNoDestination, true},
      {"settings", {S::Home, S::Settings}, std::nullopt, kNoDestination, true},
      // The comparison is exact: another case or surrounding spaces count as unknown.
      {"Play", {S::Title}, std::nullopt, kNoDestination, false},
      {" hub", {S::Title}, std::nullopt, kNoDestination, false},
      {"", {S::Title}, std::nullopt, kNoDestination, false},
  };
  for (const Case& c : cases) {
    // An unset value gets a printable label here, so that a failing row can still be told from the
    // row with the empty text.
    const std::string label(c.value.value_or("(unset)"));
    const MenuStart start = menu_start_from(c.value);
    EXPECT_EQ(start.stack, c.stack) << label;
    EXPECT_EQ(start.hub_tab, c.tab) << label;
    EXPECT_EQ(start.pending_destination, c.destination) << label;
    EXPECT_EQ(start.known, c.known) << label;
    // A known start has already chosen its screen, so the Title counts as dismissed. The current
    // screen stays kNoScreen because it is a frame that sets it, not the start.
    const MenuState state = new_menu_state(start);
    EXPECT_EQ(state.stack, c.stack) << label;
    EXPECT_EQ(state.title_dismissed, c.known) << label;
    EXPECT_EQ(state.pending_destination, c.destination) << label;
    EXPECT_EQ(state.current_screen, kNoScreen) << label;
  }
}

// The limits apply before the size factor. At factor 1.5 the window's 16.24 becomes 24.36, which
// is above the upper limit of 22 and is still kept.
TEST(MenuLayout, TheUnitFollowsTheWindowBetweenThirteenAndTwentyTwoPointsTimesTheSizeFactor) {
  EXPECT_NEAR(menu_layout_unit(kWindow, 1.0F), 16.24F, 1e-4F);
  EXPECT_FLOAT_EQ(menu_layout_unit({640.0F, 480.0F}, 1.0F), 13.0F);
  EXPECT_FLOAT_EQ(menu_layout_unit({3840.0F, 2160.0F}, 1.0F), 22.0F);
  EXPECT_NEAR(menu_layout_unit(kWindow, 1.5F), 24.36F, 1e-4F);
  // An empty stack has no last entry to read, so menu_top must answer Home instead of reaching
  // into the vector.
  MenuState empty;
  empty.stack.clear();
  EXPECT_EQ(menu_top(empty), MenuScreen::Home);
}

// Columns run from 0 to 16 and rows from 0 to 10, so (8, 5) is the exact middle. The darkening is
// not symmetric: in the middle column the bottom row has 154 and the top row 107, and the left
// corners differ in the same way, 192 against 171.
TEST(MenuVignette, TheCornersAndTheBandsDarkenAndTheMiddleStaysClear) {
  struct Case {
    int column;
    int row;
    std::uint8_t alpha;
  };
  for (const Case c : {Case{8, 5, 0}, Case{12, 3, 0}, Case{0, 0, 171}, Case{0, 10, 192}, Case{16, 5, 50},
                       Case{8, 0, 107}, Case{8, 10, 154}}) {
    EXPECT_EQ(vignette_alpha(c.column, c.row), c.alpha) << c.column << "," << c.row;
  }
}

// One frame of the root over a view of the desktop in a 1280 × 800 window.
struct RootFrame {
  // The harness keeps a callback that holds the state by reference, the view by value and this
  // object's address. The state must therefore outlive the RootFrame, and the RootFrame must stay
  // where it was built, since a copy would still write to the first object's flag. Nothing is read
  // back until a test calls harness.frame().
  explicit RootFrame(MenuState& state, MenuDesktopView desktop)
      : harness([&state, desktop, this](ui::Ui& ui) { drew = menu_root_frame(state, desktop, ui); },
                kWindow) {}
  ui_testkit::UiHarness harness;
  // Holds the answer of the latest menu_root_frame call. False means that the menu left the frame
  // to someone else.
  bool drew = false;

  // The texts of the frame's paint list, each once, in paint order.
  [[nodiscard]] std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      // The paint list mixes rectangles, meshes and texts in one variant. get_if returns null for
      // the other kinds, which are skipped.
      const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
      if (text == nullptr) continue;
      // The comparison is with the last text kept, so the shadow, outline and face copies of one
      // styled word, painted in a row, become one entry. The same text painted again after a
      // different one gets a second entry.
      if (out.empty() || out.back() != text->galley->job->text) out.push_back(text->galley->job->text);
    }
    return out;
  }
  // Matches a whole text, not a part of it. Words drawn with spaces between their letters must be
  // looked up with those same spaces.
  [[nodiscard]] bool shows(std::string_view text) const {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
};

// The start would give Home with Teams on top. The view leaves game_data_open unset, so the gate
// has to replace the whole stack, not push Welcome over it; otherwise going back would reach pages
// that need the data.
TEST(MenuRoot, WithoutGameDataItShowsOnlyWelcomeWhateverTheStackHeld) {
  MenuState state = new_menu_state(menu_start_from("teams"));
  RootFrame root(state, MenuDesktopView{.data_status = "Choose your Tumbets 2 folder to begin."});
  root.harness.frame();
  EXPECT_TRUE(root.drew);
  EXPECT_EQ(state.stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  // The state stores the current screen as a plain byte, so that kNoScreen fits beside the real
  // screens; hence the cast.
  EXPECT_EQ(state.current_screen, static_cast<std::uint8_t>(MenuScreen::Welcome));

  // A black screen first, then the diorama's curtain (nothing is loaded without a folder: the
  // rectangle and its fan of 64 triangles at full opacity), then the vignette's 17 × 11 vertices in
  // 16 × 10 quads.
  const std::vector<ui::ClippedShape>& shapes = root.harness.output().shapes;
  // The lines below index the first three shapes, so the test has to stop here if there are fewer.
  // Their order is part of the check, because later shapes cover earlier ones.
  ASSERT_GE(shapes.size(), 3U);
  const auto& black = std::get<ui::RectShape>(shapes[0].shape.value);
  EXPECT_EQ(black.rect, (Rect{{0.0F, 0.0F}, kWindow}));
  EXPECT_EQ(black.fill, Color32::rgba(0, 0, 0, 255));
  const ui::Mesh& curtain = *std::get<ui::MeshShape>(shapes[1].shape.value).mesh;
  // Four corners for the rectangle, then one centre and 64 rim points. A closed fan needs only as
  // many rim points as triangles, because its last triangle ends on the first rim point: 69 in
  // all.
  EXPECT_EQ(curtain.vertices.size(), 4U + 1U + 64U);
  EXPECT_EQ(curtain.vertices.front().color, Color32::rgba(11, 11, 26, 255));
  const ui::Mesh& vignette = *std::get<ui::MeshShape>(shapes[2].shape.value).mesh;
  // 17 × 11 shared vertices make 187, and 16 × 10 quads of two triangles with three indices each
  // make 960.
  EXPECT_EQ(vignette.vertices.size(), 187U);
  EXPECT_EQ(vignette.indices.size(), 960U);
  // The last vertex must land on the window's far corner, or the vignette would leave a strip at
  // the right or bottom edge undarkened.
  EXPECT_EQ(vignette.vertices.back().pos, kWindow);

  for (const std::string_view text :
       {"F\u200AI\u200AR\u200AS\u200AT\u200A \u200AT\u200AH\u200AI\u200AN\u200AG\u200AS\u200A "
        "\u200AF\u200AI\u200AR\u200AS\u200AT\u200A",
        "Welcome to Pelmora", "Choose your Tumbets 2 folder to begin."}) {
    EXPECT_TRUE(root.shows(text)) << text;
  }
  // Without a running job or a failed inspection the required files are not listed.
  EXPECT_FALSE(root.shows("Data/land.dat"));
}

// Declining takes two things: a false answer and an empty paint list, since even the black
// background would cover the page that draws instead. The first row has no game data at Home,
// where Welcome would normally be forced, so it shows that the style choice is tested ahead of the
// gate.
TEST(MenuRoot, ItLeavesTheFrameToTheOtherPagesOrTheOriginalStyleFrontEnd) {
  struct Case {
    std::string_view name;
    bool modern;
    bool game_data_open;
    bool at_home;
  };
  for (const Case c :
       {Case{"classic pages chosen", false, false, true}, Case{"no data away from Home", true, false, false},
        Case{"data open away from Home", true, true, false}}) {
    MenuState state = new_menu_state(menu_start_from(std::nullopt));
    // Set explicitly for both values; the other tests rely on a new state starting with the modern
    // menu on.
    state.modern = c.modern;
    RootFrame root(state, MenuDesktopView{.game_data_open = c.game_data_open, .shell_at_home = c.at_home});
    root.harness.frame();
    EXPECT_FALSE(root.drew) << c.name;
    EXPECT_TRUE(root.harness.output().shapes.empty()) << c.name;
  }
}

// Past the first screens the menu draws nothing at shell Home: the hub's place is the
// original-style home page's, whatever the stack holds above it.
TEST(MenuRoot, AtShellHomeTheMenuDrawsEveryScreenAndElsewhereNone) {
  struct Case {
    std::vector<MenuScreen> stack;
    bool at_home;
    bool drawn;
  };
  // The rows at Home are all drawn, even the one with an empty stack, for which menu_top answers
  // Home. Away from Home neither Home nor the Title is drawn, although the game data is open.
  for (const Case& c : {Case{{MenuScreen::Title}, true, true},
                        Case{{MenuScreen::Home, MenuScreen::ControlsChoice}, true, true},
                        Case{{MenuScreen::Home}, true, true},
                        Case{{MenuScreen::Home, MenuScreen::Settings}, true, true}, Case{{}, true, true},
                        Case{{MenuScreen::Home}, false, false}, Case{{MenuScreen::Title}, false, false}}) {
    MenuState state = new_menu_state(menu_start_from(std::nullopt));
    // Replaces the start's stack after the state is built, which allows stacks that no start value
    // produces, such as the empty one.
    state.stack = c.stack;
    RootFrame root(state, MenuDesktopView{.game_data_open = true, .shell_at_home = c.at_home});
    root.harness.frame();
    EXPECT_EQ(root.drew, c.drawn) << c.stack.size();
    if (!c.drawn) {
      EXPECT_TRUE(root.harness.output().shapes.empty()) << c.stack.size();
    }
  }
}

// The gate runs before the drawing: a single frame both moves the stack from Welcome to the Title
// and paints the Title's words, so no frame of a finished Welcome is seen in between. A list of
// problem files blocks that move.
TEST(MenuRoot, OpenedGameDataMovesWelcomeToTheTitleUnlessItsInspectionFoundProblems) {
  MenuState clean = new_menu_state(menu_start_from(std::nullopt));
  clean.stack = {MenuScreen::Welcome};
  RootFrame opened(clean, MenuDesktopView{.game_data_open = true});
  opened.harness.frame();
  EXPECT_TRUE(opened.drew);
  EXPECT_EQ(clean.stack, std::vector<MenuScreen>{MenuScreen::Title});
  // The title's words: the wordmark with thin spaces, the tagline with hair spaces, the prompt and
  // the version line.
  for (const std::string_view text :
       {"P\u2009E\u2009L\u2009M\u2009O\u2009R\u2009A", "Press any button", "v0.2.3 \u00B7 Pelmora"}) {
    // In the wordmark the thin spaces stand between letters only, with none after the last. The
    // version line is compared as a whole, so a new version number has to be entered here too.
    EXPECT_TRUE(opened.shows(text)) << text;
  }
  EXPECT_TRUE(opened.shows(title_tagline()));
  // The eight are bytes, not characters: A and the normal space take one each, and each of the two
  // hair spaces takes three in UTF-8, so 1 + 3 + 1 + 3.
  EXPECT_EQ(title_tagline().substr(0, 8), "A\u200A \u200A");

  const std::vector<ProblemFile> problems{{"Data/land.dat", ProblemFile::Status::Damaged}};
  MenuState wanting = new_menu_state(menu_start_from(std::nullopt));
  wanting.stack = {MenuScreen::Welcome};
  RootFrame kept(wanting, MenuDesktopView{.game_data_open = true, .problem_files = problems});
  kept.harness.frame();
  EXPECT_EQ(wanting.stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  // No job is running in this view; the problem list alone is enough to bring up the file rows.
  EXPECT_TRUE(kept.shows("Data/land.dat"));
  EXPECT_TRUE(kept.shows("Damaged"));
}

// An inspection that ends before the menu's first frame is judged as one that ends later: a folder
// with problems shows Welcome, never the Title, and a clean one the Title.
TEST(MenuRoot, AFolderOpenedBeforeTheFirstFrameIsHeldOnWelcomeWhenItsInspectionFoundProblems) {
  const std::vector<ProblemFile> problems{{"Data/land.dat", ProblemFile::Status::Missing}};
  MenuState wanting = new_menu_state(menu_start_from(std::nullopt));
  // Makes sure that the frame starts from the Title. Were Welcome already on the stack, the test
  // would pass without the gate having pulled the menu back.
  ASSERT_EQ(menu_top(wanting), MenuScreen::Title);
  RootFrame kept(wanting, MenuDesktopView{.game_data_open = true, .problem_files = problems});
  kept.harness.frame();
  EXPECT_EQ(wanting.stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  EXPECT_TRUE(kept.shows("Missing"));
  // The second frame starts from Welcome with the data still open, the very condition that moves a
  // clean folder on to the Title. The problems must hold it here again, or the two screens would
  // alternate from frame to frame.
  kept.harness.frame();
  EXPECT_EQ(wanting.stack, std::vector<MenuScreen>{MenuScreen::Welcome});

  MenuState clean = new_menu_state(menu_start_from(std::nullopt));
  RootFrame opened(clean, MenuDesktopView{.game_data_open = true});
  opened.harness.frame();
  EXPECT_EQ(clean.stack, std::vector<MenuScreen>{MenuScreen::Title});
}

// Both views carry the same problem list, so the only difference is the running job. While it
// runs, an earlier verdict must not show through: land.dat reads as being checked, and as damaged
// only once the job has ended.
TEST(WelcomeScreen, RequiredFilesShowCheckingWhileAJobRunsAndTheInspectionsVerdictAfter) {
  const std::vector<ProblemFile> problems{{"Data/land.dat", ProblemFile::Status::Damaged},
                                          {"Weapons/Tumbets.wep", ProblemFile::Status::Missing}};
  const MenuDesktopView running{.data_job_running = true, .problem_files = problems};
  const MenuDesktopView inspected{.problem_files = problems};
  const Color32 brown = Color32::rgba(107, 58, 18, 255);
  const Color32 red = Color32::rgba(138, 13, 34, 255);
  const Color32 green = Color32::rgba(31, 111, 50, 255);
  struct Row {
    std::string_view path;
    std::string_view status;
    Color32 colour;
  };
  const std::vector<Row> while_running{
      {"Data/Gfx/Gfx.dir", "Checking\u2026", brown},
      {"Data/land.dat", "Checking\u2026", brown},
      {"Weapons/Tumbets.wep", "Checking\u2026", brown},
  };
  const std::vector<Row> after{
      {"Data/Gfx/Gfx.dir", "OK", green},
      {"Data/land.dat", "Damaged", red},
      {"Weapons/Tumbets.wep", "Missing", red},
  };
  // The count has to match both tables, and row i is the same file in each. Gfx.dir is not in the
  // problem list, so it is reported as OK afterwards.
  for (std::size_t i = 0; i < 3; ++i) {
    const RequiredFileRow a = required_file_row(i, running);
    EXPECT_EQ(a.path, while_running[i].path);
    EXPECT_EQ(a.status, while_running[i].status);
    EXPECT_EQ(a.colour, while_running[i].colour);
    const RequiredFileRow b = required_file_row(i, inspected);
    EXPECT_EQ(b.status, after[i].status) << b.path;
    EXPECT_EQ(b.colour, after[i].colour) << b.path;
  }
  // Either a running job or a non-empty problem list brings up the rows; the default view has
  // neither.
  EXPECT_TRUE(welcome_lists_required_files(running));
  EXPECT_TRUE(welcome_lists_required_files(inspected));
  EXPECT_FALSE(welcome_lists_required_files(MenuDesktopView{}));
}

// At a unit of 16.24 the card is 649.6 wide and 438.48 high, or 527.8 high with the file list.
// That is well below the limits of 1152 and 704 in this window, so the unit alone decides here.
TEST(WelcomeScreen, TheCardIsFortyUnitsWideAndTallerWithTheFileListWithinTheScreensShare) {
  const Rect screen{{0.0F, 0.0F}, kWindow};
  const float u = menu_layout_unit(kWindow, 1.0F);
  const Rect plain = welcome_card_rect(screen, u, false);
  EXPECT_NEAR(plain.width(), 40.0F * u, 1e-3F);
  EXPECT_NEAR(plain.height(), 27.0F * u, 1e-3F);
  EXPECT_EQ(plain.center(), screen.center());
  EXPECT_NEAR(welcome_card_rect(screen, u, true).height(), 32.5F * u, 1e-3F);
  // A small window limits the card to 90 % of its width and 88 % of its height.
  const Rect small{{0.0F, 0.0F}, {640.0F, 480.0F}};
  // By units this card would be 640 × 520. Both sides exceed their share of the small window, so
  // each is cut separately: 0.9 × 640 gives 576 and 0.88 × 480 gives 422.4.
  const Rect limited = welcome_card_rect(small, 16.0F, true);
  EXPECT_NEAR(limited.width(), 576.0F, 1e-3F);
  EXPECT_NEAR(limited.height(), 422.4F, 1e-3F);
}

// The view has no data_status, so the screen must supply a line of its own. The state starts on
// the Title, and the closed game data brings up Welcome first.
TEST(WelcomeScreen, TheStatusReadsTheFolderWhileAJobRunsWithoutAStatusOfItsOwn) {
  MenuState state = new_menu_state(menu_start_from(std::nullopt));
  RootFrame root(state, MenuDesktopView{.data_job_running = true});
  root.harness.frame();
  EXPECT_TRUE(root.shows("Reading the folder\u2026"));
  EXPECT_TRUE(root.shows("Data/Gfx/Gfx.dir"));
  EXPECT_TRUE(root.shows("Checking\u2026"));
}

}  // namespace
}  // namespace zk::menu

namespace zk::menu {
namespace {

// Sub page 3 is the one that can be a target. On page 11 it also needs the workshop flag, and an
// open setup dialog does not replace that; on page 10 either of the two is enough. Page 7 is never
// one here, even with both set.
TEST(MenuRootWorkshopReturn, TheTerrainToolIsTheReturnTargetOnTheEditorPagesThatLeadBackToTheMenu) {
  struct Case {
    std::string_view name;
    std::uint8_t page;
    std::uint8_t sub_page;
    bool workshop_return;
    bool setup_dialog;
    bool target;
  };
  for (const Case& c : {Case{"library editor, terrain, from the workshop", 11, 3, true, false, true},
                        Case{"library editor, terrain, not from the workshop", 11, 3, false, true, false},
                        Case{"library editor, sound banks", 11, 4, true, false, false},
                        Case{"setup editor, terrain, setup dialog", 10, 3, false, true, true},
                        Case{"setup editor, terrain, no setup dialog", 10, 3, true, false, true},
                        Case{"setup editor, options", 10, 1, true, true, false},
                        Case{"library page", 7, 3, true, true, false}}) {
    MenuState state = new_menu_state(menu_start_from(std::nullopt));
    state.workshop_return = c.workshop_return;
    const MenuDesktopView view{.game_data_open = true,
                               .shell_at_home = false,
                               .shell_page = c.page,
                               .shell_sub_page = c.sub_page,
                               .setup_dialog_open = c.setup_dialog};
    EXPECT_EQ(shell_editor_return_target(state, view), c.target) << c.name;
  }
}

// Page 11 counts only with the workshop flag: sub page 3 leads to Terrain, 1, 2 and 4 to the
// Workshop, and 0 to nothing. On page 10 sub page 3 leads to Terrain in any case, while 1 and 2
// lead to Play only with the setup dialog open.
TEST(MenuRootWorkshopReturn, TheEditorPagesFollowTheShellAsTheWorkshopTerrainOrPlayScreens) {
  using S = MenuScreen;
  struct Case {
    std::string_view name;
    std::uint8_t page;
    std::uint8_t sub_page;
    bool workshop_return;
    bool setup_dialog;
    std::optional<MenuScreen> target;
  };
  for (const Case& c : {Case{"options tool", 11, 1, true, false, S::Workshop},
                        Case{"weapons tool", 11, 2, true, false, S::Workshop},
                        Case{"voices tool", 11, 4, true, false, S::Workshop},
                        Case{"voices editor of the Library", 11, 4, false, false, std::nullopt},
                        Case{"terrain tool", 11, 3, true, false, S::Terrain},
                        Case{"team editor", 11, 0, true, false, std::nullopt},
                        Case{"setup's terrain editor", 10, 3, false, true, S::Terrain},
                        Case{"setup's terrain editor, no setup dialog", 10, 3, false, false, S::Terrain},
                        Case{"setup's options editor", 10, 1, false, true, S::Play},
                        Case{"setup's weapons editor", 10, 2, false, true, S::Play},
                        Case{"setup's weapons editor, no setup dialog", 10, 2, true, false, std::nullopt},
                        Case{"library page", 7, 0, true, false, std::nullopt}}) {
    MenuState state = new_menu_state(menu_start_from(std::nullopt));
    // With Home alone at the start, the frame has to add exactly one entry, the target.
    state.stack = {S::Home};
    state.workshop_return = c.workshop_return;
    const MenuDesktopView view{.game_data_open = true,
                               .shell_at_home = false,
                               .shell_page = c.page,
                               .shell_sub_page = c.sub_page,
                               .setup_dialog_open = c.setup_dialog};
    // Asked before the frame runs, because the frame changes the stack in the state.
    EXPECT_EQ(menu_shell_target(state, view), c.target) << c.name;
    RootFrame root(state, view);
    root.harness.frame();
    EXPECT_EQ(root.drew, c.target.has_value()) << c.name;
    // The stack is checked only for rows with a target; the others are judged by the frame being
    // declined.
    if (c.target) EXPECT_EQ(state.stack, (std::vector<MenuScreen>{S::Home, *c.target})) << c.name;
  }
}

// The terrain tool opened from the Workshop is drawn over it, and back at Home the Workshop shows again.
TEST(MenuRootShellTarget, TheTerrainToolOverTheWorkshopGoesBackToTheWorkshop) {
  using S = MenuScreen;
  MenuState state = new_menu_state(menu_start_from("workshop"));
  state.stack = {S::Home, S::Workshop};
  state.workshop_return = true;
  // Terrain has to go on top of the Workshop and not take its place, since the Workshop entry is
  // what the way back returns to.
  RootFrame tool(state, MenuDesktopView{.game_data_open = true,
                                        .shell_at_home = false,
                                        .shell_page = kShellLibraryEditorPage,
                                        .shell_sub_page = 3});
  tool.harness.frame();
  EXPECT_EQ(state.stack, (std::vector<MenuScreen>{S::Home, S::Workshop, S::Terrain}));
  // A second harness over the same state: what carries over is the stack, not anything drawn. At
  // Home the Terrain entry is taken off and the Workshop below it is on top again.
  RootFrame home(state, MenuDesktopView{.game_data_open = true});
  home.harness.frame();
  EXPECT_EQ(state.stack, (std::vector<MenuScreen>{S::Home, S::Workshop}));
}

// The shell as the workshop's way back sees it: leaving the Library page reaches Home.
class LeavingPages final : public MenuScreenPages {
 public:
  // Returns true to claim the screen as drawn, and records which screens the root asked for, in
  // order.
  bool screen_page(MenuState&, MenuFrame&, const Rect&, MenuScreen screen) override {
    shown.push_back(screen);
    return true;
  }
  void modal(MenuState&, MenuFrame&, const Rect&, HubModal) override {}
  // No shell moves here and the view given to the root stays as it was. The returned value is
  // therefore the only sign that Home was reached, and reaches_home lets a test choose it.
  bool leave_shell_page() override {
    ++leaves;
    return reaches_home;
  }
  std::vector<MenuScreen> shown;
  int leaves = 0;
  bool reaches_home = true;
};

// The three parts share one state, and each relies on the flag the one before it left. The page
// objects are reached by pointer, so each is declared ahead of the frame that uses it.
TEST(MenuRootWorkshopReturn, OverTheLibraryPageTheShellIsLedHomeAndTheFlagEndsThere) {
  LeavingPages pages;
  MenuState state = new_menu_state(menu_start_from("workshop"));
  state.stack = {MenuScreen::Home, MenuScreen::Workshop};
  state.workshop_return = true;
  RootFrame library(
      state,
      MenuDesktopView{
          .game_data_open = true, .shell_at_home = false, .pages = &pages, .shell_page = kShellLibraryPage});
  library.harness.frame();
  // Exactly one leave: once Home is reached the flag is cleared, so nothing asks a second time.
  EXPECT_EQ(pages.leaves, 1);
  EXPECT_FALSE(state.workshop_return);
  // The shell is at Home again: the frame is the menu's, on the Workshop tab the tool was left from.
  EXPECT_TRUE(library.drew);
  // back() on an empty vector is undefined, so the test stops here if no screen was drawn.
  ASSERT_FALSE(pages.shown.empty());
  EXPECT_EQ(pages.shown.back(), MenuScreen::Workshop);

  // A leave that does not reach Home keeps the flag, and the original-style Library page draws.
  LeavingPages stuck;
  stuck.reaches_home = false;
  // The first part ended the flag, so it is raised again for the failing leave.
  state.workshop_return = true;
  RootFrame held(
      state,
      MenuDesktopView{
          .game_data_open = true, .shell_at_home = false, .pages = &stuck, .shell_page = kShellLibraryPage});
  held.harness.frame();
  EXPECT_GE(stuck.leaves, 1);
  EXPECT_TRUE(state.workshop_return);
  EXPECT_FALSE(held.drew);

  // At Home the flag simply ends, and no page is left.
  LeavingPages home;
  // The flag is still up from the part before, and this view counts as being at Home.
  RootFrame at_home(state, MenuDesktopView{.game_data_open = true, .pages = &home});
  at_home.harness.frame();
  EXPECT_EQ(home.leaves, 0);
  EXPECT_FALSE(state.workshop_return);
}

}  // namespace
}  // namespace zk::menu
