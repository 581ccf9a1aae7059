// The Settings page walked through the UI test kit by keys and pointer: opening focuses the first
// row, tabs switch (not during a capture), each tab's worked examples, the footer, and the reset
// confirmation with its refusals, its Back answer and its closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "fake_settings_desktop.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/menu/menu_values.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_settings {
namespace {

using menu_settings_pages::SettingsTab;
using ui::Key;
using ui::Role;

// Draws the page through the UI test kit on a fake clock.
struct SettingsWalk {
  // The desktop, fields and state live as long as the walk and are shared by its frames. A test
  // may change them between frames, and the next draw works from the new values.
  FakeSettingsDesktop desktop;
  menu_settings_pages::SettingsFields fields;
  menu::MenuState state = menu::new_menu_state(menu::MenuStart{});
  // The menu's own cue list is emptied at the start of each drawn frame, so cues are gathered here
  // to outlast it. A test that cares about one step clears this list first.
  std::vector<std::uint8_t> all_cues;
  double time = 0.0;
  // While false, frames still pass but the page is not drawn, which is how a test leaves the page
  // without pressing Back.
  bool draw = true;
  // Declared last so that it is destroyed first, while the members its draw callback uses still
  // exist.
  std::unique_ptr<ui_testkit::UiHarness> harness;

  // The callback keeps the address of this object, so a walk has to stay where it was constructed.
  explicit SettingsWalk(ui::Vec2 size = {1280.0F, 800.0F}) {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // Returning before the page runs leaves its last drawn frame number behind. The gap is
          // what the page later takes for a new opening.
          if (!draw) return;
          menu::MenuUiState& menu = state.ui;
          // The page appends its cues; without this, cues of earlier frames would be copied into
          // the collected list again.
          menu.cues.clear();
          menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
          menu::begin_menu_input_frame(menu, ui.context());
          // The last value is the layout unit u, so 1 u is 16 pixels in these tests.
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
          const ui::Rect screen = ui::screen_rect(ui.context());
          // At the default 1280 by 800 the page spans x from 32 to 1248 and y from 80 to 752.
          const ui::Rect page{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                              {screen.max.x - 32.0F, screen.max.y - 48.0F}};
          menu_settings_frame(desktop, desktop, fields, state, frame, page);
          // Puts the focus layer back to the base after the page is drawn, so a value left by this
          // frame does not carry into the next.
          menu.focus.layer = 0;
          // Copied after the page has run, since the list is complete only then.
          all_cues.insert(all_cues.end(), menu.cues.begin(), menu.cues.end());
        },
        size);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the draw, so the page sees the new time in the frame it belongs to.
      // A second of fake time is 60 frames.
      time += 1.0 / 60.0;
      harness->frames(1);
    }
  }
  void key(ui::Key k) {
    harness->key(k);
    // One more frame lets the page act on the key before the test looks at the result.
    frames(1);
  }
  // Clicks the centre of the node with the id; false without it.
  bool click_id(ui::WidgetId id) {
    // Looks the node up by id, which reaches a widget whose label a test does not want to depend
    // on, such as the dialog's confirm button.
    const ui::AccessNode* node = harness->node(id);
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    // Bounds hold left, top, right and bottom, so the centre is the mean of entries 0 and 2 across
    // and of 1 and 3 down.
    harness->click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frames(1);
    return true;
  }
  [[nodiscard]] bool cue_seen(std::uint8_t cue) const {
    // Searches everything collected since the walk began or the list was last cleared, so an
    // earlier cue of the same kind also counts.
    return std::ranges::find(all_cues, cue) != all_cues.end();
  }
};

// The channel is also the index into the fake's levels: slider 2 changes levels[2].
ui::WidgetId volume_id(std::size_t channel) {
  return ui::widget_id_from_key_index("menu-settings-volume", channel);
}

// Index 0 is the confirm button and index 1 the button that keeps things, as the page's reset
// dialog numbers them.
ui::WidgetId confirm_id() {
  return ui::widget_id_with_index(ui::widget_id_from_key(kResetConfirmKey), 0);
}

