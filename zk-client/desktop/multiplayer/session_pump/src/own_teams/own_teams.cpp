// A member's own teams and the host's Setup rebuilt from the members' offers.
#include "zk/multiplayer_tick/own_teams.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "zk/formats/team_record.h"
#include "zk/net/network_error.h"
#include "zk/network_lobby/entered_teams.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_leave.h"
#include "zk/platform/one_message_channel.h"
#include "zk/platform/thread.h"

namespace zk::multiplayer_tick {
namespace {

using Record = std::vector<std::uint8_t>;

// Copies record `index` out of the pool. Nothing here checks the index, so callers keep it below
// record_count().
[[nodiscard]] Record pool_record(const formats::TeamPool& pool, std::size_t index) {
  const base::Bytes bytes = pool.bytes().subspan(index * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
  return Record(bytes.begin(), bytes.end());
}

// The name of a whole record before its zero byte, or none when the name holds no zero byte.
[[nodiscard]] std::optional<std::string> terminated_name(std::span<const std::uint8_t> record) {
  const auto view = formats::team_record_from_bytes(base::Bytes(record));
  if (!view) return std::nullopt;
  return formats::team_name_utf8(*view);
}

// Removes the first entry equal to `record`; whether there was one.
bool remove_first(std::vector<Record>& records, const Record& record) {
  const auto found = std::find(records.begin(), records.end(), record);
  if (found == records.end()) return false;
  // Only one copy goes. Teams are matched by their bytes, so two identical offered teams need two
  // identical held records to count as both being in the game.
  records.erase(found);
  return true;
}

// The member's lobby while it is open, otherwise null; a host gets null too. The pointer leads
// into `state` and holds only until the lobby is replaced.
[[nodiscard]] const network_host::MemberLobby* joined_lobby(const multiplayer::MultiplayerState& state) {
  if (state.game.online != network_host::OnlineState::LobbyOpen) return nullptr;
  return std::get_if<network_host::MemberLobby>(&state.game.lobby);
}

[[nodiscard]] std::optional<net::PeerId> own_id(const network_host::MemberLobby& lobby) {
  if (!lobby.endpoint) return std::nullopt;
  return lobby.endpoint->local_peer();
}

}  // namespace

// The setup's pool wins over the library's, and a pool without records counts as none. The result
// points into one of the arguments, so both must outlive it; a temporary passed as `setup_pool`
// would leave it dangling.
const formats::TeamPool* own_team_pool(const multiplayer::MultiplayerState& state,
                                       const std::optional<formats::TeamPool>& setup_pool) {
  if (setup_pool && setup_pool->record_count() > 0) return &*setup_pool;
  if (state.library_team_pool && state.library_team_pool->record_count() > 0) return &*state.library_team_pool;
  return nullptr;
}

std::vector<std::string> own_team_names(const formats::TeamPool* pool) {
  std::vector<std::string> names;
  if (pool == nullptr) return names;
  for (std::size_t i = 0; i < pool->record_count(); ++i) {
    const Record record = pool_record(*pool, i);
    // Each record yields one entry, so positions in the list match pool indices. A record without
    // a terminated name at index 2 becomes "Team 3"; an empty but terminated name stays empty.
    names.push_back(terminated_name(record).value_or(fmt::format("Team {}", i + 1)));
  }
  return names;
}

// The records in this member's slots, read from the host's Setup. No value means that it cannot be
// told now, while an empty list means that the member holds none; match_in_game_own_teams keeps
// its list in the first case and clears it in the second.
std::optional<std::vector<Record>> held_setup_teams(const multiplayer::MultiplayerState& state) {
  const network_host::MemberLobby* lobby = joined_lobby(state);
  // The slots come from the view and the records from the Setup, so the two must belong together.
  // While the digests differ, a slot could be paired with the wrong team.
  if (lobby == nullptr || !lobby->view || !lobby->setup || lobby->setup_digest != lobby->view->setup_digest)
    return std::nullopt;
  const std::optional<net::PeerId> own = own_id(*lobby);
  if (!own) return std::nullopt;
  const network_lobby::NetworkSetup& setup = *lobby->setup;
  // Slot k plays the k-th team position the Setup fills.
  std::vector<std::size_t> positions;
  // Unfilled positions are negative and take no slot: a selection of 2, -1, 0 gives positions 2
  // and 0, so slot 1 plays record 0.
  for (const std::int32_t index : setup.team_selection)
    if (index >= 0) positions.push_back(static_cast<std::size_t>(index));
  // Counts whole records only. Without a pool the count is 0, and the first slot this member owns
  // then makes the answer unknown.
  const std::size_t records = setup.team_pool ? setup.team_pool->size() / formats::kTeamRecordBytes : 0;
  std::vector<Record> held;
  const std::vector<net::TeamSlot>& slots = lobby->view->slots;
  for (std::size_t slot = 0; slot < slots.size() && slot < positions.size(); ++slot) {
    if (slots[slot].kind != net::kMemberSlot || slots[slot].owner != *own) continue;
    if (positions[slot] >= records) return std::nullopt;
    const auto begin = setup.team_pool->begin() + static_cast<std::ptrdiff_t>(positions[slot] * formats::kTeamRecordBytes);
    held.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(formats::kTeamRecordBytes));
  }
  return held;
}

// Sends the selected teams to the host as this member's whole offer, replacing the earlier one in
// the state. The lists in the state change only after the send succeeded, so a refusal leaves them
// as they were. An empty selection withdraws the offer.
std::optional<std::string> pack_own_teams(multiplayer::MultiplayerState& state, const formats::TeamPool* pool,
                                          std::vector<std::size_t> selection) {
  std::vector<Record> offered;
  if (pool != nullptr) {
    for (const std::size_t index : selection) {
      // One index outside the pool refuses the whole selection instead of being skipped.
      if (index >= pool->record_count())
        return formats::TeamPoolError{formats::TeamPoolError::Kind::RecordIndexOutOfBounds, index,
                                      pool->record_count(), {}}
            .message();
      offered.push_back(pool_record(*pool, index));
    }
  }
  // What stays in `held` are records in this member's slots that are not known as its own teams in
  // the game: with A and B held and only A known, B remains. This has to be worked out before the
  // in-game list is trimmed below, or a team just deselected would be counted among these others.
  std::vector<Record> held = held_setup_teams(state).value_or(std::vector<Record>{});
  if (pool != nullptr)
    for (const std::size_t index : state.in_game_own_teams)
      if (index < pool->record_count()) remove_first(held, pool_record(*pool, index));

  auto* lobby = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (lobby == nullptr || state.game.online != network_host::OnlineState::LobbyOpen || !lobby->endpoint)
    return std::string(network_host::kJoinGameFirstText);
  // Every record is checked for its size and a non-empty name before the message goes out, so one
  // nameless team stops the whole offer.
  for (const Record& record : offered) {
    if (record.size() != formats::kTeamRecordBytes) return std::string(network_entered::kWrongTeamSizeText);
    const std::optional<std::string> name = terminated_name(record);
    if (!name || name->empty()) return std::string(network_entered::kNamelessTeamText);
  }
  if (!lobby->view) return std::string(kStillJoiningText);
  if (auto sent = network_host::send_lobby_message(*lobby->endpoint, net::kHostPeer, net::OfferedTeams{offered});
      !sent)
    return net::transport_error_text(sent.error());

  // Teams that stay selected keep their in-game mark, so they are not counted as entering again:
  // with 0 and 2 in the game and 2 and 3 selected, only 2 remains. It needs `selection` before
  // that is moved away below.
  std::erase_if(state.in_game_own_teams, [&](std::size_t index) {
    return std::find(selection.begin(), selection.end(), index) == selection.end();
  });
  state.held_other_teams = std::move(held);
  state.offered_own_teams = std::move(selection);
  return std::nullopt;
}

// Renews the list of offered teams that the host's Setup holds and returns how many are new to it;
// the tick requests one sound for each.
std::size_t match_in_game_own_teams(multiplayer::MultiplayerState& state, const formats::TeamPool* pool) {
  std::optional<std::vector<Record>> held = held_setup_teams(state);
  if (!held) return 0;
  // Records set aside when the offer was packed are taken out first, so that a team with the same
  // bytes is not mistaken for the new offer having arrived.
  for (const Record& other : state.held_other_teams) remove_first(*held, other);
  std::vector<std::size_t> in_game;
  if (pool != nullptr)
    for (const std::size_t index : state.offered_own_teams)
      if (index < pool->record_count() && remove_first(*held, pool_record(*pool, index))) in_game.push_back(index);
  // Counted against the old list, which is replaced only afterwards: going from team 0 to teams 0
  // and 2 returns 1, and a later call with nothing changed returns 0.
  const std::size_t entered =
      static_cast<std::size_t>(std::count_if(in_game.begin(), in_game.end(), [&](std::size_t index) {
        return std::find(state.in_game_own_teams.begin(), state.in_game_own_teams.end(), index) ==
               state.in_game_own_teams.end();
      }));
  state.in_game_own_teams = std::move(in_game);
  return entered;
}

// A line for a member who only watches: it has offered no teams and owns no slot in a lobby that
// has not started. In any other case there is no hint.
std::optional<std::string> spectator_hint(const multiplayer::MultiplayerState& state) {
  const network_host::MemberLobby* lobby = joined_lobby(state);
  if (lobby == nullptr || !lobby->view) return std::nullopt;
  const std::optional<net::PeerId> own = own_id(*lobby);
  const net::LobbyView& view = *lobby->view;
  if (!own || view.started || view.slots.empty() || !state.offered_own_teams.empty()) return std::nullopt;
  const auto holds = [&](const net::TeamSlot& slot) { return slot.kind == net::kMemberSlot && slot.owner == *own; };
  if (std::any_of(view.slots.begin(), view.slots.end(), holds)) return std::nullopt;
  // One free slot is enough to choose the text about a free slot; otherwise the text says that
  // every team is taken.
  const bool free = std::any_of(view.slots.begin(), view.slots.end(),
                                [](const net::TeamSlot& slot) { return slot.kind == net::kFreeSlot; });
  return std::string(free ? kWatchingFreeSlotText : kWatchingEveryTeamTakenText);
}

namespace {

// Null once the match has started, so neither a rebuild nor a late trial answer replaces the Setup
// from then on. Callers treat null as nothing to do.
[[nodiscard]] network_host::HostLobby* open_host_lobby(multiplayer::MultiplayerState& state) {
  auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr || state.game.online != network_host::OnlineState::LobbyOpen || lobby->started) return nullptr;
  return lobby;
}

// The rebuilt Setup given to the lobby with its reservations and team controls; the lobby as it was
// on a refusal.
[[nodiscard]] std::optional<std::string> give_rebuilt_setup(network_host::HostLobby& lobby,
                                                           network_lobby::NetworkSetup setup,
                                                           std::vector<std::optional<net::PeerId>> reservations,
                                                           const std::vector<network_host::SetupTeamEntry>& teams) {
  // Reservations and team controls are matched by position, so both lists need the same length.
  if (reservations.size() != teams.size()) return std::string(kEnteredTeamsMismatchText);
  // A refused Setup leaves the lobby as it was (its revision too); a send that failed after the new
  // Setup was stored keeps it.
  const std::uint32_t revision = lobby.revision;
  std::vector<std::optional<net::PeerId>> previous = std::exchange(lobby.reservations, std::move(reservations));
  if (auto applied = network_host::host_apply_setup(lobby, std::move(setup), teams); !applied) {
    // An unmoved revision shows that the Setup was not stored: if it was 7 and still is, the old
    // reservations return; if it has moved on, the new ones stay with the new Setup.
    if (lobby.revision == revision) lobby.reservations = std::move(previous);
    return std::move(applied.error());
  }
  return std::nullopt;
}

[[nodiscard]] std::vector<network_host::SetupTeamEntry> team_controls(
    const std::vector<network_session::ControllerKind>& controllers) {
  // Keeps the order of the controllers, so entry k belongs to the same team as reservation k.
  std::vector<network_host::SetupTeamEntry> teams;
  for (const network_session::ControllerKind& controller : controllers)
    teams.push_back(network_host::SetupTeamEntry{static_cast<std::uint8_t>(controller.computer ? 1 : 0),
                                                 controller.level});
  return teams;
}

// Starts the waiting trial when none runs; a worker that cannot start is the sentence.
[[nodiscard]] std::optional<std::string> start_waiting_dry_run(multiplayer::MultiplayerState& state,
                                                              const HostDryRunService& dry_run) {
  multiplayer::HostDryRun& slot = state.host_dry_run;
  // One trial runs at a time. A request that finds one under way stays in `waiting` until
  // poll_host_dry_run has taken the answer.
  if (slot.answer || !slot.waiting) return std::nullopt;
  auto [sender, receiver] = platform::one_message_channel<multiplayer::HostDryRunAnswer>();
  auto shared_sender = std::make_shared<platform::MessageSender<multiplayer::HostDryRunAnswer>>(std::move(sender));
  // The job holds its own copies of the service and the Setup, so replacing the waiting request
  // later does not reach a trial under way.
  auto started =
      state.workers.start("zk-host-dry-run", [trial = dry_run, setup = slot.waiting->setup, shared_sender]() {
        (void)shared_sender->send(trial(setup));
      });
  if (!started) {
    // Dropped rather than kept, since a request left waiting would be tried again on later calls
    // and would go on holding back the host's start.
    slot.waiting.reset();
    return std::move(started.error());
  }
  slot.answer = std::move(receiver);
  slot.running = std::move(slot.waiting);
  // Moving from an optional leaves it engaged, so without this reset the request would still count
  // as waiting and would run again.
  slot.waiting.reset();
  return std::nullopt;
}

// The host's lobby holds back its start while a trial runs or waits to run.
void mark_setup_on_trial(multiplayer::MultiplayerState& state) {
  if (auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby))
    lobby->setup_on_trial = state.host_dry_run.answer.has_value() || state.host_dry_run.waiting.has_value();
}

