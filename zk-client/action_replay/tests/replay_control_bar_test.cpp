// The replay control bar, drawn headless and read through its accessibility nodes and its paint
// list: the buttons' labels, names, descriptions and enabled flags by replay state, each button's
// answer, the state line and the progress node, the placement and the columns as the area narrows,
// focus and hover, and the bar's own layer over the match.
#include "zk/action_replay/replay_control_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::action_replay {
namespace {

using ui::AccessNode;
using ui::Rect;
using ui::Role;
using ui::Vec2;
using ui::WidgetId;
using ui_testkit::UiHarness;

// The test layout advances 7 points per character at the default size 14, one line is 17.5 tall.
constexpr float kLine = 17.5F;
// 17.5 + 14 = 31.5 at the default font size. Smaller fonts reach a floor of 30, which
// ButtonHeightIsAtLeastThirty checks.
constexpr float kButtonHeight = kLine + 14.0F;
constexpr Vec2 kScreen{1000.0F, 600.0F};
// A Rect is given by its min and max corners, not by a corner and a size.
const Rect kWholeScreen{{0.0F, 0.0F}, kScreen};

// White marks enabled text, the progress fill and the frame of a button that is focused or under
// the pointer.
const ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
// Grey marks disabled text, the progress track and the frames of the bar and of buttons at rest.
const ui::Color32 kGrey = ui::Color32::rgba(157, 157, 157, 255);

// The ids are derived from the bar's key in the same way as the bar derives them, so a test can
// find a node, or aim an action at it, without the bar handing out any id. A change to the
// derivation in the bar must be repeated in these helpers.
WidgetId bar_id() {
  return ui::widget_id_from_key(kTransportBarKey);
}
// The index is the button's place in the bar, the same number as kPlayPauseButton to
// kReturnButton.
WidgetId button_id(std::size_t i) {
  return ui::widget_id_with_index(bar_id(), i);
}
WidgetId state_id() {
  return ui::widget_id_with_key(bar_id(), "state");
}
WidgetId progress_id() {
  return ui::widget_id_with_key(bar_id(), "progress");
}

// An open replay with the other flags left at their defaults, which the bar shows as playing at 1x
// speed. A test sets the flags it needs on the result.
ActionReplayState bar_playing(std::uint64_t progress = 40, std::uint64_t total = 100) {
  ActionReplayState state;
  state.replay_open = true;
  state.progress = progress;
  state.total = total;
  return state;
}

// The replay counts as open while it is being prepared, so the bar is drawn; `preparing` alone
// turns the playback buttons off.
ActionReplayState bar_preparing() {
  ActionReplayState state = bar_playing(0, 3'000);
  state.preparing = true;
  return state;
}

// A page that draws the bar into `area` each frame and keeps its latest answer.
struct BarPage {
  // A test changes these fields between frames, and the next frame draws from the new values.
  ActionReplayState state = bar_playing();
  std::string status;
  Rect area = kWholeScreen;
  // Overwritten by each frame, so it has to be read before another frame is drawn.
  TransportAction answer{};
  std::vector<TransportAction> answers{};
  // The lambda reads the page through `this`, so a page must stay where it was built: a copied or
  // moved one would still draw from the old object. The harness is declared last, so the members
  // the lambda uses exist before it does and are destroyed after it.
  UiHarness harness{[this](ui::Ui& ui) {
                      answer = replay_transport_bar(ui, area, state, status);
                      answers.push_back(answer);
                    },
                    kScreen};

  // A missing node fails the test but does not stop it, since EXPECT only records the failure. The
  // caller then gets an empty node instead of a null pointer to follow.
  const AccessNode& node(WidgetId id) const {
    const AccessNode* n = harness.node(id);
    EXPECT_NE(n, nullptr);
    // Static, because the function returns a reference that must stay valid after the call.
    static const AccessNode kNone{};
    return n != nullptr ? *n : kNone;
  }
  // Turns the node's four numbers, left, top, right and bottom, into a Rect. A node without bounds
  // gives a default Rect.
  Rect bounds(WidgetId id) const {
    const AccessNode& n = node(id);
    if (!n.bounds) return {};
    const auto& b = *n.bounds;
    return {{static_cast<float>(b[0]), static_cast<float>(b[1])},
            {static_cast<float>(b[2]), static_cast<float>(b[3])}};
  }
  // Clicks button i with the pointer and answers what that frame chose.
  TransportAction click(std::size_t i) {
    // The target comes from the nodes of the last frame, so a frame must have been drawn before
    // the first click.
    harness.click_at(bounds(button_id(i)).center());
    (void)harness.frame();
    return answer;
  }
  // The texts the frame painted, in paint order.
  std::vector<std::string> painted_texts() const {
    // Shapes are a variant; get_if picks the texts and passes over rectangles and the rest. The
    // string is the one given to the layout, whole even if it was laid out over several rows.
    std::vector<std::string> texts;
    for (const ui::ClippedShape& shape : harness.output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value))
        texts.push_back(text->galley->job->text);
    }
    return texts;
  }
  // The colour a painted text was laid out in.
  std::optional<ui::Color32> text_color(std::string_view text) const {
    // Answers for the first painted text that equals `text` in full. If none does, the result is
    // nullopt, which compares unequal to any colour, so a missing text fails a colour check too.
    for (const ui::ClippedShape& shape : harness.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&shape.shape.value); t && t->galley->job->text == text) {
        return t->fallback_color;
      }
    }
    return std::nullopt;
  }
  // The painted rectangles that cover exactly `rect`.
  std::vector<ui::RectShape> rects_at(const Rect& rect) const {
    // The match is exact on all four edges, and the results keep paint order, so element 0 is the
    // one painted first, beneath the others.
    std::vector<ui::RectShape> found;
    for (const ui::ClippedShape& shape : harness.output().shapes) {
      if (const auto* r = std::get_if<ui::RectShape>(&shape.shape.value); r && r->rect == rect)
        found.push_back(*r);
    }
    return found;
  }
};

