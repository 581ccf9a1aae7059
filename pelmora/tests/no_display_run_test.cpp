// The program started where there is no display: `pelmora --asset-root DIR` with neither DISPLAY nor
// WAYLAND_DISPLAY (nor a video driver asked for) must not wait for a window nobody can see. It ends at
// once with exit status 1 and the one sentence that says a display is needed, on its error stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zk/render/native_app.h"

extern char** environ;

namespace zk::pelmora_no_display_test {
namespace {

// The program's end has to come well within this.
constexpr std::chrono::milliseconds kEndLimit{2000};

// Whether an environment entry names the display or asks for a video driver.
bool names_a_display(std::string_view entry) {
  return entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
         entry.starts_with("SDL_VIDEODRIVER=");
}

TEST(ProgramWithoutDisplay, EndsAtOnceWithStatusOneAndTheSentence) {
  const auto folder = std::filesystem::temp_directory_path() / ("zk-no-display-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string binary = PELMORA_BINARY;
  const std::string root = folder.string();
  std::vector<char*> argv{const_cast<char*>(binary.c_str()), const_cast<char*>("--asset-root"),
                          const_cast<char*>(root.c_str()), nullptr};
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!names_a_display(*e)) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  ASSERT_EQ(spawned, 0);

  // Read the error stream until the program closes it or the limit passes.
  const auto start = std::chrono::steady_clock::now();
  std::string err;
  for (;;) {
    const auto left = kEndLimit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start);
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    err.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  std::optional<int> status;
  while (!status && std::chrono::steady_clock::now() - start < kEndLimit) {
    int s = 0;
    if (waitpid(child, &s, WNOHANG) == child) {
      status = s;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!status) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  std::filesystem::remove_all(folder);

  ASSERT_TRUE(status.has_value()) << "the program was still running after 2 s";
  ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(err, std::string(render::kNoDisplayText) + "\n");
}

}  // namespace
}  // namespace zk::pelmora_no_display_test
