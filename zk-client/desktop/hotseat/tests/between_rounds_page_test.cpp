// The between-rounds page on its own: the controller icon frames, the centring, the roster's
// victories, icons, selection and accessible list, the request procedure of its two commands, the
// focus request, the footer's choice of text and the high-contrast selection.
#include "zk/hotseat/between_rounds_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "comfort_record.h"
#include "zk/app/round_series.h"
#include "zk/match_results/results_page_context.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

namespace rc = results_controls;
using ui::Role;

// The round that the control state, the cue and the selection belong to. The selection test uses
// {7, 71} as a different round of the same first key.
constexpr rc::RoundKey kOwner{7, 70};

// Holds everything the page reads and writes, and draws it through the harness. The harness
// callback captures this and view.series points at the member series, so an instance must stay
// where it was built. Tests change the members between frames and then read the tree, the shapes
// or the recorded actions.
struct BetweenRoundsPage {
  app::RoundSeries series;
  BetweenRoundsView view;
  BetweenRoundsNotice notice;
  // The control state lives on from frame to frame, unlike the action, so a request made in one
  // frame still affects the next.
  rc::ResultsControlState control = rc::fresh_results_control(kOwner);
  rc::ContinuationRequest action;
  std::optional<match_results::FrontendResources> resources;
  std::vector<rc::ContinuationRequest> actions;
  // Declared last, so the members that draw uses are already constructed when the harness is.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, {1000.0F, 800.0F}};

  BetweenRoundsPage() {
    series.rule = app::SeriesRule::FirstToTarget;
    // With a target of 3 and tallies of 2 and 1, neither team has won the series yet.
    series.target = 3;
    series.tallies = {{app::TeamId{11}, 2}, {app::TeamId{12}, 1}};
    view.team_rows = {{"Red Rovers", 11}, {"Blue Moons", 12}};
    view.series = &series;
    view.cue_owner = kOwner;
  }

  void draw(ui::Ui& ui) {
    // A fresh action for each draw means a request shows up only in the draw that raised it. Since
    // every draw appends one, actions.back() belongs to the latest.
    action = rc::ContinuationRequest{};
    between_rounds_page(
        ui, {kBetweenRoundsPageSize, resources ? &*resources : nullptr, control, action, view, notice});
    actions.push_back(action);
  }

  const ui::AccessNode* row(std::string_view name) const {
    return harness.find_node(Role::RadioButton, name);
  }
  const ui::AccessNode* button(std::string_view name) const { return harness.find_node(Role::Button, name); }
  // The first node with this label is returned, whatever its role. The pointer leads into the
  // harness's tree, so look the node up again after another frame.
  const ui::AccessNode* labelled(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return &node;
    return nullptr;
  }
  std::optional<ui::WidgetId> id_of(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return id;
    return std::nullopt;
  }
  // Clicks the centre of the node, with the bounds read as left, top, right, bottom. A frame must
  // have been drawn first, or there is no node to find. A failed assertion leaves only this
  // helper, not the test that called it.
  void click(std::string_view label) {
    const ui::AccessNode* node = labelled(label);
    ASSERT_NE(node, nullptr) << label;
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  }
  // Finds a text by its exact, whole content among the painted shapes and gives its position. It
  // works for headings and names alike, without going through the accessible tree.
  std::optional<ui::Vec2> text_at(std::string_view text) const {
    for (const ui::ClippedShape& s : harness.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return t->pos;
    }
    return std::nullopt;
  }
  // The colour compared is the shape's fallback colour.
  std::optional<ui::Color32> text_colour(std::string_view text) const {
    for (const ui::ClippedShape& s : harness.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return t->fallback_color;
    }
    return std::nullopt;
  }
  // Counts painted rectangles of one colour that are exactly 17 points high, the height the tests
  // expect of a selected row's fill. Fills of the same colour with another height, such as a
  // button's, are left out.
  std::size_t fills(ui::Color32 colour) const {
    std::size_t count = 0;
    for (const ui::ClippedShape& s : harness.output().shapes) {
      if (const auto* r = std::get_if<ui::RectShape>(&s.shape.value))
        if (r->fill == colour && r->rect.height() == 17.0F) ++count;
    }
    return count;
  }
  // The footer's id is derived from the page region, so the page must have been drawn: page_region
  // dereferences its lookup unchecked. The node's value is preferred over its label, and a missing
  // node gives a marker text that is easy to see in a failed comparison.
  std::string footer() const {
    const ui::AccessNode* node = harness.node(ui::widget_id_with_key(page_region(), kBetweenRoundsStatusKey));
    if (node == nullptr) return "<no footer>";
    return node->value.value_or(node->label.value_or(""));
  }
  // The page's region: the footer's key sits under it.
  ui::WidgetId page_region() const { return *id_of("Between-round page"); }
  // A plain red strip of 160 by 16 pixels. The pixel list has to hold 160 times 16, or 2560,
  // entries to match the size.
  ui::TextureHandle strip() {
    ui::ColorImage image;
    image.size = {160, 16};
    image.source_size = {160.0F, 16.0F};
    image.pixels.assign(160U * 16U, ui::Color32::rgba(200, 0, 0, 255));
    return ui::load_ui_texture(harness.context(), "strip", std::move(image), {});
  }
};

