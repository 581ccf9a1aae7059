// The lobby's bottom bar: who sees which control, Go!'s refusals, the door's label and choice,
// Apply and Cancel changes, a locked page, the Ready box with its refusal, Leave's confirmation and
// the status line's sentence.
#include "zk/menu_online_lobby/lobby_bottom_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu_online/start_reason.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_rig_frame.h"

namespace zk::menu_online_lobby {
namespace {

using menu_online::OnlineAction;

// Controls of the bar are found by two keys, the bar's and the control's own short name, so a test
// can say just "go" or "door".
[[nodiscard]] ui::WidgetId bar(std::string_view name) {
  return ui::widget_id_from_key_pair(kLobbyBarKey, name);
}
// Ready is looked up by a single key of its own, so bar() can't find it.
const ui::WidgetId kReady = ui::widget_id_from_key(kLobbyReadyKey);

// Draws only the bottom bar, from a view, state and status text that a test changes between
// frames; a change shows once another frame has run. Raised actions are recorded and never carried
// out, so the view stays as the test set it: after a SetReady, for instance, own_ready must be
// changed by hand. The frame callback captures this, so a rig has to stay where it was built.
struct BarRig {
  BarRig()
      : harness(
            [this](ui::Ui& ui) {
              // The bar is drawn without online text fields, so there is no field focus to move
              // on.
              testing::lobby_rig_frame(ui, menu, time, nullptr, actions,
                                       [&](menu::MenuFrame& frame, std::vector<OnlineAction>& raised) {
                                         lobby_bottom_bar(frame, state, view,
                                                          ui::Rect{{20.0F, 600.0F}, {1260.0F, 651.2F}},
                                                          status, raised);
                                       });
              // The rig frame clears menu.cues when it starts. Copying them after each draw keeps
              // a click's cue readable even when more frames run before the test looks.
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            ui::Vec2{1280.0F, 800.0F}) {
    // A rig starts as a joiner: member 2, with is_host left at its default.
    view.own_member_id = 2;
  }
  // Turns the rig into the host's, as member 1. Ready is allowed too, so a host's disabled Ready
  // box on a locked page comes from the lock and not from a missing permission.
  void host() {
    view.is_host = true;
    view.own_member_id = 1;
    view.ready_allowed = true;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
  [[nodiscard]] bool shown(std::string_view name) const { return node(bar(name)) != nullptr; }
  // A control that isn't drawn also counts as not enabled. A test that expects false therefore
  // needs shown(), node() or a successful click to tell a disabled control from an absent one.
  [[nodiscard]] bool enabled(ui::WidgetId id) const {
    const ui::AccessNode* found = node(id);
    return found != nullptr && !found->disabled;
  }
  // Clicks the middle of the control's bounds as last drawn: for x from 20 to 120 that is 70.
  // Disabled controls are clicked as well, which is how the refusals are reached. The extra frame
  // lets the result of the click be drawn. Returns false, without clicking, if the control is
  // absent or has no bounds.
  bool click(ui::WidgetId id) {
    const ui::AccessNode* found = harness.node(id);
    if (found == nullptr || !found->bounds) return false;
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
    return true;
  }
  // Hands over what has gathered since the last call and leaves the list empty, so the next check
  // sees later actions only.
  [[nodiscard]] std::vector<OnlineAction> take_actions() { return std::exchange(actions, {}); }
  [[nodiscard]] std::vector<std::uint8_t> take_cues() { return std::exchange(cues, {}); }

  menu_online::LobbyPageView view{};
  menu_online::OnlinePageState state{};
  std::string status{};
  menu::MenuUiState menu{};
  double time = 10.0;
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  // Declared last because its callback reads the members above: they are built before the harness
  // and destroyed after it.
  ui_testkit::UiHarness harness;
};

// Searches the whole list, since other cues may have been gathered in the same frames.
[[nodiscard]] bool cue_heard(const std::vector<std::uint8_t>& cues, std::uint8_t cue) {
  return std::ranges::find(cues, cue) != cues.end();
}

TEST(LobbyBottomBar, AJoinerSeesLeaveSaveReplayAndReadyOnlyTheHostAlsoItsRoomControls) {
  for (const bool host : {false, true}) {
    BarRig rig;
    if (host) rig.host();
    // The replay is offered in both rounds, which shows that Save replay depends on the view's
    // flag and not on being host; the rig without the flag below covers the other half.
    rig.view.shared_replay_available = true;
    rig.frames(2);
    EXPECT_TRUE(rig.shown("leave"));
    EXPECT_TRUE(rig.shown("replay"));
    EXPECT_NE(rig.node(kReady), nullptr);
    for (const std::string_view name : {"go", "door", "apply", "cancel"})
      EXPECT_EQ(rig.shown(name), host) << name;
  }
  BarRig without;
  without.frames(2);
  EXPECT_FALSE(without.shown("replay")) << "no shared replay kept";
}

TEST(LobbyBottomBar, GoIsRefusedWithPendingChangesFirstThenTheStartBlocker) {
  struct Case {
    bool setup_changed;
    std::optional<std::string> blocker;
    bool locked;
    std::string_view title;
    std::string_view message;
  };
  // The first row has both a pending change and a blocker, and only the change is named, which
  // fixes their order. In the last row the lock alone disables Go!, and the notice stays empty.
  for (const Case& c : std::vector<Case>{
           {true, "Close the door before starting.", false, "Apply your changes first",
            "Everyone confirms them again"},
           {false, "Close the door before starting.", false, "Not ready to start",
            "Close the door before starting."},
           {false, std::nullopt, true, "", ""},
       }) {
    // A new rig for each row, so a notice left by the row before can't satisfy the check.
    BarRig rig;
    rig.host();
    rig.view.setup_changed = c.setup_changed;
    rig.view.start_blocker = c.blocker;
    rig.view.locked = c.locked;
    rig.frames(2);
    EXPECT_FALSE(rig.enabled(bar("go")));
    // The click has to reach the disabled button: it raises no action but fills the notice with
    // the reason.
    ASSERT_TRUE(rig.click(bar("go")));
    EXPECT_TRUE(rig.take_actions().empty());
    EXPECT_EQ(rig.menu.notice.title, c.title);
    EXPECT_EQ(rig.menu.notice.message, c.message);
  }
  BarRig rig;
  rig.host();
  rig.frames(2);
  ASSERT_TRUE(rig.click(bar("go")));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::StartMatch{}});
}

TEST(LobbyBottomBar, TheDoorReadsAndTurnsTheRoomsDoorOpenWithoutRoomSettings) {
  struct Case {
    std::optional<menu_online::LobbyRoomSettings> room;
    std::string_view label;
    bool opens;
  };
  // Missing room settings read like a closed door. Label and action both name the opposite of the
  // present state: with door_open true the label is "Close door" and the click raises
  // SetDoor{false}.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, "Open door", true},
           {menu_online::LobbyRoomSettings{.door_open = false}, "Open door", true},
           {menu_online::LobbyRoomSettings{.door_open = true}, "Close door", false},
       }) {
    BarRig rig;
    rig.host();
    rig.view.room_settings = c.room;
    rig.frames(2);
    const ui::AccessNode* door = rig.node(bar("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(ui_testkit::node_name(*door), c.label);
    ASSERT_TRUE(rig.click(bar("door")));
    EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::SetDoor{c.opens}});
  }
}

