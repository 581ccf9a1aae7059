// The network session object: its opening around the session's lease, its chat machines, its
// bounded bookkeeping, the starting status text and the program's rebuild source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "scripted_match.h"
#include "zk/net_testkit/simulated_transport.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/setup_rebuild_source.h"
#include "zk/platform/clock.h"

namespace zk::network_session {
namespace {

// Members are built in the order they are declared: the network is constructed from the clock and
// the host cell from the network, so moving the clock or the network further down would use a
// member before it exists.
struct SessionNetwork {
  platform::ManualClock clock;
  net_testkit::SimulatedNetwork network{clock};
  std::shared_ptr<network_transport::TransportCell> host =
      network_transport::make_transport_cell(network.host());
};

// Ids are copied into members before the named list is moved away; moving first would leave the
// loop an empty list. Order and repeated ids are kept as given, and the victory count is a fixed 3
// that a later test checks after opening.
NetworkSessionStart start_of(std::vector<NamedMember> named) {
  NetworkSessionStart start;
  for (const NamedMember& member : named) start.members.push_back(member.peer);
  start.named_members = std::move(named);
  start.victories_required = 3;
  return start;
}

// The text is compared whole, so the fourteenth name must vanish without an ellipsis or a count,
// and an empty list must give the text without the waiting part.
TEST(NetworkSession, TheStartingTextListsAtMost13AwaitedNames) {
  EXPECT_EQ(starting_status_text({}), "Starting the match…");
  const std::vector<std::string> two = {"Bob", "Carol"};
  EXPECT_EQ(starting_status_text(two), "Starting the match… Waiting for: Bob, Carol");
  std::vector<std::string> fourteen;
  std::string expected = "Starting the match… Waiting for: ";
  for (int i = 1; i <= 14; ++i) {
    fourteen.push_back("P" + std::to_string(i));
    // The separator goes in front of every name but the first, so the expected list starts "P1,
    // P2" and ends at "P13" with nothing after it.
    if (i <= 13) expected += (i > 1 ? ", P" : "P") + std::to_string(i);
  }
  EXPECT_EQ(starting_status_text(fourteen), expected);
}

// The inner block exists for the last check: the session has to be destroyed before the lease
// count can be seen to fall back to 0.
TEST(NetworkSession, ASessionHoldsTheCountedLeaseAndStartsEmpty) {
  SessionNetwork net;
  NetworkSessionStart start = start_of({{net::PeerId{1}, "The Host"}, {net::PeerId{3}, "John\tSmith"}});
  start.word_list = net::ChatWordList{{"bad", "good", true}};
  start.censor = true;
  start.spectator = false;
  {
    auto session = open_network_session(net.host, std::move(start));
    ASSERT_TRUE(session.has_value()) << net::transport_error_text(session.error());
    EXPECT_EQ(net.host->active_leases(), 1u);
    EXPECT_FALSE(session->endpoint.is_observer());
    EXPECT_EQ(session->local_peer, net::kHostPeer);
    EXPECT_EQ(session->members, (std::vector<net::PeerId>{net::PeerId{1}, net::PeerId{3}}));
    EXPECT_EQ(session->victories_required, 3);
    EXPECT_TRUE(std::holds_alternative<Waiting>(session->stage));
    EXPECT_EQ(session_core(*session), nullptr);
    // Chat names lose their whitespace: the space in "The Host" and the tab in "John\tSmith" both
    // disappear.
    EXPECT_EQ(session->chat.machines,
              (std::vector<net::ChatMachine>{{net::PeerId{1}, "TheHost"}, {net::PeerId{3}, "JohnSmith"}}));
    EXPECT_EQ(session->chat.own_id, net::kHostPeer);
    EXPECT_TRUE(session->chat.censor);
    EXPECT_EQ(session->chat.word_list, (net::ChatWordList{{"bad", "good", true}}));
    EXPECT_TRUE(session->events.empty() && session->confirmed.empty() && session->catching_up.empty());
    EXPECT_TRUE(session->departed.empty() && session->disconnected_members.empty());
    EXPECT_EQ(session->end_wait, EndOfMatchWait{});
    EXPECT_EQ(session->end_wait.stage, EndOfMatchWait::Stage::Idle);
    EXPECT_FALSE(session->retained_configuration.has_value());
    EXPECT_FALSE(session->recovery.in_progress);
    EXPECT_EQ(session->input_lead_adjustment, 0);
    EXPECT_FALSE(session->awaited_peer.has_value());

    // The session moves whole, lease included.
    NetworkSession moved = std::move(*session);
    // The moved-from session still exists here, so a count of 1 shows that the move passes the
    // lease on instead of taking a second one.
    EXPECT_EQ(net.host->active_leases(), 1u);
  }
  EXPECT_EQ(net.host->active_leases(), 0u);
}

// Nothing runs between join() and the opening, so the joiner is not connected yet. The opening has
// to fail with that transport error and leave no lease counted on the cell.
TEST(NetworkSession, WithoutALocalIdentityTheLeaseIsDroppedAndTheStartFails) {
  SessionNetwork net;
  auto joiner = network_transport::make_transport_cell(net.network.join());
  auto session = open_network_session(joiner, start_of({{net::PeerId{1}, "Host"}, {net::PeerId{2}, "Me"}}));
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error(), net::NetworkError::of_transport(net::TransportError::not_connected()));
  EXPECT_EQ(net::transport_error_text(session.error()), "not connected to a game");
  EXPECT_EQ(joiner->active_leases(), 0u);
}

TEST(NetworkSession, ChatMachinesAreSortedByIdKeepingTheFirstOfEqualIds) {
  // Id 4 appears twice, and "Dave Four" wins because it comes first in the input, not by its name.
  // The escaped bytes are the UTF-8 form of the ideographic space U+3000, which is removed like an
  // ASCII space.
  const std::vector<NamedMember> members = {{net::PeerId{4}, "Dave Four"},
                                            {net::PeerId{2}, "Bob"},
                                            {net::PeerId{4}, "Second Dave"},
                                            {net::PeerId{1}, "Host\xE3\x80\x80Name"}};
  EXPECT_EQ(chat_machines_of(members),
            (std::vector<net::ChatMachine>{
                {net::PeerId{1}, "HostName"}, {net::PeerId{2}, "Bob"}, {net::PeerId{4}, "DaveFour"}}));
}

// A stage may be concluded with or without a core, so callers have to check the pointer even after
// the match has ended.
TEST(NetworkSession, TheCoreIsFoundInEveryStageThatHoldsOne) {
  SessionNetwork net;
  auto session = open_network_session(net.host, start_of({{net::PeerId{1}, "Host"}}));
  ASSERT_TRUE(session.has_value());
  const net::SessionConfig config = test::scripted_config(0);
  session->stage = Starting{test::scripted_core(config, test::kHost)};
  EXPECT_NE(session_core(*session), nullptr);
  session->stage = Running{test::scripted_core(config, test::kHost)};
  const NetworkSession& view = *session;
  // The const and the non-const lookup must give the same address, that is, the core inside the
  // stage and not a copy.
  EXPECT_EQ(session_core(view), session_core(*session));
  session->stage = Concluded{test::scripted_core(config, test::kHost), 3};
  EXPECT_NE(session_core(*session), nullptr);
  session->stage = Concluded{};
  EXPECT_EQ(session_core(*session), nullptr);
  EXPECT_EQ(std::get<Concluded>(session->stage).end_reason, kNoEndReason);
}

TEST(NetworkSession, EventsAreDrainedInOrder) {
  SessionNetwork net;
  auto session = open_network_session(net.host, start_of({{net::PeerId{1}, "Host"}}));
  ASSERT_TRUE(session.has_value());
  queue_session_event(*session, session_event::PeerLost{net::PeerId{3}});
  queue_session_event(*session, session_event::SessionEnded{3});
  const std::vector<SessionEvent> events = drain_session_events(*session);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<session_event::PeerLost>(events[0]).peer, net::PeerId{3});
  // The number is the position of SessionEnded among the event alternatives, so adding or moving
  // an alternative before it changes this value.
  EXPECT_EQ(events[1].index(), 9u);
  // The first drain must have emptied the queue, otherwise events would be handled twice.
  EXPECT_TRUE(drain_session_events(*session).empty());
}

