// The desktop's updater: the shared status, the two worker bodies and the settings they run with.
// A worker publishes its result under the status lock and only then asks the UI for a frame (which
// takes the UI's own lock), so the two locks are never held together. A worker that throws
// publishes its failure instead of leaving a stale status behind.
#include "zk/update_status/desktop_updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <iterator>
#include <utility>

#include "zk/base/byte_text.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/platform/thread.h"
#include "zk/settings_file/record_storage.h"
#include "zk/ui/context.h"
#include "zk/update/handoff.h"
#include "zk/update/install.h"

namespace zk::update_status {
namespace {

namespace s = menu_hub::update_state;
using update_net::ReleaseVersion;

// Names both detached threads, the one that checks and the one that installs.
constexpr std::string_view kWorkerName = "zk-update";
// Shared by `check_result` and `never_updates_reason`, so the status line and the standing reason
// read alike.
constexpr std::string_view kDevelopmentBuild = "Development builds don't update themselves.";

// The user's update settings as the record reader sees them. The file has no tag or version line of
// its own: its lines are "name=value" in any order, read by `parse_update_settings`.
constexpr settings_file::RecordKind kUpdateSettingsRecord{kUpdateSettingsFile, "", "Update", "settings",
                                                          kUpdateSettingsLimit};

// Turns a version into the plain array that the statuses carry, in the order major, minor, patch:
// 0.2.4 becomes {0, 2, 4}. `release` reads the array back in the same order, so the two must
// change together.
std::array<std::uint32_t, 3> shown(const ReleaseVersion& version) {
  return {version.major, version.minor, version.patch};
}

ReleaseVersion release(const std::array<std::uint32_t, 3>& version) {
  return {version[0], version[1], version[2]};
}

// Call it after the new status is published: a frame drawn before that would still show the old
// one.
void repaint_now(const ui::UiContext& context) {
  ui::request_repaint_after(context, ui::RepaintDelay{});
}

// Returns the bare `std::unexpected`, which converts to an `std::expected` of whatever value type
// the caller returns.
std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// The running copy's saved digest, read back from the disk.
std::optional<std::string> file_digest(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
  // digest belongs to the file at that name and not to a link's target. O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  base::Sha256 digest;
  std::array<std::uint8_t, 65'536> buffer{};
  ssize_t got = 0;
  // `read` gives 0 at the end of the file and a negative value on an error, and both end the loop.
  // A file of 70,000 bytes can arrive as 65,536 and then 4,464, so only the first `got` bytes of
  // the buffer are hashed; the rest may be left from the round before.
  while ((got = ::read(file, buffer.data(), buffer.size())) > 0) {
    digest.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(file);
  // An error halfway gives no digest at all, so the digest of a file's first part is never taken
  // for that of the whole.
  if (got < 0) return std::nullopt;
  const base::Digest value = digest.finish();
  return base::lower_hex_digest(value);
}

// The common path of the Windows installer and the Linux packages: download and verify, hash, then
// write to the temporary folder. The digest is taken from the bytes in memory, not from the saved
// file, so `run_installer` can later compare the disk with what was downloaded.
std::expected<SavedDownload, base::TextError> save_asset(const UpdaterEnvironment& environment,
                                                         const ReleaseVersion& version,
                                                         std::string_view asset, std::string_view extension,
                                                         std::string_view what,
                                                         update_net::ProgressReporter progress) {
  // A failed download returns from here, before a file is written.
  const auto bytes =
      ZK_TRY(update_net::download_verified_asset(environment.source, version, asset, progress));
  const std::string digest = base::lower_hex_digest(base::sha256(bytes));
  // The name carries version, process id and extension: 0.2.4, 4242 and "msi" give
  // Pelmora-update-0.2.4-4242.msi.
  const std::string name =
      update::saved_update_name(update_net::release_version_text(version), environment.process_id, extension);
  auto saved = update::save_downloaded_file(environment.temporary_folder, name, bytes, digest);
  if (!saved) return fail("Could not save the " + std::string(what) + ": " + saved.error());
  return SavedDownload{std::move(*saved), digest};
}

// Works out the status a check ends with. `target` is filled only on the way to `Available`; the
// caller takes its presence as the sign that there is an offer to store.
menu_hub::UpdateStatus check_result(const UpdaterEnvironment& environment,
                                    std::optional<update::InstallTarget>& target) {
  const auto executable = environment.executable_path();
  if (!executable) return s::Unavailable{executable.error().message()};
  // This must stay ahead of the clean-up and the lookup: a development build keeps its files and
  // sends no request.
  if (update::is_development_build(*executable))
    return s::Unavailable{std::string(kDevelopmentBuild)};
  // Runs before the lookup, so what an earlier update left is cleared even when the host can't be
  // reached or has nothing newer.
  update::remove_update_leftovers(*executable, environment.temporary_folder);
  const auto latest = update_net::lookup_latest_release(environment.source);
  if (!latest) return s::Unavailable{latest.error().message()};
  // The lookup has two layers. An error in the outer one was handled above; an empty inner one
  // means there is no release, which counts as up to date. A running 0.2.3 that finds 0.2.3 or
  // 0.2.2 ends here as well.
  if (!*latest || !update_net::is_newer_release(**latest, environment.running)) return s::UpToDate{};
  target = update::detect_install_target(*executable, environment.process_id);
  return s::Available{menu_hub::UpdateOffer{shown(**latest), install_route(*target)}};
}

}  // namespace

// Returns a copy, because a reference would let the caller read the status after the lock is gone
// while a worker replaces it.
menu_hub::UpdateStatus StatusCell::snapshot() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

// Changes the status alone. The stored target and installer digest stay, which is what lets
// `start_update_download` still find its target after the UI has already published `Downloading`.
void StatusCell::publish(menu_hub::UpdateStatus status) {
  const std::lock_guard lock(mutex_);
  status_ = std::move(status);
}

// Stores both under one lock, so a reader who has seen the new offer can't then fetch the target
// of an older one.
void StatusCell::publish_offer(menu_hub::UpdateStatus status, update::InstallTarget target) {
  const std::lock_guard lock(mutex_);
  status_ = std::move(status);
  target_ = std::move(target);
}

// Stores the digest together with the status: once `InstallerReady` is visible, `run_installer`
// finds the digest that belongs to it.
void StatusCell::publish_installer(menu_hub::UpdateStatus status, std::string digest) {
  const std::lock_guard lock(mutex_);
  status_ = std::move(status);
  installer_digest_ = std::move(digest);
}

// Empty until a first offer was published. The stored target is copied, not taken out, so a later
// attempt can ask for it again.
std::optional<update::InstallTarget> StatusCell::offered_target() const {
  const std::lock_guard lock(mutex_);
  if (!target_) return std::nullopt;
  return update::copy_install_target(*target_);
}

std::string StatusCell::installer_digest() const {
  const std::lock_guard lock(mutex_);
  return installer_digest_;
}

// Goes through the text line by line and keeps the four known names. Names must match exactly, as
// nothing is trimmed: "update-repository =o/n" is ignored because of the space. The value is all
// that follows the first '=', so it may hold further ones. When a name appears twice, the last
// line wins.
UpdateSettings parse_update_settings(std::string_view text) {
  UpdateSettings settings;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline. `end` is then npos, and npos + 1 wraps round to 0, so
    // without this case `substr` would return the same text again and the loop would not end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Accepts files with Windows line ends: "update-signing-key=abc\r" gives "abc".
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    const std::string value(line.substr(equals + 1));
    if (name == "update-base-address") settings.base_address = value;
    if (name == "update-repository") settings.repository = value;
    if (name == "update-signing-key") settings.signing_key = value;
    if (name == "update-ca-file") settings.ca_file = value;
  }
  return settings;
}

UpdateSettings read_update_settings(const std::optional<std::string>& user_folder) {
  if (!user_folder) return {};
  // The record reader never follows a link at the name, never blocks on a pipe or a device and
  // reads no more than the limit plus one byte. Any refusal, a missing file and a file past its
  // limit alike, leaves the build's values standing.
  const auto storage = settings_file::open_record_storage(*user_folder, kUpdateSettingsRecord);
  if (!storage) return {};
  const auto bytes = settings_file::read_record_file(*storage);
  // A result longer than the limit shows that the file went on past it. Such a file is refused
  // whole, since its last line might have been cut in the middle of a value.
  if (!bytes || !*bytes || (*bytes)->size() > kUpdateSettingsLimit) return {};
  const std::vector<std::uint8_t>& text = **bytes;
  return parse_update_settings(base::bytes_text(text));
}

// Should the built-in version text not parse, a default-constructed version stands in for it, so
// callers need no error path.
ReleaseVersion running_version() {
  const auto parsed = update_net::parse_release_version(menu_hub::kCurrentVersion);
  return parsed.value_or(ReleaseVersion{});
}

// An empty base address or repository selects the built-in one. The signing key and the CA file
// are copied as they stand, with no default filled in here; with an empty key a release can still
// be offered, but its download is refused.
update_net::UpdateSource update_source_for(const UpdateSettings& settings) {
  update_net::UpdateSource source = update_net::update_source_new(
      settings.base_address.empty() ? update_net::default_base_address()
                                    : std::string_view(settings.base_address),
      settings.repository.empty() ? update_net::default_repository() : std::string_view(settings.repository),
      menu_hub::kCurrentVersion);
  source.signing_key = settings.signing_key;
  source.ca_file = settings.ca_file;
  return source;
}

UpdaterEnvironment system_updater_environment(const UpdateSettings& settings) {
  UpdaterEnvironment environment;
  environment.source = update_source_for(settings);
  environment.running = running_version();
  // Kept as a function, so the path is looked up when a check or the recovery needs it and a
  // failure reaches that caller as an error.
  environment.executable_path = [] { return update::running_executable_path(); };
  environment.temporary_folder = update::temporary_folder();
  environment.tool_folders.assign(std::begin(update::kSystemToolFolders),
                                  std::end(update::kSystemToolFolders));
  // Goes into the names of saved downloads and is handed to target detection and file replacement.
  environment.process_id = static_cast<std::uint32_t>(::getpid());
  return environment;
}

// Reduces the detailed target to the route the UI shows. `start_update_download` uses the same
// mapping to compare a stored target with an offer, so a changed mapping affects both. The last
// branch needs a `reason` member: a new kind of target without one doesn't compile until it gets a
// branch.
menu_hub::InstallRoute install_route(const update::InstallTarget& target) {
  return std::visit(
      [](const auto& kind) -> menu_hub::InstallRoute {
        using T = std::decay_t<decltype(kind)>;
        // Both kinds become `ReplaceCopy`, just as `run_update_install` sends both through
        // `apply_update_files`.
        if constexpr (std::is_same_v<T, update::install_target::ReplaceFiles> ||
                      std::is_same_v<T, update::install_target::AppBundle>) {
          return menu_hub::ReplaceCopy{};
        } else if constexpr (std::is_same_v<T, update::install_target::WindowsInstaller>) {
          return menu_hub::WindowsInstaller{};
        } else if constexpr (std::is_same_v<T, update::install_target::SystemPackage>) {
          // The flag is true for Rpm and false for other flavours, Deb among them.
          return menu_hub::LinuxPackage{kind.flavour == update::PackageFlavour::Rpm};
        } else {
          return menu_hub::ReleasePageOnly{kind.reason};
        }
      },
      target);
}

// The plain function behind a `ProgressReporter`. `progress` must point to an `UpdateProgress`
// that lives as long as the download; `run_update_install` keeps it on its own stack. When
// `total_known` is false, the number in `total` is ignored and the status carries no total.
void update_progress_relay(void* progress, std::uint64_t received, bool total_known, std::uint64_t total) {
  const auto& relay = *static_cast<const UpdateProgress*>(progress);
  relay.status->publish(
      s::Downloading{shown(relay.version), total_known ? std::optional(total) : std::nullopt, received});
  repaint_now(relay.context);
}

std::expected<std::vector<update_archive::ArchiveEntry>, base::TextError> download_update_archive(
    const update_net::UpdateSource& source, const ReleaseVersion& version,
    update_net::ProgressReporter progress) {
  // The bytes are verified before they are parsed. An error from the archive reader thus concerns
  // a file that was published and signed in that form, not one damaged on the way.
  const auto bytes = ZK_TRY(update_net::download_verified_asset(
      source, version, update_archive::update_archive_asset_name(update_net::release_version_text(version)),
      progress));
  auto entries = update_archive::read_update_archive(bytes);
  if (!entries) return fail(entries.error().message());
  return std::move(*entries);
}

// The digest returned with the path ends up in the status cell, where `run_installer` looks for
// it.
std::expected<SavedDownload, base::TextError> download_windows_installer(
    const UpdaterEnvironment& environment, const ReleaseVersion& version,
    update_net::ProgressReporter progress) {
  return save_asset(environment, version,
                    update::windows_installer_asset(update_net::release_version_text(version)), "msi",
                    "installer", progress);
}

std::expected<SavedDownload, base::TextError> download_system_package(const UpdaterEnvironment& environment,
                                                                      const ReleaseVersion& version,
                                                                      update::PackageFlavour flavour,
                                                                      update_net::ProgressReporter progress) {
  // The flavour picks the asset name and the extension together, so the saved file keeps the
  // ending that fits its package.
  return save_asset(environment, version,
                    update::system_package_asset(update_net::release_version_text(version), flavour),
                    update::package_extension(flavour), "package", progress);
}

// The body of the check thread. It holds a share of the status cell, so it can publish even after
// the `DesktopUpdater` is gone.
void run_update_check(const std::shared_ptr<StatusCell>& status, const UpdaterEnvironment& environment,
                      const ui::UiContext& context) {
  std::optional<update::InstallTarget> target;
  menu_hub::UpdateStatus result = s::UpToDate{};
  // An exception must not get past this point. The status would stay at `Checking`, and
  // `start_update_worker` starts no new check in that state.
  try {
    result = check_result(environment, target);
  } catch (const std::exception& error) {
    result = s::Unavailable{std::string("The update check stopped: ") + error.what()};
    // The target may already be set when something throws. Without the reset, the failure would be
    // published as an offer and would replace the stored target.
    target.reset();
  }
  // A check that ends without an offer changes only the status; a target stored earlier stays in
  // the cell.
  if (target) {
    status->publish_offer(std::move(result), std::move(*target));
  } else {
    status->publish(std::move(result));
  }
  ui::request_repaint(context);
}

// The body of the install thread. The kind of target decides which download and which installation
// step run, and the outcomes meet at the end, where a failure is published along with its offer.
void run_update_install(const UpdateInstallJob& job, const std::shared_ptr<StatusCell>& status,
                        const UpdaterEnvironment& environment, const ui::UiContext& context) {
  // `progress` holds only the address of `relay`, so `relay` must outlive the downloads made by
  // the lambda below.
  UpdateProgress relay{status, job.version, context};
  const update_net::ProgressReporter progress{&relay, update_progress_relay};
  // These are views into the strings of `environment`, which therefore has to stay alive until the
  // installation has ended.
  const std::vector<std::string_view> folders(environment.tool_folders.begin(),
                                              environment.tool_folders.end());
  // Built before the work starts, so a failure can carry the offer and the user can try again from
  // it.
  const menu_hub::UpdateOffer offer{shown(job.version), install_route(job.target)};
  // A lambda, so that the early returns of ZK_TRY land in `result` below. Used directly in the
  // worker's body, they would leave without publishing the failure.
  const auto install = [&]() -> std::expected<void, base::TextError> {
    return std::visit(
        [&](const auto& kind) -> std::expected<void, base::TextError> {
          using T = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<T, update::install_target::ReplaceFiles> ||
                        std::is_same_v<T, update::install_target::AppBundle>) {
            const auto entries = ZK_TRY(download_update_archive(environment.source, job.version, progress));
            // Reached only once the whole archive was downloaded, verified and read, so an earlier
            // refusal leaves the installed files as they were.
            ZK_TRY(update::apply_update_files(job.target, entries, environment.process_id));
            status->publish(s::Installed{shown(job.version)});
            return {};
          } else if constexpr (std::is_same_v<T, update::install_target::SystemPackage>) {
            const SavedDownload saved =
                ZK_TRY(download_system_package(environment, job.version, kind.flavour, progress));
            // Published with its own repaint because the next call waits for the package tool to
            // finish; until then the screen would go on showing the download.
            status->publish(s::Installing{shown(job.version)});
            repaint_now(context);
            // The result is kept and examined only after the saved package is deleted. With ZK_TRY
            // right here, a refusal by the package tool would leave the file behind.
            auto installed = update::install_system_package(kind.flavour, saved.path, folders);
            update::remove_saved_file(saved.path);
            ZK_TRY(std::move(installed));
            status->publish(s::Installed{shown(job.version)});
            return {};
          } else if constexpr (std::is_same_v<T, update::install_target::WindowsInstaller>) {
            SavedDownload saved = ZK_TRY(download_windows_installer(environment, job.version, progress));
            // The saved file stays, because the user starts it later through `run_installer`. The
            // path is copied and only the digest is moved, so the order in which the arguments are
            // evaluated doesn't matter.
            status->publish_installer(s::InstallerReady{shown(job.version), saved.path},
                                      std::move(saved.digest));
            return {};
          } else {
            // Nothing can be installed for this kind of target, so its reason becomes the message
            // of the failure.
            return fail(kind.reason);
          }
        },
        job.target);
  };
  std::expected<void, base::TextError> result;
  // As in the check, an escaping exception would leave `Downloading` or `Installing` standing, and
  // both block a new check.
  try {
    result = install();
  } catch (const std::exception& error) {
    result = fail(std::string("The update stopped: ") + error.what());
  }
  // The target is stored again next to the failure, so that a retry passes the test in
  // `start_update_download`. It is a copy because `job` is const.
  if (!result)
    status->publish_offer(s::Failed{offer, result.error().message()},
                          update::copy_install_target(job.target));
  repaint_now(context);
}

