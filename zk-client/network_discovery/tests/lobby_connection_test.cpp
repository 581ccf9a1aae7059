// The connection and every command against the lobby directory stand-in on 127.0.0.1, and the reply
// reader over bytes in memory.
#include "zk/network_discovery/lobby_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "zk/net_testkit/lobby_directory_stand_in.h"

namespace zk::network_discovery {
namespace {

using namespace std::chrono_literals;
using net_testkit::LobbyDirectoryStandIn;
using net_testkit::LobbyDirectoryStandInOptions;

constexpr LobbyConnectionLimits kConnectionLimits{1000ms, 400ms, 1000ms};

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. On failure the caller gets null.
std::unique_ptr<LobbyDirectoryStandIn> start(LobbyDirectoryStandInOptions options = {}) {
  auto stand_in = LobbyDirectoryStandIn::start(std::move(options));
  EXPECT_TRUE(stand_in.has_value());
  return stand_in ? std::move(*stand_in) : nullptr;
}

// Gives every field a test depends on a fixed value. `has_watchers` is set while the count keeps
// its default, so a watcher pair is published as well.
LobbyListing a_listing(std::string name) {
  LobbyListing listing;
  listing.name = std::move(name);
  listing.host = "Ann";
  listing.rules = 27;
  listing.protocol = 11;
  listing.players = 1;
  listing.capacity = 8;
  listing.has_watchers = true;
  return listing;
}

// Bytes in memory as the stream under a connection; what is sent is kept.
class MemoryStream final : public LobbyStream {
 public:
  MemoryStream(std::string input, std::size_t chunk) : input_(std::move(input)), chunk_(chunk) {}
  std::expected<std::size_t, platform::SocketError> send(base::Bytes bytes) override {
    sent->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return bytes.size();
  }
  // Hands out at most `chunk_` bytes a call, so a test decides where reads cut the lines. Once the
  // input is used up it returns 0, which the reader reports as a closed connection.
  std::expected<std::size_t, platform::SocketError> receive(base::MutableBytes buffer) override {
    const std::size_t n = std::min({chunk_, buffer.size(), input_.size() - at_});
    std::memcpy(buffer.data(), input_.data() + at_, n);
    at_ += n;
    return n;
  }
  // Shared so that a test can keep a copy of the pointer and look at the bytes after the stream
  // has been moved into a connection.
  std::shared_ptr<std::string> sent = std::make_shared<std::string>();

 private:
  std::string input_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

TEST(LobbyConnection, SelectsTheGameWithTheFirstRequestAndNumbersTheNext) {
  auto stand_in = start();
  auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(connection.has_value()) << connection.error().message();
  ASSERT_TRUE(lobby_whereami(*connection).has_value());
  const std::vector<std::string> lines = stand_in->received_lines();
  // Two lines for one explicit request show that opening the connection sends the game selection
  // itself. It takes number 1, and the ids count on from there.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "session/set-game?zk0000000001 tumbets2");
  EXPECT_EQ(lines[1], "whereami?zk0000000002");
}

// Follows one listing through its whole life over two connections: `owner` changes it, and `other`
// checks what a different client sees after each stage.
TEST(LobbyConnection, PublishesListsJoinsAndRemoves) {
  auto stand_in = start();
  auto owner = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(owner.has_value()) << owner.error().message();
  // An expected compares equal to a plain value only if it holds one, so this line also fails on
  // an error.
  EXPECT_EQ(lobby_whereami(*owner), "127.0.0.1");
  const auto created = lobby_create(*owner, "enet://127.0.0.1:4000", a_listing("Evening game"));
  ASSERT_TRUE(created.has_value()) << created.error().message();
  EXPECT_EQ(created->name, "Evening game");
  // The count is present and 0, not empty, because the listing was sent with `has_watchers` set.
  EXPECT_EQ(created->watchers, 0);
  ASSERT_TRUE(lobby_set_lock(*owner, created->id, true).has_value());

  auto other = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(other.has_value());
  const auto listed = lobby_list(*other);
  ASSERT_TRUE(listed.has_value()) << listed.error().message();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, created->id);
  EXPECT_TRUE(listed->front().locked);
  // Joining by id still gives the address while the listing is locked.
  EXPECT_EQ(lobby_join(*other, created->id), "enet://127.0.0.1:4000");

