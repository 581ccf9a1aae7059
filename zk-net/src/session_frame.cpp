// The session frame codec: the checks of both directions, made in the order the decoder promises, and
// the field writers and readers that the integrity records share.
#include "zk/net/session_frame.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "wire_fields.h"
#include "zk/base/crash.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/net/network_error.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;
using wire::fail;
using wire::read_bool;
using wire::read_count;
using wire::read_u8;
using wire::truncated;

// The largest tick can't be an apply tick, because next_tick = apply_tick + 1 would wrap round to
// 0. Both directions compare with this value before they add.
constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint64_t>::max();

// Whole-frame lengths of the kinds whose length is fixed.
constexpr std::size_t kReadyBytes = 67;
// The header takes 7 bytes (magic 4, version 2, kind 1) and a session reference 24 (identity 16,
// revision 8). A Start adds one 32-byte digest: 7 + 24 + 32 = 63. A Ready is a Start plus a 4-byte
// peer, 67. A field added to a fixed kind must change its total here as well as its reader and
// writer.
constexpr std::size_t kStartBytes = 63;
// 7 header + 24 session + 4 author + 8 tick + 32 digest = 75.
constexpr std::size_t kStateDigestBytes = 75;
// 7 header + 24 session + 4 participant + 8 tick = 43.
constexpr std::size_t kProgressBytes = 43;
// 7 header + 24 session + 1 hint = 32.
constexpr std::size_t kPacingBytes = 32;

// Turns a broken rule into an error value. Under ZK_TRY the first broken rule ends the calling
// function, so the order of the require calls decides which Kind is reported when a message breaks
// several rules.
std::expected<void, SessionError> require(bool condition, Kind kind) {
  if (!condition) return fail(kind);
  return {};
}

// An identity of sixteen zero bytes counts as unset; the configuration, entry, progress and pacing
// checks refuse it.
bool is_zero(const SessionIdentity& identity) {
  return std::ranges::all_of(identity, [](std::uint8_t b) { return b == 0; });
}

std::expected<SessionIdentity, SessionError> read_identity(base::ByteReader& in) {
  const base::Bytes bytes = ZK_TRY_WITH(in.take(16), truncated);
  SessionIdentity identity;
  std::ranges::copy(bytes, identity.begin());
  return identity;
}

// Wire order is identity, then revision, 24 bytes in all. Neither is tested for zero here; that is
// left to the check function of the message kind.
std::expected<SessionRef, SessionError> read_session_ref(base::ByteReader& in) {
  SessionRef ref;
  ref.identity = ZK_TRY(read_identity(in));
  ref.revision = ZK_TRY(read_u64(in));
  return ref;
}

std::expected<PeerId, SessionError> read_peer(base::ByteReader& in) {
  return PeerId{ZK_TRY(read_u32(in))};
}

void write_session_ref(base::ByteWriter& out, const SessionRef& ref) {
  out.raw(ref.identity);
  write_u64(out, ref.revision);
}

void write_peer(base::ByteWriter& out, PeerId peer) {
  write_u32(out, peer.value);
}

// The length is tested before the bytes are taken, so an oversized claim is Bounds even when the
// frame is too short to hold it. An empty text passes here, because a WhisperNotice carries one;
// blank text and control characters are judged later by check_chat_request and
// check_chat_delivery.
std::expected<std::string, SessionError> read_chat_text(base::ByteReader& in) {
  const std::uint16_t length = ZK_TRY(read_u16(in));
  if (length > kMaxChatTextBytes) return fail(Kind::Bounds);
  const base::Bytes bytes = ZK_TRY_WITH(in.take(length), truncated);
  if (!base::is_utf8(bytes)) return fail(Kind::Bounds);
  return std::string(bytes.begin(), bytes.end());
}

// The text must already have passed a chat check. A longer text would have its length cut to 16
// bits while all its bytes were still written, and the reader would lose its place.
void write_chat_text(base::ByteWriter& out, const std::string& text) {
  write_u16(out, static_cast<std::uint16_t>(text.size()));
  out.text(text);
}

// The tick rule of an entry: issued ≤ apply ≤ issued + 8, apply not the last tick, next = apply + 1.
bool keeps_tick_rule(const Entry& entry) {
  // The first comparison must stay first: the ticks are unsigned, so with issued 10 and apply 7
  // the subtraction would wrap to a huge number. With issued 97 and apply 100 the lead is 3, and
  // next must be 101.
  return entry.issued_tick <= entry.apply_tick && entry.apply_tick - entry.issued_tick <= kMaxInputLead &&
         entry.apply_tick != kLastTick && entry.next_tick == entry.apply_tick + 1;
}

// ---- decoding, kind by kind ----

std::expected<TeamController, SessionError> read_controller(base::ByteReader& in) {
  // The tag decides how long the record is: 0 is followed by a 4-byte peer, 1 by a single level
  // byte. Another tag is refused at once, since the length of what follows would be unknown.
  const std::uint8_t tag = ZK_TRY(read_u8(in));
  TeamController controller;
  if (tag == 0) {
    controller.kind = TeamController::Kind::Player;
    controller.player = ZK_TRY(read_peer(in));
  } else if (tag == 1) {
    controller.kind = TeamController::Kind::Computer;
    // The level is taken as it comes. Its range of 1 to 100 is tested by check_configuration, so a
    // level of 0 ends as InvalidConfig and not as Bounds.
    controller.level = ZK_TRY(read_u8(in));
  } else {
    return fail(Kind::Bounds);
  }
  return controller;
}

std::expected<AssetIdentity, SessionError> read_asset(base::ByteReader& in) {
  AssetIdentity asset;
  asset.asset_id = ZK_TRY(read_u16(in));
  asset.size = ZK_TRY(read_u64(in));
  asset.content_digest = ZK_TRY(read_digest(in));
  return asset;
}

