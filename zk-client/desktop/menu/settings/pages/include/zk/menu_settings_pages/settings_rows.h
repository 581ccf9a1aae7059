// The rows of the modern Settings page's six tabs and the layout convention they share, so that the
// in-match menu can draw the same audio, display and comfort rows in its own card. A row is 2.7 u
// high followed by 0.32 u of space; after drawing its widget it reports its rectangle and its
// explanation through `track_menu_row_focus`. What the rows read and change of the program goes
// through `SettingsDesktop`; the page's own fields live in `SettingsFields`, kept for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/controller_input/menu_binding_row.h"
#include "zk/menu/menu_scroll.h"
#include "zk/preferences/menu_record.h"
#include "zk/presentation/view_choices.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::menu {
struct MenuFrame;
struct MenuFocus;
}  // namespace zk::menu

namespace zk::menu_settings_pages {

enum class SettingsTab : std::uint8_t {
  Audio = 0,
  Display = 1,
  Music = 2,
  Controls = 3,
  Accessibility = 4,
  GameData = 5,
};
inline constexpr std::size_t kSettingsTabCount = 6;
inline constexpr std::array<std::string_view, kSettingsTabCount> kSettingsTabLabels{
    "Audio", "Display", "Music", "Controls", "Accessibility", "Game data"};

// 255 when no confirmation is pending.
enum class ResetKind : std::uint8_t { MissionProgress = 0, Settings = 1, Everything = 2 };
inline constexpr std::uint8_t kNoResetPending = 255;

// What one row flow draws into: the content edges, the cursor, and what the focused row published.
struct MenuRowRecord {
  std::optional<std::string> focused_text{};
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
  std::optional<ui::Rect> focused_rect{};
  // Where the content starts (viewport top less the scroll offset), so that cursor − start is the
  // content height once the rows are drawn.
  float start = 0.0F;
  float cursor = 0.0F;
  bool register_default_once = true;
  // Set when the page or tab has just opened: the first row takes the focus and clears it.
  bool focus_once = false;
  // The clip the rows were opened in, which `end_menu_rows` puts back.
  ui::Rect outer_clip{};
};

inline constexpr float kRowHeight = 2.7F;
inline constexpr float kRowGap = 0.32F;

// The record of rows laid out in `viewport` scrolled by `offset`; `focus_once` when the page or card
// has just opened.
[[nodiscard]] MenuRowRecord menu_row_record(const ui::Rect& viewport, float offset, bool focus_once);
// The clip of the rows: the viewport grown a little, within `previous_clip`.
[[nodiscard]] ui::Rect menu_rows_clip(const ui::Rect& viewport, const ui::Rect& previous_clip, float u);

// Opens the rows of a card or tab on `ui`: the record laid out in `viewport` scrolled by `offset`
// (`opened` when the card or tab has just opened), and the rows' clip, which `end_menu_rows` takes
// down again.
[[nodiscard]] MenuRowRecord begin_menu_rows(ui::Ui& ui, const ui::Rect& viewport, float offset, bool opened,
                                            float u);
// Closes the rows: the clip they were opened in comes back, `opened` keeps the open mark no row
// consumed, and the result is the height of the content the rows took.
[[nodiscard]] float end_menu_rows(ui::Ui& ui, const MenuRowRecord& record, bool& opened);
// After the rows are drawn: when the focus moved to another row since the last frame and that row
// lies outside the viewport, the offset moves it into view 0.4 u clear of the edge (never beyond the
// end of the content `scroll` measured). `last_focus` becomes the current focus and the offset is
// stored in `scroll`.
void keep_focused_row_in_view(const MenuRowRecord& record, const menu::MenuFocus& focus,
                              std::optional<ui::WidgetId>& last_focus, const ui::Rect& viewport, float offset,
                              menu::MenuScroll& scroll, float u);
// The footer text under the rows: the page's own message, else the focused row's explanation.
[[nodiscard]] std::string_view menu_rows_footer(const std::string& message, const MenuRowRecord& record);

// The next row's rectangle by the row convention; the cursor moves below it.
[[nodiscard]] ui::Rect next_row_rect(MenuRowRecord& record, float u);
void track_menu_row_focus(MenuRowRecord& record, menu::MenuFocus& focus, ui::WidgetId id,
                          const ui::Rect& rect, std::string_view explanation);
// 0.6 u of space, the heading in spaced capitals, then 1.3 u.
void paint_section_heading(MenuRowRecord& record, ui::Ui& ui, float u, std::string_view text);
void paint_row_paragraph(MenuRowRecord& record, ui::Ui& ui, float u, std::string_view text, float size_factor,
                         ui::Color32 color);
// Starts at `size` and shrinks one point at a time (not below 8) until the text fits the width.
void paint_fitted_label(ui::Ui& ui, const ui::Rect& rect, std::string_view text, float size,
                        std::uint64_t style, float alignment);

// One audio channel as the audio settings record holds it.
struct AudioChannel {
  std::uint8_t muted = 0;
  std::uint8_t level = 100;
  friend bool operator==(const AudioChannel&, const AudioChannel&) = default;
};
inline constexpr std::size_t kAudioChannels = 3;
using AudioLevels = std::array<AudioChannel, kAudioChannels>;
inline constexpr std::array<std::string_view, kAudioChannels> kAudioChannelLabels{"Music", "Effects",
                                                                                  "Speech"};

// A keyboard or pad step of a level slider on the 5 % grid; none when the slider is at its end.
[[nodiscard]] std::optional<std::uint8_t> stepped_audio_level(std::uint8_t level, std::int32_t step);
// The level under the pointer: 0 left of the track, 100 right of it, 5 % steps between.
[[nodiscard]] std::uint8_t pointer_audio_level(float x, float track_left, float track_width);
// What a voice of the channel plays at: 0 while the channel is muted, else level / 100 × gain.
[[nodiscard]] float voice_volume(const AudioChannel& channel, float gain);

inline constexpr std::array<std::uint16_t, 5> kMenuSizes{90, 100, 110, 125, 150};
inline constexpr std::array<std::uint16_t, 5> kTextSizes{100, 125, 150, 175, 200};
// The index of the value in the list, or that of 100 when it is none of them.
[[nodiscard]] std::size_t choice_index(std::span<const std::uint16_t> choices, std::uint16_t value);
// The choice one step away, or none outside the list (no list wraps around).
[[nodiscard]] std::optional<std::uint16_t> stepped_choice(std::span<const std::uint16_t> choices,
                                                          std::uint16_t value, std::int32_t step);

// An original pages size: Auto (factor 0) or a whole factor.
struct PagesSize {
  bool fixed = false;
  std::uint8_t factor = 0;
  friend bool operator==(const PagesSize&, const PagesSize&) = default;
};
// Auto, 1 to N where N is the largest whole scale at which 640 × 480 fits the drawable (at least 1),
// and a stored fixed factor above N after them.
[[nodiscard]] std::vector<PagesSize> pages_size_choices(PagesSize stored, float drawable_width,
                                                        float drawable_height);
[[nodiscard]] std::string pages_size_text(PagesSize size);
inline constexpr std::array<std::string_view, 3> kFramingTexts{"Original", "More landscape", "Wide"};
[[nodiscard]] std::uint8_t framing_index(std::uint8_t stored);

// One entry of the battle music order.
struct MusicOrderEntry {
  std::uint32_t track = 0;
  bool enabled = true;
};
// The track number an entry shows: min(index, 252) + 3.
[[nodiscard]] std::uint8_t music_track_number(std::uint32_t track_index);
// An entry whose track is not among the available ones is shown but never previewed or played.
[[nodiscard]] bool music_entry_playable(std::uint32_t track_index, std::size_t available_tracks);
// "Play this in battles (Track 07)."
[[nodiscard]] std::string music_entry_explanation(std::uint32_t track_index);

// The comfort rows by index: label and explanation.
struct ComfortRowSpec {
  std::string_view label;
  std::string_view explanation;
};
inline constexpr std::size_t kComfortRows = 6;
extern const std::array<ComfortRowSpec, kComfortRows> kComfortRowSpecs;
[[nodiscard]] std::uint8_t& comfort_flag(presentation::ComfortChoice& comfort, std::size_t index);

// A problem the last game-data inspection found with one file.
struct DataProblem {
  std::string path;
  std::uint8_t kind = 0;  // 0 Missing, 1 Unreadable, 2 Damaged
};
inline constexpr std::array<std::string_view, 3> kKeyFiles{"Data/Gfx/Gfx.dir", "Data/land.dat",
                                                           "Weapons/Tumbets.wep"};
[[nodiscard]] std::string_view data_problem_text(std::uint8_t kind);
// "No folder chosen", or the path, " · ", the count and " files" (plural for every count).
[[nodiscard]] std::string game_folder_line(const std::optional<std::string>& folder, std::uint64_t files);

// The page's fields, kept for the whole run.
struct SettingsFields {
  SettingsTab tab = SettingsTab::Audio;
  std::array<menu::MenuScroll, kSettingsTabCount + 1> scrolls{};
  std::uint64_t last_drawn_frame = 0;
  bool ever_drawn = false;
  bool opened = false;
  std::optional<ui::WidgetId> last_focus{};
  std::string footer{};
  std::uint8_t pending_confirmation = kNoResetPending;
  double confirmation_opened_at = 0.0;
  bool audio_changed = false;
  bool capture_started = false;
  bool preview_playing = false;
  std::uint8_t previewed_track = 0;
  // The binding rows' status line, clear request and armed-capture mark.
  controller_input::MenuBindingState binding{};
};

// What the rows read and change of the program.
class SettingsDesktop {
 public:
  SettingsDesktop() = default;
  SettingsDesktop(const SettingsDesktop&) = delete;
  SettingsDesktop& operator=(const SettingsDesktop&) = delete;
  virtual ~SettingsDesktop() = default;