TEST(ReplayControlBar, NothingIsDrawnWithoutAnOpenReplayOrWithAnEmptyArea) {
  struct Case {
    bool open;
    Rect area;
  };
  // A closed replay in a good area, then an open one in areas of zero width, of zero height and of
  // negative width, where the left edge (300) lies right of the right edge (10).
  const Case cases[] = {{false, kWholeScreen},
                        {true, Rect{{10.0F, 10.0F}, {10.0F, 300.0F}}},
                        {true, Rect{{10.0F, 10.0F}, {300.0F, 10.0F}}},
                        {true, Rect{{300.0F, 10.0F}, {10.0F, 300.0F}}}};
  for (const Case& c : cases) {
    BarPage page;
    page.state.replay_open = c.open;
    page.area = c.area;
    // Sends Return a click by its id although it has no node, to show that a bar that is not drawn
    // does not answer either.
    page.harness.push(ui::InputEvent::accessibility_action(button_id(kReturnButton), ui::kActionClick));
    (void)page.harness.frame();
    EXPECT_EQ(page.answer, TransportAction::none());
    EXPECT_TRUE(page.harness.output().shapes.empty());
    EXPECT_EQ(page.harness.node(button_id(kReturnButton)), nullptr);
    EXPECT_EQ(page.harness.node(state_id()), nullptr);
  }
}

