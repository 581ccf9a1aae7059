// The settings page: the way back to the modern menus, the language resources with their import and
// drop-down, the preview step keys with their capture, Apply and Cancel, the game controls page with the save
// of what it applies, the audio, the controller input with its retry, the game-data folder's rows, the
// file-access check and the scene-resources check.
#include "zk/shell/settings_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/jobs/source_jobs.h"
#include "zk/lists/numeric_slider.h"
#include "zk/preferences/language_choice.h"
#include "zk/preferences/menu_record.h"
#include "zk/scene_preview_jobs/scene_preview_jobs.h"
#include "zk/settings_sections/display_sections.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_pages.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::shell {
namespace {

constexpr float kSmallSize = 11.0F;
constexpr std::uint16_t kMissionDialogId = 2141;
constexpr std::uint32_t kMissionPasswordControl = 2101;

// The mission password field's label (control 2101 of mission dialog 2141) that the accepted
// language supplies, if any.
bool has_mission_password_label(const frontend_languages::LanguageDocument& document) {
  // A missing dialog, a missing control and an empty text all count as no label; sp_language then
  // shows its note about it.
  const auto dialog = document.mission_dialogs.find(kMissionDialogId);
  if (dialog == document.mission_dialogs.end()) return false;
  const auto text = dialog->second.parsed.control_texts.find(kMissionPasswordControl);
  return text != dialog->second.parsed.control_texts.end() && !text->second.empty();
}

void sp_language(DesktopState& desktop, ui::Ui& ui) {
  const data_source::DataSourceState& data = desktop.data();
  // There is one slot for data jobs, and while it is taken no second one may start. Both ways to
  // begin a language job below depend on this.
  const bool idle = data.slot.empty();
  ui::text_label(ui, "Language resources", kHeadingSize);
  ui::text_label(
      ui,
      "Import strings from the selected frontend.exe as data. LANGID identifies the resource tag, not a "
      "guarantee of translated content. Names and bank folders use the explicit Windows-1252 profile.");
  ui::enabled_row(ui, idle && data.asset_store() != nullptr, [&](ui::Ui& region) {
    if (ui::text_button(region, "Import language resources").clicked)
      desktop.start_language_import(frontend_languages::LanguageJobKind::import_automatic);
  });
  const std::shared_ptr<const frontend_languages::LanguageDocument>& accepted = desktop.language().accepted;
  if (accepted != nullptr) {
    // The drop-down shows the language whose labels are in use; none while the client's own are.
    const std::optional<std::uint16_t> current =
        accepted->use_supplied_labels ? std::optional<std::uint16_t>(accepted->catalog.default_language)
                                      : std::nullopt;
    // Built anew in each frame from the accepted document. A pick is therefore not remembered
    // here: the drop-down shows the new language once its import has been accepted, and goes on
    // showing the old one if the import fails.
    preferences::FrontendLanguageChoice choice{.working = current};
    if (preferences::frontend_language_dropdown(ui, choice, accepted->catalog.languages, !idle).changed &&
        idle) {
      // With 1033 in use, picking 1031 imports 1031, and clearing the choice asks for the client's
      // own text, passing 1033 along. Clearing when no supplied language is in use starts nothing.
      if (choice.working) {
        desktop.start_language_import(frontend_languages::LanguageJobKind::import_language, *choice.working);
      } else if (current) {
        desktop.start_language_import(frontend_languages::LanguageJobKind::use_client_text, *current);
      }
    }
    if (!has_mission_password_label(*accepted)) ui::text_label(ui, kNoMissionPasswordLabel);
  }
  if (!data.language_status().empty()) ui::text_label(ui, data.language_status());
  ui::text_label(
      ui,
      "Original Help/chat and release-specific code pages are not substituted. IME input is validated at "
      "each legacy field's encoded-byte boundary.");
}

// Two pairs of keys are shown: the active ones in the first line and the pending ones on the
// Change buttons. This section starts a capture and asks for Apply or Cancel; the key press itself
// is not read here.
void sp_preview_keys(DesktopState& desktop, ui::Ui& ui) {
  ui::text_label(ui, "Settings", kHeadingSize);
  ui::text_label(ui, "Preview step keys", kHeadingSize);
  ui::text_label(ui, fmt::format("Active: left {}, right {}", ui::key_name(desktop.preview_step_left()),
                                 ui::key_name(desktop.preview_step_right())));
  const PreviewKeyCapture& capture = desktop.preview_key_capture();
  {
    // The buttons are laid out in a child, and the size it used is then allocated in ui, so that
    // the next label starts below the row.
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    for (const std::uint8_t target : {kCaptureStepLeft, kCaptureStepRight}) {
      const bool left = target == kCaptureStepLeft;
      const ui::Response change = ui::text_button(
          row, fmt::format("Change {} ({})", left ? "left" : "right",
                           ui::key_name(left ? capture.pending_left : capture.pending_right)));
      if (!change.clicked) continue;
      // The button's id goes with the capture, and the same button gets the focus, which ties the
      // wait for a key to the button that began it. The status is set last, so the prompt replaces
      // an earlier message.
      desktop.start_preview_key_capture(target, change.id);
      ui::request_focus(ui.context(), change.id);
      desktop.set_preview_keys_status("Press one unmodified key. Navigation and editing keys are reserved.");
    }
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  if (capture.target == kCaptureStepLeft) ui::text_label(ui, "Waiting for the Step left key\u2026");
  if (capture.target == kCaptureStepRight) ui::text_label(ui, "Waiting for the Step right key\u2026");
  if (!desktop.preview_keys_status().empty()) ui::text_label(ui, desktop.preview_keys_status());
  {
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    {
      // Apply is off while a key is awaited, because the pending pair is not settled until then.
      // Cancel stays outside this child and remains usable, so a capture can be given up.
      ui::Ui apply =
          ui::ui_new_child(row, ui::UiBuilder{.layout = 0, .disabled = capture.target != kCaptureNone});
      if (ui::text_button(apply, "Apply preview keys").clicked) desktop.apply_preview_keys();
      // The inner child's size is claimed in the row before Cancel is drawn, and the row's size in
      // ui after it. In another order the buttons would overlap or the row would be measured too
      // small.
      static_cast<void>(ui::ui_allocate_space(row, apply.used_rect().width(), apply.used_rect().height()));
    }
    if (ui::text_button(row, "Cancel key changes").clicked) desktop.cancel_preview_key_changes();
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  if (!desktop.preview_storage_status().empty()) ui::text_label(ui, desktop.preview_storage_status());
  ui::text_label(ui, "Manual preview controls only. Apply saves these keys to your user settings.",
                 kSmallSize);
}

constexpr float kLevelSliderWidth = 220.0F;
// Room for the widest channel name ("Effects") before the level sliders.
constexpr float kChannelNameWidth = 64.0F;
// The position in this array is the channel number used throughout the section: for the staged
// levels, the lower-case names and the preview's channel. kChannels lists the channels in the same
// order, and a change to one has to be made in all.
constexpr std::array<std::string_view, 3> kChannelNames = {"Music", "Effects", "Speech"};
constexpr std::array<audio::AudioChannel, 3> kChannels = {
    audio::AudioChannel::Music, audio::AudioChannel::Effects, audio::AudioChannel::Speech};

// Stops every live voice, the music first, then the effects, then the speech; the others keep
// their order at each step.
void stop_all_voices(audio::AudioHost& host) {
  // For each channel the voices are stopped in place and erased afterwards in one go, as erasing
  // inside the loop would invalidate its iterators.
  for (const audio::AudioChannel channel : kChannels) {
    std::vector<audio::AudioVoice>& voices = host.voices();
    for (audio::AudioVoice& voice : voices) {
      if (voice.channel == channel) voice.handle.stop();
    }
    std::erase_if(voices, [channel](const audio::AudioVoice& voice) { return voice.channel == channel; });
  }
}

// The Unicode scalar values of valid UTF-8 text: every byte that does not continue a sequence.
std::size_t scalar_count(std::string_view text) {
  // Bytes that continue a sequence have 10 as their top two bits. In "é.wav" the first letter is
  // C3 A9: C3 masked with C0 gives C0 and counts, A9 gives 80 and does not, so the six bytes make
  // 5 characters.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Checks the name, then the folder, then tries to start the job. Each refusal leaves a message and
// returns before anything is marked as running.
void sp_start_audio_preview(DesktopState& desktop) {
  const AudioPreviewFields& preview = desktop.audio_records().preview;
  const data_source::DataSourceState& data = desktop.data();
  const std::size_t chars = scalar_count(preview.file_name);
  // The count is in characters, like the limit of the edit field, and not in bytes. The message
  // spells the limit out, so it has to follow a change of kMaxPreviewFileChars.
  if (chars == 0 || chars > kMaxPreviewFileChars) {
    desktop.show_audio_preview_status("Enter a relative WAV or OGG filename with 1 through 4096 characters.");
    return;
  }
  if (data.asset_store() == nullptr) {
    desktop.show_audio_preview_status("Choose a game-data folder before previewing audio.");
    return;
  }
  jobs::AudioSampleRequest request{
      .path = preview.file_name, .store = data.asset_store(), .channel = preview.channel};
  // The job owns its request, so it does not depend on the page's fields while it runs on. The
  // lambda is mutable because it moves the request out, which also means that it can run once
  // only.
  auto started = data_source::data_inspection_job_start(
      desktop.data_job_slot(), [request = std::move(request)](const data_source::DataJobContext& context) mutable {
        return jobs::run_audio_sample_job(std::move(request), context);
      });
  if (!started) {
    desktop.show_audio_preview_status(started.error());
    return;
  }
  // The request is noted together with the running mark, because sp_audio clears the mark in any
  // frame in which no sample is requested. Neither is set before the start has succeeded.
  desktop.note_audio_sample_requested();
  desktop.mark_audio_preview_running(true);
  desktop.show_audio_preview_status("Opening audio\u2026");
}

// The sliders and mute toggles edit a staged copy of the levels; Apply and Cancel decide what
// becomes of it. The device buttons and the preview act at once and do not wait for Apply.
void sp_audio(DesktopState& desktop, ui::Ui& ui) {
  const DesktopAudioRecords& records = desktop.audio_records();
  audio::AudioHost& host = desktop.audio_host();
  const data_source::DataSourceState& data = desktop.data();
  const bool idle = data.slot.empty();
  // The open ended (played or refused) once the pump no longer waits for it.
  if (!data.audio_sample_requested()) desktop.mark_audio_preview_running(false);

  ui::text_label(ui, "Audio", kHeadingSize);
  for (std::size_t channel = 0; channel < kChannelNames.size(); ++channel) {
    const audio::ChannelLevel& level = records.preferences.staged.levels[channel];
    ui::left_to_right_row(ui, [&](ui::Ui& row) {
      ui::text_label(row, kChannelNames[channel]);
      // The sliders of the three rows start at one place, after the widest channel name.
      const float name_width = row.used_rect().width();
      // A name 40 wide gets 24 more, which brings it to 64; a wider name gets nothing, so the
      // allocated width cannot be negative.
      if (name_width < kChannelNameWidth)
        static_cast<void>(ui::ui_allocate_space(row, kChannelNameWidth - name_width, 1.0F));
      ui::ui_style_mut(row).slider_width = kLevelSliderWidth;
      // The slider writes to this local copy, and the number beside it is drawn from the copy, so
      // it shows the new value in the frame of the change.
      std::uint8_t volume = level.volume;
      // Each channel's controls carry its name, so that the three rows read apart. The level stands
      // beside the track rather than over it, where the track's groove would cross its letters.
      const std::string lower = channel == 0 ? "music" : channel == 1 ? "effects" : "speech";
      // A level is staged as a whole, so a change of volume carries the present mute flag with it
      // and the toggle further down carries the volume. Leaving one out would reset it.
      if (lists::numeric_slider(row,
                                lists::NumericSliderArgs<std::uint8_t>{
                                    .label = fmt::format("{} volume", kChannelNames[channel]),
                                    .value = volume,
                                    .min = 0,
                                    .max = 100,
                                    .show_value = true,
                                    .show_caption = false})
              .changed)
        desktop.stage_audio_level(
            channel,
            audio::ChannelLevel{.muted = level.muted, .volume = std::min<std::uint8_t>(volume, 100)});
      ui::text_label(row, fmt::format("{}", volume));
      // The record keeps the flag as a byte and the toggle needs a bool. A stored value other than
      // 0 reads as muted, and a change is written back as exactly 0 or 1.
      bool muted = level.muted != 0;
      if (ui::toggle_button(row, ui::widget_text_from_str(fmt::format("Mute {}", lower)), muted).changed)
        desktop.stage_audio_level(
            channel,
            audio::ChannelLevel{.muted = static_cast<std::uint8_t>(muted ? 1 : 0), .volume = level.volume});
    });
  }
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    if (ui::text_button(row, "Apply audio settings").clicked) desktop.apply_audio_settings();
    if (ui::text_button(row, "Cancel audio changes").clicked) desktop.cancel_audio_changes();
  });
  if (!data.audio_status().empty()) ui::text_label(ui, data.audio_status());
  ui::text_label(ui, fmt::format("Output: {}", audio::audio_output_state_name(host.output_state())));
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    if (ui::text_button(row, "Retry audio device").clicked) {
      // The click leaves a request, and the repaint brings on another frame without waiting for
      // further input.
      desktop.request_audio_retry();
      ui::request_repaint(ui.context());
    }
    if (ui::text_button(row, "Pause audio").clicked) {
      static_cast<void>(audio::prune_voices(host));
      host.set_paused(true);
    }
    if (ui::text_button(row, "Resume audio").clicked) {
      static_cast<void>(audio::prune_voices(host));
      host.set_paused(false);
    }
    if (ui::text_button(row, "Stop all audio").clicked) {
      // A preview whose file is still being opened has no voice to stop yet, so its job is
      // cancelled; otherwise it could start to play after the stop. The running mark is tested as
      // well as the slot, so that an import or another check that holds the slot is left alone.
      if (records.preview.running && !idle) desktop.cancel_data_job();
      desktop.mark_audio_preview_running(false);
      stop_all_voices(host);
    }
  });
  ui::text_label(ui, "Preview a WAV or OGG from your selected data folder.");
  ui::enabled_row(ui, idle, [&](ui::Ui& region) {
    // The string is edited inside the desktop's callback through a buffer that refers to it. The
    // field's limit is the one that sp_start_audio_preview tests again before it starts.
    desktop.edit_audio_preview_file([&](std::string& file_name) {
      ui::StringTextBuffer buffer(file_name);
      static_cast<void>(ui::text_edit_show(
          region, ui::TextEditOptions{.text = &buffer,
                                      .id = ui::widget_id_from_key("settings-audio-preview-file"),
                                      .salt_id_with_parent = true,
                                      .hint_text = "Audio file",
                                      .char_limit = kMaxPreviewFileChars}));
    });
  });
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    // The three labels work like radio buttons: the one whose number equals the preview's channel
    // is shown as selected, and a click moves the choice.
    for (std::uint8_t channel = 0; channel < kChannelNames.size(); ++channel) {
      if (ui::selectable_label(row, ui::widget_text_from_str(kChannelNames[channel]),
                               records.preview.channel == channel)
              .clicked)
        desktop.choose_audio_preview_channel(channel);
    }
  });
  const audio::AudioOutputState state = host.output_state();
  // A suspended output still counts as open, so a preview can be asked for in that state. In any
  // other state but Ready the button is off.
  const bool output_open =
      state == audio::AudioOutputState::Ready || state == audio::AudioOutputState::Suspended;
  ui::enabled_row(ui, output_open && idle, [&](ui::Ui& region) {
    if (ui::text_button(region, "Preview audio").clicked) sp_start_audio_preview(desktop);
  });
  if (!records.preview.status.empty()) ui::text_label(ui, records.preview.status);
  // The device's own error has a line of its own, below the preview's status, so neither hides the
  // other.
  if (host.last_error() != audio_store::kAudioSuccess)
    ui::text_label(ui, data_source::audio_error_text(host.last_error()));
}

