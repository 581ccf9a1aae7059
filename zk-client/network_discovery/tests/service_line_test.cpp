// The line grammar's writer and reader, the listed entry's decoding and the published pairs.
#include "zk/network_discovery/service_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/network_discovery/lobby_game.h"

namespace zk::network_discovery {
namespace {

// Checks the line grammar in both directions and the lobby data carried in it. Commands built by
// this helper are encoded and compared as text, raw lines are parsed and compared by field, and
// one round trip ties writer and reader together. A parsed reply is the input to
// decode_lobby_game, while listing_pairs produces name and value pairs of the kind a command
// holds. Refusals come back as error values, so the tests assert on the outcome before reading
// either side.
ServiceCommand command(std::vector<std::string> params,
                       std::vector<std::pair<std::string, std::string>> pairs = {}) {
  ServiceCommand c;
  c.name = "lobby/create";
  c.exchange_id = "zk0000000001";
  c.kind = ExchangeKind::Request;
  c.params = std::move(params);
  c.pairs = std::move(pairs);
  return c;
}

TEST(EncodeServiceCommand, QuotesAndEscapesParametersAndValues) {
  struct Case {
    std::string param;
    std::string token;
  };
  // Quotes are added only around text with a space, while an inner quote, line feed or carriage
  // return is escaped either way. A lone backslash is written as it is, which the reader accepts
  // because it keeps escapes it does not know.
  const Case cases[] = {
      {"plain", "plain"}, {"two words", "\"two words\""}, {"say \"hi\" now", "\"say \\\"hi\\\" now\""},
      {"a\"b", "a\\\"b"}, {"line\nfeed", "line\\nfeed"},  {"back\\slash", "back\\slash"},
      {"cr\r", "cr\\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_service_value(c.param), c.token) << c.param;
    EXPECT_EQ(encode_service_command(command({c.param})), "lobby/create?zk0000000001 " + c.token) << c.param;
  }
  EXPECT_EQ(encode_service_command(command({"enet://1.2.3.4:5"}, {{"name", "My game"}, {"players", "2"}})),
            "lobby/create?zk0000000001 enet://1.2.3.4:5 name=\"My game\" players=2");
  // Without an exchange id or parameters the line is the bare name, with no mark after it.
  ServiceCommand simple;
  simple.name = "whereami";
  EXPECT_EQ(encode_service_command(simple), "whereami");
}

TEST(EncodeServiceCommand, RefusesWhatCannotBeWritten) {
  struct Case {
    ServiceCommand command;
    std::string message;
  };
  // A dot ends the name when a line is read: "lobby.list" would come back as a success reply named
  // "lobby" with the id "list".
  ServiceCommand dotted = command({});
  dotted.name = "lobby.list";
  // These would not survive reading back: "a=b" would turn into a pair, an empty parameter would
  // vanish, and a key with a space would split into two tokens. An empty value is refused too,
  // although the reader accepts one.
  const Case cases[] = {
      {command({"a=b"}), "invalid lobby request: parameter \"a=b\""},
      {command({""}), "invalid lobby request: parameter \"\""},
      {command({}, {{"name", ""}}), "invalid lobby request: pair \"name\"=\"\""},
      {command({}, {{"", "v"}}), "invalid lobby request: pair \"\"=\"v\""},
      {command({}, {{"a b", "v"}}), "invalid lobby request: pair \"a b\"=\"v\""},
      {dotted, "invalid lobby request: command name \"lobby.list\""},
  };
  for (const Case& c : cases) {
    const auto line = encode_service_command(c.command);
    ASSERT_FALSE(line.has_value()) << c.message;
    EXPECT_EQ(line.error().kind(), LobbyServiceError::Kind::InvalidRequest);
    EXPECT_EQ(line.error().message(), c.message);
  }
}

TEST(EncodeServiceCommand, ALineOf8191BytesIsTheLongestWritten) {
  // "lobby/create?zk0000000001 " is 26 bytes.
  const std::string head = "lobby/create?zk0000000001 ";
  // 26 bytes of head and 8165 of parameter make exactly 8191.
  const auto longest = encode_service_command(command({std::string(8191 - head.size(), 'p')}));
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(longest->size(), 8191u);
  const auto over = encode_service_command(command({std::string(8192 - head.size(), 'p')}));
  ASSERT_FALSE(over.has_value());
  // The reported size is one more than the encoded text: 8192 bytes are reported as 8193.
  EXPECT_EQ(over.error().message(), "invalid lobby request: a 8193-byte command exceeds the service limit");
}

TEST(ParseServiceLine, ReadsHeadsOfEveryKind) {
  struct Case {
    std::string line;
    std::string name;
    ExchangeKind kind;
    std::string id;
  };
  // The first mark decides the kind, and what follows it up to a space is the id, so "a.b|c" is a
  // success with the id "b|c". A head without a mark is simple, and an empty line is valid with an
  // empty name.
  const Case cases[] = {
      {"lobby/list?zk1 x", "lobby/list", ExchangeKind::Request, "zk1"},
      {"lobby/list.zk1", "lobby/list", ExchangeKind::Success, "zk1"},
      {"lobby/list!zk1", "lobby/list", ExchangeKind::Error, "zk1"},
      {"lobby/list|zk1", "lobby/list", ExchangeKind::Stream, "zk1"},
      {"error a b", "error", ExchangeKind::Simple, ""},
      {"a.b|c", "a", ExchangeKind::Success, "b|c"},
      {"", "", ExchangeKind::Simple, ""},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_service_line(c.line);
    ASSERT_TRUE(parsed.has_value()) << c.line;
    EXPECT_EQ(parsed->name, c.name) << c.line;
    EXPECT_EQ(parsed->kind, c.kind) << c.line;
    EXPECT_EQ(parsed->exchange_id, c.id) << c.line;
  }
}

TEST(ParseServiceLine, ReadsTokensWithQuotesEscapesAndPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string rest;
    std::vector<std::string> params;
    Pairs pairs;
  };
  // A token splits at its first "=", so "k=v=w" has the value "v=w", and one that starts with "="
  // stays a parameter. Quotes may open in the middle of a token and do not hide an "=": a quoted
  // "a=b" is still a pair. An empty quoted token is dropped.
  const Case cases[] = {
      {"a  b", {"a", "b"}, {}},
      {"=x key= k=v=w", {"=x"}, {{"key", ""}, {"k", "v=w"}}},
      {"name=\"My game\" x", {"x"}, {{"name", "My game"}}},
      {"\"\" a", {"a"}, {}},
      {"pa\"rt ly\"quoted", {"part lyquoted"}, {}},
      // A backslash keeps the space after it in the token; one at the end of the line stays.
      {"\\\"q \\n\\r \\x \\  end\\", {"\"q", "\n\r", "\\x", "\\ ", "end\\"}, {}},
      {"cr\r", {"cr\r"}, {}},
      {"\"a=b\"", {}, {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_service_line("x.1 " + c.rest);
    ASSERT_TRUE(parsed.has_value()) << c.rest;
    EXPECT_EQ(parsed->params, c.params) << c.rest;
    EXPECT_EQ(parsed->pairs, c.pairs) << c.rest;
  }
  const auto open = parse_service_line("x.1 \"never closed");
  // An open quote refuses the whole line; the tokens before it are not returned.
  ASSERT_FALSE(open.has_value());
  EXPECT_EQ(open.error().message(), "the lobby service sent an unexpected reply: unterminated quote");
}

TEST(ParseServiceLine, ReadsBackWhatTheWriterWrote) {
  const ServiceCommand original =
      command({"two words", "a\"b", "line\nfeed\r", "back\\slash"}, {{"name", "x \"y\" z"}, {"k", "v=w"}});
  const auto line = encode_service_command(original);
  ASSERT_TRUE(line.has_value());
  // Compares whole commands, so the name, kind and exchange id must survive as well as the
  // parameters and pairs.
  EXPECT_EQ(parse_service_line(*line), original);
}

TEST(LobbyReplyFields, DefaultsTheMessage) {
  const std::vector<std::string> none;
  // With no fields the code stays empty, but the message gets a default so there is text to show.
  // Fields after the second are ignored.
  EXPECT_EQ(lobby_reply_fields(none).code, "");
  EXPECT_EQ(lobby_reply_fields(none).message, "request refused");
  const std::vector<std::string> two = {"busy", "try later", "extra"};
  EXPECT_EQ(lobby_reply_fields(two).code, "busy");
  EXPECT_EQ(lobby_reply_fields(two).message, "try later");
}

TEST(DecodeLobbyGame, ReadsTheEntryForm) {
  // The first parameter is the id and later bare words are flags. The first of two equal keys
  // wins, and a leading plus is accepted in a number.
  const auto reply = parse_service_line(
      "lobby/list|zk2 G7 locked hidden name=\"Fine game\" name=Second host= rules=27 protocol=+11 players=3 "
      "capacity=8 watchers=1 protected=1 kind=room");
  ASSERT_TRUE(reply.has_value());
  const auto game = decode_lobby_game(*reply);
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(game->id, "G7");
  EXPECT_EQ(game->name, "Fine game");
  // A host given as empty is present and empty, unlike a missing one, which is absent.
  EXPECT_EQ(game->host, std::optional<std::string>(""));
  EXPECT_EQ(game->rules, 27u);
  EXPECT_EQ(game->protocol, 11);
  EXPECT_EQ(game->players, 3);
  EXPECT_EQ(game->capacity, 8);
  EXPECT_EQ(game->watchers, 1);
  EXPECT_TRUE(game->locked && game->hidden && game->is_protected && game->room);
}

TEST(DecodeLobbyGame, BadNumbersLeaveTheirFieldAbsent) {
  // Each number fails differently: a minus sign, one above the 8-bit range, a sign without digits,
  // nothing at all, and one above the 32-bit range. The entry itself is still accepted. Only "1"
  // sets protected, and "Room" does not match "room".
  const auto reply = parse_service_line(
      "lobby/list|zk2 G1 protocol=-1 players=256 capacity=+ watchers= rules=4294967296 protected=yes "
      "kind=Room");
  ASSERT_TRUE(reply.has_value());
  const auto game = decode_lobby_game(*reply);
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(game->name, kDefaultLobbyGameName);
  EXPECT_FALSE(game->host.has_value());
  EXPECT_FALSE(game->protocol || game->players || game->capacity || game->watchers || game->rules);
  EXPECT_FALSE(game->is_protected || game->room || game->locked || game->hidden);

  // The largest value of each width is still read. The empty name is kept, whereas the missing
  // name above got the default.
  const auto limits = parse_service_line("x|1 G2 players=255 protocol=65535 rules=4294967295 name=");
  ASSERT_TRUE(limits.has_value());
  const auto top = decode_lobby_game(*limits);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->players, 255);
  EXPECT_EQ(top->protocol, 65535);
  EXPECT_EQ(top->rules, 4294967295u);
  EXPECT_EQ(top->name, "");

  // The line has a pair but no parameter, so there is nothing to take the id from; unlike a bad
  // number, this refuses the entry.
  const auto no_id = decode_lobby_game(*parse_service_line("x|1 name=a"));
  ASSERT_FALSE(no_id.has_value());
  EXPECT_EQ(no_id.error().message(), "the lobby service sent an unexpected reply: lobby without an id");
}

TEST(ListingPairs, CleansCutsAndOrdersThePublishedFields) {
  LobbyListing listing;
  // Only control characters and spaces, the last control being the two-byte U+0085. Nothing
  // visible remains, so the default name is published; the host cleans to nothing and its pair is
  // left out.
  listing.name = " \x01\t\x7f  \xC2\x85";
  listing.host = "\x02";
  listing.rules = 27;
  listing.protocol = 11;
  listing.players = 2;
  listing.capacity = 8;
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(listing_pairs(listing), (Pairs{{"name", "Tumbets 2 game"},
                                           {"protocol", "11"},
                                           {"rules", "27"},
                                           {"players", "2"},
                                           {"capacity", "8"},
                                           {"protected", "0"},
                                           {"kind", "game"}}));

  listing.name = std::string(60, 'n');
  listing.host = " Ann\n ";
  // The watchers pair is sent only when this is set; the first list above has none.
  listing.has_watchers = true;
  listing.watchers = 3;
  listing.is_protected = true;
  listing.room = true;
  const Pairs pairs = listing_pairs(listing);
  EXPECT_EQ(pairs.front(), (std::pair<std::string, std::string>{"name", std::string(48, 'n')}));
  EXPECT_EQ(pairs[5].second, "1");
  EXPECT_EQ(pairs[6].second, "room");
  // The line feed is removed but the outer spaces stay: cleaning does not trim.
  EXPECT_EQ(pairs[7], (std::pair<std::string, std::string>{"host", " Ann "}));
  EXPECT_EQ(pairs[8], (std::pair<std::string, std::string>{"watchers", "3"}));
  // Characters, not bytes, are counted.
  EXPECT_EQ(clean_listing_text(std::string(50, 'x')).size(), 48u);
  std::string accented;
  for (int i = 0; i < 50; ++i) accented += "\xC3\xA9";
  // Each accented letter is two bytes, so the 48 characters kept out of 50 take 96 bytes and no
  // letter is cut in half.
  EXPECT_EQ(clean_listing_text(accented).size(), 96u);
}

}  // namespace
}  // namespace zk::network_discovery
