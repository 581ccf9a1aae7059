/*
 * Turns script text into ordered steps and hands them out as a match runs. The parser checks
 * numbers, ranges, the input's encoding and the order of steps, and stops at the first bad line.
 * ScriptedTurns relies on that order: it keeps one forward-moving index per team and looks only at
 * the next step. It counts a team's turns by the changes of stamp it is shown, so it has to be
 * asked during every turn that should count.
 */
#include "zk/session_testkit/gameplay_script.h"

#include <array>
#include <charconv>
#include <limits>

namespace zk::session_testkit {
namespace {

// The fixture's scripts. Kinds: 0 press and 1 release a control (0 left, 1 right, 2 jump), 7 aim up,
// 8 aim down, 14 skip the turn, 15 surrender.
constexpr std::string_view kTeamOne =
    R"(# Team 1: walks left, jumps and skips; walks right, aims up and skips; aims down and skips; skips.
1 20 0 0
1 80 1 0
1 90 0 2
1 95 1 2
1 140 14 0
2 20 0 1
2 70 1 1
2 100 7 0
2 140 14 0
3 30 8 0
3 60 14 0
4 40 14 0
)";

constexpr std::string_view kTeamTwo =
    R"(# Team 2: walks right and skips; aims up and skips; skips; surrenders.
1 20 0 1
1 60 1 1
1 100 14 0
2 30 7 0
2 35 7 0
2 80 14 0
3 40 14 0
4 30 15 0
)";

constexpr std::string_view kTeamThree = R"(# Team 3: jumps and skips; walks left and skips; skips; surrenders.
1 30 0 2
1 35 1 2
1 110 14 0
2 20 0 0
2 50 1 0
2 90 14 0
3 40 14 0
4 30 15 0
)";

std::string line_error(std::size_t line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

// Takes one number off the front of `rest`: from " 20 0" it reads 20 and leaves " 0". The number
// must end at a blank or at the end of the line, so "20x" is refused. Empty text, a minus sign
// before an unsigned value and a number too large for T fail too.
template <class T>
bool read_number(std::string_view& rest, T& value) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const char* begin = rest.data();
  const char* end = rest.data() + rest.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc{} || stop == begin) return false;
  if (stop != end && *stop != ' ' && *stop != '\t') return false;
  rest.remove_prefix(static_cast<std::size_t>(stop - begin));
  return true;
}

bool only_blanks(std::string_view rest) {
  return rest.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::expected<GameplayScript, std::string> parse_gameplay_script(std::string_view text) {
  if (text.size() > kMaxScriptBytes) return std::unexpected(std::string("The script is too long."));
  GameplayScript script;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline consumes all that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so a refusal names the line as an editor
    // shows it.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::size_t comment = line.find('#'); comment != std::string_view::npos)
      line = line.substr(0, comment);
    if (only_blanks(line)) continue;
    if (script.steps.size() == kMaxScriptSteps) return std::unexpected(line_error(number, "too many steps"));
    ScriptStep step;
    // Read wider than the eight bits they are stored in, so that a kind of 300 gets the range
    // message below and is not cut to 44 by the casts.
    unsigned kind = 0;
    unsigned value = 0;
    if (!read_number(line, step.turn) || !read_number(line, step.offset) || !read_number(line, kind) ||
        !read_number(line, value))
      return std::unexpected(line_error(number, "expected turn, offset, kind and value"));
    if (step.turn == 0 || step.turn > kMaxScriptTurn)
      return std::unexpected(line_error(number, "the turn is out of range"));
    if (step.offset > kMaxScriptOffset)
      return std::unexpected(line_error(number, "the offset is out of range"));
    if (kind > std::numeric_limits<std::uint8_t>::max() || value > std::numeric_limits<std::uint8_t>::max())
      return std::unexpected(line_error(number, "the kind or value is out of range"));
    step.input.kind = static_cast<std::uint8_t>(kind);
    step.input.value = static_cast<std::uint8_t>(value);
    if (!only_blanks(line)) {
      for (std::uint32_t& word : step.input.words)
        if (!read_number(line, word)) return std::unexpected(line_error(number, "expected four words"));
      if (!only_blanks(line)) return std::unexpected(line_error(number, "unexpected text after the words"));
    }
    // The encoding is made only to learn whether the input is valid; its bytes are not kept.
    if (auto encoded = replay::encode_recorded_input(step.input); !encoded)
      return std::unexpected(line_error(number, "not a recorded input: " + encoded.error().text()));
    // Equal turn and offset are allowed and keep their file order. After "2 30 ..." another "2 30
    // ..." passes, while "2 20 ..." or "1 95 ..." is refused.
    if (!script.steps.empty()) {
      const ScriptStep& last = script.steps.back();
      if (step.turn < last.turn || (step.turn == last.turn && step.offset < last.offset))
        return std::unexpected(line_error(number, "the steps are out of order"));
    }
    script.steps.push_back(step);
  }
  return script;
}