TEST(LobbyBottomBar, ApplyNeedsChangesAndCancelADraft) {
  BarRig rig;
  rig.host();
  rig.frames(2);
  EXPECT_FALSE(rig.enabled(bar("apply")));
  EXPECT_FALSE(rig.enabled(bar("cancel")));
  rig.view.setup_changed = true;
  rig.view.draft_exists = true;
  rig.frames(1);
  // Apply doesn't reset the view's flags here, because the rig only records it, so Cancel is still
  // enabled for the next click. The expected list also checks the order.
  ASSERT_TRUE(rig.click(bar("apply")));
  ASSERT_TRUE(rig.click(bar("cancel")));
  EXPECT_EQ(rig.take_actions(),
            (std::vector<OnlineAction>{menu_online::ApplySettings{}, menu_online::CancelChanges{}}));
}

TEST(LobbyBottomBar, ALockedPageLeavesOnlyLeaveAndSaveReplay) {
  BarRig rig;
  rig.host();
  rig.view.locked = true;
  // Changes, a draft and a replay are all present, so the lock is what disables Apply and Cancel.
  rig.view.setup_changed = true;
  rig.view.draft_exists = true;
  rig.view.shared_replay_available = true;
  rig.frames(2);
  EXPECT_TRUE(rig.enabled(bar("leave")));
  EXPECT_TRUE(rig.enabled(bar("replay")));
  for (const std::string_view name : {"go", "door", "apply", "cancel"})
    EXPECT_FALSE(rig.enabled(bar(name))) << name;
  EXPECT_FALSE(rig.enabled(kReady));
  ASSERT_TRUE(rig.click(bar("replay")));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::SaveReplay{}});
}

