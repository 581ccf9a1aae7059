// Chat lines: typed lines and commands, the echo and refusal lines, the host's routing, received lines,
// the bounded history, censoring and the cleaning of lobby texts and names.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zk/net/chat.h"

namespace zk::net {
namespace {

using CommandFailure = ChatCommandError::Kind;

// The machines a typed name may refer to, without the typist. The third name starts with a
// character outside ASCII, for the cases about letter case.
const std::vector<ChatMachine> kOthers = {
    {PeerId{2}, "Bob"}, {PeerId{3}, "JohnSmith"}, {PeerId{5}, "\xC3\x89lise"}};

// Recipient and exclusions have empty defaults, since a whisper carries just the first and the
// other kinds just the second. Expected values can then name what matters to them.
ChatCommand command_of(ChatKind kind, std::string text, PeerId recipient = {},
                       std::vector<PeerId> excluded = {}) {
  ChatCommand command;
  command.kind = kind;
  command.text = std::move(text);
  command.recipient = recipient;
  command.excluded = std::move(excluded);
  return command;
}

// The host 1, Bob 2, Carol 3 and Dave 4, seen from `own`.
ChatState state_of(PeerId own) {
  // The own machine is in the list as well, so the code under test has to leave it out itself
  // where names are looked up.
  ChatState state;
  state.machines = {{PeerId{1}, "Host"}, {PeerId{2}, "Bob"}, {PeerId{3}, "Carol"}, {PeerId{4}, "Dave"}};
  state.own_id = own;
  return state;
}

TEST(Chat, TypedLinesBecomeCommandsOrRefusals) {
  struct Case {
    std::string_view line;
    ParsedChat parsed;
  };
  // Out of order and with 5 twice on purpose: the parsed commands are expected to carry the ids
  // sorted and without repeats.
  const std::vector<PeerId> excluded = {PeerId{5}, PeerId{3}, PeerId{5}};
  const std::vector<PeerId> sorted = {PeerId{3}, PeerId{5}};
  // White space at the end is dropped, but a leading blank stays and turns " /me waves" into plain
  // speech. Behind a command word just one blank is the separator: "/me  waves" keeps the second
  // one in its text, and "/msg  Bob hi" has an empty machine name and so ends as NoMachine.
  const Case cases[] = {
      {"hello", command_of(ChatKind::Say, "hello", {}, sorted)},
      {"hello \t\xE3\x80\x80", command_of(ChatKind::Say, "hello", {}, sorted)},
      {" /me waves", command_of(ChatKind::Say, " /me waves", {}, sorted)},
      {"/me waves", command_of(ChatKind::Emote, "waves", {}, sorted)},
      {"/ME  waves", command_of(ChatKind::Emote, " waves", {}, sorted)},
      {"/anon boo", command_of(ChatKind::Anonymous, "boo", {}, sorted)},
      {"/MSG bob hi", command_of(ChatKind::Whisper, "hi", PeerId{2})},
      {"/msg JOHNSMITH  hi there", command_of(ChatKind::Whisper, " hi there", PeerId{3})},
      {"/msg \xC3\x89LISE hi", command_of(ChatKind::Whisper, "hi", PeerId{5})},
      {"", ChatCommandError::of(CommandFailure::NoMessage)},
      {"   ", ChatCommandError::of(CommandFailure::NoMessage)},
      {"/me", ChatCommandError::of(CommandFailure::NoMessage)},
      {"/me   ", ChatCommandError::of(CommandFailure::NoMessage)},
      {"/msg Bob", ChatCommandError::of(CommandFailure::NoMessage)},
      {"/msg Bob  ", ChatCommandError::of(CommandFailure::NoMessage)},
      {"/msg", ChatCommandError::of(CommandFailure::NoMachine)},
      {"/msg  Bob hi", ChatCommandError::of(CommandFailure::NoMachine)},
      {"/msg Alice hi", ChatCommandError::unknown_machine("Alice")},
      // Only ASCII letters compare without case.
      {"/msg \xC3\xA9lise hi", ChatCommandError::unknown_machine("\xC3\xA9lise")},
      {"/", ChatCommandError::of(CommandFailure::UnknownCommand)},
      {"/ hi", ChatCommandError::of(CommandFailure::UnknownCommand)},
      {"/shout hi", ChatCommandError::of(CommandFailure::UnknownCommand)},
      {"a\tb", ChatCommandError::of(CommandFailure::InvalidMessage)},
      {"a\xC2\x85z", ChatCommandError::of(CommandFailure::InvalidMessage)},
      {"a\x7F", ChatCommandError::of(CommandFailure::InvalidMessage)},
      {"bad \xFF byte", ChatCommandError::of(CommandFailure::InvalidMessage)},
      {"/ex", ChatExclude{}},
      {"/EX bob", ChatExclude{PeerId{2}}},
      {"/ex Carol", ChatCommandError::unknown_machine("Carol")},
      {"/inc", ChatInclude{}},
      {"/inc johnsmith", ChatInclude{PeerId{3}}},
  };
  // The excluded ids are passed to all cases, including whispers, whose expected commands carry
  // none.
  for (const Case& c : cases) EXPECT_EQ(parse_chat_command(c.line, kOthers, excluded), c.parsed) << c.line;
}

TEST(Chat, MachineNamesResolveToTheFirstMatchInListOrder) {
  // Two names differ just in case, and the one with the higher id comes first. A lookup that
  // sorted by id would return 2 instead of 4.
  const std::vector<ChatMachine> machines = {{PeerId{4}, "Ann"}, {PeerId{2}, "ANN"}, {PeerId{3}, "Anne"}};
  EXPECT_EQ(resolve_machine_name(machines, "ann"), PeerId{4});
  EXPECT_EQ(resolve_machine_name(machines, "anne"), PeerId{3});
  // The beginning of a name is not a match, and the error message quotes the name as it was typed.
  const auto unknown = resolve_machine_name(machines, "An");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "unknown machine 'An'");
}

TEST(Chat, BuiltCommandsPassTheRequestFrameChecks) {
  // Contains an id of 0 and is unsorted. The built command is expected to drop the 0 and sort the
  // rest, since the request check would otherwise have to refuse it.
  const std::vector<PeerId> excluded = {PeerId{4}, PeerId{0}, PeerId{2}};
  // A recipient given for a kind other than Whisper is dropped rather than refused, as the
  // expected command shows.
  const auto say = build_chat_command(excluded, ChatKind::Say, PeerId{3}, "hi");
  ASSERT_TRUE(say.has_value());
  EXPECT_EQ(*say, command_of(ChatKind::Say, "hi", {}, {PeerId{2}, PeerId{4}}));
  EXPECT_TRUE(check_chat_request(*say).has_value());
  // The other way round, a whisper keeps its recipient and drops the exclusions.
  const auto whisper = build_chat_command(excluded, ChatKind::Whisper, PeerId{3}, "hi");
  ASSERT_TRUE(whisper.has_value());
  EXPECT_EQ(*whisper, command_of(ChatKind::Whisper, "hi", PeerId{3}));
  EXPECT_TRUE(check_chat_request(*whisper).has_value());
  EXPECT_EQ(build_chat_command({}, ChatKind::Whisper, std::nullopt, "hi").error(),
            ChatCommandError::of(CommandFailure::NoMachine));
  // A notice is something the host creates for bystanders, so it cannot be built as a command.
  EXPECT_EQ(build_chat_command({}, ChatKind::WhisperNotice, std::nullopt, "hi").error(),
            ChatCommandError::of(CommandFailure::InvalidMessage));
  // The ids 2 to 10 are distinct and non-zero, so nothing can be dropped from them and the list
  // stays too long.
  std::vector<PeerId> nine;
  for (std::uint32_t id = 2; id <= 10; ++id) nine.push_back(PeerId{id});
  EXPECT_EQ(build_chat_command(nine, ChatKind::Say, std::nullopt, "hi").error(),
            ChatCommandError::of(CommandFailure::InvalidMessage));
}

// The limit is 240 bytes of text, whatever stands before it. "/msg Bob " adds 9 more, so a typed
// line of 249 bytes still passes while one with 241 bytes of text fails.
TEST(Chat, TheLengthLimitCountsTheTextBehindTheCommandWord) {
  ChatState state = state_of(PeerId{3});
  const std::string limit(240, 'x');
  const std::string over(241, 'x');
  for (const std::string_view prefix : {"", "/me ", "/anon ", "/msg Bob "}) {
    const std::string accepted = std::string(prefix) + limit;
    EXPECT_TRUE(std::holds_alternative<ChatCommand>(submit_typed_chat(state, accepted))) << prefix;
    const std::string refused = std::string(prefix) + over;
    const TypedChatOutcome outcome = submit_typed_chat(state, refused);
    ASSERT_TRUE(std::holds_alternative<ChatCommandError>(outcome)) << prefix;
    EXPECT_EQ(std::get<ChatCommandError>(outcome).message(),
              "the message is too long or contains invalid characters");
    // A refusal is shown to the typist as an own line in the history. The state is shared by all
    // prefixes, so the test looks at the last line and not at the number of lines.
    EXPECT_EQ(state.history.back(),
              (ChatLine{"the message is too long or contains invalid characters",
                        "the message is too long or contains invalid characters", true, ChatKind::Say}));
  }
}

// A line has two texts, one for display and one without the speaker's name. For a whisper the
// second one names the recipient in angle brackets, as the echo would otherwise not show whom it
// went to.
TEST(Chat, OwnEchoesShowTheOwnNameAndAWhisperNamesItsMachine) {
  struct Case {
    std::string_view line;
    ChatLine echo;
  };
  const Case cases[] = {
      {"hello", {"Carol: hello", "hello", true, ChatKind::Say}},
      {"/me waves", {"Carol waves", "waves", true, ChatKind::Emote}},
      {"/anon boo", {"[boo]", "boo", true, ChatKind::Anonymous}},
      {"/msg bob hi", {"Carol: hi", "<Bob> hi", true, ChatKind::Whisper}},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so that exactly one line and a counter of 1 prove that the echo
    // is recorded once.
    ChatState state = state_of(PeerId{3});
    const TypedChatOutcome outcome = submit_typed_chat(state, c.line);
    ASSERT_TRUE(std::holds_alternative<ChatCommand>(outcome)) << c.line;
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back(), c.echo) << c.line;
    EXPECT_EQ(state.line_counter, 1u);
  }
  // Without a known own id the echo names PeerId 0, which no machine has.
  ChatState unknown = state_of(PeerId{3});
  unknown.own_id.reset();
  (void)submit_typed_chat(unknown, "hi");
  EXPECT_EQ(unknown.history.back().text, "Player0: hi");
}

