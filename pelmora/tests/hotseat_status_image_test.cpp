// The hotseat status page as a player sees it at a fixed tick: the fixture's match of two teams of
// three, started as the shell's session and installed as the desktop's running match, driven for a
// second and a half of frames and drawn by the match host through the hotseat pages (the status
// strip, the in-match panels with the live picture, a caption log of recent events and sounds, the
// action controls and the way back to the setup), laid out with the window's fonts at 1280 x 720,
// drawn by the renderer under Xvfb and read back; the end button has the focus, so the content is
// scrolled to show it. The picture is written to the build's test-picture
// folder for a person to look at and compared with its committed reference in pelmora/tests/data
// within a small tolerance. The same match with the modern menus shows the in-match menu's modern
// cards over the page after Escape. After a deliberate change of the page's look, look at the new picture
// and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='HotseatStatusImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fake_settings_desktop.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "running_match_picture.h"
#include "runtime_test_support.h"
#include "shell_arrangement.h"
#include "zk/engine/match_engine.h"
#include "zk/hotseat/status_page.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/match_menu_host/desktop_match_menu.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/match_replays/local_match_replays.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/render/renderer.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_hotseat_status_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr runtime::Duration kFrame{0, 16'666'667};
// The fixed tick of the picture: ninety 60 Hz frames after the start.
constexpr int kFrames = 90;
constexpr std::uint64_t kFirstTeamId = 0x1000;

class HotseatStatusImageTest : public render::testing::GlTest {};

TEST_F(HotseatStatusImageTest, TheLiveMatchAtAFixedTick) {
  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value()) << renderer.error();
  const pelmora_pictures::PictureTarget target(kWidth, kHeight);

  const preparation::test::PreparationFolder folder(view_assembly::test::shown_theme_data());
  auto prepared = preparation::prepare_local_match(pelmora_pictures::stocked_hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  runtime::testing::FakeClock clock;
  runtime::testing::RecordingAudio audio;
  runtime::testing::EverySound sounds;
  runtime::MatchServices services;
  services.clock = &clock;
  services.audio = &audio;
  services.sounds = &sounds;
  auto running = view_assembly::assemble_match_runtime(*std::move(prepared), services);
  ASSERT_TRUE(running.has_value()) << running.error().message();
  engine::MatchEngine& engine = *(*running)->state().engine;
  for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
    engine.configuration.teams[t].app_id = kFirstTeamId + t;

  // The shell's own transitions: the setup of the match's teams, then its session on the Match page.
  auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // The status page is the view the user chose.
  desktop->choose_full_window_matches(false);
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay).has_value());
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell).has_value());
  app::SetupDraft draft = shell.app->setup_draft();
  draft.teams.clear();
  for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
    draft.teams.push_back(app::SetupTeamEntry{std::nullopt, app::TeamId{kFirstTeamId + t}});
  ASSERT_TRUE(shell.app->edit_setup_draft(draft).has_value());
  auto session =
      shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
  ASSERT_TRUE(session.has_value()) << session.error();
  match_hosting::install_match_runtime(*desktop, *session, *std::move(running));
  // The captions the audio step records while the match runs, as it would have recorded them.
  shell::CaptionLog& log = shell::testing::arrange_match_fields(*desktop).running_match->caption_log;
  log.session_id = session->id.value;
  log.add_event({12, shell::match_events::TurnStarted{1, 1}});
  log.add_event(
      {40, shell::match_events::WeaponUsed{1, 2, 3, 3, shell::match_events::Bounce::kLow, std::nullopt}});
  log.add_sound(
      {.text = "Team 1 \u00b7 Voice: Incoming", .batch_tick = 40, .cue_id = 31, .asset_mapped = true});

  match_hosting::ReplayHosting replays(*desktop, std::nullopt);
  hotseat::HotseatMatchPages pages;
  pages.set_replays(&replays);
  match_hosting::MatchEndServices end_services;
  bool drive = false;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        if (drive) {
          drive = false;
          match_hosting::drive_running_match(*desktop, root.context(), end_services);
        }
        match_hosting::host_match_frame(*desktop, root, pages, replays);
      },
      {float{kWidth}, float{kHeight}});
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  for (int frame = 0; frame < kFrames; ++frame) {
    clock.advance(kFrame);
    drive = true;
    pelmora_pictures::apply_frame_textures(**renderer, harness.frame());
  }
  // The live picture fills the content's viewport; focusing the end button scrolls the content until
  // the button is centred, which brings the captions, the teams and the action controls into view.
  ASSERT_TRUE(harness.act_on_node(ui::Role::Button, "End match and return to setup", ui::kActionFocus));
  for (int frame = 0; frame < 2; ++frame) pelmora_pictures::apply_frame_textures(**renderer, harness.frame());
  const ui::FrameOutput& output = harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::Button, "End match and return to setup"), nullptr);
  ASSERT_NE(harness.find_node(ui::Role::Label, "Local hotseat"), nullptr);

  // The captions' newest event and sound are polite, atomic live regions of the tree.
  for (const char* label : {"Latest match event", "Latest sound description"}) {
    const ui::AccessNode* live = harness.find_node(ui::Role::Label, label);
    ASSERT_NE(live, nullptr) << label;
    EXPECT_EQ(live->live, ui::LiveRegion::Polite) << label;
    EXPECT_TRUE(live->atomic) << label;
  }
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Latest match event")->value,
            "Team 1 \u00b7 Weapon selector 2 \u00b7 Stock: 3 \u00b7 Fuse: 3 seconds \u00b7 Bounce: low");

  const std::vector<std::uint8_t> pixels =
      pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
  pelmora_pictures::check_picture("hotseat_status_page.png", kWidth, kHeight, pixels);
}

