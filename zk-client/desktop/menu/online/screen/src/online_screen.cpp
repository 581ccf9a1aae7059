// The Online screen: the page's view, its frame, and its actions applied to the desktop's
// multiplayer state after the page has drawn.
#include "zk/menu_online_screen/online_screen.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/base/decimal_seed.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_online/browser_row.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/room_view.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/menu_online_lobby/game_settings_panel.h"
#include "zk/menu_online_lobby/lobby_landscape_chat.h"
#include "zk/menu_online_lobby/lobby_settings.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/menu_online_screen/online_session.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_screen/multiplayer_modals.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/online_listing.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/multiplayer_tick/shared_replays.h"
#include "zk/multiplayer_tick/worker_services.h"
#include "zk/net/network_error.h"
#include "zk/network_host/join_request.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/platform/clock.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/home_destinations.h"
#include "zk/shell/multiplayer_settings.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::menu_online_screen {
namespace {

using menu_online::OnlineAction;

// Copies what the host and room dialogs show out of the multiplayer state, so they draw from a
// snapshot. It is also used to settle an open host dialog once a lobby has replaced the root.
[[nodiscard]] menu_online::HostOrRoomView host_or_room_view(const multiplayer::MultiplayerState& state) {
  menu_online::HostOrRoomView view;
  view.local_network = state.multiplayer_tab == multiplayer::kLocalNetworkTab;
  view.request_in_flight = state.multiplayer_job.has_value();
  // Narrower than the flag before it: a running job of another kind sets `request_in_flight`
  // alone, while a relay hosting job sets both.
  view.hosting_request_in_flight =
      state.multiplayer_job && std::holds_alternative<multiplayer::RelayHostingJob>(*state.multiplayer_job);
  // Every state but Idle counts, so the flag is not tied to one particular stage of a network
  // game.
  view.hosting = multiplayer::network_game_state(state) != multiplayer::NetworkGameState::Idle;
  view.in_room = state.room_connection.has_value();
  view.player_name = state.player_name;
  view.status_text = state.status_text;
  return view;
}

[[nodiscard]] menu_online::OnlineDialogsView online_dialogs_view(const multiplayer::MultiplayerState& state,
                                                                 bool hub_overlay_open) {
  menu_online::OnlineDialogsView view;
  view.host_or_room = host_or_room_view(state);
  // The refusal is shown for as long as a retry is held in the state. Its second value tells
  // whether an address is known, and `retry_with_name` joins again just in that case.
  if (state.rename_retry)
    view.name_refusal = menu_online::NameRefusalView{state.rename_retry->player_name,
                                                     state.rename_retry->join_address.has_value()};
  view.room = menu_online::current_room_view(state);
  view.lobby_server = state.lobby_service_text;
  view.relay_server = state.relay_server_text;
  view.hub_overlay_open = hub_overlay_open;
  return view;
}

// The name the host refused replaced: the refusal is answered whatever the new name gives; a name
// that is empty once made canonical changes nothing, another becomes the player name, is saved,
// and the refused join is tried again with it.
void retry_with_name(shell::DesktopState& desktop, std::string_view typed) {
  // Works in a fixed order: take the refusal, clean the name, store it, report a failed save, then
  // join again. Storing comes before the join so that the new attempt is made under the new name.
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  // Taken before the name is looked at, so an empty name ends the refusal as well. Taking it after
  // the early return would leave the refusal standing.
  std::optional<multiplayer::RenameRetry> retry = multiplayer::take_rename_retry(state);
  const std::string name = menu_hub::canonical_player_name(typed);
  if (name.empty()) return;
  desktop.store_player(name, desktop.player_nation());
  // The save reports failure through its status text, which is recognised by how it begins. A
  // failed save does not stop the join that follows.
  if (const std::string& saved = desktop.multiplayer_settings().status;
      saved.starts_with(kSettingsNotSavedText))
    multiplayer::show_status_line(state, saved);
  // Without an address the new name is stored and nothing is joined.
  if (retry && retry->join_address)
    multiplayer::show_refusal(
        state, multiplayer::join_game_by_address(state, desktop.multiplayer_desktop(), *retry->join_address));
}

// A line to the room, to everyone or on the private board to one member.
[[nodiscard]] std::optional<std::string> send_room_line(multiplayer::MultiplayerState& state,
                                                        const menu_online::SendRoomChat& line) {
  // The recipient is set in the state before sending, because `send_room_chat` is given just the
  // state and the text. No recipient means the whole room.
  multiplayer::address_room_lines(
      state, line.recipient ? std::optional(net::PeerId{*line.recipient}) : std::nullopt);
  std::optional<std::string> refused = multiplayer_tick::send_room_chat(state, line.text);
  // The refusal is used twice: shown on the status line here, and returned so that the room's chat
  // dialog can be told how its line fared.
  multiplayer::show_refusal(state, refused);
  return refused;
}

// A dialog's password is the hosting password only for the call that uses it.
template <typename Call>
[[nodiscard]] std::optional<std::string> with_password(multiplayer::MultiplayerState& state,
                                                       std::optional<std::string> password, Call&& call) {
  // The hosting services read the password from this draft field, so it is swapped in and the
  // earlier value kept aside. A dialog without a password puts in an empty optional, so an earlier
  // value does not slip into the call.
  std::optional<std::string> previous = std::exchange(state.drafts.room_password_field, std::move(password));
  std::optional<std::string> refused = call();
  // Put back whether the call was refused or not. The call has to read the password before it
  // returns, since the field holds the earlier value again from here on.
  state.drafts.room_password_field = std::move(previous);
  return refused;
}

// One lobby choice carried out by the lobby's own operations; a failure's sentence goes to the
// status line.
void apply_lobby_choice(shell::DesktopState& desktop, const network_host::LobbyActions& actions) {
  // A line sent empties the draft.
  multiplayer::run_lobby_actions(desktop.own_multiplayer_state(), desktop.multiplayer_desktop(), actions);
}

// The setup's team pool, else the user's team library: the teams this player may bring.
[[nodiscard]] const formats::TeamPool* own_team_pool(shell::DesktopState& desktop) {
  return multiplayer_tick::own_team_pool(desktop.multiplayer_state(), desktop.shell().team_pool);
}

void offer_own_teams(shell::DesktopState& desktop, std::vector<std::size_t> teams) {
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  // An empty list withdraws every offer, which is how watching only uses it. The pool is looked up
  // at the call, so the indices are taken against the pool as it stands now.
  multiplayer::show_refusal(
      state, multiplayer_tick::pack_own_teams(state, own_team_pool(desktop), std::move(teams)));
}

// The slots this player holds, in slot order.
[[nodiscard]] std::vector<std::size_t> own_slots(shell::DesktopState& desktop) {
  std::vector<std::size_t> held;
  // Brought up to date before the view is built, in the same order as `screen_page` does it.
  multiplayer::keep_lobby_setup_share(desktop.own_multiplayer_state());
  // Default inputs are enough here, since just the slots and the own member id are read from this
  // view.
  const std::optional<menu_online::LobbyPageView> view =
      menu_online::build_lobby_page_view(desktop.multiplayer_state(), {});
  // Without a lobby there is no view, and the empty list makes the caller's loop do nothing.
  if (!view) return held;
  for (std::size_t i = 0; i < view->slots.size(); ++i) {
    const menu_online::LobbySlotView& slot = view->slots[i];
    // Both tests are needed: the kind says that a member holds the slot, the holder says which
    // one. With own id 2, a member slot held by 1 is passed over, an open slot is too, and a
    // member slot held by 2 at index 1 gives {1}.
    if (slot.kind == menu_online::kMemberSlot && slot.holder == view->own_member_id) held.push_back(i);
  }
  return held;
}

// The typed password goes to the host that asked for it; a game's password is at most 64 bytes,
// cut before a character that would not fit whole. A failure's sentence goes to the status line
// (the password never does).
void join_with_password(multiplayer::MultiplayerState& state) {
  // The limit counts bytes, not characters: 63 one-byte characters followed by a two-byte one make
  // 65 bytes, so the last is dropped whole and 63 bytes are sent.
  multiplayer::answer_join_password(state,
                                    multiplayer_screen::cut_to_bytes(state.drafts.join_password_text,
                                                                     menu_online_lobby::kGamePasswordChars));
}

// The host's unapplied settings dropped with what was typed for them.
void cancel_lobby_changes(multiplayer::MultiplayerState& state, menu_online::OnlinePageState& page) {
  // An empty optional drops the whole draft, unlike the settings action, which stores a changed
  // one.
  multiplayer::keep_room_settings_draft(state, std::nullopt);
  // The optional fields share one numbering that begins at `kFirstOptionalField`, so the field
  // numbered two above it sits at index 2. `at` throws if a number falls outside the array.
  // Resetting, rather than emptying the text, marks the field as not typed in.
  for (const std::uint8_t field : {menu_online::kLobbyNameDraftField, menu_online::kLobbyPasswordDraftField})
    page.fields.optional.at(field - menu_online::kFirstOptionalField).reset();
  multiplayer::show_status_line(state, std::string(menu_online::kSettingsCancelledText));
}

// Carries out one choice by its type. The chain of type tests has no final `else`, so an action
// type without a branch compiles and does nothing: a new action needs its own branch here.
void apply_online_action(shell::DesktopState& desktop, menu::MenuFrame& frame,
                         menu_online::OnlinePageState& page, const OnlineAction& action) {
  // Fetched anew for each action, so an action works on the state as the one before it left it.
  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  std::visit(
      [&](const auto& chosen) {
        using Action = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<Action, menu_online::SelectOnlineTab>) {
          multiplayer::show_online_tab(state, chosen.tab, chosen.chosen);
          // Stored at once and saved when it differs from the record.
          if (chosen.save_preference) desktop.store_connection(*chosen.save_preference);
        } else if constexpr (std::is_same_v<Action, menu_online::StartLobbyListing>) {
          // The request is marked before the listing starts, so the state already records it when
          // the listing begins.
          multiplayer::mark_lobby_refresh_requested(state);
          multiplayer_tick::start_lobby_listing(state);
        } else if constexpr (std::is_same_v<Action, menu_online::StoreLocalAddress>) {
          multiplayer::remember_local_address(state, chosen.address);
        } else if constexpr (std::is_same_v<Action, menu_online::RefreshOnlineListing>) {
          multiplayer_tick::refresh_online_listing(state);
        } else if constexpr (std::is_same_v<Action, menu_online::StartQuickJoin>) {
          multiplayer_tick::start_quick_join(state);
        } else if constexpr (std::is_same_v<Action, menu_online::JoinAddress>) {
          multiplayer::show_refusal(
              state, multiplayer::join_game_by_address(state, desktop.multiplayer_desktop(), chosen.address));
        } else if constexpr (std::is_same_v<Action, menu_online::JoinCode>) {
          // `submit_join_code` is given nothing but the state, so the code has to be in the draft
          // first.
          state.drafts.join_code_text = chosen.code;
          multiplayer_tick::submit_join_code(state);
        } else if constexpr (std::is_same_v<Action, menu_online::ClaimSlot>) {
          // Each lobby choice fills one field of `LobbyActions` and leaves the others at their
          // defaults, so one click asks for one thing.
          apply_lobby_choice(desktop, network_host::LobbyActions{.pick_slot = chosen.slot});
        } else if constexpr (std::is_same_v<Action, menu_online::GiveUpSlot>) {
          apply_lobby_choice(desktop, network_host::LobbyActions{.give_up_slot = chosen.slot});
        } else if constexpr (std::is_same_v<Action, menu_online::DismissMember>) {
          apply_lobby_choice(desktop,
                             network_host::LobbyActions{.dismiss = net::PeerId{chosen.member_id}});
        } else if constexpr (std::is_same_v<Action, menu_online::OfferTeams>) {
          offer_own_teams(desktop, chosen.teams);
        } else if constexpr (std::is_same_v<Action, menu_online::Spectate>) {
          // Watching only: every offer withdrawn, then every slot this player holds freed.
          offer_own_teams(desktop, {});
          // The slots are listed once, before the first is given up. The loop then walks a fixed
          // copy and is not disturbed by what each give-up changes in the lobby.
          const std::vector<std::size_t> held = own_slots(desktop);
          for (const std::size_t slot : held)
            apply_lobby_choice(desktop, network_host::LobbyActions{.give_up_slot = slot});
        } else if constexpr (std::is_same_v<Action, menu_online::LeaveGame>) {
          cancel_online_attempt(desktop);
        } else if constexpr (std::is_same_v<Action, menu_online::JoinBrowserRow>) {
          // The row's kind decides how its text is read: a lobby game's is a lobby id, that of any
          // other kind an address.
          multiplayer_tick::join_browser_row(state, desktop.multiplayer_desktop(),
                                             chosen.row.kind == menu_online::BrowserRow::Kind::LobbyGame
                                                 ? multiplayer_tick::BrowserJoin::ByLobbyId
                                                 : multiplayer_tick::BrowserJoin::ByAddress,
                                             chosen.row.join_text);
        } else if constexpr (std::is_same_v<Action, menu_online::EnterLobbyRoom>) {
          multiplayer_tick::start_join_job(state, chosen.room_id, true);
        } else if constexpr (std::is_same_v<Action, menu_online::LeaveRoom>) {
          multiplayer_tick::leave_room(state);
        } else if constexpr (std::is_same_v<Action, menu_online::HostOnlineGame>) {
          // Null when this machine has no local setup to host from. The refusal is then a plain
          // sentence, and neither the password nor the service is touched.
          multiplayer::HostedSetupDesktop* hosted = desktop.hosted_setup();
          std::optional<std::string> refused =
              hosted == nullptr
                  ? std::optional<std::string>(kNoLocalSetupText)
                  : with_password(state, chosen.password, [&] {
                      // An empty name is passed as no name, so the service can tell "not given"
                      // from a name that was typed.
                      return multiplayer_tick::start_hosting(
                          state, desktop.multiplayer_desktop(), *hosted, chosen.unlisted,
                          chosen.name.empty() ? std::nullopt : std::optional<std::string>(chosen.name));
                    });
          multiplayer::show_refusal(state, std::move(refused));
        } else if constexpr (std::is_same_v<Action, menu_online::CreateOnlineRoom>) {
          // Like the join code, the room's name reaches the service through its draft. It stays
          // there afterwards, while the password is put back by `with_password`.
          state.drafts.room_name_text = chosen.name;
          multiplayer::show_refusal(state, with_password(state, chosen.password, [&] {
                                      return multiplayer_tick::create_room(state);
                                    }));
        } else if constexpr (std::is_same_v<Action, menu_online::JoinWithPassword>) {
          join_with_password(state);
        } else if constexpr (std::is_same_v<Action, menu_online::CancelHostingRequest>) {
          multiplayer::abandon_relay_hosting(state);
        } else if constexpr (std::is_same_v<Action, menu_online::RetryWithName>) {
          retry_with_name(desktop, chosen.name);
        } else if constexpr (std::is_same_v<Action, menu_online::DiscardNameRefusal>) {
          (void)multiplayer::take_rename_retry(state);
        } else if constexpr (std::is_same_v<Action, menu_online::SubmitRoomPassword>) {
          multiplayer_tick::submit_room_password(state);
        } else if constexpr (std::is_same_v<Action, menu_online::SendRoomChat>) {
          // The line is sent first, as the argument, and its outcome then goes to the page: a
          // refusal sentence, or nothing when the line went out.
          menu_online::room_chat_answered(frame, page, send_room_line(state, chosen));
        } else if constexpr (std::is_same_v<Action, menu_online::UseDefaultServers>) {
          multiplayer::DefaultServers servers = multiplayer::default_relay_servers();
          // Replaces the draft alone; saving the servers is an action of its own.
          multiplayer::replace_servers_draft(state, std::move(servers.lobby), std::move(servers.relay));
        } else if constexpr (std::is_same_v<Action, menu_online::SaveServers>) {
          (void)desktop.save_servers();
        } else if constexpr (std::is_same_v<Action, menu_online::VerifySharedReplay>) {
          multiplayer_tick::verify_shared_replay(desktop);
        } else if constexpr (std::is_same_v<Action, menu_online::SetReady>) {
          apply_lobby_choice(desktop, network_host::LobbyActions{.ready = chosen.ready});
        } else if constexpr (std::is_same_v<Action, menu_online::SendChat>) {
          // A blank draft is not sent.
          if (!base::trim_unicode_white_space(state.drafts.chat_draft).empty())
            apply_lobby_choice(desktop, network_host::LobbyActions{.send_chat = true});
        } else if constexpr (std::is_same_v<Action, menu_online::StartMatch>) {
          // The cue belongs to the press and is queued before the lobby has dealt with Go, so it
          // does not depend on the outcome.
          frame.cues.push_back(menu::kCueBattleStarted);
          apply_lobby_choice(desktop, network_host::LobbyActions{.go = true});
        } else if constexpr (std::is_same_v<Action, menu_online::SetDoor>) {
          multiplayer::show_refusal(state, multiplayer::set_room_door(state, chosen.open));
        } else if constexpr (std::is_same_v<Action, menu_online::ApplySettings>) {
          // The same rule as for hosting: without a local setup there is nothing to apply, and the
          // player gets the sentence instead.
          multiplayer::HostedSetupDesktop* hosted = desktop.hosted_setup();
          std::optional<std::string> refused =
              hosted == nullptr
                  ? std::optional<std::string>(kNoLocalSetupText)
                  : multiplayer_tick::apply_room_settings(state, desktop.multiplayer_desktop(), *hosted);
          multiplayer::show_refusal(state, std::move(refused));
        } else if constexpr (std::is_same_v<Action, menu_online::CancelChanges>) {
          cancel_lobby_changes(state, page);
        } else if constexpr (std::is_same_v<Action, menu_online::LobbySettings>) {
          // An edit that yields no change leaves the stored draft alone. Passing an empty result
          // on would drop the draft, as `cancel_lobby_changes` does.
          if (std::optional<menu_online_lobby::SettingsDraftChange> change =
                  menu_online_lobby::settings_edit_draft(state, chosen))
            multiplayer::keep_room_settings_draft(state, std::move(change->draft));
        } else if constexpr (std::is_same_v<Action, menu_online::SaveReplay>) {
          multiplayer_tick::save_network_replay(desktop);
        } else if constexpr (std::is_same_v<Action, menu_online::CopyInviteCode>) {
          // The text is queued and the notice shown in the same frame; the notice does not wait
          // for the clipboard.
          desktop.queue_clipboard_text(chosen.text);
          menu::show_menu_notice(frame.motion, frame.notice, std::string(menu_online::kCopiedNotice.title),
                                 std::string(menu_online::kCopiedNotice.message));
        } else if constexpr (std::is_same_v<Action, menu_online::OpenPlaySetup>) {
          // The host changes its teams, schemes or landscape on the Play page's local Setup; the
          // network game stays open meanwhile.
          frame.cues.push_back(menu::kCueActivated);
          // Leaving the page does not have to end on Home, so Play is opened just when it did. On
          // any other page the desktop stays where it landed.
          desktop.leave_current_page();
          if (desktop.page() == shell::ShellPage::Home) desktop.open_menu_destination(shell::kMenuDestinationPlay);
        }
      },
      action);
}