// Carol is in the machine list of this state but is the typist, so her name must be answered like
// an unknown one. The error keeps the spelling typed, "Carol" in one case and "carol" in the
// other.
TEST(Chat, NobodyCanWhisperToOrExcludeThemself) {
  ChatState state = state_of(PeerId{3});
  EXPECT_EQ(std::get<ChatCommandError>(submit_typed_chat(state, "/msg Carol hi")),
            ChatCommandError::unknown_machine("Carol"));
  EXPECT_EQ(state.history.back().text, "unknown machine 'Carol'");
  EXPECT_EQ(std::get<ChatCommandError>(submit_typed_chat(state, "/ex carol")),
            ChatCommandError::unknown_machine("carol"));
}

TEST(Chat, ExcludeAndIncludeChangeTheSetLocally) {
  ChatState state = state_of(PeerId{3});
  const auto ok = [&](std::string_view line) {
    EXPECT_TRUE(std::holds_alternative<ChatHandledLocally>(submit_typed_chat(state, line))) << line;
    EXPECT_EQ(state.history.back(), (ChatLine{"*** OK ***", "*** OK ***", true, ChatKind::Say}));
  };
  // Dave is excluded before Bob and then once more in lower case. The set must still come out as 2
  // and 4, sorted and without a repeat, and the repeated command is confirmed like the first.
  ok("/ex Dave");
  ok("/ex bob");
  ok("/ex dave");
  EXPECT_EQ(state.excluded, (std::vector<PeerId>{PeerId{2}, PeerId{4}}));
  const TypedChatOutcome say = submit_typed_chat(state, "hi");
  EXPECT_EQ(std::get<ChatCommand>(say).excluded, (std::vector<PeerId>{PeerId{2}, PeerId{4}}));
  // Exclusions do not travel with a whisper, even while the set in the state is not empty.
  EXPECT_TRUE(std::get<ChatCommand>(submit_typed_chat(state, "/msg bob hi")).excluded.empty());
  ok("/inc BOB");
  EXPECT_EQ(state.excluded, (std::vector<PeerId>{PeerId{4}}));
  ok("/inc");
  EXPECT_TRUE(state.excluded.empty());
  // Without a name the command excludes all other machines: 1, 2 and 4, but not the own id 3.
  ok("/ex");
  EXPECT_EQ(state.excluded, (std::vector<PeerId>{PeerId{1}, PeerId{2}, PeerId{4}}));

  // With no other machine there is nobody to exclude. The command still succeeds and the set stays
  // empty.
  ChatState alone;
  alone.machines = {{PeerId{1}, "Host"}};
  alone.own_id = PeerId{1};
  EXPECT_TRUE(std::holds_alternative<ChatHandledLocally>(submit_typed_chat(alone, "/ex")));
  EXPECT_TRUE(alone.excluded.empty());
  EXPECT_EQ(alone.history.back().text, "*** OK ***");
}

