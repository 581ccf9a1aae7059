// A channel that carries at most one message from one worker to the UI thread. The receiving side
// never waits: it sees nothing yet, the message, or that the sender went away without sending.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace zk::platform {

namespace channel_detail {
template <class Message>
struct ChannelCell {
  std::mutex lock;
  std::optional<Message> message;
  bool sender_gone = false;
};
}  // namespace channel_detail

// The sender went away without sending.
struct ChannelDisconnected {};
// Nothing has arrived yet and the sender is still there.
struct ChannelEmpty {};

template <class Message>
class MessageSender {
 public:
  explicit MessageSender(std::shared_ptr<channel_detail::ChannelCell<Message>> cell)
      : cell_(std::move(cell)) {}
  MessageSender(MessageSender&&) noexcept = default;
  MessageSender& operator=(MessageSender&&) noexcept = default;
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;
  ~MessageSender() { release(); }

  // Sends the one message and lets go of the channel. Returns false (the message is dropped) when
  // the receiver is gone.
  bool send(Message message) {
    if (!cell_) return false;
    const bool received = cell_.use_count() > 1;
    if (received) {
      const std::lock_guard guard(cell_->lock);
      cell_->message = std::move(message);
    }
    release();
    return received;
  }

 private:
  void release() {
    if (!cell_) return;
    {
      const std::lock_guard guard(cell_->lock);
      cell_->sender_gone = true;
    }
    cell_.reset();
  }
  std::shared_ptr<channel_detail::ChannelCell<Message>> cell_;
};

template <class Message>
class MessageReceiver {
 public:
  explicit MessageReceiver(std::shared_ptr<channel_detail::ChannelCell<Message>> cell)
      : cell_(std::move(cell)) {}
  MessageReceiver(MessageReceiver&&) noexcept = default;
  MessageReceiver& operator=(MessageReceiver&&) noexcept = default;
  MessageReceiver(const MessageReceiver&) = delete;
  MessageReceiver& operator=(const MessageReceiver&) = delete;

  using Received = std::variant<ChannelEmpty, Message, ChannelDisconnected>;
  [[nodiscard]] Received try_receive() {
    const std::lock_guard guard(cell_->lock);
    if (cell_->message) {
      Received received{std::in_place_index<1>, std::move(*cell_->message)};
      cell_->message.reset();
      return received;
    }
    if (cell_->sender_gone) return ChannelDisconnected{};
    return ChannelEmpty{};
  }

 private:
  std::shared_ptr<channel_detail::ChannelCell<Message>> cell_;
};

template <class Message>
[[nodiscard]] std::pair<MessageSender<Message>, MessageReceiver<Message>> one_message_channel() {
  auto cell = std::make_shared<channel_detail::ChannelCell<Message>>();
  return {MessageSender<Message>(cell), MessageReceiver<Message>(cell)};
}

}  // namespace zk::platform
