// The lockstep core of a network session: the match of one machine, advanced only by applying the
// host's commits, one tick each, with the integrity bookkeeping around every tick: the snapshot and
// chained digests, a ring of the newest tick records, the history of applied commands and the
// checkpoints a recovery record is built from, and the digest tracker that finds the first tick at
// which another machine stopped agreeing.
//
// The core reaches its match through `LockstepMatch`, which the running network match implements
// (`network_lockstep_match`); the core never touches a transport or the UI.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/net/digest_tracker.h"
#include "zk/net/integrity.h"
#include "zk/net/session_state.h"
#include "zk/replay/replay_file.h"

namespace zk::network_start {
struct NetworkMatchStart;
}
namespace zk::network_lobby {
struct NetworkSetup;
}

namespace zk::network_session {

inline constexpr std::string_view kTickDisagreesText = "Normal match and lockstep tick disagree.";
inline constexpr std::string_view kNotOwnerText = "Network commands require a checked network match owner.";
inline constexpr std::string_view kInputOrderExhaustedText = "Network input order exhausted.";
inline constexpr std::string_view kRejectedChangedStateText =
    "Rejected normal command changed authoritative state; session stopped.";
inline constexpr std::string_view kStepDidNotRunText =
    "Normal runtime did not commit the ordered network tick.";

inline constexpr std::size_t kTickRecordRing = 512;
// The engine's outcome byte while the match is being played.
inline constexpr std::uint8_t kOutcomePlaying = 2;

// What the core needs of a match: its tick, whose turn it is, its random words, whether it is over,
// its snapshot, and the two ways it moves: one recorded input, one step.
class LockstepMatch {
 public:
  LockstepMatch() = default;
  LockstepMatch(const LockstepMatch&) = delete;
  LockstepMatch& operator=(const LockstepMatch&) = delete;
  virtual ~LockstepMatch() = default;

  [[nodiscard]] virtual std::uint64_t engine_tick() const = 0;
  // The tumbet that has the turn: team 1..6, tumbet index 0..7 and the turn's identity.
  [[nodiscard]] virtual std::optional<net::ActorRef> current_actor() const = 0;
  // The engine's three random-stream words, last word first.
  [[nodiscard]] virtual std::array<std::uint32_t, 3> random_words() const = 0;
  [[nodiscard]] virtual std::uint8_t outcome() const = 0;
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() = 0;
  // The snapshot bytes written over `bytes`, so that a caller taking one for every input keeps the
  // buffer's room; the default hands over snapshot_bytes().
  [[nodiscard]] virtual std::expected<void, std::string> snapshot_bytes_into(
      std::vector<std::uint8_t>& bytes);
  // The SHA-256 digest of the snapshot bytes; a match may take it without handing out the bytes.
  [[nodiscard]] virtual std::expected<base::Digest, std::string> snapshot_sha256();
  // The number of the last ordered input, if any.
  [[nodiscard]] virtual std::optional<std::uint64_t> input_ordinal() const = 0;
  // Applies one input at the match's tick; a refusal changes nothing the snapshot sees.
  [[nodiscard]] virtual std::expected<void, std::string> apply_input(
      const replay::RecordedInput& input, std::optional<std::uint64_t> ordinal) = 0;
  // One match step: whether it ran (it moved the engine's tick), or its failure.
  [[nodiscard]] virtual std::expected<bool, std::string> run_step() = 0;
  // The start record of the running network match played here (its running match, its cue audio),
  // for the network match runtime; none for a match that is not a started network match.
  [[nodiscard]] virtual network_start::NetworkMatchStart* network_start() noexcept { return nullptr; }
};

// A running network match behind the interface: snapshots keep the start's configuration projection.
[[nodiscard]] std::unique_ptr<LockstepMatch> network_lockstep_match(network_start::NetworkMatchStart start);

// The values a local match was checked with: what the configuration must agree with.
struct ControllerKind {
  bool computer = false;
  std::uint8_t level = 0;  // computer only
  friend bool operator==(const ControllerKind&, const ControllerKind&) = default;
};

struct CheckedSetupValues {
  net::RulesIdentity rules;
  std::vector<net::AssetIdentity> assets;
  net::DigestRecord initial_state_digest{};
  // One per team in the Setup's team order (the lobby's slot order).
  std::vector<ControllerKind> controllers;
  // The Setup position of each team number: the session's controllers are in the match's turn
  // order, and its team number k + 1 is the Setup's team at position team_positions[k]. Empty when
  // the two orders are one.
  std::vector<std::uint8_t> team_positions;
  std::uint32_t seed = 0;
  friend bool operator==(const CheckedSetupValues&, const CheckedSetupValues&) = default;

  // The Setup position of the team at `index` of the match's turn order; none when the positions
  // do not cover the controllers one to one, or `index` is beyond them.
  [[nodiscard]] std::optional<std::size_t> setup_position(std::size_t index) const;

