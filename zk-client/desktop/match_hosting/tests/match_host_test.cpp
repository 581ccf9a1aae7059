// The match host over a real running match: the empty match page, the immersive view with its
// gameplay area, focus and in-match menu, the hotseat content with and without the results, the
// round that ends in the frame it is recorded, and the captions with their sizes and box.
#include "zk/match_hosting/match_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hosted_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/presentation/match_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_hosting {
namespace {

using test::HostedMatchTest;

std::optional<std::uint8_t> immersive_byte(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return ui::widget_state_get_byte(guard.memory(), ui::widget_id_from_key(kImmersiveMatchKey));
}

// The rectangles of the frame's paint list filled with `fill`.
std::vector<ui::Rect> filled_rects(const ui::FrameOutput& output, ui::Color32 fill) {
  std::vector<ui::Rect> rects;
  for (const ui::ClippedShape& clipped : output.shapes) {
    if (const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value);
        rect != nullptr && rect->fill == fill)
      rects.push_back(rect->rect);
  }
  return rects;
}

// The font sizes of the frame's texts that begin with `text`.
std::vector<float> text_sizes(const ui::FrameOutput& output, std::string_view text) {
  std::vector<float> sizes;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* shape = std::get_if<ui::TextShape>(&clipped.shape.value);
    if (shape == nullptr || shape->galley == nullptr || shape->galley->glyphs.empty()) continue;
    if (shape->galley->job->text.starts_with(text))
      sizes.push_back(shape->galley->glyphs.front().font_id.size);
  }
  return sizes;
}

constexpr ui::Color32 kCaptionFill = ui::Color32::rgba(0, 0, 0, 200);

TEST_F(HostedMatchTest, TheMatchPageWithoutARuntimeDrawsNothing) {
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Match;
  const ui::FrameOutput& output = frame();
  EXPECT_TRUE(output.shapes.empty());
  EXPECT_EQ(pages_.status_pages.size(), 0U);
  EXPECT_EQ(pages_.chat_panels, 0);
  EXPECT_FALSE(immersive_byte(harness_->context()).has_value());
}

TEST_F(HostedMatchTest, TheImmersiveViewFillsTheWindowWithTheGameplayArea) {
  start_match();
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  shell::testing::arrange_match_fields(*desktop_).gameplay_focus_request = true;
  frame();
  frame();
  EXPECT_EQ(immersive_byte(harness_->context()), 1);
  EXPECT_TRUE(desktop_->immersive_match());
  const std::optional<ui::WidgetId> world = desktop_->match_fields().gameplay_world_id;
  ASSERT_TRUE(world.has_value());
  EXPECT_EQ(*world, ui::widget_id_from_choice(session_.id.value, kGameplayWorldKey));
  const ui::AccessNode* node = harness_->node(*world);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, std::string(kGameplayWorldLabel));
  EXPECT_EQ(node->role, ui::Role::Image);
  // The match input asked for the focus and nothing wants text: the area holds it.
  EXPECT_EQ(ui::focused_widget(harness_->context()), world);
  // The match presented its frame, the chat panel and the in-match menu were given the teams.
  EXPECT_GT(pages_.chat_panels, 0);
  ASSERT_GT(pages_.match_menus, 0);
  ASSERT_EQ(pages_.menu_teams.size(), 2U);
  EXPECT_EQ(pages_.menu_teams[0].team, test::kFirstTeamId);
  EXPECT_TRUE(pages_.status_pages.empty());
  // This desktop plays every turn of a local match: nothing says whose turn it waits for.
  EXPECT_EQ(harness_->node(ui::widget_id_from_key(kTurnHolderKey)), nullptr);
  const auto& running = dynamic_cast<const view_assembly::RunningLocalMatch&>(owner().live());
  ASSERT_TRUE(running.last_frame().has_value());
  EXPECT_TRUE(running.last_frame()->has_value()) << running.last_frame()->error().message();
  EXPECT_FALSE(harness_->output().shapes.empty());
}

