// The settings sections that edit the comfort and display choices: the UI size and world zoom, and
// below them the comfort switches and text size. They keep no state of their own: each frame they
// offer the stored choices, save a change at once and write the outcome to the display status
// line, the line that the display settings page shows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/preferences/display_record.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui
namespace zk::presentation {
struct DisplayChoice;
}  // namespace zk::presentation
namespace zk::frontend_settings {
struct ComfortDisplayState;
}  // namespace zk::frontend_settings

namespace zk::settings_sections {

inline constexpr std::string_view kTextSizeCaption = "Text size";
inline constexpr std::string_view kUiSizeCaption = "UI size";
inline constexpr std::string_view kAutoUiSize = "Auto (largest fitting integer)";

// The "Comfort and accessibility" section: six switches and the text size drop-down over a working
// copy of the stored choices; a change is saved in the frame it was made. `protected_folders` are
// the game-data folders that a settings record may never be written into.
void comfort_choices_section(frontend_settings::ComfortDisplayState& state,
                             std::span<const std::string> protected_folders, ui::Ui& ui);

// The UI size drop-down (Auto and the whole sizes 1 to `fitting`, at least 1) and the world zoom
// choices; the new choice when the user changed something in this frame.
[[nodiscard]] std::optional<preferences::DisplayValues> ui_size_choices(
    ui::Ui& ui, const presentation::DisplayChoice& stored, std::uint8_t fitting);

// The display choices row: the UI size and world zoom for the window of the `Ui`'s context, a
// change saved and applied to the window at once, its outcome on the display status line.
void display_choices_row(frontend_settings::ComfortDisplayState& state,
                         std::span<const std::string> protected_folders, ui::Ui& ui);

// The whole section: the UI size and world zoom for the window of the `Ui`'s context, a change saved
// and applied to the window at once, then the comfort choices section.
void display_and_comfort_settings(frontend_settings::ComfortDisplayState& state,
                                  std::span<const std::string> protected_folders, ui::Ui& ui);

}  // namespace zk::settings_sections
