// The replay file check with its sentences, and verified playback on a prepared runtime.
#include "zk/replay/replay_verification.h"

#include <fmt/core.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "replay_bytes.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/configuration_projection.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/snapshot_writer.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::replay {
namespace {

// Where a match's seed came from, as the configuration record keeps it.
constexpr std::uint8_t kSeedTyped = 0;
constexpr std::uint8_t kSeedDrawn = 2;

// Swaps the replay prefix for the runtime's incompatibility prefix and keeps the rest of the
// sentence. The error text must start with the replay prefix, since the cut goes by length alone.
std::string ostrel_text(const ReplayError& error) {
  return fmt::format("{}{}", runtime::kReplayIncompatiblePrefix,
                     error.text().substr(kReplayErrorPrefix.size()));
}

// Verification ends at the last snapshot, so a command after it would never be played. With the
// last snapshot at tick 600, a command at 600 passes, because it is applied before that tick's
// step, and one at 601 is rejected. Looking only at the back of each list relies on ascending
// ticks.
std::expected<void, std::string> check_replay_range(const Replay& replay) {
  if (replay.snapshots.empty()) return std::unexpected(std::string(kNoFinalSnapshotMessage));
  const std::uint64_t final_tick = replay.snapshots.back().tick;
  if (final_tick > kReplayTickRange ||
      (!replay.commands.empty() && replay.commands.back().tick > final_tick)) {
    return std::unexpected(std::string(kReplayRangeMessage));
  }
  return {};
}

}  // namespace

// The runtime's recorder during verified playback: it records nothing and, at the tick of the
// snapshot under the cursor, projects the live state at the same point of the step at which the
// recording projected it, digests it and compares it with the recorded bytes. The outcome waits
// for the verification to collect it after the step.
class ReplaySnapshotCheck final : public runtime::ReplayRecorder {
 public:
  // Result of one comparison that could be carried out: the digest is that of the live state, and
  // an empty difference means the bytes matched.
  struct Outcome {
    std::uint64_t tick = 0;
    Sha256Digest digest{};
    std::optional<DivergenceReport> difference{};
  };

  // Both references point into the owning verification, which must outlive the check. The check
  // only reads the cursor; advance_replay_verification moves it after the step.
  ReplaySnapshotCheck(const Replay& replay, const std::size_t& cursor) : replay_(replay), cursor_(cursor) {}

  void record_command(const runtime::AcceptedCommand&) override {}
  // Every tick is looked at; only those with a recorded snapshot are projected.
  [[nodiscard]] std::uint64_t check_interval() const override { return 1; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const runtime::MatchRuntimeState& state) override {
    const std::uint64_t tick = runtime::engine_next_tick(*state.engine);
    if (cursor_ >= replay_.snapshots.size() || replay_.snapshots[cursor_].tick != tick) {
      return std::vector<std::uint8_t>{};
    }
    // A failed comparison is stored as well, so its text reaches the verification through
    // take_outcome instead of through the runtime.
    outcome_ = compare(state, replay_.snapshots[cursor_]);
    return std::vector<std::uint8_t>{};
  }
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(std::uint64_t,
                                                                     std::vector<std::uint8_t>) override {
    return {};
  }

  // The outer optional is empty when no snapshot was compared; the inner error means that a
  // comparison was tried and failed. Taking the outcome clears it, so it cannot be mistaken for
  // that of a later step.
  [[nodiscard]] std::optional<std::expected<Outcome, std::string>> take_outcome() {
    return std::exchange(outcome_, std::nullopt);
  }

 private:
  std::expected<Outcome, std::string> compare(const runtime::MatchRuntimeState& state,
                                              const ReplaySnapshot& recorded) {
    // The compact projection has the named one's bytes; the field names are only projected when
    // they are needed to report a difference.
    std::expected<SnapshotWriter, std::string> projected = replay::project_runtime_state(state, &cache_);
    if (!projected) return std::unexpected(std::move(projected).error());
    // The live snapshot borrows the recorded tick, so the two can differ only in their bytes.
    ReplaySnapshot live{recorded.tick, std::move(projected->buffer)};
    Outcome out{recorded.tick, {}, std::nullopt};
    // Digested before the comparison, so that a diverged outcome carries the live state's digest
    // too.
    std::expected<Sha256Digest, ReplayError> digest =
        canonical_projection_digest(replay_.header, live, kReplayCeilings);
    if (!digest) return std::unexpected(ostrel_text(digest.error()));
    out.digest = *digest;
    std::expected<std::optional<SnapshotDivergence>, ReplayError> compared =
        compare_snapshots(std::span(&recorded, 1), std::span(&live, 1), kReplayCeilings);
    if (!compared) return std::unexpected(ostrel_text(compared.error()));
    if (!*compared) return out;
    DivergenceReport report;
    report.comparison = **compared;
    report.offset = report.comparison.offset;
    // Without an offset there is no field to look up. If the second projection or the lookup
    // fails, the report goes out with its offset but no path.
    if (report.offset) {
      if (std::expected<SnapshotWriter, std::string> named = replay::project_runtime_state(state, nullptr);
          named) {
        if (std::optional<std::string_view> field = field_at_offset(named->trace, *report.offset))
          report.path = std::string(*field);
      }
    }
    out.difference = std::move(report);
    return out;
  }

