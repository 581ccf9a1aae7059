/*
 * Checks how a background worker reads the mission landscapes and how the menu side collects them.
 * `keep_mission_catalogue` starts a worker for a folder key, the reader sends one outcome per
 * mission, and `drain_mission_catalogue` moves what has arrived into the catalogue and tells
 * whether more is to come. The status line is derived from what was drained, so it moves on only
 * after a drain. Most tests hold the worker's body and run it by hand, which fixes the order of
 * the steps; two use a real thread.
 */
#include "zk/terrain_editor/mission_catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zk::terrain_editor {
namespace {

// Sets the mission number and nothing else. The entry has no preview, which the upload count in
// the real thread test relies on.
chooser::MissionLandscapeEntry entry(std::uint8_t mission) {
  chooser::MissionLandscapeEntry e;
  e.mission = mission;
  return e;
}

// A starter that keeps the body to run it by hand, like a worker the test steps through.
struct HeldStarter {
  // Bodies stay in the list after they have run, so its size is the number of workers started so
  // far.
  std::vector<std::function<void()>> bodies;
  ThreadStarter starter() {
    // Captures `this`, so the `HeldStarter` must outlive every use of the starter it returns.
    return [this](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
      EXPECT_EQ(name, "menu-mission-terrains");
      bodies.push_back(std::move(body));
      return {};
    };
  }
};

// 44 landscapes and one failure, sent by the reader in mission order.
MissionReader reader_of_44_and_one_failure(std::atomic<int>* sent = nullptr) {
  return [sent](const chooser::MissionCatalogueSender& send) {
    for (std::uint8_t m = 1; m <= kMissionCount; ++m) {
      // Mission 20 gives the error and the others give an entry, so 45 outcomes hold 44
      // landscapes.
      chooser::MissionCatalogueOutcome outcome =
          m == 20 ? chooser::MissionCatalogueOutcome(std::unexpected(std::string("Mission 20 is damaged.")))
                  : chooser::MissionCatalogueOutcome(entry(m));
      // A false answer from the sender means that nobody wants more, so the reader stops. The
      // counter rises after an accepted send, which leaves a refused one uncounted.
      if (!send(std::move(outcome))) return;
      if (sent) ++*sent;
    }
  };
}

TEST(MissionCatalogue, FortyFourLandscapesAndOneFailureGiveFortyFourCardsAndNoFailureText) {
  HeldStarter held;
  MissionLandscapeCatalogue catalogue;
  keep_mission_catalogue(
      catalogue, 7, [] { return reader_of_44_and_one_failure(); }, held.starter());
  ASSERT_EQ(held.bodies.size(), 1u);
  EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 0 of 45");
  held.bodies[0]();
  // The body has already finished, so one drain takes all 45 outcomes and answers false, as
  // nothing more will come.
  EXPECT_FALSE(drain_mission_catalogue(catalogue, nullptr, held.starter()));
  EXPECT_EQ(catalogue.landscapes.size(), 44u);
  // The failure is remembered, yet the status stays empty because landscapes did arrive.
  EXPECT_EQ(catalogue.first_failure, "Mission 20 is damaged.");
  EXPECT_EQ(mission_catalogue_status(catalogue), "");
  // Kept for the same folder: no new worker.
  keep_mission_catalogue(
      catalogue, 7, [] { return reader_of_44_and_one_failure(); }, held.starter());
  // The key 7 has not changed, so the second call keeps the finished catalogue.
  EXPECT_EQ(held.bodies.size(), 1u);
}

TEST(MissionCatalogue, StatusCountsReceivedLandscapes) {
  MissionLandscapeCatalogue catalogue;
  std::function<void()> body;
  const ThreadStarter start = [&](std::string_view,
                                  std::function<void()> b) -> std::expected<void, std::string> {
    body = std::move(b);
    return {};
  };
  // The reader looks at the status between its sends.
  keep_mission_catalogue(
      catalogue, 1,
      [&] {
        // The body is called on the test's own thread, so the reader can drain between two sends
        // without a race.
        return MissionReader([&](const chooser::MissionCatalogueSender& send) {
          ASSERT_TRUE(send(entry(1)));
          // True although the queue has just been emptied: the reader has not returned, so more
          // may come.
          EXPECT_TRUE(drain_mission_catalogue(catalogue, nullptr, start));
          EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 1 of 45");
          ASSERT_TRUE(send(std::unexpected(std::string("bad"))));
          EXPECT_TRUE(drain_mission_catalogue(catalogue, nullptr, start));
          // The failure was received but is not a landscape, so the count stays at 1. Mission 3
          // then makes it 2, although three outcomes were sent.
          EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 1 of 45");
          ASSERT_TRUE(send(entry(3)));
          EXPECT_TRUE(drain_mission_catalogue(catalogue, nullptr, start));
          EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 2 of 45");
        });
      },
      start);
  EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 0 of 45");
  body();
  EXPECT_FALSE(drain_mission_catalogue(catalogue, nullptr, start));
  EXPECT_EQ(catalogue.landscapes.size(), 2u);
}

TEST(MissionCatalogue, OnlyFailuresShowTheFirstOnceFinished) {
  HeldStarter held;
  MissionLandscapeCatalogue catalogue;
  keep_mission_catalogue(
      catalogue, 1,
      [] {
        return MissionReader([](const chooser::MissionCatalogueSender& send) {
          (void)send(std::unexpected(std::string("first")));
          (void)send(std::unexpected(std::string("second")));
        });
      },
      held.starter());
  held.bodies[0]();
  EXPECT_FALSE(drain_mission_catalogue(catalogue, nullptr, held.starter()));
  // No landscape arrived, so the status shows a failure. The first one is kept and the second does
  // not replace it.
  EXPECT_EQ(mission_catalogue_status(catalogue), "first");
}

TEST(MissionCatalogue, AStartFailureIsShownInTheStatusLine) {
  MissionLandscapeCatalogue catalogue;
  const ThreadStarter failing = [](std::string_view,
                                   std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable"));
  };
  keep_mission_catalogue(
      catalogue, 1, [] { return reader_of_44_and_one_failure(); }, failing);
  // A worker that never started can't send anything, so the drain answers false and a caller that
  // loops on it ends.
  EXPECT_FALSE(drain_mission_catalogue(catalogue, nullptr, failing));
  EXPECT_TRUE(catalogue.landscapes.empty());
  EXPECT_EQ(mission_catalogue_status(catalogue),
            "Could not start reading the mission landscapes: Resource temporarily unavailable");
}

TEST(MissionCatalogue, NoDataShowsItsHint) {
  HeldStarter held;
  MissionLandscapeCatalogue catalogue;
  keep_mission_catalogue(
      catalogue, std::nullopt, [] { return reader_of_44_and_one_failure(); }, held.starter());
  // Without a folder key no worker is started, even though a reader could be made.
  EXPECT_TRUE(held.bodies.empty());
  EXPECT_EQ(mission_catalogue_status(catalogue), kNoMissionData);
}

TEST(MissionCatalogue, AFolderChangeDiscardsTheOldLandscapesAndCancelsTheOldWorker) {
  HeldStarter held;
  MissionLandscapeCatalogue catalogue;
  std::atomic<int> old_sent = 0;
  // The old worker reads three missions, then the folder changes while it is still running.
  std::mutex step;
  std::condition_variable cv;
  // The number of missions the old worker may still read. It takes one before each send and so
  // blocks before the fourth.
  int allowed = 3;
  auto slow_reader = [&]() {
    return MissionReader([&](const chooser::MissionCatalogueSender& send) {
      for (std::uint8_t m = 1; m <= kMissionCount; ++m) {
        {
          std::unique_lock lock(step);
          cv.wait(lock, [&] { return allowed > 0; });
          --allowed;
        }
        if (!send(entry(m))) return;
        ++old_sent;
      }
    });
  };
  keep_mission_catalogue(catalogue, 1, slow_reader, held.starter());
  // The thread gets its own copy of the body, so the list may grow later without disturbing what
  // it runs.
  std::thread old_worker(held.bodies[0]);
  while (old_sent < 3) std::this_thread::yield();
  // The counter rises after each send, so once it shows 3 all three landscapes are there to be
  // drained.
  EXPECT_TRUE(drain_mission_catalogue(catalogue, nullptr, held.starter()));
  EXPECT_EQ(catalogue.landscapes.size(), 3u);

  keep_mission_catalogue(
      catalogue, 2, [] { return reader_of_44_and_one_failure(); }, held.starter());
  EXPECT_TRUE(catalogue.landscapes.empty());
  // The new worker waits for the old one: at most one runs.
  EXPECT_EQ(held.bodies.size(), 1u);
  EXPECT_TRUE(mission_worker_retiring(catalogue));
  EXPECT_EQ(mission_catalogue_status(catalogue), "Reading mission landscapes… 0 of 45");
  {
    std::lock_guard lock(step);
    // More than the 42 missions that are left, so the permits can't be what stops the old worker.
    allowed = 100;
  }
  cv.notify_all();
  old_worker.join();
  // The cancelled worker stopped at its next send instead of reading every mission.
  EXPECT_EQ(old_sent.load(), 3);
  // This drain notices that the old worker has ended and starts the one that was waiting, which is
  // why draining needs a starter too.
  EXPECT_TRUE(drain_mission_catalogue(catalogue, nullptr, held.starter()));
  ASSERT_EQ(held.bodies.size(), 2u);
  held.bodies[1]();
  EXPECT_FALSE(drain_mission_catalogue(catalogue, nullptr, held.starter()));
  // 44 and not 47: the three landscapes of the old folder are not mixed in.
  EXPECT_EQ(catalogue.landscapes.size(), 44u);
  EXPECT_EQ(catalogue.landscapes.front().entry.mission, 1);
}

TEST(MissionCatalogue, AWorkerStopsOnceItsReceiverIsGone) {
  HeldStarter held;
  std::atomic<int> sent = 0;
  {
    MissionLandscapeCatalogue catalogue;
    keep_mission_catalogue(
        catalogue, 1, [&] { return reader_of_44_and_one_failure(&sent); }, held.starter());
  }
  held.bodies[0]();  // runs after the chooser closed
  // The catalogue was destroyed before the body ran, so not even the first send was accepted.
  EXPECT_EQ(sent.load(), 0);
}

TEST(MissionCatalogue, ARealThreadDeliversEverything) {
  MissionLandscapeCatalogue catalogue;
  const ThreadStarter start = platform_thread_starter();
  keep_mission_catalogue(
      catalogue, 1, [] { return reader_of_44_and_one_failure(); }, start);
  int uploads = 0;
  const MissionPreviewUpload upload =
      [&](const chooser::MissionLandscapeEntry&) -> std::optional<ui::TextureHandle> {
    ++uploads;
    return std::nullopt;
  };
  while (drain_mission_catalogue(catalogue, upload, start)) std::this_thread::yield();
  // The loop ends at the first false, so that answer must not come before the last outcome has
  // been moved over.
  EXPECT_EQ(catalogue.landscapes.size(), 44u);
  EXPECT_EQ(uploads, 0);  // no previews in these entries
}

}  // namespace
}  // namespace zk::terrain_editor

namespace zk::terrain_editor {
namespace {

TEST(MissionCatalogue, TheGameReaderWithoutAStoreSendsNothing) {
  int sent = 0;
  const MissionReader reader = game_mission_reader(nullptr, nullptr);
  reader([&](chooser::MissionCatalogueOutcome) {
    ++sent;
    return true;
  });
  // The reader can still be called without a store; it returns without sending a landscape or a
  // failure.
  EXPECT_EQ(sent, 0);
}

}  // namespace
}  // namespace zk::terrain_editor
