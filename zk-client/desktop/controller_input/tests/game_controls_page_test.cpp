// The game controls page drawn headless and read through its accessibility tree: the binding buttons
// and their names, arming and switching captures, the clear buttons, the presets, the mouse-play
// switches, the collapsible classic shortcuts, Apply (accepted and refused), Cancel and Default, the
// status line, and the applied controls saved through the store, a failed save losing nothing.
#include "zk/controller_input/game_controls_page.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zk/controller_input/controls_store.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using ui::AccessNode;
using ui::Role;
using ui::WidgetId;
using ui_testkit::UiHarness;

// A tall screen: the page draws a row for each control and, once the classic shortcuts are open,
// 25 more rows, and the tests click them by position without ever scrolling.
constexpr ui::Vec2 kGcpScreen{1600.0F, 3200.0F};

// A page drawn every frame into the whole screen, remembering whether Apply was accepted in the
// latest frame.
struct ControlsPageFixture {
  // Declared before `harness` because the harness draws through a lambda that captures `this` and
  // uses `page` and `applied_this_frame`. For the same reason a fixture must stay where it was
  // built: a copied or moved one would hold a harness that still draws the old object's page.
  GameplayControlsPage page;
  bool applied_this_frame = false;
  // The page call stands left of `||` so that it runs in each frame. With the flag on the left, a
  // flag already true would skip the call and the page would not be drawn. The or keeps an
  // accepted Apply visible when more than one frame is drawn between two resets of the flag.
  UiHarness harness{
      [this](ui::Ui& ui) { applied_this_frame = game_controls_page(page, ui) || applied_this_frame; },
      kGcpScreen};

  void frame() {
    // Reset before drawing, so that afterwards the flag speaks of this frame alone and not of an
    // Apply accepted earlier.
    applied_this_frame = false;
    static_cast<void>(harness.frame());
  }
  bool click(Role role, std::string_view name) {
    applied_this_frame = false;
    return harness.click_node(role, name);
  }
  // Gives every match, since names such as "Clear mouse" occur once per row. The node pointers
  // lead into the harness's tree, so read them before another frame is drawn.
  [[nodiscard]] std::vector<std::pair<WidgetId, const AccessNode*>> nodes(Role role,
                                                                          std::string_view name) const {
    std::vector<std::pair<WidgetId, const AccessNode*>> found;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == role && ui_testkit::node_name(node) == name) found.emplace_back(id, &node);
    return found;
  }
  [[nodiscard]] bool has(Role role, std::string_view name) const { return !nodes(role, name).empty(); }
  // Clicks the button of that name that stands in the same row as the named binding button.
  bool click_beside(std::string_view binding, std::string_view button) {
    // The clear buttons of all rows share their names, so a row is picked by height. Bounds are
    // left, top, right, bottom. A binding button from 100 to 124 has its middle at 112: a clear
    // button from 98 to 126 is in its row, one from 130 to 154 is not.
    const AccessNode* anchor = harness.find_node(Role::Button, binding);
    if (anchor == nullptr || !anchor->bounds) return false;
    const double middle = ((*anchor->bounds)[1] + (*anchor->bounds)[3]) * 0.5;
    for (const auto& [id, node] : nodes(Role::Button, button)) {
      const auto& b = *node->bounds;
      if (b[1] <= middle && middle <= b[3]) {
        applied_this_frame = false;
        // Clicks the middle of the button's width at the height of the row's middle. The position
        // is worked out from the bounds before the click, and the loop is left right after it,
        // since drawing may replace the tree that the found nodes belong to.
        harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>(middle)});
        static_cast<void>(harness.frame());
        return true;
      }
    }
    return false;
  }
  [[nodiscard]] std::optional<WidgetId> id_of(std::string_view name) const {
    return harness.find_node_id(Role::Button, name);
  }
  // A failed ASSERT returns only from this helper: the failure is recorded, but the calling test
  // goes on with its next line.
  void open_shortcuts() { ASSERT_TRUE(click(Role::Button, "Classic shortcuts")); }
};

