// The mission result dialog headless: its lines for a lost, a won and the final mission, the save's
// stage on the won line with the retry after a failure, and its dismissal by OK, Enter, Escape and a
// click beside it, with and without the earlier game's template.
#include "zk/mission_original_page/mission_result_dialog.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::mission_original_page {
namespace {

namespace mp = mission_progress;

// The tests edit a mission state directly, in place of the code that plays and saves, and let
// DialogRig draw the dialog over it. A result is set by settle_win or by hand, frame() draws and
// keeps the painted shapes, and shows() searches them for a text, while buttons and page names are
// found as accessibility nodes. A dismissal shows both in the outcome and in the cleared state.
// number() unwraps an optional, so it may be given only valid mission numbers.
mp::OriginalMissionNumber number(std::uint64_t n) {
  return *mp::original_mission_number(n);
}

// The harness is declared last because its callback uses the other members, which must exist
// before it and outlast it.
class DialogRig {
 public:
  DialogRig() : harness_([this](ui::Ui& root) { draw(root); }, {1280.0F, 800.0F}) {}
  mp::MissionState state;
  MissionDialogResources resources;
  MissionDialogOutcome last;
  // A count, because click_node runs frames of its own and a later one would overwrite `last`.
  int retries = 0;

  ui_testkit::UiHarness& harness() { return harness_; }
  void frame() {
    const ui::FrameOutput& out = harness_.frame();
    // A copy, so that shows() can be asked after the frame. Only frame() refreshes it; after
    // click_node it still holds the earlier picture.
    shapes_ = out.shapes;
  }
  // Compares the whole text of a painted label: "Mission 8" is not found where "Mission 8 is
  // unlocked." is shown.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const ui::ClippedShape& s : shapes_) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return true;
    }
    return false;
  }

 private:
  void draw(ui::Ui& root) {
    last = mission_result_dialog(state, resources, root.context());
    retries += last.retry_save ? 1 : 0;
  }
  std::vector<ui::ClippedShape> shapes_;
  ui_testkit::UiHarness harness_;
};

// Sets the state as after a won mission. For 7 the next mission is 8; for 45 there is none and the
// number is set to 1. With `saved` false the outcome is also pending and its save is under way.
void settle_win(mp::MissionState& state, std::uint64_t n, bool saved) {
  mp::MissionOutcome outcome;
  outcome.result = mp::MissionWon{};
  outcome.has_next = n < 45;
  outcome.next_mission = static_cast<std::uint8_t>(n < 45 ? n + 1 : 1);
  outcome.played_mission = static_cast<std::uint8_t>(n);
  state.last_mission_outcome = outcome;
  if (!saved) {
    state.pending_mission_outcome = outcome;
    state.save_in_flight = true;
  }
  // The dialog appears because a value is present; the value itself says whether it was the final
  // mission. Mission 7 stores false and is still shown.
  state.final_mission_result = n == 45;
  state.mission_result_fresh = true;
}

TEST(MissionResultDialog, NothingIsDrawnWithoutAResult) {
  DialogRig rig;
  rig.harness().key(ui::Key::Enter);
  rig.frame();
  EXPECT_FALSE(rig.shows("Mission result"));
  EXPECT_FALSE(rig.last.dismissed);
}

TEST(MissionResultDialog, ALostMissionClosesOnEnterWithoutResources) {
  DialogRig rig;
  rig.state.last_mission_outcome = mp::MissionOutcome{mp::MissionNotCompleted{number(3), 1}, false, 0, 3};
  // False but present: a result to show, though not that of the final mission.
  rig.state.final_mission_result = false;
  rig.frame();
  EXPECT_TRUE(rig.shows("Mission result"));
  EXPECT_TRUE(rig.shows("Mission not completed. Retry the same mission."));
  EXPECT_TRUE(rig.shows("OK"));
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Mission result page"), nullptr);
  rig.harness().key(ui::Key::Enter);
  rig.frame();
  EXPECT_TRUE(rig.last.dismissed);
  EXPECT_FALSE(rig.state.final_mission_result.has_value());
  // The frame that took Enter had already painted the dialog, so its absence can only be seen in
  // the next one.
  rig.frame();
  EXPECT_FALSE(rig.shows("Mission result"));
}