// The CD order's rows with their checked flags, and the order's actions.
void sp_cd_order(DesktopState& desktop, ui::Ui& ui) {
  const frontend_cd::CdOrderDesk& cd = desktop.audio_records().cd;
  ui::text_label(ui, "CD order", kHeadingSize);
  // Without a loaded order the rows are left out, but the actions and the status below are still
  // drawn, which keeps Reload within reach.
  if (cd.order) {
    const frontend_cd::CdOrder& order = *cd.order;
    for (std::size_t row = 0; row < order.rows.size(); ++row) {
      ui::left_to_right_row(ui, [&](ui::Ui& line) {
        // The word holds more than the title, so it is masked before the first track's number is
        // added. A sum of 7 is shown as "Track 07".
        const std::string track = fmt::format(
            "Track {:02}", (order.rows[row].word & frontend_cd::kTitleMask) + frontend_cd::kFirstTitleTrack);
        if (ui::selectable_label(line, ui::widget_text_from_str(track), order.selected == row).clicked)
          desktop.select_cd_row(row);
        // The toggle changes this copy, since the order is read-only here; the change itself goes
        // through check_cd_row.
        bool checked = order.rows[row].checked;
        if (ui::toggle_button(line, ui::widget_text_from_str("Plays in battles"), checked).changed)
          desktop.check_cd_row(row, checked);
      });
    }
  }
  // The position is the action's code for apply_cd_order_action: 0 moves up and 7 reloads.
  // Changing the order of the labels would change what each button does.
  constexpr std::array<std::string_view, 8> kActions = {
      "Move up", "Move down", "Check all", "Uncheck all", "Shuffle", "Default", "Apply CD order", "Reload"};
  ui::left_to_right_row(ui, [&](ui::Ui& row) {
    for (std::uint8_t action = 0; action < kActions.size(); ++action) {
      if (ui::text_button(row, kActions[action]).clicked) desktop.apply_cd_order_action(action);
    }
  });
  if (!cd.status.empty()) ui::text_label(ui, cd.status);
  if (!desktop.audio_records().music_status.empty()) ui::text_label(ui, desktop.audio_records().music_status);
}

