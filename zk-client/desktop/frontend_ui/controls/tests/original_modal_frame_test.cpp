// The original-style dialog frame: the window held to the screen less its margins, the opening
// click that never closes it, the margin that is part of the window, Escape taken by the first
// dialog of a frame and from the widgets after it, the hover over the dialog's content, and the
// default size an opening starts from after a dismissal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/frontend_controls/classic_modal.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_controls {
namespace {

constexpr ui::Vec2 kScreen{640.0F, 480.0F};
// Each dialog's content; its window is this plus the 12-point margin on every side.
constexpr ui::Vec2 kContent{200.0F, 100.0F};

struct SizeCase {
  std::string name;
  std::optional<ui::Vec2> measured;
  ui::Vec2 screen;
  ui::Vec2 expected;
};

TEST(OriginalModalFrame, TheWindowIsHeldToTheScreenLess24PointsAndNeverBelowOne) {
  const std::vector<SizeCase> cases{
      {"no measure yet", std::nullopt, {640.0F, 480.0F}, kModalDefaultSize},
      {"default on a small screen", std::nullopt, {300.0F, 200.0F}, {276.0F, 176.0F}},
      {"larger than the screen", ui::Vec2{1000.0F, 1000.0F}, {640.0F, 480.0F}, {616.0F, 456.0F}},
      {"fits", ui::Vec2{100.0F, 50.0F}, {640.0F, 480.0F}, {100.0F, 50.0F}},
      {"a screen smaller than the margins", ui::Vec2{100.0F, 50.0F}, {10.0F, 30.0F}, {1.0F, 6.0F}},
      {"no screen at all", ui::Vec2{100.0F, 50.0F}, {0.0F, 0.0F}, {1.0F, 1.0F}},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(classic_modal_size(c.measured, ui::Rect{{0.0F, 0.0F}, c.screen}), c.expected) << c.name;
  }
}

// Two dialogs drawn in this order while open, each reporting its frame's outcome.
struct ModalRig {
  ModalRig()
      : harness(
            [this](ui::Ui& root) {
              for (std::size_t i = 0; i < 2; ++i) {
                seen[i].reset();
                if (!open[i]) continue;
                const auto frame = original_modal_frame(
                    root.context(), i == 0 ? "modal-first" : "modal-second", [&](ui::Ui& content) {
                      static_cast<void>(ui::ui_allocate_space(content, kContent.x, kContent.y));
                      return static_cast<int>(i) + 7;
                    });
                EXPECT_EQ(frame.result, static_cast<int>(i) + 7) << "the content's own result";
                seen[i] = frame.outcome;
              }
            },
            kScreen) {}

  std::array<bool, 2> open{true, false};
  std::array<std::optional<ModalFrameOutcome>, 2> seen;
  ui_testkit::UiHarness harness;
};

struct DismissalCase {
  std::string name;
  std::array<bool, 2> open;
  // Frames drawn before the act, the first of them the opening frame.
  int frames_before;
  std::function<void(ModalRig&)> act;
  std::array<ModalDismissal, 2> expected;
};

// The settled window of one 200 x 100 content, centred on the 640 x 480 screen.
const ui::Rect kSettled{{208.0F, 178.0F}, {432.0F, 302.0F}};

TEST(OriginalModalFrame, DismissalsByEscapeAndOutsideClicks) {
  const std::vector<DismissalCase> cases{
      {"the first dialog of a frame takes every Escape",
       {true, true},
       1,
       [](ModalRig& rig) {
         rig.harness.key(ui::Key::Escape);
         rig.harness.key(ui::Key::Escape);
       },
       {ModalDismissal::Escape, ModalDismissal::None}},
      {"Escape with a modifier is not the dialog's",
       {true, false},
       1,
       [](ModalRig& rig) { rig.harness.key(ui::Key::Escape, ui::Modifiers{.shift = true}); },
       {ModalDismissal::None, ModalDismissal::None}},
      {"the click that opens the dialog does not close it",
       {true, false},
       0,
       [](ModalRig& rig) {
         rig.harness.click_at({5.0F, 5.0F});
       },
       {ModalDismissal::None, ModalDismissal::None}},
      {"a backdrop click one frame after the opening closes it",
       {true, false},
       1,
       [](ModalRig& rig) {
         rig.harness.click_at({5.0F, 5.0F});
       },
       {ModalDismissal::Outside, ModalDismissal::None}},
      {"a click on the window's 12-point margin does not close it",
       {true, false},
       2,
       [](ModalRig& rig) {
         rig.harness.click_at({kSettled.min.x + 4.0F, kSettled.min.y + 4.0F});
       },
       {ModalDismissal::None, ModalDismissal::None}},
      {"a click just outside the window closes it",
       {true, false},
       2,
       [](ModalRig& rig) {
         rig.harness.click_at({kSettled.min.x - 2.0F, kSettled.min.y + 4.0F});
       },
       {ModalDismissal::Outside, ModalDismissal::None}},
      {"an outside click is taken by the upper dialog's backdrop only",
       {true, true},
       2,
       [](ModalRig& rig) {
         rig.harness.click_at({5.0F, 5.0F});
       },
       {ModalDismissal::None, ModalDismissal::Outside}},
  };
  for (const DismissalCase& c : cases) {
    ModalRig rig;
    rig.open = c.open;
    for (int i = 0; i < c.frames_before; ++i) rig.harness.frame();
    c.act(rig);
    rig.harness.frame();
    for (std::size_t i = 0; i < 2; ++i) {
      if (!c.open[i]) continue;
      ASSERT_TRUE(rig.seen[i].has_value()) << c.name;
      EXPECT_EQ(rig.seen[i]->dismissal, c.expected[i]) << c.name << ", dialog " << i;
      EXPECT_EQ(rig.seen[i]->first_frame, c.frames_before == 0) << c.name << ", dialog " << i;
    }
  }
}

// A window narrower than the default width and its margins: the first frame's window is the window
// less 12 points on each side, and the content starts 12 points inside it.
TEST(OriginalModalFrame, AWindowNarrowerThan504PointsOpensTheDialogAtItsWidthLess24) {
  std::vector<ui::Rect> content_rects;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        (void)original_modal_frame(root.context(), "modal-narrow", [&](ui::Ui& content) {
          content_rects.push_back(content.max_rect());
          static_cast<void>(ui::ui_allocate_space(content, kContent.x, kContent.y));
        });
      },
      ui::Vec2{400.0F, 300.0F});
  harness.frame();
  ASSERT_EQ(content_rects.size(), 1U);
  // The window is 376 x 240 at (12, 30); the content begins at (24, 42) and is 352 wide.
  EXPECT_EQ(content_rects[0].min, (ui::Vec2{24.0F, 42.0F}));
  EXPECT_EQ(content_rects[0].width(), 352.0F);
}

