// The comfort and display choices as the desktop holds them, how they reach every page and the match
// through the UI context's memory, how the display choice sets the window's UI size, the largest
// whole UI size that fits the window, and the two saves. The choices are presentation only: they
// never change the rules, the turn timing or what other players receive.
//
// The published entries are the match presentation's own records: "normal-ui-comfort-choice" holds
// a `ComfortChoice` and "normal-ui-display-choice" a `DisplayChoice`, each under the `WidgetId` of
// its key and its own type.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/preferences/display_record.h"
#include "zk/presentation/view_choices.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_settings {

inline constexpr std::string_view kComfortChoiceKey = presentation::kComfortChoiceKey;
inline constexpr std::string_view kDisplayChoiceKey = presentation::kDisplayChoiceKey;

// The part of the desktop state that the comfort and display choices live in. The record storages
// are absent when the user's settings folder is unknown; the choices then apply for this run only.
struct ComfortDisplayState {
  presentation::ComfortChoice comfort;
  presentation::DisplayChoice display;
  // The live text scale, the text size divided by 100; a setup profile may set other values.
  float text_scale = 1.0F;
  std::optional<settings_file::RecordStorage> comfort_record;
  std::optional<settings_file::RecordStorage> display_record;
  // The one line that display and comfort share: the line the display settings page shows, so
  // that a section's outcome is seen where it was caused.
  std::string display_status_line;

  // The built-in defaults, with no record storage.
  ComfortDisplayState();
};

// The text size derived from the live scale: the scale times 100 rounded (halves away from zero),
// bounded to 100..200.
[[nodiscard]] std::uint16_t text_percent_of_scale(float text_scale) noexcept;

// The comfort choices published in the context's memory, or none when nothing is stored under the
// comfort type.
[[nodiscard]] std::optional<presentation::ComfortChoice> comfort_choice(const ui::UiContext& context);
// Publishes the desktop's comfort choices with the text size taken from the live scale; the root
// frame calls it at the start of every frame.
void publish_comfort_choice(const ui::UiContext& context, const ComfortDisplayState& state);

// The contrast choice of the published comfort choices; a missing entry counts as contrast off.
[[nodiscard]] bool high_contrast_chosen(const ui::UiContext& context);

// Applies the UI size to the window (a mode is sent only when the window's differs) and publishes
// the display choices.
void display_choice(const presentation::DisplayChoice& choice, const ui::UiContext& context);

// The largest whole UI size, 1 to 255, that fits a window of this drawable size in physical pixels.
[[nodiscard]] std::uint8_t native_display_state(std::uint32_t drawable_width,
                                                std::uint32_t drawable_height) noexcept;
// The same for the window of the context: its drawable size as the last presentation scale saw it.
// Before the window has reported a size the answer is 1.
[[nodiscard]] std::uint8_t native_display_state(const ui::UiContext& context);

// Validates, stores and commits new display choices; on failure nothing in memory changes and the
// first failing step's text is returned.
[[nodiscard]] std::expected<void, base::TextError> save_display_preferences(
    ComfortDisplayState& state, std::span<const std::string> protected_folders, bool ui_integer,
    std::uint8_t ui_factor, preferences::WorldZoom world);
// Validates, stores and commits edited comfort choices (their revision does not count); success
// also sets the text scale to the text size divided by 100.
[[nodiscard]] std::expected<void, base::TextError> save_comfort_preferences(
    ComfortDisplayState& state, std::span<const std::string> protected_folders,
    const presentation::ComfortChoice& edited);

// The comfort choices as the settings edit them: the stored ones with the text size of the live
// scale.
[[nodiscard]] presentation::ComfortChoice comfort_working_copy(const ComfortDisplayState& state);
// The display status line after a save of comfort or display choices.
[[nodiscard]] std::string comfort_save_status(const std::expected<void, base::TextError>& saved,
                                              const ComfortDisplayState& state);
[[nodiscard]] std::string display_save_status(const std::expected<void, base::TextError>& saved,
                                              const ComfortDisplayState& state);
// "Saved {n}x choice retained; this window fits up to {m}x." when the stored whole size is larger
// than the largest that fits.
[[nodiscard]] std::optional<std::string> retained_ui_size_note(const presentation::DisplayChoice& choice,
                                                               std::uint8_t fitting);

// The start-up load of the display and then the comfort record into the state, with the storages
// installed; each failure leaves the values in force and says so on the status line, so the line
// shows the later of the two messages.
void load_display_and_comfort(ComfortDisplayState& state, const settings_file::OpenedStorage& display,
                              const settings_file::OpenedStorage& comfort,
                              std::span<const std::string> protected_folders);

}  // namespace zk::frontend_settings
