// The one updater of the desktop: the shared update status the home screen and the settings page
// both read, the update check and the installation on worker threads named "zk-update", and the
// settings that say where releases come from and which key vouches for them. The pages never wait
// for a worker: they read a snapshot every frame, and every publication asks the UI for a frame.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/menu_hub/update_status.h"
#include "zk/ui/ui_context.h"
#include "zk/update/install_target.h"
#include "zk/update_archive/update_archive.h"
#include "zk/update_net/download.h"

namespace zk::update_status {

// The user's update settings, from the file "update-settings" in the user folder: one
// "name=value" line each for "update-base-address", "update-repository", "update-signing-key"
// and "update-ca-file". A setting that is absent keeps the build's value (no key, the system's
// certificates).
struct UpdateSettings {
  std::string base_address;
  std::string repository;
  std::string signing_key;
  std::string ca_file;
  friend bool operator==(const UpdateSettings&, const UpdateSettings&) = default;
};
inline constexpr std::string_view kUpdateSettingsFile = "update-settings";
inline constexpr std::size_t kUpdateSettingsLimit = 8'192;

[[nodiscard]] UpdateSettings parse_update_settings(std::string_view text);
// The settings of the user folder; the build's values when there is no folder or no readable file.
[[nodiscard]] UpdateSettings read_update_settings(const std::optional<std::string>& user_folder);

// Where the workers look and what they act on. The program's comes from the system; tests point
// it at the loopback server and temporary folders.
struct UpdaterEnvironment {
  update_net::UpdateSource source;
  update_net::ReleaseVersion running{};
  std::function<std::expected<std::string, base::TextError>()> executable_path;
  std::string temporary_folder;
  std::vector<std::string> tool_folders;
  std::uint32_t process_id = 0;
};

// Finishes or puts back an install of the copy at `environment`'s executable that did not end (the
// program was killed or the machine stopped during it), whether or not updates are checked, and
// returns the sentence that tells the user what was found: empty when nothing was interrupted. A
// development build and a copy whose executable cannot be found are left alone. Run once at start.
[[nodiscard]] std::string recover_update_at_start(const UpdaterEnvironment& environment);

// The running program's version as the updater compares it ("0.2.3", from the project's version).
[[nodiscard]] update_net::ReleaseVersion running_version();
[[nodiscard]] UpdaterEnvironment system_updater_environment(const UpdateSettings& settings);
[[nodiscard]] update_net::UpdateSource update_source_for(const UpdateSettings& settings);

// What the hub shows of an install target.
[[nodiscard]] menu_hub::InstallRoute install_route(const update::InstallTarget& target);

// The shared status: one mutex guards the value the pages read, the install target of the release
// on offer (which the status shows only as its route) and the digest of a saved Windows installer.
// The lock is held only to copy or replace them, never during network or disk work.
class StatusCell {
 public:
  [[nodiscard]] menu_hub::UpdateStatus snapshot() const;
  void publish(menu_hub::UpdateStatus status);
  // Publishes an offer (`Available` or a failed installation) with the target it installs to.
  void publish_offer(menu_hub::UpdateStatus status, update::InstallTarget target);
  void publish_installer(menu_hub::UpdateStatus status, std::string digest);
  [[nodiscard]] std::optional<update::InstallTarget> offered_target() const;
  [[nodiscard]] std::string installer_digest() const;

 private:
  mutable std::mutex mutex_;
  menu_hub::UpdateStatus status_{};
  std::optional<update::InstallTarget> target_;
  std::string installer_digest_;
};

// The input of an installation.
struct UpdateInstallJob {
  update::InstallTarget target;
  update_net::ReleaseVersion version;
};

// The progress reporter of an installation's download: publishes `Downloading` after every chunk
// and asks the UI for a frame at once.
struct UpdateProgress {
  std::shared_ptr<StatusCell> status;
  update_net::ReleaseVersion version;
  ui::UiContext context;
};
void update_progress_relay(void* progress, std::uint64_t received, bool total_known, std::uint64_t total);

// The worker bodies, run on threads named "zk-update".
void run_update_check(const std::shared_ptr<StatusCell>& status, const UpdaterEnvironment& environment,
                      const ui::UiContext& context);
void run_update_install(const UpdateInstallJob& job, const std::shared_ptr<StatusCell>& status,
                        const UpdaterEnvironment& environment, const ui::UiContext& context);

// The verified downloads of each kind of install: the portable archive read into its files, and
// the Windows installer or the system package saved in a private folder of the temporary folder.
[[nodiscard]] std::expected<std::vector<update_archive::ArchiveEntry>, base::TextError>
download_update_archive(const update_net::UpdateSource& source, const update_net::ReleaseVersion& version,
                        update_net::ProgressReporter progress);
struct SavedDownload {
  std::string path;
  std::string digest;
};
[[nodiscard]] std::expected<SavedDownload, base::TextError> download_windows_installer(
    const UpdaterEnvironment& environment, const update_net::ReleaseVersion& version,
    update_net::ProgressReporter progress);
[[nodiscard]] std::expected<SavedDownload, base::TextError> download_system_package(
    const UpdaterEnvironment& environment, const update_net::ReleaseVersion& version,
    update::PackageFlavour flavour, update_net::ProgressReporter progress);

class DesktopUpdater final : public menu_hub::HubUpdater {
 public:
  // `environment` is asked for afresh at every check and installation, so that settings saved in
  // the meantime apply.
  explicit DesktopUpdater(std::function<UpdaterEnvironment()> environment);
  ~DesktopUpdater() override;

  [[nodiscard]] menu_hub::UpdateStatus update_status_snapshot() const override;
  void publish_update_status(menu_hub::UpdateStatus status) override;
  void start_update_check(const ui::UiContext& context) override;
  void start_update_download(const menu_hub::UpdateOffer& offer, const ui::UiContext& context) override;
  [[nodiscard]] std::expected<void, std::string> run_installer(const std::string& installer_file) override;
  [[nodiscard]] std::string release_host_name() const override;
  [[nodiscard]] std::string release_page_link(std::string_view version) const override;
  [[nodiscard]] bool update_check_started() const override { return check_started_; }
  // A development build's sentence, found once per run from the running executable's place.
  [[nodiscard]] std::optional<std::string> never_updates_reason() const override;

  [[nodiscard]] const std::shared_ptr<StatusCell>& status() const { return status_; }

 private:
  friend void start_update_worker(DesktopUpdater& updater, const ui::UiContext& context);

  // The environment of a new worker; the source it names is kept for the pages' release links,
  // which are drawn every frame and so never read the settings themselves.
  [[nodiscard]] UpdaterEnvironment fresh_environment();
  [[nodiscard]] const update_net::UpdateSource& link_source() const;

  std::function<UpdaterEnvironment()> environment_;
  std::shared_ptr<StatusCell> status_;
  mutable std::optional<update_net::UpdateSource> source_;
  mutable std::optional<std::optional<std::string>> never_updates_;
  bool check_started_ = false;
};

// Starts a check unless a check or an installation is running or pending: sets `check_started`,
// publishes `Checking` and starts the worker ("Could not start the update worker: {reason}").
void start_update_worker(DesktopUpdater& updater, const ui::UiContext& context);
// The desktop's automatic check: once per run, when the "updates" preference is on.
void start_automatic_update_check(menu_hub::HubUpdater& updater, bool updates_preference,
                                  const ui::UiContext& context);

// A saved installer must still have its published digest when it is handed over.
inline constexpr std::string_view kSavedInstallerChanged =
    "The saved installer no longer matches its published checksum.";

}  // namespace zk::update_status
