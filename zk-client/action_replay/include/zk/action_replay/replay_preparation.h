// Playback preparation: an action replay cannot be shown the moment it is asked for. A runtime of the
// live kind is built at the match's first tick on a worker thread ("zk-replay-prepare", 8 MiB of
// stack) and played forward to the first tick that is shown in real time; the worker then sends it,
// or a failure text, as its one message. A clip with its replay anchor is played from the anchor:
// the commands the anchor accepted before its tick are played unchecked, the anchor's runtime and
// presentation state is taken at its tick, and only the clip's own inputs are played under
// verification. Any other replay is played from its first tick under verification, every recorded
// snapshot checked on the way. The frame never waits for the worker: the owner polls the receiver
// once a frame, reads the shared progress counter for the progress bar, and stops the worker through
// the shared cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/action_replay/presentation_handoff.h"
#include "zk/replay/replay_file.h"

namespace zk::runtime {
class LocalMatchRuntime;
struct ReplayAnchor;
}  // namespace zk::runtime
namespace zk::replay {
class ReplayVerification;
}

namespace zk::action_replay {

inline constexpr std::string_view kPreparationThreadName = "zk-replay-prepare";
inline constexpr std::size_t kPreparationStackBytes = std::size_t{8} << 20;
inline constexpr std::string_view kPreparationGoneText = "Replay preparation stopped unexpectedly.";
inline constexpr std::string_view kPreparationCancelledText = "Replay preparation cancelled.";

// The replay handed to preparation and then held as the open replay.
struct PreparedReplay {
  std::shared_ptr<const replay::Replay> replay{};
  // The encoded bytes, when the replay came from a file.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes{};
  std::uint64_t start_tick = 0;
  std::uint64_t end_tick = 0;
  // The action clip the replay stands for, when it came from the live match: the clip's own replay
  // (the inputs from the anchor's tick on and the snapshot of the action's end) and the anchor taken
  // at the action's start.
  std::shared_ptr<const replay::Replay> clip{};
  std::shared_ptr<const runtime::ReplayAnchor> anchor{};
};

// Whether the replay is prepared from its clip's anchor: the clip has its end snapshot, and the
// anchor lies at or before the first played tick and kept its whole accepted history (a history cut
// at its retention limit cannot stand for the ticks before the anchor).
[[nodiscard]] bool anchor_start_available(const PreparedReplay& prepared) noexcept;

// A runtime of the live kind with everything it runs on (its tick services and the stand-ins of the
// services above it).
class ReplayRuntimeHost {
 public:
  ReplayRuntimeHost() = default;
  ReplayRuntimeHost(const ReplayRuntimeHost&) = delete;
  ReplayRuntimeHost& operator=(const ReplayRuntimeHost&) = delete;
  virtual ~ReplayRuntimeHost() = default;

  [[nodiscard]] virtual runtime::LocalMatchRuntime& runtime() noexcept = 0;
};

// The live presentation's atlas cache without its texture handles, taken on the UI thread when a
// preparation starts and carried to the worker, whose source may build the replay runtime's
// presentation from it instead of decoding every sprite again. Its contents belong to the layer that
// made it (the one that knows the live presentation and builds the source); the preparation only
// carries it and never changes it.
class RetainedPresentationAtlas {
 public:
  RetainedPresentationAtlas() = default;
  RetainedPresentationAtlas(const RetainedPresentationAtlas&) = delete;
  RetainedPresentationAtlas& operator=(const RetainedPresentationAtlas&) = delete;
  virtual ~RetainedPresentationAtlas() = default;
};

// The immutable initial replay preparation of a match: builds runtimes that stand at the match's
// first tick. It is called on the preparation worker while the live match runs on the UI thread, so
// it must only read what it was given when the match was built, and the atlas copy it is handed
// (none when the owner has no live atlas to copy).
class ReplayRuntimeSource {
 public:
  ReplayRuntimeSource() = default;
  ReplayRuntimeSource(const ReplayRuntimeSource&) = delete;
  ReplayRuntimeSource& operator=(const ReplayRuntimeSource&) = delete;
  virtual ~ReplayRuntimeSource() = default;

  [[nodiscard]] virtual std::expected<std::unique_ptr<ReplayRuntimeHost>, std::string> build_replay_runtime(
      const RetainedPresentationAtlas* atlas) const = 0;
};

// A prepared replay runtime: the runtime, its verified playback, and its own copy of the handoff.
struct ReplayRuntime {
  std::unique_ptr<ReplayRuntimeHost> host;
  // Declared after the host: it is destroyed first, while the runtime it steps still exists.
  std::unique_ptr<replay::ReplayVerification> verification;
  PresentationHandoff handoff{};

