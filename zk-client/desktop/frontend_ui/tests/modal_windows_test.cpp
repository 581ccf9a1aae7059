// The root frame's modal windows: the opening click, the size held to the screen, Escape taken by
// the window alone, the information window's focus return and the options window's reopening.
#include "zk/frontend_ui/modal_windows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

// Reads the input as it stands when called, so after a window is drawn it tells whether the window
// left the Escape press in the queue. False also results when no key was sent, so a test must
// prove the press by other means.
bool escape_seen(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) {
    return std::ranges::any_of(input.events, [](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::Key && event.key == ui::Key::Escape && event.pressed;
    });
  });
}

TEST(ModalWindowSize, AWindowLargerThanTheScreenIsHeldToTheScreenLess24Points) {
  const ui::Rect screen{{0.0F, 0.0F}, {300.0F, 200.0F}};
  // With no size asked for, the limit itself is used: 300 - 24 = 276 and 200 - 24 = 176.
  EXPECT_EQ(modal_window_size(std::nullopt, screen), (ui::Vec2{276.0F, 176.0F}));
  EXPECT_EQ(modal_window_size(ui::Vec2{1000.0F, 1000.0F}, screen), (ui::Vec2{276.0F, 176.0F}));
  EXPECT_EQ(modal_window_size(ui::Vec2{100.0F, 50.0F}, screen), (ui::Vec2{100.0F, 50.0F}));
  // Here 10 - 24 = -14, so the limit would be negative; both sides stop at 1 point instead.
  EXPECT_EQ(modal_window_size(ui::Vec2{100.0F, 50.0F}, ui::Rect{{0.0F, 0.0F}, {10.0F, 10.0F}}),
            (ui::Vec2{1.0F, 1.0F}));
}

TEST(RootWindows, EscapeBelongsToAnOpenWindow) {
  EXPECT_FALSE(root_window_open(false, kNoHomeInformation));
  // 9 is refused while 8 is accepted below, so the item numbers that count as an open window end
  // at 8.
  EXPECT_FALSE(root_window_open(false, 9)) << "the exit confirmation has its own Escape";
  EXPECT_TRUE(root_window_open(true, kNoHomeInformation));
  EXPECT_TRUE(root_window_open(false, 0));
  EXPECT_TRUE(root_window_open(false, 8));
}

// The home page's information window drawn after a page that reports whether it saw Escape.
struct InformationRig {
  // The callback captures this, so a copied or moved rig would leave the harness drawing with the
  // old object's fields.
  InformationRig()
      : harness(
            [this](ui::Ui& root) {
              // Opening inside the callback puts the window's first drawing in the same frame as
              // input queued for it.
              if (open_next) frontend_modal = item;
              open_next = false;
              last = home_information_window(root.context(), frontend_modal, focus_request, false);
              escape_after = escape_seen(root.context());
            },
            {1280.0F, 800.0F}) {}

  std::uint8_t item = 5;
  bool open_next = false;
  std::uint8_t frontend_modal = kNoHomeInformation;
  // 255 is none of the items opened here, so a request written on closing is visible, even for
  // item 0.
  std::uint8_t focus_request = 255;
  ModalClose last = ModalClose::Open;
  bool escape_after = false;
  // Stays the last member: it is built after the fields its callback uses and destroyed before
  // them.
  ui_testkit::UiHarness harness;
};

TEST(HomeInformationWindow, TheOpeningClickNeverClosesItALaterOutsideClickDoes) {
  InformationRig rig;
  rig.open_next = true;
  rig.harness.click_at({5.0F, 5.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.last, ModalClose::Open);
  EXPECT_EQ(rig.frontend_modal, 5);
  rig.harness.frame();
  rig.harness.click_at({5.0F, 5.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.last, ModalClose::Outside);
  EXPECT_EQ(rig.frontend_modal, kNoHomeInformation);
  EXPECT_EQ(rig.focus_request, 5) << "closing item 5's window focuses Quick 2 Player";
  EXPECT_EQ(home_item_information()[5].title, "Quick 2 Player");
}

TEST(HomeInformationWindow, EscapeClosesItAndIsNotSeenAfterIt) {
  InformationRig rig;
  rig.item = 2;
  rig.open_next = true;
  rig.harness.frame();
  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  // Shows that the press did arrive, which gives the false escape_after below its meaning.
  EXPECT_EQ(rig.last, ModalClose::Escape);
  EXPECT_FALSE(rig.escape_after);
  EXPECT_EQ(rig.focus_request, 2);
}

TEST(HomeInformationWindow, ItsBackButtonHasTheFocusAndClosesIt) {
  InformationRig rig;
  rig.item = 0;
  rig.open_next = true;
  rig.harness.frames(2);
  EXPECT_TRUE(rig.harness.find_node_id(ui::Role::Button, "Back").has_value());
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Back"));
  EXPECT_EQ(rig.last, ModalClose::Button);
  EXPECT_EQ(rig.frontend_modal, kNoHomeInformation);
  EXPECT_EQ(rig.focus_request, 0);
}

TEST(MoreSetupOptionsWindow, ClosingGivesTheFocusToItsOpenerOrOpensAgainAfterAnEditor) {
  MoreOptionsFields fields;
  std::uint8_t page = 2;
  bool strike_drawn = false;
  ModalClose last = ModalClose::Open;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        // The page is passed as a callable, so the later change to page is seen by the next frame.
        last = setup_more_options_window(
            root.context(), fields, [&] { return page; }, [&](ui::Ui&) { strike_drawn = true; });
      },
      {1280.0F, 800.0F});
  fields.open = true;
  // The opener is an index into focus_requests; 1 leads to {false, true} after the button closes
  // the window.
  fields.opener = 1;
  harness.frames(2);
  EXPECT_TRUE(strike_drawn);
  ASSERT_TRUE(harness.click_node(ui::Role::Button, kReturnToGameControls));
  EXPECT_EQ(last, ModalClose::Button);
  EXPECT_FALSE(fields.open);
  EXPECT_EQ(fields.focus_requests, (std::array<bool, 2>{false, true}));
  EXPECT_FALSE(fields.reopen);

  // An editor opened from the setup page: the window closes and opens again on return.
  fields.open = true;
  harness.frame();
  page = 10;
  harness.frame();
  EXPECT_FALSE(fields.open);
  EXPECT_TRUE(fields.reopen);
  // Entry 1 was true after the first close and the test never resets it, so this also shows that
  // the old request is gone.
  EXPECT_EQ(fields.focus_requests, (std::array<bool, 2>{false, false}));
}

}  // namespace
}  // namespace zk::frontend_ui
