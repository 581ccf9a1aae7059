// The original-style home page: where it stands without its dialogs and in a small window, the
// Multiplayer placeholder of a template, the order of choices in one frame, the focus request and
// the template's default button, the caption's string lookup, the sounds, the keyboard, what the
// page asks of the shell, and the Exit entry with its confirmation over the page.
#include "zk/frontend_ui/home_page.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zk/dialog_geometry/template_queries.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/page_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

using ui::Role;
using ui::Vec2;

// The colour does not matter to the tests; they find a picture by its texture and not by its
// pixels.
constexpr ui::Color32 kGrey = ui::Color32::rgba(128, 128, 128, 255);

// The home branch in a window of its own, with the exit confirmation drawn after it while it is
// open, as the desktop draws them.
class HomeRig {
 public:
  explicit HomeRig(Vec2 screen = {1000.0F, 700.0F})
      : harness_([this](ui::Ui& root) { draw(root); }, screen) {}

  ui_testkit::UiHarness& harness() { return harness_; }
  const ui::UiContext& context() const { return harness_.context(); }

  HomePageState state;
  // The pointers in here stay unset until a test or add_bitmap() sets them, so a new rig shows the
  // page without artwork, templates or string tables.
  HomeResources resources;
  HomeFrameFacts facts;
  dialog_geometry::FrontendBitmaps bitmaps;
  frontend_menu::DialogTemplates dialogs;
  frontend_menu::FrontendStringTables texts;
  // The requests of the last frame only, while sounds below collects over all frames until a test
  // clears it.
  std::vector<HomeRequest> requests;
  std::vector<std::uint32_t> sounds;

  // Adds a plain picture of the given size under the bitmap id.
  void add_bitmap(std::uint16_t id, std::uint64_t width, std::uint64_t height) {
    // Replaces a picture added earlier under the same id. The image needs exactly width x height
    // pixels.
    bitmaps.insert_or_assign(
        id, ui::load_ui_texture(
                context(), "bitmap-" + std::to_string(id),
                ui::color_image_new({width, height}, std::vector<ui::Color32>(width * height, kGrey)),
                ui::TextureOptions{}));
    resources.bitmaps = &bitmaps;
  }

  // Runs one frame; true when the window was asked to close in it.
  bool frame() {
    // Cleared before the frame, so that chosen() never reports a choice from an earlier one. A
    // test must look at the requests before it runs another frame.
    requests.clear();
    const ui::FrameOutput& out = harness_.frame();
    shapes_ = out.shapes;
    for (const auto& [viewport, output] : out.viewport_outputs) {
      for (const ui::PlatformCommand& command : output.commands)
        if (std::holds_alternative<ui::CommandClose>(command)) return true;
    }
    return false;
  }
  // The entry chosen in the last frame.
  std::optional<HomeAction> chosen() const {
    for (const HomeRequest& r : requests)
      if (r.item) return r.item;
    return std::nullopt;
  }
  // The values are left, top, right and bottom. A missing node and a node without bounds both give
  // nothing.
  std::optional<std::array<double, 4>> bounds(Role role, std::string_view name) const {
    const ui::AccessNode* node = harness_.find_node(role, name);
    return node != nullptr ? node->bounds : std::nullopt;
  }
  std::optional<ui::WidgetId> entry(HomeAction action) const {
    return harness_.find_node_id(Role::Button, home_label(action));
  }
  bool focused(HomeAction action) const {
    const std::optional<ui::WidgetId> id = entry(action);
    // The id is checked first: with no such entry and no focused widget, the comparison alone
    // would hold two empty values equal.
    return id && ui::focused_widget(context()) == id;
  }
  // The first text painted with exactly this content: its position and its galley's size.
  std::optional<ui::Rect> text(std::string_view content) const {
    for (const ui::ClippedShape& s : shapes_) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value)) {
        if (t->galley && t->galley->job && t->galley->job->text == content)
          return ui::Rect::from_min_size(t->pos, {t->galley->rect.width(), t->galley->rect.height()});
      }
    }
    return std::nullopt;
  }
  // The top-left corners of the pictures painted with this texture.
  std::vector<Vec2> pictures(std::uint16_t bitmap) const {
    std::vector<Vec2> found;
    // The bitmap must have been added before; at() throws for an unknown id.
    const ui::TextureId id = bitmaps.at(bitmap).id();
    for (const ui::ClippedShape& s : shapes_) {
      if (const auto* m = std::get_if<ui::MeshShape>(&s.shape.value)) {
        if (m->mesh && m->mesh->texture == id && !m->mesh->vertices.empty())
          found.push_back(m->mesh->vertices.front().pos);
      }
    }
    return found;
  }
  // A focus request or claim of one frame takes effect in the next.
  void settle() {
    frame();
    frame();
  }
  // Clicks several entries through their accessibility nodes in one frame.
  void act_on_entries(std::initializer_list<HomeAction> actions) {
    // The ids come from the tree of the last frame, so one frame must have run before. The clicks
    // are queued first and then handled together, which lets a test see which entry wins.
    for (const HomeAction action : actions) {
      const std::optional<ui::WidgetId> id = entry(action);
      ASSERT_TRUE(id.has_value()) << home_label(action);
      harness_.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    }
    frame();
  }
  void click_entry(HomeAction action) {
    // Clicks the middle of the entry with the pointer, so unlike act_on_entries() it depends on
    // where the entry stands and on what lies over it.
    const std::optional<std::array<double, 4>> b = bounds(Role::Button, home_label(action));
    ASSERT_TRUE(b.has_value()) << home_label(action);
    harness_.click_at(
        {static_cast<float>(((*b)[0] + (*b)[2]) / 2.0), static_cast<float>(((*b)[1] + (*b)[3]) / 2.0)});
    frame();
  }

 private:
  void draw(ui::Ui& root) {
    HomeRequest request = home_page_frame(state, resources, facts, root);
    // Applied before the overlay check, so a click on Exit brings up the confirmation in the same
    // frame. The page only reads the record; this rig is its owner and writes it.
    apply_home_changes(state, request.changes);
    if (request.sound) sounds.push_back(*request.sound);
    requests.push_back(std::move(request));
    if (state.exit.frontend_overlay != kExitConfirmationOverlay) return;
    // on_home is set, so a refusal asks for the focus to go back to the Exit entry.
    const ExitModalOutcome outcome = exit_confirmation_modal(state.exit, ExitConfirmationResources{},
                                                             ExitFrameFacts{.on_home = true}, root.context());
    if (outcome.change) apply_home_change(state, *outcome.change);
    if (outcome.sound) sounds.push_back(*outcome.sound);
  }

  std::vector<ui::ClippedShape> shapes_;
  // Last on purpose: its callback uses the members above, so they must be there before it and
  // outlive it.
  ui_testkit::UiHarness harness_;
};

