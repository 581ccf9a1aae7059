// Editors opened from the setup and library pages: the page and sub-page, the scheme editors'
// documents from the setup's schemes and their default file name, and the team editor on an empty
// library. The team, terrain and sound bank editors are recorded by a stand-in of their items.
#include "zk/setup_modern/editor_opening.h"

#include <gtest/gtest.h>

#include <vector>

#include "setup_rig.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::setup_modern {
namespace {

// The team, terrain and sound bank editors, as a record of what was asked of them.
class RecordingEditors final : public SetupEditorServices {
 public:
  void prepare_team_editor(std::optional<std::uint64_t> team, std::uint32_t numeric_field) override {
    team_draft = team;
    // The default is 0, so a test that expects another field value also shows that the argument
    // was passed on.
    team_field = numeric_field;
    // The counter shows that an opening took place even when the team handed over is empty.
    ++team_openings;
  }
  [[nodiscard]] std::optional<std::uint64_t> first_library_team() const override { return library_team; }
  void prepare_terrain_editor(bool from_library) override { terrain_from_library = from_library; }
  void prepare_bank_editor(bool start_library_load) override { bank_load_started = start_library_load; }

  // Left empty, this stands for a library without teams; a test sets an id to give the library its
  // first team.
  std::optional<std::uint64_t> library_team;
  std::optional<std::uint64_t> team_draft;
  std::uint32_t team_field = 0;
  int team_openings = 0;
  // An optional keeps "not asked" apart from "asked with false". An empty one does not compare
  // equal to false, so expecting false also proves the call was made.
  std::optional<bool> terrain_from_library;
  std::optional<bool> bank_load_started;
};

class EditorOpeningTest : public ::testing::Test {
 protected:
  // Made anew for each opening but pointing at the same members, so a document or file name left
  // by one opening is still there for the next.
  EditorOpeningDesktop desktop() {
    return {&setup_shell,
            SchemeEditorOpening{&documents, &file_name, &discard_prompt,
                                [this] { scheme_editor_storage::reset_scheme_dialog_state(dialogs); }},
            &editors, false, false};
  }

  shell::ShellState shell = testing::shell_on_setup();
  // Works on the shell above rather than on a copy, which is why the tests can read the resulting
  // page from it and may assign a fresh shell between cases.
  shell::StateSetupShell setup_shell{shell};
  scheme_editor::SchemeEditorDocuments documents;
  std::string file_name;
  // Starts as true so that an opening which clears it can be told from one that leaves it alone.
  bool discard_prompt = true;
  scheme_editor_storage::SchemeEditorState dialogs;
  RecordingEditors editors;
};

TEST_F(EditorOpeningTest, TheOptionEditorFromTheSetupOpensTheSetupsScheme) {
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  // The scheme has to be in the draft before the editor opens, because the editor's document is
  // taken from the draft during the opening.
  ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  open_setup_editor(desktop(), app::EditorKind::Options);
  EXPECT_EQ(shell.page, shell::ShellPage::SetupEditor);
  EXPECT_EQ(shell.sub_page, 1);
  ASSERT_TRUE(documents.options.has_value());
  EXPECT_EQ(documents.options->working, options);
  EXPECT_TRUE(documents.options->undo.empty());
  // The name started out empty, and only then does the default fill it in; the weapon test below
  // covers a name that is already set.
  EXPECT_EQ(file_name, kDefaultSchemeFileName);
  EXPECT_FALSE(discard_prompt);
}

TEST_F(EditorOpeningTest, TheWeaponEditorFromTheSetupTakesA5344ByteScheme) {
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  ASSERT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
  file_name = "Mine";
  open_setup_editor(desktop(), app::EditorKind::Weapons);
  ASSERT_NE(documents.weapons, nullptr);
  // Compares just the scheme's own length, from the start of the working bytes, so it makes no
  // claim about anything that may follow them.
  EXPECT_TRUE(std::equal(weapons.begin(), weapons.end(), documents.weapons->working.begin()));
  EXPECT_EQ(documents.weapons->original, documents.weapons->working);
  EXPECT_EQ(file_name, "Mine") << "a name already given stays";
}

TEST_F(EditorOpeningTest, TheOptionEditorFromTheLibraryIsPage11WithoutTheSetupsScheme) {
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  // The setup is given options on purpose. The library path has to ignore them, and the missing
  // document at the end would prove nothing with an empty draft.
  ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  // Two steps back lead from the setup to the home page, since the library can only be opened from
  // there.
  ASSERT_TRUE(shell::shell_back(shell));
  ASSERT_TRUE(shell::shell_back(shell));
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomeLibrary));
  ASSERT_EQ(shell.page, shell::ShellPage::Library);
  open_setup_editor(desktop(), app::EditorKind::Options);
  EXPECT_EQ(shell.page, shell::ShellPage::LibraryEditor);
  EXPECT_EQ(shell.sub_page, 1);
  EXPECT_EQ(file_name, "My_scheme");
  EXPECT_FALSE(documents.options.has_value());
}

