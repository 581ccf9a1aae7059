// The context from more than one thread: frames run on one thread while another creates, changes
// and drops textures and asks for repaints, and a frame may run on a different thread from the last
// one. Each operation takes its own lock, one at a time.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::test_button;
using zk::ui_testkit::UiHarness;

TEST(Threads, TexturesAndRepaintsFromAnotherThreadDuringFrames) {
  int clicks = 0;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back(fmt::format("B{}", i));
  UiHarness harness([&](Ui& ui) {
    for (const std::string& name : names) clicks += test_button(ui, name).clicked ? 1 : 0;
  });
  std::atomic<bool> stop = false;
  std::atomic<int> rounds = 0;
  std::size_t freed = 0;
  std::size_t changed = 0;
  std::thread worker([&] {
    while (!stop.load()) {
      TextureHandle handle =
          load_ui_texture(harness.context(), "t", color_image_new({2, 2}, std::vector<Color32>(4)), {});
      set_texture_image(handle, {0, 0}, color_image_new({1, 1}, {Color32{0xffffffff}}), {});
      (void)texture_meta(harness.context(), handle.id());
      request_repaint_after(harness.context(), RepaintDelay{1, 0});
      (void)display_scale(harness.context());
      rounds.fetch_add(1);
    }
  });
  // Two hundred frames at least, and more until the worker has gone round a few times while they
  // ran: on a busy machine the thread may start only after the first frames are done. The bound
  // only keeps a stuck worker from hanging the test.
  int frames = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (frames < 200 || rounds.load() < 20) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the worker went round " << rounds.load() << " times in 30 s";
      break;
    }
    harness.click_at({5, 5});
    const FrameOutput& output = harness.frame();
    ++frames;
    freed += output.texture_changes.free_list.size();
    for (const auto& [id, list] : output.texture_changes.changes) changed += list.size();
  }
  stop = true;
  worker.join();
  const FrameOutput& last = harness.frame();
  freed += last.texture_changes.free_list.size();
  for (const auto& [id, list] : last.texture_changes.changes) changed += list.size();
  EXPECT_EQ(clicks, frames);
  // Every texture made was freed, and each had its creation and its patch queued.
  EXPECT_GT(freed, 0U);
  EXPECT_EQ(changed, 2 * freed);
}

TEST(Threads, FramesMayRunOnDifferentThreadsInTurn) {
  int clicks = 0;
  UiHarness harness([&](Ui& ui) { clicks += test_button(ui, "Go").clicked ? 1 : 0; });
  for (int round = 0; round < 10; ++round) {
    std::thread other([&] {
      harness.click_at({5, 5});
      (void)harness.frame();
    });
    other.join();
    harness.click_at({5, 5});
    (void)harness.frame();
  }
  EXPECT_EQ(clicks, 20);
  EXPECT_EQ(frame_number(harness.context()), 20U);
}

}  // namespace
