// The host game and create room dialog: the request each submission queues (the password rule, the
// unlisted switch on the Internet tab only, the trimmed room name), the wait and its outcome, the
// disabled action while the lobby answers, and Cancel.
#include "zk/menu_online_dialogs/host_or_room_dialog.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_online {
namespace {

// Runs the dialog on a 1280 by 800 harness while each test plays the part of the desktop. A test
// writes `view` and `state` between frames; the next `frame()` draws from them, replaces `open`
// and `cues`, and appends the raised requests to `actions`, where they stay until `take()` empties
// it. Nothing here carries a request out, so the tests set the in-flight, hosting and room flags
// by hand to report its progress. A widget can be looked up or clicked only after a frame has put
// it in the tree.
class DialogRig {
 public:
  explicit DialogRig(HostOrRoomMode mode_)
      : mode(mode_),
        harness(
            [this](ui::Ui& ui) {
              menu.cues.clear();
              menu::update_menu_motion_clock(menu.motion, 10.0, 1.0F / 60.0F, true, false);
              menu::begin_menu_input_frame(menu, ui.context());
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
              std::vector<OnlineAction> raised;
              open = host_or_room_dialog(frame, state, view, ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, mode,
                                         raised);
              // The layer goes back to 0 once the dialog is drawn, so a value the dialog left
              // there does not carry into the next frame.
              menu.focus.layer = 0;
              std::ranges::move(raised, std::back_inserter(actions));
              cues = menu.cues;
            },
            ui::Vec2{1280.0F, 800.0F}) {
    view.player_name = " Ada ";
    state.dialog = mode == HostOrRoomMode::HostGame ? OnlineDialog::HostGame : OnlineDialog::CreateRoom;
  }

  void frame() { harness.frame(); }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return harness.node(ui::widget_id_from_key(key));
  }
  // Clicks the middle of the widget's last drawn bounds, then runs a frame; bounds of {100, 200,
  // 300, 240} give the point (200, 220). True means only that the widget was found with bounds,
  // not that the press had an effect.
  [[nodiscard]] bool click(std::string_view key) {
    const ui::AccessNode* found = node(key);
    if (found == nullptr || !found->bounds) return false;
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>(b[0] + b[2]) * 0.5F, static_cast<float>(b[1] + b[3]) * 0.5F});
    frame();
    return true;
  }
  // Takes the field's own number, not an array position: the page array starts at
  // `kFirstPageField`, so a smaller number would index outside it.
  [[nodiscard]] std::string& field(std::uint8_t index) { return state.fields.page[index - kFirstPageField]; }
  [[nodiscard]] std::vector<OnlineAction> take() { return std::exchange(actions, {}); }

  HostOrRoomMode mode;
  HostOrRoomView view{};
  OnlinePageState state{};
  menu::MenuUiState menu{};
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  bool open = true;
  // Declared last because its callback uses the members above through `this`: they are constructed
  // before it and destroyed after it.
  ui_testkit::UiHarness harness;
};

TEST(HostOrRoomDialog, APasswordOfOnlySpacesIsAnOpenGameAndOneWithATrailingSpaceKeepsIt) {
  EXPECT_EQ(dialog_password(""), std::nullopt);
  EXPECT_EQ(dialog_password("   "), std::nullopt);
  EXPECT_EQ(dialog_password("tea "), "tea ");
}

TEST(HostOrRoomDialog, HostingSendsTheUnlistedSwitchOnlyFromTheInternetTab) {
  DialogRig rig(HostOrRoomMode::HostGame);
  rig.frame();
  ASSERT_NE(rig.node(kOnlineGameUnlistedKey), nullptr);
  ASSERT_TRUE(rig.click(kOnlineGameUnlistedKey));
  EXPECT_TRUE(rig.state.host_unlisted);
  rig.field(13) = "Duel";
  rig.field(14) = "   ";
  ASSERT_TRUE(rig.click(kOnlineGameHostKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{HostOnlineGame{true, "Duel", std::nullopt}}));
  EXPECT_TRUE(rig.state.dialog_waiting);

  DialogRig local(HostOrRoomMode::HostGame);
  local.view.local_network = true;
  // The switch is left on in the state although this tab does not draw it, so the false expected
  // below shows that the tab decides and not the stored value.
  local.state.host_unlisted = true;
  local.frame();
  EXPECT_EQ(local.node(kOnlineGameUnlistedKey), nullptr);
  local.field(14) = "pw ";
  ASSERT_TRUE(local.click(kOnlineGameHostKey));
  EXPECT_EQ(local.take(), (std::vector<OnlineAction>{HostOnlineGame{false, "", std::string("pw ")}}));
}

