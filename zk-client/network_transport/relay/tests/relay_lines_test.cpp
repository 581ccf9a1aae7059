/*
 * Exercises the text side of the relay protocol in the order in which data passes through it: raw
 * bytes are cut into lines, ids and quoted texts are checked, and finished lines are read as
 * connect replies. Results are often an optional inside an expected, so the tests look at both
 * layers: the outer one tells failure, the inner one tells whether there was anything to return.
 * No socket is opened here.
 */
#include "zk/relay_client/relay_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::relay_client {
namespace {

// The result refers to the characters of the caller's text. The temporary strings passed below
// live until the full append call ends, and append copies the bytes.
base::Bytes bytes_of(std::string_view text) {
  return base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string detail(const net::TransportError& error) {
  return error.text;
}

TEST(RelayLineBuffer, CutsLinesAndSplitsKeywordAndArgument) {
  RelayLineBuffer buffer;
  // Both carriage returns before the newline are dropped, and "register" stays behind as an
  // unfinished line until "-host" completes it further down.
  buffer.append(bytes_of("set-oid abc\r\r\nregister"));
  auto line = buffer.next_line();
  ASSERT_TRUE(line && *line);
  EXPECT_EQ(**line, (RelayLine{"set-oid", "abc"}));
  line = buffer.next_line();
  ASSERT_TRUE(line);
  EXPECT_FALSE(*line);
  buffer.append(bytes_of("-host\nerror two words here\n"));
  EXPECT_EQ(**buffer.next_line(), (RelayLine{"register-host", ""}));
  EXPECT_EQ(**buffer.next_line(), (RelayLine{"error", "two words here"}));
}

TEST(RelayLineBuffer, RefusesOverlongLinesAndInvalidText) {
  RelayLineBuffer overlong;
  // 513 bytes without a newline are one over the limit; the 512 below are merely an unfinished
  // line and no error.
  overlong.append(bytes_of(std::string(513, 'a')));
  EXPECT_EQ(detail(overlong.next_line().error()), "the server sent an overlong line");
  RelayLineBuffer at_limit;
  at_limit.append(bytes_of(std::string(512, 'a')));
  EXPECT_TRUE(at_limit.next_line().has_value());
  RelayLineBuffer invalid;
  // The byte 0xFF cannot occur in UTF-8, and the newline makes the line complete so that the text
  // check is reached.
  invalid.append(bytes_of("set-oid \xFF\n"));
  const auto refused = invalid.next_line();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the Noray service is unavailable: the server sent invalid text");
}

TEST(RelayIds, FollowTheIdRule) {
  EXPECT_TRUE(is_valid_relay_id("a"));
  EXPECT_TRUE(is_valid_relay_id(std::string(256, 'Z')));
  EXPECT_TRUE(is_valid_relay_id("aB9-_"));
  EXPECT_FALSE(is_valid_relay_id(std::string(257, 'Z')));
  EXPECT_FALSE(is_valid_relay_id(""));
  EXPECT_FALSE(is_valid_relay_id("a b"));
  EXPECT_FALSE(is_valid_relay_id("a/b"));
  EXPECT_EQ(quoted_text("\"full\""), "full");
  EXPECT_EQ(quoted_text("\"\""), "");
  EXPECT_FALSE(quoted_text("\""));
}

TEST(ParseRelayReply, ReadsAddressesPortsAndRefusals) {
  const platform::IpAddress server = platform::IpAddress::v4(192, 0, 2, 1);
  // A non-empty failure decides that the row must be refused, and reply is then unused.
  struct Case {
    RelayLine line;
    std::optional<RelayReply> reply;
    std::string failure;
  };
  // A "connect-relay" line brings only a port, so the expected address takes its IP from server.
  // Quotes around a "connect" argument are removed in the message, while an "error" argument keeps
  // them.
  const Case cases[] = {
      {{"connect", "192.0.2.9:4000"},
       PeerAddressReply{*platform::parse_socket_address("192.0.2.9:4000")},
       ""},
      {{"connect", "[2001:db8::1]:9000"},
       PeerAddressReply{*platform::parse_socket_address("[2001:db8::1]:9000")},
       ""},
      {{"connect-relay", "+4001"}, RelayAddressReply{platform::SocketAddress{server, 4001}}, ""},
      {{"connect-relay", "0"}, std::nullopt, "the server sent an invalid relay port"},
      {{"connect-relay", "65536"}, std::nullopt, "the server sent an invalid relay port"},
      {{"connect-relay", ""}, std::nullopt, "the server sent an invalid relay port"},
      {{"connect", "192.0.2.9"}, std::nullopt, "the server sent an invalid peer address"},
      {{"connect", "\"no such host\""}, std::nullopt, "connection refused: no such host"},
      {{"error", "\"busy\""}, std::nullopt, "connection refused: \"busy\""},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_relay_reply(c.line, server);
    if (!c.failure.empty()) {
      ASSERT_FALSE(parsed) << c.line.keyword << " " << c.line.argument;
      EXPECT_EQ(parsed.error(), relay_failure(c.failure));
      continue;
    }
    ASSERT_TRUE(parsed && *parsed) << c.line.keyword << " " << c.line.argument;
    EXPECT_EQ(**parsed, *c.reply);
  }
  // A line with another keyword is no failure: the outer result holds a value and the inner
  // optional is empty.
  const auto other = parse_relay_reply(RelayLine{"set-oid", "x"}, server);
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
}

}  // namespace
}  // namespace zk::relay_client
