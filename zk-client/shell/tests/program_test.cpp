/*
 * Calls run_program directly with chosen arguments and checks its exit status, its output and
 * error text, and what it asks of the window. The helper run gives it two temporary streams and a
 * ProgramWindow made of lambdas, so no real window opens in these tests. One lambda records each
 * window request and reports success or a given failure; the other supplies the stored window. One
 * test skips that helper and calls read_stored_window_record on a real record in a temporary
 * folder. Tests that change environment variables put the earlier values back at their end,
 * because those values belong to the whole process.
 */
#include "zk/shell/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "usage_lines.h"
#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell::program_test {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Takes over the stream: it is closed here, so each stream can be drained only once. The rewind is
// needed because writing left the position at the end, where a read would find nothing.
std::string drain(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// The window runs that a test's runner saw.
struct WindowRun {
  WindowDescription description;
  std::optional<std::string> asset_root;
};

// A run whose window opens (and is closed) at once, or fails with `failure`.
Outcome run(std::vector<std::string_view> args, std::vector<WindowRun>* runs = nullptr,
            std::optional<std::string> failure = std::nullopt,
            std::optional<StoredWindow> stored = std::nullopt) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Both lambdas capture by reference, so this object must not outlive the call to run;
  // run_program uses it while those locals are still alive.
  ProgramWindow window{
      .run_window = [&](const WindowDescription& description,
                        std::optional<std::string> asset_root) -> std::expected<void, std::string> {
        // Recorded before the failure is returned, so a window that fails to open still counts as
        // a run.
        if (runs != nullptr) runs->push_back({description, std::move(asset_root)});
        if (failure) return std::unexpected(*failure);
        return {};
      },
      .read_stored_window = [&] { return stored; },
  };
  const int status = run_program(args, out, err, window);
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

TEST(Program, HelpVersionAndRefusalsOpenNoWindow) {
  std::vector<WindowRun> runs;
  // The version request wins over the unknown option after it: status 0, not the refusal's 1.
  EXPECT_EQ(run({"-V", "--bogus"}, &runs).status, 0);
  EXPECT_EQ(run({"--help"}, &runs).status, 0);
  EXPECT_EQ(run({"--asset-root", "a", "--asset-root", "b"}, &runs).status, 1);
  EXPECT_EQ(run({"--asset-root"}, &runs).status, 1);
  // The four calls share one vector, so a window opened by any of them would show here.
  EXPECT_TRUE(runs.empty());
}

TEST(Program, ARunOpensTheWindowWithOrWithoutAFolder) {
  testkit::GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "x");
  std::vector<WindowRun> runs;
  const auto with = run({"--asset-root", folder.root()}, &runs);
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, "");
  const auto without = run({}, &runs);
  EXPECT_EQ(without.status, 0) << without.err;
  // Stops the test here if a run is absent, since the indexing below would otherwise read past the
  // end.
  ASSERT_EQ(runs.size(), 2U);
  EXPECT_EQ(runs[0].asset_root, folder.root());
  EXPECT_EQ(runs[1].asset_root, std::nullopt);
  // No stored window: 1280 x 800, not maximized, at least 640 x 480, titled "Pelmora".
  const WindowDescription expected{};
  EXPECT_EQ(runs[1].description, expected);
  EXPECT_EQ(expected.title, "Pelmora");
  EXPECT_EQ(expected.inner_width, 1280.0F);
  EXPECT_EQ(expected.inner_height, 800.0F);
  EXPECT_EQ(expected.min_width, 640.0F);
  EXPECT_EQ(expected.min_height, 480.0F);
  EXPECT_FALSE(expected.maximized);
}

TEST(Program, TheStoredWindowGivesTheSizeAndTheMaximizedFlag) {
  std::vector<WindowRun> runs;
  // The third argument is the failure, so nullopt must fill it before the stored window can be
  // passed.
  const auto result =
      run({}, &runs, std::nullopt, StoredWindow{.width = 1600, .height = 900, .maximized = true});
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_EQ(runs[0].description.inner_width, 1600.0F);
  EXPECT_EQ(runs[0].description.inner_height, 900.0F);
  EXPECT_TRUE(runs[0].description.maximized);
  // The stored 1600 x 900 replaces the opening size only; the minimum width keeps its default.
  EXPECT_EQ(runs[0].description.min_width, 640.0F);
}

TEST(Program, TheStoredWindowIsReadFromTheUserFolder) {
  testkit::GameFolder config;
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because a later setenv may invalidate the pointer from getenv. The
  // optional keeps an unset variable apart from one set to an empty value.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", config.root().c_str(), 1);
  EXPECT_EQ(read_stored_window_record(), std::nullopt) << "no record yet";
  // The record goes into the pelmora folder below XDG_CONFIG_HOME, which is where the reader looks
  // for it.
  const auto storage =
      settings_file::open_record_storage(config.root() + "/pelmora", settings_file::kWindowRecord);
  ASSERT_TRUE(storage.has_value());
  const auto text = preferences::encode_window_record({.width = 1440, .height = 900, .maximized = true});
  ASSERT_TRUE(text.has_value());
  ASSERT_TRUE(settings_file::write_settings_atomically(*storage, *text));
  const std::optional<StoredWindow> stored = read_stored_window_record();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->width, 1440U);
  EXPECT_EQ(stored->height, 900U);
  EXPECT_TRUE(stored->maximized);
  // A refused record opens the default window.
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*storage, std::string_view("pelmora-window\nversion=1\n")));
  // The text ends after its version line and gives no size, so the reader yields nothing, not a
  // partly filled window.
  EXPECT_EQ(read_stored_window_record(), std::nullopt);
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(Program, AWindowThatCannotOpenEndsWithStatusOneAndSaysWhy) {
  // The failure's dialog would claim the process's one dialog; the variable keeps it unshown.
  const char* before = std::getenv("PELMORA_NO_ERROR_DIALOG");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("PELMORA_NO_ERROR_DIALOG", "", 1);
  // No run list is needed, as only the status and text matter. The environment is restored before
  // the checks.
  const auto result = run({}, nullptr, std::string("the display went away"));
  if (saved) {
    ::setenv("PELMORA_NO_ERROR_DIALOG", saved->c_str(), 1);
  } else {
    ::unsetenv("PELMORA_NO_ERROR_DIALOG");
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Only the beginning is compared, so more text may follow the first line.
  EXPECT_TRUE(result.err.starts_with("Could not open the desktop window: the display went away\n"))
      << result.err;
}

}  // namespace
}  // namespace zk::shell::program_test