// Reads the fields in the order FrameWriter writes them, then judges the whole. Rules that tie
// fields together, such as the host being a participant, can't be tested until the lists are in.
std::expected<SessionMessage, SessionError> read_configuration(base::ByteReader& in) {
  SessionConfig config;
  config.session = ZK_TRY(read_session_ref(in));
  config.host = ZK_TRY(read_peer(in));
  config.seed = ZK_TRY(read_u32(in));
  config.tick_rate = ZK_TRY(read_u16(in));
  config.input_delay = ZK_TRY(read_u8(in));
  // The writer always puts 0 here. Refusing other values keeps a decoded frame equal to what
  // encoding it again would give, as the byte is not kept in the configuration.
  const std::uint8_t reserved = ZK_TRY(read_u8(in));
  ZK_TRY(require(reserved == 0, Kind::Bounds));
  config.match_parameter = ZK_TRY(read_u8(in));
  // The same range is in check_configuration, but there it is InvalidConfig. A received 0 or 10 is
  // therefore Bounds, while the same value in a configuration to be sent is InvalidConfig.
  ZK_TRY(require(config.match_parameter >= 1 && config.match_parameter <= 9, Kind::Bounds));
  config.rules = ZK_TRY(read_rules_identity(in));
  config.initial_state_digest = ZK_TRY(read_digest(in));

  const std::size_t participants = ZK_TRY(read_count(in, kMaxParticipants));
  config.participants.reserve(participants);
  for (std::size_t i = 0; i < participants; ++i) config.participants.push_back(ZK_TRY(read_peer(in)));
  const std::size_t controllers = ZK_TRY(read_count(in, kMaxControllers));
  config.controllers.reserve(controllers);
  for (std::size_t i = 0; i < controllers; ++i) config.controllers.push_back(ZK_TRY(read_controller(in)));
  const std::size_t assets = ZK_TRY(read_count(in, kMaxAssetIdentities));
  config.assets.reserve(assets);
  for (std::size_t i = 0; i < assets; ++i) config.assets.push_back(ZK_TRY(read_asset(in)));

  // Runs after the last field, so a configuration that is both cut short and inconsistent is
  // reported for being cut short.
  ZK_TRY(check_configuration(config));
  return config;
}

std::expected<SessionMessage, SessionError> read_ready(base::ByteReader& in) {
  Ready ready;
  ready.session = ZK_TRY(read_session_ref(in));
  ready.configuration_digest = ZK_TRY(read_digest(in));
  ready.participant = ZK_TRY(read_peer(in));
  return ready;
}

std::expected<SessionMessage, SessionError> read_start(base::ByteReader& in) {
  Start start;
  start.session = ZK_TRY(read_session_ref(in));
  start.configuration_digest = ZK_TRY(read_digest(in));
  return start;
}

// Only the apply tick and the lead travel; the other two ticks are rebuilt. With apply 100 and
// lead 3, issued becomes 97 and next 101, so a decoded entry keeps the tick rule by construction.
std::expected<SessionMessage, SessionError> read_entry(base::ByteReader& in) {
  const SessionRef ref = ZK_TRY(read_session_ref(in));
  Entry entry;
  entry.identity = ref.identity;
  entry.revision = ref.revision;
  entry.author = ZK_TRY(read_peer(in));
  entry.apply_tick = ZK_TRY(read_u64(in));
  const std::uint8_t lead = ZK_TRY(read_u8(in));
  // A lead above the limit is refused before the body is read, whereas the apply tick is judged
  // after it. A bad lead thus wins over a damaged body, and a damaged body wins over a bad apply
  // tick.
  ZK_TRY(require(lead <= kMaxInputLead, Kind::Bounds));
  entry.body = ZK_TRY(read_entry_body(in));
  // Guards the two sums below: apply 2 with lead 5 would wrap the issued tick below zero, and the
  // last tick would make next_tick 0.
  ZK_TRY(require(entry.apply_tick != kLastTick && entry.apply_tick >= lead, Kind::Bounds));
  entry.issued_tick = entry.apply_tick - lead;
  entry.next_tick = entry.apply_tick + 1;
  ZK_TRY(check_entry(entry));
  return entry;
}

// The session, the tick and the lead are sent once for the whole commit, and each announced entry
// carries only its author and body. The loop copies the shared values back into the entries. Only
// announced is filled; applied entries are not part of the frame.
std::expected<SessionMessage, SessionError> read_commit(base::ByteReader& in) {
  Commit commit;
  commit.session = ZK_TRY(read_session_ref(in));
  commit.tick = ZK_TRY(read_u64(in));
  const std::uint8_t lead = ZK_TRY(read_u8(in));
  ZK_TRY(require(lead <= kMaxInputLead, Kind::Bounds));
  const std::size_t count = ZK_TRY(read_count(in, kMaxCommitEntries));
  // The lead belongs to the announced entries: a commit without any is decoded whatever lead it
  // carries, and written again with lead 0.
  ZK_TRY(require(commit.tick <= kLastTick - lead, Kind::Bounds));
  // The sum can't wrap, as the line above refuses a tick too close to the end. It may still equal
  // the last tick, for instance tick kLastTick - 2 with lead 2. That matters only when entries
  // follow, since their next_tick would then wrap to 0.
  const std::uint64_t apply_tick = commit.tick + lead;
  if (count > 0) ZK_TRY(require(apply_tick != kLastTick, Kind::Bounds));
  commit.announced.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Entry entry;
    entry.author = ZK_TRY(read_peer(in));
    entry.body = ZK_TRY(read_entry_body(in));
    entry.identity = commit.session.identity;
    entry.revision = commit.session.revision;
    entry.issued_tick = commit.tick;
    entry.apply_tick = apply_tick;
    entry.next_tick = apply_tick + 1;
    // The body was bounded while it was read; what this adds is the test of the author and of the
    // copied session identity and revision for zero.
    ZK_TRY(check_entry(entry));
    commit.announced.push_back(std::move(entry));
  }
  return commit;
}

