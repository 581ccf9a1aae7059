// Publishing, applying, fitting, saving and loading the comfort and display choices.
#include "zk/frontend_settings/comfort_display.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/preferences/comfort_record.h"
#include "zk/presentation/view_controls.h"
#include "zk/settings_file/user_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_settings {
namespace {

using presentation::ComfortChoice;
using presentation::DisplayChoice;

// The classic screen whose whole multiples the UI sizes are.
constexpr std::uint32_t kClassicWidth = 640;
constexpr std::uint32_t kClassicHeight = 480;
// The fitting size is returned as a std::uint8_t, so larger results are clamped here before they
// are narrowed.
constexpr std::uint8_t kLargestUiSize = 255;
constexpr std::uint16_t kSmallestTextPercent = 100;
constexpr std::uint16_t kLargestTextPercent = 200;

// Checks the record's folder against the game-data folders, then writes the record's text.
[[nodiscard]] std::expected<void, base::TextError> write_record(
    const settings_file::RecordStorage& storage, std::span<const std::string> protected_folders,
    const std::expected<std::string, base::TextError>& text) {
  // The folder check comes first, so a refused folder ends the call before anything is written,
  // and its error takes precedence over a failed encoding.
  ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, storage.directory));
  if (!text) return std::unexpected(text.error());
  return settings_file::write_settings_atomically(storage, *text);
}

}  // namespace

// No record is set here, so saves on a fresh state stay in memory until load_display_and_comfort
// or the caller supplies the records.
ComfortDisplayState::ComfortDisplayState()
    : comfort(preferences::default_comfort_choice()), display(preferences::default_display_choice()) {}

std::uint16_t text_percent_of_scale(float text_scale) noexcept {
  const double scaled = std::round(static_cast<double>(text_scale) * 100.0);
  // A scale that is not a number counts as the smallest size.
  const double bounded = std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, 65'535.0);
  // The cast is defined because bounded already lies in the range of std::uint16_t; an infinite
  // scale arrives here as 65535 and ends as 200.
  const auto percent = static_cast<std::uint16_t>(bounded);
  if (percent < kSmallestTextPercent + 1) return kSmallestTextPercent;
  if (percent >= kLargestTextPercent) return kLargestTextPercent;
  return percent;
}

// Returns a copy taken while the guard is held. The result is empty before the first
// publish_comfort_choice and also when the key holds a value of another type.
std::optional<ComfortChoice> comfort_choice(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<ComfortChoice>(ui::widget_id_from_key(kComfortChoiceKey));
}

// Nothing published counts as high contrast off, so drawing code may ask before the first
// publication.
bool high_contrast_chosen(const ui::UiContext& context) {
  const std::optional<ComfortChoice> published = comfort_choice(context);
  return published && published->high_contrast == 1;
}

// Publishes a copy whose text size follows the live scale, leaving state.comfort as it was.
// Changes to the state stay invisible to comfort_choice until this is called again.
void publish_comfort_choice(const ui::UiContext& context, const ComfortDisplayState& state) {
  ComfortChoice published = state.comfort;
  published.text_percent = text_percent_of_scale(state.text_scale);
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(ui::widget_id_from_key(kComfortChoiceKey), published);
}

// Applies the UI size to the window and publishes the whole choice. A factor counts only while
// ui_integer is set: a choice switched back to automatic may still carry factor 3, and the window
// then gets kDisplayAutomatic.
void display_choice(const DisplayChoice& choice, const ui::UiContext& context) {
  const preferences::DisplayValues values = preferences::display_values(choice);
  // A stored whole size always has a factor of at least 1; a zero factor would be ignored anyway.
  const ui::DisplayChoice wanted = values.ui_integer && values.ui_factor != 0
                                       ? ui::display_choice_fixed(values.ui_factor)
                                       : ui::kDisplayAutomatic;
  // Sending only a changed mode keeps the every-frame call down to one comparison.
  if (ui::display_choice(context) != wanted) static_cast<void>(ui::set_display_choice(context, wanted));
  // This runs even when the window mode is unchanged, because the choice also carries the world
  // zoom and the revision, which can change on their own.
  presentation::store_display_choice(context, choice);
}

