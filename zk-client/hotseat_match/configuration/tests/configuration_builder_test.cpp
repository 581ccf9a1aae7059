/*
 * Exercises the path from a chosen setup to a finished match configuration, with scripted services
 * standing in for team selection and scheme rules. Most tests start from a valid setup, change one
 * thing and compare either the built fields or the exact refusal sentence. Expected values are
 * often computed through the same format and weapon functions that define them, so these tests
 * check the wiring rather than the tables. The later tests take the computer-player settings, the
 * quick-start scheme, the lists of settings read and the added setup sources on their own.
 */
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "scheme_consumers.h"
#include "setup_fixture.h"
#include "zk/base/sha256.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::configuration {
namespace {

using testing::ScriptedSetupServices;
using testing::valid_setup;

// Turns name bytes into a string so that they compare with literals and print readably when a
// check fails.
std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Expected values come from the format's own default table, so a changed default does not need a
// second edit here.
std::int32_t default_word(std::size_t word) {
  return formats::option_word_default(word);
}

// Writes a scheme that differs from the defaults in a single word. The value is not checked here,
// which lets tests produce schemes that a range check must refuse.
std::vector<std::uint8_t> option_scheme_with(std::size_t word, std::int32_t value) {
  testkit::OptionWords words = testkit::default_option_words();
  words[word] = value;
  return testkit::write_option_scheme(words);
}

// Walks through the fields of a plain build with two teams of four and no computer players.
TEST(BuildConfigurationCore, DefaultSetupOfTwoTeams) {
  ScriptedSetupServices services;
  const ConfigurationSetup setup = valid_setup(2, 4, services);
  // The second argument is the friction carried in, which the friction cases further down pin.
  const auto built = build_configuration_core(setup, 77, services);
  ASSERT_TRUE(built.has_value()) << built.error();
  const MatchConfiguration& config = *built;
  const weapons::GameWords& words = *setup.weapon_scheme->words;

  ASSERT_EQ(config.teams.size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    const ConfigTeam& team = config.teams[t];
    EXPECT_EQ(text(team.name), "Team " + std::to_string(t + 1));
    EXPECT_EQ(text(team.speech_bank), "Bank" + std::to_string(t + 1));
    // The eighth name is present although only four tumbets play: all names are carried over, not
    // just those in use.
    EXPECT_EQ(text(team.tumbet_names[7]), "T" + std::to_string(t + 1) + "-8");
    EXPECT_EQ(team.app_id, 1000 + t);
    // The selected slot counts from zero and the raw team from one, so the first team has 0 and 1.
    EXPECT_EQ(team.selected_slot, t);
    EXPECT_EQ(team.raw_team, t + 1);
    EXPECT_EQ(config.roster[t].count, 4);
    EXPECT_EQ(config.roster[t].health[0], default_word(28));
  }
  // Only two teams play, so the roster row of the third position must stay zero.
  EXPECT_EQ(config.roster[2].count, 0);
  EXPECT_EQ(config.roster[2].health[0], 0);

  // The weapons are the hotseat list over the rules' inventory; rows of absent positions are zero.
  const formats::SetupRuleEffects rules = testing::setup_rules(setup);
  EXPECT_EQ(config.initial_inventory[0], rules.inventory[0]);
  EXPECT_EQ(config.initial_inventory[2], formats::WeaponInventory{});
  // Built a second time from the finished inventory and option word 13, so the list in the
  // configuration must agree with the inventory stored beside it.
  const auto hotseat = weapons::build_hotseat_weapons(words, config.initial_inventory,
                                                      static_cast<std::uint8_t>(default_word(13)));
  ASSERT_TRUE(hotseat.has_value()) << hotseat.error().message();
  EXPECT_EQ(config.weapons, *hotseat);
  ASSERT_GE(config.weapons.size(), 2u);
  EXPECT_EQ(config.weapons[0].id, 1);
  EXPECT_EQ(config.weapons[1].id, 5);
  EXPECT_EQ(config.nuclear, (NuclearRule{64, 1, -1}));
  EXPECT_EQ(config.descriptor, weapons::game_descriptor_words(words));
  // No team here has a difficulty, so there are no computer settings at all, rather than settings
  // full of zeros.
  EXPECT_EQ(config.cpu, nullptr);

  // Selection words, action limits and initial delays of every slot.
  const weapons::MatchGameWords source(words);
  for (std::uint8_t s = 0; s < kWeaponSlots; ++s) {
    // A slot without setting 0x48 gets the selection word 0.
    EXPECT_EQ(config.selection_words[s], static_cast<std::uint32_t>(source.setting_or(s, 0x48, 0))) << int(s);
    // The limit used when the scheme has no setting 0x50: slot 9 gets 2 and the others 1. Slot 0
    // is 0 whatever the scheme holds.
    const std::uint32_t fallback = s == 9 ? 2 : 1;
    const auto limit = source.setting(s, 0x50);
    EXPECT_EQ(config.action_limits[s], s == 0  ? 0u
                                       : limit ? static_cast<std::uint32_t>(*limit)
                                               : fallback)
        << int(s);
    // The initial delay is looked up by a key of its own through word(), not by a setting code,
    // and a missing entry counts as 0.
    const auto delay = source.word(weapons::initial_delay_key(s));
    EXPECT_EQ(config.initial_delay[s], delay ? static_cast<std::uint32_t>(*delay) : 0u) << int(s);
  }
  // Slot 36 has no scheme row: no initial delay entry.
  EXPECT_EQ(config.initial_delay[36], 0u);

  // The option words of the default scheme.
  EXPECT_EQ(config.round_seconds, default_word(0) * 60);
  // The turn time is taken over as it stands, while the round time above is multiplied by 60.
  EXPECT_EQ(config.turn_seconds, default_word(1));
  EXPECT_EQ(config.initial_retreat_seconds, default_word(2));
  EXPECT_EQ(config.retreat_seconds, default_word(3));
  // Flag words become true for any nonzero value, not only for 1.
  EXPECT_EQ(config.dud_mines, default_word(6) != 0);
  EXPECT_EQ(config.wind_percent, default_word(7));
  EXPECT_EQ(config.fall_damage, default_word(12));
  EXPECT_EQ(config.hide_time, default_word(14) != 0);
  EXPECT_EQ(config.water_rise_pixels, default_word(15));
  EXPECT_EQ(config.reduce_energy, default_word(16) != 0);
  EXPECT_EQ(config.force_borders, default_word(17) != 0);
  // The word only chooses between two distances: nonzero gives 400 and zero gives 4000.
  EXPECT_EQ(config.girder_restrict_word, default_word(18) != 0 ? 400 : 4000);
  EXPECT_EQ(config.tumbet_selection_mode, default_word(19));
  EXPECT_EQ(config.pre_action_pause_seconds, default_word(21));
  EXPECT_EQ(config.secret_weapons, default_word(27) != 0);
  EXPECT_EQ(config.turn_off_user_select, default_word(30) != 0);

  EXPECT_EQ(config.gravity, 15728);
  EXPECT_EQ(config.scene_detail, std::optional<std::uint8_t>(5));
  EXPECT_EQ(config.initial_fuse, 3);
  EXPECT_EQ(config.explicit_first_team, 0);
  // No starting team was chosen, so the previous team is the last one, here 2; the first-team
  // cases below show the other values.
  EXPECT_EQ(config.previous_team, 2);
  EXPECT_EQ(config.starting_index, 0);
  EXPECT_EQ(config.match_menu_scope, 0);
  EXPECT_FALSE(config.frontend_seed.has_value());
  EXPECT_FALSE(config.frontend_state.has_value());
  // The core build leaves the scheme bytes and the landscape digest empty;
  // build_match_configuration adds them.
  EXPECT_TRUE(config.option_scheme_bytes.empty());
  EXPECT_FALSE(config.landscape_digest.has_value());
}

// Separates a team's position in the match from its selection slot: the second team stands in slot
// 4 while position 1 is where its results must appear.
TEST(BuildConfigurationCore, RosterAndInventoryFollowTheSelectedSlot) {
  ScriptedSetupServices services;
  ConfigurationSetup setup = valid_setup(2, 3, services);
  // The second team stands in selection slot 4.
  setup.team_selection = {0, -1, -1, -1, 1, -1};
  formats::SetupRuleEffects rules = testing::setup_rules(setup);
  // Health is one flat list with eight entries per slot, so slot 4 and tumbet 2 give index 4 * 8 +
  // 2 = 34.
  rules.health[4 * 8 + 2] = 77;
  rules.inventory[4][1] = 9;
  // The scripted rules replace the computed ones, so the 77 and the 9 can only reach the result
  // through slot 4.
  services.rules = rules;
  const auto built = build_configuration_core(setup, 0, services);
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_EQ(built->teams[1].selected_slot, 4u);
  // The raw team is 2 and not 5, so it does not follow the selection slot.
  EXPECT_EQ(built->teams[1].raw_team, 2);
  EXPECT_EQ(built->roster[1].health[2], 77);
  EXPECT_EQ(built->initial_inventory[1][1], 9);
  // The ammunition is indexed by position: the 9 set for slot 4 shows up at index 1.
  EXPECT_EQ(built->weapons.front().ammo[1], 9);
}

// Each case makes one change to an otherwise valid setup and expects the matching sentence word
// for word.
TEST(BuildConfigurationCore, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    // Takes the services as well as the setup, because some refusals come from what the services
    // return.
    std::function<void(ConfigurationSetup&, ScriptedSetupServices&)> change;
    std::string sentence;
  };
  const Case cases[] = {
      {"one team", [](ConfigurationSetup& s, auto&) { s.team_entries.resize(1); },
       "Select two through six teams for local hotseat."},
      {"seven teams", [](ConfigurationSetup& s, auto&) { s.team_entries.resize(7); },
       "Select two through six teams for local hotseat."},
      {"team sizes", [](ConfigurationSetup& s, auto&) { s.options.tumbets_per_team[2] = 1; },
       "For 2 teams choose one through 8 tumbets each, at most 18 total."},
      {"first team", [](ConfigurationSetup& s, auto&) { s.options.first_team = 3; },
       "Choose original start order or a selected starting team, and a fuse from one through five."},
      {"fuse 0", [](ConfigurationSetup& s, auto&) { s.options.fuse_seconds = 0; },
       "Choose original start order or a selected starting team, and a fuse from one through five."},
      {"fuse 6", [](ConfigurationSetup& s, auto&) { s.options.fuse_seconds = 6; },
       "Choose original start order or a selected starting team, and a fuse from one through five."},
      {"no pool", [](ConfigurationSetup& s, auto&) { s.team_pool.reset(); },
       "Import the selected teams before starting."},
      {"selection refused",
       [](auto&, ScriptedSetupServices& v) {
         // A refusal by the selection service must reach the caller unaltered.
         v.selection_refusal = "Selected team names must be distinct (original byte comparison)";
       },
       "Selected team names must be distinct (original byte comparison)"},
      {"selection short", [](auto&, ScriptedSetupServices& v) { v.selection_size = 1; },
       "The retained team pool does not match the selected teams."},
      {"no option scheme", [](ConfigurationSetup& s, auto&) { s.option_scheme.reset(); },
       "Import an option scheme before starting."},
      {"option projection unavailable",
       [](ConfigurationSetup& s, auto&) { s.option_projection.status = SetupOptionProjection::kUnavailable; },
       "The selected option scheme is unavailable."},
      {"option identity absent", [](ConfigurationSetup& s, auto&) { s.draft_option_scheme.reset(); },
       "The option scheme changed. Select the current scheme before starting."},
      {"option identity changed", [](ConfigurationSetup& s, auto&) { s.draft_option_scheme = 5; },
       "The option scheme changed. Select the current scheme before starting."},
      {"no weapon scheme", [](ConfigurationSetup& s, auto&) { s.weapon_scheme.reset(); },
       "Import a weapon scheme before starting."},
      {"weapon identity absent", [](ConfigurationSetup& s, auto&) { s.draft_weapon_scheme.reset(); },
       "The weapon scheme changed. Select the current scheme before starting."},
      {"weapon identity changed", [](ConfigurationSetup& s, auto&) { s.draft_weapon_scheme = 6; },
       "The weapon scheme changed. Select the current scheme before starting."},
      {"division by zero",
       [](ConfigurationSetup& s, auto&) { s.weapon_scheme->words = std::unexpected(std::uint16_t{0xb2c}); },
       "Weapon setting at GAME0xb2c divides by zero; executable setting view unavailable"},
      {"rules refused", [](auto&, ScriptedSetupServices& v) { v.rules = std::unexpected("Rules refused."); },
       "Rules refused."},
      {"rules not prepared", [](auto&, ScriptedSetupServices& v) { v.rules = std::nullopt; },
       "The selected schemes could not be prepared."},
      {"empty tumbet name",
       [](ConfigurationSetup& s, auto&) {
         // Index 1 is the second tumbet, which the sentence counts as 2. With four tumbets
         // playing, its name is needed.
         testkit::TeamRecordContent first = testing::team_content(0);
         first.tumbets[1].clear();
         s.team_pool = testing::team_pool({first, testing::team_content(1)});
       },
       "Team 1 needs a name for tumbet 2."},
      {"computer difficulty byte",
       [](ConfigurationSetup& s, auto&) {
         // A stored 129 negates to the byte 127, since 256 - 129 = 127, which is positive when
         // read as signed.
         s.team_pool = testing::team_pool({testing::team_content(0, 129), testing::team_content(1)});
       },
       "The selected CPU team has an unsupported signed GAME difficulty byte."},
  };
  for (const Case& c : cases) {
    // Services and setup are made anew for each case, so no change carries over into the next one.
    ScriptedSetupServices services;
    ConfigurationSetup setup = valid_setup(2, 4, services);
    c.change(setup, services);
    const auto built = build_configuration_core(setup, 0, services);
    // Must stop the test on a successful build, since error() may only be read when there is no
    // value.
    ASSERT_FALSE(built.has_value()) << c.name;
    EXPECT_EQ(built.error(), c.sentence) << c.name;
  }
}

