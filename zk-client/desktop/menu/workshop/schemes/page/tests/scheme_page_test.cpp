// The scheme card headless: the view and the picker's label, the selected saved scheme, the picker
// choice that a running job leaves alone, undo and redo on the editor's documents, the save path
// with its name rule, busy refusal and replace question, apply and close, and the card's texts
// and buttons drawn through the UI test kit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fake_scheme_desktop.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_templates/dialog_template.h"
#include "zk/menu/menu_focus.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_page/scheme_library_store.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/testkit/dialog_template_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_page {
namespace {

using testing::FakeSchemeDesktop;
using workshop_schemes::SchemeRecord;
using workshop_schemes::SchemeSaveDraft;

// ASSERT_TRUE needs a void function, and a failure returns from this helper alone. The calling
// test carries on, so any test that reads docs.weapons after this call relies on the defaults
// having loaded.
void load_weapons(FakeSchemeDesktop& desktop) {
  ASSERT_TRUE(desktop.load_original_scheme_defaults(SchemeKind::Weapons).has_value());
}

// The front-end import's weapon page templates as the fixture writes them: dialogs 4900 to 4937, each
// showing the fields of words 0, 1, 2 and 5 with the switches of words 3 and 14.
frontend_menu::DialogTemplates fixture_weapon_pages() {
  frontend_menu::DialogTemplates templates;
  // The template id is 4900 plus the weapon slot, so 4900 to 4937 covers slots 0 to 37. Slot 4,
  // for example, is served by template 4904.
  for (std::uint16_t id = 4900; id <= 4937; ++id) {
    auto parsed = frontend_templates::parse_dialog_template(
        testkit::write_dialog_template(testkit::frontend_weapon_dialog_spec(id)).bytes);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A template that fails to parse is reported with its id and left out of the map, so the loop
    // still reaches the remaining ones.
    EXPECT_TRUE(parsed.has_value()) << id;
    if (parsed) templates.emplace(id, *std::move(parsed));
  }
  return templates;
}

// One slider step of the selected weapon's first slider field.
void step_weapon(FakeSchemeDesktop& desktop, std::int32_t value) {
  // Control 5001 of slot 0 writes word 0 of that weapon, which is the word the tests read back
  // with weapon_word(working, 0, 0). The edit goes through the document's history, so each change
  // of value can be undone.
  ASSERT_TRUE(formats::set_weapon_editor_input(*desktop.docs.weapons, 0, 5001, value).has_value());
}

// Draws the scheme card over a fake desktop and gives the tests pointer, key and lookup helpers. A
// test changes desktop or state directly, runs a frame so that the card reacts, and then reads the
// drawn output, the cues or the desktop again. The harness callback captures this, so a card must
// stay where it was built: a copy's callback would still draw the first object. The harness is
// declared last so that everything its callback uses is constructed before it and destroyed after
// it.
struct SchemeCard {
  FakeSchemeDesktop desktop;
  SchemePageState state;
  SchemeKind kind = SchemeKind::Weapons;
  menu::MenuUiState menu;
  std::vector<std::uint8_t> cues;
  ui_testkit::UiHarness harness;

  // Most tests take the default weapons card of 1280 by 900. Tests that focus a single value row
  // pass a height of 1900.
  explicit SchemeCard(SchemeKind shown = SchemeKind::Weapons, ui::Vec2 size = {1280.0F, 900.0F})
      : kind(shown),
        harness(
            [this](ui::Ui& ui) {
              // Input is handed to the menu state before the card is drawn, and last frame's cues
              // are dropped before the frame collects new ones. Without the clear, the insert
              // below would copy old cues again on every frame.
              menu::begin_menu_input_frame(menu, ui.context());
              menu.cues.clear();
              menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
              menu.motion.reduced_motion = true;
              workshop_scheme_frame(desktop, state, frame, ui::screen_rect(ui.context()), kind);
              // Cues are gathered over all frames since the last clear, because the frame that
              // raises a cue may be followed by others before the test looks. A test that wants to
              // know about one action must clear this list first, as press() does.
              cues.insert(cues.end(), menu.cues.begin(), menu.cues.end());
            },
            size) {}

