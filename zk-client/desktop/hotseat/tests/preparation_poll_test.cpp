// The background preparation through the poll: the real worker on the fixture game folder for the
// whole road and for a setup that changes meanwhile, and a scripted worker for the busy slot, the
// cancellation and a worker that ends without answering.
#include "zk/hotseat/preparation_poll.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"

namespace zk::hotseat {
namespace {

using test::HotseatDesktop;

// Polls once per 5 ms until the slot is empty (at most a minute).
void poll_until_collected(HotseatDesktop& d) {
  // The steady clock keeps the limit at one minute even if the system time is changed during the
  // test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.hotseat.preparation && std::chrono::steady_clock::now() < deadline) {
    // The slot is emptied by the poll, not by the worker, so waiting without polling would run
    // into the limit. The pause is skipped once the answer is collected.
    poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
    if (d.hotseat.preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // In a helper, ASSERT returns from the helper only. The calling test carries on with the failure
  // recorded.
  ASSERT_FALSE(d.hotseat.preparation.has_value()) << "the worker did not answer";
}

// The start only hands the work to the worker. Installing the match, changing the page and storing
// the seed all wait for the poll, which runs on the thread that calls it.
TEST(PreparationPoll, TheWorkerPreparesTheMatchAndThePollInstallsIt) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  d.store_seed(0);
  const auto started = begin_hotseat_match(*d.desktop, d.hotseat, d.services);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(d.services.workers_started, 1);
  // Nothing changes before the poll collects the worker's answer but the status line and the modal.
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparingText);
  EXPECT_TRUE(d.desktop->match_preparation().has_value());
  // The seed is already planned, but the record keeps 0 until the match is installed, so a
  // preparation that comes to nothing uses up no seed.
  EXPECT_EQ(d.stored_seed(), 0u);

  poll_until_collected(d);
  EXPECT_EQ(d.desktop->page_fields().status_line, "");
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match);
  EXPECT_NE(d.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(d.desktop->match_preparation().has_value());
  ASSERT_TRUE(d.services.installed_session.has_value());
  // The road through the worker ends with the same two seeds as the synchronous start: stored 0
  // gives 1013904223 to the match and 1413532480 to the record.
  EXPECT_EQ(d.services.installed_session->resolved_seed, 1013904223u);
  EXPECT_EQ(d.stored_seed(), 1413532480u);
  EXPECT_EQ(d.services.library_loads, 1);
}

TEST(PreparationPoll, ASetupChangedDuringTheWorkerDiscardsItsResult) {
  // Each change touches a different part of what the preparation was started with. Any one of them
  // alone must be enough to discard the result.
  const std::vector<std::pair<const char*, std::function<void(HotseatDesktop&)>>> changes{
      {"seed text", [](HotseatDesktop& d) { shell::testing::arrange_shell(*d.desktop).seed_text = "7"; }},
      {"teams", [](HotseatDesktop& d) { d.select_teams(3); }},
      {"landscape", [](HotseatDesktop& d) { d.hotseat.settings.landscape_path = "Data/Land/Other.lnd"; }},
      {"tumbets", [](HotseatDesktop& d) { d.hotseat.settings.tumbet_counts[0] = 2; }},
      {"game data",
       [](HotseatDesktop& d) {
         // Opening the fixture folder again and giving the desktop the resulting store counts as
         // changed game data.
         d.folder.open();
         data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store =
             d.folder.store;
       }},
  };
  for (const auto& [name, change] : changes) {
    HotseatDesktop d;
    d.hotseat.background_preparation = true;
    d.store_seed(0);
    ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value()) << name;
    // The change is made before the first poll. Even if the worker has already finished, its
    // result cannot have been installed yet, so the outcome does not depend on timing.
    change(d);
    poll_until_collected(d);
    EXPECT_EQ(d.desktop->page_fields().status_line, kSetupChangedText) << name;
    EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup) << name;
    EXPECT_EQ(d.services.installs, 0) << name;
    EXPECT_EQ(d.stored_seed(), 0u) << name;
    EXPECT_FALSE(d.desktop->match_preparation().has_value()) << name;
  }
}