// A missing node becomes (-1, -1), a place no test expects, so the comparison fails instead of
// reading an empty optional.
Vec2 top_left(const std::optional<std::array<double, 4>>& b) {
  return b ? Vec2{static_cast<float>((*b)[0]), static_cast<float>((*b)[1])} : Vec2{-1.0F, -1.0F};
}

TEST(HomePage, WithoutItsDialogsA1000By700AreaCentresThePageAt182By134) {
  HomeRig rig;
  rig.add_bitmap(211, 125, 88);
  rig.frame();
  // The origin (182, 134) plus (368, 241) is (550, 375). The picture and the button around it must
  // share that corner.
  EXPECT_EQ(rig.pictures(211), (std::vector<Vec2>{{550.0F, 375.0F}})) << "Play at origin + (368, 241)";
  EXPECT_EQ(top_left(rig.bounds(Role::Button, "Play")), (Vec2{550.0F, 375.0F}));
  EXPECT_EQ(top_left(rig.bounds(Role::Button, "Exit")), (Vec2{182.0F + 609.0F, 134.0F}));
  EXPECT_EQ(top_left(rig.bounds(Role::Button, "Library")), (Vec2{182.0F + 66.0F, 134.0F + 2.0F}));
  EXPECT_EQ(top_left(rig.bounds(Role::Label, "Tumbets2")), (Vec2{182.0F + 4.0F, 134.0F + 3.0F}));
}

TEST(HomePage, ASmallWindowGetsTheWholePageAtItsCornerAndScrollsOverIt) {
  HomeRig rig({400.0F, 300.0F});
  rig.frame();
  // The page is larger than the window, so it is not centred: its origin is (0, 0) and Exit keeps
  // its offset of 609, beyond the right edge of the 400-point window.
  EXPECT_EQ(top_left(rig.bounds(Role::Button, "Exit")), (Vec2{609.0F, 0.0F}));
  const auto quick = rig.bounds(Role::Button, "Quick 2 Player");
  ASSERT_TRUE(quick.has_value());
  // The wheel goes to what lies under the pointer, so the pointer is moved over the page first.
  rig.harness().move_to({200.0F, 150.0F});
  rig.harness().wheel({0.0F, -120.0F});
  rig.frame();
  rig.frame();
  const auto scrolled = rig.bounds(Role::Button, "Quick 2 Player");
  ASSERT_TRUE(scrolled.has_value());
  EXPECT_LT((*scrolled)[1], (*quick)[1]) << "the page moved up under the viewport";
}

// A template with one button control; its rectangle in dialog units.
frontend_menu::DialogControl button_control(std::uint16_t id, frontend_menu::DialogRect rect,
                                            bool is_default) {
  // Window class by ordinal, as in a template that names its class by number. Only the
  // default-button bit of the style varies.
  const frontend_menu::NameOrOrdinal button{
      frontend_menu::NameOrOrdinal::Kind::Ordinal, frontend_menu::kButtonClassOrdinal, {}};
  std::uint32_t style = dialog_geometry::kStyleVisible;
  if (is_default) style |= dialog_geometry::kStyleDefaultPushButton;
  return {id, 0, button, rect, style, 0};
}

