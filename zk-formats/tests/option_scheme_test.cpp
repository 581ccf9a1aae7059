// Option schemes: checks, ranges, the default scheme, projection and setup rule effects.
#include "zk/formats/option_scheme.h"
#include "zk/formats/option_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::formats {
namespace {

using testkit::default_option_words;
using testkit::write_option_scheme;

// Writes the default words with one of them replaced. With `with_word31` false only words 0 to 30
// are written, so a value given for index 31 never reaches the file.
std::vector<std::uint8_t> scheme_with(std::size_t index, std::int32_t value, bool with_word31 = true) {
  auto words = default_option_words();
  words[index] = value;
  return write_option_scheme(std::span(words).first(with_word31 ? 32 : 31));
}

TEST(OptionScheme, DefaultSchemeMatchesTheWrittenDefaults) {
  const OptionScheme scheme = default_option_scheme();
  EXPECT_EQ(std::vector<std::uint8_t>(scheme.bytes().begin(), scheme.bytes().end()),
            testkit::write_default_option_scheme(true));
  // Seven signature bytes plus 32 words of four bytes: 7 + 128 = 135. Without word 31 the length
  // is 131.
  ASSERT_EQ(scheme.bytes().size(), 135u);
  EXPECT_TRUE(check_option_scheme_ranges(scheme.bytes()).has_value());
  EXPECT_EQ(option_word(scheme.bytes(), 5), -1);
  EXPECT_EQ(option_word_label(20), "Disable extended editing in Chat box");
}

TEST(OptionScheme, ShortFileAtItsRangeLimitsPasses) {
  for (const bool use_maximum : {false, true}) {
    std::vector<std::int32_t> words;
    // Words are appended in table order, so this relies on the table listing words 0 to 30 in
    // ascending order without gaps. The size check after writing catches a missing or doubled row:
    // 7 + 31 * 4 = 131.
    for (const auto& row : option_word_range_table())
      if (row.word < 31) words.push_back(use_maximum ? row.maximum : row.minimum);
    const auto bytes = write_option_scheme(words);
    ASSERT_EQ(bytes.size(), 131u);
    auto view = check_option_scheme_ranges(bytes);
    ASSERT_TRUE(view.has_value()) << view.error().message();
    EXPECT_FALSE(view->has_word31());
    // A short file has no bytes for word 31, and the lookup answers 0 for it instead of reporting
    // it absent.
    EXPECT_EQ(option_word(bytes, 31), 0);
    const OptionRuleFields fields = project_option_scheme(*view, 77);
    EXPECT_EQ(fields.initial_hazards, 0);
    EXPECT_FALSE(fields.has_word31);
  }
}

TEST(OptionScheme, WordOutOfRangeNamesWordControlAndRange) {
  // 14 is one below the minimum of word 1, so the test also fixes that the lower limit itself, 15,
  // is the first accepted value.
  const auto bytes = scheme_with(1, 14);
  auto checked = check_option_scheme_ranges(bytes);
  ASSERT_FALSE(checked.has_value());
  const OptionSchemeError& error = checked.error();
  EXPECT_EQ(error.kind, OptionSchemeError::Kind::WordOutOfRange);
  EXPECT_EQ(error.word, 1u);
  EXPECT_EQ(error.value, 14);
  EXPECT_EQ(error.minimum, 15);
  EXPECT_EQ(error.maximum, 90);
  EXPECT_EQ(error.control, 0x89a);
  EXPECT_EQ(error.message(), "Option word 1 (control 0x89a) is 14; supported frontend range is 15..=90");
}

TEST(OptionScheme, LowestOffendingWordIsReported) {
  auto words = default_option_words();
  // The higher word is spoiled first, so the order of assignment can't explain why word 3 is the
  // one reported.
  words[7] = 101;
  words[3] = 6;
  auto checked = check_option_scheme_ranges(write_option_scheme(words));
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message(),
            "Option word 3 (control 0x89e) is 6; supported frontend range is 0..=5");
}