TEST(PreparationPoll, StartingTwiceQuicklyIsRefusedWhileTheFirstRuns) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  // A scripted job has no answer until the test sets one, so the first preparation is certain to
  // be still running when the second start is tried.
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  // A poll that finds no answer must leave the slot occupied; otherwise the start below would be
  // let through.
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kPreparationBusyText);
  EXPECT_EQ(d.services.workers_started, 1);

  // The modal follows the worker's stage; its failure ends on the status line.
  d.services.script->stage = 2;
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  // The poll passes the worker's stage on to the modal, which reads it from an atomic shared with
  // the desktop.
  EXPECT_EQ(d.desktop->match_preparation()->stage->load(), 2);
  d.services.script->result = std::unexpected(std::string("Match resource x changed during preparation."));
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  EXPECT_EQ(d.desktop->page_fields().status_line, "Match resource x changed during preparation.");
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
}

// Cancelling is a request and does not free the slot. Until the worker has answered and a poll has
// collected that answer, a new start is refused as busy.
TEST(PreparationPoll, ACancelledPreparationHoldsTheSlotUntilThePollCollectsIt) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  cancel_match_preparation(*d.desktop, d.hotseat);
  EXPECT_TRUE(d.services.script->cancel_requested);
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparationCancelledText);
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kPreparationBusyText);

  // The worker answers with its own sentence; the cancellation is what the user is told.
  d.services.script->result = std::unexpected(std::string(preparation::kCancelledText));
  // The poll has to remember that the preparation was cancelled: an ordinary failure puts the
  // worker's own sentence on the status line, a cancelled one does not.
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparationCancelledText);
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  // Collecting the answer frees the slot, so the same setup can start a second worker.
  EXPECT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  EXPECT_EQ(d.services.workers_started, 2);
}

// The modal's cancel is made on the desktop, which does not call the job itself. The next poll
// carries the request over, and the slot stays taken because the worker has not answered yet.
TEST(PreparationPoll, TheDesktopsModalCancelReachesTheWorker) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  d.desktop->request_preparation_cancel();
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_TRUE(d.services.script->cancel_requested);
  EXPECT_TRUE(d.hotseat.preparation.has_value());
}

TEST(PreparationPoll, AWorkerThatEndsWithoutAnsweringEmptiesTheSlot) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  d.store_seed(0);
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  // The worker is gone and has left no result. The poll must notice this and clear both the slot
  // and the modal, or each later start would be refused as busy.
  d.services.script->gone = true;
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  EXPECT_FALSE(d.desktop->match_preparation().has_value());
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparationStoppedText);
  EXPECT_EQ(d.stored_seed(), 0u);
}

// The game data is checked before a worker is started, so the refusal is returned by the start
// itself and no modal appears that a poll would have to remove.
TEST(PreparationPoll, NoWorkerStartsWithoutGameData) {
  HotseatDesktop d;
  d.hotseat.background_preparation = true;
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store.reset();
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kChooseGameDataText);
  EXPECT_EQ(d.services.workers_started, 0);
  EXPECT_FALSE(d.desktop->match_preparation().has_value());
}

}  // namespace
}  // namespace zk::hotseat

namespace zk::hotseat {
namespace {

TEST(PreparationPoll, LeavingThePageCancelsThePreparation) {
  test::HotseatDesktop d;
  d.hotseat.background_preparation = true;
  d.services.script = std::make_shared<test::ScriptedJob::Script>();
  ASSERT_TRUE(begin_hotseat_match(*d.desktop, d.hotseat, d.services).has_value());
  // The first leave cancels the preparation and stays on the page.
  d.desktop->leave_current_page();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Setup);
  ASSERT_TRUE(d.desktop->match_preparation().has_value());
  // Leaving the page sets the cancel flag of the modal. The poll below then hands it on to the
  // job.
  EXPECT_TRUE(d.desktop->match_preparation()->cancel->load());
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_TRUE(d.services.script->cancel_requested);
  // A cancelled worker that has not answered still blocks a new start, whether the cancel came
  // from leaving the page or from the modal.
  EXPECT_EQ(begin_hotseat_match(*d.desktop, d.hotseat, d.services).error(), kPreparationBusyText);
  d.services.script->result = std::unexpected(std::string(preparation::kCancelledText));
  poll_match_preparation(*d.desktop, d.hotseat, d.services, nullptr);
  EXPECT_FALSE(d.hotseat.preparation.has_value());
  EXPECT_FALSE(d.desktop->match_preparation().has_value());
  // The line shows the cancellation sentence, not the one the worker answered with, just as after
  // a direct cancel.
  EXPECT_EQ(d.desktop->page_fields().status_line, kPreparationCancelledText);
  EXPECT_EQ(d.services.installs, 0);
}

}  // namespace
}  // namespace zk::hotseat
