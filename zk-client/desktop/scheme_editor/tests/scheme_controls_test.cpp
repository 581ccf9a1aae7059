// The scheme control catalogue: option views over whole and partial images, choice and readout texts,
// weapon fields from templates and built-in lists, and the weapon readouts with their units.
#include "zk/scheme_editor/scheme_controls.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor {
namespace {

using frontend_menu::FrontendStringTables;

// Words 0 through 31 in order. The views come back in the order asked for, so with this list view
// i belongs to word i and a test may index by word.
std::vector<std::uint64_t> all_words() {
  std::vector<std::uint64_t> words(32);
  std::iota(words.begin(), words.end(), 0);
  return words;
}

// The default image with one word replaced, in range or not. Without word 31 the span stops after
// 31 words, so a value given for word 31 itself would be dropped.
std::vector<std::uint8_t> options_with(std::size_t word, std::int32_t value, bool with_word31 = true) {
  auto words = testkit::default_option_words();
  words[word] = value;
  return testkit::write_option_scheme(std::span(words).first(with_word31 ? 32 : 31));
}

// Plural and singular have separate ids: 188 and 192, 190 and 194, 189 and 193. Id 158 is left
// out, so a test that needs the text for -1 adds it itself.
FrontendStringTables unit_tables() {
  FrontendStringTables tables;
  tables.base = {{188, "seconds"}, {192, "second"}, {190, "points"}, {194, "point"}, {193, "minute"},
                 {189, "minutes"}};
  return tables;
}

TEST(OptionControlTable, KindsFollowTheRanges) {
  const auto table = option_control_table();
  ASSERT_EQ(table.size(), 32u);
  EXPECT_EQ(table[8].type, OptionControlType::Choice);
  EXPECT_EQ(table[19].type, OptionControlType::Choice);
  EXPECT_EQ(table[6].type, OptionControlType::Toggle);
  EXPECT_EQ(table[31].type, OptionControlType::Toggle);
  EXPECT_EQ(table[5].type, OptionControlType::Slider);
  EXPECT_EQ(table[5].control, 2210);
  EXPECT_EQ(table[5].caption, 2050);
  EXPECT_EQ(table[0].default_caption, "Round time");
  EXPECT_EQ(table[28].minimum, 1);
  EXPECT_EQ(table[28].maximum, 200);
}

TEST(OptionControlViews, WholeShortAndBrokenImages) {
  const FrontendStringTables tables;
  const auto full = option_control_views(testkit::write_default_option_scheme(), tables, all_words());
  ASSERT_EQ(full.size(), 32u);
  for (const OptionControlView& view : full)
    EXPECT_FALSE(std::holds_alternative<OptionUnavailable>(view.kind)) << view.word;
  // Without word 31 the image has 7 + 4 * 31 = 131 bytes instead of 135. That is still a known
  // length, so word 31 alone is unavailable.
  const auto short_views = option_control_views(testkit::write_default_option_scheme(false), tables, all_words());
  EXPECT_TRUE(std::holds_alternative<OptionUnavailable>(short_views[31].kind));
  EXPECT_FALSE(std::holds_alternative<OptionUnavailable>(short_views[30].kind));
  std::vector<std::uint8_t> odd = testkit::write_default_option_scheme();
  // 133 bytes lies between the two known lengths, 131 and 135. Every view must then be
  // unavailable, even for words whose four bytes are all present.
  odd.resize(133);
  std::vector<std::uint8_t> unsigned_image = testkit::write_default_option_scheme();
  unsigned_image[0] = 'X';
  for (const auto& image : {odd, unsigned_image}) {
    for (const OptionControlView& view : option_control_views(image, tables, all_words())) {
      EXPECT_TRUE(std::holds_alternative<OptionUnavailable>(view.kind)) << view.word;
      // The kind has to be looked at before the value: an unavailable word also reads 0, which is
      // a valid value for some words.
      EXPECT_EQ(view.value, 0);
      EXPECT_TRUE(view.value_text.empty());
    }
  }
}

TEST(OptionControlViews, ChoicesTogglesAndSliders) {
  const FrontendStringTables tables;
  const std::vector<std::uint64_t> friction{8};
  // Word 8 has the choices 0 through 5. The stored 9 is kept and marked in the text, but it isn't
  // added to the options, so there are still six.
  const auto custom = option_control_views(options_with(8, 9), tables, friction);
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0].value_text, "9 (custom)");
  const auto& choice = std::get<OptionChoice>(custom[0].kind);
  ASSERT_EQ(choice.options.size(), 6u);
  EXPECT_EQ(choice.options.front(), (std::pair<std::int32_t, std::string>{0, "Default"}));
  EXPECT_EQ(choice.options.back(), (std::pair<std::int32_t, std::string>{5, "High"}));

  const std::vector<std::uint64_t> duds{6};
  // A toggle can show 0 or 1. Any other stored number becomes a raw toggle with the number as its
  // text, so the page doesn't pass it off as on or off.
  for (std::int32_t value : {2, -1}) {
    const auto raw = option_control_views(options_with(6, value), tables, duds);
    EXPECT_TRUE(std::holds_alternative<OptionRawToggle>(raw[0].kind));
    EXPECT_EQ(raw[0].value_text, std::to_string(value));
  }
  const auto toggle = option_control_views(options_with(6, 1), tables, duds);
  EXPECT_TRUE(std::holds_alternative<OptionToggle>(toggle[0].kind));
  EXPECT_TRUE(toggle[0].value_text.empty());

  const std::vector<std::uint64_t> turn{1};
  // 5 lies below the word's range of 15 through 90. The view reports it unclamped and leaves the
  // slider's limits alone; the text is the bare number although unit texts are at hand.
  const auto low = option_control_views(options_with(1, 5), unit_tables(), turn);
  EXPECT_EQ(low[0].value_text, "5");
  EXPECT_EQ(std::get<OptionSlider>(low[0].kind), (OptionSlider{15, 90}));

  // Word 40 doesn't exist and gets no view at all. The result can thus be shorter than the
  // request, and a view must be matched by its word, not by its position.
  const std::vector<std::uint64_t> listed{40, 2};
  const auto skipped = option_control_views(testkit::write_default_option_scheme(), tables, listed);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].word, 2u);
}