  const Replay& replay_;
  const std::size_t& cursor_;
  ReplayCache cache_{};
  std::optional<std::expected<Outcome, std::string>> outcome_{};
};

// Compares the raw header bytes with the expected identity and lists what differs. The reads take
// the profile at 12, the seed at 20, the two digests at 24 and 56 and the schema at 88 to 91, so
// kMismatchHeaderBytes has to be at least 92 for the length check to cover them.
std::string replay_mismatch_message(std::span<const std::uint8_t> bytes, const ReplayIdentity& expected) {
  if (bytes.size() < kMismatchHeaderBytes) return std::string(kGenericMismatchMessage);
  std::vector<std::string> parts;
  const auto schema = static_cast<std::uint32_t>(detail::load_le(bytes, 88, 4));
  if (schema != expected.schema_version)
    parts.push_back(fmt::format("snapshot version (file v{}, current v{})", schema, expected.schema_version));
  if (detail::load_le(bytes, 12, 8) != expected.profile) parts.emplace_back("engine profile");
  const auto seed = static_cast<std::uint32_t>(detail::load_le(bytes, 20, 4));
  if (seed != expected.seed) parts.push_back(fmt::format("seed (file {}, current {})", seed, expected.seed));
  if (!std::equal(expected.configuration_digest.begin(), expected.configuration_digest.end(),
                  bytes.begin() + 24))
    parts.emplace_back("match configuration");
  if (!std::equal(expected.resources_digest.begin(), expected.resources_digest.end(), bytes.begin() + 56))
    parts.emplace_back("game assets/resources");
  // Reached when the fields compared here agree, so there is nothing specific to list.
  if (parts.empty()) return std::string(kGenericMismatchMessage);
  std::string joined;
  // A differing profile together with seed 7 in the file and 9 in the match gives "engine profile,
  // seed (file 7, current 9)".
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return fmt::format("Incompatible replay: mismatch in {}.", joined);
}

// Tells what to change in the match setup so that the file loads. An empty result means either
// that no setup would help or that seed and configuration already agree.
std::optional<std::string> replay_setup_needed(std::span<const std::uint8_t> bytes,
                                               const engine::MatchEngine& live,
                                               const ReplayIdentity& identity) {
  // Another version, engine or game data is not a matter of the setup.
  if (bytes.size() < kMismatchHeaderBytes ||
      static_cast<std::uint32_t>(detail::load_le(bytes, 88, 4)) != identity.schema_version ||
      detail::load_le(bytes, 12, 8) != identity.profile ||
      !std::equal(identity.resources_digest.begin(), identity.resources_digest.end(), bytes.begin() + 56))
    return std::nullopt;
  const auto seed = static_cast<std::uint32_t>(detail::load_le(bytes, 20, 4));
  const std::span<const std::uint8_t> file_configuration = bytes.subspan(24, 32);
  // The seed is settled first: while it differs, the configuration digests are not compared.
  if (seed != identity.seed)
    return fmt::format("It loads in a match set up as the recorded one with seed {}.", seed);
  if (std::ranges::equal(file_configuration, identity.configuration_digest)) return std::nullopt;
  // The same seed and setup from the other origin: only the seed's origin differs.
  const std::uint8_t other = live.seed_provenance == kSeedTyped ? kSeedDrawn : kSeedTyped;
  SnapshotWriter configuration;
  // Only the bytes are hashed below, so the field names are left out.
  configuration.named = false;
  project_configuration_buffer(configuration, live, other);
  // Equal digests here prove that the origin is the sole difference, because the projection used
  // the live match's own settings with just that value swapped.
  if (std::ranges::equal(file_configuration, base::sha256(configuration.buffer))) {
    if (other == kSeedTyped)
      return fmt::format("Its match was started with seed {} typed in the setup: type that seed to load it.",
                         seed);
    return fmt::format(
        "Its match drew seed {} itself, which a typed seed does not prepare again: it loads only in the "
        "match it "
        "was recorded in.",
        seed);
  }
  // Neither origin reproduces the file's digest, so something else in the setup differs.
  return std::string(kReplaySameSetupText);
}