TEST(LobbyBottomBar, ReadyTogglesWhenAllowedElseSaysWhatItWaitsFor) {
  BarRig rig;
  rig.frames(2);
  EXPECT_FALSE(rig.enabled(kReady));
  ASSERT_TRUE(rig.click(kReady));
  EXPECT_TRUE(rig.take_actions().empty());
  EXPECT_EQ(rig.menu.notice.title, "Not ready yet");
  EXPECT_EQ(rig.menu.notice.message, "Wait for the host's Setup");
  // The lobby's own status, once there is one, replaces the general sentence in the refusal.
  rig.view.lobby_status = "Checking the host's Setup\u2026";
  rig.frames(1);
  ASSERT_TRUE(rig.click(kReady));
  EXPECT_EQ(rig.menu.notice.message, "Checking the host's Setup\u2026");

  rig.view.ready_allowed = true;
  rig.frames(1);
  (void)rig.take_cues();
  // Cues from the refused clicks were dropped just before, so the one found below belongs to this
  // toggle.
  ASSERT_TRUE(rig.click(kReady));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::SetReady{true}});
  EXPECT_TRUE(cue_heard(rig.take_cues(), 5)) << "the toggle cue";
  // The box shows the view's own_ready, not its last click. Once that is true, the next click asks
  // for the opposite, SetReady{false}.
  rig.view.own_ready = true;
  rig.frames(1);
  EXPECT_EQ(rig.node(kReady)->toggled, std::optional<bool>(true));
  ASSERT_TRUE(rig.click(kReady));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::SetReady{false}});
}

TEST(LobbyBottomBar, LeaveOpensTheLeaveConfirmation) {
  BarRig rig;
  rig.frames(2);
  (void)rig.take_cues();
  ASSERT_TRUE(rig.click(bar("leave")));
  // The bar only sets the dialog in the shared page state; no action is raised at this point.
  EXPECT_EQ(rig.state.dialog, menu_online::OnlineDialog::LeaveConfirmation);
  EXPECT_TRUE(cue_heard(rig.take_cues(), menu::kCueModalOpened));
  EXPECT_TRUE(rig.take_actions().empty()) << "the confirmation leaves, not the bar";
}

TEST(LobbyBottomBar, TheStatusLineSaysTheDesktopsMessageElseTheLobbysElseWhoMayDoWhat) {
  struct Case {
    bool host;
    std::optional<std::string> lobby_status;
    std::string_view message;
    std::string_view line;
  };
  // The last row has both a lobby status and a message, and the message wins. The role's general
  // sentence appears only when neither is given.
  for (const Case& c : std::vector<Case>{
           {false, std::nullopt, "", "Only the host can change the setup or start the match."},
           {true, std::nullopt, "",
            "Configure the game, open the door to invite players, then close it before Go."},
           {false, "Waiting for the host.", "", "Waiting for the host."},
           {true, "Waiting for the host.", "The door is open: players can join.",
            "The door is open: players can join."},
       }) {
    menu_online::LobbyPageView view;
    view.is_host = c.host;
    view.lobby_status = c.lobby_status;
    EXPECT_EQ(lobby_status_line(view, c.message), c.line);
  }
}

// Beside Go! the host reads what Go! waits for while the page takes changes and no unapplied change
// stands first (that one has its own line); a joiner never does.
TEST(LobbyBottomBar, TheLineBesideGoSaysWhatGoWaitsFor) {
  struct Case {
    bool host;
    std::optional<std::string> blocker;
    bool setup_changed;
    bool locked;
    std::optional<std::string> line;
  };
  const std::string door = "Close the door before starting.";
  // Only the first row gives a line. The others each take away one condition: the blocker, the
  // absence of a pending change, the unlocked page, and being host.
  for (const Case& c : std::vector<Case>{
           {true, door, false, false, "Go! waits: Close the door before starting."},
           {true, std::nullopt, false, false, std::nullopt},
           {true, door, true, false, std::nullopt},
           {true, door, false, true, std::nullopt},
           {false, door, false, false, std::nullopt},
       }) {
    SCOPED_TRACE(c.line.value_or("no line"));
    BarRig rig;
    if (c.host) rig.host();
    rig.view.start_blocker = c.blocker;
    rig.view.setup_changed = c.setup_changed;
    rig.view.locked = c.locked;
    EXPECT_EQ(menu_online::start_reason_line(rig.view), c.line);
    rig.frames(2);
    const ui::AccessNode* shown = rig.node(ui::widget_id_from_key(menu_online::kStartReasonKey));
    // The drawn line must be present exactly when start_reason_line gives one. ASSERT stops here
    // on a mismatch, so the optional is not read empty below.
    ASSERT_EQ(shown != nullptr, c.line.has_value());
    if (shown != nullptr) EXPECT_EQ(ui_testkit::node_name(*shown), *c.line);
    // No line doesn't mean that Go! is enabled: with a pending change or a lock the line is gone
    // and the button still refuses. Joiners are left out, as they have no Go! button.
    if (c.host) EXPECT_EQ(rig.enabled(bar("go")), !c.blocker && !c.setup_changed && !c.locked);
  }
}

}  // namespace
}  // namespace zk::menu_online_lobby
