/*
 * Tests crash reporting at two levels. Direct calls check how text is cut, how the log file is
 * written and how a dialog request is built and parsed. The death tests install the handler in a
 * child process, let it die, and then read from the parent what the child left in a temporary
 * folder: the log, and the arguments recorded by a script that stands in for the dialog program.
 * The environment variable that suppresses the dialog is shared by the whole process, so tests
 * change it only through a scoped object that puts it back.
 */
#include "zk/shell/crash_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zk/base/crash.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

// The user data folder as a test chooses it.
class FixedUserDataFolder final : public UserDataFolder {
 public:
  // Passing nullopt stands for a system on which no user data folder can be found.
  explicit FixedUserDataFolder(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}
  [[nodiscard]] std::optional<std::filesystem::path> user_data_folder() const override { return folder_; }

 private:
  std::optional<std::filesystem::path> folder_;
};

// A file that can't be opened reads as an empty string, so a missing log shows up as a failed
// comparison and not as an exception. Binary mode keeps the bytes exact for the size checks.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// 3,000 bytes of three-byte characters.
std::string euro_payload() {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "\u20AC";
  return text;
}

// Sets or clears an environment variable for one test.
class ScopedVariable {
 public:
  // A null value clears the variable, while an empty string sets it to empty. The two differ here,
  // because the code under test looks at presence and not at content.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied before the change, since setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was absent before is removed again; restoring it as empty would leave the
  // dialog suppressed for later tests.
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own lifetime.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  // Empty when the variable was not set, which is distinct from holding an empty string.
  std::optional<std::string> old_;
};

// The limit counts bytes, and a character stays only if its last byte fits. Two two-byte
// characters with a limit of 3 therefore keep 2 bytes, not 3.
TEST(CrashReport, CutKeepsWholeCharacters) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string_view kept;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ab\u20AC", 3, "ab"},  // the euro sign's three bytes would end at byte 5
      {"ab\u20AC", 5, "ab\u20AC"},
      {"\u00E9\u00E9", 3, "\u00E9"},  // two bytes each
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cut_at_character(c.text, c.limit), c.kept) << c.text << " " << c.limit;
}

TEST(CrashReport, DialogShowsTheFirstKilobyteOfALongMessage) {
  const std::string message = euro_payload();
  const std::string text =
      build_error_dialog_text(kPanicHeading, message, std::filesystem::path("/u/crash-last.log"));
  // 341 euro signs are 1,023 bytes; the 342nd would pass 1,024.
  EXPECT_EQ(text, std::string(kPanicHeading) + "\n\n" + message.substr(0, 1023) +
                      "\n\nDetails were written to:\n/u/crash-last.log"
                      "\n\nSee RECOVERY_GUIDE.md for troubleshooting and recovery steps.");
  // Without a log path the whole "Details were written to:" paragraph goes, not just the path.
  EXPECT_EQ(build_error_dialog_text("Heading:", "short", std::nullopt),
            "Heading:\n\nshort\n\nSee RECOVERY_GUIDE.md for troubleshooting and recovery steps.");
}

TEST(CrashReport, LogHoldsTheWholeReportOfALongMessage) {
  testkit::GameFolder folder;
  // The test creates neither "nested" nor "pelmora", so writing the log has to create the missing
  // parents.
  const FixedUserDataFolder user(std::filesystem::path(folder.root()) / "nested" / "pelmora");
  const auto path = crash_log_path(user);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "crash-last.log");
  const std::string report = panic_report(euro_payload(), "src/a.cpp:3:7");
  EXPECT_TRUE(report.starts_with("Pelmora 0.2.3 panic\nLocation: src/a.cpp:3:7\nMessage: \u20AC"));
  // The return value is the path written, or nothing on failure. The message's 3,000 bytes and the
  // short header fit within the log limit, so the file equals the report.
  EXPECT_EQ(write_crash_log(path, report), path);
  EXPECT_EQ(read_file(*path), report);
  // Each write replaces the whole file.
  EXPECT_EQ(write_crash_log(path, "short\n"), path);
  EXPECT_EQ(read_file(*path), "short\n");
  // A missing user folder gives no log path, and a missing log path in turn writes nothing, so
  // callers can pass the result straight on.
  EXPECT_FALSE(crash_log_path(FixedUserDataFolder(std::nullopt)));
  EXPECT_FALSE(write_crash_log(std::nullopt, report));
}

