// A desktop with a real running match: a hotseat match of the running match's shown game folder,
// prepared by the preparation worker, assembled into its running match with the runtime's doubles
// for the clock, the audio and the sounds, started as the shell's session and installed as the
// desktop's running match behind its action replay owner. A UI harness runs the frames as the root
// frame would: the match's drive in the frame's first pass, then the match host.
//
// Test doubles declared here: `RecordingHostPages` (the pages the host hands over to: the hotseat
// status page, the chat panel, the in-match menu and the event descriptions) and
// `PreparedReplaySource` (the replay runtimes of the match, prepared again from the same setup).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "runtime_test_support.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"
#include "zk/view_assembly/running_match.h"

namespace zk::match_hosting::test {

inline constexpr runtime::Duration kFrame{0, 16'666'667};
// The setup identities the fixture's teams are given, the first team's first.
inline constexpr std::uint64_t kFirstTeamId = 0x1000;

// What the host handed to the pages it reaches through `MatchHostPages`, frame by frame.
class RecordingHostPages final : public MatchHostPages {
 public:
  bool offer_modern_menu(shell::DesktopState&, ui::Ui&) override {
    ++menu_offers;
    return menu_takes_frame;
  }
  void classic_chat_panel(shell::DesktopState&, ui::Ui&, const runtime::TurnHud* hud) override {
    ++chat_panels;
    chat_hud = hud;
  }
  // Like the hotseat status page, it draws the replay panel when it is given one.
  void hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                           const StatusPageArgs& args) override {
    status_pages.push_back(args);
    status_regions.push_back(region.id());
    if (frame_match) gameplay_view(desktop, region);
    if (replays != nullptr) replay_took_page = replays->replay_panel(region, region.max_rect());
  }
  void modern_match_menu(shell::DesktopState&, ui::Ui&, std::span<const runtime::HudTeamRow> teams) override {
    menu_teams.assign(teams.begin(), teams.end());
    ++match_menus;
  }
  [[nodiscard]] std::string describe_match_event(const shell::CommittedMatchEvent& event) const override {
    if (std::holds_alternative<shell::match_events::AttackLaunched>(event)) return "Attack launched";
    return {};
  }

  ReplayHosting* replays = nullptr;
  // Frames the match in its gameplay view, as the status page's world view does.
  bool frame_match = false;
  bool replay_took_page = false;
  bool menu_takes_frame = false;
  int menu_offers = 0;
  int chat_panels = 0;
  const runtime::TurnHud* chat_hud = nullptr;
  std::vector<StatusPageArgs> status_pages;
  std::vector<ui::WidgetId> status_regions;
  std::vector<runtime::HudTeamRow> menu_teams;
  int match_menus = 0;
};

// The fixture's hotseat setup of two teams of three, with every weapon in stock from the first turn
// on, so that the first turn can throw a Grenade.
inline preparation::MatchPreparationInputs stocked_inputs(
    const preparation::test::PreparationFolder& folder) {
  preparation::MatchPreparationInputs inputs = preparation::test::hotseat_inputs(folder);
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[0] = 3;  // the stock
    row[1] = 0;  // the delay in turns
  }
  const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
  configuration::SetupWeaponScheme& scheme = *inputs.setup.weapon_scheme;
  std::copy(image.begin(), image.end(), scheme.image.begin());
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  scheme.words = words.value_or(weapons::GameWords{});
  return inputs;
}

// A prepared match of the fixture's setup, assembled into its running match over its own doubles.
struct AssembledMatch {
  runtime::testing::FakeClock clock;
  runtime::testing::RecordingAudio audio;
  runtime::testing::EverySound sounds;
  std::unique_ptr<view_assembly::RunningLocalMatch> match;
};

inline std::unique_ptr<AssembledMatch> assemble_fixture_match(
    const preparation::test::PreparationFolder& folder, std::string& failure) {
  auto worker = preparation::MatchPreparationWorker::start(stocked_inputs(folder),
                                                           std::make_shared<preparation::PreparationCache>());
  if (!worker) {
    failure = worker.error();
    return nullptr;
  }
  preparation::PreparationResult prepared = worker->wait();
  if (!prepared) {
    failure = prepared.error();
    return nullptr;
  }
  auto assembled = std::make_unique<AssembledMatch>();
  runtime::MatchServices services;
  services.clock = &assembled->clock;
  services.audio = &assembled->audio;
  services.sounds = &assembled->sounds;
  auto running = view_assembly::assemble_match_runtime(*std::move(prepared), services);
  if (!running) {
    failure = running.error().message();
    return nullptr;
  }
  assembled->match = *std::move(running);
  // The setup's team entries are the teams' identities in the session.
  engine::MatchEngine& engine = *assembled->match->state().engine;
  for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
    engine.configuration.teams[t].app_id = kFirstTeamId + t;
  return assembled;
}