  // Audio: the levels record, pushing it to the playing voices, and its save, which returns the
  // desktop's status line ("Audio settings saved." on success).
  [[nodiscard]] virtual AudioLevels& audio_levels() = 0;
  virtual void apply_audio_levels() = 0;
  [[nodiscard]] virtual std::string save_audio_preferences() = 0;
  [[nodiscard]] virtual bool sound_output_unavailable() const = 0;
  virtual void request_sound_output() = 0;
  virtual void play_cached_sound(std::uint8_t cue) = 0;
  virtual void stop_music_voices() = 0;

  // Menu preferences, a change put in force, and their save; the save returns the footer text
  // (empty on success).
  [[nodiscard]] virtual const preferences::MenuPreferences& menu_preferences() const = 0;
  virtual void change_menu_preferences(const preferences::MenuPreferences& changed) = 0;
  [[nodiscard]] virtual std::string save_menu_preferences() = 0;
  [[nodiscard]] virtual bool title_face_loaded() const = 0;
  // The menu root's effective values that follow the preferences at once.
  virtual void set_menu_size_factor(float factor) = 0;
  virtual void set_live_background(bool live) = 0;
  virtual void set_modern_menu(bool modern) = 0;
  virtual void set_rumble(bool rumble) = 0;
  virtual void set_censor_chat(bool censor) = 0;
  // The match view of the running match and of every later one: the full window, or the status page
  // with its panels; it updates the menu preferences, which the row then saves.
  virtual void set_full_window_battles(bool full_window) = 0;

