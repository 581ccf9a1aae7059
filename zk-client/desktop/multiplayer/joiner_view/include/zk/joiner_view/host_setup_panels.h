// The joiner's tabs 2 to 5 of the game lobby page: the host's options, its weapons with the
// settings of the selected weapon, its landscape with the received preview, and the room's network
// settings, each row marked when it differs from what the host shared before its last change. The
// panels are built from the view state that `refresh_host_setup_view` keeps and from nothing else
// of the lobby; what the host sent that cannot be read shows as the game's defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/joiner_view/host_setup_row.h"
#include "zk/net/digest_record.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::dialog_geometry {
struct DialogGeometry;
}
namespace zk::frontend_menu {
struct DialogTemplate;
struct FrontendStringTables;
}  // namespace zk::frontend_menu
namespace zk::multiplayer {
struct HostSetupViewState;
struct MultiplayerState;
}  // namespace zk::multiplayer
namespace zk::multiplayer_pages {
struct MultiplayerIcons;
}
namespace zk::network_lobby {
struct NetworkSetup;
}
namespace zk::ui {
class Ui;
}

namespace zk::joiner_view {

// The joiner's lobby tabs.
inline constexpr std::uint8_t kTeamsTab = 0;
inline constexpr std::uint8_t kYourTeamsTab = 1;
inline constexpr std::uint8_t kOptionsTab = 2;
inline constexpr std::uint8_t kWeaponsTab = 3;
inline constexpr std::uint8_t kLandscapeTab = 4;
inline constexpr std::uint8_t kNetworkTab = 5;

inline constexpr std::string_view kWaitingForSetupText = "Waiting for the host's Setup\u2026";
inline constexpr std::string_view kDefaultOptionsText = "The host plays with the game's default options.";
inline constexpr std::string_view kDefaultWeaponsText = "The host plays with the game's default weapons.";
inline constexpr std::string_view kHostSetupKey = "multiplayer-host-setup";
inline constexpr std::string_view kHostOptionsKey = "multiplayer-host-options";
inline constexpr std::string_view kHostWeaponsKey = "multiplayer-host-weapons";
inline constexpr std::string_view kHostWeaponSettingsKey = "multiplayer-host-weapon-settings";
inline constexpr std::string_view kHostLandscapeKey = "multiplayer-host-landscape";
inline constexpr std::string_view kHostNetworkKey = "multiplayer-host-network";
inline constexpr std::string_view kPreviewKey = "received-landscape-preview";
inline constexpr std::string_view kReceivedLandscapeTexture = "received-network-landscape";
inline constexpr std::string_view kTerrainEditorLandscape = "Terrain editor landscape";
inline constexpr std::uint16_t kLandscapeBackdropBitmap = 230;
inline constexpr std::size_t kWeaponRows = 38;

// What the view needs of the desktop around it. The resources are those imported from the earlier
// game's front end; null pointers draw the built-in labels and plain boxes. The view reads the
// network record and returns its changes (`HostSetupViewActions`) for the record's owner to apply.
struct HostSetupDesk {
  const multiplayer::MultiplayerState& state;
  const frontend_menu::FrontendStringTables* strings = nullptr;
  // The imported dialog templates: 4900 + r lists the controls of weapon r.
  const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs = nullptr;
  const std::map<std::uint16_t, ui::TextureHandle>* bitmaps = nullptr;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  // The check of the host's Setup against this player's game data, for the Setup with this digest
  // (the multiplayer jobs' `ensure_setup_check` with the desktop's check service).
  std::function<void(const net::DigestRecord&, const network_lobby::NetworkSetup&)> check_setup{};
};

// The changes the view asks of the network record: the weapon row chosen, and the texture made
// this frame from the received picture for the Setup of `digest`.
struct PreviewTextureMade {
  ui::TextureHandle texture;
  net::DigestRecord digest{};
};
struct HostSetupViewActions {
  std::optional<std::uint8_t> chosen_weapon;
  std::optional<PreviewTextureMade> preview_texture;
};

// Applies the view's changes to the record through its named transitions.
void apply_host_setup_view_actions(multiplayer::MultiplayerState& state, const HostSetupViewActions& actions);

// Before the joiner's tabs are drawn, the record follows the game-data folder open now (none when
// no folder is chosen), which the landscape preview and the Setup check belong to, when the tab
// shown draws the preview (the landscape tab); `multiplayer::follow_preview_asset_store` does the
// same before the preview is drawn alone.
void follow_host_setup_view_store(multiplayer::MultiplayerState& state,
                                  const std::shared_ptr<const assets::AssetStore>& asset_store);

// The landscape panel's text: the landscape's name, its description for a terrain editor
// landscape, and whether it changed with the host's last change.
struct HostLandscapeText {
  std::string name;
  std::optional<std::string> description;
  bool changed = false;
  friend bool operator==(const HostLandscapeText&, const HostLandscapeText&) = default;
};

// "—" when every team place is empty, the count when all filled places have the same, "Mixed"
// otherwise.
[[nodiscard]] std::string tumbets_per_team_text(const network_lobby::NetworkSetup& setup);

// The rows of each tab for the shown Setup and settings (the view state's), with their marks; the
// option and weapon rows are none when the host's scheme is the game's default.
[[nodiscard]] std::vector<HostSetupRow> host_option_rows(const multiplayer::HostSetupViewState& view);
[[nodiscard]] std::optional<std::vector<HostSetupRow>> host_weapon_rows(
    const multiplayer::HostSetupViewState& view, const frontend_menu::FrontendStringTables* strings,
    const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs);
[[nodiscard]] std::vector<HostSetupRow> host_weapon_setting_rows(
    const multiplayer::HostSetupViewState& view, std::size_t weapon,
    const frontend_menu::FrontendStringTables* strings,
    const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs);
[[nodiscard]] std::optional<HostLandscapeText> host_landscape_text(
    const multiplayer::HostSetupViewState& view);
[[nodiscard]] std::vector<HostSetupRow> host_network_rows(const multiplayer::HostSetupViewState& view,
                                                          const frontend_menu::FrontendStringTables* strings);

// The picture box of the host's landscape at `rect`: a black sunken box that makes sure the Setup
// is checked (by `digest`, the digest the lobby kept when the Setup arrived, so that it is not
// encoded and hashed again every frame), shows the picture of the host's terrain once the check
// passed (the texture "received-network-landscape", made once per picture, inset by 3 points) and
// registers an image node "Host landscape preview". Without a Setup nothing is checked or shown.
// Another game-data store than the one the preview was made with (a folder chosen, closed or opened
// again) first discards the picture, the texture, the running check and its outcome: the owner
// calls `multiplayer::follow_preview_asset_store` just before.
void draw_received_landscape_preview(const HostSetupDesk& desktop, ui::Ui& ui, const ui::Rect& rect,
                                     const network_lobby::NetworkSetup* setup,
                                     const net::DigestRecord& digest, HostSetupViewActions& actions);

// Draws the chosen tab's panel into the lobby page's dialog area. False for the Teams and Your
// Teams tabs, which the page draws itself; true for tabs 2 to 5. The widgets it makes join the
// geometry's tab stops under their panel's control; a press on a list row queues its sound and a
// weapon row chosen becomes `selected_host_weapon` once the actions are applied. The owner calls
// `follow_host_setup_view_store` just before.
bool draw_host_setup_view(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                          HostSetupViewActions& actions);

}  // namespace zk::joiner_view
