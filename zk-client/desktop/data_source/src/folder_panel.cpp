// The folder panel's actions, the inspection job's body and the installation of its result.
#include "zk/data_source/folder_panel.h"

#include "data_source_access.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/base/utf8.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/result_pump.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::data_source {

// Drives the choice of the game-data folder from typed or picked text to an installed asset store.
// A choice first takes over from the startup search and raises the folder revision; a job in the
// shared slot then inspects the folder, and apply_inspected_data_folder installs its result and
// drops what came from the previous folder. The revision ties this together, because work stamped
// with an older value counts as stale. The locate and inspect buttons are disabled while the slot
// is occupied or the dialog is open, and failures end as a sentence on the general status line.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the top bits 10, so only the first byte of a character is
  // counted: the two bytes C3 A9 of "é" add 1 and 0.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
  return count;
}

void await_scheme_load(DataSourceState& state, PageRef owner) {
  pending_markers(state).scheme_load_awaited = true;
  pending_markers(state).data_operation_owner = owner;
}

// Makes results stamped before this call stale. At the largest value the counter stays put, since
// wrapping to 0 could match an old stamp again; the refusal flag is set instead.
void raise_folder_revision(DataSourceState& state) {
  if (state.folder_revision() == std::numeric_limits<std::uint64_t>::max()) {
    folder_panel(state).search_result_refused = true;
    return;
  }
  folder_panel(state).folder_revision += 1;
}

// Marks the folder as the user's own choice. The revision rises on every call, but only a pending
// startup search is cancelled; another job in the slot keeps running and merely holds an older
// revision.
void take_over_folder_choice(DataSourceState& state) {
  folder_panel(state).folder_choice_edited = true;
  raise_folder_revision(state);
  if (state.startup_search_pending()) {
    cancel_data_job(state.slot);
    folder_panel(state).startup_search_pending = false;
    show_data_status(state, DataStatusLine::General, std::string(kChooseThenInspect));
  }
}

void inspect_typed_data_folder(DataSourceState& state) {
  // Taking over comes before the length check, so even a refused path ends the startup search and
  // raises the revision.
  take_over_folder_choice(state);
  // The limit is in characters, like the field's char_limit; a byte count would refuse shorter
  // paths that use accented letters.
  const std::size_t characters = character_count(state.typed_folder_path());
  if (characters == 0 || characters > kMaxFolderChars) {
    show_data_status(state, DataStatusLine::General, std::string(kFolderLengthRefusal));
    return;
  }
  // The job gets its own copy of the path, so typing on while it runs does not change the folder
  // being inspected.
  auto started = data_inspection_job_start(
      state.slot,
      [folder = state.typed_folder_path(), digest = state.tested_release_digest()](
          const DataJobContext& context) { return inspect_data_folder_job(folder, context, digest); });
  show_data_status(state, DataStatusLine::General,
                   started ? std::string(kInspectingFolder) : std::move(started.error()));
}

// Refuses the search result and raises the revision before cancelling, so a job that finishes
// despite the request still carries an outdated revision. The status speaks of a request because
// the job's own code has to notice the cancellation.
void cancel_data_operation(DataSourceState& state) {
  folder_panel(state).search_result_refused = true;
  FolderPanelFields& panel = folder_panel(state);
  // Unlike raise_folder_revision, the limit needs no branch of its own here, as the refusal flag
  // is already set.
  if (panel.folder_revision != std::numeric_limits<std::uint64_t>::max()) panel.folder_revision += 1;
  cancel_data_job(state.slot);
  folder_panel(state).startup_search_pending = false;
  show_data_status(state, DataStatusLine::General, std::string(kCancellationRequested));
}

void inspect_data_folder_path(DataSourceState& state, std::string path) {
  folder_panel(state).typed_folder_path = std::move(path);
  inspect_typed_data_folder(state);
}

void edit_typed_folder_path(DataSourceState& state, std::string text) {
  // Unchanged text must not count as a choice, or it would cancel the startup search and outdate
  // running work for nothing.
  if (text == state.typed_folder_path()) return;
  folder_panel(state).typed_folder_path = std::move(text);
  take_over_folder_choice(state);
}