// The fixture's match behind its action replay owner, as a local match runs, installed as the
// desktop's running match on the Match page by the shell's own transitions.
struct LocalHotseatMatch {
  const preparation::test::PreparationFolder folder{view_assembly::test::shown_theme_data()};
  runtime::testing::FakeClock clock;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());

  void install() {
    // The status page is the view the user chose.
    desktop->choose_full_window_matches(false);
    const preparation::MatchPreparationInputs inputs = pelmora_pictures::stocked_hotseat_inputs(folder);
    auto prepared = preparation::prepare_local_match(inputs);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    runtime::MatchServices services;
    services.clock = &clock;
    auto running = view_assembly::assemble_match_runtime(*std::move(prepared), services);
    ASSERT_TRUE(running.has_value()) << running.error().message();
    engine::MatchEngine& engine = *(*running)->state().engine;
    for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
      engine.configuration.teams[t].app_id = kFirstTeamId + t;

    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
    ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay).has_value());
    ASSERT_TRUE(shell::open_local_hotseat_setup(shell).has_value());
    app::SetupDraft draft = shell.app->setup_draft();
    draft.teams.clear();
    for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
      draft.teams.push_back(app::SetupTeamEntry{std::nullopt, app::TeamId{kFirstTeamId + t}});
    ASSERT_TRUE(shell.app->edit_setup_draft(draft).has_value());
    auto session =
        shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
    ASSERT_TRUE(session.has_value()) << session.error();
    match_hosting::LocalMatchReplays local;
    local.source = match_replays::prepared_match_replay_source(inputs);
    match_hosting::install_local_match(*desktop, *session, *std::move(running), std::move(local));
  }
};

