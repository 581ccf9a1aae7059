// The session frame codec: every kind round-trips, the decoder refuses each defect with its own error
// in the promised order, and the encoder refuses what the decoder would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/network_error.h"
#include "zk/net/session_frame.h"

namespace zk::net::session_frame_test {
namespace {

using Kind = SessionError::Kind;
using Frame = std::vector<std::uint8_t>;

constexpr SessionIdentity kIdentity = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr SessionRef kSession{kIdentity, 7};

DigestRecord digest_of(std::uint8_t fill) {
  DigestRecord digest;
  digest.bytes.fill(fill);
  return digest;
}

SessionConfig valid_config() {
  SessionConfig config;
  config.session = kSession;
  config.host = kHostPeer;
  config.seed = 0xDEADBEEF;
  config.input_delay = 2;
  config.match_parameter = 3;
  config.rules.ai_policy_revision = 4;
  config.rules.snapshot_version = 5;
  config.rules.rules_digest = digest_of(0x11);
  config.initial_state_digest = digest_of(0x22);
  config.participants = {PeerId{1}, PeerId{2}, PeerId{4}};
  config.controllers = {TeamController{TeamController::Kind::Player, PeerId{1}, 0},
                        TeamController{TeamController::Kind::Computer, PeerId{}, 55},
                        TeamController{TeamController::Kind::Player, PeerId{4}, 0}};
  config.assets = {AssetIdentity{1, 1000, digest_of(0x33)}, AssetIdentity{9, 20, digest_of(0x44)}};
  return config;
}

EntryBody body_with(std::size_t actions, std::size_t bytes) {
  EntryBody body;
  if (actions > 0) body.actor = ActorRef{2, 5, -12345};
  for (std::size_t i = 0; i < actions; ++i)
    body.actions.push_back(ActionBytes::of(std::vector<std::uint8_t>(bytes, std::uint8_t(i + 1))));
  return body;
}

Entry entry_at(std::uint64_t issued, std::uint64_t lead, EntryBody body = body_with(2, 5)) {
  Entry entry;
  entry.body = std::move(body);
  entry.identity = kIdentity;
  entry.revision = kSession.revision;
  entry.issued_tick = issued;
  entry.apply_tick = issued + lead;
  entry.next_tick = issued + lead + 1;
  entry.author = PeerId{2};
  return entry;
}

Commit full_commit() {
  Commit commit;
  commit.session = kSession;
  commit.tick = 100;
  for (std::uint32_t author = 1; author <= 8; ++author) {
    Entry entry = entry_at(100, 3, body_with(8, 17));
    entry.author = PeerId{author};
    commit.announced.push_back(std::move(entry));
  }
  return commit;
}

ChatRequest say(std::string text) {
  return ChatRequest{ChatKind::Say, PeerId{}, {PeerId{2}, PeerId{5}}, std::move(text)};
}

// One valid message of every kind.
std::vector<SessionMessage> every_kind() {
  return {
      valid_config(),
      Ready{kSession, digest_of(0x55), PeerId{3}},
      Start{kSession, digest_of(0x66)},
      entry_at(40, 4),
      full_commit(),
      Control{kSession, 9, 50, Control::PeerLeft{PeerId{3}, true}},
      DigestReport{kSession, PeerId{2}, 30, {digest_of(1), digest_of(2), digest_of(3)}},
      RecoveryPart{kSession, 60, 1, 3, 40000, digest_of(0x77), std::vector<std::uint8_t>(300, 0xAB)},
      StateDigest{kSession, PeerId{2}, 61, digest_of(0x88)},
      ChatRequest{ChatKind::Whisper, PeerId{3}, {}, "only for you"},
      ChatDelivery{ChatKind::Emote, PeerId{2}, PeerId{}, "waves"},
      Progress{kSession, PeerId{2}, 400},
      Pacing{kSession, 255},
  };
}

Frame encoded(const SessionMessage& message) {
  auto bytes = encode_session_frame(message);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  return bytes.value_or(Frame{});
}

std::expected<SessionMessage, SessionError> decode(const Frame& frame) {
  return decode_session_frame(frame);
}

SessionError error(Kind kind) {
  return SessionError::of(kind);
}

TEST(SessionFrame, EveryKindRoundTrips) {
  const std::vector<SessionMessage> messages = every_kind();
  ASSERT_EQ(messages.size(), kSessionMessageKinds);
  for (const SessionMessage& message : messages) {
    const Frame frame = encoded(message);
    ASSERT_GE(frame.size(), kFrameHeaderBytes);
    EXPECT_EQ(frame[6], message.index());
    const auto back = decode(frame);
    ASSERT_TRUE(back.has_value()) << message.index() << ": " << back.error().message();
    EXPECT_EQ(*back, message) << message.index();
  }
}

TEST(SessionFrame, FixedKindsHaveTheirLengths) {
  const std::vector<SessionMessage> messages = every_kind();
  EXPECT_EQ(encoded(messages[1]).size(), 67u);
  EXPECT_EQ(encoded(messages[2]).size(), 63u);
  EXPECT_EQ(encoded(messages[8]).size(), 75u);
  EXPECT_EQ(encoded(messages[11]).size(), 43u);
  EXPECT_EQ(encoded(messages[12]).size(), 32u);
  EXPECT_EQ(encoded(entry_at(5, 0, EntryBody{})).size(), 44u + 2u);
  const struct {
    Control::Action action;
    std::size_t size;
  } controls[] = {{Control::SetPaused{true}, 49},           {Control::PeerLeft{PeerId{3}, false}, 53},
                  {Control::PeerReturned{PeerId{3}}, 52},   {Control::End{5}, 49},
                  {Control::PeerLeftAt{PeerId{3}, 77}, 60}, {Control::TakeOver{PeerId{2}}, 52}};
  for (const auto& c : controls) {
    const Control control{kSession, 1, 2, c.action};
    const Frame frame = encoded(control);
    EXPECT_EQ(frame.size(), c.size) << c.action.index();
    const auto back = decode(frame);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::get<Control>(*back), control);
  }
}

TEST(SessionFrame, AnEmptyCommitIs41BytesAndDecodesWithBothListsEmpty) {
  Commit commit{kSession, 12, {}, {entry_at(12, 0)}};
  const Frame frame = encoded(commit);
  EXPECT_EQ(frame.size(), 41u);
  EXPECT_EQ(frame[39], 0);  // lead
  // A lead without announced entries belongs to no entry: it is read over and written as 0.
  Frame led = frame;
  led[39] = 2;
  const auto led_back = decode(led);
  ASSERT_TRUE(led_back.has_value());
  EXPECT_TRUE(std::get<Commit>(*led_back).announced.empty());
  EXPECT_EQ(encoded(std::get<Commit>(*led_back)), frame);
  const auto back = decode(frame);
  ASSERT_TRUE(back.has_value());
  const Commit& decoded = std::get<Commit>(*back);
  EXPECT_TRUE(decoded.announced.empty());
  EXPECT_TRUE(decoded.applied.empty());
  EXPECT_EQ(decoded.tick, 12u);
}

TEST(SessionFrame, ACommitDropsItsAppliedListAndRebuildsTheAnnouncedTicks) {
  Commit commit = full_commit();
  commit.applied.push_back(entry_at(97, 3));
  const auto back = decode(encoded(commit));
  ASSERT_TRUE(back.has_value());
  commit.applied.clear();
  EXPECT_EQ(std::get<Commit>(*back), commit);
}

// Patches a valid frame of `message` with `edit` and expects `kind` from the decoder.
struct DecodeCase {
  const char* name;
  Frame frame;
  Kind kind;
};

Frame with(Frame frame, std::size_t offset, std::uint8_t value) {
  frame.at(offset) = value;
  return frame;
}

Frame grown(Frame frame, std::size_t extra) {
  frame.resize(frame.size() + extra, 0);
  return frame;
}

Frame shrunk(Frame frame, std::size_t less) {
  frame.resize(frame.size() - less);
  return frame;
}

Frame header(std::string_view magic, std::uint16_t version, std::optional<std::uint8_t> kind) {
  base::ByteWriter out;
  out.text(magic).u16_le(version);
  if (kind) out.u8(*kind);
  return std::move(out).take();
}

// The frame of an entry written by hand, so that the decoder sees values the encoder refuses.
Frame raw_entry(std::uint64_t apply, std::uint8_t lead, const EntryBody& body,
                std::uint8_t actor_tag = 0xFF) {
  base::ByteWriter out;
  out.raw(kSessionFrameMagic).u16_le(kProtocolVersion).u8(3).raw(kIdentity);
  write_u64(out, kSession.revision);
  write_u32(out, 2);
  write_u64(out, apply);
  out.u8(lead);
  Frame bytes = std::move(out).take();
  base::ByteWriter rest;
  write_entry_body(rest, body);
  Frame tail = std::move(rest).take();
  if (actor_tag != 0xFF) tail[0] = actor_tag;
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

Frame raw_chat_request(std::uint8_t kind, std::uint32_t recipient, std::vector<std::uint32_t> excluded,
                       std::string_view text) {
  base::ByteWriter out;
  out.raw(kSessionFrameMagic).u16_le(kProtocolVersion).u8(9).u8(kind).u32_le(recipient);
  out.u8(static_cast<std::uint8_t>(excluded.size()));
  for (auto peer : excluded) out.u32_le(peer);
  out.u16_le(static_cast<std::uint16_t>(text.size())).text(text);
  return std::move(out).take();
}

Frame raw_chat_delivery(std::uint8_t kind, std::uint32_t sender, std::uint32_t recipient,
                        std::string_view text) {
  base::ByteWriter out;
  out.raw(kSessionFrameMagic).u16_le(kProtocolVersion).u8(10).u8(kind).u32_le(sender).u32_le(recipient);
  out.u16_le(static_cast<std::uint16_t>(text.size())).text(text);
  return std::move(out).take();
}

Frame recovery_frame(std::size_t part_bytes) {
  RecoveryPart part{kSession,
                    1,
                    0,
                    1,
                    static_cast<std::uint32_t>(part_bytes),
                    digest_of(9),
                    std::vector<std::uint8_t>(std::min(part_bytes, kMaxRecoveryPartBytes), 0x5A)};
  Frame frame = encoded(part);
  if (part_bytes > kMaxRecoveryPartBytes) {
    base::put_u16_le(frame, 83, static_cast<std::uint16_t>(part_bytes));
    frame.push_back(0x5A);
  }
  return frame;
}

TEST(SessionFrame, TheDecoderRefusesEachDefectWithItsError) {
  const std::vector<SessionMessage> messages = every_kind();
  const Frame start = encoded(messages[2]);
  const Frame config = encoded(valid_config());
  const Frame report = encoded(messages[6]);
  const Frame control = encoded(Control{kSession, 1, 2, Control::End{5}});
  const Frame paused = encoded(Control{kSession, 1, 2, Control::SetPaused{true}});
  const Frame progress = encoded(messages[11]);
  const Frame pacing = encoded(messages[12]);
  const std::string long_text(241, 'a');

  const DecodeCase cases[] = {
      {"16385 bytes", grown(start, kMaxNetworkMessageBytes + 1 - start.size()), Kind::Bounds},
      {"3 bytes", Frame{'Z', 'K', 'N'}, Kind::Truncated},
      {"a lobby magic", Frame{'Z', 'K', 'L', 'B'}, Kind::Version},
      {"a lobby magic with a header", header("ZKLB", 11, 2), Kind::Version},
      {"5 bytes", Frame{'Z', 'K', 'N', 'S', 11}, Kind::Truncated},
      {"version 10", header("ZKNS", 10, 2), Kind::Version},
      {"the header alone", header("ZKNS", 11, std::nullopt), Kind::Truncated},
      {"kind 13", header("ZKNS", 11, 13), Kind::Bounds},
      {"a start with one extra byte", grown(start, 1), Kind::TrailingData},
      {"a start one byte short", shrunk(start, 1), Kind::Truncated},
      {"an entry with lead 9", raw_entry(40, 9, body_with(1, 3)), Kind::Bounds},
      {"an entry applying at the last tick", raw_entry(~std::uint64_t{0}, 0, body_with(1, 3)), Kind::Bounds},
      {"an entry applying before its lead", raw_entry(3, 4, body_with(1, 3)), Kind::Bounds},
      {"an actor without actions", raw_entry(40, 1, EntryBody{ActorRef{1, 0, 0}, {}}), Kind::Bounds},
      {"actions without an actor", raw_entry(40, 1, body_with(1, 3), 0), Kind::Bounds},
      {"actor tag 2", raw_entry(40, 1, body_with(1, 3), 2), Kind::Bounds},
      {"an action of 18 bytes", with(raw_entry(40, 1, body_with(1, 17)), 56, 18), Kind::Bounds},
      {"an action of 0 bytes", with(raw_entry(40, 1, body_with(1, 17)), 56, 0), Kind::Bounds},
      {"9 actions", with(raw_entry(40, 1, body_with(1, 3)), 55, 9), Kind::Bounds},
      {"control sub-kind 6", with(control, 47, 6), Kind::Bounds},
      {"end reason 6", with(control, 48, 6), Kind::Bounds},
      {"paused byte 2", with(paused, 48, 2), Kind::Bounds},
      {"0 digests", shrunk(with(report, 43, 0), 3 * 32), Kind::Bounds},
      {"17 digests", grown(with(report, 43, 17), 14 * 32), Kind::Bounds},
      {"a digest short", shrunk(report, 1), Kind::Truncated},
      {"a recovery part of 15361 bytes", recovery_frame(15'361), Kind::Bounds},
      {"a whisper without recipient", raw_chat_request(3, 0, {}, "hi"), Kind::Bounds},
      {"a say with a recipient", raw_chat_request(0, 3, {}, "hi"), Kind::Bounds},
      {"spaces only", raw_chat_request(0, 0, {}, "    "), Kind::Bounds},
      {"241 bytes", raw_chat_request(0, 0, {}, long_text), Kind::Bounds},
      {"a tab", raw_chat_request(0, 0, {}, "a\tb"), Kind::Bounds},
      {"a C1 control",
       raw_chat_request(0, 0, {},
                        "a\xC2\x85"
                        "b"),
       Kind::Bounds},
      {"not UTF-8", raw_chat_request(0, 0, {}, "a\xFF"), Kind::Bounds},
      {"excluded 5, 3", raw_chat_request(0, 0, {5, 3}, "hi"), Kind::Bounds},
      {"excluded 0", raw_chat_request(0, 0, {0}, "hi"), Kind::Bounds},
      {"request kind 4", raw_chat_request(4, 0, {}, "hi"), Kind::Bounds},
      {"request kind 5", raw_chat_request(5, 0, {}, "hi"), Kind::Bounds},
      {"9 excluded", raw_chat_request(0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "hi"), Kind::Bounds},
      {"a text cut short", shrunk(raw_chat_request(0, 0, {}, "hello"), 1), Kind::Truncated},
      {"a whisper notice with text", raw_chat_delivery(4, 0, 0, "x"), Kind::Bounds},
      {"a whisper notice with a sender", raw_chat_delivery(4, 2, 0, ""), Kind::Bounds},
      {"delivery kind 5", raw_chat_delivery(5, 2, 0, "x"), Kind::Bounds},
      {"an anonymous line with a sender", raw_chat_delivery(2, 2, 0, "x"), Kind::Bounds},
      {"a delivered whisper without recipient", raw_chat_delivery(3, 2, 0, "x"), Kind::Bounds},
      {"configuration reserved byte 1", with(config, 42, 1), Kind::Bounds},
      {"configuration match parameter 0", with(config, 43, 0), Kind::Bounds},
      {"configuration match parameter 10", with(config, 43, 10), Kind::Bounds},
      {"configuration protocol 12", with(config, 44, 12), Kind::Version},
      {"configuration tick rate 60", with(config, 39, 60), Kind::InvalidConfig},
      {"configuration 9 participants", with(config, 120, 9), Kind::Bounds},
      {"configuration participants 2, 1", with(with(config, 121, 2), 125, 1), Kind::InvalidConfig},
      {"configuration controller tag 2", with(config, 134, 2), Kind::Bounds},
      {"configuration with a byte more", grown(config, 1), Kind::TrailingData},
      {"configuration cut short", shrunk(config, 1), Kind::Truncated},
  };
  for (const DecodeCase& c : cases) {
    const auto result = decode(c.frame);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), error(c.kind)) << c.name << ": " << result.error().message();
  }
  // The whole-zero identity of a progress or pacing frame.
  Frame zero_progress = progress;
  std::fill(zero_progress.begin() + 7, zero_progress.begin() + 23, 0);
  Frame zero_pacing = pacing;
  std::fill(zero_pacing.begin() + 7, zero_pacing.begin() + 23, 0);
  EXPECT_EQ(decode(zero_progress).error(), error(Kind::Bounds));
  EXPECT_EQ(decode(zero_pacing).error(), error(Kind::Bounds));
}

TEST(SessionFrame, TheEdgesThatAreAccepted) {
  const Frame entry = encoded(entry_at(40, 8, body_with(8, 17)));
  ASSERT_TRUE(decode(entry).has_value());

  const Frame recovery = recovery_frame(kMaxRecoveryPartBytes);
  EXPECT_EQ(recovery.size(), 15'445u);
  ASSERT_TRUE(decode(recovery).has_value());

  const std::string text(240, 'x');
  ASSERT_TRUE(decode(encoded(say(text))).has_value());
  const ChatDelivery notice{ChatKind::WhisperNotice, PeerId{}, PeerId{}, ""};
  const auto back = decode(encoded(notice));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<ChatDelivery>(*back), notice);
  // Trimming takes Unicode white space, not only spaces.
  EXPECT_FALSE(is_chat_text("\xE3\x80\x80"));
  EXPECT_TRUE(is_chat_text(" \xC3\xA9t\xC3\xA9 "));
}

TEST(SessionFrame, TheEncoderRefusesWhatTheRulesForbid) {
  struct Case {
    const char* name;
    SessionMessage message;
    Kind kind;
  };
  SessionConfig tick_rate = valid_config();
  tick_rate.tick_rate = 60;
  SessionConfig protocol = valid_config();
  protocol.rules.protocol_version = 12;
  SessionConfig one_controller = valid_config();
  one_controller.controllers.resize(1);
  SessionConfig descending = valid_config();
  descending.participants = {PeerId{2}, PeerId{1}};
  SessionConfig stranger = valid_config();
  stranger.controllers[0].player = PeerId{3};
  SessionConfig level = valid_config();
  level.controllers[1].level = 101;
  SessionConfig no_session = valid_config();
  no_session.session.identity = {};
  SessionConfig assets = valid_config();
  assets.assets[1].asset_id = 1;
  SessionConfig host = valid_config();
  host.host = PeerId{3};

  Entry nine_apart = entry_at(40, 9);
  Entry next_wrong = entry_at(40, 1);
  next_wrong.next_tick = 40;
  Entry no_actions = entry_at(40, 1, body_with(0, 0));
  no_actions.body.actor = ActorRef{1, 0, 0};
  Entry no_actor = entry_at(40, 1, body_with(1, 4));
  no_actor.body.actor.reset();
  Entry empty_action = entry_at(40, 1, body_with(1, 0));
  Entry long_action = entry_at(40, 1, body_with(1, 18));
  Entry team_7 = entry_at(40, 1);
  team_7.body.actor->team = 7;
  Entry no_author = entry_at(40, 1);
  no_author.author = PeerId{};

  Commit mixed_leads = full_commit();
  mixed_leads.announced[3] = entry_at(100, 2);
  Commit other_tick = full_commit();
  other_tick.announced[0] = entry_at(101, 2);
  Commit nine_entries = full_commit();
  nine_entries.announced.push_back(entry_at(100, 3));
  Commit bad_applied = full_commit();
  bad_applied.applied.push_back(no_author);

  DigestReport no_digests{kSession, PeerId{2}, 1, {}};
  DigestReport many_digests{kSession, PeerId{2}, 1, std::vector<DigestRecord>(17)};
  RecoveryPart big{kSession, 1, 0, 1, 1, {}, std::vector<std::uint8_t>(15'361)};

  const Case cases[] = {
      {"tick rate 60", tick_rate, Kind::InvalidConfig},
      {"protocol 12", protocol, Kind::Version},
      {"one controller", one_controller, Kind::InvalidConfig},
      {"participants 2, 1", descending, Kind::InvalidConfig},
      {"a player who is no participant", stranger, Kind::InvalidConfig},
      {"computer level 101", level, Kind::InvalidConfig},
      {"no session", no_session, Kind::InvalidConfig},
      {"assets out of order", assets, Kind::InvalidConfig},
      {"a host who is no participant", host, Kind::InvalidConfig},
      {"an entry 9 ticks apart", nine_apart, Kind::Sequence},
      {"an entry whose next tick is wrong", next_wrong, Kind::Sequence},
      {"an actor without actions", no_actions, Kind::Bounds},
      {"actions without an actor", no_actor, Kind::Bounds},
      {"an empty action", empty_action, Kind::Bounds},
      {"an 18-byte action", long_action, Kind::Bounds},
      {"team 7", team_7, Kind::Bounds},
      {"no author", no_author, Kind::Bounds},
      {"a commit of mixed leads", mixed_leads, Kind::Sequence},
      {"a commit entry of another tick", other_tick, Kind::Sequence},
      {"a commit of 9 entries", nine_entries, Kind::Bounds},
      {"a commit with a broken applied entry", bad_applied, Kind::Bounds},
      {"no digests", no_digests, Kind::Bounds},
      {"17 digests", many_digests, Kind::Bounds},
      {"a recovery part of 15361 bytes", big, Kind::Bounds},
      {"end reason 6", Control{kSession, 1, 1, Control::End{6}}, Kind::Bounds},
      {"a whisper without recipient", ChatRequest{ChatKind::Whisper, PeerId{}, {}, "hi"}, Kind::Bounds},
      {"a whisper with exclusions", ChatRequest{ChatKind::Whisper, PeerId{3}, {PeerId{2}}, "hi"}, Kind::Bounds},
      {"a say with a recipient", ChatRequest{ChatKind::Say, PeerId{3}, {}, "hi"}, Kind::Bounds},
      {"a request of kind 4", ChatRequest{ChatKind::WhisperNotice, PeerId{}, {}, "hi"}, Kind::Bounds},
      {"spaces only", say("   "), Kind::Bounds},
      {"241 bytes", say(std::string(241, 'a')), Kind::Bounds},
      {"a tab", say("a\tb"), Kind::Bounds},
      {"a notice with text", ChatDelivery{ChatKind::WhisperNotice, PeerId{}, PeerId{}, "x"}, Kind::Bounds},
      {"progress without participant", Progress{kSession, PeerId{}, 1}, Kind::Bounds},
      {"progress without revision", Progress{SessionRef{kIdentity, 0}, PeerId{2}, 1}, Kind::Bounds},
      {"pacing without a session", Pacing{SessionRef{{}, 3}, 1}, Kind::Bounds},
  };
  for (const Case& c : cases) {
    const auto result = encode_session_frame(c.message);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), error(c.kind)) << c.name << ": " << result.error().message();
  }
}

TEST(SessionFrame, IsChatFrameLooksOnlyAtMagicAndKind) {
  EXPECT_TRUE(is_chat_frame(header("ZKNS", 3, 9)));
  EXPECT_TRUE(is_chat_frame(header("ZKNS", 11, 10)));
  EXPECT_TRUE(is_chat_frame(encoded(say("hello"))));
  EXPECT_FALSE(is_chat_frame(header("ZKNS", 11, 8)));
  EXPECT_FALSE(is_chat_frame(header("ZKLB", 11, 9)));
  EXPECT_FALSE(is_chat_frame(header("ZKNS", 11, std::nullopt)));
}

TEST(SessionFrame, TheJournalFormOfAnEntryRoundTrips) {
  const Entry entry = entry_at(70, 5);
  base::ByteWriter out;
  write_journal_entry(out, entry);
  const Frame bytes = std::move(out).take();
  base::ByteReader in(bytes);
  const auto back = read_journal_entry(in);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, entry);
  EXPECT_EQ(in.remaining(), 0u);

  base::ByteReader cut(base::Bytes(bytes).first(bytes.size() - 1));
  EXPECT_EQ(read_journal_entry(cut).error(), error(Kind::Truncated));

  Entry unauthored = entry;
  unauthored.author = PeerId{};
  base::ByteWriter bad;
  write_journal_entry(bad, unauthored);
  const Frame bad_bytes = std::move(bad).take();
  base::ByteReader bad_in(bad_bytes);
  EXPECT_EQ(read_journal_entry(bad_in).error(), error(Kind::Bounds));

  base::ByteWriter rules_out;
  write_rules_identity(rules_out, valid_config().rules);
  EXPECT_EQ(rules_out.size(), 44u);
}

}  // namespace
}  // namespace zk::net::session_frame_test
