// The lobby message codec: every type round-trips, and each defect is refused with its own error by
// the decoder and, where the rule is the writer's too, by the encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/lobby_message.h"

namespace zk::net::lobby_message_test {
namespace {

using Kind = SessionError::Kind;
using Bytes = std::vector<std::uint8_t>;

DigestRecord digest_of(std::uint8_t fill) {
  DigestRecord digest;
  digest.bytes.fill(fill);
  return digest;
}

LobbyView full_view() {
  LobbyView view;
  view.revision = 12;
  view.members = {LobbyMember{"Host", PeerId{1}, true, 7}, LobbyMember{"", PeerId{4}, false, 0}};
  view.slots = {TeamSlot{kFreeSlot, {}}, TeamSlot{kSetupSlot, {}}, TeamSlot{kMemberSlot, PeerId{4}}};
  view.setup_digest = digest_of(0x3C);
  view.setup_size = kMaxSetupBytes;
  view.door_open = true;
  view.has_password = true;
  view.teams_per_player = 5;
  view.victories_required = 9;
  view.started = true;
  view.series_locked = true;
  return view;
}

MemberEntry entry_of(std::uint32_t member) {
  return MemberEntry{PeerId{member}, "Basement game", "enet://192.168.1.4:17011", 2, 6, true, false};
}

std::vector<LobbyMessage> every_type() {
  return {
      JoinRequest{kRulesRevision, "Player One", 12, digest_of(0x99)},
      JoinRefused{JoinRefusal::WrongPassword},
      View{full_view()},
      SetupPart{digest_of(1), 85, 86, Bytes(kMaxSetupPartBytes, 0x42)},
      PickSlot{5},
      ReleaseSlot{0},
      SetReady{12, digest_of(2), true},
      MemberText{PeerId{4}, "hello \xC3\xA9"},
      Accepted{SessionIdentity{9, 8, 7}, 12},
      Leave{},
      Challenge{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, true},
      OfferedTeams{{Bytes(kTeamRecordBytes, 1), Bytes(kTeamRecordBytes, 2)}},
      OwnEntry{entry_of(4)},
      MemberEntries{{entry_of(2), entry_of(3)}},
      MemberIdList{{PeerId{2}, PeerId{9}}},
  };
}

Bytes encoded(const LobbyMessage& message) {
  auto bytes = encode_lobby_message(message);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  return bytes.value_or(Bytes{});
}

Bytes header(std::string_view magic, std::uint16_t version, std::optional<std::uint8_t> type) {
  base::ByteWriter out;
  out.text(magic).u16_le(version);
  if (type) out.u8(*type);
  return std::move(out).take();
}

Bytes with(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

Bytes grown(Bytes bytes, std::size_t extra) {
  bytes.resize(bytes.size() + extra, 0);
  return bytes;
}

Bytes shrunk(Bytes bytes, std::size_t less) {
  bytes.resize(bytes.size() - less);
  return bytes;
}

TEST(LobbyMessage, EveryTypeRoundTrips) {
  const std::vector<LobbyMessage> messages = every_type();
  ASSERT_EQ(messages.size(), kLobbyMessageTypes);
  for (const LobbyMessage& message : messages) {
    const Bytes bytes = encoded(message);
    EXPECT_EQ(bytes[6], message.index() + 1);
    EXPECT_TRUE(is_lobby_message(bytes));
    const auto back = decode_lobby_message(bytes);
    ASSERT_TRUE(back.has_value()) << message.index() + 1 << ": " << back.error().message();
    EXPECT_EQ(*back, message) << message.index() + 1;
  }
  // The empty forms.
  for (const LobbyMessage& message : std::vector<LobbyMessage>{
           View{LobbyView{}}, JoinRequest{27, "", 0, std::nullopt}, OwnEntry{}, MemberEntries{},
           MemberIdList{}, OfferedTeams{}, SetupPart{digest_of(0), 0, 1, {}}, MemberText{PeerId{1}, ""}}) {
    const auto back = decode_lobby_message(encoded(message));
    ASSERT_TRUE(back.has_value()) << message.index() + 1 << ": " << back.error().message();
    EXPECT_EQ(*back, message);
  }
}

TEST(LobbyMessage, FixedTypesHaveTheirLengths) {
  const std::vector<LobbyMessage> messages = every_type();
  EXPECT_EQ(encoded(messages[1]).size(), 8u);
  EXPECT_EQ(encoded(messages[4]).size(), 8u);
  EXPECT_EQ(encoded(messages[5]).size(), 8u);
  EXPECT_EQ(encoded(messages[6]).size(), 44u);
  EXPECT_EQ(encoded(messages[8]).size(), 27u);
  EXPECT_EQ(encoded(messages[9]).size(), 7u);
  EXPECT_EQ(encoded(messages[10]).size(), 24u);
  EXPECT_EQ(encoded(messages[3]).size(), 45u + kMaxSetupPartBytes);
  EXPECT_EQ(encoded(messages[11]).size(), 8u + 2 * kTeamRecordBytes);
  // Without a proof the request ends right after its tag.
  const Bytes request = encoded(JoinRequest{27, "ab", 3, std::nullopt});
  EXPECT_EQ(request.size(), 7u + 4 + 3 + 2);
}

TEST(LobbyMessage, TheDecoderRefusesEachDefectWithItsError) {
  const std::vector<LobbyMessage> messages = every_type();
  const Bytes leave = encoded(Leave{});
  const Bytes request = encoded(JoinRequest{27, "ab", 3, std::nullopt});
  const Bytes part = encoded(SetupPart{digest_of(1), 2, 5, Bytes(10, 7)});
  const Bytes teams = encoded(messages[11]);
  // A view of one member "Host" (id at 12, name at 16, nation 21, ready 22), one slot (23, kind 24,
  // holder 25), then digest 29, size 61, and the six trailing bytes from 65.
  LobbyView small;
  small.members = {LobbyMember{"Host", PeerId{1}, true, 7}};
  small.slots = {TeamSlot{kMemberSlot, PeerId{1}}};
  const Bytes view = encoded(View{small});
  ASSERT_EQ(view.size(), 71u);

  const auto text_of = [](std::string_view name) {
    base::ByteWriter out;
    out.raw(kLobbyMessageMagic)
        .u16_le(11)
        .u8(1)
        .u32_le(27)
        .u8(static_cast<std::uint8_t>(name.size()))
        .text(name);
    out.u8(0).u8(0);
    return std::move(out).take();
  };
  const struct {
    const char* name;
    Bytes bytes;
    Kind kind;
  } cases[] = {
      {"16385 bytes", grown(leave, kMaxNetworkMessageBytes + 1 - leave.size()), Kind::Bounds},
      {"3 bytes", Bytes{'Z', 'K', 'L'}, Kind::Truncated},
      {"a session frame", header("ZKNS", 11, 2), Kind::Version},
      {"version 12", header("ZKLB", 12, 10), Kind::Version},
      {"the header alone", header("ZKLB", 11, std::nullopt), Kind::Truncated},
      {"type 0", header("ZKLB", 11, 0), Kind::Bounds},
      {"type 16", header("ZKLB", 11, 16), Kind::Bounds},
      {"an 8-byte leave", grown(leave, 1), Kind::TrailingData},
      {"refusal 8", with(encoded(messages[1]), 7, 8), Kind::Bounds},
      {"slot 6", with(encoded(messages[4]), 7, 6), Kind::Bounds},
      {"release slot 6", with(encoded(messages[5]), 7, 6), Kind::Bounds},
      {"a 65-byte name", text_of(std::string(65, 'n')), Kind::Bounds},
      {"a line feed in the name", text_of("a\nb"), Kind::Bounds},
      {"a name that is not UTF-8", text_of("a\xC3"), Kind::Bounds},
      {"proof tag 2", with(request, 15, 2), Kind::Bounds},
      {"a proof cut short", grown(with(request, 15, 1), 31), Kind::Truncated},
      {"part count 0", with(with(part, 41, 0), 42, 0), Kind::Bounds},
      {"part count 87", with(part, 41, 87), Kind::Bounds},
      {"index equal to the count", with(part, 39, 5), Kind::Bounds},
      {"a part of 12289 bytes", with(with(part, 43, 0x01), 44, 0x30), Kind::Bounds},
      {"a part cut short", shrunk(part, 1), Kind::Truncated},
      {"9 members", with(view, 11, 9), Kind::Bounds},
      {"member id 0", with(view, 12, 0), Kind::Bounds},
      {"ready 2", with(view, 22, 2), Kind::Bounds},
      {"7 slots", with(view, 23, 7), Kind::Bounds},
      {"slot kind 3", with(view, 24, 3), Kind::Bounds},
      {"holder 0", with(view, 25, 0), Kind::Bounds},
      {"setup size 1048577", with(with(view, 61, 1), 63, 0x10), Kind::Bounds},
      {"door byte 2", with(view, 65, 2), Kind::Bounds},
      {"teams per player 0", with(view, 67, 0), Kind::Bounds},
      {"teams per player 6", with(view, 67, 6), Kind::Bounds},
      {"victories 0", with(view, 68, 0), Kind::Bounds},
      {"victories 10", with(view, 68, 10), Kind::Bounds},
      {"series byte 2", with(view, 70, 2), Kind::Bounds},
      {"a view cut short", shrunk(view, 1), Kind::Truncated},
      {"two teams in 823 bytes", shrunk(teams, 1), Kind::Truncated},
      {"6 teams", with(teams, 7, 6), Kind::Bounds},
      {"member text from 0", with(encoded(messages[7]), 7, 0), Kind::Bounds},
      {"an id list holding 0", with(encoded(messages[14]), 12, 0), Kind::Bounds},
      {"9 ids", with(encoded(messages[14]), 7, 9), Kind::Bounds},
      {"own entry tag 2", with(encoded(messages[12]), 7, 2), Kind::Bounds},
      {"an entry of member 0", with(encoded(messages[12]), 8, 0), Kind::Bounds},
      {"9 entries", with(encoded(messages[13]), 7, 9), Kind::Bounds},
      {"challenge flag 2", with(encoded(messages[10]), 23, 2), Kind::Bounds},
  };
  for (const auto& c : cases) {
    const auto result = decode_lobby_message(c.bytes);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), SessionError::of(c.kind)) << c.name << ": " << result.error().message();
  }
  // Two records with their 824 bytes are accepted.
  EXPECT_TRUE(decode_lobby_message(teams).has_value());
  EXPECT_EQ(teams.size(), 8u + 824u);
}

TEST(LobbyMessage, TheEncoderRefusesWhatTheRulesForbid) {
  const auto view_with = [](auto edit) {
    LobbyView view = full_view();
    edit(view);
    return LobbyMessage{View{view}};
  };
  const struct {
    const char* name;
    LobbyMessage message;
  } cases[] = {
      {"a 65-byte name", JoinRequest{27, std::string(65, 'n'), 0, std::nullopt}},
      {"a control character in the name", JoinRequest{27, "a\x7F", 0, std::nullopt}},
      {"a 411-byte record", OfferedTeams{{Bytes(411, 0)}}},
      {"six records", OfferedTeams{std::vector<Bytes>(6, Bytes(kTeamRecordBytes, 0))}},
      {"slot 6", PickSlot{6}},
      {"release slot 6", ReleaseSlot{6}},
      {"text from member 0", MemberText{PeerId{}, "hi"}},
      {"a 241-byte text", MemberText{PeerId{2}, std::string(241, 't')}},
      {"part count 0", SetupPart{{}, 0, 0, {}}},
      {"part count 87", SetupPart{{}, 0, 87, {}}},
      {"index equal to the count", SetupPart{{}, 3, 3, {}}},
      {"a part of 12289 bytes", SetupPart{{}, 0, 1, Bytes(12'289, 0)}},
      {"9 members", view_with([](LobbyView& v) {
         v.members.resize(9, LobbyMember{"m", PeerId{3}, false, 0});
       })},
      {"7 slots", view_with([](LobbyView& v) { v.slots.resize(7); })},
      {"member id 0", view_with([](LobbyView& v) { v.members[1].id = PeerId{}; })},
      {"a held slot without member", view_with([](LobbyView& v) { v.slots[2].owner = PeerId{}; })},
      {"slot kind 3", view_with([](LobbyView& v) { v.slots[0].kind = 3; })},
      {"setup size 1048577", view_with([](LobbyView& v) { v.setup_size = kMaxSetupBytes + 1; })},
      {"teams per player 0", view_with([](LobbyView& v) { v.teams_per_player = 0; })},
      {"teams per player 6", view_with([](LobbyView& v) { v.teams_per_player = 6; })},
      {"victories 0", view_with([](LobbyView& v) { v.victories_required = 0; })},
      {"victories 10", view_with([](LobbyView& v) { v.victories_required = 10; })},
      {"an entry of member 0", OwnEntry{entry_of(0)}},
      {"a 201-byte address",
       MemberEntries{{MemberEntry{PeerId{2}, "n", std::string(201, 'a'), 0, 0, false, false}}}},
      {"9 entries", MemberEntries{std::vector<MemberEntry>(9, entry_of(2))}},
      {"9 ids", MemberIdList{std::vector<PeerId>(9, PeerId{2})}},
      {"an id 0", MemberIdList{{PeerId{2}, PeerId{}}}},
      {"refusal 8", JoinRefused{static_cast<JoinRefusal>(8)}},
  };
  for (const auto& c : cases) {
    const auto result = encode_lobby_message(c.message);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), SessionError::of(Kind::Bounds)) << c.name;
  }
}

TEST(LobbyMessage, IsLobbyMessageLooksOnlyAtTheMagic) {
  EXPECT_TRUE(is_lobby_message(Bytes{'Z', 'K', 'L', 'B'}));
  EXPECT_TRUE(is_lobby_message(header("ZKLB", 3, 99)));
  EXPECT_FALSE(is_lobby_message(Bytes{'Z', 'K', 'L'}));
  EXPECT_FALSE(is_lobby_message(header("ZKNS", 11, 1)));
}

}  // namespace
}  // namespace zk::net::lobby_message_test