TEST(ReplayControlBar, ButtonLabelsNamesAndEnabledFlagsFollowTheState) {
  struct Case {
    const char* what;
    ActionReplayState state;
    std::vector<std::string> labels;
    std::vector<std::string> names;
    bool playback_enabled;
  };
  // Both flags are set at once, to show that each switches only its own button.
  ActionReplayState paused_quarter = bar_playing();
  paused_quarter.paused = true;
  paused_quarter.quarter_speed = true;
  // The accessible names are longer than the painted labels. For the two switches, both tell what
  // a click would do and not the present state: a paused replay offers "Play".
  const std::vector<std::string> playing_names{"Pause replay", "Quarter-speed replay", "Fast-forward to end",
                                               "Save action replay to file", "Return to live match (Escape)"};
  const Case cases[] = {
      {"playing at normal speed",
       bar_playing(),
       {"Pause", "1/4 speed", "To end", "Save replay", "Return"},
       playing_names,
       true},
      {"paused at quarter speed",
       paused_quarter,
       {"Play", "1x speed", "To end", "Save replay", "Return"},
       {"Play replay", "Normal replay speed", "Fast-forward to end", "Save action replay to file",
        "Return to live match (Escape)"},
       true},
      {"preparing",
       bar_preparing(),
       {"Pause", "1/4 speed", "To end", "Save replay", "Return"},
       playing_names,
       false},
  };
  // Entry i of the labels and of the names belongs to button i, so the lists must keep the bar's
  // button order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarPage page;
    page.state = c.state;
    (void)page.harness.frame();
    const std::vector<std::string> texts = page.painted_texts();
    for (std::size_t i = 0; i < kTransportButtonCount; ++i) {
      const AccessNode& node = page.node(button_id(i));
      EXPECT_EQ(node.role, Role::Button);
      EXPECT_EQ(node.label, c.names[i]);
      // Relies on the order of the buttons: the three playback controls come before Save, and Save
      // and Return stay enabled in each state.
      const bool enabled = i >= kSaveButton || c.playback_enabled;
      EXPECT_EQ(node.disabled, !enabled) << i;
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.labels[i]), texts.end()) << c.labels[i];
      // The node's disabled flag and the text colour are checked separately, so a button cannot
      // look enabled and be reported as disabled.
      EXPECT_EQ(page.text_color(c.labels[i]), enabled ? kWhite : kGrey) << c.labels[i];
    }
  }
}

TEST(ReplayControlBar, ButtonsCarryTheirDescriptions) {
  BarPage page;
  (void)page.harness.frame();
  // One text serves the three playback buttons; Save and Return have their own.
  const std::string playback =
      "Change replay playback. The live match remains frozen. Hold Space to fast-forward.";
  EXPECT_EQ(page.node(button_id(kPlayPauseButton)).description, playback);
  EXPECT_EQ(page.node(button_id(kSpeedButton)).description, playback);
  EXPECT_EQ(page.node(button_id(kToEndButton)).description, playback);
  EXPECT_EQ(page.node(button_id(kSaveButton)).description,
            "Save this action replay to the user replays folder.");
  EXPECT_EQ(page.node(button_id(kReturnButton)).description,
            "Return immediately to the live match. Keyboard: Escape.");
}