// The control with this id gets the default style. An id that is not in the list, such as 0, gives
// a menu without a default button.
frontend_menu::DialogTemplate menu_template(std::uint16_t default_control) {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, 419, 218};
  // Control 1215 is only 1 x 1 unit large. That marks its rectangle as a placeholder, which the
  // placement test below relies on.
  const std::array<std::pair<std::uint16_t, frontend_menu::DialogRect>, 6> controls{{
      {1214, {243, 133, 83, 54}},
      {1215, {300, 120, 1, 1}},
      {1216, {286, 17, 67, 71}},
      {1217, {358, 8, 53, 80}},
      {1252, {14, 161, 77, 38}},
      {1253, {14, 124, 77, 35}},
  }};
  for (const auto& [id, rect] : controls) {
    // The order of controls decides the focus order, while control_rects gives the places by id.
    // Both are filled from the same list here.
    dialog.controls.push_back(button_control(id, rect, id == default_control));
    dialog.control_rects.emplace(id, rect);
  }
  return dialog;
}

TEST(HomePage, APlaceholderMultiplayerRectangleLeavesThePictureAtItsPlaceWithItsNameBelow) {
  HomeRig rig;
  rig.dialogs.emplace(kHomeMenuDialogId, menu_template(1214));
  rig.resources.dialogs = &rig.dialogs;
  rig.add_bitmap(334, 80, 50);
  rig.add_bitmap(211, 100, 60);
  rig.frame();
  const Vec2 origin{182.0F, 134.0F};
  // Had the template's rectangle counted, the picture would be centred around its 1 x 1 unit. It
  // stands at the page's built-in place instead.
  EXPECT_EQ(rig.pictures(334), (std::vector<Vec2>{origin + Vec2{502.0F, 228.0F}}));
  const std::optional<ui::Rect> name = rig.text("Multiplayer");
  ASSERT_TRUE(name.has_value());
  // The name is centred under the picture: half of its width of 80 is 40, and the middle of the
  // text lies 7 points below its 50-point height.
  EXPECT_FLOAT_EQ(name->center().x, origin.x + 502.0F + 40.0F);
  EXPECT_FLOAT_EQ(name->center().y, origin.y + 228.0F + 50.0F + 7.0F);
  // Play's template rectangle (125 x 88 points at the menu's origin + (365, 216)) centres its picture.
  const Vec2 menu{origin.x + 3.0F, origin.y + 24.0F + 1.0F};
  // The rectangle is 25 points wider and 28 higher than the picture, which leaves 12.5 and 14 on
  // each side; the 12.5 is rounded down to 12.
  EXPECT_EQ(rig.pictures(211), (std::vector<Vec2>{menu + Vec2{365.0F + 12.0F, 216.0F + 14.0F}}));
}

// Dialog 102 listing Exit before the menu's place (control 1216), and dialog 209 listing its entries
// from the bottom of the left column up and then the right side.
TEST(HomePage, TheFocusFollowsThePagesOrderWithTheMenuAtItsPlaceAndTheMenusOwnOrderWithin) {
  HomeRig rig;
  frontend_menu::DialogTemplate page;
  page.rect = {0, 0, 424, 265};
  page.controls.push_back(button_control(1248, {405, 0, 18, 15}, false));
  // In this template 1216 marks the place of the whole menu; in the menu's own template the same
  // number is one of its entries.
  page.controls.push_back(button_control(1216, {2, 15, 419, 218}, false));
  // Without a default button nothing takes the focus by itself, so the first Tab starts at the
  // head of the order.
  frontend_menu::DialogTemplate menu = menu_template(0);
  std::vector<frontend_menu::DialogControl> reordered;
  for (const std::uint16_t id : std::array<std::uint16_t, 6>{1253, 1252, 1214, 1215, 1216, 1217}) {
    for (const frontend_menu::DialogControl& c : menu.controls)
      if (c.id == id) reordered.push_back(c);
  }
  // Only the order of the controls changes. The rectangles stay, so the focus must follow the list
  // and not the positions on the page.
  menu.controls = reordered;
  rig.dialogs.emplace(kHomePageDialogId, page);
  rig.dialogs.emplace(kHomeMenuDialogId, menu);
  rig.resources.dialogs = &rig.dialogs;
  rig.frame();
  std::vector<HomeAction> order;
  for (int i = 0; i < 8; ++i) {
    rig.harness().key(ui::Key::Tab);
    rig.settle();
    // Notes which entry holds the focus after each Tab. If it were on something else, nothing
    // would be added and the list would come out too short.
    for (std::uint8_t a = 0; a <= static_cast<std::uint8_t>(HomeAction::Exit); ++a)
      if (rig.focused(static_cast<HomeAction>(a))) order.push_back(static_cast<HomeAction>(a));
  }
  // Exit stands before the menu in the page's template and so comes first; the six menu entries
  // follow in their own order. Library is in neither template and comes after them.
  EXPECT_EQ(order,
            (std::vector<HomeAction>{HomeAction::Exit, HomeAction::QuickOnePlayer, HomeAction::QuickTwoPlayer,
                                     HomeAction::Play, HomeAction::Multiplayer, HomeAction::Settings,
                                     HomeAction::Credits, HomeAction::Library}));
}

