// The remembered WAV folder, read and written as a record of the user folder.
#include "zk/bank_editor_storage/wav_folder_record.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/base/ascii.h"
#include "zk/base/debug_text.h"
#include "zk/base/utf8.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/wave_folder_job.h"
#include "zk/settings_file/record_storage.h"

namespace zk::bank_editor_storage {
namespace {

// The record holds a bare path; its tag is only there for the writer's newer-version guard, which a
// path (a single line without a line end) never matches.
constexpr settings_file::RecordKind kWavFolderRecord{kWavFolderRecordName, "pelmora-wav-folder", "WAV folder",
                                                     "record", kWavFolderRecordLimit};

}  // namespace

// Gives the resolved paths of those candidate folders that exist. A candidate that cannot be
// resolved, such as a missing folder, is left out without an error. Duplicates stay: a setting and
// a typed text that name the same folder give two equal entries.
std::vector<std::string> protected_game_folders(const std::optional<std::string>& game_data_folder,
                                                std::string_view typed_data_folder) {
  std::vector<std::optional<std::filesystem::path>> candidates;
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  // If the working folder cannot be read, just this candidate is lost; the configured and the
  // typed folder are still looked at.
  if (!error) candidates.emplace_back(working / "game");
  if (game_data_folder) candidates.emplace_back(std::filesystem::path(*game_data_folder));
  if (!typed_data_folder.empty()) candidates.emplace_back(std::filesystem::path(typed_data_folder));
  std::vector<std::string> folders;
  for (const std::optional<std::filesystem::path>& candidate : candidates) {
    std::error_code failed;
    // canonical resolves links and dot segments, so different spellings of one folder end up as
    // the same text.
    const std::filesystem::path canonical = std::filesystem::canonical(*candidate, failed);
    if (!failed) folders.push_back(canonical.string());
  }
  return folders;
}

// Opens the storage merely to ask for its path, so the path shown is that of the record which the
// load and the write below use.
std::expected<std::string, std::string> wav_folder_record_path(
    const std::optional<std::string>& user_folder) {
  if (!user_folder) return std::unexpected(std::string(kWavFolderKeptForSession));
  auto storage = settings_file::open_record_storage(*user_folder, kWavFolderRecord);
  if (!storage) return std::unexpected(storage.error().message());
  return storage->path();
}

// Runs once per state: the flag is set before any check, so a missing user folder or an unreadable
// record is not tried again. A folder already in the state wins over the remembered one, and each
// refusal leaves the state's folder empty without a message.
void load_remembered_wav_folder(BankEditingState& state, const std::optional<std::string>& user_folder) {
  if (state.wav_folder_record_read) return;
  state.wav_folder_record_read = true;
  if (!state.wav_folder.empty() || !user_folder) return;
  auto storage = settings_file::open_record_storage(*user_folder, kWavFolderRecord);
  if (!storage) return;
  auto bytes = settings_file::read_record_file(*storage);
  // The order matters because each test relies on the one before: the read succeeded, it gave
  // content, the content is within the limit, and it is UTF-8.
  if (!bytes || !*bytes || (*bytes)->size() > kWavFolderRecordLimit || !base::is_utf8(**bytes)) return;
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  const std::string folder(base::trim_ascii_space(text));
  if (folder.empty()) return;
  // A relative path would depend on the folder the program was started in.
  const std::filesystem::path path(folder);
  std::error_code error;
  // A remembered folder that was deleted since fails is_directory and is not restored; the record
  // itself stays as it is.
  if (!path.is_absolute() || !std::filesystem::is_directory(path, error) || error) return;
  state.wav_folder = folder;
}

// Writes the text unchecked. load_remembered_wav_folder restores only an absolute path in UTF-8 of
// at most kWavFolderRecordLimit bytes, so any other text written here would be passed over in a
// later run.
std::expected<void, std::string> remember_wav_folder(const std::optional<std::string>& user_folder,
                                                     std::string_view folder) {
  if (!user_folder) return std::unexpected(std::string(kWavFolderKeptForSession));
  auto storage = settings_file::open_record_storage(*user_folder, kWavFolderRecord);
  if (!storage) return std::unexpected(storage.error().message());
  if (auto written = settings_file::write_settings_atomically(*storage, folder); !written)
    return std::unexpected(written.error().message());
  return {};
}

// The worker gets its own copies of the folder and the protected folders, so changes to the state
// while it runs do not reach it. apply_wav_folder_inspection takes the answer.
void start_wav_folder_inspection(BankEditingState& state, data_source::DataJobSlot& slot,
                                 const BankJobSources& sources, std::string_view typed_data_folder) {
  std::string folder = state.wav_folder;
  std::vector<std::string> protected_folders =
      protected_game_folders(sources.game_data_folder, typed_data_folder);
  auto started = data_source::data_inspection_job_start(
      slot, [folder = std::move(folder),
             protected_folders = std::move(protected_folders)](const data_source::DataJobContext& context) {
        return data_source::inspect_user_wav_folder_job(folder, protected_folders, context);
      });
  // The job and its context are set only after a successful start. A refused start changes nothing
  // but the status, so an operation already recorded in the state keeps its job and context.
  if (!started) {
    state.status = std::move(started.error());
    return;
  }
  state.job = BankJob::WavFolderInspection;
  capture_bank_job_context(state, sources);
  state.status = std::string(kInspectingWavFolder);
}

// Valid UTF-8 is returned unchanged. Other text is decoded piece by piece and encoded again, which
// makes the result valid UTF-8.
std::string shown_folder_text(std::string_view folder) {
  if (base::is_utf8(folder)) return std::string(folder);
  std::string shown;
  shown.reserve(folder.size());
  // next_utf8 moves `at` forward itself, which is why the loop header has no step.
  for (std::size_t at = 0; at < folder.size();) base::append_utf8(shown, base::next_utf8(folder, at));
  return shown;
}

// Compares the job's context with empty sources, so it fits an inspection that was started with
// empty sources as well.
bool apply_wav_folder_inspection(BankEditingState& state, WavFolderInspection inspection,
                                 const std::optional<std::string>& user_folder) {
  return apply_wav_folder_inspection(state, std::move(inspection), user_folder, BankJobSources{});
}

// The result tells whether the answer belonged to this inspection, not whether it was used: false
// leaves it for another job, and true is also returned for an answer dropped because its sources
// changed.
bool apply_wav_folder_inspection(BankEditingState& state, WavFolderInspection inspection,
                                 const std::optional<std::string>& user_folder,
                                 const BankJobSources& sources) {
  if (state.job != BankJob::WavFolderInspection) return false;
  // When the context no longer fits, bank_job_context_current has already ended the job and set
  // the status, so nothing is left to do here.
  if (!bank_job_context_current(state, sources)) return true;
  state.job = BankJob::None;
  end_bank_job_answered(state);
  // Converted before it is stored and remembered, because the load of the record refuses text that
  // is not UTF-8.
  inspection.folder = shown_folder_text(inspection.folder);
  state.wav_folder = inspection.folder;
  state.wav_inspection = std::move(inspection);
  state.status = std::string(kWavFolderReady);
  // The inspection is kept whether or not the folder can be remembered.
  if (auto remembered = remember_wav_folder(user_folder, state.wav_folder); !remembered)
    state.status += " " + remembered.error();
  return true;
}

}  // namespace zk::bank_editor_storage
