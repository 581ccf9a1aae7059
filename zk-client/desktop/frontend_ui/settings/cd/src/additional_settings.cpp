// The bodies of the additional settings pages, each control followed by the classic focus cue.
#include "zk/settings_cd/additional_settings.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/audio/audio_host.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/lists/numeric_slider.h"
#include "zk/settings_cd/music_files.h"
#include "zk/settings_sections/display_sections.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/settings_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::settings_cd {
namespace {

constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr bool kDottedCue = true;
constexpr float kLevelSliderWidth = 130.0F;
constexpr std::uint8_t kMaxVolume = 100;
// A fixed key gives the edit the same id in each frame, independent of where the field stands on
// the page.
constexpr std::string_view kMusicPatternKey = "original-settings-music-pattern-edit";
constexpr std::string_view kAudioOutputReady = "Audio output ready.";

// `channel` indexes the staged levels and is passed on when a level is staged, so the rows can be
// shown in another order than they are stored.
struct ChannelRow {
  std::size_t channel;
  std::string_view name;
};
// The rows in the order the page shows them: Effects, Speech, Music.
constexpr std::array<ChannelRow, 3> kChannelRows = {{{1, "Effects"}, {2, "Speech"}, {0, "Music"}}};

// The CD order buttons with their action codes; a frame's clicks resolve to the highest code among
// Cancel, Apply, Default, Shuffle and Move down, else Move up.
struct CdButton {
  std::string_view label;
  std::uint8_t action;
  // True: enabled only while a CD order exists. False: enabled as soon as there are titles, so
  // Default CD works before there is an order.
  bool needs_order;
};
// The array order is the order on screen. The codes go to the desktop unchanged and also rank
// clicks of one frame, so renumbering one changes both.
constexpr std::array<CdButton, 6> kCdButtons = {{{"Move up", 0, true},
                                                 {"Move down", 1, true},
                                                 {"Shuffle CD", 4, true},
                                                 {"Default CD", 5, false},
                                                 {"Apply CD order", 6, true},
                                                 {"Cancel CD changes", 7, true}}};

// The edited music pattern, kept in the UI context's memory between frames.
struct MusicPatternEdit {
  std::string text;
};

// Called once the control is drawn, so the cue can use its response, which is handed back for use
// in the same expression.
ui::Response cued(ui::Ui& ui, ui::Response response) {
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, kDottedCue);
  return response;
}

// A button is enabled only if both the caller and the surrounding region allow it: with `enabled`
// true in a disabled region it stays disabled. The child region confines that state to this
// button, and the parent is then told the space used so that the next control follows it.
ui::Response button(ui::Ui& ui, std::string_view text, bool enabled = true) {
  const bool was = ui.enabled();
  ui::Ui cell = ui::ui_new_child(ui, ui::UiBuilder{.disabled = !enabled || !was});
  const ui::Response response = cued(cell, ui::text_button(cell, text));
  (void)ui::ui_allocate_space(ui, cell.used_rect().width(), cell.used_rect().height());
  return response;
}

// A child region laid out left to right, whose used space the parent then takes.
void describe(const ui::Ui& ui, const ui::Response& response, ui::WidgetKind kind, std::string text,
              std::optional<double> value, std::optional<std::string> value_text = std::nullopt) {
  // Writes the accessibility node under the id the control already has, giving it a name, value
  // and kind chosen by this page. Controls without a number pass none.
  ui::describe_widget_node(ui.context(), response.id, response.rect,
                           ui::ControlInfo{.numeric_value = value,
                                           .label = std::move(text),
                                           .value_text = std::move(value_text),
                                           .enabled = ui.enabled(),
                                           .kind = kind});
}