TEST(OptionScheme, MineDelayAllBitsSetIsInRange) {
  // Words are compared as signed values: all bits set reads as -1, which is the minimum of word 5,
  // not a huge number above its maximum.
  EXPECT_TRUE(check_option_scheme_ranges(scheme_with(5, -1)).has_value());
  auto four = check_option_scheme_ranges(scheme_with(5, 4));
  ASSERT_FALSE(four.has_value());
  EXPECT_EQ(four.error().message(), "Option word 5 (control 0x8a2) is 4; supported frontend range is -1..=3");
}

TEST(OptionScheme, WordThirtyOneIsSkippedOnlyInShortFiles) {
  // The writer drops the 7 together with word 31, so the short file is valid. The full file
  // carries the same value and is refused.
  EXPECT_TRUE(check_option_scheme_ranges(scheme_with(31, 7, false)).has_value());
  auto full = check_option_scheme_ranges(scheme_with(31, 7, true));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message(), "Option word 31 (control 0x801) is 7; supported frontend range is 0..=1");
}

// Every refusal of the import with its own error and sentence.
TEST(OptionScheme, InvalidImportsEachHaveTheirError) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  std::vector<std::uint8_t> wrong_magic = testkit::write_default_option_scheme();
  // Changes only the case of the last signature letter, which shows that the comparison is
  // case-sensitive.
  wrong_magic[6] = 'e';
  std::vector<std::uint8_t> large(4097, 0);
  // The large import has a correct signature, so its size is the only reason to refuse it.
  std::copy_n(std::string_view("OPTFILE").begin(), 7, large.begin());
  std::vector<std::uint8_t> two_hundred = testkit::write_default_option_scheme();
  two_hundred.resize(200, 0);
  std::vector<std::uint8_t> one_short = testkit::write_default_option_scheme();
  one_short.resize(134);
  // The signature has to be complete before it is compared, so zero or six bytes count as
  // truncated, not as a wrong signature. Seven correct bytes pass that step and fail on the length
  // instead.
  const std::vector<Case> cases = {
      {{},
       "invalid or unsupported opaque scheme: Truncated(Truncated { offset: 0, requested: 7, remaining: 0 "
       "})"},
      {{'O', 'P', 'T', 'F', 'I', 'L'},
       "invalid or unsupported opaque scheme: Truncated(Truncated { offset: 0, requested: 7, remaining: 6 "
       "})"},
      {wrong_magic, "invalid or unsupported opaque scheme: WrongSignature"},
      {large, "Option import has 4097 bytes; limit is 4096"},
      {{'O', 'P', 'T', 'F', 'I', 'L', 'E'},
       "invalid or unsupported opaque scheme: UnsupportedLength { actual: 7 }"},
  };
  for (const Case& c : cases) {
    auto read = read_option_scheme(c.bytes);
    ASSERT_FALSE(read.has_value()) << c.message;
    EXPECT_EQ(read.error().message(), c.message);
  }
  // Long enough for every accessor: imported as it is, refused by the check.
  for (const auto& [bytes, message] :
       {std::pair{two_hundred, "invalid or unsupported opaque scheme: UnsupportedLength { actual: 200 }"},
        std::pair{one_short, "invalid or unsupported opaque scheme: UnsupportedLength { actual: 134 }"}}) {
    // Import and check are separate steps with different length rules: 200 and 134 bytes lie
    // between the 131-byte minimum and the 4096-byte limit, so they are imported, but the check
    // accepts 131 or 135 only.
    auto read = read_option_scheme(bytes);
    ASSERT_TRUE(read.has_value()) << message;
    auto checked = check_option_scheme_ranges(read->bytes());
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message(), message);
  }
  auto too_large = read_option_scheme(large);
  EXPECT_EQ(too_large.error().kind, OptionSchemeError::Kind::ImportTooLarge);
  EXPECT_EQ(too_large.error().count, 4097u);
  EXPECT_EQ(too_large.error().limit, 4096u);
}

