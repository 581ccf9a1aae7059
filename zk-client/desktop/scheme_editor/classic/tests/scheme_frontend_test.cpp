// The saved and supplied schemes drop-down and the unapplied-changes windows through the UI test kit:
// the rows and their states, what a choice changes and which cue it asks for; the windows' buttons,
// Escape, and the focus they take and give back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data_job_wait.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_frontend/back_choice_modals.h"
#include "zk/scheme_frontend/scheme_popup.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend {
namespace {

namespace ses = scheme_editor_storage;
using ui::Role;

// Drives the drop-down and the two windows frame by frame through a UI harness and checks the
// results in plain structs. Each page struct owns a Desk, and its harness callback draws the
// widget and applies the outcome to that Desk, so a test sets fields, runs frames, acts on a node,
// runs another frame and reads the fields back. Whatever a frame needs must be set before that
// frame runs. The storage desk is wired to its sibling members, so changes made through it show up
// in the status, slot, flags and documents that the tests read.
struct Desk {
  data_source::DataJobSlot slot;
  std::string status;
  ses::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  // Declared after the members it is built from, because members are constructed in declaration
  // order; moving it up would bind it to objects that do not exist yet.
  ses::SchemeStorageDesk storage{slot, status, state, documents, leave_after_save, option_back_choice,
                                 weapon_back_choice};
  Desk() {
    storage.shell_page = ses::kLibraryEditorPage;
    storage.sub_page = ses::kWeaponsSubPage;
  }
};

std::vector<SchemeRecord> saved_weapons() {
  return {{"Fast", testkit::write_playable_weapon_scheme(), true}, {"Slow", testkit::write_playable_weapon_scheme(), true}};
}

// The harness callback captures this and reads every other field anew on each frame, so a test can
// change the lists, the kind or the game data up to the moment it calls open. The harness stays
// last so that those fields are constructed before it.
struct PopupPage {
  Desk desk;
  std::vector<SchemeRecord> saved = saved_weapons();
  std::vector<std::string> supplied{"weapons/a.wep", "weapons/b.wep"};
  SchemeKind kind = SchemeKind::Weapons;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::vector<std::uint8_t> cues;
  std::vector<std::string> events;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  SchemePopupRows rows{.kind = kind, .saved = saved, .supplied = supplied};
                                  // Unapplied edits are the working image differing from the
                                  // original, and they are only worked out for the weapon kind
                                  // with an open document; in other cases the rows keep their
                                  // default.
                                  if (kind == SchemeKind::Weapons && desk.documents.weapons)
                                    rows.unapplied_edits = desk.documents.weapons->working != desk.documents.weapons->original;
                                  const SchemePopupChoice choice = saved_and_supplied_schemes_popup(
                                      ui, ui::Rect{{10.0F, 10.0F}, {250.0F, 33.0F}}, rows);
                                  SchemePopupServices services{.game_data = game_data,
                                                               .request_frontend_sound = [this](std::uint8_t cue) {
                                                                 // A cue goes into both lists: cues keeps its value,
                                                                 // while events keeps its place relative to the
                                                                 // choice.
                                                                 cues.push_back(cue);
                                                                 events.push_back("cue");
                                                               }};
                                  // Recorded before the choice is applied, so in events a choice
                                  // precedes any cue that applying it asks for.
                                  if (choice.saved || choice.supplied) events.push_back("choice");
                                  apply_scheme_popup_choice(desk.storage, services, kind, saved, choice);
                                },
                                ui::Vec2{800.0F, 600.0F}};

  // Runs one frame first because the drop-down can only be found by its node once it has been
  // drawn. A failed assertion here returns from open only, and the calling test goes on.
  void open() {
    harness.frame();
    const auto anchor = harness.find_node_id(Role::ComboBox, kCustomScheme);
    ASSERT_TRUE(anchor) << "the drop-down shows Custom";
    harness.push(ui::InputEvent::accessibility_action(*anchor, ui::kActionClick));
    harness.frames(2);
  }
  // Skips the combo box itself, since the closed control may show the same name as one of its
  // rows. Tests use the pointer before they run another frame and look the node up again
  // afterwards.
  [[nodiscard]] const ui::AccessNode* row(std::string_view name) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == name && node.role != Role::ComboBox) return &node;
    return nullptr;
  }
  // Gives the second bounds value, the upper edge, or -1 when the row or its bounds are missing.
  [[nodiscard]] double top(std::string_view name) const {
    const ui::AccessNode* node = row(name);
    return node != nullptr && node->bounds ? (*node->bounds)[1] : -1.0;
  }
};

