// The lobby message codec: each type's payload written and read in table order, with every rule
// checked as the field goes by.
#include "zk/net/lobby_message.h"

#include <algorithm>
#include <utility>

#include "wire_fields.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;
using wire::fail;
using wire::read_bool;
using wire::read_count;
using wire::read_u8;
using wire::take;

// Turns lobby messages into byte frames and back, refusing values outside their limits in both
// directions. Encoding writes a magic, a version and a type number, then lets MessageWriter add
// the payload; decoding checks the same header in order and hands the rest to the reader for that
// type. The type number ties the two halves together: it is the variant index plus one, so the
// order of alternatives in LobbyMessage and the cases in read_lobby_payload must agree. Each
// reader must also take its fields in the order its writer puts them. ZK_TRY leaves the function
// at the first error, so no half-read or half-written message reaches the caller.
std::expected<void, SessionError> bounded(bool condition) {
  if (!condition) return fail(Kind::Bounds);
  return {};
}

// Reads a fixed-size field that has no length prefix, so N must equal the number of bytes the
// writer puts out raw.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, SessionError> read_block(base::ByteReader& in) {
  const base::Bytes bytes = ZK_TRY(take(in, N));
  // The array starts uninitialised; the copy fills it because take has already delivered N bytes.
  std::array<std::uint8_t, N> block;
  std::ranges::copy(bytes, block.begin());
  return block;
}

// Zero is refused as a member id wherever one is read, and write_member_id keeps the same rule
// when sending.
std::expected<PeerId, SessionError> read_member_id(base::ByteReader& in) {
  const std::uint32_t id = ZK_TRY(read_u32(in));
  ZK_TRY(bounded(id != 0));
  return PeerId{id};
}

// ---- decoding, type by type ----

std::expected<LobbyMessage, SessionError> read_join_request(base::ByteReader& in) {
  JoinRequest request;
  request.compatibility_number = ZK_TRY(read_u32(in));
  request.name = ZK_TRY(read_lobby_text(in, kMaxPlayerNameBytes));
  // The nation and the proof's tag are read as one before the tag is looked at.
  const base::Bytes pair = ZK_TRY(take(in, 2));
  request.nation = pair[0];
  // The tag says whether a digest follows: 0 leaves password_proof empty, 1 reads the digest, and
  // 2 or more is a Bounds error rather than being treated as true.
  ZK_TRY(bounded(pair[1] <= 1));
  if (pair[1] == 1) request.password_proof = ZK_TRY(read_digest(in));
  return request;
}

std::expected<LobbyMessage, SessionError> read_join_refused(base::ByteReader& in) {
  const std::optional<JoinRefusal> reason = join_refusal_from_code(ZK_TRY(read_u8(in)));
  // An unknown code comes back as an empty optional, so this test has to stand before the
  // dereference below.
  ZK_TRY(bounded(reason.has_value()));
  return JoinRefused{*reason};
}

