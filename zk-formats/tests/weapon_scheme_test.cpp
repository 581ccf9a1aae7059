// Weapon schemes: image checks, the word table, the inventory, editor inputs, the document with its
// commit rule and the display helpers.
#include "zk/formats/weapon_scheme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zk/formats/game_config.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::formats {
namespace {

using testkit::set_weapon_scheme_word;
using testkit::write_playable_weapon_scheme;

// Dereferences the result without checking it, so it relies on the written scheme being one that
// opens. Each call builds a new document, so edits don't carry over between tests.
std::unique_ptr<WeaponSchemeDocument> playable_document() {
  return std::move(*open_weapon_scheme_document(write_playable_weapon_scheme()));
}

TEST(WeaponScheme, InvalidImagesEachHaveTheirError) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    SchemeBytesError error;
    std::string message;
  };
  // A good image is 5,344 bytes, read as 16 at offset 0, 8 signature bytes at 16 and 5,320 at 24,
  // which is 38 rows × 35 words × 4 bytes. Each short input ends inside a different one of these
  // reads; with 20 bytes the second has 4 left.
  const auto good = write_playable_weapon_scheme();
  auto longer = good;
  longer.push_back(0);
  auto shorter = good;
  shorter.pop_back();
  // Bytes 23 and 16 are the last and first of the signature's eight, so the comparison has to
  // cover the whole span.
  auto nonzero_end = good;
  nonzero_end[23] = '!';
  auto wrong_letter = good;
  wrong_letter[16] = 'w';
  const std::vector<Case> cases = {
      {longer, SchemeBytesError::unsupported_length(5345), "UnsupportedLength { actual: 5345 }"},
      {shorter, SchemeBytesError::truncated_read({24, 5320, 5319}),
       "Truncated(Truncated { offset: 24, requested: 5320, remaining: 5319 })"},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 15),
       SchemeBytesError::truncated_read({0, 16, 15}),
       "Truncated(Truncated { offset: 0, requested: 16, remaining: 15 })"},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 20),
       SchemeBytesError::truncated_read({16, 8, 4}),
       "Truncated(Truncated { offset: 16, requested: 8, remaining: 4 })"},
      {nonzero_end, SchemeBytesError::wrong_signature(), "WrongSignature"},
      {wrong_letter, SchemeBytesError::wrong_signature(), "WrongSignature"},
  };
  for (const Case& c : cases) {
    auto checked = check_weapon_scheme_image(c.bytes);
    ASSERT_FALSE(checked.has_value()) << c.message;
    EXPECT_EQ(checked.error(), c.error);
    EXPECT_FALSE(copy_weapon_scheme(c.bytes).has_value());
  }
  EXPECT_TRUE(check_weapon_scheme_image(good).has_value());
  auto copied = copy_weapon_scheme(good);
  ASSERT_TRUE(copied.has_value());
  EXPECT_TRUE(std::equal(good.begin(), good.end(), copied->image().begin()));
}

TEST(WeaponScheme, WordTableHolds363StoresAnd18UncoveredBytes) {
  const auto stores = frontend_store_table();
  ASSERT_EQ(stores.size(), 363u);
  // Counts how often each game byte is written. Offsets 2724 through 3122 are 399 bytes; with 18
  // left out, 363 stores write 381, so 18 of the stores write two bytes.
  std::vector<int> covered(3123, 0);
  for (const FrontendStore& store : stores) {
    ++covered[store.offset];
    if (store.conversion == FrontendStore::Conversion::TwoBytes) ++covered[store.offset + 1u];
  }
  int uncovered = 0;
  for (int offset = 2724; offset <= 3122; ++offset) {
    EXPECT_LE(covered[offset], 1) << offset;
    if (covered[offset] == 0) ++uncovered;
  }
  EXPECT_EQ(uncovered, 18);
  EXPECT_EQ(stores.front().offset, 2724);
  // Finding no neighbouring pair with a >= b means the offsets rise strictly, which rules out
  // duplicates too.
  EXPECT_TRUE(
      std::adjacent_find(stores.begin(), stores.end(), [](const FrontendStore& a, const FrontendStore& b) {
        return a.offset >= b.offset;
      }) == stores.end());
}

