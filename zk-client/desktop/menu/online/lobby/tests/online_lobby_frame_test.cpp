// The online lobby's frame: which overlay blocks the lobby and what it says, its buttons and Back,
// the prompts, the masked password field, and the lobby content made inert while an overlay is
// open.
#include "zk/menu_online_lobby/online_lobby_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_rig_frame.h"

namespace zk::menu_online_lobby {
namespace {

using menu_online::JoinWithPassword;
using menu_online::LeaveGame;
using menu_online::OnlineAction;

// Each frame pumps the menu input at a clock that moves on and draws the frame over the rig's view.
struct FrameRig {
  // The callback reaches the rig's fields through `this`, so a test that changes `view`,
  // `password` or `status` between frames sees the change in the next frame drawn.
  FrameRig()
      : harness(
            [this](ui::Ui& ui) {
              testing::lobby_rig_frame(ui, menu, time, &state.fields.focus, actions,
                                       [&](menu::MenuFrame& frame, std::vector<OnlineAction>& raised) {
                                         // The link is built afresh in each frame from the rig's
                                         // fields. The `false` says that no hub dialog lies over
                                         // the page, and the empty braces leave the player name
                                         // and the two scheme labels blank.
                                         const LobbyFrameLink link{prompts, false, password,  status,
                                                                   {},      chat,  landscape, preview};
                                         online_lobby_frame(frame, link, state, fields, view, raised);
                                         menu.focus.layer = 0;
                                       });
              // The copy is replaced in each frame, so a test reads the cues of the last frame
              // alone. That is why cue checks follow `frames(1)`.
              cues = menu.cues;
            },
            ui::Vec2{1280.0F, 800.0F}) {
    // Bob, member 2, is the local player and no host. Slot 0 is held by member 1 and slot 1 is
    // open, so slot 1 is the one a click can claim.
    view.members = {{"Ann", 1, false, 0}, {"Bob", 2, false, 0}};
    view.slots = {{"Reds", menu_online::kMemberSlot, 1}, {"Blues", menu_online::kOpenSlot, 0}};
    view.own_member_id = 2;
    view.own_team_names = {"Blues"};
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return harness.node(ui::widget_id_from_key(key));
  }
  // Clicks the middle of the widget's bounds in the accessibility tree: edges at 100 and 300 give
  // 200. A widget with no node or no bounds gives false, so an `ASSERT_TRUE` around the call also
  // proves that the widget was drawn.
  bool click(ui::WidgetId id) {
    const ui::AccessNode* found = harness.node(id);
    if (found == nullptr || !found->bounds) return false;
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
    return true;
  }
  bool click(std::string_view key) { return click(ui::widget_id_from_key(key)); }
  // Taking the actions empties the list, so each check sees just what was raised since the
  // previous take.
  [[nodiscard]] std::vector<OnlineAction> take_actions() { return std::exchange(actions, {}); }
  [[nodiscard]] std::string back_prompt() const {
    return prompts && prompts->size() == 2 ? (*prompts)[1].label : std::string("<none>");
  }

