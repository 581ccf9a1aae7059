// The match configuration from the setup: the checks of the setup in their fixed order (teams, team
// sizes, start order and fuse, team pool, option scheme, weapon scheme, setup rules), then the teams,
// the roster, the weapons, the computer players and the option words. The first refusal ends the
// build; nothing is kept of a refused build.
#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/option_words.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::configuration {

namespace {

constexpr std::size_t kMinTeams = 2;
constexpr std::uint8_t kMaxFuseSeconds = 5;
constexpr std::uint8_t kNuclearSlot = 47;
constexpr std::uint8_t kShotgunSlot = 9;
constexpr std::uint8_t kSceneDetail = 5;
// 15728 / 65536 is about 0.24.
constexpr std::int64_t kFullGravity = 15728;  // 100 % gravity, 16.16 per tick squared
constexpr std::uint32_t kMaxStartingHealth = 200;

// Option words read from the scheme itself.
constexpr std::size_t kRoundMinutesWord = 0;
// These are word indices into the scheme, not byte offsets.
constexpr std::size_t kTurnSecondsWord = 1;
constexpr std::size_t kInitialRetreatWord = 2;
constexpr std::size_t kRetreatWord = 3;
constexpr std::size_t kWindWord = 7;
constexpr std::size_t kFallDamageWord = 12;
constexpr std::size_t kPreActionPauseWord = 21;

// Keeps the value modulo 256, so 300 would become 44 and -1 would become 255. The callers pass
// words of a scheme that has been range-checked.
std::uint8_t low_byte(std::int32_t word) noexcept {
  return static_cast<std::uint8_t>(word);
}

// A word the range check guarantees.
std::int32_t checked_word(base::Bytes scheme, std::size_t index) {
  // Call this only after `check_option_scheme_ranges` has accepted the scheme. A missing word here
  // is a broken program rule and not a user's mistake, so it goes to `ZK_CHECK` and not into a
  // refusal sentence.
  const std::optional<std::int32_t> word = formats::option_word(scheme, index);
  ZK_CHECK(word.has_value(), "a range-checked option scheme holds words 0 to 30");
  return *word;
}

// Lets `ZK_TRY_WITH` turn a pool error into the string error used throughout the build.
std::string pool_error_text(const formats::TeamPoolError& error) {
  return error.message();
}

// Step 11: the team of position t from its pool team and draft entry.
std::expected<ConfigTeam, std::string> read_team(const SelectedPoolTeam& pool_team, std::uint64_t entry,
                                                 std::size_t t, std::uint8_t tumbets) {
  ConfigTeam team;
  // All eight names are read and copied, but only those of playing tumbets must be filled. With
  // `tumbets` = 3, members 0 to 2 need a name; for m = 3 the test 4 <= 3 fails and an empty name
  // passes. A name the pool cannot deliver refuses the team at any position.
  for (std::size_t m = 0; m < kMaxMembers; ++m) {
    const base::Bytes name =
        ZK_TRY_WITH(formats::team_member_name_text(pool_team.record, m), pool_error_text);
    if (name.empty() && m + 1 <= tumbets)
      return std::unexpected(fmt::format("Team {} needs a name for tumbet {}.", t + 1, m + 1));
    // Copied because `name` is only a view of the record, which is itself a view into the pool;
    // the configuration has to outlive both.
    team.tumbet_names[m].assign(name.begin(), name.end());
  }
  const base::Bytes name = ZK_TRY_WITH(formats::team_name_text(pool_team.record), pool_error_text);
  const base::Bytes bank = ZK_TRY_WITH(formats::team_speech_bank_text(pool_team.record), pool_error_text);
  team.name.assign(name.begin(), name.end());
  team.speech_bank.assign(bank.begin(), bank.end());
  team.app_id = entry;
  // `selected_slot` is the place in the selection and `raw_team` the place in the setup order.
  // They differ as soon as an earlier slot is empty.
  team.selected_slot = pool_team.slot;
  team.raw_team = static_cast<std::uint8_t>(t + 1);
  return team;
}

}  // namespace

