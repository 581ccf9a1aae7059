// The action replay panel, drawn headless and read through the accessibility tree: what it offers
// with no replay open (the boundary request and the R key, the review button and the closed notice,
// saving, the saved replays and loading them with every outcome's sentence), what it does while a
// replay is open (Escape, Space held and released, the replay world and the control bar), and the
// whole road through a prepared test match: review the completed action, watch it, return.
#include "zk/action_replay_panel/action_replay_panel.h"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../../action_replay/tests/action_replay_test_support.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay/replay_control_bar.h"
#include "zk/action_replay/replay_storage.h"
#include "zk/runtime/match_runtime.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::action_replay_panel {
namespace {

using action_replay::ActionReplayRequestCode;
using runtime::ActionReplayStatus;
using ui::Role;
using ui_testkit::UiHarness;

constexpr ui::Vec2 kPanelScreen{1000.0F, 600.0F};
// The region handed to the panel is the whole test screen, so its corners are (0, 0) and (1000,
// 600).
const ui::Rect kPanelRegion{{0.0F, 0.0F}, kPanelScreen};

// A runtime whose replay status the test sets; it records the requests, loads and presented frames.
class PanelRuntime final : public runtime::MatchRuntime {
 public:
  // Each call returns a fresh copy, so a test may change `status` between frames without touching
  // a record the panel already holds. The panel asks again after a request or load and then sees
  // the new values. An empty `status` gives a null pointer, which makes the panel return before it
  // reads any key.
  [[nodiscard]] std::shared_ptr<const ActionReplayStatus> action_replay_state() const override {
    if (!status) return nullptr;
    return std::make_shared<const ActionReplayStatus>(*status);
  }
  [[nodiscard]] std::expected<void, base::TextError> request_action_replay(
      const runtime::ActionReplayRequest& request, bool flag) override {
    // The request is recorded before the refusal is considered, so a refused request still counts
    // in `requests`.
    requests.emplace_back(static_cast<ActionReplayRequestCode>(request.code), flag);
    if (refusal) return std::unexpected(base::TextError(*refusal));
    return {};
  }
  // Three fixed bytes are enough: the tests that save through this runtime check the status line
  // and the list of names, not the contents of the file.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> save_action_replay() override {
    return std::vector<std::uint8_t>{1, 2, 3};
  }
  [[nodiscard]] std::expected<void, base::TextError> load_action_replay(
      std::vector<std::uint8_t> bytes) override {
    // Recorded before the refusal too, so `loaded` counts the loads that reached the match. A file
    // that could not be read does not get this far.
    loaded.push_back(std::move(bytes));
    if (load_refusal) return std::unexpected(base::TextError(*load_refusal));
    // The load function reads the status again straight after a successful load and refreshes
    // gameplay input only if it finds a replay open, so the flag has to be set here and not by the
    // test afterwards.
    if (status) status->replay_open = true;
    return {};
  }
  // Draws nothing and just counts, so a test can tell whether the panel got as far as presenting
  // the replay world in a frame.
  void present_frame(ui::Ui&) override { ++presented; }

  // Starts as a default record, not an empty one, so tests can write through `status->` directly.
  // Resetting it stands for a match without a replay record.
  std::optional<ActionReplayStatus> status = ActionReplayStatus{};
  std::optional<std::string> refusal{};
  std::optional<std::string> load_refusal{};
  std::vector<std::pair<ActionReplayRequestCode, bool>> requests{};
  std::vector<std::vector<std::uint8_t>> loaded{};
  int presented = 0;
};

class PanelServices final : public ReplayPanelServices {
 public:
  void refresh_gameplay_input() override { ++refreshes; }
  void step_music_playlist() override { ++music_steps; }
  // A constant clock makes the start of a saved file's name predictable: with seed 7 it is
  // "replay-1700000000000-s7-".
  [[nodiscard]] std::uint64_t wall_milliseconds() const override { return 1'700'000'000'000; }
  int refreshes = 0;
  int music_steps = 0;
};

