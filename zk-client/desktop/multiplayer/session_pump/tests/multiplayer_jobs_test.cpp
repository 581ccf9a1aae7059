// The multiplayer pages' background jobs through the tick: the typed port and join code checked
// before anything starts, a listing of a lobby-service stand-in on 127.0.0.1 (a second refresh
// starts no second worker), quick join replacing a listing, hosting from the pages, and a private
// game's join code, which replaces the running public listing, or the address players can still
// join with when the lobby service never listed it. Every wait is bounded.
#include "zk/multiplayer_tick/multiplayer_jobs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/platform/thread.h"
#include "zk/ui/texture.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::job_tests {
namespace {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;
using multiplayer::StillMatchDesktop;

// Stands in for the desktop's local setup. `refusal` makes preparation fail with a chosen
// sentence, `prepared` counts the attempts, and `snapshot` is open to change so that a test can
// act as a player editing the setup.
class FakeHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return snapshot; }
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override {
    // Counted before the refusal is looked at, so a refused attempt counts too. StartHosting
    // relies on this to tell a refusal by the setup (1) from input that was rejected earlier (0).
    ++prepared;
    if (refusal) return std::unexpected(*refusal);
    const multiplayer::HostRequest request = multiplayer::three_team_request();
    return multiplayer::PreparedHostSetup{request.room_setup, request.teams};
  }
  std::optional<std::string> refusal;
  int prepared = 0;
  multiplayer::RoomSetupSnapshot snapshot{.landscape_text = "Data/land.dat"};
};

// Ticks until `done` holds, at most `bound`.
bool ticks_until(MultiplayerState& state, network_host::MultiplayerDesktop& desktop, const std::function<bool()>& done,
                 std::chrono::seconds bound = 30s) {
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    (void)tick_network_game(state, desktop, TickInput{.clock = &clock});
    // Asked after the tick, because the conditions used here depend on what a tick changes. A
    // job's result, for instance, is taken into the state by the tick.
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

TEST(ParseGamePort, OneToAllOfSixteenBits) {
  struct Case {
    std::string_view typed;
    std::optional<std::uint16_t> port;
  };
  // Spaces around the number and a single leading plus are accepted. The valid range is 1 to
  // 65535, tested on both sides of each end. The eleven-digit value does not fit in 32 bits, so it
  // shows that overflow is refused and not wrapped into a valid port.
  const std::vector<Case> cases{
      {"27215", 27215}, {" +27215 ", 27215}, {"65535", 65535}, {"1", 1},           {"0", std::nullopt},
      {"65536", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt},  {"+", std::nullopt}, {"12a", std::nullopt},
      {"++1", std::nullopt},   {"99999999999", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(parse_game_port(each.typed), each.port) << each.typed;
}

TEST(SubmitJoinCode, OnlyACodeOfLettersDigitsHyphensAndUnderscoresStarts) {
  struct Case {
    std::string typed;
    std::string status;
    bool started;
  };
  // The code is trimmed before it is checked, so the refusal quotes it without its spaces, and
  // blank input gets a sentence of its own. The accented letter is refused, so only ASCII letters
  // count.
  const std::vector<Case> cases{
      {"   ", "Type the join code the host gave you.", false},
      {" ab.c ", "\"ab.c\" is not a join code.", false},
      {"caf\u00e9", "\"caf\u00e9\" is not a join code.", false},
      {" Ab-9_x ", "Contacting the game\u2026", true},
  };
  for (const Case& each : cases) {
    MultiplayerState state = multiplayer::loopback_state("Ann");
    state.drafts.join_code_text = each.typed;
    submit_join_code(state);
    EXPECT_EQ(state.status_text, each.status) << each.typed;
    EXPECT_EQ(state.multiplayer_job.has_value(), each.started) << each.typed;
    // Trimming works on a copy. The text in the field stays as typed, spaces included, whether or
    // not the code was accepted.
    EXPECT_EQ(state.drafts.join_code_text, each.typed);
  }
}

TEST(LobbyRefresh, TheListingArrivesThroughTheTickAndASecondRefreshStartsNoWorker) {
  auto service = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(service.has_value()) << service.error();
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Ann");
  state.lobby_service_text = (*service)->address();
  // An old sentence is put on the status line so that its removal can be seen. A refresh clears it
  // at once, whereas start_lobby_listing leaves it alone.
  state.status_text = "Servers saved.";
  start_lobby_refresh(state);
  EXPECT_EQ(state.status_text, "");
  // No tick runs between the two starts, so the result of the first listing has not been collected
  // yet and its job is still in the state.
  start_lobby_refresh(state);
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return !state.multiplayer_job.has_value(); }));
  // Despite its name, lobby_listing_error holds the outcome of a success too. The kind Listed is
  // what separates an empty lobby from a listing that failed or never ran.
  EXPECT_EQ(state.lobby_listing_error.kind, multiplayer::LobbyListingOutcome::Kind::Listed);
  EXPECT_TRUE(state.lobby_listing.empty());
  EXPECT_EQ(state.status_text, "");
  // A second worker would have connected as well, so a single connection proves that the second
  // refresh started nothing.
  EXPECT_EQ((*service)->connections(), 1u);
}

