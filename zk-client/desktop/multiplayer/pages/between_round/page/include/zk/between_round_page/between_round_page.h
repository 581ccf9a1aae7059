// The page the multiplayer screen shows between the rounds of a network series: the lobby chat on a
// public and a private board with the members as the private board's recipients, the message entry,
// the table of the series' teams with their victories (sortable by team or by victories), the preview
// of the host's landscape and, for the host, Go for the next round. The page draws from this frame's
// copy of the lobby, keeps its choices in the between-round state and hands the frame's chat line and
// Go to the lobby once, at the end of its frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/joiner_view/host_setup_panels.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::frontend_menu {
struct DialogTemplate;
struct FrontendStringTables;
}  // namespace zk::frontend_menu
namespace zk::multiplayer {
struct BetweenRoundState;
struct MultiplayerState;
struct TypedDrafts;
}
namespace zk::multiplayer_pages {
struct MultiplayerIcons;
}
namespace zk::net {
struct DigestRecord;
}
namespace zk::network_lobby {
struct NetworkSetup;
}
namespace zk::ui {
class Ui;
}

namespace zk::multiplayer_between_round {

inline constexpr std::string_view kBoardKey = "network-between-board";
inline constexpr std::string_view kMembersKey = "network-between-members";
inline constexpr std::string_view kChatEntryKey = "network-between-chat-entry";
inline constexpr std::string_view kTeamsKey = "network-between-teams";
inline constexpr std::string_view kSortKey = "network-between-sort";
inline constexpr std::string_view kTeamRowsKey = "network-between-team-rows";
inline constexpr std::string_view kGoKey = "network-between-go";
inline constexpr std::string_view kTeamsListLabel = "Network between-round teams";
inline constexpr std::string_view kUnavailableText = "Unavailable";
inline constexpr std::uint64_t kChatEntryLimit = 99;
inline constexpr std::uint16_t kHostTemplate = 245;
inline constexpr std::uint16_t kJoinerTemplate = 246;

// The sounds the page asks for.
inline constexpr std::uint8_t kBoardSound = 9;
inline constexpr std::uint8_t kRecipientSound = 10;
inline constexpr std::uint8_t kPrivateLineSound = 12;
inline constexpr std::uint8_t kPublicLineSound = 13;
inline constexpr std::uint8_t kRowSound = 25;
inline constexpr std::uint8_t kGoSound = 28;

// What the page needs of the desktop around it. Null resources draw the built-in rectangles, texts,
// a push button for Go and rows without icons.
struct BetweenRoundDesk {
  const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs = nullptr;
  const frontend_menu::FrontendStringTables* strings = nullptr;
  const std::map<std::uint16_t, ui::TextureHandle>* bitmaps = nullptr;
  const multiplayer_pages::MultiplayerIcons* icons = nullptr;
  std::function<void(std::uint8_t)> request_sound{};
  // Carries the frame's actions out against the network game (`apply_lobby_actions` with the
  // desktop's multiplayer desktop).
  std::function<void(const network_host::LobbyActions&, network_host::LobbyPageFields&)> apply_actions{};
  // Whether the host's room settings or local setup changed since it applied them.
  std::function<bool()> room_setup_changed{};
  // The Setup check behind the landscape preview, and the game-data folder open now that the
  // preview belongs to.
  std::function<void(const net::DigestRecord&, const network_lobby::NetworkSetup&)> check_setup{};
  std::shared_ptr<const assets::AssetStore> asset_store{};
};

// What the page asks of the network game: the preview's changes, and the frame's chat line and Go
// with the page's fields, for the lobby.
struct BetweenRoundLobbyRequest {
  network_host::LobbyActions actions;
  network_host::LobbyPageFields fields;
};
struct BetweenRoundActions {
  joiner_view::HostSetupViewActions preview;
  std::optional<BetweenRoundLobbyRequest> lobby;
};
struct BetweenRoundFrame {
  multiplayer_lobby::InGamePageSummary summary;
  BetweenRoundActions actions;
};

// One frame of the page over this frame's lobby, with its dialog's origin at `origin`. It reads the
// network record, changes only its own between-round record and the chat line it edits, and returns
// the rest for the record's owner.
[[nodiscard]] BetweenRoundFrame between_round_page(const BetweenRoundDesk& desk,
                                                   const multiplayer::MultiplayerState& state,
                                                   const multiplayer_lobby::LobbyPageState& lobby,
                                                   multiplayer::BetweenRoundState& page,
                                                   multiplayer::TypedDrafts& drafts, ui::Ui& ui, ui::Vec2 origin);

// The record's owner runs one frame of the page: it keeps the lobby's Setup share, follows the
// game-data folder the preview belongs to, draws the page and applies what it returned, in that
// order. Nothing without a lobby (or without the between-round state).
std::optional<multiplayer_lobby::InGamePageSummary> network_between_round_page(const BetweenRoundDesk& desk,
                                                                              multiplayer::MultiplayerState& state,
                                                                              ui::Ui& ui, ui::Vec2 origin);

}  // namespace zk::multiplayer_between_round