TEST(GameControlsPage, ShowsTheWorkingBindingsOfEveryControl) {
  ControlsPageFixture f;
  f.frame();
  for (const std::string_view text :
       {"Game controls",
        "Select a binding, then press one input. Escape / controller Select cancels. Stick: walk and aim.",
        "Double-tap vertical jump for a backflip."})
    EXPECT_TRUE(f.has(Role::Label, text)) << text;
  // A binding button's name is the control's label, the column and the input, with "Unbound" for
  // an empty slot. Tests find a button by its full name, so the name they must ask for changes
  // with the binding.
  for (const std::string_view name :
       {"Walk left Keyboard: ArrowLeft", "Walk left Second key: A", "Walk left Mouse: Unbound",
        "Walk left Controller: Left", "Charge / fire Mouse: Primary", "Charge / fire Keyboard: Space",
        "Vertical jump / backflip Second key: S", "Low bounce Controller: Unbound",
        "High bounce Keyboard: Plus"})
    EXPECT_TRUE(f.has(Role::Button, name)) << name;
  for (std::uint8_t control = 0; control < kGameplayControls; ++control)
    EXPECT_TRUE(f.has(Role::Label, control_label(static_cast<GameplayControl>(control))));
  // The primary key always shows a key and has no clear button; the other three each have one.
  EXPECT_EQ(f.nodes(Role::Button, "Clear second key").size(), kGameplayControls);
  EXPECT_EQ(f.nodes(Role::Button, "Clear mouse").size(), kGameplayControls);
  EXPECT_EQ(f.nodes(Role::Button, "Clear controller").size(), kGameplayControls);
  EXPECT_FALSE(f.has(Role::Button, "Clear key"));
  // The status label is absent while the status is empty.
  EXPECT_FALSE(f.has(Role::Label, ""));
  EXPECT_TRUE(f.page.status.empty());
}

TEST(GameControlsPage, ABindingButtonKeepsItsIdBetweenFrames) {
  ControlsPageFixture f;
  f.frame();
  // The id has to survive a change of the page's layout: opening the shortcuts adds many widgets.
  // An armed capture stores the id of its button and the focus is compared with it, so an id that
  // shifted would point to another widget.
  const std::optional<WidgetId> before = f.id_of("Aim up Keyboard: ArrowUp");
  ASSERT_TRUE(before.has_value());
  f.open_shortcuts();
  EXPECT_EQ(f.id_of("Aim up Keyboard: ArrowUp"), before);
}

TEST(GameControlsPage, ClickingABindingArmsItsCaptureAndTakesTheFocus) {
  ControlsPageFixture f;
  f.frame();
  // Taken before the click, to compare it with the id the capture stores.
  const std::optional<WidgetId> id = f.id_of("Walk left Mouse: Unbound");
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(f.click(Role::Button, "Walk left Mouse: Unbound"));
  ASSERT_TRUE(f.page.control_capture.has_value());
  // A capture is the column, the control's index and the button's id. Index 0 is Walk left, the
  // same index that `second_key[0]` and `key[0]` use in the tests below.
  EXPECT_EQ(*f.page.control_capture, (ControlCapture{BindingKind::Mouse, 0, *id}));
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  EXPECT_EQ(f.page.status, "Press a Mouse input for Walk left.");
  // The focus and the status label are looked up in the accessibility tree, so a frame is drawn
  // after the click before they are checked.
  f.frame();
  EXPECT_EQ(f.harness.tree().focus, *id);
  EXPECT_TRUE(f.has(Role::Label, "Press a Mouse input for Walk left."));
  // The kinds by column.
  ASSERT_TRUE(f.click(Role::Button, "Pause Second key: Unbound"));
  // Clicking another binding while one is armed moves the capture there at once, with no cancel
  // between. The "Second key" column is the kind AltKey, and the status shows that kind name, not
  // the column's title.
  EXPECT_EQ(f.page.control_capture->kind, BindingKind::AltKey);
  EXPECT_EQ(f.page.control_capture->index, 11);
  EXPECT_EQ(f.page.status, "Press a AltKey input for Pause.");
  ASSERT_TRUE(f.click(Role::Button, "Jump Controller: South"));
  EXPECT_EQ(f.page.control_capture->kind, BindingKind::Pad);
  ASSERT_TRUE(f.click(Role::Button, "Jump Keyboard: W"));
  EXPECT_EQ(f.page.control_capture->kind, BindingKind::Key);
  EXPECT_EQ(f.page.status, "Press a Key input for Jump.");
  // Nothing of the working copy changed by arming.
  EXPECT_EQ(f.page.working, modern_preset());
}

