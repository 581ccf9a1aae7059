// The background jobs that talk to the lobby directory: listing the games and rooms, Quick Join,
// joining by a join code, and publishing a game or room while it is open. Each runs on a named
// thread of its own with its own connection and answers through a one-message channel that the
// starting page polls without waiting; the publisher also reads its listing updates from a queue
// it waits on, and deletes its listing when the owner drops the update sender.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/network_discovery/lobby_connection.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/platform/one_message_channel.h"

namespace zk::platform {
class WorkerGroup;
}

namespace zk::network_discovery {

// The network protocol version and the rules revision this program publishes and joins.
inline constexpr std::uint16_t kLobbyProtocolVersion = 11;
inline constexpr std::uint32_t kLobbyRulesRevision = 27;
inline constexpr std::string_view kNoOpenGamesText =
    "No open games right now. Create one, or try again in a moment.";
// The longest IP address text a `whereami` answer may be.
inline constexpr std::size_t kWhereamiAnswerLimit = 45;

inline constexpr std::string_view kLobbyListThreadName = "zk-lobby-list";
inline constexpr std::string_view kQuickJoinThreadName = "zk-lobby-quick-join";
inline constexpr std::string_view kJoinThreadName = "zk-lobby-join";
inline constexpr std::string_view kPublishThreadName = "zk-lobby-publish";

// The listed entries, or the display text of the failure.
using LobbyListMessage = std::expected<std::vector<LobbyGame>, std::string>;
// The address of the game to connect to, or the display text of the failure.
using LobbyJoinMessage = std::expected<std::string, std::string>;

struct ListingUpdate {
  LobbyListing listing;
  bool door_open = false;

  friend bool operator==(const ListingUpdate&, const ListingUpdate&) = default;
};

namespace jobs_detail {
struct UpdateQueue;
}

// The owner's end of the publisher's update queue; dropping it tells the publisher to delete its
// listing and end.
class ListingUpdateSender {
 public:
  explicit ListingUpdateSender(std::shared_ptr<jobs_detail::UpdateQueue> queue);
  ListingUpdateSender(ListingUpdateSender&&) noexcept;
  ListingUpdateSender& operator=(ListingUpdateSender&&) noexcept;
  ~ListingUpdateSender();

  // Queues the update; false when the publisher has ended.
  bool send(ListingUpdate update);

 private:
  void close();
  std::shared_ptr<jobs_detail::UpdateQueue> queue_;
};

class ListingUpdateReceiver {
 public:
  explicit ListingUpdateReceiver(std::shared_ptr<jobs_detail::UpdateQueue> queue);
  ListingUpdateReceiver(ListingUpdateReceiver&&) noexcept;
  ListingUpdateReceiver& operator=(ListingUpdateReceiver&&) noexcept;
  ~ListingUpdateReceiver();

  // The next update, waiting for one; nothing once the sender is gone and every update was taken.
  [[nodiscard]] std::optional<ListingUpdate> wait();

 private:
  std::shared_ptr<jobs_detail::UpdateQueue> queue_;
};

[[nodiscard]] std::pair<ListingUpdateSender, ListingUpdateReceiver> listing_update_channel();

// The Quick Join choice: of the open games of this program's protocol and rules with room for one
// more, the one with the most players, the later on a tie; nothing without a candidate.
[[nodiscard]] std::optional<std::size_t> quick_join_pick(const std::vector<LobbyGame>& games);
// What replaces "0.0.0.0" in a published address: an IPv4 address as it is, an IPv6 one in
// brackets; nothing for any answer that is not an IP address literal of at most 45 characters.
[[nodiscard]] std::optional<std::string> whereami_address_text(std::string_view answer);

// The jobs' bodies, run on the calling thread (the starters below run them on their threads).
void lobby_list_job(platform::MessageSender<LobbyListMessage> result, std::string service,
                    LobbyConnectionLimits limits);
void quick_join_job(platform::MessageSender<LobbyJoinMessage> result, std::string service,
                    LobbyConnectionLimits limits);
void join_by_code_job(platform::MessageSender<LobbyJoinMessage> result, std::string service,
                      std::string listing_id, LobbyConnectionLimits limits);
// Sends the new listing's id once the listing exists; reports nothing about a failure (its result
// channel then closes without a message).
void publish_listing_job(ListingUpdateReceiver updates, platform::MessageSender<std::string> result,
                         std::string service, std::string game_address, bool hidden,
                         LobbyConnectionLimits limits);

// A starter's failure when the system refuses the thread: "the lobby job could not start: {}" with
// the system's text. Nothing is started then. With `workers` the job is one of that owner's workers,
// which the owner waits for when it goes away.
[[nodiscard]] std::expected<platform::MessageReceiver<LobbyListMessage>, base::TextError>
start_lobby_list_job(std::string_view service, const LobbyConnectionLimits& limits = kLobbyConnectionLimits,
                     platform::WorkerGroup* workers = nullptr);
[[nodiscard]] std::expected<platform::MessageReceiver<LobbyJoinMessage>, base::TextError>
start_quick_join_job(std::string_view service, const LobbyConnectionLimits& limits = kLobbyConnectionLimits,
                     platform::WorkerGroup* workers = nullptr);
[[nodiscard]] std::expected<platform::MessageReceiver<LobbyJoinMessage>, base::TextError> start_join_job(
    std::string_view service, std::string_view listing_id,
    const LobbyConnectionLimits& limits = kLobbyConnectionLimits, platform::WorkerGroup* workers = nullptr);

struct LobbyWorker {
  ListingUpdateSender updates;
  platform::MessageReceiver<std::string> listing_id;
};
// Starts the publisher for a game address ("enet://0.0.0.0:PORT" or a relay invite code).
// The publisher ends once its `updates` are gone.
[[nodiscard]] std::expected<LobbyWorker, base::TextError> start_lobby_worker(
    std::string_view service, std::string_view game_address, bool hidden,
    const LobbyConnectionLimits& limits = kLobbyConnectionLimits, platform::WorkerGroup* workers = nullptr);

}  // namespace zk::network_discovery
