// Handing a downloaded installer or system package to the system. A download is saved in a private
// folder of its own in the temporary folder (mode 0700 where files have modes), as a new file that
// no link can redirect, and its digest is checked again after it is written; the package tool is then
// run through the privilege prompt with the saved path as one argument, never through a shell.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/update/install_target.h"

namespace zk::update {

// "pelmora-{version}-windows-x86_64.msi" and "pelmora-{version}-linux-x86_64.{deb|rpm}".
[[nodiscard]] std::string windows_installer_asset(std::string_view version);
[[nodiscard]] std::string system_package_asset(std::string_view version, PackageFlavour flavour);
// "Pelmora-update-{version}-{pid}.{msi|deb|rpm}".
[[nodiscard]] std::string saved_update_name(std::string_view version, std::uint32_t process_id,
                                            std::string_view extension);
[[nodiscard]] std::string_view package_extension(PackageFlavour flavour) noexcept;

// Saves the bytes as `name` in a new private folder "Pelmora-update-XXXXXX" of `temporary`, checks
// the saved file's SHA-256 digest against `digest` (64 lower-case hexadecimal digits) and returns its
// path; the system's failure otherwise (the folder is then removed).
[[nodiscard]] std::expected<std::string, std::string> save_downloaded_file(const std::string& temporary,
                                                                           std::string_view name,
                                                                           base::Bytes bytes,
                                                                           std::string_view digest);
// Removes a saved file and its private folder.
void remove_saved_file(const std::string& path);

// A program and its arguments, each passed on as one argument.
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// "{SystemRoot or C:\Windows}\System32\msiexec.exe" "/i" path "/passive" "/norestart".
[[nodiscard]] CommandLine windows_installer_command(const std::string& installer,
                                                    std::optional<std::string_view> system_root);
// Starts the Windows installer (windows_installer_command's, with the SystemRoot variable) without
// waiting; "Could not start the Windows installer: {reason}". Other systems have no such installer.
[[nodiscard]] std::expected<void, base::TextError> start_windows_installer(const std::string& installer);
// The same with the system folder given.
[[nodiscard]] std::expected<void, base::TextError> start_windows_installer(
    const std::string& installer, std::optional<std::string_view> system_root);

// The folders a system tool is looked for in, in this order (never the search path).
inline constexpr std::string_view kSystemToolFolders[] = {"/usr/bin", "/usr/sbin", "/bin", "/sbin"};

// The first of `folders` joined with `name` that is a file.
[[nodiscard]] std::optional<std::string> find_system_tool(
    std::string_view name, std::span<const std::string_view> folders = kSystemToolFolders);

// pkexec with the first package tool of the flavour that is found, its arguments and the package.
[[nodiscard]] std::expected<CommandLine, base::TextError> package_install_command(
    PackageFlavour flavour, const std::string& package,
    std::span<const std::string_view> folders = kSystemToolFolders);

// Runs the package tool through pkexec and waits for it; success or the sentence of its outcome.
[[nodiscard]] std::expected<void, base::TextError> install_system_package(
    PackageFlavour flavour, const std::string& package,
    std::span<const std::string_view> folders = kSystemToolFolders);

// "The package manager could not install the update: {line}." from the tool's error output: its
// first line that is not blank, trimmed, at most 200 characters.
[[nodiscard]] std::string package_tool_failure(std::string_view error_output);

inline constexpr std::string_view kNoPackageTool = "No system package tool with pkexec was found.";
inline constexpr std::string_view kPromptCancelled =
    "The password prompt was cancelled, so nothing was installed.";
inline constexpr std::string_view kNotAuthorised =
    "The system did not allow the install: the password was refused or no password prompt could be shown.";

}  // namespace zk::update
