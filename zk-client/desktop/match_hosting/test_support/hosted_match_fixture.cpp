// The hosted match fixture: the fixture's match prepared, assembled and installed on a desktop, its
// replay runtimes prepared again from the same setup, and the frames the host draws it in.
#include "hosted_match_fixture.h"

#include <algorithm>
#include <utility>

#include "shell_arrangement.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::match_hosting::test {

// Counts the offer even when it is declined; the answer is whatever menu_takes_frame holds.
bool RecordingHostPages::offer_modern_menu(shell::DesktopState&, ui::Ui&) {
  ++menu_offers;
  return menu_takes_frame;
}

// Each call overwrites chat_hud, so it shows only the latest panel's HUD, which may be null.
void RecordingHostPages::classic_chat_panel(shell::DesktopState&, ui::Ui&, const runtime::TurnHud* hud) {
  ++chat_panels;
  chat_hud = hud;
}

// The arguments and the region id are recorded on every call, while the gameplay view and the
// replay panel depend on frame_match and replays. With replays null, replay_took_page keeps its
// earlier value.
void RecordingHostPages::hotseat_status_page(shell::DesktopState& desktop, ui::Ui& region,
                                             const StatusPageArgs& args) {
  status_pages.push_back(args);
  status_regions.push_back(region.id());
  if (frame_match) gameplay_view(desktop, region);
  if (replays != nullptr) replay_took_page = replays->replay_panel(region, region.max_rect());
}

// The rows are copied because the span only borrows them; each call replaces the rows of the one
// before.
void RecordingHostPages::modern_match_menu(shell::DesktopState&, ui::Ui&,
                                           std::span<const runtime::HudTeamRow> teams) {
  menu_teams.assign(teams.begin(), teams.end());
  ++match_menus;
}

std::string RecordingHostPages::describe_match_event(const shell::CommittedMatchEvent& event) const {
  if (std::holds_alternative<shell::match_events::AttackLaunched>(event)) return "Attack launched";
  return {};
}

// Every weapon row gets stock 3 and no delay, so no weapon is held back by the scheme's own
// values. The inputs must already carry a weapon scheme, since it is dereferenced unchecked.
preparation::MatchPreparationInputs stocked_inputs(const preparation::test::PreparationFolder& folder) {
  preparation::MatchPreparationInputs inputs = preparation::test::hotseat_inputs(folder);
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[0] = 3;  // the stock
    row[1] = 0;  // the delay in turns
  }
  const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
  configuration::SetupWeaponScheme& scheme = *inputs.setup.weapon_scheme;
  std::copy(image.begin(), image.end(), scheme.image.begin());
  // The words are decoded from the same image that was just copied in, so the two forms of the
  // scheme agree. If decoding fails, default words are used and no error is reported.
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  scheme.words = words.value_or(weapons::GameWords{});
  return inputs;
}

// Blocks until the preparation worker is done. On failure it returns null and writes the reason to
// failure; on success failure is left untouched.
std::unique_ptr<AssembledMatch> assemble_fixture_match(const preparation::test::PreparationFolder& folder,
                                                       std::string& failure) {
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
  // Allocated before the runtime because the services point at its clock, audio and sounds. On the
  // heap those addresses stay valid when the owning pointer is moved.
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
  // Ids run consecutively, so the third team (t = 2) gets kFirstTeamId + 2. install_fixture_match
  // numbers the draft's teams by the same formula, and the two must stay in step.
  for (std::size_t t = 0; t < engine.configuration.teams.size(); ++t)
    engine.configuration.teams[t].app_id = kFirstTeamId + t;
  return assembled;
}

AssembledReplayHost::AssembledReplayHost(std::unique_ptr<AssembledMatch> match) : match_(std::move(match)) {}

runtime::LocalMatchRuntime& AssembledReplayHost::runtime() noexcept {
  return *match_->match;
}

