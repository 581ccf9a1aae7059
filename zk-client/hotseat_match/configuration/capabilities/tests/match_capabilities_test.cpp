/*
 * Covers the stage that completes a match configuration with the weapons that crates and team
 * stock can bring, and then loads the resources those weapons need. Options from the setup are
 * packed one per byte and passed with the configuration to the weapon step, which appends the
 * weapons that are absent; the resource step then walks the resulting list and fills the match
 * resources, and the whole stage does both before it calls the layout. The early tests check the
 * lookup tables and the packing, the middle ones the weapon step alone, and the last ones the
 * stage over a game folder on disk. Refusals are compared by their text, and the weapon step must
 * leave the configuration untouched when it refuses.
 */
#include "zk/capabilities/match_capabilities.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "capability_fixture.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/sim/world_selection.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/weapons/game_word_source.h"

namespace zk::capabilities {
namespace {

using test::capability_config;
using test::capability_setup;
using test::MatchFolder;

// Indexed by weapon slot, 0 to 48; with every count at zero, a weapon can enter only through the
// configuration itself or through the crate options.
constexpr std::array<std::uint8_t, 49> kNoStock{};

// Options with the given crate setting (word 23), secret weapons (word 27) and mine count (word 4).
configuration::ConfigurationSetup setup_with(std::uint8_t crates, std::uint8_t secret,
                                             std::uint8_t mines = 0) {
  // Everything except the three fields below comes from the shared fixture, including the weapon
  // scheme that some tests remove or alter.
  configuration::ConfigurationSetup setup = capability_setup();
  setup.option_projection.fields.crate_setting = crates;
  setup.option_projection.fields.secret_weapons = secret;
  setup.option_projection.fields.mine_count = mines;
  return setup;
}

// Keeps the order of the list, so comparing the result checks where weapons were appended as well
// as which ones.
std::vector<std::uint8_t> slots_of(const configuration::MatchConfiguration& config) {
  std::vector<std::uint8_t> slots;
  for (const auto& w : config.weapons) slots.push_back(w.id);
  return slots;
}

// Gives null for a slot that is not configured. The pointer leads into the weapons vector, so it
// is valid only until that vector changes.
const weapons::ConfiguredWeapon* weapon_of(const configuration::MatchConfiguration& config,
                                           std::uint8_t slot) {
  for (const auto& w : config.weapons)
    if (w.id == slot) return &w;
  return nullptr;
}

TEST(CapabilityTables, EveryNamedSpriteIsTheFileOfItsId) {
  // Collects the groups for all 49 slots and for kinds -1 to 12, so the lookups must accept every
  // value in those ranges, including those that have no sprites.
  std::vector<std::span<const resources::SpriteRequest>> groups{melee_sprite_group()};
  for (std::uint32_t s = 0; s <= 48; ++s) {
    groups.push_back(projectile_sprite_group(s));
    groups.push_back(placed_sprite_group(s));
  }
  for (std::int32_t k = -1; k <= 12; ++k) {
    groups.push_back(firearm_sprite_group(k));
    groups.push_back(terrain_tool_sprite_group(k));
  }
  std::size_t checked = 0;
  for (const auto group : groups) {
    for (const resources::SpriteRequest& r : group) {
      EXPECT_EQ(resources::sprite_file_path(r.id), std::string(r.path)) << r.id;
      ++checked;
    }
  }
  // Guards the loop above, which would pass without checking anything if the groups came back
  // empty. A sprite named by two groups counts twice.
  EXPECT_EQ(checked, 66u);
  // The profile groups name the files of their projectile sprites.
  EXPECT_EQ(projectile_profile_group(4).size(), 4u);
  EXPECT_EQ(projectile_profile_group(33)[0].id, 563u);
  // A slot without profile sprites gives an empty group, not an error.
  EXPECT_TRUE(projectile_profile_group(5).empty());
}

TEST(CapabilityTables, CrateTablesTakeTheirDefaultsWhereTheMapHasNoEntry) {
  const weapons::GameWords words = test::playable_words();
  const sim::WeaponOptionTables tables = crate_setting_tables(words);
  // The map has no selection flag (code 0x4c) entries: table C is its defaults.
  for (std::size_t s = 0; s <= 48; ++s) EXPECT_EQ(tables.third[s], s == 35 || s == 43 ? 1 : 0) << s;
  EXPECT_EQ(tables.first[0], 0);
  EXPECT_EQ(tables.second[0], 1);
  // The tables agree with the crate settings as the world-object preparation reads them.
  std::vector<sim::CrateOptionValue> options;
  const weapons::MatchGameWords source(words);
  for (std::uint8_t s = 0; s <= 48; ++s) {
    // Only options that the map really holds are passed on. Absent ones are left for the table
    // builder to fill, so the comparison below also covers the defaults.
    if (auto v = source.word(sim::first_option_key(s))) options.push_back({sim::first_option_key(s), *v});
    if (auto v = source.word(sim::second_option_key(s))) options.push_back({sim::second_option_key(s), *v});
  }
  EXPECT_EQ(tables, sim::build_weapon_option_tables(options));
}

// Uses a different value for each field, so that two swapped bytes would show.
TEST(CapabilityTables, PackedOptionsHoldOneOptionPerByte) {
  formats::OptionRuleFields fields;
  fields.crate_setting = 1;
  fields.first_aid_setting_24 = 2;
  fields.first_aid_setting_25 = 3;
  fields.secret_weapons = 4;
  fields.mine_count = 5;
  fields.mine_delay = 6;
  fields.has_word31 = true;
  fields.initial_hazards = 7;
  fields.booby_trap_chance = 160;
  // The crate setting is in the lowest byte and the booby trap chance in the highest: 160 is 0xA0.
  // The secret weapons value 4 is in byte 3, counted from 0.
  EXPECT_EQ(pack_world_object_options(fields, std::nullopt), 0xA0'07'06'05'04'03'02'01ull);
  // A given second argument replaces the booby trap chance, so the top byte is 9 instead of 0xA0;
  // the other seven bytes stay the same.
  EXPECT_EQ(pack_world_object_options(fields, 9), 0x09'07'06'05'04'03'02'01ull);
  // The hazards field still holds 7, but without word 31 it is ignored and byte 6 becomes 0.
  fields.has_word31 = false;
  EXPECT_EQ(packed_option_byte(pack_world_object_options(fields, std::nullopt), 6), 0);
}

TEST(WeaponCapabilities, WithoutCratesAndSecretWeaponsNothingIsAppended) {
  std::array<std::uint8_t, 49> stock{};
  // Slot 9 is stocked but not configured. Stock alone must not add a weapon while both crate
  // options are 0.
  stock[9] = 3;
  auto config = capability_config(2, stock, {1, 5});
  const auto before = config;
  ASSERT_TRUE(prepare_weapon_capabilities(setup_with(0, 0), config, false, 0).has_value());
  EXPECT_EQ(config, before);
}

TEST(WeaponCapabilities, CrateWeaponsAreAppendedInSlotOrderAfterTheExistingOnes) {
  // Deliberately not in slot order: the existing 5 and 1 must stay where they are, and only the
  // appended weapons are sorted among themselves.
  auto config = capability_config(2, kNoStock, {5, 1});
  const auto setup = setup_with(0, 1);
  const auto packed = pack_world_object_options(setup.option_projection.fields, std::nullopt);
  ASSERT_TRUE(prepare_weapon_capabilities(setup, config, false, packed).has_value());

  // The crate weapons are the secret weapons; the configuration core builds none of them.
  EXPECT_EQ(slots_of(config), (std::vector<std::uint8_t>{5, 1, 35, 36, 39, 40, 43, 44, 47, 48}));
  EXPECT_TRUE(weapon_of(config, 35)->has_animal());
  // The mobility slots come from the mobility builder; the slots without a scheme row are built too.
  for (const std::uint8_t s : {std::uint8_t{30}, std::uint8_t{31}, std::uint8_t{32}}) {
    if (const auto* w = weapon_of(config, s)) {
      EXPECT_TRUE(w->has_mobility()) << int(s);
    }
  }
  if (const auto* rope = weapon_of(config, 29)) {
    EXPECT_TRUE(rope->has_rope());
  }
  // All four slots are in the list checked above, so these strike checks do run.
  for (const std::uint8_t s : {std::uint8_t{36}, std::uint8_t{39}, std::uint8_t{40}, std::uint8_t{44}}) {
    if (const auto* w = weapon_of(config, s)) {
      EXPECT_TRUE(w->has_strike()) << int(s);
    }
  }
}

TEST(WeaponCapabilities, UnderARoofCratesBringOnlyFlaggedWeaponsAndStrikesLoseTheirAmmunition) {
  std::array<std::uint8_t, 49> stock{};
  auto config = capability_config(2, stock, {});
  const auto setup = setup_with(0, 1);
  ASSERT_TRUE(prepare_weapon_capabilities(setup, config, true,
                                          pack_world_object_options(setup.option_projection.fields, {}))
                  .has_value());
  std::vector<std::uint8_t> flagged;
  // Derives the expected weapons from the flag table instead of listing them. By default only
  // slots 35 and 43 are flagged there, which leaves out the other secret weapons.
  const sim::WeightedList eligible =
      sim::list_eligible_weapons(crate_setting_tables(test::playable_words()).third, 1);
  for (const sim::WeightedEntry& e : eligible.used())
    if (e.present != 0) flagged.push_back(e.weapon);
  EXPECT_EQ(slots_of(config), flagged);

  // Every strike is held by the teams; under a roof only one allowed there keeps its ammunition.
  stock.fill(0);
  std::vector<std::uint8_t> strikes;
  const auto words = test::playable_words();
  for (std::uint8_t s = 1; s <= 48; ++s) {
    // Slots 29 to 32 are the rope and mobility weapons, which do not come from this builder.
    if (s >= 29 && s <= 32) continue;
    auto built = weapons::build_configured_weapon(s, words, {});
    if (built && built->has_strike()) strikes.push_back(s);
  }
  // At least two are needed: one that is allowed under the roof and one that loses its ammunition.
  ASSERT_GE(strikes.size(), 2u);
  for (const std::uint8_t s : strikes) stock[s] = 2;
  // Must follow the stock changes, because the initial inventory used by the builder below is made
  // from this array.
  auto roofed = capability_config(3, stock, {});
  for (const std::uint8_t s : strikes) {
    auto built = weapons::build_configured_weapon(s, words, roofed.initial_inventory);
    ASSERT_TRUE(built.has_value());
    // Marks the first strike as allowed under a roof; the others keep the value they were built
    // with.
    if (s == strikes[0]) built->strike.descriptor4c = 1;
    roofed.weapons.push_back(*built);
  }
  // No crate option is set, so this shows that the roof rule also applies to weapons already in
  // the configuration.
  ASSERT_TRUE(prepare_weapon_capabilities(setup_with(0, 0), roofed, true, 0).has_value());
  for (const auto& w : roofed.weapons) {
    // Three teams with 2 each fill the first three of six places, giving {2, 2, 2, 0, 0, 0}. A
    // strike that is not allowed stays in the list with all six places at zero.
    const std::array<std::uint8_t, 6> expected =
        w.id == strikes[0] ? std::array<std::uint8_t, 6>{2, 2, 2, 0, 0, 0} : std::array<std::uint8_t, 6>{};
    EXPECT_EQ(w.ammo, expected) << int(w.id);
  }
}

TEST(WeaponCapabilities, TeamStockBringsEveryStockedSlotCountedOrUnlimited) {
  std::array<std::uint8_t, 49> stock{};
  stock[9] = 1;
  stock[13] = formats::kUnlimitedAmmunition;
  stock[30] = 4;
  auto config = capability_config(2, stock, {1});
  // Weapon crates are on and secret weapons off, so the added slots can only come from the team
  // stock.
  const auto setup = setup_with(1, 0);
  ASSERT_TRUE(prepare_weapon_capabilities(setup, config, false,
                                          pack_world_object_options(setup.option_projection.fields, {}))
                  .has_value());
  EXPECT_EQ(slots_of(config), (std::vector<std::uint8_t>{1, 9, 13, 30}));
  // Index 3 is slot 30 and index 2 is slot 13, by the order checked above.
  EXPECT_TRUE(config.weapons[3].has_mobility());
  // The unlimited marker must reach the team's ammunition unchanged and not be treated as a count.
  EXPECT_EQ(config.weapons[2].ammo[0], formats::kUnlimitedAmmunition);
}

TEST(WeaponCapabilities, RefusalsLeaveTheConfigurationAsItWas) {
  struct Case {
    std::string name;
    std::function<void(configuration::ConfigurationSetup&, configuration::MatchConfiguration&)> change;
    std::string message;
  };
  // Each entry spoils one precondition. The settings error carries the number 0xb2c, which
  // reappears in its text, and the duplicate repeats the configured slot 5, which is the number
  // its text names.
  const std::vector<Case> cases{
      {"no weapon scheme", [](auto& s, auto&) { s.weapon_scheme.reset(); }, "Crate weapons are unavailable."},
      {"settings error",
       [](auto& s, auto&) { s.weapon_scheme->words = std::unexpected(std::uint16_t{0xb2c}); },
       "Weapon setting at GAME0xb2c divides by zero; executable setting view unavailable"},
      {"slot 0", [](auto&, auto& c) { c.weapons.push_back(weapons::ConfiguredWeapon{}); },
       "The crate health/sentinel grammar is not a weapon profile."},
      {"duplicate", [](auto&, auto& c) { c.weapons.push_back(c.weapons.front()); },
       "Duplicate prepared physical weapon 5."},
  };
  for (const Case& c : cases) {
    auto setup = setup_with(1, 1);
    auto config = capability_config(2, kNoStock, {5});
    c.change(setup, config);
    // Taken after the change, so the comparison below sees only what the call itself did, not the
    // spoiled input.
    const auto before = config;
    // Only byte 3 is set, which is where the packed options keep the secret weapons value.
    const auto refused = prepare_weapon_capabilities(setup, config, false, 0x01'00'00'00ull);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().message(), c.message) << c.name;
    EXPECT_EQ(config, before) << c.name;
  }
}

TEST(WeaponCapabilities, ABuilderRefusalNamesTheSlot) {
  auto setup = setup_with(1, 0);
  weapons::GameWords words = *setup.weapon_scheme->words;
  const auto table = formats::game_weapon_view_table();
  // Fire Punch with settings far outside the byte range its melee profile accepts.
  const std::uint8_t slot = 13;
  // The view table and the words run in parallel, so the index of a row is also the index of its
  // word. Only the ordinary settings of this slot are raised, and other weapons still build.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].slot == slot && table[i].special == 0) words[i] = 1'000'000;
  }
  setup.weapon_scheme->words = words;
  std::array<std::uint8_t, 49> stock{};
  stock[slot] = 1;
  auto config = capability_config(2, stock, {});
  // Built directly first to obtain the builder's own refusal; the stage must pass that text on
  // behind its prefix, here starting with "Crate capability 13: ".
  const auto own = weapons::build_configured_weapon(slot, words, config.initial_inventory);
  ASSERT_FALSE(own.has_value());
  const auto refused = prepare_weapon_capabilities(setup, config, false, 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), fmt::format("Crate capability {}: {}", slot, own.error().message()));
  EXPECT_TRUE(config.weapons.empty());
}

// A setup with weapon crates on and no roof prepares: every crate weapon is built and every resource
// the weapons and the world objects need is loaded.
TEST(MatchCapabilities, CratesWithoutARoofPrepareEveryWeaponAndItsResources) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  ASSERT_FALSE(loaded.landscape.roof);
  // The teams start with every weapon; crates bring the secret weapons.
  std::array<std::uint8_t, 49> stock{};
  stock.fill(1);
  // Slot 0 is not a weapon and a configured entry for it is refused, so it gets no stock.
  stock[0] = 0;
  stock[1] = formats::kUnlimitedAmmunition;
  // Without stock, these eight slots can enter only through the secret weapons option.
  for (const int secret : {35, 36, 39, 40, 43, 44, 47, 48}) stock[static_cast<std::size_t>(secret)] = 0;
  auto config = capability_config(2, stock, {1, 5});
  // Water that rises needs the cluster landscape in its own right, independent of the weapons.
  config.water_rise_pixels = 1;
  const auto setup = setup_with(1, 1, 3);
  const auto prepared = prepare_match_capabilities(setup, config, loaded, match.sources(), {}, match.layout);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  // All slots from 1 to 48: two were configured, 38 more come from stock and eight are secret
  // weapons.
  EXPECT_EQ(config.weapons.size(), 48u);
  EXPECT_EQ(match.layout.calls, 1);
  EXPECT_TRUE(loaded.world_holders && loaded.fire_masks && loaded.melee_masks && loaded.tool_masks);
  EXPECT_NE(match_girder_bank(loaded), nullptr);
  EXPECT_TRUE(loaded.cluster_landscape.has_value());
  EXPECT_EQ(match.parts.theme_object_loads, 1);
  for (const std::uint32_t id : {446u, 532u, 229u, 543u, 235u, 534u, 597u, 268u, 285u, 503u, 291u, 354u})
    EXPECT_TRUE(resources::holds_match_sprite(loaded, id)) << id;
  // Asks the same group tables for each weapon's sprites, so a weapon that was appended without
  // its resources is caught here.
  for (const auto& w : config.weapons) {
    for (const auto& r : projectile_sprite_group(w.id))
      EXPECT_TRUE(resources::holds_match_sprite(loaded, r.id)) << r.id;
    for (const auto& r : projectile_profile_group(w.id))
      EXPECT_TRUE(resources::holds_match_sprite(loaded, r.id)) << r.id;
    if (w.has_firearm()) {
      for (const auto& r : firearm_sprite_group(w.firearm.id))
        EXPECT_TRUE(resources::holds_match_sprite(loaded, r.id));
    }
    if (w.has_rope()) {
      EXPECT_TRUE(resources::holds_match_sprite(loaded, 22));
    }
    if (w.id == 47) {
      EXPECT_TRUE(resources::holds_match_sprite(loaded, 100));
    }
  }

  // Prepared again over the same (reused) resources nothing is read: a reader that has no files at all
  // serves the whole stage.
  testkit::GameFolder empty;
  // Indexes a folder without game files, so a read through this store could not supply any of the
  // resources.
  auto store = assets::build_asset_index(empty.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  auto nothing =
      std::make_shared<test::CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store)));
  preparation_reads::PreparationReads no_reads(nothing);
  CapabilitySources sources = match.sources();
  sources.reads = &no_reads;
  // A fresh configuration, because the first one already holds all its weapons; only the loaded
  // resources are carried over.
  auto again = capability_config(2, stock, {1, 5});
  const std::size_t sprites = loaded.sprites.size();
  ASSERT_TRUE(prepare_match_capabilities(setup, again, loaded, sources, {std::nullopt, false}, match.layout)
                  .has_value());
  EXPECT_EQ(nothing->reads, 0);
  // An unchanged count shows that sprites already held are not added a second time.
  EXPECT_EQ(loaded.sprites.size(), sprites);
  EXPECT_EQ(slots_of(again), slots_of(config));
  // The counter covers both passes, so staying at 1 means that the second pass did not call the
  // layout.
  EXPECT_EQ(match.layout.calls, 1);
}