TEST(WeaponScheme, RowSixStoresLieWhereTheFrontEndWritesThem) {
  std::vector<std::pair<std::uint8_t, std::uint16_t>> row6;
  for (const FrontendStore& store : frontend_store_table())
    if (store.row == 6 && store.has_source) row6.emplace_back(store.word, store.offset);
  // These must be the last seven sourced stores of row 6. Word numbers don't rise with the
  // offsets: word 19 comes first, then 11.
  const std::vector<std::pair<std::uint8_t, std::uint16_t>> tail = {
      {19, 2824}, {11, 2826}, {12, 2828}, {15, 2830}, {16, 2832}, {17, 2834}, {18, 2835}};
  ASSERT_GE(row6.size(), tail.size());
  EXPECT_EQ(std::vector(row6.end() - static_cast<std::ptrdiff_t>(tail.size()), row6.end()), tail);
}

TEST(WeaponScheme, StoreConversions) {
  auto image = write_playable_weapon_scheme();
  set_weapon_scheme_word(image, 0, 2, 10);  // retreat time 10 is stored as 255
  // This value is stored as 0, not as its low byte 0xE0, so the store for row 2, word 19 isn't a
  // plain cut to eight bits.
  set_weapon_scheme_word(image, 2, 19, static_cast<std::int32_t>(0xE0E0E0E0u));
  set_weapon_scheme_word(image, 1, 11, 0x1234);  // two-byte store
  set_weapon_scheme_word(image, 0, 8, 0x12345);  // kept to 16 bits
  // The scheme passes through two steps, image to word table and table to game bytes. The cut to
  // 16 bits shows in the first, 0x12345 to 0x2345 in table[5]. The split shows in the second,
  // 0x1234 to 0x34 at 2742 and 0x12 at 2743.
  const FrontendWordTable table = frontend_word_table(image);
  const auto bytes = frontend_game_bytes(table);
  auto at = [&](int offset) { return bytes[static_cast<std::size_t>(offset - 2724)]; };
  EXPECT_EQ(at(2728), 255);
  EXPECT_EQ(at(2782), 0);     // row 2, word 19
  EXPECT_EQ(at(2742), 0x34);  // row 1, word 11 low byte
  EXPECT_EQ(at(2743), 0x12);
  EXPECT_EQ(table[5], 0x2345);
  EXPECT_EQ(at(2737), 0);  // row 1 carries the constant 0 instead of word 3
  EXPECT_EQ(at(2933), 5);  // row 16's constant
}

TEST(WeaponScheme, InventoryPerGameSlot) {
  auto image = write_playable_weapon_scheme();
  // Ten in word 0 becomes 255, while 4 is passed on as it is. Slots are not rows plus a fixed
  // step: row 0 feeds slot 1 and row 6 feeds slot 8.
  set_weapon_scheme_word(image, 0, 0, 10);
  set_weapon_scheme_word(image, 6, 0, 4);
  const WeaponInventory counts = weapon_scheme_inventory(image, false);
  EXPECT_EQ(counts[1], 255);
  EXPECT_EQ(counts[8], 4);
  // These slots stay 0 unless the second argument is true, which sets all the counts to 255, these
  // included.
  for (const std::size_t slot : {0u, 35u, 36u, 39u, 40u, 43u, 44u, 47u, 48u})
    EXPECT_EQ(counts[slot], 0) << slot;
  EXPECT_EQ(counts[45], 255);
  EXPECT_EQ(counts[46], 255);
  const WeaponInventory all = weapon_scheme_inventory(image, true);
  for (const std::uint8_t count : all) EXPECT_EQ(count, 255);
}

