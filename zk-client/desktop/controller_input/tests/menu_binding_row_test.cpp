// The modern menu's binding rows drawn headless as a whole controls table, through a stand-in of
// the menu's frame services built on the UI library (focusable items, accessibility nodes, a focus
// animation that moves at a fixed frame time, and recorded paint), and read through the
// accessibility tree: cell ids, texts and names, controller button names by device, arming a
// capture, the disabled table while it runs, clearing and committing, the refused clears, the
// hints, and the row's geometry and colours.
#include "zk/controller_input/menu_binding_row.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zk/controller_input/binding_capture.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using ui::AccessNode;
using ui::Color32;
using ui::Rect;
using ui::Role;
using ui::WidgetId;
using ui_testkit::UiHarness;

// Records what a binding row paints and lets the tests compare it with the bindings behind it.
// MenuTableFixture draws the controls and shortcuts each frame through HarnessMenuFrame, which
// turns items into real focusable widgets and keeps texts, fills and strokes of the latest frame.
// Tests act by click, focus or clear request, then run a frame and read the accessibility tree,
// the paint, the cues and the page. The page holds two copies of the bindings: edits go to
// working, and commit_menu_controls moves them to applied and saves them, or puts working back.
struct MbrText {
  Rect rect{};
  std::string text;
  float size = 0.0F;
  Color32 color{};
  float align = 0.0F;
};
struct MbrFill {
  Rect rect{};
  float radius = 0.0F;
  Color32 color{};
};
// The corner radius of an outline is not recorded, so no test here can check it.
struct MbrStroke {
  Rect rect{};
  float width = 0.0F;
  Color32 color{};
};

// The menu's frame services over a region of the UI harness: items are focusable widgets that
// report a click as activation only while enabled, and the focus animation moves by a fixed step.
class HarnessMenuFrame final : public MenuFrame {
 public:
  // Has to run at the start of each draw, before any row: the other methods use the region stored
  // here. It drops the previous frame's recordings and hint, but leaves the cues and the animation
  // values alone. Tests that compare cues therefore see all of them since they last cleared the
  // list.
  void begin(ui::Ui& ui) {
    ui_ = &ui;
    texts.clear();
    fills.clear();
    strokes.clear();
    hint.reset();
  }
  // The widget is registered the same way whether enabled or not, so a disabled cell can still
  // take focus and hover. Only the activation is held back. The test that clears the second key of
  // a shortcut relies on this.
  MenuItemResponse focus_item(WidgetId id, const Rect& rect, bool enabled) override {
    const ui::Response response = ui::ui_interact(*ui_, rect, id, ui::kSenseClickFocusable);
    return {ui::response_has_focus(response), response.hovered, enabled && response.clicked};
  }
  void request_focus(WidgetId id) override { ui::request_focus(ui_->context(), id); }
  void describe(WidgetId id, const Rect& rect, ui::WidgetKind kind, std::string label,
                bool enabled) override {
    ui::ControlInfo info;
    info.label = std::move(label);
    info.enabled = enabled;
    info.kind = kind;
    ui::describe_widget_node(ui_->context(), id, rect, std::move(info));
  }
  // The first call for an id starts at its target, so nothing moves in a cell's first frame. Each
  // later call moves by speed / 60 towards the target, whatever the menu clock says: at speed 6
  // that is 0.1 a call. Calling it twice for one id in a frame would double the pace.
  float animate(WidgetId id, float target, float speed) override {
    const auto [at, fresh] = values_.try_emplace(id, target);
    if (!fresh) {
      const float step = speed * kStep;
      // The clamp to the target stops the last step from overshooting, which would leave the value
      // swinging around its goal.
      at->second =
          at->second < target ? std::min(target, at->second + step) : std::max(target, at->second - step);
    }
    return at->second;
  }
  // Rows may offer a hint for each cell; only that of the focused item is kept. Without a focused
  // cell the hint stays empty, since begin resets it.
  void set_item_hint(WidgetId item, const Rect& /*rect*/, std::string text) override {
    if (ui::focused_widget(ui_->context()) == item) hint = std::move(text);
  }
  void paint_fitted_text(const Rect& rect, std::string_view text, float size, Color32 color,
                         float align) override {
    // Copies the text, because the view may point at a string that ends with the row. The size is
    // the one asked for, before any fitting.
    texts.push_back({rect, std::string(text), size, color, align});
  }
  void fill_rounded_rect(const Rect& rect, float radius, Color32 fill) override {
    fills.push_back({rect, radius, fill});
  }
  void stroke_rounded_rect(const Rect& rect, float /*radius*/, float width, Color32 color) override {
    strokes.push_back({rect, width, color});
  }