TEST(Chat, AWhisperReachesItsMachineAndTheOthersSeeANotice) {
  ChatState carol = state_of(PeerId{3});
  // The command comes from the typed line and not from a helper, so the test follows one whisper
  // from typing through routing to each receiver.
  const ChatCommand command = std::get<ChatCommand>(submit_typed_chat(carol, "/msg Bob hi"));
  EXPECT_EQ(carol.history.back(), (ChatLine{"Carol: hi", "<Bob> hi", true, ChatKind::Whisper}));

  const std::vector<PeerId> members = {PeerId{1}, PeerId{2}, PeerId{3}, PeerId{4}};
  const auto routed = route_chat_command(PeerId{3}, command, members);
  ASSERT_TRUE(routed.has_value());
  // The notice carries no sender, recipient or text. Bystanders learn that someone whispered, and
  // nothing more.
  const ChatDelivery notice{ChatKind::WhisperNotice, {}, {}, {}};
  EXPECT_EQ(*routed, (std::vector<RoutedChatDelivery>{
                         {PeerId{1}, notice},
                         {PeerId{2}, ChatDelivery{ChatKind::Whisper, PeerId{3}, PeerId{2}, "hi"}},
                         {PeerId{4}, notice},
                     }));
  for (const RoutedChatDelivery& routed_line : *routed) {
    EXPECT_TRUE(check_chat_delivery(routed_line.delivery).has_value());
    // Each delivery is recorded from the view of the machine it is addressed to. Bob sees the
    // sender in square brackets, the mark of a received line, while the echo on Carol's side used
    // angle brackets.
    ChatState receiver = state_of(routed_line.to);
    const ChatLine line = record_chat_delivery(receiver, routed_line.delivery);
    EXPECT_EQ(receiver.history.back(), line);
    if (routed_line.to == PeerId{2})
      EXPECT_EQ(line, (ChatLine{"Carol: hi", "[Carol] hi", false, ChatKind::Whisper}));
    else
      EXPECT_EQ(line, (ChatLine{"*Whisper*", "", false, ChatKind::WhisperNotice}));
  }
}