TEST(SettingsPage, EnteringFocusesTheFirstRowAndSwitchingTabsFocusesTheNewTabsFirstRow) {
  SettingsWalk walk;
  walk.frames(2);
  EXPECT_EQ(walk.state.ui.focus.focused, volume_id(0));
  // Planted by hand so that the tab switch has a sentence to clear.
  walk.fields.footer = "Applies for this run; not saved: disk full.";
  // E moves to the next tab, here from Audio to Display.
  walk.key(Key::E);
  walk.frames(1);
  EXPECT_EQ(walk.fields.tab, SettingsTab::Display);
  EXPECT_TRUE(walk.fields.footer.empty());
  EXPECT_EQ(walk.state.ui.focus.focused, ui::widget_id_from_key("menu-settings-fullscreen"));
  // The entries of the tab strip are found as radio buttons by their label; this covers switching
  // by pointer after switching by key.
  ASSERT_TRUE(walk.harness->click_node(Role::RadioButton, "Game data"));
  walk.frames(1);
  EXPECT_EQ(walk.fields.tab, SettingsTab::GameData);
  // Leaving for a while and coming back opens the page again on the same tab.
  walk.draw = false;
  // The page opens again when its last drawn frame plus one is below the current one. If it was
  // last drawn in frame 10 and returns in frame 14, 11 is below 14, so it counts as an opening.
  walk.frames(3);
  walk.draw = true;
  walk.frames(2);
  // The first row of the Game data tab takes the focus again, which also shows that the tab was
  // kept.
  EXPECT_EQ(walk.state.ui.focus.focused, ui::widget_id_from_key("menu-settings-locate"));
}

TEST(SettingsPage, TabsStayWhileABindingCaptureIsArmed) {
  SettingsWalk walk;
  walk.frames(2);
  // A capture that merely has a value counts as armed; no binding has to be chosen for it.
  walk.desktop.controls.control_capture = controller_input::ControlCapture{};
  // Both ways of switching are tried, the key here and the pointer below, and the tab must stay on
  // Audio after both.
  walk.key(Key::E);
  walk.frames(1);
  ASSERT_TRUE(walk.harness->click_node(Role::RadioButton, "Music"));
  EXPECT_EQ(walk.fields.tab, SettingsTab::Audio);
  ASSERT_TRUE(walk.state.page_prompts);
  // An armed capture replaces the usual prompts with one, so the size is checked as well as the
  // label.
  ASSERT_EQ(walk.state.page_prompts->size(), 1U);
  EXPECT_EQ(walk.state.page_prompts->front().label, "Cancel");
}

TEST(SettingsPage, LevelSlidersStepOnTheGridAndSaveOnceReleased) {
  SettingsWalk walk;
  walk.frames(2);
  // The level is already full. The step is refused with a cue and no save, because nothing
  // changed.
  walk.key(Key::ArrowRight);
  EXPECT_EQ(walk.desktop.levels[0].level, 100);
  EXPECT_TRUE(walk.cue_seen(menu::kCueRefused));
  EXPECT_EQ(walk.desktop.audio_saves, 0);
  // A level off the grid and closer to zero than one step of 5: stepping down must land on 0 and
  // not go below it.
  walk.desktop.levels[0].level = 3;
  walk.key(Key::ArrowLeft);
  EXPECT_EQ(walk.desktop.levels[0].level, 0);
  // One save for one key press; the successful outcome leaves the footer empty.
  EXPECT_EQ(walk.desktop.audio_saves, 1);
  EXPECT_TRUE(walk.fields.footer.empty());
  // Changing Speech plays a line; a failed save shows its status line in the footer.
  walk.desktop.audio_status = "Audio settings not saved or applied: disk full";
  // Two rows down from channel 0 is channel 2.
  walk.key(Key::ArrowDown);
  walk.key(Key::ArrowDown);
  EXPECT_EQ(walk.state.ui.focus.focused, volume_id(2));
  walk.key(Key::ArrowLeft);
  // From 100 one step down is 95. The level keeps its new value although the save reports a
  // failure.
  EXPECT_EQ(walk.desktop.levels[2].level, 95);
  EXPECT_EQ(walk.desktop.sounds.size(), 1U);
  EXPECT_EQ(walk.fields.footer, "Audio settings not saved or applied: disk full");
}