TEST(GameControlsPage, AControlCaptureReplacesAnArmedShortcutCapture) {
  ControlsPageFixture f;
  f.frame();
  f.open_shortcuts();
  // Shortcut cells are named without the colon that binding buttons have: "Select next tumbet Pad
  // Unbound" against "Walk left Mouse: Unbound".
  ASSERT_TRUE(f.click(Role::Button, "Select next tumbet Pad Unbound"));
  ASSERT_TRUE(f.page.shortcut_capture.has_value());
  ASSERT_TRUE(f.click(Role::Button, "Charge / fire Mouse: Primary"));
  // At most one of the two captures is armed, so that the next input has a single destination.
  // Arming a control capture therefore drops the shortcut one; the opposite direction is checked
  // in the shortcut capture test.
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  ASSERT_TRUE(f.page.control_capture.has_value());
  EXPECT_EQ(f.page.control_capture->kind, BindingKind::Mouse);
  EXPECT_EQ(f.page.control_capture->index, 9);
  EXPECT_EQ(f.page.status, "Press a Mouse input for Charge / fire.");
}

TEST(GameControlsPage, EachClearButtonClearsOnlyItsOwnSlot) {
  ControlsPageFixture f;
  f.frame();
  // Arms the mouse slot of the row and then clears its second key: the clear ends the capture
  // although it was waiting for a different slot.
  ASSERT_TRUE(f.click(Role::Button, "Walk left Mouse: Unbound"));
  ASSERT_TRUE(f.click_beside("Walk left Keyboard: ArrowLeft", "Clear second key"));
  EXPECT_EQ(f.page.working.second_key[0], kNoInput);
  EXPECT_FALSE(f.page.control_capture.has_value());
  // The expectation is the full preset with one slot emptied. Comparing whole copies also catches
  // a clear that reaches another control or another column.
  GameplayControls expected = modern_preset();
  expected.second_key[0] = kNoInput;
  EXPECT_EQ(f.page.working, expected);
  f.frame();
  EXPECT_TRUE(f.has(Role::Button, "Walk left Second key: Unbound"));

  // The keyboard cell only marks the row here. The mouse slot of index 9, Charge / fire, held the
  // primary button before and is empty afterwards.
  ASSERT_TRUE(f.click_beside("Charge / fire Keyboard: Space", "Clear mouse"));
  expected.mouse[9] = kNoInput;
  EXPECT_EQ(f.page.working, expected);

  // The controller button goes out of use but stays remembered.
  ASSERT_TRUE(f.click(Role::Button, "Jump Controller: South"));
  ASSERT_TRUE(f.click_beside("Jump Keyboard: W", "Clear controller"));
  // A controller binding is kept in two parts: `pad` holds the button code and `pad_bound` says
  // whether it is in use. Clearing Jump, index 2, sets only `pad_bound[2]` to 0, and the page then
  // shows the slot as Unbound although `pad[2]` is still 2.
  expected.pad_bound[2] = 0;
  EXPECT_EQ(f.page.working, expected);
  EXPECT_EQ(f.page.working.pad[2], 2);
  EXPECT_FALSE(f.page.control_capture.has_value());
  f.frame();
  EXPECT_TRUE(f.has(Role::Button, "Jump Controller: Unbound"));
  // The edits so far touched only the working copy. The controls in force stay the modern preset
  // until an Apply is accepted.
  EXPECT_EQ(f.page.applied, modern_preset());
}

