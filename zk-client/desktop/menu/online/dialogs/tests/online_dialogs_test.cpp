// The online dialogs: which one shows, choosing another name, the room password, the room chat with
// its recipient and its answer, the servers dialog's buttons and fields, and the masked password
// fields.
#include "zk/menu_online_dialogs/online_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_online {
namespace {

// Runs the whole set of online dialogs on a harness, with the test supplying what the desktop
// would. Each frame clears the cues and prompts, lets `online_dialogs` choose and draw a dialog
// from `state`, `buffers` and `view`, then calls `after_frame` and records what is left for the
// checks. Raised actions gather across frames until `take()`, while `cues`, `prompts`, `shown`,
// `back_left` and `editing` describe the last frame alone. No action changes the view by itself,
// so a refusal or a password request stays until the test withdraws it.
class DialogsRig {
 public:
  DialogsRig()
      : harness(
            [this](ui::Ui& ui) {
              menu.cues.clear();
              prompts.reset();
              menu::update_menu_motion_clock(menu.motion, 10.0, 1.0F / 60.0F, true, false);
              menu::begin_menu_input_frame(menu, ui.context());
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
              const OnlineRootLink link{events, prompts};
              std::vector<OnlineAction> raised;
              // The drafts are passed both inside `buffers` and on their own, so a test that
              // writes `buffers.drafts` changes what the dialogs edit.
              shown = online_dialogs(frame, link, state, buffers, buffers.drafts, view,
                                     ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, raised);
              menu.focus.layer = 0;
              std::ranges::move(raised, std::back_inserter(actions));
              // Called while the frame is still open and before the cues are copied, so a cue
              // raised by the callback is seen by `cued()` like one from a dialog.
              if (after_frame) after_frame(frame);
              cues = menu.cues;
              // Read after the dialogs have run: still true means that none of them used up the
              // Back press.
              back_left = menu.focus.actions.back;
              editing = menu.focus.text_in_edit.has_value();
            },
            ui::Vec2{1280.0F, 800.0F}) {}

  void frame() { harness.frame(); }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return node(ui::widget_id_from_key(key));
  }
  // Presses the centre of the bounds from the last frame and runs another to handle it. False
  // means the widget was not drawn or has no bounds; a disabled widget can still give true.
  [[nodiscard]] bool click(ui::WidgetId id) {
    const ui::AccessNode* found = node(id);
    if (found == nullptr || !found->bounds) return false;
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>(b[0] + b[2]) * 0.5F, static_cast<float>(b[1] + b[3]) * 0.5F});
    frame();
    return true;
  }
  [[nodiscard]] bool click(std::string_view key) { return click(ui::widget_id_from_key(key)); }
  void escape() {
    harness.key(ui::Key::Escape);
    frame();
  }
  [[nodiscard]] std::string& page_field(std::uint8_t index) {
    return state.fields.page[index - kFirstPageField];
  }
  [[nodiscard]] std::vector<OnlineAction> take() { return std::exchange(actions, {}); }
  // Looks at the last frame's cues only, so ask before running another frame.
  [[nodiscard]] bool cued(std::uint8_t cue) const { return std::ranges::find(cues, cue) != cues.end(); }

  multiplayer::MultiplayerState buffers = multiplayer::new_multiplayer_state();
  OnlineDialogsView view{};
  OnlinePageState state{};
  menu::MenuUiState menu{};
  std::vector<menu::MenuRootEvent> events{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts{};
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  std::function<void(menu::MenuFrame&)> after_frame{};
  bool shown = false;
  bool back_left = false;
  bool editing = false;
  // Last in the class because its callback reaches the other members through `this`, and members
  // are constructed in the order they are declared.
  ui_testkit::UiHarness harness;
};

// Builds a room whose own member is already known. `own` is not checked against `members`, so a
// test may name a player who is not in the list.
[[nodiscard]] RoomView room_of(std::vector<RoomMemberView> members, std::uint32_t own) {
  RoomView room;
  room.name = "Den";
  room.members = std::move(members);
  room.own_member_known = true;
  room.own_member_id = own;
  return room;
}

