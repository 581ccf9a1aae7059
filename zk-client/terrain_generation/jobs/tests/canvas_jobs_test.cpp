// The editors' colour loads: the fixture theme's land texture and a complete landscape's colour
// picture with their pixels, each refusal's sentence, and the threads they run on.
#include "zk/terrain_jobs/canvas_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data_job_test_support.h"
#include "zk/terrain/resource_view.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain_jobs {
namespace {

using data_source::test_support::store_of;

SharedResourceBytes shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::string answer_text(const ColoursAnswer& answer) {
  return answer ? std::string("pixels") : answer.error();
}

TEST(ThemeTextureJob, LoadsTheLandTextureAsColours) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  const ColoursAnswer answer = load_theme_texture_job(testkit::kFixtureThemeFolder, store.get());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->width, 256U);
  EXPECT_EQ(answer->height, 256U);
  ASSERT_NE(answer->rgba, nullptr);
  ASSERT_EQ(answer->rgba->size(), 256U * 256U * 4U);
  // The picture through its own palette: pixel (x, y) is earth colour (x / 8 + y / 8) % 4, so the
  // squares at (0, 0) and (8, 0) differ and (8, 0) and (0, 8) agree.
  const auto pixel = [&](std::size_t x, std::size_t y) {
    const std::size_t at = (y * 256 + x) * 4;
    return std::vector<std::uint8_t>(answer->rgba->begin() + static_cast<std::ptrdiff_t>(at),
                                     answer->rgba->begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  EXPECT_NE(pixel(0, 0), pixel(8, 0));
  EXPECT_EQ(pixel(8, 0), pixel(0, 8));
  EXPECT_EQ(pixel(0, 0)[3], 255);
}

TEST(ThemeTextureJob, Refusals) {
  EXPECT_EQ(answer_text(load_theme_texture_job(testkit::kFixtureThemeFolder, nullptr)),
            "Game data is unavailable.");

  testkit::GameFolder folder;
  testkit::fixture_theme()
      .set("text.img", testkit::write_sample_img8(128, 128, 4))
      .write_theme_folder(folder);
  const auto store = store_of(folder);
  EXPECT_EQ(answer_text(load_theme_texture_job(testkit::kFixtureThemeFolder, store.get())),
            "Terrain theme land texture must be 256 × 256.");
  // A folder without a theme gives the loader's own sentence.
  const ColoursAnswer missing = load_theme_texture_job("Data/Level/Nowhere", store.get());
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

TEST(CompleteTerrainColoursJob, LoadsTheCompleteColourPicture) {
  const ColoursAnswer answer =
      load_complete_terrain_colours_job(shared(testkit::write_lnd(testkit::full_size_lnd_spec())));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->width, 1920U);
  EXPECT_EQ(answer->height, 696U);
  ASSERT_NE(answer->rgba, nullptr);
  EXPECT_EQ(answer->rgba->size(), 1920U * 696U * 4U);

  // A lone IMG of that size is a complete terrain's picture too.
  const ColoursAnswer image =
      load_complete_terrain_colours_job(shared(testkit::write_sample_img8(1920, 696, 8)));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->rgba->size(), 1920U * 696U * 4U);
}

TEST(CompleteTerrainColoursJob, Refusals) {
  EXPECT_EQ(answer_text(load_complete_terrain_colours_job(shared(testkit::write_sample_img8(640, 480, 8)))),
            "The complete terrain is not 1920 × 696.");
  // An archive opens as its entry list, which has no picture.
  const std::vector<std::uint8_t> archive =
      testkit::DirWriter().add("a.img", testkit::write_sample_img8(4, 4, 2)).bytes();
  EXPECT_EQ(answer_text(load_complete_terrain_colours_job(shared(archive))),
            "The complete terrain has no colour image.");
  // Bytes that do not open give the resource's own sentence.
  const std::vector<std::uint8_t> junk(64, 0x5A);
  const auto opened = terrain::open_terrain_resource(junk, std::nullopt, 0);
  ASSERT_FALSE(opened);
  EXPECT_EQ(answer_text(load_complete_terrain_colours_job(shared(junk))), opened.error().message());
  EXPECT_FALSE(load_complete_terrain_colours_job(nullptr));
}