TEST(Chat, OtherLinesReachEveryMemberButTheSenderAndTheExcluded) {
  const std::vector<PeerId> members = {PeerId{1}, PeerId{2}, PeerId{3}, PeerId{4}};
  // Peer 7 is excluded but is not a member. Such an id is expected to have no effect rather than
  // fail the command, so peers 1 and 3 remain as receivers.
  const auto say =
      route_chat_command(PeerId{2}, command_of(ChatKind::Say, "hi", {}, {PeerId{4}, PeerId{7}}), members);
  ASSERT_TRUE(say.has_value());
  EXPECT_EQ(*say,
            (std::vector<RoutedChatDelivery>{{PeerId{1}, ChatDelivery{ChatKind::Say, PeerId{2}, {}, "hi"}},
                                             {PeerId{3}, ChatDelivery{ChatKind::Say, PeerId{2}, {}, "hi"}}}));
  // The sender is removed from the delivery itself, so receivers cannot tell who wrote the line.
  // The three deliveries go to the members other than the sender.
  const auto anonymous = route_chat_command(PeerId{1}, command_of(ChatKind::Anonymous, "boo"), members);
  ASSERT_TRUE(anonymous.has_value());
  ASSERT_EQ(anonymous->size(), 3u);
  for (const RoutedChatDelivery& routed : *anonymous) {
    EXPECT_EQ(routed.delivery, (ChatDelivery{ChatKind::Anonymous, {}, {}, "boo"}));
    EXPECT_TRUE(check_chat_delivery(routed.delivery).has_value());
  }
}

