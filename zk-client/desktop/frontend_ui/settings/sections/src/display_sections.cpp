// The display size and framing section and the comfort choices section. A choice made in a drop-down
// is carried out after the popup call returns: the rows only remember which of them was clicked.
#include "zk/settings_sections/display_sections.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/view_controls.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/geometry.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::settings_sections {
namespace {

using preferences::DisplayValues;
using preferences::WorldZoom;
using presentation::ComfortChoice;

// Draws the two settings sections and turns a click into a saved change within the same frame.
// Each section copies the stored choices, lets the widgets edit the copy, then compares it with
// what is stored and saves when they differ. Since the copy is dropped at the end of the frame, a
// refused save shows the stored choices again in the next one. The display row also applies a
// saved choice to the window, and both sections report through one status line.
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr bool kDottedCue = true;
constexpr float kTextSizeWidth = 160.0F;
constexpr float kUiSizeWidth = 250.0F;

constexpr std::string_view kComfortHeading = "Comfort and accessibility";
constexpr std::string_view kComfortNote =
    "Presentation only: these choices never change the rules, turn timing or what other players receive. "
    "Text size enlarges modern text; UI size above enlarges the original pages.";
constexpr std::string_view kWorldZoomCaption = "World zoom";
constexpr std::string_view kDisplayNote =
    "UI size uses whole pixels, independently of system DPI. World framing changes only how much landscape "
    "is visible.";

// The percentages on offer. A stored value outside them, such as 112, still shows as the closed
// drop-down's text, but no row is marked as selected.
constexpr std::array<std::uint16_t, 5> kTextSizes = {100, 125, 150, 175, 200};

// One comfort switch: its label and the field of the record it edits.
struct ComfortSwitch {
  std::string_view label;
  std::uint8_t ComfortChoice::*field;
};

// This table drives both the drawing and the change test, so a switch listed here is covered by
// both. The array length must match the rows: a larger one would add an entry with a null member
// pointer.
constexpr std::array<ComfortSwitch, 6> kComfortSwitches = {{
    {"Reduced motion (no camera shake or glide)", &ComfortChoice::reduced_motion},
    {"Reduce flashing (steady clock, banners and mines; no whiteouts)", &ComfortChoice::reduce_flashing},
    {"Show sound and match captions during play", &ComfortChoice::captions},
    {"Smooth motion", &ComfortChoice::smooth_motion},
    {"Follow action with the camera", &ComfortChoice::follow_action},
    {"High contrast controls", &ComfortChoice::high_contrast},
}};

struct WorldZoomOption {
  std::string_view label;
  WorldZoom world;
};

// The label is what the user and the accessibility tree see; the stored choice is the enum value,
// so the wording can change without touching records.
constexpr std::array<WorldZoomOption, 3> kWorldZoomOptions = {{
    {"Original framing", WorldZoom::Original},
    {"Show more landscape", WorldZoom::More},
    {"Wide landscape", WorldZoom::Wide},
}};

// A switch counts as on only with the record's own "on" value; anything else reads as off.
[[nodiscard]] bool switched_on(std::uint8_t value) {
  return value == 1;
}

void label(ui::Ui& ui, std::string_view text) {
  (void)ui::ui_label(ui, std::string(text));
}

// The drop-down's accessibility node carries its caption as its name and the shown choice as its
// value.
void name_combo_box(const ui::Ui& ui, ui::WidgetId anchor, std::string_view caption) {
  ui::update_widget_node(ui.context(), anchor,
                         [&](ui::AccessNode& node) { node.label = std::string(caption); });
}

[[nodiscard]] std::string percent_text(std::uint16_t percent) {
  return fmt::format("{}%", percent);
}

[[nodiscard]] std::string factor_text(std::uint8_t factor) {
  return fmt::format("{}x", factor);
}

}  // namespace

void comfort_choices_section(frontend_settings::ComfortDisplayState& state,
                             std::span<const std::string> protected_folders, ui::Ui& ui) {
  // A copy, so that the widgets never edit the stored choices directly and a refused save needs no
  // undo.
  ComfortChoice working = frontend_settings::comfort_working_copy(state);
  (void)ui::ui_separator(ui);
  label(ui, kComfortHeading);
  for (const ComfortSwitch& entry : kComfortSwitches) {
    // The byte is written back as 0 or 1 whether or not it was clicked. A stored 7, for example,
    // reads as off and becomes 0 in the copy, which the comparison below does not count as a
    // change.
    bool on = switched_on(working.*entry.field);
    const ui::Response response = ui::toggle_button(ui, ui::widget_text_from_str(entry.label), on);
    working.*entry.field = on ? 1 : 0;
    frontend_controls::paint_focus_cue(ui, response, kCueBlack, kDottedCue);
  }

  label(ui, kTextSizeCaption);
  std::optional<std::uint16_t> chosen_size;
  ui::ChoicePopup popup{ui::widget_id_from_key(kTextSizeCaption),
                        ui::widget_text_from_string(percent_text(working.text_percent)), kTextSizeWidth};
  const ui::ChoicePopupResponse text_size = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (const std::uint16_t size : kTextSizes) {
      const bool selected = size == working.text_percent;
      // A click on the selected size leaves `chosen_size` empty, so it closes the list without a
      // save or a new status text.
      if (ui::popup_row(list, selected, percent_text(size)).clicked && !selected) chosen_size = size;
    }
  });
  if (chosen_size) working.text_percent = *chosen_size;
  name_combo_box(ui, text_size.anchor.id, kTextSizeCaption);
  frontend_controls::paint_focus_cue(ui, text_size.anchor, kCueBlack, kDottedCue);
  ui::wrapped_label(ui, kComfortNote);

  // Read again for the comparison, because `working` may have been edited by then.
  const ComfortChoice stored = frontend_settings::comfort_working_copy(state);
  // The text size is compared as a number but the switches by their on or off meaning, so an odd
  // stored byte does not cause a save in a frame without a click.
  bool changed = working.text_percent != stored.text_percent;
  for (const ComfortSwitch& entry : kComfortSwitches)
    changed = changed || switched_on(working.*entry.field) != switched_on(stored.*entry.field);
  if (!changed) return;
  const auto saved = frontend_settings::save_comfort_preferences(state, protected_folders, working);
  // Written for success and refusal alike; without a change the earlier outcome stays on the line.
  state.display_status_line = frontend_settings::comfort_save_status(saved, state);
}