TEST(OnlineDialogs, NothingShowsWithoutADialogAndTheOpenOneSetsThePrompts) {
  DialogsRig rig;
  rig.frame();
  EXPECT_FALSE(rig.shown);
  // The rig resets the prompts before each frame, so an empty value means that this frame's
  // dialogs set none.
  EXPECT_FALSE(rig.prompts);

  rig.state.dialog = OnlineDialog::Servers;
  rig.frame();
  EXPECT_TRUE(rig.shown);
  ASSERT_TRUE(rig.prompts);
  ASSERT_EQ(rig.prompts->size(), 2U);
  EXPECT_EQ((*rig.prompts)[0].label, "Select");
  EXPECT_EQ((*rig.prompts)[1].label, "Close");
  // The leave question is the root's own: nothing is drawn here.
  rig.state.dialog = OnlineDialog::LeaveConfirmation;
  rig.frame();
  EXPECT_FALSE(rig.shown);
}

TEST(OnlineDialogs, ANameRefusalComesFirstAndAnEmptyNameIsRefusedWithANotice) {
  DialogsRig rig;
  rig.state.dialog = OnlineDialog::Servers;
  // Three dialogs now have a claim at once: the servers by `state.dialog`, the password by the
  // room, and the name by the refusal. Only the last may be drawn.
  rig.view.room = room_of({{"Ada", 1, false, 0}}, 2);
  rig.view.room->password_needed = true;
  rig.view.name_refusal = NameRefusalView{"Ada\x01", true};
  rig.frame();
  EXPECT_TRUE(rig.shown);
  EXPECT_NE(rig.node(kOnlineNameRetryKey), nullptr);
  EXPECT_EQ(rig.node(kOnlineRoomPasswordEnterKey), nullptr);
  EXPECT_EQ(rig.node(kOnlineServersSaveKey), nullptr);
  // The first frame offers the refused name, cleaned.
  std::optional<std::string>& draft = rig.state.fields.optional[kNameDraftField - kFirstOptionalField];
  ASSERT_TRUE(draft);
  // The control character at the end of the refused name is dropped before the name becomes the
  // draft.
  EXPECT_EQ(*draft, "Ada");

  *draft = "   ";
  ASSERT_TRUE(rig.click(kOnlineNameRetryKey));
  // A name of spaces is empty once trimmed, so the press raises no action and answers with a cue
  // and a notice instead.
  EXPECT_TRUE(rig.take().empty());
  EXPECT_TRUE(rig.cued(menu::kCueRefused));
  EXPECT_EQ(rig.menu.notice.title, "Type a name");
  EXPECT_EQ(rig.menu.notice.message, "");

  *draft = "  Bea ";
  ASSERT_TRUE(rig.click(kOnlineNameRetryKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{RetryWithName{"Bea"}}));
  // Sending the new name also empties the draft, although the refusal is still in the view.
  EXPECT_FALSE(draft);
}

TEST(OnlineDialogs, CancellingTheNameDialogLetsTheRefusalGoAndItsDraftIsDroppedAfterwards) {
  DialogsRig rig;
  rig.view.name_refusal = NameRefusalView{"Ada", false};
  rig.frame();
  ASSERT_TRUE(rig.click(kOnlineNameCancelKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{DiscardNameRefusal{}}));
  EXPECT_TRUE(rig.cued(menu::kCueBack));

  // Back does the same; once the refusal is gone the draft is discarded.
  rig.frame();
  rig.escape();
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{DiscardNameRefusal{}}));
  // A draft is put in by hand so that its loss below can come only from a frame without a refusal,
  // not from the cancelling above.
  rig.state.fields.optional[kNameDraftField - kFirstOptionalField] = "kept";
  rig.view.name_refusal.reset();
  rig.frame();
  EXPECT_FALSE(rig.shown);
  EXPECT_FALSE(rig.state.fields.optional[kNameDraftField - kFirstOptionalField]);
}

