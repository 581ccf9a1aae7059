// What the menu knows of the self-updater: its published status, the offer it makes, the one-line
// status text, and the few calls the update dialog makes of it. The updater itself lives below the
// desktop; the hub reaches it through `HubUpdater`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zk::ui {
class UiContext;
}

namespace zk::menu_hub {

// The program's own version, the project's version at build time ("0.2.3").
extern const std::string_view kCurrentVersion;

struct ReplaceCopy {};
struct WindowsInstaller {};
struct LinuxPackage {
  bool rpm = false;
};
struct ReleasePageOnly {
  std::string reason;
};
using InstallRoute = std::variant<ReplaceCopy, WindowsInstaller, LinuxPackage, ReleasePageOnly>;

struct UpdateOffer {
  std::array<std::uint32_t, 3> version{};
  InstallRoute route{};
};

namespace update_state {
struct Idle {};
struct Checking {};
struct UpToDate {};
struct Unavailable {
  std::string message;
};
struct Available {
  UpdateOffer offer;
};
struct Downloading {
  std::array<std::uint32_t, 3> version{};
  std::optional<std::uint64_t> total{};
  std::uint64_t received = 0;
};
struct Installing {
  std::array<std::uint32_t, 3> version{};
};
struct Installed {
  std::array<std::uint32_t, 3> version{};
};
struct InstallerReady {
  std::array<std::uint32_t, 3> version{};
  std::string installer_file;
};
struct Failed {
  UpdateOffer offer;
  std::string message;
};
}  // namespace update_state

using UpdateStatus =
    std::variant<update_state::Idle, update_state::Checking, update_state::UpToDate,
                 update_state::Unavailable, update_state::Available, update_state::Downloading,
                 update_state::Installing, update_state::Installed, update_state::InstallerReady,
                 update_state::Failed>;

// The updater as the hub uses it. Every call is made on the UI thread; the updater's workers change
// the status behind it.
class HubUpdater {
 public:
  HubUpdater() = default;
  HubUpdater(const HubUpdater&) = delete;
  HubUpdater& operator=(const HubUpdater&) = delete;
  virtual ~HubUpdater() = default;
  // A copy of the shared status.
  [[nodiscard]] virtual UpdateStatus update_status_snapshot() const = 0;
  // Replaces the shared status whole.
  virtual void publish_update_status(UpdateStatus status) = 0;
  // Starts a check for a newer release on the updater's worker ("zk-update") unless a check or an
  // installation is running or pending; the worker asks `context` for a frame when it is done.
  virtual void start_update_check(const ui::UiContext& context) = 0;
  // Whether a check has been started in this run (the automatic check runs only before that).
  [[nodiscard]] virtual bool update_check_started() const = 0;
  // Starts the download of the offer on the updater's worker ("zk-update"), which checks the
  // download before it installs anything and asks `context` for a frame after every step.
  virtual void start_update_download(const UpdateOffer& offer, const ui::UiContext& context) = 0;
  // Hands over to a checked Windows installer; the error's text on failure.
  [[nodiscard]] virtual std::expected<void, std::string> run_installer(const std::string& installer_file) = 0;
  // The release host's display name and the release page of a version.
  [[nodiscard]] virtual std::string release_host_name() const = 0;
  [[nodiscard]] virtual std::string release_page_link(std::string_view version) const = 0;
  // The sentence of a build that never updates itself (a development build), which the settings
  // page shows in place of the status and of "Check now"; none for a build that may.
  [[nodiscard]] virtual std::optional<std::string> never_updates_reason() const { return std::nullopt; }
};

// An updater that never checks, so nothing is offered (for measurements of the hub alone).
class IdleUpdater final : public HubUpdater {
 public:
  [[nodiscard]] UpdateStatus update_status_snapshot() const override { return update_state::Idle{}; }
  void publish_update_status(UpdateStatus /*status*/) override {}
  void start_update_check(const ui::UiContext& /*context*/) override {}
  [[nodiscard]] bool update_check_started() const override { return false; }
  void start_update_download(const UpdateOffer& /*offer*/, const ui::UiContext& /*context*/) override {}
  [[nodiscard]] std::expected<void, std::string> run_installer(
      const std::string& /*installer_file*/) override {
    return std::unexpected(std::string("Could not start the Windows installer: no installer is offered"));
  }
  [[nodiscard]] std::string release_host_name() const override { return {}; }
  [[nodiscard]] std::string release_page_link(std::string_view /*version*/) const override { return {}; }
};

// "0.2.3".
[[nodiscard]] std::string version_display(const std::array<std::uint32_t, 3>& version);
// The one-line status of the settings page and the update dialog.
[[nodiscard]] std::string update_status_line(const UpdateStatus& status);
// The hub's update button label; none in the states that show no button.
[[nodiscard]] std::optional<std::string> update_button_label(const UpdateStatus& status);
// "{:.1} MB" of a byte count.
[[nodiscard]] std::string megabytes(std::uint64_t bytes);

}  // namespace zk::menu_hub
