// The rebuild of a session's match from a complete recovery record, on one worker thread named
// "zk-net-recovery": a fresh match from the session's rebuild source, then every tick of the record
// re-applied on it. The window goes on meanwhile; the receive pump asks the job for its answer once
// per call and keeps the old core until a rebuilt one is answered. The worker holds only its own
// copies and a share of the rebuild source, so the session may be dropped while it runs: dropping
// the job cancels it between two ticks and waits for the worker, bounded by the worker group's
// bound, since a source's preparation may read the program's own tables, which must not go first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/net/integrity.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/platform/thread.h"

namespace zk::network_session {

class SessionRebuildSource;

inline constexpr std::string_view kRecoveryWorkerName = "zk-net-recovery";
inline constexpr std::string_view kNoRebuildSourceText = "The match cannot be rebuilt: the session keeps no Setup.";
inline constexpr std::string_view kRecoveryCancelledText = "The rebuild of the match was cancelled.";

class RecoveryJob {
 public:
  RecoveryJob() = default;  // no job
  RecoveryJob(RecoveryJob&& other) noexcept = default;
  // A job assigned over another cancels it and hands its worker to the moved-from job, whose end
  // waits for it.
  RecoveryJob& operator=(RecoveryJob&& other) noexcept;
  RecoveryJob(const RecoveryJob&) = delete;
  RecoveryJob& operator=(const RecoveryJob&) = delete;
  ~RecoveryJob();

  // Starts the worker; the error is the system's sentence when no thread can be started.
  [[nodiscard]] static std::expected<RecoveryJob, std::string> start(
      std::shared_ptr<const SessionRebuildSource> source, net::SessionConfig config, net::PeerId own,
      net::RecoveryRecord record);

  // Whether a job was started and its answer not yet taken.
  [[nodiscard]] bool active() const noexcept { return shared_ != nullptr; }
  // The ticks re-applied so far.
  [[nodiscard]] std::uint64_t progress() const noexcept;
  // The rebuilt core or the failure once the worker finished, which leaves no job; nothing while it
  // runs or when there is no job.
  [[nodiscard]] std::optional<std::expected<LockstepCore, LockstepError>> take_answer();
  // Waits for the worker to finish, at most `bound`; whether it has.
  [[nodiscard]] bool wait(std::chrono::milliseconds bound) const;
  // Asks the worker to stop between two ticks; its answer is then the cancellation.
  void cancel() noexcept;

  struct Shared;

 private:
  RecoveryJob(std::shared_ptr<Shared> shared, platform::WorkerGroup workers) noexcept
      : shared_(std::move(shared)), workers_(std::move(workers)) {}
  std::shared_ptr<Shared> shared_;
  // The worker, waited for when the job goes; it stays after the answer is taken, as the worker
  // may still be letting go of what it held.
  platform::WorkerGroup workers_;
};

}  // namespace zk::network_session