// The modern Online pages' listing leaves the sentence of the last outcome (a leave's) on the status
// line when it starts and when the list arrives; a failure to list replaces it with its own.
TEST(LobbyListing, KeepsTheStatusLineUnlessTheListingFails) {
  auto service = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(service.has_value()) << service.error();
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Ann");
  state.lobby_service_text = (*service)->address();
  state.status_text = "You left the game.";
  start_lobby_listing(state);
  // Without this check the wait below would end after its first tick even if no listing had been
  // started.
  ASSERT_TRUE(state.multiplayer_job.has_value());
  EXPECT_EQ(state.status_text, "You left the game.");
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return !state.multiplayer_job.has_value(); }));
  EXPECT_EQ(state.lobby_listing_error.kind, multiplayer::LobbyListingOutcome::Kind::Listed);
  EXPECT_EQ(state.status_text, "You left the game.");
  EXPECT_EQ((*service)->connections(), 1u);

  MultiplayerState unreachable = multiplayer::loopback_state("Bob");
  unreachable.status_text = "You left the game.";
  start_lobby_listing(unreachable);
  ASSERT_TRUE(ticks_until(unreachable, desktop, [&] { return !unreachable.multiplayer_job.has_value(); }));
  EXPECT_EQ(unreachable.lobby_listing_error.kind, multiplayer::LobbyListingOutcome::Kind::Failed);
  EXPECT_EQ(unreachable.status_text, unreachable.lobby_listing_error.text);
}

TEST(LobbyRefresh, AnUnreachableServiceIsItsSentence) {
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Ann");
  start_lobby_refresh(state);
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return !state.multiplayer_job.has_value(); }));
  EXPECT_EQ(state.lobby_listing_error.kind, multiplayer::LobbyListingOutcome::Kind::Failed);
  // Checked separately because two empty strings would satisfy the comparison on the next line.
  EXPECT_FALSE(state.status_text.empty());
  EXPECT_EQ(state.status_text, state.lobby_listing_error.text);
}

TEST(QuickJoin, ReplacesARunningListingAndTellsWhenNoGameIsOpen) {
  auto service = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(service.has_value()) << service.error();
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Ann");
  state.lobby_service_text = (*service)->address();
  start_lobby_refresh(state);
  start_quick_join(state);
  ASSERT_TRUE(state.multiplayer_job.has_value());
  // The job field holds one alternative at a time, so finding a FindJoinJob there means that the
  // listing's job is gone.
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*state.multiplayer_job));
  EXPECT_EQ(state.status_text, "Looking for an open game\u2026");
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return !state.multiplayer_job.has_value(); }));
  EXPECT_EQ(state.status_text, "No open games right now. Create one, or try again in a moment.");
  // The kind is still Never although a refresh was started, so the replaced listing's result was
  // dropped and never reached the state.
  EXPECT_EQ(state.lobby_listing_error.kind, multiplayer::LobbyListingOutcome::Kind::Never);
}

TEST(StartHosting, TheInputsAreCheckedBeforeTheSetupIsPrepared) {
  StillMatchDesktop desktop;
  struct Case {
    std::string port;
    std::optional<std::string> password;
    std::optional<std::string> refusal;
    std::optional<std::string> text;
    int prepared;
  };
  // Each case passes the checks before it and fails at the next: the port, then the password, then
  // the setup's own refusal. A password of nullopt means that none is wanted, while a blank one is
  // an error.
  const std::vector<Case> cases{
      {"0", std::nullopt, std::nullopt, "Enter a port number between 1 and 65535.", 0},
      {"27215", "  ", std::nullopt, "Type a password for your game, or clear Password.", 0},
      {"27215", std::nullopt, "Apply a terrain in the terrain editor first.",
       "Apply a terrain in the terrain editor first.", 1},
  };
  for (const Case& each : cases) {
    FakeHostedSetup hosted;
    hosted.refusal = each.refusal;
    MultiplayerState state = multiplayer::loopback_state("Hostess");
    state.drafts.game_port_text = each.port;
    state.drafts.room_password_field = each.password;
    EXPECT_EQ(start_hosting(state, desktop, hosted, false, std::nullopt), each.text) << each.port;
    EXPECT_EQ(hosted.prepared, each.prepared);
    // A refusal at any stage must leave no half-hosted game behind.
    EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Idle);
  }
}