TEST(HostOrRoomDialog, TheOutcomeClosesTheDialogOrShowsWhyAndKeepsTheDrafts) {
  DialogRig rig(HostOrRoomMode::HostGame);
  rig.field(13) = "Duel";
  rig.frame();
  ASSERT_TRUE(rig.click(kOnlineGameHostKey));
  ASSERT_EQ(rig.take().size(), 1U);
  // The request runs: the dialog waits.
  rig.view.request_in_flight = rig.view.hosting_request_in_flight = true;
  rig.frame();
  EXPECT_TRUE(rig.open);
  EXPECT_EQ(rig.node(kOnlineGameHostKey)->label, "Waiting\u2026");
  // It failed: the notice and the red line, the draft kept.
  rig.view.request_in_flight = rig.view.hosting_request_in_flight = false;
  rig.view.status_text = "Enter a port number between 1 and 65535.";
  rig.frame();
  EXPECT_TRUE(rig.open);
  EXPECT_EQ(rig.menu.notice.title, "Game not created");
  // Both in-flight flags are down and `hosting` is still false, which is what the waiting dialog
  // reads as a failure; its reason comes from `status_text`.
  EXPECT_EQ(rig.menu.notice.message, rig.view.status_text);
  EXPECT_EQ(rig.state.dialog_text, rig.view.status_text);
  EXPECT_EQ(rig.field(13), "Duel");
  // The next submission clears the line first; hosted, the dialog closes and forgets its drafts.
  ASSERT_TRUE(rig.click(kOnlineGameHostKey));
  // `status_text` still holds the old failure, so the empty line shows that submitting clears the
  // dialog's own copy.
  EXPECT_FALSE(rig.state.dialog_text);
  // Success may arrive without a frame that saw the request in flight: `hosting` alone ends the
  // wait.
  rig.view.hosting = true;
  rig.frame();
  EXPECT_FALSE(rig.open);
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  EXPECT_TRUE(rig.field(13).empty());
}

TEST(HostOrRoomDialog, ARoomIsCreatedWithItsTrimmedNameOnceNoRequestRuns) {
  DialogRig rig(HostOrRoomMode::CreateRoom);
  rig.view.request_in_flight = true;
  rig.frame();
  EXPECT_TRUE(rig.node(kOnlineRoomCreateKey)->disabled);
  // The click lands on the disabled button and returns true, so the empty queue is what proves
  // that nothing was submitted.
  ASSERT_TRUE(rig.click(kOnlineRoomCreateKey));
  EXPECT_TRUE(rig.take().empty());

  rig.view.request_in_flight = false;
  rig.field(11) = "  Den ";
  rig.field(12) = "key";
  rig.state.browser_first_row = 5;
  rig.frame();
  ASSERT_TRUE(rig.click(kOnlineRoomCreateKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{CreateOnlineRoom{"Den", std::string("key")}}));
  // Being in a room is the success signal in this mode, as `hosting` is for a game. It also sends
  // the browser back from row 5 to its first row.
  rig.view.in_room = true;
  rig.frame();
  EXPECT_FALSE(rig.open);
  EXPECT_TRUE(rig.field(11).empty());
  EXPECT_TRUE(rig.field(12).empty());
  EXPECT_EQ(rig.state.browser_first_row, 0U);
}

TEST(HostOrRoomDialog, CancelGivesUpOnlyARequestItWaitsFor) {
  DialogRig editing(HostOrRoomMode::HostGame);
  editing.frame();
  ASSERT_TRUE(editing.click(kOnlineGameCancelKey));
  EXPECT_TRUE(editing.take().empty());
  EXPECT_FALSE(editing.open);
  EXPECT_EQ(editing.state.dialog, OnlineDialog::None);

  DialogRig waiting(HostOrRoomMode::HostGame);
  waiting.frame();
  ASSERT_TRUE(waiting.click(kOnlineGameHostKey));
  (void)waiting.take();
  waiting.view.request_in_flight = waiting.view.hosting_request_in_flight = true;
  waiting.frame();
  ASSERT_TRUE(waiting.click(kOnlineGameCancelKey));
  EXPECT_EQ(waiting.take(), (std::vector<OnlineAction>{CancelHostingRequest{}}));
  EXPECT_FALSE(waiting.state.dialog_waiting);
  // Cues are cleared at the start of each frame, so this one was raised in the frame that `click`
  // ran last.
  EXPECT_NE(std::ranges::find(waiting.cues, menu::kCueBack), waiting.cues.end());
}

}  // namespace
}  // namespace zk::menu_online