DesktopUpdater::DesktopUpdater(std::function<UpdaterEnvironment()> environment)
    : environment_(std::move(environment)), status_(std::make_shared<StatusCell>()) {}

// Waits for no worker. Each detached thread has its own share of the status cell and its own
// environment and context.
DesktopUpdater::~DesktopUpdater() = default;

menu_hub::UpdateStatus DesktopUpdater::update_status_snapshot() const {
  return status_->snapshot();
}

void DesktopUpdater::publish_update_status(menu_hub::UpdateStatus status) {
  status_->publish(std::move(status));
}

void DesktopUpdater::start_update_check(const ui::UiContext& context) {
  start_update_worker(*this, context);
}

// The offer holds only a version and a route, which isn't enough to install; the target comes from
// the status cell.
void DesktopUpdater::start_update_download(const menu_hub::UpdateOffer& offer, const ui::UiContext& context) {
  // The target the check found for this offer; an offer the status no longer carries is not started.
  std::optional<update::InstallTarget> target = status_->offered_target();
  // There is no target before the first offer. The index compares the kind of route: a stored
  // `ReplaceCopy` doesn't match an offer for a `LinuxPackage`.
  if (!target || install_route(*target).index() != offer.route.index()) {
    status_->publish(s::Failed{offer, "The update is no longer on offer. Check again."});
    ui::request_repaint(context);
    return;
  }
  UpdateInstallJob job{std::move(*target), release(offer.version)};
  // The captures are values, since the detached thread may outlive this object; `this` is left out
  // on purpose of that rule. `fresh_environment` runs here on the calling thread while the lambda
  // is built, so the worker never writes `source_`.
  auto started = platform::start_detached_thread(
      kWorkerName, [job = std::move(job), status = status_, environment = fresh_environment(), context]() {
        run_update_install(job, status, environment, context);
      });
  // Without a thread nobody else would end the `Downloading` status, so the failure is published
  // from here.
  if (!started) {
    status_->publish(s::Failed{offer, "Could not start the update worker: " + started.error()});
    ui::request_repaint(context);
  }
}