// Rebuilds the lobby's Setup from the room's own one and the members' present offers. Each merge
// starts from the untouched room offer, so teams that were withdrawn or belong to a departed
// member fall away by themselves.
[[nodiscard]] std::optional<std::string> sync_host_setup_now(multiplayer::MultiplayerState& state,
                                                             network_host::MultiplayerDesktop& desktop,
                                                             const HostDryRunService* dry_run) {
  if (!state.room_offer) return std::nullopt;
  const network_lobby::NetworkSetup room_setup = state.room_offer->setup;
  const std::vector<network_host::SetupTeamEntry> room_teams = state.room_offer->teams;
  network_host::HostLobby* lobby = open_host_lobby(state);
  if (lobby == nullptr) return std::nullopt;

  std::vector<network_entered::MemberOffer> offers;
  // Offers are taken in the order of the member list, and an offer whose member is no longer
  // listed is left out.
  for (const net::LobbyMember& member : lobby->members) {
    const auto offer = std::find_if(lobby->offered_teams.begin(), lobby->offered_teams.end(),
                                    [&](const network_host::OfferedTeamsEntry& entry) { return entry.member == member.id; });
    if (offer != lobby->offered_teams.end()) offers.push_back({member.id, offer->teams});
  }
  auto merged = network_entered::merge_entered_teams(room_setup, offers, state.teams_allowed);
  if (!merged) return std::move(merged.error());

  const bool member_team = std::any_of(merged->owners.begin(), merged->owners.end(), [](const auto& owner) {
    return owner.kind == network_entered::TeamOwner::Kind::Member;
  });
  std::vector<std::optional<net::PeerId>> reservations;
  // One entry per merged team, empty for those no member owns: room, member 3, room gives none, 3,
  // none.
  if (member_team) {
    for (const network_entered::TeamOwner& owner : merged->owners)
      reservations.push_back(owner.kind == network_entered::TeamOwner::Kind::Member
                                 ? std::optional<net::PeerId>(owner.member)
                                 : std::nullopt);
  } else {
    // The room's own teams, none reserved: one entry per team of its list (a Setup without a team
    // pool names its positions only there).
    reservations.assign(room_teams.size(), std::nullopt);
  }
  // Reservations are compared as well, because the same teams under other owners still have to
  // reach the lobby.
  const bool unchanged = lobby->setup && *lobby->setup == merged->setup && lobby->reservations == reservations;
  if (unchanged || !member_team) {
    // Nothing to try: a trial still waiting is out of date.
    state.host_dry_run.waiting.reset();
    if (unchanged) return std::nullopt;
    // Without member teams the room's own team controls still fit, so the Setup goes to the lobby
    // without a trial.
    return give_rebuilt_setup(*lobby, std::move(merged->setup), std::move(reservations), room_teams);
  }
  // A trial of the new Setup: its team controls name the computer teams.
  if (!desktop.has_game_data()) return std::string(kChooseGameDataBeforeHostingText);
  // With a service the trial runs on a worker, and poll_host_dry_run applies its answer in a later
  // call. Without one the round is prepared further down, before this function returns.
  if (dry_run != nullptr) {
    const std::optional<multiplayer::HostDryRunRequest>& running = state.host_dry_run.running;
    // The room's Setup and the raw offers are compared too, not just the merged result, because
    // the answer is applied only if both still match. A trial that differs in them would be
    // discarded when it ends.
    if (running && running->setup == merged->setup && running->reservations == reservations &&
        running->room_setup == room_setup && running->offers == lobby->offered_teams) {
      // The trial under way is this one.
      state.host_dry_run.waiting.reset();
      return std::nullopt;
    }
    // Overwrites an older waiting request, so of several changes during one trial only the newest
    // is tried next.
    state.host_dry_run.waiting = multiplayer::HostDryRunRequest{std::move(merged->setup), std::move(reservations),
                                                                room_setup, lobby->offered_teams};
    return start_waiting_dry_run(state, *dry_run);
  }
  // The prepared round tells which teams the computer controls and at what level, which the member
  // offers alone do not.
  auto prepared = desktop.prepare_network_round(merged->setup);
  if (!prepared) return std::move(prepared.error());
  return give_rebuilt_setup(*lobby, std::move(merged->setup), std::move(reservations),
                            team_controls(prepared->checked.controllers));
}