TEST(MatchCapabilities, ARoofedLandscapeKeepsStrikesFromTheAirOutOfTheTeamsHands) {
  testkit::MatchDataFixture data = test::complete_match_data();
  testkit::LndSpec roofed = testkit::full_size_lnd_spec();
  // This word alone makes the loaded landscape report a roof, on which the rest of the test
  // depends.
  roofed.roof_word = 1;
  roofed.text0 = "data\\level\\Fixture";
  roofed.text1 = "data\\water\\Blue";
  data.landscape = testkit::write_lnd(roofed);
  MatchFolder match(data);
  resources::MatchResources loaded = match.load();
  ASSERT_TRUE(loaded.landscape.roof);
  std::array<std::uint8_t, 49> stock{};
  stock[21] = 3;  // Air Strike
  stock[1] = 1;
  auto config = capability_config(2, stock, {1, 21});
  const auto prepared =
      prepare_match_capabilities(setup_with(1, 1), config, loaded, match.sources(), {}, match.layout);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  // Under a roof crates bring only the flagged secret weapons.
  EXPECT_EQ(slots_of(config), (std::vector<std::uint8_t>{1, 21, 35, 43}));
  // The strike stays configured, but both teams lose the 3 they were given. Slot 1 is no strike
  // and keeps its 1 for each of the two teams.
  EXPECT_EQ(weapon_of(config, 21)->ammo, (std::array<std::uint8_t, 6>{}));
  EXPECT_EQ(weapon_of(config, 1)->ammo, (std::array<std::uint8_t, 6>{1, 1, 0, 0, 0, 0}));
}