// The sub-kind numbers are the positions of the alternatives in Control's action variant, because
// the writer sends action.index(). Moving an alternative changes the wire format, and the cases
// here must move with it.
std::expected<SessionMessage, SessionError> read_control(base::ByteReader& in) {
  Control control;
  control.session = ZK_TRY(read_session_ref(in));
  control.sequence = ZK_TRY(read_u64(in));
  control.tick = ZK_TRY(read_u64(in));
  const std::uint8_t sub_kind = ZK_TRY(read_u8(in));
  switch (sub_kind) {
    case 0:
      control.action = Control::SetPaused{ZK_TRY(read_bool(in))};
      break;
    case 1: {
      const PeerId peer = ZK_TRY(read_peer(in));
      control.action = Control::PeerLeft{peer, ZK_TRY(read_bool(in))};
      break;
    }
    case 2:
      control.action = Control::PeerReturned{ZK_TRY(read_peer(in))};
      break;
    case 3: {
      const std::uint8_t reason = ZK_TRY(read_u8(in));
      // The writer applies the same limit, so both ends agree on which reasons can travel.
      ZK_TRY(require(reason <= kMaxEndReason, Kind::Bounds));
      control.action = Control::End{reason};
      break;
    }
    case 4: {
      const PeerId peer = ZK_TRY(read_peer(in));
      control.action = Control::PeerLeftAt{peer, ZK_TRY(read_u64(in))};
      break;
    }
    case 5:
      control.action = Control::TakeOver{ZK_TRY(read_peer(in))};
      break;
    default:
      return fail(Kind::Bounds);
  }
  return control;
}

std::expected<SessionMessage, SessionError> read_digest_report(base::ByteReader& in) {
  DigestReport report;
  report.session = ZK_TRY(read_session_ref(in));
  report.author = ZK_TRY(read_peer(in));
  report.first_tick = ZK_TRY(read_u64(in));
  const std::size_t count = ZK_TRY(read_count(in, kMaxReportDigests));
  // A report without digests is refused in both directions. The digests follow one another with no
  // tick of their own; only first_tick is sent.
  ZK_TRY(require(count >= 1, Kind::Bounds));
  report.digests.reserve(count);
  for (std::size_t i = 0; i < count; ++i) report.digests.push_back(ZK_TRY(read_digest(in)));
  return report;
}

std::expected<SessionMessage, SessionError> read_recovery_part(base::ByteReader& in) {
  RecoveryPart part;
  part.session = ZK_TRY(read_session_ref(in));
  part.record_tick = ZK_TRY(read_u64(in));
  part.part_index = ZK_TRY(read_u32(in));
  part.part_count = ZK_TRY(read_u32(in));
  part.record_length = ZK_TRY(read_u32(in));
  part.record_digest = ZK_TRY(read_digest(in));
  const std::uint16_t length = ZK_TRY(read_u16(in));
  // Tested before the bytes are taken, so a length over the limit is Bounds whether or not the
  // frame holds that many bytes. A length of 0 passes and gives an empty part.
  ZK_TRY(require(length <= kMaxRecoveryPartBytes, Kind::Bounds));
  const base::Bytes bytes = ZK_TRY_WITH(in.take(length), truncated);
  part.bytes.assign(bytes.begin(), bytes.end());
  return part;
}

std::expected<SessionMessage, SessionError> read_state_digest(base::ByteReader& in) {
  StateDigest digest;
  digest.session = ZK_TRY(read_session_ref(in));
  digest.author = ZK_TRY(read_peer(in));
  digest.tick = ZK_TRY(read_u64(in));
  digest.digest = ZK_TRY(read_digest(in));
  return digest;
}

std::expected<SessionMessage, SessionError> read_chat_request(base::ByteReader& in) {
  ChatRequest request;
  const std::uint8_t kind = ZK_TRY(read_u8(in));
  // The raw byte is bounded before the cast, so the enum holds a value up to WhisperNotice. A
  // request may not be a WhisperNotice, yet that value passes here and is refused by
  // check_chat_request once the rest has been read.
  ZK_TRY(require(kind <= static_cast<std::uint8_t>(ChatKind::WhisperNotice), Kind::Bounds));
  request.kind = static_cast<ChatKind>(kind);
  request.recipient = ZK_TRY(read_peer(in));
  const std::size_t excluded = ZK_TRY(read_count(in, kMaxChatExcluded));
  request.excluded.reserve(excluded);
  for (std::size_t i = 0; i < excluded; ++i) request.excluded.push_back(ZK_TRY(read_peer(in)));
  request.text = ZK_TRY(read_chat_text(in));
  ZK_TRY(check_chat_request(request));
  return request;
}

std::expected<SessionMessage, SessionError> read_chat_delivery(base::ByteReader& in) {
  ChatDelivery delivery;
  const std::uint8_t kind = ZK_TRY(read_u8(in));
  ZK_TRY(require(kind <= static_cast<std::uint8_t>(ChatKind::WhisperNotice), Kind::Bounds));
  delivery.kind = static_cast<ChatKind>(kind);
  delivery.sender = ZK_TRY(read_peer(in));
  delivery.recipient = ZK_TRY(read_peer(in));
  delivery.text = ZK_TRY(read_chat_text(in));
  // Which of sender and recipient must be zero depends on the kind, so this waits until all four
  // fields are known.
  ZK_TRY(check_chat_delivery(delivery));
  return delivery;
}

// Shared by read_progress and FrameWriter, so a progress message that can't be decoded can't be
// encoded either. The tick is not restricted.
std::expected<void, SessionError> check_progress(const Progress& progress) {
  return require(!is_zero(progress.session.identity) && progress.session.revision != 0 &&
                     progress.participant.value != 0,
                 Kind::Bounds);
}

