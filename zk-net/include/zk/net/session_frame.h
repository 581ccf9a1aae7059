// The session frame: the one binary record that every message of a running network session travels
// in. A frame is "ZKNS", version 11, a kind byte and the kind's payload, at most 16384 bytes, and is
// refused whole when anything in it is out of bounds; neither direction ever returns part of a value.
// The field writers and readers here are shared with the integrity records, which write their entries
// and rules records the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/digest_record.h"
#include "zk/net/session_error.h"

namespace zk::net {

inline constexpr std::uint16_t kProtocolVersion = 11;
inline constexpr std::uint32_t kRulesRevision = 27;
inline constexpr std::uint16_t kTickRate = 50;
inline constexpr std::array<std::uint8_t, 4> kSessionFrameMagic = {'Z', 'K', 'N', 'S'};
inline constexpr std::size_t kFrameHeaderBytes = 7;

inline constexpr std::uint8_t kMaxInputLead = 8;
inline constexpr std::size_t kMaxEntryActions = 8;
inline constexpr std::size_t kMaxActionBytes = 17;
inline constexpr std::size_t kMaxCommitEntries = 8;
inline constexpr std::size_t kMaxParticipants = 8;
inline constexpr std::size_t kMinControllers = 2;
inline constexpr std::size_t kMaxControllers = 6;
inline constexpr std::size_t kMaxAssetIdentities = 32;
inline constexpr std::size_t kMaxReportDigests = 16;
inline constexpr std::size_t kMaxRecoveryPartBytes = 15'360;
inline constexpr std::size_t kMaxChatTextBytes = 240;
inline constexpr std::size_t kMaxChatExcluded = 8;
inline constexpr std::uint8_t kMaxEndReason = 5;

using SessionIdentity = std::array<std::uint8_t, 16>;

// The session a frame belongs to: its identity and revision.
struct SessionRef {
  SessionIdentity identity{};
  std::uint64_t revision = 0;
  friend bool operator==(const SessionRef&, const SessionRef&) = default;
};

// The match actor an entry's actions are for; the stamp is carried unchanged.
struct ActorRef {
  std::uint8_t team = 1;    // 1..6
  std::uint8_t member = 0;  // 0..7
  std::int64_t actor_stamp = 0;
  friend bool operator==(const ActorRef&, const ActorRef&) = default;
};

// One action's bytes, held inline so that an entry's actions take no memory of their own. The first
// `size` bytes are the action; a valid one has 1..17. `of` keeps the length of a longer input (and
// its first 17 bytes), so that the checks refuse it rather than cut it.
struct ActionBytes {
  std::uint8_t size = 0;
  std::array<std::uint8_t, kMaxActionBytes> bytes{};