// Word 1, the turn time, is set to -5. The expected text is taken from the range check itself, so
// the test holds when that wording changes.
TEST(BuildConfigurationCore, OptionSchemeRangeErrorIsReturnedWithItsText) {
  ScriptedSetupServices services;
  ConfigurationSetup setup = valid_setup(2, 4, services);
  testing::set_option_scheme(setup, option_scheme_with(1, -5));
  const auto expected = formats::check_option_scheme_ranges(setup.option_scheme->bytes());
  // Makes sure that -5 really is out of range before its message is used.
  ASSERT_FALSE(expected.has_value());
  const auto built = build_configuration_core(setup, 0, services);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), expected.error().message());
}

TEST(BuildConfigurationCore, GravityFrictionAndPreviousTeam) {
  struct GravityCase {
    std::uint8_t percent;
    std::int32_t gravity;
  };
  // Gravity scales with the percentage: 50 gives half of 15728, which is 7864, and 0 is accepted
  // and gives none.
  for (const GravityCase c : {GravityCase{100, 15728}, GravityCase{50, 7864}, GravityCase{0, 0}}) {
    ScriptedSetupServices services;
    ConfigurationSetup setup = valid_setup(2, 4, services);
    setup.options.gravity_percent = c.percent;
    const auto built = build_configuration_core(setup, 0, services);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(built->gravity, c.gravity) << int(c.percent);
  }

  struct FrictionCase {
    std::int32_t word8;
    // The friction handed to the build, which survives only when word 8 is 0.
    std::uint8_t carried;
    std::uint8_t friction;
  };
  // Word 8 = 10 gives friction 81 by the rule, but the word's range (0 ..= 5) refuses such a scheme
  // before the friction is read: the rule is checked on the bare scheme, the build within the range.
  const std::vector<std::uint8_t> ten = option_scheme_with(8, 10);
  const auto unchecked = formats::check_option_scheme_bytes(ten);
  ASSERT_TRUE(unchecked.has_value());
  // The carried 40 plays no part once the word is nonzero. The results here and below fit 101
  // minus twice the word: 10 gives 81, 5 gives 91 and 1 gives 99.
  EXPECT_EQ(formats::option_friction(*unchecked, 40), 81);
  for (const FrictionCase c :
       {FrictionCase{5, 40, 91}, FrictionCase{1, 40, 99}, FrictionCase{0, 40, 40}, FrictionCase{0, 96, 96}}) {
    ScriptedSetupServices services;
    ConfigurationSetup setup = valid_setup(2, 4, services);
    testing::set_option_scheme(setup, option_scheme_with(8, c.word8));
    const auto built = build_configuration_core(setup, c.carried, services);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(built->friction, c.friction) << c.word8;
  }

  struct FirstTeamCase {
    std::uint8_t first;
    // The team before the starting one, counted from one: first team 3 gives 2. For first team 1
    // it wraps round to the last of the four, and 0, where no team is chosen, gives that same
    // value.
    std::uint8_t previous;
  };
  for (const FirstTeamCase c :
       {FirstTeamCase{0, 4}, FirstTeamCase{1, 4}, FirstTeamCase{3, 2}, FirstTeamCase{4, 3}}) {
    ScriptedSetupServices services;
    ConfigurationSetup setup = valid_setup(4, 4, services);
    setup.options.first_team = c.first;
    const auto built = build_configuration_core(setup, 0, services);
    ASSERT_TRUE(built.has_value()) << built.error();
    EXPECT_EQ(built->explicit_first_team, c.first);
    EXPECT_EQ(built->previous_team, c.previous) << int(c.first);
  }
}