TEST(SettingsPage, DraggingPastTheTrackEndSetsFullLevel) {
  SettingsWalk walk;
  walk.desktop.levels[1].level = 20;
  walk.frames(2);
  const ui::AccessNode* effects = walk.harness->node(volume_id(1));
  ASSERT_NE(effects, nullptr);
  ASSERT_TRUE(effects->bounds);
  const auto b = *effects->bounds;
  const ui::Rect r{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                   {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  // The drag starts 20 pixels inside the row's right edge and goes on to 2 pixels from it, beyond
  // the end of the track. The level must stop at 100 there.
  walk.harness->move_to({r.max.x - 20.0F, r.center().y});
  walk.frames(1);
  walk.harness->press();
  walk.frames(1);
  walk.harness->move_to({r.max.x - 2.0F, r.center().y});
  walk.frames(1);
  EXPECT_EQ(walk.desktop.levels[1].level, 100);
  // With the button still held the level has changed but nothing is saved; the one save comes
  // after the release, however many frames the drag took.
  EXPECT_EQ(walk.desktop.audio_saves, 0);
  walk.harness->release();
  walk.frames(2);
  EXPECT_EQ(walk.desktop.audio_saves, 1);
}

TEST(SettingsPage, DisplayRows) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Display;
  // 95 is not a size the row offers. It is shown as 100%, and the step to the right starts from
  // what is shown, giving 110 and a factor of 1.1.
  walk.desktop.menu.size = 95;
  walk.frames(2);
  EXPECT_NE(walk.harness->find_node(Role::Slider, "Menu size: 100%"), nullptr);
  // The focus starts on the fullscreen row; menu size is the next one down.
  walk.key(Key::ArrowDown);
  walk.key(Key::ArrowRight);
  EXPECT_EQ(walk.desktop.menu.size, 110);
  EXPECT_FLOAT_EQ(walk.desktop.size_factor, 1.1F);
  EXPECT_EQ(walk.desktop.menu_saves, 1);
  // Without a title face the row is disabled and says why.
  EXPECT_NE(walk.harness->find_node(Role::Slider, "Menu titles: System font"), nullptr);
  EXPECT_NE(walk.harness->find_node(Role::Slider, "Original pages size: Auto"), nullptr);
  // A framing change without a settings folder applies for this run.
  const auto framing = walk.harness->find_node_id(Role::Slider, "Battle framing: Original");
  ASSERT_TRUE(framing);
  // Placing the focus directly avoids counting key presses down to this row; the frame after it
  // lets the page take the new focus.
  walk.state.ui.focus.focused = *framing;
  walk.frames(1);
  walk.key(Key::ArrowRight);
  EXPECT_EQ(walk.desktop.world, 1);
  // The fake's settings folder is unknown by default, which is what brings up this sentence.
  EXPECT_EQ(walk.fields.footer, "Display choices apply for this run.");
  // Framing goes from 1 to 2 with the first press, and the second is refused at the end of the
  // range, so it stays 2 and does not wrap round to 0.
  walk.key(Key::ArrowRight);
  walk.key(Key::ArrowRight);
  EXPECT_EQ(walk.desktop.world, 2);
  EXPECT_TRUE(walk.cue_seen(menu::kCueRefused));
}

TEST(SettingsPage, MenuSizeStopsAtBothEnds) {
  // The two ends of the range, each with the key that would leave it: 150 going up and 90 going
  // down.
  for (const auto& [size, key] :
       {std::pair{std::uint16_t{150}, Key::ArrowRight}, std::pair{std::uint16_t{90}, Key::ArrowLeft}}) {
    // A new walk for each end, so a refusal cue from the first case cannot satisfy the second.
    SettingsWalk walk;
    walk.fields.tab = SettingsTab::Display;
    walk.desktop.menu.size = size;
    walk.frames(2);
    walk.key(Key::ArrowDown);
    walk.key(key);
    EXPECT_EQ(walk.desktop.menu.size, size);
    EXPECT_TRUE(walk.cue_seen(menu::kCueRefused));
    // A refused step must not save, since the stored size is unchanged.
    EXPECT_EQ(walk.desktop.menu_saves, 0);
  }
}

TEST(SettingsPage, AccessibilityRows) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Accessibility;
  // 110 is not an offered text size. It is shown as 100%, and one step to the right gives 125.
  walk.desktop.comfort_record.text_percent = 110;
  walk.desktop.comfort_record.high_contrast = 0;
  // With no known place to keep the comfort choices, the change still takes effect and the footer
  // says it holds for this run.
  walk.desktop.comfort_known = false;
  walk.frames(2);
  EXPECT_NE(walk.harness->find_node(Role::Slider, "Text size: 100%"), nullptr);
  // Enter switches the focused first row, reduced motion, from 0 to 1 and stores the record once.
  walk.key(Key::Enter);
  EXPECT_EQ(walk.desktop.comfort_record.reduced_motion, 1);
  EXPECT_EQ(walk.desktop.comfort_stores, 1);
  EXPECT_EQ(walk.fields.footer, "Comfort choices apply for this run.");
  // Six rows down from reduced motion is text size.
  for (int i = 0; i < 6; ++i) walk.key(Key::ArrowDown);
  walk.key(Key::ArrowRight);
  EXPECT_EQ(walk.desktop.comfort_record.text_percent, 125);
  // No pad that rumbles: the row is disabled and activating it explains why.
  ASSERT_TRUE(walk.harness->click_node(Role::CheckBox, "Rumble"));
  EXPECT_EQ(walk.state.ui.notice.title, "Rumble");
  EXPECT_EQ(walk.state.ui.notice.message, "No connected controller supports rumble.");
  // The refused click leaves the setting as it was; the notice is its only outcome checked here.
  EXPECT_TRUE(walk.desktop.rumble);
}

