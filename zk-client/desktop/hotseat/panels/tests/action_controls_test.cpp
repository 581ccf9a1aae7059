// The action controls: which buttons a HUD record offers and what they submit, the pause, and the
// one submission path with its status line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "panel_fakes.h"
#include "shell_arrangement.h"
#include "zk/hotseat_panels/action_controls.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat_panels {
namespace {

using runtime::GameplayKind;

// Builds a record from just the parts the offered row depends on. No weapon leaves weapon_selected
// false with code 0, mobility fills tool_text, settings fills fuse_text, and active set to false
// leaves out the active tumbet.
runtime::TurnHud hud_with(std::optional<std::uint8_t> weapon, std::string mobility, std::string settings = {},
                          bool active = true) {
  runtime::TurnHud hud;
  hud.weapon_selected = weapon.has_value();
  hud.weapon_code = weapon.value_or(0);
  hud.tool_text = std::move(mobility);
  hud.fuse_text = std::move(settings);
  if (active) hud.active_tumbet = runtime::HudActiveTumbet{"Nibbles", 1, 100};
  return hud;
}

// The returned views outlive the temporary list of entries, so the labels must refer to text that
// lives longer than the list, such as literals.
std::vector<std::string_view> labels(const runtime::TurnHud& hud) {
  std::vector<std::string_view> out;
  for (const ActionEntry& entry : offered_actions(hud)) out.push_back(entry.label);
  return out;
}

// Compares whole rows, so a missing, extra or misplaced button fails just as a wrong label does.
TEST(OfferedActions, TheRowFollowsTheWeaponAndTheMobility) {
  using L = std::vector<std::string_view>;
  struct Case {
    const char* what;
    runtime::TurnHud hud;
    L expected;
  };
  // The cases show which input decides. Code 29 gives three different aim rows depending on the
  // rope text, and the released rope changes the row even with weapon 1 selected. Code 17 places
  // or drops depending on its text. Without an active tumbet, only the surrender button goes. The
  // bounce buttons appear both for a setting inside a longer text and for one that is the whole
  // text.
  const Case cases[] = {
      {"nothing selected", hud_with(std::nullopt, "40%"),
       L{"Aim up", "Aim down", "Change fuse", "Start charge", "Fire", "Skip turn", "Surrender team"}},
      {"no active tumbet", hud_with(std::nullopt, "40%", {}, false),
       L{"Aim up", "Aim down", "Change fuse", "Start charge", "Fire", "Skip turn"}},
      {"a bounce setting", hud_with(std::nullopt, "", "3 s \u00b7 High bounce"),
       L{"Aim up", "Aim down", "Change fuse", "Low bounce", "High bounce", "Start charge", "Fire",
         "Skip turn", "Surrender team"}},
      {"exactly Low bounce", hud_with(std::nullopt, "", "Low bounce"),
       L{"Aim up", "Aim down", "Change fuse", "Low bounce", "High bounce", "Start charge", "Fire",
         "Skip turn", "Surrender team"}},
      {"the Uzi", hud_with(11, "40%"), L{"Aim up", "Aim down", "Fire", "Skip turn", "Surrender team"}},
      {"the rope, not attached", hud_with(29, "40%"),
       L{"Aim up", "Aim down", "Fire rope", "Skip turn", "Surrender team"}},
      {"the rope attached", hud_with(29, "Rope attached \u00b7 left/right swing"),
       L{"Reel in", "Reel out", "Skip turn", "Surrender team"}},
      {"another weapon, rope released", hud_with(1, "Rope released \u00b7 Fire to re-attach"),
       L{"Aim up", "Aim down", "Re-fire rope", "Skip turn", "Surrender team"}},
      {"the Girder", hud_with(27, ""), L{"Place girder", "Skip turn", "Surrender team"}},
      {"the Super Sheep flying", hud_with(20, "Flying \u00b7 left/right to steer"),
       L{"Steer left", "Steer right", "Deploy / control animal", "Skip turn", "Surrender team"}},
      {"the Sheep walking", hud_with(19, ""), L{"Deploy / control animal", "Skip turn", "Surrender team"}},
      {"Dynamite attached", hud_with(17, "Attached \u00b7 Fire to drop"),
       L{"Drop explosive", "Skip turn", "Surrender team"}},
      {"Dynamite", hud_with(17, ""), L{"Place explosive", "Skip turn", "Surrender team"}},
      {"an air strike", hud_with(21, ""), L{"Call strike", "Skip turn", "Surrender team"}},
      {"the Teleport", hud_with(32, ""),
       L{"Aim up", "Aim down", "Teleport to target", "Skip turn", "Surrender team"}},
      {"the Dudiv Adered Bomb", hud_with(33, ""),
       L{"Aim up", "Aim down", "Change fuse", "Charge / detonate Dudiv Adered", "Fire", "Skip turn",
         "Surrender team"}},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the case name printed with it
  // tells which row was wrong.
  for (const Case& c : cases) EXPECT_EQ(labels(c.hud), c.expected) << c.what;
}

// A label can change while the submitted action stays that of the original entry, so kinds and
// bytes are checked here apart from the labels.
TEST(OfferedActions, ARelabelledEntrySubmitsItsOwnAction) {
  const std::vector<ActionEntry> uzi = offered_actions(hud_with(11, ""));
  // The label is asserted first so that the index is known to point at the intended entry. The Uzi
  // row has no separate charge button, and its Fire submits the start of a charge.
  ASSERT_EQ(uzi[2].label, "Fire");
  EXPECT_EQ(uzi[2].action.kind, GameplayKind::kStartCharge);
  const std::vector<ActionEntry> rope = offered_actions(hud_with(29, "Rope attached"));
  // Entry 0 is "Reel in" while the rope is attached, and it still submits the aim-up action.
  EXPECT_EQ(rope[0].action.kind, GameplayKind::kAimUp);
  const std::vector<ActionEntry> bounce = offered_actions(hud_with(std::nullopt, "", "Low bounce"));
  // Low and High bounce follow the three aim and fuse entries, at positions 3 and 4, and are told
  // apart by the byte.
  EXPECT_EQ(bounce[3].action.kind, GameplayKind::kBounce);
  EXPECT_EQ(bounce[3].action.byte, kLowBounceByte);
  EXPECT_EQ(bounce[4].action.byte, kHighBounceByte);
}

TEST(OfferedActions, ATextShorterThanItsWordIsNoMatch) {
  // "Rope" is only the beginning of "Rope attached", so the row must stay that of a rope that is
  // not attached.
  EXPECT_EQ(labels(hud_with(29, "Rope")), (std::vector<std::string_view>{"Aim up", "Aim down", "Fire rope",
                                                                         "Skip turn", "Surrender team"}));
  // The word alone, without Low or High before it, leaves the plain row of 7 entries; a recognised
  // setting would make it 9.
  EXPECT_EQ(labels(hud_with(std::nullopt, "", "bounce")).size(), 7U);
}

// The harness callback holds a pointer to the rig and reads hud and disabled whenever it draws, so
// a test changes a member and then runs a frame to see the effect. The harness is declared last,
// so it is built after the members it reads and destroyed before them.
struct ControlsRig {
  test::MatchDesktop match;
  runtime::TurnHud hud = test::two_team_hud();
  bool disabled = false;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& root) { draw_action_controls(root, *match.desktop, &hud, disabled); }};
  ControlsRig() {
    // The classic controls leave out the weapon palette, whose painter the desktop provides.
    match.desktop->controls_page().applied.classic = 1;
    // A first frame is drawn here so that the tests can look up and click buttons at once. The
    // classic setting has to be made before it.
    harness.frame();
  }
  // A button that does not exist also counts as not enabled. A test that expects false should
  // therefore check separately that the button is there, as the paused test does.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(ui::Role::Button, name);
    return node != nullptr && !node->disabled;
  }
};

