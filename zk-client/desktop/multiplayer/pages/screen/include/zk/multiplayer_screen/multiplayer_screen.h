// The original-style multiplayer screen: a fixed 636 x 431 page centred in the window (scrolled in
// both directions when the window is smaller), with its tab row or, during a network game, its
// title tab, the Back or Leave game button, the selected tab's content and the status line, whose
// sentence stays readable until the pointer or the keyboard focus moves after it appeared. The
// screen's parts read the network game's record and return their changes, which the screen's owner
// applies through the record's operations; what it needs of the desktop beyond that (sounds, saving
// the settings record, leaving the page or the game) it asks its desk for.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/multiplayer/nation_choice.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::formats {
class TeamPool;
}  // namespace zk::formats

namespace zk::frontend_menu {
struct DialogTemplate;
struct FrontendStringTables;
}  // namespace zk::frontend_menu

namespace zk::multiplayer {
struct MultiplayerState;
class HostedSetupDesktop;
}  // namespace zk::multiplayer

namespace zk::network_host {
class MultiplayerDesktop;
}  // namespace zk::network_host

namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby

namespace zk::multiplayer_pages {
struct MultiplayerIcons;
}  // namespace zk::multiplayer_pages

namespace zk::net {
struct DigestRecord;
}  // namespace zk::net

namespace zk::network_host {
struct LobbyActions;
struct LobbyPageFields;
}  // namespace zk::network_host

namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::multiplayer_screen {

inline constexpr ui::Vec2 kPageSize{636.0F, 431.0F};
inline constexpr std::string_view kMessageAnchorKey = "multiplayer-message-anchor";
inline constexpr std::string_view kTabKey = "multiplayer-tab";
inline constexpr std::string_view kLobbyTabKey = "multiplayer-lobby-tab";
inline constexpr std::string_view kBackKey = "multiplayer-back";
inline constexpr std::string_view kStatusKey = "multiplayer-status";
inline constexpr std::string_view kPageKey = "original-multiplayer";
inline constexpr std::string_view kTabListName = "Multiplayer pages";
inline constexpr std::uint8_t kTabSound = 24;

inline constexpr std::string_view kInternetSentence =
    "Quick Join finds you a game, or create one and invite friends with its code.\nLobby service {}, relay "
    "{}.";
inline constexpr std::string_view kDirectHosting = "none, games are hosted directly";
inline constexpr std::string_view kRoomsSentence =
    "Enter a room to chat with its members and join their games, or create your own room.";
inline constexpr std::string_view kLocalNetworkSentence =
    "Create a game on this computer, or join one found on your local network.";
inline constexpr std::string_view kOptionsSentence =
    "Choose the Internet servers and local-network search, or check a shared replay.";
inline constexpr std::string_view kBackHint = "Return to the main menu.";
inline constexpr std::string_view kLeaveGameHint = "Leave this game and return to the multiplayer menu.";

inline constexpr std::string_view kReadyKey = "multiplayer-ready";
inline constexpr std::string_view kLobbyActionKey = "multiplayer-lobby-action";
inline constexpr std::string_view kCancelChangesHint = "Forget the settings changed since the last Apply.";
inline constexpr std::string_view kApplySetupHint =
    "Share the next landscape from your local Setup; every player confirms it.";
inline constexpr std::string_view kSaveReplayHint =
    "Save the last match so others can watch it with their own game data.";

// What the screen asks of the desktop around it, and the network game's record it reads.
struct MultiplayerScreenDesk {
  const multiplayer::MultiplayerState& state;
  // The imported front-end bitmaps (none before an import: every part draws its fallback).
  const std::map<std::uint16_t, ui::TextureHandle>* bitmaps = nullptr;
  // Dialog template 198, whose font the page takes; none draws in the regular body font.
  const frontend_menu::DialogTemplate* page_template = nullptr;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  // The connection mode changed: the multiplayer settings record is saved with it.
  std::function<void(std::uint8_t)> save_connection{};
  // Back: the shell's leave request, which returns to the main menu.
  std::function<void()> leave_page{};
  // Leave game: the lobby's leave action.
  std::function<void()> leave_game{};
  // Saves the player name and nation to the multiplayer settings record; a refusal's sentence.
  std::function<std::optional<std::string>(std::string_view name, std::uint8_t nation)> save_settings{};
  multiplayer::NationFlags flags{};
  // Hosts a game from the local setup (listed, or private with a join code); a refusal's sentence.
  std::function<std::optional<std::string>(bool private_game)> host_game{};
  // "Verify replay": the shared replay at the typed path is read and its proof started; the outcome
  // reaches the status line.
  std::function<void()> verify_replay{};
  // Joins the game at the address ("enet://IP:PORT" or "noray://SERVER/ID");
  // a refusal's sentence.
  std::function<std::optional<std::string>(std::string_view address)> join_address{};
  // "Save": the servers draft is checked, used and written to the servers record; the outcome
  // reaches the status line.
  std::function<void()> save_servers{};
  // The network pages' actions of a frame carried out against the network game.
  std::function<void(const network_host::LobbyActions&, network_host::LobbyPageFields&)>
      apply_lobby_actions{};
  // Whether the host's room settings or local setup changed since it applied them.
  std::function<bool()> room_setup_changed{};
  // Makes sure the host's Setup with this digest is checked against this player's game data, and
  // the game-data folder open now, which the landscape preview belongs to.
  std::function<void(const net::DigestRecord&, const network_lobby::NetworkSetup&)> check_setup{};
  std::shared_ptr<const assets::AssetStore> asset_store{};
  // During a network game: the lobby's view of the desktop, the local setup the host applies, the
  // player's own teams, the imported dialog templates and front-end strings of the network pages
  // (none: their built-in rectangles and texts) and the clipboard. Without them the lobby page draws
  // its fallbacks and carries out nothing.
  network_host::MultiplayerDesktop* network = nullptr;
  multiplayer::HostedSetupDesktop* hosted = nullptr;
  const formats::TeamPool* team_pool = nullptr;
  const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialog_templates = nullptr;
  const frontend_menu::FrontendStringTables* strings = nullptr;
  std::function<void(std::string)> copy_text{};
  // A member's check of the host's Setup against this computer's game data, run on a worker; none
  // without a game-data folder.
  const std::function<std::expected<std::shared_ptr<const ui::ColorImage>, std::string>(
      const network_lobby::NetworkSetup&)>* setup_check = nullptr;
  // "Save shared replay": the last network match's replay saved; the outcome reaches the status line.
  std::function<void()> save_replay{};
};

// The title tab's label during a network game.
inline constexpr std::string_view kBetweenRoundsTitle = "Between rounds";
// The between-round page lies this far below the screen's origin.
inline constexpr float kBetweenRoundTop = 26.0F;

// The sentence the status line shows: the status text (with the in-game page's message on a second
// line), else nothing during a network game, else the tab's own sentence.
[[nodiscard]] std::string multiplayer_status_sentence(const multiplayer::MultiplayerState& state,
                                                      std::optional<std::string_view> page_message);

// The page's top-left corner for a content rectangle: the page centred on whole points.
[[nodiscard]] ui::Vec2 multiplayer_page_origin(const ui::Rect& content);

// The whole page in the frame's central panel: black around it, the artwork, the screen and its
// modals. The owner of the screen's frame: it applies to `state`, the record the desk reads (the
// same object), what each part asked for right after that part, and hands `state` on to the in-game
// pages.
void multiplayer_central_panel(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state,
                               ui::Ui& panel);

// The page's content at `origin`, the owner's share of the frame inside the page (everything but
// the modals).
void multiplayer_screen(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state, ui::Ui& ui,
                        ui::Vec2 origin);

}  // namespace zk::multiplayer_screen