// Shared by both directions like check_progress. The hint may be any byte value.
std::expected<void, SessionError> check_pacing(const Pacing& pacing) {
  return require(!is_zero(pacing.session.identity) && pacing.session.revision != 0, Kind::Bounds);
}

std::expected<SessionMessage, SessionError> read_progress(base::ByteReader& in) {
  Progress progress;
  progress.session = ZK_TRY(read_session_ref(in));
  progress.participant = ZK_TRY(read_peer(in));
  progress.tick = ZK_TRY(read_u64(in));
  ZK_TRY(check_progress(progress));
  return progress;
}

std::expected<SessionMessage, SessionError> read_pacing(base::ByteReader& in) {
  Pacing pacing;
  pacing.session = ZK_TRY(read_session_ref(in));
  pacing.hint = ZK_TRY(read_u8(in));
  ZK_TRY(check_pacing(pacing));
  return pacing;
}

// The whole length of a fixed-length kind, or 0 for a kind whose length varies.
std::size_t fixed_frame_bytes(std::uint8_t kind) {
  // The numbers must agree with read_frame_payload. A variable kind returns 0, and its shortness
  // is then found by the field readers.
  switch (kind) {
    case 1:
      return kReadyBytes;
    case 2:
      return kStartBytes;
    case 8:
      return kStateDigestBytes;
    case 11:
      return kProgressBytes;
    case 12:
      return kPacingBytes;
    default:
      return 0;
  }
}

// The kind byte is the position of the alternative in SessionMessage, since the encoder writes
// message.index(). The cases therefore have to follow the order of that variant.
std::expected<SessionMessage, SessionError> read_frame_payload(std::uint8_t kind, base::ByteReader& in) {
  switch (kind) {
    case 0:
      return read_configuration(in);
    case 1:
      return read_ready(in);
    case 2:
      return read_start(in);
    case 3:
      return read_entry(in);
    case 4:
      return read_commit(in);
    case 5:
      return read_control(in);
    case 6:
      return read_digest_report(in);
    case 7:
      return read_recovery_part(in);
    case 8:
      return read_state_digest(in);
    case 9:
      return read_chat_request(in);
    case 10:
      return read_chat_delivery(in);
    case 11:
      return read_progress(in);
    case 12:
      return read_pacing(in);
    default:
      return fail(Kind::Bounds);
  }
}

// ---- encoding, kind by kind: checked first, then written ----

struct FrameWriter {
  // The writer is borrowed from encode_session_frame, which has already put the header in it. When
  // a check fails, no payload byte has been added, and the caller drops the buffer with the
  // header.
  base::ByteWriter& out;

  std::expected<void, SessionError> operator()(const SessionConfig& config) const {
    ZK_TRY(check_configuration(config));
    write_session_ref(out, config.session);
    write_peer(out, config.host);
    write_u32(out, config.seed);
    write_u16(out, config.tick_rate);
    // The middle byte is the reserved one, which the decoder insists is 0.
    out.u8(config.input_delay).u8(0).u8(config.match_parameter);
    write_rules_identity(out, config.rules);
    write_digest(out, config.initial_state_digest);
    out.u8(static_cast<std::uint8_t>(config.participants.size()));
    for (const PeerId peer : config.participants) write_peer(out, peer);
    out.u8(static_cast<std::uint8_t>(config.controllers.size()));
    for (const TeamController& controller : config.controllers) {
      // The enum value is the wire tag, so Player must stay 0 and Computer 1 to match
      // read_controller. The field written next depends on it: four bytes for a peer, one for a
      // level.
      out.u8(static_cast<std::uint8_t>(controller.kind));
      if (controller.kind == TeamController::Kind::Player) {
        write_peer(out, controller.player);
      } else {
        out.u8(controller.level);
      }
    }
    out.u8(static_cast<std::uint8_t>(config.assets.size()));
    for (const AssetIdentity& asset : config.assets) {
      write_u16(out, asset.asset_id);
      write_u64(out, asset.size);
      write_digest(out, asset.content_digest);
    }
    return {};
  }

  std::expected<void, SessionError> operator()(const Ready& ready) const {
    write_session_ref(out, ready.session);
    write_digest(out, ready.configuration_digest);
    write_peer(out, ready.participant);
    return {};
  }

  std::expected<void, SessionError> operator()(const Start& start) const {
    write_session_ref(out, start.session);
    write_digest(out, start.configuration_digest);
    return {};
  }

  std::expected<void, SessionError> operator()(const Entry& entry) const {
    ZK_TRY(check_entry(entry));
    // A lead outside 0 to 8 must be refused here, because it is sent as one byte and the decoder
    // rebuilds the issued and next ticks from it. The sender sees Sequence, while the decoder
    // reports a bad lead or apply tick as Bounds.
    ZK_TRY(require(keeps_tick_rule(entry), Kind::Sequence));
    write_session_ref(out, SessionRef{entry.identity, entry.revision});
    write_peer(out, entry.author);
    write_u64(out, entry.apply_tick);
    out.u8(static_cast<std::uint8_t>(entry.apply_tick - entry.issued_tick));
    write_entry_body(out, entry.body);
    return {};
  }