  static constexpr float kStep = 1.0F / 60.0F;
  // Kept in painting order, which the geometry test relies on: the caption first, then the four
  // cells from left to right.
  std::vector<MbrText> texts;
  std::vector<MbrFill> fills;
  std::vector<MbrStroke> strokes;
  std::optional<std::string> hint;

 private:
  ui::Ui* ui_ = nullptr;
  // Lives across frames, unlike the recordings above; without it each frame would start the
  // animation anew.
  std::map<WidgetId, float> values_;
};

// A row advances by 2.62 units, as the geometry test shows, so at 16 it takes 41.92 pixels. The
// 1800 pixels of the fixture's harness hold 42 such rows, which keeps cells on the screen where a
// click can reach them.
constexpr float kMbrUnit = 16.0F;

// The whole table: the fourteen controls, then the classic shortcuts but the last.
struct MenuTableFixture {
  GameplayControlsPage page;
  MenuBindingState menu;
  HarnessMenuFrame frame;
  std::filesystem::path folder;
  // Last of the members, since its closure draws with the ones above.
  UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, {900.0F, 1800.0F}};

  // Asks for the running test's name, so a fixture can only be made inside a test body. The name
  // gives each test its own folder, but two fixtures alive in one test would share it.
  MenuTableFixture() {
    folder =
        std::filesystem::temp_directory_path() /
        ("zk-menu-binding-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removes what an interrupted earlier run may have left; an old controls file would break the
    // checks that nothing was saved.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Without a folder a commit still applies the controls but reports that storage is
    // unavailable.
    page.settings_folder = folder;
    frame.unit = kMbrUnit;
  }
  ~MenuTableFixture() { std::filesystem::remove_all(folder); }

  void draw(ui::Ui& ui) {
    frame.begin(ui);
    // Made anew for each frame; each row moves it down, so a kept cursor would push the table
    // further down frame by frame.
    MenuCursor cursor{0.0F, 0.0F, 900.0F};
    for (std::uint8_t control = 0; control < kGameplayControls; ++control)
      menu_binding_row(page, menu, frame, cursor, false, control,
                       control_label(static_cast<GameplayControl>(control)));
    for (std::uint8_t shortcut = 0; shortcut < kClassicShortcuts - 1; ++shortcut)
      menu_binding_row(page, menu, frame, cursor, true, shortcut, classic_shortcut_name(shortcut));
  }
  void run() { static_cast<void>(harness.frame()); }
  // Finds the cell by the same hash the row uses for its widget, in the tree of the latest frame.
  // It is null when that cell was not drawn.
  [[nodiscard]] const AccessNode* cell(BindingTarget target, BindingKind kind) const {
    return harness.node(menu_binding_cell_id(target, kind));
  }
  [[nodiscard]] std::string cell_name(BindingTarget target, BindingKind kind) const {
    const AccessNode* node = cell(target, kind);
    return node == nullptr ? std::string("<none>") : ui_testkit::node_name(*node);
  }
  // Clicks the middle of the cell's bounds, then runs one more frame so that tree and paint show
  // the result. A failed ASSERT_NE leaves only this helper, and the calling test goes on.
  void click(BindingTarget target, BindingKind kind) {
    const AccessNode* node = cell(target, kind);
    ASSERT_NE(node, nullptr);
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
    run();
  }
  // Focuses the cell and presses the menu's clear button in the next frame.
  void clear(BindingTarget target, BindingKind kind) {
    // The clear applies to the focused cell, so focus gets a frame of its own to settle before the
    // request is raised.
    ui::request_focus(harness.context(), menu_binding_cell_id(target, kind));
    run();
    // Leaves only the cues of the clear itself for the test to compare.
    frame.cues.clear();
    menu.clear_requested = true;
    run();
  }
  // Recorded texts carry no widget id, so the cell's text is found by place: centred, which the
  // row captions are not, and covering the middle of the cell. The pointer leads into the frame's
  // list and is good only until the next frame clears it.
  [[nodiscard]] const MbrText* text_in(BindingTarget target, BindingKind kind) const {
    const AccessNode* node = cell(target, kind);
    if (node == nullptr) return nullptr;
    const auto& b = *node->bounds;
    const ui::Vec2 centre{static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)};
    for (const MbrText& text : frame.texts)
      if (text.align == 0.5F && text.rect.contains(centre)) return &text;
    return nullptr;
  }
};