// Only draws and reports: saving and applying are left to the caller, and `stored` is not
// modified.
std::optional<DisplayValues> ui_size_choices(ui::Ui& ui, const presentation::DisplayChoice& stored,
                                             std::uint8_t fitting) {
  // A `fitting` of 0 is raised to 1, so the list always has a whole size besides Auto. With 3 it
  // offers 1x, 2x and 3x.
  const std::uint8_t largest = fitting == 0 ? std::uint8_t{1} : fitting;
  const DisplayValues current = preferences::display_values(stored);
  DisplayValues working = current;

  label(ui, kUiSizeCaption);
  // The stored factor is shown even above `largest`, so a saved 3x still reads 3x in a window that
  // fits 2x.
  const std::string shown = current.ui_integer ? factor_text(current.ui_factor) : std::string(kAutoUiSize);
  bool auto_clicked = false;
  std::optional<std::uint8_t> chosen_factor;
  ui::ChoicePopup popup{ui::widget_id_from_key(kUiSizeCaption), ui::widget_text_from_string(shown),
                        kUiSizeWidth};
  const ui::ChoicePopupResponse ui_size = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    if (ui::popup_row(list, !working.ui_integer, kAutoUiSize).clicked && working.ui_integer)
      auto_clicked = true;
    // The counter is wider than a byte on purpose: at a `largest` of 255 a `std::uint8_t` would
    // wrap to 0 and the loop would never end.
    for (unsigned factor = 1; factor <= largest; ++factor) {
      const auto byte = static_cast<std::uint8_t>(factor);
      // Under Auto no whole size is selected, even the one equal to the remembered factor, so
      // clicking that row switches Auto off.
      const bool selected = working.ui_integer && working.ui_factor == byte;
      if (ui::popup_row(list, selected, factor_text(byte)).clicked && !selected) chosen_factor = byte;
    }
  });
  // Auto keeps the factor byte as it was, so that the record still knows the last whole size.
  if (auto_clicked) working.ui_integer = false;
  if (chosen_factor) {
    working.ui_integer = true;
    working.ui_factor = *chosen_factor;
  }
  name_combo_box(ui, ui_size.anchor.id, kUiSizeCaption);
  frontend_controls::paint_focus_cue(ui, ui_size.anchor, kCueBlack, kDottedCue);

  // Uses the raised limit, so the note names the same largest size as the list.
  if (const std::optional<std::string> note = frontend_settings::retained_ui_size_note(stored, largest))
    label(ui, *note);

  label(ui, kWorldZoomCaption);
  for (const WorldZoomOption& option : kWorldZoomOptions) {
    const bool selected = working.world == option.world;
    const ui::Response response = ui::selectable_label(ui, ui::widget_text_from_str(option.label), selected);
    // Takes effect at once, so the rows drawn after the clicked one already compare with the new
    // framing.
    if (response.clicked && !selected) working.world = option.world;
    frontend_controls::paint_focus_cue(ui, response, kCueBlack, kDottedCue);
  }
  ui::wrapped_label(ui, kDisplayNote);

  // The factor counts only while a whole size is in use. Going from 2x to Auto is a change through
  // `ui_integer`; under Auto the remembered 2 has no effect.
  const bool changed = working.ui_integer != current.ui_integer ||
                       (working.ui_integer && working.ui_factor != current.ui_factor) ||
                       working.world != current.world;
  if (!changed) return std::nullopt;
  return working;
}

void display_choices_row(frontend_settings::ComfortDisplayState& state,
                         std::span<const std::string> protected_folders, ui::Ui& ui) {
  const std::uint8_t fitting = frontend_settings::native_display_state(ui.context());
  if (const std::optional<DisplayValues> next = ui_size_choices(ui, state.display, fitting)) {
    const auto saved = frontend_settings::save_display_preferences(state, protected_folders, next->ui_integer,
                                                                   next->ui_factor, next->world);
    // Applied to the window after a successful save and from `state.display`, which then holds the
    // new choice. A refused save leaves the window as it was.
    if (saved) frontend_settings::display_choice(state.display, ui.context());
    state.display_status_line = frontend_settings::display_save_status(saved, state);
  }
}

// The order matters for the status line too: if both parts saved in one frame, the comfort outcome
// would replace the display one.
void display_and_comfort_settings(frontend_settings::ComfortDisplayState& state,
                                  std::span<const std::string> protected_folders, ui::Ui& ui) {
  display_choices_row(state, protected_folders, ui);
  comfort_choices_section(state, protected_folders, ui);
}

}  // namespace zk::settings_sections