  std::expected<void, SessionError> operator()(const Commit& commit) const {
    ZK_TRY(require(commit.applied.size() <= kMaxCommitEntries && commit.announced.size() <= kMaxCommitEntries,
                   Kind::Bounds));
    for (const Entry& entry : commit.applied) ZK_TRY(check_entry(entry));
    for (const Entry& entry : commit.announced) ZK_TRY(check_entry(entry));
    // Stays 0 when nothing is announced, so an empty commit may carry even the last tick: the
    // decoder's test is then tick <= kLastTick - 0.
    std::uint64_t lead = 0;
    if (!commit.announced.empty()) {
      const Entry& first = commit.announced.front();
      // Must precede the subtraction, which would wrap if the issued tick were the later one.
      ZK_TRY(require(keeps_tick_rule(first), Kind::Sequence));
      lead = first.apply_tick - first.issued_tick;
      for (const Entry& entry : commit.announced) {
        // Entries travel without identity, revision or ticks, so anything that differs from the
        // commit would be lost and replaced on the other side. With commit tick 50 and a first
        // entry applied at 53 the lead is 3, and an entry applied at 54 is refused because the
        // frame has room for one lead only.
        ZK_TRY(require(keeps_tick_rule(entry) && entry.identity == commit.session.identity &&
                           entry.revision == commit.session.revision && entry.issued_tick == commit.tick &&
                           entry.apply_tick - entry.issued_tick == lead,
                       Kind::Sequence));
      }
    }
    write_session_ref(out, commit.session);
    write_u64(out, commit.tick);
    out.u8(static_cast<std::uint8_t>(lead)).u8(static_cast<std::uint8_t>(commit.announced.size()));
    for (const Entry& entry : commit.announced) {
      write_peer(out, entry.author);
      write_entry_body(out, entry.body);
    }
    return {};
  }

  std::expected<void, SessionError> operator()(const Control& control) const {
    // An end reason the decoder would refuse is refused here too, so that no frame is sent that its
    // receiver cannot read.
    if (const auto* end = std::get_if<Control::End>(&control.action))
      ZK_TRY(require(end->reason <= kMaxEndReason, Kind::Bounds));
    write_session_ref(out, control.session);
    write_u64(out, control.sequence);
    write_u64(out, control.tick);
    // This index is the sub-kind that read_control switches on.
    out.u8(static_cast<std::uint8_t>(control.action.index()));
    std::visit(
        [this](const auto& action) {
          using T = std::decay_t<decltype(action)>;
          if constexpr (std::is_same_v<T, Control::SetPaused>) {
            out.u8(action.paused ? 1 : 0);
          } else if constexpr (std::is_same_v<T, Control::PeerLeft>) {
            write_peer(out, action.participant);
            out.u8(action.lost ? 1 : 0);
          } else if constexpr (std::is_same_v<T, Control::End>) {
            out.u8(action.reason);
          } else if constexpr (std::is_same_v<T, Control::PeerLeftAt>) {
            write_peer(out, action.participant);
            write_u64(out, action.tick);
          } else {
            // Reached by PeerReturned and TakeOver, whose only payload is the participant. A new
            // alternative with a participant and further fields would compile here and lose those
            // fields, so it needs a branch of its own.
            write_peer(out, action.participant);
          }
        },
        control.action);
    return {};
  }

  std::expected<void, SessionError> operator()(const DigestReport& report) const {
    // The upper bound also keeps the count within what read_digest_report accepts.
    ZK_TRY(require(!report.digests.empty() && report.digests.size() <= kMaxReportDigests, Kind::Bounds));
    write_session_ref(out, report.session);
    write_peer(out, report.author);
    write_u64(out, report.first_tick);
    out.u8(static_cast<std::uint8_t>(report.digests.size()));
    for (const DigestRecord& digest : report.digests) write_digest(out, digest);
    return {};
  }

  std::expected<void, SessionError> operator()(const RecoveryPart& part) const {
    // Comes before the length is narrowed to 16 bits, and matches the limit the decoder sets.
    ZK_TRY(require(part.bytes.size() <= kMaxRecoveryPartBytes, Kind::Bounds));
    write_session_ref(out, part.session);
    write_u64(out, part.record_tick);
    write_u32(out, part.part_index);
    write_u32(out, part.part_count);
    write_u32(out, part.record_length);
    write_digest(out, part.record_digest);
    write_u16(out, static_cast<std::uint16_t>(part.bytes.size()));
    out.raw(part.bytes);
    return {};
  }

  std::expected<void, SessionError> operator()(const StateDigest& digest) const {
    write_session_ref(out, digest.session);
    write_peer(out, digest.author);
    write_u64(out, digest.tick);
    write_digest(out, digest.digest);
    return {};
  }

  std::expected<void, SessionError> operator()(const ChatRequest& request) const {
    ZK_TRY(check_chat_request(request));
    out.u8(static_cast<std::uint8_t>(request.kind));
    write_peer(out, request.recipient);
    out.u8(static_cast<std::uint8_t>(request.excluded.size()));
    for (const PeerId peer : request.excluded) write_peer(out, peer);
    write_chat_text(out, request.text);
    return {};
  }

  std::expected<void, SessionError> operator()(const ChatDelivery& delivery) const {
    ZK_TRY(check_chat_delivery(delivery));
    out.u8(static_cast<std::uint8_t>(delivery.kind));
    write_peer(out, delivery.sender);
    write_peer(out, delivery.recipient);
    write_chat_text(out, delivery.text);
    return {};
  }

  std::expected<void, SessionError> operator()(const Progress& progress) const {
    ZK_TRY(check_progress(progress));
    write_session_ref(out, progress.session);
    write_peer(out, progress.participant);
    write_u64(out, progress.tick);
    return {};
  }

  std::expected<void, SessionError> operator()(const Pacing& pacing) const {
    ZK_TRY(check_pacing(pacing));
    write_session_ref(out, pacing.session);
    out.u8(pacing.hint);
    return {};
  }
};

// A first reservation that holds every frame of the kind without growing, within reason.
std::size_t first_reservation(const SessionMessage& message) {
  // 85 is what comes before the bytes: 7 header, 24 session, 8 record tick, three 4-byte numbers,
  // 32 digest and 2 length. These figures only size the buffer; the limit on a finished frame is
  // tested in encode_session_frame.
  if (const auto* part = std::get_if<RecoveryPart>(&message)) return 85 + part->bytes.size();
  if (std::holds_alternative<Commit>(message) || std::holds_alternative<SessionConfig>(message)) return 1536;
  return 128;
}

}  // namespace