TEST(StartHosting, OnTheLocalNetworkTabTheGameIsHostedDirectly) {
  StillMatchDesktop desktop;
  FakeHostedSetup hosted;
  MultiplayerState state = multiplayer::loopback_state("Hostess");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  // Zero is refused even with a sign and spaces around it. The same state is then corrected and
  // hosted, so a refusal must not get in the way of a later attempt.
  state.drafts.game_port_text = " +0 ";
  EXPECT_EQ(start_hosting(state, desktop, hosted, false, std::nullopt), "Enter a port number between 1 and 65535.");
  state.drafts.game_port_text = fmt::format(" +{} ", multiplayer::free_port());
  // The spaces are dropped before the game gets the password, as the check for "secret" below
  // shows. Players would otherwise have to type them too.
  state.drafts.room_password_field = " secret ";
  ASSERT_EQ(start_hosting(state, desktop, hosted, false, std::string("Friday fight")), std::nullopt);
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Lobby);
  // std::get throws if the lobby holds another alternative, so this line also checks that the
  // state is the host and not a member.
  const auto& lobby = std::get<network_host::HostLobby>(state.game.lobby);
  EXPECT_EQ(lobby.game_title, "Friday fight");
  EXPECT_EQ(lobby.password, "secret");
  // On the local-network tab neither a lobby worker nor a background job is started, so the game
  // is up as soon as start_hosting returns.
  EXPECT_FALSE(state.lobby_worker.has_value());
  EXPECT_FALSE(state.multiplayer_job.has_value());
  // The local setup the game was prepared from is the one in force: nothing waits to be applied,
  // so Go is not held back, until the player changes the setup.
  EXPECT_EQ(state.applied_room_setup, hosted.snapshot);
  EXPECT_FALSE(multiplayer::room_setup_changed(state, hosted.current_room_setup()));
  // Only the local setup changes here, while the applied one stays the same. room_setup_changed
  // therefore has to compare the snapshot it is given with the one stored at hosting.
  hosted.snapshot.landscape_text = "User/other.dat";
  EXPECT_TRUE(multiplayer::room_setup_changed(state, hosted.current_room_setup()));
}

// A private game hosted while the public one's listing runs replaces that listing's worker; its
// join code arrives through the tick.
TEST(JoinCode, APrivateGameReplacesTheRunningListingAndShowsItsCode) {
  auto service = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(service.has_value()) << service.error();
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Hostess");
  state.lobby_service_text = (*service)->address();
  multiplayer::HostRequest request = multiplayer::three_team_request();
  // This flag is what gives the game a lobby worker. The test needs one running so that the
  // private game has something to replace.
  request.internet = true;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, request), std::nullopt);
  ASSERT_TRUE(state.lobby_worker.has_value());
  EXPECT_FALSE(state.join_code_waiting);
  // The lobby service lists a game once its door opened.
  ASSERT_EQ(multiplayer::set_room_door(state, true), std::nullopt);
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return (*service)->listings() == 1; }, 10s))
      << fmt::format("{}", fmt::join((*service)->received_lines(), "\n"));

  // The same request is reused with the private flag, and the game is hosted again without leaving
  // the first. The listing count must then come back to one: while both games are listed it would
  // be two.
  request.private_game = true;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, request), std::nullopt);
  EXPECT_EQ(state.status_text, "Private game created. Its join code appears here in a moment.");
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return state.join_code.has_value(); })) << state.status_text;
  EXPECT_EQ(state.status_text,
            fmt::format("Your join code is {}. Friends enter it under Join with a code.", *state.join_code));
  // The public game's listing went with its worker.
  EXPECT_TRUE(ticks_until(state, desktop, [&] { return (*service)->listings() == 1; }, 10s))
      << fmt::format("{}", fmt::join((*service)->received_lines(), "\n"));
  // The waiting flag ends once the code is shown, so the status line will not go on to report a
  // missing listing.
  EXPECT_FALSE(state.join_code_waiting);
}