std::expected<LobbyMessage, SessionError> read_view(base::ByteReader& in) {
  LobbyView view;
  view.revision = ZK_TRY(read_u32(in));
  // The limit is applied with the count, before the reserve, so the memory set aside is governed
  // by kMaxLobbyMembers and not by whatever number was sent.
  const std::size_t members = ZK_TRY(read_count(in, kMaxLobbyMembers));
  view.members.reserve(members);
  for (std::size_t i = 0; i < members; ++i) {
    LobbyMember member;
    member.id = ZK_TRY(read_member_id(in));
    member.name = ZK_TRY(read_lobby_text(in, kMaxPlayerNameBytes));
    member.nation = ZK_TRY(read_u8(in));
    member.ready = ZK_TRY(read_bool(in));
    view.members.push_back(std::move(member));
  }
  const std::size_t slots = ZK_TRY(read_count(in, kMaxTeamSlots));
  view.slots.reserve(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    TeamSlot slot;
    slot.kind = ZK_TRY(read_u8(in));
    // kMemberSlot is the highest kind accepted, so a new kind above it would need this bound and
    // the one in MessageWriter changed together.
    ZK_TRY(bounded(slot.kind <= kMemberSlot));
    // Only a member slot carries an owner, so slots differ in length: one byte for other kinds,
    // five for a member slot. Reading an owner for another kind would swallow the start of the
    // next slot.
    if (slot.kind == kMemberSlot) slot.owner = ZK_TRY(read_member_id(in));
    view.slots.push_back(slot);
  }
  view.setup_digest = ZK_TRY(read_digest(in));
  view.setup_size = ZK_TRY(read_u32(in));
  ZK_TRY(bounded(view.setup_size <= kMaxSetupBytes));
  view.door_open = ZK_TRY(read_bool(in));
  view.has_password = ZK_TRY(read_bool(in));
  view.teams_per_player = ZK_TRY(read_u8(in));
  // Zero is refused as well as too large a value, so code that receives a decoded view can count
  // on at least one team per player and one required victory.
  ZK_TRY(bounded(view.teams_per_player >= 1 && view.teams_per_player <= kMaxTeamsPerPlayer));
  view.victories_required = ZK_TRY(read_u8(in));
  ZK_TRY(bounded(view.victories_required >= 1 && view.victories_required <= kMaxVictoriesRequired));
  view.started = ZK_TRY(read_bool(in));
  view.series_locked = ZK_TRY(read_bool(in));
  // The finished LobbyView is moved into its View wrapper, the alternative held by LobbyMessage,
  // which avoids copying the member and slot lists.
  return View{std::move(view)};
}

std::expected<LobbyMessage, SessionError> read_setup_part(base::ByteReader& in) {
  SetupPart part;
  part.setup_digest = ZK_TRY(read_digest(in));
  part.part_index = ZK_TRY(read_u16(in));
  part.part_count = ZK_TRY(read_u16(in));
  // Indices start at zero: with a part_count of 3, indices 0 to 2 pass and 3 fails. The count has
  // its own lower bound of 1.
  ZK_TRY(bounded(part.part_count >= 1 && part.part_count <= kMaxSetupParts &&
                 part.part_index < part.part_count));
  const std::uint16_t length = ZK_TRY(read_u16(in));
  // The length is tested before any bytes are taken, so an oversized part is reported as Bounds
  // even when its bytes are missing too. A length of zero is accepted.
  ZK_TRY(bounded(length <= kMaxSetupPartBytes));
  const base::Bytes bytes = ZK_TRY(take(in, length));
  // The bytes are copied into the part, which therefore does not depend on the input buffer
  // staying alive.
  part.bytes.assign(bytes.begin(), bytes.end());
  return part;
}

// Serves both PickSlot and ReleaseSlot. kMaxSlotIndex is itself a legal index, hence the inclusive
// comparison.
std::expected<std::uint8_t, SessionError> read_slot_index(base::ByteReader& in) {
  const std::uint8_t slot = ZK_TRY(read_u8(in));
  ZK_TRY(bounded(slot <= kMaxSlotIndex));
  return slot;
}

std::expected<LobbyMessage, SessionError> read_set_ready(base::ByteReader& in) {
  SetReady ready;
  ready.revision = ZK_TRY(read_u32(in));
  ready.setup_digest = ZK_TRY(read_digest(in));
  ready.ready = ZK_TRY(read_bool(in));
  return ready;
}

std::expected<LobbyMessage, SessionError> read_member_text(base::ByteReader& in) {
  MemberText text;
  text.member = ZK_TRY(read_member_id(in));
  text.text = ZK_TRY(read_lobby_text(in, kMaxMemberTextBytes));
  return text;
}

std::expected<LobbyMessage, SessionError> read_accepted(base::ByteReader& in) {
  Accepted accepted;
  accepted.session = ZK_TRY(read_block<16>(in));
  accepted.revision = ZK_TRY(read_u32(in));
  return accepted;
}

