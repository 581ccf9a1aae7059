// The saving child's start, wait, kill and collection, through zk_platform's processes.
#include "zk/testkit/kill_loop.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "zk/platform/process.h"
#include "zk/platform/record_file.h"

namespace zk::testkit {
namespace {

// Repeats a save in a child process and kills it after a drawn wait, so that a test can look at
// what an interrupted save leaves. One route starts the test program again with this mark on its
// command line, which register_saving_child recognises in the new process; the other forks and
// saves in the copy. Both draw their wait from the same generator and finish in
// killed_by_the_kill. The last two functions read files and folders back for comparison.
constexpr std::string_view kSavingChildMark = "--zk-saving-child";
constexpr auto kStartBound = std::chrono::minutes(1);

// A child that ended by itself is an error too, since the kill then interrupted nothing.
std::expected<void, std::string> killed_by_the_kill(platform::ChildProcess& child) {
  const auto killed = child.kill_and_wait();
  if (!killed) return std::unexpected("kill failed: " + std::string(std::strerror(killed.error())));
  if (!*killed) return std::unexpected(std::string("the child ended before its kill"));
  return {};
}

}  // namespace

// Returns true in an ordinary run, or when the command line names another child, so the program
// carries on. In the matching child the save loop has no exit of its own. The name must be
// registered in the started program, or the parent waits out its bound and fails.
bool register_saving_child(std::string_view name, SavingChild save) {
  const std::vector<std::string> arguments = platform::process_arguments();
  // program, mark, name, the mark file, then the test's arguments
  if (arguments.size() < 4 || arguments[1] != kSavingChildMark || arguments[2] != name) return true;
  const std::vector<std::string> given(arguments.begin() + 4, arguments.end());
  // The parent tests only whether the mark exists, so it is written under another name and renamed
  // once the temporary stream has closed it.
  std::ofstream(arguments[3] + ".part", std::ios::binary) << "saving";
  std::error_code ignored;
  std::filesystem::rename(arguments[3] + ".part", arguments[3], ignored);
  for (;;) save(given);
}

KillLoop::KillLoop(std::uint32_t seed, int longest_run_microseconds)
    : generator_(seed), run_time_(0, longest_run_microseconds) {}

std::expected<void, std::string> KillLoop::kill_started_child(std::string_view name,
                                                              std::span<const std::string> arguments) {
  const auto program = platform::running_program_path();
  if (!program) return std::unexpected(std::string("the test binary was not found"));
  // The process id keeps test programs running side by side apart, and the counter keeps this
  // object's successive children apart.
  const std::filesystem::path mark = std::filesystem::path(platform::temporary_folder()) /
                                     ("zk-saving-child-" + std::to_string(platform::current_process_id()) +
                                      "-" + std::to_string(started_++));
  std::error_code ignored;
  // A mark left over under this name would end the wait below before the child had begun to save.
  std::filesystem::remove(mark, ignored);
  std::vector<std::string> all{std::string(kSavingChildMark), std::string(name), mark.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto child = platform::start_child_process(*program, all);
  if (!child) return std::unexpected("the child did not start: " + std::string(std::strerror(child.error())));
  // The child's own mark that it saves, so that the drawn wait is spent saving, not starting.
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!std::filesystem::exists(mark, ignored)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return std::unexpected(std::string("the child did not begin saving within a minute"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::filesystem::remove(mark, ignored);
  std::this_thread::sleep_for(std::chrono::microseconds(run_time_(generator_)));
  return killed_by_the_kill(*child);
}

std::expected<void, std::string> KillLoop::kill_saving_child(const std::function<void()>& save) {
  auto child = platform::fork_child([&save] {
    for (;;) save();
  });
  if (!child) return std::unexpected("the copy was not made: " + std::string(std::strerror(child.error())));
  std::this_thread::sleep_for(std::chrono::microseconds(run_time_(generator_)));
  return killed_by_the_kill(*child);
}

// An empty result can mean a missing file, an empty one or a failed read; callers can't tell these
// apart. Opening at the end lets tellg give the size.
std::vector<std::uint8_t> stored_bytes(const std::string& path) {
  // One read of the file's size: the kill tests compare a file after each of hundreds of kills, and
  // a byte-by-byte stream costs more than the save being checked.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
  return bytes;
}

// The directory iterator's order is unspecified, so sort before comparing lists. Subfolders are
// named but not entered, and a folder that can't be opened throws.
std::vector<std::string> folder_entry_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace zk::testkit
