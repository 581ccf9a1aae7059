// The save of a won mission's progress: started on the background job slot, it writes the new
// record only while the stored file still holds the record the win was computed from, through the
// user records' writer (a temporary sibling renamed over the old file). The reply is applied on the
// UI thread; the pending outcome survives every failure, so that the save can be retried.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/mission_progress/mission_settlement.h"

namespace zk::mission_progress {

inline constexpr std::string_view kNotSavedPrefix = "Mission won. Progress was not saved: ";
inline constexpr std::string_view kStorageUnavailableText = "Mission progress storage is unavailable.";
inline constexpr std::string_view kSavingText = "Saving completed mission progress\u2026";
inline constexpr std::string_view kSavedText = "Mission progress saved.";
inline constexpr std::string_view kChangedText =
    "Mission progress changed since this result; reload before saving.";
inline constexpr std::string_view kCancelledText = "Loading cancelled. Previous resources retained.";
inline constexpr std::string_view kStorageLimitText = "User content exceeds its storage limit.";
inline constexpr std::string_view kSaveStoppedText =
    "Progress save stopped. Retry saving or reload to confirm saved progress.";

// What the save job takes by value.
struct MissionProgressSaveInput {
  MissionProgressFile file;
  MissionOutcome outcome;  // Won
};

// The user content store as the save uses it.
class MissionProgressStore {
 public:
  MissionProgressStore() = default;
  MissionProgressStore(const MissionProgressStore&) = delete;
  MissionProgressStore& operator=(const MissionProgressStore&) = delete;
  virtual ~MissionProgressStore() = default;
  // The file's bytes within its limit, nothing when it does not exist, or the failure's sentence.
  [[nodiscard]] virtual std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read(
      const MissionProgressFile& file) = 0;
  // Replaces the file as a whole or leaves it as it was.
  [[nodiscard]] virtual std::expected<void, std::string> save(const MissionProgressFile& file,
                                                              std::span<const std::uint8_t> bytes) = 0;
};

// The store over the user's folder: the records' reader and atomic writer.
[[nodiscard]] MissionProgressStore& user_folder_progress_store();

// The stored progress: the initial progress when there is no file, or the read's or the decoder's
// sentence.
[[nodiscard]] std::expected<MissionProgress, std::string> load_mission_progress(
    MissionProgressStore& store, const MissionProgressFile& file);

// The worker body: the record that is on disk when it ends, or the sentence that ended it.
[[nodiscard]] std::expected<MissionProgress, std::string> save_mission_progress_job(
    const MissionProgressSaveInput& input, const std::atomic<bool>& cancelled, MissionProgressStore& store);

// The single background job slot as the save asks for it.
class MissionSaveSlot {
 public:
  MissionSaveSlot() = default;
  MissionSaveSlot(const MissionSaveSlot&) = delete;
  MissionSaveSlot& operator=(const MissionSaveSlot&) = delete;
  virtual ~MissionSaveSlot() = default;
  // Starts the job on the input, or the slot's refusal.
  [[nodiscard]] virtual std::expected<void, std::string> start_progress_save(
      MissionProgressSaveInput input) = 0;
};

// Starts the save of the pending outcome; also the retry of a failed save.
void save_won_mission_progress(MissionState& state, MissionSaveSlot& slot);

// The job's replies on the UI thread: the saved record, a failure's sentence, or no reply at all.
void apply_mission_progress_saved(MissionState& state, const MissionProgress& saved);
void apply_mission_progress_save_failed(MissionState& state, std::string text);
void apply_mission_progress_save_stopped(MissionState& state);

}  // namespace zk::mission_progress
