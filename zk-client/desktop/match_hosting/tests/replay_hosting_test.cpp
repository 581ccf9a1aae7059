// The desktop's side of the action replays over a real running match: the first turn of the
// fixture's match throws a Grenade, and the replay panel that the status page draws saves the
// completed action under the wall clock's name and opens it, which the desktop's presenter then
// draws from the replay runtime prepared again from the same setup.
#include "zk/match_hosting/replay_hosting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../../../../zk-replay/tests/recorded_match.h"
#include "hosted_match_fixture.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/paint.h"

namespace zk::match_hosting {
namespace {

using test::HostedMatchTest;

std::uint64_t now_millis() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

class ReplayHostingTest : public HostedMatchTest {
 protected:
  void SetUp() override {
    replay_folder_ = home_.root();
    HostedMatchTest::SetUp();
    // The replay panel belongs to the status page.
    desktop_->choose_full_window_matches(false);
  }

  // The replay tests' turn script on the live match while its turn's owner plays.
  void script_inputs() {
    const std::optional<runtime::LocalControlView> view = owner().local_control_view();
    if (!view) return;
    const bool owned = engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
    if (owned && epoch_ != view->epoch) {
      epoch_ = view->epoch;
      owner_tick_ = view->tick;
      next_ = 0;
    }
    if (owned) replay::testing::apply_due_steps(owner(), *view, view->tick - owner_tick_, next_, ordinal_);
  }

  // A fresh temporary folder as the user data folder.
  testkit::GameFolder home_;
  std::optional<std::uint64_t> epoch_{};
  std::uint64_t owner_tick_ = 0;
  std::size_t next_ = 0;
  // The desktop's own input refresh numbers its inputs from the start (the harness reports no root
  // viewport, so it runs every frame); the script's numbers stay above them.
  std::uint64_t ordinal_ = std::uint64_t{1} << 40;
};

TEST_F(ReplayHostingTest, TheReplayPanelSavesAndOpensTheCompletedAction) {
  start_match();
  pages_.replays = replays_.get();
  for (int f = 0; f < 4'000 && !owner().replay_state().can_replay_now; ++f) {
    script_inputs();
    frame();
  }
  ASSERT_TRUE(owner().latest_completed_action().has_value())
      << owner().recording_refusal().value_or("no refusal") << " tick "
      << runtime::engine_next_tick(engine());
  ASSERT_TRUE(owner().replay_state().can_replay_now);
  frame();

  // Saving names the file by the wall clock the desktop's services read, and the session's seed.
  const std::uint64_t before = now_millis();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, action_replay_panel::kSaveReplayText));
  const std::uint64_t after = now_millis();
  std::vector<std::string> saved;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(home_.root()) / "replays"))
    saved.push_back(entry.path().filename().string());
  ASSERT_EQ(saved.size(), 1U) << desktop_->match_fields().saved_replays.status_line;
  const std::string prefix = "replay-";
  ASSERT_TRUE(saved[0].starts_with(prefix)) << saved[0];
  const std::uint64_t millis = std::stoull(saved[0].substr(prefix.size()));
  EXPECT_GE(millis, before);
  EXPECT_LE(millis, after);
  EXPECT_NE(saved[0].find("-s" + std::to_string(session_.resolved_seed) + "-"), std::string::npos)
      << saved[0];

  // Opening the completed action prepares its replay on the worker; the panel then takes the page
  // and the presenter draws the replay runtime.
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, action_replay_panel::kReviewActionText));
  EXPECT_TRUE(owner().replay_open()) << desktop_->match_fields().hotseat_action_status;
  const view_assembly::RunningLocalMatch* replay = nullptr;
  for (int f = 0; f < 2'000; ++f) {
    frame();
    if (owner().replay_runtime() != nullptr && !owner().preparing()) {
      replay = dynamic_cast<const view_assembly::RunningLocalMatch*>(&owner().replay_runtime()->runtime());
      if (replay != nullptr && replay->last_frame().has_value()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(replay, nullptr) << owner().status_message();
  ASSERT_TRUE(replay->last_frame().has_value()) << owner().status_message();
  EXPECT_TRUE(replay->last_frame()->has_value()) << replay->last_frame()->error().message();
  EXPECT_TRUE(pages_.replay_took_page);
  // While the replay shows, the hotseat content has no background of its own.
  EXPECT_TRUE(owner().replay_state().replay_open);

  // The dim darkens the live scene only: once the replay scene shows, with the dim at full, no
  // shade of the dim lies over it.
  for (int f = 0; f < 200 && owner().replay_open() &&
                  (!owner().live_handoff().replay_visible ||
                   owner().live_handoff().dim_level != action_replay::kHandoffOne);
       ++f)
    frame();
  ASSERT_TRUE(owner().live_handoff().replay_visible);
  ASSERT_EQ(owner().live_handoff().dim_level, action_replay::kHandoffOne);
  const ui::Color32 dim = ui::Color32::rgba(0, 0, 0, kDimAlpha);
  const ui::FrameOutput& shown = frame();
  for (const ui::ClippedShape& shape : shown.shapes) {
    const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value);
    EXPECT_FALSE(rect != nullptr && rect->fill == dim) << "the replay scene is dimmed";
  }
}

TEST(DesktopReplayServices, TheWallClockIsInMillisecondsSince1970) {
  auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  DesktopReplayServices services(*desktop);
  const std::uint64_t before = now_millis();
  const std::uint64_t read = services.wall_milliseconds();
  EXPECT_GE(read, before);
  EXPECT_LE(read, now_millis());
  // The gameplay input refresh and the music step reach the desktop without a match too.
  services.refresh_gameplay_input();
  services.step_music_playlist();
}

}  // namespace
}  // namespace zk::match_hosting