TEST(SchemePopup, OnlySuppliedFilesGiveNoSeparatorAndBothListsOne) {
  PopupPage both;
  both.open();
  ASSERT_NE(both.row("Fast"), nullptr);
  // The distance between two neighbouring saved rows is the yardstick: with equal spacing and no
  // separator, the step to the first file would be the same.
  const double row_step = both.top("Slow") - both.top("Fast");
  // The separator between the lists adds to the step from the last saved row to the first file.
  EXPECT_GT(both.top("weapons/a.wep") - both.top("Slow"), row_step + 1.0);
  // Only files: the rows start with the first path, where the first saved row would be.
  PopupPage page;
  page.saved.clear();
  page.open();
  ASSERT_NE(page.row("weapons/a.wep"), nullptr);
  EXPECT_NEAR(page.top("weapons/a.wep"), both.top("Fast"), 0.5);
  // With both lists empty the popup still shows one row, which says that there are no saved
  // schemes.
  PopupPage none;
  none.saved.clear();
  none.supplied.clear();
  none.open();
  EXPECT_NE(none.row(kNoSavedSchemes), nullptr);
}

TEST(SchemePopup, AnEditedWeaponDocumentDisablesTheSuppliedRowsButASavedRowLoadsAsAnUndoableEdit) {
  PopupPage page;
  auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
  ASSERT_TRUE(opened);
  page.desk.documents.weapons = *std::move(opened);
  // Changes only the working copy, so it no longer equals the original and the popup is told of
  // unapplied edits.
  formats::set_weapon_word(page.desk.documents.weapons->working, 0, 0, 1);
  page.open();
  for (const char* path : {"weapons/a.wep", "weapons/b.wep"}) {
    const ui::AccessNode* supplied = page.row(path);
    ASSERT_NE(supplied, nullptr) << path;
    EXPECT_TRUE(supplied->disabled) << path;
  }
  const ui::AccessNode* fast = page.row("Fast");
  ASSERT_NE(fast, nullptr);
  EXPECT_FALSE(fast->disabled);
  // Taken after the popup is open and right before the click, so the difference of one belongs to
  // the choice alone.
  const std::size_t undo = page.desk.documents.weapons->undo.size();
  ASSERT_TRUE(page.harness.act_on_node(fast->role, "Fast", ui::kActionClick));
  page.harness.frame();
  EXPECT_EQ(page.desk.documents.weapons->undo.size(), undo + 1);
  EXPECT_EQ(page.desk.status, kSchemeSelected);
  ASSERT_TRUE(page.desk.state.user_scheme_selection);
  EXPECT_EQ(page.desk.state.user_scheme_selection->name, "Fast");
  // The weapon choice asked for its cue before anything else.
  ASSERT_GE(page.events.size(), 2U);
  EXPECT_EQ(page.events[0], "choice");
  EXPECT_EQ(page.events[1], "cue");
  EXPECT_EQ(page.cues, std::vector<std::uint8_t>{kWeaponChoiceCue});
}

TEST(SchemePopup, ASuppliedChoiceWithoutGameDataChangesNothing) {
  PopupPage page;
  // A name set beforehand makes an overwritten file name visible; an empty one could not show that
  // the old value was kept.
  page.desk.state.weapon_file_name = "weapons/old.wep";
  page.open();
  const ui::AccessNode* supplied = page.row("weapons/a.wep");
  ASSERT_NE(supplied, nullptr);
  ASSERT_TRUE(page.harness.act_on_node(supplied->role, "weapons/a.wep", ui::kActionClick));
  page.harness.frame();
  EXPECT_EQ(page.desk.state.weapon_file_name, "weapons/old.wep");
  EXPECT_TRUE(page.desk.status.empty());
  // No cue and an empty slot show that the choice stopped before it asked for a sound or started a
  // job.
  EXPECT_TRUE(page.cues.empty());
  EXPECT_TRUE(page.desk.slot.empty());
}

TEST(SchemePopup, ASuppliedChoiceStartsItsLoadAndOnlyWeaponChoicesAskForTheCue) {
  // The load needs a real file under an indexed root, so the folder is declared before the page
  // and outlives it.
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store);
  PopupPage page;
  page.kind = SchemeKind::Options;
  page.saved = {{"Long", testkit::write_default_option_scheme(), false}};
  page.supplied = {"options/a.opt"};
  page.game_data = std::make_shared<const assets::AssetStore>(*std::move(store));
  page.open();
  const ui::AccessNode* supplied = page.row("options/a.opt");
  ASSERT_NE(supplied, nullptr);
  ASSERT_TRUE(page.harness.act_on_node(supplied->role, "options/a.opt", ui::kActionClick));
  page.harness.frame();
  // The name and the loading status are already set in the frame that handles the click, while the
  // job still occupies the slot.
  EXPECT_EQ(page.desk.state.option_file_name, "options/a.opt");
  EXPECT_EQ(page.desk.status, kLoadingSuppliedScheme);
  EXPECT_FALSE(page.desk.slot.empty());
  EXPECT_TRUE(page.cues.empty()) << "an option choice makes no sound";
  // Waits for the load to end before the page and the folder go out of scope.
  EXPECT_TRUE(data_source::test_support::drain_data_job(page.desk.slot, "the option file's load"));
}