TEST(HomePage, DialogOneHundredTwoGivesThePageItsSizeAndPlacesExitAndTheHintLine) {
  HomeRig rig;
  frontend_menu::DialogTemplate page;
  // 430 x 270 dialog units: 645 x 439 points, centred at (177, 130) in 1000 x 700.
  page.rect = {0, 0, 430, 270};
  page.controls.push_back(button_control(1248, {400, 2, 20, 16}, false));
  page.control_rects.emplace(1248, frontend_menu::DialogRect{400, 2, 20, 16});
  page.control_rects.emplace(1003, frontend_menu::DialogRect{79, 228, 325, 30});
  rig.dialogs.emplace(kHomePageDialogId, page);
  rig.resources.dialogs = &rig.dialogs;
  rig.add_bitmap(323, 20, 20);
  rig.frame();
  // One unit is 1.5 points across and 1.625 down: 270 units are 438.75, rounded to 439. The space
  // left over is 355 x 261, half of it 177.5 x 130.5, and the origin is rounded down.
  const Vec2 origin{177.0F, 130.0F};
  // Exit's control is 30 x 26 points at (600, 3); its picture is centred in it.
  EXPECT_EQ(top_left(rig.bounds(Role::Button, "Exit")), (origin + Vec2{600.0F, 3.0F}));
  // The 20 x 20 picture leaves 10 and 6 points in the 30 x 26 control, so it moves in by 5 and 3
  // from (600, 3).
  EXPECT_EQ(rig.pictures(323), (std::vector<Vec2>{origin + Vec2{605.0F, 6.0F}}));
  // The hint line at control 1003: (119, 371), 488 x 49 points.
  std::optional<std::array<double, 4>> hint;
  // The hint line is found by its polite live region, since its text depends on what is focused or
  // pointed at.
  for (const auto& [id, node] : rig.harness().tree().nodes)
    if (node.live == ui::LiveRegion::Polite) hint = node.bounds;
  ASSERT_TRUE(hint.has_value());
  // The right and bottom edges are 119 + 488 = 607 and 371 + 49 = 420. The corner comes from 79 x
  // 1.5 = 118.5 and 228 x 1.625 = 370.5, both rounded up.
  EXPECT_EQ(*hint,
            (std::array<double, 4>{origin.x + 119.0, origin.y + 371.0, origin.x + 607.0, origin.y + 420.0}));
}

TEST(HomePage, TheTextEntriesWinOverThePicturesInAFixedOrder) {
  HomeRig rig;
  rig.frame();
  rig.act_on_entries({HomeAction::Play, HomeAction::Library});
  EXPECT_EQ(rig.chosen(), HomeAction::Library);
  // Library is queued first and still loses, so the order of the clicks does not count. Together
  // with the line below this gives the ranking: Computer vs computer, then Help, then Library.
  rig.act_on_entries({HomeAction::Library, HomeAction::ComputerVsComputer, HomeAction::Help});
  EXPECT_EQ(rig.chosen(), HomeAction::ComputerVsComputer);
  rig.act_on_entries({HomeAction::Library, HomeAction::Help});
  EXPECT_EQ(rig.chosen(), HomeAction::Help);
}

TEST(HomePage, TheTemplatesDefaultButtonTakesTheFirstFocusUnlessAnEntryIsRequested) {
  {
    // A rig of its own in an inner block, because the default button claims the focus only at the
    // start and the second half needs a page not yet drawn.
    HomeRig rig;
    rig.dialogs.emplace(kHomeMenuDialogId, menu_template(1217));
    rig.resources.dialogs = &rig.dialogs;
    rig.settle();
    EXPECT_TRUE(rig.focused(HomeAction::Credits));
  }
  HomeRig rig;
  rig.dialogs.emplace(kHomeMenuDialogId, menu_template(1217));
  rig.resources.dialogs = &rig.dialogs;
  // Set before the first frame, so the request and the default button compete in the same frame
  // and the request must win.
  rig.state.exit.home_focus_request = static_cast<std::uint8_t>(HomeAction::Exit);
  rig.settle();
  EXPECT_TRUE(rig.focused(HomeAction::Exit));
  EXPECT_EQ(rig.state.exit.home_focus_request, kNoHomeFocusRequest) << "the request is taken";
}

// The tables offered and the caption expected. An empty optional means the table is not there at
// all, which is not the same as a table without the entry.
struct CaptionCase {
  const char* name;
  std::optional<frontend_menu::OriginalStringTable> base;
  std::optional<frontend_menu::OriginalStringTable> language;
  std::string expected;
};

TEST(HomePage, TheCaptionComesFromTheSelectedTableElseTheBuiltInText) {
  // A language table, once present, replaces the base table as a whole. When it has no entry 119,
  // the caption is the built-in text and not the base table's title.
  const std::vector<CaptionCase> cases{
      {"no tables", std::nullopt, std::nullopt, "Tumbets2"},
      {"base table", frontend_menu::OriginalStringTable{{119, "Base title"}}, std::nullopt, "Base title"},
      {"empty entry", frontend_menu::OriginalStringTable{{119, ""}}, std::nullopt, "Tumbets2"},
      {"language without 119", frontend_menu::OriginalStringTable{{119, "Base title"}},
       frontend_menu::OriginalStringTable{{17, "Quitter"}}, "Tumbets2"},
      {"language with 119", frontend_menu::OriginalStringTable{{119, "Base title"}},
       frontend_menu::OriginalStringTable{{119, "Titre"}}, "Titre"},
  };
  for (const CaptionCase& c : cases) {
    HomeRig rig;
    if (c.base) rig.texts.base = *c.base;
    rig.texts.imported = c.language;
    // With neither table the pointer stays null, so the first case also covers a page that was
    // given no string tables.
    if (c.base || c.language) rig.resources.texts = &rig.texts;
    rig.frame();
    const ui::AccessNode* caption = rig.harness().find_node(Role::Label, c.expected);
    ASSERT_NE(caption, nullptr) << c.name;
    EXPECT_TRUE(rig.text(c.expected).has_value()) << c.name << ": the caption is painted";
  }
}

