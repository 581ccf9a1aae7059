// The hint footer driven headless: the page line, a hovered control's help winning over the focused
// one's, disabled and empty helps, the shortened line with the whole text as the node's value, a
// help with a line break, and a footer not placed in the pass.
#include "zk/hints/hint_footer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hints {
namespace {

using ui::Role;

const ui::FontId kFont{ui::FontFamily{}, 12.0F};

float width_of(const std::string& text) {
  return ui::layout_no_wrap(text, kFont, ui::Color32::rgba(0, 0, 0, 255))->rect.width();
}

// A footer placed before two controls that give help, as pages draw it.
struct HelpPage {
  bool draw_footer = true;
  bool second_disabled = false;
  std::string first_help = "Starts the match.";
  std::string second_help = "Leaves the page.";
  ui::Rect footer_rect{{0, 440}, {600, 470}};
  std::optional<ui::Response> first;
  std::optional<ui::Response> second;
  std::optional<std::string> current;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    if (draw_footer) (void)hint_footer(ui, footer_rect, "original-setup-help", "Choose your teams.", kFont);
    first = ui_testkit::test_button(ui, "Start");
    context_help(ui, *first, first_help);
    ui::UiBuilder builder;
    builder.disabled = second_disabled;
    ui::Ui row = ui::ui_new_child(ui, builder);
    second = ui_testkit::test_button(row, "Back");
    context_help(row, *second, second_help);
    (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
    current = current_context_help(ui);
  }};
  [[nodiscard]] std::optional<std::string> footer_value() const {
    // The footer is the page's one polite label.
    for (const auto& [id, n] : harness.tree().nodes)
      if (n.live == ui::LiveRegion::Polite && n.role == Role::Label) return n.value;
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> painted() const {
    for (const ui::ClippedShape& clipped : harness.output().shapes)
      if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
        if (text->pos == footer_rect.min) return text->galley->job->text;
    return std::nullopt;
  }
};

TEST(HintFooter, ShowsThePageLineUntilAControlGivesHelp) {
  HelpPage page;
  (void)page.harness.frame();
  EXPECT_EQ(page.painted(), std::optional<std::string>("Choose your teams."));
  EXPECT_EQ(page.footer_value(), std::optional<std::string>("Choose your teams."));
  EXPECT_EQ(page.current, std::nullopt);
  page.harness.move_to(page.first->rect.center());
  (void)page.harness.frame();
  EXPECT_EQ(page.painted(), std::optional<std::string>("Starts the match."));
  EXPECT_EQ(page.current, std::optional<std::string>("Starts the match."));
}

TEST(HintFooter, AHoveredControlWinsOverTheFocusedOneInEitherOrder) {
  HelpPage page;
  (void)page.harness.frame();
  // Focus on the second, hover the first (drawn before it).
  ui::request_focus(page.harness.context(), page.second->id);
  page.harness.move_to(page.first->rect.center());
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>("Starts the match."));
  // Focus on the first, hover the second (drawn after it).
  ui::request_focus(page.harness.context(), page.first->id);
  page.harness.move_to(page.second->rect.center());
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>("Leaves the page."));
  // Nothing hovered: the focused control's help.
  page.harness.move_to({590.0F, 5.0F});
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>("Starts the match."));
}

TEST(HintFooter, DisabledAndEmptyHelpsLeaveThePageLine) {
  HelpPage page;
  page.second_disabled = true;
  (void)page.harness.frame();
  page.harness.move_to(page.second->rect.center());
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>("Choose your teams."));
  page.second_disabled = false;
  page.second_help.clear();
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>("Choose your teams."));
}

TEST(HintFooter, WithoutTheFooterInThePassNothingIsPainted) {
  HelpPage page;
  page.draw_footer = false;
  (void)page.harness.frame();
  page.harness.move_to(page.first->rect.center());
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::nullopt);
  EXPECT_EQ(page.current, std::optional<std::string>("Starts the match."))
      << "controls still store their help";
}

TEST(HintFooter, AOneLineHelpTooWideIsShortenedButItsNodeKeepsTheWholeText) {
  // Grow a text until it is about 120 points wide; the footer is 100 points wide.
  std::string help = "Choose";
  while (width_of(help) < 120.0F) help += " more";
  HelpPage page;
  page.footer_rect = ui::Rect{{0, 440}, {100, 470}};
  page.first_help = help;
  (void)page.harness.frame();
  page.harness.move_to(page.first->rect.center());
  page.harness.frames(2);
  const std::optional<std::string> shown = page.painted();
  ASSERT_TRUE(shown.has_value());
  ASSERT_TRUE(shown->ends_with("...")) << *shown;
  EXPECT_LE(width_of(*shown), 95.0F);
  EXPECT_TRUE(help.starts_with(shown->substr(0, shown->size() - 3)));
  // One more character would not fit.
  const std::size_t kept = shown->size() - 3;
  EXPECT_GT(width_of(help.substr(0, kept + 1) + "..."), 95.0F);
  EXPECT_EQ(page.footer_value(), std::optional<std::string>(help));
}

TEST(HintFooter, FittingEdgeCases) {
  EXPECT_EQ(fit_hint_line("Go", kFont, 200.0F), "Go");
  EXPECT_EQ(fit_hint_line("A rather long help line", kFont, 1.0F), "");
  EXPECT_EQ(fit_hint_line("A rather long help line", kFont, width_of("...")), "...");
  // Character boundaries: a two-byte character is never cut in half.
  const std::string accented = "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9";
  const std::string fitted = fit_hint_line(accented, kFont, width_of("\u00E9\u00E9\u00E9..."));
  EXPECT_EQ(fitted, "\u00E9\u00E9\u00E9...");
}

TEST(HintFooter, AHelpWithALineBreakIsShownWhole) {
  HelpPage page;
  page.footer_rect = ui::Rect{{0, 440}, {100, 450}};
  page.first_help = "First line of help\nSecond line of help that is long";
  (void)page.harness.frame();
  page.harness.move_to(page.first->rect.center());
  page.harness.frames(2);
  EXPECT_EQ(page.painted(), std::optional<std::string>(page.first_help));
  // It is clipped to the footer rectangle.
  for (const ui::ClippedShape& clipped : page.harness.output().shapes)
    if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
      if (text->pos == page.footer_rect.min) EXPECT_EQ(clipped.clip, page.footer_rect);
}

TEST(StatusHelp, TakesTheRestOfTheRegion) {
  std::optional<ui::Response> response;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    (void)ui_testkit::test_button(ui, "Back");
    response = original_status_help(ui, "Display choices saved.");
  });
  (void)harness.frame();
  ASSERT_TRUE(response.has_value());
  EXPECT_GT(response->rect.height(), 0.0F);
  EXPECT_FLOAT_EQ(response->rect.max.y, 480.0F);
  bool found = false;
  for (const auto& [id, node] : harness.tree().nodes)
    found = found || (node.value == std::optional<std::string>("Display choices saved.") &&
                      node.live == ui::LiveRegion::Polite);
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zk::hints