TEST(Chat, RoutingRefusesBadSendersRecipientsAndCommands) {
  const std::vector<PeerId> members = {PeerId{1}, PeerId{2}, PeerId{3}};
  const SessionError unauthenticated = SessionError::of(SessionError::Kind::UnauthenticatedPeer);
  const SessionError bounds = SessionError::of(SessionError::Kind::Bounds);
  struct Case {
    PeerId sender;
    ChatCommand command;
    SessionError error;
  };
  // The last case breaks two rules at once, an unknown sender and a text of 241 bytes. It expects
  // Bounds, which fixes the order: the command is checked before the sender. The exclusions 3 and
  // 1 fail because a request must have them in ascending order.
  const Case cases[] = {
      {PeerId{2}, command_of(ChatKind::Whisper, "hi", PeerId{2}), unauthenticated},
      {PeerId{2}, command_of(ChatKind::Whisper, "hi", PeerId{9}), unauthenticated},
      {PeerId{9}, command_of(ChatKind::Say, "hi"), unauthenticated},
      {PeerId{0}, command_of(ChatKind::Say, "hi"), unauthenticated},
      {PeerId{2}, command_of(ChatKind::Say, "  "), bounds},
      {PeerId{2}, command_of(ChatKind::Say, "hi", PeerId{3}), bounds},
      {PeerId{2}, command_of(ChatKind::WhisperNotice, "hi"), bounds},
      {PeerId{2}, command_of(ChatKind::Say, "hi", {}, {PeerId{3}, PeerId{1}}), bounds},
      {PeerId{9}, command_of(ChatKind::Say, std::string(241, 'x')), bounds},
  };
  for (const Case& c : cases) {
    const auto routed = route_chat_command(c.sender, c.command, members);
    ASSERT_FALSE(routed.has_value()) << c.command.text;
    EXPECT_EQ(routed.error(), c.error) << c.command.text;
  }
}

TEST(Chat, ReceivedLinesTakeTheirFormsAndUnknownSendersAreNumbered) {
  struct Case {
    ChatDelivery delivery;
    ChatLine line;
  };
  // Peer 7 is not in the machine list, so its line is labelled with its number. The anonymous
  // delivery has no sender and must not get such a label.
  const Case cases[] = {
      {{ChatKind::Say, PeerId{2}, {}, "hi"}, {"Bob: hi", "[Bob] hi", false, ChatKind::Say}},
      {{ChatKind::Emote, PeerId{4}, {}, "waves"}, {"Dave waves", "[Dave] waves", false, ChatKind::Emote}},
      {{ChatKind::Anonymous, {}, {}, "boo"}, {"[boo]", "boo", false, ChatKind::Anonymous}},
      {{ChatKind::Say, PeerId{7}, {}, "hi"}, {"Player7: hi", "[Player7] hi", false, ChatKind::Say}},
  };
  for (const Case& c : cases) {
    ChatState state = state_of(PeerId{3});
    EXPECT_EQ(record_chat_delivery(state, c.delivery), c.line) << c.delivery.text;
  }
  ChatState nameless = state_of(PeerId{3});
  // Index 1 is Bob, peer 2. A machine that is known but has an empty name keeps it, so the line
  // begins with the colon instead of falling back to the number.
  nameless.machines[1].name.clear();
  EXPECT_EQ(record_chat_delivery(nameless, {ChatKind::Say, PeerId{2}, {}, "hi"}).text, ": hi");
}