TEST(OptionControlViews, CaptionsFallBack) {
  const FrontendStringTables tables;
  // Asked for in descending order to show that the request's order is kept. With empty string
  // tables the captions come from the built-in ones.
  const std::vector<std::uint64_t> words{31, 0};
  const auto views = option_control_views(testkit::write_default_option_scheme(), tables, words);
  EXPECT_EQ(views[0].caption, "Oil drums");
  EXPECT_EQ(views[1].caption, "Round time");
}

TEST(OptionReadouts, UnitsPercentAndMineDelay) {
  const FrontendStringTables none;
  EXPECT_EQ(option_readout_text(2210, -1, none), "-1");
  EXPECT_EQ(option_readout_text(2210, 1, unit_tables()), "1 second");
  EXPECT_EQ(option_readout_text(2202, 45, unit_tables()), "45 seconds");
  EXPECT_EQ(option_readout_text(2200, 1, unit_tables()), "1 minute");
  // The percent sign needs no string table, unlike the second and minute texts above.
  EXPECT_EQ(option_readout_text(2212, 40, none), "40 %");
  EXPECT_EQ(option_readout_text(2208, 4, unit_tables()), "4");
  EXPECT_EQ(option_readout_text(2216, 5, none), "5");
  FrontendStringTables with_off = unit_tables();
  // With a text under id 158, the -1 of control 2210 reads as that text instead of the number.
  with_off.base[158] = "Random";
  EXPECT_EQ(option_readout_text(2210, -1, with_off), "Random");
  EXPECT_EQ(option_choice_text(19, 2), "Player decides");
  EXPECT_EQ(option_choice_text(8, -1), "-1 (custom)");
  EXPECT_EQ(option_choice_text(8, 7), "7 (custom)");
}

TEST(WeaponFields, TableAndRowLists) {
  // Word 4 has no field although it lies inside the range of words; 35 is one past the last word,
  // 34.
  EXPECT_FALSE(weapon_field(4).has_value());
  EXPECT_FALSE(weapon_field(35).has_value());
  const auto bullets = weapon_field(6);
  ASSERT_TRUE(bullets.has_value());
  // The caption id follows from the word: 5000 + 5 * 6 = 5030 here, and 5000 + 5 * 14 = 5070 for
  // the checkbox below, which has no readout.
  EXPECT_EQ(*bullets, (WeaponField{6, true, 1, 50, 5030, 5031, 5032, "Bullet count"}));
  const auto check = weapon_field(14);
  ASSERT_TRUE(check.has_value());
  EXPECT_FALSE(check->slider);
  EXPECT_EQ(check->caption, 5070);
  EXPECT_EQ(check->readout, std::nullopt);
  EXPECT_EQ(check->default_caption, "Unidentified control");

  // With no template the row falls back to its built-in list of words.
  EXPECT_EQ(weapon_row_fields(8, nullptr), (std::vector<std::uint8_t>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34}));
  frontend_menu::DialogTemplate two;
  // With a template, the caption ids that have a rectangle choose the words: 5000 gives word 0,
  // and 5015 gives (5015 - 5000) / 5 = 3.
  two.control_rects[5000] = {};
  two.control_rects[5015] = {};
  EXPECT_EQ(weapon_row_fields(8, &two), (std::vector<std::uint8_t>{0, 3}));
  // An empty template is not the same as none: it yields no fields, while the null pointer above
  // yields the built-in list.
  const frontend_menu::DialogTemplate empty;
  EXPECT_TRUE(weapon_row_fields(8, &empty).empty());
}

TEST(WeaponReadouts, SecondsAndImportedUnits) {
  const FrontendStringTables tables = unit_tables();
  // The value counts thousandths of a second, so 50 reads 0.050. Exactly 1000 takes the singular;
  // 1050 is plural again.
  EXPECT_EQ(weapon_readout_text(5056, 50, tables), "0.050 seconds");
  EXPECT_EQ(weapon_readout_text(5056, 1000, tables), "1.000 second");
  EXPECT_EQ(weapon_readout_text(5151, 1050, tables), "1.050 seconds");
  // Percent and degrees come from the imported unit texts alone, so without them the number stands
  // bare. Control 5026 has no unit even when they are given.
  EXPECT_EQ(weapon_readout_text(5036, 30, tables), "30");
  const ImportedUnitTexts units{"%", "degrees"};
  EXPECT_EQ(weapon_readout_text(5036, 30, tables, units), "30 %");
  EXPECT_EQ(weapon_readout_text(5086, 45, tables, units), "45 degrees");
  EXPECT_EQ(weapon_readout_text(5026, 3, tables, units), "3");
}

}  // namespace
}  // namespace zk::scheme_editor