// Levels edited here are only staged; the Apply and Cancel buttons below act on them. The widgets
// work on local copies that are filled from the staged levels in each frame, so nothing is lost
// between frames.
void audio_levels_page(shell::DesktopState& desktop, AdditionalSettingsServices& services, ui::Ui& ui) {
  const shell::DesktopAudioRecords& records = desktop.audio_records();
  // A retry asked for on this page is confirmed here once the root frame has opened the output: the
  // page is where the user waits for it (a stale token goes).
  if (services.take_audio_retry_confirmation(desktop, ui.context(), true))
    desktop.show_audio_status(std::string(kAudioOutputReady));
  ui::wrapped_label(ui, "Channel levels");
  for (const ChannelRow& channel : kChannelRows) {
    const audio::ChannelLevel& pending = records.preferences.staged.levels[channel.channel];
    std::uint8_t volume = pending.volume;
    bool muted = pending.muted != 0;
    bool changed = false;
    ui::left_to_right_row(ui, [&](ui::Ui& line) {
      const ui::Response name = ui::ui_label(line, ui::widget_text_from_str(channel.name), 0);
      // Set before the slider is built, because the slider takes its width from the style.
      ui::ui_style_mut(line).slider_width = kLevelSliderWidth;
      ui::Response slider = lists::numeric_slider(
          line,
          lists::NumericSliderArgs<std::uint8_t>{
              .label = "", .value = volume, .min = 0, .max = kMaxVolume, .show_value = true, .clamping = 1});
      // The slider's own label is empty, so its caption shows the number alone; the node gets a
      // name such as "Effects volume" here. `volume` is read after the slider ran and is therefore
      // this frame's value.
      describe(line, slider, ui::kKindValue, fmt::format("{} volume", channel.name), volume);
      (void)ui::set_widget_labelled_by(slider, name.id);
      changed = cued(line, slider).changed || changed;
      const ui::Response mute = ui::toggle_button(line, ui::widget_text_from_str("Mute"), muted);
      describe(line, mute, ui::kKindCheckBox, fmt::format("Mute {}", channel.name), std::nullopt,
               muted ? "true" : "false");
      // The call to `cued` stands left of `||` so that it runs in any case. The other way round, a
      // slider moved in this frame would skip the cue of the mute button.
      changed = cued(line, mute).changed || changed;
    });
    // One call stages both parts of the row: moving Effects from 80 to 60 stages volume 60 for
    // channel 1 together with its present mute state.
    if (changed)
      desktop.stage_audio_level(
          channel.channel,
          audio::ChannelLevel{.muted = static_cast<std::uint8_t>(muted ? 1 : 0), .volume = volume});
  }
  const audio::AudioOutputState output = desktop.audio_host().output_state();
  // A suspended output counts as open, so no retry is offered for it.
  const bool open = output == audio::AudioOutputState::Ready || output == audio::AudioOutputState::Suspended;
  if (services.frontend_samples_ready(desktop) && !open) {
    const ui::Response retry = button(ui, "Retry audio device");
    if (retry.clicked && desktop.asset_store()) {
      // The token is noted together with the request, so that the check at the top of the page can
      // confirm it in a later frame. The repaint asks for such a frame even without further input.
      services.note_audio_retry(desktop, retry.id);
      desktop.request_audio_retry();
      ui::request_repaint(ui.context());
    }
  }
  ui::left_to_right_row(ui, [&](ui::Ui& line) {
    if (button(line, "Apply audio settings").clicked) desktop.apply_audio_settings();
    if (button(line, "Cancel audio changes").clicked) desktop.cancel_audio_changes();
  });
  (void)cued(ui, frontend_controls::accessible_static_text(ui, desktop.data().audio_status()));
}