// Escape pressed while a dialog is open is the dialog's: widgets drawn after it in the same frame
// no longer see the press, and without a dialog they do.
TEST(OriginalModalFrame, EscapeIsTakenFromTheInputOfTheWidgetsDrawnAfterTheDialog) {
  bool open = true;
  std::optional<bool> later_saw_escape;
  std::optional<ModalFrameOutcome> seen;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        seen.reset();
        if (open)
          seen = original_modal_frame(root.context(), "modal-escape", [](ui::Ui& content) {
            static_cast<void>(ui::ui_allocate_space(content, kContent.x, kContent.y));
          });
        later_saw_escape = ui::with_input(root.context(), [](ui::InputState& input) {
          return std::any_of(input.events.begin(), input.events.end(), [](const ui::InputEvent& event) {
            return event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Escape;
          });
        });
      },
      kScreen);
  harness.frame();
  harness.key(ui::Key::Escape);
  harness.frame();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->dismissal, ModalDismissal::Escape);
  EXPECT_EQ(later_saw_escape, false);

  open = false;
  harness.frame();
  harness.key(ui::Key::Escape);
  harness.frame();
  EXPECT_EQ(later_saw_escape, true) << "without a dialog the page sees its Escape";
}

// The dialog's hover response covers the content it used, not the margin or the backdrop.
TEST(OriginalModalFrame, TheHoverResponseFollowsThePointerOverTheContent) {
  std::optional<ModalFrameOutcome> seen;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        seen = original_modal_frame(root.context(), "modal-hover", [](ui::Ui& content) {
          static_cast<void>(ui::ui_allocate_space(content, kContent.x, kContent.y));
        });
      },
      kScreen);
  harness.frames(2);
  const ui::Rect content{{kSettled.min.x + 12.0F, kSettled.min.y + 12.0F},
                         {kSettled.max.x - 12.0F, kSettled.max.y - 12.0F}};
  struct HoverCase {
    std::string name;
    ui::Vec2 pointer;
    bool hovered;
  };
  const std::vector<HoverCase> cases{
      {"over the content", content.center(), true},
      {"on the window's margin", {kSettled.min.x + 4.0F, kSettled.min.y + 4.0F}, false},
      {"over the backdrop", {5.0F, 5.0F}, false},
  };
  for (const HoverCase& c : cases) {
    harness.move_to(c.pointer);
    harness.frame();
    ASSERT_TRUE(seen.has_value()) << c.name;
    EXPECT_EQ(seen->hover.hovered, c.hovered) << c.name;
    EXPECT_EQ(seen->hover.rect, content) << c.name;
  }
}

TEST(OriginalModalFrame, AfterADismissalTheNextOpeningStartsAt480By240AndIsRecentredAfterOneFrame) {
  ModalRig rig;
  rig.harness.frames(2);
  ASSERT_TRUE(rig.seen[0].has_value());
  EXPECT_EQ(rig.seen[0]->frame, kSettled);

  // Closed by its caller (its own button), the dialog reopens at its measured size.
  rig.open[0] = false;
  rig.harness.frame();
  rig.open[0] = true;
  rig.harness.frame();
  ASSERT_TRUE(rig.seen[0].has_value());
  EXPECT_TRUE(rig.seen[0]->first_frame);
  EXPECT_EQ(rig.seen[0]->frame, kSettled);

  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  ASSERT_TRUE(rig.seen[0].has_value());
  EXPECT_EQ(rig.seen[0]->dismissal, ModalDismissal::Escape);
  rig.open[0] = false;
  rig.harness.frame();

  // The default 480 x 240 window's top-left corner is (80, 120); the content starts 12 points in.
  rig.open[0] = true;
  rig.harness.frame();
  ASSERT_TRUE(rig.seen[0].has_value());
  EXPECT_EQ(rig.seen[0]->frame, (ui::Rect{{80.0F, 120.0F}, {304.0F, 244.0F}}));
  rig.harness.frame();
  EXPECT_EQ(rig.seen[0]->frame, kSettled);
}

}  // namespace
}  // namespace zk::frontend_controls