TEST(HomePage, ExitSounds23TheMenuEntries25AndTheTextEntriesNothing) {
  HomeRig rig;
  rig.frame();
  rig.click_entry(HomeAction::QuickOnePlayer);
  EXPECT_EQ(rig.chosen(), HomeAction::QuickOnePlayer);
  EXPECT_EQ(rig.sounds, (std::vector<std::uint32_t>{25}));
  // The list is emptied because it collects over frames; otherwise the sound of the quick entry
  // would hide that Library makes none.
  rig.sounds.clear();
  rig.click_entry(HomeAction::Library);
  EXPECT_EQ(rig.chosen(), HomeAction::Library);
  EXPECT_TRUE(rig.sounds.empty());
  rig.click_entry(HomeAction::Exit);
  EXPECT_EQ(rig.chosen(), HomeAction::Exit);
  // A single sound: opening the confirmation in the same frame adds none of its own.
  EXPECT_EQ(rig.sounds, (std::vector<std::uint32_t>{23}));
  EXPECT_EQ(rig.state.exit.frontend_overlay, kExitConfirmationOverlay);
}

TEST(HomePage, EveryEntryIsAnEnabledButtonDescribedByItsHint) {
  HomeRig rig;
  rig.frame();
  // Walks the values from 0 up to Exit, so it counts on Exit being the last entry. An entry added
  // after it would not be checked here or in the focus-order test.
  for (std::uint8_t a = 0; a <= static_cast<std::uint8_t>(HomeAction::Exit); ++a) {
    const auto action = static_cast<HomeAction>(a);
    const ui::AccessNode* node = rig.harness().find_node(Role::Button, home_label(action));
    ASSERT_NE(node, nullptr) << home_label(action);
    EXPECT_FALSE(node->disabled) << home_label(action);
    EXPECT_EQ(node->description, std::string(home_hint(action))) << home_label(action);
  }
}

TEST(HomePage, TheKeyboardWalksTheEntriesShowsTheirHintsAndChoosesOne) {
  HomeRig rig;
  rig.frame();
  rig.harness().key(ui::Key::Tab);
  rig.settle();
  const std::optional<ui::WidgetId> first = ui::focused_widget(rig.context());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, rig.entry(HomeAction::Play)) << "the first entry drawn";
  const ui::AccessNode* hint = nullptr;
  // Looks for the text as the value of a node. As a description it is on the button as well, which
  // would not show that the hint line has changed.
  for (const auto& [id, node] : rig.harness().tree().nodes)
    if (node.value == std::string(home_hint(HomeAction::Play))) hint = &node;
  EXPECT_NE(hint, nullptr) << "the hint line shows the focused entry's hint";
  rig.harness().key(ui::Key::Tab);
  rig.settle();
  EXPECT_TRUE(rig.focused(HomeAction::Multiplayer));
  rig.harness().key(ui::Key::Enter);
  // One frame and not settle(): a second frame would clear the requests and the choice with them.
  rig.frame();
  EXPECT_EQ(rig.chosen(), HomeAction::Multiplayer);
  EXPECT_EQ(rig.sounds, (std::vector<std::uint32_t>{25}));
}

// What a choice should ask for: a destination or a quick preset or neither, and whether
// play_from_home is still set afterwards.
struct ChoiceCase {
  HomeAction action;
  std::optional<HomeDestination> destination;
  std::optional<std::uint8_t> preset;
  bool play_from_home;
};

TEST(HomePage, EachChoiceAsksTheShellForItsDestinationOrQuickSetup) {
  // Each entry gives a destination, a quick preset or neither of them. The presets do not follow
  // the entries' order: Quick 2 Player is 0 and Quick 1 Player is 1. Exit is left out, as it opens
  // the confirmation and the loop expects no overlay.
  const std::vector<ChoiceCase> cases{
      {HomeAction::Play, HomeDestination::Play, std::nullopt, true},
      {HomeAction::Multiplayer, HomeDestination::Multiplayer, std::nullopt, false},
      {HomeAction::Settings, HomeDestination::Settings, std::nullopt, false},
      {HomeAction::Library, HomeDestination::Library, std::nullopt, false},
      {HomeAction::QuickTwoPlayer, std::nullopt, 0, true},
      {HomeAction::QuickOnePlayer, std::nullopt, 1, true},
      {HomeAction::ComputerVsComputer, std::nullopt, 2, true},
      {HomeAction::Credits, std::nullopt, std::nullopt, true},
      {HomeAction::Help, std::nullopt, std::nullopt, true},
  };
  // Draws nothing; it is there only to supply the context that home_action_request() needs.
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  for (const ChoiceCase& c : cases) {
    HomePageState state;
    // Play was chosen before; only the other destinations forget it.
    state.play_from_home = true;
    // Called directly, without a page or a click. It changes nothing itself; its effect on the
    // record shows only once the changes are applied.
    const HomeRequest request = home_action_request(c.action, {}, harness.context());
    apply_home_changes(state, request.changes);
    EXPECT_EQ(request.item, c.action);
    EXPECT_EQ(request.destination, c.destination) << home_label(c.action);
    EXPECT_EQ(request.quick_preset, c.preset) << home_label(c.action);
    EXPECT_FALSE(request.open_local_setup) << home_label(c.action);
    EXPECT_EQ(state.play_from_home, c.play_from_home) << home_label(c.action);
    EXPECT_EQ(state.home_last_item, static_cast<std::uint8_t>(c.action));
    EXPECT_EQ(state.about_document_open, c.action == HomeAction::Credits);
    EXPECT_EQ(state.help_requested, c.action == HomeAction::Help);
    EXPECT_EQ(state.exit.frontend_overlay, kNoFrontendOverlay);
  }
}