// The same match behind its action replay owner, as a local match runs: the replay panel heads the
// page, and the status strip with the match's time, wind, aim, charge and fuse follows below its last
// row (no replay is recorded yet, so only the boundary request and the review are offered, both
// disabled).
TEST_F(HotseatStatusImageTest, TheReplayPanelAboveTheStatusStrip) {
  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value()) << renderer.error();
  const pelmora_pictures::PictureTarget target(kWidth, kHeight);
  LocalHotseatMatch match;
  match.install();
  ASSERT_FALSE(HasFatalFailure());
  shell::DesktopState* desktop = match.desktop.get();
  runtime::testing::FakeClock& clock = match.clock;

  match_hosting::ReplayHosting replays(*desktop, std::nullopt);
  hotseat::HotseatMatchPages pages;
  pages.set_replays(&replays);
  match_hosting::MatchEndServices end_services;
  bool drive = false;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        if (drive) {
          drive = false;
          match_hosting::drive_running_match(*desktop, root.context(), end_services);
        }
        match_hosting::host_match_frame(*desktop, root, pages, replays);
      },
      {float{kWidth}, float{kHeight}});
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  for (int frame = 0; frame < kFrames; ++frame) {
    clock.advance(kFrame);
    drive = true;
    pelmora_pictures::apply_frame_textures(**renderer, harness.frame());
  }
  const ui::FrameOutput& output = harness.frame();

  // The strip's first line starts below the panel's last row.
  const ui::AccessNode* review = harness.find_node(ui::Role::Button, "Review completed action");
  ASSERT_NE(review, nullptr);
  const ui::AccessNode* time = nullptr;
  for (const auto& [id, node] : harness.tree().nodes) {
    const bool labelled = (node.label && node.label->starts_with("Time: ")) ||
                          (node.value && node.value->starts_with("Time: "));
    if (node.role == ui::Role::Label && labelled) time = &node;
  }
  ASSERT_NE(time, nullptr);
  ASSERT_TRUE(review->bounds.has_value() && time->bounds.has_value());
  EXPECT_LE((*review->bounds)[3], (*time->bounds)[1]);

  const std::vector<std::uint8_t> pixels =
      pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
  pelmora_pictures::check_picture("hotseat_status_replay_panel.png", kWidth, kHeight, pixels);
}

// The hotseat pages of the program, whose in-match menu is the desktop's in the modern look.
class ModernMenuPages final : public hotseat::HotseatMatchPages {
 public:
  explicit ModernMenuPages(match_menu::ModernMatchLook& look) : look_(look) {}
  void modern_match_menu(shell::DesktopState& desktop, ui::Ui& region,
                         std::span<const runtime::HudTeamRow> teams) override {
    match_menu_host::desktop_match_menu(desktop, region, teams, false, &look_);
  }

 private:
  match_menu::ModernMatchLook& look_;
};

// Escape over the same match with the modern menus: the modern cards cover the whole window above
// the hotseat page, the page's panels dimmed behind the main card (reduced motion).
TEST_F(HotseatStatusImageTest, TheModernMatchMenuOverThePage) {
  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value()) << renderer.error();
  const pelmora_pictures::PictureTarget target(kWidth, kHeight);
  LocalHotseatMatch match;
  match.install();
  ASSERT_FALSE(HasFatalFailure());
  shell::DesktopState& desktop = *match.desktop;
  ASSERT_TRUE(desktop.menu().modern);

  menu::MenuUiState menu;
  menu_settings::FakeSettingsDesktop settings_desktop;
  menu_settings_pages::SettingsFields settings;
  match_menu_modern::ModernMatchFields fields;
  match_menu_modern::ModernMatchCards cards(
      menu, settings_desktop, settings, fields,
      match_menu_modern::ModernMatchLookChoices{.reduced_motion = true});
  match_hosting::ReplayHosting replays(desktop, std::nullopt);
  ModernMenuPages pages(cards);
  pages.set_replays(&replays);
  match_hosting::MatchEndServices end_services;
  bool drive = false;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        if (drive) {
          drive = false;
          match_hosting::drive_running_match(desktop, root.context(), end_services);
        }
        match_hosting::host_match_frame(desktop, root, pages, replays);
      },
      {float{kWidth}, float{kHeight}});
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  for (int frame = 0; frame < kFrames; ++frame) {
    match.clock.advance(kFrame);
    drive = true;
    pelmora_pictures::apply_frame_textures(**renderer, harness.frame());
  }
  harness.key(ui::Key::Escape);
  for (int frame = 0; frame < 3; ++frame) pelmora_pictures::apply_frame_textures(**renderer, harness.frame());
  const ui::FrameOutput& output = harness.frame();
  ASSERT_NE(harness.find_node(ui::Role::Button, match_menu_modern::kOptionsTitle), nullptr);
  EXPECT_EQ(match_normal::match_menu_state(harness.context(), *desktop.current_match()).open, 1);

  const std::vector<std::uint8_t> pixels =
      pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
  pelmora_pictures::check_picture("hotseat_status_modern_menu.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_hotseat_status_image_test