TEST(CanvasJobs, RunOnTheirOwnThreadsAndAnswerOnce) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  std::vector<std::string> names;
  const data_source::ThreadStarter inline_starter =
      [&](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
    names.emplace_back(name);
    body();
    return {};
  };
  std::vector<ColoursAnswer> answers;
  const ColoursSender keep = [&](ColoursAnswer answer) {
    answers.push_back(std::move(answer));
    return true;
  };
  ASSERT_TRUE(
      start_theme_texture_job(inline_starter, keep, std::string(testkit::kFixtureThemeFolder), store));
  ASSERT_TRUE(
      start_theme_texture_job(inline_starter, keep, std::string(testkit::kFixtureThemeFolder), nullptr));
  ASSERT_TRUE(start_complete_terrain_colours_job(inline_starter, keep,
                                                 shared(testkit::write_sample_img8(640, 480, 8))));
  EXPECT_EQ(names,
            (std::vector<std::string>{"terrain-live-canvas", "terrain-live-canvas", "zk-terrain-rgba"}));
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_TRUE(answers[0]);
  EXPECT_EQ(answer_text(answers[1]), "Game data is unavailable.");
  EXPECT_EQ(answer_text(answers[2]), "The complete terrain is not 1920 × 696.");

  // A page that closed: the job still finishes, its send fails, and nothing more happens.
  int sends = 0;
  ASSERT_TRUE(start_complete_terrain_colours_job(
      inline_starter,
      [&](ColoursAnswer) {
        ++sends;
        return false;
      },
      shared(testkit::write_lnd(testkit::full_size_lnd_spec()))));
  EXPECT_EQ(sends, 1);

  const data_source::ThreadStarter refusing = [](std::string_view,
                                                 std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads"));
  };
  EXPECT_EQ(start_theme_texture_job(refusing, keep, "Data/Level/Fixture", store).error(), "no threads");
  EXPECT_EQ(start_complete_terrain_colours_job(refusing, keep, nullptr).error(), "no threads");
}

TEST(CanvasJobs, AnswerFromARealThread) {
  const data_source::ThreadStarter starter = data_source::detached_worker_starter();
  auto done = std::make_shared<std::promise<ColoursAnswer>>();
  std::future<ColoursAnswer> answer = done->get_future();
  ASSERT_TRUE(start_complete_terrain_colours_job(
      starter,
      [done](ColoursAnswer a) {
        done->set_value(std::move(a));
        return true;
      },
      shared(testkit::write_lnd(testkit::full_size_lnd_spec()))));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const ColoursAnswer got = answer.get();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->width, 1920U);
}

// A starter that runs the body at once, or keeps it to run later, and counts what it was asked for.
struct CountingStarter {
  std::vector<std::string> names;
  std::vector<std::function<void()>> held;
  bool hold = false;
  bool refuse = false;
  data_source::ThreadStarter starter() {
    return [this](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
      names.emplace_back(name);
      if (refuse) return std::unexpected(std::string("no threads"));
      if (hold) {
        held.push_back(std::move(body));
      } else {
        body();
      }
      return {};
    };
  }
};

