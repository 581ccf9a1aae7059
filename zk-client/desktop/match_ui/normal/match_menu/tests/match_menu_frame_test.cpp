// The in-match menu's frame over a host and a runtime that record what they are asked: the pause
// follows the open flag, a refused pause closes the menu again, the click sounds reach the match, and
// a confirmed choice is carried out once, for the match it was made for.
//
// Test doubles declared here: `RecordingRuntime` (a match runtime that records the menu's pause, cues,
// pointer sprites and gameplay actions, and can refuse the pause) and `RecordingHost` (the desktop as
// the menu sees it, whose match identity a test can change in the middle of a frame).
#include "zk/match_menu/match_menu_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zk/runtime/match_runtime.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_menu {
namespace {

using match_normal::match_menu_state;
using ui::Role;

constexpr std::uint64_t kMatch = 12;

class RecordingRuntime final : public runtime::MatchRuntime {
 public:
  [[nodiscard]] bool sudden_death_available() const override { return sudden_death; }
  [[nodiscard]] bool draw_available() const override { return draw; }
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool open) override {
    pauses.push_back(open);
    if (refuse_pause) return std::unexpected(base::TextError{std::string(runtime::kReplayMenuSuppressed)});
    return {};
  }
  void queue_audio_cue(const engine::CueRequest& request) override {
    cues.push_back(request.sound);
    if (on_cue) on_cue();
  }
  void paint_pointer_sprite(ui::Painter&, const runtime::PointerSpriteRequest& request) override {
    pointers.push_back(request);
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    actions.push_back(action.kind);
    return {};
  }

  bool sudden_death = true;
  bool draw = true;
  bool refuse_pause = false;
  std::function<void()> on_cue;
  std::vector<bool> pauses;
  std::vector<std::uint32_t> cues;
  std::vector<runtime::PointerSpriteRequest> pointers;
  std::vector<runtime::GameplayKind> actions;
};

class RecordingHost final : public MatchMenuHost {
 public:
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return running ? &runtime : nullptr; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override {
    return running ? std::optional<std::uint64_t>(match) : std::nullopt;
  }
  [[nodiscard]] bool on_match_page() const override { return match_page; }
  [[nodiscard]] bool round_over() const override { return over; }
  [[nodiscard]] std::optional<std::vector<MenuTally>> series_tally() const override { return tally; }
  void set_status_line(std::string text) override { status.push_back(std::move(text)); }
  void leave_current_page() override { ++leaves; }
  void step_music_playlist() override { ++music_steps; }

  RecordingRuntime runtime;
  bool running = true;
  std::uint64_t match = kMatch;
  bool match_page = true;
  bool over = false;
  std::optional<std::vector<MenuTally>> tally;
  std::vector<std::string> status;
  int leaves = 0;
  int music_steps = 0;
};

class MatchMenuFrameTest : public ::testing::Test {
 protected:
  MatchMenuFrameTest()
      : harness_([this](ui::Ui& ui) { modern_match_menu(host_, ui, teams_, suppressed_); },
                 {640.0F, 480.0F}) {}

  [[nodiscard]] bool open() const { return match_menu_state(harness_.context(), host_.match).open != 0; }
  void escape() {
    harness_.key(ui::Key::Escape);
    harness_.frame();
  }
  // Opens the menu and confirms `choice` with Yes.
  void confirm(std::string_view choice) {
    harness_.frame();
    escape();
    harness_.frame();
    ASSERT_TRUE(harness_.click_node(Role::Button, choice));
    harness_.frames(2);
    ASSERT_TRUE(harness_.click_node(Role::Button, kYesText));
  }

  RecordingHost host_;
  std::vector<MenuTeam> teams_;
  bool suppressed_ = false;
  ui_testkit::UiHarness harness_;
};

TEST_F(MatchMenuFrameTest, OpeningPausesAndClosingResumes) {
  harness_.frame();
  EXPECT_TRUE(host_.runtime.pauses.empty());
  escape();
  EXPECT_EQ(host_.runtime.pauses, std::vector<bool>{true});
  harness_.frames(3);
  EXPECT_EQ(host_.runtime.pauses.size(), 1u);
  escape();
  EXPECT_EQ(host_.runtime.pauses, (std::vector<bool>{true, false}));
  EXPECT_TRUE(host_.runtime.actions.empty());
}

TEST_F(MatchMenuFrameTest, ARefusedPauseClosesTheMenuWithTheRefusalCue) {
  host_.runtime.refuse_pause = true;
  harness_.frame();
  escape();
  EXPECT_FALSE(open());
  EXPECT_EQ(host_.status, std::vector<std::string>{std::string(runtime::kReplayMenuSuppressed)});
  EXPECT_EQ(host_.runtime.cues, std::vector<std::uint32_t>{kRefusalSound});
  // Nothing is left paused or open: the next frames neither draw the window nor ask again.
  harness_.frames(2);
  EXPECT_EQ(harness_.find_node(Role::Button, kReturnText), nullptr);
  EXPECT_EQ(host_.runtime.pauses, std::vector<bool>{true});
}