void sp_controller(DesktopState& desktop, ui::Ui& ui) {
  ui::text_label(ui, "Controller", kHeadingSize);
  controller_input::MatchInputFields& fields = desktop.input_fields();
  if (!fields.controller_status.empty()) ui::text_label(ui, fields.controller_status);
  if (ui::text_button(ui, "Retry controller input").clicked) {
    // The flag is set here and not cleared here: whoever takes up the retry has to reset it. The
    // repaint makes sure that a frame follows the click.
    fields.controller_retry = true;
    ui::request_repaint(ui.context());
  }
}

void sp_data_folder(DesktopState& desktop, ui::Ui& ui) {
  desktop.locate_game_rows(ui);
  ui::text_label(
      ui,
      "The game's executable only marks its folder; it is never opened or launched. Only metadata and "
      "bounded file reads are used.");
  if (desktop.asset_store() != nullptr)
    ui::text_label(
        ui, fmt::format("Selected: {} ({} files)", desktop.data_folder(), desktop.indexed_file_count()));
  desktop.cancel_data_operation_row(ui);
}

// The check of one game-data file: read whole within 16 MiB on the data worker; the result pump
// says what was read (or why not) on the status line, which the check's status takes once the job
// has ended.
void sp_file_check(DesktopState& desktop, ui::Ui& ui) {
  ShellPageFields& fields = desktop.edit_page_fields();
  const data_source::DataSourceState& data = desktop.data();
  const bool idle = data.slot.empty();
  // Running with an empty slot means that the job ended since the last frame. The mark is dropped
  // at once, so the status line is taken over a single time and later jobs do not overwrite the
  // result.
  if (fields.file_check_running && idle) {
    fields.file_check_running = false;
    fields.check_status = data.status_line();
  }
  // This section and the scene section share one status text, and the flag says whose it is. Each
  // shows the text only when the flag is its own, so a result does not appear twice on the page.
  const auto set_status = [&fields](std::string text) {
    fields.check_status = std::move(text);
    fields.check_status_from_scene = false;
  };
  ui::text_label(ui, "Check access to one relative data filename (optional)");
  // The name cannot be edited during the check, so the status that arrives belongs to the name
  // still in the field.
  ui::enabled_row(ui, idle && !fields.file_check_running, [&](ui::Ui& region) {
    ui::StringTextBuffer buffer(fields.file_check_name);
    static_cast<void>(
        ui::text_edit_show(region, ui::TextEditOptions{.text = &buffer,
                                                       .id = ui::widget_id_from_key("settings-file-check"),
                                                       .salt_id_with_parent = true,
                                                       .hint_text = "Data file",
                                                       .char_limit = kMaxCheckFileChars}));
  });
  ui::enabled_row(
      ui, idle && data.asset_store() != nullptr && !fields.file_check_running, [&](ui::Ui& region) {
        if (!ui::text_button(region, "Check file access").clicked) return;
        if (data.asset_store() == nullptr) {
          set_status("Select a data folder before checking a file.");
          return;
        }
        jobs::ResourceReadRequest request{.path = fields.file_check_name, .store = data.asset_store()};
        auto started = data_source::data_inspection_job_start(
            desktop.data_job_slot(),
            [request = std::move(request)](const data_source::DataJobContext& context) mutable {
              return jobs::run_resource_read_job(std::move(request), context);
            });
        if (!started) {
          set_status(started.error());
          return;
        }
        // Set after the start has succeeded. If it were set for a job that did not start, the next
        // frame would find the slot empty and put the general status line over the error.
        fields.file_check_running = true;
        set_status("Checking file access\u2026");
      });
  if (!fields.check_status_from_scene && !fields.check_status.empty())
    ui::text_label(ui, fields.check_status);
  ui::text_label(
      ui,
      "Reads at most 16 MiB; reports the preserved filename. This does not validate the format or required "
      "match assets.");
}