// The flag chooses between two separate numberings: index 0 is WalkLeft among the controls and
// Fuse1 among the shortcuts.
constexpr BindingTarget kWalkLeft{false, 0};
constexpr BindingTarget kJump{false, 2};
constexpr BindingTarget kFire{false, 9};
constexpr BindingTarget kCycleTumbet{true, 17};
constexpr BindingTarget kWeaponMenu{true, 21};

// The printed text of a target is part of the hashed bytes, so changing a name here also changes
// the cell's id.
TEST(MenuBindingRow, PrintsTargetsAndHashesCellIdsAsTuples) {
  EXPECT_EQ(binding_target_text({false, 0}), "Control(WalkLeft)");
  EXPECT_EQ(binding_target_text({false, 13}), "Control(HighBounce)");
  EXPECT_EQ(binding_target_text({true, 0}), "Shortcut(Fuse1)");
  EXPECT_EQ(binding_target_text({true, 16}), "Shortcut(Category12)");
  EXPECT_EQ(binding_target_text({true, 22}), "Shortcut(CenterTumbet)");
  EXPECT_EQ(binding_target_text({true, 25}), "Shortcut(CycleDetail)");
  // Each text's bytes and 0xFF, then the kind byte.
  std::vector<std::uint8_t> bytes;
  for (const std::string_view text :
       {std::string_view("menu-settings-binding"), std::string_view("Control(WalkLeft)")}) {
    // The 0xFF after each text marks where it ends; it cannot occur in UTF-8, so two different
    // splits of the same letters give different bytes.
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0xFF);
  }
  bytes.push_back(2);
  EXPECT_EQ(menu_binding_cell_id(kWalkLeft, BindingKind::Mouse),
            ui::widget_id_from_hash(ui::siphash13(bytes.data(), bytes.size())));
  // The column is part of the hash too; otherwise the four cells of a row would share focus and
  // clicks.
  EXPECT_NE(menu_binding_cell_id(kWalkLeft, BindingKind::Mouse),
            menu_binding_cell_id(kWalkLeft, BindingKind::Pad));
}

TEST(MenuBindingRow, DisplayNamesOfKeysAndMouseButtons) {
  using ui::Key;
  const std::vector<std::pair<Key, std::string_view>> keys = {{Key::ArrowDown, "Down"},
                                                              {Key::ArrowLeft, "Left"},
                                                              {Key::ArrowRight, "Right"},
                                                              {Key::ArrowUp, "Up"},
                                                              {Key::Escape, "Esc"},
                                                              {Key::PageUp, "Page Up"},
                                                              {Key::PageDown, "Page Down"},
                                                              {Key::Comma, ","},
                                                              {Key::Backslash, "\\"},
                                                              {Key::Slash, "/"},
                                                              {Key::OpenBracket, "["},
                                                              {Key::CloseBracket, "]"},
                                                              {Key::Backtick, "`"},
                                                              {Key::Minus, "-"},
                                                              {Key::Period, "."},
                                                              {Key::Plus, "+"},
                                                              {Key::Equals, "="},
                                                              {Key::Semicolon, ";"},
                                                              {Key::Quote, "'"},
                                                              {Key::Tab, "Tab"},
                                                              {Key::Enter, "Enter"},
                                                              {Key::Space, "Space"},
                                                              {Key::Home, "Home"},
                                                              {Key::A, "A"},
                                                              {Key::Num7, "7"},
                                                              {Key::F1, "F1"},
                                                              {Key::Backspace, "Backspace"}};
  for (const auto& [key, name] : keys) EXPECT_EQ(menu_key_name(static_cast<std::uint8_t>(key)), name) << name;
  EXPECT_EQ(menu_mouse_name(0), "Left click");
  EXPECT_EQ(menu_mouse_name(1), "Right click");
  EXPECT_EQ(menu_mouse_name(2), "Middle click");
  // The number shown counts from one: stored button 3 reads "Mouse 4".
  EXPECT_EQ(menu_mouse_name(3), "Mouse 4");
  EXPECT_EQ(menu_mouse_name(4), "Mouse 5");
}