  [[nodiscard]] static ActionBytes of(std::span<const std::uint8_t> action) noexcept;
  [[nodiscard]] std::span<const std::uint8_t> view() const noexcept;
  // Equal sizes and equal bytes in use; what lies beyond `size` does not count.
  friend bool operator==(const ActionBytes& a, const ActionBytes& b) noexcept;
};

// One participant's actions for one tick: the actor is present exactly when there are actions.
struct EntryBody {
  std::optional<ActorRef> actor;
  std::vector<ActionBytes> actions;  // at most 8, each 1..17 bytes
  friend bool operator==(const EntryBody&, const EntryBody&) = default;
};

// One participant's command for one tick: apply = issued + lead (lead at most 8), next = apply + 1.
struct Entry {
  EntryBody body;
  SessionIdentity identity{};
  std::uint64_t revision = 0;
  std::uint64_t issued_tick = 0;
  std::uint64_t apply_tick = 0;
  std::uint64_t next_tick = 0;
  PeerId author{};
  friend bool operator==(const Entry&, const Entry&) = default;
};

// What two programs must share to play together.
struct RulesIdentity {
  std::uint16_t protocol_version = kProtocolVersion;
  std::uint32_t rules_revision = kRulesRevision;
  std::uint32_t ai_policy_revision = 0;
  std::uint16_t snapshot_version = 0;
  DigestRecord rules_digest{};
  friend bool operator==(const RulesIdentity&, const RulesIdentity&) = default;
};

// A piece of local game data every participant must hold identically.
struct AssetIdentity {
  std::uint16_t asset_id = 0;
  std::uint64_t size = 0;
  DigestRecord content_digest{};
  friend bool operator==(const AssetIdentity&, const AssetIdentity&) = default;
};

struct TeamController {
  enum class Kind : std::uint8_t { Player = 0, Computer = 1 };
  Kind kind = Kind::Player;
  PeerId player{};         // Player
  std::uint8_t level = 0;  // Computer: 1..100
  friend bool operator==(const TeamController&, const TeamController&) = default;
};

// The prepared match configuration the host freezes and every participant checks.
struct SessionConfig {
  SessionRef session;
  PeerId host{};
  std::uint32_t seed = 0;
  std::uint16_t tick_rate = kTickRate;
  std::uint8_t input_delay = 0;
  std::uint8_t match_parameter = 1;  // the lobby's Victories Required, 1..9
  RulesIdentity rules;
  DigestRecord initial_state_digest{};
  std::vector<PeerId> participants;         // 1..8, strictly ascending
  std::vector<TeamController> controllers;  // 2..6
  std::vector<AssetIdentity> assets;        // 1..32, strictly ascending by id
  friend bool operator==(const SessionConfig&, const SessionConfig&) = default;
};

struct Ready {
  SessionRef session;
  DigestRecord configuration_digest{};
  PeerId participant{};
  friend bool operator==(const Ready&, const Ready&) = default;
};

struct Start {
  SessionRef session;
  DigestRecord configuration_digest{};
  friend bool operator==(const Start&, const Start&) = default;
};

// The host's ordered commit of one tick. Only the announced entries travel; the entries applied at
// the tick are rebuilt by the receiver from its own pending ones, so a decoded commit has none.
struct Commit {
  SessionRef session;
  std::uint64_t tick = 0;
  std::vector<Entry> announced;
  std::vector<Entry> applied;
  friend bool operator==(const Commit&, const Commit&) = default;
};

// A host decision every participant applies at one tick; the action's index is the sub-kind byte.
struct Control {
  // The actions carry no member initialisers (a nested aggregate's are unusable inside its enclosing
  // class); build them with braces, which zero what is left out.
  struct SetPaused {
    bool paused;
    friend bool operator==(const SetPaused&, const SetPaused&) = default;
  };
  struct PeerLeft {
    PeerId participant{};
    bool lost;  // the participant's connection was lost
    friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
  };
  struct PeerReturned {
    PeerId participant{};
    friend bool operator==(const PeerReturned&, const PeerReturned&) = default;
  };
  struct End {
    std::uint8_t reason;  // 0..5
    friend bool operator==(const End&, const End&) = default;
  };
  struct PeerLeftAt {
    PeerId participant{};
    std::uint64_t tick;
    friend bool operator==(const PeerLeftAt&, const PeerLeftAt&) = default;
  };
  struct TakeOver {
    PeerId participant{};
    friend bool operator==(const TakeOver&, const TakeOver&) = default;
  };
  using Action = std::variant<SetPaused, PeerLeft, PeerReturned, End, PeerLeftAt, TakeOver>;