TEST_F(MatchMenuFrameTest, ClicksInTheWindowReachTheMatchAsSoundsAndThePointerIsPainted) {
  harness_.frame();
  escape();
  harness_.frame();
  const match_normal::MatchMenuRecord shown = match_menu_state(harness_.context(), kMatch);
  harness_.click_at({shown.window_rect[0] + 3.0F, shown.window_rect[1] + 3.0F});
  harness_.frame();
  ASSERT_EQ(host_.runtime.cues, std::vector<std::uint32_t>{match_normal::kMenuWindowClickSound});
  ASSERT_FALSE(host_.runtime.pointers.empty());
  EXPECT_EQ(host_.runtime.pointers.back().x, static_cast<std::int32_t>(shown.window_rect[0] + 3.0F));
  EXPECT_EQ(match_menu_state(harness_.context(), kMatch).pending_cue_present, 0u);
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  EXPECT_EQ(host_.runtime.cues.back(), match_normal::kMenuButtonClickSound);
}

TEST_F(MatchMenuFrameTest, ConfirmedActionsBecomeGameplayActions) {
  struct Case {
    std::string_view button;
    runtime::GameplayKind kind;
  };
  for (const Case& c : {Case{kDrawGameText, runtime::GameplayKind::kDraw},
                        Case{kSuddenDeathText, runtime::GameplayKind::kSuddenDeath}}) {
    host_.runtime.actions.clear();
    confirm(c.button);
    EXPECT_FALSE(open());
    ASSERT_EQ(host_.runtime.actions.size(), 1u) << c.button;
    EXPECT_EQ(host_.runtime.actions[0], c.kind);
    EXPECT_EQ(host_.status.back(), "");
    harness_.frames(2);
    EXPECT_EQ(host_.runtime.actions.size(), 1u);
  }
  EXPECT_EQ(host_.music_steps, 2);
  EXPECT_EQ(host_.runtime.pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MatchMenuFrameTest, AnActionIsDroppedOnceTheRoundIsOver) {
  host_.over = true;
  confirm(kDrawGameText);
  EXPECT_TRUE(host_.runtime.actions.empty());
  EXPECT_EQ(host_.leaves, 0);
}

TEST_F(MatchMenuFrameTest, AQuitConfirmedAsTheMatchEndsLeavesThePageOnce) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  harness_.frames(2);
  // The match ends in the very frame in which Yes is pressed: the quit confirmation stays.
  host_.over = true;
  host_.runtime.draw = false;
  host_.runtime.sudden_death = false;
  ASSERT_TRUE(harness_.click_node(Role::Button, kYesText));
  EXPECT_EQ(host_.leaves, 1);
  EXPECT_TRUE(host_.runtime.actions.empty());
  harness_.frames(3);
  EXPECT_EQ(host_.leaves, 1);
}

TEST_F(MatchMenuFrameTest, AChoiceIsIgnoredWhenARematchStartsInTheSameFrame) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kDrawGameText));
  harness_.frames(2);
  // The Yes click's sound is sent before the choice is carried out; the double starts the rematch
  // there, between the drawing and the choice.
  host_.runtime.on_cue = [this] { host_.match = kMatch + 1; };
  ASSERT_TRUE(harness_.click_node(Role::Button, kYesText));
  EXPECT_TRUE(host_.runtime.actions.empty());
  EXPECT_EQ(host_.leaves, 0);
  // The rematch starts with its menu closed.
  host_.runtime.on_cue = nullptr;
  harness_.frame();
  EXPECT_FALSE(open());
}

TEST_F(MatchMenuFrameTest, ASuppressedFrameClosesTheMenuAndResumesTheMatch) {
  harness_.frame();
  escape();
  ASSERT_TRUE(open());
  suppressed_ = true;
  harness_.frame();
  EXPECT_FALSE(open());
  EXPECT_EQ(host_.runtime.pauses, (std::vector<bool>{true, false}));
  escape();
  EXPECT_FALSE(open());
}

TEST_F(MatchMenuFrameTest, NothingWithoutARunningMatch) {
  host_.running = false;
  harness_.frame();
  escape();
  EXPECT_EQ(harness_.find_node(Role::Button, kMenuButtonText), nullptr);
  EXPECT_TRUE(host_.runtime.pauses.empty());
}

}  // namespace
}  // namespace zk::match_menu
