// The lobby message: what the host and the members of a game exchange before and around a match.
// A message is "ZKLB", version 11, a type byte 1..15 and the type's payload, at most 16384 bytes, of
// the same family as the session frame and refused with the same errors; it is refused whole and
// never returned in part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/digest_record.h"
#include "zk/net/network_error.h"
#include "zk/net/session_error.h"
#include "zk/net/session_frame.h"

namespace zk::net {

inline constexpr std::array<std::uint8_t, 4> kLobbyMessageMagic = {'Z', 'K', 'L', 'B'};

inline constexpr std::size_t kMaxPlayerNameBytes = 64;
inline constexpr std::size_t kMaxEntryAddressBytes = 200;
inline constexpr std::size_t kMaxMemberTextBytes = 240;
inline constexpr std::size_t kMaxLobbyMembers = 8;
inline constexpr std::size_t kMaxTeamSlots = 6;
inline constexpr std::uint8_t kMaxSlotIndex = 5;
inline constexpr std::size_t kMaxSetupParts = 86;
inline constexpr std::size_t kMaxSetupPartBytes = 12'288;
inline constexpr std::uint32_t kMaxSetupBytes = 1'048'576;
inline constexpr std::size_t kMaxOfferedTeams = 5;
inline constexpr std::size_t kTeamRecordBytes = 412;
inline constexpr std::size_t kMaxMemberEntries = 8;
inline constexpr std::size_t kMaxMemberIds = 8;
inline constexpr std::uint8_t kMaxTeamsPerPlayer = 5;
inline constexpr std::uint8_t kMaxVictoriesRequired = 9;

struct LobbyMember {
  std::string name;  // at most 64 bytes
  PeerId id{};       // never 0
  bool ready = false;
  std::uint8_t nation = 0;  // 1..49, or 0 for none; carried as it is
  friend bool operator==(const LobbyMember&, const LobbyMember&) = default;
};

// One team of the Setup as the lobby offers it: 0 free, 1 set by the Setup itself, 2 played by a
// member, who is `owner`.
struct TeamSlot {
  std::uint32_t kind = 0;
  PeerId owner{};
  friend bool operator==(const TeamSlot&, const TeamSlot&) = default;
};

inline constexpr std::uint32_t kFreeSlot = 0;
inline constexpr std::uint32_t kSetupSlot = 1;
inline constexpr std::uint32_t kMemberSlot = 2;

// A game a member hosts elsewhere and publishes in the lobby.
struct MemberEntry {
  PeerId member{};
  std::string name;     // at most 64 bytes
  std::string address;  // at most 200 bytes
  std::uint8_t players = 0;
  std::uint8_t capacity = 0;
  bool first_flag = false;
  bool second_flag = false;
  friend bool operator==(const MemberEntry&, const MemberEntry&) = default;
};

// The host's snapshot of its lobby.
struct LobbyView {
  std::uint32_t revision = 0;
  std::vector<LobbyMember> members;  // at most 8
  std::vector<TeamSlot> slots;       // at most 6
  DigestRecord setup_digest{};       // all zero without a Setup
  std::uint32_t setup_size = 0;      // at most 1048576
  bool door_open = false;
  bool has_password = false;
  std::uint8_t teams_per_player = 1;    // 1..5
  std::uint8_t victories_required = 1;  // 1..9
  bool started = false;
  bool series_locked = false;
  friend bool operator==(const LobbyView&, const LobbyView&) = default;
};

struct JoinRequest {
  std::uint32_t compatibility_number = kRulesRevision;
  std::string name;  // at most 64 bytes
  std::uint8_t nation = 0;
  std::optional<DigestRecord> password_proof;
  friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};

struct JoinRefused {
  JoinRefusal reason = JoinRefusal::VersionMismatch;
  friend bool operator==(const JoinRefused&, const JoinRefused&) = default;
};

struct View {
  LobbyView view;
  friend bool operator==(const View&, const View&) = default;
};

// One part of the encoded Setup.
struct SetupPart {
  DigestRecord setup_digest{};
  std::uint16_t part_index = 0;     // below part_count
  std::uint16_t part_count = 1;     // 1..86
  std::vector<std::uint8_t> bytes;  // at most 12288
  friend bool operator==(const SetupPart&, const SetupPart&) = default;
};

struct PickSlot {
  std::uint8_t slot = 0;  // 0..5
  friend bool operator==(const PickSlot&, const PickSlot&) = default;
};

struct ReleaseSlot {
  std::uint8_t slot = 0;  // 0..5
  friend bool operator==(const ReleaseSlot&, const ReleaseSlot&) = default;
};

struct SetReady {
  std::uint32_t revision = 0;
  DigestRecord setup_digest{};
  bool ready = false;
  friend bool operator==(const SetReady&, const SetReady&) = default;
};

struct MemberText {
  PeerId member{};
  std::string text;  // at most 240 bytes
  friend bool operator==(const MemberText&, const MemberText&) = default;
};

// The start announcement: the started match's session identity and the lobby revision of the start.
struct Accepted {
  SessionIdentity session{};
  std::uint32_t revision = 0;
  friend bool operator==(const Accepted&, const Accepted&) = default;
};

struct Leave {
  friend bool operator==(const Leave&, const Leave&) = default;
};

struct Challenge {
  std::array<std::uint8_t, 16> salt{};
  bool password_required = false;
  friend bool operator==(const Challenge&, const Challenge&) = default;
};

// Whole team records, exactly 412 bytes each, at most 5.
struct OfferedTeams {
  std::vector<std::vector<std::uint8_t>> teams;
  friend bool operator==(const OfferedTeams&, const OfferedTeams&) = default;
};

struct OwnEntry {
  std::optional<MemberEntry> entry;
  friend bool operator==(const OwnEntry&, const OwnEntry&) = default;
};

struct MemberEntries {
  std::vector<MemberEntry> entries;  // at most 8
  friend bool operator==(const MemberEntries&, const MemberEntries&) = default;
};

struct MemberIdList {
  std::vector<PeerId> ids;  // at most 8, none 0
  friend bool operator==(const MemberIdList&, const MemberIdList&) = default;
};

// The alternative's index plus one is the message's type byte.
using LobbyMessage =
    std::variant<JoinRequest, JoinRefused, View, SetupPart, PickSlot, ReleaseSlot, SetReady, MemberText,
                 Accepted, Leave, Challenge, OfferedTeams, OwnEntry, MemberEntries, MemberIdList>;

inline constexpr std::uint8_t kLobbyMessageTypes = 15;

[[nodiscard]] std::expected<std::vector<std::uint8_t>, SessionError> encode_lobby_message(
    const LobbyMessage& message);
[[nodiscard]] std::expected<LobbyMessage, SessionError> decode_lobby_message(base::Bytes message);

// At least 4 bytes starting with "ZKLB"; nothing else is looked at.
[[nodiscard]] bool is_lobby_message(base::Bytes bytes) noexcept;

// A lobby text: a length byte and that many bytes of UTF-8, at most `maximum`, holding no code point
// below 32 or from 127 to 159. It may be empty and is not trimmed. Failures are `Bounds`.
[[nodiscard]] std::expected<void, SessionError> write_lobby_text(base::ByteWriter& out, std::string_view text,
                                                                 std::size_t maximum);
[[nodiscard]] std::expected<std::string, SessionError> read_lobby_text(base::ByteReader& in,
                                                                       std::size_t maximum);
[[nodiscard]] std::expected<void, SessionError> write_member_entry(base::ByteWriter& out,
                                                                   const MemberEntry& entry);
[[nodiscard]] std::expected<MemberEntry, SessionError> read_member_entry(base::ByteReader& in);

}  // namespace zk::net