  LobbyListing renamed = a_listing("Later game");
  // The unlock comes before the hide, so the empty list checked below follows from hiding and not
  // from a listing that is still locked.
  ASSERT_TRUE(lobby_set_lock(*owner, created->id, false).has_value());
  ASSERT_TRUE(lobby_set_data(*owner, created->id, renamed).has_value());
  ASSERT_TRUE(lobby_hide(*owner, created->id).has_value());
  EXPECT_TRUE(lobby_list(*other)->empty());
  ASSERT_TRUE(lobby_delete(*owner, created->id).has_value());
  // The id is used again after the deletion to show that the directory has dropped it, and that
  // the refusal text reaches the caller behind the usual prefix.
  const auto gone = lobby_join(*other, created->id);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message(), "the lobby service refused: no such lobby");
}

TEST(LobbyConnection, ListSkipsForeignLinesAndEndsAtTheBareStreamLine) {
  LobbyDirectoryStandInOptions options;
  options.foreign_lines = true;
  // One entry with readable fields, one with a number the reader refuses because of its '-', and
  // one with nothing but an id. All three must be kept, the second merely without a protocol.
  options.extra_entries = {"G1 name=One players=2", "G2 protocol=-3", "G3"};
  auto stand_in = start(std::move(options));
  auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(connection.has_value()) << connection.error().message();
  const auto listed = lobby_list(*connection);
  ASSERT_TRUE(listed.has_value()) << listed.error().message();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].name, "One");
  EXPECT_FALSE((*listed)[1].protocol.has_value());
  EXPECT_EQ((*listed)[2].id, "G3");
  // A further request gets its own answer only if the list was read right up to its closing line.
  EXPECT_EQ(lobby_whereami(*connection), "127.0.0.1");
}

TEST(LobbyConnection, KeepsAtMost256Entries) {
  LobbyDirectoryStandInOptions options;
  // With 300 entries offered and 256 kept, the last one kept is number 255, since the names start
  // at G0.
  for (int i = 0; i < 300; ++i) options.extra_entries.push_back("G" + std::to_string(i));
  auto stand_in = start(std::move(options));
  auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(connection.has_value());
  const auto listed = lobby_list(*connection);
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), kLobbyListLimit);
  EXPECT_EQ(listed->back().id, "G255");
  // The dropped entries were read: the connection still answers in step.
  EXPECT_EQ(lobby_whereami(*connection), "127.0.0.1");
}

TEST(LobbyConnection, BadRepliesEndTheRequestWithTheirError) {
  struct Case {
    LobbyDirectoryStandInOptions options;
    std::string message;
  };
  // Takes a pointer to one of the fault sets and enters the whereami command in it, so each case
  // below differs only in the fault it names.
  const auto on_whereami = [](std::set<std::string> LobbyDirectoryStandInOptions::*field) {
    LobbyDirectoryStandInOptions options;
    (options.*field).insert("whereami");
    return options;
  };
  // Text that is not valid UTF-8 surfaces as a system error of the stream, so it is reported as
  // unavailable and not as an unexpected reply. The wording comes from the platform and is looked
  // up here instead of being written out.
  const std::string refused_text = platform::system_error_text(platform::invalid_text_code());
  const Case cases[] = {
      {on_whereami(&LobbyDirectoryStandInOptions::overlong_line),
       "the lobby service sent an unexpected reply: overlong reply"},
      {on_whereami(&LobbyDirectoryStandInOptions::unterminated_quote),
       "the lobby service sent an unexpected reply: unterminated quote"},
      {on_whereami(&LobbyDirectoryStandInOptions::invalid_utf8),
       "the lobby service is unavailable: " + refused_text},
      {on_whereami(&LobbyDirectoryStandInOptions::early_close),
       "the lobby service is unavailable: the service closed the connection"},
      {on_whereami(&LobbyDirectoryStandInOptions::simple_error),
       "the lobby service refused: the service is busy"},
      {on_whereami(&LobbyDirectoryStandInOptions::error_reply), "the lobby service refused: request refused"},
  };
  for (const Case& c : cases) {
    auto stand_in = start(c.options);
    auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
    // Opening must still succeed, because the fault is tied to whereami and the game selection is
    // answered normally.
    ASSERT_TRUE(connection.has_value()) << c.message;
    const auto answer = lobby_whereami(*connection);
    ASSERT_FALSE(answer.has_value()) << c.message;
    EXPECT_EQ(answer.error().message(), c.message);
  }
}

