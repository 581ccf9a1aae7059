// Chat lines: parsing, the host's routing, the history and the censoring of received lines.
#include "zk/net/chat.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "zk/base/ascii.h"
#include "zk/base/debug_text.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/unicode_class.h"
#include "zk/base/utf8.h"

namespace zk::net {
namespace {

using Error = ChatCommandError;
using SessionKind = SessionError::Kind;

// The line without its trailing white space; leading white space stays.
std::string_view without_trailing_white_space(std::string_view text) {
  // Scans forward, since UTF-8 is decoded from the front, and moves `end` only past a character
  // that is not white space. For "hi  " it stays at 2. A line of nothing but white space leaves it
  // at 0, so the result is empty.
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t code = base::next_utf8(text, at);
    if (!base::is_unicode_white_space(code)) end = at;
  }
  return text.substr(0, end);
}

// Splits at the first U+0020: what lies before it and what lies after it (empty without a space).
std::pair<std::string_view, std::string_view> split_at_space(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {text, {}};
  // Only the first space is dropped. With two spaces in a row the second part still begins with a
  // space, and a second split of it then yields an empty first part.
  return {text.substr(0, space), text.substr(space + 1)};
}

// Turns the two outcomes of build_chat_command into alternatives of ParsedChat. The moves avoid
// copying the text out of `built`, which is this function's own parameter.
ParsedChat send_or_refuse(std::expected<ChatCommand, Error> built) {
  if (!built) return std::move(built.error());
  return std::move(*built);
}

bool contains(std::span<const PeerId> ids, PeerId id) {
  return std::ranges::find(ids, id) != ids.end();
}

// Sorting comes first because unique only collapses neighbours: {3, 1, 3} becomes {1, 3, 3} and
// then {1, 3}.
void sort_ids(std::vector<PeerId>& ids) {
  std::ranges::sort(ids, {}, &PeerId::value);
  const auto repeats = std::ranges::unique(ids);
  ids.erase(repeats.begin(), repeats.end());
}

// The echo or received line for `kind`: "name: text", "name text", "[text]" or the notice.
std::string display_line(ChatKind kind, std::string_view name, std::string_view text) {
  switch (kind) {
    case ChatKind::Say:
    case ChatKind::Whisper:
      return fmt::format("{}: {}", name, text);
    case ChatKind::Emote:
      return fmt::format("{} {}", name, text);
    case ChatKind::Anonymous:
      return fmt::format("[{}]", text);
    case ChatKind::WhisperNotice:
      // The notice leaves the switch for the fixed line below, so `name` and `text` play no part
      // in it.
      break;
  }
  return std::string(kWhisperNoticeLine);
}

ChatLine local_line(std::string text) {
  ChatLine line;
  // The transcript has to be copied before the next line moves `text` away. Both forms of a local
  // line are the same.
  line.transcript = text;
  line.text = std::move(text);
  line.local = true;
  return line;
}

// The byte every character is compared as while censoring: one per character, so that a match's
// positions are character positions. Characters past ASCII are 0 and match no word.
char censor_fold(char32_t code) {
  // This test also keeps the narrowing to char below within ASCII. A space folds to itself, which
  // the whole-word test in censor_chat_text relies on. As an example, "B4d" folds to "bad".
  if (code >= 128) return 0;
  const char c = base::ascii_lower(static_cast<char>(code));
  switch (c) {
    case '0':
      return 'o';
    case '1':
      return 'l';
    case '3':
    case '6':
    case '8':
      return 'b';
    case '4':
    case '@':
      return 'a';
    case '5':
    case '$':
      return 's';
    case '7':
      return 't';
    case '9':
      return 'g';
    case '<':
      return 'c';
    case '!':
    case '|':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
      return 'l';
    default:
      return c;
  }
}

// The text's characters; bytes that are not UTF-8 become U+FFFD, one character each.
std::u32string decode(std::string_view text) {
  std::u32string codes;
  // The byte count is an upper bound on the number of characters, so the loop does not have to
  // grow the string.
  codes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) codes.push_back(base::next_utf8(text, at));
  return codes;
}