TEST(GameControlsPage, PresetButtonsReplaceTheWholeWorkingCopy) {
  ControlsPageFixture f;
  f.frame();
  // Arms a capture first, so that the check below shows the preset button ending it. Otherwise the
  // next input would still be written into the freshly chosen preset.
  ASSERT_TRUE(f.click(Role::Button, "Pause Mouse: Unbound"));
  ASSERT_TRUE(f.click(Role::Button, "Classic game controls"));
  EXPECT_EQ(f.page.working, classic_preset());
  EXPECT_FALSE(f.page.control_capture.has_value());
  EXPECT_EQ(f.page.status, "Classic game controls selected. Apply controls to use them.");
  EXPECT_EQ(f.page.applied, modern_preset());
  f.frame();
  // Two slots that the modern preset fills and the classic one leaves empty, which shows that the
  // buttons are redrawn from the replaced copy.
  EXPECT_TRUE(f.has(Role::Button, "Charge / fire Mouse: Unbound"));
  EXPECT_TRUE(f.has(Role::Button, "Walk left Second key: Unbound"));

  ASSERT_TRUE(f.click(Role::Button, "Modern game controls"));
  EXPECT_EQ(f.page.working, modern_preset());
  EXPECT_EQ(f.page.status, "Modern game controls selected. Apply controls to use them.");
}

TEST(GameControlsPage, DefaultGivesTheModernPresetWithoutAStatus) {
  ControlsPageFixture f;
  // Starts from the classic preset because a fresh page already holds the modern one, and Default
  // would then have nothing visible to change.
  f.page.working = classic_preset();
  f.frame();
  ASSERT_TRUE(f.click(Role::Button, "Jump Keyboard: W"));
  // Arming the capture wrote a status. It is emptied here so that an empty status after the click
  // proves that Default wrote none, unlike the two preset buttons.
  f.page.status.clear();
  ASSERT_TRUE(f.click(Role::Button, "Default game controls"));
  EXPECT_EQ(f.page.working, modern_preset());
  EXPECT_FALSE(f.page.control_capture.has_value());
  EXPECT_TRUE(f.page.status.empty());
  // An earlier status is left as it is.
  f.page.status = "Saved game controls restored.";
  f.page.working = classic_preset();
  ASSERT_TRUE(f.click(Role::Button, "Default game controls"));
  EXPECT_EQ(f.page.working, modern_preset());
  EXPECT_EQ(f.page.status, "Saved game controls restored.");
}

TEST(GameControlsPage, MousePlaySwitchesFlipInTheWorkingCopy) {
  ControlsPageFixture f;
  f.frame();
  const AccessNode* aims = f.harness.find_node(Role::CheckBox, "Mouse aims the crosshair");
  ASSERT_NE(aims, nullptr);
  EXPECT_EQ(aims->toggled, std::optional<bool>(true));
  ASSERT_TRUE(f.click(Role::CheckBox, "Screen edges move the camera"));
  // The order in `mouse_play` is crosshair aim, wheel selection, camera at the screen edges. From
  // 1, 1, 1 the three clicks give 1, 1, 0, then 1, 0, 0, then 1, 0, 1, so each switch flips only
  // its own entry and a second click restores it.
  EXPECT_EQ(f.page.working.mouse_play, (std::array<std::uint8_t, 3>{1, 1, 0}));
  ASSERT_TRUE(f.click(Role::CheckBox, "Mouse wheel selects a tumbet"));
  EXPECT_EQ(f.page.working.mouse_play, (std::array<std::uint8_t, 3>{1, 0, 0}));
  ASSERT_TRUE(f.click(Role::CheckBox, "Screen edges move the camera"));
  EXPECT_EQ(f.page.working.mouse_play, (std::array<std::uint8_t, 3>{1, 0, 1}));
  EXPECT_EQ(f.page.applied, modern_preset());
}