TEST(HomePage, OpeningTheClientHelpKeepsTheFocusedWidgetForTheDialogToRestore) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  HomePageState state;
  apply_home_change(state, open_client_help(harness.context()));
  EXPECT_TRUE(state.help_requested);
  EXPECT_EQ(state.help_saved_focus, std::nullopt) << "nothing held the focus";

  const ui::WidgetId credits = ui::widget_id_from_key("original-home-credits");
  // No widget with this id is drawn here, and no frame runs. The requested focus must be visible
  // to open_client_help() at once.
  ui::request_focus(harness.context(), credits);
  HomePageState focused;
  apply_home_change(focused, open_client_help(harness.context()));
  EXPECT_TRUE(focused.help_requested);
  EXPECT_EQ(focused.help_saved_focus, credits);
  EXPECT_EQ(focused.home_last_item, kNoHomeItem) << "only the chosen entry records the last item";
}

TEST(HomePage, PlayWithTheSetupArtworkOpensTheLocalSetupInTheSameFrame) {
  HomeRig rig;
  rig.facts.local_setup_artwork = true;
  rig.frame();
  rig.click_entry(HomeAction::Play);
  // The rig clears the list before each frame, so index 0 is the request of the click in both
  // halves of the test.
  ASSERT_EQ(rig.requests.size(), 1U);
  EXPECT_EQ(rig.requests[0].destination, HomeDestination::Play);
  EXPECT_TRUE(rig.requests[0].open_local_setup);
  EXPECT_TRUE(rig.state.play_from_home);
  rig.facts.local_setup_artwork = false;
  // The rig does not act on destinations, so the home page is still there and Play can be clicked
  // a second time.
  rig.click_entry(HomeAction::Play);
  EXPECT_EQ(rig.requests[0].destination, HomeDestination::Play);
  EXPECT_FALSE(rig.requests[0].open_local_setup) << "without bitmap 248 it stops at the play page";
}

TEST(HomePage, CreditsLoadsTheAboutDocumentOnlyWhenNoneIsLoaded) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  EXPECT_TRUE(home_action_request(HomeAction::Credits, {}, harness.context()).start_about_document_load);
  EXPECT_FALSE(home_action_request(HomeAction::Credits, {.about_document_loaded = true}, harness.context())
                   .start_about_document_load);
}

// The three bytes of the record that together decide the focus, and the entry they should lead to.
struct FocusCase {
  const char* name;
  std::uint8_t request;
  std::uint8_t destination;
  std::uint8_t last_item;
  std::optional<HomeAction> expected;
};

TEST(HomePage, TheFocusRequestOrTheDestinationLeftNamesTheEntryToFocus) {
  // An explicit request wins over the destination left, as 5 does over 3. Destinations have their
  // own numbers: 2 is Library there, while entry 2 is Settings. For Play the last item counts as
  // well: 6 and 7 lead back to their quick entries, but 2 is no quick entry and gives Play itself.
  const std::vector<FocusCase> cases{
      {"nothing", kNoHomeFocusRequest, kNoHomeDestination, kNoHomeItem, std::nullopt},
      {"explicit request", 5, 3, 2, HomeAction::QuickTwoPlayer},
      {"back from settings", kNoHomeFocusRequest, 3, kNoHomeItem, HomeAction::Settings},
      {"back from the library", kNoHomeFocusRequest, 2, 0, HomeAction::Library},
      {"back from multiplayer", kNoHomeFocusRequest, 1, 8, HomeAction::Multiplayer},
      {"back from play after Quick 1 Player", kNoHomeFocusRequest, 0, 6, HomeAction::QuickOnePlayer},
      {"back from play after Computer vs computer", kNoHomeFocusRequest, 0, 7,
       HomeAction::ComputerVsComputer},
      {"back from play after Settings", kNoHomeFocusRequest, 0, 2, HomeAction::Play},
  };
  for (const FocusCase& c : cases) {
    HomePageState state;
    state.exit.home_focus_request = c.request;
    state.home_return_destination = c.destination;
    state.home_last_item = c.last_item;
    EXPECT_EQ(home_focus_request(state), c.expected) << c.name;
    // Taking the request clears both places it can come from, or the page would claim the focus
    // again in the next frame. The last item is kept.
    apply_home_change(state, HomeChange{.kind = HomeChangeKind::TakeFocusRequest});
    EXPECT_EQ(state.exit.home_focus_request, kNoHomeFocusRequest) << c.name;
    EXPECT_EQ(state.home_return_destination, kNoHomeDestination) << c.name;
    EXPECT_EQ(state.home_last_item, c.last_item) << c.name;
  }
}

