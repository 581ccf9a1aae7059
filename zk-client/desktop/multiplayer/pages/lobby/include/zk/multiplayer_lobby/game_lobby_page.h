// The game lobby page: what a player sees inside a network game before the match starts. The
// players with their teams, the chat, the join code, the members who only watch, the tabs and the
// tab's content (the game's teams with Go or Eyes, the host's room settings, a member's own teams).
// The page reads this frame's copy of the lobby and the network game's record, which only the
// record's owner changes: the page returns its changes (`lobby_page_actions.h`), the owner applies
// them in the order they were made, and the player's requests reach the lobby once at the end of
// the frame; what the page returns feeds the screen's action bar.
//
// In the lists whose choice changes the game (the team slots, the own teams) the arrow keys only
// move the focus: Space or Enter chooses the focused row, so that walking through a list never
// takes, releases or offers a team.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/multiplayer_pages/row_list.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::dialog_geometry {
struct DialogGeometry;
}
namespace zk::formats {
class TeamPool;
}
namespace zk::frontend_menu {
struct DialogTemplate;
struct FrontendStringTables;
}  // namespace zk::frontend_menu
namespace zk::multiplayer {
struct MultiplayerState;
struct TypedDrafts;
class HostedSetupDesktop;
}  // namespace zk::multiplayer
namespace zk::net {
struct DigestRecord;
}
namespace zk::network_host {
class MultiplayerDesktop;
}
namespace zk::network_lobby {
struct NetworkSetup;
}
namespace zk::ui {
class Ui;
}

namespace zk::multiplayer_lobby {

struct LobbyPageState;

inline constexpr std::string_view kPlayersKey = "multiplayer-players";
inline constexpr std::string_view kWatchersKey = "multiplayer-watchers";
inline constexpr std::string_view kTeamsKey = "multiplayer-teams";
inline constexpr std::string_view kChatEntryKey = "multiplayer-chat-entry";
inline constexpr std::string_view kHostTabKey = "multiplayer-host-tab";
inline constexpr std::string_view kJoinerTabKey = "multiplayer-joiner-tab";
inline constexpr std::uint64_t kChatCharacterLimit = 200;

inline constexpr std::string_view kTeamsHint = "A list of the teams entered into the current game.";
inline constexpr std::string_view kCopyCodeHint = "Copy the join code to send to your friends.";
inline constexpr std::string_view kCodeCopiedText = "Join code copied. Send it to your friends.";
inline constexpr std::string_view kOpenSlotText = "Open \u2014 select to play";

// The dialog templates of the page: the host's and a member's.
inline constexpr std::uint16_t kHostTemplate = 203;
inline constexpr std::uint16_t kJoinerTemplate = 205;

// Control numbers of the page's template controls, which order the keyboard focus.
inline constexpr std::uint32_t kHostTabsControl = 1200;
inline constexpr std::uint32_t kJoinerTabsControl = 1203;
inline constexpr std::uint32_t kDoorControl = 1066;
inline constexpr std::uint32_t kTeamRowsControl = 1032;
inline constexpr std::uint32_t kGoControl = 1121;
inline constexpr std::uint32_t kEyesControl = 1202;

// The host's tabs and a member's.
inline constexpr std::uint8_t kTeamsTab = 0;
inline constexpr std::uint8_t kSettingsTab = 1;
inline constexpr std::uint8_t kYourTeamsTab = 1;
inline constexpr std::uint8_t kOptionsTab = 2;
inline constexpr std::uint8_t kNetworkTab = 5;

// Frontend sounds of the page.
inline constexpr std::uint8_t kJoinerTabSound = 9;
inline constexpr std::uint8_t kGoSound = 9;
inline constexpr std::uint8_t kEyesSound = 25;
inline constexpr std::uint8_t kDoorSound = 28;

// What an in-game page hands the screen's action bar, taken from the frame's lobby copy.
struct InGamePageSummary {
  std::optional<std::string> start_blocker{};  // host: why the match cannot start yet
  std::shared_ptr<const network_lobby::NetworkSetup> setup{};
  bool is_host = false;
  bool local_ready = false;
  bool starting = false;
};

[[nodiscard]] InGamePageSummary in_game_page_summary(const LobbyPageState& view);

// What the page needs of the desktop around it: the network game's record, read only, and its
// drafts, which the chat entry edits in place. Every pointer may be null: without the network
// desktop no lobby action is carried out, without the hosted setup the settings are not applied,
// without resources every part draws its fallback. The page reads only whether the host's setup
// changed from the network desktop; the record's owner carries the page's changes out with it.
struct LobbyPageDesk {
  const multiplayer::MultiplayerState& state;
  multiplayer::TypedDrafts& drafts;
  network_host::MultiplayerDesktop* network = nullptr;
  multiplayer::HostedSetupDesktop* hosted = nullptr;
  // The player's imported team pool, whose records are its own teams.
  const formats::TeamPool* team_pool = nullptr;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  const std::map<std::uint16_t, ui::TextureHandle>* bitmaps = nullptr;
  const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialog_templates = nullptr;
  const frontend_menu::FrontendStringTables* strings = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  std::function<void(std::string)> copy_text{};
  // A member's check of the host's Setup with this digest against this player's game data, behind
  // the Landscape tab's preview, and the game-data folder open now that the preview belongs to.
  std::function<void(const net::DigestRecord&, const network_lobby::NetworkSetup&)> check_setup{};
  std::shared_ptr<const assets::AssetStore> asset_store{};
};

// The game's team list, one row per slot: "{team name}: {occupant}", enabled as the slot allows.
[[nodiscard]] std::vector<multiplayer_pages::MultiplayerListRow> team_slot_rows(const LobbyPageState& view);

// The record's owner runs one frame of the page at the page origin: it keeps the lobby's Setup
// share, reads this frame's lobby copy, draws the page over it and applies the page's changes as the
// page hands them over. Nothing, drawing nothing, outside a lobby. `state` is the record the desk
// reads.
std::optional<InGamePageSummary> game_lobby_page(const LobbyPageDesk& desk,
                                                 multiplayer::MultiplayerState& state, ui::Ui& ui,
                                                 ui::Vec2 origin);

}  // namespace zk::multiplayer_lobby