// A replay runtime of the fixture's match: its running match with the doubles it runs on.
class AssembledReplayHost final : public action_replay::ReplayRuntimeHost {
 public:
  explicit AssembledReplayHost(std::unique_ptr<AssembledMatch> match) : match_(std::move(match)) {}
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override { return *match_->match; }

 private:
  std::unique_ptr<AssembledMatch> match_;
};

// Builds the match's replay runtimes by preparing the same setup again.
class PreparedReplaySource final : public action_replay::ReplayRuntimeSource {
 public:
  explicit PreparedReplaySource(const preparation::test::PreparationFolder& folder) : folder_(folder) {}
  [[nodiscard]] std::expected<std::unique_ptr<action_replay::ReplayRuntimeHost>, std::string>
  build_replay_runtime(const action_replay::RetainedPresentationAtlas*) const override {
    std::string failure;
    std::unique_ptr<AssembledMatch> match = assemble_fixture_match(folder_, failure);
    if (match == nullptr) return std::unexpected(failure);
    return std::make_unique<AssembledReplayHost>(std::move(match));
  }

 private:
  const preparation::test::PreparationFolder& folder_;
};

// Prepares and assembles the fixture's match, starts it from the local setup as the shell's session
// (its teams are the match's) and installs it behind its replay owner; `held` keeps the doubles the
// runtime runs on, which must outlive the desktop's match.
inline std::expected<app::MatchSession, std::string> install_fixture_match(
    shell::DesktopState& desktop, const preparation::test::PreparationFolder& folder,
    std::vector<std::unique_ptr<AssembledMatch>>& held, const MatchInstallContext& context = {}) {
  std::string failure;
  std::unique_ptr<AssembledMatch> assembled = assemble_fixture_match(folder, failure);
  if (assembled == nullptr) return std::unexpected(failure);
  shell::ShellState& shell = desktop.shell();
  if (!shell::open_home_destination(shell, shell::kHomePlay) || !shell::open_local_hotseat_setup(shell))
    return std::unexpected(std::string("the local setup did not open"));
  app::SetupDraft draft = shell.app->setup_draft();
  draft.teams.clear();
  for (std::size_t t = 0; t < assembled->match->state().engine->configuration.teams.size(); ++t)
    draft.teams.push_back(app::SetupTeamEntry{std::nullopt, app::TeamId{kFirstTeamId + t}});
  if (!shell.app->edit_setup_draft(draft)) return std::unexpected(std::string("the draft was refused"));
  auto session =
      shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
  if (!session) return std::unexpected(session.error());
  std::unique_ptr<view_assembly::RunningLocalMatch> match = std::move(assembled->match);
  held.push_back(std::move(assembled));
  LocalMatchReplays replays;
  replays.source = std::make_shared<PreparedReplaySource>(folder);
  install_local_match(desktop, *session, std::move(match), std::move(replays), context);
  return *session;
}

class HostedMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    replays_ = std::make_unique<ReplayHosting>(*desktop_, replay_folder_);
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); }, screen_);
  }
  void TearDown() override {
    harness_.reset();
    desktop_.reset();
  }

  // Starts the fixture's match as the shell's session and installs it.
  void start_match(const MatchInstallContext& context = {}) {
    auto session = install_fixture_match(*desktop_, folder_, held_, context);
    ASSERT_TRUE(session.has_value()) << session.error();
    session_ = *session;
  }

  // One frame: the clock moves on, the match is driven once, and the host draws it.
  const ui::FrameOutput& frame() {
    for (const auto& held : held_) held->clock.advance(kFrame);
    drive_pending_ = true;
    return harness_->frame();
  }

  [[nodiscard]] action_replay::ActionReplayOwner& owner() {
    return dynamic_cast<action_replay::ActionReplayOwner&>(*desktop_->match_runtime());
  }
  [[nodiscard]] engine::MatchEngine& engine() { return *owner().live().state().engine; }

  virtual void page(ui::Ui& ui) {
    if (drive_pending_) {
      drive_pending_ = false;
      drive_running_match(*desktop_, ui.context(), end_services_);
    }
    host_match_frame(*desktop_, ui, pages_, *replays_);
  }

  ui::Vec2 screen_{1280.0F, 720.0F};
  std::optional<std::string> replay_folder_{};
  preparation::test::PreparationFolder folder_{view_assembly::test::shown_theme_data()};
  std::unique_ptr<shell::DesktopState> desktop_;
  RecordingHostPages pages_;
  MatchEndServices end_services_;
  std::unique_ptr<ReplayHosting> replays_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  // The assembled matches keep the doubles their runtimes run on; they outlive the desktop's match.
  std::vector<std::unique_ptr<AssembledMatch>> held_;
  app::MatchSession session_{};
  bool drive_pending_ = false;
};

}  // namespace zk::match_hosting::test
