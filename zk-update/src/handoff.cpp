// Saving a downloaded installer or package and handing it to the system. The package tool runs
// through pkexec and the Windows installer from the system folder, both started by zk_platform:
// every argument is passed on as it is, no shell ever sees them, and the tools are looked for only
// in the system's own folders.
#include "zk/update/handoff.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include "update_files.h"
#include "zk/base/ascii.h"
#include "zk/base/debug_text.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/platform/process.h"
#include "zk/platform/record_file.h"

namespace zk::update {
namespace {

// The error output kept of a package tool; the rest is read and dropped.
constexpr std::size_t kKeptErrorBytes = 65'536;
// Counted in decoded characters, not bytes: a line of 300 two-byte letters is cut after 400 bytes,
// never inside a letter.
constexpr std::size_t kFailureLineCharacters = 200;

// A row that needs fewer than three arguments leaves the last slots as empty views, which
// package_install_command skips; an empty string therefore cannot be passed as a real argument
// from here.
struct PackageTool {
  PackageFlavour flavour;
  std::string_view name;
  std::array<std::string_view, 3> arguments;
};
// Order is preference within a flavour: the first row whose tool is found is used, so dpkg runs
// only where apt-get is in none of the folders.
constexpr std::array<PackageTool, 5> kPackageTools = {{
    {PackageFlavour::Deb, "apt-get", {"install", "--yes", "--no-remove"}},
    {PackageFlavour::Deb, "dpkg", {"--install"}},
    {PackageFlavour::Rpm, "dnf", {"install", "--assumeyes"}},
    {PackageFlavour::Rpm, "zypper", {"--non-interactive", "install", "--allow-unsigned-rpm"}},
    {PackageFlavour::Rpm, "rpm", {"--upgrade"}},
}};

// Each step runs only if the one before it succeeded, and the first error is the one reported. A
// failure can leave a partly written file behind; save_downloaded_file removes it with its folder.
std::expected<void, std::string> write_new_file(const std::string& path, base::Bytes bytes) {
  auto file = platform::create_new_file_without_links(path);
  if (!file) return std::unexpected(system_reason(file.error()));
  // The mode is narrowed to the owner before the first byte is written, so the contents never lie
  // under wider permissions.
  auto written = platform::set_file_permissions(*file, 0600);
  if (written) written = platform::write_whole(*file, bytes);
  if (written) written = platform::flush_to_storage(*file);
  if (!written) return std::unexpected(system_reason(written.error()));
  return {};
}

// The SHA-256 digest of the file as it now lies on the disk.
std::expected<std::string, std::string> saved_digest(const std::string& path) {
  const auto file = platform::open_file_without_links(path);
  if (!file) return std::unexpected(system_reason(file.error()));
  base::Sha256 digest;
  std::array<std::uint8_t, 65'536> buffer{};
  while (true) {
    const auto got = platform::read_file(*file, buffer);
    if (!got) return std::unexpected(system_reason(got.error()));
    if (*got == 0) break;
    // Only the first *got bytes belong to this read. A file of 70,000 bytes may arrive as 65,536
    // and then 4,464, with the rest of the buffer still holding the first read.
    digest.update(std::span(buffer.data(), *got));
  }
  const base::Digest value = digest.finish();
  return base::lower_hex_digest(value);
}

}  // namespace

// Returned without the dot, which the callers' name patterns supply.
std::string_view package_extension(PackageFlavour flavour) noexcept {
  return flavour == PackageFlavour::Rpm ? "rpm" : "deb";
}

std::string windows_installer_asset(std::string_view version) {
  return "pelmora-" + std::string(version) + "-windows-x86_64.msi";
}

std::string system_package_asset(std::string_view version, PackageFlavour flavour) {
  return "pelmora-" + std::string(version) + "-linux-x86_64." + std::string(package_extension(flavour));
}

// Version 1.2.3, process 4711 and "deb" give Pelmora-update-1.2.3-4711.deb. The prefix and the
// endings must stay in step with is_saved_download_name in install.cpp, or leftover files of this
// name are no longer recognised.
std::string saved_update_name(std::string_view version, std::uint32_t process_id,
                              std::string_view extension) {
  return "Pelmora-update-" + std::string(version) + "-" + std::to_string(process_id) + "." +
         std::string(extension);
}

// Writes the bytes into a new private folder, then digests the file read back from disk, so a bad
// write is caught as well as a bad download. On failure the folder is removed again; on success
// the caller owns file and folder and gives them up through remove_saved_file.
std::expected<std::string, std::string> save_downloaded_file(const std::string& temporary,
                                                             std::string_view name, base::Bytes bytes,
                                                             std::string_view digest) {
  // Outside Windows a backslash is an ordinary character in a file name.
  const std::string_view separators = platform::windows_build() ? "/\\" : "/";
  // "." and ".." hold no separator, so they need their own test; joined to the folder they would
  // name the folder itself or its parent.
  if (name.empty() || name.find_first_of(separators) != std::string_view::npos || name == "." || name == "..") {
    return std::unexpected(std::string("the file name is not a plain name"));
  }
  // remove_update_leftovers finds abandoned folders by this same prefix.
  const auto made = platform::create_private_folder(temporary, "Pelmora-update-");
  if (!made) return std::unexpected(system_reason(made.error()));
  const std::string folder = *made;
  const std::string path = join(folder, name);
  const auto failed = [&](std::string reason) -> std::expected<std::string, std::string> {
    remove_tree(folder);
    return std::unexpected(std::move(reason));
  };
  if (auto written = write_new_file(path, bytes); !written) return failed(written.error());
  const auto saved = saved_digest(path);
  if (!saved) return failed(saved.error());
  // The comparison is exact, so the published digest must be given in lower-case hex.
  if (*saved != digest) return failed("the saved file does not match its published checksum");
  return path;
}

// Pass only a path that save_downloaded_file returned, because the folder around the file is
// removed too. Failures are ignored.
void remove_saved_file(const std::string& path) {
  (void)platform::remove_file(path);
  const std::string folder = parent_of(path);
  if (!folder.empty()) (void)platform::remove_folder(folder);
}

CommandLine windows_installer_command(const std::string& installer,
                                      std::optional<std::string_view> system_root) {
  const std::string root(system_root.value_or("C:\\Windows"));
  // /passive shows progress without asking questions, and /norestart keeps the installer from
  // rebooting the machine.
  return {root + "\\System32\\msiexec.exe", {"/i", installer, "/passive", "/norestart"}};
}

std::expected<void, base::TextError> start_windows_installer(const std::string& installer) {
  const char* root = std::getenv("SystemRoot");
  // An unset variable becomes nullopt, because a string_view must not be built from a null
  // pointer; windows_installer_command then supplies the default folder.
  return start_windows_installer(installer,
                                 root != nullptr ? std::optional<std::string_view>(root) : std::nullopt);
}

std::expected<void, base::TextError> start_windows_installer(const std::string& installer,
                                                             std::optional<std::string_view> system_root) {
  constexpr std::string_view kCouldNotStart = "Could not start the Windows installer: ";
  if (!platform::windows_build()) {
    return std::unexpected(base::TextError(std::string(kCouldNotStart) + "this system has no Windows installer"));
  }
  const CommandLine command = windows_installer_command(installer, system_root);
  // Success means only that the installer was started; its exit code is not looked at.
  if (const auto started = platform::start_process(command.program, command.arguments); !started) {
    return std::unexpected(base::TextError(std::string(kCouldNotStart) + system_reason(started.error())));
  }
  return {};
}

// The first folder in the given order wins. Links are followed for the test, but the path returned
// is the one inside the folder, not the link's target.
std::optional<std::string> find_system_tool(std::string_view name,
                                            std::span<const std::string_view> folders) {
  for (const std::string_view folder : folders) {
    std::string path = join(std::string(folder), name);
    if (is_file_following_links(path)) return path;
  }
  return std::nullopt;
}

std::expected<CommandLine, base::TextError> package_install_command(
    PackageFlavour flavour, const std::string& package, std::span<const std::string_view> folders) {
  // Looked up first, since no package tool is run without it; a missing pkexec and a missing
  // package tool give the same error.
  const auto pkexec = find_system_tool("pkexec", folders);
  if (!pkexec) return std::unexpected(base::TextError(kNoPackageTool));
  for (const PackageTool& tool : kPackageTools) {
    if (tool.flavour != flavour) continue;
    const auto path = find_system_tool(tool.name, folders);
    if (!path) continue;
    // The tool is pkexec's first argument, by full path, so the file found here is the one run.
    // With both in /usr/bin, the Rpm command becomes /usr/bin/pkexec /usr/bin/dnf install
    // --assumeyes and the package.
    CommandLine command{*pkexec, {*path}};
    for (const std::string_view argument : tool.arguments) {
      if (!argument.empty()) command.arguments.emplace_back(argument);
    }
    // The package should be a path containing a slash: apt-get takes a bare word for a package
    // name to look up in its sources.
    command.arguments.push_back(package);
    return command;
  }
  return std::unexpected(base::TextError(kNoPackageTool));
}

std::string package_tool_failure(std::string_view error_output) {
  std::string decoded;
  decoded.reserve(error_output.size());
  for (std::size_t at = 0; at < error_output.size();)
    base::append_utf8(decoded, base::next_utf8(error_output, at));
  // Stays in place when the output is empty or holds only blank lines.
  std::string_view line = "it stopped without saying why";
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view candidate = rest.substr(0, end);
    // Without a final newline the candidate was all that remained, so the rest is emptied to end
    // the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (candidate.ends_with('\r')) candidate.remove_suffix(1);
    candidate = base::trim_ascii_space(candidate);
    if (!candidate.empty()) {
      line = candidate;
      break;
    }
  }
  std::size_t cut = 0;
  // next_utf8 moves cut past one whole character each time, so a shorter line is kept in full.
  for (std::size_t characters = 0; characters < kFailureLineCharacters && cut < line.size(); ++characters) {
    (void)base::next_utf8(line, cut);
  }
  return "The package manager could not install the update: " + std::string(line.substr(0, cut)) + ".";
}

std::expected<void, base::TextError> install_system_package(PackageFlavour flavour,
                                                            const std::string& package,
                                                            std::span<const std::string_view> folders) {
  const CommandLine command = ZK_TRY(package_install_command(flavour, package, folders));
  const auto outcome = platform::run_process(command.program, command.arguments, kKeptErrorBytes);
  if (!outcome) {
    return std::unexpected(
        base::TextError("Could not start " + command.program + ": " + system_reason(outcome.error())));
  }
  // A tool that ended without an exit code falls through to the general failure below.
  if (outcome->exit_code) {
    switch (*outcome->exit_code) {
      case 0:
        return {};
      // 126 and 127 are pkexec's own codes, for a dismissed prompt and for missing authorisation;
      // otherwise it passes on the tool's code.
      case 126:
        return std::unexpected(base::TextError(kPromptCancelled));
      case 127:
        return std::unexpected(base::TextError(kNotAuthorised));
      default:
        break;
    }
  }
  return std::unexpected(base::TextError(package_tool_failure(outcome->error_output)));
}

}  // namespace zk::update