TEST(HomePage, ComingBackFromPlayAfterQuick1PlayerFocusesQuick1Player) {
  HomeRig rig;
  rig.frame();
  rig.click_entry(HomeAction::QuickOnePlayer);
  // Stands in for the shell, which would note the page just left. The last item is already in the
  // record from the click.
  rig.state.home_return_destination = static_cast<std::uint8_t>(HomeDestination::Play);
  rig.settle();
  EXPECT_TRUE(rig.focused(HomeAction::QuickOnePlayer));
}

TEST(HomePage, WithoutArtworkThePageShowsTheHeadingTheSubtitleOnlyWithAFolderAndWhatIsMissing) {
  HomeRig rig;
  rig.frame();
  // The heading needs no game data; the subtitle appears only once game_data_open is set.
  EXPECT_NE(rig.harness().find_node(Role::Label, kPageFrameHeading), nullptr);
  EXPECT_EQ(rig.harness().find_node(Role::Label, kPageFrameSubtitle), nullptr);
  rig.facts.game_data_open = true;
  rig.frame();
  EXPECT_NE(rig.harness().find_node(Role::Label, kPageFrameHeading), nullptr);
  EXPECT_NE(rig.harness().find_node(Role::Label, kPageFrameSubtitle), nullptr);
  EXPECT_NE(rig.harness().find_node(Role::Label, kArtworkNotImported), nullptr) << "it says what is missing";
  // A status text takes the place of the standard message, so the two are never shown together.
  rig.facts.artwork_status = "Loading original menu artwork\u2026";
  rig.frame();
  EXPECT_NE(rig.harness().find_node(Role::Label, rig.facts.artwork_status), nullptr);
  EXPECT_EQ(rig.harness().find_node(Role::Label, kArtworkNotImported), nullptr);
  // The backdrop alone is enough to remove the heading and the status, although no other picture
  // has been added.
  rig.add_bitmap(dialog_geometry::kBackdropBitmapId, 640, 480);
  rig.frame();
  EXPECT_EQ(rig.harness().find_node(Role::Label, kPageFrameHeading), nullptr)
      << "the backdrop carries the earlier game's own title";
  EXPECT_EQ(rig.harness().find_node(Role::Label, rig.facts.artwork_status), nullptr);
  // The backdrop starts flush with the page's left edge but 23 points above its top.
  EXPECT_EQ(rig.pictures(dialog_geometry::kBackdropBitmapId), (std::vector<Vec2>{{182.0F, 134.0F - 23.0F}}));
}

TEST(HomePage, AMissingPictureLeavesAClassicFaceWithTheEntrysName) {
  HomeRig rig;
  rig.frame();
  // Play's built-in rectangle is 83 x 54 dialog units: 125 x 88 points.
  const std::optional<std::array<double, 4>> play = rig.bounds(Role::Button, "Play");
  ASSERT_TRUE(play.has_value());
  // 83 x 1.5 = 124.5 and 54 x 1.625 = 87.75, both rounded to whole points. The checks of the name
  // below use half of each, 62.5 and 44, from the corner (550, 375).
  EXPECT_EQ((*play)[2] - (*play)[0], 125.0);
  EXPECT_EQ((*play)[3] - (*play)[1], 88.0);
  const std::optional<ui::Rect> name = rig.text("Play");
  ASSERT_TRUE(name.has_value());
  EXPECT_FLOAT_EQ(name->center().x, 550.0F + 62.5F);
  EXPECT_FLOAT_EQ(name->center().y, 375.0F + 44.0F);
}

// The confirmation's caption is its first line, 12 points inside the modal's corner.
std::optional<Vec2> modal_corner(const HomeRig& rig) {
  // Worked out from the painted caption and not read from the modal. Without a caption the result
  // is empty and so unequal to any expected corner.
  const std::optional<ui::Rect> caption = rig.text(kExitCaption);
  if (!caption) return std::nullopt;
  return caption->min - Vec2{12.0F, 12.0F};
}