  // Focuses a row by a click on its label, away from its slider.
  void focus(ui::WidgetId widget) {
    // The node comes from the last frame drawn, so a frame must have run since the widget
    // appeared. A missing node or missing bounds ends this helper before any click, and the test
    // goes on without the focus it asked for.
    const ui::AccessNode* node = harness.node(widget);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    // Bounds are left, top, right, bottom. The click lands 12 units in from the left edge and
    // halfway down: bounds of 100, 40, 500, 80 give the point 112, 60.
    harness.click_at({static_cast<float>(b[0] + 12.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frames(2);
  }
  void press(ui::Key key) {
    // Cleared before the key is sent, so that cued() afterwards answers for this key press and not
    // for earlier frames.
    cues.clear();
    harness.key(key);
    harness.frames(2);
  }

  ui::WidgetId id(std::string_view key) const {
    // Builds the id in the same nesting as the card: page key, then 1 for options or 0 for
    // weapons, then the widget's own key. The kind is part of the id, so "picker" on the weapons
    // card and "picker" on the options card are different widgets. If the card changes this
    // nesting, every lookup in these tests stops finding its node.
    return ui::widget_id_with_key(
        ui::widget_id_with_index(ui::widget_id_from_key(kSchemePageKey), kind == SchemeKind::Options ? 1 : 0),
        key);
  }
  // Used for lists of widgets that share a key. The index is whatever the card numbers them by: a
  // position for "picker-list", a word for "option", a control id for "weapon-field".
  ui::WidgetId id(std::string_view key, std::size_t index) const {
    return ui::widget_id_with_index(id(key), index);
  }
  void click(ui::WidgetId widget) {
    const ui::AccessNode* node = harness.node(widget);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    // Clicks the centre of the widget and runs one frame. Where the reaction changes what is
    // drawn, such as a list that opens, the tests run another frame before they look for the new
    // widgets.
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.frame();
  }
  [[nodiscard]] bool enabled(ui::WidgetId widget) const {
    const ui::AccessNode* node = harness.node(widget);
    // A widget that is not drawn counts as not enabled. EXPECT_FALSE(enabled(...)) therefore holds
    // for a missing widget as well as for a disabled one, and a test that needs the widget to be
    // present must check node() too.
    return node != nullptr && !node->disabled;
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      // Compares the whole text of one drawn shape, not a part of it. A sentence that is drawn in
      // two pieces, or with one more character, is not found.
      if (const auto* shape = std::get_if<ui::TextShape>(&clipped.shape.value);
          shape != nullptr && shape->galley->job->text == text)
        return true;
    }
    return false;
  }
  [[nodiscard]] bool cued(std::uint8_t cue) const {
    return std::find(cues.begin(), cues.end(), cue) != cues.end();
  }
};

TEST(SchemePageView, PickerLabelFollowsSelectionDirtinessAndLastPickedEntry) {
  struct Case {
    std::optional<std::string> selected;
    bool has_document;
    bool dirty;
    std::optional<std::string> picked;
    std::string label;
  };
  // In order of precedence: a saved scheme's name beats the last picked entry; without a document
  // there is a prompt to choose; unapplied edits read "Custom" even though "Default" was picked; a
  // clean document with nothing picked is also "Custom"; and a clean one shows the entry it was
  // picked from.
  const std::vector<Case> cases{
      {"Fast", true, false, "Default", "Fast"},
      {std::nullopt, false, false, std::nullopt, "Choose a scheme"},
      {std::nullopt, true, true, "Default", "Custom"},
      {std::nullopt, true, false, std::nullopt, "Custom"},
      {std::nullopt, true, false, "Default", "Default"},
  };
  for (const Case& c : cases) {
    SchemePageView view;
    view.selected_name = c.selected;
    view.has_document = c.has_document;
    view.dirty = c.dirty;
    SchemePageState state;
    state.last_picked_label = c.picked;
    EXPECT_EQ(scheme_picker_label(view, state), c.label);
  }
}

TEST(SchemePageView, RememberedSelectionWinsOverTheFirstEqualRecord) {
  FakeSchemeDesktop desktop;
  load_weapons(desktop);
  const std::vector<std::uint8_t> bytes = *desktop.working_bytes(SchemeKind::Weapons);
  // The third member marks a weapon scheme. "Other" holds the same bytes but is an option scheme,
  // so it must not be offered as the weapons selection.
  desktop.records = {{"First", bytes, true}, {"Second", bytes, true}, {"Other", bytes, false}};
  // Selection is found by comparing bytes. Two records match here, and with nothing remembered the
  // first one in the list is taken.
  EXPECT_EQ(selected_scheme_name(desktop, SchemeKind::Weapons), "First");
  desktop.remembered = RememberedScheme{"Second", SchemeKind::Weapons, bytes};
  EXPECT_EQ(selected_scheme_name(desktop, SchemeKind::Weapons), "Second");
  // Once word 0 changes, the working bytes equal neither record nor the remembered scheme. The
  // name is gone although "Second" is still remembered, so remembering chooses between equal
  // records but does not stand in for a match.
  step_weapon(desktop, 7);
  EXPECT_EQ(selected_scheme_name(desktop, SchemeKind::Weapons), std::nullopt);
  EXPECT_EQ(selected_scheme_name(desktop, SchemeKind::Options), std::nullopt);
}

TEST(SchemePagePicker, EntriesAreSavedThenDefaultThenGameFiles) {
  FakeSchemeDesktop desktop;
  // "Slow" is an option scheme, so it is absent from the weapons picker in both expected lists.
  desktop.records = {{"Fast", {}, true}, {"Slow", {}, false}};
  std::vector<std::string> labels;
  for (const SchemePickerEntry& e : scheme_picker_entries(desktop, SchemeKind::Weapons))
    labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Fast", "Default", "Fortress.wsc"}));
  // The "Default" entry depends on imported defaults being there. Without them it is left out
  // rather than shown disabled, and the game file moves up one place.
  desktop.weapon_defaults = false;
  labels.clear();
  for (const SchemePickerEntry& e : scheme_picker_entries(desktop, SchemeKind::Weapons))
    labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Fast", "Fortress.wsc"}));
}

// A choice made while a job runs is refused: the label still names the document being edited.
TEST(SchemePagePicker, ChoiceWhileBusyKeepsTheLabelAndLoadsNothing) {
  FakeSchemeDesktop desktop;
  SchemePageState state;
  state.last_picked_label = "Default";
  // With a job running, the choice must stop before it touches the state. If the label were set
  // first, it would say "Fortress.wsc" while the editor still held the scheme loaded from
  // "Default".
  desktop.job = FakeSchemeDesktop::Job::Other;
  choose_picker_entry(desktop, state, SchemeKind::Weapons,
                      {SchemePickerEntry::Source::GameFile, "Fortress.wsc", "Fortress.wsc", true});
  EXPECT_EQ(state.last_picked_label, "Default");
  EXPECT_TRUE(desktop.file_loads.empty());
  EXPECT_EQ(desktop.status, "Wait for the current scheme operation.");

  desktop.job = FakeSchemeDesktop::Job::None;
  choose_picker_entry(desktop, state, SchemeKind::Weapons,
                      {SchemePickerEntry::Source::GameFile, "Fortress.wsc", "Fortress.wsc", true});
  // For a game file the label changes when the load is started, while the status still says that
  // it is loading. The label does not wait for the file's bytes to arrive.
  EXPECT_EQ(state.last_picked_label, "Fortress.wsc");
  EXPECT_EQ(desktop.status, "Loading the scheme\u2026");
}

TEST(SchemePagePicker, DefaultAndSavedEntriesLoadIntoTheEditorsDocument) {
  FakeSchemeDesktop desktop;
  SchemePageState state;
  // A choice that fails to load leaves everything as it was: no document is made and no label is
  // remembered, and the status is the one trace of it.
  desktop.weapon_defaults = false;
  choose_picker_entry(desktop, state, SchemeKind::Weapons,
                      {SchemePickerEntry::Source::Default, "Default", "Default", true});
  EXPECT_EQ(desktop.status, "Original weapon defaults have not been imported yet.");
  EXPECT_EQ(state.last_picked_label, std::nullopt);
  EXPECT_EQ(desktop.docs.weapons, nullptr);

  desktop.weapon_defaults = true;
  choose_picker_entry(desktop, state, SchemeKind::Weapons,
                      {SchemePickerEntry::Source::Default, "Default", "Default", true});
  EXPECT_EQ(desktop.status, "Original defaults selected.");
  EXPECT_EQ(state.last_picked_label, "Default");

  std::vector<std::uint8_t> saved = *desktop.working_bytes(SchemeKind::Weapons);
  // The saved record is the default scheme with word 0 of weapon 0 written as 3. It is edited as
  // plain bytes, so the editor's document and its history are not touched until the entry is
  // chosen.
  formats::set_weapon_word(saved, 0, 0, 3);
  desktop.records = {{"Fast", saved, true}};
  choose_picker_entry(desktop, state, SchemeKind::Weapons,
                      {SchemePickerEntry::Source::Saved, "Fast", "Fast", true});
  EXPECT_EQ(desktop.status, "Fast selected.");
  // Choosing a saved scheme clears the "Default" left by the previous choice. Its name comes from
  // matching the working bytes against the records instead, so a later edit cannot leave the saved
  // name standing as a stale label.
  EXPECT_EQ(state.last_picked_label, std::nullopt);
  EXPECT_EQ(*desktop.working_bytes(SchemeKind::Weapons), saved);
  EXPECT_EQ(selected_scheme_name(desktop, SchemeKind::Weapons), "Fast");
}

// A slot shows the fields its weapon page template holds, in word order; without the templates, or
// without that slot's template, every field; with a template of no fields, none.
TEST(SchemePageRows, TheWeaponPageTemplateOfASlotNamesItsFields) {
  // The full list of fields in table order, used as the expected answer wherever no template
  // applies to the slot.
  std::vector<std::size_t> every;
  for (const formats::WeaponInput& input : formats::weapon_input_table()) every.push_back(input.word);
  const frontend_menu::DialogTemplates fixture = fixture_weapon_pages();
  frontend_menu::DialogTemplates other_slot;
  // Holds a template for slot 5 only. Asking for slot 4 finds none, which must mean "show
  // everything" and not "show nothing".
  other_slot[4905].controls = {{5000, 1}};
  frontend_menu::DialogTemplates fieldless;
  // The template exists, but its one control, 4904, is not a field control. An existing template
  // with no fields gives an empty list, unlike a missing template.
  fieldless[4904].controls = {{4904, 1}};
  frontend_menu::DialogTemplates sparse;
  // A field's control id is 5000 plus five times its word: 5040 is word 8, 5070 is word 14 and
  // 5000 is word 0. The template lists them out of order and the result is still 0, 8, 14. Control
  // 9999 belongs to no field and is skipped.
  sparse[4904].controls = {{5040, 1}, {5070, 1}, {5000, 1}, {9999, 1}};
  struct Case {
    const frontend_menu::DialogTemplates* templates;
    std::size_t slot;
    std::vector<std::size_t> words;
  };
  // Slot 40 lies past the last template, 4937, yet it yields the six template fields and not all
  // 34. An out-of-range slot is therefore served by an existing template and is not treated as a
  // slot without one.
  const std::vector<Case> cases{
      {nullptr, 4, every},
      {&other_slot, 4, every},
      {&fixture, 4, {0, 1, 2, 3, 5, 14}},
      {&fixture, 40, {0, 1, 2, 3, 5, 14}},
      {&fieldless, 4, {}},
      {&sparse, 4, {0, 8, 14}},
  };
  ASSERT_EQ(every.size(), 34U);
  for (const Case& c : cases) EXPECT_EQ(weapon_field_list(c.slot, c.templates), c.words) << c.slot;

  // The rows of the fixture's slot 0: its six fields, the two switches as switches, labelled from
  // the front end's strings or by their built-in labels.
  FakeSchemeDesktop desktop;
  load_weapons(desktop);
  desktop.templates = fixture;
  // Only the field of word 0 has a string here. Its label string is id 5000, one below the row's
  // own control id, and the next row shows the fallback to the built-in label.
  desktop.tables.base = {{5000, "Ammunition"}};
  const std::vector<workshop_controls::SchemeValueRow> rows = weapon_scheme_rows(desktop, 0);
  std::vector<std::uint16_t> controls;
  for (const workshop_controls::SchemeValueRow& row : rows) controls.push_back(row.control_id);
  // A row carries the id of the field's input, which is 5001 plus five times the word: words 0, 1,
  // 2, 3, 5 and 14 give 5001, 5006, 5011, 5016, 5026 and 5071.
  EXPECT_EQ(controls, (std::vector<std::uint16_t>{5001, 5006, 5011, 5016, 5026, 5071}));
  // ASSERT, because the lines below index rows up to 5 and would read past the end of a shorter
  // list.
  ASSERT_EQ(rows.size(), 6U);
  EXPECT_EQ(rows[0].label, "Ammunition");
  EXPECT_EQ(rows[1].label, formats::weapon_word_label(1));
  EXPECT_EQ(rows[0].kind, workshop_controls::SchemeRowKind::Number);
  EXPECT_EQ(rows[3].kind, workshop_controls::SchemeRowKind::Toggle);
  EXPECT_EQ(rows[3].label, "Unidentified control (word 3)");
  EXPECT_EQ(rows[5].kind, workshop_controls::SchemeRowKind::Toggle);
  EXPECT_EQ(rows[3].value, formats::weapon_word(desktop.docs.weapons->working, 0, 3));
  // Without the templates every field is a row.
  desktop.templates.reset();
  EXPECT_EQ(weapon_scheme_rows(desktop, 0).size(), 34U);
}

TEST(SchemePageHistory, UndoAfter130EditsGoesBack128Steps) {
  FakeSchemeDesktop desktop;
  load_weapons(desktop);
  // Each edit has to differ from the one before it, or it would not be a real change. Odd steps
  // write 3 and even steps write 2.
  for (int i = 1; i <= 130; ++i) step_weapon(desktop, i % 2 == 0 ? 2 : 3);
  // 130 edits alternate between two values, so count the undo steps that are taken.
  int steps = 0;
  while (!desktop.docs.weapons->undo.empty()) {
    undo_scheme(desktop, SchemeKind::Weapons);
    ++steps;
  }
  // The history keeps 128 steps, so the two oldest of the 130 edits can no longer be undone. Every
  // step taken back is moved to redo, which is why redo ends with the same count.
  EXPECT_EQ(steps, 128);
  EXPECT_EQ(desktop.docs.weapons->redo.size(), 128U);
  // Busy: neither undo nor redo acts.
  desktop.job = FakeSchemeDesktop::Job::Other;
  redo_scheme(desktop, SchemeKind::Weapons);
  EXPECT_EQ(desktop.docs.weapons->redo.size(), 128U);
}

TEST(SchemePageSave, RefusalsAndTheNameRule) {
  struct Case {
    std::string name;
    bool busy;
    std::string refusal;
  };
  std::string multi;
  // Each é is two bytes, so this name is 40 bytes long but 20 characters. It shows that the limit
  // of twenty counts characters and that letters outside ASCII are allowed.
  for (int i = 0; i < 20; ++i) multi += "\xC3\xA9";  // é
  // One row for each way a name can fail: blank, one character too long, a space inside, a control
  // character, a Windows device name, the built-in scheme's name, a running job, and the reserved
  // name in two spellings. "Classic" and "classic" are refused alike, so the comparison ignores
  // case.
  const std::vector<Case> cases{
      {"  ", false, "Enter a scheme name of one to twenty letters, digits, underscores or hyphens."},
      {std::string(21, 'a'), false,
       "Enter a scheme name of one to twenty letters, digits, underscores or hyphens."},
      {"two words", false, "Enter a scheme name of one to twenty letters, digits, underscores or hyphens."},
      {"bell\x07", false, "Enter a scheme name of one to twenty letters, digits, underscores or hyphens."},
      {"con", false, "con is a name Windows keeps for a device. Choose another name."},
      {"Default", false, "Default is the built-in scheme. Choose another name."},
      {"Fast", true, "Wait for the current scheme operation."},
      {"Classic", false, "Pick another name."},
      {"classic", false, "Pick another name."},
  };
  // Every case gets its own desktop and page state, so a refusal stored by one case cannot make
  // the next one pass.
  for (const Case& c : cases) {
    FakeSchemeDesktop desktop;
    load_weapons(desktop);
    desktop.reserved = "Classic";
    desktop.reserved_refusal = "Pick another name.";
    desktop.name = c.name;
    if (c.busy) desktop.job = FakeSchemeDesktop::Job::Other;
    SchemePageState state;
    const auto saved = save_scheme(desktop, state, SchemeKind::Weapons);
    ASSERT_FALSE(saved.has_value()) << c.name;
    EXPECT_EQ(saved.error(), c.refusal) << c.name;
    // After a refusal no saved name may be pending. If one were, a later frame could announce a
    // save that did not happen.
    EXPECT_EQ(state.pending_saved_name, std::nullopt);
    EXPECT_EQ(desktop.saves, 0) << c.name;
    // A name refusal stays with the name it refused; the field is never cut.
    if (!c.busy) {
      ASSERT_TRUE(state.name_refusal.has_value()) << c.name;
      EXPECT_EQ(state.name_refusal->sentence, c.refusal);
      // Compared with desktop.name and not with c.name, because saving trims the spaces around the
      // name and writes the result back to the field. The name of two spaces is stored in its
      // trimmed form.
      EXPECT_EQ(state.name_refusal->name, desktop.name);
      // Only the name of 21 letters begins with a lowercase "a". It is too long by one, and the
      // field must still hold all 21 letters after the refusal.
      if (c.name.starts_with('a')) EXPECT_EQ(desktop.name, c.name);
    }
  }
  // Without the earlier game's sentence the fallback refuses the reserved name.
  FakeSchemeDesktop fallback;
  load_weapons(fallback);
  fallback.reserved = "Classic";
  fallback.name = " CLASSIC ";
  SchemePageState state;
  EXPECT_EQ(save_scheme(fallback, state, SchemeKind::Weapons).error(),
            "Choose a different name for the saved user scheme.");
  // The surrounding spaces are removed from the field even though the name is then refused, and
  // the comparison with "Classic" happens after the trim.
  EXPECT_EQ(fallback.name, "CLASSIC");
  EXPECT_TRUE(fallback.reserved_marked);
  // Twenty multi-byte characters pass.
  fallback.name = multi;
  EXPECT_TRUE(save_scheme(fallback, state, SchemeKind::Weapons).has_value());
  // The same state was refused just above. A successful save now records the name that is waiting
  // for the library's answer, which the card needs later to confirm the save.
  EXPECT_EQ(state.pending_saved_name, multi);
}

TEST(SchemePageSave, SaveIntoTheLibraryIsConfirmedAndFastOverFastAsksToReplace) {
  SchemeCard card;
  load_weapons(card.desktop);
  card.desktop.name = "Fast";
  card.harness.frame();
  // A successful return means that the save has started, not that the scheme is stored. The name
  // stays pending until the job ends and the card runs a frame.
  ASSERT_TRUE(save_scheme(card.desktop, card.state, SchemeKind::Weapons).has_value());
  EXPECT_EQ(card.desktop.saves, 1);
  card.harness.frame();
  // The confirmation cue must wait for the job. The card raises it, together with the "Scheme
  // saved" notice, in the first frame after finish_job().
  EXPECT_FALSE(card.cued(9));
  card.desktop.finish_job();
  card.harness.frame();
  EXPECT_TRUE(card.cued(9));
  EXPECT_EQ(card.menu.notice.title, "Scheme saved");
  ASSERT_EQ(card.desktop.records.size(), 1U);

  // "fast" with other bytes asks to replace; "Keep it" keeps the saved one and confirms nothing.
  step_weapon(card.desktop, 9);
  card.desktop.name = "fast";
  // The first save's cue 9 is still in the list and would make the check at the end of this test
  // meaningless.
  card.cues.clear();
  ASSERT_TRUE(save_scheme(card.desktop, card.state, SchemeKind::Weapons).has_value());
  // The save call succeeds but writes nothing yet: it leaves a question in desktop.replace, which
  // the card draws on its next frame. "fast" meets the stored "Fast", so names that differ only in
  // case collide here too.
  ASSERT_TRUE(card.desktop.replace.has_value());
  EXPECT_EQ(card.desktop.status, "An existing user scheme has that name. Confirm Replace or keep it.");
  card.harness.frame();
  EXPECT_TRUE(card.shows("A saved scheme is already called fast."));
  const std::vector<std::uint8_t> before = card.desktop.records[0].payload;
  // Index 1 is the "Keep it" button. It has to drop the question and the pending name together;
  // with the name left behind, a later frame could confirm a save that was declined.
  card.click(card.id("overwrite", 1));
  card.harness.frame();
  EXPECT_FALSE(card.desktop.replace.has_value());
  EXPECT_EQ(card.desktop.records[0].payload, before);
  EXPECT_EQ(card.state.pending_saved_name, std::nullopt);
  EXPECT_FALSE(card.cued(9));
  EXPECT_EQ(card.desktop.saves, 1);
}

TEST(SchemePageSave, AnEditWhileTheLibraryLoadsRefusesTheQueuedDraft) {
  SchemeCard card;
  load_weapons(card.desktop);
  card.desktop.loaded = false;
  // Marks the library load as already asked for, so the page is in the state between the request
  // and its answer.
  card.desktop.load_requested = true;
  card.desktop.name = "Fast";
  ASSERT_TRUE(save_scheme(card.desktop, card.state, SchemeKind::Weapons).has_value());
  EXPECT_EQ(card.desktop.status, "Checking saved scheme names before saving\u2026");
  // Existing names are not known until the library has loaded, so the save is held back as a
  // draft. The call has a value although nothing was written.
  ASSERT_TRUE(card.desktop.queued.has_value());
  // The draft was taken before this edit and no longer matches the document. When the load ends,
  // the next frame compares the two and refuses the draft, since saving it would store something
  // other than what the editor shows.
  step_weapon(card.desktop, 5);
  card.desktop.finish_job();
  card.harness.frame();
  EXPECT_EQ(card.desktop.status, "Scheme, name or source changed. Save again to confirm the current draft.");
  EXPECT_EQ(card.desktop.saves, 0);
}

TEST(SchemePageApply, ApplyCommitsLeavesForTheCardsAndStoresTheSetup) {
  FakeSchemeDesktop desktop;
  load_weapons(desktop);
  step_weapon(desktop, 4);
  // Copied before applying, so that the check below compares what was handed over with the bytes
  // as they stood at that moment.
  const std::vector<std::uint8_t> bytes = *desktop.working_bytes(SchemeKind::Weapons);
  apply_scheme(desktop, SchemeKind::Weapons);
  EXPECT_EQ(desktop.status, "Applied. Your next battles use this scheme.");
  ASSERT_EQ(desktop.applied.size(), 1U);
  EXPECT_EQ(desktop.applied[0].second, bytes);
  EXPECT_EQ(desktop.page, kHomePage);
  EXPECT_FALSE(desktop.tool_open);
  // Applying makes the working bytes the new original, so the document no longer counts as changed
  // and leaving the card has nothing to ask about.
  EXPECT_EQ(desktop.docs.weapons->original, desktop.docs.weapons->working);

  FakeSchemeDesktop failing;
  load_weapons(failing);
  // A failure to store the setup does not undo the choice: the status says that the scheme is
  // selected for this run and gives the reason it was not saved.
  failing.setup_error = "disk full";
  apply_scheme(failing, SchemeKind::Weapons);
  EXPECT_EQ(failing.status, "Selected for this run; not saved: disk full");

  // Without a document nothing is applied, but the card still closes.
  FakeSchemeDesktop empty;
  apply_scheme(empty, SchemeKind::Weapons);
  EXPECT_TRUE(empty.applied.empty());
  EXPECT_FALSE(empty.tool_open);
}

TEST(SchemePageCard, NoDocumentAsksForASchemeAndOnlyCancelWorks) {
  SchemeCard card;
  card.harness.frame();
  EXPECT_TRUE(card.shows("Choose a scheme to begin."));
  EXPECT_FALSE(card.enabled(card.id("save-as")));
  EXPECT_FALSE(card.enabled(card.id("apply")));
  EXPECT_TRUE(card.enabled(card.id("cancel")));
  // There is no document and so no unapplied change. Cancel closes the tool at once, without the
  // question that Escape raises on an edited scheme.
  card.click(card.id("cancel"));
  EXPECT_FALSE(card.desktop.tool_open);
}

TEST(SchemePageCard, BusyShowsLoadingAndDisablesThePicker) {
  SchemeCard card;
  card.desktop.job = FakeSchemeDesktop::Job::Other;
  card.harness.frame();
  EXPECT_TRUE(card.shows("Loading\u2026"));
  EXPECT_TRUE(card.shows("Working\u2026"));
  EXPECT_FALSE(card.enabled(card.id("picker")));
}

TEST(SchemePageCard, FirstLibraryLoadIsRequestedOnce) {
  SchemeCard card;
  card.desktop.loaded = false;
  card.harness.frame();
  card.desktop.finish_job();
  // Puts the library back to "not loaded" after the first load has finished. The next frame must
  // not ask again, so the request is remembered separately from the loaded flag. Otherwise a
  // library that cannot be read would be requested on every frame.
  card.desktop.loaded = false;
  card.harness.frame();
  EXPECT_EQ(card.desktop.loads, 1);
}

TEST(SchemePageCard, WeaponStepsUndoRedoAndBackWithChangesAsks) {
  SchemeCard card;
  load_weapons(card.desktop);
  card.harness.frame();
  EXPECT_TRUE(card.enabled(card.id("weapon", 37)) || card.harness.node(card.id("weapon", 0)) != nullptr);
  const std::vector<workshop_controls::SchemeValueRow> rows = weapon_scheme_rows(card.desktop, 0);
  ASSERT_FALSE(rows.empty());
  // Three separate edits give the values 2, 3 and 4. One undo must therefore return to 3 and not
  // to the default, and one redo must bring back 4.
  step_weapon(card.desktop, 2);
  step_weapon(card.desktop, 3);
  step_weapon(card.desktop, 4);
  card.harness.frame();
  ASSERT_TRUE(card.enabled(card.id("undo")));
  card.click(card.id("undo"));
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 0), 3);
  card.harness.frame();
  card.click(card.id("redo"));
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 0), 4);
  // Escape on a changed document opens the question instead of closing the card. The state holds
  // the prompt after this, and another frame is run before its text is looked for.
  card.harness.key(ui::Key::Escape);
  card.harness.frame();
  EXPECT_EQ(card.state.prompt, SchemePrompt::Unapplied);
  card.harness.frame();
  EXPECT_TRUE(card.shows("Unapplied changes"));
}

