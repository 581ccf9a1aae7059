// A new user's first match, headless through the UI test kit over the program's desktop with the
// root frame installed as the program installs it: the Title and the controls choice, the
// original-style home page and its Play, the shell's play page, the local setup page on the test
// kit's fixture game folder where two teams of the pool are added with one tumbet each and a low
// starting health, Start match, the match filling the window with the keys in the game at once, the
// in-match menu's switch to the status page and back (each choice kept for the next start of the
// program), and the match's turns played with keys until a team has won and the shell shows the
// results, which retain the rows the match's statistics
// collected. Over the results the user opens the round
// details, saves the match's replay into the user folder (a temporary one here), chooses it in the
// saved replays and loads it, and watches it to its end: the played-back match ends in the state
// digest the live match ended with. The menu's live background is off. Under Xvfb the
// stages are drawn by the renderer and compared with their committed pictures in
// pelmora/tests/data; without a display the walk still runs. After a deliberate change of a
// page's look, look at the new pictures and write them as
// the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='FirstMatch.*'
//
// The setup's team pool, its two schemes and its landscape are the setup import's, the scheme
// lists' and the scene preview's, whose pages come later: the walk applies them through the shell's
// own transitions and the flow's settings where those pages would.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gl_fixture.h"
#include "pacing_doubles.h"
#include "picture_check.h"
#include "preparation_fixture.h"
#include "program_folder.h"
#include "running_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay/replay_preparation.h"
#include "zk/action_replay_panel/action_replay_panel.h"
#include "zk/app/app_state.h"
#include "zk/base/sha256.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/preferences/menu_record.h"
#include "zk/render/renderer.h"
#include "zk/replay/replay_file.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/round_outcome.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/sim/roster.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_first_match_test {
namespace {

using shell::ShellPage;
using ui::Role;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr runtime::Duration kFrame{0, 16'666'667};
// The teams' starting health: low, so that a few hits end the match.
constexpr std::int32_t kStartingHealth = 30;
constexpr int kTurnLimit = 30;
// How long each turn holds Aim up and the fire key.
constexpr int kAimUpFrames = 60;
constexpr int kChargeFrames = 6;

// The setup's pool import counts the teams its slots choose.
class CountingPool final : public shell::TeamPoolService {
 public:
  [[nodiscard]] std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& /*pool*/,
      std::span<const std::int32_t, shell::kPoolSlots> slots) const override {
    std::size_t count = 0;
    for (const std::int32_t slot : slots) count += slot >= 0 ? 1 : 0;
    return count;
  }
  [[nodiscard]] std::expected<shell::PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool&, base::Bytes) const override {
    return std::unexpected(std::string(shell::kNoTeamPool));
  }
};