// The three limits act differently: divergences drop the oldest entry, held-back commits refuse
// the new one, and the input lead is clamped.
TEST(NetworkSession, ItsBookkeepingStaysWithinItsLimits) {
  SessionNetwork net;
  auto session = open_network_session(net.host, start_of({{net::PeerId{1}, "Host"}}));
  ASSERT_TRUE(session.has_value());
  for (std::uint8_t i = 1; i <= 10; ++i) remember_divergence(*session, net::PeerId{i}, {i});
  ASSERT_EQ(session->recent_divergences.size(), kMaxRecentDivergences);
  // Ten peers are remembered in the order 1 to 10. With 3 at the front and 10 at the back, eight
  // remain and peers 1 and 2 were dropped.
  EXPECT_EQ(session->recent_divergences.front().peer, net::PeerId{3});
  EXPECT_EQ(session->recent_divergences.back().capture, std::vector<std::uint8_t>{10});

  for (std::size_t i = 0; i < kMaxHeldBackCommits; ++i)
    ASSERT_TRUE(hold_back_commit(*session, net::Commit{}));
  // A full list answers false and stays unchanged, so the caller learns that this commit was not
  // kept.
  EXPECT_FALSE(hold_back_commit(*session, net::Commit{}));
  EXPECT_EQ(session->held_back_commits.size(), kMaxHeldBackCommits);

  // Values from -32 to 32 pass unchanged, both ends included; 33 becomes 32 and -1000 becomes -32.
  // The first pair spells out its type because the bare braces after it have none to deduce.
  for (const auto& [asked, kept] :
       {std::pair<std::int64_t, std::int64_t>{5, 5}, {-32, -32}, {33, 32}, {-1000, -32}}) {
    set_input_lead_adjustment(*session, asked);
    EXPECT_EQ(session->input_lead_adjustment, kept) << asked;
  }
}