// The card draws the rows that the slot's weapon page shows: a field the template lacks has no row,
// and its switch row sets word 3 of the weapon through the document's history.
TEST(SchemePageCard, AWeaponPageTemplateShapesTheFieldRowsAndItsSwitchEditsTheWeapon) {
  SchemeCard card;
  load_weapons(card.desktop);
  card.desktop.templates = fixture_weapon_pages();
  card.harness.frames(2);
  EXPECT_NE(card.harness.node(card.id("weapon-field", 5001)), nullptr);
  EXPECT_NE(card.harness.node(card.id("weapon-field", 5026)), nullptr);
  // Control 5031 belongs to word 6 and 5061 to word 12. The fixture's template has neither, so the
  // card must draw no row for them.
  EXPECT_EQ(card.harness.node(card.id("weapon-field", 5031)), nullptr);
  EXPECT_EQ(card.harness.node(card.id("weapon-field", 5061)), nullptr);
  const std::int32_t before = formats::weapon_word(card.desktop.docs.weapons->working, 0, 3);
  card.click(card.id("weapon-field", 5016));
  card.harness.frame();
  // The switch turns 0 into 1 and 1 into 0, so the check works whichever value the defaults hold.
  // The single undo entry shows that one click is one step.
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 3), 1 - before);
  EXPECT_EQ(card.desktop.docs.weapons->undo.size(), 1U);
}