namespace {

// A missing or unreadable path gives false through the error code rather than an exception.
bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool has_exe_extension(const std::filesystem::path& path) {
  return base::ascii_equal_ignoring_case(path.extension().string(), ".exe");
}

// The folder a picker answer stands for: a folder as it is; a file, or a missing path named like
// the earlier game's executable, for the folder it lies in. None when that folder cannot be named.
std::optional<std::string> picked_folder(const std::string& answer) {
  const std::filesystem::path path(answer);
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  std::filesystem::path folder = path;
  // An existing file, or a missing path ending in .exe in any letter case, stands for its parent:
  // "games/zk/play.exe" becomes "games/zk". A missing "games/zk" has neither property and passes
  // through unchanged, leaving the inspection to report on it.
  if (!is_folder(path) && (exists || has_exe_extension(path))) {
    // A bare file name has no parent, and a root is its own parent; neither names a folder to
    // inspect.
    if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
    folder = path.parent_path();
  }
  std::string text = folder.string();
  // The path is kept as UTF-8 text for the field and the status lines, so a name that is not valid
  // UTF-8 is refused.
  if (!base::is_utf8(std::string_view(text))) return std::nullopt;
  return text;
}

// Shared path of the three loads below, which differ only in their loading sentence. It needs an
// open store and leaves the slot alone without one; a job that cannot start shows its error in
// place of the loading sentence.
void start_store_load(DataSourceState& state, StoreJobBody body,
                      const std::array<std::uint8_t, 32>& setup_fingerprint, std::string_view loading) {
  if (state.asset_store() == nullptr) {
    show_data_status(state, DataStatusLine::General, std::string(kChooseFolderFirst));
    return;
  }
  // The closure shares ownership of the store, so the job can go on reading it after another
  // folder has replaced it in the state.
  auto started = data_inspection_job_start(
      state.slot, [store = state.asset_store(), body = std::move(body)](const DataJobContext& context) {
        return body(store, context);
      });
  if (!started) {
    show_data_status(state, DataStatusLine::General, std::move(started.error()));
    return;
  }
  // The fingerprint belongs to the job in the slot, so it is attached only once the start has
  // succeeded.
  attach_setup_fingerprint(state.slot, setup_fingerprint);
  show_data_status(state, DataStatusLine::General, std::string(loading));
}

}  // namespace

void start_speech_cue_catalogue_load(DataSourceState& state, StoreJobBody body,
                                     const std::array<std::uint8_t, 32>& setup_fingerprint) {
  start_store_load(state, std::move(body), setup_fingerprint, "Loading speech cue catalogue\u2026");
}

void start_scene_preview_load(DataSourceState& state, StoreJobBody body,
                              const std::array<std::uint8_t, 32>& setup_fingerprint) {
  start_store_load(state, std::move(body), setup_fingerprint, "Loading terrain and tumbet\u2026");
}

void start_resource_preview_load(DataSourceState& state, StoreJobBody body,
                                 const std::array<std::uint8_t, 32>& setup_fingerprint) {
  start_store_load(state, std::move(body), setup_fingerprint, "Loading resource\u2026");
}

// Asks the platform for a folder dialog and returns at once; the answer comes later through
// apply_folder_picker_answer or note_folder_picker_unavailable. A second call while the dialog is
// open does nothing.
void open_game_folder_picker(DataSourceState& state, const ui::UiContext& context) {
  if (state.folder_picker_open()) return;
  take_over_folder_choice(state);
  std::optional<std::string> start;
  // The dialog opens at the typed path if there is one, else at the installed folder.
  if (!state.typed_folder_path().empty()) {
    start = state.typed_folder_path();
  } else if (state.data_folder()) {
    start = state.data_folder();
  }
  // A start path that is no folder is dropped, which leaves the starting place to the dialog. The
  // installed folder is not tried as a second choice when the typed path fails.
  if (start && !is_folder(*start)) start.reset();
  ui::push_platform_command(context,
                            ui::CommandPickFolder{std::string(kFolderPickerTitle), std::move(start)});
  // Locks the path field and the folder buttons until one of the two answer functions clears it.
  folder_panel(state).folder_picker_open = true;
  show_data_status(state, DataStatusLine::General, std::string(kChooseInDialog));
}