// With three tumbets per team, the names at indexes 3 to 7 are not needed and may be empty, unlike
// the empty second name among the refusals.
TEST(BuildConfigurationCore, EmptyNamesBeyondTheTeamsTumbetCountAreAccepted) {
  ScriptedSetupServices services;
  ConfigurationSetup setup = valid_setup(2, 3, services);
  testkit::TeamRecordContent first = testing::team_content(0);
  for (std::size_t m = 3; m < 8; ++m) first.tumbets[m].clear();
  setup.team_pool = testing::team_pool({first, testing::team_content(1)});
  const auto built = build_configuration_core(setup, 0, services);
  ASSERT_TRUE(built.has_value()) << built.error();
  // An unused empty name is carried over as empty, not replaced.
  EXPECT_TRUE(built->teams[0].tumbet_names[3].empty());
  EXPECT_EQ(text(built->teams[0].tumbet_names[2]), "T1-3");
}

TEST(BuildConfigurationCore, UnreadableTeamTextGivesTheTeamPoolErrorText) {
  ScriptedSetupServices services;
  ConfigurationSetup setup = valid_setup(2, 4, services);
  testkit::TeamRecordContent first = testing::team_content(0);
  first.speech_bank = std::string(36, 'b');  // fills its window: no terminator
  setup.team_pool = testing::team_pool({first, testing::team_content(1)});
  const auto record = formats::team_pool_record(setup.team_pool->bytes(), 0);
  // The record itself must be readable, so that the failure expected below comes from its speech
  // bank text alone.
  ASSERT_TRUE(record.has_value());
  const auto expected = formats::team_speech_bank_text(*record);
  ASSERT_FALSE(expected.has_value());
  const auto built = build_configuration_core(setup, 0, services);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), expected.error().message());
}