TEST(MenuBindingRow, ControllerNamesFollowTheLastInputDevice) {
  const std::vector<std::tuple<std::uint8_t, std::string_view, std::string_view>> cases = {
      {0, "D-pad down", "D-pad down"},
      {2, "A", "✕"},
      {3, "B", "○"},
      {6, "Y", "△"},
      {7, "X", "□"},
      {8, "LB", "L1"},
      {11, "RT", "R2"},
      {12, "Menu", "Options"},
      {13, "View", "Share"}};
  for (const auto& [button, standard, playstation] : cases) {
    EXPECT_EQ(menu_controller_name(button, false), standard);
    EXPECT_EQ(menu_controller_name(button, true), playstation);
  }
  MenuTableFixture f;
  // Control 10 gets a button that reads "Share" or "View", the names of button 13 above, to show
  // that the row prints the working copy without judging it.
  f.page.working.pad[10] = kControllerSelect;  // shown as it stands, whatever the conflict check says
  f.frame.last_input_device = kPlayStationDevice;
  f.run();
  EXPECT_EQ(f.cell_name(kJump, BindingKind::Pad), "Jump, Controller: ✕");
  EXPECT_EQ(f.cell_name({false, 10}, BindingKind::Pad), "Skip turn, Controller: Share");
  // Any device but the PlayStation one is expected to give the standard names; 2 serves as such a
  // value. The names are chosen afresh in each frame and the bindings stay as they are.
  f.frame.last_input_device = 2;
  f.run();
  EXPECT_EQ(f.cell_name(kJump, BindingKind::Pad), "Jump, Controller: A");
  EXPECT_EQ(f.cell_name({false, 10}, BindingKind::Pad), "Skip turn, Controller: View");
}

TEST(MenuBindingRow, CellsShowTheWorkingBindingsAndNameTheirColumn) {
  MenuTableFixture f;
  f.run();
  // A cell's name is built from the row's caption, the column and the current binding, so a screen
  // reader gets all three from one node.
  EXPECT_EQ(f.cell_name(kWalkLeft, BindingKind::Key), "Walk left, Keyboard: Left");
  EXPECT_EQ(f.cell_name(kWalkLeft, BindingKind::AltKey), "Walk left, Second key: A");
  EXPECT_EQ(f.cell_name(kWalkLeft, BindingKind::Mouse), "Walk left, Mouse: —");
  EXPECT_EQ(f.cell_name(kWalkLeft, BindingKind::Pad), "Walk left, Controller: D-pad left");
  EXPECT_EQ(f.cell_name(kFire, BindingKind::Mouse), "Charge / fire, Mouse: Left click");
  EXPECT_EQ(f.cell_name({false, 12}, BindingKind::Pad), "Low bounce, Controller: —");
  EXPECT_EQ(f.cell_name({false, 13}, BindingKind::Key), "High bounce, Keyboard: +");
  EXPECT_EQ(f.cell_name(kCycleTumbet, BindingKind::Key), "Select next tumbet, Keyboard: Tab");
  EXPECT_EQ(f.cell_name(kCycleTumbet, BindingKind::AltKey), "Select next tumbet, Second key: —");
  EXPECT_EQ(f.cell_name(kWeaponMenu, BindingKind::Mouse), "Open / close weapon panel, Mouse: Right click");
  EXPECT_EQ(f.cell_name({true, 5}, BindingKind::Key), "Next weapon in F1 category, Keyboard: F1");
  EXPECT_EQ(f.cell(kCycleTumbet, BindingKind::Key)->role, Role::Button);
  // Every cell but the second key of a shortcut is enabled while nothing captures.
  EXPECT_FALSE(f.cell(kWalkLeft, BindingKind::AltKey)->disabled);
  EXPECT_TRUE(f.cell(kCycleTumbet, BindingKind::AltKey)->disabled);
  // It is never activated.
  f.click(kCycleTumbet, BindingKind::AltKey);
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  EXPECT_FALSE(f.menu.capture_pending);
  EXPECT_TRUE(f.frame.cues.empty());
  // The unbound mark is painted at reduced alpha, bindings in full ink.
  ASSERT_NE(f.text_in(kWalkLeft, BindingKind::Mouse), nullptr);
  EXPECT_EQ(f.text_in(kWalkLeft, BindingKind::Mouse)->text, "—");
  // The same ink at alpha 102, which is 0.4 of 255.
  EXPECT_EQ(f.text_in(kWalkLeft, BindingKind::Mouse)->color, Color32::rgba(58, 26, 8, 102));
  EXPECT_EQ(f.text_in(kWalkLeft, BindingKind::Key)->color, Color32::rgba(58, 26, 8, 255));
}

