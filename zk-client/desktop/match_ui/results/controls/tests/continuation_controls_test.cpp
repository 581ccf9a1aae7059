// The results controls driven headless: the typed seed rule, the requests and their refusals, the
// focus after an invalid seed and after a failed preparation, the controls that stay usable while
// no next round is allowed, and one request per frame.
#include "zk/results_controls/continuation_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_controls {
namespace {

using ui::Role;

// Draws the controls in a UI harness and checks the request, phase and focus that a click leaves
// behind. ControlsPage keeps the inputs and the state between frames, while each pass starts with
// an empty request and adds the one it made, if any, to `requests`. The tests set the page's
// fields directly, draw a frame where the new values must show first, and then click buttons by
// label. One test calls make_results_request without a page, so that it can choose the frame
// number itself.
constexpr RoundKey kRound{3, 30};
// Spelled out instead of taken from round_series, so a change of the sentence there makes the test
// fail.
constexpr std::string_view kRefusal = "Enter a decimal rematch seed from 0 through 4294967295.";

struct ControlsPage {
  ResultsControlState state = fresh_results_control(kRound);
  std::string seed_text = "777";
  bool roster_shown = false;
  // Only half of the condition: the callback also withholds the next round while the phase is
  // busy, as worked out before the pass is drawn.
  bool next_allowed = true;
  bool cancel_shown = false;
  bool resource_busy = false;
  // The requests of every frame that made one.
  std::vector<ContinuationRequest> requests;
  // The callback captures `this` and uses the members above, so they are declared first and a page
  // must stay where it was built.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    ContinuationRequest request;
    const ui::Rect rect{{0, 0}, {376, 120}};
    (void)results_continuation_controls(
        ui, rect,
        {roster_shown, state, 777, resource_busy, "Status.", seed_text,
         next_allowed && !phase_is_busy(state.phase), request, ui::frame_number(ui.context()), cancel_shown});
    if (request.kind != kNoRequest) requests.push_back(request);
  }};
  // This first frame puts the buttons on the page and uses up the focus target of the fresh
  // record, so tests start with the focus already placed.
  ControlsPage() { (void)harness.frame(); }
  [[nodiscard]] const ui::AccessNode* button(std::string_view label) const {
    return harness.find_node(Role::Button, label);
  }
  // False for a button that is not drawn as well as for a disabled one; use button() to tell the
  // two apart.
  [[nodiscard]] bool enabled(std::string_view label) const {
    const ui::AccessNode* node = button(label);
    return node != nullptr && !node->disabled;
  }
  bool click(std::string_view label) { return harness.click_node(Role::Button, label); }
};

TEST(ResultsControls, TypedSeedsFollowTheOneDecimalRuleAndABlankEntryIsRefused) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> seed;
  };
  // Outer spaces, a plus sign and leading zeros are accepted, and 0 is a valid seed. 4294967295 is
  // the largest 32-bit value, so one more is refused, as are a sign without digits, "-0", letters
  // and a space between digits.
  const Case cases[] = {{" 42 ", 42},       {"+7", 7},   {"007", 7}, {"4294967295", 4294967295U},
                        {"4294967296", {}}, {"-0", {}},  {"+", {}},  {"", {}},
                        {"12a", {}},        {"1 2", {}}, {"0", 0U}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ControlsPage page;
    page.seed_text = c.text;
    ASSERT_TRUE(page.click(kRematchThisSeedLabel));
    EXPECT_EQ(parse_rematch_seed(c.text), c.seed);
    if (c.seed) {
      ASSERT_EQ(page.requests.size(), 1U);
      EXPECT_EQ(page.requests[0], (ContinuationRequest{kRematchEnteredSeed, *c.seed, kRound}));
      EXPECT_EQ(page.state.phase, ResultsControlPhase(phases::RematchPending{kRematchEnteredSeed, *c.seed}));
    } else {
      EXPECT_TRUE(page.requests.empty());
      EXPECT_EQ(page.state.phase,
                ResultsControlPhase(phases::RematchFailed{std::string(kRefusal), kInvalidSeedEntry, 0}));
    }
    EXPECT_EQ(page.state.seed_edited, 1);
  }
}

TEST(ResultsControls, AfterAnInvalidSeedTheEntryTakesTheFocusAndNoRetryIsOffered) {
  ControlsPage page;
  page.seed_text = "12a";
  ASSERT_TRUE(page.click(kRematchThisSeedLabel));
  // The entry was drawn before the button that refused the seed, so the target is still waiting
  // and the next frame hands it over.
  EXPECT_EQ(page.state.focus_target, kFocusSeedEntry);
  (void)page.harness.frame();
  EXPECT_EQ(page.state.focus_target, kFocusNone);
  const ui::AccessNode* entry = page.harness.node(page.harness.tree().focus);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->role, Role::TextInput);
  EXPECT_EQ(page.button(kRetryLabel), nullptr);
  // cancel_shown is false here; Cancel appears because the phase is a failed one.
  EXPECT_TRUE(page.enabled(kCancelLabel));
}