// The panel on a page of its own, with an optional text field drawn before it.
struct PanelPage {
  // `desktop` holds pointers to `runtime` and `services`, and the harness callback captures
  // `this`, so a page must stay where it was built; a copy would still point into the first one.
  // The harness is declared last so that what its callback draws from is constructed before it and
  // destroyed after it.
  PanelRuntime runtime;
  PanelServices services;
  testkit::GameFolder folder;
  ReplayPanelDesktop desktop;
  bool drew_world = false;
  bool text_field = false;
  std::string typed;
  UiHarness harness{[this](ui::Ui& ui) {
                      if (text_field) {
                        ui::StringTextBuffer buffer(typed);
                        ui::TextEditOptions options;
                        options.text = &buffer;
                        // The fixed id lets a test give this field the keyboard focus from outside
                        // the callback.
                        options.id = ui::widget_id_from_key("chat-line");
                        static_cast<void>(ui::text_edit_show(ui, std::move(options)));
                      }
                      // Holds the panel's return value, which says that a replay has the page. It
                      // is also true in the frame where Escape is pressed, although no world is
                      // drawn then.
                      drew_world = action_replay_panel(desktop, ui, kPanelRegion);
                    },
                    kPanelScreen};

  PanelPage() {
    desktop.match = &runtime;
    desktop.services = &services;
    // `add_saved` writes below user/replays in the same test folder, which is where the panel
    // looks for saved replays given this path.
    desktop.user_data_folder = folder.root() + "/user";
    desktop.setup_seed = 7;
  }

  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // Looks through the shapes painted in the last frame and wants the whole text to be equal, so
  // part of a longer line is not a match.
  [[nodiscard]] bool has_text(std::string_view text) const {
    for (const ui::ClippedShape& shape : harness.output().shapes) {
      if (const auto* t = std::get_if<ui::TextShape>(&shape.shape.value); t && t->galley->job->text == text)
        return true;
    }
    return false;
  }
  void add_saved(std::string_view name) { folder.add_file(fmt::format("user/replays/{}", name), "replay"); }
  // Drops the flags, for tests that care only about which requests were sent and in what order.
  [[nodiscard]] std::vector<ActionReplayRequestCode> kinds() const {
    std::vector<ActionReplayRequestCode> out;
    for (const auto& [kind, flag] : runtime.requests) out.push_back(kind);
    return out;
  }
};

// The two passes end at different early returns: a null match first, then a match whose status is
// null. R is pressed in both to show that no request slips out before those checks.
TEST(ActionReplayPanel, WithoutAMatchOrAReplayRecordItDoesNothing) {
  for (const bool with_match : {false, true}) {
    PanelPage page;
    if (!with_match) page.desktop.match = nullptr;
    page.runtime.status.reset();
    page.harness.key(ui::Key::R);
    (void)page.harness.frame();
    EXPECT_FALSE(page.drew_world);
    EXPECT_TRUE(page.harness.output().shapes.empty());
    EXPECT_TRUE(page.runtime.requests.empty());
    // The list of saved replays is read by the live controls, so an unread list shows that they
    // were not reached.
    EXPECT_FALSE(page.desktop.saved_replays.loaded);
  }
}

TEST(ActionReplayPanel, TheBoundaryButtonFollowsEligibilityAndThePendingRequest) {
  // The text depends on `requested` alone, while the button is enabled only when `eligible` is
  // true and `requested` is false. The third case is therefore eligible and still greyed.
  struct Case {
    const char* what;
    bool eligible;
    bool requested;
    const char* text;
    bool enabled;
  };
  const Case cases[] = {
      {"eligible", true, false, "Replay this action (R)", true},
      {"not eligible", false, false, "Replay this action (R)", false},
      {"requested", true, true, "Action replay requested", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelPage page;
    page.runtime.status->boundary_request_available = c.eligible;
    page.runtime.status->boundary_requested = c.requested;
    (void)page.harness.frame();
    const ui::AccessNode* node = page.button(c.text);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->disabled, !c.enabled);
    // The click is sent to greyed buttons as well; finding the node succeeds either way, and the
    // number of requests below tells whether the button took the click.
    ASSERT_TRUE(page.harness.click_node(Role::Button, c.text));
    EXPECT_EQ(page.runtime.requests.size(), c.enabled ? 1u : 0u);
  }
}