std::expected<LobbyMessage, SessionError> read_challenge(base::ByteReader& in) {
  Challenge challenge;
  challenge.salt = ZK_TRY(read_block<16>(in));
  challenge.password_required = ZK_TRY(read_bool(in));
  return challenge;
}

std::expected<LobbyMessage, SessionError> read_offered_teams(base::ByteReader& in) {
  const std::size_t count = ZK_TRY(read_count(in, kMaxOfferedTeams));
  OfferedTeams offered;
  offered.teams.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Records have one fixed size and no length of their own, so the list takes count times
    // kTeamRecordBytes after the count. Their contents are not examined here.
    const base::Bytes record = ZK_TRY(take(in, kTeamRecordBytes));
    offered.teams.emplace_back(record.begin(), record.end());
  }
  return offered;
}

std::expected<LobbyMessage, SessionError> read_own_entry(base::ByteReader& in) {
  OwnEntry own;
  const std::uint8_t tag = ZK_TRY(read_u8(in));
  // The entry is optional: tag 0 ends the payload and leaves it empty, tag 1 is followed by one
  // full entry.
  ZK_TRY(bounded(tag <= 1));
  if (tag == 1) own.entry = ZK_TRY(read_member_entry(in));
  return own;
}

std::expected<LobbyMessage, SessionError> read_member_entries(base::ByteReader& in) {
  const std::size_t count = ZK_TRY(read_count(in, kMaxMemberEntries));
  MemberEntries entries;
  entries.entries.reserve(count);
  // A bad entry ends the whole function from inside the loop, so the entries gathered so far are
  // dropped and not returned as a shorter list.
  for (std::size_t i = 0; i < count; ++i) entries.entries.push_back(ZK_TRY(read_member_entry(in)));
  return entries;
}

std::expected<LobbyMessage, SessionError> read_member_id_list(base::ByteReader& in) {
  const std::size_t count = ZK_TRY(read_count(in, kMaxMemberIds));
  MemberIdList list;
  list.ids.reserve(count);
  // Ids are kept in the order sent, and repeated ids are not filtered out.
  for (std::size_t i = 0; i < count; ++i) list.ids.push_back(ZK_TRY(read_member_id(in)));
  return list;
}

// Picks the reader for a type number. Each case must match the position of its alternative in
// LobbyMessage plus one, since that is the number the encoder writes; reordering the variant
// changes the wire format.
std::expected<LobbyMessage, SessionError> read_lobby_payload(std::uint8_t type, base::ByteReader& in) {
  switch (type) {
    case 1:
      return read_join_request(in);
    case 2:
      return read_join_refused(in);
    case 3:
      return read_view(in);
    case 4:
      return read_setup_part(in);
    case 5:
      return PickSlot{ZK_TRY(read_slot_index(in))};
    case 6:
      return ReleaseSlot{ZK_TRY(read_slot_index(in))};
    case 7:
      return read_set_ready(in);
    case 8:
      return read_member_text(in);
    case 9:
      return read_accepted(in);
    case 10:
      // Leave has no payload. Bytes sent after it are caught by the remaining() test in
      // decode_lobby_message.
      return Leave{};
    case 11:
      return read_challenge(in);
    case 12:
      return read_offered_teams(in);
    case 13:
      return read_own_entry(in);
    case 14:
      return read_member_entries(in);
    case 15:
      return read_member_id_list(in);
    // decode_lobby_message has already limited the type to kLobbyMessageTypes; this still gives an
    // error if that constant is raised without a new case.
    default:
      return fail(Kind::Bounds);
  }
}

// ---- encoding, type by type, checking while writing ----

std::expected<void, SessionError> write_member_id(base::ByteWriter& out, PeerId id) {
  ZK_TRY(bounded(id.value != 0));
  write_u32(out, id.value);
  return {};
}

