// The raw option and weapon word editors driven by keys through the UI test kit over real documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scheme_page_rig.h"
#include "zk/base/bytes.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor_modern/raw_option_word_editor.h"
#include "zk/scheme_editor_modern/raw_weapon_word_editor.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor_modern {
namespace {

using test::node_labelled;
using test::nodes_labelled;
using test::PageRig;
using test::shown_value;
using test::type_into;
using ui::Role;

// Runs the raw option and weapon word editors in a UI harness over documents opened from generated
// scheme images. Each page fixture joins a rig, which holds the documents, status and job slot, to
// a harness that redraws the editor from it. The tests type, click or push accessibility events,
// then compare the working bytes, undo steps, status sentence and shown nodes. Pushed events act
// only when a frame is drawn, and node lookups see the last frame drawn, which is why frames are
// run between steps.
constexpr std::string_view kOptionEntry = "OPT word ";
constexpr std::string_view kHazards = "Initial hazards (0 Mines,1 OilDrums)";

// The harness callback holds `this` and reads the rig, so the rig is declared first and the page
// must stay where it was constructed.
struct OptionEditorPage {
  PageRig rig;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { raw_option_word_editor(rig.desk, ui); },
                                ui::Vec2{1600.0F, 1400.0F}};
  // An image that does not open is recorded as a failure and leaves the rig without this document.
  // The closing frame gives the tests a node tree to search at once.
  explicit OptionEditorPage(const std::vector<std::uint8_t>& image) {
    auto opened = scheme_editor::open_option_scheme_document(image);
    EXPECT_TRUE(opened);
    if (opened) rig.documents.options = *std::move(opened);
    harness.frame();
  }
  [[nodiscard]] std::int32_t word(std::size_t i) const {
    // Words are little-endian and start after 7 bytes: word 31 begins at 7 + 4 * 31 = 131 and ends
    // at 135, the size of a full image.
    return base::read_i32_le(rig.documents.options->working, 7 + 4 * i);
  }
  [[nodiscard]] ui::WidgetId entry(std::size_t i) const {
    // The space after the number ends the prefix, so that word 1 does not also match words 10 to
    // 19.
    const auto id = node_labelled(harness, std::string(kOptionEntry) + std::to_string(i) + " ", true);
    EXPECT_TRUE(id) << "no entry for word " << i;
    return id.value_or(ui::WidgetId{});
  }
};