TEST(Chat, ReceivedLinesAreCensoredOnlyWhenAskedAndAListIsThere) {
  ChatState state = state_of(PeerId{3});
  const ChatDelivery line{ChatKind::Say, PeerId{2}, {}, "bad news"};
  EXPECT_EQ(record_chat_delivery(state, line).text, "Bob: bad news");
  // The second entry matches the sender's name, to show that the name is censored along with the
  // text. Its replacement is not used: without the flag a match turns into asterisks.
  state.word_list = ChatWordList{{"bad", "***", false}, {"bob", "unused", false}};
  EXPECT_EQ(record_chat_delivery(state, line).text, "Bob: bad news");
  // Setting the list alone changed nothing above. Both the switch and a list are needed, and the
  // test takes the list away again further down to prove the other half.
  state.censor = true;
  EXPECT_EQ(record_chat_delivery(state, line),
            (ChatLine{"***: *** news", "[***] *** news", false, ChatKind::Say}));
  state.word_list.reset();
  EXPECT_EQ(record_chat_delivery(state, line).text, "Bob: bad news");
  // Own lines are never censored.
  state.word_list = ChatWordList{{"bad", "***", false}};
  EXPECT_EQ(std::get<ChatCommand>(submit_typed_chat(state, "bad")).text, "bad");
  EXPECT_EQ(state.history.back().text, "Carol: bad");
}