TEST(ActionReplayPanel, RRequestsTheBoundaryReplayUnlessATextFieldHasTheKeyboard) {
  PanelPage page;
  page.runtime.status->boundary_request_available = true;
  page.harness.key(ui::Key::R);
  (void)page.harness.frame();
  ASSERT_EQ(page.kinds(), std::vector{ActionReplayRequestCode::kRequestAtBoundary});
  // With a modifier R is not the panel's.
  page.harness.key(ui::Key::R, ui::Modifiers{.ctrl = true});
  (void)page.harness.frame();
  // The panel asks the input for R with an empty modifier set, so Ctrl+R is left alone and the
  // count stays at the one request from before.
  EXPECT_EQ(page.runtime.requests.size(), 1u);

  PanelPage typing;
  typing.runtime.status->boundary_request_available = true;
  typing.text_field = true;
  (void)typing.harness.frame();
  // The field is drawn once before it is given the focus, and another frame passes before R is
  // pressed, so that the field already owns the keyboard when the panel looks.
  ui::request_focus(typing.harness.context(), ui::widget_id_from_key("chat-line"));
  (void)typing.harness.frame();
  typing.harness.key(ui::Key::R);
  (void)typing.harness.frame();
  // The boundary request is available here, so the focused field is the sole reason for the
  // silence. The panel checks the focus before it takes the press, which leaves the R in the input
  // for the field.
  EXPECT_TRUE(typing.runtime.requests.empty());
}

TEST(ActionReplayPanel, InTheImmersiveViewRStillRequestsAndNothingIsDrawn) {
  PanelPage page;
  page.desktop.immersive_match_view = true;
  page.runtime.status->boundary_request_available = true;
  // With this set the normal live page would offer the review and save buttons, so their absence
  // below is due to the immersive view.
  page.runtime.status->can_replay_now = true;
  page.harness.key(ui::Key::R);
  (void)page.harness.frame();
  EXPECT_FALSE(page.drew_world);
  EXPECT_EQ(page.kinds(), std::vector{ActionReplayRequestCode::kRequestAtBoundary});
  EXPECT_EQ(page.button("Review completed action"), nullptr);
  EXPECT_TRUE(page.harness.output().shapes.empty());
  // Not eligible: R asks for nothing.
  page.runtime.status->boundary_request_available = false;
  page.harness.key(ui::Key::R);
  (void)page.harness.frame();
  // Still the one request from the first press; the second R was taken from the input but led to
  // nothing.
  EXPECT_EQ(page.runtime.requests.size(), 1u);
}

TEST(ActionReplayPanel, ReviewAndSaveAreOfferedWhenAReplayMayOpen) {
  PanelPage page;
  (void)page.harness.frame();
  ASSERT_NE(page.button("Review completed action"), nullptr);
  // The review button is drawn greyed when no replay can open, whereas the save button is left out
  // altogether.
  EXPECT_TRUE(page.button("Review completed action")->disabled);
  EXPECT_EQ(page.button("Save replay"), nullptr);

  page.runtime.status->can_replay_now = true;
  // A leftover line from an earlier save, there to show that opening a review clears it.
  page.desktop.saved_replays.status_line = "Saved replay: old.zkreplay";
  (void)page.harness.frame();
  EXPECT_FALSE(page.button("Review completed action")->disabled);
  // The test runtime accepts the request but does not set `replay_open`, so the live controls are
  // still on the page for the save click further down.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Review completed action"));
  EXPECT_EQ(page.kinds(), std::vector{ActionReplayRequestCode::kOpenCurrentAction});
  // Request 0 clears the replay status text first.
  EXPECT_EQ(page.desktop.saved_replays.status_line, "");
  // One accepted request steps the music once, even though no replay has opened.
  EXPECT_EQ(page.services.music_steps, 1);

  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save replay"));
  // `rfind` with position 0 can match only at the start, so this is a "starts with" test. The rest
  // of the name after the seed is left open.
  ASSERT_EQ(page.desktop.saved_replays.status_line.rfind("Saved replay: replay-1700000000000-s7-", 0), 0u)
      << page.desktop.saved_replays.status_line;
  // The list was first read while there were no files, so the new name shows that saving brings
  // the list up to date as well.
  ASSERT_EQ(page.desktop.saved_replays.names.size(), 1u);
  (void)page.harness.frame();
  EXPECT_TRUE(page.has_text(page.desktop.saved_replays.status_line));
}

