// Starting programs: the Windows command line's quoting, and this test binary started as its own
// child, which writes back the arguments it was given, spills error output or leaves a mark.
#include "zk/platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "zk/platform/thread.h"

namespace zk::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kChildMark = "--zk-process-child";

// Started as the child (the mark first of its arguments), the binary does the child's part before
// any test runs and ends with the exit code it was given:
//   echo OUT CODE ARG...   writes each ARG, each ended by a NUL byte, to the file OUT
//   spill COUNT CODE       writes COUNT bytes "x" to its error output
//   mark PATH              writes "done" to PATH.part, then renames it PATH
//   spin PATH              leaves the mark PATH as above, then waits until it is killed
const bool kRanAsChild = [] {
  const std::vector<std::string> arguments = process_arguments();
  if (arguments.size() < 3 || arguments[1] != kChildMark) return false;
  const std::string& mode = arguments[2];
  if (mode == "echo" && arguments.size() >= 5) {
    std::ofstream out(arguments[3], std::ios::binary);
    for (std::size_t i = 5; i < arguments.size(); ++i) out << arguments[i] << '\0';
    out.close();
    std::_Exit(std::atoi(arguments[4].c_str()));
  }
  if (mode == "spill" && arguments.size() == 5) {
    std::cerr << std::string(std::strtoul(arguments[3].c_str(), nullptr, 10), 'x') << std::flush;
    std::_Exit(std::atoi(arguments[4].c_str()));
  }
  if ((mode == "mark" || mode == "spin") && arguments.size() == 4) {
    std::ofstream(arguments[3] + ".part", std::ios::binary) << "done";
    std::error_code ignored;
    fs::rename(arguments[3] + ".part", arguments[3], ignored);
    while (mode == "spin") std::this_thread::sleep_for(1s);
    std::_Exit(0);
  }
  std::_Exit(99);
}();

std::vector<std::string> child(std::initializer_list<std::string> arguments) {
  std::vector<std::string> all{std::string(kChildMark)};
  all.insert(all.end(), arguments);
  return all;
}

class Process : public ::testing::Test {
 protected:
  Process() {
    const auto self = running_program_path();
    EXPECT_TRUE(self.has_value()) << (self ? 0 : self.error());
    program_ = self.value_or(std::string());
    folder_ = fs::temp_directory_path() / ("zk-process-test-" + std::to_string(current_process_id()));
    fs::create_directories(folder_);
  }
  ~Process() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  [[nodiscard]] std::string path(std::string_view name) const { return (folder_ / name).string(); }

  std::string program_;
  fs::path folder_;
};

TEST(WindowsCommandLine, QuotesOnlyWhatTheSplitWouldOtherwiseChange) {
  struct Case {
    std::string argument;
    std::string written;
  };
  const std::vector<Case> cases{
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\folder\\", "C:\\folder\\"},
      {"C:\\my folder\\", "\"C:\\my folder\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"back\\slash", "back\\slash"},
      {"semi;colon & $HOME *", "\"semi;colon & $HOME *\""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> arguments{c.argument};
    EXPECT_EQ(windows_command_line("C:\\Program Files\\p.exe", arguments), "\"C:\\Program Files\\p.exe\" " + c.written)
        << c.argument;
  }
  EXPECT_EQ(windows_command_line("p", {}), "\"p\"");
}

TEST_F(Process, EveryArgumentArrivesWholeAndTheExitCodeIsReported) {
  const std::vector<std::string> payload{"plain", "", "two words", "say \"hi\"", "C:\\my folder\\",
                                         "a\\\\\"b", "semi;colon & $HOME * | more", "caf\xC3\xA9 \xE2\x82\xAC",
                                         "line\nbreak", "'single'"};
  std::vector<std::string> arguments = child({"echo", path("echo"), "3"});
  arguments.insert(arguments.end(), payload.begin(), payload.end());
  const auto outcome = run_process(program_, arguments, 1024);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->exit_code, 3);
  std::ifstream in(path("echo"), std::ios::binary);
  std::vector<std::string> received;
  for (std::string argument; std::getline(in, argument, '\0');) received.push_back(argument);
  EXPECT_EQ(received, payload);

  const auto ended = run_process(program_, child({"echo", path("none"), "0"}), 1024);
  ASSERT_TRUE(ended.has_value()) << ended.error();
  EXPECT_EQ(ended->exit_code, 0);
  EXPECT_EQ(ended->error_output, "");
}

TEST_F(Process, TheErrorOutputIsKeptUpToItsBoundAndTheRestIsDrained) {
  // More than a pipe holds, so the child would block if the rest were not read.
  const auto outcome = run_process(program_, child({"spill", "300000", "5"}), 1000);
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->exit_code, 5);
  EXPECT_EQ(outcome->error_output, std::string(1000, 'x'));
  const auto whole = run_process(program_, child({"spill", "10", "0"}), 1000);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_EQ(whole->error_output, std::string(10, 'x'));
}

TEST_F(Process, AProgramThatIsNotThereOrAnArgumentWithANulIsNotStarted) {
  const std::vector<std::string> none;
  EXPECT_EQ(run_process(path("missing-program"), none, 10).error(), ENOENT);
  EXPECT_EQ(start_process(path("missing-program"), none).error(), ENOENT);
  const std::vector<std::string> nul{std::string("a\0b", 3)};
  EXPECT_EQ(run_process(program_, nul, 10).error(), EINVAL);
  EXPECT_EQ(start_process(program_, nul).error(), EINVAL);
}

TEST_F(Process, AStartedProgramRunsOnWithoutBeingWaitedFor) {
  ASSERT_TRUE(start_process(program_, child({"mark", path("mark")})).has_value());
  // The child's own sign of completion: its mark, renamed into place once written.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(path("mark")) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(path("mark"))) << "the started program left no mark within a minute";
  std::ifstream in(path("mark"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "done");
  // The worker that collects its exit status ends with it.
  EXPECT_TRUE(wait_until_no_detached_thread_runs(60s));
}

TEST_F(Process, AChildIsEndedAtOnceByItsKill) {
  auto started = start_child_process(program_, child({"spin", path("spinning")}));
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(started->running());
  // Its own sign that it runs, then the kill.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(path("spinning")) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(fs::exists(path("spinning"))) << "the child did not start within a minute";
  const auto killed = started->kill_and_wait();
  ASSERT_TRUE(killed.has_value()) << killed.error();
  EXPECT_TRUE(*killed);
  EXPECT_FALSE(started->running());
  EXPECT_EQ(started->kill_and_wait().error(), ECHILD);
}

TEST(RunningProgram, ItsPathNamesThisTestBinary) {
  EXPECT_FALSE(kRanAsChild);
  const auto self = running_program_path();
  ASSERT_TRUE(self.has_value()) << self.error();
  EXPECT_TRUE(fs::path(*self).is_absolute()) << *self;
  EXPECT_TRUE(fs::is_regular_file(*self)) << *self;
  // The subsystem's test binary (zk-platform-tests, zk-platform-tests.exe), or the library's own
  // where each library's tests are linked apart (ZK_MERGED_TESTS off).
  const std::string name = fs::path(*self).filename().string();
  EXPECT_NE(name.find("platform"), std::string::npos) << *self;
  EXPECT_NE(name.find("tests"), std::string::npos) << *self;
  EXPECT_NE(current_process_id(), 0U);
}

}  // namespace
}  // namespace zk::platform
