// The desktop's two shared replay actions: saving the kept replay of the last network match as
// "<label>.zksr", and loading a typed file and proving it. Each outcome is one sentence on the
// desktop's status line. Proving a replay plays up to a million ticks, so it runs as a background job
// that the page polls once a frame, shows the progress of and can cancel; reading and decoding the
// file (at most 8 MiB) happen at once, so that a file that cannot be a replay is refused at once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/network_replay/shared_replay_proof.h"
#include "zk/replay/shared_replay.h"

namespace zk::network_replay {

inline constexpr std::string_view kSharedReplayExtension = ".zksr";
inline constexpr std::string_view kSharedReplayFolderName = "replays";
inline constexpr std::size_t kSharedReplayStemLimit = 48;
inline constexpr std::string_view kChooseGameDataText = "Choose the game data folder first.";
inline constexpr std::string_view kTypePathText = "Type the path of a shared replay file.";
inline constexpr std::string_view kNoUserDataText = "The user data folder is unavailable.";
inline constexpr std::string_view kTooLargeText = "This replay is too large to load.";
inline constexpr std::string_view kOutsideGameDataText =
    "User settings must be outside the original game-data folder";
// Why a save failed, after "Could not save the shared replay: ".
inline constexpr std::string_view kSaveDestinationRefusedText =
    "its name is taken by a link or by something other than a file";
inline constexpr std::string_view kSaveNoSlotText = "every temporary name beside it is in use";
// The background proof's own sentences.
inline constexpr std::string_view kCheckingText = "Checking the shared replay…";
inline constexpr std::string_view kStillCheckingText = "A shared replay is still being checked.";
inline constexpr std::string_view kCheckCancelledText = "Stopped checking the shared replay.";
inline constexpr std::string_view kCheckGoneText = "The shared replay check stopped unexpectedly.";

// The shared replay of the last network match with the label it is saved under.
struct KeptSharedReplay {
  replay::SharedReplay shared;
  std::string label;
};

class SharedReplayCheck;

// The desktop state the two actions read and write.
struct SharedReplayDesktop {
  SharedReplayDesktop();
  SharedReplayDesktop(SharedReplayDesktop&&) noexcept;
  SharedReplayDesktop& operator=(SharedReplayDesktop&&) noexcept;
  ~SharedReplayDesktop();

  std::optional<KeptSharedReplay> kept{};
  std::optional<std::string> replay_folder{};  // the folder setting; none: "replays" in the user data folder
  std::expected<std::string, std::string>
      user_data_folder;                             // "The user data folder is unavailable." by default
  std::optional<SharedReplayGameData> game_data{};  // none until a game-data folder is open
  std::string typed_path{};
  std::string status_line{};
  // The running proof of a loaded file, if any.
  std::unique_ptr<SharedReplayCheck> check{};
  // A cancelled proof whose worker has not ended yet.
  std::unique_ptr<SharedReplayCheck> cancelled_check{};
};

// The first 48 ASCII letters and digits of the label, or "match" when there are none.
[[nodiscard]] std::string shared_replay_file_stem(std::string_view label);
// The error's text with its first letter in upper case and a full stop added.
[[nodiscard]] std::string shared_replay_status_text(const replay::SharedReplayError& error);
// The folder when it lies outside the game-data folder, else "User settings must be outside the
// original game-data folder".
[[nodiscard]] std::expected<std::string, std::string> resolve_user_settings_path(
    const std::optional<SharedReplayGameData>& game_data, const std::string& folder);

void save_shared_replay(SharedReplayDesktop& desktop, const SharedReplaySetupSource& source);

// Reads and decodes the typed file and starts its proof; the outcome reaches the status line through
// `poll_shared_replay_load`. A refusal before the proof starts is on the status line at once.
void load_shared_replay(SharedReplayDesktop& desktop, std::shared_ptr<const SharedReplaySetupSource> source);
// Once a frame: when the proof has answered, its sentence replaces the status line and the job goes.
void poll_shared_replay_load(SharedReplayDesktop& desktop);
// Stops the proof between two ticks: the job is cancelled at once, and its worker's handle is kept
// until polling finds that the worker has ended.
void cancel_shared_replay_load(SharedReplayDesktop& desktop);
// Whether a cancelled proof's worker is still ending.
[[nodiscard]] bool shared_replay_check_finishing(const SharedReplayDesktop& desktop);

struct SharedReplayCheckProgress {
  std::uint64_t tick = 0;
  std::uint64_t total = 0;
};
[[nodiscard]] std::optional<SharedReplayCheckProgress> shared_replay_load_progress(
    const SharedReplayDesktop& desktop);

// The proof's sentence: success with the tick and command counts, or the failure's status text.
[[nodiscard]] std::string reproduction_status_text(const ReproductionOutcome& outcome);

}  // namespace zk::network_replay