// An action that is too long is not refused but marked. From 20 bytes the first 17 are kept and
// size becomes 20, so check_entry can still see that it is too long. Lengths above 255 are held at
// 255, as the cast would otherwise turn 256 into 0 or 260 into 4, which looks valid.
ActionBytes ActionBytes::of(std::span<const std::uint8_t> action) noexcept {
  ActionBytes out;
  out.size = static_cast<std::uint8_t>(std::min<std::size_t>(action.size(), 255));
  std::ranges::copy(action.first(std::min(action.size(), kMaxActionBytes)), out.bytes.begin());
  return out;
}

// Clips to the storage, since size may be larger than the array when the source action was too
// long.
std::span<const std::uint8_t> ActionBytes::view() const noexcept {
  return std::span(bytes).first(std::min<std::size_t>(size, kMaxActionBytes));
}

// Compares the sizes as well as the stored bytes, so a 20-byte action cut to 17 differs from a
// real 17-byte action with the same start. Bytes past the view play no part.
bool operator==(const ActionBytes& a, const ActionBytes& b) noexcept {
  return a.size == b.size && std::ranges::equal(a.view(), b.view());
}

void write_u16(base::ByteWriter& out, std::uint16_t value) {
  out.u16_le(value);
}

void write_u32(base::ByteWriter& out, std::uint32_t value) {
  out.u32_le(value);
}

// Low half first makes the whole number little-endian: 0x0000000100000002 is written as 02 00 00
// 00 01 00 00 00.
void write_u64(base::ByteWriter& out, std::uint64_t value) {
  out.u32_le(static_cast<std::uint32_t>(value)).u32_le(static_cast<std::uint32_t>(value >> 32));
}

void write_digest(base::ByteWriter& out, const DigestRecord& digest) {
  out.raw(digest.bytes);
}

// Makes no check of its own beyond the action size, so callers are expected to hold a body that
// passes check_entry. The shortest body is two zero bytes: no actor, no actions.
void write_entry_body(base::ByteWriter& out, const EntryBody& body) {
  if (body.actor) {
    out.u8(1).u8(body.actor->team).u8(body.actor->member);
    // The signed stamp is sent as its 64-bit pattern and cast back by read_entry_body, so negative
    // values survive the trip.
    write_u64(out, static_cast<std::uint64_t>(body.actor->actor_stamp));
  } else {
    out.u8(0);
  }
  out.u8(static_cast<std::uint8_t>(body.actions.size()));
  for (const ActionBytes& action : body.actions) {
    // Without this, an action marked with size 20 would announce 20 bytes while view() gives 17,
    // and everything after it would be read from the wrong place. check_entry reports the same
    // condition as an ordinary error, so it is met here only by a caller that skipped that check.
    ZK_CHECK(action.size <= kMaxActionBytes, "an action written is at most 17 bytes");
    out.u8(action.size);
    out.raw(action.view());
  }
}

// Unlike an Entry frame, which sends the apply tick and a lead, this form stores all three ticks
// in full and has no header. The field order must match read_journal_entry.
void write_journal_entry(base::ByteWriter& out, const Entry& entry) {
  out.raw(entry.identity);
  write_u64(out, entry.revision);
  write_peer(out, entry.author);
  write_u64(out, entry.issued_tick);
  write_u64(out, entry.apply_tick);
  write_u64(out, entry.next_tick);
  write_entry_body(out, entry.body);
}

void write_rules_identity(base::ByteWriter& out, const RulesIdentity& rules) {
  write_u16(out, rules.protocol_version);
  write_u32(out, rules.rules_revision);
  write_u32(out, rules.ai_policy_revision);
  write_u16(out, rules.snapshot_version);
  write_digest(out, rules.rules_digest);
}

std::expected<std::uint16_t, SessionError> read_u16(base::ByteReader& in) {
  return ZK_TRY_WITH(in.read_u16_le(), truncated);
}

std::expected<std::uint32_t, SessionError> read_u32(base::ByteReader& in) {
  return ZK_TRY_WITH(in.read_u32_le(), truncated);
}

std::expected<std::uint64_t, SessionError> read_u64(base::ByteReader& in) {
  // Taking all eight bytes first means a cut number is reported before either half is read. The
  // upper half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const base::Bytes bytes = ZK_TRY_WITH(in.take(8), truncated);
  return static_cast<std::uint64_t>(base::read_u32_le(bytes, 0)) |
         (static_cast<std::uint64_t>(base::read_u32_le(bytes, 4)) << 32);
}

std::expected<DigestRecord, SessionError> read_digest(base::ByteReader& in) {
  const base::Bytes bytes = ZK_TRY_WITH(in.take(32), truncated);
  DigestRecord digest;
  std::ranges::copy(bytes, digest.bytes.begin());
  return digest;
}

// Shared by entry frames, commits and journal entries, so a change here changes all three formats.
// It repeats the body rules of check_entry while reading, which stops a bad body at the first
// broken field.
std::expected<EntryBody, SessionError> read_entry_body(base::ByteReader& in) {
  EntryBody body;
  const std::uint8_t tag = ZK_TRY(read_u8(in));
  if (tag == 1) {
    ActorRef actor;
    actor.team = ZK_TRY(read_u8(in));
    actor.member = ZK_TRY(read_u8(in));
    actor.actor_stamp = static_cast<std::int64_t>(ZK_TRY(read_u64(in)));
    ZK_TRY(require(actor.team >= 1 && actor.team <= 6 && actor.member <= 7, Kind::Bounds));
    body.actor = actor;
  } else if (tag != 0) {
    return fail(Kind::Bounds);
  }
  const std::size_t count = ZK_TRY(read_count(in, kMaxEntryActions));
  // An actor and actions come together or not at all. Tag 0 with count 0 is a valid empty body;
  // tag 1 with count 0, or tag 0 with count 2, is refused.
  ZK_TRY(require(body.actor.has_value() == (count > 0), Kind::Bounds));
  body.actions.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t length = ZK_TRY(read_u8(in));
    // The upper bound guarantees that ActionBytes::of keeps the whole action and records its true
    // size.
    ZK_TRY(require(length >= 1 && length <= kMaxActionBytes, Kind::Bounds));
    const base::Bytes bytes = ZK_TRY_WITH(in.take(length), truncated);
    body.actions.push_back(ActionBytes::of(bytes));
  }
  return body;
}