std::expected<MatchConfiguration, std::string> build_configuration_core(const ConfigurationSetup& setup,
                                                                        std::uint8_t friction,
                                                                        const SetupServices& services) {
  const SupportedMatchOptions& options = setup.options;
  const std::size_t n = setup.team_entries.size();
  // The upper bound also protects the arrays of `kMaxTeams` entries that are indexed by team
  // position further down.
  if (n < kMinTeams || n > kMaxTeams)
    return std::unexpected("Select two through six teams for local hotseat.");
  ZK_TRY(validate_team_sizes(options.tumbets_per_team, n));
  // A first team of 0 passes and stands for the start order; with four teams, 4 is the highest
  // accepted value and 5 is refused.
  if (options.first_team > n || options.fuse_seconds < 1 || options.fuse_seconds > kMaxFuseSeconds)
    return std::unexpected(
        "Choose original start order or a selected starting team, and a fuse from one through five.");

  if (!setup.team_pool) return std::unexpected("Import the selected teams before starting.");
  const std::vector<SelectedPoolTeam> pool_teams =
      ZK_TRY(services.select_pool_teams(*setup.team_pool, setup.team_selection));
  // From here on `pool_teams[t]` and `team_entries[t]` are both valid for every t below n, which
  // the loops below rely on.
  if (pool_teams.size() != n)
    return std::unexpected("The retained team pool does not match the selected teams.");

  if (!setup.option_scheme) return std::unexpected("Import an option scheme before starting.");
  const base::Bytes scheme = setup.option_scheme->bytes();
  // Has to come before the `checked_word` calls and the `view()` check below, which treat an
  // unchecked scheme as a program error.
  ZK_TRY_WITH(formats::check_option_scheme_ranges(scheme),
              [](const formats::OptionSchemeError& e) { return e.message(); });
  const SetupOptionProjection& projection = setup.option_projection;
  if (projection.status == SetupOptionProjection::kUnavailable)
    return std::unexpected("The selected option scheme is unavailable.");
  // The first test is needed because two absent identities compare equal and would otherwise pass
  // as a match.
  if (!setup.draft_option_scheme || setup.draft_option_scheme != projection.scheme_identity)
    return std::unexpected("The option scheme changed. Select the current scheme before starting.");

  if (!setup.weapon_scheme) return std::unexpected("Import a weapon scheme before starting.");
  // An absent draft identity is unequal to any value, so this one comparison covers the missing
  // and the changed scheme.
  if (setup.draft_weapon_scheme != setup.weapon_scheme->identity)
    return std::unexpected("The weapon scheme changed. Select the current scheme before starting.");
  // The error value is the GAME offset, printed in hexadecimal: 0x1a4 gives "GAME0x1a4".
  if (!setup.weapon_scheme->words)
    return std::unexpected(
        fmt::format("Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable",
                    setup.weapon_scheme->words.error()));
  const weapons::GameWords& words = *setup.weapon_scheme->words;
  ZK_TRY(check_weapon_scheme_consumers(words));

  // Two layers: `ZK_TRY` passes on the sentence that refused the rules, and the remaining optional
  // is empty when they were never prepared.
  const std::optional<formats::SetupRuleEffects> rules = ZK_TRY(services.resolve_setup_rules());
  if (!rules) return std::unexpected("The selected schemes could not be prepared.");

  MatchConfiguration config;
  // Positions from n upwards stay 0, which `build_cpu_settings` reads as not being a computer
  // team.
  std::array<std::uint8_t, kMaxTeams> difficulty{};
  config.teams.reserve(n);
  for (std::size_t t = 0; t < n; ++t) {
    difficulty[t] = formats::team_control_value(pool_teams[t].record);
    config.teams.push_back(
        ZK_TRY(read_team(pool_teams[t], setup.team_entries[t], t, options.tumbets_per_team[t])));
  }

  for (std::size_t t = 0; t < n; ++t) {
    // The rules are indexed by selection slot, the configuration by team position. With slots 0, 2
    // and 5 chosen, position 1 takes its health and inventory from slot 2.
    const std::uint8_t slot = pool_teams[t].slot;
    ZK_CHECK(slot < kMaxTeams, "a selected team's slot is 0 to 5");
    // Slot 2, member 3 reads entry 2 × 8 + 3 = 19. All eight values are copied whatever the team
    // size; `count` below tells how many of them play.
    for (std::size_t m = 0; m < kMaxMembers; ++m)
      config.roster[t].health[m] = rules->health[slot * kMaxMembers + m];
    config.initial_inventory[t] = rules->inventory[slot];
    config.roster[t].count = options.tumbets_per_team[t];
  }

  // Needs the inventory rows filled by the loop above, so it cannot move ahead of it.
  config.weapons = ZK_TRY_WITH(
      weapons::build_hotseat_weapons(words, config.initial_inventory, projection.fields.additional_shots),
      [](base::TextError e) { return std::move(e).message(); });
  config.nuclear = ZK_TRY_WITH(weapons::require_nuclear_descriptor(words, kNuclearSlot),
                               [](base::TextError e) { return std::move(e).message(); });
  // Stays null when every team is human, which is how the configuration says that there are no
  // computer players.
  if (std::optional<CpuSettings> cpu = ZK_TRY(build_cpu_settings(difficulty, words)))
    config.cpu = std::make_shared<const CpuSettings>(std::move(*cpu));

  const weapons::MatchGameWords source(words);
  config.descriptor = weapons::game_descriptor_words(words);
  for (std::size_t s = 0; s < kWeaponSlots; ++s) {
    const auto slot = static_cast<std::uint8_t>(s);
    // A slot without this setting gets 0.
    config.selection_words[s] =
        static_cast<std::uint32_t>(source.setting_or(slot, weapons::kSelectionCode, 0));
    // Only the fallback for a scheme without the setting: 2 for slot 9 and 1 for the others. A
    // value in the scheme wins over it. Slot 0 is not looked up at all and gets 0.
    const std::int32_t limit = slot == kShotgunSlot ? 2 : 1;
    config.action_limits[s] =
        slot == 0 ? 0 : static_cast<std::uint32_t>(source.setting_or(slot, weapons::kActionLimitCode, limit));
    // A word the scheme does not have means no delay.
    config.initial_delay[s] =
        static_cast<std::uint32_t>(source.word(weapons::initial_delay_key(slot)).value_or(0));
  }

  config.explicit_first_team = options.first_team;
  config.turn_seconds = static_cast<std::uint16_t>(checked_word(scheme, kTurnSecondsWord));
  config.retreat_seconds = low_byte(checked_word(scheme, kRetreatWord));
  // The team just before the starting one, in a circle. With four teams, first team 3 gives 2,
  // while 1 gives 4, because team 1 follows the last. The start order setting 0 gives 4 as well.
  config.previous_team = options.first_team <= 1 ? static_cast<std::uint8_t>(n)
                                                 : static_cast<std::uint8_t>(options.first_team - 1);
  // Multiplied before dividing, so that the percentage is not lost: 50 % gives 7864. The division
  // cuts the fraction, so 33 % gives 5190 from 5190.24.
  config.gravity = static_cast<std::int32_t>(std::int64_t{options.gravity_percent} * kFullGravity / 100);
  config.scene_detail = kSceneDetail;
  // Minutes to seconds, 30 becoming 1800. The 16-bit field has room for 1092 minutes.
  config.round_seconds = static_cast<std::uint16_t>(checked_word(scheme, kRoundMinutesWord) * 60);
  // This and the other `projection.fields` values come from the setup's projection, the remaining
  // ones from the scheme's words. The identity check above ties the projection to the scheme
  // chosen in the draft.
  config.girder_restrict_word = projection.fields.girder_limit;
  config.reduce_energy = projection.fields.energy_reduction != 0;
  config.turn_off_user_select = projection.fields.user_selection_off != 0;
  config.hide_time = projection.fields.hide_time != 0;
  config.force_borders = projection.fields.border != 0;
  config.dud_mines = projection.fields.dud_mines != 0;
  config.secret_weapons = projection.fields.secret_weapons != 0;
  config.wind_percent = low_byte(checked_word(scheme, kWindWord));
  const auto view = setup.option_scheme->view();
  ZK_CHECK(view.has_value(), "a range-checked option scheme has a supported length");
  config.friction = formats::option_friction(*view, friction);
  config.fall_damage = low_byte(checked_word(scheme, kFallDamageWord));
  config.water_rise_pixels = projection.fields.water_rise;
  config.tumbet_selection_mode = projection.fields.tumbet_selection;
  config.pre_action_pause_seconds = low_byte(checked_word(scheme, kPreActionPauseWord));
  config.initial_retreat_seconds = low_byte(checked_word(scheme, kInitialRetreatWord));
  config.initial_fuse = options.fuse_seconds;
  return config;
}