// The lobby service never listed the private game: the status line stops promising a code and
// names the address players can still join with.
TEST(JoinCode, WithoutAListingTheAddressIsShown) {
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Hostess");
  multiplayer::HostRequest request = multiplayer::three_team_request();
  request.internet = true;
  request.private_game = true;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, request), std::nullopt);
  // Confirms that a code was promised to begin with. If the flag were already false, the wait
  // below would end at its first tick.
  ASSERT_TRUE(state.join_code_waiting);
  ASSERT_TRUE(ticks_until(state, desktop, [&] { return !state.join_code_waiting; }));
  EXPECT_EQ(state.status_text,
            fmt::format("The lobby service did not list this game. Players can still join it with {}",
                        *state.hosted_game_address));
  EXPECT_FALSE(state.join_code.has_value());
  // Failing to be listed does not end the game. It stays in its lobby and can be joined by
  // address.
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Lobby);
}

// A member who holds the host's Setup has it checked once on its worker; the pages read the
// progress, then nothing once it passed, or the failure's sentence.
TEST(SetupCheck, TheHostsSetupIsCheckedOnceAgainstTheGameData) {
  struct Case {
    bool game_data;
    std::optional<std::string> refusal;
    std::optional<std::string> outcome;
    int checks;
  };
  // The three cases are a check that passes, a check that fails and no game data at all. In the
  // last one the service is never called, so its check count is 0.
  const std::vector<Case> cases{
      {true, std::nullopt, std::nullopt, 1},
      {true, "The landscape could not be prepared.", "The landscape could not be prepared.", 1},
      {false, std::nullopt, "Choose the game data folder to check the host's Setup.", 0},
  };
  for (const Case& each : cases) {
    StillMatchDesktop desktop;
    // The counter is shared because the service runs on a worker thread. The lambda copies the
    // pointer, so the counter lives as long as any copy of the service does.
    auto checks = std::make_shared<std::atomic<int>>(0);
    const auto picture = std::make_shared<const ui::ColorImage>(
        ui::color_image_new({2, 1}, std::vector<ui::Color32>(2, ui::Color32::rgba(1, 2, 3, 255))));
    const SetupCheckService service = [checks, picture, refusal = each.refusal](const network_lobby::NetworkSetup&)
        -> multiplayer::SetupCheckAnswer {
      ++*checks;
      if (refusal) return std::unexpected(*refusal);
      return picture;
    };
    // A null service stands for missing game data. setup_check_status then answers with the
    // sentence about choosing the folder and starts no job.
    const SetupCheckService* given = each.game_data ? &service : nullptr;
    MultiplayerState host = multiplayer::loopback_state("Hostess");
    ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
    ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
    MultiplayerState member = multiplayer::loopback_state("Guest");
    EXPECT_EQ(setup_check_status(member, given), std::nullopt);  // outside a game
    ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                                fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
              std::nullopt);
    const platform::SteadyMonotonicClock clock;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Both sides must be ticked in turn, since each needs the other's messages to move on. The
    // member's status line is the sign that the Setup has arrived.
    while (member.status_text != "Received the host's Setup." && std::chrono::steady_clock::now() < deadline) {
      (void)tick_network_game(host, desktop, TickInput{.clock = &clock});
      (void)tick_network_game(member, desktop, TickInput{.clock = &clock});
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(member.status_text, "Received the host's Setup.");
    // The first call after the Setup arrives starts the check and returns the progress sentence.
    // Without game data it returns the final sentence at once and the loop below does not run.
    std::optional<std::string> status = setup_check_status(member, given);
    if (each.game_data) EXPECT_EQ(status, "Checking the host's Setup against your game data\u2026");
    // No tick runs in this loop. Asking for the status is itself what collects the finished check
    // and clears the job.
    while (member.setup_check_job && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      status = setup_check_status(member, given);
    }
    EXPECT_EQ(status, each.outcome);
    // Asked again, the held outcome answers: no second check.
    EXPECT_EQ(setup_check_status(member, given), each.outcome);
    EXPECT_EQ(checks->load(), each.checks);
    EXPECT_FALSE(member.setup_check_job.has_value());
    // Only a passed check leaves its picture, for the digest it checked.
    const bool passed = each.game_data && !each.refusal;
    // The pointers are compared, not the pixels: the preview must be the same image that the
    // service returned. A failed or skipped check leaves it null.
    EXPECT_EQ(member.received_terrain_preview.image, passed ? picture : nullptr);
    if (passed) EXPECT_EQ(member.received_terrain_preview.digest, member.setup_check_result->digest);
  }
  // The workers run as detached threads, so nothing joins them. Waiting here keeps them from
  // running on into the next test.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
}

