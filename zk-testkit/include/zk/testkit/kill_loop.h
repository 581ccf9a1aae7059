// The rig of the tests that kill a saving child: a child process runs one save after another until
// it is killed at once (SIGKILL, or TerminateProcess on Windows) after a seeded random wait, and the
// test then checks what the killed save left on the disk.
//
// A child is this test binary started again as a registered saving child, which works on every
// system; a POSIX test may instead give the save as a function, run in a copy of the process.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::testkit {

// The save a started child runs over and over, given the arguments of the test that started it.
using SavingChild = void (*)(const std::vector<std::string>& arguments);

// Registers `save` under `name`; call it from a namespace-scope initialiser of the test file. When
// this process is that child, started by `KillLoop::kill_started_child`, the call never returns: the
// child marks that it runs and then saves until it is killed. Otherwise it returns true.
bool register_saving_child(std::string_view name, SavingChild save);

class KillLoop {
 public:
  // Each child runs for 0 to `longest_run_microseconds` of saving before its kill, drawn from `seed`.
  KillLoop(std::uint32_t seed, int longest_run_microseconds);
  // Starts this binary as the saving child `name` with `arguments`, waits (at most a minute) for its
  // mark that it saves, kills it after the next drawn wait and collects it; the failing step's
  // sentence otherwise.
  [[nodiscard]] std::expected<void, std::string> kill_started_child(std::string_view name,
                                                                    std::span<const std::string> arguments);
  // Runs `save` over and over in a copy of this process (POSIX systems only: Windows cannot copy a
  // process, and gives the failure), kills it after the next drawn wait and collects it.
  [[nodiscard]] std::expected<void, std::string> kill_saving_child(const std::function<void()>& save);

 private:
  std::mt19937 generator_;
  std::uniform_int_distribution<int> run_time_;
  int started_ = 0;
};

// The bytes of the file (empty when it cannot be read) and the names of a folder's entries.
[[nodiscard]] std::vector<std::uint8_t> stored_bytes(const std::string& path);
[[nodiscard]] std::vector<std::string> folder_entry_names(const std::string& folder);

}  // namespace zk::testkit