  menu_online::LobbyPageView view{};
  menu_online::OnlinePageState state{};
  menu_online::LobbyPageFields fields{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts{};
  std::string password{};
  std::string status{};
  std::string chat{};
  LandscapePreviewCache landscape{};
  LandscapePreview preview{};
  menu::MenuUiState menu{};
  double time = 10.0;
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  // Declared last, so it is built after the fields its callback uses and destroyed before them.
  // Moving it up would break that order.
  ui_testkit::UiHarness harness;
};

TEST(LobbyOverlay, OnlyTheFirstThatAppliesInTheOrderConnectingPasswordStartingLeave) {
  struct Case {
    bool connecting;
    bool password;
    bool starting;
    bool leave;
    std::optional<LobbyOverlay> overlay;
  };
  // Each row drops the leading condition of the row before it while the later ones stay true, so
  // each overlay is shown to win over those that follow it.
  for (const Case& c : std::vector<Case>{
           {true, true, true, true, LobbyOverlay::Connecting},
           {false, true, true, true, LobbyOverlay::Password},
           {false, false, true, true, LobbyOverlay::Starting},
           {false, false, false, true, LobbyOverlay::LeaveConfirmation},
           {false, false, false, false, std::nullopt},
       }) {
    menu_online::LobbyPageView view;
    // Connecting is told by the seconds being present, so the other rows leave the optional empty.
    if (c.connecting) view.connecting_seconds = 3;
    view.password_needed = c.password;
    view.locked = c.starting;
    EXPECT_EQ(lobby_overlay(view, c.leave ? OnlineDialog::LeaveConfirmation : OnlineDialog::None), c.overlay);
  }
}

TEST(LobbyOverlay, TheTextsOfTheOverlays) {
  menu_online::LobbyPageView view;
  view.connecting_seconds = 7;
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::Connecting),
            "Waiting for the host to let you in. 0:00:07");
  // 3723 seconds are 1 hour (3600), 2 minutes (120) and 3 seconds. Minutes and seconds are padded
  // to two digits, hours are not.
  view.connecting_seconds = 3723;
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::Connecting),
            "Waiting for the host to let you in. 1:02:03");
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::Password), "This game needs a password to join.");
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::Starting),
            "Everyone has confirmed. The match is about to begin.");
  // The names are deliberately out of alphabetical order, so a sorted list would fail the check.
  view.waiting_for = {"Cid", "Ann"};
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::Starting), "Waiting for: Cid, Ann")
      << "in the view's order";
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::LeaveConfirmation),
            "You return to the game list. Your own Setup and teams are kept.");
  // The same overlay words its warning by role: a host's leaving ends the game for the others too.
  view.is_host = true;
  EXPECT_EQ(lobby_overlay_body(view, LobbyOverlay::LeaveConfirmation),
            "The game closes for everyone in it. Your own Setup and teams are kept.");
  EXPECT_EQ(lobby_overlay_title(LobbyOverlay::Connecting), "Connecting\u2026");
  EXPECT_EQ(lobby_overlay_title(LobbyOverlay::Starting), "Starting the match\u2026");
}

TEST(OnlineLobbyFrame, BackOpensTheLeaveConfirmationWhichBackOnlyClosesAndItsLeaveLeaves) {
  FrameRig rig;
  rig.frames(2);
  EXPECT_EQ(rig.back_prompt(), "Leave");
  // The first Back changes the dialog state and gives a cue but raises no action; the second
  // undoes it the same way.
  rig.harness.key(ui::Key::Escape);
  rig.frames(1);
  EXPECT_EQ(rig.state.dialog, OnlineDialog::LeaveConfirmation);
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{menu::kCueModalOpened}));
  EXPECT_TRUE(rig.take_actions().empty()) << "Back never leaves directly";
  rig.frames(2);
  EXPECT_EQ(rig.back_prompt(), "Stay");
  ASSERT_NE(rig.node(kLeaveStayKey), nullptr);
  rig.harness.key(ui::Key::Escape);
  rig.frames(1);
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{menu::kCueBack}));
  EXPECT_TRUE(rig.take_actions().empty());
  // Opened again, its Leave leaves.
  rig.harness.key(ui::Key::Escape);
  // Several frames, because the first takes the key and the dialog must be drawn, with bounds for
  // its button, before the click.
  rig.frames(3);
  ASSERT_TRUE(rig.click(kLeaveGoKey));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{LeaveGame{}}));
}

TEST(OnlineLobbyFrame, BackOnConnectingOrStartingCancelsAndTheirButtonDoesToo) {
  // A new rig for each case keeps the dialog state, the cues and the actions of one overlay out of
  // the other.
  for (const bool connecting : {true, false}) {
    FrameRig rig;
    if (connecting) {
      rig.view.connecting_seconds = 5;
    } else {
      rig.view.locked = true;
    }
    rig.frames(3);
    ASSERT_NE(rig.node(kOverlayCancelKey), nullptr);
    EXPECT_EQ(ui_testkit::node_name(*rig.node(kOverlayCancelKey)), connecting ? "Cancel" : "Cancel start");
    EXPECT_EQ(rig.back_prompt(), "Cancel");
    rig.harness.key(ui::Key::Escape);
    rig.frames(1);
    // Here Back raises the leave at once; the check below shows that no confirmation was opened on
    // the way.
    EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{LeaveGame{}}));
    EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
    // The rig applies no actions, so the view still asks for the overlay after Back and its button
    // can be tried in the same rig.
    ASSERT_TRUE(rig.click(kOverlayCancelKey));
    EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{LeaveGame{}}));
  }
}