TEST(ThemeLookLoader, AFixtureThemesLookArrivesOnceAndIsKeptForThatThemeAndStore) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  CountingStarter threads;
  threads.hold = true;
  ThemeLookLoader loader;
  const std::string theme(testkit::kFixtureThemeFolder);
  // Absent while its thread has not answered, present afterwards, and loaded only once.
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, theme), nullptr);
  EXPECT_TRUE(theme_look_loading(loader));
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, theme), nullptr);
  ASSERT_EQ(threads.held.size(), 1U);
  threads.held[0]();
  const ThemeLookPixels look = theme_look_for(loader, threads.starter(), store, theme);
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->size(), 256U * 256U * 4U);
  EXPECT_FALSE(theme_look_loading(loader));
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, theme), look);
  EXPECT_EQ(threads.names, std::vector<std::string>{"terrain-live-canvas"});

  // Another store of the same folder is another game data: its look is loaded again.
  const auto other = store_of(folder);
  threads.hold = false;
  const ThemeLookPixels again = theme_look_for(loader, threads.starter(), other, theme);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, *look);
  EXPECT_EQ(threads.names.size(), 2U);
}

TEST(ThemeLookLoader, WithoutGameDataNothingLoadsAndAFailureIsNotRetried) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  CountingStarter threads;
  ThemeLookLoader loader;
  EXPECT_EQ(theme_look_for(loader, threads.starter(), nullptr, testkit::kFixtureThemeFolder), nullptr);
  EXPECT_TRUE(threads.names.empty());

  // A theme the game data lacks: the loader keeps the sentence and asks no thread again.
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, "Data/Level/Nowhere"), nullptr);
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, "Data/Level/Nowhere"), nullptr);
  EXPECT_EQ(threads.names.size(), 1U);
  EXPECT_FALSE(loader.failure.empty());

  // A thread that cannot start keeps the starter's refusal.
  threads.refuse = true;
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, testkit::kFixtureThemeFolder), nullptr);
  EXPECT_EQ(loader.failure, "no threads");
  EXPECT_FALSE(theme_look_loading(loader));
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, testkit::kFixtureThemeFolder), nullptr);
  EXPECT_EQ(threads.names.size(), 2U);
}

// A loader asked for another theme while its helper loads tells that helper to stop, drops its
// answer, and only then starts the new theme's helper.
TEST(ThemeLookLoader, AChangedThemeStopsTheEarlierHelperAndStartsOnceItAnswered) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  CountingStarter threads;
  threads.hold = true;
  ThemeLookLoader loader;
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, testkit::kFixtureThemeFolder), nullptr);
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, "Data/Level/Nowhere"), nullptr);
  ASSERT_EQ(threads.held.size(), 1U) << "the second theme waits for the first helper";
  ASSERT_NE(loader.stop, nullptr);
  EXPECT_TRUE(loader.stop->load()) << "the first helper is told to stop";
  EXPECT_TRUE(theme_look_loading(loader));
  threads.held[0]();  // it reads the archive, sees its flag and decodes nothing
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, "Data/Level/Nowhere"), nullptr);
  ASSERT_EQ(threads.held.size(), 2U) << "the latest theme's helper starts once the first answered";
  EXPECT_TRUE(loader.failure.empty()) << "the stopped helper's answer is dropped";
  EXPECT_TRUE(theme_look_loading(loader));
  threads.held[1]();
  EXPECT_EQ(theme_look_for(loader, threads.starter(), store, "Data/Level/Nowhere"), nullptr);
  EXPECT_FALSE(theme_look_loading(loader));
  EXPECT_FALSE(loader.failure.empty());
  EXPECT_NE(loader.failure, kCanvasHelperStoppedText);
}

TEST(ThemeTextureJob, AStoppedLoadDecodesNothing) {
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  const auto store = store_of(folder);
  auto stop = std::make_shared<std::atomic<bool>>(true);
  EXPECT_EQ(answer_text(load_theme_texture_job(testkit::kFixtureThemeFolder, store.get(), stop)),
            kCanvasHelperStoppedText);
  stop->store(false);
  EXPECT_EQ(answer_text(load_theme_texture_job(testkit::kFixtureThemeFolder, store.get(), stop)), "pixels");
}

