// The multiplayer pages' background jobs and the checks before they start.
#include "zk/multiplayer_tick/multiplayer_jobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>
#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_transport/endpoint.h"
#include "zk/platform/one_message_channel.h"
#include "zk/platform/thread.h"

namespace zk::multiplayer_tick {
namespace {

// Plain byte comparisons keep the test to ASCII letters, digits, '-' and '_' whatever the locale;
// a byte of an accented letter in UTF-8 fails every range.
[[nodiscard]] bool join_code_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

namespace {

// Whether a listing worker was started (or one under way answers this request too).
bool start_listing_job(multiplayer::MultiplayerState& state, bool keeps_status) {
  // A listing under way answers this refresh too: no second worker.
  if (state.multiplayer_job && std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job))
    return false;
  auto started = network_discovery::start_lobby_list_job(
      state.lobby_service_text, network_discovery::kLobbyConnectionLimits, &state.workers);
  if (!started) {
    // A worker that could not start reports its sentence even for a listing that otherwise keeps
    // the status, and the job already in the slot stays.
    state.status_text = std::move(started.error()).message();
    return false;
  }
  // The one job slot is overwritten here, so a find, join or relay job still held there is dropped
  // with its receiver. The flag travels with the job because it is needed only once the list
  // arrives.
  state.multiplayer_job = multiplayer::LobbyRefreshJob{std::move(*started), keeps_status};
  return true;
}

}  // namespace

void start_lobby_refresh(multiplayer::MultiplayerState& state) {
  // False also covers a failed start, whose sentence must survive, so the status is cleared only
  // when a new worker runs.
  if (start_listing_job(state, false)) state.status_text.clear();
}

// With the flag set, a list that arrives leaves the status text alone; a failure still replaces
// it.
void start_lobby_listing(multiplayer::MultiplayerState& state) { (void)start_listing_job(state, true); }

void start_quick_join(multiplayer::MultiplayerState& state) {
  auto started = network_discovery::start_quick_join_job(
      state.lobby_service_text, network_discovery::kLobbyConnectionLimits, &state.workers);
  if (!started) {
    state.status_text = std::move(started.error()).message();
    return;
  }
  // False sends the address that is found to `join_game_by_address` rather than `enter_room` when
  // `apply_multiplayer_job` takes the answer.
  state.multiplayer_job = multiplayer::FindJoinJob{std::move(*started), false};
  state.status_text = std::string(kLookingForGameText);
}

void submit_join_code(multiplayer::MultiplayerState& state) {
  const std::string_view code = base::trim_unicode_white_space(state.drafts.join_code_text);
  if (code.empty()) {
    state.status_text = std::string(kTypeJoinCodeText);
    return;
  }
  // Only the ends were trimmed, so " ab-3 " goes on as "ab-3" while "ab 3" is refused for its
  // inner space. The refusal quotes the trimmed code.
  if (!std::all_of(code.begin(), code.end(), join_code_character)) {
    state.status_text = fmt::format("\"{}\" is not a join code.", code);
    return;
  }
  start_join_job(state, std::string(code));
}

// `room` changes nothing about the lookup itself: it is stored with the job and picks the way in
// when the answer arrives. A failed start leaves the previous job in place.
void start_join_job(multiplayer::MultiplayerState& state, std::string code, bool room) {
  auto started = network_discovery::start_join_job(state.lobby_service_text, code,
                                                   network_discovery::kLobbyConnectionLimits, &state.workers);
  if (!started) {
    state.status_text = std::move(started.error()).message();
    return;
  }
  state.multiplayer_job = multiplayer::FindJoinJob{std::move(*started), room};
  state.status_text = std::string(kContactingGameText);
}

void start_relay_hosting(multiplayer::MultiplayerState& state, std::string relay, multiplayer::HostRequest request) {
  auto started =
      network_transport::start_relay_contact(std::move(relay), state.relay_registrar_port, &state.workers);
  if (!started) {
    state.status_text = std::move(started.error());
    return;
  }
  // The empty third field marks this as a plain game: `apply_multiplayer_job` looks at it to
  // choose between hosting a game and opening a room.
  state.multiplayer_job = multiplayer::RelayHostingJob{std::move(*started), std::move(request), std::nullopt};
  state.status_text = std::string(multiplayer::kContactingRelayText);
}

void start_relay_hosting(multiplayer::MultiplayerState& state, std::string relay,
                         multiplayer::RoomCreationRequest request) {
  auto started =
      network_transport::start_relay_contact(std::move(relay), state.relay_registrar_port, &state.workers);
  if (!started) {
    state.status_text = std::move(started.error());
    return;
  }
  // The default `HostRequest` only fills its field; with a room request present it is never used.
  state.multiplayer_job = multiplayer::RelayHostingJob{std::move(*started), {}, std::move(request)};
  state.status_text = std::string(multiplayer::kContactingRelayText);
}

// Accepts surrounding white space, one leading '+' and leading zeros: " +0080 " gives 80. "++80",
// "-1", "80a", "0" and blank text give nothing.
std::optional<std::uint16_t> parse_game_port(std::string_view typed) {
  std::string_view text = base::trim_unicode_white_space(typed);
  if (text.starts_with('+')) text.remove_prefix(1);
  // `std::from_chars` would stop quietly at the first non-digit, and an empty text has no number
  // to read, so both are turned away first.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // 32 bits hold values past the port range, so 65536 is read whole and then refused by the
  // comparison; a number too long even for 32 bits comes back as an error from `from_chars`.
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65'535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Returns the sentence of a refusal. Nothing returned does not yet mean an open game: on the relay
// path the game opens later, when `apply_multiplayer_job` takes the registration. Port and
// password are checked first, so a typing mistake costs no Setup preparation.
std::optional<std::string> start_hosting(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                                         multiplayer::HostedSetupDesktop& hosted, bool private_game,
                                         std::optional<std::string> title) {
  const std::optional<std::uint16_t> port = parse_game_port(state.drafts.game_port_text);
  if (!port) return std::string(kPortRangeText);
  // An absent field means a game without a password; a field that is present but blank is refused
  // instead of being taken as none. The password is later passed on as typed, untrimmed.
  if (state.drafts.room_password_field &&
      base::trim_unicode_white_space(*state.drafts.room_password_field).empty())
    return std::string(kTypeGamePasswordText);
  auto prepared = hosted.prepare_hosted_setup();
  if (!prepared) return std::move(prepared.error());
  // The game opens with the local setup it was prepared from in force, so that Go and the settings
  // tab see no change until the player makes one.
  multiplayer::RoomSetupSnapshot applied = hosted.current_room_setup();
  // The local network tab makes an unlisted game, and that also rules out the relay below, even
  // when a relay server is configured.
  const bool listed = state.multiplayer_tab != multiplayer::kLocalNetworkTab;
  multiplayer::HostRequest request;
  request.room_setup = std::move(prepared->setup);
  request.teams = std::move(prepared->teams);
  request.password = state.drafts.room_password_field;
  request.title = std::move(title);
  request.port = *port;
  request.private_game = private_game;
  request.internet = listed;
  if (!state.relay_server_text.empty() && listed) {
    start_relay_hosting(state, state.relay_server_text, std::move(request));
    state.applied_room_setup = std::move(applied);
    return std::nullopt;
  }
  // The snapshot is replaced only when the game opened, so a refusal leaves the one last applied.
  std::optional<std::string> refused = multiplayer::host_network_game(state, desktop, std::move(request));
  if (!refused) state.applied_room_setup = std::move(applied);
  return refused;
}

// Advances the check by one step per call and never waits: keep a finished result, take a running
// worker's answer, or start a worker. The digest ties job, result and preview to one Setup.
void ensure_setup_check(multiplayer::MultiplayerState& state, const net::DigestRecord& digest,
                        const network_lobby::NetworkSetup& setup, const SetupCheckService* service) {
  // Failures count as finished too, so a refused Setup is not checked again on every call while
  // its result is kept.
  if (state.setup_check_result && state.setup_check_result->digest == digest) return;
  if (state.setup_check_job) {
    // One check runs at a time: a newer Setup waits until the running check has answered, and the
    // answer for a Setup that is no longer the current one is dropped.
    auto got = state.setup_check_job->answer.try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
    const bool current = state.setup_check_job->digest == digest;
    // The job must go before the call below, which would otherwise enter this branch again and
    // read a spent channel. With it gone, that call goes straight on to the newer Setup and nests
    // no deeper.
    state.setup_check_job.reset();
    if (!current) {
      ensure_setup_check(state, digest, setup, service);
      return;
    }
    // Starts out as a failure, which stands when the channel ended without an answer; a message
    // from the worker then overwrites the outcome or the text.
    multiplayer::SetupCheckResult result{digest, multiplayer::SetupCheckResult::Outcome::Failed,
                                         std::string(kSetupCheckStoppedText)};
    if (auto* answer = std::get_if<multiplayer::SetupCheckAnswer>(&got)) {
      if (*answer) {
        result.outcome = multiplayer::SetupCheckResult::Outcome::Passed;
        result.text.clear();
        state.received_terrain_preview = multiplayer::ReceivedTerrainPreview{digest, std::move(**answer)};
      } else {
        result.text = answer->error();
      }
    }
    state.setup_check_result = std::move(result);
    return;
  }
  state.setup_check_result.reset();
  state.setup_check_job.reset();
  if (service == nullptr) {
    state.setup_check_result = multiplayer::SetupCheckResult{digest, multiplayer::SetupCheckResult::Outcome::Failed,
                                                             std::string(kChooseGameDataToCheckText)};
    return;
  }
  auto [sender, receiver] = platform::one_message_channel<multiplayer::SetupCheckAnswer>();
  // Sharing the sender lets the worker's closure be copied even where a sender can only be moved.
  auto shared_sender = std::make_shared<platform::MessageSender<multiplayer::SetupCheckAnswer>>(std::move(sender));
  // Service and Setup are captured by value: the lobby may replace its Setup while the worker
  // still reads this one.
  auto started = state.workers.start("zk-setup-check", [check = *service, setup, shared_sender]() {
    (void)shared_sender->send(check(setup));
  });
  if (!started) {
    // Recorded as a result, so that the next frame shows the sentence instead of trying to start a
    // worker again.
    state.setup_check_result =
        multiplayer::SetupCheckResult{digest, multiplayer::SetupCheckResult::Outcome::Failed, std::move(started.error())};
    return;
  }
  state.setup_check_job = multiplayer::SetupCheckJob{digest, std::move(receiver)};
}

// Gives a member the line to show about the host's Setup, and drives the check as it does so.
// Nothing is returned outside an open member lobby, before any parts are known, and once the Setup
// has passed.
std::optional<std::string> setup_check_status(multiplayer::MultiplayerState& state, const SetupCheckService* service) {
  if (state.game.online != network_host::OnlineState::LobbyOpen) return std::nullopt;
  const auto* lobby = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (lobby == nullptr || !lobby->view) return std::nullopt;
  // A Setup whose digest differs from the lobby view's is outdated, so the progress of the parts
  // is shown instead: with 3 of 8 slots filled, "3 of 8 parts".
  if (!lobby->setup || lobby->setup_digest != lobby->view->setup_digest) {
    const network_host::SetupPartStore& parts = lobby->setup_parts;
    if (parts.parts.empty()) return std::nullopt;
    const auto received = std::count_if(parts.parts.begin(), parts.parts.end(), [](const auto& part) { return part.has_value(); });
    return fmt::format("Receiving the host's Setup: {} of {} parts.", received, parts.parts.size());
  }
  // The digest the lobby kept when the Setup arrived: the Setup is not hashed again each frame.
  const network_lobby::NetworkSetup& setup = *lobby->setup;
  const net::DigestRecord digest = lobby->setup_digest;
  ensure_setup_check(state, digest, setup, service);
  // Compared again because the stored result may belong to an earlier Setup; without a match the
  // check is still running and the text below says so.
  if (state.setup_check_result && state.setup_check_result->digest == digest) {
    if (state.setup_check_result->outcome == multiplayer::SetupCheckResult::Outcome::Passed) return std::nullopt;
    return state.setup_check_result->text;
  }
  return std::string(setup.terrain_record ? kRebuildingTerrainText : kCheckingSetupText);
}

// The waiting flag falls once, with the code, the worker's end or a missing worker, so the status
// text is written at most once per wait.
void take_join_code(multiplayer::MultiplayerState& state) {
  if (!state.join_code_waiting) return;
  if (!state.lobby_worker) {
    state.join_code_waiting = false;
    return;
  }
  auto got = state.lobby_worker->listing_id.try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
  state.join_code_waiting = false;
  if (auto* code = std::get_if<std::string>(&got)) {
    state.join_code = *code;
    state.status_text = fmt::format("Your join code is {}. Friends enter it under Join with a code.", *code);
    return;
  }
  // The worker ended without listing the game: the game still runs and is joined by its address.
  state.status_text = fmt::format(fmt::runtime(kLobbyDidNotListText), state.hosted_game_address.value_or(std::string{}));
}

// Takes the answer of the job in the slot, if it has come, and carries it out on the calling
// thread. Each branch empties the slot before acting; `job` and the pointers into it are dead from
// then on, so whatever is still needed is taken out first.
void apply_multiplayer_job(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                           platform::Duration now) {
  if (!state.multiplayer_job) return;
  multiplayer::MultiplayerJob& job = *state.multiplayer_job;
  if (auto* refresh = std::get_if<multiplayer::LobbyRefreshJob>(&job)) {
    auto got = refresh->answer.try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
    const bool keeps_status = refresh->keeps_status;
    state.multiplayer_job.reset();
    auto* listed = std::get_if<network_discovery::LobbyListMessage>(&got);
    // The worker ended without a message: the job is gone, and the old listing and status stay.
    if (listed == nullptr) return;
    if (*listed) {
      if (!keeps_status) state.status_text.clear();
      state.lobby_listing = std::move(**listed);
      state.lobby_listing_error = multiplayer::LobbyListingOutcome{multiplayer::LobbyListingOutcome::Kind::Listed, {}};
      // Only a successful listing moves this time; a failure keeps the earlier list and its time
      // beside the error.
      state.last_lobby_listing_at = now;
    } else {
      state.lobby_listing_error =
          multiplayer::LobbyListingOutcome{multiplayer::LobbyListingOutcome::Kind::Failed, listed->error()};
      state.status_text = listed->error();
    }
    return;
  }
  if (auto* find = std::get_if<multiplayer::FindJoinJob>(&job)) {
    auto got = find->answer.try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
    const bool room = find->room;
    state.multiplayer_job.reset();
    auto* found = std::get_if<network_discovery::LobbyJoinMessage>(&got);
    if (found == nullptr) return;
    if (!*found) {
      state.status_text = found->error();
      return;
    }
    if (room) {
      enter_room(state, **found);
      return;
    }
    if (auto refused = multiplayer::join_game_by_address(state, desktop, **found)) state.status_text = std::move(*refused);
    return;
  }
  auto& relay = std::get<multiplayer::RelayHostingJob>(job);
  auto got = relay.answer.try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(got)) return;
  // Both requests are moved out before the reset destroys the job that owns them.
  multiplayer::HostRequest request = std::move(relay.request);
  std::optional<multiplayer::RoomCreationRequest> room = std::move(relay.room);
  state.multiplayer_job.reset();
  auto* answer = std::get_if<network_transport::RelayContactAnswer>(&got);
  if (answer == nullptr) return;
  if (auto* failed = std::get_if<std::string>(answer)) {
    state.status_text = std::move(*failed);
    return;
  }
  if (room) {
    // The string alternative has been handled above, so the answer holds a registration here, and
    // it is moved on to the room.
    if (auto refused = open_room(state, *room, std::move(std::get<relay_client::RelayRegistration>(*answer))))
      state.status_text = std::move(*refused);
    return;
  }
  if (auto refused = multiplayer::host_network_game(state, desktop, std::move(request),
                                                    std::move(std::get<relay_client::RelayRegistration>(*answer))))
    state.status_text = std::move(*refused);
}

}  // namespace zk::multiplayer_tick