TEST(OnlineLobbyFrame, ThePasswordOverlayJoinsWithThePasswordAndBlocksTheLobbyBelow) {
  FrameRig rig;
  rig.view.password_needed = true;
  rig.status = "Wrong password.";
  rig.frames(3);
  EXPECT_EQ(rig.node(kOverlayCancelKey), nullptr) << "no Connecting overlay while the password is asked";
  ASSERT_NE(rig.node(kPasswordJoinKey), nullptr);
  // The open slot of the lobby below takes no click.
  const ui::WidgetId open_slot =
      ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), 1);
  // The slot may be missing from the tree or present but inert. Both are accepted, so the click's
  // result is dropped and the empty action list is what counts.
  if (rig.harness.node(open_slot) != nullptr) (void)rig.click(open_slot);
  EXPECT_TRUE(rig.take_actions().empty());
  ASSERT_TRUE(rig.click(kPasswordJoinKey));
  // The action carries no text: the password stays in the field's own string, and whoever applies
  // the action reads it there.
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{JoinWithPassword{}}));
  ASSERT_TRUE(rig.click(kPasswordLeaveKey));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{LeaveGame{}}));
}

// The overlay's field draws one mask glyph per character of the typed password: no painted text and
// no node of the tree holds it, copying takes nothing, and typing goes on as usual.
TEST(OnlineLobbyFrame, ThePasswordOverlayMasksThePassword) {
  FrameRig rig;
  rig.view.password_needed = true;
  rig.password = "swordfish";
  rig.frames(3);
  const ui::WidgetId field = ui::widget_id_from_key(kGamePasswordKey);
  ASSERT_NE(rig.harness.node(field), nullptr);
  EXPECT_EQ(rig.harness.node(field)->label, "Password");
  EXPECT_EQ(rig.harness.node(field)->value, std::string(ui::kMaskedFieldValue));
  // Collects the text of the text shapes in the harness's latest output. It reads the output when
  // called, so the second call sees the frames drawn after typing and copying.
  const auto painted = [&rig] {
    std::vector<std::string> texts;
    for (const ui::ClippedShape& shape : rig.harness.output().shapes) {
      if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value); text && text->galley)
        texts.push_back(text->galley->job->text);
    }
    return texts;
  };
  std::string mask;
  // "swordfish" has nine characters, so nine glyphs are expected. The glyph is asked for with the
  // font the field is expected to use, since the mask depends on the font.
  for (int i = 0; i < 9; ++i) mask += ui::masked_field_mask(ui::menu_font_id(true, 16.0F));
  const std::vector<std::string> first = painted();
  EXPECT_NE(std::ranges::find(first, mask), first.end()) << "the field draws one mask glyph per character";
  ASSERT_TRUE(rig.click(field));
  rig.harness.push(ui::InputEvent::text_event("!"));
  rig.frames(1);
  EXPECT_EQ(rig.password, "swordfish!");
  // Selecting all first gives the copy something to take; without a selection an empty clipboard
  // would prove nothing.
  rig.harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
  rig.harness.key(ui::Key::C, ui::Modifiers{.ctrl = true});
  rig.frames(1);
  EXPECT_EQ(rig.harness.output().copied_text, "");
  // ("Password" itself holds "sword", so the secret's own part is looked for.)
  for (const std::string& text : painted()) EXPECT_EQ(text.find("fish"), std::string::npos) << text;
  EXPECT_FALSE(ui_testkit::tree_mentions(rig.harness.tree(), "fish"));
  EXPECT_EQ(rig.harness.node(field)->value, std::string(ui::kMaskedFieldValue));
}

TEST(OnlineLobbyFrame, WithoutAnOverlayTheLobbyContentTakesItsChoices) {
  FrameRig rig;
  rig.frames(2);
  // The counterpart of the password test: the same slot, clicked with no overlay open, does raise
  // its claim, so the silence there comes from the overlay.
  ASSERT_TRUE(rig.click(ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), 1)));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{menu_online::ClaimSlot{1}}));
}

}  // namespace
}  // namespace zk::menu_online_lobby
