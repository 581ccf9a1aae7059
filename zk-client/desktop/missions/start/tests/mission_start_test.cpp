// The mission start on the fixture folder: the preparation's refusals and its request, the applied
// preparation with and without the start-when-prepared request, the start's refusals in their order
// (each leaving the desktop as it was), a started mission with its run, its counts and the ordinary
// setup kept, and the way back from the mission match.
#include <gtest/gtest.h>

#include <filesystem>

#include "folder_panel_arrangement.h"
#include "mission_start_fixture.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/mission_start/mission_start.h"
#include "zk/shell/app_model.h"
#include "zk/start_library/mission_job.h"
#include "zk/start_library/start_library.h"

namespace zk::mission_start {
namespace {

namespace ms = mission_setup;

// Opens the missions with the setup's human team and applies the loads.
void open_missions(test::MissionDesktop& d) {
  // The call answers with a refusal text, so an empty result means the request was taken. Nothing
  // has been loaded at that moment; the library and the human team are checked after settle_jobs
  // has run the jobs and applied their results.
  ASSERT_FALSE(d.desk.open_missions_for_team(*d.desktop, test::MissionDesktop::human_record()).has_value());
  d.settle_jobs();
  ASSERT_TRUE(d.desk.library_loaded());
  ASSERT_TRUE(d.desk.human_team().has_value());
}

// Needs open_missions first, because a request made from the Setup page is refused as busy. An
// empty answer means the job was queued, and the prepared mission exists once the jobs have
// settled. If it does not, the status line says why, so it is printed with the failure.
void prepare(test::MissionDesktop& d) {
  ASSERT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::nullopt);
  d.settle_jobs();
  ASSERT_NE(d.desk.prepared_mission(), nullptr) << d.desktop->data().mission_status();
}

// The conditions are broken one at a time and put back before the next, so each refusal can come
// from one cause.
TEST(MissionPreparationRequest, RefusesOffTheMissionMenuWithoutAFolderOrAMission) {
  test::MissionDesktop d;
  // On Setup, before the missions are opened.
  EXPECT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::string(kBusyText));
  open_missions(d);
  // Kept so that the very same store goes back after the check without a folder.
  const auto store = d.desktop->data().asset_store();
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store.reset();
  EXPECT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::string(kNoGameDataText));
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store = store;
  // Every preparation takes the next request number as its token. At the largest 64-bit value
  // there is no next number without wrapping to 0, so the request is refused.
  d.desk.note_preparation_request(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::string(kRequestsExhaustedText));
  // After all three refusals there is neither a job marker nor anything in the job slot, so a
  // refused request leaves no trace that would make a later one look busy.
  EXPECT_FALSE(d.desktop->data().mission_job().has_value());
  EXPECT_TRUE(d.desktop->data().slot.empty());
}

TEST(MissionPreparationRequest, AnswersThePendingRequestWithTheMissionsSources) {
  test::MissionDesktop d;
  open_missions(d);
  ASSERT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::nullopt);
  // The marker is set by the request itself, before the job's result is applied. This is what
  // makes the second request below answer busy.
  ASSERT_TRUE(d.desktop->data().mission_job().has_value());
  EXPECT_EQ(d.desktop->data().mission_job()->kind, data_source::MissionJob::Kind::Preparation);
  EXPECT_EQ(d.desktop->data().mission_job()->mission, 1);
  // The first request of a fresh desk has token 1. The desk still reports request 1 after the jobs
  // settle, so the refused second request did not use up a number.
  EXPECT_EQ(d.desktop->data().mission_job()->token, 1u);
  // A second request while the first runs is refused.
  EXPECT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::string(kBusyText));
  d.settle_jobs();
  const ms::PreparedMissionSources* prepared = d.desk.prepared_mission();
  ASSERT_NE(prepared, nullptr) << d.desktop->data().mission_status();
  EXPECT_EQ(d.desktop->data().mission_status(), kPreparedText);
  EXPECT_EQ(d.desk.preparation_request(), 1u);
  EXPECT_EQ(prepared->mission.value(), 1);
  EXPECT_EQ(prepared->game_data, d.desktop->data().asset_store());
  // The expected identity is computed here by reading mission 1's bundle from the fixture store,
  // so it follows the fixture files and needs no update when they change.
  EXPECT_EQ(prepared->identity, start_library::read_mission_bundle(*d.folder.store, 1)->digest);
  EXPECT_EQ(prepared->option_file.size(), 135u);
  EXPECT_EQ(prepared->weapon_scheme.size(), 5344u);
  EXPECT_EQ(prepared->team_pool.size(), formats::kTeamRecordBytes);
  // Compared word by word because the fixture holds unsigned words and the preparation signed
  // ones; the index is printed to name the word that differs.
  for (std::size_t i = 0; i < prepared->descriptor.size(); ++i)
    EXPECT_EQ(prepared->descriptor[i], static_cast<std::int32_t>(test::kMissionOneDescriptor[i])) << i;
  ASSERT_NE(prepared->terrain, nullptr);
  EXPECT_FALSE(prepared->terrain->empty());
  // Nothing is started without the start-when-prepared request.
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Play);
}