// The characters of `text` but control characters, re-encoded, while the result stays within
// `limit` bytes.
std::string without_control_characters(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t code = base::next_utf8(text, at);
    if (base::is_control_character(code)) continue;
    std::string encoded;
    base::append_utf8(encoded, code);
    // The limit applies to the re-encoded size, which can exceed the size read: one malformed byte
    // becomes U+FFFD, three bytes long. The loop stops at the first character that does not fit
    // instead of skipping it, so the result is cut between characters and no later, shorter
    // character slips in.
    if (out.size() + encoded.size() > limit) break;
    out += encoded;
  }
  return out;
}

}  // namespace

// Parsing changes no state. It returns a command ready to send, an exclude or include request, or
// a refusal, and submit_typed_chat acts on whichever it gets.
ParsedChat parse_chat_command(std::string_view line, std::span<const ChatMachine> machines,
                              std::span<const PeerId> excluded) {
  // Cutting the end first makes "/ex " the same as "/ex", that is, without an argument. Leading
  // white space counts: " /me hi" does not start with a slash and is sent as ordinary text.
  line = without_trailing_white_space(line);
  if (!line.starts_with('/'))
    return send_or_refuse(build_chat_command(excluded, ChatKind::Say, std::nullopt, line));

  const auto split = split_at_space(line.substr(1));
  const std::string_view word = split.first;
  const std::string_view argument = split.second;
  // Command words match in either case, but only as a whole: "/ME" is an emote and "/mes" is
  // unknown.
  const auto is = [&](std::string_view name) { return base::ascii_equal_ignoring_case(word, name); };
  if (is("me")) return send_or_refuse(build_chat_command(excluded, ChatKind::Emote, std::nullopt, argument));
  if (is("anon"))
    return send_or_refuse(build_chat_command(excluded, ChatKind::Anonymous, std::nullopt, argument));
  if (is("msg")) {
    // The machine name ends at the first space, so "/msg bob hi there" whispers "hi there" to bob.
    // A second space after "/msg" leaves the name empty and is refused with NoMachine.
    const auto [name, message] = split_at_space(argument);
    if (name.empty()) return Error::of(Error::Kind::NoMachine);
    const auto recipient = resolve_machine_name(machines, name);
    if (!recipient) return recipient.error();
    return send_or_refuse(build_chat_command(excluded, ChatKind::Whisper, *recipient, message));
  }
  // Both commands read their argument alike. The whole rest of the line is the name, spaces
  // included, and an unset `machine` stands for everybody.
  if (is("ex") || is("inc")) {
    std::optional<PeerId> machine;
    if (!argument.empty()) {
      const auto resolved = resolve_machine_name(machines, argument);
      if (!resolved) return resolved.error();
      machine = *resolved;
    }
    if (is("ex")) return ChatExclude{machine};
    return ChatInclude{machine};
  }
  return Error::of(Error::Kind::UnknownCommand);
}

// The first machine in list order wins when several share a name. Case is ignored for ASCII
// letters only.
std::expected<PeerId, ChatCommandError> resolve_machine_name(std::span<const ChatMachine> machines,
                                                             std::string_view name) {
  for (const ChatMachine& machine : machines)
    if (base::ascii_equal_ignoring_case(machine.name, name)) return machine.id;
  return std::unexpected(Error::unknown_machine(std::string(name)));
}

