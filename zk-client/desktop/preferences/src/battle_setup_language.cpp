// Saving the last battle setup and starting a language import.
#include <limits>

#include "zk/base/try.h"
#include "zk/preferences/battle_setup.h"
#include "zk/preferences/language_import.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"

namespace zk::preferences {

// Stores the last battle setup in the user's settings folder and starts a language import job.
// Both functions put the target folder through resolve_user_settings_path before anything is
// written or started, and both stop at the first failure. The save hands its error back to the
// caller, while the import puts a message in state.language_status and leaves the rest of the
// state as it was.
std::expected<void, base::TextError> save_last_battle_setup(const settings_file::RecordStorage* storage,
                                                            std::span<const std::string> protected_folders,
                                                            const LastBattleSetup& setup) {
  if (storage == nullptr) return std::unexpected(base::TextError("user storage is unavailable"));
  ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, storage->directory));
  const std::string text = ZK_TRY(setup.encode_play_setup());
  return settings_file::write_settings_atomically(*storage, text);
}

void start_language_import(LanguageImportState& state, LanguageImportServices& services,
                           std::span<const std::string> protected_folders, std::uint16_t language) {
  if (!state.game_data_open || !state.game_data_folder) {
    state.language_status = "Choose the original data folder first.";
    return;
  }
  if (!state.user_folder) {
    state.language_status = "No user configuration directory is available; accepted language is retained.";
    return;
  }
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, *state.user_folder);
      !allowed) {
    state.language_status = allowed.error().message();
    return;
  }
  auto request =
      services.build_language_import_request(*state.user_folder, *state.game_data_folder, language);
  if (!request) {
    state.language_status = request.error().message();
    return;
  }
  // The next id is the counter plus one, which at the largest 64-bit value would wrap to 0, so the
  // start is refused here.
  if (state.language_requests == std::numeric_limits<std::uint64_t>::max()) {
    state.language_status = "The language request limit has been reached; restart before retrying.";
    return;
  }
  const std::uint64_t request_id = state.language_requests + 1;
  if (auto started = services.start_language_import_job(*request, request_id); !started) {
    state.language_status = started.error().message();
    return;
  }
  // The job is recorded only once it has started, so a failed start uses up no id: with
  // language_requests at 4, a failed attempt with id 5 leaves 4, and the next attempt is 5 again.
  state.job_fingerprint = services.setup_fingerprint();
  state.language_job_pending = true;
  state.language_requests = request_id;
  state.request = std::move(*request);
  state.language_status = "Loading language data\u2026 Accepted text is retained.";
}

}  // namespace zk::preferences
