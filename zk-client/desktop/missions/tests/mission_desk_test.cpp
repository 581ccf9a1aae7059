// The missions on a real desktop: opening from the idle setup with a human team, the loads on the
// data job with the adoption deferred until they are applied, and the save of a won mission's
// progress into the user folder through the result pump, its failure and its retry.
#include "zk/missions/mission_desk.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "missions_test_support.h"
#include "shell_arrangement.h"
#include "zk/app/round_series.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/result_pump.h"
#include "zk/mission_progress/progress_save.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"

namespace zk::missions {
namespace {

namespace mp = mission_progress;

// The pump's mission handlers, forwarding to the desk as the desktop's handlers do.
class DeskHandlers final : public data_source::ResultHandlers {
 public:
  // Holds a plain reference, so the desk must outlive these handlers; DeskDesktop ensures this by
  // declaring the desk first.
  explicit DeskHandlers(MissionDesk& desk) : desk_(desk) {}
  void mission_progress(data_source::DataSourceState& data,
                        data_source::MissionProgressLoaded loaded) override {
    // The pump carries the loads behind a type-erased shared pointer. The static cast is
    // unchecked, so it has to name the type the desk's own load job stored. The reference passed
    // on stays valid for the call because `loaded` still owns the object.
    desk_.apply_profile_loads(data, *std::static_pointer_cast<const MissionProfileLoads>(loaded.progress));
  }
  void mission_progress_saved(data_source::DataSourceState& data,
                              const data_source::MissionProgressSaved& saved) override {
    // The same unchecked cast for the save's reply, which carries the progress that was written.
    desk_.apply_progress_saved(data, *std::static_pointer_cast<const mp::MissionProgress>(saved.summary));
  }

 private:
  MissionDesk& desk_;
};

// The library of a folder without a library file: here one computer team.
std::expected<TeamLibrary, std::string> one_computer_team() {
  TeamLibrary library;
  // The team has id 5 and the next free id is 6, so a human team adopted into this library gets id
  // 6. The tests below expect that number.
  LibraryTeam entry{5, {}};
  // A control byte of 1 makes this a computer team, so the library offers no human team until one
  // is adopted.
  entry.record[formats::kTeamControlOffset] = 1;
  library.current.teams.push_back(entry);
  library.current.next_team_id = 6;
  // Both halves start equal, so the library begins without unsaved changes.
  library.saved = library.current;
  return library;
}

// All bytes other than the tag stay zero, including the control byte, and a zero there counts as
// human. The tag in byte 2 makes records differ, and calling with the same tag gives the same
// record again.
TeamRecord human_record(std::uint8_t tag) {
  TeamRecord record{};
  record[2] = tag;
  return record;
}

// The order of the members matters. The handlers are built from the desk, and destruction runs
// backwards, so the desktop is gone before the scratch folder it points into is removed.
struct DeskDesktop {
  testkit::GameFolder scratch;
  std::unique_ptr<shell::DesktopState> desktop;
  MissionDesk desk{in_memory_team_library(), one_computer_team};
  DeskHandlers handlers{desk};

  DeskDesktop() {
    // The folder has to exist before any test runs, since some tests write files straight into it
    // before the desk loads anything.
    std::filesystem::create_directories(user_folder());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    // Only the user folder is filled in, so the desktop's user files stay inside this test's
    // scratch folder.
    discovery.user_folder = user_folder();
    desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
    // These two steps lead to the idle setup page from which the missions are opened. They use
    // EXPECT because googletest's fatal assertions return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
  }
  [[nodiscard]] std::string user_folder() const { return scratch.root() + "/user"; }
  [[nodiscard]] std::filesystem::path progress_path() const {
    return std::filesystem::path(user_folder()) / mp::kMissionProgressFileName;
  }