TEST_F(HostedMatchTest, WithoutTheImmersiveFlagTheStatusPageFramesTheMatch) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = false;
  frame();
  EXPECT_EQ(immersive_byte(harness_->context()), 0);
  EXPECT_FALSE(desktop_->immersive_match());
  ASSERT_FALSE(pages_.status_pages.empty());
  const StatusPageArgs& args = pages_.status_pages.back();
  EXPECT_EQ(args.content_key, kHotseatMatchContentKey);
  EXPECT_FALSE(args.results_present);
  EXPECT_FALSE(args.outcome_text.has_value());
  ASSERT_NE(args.hud, nullptr);
  EXPECT_EQ(args.hud->team_rows.size(), 2U);
  // The panel background fills the window and the content sits 8 points in.
  const ui::Rect window{{0.0F, 0.0F}, {screen_.x, screen_.y}};
  const std::vector<ui::Rect> fills =
      filled_rects(harness_->output(), ui::context_style(harness_->context())->window_fill);
  EXPECT_NE(std::ranges::find(fills, window), fills.end());
  EXPECT_EQ(pages_.chat_panels, 1);
  EXPECT_EQ(pages_.menu_offers, 0);
}

TEST_F(HostedMatchTest, APageThatFramesTheMatchPresentsItInItsRegion) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = false;
  pages_.frame_match = true;
  frame();
  ASSERT_EQ(pages_.status_regions.size(), 1U);
  const auto& running = dynamic_cast<const view_assembly::RunningLocalMatch&>(owner().live());
  ASSERT_TRUE(running.last_frame().has_value());
  EXPECT_TRUE(running.last_frame()->has_value()) << running.last_frame()->error().message();
  const std::optional<ui::WidgetId> world = desktop_->match_fields().gameplay_world_id;
  ASSERT_TRUE(world.has_value());
  const ui::AccessNode* node = harness_->node(*world);
  ASSERT_NE(node, nullptr);
  // The area is the status page's region: the window inset by the panel's 8 points.
  ASSERT_TRUE(node->bounds.has_value());
  EXPECT_EQ(*node->bounds, (std::array<double, 4>{8.0, 8.0, screen_.x - 8.0, screen_.y - 8.0}));
}

TEST_F(HostedMatchTest, AnEndedRoundShowsTheResultsContentInTheSameFrame) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  frame();
  ASSERT_TRUE(pages_.status_pages.empty());
  // The second team's last tumbet is gone: the engine settles the match for it.
  engine().turn.phase = sim::TurnPhase::MatchOver;
  engine().turn.outcome_team = 2;
  frame();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Results);
  ASSERT_NE(shell::round_outcome(desktop_->match_fields()), nullptr);
  EXPECT_TRUE(desktop_->match_fields().results_ready);
  // The modern menu was offered the frame, declined it, and the results content was drawn at once.
  EXPECT_EQ(pages_.menu_offers, 1);
  ASSERT_EQ(pages_.status_pages.size(), 1U);
  const StatusPageArgs& args = pages_.status_pages.back();
  EXPECT_EQ(args.content_key, kHotseatResultsContentKey);
  EXPECT_TRUE(args.results_present);
  EXPECT_EQ(args.outcome_text, "Team 2 wins.");
  EXPECT_EQ(immersive_byte(harness_->context()), 0);
  EXPECT_FALSE(desktop_->immersive_match());
}

TEST_F(HostedMatchTest, TheModernMenuMayTakeTheResultsFrame) {
  start_match();
  ASSERT_TRUE(desktop_->match_runtime()->submit_gameplay_action(
      runtime::GameplayAction{runtime::GameplayKind::kDraw}));
  pages_.menu_takes_frame = true;
  frame();
  ASSERT_NE(shell::round_outcome(desktop_->match_fields()), nullptr);
  EXPECT_EQ(pages_.menu_offers, 1);
  EXPECT_TRUE(pages_.status_pages.empty());
  pages_.menu_takes_frame = false;
  frame();
  ASSERT_EQ(pages_.status_pages.size(), 1U);
  EXPECT_EQ(pages_.status_pages.back().outcome_text, "The match is a draw.");
}

class CaptionsTest : public HostedMatchTest {
 protected:
  void publish(std::uint16_t text_percent) {
    shell::testing::arrange_comfort_display(*desktop_).comfort.captions = 1;
    shell::testing::arrange_comfort_display(*desktop_).text_scale = static_cast<float>(text_percent) / 100.0F;
    shell::testing::arrange_comfort_display(*desktop_).comfort.high_contrast = 0;
  }
  void page(ui::Ui& ui) override {
    frontend_settings::publish_comfort_choice(ui.context(), desktop_->comfort_display());
    HostedMatchTest::page(ui);
  }
  void hear(std::string text) {
    shell::CommittedSoundCaption caption;
    caption.text = std::move(text);
    shell::testing::arrange_match_fields(*desktop_).running_match->caption_log.add_sound(caption);
  }
};