// Helper threads that really run, each counted from its start to its end. A helper's body waits at
// a gate until the test opens it, so that theme changes arrive while it works; the loader must not
// start another one meanwhile. The test waits for the helpers' own ends, never for a number of
// frames or for a time.
class GatedThreads {
 public:
  ~GatedThreads() {
    open_gates();
    wait_all_ended();
  }
  data_source::ThreadStarter starter() {
    return [this](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
      {
        std::unique_lock lock(mutex_);
        names_.emplace_back(name);
        // Every earlier helper has answered before this one starts; it may still be returning, so
        // its end is awaited (bounded). One that is still held at its gate never ends here.
        const bool ended = ended_.wait_for(lock, std::chrono::seconds(5), [this] { return running_ == 0; });
        if (!ended) ++overlaps_;
        ++running_;
      }
      std::thread([this, body = std::move(body)] {
        {
          std::unique_lock lock(mutex_);
          gate_.wait(lock, [this] { return open_; });
        }
        body();
        const std::lock_guard lock(mutex_);
        --running_;
        ++finished_;
        ended_.notify_all();
      }).detach();
      return {};
    };
  }
  void open_gates() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    gate_.notify_all();
  }
  // Waits until `count` helpers have ended; false after 30 seconds.
  bool wait_ended(std::size_t count) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::seconds(30), [&] { return finished_ >= count; });
  }
  void wait_all_ended() {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, std::chrono::seconds(30), [this] { return running_ == 0; });
  }
  std::size_t started() {
    const std::lock_guard lock(mutex_);
    return names_.size();
  }
  std::size_t running() {
    const std::lock_guard lock(mutex_);
    return running_;
  }
  std::size_t overlaps() {
    const std::lock_guard lock(mutex_);
    return overlaps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  std::condition_variable ended_;
  bool open_ = false;
  std::vector<std::string> names_;
  std::size_t running_ = 0;
  std::size_t finished_ = 0;
  std::size_t overlaps_ = 0;
};

TEST(ThemeLookLoader, TenThemeChangesInTenFramesRunOneHelperAndShowTheLastTheme) {
  testkit::GameFolder folder;
  std::vector<std::string> themes;
  for (int i = 0; i < 10; ++i) {
    themes.push_back("Data/Level/Theme" + std::to_string(i));
    testkit::fixture_theme()
        .set("text.img", testkit::write_sample_img8(256, 256, static_cast<std::uint8_t>(2 + i % 6)))
        .write_theme_folder(folder, themes.back());
  }
  const auto store = store_of(folder);
  const ColoursAnswer last = load_theme_texture_job(themes.back(), store.get());
  ASSERT_TRUE(last) << last.error();
  ASSERT_NE(*last->rgba, *load_theme_texture_job(themes.front(), store.get())->rgba);

  GatedThreads threads;
  ThemeLookLoader loader;
  const data_source::ThreadStarter starter = threads.starter();
  for (std::size_t frame = 0; frame < themes.size(); ++frame) {
    EXPECT_EQ(theme_look_for(loader, starter, store, themes[frame]), nullptr);
    EXPECT_LE(threads.running(), 1U) << "frame " << frame;
  }
  EXPECT_EQ(threads.started(), 1U) << "the first helper still works; the others wait";
  threads.open_gates();
  // The first helper ends; the next frame starts the last theme's, whose end the test waits for.
  ASSERT_TRUE(threads.wait_ended(1));
  EXPECT_EQ(theme_look_for(loader, starter, store, themes.back()), nullptr);
  ASSERT_TRUE(threads.wait_ended(2));
  const ThemeLookPixels look = theme_look_for(loader, starter, store, themes.back());
  ASSERT_NE(look, nullptr) << loader.failure;
  EXPECT_EQ(*look, *last->rgba) << "the shown look is the last theme's";
  EXPECT_EQ(threads.started(), 2U);
  EXPECT_EQ(threads.overlaps(), 0U);
  EXPECT_FALSE(theme_look_loading(loader));
}