// Puts a value straight into the image, past the editor's range checks, which is how the tests
// obtain out-of-range words. The word must exist in the image: without word 31 the last one is 30.
std::vector<std::uint8_t> options_with(std::size_t word, std::int32_t value, bool word31 = true) {
  std::vector<std::uint8_t> image = testkit::write_default_option_scheme(word31);
  const auto bits = static_cast<std::uint32_t>(value);
  // Lowest byte first, from the unsigned bits: 50 in word 0 becomes 32 00 00 00 in hexadecimal at
  // bytes 7 to 10.
  for (std::size_t i = 0; i < 4; ++i) image[7 + 4 * word + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return image;
}

// Thirty-one words end at 7 + 4 * 31 = 131 bytes. Migration adds word 31 as 0, which makes 135,
// and counts as a single undo step.
TEST(RawOptionWordEditor, ALegacyCopyShowsThirtyOneWordsUntilItIsMigrated) {
  OptionEditorPage page(testkit::write_default_option_scheme(false));
  EXPECT_EQ(nodes_labelled(page.harness, kOptionEntry), 31U);
  EXPECT_NE(page.harness.find_node(Role::Label, kHazards), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Label, kOptionWordAbsent), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Migrate legacy options to frontend profile"));
  page.harness.frame();
  ASSERT_EQ(page.rig.documents.options->working.size(), 135U);
  EXPECT_EQ(page.word(31), 0);
  EXPECT_EQ(nodes_labelled(page.harness, kOptionEntry), 32U);
  EXPECT_EQ(page.harness.find_node(Role::Label, kOptionWordAbsent), nullptr);
  EXPECT_EQ(page.rig.documents.options->undo.size(), 1U);
}

// One byte more than the full image gives 136, which fits no profile, so no word is offered for
// editing although the document opens. The preset replaces the whole image, extra byte included.
TEST(RawOptionWordEditor, AnImageOfNoProfileShowsEveryWordAbsent) {
  std::vector<std::uint8_t> odd = testkit::write_default_option_scheme();
  odd.push_back(0);
  OptionEditorPage page(odd);
  EXPECT_EQ(nodes_labelled(page.harness, kOptionEntry), 0U);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Frontend defaults preset"));
  EXPECT_EQ(page.rig.documents.options->working, testkit::write_default_option_scheme());
}

TEST(RawOptionWordEditor, AValueOutsideItsRangeIsRefusedWithItsSentence) {
  OptionEditorPage page(testkit::write_default_option_scheme());
  const std::int32_t before = page.word(0);
  // 31 is one past the limit of 30, and no further digit could bring it back into range, so it is
  // refused while the entry still has the focus.
  type_into(page.harness, page.entry(0), "31");
  EXPECT_EQ(page.word(0), before);
  EXPECT_EQ(page.rig.status, "Option word 0: allowed input 0 through 30; previous draft retained.");
  EXPECT_TRUE(page.rig.documents.options->undo.empty());
  // Once the focus has moved on the entry shows the stored value again.
  ui::request_focus(page.harness.context(), ui::widget_id_from_key("elsewhere"));
  page.harness.frames(2);
  EXPECT_EQ(shown_value(page.harness, page.entry(0)), std::to_string(before));

  type_into(page.harness, page.entry(0), "12");
  EXPECT_EQ(page.word(0), 12);
  EXPECT_EQ(page.rig.documents.options->undo.size(), 1U);
}

// A number typed key by key: "1" on the way to "15" (word 1 takes 15 through 90) is neither stored
// nor refused; "15" is stored without a word. A number left half-typed is refused once the focus
// moves on, and a valid number stored later takes that refusal away.
TEST(RawOptionWordEditor, ANumberTypedKeyByKeyIsRefusedOnlyWhenItCannotReachTheRange) {
  OptionEditorPage page(testkit::write_default_option_scheme());
  const std::int32_t before = page.word(1);
  // Were the stored word 15 already, storing the typed 15 could not be told from doing nothing.
  ASSERT_NE(before, 15);
  const ui::WidgetId entry = page.entry(1);
  page.harness.push(ui::InputEvent::accessibility_action(entry, ui::kActionFocus));
  page.harness.frame();
  // Selects and deletes the old number, so that the digits pushed next are the whole text and not
  // an addition to it.
  page.harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
  page.harness.key(ui::Key::Backspace);
  page.harness.frame();
  page.harness.push(ui::InputEvent::text_event("1"));
  page.harness.frames(2);
  EXPECT_EQ(page.word(1), before);
  EXPECT_EQ(page.rig.status, "") << "a number on its way into the range";
  EXPECT_EQ(shown_value(page.harness, entry), "1");
  page.harness.push(ui::InputEvent::text_event("5"));
  page.harness.frames(2);
  EXPECT_EQ(page.word(1), 15);
  EXPECT_EQ(page.rig.status, "");

  // "9" may still become 90; left as it is, it is refused and the stored 15 shows again.
  type_into(page.harness, entry, "9");
  EXPECT_EQ(page.word(1), 15);
  EXPECT_EQ(page.rig.status, "");
  ui::request_focus(page.harness.context(), ui::widget_id_from_key("elsewhere"));
  page.harness.frames(2);
  EXPECT_EQ(page.word(1), 15);
  EXPECT_EQ(page.rig.status, "Option word 1: allowed input 15 through 90; previous draft retained.");
  EXPECT_EQ(shown_value(page.harness, entry), "15");

  // A valid number of the same word ends that refusal.
  type_into(page.harness, entry, "60");
  EXPECT_EQ(page.word(1), 60);
  EXPECT_EQ(page.rig.status, "");
}

TEST(RawOptionWordEditor, AnImportedOutOfRangeValueStaysUntilChanged) {
  // 50 lies above word 0's limit of 30. Neither drawing it nor typing in the entry of word 1 may
  // correct it.
  OptionEditorPage page(options_with(0, 50));
  page.harness.frames(2);
  EXPECT_EQ(shown_value(page.harness, page.entry(0)), "50");
  EXPECT_EQ(page.word(0), 50);
  type_into(page.harness, page.entry(1), "1");
  EXPECT_EQ(page.word(0), 50);
}

TEST(RawOptionWordEditor, ChoiceWordsNameTheirKnownValuesOnly) {
  struct Case {
    std::size_t word;
    std::int32_t value;
    const char* name;
  };
  // Each case opens its own page, because the value enters through the image and not through an
  // entry.
  for (const Case& c : {Case{19, 2, "Player decides"}, Case{19, 0, "No choice"}, Case{8, 0, "Default"}}) {
    SCOPED_TRACE(c.name);
    OptionEditorPage page(options_with(c.word, c.value));
    EXPECT_NE(page.harness.find_node(Role::Label, c.name), nullptr);
  }
  // Value 6 of word 8 must not be given the name "High".
  OptionEditorPage six(options_with(8, 6));
  EXPECT_EQ(six.harness.find_node(Role::Label, "High"), nullptr);
}

// The 12 in word 0 is the marker: migration keeps it, while the preset would write its own value
// there.
TEST(RawOptionWordEditor, BothButtonsInOneFrameRunOnlyTheMigration) {
  OptionEditorPage page(options_with(0, 12, false));
  const auto defaults = page.harness.find_node_id(Role::Button, "Frontend defaults preset");
  const auto migrate = page.harness.find_node_id(Role::Button, "Migrate legacy options to frontend profile");
  ASSERT_TRUE(defaults && migrate);
  // Both clicks are queued before one frame is drawn, the preset first, so the order of the events
  // does not make migration win.
  page.harness.push(ui::InputEvent::accessibility_action(*defaults, ui::kActionClick));
  page.harness.push(ui::InputEvent::accessibility_action(*migrate, ui::kActionClick));
  page.harness.frame();
  ASSERT_EQ(page.rig.documents.options->working.size(), 135U);
  EXPECT_EQ(page.word(0), 12) << "the defaults did not run";
}

TEST(RawOptionWordEditor, WhileAJobRunsEveryControlIsDisabled) {
  OptionEditorPage page(testkit::write_default_option_scheme());
  // A started job fills the slot, and a filled slot is what makes the page not idle. The result it
  // would deliver plays no part here.
  ASSERT_TRUE(data_source::data_inspection_job_start(page.rig.slot, [](const data_source::DataJobContext&) {
    return data_source::DataJobMessage{data_source::Failed{"x"}};
  }));
  page.harness.frame();
  EXPECT_TRUE(page.harness.find_node(Role::Button, "Frontend defaults preset")->disabled);
  EXPECT_TRUE(page.harness.node(page.entry(3))->disabled);
  // Disabled entries are still drawn, so all 32 words remain readable during the job.
  EXPECT_EQ(nodes_labelled(page.harness, kOptionEntry), 32U);
  page.rig.finish_job();
}

// Built like the option page, with the rig before the harness that reads it, but over one fixed
// playable weapon image and with the rig set to the weapons sub-page.
struct WeaponEditorPage {
  PageRig rig{scheme_editor_storage::kWeaponsSubPage};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { raw_weapon_word_editor(rig.desk, ui); },
                                ui::Vec2{1600.0F, 1600.0F}};
  WeaponEditorPage() {
    auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
    EXPECT_TRUE(opened);
    if (opened) rig.documents.weapons = *std::move(opened);
    harness.frame();
  }
  [[nodiscard]] std::int32_t word(std::size_t w) const {
    // Follows the selected row, so the same index reads another weapon's word once a test changes
    // the selection.
    return formats::weapon_word(rig.documents.weapons->working, rig.documents.selected_row, w);
  }
  // Finds slider entries, whose labels carry word and input number. Raw entries share one label
  // and have to be told apart by value.
  [[nodiscard]] ui::WidgetId entry(std::string_view prefix) const {
    const auto id = node_labelled(harness, prefix, true);
    EXPECT_TRUE(id) << "no entry " << prefix;
    return id.value_or(ui::WidgetId{});
  }
};

