// A finished local match's replay, saved and watched through the desktop: a match started from the
// local setup of the fixture game folder by the desktop's local match flow runs under the root
// frame; its first turn throws a Grenade and the team surrenders while it flies, which ends the match
// and with it the action. Over the results, the replay panel (drawn as the round details draw it)
// saves the action's replay into the user's replays folder and loads it again; the match prepared
// once more from the same inputs plays it back, its recorded states checked on the way, to the state
// digest the live match ended with.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "runtime_test_support.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay_panel/action_replay_panel.h"
#include "zk/base/sha256.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/replay_file.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::frontend_root {
namespace {

using runtime::ControlSubKind;
using runtime::GameplayKind;

// The first turn's steps, in ticks into the turn: the Grenade, a short aim, a one-second fuse, a
// charged throw, and the surrender while the Grenade is in the air.
struct TurnStep {
  std::uint64_t tick = 0;
  int kind = 0;  // 0 gameplay action, 1 press, 2 release, 3 shortcut key
  std::uint8_t code = 0;
  GameplayKind action = GameplayKind::kSelectWeapon;
};
constexpr std::uint8_t kAimUpControl = 4;
constexpr std::uint8_t kChargeControl = 9;
const std::vector<TurnStep> kTurn = {
    {40, 0, runtime::testing::kGrenadeCode, GameplayKind::kSelectWeapon},
    {60, 1, kAimUpControl},
    {75, 2, kAimUpControl},
    {80, 3, 1},
    {90, 1, kChargeControl},
    {110, 2, kChargeControl},
    {130, 0, 0, GameplayKind::kSurrender},
};

std::string engine_digest(const engine::MatchEngine& engine) {
  auto projected = replay::project_engine_state(engine, nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (!projected) return {};
  return base::lower_hex_digest(replay::projection_digest(projected->buffer));
}

class LocalMatchReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every weapon in stock from the first turn on, so that the first turn can throw its Grenade.
    testkit::WeaponRows rows = testkit::playable_weapon_rows();
    for (auto& row : rows) {
      row[0] = 3;  // the stock
      row[1] = 0;  // the delay in turns
    }
    const std::vector<std::uint8_t> weapons = testkit::write_weapon_scheme(rows);
    ASSERT_TRUE(d_.desktop->choose_setup_weapons(base::Bytes(weapons)));
    // The match is played from the status page's panels, with the replay panel over its results.
    d_.desktop->choose_full_window_matches(false);
    flow_ = desktop_match::desktop_local_match_flow(d_.user_folder(), &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(d_.user_folder(), flow_), .local_match = flow_});
    results_panel_ = std::make_unique<match_hosting::ReplayHosting>(*d_.desktop, d_.user_folder());
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          root_->frontend_root_frame(*d_.desktop, ui);
          // Over the results the round details offer the replay panel while no replay plays back;
          // while one does, the status page gives it the page.
          if (d_.desktop->page() == shell::ShellPage::Results && owner() != nullptr &&
              !owner()->replay_open()) {
            ui::UiBuilder builder;
            builder.id = ui::widget_id_from_key("round-details-replays");
            builder.max_rect = ui::Rect{{900.0F, 100.0F}, {1270.0F, 700.0F}};
            ui::Ui details = ui::ui_new_child(ui, builder);
            static_cast<void>(results_panel_->replay_panel(details, details.max_rect()));
          }
        },
        ui::Vec2{1280.0F, 720.0F});
  }
  void TearDown() override {
    harness_.reset();
    results_panel_.reset();
    root_.reset();
  }

  void frame() {
    clock_.advance_frame();
    harness_->frame();
  }
  [[nodiscard]] action_replay::ActionReplayOwner* owner() {
    return dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
  }

  // The turn's steps due now, counted from the tick at which the first turn's owner could play.
  void play_first_turn() {
    const std::optional<runtime::LocalControlView> view = owner()->local_control_view();
    if (!view) return;
    const engine::MatchEngine& engine = *owner()->live().state().engine;
    const bool owned = engine.turn.owner_present != 0 && engine.turn.phase == sim::TurnPhase::Active;
    if (!turn_started_) {
      if (!owned) return;
      turn_started_ = true;
      turn_tick_ = view->tick;
    }
    while (next_ < kTurn.size() && view->tick - turn_tick_ >= kTurn[next_].tick) {
      const TurnStep& s = kTurn[next_++];
      if (s.kind == 0) {
        auto submitted = owner()->submit_gameplay_action(runtime::GameplayAction{s.action, s.code});
        EXPECT_TRUE(submitted.has_value()) << "at " << s.tick << ": " << submitted.error().message();
        continue;
      }
      const ControlSubKind sub = s.kind == 1   ? ControlSubKind::kPress
                                 : s.kind == 2 ? ControlSubKind::kRelease
                                               : ControlSubKind::kShortcutKey;
      auto submitted = owner()->submit_control_input(
          runtime::ControlInput{view->tick, view->epoch, ++ordinal_, static_cast<std::uint8_t>(sub), s.code});
      EXPECT_TRUE(submitted.has_value()) << "at " << s.tick << ": " << submitted.error().message();
    }
  }

  // A new match prepared from the setup as it stands, with `typed` as the setup's seed text (empty:
  // the match draws its seed), played by the first turn's steps until its results show.
  void play_new_match(const std::string& typed) {
    root_->local_match_flow().cancel(*d_.desktop);
    while (d_.desktop->page() != shell::ShellPage::Setup && d_.desktop->page() != shell::ShellPage::Home) {
      const shell::ShellPage before = d_.desktop->page();
      d_.desktop->leave_current_page();
      ASSERT_NE(d_.desktop->page(), before);
    }
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
    shell::testing::arrange_shell(*d_.desktop).seed_text = typed;
    turn_started_ = false;
    next_ = 0;
    ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value())
        << d_.desktop->page_fields().status_line;
    ASSERT_NE(owner(), nullptr) << d_.desktop->page_fields().status_line;
    for (int f = 0; f < 3'000 && d_.desktop->page() == shell::ShellPage::Match; ++f) {
      play_first_turn();
      frame();
    }
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Results) << d_.desktop->page_fields().status_line;
    frame();
  }
  [[nodiscard]] std::uint32_t match_seed() { return owner()->live().state().engine->seed; }
  // Saves the last action's replay over the results and returns the file's name.
  [[nodiscard]] std::string save_replay() {
    EXPECT_TRUE(
        harness_->act_on_node(ui::Role::Button, action_replay_panel::kSaveReplayText, ui::kActionClick));
    frame();
    const std::string line = d_.desktop->match_fields().saved_replays.status_line;
    EXPECT_TRUE(line.starts_with("Saved replay: ")) << line;
    return line.substr(std::string_view("Saved replay: ").size());
  }
  // Loads the selected saved replay over the results and returns the panel's status line.
  [[nodiscard]] std::string load_replay() {
    EXPECT_TRUE(
        harness_->act_on_node(ui::Role::Button, action_replay_panel::kLoadReplayText, ui::kActionClick));
    frame();
    return d_.desktop->match_fields().saved_replays.status_line;
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<match_hosting::ReplayHosting> results_panel_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  bool turn_started_ = false;
  std::uint64_t turn_tick_ = 0;
  std::size_t next_ = 0;
  // The desktop's own input refresh numbers its inputs from the start; the script's stay above.
  std::uint64_t ordinal_ = std::uint64_t{1} << 40;
};