  ReplayRuntime();
  ReplayRuntime(ReplayRuntime&&) noexcept;
  ReplayRuntime& operator=(ReplayRuntime&&) noexcept;
  ~ReplayRuntime();

  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept { return host->runtime(); }
  [[nodiscard]] const runtime::LocalMatchRuntime& runtime() const noexcept { return host->runtime(); }
  [[nodiscard]] std::uint64_t tick() const noexcept;
};

// Plays a replay on a fresh runtime up to `stop_tick` (or its final snapshot, whichever comes first)
// under verification, every recorded snapshot compared on the way; `progress` follows the tick
// reached and `cancel` stops it between ticks. Answers the runtime, or the text of the first
// difference or failure; nothing when cancelled. The source builds the runtime with `atlas`.
[[nodiscard]] std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>>
prepare_replay_runtime(const ReplayRuntimeSource& source, const replay::Replay& replay,
                       std::uint64_t stop_tick, std::atomic<std::uint64_t>* progress,
                       const std::atomic<bool>* cancel, const RetainedPresentationAtlas* atlas = nullptr);

// Plays a clip from its anchor on a fresh runtime: the anchor's accepted commands of the ticks before
// the anchor are played with nothing recorded or checked, then those it accepted at its own tick (the
// first of the clip's inputs, which must be the same commands); the runtime must then stand where the
// anchor stood (its tick, epoch, next receipt and accepted count), else "Replay anchor has no matching
// accepted prefix."; it takes the anchor's runtime and presentation state and plays the clip's other
// inputs under verification up to `stop_tick`, the clip's end snapshot compared when it is reached.
// Answers as prepare_replay_runtime does.
[[nodiscard]] std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>>
prepare_replay_runtime_from_anchor(const ReplayRuntimeSource& source, const runtime::ReplayAnchor& anchor,
                                   const replay::Replay& clip, std::uint64_t stop_tick,
                                   std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel,
                                   const RetainedPresentationAtlas* atlas = nullptr);

// The worker's whole answer for `prepared`: "Replay preparation cancelled." when `cancel` is already
// set as it begins (nothing is built then) or is found set before a step; otherwise the runtime
// prepared from the clip's anchor when anchor_start_available, else from the match's first tick, or
// the text of the first failure. The source builds the runtime with `atlas`.
[[nodiscard]] std::expected<std::unique_ptr<ReplayRuntime>, std::string> run_replay_preparation_worker(
    const ReplayRuntimeSource& source, const PreparedReplay& prepared, const RetainedPresentationAtlas* atlas,
    std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel);

// What the owner keeps of one preparation worker: the receiving end of its one-message channel, its
// progress (the engine tick its replay runtime has reached), the cancel flag the owner sets and the
// finished flag the worker sets on every way out.
class ReplayPreparationHandle {
 public:
  struct Channel;

  explicit ReplayPreparationHandle(std::shared_ptr<Channel> channel) noexcept
      : channel_(std::move(channel)) {}
  ReplayPreparationHandle(ReplayPreparationHandle&&) noexcept = default;
  // The handle assigned over is dropped, which tells its worker to stop.
  ReplayPreparationHandle& operator=(ReplayPreparationHandle&& other) noexcept;
  ReplayPreparationHandle(const ReplayPreparationHandle&) = delete;
  ReplayPreparationHandle& operator=(const ReplayPreparationHandle&) = delete;
  // Dropping the handle tells the worker to stop; a worker still at work when the program ends is
  // waited for.
  ~ReplayPreparationHandle();

  // Nothing while the worker is still at work; the prepared runtime or a failure text once it has
  // answered ("Replay preparation stopped unexpectedly." when it ended without an answer).
  [[nodiscard]] std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> try_receive();
  // The tick the worker has reached.
  [[nodiscard]] std::uint64_t progress() const noexcept;
  void cancel() noexcept;
  // Whether the worker thread has ended.
  [[nodiscard]] bool finished() const noexcept;

 private:
  std::shared_ptr<Channel> channel_;
};

// Starts the worker thread for `prepared` (from its clip's anchor when anchor_start_available), which
// keeps the atlas copy until it ends; the failure is "Could not prepare replay in the background:
// {error}".
[[nodiscard]] std::expected<ReplayPreparationHandle, std::string> start_preparation_worker(
    std::shared_ptr<const ReplayRuntimeSource> source, PreparedReplay prepared,
    std::shared_ptr<const RetainedPresentationAtlas> atlas = nullptr);

}  // namespace zk::action_replay