void music_order_page(shell::DesktopState& desktop, ui::Ui& ui) {
  const shell::DesktopAudioRecords& records = desktop.audio_records();
  const frontend_cd::CdOrderDesk& cd = records.cd;
  ui::wrapped_label(ui, kMusicTracksNote);
  // Filled while the row is drawn and applied after it, so all six buttons are enabled according
  // to the same order. Clicks on Shuffle CD (4) and Apply CD order (6) in one frame leave 6.
  std::optional<std::uint8_t> clicked;
  ui::left_to_right_row(ui, [&](ui::Ui& line) {
    for (const CdButton& entry : kCdButtons) {
      const bool enabled = entry.needs_order ? cd.order.has_value() : cd.title_count > 0;
      if (!button(line, entry.label, enabled).clicked) continue;
      // Move up is the lowest code: any other click in the same frame wins over it.
      if (!clicked || entry.action > *clicked) clicked = entry.action;
    }
  });
  if (clicked) desktop.apply_cd_order_action(*clicked);
  (void)ui::ui_separator(ui);
  ui::wrapped_label(ui, "Game music files (additional setting, not part of the original game)");
  ui::wrapped_label(
      ui,
      "The original game plays CD audio track N. This port plays the file below from the selected data "
      "folder "
      "instead; {NN} is the two-digit track number. A .flac file of the same name plays instead when "
      "present. "
      "A missing file stays silent.");

  const ui::WidgetId edit_id = ui::widget_id_from_key(kMusicPatternKey);
  MusicPatternEdit edit;
  {
    // The guard lives only inside this block and is gone before the field, which works on the same
    // context, is drawn.
    const ui::WidgetMemoryGuard guard(ui.context());
    // The pattern in force is only the starting text. Once an edit is kept it wins, so unfinished
    // typing survives from frame to frame.
    edit = guard.memory().get<MusicPatternEdit>(edit_id).value_or(
        MusicPatternEdit{music_pattern_in_force(records)});
  }
  // Both limits are the same number but measure different things: the buffer counts bytes, the
  // field characters. A text of two-byte letters reaches the byte limit at half as many
  // characters.
  ByteBoundedTextBuffer buffer(edit.text, shell::kMusicFilesLimit);
  const ui::Response field =
      ui::text_edit_show(ui, ui::TextEditOptions{.text = &buffer, .char_limit = shell::kMusicFilesLimit});
  describe(ui, field, ui::kKindTextInput, "Game music file pattern", std::nullopt, edit.text);
  (void)cued(ui, field);
  std::optional<std::string> chosen;
  ui::left_to_right_row(ui, [&](ui::Ui& line) {
    // If both buttons are clicked in one frame, the default wins because it is assigned second.
    if (button(line, "Apply music files").clicked) chosen = edit.text;
    if (button(line, "Default music files").clicked) chosen = std::string(kDefaultMusicPattern);
  });
  // The field takes the chosen pattern only if the desktop accepted it. After a refusal the typed
  // text remains for correction.
  if (chosen && desktop.apply_music_files(*chosen)) edit.text = *chosen;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    // Stored in each frame, changed or not. The text is moved out, so `edit` must not be read
    // after this.
    guard.memory().put(edit_id, std::move(edit));
  }
  // Read after the pattern was applied, so a message left in the records by that step can show in
  // the same frame.
  if (!records.music_status.empty()) ui::wrapped_label(ui, records.music_status);
}

void data_and_controls_page(shell::DesktopState& desktop, AdditionalSettingsServices& services, ui::Ui& ui) {
  (void)cued(ui, shell::modern_menus_toggle(desktop, ui));
  (void)ui::ui_separator(ui);
  // The caller's services draw the rest of the page, so any focus cues inside that panel are
  // theirs to paint.
  services.data_and_controls_panel(desktop, ui);
}

}  // namespace

void additional_settings_body(std::uint8_t page, shell::DesktopState& desktop,
                              AdditionalSettingsServices& services, ui::Ui& ui) {
  // The data page has no case of its own: its number and an unknown one such as 9 both reach the
  // default, so no value leaves the region empty.
  switch (page) {
    case kAudioLevelsPage:
      return audio_levels_page(desktop, services, ui);
    case kDisplayPage:
      // The desktop draws this block itself; only the toggle below it gets its cue here.
      desktop.display_and_comfort_settings(ui);
      (void)ui::ui_separator(ui);
      (void)cued(ui, shell::full_window_battles_toggle(desktop, ui));
      return;
    case kMusicOrderPage:
      return music_order_page(desktop, ui);
    default:
      return data_and_controls_page(desktop, services, ui);
  }
}

}  // namespace zk::settings_cd