// "Default" in the weapons picker loads the imported defaults over an edited scheme as one more
// undo step, names itself as the last picked entry and says so; without imported defaults the
// picker has no such entry.
TEST(SchemePageCard, TheWeaponsPickersDefaultEntryLoadsTheImportedDefaultsAsAnUndoStep) {
  SchemeCard card;
  load_weapons(card.desktop);
  const std::vector<std::uint8_t> defaults = *card.desktop.working_bytes(SchemeKind::Weapons);
  // Makes the defaults the document's unchanged state, so that the step to 7 counts as an edit.
  // When "Default" is loaded again the working bytes return to that state, and the picker can read
  // "Default" instead of "Custom".
  formats::commit_weapon_document(*card.desktop.docs.weapons);
  step_weapon(card.desktop, 7);
  card.harness.frame();
  EXPECT_EQ(card.harness.node(card.id("picker"))->label.value_or(""), "Custom");
  card.click(card.id("picker"));
  card.harness.frame();
  // No saved schemes: "Default" comes first, then the game file.
  const ui::AccessNode* entry = card.harness.node(card.id("picker-list", 0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->label.value_or(""), "Default");
  ASSERT_NE(card.harness.node(card.id("picker-list", 1)), nullptr);
  EXPECT_EQ(card.harness.node(card.id("picker-list", 1))->label.value_or(""), "Fortress.wsc");
  card.click(card.id("picker-list", 0));
  card.harness.frame();
  EXPECT_FALSE(card.state.picker_open);
  EXPECT_EQ(*card.desktop.working_bytes(SchemeKind::Weapons), defaults);
  // One step for the edit to 7 and one for loading the defaults. Loading must add to the history
  // and not clear it, or the undo below could not bring the 7 back.
  EXPECT_EQ(card.desktop.docs.weapons->undo.size(), 2U);
  EXPECT_EQ(card.state.last_picked_label, "Default");
  EXPECT_EQ(card.desktop.status, "Original defaults selected.");
  EXPECT_EQ(card.harness.node(card.id("picker"))->label.value_or(""), "Default");
  card.click(card.id("undo"));
  card.harness.frame();
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 0), 7);

  card.desktop.weapon_defaults = false;
  card.click(card.id("picker"));
  card.harness.frame();
  // The list is rebuilt from the desktop each time it is shown, so "Fortress.wsc" now takes index
  // 0 and nothing is left at index 1.
  ASSERT_NE(card.harness.node(card.id("picker-list", 0)), nullptr);
  EXPECT_EQ(card.harness.node(card.id("picker-list", 0))->label.value_or(""), "Fortress.wsc");
  EXPECT_EQ(card.harness.node(card.id("picker-list", 1)), nullptr);
}