// Takes the answer of a finished trial, applies it if it is still current, and starts the next
// waiting one. Until an answer is there it returns at once and changes nothing.
[[nodiscard]] std::optional<std::string> poll_host_dry_run_now(multiplayer::MultiplayerState& state,
                                                               const HostDryRunService* dry_run) {
  multiplayer::HostDryRun& slot = state.host_dry_run;
  if (!slot.answer) return std::nullopt;
  auto got = slot.answer->try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(got)) return std::nullopt;
  // The slot is emptied before the answer is judged, so that the waiting request can start at the
  // end of this same call.
  std::optional<multiplayer::HostDryRunRequest> request = std::move(slot.running);
  slot.answer.reset();
  slot.running.reset();
  std::optional<std::string> outcome;
  auto* answer = std::get_if<multiplayer::HostDryRunAnswer>(&got);
  network_host::HostLobby* lobby = open_host_lobby(state);
  // Applied only while the room's Setup and the members' offers are still those it was built from
  // and no newer request waits.
  const bool current = answer != nullptr && request && lobby != nullptr && state.room_offer &&
                       state.room_offer->setup == request->room_setup && lobby->offered_teams == request->offers &&
                       !slot.waiting;
  if (current) {
    if (*answer) {
      outcome = give_rebuilt_setup(*lobby, std::move(request->setup), std::move(request->reservations), **answer);
    } else {
      // A trial's failure is reported only while its request is current; the failure of an
      // outdated one is dropped with it.
      outcome = std::move(answer->error());
    }
  }
  // The waiting trial starts whatever became of the old answer. If both produce a refusal, the one
  // from the answer is returned.
  if (dry_run != nullptr)
    if (auto refused = start_waiting_dry_run(state, *dry_run); refused && !outcome) outcome = std::move(refused);
  return outcome;
}

}  // namespace

