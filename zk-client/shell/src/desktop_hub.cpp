// The desktop's side of the home hub.
#include "desktop_hub.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "zk/menu/menu_focus.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/desktop_updater.h"
#include "zk/shell/multiplayer_settings.h"
#include "zk/ui/context.h"
#include "zk/update_status/desktop_updater.h"

namespace zk::shell {
namespace {

constexpr std::string_view kUpdateNoticeTitle = "Update";

}  // namespace

DesktopHub::DesktopHub(DesktopState& desktop)
    : desktop_(desktop),
      // The settings are read at every check and installation: the user folder is known only once
      // the desktop has loaded its records.
      updater_(std::make_unique<update_status::DesktopUpdater>([&desktop] {
        return update_status::system_updater_environment(
            update_status::read_update_settings(desktop.user_folder()));
      })) {}
DesktopHub::~DesktopHub() = default;

std::optional<std::size_t> DesktopHub::team_count() const {
  // The user's team library is not loaded by the desktop yet.
  return std::nullopt;
}

void DesktopHub::open_menu_destination(std::uint8_t code) {
  desktop_.open_menu_destination(code);
}

void DesktopHub::play_cached_sound(std::uint8_t code) {
  desktop_.queue_menu_sound(code);
}

std::string DesktopHub::player_name() const {
  return desktop_.player_name();
}

std::uint8_t DesktopHub::player_nation() const {
  return desktop_.player_nation();
}

void DesktopHub::store_player(std::string name, std::uint8_t nation) {
  desktop_.store_player(std::move(name), nation);
}

std::optional<std::string> DesktopHub::nation_string(std::uint8_t nation) const {
  return frontend_nation_string(desktop_.language(), desktop_.data().artwork().selected_strings, nation);
}

void DesktopHub::copy_text_to_clipboard(std::string text) {
  desktop_.queue_clipboard_text(std::move(text));
}

bool DesktopHub::automatic_update_checks() const {
  return desktop_.menu_preferences().updates;
}

void DesktopHub::close_for_installer() {
  desktop_.request_menu_close();
}

std::string DesktopHub::recover_interrupted_update() {
  std::string message = update_status::recover_update_at_start(
      update_status::system_updater_environment(update_status::read_update_settings(desktop_.user_folder())));
  if (!message.empty()) updater_->publish_update_status(menu_hub::update_state::Unavailable{message});
  return message;
}

void DesktopState::recover_interrupted_update() {
  const std::string message = static_cast<DesktopHub&>(hub_desktop()).recover_interrupted_update();
  if (message.empty()) return;
  std::fprintf(stderr, "%s\n", message.c_str());
  menu::show_menu_notice(menu_.state.ui.motion, menu_.state.ui.notice, std::string(kUpdateNoticeTitle),
                         message);
}

// Every desktop's hub is a DesktopHub (the desktop makes it when it is made).
void replace_desktop_updater(DesktopState& desktop, std::unique_ptr<menu_hub::HubUpdater> updater) {
  static_cast<DesktopHub&>(desktop.hub_desktop()).replace_updater(std::move(updater));
}

}  // namespace zk::shell