std::expected<void, std::string> DesktopUpdater::run_installer(const std::string& installer_file) {
  // The saved installer is checked once more just before it is handed over.
  const std::optional<std::string> digest = file_digest(installer_file);
  // A file that is missing, unreadable or a symbolic link has no digest and gets the same answer
  // as one whose bytes changed.
  if (!digest || *digest != status_->installer_digest())
    return std::unexpected(std::string(kSavedInstallerChanged));
  auto started = update::start_windows_installer(installer_file);
  if (!started) return std::unexpected(started.error().message());
  return {};
}

// Asks the provider anew for each worker, so changed settings count from the next start. The
// source is remembered, so the links shown point to where that worker looked.
UpdaterEnvironment DesktopUpdater::fresh_environment() {
  UpdaterEnvironment environment = environment_();
  source_ = environment.source;
  return environment;
}

// Asks the provider only if no worker was started and no link was needed before. The reference is
// to the member, so a later `fresh_environment` changes what it shows.
const update_net::UpdateSource& DesktopUpdater::link_source() const {
  if (!source_) source_ = environment_().source;
  return *source_;
}

// The member is an optional inside an optional: an empty outer one means not yet looked up, an
// empty inner one means there is no reason. The answer is kept for the life of the object, also
// when the executable's path could not be found.
std::optional<std::string> DesktopUpdater::never_updates_reason() const {
  if (!never_updates_) {
    const auto executable = environment_().executable_path();
    // The first arm gives the whole expression the type `std::optional<std::string>`, so the outer
    // optional gets filled even by an empty answer. Assigning a bare `std::nullopt` would clear
    // the outer one and leave the return below nothing to read.
    never_updates_ = executable && update::is_development_build(*executable)
                         ? std::optional<std::string>(kDevelopmentBuild)
                         : std::nullopt;
  }
  return *never_updates_;
}