// Applies the rules for an outgoing command to typed lines: the text first, then the recipient or
// the exclusions. A whisper returns before the exclusions are copied, so they do not affect it.
std::expected<ChatCommand, ChatCommandError> build_chat_command(std::span<const PeerId> excluded,
                                                                ChatKind kind,
                                                                std::optional<PeerId> recipient,
                                                                std::string_view text) {
  // Trimming serves this test only, and the text is sent with its spaces. Testing here first
  // reports an empty or blank text as NoMessage instead of InvalidMessage.
  if (base::trim_unicode_white_space(text).empty()) return std::unexpected(Error::of(Error::Kind::NoMessage));
  // A whisper notice is the host's to make; nobody types one.
  if (!is_chat_text(text) || kind > ChatKind::Whisper)
    return std::unexpected(Error::of(Error::Kind::InvalidMessage));
  ChatCommand command;
  command.kind = kind;
  command.text = std::string(text);
  if (kind == ChatKind::Whisper) {
    // Id 0 means no machine, so a missing recipient and an explicit 0 end in the same refusal.
    command.recipient = recipient.value_or(PeerId{});
    // A whisper names its machine; without one there is nobody to send it to.
    if (command.recipient.value == 0) return std::unexpected(Error::of(Error::Kind::NoMachine));
    return command;
  }
  command.excluded.assign(excluded.begin(), excluded.end());
  // Zero ids and repeats go before the size test below, so they do not count towards the limit.
  std::erase(command.excluded, PeerId{});
  sort_ids(command.excluded);
  // A session has at most eight members, so a longer set cannot be sent as it stands.
  if (command.excluded.size() > kMaxChatExcluded)
    return std::unexpected(Error::of(Error::Kind::InvalidMessage));
  return command;
}

// Leaves out the own machine, so that a typed name cannot resolve to it and a bare "/ex" does not
// exclude it. While `own_id` is unset, every machine is returned.
std::vector<ChatMachine> other_machines(const ChatState& state) {
  std::vector<ChatMachine> others;
  others.reserve(state.machines.size());
  for (const ChatMachine& machine : state.machines)
    if (!state.own_id || machine.id != *state.own_id) others.push_back(machine);
  return others;
}

// An id that is not in the list still gets a printable name, such as "Player3" for 3.
std::string chat_machine_display_name(const ChatState& state, PeerId id) {
  for (const ChatMachine& machine : state.machines)
    if (machine.id == id) return machine.name;
  return fmt::format("Player{}", id.value);
}

// Every outcome leaves one line in the history: the refusal's message, the fixed confirmation, or
// the echo of what was said. Only a ChatCommand is left for the caller to send; exclusions live in
// `state` and travel inside later commands.
TypedChatOutcome submit_typed_chat(ChatState& state, std::string_view line) {
  const std::vector<ChatMachine> others = other_machines(state);
  ParsedChat parsed = parse_chat_command(line, others, state.excluded);

  if (auto* refusal = std::get_if<ChatCommandError>(&parsed)) {
    // The message is read before the next line moves the refusal out.
    push_chat_line(state, local_line(refusal->message()));
    return std::move(*refusal);
  }
  if (const auto* exclude = std::get_if<ChatExclude>(&parsed)) {
    if (!exclude->machine) {
      // Without a name the list is rebuilt from the machines present now, so ids of machines that
      // are gone do not linger in it.
      state.excluded.clear();
      for (const ChatMachine& machine : others) state.excluded.push_back(machine.id);
    } else if (!contains(state.excluded, *exclude->machine)) {
      state.excluded.push_back(*exclude->machine);
    }
    sort_ids(state.excluded);
    push_chat_line(state, local_line(std::string(kChatOkLine)));
    return ChatHandledLocally{};
  }
  if (const auto* include = std::get_if<ChatInclude>(&parsed)) {
    if (!include->machine)
      state.excluded.clear();
    else
      std::erase(state.excluded, *include->machine);
    sort_ids(state.excluded);
    push_chat_line(state, local_line(std::string(kChatOkLine)));
    return ChatHandledLocally{};
  }

  // The refusal, exclude and include cases have returned by here, so the get cannot throw.
  ChatCommand& command = std::get<ChatCommand>(parsed);
  const std::string own_name = chat_machine_display_name(state, state.own_id.value_or(PeerId{}));
  ChatLine echo;
  echo.text = display_line(command.kind, own_name, command.text);
  // A whisper's transcript shows whom it went to, as in "<bob> hi", while the displayed text
  // carries the own name. For the other kinds the transcript is the bare text.
  echo.transcript =
      command.kind == ChatKind::Whisper
          ? chat_transcript_line(chat_machine_display_name(state, command.recipient), true, command.text)
          : command.text;
  echo.local = true;
  echo.kind = command.kind;
  push_chat_line(state, std::move(echo));
  // `command` refers into `parsed`, so the move has to be written out to avoid a copy. It comes
  // last because the echo above reads the command's text.
  return std::move(command);
}