TEST(OnlineDialogs, ARoomThatWaitsForItsPasswordAsksForItOverTheOpenDialog) {
  DialogsRig rig;
  rig.state.dialog = OnlineDialog::RoomChat;
  rig.view.room = room_of({{"Ada", 1, false, 0}, {"Bea", 2, false, 0}}, 2);
  rig.view.room->password_needed = true;
  rig.frame();
  EXPECT_NE(rig.node(kOnlineRoomPasswordEnterKey), nullptr);
  EXPECT_EQ(rig.node(kOnlineRoomChatSendKey), nullptr);
  // The field is the typed join password (numbers 7 and 8 share it).
  rig.buffers.drafts.join_password_text = "tea";
  ASSERT_TRUE(rig.click(kOnlineRoomPasswordEnterKey));
  // The action carries no text: the typed password stays in the join draft.
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{SubmitRoomPassword{}}));
  // The room still reports that it needs a password, so the dialog stays up after Enter and after
  // Leave, and each way out can be tried in turn.
  ASSERT_TRUE(rig.click(kOnlineRoomPasswordLeaveKey));
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{LeaveRoom{}}));
  EXPECT_TRUE(rig.cued(menu::kCueBack));
  rig.escape();
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{LeaveRoom{}}));

  // Admitted, the room's chat shows again.
  rig.view.room->password_needed = false;
  // `state.dialog` was never changed while the password was asked for, so the chat comes back by
  // itself.
  rig.frame();
  EXPECT_NE(rig.node(kOnlineRoomChatSendKey), nullptr);
}

// Each password field of the dialogs draws its mask: its node says only that it is a password
// field and nothing of the secret reaches the tree or the painted texts, while the name field
// beside it shows its text.
TEST(OnlineDialogs, ThePasswordFieldsShowNothingOfTheirPasswords) {
  // `room_waits` selects the password dialog that a room brings up over `dialog`. An empty
  // `name_key` marks a dialog with no name field to compare.
  struct Case {
    OnlineDialog dialog;
    bool room_waits;
    std::string_view password_key;
    std::string_view name_key;
  };
  for (const Case c : {Case{OnlineDialog::RoomChat, true, kOnlineRoomPasswordFieldKey, {}},
                       Case{OnlineDialog::HostGame, false, kOnlineGamePasswordKey, kOnlineGameNameKey},
                       Case{OnlineDialog::CreateRoom, false, kOnlineRoomPasswordKey, kOnlineRoomNameKey}}) {
    DialogsRig rig;
    rig.state.dialog = c.dialog;
    if (c.room_waits) {
      rig.view.room = room_of({{"Ada", 1, false, 0}, {"Bea", 2, false, 0}}, 2);
      rig.view.room->password_needed = true;
    }
    // The secret goes into all three password stores in every case, so a dialog that drew the
    // wrong one would be caught too.
    rig.buffers.drafts.join_password_text = "swordfish";
    rig.page_field(kNewGamePasswordField) = "swordfish";
    rig.page_field(kNewRoomPasswordField) = "swordfish";
    rig.page_field(kGameNameField) = "Island war";
    rig.page_field(kRoomNameField) = "Island war";
    rig.frame();
    rig.frame();
    const ui::AccessNode* field = rig.node(c.password_key);
    ASSERT_NE(field, nullptr) << c.password_key;
    EXPECT_EQ(field->value, std::string(ui::kMaskedFieldValue)) << c.password_key;
    EXPECT_FALSE(ui_testkit::tree_mentions(rig.harness.tree(), "swordfish")) << c.password_key;
    for (const ui::ClippedShape& shape : rig.harness.output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value); text && text->galley) {
        // Searching for the tail of the secret also catches a partly masked text such as
        // "*****fish", which a search for the whole word would miss.
        EXPECT_EQ(text->galley->job->text.find("fish"), std::string::npos) << c.password_key;
      }
    }
    if (!c.name_key.empty()) {
      ASSERT_NE(rig.node(c.name_key), nullptr);
      EXPECT_EQ(rig.node(c.name_key)->value, "Island war");
    }
  }
}

