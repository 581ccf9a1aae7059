// The folder panel's actions, the inspection job's body and the installation of its result.
#include "zk/data_source/folder_panel.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/result_pump.h"

namespace zk::data_source {

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
  return count;
}

void raise_folder_revision(DataSourceState& state) {
  if (state.folder_revision == std::numeric_limits<std::uint64_t>::max()) {
    state.search_result_refused = true;
    return;
  }
  state.folder_revision += 1;
}

void take_over_folder_choice(DataSourceState& state) {
  state.folder_choice_edited = true;
  raise_folder_revision(state);
  if (state.startup_search_pending) {
    cancel_data_job(state.slot);
    state.startup_search_pending = false;
    state.status_line = kChooseThenInspect;
  }
}

void inspect_typed_data_folder(DataSourceState& state) {
  take_over_folder_choice(state);
  const std::size_t characters = character_count(state.typed_folder_path);
  if (characters == 0 || characters > kMaxFolderChars) {
    state.status_line = kFolderLengthRefusal;
    return;
  }
  auto started = data_inspection_job_start(
      state.slot,
      [folder = state.typed_folder_path, digest = state.tested_release_digest](
          const DataJobContext& context) { return inspect_data_folder_job(folder, context, digest); });
  state.status_line = started ? std::string(kInspectingFolder) : std::move(started.error());
}

void cancel_data_operation(DataSourceState& state) {
  state.search_result_refused = true;
  if (state.folder_revision != std::numeric_limits<std::uint64_t>::max()) state.folder_revision += 1;
  cancel_data_job(state.slot);
  state.startup_search_pending = false;
  state.status_line = kCancellationRequested;
}

void edit_typed_folder_path(DataSourceState& state, std::string text) {
  if (text == state.typed_folder_path) return;
  state.typed_folder_path = std::move(text);
  take_over_folder_choice(state);
}

namespace {

void start_store_load(DataSourceState& state, StoreJobBody body,
                      const std::array<std::uint8_t, 32>& setup_fingerprint, std::string_view loading) {
  if (state.asset_store == nullptr) {
    state.status_line = kChooseFolderFirst;
    return;
  }
  auto started = data_inspection_job_start(
      state.slot, [store = state.asset_store, body = std::move(body)](const DataJobContext& context) {
        return body(store, context);
      });
  if (!started) {
    state.status_line = std::move(started.error());
    return;
  }
  attach_setup_fingerprint(state.slot, setup_fingerprint);
  state.status_line = loading;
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

bool path_field_enabled(const DataSourceState& state) {
  return !state.folder_picker_open && (state.slot.empty() || state.path_editable_during_job);
}

bool folder_actions_enabled(const DataSourceState& state) {
  return !state.folder_picker_open && state.slot.empty();
}

DataJobMessage inspect_data_folder_job(const std::string& folder, const DataJobContext& context,
                                       std::string_view expected_digest) {
  if (context.cancelled()) return Failed{std::string(kLoadingCancelled)};
  auto inspected = data_detection::inspect_game_folder(folder, expected_digest);
  if (!inspected) return Failed{std::move(inspected.error())};
  return DataFolderIndexed{folder, std::move(inspected->report), std::move(inspected->store),
                           inspected->file_count};
}

void apply_inspected_data_folder(DataSourceState& state, DataFolderIndexed result, ResultHandlers& handlers) {
  handlers.stop_folder_audio(state);
  state.speech_preview_request = false;
  state.audio_sample_requested = false;
  state.asset_store = std::move(result.store);
  std::string not_remembered;
  if (state.remembered_folder_storage) {
    auto remembered = remember_data_folder(*state.remembered_folder_storage, result.folder);
    if (!remembered)
      not_remembered = fmt::format("The game-data folder will not be remembered: {}", remembered.error());
  }
  state.data_folder = std::move(result.folder);
  state.indexed_file_count = result.file_count;
  // Nothing read from the previous folder survives it.
  state.derived = FolderDerivedState{};
  state.derived.scene_sources_open = true;
  state.status_line = result.report ? fmt::format("Indexed {} data files. {}", result.file_count,
                                                  data_detection::required_files_message(*result.report))
                                    : fmt::format("Indexed {} data files.", result.file_count);
  // The remembering failure is kept after the installed folder's sentence rather than lost under it.
  if (!not_remembered.empty()) state.status_line += " " + not_remembered;
  state.remember_warning = std::move(not_remembered);
  state.data_report = std::move(result.report);
  handlers.ensure_audio_output(state);
}

}  // namespace zk::data_source