std::expected<std::vector<RoutedChatDelivery>, SessionError> route_chat_command(
    PeerId sender, const ChatCommand& command, std::span<const PeerId> members) {
  // The command is tested again here because it comes from another machine and may not have passed
  // through build_chat_command.
  if (!check_chat_request(command)) return std::unexpected(SessionError::of(SessionKind::Bounds));
  if (sender.value == 0 || !contains(members, sender))
    return std::unexpected(SessionError::of(SessionKind::UnauthenticatedPeer));

  std::vector<RoutedChatDelivery> deliveries;
  deliveries.reserve(members.size());
  if (command.kind == ChatKind::Whisper) {
    // A whisper to oneself or to an id outside `members` is refused as a whole, so no notice goes
    // out for it.
    if (command.recipient == sender || !contains(members, command.recipient))
      return std::unexpected(SessionError::of(SessionKind::UnauthenticatedPeer));
    for (const PeerId member : members) {
      if (member == sender) continue;
      if (member == command.recipient)
        deliveries.push_back(
            {member, ChatDelivery{ChatKind::Whisper, sender, command.recipient, command.text}});
      else
        deliveries.push_back({member, ChatDelivery{ChatKind::WhisperNotice, {}, {}, {}}});
    }
    return deliveries;
  }
  // An anonymous line carries id 0 in place of the sender, so the receivers cannot read the author
  // from it. The real sender is still used below to skip his own copy.
  const PeerId shown = command.kind == ChatKind::Anonymous ? PeerId{} : sender;
  for (const PeerId member : members) {
    // With members 1, 2 and 3, sender 1 and 3 excluded, the only delivery goes to 2. If everyone
    // is excluded the list is empty, which is not an error.
    if (member == sender || contains(command.excluded, member)) continue;
    deliveries.push_back({member, ChatDelivery{command.kind, shown, {}, command.text}});
  }
  return deliveries;
}

ChatLine record_chat_delivery(ChatState& state, const ChatDelivery& delivery) {
  // Id 0 marks a delivery without a sender. It must not reach chat_machine_display_name, which
  // would turn it into "Player0".
  const bool has_sender = delivery.sender.value != 0;
  const std::string sender = has_sender ? chat_machine_display_name(state, delivery.sender) : std::string();
  ChatLine line;
  line.text = display_line(delivery.kind, sender, delivery.text);
  line.transcript = chat_transcript_line(has_sender ? std::optional<std::string_view>(sender) : std::nullopt,
                                         false, delivery.text);
  const bool own = has_sender && state.own_id && delivery.sender == *state.own_id;
  // Own lines stay as written. A line without a sender cannot be recognised as own, so it is
  // censored like the rest.
  if (state.censor && state.word_list && !own) {
    // The finished lines are censored, name included. Each form is done separately because the
    // name is framed differently in the two.
    line.text = censor_chat_text(line.text, *state.word_list);
    line.transcript = censor_chat_text(line.transcript, *state.word_list);
  }
  line.local = false;
  line.kind = delivery.kind;
  // A copy goes into the history because the line is also returned to the caller.
  push_chat_line(state, line);
  return line;
}

void push_chat_line(ChatState& state, ChatLine line) {
  while (state.history.size() >= kChatHistoryLines) state.history.pop_front();
  state.history.push_back(std::move(line));
  // The counter goes on rising when the history is full and its size no longer changes, so it
  // still shows that a line was added. It stops at the largest value instead of wrapping to 0.
  if (state.line_counter != std::numeric_limits<std::uint64_t>::max()) ++state.line_counter;
}