std::string DesktopUpdater::release_host_name() const {
  return std::string(update_net::request_host(link_source().base_address));
}

// A version text that doesn't parse is replaced by a default-constructed version, so a link is
// returned in that case too.
std::string DesktopUpdater::release_page_link(std::string_view version) const {
  const auto parsed = update_net::parse_release_version(version);
  return update_net::release_page_url(link_source(), parsed.value_or(ReleaseVersion{}));
}

// Puts an interrupted installation back and returns the sentence for the user, or an empty string
// when there is nothing to tell. It belongs before the first check, because a check removes a
// leftover ".old" executable, the very name recovery restores from.
std::string recover_update_at_start(const UpdaterEnvironment& environment) {
  const auto executable = environment.executable_path();
  if (!executable || update::is_development_build(*executable)) return {};
  return std::string(update::install_recovery_message(update::recover_interrupted_install(*executable)));
}

void start_update_worker(DesktopUpdater& updater, const ui::UiContext& context) {
  const menu_hub::UpdateStatus current = updater.status_->snapshot();
  // These states mean that work is under way or that its result still waits for the user; a new
  // check would overwrite it. From `UpToDate`, `Unavailable` or `Available` a check may start.
  if (std::holds_alternative<s::Checking>(current) || std::holds_alternative<s::Downloading>(current) ||
      std::holds_alternative<s::Installing>(current) || std::holds_alternative<s::Installed>(current) ||
      std::holds_alternative<s::InstallerReady>(current)) {
    return;
  }
  // Set before the thread exists, so a start that fails also counts and the automatic check
  // doesn't try again.
  updater.check_started_ = true;
  // Published before the thread starts. Afterwards, it could overwrite the result of a worker that
  // had already finished.
  updater.status_->publish(s::Checking{});
  auto started = platform::start_detached_thread(
      kWorkerName, [status = updater.status_, environment = updater.fresh_environment(), context]() {
        run_update_check(status, environment, context);
      });
  if (!started) {
    updater.status_->publish(s::Unavailable{"Could not start the update worker: " + started.error()});
    ui::request_repaint(context);
  }
}

void start_automatic_update_check(menu_hub::HubUpdater& updater, bool updates_preference,
                                  const ui::UiContext& context) {
  // A check the user started counts too, so the automatic one doesn't repeat it. With the
  // preference off nothing is marked, and a later call with it on still runs the check.
  if (updates_preference && !updater.update_check_started()) updater.start_update_check(context);
}

}  // namespace zk::update_status