TEST(MissionPreparationRequest, AMissionWhoseDescriptorIsOutsideTheProfileIsNotPrepared) {
  test::MissionDesktop d;
  std::array<std::uint32_t, 16> descriptor = test::kMissionOneDescriptor;
  // Word 6, counted from zero, accepts 1 through 8, so 9 is the first value above the range.
  descriptor[6] = 9;
  // The bad descriptor goes to mission 2 and leaves mission 1 as it was. The folder is opened
  // again after the files are added, and the new store is handed to the desktop before
  // open_missions loads from it.
  test::add_mission(d.folder.folder, 2, descriptor);
  d.folder.open();
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store = d.folder.store;
  open_missions(d);
  d.desk.select_mission(*mission_progress::original_mission_number(2));
  // The request is accepted, since the descriptor is judged by the job: the refusal shows up after
  // settling, as a missing preparation and a status text.
  ASSERT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::nullopt);
  d.settle_jobs();
  EXPECT_EQ(d.desk.prepared_mission(), nullptr);
  EXPECT_EQ(d.desktop->data().mission_status(), "Mission descriptor word6 needs one through eight tumbets.");
}

TEST(MissionPreparationRequest, StartsAtOnceWhenTheUserAskedForIt) {
  test::MissionDesktop d;
  open_missions(d);
  ASSERT_EQ(prepare_selected_mission(*d.desktop, d.desk), std::nullopt);
  // Set while the job is still pending; applying the finished preparation then starts the match.
  // The start clears the flag again, so a later preparation does not start by itself.
  d.desktop->start_mission_when_prepared(true);
  d.settle_jobs();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->data().mission_status();
  EXPECT_TRUE(d.desk.mission_running());
  EXPECT_TRUE(d.desktop->data().mission_status().empty());
  EXPECT_FALSE(d.desktop->data().start_mission_when_prepared());
}

// The refusals of the start in their order; each keeps the desktop on the missions page with no
// match and the return state untouched.
TEST(MissionStartChecks, RefusalsComeInTheirOrderAndChangeNothing) {
  test::MissionDesktop d;
  open_missions(d);
  // Takes the expected text and checks that the page, match, return state and desk are unchanged.
  // The install count runs over the whole test, so a successful start has to come after the last
  // use of this check.
  const auto refused = [&](std::string_view text) {
    const auto started = start_prepared_mission(d.start());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), text);
    EXPECT_EQ(d.desktop->page(), shell::ShellPage::Play);
    EXPECT_EQ(d.desktop->match_runtime(), nullptr);
    EXPECT_FALSE(d.desktop->mission_return().active_mission);
    EXPECT_FALSE(d.desktop->mission_return().saved_at_mission_start.has_value());
    EXPECT_FALSE(d.desk.mission_running());
    EXPECT_EQ(d.services.installs, 0);
  };
  refused(ms::kPrepareFirstText);
  prepare(d);
  // An empty outcome is enough, as its presence alone blocks the start. A save in flight gives the
  // same text without any pending outcome.
  d.desk.state().pending_mission_outcome.emplace();
  refused(ms::kFinishSavingText);
  d.desk.state().pending_mission_outcome.reset();
  d.desk.state().save_in_flight = true;
  refused(ms::kFinishSavingText);
  d.desk.state().save_in_flight = false;
  // The preparation belongs to mission 1, so selecting 2 makes it unusable. Selecting 1 again
  // makes it usable without preparing anew.
  d.desk.select_mission(*mission_progress::original_mission_number(2));
  refused(ms::kChoiceChangedText);
  d.desk.select_mission(*mission_progress::original_mission_number(1));
  // The same folder opened again is another identity.
  const auto store = d.desktop->data().asset_store();
  d.folder.open();
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store = d.folder.store;
  refused(ms::kFolderChangedText);
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store = store;
  // From a page the mission cannot start on.
  const shell::ShellState before = d.desktop->shell();
  // The check above expects the Play page, so this case is written out by hand.
  shell::testing::arrange_shell(*d.desktop).page = shell::ShellPage::Settings;
  const auto started = start_prepared_mission(d.start());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), ms::kWrongPageText);
  shell::testing::arrange_shell(*d.desktop) = before;
  // The start succeeds with the preparation made at the top, which shows that none of the refusals
  // consumed it.
  EXPECT_TRUE(start_prepared_mission(d.start()).has_value());
}