// What the Setup check holds for the lobby's Setup. The host's own Setup goes through the same one
// check as a member's, so the host sees the landscape the match builds and a new Setup never starts
// a second preparation beside a running one. Without a game-data folder nothing is checked: the
// panel says it is building, and the check starts once a folder is open.
[[nodiscard]] menu_online_lobby::LandscapePreview lobby_landscape_preview(
    multiplayer::MultiplayerState& state, const menu_online::LobbyPageView& view,
    const multiplayer_tick::SetupCheckService* service) {
  // Starts with no image, no failure and nothing pending; each early return below hands back as
  // much as is known by then.
  menu_online_lobby::LandscapePreview preview;
  if (!view.setup || !view.setup_digest) return preview;
  const net::DigestRecord& digest = *view.setup_digest;
  // Set before the service is looked at, so the panel knows which Setup it stands for even when
  // nothing can be checked.
  preview.digest = digest;
  if (service == nullptr) return preview;
  // Just the host's check is started here; for a member this function reads results and starts
  // nothing.
  if (view.is_host) multiplayer_tick::ensure_setup_check(state, digest, *view.setup, service);
  // An image is used just when its digest is that of the Setup shown. After a change from Setup A
  // to Setup B, the picture of A is held back until one for B arrives.
  if (state.received_terrain_preview.image && state.received_terrain_preview.digest == digest)
    preview.image = state.received_terrain_preview.image;
  // The digest is compared for failures too, so an error about an earlier Setup is not shown
  // against the current one.
  if (state.setup_check_result && state.setup_check_result->digest == digest &&
      state.setup_check_result->outcome == multiplayer::SetupCheckResult::Outcome::Failed)
    preview.failure = state.setup_check_result->text;
  // Tells that a check is running, without asking for which Setup: while an earlier one still
  // runs, the new Setup waits for it and counts as pending.
  preview.pending = state.setup_check_job.has_value();
  return preview;
}

}  // namespace