  SessionRef session;
  std::uint64_t sequence = 0;  // one more than the previous control
  std::uint64_t tick = 0;      // the tick at which it applies
  Action action;
  friend bool operator==(const Control&, const Control&) = default;
};

// A participant's state digests for the ticks first_tick, first_tick + 1 and so on.
struct DigestReport {
  SessionRef session;
  PeerId author{};
  std::uint64_t first_tick = 0;
  std::vector<DigestRecord> digests;  // 1..16
  friend bool operator==(const DigestReport&, const DigestReport&) = default;
};

// One part of a recovery record, cut into parts of 15360 bytes.
struct RecoveryPart {
  SessionRef session;
  std::uint64_t record_tick = 0;
  std::uint32_t part_index = 0;
  std::uint32_t part_count = 0;
  std::uint32_t record_length = 0;
  DigestRecord record_digest{};
  std::vector<std::uint8_t> bytes;  // at most 15360
  friend bool operator==(const RecoveryPart&, const RecoveryPart&) = default;
};

struct StateDigest {
  SessionRef session;
  PeerId author{};
  std::uint64_t tick = 0;
  DigestRecord digest{};
  friend bool operator==(const StateDigest&, const StateDigest&) = default;
};

enum class ChatKind : std::uint8_t { Say = 0, Emote = 1, Anonymous = 2, Whisper = 3, WhisperNotice = 4 };

// A chat line a member asks the host to route.
struct ChatRequest {
  ChatKind kind = ChatKind::Say;
  PeerId recipient{};            // present (non-zero) exactly for a whisper
  std::vector<PeerId> excluded;  // at most 8, strictly ascending, none 0
  std::string text;
  friend bool operator==(const ChatRequest&, const ChatRequest&) = default;
};

// One routed chat line for one member.
struct ChatDelivery {
  ChatKind kind = ChatKind::Say;
  PeerId sender{};
  PeerId recipient{};
  std::string text;
  friend bool operator==(const ChatDelivery&, const ChatDelivery&) = default;
};

struct Progress {
  SessionRef session;
  PeerId participant{};
  std::uint64_t tick = 0;
  friend bool operator==(const Progress&, const Progress&) = default;
};

struct Pacing {
  SessionRef session;
  std::uint8_t hint = 0;
  friend bool operator==(const Pacing&, const Pacing&) = default;
};

// The alternative's index is the frame's kind byte.
using SessionMessage = std::variant<SessionConfig, Ready, Start, Entry, Commit, Control, DigestReport,
                                    RecoveryPart, StateDigest, ChatRequest, ChatDelivery, Progress, Pacing>;

inline constexpr std::uint8_t kSessionMessageKinds = 13;

[[nodiscard]] std::expected<std::vector<std::uint8_t>, SessionError> encode_session_frame(
    const SessionMessage& message);
[[nodiscard]] std::expected<SessionMessage, SessionError> decode_session_frame(base::Bytes frame);

// At least 7 bytes, "ZKNS" and kind 9 or 10; nothing else is looked at, not even the version.
[[nodiscard]] bool is_chat_frame(base::Bytes bytes) noexcept;

// Field writers, appending little-endian to the buffer.
void write_u16(base::ByteWriter& out, std::uint16_t value);
void write_u32(base::ByteWriter& out, std::uint32_t value);
void write_u64(base::ByteWriter& out, std::uint64_t value);
void write_digest(base::ByteWriter& out, const DigestRecord& digest);
void write_entry_body(base::ByteWriter& out, const EntryBody& body);
// The journal form: identity, revision, author, issued, apply and next tick, then the body.
void write_journal_entry(base::ByteWriter& out, const Entry& entry);
void write_rules_identity(base::ByteWriter& out, const RulesIdentity& rules);

// Field readers: `Truncated` where the input ends, `Bounds` where a rule is broken.
[[nodiscard]] std::expected<std::uint16_t, SessionError> read_u16(base::ByteReader& in);
[[nodiscard]] std::expected<std::uint32_t, SessionError> read_u32(base::ByteReader& in);
[[nodiscard]] std::expected<std::uint64_t, SessionError> read_u64(base::ByteReader& in);
[[nodiscard]] std::expected<DigestRecord, SessionError> read_digest(base::ByteReader& in);
[[nodiscard]] std::expected<EntryBody, SessionError> read_entry_body(base::ByteReader& in);
// Reads the fields only: which values two programs accept is `check_configuration`'s (`Version` or
// `InvalidConfig`), and the session state's when it compares two identities.
[[nodiscard]] std::expected<RulesIdentity, SessionError> read_rules_identity(base::ByteReader& in);
// Applies `check_entry` but not the tick rule.
[[nodiscard]] std::expected<Entry, SessionError> read_journal_entry(base::ByteReader& in);

// `Version` for another protocol version, else `InvalidConfig` for the first broken rule.
[[nodiscard]] std::expected<void, SessionError> check_configuration(const SessionConfig& config);
// The field rules of an entry without its tick rule; failures are `Bounds`.
[[nodiscard]] std::expected<void, SessionError> check_entry(const Entry& entry);
[[nodiscard]] std::expected<void, SessionError> check_chat_request(const ChatRequest& request);
[[nodiscard]] std::expected<void, SessionError> check_chat_delivery(const ChatDelivery& delivery);

// Whether a text may be a chat line's: at most 240 bytes of UTF-8, not empty or white space only after
// trimming, no control character. A whisper notice's empty text is checked apart.
[[nodiscard]] bool is_chat_text(std::string_view text) noexcept;
// Whether a text holds a code point below 32 or from 127 to 159; the text must be UTF-8.
[[nodiscard]] bool has_control_character(std::string_view text) noexcept;

}  // namespace zk::net