std::string format_gameplay_script(const GameplayScript& script) {
  std::string text;
  for (const ScriptStep& step : script.steps) {
    text += std::to_string(step.turn) + ' ' + std::to_string(step.offset) + ' ' +
            std::to_string(step.input.kind) + ' ' + std::to_string(step.input.value);
    // Words that are all zero are left out; if one is not zero all four are written, since the
    // parser refuses a partial set.
    if (step.input.words != std::array<std::uint32_t, 4>{})
      for (const std::uint32_t word : step.input.words) text += ' ' + std::to_string(word);
    text += '\n';
  }
  return text;
}

// The views point at string literals and the vector is static, so both stay valid until the
// program ends.
const std::vector<std::string_view>& fixture_script_texts() {
  static const std::vector<std::string_view> texts = {kTeamOne, kTeamTwo, kTeamThree};
  return texts;
}

std::vector<GameplayScript> fixture_gameplay_scripts() {
  std::vector<GameplayScript> scripts;
  for (const std::string_view text : fixture_script_texts()) {
    auto script = parse_gameplay_script(text);
    // The committed scripts are tested to parse; a broken one plays nothing.
    scripts.push_back(script ? std::move(*script) : GameplayScript{});
  }
  return scripts;
}

// An unknown team returns before turns_ is touched, so asking for it leaves no state behind.
std::vector<replay::RecordedInput> ScriptedTurns::due(std::uint8_t team, std::int64_t stamp,
                                                      std::uint64_t tick, std::size_t limit) {
  std::vector<replay::RecordedInput> inputs;
  if (team == 0 || team > scripts_.size()) return inputs;
  const GameplayScript& script = scripts_[team - 1];
  TeamTurn& turn = turns_[team];
  // A new entry has turn 0, which marks the team as unseen; without that test a first turn with
  // stamp 0 would not be counted.
  if (turn.turn == 0 || turn.stamp != stamp) {
    turn.stamp = stamp;
    ++turn.turn;
    // Offsets count from the tick of this first call, not from the turn's real start. The loop
    // below then drops steps left over from earlier turns, which would otherwise block the index
    // for good.
    turn.started = tick;
    while (turn.next < script.steps.size() && script.steps[turn.next].turn < turn.turn) ++turn.next;
  }
  while (inputs.size() < limit && turn.next < script.steps.size()) {
    const ScriptStep& step = script.steps[turn.next];
    // A step for a later turn stops the loop too. The check against `started` keeps the unsigned
    // subtraction from wrapping. For team two's first turn, first seen at tick 500, the step at
    // offset 20 is due from tick 520 and the one at 60 from 560.
    if (step.turn != turn.turn || tick < turn.started || tick - turn.started < step.offset) break;
    inputs.push_back(step.input);
    // Moving on only after a step is handed out makes each one come once: with two due and a limit
    // of 1, the second comes with the next call in that turn.
    ++turn.next;
  }
  return inputs;
}

}  // namespace zk::session_testkit
