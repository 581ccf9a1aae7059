// The lobby service jobs on their threads against the lobby directory stand-in on 127.0.0.1, and the
// Quick Join choice and the whereami check on their own.
#include "zk/network_discovery/lobby_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/platform/thread.h"

namespace zk::network_discovery {
namespace {

using namespace std::chrono_literals;
using net_testkit::LobbyDirectoryStandIn;
using net_testkit::LobbyDirectoryStandInOptions;

constexpr LobbyConnectionLimits kJobLimits{1000ms, 1000ms, 1000ms};
// Longer than the three one-second connection limits together, so a job that runs into them can
// still report before message_of gives up.
constexpr auto kBound = 10s;

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns a pointer.
std::unique_ptr<LobbyDirectoryStandIn> start_stand_in(LobbyDirectoryStandInOptions options = {}) {
  auto stand_in = LobbyDirectoryStandIn::start(std::move(options));
  EXPECT_TRUE(stand_in.has_value());
  return stand_in ? std::move(*stand_in) : nullptr;
}

// The job's message, waiting for it at most the bound; nothing when the job ended without one.
template <class Message>
std::optional<Message> message_of(platform::MessageReceiver<Message>& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < deadline) {
    auto received = receiver.try_receive();
    // Alternative 1 of the received variant is the message; it is taken by index, so the same code
    // serves every message type.
    if (auto* message = std::get_if<1>(&received)) return std::move(*message);
    // A disconnect is a normal outcome here, not a test failure: a worker that publishes nothing
    // drops its sender without an id.
    if (std::holds_alternative<platform::ChannelDisconnected>(received)) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
  // A timeout returns the same nullopt as a disconnect but also records a failure, so a test that
  // expects nullopt cannot pass because a job hangs.
  ADD_FAILURE() << "no message within the bound";
  return std::nullopt;
}

// Waits for every job thread to end (each job's own completion), within the bound.
void wait_for_jobs() {
  // Counts every detached thread in the process, not one given job. A worker that still has a live
  // updates sender and a published listing would keep this waiting, so such tests replace the
  // sender first.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(kBound));
}

// The command names the stand-in received, in order.
std::vector<std::string> names(const LobbyDirectoryStandIn& stand_in) {
  std::vector<std::string> out;
  for (const std::string& line : stand_in.received_lines()) {
    // Parsing drops the exchange id and the parameters: "lobby/create?zk0000000001 ..." becomes
    // "lobby/create", so expected lists need no ids.
    const auto parsed = parse_service_line(line);
    // An unreadable line keeps its place as "?", so it shows up in a comparison instead of
    // shortening the list.
    out.push_back(parsed ? parsed->name : "?");
  }
  return out;
}

// True for at least `times` matches, so a wait still succeeds when more lines have arrived
// meanwhile. Names are compared whole: "lobby/unlock" does not count as "lobby/lock".
bool logged(const std::vector<std::string>& lines, std::string_view name, std::size_t times = 1) {
  const auto n = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto parsed = parse_service_line(line);
    return parsed && parsed->name == name;
  });
  return static_cast<std::size_t>(n) >= times;
}

// With fewer than 8 players this game is acceptable to Quick Join as it stands, so a test can
// spoil one field and know that field is the reason for a refusal.
LobbyGame candidate(std::string id, std::uint8_t players) {
  LobbyGame game;
  game.id = std::move(id);
  game.protocol = kLobbyProtocolVersion;
  game.rules = kLobbyRulesRevision;
  game.players = players;
  game.capacity = 8;
  return game;
}

// The door travels beside the listing and not in it, so a test can open or close it while the
// listing's fields stay equal.
ListingUpdate update(std::string name, bool door_open, std::uint8_t players = 1) {
  ListingUpdate u;
  u.listing.name = std::move(name);
  u.listing.host = "Ann";
  u.listing.rules = kLobbyRulesRevision;
  u.listing.protocol = kLobbyProtocolVersion;
  u.listing.players = players;
  u.listing.capacity = 8;
  u.listing.has_watchers = true;
  u.door_open = door_open;
  return u;
}