TEST(WeaponScheme, EditorInputsAreCheckedBeforeTheyWrite) {
  auto document = playable_document();
  const WeaponImage before = document->working;
  // Input numbers follow 5001 + 5 × word. 5016 is word 3, known but no slider; 5002 fits no word;
  // 5041 is word 8. Each of the four refusals must leave the working image and the undo list
  // untouched.
  EXPECT_EQ(set_weapon_editor_input(*document, 0, 5016, 1).error().message(),
            "weapon editor input control 5016 is not a slider");
  EXPECT_EQ(set_weapon_editor_input(*document, 0, 5002, 1).error().message(),
            "unknown weapon editor input control 5002");
  EXPECT_EQ(set_weapon_editor_input(*document, 0, 5041, 4).error().message(),
            "weapon editor input 5041 value 4 is outside 5..=100");
  EXPECT_EQ(set_weapon_editor_input(*document, 38, 5041, 50).error().message(),
            "weapon row index 38 is outside 0..38");
  EXPECT_EQ(document->working, before);
  EXPECT_TRUE(document->undo.empty());
  ASSERT_TRUE(set_weapon_editor_input(*document, 3, 5041, 55).has_value());
  EXPECT_EQ(weapon_word(document->working, 3, 8), 55);
  EXPECT_EQ(document->undo.size(), 1u);
}

TEST(WeaponScheme, InputTable) {
  const auto inputs = weapon_input_table();
  ASSERT_EQ(inputs.size(), 34u);
  int sliders = 0;
  for (const WeaponInput& input : inputs) {
    EXPECT_EQ(input.control + 1, input.input);
    EXPECT_EQ(input.input, 5001 + 5 * input.word);
    // Sliders are numbered 0 to 31 in table order and the two other inputs share row 32. The
    // counter advances for sliders alone, because the branch not taken isn't evaluated.
    EXPECT_EQ(input.display_row, input.slider ? sliders++ : 32);
  }
  EXPECT_EQ(sliders, 32);
  EXPECT_EQ(find_weapon_input(5171)->maximum, 90);
  EXPECT_EQ(weapon_input_for_word(4), nullptr);
}

TEST(WeaponScheme, WordEditsCheckRangesAndIndices) {
  auto document = playable_document();
  // Word 4 has no editor input and so no range, which is why 123456 is accepted.
  const std::vector<WeaponWordEdit> word_four = {{0, 4, 123456}};
  ASSERT_TRUE(apply_weapon_word_edits(*document, word_four).has_value());
  EXPECT_EQ(weapon_word(document->working, 0, 4), 123456);
  // The first edit is valid and the second isn't, since 4 is below 5. Edits apply all or nothing,
  // so row 1 must not change, and the undo list keeps the one entry from word 4.
  const std::vector<WeaponWordEdit> out_of_range = {{1, 1, 3}, {2, 8, 4}};
  EXPECT_EQ(apply_weapon_word_edits(*document, out_of_range).error().message(),
            "Word 8: allowed input 5 through 100; previous draft retained.");
  EXPECT_NE(weapon_word(document->working, 1, 1), 3);
  EXPECT_EQ(apply_weapon_word_edits(*document, std::vector<WeaponWordEdit>{{38, 0, 0}}).error().message(),
            "weapon row index 38 is outside 0..38");
  EXPECT_EQ(apply_weapon_word_edits(*document, std::vector<WeaponWordEdit>{{0, 35, 0}}).error().message(),
            "weapon word index 35 is outside 0..35");
  EXPECT_EQ(document->undo.size(), 1u);
}