TEST(SettingsPage, MusicRows) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Music;
  walk.desktop.tracks = {"Battle 1", "Battle 2", "Battle 3", "Battle 4"};
  walk.frames(2);
  // No order is stored yet, so the tab offers this button, and pressing it sends an edit of kind
  // 4.
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Choose battle music"));
  ASSERT_EQ(walk.desktop.edits.size(), 1U);
  EXPECT_EQ(walk.desktop.edits.back().first, 4);
  // A stored entry beyond the tracks is shown by its number and never previewed.
  walk.desktop.order =
      std::vector<menu_settings_pages::MusicOrderEntry>{{0, true}, {1, true}, {2, false}, {300, true}};
  walk.desktop.edits.clear();
  walk.frames(2);
  EXPECT_NE(walk.harness->find_node(Role::CheckBox, "Track 255"), nullptr);
  // The index in these ids is the place in the list, not the track number.
  const ui::WidgetId down2 = ui::widget_id_from_key_pair_index("menu-settings-track", "down", 1);
  walk.state.ui.focus.focused = down2;
  walk.frames(1);
  walk.key(Key::Enter);
  ASSERT_EQ(walk.desktop.edits.size(), 1U);
  // Kind 2 at entry 1: the fake swaps entries 1 and 2.
  EXPECT_EQ(walk.desktop.edits[0], (std::pair<std::uint8_t, std::size_t>{2, 1}));
  // The focus follows the moved entry to place 2, so pressing Enter again would move the same
  // track further down.
  EXPECT_EQ(walk.state.ui.focus.focused, ui::widget_id_from_key_pair_index("menu-settings-track", "down", 2));
  // Place 3 holds the entry beyond the tracks. Its preview is refused before the desktop is asked,
  // so the list of previews stays empty.
  const ui::WidgetId preview_last = ui::widget_id_from_key_pair_index("menu-settings-track", "preview", 3);
  walk.state.ui.focus.focused = preview_last;
  walk.frames(1);
  walk.key(Key::Enter);
  EXPECT_TRUE(walk.desktop.previews.empty());
  EXPECT_TRUE(walk.cue_seen(menu::kCueRefused));
  // The first entry's up button refuses.
  walk.state.ui.focus.focused = ui::widget_id_from_key_pair_index("menu-settings-track", "up", 0);
  walk.frames(1);
  walk.key(Key::Enter);
  // Still the one edit from the move down: the refusal at the top happens in the page and does not
  // reach the desktop.
  EXPECT_EQ(walk.desktop.edits.size(), 1U);
}

