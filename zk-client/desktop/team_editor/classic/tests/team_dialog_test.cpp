// The original-style team editor dialog: its place and size without the template, Enter moving
// between the name fields, the controller options with the remembered difficulty, the slider, the
// known speech banks, the controls under an open window, Cancel while busy, Delete taking the focus
// back, random names and the dialog's own node.
#include "zk/team_frontend/team_dialog.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend {
namespace {
namespace dialog {

using ui::Role;

struct Rig {
  team_editor_storage::TeamEditorState state;
  team_library::TeamFields draft;
  SetupBackdrop backdrop;
  std::vector<std::string> choices{"Default", "Scottish"};
  bool busy = false;
  bool identity_listed = true;
  std::int32_t saved_cpu_word = 0;
  bool cancel_pressed = false;
  bool apply_pressed = false;
  int random_calls = 0;
  std::optional<std::string> random_refusal;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { draw(ui); }, {700.0F, 520.0F}};

  Rig() {
    backdrop.origin = {20.0F, 30.0F};
    draft.name = "Reds";
    draft.speech_bank = "Default";
    for (std::size_t i = 0; i < draft.member_names.size(); ++i)
      draft.member_names[i] = "Tumbet " + std::to_string(i + 1);
    state.selected_team = 7;
  }

  void draw(ui::Ui& ui) {
    TeamDialogContext context{
        .state = state,
        .backdrop = backdrop,
        .speech_bank_choices = choices,
        .random_names = [this](team_library::TeamFields& fields,
                               std::optional<std::size_t> member) -> std::expected<void, std::string> {
          ++random_calls;
          if (random_refusal) return std::unexpected(*random_refusal);
          if (member)
            fields.member_names[*member] = "Random";
          else
            fields.name = "Random team";
          return {};
        },
        .group_captions =
            {{{1028, "Team name"}, {1030, "Tumbet names"}, {1029, "Control type"}, {1031, "Sound scheme"}}},
        .draft = draft,
        .busy = busy,
        .identity_listed = identity_listed,
        .saved_cpu_word = saved_cpu_word,
        .human_text = "Human controlled team.",
        .human_name = "Human",
        .computer_text = "Computer controlled team.",
        .computer_name = "Computer",
        .cancel_label = "Cancel",
        .delete_label = "Delete team…",
        .apply_label = "Keep team edits"};
    team_editor_dialog(ui, context);
    cancel_pressed = context.cancel_pressed;
    apply_pressed = context.apply_pressed;
  }