// The check of the scene preview's selection: the scene preview's summary job prepares the scene
// from the terrain and the tumbet entry of its archive at the preview's pose on the data worker, as
// the preview would load it, and answers with what the scene is made of. The job carries the setup's
// fingerprint, so that a result that arrives after the setup changed is dropped by the result pump; the
// check's status takes the status line once the job has ended, and the pump records a check that succeeded.
}  // namespace

// Follows the same course as sp_file_check, with the same slot and status text, but its input
// comes from the scene preview's fields and cannot be edited here.
void settings_scene_section(DesktopState& desktop, ui::Ui& ui) {
  // Fixes the spelling of the paths at compile time. The note at the end of this section repeats
  // the walk sprite's entry as plain text, so the build stops if the constant changes and the note
  // does not.
  static_assert(std::string_view("Data/land.dat") == data_detection::kLandscapePath);
  static_assert(std::string_view("Data/Gfx/Gfx.dir") == data_detection::kGraphicsArchivePath);
  static_assert(std::string_view("data\\spr\\wwalk.spr") == data_detection::kWalkSpriteEntry);
  ShellPageFields& fields = desktop.edit_page_fields();
  const data_source::DataSourceState& data = desktop.data();
  const bool idle = data.slot.empty();
  if (fields.scene_check_running && idle) {
    fields.scene_check_running = false;
    fields.check_status = data.status_line();
  }
  const auto set_status = [&fields](std::string text) {
    fields.check_status = std::move(text);
    fields.check_status_from_scene = true;
  };
  ui::text_label(ui, "Scene resources", kHeadingSize);
  ui::text_label(ui, fmt::format("Terrain: {}", fields.scene_terrain_file));
  ui::text_label(ui, fmt::format("Tumbet archive: {}", fields.scene_sprite_archive));
  ui::text_label(ui, fmt::format("Tumbet entry: {}", fields.scene_sprite_entry));
  // The two checks exclude each other, as they would otherwise write to the same status text. Both
  // marks are needed here, while the file check relies on the slot being taken.
  const bool check_running = fields.file_check_running || fields.scene_check_running;
  ui::enabled_row(ui, idle && data.asset_store() != nullptr && !check_running, [&](ui::Ui& region) {
    if (!ui::text_button(region, "Check scene resources").clicked) return;
    if (data.asset_store() == nullptr) {
      set_status("Choose a game-data folder before checking scene resources.");
      return;
    }
    // The request is filled with the selection and pose of this moment and then belongs to the
    // job, as in the file check.
    scene_preview_jobs::ScenePreviewLoadRequest request{.landscape_path = fields.scene_terrain_file,
                                                        .archive_path = fields.scene_sprite_archive,
                                                        .entry = fields.scene_sprite_entry,
                                                        .store = data.asset_store(),
                                                        .pose = fields.scene_pose};
    auto started = data_source::data_inspection_job_start(
        desktop.data_job_slot(), [request = std::move(request)](const data_source::DataJobContext& context) mutable {
          return scene_preview_jobs::run_scene_preview_summary_job(std::move(request), context);
        });
    if (!started) {
      set_status(started.error());
      return;
    }
    // The fingerprint goes onto the slot after the start, because it describes the job that the
    // slot holds now. A refused start has already returned and leaves the slot alone.
    data_source::attach_setup_fingerprint(desktop.data_job_slot(), desktop.setup_fingerprint());
    fields.scene_check_running = true;
    set_status("Checking terrain and tumbet resources\u2026");
  });
  if (fields.check_status_from_scene && !fields.check_status.empty()) ui::text_label(ui, fields.check_status);
  ui::text_label(
      ui,
      "Checks the selection from Scene preview. This does not validate a playable match or ground support.");
  // Kept apart from the check's status, so the last good result stays visible beside the message
  // of a later check that failed.
  if (const auto& last = data.last_scene_check) {
    ui::text_label(ui, "Last successful scene check");
    ui::text_label(ui, fmt::format("{} ({} \u00d7 {}); {}: {} ({} frames).", last->terrain, last->width,
                                   last->height, last->archive, last->entry, last->frame_count));
    ui::text_label(
        ui,
        last->manual_walking
            ? "Manual walking resources are supported."
            : "For manual walking, select data\\spr\\wwalk.spr with data\\img\\masks.img in the archive.");
  }
}

