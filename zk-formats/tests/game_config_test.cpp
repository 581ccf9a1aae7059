// GAME configuration blocks, the weapon slots and the GAME weapon view.
#include "zk/formats/game_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::formats {
namespace {

using testkit::set_weapon_scheme_word;
using testkit::write_playable_weapon_scheme;

// EXPECT_TRUE is used because a fatal assertion cannot leave a function that returns a value.
// After a failed decode the caller goes on with value-initialised values, so later mismatches may
// just follow from this one.
GameWeaponValues values_of(const std::vector<std::uint8_t>& image) {
  auto values = decode_game_weapon_values(frontend_word_table(image));
  EXPECT_TRUE(values.has_value());
  return values.value_or(GameWeaponValues{});
}

// Packs a lookup key: special in bits 0 to 7, slot in bits 8 to 15, field in bits 16 to 31. For
// example, code(0, 2, 88) is 0x00580200.
std::uint32_t code(std::uint8_t special, std::uint8_t slot, std::uint16_t field) {
  return std::uint32_t{special} | (std::uint32_t{slot} << 8) | (std::uint32_t{field} << 16);
}

TEST(GameConfig, InvalidBlocksEachHaveTheirError) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string debug;
  };
  const auto good = testkit::write_game_block({});
  // Lower case in the first byte is enough to fail, so the signature is case-sensitive.
  auto wrong = good;
  wrong[0] = 'g';
  testkit::GameBlockContent old_layout;
  old_layout.version = 1279;
  testkit::GameBlockContent long_declared;
  long_declared.declared_length = 3285;
  auto declared_3285 = testkit::write_game_block(long_declared);
  // The extra byte brings the real size up to the declared 3285, so the refusal can come from the
  // declared length alone and not from missing or trailing bytes.
  declared_3285.push_back(0);
  auto trailing = good;
  trailing.push_back(7);
  // The cut blocks show the reading order: signature at 0, declared length at 4, version at 8,
  // four bytes each. Six bytes leave 2 for the length and eleven leave 3 for the version. The full
  // 3284 bytes, counted from offset 0, are requested after that.
  const std::vector<Case> cases = {
      {{'G', 'A'}, "Truncated(Truncated { offset: 0, requested: 4, remaining: 2 })"},
      {wrong, "WrongSignature"},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 6),
       "Truncated(Truncated { offset: 4, requested: 4, remaining: 2 })"},
      {declared_3285, "UnsupportedLength(3285)"},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 11),
       "Truncated(Truncated { offset: 8, requested: 4, remaining: 3 })"},
      {testkit::write_game_block(old_layout), "UnsupportedLayout(1279)"},
      {std::vector<std::uint8_t>(good.begin(), good.end() - 1),
       "Truncated(Truncated { offset: 0, requested: 3284, remaining: 3283 })"},
      {trailing, "TrailingBytes(1)"},
  };
  for (const Case& c : cases) {
    auto read = read_game_configuration(c.bytes);
    ASSERT_FALSE(read.has_value()) << c.debug;
    EXPECT_EQ(read.error().message(), "invalid or unsupported GAME configuration: " + c.debug);
  }
  // The same input that read_game_configuration refuses as TrailingBytes(1) is accepted here, with
  // the leftover byte handed back as second.
  auto parsed = parse_game_configuration(trailing);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->second.size(), 1u);
  auto sized = read_game_configuration_sized(good);
  ASSERT_TRUE(sized.has_value());
  EXPECT_EQ(sized->second, 3284u);
}