TEST(LobbyConnection, ASilentServiceRunsOutTheReceiveLimit) {
  LobbyDirectoryStandInOptions options;
  // Only the list command goes unanswered. The connection opens as usual, and the wait that runs
  // out is the one for the list reply.
  options.silent.insert("lobby/list");
  auto stand_in = start(std::move(options));
  auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_TRUE(connection.has_value());
  const auto listed = lobby_list(*connection);
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error().kind(), LobbyServiceError::Kind::Unavailable);
}

TEST(LobbyConnection, ASelectionNotAnsweredWithSuccessIsRefused) {
  LobbyDirectoryStandInOptions options;
  // The fault hits the request that opening sends, so no connection is returned at all. The error
  // reply brings no text of its own, which gives the fixed "request refused".
  options.error_reply.insert("session/set-game");
  auto stand_in = start(std::move(options));
  const auto connection = open_lobby_connection(stand_in->address(), kConnectionLimits);
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().message(), "the lobby service refused: request refused");
}

TEST(LobbyConnection, AStoppedServiceIsUnavailableWithItsAddress) {
  auto stand_in = start();
  const std::string address = stand_in->address();
  stand_in->stop();
  const auto connection = open_lobby_connection(address, kConnectionLimits);
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().message(), "the lobby service is unavailable: " + address + ": " +
                                              platform::system_error_text(platform::connection_refused_code()));
}

TEST(ReadServiceReply, KeepsTheBytesAfterALineForTheNextRead) {
  // One byte at a time splits every line. Seven bytes run one past the six of "a.1 x" and its line
  // feed, into the second line. 8192 allows several lines in a single read. The results must be
  // the same each time, so no byte may be lost between calls.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{8192}}) {
    LobbyConnection connection(
        std::make_unique<MemoryStream>("a.1 x\nb|2 y=z\nerror c\n" + std::string(8192, 'q'), chunk));
    EXPECT_EQ(read_service_reply(connection)->name, "a");
    const auto second = read_service_reply(connection);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->kind, ExchangeKind::Stream);
    EXPECT_EQ(second->pairs.front().second, "z");
    // A bare "error" line arrives as an error and not as a command: "c" is its code, and the
    // missing text is filled in.
    const auto refused = read_service_reply(connection);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), LobbyServiceError::refused("c", "request refused"));
    // The run of 8,192 bytes has no line feed, so the reader has to give up at its limit instead
    // of collecting more.
    EXPECT_EQ(read_service_reply(connection).error().message(),
              "the lobby service sent an unexpected reply: overlong reply");
  }
  // A line of 8,191 bytes and its line feed is read whole.
  LobbyConnection longest(std::make_unique<MemoryStream>("x.1 " + std::string(8187, 'p') + "\n", 4096));
  const auto reply = read_service_reply(longest);
  ASSERT_TRUE(reply.has_value());
  // The head "x.1 " takes four of the 8,191 bytes, which leaves 8,187 for the parameter.
  EXPECT_EQ(reply->params.front().size(), 8187u);
  // The input is used up exactly at the line feed, so the next read gets 0 bytes and reports the
  // close.
  EXPECT_EQ(read_service_reply(longest).error().message(),
            "the lobby service is unavailable: the service closed the connection");
}

TEST(LobbyDirectoryRequest, RefusesAnUnwritableCommandBeforeSendingIt) {
  auto stream = std::make_unique<MemoryStream>("", 1);
  // Taken before the move below, after which `stream` is null.
  const std::shared_ptr<std::string> sent = stream->sent;
  LobbyConnection connection(std::move(stream));
  ServiceCommand bad;
  bad.name = "lobby/join";
  // An '=' in a parameter would be read back as a pair, so the encoder refuses it.
  bad.params = {"a=b"};
  const auto reply = lobby_directory_request(connection, bad);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), LobbyServiceError::Kind::InvalidRequest);
  // The connection is built directly on the stream, without the game selection that opening sends,
  // so a single byte here would have to come from the refused command.
  EXPECT_TRUE(sent->empty());
}

}  // namespace
}  // namespace zk::network_discovery
