/*
 * Checks the command-line parser through the action, message and folder it returns, and the usage
 * text against the documented list. Arguments go in without the program name, since an empty list
 * already means a plain run. The outcome table covers precedence, errors and the length limits,
 * while the usage test splits the text into lines before comparing it whole.
 */
#include "zk/shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "usage_lines.h"

namespace zk::shell {
namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<std::string_view> args) {
  return parse_command_line(args);
}

TEST(CommandLine, NoArgumentsRunsWithoutFolder) {
  const auto line = parse({});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_FALSE(line.asset_root);
}

TEST(CommandLine, Outcomes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::string_view message;
  };
  // The cases hold views into these strings, so they must be declared first and outlive the table.
  const std::string longest_ascii(4096, 'a');
  const std::string too_long(4097, 'a');
  std::string longest_multibyte;
  // 4,096 characters of three bytes make 12,288 bytes, so accepting this path shows that the limit
  // counts characters, not bytes.
  for (int i = 0; i < 4096; ++i) longest_multibyte += "\xE6\x97\xA5";
  const Case cases[] = {
      {{"-h"}, Action::Help, ""},
      {{"--help", "--bogus"}, Action::Help, ""},
      {{"-V", "--unknown"}, Action::Version, ""},
      {{"--version"}, Action::Version, ""},
      {{"-x"}, Action::Error, "Unknown or repeated option. Use --help for usage."},
      {{"--asset-root", "a", "--asset-root", "b"},
       Action::Error,
       "Unknown or repeated option. Use --help for usage."},
      {{"--asset-root"}, Action::Error, "--asset-root requires a Unicode folder path."},
      {{"--asset-root", "\xFF\xFE"}, Action::Error, "--asset-root requires a Unicode folder path."},
      {{"--asset-root", ""}, Action::Error, "The folder path must contain 1 through 4096 characters."},
      {{"--asset-root", too_long}, Action::Error, "The folder path must contain 1 through 4096 characters."},
      {{"--asset-root", longest_ascii}, Action::Run, ""},
      {{"--asset-root", longest_multibyte}, Action::Run, ""},
      {{"--asset-root", "\xEF\xBF\xBD"}, Action::Run, ""},  // a real U+FFFD is valid text
  };
  for (const auto& c : cases) {
    const auto line = parse(c.args);
    EXPECT_EQ(line.action, c.action) << c.args.size();
    EXPECT_EQ(line.message, c.message);
  }
}

TEST(CommandLine, AssetRootValueIsTakenVerbatim) {
  // The argument after --asset-root is its value even when it looks like an option, so this runs
  // instead of showing help.
  const auto line = parse({"--asset-root", "--help"});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_EQ(line.asset_root, "--help");
}

TEST(CommandLine, UsageIsTheDocumentedLines) {
  const std::string text = usage_text();
  // Line by line first, so that a difference names the line it is in.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Stopping here also keeps the loop finite: npos + 1 wraps to 0 and would restart the scan.
    ASSERT_NE(end, std::string::npos) << "the last line has no line break";
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  // Fatal on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(lines.size(), kDocumentedUsageLines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], kDocumentedUsageLines[i]) << "line " << i + 1;
  EXPECT_EQ(text, documented_usage_text());
}

}  // namespace
}  // namespace zk::shell
