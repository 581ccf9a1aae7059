// Test doubles of the hub's desktop and of the updater: what the hub asked for is recorded, the
// updater's status is whatever the test publishes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zk/menu_hub/hub.h"

namespace zk::menu_hub::testing {

// These doubles stand in for the desktop and the updater, so hub tests run without real downloads,
// installers or windows. Calls that act are appended to public lists or counted, and queries
// answer from public fields the test sets. FakeHubDesktop owns its FakeUpdater, and a test reaches
// both through the one desktop object. Starting a check or a download changes no status: that
// takes a publish or a direct write by the test.
class FakeUpdater final : public HubUpdater {
 public:
  [[nodiscard]] UpdateStatus update_status_snapshot() const override { return status; }
  void publish_update_status(UpdateStatus next) override {
    status = std::move(next);
    ++publishes;
  }
  void start_update_check(const ui::UiContext& /*context*/) override {
    ++checks;
    check_started = true;
  }
  [[nodiscard]] bool update_check_started() const override { return check_started; }
  void start_update_download(const UpdateOffer& offer, const ui::UiContext& /*context*/) override {
    downloads.push_back(offer);
  }
  // The file is recorded before the error is considered, so a failed start shows up in the list
  // too.
  [[nodiscard]] std::expected<void, std::string> run_installer(const std::string& file) override {
    installers.push_back(file);
    if (installer_error) return std::unexpected(*installer_error);
    return {};
  }
  [[nodiscard]] std::string release_host_name() const override { return "the release host"; }
  [[nodiscard]] std::string release_page_link(std::string_view version) const override {
    return "https://releases.example/pelmora/releases/tag/v" + std::string(version);
  }

  UpdateStatus status = update_state::Idle{};
  int publishes = 0;
  int checks = 0;
  bool check_started = false;
  std::vector<UpdateOffer> downloads;
  std::vector<std::string> installers;
  std::optional<std::string> installer_error;
};

// The fields are public so that a test can set answers before a frame and read the records after
// it.
class FakeHubDesktop final : public HubDesktop {
 public:
  [[nodiscard]] std::optional<std::size_t> team_count() const override { return teams; }
  void open_menu_destination(std::uint8_t code) override { destinations.push_back(code); }
  void play_cached_sound(std::uint8_t code) override { sounds.push_back(code); }
  [[nodiscard]] std::string player_name() const override { return name; }
  [[nodiscard]] std::uint8_t player_nation() const override { return nation; }
  // Every call counts, even one that stores the same values again.
  void store_player(std::string new_name, std::uint8_t new_nation) override {
    name = std::move(new_name);
    nation = new_nation;
    ++saves;
  }
  // Just two codes have a string; the others make the hub use its fallback names.
  [[nodiscard]] std::optional<std::string> nation_string(std::uint8_t code) const override {
    if (code == 40) return std::string("Puertorico");
    if (code == 14) return std::string("France");
    return std::nullopt;
  }
  void copy_text_to_clipboard(std::string text) override { clipboard.push_back(std::move(text)); }
  void close_for_installer() override { ++closes; }
  [[nodiscard]] HubUpdater& updater() override { return fake_updater; }

  // Left empty, this stands for a library without a known count.
  std::optional<std::size_t> teams;
  std::vector<std::uint8_t> destinations;
  std::vector<std::uint8_t> sounds;
  std::string name;
  std::uint8_t nation = 0;
  int saves = 0;
  std::vector<std::string> clipboard;
  int closes = 0;
  // updater() returns a reference to this member, so a status set here is what the hub reads next.
  FakeUpdater fake_updater;
};

}  // namespace zk::menu_hub::testing