// A mission's option member reaches the reader without a length check of its own; a short file
// must come back as an error value, never as a scheme whose accessors would end the program.
TEST(OptionScheme, ShortMissionOptionFileIsRefusedAtImport) {
  // All four lengths keep the signature intact. 7 has no word, 11 has one (7 + 4), 39 has eight (7
  // + 32), and 130 lacks the last byte of word 30.
  for (const std::size_t length : {7u, 11u, 39u, 130u}) {
    std::vector<std::uint8_t> bytes = testkit::write_default_option_scheme();
    bytes.resize(length);
    auto read = read_option_scheme(bytes);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, OptionSchemeError::Kind::Bytes);
    EXPECT_EQ(read.error().bytes, SchemeBytesError::unsupported_length(length));
  }
  // 131 bytes, one more than the longest refused length above, is the shortest scheme that is
  // accepted and can be read through a view.
  auto accepted = read_option_scheme(testkit::write_default_option_scheme(false));
  ASSERT_TRUE(accepted.has_value());
  const auto view = accepted->view();
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(option_fall_damage(*view), 20);
  EXPECT_EQ(option_round_time_seconds(*view), 600);
}

TEST(OptionScheme, ImportedSchemeOfAnotherLengthHasNoView) {
  // The import keeps these lengths, up to its inclusive limit of 4096, so holding an
  // `OptionScheme` doesn't guarantee a view. Callers must test the result of `view()` before using
  // an accessor.
  for (const std::size_t length : {std::size_t{132}, std::size_t{134}, std::size_t{136}, std::size_t{4096}}) {
    std::vector<std::uint8_t> bytes = testkit::write_default_option_scheme();
    bytes.resize(length);
    const auto imported = read_option_scheme(bytes);
    ASSERT_TRUE(imported.has_value()) << length;
    const auto view = imported->view();
    ASSERT_FALSE(view.has_value()) << length;
    EXPECT_EQ(view.error(), SchemeBytesError::unsupported_length(length));
  }
}

TEST(OptionScheme, ImportKeepsOutOfRangeWordsForTheRangeCheck) {
  // 14 is below the range of word 1, but the import compares no ranges and stores the bytes
  // unchanged; refusing the value is left to `check_option_scheme_ranges`.
  const auto bytes = scheme_with(1, 14);
  auto read = read_option_scheme(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(read->bytes().begin(), read->bytes().end()), bytes);
  EXPECT_FALSE(check_option_scheme_ranges(read->bytes()).has_value());
}

TEST(OptionScheme, FixedSchemeZeroFillsWordThirtyOne) {
  auto fixed = fixed_option_scheme(testkit::write_default_option_scheme(false));
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(option_word(*fixed, 31), 0);
  EXPECT_EQ(option_word(*fixed, 28), 100);
  // 140 bytes would also be an unsupported length. The signature is checked first, so that is the
  // error returned.
  EXPECT_EQ(fixed_option_scheme(std::vector<std::uint8_t>(140, 'O')).error(),
            SchemeBytesError::wrong_signature());
}

TEST(OptionScheme, WordLookupOnPartialImages) {
  const auto short_file = testkit::write_default_option_scheme(false);
  EXPECT_EQ(option_word(short_file, 30), 0);
  // Word 31 is the only one with a substitute value. An index past it has no value in any image.
  EXPECT_EQ(option_word(short_file, 32), std::nullopt);
  // Despite its name the vector holds eleven bytes: the seven-byte signature and word 0.
  const std::vector<std::uint8_t> seven(short_file.begin(), short_file.begin() + 11);
  EXPECT_EQ(option_word(seven, 0), 10);
  EXPECT_EQ(option_word(seven, 1), std::nullopt);
  // The zero for word 31 applies to a complete short file, not to an image cut off earlier.
  EXPECT_EQ(option_word(seven, 31), std::nullopt);
  // The flag tells whether the word was found. The fallback 42 is used only when it wasn't, so a
  // caller can tell a stored 42 from the substitute.
  EXPECT_EQ(option_word_or(seven, 1, 42), (std::pair<bool, std::int32_t>{false, 42}));
  EXPECT_EQ(option_word_or(seven, 0, 42), (std::pair<bool, std::int32_t>{true, 10}));
}

