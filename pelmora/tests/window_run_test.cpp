// The program itself under the tests' Xvfb: `pelmora --asset-root DIR` shows its window on the
// folder and keeps running until the window is asked to close, and then ends with exit status 0;
// `pelmora` alone opens the same window and finds the game data in the usual place under its home
// folder.
// The close request is the one the window system gives a closing window's program (SDL turns the
// termination signal into the same quit request). Skipped with the reason when no display starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gl_fixture.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"

// Xlib last: its macros name common words.
#include <X11/Xlib.h>

extern char** environ;

namespace zk::pelmora_window_run_test {
namespace {

struct ShownWindow {
  int width = 0;
  int height = 0;
};

// A window listed by XQueryTree may be gone by the time it is asked about (the program makes and
// drops windows while it starts): its error is ignored and the window skipped, where Xlib's own
// handler would end the test process.
int skip_vanished_windows(Display*, XErrorEvent*) {
  return 0;
}

// The size of the shown top-level window titled "Pelmora", if there is one (the tests' own window of
// that title stays hidden).
std::optional<ShownWindow> program_window() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<ShownWindow> shown;
  const XErrorHandler previous = XSetErrorHandler(skip_vanished_windows);
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && !shown; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) != 0 &&
          name != nullptr && std::string(name) == "Pelmora") {
        shown = ShownWindow{attributes.width, attributes.height};
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return shown;
}

bool program_window_shown() {
  return program_window().has_value();
}

// Waits up to `limit` for the child to end; its wait status, or none while it runs.
std::optional<int> wait_for(pid_t child, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return status;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(ProgramWindow, OpensOnTheFolderAndEndsWithZeroWhenClosed) {
  std::string why;
  if (render::testing::shared_gl_window(why) == nullptr) GTEST_SKIP() << "no OpenGL 4.3 display: " << why;
  const auto folder = std::filesystem::temp_directory_path() / ("zk-window-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string binary = PELMORA_BINARY;
  const std::string root = folder.string();
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("--asset-root"),
                          const_cast<char*>(root.c_str()), nullptr};
  // The window's own exit status is checked here, not the leak report of the driver's kept
  // allocations that a sanitizer build would add at exit. The program remembers the folder it opened
  // in a user folder of its own, never the user's.
  std::vector<std::string> env_strings;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("ASAN_OPTIONS=")) {
      asan = entry + ":";
    } else if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=")) {
      env_strings.push_back(entry);
    }
  }
  env_strings.push_back(asan + "detect_leaks=0");
  std::filesystem::create_directories(folder / "home");
  env_strings.push_back("HOME=" + (folder / "home").string());
  env_strings.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  // The window opens and stays open: the program is still running with its window shown.
  std::optional<int> early;
  bool shown = false;
  for (int i = 0; i < 600 && !early && !shown; ++i) {
    shown = program_window_shown();
    if (!shown) early = wait_for(child, std::chrono::milliseconds(100));
  }
  if (!early) early = wait_for(child, std::chrono::milliseconds(500));
  if (early) {
    ADD_FAILURE() << "the program ended before its window was closed, status " << *early;
  } else if (!shown) {
    kill(child, SIGKILL);
    (void)wait_for(child, std::chrono::milliseconds(5000));
    ADD_FAILURE() << "the program's window did not open within a minute";
  } else {
    ASSERT_EQ(kill(child, SIGTERM), 0);
    const auto status = wait_for(child, std::chrono::milliseconds(20000));
    if (!status) {
      kill(child, SIGKILL);
      (void)wait_for(child, std::chrono::milliseconds(5000));
      ADD_FAILURE() << "the program did not end when its window was closed";
    } else {
      EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
      EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(ProgramWindow, WithoutAFolderItOpensAndFindsTheGameDataUnderItsHome) {
  std::string why;
  if (render::testing::shared_gl_window(why) == nullptr) GTEST_SKIP() << "no OpenGL 4.3 display: " << why;
  testkit::GameFolder home;
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  fixture.sprites.set("data\\spr\\wwalk.spr", testkit::write_flat_walk_spr());
  home.add_file("GOG Games/Tumbets 2/Data/Gfx/Gfx.dir", fixture.sprites.build());
  home.add_file("GOG Games/Tumbets 2/Data/land.dat", fixture.landscape);
  home.add_file("GOG Games/Tumbets 2/Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
  home.add_folder("config");
  const std::string binary = PELMORA_BINARY;
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), nullptr};
  std::vector<std::string> env_strings;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("ASAN_OPTIONS=")) {
      asan = entry + ":";
    } else if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=") &&
               !entry.starts_with("WINEPREFIX=") && !entry.starts_with("PELMORA_MENU_SCREEN=")) {
      env_strings.push_back(entry);
    }
  }
  env_strings.push_back(asan + "detect_leaks=0");
  env_strings.push_back("HOME=" + home.root());
  env_strings.push_back("XDG_CONFIG_HOME=" + home.path("config"));
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  std::optional<int> early;
  std::optional<ShownWindow> shown;
  for (int i = 0; i < 600 && !early && !shown; ++i) {
    shown = program_window();
    if (!shown) early = wait_for(child, std::chrono::milliseconds(100));
  }
  // The search finds the folder on its worker and remembers it once it is installed.
  const std::string record = home.path("config/pelmora/data-folder-v1.conf");
  for (int i = 0; i < 300 && shown && !early && !std::filesystem::exists(record); ++i) {
    early = wait_for(child, std::chrono::milliseconds(100));
  }
  if (early) {
    ADD_FAILURE() << "the program ended before its window was closed, status " << *early;
    return;
  }
  if (!shown) {
    kill(child, SIGKILL);
    (void)wait_for(child, std::chrono::milliseconds(5000));
    FAIL() << "the program's window did not open within a minute";
  }
  EXPECT_EQ(shown->width, 1280);
  EXPECT_EQ(shown->height, 800);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  const auto status = wait_for(child, std::chrono::milliseconds(20000));
  if (!status) {
    kill(child, SIGKILL);
    (void)wait_for(child, std::chrono::milliseconds(5000));
    FAIL() << "the program did not end when its window was closed";
  }
  EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  std::ifstream in(record, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "pelmora-data-folder\nversion=1\npath=" + home.path("GOG Games/Tumbets 2") + "\n");
}

}  // namespace
}  // namespace zk::pelmora_window_run_test