TEST(GameConfig, ViewHolds359EntriesOverCoveredBytes) {
  const auto view = game_weapon_view_table();
  ASSERT_EQ(view.size(), 359u);
  // Marks each byte that some front-end store writes. The indexing is unchecked, so store offsets
  // must stay below 3124, and a two-byte store needs its second byte below it too.
  std::vector<bool> covered(3124, false);
  for (const FrontendStore& store : frontend_store_table()) {
    covered[store.offset] = true;
    if (store.conversion == FrontendStore::Conversion::TwoBytes) covered[store.offset + 1u] = true;
  }
  std::set<std::uint8_t> slots;
  // An entry over an unmarked byte would read something no store had filled in, so both bytes of a
  // two-byte entry are checked.
  for (const GameWeaponEntry& entry : view) {
    EXPECT_TRUE(covered[entry.offset]) << entry.offset;
    if (entry.conversion == GameWeaponEntry::Conversion::TwoBytes) {
      EXPECT_TRUE(covered[entry.offset + 1u]);
    }
    slots.insert(entry.slot);
  }
  // Selectors run from 0 to 48; taking these eleven away from 49 leaves the 38 slots counted
  // below, one for each weapon row.
  for (const int empty : {0, 35, 36, 39, 40, 43, 44, 45, 46, 47, 48})
    EXPECT_EQ(slots.count(static_cast<std::uint8_t>(empty)), 0u);
  EXPECT_EQ(slots.size(), 38u);
}

TEST(GameConfig, DivisionByZeroReportsItsGameOffset) {
  auto image = write_playable_weapon_scheme();
  set_weapon_scheme_word(image, 20, 21, 0);
  EXPECT_EQ(decode_game_weapon_values(frontend_word_table(image)).error(), 2987);
  // Rebuilt so that the zero in row 7 is the only one left.
  image = write_playable_weapon_scheme();
  set_weapon_scheme_word(image, 7, 21, 0);
  EXPECT_EQ(decode_game_weapon_values(frontend_word_table(image)).error(), 3088);
  // 0xc10 is 3088, the offset the decoder returned just above, now in hexadecimal inside the
  // sentence.
  EXPECT_EQ(project_weapon_scheme(image).error().message(),
            "Weapon setting at GAME0xc10 divides by zero; executable setting view unavailable");
}

TEST(GameConfig, ConversionsOfTheView) {
  auto image = write_playable_weapon_scheme();
  set_weapon_scheme_word(image, 0, 2, 10);
  set_weapon_scheme_word(image, 1, 2, 9);
  set_weapon_scheme_word(image, 20, 21, 3);
  set_weapon_scheme_word(image, 20, 22, 4);
  set_weapon_scheme_word(image, 1, 11, 1500);
  set_weapon_scheme_word(image, 2, 19, 7);
  const GameWeaponValues values = values_of(image);
  // The stored word 10 comes out as -1000, not 10000, while 9 in the next row is simply multiplied
  // to 9000.
  EXPECT_EQ(lookup_weapon_word(values, code(0, 1, 88)), -1000);
  EXPECT_EQ(lookup_weapon_word(values, code(0, 2, 88)), 9000);
  // 10000 / 3 in integer division is 3333. This is column 21 of row 20, the word whose zero is
  // refused in the division test.
  EXPECT_EQ(lookup_weapon_word(values, code(0, 23, 304)), 3333);
  EXPECT_EQ(lookup_weapon_word(values, code(0, 23, 308)), 200);
  EXPECT_EQ(lookup_weapon_word(values, code(0, 2, 252)), 1500);
  EXPECT_EQ(lookup_weapon_word(values, code(0, 5, 192)), 7000);
  EXPECT_EQ(lookup_weapon_word(values, code(2, 1, 0)), testkit::playable_weapon_rows()[0][7]);
  EXPECT_EQ(lookup_weapon_word(values, code(0, 18, 116)), 5000);  // the constant 5 of the mine row
  // Slot 35 has no entries in the view, and no entry matches special 4; both lookups give nullopt,
  // not 0.
  EXPECT_EQ(lookup_weapon_word(values, code(0, 35, 72)), std::nullopt);
  EXPECT_EQ(lookup_weapon_word(values, code(4, 1, 0)), std::nullopt);
  const auto pairs = game_weapon_value_pairs(values);
  EXPECT_EQ(pairs[0].first.offset, 2724);
  // Pairs keep the order of the values, so index 358 is the last of the 359 in both.
  EXPECT_EQ(pairs[358].second, values[358]);
}