void apply_folder_picker_answer(DataSourceState& state, const std::optional<std::string>& answer) {
  // Cleared before the early returns, since a cancelled or unusable answer would otherwise leave
  // the folder controls disabled.
  folder_panel(state).folder_picker_open = false;
  if (!answer) {
    show_data_status(state, DataStatusLine::General, std::string(kNoFolderSelected));
    return;
  }
  std::optional<std::string> folder = picked_folder(*answer);
  if (!folder) {
    show_data_status(state, DataStatusLine::General, std::string(kUnusableFolderPath));
    return;
  }
  // The typed path is replaced only by a usable answer; after a cancelled dialog the earlier text
  // is still there.
  folder_panel(state).typed_folder_path = *std::move(folder);
  inspect_typed_data_folder(state);
}

void note_folder_picker_unavailable(DataSourceState& state) {
  folder_panel(state).folder_picker_open = false;
  show_data_status(state, DataStatusLine::General, std::string(kFolderDialogUnavailable));
}

void locate_game_row(DataSourceState& state, ui::Ui& ui, std::optional<ui::Vec2> min_size) {
  ui::Ui row = ui::ui_new_child(ui, {.disabled = !folder_actions_enabled(state)});
  ui::ButtonParams button;
  button.text.text = "Locate game\u2026";
  if (min_size) button.min_size = *min_size;
  if (ui::ui_button(row, button).clicked) open_game_folder_picker(state, ui.context());
  ui::take_used_space(ui, row);
}

void data_folder_path_row(DataSourceState& state, ui::Ui& ui) {
  ui::Ui row = ui::ui_new_child(ui, {.layout = 0});
  static_cast<void>(ui::ui_label(row, std::string("Game-data folder")));
  {
    ui::Ui field_region = ui::ui_new_child(row, {.disabled = !path_field_enabled(state)});
    // The widget edits this local copy, which goes back into the state only when it reports a
    // change.
    std::string text = state.typed_folder_path();
    ui::StringTextBuffer buffer(text);
    const ui::Response field = ui::text_edit_show(
        field_region, {.text = &buffer, .hint_text = "Type a folder path", .char_limit = kMaxFolderChars});
    if (field.changed) {
      folder_panel(state).typed_folder_path = std::move(text);
      // Typing takes the choice over without starting an inspection; that waits for the button.
      take_over_folder_choice(state);
    } else if (field.gained_focus || (state.startup_search_pending() && ui::response_has_focus(field))) {
      take_over_folder_choice(state);
    }
    // A focused field is kept in view, centred (also when it is partly clipped).
    const ui::Rect& clip = field_region.clip_rect();
    // Testing the top-left and bottom-right corners is enough, because both can lie inside the
    // clip only if the whole rectangle does.
    const bool clipped = !clip.contains(field.rect.min) || !clip.contains(field.rect.max);
    if (field.gained_focus || (ui::response_has_focus(field) && clipped))
      ui::scroll_to_response(field, static_cast<std::uint8_t>(ui::Align::Center));
    ui::take_used_space(row, field_region);
  }
  ui::Ui button_region = ui::ui_new_child(row, {.disabled = !folder_actions_enabled(state)});
  ui::ButtonParams inspect;
  inspect.text.text = "Inspect folder";
  if (ui::ui_button(button_region, inspect).clicked) inspect_typed_data_folder(state);
  ui::take_used_space(row, button_region);
  ui::take_used_space(ui, row);
}

void cancel_data_operation_row(DataSourceState& state, ui::Ui& ui) {
  static_cast<void>(ui::ui_label(ui, state.status_line()));
  // An empty slot means no job is running, so the status line stands alone without spinner and
  // button.
  if (state.slot.empty()) return;
  ui::Ui busy = ui::ui_new_child(ui, {.layout = 0});
  static_cast<void>(ui::ui_spinner(busy));
  ui::ButtonParams cancel;
  cancel.text.text = "Cancel data operation";
  if (ui::ui_button(busy, cancel).clicked) cancel_data_operation(state);
  ui::take_used_space(ui, busy);
}