TEST(RawWeaponWordEditor, TheRowSelectorClampsToTheLastRow) {
  WeaponEditorPage page;
  const auto caption = page.harness.find_node_id(Role::Label, "Weapon row");
  ASSERT_TRUE(caption);
  // The selector is the node the caption labels.
  std::optional<ui::WidgetId> entry;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (!node.labelled_by.empty() && node.labelled_by.front() == *caption) entry = id;
  }
  ASSERT_TRUE(entry);
  // 38 is one past the last row. Unlike a slider word, the selector does not refuse it but stores
  // 37.
  type_into(page.harness, *entry, "38");
  EXPECT_EQ(page.rig.documents.selected_row, 37U);
  page.harness.frame();
  EXPECT_NE(page.harness.find_node(Role::Label, "Dudiv Adered Bomb"), nullptr);
}

// Word 0 is edited as input 5001 and takes 0 through 10. The one undo step at the end belongs to
// the 7, which shows that the refused 11 added none.
TEST(RawWeaponWordEditor, ASliderWordOutsideItsRangeIsRefused) {
  WeaponEditorPage page;
  const std::int32_t before = page.word(0);
  type_into(page.harness, page.entry("WEP word0 input5001;"), "11");
  EXPECT_EQ(page.word(0), before);
  EXPECT_EQ(page.rig.status, "weapon editor input 5001 value 11 is outside 0..=10");
  type_into(page.harness, page.entry("WEP word0 input5001;"), "7");
  EXPECT_EQ(page.word(0), 7);
  EXPECT_EQ(page.rig.documents.weapons->undo.size(), 1U);
}