TEST(CrashReport, LogIsCutBetweenCharactersAtItsLimit) {
  testkit::GameFolder folder;
  const std::filesystem::path path = std::filesystem::path(folder.root()) / "crash-last.log";
  // 8,191 ASCII bytes and then a two-byte character, which would end at byte 8,193.
  const std::string report = std::string(8191, 'x') + "\u00E9tail";
  ASSERT_TRUE(write_crash_log(path, report));
  // The cut ends the text: "tail" is dropped with the character that did not fit, although one of
  // its bytes would have had room.
  EXPECT_EQ(read_file(path), std::string(8191, 'x'));
}

TEST(CrashReport, NothingButAPlainFileIsWritten) {
  testkit::GameFolder folder;
  // The second entry is a folder that bears the log's own name, so the log's place is already
  // taken by something that is not a file.
  folder.add_file("elsewhere.txt", "keep me").add_folder("as-folder/crash-last.log");
  const std::filesystem::path root(folder.root());
  // A link in the log's place is not followed, and its target keeps its bytes.
  folder.add_link("as-link/crash-last.log", folder.path("elsewhere.txt"));
  EXPECT_FALSE(write_crash_log(root / "as-link" / "crash-last.log", "report\n"));
  EXPECT_EQ(read_file(root / "elsewhere.txt"), "keep me");
  EXPECT_FALSE(write_crash_log(root / "as-folder" / "crash-last.log", "report\n"));
  // A second name for another file would let the log overwrite that file.
  std::filesystem::create_directories(root / "as-hard-link");
  // A hard link looks like a regular file by type, so a check of the file type alone would let
  // this write through.
  std::filesystem::create_hard_link(root / "elsewhere.txt", root / "as-hard-link" / "crash-last.log");
  EXPECT_FALSE(write_crash_log(root / "as-hard-link" / "crash-last.log", "report\n"));
  EXPECT_EQ(read_file(root / "elsewhere.txt"), "keep me");
  // A plain file in a parent's place stops the folder creation.
  EXPECT_FALSE(write_crash_log(root / "elsewhere.txt" / "crash-last.log", "report\n"));
}

TEST(CrashReport, TheVariableSuppressesTheDialogWhateverItsValue) {
  {
    // Each block ends the object's life, so the next case starts from the restored environment.
    const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", "");
    EXPECT_TRUE(error_dialog_suppressed());
  }
  {
    const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", "0");
    EXPECT_TRUE(error_dialog_suppressed());
  }
  // Clears the variable explicitly, so the result doesn't depend on the environment the tests are
  // run from.
  const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", nullptr);
  EXPECT_FALSE(error_dialog_suppressed());
}

TEST(CrashReport, DialogRequestIsReadFromThePrivateArguments) {
  // The order is fixed: marker, title, heading, message and then an optional log path, which makes
  // four or five arguments.
  const std::vector<std::string_view> with_log{kErrorDialogArgument, kPanicTitle, kPanicHeading, "boom",
                                               "/u/crash-last.log"};
  const auto request = parse_error_dialog_request(with_log);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->title, "Pelmora Error");
  EXPECT_EQ(request->text,
            build_error_dialog_text(kPanicHeading, "boom", std::filesystem::path("/u/crash-last.log")));
  const std::vector<std::string_view> without_log{kErrorDialogArgument, kPanicTitle, kPanicHeading, "boom"};
  EXPECT_EQ(parse_error_dialog_request(without_log)->text,
            build_error_dialog_text(kPanicHeading, "boom", std::nullopt));
  // Four arguments, as many as a valid request without a log, so only the missing marker can turn
  // it down.
  const std::vector<std::string_view> ordinary{"--asset-root", "a", "b", "c"};
  EXPECT_FALSE(parse_error_dialog_request(ordinary));
  // The marker alone is not enough: a request without heading and message is refused.
  const std::vector<std::string_view> short_request{kErrorDialogArgument, kPanicTitle};
  EXPECT_FALSE(parse_error_dialog_request(short_request));
}