// Either scheme editor, from the setup or the library, opens without the windows and questions of
// the last visit; the name typed for a copy and the loaded library stay.
TEST_F(EditorOpeningTest, ASchemeEditorOpensWithItsDialogStateReset) {
  struct Case {
    app::EditorKind kind;
    bool from_library;
  };
  for (const Case& c : {Case{app::EditorKind::Options, false}, Case{app::EditorKind::Weapons, false},
                        Case{app::EditorKind::Options, true}, Case{app::EditorKind::Weapons, true}}) {
    // Adding 10 for the library keeps the two visits with the same editor kind apart in a failure
    // message.
    SCOPED_TRACE(static_cast<int>(c.kind) + (c.from_library ? 10 : 0));
    shell = testing::shell_on_setup();
    if (c.from_library) {
      ASSERT_TRUE(shell::shell_back(shell));
      ASSERT_TRUE(shell::shell_back(shell));
      ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomeLibrary));
    }
    // The fields from here to the selection are given values the opening has to clear. The copy
    // name and the loaded flag after them are set because they must survive the same reset.
    dialogs.tools_open = true;
    dialogs.delete_choice = "Fast";
    dialogs.reserved_name_notice = 0;
    dialogs.replace_confirmation = scheme_editor_storage::SchemeSaveRequest{};
    dialogs.pending_save = scheme_editor_storage::SchemeSaveRequest{};
    dialogs.user_scheme_selection = scheme_library::SchemeRecord{};
    dialogs.user_copy_name = "Fast";
    dialogs.scheme_library_loaded = true;
    open_setup_editor(desktop(), c.kind);
    EXPECT_EQ(shell.page, c.from_library ? shell::ShellPage::LibraryEditor : shell::ShellPage::SetupEditor);
    EXPECT_FALSE(dialogs.tools_open);
    EXPECT_FALSE(dialogs.delete_choice.has_value());
    EXPECT_EQ(dialogs.reserved_name_notice, scheme_editor_storage::kReservedNoticeHidden);
    EXPECT_FALSE(dialogs.replace_confirmation.has_value());
    EXPECT_FALSE(dialogs.pending_save.has_value());
    EXPECT_FALSE(dialogs.user_scheme_selection.has_value());
    EXPECT_EQ(dialogs.user_copy_name, "Fast");
    EXPECT_TRUE(dialogs.scheme_library_loaded);
  }
  // The team editor leaves the scheme pages' state alone.
  shell = testing::shell_on_setup();
  // The loop's last opening cleared this choice, so it is set again; it would be lost if the team
  // editor ran the scheme editors' reset too.
  dialogs.delete_choice = "Fast";
  open_setup_editor(desktop(), app::EditorKind::Teams);
  EXPECT_EQ(dialogs.delete_choice, "Fast");
}

TEST_F(EditorOpeningTest, TheTeamEditorOnAnEmptyLibraryShows50) {
  open_setup_editor(desktop(), app::EditorKind::Teams);
  EXPECT_EQ(editors.team_openings, 1);
  EXPECT_FALSE(editors.team_draft.has_value());
  EXPECT_EQ(editors.team_field, kEmptyLibraryTeamField);
  // An editor opens only from the setup or library page, so the shell has to step back before the
  // second opening.
  ASSERT_TRUE(shell::shell_back(shell));
  editors.library_team = 77;
  open_setup_editor(desktop(), app::EditorKind::Teams);
  EXPECT_EQ(editors.team_draft, 77U);
}

TEST_F(EditorOpeningTest, TerrainAndBankEditorsAndOtherPages) {
  open_setup_editor(desktop(), app::EditorKind::Terrain);
  EXPECT_EQ(editors.terrain_from_library, false);
  ASSERT_TRUE(shell::shell_back(shell));
  EditorOpeningDesktop preparing = desktop();
  // The bank editor still opens while a match is being prepared, but it is told not to start
  // loading the library.
  preparing.match_preparation = true;
  open_setup_editor(preparing, app::EditorKind::SoundBanks);
  EXPECT_EQ(editors.bank_load_started, false);
  ASSERT_TRUE(shell::shell_back(shell));
  // Off the setup and library pages nothing happens.
  ASSERT_TRUE(shell::shell_back(shell));
  // The page is remembered rather than named, as the point is only that the opening leaves it
  // unchanged.
  const shell::ShellPage page = shell.page;
  // Clears the answer left by the first opening, which would otherwise look like a new call.
  editors.terrain_from_library.reset();
  open_setup_editor(desktop(), app::EditorKind::Terrain);
  EXPECT_EQ(shell.page, page);
  EXPECT_FALSE(editors.terrain_from_library.has_value());
}

}  // namespace
}  // namespace zk::setup_modern
