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

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "runtime_test_support.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/engine/match_engine.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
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
  bool offer_modern_menu(shell::DesktopState&, ui::Ui&) override;
  void classic_chat_panel(shell::DesktopState&, ui::Ui&, const runtime::TurnHud* hud) override;
  // Like the hotseat status page, it draws the replay panel when it is given one.
  void hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region, const StatusPageArgs& args) override;
  void modern_match_menu(shell::DesktopState&, ui::Ui&, std::span<const runtime::HudTeamRow> teams) override;
  [[nodiscard]] std::string describe_match_event(const shell::CommittedMatchEvent& event) const override;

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
[[nodiscard]] preparation::MatchPreparationInputs stocked_inputs(
    const preparation::test::PreparationFolder& folder);

// A prepared match of the fixture's setup, assembled into its running match over its own doubles.
struct AssembledMatch {
  runtime::testing::FakeClock clock;
  runtime::testing::RecordingAudio audio;
  runtime::testing::EverySound sounds;
  std::unique_ptr<view_assembly::RunningLocalMatch> match;
};

[[nodiscard]] std::unique_ptr<AssembledMatch> assemble_fixture_match(
    const preparation::test::PreparationFolder& folder, std::string& failure);

// A replay runtime of the fixture's match: its running match with the doubles it runs on.
class AssembledReplayHost final : public action_replay::ReplayRuntimeHost {
 public:
  explicit AssembledReplayHost(std::unique_ptr<AssembledMatch> match);
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override;

 private:
  std::unique_ptr<AssembledMatch> match_;
};

// Builds the match's replay runtimes by preparing the same setup again.
class PreparedReplaySource final : public action_replay::ReplayRuntimeSource {
 public:
  explicit PreparedReplaySource(const preparation::test::PreparationFolder& folder) : folder_(folder) {}
  [[nodiscard]] std::expected<std::unique_ptr<action_replay::ReplayRuntimeHost>, std::string>
  build_replay_runtime(const action_replay::RetainedPresentationAtlas*) const override;

 private:
  const preparation::test::PreparationFolder& folder_;
};

// Prepares and assembles the fixture's match, starts it from the local setup as the shell's session
// (its teams are the match's) and installs it behind its replay owner; `held` keeps the doubles the
// runtime runs on, which must outlive the desktop's match.
[[nodiscard]] std::expected<app::MatchSession, std::string> install_fixture_match(
    shell::DesktopState& desktop, const preparation::test::PreparationFolder& folder,
    std::vector<std::unique_ptr<AssembledMatch>>& held, const MatchInstallContext& context = {});

class HostedMatchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the fixture's match as the shell's session and installs it.
  void start_match(const MatchInstallContext& context = {});

  // One frame: the clock moves on, the match is driven once, and the host draws it.
  const ui::FrameOutput& frame();

  [[nodiscard]] action_replay::ActionReplayOwner& owner();
  [[nodiscard]] engine::MatchEngine& engine();

  virtual void page(ui::Ui& ui);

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
