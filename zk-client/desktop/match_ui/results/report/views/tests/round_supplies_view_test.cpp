// The round supplies view: nothing, an error or the section; its title by page and series; the
// settings lines; the weapon lines with their counts; and the open state kept across frames.
#include "zk/results_views/round_supplies_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "supply_preview_double.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views::round_supplies_view_test {
namespace {

using testing::SupplyPreviewDouble;

// Draws the supplies section from a SupplyPreviewDouble and lets tests look labels up by their
// exact text. A test fills the source's preview, runs a frame, clicks the title to open the
// section and runs another frame before it reads the lines. A line that was not drawn has no node,
// so a null lookup means that it is not shown. The harness callback refers to the View it was
// built in, so a View must stay where it was constructed.
struct View {
  View() {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // Skipping the call stands for leaving the page: the harness keeps running frames and
          // its context, but the section is not drawn.
          if (shown) round_supplies_view(ui, source);
        },
        ui::Vec2{800.0F, 4000.0F});
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  const ui::AccessNode* label(std::string_view name) const {
    return harness->find_node(ui::Role::Label, name);
  }
  // The click toggles the section, so a second call with the same title closes it again. The title
  // must be the one currently shown.
  bool open(std::string_view title) { return harness->click_node(ui::Role::Button, title); }
  SupplyPreviewDouble source;
  bool shown = true;
  // Declared last so that it is destroyed first, while the source and the flag its callback reads
  // still exist.
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

// Reds hold 127 and 128, the two sides of the limit for unlimited supplies. Only Blues hold 3, so
// a line ending in that count can be traced to them. Neither team has remaining counts, and the
// stockpiling, secret-weapon and next-round flags keep their defaults.
SupplyFigures two_teams() {
  SupplyFigures figures;
  figures.crate_chance = 10;
  figures.intelligent_crates = 50;
  figures.crate_health_difference = 25;
  TeamSupplyPreview reds;
  reds.name = "Reds";
  reds.key = 1;
  reds.prepared[0] = 127;
  reds.prepared[1] = 128;
  TeamSupplyPreview blues;
  blues.name = "Blues";
  blues.key = 2;
  blues.prepared[0] = 3;
  figures.teams = {reds, blues};
  return figures;
}

TEST(RoundSuppliesView, NothingToShowTakesNoSpace) {
  View v;
  v.harness->frame();
  // Drawing the view for one frame asks the source for its preview exactly once, even when there
  // is nothing to show.
  EXPECT_EQ(v.source.calls, 1);
  EXPECT_EQ(v.harness->find_node(ui::Role::Button, "Supplies for this setup"), nullptr);
}

TEST(RoundSuppliesView, APreviewErrorIsTheWholeView) {
  View v;
  v.source.preview = SupplyPreviewError{"The supply preview does not match the selected team slots."};
  v.harness->frame();
  EXPECT_NE(v.label("The supply preview does not match the selected team slots."), nullptr);
  EXPECT_EQ(v.harness->find_node(ui::Role::Button, "Supplies for this setup"), nullptr);
}

TEST(RoundSuppliesView, TheTitleFollowsThePageAndTheSeries) {
  // The first argument says whether this is the results page, the second whether another round
  // follows. Off the results page the second makes no difference.
  EXPECT_EQ(round_supplies_title(false, false), "Supplies for this setup");
  EXPECT_EQ(round_supplies_title(false, true), "Supplies for this setup");
  EXPECT_EQ(round_supplies_title(true, true), "Supplies for the next round");
  EXPECT_EQ(round_supplies_title(true, false), "Remaining round supplies");
  View v;
  v.source.preview = two_teams();
  v.harness->frame();
  const ui::AccessNode* header = v.harness->find_node(ui::Role::Button, "Supplies for this setup");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(v.label("Stockpiling: off"), nullptr) << "the section starts closed";
}

TEST(RoundSuppliesView, StockpilingOffAndTheCrateSettings) {
  View v;
  v.source.preview = two_teams();
  v.harness->frame();
  ASSERT_TRUE(v.open("Supplies for this setup"));
  // The lines are looked up after a further frame, once the section has been drawn in its open
  // state.
  v.harness->frame();
  EXPECT_NE(v.label("Stockpiling: off"), nullptr);
  EXPECT_NE(v.label("Each new round starts with the weapon scheme."), nullptr);
  EXPECT_NE(v.label("Crates follow the selected crate settings."), nullptr);
  // The three numbers are the 10, 50 and 25 set in two_teams, and the separator is a middle dot.
  EXPECT_NE(v.label("Crate chance: 10% \u00B7 Intelligent crates: 50% \u00B7 Health difference: 25"),
            nullptr);
  EXPECT_NE(v.label("Secret weapons: off"), nullptr);
  EXPECT_NE(v.label("Reds"), nullptr);
  EXPECT_NE(v.label("Blues"), nullptr);
}

TEST(RoundSuppliesView, StockpilingOnAddsTheSchemeToWhatRemains) {
  View v;
  SupplyFigures figures = two_teams();
  figures.stockpiling = true;
  figures.secret_weapons = true;
  // The figures are copied into the source only after both flags are set, since later changes to
  // the local variable would not reach the view.
  v.source.preview = figures;
  v.harness->frame();
  ASSERT_TRUE(v.open("Supplies for this setup"));
  v.harness->frame();
  EXPECT_NE(v.label("Stockpiling: on"), nullptr);
  EXPECT_NE(v.label("Next rounds add the weapon scheme to remaining supplies."), nullptr);
  EXPECT_NE(v.label("Secret weapons: on"), nullptr);
}

TEST(RoundSuppliesView, CountsFrom128AreUnlimited) {
  EXPECT_EQ(supply_count_text(127), "127");
  EXPECT_EQ(supply_count_text(128), "Unlimited");
  EXPECT_EQ(supply_count_text(255), "Unlimited");
  View v;
  v.source.preview = two_teams();
  v.harness->frame();
  ASSERT_TRUE(v.open("Supplies for this setup"));
  v.harness->frame();
  EXPECT_NE(v.label(std::string(supply_slot_name(0)) + ": 127"), nullptr);
  // Slot 1 of Reds holds 128, the first count shown as a word; slot 0 holds 127, the last one
  // shown as a number.
  EXPECT_NE(v.label(std::string(supply_slot_name(1)) + ": Unlimited"), nullptr);
  EXPECT_NE(v.label(std::string(supply_slot_name(0)) + ": 3"), nullptr);
}

TEST(RoundSuppliesView, WhileANextRoundFollowsARemainingCountShowsBesideThePreparedOne) {
  View v;
  SupplyFigures figures = two_teams();
  figures.next_round_follows = true;
  // The braces set every slot to zero, so slot 2 is the only one with something left.
  SupplyCounts remaining{};
  remaining[2] = 2;
  figures.teams[0].remaining = remaining;
  v.source.preview = figures;
  v.source.on_results_page = true;
  v.harness->frame();
  ASSERT_TRUE(v.open("Supplies for the next round"));
  v.harness->frame();
  // A slot is listed when either count is above zero: slot 2 has nothing prepared and slot 0
  // nothing remaining, yet both get a line.
  EXPECT_NE(v.label(std::string(supply_slot_name(2)) + ": remaining 2; prepared 0"), nullptr);
  EXPECT_NE(v.label(std::string(supply_slot_name(0)) + ": remaining 0; prepared 127"), nullptr);
  EXPECT_NE(v.label(std::string(supply_slot_name(0)) + ": 3"), nullptr) << "Blues have no remaining counts";
}

TEST(RoundSuppliesView, AfterADecidedSeriesOnlyWhatRemainedIsListed) {
  View v;
  // The next-round flag stays unset, which together with the results page selects the title for
  // remaining supplies and drops the prepared counts.
  SupplyFigures figures = two_teams();
  SupplyCounts remaining{};
  remaining[2] = 2;
  figures.teams[0].remaining = remaining;
  v.source.preview = figures;
  v.source.on_results_page = true;
  v.harness->frame();
  ASSERT_TRUE(v.open("Remaining round supplies"));
  v.harness->frame();
  EXPECT_NE(v.label(std::string(supply_slot_name(2)) + ": 2"), nullptr);
  EXPECT_NE(v.label(std::string(supply_slot_name(0)) + ": 0"), nullptr) << "a prepared-only slot reads 0";
  EXPECT_NE(v.label(std::string(supply_slot_name(1)) + ": 0"), nullptr);
  // A team without remaining counts keeps its name in the list but gets no count lines.
  EXPECT_NE(v.label("Blues"), nullptr);
  EXPECT_EQ(v.label(std::string(supply_slot_name(0)) + ": 3"), nullptr) << "Blues have nothing remaining";
}

TEST(RoundSuppliesView, TheOpenStateSurvivesLeavingAndReenteringThePage) {
  View v;
  v.source.preview = two_teams();
  v.harness->frame();
  ASSERT_TRUE(v.open("Supplies for this setup"));
  v.harness->frame();
  ASSERT_NE(v.label("Stockpiling: off"), nullptr);
  v.shown = false;
  // The section is not drawn for several frames, so its open state has to outlast frames in which
  // nothing refers to it.
  v.harness->frames(3);
  EXPECT_EQ(v.label("Stockpiling: off"), nullptr);
  v.shown = true;
  v.harness->frame();
  EXPECT_NE(v.label("Stockpiling: off"), nullptr);
  // Closing after the return shows that the restored section still responds to its title.
  ASSERT_TRUE(v.open("Supplies for this setup"));
  v.harness->frame();
  EXPECT_EQ(v.label("Stockpiling: off"), nullptr);
}

TEST(RoundSuppliesView, SlotNamesFollowTheWeaponList) {
  // Slot numbers count from 0 in weapon-list order, so a reordered list would put counts beside
  // the wrong names and fail here.
  EXPECT_EQ(supply_slot_name(0), "Bazooka");
  EXPECT_EQ(supply_slot_name(2), "Mortar");
  EXPECT_EQ(supply_slot_name(48), "");
}

}  // namespace
}  // namespace zk::results_views::round_supplies_view_test