// Reads from the start, because the writer left the position at the end. It also closes the file,
// so call it once and don't use the handle afterwards.
std::string drain(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
  std::fclose(file);
  return text;
}

TEST(CrashReport, StartupFailureWritesTheLogAndTheLines) {
  testkit::GameFolder folder;
  const std::filesystem::path path = std::filesystem::path(folder.root()) / "crash-last.log";
  // Suppresses the dialog, so the call below returns no request, while the log and the stderr
  // lines are still written.
  const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", "");
  std::FILE* err = std::tmpfile();
  EXPECT_FALSE(report_startup_failure("no display", path, err));
  EXPECT_EQ(drain(err),
            "Could not open the desktop window: no display\nCrash log written to: " + path.string() + "\n");
  EXPECT_EQ(read_file(path), "Pelmora 0.2.3 startup error\nError: no display\n");
}

TEST(CrashReportDeathTest, StartupFailureShowsOneDialogPerProcess) {
  // Runs in a child because the one dialog is counted per process, and using it up here would
  // affect other tests. The child reports through its exit code: 0 if the first call gave the
  // expected request and the second gave none, otherwise 3.
  EXPECT_EXIT(
      {
        const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", nullptr);
        std::FILE* err = std::tmpfile();
        const auto first = report_startup_failure("no display", std::nullopt, err);
        const auto second = report_startup_failure("no display", std::nullopt, err);
        const bool ok = first && first->title == "Pelmora Startup Error" &&
                        first->text == build_error_dialog_text(kStartupHeading, "no display", std::nullopt) &&
                        !second;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// An exception that nothing catches, thrown where a worker thread would throw it.
void throw_on_another_thread(const std::string& message) {
  // An exception that leaves a thread's function calls std::terminate. On the child's main thread
  // the death-test macro would catch it first. Capturing by reference is fine, as join keeps the
  // message alive.
  std::thread([&message] { throw std::runtime_error(message); }).join();
}

// A crash injected in a child process, with a script standing in for the dialog program that
// records the arguments it was started with.
class InjectedCrash : public ::testing::Test {
 protected:
  // The script writes one argument per line to a file beside itself, which it finds through $0, so
  // it works from any current folder. It needs the execute permission to be started as a program.
  InjectedCrash() {
    folder_.add_file("dialog.sh",
                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/dialog-args.txt\"\n");
    std::filesystem::permissions(dialog_program(), std::filesystem::perms::owner_all);
  }
  [[nodiscard]] std::filesystem::path root() const { return folder_.root(); }
  // The "user" folder is not created by the fixture; the log writer has to make it.
  [[nodiscard]] std::filesystem::path log() const { return root() / "user" / "crash-last.log"; }
  [[nodiscard]] std::filesystem::path dialog_program() const { return root() / "dialog.sh"; }
  [[nodiscard]] std::filesystem::path dialog_args() const { return root() / "dialog-args.txt"; }
  [[nodiscard]] CrashSetup setup(bool suppressed) const {
    return {.log_path = log(), .dialog_program = dialog_program(), .dialog_suppressed = suppressed};
  }

 private:
  // Created before the child starts, so that the child writes to the same folder the parent reads
  // afterwards.
  testkit::GameFolder folder_;
};

TEST_F(InjectedCrash, FailedCheckWritesTheLogAndStartsTheDialog) {
  // Returns once the child has ended, so the files read below are its final output. The child must
  // still die of SIGABRT after the report is made, and its stderr must name the log.
  EXPECT_EXIT(
      {
        install_crash_handler(setup(false));
        ZK_CHECK(false, "the invariant broke");
      },
      ::testing::KilledBySignal(SIGABRT), "Crash log written to: ");
  const std::string report = read_file(log());
  EXPECT_TRUE(report.starts_with("Pelmora 0.2.3 panic\nLocation: ")) << report;
  // A failed check records where it stands, so the location names this source file. Signals and
  // uncaught exceptions report "unknown" instead.
  EXPECT_TRUE(report.find("crash_report_test.cpp:") != std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\nMessage: the invariant broke\n")) << report;
  EXPECT_EQ(read_file(dialog_args()), std::string(kErrorDialogArgument) + "\nPelmora Error\n" +
                                          std::string(kPanicHeading) + "\nthe invariant broke\n" +
                                          log().string() + "\n");
}

TEST_F(InjectedCrash, SignalWithTheVariableSetWritesTheLogAndNoDialog) {
  EXPECT_EXIT(
      {
        install_crash_handler(setup(error_dialog_suppressed()));
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "Fatal signal SIGSEGV");
  const std::string report = read_file(log());
  EXPECT_LE(report.size(), kMaxCrashLogBytes);
  EXPECT_EQ(report,
            "Pelmora 0.2.3 panic\nLocation: unknown\nMessage: Fatal signal SIGSEGV: invalid memory access\n");
  EXPECT_TRUE(std::filesystem::exists(dialog_args()))
      << "the variable is unset here, so the dialog was started";
  // Removes the first run's record, so that its absence at the end shows that the second child
  // started no dialog.
  std::filesystem::remove(dialog_args());

  // Set in the parent; the child started below inherits it.
  const ScopedVariable variable("PELMORA_NO_ERROR_DIALOG", "");
  EXPECT_EXIT(
      {
        install_crash_handler(setup(error_dialog_suppressed()));
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(std::filesystem::exists(log()));
  EXPECT_FALSE(std::filesystem::exists(dialog_args()));
}

TEST_F(InjectedCrash, LongPayloadLeavesAWholeReportAndAFirstKilobyteDialog) {
  const std::string payload = euro_payload();
  EXPECT_EXIT(
      {
        install_crash_handler(setup(false));
        throw_on_another_thread(payload);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  // The log keeps the full 3,000-byte message, while the dialog gets a shortened one.
  EXPECT_EQ(read_file(log()), panic_report(payload, "unknown"));
  // The message is already cut when it is passed as an argument: 341 characters of three bytes
  // make 1,023.
  EXPECT_EQ(read_file(dialog_args()), std::string(kErrorDialogArgument) + "\nPelmora Error\n" +
                                          std::string(kPanicHeading) + "\n" + payload.substr(0, 1023) + "\n" +
                                          log().string() + "\n");
}

TEST_F(InjectedCrash, OversizedReportIsCutToTheLogLimit) {
  // One-byte characters let the cut land exactly on the limit, so the size below can be compared
  // for equality.
  const std::string payload(20000, 'y');
  EXPECT_EXIT(
      {
        install_crash_handler(setup(true));
        throw_on_another_thread(payload);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const std::string report = read_file(log());
  EXPECT_EQ(report.size(), kMaxCrashLogBytes);
  EXPECT_TRUE(report.starts_with("Pelmora 0.2.3 panic\nLocation: unknown\nMessage: yyy"));
}

TEST_F(InjectedCrash, UnusableLogPlaceStillEndsTheSameWay) {
  // A folder in the log's place makes the write fail. The child must still print the message,
  // start the dialog and die of SIGABRT.
  std::filesystem::create_directories(log());
  EXPECT_EXIT(
      {
        install_crash_handler(setup(false));
        ZK_CHECK(false, "broke");
      },
      ::testing::KilledBySignal(SIGABRT), "Message: broke");
  // No "Details were written to:" paragraph: the dialog was started without a log path.
  EXPECT_EQ(read_file(dialog_args()), std::string(kErrorDialogArgument) + "\nPelmora Error\n" +
                                          std::string(kPanicHeading) + "\nbroke\n");
}

}  // namespace
}  // namespace zk::shell
