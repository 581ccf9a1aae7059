// The online root page of the modern menu: the Internet and Local network tabs, Host game, Quick
// join, "Join a friend" by invite code or by an "enet://" or "noray://" address, the Servers…
// button, the status panel, and the places of the game browser and the online dialogs. The page
// only checks and dispatches: every choice that changes the network state is an `OnlineAction`
// queued for the desktop, which applies the queue in order after the frame's drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/menu_online/browser_row.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
struct MenuRootEvent;
struct MenuPromptEntry;
}  // namespace zk::menu
namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer

namespace zk::menu_online {

// The online session as the page sees it.
enum class OnlineSessionState : std::uint8_t { NoSession = 0, Lobby = 1, Starting = 2, Match = 3 };

// The dialog open over the online root.
enum class OnlineDialog : std::uint8_t {
  HostGame = 0,
  CreateRoom = 1,
  RoomChat = 2,
  Servers = 3,
  LeaveConfirmation = 4,
  None = 255,
};

// The connection tabs as the multiplayer state keeps them, and the saved connection preference.
inline constexpr std::uint8_t kInternetTab = 0;
inline constexpr std::uint8_t kLocalNetworkTab = 2;
inline constexpr std::uint8_t kPreferInternet = 1;
inline constexpr std::uint8_t kPreferLocalNetwork = 2;

// The longest text the join field takes, and the longest invite code.
inline constexpr std::uint64_t kJoinFieldChars = 256;
inline constexpr std::size_t kMaxInviteCodeBytes = 32;

// What the lobby service can do for this frame: available (also while a listing runs), offline (no
// local address), or unreachable with the lobby worker's failure text (possibly empty).
struct LobbyAvailability {
  enum class Kind : std::uint8_t { Available = 0, Offline = 1, Unreachable = 2 };
  Kind kind = Kind::Available;
  std::string message{};
  friend bool operator==(const LobbyAvailability&, const LobbyAvailability&) = default;
};

// The page's fields that outlive a frame, kept by the desktop's online screen.
enum class AfterPlayerCard : std::uint8_t { HostGame, QuickJoin, Join };

struct OnlinePageState {
  OnlineFields fields{};
  std::optional<double> join_shake_start{};
  std::optional<double> local_address_refreshed_at{};
  std::optional<double> root_last_drawn_at{};
  std::optional<double> lobby_frame_opened_at{};
  OnlineDialog dialog = OnlineDialog::None;
  double dialog_opened_at = 0.0;
  bool offline = false;
  std::string local_address_text{};
  // The texts the game browser and the online dialogs keep; the root only clears them.
  std::optional<std::string> dialog_text{};
  std::optional<std::string> join_text{};
  // The game browser's first visible row, and the focus it last brought into view.
  std::size_t browser_first_row = 0;
  std::optional<ui::WidgetId> browser_focus_seen{};
  // The host game dialog's unlisted switch, and whether a dialog waits for the request it started.
  bool host_unlisted = false;
  bool dialog_waiting = false;
  // The room chat's recipient: a member chosen for private lines, or none for everyone.
  std::optional<std::uint32_t> chat_recipient{};
  // Set by the root each frame it draws: where the game browser goes, and what the lobby service
  // can do.
  ui::Rect browser_area{};
  LobbyAvailability lobby_availability{};
  // The root's choice that opened the player card because no player name was given: it goes on
  // once the card has been shown and closed with a name, and is dropped when it closes without one.
  std::optional<AfterPlayerCard> after_player_card{};
  bool player_card_shown = false;
};

// What the page reads of the multiplayer state each frame.
struct OnlineRootView {
  OnlineSessionState session = OnlineSessionState::NoSession;
  std::uint8_t connection_tab = kInternetTab;
  std::uint8_t saved_connection = kPreferInternet;
  bool lobby_requested = false;
  bool online_job_running = false;
  bool lobby_list_job_running = false;
  bool room_open = false;
  // The lobby service's last failure; none when it answered or was never asked.
  std::optional<std::string> lobby_service_message{};
  std::string status_message{};
  std::string player_name{};
  // A modal of the hub (the player card among them) is open over the section.
  bool hub_modal_open = false;
};

// The view of the multiplayer state for this frame (a tab of the original-style pages reads as the
// Internet tab).
[[nodiscard]] OnlineRootView online_root_view(const multiplayer::MultiplayerState& state,
                                              std::uint8_t saved_connection);

// The choices of the online pages, applied by the desktop after the frame in the order raised.
struct SelectOnlineTab {
  std::uint8_t tab = kInternetTab;
  // The connection preference to store and save, when it differs from the saved one.
  std::optional<std::uint8_t> save_preference{};
  // Chosen by the user: the status line and the list position are cleared with it. A tab of the
  // original-style pages set back to the Internet tab is not.
  bool chosen = true;
  friend bool operator==(const SelectOnlineTab&, const SelectOnlineTab&) = default;
};
// The lobby service's games and rooms are listed for the game browser.
struct StartLobbyListing {
  friend bool operator==(const StartLobbyListing&, const StartLobbyListing&) = default;
};
// The local address read again by "Try again" ("Unavailable" without one), kept as this
// computer's address.
struct StoreLocalAddress {
  std::string address;
  friend bool operator==(const StoreLocalAddress&, const StoreLocalAddress&) = default;
};
// The shown tab's listing again (`refresh_online_listing`).
struct RefreshOnlineListing {
  friend bool operator==(const RefreshOnlineListing&, const RefreshOnlineListing&) = default;
};
struct StartQuickJoin {
  friend bool operator==(const StartQuickJoin&, const StartQuickJoin&) = default;
};
struct JoinAddress {
  std::string address;
  friend bool operator==(const JoinAddress&, const JoinAddress&) = default;
};
struct JoinCode {
  std::string code;
  friend bool operator==(const JoinCode&, const JoinCode&) = default;
};
// The lobby page's choices.
struct ClaimSlot {
  std::size_t slot = 0;
  friend bool operator==(const ClaimSlot&, const ClaimSlot&) = default;
};
struct GiveUpSlot {
  std::size_t slot = 0;
  friend bool operator==(const GiveUpSlot&, const GiveUpSlot&) = default;
};
struct DismissMember {
  std::uint32_t member_id = 0;
  friend bool operator==(const DismissMember&, const DismissMember&) = default;
};
// The own teams (indices into the view's own team names) offered from now on, in order.
struct OfferTeams {
  std::vector<std::size_t> teams;
  friend bool operator==(const OfferTeams&, const OfferTeams&) = default;
};
// Every offered team withdrawn and every held slot freed.
struct Spectate {
  friend bool operator==(const Spectate&, const Spectate&) = default;
};
struct LeaveGame {
  friend bool operator==(const LeaveGame&, const LeaveGame&) = default;
};
// A row of the game browser joined (`join_browser_row`).
struct JoinBrowserRow {
  BrowserRow row;
  friend bool operator==(const JoinBrowserRow&, const JoinBrowserRow&) = default;
};
// A room of the public lobby entered by its lobby id.
struct EnterLobbyRoom {
  std::string room_id;
  friend bool operator==(const EnterLobbyRoom&, const EnterLobbyRoom&) = default;
};
struct LeaveRoom {
  friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
};
// The host game dialog's game: unlisted (join by invite code only), its name as typed (empty: the
// default) and its password (none: an open game).
struct HostOnlineGame {
  bool unlisted = false;
  std::string name;
  std::optional<std::string> password;
  friend bool operator==(const HostOnlineGame&, const HostOnlineGame&) = default;
};
// The create room dialog's room: its trimmed name and its password (none: an open room).
struct CreateOnlineRoom {
  std::string name;
  std::optional<std::string> password;
  friend bool operator==(const CreateOnlineRoom&, const CreateOnlineRoom&) = default;
};
// A hosting or room request of a dialog given up.
struct CancelHostingRequest {
  friend bool operator==(const CancelHostingRequest&, const CancelHostingRequest&) = default;
};
// The host refused the player name: another one (trimmed, not empty) to become the player name,
// with the refused join tried again; or the refusal let go.
struct RetryWithName {
  std::string name;
  friend bool operator==(const RetryWithName&, const RetryWithName&) = default;
};
struct DiscardNameRefusal {
  friend bool operator==(const DiscardNameRefusal&, const DiscardNameRefusal&) = default;
};
// The room's password question answered with the typed join password.
struct SubmitRoomPassword {
  friend bool operator==(const SubmitRoomPassword&, const SubmitRoomPassword&) = default;
};
// A line to the room (trimmed, not empty): to everyone, or privately to one member.
struct SendRoomChat {
  std::string text;
  std::optional<std::uint32_t> recipient{};
  friend bool operator==(const SendRoomChat&, const SendRoomChat&) = default;
};
// The servers dialog: the default servers put in the drafts (nothing saved), the drafts saved and
// put in force, and the typed shared replay checked against this computer's game data.
struct UseDefaultServers {
  friend bool operator==(const UseDefaultServers&, const UseDefaultServers&) = default;
};
struct SaveServers {
  friend bool operator==(const SaveServers&, const SaveServers&) = default;
};
struct VerifySharedReplay {
  friend bool operator==(const VerifySharedReplay&, const VerifySharedReplay&) = default;
};
// The host asks for the Play setup (its teams, schemes or landscape); the network game stays open.
struct OpenPlaySetup {
  friend bool operator==(const OpenPlaySetup&, const OpenPlaySetup&) = default;
};
// The typed game password (online text field 7) sent to the host that asked for it.
struct JoinWithPassword {
  friend bool operator==(const JoinWithPassword&, const JoinWithPassword&) = default;
};
// The game lobby's own choices: the player's ready flag, the chat draft sent, the host's Go!, door,
// Apply and Cancel changes, the host's settings draft, the shared replay saved and the invite code
// copied.
struct SetReady {
  bool ready = false;
  friend bool operator==(const SetReady&, const SetReady&) = default;
};
struct SendChat {
  friend bool operator==(const SendChat&, const SendChat&) = default;
};
struct StartMatch {
  friend bool operator==(const StartMatch&, const StartMatch&) = default;
};
struct SetDoor {
  bool open = false;
  friend bool operator==(const SetDoor&, const SetDoor&) = default;
};
struct ApplySettings {
  friend bool operator==(const ApplySettings&, const ApplySettings&) = default;
};
struct CancelChanges {
  friend bool operator==(const CancelChanges&, const CancelChanges&) = default;
};
// Every editable value of the game settings panel; the same values as those in force clear the
// draft.
struct LobbySettings {
  std::optional<std::string> password{};
  std::optional<std::string> name{};
  bool victories_fixed = false;
  std::uint8_t teams_allowed = 6;
  std::uint8_t teams_per_player = 1;
  std::uint8_t victories = 1;
  friend bool operator==(const LobbySettings&, const LobbySettings&) = default;
};
struct SaveReplay {
  friend bool operator==(const SaveReplay&, const SaveReplay&) = default;
};
struct CopyInviteCode {
  std::string text;
  friend bool operator==(const CopyInviteCode&, const CopyInviteCode&) = default;
};
inline constexpr std::string_view kSettingsCancelledText = "Unapplied settings cancelled.";
using OnlineAction =
    std::variant<SelectOnlineTab, StartLobbyListing, StoreLocalAddress, RefreshOnlineListing, StartQuickJoin,
                 JoinAddress, JoinCode, ClaimSlot, GiveUpSlot, DismissMember, OfferTeams, Spectate, LeaveGame,
                 JoinBrowserRow, EnterLobbyRoom, LeaveRoom, HostOnlineGame, CreateOnlineRoom,
                 CancelHostingRequest, RetryWithName, DiscardNameRefusal, SubmitRoomPassword, SendRoomChat,
                 UseDefaultServers, SaveServers, VerifySharedReplay, JoinWithPassword, SetReady, SendChat,
                 StartMatch, SetDoor, ApplySettings, CancelChanges, LobbySettings, SaveReplay, CopyInviteCode,
                 OpenPlaySetup>;

// What "Join a friend" made of the typed text: an address (the trimmed text, scheme included), an
// invite code, or the refusal's notice title.
struct JoinTarget {
  enum class Kind : std::uint8_t { Address = 0, Code = 1 };
  Kind kind = Kind::Address;
  std::string text;
  friend bool operator==(const JoinTarget&, const JoinTarget&) = default;
};
inline constexpr std::string_view kTypeInviteText = "Type the invite code or address the host gave you";
inline constexpr std::string_view kEnterAddressText = "Enter an enet:// or noray:// address";
inline constexpr std::string_view kNotInviteCodeText = "That is not an invite code";
[[nodiscard]] std::variant<JoinTarget, std::string_view> parse_join_target(std::string_view typed);

// The notices of the page.
struct OnlineNotice {
  std::string_view title;
  std::string_view message;
};
inline constexpr OnlineNotice kChoosePlayerNameNotice{"Choose a player name", "Others see it in the lobby"};
inline constexpr OnlineNotice kLobbyAnsweringNotice{"Just a moment", "The lobby service is answering"};
inline constexpr OnlineNotice kOfflineNotice{"You're offline", "Host on the local network instead"};
inline constexpr OnlineNotice kLobbyUnreachableNotice{"Can't reach the lobby",
                                                      "Host on the local network instead"};
inline constexpr OnlineNotice kCodeNeedsInternetNotice{
    "Invite codes need an internet connection", "Use the host's enet:// address on your local network"};
inline constexpr OnlineNotice kCopiedNotice{"Copied", "Send it to your friends"};
inline constexpr OnlineNotice kCodeNeedsLobbyNotice{"Invite codes need the lobby service",
                                                    "A direct enet:// or noray:// address does not"};

// The widget keys of the page.
inline constexpr std::string_view kOnlineTabsKey = "online-tabs";
inline constexpr std::string_view kOnlineHostKey = "online-host";
inline constexpr std::string_view kOnlineQuickKey = "online-quick";
inline constexpr std::string_view kOnlineJoinFieldKey = "online-join-field";
inline constexpr std::string_view kOnlineJoinKey = "online-join";
inline constexpr std::string_view kOnlineServersKey = "online-servers";

// What the page asks of the machine while it draws: the local address, read at most every 5 s
// ("Unavailable" without one).
struct OnlinePageServices {
  std::function<std::string()> local_address;
};

// The page's link to the menu root: the root's event queue and the page's prompts for the frame.
struct OnlineRootLink {
  std::vector<menu::MenuRootEvent>& events;
  std::optional<std::vector<menu::MenuPromptEntry>>& prompts;
};

// A choice that needs a player name without one: the refusal cue, "Choose a player name" and the
// hub's player card opened.
void refuse_for_player_name(menu::MenuFrame& frame, const OnlineRootLink& link);

// The face the page showed: the root (this page), or the lobby or the match, which other pages draw.
enum class OnlineFace : std::uint8_t { Root = 0, Lobby = 1, Match = 2 };

// Draws the Online section for one frame in `page`, queueing the user's choices in `actions`.
OnlineFace online_root_page(menu::MenuFrame& frame, const OnlineRootLink& link, OnlinePageState& state,
                            const OnlineRootView& view, const ui::Rect& page,
                            const OnlinePageServices& services, std::vector<OnlineAction>& actions);

}  // namespace zk::menu_online