  // Display choices: the stored size and framing, and their store, which writes the record when a
  // settings folder is known and otherwise keeps them for this run.
  [[nodiscard]] virtual PagesSize pages_size() const = 0;
  [[nodiscard]] virtual std::uint8_t framing() const = 0;
  [[nodiscard]] virtual ui::Vec2 drawable_size() const = 0;
  [[nodiscard]] virtual bool settings_folder_known() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> store_display_choice(PagesSize size,
                                                                              std::uint8_t framing) = 0;

  // Comfort: the current record and its store (the error text on refusal or write failure).
  [[nodiscard]] virtual presentation::ComfortChoice comfort() const = 0;
  [[nodiscard]] virtual bool comfort_path_known() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> store_comfort(
      const presentation::ComfortChoice& c) = 0;
  [[nodiscard]] virtual bool rumble_pad_connected() const = 0;

  // Music: the available track names, the status text when there are none, the order (none when
  // never chosen) and its edits (0 toggle, 1 up, 2 down, 3 shuffle, 4 every track).
  [[nodiscard]] virtual std::vector<std::string> music_tracks() const = 0;
  [[nodiscard]] virtual std::string music_status() const = 0;
  [[nodiscard]] virtual std::optional<std::vector<MusicOrderEntry>> music_order() const = 0;
  virtual void edit_music_order(std::uint8_t kind, std::size_t entry) = 0;
  // The footer text when the track cannot play, empty otherwise.
  [[nodiscard]] virtual std::string start_track_preview(std::uint8_t track_number) = 0;
  virtual void stop_track_preview() = 0;

  // The gameplay controls record with its working copy and capture slots.
  [[nodiscard]] virtual controller_input::GameplayControlsPage& gameplay_controls() = 0;

