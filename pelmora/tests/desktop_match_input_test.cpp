// A key pressed on the Match page reaches the match through the desktop: the fixture's hotseat match
// runs as the program assembles it, the program's desktop holds its runtime and shows the Match
// page, and the frame's key events go through the desktop's input call, the in-match dispatch and
// the default bindings to the runtime, whose turn tumbet then walks. The match is presented on the
// tests' display after every step, as the program presents it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "running_match_picture.h"
#include "shell_arrangement.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/sim/roster.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_desktop_match_input_test {
namespace {

namespace rt = zk::runtime;

// The desktop owns the runtime of its match; the fixture keeps the running match, so the desktop
// holds this view of it, which passes on every call the desktop and the dispatch make.
class RunningMatchView final : public rt::MatchRuntime {
 public:
  explicit RunningMatchView(rt::MatchRuntime& match) : match_(match) {}
  [[nodiscard]] std::optional<rt::LocalControlView> local_control_view() const override {
    return match_.local_control_view();
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const rt::ControlInput& input) override {
    ++submitted;
    auto result = match_.submit_control_input(input);
    if (!result) refusals.push_back(result.error().message());
    return result;
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const rt::GameplayAction& action) override {
    return match_.submit_gameplay_action(action);
  }
  [[nodiscard]] bool local_shortcuts_enabled() const override { return match_.local_shortcuts_enabled(); }
  [[nodiscard]] bool direction_prompt_due() const override { return match_.direction_prompt_due(); }
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override {
    return match_.ready_weapon_slot();
  }
  [[nodiscard]] std::expected<void, base::TextError> camera_command(std::uint8_t code) override {
    return match_.camera_command(code);
  }
  [[nodiscard]] bool is_network_match() const override { return match_.is_network_match(); }
  [[nodiscard]] std::shared_ptr<const rt::ActionReplayStatus> action_replay_state() const override {
    return match_.action_replay_state();
  }
  void set_input_active(bool active) override { match_.set_input_active(active); }
  void frame_hook() override { match_.frame_hook(); }
  int submitted = 0;
  std::vector<std::string> refusals;

 private:
  rt::MatchRuntime& match_;
};

class DesktopMatchInputTest : public pelmora_pictures::RunningMatchPictureTest {
 protected:
  void SetUp() override {
    start_match(
        view_assembly::test::shown_theme_data(),
        [](const preparation::test::PreparationFolder& folder) {
          return pelmora_pictures::stocked_hotseat_inputs(folder);
        },
        pelmora_pictures::MatchTextLayout::kHarness);
  }

  [[nodiscard]] bool turn_owned() {
    return engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
  }
};

TEST_F(DesktopMatchInputTest, AKeyOnTheMatchPageWalksTheTurnTumbet) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  auto view = std::make_unique<RunningMatchView>(*match_);
  RunningMatchView* runtime = view.get();
  desktop->begin_match(std::move(view), 1);
  shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Match;
  // The match fills the window, as the root frame shows a running match.
  desktop->set_match_presentation(true, false, false);
  ui_testkit::UiHarness window(
      nullptr, ui::Vec2{float{pelmora_pictures::kMatchWidth}, float{pelmora_pictures::kMatchHeight}});
  window.set_app(desktop.get());

  int frame = 0;
  for (; frame < pelmora_pictures::kMatchFrameLimit && !turn_owned(); ++frame) {
    window.frame();
    advance();
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(turn_owned()) << "no turn began";
  // The turn's tumbet takes control input a moment after its turn began, as the match script of the
  // match pictures waits before it walks.
  for (int i = 0; i < 30; ++i) {
    window.frame();
    advance();
    ASSERT_FALSE(HasFatalFailure());
  }
  const std::optional<std::uint64_t> slot = rt::active_slot(engine());
  ASSERT_TRUE(slot.has_value());
  const std::int32_t start_x = engine().actors[*slot].movement.x;

  // Walk right for 40 frames with the default binding, then let go.
  const ui::Key walk_right = ui::Key::ArrowRight;
  window.push(ui::InputEvent::key_event(walk_right, true));
  for (int i = 0; i < 40; ++i) {
    window.frame();
    advance();
    ASSERT_FALSE(HasFatalFailure());
  }
  window.push(ui::InputEvent::key_event(walk_right, false));
  window.frame();
  for (int i = 0; i < 20; ++i) advance();
  EXPECT_GT(runtime->submitted, 0) << "the key never reached the runtime";
  EXPECT_TRUE(runtime->refusals.empty()) << runtime->refusals.front();
  EXPECT_EQ(rt::active_slot(engine()), slot);
  EXPECT_GT(engine().actors[*slot].movement.x, start_x) << "the turn tumbet did not walk right";
  EXPECT_TRUE(desktop->input_fields().gameplay_focus);
}

}  // namespace
}  // namespace zk::pelmora_desktop_match_input_test