TEST(BetweenRoundsPage, ControllerWordsPickTheirIconFrames) {
  // The pairs sit on both sides of each border: 0 has a frame of its own, 1 to 33 give frame 1, 34
  // to 66 frame 2 and 67 to 100 frame 3. A negative word has no icon.
  const std::vector<std::pair<std::int32_t, std::optional<std::uint8_t>>> cases{
      {0, 0}, {1, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {100, 3}, {-1, std::nullopt}};
  for (const auto& [word, frame] : cases) EXPECT_EQ(controller_icon_frame(word), frame) << word;
}

TEST(BetweenRoundsPage, ThePageIsCentredWithItsOriginRoundedDown) {
  // With a page 636 points wide, a width of 1001 leaves 365, and half of that is 182.5, which
  // rounds down to 182. An area of the page's own height leaves an offset of 0.
  EXPECT_EQ(between_rounds_origin(ui::Rect{{0.0F, 0.0F}, {1001.0F, 431.0F}}).x, 182.0F);
  EXPECT_EQ(between_rounds_origin(ui::Rect{{0.0F, 0.0F}, {636.0F, 432.0F}}).y, 0.0F);
}

TEST(BetweenRoundsPage, RosterRowsShowTheStandingsAndAMissingTeamIsUnavailable) {
  BetweenRoundsPage p;
  // Team 13 has no tally in the series, which is a different case from a tally of zero: its row
  // stays in the list but its victories read as unavailable.
  p.view.team_rows.push_back({"Green Gulls", 13});
  (void)p.harness.frame();
  EXPECT_EQ(p.row("Red Rovers")->value, "Round victories: 2");
  EXPECT_EQ(p.row("Blue Moons")->value, "Round victories: 1");
  EXPECT_EQ(p.row("Green Gulls")->value, "Round victories: Unavailable");
  const ui::AccessNode* list = p.harness.find_node(Role::ListBox, "Between-round teams");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->children.size(), 3U);
  EXPECT_EQ(p.labelled("Next round landscape preview unavailable") != nullptr, true);
}

TEST(BetweenRoundsPage, ASeriesWithoutScoringShowsUnavailableOnEveryRow) {
  BetweenRoundsPage p;
  // The tallies of 2 and 1 are still there, so this shows that the rule alone decides whether they
  // are displayed.
  p.series.rule = app::SeriesRule::NotSettled;
  (void)p.harness.frame();
  EXPECT_EQ(p.row("Red Rovers")->value, "Round victories: Unavailable");
  EXPECT_EQ(p.row("Blue Moons")->value, "Round victories: Unavailable");
  // A missing series has to be drawn without a crash and with the same wording.
  p.view.series = nullptr;
  (void)p.harness.frame();
  EXPECT_EQ(p.row("Red Rovers")->value, "Round victories: Unavailable");
}

