// The rig of the tests that kill a saving child: a child process runs one save after another until
// it is killed with SIGKILL after a seeded random wait, and the test then checks what the killed save
// left on the disk.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zk::testkit {

class KillLoop {
 public:
  // Each child runs for 0 to `longest_run_microseconds` before its kill, drawn from `seed`.
  KillLoop(std::uint32_t seed, int longest_run_microseconds);
  // Forks a child that calls `save` over and over (it cannot outlive the test: it dies with its
  // parent), kills it with SIGKILL after the next drawn wait and reaps it; the failing step's
  // sentence otherwise.
  [[nodiscard]] std::expected<void, std::string> kill_saving_child(const std::function<void()>& save);

 private:
  std::mt19937 generator_;
  std::uniform_int_distribution<int> run_time_;
};

// The bytes of the file (empty when it cannot be read) and the names of a folder's entries.
[[nodiscard]] std::vector<std::uint8_t> stored_bytes(const std::string& path);
[[nodiscard]] std::vector<std::string> folder_entry_names(const std::string& folder);

}  // namespace zk::testkit