// The digest of the engine's state alone.
std::string engine_digest(const engine::MatchEngine& engine) {
  auto projected = replay::project_engine_state(engine, nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (!projected) return {};
  return base::lower_hex_digest(replay::projection_digest(projected->buffer));
}

class FirstMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    // The user's folder, empty but for a stored next seed of 0, so that the match and its pictures
    // are the same on every run.
    hotseat::SeedStore seed{.user_folder = user_folder()};
    const hotseat::SeedPlan stored{user_folder() + "/" + std::string(hotseat::kSeedRecordFileName), 0, 0};
    ASSERT_TRUE(hotseat::store_next_match_seed(seed, {}, stored).has_value());
    // The live background is off, so that the diorama's loader thread, which answers when it is
    // done, cannot change the pictures: the menu stands on its curtain.
    preferences::MenuPreferences still;
    still.live = false;
    const auto menu_storage = settings_file::open_record_storage(user_folder(), settings_file::kMenuRecord);
    ASSERT_TRUE(menu_storage.has_value());
    ASSERT_TRUE(settings_file::write_settings_atomically(*menu_storage,
                                                         *preferences::encode_menu_preferences(still)));
    // The game folder holds the files every folder needs (the current landscape and the supplied
    // weapon scheme) before the desktop inspects it; the match itself plays on the fixture landscape.
    folder_.folder.add_file("Data/land.dat", view_assembly::test::shown_theme_data().landscape);
    folder_.folder.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_folder();
    desktop_ = shell::DesktopState::new_desktop(folder_.folder.root(), discovery);
    ASSERT_EQ(desktop_->user_folder(), user_folder());
    flow_ = desktop_match::desktop_local_match_flow(desktop_->user_folder(), &clock_);
    frontend_root::install_frontend_root(*desktop_, frontend_root::RootFrameParts{.local_match = flow_});
    harness_.set_app(desktop_.get());
    ui::set_text_layout(harness_.context(), std::make_shared<ui::FontTextLayout>());
    std::string why;
    if (render::testing::shared_gl_window(why) != nullptr) {
      auto renderer = render::create_native_renderer(false);
      ASSERT_TRUE(renderer.has_value()) << renderer.error();
      renderer_ = *std::move(renderer);
      target_ = std::make_unique<pelmora_pictures::PictureTarget>(kWidth, kHeight);
    }
  }

  const ui::FrameOutput& frame() {
    clock_.advance(kFrame);
    const ui::FrameOutput& output = harness_.frame();
    if (renderer_) pelmora_pictures::apply_frame_textures(*renderer_, output);
    return output;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // Frames while the desktop's data job runs on its worker, until it ended or a minute passed; the
  // frames collect its answer.
  void run_until_the_data_job_ended() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (desktop_->data_job_running() && std::chrono::steady_clock::now() < deadline) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void key(ui::Key key, int after = 3) {
    harness_.key(key);
    frames(after);
  }
  void hold(ui::Key key, int held) {
    harness_.push(ui::InputEvent::key_event(key, true));
    frames(held);
    harness_.push(ui::InputEvent::key_event(key, false));
    frames(2);
  }
  bool click(Role role, std::string_view name) {
    const bool clicked = harness_.click_node(role, name);
    frames(2);
    return clicked;
  }
  // The stage's picture, when a display can draw it.
  void picture(const std::string& name) {
    if (!renderer_) return;
    const ui::FrameOutput& output = frame();
    const std::vector<std::uint8_t> pixels =
        pelmora_pictures::draw_frame_output(*renderer_, *target_, output, kWidth, kHeight);
    pelmora_pictures::check_picture(name, kWidth, kHeight, pixels);
  }

  [[nodiscard]] std::string user_folder() const { return scratch_.root() + "/user"; }
  // Whether the program started anew over the same user folder would show its matches in the full
  // window: the desktop reads the menu record as it is constructed.
  [[nodiscard]] bool full_window_after_a_restart() const {
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_folder();
    const auto again = shell::DesktopState::new_desktop(std::nullopt, discovery);
    return again->match_fields().immersive_view;
  }
  [[nodiscard]] action_replay::ActionReplayOwner& owner() {
    return dynamic_cast<action_replay::ActionReplayOwner&>(*desktop_->match_runtime());
  }
  [[nodiscard]] engine::MatchEngine& engine() { return *owner().live().state().engine; }
  [[nodiscard]] engine::AimControl& shooting(std::uint64_t slot) {
    return engine().inventory.actor_controls[slot].shooting;
  }
  // The live match's input epoch, which moves on when the turn passes to another tumbet.
  [[nodiscard]] std::uint64_t owner_epoch() { return owner().live().state().epoch; }
  [[nodiscard]] bool turn_owned() {
    return engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
  }
  // Whether the running match has a winner.
  [[nodiscard]] bool won() {
    const auto outcome = desktop_->match_runtime()->winning_team();
    return outcome != nullptr && outcome->kind != runtime::OutcomeKind::kNotSettled;
  }

  // The game folder of the running match's fixture, with the setup's team pool beside it.
  preparation::test::PreparationFolder folder_{view_assembly::test::shown_theme_data()};
  // The user's own folder lives in this scratch folder.
  testkit::GameFolder scratch_;
  runtime::testing::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{float{kWidth}, float{kHeight}}};
  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<pelmora_pictures::PictureTarget> target_;
};