// The page reads its record and hands back what changes in it, in the order the frame made the
// changes: the focus request taken first, then the choice and the window it opens.
TEST(HomePage, TheFrameReturnsItsChangesInOrderAndLeavesTheRecordToItsOwner) {
  HomeRig rig;
  rig.state.exit.home_focus_request = static_cast<std::uint8_t>(HomeAction::Settings);
  rig.frame();
  ASSERT_EQ(rig.requests.size(), 1U);
  ASSERT_EQ(rig.requests[0].changes.size(), 1U);
  EXPECT_EQ(rig.requests[0].changes[0].kind, HomeChangeKind::TakeFocusRequest);
  EXPECT_EQ(rig.state.exit.home_focus_request, kNoHomeFocusRequest) << "the rig applied the change";
  // The focus is already there after the frame that took the request.
  EXPECT_TRUE(rig.focused(HomeAction::Settings));

  rig.click_entry(HomeAction::Exit);
  ASSERT_EQ(rig.requests.size(), 1U);
  const HomeChanges& changes = rig.requests[0].changes;
  // No focus request is waiting in this frame, as checked above, and the take is still reported
  // first. Code that reads the changes must not take it as a sign that there was one.
  ASSERT_EQ(changes.size(), 3U);
  EXPECT_EQ(changes[0].kind, HomeChangeKind::TakeFocusRequest);
  EXPECT_EQ(changes[1].kind, HomeChangeKind::ChooseEntry);
  EXPECT_EQ(changes[1].item, static_cast<std::uint8_t>(HomeAction::Exit));
  EXPECT_EQ(changes[2].kind, HomeChangeKind::OpenExitConfirmation);
  EXPECT_EQ(rig.state.home_last_item, static_cast<std::uint8_t>(HomeAction::Exit));
  EXPECT_EQ(rig.state.exit.frontend_overlay, kExitConfirmationOverlay);

  // Drawn over a record that nobody changes, the page asks for the same focus in every frame.
  const HomePageState kept = [] {
    HomePageState state;
    state.home_return_destination = static_cast<std::uint8_t>(HomeDestination::Library);
    return state;
  }();
  std::vector<HomeRequest> requests;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) { requests.push_back(home_page_frame(kept, {}, {}, root)); }, {1000.0F, 700.0F});
  static_cast<void>(harness.frame());
  static_cast<void>(harness.frame());
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(kept.home_return_destination, static_cast<std::uint8_t>(HomeDestination::Library));
  EXPECT_EQ(home_focus_request(kept), HomeAction::Library);
  for (const HomeRequest& request : requests) {
    // As nobody applies the change, the destination stays and the second frame reports the same as
    // the first.
    ASSERT_EQ(request.changes.size(), 1U);
    EXPECT_EQ(request.changes[0].kind, HomeChangeKind::TakeFocusRequest);
  }
}

TEST(HomePage, ExitAsksFirstAt400By280AndEscapeGivesTheFocusBackToExit) {
  HomeRig rig({1280.0F, 800.0F});
  rig.frame();
  rig.click_entry(HomeAction::Exit);
  EXPECT_EQ(rig.sounds, (std::vector<std::uint32_t>{23}));
  // The corner is the one for the default size, so it must be checked in the frame of the click;
  // the next frame may place the modal by its measured size.
  EXPECT_EQ(modal_corner(rig), (Vec2{400.0F, 280.0F}));
  const ui::AccessNode* yes = rig.harness().find_node(Role::Button, "Yes");
  ASSERT_NE(yes, nullptr);
  ASSERT_TRUE(yes->bounds.has_value());
  EXPECT_TRUE(rig.harness().find_node(Role::Button, "No") != nullptr);
  // The dialog is drawn in the frame of the click, but its default button holds the focus only
  // after one more.
  rig.frame();
  EXPECT_EQ(ui::focused_widget(rig.context()), rig.harness().find_node_id(Role::Button, "Yes"))
      << "the default button";
  // The page under the confirmation does not react.
  rig.sounds.clear();
  // The entries are still in the accessibility tree under the confirmation, so the click does find
  // its target; the page has to ignore it.
  rig.act_on_entries({HomeAction::Play});
  EXPECT_FALSE(rig.chosen().has_value());
  rig.harness().key(ui::Key::Escape);
  rig.frame();
  // The click on Play would have sounded 25 as well, so a single 25 also shows that it was not
  // taken.
  EXPECT_EQ(rig.sounds, (std::vector<std::uint32_t>{25}));
  EXPECT_EQ(rig.state.exit.frontend_overlay, kNoFrontendOverlay);
  // The refusal leaves a focus request in the record. The page reads it in the next frame, and the
  // second one lets the focus settle.
  rig.settle();
  EXPECT_TRUE(rig.focused(HomeAction::Exit));
  EXPECT_FALSE(rig.text(kExitQuestion).has_value());
}

TEST(HomePage, YesThenEscapeWithinTheClosingPeriodStillQuits) {
  HomeRig rig({1280.0F, 800.0F});
  rig.frame();
  rig.click_entry(HomeAction::Exit);
  rig.frame();
  ASSERT_TRUE(rig.harness().click_node(Role::Button, "Yes"));
  // The click has to be handled by now: the deadline is set by the frame that handles it, and
  // Escape must come after that.
  ASSERT_TRUE(rig.state.exit.exit_close_deadline.has_value());
  rig.harness().key(ui::Key::Escape);
  EXPECT_FALSE(rig.frame());
  EXPECT_EQ(rig.state.exit.frontend_overlay, kExitConfirmationOverlay);
  // Starts at 1 for the frame that handled Escape. The loop gives up at 60 frames, one second, so
  // a window that stays open fails the check below and does not hang the test.
  int frames = 1;
  while (!rig.frame() && frames < 60) ++frames;
  EXPECT_LT(frames, 60) << "the window closes once 0.6 s have passed";
  // The frame that asks for the close also ends the confirmation, so the record is not left with
  // an open overlay.
  EXPECT_EQ(rig.state.exit.frontend_overlay, kNoFrontendOverlay);
}

}  // namespace
}  // namespace zk::frontend_ui