  [[nodiscard]] net::PreparedMatchValues prepared() const {
    return net::PreparedMatchValues{rules, assets, initial_state_digest};
  }
};

inline constexpr std::uint32_t kAiPolicyRevision = 37;
inline constexpr std::uint16_t kSnapshotVersion = 1;

// The checked values of a started match for its Setup: the rules identity over the start's rules
// digest, one asset identity over the SHA-256 of the landscape digest and then the sprite archive
// digest, the initial digest, the controllers in the Setup's order with the Setup position of each
// team number, and the engine's seed.
[[nodiscard]] CheckedSetupValues checked_setup_values(const network_start::NetworkMatchStart& start,
                                                      const network_lobby::NetworkSetup& setup);

// A failure of the core: a session error, or a sentence of its own.
struct LockstepError {
  enum class Kind : std::uint8_t { Session, Message };
  Kind kind = Kind::Message;
  net::SessionError session{};
  std::string text;

  [[nodiscard]] static LockstepError of_session(net::SessionError error) {
    return {Kind::Session, error, {}};
  }
  [[nodiscard]] static LockstepError of_message(std::string_view text) {
    return {Kind::Message, {}, std::string(text)};
  }
  // The session error's text, or the sentence.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const LockstepError&, const LockstepError&) = default;
};

// Everything of the core but its match; two cores that played the same ticks hold equal records.
struct LockstepRecords {
  net::SessionState state;
  bool desynchronized = false;
  std::optional<net::DigestMismatch> host_mismatch;
  net::DigestTracker tracker;
  std::deque<net::TickRecord> tick_records;  // the newest 512
  std::vector<net::Entry> history;           // applied entries with actions, from tick 0
  std::vector<net::Checkpoint> checkpoints;
  bool history_exhausted = false;
  friend bool operator==(const LockstepRecords&, const LockstepRecords&) = default;
};

struct LockstepCore {
  std::unique_ptr<LockstepMatch> match;
  CheckedSetupValues checked;
  // Set when the core was built from a checked Setup; network commands need it.
  bool network_owner = false;
  LockstepRecords records;
  // The snapshot taken before the input in hand, kept for its room from one input to the next.
  std::vector<std::uint8_t> input_snapshot;
};

// What happened to one input of an applied entry.
struct InputOutcome {
  enum class Kind : std::uint8_t { Applied, NotApplied, Refused };
  std::size_t index = 0;  // within its entry
  net::PeerId author{};
  Kind kind = Kind::Applied;
  std::string refusal;
  friend bool operator==(const InputOutcome&, const InputOutcome&) = default;
};

struct AppliedTick {
  std::vector<InputOutcome> inputs;
  std::uint64_t tick = 0;
  net::DigestRecord snapshot_digest{};
  net::DigestRecord chained_digest{};
  std::optional<net::DigestReport> report;
  bool match_over = false;
};

[[nodiscard]] std::expected<LockstepCore, LockstepError> new_lockstep_core(
    std::unique_ptr<LockstepMatch> match, CheckedSetupValues checked, net::SessionState state);

// SHA-256 of the match's snapshot bytes.
[[nodiscard]] std::expected<net::DigestRecord, LockstepError> snapshot_digest(LockstepCore& core);

// Applies one commit of the host to the match and the state, with the digests of the new tick.
[[nodiscard]] std::expected<AppliedTick, LockstepError> apply_commit_to_match(LockstepCore& core,
                                                                              net::PeerId sender,
                                                                              net::Commit commit);
// The bookkeeping of one applied tick; the report to send, if any.
[[nodiscard]] std::expected<std::optional<net::DigestReport>, LockstepError> record_tick(
    LockstepCore& core, const net::Commit& commit, const net::DigestRecord& snapshot,
    const net::DigestRecord& chained);

[[nodiscard]] std::expected<std::optional<net::DigestMismatch>, LockstepError> receive_digest_report(
    LockstepCore& core, net::PeerId sender, const net::DigestReport& report);
[[nodiscard]] std::expected<net::StateDigest, LockstepError> make_state_digest(LockstepCore& core);
[[nodiscard]] std::expected<void, LockstepError> verify_state_digest(LockstepCore& core, net::PeerId sender,
                                                                     const net::StateDigest& message);
// The host's placement of a participant's entry; the tick it was placed at.
[[nodiscard]] std::expected<std::uint64_t, LockstepError> relay_participant_entry(LockstepCore& core,
                                                                                  net::PeerId sender,
                                                                                  const net::Entry& entry);
[[nodiscard]] std::expected<void, LockstepError> insert_checked_entry(LockstepCore& core,
                                                                      net::PeerId participant,
                                                                      const net::Entry& entry);
[[nodiscard]] std::expected<net::Ready, LockstepError> make_session_ready(const LockstepCore& core);
[[nodiscard]] std::expected<net::DivergenceCapture, LockstepError> build_divergence_capture(
    const LockstepCore& core, const net::DigestMismatch& mismatch);

}  // namespace zk::network_session