TEST_F(FirstMatch, FromTheTitleToAWinPlayedWithKeys) {
  // The Title, once the folder is inspected.
  frame();
  run_until_the_data_job_ended();
  ASSERT_FALSE(desktop_->data_job_running())
      << "the folder's inspection did not end: " << desktop_->data_status();
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  // The folder's own start-up work (its saved language, the menu art) may hold the Title a few
  // frames more.
  frame();
  const auto title_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (harness_.find_node(Role::Button, "Press any button") == nullptr &&
         std::chrono::steady_clock::now() < title_deadline) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(harness_.find_node(Role::Button, "Press any button"), nullptr)
      << "the Title; the menu shows screen " << static_cast<int>(menu::menu_top(desktop_->menu()))
      << ", the shell page " << static_cast<int>(desktop_->page()) << ", data job running "
      << desktop_->data_job_running() << ", status: " << desktop_->data_status();
  // The pill pulses with the frames' clock, which moved on once for every frame the folder's
  // start-up work took: the picture is taken where a pulse begins, whatever that took.
  constexpr double kPulseSeconds = 1.6;
  const double into_pulse = std::fmod(harness_.time() + 1.0 / 60.0, kPulseSeconds);
  if (into_pulse > 0.0) harness_.advance_time(kPulseSeconds - into_pulse);
  picture("first_match_title.png");
  key(ui::Key::Enter);
  ASSERT_EQ(menu::menu_top(desktop_->menu()), menu::MenuScreen::ControlsChoice);
  key(ui::Key::Enter);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);

  // The hub, whose Play card is focused first and opens the local setup.
  frames(2);
  ASSERT_NE(harness_.find_node(Role::Button, "Play: Hotseat \u00B7 vs Computer \u00B7 up to 6 teams"),
            nullptr)
      << "the hub";
  picture("first_match_hub.png");
  key(ui::Key::Enter);
  ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
  // The walk goes on through the original-style setup page, which the Setup page shows while the
  // modern menu is off; with it on, the menu's Play page stands there (its own walk covers it).
  desktop_->set_modern_menu(false);

  // What the setup import, the scheme lists and the scene preview would give the setup.
  const std::vector<std::uint8_t> pool_bytes = testkit::write_team_pool(pelmora_program::program_teams());
  auto pool = formats::retain_team_pool(base::Bytes(pool_bytes));
  ASSERT_TRUE(pool.has_value());
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::apply_team_pool_to_setup(shell, CountingPool{}, *pool, {-1, -1, -1, -1, -1, -1}));
  const std::vector<std::uint8_t> options = testkit::write_quick_ending_option_scheme(kStartingHealth);
  ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  ASSERT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
  flow_->state().settings.landscape_path = std::string(testkit::kMatchLandscape);
  frames(2);
  // The setup page loads the scene preview of its terrain on the data job; the roster takes no team
  // while a data job runs.
  run_until_the_data_job_ended();
  ASSERT_FALSE(desktop_->data_job_running()) << desktop_->data_status();

  // Two teams of the pool, one tumbet each.
  ASSERT_TRUE(click(Role::ListBoxOption, "Add team Red Rockets"));
  ASSERT_TRUE(click(Role::ListBoxOption, "Add team Blue Moons"));
  const ui::AccessNode* slider = harness_.find_node(Role::Slider, "Tumbets in team");
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(slider->bounds.has_value());
  const auto& b = *slider->bounds;
  harness_.click_at({static_cast<float>(b[0]) + 1.0F, static_cast<float>((b[1] + b[3]) / 2)});
  frames(2);
  for (int i = 0; i < 8; ++i) key(ui::Key::ArrowLeft, 1);
  frames(2);
  EXPECT_EQ(flow_->state().settings.tumbet_counts[0], 1U);
  EXPECT_EQ(flow_->state().settings.tumbet_counts[1], 1U);
  picture("first_match_setup.png");

  // Start match: the match is prepared at once and fills the window, with no status page around it.
  ASSERT_TRUE(full_window_after_a_restart()) << "the full window is the default view";
  ASSERT_TRUE(click(Role::Button, "Start match"));
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  frames(60);
  EXPECT_TRUE(desktop_->immersive_match());
  EXPECT_NE(harness_.find_node(Role::Image, match_hosting::kGameplayWorldLabel), nullptr)
      << "the full-window view";
  EXPECT_EQ(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";
  EXPECT_EQ(harness_.find_node(Role::Button, "Control tumbet"), nullptr);
  picture("first_match_started.png");

  // The in-match menu shows the status page instead, and the choice is kept for the next start.
  key(ui::Key::Escape);
  picture("first_match_menu.png");
  ASSERT_TRUE(click(Role::Button, match_menu::kPanelsViewText)) << "the in-match menu";
  frames(2);
  EXPECT_FALSE(desktop_->immersive_match());
  EXPECT_NE(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";
  picture("first_match_panels_view.png");
  EXPECT_FALSE(full_window_after_a_restart());
  // From the status page the same menu brings the full window back.
  ASSERT_TRUE(click(Role::Button, "Match menu"));
  ASSERT_TRUE(click(Role::Button, match_menu::kFullWindowViewText)) << "the in-match menu";
  frames(2);
  EXPECT_TRUE(desktop_->immersive_match());
  EXPECT_EQ(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";
  EXPECT_TRUE(full_window_after_a_restart());

  // The keys reach the match without a click. In each turn the turn's tumbet walks right, aims
  // down and then up, and charges and fires its ready weapon with Space; the turn then passes to the
  // other team, until a team has won.
  std::optional<std::uint64_t> previous;
  int turns = 0;
  for (; turns < kTurnLimit && !won(); ++turns) {
    for (int i = 0; i < 3000 && !turn_owned() && !won(); ++i) frame();
    if (won()) break;
    ASSERT_TRUE(turn_owned()) << "turn " << turns << " never began";
    // The turn's tumbet takes its keys a moment after its turn began.
    frames(30);
    EXPECT_TRUE(desktop_->input_fields().gameplay_focus) << "turn " << turns << ": the keys are not the game's";
    if (turns == 0) {
      // A right-click over the landscape opens the weapon panel and a second one closes it.
      const ui::Vec2 landscape{float{kWidth} / 2.0F, float{kHeight} / 3.0F};
      harness_.click_at(landscape, ui::PointerButton::Secondary);
      frames(3);
      EXPECT_TRUE(desktop_->panels().weapon_panel_open) << "a right-click opened no weapon panel";
      // The panel slides in at the bottom right, over the match.
      frames(30);
      EXPECT_NE(harness_.find_node(Role::Button, "Grenade"), nullptr) << "the weapon panel lists no Grenade";
      picture("first_match_weapon_panel.png");
      harness_.click_at(landscape, ui::PointerButton::Secondary);
      frames(3);
      EXPECT_FALSE(desktop_->panels().weapon_panel_open) << "a second right-click left the weapon panel open";
    }
    const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
    ASSERT_TRUE(slot.has_value());
    EXPECT_NE(slot, previous) << "turn " << turns << " did not pass to the other team";
    const std::int32_t start_x = engine().actors[*slot].movement.x;
    hold(ui::Key::ArrowRight, 10);
    EXPECT_GT(engine().actors[*slot].movement.x, start_x) << "turn " << turns << ": no walk";
    const std::int32_t level_aim = shooting(*slot).aim;
    hold(ui::Key::ArrowDown, 5);
    const std::int32_t down_aim = shooting(*slot).aim;
    EXPECT_LT(down_aim, level_aim) << "turn " << turns << ": no aim down";
    hold(ui::Key::ArrowUp, kAimUpFrames);
    EXPECT_GT(shooting(*slot).aim, down_aim) << "turn " << turns << ": no aim up";
    if (turns == 0) picture("first_match_aimed.png");
    EXPECT_EQ(shooting(*slot).phase, 0)
        << "turn " << turns << ": the weapon is not ready before the fire key";
    harness_.push(ui::InputEvent::key_event(ui::Key::Space, true));
    frames(kChargeFrames);
    EXPECT_GT(shooting(*slot).charge, 0) << "turn " << turns << ": Space did not charge";
    harness_.push(ui::InputEvent::key_event(ui::Key::Space, false));
    frames(5);
    EXPECT_NE(shooting(*slot).phase, 0) << "turn " << turns << ": the shot did not leave";
    if (turns == 0) picture("first_match_fired.png");
    // The shot lands and the turn ends, or the match does.
    const std::uint64_t epoch = owner_epoch();
    for (int i = 0; i < 2000 && owner_epoch() == epoch && !won(); ++i) frame();
    ASSERT_TRUE(owner_epoch() != epoch || won()) << "turn " << turns << " did not end";
    // The match view drew the world all the while.
    ASSERT_TRUE(engine::collect_observed_events(engine()).has_value()) << "turn " << turns;
    previous = slot;
  }
  ASSERT_TRUE(won()) << "no winner after " << turns << " turns";
  EXPECT_GT(turns, 1);
  const auto outcome = desktop_->match_runtime()->winning_team();
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->kind, runtime::OutcomeKind::kWin);
  // The round is recorded and the match leaves for its results.
  frames(30);
  ASSERT_EQ(desktop_->page(), ShellPage::Results) << desktop_->page_fields().status_line;
  picture("first_match_won.png");

  // The round is retained with the rows the match's collectors give, one a tumbet.
  {
    const app::RoundSeries& series = *desktop_->shell().app->state().series;
    ASSERT_EQ(series.rounds.size(), 1U);
    const app::RetainedRound& round = series.rounds.back();
    const std::shared_ptr<const runtime::RoundReport> report = desktop_->match_runtime()->round_results();
    const std::shared_ptr<const runtime::RoundStatistics> statistics =
        desktop_->match_runtime()->round_statistics();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(round.report.has_value());
    EXPECT_EQ(*round.report, *report);
    ASSERT_TRUE(round.statistics.has_value());
    EXPECT_EQ(*round.statistics, *statistics);
    ASSERT_EQ(round.report->rows.size(), 2U);
    // One tumbet a team: the losing team's tumbet has no health left, the winner's has some.
    for (const app::RoundReportRow& row : round.report->rows) {
      ASSERT_EQ(row.columns[2].known, 1) << row.name;
      if (row.team_id.value == *outcome->winning_team) {
        EXPECT_GT(row.columns[2].value, 0) << row.name;
      } else {
        EXPECT_EQ(row.columns[2].value, 0) << row.name;
      }
    }
  }

  // The state the live match ended in, digested as its replay records states.
  const runtime::MatchRuntimeState& live = owner().live().state();
  const std::uint64_t final_tick = runtime::engine_next_tick(*live.engine);
  const auto header = replay::project_configuration_fields(*live.engine);
  ASSERT_TRUE(header.has_value()) << header.error();
  const auto ended = replay::runtime_projection_digest(*header, final_tick, live);
  ASSERT_TRUE(ended.has_value()) << ended.error();
  const std::string ended_digest = base::lower_hex_digest(*ended);
  const std::string ended_engine_digest = engine_digest(*live.engine);

  // The first win of a first-to-two series leaves the series open: the between-rounds page shows,
  // and its statistics button leads to the round's report.
  ASSERT_NE(harness_.find_node(Role::ListBox, "Between-round teams"), nullptr);
  ASSERT_TRUE(click(Role::Button, "Statistics and rematch options"));
  frames(2);

  // Round details opens the round's panel with the replay controls.
  ASSERT_TRUE(click(Role::Button, "Round details"));
  ASSERT_NE(harness_.find_node(Role::Button, action_replay_panel::kSaveReplayText), nullptr)
      << "the round details offer no replay";
  picture("first_match_round_details.png");

  // Save replay writes the replay into the user's replays folder under its generated name.
  ASSERT_TRUE(click(Role::Button, action_replay_panel::kSaveReplayText));
  const std::string saved_line = desktop_->match_fields().saved_replays.status_line;
  std::vector<std::string> saved;
  std::error_code listed;
  for (const auto& entry : std::filesystem::directory_iterator(user_folder() + "/replays", listed))
    saved.push_back(entry.path().filename().string());
  ASSERT_EQ(saved.size(), 1U) << saved_line;
  EXPECT_TRUE(saved[0].starts_with("replay-")) << saved[0];
  EXPECT_TRUE(saved[0].ends_with(".zkreplay")) << saved[0];
  EXPECT_EQ(saved_line, "Saved replay: " + saved[0]);

  // The saved replays' drop-down offers it: the user opens it, chooses it and loads it.
  ASSERT_TRUE(click(Role::ComboBox, saved[0])) << "no saved replays drop-down";
  ASSERT_TRUE(click(Role::ListBoxOption, saved[0])) << "the drop-down does not list " << saved[0];
  ASSERT_TRUE(click(Role::Button, action_replay_panel::kLoadReplayText));
  EXPECT_EQ(desktop_->match_fields().saved_replays.status_line, "Loaded replay: " + saved[0]);
  ASSERT_TRUE(owner().replay_open()) << owner().status_message();

  // The saved file's last recorded state is the state the live match ended in.
  std::ifstream file(user_folder() + "/replays/" + saved[0], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const auto recorded = replay::read_replay(bytes, *header, action_replay::kSaveLimits);
  ASSERT_TRUE(recorded.has_value()) << recorded.error().text();
  ASSERT_FALSE(recorded->snapshots.empty());
  EXPECT_EQ(recorded->snapshots.back().tick, final_tick);
  const auto last =
      replay::canonical_projection_digest(*header, recorded->snapshots.back(), action_replay::kSaveLimits);
  ASSERT_TRUE(last.has_value()) << last.error().text();
  EXPECT_EQ(base::lower_hex_digest(*last), ended_digest);

  // The replay plays in real time, the match shown in place of the results. Every recorded state
  // is compared with the played-back match's own digest on the way; the step that reaches the last
  // one compares it, ends the playback and returns to the live match, which it does with the
  // finished sentence only when the digests are the same (a difference has its own sentence).
  std::uint64_t replayed_tick = 0;
  std::uint64_t verified = 0;
  bool pictured = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (owner().replay_open() && std::chrono::steady_clock::now() < deadline) {
    frame();
    const action_replay::ReplayRuntime* replay = owner().replay_runtime();
    if (replay == nullptr || replay->verification == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    replayed_tick = replay->tick();
    verified = replay->verification->verified_count();
    ASSERT_NE(replay->verification->state(), replay::VerificationState::kDiverged)
        << "the replay differs at tick " << replay->verification->divergence_tick();
    if (!pictured && replayed_tick + 120 >= final_tick) {
      pictured = true;
      EXPECT_TRUE(owner().replay_open());
      picture("first_match_replay.png");
    }
  }
  ASSERT_FALSE(owner().replay_open()) << "the replay did not end; it stood at tick " << replayed_tick;
  EXPECT_EQ(owner().status_message(), "Action replay finished; returned to live match.");
  EXPECT_TRUE(pictured) << "the replay was never seen near its end";
  // Every recorded state but the last was seen compared before the step that compared the last.
  EXPECT_EQ(verified + 1, recorded->snapshots.size());
  EXPECT_LT(replayed_tick, final_tick);
  EXPECT_GE(replayed_tick + 64, final_tick);

  // The results stay, over the live match as it ended.
  frames(2);
  EXPECT_EQ(desktop_->page(), ShellPage::Results);
  EXPECT_EQ(runtime::engine_next_tick(*owner().live().state().engine), final_tick);
  EXPECT_EQ(engine_digest(*owner().live().state().engine), ended_engine_digest);
  EXPECT_EQ(desktop_->shell().app->state().series->rounds.size(), 1U);
}

}  // namespace
}  // namespace zk::pelmora_first_match_test
