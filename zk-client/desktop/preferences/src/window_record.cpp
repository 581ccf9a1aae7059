// Reading and writing the window record, and the delay of its save.
#include "zk/preferences/window_record.h"

#include <fmt/format.h>

#include "record_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/settings_file/record_lines.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/ui/context.h"

namespace zk::preferences {
namespace {

using settings_file::kWindowRecord;

// Keeps the window's size and maximized state in a text record and decides when to write it.
// WindowSaveDelay takes in window reports, remembers the last usable geometry and tells the caller
// to save now or to look again within some time. save_window_preferences then writes that geometry
// if it differs from the saved one. The parser accepts only text that the encoder would produce,
// so the encoder's size range also applies to reading.
constexpr std::string_view kWindowHead = "pelmora-window\nversion=1\n";

[[nodiscard]] bool in_range(std::uint32_t width, std::uint32_t height) noexcept {
  return width >= kMinWindowWidth && width <= kMaxWindowWidth && height >= kMinWindowHeight &&
         height <= kMaxWindowHeight;
}

}  // namespace

std::expected<std::string, base::TextError> encode_window_record(const WindowGeometry& geometry) {
  if (!in_range(geometry.width, geometry.height)) {
    return std::unexpected(
        base::TextError(fmt::format("Window size must be {}..={} by {}..={}.", kMinWindowWidth,
                                    kMaxWindowWidth, kMinWindowHeight, kMaxWindowHeight)));
  }
  return fmt::format("{}width={}\nheight={}\nmaximized={}\n", kWindowHead, geometry.width, geometry.height,
                     geometry.maximized ? 1 : 0);
}

std::expected<WindowGeometry, base::TextError> parse_window_record(std::string_view text) {
  if (text.size() > kWindowRecord.byte_limit) {
    return std::unexpected(
        base::TextError(fmt::format("Window preferences exceed {} bytes.", kWindowRecord.byte_limit)));
  }
  if (!base::is_utf8(text)) return refused("Window preferences are not UTF-8.");
  if (!text.starts_with(kWindowHead))
    return refused("Window preferences have an invalid version or record layout.");
  std::string_view rest = text.substr(kWindowHead.size());

  WindowGeometry geometry;
  const std::string_view width = ZK_TRY(settings_file::read_record_line(rest, kWindowRecord, "width"));
  const auto w = parse_decimal<std::uint32_t>(width);
  if (!w) return refused("Window preferences hold an invalid width.");
  const std::string_view height = ZK_TRY(settings_file::read_record_line(rest, kWindowRecord, "height"));
  const auto h = parse_decimal<std::uint32_t>(height);
  if (!h) return refused("Window preferences hold an invalid height.");
  const std::string_view maximized =
      ZK_TRY(settings_file::read_record_line(rest, kWindowRecord, "maximized"));
  // Compared as text, so 01 or true is refused instead of being read as a flag.
  if (maximized != "0" && maximized != "1")
    return refused("Window preferences hold an invalid maximized flag.");
  if (!rest.empty()) return refused("Window preferences hold an unknown field.");
  geometry = WindowGeometry{*w, *h, maximized == "1"};

  // The size range is enforced here, through the encoder, and so are spellings such as leading
  // zeros.
  const std::string canonical = ZK_TRY(encode_window_record(geometry));
  if (canonical != text) return refused("Window preferences have a noncanonical record layout.");
  return geometry;
}

std::expected<std::optional<WindowGeometry>, base::TextError> read_window_record(
    const settings_file::RecordStorage& storage) {
  const auto bytes = ZK_TRY(settings_file::read_record_file(storage));
  if (!bytes) return std::optional<WindowGeometry>{};
  auto parsed = parse_window_record(as_text(*bytes));
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::optional(*std::move(parsed));
}

WindowReport window_report(const ui::WindowGeometry& geometry, bool fullscreen_wanted) noexcept {
  return WindowReport{.width = geometry.width,
                      .height = geometry.height,
                      .maximized = geometry.maximized,
                      .fullscreen = geometry.fullscreen,
                      .minimized = geometry.minimized,
                      .fullscreen_wanted = fullscreen_wanted};
}

// Reports taken while minimized, in fullscreen or on the way there do not change the remembered
// geometry, but a deadline already set is still checked.
WindowSaveStep WindowSaveDelay::observe(const WindowReport& report, Clock::time_point now) {
  WindowSaveStep step;
  if (!report.minimized && !report.fullscreen && !report.fullscreen_wanted) {
    WindowGeometry seen = current_;
    seen.maximized = report.maximized;
    bool usable = true;
    // A maximized window keeps the size it had before: a 1280 by 720 window maximized to 1920 by
    // 1080 is remembered as 1280 by 720 with the flag set. When not maximized, a size out of range
    // discards the whole report.
    if (!report.maximized) {
      usable = in_range(report.width, report.height);
      seen.width = report.width;
      seen.height = report.height;
    }
    if (usable && seen != current_) {
      const bool maximized_changed = seen.maximized != current_.maximized;
      current_ = seen;
      // A change of the maximized state is saved at once, without waiting for the delay.
      if (maximized_changed) {
        step.save_now = true;
        return step;
      }
      // Every further change moves the deadline, so a drag is written once, after it ends.
      deadline_ = now + kWindowSaveDelay;
    }
  }
  if (deadline_) {
    // The deadline is not cleared here, so save_now comes back on later calls until the caller
    // clears the pending save, as save_window_preferences does first.
    if (now >= *deadline_) {
      step.save_now = true;
    } else {
      // Rounded up, so that 0.4 ms left asks for 1 ms and not for a wait of 0 that would end
      // before the deadline.
      step.repaint_within = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    }
  }
  return step;
}

// Setting both to the same value makes a save without any later change return Unchanged.
void WindowSaveDelay::loaded(const WindowGeometry& geometry) {
  current_ = geometry;
  saved_ = geometry;
}

WindowSaveOutcome save_window_preferences(WindowSaveDelay& window,
                                          const settings_file::RecordStorage* storage,
                                          std::span<const std::string> protected_folders) {
  // Done before every return, so a failed save is not repeated on each report; it waits for the
  // next change or the next call.
  window.clear_pending();
  // A window dragged away and back to its saved size ends here without a write, even when there is
  // no storage.
  if (window.saved() && *window.saved() == window.current()) return WindowSaveOutcome::Unchanged;
  if (storage == nullptr) return WindowSaveOutcome::NoStorage;
  if (!settings_file::resolve_user_settings_path(protected_folders, storage->directory)) {
    return WindowSaveOutcome::Failed;
  }
  const auto text = encode_window_record(window.current());
  if (!text || !settings_file::write_settings_atomically(*storage, *text)) return WindowSaveOutcome::Failed;
  // Marked only after the write succeeds, so after a failure the geometry still differs from the
  // saved one and a later call tries again.
  window.mark_saved(window.current());
  return WindowSaveOutcome::Written;
}

}  // namespace zk::preferences
