#include "zk/shell/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "usage_lines.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string drain(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

Outcome run(std::vector<std::string_view> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = run_program(args, out, err);
  return {status, drain(out), drain(err)};
}

TEST(Program, VersionAndHelpGoToStandardOutput) {
  const auto version = run({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Pelmora 0.2.3\n");
  EXPECT_EQ(version.err, "");
  const auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, documented_usage_text());
  EXPECT_EQ(help.err, "");
}

TEST(Program, RefusalsGoToStandardErrorWithStatusOne) {
  const auto repeated = run({"--asset-root", "a", "--asset-root", "b"});
  EXPECT_EQ(repeated.status, 1);
  EXPECT_EQ(repeated.out, "");
  EXPECT_EQ(repeated.err, "Unknown or repeated option. Use --help for usage.\n");
  const auto last = run({"--asset-root"});
  EXPECT_EQ(last.status, 1);
  EXPECT_EQ(last.err, "--asset-root requires a Unicode folder path.\n");
}

TEST(Program, AssetRootIsIndexed) {
  testkit::GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "x").add_file("Data/readme.txt", "y").add_folder("User");
  const auto result = run({"--asset-root", folder.root()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Indexed 2 files and 3 folders.\n");
}

TEST(Program, UnusableAssetRootPrintsTheStoreSentence) {
  testkit::GameFolder folder;
  folder.add_file("plain.txt", "x");
  const auto result = run({"--asset-root", folder.path("plain.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Selected asset root ")) << result.err;
}

}  // namespace
}  // namespace zk::shell