TEST_F(CaptionsTest, ASoundAloneShowsOneLineAndItsTextAsTheValue) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  publish(100);
  hear("World Sound explosion");
  const ui::FrameOutput& output = frame();
  const ui::AccessNode* node = harness_->node(ui::widget_id_from_key(kMatchCaptionsKey));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, std::string(kMatchCaptionsLabel));
  EXPECT_EQ(node->value, "World Sound explosion");
  EXPECT_EQ(text_sizes(output, "World Sound"), std::vector<float>{16.0F});
  const std::vector<ui::Rect> boxes = filled_rects(output, kCaptionFill);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].min, (ui::Vec2{12.0F, 40.0F}));
  EXPECT_EQ(boxes[0].width(), 760.0F);
}

TEST_F(CaptionsTest, AnEventAndASoundAreJoinedAndShownAtTheTextSize) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  publish(200);
  hear("Team Voice fire");
  shell::testing::arrange_match_fields(*desktop_).running_match->caption_log.add_event(
      {3, shell::match_events::AttackLaunched{}});
  const ui::FrameOutput& output = frame();
  const ui::AccessNode* node = harness_->node(ui::widget_id_from_key(kMatchCaptionsKey));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->value, "Attack launched \u00b7 Team Voice fire");
  EXPECT_EQ(text_sizes(output, "Attack launched\nTeam Voice fire"), std::vector<float>{32.0F});
}

TEST_F(CaptionsTest, NoCaptionsWithoutTheChoiceOrWithoutText) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  hear("World Sound explosion");
  frame();
  EXPECT_EQ(harness_->node(ui::widget_id_from_key(kMatchCaptionsKey)), nullptr);
  publish(100);
  shell::testing::arrange_match_fields(*desktop_).running_match->caption_log = {};
  frame();
  EXPECT_EQ(harness_->node(ui::widget_id_from_key(kMatchCaptionsKey)), nullptr);
}

TEST(CaptionSizes, TheTextPercentIsHeldTo100To200) {
  struct Case {
    std::uint16_t percent;
    float size;
  };
  for (const Case& c :
       {Case{50, 16.0F}, Case{100, 16.0F}, Case{150, 24.0F}, Case{200, 32.0F}, Case{400, 32.0F}}) {
    presentation::ComfortChoice comfort;
    comfort.text_percent = c.percent;
    EXPECT_EQ(caption_text_size(&comfort), c.size) << c.percent;
  }
  EXPECT_EQ(caption_text_size(nullptr), 16.0F);
}

TEST(CaptionBoxes, TheBoxFollowsTheAreaAndNeverGoesNegative) {
  struct Case {
    ui::Rect area;
    float text_height;
    ui::Rect box;
    float wrap;
  };
  const std::vector<Case> cases = {
      // A wide window: the box is 760 wide, as tall as the text and its padding.
      {{{0, 0}, {1280, 720}}, 20.0F, {{12, 40}, {772, 72}}, 744.0F},
      // A small window: the width follows the area, the height stops 80 points short of it.
      {{{100, 50}, {400, 250}}, 500.0F, {{112, 90}, {388, 210}}, 260.0F},
      // A very narrow window: a box of one point by one point, wrapping at one point.
      {{{0, 0}, {10, 10}}, 20.0F, {{12, 40}, {13, 41}}, 1.0F},
  };
  for (const Case& c : cases) {
    const CaptionBox box = caption_box(c.area, c.text_height);
    EXPECT_EQ(box.rect, c.box);
    EXPECT_EQ(box.wrap_width, c.wrap);
  }
}

TEST_F(CaptionsTest, AVeryNarrowWindowShowsABoxOfOnePoint) {
  screen_ = {10.0F, 10.0F};
  harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); }, screen_);
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  publish(100);
  hear("World Sound explosion");
  frame();
  const ui::AccessNode* node = harness_->node(ui::widget_id_from_key(kMatchCaptionsKey));
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->bounds.has_value());
  // The box lies outside the 10-point window, so what is shown of it is empty, never inverted.
  EXPECT_GE((*node->bounds)[2], (*node->bounds)[0]);
  EXPECT_GE((*node->bounds)[3], (*node->bounds)[1]);
}