// Arming stores column, index and cell id in the page, empties both status texts, marks the
// capture as pending and plays one cue. From the next frame on, the capturing cell is the only
// enabled one checked here, and it holds the focus.
TEST(MenuBindingRow, ActivatingACellArmsItsCaptureAndDisablesTheRestOfTheTable) {
  MenuTableFixture f;
  f.page.status = "Saved game controls restored.";
  f.menu.status = "old";
  f.page.shortcut_capture = std::nullopt;
  f.run();
  f.click(kFire, BindingKind::Mouse);
  const WidgetId id = menu_binding_cell_id(kFire, BindingKind::Mouse);
  ASSERT_TRUE(f.page.control_capture.has_value());
  EXPECT_EQ(*f.page.control_capture, (ControlCapture{BindingKind::Mouse, 9, id}));
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  EXPECT_TRUE(f.page.status.empty());
  EXPECT_TRUE(f.menu.capture_pending);
  EXPECT_TRUE(f.menu.status.empty());
  EXPECT_EQ(f.frame.cues, (std::vector<std::uint8_t>{kMenuCueCapture}));

  // Emptied so that the later check proves that neither the click nor the clear request played
  // anything.
  f.frame.cues.clear();
  f.frame.time = 0.0;
  f.run();
  EXPECT_EQ(f.harness.tree().focus, id);
  EXPECT_FALSE(f.cell(kFire, BindingKind::Mouse)->disabled);
  EXPECT_TRUE(f.cell(kFire, BindingKind::Key)->disabled);
  EXPECT_TRUE(f.cell(kWalkLeft, BindingKind::Mouse)->disabled);
  EXPECT_TRUE(f.cell(kCycleTumbet, BindingKind::Key)->disabled);
  // The capturing cell shows what it waits for, pulses and keeps its name.
  EXPECT_EQ(f.cell_name(kFire, BindingKind::Mouse), "Charge / fire, Mouse: Left click");
  ASSERT_NE(f.text_in(kFire, BindingKind::Mouse), nullptr);
  EXPECT_EQ(f.text_in(kFire, BindingKind::Mouse)->text, "Click a button…");
  EXPECT_EQ(f.frame.hint, std::optional<std::string>("Press one input. Escape cancels."));

  // Other cells and a clear request do nothing while the capture runs.
  f.click(kJump, BindingKind::Key);
  f.menu.clear_requested = true;
  f.run();
  EXPECT_EQ(*f.page.control_capture, (ControlCapture{BindingKind::Mouse, 9, id}));
  // The request is neither acted on nor consumed while a capture runs, so it is still raised
  // afterwards.
  EXPECT_TRUE(f.menu.clear_requested);
  EXPECT_TRUE(f.frame.cues.empty());
  EXPECT_EQ(f.page.working, modern_preset());
}

// The column decides the wording: a controller cell asks for a button and names Select as the way
// out, whereas the mouse capture above names Escape.
TEST(MenuBindingRow, CaptureTextsAndHintsByColumn) {
  MenuTableFixture f;
  f.run();
  f.click(kCycleTumbet, BindingKind::Pad);
  ASSERT_TRUE(f.page.shortcut_capture.has_value());
  EXPECT_EQ(f.page.shortcut_capture->index, 17);
  EXPECT_EQ(f.page.shortcut_capture->kind, BindingKind::Pad);
  f.run();
  EXPECT_EQ(f.text_in(kCycleTumbet, BindingKind::Pad)->text, "Press a button…");
  EXPECT_EQ(f.frame.hint, std::optional<std::string>("Press one controller button. Select cancels."));
  // A control cell arms the control capture in place of the shortcut's once that capture ended.
  f.page.shortcut_capture.reset();
  // Draws one frame without a capture, so that the table is enabled again before the click.
  f.run();
  f.click(kWalkLeft, BindingKind::AltKey);
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  f.run();
  EXPECT_EQ(f.text_in(kWalkLeft, BindingKind::AltKey)->text, "Press a key…");
}