// Angle brackets mark the recipient of an own whisper and square brackets the author of a received
// line. Without a name the text stands alone.
std::string chat_transcript_line(std::optional<std::string_view> name, bool own_echo, std::string_view text) {
  if (!name) return std::string(text);
  return own_echo ? fmt::format("<{}> {}", *name, text) : fmt::format("[{}] {}", *name, text);
}

// Works on two parallel strings: `folded` is searched and `codes` is what gets written out. Index
// i means the same character in both, so every change is made to both and keeps the length.
std::string censor_chat_text(std::string_view text, std::span<const ChatWordEntry> words) {
  std::u32string codes = decode(text);
  std::string folded(codes.size(), '\0');
  std::ranges::transform(codes, folded.begin(), censor_fold);
  const std::size_t length = folded.size();

  for (const ChatWordEntry& entry : words) {
    const std::string_view word = entry.word;
    // The length test is needed as well as the empty one: an empty word would be found everywhere
    // without moving `from` forward.
    if (word.empty() || word.size() > length) continue;
    std::size_t from = 0;
    while (from + word.size() <= length) {
      const std::size_t found = std::string_view(folded).find(word, from);
      if (found == std::string_view::npos) break;
      const std::size_t end = found + word.size();
      if (entry.whole_word) {
        // Only a space or an end of the text bounds a whole word. "bad" counts in "a bad day" but
        // not in "badly" or "bad,".
        const bool counts = (found == 0 || folded[found - 1] == ' ') && (end == length || folded[end] == ' ');
        if (!counts) {
          // The search resumes one character on, not after the whole word, because a valid match
          // may overlap the rejected one.
          from = found + 1;
          continue;
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
          // The replacement is fitted to the word's length so that positions stay valid: a longer
          // one is cut and a shorter one is filled with spaces. For a four-letter word, "dang!"
          // gives "dang" and "no" gives "no" and two spaces.
          const auto byte = i < entry.replacement.size() ? static_cast<std::uint8_t>(entry.replacement[i])
                                                         : static_cast<std::uint8_t>(' ');
          // Later entries search the replaced text, so the order of the word list can affect the
          // result.
          folded[found + i] = static_cast<char>(byte);
          codes[found + i] = byte;
        }
      } else {
        for (std::size_t i = found; i < end; ++i) {
          folded[i] = '*';
          codes[i] = U'*';
        }
      }
      from = end;
    }
  }

  std::string out;
  out.reserve(text.size() + codes.size());
  for (const char32_t code : codes) base::append_utf8(out, code);
  return out;
}

std::string compact_machine_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    // The start is kept because next_utf8 moves `at`. Copying the original bytes leaves malformed
    // ones as they were, where re-encoding would turn them into U+FFFD. "Ann Lee" becomes
    // "AnnLee", a name that "/msg" can take, since that command ends the name at the first space.
    const std::size_t start = at;
    if (!base::is_unicode_white_space(base::next_utf8(name, at))) out += name.substr(start, at - start);
  }
  return out;
}

std::optional<std::string> normalise_network_text(std::string_view text) {
  std::string cleaned = without_control_characters(text, kMaxChatTextBytes);
  // Tested after the cut, so a text whose kept part is blank gives nothing. Otherwise the
  // surrounding white space stays in the result.
  if (base::trim_unicode_white_space(cleaned).empty()) return std::nullopt;
  return cleaned;
}

std::optional<std::string> normalise_network_field(std::string_view name) {
  // The first pass has no limit so that trimming happens before the cut. With the limit applied
  // here, leading white space would use up bytes meant for the name.
  const std::string cleaned = without_control_characters(name, std::numeric_limits<std::size_t>::max());
  const std::string_view trimmed = base::trim_unicode_white_space(cleaned);
  if (trimmed.empty()) return std::nullopt;
  return without_control_characters(trimmed, kMaxNetworkFieldBytes);
}

}  // namespace zk::net