TEST_F(LocalMatchReplay, ASurrenderedMatchsSavedReplayPlaysBackToTheFinalDigest) {
  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  ASSERT_NE(owner(), nullptr) << d_.desktop->page_fields().status_line;
  for (int f = 0; f < 3'000 && d_.desktop->page() == shell::ShellPage::Match; ++f) {
    play_first_turn();
    frame();
  }
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Results)
      << d_.desktop->page_fields().status_line << " after step " << next_;
  const runtime::MatchRuntimeState& live = owner()->live().state();
  const std::uint64_t final_tick = runtime::engine_next_tick(*live.engine);
  const auto header = replay::project_configuration_fields(*live.engine);
  ASSERT_TRUE(header.has_value()) << header.error();
  // The runtime's canonical digest as the match ended, and the engine's alone.
  const auto ended = replay::runtime_projection_digest(*header, final_tick, live);
  ASSERT_TRUE(ended.has_value()) << ended.error();
  const std::string final_engine_digest = engine_digest(*live.engine);
  ASSERT_TRUE(owner()->latest_completed_action().has_value())
      << owner()->recording_refusal().value_or("no refusal");
  // The surrender ended the match with the Grenade still in the air, and the action with it.
  EXPECT_EQ(owner()->latest_completed_action()->last_tick, final_tick);
  frame();
  // The results leave the live match where it ended.
  EXPECT_EQ(runtime::engine_next_tick(*live.engine), final_tick);
  EXPECT_EQ(engine_digest(*live.engine), final_engine_digest);

  // Saving writes the action's replay into the user's replays folder under its generated name.
  ASSERT_TRUE(
      harness_->act_on_node(ui::Role::Button, action_replay_panel::kSaveReplayText, ui::kActionClick));
  frame();
  const std::string saved_line = d_.desktop->match_fields().saved_replays.status_line;
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(d_.user_folder() + "/replays"))
    saved.push_back(entry.path().filename().string());
  ASSERT_EQ(saved.size(), 1U) << saved_line;
  EXPECT_TRUE(saved[0].starts_with("replay-")) << saved[0];
  EXPECT_TRUE(saved[0].ends_with(".zkreplay")) << saved[0];
  EXPECT_EQ(saved_line, "Saved replay: " + saved[0]);

  // Loading it opens the replay; the status page gives it the page while it plays back.
  ASSERT_TRUE(
      harness_->act_on_node(ui::Role::Button, action_replay_panel::kLoadReplayText, ui::kActionClick));
  frame();
  EXPECT_EQ(d_.desktop->match_fields().saved_replays.status_line, "Loaded replay: " + saved[0]);
  ASSERT_TRUE(owner()->replay_open()) << owner()->status_message();

  // The replay plays in real time from its first recorded state; every recorded state is compared
  // on the way, and the playback ends (returning to the live match) once the last one matched.
  std::uint64_t replayed_tick = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (owner()->replay_open() && std::chrono::steady_clock::now() < deadline) {
    frame();
    if (const action_replay::ReplayRuntime* replay = owner()->replay_runtime()) {
      replayed_tick = replay->tick();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  EXPECT_FALSE(owner()->replay_open()) << "the replay did not end; it stood at tick " << replayed_tick;
  EXPECT_EQ(owner()->status_message(), "Action replay finished; returned to live match.");
  EXPECT_GT(replayed_tick, 0U);

  // The replay's last recorded state, which the playback reached and matched, is the state the live
  // match ended in.
  std::ifstream file(d_.user_folder() + "/replays/" + saved[0], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const auto recorded = replay::read_replay(bytes, *header, action_replay::kSaveLimits);
  ASSERT_TRUE(recorded.has_value()) << recorded.error().text();
  ASSERT_FALSE(recorded->snapshots.empty());
  EXPECT_EQ(recorded->snapshots.back().tick, final_tick);
  const auto replayed =
      replay::canonical_projection_digest(*header, recorded->snapshots.back(), action_replay::kSaveLimits);
  ASSERT_TRUE(replayed.has_value()) << replayed.error().text();
  EXPECT_EQ(base::lower_hex_digest(*replayed), base::lower_hex_digest(*ended));
  // The replay changed nothing of the live match's engine or of the recorded round.
  EXPECT_EQ(engine_digest(*live.engine), final_engine_digest);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Results);
  EXPECT_EQ(d_.desktop->shell().app->state().series->rounds.size(), 1U);
}

// A saved replay loads in another match set up the same way once that match has the recorded
// match's seed from the same origin; otherwise its refusal says which match it needs. The
// configuration a replay belongs to holds where the seed came from: a seed typed in the setup and
// the same seed drawn for a match prepare matches that never share a replay.
TEST_F(LocalMatchReplay, ASavedReplaysRefusalInAnotherMatchNamesTheMatchItNeeds) {
  // Recorded in a match that drew its seed.
  play_new_match("");
  ASSERT_FALSE(HasFatalFailure());
  const std::uint32_t drawn = match_seed();
  const std::string drawn_file = save_replay();

  // A new match draws another seed.
  play_new_match("");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(match_seed(), drawn);
  EXPECT_EQ(load_replay(), fmt::format("Could not load {}: Incompatible replay: mismatch in seed (file {}, "
                                       "current {}), match configuration. It loads in a match set up as the "
                                       "recorded one with seed {}.",
                                       drawn_file, drawn, match_seed(), drawn));
  EXPECT_FALSE(owner()->replay_open());

  // With that seed typed the seed agrees, and the refusal says the replay has its own match only.
  play_new_match(std::to_string(drawn));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(match_seed(), drawn);
  EXPECT_EQ(load_replay(),
            fmt::format("Could not load {}: Incompatible replay: mismatch in match "
                        "configuration. Its match drew seed {} itself, which a typed seed does not "
                        "prepare again: it loads only in the match it was recorded in.",
                        drawn_file, drawn));
  EXPECT_FALSE(owner()->replay_open());

  // Recorded in a match whose seed was typed: a match that draws its seed says to type it, and a
  // match with the same seed typed loads it and plays it back to its end.
  play_new_match("4242");
  ASSERT_FALSE(HasFatalFailure());
  const std::string typed_file = save_replay();
  ASSERT_NE(typed_file, drawn_file);
  play_new_match("");
  ASSERT_FALSE(HasFatalFailure());
  const std::uint32_t other = match_seed();
  ASSERT_NE(other, 4242U);
  EXPECT_EQ(load_replay(), fmt::format("Could not load {}: Incompatible replay: mismatch in seed (file 4242, "
                                       "current {}), match configuration. It loads in a match set up as the "
                                       "recorded one with seed 4242.",
                                       typed_file, other));
  play_new_match("4242");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(load_replay(), "Loaded replay: " + typed_file);
  ASSERT_TRUE(owner()->replay_open()) << owner()->status_message();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (owner()->replay_open() && std::chrono::steady_clock::now() < deadline) {
    frame();
    if (owner()->replay_runtime() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(owner()->replay_open());
  EXPECT_EQ(owner()->status_message(), "Action replay finished; returned to live match.");
}

// Prepared on the worker, the match keeps the inputs it was prepared from for its replays, as the
// one prepared at once does: its owner refuses none of them for want of a source.
TEST_F(LocalMatchReplay, AMatchPreparedOnTheWorkerKeepsItsReplaySource) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "on the worker" : "at once");
    root_->local_match_flow().cancel(*d_.desktop);
    if (d_.desktop->page() != shell::ShellPage::Setup) d_.desktop->leave_current_page();
    flow_->state().background_preparation = background;
    ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (flow_->state().preparation && std::chrono::steady_clock::now() < deadline) {
      frame();
      if (flow_->state().preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(owner(), nullptr) << d_.desktop->page_fields().status_line;
    frame();
    EXPECT_NE(owner()->replay_state().message, "This runtime has no immutable initial replay preparation.");
    EXPECT_FALSE(owner()->action_replay_state()->replay_open);
  }
}

}  // namespace
}  // namespace zk::frontend_root