void game_controls_section(DesktopState& desktop, ui::Ui& ui) {
  controller_input::GameplayControlsPage& controls = desktop.controls_page();
  // The page has put its working copy in force; the store saves it, or says it applies for the run.
  if (controller_input::game_controls_page(controls, ui))
    static_cast<void>(controller_input::apply_gameplay_controls(controls));
}

// Returns the toggle's response, so that a caller can go on from the widget. Nothing is stored or
// changed in a frame without a click.
ui::Response modern_menus_toggle(DesktopState& desktop, ui::Ui& ui) {
  bool modern = desktop.menu().modern;
  const ui::Response toggle = ui::toggle_button(ui, ui::widget_text_from_str("Modern menus"), modern);
  // The visible label is short; the longer explanation is put on the accessibility node. This has
  // to follow the toggle, whose response supplies the node's id.
  ui::update_widget_node(ui.context(), toggle.id, [](ui::AccessNode& node) {
    node.description = "Use the full-window menus instead of the original pages.";
  });
  if (!toggle.changed) return toggle;
  desktop.choose_modern_menus(modern);
  // The modern menus draw no settings page of the shell's: leaving for Home lets them take over in
  // the next frame, where their own Settings screen is found as it was left.
  if (modern && desktop.shell().page == ShellPage::Settings) desktop.request_leave_page();
  return toggle;
}

