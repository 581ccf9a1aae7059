// The network session object: its opening around the session's lease and its small bookkeeping.
#include "zk/network_session/network_session.h"

#include <algorithm>

#include "zk/network_session/setup_rebuild_source.h"

namespace zk::network_session {
namespace {

// Keeps its own const copies of everything needed to start the match. Every rebuild therefore
// begins from the same setup, store and services, however often it is asked for, and the session
// does not have to keep them itself.
class SetupRebuildSource final : public SessionRebuildSource {
 public:
  SetupRebuildSource(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetStore> store,
                     network_start::NetworkMatchServices services)
      : setup_(std::move(setup)), store_(std::move(store)), services_(std::move(services)) {}

  // Each call starts a new match runtime from the kept inputs. The members are passed as they are
  // and not moved, so a later call finds them intact. A failed start hands its text back
  // unchanged.
  [[nodiscard]] std::expected<PreparedLockstepMatch, std::string> rebuild_match_runtime() const override {
    auto started = network_start::start_network_match(setup_, store_, services_);
    if (!started) return std::unexpected(std::move(started.error()));
    return prepared_lockstep_match(std::move(*started), setup_);
  }

 private:
  const network_lobby::NetworkSetup setup_;
  const std::shared_ptr<const assets::AssetStore> store_;
  const network_start::NetworkMatchServices services_;
};

}  // namespace

std::unique_ptr<SessionRebuildSource> setup_rebuild_source(network_lobby::NetworkSetup setup,
                                                           std::shared_ptr<const assets::AssetStore> store,
                                                           network_start::NetworkMatchServices services) {
  return std::make_unique<SetupRebuildSource>(std::move(setup), std::move(store), std::move(services));
}

// Returns one entry per peer in ascending id order. A peer listed twice keeps its first name: (3,
// A), (1, B), (3, C) becomes (1, B), (3, A).
std::vector<net::ChatMachine> chat_machines_of(std::span<const NamedMember> members) {
  std::vector<net::ChatMachine> machines;
  machines.reserve(members.size());
  for (const NamedMember& member : members)
    machines.push_back(net::ChatMachine{member.peer, net::compact_machine_name(member.name)});
  // The sort must come before the removal of repeats, which only compares neighbours, and it must
  // be stable so that the first listed name of a peer stays in front.
  std::ranges::stable_sort(machines, {}, [](const net::ChatMachine& m) { return m.id.value; });
  const auto repeats =
      std::ranges::unique(machines, {}, [](const net::ChatMachine& m) { return m.id.value; });
  machines.erase(repeats.begin(), repeats.end());
  return machines;
}

// Takes a counted lease on the cell first and builds the session around it, so a session exists
// only with a known local peer. On failure nothing of the start data has been moved into a
// session.
std::expected<NetworkSession, net::NetworkError> open_network_session(
    const std::shared_ptr<network_transport::TransportCell>& cell, NetworkSessionStart start) {
  network_transport::TransportLease lease = network_transport::TransportLease::counted(cell);
  const std::optional<net::PeerId> own = lease.local_peer();
  // Dropping the lease on the way out lowers the cell's count again.
  if (!own) return std::unexpected(net::NetworkError::of_transport(net::TransportError::not_connected()));

  // The lease is moved into the session here, so the count it holds now lasts as long as the
  // session's endpoint does.
  NetworkSession session{.endpoint = std::move(lease),
                         .local_peer = *own,
                         .stage = std::move(start.stage),
                         .members = std::move(start.members)};
  session.chat.machines = chat_machines_of(start.named_members);
  session.chat.own_id = *own;
  session.chat.word_list = std::move(start.word_list);
  session.chat.censor = start.censor;
  session.rebuild_source = std::move(start.rebuild_source);
  session.victories_required = start.victories_required;
  session.spectator = start.spectator;
  return session;
}

// The returned pointer leads into the session's stage, so it must be fetched again after any
// change of stage. Null means a waiting session, or a concluded one that kept no core.
LockstepCore* session_core(NetworkSession& session) noexcept {
  return std::visit(
      [](auto& stage) -> LockstepCore* {
        using Stage = std::decay_t<decltype(stage)>;
        if constexpr (std::is_same_v<Stage, Concluded>)
          return stage.core ? &*stage.core : nullptr;
        else if constexpr (std::is_same_v<Stage, Waiting>)
          return nullptr;
        else
          return &stage.core;
      },
      session.stage);
}

// The mutable overload only picks an address and changes nothing, so casting const away here does
// not modify the session. The result is const again for the caller.
const LockstepCore* session_core(const NetworkSession& session) noexcept {
  return session_core(const_cast<NetworkSession&>(session));
}

void queue_session_event(NetworkSession& session, SessionEvent event) {
  session.events.push_back(std::move(event));
}

// Hands over the events in the order they were queued and leaves an empty list behind, so each
// event is delivered once.
std::vector<SessionEvent> drain_session_events(NetworkSession& session) {
  return std::exchange(session.events, {});
}

// Works as a bounded queue: the oldest entries are dropped before the new one is added, so the
// list does not grow past its limit.
void remember_divergence(NetworkSession& session, net::PeerId peer, std::vector<std::uint8_t> capture) {
  while (session.recent_divergences.size() >= kMaxRecentDivergences) session.recent_divergences.pop_front();
  session.recent_divergences.push_back(RecentDivergence{peer, std::move(capture)});
}

// A full list refuses the new commit and keeps the older ones. The commit is taken by value, so
// one moved into a refused call is gone, and the caller has to act on false.
bool hold_back_commit(NetworkSession& session, net::Commit commit) {
  if (session.held_back_commits.size() >= kMaxHeldBackCommits) return false;
  session.held_back_commits.push_back(std::move(commit));
  return true;
}

// The limit is symmetric: values beyond it in either direction are stored as the limit itself,
// without an error.
void set_input_lead_adjustment(NetworkSession& session, std::int64_t adjustment) noexcept {
  session.input_lead_adjustment = std::clamp(adjustment, -kMaxInputLeadAdjustment, kMaxInputLeadAdjustment);
}

std::string starting_status_text(std::span<const std::string> awaited_names) {
  std::string text(kStartingMatchText);
  if (awaited_names.empty()) return text;
  text += " Waiting for: ";
  // Names past the limit are left out without a mark in the text, so the line may show fewer names
  // than are awaited.
  const std::size_t shown = std::min(awaited_names.size(), kMaxAwaitedNamesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += awaited_names[i];
  }
  return text;
}

}  // namespace zk::network_session
