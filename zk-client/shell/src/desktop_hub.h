// The desktop as the home hub sees it: the team count, the player's name and nation, the menu's
// destinations and sounds, and the updater.
#pragma once

#include <memory>
#include <string>

#include "zk/menu_hub/hub.h"

namespace zk::shell {

class DesktopState;

class DesktopHub final : public menu_hub::HubDesktop {
 public:
  explicit DesktopHub(DesktopState& desktop);
  ~DesktopHub() override;

  [[nodiscard]] std::optional<std::size_t> team_count() const override;
  void open_menu_destination(std::uint8_t code) override;
  void play_cached_sound(std::uint8_t code) override;
  [[nodiscard]] std::string player_name() const override;
  [[nodiscard]] std::uint8_t player_nation() const override;
  void store_player(std::string name, std::uint8_t nation) override;
  [[nodiscard]] std::optional<std::string> nation_string(std::uint8_t nation) const override;
  void copy_text_to_clipboard(std::string text) override;
  void close_for_installer() override;
  [[nodiscard]] menu_hub::HubUpdater& updater() override { return *updater_; }
  [[nodiscard]] bool automatic_update_checks() const override;
  void replace_updater(std::unique_ptr<menu_hub::HubUpdater> updater) { updater_ = std::move(updater); }
  // Recovers an install that did not end and, when one was found, leaves its sentence as the
  // update status (the settings page's status line) until the next check; returns the sentence.
  [[nodiscard]] std::string recover_interrupted_update();

 private:
  DesktopState& desktop_;
  // The desktop's one updater, which the settings page's "Check now" also starts.
  std::unique_ptr<menu_hub::HubUpdater> updater_;
};

}  // namespace zk::shell
