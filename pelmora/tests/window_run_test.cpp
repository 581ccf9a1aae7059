// The program itself under the tests' Xvfb: `pelmora --asset-root DIR` shows its window on the
// folder and keeps running until the window is asked to close, and then ends with exit status 0.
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gl_fixture.h"

// Xlib last: its macros name common words.
#include <X11/Xlib.h>

extern char** environ;

namespace zk::pelmora_window_run_test {
namespace {

// Whether a top-level window titled "Pelmora" is shown on the display (the tests' own window of
// that title stays hidden).
bool program_window_shown() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool shown = false;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && !shown; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) != 0 &&
          name != nullptr) {
        shown = std::string(name) == "Pelmora";
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return shown;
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
  // allocations that a sanitizer build would add at exit.
  std::vector<std::string> env_strings;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("ASAN_OPTIONS=")) {
      asan = entry + ":";
    } else {
      env_strings.push_back(entry);
    }
  }
  env_strings.push_back(asan + "detect_leaks=0");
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

}  // namespace
}  // namespace zk::pelmora_window_run_test