// Mixes one human team with two computer teams whose stored difficulties are 100 and 128.
TEST(BuildConfigurationCore, ComputerTeamsGetTheirSettings) {
  ScriptedSetupServices services;
  ConfigurationSetup setup = valid_setup(3, 4, services);
  setup.team_pool = testing::team_pool(
      {testing::team_content(0), testing::team_content(1, 100), testing::team_content(2, 128)});
  const auto built = build_configuration_core(setup, 0, services);
  ASSERT_TRUE(built.has_value()) << built.error();
  ASSERT_NE(built->cpu, nullptr);
  const CpuSettings& cpu = *built->cpu;
  EXPECT_EQ(cpu.teams[0], (CpuTeamEntry{0, 0}));
  EXPECT_EQ(cpu.teams[1], (CpuTeamEntry{1, 100}));
  // A stored 128 is capped, so this team has the same skill as the one with 100; only the raw
  // bytes below tell them apart.
  EXPECT_EQ(cpu.teams[2], (CpuTeamEntry{1, 100}));
  EXPECT_EQ(cpu.raw_difficulty, (std::array<std::uint8_t, 6>{0, 156, 128, 0, 0, 0}));

  // Two builds of the same setup hold their own settings and still compare equal, as the preparation
  // cache compares them; other settings make the configurations differ.
  const auto again = build_configuration_core(setup, 0, services);
  ASSERT_TRUE(again.has_value());
  // Different pointers with equal configurations prove that the settings are compared by content,
  // not by address.
  EXPECT_NE(again->cpu.get(), built->cpu.get());
  EXPECT_EQ(*again, *built);
  MatchConfiguration changed = *again;
  CpuSettings other = cpu;
  other.teams[1].skill = 99;
  // The settings are held as const, so a changed copy is put in place instead of editing the
  // object that the other configuration holds.
  changed.cpu = std::make_shared<const CpuSettings>(other);
  EXPECT_NE(changed, *built);
  changed.cpu = nullptr;
  EXPECT_NE(changed, *built);
}