TEST(BetweenRoundsPage, AnEmptyRosterGivesOnlyTheHeadingAndAnEmptyList) {
  BetweenRoundsPage p;
  // With no rows the list node must still exist, so a screen reader finds an empty list instead of
  // none.
  p.view.team_rows.clear();
  (void)p.harness.frame();
  const ui::AccessNode* list = p.harness.find_node(Role::ListBox, "Between-round teams");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->children.empty());
  EXPECT_TRUE(p.text_at("Team").has_value());
  EXPECT_TRUE(p.text_at("Victories").has_value());
}

TEST(BetweenRoundsPage, NamesStartAfterTheIconOrAtThreePointsWithout) {
  BetweenRoundsPage p;
  p.resources.emplace();
  p.resources->bitmaps.emplace(std::uint16_t{244}, p.strip());
  // Team 11's word of 50 falls into 34 to 66 and gets an icon, while team 12's -4 gets none even
  // though the bitmap is loaded. Both cases thus appear in one frame.
  p.view.controller_slots[0] = ControllerSlot{11, 50};
  p.view.controller_slots[1] = ControllerSlot{12, -4};
  (void)p.harness.frame();
  const auto red = p.text_at("Red Rovers");
  const auto blue = p.text_at("Blue Moons");
  ASSERT_TRUE(red && blue);
  // The icon moves the name 32 points to the right. As the plain name starts 3 points into its
  // row, the one with an icon starts at 35.
  EXPECT_EQ(red->x - blue->x, 32.0F);
  const ui::AccessNode* row = p.row("Blue Moons");
  ASSERT_TRUE(row->bounds.has_value());
  EXPECT_EQ(blue->x, static_cast<float>((*row->bounds)[0]) + 3.0F);
}

TEST(BetweenRoundsPage, AClickSelectsARowWithoutAnActionAndTheSelectionStays) {
  BetweenRoundsPage p;
  (void)p.harness.frame();
  p.click("Blue Moons");
  (void)p.harness.frame();
  // Selecting a row changes only the stored selection and asks nothing of the caller.
  EXPECT_EQ(p.actions.back().kind, rc::kNoRequest);
  // The selection is kept in the ui context under the round's key and holds the team id, 12, not
  // the row's index.
  EXPECT_EQ(between_rounds_selection(p.harness.context(), kOwner), 12U);
  (void)p.harness.frame();
  EXPECT_EQ(p.row("Blue Moons")->selected, true);
  EXPECT_EQ(p.row("Red Rovers")->selected, false);
  // Exactly one fill shows that the old row was not left highlighted as well.
  EXPECT_EQ(p.fills(ui::Color32::rgba(48, 150, 250, 255)), 1U);
  EXPECT_EQ(p.text_colour("Blue Moons"), ui::Color32::rgba(255, 255, 255, 255));
  EXPECT_FALSE(between_rounds_selection(p.harness.context(), {7, 71}).has_value()) << "another round";
}

TEST(BetweenRoundsPage, HighContrastFillsTheSelectedRowDarkBlueWithYellowText) {
  BetweenRoundsPage p;
  presentation::ComfortChoice comfort;
  comfort.high_contrast = 1;
  // The comfort record and the selection are both put into the context before the first frame, so
  // the high-contrast colours are tested without a click.
  frontend_controls::testing::store_comfort_record(p.harness.context(), comfort);
  store_between_rounds_selection(p.harness.context(), kOwner, 11);
  (void)p.harness.frame();
  EXPECT_EQ(p.fills(ui::Color32::rgba(0, 64, 160, 255)), 1U);
  EXPECT_EQ(p.text_colour("Red Rovers"), ui::Color32::rgba(255, 221, 0, 255));
  // The unselected row keeps black text, so the yellow belongs to the selection and not to the
  // high-contrast setting as a whole.
  EXPECT_EQ(p.text_colour("Blue Moons"), ui::Color32::rgba(0, 0, 0, 255));
}

