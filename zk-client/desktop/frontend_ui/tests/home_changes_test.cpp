// The home page's record as each of its changes leaves it, and the changes of one frame applied in
// their order.
#include "zk/frontend_ui/home_changes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/ui/widget_id.h"

namespace zk::frontend_ui {
namespace {

// The record keeps entries as bytes, so the expected focus requests are written as bytes too.
constexpr auto kHelp = static_cast<std::uint8_t>(HomeAction::Help);
constexpr auto kCredits = static_cast<std::uint8_t>(HomeAction::Credits);

// A record with every field away from its default, so that a change shows what it leaves alone.
HomePageState busy_record() {
  HomePageState state;
  state.exit.frontend_overlay = 4;
  state.exit.exit_close_deadline = 7.0;
  state.exit.exit_saved_focus = ui::widget_id_from_key("saved-exit-focus");
  state.exit.home_focus_request = 6;
  state.home_last_item = 2;
  state.home_return_destination = 1;
  state.play_from_home = true;
  state.help_requested = true;
  state.help_open = true;
  state.help_saved_focus = ui::widget_id_from_key("saved-help-focus");
  state.about_document_open = true;
  return state;
}

// One change and its effect. The effect is written as an edit of the busy record, so a field it
// does not mention is expected to stay as it was.
struct ChangeCase {
  const char* name;
  HomeChange change;
  // What the change makes of the busy record.
  std::function<void(HomePageState&)> expected;
};

// Compares field by field. A field added to HomePageState must be added here and given a value in
// busy_record(), or a change that wrongly touches it would go unnoticed.
bool same(const HomePageState& a, const HomePageState& b) {
  return a.exit.frontend_overlay == b.exit.frontend_overlay &&
         a.exit.exit_close_deadline == b.exit.exit_close_deadline &&
         a.exit.exit_saved_focus == b.exit.exit_saved_focus &&
         a.exit.home_focus_request == b.exit.home_focus_request && a.home_last_item == b.home_last_item &&
         a.home_return_destination == b.home_return_destination && a.play_from_home == b.play_from_home &&
         a.help_requested == b.help_requested && a.help_open == b.help_open &&
         a.help_saved_focus == b.help_saved_focus && a.about_document_open == b.about_document_open;
}

TEST(HomeChanges, EachChangeSetsItsFieldsAndLeavesTheRestOfTheRecord) {
  const ui::WidgetId focus = ui::widget_id_from_key("focus-to-keep");
  const std::vector<ChangeCase> cases{
      {"take the focus request",
       {.kind = HomeChangeKind::TakeFocusRequest},
       [](HomePageState& s) {
         // Both sources of a focus request are cleared together, the explicit entry and the
         // destination just left. The last item stays.
         s.exit.home_focus_request = kNoHomeFocusRequest;
         s.home_return_destination = kNoHomeDestination;
       }},
      {"choose Multiplayer",
       {.kind = HomeChangeKind::ChooseEntry, .item = 1},
       [](HomePageState& s) {
         // Multiplayer leads away from Play, so play_from_home is forgotten. The next case, a
         // quick game, leaves it set.
         s.home_last_item = 1;
         s.play_from_home = false;
       }},
      {"choose Quick 2 Player",
       {.kind = HomeChangeKind::ChooseEntry, .item = 5},
       [](HomePageState& s) { s.home_last_item = 5; }},
      {"open the credits",
       {.kind = HomeChangeKind::OpenCredits},
       [](HomePageState& s) { s.about_document_open = true; }},
      {"ask for help",
       {.kind = HomeChangeKind::RequestHelp, .focus = focus},
       [focus](HomePageState& s) {
         // Asking for help does not open it; the focus is saved at this point, and ShowHelp later
         // turns the request into the open window.
         s.help_requested = true;
         s.help_saved_focus = focus;
       }},
      {"show help",
       {.kind = HomeChangeKind::ShowHelp},
       [](HomePageState& s) {
         s.help_requested = false;
         s.help_open = true;
       }},
      {"back to help",
       {.kind = HomeChangeKind::ReturnToHelp},
       [](HomePageState& s) {
         s.help_open = true;
         s.exit.home_focus_request = kNoHomeItem;
       }},
      {"help to the credits",
       {.kind = HomeChangeKind::HelpToCredits},
       [](HomePageState& s) {
         // Help gives way to the credits but keeps its saved focus; only CloseHelp drops that.
         s.help_open = false;
         s.about_document_open = true;
       }},
      {"close help",
       {.kind = HomeChangeKind::CloseHelp},
       [](HomePageState& s) {
         // Closing names the Help entry for the focus, so the widget saved when help was requested
         // is no longer needed.
         s.help_open = false;
         s.exit.home_focus_request = kHelp;
         s.help_saved_focus.reset();
       }},
      {"close the credits",
       {.kind = HomeChangeKind::CloseCredits},
       [](HomePageState& s) {
         s.about_document_open = false;
         s.exit.home_focus_request = kCredits;
       }},
      {"close an information window",
       {.kind = HomeChangeKind::CloseInformation, .item = 4},
       [](HomePageState& s) {
         // The entry to focus comes with the change, because the same kind of change serves more
         // than one window.
         s.exit.frontend_overlay = kNoFrontendOverlay;
         s.exit.home_focus_request = 4;
       }},
      {"open the exit confirmation",
       {.kind = HomeChangeKind::OpenExitConfirmation, .focus = focus},
       [focus](HomePageState& s) {
         // The busy record shows another overlay, 4, so this is a first opening: the saved focus
         // is replaced and an old deadline is removed. With the confirmation already open both
         // would stay, as a test below shows.
         s.exit.frontend_overlay = kExitConfirmationOverlay;
         s.exit.exit_saved_focus = focus;
         s.exit.exit_close_deadline.reset();
       }},
      {"accept the exit",
       {.kind = HomeChangeKind::AcceptExit, .time = 3.5},
       [](HomePageState& s) { s.exit.exit_close_deadline = 3.5; }},
      {"refuse the exit on the home page",
       {.kind = HomeChangeKind::RefuseExit, .item = kHomeExitEntry},
       [](HomePageState& s) {
         // The item in the change makes the difference from the next case, where no item is given
         // and the old focus request of 6 must survive.
         s.exit.frontend_overlay = kNoFrontendOverlay;
         s.exit.home_focus_request = kHomeExitEntry;
         s.exit.exit_saved_focus.reset();
       }},
      {"refuse the exit elsewhere",
       {.kind = HomeChangeKind::RefuseExit},
       [](HomePageState& s) {
         s.exit.frontend_overlay = kNoFrontendOverlay;
         s.exit.exit_saved_focus.reset();
       }},
      {"end the exit",
       {.kind = HomeChangeKind::EndExit},
       [](HomePageState& s) {
         // Ending differs from refusing: the deadline goes too, and no entry is requested for the
         // focus.
         s.exit.frontend_overlay = kNoFrontendOverlay;
         s.exit.exit_close_deadline.reset();
         s.exit.exit_saved_focus.reset();
       }},
  };
  for (const ChangeCase& c : cases) {
    // Each case starts from a fresh record, so the cases do not depend on their order.
    HomePageState state = busy_record();
    apply_home_change(state, c.change);
    HomePageState expected = busy_record();
    c.expected(expected);
    EXPECT_TRUE(same(state, expected)) << c.name;
  }
}

TEST(HomeChanges, AnOpenExitConfirmationKeepsItsFocusAndDeadline) {
  HomePageState state;
  const ui::WidgetId first = ui::widget_id_from_key("first-focus");
  // The second opening finds the confirmation already open and must change nothing. Taking its
  // focus would lose the widget to return to, and clearing the deadline would undo an exit already
  // accepted.
  apply_home_changes(state, {{.kind = HomeChangeKind::OpenExitConfirmation, .focus = first},
                             {.kind = HomeChangeKind::AcceptExit, .time = 1.25},
                             {.kind = HomeChangeKind::OpenExitConfirmation,
                              .focus = ui::widget_id_from_key("second-focus")}});
  EXPECT_EQ(state.exit.frontend_overlay, kExitConfirmationOverlay);
  EXPECT_EQ(state.exit.exit_saved_focus, first);
  EXPECT_EQ(state.exit.exit_close_deadline, 1.25);
}

TEST(HomeChanges, ChoosingPlayThenADestinationForgetsPlayInTheirOrder) {
  HomePageState state;
  apply_home_changes(state, {{.kind = HomeChangeKind::ChooseEntry, .item = 0}});
  EXPECT_TRUE(state.play_from_home);
  // Two choices in one batch, applied first to last: entry 8 comes first, and entry 0 then has the
  // last word on both fields.
  apply_home_changes(state, {{.kind = HomeChangeKind::ChooseEntry, .item = 8},
                             {.kind = HomeChangeKind::ChooseEntry, .item = 0}});
  EXPECT_TRUE(state.play_from_home) << "the later choice wins";
  EXPECT_EQ(state.home_last_item, 0);
  // The same entry 0 placed first loses to entry 2, so the result depends on the order and not on
  // which entries are in the batch.
  apply_home_changes(state, {{.kind = HomeChangeKind::ChooseEntry, .item = 0},
                             {.kind = HomeChangeKind::ChooseEntry, .item = 2}});
  EXPECT_FALSE(state.play_from_home);
  EXPECT_EQ(state.home_last_item, 2);
}

}  // namespace
}  // namespace zk::frontend_ui