TEST(GameConfig, SettingTakesFieldOneHundredEightFromTheView) {
  auto image = write_playable_weapon_scheme();
  set_weapon_scheme_word(image, 12, 25, 77);
  const GameWeaponValues values = values_of(image);
  // Row 12 belongs to slot 13, so the 77 written to column 25 arrives as the last member.
  EXPECT_EQ(game_weapon_setting(values, 13), (GameWeaponSetting{4, 1, 77}));
  EXPECT_EQ(game_weapon_setting(values, 1), (GameWeaponSetting{1, 3, 2}));
  // Slot 44 has no view entries, yet a setting is still returned, with 0 as its last member.
  EXPECT_EQ(game_weapon_setting(values, 44), (GameWeaponSetting{3, 0, 0}));
}

TEST(GameConfig, FrontendSlotsAndNames) {
  EXPECT_EQ(game_weapon_name_for_frontend_slot(6), "Homing Cluster Bomb");
  // The index is the front-end row and the value is the GAME slot: row 5 maps to slot 34, row 6 to
  // slot 8.
  const std::vector<std::uint8_t> expected = {1,  2,  5,  6,  7,  34, 8,  37, 9,  10, 11, 12, 13,
                                              14, 15, 17, 18, 38, 21, 22, 23, 24, 27, 26, 28, 16,
                                              32, 29, 30, 31, 19, 41, 42, 3,  25, 4,  20, 33};
  const auto slots = game_weapon_slots();
  for (std::size_t row = 0; row < 38; ++row) {
    EXPECT_EQ(game_slot_of_frontend_slot(row), expected[row]);
    // Checks the way back as well, so the two mappings must be changed together.
    EXPECT_EQ(slots[expected[row]].row, row);
    EXPECT_EQ(game_weapon_name_for_frontend_slot(row), weapon_row_name(row));
  }
  EXPECT_EQ(slots[34].short_name, "Holy Grenade");
  EXPECT_EQ(slots[48].full_name, "Quenny's Magic Bullet");
}

TEST(GameConfig, FirstStockedItemByShortName) {
  auto image = write_playable_weapon_scheme();
  // Column 0 holds the stock; clearing it in all 38 rows leaves just the two rows set next in
  // stock.
  for (std::size_t row = 0; row < 38; ++row) set_weapon_scheme_word(image, row, 0, 0);
  set_weapon_scheme_word(image, 6, 0, 2);  // Homing Cluster Bomb, short name "Homing Cluster"
  set_weapon_scheme_word(image, 0, 0, 1);  // Bazooka
  const auto view = *check_weapon_scheme_image(image);
  const std::vector<NamedWeaponItem> items = {
      {"Grenade", 1}, {"Homing Cluster Bomb", 2}, {"Homing Cluster", 3}, {"Bazooka", 4}};
  // The result is the item's number, not its index. Grenade is out of stock, and "Homing Cluster
  // Bomb" is the full name, which does not match. "Homing Cluster" matches and gives 3. Bazooka is
  // stocked too but comes later in the item list, whose order decides.
  EXPECT_EQ(first_stocked_weapon_item(items, view), 3u);
  EXPECT_EQ(first_stocked_weapon_item(std::span(items).first(2), view), std::nullopt);
}

TEST(GameConfig, WeaponSelectorBound) {
  EXPECT_EQ(check_game_weapon_id(48), 48);
  // 48 is the last valid selector, so the bound is inclusive.
  EXPECT_EQ(check_game_weapon_id(49).error().message(), "GAME weapon selector 49 is outside 0..=48");
}

}  // namespace
}  // namespace zk::formats
