/*
 * Pins how join texts and relay settings become structured addresses. A table drives
 * parse_join_address through direct and relay forms, and its refused rows also fix the exact error
 * text. The scheme test looks at the prefix cut alone. The last test covers parse_relay_setting,
 * which keeps an unreadable port as part of the host where the join parser refuses the whole text.
 */
#include "zk/relay_client/join_address.h"
#include "zk/relay_client/join_scheme.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::relay_client {
namespace {

TEST(ParseJoinAddress, ReadsTheDirectAndRelayForms) {
  struct Case {
    std::string_view text;
    std::optional<JoinAddress> expected;
  };
  // Leaves registrar_port and request_timeout at the defaults of RelayServer, since a join text
  // has no place for them.
  auto relay = [](std::string host, std::uint16_t port, std::string id, bool relay_only) {
    RelayServer server;
    server.host = std::move(host);
    server.tcp_port = port;
    return JoinAddress{RelayJoin{server, std::move(id), relay_only}};
  };
  const Case cases[] = {
      {"enet://192.0.2.7:27215", JoinAddress{DirectJoin{*platform::parse_socket_address("192.0.2.7:27215")}}},
      {"enet://[2001:db8::1]:27215",
       JoinAddress{DirectJoin{*platform::parse_socket_address("[2001:db8::1]:27215")}}},
      {"enet://192.0.2.7", std::nullopt},
      {"enet://192.0.2.7:70000", std::nullopt},
      {"noray://192.0.2.1:8890/abc", relay("192.0.2.1", 8890, "abc", false)},
      {"noray://192.0.2.1/abc", relay("192.0.2.1", 8890, "abc", false)},
      {"noray://::1/abc", relay("::1", 8890, "abc", false)},
      {"noray://[2001:db8::1]:9000/abc", relay("2001:db8::1", 9000, "abc", false)},
      {"noray://relay.example:+9000/x-Y_1?relay", relay("relay.example", 9000, "x-Y_1", true)},
      {"noray://192.0.2.1:8890/", std::nullopt},
      {"noray://192.0.2.1:8890", std::nullopt},
      {"noray:///abc", std::nullopt},
      {"noray://192.0.2.1:70000/abc", std::nullopt},
      {"noray://192.0.2.1:/abc", std::nullopt},
      {"noray://192.0.2.1:+/abc", std::nullopt},
      {"noray://192.0.2.1:-/abc", std::nullopt},
      {"192.0.2.7:27215", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_join_address(c.text);
    // An empty expected value marks a text that must be refused, and the message has to quote that
    // text back unchanged.
    if (!c.expected) {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(
          parsed.error().message(),
          "\"" + std::string(c.text) + "\" is not a join address; use enet://IP:PORT or noray://SERVER/ID");
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, *c.expected) << c.text;
  }
  // The port is absent from this text as well, so the server here is built from defaults except
  // for its host.
  const auto relay_form = std::get<RelayJoin>(*parse_join_address("noray://192.0.2.1/abc"));
  EXPECT_EQ(relay_form.server.registrar_port, kRegistrarPort);
  EXPECT_EQ(relay_form.server.request_timeout, kRelayRequestTimeout);
}

TEST(JoinAddressScheme, CutsTheTwoSchemesOnlyAsWrittenInLowerCase) {
  using Kind = JoinScheme::Kind;
  EXPECT_EQ(join_address_scheme("enet://192.0.2.7:27215"), (JoinScheme{Kind::Direct, "192.0.2.7:27215"}));
  EXPECT_EQ(join_address_scheme("noray://relay/abc"), (JoinScheme{Kind::Relay, "relay/abc"}));
  // An empty rest still counts as a recognised scheme; refusing it is left to the parsing of the
  // rest.
  EXPECT_EQ(join_address_scheme("enet://"), (JoinScheme{Kind::Direct, ""}));
  EXPECT_EQ(join_address_scheme("ENET://192.0.2.7:27215"), std::nullopt);
  EXPECT_EQ(join_address_scheme("noray:/relay/abc"), std::nullopt);
  EXPECT_EQ(join_address_scheme(" enet://192.0.2.7:27215"), std::nullopt);
}

TEST(ParseRelaySetting, NeverFailsAndTakesAnUnreadablePortAsPartOfTheName) {
  // With "abc" unreadable as a port, the whole text becomes the host and the port falls back to
  // kRelayTcpPort.
  EXPECT_EQ(parse_relay_setting("192.0.2.1:abc").host, "192.0.2.1:abc");
  EXPECT_EQ(parse_relay_setting("192.0.2.1:abc").tcp_port, kRelayTcpPort);
  EXPECT_EQ(parse_relay_setting("relay.example:9000").host, "relay.example");
  EXPECT_EQ(parse_relay_setting("relay.example:9000").tcp_port, 9000);
  EXPECT_EQ(parse_relay_setting("[2001:db8::1]:9000").host, "2001:db8::1");
  // Without brackets the last group is not taken for a port, so the full IPv6 address remains the
  // host.
  EXPECT_EQ(parse_relay_setting("2001:db8::1").host, "2001:db8::1");
  EXPECT_EQ(parse_relay_setting("relay.example:").host, "relay.example:");
  EXPECT_EQ(parse_relay_setting("").host, "");
}

}  // namespace
}  // namespace zk::relay_client
