// What the multiplayer screen's parts ask of the network game's record and of the desktop. The
// tabs, the in-game action bar, the join password prompt and the modals read the record, edit only
// the typed drafts in place, and return their changes in the order they made them; the screen's
// owner (`multiplayer_central_panel`) applies each part's changes right after the part was drawn,
// before anything later in the frame reads the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"

namespace zk::multiplayer_lobby {
struct InGamePageSummary;
}  // namespace zk::multiplayer_lobby

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::multiplayer_screen {

// A games list's header sorted every list by this column.
struct SortGameLists {
  std::uint8_t column = 0;
};
// A row of a games list chosen.
struct ChooseListedGame {
  std::size_t row = 0;
};
struct ChooseLocalGame {
  std::size_t row = 0;
};
// A name typed since the last save is saved now, before the operation that follows.
struct SavePlayerFields {};
struct QuickJoin {};
struct HostGame {
  bool private_game = false;
};
// The typed join code is checked and joined.
struct JoinByCode {};
struct JoinListedGame {
  std::string id;
};
struct JoinAddress {
  std::string address;
};
struct RefreshLobby {};
// The local network's browser closes, to open again with a fresh list.
struct RefreshLocalNetwork {};
struct VerifyReplay {};
struct UseDefaultServers {};
struct SaveServers {};
// The password typed in the prompt answers the host.
struct AnswerJoinPassword {};
// The player cancelled the join under way or the start.
struct CancelSession {
  std::string_view sentence;
};
// The rename dialog: a new name submitted (with the join to try again), dismissed, or kept open
// with the name typed so far.
struct SubmitRename {
  std::string name;
  std::optional<std::string> rejoin;
};
struct DropRename {};
struct KeepRename {
  multiplayer::RenameRetry retry;
};
// The host's action bar: the room settings changed since the last Apply are forgotten, the local
// setup is applied, the last match's replay is saved.
struct CancelRoomChanges {};
struct ApplyRoomSetup {};
struct SaveSharedReplay {};
// The frame's lobby requests of the action bar (its Ready, when pressed) go to the lobby.
struct HandToLobby {
  std::optional<bool> ready;
};

using ScreenAction =
    std::variant<SortGameLists, ChooseListedGame, ChooseLocalGame, SavePlayerFields, QuickJoin, HostGame,
                 JoinByCode, JoinListedGame, JoinAddress, RefreshLobby, RefreshLocalNetwork, VerifyReplay,
                 UseDefaultServers, SaveServers, AnswerJoinPassword, CancelSession, SubmitRename, DropRename,
                 KeepRename, CancelRoomChanges, ApplyRoomSetup, SaveSharedReplay, HandToLobby>;
using ScreenActions = std::vector<ScreenAction>;

// The selected tab's content below the player block while no network game exists (the Rooms tab
// aside, which draws its own): reads the record, edits the drafts in place.
[[nodiscard]] ScreenActions multiplayer_tab_page(const MultiplayerScreenDesk& desk,
                                                 multiplayer::TypedDrafts& drafts, ui::Ui& ui,
                                                 ui::Vec2 origin);

// The action bar's frame: the page message for the status line, and the bar's changes.
struct ActionBarFrame {
  std::optional<std::string> message;
  ScreenActions actions;
};

// The bar below an in-game page: Ready for everyone; for the host Cancel changes while the room
// settings or the local setup changed, and Apply Setup between rounds; Save shared replay while the
// last network match can be saved. Its Ready goes to the lobby at once (the frame's hand-over).
// The page message is the host's start blocker, or what a member's check of the host's Setup says
// (`setup_check`, which the owner kept going before the bar), or the hint for a member who only
// watches.
[[nodiscard]] ActionBarFrame in_game_action_bar(const MultiplayerScreenDesk& desk, ui::Ui& ui,
                                                ui::Vec2 origin,
                                                const multiplayer_lobby::InGamePageSummary& summary,
                                                std::optional<std::string> setup_check);

// Applies a part's changes to the record, and asks the desktop for what it carries out, in order.
void apply_screen_actions(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state,
                          const ui::UiContext& context, const ScreenActions& actions);

}  // namespace zk::multiplayer_screen