  // Waits for the running data job and applies its reply through the pump.
  void finish_job() {
    data_source::DataSourceState& data = desktop->edit_data_source();
    // Up to 2000 polls with a 2 ms pause give the worker at least four seconds. Call this only
    // while a job is in the slot: with an empty slot the loop is skipped and the test fails below.
    for (int i = 0; i < 2000 && !data.slot.empty(); ++i) {
      data_source::DataJobPoll poll = data_source::poll_data_job(data.slot);
      // An idle poll means that there is no answer yet. The first other result is moved into the
      // pump and ends the wait, so one call applies exactly one reply.
      if (!std::holds_alternative<data_source::PollIdle>(poll)) {
        data_source::pump_data_operation_results(data, {{data_source::kPagePlay, 0}}, std::move(poll),
                                                 handlers);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FAIL() << "the data job did not answer";
  }
};

TEST(MissionOpening, RefusesBadRecordsAndAnythingButTheIdleSetup) {
  DeskDesktop d;
  // One byte less than a whole record of 412 bytes.
  const std::vector<std::uint8_t> short_record(411, 0);
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, short_record),
            "Team record requires 412 bytes; received 411.");
  TeamRecord computer = human_record(1);
  // The record is otherwise the one that opens the missions in the next test, so the control byte
  // alone causes this refusal.
  computer[formats::kTeamControlOffset] = 1;
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, computer), kHumanTeamRequiredText);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);

  ASSERT_TRUE(d.desktop->data().slot.empty());
  // Fills the slot with a job unrelated to the missions. It answers at once, but the test relies
  // on the slot staying taken until the reply is polled, so the refusal below does not depend on
  // timing.
  ASSERT_TRUE(data_source::data_inspection_job_start(
      d.desktop->data_job_slot(), [](const data_source::DataJobContext&) {
        return data_source::DataJobMessage{data_source::Failed{"busy"}};
      }));
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, human_record(1)), kOpenFromIdleSetupText);
  // Takes the busy job's reply out before the desktop is destroyed; the refused opening must not
  // take effect afterwards either.
  d.finish_job();
  EXPECT_FALSE(d.desktop->mission_return().missions_open);
}

TEST(MissionOpening, AdoptsTheTeamOnceTheLoadsAreApplied) {
  DeskDesktop d;
  // No value means success; a refusal would come back as its sentence. The page changes within
  // this call, while the library and the progress arrive later with the job.
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, human_record(1)), std::nullopt);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Play);
  EXPECT_TRUE(d.desktop->mission_return().missions_open);
  ASSERT_TRUE(d.desktop->mission_return().saved_at_missions_open.has_value());
  // The page to return to is recorded before the switch to Play, hence Setup.
  EXPECT_EQ(d.desktop->mission_return().saved_at_missions_open->page, shell::ShellPage::Setup);
  EXPECT_FALSE(d.desk.human_team().has_value());  // deferred until the library is loaded
  d.finish_job();
  ASSERT_TRUE(d.desk.library_loaded());
  // The computer team with id 5 plus the adopted one, which took the free id 6.
  EXPECT_EQ(d.desk.team_library().current.teams.size(), 2u);
  EXPECT_EQ(d.desk.human_team(), 6u);
  // The folder has no progress file, which counts as fresh progress and not as an error. The
  // file's place and size are still remembered, because a later save needs them.
  EXPECT_EQ(d.desk.state().mission_progress, mp::MissionProgress{});
  EXPECT_EQ(d.desk.state().mission_progress_file,
            (mp::MissionProgressFile{d.user_folder(), mp::kMissionProgressBytes}));
  EXPECT_EQ(d.desktop->data().mission_status(), "");

  // Opened again from the setup with the same team: found in the library, not added twice.
  ASSERT_TRUE(d.desktop->open_local_setup_page());
  // Cleared by hand so that the second opening starts from a setup without open missions, as the
  // first did.
  shell::testing::arrange_mission_return(*d.desktop).missions_open = false;
  // The library is already loaded, so no job is waited for and the checks follow the call
  // directly. A second adoption would show up as three teams and id 7.
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, human_record(1)), std::nullopt);
  EXPECT_EQ(d.desk.team_library().current.teams.size(), 2u);
  EXPECT_EQ(d.desk.human_team(), 6u);
}