TEST(BuildCpuSettings, SkillsFromTheDifficultyBytes) {
  // Copies the words out of the temporary scheme, so they remain valid for the rest of the test.
  const weapons::GameWords words = *testing::playable_weapon_scheme().words;
  // Difficulty bytes are the negated stored bytes: stored 1, 50, 100, 128 give -1, -50, -100, -128.
  const std::array<std::uint8_t, 6> difficulty{0, 255, 206, 156, 128, 0};
  const auto settings = build_cpu_settings(difficulty, words);
  ASSERT_TRUE(settings.has_value()) << settings.error();
  // The outer result tells whether the bytes were accepted and the inner one whether any computer
  // team exists, so both are checked before the settings are used.
  ASSERT_TRUE(settings->has_value());
  const std::array<std::uint8_t, 6> skills{0, 1, 50, 100, 100, 0};
  for (std::size_t t = 0; t < 6; ++t) {
    EXPECT_EQ((*settings)->teams[t].skill, skills[t]) << t;
    // In this data a skill of 0 occurs only for human positions, so it can serve as the test for
    // the computer flag.
    EXPECT_EQ((*settings)->teams[t].is_computer, skills[t] != 0 ? 1 : 0) << t;
  }
  EXPECT_EQ((*settings)->raw_difficulty, difficulty);

  const std::array<std::uint8_t, 6> humans{};
  // All zeros is a success without settings, not an error.
  const auto absent = build_cpu_settings(humans, words);
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());

  // Stored byte 129 reads as +127.
  const std::array<std::uint8_t, 6> positive{255, 127, 0, 0, 0, 0};
  // The valid computer team in the first position does not save the call: one positive byte
  // refuses the whole set.
  const auto refused = build_cpu_settings(positive, words);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The selected CPU team has an unsupported signed GAME difficulty byte.");
}