TEST(WeaponScheme, CommitRuleRefusesADraftThatDividesByZero) {
  auto document = playable_document();
  auto broken = write_playable_weapon_scheme();
  set_weapon_scheme_word(broken, 20, 21, 0);
  const std::string expected =
      "Weapon setting at GAME0xbab divides by zero; executable setting view unavailable; previous complete "
      "draft "
      "retained.";
  EXPECT_EQ(load_weapon_draft(*document, broken).error().message(), expected);
  EXPECT_EQ(project_weapon_scheme(broken).error().message(),
            "Weapon setting at GAME0xbab divides by zero; executable setting view unavailable");
  const std::vector<WeaponWordEdit> zero = {{20, 21, 0}};
  // The slider range refuses the value before the commit rule sees it.
  EXPECT_EQ(apply_weapon_word_edits(*document, zero).error().message(),
            "Word 21: allowed input 10 through 200; previous draft retained.");
  EXPECT_TRUE(document->undo.empty());

  // A working copy that already fails does not block a new draft.
  ASSERT_TRUE(replace_weapon_draft(*document, broken).has_value());
  // The replacement went through without the division rule, so the working image now fails. From
  // this state load_weapon_draft accepts even an image with two zeros.
  auto also_broken = broken;
  set_weapon_scheme_word(also_broken, 7, 21, 0);
  ASSERT_TRUE(load_weapon_draft(*document, also_broken).has_value());
  EXPECT_EQ(project_weapon_scheme(also_broken).error().message(),
            "Weapon setting at GAME0xbab divides by zero; executable setting view unavailable");
  ASSERT_TRUE(load_weapon_draft(*document, write_playable_weapon_scheme()).has_value());
  EXPECT_EQ(document->undo.size(), 3u);
}

TEST(WeaponScheme, HistoryKeeps128AndCommitsEmptyRedo) {
  auto document = playable_document();
  for (std::int32_t i = 0; i < 129; ++i)
    ASSERT_TRUE(set_weapon_editor_input(*document, 0, 5046, 10 + i).has_value());
  ASSERT_EQ(document->undo.size(), 128u);
  // The loop writes 10 through 138, and an undo entry is the image before an edit, so the 128
  // entries hold 10 through 137, oldest in front.
  EXPECT_EQ(weapon_word(document->undo.front(), 0, 9), 10);
  undo_weapon_edit(*document);
  undo_weapon_edit(*document);
  // Two steps back from 138 give 136. The redo that follows takes the step undone last, so it
  // returns to 137 and not to 138.
  EXPECT_EQ(weapon_word(document->working, 0, 9), 136);
  ASSERT_EQ(document->redo.size(), 2u);
  redo_weapon_edit(*document);
  EXPECT_EQ(weapon_word(document->working, 0, 9), 137);
  ASSERT_TRUE(set_weapon_editor_input(*document, 0, 5046, 12).has_value());
  EXPECT_TRUE(document->redo.empty());
  // An equal draft changes nothing.
  const std::size_t undo = document->undo.size();
  ASSERT_TRUE(set_weapon_editor_input(*document, 0, 5046, 12).has_value());
  EXPECT_EQ(document->undo.size(), undo);
  // Committing makes the working image the new original and drops the undo history, so edits can't
  // be taken back past this point.
  commit_weapon_document(*document);
  EXPECT_EQ(document->original, document->working);
  EXPECT_TRUE(document->undo.empty());
}

TEST(WeaponScheme, TeamSizeSummary) {
  // Zeros are left out of the comparison, so the three fours count as one size. Two different
  // nonzero sizes give "Mixed", and six zeros give a dash.
  EXPECT_EQ(team_size_summary(std::array<std::uint8_t, 6>{0, 4, 0, 4, 4, 0}), "4");
  EXPECT_EQ(team_size_summary(std::array<std::uint8_t, 6>{3, 4, 0, 0, 0, 0}), "Mixed");
  EXPECT_EQ(team_size_summary(std::array<std::uint8_t, 6>{}), "\u2014");
}

TEST(WeaponScheme, RowNamesAndLabels) {
  // Names and labels are indexed from 0, so 37 and 34 are the last entries for the 38 rows and 35
  // words.
  EXPECT_EQ(weapon_row_name(5), "Vare Vade-Zerorid");
  EXPECT_EQ(weapon_row_name(37), "Dudiv Adered Bomb");
  EXPECT_EQ(weapon_word_label(21), "Fire spread speed");
  EXPECT_EQ(weapon_word_label(34), "Bounce value");
}

}  // namespace
}  // namespace zk::formats