std::expected<void, SessionError> write_slot_index(base::ByteWriter& out, std::uint8_t slot) {
  ZK_TRY(bounded(slot <= kMaxSlotIndex));
  out.u8(slot);
  return {};
}

// Visitor with one overload per message type; std::visit does not compile if an alternative lacks
// one. An overload may fail after writing some fields, so the buffer behind out must be thrown
// away on error, as encode_lobby_message does.
struct MessageWriter {
  base::ByteWriter& out;

  std::expected<void, SessionError> operator()(const JoinRequest& request) const {
    write_u32(out, request.compatibility_number);
    ZK_TRY(write_lobby_text(out, request.name, kMaxPlayerNameBytes));
    out.u8(request.nation).u8(request.password_proof ? 1 : 0);
    if (request.password_proof) write_digest(out, *request.password_proof);
    return {};
  }

  std::expected<void, SessionError> operator()(const JoinRefused& refused) const {
    // An enum can hold a number without a named value, so the reason goes through the same check
    // that the reader applies.
    ZK_TRY(bounded(join_refusal_from_code(static_cast<std::uint8_t>(refused.reason)).has_value()));
    out.u8(static_cast<std::uint8_t>(refused.reason));
    return {};
  }

  std::expected<void, SessionError> operator()(const View& message) const {
    const LobbyView& view = message.view;
    // The sizes must be checked before the casts to one byte below, which keep only the low eight
    // bits: 256 members would be sent as a count of 0.
    ZK_TRY(bounded(view.members.size() <= kMaxLobbyMembers && view.slots.size() <= kMaxTeamSlots &&
                   view.setup_size <= kMaxSetupBytes));
    write_u32(out, view.revision);
    out.u8(static_cast<std::uint8_t>(view.members.size()));
    for (const LobbyMember& member : view.members) {
      ZK_TRY(write_member_id(out, member.id));
      ZK_TRY(write_lobby_text(out, member.name, kMaxPlayerNameBytes));
      out.u8(member.nation).u8(member.ready ? 1 : 0);
    }
    out.u8(static_cast<std::uint8_t>(view.slots.size()));
    for (const TeamSlot& slot : view.slots) {
      ZK_TRY(bounded(slot.kind <= kMemberSlot));
      out.u8(static_cast<std::uint8_t>(slot.kind));
      // The owner is written under the same condition as it is read. An owner set on another kind
      // of slot is silently left out, not refused.
      if (slot.kind == kMemberSlot) ZK_TRY(write_member_id(out, slot.owner));
    }
    write_digest(out, view.setup_digest);
    write_u32(out, view.setup_size);
    // This test may come after earlier fields are written, because a failure here discards the
    // whole buffer.
    ZK_TRY(bounded(view.teams_per_player >= 1 && view.teams_per_player <= kMaxTeamsPerPlayer &&
                   view.victories_required >= 1 && view.victories_required <= kMaxVictoriesRequired));
    out.u8(view.door_open ? 1 : 0).u8(view.has_password ? 1 : 0);
    out.u8(view.teams_per_player).u8(view.victories_required);
    out.u8(view.started ? 1 : 0).u8(view.series_locked ? 1 : 0);
    return {};
  }

  std::expected<void, SessionError> operator()(const SetupPart& part) const {
    // Limiting the byte count here also keeps the 16-bit length written below from being cut
    // short.
    ZK_TRY(bounded(part.part_count >= 1 && part.part_count <= kMaxSetupParts &&
                   part.part_index < part.part_count && part.bytes.size() <= kMaxSetupPartBytes));
    write_digest(out, part.setup_digest);
    write_u16(out, part.part_index);
    write_u16(out, part.part_count);
    write_u16(out, static_cast<std::uint16_t>(part.bytes.size()));
    out.raw(part.bytes);
    return {};
  }