TEST(GameControlsPage, TheClassicShortcutsSectionOpensAndStaysOpen) {
  ControlsPageFixture f;
  f.frame();
  const AccessNode* header = f.harness.find_node(Role::Button, "Classic shortcuts");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->expanded, std::optional<bool>(false));
  // A closed section leaves its rows out of the accessibility tree altogether, so clearing or
  // arming a shortcut in a test needs `open_shortcuts` first.
  EXPECT_FALSE(f.has(Role::Label, "Select next tumbet"));

  f.open_shortcuts();
  // Further frames without a click: the open state must be remembered between frames and not hold
  // just for the frame of the click.
  for (int i = 0; i < 3; ++i) f.frame();
  EXPECT_EQ(f.harness.find_node(Role::Button, "Classic shortcuts")->expanded, std::optional<bool>(true));
  // The page shows the shortcuts 0 to 24. Index 25 has a name too, "Cycle visual detail", but no
  // row on the page.
  for (std::uint8_t shortcut = 0; shortcut < 25; ++shortcut)
    EXPECT_TRUE(f.has(Role::Label, classic_shortcut_name(shortcut))) << int{shortcut};
  EXPECT_FALSE(f.has(Role::Label, "Cycle visual detail"));
  // A cell's name is the shortcut, the device and the input. One shortcut can have cells for
  // several devices: Select next tumbet shows "Key Tab" here, and the capture test above clicks
  // its "Pad Unbound" cell.
  for (const std::string_view name :
       {"Number 1: fuse / animal count Key 1", "Next weapon in F1 category Key F1",
        "Open / close weapon panel Mouse Secondary", "Select next tumbet Key Tab",
        "Open / close chat Key Backtick", "Center active tumbet Pad Unbound"})
    EXPECT_TRUE(f.has(Role::Button, name)) << name;
  // One clear button per shortcut, not one per device as the controls have for their slots.
  EXPECT_EQ(f.nodes(Role::Button, "Clear shortcut").size(), 25u);

  ASSERT_TRUE(f.click(Role::Button, "Classic shortcuts"));
  EXPECT_FALSE(f.has(Role::Label, "Select next tumbet"));
  EXPECT_EQ(f.harness.find_node(Role::Button, "Classic shortcuts")->expanded, std::optional<bool>(false));
}

// A shortcut's cell arms its capture and says what the next input does (the cell itself does not
// change while it waits).
TEST(GameControlsPage, ShortcutButtonsArmTheShortcutCaptureAndClearTheirShortcut) {
  ControlsPageFixture f;
  f.frame();
  f.open_shortcuts();
  // Arms a control capture and then overwrites its status, so that the checks below show the
  // shortcut cell dropping that capture and writing a status of its own.
  ASSERT_TRUE(f.click(Role::Button, "Jump Mouse: Unbound"));
  f.page.status = "kept";
  const std::optional<WidgetId> id = f.id_of("Open / close weapon panel Mouse Secondary");
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(f.click(Role::Button, "Open / close weapon panel Mouse Secondary"));
  ASSERT_TRUE(f.page.shortcut_capture.has_value());
  // Shortcut captures use the same type as control captures, but the index counts shortcuts: 21 is
  // the weapon panel. Which list an index belongs to is told only by the field that holds the
  // capture.
  EXPECT_EQ(*f.page.shortcut_capture, (ControlCapture{BindingKind::Mouse, 21, *id}));
  EXPECT_FALSE(f.page.control_capture.has_value());
  EXPECT_EQ(f.page.status, "Press a Mouse input for Open / close weapon panel.");
  f.frame();
  EXPECT_EQ(f.harness.tree().focus, *id);

  ASSERT_TRUE(f.click_beside("Open / close weapon panel Mouse Secondary", "Clear shortcut"));
  EXPECT_FALSE(f.page.shortcut_capture.has_value());
  // Clear shortcut empties the key, the mouse and the controller slot together, although the
  // weapon panel showed only a mouse binding.
  EXPECT_EQ(f.page.working.shortcut_key[21], kNoInput);
  EXPECT_EQ(f.page.working.shortcut_mouse[21], kNoInput);
  EXPECT_EQ(f.page.working.shortcut_pad[21], kNoInput);
  f.frame();
  EXPECT_TRUE(f.has(Role::Button, "Open / close weapon panel Mouse Unbound"));

  ASSERT_TRUE(f.click_beside("Next weapon in F3 category Key F3", "Clear shortcut"));
  // The F1 category is shortcut 5, so F3 is 5 + 2 = 7. Its neighbour 6, the F2 category, must keep
  // its key.
  EXPECT_EQ(f.page.working.shortcut_key[7], kNoInput);
  EXPECT_EQ(f.page.working.shortcut_key[6], modern_preset().shortcut_key[6]);
}