// Draws one of the two windows over a single button, Row 5, whose id can be named as the place to
// return the focus to. The flags on the Desk decide whether a window is open; weapons decides
// which of the two is drawn.
struct ModalPage {
  Desk desk;
  bool focus_on_open = true;
  std::optional<ui::WidgetId> return_focus;
  bool weapons = true;
  int leaves = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The slot is read once a frame, as the root frame reads it.
                                  desk.storage.busy = !desk.slot.empty();
                                  (void)ui::ui_button(ui, ui::ButtonParams{.id = ui::widget_id_from_key("row-5"),
                                                                           .text = ui::widget_text_from_str("Row 5")});
                                  // The callback clears focus_on_open once the window has taken
                                  // the focus, so the focus is claimed on opening and not again on
                                  // each later frame.
                                  BackChoiceDesk back{desk.storage, focus_on_open,
                                                      [this] { focus_on_open = false; }, return_focus};
                                  if (weapons)
                                    weapon_back_choice_modal(back, ui.context());
                                  else
                                    option_back_choice_modal(back, ui.context());
                                },
                                ui::Vec2{800.0F, 600.0F}};
  ModalPage() {
    // The shell's leave closes both windows.
    desk.storage.leave_current_page = [this] {
      // Counting the calls lets a test tell leaving the page from merely closing the window, which
      // also clears a flag.
      ++leaves;
      desk.option_back_choice = false;
      desk.weapon_back_choice = false;
    };
    auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
    EXPECT_TRUE(opened);
    if (opened) desk.documents.weapons = *std::move(opened);
    // One changed word gives the weapon window something to apply or discard.
    formats::set_weapon_word(desk.documents.weapons->working, 0, 0, 1);
  }
};

TEST(BackChoiceModals, EscapeChangesNothingAndContinueGivesTheFocusBackToTheRowThatHadIt) {
  ModalPage page;
  page.desk.weapon_back_choice = true;
  page.return_focus = ui::widget_id_from_key("row-5");
  page.harness.frames(2);
  ASSERT_NE(page.harness.find_node(Role::Label, kWeaponBackChoiceTitle), nullptr);
  // The focus starts on Continue editing, the choice that neither applies nor drops anything.
  EXPECT_EQ(ui::focused_widget(page.harness.context()), page.harness.find_node_id(Role::Button, kContinueEditing));
  EXPECT_FALSE(page.focus_on_open);
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_TRUE(page.desk.weapon_back_choice);
  EXPECT_EQ(page.leaves, 0);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kContinueEditing));
  page.harness.frame();
  EXPECT_FALSE(page.desk.weapon_back_choice);
  // The window only leaves a request in the focus memory; what is checked is that request, not the
  // focused widget.
  EXPECT_EQ(page.desk.state.focus_memory.request, ui::widget_id_from_key("row-5"));
  EXPECT_EQ(page.harness.find_node(Role::Label, kWeaponBackChoiceTitle), nullptr);
}

TEST(BackChoiceModals, ApplyIsDisabledWhileADataOperationRunsAndDiscardLeaves) {
  for (const bool weapons : {false, true}) {
    ModalPage page;
    page.weapons = weapons;
    // A reference, because the leave callback clears the flag on the Desk and the last check must
    // see that change.
    bool& open = weapons ? page.desk.weapon_back_choice : page.desk.option_back_choice;
    open = true;
    // A job that waits until the test lets it go.
    std::atomic<bool> release{false};
    // While this job holds the slot, each frame sets storage.busy, and that is what disables
    // Apply.
    ASSERT_TRUE(data_source::data_inspection_job_start(page.desk.slot, [&](const data_source::DataJobContext&) {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return data_source::DataJobMessage{data_source::Failed{"stopped"}};
    }));
    page.harness.frames(2);
    const ui::AccessNode* apply = page.harness.find_node(Role::Button, kApplyAndReturn);
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->disabled);
    release = true;
    // The job reads release by reference, so it has to end before this round's locals are
    // destroyed. Draining also empties the slot, and the next frame finds the desk idle.
    ASSERT_TRUE(data_source::test_support::drain_data_job(page.desk.slot, "the released job's end"));
    page.harness.frame();
    EXPECT_FALSE(page.harness.find_node(Role::Button, kApplyAndReturn)->disabled);
    ASSERT_TRUE(page.harness.click_node(Role::Button, kDiscardAndReturn));
    page.harness.frame();
    EXPECT_EQ(page.leaves, 1);
    EXPECT_FALSE(open);
  }
}

TEST(BackChoiceModals, ApplyAndReturnCommitsTheWeaponChangesAndCloses) {
  ModalPage page;
  page.desk.weapon_back_choice = true;
  page.harness.frames(2);
  // Copied before the click, so the committed original is compared with what was edited and not
  // with whatever the working copy holds afterwards.
  const formats::WeaponImage edited = page.desk.documents.weapons->working;
  ASSERT_TRUE(page.harness.click_node(Role::Button, kApplyAndReturn));
  page.harness.frame();
  EXPECT_FALSE(page.desk.weapon_back_choice);
  EXPECT_EQ(page.desk.documents.weapons->original, edited);
  // Applying also goes through the page's leave, just as discarding does, and does so once.
  EXPECT_EQ(page.leaves, 1);
}

}  // namespace
}  // namespace zk::scheme_frontend
