// Scripted gameplay for network play in tests: for each team, the recorded inputs that the machine
// owning the team submits on that team's own turns, each a number of ticks into the turn. Every
// machine follows the same scripts, so a whole match is played the same way on every run, over the
// in-memory network or a real one, in one process or in several.
//
// The text form (a script file) holds one step a line, blank lines and '#' comments aside:
//   <turn> <offset> <kind> <value> [<word> <word> <word> <word>]
// `turn` counts the team's own turns from 1, `offset` the ticks since the turn was first seen, and
// the rest is the recorded input (its four words all given or none). Steps are in the order of turn,
// then offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/replay_file.h"

namespace zk::session_testkit {

inline constexpr std::size_t kMaxScriptBytes = 65'536;
inline constexpr std::size_t kMaxScriptSteps = 4'096;
inline constexpr std::uint32_t kMaxScriptTurn = 10'000;
inline constexpr std::uint64_t kMaxScriptOffset = 100'000;

struct ScriptStep {
  std::uint32_t turn = 1;    // the team's own turn, from 1
  std::uint64_t offset = 0;  // ticks into the turn
  replay::RecordedInput input;
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

struct GameplayScript {
  std::vector<ScriptStep> steps;  // by turn, then offset
  friend bool operator==(const GameplayScript&, const GameplayScript&) = default;
};

// The script of a script file; a refusal names the line.
[[nodiscard]] std::expected<GameplayScript, std::string> parse_gameplay_script(std::string_view text);
// The script file of a script; `parse_gameplay_script` gives the script back.
[[nodiscard]] std::string format_gameplay_script(const GameplayScript& script);

// The committed scripts of the fixture's three-team match, team 1 first: the teams walk, jump, aim
// and skip their turns, then teams 2 and 3 surrender in their fourth turns, which ends the match in
// about 2,200 ticks.
[[nodiscard]] const std::vector<std::string_view>& fixture_script_texts();
[[nodiscard]] std::vector<GameplayScript> fixture_gameplay_scripts();

// One machine's submission of the scripts: asked once a tick (or less often) with the actor that
// has the turn, it answers the steps whose time has come, each once. A turn is known by its team and
// turn identity; the first time a turn of a team is seen counts as that team's next own turn. Steps
// of a turn that ended before their time are never submitted.
class ScriptedTurns {
 public:
  ScriptedTurns() = default;
  // The scripts by team, team 1 first; a team without one submits nothing.
  explicit ScriptedTurns(std::vector<GameplayScript> scripts) : scripts_(std::move(scripts)) {}

  // The inputs due at `tick` in the turn `stamp` of team `team` (1..6), at most `limit` of them;
  // the others stay due.
  [[nodiscard]] std::vector<replay::RecordedInput> due(std::uint8_t team, std::int64_t stamp,
                                                       std::uint64_t tick, std::size_t limit);
  [[nodiscard]] bool empty() const noexcept { return scripts_.empty(); }

 private:
  struct TeamTurn {
    std::int64_t stamp = 0;
    std::uint32_t turn = 0;  // own turns seen
    std::uint64_t started = 0;
    std::size_t next = 0;  // the next step of the script
  };
  std::vector<GameplayScript> scripts_;
  std::map<std::uint8_t, TeamTurn> turns_;
};

}  // namespace zk::session_testkit
