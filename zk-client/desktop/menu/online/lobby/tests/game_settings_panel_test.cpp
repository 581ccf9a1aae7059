// The lobby's game settings panel: a joiner's read-only summary, the host's fields and pickers
// with their bounds and refusals, the series' fixed victories, a locked page, the edit buffers and
// the one settings action of a changed frame.
#include "zk/menu_online_lobby/game_settings_panel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_rig_frame.h"

namespace zk::menu_online_lobby {
namespace {

using menu_online::LobbySettings;
using menu_online::OnlineAction;

// Made from the panel's own keys, so a lookup by these ids finds the nodes that the panel
// describes.
const ui::WidgetId kName = ui::widget_id_from_key(kSettingNameKey);
const ui::WidgetId kPassword = ui::widget_id_from_key(kSettingPasswordKey);
const ui::WidgetId kAllowed = ui::widget_id_from_key(kSettingAllowedKey);
const ui::WidgetId kPerPlayer = ui::widget_id_from_key(kSettingPerPlayerKey);
const ui::WidgetId kVictories = ui::widget_id_from_key(kSettingVictoriesKey);
const ui::WidgetId kOptions = ui::widget_id_from_key(kSettingOptionsKey);

// Each frame pumps the menu input at a clock that moves on and draws the panel over the rig's view
// in a panel-sized rectangle.
struct PanelRig {
  // The harness calls this lambda for every frame, and it reads the rig's members through `this`.
  // A test can therefore change `view` between frames and see the result in the next one. For the
  // same reason a rig has to stay where it was built.
  PanelRig()
      : harness(
            [this](ui::Ui& ui) {
              testing::lobby_rig_frame(ui, menu, time, &fields.focus, actions,
                                       [&](menu::MenuFrame& frame, std::vector<OnlineAction>& raised) {
                                         // The panel is 520 by 400 points, inside a window of 800
                                         // by 600. The options and arsenal names are fixed, so the
                                         // scheme rows have known texts.
                                         game_settings_panel(frame, fields, view,
                                                             ui::Rect{{40.0F, 40.0F}, {560.0F, 440.0F}},
                                                             {"  Ann ", "Standard", "Arsenal"}, raised);
                                       });
              // Cues are gathered over frames, because a click or a typed text takes more than one
              // frame before a test looks at them.
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            ui::Vec2{800.0F, 600.0F}) {
    // The starting view has a title and two teams, one held by a member and one open, but no
    // Setup. It stays a joiner's view until host() is called.
    view.title = "Ann's game";
    view.slots = {{"Reds", menu_online::kMemberSlot, 1}, {"Blues", menu_online::kOpenSlot, 0}};
  }
  // The host of a game with room settings in force (none of its own name or password).
  void host(menu_online::LobbyHostSettings settings = {
                .teams_allowed = 4, .teams_per_player = 2, .victories = 3}) {
    view.is_host = true;
    view.own_member_id = 1;
    // The room's public values are derived from the host's, so the two can't disagree. This has to
    // happen before `settings` is moved from below.
    view.room_settings = menu_online::LobbyRoomSettings{true, settings.password.has_value(),
                                                        settings.teams_per_player, settings.victories};
    view.host_settings = std::move(settings);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
  [[nodiscard]] std::string tile(std::string_view label) const {
    // The two fallback words tell a missing tile from a tile without a value, so a failed
    // comparison shows which it was.
    const ui::AccessNode* found = harness.node(setting_tile_id(label));
    return found == nullptr ? std::string("(none)") : found->value.value_or("(no value)");
  }
  // Clicks the node at a point `from_right` points left of its right edge, or its middle.
  bool click(ui::WidgetId id, std::optional<float> from_right = std::nullopt) {
    // The position comes from the node of the last drawn frame, so at least one frame must have
    // run. A missing node or one without bounds gives false, which the tests catch with
    // ASSERT_TRUE.
    const ui::AccessNode* found = harness.node(id);
    if (found == nullptr || !found->bounds) return false;
    // The four numbers are left, top, right and bottom. For a row from 40 to 560, 19.2 from the
    // right is x = 540.8, and the middle is x = 300.
    const auto& b = *found->bounds;
    const float x =
        from_right ? static_cast<float>(b[2]) - *from_right : static_cast<float>((b[0] + b[2]) / 2.0);
    harness.click_at({x, static_cast<float>((b[1] + b[3]) / 2.0)});
    // The panel sees the click in this frame, so its actions and cues are ready when the call
    // returns.
    harness.frame();
    return true;
  }
  // The pickers' arrows: the right one 1.2 u, the left one 4.6 u left of the row's right edge.
  bool step_up(ui::WidgetId id) { return click(id, 1.2F * 16.0F); }
  // The unit is taken as 16 points, which puts this arrow 73.6 points and the other 19.2 points
  // from the right edge. A change of the panel's layout or of the unit has to be followed here.
  bool step_down(ui::WidgetId id) { return click(id, 4.6F * 16.0F); }
  void type(ui::WidgetId field, const std::string& text, bool submit) {
    (void)click(field);
    // The event sets the field's whole text instead of adding to it, so an empty `text` clears the
    // field. Enter follows in a frame of its own, after the panel has taken in the new text.
    harness.push(ui::InputEvent::set_value_text(field, text));
    harness.frame();
    if (submit) {
      harness.key(ui::Key::Enter);
      harness.frame();
    }
  }
  // Taking empties the list, so the next check sees just what was raised since this one.
  [[nodiscard]] std::vector<OnlineAction> take_actions() { return std::exchange(actions, {}); }
  [[nodiscard]] std::vector<std::uint8_t> take_cues() { return std::exchange(cues, {}); }
  [[nodiscard]] std::string& buffer(std::uint8_t field) {
    // The fields are numbered from kFirstOptionalField, which is index 0 here; at() throws for a
    // number past the end. A buffer not yet made is created empty, so asking for it can change the
    // state.
    std::optional<std::string>& text = fields.optional.at(field - menu_online::kFirstOptionalField);
    if (!text) text.emplace();
    return *text;
  }

  menu_online::LobbyPageView view{};
  menu_online::OnlineFields fields{};
  menu::MenuUiState menu{};
  double time = 10.0;
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  // Declared last, so everything its callback reads is built before it and destroyed after it.
  ui_testkit::UiHarness harness;
};

[[nodiscard]] bool has_cue(const std::vector<std::uint8_t>& cues, std::uint8_t cue) {
  return std::ranges::find(cues, cue) != cues.end();
}

TEST(GameSettingsPanel, AJoinerSeesTheRoomsSettingsReadOnly) {
  struct Case {
    std::optional<menu_online::LobbyRoomSettings> room;
    std::string_view per_player;
    std::string_view password;
    std::string_view victories;
  };
  // The cases cover a room with a password, one without, and settings not yet known. In the last
  // one the three tiles show a dash, while the name still comes from the view's title.
  for (const Case& c : std::vector<Case>{
           {menu_online::LobbyRoomSettings{true, true, 3, 5}, "3", "On", "5"},
           {menu_online::LobbyRoomSettings{false, false, 1, 2}, "1", "Off", "2"},
           {std::nullopt, "\u2014", "\u2014", "\u2014"},
       }) {
    // Every case has a rig of its own, so no focus, buffer or action carries over from the case
    // before.
    PanelRig rig;
    rig.view.own_member_id = 2;
    rig.view.room_settings = c.room;
    rig.frames(2);
    EXPECT_EQ(rig.tile("Game name"), "Ann's game");
    EXPECT_EQ(rig.tile("Teams per player"), c.per_player);
    EXPECT_EQ(rig.tile("Password"), c.password);
    EXPECT_EQ(rig.tile(kVictoriesLabel), c.victories);
    EXPECT_EQ(rig.tile("Tumbets per team"), "\u2014") << "no Setup";
    EXPECT_EQ(rig.tile("Turn time"), "\u2014");
    // Never a field, a picker or a scheme row, and nothing raised.
    for (const ui::WidgetId id : {kName, kPassword, kAllowed, kPerPlayer, kVictories, kOptions})
      EXPECT_EQ(rig.node(id), nullptr);
    // Checked after two frames without input: drawing the summary must not raise anything by
    // itself.
    EXPECT_TRUE(rig.take_actions().empty());
  }
}

TEST(GameSettingsPanel, TheHostsPickersStepWithinTheirBoundsAndRaiseAllTheValues) {
  PanelRig rig;
  rig.host();
  rig.frames(2);
  // A step changes one value, but the action carries all three, so the receiver can take it as the
  // full settings.
  ASSERT_TRUE(rig.step_up(kAllowed));
  EXPECT_EQ(
      rig.take_actions(),
      (std::vector<OnlineAction>{LobbySettings{.teams_allowed = 5, .teams_per_player = 2, .victories = 3}}));
  // The action isn't applied to the rig's view, so the next step starts again from 4, 2 and 3.
  // That is why the teams allowed are back at 4 here.
  ASSERT_TRUE(rig.step_down(kPerPlayer));
  EXPECT_EQ(
      rig.take_actions(),
      (std::vector<OnlineAction>{LobbySettings{.teams_allowed = 4, .teams_per_player = 1, .victories = 3}}));
  ASSERT_TRUE(rig.step_up(kVictories));
  EXPECT_EQ(
      rig.take_actions(),
      (std::vector<OnlineAction>{LobbySettings{.teams_allowed = 4, .teams_per_player = 2, .victories = 4}}));
  // The scheme rows name the Play setup's schemes and lead to it.
  const ui::AccessNode* options = rig.node(kOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ui_testkit::node_name(*options), "Options: Standard \u203a");
  (void)rig.take_cues();
  // The cues of the earlier steps were dropped just before, so the activation cue checked below
  // belongs to this click.
  ASSERT_TRUE(rig.click(kOptions));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{menu_online::OpenPlaySetup{}});
  EXPECT_TRUE(has_cue(rig.take_cues(), menu::kCueActivated));
}

TEST(GameSettingsPanel, AStepAtItsBoundKeepsTheValueWithTheRefusalCue) {
  struct Case {
    menu_online::LobbyHostSettings settings;
    ui::WidgetId picker;
    bool up;
  };
  // Both ends of the three ranges are tried: 2 to 6 teams allowed, 1 to 5 teams per player and 1
  // to 9 victories. The two other values lie inside their ranges, so the refusal can come only
  // from the picker that is stepped.
  for (const Case& c : std::vector<Case>{
           {{.teams_allowed = 2, .teams_per_player = 2, .victories = 3}, kAllowed, false},
           {{.teams_allowed = 6, .teams_per_player = 2, .victories = 3}, kAllowed, true},
           {{.teams_allowed = 4, .teams_per_player = 1, .victories = 3}, kPerPlayer, false},
           {{.teams_allowed = 4, .teams_per_player = 5, .victories = 3}, kPerPlayer, true},
           {{.teams_allowed = 4, .teams_per_player = 2, .victories = 9}, kVictories, true},
           {{.teams_allowed = 4, .teams_per_player = 2, .victories = 1}, kVictories, false},
       }) {
    PanelRig rig;
    rig.host(c.settings);
    rig.frames(2);
    (void)rig.take_cues();
    // The click must land, so the silence checked next is the panel's refusal and not a missed
    // arrow.
    ASSERT_TRUE(c.up ? rig.step_up(c.picker) : rig.step_down(c.picker));
    EXPECT_TRUE(rig.take_actions().empty());
    EXPECT_TRUE(has_cue(rig.take_cues(), menu::kCueRefused));
  }
}

TEST(GameSettingsPanel, WhileASeriesRunsTheVictoriesAreFixed) {
  PanelRig rig;
  rig.host({.victories_fixed = true, .teams_allowed = 4, .teams_per_player = 2, .victories = 3});
  rig.frames(2);
  const ui::AccessNode* victories = rig.node(kVictories);
  ASSERT_NE(victories, nullptr);
  // The picker stays visible under another label. Only the start is compared, since the node's
  // name may go on after it.
  EXPECT_TRUE(ui_testkit::node_name(*victories).starts_with(kVictoriesFixedLabel))
      << ui_testkit::node_name(*victories);
  // The row still takes the click, but no action follows, although 3 lies well inside the range.
  ASSERT_TRUE(rig.step_up(kVictories));
  EXPECT_TRUE(rig.take_actions().empty());
  // The other values still change, with the series' flag.
  ASSERT_TRUE(rig.step_up(kAllowed));
  EXPECT_EQ(rig.take_actions(),
            (std::vector<OnlineAction>{LobbySettings{
                .victories_fixed = true, .teams_allowed = 5, .teams_per_player = 2, .victories = 3}}));
}

TEST(GameSettingsPanel, SubmittedFieldsReplaceTheNameAndThePasswordAnEmptyOneIncluded) {
  PanelRig rig;
  // The settings hold a password but no name of their own. The name's buffer is filled from the
  // view's title instead.
  rig.host({.password = "old", .teams_allowed = 4, .teams_per_player = 2, .victories = 3});
  rig.frames(2);
  // Without a draft the buffers show the view's values.
  EXPECT_EQ(rig.buffer(kSettingNameField), "Ann's game");
  EXPECT_EQ(rig.buffer(kSettingPasswordField), "old");
  rig.type(kName, "Island war", true);
  // Submitting the name passes the unchanged password along. Left out, it would read as a game
  // without one.
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{LobbySettings{.password = "old",
                                                                         .name = "Island war",
                                                                         .teams_allowed = 4,
                                                                         .teams_per_player = 2,
                                                                         .victories = 3}}));
  // The empty text must arrive as a password that is set but empty, which differs from one left
  // unset. The name is missing from the action because the view was never given the name submitted
  // before.
  rig.type(kPassword, "", true);
  EXPECT_EQ(rig.take_actions(),
            (std::vector<OnlineAction>{
                LobbySettings{.password = "", .teams_allowed = 4, .teams_per_player = 2, .victories = 3}}));
}

// The host's password field shows its mask: the tree hears only that it is a password field, before
// and after a new password is typed and submitted, while the name field shows its text.
TEST(GameSettingsPanel, TheHostsPasswordFieldIsMaskedAndTheNameFieldIsNot) {
  PanelRig rig;
  rig.host({.password = "swordfish", .teams_allowed = 4, .teams_per_player = 2, .victories = 3});
  rig.frames(2);
  ASSERT_NE(rig.node(kPassword), nullptr);
  // The value equals the fixed mask, so it doesn't give away the password's length either.
  EXPECT_EQ(rig.node(kPassword)->value, std::string(ui::kMaskedFieldValue));
  // The whole tree is searched, as the word could also turn up in another node's name or value.
  EXPECT_FALSE(ui_testkit::tree_mentions(rig.harness.tree(), "swordfish"));
  EXPECT_EQ(rig.node(kName)->value, "Ann's game");
  rig.type(kPassword, "tuna", true);
  EXPECT_EQ(rig.take_actions(),
            (std::vector<OnlineAction>{LobbySettings{
                .password = "tuna", .teams_allowed = 4, .teams_per_player = 2, .victories = 3}}));
  // Checked again after submitting, when the typed word has passed through both the field's buffer
  // and an action.
  EXPECT_FALSE(ui_testkit::tree_mentions(rig.harness.tree(), "tuna"));
  EXPECT_EQ(rig.node(kPassword)->value, std::string(ui::kMaskedFieldValue));
}

TEST(GameSettingsPanel, TypedTextSurvivesWhileADraftHoldsItElseTheViewsValuesReturn) {
  PanelRig rig;
  rig.host();
  rig.frames(2);
  // Typed without Enter, so the text exists in the buffer alone and the field keeps the focus.
  rig.type(kName, "Half typed", false);
  EXPECT_TRUE(rig.take_actions().empty()) << "not submitted";
  EXPECT_EQ(rig.buffer(kSettingNameField), "Half typed");
  // Away from the field the view's value comes back, unless a draft exists.
  rig.view.draft_exists = true;
  ASSERT_TRUE(rig.click(kOptions));
  rig.frames(2);
  EXPECT_EQ(rig.buffer(kSettingNameField), "Half typed");
  // The buffer is filled from the view again as soon as no draft holds the text. The password's
  // buffer becomes empty, since this host has none.
  rig.view.draft_exists = false;
  rig.frames(2);
  EXPECT_EQ(rig.buffer(kSettingNameField), "Ann's game");
  EXPECT_EQ(rig.buffer(kSettingPasswordField), "");
}

TEST(GameSettingsPanel, ALockedPageDisablesThePickersAndRaisesNothing) {
  PanelRig rig;
  rig.host();
  rig.view.locked = true;
  rig.frames(2);
  // The controls must still be there and marked as disabled: a missing node would fail the check
  // before the flag is read.
  for (const ui::WidgetId id : {kAllowed, kPerPlayer, kVictories, kOptions}) {
    const ui::AccessNode* found = rig.node(id);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->disabled);
  }
  // This returns true because a disabled picker still has bounds to click on. What matters is that
  // neither this click nor the name submitted after it leaves an action.
  ASSERT_TRUE(rig.step_up(kAllowed));
  rig.type(kName, "Island war", true);
  EXPECT_TRUE(rig.take_actions().empty());
}

}  // namespace
}  // namespace zk::menu_online_lobby
