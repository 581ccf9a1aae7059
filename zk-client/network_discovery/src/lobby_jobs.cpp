// The jobs run to their end on their own threads: every failure becomes the job's one message (or,
// for the publisher, its silent end), and dropping a connection closes its socket, so no job leaves
// anything open behind it.
#include "zk/network_discovery/lobby_jobs.h"

#include <condition_variable>
#include <functional>
#include <mutex>

#include "zk/platform/net_socket.h"
#include "zk/platform/thread.h"

namespace zk::network_discovery {

namespace jobs_detail {
// Shared by one sender and one receiver through a `shared_ptr`, so it outlives whichever end goes
// first. The deque and both flags are touched only under `lock`. The deque has no size limit, so a
// sender never waits for room.
struct UpdateQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<ListingUpdate> updates;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace jobs_detail

ListingUpdateSender::ListingUpdateSender(std::shared_ptr<jobs_detail::UpdateQueue> queue)
    : queue_(std::move(queue)) {}
ListingUpdateSender::ListingUpdateSender(ListingUpdateSender&&) noexcept = default;
ListingUpdateSender& ListingUpdateSender::operator=(ListingUpdateSender&& other) noexcept {
  // Closing first tells the receiver of the old queue that its sender is gone, which it would
  // otherwise wait for without end. The self check matters because `close` empties `queue_`, which
  // would lose the queue being assigned.
  if (this != &other) {
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}
ListingUpdateSender::~ListingUpdateSender() {
  close();
}

// True means only that the update was queued, not that the job has handled it or that the service
// took it. False means this sender is closed or moved from, or that the receiver has been
// destroyed.
bool ListingUpdateSender::send(ListingUpdate update) {
  if (!queue_) return false;
  {
    const std::lock_guard guard(queue_->lock);
    if (queue_->receiver_gone) return false;
    queue_->updates.push_back(std::move(update));
  }
  // Notifying after the lock is released lets the woken thread take it without waiting on this
  // one.
  queue_->arrived.notify_one();
  return true;
}

// Safe to repeat: the first call drops `queue_`, and later ones return at once. Updates already
// queued stay there, so the receiver still gets them before it sees the end.
void ListingUpdateSender::close() {
  if (!queue_) return;
  {
    const std::lock_guard guard(queue_->lock);
    queue_->sender_gone = true;
  }
  queue_->arrived.notify_one();
  queue_.reset();
}

ListingUpdateReceiver::ListingUpdateReceiver(std::shared_ptr<jobs_detail::UpdateQueue> queue)
    : queue_(std::move(queue)) {}
ListingUpdateReceiver::ListingUpdateReceiver(ListingUpdateReceiver&&) noexcept = default;
ListingUpdateReceiver& ListingUpdateReceiver::operator=(ListingUpdateReceiver&&) noexcept = default;
ListingUpdateReceiver::~ListingUpdateReceiver() {
  // A receiver that was moved from holds no queue and must not mark the channel as gone, since
  // another receiver now owns it.
  if (!queue_) return;
  // The guard is a local, so the mutex is unlocked before the member `queue_` is released and the
  // queue possibly destroyed with it.
  const std::lock_guard guard(queue_->lock);
  queue_->receiver_gone = true;
  queue_->updates.clear();
}

// Blocks until an update arrives or the sender has gone, and hands updates out in the order they
// were sent. An empty result comes only once the sender is gone and the queue is drained. `queue_`
// is not checked, so this must not be called on a receiver that was moved from.
std::optional<ListingUpdate> ListingUpdateReceiver::wait() {
  std::unique_lock guard(queue_->lock);
  // The predicate is tested under the lock before sleeping and after each wake, so a notification
  // sent before this call is not missed and a spurious wake does no harm.
  queue_->arrived.wait(guard, [&] { return !queue_->updates.empty() || queue_->sender_gone; });
  if (queue_->updates.empty()) return std::nullopt;
  ListingUpdate update = std::move(queue_->updates.front());
  queue_->updates.pop_front();
  return update;
}

std::pair<ListingUpdateSender, ListingUpdateReceiver> listing_update_channel() {
  auto queue = std::make_shared<jobs_detail::UpdateQueue>();
  return {ListingUpdateSender(queue), ListingUpdateReceiver(queue)};
}

// Picks the fullest game that still has a free place and matches this build's protocol and rules.
// Returns an index into `games`, or nothing when no entry qualifies.
std::optional<std::size_t> quick_join_pick(const std::vector<LobbyGame>& games) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const LobbyGame& game = games[i];
    // Hidden entries are not tested (the directory does not list them) and watchers do not count.
    if (game.room || game.is_protected || game.locked) continue;
    if (game.protocol != kLobbyProtocolVersion || game.rules != kLobbyRulesRevision) continue;
    // Entries without a readable player count or capacity are passed over, because a free place
    // cannot be shown for them. A game with 8 of 8 players is full, one with 7 of 8 is not.
    if (!game.players || !game.capacity || *game.players >= *game.capacity) continue;
    // With `>=` a later entry wins a tie: open games with 2, 5 and 5 players give index 2. Reading
    // the best entry's `players` is sound because only entries that passed the test above are ever
    // stored in `best`.
    if (!best || *game.players >= *games[*best].players) best = i;
  }
  return best;
}

std::optional<std::string> whereami_address_text(std::string_view answer) {
  // The length is checked before parsing, so an oversized answer is dropped without being looked
  // at.
  if (answer.size() > kWhereamiAnswerLimit) return std::nullopt;
  const std::optional<platform::IpAddress> ip = platform::parse_ip_address(answer);
  if (!ip) return std::nullopt;
  const std::string text = platform::ip_address_text(*ip);
  // An IPv6 address is put in brackets so that its colons stay apart from a port written after it:
  // "::1" becomes "[::1]".
  return ip->is_v6() ? "[" + text + "]" : text;
}

void lobby_list_job(platform::MessageSender<LobbyListMessage> result, std::string service,
                    LobbyConnectionLimits limits) {
  // The connection closes at the end of the lambda, before the answer goes out.
  auto games = [&]() -> std::expected<std::vector<LobbyGame>, LobbyServiceError> {
    // `limits` and `service` are taken by reference, which is fine because the lambda runs at
    // once, inside this call.
    auto connection = open_lobby_connection(service, limits);
    if (!connection) return std::unexpected(std::move(connection.error()));
    return lobby_list(*connection);
  }();
  if (!games) {
    result.send(std::unexpected(games.error().message()));
    return;
  }
  result.send(std::move(*games));
}

void quick_join_job(platform::MessageSender<LobbyJoinMessage> result, std::string service,
                    LobbyConnectionLimits limits) {
  // One connection serves both the list and the join, so it stays open until the function returns.
  auto connection = open_lobby_connection(service, limits);
  if (!connection) {
    result.send(std::unexpected(connection.error().message()));
    return;
  }
  const auto games = lobby_list(*connection);
  if (!games) {
    result.send(std::unexpected(games.error().message()));
    return;
  }
  // The pick is made from a list that may already be out of date. A game that has gone since then
  // shows up as an error of `lobby_join`, and no second choice is tried.
  const std::optional<std::size_t> pick = quick_join_pick(*games);
  if (!pick) {
    result.send(std::unexpected(std::string(kNoOpenGamesText)));
    return;
  }
  auto address = lobby_join(*connection, (*games)[*pick].id);
  if (!address) {
    result.send(std::unexpected(address.error().message()));
    return;
  }
  result.send(std::move(*address));
}

void join_by_code_job(platform::MessageSender<LobbyJoinMessage> result, std::string service,
                      std::string listing_id, LobbyConnectionLimits limits) {
  auto connection = open_lobby_connection(service, limits);
  if (!connection) {
    result.send(std::unexpected(connection.error().message()));
    return;
  }
  auto address = lobby_join(*connection, listing_id);
  if (!address) {
    result.send(std::unexpected(address.error().message()));
    return;
  }
  result.send(std::move(*address));
}

void publish_listing_job(ListingUpdateReceiver updates, platform::MessageSender<std::string> result,
                         std::string service, std::string game_address, bool hidden,
                         LobbyConnectionLimits limits) {
  std::optional<ListingUpdate> first;
  // Nothing is published until an update says the door is open. Earlier ones are overwritten, so
  // of closed, closed, open only the third supplies the listing. If the sender goes away first,
  // the job ends without having contacted the service.
  while (!first || !first->door_open) {
    first = updates.wait();
    if (!first) return;
  }
  auto connection = open_lobby_connection(service, limits);
  if (!connection) return;

  std::string address = game_address;
  constexpr std::string_view kAnyAddress = "0.0.0.0";
  // A game address with the wildcard host is of no use to other players, so the service is asked
  // which address it sees. Any other address is published as given, without that request.
  if (address.find(kAnyAddress) != std::string::npos) {
    const auto answer = lobby_whereami(*connection);
    if (!answer) return;
    // The answer becomes part of the address others join: only an IP address literal is taken.
    const std::optional<std::string> own = whereami_address_text(*answer);
    if (!own) return;
    for (std::size_t at = address.find(kAnyAddress); at != std::string::npos;
         at = address.find(kAnyAddress, at + own->size()))
      address.replace(at, kAnyAddress.size(), *own);
  }

  const auto created = lobby_create(*connection, address, first->listing);
  if (!created) return;
  const std::string id = created->id;
  // If hiding fails, the listing is removed again, so that a game meant to be hidden does not stay
  // in the public list. The result of that removal is ignored because the job ends either way.
  if (hidden && !lobby_hide(*connection, id)) {
    (void)lobby_delete(*connection, id);
    return;
  }
  // The id goes out only after the listing exists and, where asked for, is hidden, so whoever
  // receives it can hand it on at once. Each earlier return drops `result` with nothing sent.
  result.send(id);

  // Mirrors the lock state last accepted by the service, starting from a listing that is taken to
  // be unlocked.
  bool locked = false;
  while (true) {
    const std::optional<ListingUpdate> update = updates.wait();
    // The sender has closed and every queued update has been handled, so this is the normal end,
    // at which the listing is taken down.
    if (!update) {
      (void)lobby_delete(*connection, id);
      return;
    }
    if (!lobby_set_data(*connection, id, update->listing)) return;
    // Door open and locked are opposites, so equal values mean the lock is out of step. With the
    // door closed (false) and `locked` false the listing is locked; with both true it is unlocked.
    // When they differ no lock request is sent.
    if (update->door_open == locked) {
      if (!lobby_set_lock(*connection, id, !locked)) return;
      // Changed only after the service agreed, so the mirror never runs ahead of it.
      locked = !locked;
    }
  }
}

namespace {

base::TextError not_started(const std::string& system_text) {
  return base::TextError("the lobby job could not start: " + system_text);
}

// Runs `body` once on a named thread; the shared state carries the move-only channel ends.
template <class State>
std::expected<void, base::TextError> start_job(std::string_view name, std::shared_ptr<State> state,
                                               void (*body)(State&), platform::WorkerGroup* workers) {
  // The closure shares ownership of the state, so the state lives as long as the thread's body
  // needs it. The bodies move the fields out, which is why they may run only once.
  auto run = [state, body] { body(*state); };
  // With a worker group the thread belongs to that group; with a null pointer it is started
  // detached and nothing here can join it.
  auto started = workers != nullptr ? workers->start(name, std::move(run))
                                    : platform::start_detached_thread(name, std::move(run));
  if (!started) return std::unexpected(not_started(started.error()));
  return {};
}

// The job structs own copies of their strings, because the starting function gets views that may
// end before the thread reads them.
struct ListJob {
  platform::MessageSender<LobbyListMessage> result;
  std::string service;
  LobbyConnectionLimits limits;
};

struct JoinJob {
  platform::MessageSender<LobbyJoinMessage> result;
  std::string service;
  std::string listing_id;
  LobbyConnectionLimits limits;
};

struct PublishJob {
  ListingUpdateReceiver updates;
  platform::MessageSender<std::string> result;
  std::string service;
  std::string game_address;
  bool hidden;
  LobbyConnectionLimits limits;
};

}  // namespace

std::expected<platform::MessageReceiver<LobbyListMessage>, base::TextError> start_lobby_list_job(
    std::string_view service, const LobbyConnectionLimits& limits, platform::WorkerGroup* workers) {
  auto [sender, receiver] = platform::one_message_channel<LobbyListMessage>();
  auto state = std::make_shared<ListJob>(ListJob{std::move(sender), std::string(service), limits});
  // `State` is named explicitly because it cannot be deduced from a lambda. The lambda captures
  // nothing, so it converts to the plain function pointer that `start_job` takes.
  const auto started = start_job<ListJob>(
      kLobbyListThreadName, std::move(state),
      [](ListJob& job) { lobby_list_job(std::move(job.result), std::move(job.service), job.limits); },
      workers);
  if (!started) return std::unexpected(started.error());
  // A structured binding is not moved implicitly on return, so the move-only receiver needs
  // `std::move` here.
  return std::move(receiver);
}

std::expected<platform::MessageReceiver<LobbyJoinMessage>, base::TextError> start_quick_join_job(
    std::string_view service, const LobbyConnectionLimits& limits, platform::WorkerGroup* workers) {
  auto [sender, receiver] = platform::one_message_channel<LobbyJoinMessage>();
  // `JoinJob` is shared with the join by id. The listing id stays empty here because
  // `quick_join_job` finds its own.
  auto state = std::make_shared<JoinJob>(JoinJob{std::move(sender), std::string(service), {}, limits});
  const auto started = start_job<JoinJob>(
      kQuickJoinThreadName, std::move(state),
      [](JoinJob& job) { quick_join_job(std::move(job.result), std::move(job.service), job.limits); },
      workers);
  if (!started) return std::unexpected(started.error());
  return std::move(receiver);
}

std::expected<platform::MessageReceiver<LobbyJoinMessage>, base::TextError> start_join_job(
    std::string_view service, std::string_view listing_id, const LobbyConnectionLimits& limits,
    platform::WorkerGroup* workers) {
  auto [sender, receiver] = platform::one_message_channel<LobbyJoinMessage>();
  auto state = std::make_shared<JoinJob>(
      JoinJob{std::move(sender), std::string(service), std::string(listing_id), limits});
  const auto started = start_job<JoinJob>(
      kJoinThreadName, std::move(state),
      [](JoinJob& job) {
        join_by_code_job(std::move(job.result), std::move(job.service), std::move(job.listing_id),
                         job.limits);
      },
      workers);
  if (!started) return std::unexpected(started.error());
  return std::move(receiver);
}

// The worker returned is the owner's hold on the listing: its update end feeds
// `publish_listing_job`, and its message end yields the id once published. Destroying or closing
// the update end makes the job delete the listing and finish, so it must be kept for as long as
// the game should be listed.
std::expected<LobbyWorker, base::TextError> start_lobby_worker(std::string_view service,
                                                               std::string_view game_address, bool hidden,
                                                               const LobbyConnectionLimits& limits,
                                                               platform::WorkerGroup* workers) {
  auto [updates, update_receiver] = listing_update_channel();
  auto [sender, receiver] = platform::one_message_channel<std::string>();
  auto state = std::make_shared<PublishJob>(PublishJob{std::move(update_receiver), std::move(sender),
                                                       std::string(service), std::string(game_address),
                                                       hidden, limits});
  const auto started = start_job<PublishJob>(
      kPublishThreadName, std::move(state),
      [](PublishJob& job) {
        publish_listing_job(std::move(job.updates), std::move(job.result), std::move(job.service),
                            std::move(job.game_address), job.hidden, job.limits);
      },
      workers);
  // Returning here destroys both local channel ends, so the caller holds nothing for a job that
  // never ran.
  if (!started) return std::unexpected(started.error());
  return LobbyWorker{std::move(updates), std::move(receiver)};
}

}  // namespace zk::network_discovery