TEST(MatchCapabilities, AnUnreadableNuclearSpriteIsNamed) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  // Three bytes are no readable sprite, but the match now holds an entry for 100. The failure
  // therefore comes from decoding a held entry, and the lookup below supplies the end of the
  // expected text.
  loaded.sprites.push_back({{1, 2, 3}, 100});
  const auto lookup = resources::lookup_match_sprite(loaded, 100, 0);
  ASSERT_FALSE(lookup.has_value());
  auto config = capability_config(2, kNoStock, {47});
  const auto refused = load_capability_resources(config, loaded, match.sources(), match.layout);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Nuclear selected action resource100: " + lookup.error().message());
}

TEST(MatchCapabilities, OnlyTheResourcesOfThePreparedWeaponsAreLoaded) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  auto config = capability_config(2, kNoStock, {1});
  ASSERT_TRUE(load_capability_resources(config, loaded, match.sources(), match.layout).has_value());
  EXPECT_EQ(match.parts.theme_object_loads, 0);
  // With slot 1 as the only weapon and no rising water, none of the larger sets may be loaded as a
  // side effect.
  EXPECT_FALSE(loaded.cluster_landscape || loaded.melee_masks || loaded.fire_masks || loaded.girder_bank);
  EXPECT_TRUE(resources::holds_match_sprite(loaded, 268));
  EXPECT_FALSE(resources::holds_match_sprite(loaded, 354));
  EXPECT_EQ(match.layout.calls, 1);

  // A rising water needs the cluster landscape even without weapons that do.
  config.water_rise_pixels = 2;
  ASSERT_TRUE(load_capability_resources(config, loaded, match.sources(), match.layout).has_value());
  EXPECT_TRUE(loaded.cluster_landscape.has_value());
}

