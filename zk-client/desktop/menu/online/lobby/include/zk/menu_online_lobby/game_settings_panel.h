// The lobby's "Game settings" panel: a joiner's read-only summary of the game (its name, teams per
// player, password, tumbets per team, turn and round time, starting energy and the victories
// required) and the host's editable form of it (the name, teams allowed, teams per player, the
// password and the victories required, the rest as the joiner sees it). The panel sends nothing: a
// change of the host's values queues one `LobbySettings` with all of them, which the desktop
// keeps as the host's settings draft.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
}  // namespace zk::menu

namespace zk::menu_online_lobby {

inline constexpr std::string_view kSettingNameKey = "online-setting-name";
inline constexpr std::string_view kSettingAllowedKey = "online-setting-allowed";
inline constexpr std::string_view kSettingPerPlayerKey = "online-setting-per-player";
inline constexpr std::string_view kSettingPasswordKey = "online-setting-password";
inline constexpr std::string_view kSettingOptionsKey = "online-setting-options";
inline constexpr std::string_view kSettingWeaponsKey = "online-setting-weapons";
inline constexpr std::string_view kSettingVictoriesKey = "online-setting-victories";

// The read-only tiles' nodes pair this key with the tile's label; they carry the value shown.
inline constexpr std::string_view kSettingTileKey = "online-setting-tile";
[[nodiscard]] ui::WidgetId setting_tile_id(std::string_view label);

inline constexpr std::string_view kVictoriesLabel = "Victories required";
inline constexpr std::string_view kVictoriesFixedLabel = "Victories required (fixed until the series ends)";

// The online text fields of the panel's edit buffers: the password and the game name.
inline constexpr std::uint8_t kSettingPasswordField = menu_online::kLobbyPasswordDraftField;
inline constexpr std::uint8_t kSettingNameField = menu_online::kLobbyNameDraftField;

// What the panel reads beside the view: the player's name (the game name's hint, "{name}'s game")
// and the labels of the Play setup's option and weapon schemes.
struct GameSettingsInputs {
  std::string_view player_name{};
  std::string_view options_label{};
  std::string_view weapons_label{};
};

// Draws the panel into its content rectangle for one frame.
void game_settings_panel(menu::MenuFrame& frame, menu_online::OnlineFields& fields,
                         const menu_online::LobbyPageView& view, const ui::Rect& content,
                         const GameSettingsInputs& inputs, std::vector<menu_online::OnlineAction>& actions);

}  // namespace zk::menu_online_lobby