// What the page draws after the panel starts below the panel's last row, so that a status line
// under it never lies over the panel's own texts.
TEST(ActionReplayPanel, WhatFollowsThePanelStartsBelowIt) {
  // Built by hand because `PanelPage` draws nothing after the panel, and here the position of the
  // next widget is the point.
  PanelRuntime runtime;
  runtime.status->can_replay_now = true;
  runtime.status->message = "Returned to live match.";
  PanelServices services;
  testkit::GameFolder folder;
  ReplayPanelDesktop desktop;
  desktop.match = &runtime;
  desktop.services = &services;
  desktop.user_data_folder = folder.root() + "/user";
  desktop.saved_replays.status_line = "Saved replay: replay-a.zkreplay";
  UiHarness harness(
      [&](ui::Ui& ui) {
        // The panel gets the page's own rectangle, so both lay out in the same space. The panel is
        // a child with its own cursor and must move the page's cursor itself: if its last row ends
        // at y = 140 and the page's cursor is at 8, it allocates 132, and the label starts no
        // higher than 140.
        static_cast<void>(action_replay_panel(desktop, ui, ui.max_rect()));
        static_cast<void>(ui::ui_label(ui, "Time: 0:12"));
      },
      kPanelScreen);
  harness.frame();
  harness.frame();
  const ui::AccessNode* after = harness.find_node(Role::Label, "Time: 0:12");
  ASSERT_NE(after, nullptr);
  ASSERT_TRUE(after->bounds.has_value());
  for (const auto& [role, name] :
       std::vector<std::pair<Role, std::string_view>>{{Role::Button, kReviewActionText},
                                                      {Role::Button, kSaveReplayText},
                                                      {Role::Label, "Returned to live match."},
                                                      {Role::Label, "Saved replay: replay-a.zkreplay"}}) {
    const ui::AccessNode* node = harness.find_node(role, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_TRUE(node->bounds.has_value()) << name;
    // Bounds are (x0, y0, x1, y1).
    EXPECT_LE((*node->bounds)[3], (*after->bounds)[1]) << name << " reaches under the label that follows";
  }
}

TEST(ActionReplayPanel, ARefusedRequestLandsInTheHotseatActionStatus) {
  PanelPage page;
  // Without this the review button would be greyed and the click would not reach the runtime.
  page.runtime.status->can_replay_now = true;
  page.runtime.refusal = "Action replay is already open.";
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Review completed action"));
  EXPECT_EQ(page.desktop.hotseat_action_status, "Action replay is already open.");
  page.runtime.refusal.reset();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Review completed action"));
  // An accepted request writes an empty text, so the sentence of an earlier refusal does not
  // linger.
  EXPECT_EQ(page.desktop.hotseat_action_status, "");
}

TEST(ActionReplayPanel, AfterAReplayClosesReviewTakesFocusOnlyOnceANewReplayMayOpen) {
  PanelPage page;
  page.runtime.status->returned_to_live = true;
  const ui::FrameOutput& waiting = page.harness.frame();
  // While a closed replay is still being noticed and no new one may open, the panel asks to be
  // redrawn after 16,000,000 ns, which is 16 ms. Without that an idle page would not notice when
  // `can_replay_now` turns true.
  EXPECT_EQ(waiting.viewport_outputs.at(0).repaint_delay, (ui::RepaintDelay{0, 16'000'000}));
  // The return is not acknowledged yet; doing so now would lose the moment at which the focus
  // should move.
  EXPECT_TRUE(page.runtime.requests.empty());
  (void)page.harness.frame();
  EXPECT_NE(ui::focused_widget(page.harness.context()),
            page.harness.find_node_id(Role::Button, "Review completed action"));

  page.runtime.status->can_replay_now = true;
  (void)page.harness.frame();
  // The focus request and the acknowledgement go out in the same frame, the first one in which a
  // replay may open.
  EXPECT_EQ(page.kinds(), std::vector{ActionReplayRequestCode::kAcknowledgeReturn});
  // The test runtime does not act on the acknowledgement, so the test clears the flag itself. Left
  // set, the next frame would ask for the focus and acknowledge a second time.
  page.runtime.status->returned_to_live = false;
  (void)page.harness.frame();
  EXPECT_EQ(ui::focused_widget(page.harness.context()),
            page.harness.find_node_id(Role::Button, "Review completed action"));
}

TEST(ActionReplayPanel, WithNoSavedReplaysNeitherTheDropDownNorLoadIsShown) {
  PanelPage page;
  (void)page.harness.frame();
  // An empty result counts as read too, so a player without saved replays does not cause a folder
  // scan in every frame.
  EXPECT_TRUE(page.desktop.saved_replays.loaded);
  EXPECT_EQ(page.harness.find_node(Role::ComboBox, ""), nullptr);
  // Goes by role over the whole tree, so a drop-down would be found whatever its name is.
  for (const auto& [id, node] : page.harness.tree().nodes) EXPECT_NE(node.role, Role::ComboBox);
  EXPECT_EQ(page.button("Load replay"), nullptr);
}

TEST(ActionReplayPanel, AVanishedSelectionFallsBackToTheFirstListedName) {
  PanelPage page;
  page.add_saved("replay-b.zkreplay");
  // The times are set by hand so that the order does not depend on how fast the files are written.
  // The larger time is listed first, which puts b before a, against the order of the names.
  page.folder.set_modified("user/replays/replay-b.zkreplay", 2'000'000'000);
  page.add_saved("replay-a.zkreplay");
  page.folder.set_modified("user/replays/replay-a.zkreplay", 1'000'000'000);
  page.desktop.saved_replays.selected = "replay-gone.zkreplay";
  (void)page.harness.frame();
  ASSERT_EQ(page.desktop.saved_replays.names,
            (std::vector<std::string>{"replay-b.zkreplay", "replay-a.zkreplay"}));
  // The panel writes the name it fell back to into `selected`, so the load button acts on the name
  // the closed drop-down shows.
  EXPECT_EQ(page.desktop.saved_replays.selected, "replay-b.zkreplay");
  const ui::AccessNode* combo = nullptr;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (node.role == Role::ComboBox) combo = &node;
  }
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->value, "replay-b.zkreplay");
  ASSERT_NE(page.button("Load replay"), nullptr);
  // The list is read once a run; a name chosen in the drop-down is stored back.
  page.desktop.saved_replays.selected = "replay-a.zkreplay";
  page.add_saved("replay-c.zkreplay");
  (void)page.harness.frame();
  // replay-c was added after the first read and stays unlisted, since `loaded` is already set.
  EXPECT_EQ(page.desktop.saved_replays.names.size(), 2u);
  // This name is in the list, so it is kept although it is not the first one.
  EXPECT_EQ(page.desktop.saved_replays.selected, "replay-a.zkreplay");
}

TEST(ActionReplayPanel, LoadingReportsEachOutcomeInTheReplayStatusText) {
  PanelPage page;
  page.add_saved("replay-a.zkreplay");
  // Put here to show which outcomes leave this text alone: the failed load keeps it, the
  // successful one clears it.
  page.desktop.hotseat_action_status = "an earlier refusal";
  (void)page.harness.frame();
  ASSERT_EQ(page.desktop.saved_replays.selected, "replay-a.zkreplay");

  // The match refuses: its text, and the list is not read again.
  page.runtime.load_refusal = "Close the active replay before loading another replay.";
  // Added after the list was read, so the number of names shows whether a failure scans the folder
  // again.
  page.add_saved("replay-b.zkreplay");
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Load replay"));
  EXPECT_EQ(page.desktop.saved_replays.status_line,
            "Could not load replay-a.zkreplay: Close the active replay before loading another replay.");
  EXPECT_EQ(page.desktop.saved_replays.names.size(), 1u);
  ASSERT_EQ(page.runtime.loaded.size(), 1u);
  // The bytes `add_saved` wrote arrive at the match unchanged.
  EXPECT_EQ(page.runtime.loaded.front(), (std::vector<std::uint8_t>{'r', 'e', 'p', 'l', 'a', 'y'}));
  EXPECT_EQ(page.desktop.hotseat_action_status, "an earlier refusal");

  // The file is gone: the failure, and the list is read again.
  page.folder.remove("user/replays/replay-a.zkreplay");
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Load replay"));
  // The message names the file that was asked for, though the selection moves on to replay-b. The
  // load function copies the name before it reads the list again, because that can change
  // `selected`.
  EXPECT_EQ(page.desktop.saved_replays.status_line,
            "Could not load replay-a.zkreplay: Replay file replay-a.zkreplay was not found.");
  EXPECT_EQ(page.desktop.saved_replays.names, std::vector<std::string>{"replay-b.zkreplay"});
  EXPECT_EQ(page.desktop.saved_replays.selected, "replay-b.zkreplay");
  // Still the one load from the refusal above: a file that cannot be read is reported without
  // calling the match.
  EXPECT_EQ(page.runtime.loaded.size(), 1u);

  // Success: the replay opens, gameplay input is refreshed and the music steps.
  page.runtime.load_refusal.reset();
  // Set beforehand so that the check below can see it being cleared.
  page.desktop.pending_gameplay_input_refresh = true;
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Load replay"));
  EXPECT_EQ(page.desktop.saved_replays.status_line, "Loaded replay: replay-b.zkreplay");
  EXPECT_EQ(page.desktop.hotseat_action_status, "");
  EXPECT_FALSE(page.desktop.pending_gameplay_input_refresh);
  // The two failed loads returned before this step, so one refresh and one music step belong to
  // the success. They are counted before another frame is drawn, because with the replay now open
  // that frame would send a fast-forward request and raise both numbers.
  EXPECT_EQ(page.services.refreshes, 1);
  EXPECT_EQ(page.services.music_steps, 1);

  // Without a match or a replays folder.
  ReplayPanelDesktop alone;
  // Called directly, since the panel draws no load button without a match.
  load_selected_replay(alone);
  EXPECT_EQ(alone.saved_replays.status_line, "There is no active match.");
  page.desktop.user_data_folder.reset();
  // Also called directly: the replay opened above hides the live controls. A missing folder takes
  // the same path as an unreadable file, so the sentence has the same beginning.
  load_selected_replay(page.desktop);
  EXPECT_EQ(page.desktop.saved_replays.status_line,
            "Could not load replay-b.zkreplay: User replay storage is unavailable.");
}

TEST(ActionReplayPanel, WhileOpenEscapeReturnsAtOnceWithoutDrawingTheWorld) {
  PanelPage page;
  page.runtime.status->replay_open = true;
  page.harness.key(ui::Key::Escape);
  (void)page.harness.frame();
  // True although nothing was drawn: the replay still owned the page in this frame, and the caller
  // must not draw its own content over it.
  EXPECT_TRUE(page.drew_world);
  // The fast-forward request that normally goes out in every open frame is missing, because Escape
  // returns before that step.
  EXPECT_EQ(page.kinds(), std::vector{ActionReplayRequestCode::kReturnToLive});
  EXPECT_EQ(page.runtime.presented, 0);
  EXPECT_EQ(page.button("Return to live match (Escape)"), nullptr);
}

TEST(ActionReplayPanel, SpaceFastForwardsExactlyWhileHeld) {
  PanelPage page;
  page.runtime.status->replay_open = true;
  // Sends the press alone, so Space stays down through the second frame until the release is
  // pushed.
  page.harness.push(ui::InputEvent::key_event(ui::Key::Space, true));
  (void)page.harness.frame();
  (void)page.harness.frame();
  page.harness.push(ui::InputEvent::key_event(ui::Key::Space, false));
  (void)page.harness.frame();
  // The state of the key is sent in each frame, not only when it changes: true for the press, true
  // while it is held, false after the release. The last one is what ends the fast-forward.
  const std::vector<std::pair<ActionReplayRequestCode, bool>> expected{
      {ActionReplayRequestCode::kHoldFastForward, true},
      {ActionReplayRequestCode::kHoldFastForward, true},
      {ActionReplayRequestCode::kHoldFastForward, false}};
  EXPECT_EQ(page.runtime.requests, expected);
  EXPECT_EQ(page.runtime.presented, 3);
  // An open replay refreshes gameplay input on every request.
  EXPECT_EQ(page.services.refreshes, 3);
}

TEST(ActionReplayPanel, AnOpenReplayDrawsTheWorldAndTheControlBarWhoseAnswersAreSent) {
  PanelPage page;
  page.runtime.status->replay_open = true;
  page.runtime.status->total = 100;
  (void)page.harness.frame();
  EXPECT_TRUE(page.drew_world);
  EXPECT_EQ(page.runtime.presented, 1);
  ASSERT_NE(page.button("Return to live match (Escape)"), nullptr);
  EXPECT_EQ(page.button("Review completed action"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Pause replay"));
  // Each frame sends the fast-forward state first and the bar's answer after it, so the answer to
  // the click is the last request recorded.
  EXPECT_EQ(page.runtime.requests.back(), std::make_pair(ActionReplayRequestCode::kSetPaused, true));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save action replay to file"));
  // Saving from the bar goes to the folder and not through a request, so its result is read from
  // the status line.
  EXPECT_EQ(page.desktop.saved_replays.status_line.rfind("Saved replay: ", 0), 0u);
}

// The whole road through a prepared test match: the completed action is reviewed, prepared on the
// worker, watched, and left with Escape.
TEST(ActionReplayPanel, ReviewsTheCompletedActionOfAPreparedMatchAndReturns) {
  // Declared before the desktop and the harness, because `desktop.match` is a plain pointer to the
  // owner and the match has to outlive both.
  action_replay::testing::OwnerMatch m;
  m.record_first_action();
  PanelServices services;
  testkit::GameFolder folder;
  ReplayPanelDesktop desktop;
  desktop.match = m.owner.get();
  desktop.services = &services;
  desktop.user_data_folder = folder.root() + "/user";
  bool drew_world = false;
  UiHarness harness([&](ui::Ui& ui) { drew_world = action_replay_panel(desktop, ui, kPanelRegion); },
                    kPanelScreen);
  (void)harness.frame();
  ASSERT_NE(harness.find_node(Role::Button, "Review completed action"), nullptr);
  ASSERT_FALSE(harness.find_node(Role::Button, "Review completed action")->disabled);
  ASSERT_TRUE(harness.click_node(Role::Button, "Review completed action"));
  // The replay counts as open as soon as the request is accepted, before its world has been
  // prepared.
  ASSERT_TRUE(m.owner->replay_open()) << desktop.hotseat_action_status;
  // Counted before the next frame, which would send a fast-forward request and refresh the input
  // again.
  EXPECT_EQ(services.refreshes, 1);

  // Waits for the worker, so that the frame below is drawn with a prepared replay and does not
  // depend on timing.
  m.wait_until_ready();
  ASSERT_NE(m.owner->replay_runtime(), nullptr) << m.owner->status_message();
  (void)harness.frame();
  EXPECT_TRUE(drew_world);
  ASSERT_NE(harness.find_node(Role::Button, "Return to live match (Escape)"), nullptr);
  harness.key(ui::Key::Escape);
  (void)harness.frame();
  EXPECT_FALSE(m.owner->replay_open());
  EXPECT_EQ(m.owner->status_message(), "Returned to live match.");
  EXPECT_EQ(desktop.hotseat_action_status, "");
  (void)harness.frame();
  // It takes a further frame for this to turn false, since the frame that handled Escape still
  // returned true.
  EXPECT_FALSE(drew_world);
  ASSERT_NE(harness.find_node(Role::Button, "Review completed action"), nullptr);
  // The owner's status line is shown under the buttons.
  EXPECT_NE(harness.find_node(Role::Label, "Returned to live match."), nullptr);
}

}  // namespace
}  // namespace zk::action_replay_panel

namespace zk::action_replay_panel {
namespace {

// A replay saved through the panel of one prepared match is listed and loaded through the panel of
// another, which then prepares and shows it.
TEST(ActionReplayPanel, SavesAReplayInOneMatchAndLoadsItInAnother) {
  // The folder and the services are shared by both matches, so the saved file outlives the match
  // that wrote it.
  testkit::GameFolder folder;
  PanelServices services;
  std::string saved_name;
  {
    // The first match, its desktop and its harness end with this block. Only the file and its name
    // carry over, which shows that loading needs nothing from the match that recorded the replay.
    action_replay::testing::OwnerMatch m;
    m.record_first_action();
    ReplayPanelDesktop desktop;
    desktop.match = m.owner.get();
    desktop.services = &services;
    desktop.user_data_folder = folder.root() + "/user";
    // Shows up in the file name as "s9".
    desktop.setup_seed = 9;
    UiHarness harness([&](ui::Ui& ui) { static_cast<void>(action_replay_panel(desktop, ui, kPanelRegion)); },
                      kPanelScreen);
    (void)harness.frame();
    ASSERT_TRUE(harness.click_node(Role::Button, "Save replay"));
    ASSERT_EQ(desktop.saved_replays.status_line.rfind("Saved replay: replay-1700000000000-s9-", 0), 0u)
        << desktop.saved_replays.status_line;
    // Saving leaves the new file selected, so its full name can be taken from here.
    saved_name = desktop.saved_replays.selected;
  }

  action_replay::testing::OwnerMatch fresh;
  ReplayPanelDesktop desktop;
  desktop.match = fresh.owner.get();
  desktop.services = &services;
  desktop.user_data_folder = folder.root() + "/user";
  desktop.hotseat_action_status = "an earlier refusal";
  UiHarness harness([&](ui::Ui& ui) { static_cast<void>(action_replay_panel(desktop, ui, kPanelRegion)); },
                    kPanelScreen);
  (void)harness.frame();
  // A new desktop has not read the list yet, so its first frame does, and finds the one file from
  // the other match.
  ASSERT_EQ(desktop.saved_replays.names, std::vector<std::string>{saved_name});
  ASSERT_TRUE(harness.click_node(Role::Button, "Load replay"));
  EXPECT_EQ(desktop.saved_replays.status_line, "Loaded replay: " + saved_name);
  EXPECT_EQ(desktop.hotseat_action_status, "");
  ASSERT_TRUE(fresh.owner->replay_open());
  // \xC2\xB7 is the middle dot in UTF-8. A hex escape runs on through any hex digits that follow,
  // so the space after it matters.
  EXPECT_EQ(fresh.owner->status_message(), "Saved action replay \xC2\xB7 live match frozen");
  fresh.wait_until_ready();
  // `replay_open` above was already true before the preparation, so the runtime is what shows that
  // the loaded replay could really be built.
  ASSERT_NE(fresh.owner->replay_runtime(), nullptr) << fresh.owner->status_message();
  (void)harness.frame();
  EXPECT_NE(harness.find_node(Role::Button, "Return to live match (Escape)"), nullptr);
}

}  // namespace
}  // namespace zk::action_replay_panel
