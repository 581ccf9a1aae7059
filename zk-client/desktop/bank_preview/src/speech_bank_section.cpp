// The speech bank preview's section of the sound bank page.
#include "zk/bank_preview/speech_bank_section.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "zk/bank_preview/speech_cue_catalogue.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/speech_cue_fields.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/status_line.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::bank_preview {
namespace {

constexpr float kHeadingSize = 22.0F;

// A widget that has just taken the keyboard focus is scrolled into view, centred.
void sb_keep_in_view(const ui::Response& response, std::uint8_t& focus_bits, std::uint8_t bit) {
  // One bit per control, so a scroll happens only in the frame in which the focus arrives, and the
  // user can scroll away afterwards. When the focus moves from control 1 to control 2, the bits go
  // from 0b010 to 0 as control 1 is drawn, then control 2 finds its mask 0b100 clear, scrolls and
  // sets it. The section uses bits 0 to 6, and the byte has room for bit 7 only.
  const auto mask = static_cast<std::uint8_t>(1U << bit);
  const bool focused = ui::response_has_focus(response);
  if (focused && (focus_bits & mask) == 0) ui::scroll_to_response(response, 1);
  focus_bits = static_cast<std::uint8_t>(focused ? (focus_bits | mask) : (focus_bits & ~mask));
}

// The cast is unchecked, so what is stored in this field must be a SpeechCueCatalogue, as the load
// job supplies it. The pointer is borrowed from the data state and is null while no catalogue is
// loaded.
const SpeechCueCatalogue* loaded_catalogue(const data_source::DataSourceState& data) {
  return static_cast<const SpeechCueCatalogue*>(data.derived().speech_cue_catalogue.get());
}

}  // namespace

// The folder and the catalogue are borrowed from the data state, so a view is built for one use
// and not kept across a change of that state. With no selection made, the view names cue 0.
SpeechPreviewView speech_preview_view(const data_source::DataSourceState& data, std::uint8_t page,
                                      std::uint8_t sub_page) {
  return SpeechPreviewView{.page = page,
                           .sub_page = sub_page,
                           .bank_folder = data.derived().source_bank_folder,
                           .catalogue = loaded_catalogue(data),
                           .selected = data.derived().speech_cue_selection.value_or(0),
                           .game_data_open = data.asset_store() != nullptr};
}