// Every missing or malformed resource refuses the stage with the sentence that names it.
TEST(MatchCapabilities, MissingAndMalformedResourcesAreNamed) {
  struct Case {
    std::vector<std::uint8_t> slots;
    std::string removed_sprite;  // an entry of the sprite archive
    std::string removed_water;   // an entry of the water archive
    std::string broken_sprite;   // an entry of the sprite archive replaced by three bytes
    std::string message;         // the whole sentence, or its start when it ends with "..."
  };
  // Each entry stocks one slot and spoils one resource which that slot needs. Slot 2 appears twice
  // because it needs two separate sprites, and a missing one must be named by its own path.
  const std::vector<Case> cases{
      {{2}, "data\\spr\\hmissil2.spr", "", "", "The sprite archive is missing data\\spr\\hmissil2.spr."},
      {{2}, "data\\spr\\wbz2lnk.spr", "", "", "The sprite archive is missing data\\spr\\wbz2lnk.spr."},
      {{9}, "data\\spr\\wshotf.spr", "", "", "The sprite archive is missing data\\spr\\wshotf.spr."},
      {{29},
       "",
       "",
       "data\\spr\\wbataim.spr",
       "Selected weapon resource 0x16e (data\\spr\\wbataim.spr): ..."},
      {{27}, "data\\img\\grdl2.img", "", "", "The sprite archive is missing data\\img\\grdl2.img."},
      {{47}, "data\\spr\\wnukelk.spr", "", "", "The sprite archive is missing data\\spr\\wnukelk.spr."},
      {{6}, "", "cluster.spr", "", "Projectile water archive ..."},
      {{37}, "data\\spr\\petrol4.spr", "", "", "The sprite archive is missing data\\spr\\petrol4.spr."},
      {{28}, "data\\spr\\wbsbswn.spr", "", "", "The sprite archive is missing data\\spr\\wbsbswn.spr."},
      {{7}, "data\\spr\\wbanbak.spr", "", "", "The sprite archive is missing data\\spr\\wbanbak.spr."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = test::complete_match_data();
    if (!c.removed_sprite.empty()) data.sprites.remove(c.removed_sprite);
    if (!c.removed_water.empty()) data.water.remove(c.removed_water);
    if (!c.broken_sprite.empty()) data.sprites.set(c.broken_sprite, std::vector<std::uint8_t>{1, 2, 3});
    // The folder is made from the data after the removals above; the order matters, as the match
    // has to load the altered archives.
    MatchFolder match(data);
    resources::MatchResources loaded = match.load();
    std::array<std::uint8_t, 49> stock{};
    for (const std::uint8_t s : c.slots) stock[s] = 1;
    // Starts without weapons: the stocked slot has to be appended by the weapon step before its
    // resources are requested.
    auto config = capability_config(2, stock, {});
    const auto setup = setup_with(1, 0);
    const auto refused = prepare_match_capabilities(setup, config, loaded, match.sources(), {}, match.layout);
    ASSERT_FALSE(refused.has_value()) << c.message;
    // The three dots are cut off and the rest must be the start of the refusal: "Projectile water
    // archive ..." is compared by its first 25 characters, including the trailing space.
    if (c.message.ends_with("...")) {
      EXPECT_TRUE(refused.error().message().starts_with(c.message.substr(0, c.message.size() - 3)))
          << refused.error().message();
    } else {
      EXPECT_EQ(refused.error().message(), c.message);
    }
    // Every refusal comes before the layout is called, so a match with incomplete resources is
    // never laid out.
    EXPECT_EQ(match.layout.calls, 0);
  }
}

}  // namespace
}  // namespace zk::capabilities