TEST(SchemePageRows, OptionRowsOfAShortSchemeAndTheGroups) {
  std::vector<std::uint8_t> image = testkit::write_default_option_scheme();
  // Cuts the image to the short form, which ends before word 31. The row for that word must be
  // marked absent instead of reading past the end of the bytes.
  image.resize(formats::kOptionShortBytes);
  const frontend_menu::FrontendStringTables tables;
  // Rows come back in the order the words are asked for, not in word order, so rows[2] belongs to
  // word 31 and rows[4] to word 11.
  const auto rows = option_scheme_rows({10, 5, 31, 8, 11}, image, tables);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0].kind, workshop_controls::SchemeRowKind::Number);
  EXPECT_EQ(rows[0].min, 10);
  EXPECT_EQ(rows[0].max, 999);
  EXPECT_EQ(rows[1].min, -1);
  EXPECT_EQ(rows[1].max, 3);
  EXPECT_EQ(rows[2].kind, workshop_controls::SchemeRowKind::Absent);
  EXPECT_EQ(rows[2].value_text, "Not in this scheme");
  EXPECT_EQ(rows[3].kind, workshop_controls::SchemeRowKind::Choice);
  EXPECT_EQ(rows[4].kind, workshop_controls::SchemeRowKind::Toggle);
  std::size_t words = 0;
  for (const OptionGroup& group : option_groups()) words += group.words.size();
  // The groups together hold 32 words, as many as words 0 to 31. A word added to the scheme
  // without a place in a group would have no row on the card.
  EXPECT_EQ(words, 32U);
  EXPECT_EQ(option_groups()[0].title, "Weapons menu");
}