TEST(GameControlsPage, ApplyPutsAnAcceptedWorkingCopyInForce) {
  ControlsPageFixture f;
  f.frame();
  // Makes the working copy differ from the applied one. Without an edit the comparison after Apply
  // would hold even if Apply copied nothing.
  ASSERT_TRUE(f.click(Role::CheckBox, "Mouse aims the crosshair"));
  ASSERT_TRUE(f.click(Role::Button, "Pause Keyboard: P"));
  // Arming a capture is not an Apply, and `click` has reset the flag.
  EXPECT_FALSE(f.applied_this_frame);
  ASSERT_TRUE(f.click(Role::Button, "Apply game controls"));
  EXPECT_TRUE(f.applied_this_frame);
  EXPECT_EQ(f.page.applied, f.page.working);
  EXPECT_EQ(f.page.applied.mouse_play[0], 0);
  EXPECT_TRUE(f.page.applied_flag);
  EXPECT_FALSE(f.page.control_capture.has_value());
  // Only the frame of the accepted Apply answers true.
  f.frame();
  EXPECT_FALSE(f.applied_this_frame);
}

TEST(GameControlsPage, ARefusedApplyChangesNothingButTheStatus) {
  ControlsPageFixture f;
  f.frame();
  // Written straight into the working copy to get the conflict in one step. Two controls on the
  // same keyboard key make Apply refuse the copy.
  f.page.working.key[9] = f.page.working.key[0];  // Charge / fire on ArrowLeft beside Walk left
  const GameplayControls refused = f.page.working;
  ASSERT_TRUE(f.click(Role::Button, "Aim down Mouse: Unbound"));
  // A copy, to compare after the click. A refused Apply leaves the armed capture and the
  // conflicting edits in place, so the user can go on and correct them, while an accepted one ends
  // the capture.
  const std::optional<ControlCapture> capture = f.page.control_capture;
  ASSERT_TRUE(f.click(Role::Button, "Apply game controls"));
  EXPECT_FALSE(f.applied_this_frame);
  EXPECT_EQ(f.page.status, "That input is assigned to another action.");
  EXPECT_EQ(f.page.working, refused);
  EXPECT_EQ(f.page.applied, modern_preset());
  EXPECT_EQ(f.page.control_capture, capture);
  EXPECT_FALSE(f.page.applied_flag);
  f.frame();
  EXPECT_TRUE(f.has(Role::Label, "That input is assigned to another action."));
}

TEST(GameControlsPage, CancelRestoresTheAppliedControls) {
  ControlsPageFixture f;
  // The applied controls are set to something other than the page's initial preset. Cancel must go
  // back to what is in force: had it gone back to the modern preset instead, the check on
  // `working` would fail.
  f.page.applied = classic_preset();
  f.page.working = classic_preset();
  f.frame();
  ASSERT_TRUE(f.click(Role::Button, "Modern game controls"));
  ASSERT_TRUE(f.click(Role::Button, "Skip turn Mouse: Unbound"));
  ASSERT_TRUE(f.click(Role::Button, "Cancel control edits"));
  EXPECT_EQ(f.page.working, classic_preset());
  EXPECT_FALSE(f.page.control_capture.has_value());
  EXPECT_EQ(f.page.status, "Control edits canceled.");
  EXPECT_FALSE(f.applied_this_frame);
}

