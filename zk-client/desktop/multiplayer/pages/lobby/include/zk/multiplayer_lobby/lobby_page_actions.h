// The game lobby page's changes to the network game's record. The page reads the record and never
// writes it: each part of its frame (the players, the chat, the watchers, the tab row, the door,
// the tab's content and the lobby's requests) returns what it asks for, and the record's owner
// applies it through the record's named operations, in the order it was asked for, before a later
// part of the same frame reads the record again (the member chosen that the watchers draw, the tab
// chosen whose content follows, the room settings draft that Apply reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "zk/joiner_view/host_setup_panels.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_lobby/game_lobby_page.h"
#include "zk/net/session_error.h"
#include "zk/network_host/lobby_actions.h"

namespace zk::multiplayer_lobby {

// A member's row chosen in the players or the watchers list.
struct ChooseLobbyMember {
  net::PeerId member{};
  friend bool operator==(const ChooseLobbyMember&, const ChooseLobbyMember&) = default;
};
// A sentence for the status line (the join code copied, the answer to Eyes).
struct ShowStatusLine {
  std::string text;
  friend bool operator==(const ShowStatusLine&, const ShowStatusLine&) = default;
};
// A member's view of the host's Setup brought up to date before the tab row.
struct RefreshHostSetupView {
  friend bool operator==(const RefreshHostSetupView&, const RefreshHostSetupView&) = default;
};
// The host's or a member's tab chosen.
struct ChooseLobbyTab {
  bool host = false;
  std::uint8_t tab = 0;
  friend bool operator==(const ChooseLobbyTab&, const ChooseLobbyTab&) = default;
};
// The host opens or closes the room's door; a refusal's sentence goes to the status line.
struct SetRoomDoor {
  bool open = false;
  friend bool operator==(const SetRoomDoor&, const SetRoomDoor&) = default;
};
// The row of the host's room settings list to edit.
struct ChooseRoomSetting {
  std::uint8_t row = 0;
  friend bool operator==(const ChooseRoomSetting&, const ChooseRoomSetting&) = default;
};
// The host's room settings as edited this frame.
struct KeepRoomSettingsDraft {
  multiplayer::RoomSettings draft;
  friend bool operator==(const KeepRoomSettingsDraft&, const KeepRoomSettingsDraft&) = default;
};
// The host's Apply: the edited room settings and local setup go to the room.
struct ApplyRoomSettings {
  friend bool operator==(const ApplyRoomSettings&, const ApplyRoomSettings&) = default;
};
// Before a member's host setup view is drawn, the record follows the game-data folder open now.
struct FollowHostSetupStore {
  friend bool operator==(const FollowHostSetupStore&, const FollowHostSetupStore&) = default;
};
// What a member's host setup view asked for (the weapon row chosen, the preview texture made).
struct HostSetupViewChanges {
  joiner_view::HostSetupViewActions changes;
};
// A member offers these of its own teams to the host (again, when unchanged).
struct OfferOwnTeams {
  std::vector<std::size_t> teams;
  friend bool operator==(const OfferOwnTeams&, const OfferOwnTeams&) = default;
};
// A member gives up its teams and offers to watch the game instead.
struct WatchInstead {
  friend bool operator==(const WatchInstead&, const WatchInstead&) = default;
};
// The frame's requests to the lobby (the slot picked or given up, the member dismissed, the chat
// line sent, Go), carried out once at the end of the frame; a dismissed member is no longer chosen.
struct RunLobbyActions {
  network_host::LobbyActions actions;
};

using LobbyPageAction =
    std::variant<ChooseLobbyMember, ShowStatusLine, RefreshHostSetupView, ChooseLobbyTab, SetRoomDoor,
                 ChooseRoomSetting, KeepRoomSettingsDraft, ApplyRoomSettings, FollowHostSetupStore,
                 HostSetupViewChanges, OfferOwnTeams, WatchInstead, RunLobbyActions>;
using LobbyPageActions = std::vector<LobbyPageAction>;

// Where the page hands its changes to the record's owner: with the changes made since the last
// hand-over, at each point where a later part of the frame reads the record, and at the end.
using LobbyPageSettle = std::function<void(const LobbyPageActions&)>;

// The changes of one frame of the page, collected part by part and handed over at those points.
class LobbyPageChanges {
 public:
  explicit LobbyPageChanges(const LobbyPageSettle& settle) : settle_(settle) {}
  void add(LobbyPageAction action) { pending_.push_back(std::move(action)); }
  // Hands the changes made since the last hand-over to the owner; nothing when there are none.
  void settle();

 private:
  const LobbyPageSettle& settle_;
  LobbyPageActions pending_;
};

// One frame of the page over this frame's lobby copy at the page origin. It reads the record
// through the desk and changes only the drafts its widgets edit; its other changes go to `settle`.
[[nodiscard]] InGamePageSummary draw_game_lobby_page(const LobbyPageDesk& desk, const LobbyPageState& view,
                                                     ui::Ui& ui, ui::Vec2 origin,
                                                     const LobbyPageSettle& settle);

// Applies the page's changes to the record through its named operations, in order; the lobby's
// requests and Apply are carried out with the desk's network desktop and hosted setup (none: not
// carried out).
void apply_lobby_page_actions(const LobbyPageDesk& desk, multiplayer::MultiplayerState& state,
                              const LobbyPageActions& actions);

}  // namespace zk::multiplayer_lobby
