// The samples list through the UI test kit: its rows' names, descriptions and selection in the
// accessibility tree, the guidance without a bank, picks by click and by the keys, double clicks by
// their row and their time, the list taking no input while busy, and its scrolling when the rows do
// not fit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/bank_frontend/bank_samples_list.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

struct List {
  std::vector<BankSampleRow> rows{
      {.label = "Alas", .size = 2'048, .phrase_index = 1, .user_sound = false},
      {.label = "Fire", .size = std::nullopt, .phrase_index = 2, .user_sound = false},
      {.label = "Yes", .size = 1'537, .phrase_index = 0, .user_sound = true}};
  bool bank_selected = true;
  std::uint64_t selected = 2;
  bool busy = false;
  float height = 200.0F;
  BankSamplesListOutput last;
  std::vector<std::uint64_t> picks;
  int activations = 0;
  dialog_geometry::DialogGeometry geometry;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  geometry.tab_stops.clear();
                                  last = bank_samples_list(
                                      geometry, ui,
                                      {.rect = ui::Rect{{20.0F, 20.0F}, {260.0F, 20.0F + height}},
                                       .rows = rows,
                                       .bank_selected = bank_selected,
                                       .selected_phrase = selected,
                                       .busy = busy,
                                       .high_contrast = false});
                                  if (last.picked) picks.push_back(*last.picked);
                                  if (last.activated) ++activations;
                                },
                                ui::Vec2{400.0F, 300.0F}};
  [[nodiscard]] const ui::AccessNode* row(std::string_view name) const {
    return harness.find_node(Role::ListBoxOption, name);
  }
  void click(std::string_view name) {
    const ui::AccessNode* node = row(name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    (void)harness.frame();
  }
};

TEST(BankSamplesList, RowsCarryTheirNamesDescriptionsAndTheSelection) {
  List l;
  l.harness.frames(2);
  ASSERT_EQ(l.last.rows.size(), 3U);
  const ui::AccessNode* fire = l.row("Fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->description.value_or(""), "Default sound, file unavailable");
  const ui::AccessNode* yes = l.row("Yes");
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->description.value_or(""), "User sound, 2k");
  // Phrase 2 is the selected one; rows keep their phrase's place in the set, sorted by name.
  EXPECT_EQ(fire->selected, std::optional<bool>(true));
  EXPECT_EQ(yes->selected, std::optional<bool>(false));
  EXPECT_EQ(yes->position_in_set, std::optional<std::uint64_t>(3));
  EXPECT_NE(l.harness.find_node(Role::ListBox, kBankSamplesLabel), nullptr);
  // The rows take the list's place in the dialog's tab order.
  ASSERT_FALSE(l.geometry.tab_stops.empty());
  EXPECT_EQ(l.geometry.tab_stops.front().control_id, kBankSamplesControl);
}

TEST(BankSamplesList, WithoutABankOnlyTheGuidanceShows) {
  List l;
  l.bank_selected = false;
  l.harness.frames(2);
  EXPECT_TRUE(l.last.rows.empty());
  EXPECT_EQ(l.row("Alas"), nullptr);
  EXPECT_NE(l.harness.find_node(Role::Label, kNoBankSamplesGuidance), nullptr);
}

TEST(BankSamplesList, TwoClicksOnOneRowWithinHalfASecondActivateOnceAndOtherRowsOrLaterClicksDoNot) {
  List l;
  l.harness.frames(2);
  l.click("Alas");
  EXPECT_EQ(l.picks.back(), 1U);
  EXPECT_EQ(l.activations, 0);
  l.harness.advance_time(0.4);
  l.click("Alas");
  EXPECT_EQ(l.activations, 1);
  // A third quick click starts a new pair.
  l.click("Alas");
  EXPECT_EQ(l.activations, 1);
  // The pair's second click 0.55 s later does not complete it.
  l.harness.advance_time(0.55);
  l.click("Alas");
  EXPECT_EQ(l.activations, 1);
  // Another row within the time does not either.
  l.click("Yes");
  EXPECT_EQ(l.activations, 1);
  EXPECT_EQ(l.picks.back(), 0U);
}

// The second click's frame comes one frame after the first, so the time between them is the
// frame's sixtieth of a second plus what the test adds.
TEST(BankSamplesList, HalfASecondBetweenTheClicksIsStillADoubleClickAndAHundredthMoreIsNot) {
  struct Case {
    double gap;
    bool activates;
  };
  for (const Case c : {Case{0.49, true}, Case{0.5, true}, Case{0.51, false}, Case{1.0, false}}) {
    SCOPED_TRACE(c.gap);
    List l;
    l.harness.frames(2);
    l.click("Alas");
    l.harness.advance_time(c.gap - 1.0 / 60.0);
    l.click("Alas");
    EXPECT_EQ(l.activations, c.activates ? 1 : 0);
    EXPECT_EQ(l.picks.back(), 1U);
  }
}

TEST(BankSamplesList, TheKeysMoveThePickAndWhileBusyNothingIsPicked) {
  List l;
  l.harness.frames(2);
  l.click("Alas");
  l.picks.clear();
  l.harness.key(ui::Key::ArrowDown);
  (void)l.harness.frame();
  ASSERT_FALSE(l.picks.empty());
  EXPECT_EQ(l.picks.back(), 2U) << "the row below Alas is Fire";
  l.busy = true;
  l.picks.clear();
  l.harness.frames(2);
  const ui::AccessNode* alas = l.row("Alas");
  ASSERT_NE(alas, nullptr);
  EXPECT_TRUE(alas->disabled);
  EXPECT_EQ(alas->description.value_or(""), "Alas") << "a disabled row reads its name";
  l.click("Alas");
  l.harness.key(ui::Key::ArrowDown);
  (void)l.harness.frame();
  EXPECT_TRUE(l.picks.empty());
}

TEST(BankSamplesList, RowsThatDoNotFitScrollWithTheWheelOverTheList) {
  List l;
  l.rows.clear();
  for (std::uint64_t i = 0; i < 40; ++i)
    l.rows.push_back(
        {.label = "Row " + std::to_string(100 + i), .size = 100, .phrase_index = i, .user_sound = false});
  l.height = 80.0F;
  l.harness.frames(2);
  ASSERT_EQ(l.last.rows.size(), 40U);
  const ui::AccessNode* first = l.row("Row 100");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->bounds.has_value());
  // The wheel over the list moves the rows up.
  const double top = (*first->bounds)[1];
  l.harness.move_to({100.0F, 50.0F});
  l.harness.wheel({0.0F, -40.0F});
  l.harness.frames(2);
  first = l.row("Row 100");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->bounds.has_value());
  EXPECT_LT((*first->bounds)[1], top);
}

}  // namespace
}  // namespace zk::bank_frontend