std::expected<RulesIdentity, SessionError> read_rules_identity(base::ByteReader& in) {
  RulesIdentity rules;
  rules.protocol_version = ZK_TRY(read_u16(in));
  rules.rules_revision = ZK_TRY(read_u32(in));
  rules.ai_policy_revision = ZK_TRY(read_u32(in));
  rules.snapshot_version = ZK_TRY(read_u16(in));
  rules.rules_digest = ZK_TRY(read_digest(in));
  return rules;
}

// check_entry looks at no tick, so the three ticks come back exactly as they were stored, with no
// test of how they relate.
std::expected<Entry, SessionError> read_journal_entry(base::ByteReader& in) {
  Entry entry;
  entry.identity = ZK_TRY(read_identity(in));
  entry.revision = ZK_TRY(read_u64(in));
  entry.author = ZK_TRY(read_peer(in));
  entry.issued_tick = ZK_TRY(read_u64(in));
  entry.apply_tick = ZK_TRY(read_u64(in));
  entry.next_tick = ZK_TRY(read_u64(in));
  entry.body = ZK_TRY(read_entry_body(in));
  ZK_TRY(check_entry(entry));
  return entry;
}

// Run by the encoder before it writes and by the decoder after it reads, so both ends accept the
// same configurations. The version comes first because it has its own Kind; the other broken rules
// are all InvalidConfig.
std::expected<void, SessionError> check_configuration(const SessionConfig& config) {
  if (config.rules.protocol_version != kProtocolVersion) return fail(Kind::Version);
  const auto invalid = [](bool broken) { return require(!broken, Kind::InvalidConfig); };
  ZK_TRY(invalid(is_zero(config.session.identity) || config.session.revision == 0));
  ZK_TRY(invalid(config.host.value == 0 || config.rules.rules_revision == 0 ||
                 config.rules.ai_policy_revision == 0 || config.rules.snapshot_version == 0 ||
                 config.tick_rate != kTickRate || config.input_delay > kMaxInputLead));
  ZK_TRY(invalid(config.match_parameter < 1 || config.match_parameter > 9));
  ZK_TRY(invalid(config.participants.empty() || config.participants.size() > kMaxParticipants));
  ZK_TRY(invalid(config.controllers.size() < kMinControllers || config.controllers.size() > kMaxControllers));
  ZK_TRY(invalid(config.assets.empty() || config.assets.size() > kMaxAssetIdentities));
  // Refers to the configuration by reference and searches the list from the start; the list has
  // been bounded by kMaxParticipants before the first use.
  const auto is_participant = [&](PeerId peer) {
    return std::ranges::find(config.participants, peer) != config.participants.end();
  };
  ZK_TRY(invalid(!is_participant(config.host)));
  ZK_TRY(invalid(is_participant(PeerId{0})));
  // Strictly rising values rule out duplicates as well as disorder: 1, 3, 3 fails at the last
  // pair. A given set of participants therefore has one encoding. The asset identities below
  // follow the same rule.
  for (std::size_t i = 1; i < config.participants.size(); ++i)
    ZK_TRY(invalid(config.participants[i - 1].value >= config.participants[i].value));
  for (std::size_t i = 1; i < config.assets.size(); ++i)
    ZK_TRY(invalid(config.assets[i - 1].asset_id >= config.assets[i].asset_id));
  for (const TeamController& controller : config.controllers) {
    switch (controller.kind) {
      case TeamController::Kind::Computer:
        ZK_TRY(invalid(controller.level < 1 || controller.level > 100));
        break;
      case TeamController::Kind::Player:
        ZK_TRY(invalid(!is_participant(controller.player)));
        break;
      // The enum can hold a value that is neither kind, and the writer would send it as a tag no
      // reader accepts.
      default:
        return fail(Kind::InvalidConfig);
    }
  }
  return {};
}

// Covers the entry's origin and body but not its ticks, so callers that need the tick rule apply
// it themselves. Run before writing, it also makes the one-byte action count and sizes in
// write_entry_body fit the limits the reader sets.
std::expected<void, SessionError> check_entry(const Entry& entry) {
  const EntryBody& body = entry.body;
  ZK_TRY(require(!is_zero(entry.identity) && entry.revision != 0 && entry.author.value != 0, Kind::Bounds));
  ZK_TRY(require(body.actions.size() <= kMaxEntryActions, Kind::Bounds));
  for (const ActionBytes& action : body.actions)
    ZK_TRY(require(action.size >= 1 && action.size <= kMaxActionBytes, Kind::Bounds));
  // Compares two yes-or-no facts, so it fails both for an actor without actions and for actions
  // without an actor.
  ZK_TRY(require(body.actor.has_value() == !body.actions.empty(), Kind::Bounds));
  if (body.actor)
    ZK_TRY(require(body.actor->team >= 1 && body.actor->team <= 6 && body.actor->member <= 7, Kind::Bounds));
  return {};
}