TEST(SettingsPage, ControlsPresetsAndTheShortcutTable) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Controls;
  // Working is the copy being edited and applied is the one in force. Starting both from the
  // classic preset gives the click on Modern something to change.
  walk.desktop.controls.working = controller_input::classic_preset();
  walk.desktop.controls.applied = walk.desktop.controls.working;
  walk.frames(2);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Modern controls"));
  // This is a reference to the set in force, not a copy, so it has to be checked before the click
  // on Classic replaces its contents.
  const auto& modern = walk.desktop.controls.applied;
  EXPECT_EQ(modern.key[0], static_cast<std::uint8_t>(Key::ArrowLeft));
  EXPECT_EQ(modern.second_key[0], static_cast<std::uint8_t>(Key::A));
  EXPECT_EQ(modern.mouse[9], 0);
  EXPECT_EQ(modern.mouse_play, (std::array<std::uint8_t, 3>{1, 1, 1}));
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Classic controls"));
  // Going back to Classic must also clear the second keys that Modern filled in, not just set the
  // first ones.
  EXPECT_EQ(walk.desktop.controls.applied.second_key[0], controller_input::kNoInput);
  EXPECT_EQ(walk.desktop.controls.applied.mouse_play, (std::array<std::uint8_t, 3>{0, 0, 0}));
  ASSERT_TRUE(walk.state.page_prompts);
  // The second prompt reads Rebind because a row of the Controls tab holds the focus; the first is
  // the one for switching tabs.
  EXPECT_EQ((*walk.state.page_prompts)[1].label, "Rebind");
  // 25 shortcut rows: the keyboard cell of shortcut 24 exists and that of slot 25 does not.
  walk.frames(1);
  using controller_input::BindingKind;
  using controller_input::BindingTarget;
  // The flag in the target tells shortcuts (true) from game controls (false). Shortcut slots run
  // from 0 to 24, so 24 is the last to have a cell and 25 must have none.
  EXPECT_NE(
      walk.harness->node(controller_input::menu_binding_cell_id(BindingTarget{true, 24}, BindingKind::Key)),
      nullptr);
  EXPECT_EQ(
      walk.harness->node(controller_input::menu_binding_cell_id(BindingTarget{true, 25}, BindingKind::Key)),
      nullptr);
  EXPECT_NE(
      walk.harness->node(controller_input::menu_binding_cell_id(BindingTarget{false, 13}, BindingKind::Key)),
      nullptr);
}

// The preset row says which controls are in force: that button reads as pressed and takes the tab's
// first focus; bindings of the player's own press neither.
TEST(SettingsPage, ThePresetInForceReadsAsPressed) {
  SettingsWalk walk;
  walk.desktop.controls.working = controller_input::classic_preset();
  walk.desktop.controls.applied = walk.desktop.controls.working;
  walk.frames(2);
  // Three steps to the right lead from Audio, tab 0, to Controls, tab 3. Arriving by key makes the
  // page choose the first focus of the tab.
  walk.key(Key::E);
  walk.key(Key::E);
  walk.key(Key::E);
  ASSERT_EQ(walk.fields.tab, SettingsTab::Controls);
  walk.frames(1);
  // Byte 0 is the Modern button and byte 1 the Classic one.
  const ui::WidgetId modern_id = ui::widget_id_from_key_byte("menu-settings-preset", 0);
  const ui::WidgetId classic_id = ui::widget_id_from_key_byte("menu-settings-preset", 1);
  // Gives no value both for a missing node and for one without a pressed state, so comparing with
  // true or false fails in either case.
  const auto toggled = [&walk](ui::WidgetId id) {
    const ui::AccessNode* node = walk.harness->node(id);
    return node != nullptr ? node->toggled : std::nullopt;
  };
  EXPECT_EQ(toggled(classic_id), std::optional<bool>(true));
  EXPECT_EQ(toggled(modern_id), std::optional<bool>(false));
  // Modern is button 0, yet the focus goes to Classic, because the preset in force takes it.
  EXPECT_EQ(walk.state.ui.focus.focused, classic_id);

  ASSERT_TRUE(walk.click_id(modern_id));
  walk.frames(1);
  EXPECT_EQ(toggled(modern_id), std::optional<bool>(true));
  EXPECT_EQ(toggled(classic_id), std::optional<bool>(false));

  // Only the working copy is changed; the set in force is still the Modern one. That alone must
  // release both buttons.
  walk.desktop.controls.working.key[2] = static_cast<std::uint8_t>(Key::Z);
  walk.frames(1);
  EXPECT_EQ(toggled(modern_id), std::optional<bool>(false));
  EXPECT_EQ(toggled(classic_id), std::optional<bool>(false));
}

TEST(SettingsPage, GameDataRows) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::GameData;
  walk.frames(2);
  // No game folder is set in the fake, and the button to import again is disabled in that state.
  EXPECT_TRUE(walk.harness->find_node(Role::Button, "Import again")->disabled);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Locate game\u2026"));
  EXPECT_EQ(walk.desktop.picker_opens, 1);
  // A running data job locks both the button that opens the folder picker and the reset, though
  // both belong to different rows.
  walk.desktop.job = true;
  walk.frames(1);
  EXPECT_TRUE(walk.harness->find_node(Role::Button, "Locate game\u2026")->disabled);
  EXPECT_TRUE(walk.harness->find_node(Role::Button, "Reset settings")->disabled);
}