TEST(BetweenRoundsPage, BackToSetupFinishesTheRequestAndDisablesTheStartForTheFrame) {
  BetweenRoundsPage p;
  (void)p.harness.frame();
  p.click("Back to setup");
  (void)p.harness.frame();
  EXPECT_EQ(p.actions.back().kind, rc::kLeaveResults);
  // The request names its round, so the receiver can tell which results it belongs to.
  EXPECT_EQ(p.actions.back().round, kOwner);
  // Leaving ends the phase at once, whereas a request for the next round stays pending.
  EXPECT_TRUE(std::holds_alternative<rc::phases::Completed>(p.control.phase));
  EXPECT_TRUE(p.button("Start next round")->disabled);
  // A finished request takes no more requests.
  p.click("Back to setup");
  (void)p.harness.frame();
  // The second click raised nothing. Because draw clears the action each time, this is not the
  // first click's request seen again.
  EXPECT_EQ(p.actions.back().kind, rc::kNoRequest);
}

TEST(BetweenRoundsPage, StartNextRoundAsksForTheRoundAndRaisesItsCue) {
  BetweenRoundsPage p;
  (void)p.harness.frame();
  p.click("Start next round");
  (void)p.harness.frame();
  EXPECT_EQ(p.actions.back().kind, rc::kNextRound);
  // The phase stays pending after the click; the page itself does not finish the request.
  EXPECT_TRUE(std::holds_alternative<rc::phases::NextRoundPending>(p.control.phase));
  // The guard is taken after the last frame, and the cue is read directly from the widget memory
  // where the page left it under a fixed key.
  const ui::WidgetMemoryGuard guard(p.harness.context());
  const std::optional<ControlCue> cue =
      guard.memory().take_value<ControlCue>(ui::widget_id_from_key(kControlCueKey));
  ASSERT_TRUE(cue.has_value());
  // The owner comes from view.cue_owner, set in the fixture's constructor, so a cue can be matched
  // to its round.
  EXPECT_EQ(cue->owner, kOwner);
  EXPECT_EQ(cue->sound, kStartNextRoundSound);
}

TEST(BetweenRoundsPage, APendingRequestDisablesTheCommands) {
  BetweenRoundsPage p;
  // The phase is set by hand, so the test covers the disabled state without depending on a click.
  // All three commands are checked, since any of them could interfere with the pending request.
  p.control.phase = rc::phases::NextRoundPending{};
  p.notice = {std::string("The next round is being prepared."), false};
  (void)p.harness.frame();
  EXPECT_TRUE(p.button("Start next round")->disabled);
  EXPECT_TRUE(p.button("Back to setup")->disabled);
  EXPECT_TRUE(p.button("Statistics and rematch options")->disabled);
  EXPECT_EQ(p.footer(), "The next round is being prepared.");
}

TEST(BetweenRoundsPage, TheFocusRequestWaitsForTheContinueFlag) {
  BetweenRoundsPage p;
  // The target is named after the rematch button, but on this page the request ends up on the
  // start button.
  p.control.focus_target = rc::kFocusRematchSameSeed;
  // The false flag in the notice holds the request back. Two frames pass and the target must
  // survive both, or the focus would be lost by the time the round may continue.
  p.notice = {std::string("Finish the current resource operation before preparing another round."), false};
  (void)p.harness.frame();
  (void)p.harness.frame();
  EXPECT_EQ(p.control.focus_target, rc::kFocusRematchSameSeed);
  EXPECT_NE(p.harness.tree().focus, *p.harness.find_node_id(Role::Button, "Start next round"));
  // An empty notice lifts the hold. The request is then used up, with the target back at none, so
  // the focus is not pulled to the button again in later frames.
  p.notice = {};
  (void)p.harness.frame();
  (void)p.harness.frame();
  EXPECT_EQ(p.control.focus_target, rc::kFocusNone);
  EXPECT_EQ(p.harness.tree().focus, *p.harness.find_node_id(Role::Button, "Start next round"));
}