// The labels from the earlier game's string tables: the language's table when one is imported, else
// the front-end import's, id 3500 always the front-end import's; a missing string gives the built-in
// label.
TEST(SchemePageLabels, TableStringsReplaceTheBuiltInLabelsAndMissingOnesFallBack) {
  frontend_menu::FrontendStringTables tables;
  tables.base = {
      {2086, "Arsenal"}, {2031, "Round length"}, {4900, "Rocket"}, {4937, "Last one"}, {3500, "Base"}};
  // Deliberately lacks 4937 and holds a different 3500, to show the two exceptions in the cases
  // below.
  const frontend_menu::OriginalStringTable language{
      {2086, "Waffen"}, {2031, "Rundenzeit"}, {4900, "Rakete"}, {3500, "Sprache"}};
  std::vector<std::uint8_t> image = testkit::write_default_option_scheme();
  struct Case {
    bool language;
    std::string group0;
    std::string group1;
    std::string title3500;
    std::string word0;
    std::string word1;
    std::string slot0;
    std::string slot37;
  };
  // An imported language table replaces the base table as a whole. In the second case slot 37 has
  // no string in it and gets the built-in name, not the base table's "Last one". Title 3500 stays
  // "Base" although the language table says "Sprache". "Timing" and "Turn time" have no string in
  // either table.
  const std::vector<Case> cases{
      {false, "Arsenal", "Timing", "Base", "Round length", "Turn time", "Rocket", "Last one"},
      {true, "Waffen", "Timing", "Base", "Rundenzeit", "Turn time", "Rakete",
       std::string(formats::game_weapon_name_for_frontend_slot(37))},
  };
  for (const Case& c : cases) {
    // The tables object is shared by all cases, so the language table has to be set or removed
    // explicitly each time.
    if (c.language) {
      tables.imported = language;
    } else {
      tables.imported.reset();
    }
    EXPECT_EQ(option_group_title(option_groups()[0], tables), c.group0);
    EXPECT_EQ(option_group_title(option_groups()[1], tables), c.group1);
    EXPECT_EQ(option_group_title(OptionGroup{"Built in", 3500, {}}, tables), c.title3500);
    const auto rows = option_scheme_rows({0, 1}, image, tables);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].label, c.word0);
    EXPECT_EQ(rows[1].label, c.word1);
    EXPECT_EQ(weapon_slot_name(tables, 0), c.slot0);
    EXPECT_EQ(weapon_slot_name(tables, 37), c.slot37);
    // A slot past the list names the last weapon.
    EXPECT_EQ(weapon_slot_name(tables, 40), c.slot37);
  }
  // With no strings at all: the built-in names, and "Oil drums" for word 31.
  const frontend_menu::FrontendStringTables none;
  EXPECT_EQ(option_group_title(option_groups()[6], none), "Environment");
  EXPECT_EQ(option_scheme_rows({31}, image, none)[0].label, "Oil drums");
  EXPECT_EQ(weapon_slot_name(none, 1), formats::game_weapon_name_for_frontend_slot(1));
}

// The reserved weapon scheme name is string 99 of the tables; its refusal string 157, or the
// fallback sentence when the tables lack it; option schemes may take the name.
TEST(SchemePageLabels, TheReservedNameIsString99RefusedWithString157OrTheFallback) {
  struct Case {
    frontend_menu::OriginalStringTable base;
    std::optional<frontend_menu::OriginalStringTable> language;
    std::string name;
    SchemeKind kind;
    std::optional<std::string> refusal;
  };
  // The fourth case pairs a base table that reserves "Classic" with a language table that reserves
  // "Klassisch": "Classic" is then free to use, because the language's name replaces the base one
  // and is not added to it. The last case has no string 99, so no name is reserved at all.
  const std::vector<Case> cases{
      {{{99, "Classic"}, {157, "Pick another name."}},
       std::nullopt,
       "classic",
       SchemeKind::Weapons,
       "Pick another name."},
      {{{99, "Classic"}},
       std::nullopt,
       " CLASSIC ",
       SchemeKind::Weapons,
       "Choose a different name for the saved user scheme."},
      {{{99, "Classic"}, {157, "Pick another name."}},
       frontend_menu::OriginalStringTable{{99, "Klassisch"}, {157, "Anderen Namen w\xC3\xA4hlen."}},
       "Klassisch",
       SchemeKind::Weapons,
       "Anderen Namen w\xC3\xA4hlen."},
      {{{99, "Classic"}, {157, "Pick another name."}},
       frontend_menu::OriginalStringTable{{99, "Klassisch"}},
       "Classic",
       SchemeKind::Weapons,
       std::nullopt},
      {{{99, "Classic"}}, std::nullopt, "Classic", SchemeKind::Options, std::nullopt},
      {{}, std::nullopt, "Classic", SchemeKind::Weapons, std::nullopt},
  };
  for (const Case& c : cases) {
    frontend_menu::FrontendStringTables tables;
    tables.base = c.base;
    tables.imported = c.language;
    FakeSchemeDesktop desktop;
    if (c.kind == SchemeKind::Weapons) {
      load_weapons(desktop);
    } else {
      ASSERT_TRUE(desktop.load_original_scheme_defaults(SchemeKind::Options).has_value());
      desktop.sub_page = 1;
    }
    // The name and its refusal are read from the tables here and handed to the fake desktop, so
    // each case tests the lookup and the save rule together.
    desktop.reserved = frontend_reserved_scheme_name(tables);
    desktop.reserved_refusal = frontend_reserved_name_refusal(tables);
    desktop.name = c.name;
    SchemePageState state;
    const auto saved = save_scheme(desktop, state, c.kind);
    if (c.refusal) {
      ASSERT_FALSE(saved.has_value()) << c.name;
      EXPECT_EQ(saved.error(), *c.refusal) << c.name;
      EXPECT_TRUE(desktop.reserved_marked);
    } else {
      EXPECT_TRUE(saved.has_value()) << c.name << ": " << (saved ? std::string() : saved.error());
    }
  }
}