TEST(QuickJoinPick, TakesTheFullestOpenGameTheLaterOnATie) {
  std::vector<LobbyGame> games = {candidate("A", 1), candidate("B", 3), candidate("C", 2), candidate("D", 3)};
  // The result is an index. The counts are 1, 3, 2, 3, so B and D tie at 3 and the later one, D at
  // index 3, is taken.
  EXPECT_EQ(quick_join_pick(games), 3u);

  std::vector<LobbyGame> never;
  // Each entry starts as a game with 5 of 8 players that would be picked unchanged; the one change
  // alone rules it out.
  const auto with = [&](auto change) {
    LobbyGame game = candidate("X", 5);
    change(game);
    never.push_back(game);
  };
  with([](LobbyGame& g) { g.players = 8; });
  // An absent number is never assumed to be good: without a capacity or a player count nothing
  // shows a free seat, and the same holds for protocol and rules below.
  with([](LobbyGame& g) { g.capacity.reset(); });
  with([](LobbyGame& g) { g.players.reset(); });
  with([](LobbyGame& g) { g.room = true; });
  with([](LobbyGame& g) { g.is_protected = true; });
  with([](LobbyGame& g) { g.locked = true; });
  with([](LobbyGame& g) { g.protocol = 10; });
  with([](LobbyGame& g) { g.rules = 26; });
  with([](LobbyGame& g) { g.protocol.reset(); });
  with([](LobbyGame& g) { g.rules.reset(); });
  EXPECT_EQ(quick_join_pick(never), std::nullopt);

  // Hidden entries are not tested and watchers do not count.
  LobbyGame hidden = candidate("H", 1);
  hidden.hidden = true;
  hidden.watchers = 200;
  never.push_back(hidden);
  // The hidden game follows ten refused ones, so the pick is index 10. Its 200 watchers against a
  // capacity of 8 do not make it full.
  EXPECT_EQ(quick_join_pick(never), never.size() - 1);
}