  std::expected<void, SessionError> operator()(const PickSlot& pick) const {
    return write_slot_index(out, pick.slot);
  }

  std::expected<void, SessionError> operator()(const ReleaseSlot& release) const {
    return write_slot_index(out, release.slot);
  }

  std::expected<void, SessionError> operator()(const SetReady& ready) const {
    write_u32(out, ready.revision);
    write_digest(out, ready.setup_digest);
    out.u8(ready.ready ? 1 : 0);
    return {};
  }

  std::expected<void, SessionError> operator()(const MemberText& text) const {
    ZK_TRY(write_member_id(out, text.member));
    return write_lobby_text(out, text.text, kMaxMemberTextBytes);
  }

  std::expected<void, SessionError> operator()(const Accepted& accepted) const {
    out.raw(accepted.session);
    write_u32(out, accepted.revision);
    return {};
  }

  std::expected<void, SessionError> operator()(const Leave&) const { return {}; }

  std::expected<void, SessionError> operator()(const Challenge& challenge) const {
    out.raw(challenge.salt).u8(challenge.password_required ? 1 : 0);
    return {};
  }

  std::expected<void, SessionError> operator()(const OfferedTeams& offered) const {
    ZK_TRY(bounded(offered.teams.size() <= kMaxOfferedTeams));
    // Since no record length is sent, one record of the wrong size would shift the start of all
    // those after it for the reader.
    for (const std::vector<std::uint8_t>& team : offered.teams)
      ZK_TRY(bounded(team.size() == kTeamRecordBytes));
    out.u8(static_cast<std::uint8_t>(offered.teams.size()));
    for (const std::vector<std::uint8_t>& team : offered.teams) out.raw(team);
    return {};
  }

  std::expected<void, SessionError> operator()(const OwnEntry& own) const {
    out.u8(own.entry ? 1 : 0);
    if (own.entry) return write_member_entry(out, *own.entry);
    return {};
  }

  std::expected<void, SessionError> operator()(const MemberEntries& entries) const {
    ZK_TRY(bounded(entries.entries.size() <= kMaxMemberEntries));
    out.u8(static_cast<std::uint8_t>(entries.entries.size()));
    for (const MemberEntry& entry : entries.entries) ZK_TRY(write_member_entry(out, entry));
    return {};
  }

  std::expected<void, SessionError> operator()(const MemberIdList& list) const {
    ZK_TRY(bounded(list.ids.size() <= kMaxMemberIds));
    out.u8(static_cast<std::uint8_t>(list.ids.size()));
    for (const PeerId id : list.ids) ZK_TRY(write_member_id(out, id));
    return {};
  }
};

// The maximum counts bytes, not characters: a letter that takes two bytes in UTF-8 uses two of
// them.
bool is_lobby_text(std::string_view text, std::size_t maximum) {
  return text.size() <= maximum && base::is_utf8(text) && !has_control_character(text);
}

}  // namespace

std::expected<void, SessionError> write_lobby_text(base::ByteWriter& out, std::string_view text,
                                                   std::size_t maximum) {
  // The length travels in one byte, so a maximum above 255 is refused whatever the text: with 300,
  // even "abc" fails. With a maximum of 16, "abc" is written as the byte 3 and then its three
  // bytes.
  ZK_TRY(bounded(maximum <= 255 && is_lobby_text(text, maximum)));
  out.u8(static_cast<std::uint8_t>(text.size())).text(text);
  return {};
}

std::expected<std::string, SessionError> read_lobby_text(base::ByteReader& in, std::size_t maximum) {
  const std::uint8_t length = ZK_TRY(read_u8(in));
  ZK_TRY(bounded(length <= maximum));
  const base::Bytes bytes = ZK_TRY(take(in, length));
  std::string text(bytes.begin(), bytes.end());
  // The size already passed above, so here it is the UTF-8 and control character tests that
  // decide. They need the complete text, which is why they follow the read.
  ZK_TRY(bounded(is_lobby_text(text, maximum)));
  return text;
}