// The live canvas's decoder slot keeps to one decoder in the same way.
TEST(LiveCanvasWorker, TenSourceChangesRunOneDecoderAndKeepTheLast) {
  std::vector<SharedResourceBytes> sources;
  for (int i = 0; i < 10; ++i)
    sources.push_back(shared(testkit::write_sample_img8(1920, 696, static_cast<std::uint8_t>(2 + i % 6))));
  GatedThreads threads;
  LiveCanvasWorker worker;
  const data_source::ThreadStarter starter = threads.starter();
  for (const SharedResourceBytes& source : sources) {
    if (!live_worker_is_for(worker, "Data/Level/Art", source))
      start_live_canvas_worker(worker, starter, "Data/Level/Art", source, nullptr);
    EXPECT_EQ(poll_live_worker_result(worker), nullptr);
    EXPECT_LE(threads.running(), 1U);
  }
  EXPECT_EQ(threads.started(), 1U);
  threads.open_gates();
  ASSERT_TRUE(threads.wait_ended(1));
  EXPECT_EQ(poll_live_worker_result(worker), nullptr);
  ASSERT_TRUE(threads.wait_ended(2));
  const SharedResourceBytes picture = poll_live_worker_result(worker);
  ASSERT_NE(picture, nullptr) << worker.failure;
  EXPECT_EQ(*picture, *decode_live_canvas_source(sources.back())->rgba);
  EXPECT_EQ(threads.started(), 2U);
  EXPECT_EQ(threads.overlaps(), 0U);
}

// A starter that keeps each body to run it when the test says, as a thread would later.
struct HeldThreads {
  std::vector<std::string> names;
  std::vector<std::function<void()>> bodies;
  data_source::ThreadStarter starter() {
    return [this](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
      names.emplace_back(name);
      bodies.push_back(std::move(body));
      return {};
    };
  }
};

