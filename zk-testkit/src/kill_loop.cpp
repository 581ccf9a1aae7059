// The saving child's fork, wait, kill and reap.
#include "zk/testkit/kill_loop.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace zk::testkit {

KillLoop::KillLoop(std::uint32_t seed, int longest_run_microseconds)
    : generator_(seed), run_time_(0, longest_run_microseconds) {}

std::expected<void, std::string> KillLoop::kill_saving_child(const std::function<void()>& save) {
  const pid_t child = ::fork();
  if (child < 0) return std::unexpected(std::string("fork failed"));
  if (child == 0) {
    // The child must not outlive a test that failed before its kill.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) save();
  }
  std::this_thread::sleep_for(std::chrono::microseconds(run_time_(generator_)));
  if (::kill(child, SIGKILL) != 0) return std::unexpected(std::string("kill failed"));
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return std::unexpected(std::string("waitpid failed"));
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    return std::unexpected(std::string("the child ended before its kill"));
  return {};
}

std::vector<std::uint8_t> stored_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folder_entry_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  return names;
}

}  // namespace zk::testkit
