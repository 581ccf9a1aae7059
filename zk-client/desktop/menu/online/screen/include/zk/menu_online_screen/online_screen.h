// The modern menu's Online screen over the desktop: while the shell stands on its Multiplayer page
// and the modern menu draws, the menu root draws the Online section there instead of the
// original-style multiplayer screen. The screen builds the page's view of the multiplayer state
// each frame, keeps the page's fields between frames, and applies the page's actions after it has
// drawn, in the order raised, with the multiplayer state's real services: the tab and the saved
// connection preference, the lobby listing, the game browser's joins of listed games and rooms and
// leaving a room, quick join, joins by address and by invite code, and in a game's lobby the slot
// claims and give-ups, the host's dismissals, the own teams offered, watching only, the game's
// password, the ready flag, the chat line, the host's Go!, door, settings draft, Apply and Cancel
// changes, the shared replay saved, the invite code copied, and leaving; the lobby's landscape is the
// picture of the Setup check, which checks the host's own Setup as it checks a member's. The dialogs over the root
// host games and create rooms, answer a refused name, a room's password and its chat, and save the
// servers and check a shared replay. Back on the root leaves the Multiplayer page; in a lobby the
// lobby frame asks first.
#pragma once

#include <memory>
#include <span>

#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_root_page.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::menu_online {
struct OnlinePageState;
struct LobbyPageFields;
}  // namespace zk::menu_online
namespace zk::menu_online_lobby {
struct LandscapePreviewCache;
}  // namespace zk::menu_online_lobby

namespace zk::menu_online_screen {

// The choices of one frame's online pages applied to the desktop, in the order raised: the
// multiplayer state's services change the session, and the page's own fields, the frame's cues and
// its notice answer them.
void apply_online_actions(shell::DesktopState& desktop, menu::MenuFrame& frame,
                          menu_online::OnlinePageState& page,
                          std::span<const menu_online::OnlineAction> actions);

class OnlineScreen final : public menu::MenuScreenPages {
 public:
  OnlineScreen();
  OnlineScreen(const OnlineScreen&) = delete;
  OnlineScreen& operator=(const OnlineScreen&) = delete;
  ~OnlineScreen() override;

  // The desktop this frame's screen draws over; it must outlive the frame.
  void lend(shell::DesktopState& desktop) { desktop_ = &desktop; }

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  [[nodiscard]] const menu_online::OnlinePageState& page_state() const { return *page_; }

 private:
  shell::DesktopState* desktop_ = nullptr;
  std::unique_ptr<menu_online::OnlinePageState> page_;
  std::unique_ptr<menu_online::LobbyPageFields> lobby_fields_;
  std::unique_ptr<menu_online_lobby::LandscapePreviewCache> landscape_;
};

}  // namespace zk::menu_online_screen
