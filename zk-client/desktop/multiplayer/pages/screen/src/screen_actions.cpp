// The screen parts' changes carried out against the network game's record and the desktop.
#include "zk/multiplayer_screen/screen_actions.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "screen_tabs.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_pages/player_fields.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/network_host/lobby_actions.h"

namespace zk::multiplayer_screen {

namespace {

// Carries out one change by its type. The desk gives read access and optional callbacks, while the
// writable record comes in as its own parameter. A callback that is not set turns its action into
// a no-op instead of a call through an empty function.
void apply_one(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state,
               const ui::UiContext& context, const ScreenAction& action) {
  // The lambda is compiled once for each alternative of the variant, and if constexpr discards the
  // other branches. That is why a branch may name members, such as change.row, that only its own
  // type has.
  std::visit(
      [&](const auto& change) {
        using Change = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<Change, SortGameLists>) {
          multiplayer::sort_game_lists(state, change.column);
        } else if constexpr (std::is_same_v<Change, ChooseListedGame>) {
          multiplayer::choose_listed_game(state, change.row);
        } else if constexpr (std::is_same_v<Change, ChooseLocalGame>) {
          multiplayer::choose_local_game(state, change.row);
        } else if constexpr (std::is_same_v<Change, SavePlayerFields>) {
          // The flush returns the player block's pending changes as actions and does not touch the
          // record through this call. They take effect only through the surrounding apply, the
          // same route draw_tab_content uses for the drawn block.
          multiplayer_pages::apply_player_fields_actions(
              state, multiplayer_pages::flush_player_settings(player_desk(desk), context));
        } else if constexpr (std::is_same_v<Change, QuickJoin>) {
          multiplayer_tick::start_quick_join(state);
        } else if constexpr (std::is_same_v<Change, HostGame>) {
          // The callback's outcome goes straight to show_refusal, so a refused hosting is reported
          // through the record and not returned to the caller.
          if (desk.host_game) multiplayer::show_refusal(state, desk.host_game(change.private_game));
        } else if constexpr (std::is_same_v<Change, JoinByCode>) {
          multiplayer_tick::submit_join_code(state);
        } else if constexpr (std::is_same_v<Change, JoinListedGame>) {
          multiplayer_tick::start_join_job(state, change.id, false);
        } else if constexpr (std::is_same_v<Change, JoinAddress>) {
          if (desk.join_address) multiplayer::show_refusal(state, desk.join_address(change.address));
        } else if constexpr (std::is_same_v<Change, RefreshLobby>) {
          multiplayer_tick::start_lobby_refresh(state);
        } else if constexpr (std::is_same_v<Change, RefreshLocalNetwork>) {
          // Refreshing means closing the browser. This branch does not open another one itself.
          multiplayer::close_local_network_browser(state);
        } else if constexpr (std::is_same_v<Change, VerifyReplay>) {
          if (desk.verify_replay) desk.verify_replay();
        } else if constexpr (std::is_same_v<Change, UseDefaultServers>) {
          // The value is not const so that both strings can be moved into the draft. Nothing is
          // saved here, as the save callback belongs to SaveServers alone.
          multiplayer::DefaultServers servers = multiplayer::default_relay_servers();
          multiplayer::replace_servers_draft(state, std::move(servers.lobby), std::move(servers.relay));
        } else if constexpr (std::is_same_v<Change, SaveServers>) {
          if (desk.save_servers) desk.save_servers();
        } else if constexpr (std::is_same_v<Change, AnswerJoinPassword>) {
          // The password is read from the draft at the moment the action is applied, as the action
          // itself carries none.
          multiplayer::answer_join_password(state, state.drafts.join_password_text);
        } else if constexpr (std::is_same_v<Change, CancelSession>) {
          multiplayer::cancel_network_session(state, change.sentence);
        } else if constexpr (std::is_same_v<Change, SubmitRename>) {
          // The new name is saved with the nation in force, and the refused join tried again with it.
          (void)multiplayer::take_rename_retry(state);
          // The rename has to come before the save, because the save callback is given
          // state.player_name and would otherwise store the old name.
          multiplayer::rename_player(state, change.name);
          if (desk.save_settings)
            multiplayer::show_refusal(state, desk.save_settings(state.player_name, state.nation));
          multiplayer::request_player_name_focus(state);
          // The address is optional and is read only when present. The join comes last, after the
          // new name is in the record and has been handed to the save.
          if (change.rejoin && desk.join_address)
            multiplayer::show_refusal(state, desk.join_address(*change.rejoin));
        } else if constexpr (std::is_same_v<Change, DropRename>) {
          (void)multiplayer::take_rename_retry(state);
          // The kept retry was taken and thrown away just above, so the name stays as it was and
          // only the input focus returns to the name field.
          multiplayer::request_player_name_focus(state);
        } else if constexpr (std::is_same_v<Change, KeepRename>) {
          multiplayer::keep_rename_retry(state, change.retry);
        } else if constexpr (std::is_same_v<Change, CancelRoomChanges>) {
          // An empty optional removes the draft. The local setup is not reset by this branch.
          multiplayer::keep_room_settings_draft(state, std::nullopt);
        } else if constexpr (std::is_same_v<Change, ApplyRoomSetup>) {
          // Both pointers are dereferenced below, so without a network game or a hosted setup the
          // action does nothing. A refused setup leaves its sentence in the status and keeps the
          // draft for another try.
          if (desk.network != nullptr && desk.hosted != nullptr)
            multiplayer::show_refusal(
                state, multiplayer_tick::apply_room_settings(state, *desk.network, *desk.hosted));
        } else if constexpr (std::is_same_v<Change, SaveSharedReplay>) {
          if (desk.save_replay) desk.save_replay();
        } else {
          // The last branch takes whatever is left, so this check stops the build when a new
          // action type is added without a branch of its own, instead of treating it as
          // HandToLobby.
          static_assert(std::is_same_v<Change, HandToLobby>);
          if (desk.network != nullptr)
            multiplayer::run_lobby_actions(state, *desk.network,
                                           network_host::LobbyActions{.ready = change.ready});
        }
      },
      action);
}

}  // namespace

// Actions run strictly in list order, each on the record its predecessors left. For example,
// UseDefaultServers followed by SaveServers replaces the draft first and then calls the save.
void apply_screen_actions(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state,
                          const ui::UiContext& context, const ScreenActions& actions) {
  for (const ScreenAction& action : actions) apply_one(desk, state, context, action);
}

}  // namespace zk::multiplayer_screen