TEST(SettingsPage, ResetSettingsThroughTheDialogClosesTheWindow) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::GameData;
  // A user folder is given but the test creates nothing in it, so the reset has to succeed with no
  // files to remove.
  walk.desktop.user = std::filesystem::temp_directory_path() / "zk-settings-nothing-here";
  walk.frames(2);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Reset settings"));
  // 1 is the pending value of the settings reset; nothing is reset until the dialog is answered.
  EXPECT_EQ(walk.fields.pending_confirmation, 1);
  walk.frames(2);
  ASSERT_TRUE(walk.state.page_prompts);
  EXPECT_EQ(walk.state.page_prompts->back().label, "Keep it");
  // Back answers Keep it and leaves the page where it is.
  walk.key(Key::Escape);
  EXPECT_EQ(walk.fields.pending_confirmation, menu_settings_pages::kNoResetPending);
  EXPECT_TRUE(walk.cue_seen(menu::kCueBack));
  EXPECT_EQ(walk.desktop.closes, 0);
  walk.frames(1);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Reset settings"));
  EXPECT_EQ(walk.fields.pending_confirmation, 1);
  // The dialog needs to be drawn before its confirm button can be found and clicked.
  walk.frames(2);
  ASSERT_TRUE(walk.click_id(confirm_id()));
  EXPECT_EQ(walk.desktop.closes, 1);
  // Confirming stops the writing of records as well as closing the window, once each.
  EXPECT_EQ(walk.desktop.stops, 1);
  EXPECT_EQ(walk.fields.footer, "Reset. Pelmora is closing; start it again to finish.");
}

TEST(SettingsPage, ResetProgressDuringAMissionIsRefused) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::GameData;
  walk.desktop.mission = true;
  // With a user folder set, the running mission is what stands in the way of the reset.
  walk.desktop.user = "/tmp";
  walk.frames(2);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Reset progress"));
  walk.frames(2);
  ASSERT_TRUE(walk.click_id(confirm_id()));
  EXPECT_EQ(walk.state.ui.notice.title, "Not reset");
  EXPECT_EQ(walk.state.ui.notice.message, "Finish the current mission and its save first.");
  EXPECT_TRUE(walk.cue_seen(menu::kCueRefused));
  // Nothing was written: the refusal comes before the desktop is asked to store new progress.
  EXPECT_FALSE(walk.desktop.progress);
}

// Confirm is offered while a row holds the focus; on the tab strip it has nothing to change.
TEST(SettingsPage, TheConfirmPromptNeedsAFocusedRow) {
  SettingsWalk walk;
  walk.frames(2);
  ASSERT_TRUE(walk.state.page_prompts);
  // The first row takes the focus on opening, so the second prompt, after the one for switching
  // tabs, is Change.
  EXPECT_EQ((*walk.state.page_prompts)[1].label, "Change");
  // Moves the focus from a row to the first entry of the tab strip, which leaves no row of the tab
  // focused.
  walk.state.ui.focus.focused = ui::widget_id_with_index(ui::widget_id_from_key(kSettingsTabsKey), 0);
  walk.frames(1);
  ASSERT_TRUE(walk.state.page_prompts);
  std::vector<std::string_view> labels;
  for (const menu::MenuPromptEntry& entry : *walk.state.page_prompts) labels.push_back(entry.label);
  // The whole list is compared, so a leftover Change prompt or a different order would fail.
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Switch tab", "Back"}));
}

// A binding cell clicked by the pointer takes the keyboard focus with its capture, so the capture
// holds until an input or Escape ends it.
TEST(SettingsPage, AClickedBindingCellCapturesTheNextInput) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Controls;
  walk.desktop.controls.working = controller_input::modern_preset();
  walk.desktop.controls.applied = walk.desktop.controls.working;
  walk.frames(2);
  using controller_input::BindingKind;
  using controller_input::BindingTarget;
  const ui::WidgetId cell = controller_input::menu_binding_cell_id(BindingTarget{false, 2}, BindingKind::Key);
  ASSERT_TRUE(walk.click_id(cell));
  // Several frames pass on purpose: the capture must still be armed after them, not just in the
  // frame of the click.
  walk.frames(3);
  EXPECT_TRUE(walk.desktop.controls.control_capture.has_value());
  // This asks the UI context for its focused widget, which is kept apart from the menu's own focus
  // that other tests read.
  EXPECT_EQ(ui::focused_widget(walk.harness->context()), cell);
  ASSERT_TRUE(walk.state.page_prompts);
  EXPECT_EQ(walk.state.page_prompts->front().label, "Cancel");
}