TEST(ClassicShortcutName, NamesEveryShortcut) {
  // The cases take the first and last index of each numbered run and every single name after them.
  // Number keys are 0 to 4 and the function keys 5 to 16, so F12 is 5 + 11 = 16. Index 25 is named
  // although the page shows no row for it.
  const std::vector<std::pair<std::uint8_t, std::string_view>> cases = {
      {0, "Number 1: fuse / animal count"},
      {4, "Number 5: fuse / animal count"},
      {5, "Next weapon in F1 category"},
      {16, "Next weapon in F12 category"},
      {17, "Select next tumbet"},
      {18, "Jump / use attached secondary weapon"},
      {19, "Girder rotation / strike direction left"},
      {20, "Girder rotation / strike direction right"},
      {21, "Open / close weapon panel"},
      {22, "Center active tumbet"},
      {23, "Cycle tumbet labels"},
      {24, "Open / close chat"},
      {25, "Cycle visual detail"}};
  for (const auto& [index, name] : cases) EXPECT_EQ(classic_shortcut_name(index), name) << int{index};
}

// The host's part after an accepted Apply: saving `applied` through the store.
class ControlsPageSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder, so tests of this fixture do not share files.
    // SetUp empties the folder as well, in case an interrupted run left one behind.
    folder =
        std::filesystem::temp_directory_path() /
        ("zk-controls-page-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  [[nodiscard]] std::string file_text() const {
    // Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(folder / kControlsFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] std::size_t file_count() const {
    // Counts whatever stands in the folder, so a temporary file left beside the settings file
    // would make the count 2.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
  }
  std::filesystem::path folder;
};

TEST_F(ControlsPageSaveTest, AnAppliedPageIsSavedAndRestoredOnTheNextRun) {
  ControlsPageFixture f;
  f.frame();
  ASSERT_TRUE(f.click(Role::Button, "Classic game controls"));
  ASSERT_TRUE(f.click(Role::Button, "Apply game controls"));
  ASSERT_TRUE(f.applied_this_frame);
  // Apply only changes the page in memory. The test saves `applied` itself, as the host does once
  // the page function has answered true.
  ASSERT_TRUE(save_gameplay_controls(f.page.applied, folder / kControlsFileName).has_value());
  EXPECT_EQ(file_count(), 1u);
  EXPECT_EQ(file_text(), write_gameplay_controls(classic_preset()));

  GameplayControlsPage next;
  // A new page stands for the next run. It must know its folder before the load, which fills both
  // copies, so that the page opens with no pending edits.
  next.settings_folder = folder;
  load_gameplay_controls(next);
  EXPECT_EQ(next.applied, classic_preset());
  EXPECT_EQ(next.working, classic_preset());
}

TEST_F(ControlsPageSaveTest, AFailedSaveKeepsTheEarlierFileWhole) {
  // Writes the classic preset first, and the page then applies the modern one. The two differ, so
  // a save that damaged or replaced the file would show in the comparison with `before`.
  ASSERT_TRUE(save_gameplay_controls(classic_preset(), folder / kControlsFileName).has_value());
  const std::string before = file_text();

  ControlsPageFixture f;
  f.page.applied = classic_preset();
  f.page.working = classic_preset();
  f.frame();
  ASSERT_TRUE(f.click(Role::Button, "Modern game controls"));
  ASSERT_TRUE(f.click(Role::Button, "Apply game controls"));
  ASSERT_TRUE(f.applied_this_frame);

  // Writes past a few bytes fail, as on a full disk: the temporary file cannot be completed.
  struct sigaction ignore {};
  struct sigaction previous_action {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGXFSZ ends the process when a write passes the file size limit. With the signal
  // ignored the write fails with EFBIG instead, which is the "File too large" in the expected
  // message.
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous_action), 0);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Only the soft limit is lowered. The hard limit stays as copied from `previous`, so the process
  // may raise the soft one again without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked later. The limit holds for the whole process, so it is lifted
  // again before any check that could write output, and the signal's earlier action is put back
  // after it.
  const auto saved = save_gameplay_controls(f.page.applied, folder / kControlsFileName);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &previous_action, nullptr), 0);

  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "Could not write control settings: File too large");
  EXPECT_EQ(file_text(), before);
  // Still one file: the failed save has not left its unfinished temporary file in the folder.
  EXPECT_EQ(file_count(), 1u);
  // The page has put the working copy in force for this run all the same.
  EXPECT_EQ(f.page.applied, modern_preset());
}

}  // namespace
}  // namespace zk::controller_input