TEST(BetweenRoundsPage, StatisticsAndRematchOptionsLeavesThePage) {
  BetweenRoundsPage p;
  (void)p.harness.frame();
  p.click("Statistics and rematch options");
  (void)p.harness.frame();
  // The page is left through the control state alone: roster_requested goes to 0 and no
  // continuation request is raised, so the caller sees nothing to carry out.
  EXPECT_EQ(p.control.roster_requested, 0);
  EXPECT_EQ(p.control.focus_target, rc::kFocusNone);
  EXPECT_EQ(p.actions.back().kind, rc::kNoRequest);
}

TEST(BetweenRoundsPage, TheFooterChoosesItsText) {
  // One row of the choice table: the inputs that compete for the footer and the text that must
  // win. An absent notice and an empty one are different inputs, hence the optional.
  struct Case {
    rc::ResultsControlPhase phase;
    std::optional<std::string> notice;
    std::string status;
    std::optional<std::string> string267;
    std::string expected;
  };
  const std::string kDefault(kBetweenRoundsDefaultFooter);
  // A failed phase wins over the notice, and the notice over the status. The winner is chosen
  // before it is checked for being empty, so an empty failure text with "Notice." present gives
  // the default, not the notice. String 267 replaces the built-in default when it is present and
  // not empty, which is why the last case still ends at the built-in text.
  const std::vector<Case> cases{
      {rc::phases::NextRoundFailed{"No round."}, std::string("Notice."), "Status.", std::nullopt,
       "No round."},
      {rc::phases::NextRoundFailed{""}, std::string("Notice."), "Status.", std::nullopt, kDefault},
      {rc::phases::RematchFailed{""}, std::string("Notice."), "Status.", std::string("From 267."),
       "From 267."},
      {rc::phases::Idle{}, std::string("Notice."), "Status.", std::nullopt, "Notice."},
      {rc::phases::Idle{}, std::string(""), "Status.", std::nullopt, kDefault},
      {rc::phases::Idle{}, std::nullopt, "Status.", std::nullopt, "Status."},
      {rc::phases::Idle{}, std::nullopt, "", std::string("From 267."), "From 267."},
      {rc::phases::Idle{}, std::nullopt, "", std::string(""), kDefault},
  };
  for (const Case& c : cases) {
    // Each case gets a new page, so no phase, notice or widget memory carries over from the case
    // before.
    BetweenRoundsPage p;
    p.control.phase = c.phase;
    p.notice.sentence = c.notice;
    p.view.status_text = c.status;
    // Without a string 267 the resources stay unset and the page is drawn with a null pointer, so
    // those cases also cover running without front-end data.
    if (c.string267) {
      p.resources.emplace();
      p.resources->strings.base[267] = *c.string267;
    }
    (void)p.harness.frame();
    (void)p.harness.frame();
    EXPECT_EQ(p.footer(), c.expected) << c.expected;
  }
}

TEST(BetweenRoundsPage, FrontEndStringsReplaceTheBuiltInTexts) {
  BetweenRoundsPage p;
  p.resources.emplace();
  // String 100 is the page title, 150 and 296 are the two column headings and 267 is the start
  // button's description.
  p.resources->strings.base = {
      {100, "Zwischen den Runden"}, {150, "Mannschaft"}, {296, "Siege"}, {267, "Los."}};
  (void)p.harness.frame();
  EXPECT_TRUE(p.text_at("Zwischen den Runden").has_value());
  EXPECT_TRUE(p.text_at("Mannschaft").has_value());
  EXPECT_TRUE(p.text_at("Siege").has_value());
  // The button is still found by its built-in name: string 267 changes only the description, so
  // lookups by name keep working under other languages.
  EXPECT_EQ(p.button("Start next round")->description, "Los.");
}

}  // namespace
}  // namespace zk::hotseat