// Turns a read error into the sentence shown for it. The bytes and the expected identity serve
// only the header mismatch, where the file is read again to name the differing parts; the other
// sentences come from the error alone.
std::string replay_file_error_message(const ReplayError& error, std::span<const std::uint8_t> bytes,
                                      const ReplayIdentity& expected) {
  switch (error.kind) {
    case ReplayErrorKind::kMagic:
      return "Invalid replay file: missing ZKREPLAY header.";
    case ReplayErrorKind::kVersion:
      return fmt::format("Incompatible replay format version {} (expected {}).", error.first,
                         kReplayFormatVersion);
    case ReplayErrorKind::kTickRate:
      return fmt::format("Incompatible replay tick rate {} Hz (expected {} Hz).", error.first,
                         kReplayTickRate);
    case ReplayErrorKind::kIncompatibleHeader:
      return replay_mismatch_message(bytes, expected);
    case ReplayErrorKind::kTruncated:
      return "Malformed replay file: data is truncated.";
    case ReplayErrorKind::kLimit:
      return fmt::format("Replay exceeds supported limit ({} > {}).", error.first, error.second);
    case ReplayErrorKind::kTrailingData:
      return "Malformed replay file: unexpected trailing bytes.";
    default:
      return fmt::format("Malformed replay file: {}.", error.text().substr(kReplayErrorPrefix.size()));
  }
}

// Reads the file against the identity first, then checks the range, so an accepted replay has at
// least one snapshot, as ReplayVerification's constructor requires.
std::expected<Replay, std::string> check_replay_file(std::span<const std::uint8_t> bytes,
                                                     const ReplayIdentity& identity) {
  std::expected<Replay, ReplayError> replay = read_replay(bytes, identity, kReplayCeilings);
  if (!replay) return std::unexpected(replay_file_error_message(replay.error(), bytes, identity));
  if (std::expected<void, std::string> range = check_replay_range(*replay); !range)
    return std::unexpected(range.error());
  return std::move(*replay);
}

// The replay must have a snapshot, since back() on an empty list is undefined;
// begin_replay_verification makes sure of it. The check is built in the body, when replay_ and
// snapshot_cursor_ are in place to be referred to.
ReplayVerification::ReplayVerification(runtime::LocalMatchRuntime& runtime, Replay replay)
    : runtime_(&runtime), replay_(std::move(replay)) {
  check_ = std::make_unique<ReplaySnapshotCheck>(replay_, snapshot_cursor_);
  final_tick_ = replay_.snapshots.back().tick;
}

ReplayVerification::ReplayVerification(ReplayVerification&& other) noexcept
    : runtime_(other.runtime_),
      replay_(std::move(other.replay_)),
      state_(other.state_),
      input_cursor_(other.input_cursor_),
      snapshot_cursor_(other.snapshot_cursor_),
      verified_count_(other.verified_count_),
      final_tick_(other.final_tick_),
      divergence_tick_(other.divergence_tick_),
      verified_ordinal_(other.verified_ordinal_),
      last_digest_(other.last_digest_),
      divergence_(std::move(other.divergence_)) {
  // The check reads the replay and the cursor of the verification it belongs to, so a moved
  // verification gets a check of its own.
  check_ = std::make_unique<ReplaySnapshotCheck>(replay_, snapshot_cursor_);
  runtime::MatchRuntimeState& state = runtime_->state();
  // The runtime is pointed to the new check only if the old one was installed, so a recorder set
  // by someone else stays.
  if (state.services.recorder == other.check_.get()) state.services.recorder = check_.get();
  // Without a check, the destructor of the moved-from object leaves the runtime's recorder alone.
  other.check_.reset();
}

// Takes the check out of the runtime before it is freed, but only if it is still the one
// installed. The slot is left empty; the recorder from before verification is not put back.
ReplayVerification::~ReplayVerification() {
  if (check_ && runtime_->state().services.recorder == check_.get())
    runtime_->state().services.recorder = nullptr;
}