std::expected<MatchConfiguration, std::string> build_match_configuration(
    const MatchConfigurationInputs& inputs, std::optional<std::span<const std::uint8_t>> preloaded_landscape,
    std::uint8_t friction, const SetupServices& services) {
  MatchConfiguration config = ZK_TRY(build_configuration_core(inputs.setup, friction, services));
  // The core has already refused an absent scheme with its own "Import ..." sentence; these two
  // tests guard the dereferences that follow.
  if (!inputs.setup.option_scheme) return std::unexpected("Select an option scheme.");
  if (!inputs.setup.weapon_scheme) return std::unexpected("Select a weapon scheme.");
  const base::Bytes options = inputs.setup.option_scheme->bytes();
  // Copied, so the configuration does not depend on the setup's lifetime.
  config.option_scheme_bytes.assign(options.begin(), options.end());
  const formats::WeaponImage& weapons = inputs.setup.weapon_scheme->image;
  config.weapon_scheme_bytes.assign(weapons.begin(), weapons.end());
  config.landscape_archive_path = inputs.landscape_archive_path;
  config.sprite_archive_path = inputs.sprite_archive_path;
  // Without preloaded bytes the digest stays absent. A span that is present but empty still gets
  // one, that of zero bytes.
  if (preloaded_landscape) config.landscape_digest = base::sha256(*preloaded_landscape);
  return config;
}