// The outcome of a change is read out with the footer.
TEST(SettingsPage, TheFooterSentenceReadsOut) {
  SettingsWalk walk;
  walk.frames(2);
  // A footer set by the page's fields is read out as a label of its own. When the footer is empty
  // and the focused row's explanation fills the line, no such label is added.
  walk.fields.footer = "Applies for this run; not saved: disk full.";
  walk.frames(1);
  EXPECT_NE(walk.harness->find_node(Role::Label, "Applies for this run; not saved: disk full."), nullptr);
}

}  // namespace
}  // namespace zk::menu_settings

namespace zk::menu_settings {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the six X characters in place with a unique ending, so it needs a buffer it
    // may write to.
    std::string pattern = (fs::temp_directory_path() / "zk-settings-page-XXXXXX").string();
    // The path is taken over only when the folder was made; after a failure it stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // Not copyable, because two owners would both remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failure there instead of throwing from the
    // destructor. Removal takes away symbolic links themselves and does not follow them.
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes the missing parent folders first, since opening a file does not create them. The stream is
// closed at the end of its statement, so the file is complete on return.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(SettingsPage, EraseEverythingRemovesAReplaysLinkAndLeavesItsTargetAlone) {
  ScratchFolder user;
  // Stands for a place outside the user folder that a reset must leave untouched.
  ScratchFolder outside;
  touch(outside.path() / "replays" / "final.zkreplay");
  touch(user.path() / "teams-v1.zklib");
  touch(user.path() / "window-v1.conf");
  touch(user.path() / "game-folder-v1.conf");
  // The user's replay folder is itself a link, so a removal that followed it would delete the file
  // outside.
  fs::create_directory_symlink(outside.path() / "replays", user.path() / "replays");
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::GameData;
  walk.desktop.user = user.path();
  walk.frames(2);
  // The last row lies below the visible part of the card: the keys reach it.
  walk.state.ui.focus.focused = ui::widget_id_from_key_pair("menu-settings-reset", "All saved data");
  walk.frames(1);
  walk.key(Key::Enter);
  // 2 is the pending value for erasing all saved data, as against 1 for the settings alone.
  EXPECT_EQ(walk.fields.pending_confirmation, 2);
  walk.frames(2);
  ASSERT_TRUE(walk.click_id(ui::widget_id_with_index(ui::widget_id_from_key(kResetConfirmKey), 0)));
  EXPECT_EQ(walk.desktop.closes, 1);
  EXPECT_EQ(walk.desktop.stops, 1);
  // symlink_status looks at the link and not at its target, so a link left dangling would still
  // count as present and fail the check.
  EXPECT_FALSE(fs::exists(fs::symlink_status(user.path() / "replays")));
  EXPECT_FALSE(fs::exists(user.path() / "teams-v1.zklib"));
  EXPECT_FALSE(fs::exists(user.path() / "window-v1.conf"));
  // The record of where the game lies is expected to outlast even this reset.
  EXPECT_TRUE(fs::exists(user.path() / "game-folder-v1.conf"));
  // The replay at the other end of the link is still there, so only the link was removed.
  EXPECT_TRUE(fs::exists(outside.path() / "replays" / "final.zkreplay"));
}

TEST(SettingsPage, LeavingWithBackStopsThePreviewAndSavesPendingAudio) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Music;
  walk.desktop.tracks = {"Battle 1", "Battle 2"};
  walk.desktop.order = std::vector<menu_settings_pages::MusicOrderEntry>{{0, true}, {1, true}};
  walk.frames(2);
  walk.state.ui.focus.focused = ui::widget_id_from_key_pair_index("menu-settings-track", "preview", 1);
  walk.frames(1);
  walk.key(Key::Enter);
  // The button at place 1, which holds track 1, makes the desktop receive 4: the page passes a
  // translated number, not the track index.
  ASSERT_EQ(walk.desktop.previews, (std::vector<std::uint8_t>{4}));
  EXPECT_TRUE(walk.fields.preview_playing);
  // The preview's button turns into a stop button.
  walk.frames(1);
  EXPECT_NE(walk.harness->find_node(Role::Button, "Stop preview"), nullptr);
  // Set by hand to stand for a level change that has not been saved yet.
  walk.fields.audio_changed = true;
  // No dialog is open, so Back leaves the page and runs its clean-up, which stops the music and
  // saves the audio in the same frame.
  walk.key(Key::Escape);
  EXPECT_FALSE(walk.fields.preview_playing);
  EXPECT_EQ(walk.desktop.music_stops, 1);
  EXPECT_EQ(walk.desktop.audio_saves, 1);
  // The flag is cleared along with the save, so another clean-up would not save a second time.
  EXPECT_FALSE(walk.fields.audio_changed);
}

