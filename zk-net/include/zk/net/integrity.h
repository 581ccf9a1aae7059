// The records with which participants prove to each other that they hold the same session and the
// same match state, and the two that carry state between machines: the byte-exact asset identity and
// integrity and chained digests; the recovery record ("ZKRS") that hands a participant the host's
// whole lockstep history with its checkpoints, cut into parts that fit session frames and put back
// together by a recovery assembly; and the divergence capture ("ZKDC") the host writes when a
// participant's digests stop matching its own.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "zk/net/session_state.h"

namespace zk::net {

inline constexpr std::array<std::uint8_t, 4> kRecoveryRecordMagic = {'Z', 'K', 'R', 'S'};
inline constexpr std::array<std::uint8_t, 4> kDivergenceCaptureMagic = {'Z', 'K', 'D', 'C'};
inline constexpr std::size_t kMaxRecoveryRecordBytes = 4'194'304;
inline constexpr std::size_t kMaxRecoveryParts = 274;
inline constexpr std::size_t kMaxHistoryEntries = 65'536;
inline constexpr std::size_t kMaxRecordPending = 72;
inline constexpr std::size_t kMaxCheckpoints = 1'440;
inline constexpr std::size_t kMaxRecordDisconnected = 8;
// The longest session a recovery record describes: 1,440 checkpoints, one per 250 ticks.
inline constexpr std::uint64_t kMaxRecordTick = 360'000;
inline constexpr std::uint64_t kCheckpointInterval = 250;
inline constexpr std::size_t kMaxCaptureTickRecords = 16;
// Room reserved for history entries before they are read, whatever the count says.
inline constexpr std::size_t kHistoryReservation = 4'096;

struct Checkpoint {
  std::uint64_t tick = 0;
  DigestRecord snapshot_digest{};
  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

// Whether a tick closes a checkpoint interval: 249, 499, 749 and so on.
[[nodiscard]] constexpr bool is_checkpoint_tick(std::uint64_t tick) noexcept {
  return tick % kCheckpointInterval == kCheckpointInterval - 1;
}

struct RecoveryRecord {
  std::vector<PeerId> disconnected;
  std::vector<Entry> history;  // applied entries that carried actions, from tick 0
  std::vector<Entry> pending;  // announced and not yet applied
  std::vector<Checkpoint> checkpoints;
  SessionRef session;
  DigestRecord configuration_digest{};
  std::uint64_t tick = 0;
  std::uint64_t last_control_sequence = 0;
  DigestRecord snapshot_digest{};
  DigestRecord chained_digest{};
  bool paused = false;
  friend bool operator==(const RecoveryRecord&, const RecoveryRecord&) = default;
};

// The assembly of one recovery record from its parts on the receiving side.
struct RecoveryAssembly {
  bool in_progress = false;
  RecoveryPart header;  // the header of the record being assembled; its bytes stay empty
  std::map<std::uint32_t, std::vector<std::uint8_t>> parts;
  std::uint64_t received = 0;
};

// One applied tick as the client session keeps it.
struct TickRecord {
  std::vector<Entry> applied;
  std::uint64_t tick = 0;
  DigestRecord chained_digest{};
  DigestRecord snapshot_digest{};
  std::array<std::uint32_t, 3> random_words{};  // the engine's three words, last word first
  friend bool operator==(const TickRecord&, const TickRecord&) = default;
};

struct DivergenceCapture {
  SessionRef session;
  DigestRecord configuration_digest{};
  RulesIdentity rules;
  PeerId writer{};
  PeerId participant{};
  std::uint64_t tick = 0;
  DigestRecord writer_digest{};
  DigestRecord participant_digest{};
  std::optional<std::uint64_t> last_match;
  std::vector<TickRecord> tick_records;  // at most 16, oldest first
  friend bool operator==(const DivergenceCapture&, const DivergenceCapture&) = default;
};

// `asset id`, the byte count and the SHA-256 of the bytes.
[[nodiscard]] AssetIdentity asset_identity(std::uint16_t id, std::span<const std::uint8_t> bytes);

// The bytes the integrity digest hashes: the configuration digest, the tick, the control sequence,
// the paused flag, the phase, the disconnected participants and the announced entries not yet
// applied, each as its complete Entry frame.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SessionError> integrity_digest_input(
    const SessionState& state);
[[nodiscard]] std::expected<DigestRecord, SessionError> integrity_digest(const SessionState& state);
// SHA-256 of the integrity digest followed by the snapshot digest.
[[nodiscard]] std::expected<DigestRecord, SessionError> chained_digest(const SessionState& state,
                                                                       const DigestRecord& snapshot_digest);
[[nodiscard]] DigestRecord chain_digests(const DigestRecord& integrity, const DigestRecord& snapshot_digest);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, SessionError> encode_recovery_record(
    const RecoveryRecord& record);
[[nodiscard]] std::expected<RecoveryRecord, SessionError> decode_recovery_record(
    std::span<const std::uint8_t> bytes);
// Whether a record fits the session the state belongs to.
[[nodiscard]] std::expected<void, SessionError> check_recovery_record(const RecoveryRecord& record,
                                                                      const SessionState& state);
[[nodiscard]] std::expected<std::vector<RecoveryPart>, SessionError> split_recovery_record(
    const RecoveryRecord& record);
// The record once its last part is in, nothing while parts are missing, or the refusal.
[[nodiscard]] std::expected<std::optional<RecoveryRecord>, SessionError> accept_recovery_part(
    RecoveryAssembly& assembly, const SessionState& state, PeerId sender, const RecoveryPart& part);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, SessionError> encode_divergence_capture(
    const DivergenceCapture& capture);

}  // namespace zk::net