// Works on bytes, which is enough for valid UTF-8, where C2 occurs only as the first byte of a
// two-byte character. C2 85 is refused as U+0085, while C2 A0, the no-break space, passes. A C2 at
// the very end is not followed further.
bool has_control_character(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 32 || byte == 127) return true;
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<std::uint8_t>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// The size test comes first, so a long text is turned away without being scanned, and the UTF-8
// test comes before the byte scan that relies on it. Text that is empty or nothing but white space
// is refused by the trim.
bool is_chat_text(std::string_view text) noexcept {
  return text.size() <= kMaxChatTextBytes && base::is_utf8(text) && !has_control_character(text) &&
         !base::trim_unicode_white_space(text).empty();
}

std::expected<void, SessionError> check_chat_request(const ChatRequest& request) {
  // Relies on the order of the enum: the kinds a request may carry stand no higher than Whisper,
  // which leaves out WhisperNotice.
  ZK_TRY(require(request.kind <= ChatKind::Whisper, Kind::Bounds));
  // Both sides are yes or no: a whisper needs a recipient, and the other kinds must have 0 there.
  ZK_TRY(require((request.recipient.value != 0) == (request.kind == ChatKind::Whisper), Kind::Bounds));
  ZK_TRY(require(request.excluded.size() <= kMaxChatExcluded, Kind::Bounds));
  // A whisper goes to its one recipient: it carries no exclusions.
  if (request.kind == ChatKind::Whisper) ZK_TRY(require(request.excluded.empty(), Kind::Bounds));
  for (std::size_t i = 0; i < request.excluded.size(); ++i) {
    ZK_TRY(require(request.excluded[i].value != 0, Kind::Bounds));
    // Strictly rising order also excludes duplicates, so 2, 5, 5 is refused. The test for i > 0
    // keeps the first peer from being compared with one before the list.
    if (i > 0) ZK_TRY(require(request.excluded[i - 1].value < request.excluded[i].value, Kind::Bounds));
  }
  return require(is_chat_text(request.text), Kind::Bounds);
}

// Zero stands for no peer. The kind fixes which of the two must be present, so a delivery can't
// name a sender for an anonymous line or a recipient for a public one.
std::expected<void, SessionError> check_chat_delivery(const ChatDelivery& delivery) {
  const bool sender = delivery.sender.value != 0;
  const bool recipient = delivery.recipient.value != 0;
  switch (delivery.kind) {
    case ChatKind::Say:
    case ChatKind::Emote:
      ZK_TRY(require(sender && !recipient, Kind::Bounds));
      break;
    case ChatKind::Anonymous:
      ZK_TRY(require(!sender && !recipient, Kind::Bounds));
      break;
    case ChatKind::Whisper:
      ZK_TRY(require(sender && recipient, Kind::Bounds));
      break;
    case ChatKind::WhisperNotice:
      // Returns here because a notice must have an empty text, which the closing is_chat_text test
      // would refuse.
      return require(!sender && !recipient && delivery.text.empty(), Kind::Bounds);
    default:
      return fail(Kind::Bounds);
  }
  return require(is_chat_text(delivery.text), Kind::Bounds);
}

// Writes the header, lets the variant choose the FrameWriter overload, and gives out the bytes
// only if both the message check and the size limit pass.
std::expected<std::vector<std::uint8_t>, SessionError> encode_session_frame(const SessionMessage& message) {
  base::ByteWriter out(first_reservation(message));
  out.raw(kSessionFrameMagic);
  write_u16(out, kProtocolVersion);
  out.u8(static_cast<std::uint8_t>(message.index()));
  ZK_TRY(std::visit(FrameWriter{out}, message));
  // Tested on the finished frame, as the limits on single fields don't by themselves state the
  // total. The decoder has the same limit and would refuse a longer frame.
  if (out.size() > kMaxNetworkMessageBytes) return fail(Kind::Bounds);
  return std::move(out).take();
}

std::expected<SessionMessage, SessionError> decode_session_frame(base::Bytes frame) {
  // The order of these tests is what callers can rely on. Three bytes are Truncated whatever they
  // hold; five bytes with a wrong magic are Version, but with the right magic Truncated, as the
  // version number is incomplete. An unknown kind is refused before its payload is looked at.
  if (frame.size() > kMaxNetworkMessageBytes) return fail(Kind::Bounds);
  if (frame.size() < 4) return fail(Kind::Truncated);
  if (!std::ranges::equal(frame.first(4), kSessionFrameMagic)) return fail(Kind::Version);
  if (frame.size() < 6) return fail(Kind::Truncated);
  if (base::read_u16_le(frame, 4) != kProtocolVersion) return fail(Kind::Version);
  if (frame.size() == 6) return fail(Kind::Truncated);
  const std::uint8_t kind = frame[6];
  if (kind >= kSessionMessageKinds) return fail(Kind::Bounds);
  // A fixed kind that is too short is refused before a field is read: a Progress frame of 42 bytes
  // is Truncated here. One of 44 bytes passes, and its extra byte is found below as TrailingData.
  if (const std::size_t fixed = fixed_frame_bytes(kind); fixed != 0 && frame.size() < fixed)
    return fail(Kind::Truncated);

  base::ByteReader in(frame.subspan(kFrameHeaderBytes));
  SessionMessage message = ZK_TRY(read_frame_payload(kind, in));
  // Tested only after the payload was accepted, so a broken field is reported ahead of surplus
  // bytes.
  if (in.remaining() != 0) return fail(Kind::TrailingData);
  return message;
}

// A quick look at the magic and the kind byte, with 9 the chat request and 10 the chat delivery.
// It reads neither the version nor the payload, so a frame it accepts may still fail to decode.
// The size test must come first, as it guards both accesses.
bool is_chat_frame(base::Bytes bytes) noexcept {
  return bytes.size() >= kFrameHeaderBytes && std::ranges::equal(bytes.first(4), kSessionFrameMagic) &&
         (bytes[6] == 9 || bytes[6] == 10);
}

}  // namespace zk::net
