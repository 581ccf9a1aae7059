// The window record: its exact text, the refusals of a stored record, and the save delay that writes
// a burst of size changes once.
#include "zk/preferences/window_record.h"

#include <gtest/gtest.h>

#include "record_folder.h"
#include "zk/ui/context.h"

namespace zk::preferences {
namespace {

using namespace std::chrono_literals;
using Clock = WindowSaveDelay::Clock;

// Covers the window record in two parts: the text form with its refusals, and the delay object
// that decides when a geometry is saved. Each frame passes a report and a time to observe, which
// answers whether to save now or how soon to repaint; the save function then compares the current
// geometry with the last saved one and writes only a difference. Time is always passed in, so the
// tests step through seconds without waiting. A loaded record has to be handed to the delay
// object, or the first save would write.
constexpr std::string_view kRecord = "pelmora-window\nversion=1\nwidth=1280\nheight=800\nmaximized=0\n";

TEST(WindowRecord, TheRecordTextIsExactAndReadsBack) {
  EXPECT_EQ(encode_window_record(WindowGeometry{1280, 800, false}).value(), kRecord);
  EXPECT_EQ(parse_window_record(kRecord).value(), (WindowGeometry{1280, 800, false}));
  // The smallest and the largest permitted size; both bounds are inclusive.
  const WindowGeometry edges[] = {{480, 360, true}, {16'384, 16'384, false}};
  for (const WindowGeometry& g : edges)
    EXPECT_EQ(parse_window_record(encode_window_record(g).value()).value(), g);
}

TEST(WindowRecord, AStoredRecordIsRefusedAtTheFirstFaultyStep) {
  const std::string head = "pelmora-window\nversion=1\n";
  // One message serves width and height, so a wrong height is reported with the range of both.
  const std::string range = "Window size must be 480..=16384 by 360..=16384.";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The filler brings the first text to 97 bytes, one over the limit. Signs are refused as
  // unreadable, and 4294967296 is one more than 32 bits can hold. A width of 479 is readable and
  // fails only at the range check. The width 01280 and a missing last newline are the last to be
  // caught, since their values are good but encoding would write them differently. A carriage
  // return becomes part of the flag's value and fails there.
  const Case cases[] = {
      {std::string(kRecord) + std::string(97 - kRecord.size(), 'x'), "Window preferences exceed 96 bytes."},
      {head + "width=1280\nheight=800\nmaximized=0\xff\n", "Window preferences are not UTF-8."},
      {"pelmora-window\nversion=2\nwidth=1280\nheight=800\nmaximized=0\n",
       "Window preferences have an invalid version or record layout."},
      {"pelmora-window\r\nversion=1\n", "Window preferences have an invalid version or record layout."},
      {head + "height=800\nwidth=1280\nmaximized=0\n", "Window preferences lack width."},
      {head + "width=1280\nmaximized=0\n", "Window preferences lack height."},
      {head + "width=1280\nheight=800\n", "Window preferences lack maximized."},
      {head + "width=-1\nheight=800\nmaximized=0\n", "Window preferences hold an invalid width."},
      {head + "width=+1280\nheight=800\nmaximized=0\n", "Window preferences hold an invalid width."},
      {head + "width=4294967296\nheight=800\nmaximized=0\n", "Window preferences hold an invalid width."},
      {head + "width=1280\nheight=\nmaximized=0\n", "Window preferences hold an invalid height."},
      {head + "width=1280\nheight=800\nmaximized=2\n", "Window preferences hold an invalid maximized flag."},
      {head + "width=1280\nheight=800\nmaximized=0\r\n",
       "Window preferences hold an invalid maximized flag."},
      {head + "width=1280\nheight=800\nmaximized=0\nx=1\n", "Window preferences hold an unknown field."},
      {head + "width=479\nheight=800\nmaximized=0\n", range},
      {head + "width=1280\nheight=16385\nmaximized=0\n", range},
      {head + "width=01280\nheight=800\nmaximized=0\n",
       "Window preferences have a noncanonical record layout."},
      {head + "width=1280\nheight=800\nmaximized=0", "Window preferences have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_window_record(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

// One frame's report of an unmaximized window of the given size in points.
WindowReport sized(std::uint32_t width, std::uint32_t height) {
  // The flags are left at their defaults, which a test overrides by building the report itself.
  return WindowReport{.width = width, .height = height};
}

class WindowSave : public testing::RecordFolder {
 protected:
  // The base class must run first, because storage builds its path from root_.
  void SetUp() override {
    RecordFolder::SetUp();
    window_ = storage(settings_file::kWindowRecord);
  }

  settings_file::RecordStorage window_;
  // The same geometry as kRecord, so a save without any report produces exactly that text.
  WindowSaveDelay delay_{WindowGeometry{1280, 800, false}};
  // Any fixed moment will do, since only differences from it are used.
  Clock::time_point start_{};
  int writes_ = 0;
  std::optional<Clock::duration> written_at_;

  // One frame of the desktop's update: observe, and save when the step says so.
  void frame(const WindowReport& report, Clock::time_point now) {
    // The save runs only when the step asks for it, and only a real write is counted, so an
    // unchanged or failed save does not raise the total.
    if (delay_.observe(report, now).save_now &&
        save_window_preferences(delay_, &window_, {}) == WindowSaveOutcome::Written) {
      ++writes_;
      written_at_ = now - start_;
    }
  }
};

TEST_F(WindowSave, TwoSecondsOfResizingWriteTheRecordOnce250MsAfterTheLastChange) {
  // A drag that changes the size every 10 ms for two seconds, then frames until well after it.
  std::uint32_t width = 1280;
  Clock::time_point now = start_;
  // Steps from 0 to 2000 ms inclusive, 201 frames with widths 1280 to 1480, so the last change
  // falls exactly on 2000 ms.
  for (; now <= start_ + 2000ms; now += 10ms) {
    frame(sized(width++, 800), now);
    // Checked one step before the end of the drag: no pause has reached the delay, so there must
    // be no file yet.
    if (now == start_ + 2000ms - 10ms) EXPECT_FALSE(exists(window_));
  }
  // The loop raised width once more after the last report, from 1480 to 1481.
  const std::uint32_t last_width = width - 1;
  for (; now <= start_ + 3000ms; now += 10ms) frame(sized(last_width, 800), now);
  EXPECT_EQ(writes_, 1);
  ASSERT_TRUE(written_at_);
  // The wait counts from the last change, not from the first, which gives 2250 ms.
  EXPECT_EQ(*written_at_, 2000ms + kWindowSaveDelay);
  EXPECT_EQ(text_of(window_), encode_window_record(WindowGeometry{last_width, 800, false}).value());
}

TEST_F(WindowSave, WhileASaveWaitsTheFrameAsksForARepaintByTheDeadline) {
  EXPECT_EQ(delay_.observe(sized(1300, 800), start_).repaint_within, kWindowSaveDelay);
  EXPECT_TRUE(delay_.pending());
  // The same size again does not restart the wait: 250 - 100 leaves 150 ms.
  const WindowSaveStep later = delay_.observe(sized(1300, 800), start_ + 100ms);
  EXPECT_FALSE(later.save_now);
  EXPECT_EQ(later.repaint_within, 150ms);
  // The deadline itself already counts as due.
  EXPECT_TRUE(delay_.observe(sized(1300, 800), start_ + 250ms).save_now);
}

TEST_F(WindowSave, MaximizingWritesAtOnceWithTheLastUnmaximizedSizeAndRestoringWritesAgain) {
  // A resize that is still waiting when the next frame maximizes the window.
  frame(sized(1400, 900), start_);
  // The reported 2560 x 1400 is the size of the maximized window and must not replace 1400 x 900,
  // or restoring would have no earlier size to return to.
  frame(WindowReport{.width = 2560, .height = 1400, .maximized = true}, start_ + 16ms);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(text_of(window_), encode_window_record(WindowGeometry{1400, 900, true}).value());
  // The immediate write also covered the waiting resize, so no second save may follow.
  EXPECT_FALSE(delay_.pending());
  // Only the maximized flag changes back, and it is written at once, 16 ms later, without the
  // delay.
  frame(sized(1400, 900), start_ + 32ms);
  EXPECT_EQ(writes_, 2);
  EXPECT_EQ(text_of(window_), encode_window_record(WindowGeometry{1400, 900, false}).value());
}

TEST_F(WindowSave, SizesOutOfRangeOrWhileFullscreenOrMinimizedAreNotRecorded) {
  // The last entry shows that minimized wins over maximized, which alone would have asked for an
  // immediate save.
  const WindowReport ignored[] = {
      sized(479, 800),
      sized(1280, 359),
      sized(16'385, 800),
      WindowReport{.width = 1920, .height = 1080, .fullscreen = true},
      WindowReport{.width = 1920, .height = 1080, .fullscreen_wanted = true},
      WindowReport{.width = 1920, .height = 1080, .minimized = true},
      WindowReport{.width = 1920, .height = 1080, .maximized = true, .minimized = true},
  };
  Clock::time_point now = start_;
  for (const WindowReport& report : ignored) {
    const WindowSaveStep step = delay_.observe(report, now);
    EXPECT_FALSE(step.save_now);
    EXPECT_FALSE(step.repaint_within);
    EXPECT_EQ(delay_.current(), (WindowGeometry{1280, 800, false}));
    // A second is longer than the delay, so a size wrongly taken from one report would come due at
    // the next.
    now += 1s;
  }
  EXPECT_FALSE(delay_.pending());
}

TEST_F(WindowSave, ASaveWritesOnlyAChangedGeometryAndAFailedOneIsTriedAgain) {
  // Nothing saved yet: the first save writes even the starting geometry.
  EXPECT_EQ(save_window_preferences(delay_, &window_, {}), WindowSaveOutcome::Written);
  EXPECT_EQ(text_of(window_), kRecord);
  EXPECT_EQ(save_window_preferences(delay_, &window_, {}), WindowSaveOutcome::Unchanged);
  // With nothing to write the storage is not needed, so a null pointer gives Unchanged and not
  // NoStorage.
  EXPECT_EQ(save_window_preferences(delay_, nullptr, {}), WindowSaveOutcome::Unchanged);

  // A folder inside a protected game-data folder fails silently and keeps the saved copy.
  static_cast<void>(delay_.observe(sized(1500, 900), start_));
  const std::string guarded[] = {root_.string()};
  EXPECT_EQ(save_window_preferences(delay_, &window_, guarded), WindowSaveOutcome::Failed);
  // The failure ends the wait, so frames do not retry it on their own; the next explicit save
  // does.
  EXPECT_FALSE(delay_.pending());
  // The saved geometry still differs from the current one, and that difference is what makes the
  // later save write.
  EXPECT_EQ(delay_.saved(), (WindowGeometry{1280, 800, false}));
  EXPECT_EQ(text_of(window_), kRecord);
  // The same null pointer as before, but now there is a change to write, so the lack of storage
  // shows.
  EXPECT_EQ(save_window_preferences(delay_, nullptr, {}), WindowSaveOutcome::NoStorage);
  EXPECT_EQ(save_window_preferences(delay_, &window_, {}), WindowSaveOutcome::Written);
  EXPECT_EQ(delay_.saved(), (WindowGeometry{1500, 900, false}));
}

TEST_F(WindowSave, TheRecordHoldsTheRunnersLogicalPointsNotPhysicalPixels) {
  // On a display of two pixels per point the runner reports a 2560 x 1600 drawable as 1280 x 800
  // points; the record keeps the points, so the next run opens a window of the same size.
  frame(window_report(ui::WindowGeometry{.width = 1300, .height = 820}, false), start_);
  frame(window_report(ui::WindowGeometry{.width = 1300, .height = 820}, false), start_ + kWindowSaveDelay);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(text_of(window_), "pelmora-window\nversion=1\nwidth=1300\nheight=820\nmaximized=0\n");
  // A report of 479 x 800 points is ignored, whatever it would be in pixels.
  frame(window_report(ui::WindowGeometry{.width = 479, .height = 800}, false), start_ + 1s);
  frame(window_report(ui::WindowGeometry{.width = 479, .height = 800}, false), start_ + 2s);
  EXPECT_EQ(writes_, 1);
  EXPECT_EQ(delay_.current(), (WindowGeometry{1300, 820, false}));
  // A size of 1 x 2 passes the conversion, because range checks belong to observe. The flags of
  // the geometry are carried over, and the second argument gives fullscreen_wanted.
  const WindowReport report =
      window_report(ui::WindowGeometry{.width = 1, .height = 2, .maximized = true, .fullscreen = true}, true);
  EXPECT_TRUE(report.maximized && report.fullscreen && report.fullscreen_wanted && !report.minimized);
}

TEST_F(WindowSave, AStoredRecordIsReadAndAMissingOneIsNothing) {
  EXPECT_EQ(read_window_record(window_).value(), std::nullopt);
  put(window_, "pelmora-window\nversion=1\nwidth=1024\nheight=768\nmaximized=1\n");
  EXPECT_EQ(read_window_record(window_).value(), (WindowGeometry{1024, 768, true}));
  // A record that exists but cannot be read is an error, unlike a missing one.
  put(window_, "pelmora-window\nversion=1\nwidth=1024\nheight=768\nmaximized=1\nposition=0\n");
  EXPECT_EQ(read_window_record(window_).error().message(), "Window preferences hold an unknown field.");

  // A loaded record is both the current and the saved geometry: nothing to write until it changes.
  delay_.loaded(WindowGeometry{1024, 768, true});
  // The comparison uses the geometry held in memory, so the faulty file still on disk does not
  // cause a write.
  EXPECT_EQ(save_window_preferences(delay_, &window_, {}), WindowSaveOutcome::Unchanged);
}

}  // namespace
}  // namespace zk::preferences