TEST(WhereamiAddressText, TakesOnlyAnIpAddressLiteral) {
  EXPECT_EQ(whereami_address_text("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(whereami_address_text("2001:db8::1"), "[2001:db8::1]");
  for (const std::string_view bad : {"", "example.org", "1.2.3.4:5", "[::1]", "1.2.3.4/evil", "127.0.0.1 x",
                                     "enet://1.2.3.4", "1.2.3.256"})
    EXPECT_EQ(whereami_address_text(bad), std::nullopt) << bad;
  EXPECT_EQ(whereami_address_text(std::string(46, '1')), std::nullopt);
}

TEST(LobbyJobs, QuickJoinWithoutACandidateGivesTheNoGamesText) {
  LobbyDirectoryStandInOptions options;
  // Each entry fails on one point only: the rooms have matching protocol and rules, and each game
  // differs in just one of the two numbers.
  options.extra_entries = {"R1 kind=room protocol=11 rules=27 players=1 capacity=8",
                           "R2 kind=room protocol=11 rules=27 players=2 capacity=8",
                           "G1 protocol=10 rules=27 players=1 capacity=8",
                           "G2 protocol=11 rules=26 players=1 capacity=8"};
  auto stand_in = start_stand_in(std::move(options));
  auto receiver = start_quick_join_job(stand_in->address(), kJobLimits);
  ASSERT_TRUE(receiver.has_value());
  const auto message = message_of(*receiver);
  ASSERT_TRUE(message.has_value());
  // Finding no game is an answer from the job, carried as the error side of its message, and not a
  // channel that closes empty.
  EXPECT_EQ(*message, std::unexpected(std::string(kNoOpenGamesText)));
  EXPECT_FALSE(logged(stand_in->received_lines(), "lobby/join"));
  wait_for_jobs();
}

TEST(LobbyJobs, APublishedGameIsListedQuickJoinedAndJoinedByItsId) {
  auto stand_in = start_stand_in();
  auto worker = start_lobby_worker(stand_in->address(), "enet://0.0.0.0:4000", false, kJobLimits);
  ASSERT_TRUE(worker.has_value());
  ASSERT_TRUE(worker->updates.send(update("Open game", true, 3)));
  // The id arrives only once the listing is published, so waiting for it keeps the list job from
  // running ahead of the create.
  const auto id = message_of(worker->listing_id);
  ASSERT_TRUE(id.has_value());

  auto listed = start_lobby_list_job(stand_in->address(), kJobLimits);
  ASSERT_TRUE(listed.has_value());
  const auto games = message_of(*listed);
  ASSERT_TRUE(games.has_value() && games->has_value());
  ASSERT_EQ((*games)->size(), 1u);
  EXPECT_EQ((*games)->front().id, *id);
  EXPECT_EQ((*games)->front().name, "Open game");

  auto quick = start_quick_join_job(stand_in->address(), kJobLimits);
  ASSERT_TRUE(quick.has_value());
  EXPECT_EQ(message_of(*quick), LobbyJoinMessage("enet://127.0.0.1:4000"));
  auto by_code = start_join_job(stand_in->address(), *id, kJobLimits);
  ASSERT_TRUE(by_code.has_value());
  EXPECT_EQ(message_of(*by_code), LobbyJoinMessage("enet://127.0.0.1:4000"));
  auto unknown = start_join_job(stand_in->address(), "nope", kJobLimits);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(message_of(*unknown),
            LobbyJoinMessage(std::unexpected("the lobby service refused: no such lobby")));

  // The owner going away deletes the listing.
  worker->updates = listing_update_channel().first;
  // The delete is sent on the worker's thread after the sender is gone, so the checks on it have
  // to wait for that thread to end.
  wait_for_jobs();
  EXPECT_TRUE(logged(stand_in->received_lines(), "lobby/delete"));
  EXPECT_EQ(stand_in->listings(), 0u);
}

TEST(LobbyJobs, TheDoorDecidesWhenTheListingIsPublishedAndLocked) {
  auto stand_in = start_stand_in();
  auto worker = start_lobby_worker(stand_in->address(), "enet://192.0.2.5:4000", false, kJobLimits);
  ASSERT_TRUE(worker.has_value());
  // This update must leave no trace: the create carries the name from the second update, the first
  // one with an open door.
  ASSERT_TRUE(worker->updates.send(update("Closed first", false)));
  ASSERT_TRUE(worker->updates.send(update("Opened later", true)));
  ASSERT_TRUE(message_of(worker->listing_id).has_value());
  std::vector<std::string> lines = stand_in->received_lines();
  // Nothing was published while the door was closed, and the address needed no whereami.
  EXPECT_EQ(names(*stand_in), (std::vector<std::string>{"session/set-game", "lobby/create"}));
  EXPECT_NE(lines.back().find("enet://192.0.2.5:4000"), std::string::npos);
  EXPECT_NE(lines.back().find("name=\"Opened later\""), std::string::npos);

  const auto wait_for = [&](std::string_view name, std::size_t times) {
    return stand_in->wait_for_lines([&](const std::vector<std::string>& l) { return logged(l, name, times); },
                                    kBound);
  };
  // The listing is unchanged and only the door closes, yet the worker sends set-data before the
  // lock. Each step is awaited before the next update, which keeps the expected order independent
  // of how soon the worker reads.
  ASSERT_TRUE(worker->updates.send(update("Opened later", false)));
  ASSERT_TRUE(wait_for("lobby/lock", 1));
  ASSERT_TRUE(worker->updates.send(update("Opened later", true)));
  ASSERT_TRUE(wait_for("lobby/unlock", 1));
  ASSERT_TRUE(worker->updates.send(update("Opened later", true, 2)));
  // The third set-data: closing and reopening the door sent one each, and the new player count
  // sends this one with no lock or unlock after it.
  ASSERT_TRUE(wait_for("lobby/set-data", 3));
  worker->updates = listing_update_channel().first;
  wait_for_jobs();
  EXPECT_EQ(names(*stand_in),
            (std::vector<std::string>{"session/set-game", "lobby/create", "lobby/set-data", "lobby/lock",
                                      "lobby/set-data", "lobby/unlock", "lobby/set-data", "lobby/delete"}));
}

TEST(LobbyJobs, AnOwnerGoneBeforeTheDoorOpensNeverContactsTheService) {
  auto stand_in = start_stand_in();
  auto worker = start_lobby_worker(stand_in->address(), "enet://0.0.0.0:4000", false, kJobLimits);
  ASSERT_TRUE(worker.has_value());
  ASSERT_TRUE(worker->updates.send(update("Closed", false)));
  worker->updates = listing_update_channel().first;
  EXPECT_EQ(message_of(worker->listing_id), std::nullopt);
  wait_for_jobs();
  // Counting connections is stricter than counting listings: not even session/set-game may have
  // been sent.
  EXPECT_EQ(stand_in->connections(), 0u);
}

TEST(LobbyJobs, AHiddenPublishWhoseHideFailsDeletesTheListingAndSendsNoId) {
  LobbyDirectoryStandInOptions options;
  // Only the hide is refused. The create before it succeeds, so a listing meant to be hidden
  // exists in the open until the worker deletes it.
  options.error_reply.insert("lobby/hide");
  auto stand_in = start_stand_in(std::move(options));
  auto worker = start_lobby_worker(stand_in->address(), "enet://192.0.2.5:4000", true, kJobLimits);
  ASSERT_TRUE(worker.has_value());
  ASSERT_TRUE(worker->updates.send(update("Private", true)));
  EXPECT_EQ(message_of(worker->listing_id), std::nullopt);
  // The updates sender is still alive here; the worker has to end by itself after the failed hide.
  wait_for_jobs();
  EXPECT_EQ(names(*stand_in),
            (std::vector<std::string>{"session/set-game", "lobby/create", "lobby/hide", "lobby/delete"}));
  EXPECT_EQ(stand_in->listings(), 0u);
}

TEST(LobbyJobs, AHiddenGameIsReachedOnlyByItsId) {
  auto stand_in = start_stand_in();
  auto worker = start_lobby_worker(stand_in->address(), "enet://0.0.0.0:4001", true, kJobLimits);
  ASSERT_TRUE(worker.has_value());
  ASSERT_TRUE(worker->updates.send(update("Private", true)));
  const auto id = message_of(worker->listing_id);
  ASSERT_TRUE(id.has_value());
  auto listed = start_lobby_list_job(stand_in->address(), kJobLimits);
  ASSERT_TRUE(listed.has_value());
  // An empty list is a success holding no games, not an error.
  EXPECT_EQ(message_of(*listed), LobbyListMessage(std::vector<LobbyGame>{}));
  auto by_code = start_join_job(stand_in->address(), *id, kJobLimits);
  ASSERT_TRUE(by_code.has_value());
  EXPECT_EQ(message_of(*by_code), LobbyJoinMessage("enet://127.0.0.1:4001"));
  worker->updates = listing_update_channel().first;
  wait_for_jobs();
}

TEST(LobbyJobs, OnlyAnAddressLiteralFromWhereamiEntersThePublishedAddress) {
  struct Case {
    std::string answer;
    std::optional<std::string> published;
  };
  // Pasted in unchecked, the third answer would bring its own port and path, and the fourth would
  // end the address at its space and add a pair to the command.
  const Case cases[] = {
      {"198.51.100.7", "enet://198.51.100.7:4000"},
      {"2001:db8::1", "enet://[2001:db8::1]:4000"},
      {"evil.example:1/x", std::nullopt},
      {"1.2.3.4 name=x", std::nullopt},
  };
  for (const Case& c : cases) {
    LobbyDirectoryStandInOptions options;
    options.whereami_answer = c.answer;
    auto stand_in = start_stand_in(std::move(options));
    auto worker = start_lobby_worker(stand_in->address(), "enet://0.0.0.0:4000", false, kJobLimits);
    ASSERT_TRUE(worker.has_value());
    ASSERT_TRUE(worker->updates.send(update("Game", true)));
    const auto id = message_of(worker->listing_id);
    EXPECT_EQ(id.has_value(), c.published.has_value()) << c.answer;
    if (id) {
      auto by_code = start_join_job(stand_in->address(), *id, kJobLimits);
      ASSERT_TRUE(by_code.has_value());
      EXPECT_EQ(message_of(*by_code), LobbyJoinMessage(*c.published)) << c.answer;
    } else {
      // A refused answer stops the worker before the create, so no half-valid address is listed.
      EXPECT_FALSE(logged(stand_in->received_lines(), "lobby/create")) << c.answer;
    }
    worker->updates = listing_update_channel().first;
    wait_for_jobs();
  }
}

TEST(LobbyJobs, AStoppedServiceGivesTheUnavailableTextWithItsAddress) {
  auto stand_in = start_stand_in();
  const std::string address = stand_in->address();
  stand_in->stop();
  auto listed = start_lobby_list_job(address, kJobLimits);
  // Starting the job succeeds even with the service down; the failed connection is reported later,
  // through the message.
  ASSERT_TRUE(listed.has_value());
  // The last part is the system's own wording for a refused connection, which differs between
  // platforms, so it is asked for and not spelled out.
  EXPECT_EQ(message_of(*listed),
            LobbyListMessage(std::unexpected("the lobby service is unavailable: " + address + ": " +
                                             platform::system_error_text(platform::connection_refused_code()))));
  auto quick = start_quick_join_job(address, kJobLimits);
  ASSERT_TRUE(quick.has_value());
  const auto message = message_of(*quick);
  ASSERT_TRUE(message.has_value() && !message->has_value());
  EXPECT_TRUE(message->error().starts_with("the lobby service is unavailable: " + address));
  wait_for_jobs();
}

}  // namespace
}  // namespace zk::network_discovery
