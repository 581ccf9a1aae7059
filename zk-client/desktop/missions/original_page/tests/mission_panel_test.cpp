// The original mission panel headless: its captions and start label with and without the earlier
// game's string, the start control disabled without a human team, Enter activating it only through
// the template's default push button and never while a drop-down list is open, and a picked mission.
#include "zk/mission_original_page/mission_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::mission_original_page {
namespace {

namespace mp = mission_progress;

// Draws the panel headless in every harness frame from a view and resources that a test may change
// between frames. It starts with mission 7 selected, a named human team, the start enabled and no
// resources, so the built-in places and label apply until a test adds a template or strings. A
// test sets its inputs, sends a key or click, runs a frame and reads the accessibility nodes or
// the stored result. The harness is the last member, so what its callback uses is built before it
// and destroyed after it.
class PanelRig {
 public:
  PanelRig()
      : harness_(
            [this](ui::Ui& root) {
              last = original_mission_panel(root, view, resources);
              // `last` is overwritten in each frame, while a pick is reported only in the frame
              // where it happens; this keeps it for the test.
              if (last.mission) picked = last.mission;
            },
            {1280.0F, 800.0F}) {
    view.selected = *mp::original_mission_number(7);
    // Points into the rig itself, as the harness callback does, so a rig must stay where it was
    // built.
    view.progress = &progress;
    view.human_caption = "Red Rockets";
    view.start_enabled = true;
    // Six low bits are set, in step with mission 7 as the next one; the list test relies on
    // mission 2 being shown as completed.
    progress.completed = 0x3F;
    progress.next = *mp::original_mission_number(7);
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  // A template with the start control as its default push button.
  void use_template() {
    frontend_menu::DialogTemplate dialog;
    dialog.rect = {0, 0, 406, 199};
    frontend_menu::DialogControl start;
    // The only control in the template. default_button_id has to find it here for Enter to work,
    // while the choice and the captions have no entry and use their fallback rectangles.
    start.id = kStartControl;
    start.window_class = frontend_menu::NameOrOrdinal{frontend_menu::NameOrOrdinal::Kind::Ordinal, 0x80, {}};
    start.style = 0x10000001;
    dialog.controls = {start};
    templates.insert_or_assign(kPanelTemplate, dialog);
    resources.templates = &templates;
  }
  mp::MissionProgress progress;
  MissionPanelView view;
  MissionDialogResources resources;
  frontend_menu::DialogTemplates templates;
  frontend_menu::FrontendStringTables texts;
  missions::MissionPanelResult last;
  // The mission picked in any frame so far.
  std::optional<missions::OriginalMissionNumber> picked;

 private:
  ui_testkit::UiHarness harness_;
};

TEST(MissionPanel, CaptionsAndTheBuiltInStartLabel) {
  PanelRig rig;
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Red Rockets"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Mission opponent"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Image, "Mission selection page"), nullptr);
  const ui::AccessNode* start = rig.harness().find_node(ui::Role::Button, "Start mission 7");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->disabled);
}

TEST(MissionPanel, TheEarlierGamesStringLabelsTheStartBeforeItsHash) {
  PanelRig rig;
  // The text is cut at the hash and the mission number follows directly, without a space.
  rig.texts.base[3003] = "Go to battle#now";
  rig.resources.texts = &rig.texts;
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Go to battle7"), nullptr);
}

TEST(MissionPanel, WithoutAHumanTeamTheStartIsDisabledAndEnterDoesNothing) {
  PanelRig rig;
  // With the default button in place, the disabled start is the only thing left that can stop
  // Enter.
  rig.use_template();
  rig.view.human_caption = "Choose a human team";
  rig.view.start_enabled = false;
  rig.harness().frame();
  const ui::AccessNode* start = rig.harness().find_node(ui::Role::Button, "Start mission 7");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->disabled);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Choose a human team"), nullptr);
  // The key is queued first and read by the panel in the frame that follows.
  rig.harness().key(ui::Key::Enter);
  rig.harness().frame();
  EXPECT_FALSE(rig.last.start);
}

TEST(MissionPanel, EnterStartsOnlyThroughTheTemplatesDefaultButton) {
  {
    // Same steps as below but without the template, so the template alone accounts for the
    // different outcome.
    PanelRig rig;
    rig.harness().frame();
    rig.harness().key(ui::Key::Enter);
    rig.harness().frame();
    EXPECT_FALSE(rig.last.start) << "no template, no default button";
  }
  PanelRig rig;
  rig.use_template();
  rig.harness().frame();
  rig.harness().key(ui::Key::Enter);
  rig.harness().frame();
  EXPECT_TRUE(rig.last.start);
}

// Opens the mission-number list with a click on its anchor.
void open_list(PanelRig& rig) {
  // A frame has to be drawn before the choice has a node with bounds to click.
  rig.harness().frame();
  const ui::AccessNode* choice = rig.harness().find_node(ui::Role::ComboBox, "Mission 7");
  ASSERT_NE(choice, nullptr);
  const auto& b = *choice->bounds;
  // The bounds are left, top, right and bottom, so this is the centre: {100, 40, 200, 60} gives
  // (150, 50).
  rig.harness().click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  rig.harness().frame();
  ASSERT_TRUE(ui::is_popup_open(rig.harness().context()));
}

TEST(MissionPanel, EnterDoesNotStartWhileTheListIsOpen) {
  PanelRig rig;
  // Enter would start the mission with this template, which leaves the open list as the only
  // obstacle.
  rig.use_template();
  open_list(rig);
  rig.harness().key(ui::Key::Enter);
  rig.harness().frame();
  EXPECT_FALSE(rig.last.start);
}

TEST(MissionPanel, APickedMissionIsGivenBack) {
  PanelRig rig;
  open_list(rig);
  // Gives the open list one more frame before an option is looked up in it.
  rig.harness().frame();
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Mission 2 \u00b7 completed"));
  rig.harness().frame();
  // Reads `picked` and not `last`, since a later frame has already replaced the result that
  // carried the choice.
  ASSERT_TRUE(rig.picked.has_value());
  EXPECT_EQ(rig.picked->value(), 2);
}

}  // namespace
}  // namespace zk::mission_original_page