// Each call prepares a separate match from the same folder, and the returned host owns it with its
// clock. That clock is not among the fixture's held ones, so frame() does not advance it.
std::expected<std::unique_ptr<action_replay::ReplayRuntimeHost>, std::string>
PreparedReplaySource::build_replay_runtime(const action_replay::RetainedPresentationAtlas*) const {
  std::string failure;
  std::unique_ptr<AssembledMatch> match = assemble_fixture_match(folder_, failure);
  if (match == nullptr) return std::unexpected(failure);
  return std::make_unique<AssembledReplayHost>(std::move(match));
}

std::expected<app::MatchSession, std::string> install_fixture_match(
    shell::DesktopState& desktop, const preparation::test::PreparationFolder& folder,
    std::vector<std::unique_ptr<AssembledMatch>>& held, const MatchInstallContext& context) {
  std::string failure;
  std::unique_ptr<AssembledMatch> assembled = assemble_fixture_match(folder, failure);
  if (assembled == nullptr) return std::unexpected(failure);
  shell::ShellState& shell = shell::testing::arrange_shell(desktop);
  if (!shell::open_home_destination(shell, shell::kHomePlay) || !shell::open_local_hotseat_setup(shell))
    return std::unexpected(std::string("the local setup did not open"));
  app::SetupDraft draft = shell.app->setup_draft();
  // The draft's own teams are replaced by one per engine team, so health and outcomes reported by
  // team id find their session entry.
  draft.teams.clear();
  for (std::size_t t = 0; t < assembled->match->state().engine->configuration.teams.size(); ++t)
    draft.teams.push_back(app::SetupTeamEntry{std::nullopt, app::TeamId{kFirstTeamId + t}});
  if (!shell.app->edit_setup_draft(draft)) return std::unexpected(std::string("the draft was refused"));
  auto session =
      shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
  if (!session) return std::unexpected(session.error());
  // Only the match moves into the desktop. The rest of the assembly goes to held, which must
  // outlive the installed match because the runtime uses its clock, audio and sounds.
  std::unique_ptr<view_assembly::RunningLocalMatch> match = std::move(assembled->match);
  held.push_back(std::move(assembled));
  LocalMatchReplays replays;
  replays.source = std::make_shared<PreparedReplaySource>(folder);
  install_local_match(desktop, *session, std::move(match), std::move(replays), context);
  return *session;
}

// The desktop comes first because the replay hosting is built on a reference to it.
void HostedMatchTest::SetUp() {
  desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  replays_ = std::make_unique<ReplayHosting>(*desktop_, replay_folder_);
  harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); }, screen_);
}

// The harness goes first because its callback draws from the desktop. The desktop then goes while
// held_ still keeps the services its match points to.
void HostedMatchTest::TearDown() {
  harness_.reset();
  desktop_.reset();
}

// A failed assertion leaves only this function, so session_ keeps its old value and the calling
// test carries on.
void HostedMatchTest::start_match(const MatchInstallContext& context) {
  auto session = install_fixture_match(*desktop_, folder_, held_, context);
  ASSERT_TRUE(session.has_value()) << session.error();
  session_ = *session;
}

// Advances every held clock by one kFrame and arms a single drive, which page() uses up.
const ui::FrameOutput& HostedMatchTest::frame() {
  for (const auto& held : held_) held->clock.advance(kFrame);
  drive_pending_ = true;
  return harness_->frame();
}

// Needs an installed match; the reference cast throws std::bad_cast if the runtime is not the
// owner that install_local_match wraps around it.
action_replay::ActionReplayOwner& HostedMatchTest::owner() {
  return dynamic_cast<action_replay::ActionReplayOwner&>(*desktop_->match_runtime());
}

engine::MatchEngine& HostedMatchTest::engine() {
  return *owner().live().state().engine;
}

// Drives before drawing, so the page shows the advanced match. Clearing the flag first means that
// if the harness runs this twice in one frame, the match is drawn twice but driven once.
void HostedMatchTest::page(ui::Ui& ui) {
  if (drive_pending_) {
    drive_pending_ = false;
    drive_running_match(*desktop_, ui.context(), end_services_);
  }
  host_match_frame(*desktop_, ui, pages_, *replays_);
}

}  // namespace zk::match_hosting::test
