// Chat between the machines of a network game: typed lines parsed into commands, the host's routing
// of a command into one delivery per recipient, the display and transcript lines a machine keeps, the
// censoring of other players' lines with the word list, and the cleaning of lobby texts and player
// names. A typed line is parsed on the typing machine; local commands ("/ex", "/inc") act there,
// everything else is echoed at once and handed to the host, which alone decides who receives it.
//
// Everything here is plain data on the user-interface thread: a `ChatState` belongs to one session
// role (the host's lobby, a member's lobby, the running match) and needs no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/net/chat_words.h"
#include "zk/net/network_error.h"
#include "zk/net/session_error.h"
#include "zk/net/session_frame.h"

namespace zk::net {

inline constexpr std::size_t kChatHistoryLines = 64;
inline constexpr std::size_t kMaxNetworkFieldBytes = 64;
inline constexpr std::string_view kChatOkLine = "*** OK ***";
inline constexpr std::string_view kWhisperNoticeLine = "*Whisper*";

// What a typed line becomes: the payload of the request frame. The recipient is set (non-zero)
// exactly for a whisper, whose exclusion list is empty.
using ChatCommand = ChatRequest;

// One routed line and the machine that receives it; the delivery frame carries the line alone.
struct RoutedChatDelivery {
  PeerId to{};
  ChatDelivery delivery;
  friend bool operator==(const RoutedChatDelivery&, const RoutedChatDelivery&) = default;
};

// A member of the session as chat addresses it: the name without white space, so that it can be
// typed as one word after "/msg".
struct ChatMachine {
  PeerId id{};
  std::string name;
  friend bool operator==(const ChatMachine&, const ChatMachine&) = default;
};

// One entry of the history.
struct ChatLine {
  std::string text;        // the display line
  std::string transcript;  // the transcript line
  bool local = false;      // produced by this machine: its own echo, a refusal, "*** OK ***"
  ChatKind kind = ChatKind::Say;
  friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

struct ChatState {
  std::vector<ChatMachine> machines;  // the members, ascending by id, no id twice
  std::vector<PeerId> excluded;       // ascending, no repeats; attached to every line but whispers
  std::deque<ChatLine> history;       // at most 64 lines, oldest first
  std::optional<ChatWordList> word_list;
  std::optional<PeerId> own_id;
  std::uint64_t line_counter = 0;  // every line appended; stays at its maximum
  bool censor = false;             // the "Censor chat" preference when the role began
};

// The parse of a typed line: a command to send, the local "/ex" and "/inc" (without a machine they
// act on every other machine), or a refusal.
struct ChatExclude {
  std::optional<PeerId> machine;
  friend bool operator==(const ChatExclude&, const ChatExclude&) = default;
};
struct ChatInclude {
  std::optional<PeerId> machine;
  friend bool operator==(const ChatInclude&, const ChatInclude&) = default;
};
using ParsedChat = std::variant<ChatCommand, ChatExclude, ChatInclude, ChatCommandError>;

// What handling a typed line left to do: a command to hand to the host, nothing, or a refusal.
struct ChatHandledLocally {
  friend bool operator==(const ChatHandledLocally&, const ChatHandledLocally&) = default;
};
using TypedChatOutcome = std::variant<ChatCommand, ChatHandledLocally, ChatCommandError>;

// Parses a typed line against the other machines and the current exclusion set.
[[nodiscard]] ParsedChat parse_chat_command(std::string_view line, std::span<const ChatMachine> machines,
                                            std::span<const PeerId> excluded);

// The first machine whose name equals `name` with ASCII letters compared without case; every other
// character must match exactly.
[[nodiscard]] std::expected<PeerId, ChatCommandError> resolve_machine_name(
    std::span<const ChatMachine> machines, std::string_view name);

// A command of `kind` with `text` unchanged: `NoMessage` for a blank text, `InvalidMessage` for one
// above 240 bytes, with a control character or not UTF-8. The recipient is taken for a whisper only;
// the exclusion set (sorted, repeats and 0 dropped) for every other kind. A whisper notice is never
// typed and gives `InvalidMessage`.
[[nodiscard]] std::expected<ChatCommand, ChatCommandError> build_chat_command(
    std::span<const PeerId> excluded, ChatKind kind, std::optional<PeerId> recipient, std::string_view text);

// Parses a typed line against `other_machines` and the exclusion set, carries out local commands and
// appends the echo, "*** OK ***" or the refusal to the history.
[[nodiscard]] TypedChatOutcome submit_typed_chat(ChatState& state, std::string_view line);

// The state's machines without the own one (when the own id is known), in list order.
[[nodiscard]] std::vector<ChatMachine> other_machines(const ChatState& state);

// The host's rule: one delivery per member that receives the line, in member order. `Bounds` for an
// invalid command; `UnauthenticatedPeer` for a sender that is not a member, or a whisper to oneself
// or to a machine that is not a member.
[[nodiscard]] std::expected<std::vector<RoutedChatDelivery>, SessionError> route_chat_command(
    PeerId sender, const ChatCommand& command, std::span<const PeerId> members);

// Formats a received line, censors it when the user asked for it and appends it; returns a copy.
ChatLine record_chat_delivery(ChatState& state, const ChatDelivery& delivery);

// Appends to the history, dropping the oldest line when 64 are held, and counts the line.
void push_chat_line(ChatState& state, ChatLine line);

// The transcript form: "<name> text" for an own echo, "[name] text" for a received line with a
// sender, the bare text without a name.
[[nodiscard]] std::string chat_transcript_line(std::optional<std::string_view> name, bool own_echo,
                                               std::string_view text);

// The name a line shows for a machine: its name in the list, else "Player{id}".
[[nodiscard]] std::string chat_machine_display_name(const ChatState& state, PeerId id);

// The text with every match of the list replaced; the text keeps its count of characters. Digits and
// look-alike signs count as the letters they resemble ("3" as "b", "@" as "a", "$" as "s", ...); a
// whole-word entry matches only between spaces or the text's ends.
[[nodiscard]] std::string censor_chat_text(std::string_view text, std::span<const ChatWordEntry> words);

// The name without any white space.
[[nodiscard]] std::string compact_machine_name(std::string_view name);

// A lobby line cleaned for sending: control characters dropped, cut before the character that would
// pass 240 bytes; nothing when blank. Bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::optional<std::string> normalise_network_text(std::string_view text);

// A player name cleaned: control characters dropped, white space trimmed at both ends, cut before the
// character that would pass 64 bytes; nothing when blank. Bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::optional<std::string> normalise_network_field(std::string_view name);

}  // namespace zk::net
