// Chat from arbitrary bytes: the input (after a first byte that picks the sender) is taken both as a
// request frame and as a typed line. Whatever parsing and building accept passes the request checks,
// and every delivery the host's routing makes passes the delivery checks and is recorded by its
// receiver; the cleaned lobby texts and names keep their limits.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/utf8.h"
#include "zk/net/chat.h"
#include "zk/net/session_frame.h"

using namespace zk::net;

namespace {

// The gap at 4 gives the sender byte an absent peer in the middle of the range as well as at its
// ends.
const std::vector<PeerId> kMembers = {PeerId{1}, PeerId{2}, PeerId{3}, PeerId{5}};

// The ids must stay the same as in kMembers, so that a receiver chosen by routing is a machine in
// its own state. Callers take a new state for each line, because their checks expect a history of
// exactly one entry.
ChatState state_for(PeerId own) {
  ChatState state;
  state.machines = {{PeerId{1}, "Host"}, {PeerId{2}, "Bob"}, {PeerId{3}, "Carol"}, {PeerId{5}, "JohnSmith"}};
  state.own_id = own;
  state.censor = true;
  state.word_list = ChatWordList{{"bad", "good", true}, {"b0", "**", false}};
  return state;
}

void route_and_record(PeerId sender, const ChatCommand& command) {
  const auto routed = route_chat_command(sender, command, kMembers);
  if (!routed) return;
  // Four members allow at most three deliveries. The check inside the loop can't see a sender
  // outside the list reaching all four, but this bound does.
  require(routed->size() < kMembers.size());
  for (const RoutedChatDelivery& line : *routed) {
    require(line.to != sender && check_chat_delivery(line.delivery).has_value());
    require(encode_session_frame(line.delivery).has_value());
    ChatState receiver = state_for(line.to);
    const ChatLine recorded = record_chat_delivery(receiver, line.delivery);
    // A delivery comes from another machine, so the recorded line must not be marked as local,
    // unlike the typed line checked below.
    require(receiver.history.size() == 1 && receiver.history.back() == recorded && !recorded.local);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no sender, and size - 1 would wrap round to a huge length.
  if (size == 0) return 0;
  // The remainder runs from 0 to 6, so 0, 4 and 6 are senders outside kMembers; a byte of 10 gives
  // member 3.
  const PeerId sender{static_cast<std::uint32_t>(data[0] % 7)};
  const zk::base::Bytes rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

  // Other kinds of frame may decode too and are passed over. A request goes straight to routing,
  // without the request check that a typed command gets.
  if (const auto decoded = decode_session_frame(rest))
    if (const auto* request = std::get_if<ChatRequest>(&*decoded)) route_and_record(sender, *request);

  ChatState typing = state_for(sender);
  const TypedChatOutcome outcome = submit_typed_chat(typing, text);
  // Whatever the outcome, even for an empty or refused line, typing leaves exactly one local line
  // and moves the counter to 1.
  require(typing.history.size() == 1 && typing.history.back().local && typing.line_counter == 1);
  if (const auto* command = std::get_if<ChatCommand>(&outcome)) {
    require(check_chat_request(*command).has_value());
    require(encode_session_frame(*command).has_value());
    route_and_record(sender, *command);
  }

  if (const auto cleaned = normalise_network_text(text)) {
    require(cleaned->size() <= kMaxChatTextBytes && zk::base::is_utf8(*cleaned) &&
            !has_control_character(*cleaned));
    // Text that is nothing but white space must therefore be refused, not returned as a blank
    // value.
    require(!zk::base::trim_unicode_white_space(*cleaned).empty());
  }
  if (const auto name = normalise_network_field(text)) {
    require(name->size() <= kMaxNetworkFieldBytes && zk::base::is_utf8(*name) &&
            !has_control_character(*name));
    require(!zk::base::trim_unicode_white_space(*name).empty());
  }
  const std::string compact = compact_machine_name(text);
  require(compact.size() <= text.size());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto typed = [&](std::uint8_t sender, std::string_view line) {
    std::vector<std::uint8_t> seed{sender};
    seed.insert(seed.end(), line.begin(), line.end());
    seeds.push_back(std::move(seed));
  };
  // The lines are typed by peer 3, who is Carol in state_for, so "/ex carol" names the typist and
  // "/msg bob" somebody else.
  for (const std::string_view line : {"hello", "/me waves", "/anon b0o", "/msg bob bad news", "/msg  Bob",
                                      "/ex carol", "/inc", "/shout", "  Bo\tb  ", " /me \xC3\xA9t\xC3\xA9"})
    typed(3, line);
  const auto frame = [&](std::uint8_t sender, const ChatRequest& request) {
    auto bytes = encode_session_frame(request);
    // A request that the encoder refuses adds no seed.
    if (!bytes) return;
    std::vector<std::uint8_t> seed{sender};
    seed.insert(seed.end(), bytes->begin(), bytes->end());
    seeds.push_back(std::move(seed));
  };
  frame(2, ChatRequest{ChatKind::Say, {}, {PeerId{3}}, "hi there"});
  frame(3, ChatRequest{ChatKind::Whisper, PeerId{2}, {}, "psst"});
  frame(1, ChatRequest{ChatKind::Anonymous, {}, {}, "boo"});
  // The whisper is addressed to its own sender, which may never come back as a delivery to that
  // sender.
  frame(5, ChatRequest{ChatKind::Whisper, PeerId{5}, {}, "me"});
  return seeds;
}