TEST(ReplayControlBar, EachButtonAnswersItsAction) {
  struct Case {
    bool paused;
    bool quarter_speed;
    std::size_t button;
    TransportAction expected;
  };
  // The flag in a request is the value wanted, not the one in force: pausing from `paused ==
  // false` sends true. Requests that switch nothing, such as kRunToEnd and kReturnToLive, carry
  // false.
  const Case cases[] = {
      {false, false, kPlayPauseButton, TransportAction::request(ActionReplayRequestCode::kSetPaused, true)},
      {true, false, kPlayPauseButton, TransportAction::request(ActionReplayRequestCode::kSetPaused, false)},
      {false, false, kSpeedButton, TransportAction::request(ActionReplayRequestCode::kSetQuarterSpeed, true)},
      {false, true, kSpeedButton, TransportAction::request(ActionReplayRequestCode::kSetQuarterSpeed, false)},
      {false, false, kToEndButton, TransportAction::request(ActionReplayRequestCode::kRunToEnd, false)},
      {false, false, kSaveButton, TransportAction::save_to_folder()},
      {true, true, kReturnButton, TransportAction::request(ActionReplayRequestCode::kReturnToLive, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    BarPage page;
    page.state.paused = c.paused;
    page.state.quarter_speed = c.quarter_speed;
    (void)page.harness.frame();
    EXPECT_EQ(page.click(c.button), c.expected);
    // By the accessibility click action as well.
    EXPECT_TRUE(
        page.harness.act_on_node(Role::Button, *page.node(button_id(c.button)).label, ui::kActionClick));
    EXPECT_EQ(page.answer, c.expected);
    (void)page.harness.frame();
    // An answer lasts for a single frame. If it stayed, the page would repeat the request on each
    // later frame.
    EXPECT_EQ(page.answer, TransportAction::none());
  }
}

TEST(ReplayControlBar, WhilePreparingOnlySaveAndReturnAnswer) {
  BarPage page;
  page.state = bar_preparing();
  (void)page.harness.frame();
  // Both ways in are tried, because a disabled button has to ignore the pointer and the
  // accessibility action alike.
  for (std::size_t i : {kPlayPauseButton, kSpeedButton, kToEndButton}) {
    EXPECT_EQ(page.click(i), TransportAction::none()) << i;
    page.harness.push(ui::InputEvent::accessibility_action(button_id(i), ui::kActionClick));
    (void)page.harness.frame();
    EXPECT_EQ(page.answer, TransportAction::none()) << i;
  }
  EXPECT_EQ(page.click(kSaveButton), TransportAction::save_to_folder());
  EXPECT_EQ(page.click(kReturnButton),
            TransportAction::request(ActionReplayRequestCode::kReturnToLive, false));
}

TEST(ReplayControlBar, ReturnWinsOverAnEarlierClickOfTheSameFrame) {
  BarPage page;
  (void)page.harness.frame();
  // Both actions are queued before one frame is drawn, so the bar sees two clicked buttons and has
  // to choose one answer.
  page.harness.push(ui::InputEvent::accessibility_action(button_id(kPlayPauseButton), ui::kActionClick));
  page.harness.push(ui::InputEvent::accessibility_action(button_id(kReturnButton), ui::kActionClick));
  (void)page.harness.frame();
  EXPECT_EQ(page.answer, TransportAction::request(ActionReplayRequestCode::kReturnToLive, false));

  // Otherwise the first button in order answers.
  page.harness.push(ui::InputEvent::accessibility_action(button_id(kSaveButton), ui::kActionClick));
  // Queued after Save and yet it wins: the place in the bar decides, not the order of arrival.
  page.harness.push(ui::InputEvent::accessibility_action(button_id(kSpeedButton), ui::kActionClick));
  (void)page.harness.frame();
  EXPECT_EQ(page.answer, TransportAction::request(ActionReplayRequestCode::kSetQuarterSpeed, true));
}

TEST(ReplayControlBar, StateLineByStateWithTheStatusLineAppended) {
  struct Case {
    ActionReplayState state;
    std::string status;
    std::string expected;
  };
  // The cases set several flags at once to pin down which one the line names. Preparing comes
  // before fast-forwarding, fast-forwarding before paused, and paused before the speed: `fast` is
  // also paused, and `paused` is also at quarter speed.
  ActionReplayState fast = bar_playing();
  fast.fast_forwarding = true;
  fast.paused = true;
  ActionReplayState paused = bar_playing();
  paused.paused = true;
  paused.quarter_speed = true;
  ActionReplayState quarter = bar_playing();
  quarter.quarter_speed = true;
  ActionReplayState preparing_fast = bar_preparing();
  preparing_fast.fast_forwarding = true;
  // In these literals the space after \xB7 also ends the hex escape; a digit placed directly
  // behind it would be read as part of the number.
  const Case cases[] = {
      {preparing_fast, "", "Preparing replay\xE2\x80\xA6"},
      {fast, "", "Replay fast-forwarding"},
      {paused, "", "Replay paused"},
      {quarter, "", "Replay \xC2\xB7 1/4 speed"},
      {bar_playing(), "", "Replay \xC2\xB7 1x speed"},
      {bar_playing(), "Saved replay-7.zkreplay", "Replay \xC2\xB7 1x speed \xC2\xB7 Saved replay-7.zkreplay"},
      {paused, "Could not save.", "Replay paused \xC2\xB7 Could not save."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    BarPage page;
    page.state = c.state;
    page.status = c.status;
    (void)page.harness.frame();
    const AccessNode& node = page.node(state_id());
    EXPECT_EQ(node.role, Role::Label);
    EXPECT_EQ(node.label, c.expected);
    // Looking the colour up by the full string also shows that state and status are painted as one
    // text, not as two pieces side by side.
    EXPECT_EQ(page.text_color(c.expected), kWhite);
  }
}

TEST(ReplayControlBar, ALineBreakInTheStatusLineIsDrawnAsOneLine) {
  BarPage page;
  // Each break becomes one space, including the carriage return at the end, which is why the
  // expected label ends in a space.
  page.status = "first\nsecond\r";
  (void)page.harness.frame();
  EXPECT_EQ(page.node(state_id()).label, "Replay \xC2\xB7 1x speed \xC2\xB7 first second ");
}

TEST(ReplayControlBar, ProgressNodeAndFill) {
  struct Case {
    ActionReplayState state;
    std::string value;
    std::string description;
    // The filled share of the track, or nullopt where no fill may be painted at all.
    std::optional<float> fill_fraction;
  };
  const std::string playing_description =
      "Recorded action progress. Hold Space to fast-forward; release to resume normal playback.";
  // 25 of 100 fills a quarter. 150 of 100 stops at the full track, though the text keeps the true
  // numbers. A total of 0 paints no fill, so nothing is divided by zero, and neither does a replay
  // in preparation.
  const Case cases[] = {
      {bar_playing(25, 100), "Recorded ticks: 25 / 100", playing_description, 0.25F},
      {bar_playing(150, 100), "Recorded ticks: 150 / 100", playing_description, 1.0F},
      {bar_playing(0, 0), "Recorded ticks: 0 / 0", playing_description, std::nullopt},
      {bar_preparing(), "Preparing the recorded action\xE2\x80\xA6",
       "Preparing the recorded action. Return or Escape cancels immediately.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    BarPage page;
    page.state = c.state;
    (void)page.harness.frame();
    const AccessNode& node = page.node(progress_id());
    EXPECT_EQ(node.value, c.value);
    EXPECT_EQ(node.description, c.description);
    const Rect track = page.bounds(progress_id());
    EXPECT_EQ(track.height(), 3.0F);
    // The grey track is painted first; a full fill covers it exactly.
    ASSERT_FALSE(page.rects_at(track).empty());
    EXPECT_EQ(page.rects_at(track)[0].fill, kGrey);
    // The fill starts at the track's left edge; with none, no white rectangle lies on the track.
    std::vector<Rect> fills;
    // Looks for white rectangles that share the track's top left corner and bottom edge, whatever
    // their width, so that a fill of the wrong width is still found and fails the width check
    // below.
    for (const ui::ClippedShape& shape : page.harness.output().shapes) {
      if (const auto* r = std::get_if<ui::RectShape>(&shape.shape.value);
          r && r->fill == kWhite && r->rect.min == track.min && r->rect.max.y == track.max.y) {
        fills.push_back(r->rect);
      }
    }
    if (c.fill_fraction) {
      ASSERT_EQ(fills.size(), 1u);
      EXPECT_FLOAT_EQ(fills[0].width(), track.width() * *c.fill_fraction);
    } else {
      EXPECT_TRUE(fills.empty());
    }
  }
}

TEST(ReplayControlBar, PlacementOnTheBottomEdgeAndColumnsAsTheAreaNarrows) {
  // Label widths plus 24 at normal speed: Pause 59, 1/4 speed 87, To end 66, Save replay 101,
  // Return 66. Five columns need an inner width of 403 (bar 419), three 266 (282), two 208 (224).
  struct Case {
    float area_width;
    float bar_width;
    std::size_t columns;
  };
  // The pairs 419/418, 282/281 and 224/223 stand on both sides of each change of columns. For
  // five: 59 + 87 + 66 + 101 + 66 = 379, plus four gaps of 6 is 403, plus a margin of 8 on each
  // side is 419. The first case shows the widest bar, 760 + 70 = 830, centred with 85 free on each
  // side.
  const Case cases[] = {{1000.0F, 760.0F + 4.0F * kLine, 5},
                        {500.0F, 500.0F, 5},
                        {419.0F, 419.0F, 5},
                        {418.0F, 418.0F, 3},
                        {282.0F, 282.0F, 3},
                        {281.0F, 281.0F, 2},
                        {224.0F, 224.0F, 2},
                        {223.0F, 223.0F, 1},
                        {10.0F, 10.0F, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area_width);
    BarPage page;
    // The area ends at 580 and the screen at 600, so a bar placed by the screen instead of its
    // area would fail.
    page.area = Rect{{0.0F, 20.0F}, {c.area_width, 580.0F}};
    (void)page.harness.frame();
    // Rounds up: five buttons in three columns take (5 + 2) / 3 = 2 rows, in two columns 3.
    const std::size_t rows = (kTransportButtonCount + c.columns - 1) / c.columns;
    // The 31 is the fixed part: 8 above the state line, 6 to the track, 3 for the track, 6 to the
    // buttons and 8 below them. With one row the bar is 17.5 + 31.5 + 31 = 80 tall, with two rows
    // 117.5.
    const float bar_height =
        kLine + static_cast<float>(rows) * kButtonHeight + static_cast<float>(rows - 1) * 6.0F + 31.0F;
    const float bar_left = (c.area_width - c.bar_width) * 0.5F;
    // For the area of 10 the margins alone take 16, so the inner width is held at 1 instead of
    // going to -6.
    const float inner_width = std::max(c.bar_width - 16.0F, 1.0F);

    const Rect state = page.bounds(state_id());
    EXPECT_FLOAT_EQ(state.min.x, bar_left + 8.0F);
    EXPECT_FLOAT_EQ(state.width(), inner_width);
    EXPECT_FLOAT_EQ(state.height(), kLine);
    EXPECT_FLOAT_EQ(state.min.y, 580.0F - bar_height + 8.0F);
    const Rect track = page.bounds(progress_id());
    EXPECT_FLOAT_EQ(track.min.y, state.max.y + 6.0F);

    // The sets count distinct edges. They compare floats exactly, so cells of one column must have
    // the very same left edge, and cells of one row the same top, or the counts come out too high.
    std::set<float> xs;
    std::set<float> ys;
    // The columns share the width equally, whatever their labels: a bar of 830 has 814 inside,
    // less 24 for the gaps, which makes five cells of 158.
    const float cell_width =
        (inner_width - static_cast<float>(c.columns - 1) * 6.0F) / static_cast<float>(c.columns);
    for (std::size_t i = 0; i < kTransportButtonCount; ++i) {
      const Rect cell = page.bounds(button_id(i));
      xs.insert(cell.min.x);
      ys.insert(cell.min.y);
      EXPECT_FLOAT_EQ(cell.min.x, state.min.x + static_cast<float>(i % c.columns) * (cell_width + 6.0F)) << i;
      EXPECT_FLOAT_EQ(cell.min.y,
                      track.max.y + 6.0F + static_cast<float>(i / c.columns) * (kButtonHeight + 6.0F))
          << i;
      EXPECT_FLOAT_EQ(cell.height(), kButtonHeight);
    }
    EXPECT_EQ(xs.size(), c.columns);
    EXPECT_EQ(ys.size(), rows);
    // The last row of buttons ends 8 above the area's bottom edge, where the bar ends.
    EXPECT_FLOAT_EQ(page.bounds(button_id(kReturnButton)).max.y, 580.0F - 8.0F);
    // The bar is centred in the area: its frame is the first rectangle painted.
    const Rect bar{{bar_left, 580.0F - bar_height}, {bar_left + c.bar_width, 580.0F}};
    ASSERT_EQ(page.rects_at(bar).size(), 1u);
    EXPECT_EQ(page.rects_at(bar)[0].stroke, (ui::Stroke{1.0F, kGrey}));
  }
}

TEST(ReplayControlBar, ButtonHeightIsAtLeastThirty) {
  BarPage page;
  ui::Style style;
  style.override_font = ui::FontId{ui::FontFamily{}, 8.0F};  // a line of 10 points
  // Set before the first frame, so that the bar is laid out with the small font from the start. 10
  // + 14 = 24 would be the button's height without the floor of 30.
  set_context_style(page.harness.context(), std::make_shared<const ui::Style>(style));
  (void)page.harness.frame();
  EXPECT_FLOAT_EQ(page.bounds(button_id(0)).height(), 30.0F);
  EXPECT_FLOAT_EQ(page.bounds(state_id()).height(), 10.0F);
}

TEST(ReplayControlBar, ReturnTakesTheFocusWhenNothingHoldsItAndEnterActivatesIt) {
  BarPage page;
  (void)page.harness.frame();
  // The very first frame already gives Return the focus, so Enter works without a click or a Tab
  // before it.
  EXPECT_EQ(page.harness.tree().focus, button_id(kReturnButton));
  const Rect cell = page.bounds(button_id(kReturnButton));
  ASSERT_EQ(page.rects_at(cell).size(), 1u);
  // Focus is told apart from hover by the width of the frame: 2 for the focused button, 1 for one
  // merely under the pointer.
  EXPECT_EQ(page.rects_at(cell)[0].stroke, (ui::Stroke{2.0F, kWhite}));

  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  EXPECT_EQ(page.answer, TransportAction::request(ActionReplayRequestCode::kReturnToLive, false));

  // A click moves the focus to the button clicked, and Return no longer takes it.
  (void)page.click(kSaveButton);
  (void)page.harness.frame();
  // The extra frame matters: Return asks for the focus only when nothing holds it, and that has to
  // hold on the frames after the click as well.
  EXPECT_EQ(page.harness.tree().focus, button_id(kSaveButton));
}

TEST(ReplayControlBar, FrameIsWhiteUnderThePointerAndGreyOtherwise) {
  BarPage page;
  (void)page.harness.frame();
  // The rectangles are read from the first frame; moving the pointer changes the frame's colour
  // but not the layout, so they still match in the second.
  const Rect save = page.bounds(button_id(kSaveButton));
  const Rect to_end = page.bounds(button_id(kToEndButton));
  page.harness.move_to(save.center());
  (void)page.harness.frame();
  ASSERT_EQ(page.rects_at(save).size(), 1u);
  EXPECT_EQ(page.rects_at(save)[0].stroke, (ui::Stroke{1.0F, kWhite}));
  EXPECT_EQ(page.rects_at(save)[0].fill, ui::Color32::rgba(0, 0, 0, 255));
  ASSERT_EQ(page.rects_at(to_end).size(), 1u);
  EXPECT_EQ(page.rects_at(to_end)[0].stroke, (ui::Stroke{1.0F, kGrey}));
}

TEST(ReplayControlBar, TheMatchBelowTheBarDoesNotTakeItsClicks) {
  // Declared before the page, because the lambda given to its harness keeps a reference to it.
  int match_clicks = 0;
  BarPage page;
  // Replaces the page's own drawing with a full-screen area that senses clicks, drawn first, and
  // the bar after it. Both cover the Save button's place, so the click shows which of them gets
  // it.
  page.harness.set_page([&](ui::Ui& ui) {
    const auto [rect, response] =
        ui::allocate_sized_response(ui, kScreen.x, kScreen.y, ui::kSenseClickFocusable);
    if (response.clicked) ++match_clicks;
    page.answer = replay_transport_bar(ui, page.area, page.state, page.status);
  });
  (void)page.harness.frame();
  EXPECT_EQ(page.click(kSaveButton), TransportAction::save_to_folder());
  EXPECT_EQ(match_clicks, 0);
  // Above the bar the match still takes clicks.
  page.harness.click_at({500.0F, 50.0F});
  (void)page.harness.frame();
  // The bar is 80 tall and begins at y = 520, so the click at y = 50 is well clear of it.
  EXPECT_EQ(match_clicks, 1);
  EXPECT_EQ(page.answer, TransportAction::none());
}

TEST(ReplayControlBar, NodesHangUnderTheBarAndItsButtonRegions) {
  BarPage page;
  (void)page.harness.frame();
  const AccessNode& bar = page.node(bar_id());
  EXPECT_NE(std::find(bar.children.begin(), bar.children.end(), state_id()), bar.children.end());
  EXPECT_NE(std::find(bar.children.begin(), bar.children.end(), progress_id()), bar.children.end());
  for (std::size_t i = 0; i < kTransportButtonCount; ++i) {
    // The region around a button has an id of its own, made from the "control" key and the index,
    // so it does not collide with the button's id, which is made from the index alone.
    const WidgetId region = ui::widget_id_with_key_index(bar_id(), "control", i);
    EXPECT_NE(std::find(bar.children.begin(), bar.children.end(), region), bar.children.end()) << i;
    const AccessNode& cell = page.node(region);
    // Compares the whole list: the button must be the region's only child.
    EXPECT_EQ(cell.children, std::vector<WidgetId>{button_id(i)}) << i;
  }
}

}  // namespace
}  // namespace zk::action_replay