TEST(ActionControls, PausedOnlyResumeStaysEnabledAndSubmitsTheResume) {
  ControlsRig rig;
  rig.hud.paused = true;
  rig.harness.frame();
  for (const char* name : {"Select next tumbet", "Aim up", "Start charge", "Skip turn", "Surrender team"}) {
    ASSERT_NE(rig.harness.find_node(ui::Role::Button, name), nullptr) << name;
    EXPECT_FALSE(rig.enabled(name)) << name;
  }
  EXPECT_EQ(rig.harness.find_node(ui::Role::Button, "Pause"), nullptr);
  EXPECT_TRUE(rig.enabled("Resume"));
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Resume"));
  ASSERT_EQ(rig.match.runtime->actions.size(), 1U);
  // Resuming uses the same action kind as pausing, with byte 0.
  EXPECT_EQ(rig.match.runtime->actions[0].kind, GameplayKind::kPause);
  EXPECT_EQ(rig.match.runtime->actions[0].byte, 0);
}

TEST(ActionControls, WithTheModernControlsThePaletteStandsOutsideThePausedRow) {
  test::MatchDesktop match;
  // The palette belongs to the modern controls, so this test builds its own desktop and harness
  // instead of using the rig, which switches to the classic ones.
  match.desktop->controls_page().applied.classic = 0;
  runtime::TurnHud hud = test::two_team_hud();
  // The stock of -1 is what the description further down reports as unlimited.
  hud.weapon_palette = {{"Bazooka", -1, true, 1}};
  match.runtime->hud = hud;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) { draw_action_controls(root, *match.desktop, &hud, false); },
      ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  const ui::AccessNode* cell = harness.find_node(ui::Role::Button, "Bazooka");
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->disabled);
  ASSERT_TRUE(harness.act_on_node(ui::Role::Button, "Bazooka", ui::kActionClick));
  ASSERT_EQ(match.runtime->actions.size(), 1U);
  EXPECT_EQ(match.runtime->actions[0].kind, GameplayKind::kSelectWeapon);
  EXPECT_EQ(match.runtime->actions[0].byte, 1);

  // Paused, the row is disabled but the palette is still drawn and says the match is paused, its
  // cells following the palette's own pause rule, and Resume stays enabled.
  hud.paused = true;
  // The runtime holds its own copy of the record, so the pause has to be set there as well as in
  // the local one the controls are drawn from.
  match.runtime->hud = hud;
  harness.frame();
  // The node is looked up again because the earlier pointer belongs to the previous frame.
  cell = harness.find_node(ui::Role::Button, "Bazooka");
  ASSERT_NE(cell, nullptr);
  const std::string description = cell->description.value_or("");
  EXPECT_TRUE(description.starts_with("Stock: unlimited \u00b7 Paused")) << description;
  const ui::AccessNode* aim = harness.find_node(ui::Role::Button, "Aim up");
  ASSERT_NE(aim, nullptr);
  EXPECT_TRUE(aim->disabled);
  const ui::AccessNode* resume = harness.find_node(ui::Role::Button, "Resume");
  ASSERT_NE(resume, nullptr);
  EXPECT_FALSE(resume->disabled);
}