// The tighter direction decides: 1920x1080 gives 1920 / 640 = 3 and 1080 / 480 = 2, so the result
// is 2. The result is at least 1, which lets callers use it directly as a factor.
std::uint8_t native_display_state(std::uint32_t drawable_width, std::uint32_t drawable_height) noexcept {
  if (drawable_width == 0 || drawable_height == 0) return 1;
  const std::uint32_t fits = std::min(drawable_width / kClassicWidth, drawable_height / kClassicHeight);
  // Clamping must precede the narrowing. The largest possible drawable gives 6710886, whose low
  // byte alone would be 102 instead of 255.
  return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(fits, 1, kLargestUiSize));
}

std::uint8_t native_display_state(const ui::UiContext& context) {
  // The presentation scale keeps the drawable size only as its logical size times the scale in
  // force; their product gives the physical pixels back.
  const ui::PresentationScale scale = ui::presentation_scale_result(context);
  // The comparison is negated so that a scale that is not a number is rejected along with zero and
  // negative ones.
  if (scale.status == 2 || !(scale.effective > 0.0F)) return 1;
  const auto physical = [&](float logical) {
    // Rounding undoes small float errors in the product. A width of 1279.9999 cut down to 1279
    // would fit one classic screen instead of two.
    const double pixels = std::round(static_cast<double>(logical) * static_cast<double>(scale.effective));
    // std::clamp lets a value that is not a number through, and casting it would be undefined;
    // zero leads the other overload to answer 1.
    if (std::isnan(pixels)) return std::uint32_t{0};
    return static_cast<std::uint32_t>(std::clamp(pixels, 0.0, 4'294'967'295.0));
  };
  return native_display_state(physical(scale.logical_size.x), physical(scale.logical_size.y));
}

// Works in the order validate, write, commit. An error from the setter, the folder check or the
// write returns early, so state.display keeps its old value and never runs ahead of a failed
// write.
std::expected<void, base::TextError> save_display_preferences(ComfortDisplayState& state,
                                                              std::span<const std::string> protected_folders,
                                                              bool ui_integer, std::uint8_t ui_factor,
                                                              preferences::WorldZoom world) {
  const DisplayChoice next =
      ZK_TRY(preferences::set_display_scale(state.display, ui_integer, ui_factor, world));
  if (state.display_record) {
    // The text is built from the accepted choice rather than from the arguments, so file and
    // memory describe the same result.
    const preferences::DisplayValues values = preferences::display_values(next);
    ZK_TRY(
        write_record(*state.display_record, protected_folders,
                     preferences::encode_display_scale(values.ui_integer, values.ui_factor, values.world)));
  }
  state.display = next;
  return {};
}

// Follows the same order as save_display_preferences: state.comfort and state.text_scale change
// only after the setter and any write have succeeded.
std::expected<void, base::TextError> save_comfort_preferences(ComfortDisplayState& state,
                                                              std::span<const std::string> protected_folders,
                                                              const ComfortChoice& edited) {
  const ComfortChoice next = ZK_TRY(preferences::set_comfort_settings(state.comfort, edited));
  if (state.comfort_record) {
    ZK_TRY(write_record(*state.comfort_record, protected_folders,
                        preferences::encode_comfort_preferences(next)));
  }
  state.comfort = next;
  // The live scale must follow the accepted percent, 150 becoming 1.5, or the next publication and
  // working copy would bring back the old text size.
  state.text_scale = static_cast<float>(next.text_percent) / 100.0F;
  return {};
}

// Gives an editor a copy to change and pass to save_comfort_preferences. Its text size comes from
// the live scale, so it can hold a value such as 112 that the setter refuses until a supported
// size is picked.
ComfortChoice comfort_working_copy(const ComfortDisplayState& state) {
  ComfortChoice copy = state.comfort;
  copy.text_percent = text_percent_of_scale(state.text_scale);
  return copy;
}

// Expects the result of the save together with the state it was made on; the presence of a record
// tells a stored choice from one that lasts for this run.
std::string comfort_save_status(const std::expected<void, base::TextError>& saved,
                                const ComfortDisplayState& state) {
  if (!saved)
    return fmt::format("Comfort choices not applied: {}. Current choices retained.", saved.error().message());
  return state.comfort_record ? "Comfort choices saved." : "Comfort choices apply for this run.";
}

std::string display_save_status(const std::expected<void, base::TextError>& saved,
                                const ComfortDisplayState& state) {
  if (!saved)
    return fmt::format("Display choices not applied: {}. Current choices retained.", saved.error().message());
  return state.display_record ? "Display choices saved." : "Display choices apply for this run.";
}

// Gives a note only for a whole size above what fits: factor 3 with a fitting size of 2 is
// reported, factor 3 with 3 is not. A factor left over under the automatic mode is ignored, and a
// fitting size of 0 counts as 1.
std::optional<std::string> retained_ui_size_note(const DisplayChoice& choice, std::uint8_t fitting) {
  const std::uint8_t largest = std::max<std::uint8_t>(fitting, 1);
  const preferences::DisplayValues values = preferences::display_values(choice);
  if (!values.ui_integer || values.ui_factor <= largest) return std::nullopt;
  return fmt::format("Saved {}x choice retained; this window fits up to {}x.", values.ui_factor, largest);
}

// Loads display first and comfort second, each independently of the other. Both report on
// display_status_line, so a comfort failure replaces the display message, while a successful
// comfort load leaves it standing.
void load_display_and_comfort(ComfortDisplayState& state, const settings_file::OpenedStorage& display,
                              const settings_file::OpenedStorage& comfort,
                              std::span<const std::string> protected_folders) {
  // The record is kept even if reading it fails below, so a later save can still write to it; that
  // save checks the folder again.
  state.display_record = display ? std::optional(*display) : std::nullopt;
  // The lambda gives ZK_TRY a function to return its error from, since the enclosing function
  // returns void and must go on to the comfort record.
  const auto display_values =
      [&]() -> std::expected<std::optional<preferences::DisplayValues>, base::TextError> {
    if (!display) return std::unexpected(display.error());
    ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, display->directory));
    return preferences::read_display_record(*display);
  }();
  if (!display_values) {
    state.display_status_line = fmt::format("Display choices not loaded: {}. Current choices retained.",
                                            display_values.error().message());
  } else if (*display_values) {
    const preferences::DisplayValues& v = **display_values;
    // Stored values pass through the same setter as edited ones, so a file cannot bring in a
    // choice that a save would refuse. If the reader returns no values, this branch is skipped and
    // both choice and line stay as they are.
    const auto next = preferences::set_display_scale(state.display, v.ui_integer, v.ui_factor, v.world);
    if (next) {
      state.display = *next;
      state.display_status_line = "Saved display choices loaded.";
    } else {
      state.display_status_line = next.error().message();
    }
  }

  state.comfort_record = comfort ? std::optional(*comfort) : std::nullopt;
  const auto comfort_values = [&]() -> std::expected<std::optional<ComfortChoice>, base::TextError> {
    if (!comfort) return std::unexpected(comfort.error());
    ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, comfort->directory));
    return preferences::read_comfort_record(*comfort);
  }();
  if (!comfort_values) {
    state.display_status_line =
        fmt::format("Comfort choices not loaded: {}. Defaults retained.", comfort_values.error().message());
  } else if (*comfort_values) {
    // A record can be read without error and still be refused here: text=110 is parsed but is not
    // a supported size, so the setter's message goes on the line and the choices stay.
    const auto next = preferences::set_comfort_settings(state.comfort, **comfort_values);
    if (next) {
      state.comfort = *next;
      state.text_scale = static_cast<float>(next->text_percent) / 100.0F;
    } else {
      state.display_status_line = next.error().message();
    }
  }
}

}  // namespace zk::frontend_settings
