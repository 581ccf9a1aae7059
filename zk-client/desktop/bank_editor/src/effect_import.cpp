// The effect import: the data job that reads the effect, and what its result does to the bank.
#include "zk/bank_editor/effect_import.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "zk/bank_jobs/bank_sample_import.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"

namespace zk::bank_editor {
namespace {

// Carries an effect choice through to a new phrase in a bank. The request moves from
// `pending_import` to `running_import` when its read job starts, and a result with the matching
// path adds the sound and selects it. `settle_bank_effect_import` closes an import whose job ended
// without such a result.
constexpr std::string_view kNothingRetained =
    " Previous banks, assignments, user data and valid playback retained.";

}  // namespace

// Used for the request and again to recognise its result, so both sides agree on the path.
std::string bank_effect_path(std::string_view file_name) {
  std::string path(kEffectsFolder);
  path += file_name;
  return path;
}

void start_bank_effect_import(BankEffectChoiceState& state, data_source::DataSourceState& data) {
  if (!state.pending_import) return;
  // Taken out before the checks, so a refused start is reported once and not tried again on the
  // next call.
  BankEffectImport request = *std::exchange(state.pending_import, std::nullopt);
  if (data.asset_store() == nullptr) {
    state.message = std::string(data_source::kChooseFolderFirst);
    return;
  }
  auto started = data_source::data_inspection_job_start(
      data.slot,
      [job = bank_jobs::BankSampleRequest{bank_effect_path(request.file_name), data.asset_store()}](
          const data_source::DataJobContext& context) mutable {
        return bank_jobs::run_bank_sample_import_job(std::move(job), context);
      });
  if (!started) {
    state.message = std::move(started.error());
    return;
  }
  state.running_import = std::move(request);
}

bool apply_bank_effect_result(BankEffectChoiceState& state, BankEffectTarget& target,
                              const data_source::BankSampleImported& result) {
  // A result for another path leaves the running import waiting.
  if (!state.running_import || result.path != bank_effect_path(state.running_import->file_name)) return false;
  const BankEffectImport import = *std::exchange(state.running_import, std::nullopt);
  const auto added =
      target.import_bank_sound_file(import.bank, import.file_name, import.file_name, result.bytes);
  if (!added) {
    state.message = added.error();
    return true;
  }
  // The new sound is the bank's last one; the selection clamps the index to it.
  target.select_bank_sample(true, import.bank, std::numeric_limits<std::uint64_t>::max());
  return true;
}

// Run this after delivered results have been applied. An empty slot counts as a failed import
// here, and clearing `running_import` first would make `apply_bank_effect_result` turn the result
// away.
void settle_bank_effect_import(BankEffectChoiceState& state, const data_source::DataSourceState& data) {
  if (!state.running_import || !data.slot.empty()) return;
  state.running_import.reset();
  state.message = base::end_sentence(data.status_line()) + std::string(kNothingRetained);
}

std::expected<void, std::string> LibraryEffectTarget::import_bank_sound_file(
    std::size_t bank, std::string_view file_name, std::string_view text,
    std::span<const std::uint8_t> /*bytes*/) {
  // The phrase plays the game-data file itself; the bytes were read only to check it.
  return bank_library::add_effect_sound(history_, bank, file_name, text);
}

void LibraryEffectTarget::select_bank_sample(bool has_bank, std::size_t bank, std::uint64_t sound) {
  const bank_library::SoundBank* found =
      has_bank ? bank_library::find_bank(history_.working_library, bank) : nullptr;
  if (found == nullptr) {
    selected_bank_.reset();
    selected_phrase_ = 0;
    return;
  }
  selected_bank_ = found->identity;
  // With 5 phrases, the largest index is cut to 4. The empty case comes first because size minus
  // one would wrap around.
  selected_phrase_ = found->phrases.empty() ? 0 : std::min<std::uint64_t>(sound, found->phrases.size() - 1);
}

}  // namespace zk::bank_editor
