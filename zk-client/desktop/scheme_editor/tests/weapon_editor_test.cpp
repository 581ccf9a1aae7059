// The scheme editor's loads for both kinds and the display texts of weapon settings.
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor/scheme_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor {
namespace {

using formats::weapon_word;
using frontend_menu::DialogTemplates;
using frontend_menu::FrontendStringTables;
using frontend_menu::OriginalStringTable;
using testkit::set_weapon_scheme_word;
using testkit::write_playable_weapon_scheme;

TEST(WeaponEditor, WeaponsKindRefusesEachInvalidImageWithItsSentence) {
  const auto good = write_playable_weapon_scheme();
  // Every length the image check tells apart, then a signature that ends in a non-zero byte.
  std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases;
  // The image is read in three steps of 16, 8 and 5320 bytes, 5344 in all. Each short length fails
  // in a different step: 20 bytes leave 4 of the 8 wanted at offset 16, and 5343 leave 5319 of
  // 5320 at offset 24.
  for (const auto& [length, debug] : std::vector<std::pair<std::size_t, std::string>>{
           {15, "Truncated(Truncated { offset: 0, requested: 16, remaining: 15 })"},
           {20, "Truncated(Truncated { offset: 16, requested: 8, remaining: 4 })"},
           {5343, "Truncated(Truncated { offset: 24, requested: 5320, remaining: 5319 })"},
           {5345, "UnsupportedLength { actual: 5345 }"}}) {
    std::vector<std::uint8_t> bytes = good;
    // Cuts the copy for the first three lengths and adds one zero byte for 5345, which passes all
    // three steps and fails on its length.
    bytes.resize(length, 0);
    cases.emplace_back(std::move(bytes), debug);
  }
  cases.emplace_back(good, "WrongSignature");
  // Byte 23 is the last one before the block at offset 24. The change is made in the copy held by
  // the list, so the good image can still be checked at the end.
  cases.back().first[23] = '!';
  for (const auto& [bytes, debug] : cases) {
    EXPECT_EQ(check_weapon_scheme_bytes(SchemeKind::Weapons, bytes).error().message(),
              "invalid weapon scheme: invalid or unsupported opaque scheme: " + debug);
  }
  EXPECT_TRUE(check_weapon_scheme_bytes(SchemeKind::Weapons, good).has_value());
}

TEST(WeaponEditor, OptionsKindUsesTheOptionDocumentCheck) {
  EXPECT_TRUE(
      check_weapon_scheme_bytes(SchemeKind::Options, testkit::write_default_option_scheme()).has_value());
  // The weapon image lacks the option signature too, but the size limit is looked at first: 5344
  // is over 4096.
  EXPECT_EQ(check_weapon_scheme_bytes(SchemeKind::Options, write_playable_weapon_scheme()).error().message(),
            "Option import has 5344 bytes; limit is 4096");
}

TEST(WeaponEditor, EditorLoadsOpenOrReplaceDocuments) {
  SchemeEditorDocuments editor;
  ASSERT_TRUE(load_weapon_scheme_into_editor(editor, SchemeKind::Weapons, write_playable_weapon_scheme())
                  .has_value());
  ASSERT_NE(editor.weapons, nullptr);
  auto changed = write_playable_weapon_scheme();
  // One minus the stored value swaps 0 and 1, so the image differs from the loaded one whichever
  // of the two the row holds.
  set_weapon_scheme_word(changed, 3, 3, 1 - testkit::playable_weapon_rows()[3][3]);
  // Unlike a first load, a replacement keeps the document and records the earlier bytes as an undo
  // step.
  ASSERT_TRUE(replace_weapon_scheme_in_editor(editor, SchemeKind::Weapons, changed).has_value());
  EXPECT_EQ(editor.weapons->undo.size(), 1u);
  // The replacement goes through the same image check as a load, so three bytes fail in the first
  // step of 16.
  EXPECT_EQ(replace_weapon_scheme_in_editor(editor, SchemeKind::Weapons, std::vector<std::uint8_t>(3))
                .error()
                .message(),
            "invalid weapon scheme: invalid or unsupported opaque scheme: Truncated(Truncated { offset: 0, "
            "requested: "
            "16, remaining: 3 })");

  ASSERT_TRUE(
      load_weapon_scheme_into_editor(editor, SchemeKind::Options, testkit::write_default_option_scheme())
          .has_value());
  ASSERT_TRUE(editor.options.has_value());
  auto partial = testkit::write_default_option_scheme();
  // 100 bytes are the signature, 23 words and one byte over. Loading wants a complete option
  // scheme and refuses this; replacing takes it as an incomplete draft, even over a complete one.
  partial.resize(100);
  EXPECT_FALSE(load_weapon_scheme_into_editor(editor, SchemeKind::Options, partial).has_value());
  ASSERT_TRUE(replace_weapon_scheme_in_editor(editor, SchemeKind::Options, partial).has_value());
  EXPECT_EQ(editor.options->working.size(), 100u);
}

// Fills the base table only. The imported table stays unset until a test sets it, and the lookup
// depends on that difference.
FrontendStringTables tables_with(std::initializer_list<std::pair<const std::uint16_t, std::string>> base) {
  FrontendStringTables tables;
  tables.base = OriginalStringTable(base);
  return tables;
}

TEST(WeaponEditor, FrontendTextPrefersTheImportedTableExceptForId3500) {
  FrontendStringTables tables = tables_with({{3500, "base 3500"}, {10, "base 10"}});
  EXPECT_EQ(frontend_text(tables, 10), "base 10");
  tables.imported = OriginalStringTable{{10, "imported 10"}, {3500, "imported 3500"}};
  EXPECT_EQ(frontend_text(tables, 10), "imported 10");
  // Id 3500 is read from the base table even though the imported one has a text for it.
  EXPECT_EQ(frontend_text(tables, 3500), "base 3500");
  EXPECT_EQ(frontend_text(tables, 11), std::nullopt);
  // An empty text of the language is none; an empty base text is used as it stands.
  tables.imported->emplace(12, "");
  // The base text for id 12 is there to show that it isn't used as a fallback: the empty imported
  // text hides it, and the lookup gives none.
  tables.base.emplace(12, "base 12");
  EXPECT_EQ(frontend_text(tables, 12), std::nullopt);
  // Without an imported table the base decides alone, and its empty text comes back as a present
  // but empty string, not as none.
  tables.imported.reset();
  tables.base[10] = "";
  EXPECT_EQ(frontend_text(tables, 10), "");
}

TEST(WeaponEditor, SliderValueTexts) {
  const FrontendStringTables tables = tables_with({{4950, "Infinite"},
                                                   {99, "None"},
                                                   {4951, "Forever"},
                                                   {190, "points"},
                                                   {194, "point"},
                                                   {188, "seconds"},
                                                   {192, "second"}});
  // Special values belong to the control: 10 reads as text 4950 on control 5001 but as text 4951
  // on 5011, where 0 has a text as well. Other values stay numbers.
  EXPECT_EQ(weapon_readout_text(5001, 10, tables), "Infinite");
  EXPECT_EQ(weapon_readout_text(5001, 9, tables), "9");
  EXPECT_EQ(weapon_readout_text(5011, 0, tables), "None");
  EXPECT_EQ(weapon_readout_text(5011, 10, tables), "Forever");
  EXPECT_EQ(weapon_readout_text(5041, 1, tables), "1 point");
  EXPECT_EQ(weapon_readout_text(5041, 40, tables), "40 points");
  EXPECT_EQ(weapon_readout_text(5056, 50, tables), "0.050 seconds");
  EXPECT_EQ(weapon_readout_text(5156, 1000, tables), "1.000 second");
  EXPECT_EQ(weapon_readout_text(5151, 2500, tables), "2.500 seconds");
  // A special value whose text is missing falls back to its number, so the readout isn't left
  // blank.
  EXPECT_EQ(weapon_readout_text(5011, 0, FrontendStringTables{}), "0");
}

TEST(WeaponEditor, FieldRowsChoosePresentation) {
  auto image = write_playable_weapon_scheme();
  // Word 3 holds a value that a checkbox can show and word 14 one that it can't, so the two
  // switches of the same row come out differently below.
  set_weapon_scheme_word(image, 2, 3, 1);
  set_weapon_scheme_word(image, 2, 14, 2);
  auto document = std::move(*formats::open_weapon_scheme_document(image));
  const FrontendStringTables tables = tables_with({{5040, "Damage"}});
  // Words 4 and 40 have no field and drop out, so six words give four rows, in the order asked
  // for: 8, 3, 14, 0.
  const std::vector<std::size_t> words = {8, 4, 3, 14, 40, 0};

  // A null pointer means that no dialogs are loaded. The checkbox is then offered on the strength
  // of its value alone.
  const auto unloaded = weapon_field_rows(*document, 2, words, tables, nullptr);
  ASSERT_EQ(unloaded.size(), 4u);
  EXPECT_EQ(unloaded[0].label, "Damage");
  EXPECT_EQ(unloaded[0].input, 5041);
  EXPECT_EQ(unloaded[0].presentation, WeaponFieldRow::Presentation::Slider);
  // The tables here hold no unit texts, so the slider's value is the bare number.
  EXPECT_EQ(unloaded[0].value_text, std::to_string(weapon_word(image, 2, 8)));
  EXPECT_EQ(unloaded[1].presentation, WeaponFieldRow::Presentation::Checkbox);
  EXPECT_EQ(unloaded[2].presentation, WeaponFieldRow::Presentation::Raw);
  // A switch value other than 0 or 1 is shown raw, as eight hexadecimal digits.
  EXPECT_EQ(unloaded[2].value_text, "0x00000002");
  EXPECT_EQ(unloaded[3].label, "Initial stock");
  // The two switches have no built-in label: without their control's text each names its word.
  EXPECT_EQ(unloaded[1].label, "Unidentified control (word 3)");
  EXPECT_EQ(unloaded[2].label, "Unidentified control (word 14)");
  EXPECT_EQ(
      weapon_field_rows(*document, 2, words, tables_with({{5015, "Fires in one go"}}), nullptr)[1].label,
      "Fires in one go");

  // Loaded dialogs without the row's template are stricter than none at all: word 3 holds a valid
  // 1 and still turns raw.
  DialogTemplates dialogs;
  EXPECT_EQ(weapon_field_rows(*document, 2, words, tables, &dialogs)[1].presentation,
            WeaponFieldRow::Presentation::Raw);
  // Row 2 has the template 4900 + 2. Control 5016 is the checkbox of word 3, one above its caption
  // id 5015, and its presence brings the checkbox back.
  dialogs[4902].controls = {{5016, 2}};
  EXPECT_EQ(weapon_field_rows(*document, 2, words, tables, &dialogs)[1].presentation,
            WeaponFieldRow::Presentation::Checkbox);
}

TEST(WeaponEditor, DialogControlsOfARow) {
  DialogTemplates dialogs;
  // Without a template for the row all fields are listed: words 0 through 34 less word 4, which
  // has none, make 34.
  EXPECT_EQ(weapon_dialog_controls(dialogs, 4).size(), 34u);
  // The template names caption ids in descending order plus one unknown id. The result has the
  // input ids in word order, 5001 for word 0 and 5041 for word 8, and leaves 9999 out.
  dialogs[4904].controls = {{5040, 1}, {5000, 1}, {9999, 1}};
  const auto controls = weapon_dialog_controls(dialogs, 4);
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].input, 5001);
  EXPECT_EQ(controls[1].input, 5041);
}

}  // namespace
}  // namespace zk::scheme_editor

namespace zk::scheme_editor {
namespace {

TEST(WeaponEditorWordOrder, SlidersInWordOrderThenTheCheckboxesThenWordFour) {
  // The parts add up to 3 + 9 + 20 + 3 = 35, so words 0 through 34 appear once each. The gaps at
  // 3, 4 and 14 are filled by the last three entries, with word 4, which has no field, at the very
  // end.
  std::vector<std::uint8_t> expected{0, 1, 2};
  for (std::uint8_t word = 5; word <= 13; ++word) expected.push_back(word);
  for (std::uint8_t word = 15; word <= 34; ++word) expected.push_back(word);
  expected.insert(expected.end(), {3, 14, 4});
  const auto order = weapon_editor_word_order();
  EXPECT_EQ(std::vector<std::uint8_t>(order.begin(), order.end()), expected);
}

}  // namespace
}  // namespace zk::scheme_editor
