// The crash path: what a fatal error leaves behind. A failed internal check, an uncaught exception
// and a fatal signal all reach one handler, which writes the report to "crash-last.log" in the user
// data folder and to standard error, and asks a fresh copy of the program to show the one error
// dialog of the process.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::shell {

inline constexpr std::string_view kCrashLogName = "crash-last.log";
inline constexpr std::size_t kMaxCrashLogBytes = 8192;
inline constexpr std::size_t kMaxDialogMessageBytes = 1024;
// Present with any value, empty included: no error dialog is shown.
inline constexpr std::string_view kNoErrorDialogVariable = "PELMORA_NO_ERROR_DIALOG";
// The private first argument that makes the program show only an error dialog and exit.
inline constexpr std::string_view kErrorDialogArgument = "--zk-error-dialog";
inline constexpr std::string_view kPanicHeading = "Pelmora encountered an unexpected error and must close:";
inline constexpr std::string_view kPanicTitle = "Pelmora Error";
inline constexpr std::string_view kStartupHeading = "Pelmora could not start:";
inline constexpr std::string_view kStartupTitle = "Pelmora Startup Error";
inline constexpr std::string_view kUnknownPayload = "unknown panic payload";

// Where the user's records live. The settings folder library provides the program's one; the crash
// path only needs its answer.
class UserDataFolder {
 public:
  virtual ~UserDataFolder() = default;
  // None when the folder cannot be determined.
  [[nodiscard]] virtual std::optional<std::filesystem::path> user_data_folder() const = 0;
};

// The user's own data folder of this system ($XDG_CONFIG_HOME/pelmora, else ~/.config/pelmora, or the
// legacy folder beside it), as the settings records find it; none when the environment names no
// absolute folder.
class LocatedUserDataFolder final : public UserDataFolder {
 public:
  [[nodiscard]] std::optional<std::filesystem::path> user_data_folder() const override;
};

// The longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 character.
[[nodiscard]] std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept;

// The folder joined with "crash-last.log"; none without a folder.
[[nodiscard]] std::optional<std::filesystem::path> crash_log_path(const UserDataFolder& folder);

// Replaces the log at `path` with the report, cut to 8,192 bytes between characters. Creates the
// missing parent folders; a link, a folder or anything but a plain file in the log's place is left
// alone. Returns the path when the whole (cut) report was written, none on any failure.
[[nodiscard]] std::optional<std::filesystem::path> write_crash_log(
    const std::optional<std::filesystem::path>& path, std::string_view report);

// The dialog's text: the heading, the message cut to 1,024 bytes, the log's place when there is one,
// and the pointer to the recovery guide.
[[nodiscard]] std::string build_error_dialog_text(std::string_view heading, std::string_view message,
                                                  const std::optional<std::filesystem::path>& log_path);

// The three lines of a panic report: the version, "Location: ..." and "Message: ...".
[[nodiscard]] std::string panic_report(std::string_view message, std::string_view location);

// Whether the environment asks for no dialog, read now.
[[nodiscard]] bool error_dialog_suppressed();

// Sets the process's error-dialog-shown flag; true only for the first caller of the process.
[[nodiscard]] bool claim_error_dialog() noexcept;

// What the crash handler needs, fixed at installation so that a signal never computes a path.
struct CrashSetup {
  std::optional<std::filesystem::path> log_path;
  // The program to start for the dialog, normally the running executable; none shows no dialog.
  std::optional<std::filesystem::path> dialog_program;
  bool dialog_suppressed = false;
};

// The running executable, as the kernel names it.
[[nodiscard]] std::optional<std::filesystem::path> own_executable();

// Installs the handler for failed checks, std::terminate and the fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT). Call once on the main thread before any other thread starts; a later
// call replaces the setup.
void install_crash_handler(const CrashSetup& setup);

// The panic hook: the handler's body, which a failed check, an uncaught exception and a fatal signal
// run with the panic's message and location. Writes the log and standard error, starts the dialog
// program and waits for it. Only the first fatal error of the process gets here; later ones return
// at once. Uses async-signal-safe calls only.
void panic_hook(std::string_view message, std::string_view location) noexcept;

// A dialog asked for with the private argument: the title and text to show.
struct ErrorDialogRequest {
  std::string title;
  std::string text;
};

// Reads the arguments after the program name when the first one is the private dialog argument:
// title, heading, message and, optionally, the log path. None for an ordinary command line or a
// malformed request.
[[nodiscard]] std::optional<ErrorDialogRequest> parse_error_dialog_request(
    std::span<const std::string_view> args);

// The start-up failure: writes the two-line report to the log and the lines to `err`, and returns
// the dialog to show (none when the environment asks for none or a dialog was already shown).
[[nodiscard]] std::optional<ErrorDialogRequest> report_startup_failure(
    std::string_view error, const std::optional<std::filesystem::path>& log_path, std::FILE* err);

}  // namespace zk::shell