TEST(ResultsControls, AfterAFailedPreparationRetryTakesTheFocusAndRepeatsTheRequest) {
  ControlsPage page;
  // Sets up by hand the phase and focus target that settle_results_control leaves after a failure.
  page.state.phase = phases::RematchFailed{"The preparation failed.", kRematchEnteredSeed, 12345};
  page.state.focus_target = kFocusRetry;
  (void)page.harness.frame();
  EXPECT_EQ(page.state.focus_target, kFocusNone);
  EXPECT_EQ(page.harness.tree().focus, *page.harness.find_node_id(Role::Button, kRetryLabel));
  ASSERT_TRUE(page.click(kRetryLabel));
  ASSERT_EQ(page.requests.size(), 1U);
  // The seed comes from the failed phase, not from the entry, which still reads 777.
  EXPECT_EQ(page.requests[0], (ContinuationRequest{kRematchEnteredSeed, 12345, kRound}));
  EXPECT_EQ(page.state.phase, ResultsControlPhase(phases::RematchPending{kRematchEnteredSeed, 12345}));
}

TEST(ResultsControls, ANextRoundRequestDisablesTheOtherRequestsForTheRestOfTheFrame) {
  ControlsPage page;
  // Starting from a failure puts Cancel and Retry on the page before the click.
  page.state.phase = phases::NextRoundFailed{"No."};
  (void)page.harness.frame();
  ASSERT_TRUE(page.click(kNextRoundLabel));
  ASSERT_EQ(page.requests.size(), 1U);
  EXPECT_EQ(page.requests[0].kind, kNextRound);
  // The buttons drawn after the click in that same frame were disabled.
  EXPECT_FALSE(page.enabled(kRematchSameSeedLabel));
  EXPECT_FALSE(page.enabled(kRematchThisSeedLabel));
  // Cancel is not merely disabled but gone: the phase is no longer a failed one and cancel_shown
  // is false.
  EXPECT_FALSE(page.enabled(kCancelLabel));
  EXPECT_TRUE(std::holds_alternative<phases::NextRoundPending>(page.state.phase));
}

TEST(ResultsControls, ASecondRequestInOneFrameOrWhileBusyIsRefused) {
  ResultsControlState state = fresh_results_control(kRound);
  ContinuationRequest request;
  EXPECT_TRUE(make_results_request(state, request, 40, kRematchSameSeed, 9));
  ContinuationRequest second;
  state.phase = phases::Idle{};  // even once idle again, the frame has had its request
  EXPECT_FALSE(make_results_request(state, second, 40, kNextRound, 0));
  EXPECT_EQ(second.kind, kNoRequest);
  // Frame 41 has had no request, so this refusal comes from the busy phase alone.
  state.phase = phases::Completed{};
  EXPECT_FALSE(make_results_request(state, second, 41, kNextRound, 0));
  EXPECT_EQ(state.phase, ResultsControlPhase(phases::Completed{}));
  // The refused call in frame 41 did not move the mark, so a refusal does not use up its frame.
  EXPECT_EQ(state.last_request_frame, 40U);
}

TEST(ResultsControls, WithoutANextRoundTheRequestsAreDisabledWhileCancelAndRosterStillWork) {
  ControlsPage page;
  page.next_allowed = false;
  page.roster_shown = true;
  page.cancel_shown = true;
  page.seed_text = "5";
  (void)page.harness.frame();
  for (const std::string_view label : {kNextRoundLabel, kRematchSameSeedLabel, kRematchThisSeedLabel})
    EXPECT_FALSE(page.enabled(label)) << label;
  EXPECT_TRUE(page.enabled(kRosterLabel));
  ASSERT_TRUE(page.click(kCancelLabel));
  // The reset replaced the typed 5 with the completed seed.
  EXPECT_EQ(page.seed_text, "777");
  // The target stays set because the same-seed button is disabled and a disabled button does not
  // take the focus.
  EXPECT_EQ(page.state.focus_target, kFocusRematchSameSeed);
  EXPECT_EQ(page.state.acknowledged_status, "Status.");
  EXPECT_TRUE(page.requests.empty());
}

TEST(ResultsControls, TheRosterWhileARequestIsPendingKeepsItButSetsTheRosterFlag) {
  ControlsPage page;
  page.roster_shown = true;
  page.state.phase = phases::NextRoundPending{};
  // A fresh record starts with this flag at 1, so it is cleared to prove that the click sets it.
  page.state.roster_requested = 0;
  (void)page.harness.frame();
  ASSERT_TRUE(page.click(kRosterLabel));
  // The roster click asks for a reset, which a busy phase turns down, so the pending request is
  // kept.
  EXPECT_TRUE(std::holds_alternative<phases::NextRoundPending>(page.state.phase));
  EXPECT_EQ(page.state.roster_requested, 1);
  EXPECT_EQ(page.state.focus_target, kFocusNone);
  page.resource_busy = true;
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled(kRosterLabel));
}

TEST(ResultsControls, RematchWithSameSeedClearsTheEditedFlagAndTheFreshFocusLandsOnIt) {
  ControlsPage page;
  // The constructor's frame already gave the focus to this button, following the fresh record's
  // target.
  EXPECT_EQ(page.harness.tree().focus, *page.harness.find_node_id(Role::Button, kRematchSameSeedLabel));
  page.state.seed_edited = 1;
  ASSERT_TRUE(page.click(kRematchSameSeedLabel));
  EXPECT_EQ(page.state.seed_edited, 0);
  ASSERT_EQ(page.requests.size(), 1U);
  EXPECT_EQ(page.requests[0].kind, kRematchSameSeed);
  EXPECT_NE(page.harness.find_node(Role::Label, "Completed seed: 777"), nullptr);
}

}  // namespace
}  // namespace zk::results_controls