// The value rows' worked examples through the card: the key steps reach the editor's document and a
// step at the end of the range keeps the value with cue 6.
TEST(SchemePageCard, KeyStepsOfOptionWordsReachTheDocument) {
  struct Case {
    std::uint8_t word;
    std::int32_t start;
    ui::Key key;
    std::int32_t first;
    std::int32_t second;
  };
  const std::vector<Case> cases{
      {10, 995, ui::Key::ArrowRight, 999, 999},  // word 10 (10 to 999), clamped then at its end
      {5, 0, ui::Key::ArrowLeft, -1, -1},        // word 5 (-1 to 3)
  };
  for (const Case& c : cases) {
    SchemeCard card(SchemeKind::Options, {1280.0F, 1900.0F});
    ASSERT_TRUE(card.desktop.load_original_scheme_defaults(SchemeKind::Options).has_value());
    // Sets the starting value through the editor's own edit function, as a list of one edit,
    // before the card draws the row that is going to be focused.
    const scheme_editor::OptionWordEdit start{c.word, c.start};
    ASSERT_TRUE(scheme_editor::apply_option_word_edits(*card.desktop.docs.options, std::span(&start, 1)));
    card.harness.frames(2);
    card.focus(card.id("option", c.word));
    card.press(c.key);
    EXPECT_EQ(formats::option_word(card.desktop.docs.options->working, c.word), c.first) << int{c.word};
    // Cue 4 marks a step that changed the value and cue 6 one that could not. For word 10 the
    // first press goes from 995 to 999, a shorter step cut off at the maximum, and still counts as
    // a change. The second press leaves 999 as it is.
    EXPECT_TRUE(card.cued(4)) << int{c.word};
    card.press(c.key);
    EXPECT_EQ(formats::option_word(card.desktop.docs.options->working, c.word), c.second) << int{c.word};
    EXPECT_TRUE(card.cued(6)) << int{c.word};
  }
}

TEST(SchemePageCard, FieldTenOfAWeaponStepsByAHundred) {
  SchemeCard card(SchemeKind::Weapons, {1280.0F, 1900.0F});
  load_weapons(card.desktop);
  // 150 is chosen because it lies between two steps. Right gives 200 and not 250, and left from
  // there gives 100, so a step lands on multiples of a hundred instead of adding a hundred to
  // whatever is there.
  ASSERT_TRUE(formats::set_weapon_editor_input(*card.desktop.docs.weapons, 0, 5061, 150).has_value());
  card.harness.frames(2);
  card.focus(card.id("weapon-field", 5061));
  card.press(ui::Key::ArrowRight);
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 12), 200);
  card.press(ui::Key::ArrowLeft);
  EXPECT_EQ(formats::weapon_word(card.desktop.docs.weapons->working, 0, 12), 100);
}

TEST(SchemePageCard, AnAbsentWordExplainsItselfAsKeptAsImported) {
  SchemeCard card(SchemeKind::Options, {1280.0F, 1900.0F});
  std::vector<std::uint8_t> image = testkit::write_default_option_scheme(false);
  // The kind argument decides which document is loaded, so this call fills docs.options in spite
  // of the function's name.
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(card.desktop.docs,
                                                            scheme_editor::SchemeKind::Options, image)
                  .has_value());
  card.harness.frames(2);
  card.focus(card.id("option", 31));
  // An absent word can still take the focus and answers Enter with a notice. The whole image is
  // compared afterwards, so the key must neither add the word nor change any other byte.
  card.press(ui::Key::Enter);
  EXPECT_EQ(card.menu.notice.title, "Kept as imported");
  EXPECT_EQ(card.menu.notice.message, "This value is outside what the editor can set");
  EXPECT_EQ(card.desktop.docs.options->working, image);
}

// The desk of the scheme editor's storage over a slot whose worker runs at once, shown on the
// library's weapons editor page (where the result handler applies library reads).
struct StoreDesk {
  data_source::DataJobSlot slot;
  std::string status;
  scheme_editor_storage::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_choice = false;
  bool weapon_choice = false;
  scheme_editor_storage::SchemeStorageDesk desk{.slot = slot,
                                                .status = status,
                                                .state = state,
                                                .documents = documents,
                                                .leave_after_save = leave_after_save,
                                                .option_back_choice_open = option_choice,
                                                .weapon_back_choice_open = weapon_choice,
                                                .shell_page = kLibraryEditorPage,
                                                .sub_page = scheme_editor_storage::kWeaponsSubPage};
  StoreDesk() {
    // Runs the job's body inside the call that starts it. The result is therefore already waiting
    // in the slot when the start returns, and the tests need no waiting or locking. The empty
    // result reports that the thread was started.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
  }
  // The running job's answer, applied as the result pump applies it.
  bool answer() {
    // Takes the finished job's message out of the slot and applies it to the desk. It returns
    // false when there is no message or when the message is not one that the storage handler
    // accepts. Call it once for each started job.
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    const auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    return message != nullptr && scheme_editor_storage::apply_scheme_storage_result(desk, *message);
  }
};