TEST(MissionStartChecks, AStartedMissionKeepsTheOrdinarySetupAndRunsWithTheMissionsCounts) {
  test::MissionDesktop d;
  open_missions(d);
  prepare(d);
  const shell::ShellState ordinary = d.desktop->shell();
  const hotseat::LocalMatchSettings settings = d.hotseat.settings;
  // Filled beforehand so that the empty status at the end proves the start cleared it.
  d.desk.state().mission_status = "stale";
  ASSERT_TRUE(start_prepared_mission(d.start()).has_value());
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  const shell::MissionReturnState& kept = d.desktop->mission_return();
  EXPECT_TRUE(kept.active_mission);
  ASSERT_TRUE(kept.saved_at_mission_start.has_value());
  EXPECT_EQ(kept.saved_at_mission_start->page, ordinary.page);
  EXPECT_EQ(kept.hotseat_setup, (std::array<std::uint8_t, 9>{2, 1, 0, 0, 0, 0, 1, 100, 3}));
  EXPECT_TRUE(kept.hotseat_setup_saved);
  // The user's own settings and stored seed stay as they were.
  EXPECT_EQ(d.hotseat.settings, settings);
  // The mission's seed comes from its number, so starting it must not create the user's stored
  // seed file.
  EXPECT_FALSE(std::filesystem::exists(d.user_folder() + "/logic-seed-v1.bin"));
  // The match is the two-team mission with its fixed seed.
  const app::MatchSession& session = *d.services.installed_session;
  EXPECT_EQ(session.setup.teams.size(), 2u);
  EXPECT_EQ(session.resolved_seed, preparation::mission_seed(1));
  ASSERT_TRUE(d.desk.state().mission_run.has_value());
  const mission_progress::MissionRun& run = *d.desk.state().mission_run;
  EXPECT_EQ(run.mission.value(), 1);
  // The run is tied to this match by session id and to the first team as the human side. The
  // golden test compares the winner with this team id to tell a win from a loss.
  EXPECT_EQ(run.session_id, session.id.value);
  EXPECT_EQ(run.human_team_id, session.setup.teams[0].team_id.value);
  EXPECT_EQ(run.mission_identity, d.desk.prepared_mission()->identity);
  EXPECT_FALSE(run.result_retained);
  EXPECT_TRUE(d.desk.state().mission_status.empty());
}

TEST(MissionStartChecks, LeavingTheMissionMatchRestoresTheSetupAndEndsTheRun) {
  test::MissionDesktop d;
  open_missions(d);
  prepare(d);
  const shell::ShellState ordinary = d.desktop->shell();
  const std::array<std::uint8_t, 9> counts = d.desktop->mission_return().hotseat_setup;
  ASSERT_TRUE(start_prepared_mission(d.start()).has_value());
  // This flag and the final result are set by hand, so that finding them cleared at the end shows
  // a real change and not their default values.
  d.desktop->start_mission_when_prepared(true);
  d.desk.state().final_mission_result = true;
  d.desktop->leave_current_page();
  EXPECT_NE(d.desktop->page(), shell::ShellPage::Match);
  EXPECT_FALSE(d.desktop->mission_return().active_mission);
  EXPECT_EQ(d.desktop->mission_return().hotseat_setup, counts);
  EXPECT_EQ(d.desktop->shell().app->setup_draft().teams, ordinary.app->setup_draft().teams);
  // Leaving the page restores the shell's state. The desk's run, the final result and the start
  // flag are checked after this separate step, which brings the desk in line with the return.
  d.desk.follow_mission_return(*d.desktop);
  EXPECT_FALSE(d.desk.mission_running());
  EXPECT_FALSE(d.desk.state().final_mission_result.has_value());
  EXPECT_FALSE(d.desktop->data().start_mission_when_prepared());
}

}  // namespace
}  // namespace zk::mission_start