// The choices form a ring: everyone first, then the other members in room order, leaving out the
// player. With three members and own id 1 the ring is everyone, 2, 3; one step back from everyone
// wraps to 3, and one step on from 3 wraps to everyone. An id that is not in the ring counts as
// everyone, so 9 stepped by 1 gives 2.
TEST(OnlineDialogs, TheRecipientStepsRoundEveryoneAndTheOtherMembers) {
  // An absent `from` or `to` stands for everyone, not for a missing result.
  struct Case {
    std::vector<RoomMemberView> members;
    std::optional<std::uint32_t> from;
    std::int32_t step;
    std::optional<std::uint32_t> to;
  };
  const std::vector<RoomMemberView> two{{"Ada", 1, false, 0}, {"Bea", 2, false, 0}};
  const std::vector<RoomMemberView> three{{"Ada", 1, false, 0}, {"Bea", 2, false, 0}, {"Cy", 3, false, 0}};
  const std::vector<Case> cases{
      {two, std::nullopt, 1, 2},
      {two, 2, 1, std::nullopt},
      {two, std::nullopt, -1, 2},
      {three, std::nullopt, -1, 3},
      {three, 3, 1, std::nullopt},
      {three, 2, 1, 3},
      // A member who left reads as everyone.
      {three, 9, 1, 2},
  };
  for (const Case& c : cases) {
    const RoomView room = room_of(c.members, 1);
    EXPECT_EQ(step_room_chat_recipient(room, c.from, c.step), c.to) << c.members.size() << " " << c.step;
  }
  EXPECT_EQ(room_chat_recipients(room_of(two, 1)),
            (std::vector<std::optional<std::uint32_t>>{std::nullopt, 2}));
}

TEST(OnlineDialogs, TheRoomChatSendsToTheChosenMemberAndKeepsADraftThatWasNotSent) {
  DialogsRig rig;
  rig.state.dialog = OnlineDialog::RoomChat;
  rig.view.room = room_of({{"Bea", 2, false, 3}, {"Ada", 1, false, 0}}, 1);
  rig.frame();
  EXPECT_TRUE(rig.shown);
  const ui::AccessNode* to = rig.node(kOnlineRoomChatToKey);
  ASSERT_NE(to, nullptr);
  EXPECT_FALSE(to->disabled);

  // Empty, Send does nothing.
  rig.page_field(kRoomChatField) = "   ";
  ASSERT_TRUE(rig.click(kOnlineRoomChatSendKey));
  EXPECT_TRUE(rig.take().empty());

  rig.state.chat_recipient = 2;
  rig.page_field(kRoomChatField) = " hello ";
  ASSERT_TRUE(rig.click(kOnlineRoomChatSendKey));
  // The sent text is trimmed, but the draft keeps its spaces and stays in the field until an
  // answer arrives.
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{SendRoomChat{"hello", 2}}));

  // The desktop answers: not sent keeps the draft with a notice, sent empties it.
  rig.after_frame = [&](menu::MenuFrame& frame) {
    room_chat_answered(frame, rig.state, std::string("Enter a room to chat."));
    rig.after_frame = {};
  };
  rig.frame();
  EXPECT_EQ(rig.page_field(kRoomChatField), " hello ");
  EXPECT_EQ(rig.menu.notice.title, "Not sent");
  EXPECT_EQ(rig.menu.notice.message, "Enter a room to chat.");
  EXPECT_TRUE(rig.cued(menu::kCueRefused));
  // No text in the answer means that the message was sent, which is the only case that empties the
  // draft.
  rig.after_frame = [&](menu::MenuFrame& frame) {
    room_chat_answered(frame, rig.state, std::nullopt);
    rig.after_frame = {};
  };
  rig.frame();
  EXPECT_EQ(rig.page_field(kRoomChatField), "");

  // Close (or Back) closes it; outside a room it closes at once.
  ASSERT_TRUE(rig.click(kOnlineRoomChatCloseKey));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  EXPECT_TRUE(rig.cued(menu::kCueBack));
  rig.state.dialog = OnlineDialog::RoomChat;
  rig.view.room.reset();
  // With no room to chat in, this frame draws nothing and also resets `state.dialog`, so the chat
  // does not reappear when a room is joined later.
  rig.frame();
  EXPECT_FALSE(rig.shown);
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
}

