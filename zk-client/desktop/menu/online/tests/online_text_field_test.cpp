// The online text fields: one buffer per index, optional buffers created empty, the indices that hold
// passwords, and a field that is typed in keeps its text and the keyboard while the page is redrawn
// around it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "online_page_rig.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online {
namespace {

// Checks which string each field index resolves to, which indices count as passwords, and how the
// join field holds its text and focus while the page redraws. The buffer tests call the lookup
// functions directly on a new MultiplayerState and compare addresses as well as contents, so two
// indices that share storage by mistake are caught. The last two tests run a whole page through
// OnlinePageRig, where an event pushed into the harness is followed by a frame before its effect
// is read.
TEST(OnlineTextField, EveryIndexIsOneBufferAndTheTwoPasswordIndicesShareOne) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  OnlineFields fields;
  std::set<const std::string*> seen;
  for (std::uint8_t index = 0; index < kOnlineFieldCount; ++index) {
    const std::string* buffer = &online_field_buffer(state, state.drafts, fields, index);
    // This index aliases the one before it, so it is compared and skipped; inserting its address
    // below would count as a duplicate.
    if (index == kGamePasswordField + 1) {
      EXPECT_EQ(buffer, &online_field_buffer(state, state.drafts, fields, kGamePasswordField));
      continue;
    }
    // The insert reports false for an address already seen, which is how sharing between any other
    // two indices fails the test.
    EXPECT_TRUE(seen.insert(buffer).second) << int{index};
  }
  EXPECT_EQ(&online_field_buffer(state, state.drafts, fields, kChatField), &state.drafts.chat_draft);
  EXPECT_EQ(&online_field_buffer(state, state.drafts, fields, kGamePasswordField),
            &state.drafts.join_password_text);
}

TEST(OnlineTextField, TheEditBuffersAreTheMultiplayerStatesFieldsAndTheServerDraftsStartAsTheServersInForce) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.lobby_service_text = "lobby.test:9980";
  state.relay_server_text = "relay.test:8890";
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, kGamePortField), &state.drafts.game_port_text);
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, kLanInterfaceField), &state.drafts.lan_interface_text);
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, kLanSearchField), &state.drafts.lan_search_text);
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, kReplayPathField), &state.drafts.replay_path_text);
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, kRoomPasswordField), &state.drafts.join_password_text);
  // An index without an edit buffer of its own, here 200, falls back to the join password text.
  EXPECT_EQ(&online_edit_buffer(state, state.drafts, 200), &state.drafts.join_password_text);
  // This has to be checked before the next call, because merely asking for a server draft buffer
  // creates the drafts, filled from the server texts set above.
  ASSERT_FALSE(state.drafts.servers_draft);
  EXPECT_EQ(online_edit_buffer(state, state.drafts, kRelayServerDraftField), "relay.test:8890");
  ASSERT_TRUE(state.drafts.servers_draft);
  online_edit_buffer(state, state.drafts, kLobbyServerDraftField) = "other:1";
  // The servers in force stay until the drafts are saved.
  EXPECT_EQ(state.lobby_service_text, "lobby.test:9980");
  OnlineFields fields;
  // The page's lookup reaches the same draft as the edit lookup, so the text written through one
  // is read through the other.
  EXPECT_EQ(online_field_buffer(state, state.drafts, fields, kLobbyServerDraftField), "other:1");
}

TEST(OnlineTextField, ExactlyThePasswordIndicesAreMasked) {
  const std::set<std::uint8_t> passwords{kGamePasswordField, kRoomPasswordField, kNewRoomPasswordField,
                                         kNewGamePasswordField, kLobbyPasswordDraftField};
  // Walking all indices checks both directions: a password left unmasked fails, and so does a
  // plain field that is masked.
  for (std::uint8_t index = 0; index < kOnlineFieldCount; ++index) {
    EXPECT_EQ(online_field_holds_password(index), passwords.contains(index)) << int{index};
  }
}

TEST(OnlineTextField, AnOptionalBufferNeverUsedIsAnEmptyText) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  OnlineFields fields;
  // Optional buffers are stored from kFirstOptionalField on, so index 16 is looked up at that
  // offset. The slot is read directly because going through online_field_buffer would already
  // create it.
  EXPECT_FALSE(fields.optional[16 - kFirstOptionalField].has_value());
  EXPECT_EQ(online_field_buffer(state, state.drafts, fields, 16), "");
  EXPECT_TRUE(fields.optional[16 - kFirstOptionalField].has_value());
  online_field_buffer(state, state.drafts, fields, 16) = "Room";
  EXPECT_EQ(online_field_buffer(state, state.drafts, fields, 16), "Room");
  // The neighbouring index stays empty after the write to 16, so the two do not share a slot.
  EXPECT_EQ(online_field_buffer(state, state.drafts, fields, 17), "");
}

TEST(OnlineTextField, TypingInTheJoinFieldKeepsTheTextAndTheKeyboardAcrossRedraws) {
  testing::OnlinePageRig rig;
  rig.view.lobby_requested = true;
  rig.frames(2);
  rig.type_join("abc-");
  // The id is derived from the same key as the page's field, so the test can follow the field's
  // focus without a handle from the page.
  const ui::WidgetId field = ui::widget_id_from_key(kOnlineJoinFieldKey);
  EXPECT_EQ(rig.join_text(), "abc-");
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), field);
  rig.frames(5);
  EXPECT_EQ(rig.join_text(), "abc-");
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), field);
  // Focus is recorded twice, in the ui context and in the menu, and both must name the field.
  EXPECT_EQ(rig.menu.focus.focused, field);
  // A redraw that lost the menu focus (the page was rebuilt around the field) gives it back.
  rig.menu.focus.focused.reset();
  rig.frames(2);
  EXPECT_EQ(rig.menu.focus.focused, field);
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), field);
  // The event sets the whole value rather than appending, hence the full "abc-DEF" although "abc-"
  // is already there.
  rig.harness.push(ui::InputEvent::set_value_text(field, "abc-DEF"));
  rig.frame();
  EXPECT_EQ(rig.join_text(), "abc-DEF");
  // Moving the focus away is the user's: the field lets go.
  ASSERT_TRUE(rig.click(ui::widget_id_from_key(kOnlineServersKey)));
  rig.frames(2);
  // The restoring of lost focus seen above must not pull the field back after a click elsewhere;
  // only the text stays.
  EXPECT_NE(rig.menu.focus.focused, field);
  EXPECT_NE(ui::focused_widget(rig.harness.context()), field);
  EXPECT_EQ(rig.join_text(), "abc-DEF");
}

TEST(OnlineTextField, EnterInTheJoinFieldJoinsAsTheButtonDoes) {
  testing::OnlinePageRig rig;
  rig.view.lobby_requested = true;
  rig.frames(2);
  rig.type_join("enet://10.0.0.9:27215");
  (void)rig.take_actions();
  // Actions queued so far were drained just above, leaving Enter as the cause of what is compared
  // next.
  rig.harness.key(ui::Key::Enter);
  rig.frame();
  EXPECT_EQ(rig.take_user_actions(), std::vector<OnlineAction>{JoinAddress{"enet://10.0.0.9:27215"}});
}

}  // namespace
}  // namespace zk::menu_online