TEST(BuildCpuSettings, DescriptorsTakeTheSchemeSettingsOverTheDefaults) {
  const weapons::GameWords words = *testing::playable_weapon_scheme().words;
  // Byte 200 reads as -56. Its skill does not matter here; one computer team is needed for
  // descriptors to be built at all.
  const auto settings = build_cpu_settings(std::array<std::uint8_t, 6>{200, 0, 0, 0, 0, 0}, words);
  ASSERT_TRUE(settings.has_value() && settings->has_value());
  const std::vector<CpuWeaponDescriptor>& descriptors = (*settings)->descriptor;
  ASSERT_EQ(descriptors.size(), 23u);
  const std::array<std::uint8_t, 23> slots{1,  5,  6,  7,  9,  10, 11, 12, 13, 17, 18, 21,
                                           23, 24, 32, 33, 34, 36, 37, 38, 39, 40, 44};
  // Order matters as well as content, since the checks below pick descriptors by index, with slot
  // 36 at index 17.
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(descriptors[i].physical, slots[i]);

  const weapons::MatchGameWords source(words);
  // Bazooka: cells 0 to 2 are its descriptor words, cell 5 its setting 0x88 from the scheme; the
  // scheme has no setting 0x78 (cell 3) or 0x1d8 (cell 18), which keep the table's defaults.
  const CpuWeaponDescriptor& bazooka = descriptors[0];
  // Reads the same words by another route, as a weapon descriptor, to confirm that codes 0x64,
  // 0x68 and 0x6c are kind, subkind and mode.
  const weapons::GameWeaponDescriptor d = source.descriptor(1);
  EXPECT_EQ(bazooka.cell[0], d.kind);
  EXPECT_EQ(bazooka.cell[1], d.subkind);
  EXPECT_EQ(bazooka.cell[2], d.mode);
  // The setting must exist, otherwise the next check would dereference an empty optional.
  ASSERT_TRUE(source.setting(1, 0x88).has_value());
  EXPECT_EQ(bazooka.cell[5], *source.setting(1, 0x88));
  ASSERT_FALSE(source.setting(1, 0x78).has_value());
  EXPECT_EQ(bazooka.cell[3], 0);
  EXPECT_EQ(bazooka.cell[4], 10771968);
  EXPECT_EQ(bazooka.cell[18], 100);
  // MB Bomb (36) has no scheme row: every cell is the table's.
  const CpuWeaponDescriptor& mb_bomb = descriptors[17];
  EXPECT_EQ(mb_bomb.cell, (std::array<std::int32_t, 20>{3,   260, 0, 0, 0, 1, 0, 100, 0,  5,
                                                        200, 70,  0, 0, 0, 0, 0, 0,   25, 100}));
}