bool speech_bank_preview_section(SpeechBankSection& section, ui::Ui& ui) {
  data_source::DataSourceState& data = section.data;
  // Read once, so the controls below agree on it for the whole frame even if the load button fills
  // the slot meanwhile. Where a change within the frame matters, the slot itself is asked again.
  const bool idle = data.slot.empty();
  const bool folder_open = data.asset_store() != nullptr;
  std::uint8_t& focus = section.preview.focused_controls;
  bool load_started = false;

  ui::text_label(ui, "Sound banks", kHeadingSize);
  ui::text_label(ui, "Browse the speech cue names, WAV filenames and descriptions supplied with the game.");
  ui::text_label(ui, "Catalogue filename");
  ui::enabled_row(ui, idle, [&](ui::Ui& region) {
    ui::StringTextBuffer buffer(section.catalogue_file);
    sb_keep_in_view(
        ui::text_edit_show(region, ui::TextEditOptions{.text = &buffer,
                                                       .id = ui::widget_id_from_key("speech-catalogue-file"),
                                                       .salt_id_with_parent = true,
                                                       .hint_text = "Catalogue filename",
                                                       .char_limit = kCatalogueFileChars}),
        focus, 0);
  });
  ui::enabled_row(ui, folder_open && idle, [&](ui::Ui& region) {
    const ui::Response load = ui::ui_button(
        region, ui::ButtonParams{.text = ui::widget_text_from_str("Load speech cue catalogue")});
    sb_keep_in_view(load, focus, 1);
    if (load.clicked) {
      // The job gets its own copy of the file name, so later typing does not reach a load that is
      // already running.
      data_source::start_speech_cue_catalogue_load(data, speech_cue_catalogue_job(section.catalogue_file),
                                                   section.fingerprint);
      // The button can be clicked only while the slot is empty, so a filled slot here means that
      // this click started the load; a refused start leaves it empty and the result false.
      load_started = !data.slot.empty();
    }
  });
  // The slot is asked again instead of `idle`, so the spinner and the cancel button appear in the
  // same frame as the click that started the load.
  if (!data.slot.empty()) {
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    static_cast<void>(ui::ui_spinner(row));
    if (ui::ui_button(row, ui::ButtonParams{.text = ui::widget_text_from_str("Cancel loading")}).clicked &&
        !data.slot.empty())
      data_source::cancel_data_operation(data);
    // The row was drawn in a child ui; reserving its used size in the parent keeps the next label
    // from being laid over it.
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  ui::text_label(ui, data.status_line());

  const SpeechCueCatalogue* catalogue = loaded_catalogue(data);
  // Both early exits still hand back load_started, since a first load is started while there is no
  // catalogue yet.
  if (catalogue == nullptr) return load_started;
  ui::text_label(ui, data.derived().speech_catalogue_summary);
  if (catalogue->entries.empty()) {
    ui::text_label(ui, "This catalogue contains no speech cues.");
    return load_started;
  }
  // The subtraction relies on the empty catalogue having returned above: with no entries, size() -
  // 1 would wrap to the largest value. A selection of 7 over two cues becomes 1, and it is written
  // back so that a preview request sees the same index.
  std::uint64_t selected =
      std::min<std::uint64_t>(data.derived().speech_cue_selection.value_or(0), catalogue->entries.size() - 1);
  data_source::select_speech_cue(data, selected);
  const SpeechCueEntry& shown = catalogue->entries[selected];
  const ui::ChoicePopupResponse choice = ui::choice_popup(
      ui,
      ui::ChoicePopup{.id_key = ui::widget_id_from_key("speech-cue-choice"),
                      .anchor_text = ui::widget_text_from_str(shown.name)},
      [&](ui::Ui& list) {
        for (std::uint64_t i = 0; i < catalogue->entries.size(); ++i) {
          // The rows are compared with the selection from the start of the frame, so clicking the
          // current cue changes nothing.
          if (ui::popup_row(list, i == selected, catalogue->entries[i].name).clicked && i != selected) {
            data_source::select_speech_cue(data, i);
          }
        }
      });
  sb_keep_in_view(choice.anchor, focus, 2);
  // Looked up again because the popup may have just changed the selection. The index is in range:
  // it is either the clamped one or one that the popup listed.
  const SpeechCueEntry& entry = catalogue->entries[data.derived().speech_cue_selection.value_or(0)];
  ui::text_label(ui, fmt::format("WAV filename: {}", entry.wav_file.normalised));
  ui::text_label(ui, entry.description);
  ui::text_label(ui, "Speech bank folder (leave empty for the default bank)");
  // The folder is locked while a data job runs, but the cue popup is not; a cue changed during a
  // read is noticed when the result is applied.
  ui::enabled_row(ui, idle, [&](ui::Ui& region) {
    data_source::edit_source_bank_folder(data, [&](std::string& folder) {
      ui::StringTextBuffer buffer(folder);
      sb_keep_in_view(
          ui::text_edit_show(region, ui::TextEditOptions{.text = &buffer,
                                                         .id = ui::widget_id_from_key("speech-bank-folder"),
                                                         .salt_id_with_parent = true,
                                                         .hint_text = "Speech bank folder",
                                                         .char_limit = kBankFolderChars}),
          focus, 3);
    });
  });
  // The clicks are only noted while the row is drawn and are carried out below, once the row is
  // closed and the status line exists.
  bool preview = false;
  bool stop = false;
  bool retry = false;
  {
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    ui::enabled_row(row, folder_open && idle, [&](ui::Ui& region) {
      const ui::Response clicked =
          ui::ui_button(region, ui::ButtonParams{.text = ui::widget_text_from_str("Preview speech cue")});
      sb_keep_in_view(clicked, focus, 4);
      preview = clicked.clicked;
    });
    // Stop and Retry stand outside the enabled region, because Stop must work during a read, when
    // the slot is busy, to abandon the pending request.
    const ui::Response stop_button =
        ui::ui_button(row, ui::ButtonParams{.text = ui::widget_text_from_str("Stop speech preview")});
    sb_keep_in_view(stop_button, focus, 5);
    stop = stop_button.clicked;
    const ui::Response retry_button =
        ui::ui_button(row, ui::ButtonParams{.text = ui::widget_text_from_str("Retry audio device")});
    sb_keep_in_view(retry_button, focus, 6);
    retry = retry_button.clicked;
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  // The preview functions report through this adapter, which puts each sentence on the General
  // line of the data status.
  const ui::StatusLine status_line(data.status_line(), [&data](std::string sentence) {
    data_source::show_data_status(data, data_source::DataStatusLine::General, std::move(sentence));
  });
  if (preview) {
    // The view is built here, after the popup and the folder field, so the request takes the cue
    // and folder as edited in this frame.
    request_speech_preview(section.preview, speech_preview_view(data, section.page, section.sub_page),
                           section.services, status_line);
  }
  if (stop) {
    stop_speech_previews(section.preview, section.services, status_line);
    // stop_speech_previews speaks only if something was pending or playing; setting the sentence
    // here as well gives an answer to every press.
    data_source::show_data_status(data, data_source::DataStatusLine::General,
                                  std::string(kSpeechPreviewStopped));
  }
  if (retry) {
    section.audio_retry = true;
    // The flag is taken up in a later frame, so a repaint is requested to make one come without
    // further input.
    ui::request_repaint(ui.context());
  }
  // Shown a second time because the label further up was drawn before the buttons acted; this one
  // carries their outcome in the same frame.
  ui::text_label(ui, data.status_line());
  if (section.audio_last_error != 255)
    ui::text_label(ui, data_source::audio_error_text(section.audio_last_error));
  ui::text_label(ui, std::string(kSectionScope));
  return load_started;
}

}  // namespace zk::bank_preview
