// The in-match menu record: one record per context, owned by one match, and the open and close
// operation that drops what belonged to the open menu.
#include "zk/match_normal/match_menu_record.h"

#include <gtest/gtest.h>

#include "zk/ui/context.h"

namespace zk::match_normal {
namespace {

// Checks the menu record by storing a filled one and reading it back, with a new context in each
// test so that nothing carries over. The filled record sets the fields that opening and closing
// reset as well as some they must keep, so comparing whole records catches a field wrongly kept
// and one wrongly dropped.
MatchMenuRecord busy_record(std::uint64_t match) {
  MatchMenuRecord record = default_match_menu_record(match);
  record.open = 1;
  record.confirm_kind = kMenuChoiceDraw;
  record.pending_cue_present = 1;
  record.pending_cue_sound = kMenuButtonClickSound;
  record.cursor_layer_order = 2;
  record.return_focus_present = 1;
  record.return_focus = ui::WidgetId{77};
  return record;
}

TEST(MatchMenuRecord, AnEmptyMemoryReadsAsTheDefaultOfTheMatch) {
  const ui::UiContext context;
  const MatchMenuRecord record = match_menu_state(context, 9);
  EXPECT_EQ(record, default_match_menu_record(9));
  EXPECT_EQ(record.open, 0);
  EXPECT_EQ(record.confirm_kind, kMenuChoiceNone);
  EXPECT_EQ(record.refocus_choice, kMenuChoiceNone);
  EXPECT_EQ(record.cursor_layer_order, kNoCursorLayer);
  EXPECT_EQ(record.window_rect_present, 0u);
}

TEST(MatchMenuRecord, ARecordOfAnotherMatchReadsAsTheDefaultWithTheAskedOwner) {
  const ui::UiContext context;
  store_match_menu_record(context, busy_record(4));
  EXPECT_EQ(match_menu_state(context, 4), busy_record(4));
  // Match 4's record still fills the slot here; the read for match 5 must pass over it and leave
  // it in place.
  const MatchMenuRecord other = match_menu_state(context, 5);
  EXPECT_EQ(other.open, 0);
  EXPECT_EQ(other.confirm_kind, kMenuChoiceNone);
  EXPECT_EQ(other.cursor_layer_order, kNoCursorLayer);
  EXPECT_EQ(other.owner_match, 5u);
  // The next write of the new match replaces the old record.
  set_match_menu_open(context, 5, true);
  // The slot now names match 5 as its owner, so match 4 gets a default with open 0, although its
  // own record had been stored with open 1.
  EXPECT_EQ(match_menu_state(context, 4).open, 0);
  EXPECT_EQ(match_menu_state(context, 5).open, 1);
}

TEST(MatchMenuRecord, ClosingDropsTheConfirmationTheClickSoundAndThePointerSprite) {
  const ui::UiContext context;
  store_match_menu_record(context, busy_record(3));
  set_match_menu_open(context, 3, false);
  // Starting from the full record and resetting four fields states the other half of the rule too:
  // the owner, the cue's sound number and the return focus must survive a close.
  MatchMenuRecord expected = busy_record(3);
  expected.open = 0;
  expected.confirm_kind = kMenuChoiceNone;
  expected.pending_cue_present = 0;
  expected.cursor_layer_order = kNoCursorLayer;
  EXPECT_EQ(match_menu_state(context, 3), expected);
}

}  // namespace
}  // namespace zk::match_normal