// Pins the words that the quick start sets itself, the health it takes as an argument, and one
// word that it leaves at its default.
TEST(QuickStartOptionScheme, StartingHealthAndTheFixedWords) {
  const auto scheme = quick_start_option_scheme(200);
  ASSERT_TRUE(scheme.has_value()) << scheme.error();
  const base::Bytes bytes = scheme->bytes();
  // Word 0 is the round time, multiplied by 60 in the configuration, so 30 stands for 1800
  // seconds.
  EXPECT_EQ(formats::option_word(bytes, 0), 30);
  for (const std::size_t word : {4, 7, 13, 15, 16, 19, 23, 29})
    EXPECT_EQ(formats::option_word(bytes, word), 0);
  EXPECT_EQ(formats::option_word(bytes, 28), 200);
  // Word 1 is not among the fixed words and keeps its default.
  EXPECT_EQ(formats::option_word(bytes, 1), default_word(1));
  EXPECT_EQ(bytes.size(), formats::kOptionFullBytes);
  EXPECT_TRUE(quick_start_option_scheme(1).has_value());
  // These are the nearest values outside the range; 1 and 200 were accepted above.
  for (const std::uint32_t health : {0u, 201u}) {
    const auto refused = quick_start_option_scheme(health);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Choose starting health between one and 200.");
  }
}

TEST(CheckWeaponSchemeConsumers, TheBuiltInTablesAgree) {
  const weapons::GameWords words = *testing::playable_weapon_scheme().words;
  EXPECT_TRUE(check_weapon_scheme_consumers(words).has_value());
  // Every ordinary map entry is read by the match.
  for (const formats::GameWeaponEntry& entry : formats::game_weapon_view_table()) {
    // Entries marked special are left out, as the match need not read them as a plain setting.
    if (entry.special == 0) {
      EXPECT_TRUE(match_reads_setting(entry.slot, entry.field)) << int(entry.slot);
    }
  }
}

// Records the settings that the builders ask for.
class RecordingWords final : public weapons::GameWordSource {
 public:
  explicit RecordingWords(const weapons::GameWords& words) : words_(words) {}
  // Notes the request before passing it on, so a setting counts as read even when the scheme has
  // no value for it.
  [[nodiscard]] std::optional<std::int32_t> word(std::uint32_t key) const override {
    // A setting key has a zero low byte, the slot in the next byte and the code above them:
    // 0x880100 is code 0x88 of slot 1. Other keys are passed on unrecorded. The slot must be below
    // kWeaponSlots, the size of the array.
    if ((key & 0xFF) == 0) read_[(key >> 8) & 0xFF].insert(static_cast<std::uint16_t>(key >> 16));
    return words_.word(key);
  }
  // Goes straight to the wrapped words, so descriptor reads are not recorded; the builder lists
  // leave them out too.
  [[nodiscard]] weapons::GameWeaponDescriptor descriptor(std::uint8_t slot) const override {
    return words_.descriptor(slot);
  }
  [[nodiscard]] const std::set<std::uint16_t>& read(std::uint8_t slot) const { return read_[slot]; }

 private:
  weapons::MatchGameWords words_;
  // Mutable because word() is const in the interface and still has to record.
  mutable std::array<std::set<std::uint16_t>, kWeaponSlots> read_{};
};

// Runs the real builder for every slot and compares what it asked for with the written list, so a
// new read in a builder fails here until the list is updated.
TEST(CheckWeaponSchemeConsumers, BuilderListsAreWhatTheBuildersRead) {
  const weapons::GameWords words = *testing::playable_weapon_scheme().words;
  weapons::InitialInventory inventory{};
  // Every team gets one of each weapon, so no builder works from an empty inventory.
  for (auto& row : inventory) row.fill(1);
  for (std::uint8_t slot = 1; slot <= 48; ++slot) {
    const RecordingWords recording(words);
    // Slots 29 to 32 have a builder of their own with one more argument; the others share the
    // configured weapon builder.
    const auto built = slot >= 29 && slot <= 32
                           ? weapons::build_mobility_weapon(slot, recording, inventory, 1)
                           : weapons::build_configured_weapon(slot, recording, inventory);
    ASSERT_TRUE(built.has_value()) << int(slot) << ": " << built.error().message();
    const auto listed = weapon_builder_codes(slot);
    // Equality catches both a code missing from the list and one that is no longer read.
    EXPECT_EQ(std::set<std::uint16_t>(listed.begin(), listed.end()), recording.read(slot)) << int(slot);
    // The comparison through sets hides the order, so the ascending order is checked separately.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end())) << int(slot);
  }
}