// Looser than folder_actions_enabled: the path may still be edited during a job that allows it,
// while a new inspection needs an empty slot.
bool path_field_enabled(const DataSourceState& state) {
  return !state.folder_picker_open() && (state.slot.empty() || state.path_editable_during_job());
}

bool folder_actions_enabled(const DataSourceState& state) {
  return !state.folder_picker_open() && state.slot.empty();
}

// Body of the inspection job. It reads nothing from the state and answers with a message in every
// case. Cancellation is checked here only before the inspection begins. The folder travels with
// the result, as the typed path may have changed by then.
DataJobMessage inspect_data_folder_job(const std::string& folder, const DataJobContext& context,
                                       std::string_view expected_digest) {
  if (context.cancelled()) return Failed{std::string(kLoadingCancelled)};
  auto inspected = data_detection::inspect_game_folder(folder, expected_digest);
  if (!inspected) return Failed{std::move(inspected.error())};
  return DataFolderIndexed{folder, std::move(inspected->report), std::move(inspected->store),
                           inspected->file_count, std::move(inspected->bank_tool)};
}

void use_indexed_game_data(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store) {
  open_folder_fields(state).asset_store = std::move(store);
}

// Sets store and folder together; the overload without a folder leaves the recorded folder as it
// was.
void use_indexed_game_data(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store,
                           std::string folder) {
  open_folder_fields(state).asset_store = std::move(store);
  open_folder_fields(state).data_folder = std::move(folder);
}

void remember_folders_in(DataSourceState& state, settings_file::RecordStorage storage) {
  open_folder_fields(state).remembered_folder_storage = std::move(storage);
}

void use_reopened_folder_sources(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store,
                                 data_detection::BankToolBytes bank_tool) {
  open_folder_fields(state).asset_store = std::move(store);
  open_folder_fields(state).bank_tool = std::move(bank_tool);
}

void apply_inspected_data_folder(DataSourceState& state, DataFolderIndexed result, ResultHandlers& handlers) {
  // Audio stops and the audio requests are withdrawn before the store changes, so none of them
  // carries over to the new folder's files.
  handlers.stop_folder_audio(state);
  pending_markers(state).speech_preview_request = false;
  pending_markers(state).audio_sample_requested = false;
  open_folder_fields(state).asset_store = std::move(result.store);
  open_folder_fields(state).bank_tool = std::move(result.bank_tool);
  std::string not_remembered;
  if (state.remembered_folder_storage()) {
    // A failure to remember the folder does not stop the installation; its text is kept until the
    // status is written. This must precede the move of result.folder below.
    auto remembered = remember_data_folder(*state.remembered_folder_storage(), result.folder);
    if (!remembered)
      not_remembered = fmt::format("The game-data folder will not be remembered: {}", remembered.error());
  }
  open_folder_fields(state).data_folder = std::move(result.folder);
  folder_inspection(state).indexed_file_count = result.file_count;
  // Nothing read from the previous folder survives it.
  folder_derived(state) = FolderDerivedState{};
  // Set after the reset, which would otherwise wipe it.
  folder_derived(state).scene_sources_open = true;
  // The artwork of the previous folder goes with it; the front end imports the new folder's.
  clear_frontend_artwork(state);
  // Lets the artwork import run again for the new folder.
  pending_markers(state).menu_art_import_attempted = false;
  // The report is read here for the message, so it may be moved into the state only afterwards.
  show_data_status(state, DataStatusLine::General,
                   result.report ? fmt::format("Indexed {} data files. {}", result.file_count,
                                               data_detection::required_files_message(*result.report))
                                 : fmt::format("Indexed {} data files.", result.file_count));
  // The remembering failure is kept after the installed folder's sentence rather than lost under it.
  if (!not_remembered.empty()) status_lines(state).status_line += " " + not_remembered;
  folder_inspection(state).remember_warning = std::move(not_remembered);
  folder_inspection(state).data_report = std::move(result.report);
  handlers.ensure_audio_output(state);
}

}  // namespace zk::data_source