void apply_online_actions(shell::DesktopState& desktop, menu::MenuFrame& frame,
                          menu_online::OnlinePageState& page, std::span<const OnlineAction> actions) {
  for (const OnlineAction& action : actions) apply_online_action(desktop, frame, page, action);
}

// The three states live on the heap because the header just declares their types. They last as
// long as the screen, which is how typed text and the open dialog survive from frame to frame.
OnlineScreen::OnlineScreen()
    : page_(std::make_unique<menu_online::OnlinePageState>()),
      lobby_fields_(std::make_unique<menu_online::LobbyPageFields>()),
      landscape_(std::make_unique<menu_online_lobby::LandscapePreviewCache>()) {}

// Defined here, where the types behind the `unique_ptr` members are complete; a default in the
// header could not delete them.
OnlineScreen::~OnlineScreen() = default;

// Draws in stages: the root page runs first and returns which face stands, the browser and dialogs
// or the lobby follow, and all of them add to one action list. Returning false means that nothing
// was drawn.
bool OnlineScreen::screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                               menu::MenuScreen screen) {
  // `lend` has to be called before the first frame; until then the pointer is null and the screen
  // declines to draw.
  if (screen != menu::MenuScreen::Online || desktop_ == nullptr) return false;
  shell::DesktopState& desktop = *desktop_;
  menu_online::OnlineRootView view = menu_online::online_root_view(
      desktop.multiplayer_state(), desktop.multiplayer_settings().settings.connection);
  // Lets the page know that a hub dialog lies over it; the browser, the dialogs and the lobby are
  // given the same test below.
  view.hub_modal_open = state.modal != menu::kNoModal;
  const menu_online::OnlineRootLink link{state.events, state.page_prompts};
  const menu_online::OnlinePageServices services{[] { return multiplayer::local_ip_address(); }};
  std::vector<OnlineAction> actions;
  // The face returned here decides which of the branches below run, so the page cannot draw the
  // browser and the lobby in one frame.
  const menu_online::OnlineFace face =
      menu_online::online_root_page(frame, link, *page_, view, content, services, actions);
  if (face == menu_online::OnlineFace::Root) {
    menu_online::BrowserView browser = menu_online::build_browser_view(desktop.multiplayer_state());
    browser.hub_overlay_open = state.modal != menu::kNoModal;
    // The browser is drawn into `browser_area`, read from the page state once the root page has
    // run.
    menu_online::online_browser_page(frame, link, *page_, browser, page_->browser_area, services, actions);
    (void)menu_online::online_dialogs(
        frame, link, *page_, desktop.multiplayer_state(), desktop.own_multiplayer_state().drafts,
        online_dialogs_view(desktop.multiplayer_state(), state.modal != menu::kNoModal),
        ui::screen_rect(frame.ui.context()), actions);
  } else if (page_->dialog == menu_online::OnlineDialog::HostGame) {
    // The hosted game's lobby stands in for the root: the dialog's wait ends there.
    (void)menu_online::settle_host_or_room_dialog(
        frame, *page_, host_or_room_view(desktop.multiplayer_state()), menu_online::HostOrRoomMode::HostGame);
  }
  if (face == menu_online::OnlineFace::Lobby) {
    multiplayer::MultiplayerState& multiplayer = desktop.own_multiplayer_state();
    // Done before the check service is made and the preview is read, so both follow the asset
    // store of the data that is open now.
    multiplayer::follow_preview_asset_store(multiplayer, desktop.data().asset_store());
    // A service that tests false is passed on as a null pointer below, which is how the status and
    // the preview learn that no check can run.
    const multiplayer_tick::SetupCheckService service = multiplayer_tick::setup_check_service(desktop);
    menu_online::LobbyViewInputs inputs;
    inputs.own_team_names = multiplayer_tick::own_team_names(own_team_pool(desktop));
    // The host learns whether its room setup changed since the members confirmed it; a member reads
    // its check of the host's Setup while it runs (and may not get ready meanwhile), else its hint.
    if (std::holds_alternative<network_host::HostLobby>(multiplayer.game.lobby)) {
      // The branch is chosen by what the lobby holds: a host has no member status, and a member is
      // not told of changed setup.
      inputs.setup_changed = desktop.multiplayer_desktop().room_setup_changed();
    } else {
      inputs.member_status = multiplayer_tick::setup_check_status(multiplayer, service ? &service : nullptr);
      // Read before the hint is filled in. Taken afterwards, a mere hint would count as a running
      // check and keep the member from getting ready.
      inputs.setup_check_pending = inputs.member_status.has_value();
      if (!inputs.member_status) inputs.member_status = multiplayer_tick::spectator_hint(multiplayer);
    }
    // A joiner waits to be let in, or is asked for the game's password, as the multiplayer screen's
    // modals have it.
    if (multiplayer_screen::multiplayer_modal(multiplayer) ==
        multiplayer_screen::MultiplayerModal::Connecting) {
      const platform::SteadyMonotonicClock clock;
      // A missing start time counts as 0 seconds, so the value is still present and the Connecting
      // overlay still opens, at 0:00:00. Outside the Connecting modal the optional stays empty and
      // no such overlay is asked for.
      inputs.connecting_seconds = multiplayer.join_started_at
                                      ? platform::elapsed_since(clock, *multiplayer.join_started_at).seconds
                                      : 0;
    }
    inputs.password_needed = multiplayer_screen::join_password_prompt_shown(multiplayer);
    multiplayer::keep_lobby_setup_share(multiplayer);
    // No view means that there is no lobby to show: the frame is skipped, while the actions
    // gathered so far are still applied.
    if (const std::optional<menu_online::LobbyPageView> lobby =
            menu_online::build_lobby_page_view(multiplayer, std::move(inputs))) {
      // The game settings panel's scheme rows name the Play setup's schemes.
      const app::SetupDraft& draft = desktop.shell().app->setup_draft();
      // This label and the next are named locals declared before the link, so they outlive it and
      // the frame drawn with it.
      const std::string options_label =
          setup_selectors::scheme_choice_label(desktop.setup_schemes().option_record, draft.options);
      const std::string weapons_label =
          setup_selectors::scheme_choice_label(desktop.setup_schemes().weapon_record, draft.weapons);
      // The values follow the order of the link's members: prompts, hub dialog open, password
      // draft, status, names for the settings panel, chat draft, landscape cache and preview. The
      // two drafts are the ones that joining and sending chat read when the actions are applied.
      const menu_online_lobby::LobbyFrameLink lobby_link{
          state.page_prompts,
          state.modal != menu::kNoModal,
          multiplayer.drafts.join_password_text,
          multiplayer.status_text,
          {multiplayer.player_name, options_label, weapons_label},
          multiplayer.drafts.chat_draft,
          *landscape_,
          lobby_landscape_preview(multiplayer, *lobby, service ? &service : nullptr)};
      menu_online_lobby::online_lobby_frame(frame, lobby_link, *page_, *lobby_fields_, *lobby, actions);
    }
  }
  // The session is changed only now that the page has drawn, in the order of the choices.
  apply_online_actions(desktop, frame, *page_, actions);
  // Back on the root closes its open dialog, else leaves the Multiplayer page for the page before it.
  if (face == menu_online::OnlineFace::Root && state.modal == menu::kNoModal && frame.focus.actions.back) {
    // Cleared once used, so whatever looks at Back later in this frame does not act on the same
    // press.
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    // One press does one thing: with a dialog open it closes just that, and a second press is
    // needed to leave the page.
    if (page_->dialog != menu_online::OnlineDialog::None) {
      page_->dialog = menu_online::OnlineDialog::None;
    } else {
      desktop.request_leave_page();
    }
  }
  // The page counts as drawn even when the lobby had no view, so the caller does not put another
  // page in its place.
  return true;
}

}  // namespace zk::menu_online_screen