// The program's store writes the library file into the user folder and reads it back as the scheme
// editor's storage operation: a save's answer makes the written list the library, a load's the list
// on disk, a folder without the file an empty library.
TEST(SchemeLibraryEdits, TheFileStoreSavesAndLoadsTheLibraryOfTheUserFolder) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zk-scheme-page-store-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto store = scheme_library_file_store();
  StoreDesk run;
  run.desk.user_folder = folder.string();
  ASSERT_TRUE(store->start_scheme_library_load(run.desk).has_value());
  // Starting a load marks it as pending, and the entries change only when the answer is applied.
  // That mark has to be gone again after the answer, as the check after the save shows.
  EXPECT_EQ(run.state.pending_storage,
            scheme_editor_storage::PendingSchemeStorage{scheme_editor_storage::LibraryLoadPending{}});
  ASSERT_TRUE(run.answer());
  EXPECT_TRUE(run.state.scheme_library_loaded);
  EXPECT_TRUE(run.state.user_scheme_entries.empty());

  const SchemeLibrary library{{"Fast", testkit::write_playable_weapon_scheme(), true}};
  ASSERT_TRUE(store->start_scheme_library_save(run.desk, library).has_value());
  // The job has already written its file by now, but the desk's list must still be the old one. A
  // save takes effect in the editor through its answer and not through the start.
  EXPECT_TRUE(run.state.user_scheme_entries.empty());
  ASSERT_TRUE(run.answer());
  EXPECT_EQ(run.state.user_scheme_entries, library);
  EXPECT_EQ(run.state.pending_storage, scheme_editor_storage::PendingSchemeStorage{});
  EXPECT_TRUE(std::filesystem::exists(folder / "schemes-v1.zkschemes"));

  // A second desk with empty state and a new store can get the scheme only from the file, so
  // equality here covers writing and reading, including the name and the kind.
  StoreDesk restarted;
  restarted.desk.user_folder = folder.string();
  ASSERT_TRUE(scheme_library_file_store()->start_scheme_library_load(restarted.desk).has_value());
  ASSERT_TRUE(restarted.answer());
  EXPECT_EQ(restarted.state.user_scheme_entries, library);
  // Without a user folder there is nowhere to look, and the store returns the reason as an error
  // instead of starting a job.
  run.desk.user_folder.reset();
  EXPECT_EQ(store->start_scheme_library_load(run.desk).error(),
            "User storage is unavailable; drafts remain usable for this run.");
  std::filesystem::remove_all(folder);
}

// A user folder inside one of the desk's game-data folders is refused by the program's store as the
// scheme editor's own jobs refuse it: no job starts, nothing is pending and no file is written.
TEST(SchemeLibraryEdits, TheFileStoreRefusesAUserFolderInsideTheGameData) {
  const std::filesystem::path game =
      std::filesystem::temp_directory_path() / ("zk-scheme-page-game-" + std::to_string(::getpid()));
  const std::filesystem::path inside = game / "Users";
  // Must come before canonical() below, which throws for a path that does not exist.
  std::filesystem::create_directories(inside);
  const auto store = scheme_library_file_store();
  StoreDesk run;
  run.desk.user_folder = inside.string();
  // The root is given with symbolic links resolved while the user folder is not. Where the
  // temporary folder is reached through a link, the two texts differ, and the folder must still be
  // recognised as lying inside the root.
  run.desk.game_data_roots = {std::filesystem::canonical(game).string()};
  const SchemeLibrary library{{"Fast", testkit::write_playable_weapon_scheme(), true}};
  constexpr std::string_view kInside = "User settings must be outside the original game-data folder";
  EXPECT_EQ(store->start_scheme_library_load(run.desk).error(), kInside);
  EXPECT_EQ(store->start_scheme_library_save(run.desk, library).error(), kInside);
  // The editor's own start function reports through the status text instead of a returned error.
  // Both routes must give the same sentence.
  scheme_editor_storage::start_scheme_library_load(run.desk);
  EXPECT_EQ(run.status, kInside);
  EXPECT_TRUE(run.slot.empty());
  EXPECT_EQ(run.state.pending_storage, scheme_editor_storage::PendingSchemeStorage{});
  EXPECT_FALSE(std::filesystem::exists(inside / "schemes-v1.zkschemes"));
  // Outside the game data the same folder is accepted.
  run.desk.game_data_roots.clear();
  EXPECT_TRUE(store->start_scheme_library_save(run.desk, library).has_value());
  ASSERT_TRUE(run.answer());
  EXPECT_TRUE(std::filesystem::exists(inside / "schemes-v1.zkschemes"));
  std::filesystem::remove_all(game);
}

// The program's store without the library file says what is missing: the saved scheme library
// while a user folder holds the other records, the user storage only when there is none.
TEST(SchemeLibraryEdits, TheProgramsStoreWithoutTheLibraryFileSaysWhatIsNotAvailable) {
  const auto store = unavailable_scheme_library_store();
  StoreDesk run;
  // The path need not exist: this store answers before any job starts, as the empty slot at the
  // end confirms.
  run.desk.user_folder = "/user";
  EXPECT_EQ(store->start_scheme_library_load(run.desk).error(),
            "The saved scheme library is not available yet; your scheme stays usable for this run.");
  EXPECT_EQ(store->start_scheme_library_save(run.desk, {}).error(),
            "The saved scheme library is not available yet; your scheme stays usable for this run.");
  // With no user folder the message changes, because then it is not just the library that has
  // nowhere to go. The missing folder is reported first.
  run.desk.user_folder.reset();
  EXPECT_EQ(store->start_scheme_library_load(run.desk).error(),
            "User storage is unavailable; drafts remain usable for this run.");
  EXPECT_EQ(store->start_scheme_library_save(run.desk, {}).error(),
            "User storage is unavailable; drafts remain usable for this run.");
  EXPECT_TRUE(run.slot.empty());
  EXPECT_EQ(run.state.pending_storage, scheme_editor_storage::PendingSchemeStorage{});
}

// "Delete" on a selected saved scheme asks first; "Keep it" deletes nothing, "Delete" asks the
// library.
TEST(SchemePageCard, DeleteAsksAndKeepItKeepsTheScheme) {
  // A new card for each button, so that the first answer cannot affect the second.
  for (const std::size_t answer : {0U, 1U}) {
    SchemeCard card;
    load_weapons(card.desktop);
    // The record holds exactly the working bytes, which makes "Fast" the selected scheme. "Delete"
    // acts on the selected scheme, so the test needs this match.
    card.desktop.records = {{"Fast", *card.desktop.working_bytes(SchemeKind::Weapons), true}};
    card.harness.frame();
    card.click(card.id("delete"));
    // Cue 7 comes with the question, before anything has been decided.
    EXPECT_TRUE(card.cued(7));
    card.harness.frame();
    card.click(card.id("ask", answer));
    card.harness.frame();
    EXPECT_EQ(card.state.prompt, SchemePrompt::None);
    if (answer == 0) {  // the prompt's first button is "Delete"
      // The card only asks the library to delete. No job is finished in this test, so the status
      // still speaks of a deletion in progress.
      EXPECT_EQ(card.desktop.deletions, std::vector<std::string>{"Fast"});
      EXPECT_EQ(card.desktop.status, "Deleting the saved scheme\u2026");
    } else {
      EXPECT_TRUE(card.desktop.deletions.empty());
    }
  }
}

}  // namespace
}  // namespace zk::scheme_page
