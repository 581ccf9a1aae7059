// The script files of scripted network play: the text form read and written back, its refusals, and
// one machine's submission of the steps on its own team's turns.
#include <gtest/gtest.h>

#include <string>

#include "zk/session_testkit/gameplay_script.h"

namespace zk::session_testkit {
namespace {

TEST(GameplayScript, AScriptFileIsReadAndWrittenBack) {
  auto script = parse_gameplay_script("# a comment\n\n1 20 0 0\n1 80 1 0  # stop\n2 5 4 0 1 2 10 20\r\n");
  ASSERT_TRUE(script.has_value()) << script.error();
  ASSERT_EQ(script->steps.size(), 3u);
  EXPECT_EQ(script->steps[1], (ScriptStep{1, 80, replay::RecordedInput{1, 0, {}}}));
  EXPECT_EQ(script->steps[2], (ScriptStep{2, 5, replay::RecordedInput{4, 0, {1, 2, 10, 20}}}));
  EXPECT_EQ(format_gameplay_script(*script), "1 20 0 0\n1 80 1 0\n2 5 4 0 1 2 10 20\n");
  EXPECT_EQ(parse_gameplay_script(format_gameplay_script(*script)), script);
  EXPECT_EQ(parse_gameplay_script(""), GameplayScript{});
}

TEST(GameplayScript, BrokenLinesAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"1 20 0", "line 1: expected turn, offset, kind and value"},
      {"1 20 x 0", "line 1: expected turn, offset, kind and value"},
      {"1 -2 0 0", "line 1: expected turn, offset, kind and value"},
      {"\n0 20 0 0", "line 2: the turn is out of range"},
      {"10001 0 0 0", "line 1: the turn is out of range"},
      {"1 100001 0 0", "line 1: the offset is out of range"},
      {"1 0 256 0", "line 1: the kind or value is out of range"},
      {"1 0 4 0 1 2", "line 1: expected four words"},
      {"1 0 4 0 1 2 3 4 5", "line 1: unexpected text after the words"},
      {"1 20 0 0\n1 10 1 0", "line 2: the steps are out of order"},
      {"2 0 0 0\n1 10 1 0", "line 2: the steps are out of order"},
  };
  for (const Case& c : cases) {
    auto script = parse_gameplay_script(c.text);
    ASSERT_FALSE(script.has_value()) << c.text;
    EXPECT_EQ(script.error(), c.error) << c.text;
  }
  // A kind the recorded inputs do not have.
  auto unknown = parse_gameplay_script("1 0 23 0");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().starts_with("line 1: not a recorded input: ")) << unknown.error();
  EXPECT_EQ(parse_gameplay_script(std::string(kMaxScriptBytes + 1, '#')).error(), "The script is too long.");
  std::string many;
  for (std::size_t i = 0; i <= kMaxScriptSteps; ++i) many += "1 0 0 0\n";
  EXPECT_EQ(parse_gameplay_script(many).error(), "line 4097: too many steps");
}

TEST(GameplayScript, TheFixtureScriptsAreRead) {
  ASSERT_EQ(fixture_script_texts().size(), 3u);
  for (const std::string_view text : fixture_script_texts()) {
    auto script = parse_gameplay_script(text);
    ASSERT_TRUE(script.has_value()) << script.error();
    EXPECT_FALSE(script->steps.empty());
  }
  EXPECT_EQ(fixture_gameplay_scripts().size(), 3u);
}

TEST(ScriptedTurns, StepsComeDueOnTheirTeamsOwnTurnsOnce) {
  auto one = parse_gameplay_script("1 0 0 0\n1 10 1 0\n1 10 0 2\n2 5 14 0\n3 0 15 0");
  ASSERT_TRUE(one.has_value());
  ScriptedTurns turns({GameplayScript{}, *one});
  using Inputs = std::vector<replay::RecordedInput>;
  const replay::RecordedInput walk{0, 0, {}}, stop{1, 0, {}}, jump{0, 2, {}}, give_up{15, 0, {}};
  // Team 1 has no script.
  EXPECT_EQ(turns.due(1, 7, 100, 8), Inputs{});
  // Team 2's first turn, first seen at tick 200.
  EXPECT_EQ(turns.due(2, 8, 200, 8), Inputs{walk});
  EXPECT_EQ(turns.due(2, 8, 205, 8), Inputs{});
  EXPECT_EQ(turns.due(2, 8, 212, 1), Inputs{stop});  // at most one now, the other stays due
  EXPECT_EQ(turns.due(2, 8, 213, 8), Inputs{jump});
  EXPECT_EQ(turns.due(2, 8, 214, 8), Inputs{});
  // The second turn ends before its skip comes due; the third turn starts with its own steps.
  EXPECT_EQ(turns.due(2, 10, 400, 8), Inputs{});
  EXPECT_EQ(turns.due(2, 12, 600, 8), Inputs{give_up});
  EXPECT_EQ(turns.due(2, 12, 700, 8), Inputs{});
  // Teams outside the scripts submit nothing.
  EXPECT_EQ(turns.due(0, 1, 1, 8), Inputs{});
  EXPECT_EQ(turns.due(3, 1, 1, 8), Inputs{});
}

}  // namespace
}  // namespace zk::session_testkit