TEST(OnlineDialogs, AloneInTheRoomTheRecipientRowIsDisabled) {
  DialogsRig rig;
  rig.state.dialog = OnlineDialog::RoomChat;
  rig.view.room = room_of({{"Ada", 1, false, 0}}, 1);
  rig.frame();
  const ui::AccessNode* to = rig.node(kOnlineRoomChatToKey);
  ASSERT_NE(to, nullptr);
  // The ring of recipients holds only everyone here, so there is nothing to step to.
  EXPECT_TRUE(to->disabled);
}

TEST(OnlineDialogs, TheServersDialogEditsTheDraftsAndAsksForItsButtons) {
  DialogsRig rig;
  rig.buffers.lobby_service_text = "lobby.test:9980";
  rig.buffers.relay_server_text = "";
  rig.view.lobby_server = "lobby.test:9980";
  rig.state.dialog = OnlineDialog::Servers;
  rig.frame();
  // The drafts start as the servers in force.
  ASSERT_TRUE(rig.buffers.drafts.servers_draft);
  EXPECT_EQ(rig.buffers.drafts.servers_draft->first, "lobby.test:9980");
  for (const std::uint8_t number : std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6})
    EXPECT_NE(rig.node(online_server_field_id(number)), nullptr) << int{number};
  EXPECT_TRUE(servers_note("lobby.test:9980", "").starts_with("In use: lobby lobby.test:9980, relay none."));
  // The names "a" and "b" contain no digits, so both port numbers must come from the note's own
  // wording.
  EXPECT_NE(servers_note("a", "b").find("9980"), std::string::npos);
  EXPECT_NE(servers_note("a", "b").find("8890"), std::string::npos);

  // None of these three buttons closes the dialog, so they can be pressed one after another and
  // their actions gather in that order.
  ASSERT_TRUE(rig.click(kOnlineServersDefaultsKey));
  ASSERT_TRUE(rig.click(kOnlineServersSaveKey));
  ASSERT_TRUE(rig.click(kOnlineReplayVerifyKey));
  EXPECT_EQ(rig.take(),
            (std::vector<OnlineAction>{UseDefaultServers{}, SaveServers{}, VerifySharedReplay{}}));

  // Closed on the Internet tab, the listing is not asked for again.
  ASSERT_TRUE(rig.click(kOnlineServersCloseKey));
  // The local network tab differs: closing there raises `RefreshOnlineListing`.
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  EXPECT_TRUE(rig.cued(menu::kCueBack));
}

TEST(OnlineDialogs, ClosingTheServersOnTheLocalNetworkSearchesAgainAndBackIsTheOverlaysWhileOneIsOpen) {
  DialogsRig rig;
  rig.view.host_or_room.local_network = true;
  rig.state.dialog = OnlineDialog::Servers;
  rig.view.hub_overlay_open = true;
  rig.frame();
  rig.escape();
  EXPECT_EQ(rig.state.dialog, OnlineDialog::Servers);
  // While the hub overlay is open the dialog is still drawn but leaves Back unused, so the overlay
  // can take it.
  EXPECT_TRUE(rig.back_left);

  // The keys brought the menu focus to the first field, which took the keyboard: Escape first ends
  // its edit, and the field does not take the keyboard back.
  rig.view.hub_overlay_open = false;
  rig.frame();
  // Needed before the next press: without an edit in progress, Escape would close the dialog at
  // once and the two-step order would go untested.
  ASSERT_TRUE(rig.editing);
  rig.escape();
  EXPECT_EQ(rig.state.dialog, OnlineDialog::Servers);
  // Two more frames give the field, which still has the menu focus, a chance to take the keyboard
  // again; `editing` must stay false.
  rig.frame();
  rig.frame();
  EXPECT_FALSE(rig.editing);
  rig.escape();
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  EXPECT_FALSE(rig.back_left);
  // Nothing was taken earlier in this test, so the single refresh also shows that the first two
  // Escapes raised no action.
  EXPECT_EQ(rig.take(), (std::vector<OnlineAction>{RefreshOnlineListing{}}));
}

}  // namespace
}  // namespace zk::menu_online