TEST(MenuBindingRow, AFocusedCellHintsAtRebindingAndClearing) {
  MenuTableFixture f;
  f.run();
  ui::request_focus(f.harness.context(), menu_binding_cell_id(kFire, BindingKind::Pad));
  f.run();
  // The caption is worked into the hint, so the hint follows the text given to the row.
  EXPECT_EQ(f.frame.hint, std::optional<std::string>("Select to rebind Charge / fire. X clears it."));
  // Focus draws the outline and, once the animation has run, the glow.
  EXPECT_EQ(f.frame.strokes.size(), 1u);
  EXPECT_EQ(f.frame.strokes[0].color, Color32::rgba(208, 33, 60, 255));
  EXPECT_EQ(f.frame.strokes[0].width, 2.0F);
}

// A clear needs no separate apply step: in one frame the working copy changes, the applied copy
// follows and the file is written.
TEST(MenuBindingRow, ClearingTheMouseOfFireCommitsAtOnce) {
  MenuTableFixture f;
  f.run();
  f.clear(kFire, BindingKind::Mouse);
  EXPECT_FALSE(f.menu.clear_requested);
  EXPECT_EQ(f.frame.cues, (std::vector<std::uint8_t>{kMenuCueCleared}));
  EXPECT_EQ(f.page.working.mouse[9], kNoInput);
  EXPECT_EQ(f.page.applied.mouse[9], kNoInput);
  EXPECT_TRUE(f.page.applied_flag);
  EXPECT_TRUE(f.menu.status.empty());
  f.run();
  EXPECT_EQ(f.cell_name(kFire, BindingKind::Mouse), "Charge / fire, Mouse: —");
  EXPECT_EQ(f.text_in(kFire, BindingKind::Mouse)->color.a(), 102);
  // Committed means saved: the next run reads the cleared binding.
  GameplayControlsPage next;
  next.settings_folder = f.folder;
  load_gameplay_controls(next);
  EXPECT_EQ(next.applied, f.page.applied);
}