std::expected<formats::OptionScheme, std::string> quick_start_option_scheme(std::uint32_t starting_health) {
  if (starting_health < 1 || starting_health > kMaxStartingHealth)
    return std::unexpected("Choose starting health between one and 200.");
  const formats::OptionScheme defaults = formats::default_option_scheme();
  // A separate copy of the default scheme's bytes, edited in place below.
  std::vector<std::uint8_t> bytes(defaults.bytes().begin(), defaults.bytes().end());
  auto set_word = [&bytes](std::size_t word, std::int32_t value) {
    static_cast<void>(formats::put_option_word(bytes, word, value));
  };
  // Word 0 is in minutes; `build_configuration_core` turns the 30 into 1800 seconds.
  set_word(0, 30);
  for (const std::size_t word : {4, 7, 13, 15, 16, 19, 23, 29}) set_word(word, 0);
  // The range test at the top keeps the value within 1 to 200, so the conversion to a signed word
  // cannot change it.
  set_word(28, static_cast<std::int32_t>(starting_health));
  // The edited bytes are read back and range-checked, so the returned scheme has passed the same
  // range check that the core applies later.
  formats::OptionScheme scheme = ZK_TRY_WITH(formats::read_option_scheme(bytes),
                                             [](const formats::OptionSchemeError& e) { return e.message(); });
  ZK_TRY_WITH(formats::check_option_scheme_ranges(scheme.bytes()),
              [](const formats::OptionSchemeError& e) { return e.message(); });
  return scheme;
}

// Compares the whole tables, so rows of positions without a team count too.
bool initial_inventory_eq(const weapons::InitialInventory& a, const weapons::InitialInventory& b) {
  return a == b;
}

}  // namespace zk::configuration