TEST(MissionOpening, ACorruptProgressFileIsRefusedWithItsSentence) {
  DeskDesktop d;
  {
    // Written and closed in its own scope, so the bytes are on disk before the load job reads the
    // file.
    std::FILE* f = std::fopen(d.progress_path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ZKMIS001 but not sealed", f);
    std::fclose(f);
  }
  // Opening still succeeds, because the file is read by the job; the refusal appears only once the
  // reply is applied.
  EXPECT_EQ(d.desk.open_missions_for_team(*d.desktop, human_record(1)), std::nullopt);
  d.finish_job();
  // The library and the progress arrive in one reply, so a corrupt progress file keeps the library
  // from being adopted as well.
  EXPECT_FALSE(d.desk.library_loaded());
  EXPECT_EQ(d.desktop->data().mission_status(), mp::kProgressCorruptText);
  // The text written above is 23 bytes long, so an unchanged size shows that the refused file was
  // not replaced by fresh progress.
  EXPECT_EQ(std::filesystem::file_size(d.progress_path()), 23u);
}

TEST(MissionLoads, TheUserTeamLibraryFileIsReadAndOtherwiseTheStarterTeamsAreUsed) {
  // A folder without a library file: the starter teams, of which the first is the human team.
  {
    DeskDesktop d;
    // The fixture's desk falls back to one computer team, so this case needs a desk with the
    // starter teams and handlers of its own. `finish_job` forwards to the fixture's desk, which is
    // why its loop is repeated here.
    MissionDesk desk{in_memory_team_library(), shell_starter_teams()};
    DeskHandlers handlers{desk};
    // Without a team record nothing is adopted, and the human team is taken from the loaded
    // library.
    EXPECT_EQ(desk.open_missions(*d.desktop, std::nullopt), std::nullopt);
    for (int i = 0; i < 2000 && !d.desktop->data().slot.empty(); ++i) {
      data_source::DataJobPoll poll = data_source::poll_data_job(d.desktop->data_job_slot());
      if (!std::holds_alternative<data_source::PollIdle>(poll)) {
        data_source::pump_data_operation_results(d.desktop->edit_data_source(), {{data_source::kPagePlay, 0}},
                                                 std::move(poll), handlers);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(desk.library_loaded()) << d.desktop->data().mission_status();
    ASSERT_EQ(desk.team_library().current.teams.size(), 2u);
    EXPECT_EQ(desk.team_library().current.teams[0].id, 1u);
    EXPECT_EQ(desk.team_library().current.next_team_id, 3u);
    EXPECT_EQ(desk.human_team(), 1u);
  }
  // The user's library file: its teams, not the desk's starters.
  DeskDesktop d;
  team_library::TeamLibrary stored;
  // Id 7 occurs neither in the fixture's fallback library nor as the first starter's id, so
  // finding it below proves that the file was read.
  LibraryTeam entry{7, human_record(3)};
  stored.teams.push_back(entry);
  stored.next_team_id = 8;
  {
    const std::vector<std::uint8_t> bytes = team_library::encode_team_library(stored);
    std::FILE* f = std::fopen(
        (std::filesystem::path(d.user_folder()) / team_library::kTeamLibraryFileName).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A short write stops the test here; otherwise it would look like a fault in the loading.
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  EXPECT_EQ(d.desk.open_missions(*d.desktop, std::nullopt), std::nullopt);
  d.finish_job();
  ASSERT_TRUE(d.desk.library_loaded()) << d.desktop->data().mission_status();
  ASSERT_EQ(d.desk.team_library().current.teams.size(), 1u);
  EXPECT_EQ(d.desk.human_team(), 7u);
}

TEST(MissionLoads, TheLoadsJobKeepsTheSetupFingerprintItStartedUnder) {
  DeskDesktop d;
  EXPECT_EQ(d.desk.open_missions(*d.desktop, std::nullopt), std::nullopt);
  ASSERT_FALSE(d.desktop->data().slot.empty());
  ASSERT_TRUE(d.desktop->data_job_slot().fingerprint.has_value());
  // Checked while the job still holds the slot. Opening the missions must leave the setup as it
  // was, otherwise the two fingerprints would differ.
  EXPECT_EQ(*d.desktop->data_job_slot().fingerprint, d.desktop->setup_fingerprint());
  d.finish_job();
  EXPECT_TRUE(d.desk.library_loaded()) << d.desktop->data().mission_status();
}

TEST(MissionLoads, ARunningJobStartsNoLoad) {
  DeskDesktop d;
  ASSERT_TRUE(data_source::data_inspection_job_start(
      d.desktop->data_job_slot(), [](const data_source::DataJobContext&) {
        return data_source::DataJobMessage{data_source::Failed{"busy"}};
      }));
  // Called directly, past the idle-setup check of the opening. The missions still open, but the
  // taken slot means that no load is queued and no mission job is marked.
  d.desk.start_profile_loads(*d.desktop);
  EXPECT_TRUE(d.desktop->mission_return().missions_open);
  EXPECT_FALSE(d.desktop->data().mission_job().has_value());
  // This applies the busy job's failure. It belongs to no mission job, so it neither loads the
  // library nor reaches the mission status.
  d.finish_job();
  EXPECT_FALSE(d.desk.library_loaded());
  EXPECT_EQ(d.desktop->data().mission_status(), "");
}

// The run and the round have to describe the same game: session 40 in both, and human team 6 both
// among the teams and as the winner. Settled against empty progress, this is a win of mission 1
// that makes mission 2 the next.
mp::MissionOutcome first_win() {
  mp::MissionRun run;
  run.human_team_id = 6;
  run.session_id = 40;
  run.mission = number(1);
  const std::array<std::uint64_t, 2> teams{6, 7};
  mp::MissionRound round;
  round.session_id = 40;
  round.team_ids = teams;
  round.selected_team_observed = true;
  round.health_observed = true;
  round.outcome = mp::MissionRound::Outcome::Winner;
  round.winner_team_id = 6;
  round.result_id = 1;
  // Both dereferences assume that the settlement produced an outcome, which the matching values
  // above are there to ensure.
  return **mp::settle_mission_result(run, round, mp::MissionProgress{});
}

TEST(MissionSave, AWinIsSavedToTheUserFolderThroughThePump) {
  DeskDesktop d;
  // No loads run in this test, so the file that they would have supplied is set by hand.
  d.desk.state().mission_progress_file = mp::MissionProgressFile{d.user_folder(), mp::kMissionProgressBytes};
  d.desk.state().pending_mission_outcome = first_win();
  d.desk.save_won_mission_progress(*d.desktop);
  EXPECT_EQ(d.desktop->data().mission_status(), mp::kSavingText);
  // Copies the running job's marker into the desk's state. It has to come before `finish_job`,
  // while the save still holds the slot.
  d.desk.follow_job_markers(d.desktop->edit_data_source());
  EXPECT_TRUE(d.desk.state().save_in_flight);
  d.finish_job();
  EXPECT_EQ(d.desktop->data().mission_status(), mp::kSavedText);
  // The pending outcome is dropped and its progress becomes current only when the save's reply is
  // applied.
  EXPECT_FALSE(d.desk.state().pending_mission_outcome.has_value());
  EXPECT_EQ(d.desk.state().mission_progress.next, number(2));
  ASSERT_TRUE(std::filesystem::exists(d.progress_path()));
  EXPECT_EQ(
      mp::load_mission_progress(mp::user_folder_progress_store(), *d.desk.state().mission_progress_file),
      d.desk.state().mission_progress);
}

TEST(MissionSave, AFailedSaveKeepsTheWinForTheRetry) {
  DeskDesktop d;
  // A folder in the way of the progress file makes the save fail, even for a privileged user.
  std::filesystem::create_directories(d.progress_path());
  d.desk.state().mission_progress_file = mp::MissionProgressFile{d.user_folder(), mp::kMissionProgressBytes};
  d.desk.state().pending_mission_outcome = first_win();
  d.desk.save_won_mission_progress(*d.desktop);
  d.finish_job();
  // Followed after the reply this time, so the flag has to be down while the win is still pending;
  // together these allow a retry.
  d.desk.follow_job_markers(d.desktop->edit_data_source());
  EXPECT_FALSE(d.desk.state().save_in_flight);
  EXPECT_TRUE(d.desk.state().pending_mission_outcome.has_value());
  // The failure's exact wording is not compared, only that some sentence other than the saved one
  // is shown.
  EXPECT_NE(d.desktop->data().mission_status(), mp::kSavedText);
  EXPECT_FALSE(d.desktop->data().mission_status().empty());

  // The obstacle is an empty folder, so a plain remove is enough. The retry then uses the outcome
  // still pending, without settling the round again.
  std::filesystem::remove(d.progress_path());
  d.desk.save_won_mission_progress(*d.desktop);
  d.finish_job();
  EXPECT_EQ(d.desktop->data().mission_status(), mp::kSavedText);
  EXPECT_FALSE(d.desk.state().pending_mission_outcome.has_value());
  EXPECT_EQ(std::filesystem::file_size(d.progress_path()), mp::kMissionProgressBytes);
}

TEST(MissionRounds, AreReadFromTheRetainedRound) {
  app::RetainedRound round;
  round.session_id = app::SessionId{40};
  round.setup.teams = {{std::nullopt, app::TeamId{6}}, {std::nullopt, app::TeamId{7}}};
  round.outcome = app::kOutcomeWinner;
  round.winner = app::TeamId{6};
  round.health = std::vector<app::HealthObservation>{{app::TeamId{6}, 50}, {app::TeamId{7}, 0}};
  std::vector<std::uint64_t> ids;
  // Here 6 is the human team and 3 the result id; `ids` is filled by the call with the round's
  // teams.
  const mp::MissionRound view = mission_round_of(round, 6, 3, ids);
  EXPECT_EQ(view.session_id, 40u);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{6, 7}));
  EXPECT_TRUE(view.selected_team_observed && view.health_observed);
  EXPECT_EQ(view.outcome, mp::MissionRound::Outcome::Winner);
  EXPECT_EQ(view.winner_team_id, 6u);
  EXPECT_EQ(view.result_id, 3u);
  round.outcome = app::kOutcomeDraw;
  // The setup still lists team 6 and the winner is still set. The draw must therefore come from
  // the outcome alone, and without health values the selected team no longer counts as observed.
  round.health.reset();
  const mp::MissionRound draw = mission_round_of(round, 6, 3, ids);
  EXPECT_EQ(draw.outcome, mp::MissionRound::Outcome::NoWinner);
  EXPECT_FALSE(draw.health_observed || draw.selected_team_observed);
}

}  // namespace
}  // namespace zk::missions