TEST(ActionControls, ASubmissionEmptiesTheStatusLineAndARefusalWritesItsSentence) {
  ControlsRig rig;
  // The line is filled beforehand, so finding it empty after the click proves that the submission
  // cleared it.
  rig.match.desktop->show_status_line("Earlier refusal.");
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Skip turn"));
  EXPECT_TRUE(rig.match.desktop->page_fields().status_line.empty());
  rig.match.runtime->refusal = "It is not your turn.";
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Aim up"));
  EXPECT_EQ(rig.match.desktop->page_fields().status_line, "It is not your turn.");
  // The fake runtime records the refused action too, hence two entries after one accepted and one
  // refused click.
  ASSERT_EQ(rig.match.runtime->actions.size(), 2U);
  EXPECT_EQ(rig.match.runtime->actions[0].kind, GameplayKind::kSkipTurn);
  EXPECT_EQ(rig.match.runtime->actions[1].kind, GameplayKind::kAimUp);
}

TEST(ActionControls, NothingIsSubmittedOffTheMatchPageOrAfterTheEnd) {
  ControlsRig rig;
  // Each condition is tried alone: first a finished match on the match page, then a running match
  // on the results page. The clicks themselves succeed, so what is tested is that the submission
  // is held back. The final check covers both.
  shell::testing::arrange_match_fields(*rig.match.desktop).running_match->match_finished = true;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Skip turn"));
  shell::testing::arrange_match_fields(*rig.match.desktop).running_match->match_finished = false;
  shell::testing::arrange_shell(*rig.match.desktop).page = shell::ShellPage::Results;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Skip turn"));
  EXPECT_TRUE(rig.match.runtime->actions.empty());
}

TEST(ActionControls, SelectNextTumbetFollowsTheClassicShortcut) {
  ControlsRig rig;
  EXPECT_TRUE(rig.enabled("Select next tumbet"));
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Select next tumbet"));
  ASSERT_EQ(rig.match.runtime->actions.size(), 1U);
  EXPECT_EQ(rig.match.runtime->actions[0].kind, GameplayKind::kSelectNextTumbet);
  // Readiness comes from the runtime and is read when the controls are drawn, so the change shows
  // only after another frame.
  rig.match.runtime->next_tumbet_ready = false;
  rig.harness.frame();
  EXPECT_FALSE(rig.enabled("Select next tumbet"));
}

TEST(ActionControls, ADisabledRegionTakesNoClicks) {
  ControlsRig rig;
  rig.disabled = true;
  rig.harness.frame();
  EXPECT_FALSE(rig.enabled("Pause"));
  // click_node returns true for a disabled button as well, so its result says only that the button
  // was found. The empty action list is the real check.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Pause"));
  EXPECT_TRUE(rig.match.runtime->actions.empty());
}

}  // namespace
}  // namespace zk::hotseat_panels