TEST(SettingsPage, ATallTabScrollsJustEnoughToShowTheFocusedRow) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Controls;
  walk.frames(3);
  // Offsets are kept per tab, and Controls is index 3.
  EXPECT_FLOAT_EQ(walk.fields.scrolls[3].offset, 0.0F);
  const ui::WidgetId last = controller_input::menu_binding_cell_id(controller_input::BindingTarget{true, 24},
                                                                   controller_input::BindingKind::Key);
  walk.state.ui.focus.focused = last;
  // The page adjusts the offset after it has drawn the rows, so the first frame corrects the
  // scroll and the second draws the cell at its new place.
  walk.frames(2);
  const float offset = walk.fields.scrolls[3].offset;
  EXPECT_GT(offset, 0.0F);
  const ui::AccessNode* cell = walk.harness->node(last);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->bounds);
  // The cell's bottom sits 0.4 u above the viewport's bottom (u = 16): the viewport ends 1.3 u and
  // 2.6 u above the card, whose bottom is the page's (800 − 48) at most.
  EXPECT_LT((*cell->bounds)[3], 800.0 - 48.0 - (1.3 + 2.6) * 16.0 + 0.5);
  // A short tab still gets a card of at least 10 u; the Audio tab fits without scrolling.
  walk.key(Key::Q);
  walk.key(Key::Q);
  walk.key(Key::Q);
  walk.frames(2);
  EXPECT_EQ(walk.fields.tab, SettingsTab::Audio);
  // Index 0 is the Audio tab's own offset; the scrolling done on Controls must not show up in it.
  EXPECT_FLOAT_EQ(walk.fields.scrolls[0].offset, 0.0F);
}

}  // namespace
}  // namespace zk::menu_settings

namespace zk::menu_settings {
namespace {

TEST(SettingsPage, AnEndedCaptureSavesWhatItChangedAndACancelledOneNothing) {
  SettingsWalk walk;
  walk.fields.tab = SettingsTab::Controls;
  walk.desktop.controls.working = controller_input::modern_preset();
  walk.desktop.controls.applied = walk.desktop.controls.working;
  walk.frames(2);
  // Cancelled: the working copy equals the saved one.
  walk.desktop.controls.status = "Capture cancelled.";
  // A pending flag with no capture armed is the state just after a capture has ended, so the next
  // frame has to settle it.
  walk.fields.binding.capture_pending = true;
  walk.fields.binding.status = walk.desktop.controls.status;
  // Cues from opening the page are dropped, so the checks below see those of the settling frame
  // alone.
  walk.all_cues.clear();
  walk.frames(1);
  EXPECT_FALSE(walk.fields.binding.capture_pending);
  EXPECT_TRUE(walk.cue_seen(menu::kCueBack));
  // A cancelled capture sounds like going back and must not sound like a change.
  EXPECT_FALSE(walk.cue_seen(menu::kCueToggled));
  EXPECT_EQ(walk.desktop.controls.applied, controller_input::modern_preset());
  EXPECT_EQ(walk.fields.footer, "Capture cancelled.");
  // Changed: the new binding is put in force.
  walk.desktop.controls.working.key[10] = static_cast<std::uint8_t>(ui::Key::Z);
  walk.fields.binding.capture_pending = true;
  walk.all_cues.clear();
  walk.frames(1);
  EXPECT_TRUE(walk.cue_seen(menu::kCueToggled));
  // The change made in the working copy has reached the set in force without a further key press.
  EXPECT_EQ(walk.desktop.controls.applied.key[10], static_cast<std::uint8_t>(ui::Key::Z));
}

}  // namespace
}  // namespace zk::menu_settings