TEST(Chat, TheHistoryKeepsTheLast64LinesAndCountsOn) {
  ChatState state;
  for (int i = 1; i <= 65; ++i) push_chat_line(state, ChatLine{std::to_string(i), {}, true, ChatKind::Say});
  ASSERT_EQ(state.history.size(), kChatHistoryLines);
  EXPECT_EQ(state.history.front().text, "2");
  EXPECT_EQ(state.history.back().text, "65");
  EXPECT_EQ(state.line_counter, 65u);
  // At its largest value the counter must stay where it is instead of wrapping to 0, and the line
  // is still added.
  state.line_counter = std::numeric_limits<std::uint64_t>::max();
  push_chat_line(state, ChatLine{"66", {}, true, ChatKind::Say});
  EXPECT_EQ(state.line_counter, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(state.history.size(), kChatHistoryLines);
}

// Angle brackets mark own lines and square brackets received ones. Without a name the text stands
// alone.
TEST(Chat, TranscriptLinesNameTheirMachine) {
  EXPECT_EQ(chat_transcript_line("Bob", true, "hi"), "<Bob> hi");
  EXPECT_EQ(chat_transcript_line("Bob", false, "hi"), "[Bob] hi");
  EXPECT_EQ(chat_transcript_line(std::nullopt, false, "hi"), "hi");
}

TEST(Chat, CensoringReplacesMatchesAndKeepsTheCharacterCount) {
  struct Case {
    std::string_view text;
    ChatWordList words;
    std::string_view censored;
  };
  // With the flag set, a match must stand between blanks or text ends and takes the replacement,
  // padded or cut to its length: "bad" becomes "ok " or "goo". Without the flag, a match inside
  // other text counts too and becomes asterisks. The 3 cases show a look-alike standing for one
  // letter: it reads as b, not as e.
  const Case cases[] = {
      // The first "bad" is followed by a comma, not a space.
      {"bad, bad", {{"bad", "good", true}}, "bad, goo"},
      {"bad, bad", {{"bad", "***", false}}, "***, ***"},
      {"bad bad", {{"bad", "ok", true}}, "ok  ok "},
      {"bad-bad badly", {{"bad", "ok", true}}, "bad-bad badly"},
      {"a\tbad\tb", {{"bad", "ok", true}}, "a\tbad\tb"},
      // Look-alike characters count as letters; the text keeps its own case elsewhere.
      {"B@D b4D 8ad Bad!", {{"bad", "***", false}}, "*** *** *** ***!"},
      {"3ed B3D", {{"bed", "***", false}}, "*** B3D"},
      {"3ed B3D", {{"bbd", "***", false}}, "3ed ***"},
      {"$0!(|){}[]<7 9", {{"sollllllllct", "#", false}}, "************ 9"},
      {"$0!(|){}[]<7 9", {{"g", "#", false}}, "$0!(|){}[]<7 *"},
      // Past ASCII nothing matches, and each character is one position.
      {"b\xC3\xA4"
       "d bad",
       {{"bad", "*", false}},
       "b\xC3\xA4"
       "d ***"},
      {"\xC3\xA9t\xC3\xA9 bad", {{"bad", "x", true}}, "\xC3\xA9t\xC3\xA9 x  "},
      // A longer replacement is cut; a replacement byte past ASCII is the character of that code.
      {"ba", {{"ba", "good", true}}, "go"},
      {"ba", {{"ba", "\xE9", true}}, "\xC3\xA9 "},
      // Later entries see what earlier ones left.
      {"ab", {{"ab", "cd", true}, {"cd", "*", false}}, "**"},
      {"abc", {{"", "x", false}, {"abcd", "x", false}}, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(censor_chat_text(c.text, c.words), c.censored) << c.text;
}

TEST(Chat, CompactNamesLoseEveryWhiteSpaceCharacter) {
  EXPECT_EQ(compact_machine_name("John Smith"), "JohnSmith");
  // The literals are split where a letter from A to F follows an escape, because a hexadecimal
  // escape in C++ takes in all hex digits behind it.
  EXPECT_EQ(compact_machine_name("\tA\r\nB\xC2\x85\xC2\xA0"
                                 "C\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
                                 "D\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80"),
            "ABCD");
  // A zero-width space is not white space.
  EXPECT_EQ(compact_machine_name("A\xE2\x80\x8B"
                                 "B"),
            "A\xE2\x80\x8B"
            "B");
}

TEST(Chat, LobbyLinesAreCleanedAndCutWithoutSplittingACharacter) {
  // Control characters vanish without leaving a blank, so the letters around them move together.
  EXPECT_EQ(normalise_network_text("a\tb\xC2\x9F"
                                   "c"),
            "abc");
  // Blanks at both ends stay, unlike in player names, which are trimmed.
  EXPECT_EQ(normalise_network_text("  hi  "), "  hi  ");
  EXPECT_EQ(normalise_network_text(std::string(241, 'x')), std::string(240, 'x'));
  std::string accents;
  // Each character takes two bytes, so 121 of them are 242 bytes. The cut at 240 falls between two
  // characters and keeps 120.
  for (int i = 0; i < 121; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(normalise_network_text(accents)->size(), 240u);
  // Here 239 bytes plus a two-byte character make 241. A cut at 240 would halve that character, so
  // it is dropped whole and 239 bytes remain.
  EXPECT_EQ(normalise_network_text(std::string(239, 'x') + "\xC3\xA9"), std::string(239, 'x'));
  EXPECT_EQ(normalise_network_text("a\xFF"), "a\xEF\xBF\xBD");
  // A text with nothing visible left gives no value at all, rather than an empty string, so
  // callers can tell that there is nothing to send.
  EXPECT_EQ(normalise_network_text(""), std::nullopt);
  EXPECT_EQ(normalise_network_text(" \t\n\xE3\x80\x80"), std::nullopt);
}

TEST(Chat, PlayerNamesAreCleanedTrimmedAndCutTo64Bytes) {
  EXPECT_EQ(normalise_network_field(std::string(70, 'n')), std::string(64, 'n'));
  EXPECT_EQ(normalise_network_field("\x01\t  \x7F \xC2\xA0"), std::nullopt);
  // The control character inside the name is removed and its two halves join, while the blanks
  // around the name are trimmed.
  EXPECT_EQ(normalise_network_field("  Bo\x02"
                                    "b  "),
            "Bob");
  EXPECT_EQ(normalise_network_field(std::string(63, 'n') + "\xC3\xA9"), std::string(63, 'n'));
  // Shows that trimming comes before the cut. The input has 66 bytes, and cutting first would
  // spend one of the 64 on the leading blank and lose a letter.
  EXPECT_EQ(normalise_network_field(" " + std::string(64, 'n') + " "), std::string(64, 'n'));
}

}  // namespace
}  // namespace zk::net