// A held word is one whose four bytes the image has: a short image has no word 31 (no zero for
// it); a write goes only into a word the image holds.
TEST(OptionScheme, HeldWordsAreReadAndWrittenOnlyWhereTheImageHasThem) {
  std::vector<std::uint8_t> short_file = testkit::write_default_option_scheme(false);
  std::vector<std::uint8_t> full_file = testkit::write_default_option_scheme(true);
  EXPECT_EQ(option_word_held(short_file, 30), option_word(short_file, 30));
  // This is where the two lookups differ: `option_word` would answer 0 here, while the held
  // variant reports that there are no bytes for the word.
  EXPECT_EQ(option_word_held(short_file, 31), std::nullopt);
  EXPECT_EQ(option_word_held(full_file, 31), option_word(full_file, 31));
  EXPECT_EQ(option_word_held(full_file, 32), std::nullopt);
  const std::vector<std::uint8_t> seven(short_file.begin(), short_file.begin() + 11);
  EXPECT_EQ(option_word_held(seven, 0), 10);
  EXPECT_EQ(option_word_held(seven, 1), std::nullopt);

  // Writing does no range check; -7 is stored and read back as a signed value.
  ASSERT_TRUE(put_option_word(short_file, 28, -7));
  EXPECT_EQ(option_word(short_file, 28), -7);
  // The copy shows that a refused write leaves every byte as it was and doesn't extend the image
  // to make room for the word.
  const std::vector<std::uint8_t> before = short_file;
  EXPECT_FALSE(put_option_word(short_file, 31, 1));
  EXPECT_FALSE(put_option_word(short_file, 32, 1));
  EXPECT_EQ(short_file, before) << "nothing written";
  ASSERT_TRUE(put_option_word(full_file, 31, 1));
  EXPECT_EQ(option_word_held(full_file, 31), 1);
}

TEST(OptionScheme, FrictionSelectionMapsOrKeepsTheCallersValue) {
  // Selections 1 to 5 map to 101 - 2 * d, so 3 gives 95. Selection 0 has no value of its own and
  // returns the caller's current friction, 33 here.
  const std::array<std::uint8_t, 6> expected = {33, 99, 97, 95, 93, 91};
  for (std::int32_t d = 0; d <= 5; ++d) {
    const auto bytes = scheme_with(8, d);
    auto view = check_option_scheme_bytes(bytes);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(option_friction(*view, 33), expected[static_cast<std::size_t>(d)]);
    EXPECT_EQ(project_option_scheme(*view, 33).friction, expected[static_cast<std::size_t>(d)]);
    EXPECT_EQ(option_friction_raw(*view), d);
  }
}

TEST(OptionScheme, ProjectionOfTheDefaults) {
  const OptionScheme scheme = default_option_scheme();
  const auto view = scheme.view();
  ASSERT_TRUE(view.has_value());
  // The argument 50 is the caller's friction, and it comes back in `friction` because the default
  // selection is 0. The wind strength of 50 is a separate value read from the scheme.
  const OptionRuleFields f = project_option_scheme(*view, 50);
  EXPECT_TRUE(f.has_word31);
  EXPECT_EQ(f.wind_strength, 50);
  EXPECT_EQ(f.friction, 50);
  EXPECT_TRUE(f.extended_chat_editing);
  EXPECT_EQ(f.tumbet_selection, 2);
  EXPECT_EQ(f.fall_damage, 20);
  EXPECT_EQ(f.additional_shots, 3);
  EXPECT_EQ(f.replay_threshold_long, 250);
  EXPECT_EQ(f.replay_threshold_short, 3);
  EXPECT_EQ(f.round_time_seconds, 600);
  EXPECT_EQ(f.turn_time, 60);
  // The stored word is -1; the projected field keeps its low eight bits, which read as 255.
  EXPECT_EQ(f.mine_delay, 255);
  EXPECT_EQ(f.mine_count, 8);
  EXPECT_EQ(f.crate_setting, 15);
  EXPECT_EQ(f.booby_trap_chance, 20);
  EXPECT_EQ(f.first_aid_setting_24, 25);
  EXPECT_EQ(f.water_rise, 16);
  EXPECT_EQ(f.between_turn_pause, 10);
  EXPECT_EQ(f.girder_limit, 4000);

  // Word 20 is a "disable" switch, so setting it to 1 turns `extended_chat_editing` off: the field
  // has the opposite sense of the stored word.
  auto words = default_option_words();
  words[18] = 1;
  words[20] = 1;
  words[31] = 1;
  const auto changed = write_option_scheme(words);
  const OptionRuleFields g = project_option_scheme(*check_option_scheme_bytes(changed), 50);
  EXPECT_EQ(g.girder_limit, 400);
  EXPECT_FALSE(g.extended_chat_editing);
  EXPECT_EQ(g.initial_hazards, 1);
}

