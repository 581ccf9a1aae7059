// The original-style settings page: the earlier game's options dialog rebuilt over the menu
// backdrop (front-end bitmap 227) as a 636 x 431 point page with its three tabs (Video, Audio and
// Music options, each drawn from its dialog template), Back and a status line, and below it a
// 22-point strip that opens the four additional settings pages. The root frame draws it once per
// frame while the shell shows the settings page; without bitmap 227 it draws nothing and answers
// false, and the root frame goes on to its generic page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/settings_cd/additional_settings.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::settings_cd {

inline constexpr std::uint8_t kVideoOptionsTab = 0;
inline constexpr std::uint8_t kAudioOptionsTab = 1;
inline constexpr std::uint8_t kMusicOptionsTab = 2;

inline constexpr float kSettingsPageWidth = 636.0F;
inline constexpr float kSettingsPageHeight = 431.0F;
// The page with the strip of additional settings pages below it.
inline constexpr float kSettingsContentHeight = 453.0F;

// The sound every tab move and every press of these pages asks for.
inline constexpr std::uint8_t kSettingsSound = 24;
// The front-end samples the Audio options tab plays, in the order Play cycles through them.
inline constexpr std::uint16_t kFrontendSampleIds[] = {2132, 2134, 2135, 2136};
// Two clicks on one CD row at most this far apart in time and space flip its check box.
inline constexpr double kDoubleClickSeconds = 0.5;
inline constexpr float kDoubleClickDistance = 4.0F;

inline constexpr std::string_view kImportSamplesFirst =
    "Import original frontend sample resources in Data and controls.";
inline constexpr std::string_view kAudioOutputUnavailable =
    "Audio output is unavailable. Retry it in Audio levels and device.";
inline constexpr std::string_view kPreviewUnavailable = "Original video preview unavailable in this import.";
inline constexpr std::string_view kFrontendSamplesStopped = "Frontend samples stopped.";
inline constexpr std::string_view kPlayingSample = "Playing frontend sample.";
inline constexpr std::string_view kPlayingSamplesRepeatedly =
    "Playing frontend samples repeatedly. Use Stop samples or change Repeat to stop.";

// The first click of a possible double click on a CD row.
struct CdRowClick {
  std::size_t row = 0;
  double time = 0.0;
  ui::Vec2 pointer{};
};

// What the page keeps between frames: the page shown (0 to 2 the tabs, 3 to 6 the additional
// pages), the entry that gives the Video options tab its initial focus, the Music options tab's
// started double click and the Audio options tab's sample playback. The censor option has no state
// here: it shows the desktop's menu preferences.
struct OriginalSettingsState {
  std::uint8_t page_choice = kVideoOptionsTab;
  bool page_entered = false;
  std::optional<std::uint64_t> last_frame;
  std::optional<CdRowClick> cd_last_click;
  std::size_t next_sample_index = 0;
  bool loop_samples = false;
  // Held while a sample started here may play; true while it repeats.
  std::optional<bool> sample_playback;
};

// The installed front-end artwork the page reads (the menu bitmaps, the video previews, the dialog
// templates and the string tables) and the front-end sounds and samples it plays.
class OriginalSettingsServices : public AdditionalSettingsServices {
 public:
  [[nodiscard]] virtual const dialog_geometry::FrontendBitmaps& menu_bitmaps() const = 0;
  [[nodiscard]] virtual const dialog_geometry::FrontendBitmaps& video_previews() const = 0;
  // None while the templates are not imported.
  [[nodiscard]] virtual const frontend_menu::DialogTemplates* dialog_templates() const = 0;
  [[nodiscard]] virtual const frontend_menu::FrontendStringTables& string_tables() const = 0;
  virtual void request_frontend_sound(shell::DesktopState& desktop, std::uint8_t sound) = 0;
  // Plays the sample on the effects channel, without its voice cap, once or repeatedly; the audio
  // error's text when it cannot.
  [[nodiscard]] virtual std::expected<void, std::string> play_frontend_sample(shell::DesktopState& desktop,
                                                                              std::uint16_t id,
                                                                              bool repeat) = 0;
  // Ends the playback the page started: the samples' own voices stop (other effect cues play on) and
  // the audio status line says so; nothing without a playback.
  virtual void stop_frontend_samples(shell::DesktopState& desktop) = 0;
  // A sample the page started is still held (it repeats, or its voice has not ended).
  [[nodiscard]] virtual bool sample_playback_held(const shell::DesktopState& desktop) const = 0;
  [[nodiscard]] virtual bool sound_bank_preview_pending(const shell::DesktopState& desktop) const = 0;
  // The imported CD title of a track index, or none.
  [[nodiscard]] virtual std::optional<std::string> cd_track_name(std::uint32_t track) const = 0;
};

// The top-left corner of the 636 x 431 page in a content rectangle whose view is `view` points:
// centred, but never so low that the strip below the page leaves the content (so a window shorter
// than 475 points keeps the page high enough for the strip to be reached).
[[nodiscard]] ui::Vec2 settings_page_origin(const ui::Rect& content, ui::Vec2 view);

// Draws the page into the region the root frame gives (the window's area); false, drawing nothing,
// off the settings page or without bitmap 227.
bool original_settings_page(shell::DesktopState& desktop, OriginalSettingsState& state,
                            OriginalSettingsServices& services, ui::Ui& ui);

}  // namespace zk::settings_cd