std::expected<ReplayVerification, std::string> begin_replay_verification(runtime::LocalMatchRuntime& runtime,
                                                                         Replay replay) {
  // All checks come before the first change to the runtime state, so a rejected replay leaves the
  // recorder and the playback flag as they were.
  if (std::expected<void, ReplayError> valid = validate_replay(replay, kReplayCeilings); !valid)
    return std::unexpected(ostrel_text(valid.error()));
  if (std::expected<void, std::string> range = check_replay_range(replay); !range)
    return std::unexpected(range.error());
  runtime::MatchRuntimeState& state = runtime.state();
  std::expected<ReplayIdentity, std::string> identity = project_configuration_fields(*state.engine);
  if (!identity) return std::unexpected(std::move(identity).error());
  // The replay's whole header must equal the identity projected from the live engine.
  if (!(*identity == replay.header)) return std::unexpected(std::string(kIdentityIncompatibleMessage));
  // Replay mode: the live recording goes, the verification's check takes its place, and the runtime
  // knows that it plays a recording back.
  ReplayVerification verification(runtime, std::move(replay));
  // This points to the local object's check. If returning moves the verification, the move
  // constructor points the runtime to the new check.
  state.services.recorder = verification.check_.get();
  state.pacing.recorded_playback = true;
  // A failure left from earlier would otherwise be reported as this verification's own when a due
  // snapshot brings no outcome.
  state.replay_check_failure.reset();
  return verification;
}

// Runs at most one match step per call, so a caller repeats it to reach a target. Errors leave
// state_ at running; only a compared snapshot changes it, to diverged or completed.
std::expected<void, std::string> advance_replay_verification(ReplayVerification& v,
                                                             std::uint64_t target_tick) {
  // Targets past the last snapshot are cut to its tick, as nothing beyond it can be verified.
  const std::uint64_t target = std::min(target_tick, v.final_tick_);
  if (v.state_ != VerificationState::kRunning) return {};
  runtime::MatchRuntimeState& state = v.runtime_->state();
  const std::uint64_t tick = runtime::engine_next_tick(*state.engine);
  const std::vector<ReplayCommand>& inputs = v.replay_.commands;
  while (v.input_cursor_ < inputs.size() && inputs[v.input_cursor_].tick <= tick) {
    const ReplayCommand& input = inputs[v.input_cursor_];
    // The engine has already passed this input's tick, so it can no longer be applied in the right
    // step.
    if (input.tick < tick) return std::unexpected(std::string(kMissedInputMessage));
    if (std::expected<void, base::TextError> applied = apply_recorded_input(*v.runtime_, input); !applied)
      return std::unexpected(applied.error().message());
    ++v.input_cursor_;
  }
  // Worked out before the step, because the step moves the engine on and tick would no longer be
  // its next one.
  const bool snapshot_due =
      v.snapshot_cursor_ < v.replay_.snapshots.size() && v.replay_.snapshots[v.snapshot_cursor_].tick == tick;
  // A snapshot due at the target still gets its step. With the final snapshot at tick 600 and the
  // engine's next tick at 600, returning here would leave that snapshot uncompared and the
  // verification running for good.
  if (!snapshot_due && tick >= target) return {};
  // The comparison happens inside the step, where the recording took its snapshot: after the
  // step's input translation and before the engine tick.
  if (std::expected<void, base::TextError> stepped = runtime::run_match_step(state); !stepped)
    return std::unexpected(stepped.error().message());
  std::optional<std::expected<ReplaySnapshotCheck::Outcome, std::string>> outcome = v.check_->take_outcome();
  if (snapshot_due) {
    // The step succeeded but the check compared nothing; the runtime's recorded failure explains
    // it if there is one.
    if (!outcome)
      return std::unexpected(state.replay_check_failure.value_or(std::string(kMissedInputMessage)));
    if (!*outcome) return std::unexpected(std::move(*outcome).error());
    // Moved only after the step, since the check reads this cursor during it to find the snapshot
    // to compare.
    ++v.snapshot_cursor_;
    ++v.verified_count_;
    // A difference ends verification at once, and on the final tick it takes precedence over
    // completion. A match on an earlier tick only moves the counters.
    if ((*outcome)->difference || tick == v.final_tick_) {
      v.state_ = (*outcome)->difference ? VerificationState::kDiverged : VerificationState::kCompleted;
      v.divergence_ = std::move((*outcome)->difference);
      v.divergence_tick_ = tick;
      // The count already includes this snapshot, so the ordinal starts at 1: a difference in the
      // third snapshot gives 3.
      v.verified_ordinal_ = v.verified_count_;
      v.last_digest_ = (*outcome)->digest;
      return {};
    }
  }
  // A step that leaves the engine on the same tick is an error; otherwise a caller looping towards
  // its target would never get there.
  if (runtime::engine_next_tick(*state.engine) == tick)
    return std::unexpected(std::string(kReplayCannotAdvanceText));
  return {};
}

}  // namespace zk::replay
