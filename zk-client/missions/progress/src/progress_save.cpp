// The compare-and-write save of a won mission's progress and the application of its replies.
#include "zk/mission_progress/progress_save.h"

#include <utility>

#include "zk/settings_file/record_storage.h"

namespace zk::mission_progress {
namespace {

// Saves a won mission's record by comparing before writing, and feeds the job's reply back into
// the desktop state. The worker reads the stored record and writes only if it equals the one the
// win started from; if the new record is already there, it succeeds without writing. The UI side
// sets the in-flight flag when the slot accepts the job, and each kind of reply clears it. Only a
// matching saved record replaces the progress in the state and drops the pending outcome, so a
// failed save can be started again.
constexpr settings_file::RecordKind kProgressRecord{kMissionProgressFileName, kMissionProgressMagic,
                                                    "Mission progress", "record", kMissionProgressBytes};

// Keeps no state of its own: each call opens the storage from the given directory, and errors of
// opening, reading and writing all become plain sentences.
class UserFolderProgressStore final : public MissionProgressStore {
 public:
  std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read(
      const MissionProgressFile& file) override {
    auto storage = settings_file::open_record_storage(file.directory, kProgressRecord);
    if (!storage) return std::unexpected(std::move(storage).error().message());
    auto bytes = settings_file::read_record_file(*storage);
    if (!bytes) return std::unexpected(std::move(bytes).error().message());
    return std::move(*bytes);
  }
  std::expected<void, std::string> save(const MissionProgressFile& file,
                                        std::span<const std::uint8_t> bytes) override {
    auto storage = settings_file::open_record_storage(file.directory, kProgressRecord);
    if (!storage) return std::unexpected(std::move(storage).error().message());
    auto written = settings_file::write_settings_atomically(*storage, bytes);
    if (!written) return std::unexpected(std::move(written).error().message());
    return {};
  }
};

}  // namespace

MissionProgressStore& user_folder_progress_store() {
  static UserFolderProgressStore store;
  return store;
}

std::expected<MissionProgress, std::string> load_mission_progress(MissionProgressStore& store,
                                                                  const MissionProgressFile& file) {
  auto bytes = store.read(file);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // A missing file counts as the initial progress, so the very first win compares equal to its
  // previous record and may be written.
  if (!bytes->has_value()) return MissionProgress{};
  auto decoded = decode_mission_progress(**bytes);
  if (!decoded) return std::unexpected(std::string(decoded.error().message()));
  return *decoded;
}

std::expected<MissionProgress, std::string> save_mission_progress_job(const MissionProgressSaveInput& input,
                                                                      const std::atomic<bool>& cancelled,
                                                                      MissionProgressStore& store) {
  const auto cancel = [] { return std::unexpected(std::string(kCancelledText)); };
  // The flag is polled between steps, not during them; a read or write already begun runs to its
  // end.
  if (cancelled.load()) return cancel();
  const MissionWon* won = input.outcome.won();
  if (won == nullptr) return std::unexpected(std::string(kStorageUnavailableText));
  auto stored = load_mission_progress(store, input.file);
  if (!stored) return std::unexpected(std::move(stored).error());
  // Must come before the comparison with previous: after a write whose reply was lost, the file
  // already holds next, and a retry would otherwise be told that the progress changed.
  if (*stored == won->next) {
    if (cancelled.load()) return cancel();
    return won->next;
  }
  // The whole record is compared, receipt and generation included, so another win stored meanwhile
  // is not overwritten.
  if (*stored != won->previous) return std::unexpected(std::string(kChangedText));
  if (cancelled.load()) return cancel();
  if (input.file.byte_limit < kMissionProgressBytes) return std::unexpected(std::string(kStorageLimitText));
  const auto bytes = encode_mission_progress(won->next);
  auto saved = store.save(input.file, bytes);
  if (!saved) return std::unexpected(std::move(saved).error());
  // By now the file holds the new record although the reply says cancelled; a retry ends in the
  // equality branch above.
  if (cancelled.load()) return cancel();
  return won->next;
}

void save_won_mission_progress(MissionState& state, MissionSaveSlot& slot) {
  if (!state.pending_mission_outcome) return;
  if (!state.mission_progress_file) {
    state.mission_status = std::string(kNotSavedPrefix) + std::string(kStorageUnavailableText);
    return;
  }
  // File and outcome are copied into the input, so the worker does not read the UI's state while
  // it changes.
  auto started = slot.start_progress_save({*state.mission_progress_file, *state.pending_mission_outcome});
  if (!started) {
    // The pending outcome stays in place when the slot refuses, which keeps the retry possible.
    state.mission_status = std::string(kNotSavedPrefix) + started.error();
    return;
  }
  state.save_in_flight = true;
  state.mission_status = std::string(kSavingText);
}

void apply_mission_progress_saved(MissionState& state, const MissionProgress& saved) {
  // A saved reply with no save in flight is ignored, for example one that arrives after a failure
  // or stop already cleared the flag.
  if (!state.save_in_flight) return;
  state.save_in_flight = false;
  if (!state.pending_mission_outcome) return;
  const MissionWon* won = state.pending_mission_outcome->won();
  // A saved record that is not the pending win's next one leaves both the progress and the pending
  // outcome as they were.
  if (won == nullptr || won->next != saved) return;
  // This destroys the object that won points to, so won must not be used below.
  state.pending_mission_outcome.reset();
  state.mission_progress = saved;
  state.mission_status = std::string(kSavedText);
}

void apply_mission_progress_save_failed(MissionState& state, std::string text) {
  state.save_in_flight = false;
  state.mission_status = std::move(text);
}

void apply_mission_progress_save_stopped(MissionState& state) {
  state.save_in_flight = false;
  state.mission_status = std::string(kSaveStoppedText);
}

}  // namespace zk::mission_progress