  const ui::AccessNode* node(Role role, std::string_view name) const { return harness.find_node(role, name); }
  bool enabled(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    return found != nullptr && !found->disabled;
  }
  std::optional<ui::WidgetId> id_of(Role role, std::string_view name) const {
    return harness.find_node_id(role, name);
  }
  std::optional<ui::WidgetId> focus() const { return ui::focused_widget(harness.context()); }
};

TEST(TeamDialog, WithoutTemplatesTheDialogStandsAtItsInsetWithItsBuiltInSize) {
  const ui::Rect rect = team_dialog_rect({20.0F, 30.0F}, nullptr);
  EXPECT_FLOAT_EQ(rect.min.x, 97.0F);
  EXPECT_FLOAT_EQ(rect.min.y, 114.0F);
  EXPECT_FLOAT_EQ(rect.width(), 482.0F);
  EXPECT_FLOAT_EQ(rect.height(), 281.0F);

  frontend_menu::DialogTemplates templates;
  templates[131].rect = {0, 0, 300, 160};
  const ui::Rect sized = team_dialog_rect({0.0F, 0.0F}, &templates);
  EXPECT_FLOAT_EQ(sized.width(), 450.0F);
  EXPECT_FLOAT_EQ(sized.height(), 260.0F);

  Rig rig;
  rig.harness.frames(2);
  const ui::AccessNode* dialog = rig.node(Role::Label, "Team details dialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->description.has_value());
  EXPECT_EQ(*dialog->description, kTeamDialogDescription);
  ASSERT_TRUE(dialog->bounds.has_value());
  EXPECT_DOUBLE_EQ((*dialog->bounds)[0], 97.0);
  EXPECT_DOUBLE_EQ((*dialog->bounds)[1], 114.0);
  EXPECT_DOUBLE_EQ((*dialog->bounds)[2] - (*dialog->bounds)[0], 482.0);
  EXPECT_DOUBLE_EQ((*dialog->bounds)[3] - (*dialog->bounds)[1], 281.0);
  // Every control of the form is there, named as the reader hears it.
  for (const char* name :
       {"Team name (up to 16 bytes)", "Tumbet 1 name", "Tumbet 8 name", "Speech bank (up to 32 bytes)"})
    EXPECT_NE(rig.node(Role::TextInput, name), nullptr) << name;
  for (const char* name : {"Randomize team and tumbet names", "Randomize tumbet 8 name", "Choose speech bank",
                           "Cancel", "Delete team…", "Keep team edits"})
    EXPECT_NE(rig.node(Role::Button, name), nullptr) << name;
  // The missing icons leave labelled placeholders.
  EXPECT_NE(rig.node(Role::Label, "Human controller icon unavailable"), nullptr);
  EXPECT_NE(rig.node(Role::Label, "Computer difficulty icon unavailable"), nullptr);
}

TEST(TeamDialog, EnterMovesFromANonEmptyNameFieldToTheNext) {
  struct Case {
    const char* what;
    const char* from;
    std::string tumbet8;
    bool busy;
    const char* expected;
  };
  const Case cases[] = {
      {"tumbet 8 wraps round to the team name", "Tumbet 8 name", "Eighth", false,
       "Team name (up to 16 bytes)"},
      {"the team name goes on to tumbet 1", "Team name (up to 16 bytes)", "Eighth", false, "Tumbet 1 name"},
      {"an empty field keeps the focus", "Tumbet 8 name", "", false, "Tumbet 8 name"},
      // The disabled fields cannot hold the focus; Enter moves it nowhere.
      {"nothing moves while busy", "Tumbet 8 name", "Eighth", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.draft.member_names[7] = c.tumbet8;
    rig.harness.frames(2);
    const auto from = rig.id_of(Role::TextInput, c.from);
    ASSERT_TRUE(from.has_value());
    ui::request_focus(rig.harness.context(), *from);
    rig.harness.frame();
    rig.busy = c.busy;
    if (c.busy) ui::request_focus(rig.harness.context(), *from);
    rig.harness.frame();
    rig.harness.key(ui::Key::Enter);
    rig.harness.frames(2);
    if (c.expected == nullptr) {
      EXPECT_NE(rig.focus(), rig.id_of(Role::TextInput, "Team name (up to 16 bytes)"));
      EXPECT_NE(rig.focus(), rig.id_of(Role::TextInput, "Tumbet 1 name"));
    } else {
      EXPECT_EQ(rig.focus(), rig.id_of(Role::TextInput, c.expected));
    }
  }
}

TEST(TeamDialog, TheControllerOptionsFollowTheTeamAndTheRememberedDifficulty) {
  struct Case {
    std::int32_t remembered;
    std::int32_t expected;
  };
  for (const Case& c : {Case{0, 1}, Case{250, 100}, Case{50, 50}}) {
    SCOPED_TRACE(c.remembered);
    Rig rig;
    rig.state.last_computer_difficulty = c.remembered;
    rig.harness.frames(2);
    EXPECT_FALSE(rig.enabled(Role::Slider, "Computer difficulty slider")) << "disabled for a human team";
    ASSERT_TRUE(rig.harness.click_node(Role::RadioButton, "Computer"));
    EXPECT_EQ(rig.draft.controller, c.expected);
    rig.harness.frame();
    EXPECT_TRUE(rig.enabled(Role::Slider, "Computer difficulty slider"));
    // Clicking it again changes nothing; the human option switches back.
    rig.draft.controller = 77;
    ASSERT_TRUE(rig.harness.click_node(Role::RadioButton, "Computer"));
    EXPECT_EQ(rig.draft.controller, 77);
    ASSERT_TRUE(rig.harness.click_node(Role::RadioButton, "Human"));
    EXPECT_EQ(rig.draft.controller, 0);
  }

  Rig unlisted;
  unlisted.identity_listed = false;
  unlisted.saved_cpu_word = 0;
  unlisted.harness.frames(2);
  EXPECT_FALSE(unlisted.enabled(Role::RadioButton, "Computer")) << "an unlisted human team cannot switch";
  EXPECT_TRUE(unlisted.enabled(Role::RadioButton, "Human"));
  (void)unlisted.harness.click_node(Role::RadioButton, "Computer");
  EXPECT_EQ(unlisted.draft.controller, 0);
}

TEST(TeamDialog, SpeechBanksAreKnownIgnoringLetterCaseOnly) {
  const std::vector<std::string> choices{"Default", "Scottish"};
  EXPECT_TRUE(speech_bank_known("scottish", choices));
  EXPECT_TRUE(speech_bank_known("DEFAULT", choices));
  EXPECT_FALSE(speech_bank_known("Scottish ", choices));
  EXPECT_FALSE(speech_bank_known("", choices));

  Rig rig;
  rig.draft.speech_bank = "sCOTTISH";
  rig.harness.frames(2);
  const ui::AccessNode* known = rig.node(Role::TextInput, "Speech bank (up to 32 bytes)");
  ASSERT_NE(known, nullptr);
  EXPECT_NE(known->description.value_or(""), kSpeechBankUnavailable);
  rig.draft.speech_bank = "Scottish ";
  rig.harness.frame();
  const ui::AccessNode* unknown = rig.node(Role::TextInput, "Speech bank (up to 32 bytes)");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->description.value_or(""), kSpeechBankUnavailable);
}

TEST(TeamDialog, AnOpenWindowDisablesEveryControlAndDeleteTakesTheFocusBack) {
  Rig rig;
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Delete team…"));
  EXPECT_EQ(rig.state.pending_delete, std::optional<team_library::LibraryTeamId>(7));
  const auto remove = rig.id_of(Role::Button, "Delete team…");
  ASSERT_TRUE(remove.has_value());
  EXPECT_EQ(rig.state.focus_return, std::optional<std::uint64_t>(remove->value));
  rig.harness.frame();
  for (const auto& [role, name] :
       std::vector<std::pair<Role, const char*>>{{Role::TextInput, "Team name (up to 16 bytes)"},
                                                 {Role::TextInput, "Tumbet 3 name"},
                                                 {Role::Button, "Randomize team and tumbet names"},
                                                 {Role::RadioButton, "Human"},
                                                 {Role::Button, "Choose speech bank"},
                                                 {Role::Button, "Cancel"},
                                                 {Role::Button, "Keep team edits"},
                                                 {Role::Button, "Delete team…"}}) {
    EXPECT_FALSE(rig.enabled(role, name)) << name;
  }
  // The confirmation is gone: Delete has the focus again and the return is used up.
  rig.state.pending_delete.reset();
  rig.harness.frames(3);
  EXPECT_EQ(rig.focus(), remove);
  EXPECT_FALSE(rig.state.focus_return.has_value());
  EXPECT_TRUE(rig.enabled(Role::Button, "Cancel"));

  // Another control's return asks the page to highlight its options button.
  rig.state.focus_return = 12345;
  rig.harness.frame();
  EXPECT_TRUE(rig.state.highlight_options_button);
  EXPECT_FALSE(rig.state.focus_return.has_value());

  rig.state.options_open = true;
  rig.harness.frame();
  EXPECT_FALSE(rig.enabled(Role::Button, "Cancel"));
}

TEST(TeamDialog, CancelStaysUsableWhileBusyAndDeleteNeedsATeam) {
  Rig rig;
  rig.busy = true;
  rig.harness.frames(2);
  EXPECT_TRUE(rig.enabled(Role::Button, "Cancel"));
  EXPECT_FALSE(rig.enabled(Role::Button, "Keep team edits"));
  EXPECT_FALSE(rig.enabled(Role::Button, "Delete team…"));
  EXPECT_FALSE(rig.enabled(Role::TextInput, "Team name (up to 16 bytes)"));
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Cancel"));
  EXPECT_TRUE(rig.cancel_pressed);
  EXPECT_FALSE(rig.apply_pressed);

  Rig none;
  none.state.selected_team.reset();
  none.harness.frames(2);
  EXPECT_FALSE(none.enabled(Role::Button, "Delete team…"));
  ASSERT_TRUE(none.harness.click_node(Role::Button, "Keep team edits"));
  EXPECT_TRUE(none.apply_pressed);
}

TEST(TeamDialog, RandomNamesFillTheDraftOrShowTheirRefusal) {
  Rig rig;
  rig.harness.frames(2);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Randomize team and tumbet names"));
  EXPECT_EQ(rig.draft.name, "Random team");
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Randomize tumbet 3 name"));
  EXPECT_EQ(rig.draft.member_names[2], "Random");
  EXPECT_EQ(rig.draft.member_names[1], "Tumbet 2");
  rig.random_refusal = "Random names are unavailable.";
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Randomize tumbet 1 name"));
  EXPECT_EQ(rig.state.team_status, "Random names are unavailable.");
  EXPECT_EQ(rig.draft.member_names[0], "Tumbet 1");
  EXPECT_EQ(rig.random_calls, 3);
}

TEST(TeamDialog, TheChooserOpensTheSpeechBankWindow) {
  Rig rig;
  rig.state.highlight_speech_button = true;
  rig.harness.frames(2);
  EXPECT_FALSE(rig.state.highlight_speech_button) << "the highlight lasts one frame";
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Choose speech bank"));
  EXPECT_TRUE(rig.state.options_open);
  EXPECT_TRUE(rig.state.options_speech_mode);
}

}  // namespace dialog
}  // namespace
}  // namespace zk::team_frontend
