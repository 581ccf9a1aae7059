// The named changes the pages make to the network game's record change what they name and
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loopback_lobby.h"
#include "zk/assets/asset_store.h"
#include "zk/formats/team_record.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"
#include "zk/ui/texture.h"

namespace zk::multiplayer {
namespace {

// Entering the internet tab puts the connection in mode 1 and the local network tab puts it in
// mode 2, and the call returns that mode. The rooms and options tabs return nothing and leave the
// mode alone: from mode 2, kInternetTab gives back 1 and stores 1, while kOptionsTab gives back
// nothing and stays at 2.
TEST(PageTransitions, TheOriginalScreensTabMovesTheConnectionWithIt) {
  struct Case {
    std::uint8_t from_mode;
    std::uint8_t tab;
    // The expected return value: the new mode, or empty for a tab that doesn't touch the
    // connection.
    std::optional<std::uint8_t> saved;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {2, kInternetTab, 1, 1},
      {1, kRoomsTab, std::nullopt, 1},
      {1, kLocalNetworkTab, 2, 2},
      {2, kOptionsTab, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    MultiplayerState state = new_multiplayer_state();
    // The state has to start on a different tab, because entering the tab already shown changes
    // nothing. The internet row therefore starts from options and the other rows from internet.
    state.multiplayer_tab = c.tab == kInternetTab ? kOptionsTab : kInternetTab;
    state.connection_mode = c.from_mode;
    state.status_text = "Joined.";
    state.selected_game = 3;
    // Starts true so that the internet and rooms rows can show it being dropped. For the other two
    // tabs the check below only proves that a refresh is wanted afterwards, whether kept or asked
    // for anew.
    state.lobby_refresh_requested = true;
    EXPECT_EQ(enter_multiplayer_tab(state, c.tab), c.saved) << int{c.tab};
    EXPECT_EQ(state.multiplayer_tab, c.tab);
    EXPECT_EQ(state.connection_mode, c.mode);
    EXPECT_EQ(state.status_text, "");
    EXPECT_FALSE(state.selected_game.has_value());
    EXPECT_EQ(state.lobby_refresh_requested, c.tab != kInternetTab && c.tab != kRoomsTab) << int{c.tab};
  }
}

TEST(PageTransitions, TheTabAlreadyShownChangesNothing) {
  MultiplayerState state = new_multiplayer_state();
  state.multiplayer_tab = kLocalNetworkTab;
  // Mode 1 deliberately disagrees with the local network tab, which stands for mode 2. If the call
  // applied its change again, the mode would turn to 2 and the check below would fail.
  state.connection_mode = 1;
  state.status_text = "Joined.";
  state.selected_game = 2;
  EXPECT_FALSE(enter_multiplayer_tab(state, kLocalNetworkTab).has_value());
  EXPECT_EQ(state.connection_mode, 1);
  EXPECT_EQ(state.status_text, "Joined.");
  EXPECT_EQ(state.selected_game, std::optional<std::size_t>(2));
}

// The last argument tells whether the player chose the tab. With false only the tab moves; with
// true the status line, both selections and the pending refresh go as well.
TEST(PageTransitions, TheOnlineTabDropsTheRowsOnlyWhenThePlayerChoseIt) {
  MultiplayerState state = new_multiplayer_state();
  state.status_text = "Left.";
  state.selected_game = 1;
  // Row 0 is a real selection, so the checks ask whether the optional holds a value and not
  // whether the index is nonzero.
  state.lan_selected_game = 0;
  show_online_tab(state, kLocalNetworkTab, false);
  EXPECT_EQ(state.multiplayer_tab, kLocalNetworkTab);
  EXPECT_EQ(state.status_text, "Left.");
  EXPECT_TRUE(state.lan_selected_game.has_value());

  state.lobby_refresh_requested = true;
  show_online_tab(state, kInternetTab, true);
  EXPECT_EQ(state.multiplayer_tab, kInternetTab);
  EXPECT_EQ(state.status_text, "");
  EXPECT_FALSE(state.selected_game.has_value());
  EXPECT_FALSE(state.lan_selected_game.has_value());
  EXPECT_FALSE(state.lobby_refresh_requested);
}

TEST(PageTransitions, ARefusalReplacesTheStatusLineAndNoneKeepsIt) {
  MultiplayerState state = new_multiplayer_state();
  show_status_line(state, "Settings applied.");
  // An empty refusal means the action was accepted, so the earlier line must survive it.
  show_refusal(state, std::nullopt);
  EXPECT_EQ(state.status_text, "Settings applied.");
  show_refusal(state, std::string("Choose a player name first."));
  EXPECT_EQ(state.status_text, "Choose a player name first.");
  // An empty outcome text likewise keeps the line, while the chat draft is stored regardless. Only
  // clear_status_line blanks the line here.
  keep_lobby_outcome(state, "hello", "");
  EXPECT_EQ(state.drafts.chat_draft, "hello");
  EXPECT_EQ(state.status_text, "Choose a player name first.");
  clear_status_line(state);
  EXPECT_EQ(state.status_text, "");
}

TEST(PageTransitions, WithoutALobbyTheActionsKeepTheDraftAndTheSelection) {
  MultiplayerState state = new_multiplayer_state();
  StillMatchDesktop desktop;
  state.drafts.chat_draft = "gg";
  state.selected_member = net::PeerId{3};
  // A dismissal, a chat message and the option to clear the selection are all requested, so the
  // missing lobby is the only thing that can hold them back.
  run_lobby_actions(state, desktop, network_host::LobbyActions{.dismiss = net::PeerId{3}, .send_chat = true},
                    LobbyPageUse{.dismissal_clears_selection = true});
  EXPECT_EQ(state.drafts.chat_draft, "gg");
  EXPECT_EQ(state.selected_member, std::optional(net::PeerId{3}));
  EXPECT_EQ(state.status_text, "");
}

TEST(PageTransitions, ADismissalClearsTheChosenMemberOnlyForThePageThatAsks) {
  for (const bool clears : {false, true}) {
    MultiplayerState state = new_multiplayer_state();
    StillMatchDesktop desktop;
    // The lobby and its online state are set by hand, so the page's option can be tested without
    // hosting a game over a connection.
    state.game.lobby = network_host::make_host_lobby(nullptr, "Host");
    state.game.online = network_host::OnlineState::LobbyOpen;
    state.selected_member = net::PeerId{3};
    // Peer 3 was never added to this lobby, so the selection is cleared because the page asked for
    // it, not because a member was found and removed.
    run_lobby_actions(state, desktop, network_host::LobbyActions{.dismiss = net::PeerId{3}},
                      LobbyPageUse{.dismissal_clears_selection = clears});
    EXPECT_EQ(state.selected_member.has_value(), !clears);
  }
}

TEST(PageTransitions, TheDialogsDraftsAndTheRenameRetry) {
  MultiplayerState state = new_multiplayer_state();
  // A password of nothing but blanks counts as none. One with visible text is kept exactly as
  // typed, with its outer blanks.
  keep_room_password(state, " \t");
  EXPECT_FALSE(state.drafts.room_password_field.has_value());
  keep_room_password(state, " secret ");
  EXPECT_EQ(state.drafts.room_password_field, std::optional<std::string>(" secret "));

  state.lobby_service_text = "lobby.example:1";
  state.relay_server_text = "";
  open_servers_draft(state);
  ASSERT_TRUE(state.drafts.servers_draft.has_value());
  state.drafts.servers_draft->first = "typed";
  // Opening again while a draft exists must not reload the stored servers, or the player's typing
  // would be lost. Only replace_servers_draft overwrites it.
  open_servers_draft(state);
  EXPECT_EQ(state.drafts.servers_draft->first, "typed");
  replace_servers_draft(state, "a", "b");
  EXPECT_EQ(state.drafts.servers_draft, (std::optional<std::pair<std::string, std::string>>{{"a", "b"}}));

  keep_rename_retry(state, RenameRetry{"Ann", std::string("enet://127.0.0.1:27215")});
  // Taking the retry also empties the record, so one kept retry can be acted on only once. The
  // focus request below works the same way: the first take reads true, the second false.
  const std::optional<RenameRetry> taken = take_rename_retry(state);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->player_name, "Ann");
  EXPECT_FALSE(state.rename_retry.has_value());

  request_player_name_focus(state);
  EXPECT_TRUE(take_player_name_focus(state));
  EXPECT_FALSE(take_player_name_focus(state));
}

// A member's view of the host's Setup with a preview made for it, and a lobby's copy of its Setup.
MultiplayerState state_with_host_view(const std::shared_ptr<const assets::AssetStore>& store) {
  MultiplayerState state = new_multiplayer_state();
  // The fields get values unlike their defaults, so that a reset can be told from a field left
  // alone. The same first byte, 7, in the view's digest, the received preview and the texture key
  // makes the three belong together.
  state.host_setup_view.shown_room_settings = RoomSettingsView{.revision = 4};
  state.host_setup_view.shown_setup_digest.bytes[0] = 7;
  state.selected_host_weapon = 12;
  state.received_terrain_preview.digest.bytes[0] = 7;
  state.received_terrain_preview.image = std::make_shared<const ui::ColorImage>();
  // The state holds the store only weakly, so a test must keep its own shared pointer for as long
  // as it looks at this field.
  state.preview_asset_store = store;
  state.preview_texture_key.bytes[0] = 7;
  state.preview_texture = ui::TextureHandle{};
  state.lobby_setup_share = SharedLobbySetup{.host = true, .encoded_size = 3};
  state.status_text = "Joined.";
  return state;
}

TEST(PageTransitions, TheHostsViewGoneTakesTheSetupCopyAndItsPreview) {
  const auto store = std::make_shared<const assets::AssetStore>();
  MultiplayerState state = state_with_host_view(store);
  forget_host_setup_view(state);
  EXPECT_EQ(state.host_setup_view, HostSetupViewState{});
  EXPECT_EQ(state.selected_host_weapon, 0);
  EXPECT_FALSE(state.received_terrain_preview.image);
  // Only the picture goes; the digest it was received under stays.
  EXPECT_EQ(state.received_terrain_preview.digest.bytes[0], 7);
  // The local pointer still keeps the store alive, so an expired reference here means the state
  // let go of it.
  EXPECT_TRUE(state.preview_asset_store.expired());
  EXPECT_EQ(state.preview_texture_key, net::DigestRecord{});
  EXPECT_FALSE(state.preview_texture.has_value());
  // The lobby's shared copy of the Setup has a separate lifetime and is ended by
  // forget_lobby_setup_share.
  EXPECT_TRUE(state.lobby_setup_share.has_value());
  EXPECT_EQ(state.status_text, "Joined.");
}

TEST(PageTransitions, AnotherSetupDropsOnlyThePreviewPictureAndTexture) {
  const auto store = std::make_shared<const assets::AssetStore>();
  MultiplayerState state = state_with_host_view(store);
  drop_received_preview(state);
  EXPECT_FALSE(state.received_terrain_preview.image);
  EXPECT_FALSE(state.preview_texture.has_value());
  // Unlike forgetting the host's view, this leaves the texture key, the store and the chosen
  // weapon in place.
  EXPECT_EQ(state.preview_texture_key.bytes[0], 7);
  EXPECT_EQ(state.preview_asset_store.lock(), store);
  EXPECT_EQ(state.selected_host_weapon, 12);
  EXPECT_EQ(state.host_setup_view.shown_setup_digest.bytes[0], 7);

  forget_lobby_setup_share(state);
  EXPECT_FALSE(state.lobby_setup_share.has_value());
  EXPECT_EQ(state.host_setup_view.shown_setup_digest.bytes[0], 7);
}

TEST(PageTransitions, TheRoomPagesBoardAndItsRecipientsStayInsideTheRoom) {
  MultiplayerState state = new_multiplayer_state();
  // With no room joined, the three calls must do nothing; above all they must not create a
  // connection.
  show_room_board(state, true);
  mark_room_chat_seen(state, 4);
  mark_room_recipient(state, net::PeerId{2}, true);
  EXPECT_FALSE(state.room_connection.has_value());

  state.room_connection.emplace(RoomConnection{.name = "Friday"});
  RoomConnection& room = *state.room_connection;
  show_room_board(state, true);
  mark_room_chat_seen(state, 4);
  EXPECT_TRUE(room.private_board);
  EXPECT_EQ(room.chat_seen, 4U);
  mark_room_recipient(state, net::PeerId{3}, true);
  mark_room_recipient(state, net::PeerId{3}, true);   // once
  mark_room_recipient(state, net::PeerId{5}, false);  // not marked: nothing
  EXPECT_EQ(room.private_recipients, (std::vector<net::PeerId>{net::PeerId{3}}));
  // Ids from 10 up avoid the 3 already listed. The loop ends only because each new id adds one
  // entry, as a repeated id would not grow the list.
  for (std::uint32_t id = 10; room.private_recipients.size() < kMaxRoomRecipients; ++id)
    mark_room_recipient(state, net::PeerId{id}, true);
  // A full list refuses the newcomer and does not push out an older recipient.
  mark_room_recipient(state, net::PeerId{99}, true);  // the list is full
  EXPECT_EQ(room.private_recipients.size(), kMaxRoomRecipients);
  EXPECT_EQ(std::ranges::count(room.private_recipients, net::PeerId{99}), 0);
  mark_room_recipient(state, net::PeerId{3}, false);
  EXPECT_EQ(room.private_recipients.size(), kMaxRoomRecipients - 1);
  // Removal keeps the order: 3 was marked first and 10 second, so 10 moves to the front.
  EXPECT_EQ(room.private_recipients.front(), net::PeerId{10});
  EXPECT_EQ(room.name, "Friday");
}

// The own teams' pool follows the library's records: new records replace it, the same records keep
// the pool it holds, and no records or records that are no whole pool drop it.
TEST(PageTransitions, TheLibraryTeamPoolFollowsTheLibrarysRecords) {
  const std::vector<std::uint8_t> one(formats::kTeamRecordBytes, 'a');
  const std::vector<std::uint8_t> two(2 * formats::kTeamRecordBytes, 'b');
  MultiplayerState state = new_multiplayer_state();
  keep_library_team_pool(state, one);
  ASSERT_TRUE(state.library_team_pool);
  EXPECT_TRUE(std::ranges::equal(state.library_team_pool->bytes(), one));
  // The address of the bytes stands for the pool's identity: the same address after the next call
  // shows that the pool was kept and not rebuilt from equal records.
  const std::uint8_t* held = state.library_team_pool->bytes().data();
  keep_library_team_pool(state, one);
  EXPECT_EQ(state.library_team_pool->bytes().data(), held);
  keep_library_team_pool(state, two);
  ASSERT_TRUE(state.library_team_pool);
  EXPECT_EQ(state.library_team_pool->record_count(), 2U);
  // One record and one byte is not a whole number of records, so the pool held until now is
  // dropped and not kept as a stale copy.
  keep_library_team_pool(state, std::span(two).first(formats::kTeamRecordBytes + 1));
  EXPECT_FALSE(state.library_team_pool);
  keep_library_team_pool(state, one);
  // An empty span drops a held pool, and a second one with nothing held is harmless.
  keep_library_team_pool(state, {});
  EXPECT_FALSE(state.library_team_pool);
  keep_library_team_pool(state, {});
  EXPECT_FALSE(state.library_team_pool);
}

}  // namespace
}  // namespace zk::multiplayer