TEST(RawWeaponWordEditor, WordFourShowsAndTakesHexadecimal) {
  WeaponEditorPage page;
  formats::set_weapon_word(page.rig.documents.weapons->working, 0, 4, 0x2A);
  // Copied over so that the directly written word leaves no difference between the original and
  // the working bytes before the typing starts.
  page.rig.documents.weapons->original = page.rig.documents.weapons->working;
  page.harness.frames(2);
  // Word 4 is the last raw entry, after the two checkbox words.
  std::vector<ui::WidgetId> raw;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (node.label && node.label->starts_with("Explicit raw32-bit edit.")) raw.push_back(id);
  }
  ASSERT_EQ(raw.size(), 3U);
  std::optional<ui::WidgetId> word4;
  // The three raw entries, for words 3, 14 and 4, have the same label, so the padded value
  // 0000002A picks out word 4.
  for (const ui::WidgetId id : raw) {
    if (shown_value(page.harness, id) == "0000002A") word4 = id;
  }
  ASSERT_TRUE(word4) << "word 4 is not shown as 8 upper-case hexadecimal digits";
  // The entry reads its text as hexadecimal too: FF is stored as 255.
  type_into(page.harness, *word4, "FF");
  EXPECT_EQ(page.word(4), 0xFF);
}

TEST(RawWeaponWordEditor, TheRowsFollowTheEditorsWordOrder) {
  WeaponEditorPage page;
  std::vector<std::string> labels;
  // The tree's nodes come in id order; the row labels are put in drawing order by their bounds.
  std::vector<std::pair<double, std::string>> rows;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (node.role != Role::Label || !node.bounds) continue;
    const std::string text = ui_testkit::node_name(node);
    // Four slider captions and the three raw captions serve as samples; other labels are passed
    // over.
    if (text == "Initial stock" || text == "Weapon delay" || text == "Retreat time" ||
        text == "Bounce value" || text == "Unknown checkbox word3 (raw bits)" ||
        text == "Unknown checkbox word14 (raw bits)" || text == kUnclassifiedWord4)
      rows.emplace_back((*node.bounds)[1], text);
  }
  // Pairs sort by their first member, the vertical position, so the captions come out from top to
  // bottom.
  std::ranges::sort(rows);
  for (const auto& [y, text] : rows) labels.push_back(text);
  EXPECT_EQ(labels, (std::vector<std::string>{"Initial stock", "Weapon delay", "Retreat time", "Bounce value",
                                              "Unknown checkbox word3 (raw bits)",
                                              "Unknown checkbox word14 (raw bits)",
                                              std::string(kUnclassifiedWord4)}));
  // The 32 slider entries and the three raw ones make 35 words for a weapon row.
  EXPECT_EQ(nodes_labelled(page.harness, "WEP word"), 32U);
}

}  // namespace
}  // namespace zk::scheme_editor_modern