TEST(OptionScheme, WideValuesKeepTheirLowBits) {
  // 0x1234 is far outside the range of word 7. `check_option_scheme_bytes` looks at signature and
  // length only, so the view is still available. The projection narrows the value to 0x34 (52),
  // while the direct accessor returns it whole.
  const auto bytes = scheme_with(7, 0x1234);
  const auto view = check_option_scheme_bytes(bytes);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(project_option_scheme(*view, 0).wind_strength, 0x34);
  EXPECT_EQ(option_wind_strength(*view), 0x1234);
}

TEST(OptionScheme, SetupRuleEffectsWithAndWithoutStockpiling) {
  std::array<WeaponInventory, kSetupTeams> carried{};
  // The base stock is 3 of everything, except slot 45, which is unlimited (255), and slot 3, which
  // is set to 100 below.
  WeaponInventory base{};
  base.fill(3);
  base[45] = 255;
  carried[0][1] = 255;
  carried[0][2] = 2;
  carried[1][3] = 200;
  base[3] = 100;

  auto words = default_option_words();
  words[28] = 150;
  const auto plain = write_option_scheme(words);
  const SetupRuleEffects kept = apply_setup_rule_effects(*check_option_scheme_bytes(plain), carried, base);
  for (const std::uint16_t health : kept.health) EXPECT_EQ(health, 150);
  // With word 22 left at its default, the carried stock is ignored: even the unlimited slot that
  // team 0 carries is replaced by the base value.
  EXPECT_EQ(kept.inventory[0], base);
  EXPECT_EQ(kept.inventory[5], base);

  // Word 22 turns on stockpiling, which adds carried and base counts slot by slot. If either side
  // is 255 the result stays 255, as in slots 1 and 45; otherwise 2 + 3 gives 5.
  words[22] = 1;
  const auto stockpiled = write_option_scheme(words);
  const SetupRuleEffects summed =
      apply_setup_rule_effects(*check_option_scheme_bytes(stockpiled), carried, base);
  EXPECT_EQ(summed.inventory[0][1], 255);
  EXPECT_EQ(summed.inventory[0][2], 5);
  EXPECT_EQ(summed.inventory[0][45], 255);
  EXPECT_EQ(summed.inventory[2][0], 3);
  // Two finite counts never add up to "unlimited".
  EXPECT_EQ(summed.inventory[1][3], 254);
}

TEST(OptionScheme, ErrorTextOfSchemeBytes) {
  // The helper changes only the error type, wrapping it so that it has the full sentence as its
  // message. A result that holds a value passes through unchanged, as the 5 below shows.
  std::expected<int, SchemeBytesError> failed = std::unexpected(SchemeBytesError::unsupported_length(140));
  EXPECT_EQ(scheme_bytes_error_text(failed).error().message(),
            "invalid or unsupported opaque scheme: UnsupportedLength { actual: 140 }");
  std::expected<int, SchemeBytesError> passed = 5;
  EXPECT_EQ(*scheme_bytes_error_text(passed), 5);
}

}  // namespace
}  // namespace zk::formats