// Writes the entry shared by OwnEntry and MemberEntries, in the order read_member_entry expects. A
// 3-byte name and a 9-byte address give 4 + 4 + 10 + 4 = 22 bytes.
std::expected<void, SessionError> write_member_entry(base::ByteWriter& out, const MemberEntry& entry) {
  ZK_TRY(write_member_id(out, entry.member));
  ZK_TRY(write_lobby_text(out, entry.name, kMaxPlayerNameBytes));
  ZK_TRY(write_lobby_text(out, entry.address, kMaxEntryAddressBytes));
  out.u8(entry.players).u8(entry.capacity).u8(entry.first_flag ? 1 : 0).u8(entry.second_flag ? 1 : 0);
  return {};
}

std::expected<MemberEntry, SessionError> read_member_entry(base::ByteReader& in) {
  MemberEntry entry;
  entry.member = ZK_TRY(read_member_id(in));
  entry.name = ZK_TRY(read_lobby_text(in, kMaxPlayerNameBytes));
  entry.address = ZK_TRY(read_lobby_text(in, kMaxEntryAddressBytes));
  // Players and capacity are taken as they come; neither is compared with the other.
  entry.players = ZK_TRY(read_u8(in));
  entry.capacity = ZK_TRY(read_u8(in));
  entry.first_flag = ZK_TRY(read_bool(in));
  entry.second_flag = ZK_TRY(read_bool(in));
  return entry;
}

std::expected<std::vector<std::uint8_t>, SessionError> encode_lobby_message(const LobbyMessage& message) {
  base::ByteWriter out(64);
  out.raw(kLobbyMessageMagic);
  write_u16(out, kProtocolVersion);
  // Adding one makes the first alternative type 1, which leaves 0 free to be rejected as invalid
  // by the decoder.
  out.u8(static_cast<std::uint8_t>(message.index() + 1));
  ZK_TRY(std::visit(MessageWriter{out}, message));
  // Payload lengths vary, so the total is known only after writing. This is the same limit the
  // decoder tests first.
  if (out.size() > kMaxNetworkMessageBytes) return fail(Kind::Bounds);
  return std::move(out).take();
}

std::expected<LobbyMessage, SessionError> decode_lobby_message(base::Bytes message) {
  if (message.size() > kMaxNetworkMessageBytes) return fail(Kind::Bounds);
  if (message.size() < 4) return fail(Kind::Truncated);
  // The magic is compared before the rest of the header is required, so five foreign bytes give
  // Version, while five bytes that start with the magic give Truncated.
  if (!std::ranges::equal(message.first(4), kLobbyMessageMagic)) return fail(Kind::Version);
  if (message.size() < 6) return fail(Kind::Truncated);
  if (base::read_u16_le(message, 4) != kProtocolVersion) return fail(Kind::Version);
  // The type sits at index 6, so a message of exactly six bytes has a full version but no type.
  if (message.size() == 6) return fail(Kind::Truncated);
  const std::uint8_t type = message[6];
  if (type == 0 || type > kLobbyMessageTypes) return fail(Kind::Bounds);

  base::ByteReader in(message.subspan(kFrameHeaderBytes));
  LobbyMessage decoded = ZK_TRY(read_lobby_payload(type, in));
  // The payload must be used up exactly: a reader that stops early is an error even if all its
  // fields were valid.
  if (in.remaining() != 0) return fail(Kind::TrailingData);
  return decoded;
}

// Looks at the magic alone, so a true result does not mean that decode_lobby_message will accept
// the version, type or payload. The size test must come first because first(4) needs four bytes.
bool is_lobby_message(base::Bytes bytes) noexcept {
  return bytes.size() >= 4 && std::ranges::equal(bytes.first(4), kLobbyMessageMagic);
}

}  // namespace zk::net
