// The lobby's "Landscape" panel, its "Chat" panel and the invite row under the chat. The landscape
// is the picture of the terrain the shared Setup builds, as this computer's Setup check of that
// Setup made it (the host's own Setup is checked the same way), with a caption saying where the
// terrain comes from; the host also gets the way to the Play setup. The chat shows the game's lines,
// the line being typed and Send; the invite row shows the invite code with Copy code, or why there is
// none. Like the rest of the lobby the panels change nothing themselves: they queue `OnlineAction`s.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/net/digest_record.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::menu {
struct MenuFrame;
}  // namespace zk::menu
namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby
namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::menu_online_lobby {

inline constexpr std::string_view kLandscapeTextureName = "online-lobby-landscape";
inline constexpr std::string_view kLandscapeKey = "online-lobby-landscape";
inline constexpr std::string_view kEditSetupKey = "online-lobby-edit-setup";
inline constexpr std::string_view kLobbyChatKey = "online-lobby-chat";
inline constexpr std::string_view kLobbySendKey = "online-lobby-send";
inline constexpr std::string_view kLobbyCopyKey = "online-lobby-copy";

inline constexpr std::string_view kWaitingForSetupText = "Waiting for the host's Setup";
inline constexpr std::string_view kBuildingLandscapeText = "Building the landscape\u2026";
inline constexpr std::string_view kPreviewFailedText = "The landscape preview could not be built: ";
inline constexpr std::string_view kCurrentLandscapeText = "Current landscape";
inline constexpr std::string_view kEditorLandscapeText = "Terrain editor landscape";
inline constexpr std::string_view kEditSetupText = "Change in Play setup \u203A";
inline constexpr std::string_view kSayHelloText = "Say hello to the other players.";
inline constexpr std::string_view kChatHintText = "Message the game\u2026";
inline constexpr std::string_view kLocalNetworkGameText = "Local network game";
inline constexpr std::string_view kInviteAfterListingText = "The invite code appears once the game is listed.";
inline constexpr std::uint64_t kLobbyChatChars = 200;

// The landscape preview the lobby shows: the texture made from the Setup check's picture and the
// digest of the Setup it belongs to. One texture at a time: a new one releases the one before.
struct LandscapePreviewCache {
  net::DigestRecord shown_digest{};
  std::optional<ui::TextureHandle> texture{};
};

// What the desktop's Setup check holds for the Setup of the view: the Setup's digest (none when the
// Setup could not be encoded), its picture once the check passed, and why the landscape could not
// be built once it failed (the check is not run again for the same Setup).
struct LandscapePreview {
  std::optional<net::DigestRecord> digest{};
  std::shared_ptr<const ui::ColorImage> image{};
  std::optional<std::string> failure{};
  bool pending = false;
};

// Registers the picture as the texture "online-lobby-landscape" (linear sampling, clamped at the
// edges) for the Setup of `digest`, releasing the cache's texture before; returns the new one.
ui::TextureHandle store_lobby_landscape(const ui::UiContext& context, const net::DigestRecord& digest,
                                        std::shared_ptr<const ui::ColorImage> image,
                                        LandscapePreviewCache& cache);

// The caption under the picture: where the Setup's terrain comes from.
struct LandscapeCaption {
  std::string title{};
  std::optional<std::string> subtitle{};
  friend bool operator==(const LandscapeCaption&, const LandscapeCaption&) = default;
};
[[nodiscard]] LandscapeCaption landscape_caption(const network_lobby::NetworkSetup* setup);

// The sentence of the invite row without an invite code: "Local network game" for a game on the
// local network, else for the host that the code comes once the game is listed, else none.
[[nodiscard]] std::optional<std::string_view> invite_row_text(const menu_online::LobbyPageView& view);

// The "Landscape" panel's content for one frame; the host's "Change in Play setup ›" queues
// `OpenPlaySetup`.
void lobby_landscape_panel(menu::MenuFrame& frame, LandscapePreviewCache& cache,
                           const menu_online::LobbyPageView& view, const ui::Rect& content,
                           const LandscapePreview& preview, std::vector<menu_online::OnlineAction>& actions);

// The "Chat" panel's content for one frame: the log, the line being typed in `draft` with Send (a
// submit or Send queues `SendChat`), and the invite row (Copy code queues `CopyInviteCode`).
void lobby_chat_panel(menu::MenuFrame& frame, menu_online::OnlineFieldFocus& focus, std::string& draft,
                      const menu_online::LobbyPageView& view, const ui::Rect& content,
                      std::vector<menu_online::OnlineAction>& actions);

}  // namespace zk::menu_online_lobby