// The live canvas's decoder runs on "terrain-live-canvas" for one theme and source: its picture is
// the landscape's decoded colours, with the drawing as it was when it started; a refusal keeps the
// decoder's sentence and gives no picture.
TEST(LiveCanvasWorker, DecodesTheSourceForItsThemeAndSourceOnItsThread) {
  const SharedResourceBytes landscape = shared(testkit::write_lnd(testkit::full_size_lnd_spec()));
  const ColoursAnswer expected = decode_live_canvas_source(landscape);
  ASSERT_TRUE(expected) << expected.error();
  const SharedResourceBytes small = shared(testkit::write_sample_img8(640, 480, 8));
  const SharedResourceBytes junk = shared(std::vector<std::uint8_t>(64, 0x5A));
  const auto opened = terrain::open_terrain_resource(*junk, std::nullopt, 0);
  ASSERT_FALSE(opened);
  struct Case {
    SharedResourceBytes source;
    bool decoded;
    std::string failure;
  };
  const std::vector<Case> cases{
      {landscape, true, ""},
      {small, false, "The complete terrain is not 1920 × 696."},
      {junk, false, opened.error().message()},
      {nullptr, false, opened.error().message()},
  };
  for (const Case& c : cases) {
    HeldThreads threads;
    LiveCanvasWorker worker;
    EXPECT_FALSE(live_worker_is_for(worker, "Data/Level/Art", c.source));
    const SharedResourceBytes drawing = shared(std::vector<std::uint8_t>(167'040, 0x0F));
    start_live_canvas_worker(worker, threads.starter(), "Data/Level/Art", c.source, drawing);
    EXPECT_EQ(threads.names, std::vector<std::string>{"terrain-live-canvas"});
    EXPECT_TRUE(live_worker_is_for(worker, "Data/Level/Art", c.source));
    EXPECT_FALSE(live_worker_is_for(worker, "Data/Level/Sea", c.source));
    // The same bytes under another handle are another source.
    EXPECT_FALSE(live_worker_is_for(worker, "Data/Level/Art",
                                    c.source ? shared(*c.source) : shared(std::vector<std::uint8_t>{})));
    EXPECT_EQ(worker.drawing, drawing);
    EXPECT_EQ(poll_live_worker_result(worker), nullptr);  // not run yet
    ASSERT_EQ(threads.bodies.size(), 1U);
    threads.bodies[0]();
    const SharedResourceBytes picture = poll_live_worker_result(worker);
    if (c.decoded) {
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(*picture, *expected->rgba);
      EXPECT_EQ(poll_live_worker_result(worker), picture);  // kept once arrived
      EXPECT_TRUE(worker.failure.empty());
    } else {
      EXPECT_EQ(picture, nullptr);
      EXPECT_EQ(worker.failure, c.failure);
    }
    EXPECT_FALSE(worker.running.has_value());
  }
}

// A new theme and source pair tells the running decoder to stop and starts once it has answered:
// the old answer is dropped and only the new picture arrives. A decoder that dies unanswered says
// so.
TEST(LiveCanvasWorker, ANewPairStopsTheOldDecoderAndDropsItsResult) {
  HeldThreads threads;
  LiveCanvasWorker worker;
  const SharedResourceBytes first = shared(testkit::write_sample_img8(1920, 696, 8));
  const SharedResourceBytes second = shared(testkit::write_lnd(testkit::full_size_lnd_spec()));
  start_live_canvas_worker(worker, threads.starter(), "Data/Level/Art", first, nullptr);
  start_live_canvas_worker(worker, threads.starter(), "Data/Level/Art", second, nullptr);
  ASSERT_EQ(threads.bodies.size(), 1U) << "the second pair waits for the first decoder";
  EXPECT_TRUE(live_worker_is_for(worker, "Data/Level/Art", second));
  threads.bodies[0]();  // told to stop, it decodes nothing
  EXPECT_EQ(poll_live_worker_result(worker), nullptr);
  ASSERT_EQ(threads.bodies.size(), 2U);
  EXPECT_TRUE(worker.running.has_value());
  EXPECT_TRUE(worker.failure.empty());
  threads.bodies[1]();
  const SharedResourceBytes picture = poll_live_worker_result(worker);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(*picture, *decode_live_canvas_source(second)->rgba);
  EXPECT_FALSE(live_worker_is_for(worker, "Data/Level/Art", first));

  // A body dropped without running: the sender goes away unanswered.
  start_live_canvas_worker(worker, threads.starter(), "Data/Level/Sea", second, nullptr);
  EXPECT_EQ(worker.picture, nullptr);  // the earlier picture went with its pair
  threads.bodies.clear();
  EXPECT_EQ(poll_live_worker_result(worker), nullptr);
  EXPECT_EQ(worker.failure, kLiveSourceUnansweredText);
}

// A decoder whose thread cannot be started keeps the starter's text as its result for its pair, so
// the canvas renders without a source picture and does not try again every frame.
TEST(LiveCanvasWorker, AThreadThatCannotStartKeepsItsFailureText) {
  int tries = 0;
  const data_source::ThreadStarter refusing = [&](std::string_view,
                                                  std::function<void()>) -> std::expected<void, std::string> {
    ++tries;
    return std::unexpected(std::string("Could not start thread terrain-live-canvas."));
  };
  LiveCanvasWorker worker;
  const SharedResourceBytes source = shared(testkit::write_lnd(testkit::full_size_lnd_spec()));
  start_live_canvas_worker(worker, refusing, "Data/Level/Art", source, nullptr);
  EXPECT_EQ(tries, 1);
  EXPECT_TRUE(live_worker_is_for(worker, "Data/Level/Art", source));
  EXPECT_FALSE(worker.running.has_value());
  EXPECT_EQ(worker.failure, "Could not start thread terrain-live-canvas.");
  EXPECT_EQ(poll_live_worker_result(worker), nullptr);
  EXPECT_EQ(worker.failure, "Could not start thread terrain-live-canvas.");
}

}  // namespace
}  // namespace zk::terrain_jobs