  // Game data.
  [[nodiscard]] virtual std::optional<std::string> game_folder() const = 0;
  [[nodiscard]] virtual std::uint64_t game_folder_files() const = 0;
  [[nodiscard]] virtual std::string data_status() const = 0;
  [[nodiscard]] virtual std::optional<std::vector<DataProblem>> inspection() const = 0;
  [[nodiscard]] virtual bool data_job_running() const = 0;
  [[nodiscard]] virtual bool folder_picker_open() const = 0;
  [[nodiscard]] virtual bool match_running() const = 0;
  virtual void open_game_folder_picker() = 0;
  [[nodiscard]] virtual std::string artwork_status() const = 0;
  virtual void import_artwork_again() = 0;
  [[nodiscard]] virtual std::string controller_status() const = 0;
  virtual void look_for_controllers() = 0;
  // The updater's status line and whether a check may start now.
  [[nodiscard]] virtual std::string update_status_line() const = 0;
  [[nodiscard]] virtual bool update_check_allowed() const = 0;
  virtual void start_update_check() = 0;
  // The sentence of a build that never updates itself; the page then offers no check.
  [[nodiscard]] virtual std::optional<std::string> never_updates_reason() const { return std::nullopt; }
};

// Whether either capture slot of the gameplay controls is armed.
[[nodiscard]] bool binding_capture_active(const controller_input::GameplayControlsPage& page);

// The binding rows' frame over the menu's own frame: items register with the menu focus, hints
// become the focused row's explanation and painting goes through the menu's text and shapes.
class KitBindingFrame final : public controller_input::MenuFrame {
 public:
  KitBindingFrame(menu::MenuFrame& frame, MenuRowRecord& record);
  KitBindingFrame(const KitBindingFrame&) = delete;
  KitBindingFrame& operator=(const KitBindingFrame&) = delete;
  ~KitBindingFrame() override;
  controller_input::MenuItemResponse focus_item(ui::WidgetId id, const ui::Rect& rect, bool enabled) override;
  void request_focus(ui::WidgetId id) override;
  void describe(ui::WidgetId id, const ui::Rect& rect, ui::WidgetKind kind, std::string label,
                bool enabled) override;
  float animate(ui::WidgetId id, float target, float speed) override;
  void set_item_hint(ui::WidgetId item, const ui::Rect& rect, std::string hint) override;
  [[nodiscard]] bool shows_item_hint(ui::WidgetId item) const override;
  void paint_fitted_text(const ui::Rect& rect, std::string_view text, float size, ui::Color32 color,
                         float align) override;
  void fill_rounded_rect(const ui::Rect& rect, float radius, ui::Color32 fill) override;
  void stroke_rounded_rect(const ui::Rect& rect, float radius, float width, ui::Color32 color) override;

 private:
  menu::MenuFrame& frame_;
  MenuRowRecord& record_;
};

// Draws the rows of one tab into the record's flow; a tab code above 5 draws the Game data rows.
void menu_settings_pages(SettingsTab tab, SettingsDesktop& desktop, SettingsFields& fields,
                         menu::MenuFrame& frame, MenuRowRecord& record);

// The rows the in-match menu shares: the audio tab, fullscreen, censor chat, battle framing and the
// match view, and the listed comfort toggles with their commit.
void audio_settings_rows(SettingsDesktop& desktop, SettingsFields& fields, menu::MenuFrame& frame,
                         MenuRowRecord& record);
void fullscreen_row(SettingsDesktop& desktop, SettingsFields& fields, menu::MenuFrame& frame,
                    MenuRowRecord& record);
void censor_chat_row(SettingsDesktop& desktop, SettingsFields& fields, menu::MenuFrame& frame,
                     MenuRowRecord& record);
void battle_framing_row(SettingsDesktop& desktop, SettingsFields& fields, menu::MenuFrame& frame,
                        MenuRowRecord& record);
// "Full-window battles": on, a battle fills the window and the keys play at once; off, it is shown on
// its status page with the panels around it.
void full_window_battles_row(SettingsDesktop& desktop, SettingsFields& fields, menu::MenuFrame& frame,
                             MenuRowRecord& record);
void comfort_toggle_rows(menu::MenuFrame& frame, MenuRowRecord& record, presentation::ComfortChoice& copy,
                         std::span<const std::uint8_t> rows);
void apply_comfort_choices(SettingsDesktop& desktop, SettingsFields& fields,
                           const presentation::ComfortChoice& copy);
// Stores a display choice and reports the outcome in the footer.
void apply_display_choices(SettingsDesktop& desktop, SettingsFields& fields, PagesSize size,
                           std::uint8_t framing);

}  // namespace zk::menu_settings_pages
