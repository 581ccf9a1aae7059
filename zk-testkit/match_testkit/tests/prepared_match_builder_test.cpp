/*
 * Checks the weapon part of a prepared match against values worked out again from the playable
 * scheme. playable_words() decodes that scheme, and both tests feed its words to the weapons
 * library and compare the results with the built configuration. The first test leaves the starting
 * inventory alone and looks at the words and limits; the second stocks three weapons and looks at
 * the list that follows.
 */
#include "zk/match_testkit/prepared_match_builder.h"

#include <gtest/gtest.h>

#include "zk/formats/game_config.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::match_testkit {
namespace {

weapons::GameWords playable_words() {
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  const auto values = formats::decode_game_weapon_values(formats::frontend_word_table(image));
  // EXPECT, since a fatal assertion needs a function returning void; after a failure the caller
  // goes on with default words.
  EXPECT_TRUE(values.has_value());
  return values.value_or(weapons::GameWords{});
}

TEST(PreparedMatchBuilder, WeaponWordsAreThoseOfThePlayableScheme) {
  const auto prepared = build_prepared_match(even_recipe(2, 3));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const configuration::MatchConfiguration& config = prepared->configuration;
  const weapons::GameWords words = playable_words();
  const weapons::InitialInventory none{};

  // Without a starting inventory the weapon list is empty; the words are the scheme's.
  EXPECT_TRUE(config.weapons.empty());
  EXPECT_EQ(config.initial_inventory, none);
  EXPECT_EQ(config.descriptor, weapons::game_descriptor_words(words));
  EXPECT_EQ(config.nuclear, *weapons::require_nuclear_descriptor(words, 47));

  const weapons::MatchGameWords source(words);
  EXPECT_EQ(config.action_limits[0], 0u);
  EXPECT_EQ(config.action_limits[9], static_cast<std::uint32_t>(source.setting_or(9, 0x50, 2)));
  EXPECT_EQ(config.selection_words[1], static_cast<std::uint32_t>(source.setting_or(1, 0x48, 0)));
  EXPECT_EQ(config.initial_delay[36], 0u);
  ASSERT_TRUE(source.word(weapons::initial_delay_key(1)).has_value());
  EXPECT_EQ(config.initial_delay[1], static_cast<std::uint32_t>(*source.word(weapons::initial_delay_key(1))));
}

TEST(PreparedMatchBuilder, StartingInventoryAddsTheCarriedWeapons) {
  PreparedMatchRecipe recipe = even_recipe(3, 2);
  recipe.starting_inventory[1] = 255;
  recipe.starting_inventory[29] = 2;  // the rope
  recipe.starting_inventory[12] = 1;
  const auto prepared = build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const configuration::MatchConfiguration& config = prepared->configuration;

  weapons::InitialInventory inventory{};
  // The recipe's single inventory is expected once for each of the three teams, so weapon 1's ammo
  // below reads 255 three times and then 0.
  for (std::size_t t = 0; t < 3; ++t) inventory[t] = recipe.starting_inventory;
  EXPECT_EQ(config.initial_inventory, inventory);
  const auto expected = weapons::build_hotseat_weapons(playable_words(), inventory, 0);
  ASSERT_TRUE(expected.has_value()) << expected.error().message();
  EXPECT_EQ(config.weapons, *expected);
  std::vector<std::uint8_t> ids;
  for (const auto& weapon : config.weapons) ids.push_back(weapon.id);
  // Id 5 is listed although this test never stocks it. The order matters to the indexes here: 0 is
  // weapon 1, 3 is weapon 29.
  EXPECT_EQ(ids, (std::vector<std::uint8_t>{1, 5, 12, 29}));
  EXPECT_EQ(config.weapons[0], *weapons::build_configured_weapon(1, playable_words(), inventory));
  EXPECT_EQ(config.weapons[1].ballistic.collision_mask, 0xE44E00u);
  EXPECT_EQ(config.weapons[0].ammo, (std::array<std::uint8_t, 6>{255, 255, 255, 0, 0, 0}));
  EXPECT_TRUE(config.weapons[3].has_rope());
}

}  // namespace
}  // namespace zk::match_testkit