ui::Response full_window_battles_toggle(DesktopState& desktop, ui::Ui& ui) {
  // The preference is stored the other way round, as panels. With panels set the toggle is off,
  // and a click passes true to choose_full_window_matches.
  bool full_window = !desktop.menu_preferences().panels;
  const ui::Response toggle =
      ui::toggle_button(ui, ui::widget_text_from_str("Full-window battles"), full_window);
  ui::update_widget_node(ui.context(), toggle.id, [](ui::AccessNode& node) {
    node.description =
        "The battle fills the window and your keys play at once. Off shows it framed by its status panels.";
  });
  if (!toggle.changed) return toggle;
  desktop.choose_full_window_matches(full_window);
  // Saved at once, without an Apply, and after the choice, so that the new value is what gets
  // written. The result is not used here.
  static_cast<void>(desktop.store_menu_preferences());
  return toggle;
}

// Draws the sections from top to bottom in each frame. Those that start data jobs look at the same
// slot, so a job begun in one of them turns off the start buttons of the others until it ends.
void settings_page(DesktopState& desktop, ui::Ui& ui) {
  // The way back to the modern menus comes first: this page stands in for the original-style
  // settings whenever their artwork is missing.
  static_cast<void>(modern_menus_toggle(desktop, ui));
  if (!desktop.menu_preferences_status().empty()) ui::text_label(ui, desktop.menu_preferences_status());
  ui::ui_separator(ui);
  // The front-end artwork import panel of the menu resources.
  desktop.page_services().frontend_artwork_import_panel(desktop, ui);
  ui::ui_separator(ui);
  sp_language(desktop, ui);
  sp_preview_keys(desktop, ui);
  ui::ui_separator(ui);
  game_controls_section(desktop, ui);
  ui::ui_separator(ui);
  settings_audio_section(desktop, ui);
  ui::ui_separator(ui);
  sp_controller(desktop, ui);
  ui::ui_separator(ui);
  sp_data_folder(desktop, ui);
  ui::ui_separator(ui);
  sp_file_check(desktop, ui);
  ui::ui_separator(ui);
  settings_scene_section(desktop, ui);
  ui::ui_separator(ui);
  desktop.display_choices_row(ui);
  static_cast<void>(full_window_battles_toggle(desktop, ui));
  if (!desktop.comfort_display().display_status_line.empty())
    ui::text_label(ui, desktop.comfort_display().display_status_line);
  ui::text_label(ui, kSettingsClosingNote);
}

// Stands outside the unnamed namespace, like the scene section, so that the levels and the CD
// order can also be drawn without the rest of the page.
void settings_audio_section(DesktopState& desktop, ui::Ui& ui) {
  sp_audio(desktop, ui);
  ui::ui_separator(ui);
  sp_cd_order(desktop, ui);
}

void ShellPageServices::settings_page(DesktopState& desktop, ui::Ui& ui) {
  // The qualification is needed: inside this member the plain name would find the member itself,
  // and the call would recurse without end.
  shell::settings_page(desktop, ui);
}

}  // namespace zk::shell
