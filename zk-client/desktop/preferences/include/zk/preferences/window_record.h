// The window record ("window-v1.conf"): the window's inner size in whole logical points and its
// maximized flag, read and written exactly as the program writes them. Logical points, never
// physical pixels, because the runner reports the window's size in points and opens a window of the
// stored size in points; a record in pixels would grow the window on every run on a scaled display.
//
// `WindowSaveDelay` holds the desktop's current and last saved geometry and the deadline of the next
// save: a burst of size changes is written once, 250 ms after the last one, and a change of the
// maximized flag at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::settings_file {
struct RecordStorage;
}  // namespace zk::settings_file
namespace zk::ui {
struct WindowGeometry;
}  // namespace zk::ui

namespace zk::preferences {

inline constexpr std::uint32_t kMinWindowWidth = 480;
inline constexpr std::uint32_t kMaxWindowWidth = 16'384;
inline constexpr std::uint32_t kMinWindowHeight = 360;
inline constexpr std::uint32_t kMaxWindowHeight = 16'384;
// The delay between the last size change and the save of the window record.
inline constexpr std::chrono::milliseconds kWindowSaveDelay{250};

struct WindowGeometry {
  std::uint32_t width = 1280;  // inner width in logical points
  std::uint32_t height = 800;  // inner height in logical points
  bool maximized = false;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// The record text, or "Window size must be 480..=16384 by 360..=16384." for a size out of range.
[[nodiscard]] std::expected<std::string, base::TextError> encode_window_record(
    const WindowGeometry& geometry);
// Accepts only the text that `encode_window_record` writes for the values it holds.
[[nodiscard]] std::expected<WindowGeometry, base::TextError> parse_window_record(std::string_view text);
// Nothing when no record was saved yet.
[[nodiscard]] std::expected<std::optional<WindowGeometry>, base::TextError> read_window_record(
    const settings_file::RecordStorage& storage);

// What the runner reports of the window in one frame.
struct WindowReport {
  std::uint32_t width = 0;   // inner width in whole logical points
  std::uint32_t height = 0;  // inner height in whole logical points
  bool maximized = false;
  bool fullscreen = false;
  bool minimized = false;
  // The menu preferences request fullscreen or hold a pending fullscreen change.
  bool fullscreen_wanted = false;
};

// The runner's report of the window (its size already in whole logical points) with the menu's wish
// for fullscreen.
[[nodiscard]] WindowReport window_report(const ui::WindowGeometry& geometry, bool fullscreen_wanted) noexcept;

// What the frame update does after observing a report.
struct WindowSaveStep {
  bool save_now = false;
  // Ask the UI to repaint within this time, so that the frame that reaches the deadline comes.
  std::optional<std::chrono::milliseconds> repaint_within;
};

class WindowSaveDelay {
 public:
  using Clock = std::chrono::steady_clock;

  WindowSaveDelay() = default;
  explicit WindowSaveDelay(const WindowGeometry& start) : current_(start) {}

  // Records the frame's geometry and tells whether the record is due. Sizes are not recorded while
  // the window is minimized or fullscreen (or fullscreen is wanted); a size outside the record's
  // range (479 x 800, say) is ignored; a maximized window keeps the last unmaximized size.
  [[nodiscard]] WindowSaveStep observe(const WindowReport& report, Clock::time_point now);

  // A loaded record: both the current and the saved geometry.
  void loaded(const WindowGeometry& geometry);
  [[nodiscard]] const WindowGeometry& current() const noexcept { return current_; }
  [[nodiscard]] const std::optional<WindowGeometry>& saved() const noexcept { return saved_; }
  // A size change waits to be saved.
  [[nodiscard]] bool pending() const noexcept { return deadline_.has_value(); }
  void clear_pending() noexcept { deadline_.reset(); }
  void mark_saved(const WindowGeometry& geometry) { saved_ = geometry; }

 private:
  WindowGeometry current_{};
  std::optional<WindowGeometry> saved_;
  std::optional<Clock::time_point> deadline_;
};

enum class WindowSaveOutcome : std::uint8_t { Unchanged, NoStorage, Failed, Written };

// Clears the pending save and writes the current geometry when it differs from the saved one.
// Failures are dropped: the saved copy stays, so the next change or the shutdown tries again.
WindowSaveOutcome save_window_preferences(WindowSaveDelay& window,
                                          const settings_file::RecordStorage* storage,
                                          std::span<const std::string> protected_folders);

}  // namespace zk::preferences