// A HUD record whose turn another machine plays.
runtime::TurnHud waiting_hud() {
  runtime::TurnHud hud;
  hud.turn_holder = runtime::HudTurnHolder{
      .team_name = "Blue Moons", .team = 0x1001, .computer = false, .local = false, .player = 2};
  return hud;
}

// While another machine plays the turn, the immersive view says whose it is in a box centred at the
// top of the match, in the captions' colours and text size, and reads it out when it changes.
TEST(TurnHolderLine, AWaitingDesktopSeesWhoseTurnItIsCentredAtTheTop) {
  const runtime::TurnHud hud = waiting_hud();
  std::optional<float> bottom;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) { bottom = turn_holder_line(root, root.max_rect(), &hud, nullptr); },
      {640.0F, 480.0F});
  const ui::FrameOutput& output = harness.frame();
  const ui::AccessNode* node = harness.node(ui::widget_id_from_key(kTurnHolderKey));
  ASSERT_NE(node, nullptr);
  // A label as the UI library's labels are: the text is what a screen reader reads.
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Blue Moons's turn (Player 2)."), node);
  EXPECT_EQ(node->live, ui::LiveRegion::Polite);
  const std::vector<ui::Rect> boxes = filled_rects(output, kCaptionFill);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].min.y, kTurnHolderTop);
  EXPECT_FLOAT_EQ(boxes[0].center().x, 320.0F);
  EXPECT_LT(boxes[0].width(), 640.0F - kCaptionSideMargin);
  ASSERT_TRUE(bottom.has_value());
  EXPECT_EQ(*bottom, boxes[0].max.y);
  EXPECT_EQ(text_sizes(output, "Blue Moons's turn"), std::vector<float>{kCaptionBaseSize});
  // At twice the text size the text is twice as large.
  presentation::ComfortChoice large;
  large.text_percent = 200;
  harness.set_page([&](ui::Ui& root) { bottom = turn_holder_line(root, root.max_rect(), &hud, &large); });
  EXPECT_EQ(text_sizes(harness.frame(), "Blue Moons's turn"), std::vector<float>{2.0F * kCaptionBaseSize});
}

TEST(TurnHolderLine, NothingWhileThisDesktopPlaysTheTurnOrNoTeamHoldsIt) {
  runtime::TurnHud own = waiting_hud();
  own.turn_holder->local = true;
  const runtime::TurnHud none;
  const runtime::TurnHud* const records[] = {&own, &none, nullptr};
  for (const runtime::TurnHud* hud : records) {
    std::optional<float> bottom = 0.0F;
    ui_testkit::UiHarness harness(
        [&](ui::Ui& root) { bottom = turn_holder_line(root, root.max_rect(), hud, nullptr); },
        {640.0F, 480.0F});
    const ui::FrameOutput& output = harness.frame();
    EXPECT_EQ(bottom, std::nullopt);
    EXPECT_EQ(harness.node(ui::widget_id_from_key(kTurnHolderKey)), nullptr);
    EXPECT_TRUE(filled_rects(output, kCaptionFill).empty());
  }
}

// The captions start below the turn line when it reaches down to their place, and keep their place
// otherwise.
TEST(CaptionsArea, TheCaptionsMoveBelowATurnLineThatReachesThem) {
  const ui::Rect area{{0, 0}, {800, 600}};
  struct Case {
    std::optional<float> bottom;
    float top;
  };
  const Case cases[] = {{std::nullopt, 0.0F}, {30.0F, 0.0F}, {36.0F, 0.0F}, {60.0F, 24.0F}};
  for (const Case& c : cases) {
    const ui::Rect placed = captions_area(area, c.bottom);
    EXPECT_EQ(placed.min.y, c.top) << c.bottom.value_or(-1.0F);
    EXPECT_EQ(placed.max, area.max);
    EXPECT_EQ(placed.min.x, area.min.x);
    if (c.bottom) EXPECT_GE(caption_box(placed, 20.0F).rect.min.y, *c.bottom);
  }
}

}  // namespace
}  // namespace zk::match_hosting