TEST(MenuBindingRow, ClearsByRowAndColumn) {
  struct Case {
    BindingTarget target;
    BindingKind kind;
    // Makes on a copy of the starting bindings the one edit the clear should make. A plain
    // function pointer is enough, as the lambdas capture nothing.
    void (*expect)(GameplayControls&);
  };
  const std::vector<Case> cases = {
      {kWalkLeft, BindingKind::AltKey, [](GameplayControls& c) { c.second_key[0] = kNoInput; }},
      {kJump, BindingKind::Pad, [](GameplayControls& c) { c.pad_bound[2] = 0; }},
      {kCycleTumbet, BindingKind::Key, [](GameplayControls& c) { c.shortcut_key[17] = kNoInput; }},
      {kWeaponMenu, BindingKind::Mouse, [](GameplayControls& c) { c.shortcut_mouse[21] = kNoInput; }},
      {kCycleTumbet, BindingKind::Pad, [](GameplayControls&) {}},
      // The second key of a shortcut can be focused and cleared, and nothing changes.
      {kCycleTumbet, BindingKind::AltKey, [](GameplayControls&) {}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh fixture in the same folder; the previous one is destroyed at the end
    // of its round, before this one starts.
    MenuTableFixture f;
    // RightShoulder on the shortcut, once Next weapon no longer uses it.
    f.page.working.shortcut_pad[17] = 9;
    // Control 7 lets go of the button first. Two actions on one input would make the commit fail
    // and the clear be reverted.
    f.page.working.pad_bound[7] = 0;
    // Starts with both copies equal, so that the comparison below shows the clear and nothing
    // else.
    f.page.applied = f.page.working;
    GameplayControls expected = f.page.working;
    // This edit stands here because the table's entry for the case is empty.
    if (c.target.shortcut && c.kind == BindingKind::Pad) expected.shortcut_pad[17] = kNoInput;
    c.expect(expected);
    f.run();
    f.clear(c.target, c.kind);
    SCOPED_TRACE(binding_target_text(c.target) + " " + std::string(binding_kind_name(c.kind)));
    // Also holds for the second key of a shortcut, where no binding changes: the clear is still
    // acknowledged and committed.
    EXPECT_EQ(f.frame.cues, (std::vector<std::uint8_t>{kMenuCueCleared}));
    EXPECT_EQ(f.page.working, expected);
    EXPECT_EQ(f.page.applied, expected);
    EXPECT_TRUE(f.page.applied_flag);
    EXPECT_FALSE(f.page.control_capture.has_value());
    // The controller byte stays remembered when a control's controller binding is cleared.
    EXPECT_EQ(f.page.working.pad[2], 2);
  }
}

// The keyboard column of the fourteen controls cannot be emptied, while a shortcut's key can, as
// the cases above show. The refusal comes before any commit: one cue, no change and no file.
TEST(MenuBindingRow, AGameplayControlKeepsItsKeyboardKey) {
  MenuTableFixture f;
  f.run();
  f.clear(kJump, BindingKind::Key);
  EXPECT_EQ(f.frame.cues, (std::vector<std::uint8_t>{kMenuCueRefused}));
  EXPECT_EQ(f.menu.status, "Every action keeps a keyboard key. Choose another key instead.");
  EXPECT_EQ(f.page.working, modern_preset());
  EXPECT_FALSE(f.page.applied_flag);
  EXPECT_FALSE(std::filesystem::exists(f.folder / kControlsFileName));
}

TEST(MenuBindingRow, ARefusedCommitRevertsTheWorkingCopyAndSaysWhy) {
  MenuTableFixture f;
  // Gives Fire the key of Walk left in the working copy only; the applied copy stays valid.
  f.page.working.key[9] = f.page.working.key[0];
  f.run();
  f.clear(kJump, BindingKind::Mouse);
  // Two cues in this order: the clear itself goes through, then the commit checks the whole
  // working copy and meets the clash, which has nothing to do with the cleared cell.
  EXPECT_EQ(f.frame.cues, (std::vector<std::uint8_t>{kMenuCueCleared, kMenuCueRefused}));
  EXPECT_EQ(f.menu.status, "That input is assigned to another action.");
  // The revert takes back everything not yet applied, the clear as well as the clash.
  EXPECT_EQ(f.page.working, f.page.applied);
  EXPECT_EQ(f.page.applied, modern_preset());
  EXPECT_FALSE(std::filesystem::exists(f.folder / kControlsFileName));
}

// The page has no settings folder, so the save fails while the bindings themselves are valid.
// Unlike a clash, this does not revert: the classic preset becomes the applied one, and only cue
// and status tell of the failure.
TEST(CommitMenuControls, AFailedSavePlaysTheRefusalAndKeepsTheControlsForTheRun) {
  GameplayControlsPage page;
  MenuBindingState menu;
  menu.status = "old";
  std::vector<std::uint8_t> cues;
  page.working = classic_preset();
  commit_menu_controls(page, menu, cues);
  EXPECT_EQ(cues, (std::vector<std::uint8_t>{kMenuCueRefused}));
  EXPECT_EQ(menu.status, "Control storage unavailable; applied for this run.");
  EXPECT_EQ(page.applied, classic_preset());
}

TEST(MenuBindingRow, ACaptureArmedInTheTableIsCommittedOnceItEnds) {
  MenuTableFixture f;
  f.run();
  f.click(kWalkLeft, BindingKind::Mouse);
  ASSERT_TRUE(f.menu.capture_pending);
  f.run();
  GameplayInputState input;
  // Stands for the press that ends the capture: the Forward button is stored as 4 and later shown
  // as "Mouse 5".
  std::vector<ui::InputEvent> events = {ui::InputEvent::pointer_button({}, ui::PointerButton::Forward, true)};
  capture_binding_input(f.page, input, events, {}, true, ui::focused_widget(f.harness.context()));
  EXPECT_EQ(f.page.status, kBindingSelectedText);
  EXPECT_EQ(f.page.working.mouse[0], 4);
  // The settings tab commits once the capture has ended and changed the bindings.
  ASSERT_NE(f.page.working, f.page.applied);
  commit_menu_controls(f.page, f.menu, f.frame.cues);
  EXPECT_TRUE(f.menu.status.empty());
  EXPECT_EQ(f.page.applied.mouse[0], 4);
  f.run();
  EXPECT_EQ(f.cell_name(kWalkLeft, BindingKind::Mouse), "Walk left, Mouse: Mouse 5");
  EXPECT_FALSE(f.cell(kJump, BindingKind::Key)->disabled);
}

// The geometry in menu units and the colours of a cell at rest, focused and capturing.
TEST(MenuBindingRow, LaysTheRowOutInMenuUnits) {
  GameplayControlsPage page;
  MenuBindingState menu;
  HarnessMenuFrame frame;
  // Ten pixels to the unit make the numbers easy to read back: a cell 74 wide is 7.4 units.
  frame.unit = 10.0F;
  MenuCursor cursor{20.0F, 30.0F, 600.0F};
  bool focus_fire_key = false;
  UiHarness harness{[&](ui::Ui& ui) {
    frame.begin(ui);
    // Works on a copy, so that each frame lays the row out from the same place.
    MenuCursor at = cursor;
    menu_binding_row(page, menu, frame, at, false, 9, "Charge / fire");
    // The row is already drawn at this point; only the cursor checks are left out in the later
    // frames.
    if (focus_fire_key) return;
    EXPECT_FLOAT_EQ(at.y, 30.0F + 26.2F);
    EXPECT_EQ(at.x, 20.0F);
  }};
  static_cast<void>(harness.frame());
  ASSERT_EQ(frame.texts.size(), 5u);
  const MbrText& caption = frame.texts[0];
  EXPECT_EQ(caption.text, "Charge / fire");
  EXPECT_FLOAT_EQ(caption.rect.min.x, 20.0F);
  EXPECT_FLOAT_EQ(caption.rect.min.y, 30.0F);
  // 620 - 296 - 15 - 6 = 303: the right edge less four cells, three gaps and the space between
  // caption and cells.
  EXPECT_FLOAT_EQ(caption.rect.max.x, 620.0F - 4 * 74.0F - 3 * 5.0F - 6.0F);
  EXPECT_FLOAT_EQ(caption.rect.max.y, 53.0F);
  EXPECT_FLOAT_EQ(caption.size, 9.0F);
  EXPECT_EQ(caption.color, Color32::rgba(58, 26, 8, 255));
  EXPECT_EQ(caption.align, 0.0F);
  ASSERT_EQ(frame.fills.size(), 4u);
  for (std::size_t column = 0; column < 4; ++column) {
    const Rect& cell = frame.fills[column].rect;
    // Cells are set from the right edge, 74 plus a gap of 5 apart: column 0 ends at 620 - 237 =
    // 383 and column 3 at 620.
    EXPECT_FLOAT_EQ(cell.max.x, 620.0F - static_cast<float>(3 - column) * 79.0F);
    EXPECT_FLOAT_EQ(cell.width(), 74.0F);
    // The cell is 20 high in a row of 23, which leaves 1.5 above and below.
    EXPECT_FLOAT_EQ(cell.min.y, 31.5F);
    EXPECT_FLOAT_EQ(cell.max.y, 51.5F);
    EXPECT_FLOAT_EQ(frame.fills[column].radius, 5.0F);
    EXPECT_EQ(frame.fills[column].color, Color32::rgba(58, 26, 8, 20));
    EXPECT_EQ(frame.texts[column + 1].align, 0.5F);
    EXPECT_FLOAT_EQ(frame.texts[column + 1].size, 9.0F);
  }
  EXPECT_TRUE(frame.strokes.empty());

  // Focused with the animation at its end: the glow at its brightest and the cell 4 % larger.
  focus_fire_key = true;
  ui::request_focus(harness.context(), menu_binding_cell_id(kFire, BindingKind::Key));
  // Thirty steps of a sixtieth make half a second of animation, enough to bring the focus value to
  // its end.
  for (int i = 0; i < 30; ++i) static_cast<void>(harness.frame());
  EXPECT_EQ(frame.fills[0].color, Color32::rgba(255, 255, 255, 150));
  EXPECT_NEAR(frame.fills[0].rect.width(), 74.0F * 1.04F, 1e-3);
  // The cell grows about its own centre, so the distance to its neighbour's centre stays 79.
  EXPECT_NEAR(frame.fills[0].rect.center().x, frame.fills[1].rect.center().x - 79.0F, 1e-3);
  ASSERT_EQ(frame.strokes.size(), 1u);

  // Capturing at clock 0: the pulse is a quarter of the way.
  page.control_capture =
      ControlCapture{BindingKind::Mouse, 9, menu_binding_cell_id(kFire, BindingKind::Mouse)};
  frame.time = 0.0;
  static_cast<void>(harness.frame());
  EXPECT_EQ(frame.fills[2].color, Color32::rgba(253, 213, 88, 255));
  // The focused key cell had one outline already; the capturing mouse cell adds the second.
  EXPECT_EQ(frame.strokes.size(), 2u);
}

}  // namespace
}  // namespace zk::controller_input