TEST(MissionResultDialog, EscapeOrAClickBesideItCloseItWithoutResources) {
  for (const bool escape : {true, false}) {
    // A new rig for each way of closing, since the first dismissal uses up the result.
    DialogRig rig;
    settle_win(rig.state, 7, true);
    rig.frame();
    rig.frame();
    if (escape) {
      rig.harness().key(ui::Key::Escape);
    } else {
      // The corner of the window, beyond the 12-point margin that still counts as inside the
      // dialog.
      rig.harness().click_at({5.0F, 5.0F});
    }
    rig.frame();
    EXPECT_TRUE(rig.last.dismissed) << escape;
    EXPECT_FALSE(rig.state.final_mission_result.has_value());
  }
}

TEST(MissionResultDialog, WinningSevenSaysSavedOnlyOnceTheSaveAnswers) {
  DialogRig rig;
  settle_win(rig.state, 7, false);
  rig.frame();
  EXPECT_TRUE(rig.shows("Mission completed."));
  EXPECT_TRUE(rig.shows("Mission 8 is unlocked."));
  EXPECT_TRUE(rig.shows("Saving your progress\u2026"));
  EXPECT_FALSE(rig.shows("Your progress is saved."));
  // The first frame shown has taken the flag, so later frames do not request the focus again.
  EXPECT_FALSE(rig.state.mission_result_fresh);

  // A failed save is an outcome still pending with no save running; the status text then becomes
  // the line in the dialog.
  rig.state.save_in_flight = false;
  rig.state.mission_status = "Could not save mission progress record: Read-only file system";
  rig.frame();
  EXPECT_TRUE(rig.shows("Could not save mission progress record: Read-only file system"));
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Retry saving mission progress"));
  EXPECT_EQ(rig.retries, 1);
  EXPECT_TRUE(rig.state.final_mission_result.has_value()) << "the retry keeps the dialog";

  // Clearing the pending outcome is what makes the save count as done, even though the old failure
  // text is still in mission_status.
  rig.state.pending_mission_outcome.reset();
  rig.frame();
  EXPECT_TRUE(rig.shows("Your progress is saved."));
  EXPECT_EQ(rig.harness().find_node(ui::Role::Button, "Retry saving mission progress"), nullptr);
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "OK"));
  EXPECT_FALSE(rig.state.final_mission_result.has_value());
}

TEST(MissionResultDialog, TheFinalMissionUsesItsTemplateWithoutCancel) {
  DialogRig rig;
  frontend_menu::DialogTemplates templates;
  // No control is listed, so this template has neither a Cancel button nor a default button, and
  // Enter would not close the dialog either.
  frontend_menu::DialogTemplate final_dialog;
  final_dialog.rect = {0, 0, 300, 140};
  // Replaces the built-in "OK" caption on the button.
  final_dialog.control_texts[1] = "Fine";
  templates[2145] = final_dialog;
  rig.resources.templates = &templates;
  settle_win(rig.state, 45, true);
  // settle_win does not set this, so the test has to do it for the line about all 45 missions.
  rig.state.all_missions_won = true;
  rig.frame();
  EXPECT_TRUE(rig.shows("Final mission completed."));
  EXPECT_TRUE(rig.shows("You have won all 45 missions. Your progress is saved."));
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Mission completion page"), nullptr);
  EXPECT_TRUE(rig.shows("Fine"));
  // The template has no Cancel button: Escape and a click beside do nothing; its OK closes.
  rig.harness().key(ui::Key::Escape);
  // Key and click each get a frame of their own, so each is shown to leave the dialog open.
  rig.frame();
  rig.harness().click_at({5.0F, 5.0F});
  rig.frame();
  EXPECT_TRUE(rig.state.final_mission_result.has_value());
  ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Fine"));
  EXPECT_FALSE(rig.state.final_mission_result.has_value());
}

}  // namespace
}  // namespace zk::mission_original_page