// The flag is renewed after the inner call, whichever way that returned, so the lobby's hold on
// starting agrees with the trial slot.
std::optional<std::string> sync_host_setup(multiplayer::MultiplayerState& state,
                                           network_host::MultiplayerDesktop& desktop,
                                           const HostDryRunService* dry_run) {
  std::optional<std::string> outcome = sync_host_setup_now(state, desktop, dry_run);
  mark_setup_on_trial(state);
  return outcome;
}

// Renews the flag here as well: the hold ends once the last trial is answered, and stays if a
// waiting one has just been started.
std::optional<std::string> poll_host_dry_run(multiplayer::MultiplayerState& state,
                                             const HostDryRunService* dry_run) {
  std::optional<std::string> outcome = poll_host_dry_run_now(state, dry_run);
  mark_setup_on_trial(state);
  return outcome;
}

// On the host this rebuilds the Setup. On a member it sends the last selection again with records
// read from the given pool, or does nothing when no teams were offered.
std::optional<std::string> enter_own_teams(multiplayer::MultiplayerState& state,
                                           network_host::MultiplayerDesktop& desktop, const formats::TeamPool* pool,
                                           const HostDryRunService* dry_run) {
  if (std::holds_alternative<network_host::HostLobby>(state.game.lobby)) return sync_host_setup(state, desktop, dry_run);
  if (state.offered_own_teams.empty()) return std::nullopt;
  // The selection is passed by value, so pack_own_teams works on a copy while it replaces this
  // same list.
  return pack_own_teams(state, pool, state.offered_own_teams);
}

// Withdraws the offer first and then gives up the slots. A refused withdrawal returns before any
// slot is released; if the release fails, the offer stays withdrawn.
std::optional<std::string> watch_instead(multiplayer::MultiplayerState& state,
                                         const formats::TeamPool* pool) {
  if (!state.offered_own_teams.empty())
    if (std::optional<std::string> refused = pack_own_teams(state, pool, {})) return refused;
  if (auto released = network_host::release_own_team_slots(state.game); !released) return released.error();
  return std::nullopt;
}

}  // namespace zk::multiplayer_tick