TEST(NetworkSession, TheSetupSourceRebuildsTheMatchEveryMachineStarts) {
  preparation::test::PreparationFolder folder;
  network_start::test::FixtureDraftRebuild draft;
  network_start::test::FixedTerrain terrain;
  const network_lobby::NetworkSetup setup = network_start::test::host_setup(folder);
  const network_start::NetworkMatchServices services{draft, terrain};

  auto direct = network_start::start_network_match(setup, folder.store, services);
  ASSERT_TRUE(direct.has_value()) << direct.error();
  // This match, started directly from the same Setup, is the reference for the checked values of
  // each rebuild.
  const PreparedLockstepMatch expected = prepared_lockstep_match(std::move(*direct), setup);

  const std::unique_ptr<SessionRebuildSource> source = setup_rebuild_source(setup, folder.store, services);
  // Two rounds show that a rebuild does not use up the source: each gives a match at engine tick 0
  // with equal checked values.
  for (int i = 0; i < 2; ++i) {
    auto rebuilt = source->rebuild_match_runtime();
    ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
    ASSERT_NE(rebuilt->match, nullptr);
    EXPECT_EQ(rebuilt->checked, expected.checked);
    EXPECT_EQ(rebuilt->match->engine_tick(), 0u);
  }

  // The refusal is set after the source was made and still takes effect, so the source reaches
  // this same draft object, which must outlive it.
  draft.refusal = "The setup cannot be rebuilt.";
  auto refused = source->rebuild_match_runtime();
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("The setup cannot be rebuilt."), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace zk::network_session