TEST(SetupCheck, ANewerSetupWaitsForTheRunningCheckAndOnlyItsPictureIsInstalled) {
  MultiplayerState state;
  // The promise works as a gate. Each check blocks on it, so the test can keep the first one
  // running for as long as it needs. Once opened, the gate stays open and later checks pass
  // straight through, which is why the future is shared.
  auto release = std::make_shared<std::promise<void>>();
  const std::shared_future<void> released = release->get_future().share();
  auto started = std::make_shared<std::atomic<int>>(0);
  auto running = std::make_shared<std::atomic<int>>(0);
  auto most = std::make_shared<std::atomic<int>>(0);
  const auto picture_of = [](std::uint8_t shade) {
    return std::make_shared<const ui::ColorImage>(
        ui::color_image_new({1, 1}, std::vector<ui::Color32>(1, ui::Color32::rgba(shade, shade, shade, 255))));
  };
  const auto first = picture_of(1);
  const auto second = picture_of(2);
  const SetupCheckService service = [=](const network_lobby::NetworkSetup& setup) -> multiplayer::SetupCheckAnswer {
    ++*started;
    const int now = ++*running;
    int seen = most->load();
    // Keeps the highest number of checks seen running at once. A failed exchange reloads `seen`,
    // so the loop ends when this value is stored or a value at least as high is already there.
    while (now > seen && !most->compare_exchange_weak(seen, now)) {
    }
    released.wait();
    --*running;
    // The seed decides the answer: 3 fails, 1 gives the first picture and others the second. The
    // picture found in the state therefore tells which Setup was checked.
    if (setup.seed == 3) return std::unexpected(std::string("The landscape could not be prepared."));
    return setup.seed == 1 ? first : second;
  };
  network_lobby::NetworkSetup one;
  one.seed = 1;
  network_lobby::NetworkSetup two;
  two.seed = 2;
  const net::DigestRecord one_digest{{1}};
  const net::DigestRecord two_digest{{2}};
  ensure_setup_check(state, one_digest, one, &service);
  // The host steps on to a newer Setup while the first is checked: it waits, one check runs.
  for (int frame = 0; frame < 3; ++frame) ensure_setup_check(state, two_digest, two, &service);
  ASSERT_TRUE(state.setup_check_job.has_value());
  // The first check is still held at the gate, so the job must keep the first digest even though
  // three calls asked for the second.
  EXPECT_EQ(state.setup_check_job->digest, one_digest);
  EXPECT_LE(state.workers.running(), 1U);
  release->set_value();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!(state.setup_check_result && state.setup_check_result->digest == two_digest) &&
         std::chrono::steady_clock::now() < deadline) {
    // The repeated call does two jobs: it collects the finished first check and then starts the
    // one that was waiting. Without it the second Setup would not be checked.
    ensure_setup_check(state, two_digest, two, &service);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(state.setup_check_result.has_value());
  EXPECT_EQ(state.setup_check_result->outcome, multiplayer::SetupCheckResult::Outcome::Passed);
  // Three calls asked for the second Setup while it waited and more followed in the loop, yet it
  // was checked once: one start for each Setup makes two.
  EXPECT_EQ(started->load(), 2);
  EXPECT_EQ(most->load(), 1) << "never two checks at once";
  EXPECT_EQ(state.received_terrain_preview.digest, two_digest);
  EXPECT_EQ(state.received_terrain_preview.image, second) << "the first Setup's answer was dropped";

  // A Setup whose check fails keeps its failure and is not checked again; a changed one is.
  network_lobby::NetworkSetup three;
  three.seed = 3;
  const net::DigestRecord three_digest{{3}};
  while (!(state.setup_check_result && state.setup_check_result->digest == three_digest) &&
         std::chrono::steady_clock::now() < deadline) {
    ensure_setup_check(state, three_digest, three, &service);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(state.setup_check_result.has_value());
  EXPECT_EQ(state.setup_check_result->text, "The landscape could not be prepared.");
  // The stored failure answers these calls. The start count stays at 3, so a failing Setup is not
  // checked afresh on every frame.
  for (int frame = 0; frame < 3; ++frame) ensure_setup_check(state, three_digest, three, &service);
  EXPECT_EQ(started->load(), 3);
  EXPECT_FALSE(state.setup_check_job.has_value());
  EXPECT_EQ(state.received_terrain_preview.image, second) << "a failed check leaves no picture of its own";
  // The service and the pictures are local to this test, so it waits for its workers to finish
  // before it ends.
  EXPECT_TRUE(state.workers.wait_until_none_runs(std::chrono::milliseconds(30'000)));
}

}  // namespace
}  // namespace zk::multiplayer_tick::job_tests