// Covers what is added to the core result: the scheme bytes, both archive paths and the digest of
// the landscape.
TEST(BuildMatchConfiguration, AddsTheSetupSources) {
  ScriptedSetupServices services;
  MatchConfigurationInputs inputs;
  inputs.setup = valid_setup(2, 4, services);
  inputs.landscape_archive_path = {'l', '.', 'd', 'i', 'r'};
  inputs.sprite_archive_path = {'s', '.', 'd', 'i', 'r'};
  const std::vector<std::uint8_t> landscape{1, 2, 3, 4};
  const auto built = build_match_configuration(inputs, std::span<const std::uint8_t>(landscape), 0, services);
  ASSERT_TRUE(built.has_value()) << built.error();
  const base::Bytes options = inputs.setup.option_scheme->bytes();
  EXPECT_EQ(built->option_scheme_bytes, std::vector<std::uint8_t>(options.begin(), options.end()));
  EXPECT_EQ(built->weapon_scheme_bytes.size(), formats::kWeaponSchemeBytes);
  EXPECT_TRUE(std::equal(built->weapon_scheme_bytes.begin(), built->weapon_scheme_bytes.end(),
                         inputs.setup.weapon_scheme->image.begin()));
  EXPECT_EQ(built->landscape_archive_path, inputs.landscape_archive_path);
  EXPECT_EQ(built->sprite_archive_path, inputs.sprite_archive_path);
  // The digest is taken over the landscape bytes handed in, not over the archive path.
  EXPECT_EQ(built->landscape_digest, base::sha256(landscape));

  // The same setup builds an equal configuration; without a landscape there is no digest.
  const auto again = build_match_configuration(inputs, std::span<const std::uint8_t>(landscape), 0, services);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *built);
  const auto without = build_match_configuration(inputs, std::nullopt, 0, services);
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->landscape_digest.has_value());

  // A refusal from the core build must come through unchanged.
  inputs.setup.option_scheme.reset();
  const auto refused = build_match_configuration(inputs, std::nullopt, 0, services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Import an option scheme before starting.");
}

TEST(InitialInventoryEq, ComparesEveryCount) {
  weapons::InitialInventory a{};
  weapons::InitialInventory b{};
  EXPECT_TRUE(initial_inventory_eq(a, b));
  // Changes a single count in the last team position at slot 48, which a comparison stopping early
  // would miss.
  b[5][48] = 1;
  EXPECT_FALSE(initial_inventory_eq(a, b));
}

// Slots run from 0 to 5, and a higher one from the services breaks their contract: the program
// must end instead of returning a refusal.
TEST(BuildConfigurationCoreDeathTest, SelectedSlotAboveFiveEndsTheProgram) {
  ScriptedSetupServices services;
  const ConfigurationSetup setup = valid_setup(2, 4, services);
  // Wraps the working services and alters one value, so that everything up to the bad slot behaves
  // normally.
  class BrokenSelection final : public SetupServices {
   public:
    explicit BrokenSelection(const ScriptedSetupServices& inner) : inner_(inner) {}
    [[nodiscard]] std::expected<std::vector<SelectedPoolTeam>, std::string> select_pool_teams(
        const formats::TeamPool& pool, std::span<const std::int32_t, kMaxTeams> selection) const override {
      auto teams = inner_.select_pool_teams(pool, selection);
      // Only a successful selection is altered; a refusal is passed through as it is.
      if (teams) teams->back().slot = 6;
      return teams;
    }
    [[nodiscard]] SetupRulesResult resolve_setup_rules() const override {
      return inner_.resolve_setup_rules();
    }

   private:
    // Held by reference, so the wrapped services must outlive this object.
    const ScriptedSetupServices& inner_;
  };
  const BrokenSelection broken(services);
  // The call runs in a child process, so its end does not stop the other tests. The cast drops a
  // result that is never looked at.
  EXPECT_DEATH((void)build_configuration_core(setup, 0, broken), "");
}

}  // namespace
}  // namespace zk::configuration
