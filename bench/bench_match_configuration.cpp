// Match configuration speed: the checked configuration of a setup of six teams with the default option
// scheme and a playable weapon scheme, with every weapon profile the teams carry, as the preparation
// worker builds it twice per match. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace bench_match_configuration {
namespace {

using namespace zk;

// The team selection and setup rules the shell would give for the benchmark's setup.
class FixedSetupServices final : public configuration::SetupServices {
 public:
  // Stays at its defaults until six_team_setup stores the effects it works out from the two
  // schemes; resolve_setup_rules then hands out a copy.
  formats::SetupRuleEffects rules{};

  [[nodiscard]] std::expected<std::vector<configuration::SelectedPoolTeam>, std::string> select_pool_teams(
      const formats::TeamPool& pool,
      std::span<const std::int32_t, configuration::kMaxTeams> selection) const override {
    std::vector<configuration::SelectedPoolTeam> teams;
    // Teams come out in slot order, and each keeps both its slot and its pool index, because the
    // two can differ once a slot is left empty.
    for (std::size_t slot = 0; slot < configuration::kMaxTeams; ++slot) {
      // A negative selection means an empty slot. It has to be skipped before the cast below,
      // which would turn -1 into the pool index 4,294,967,295.
      if (selection[slot] < 0) continue;
      const auto index = static_cast<std::uint32_t>(selection[slot]);
      auto record = formats::team_pool_record(pool.bytes(), index);
      // One unreadable record fails the whole selection, so the caller never gets a partial list.
      if (!record) return std::unexpected(record.error().message());
      teams.push_back({*record, static_cast<std::uint8_t>(slot), index});
    }
    return teams;
  }
  [[nodiscard]] configuration::SetupRulesResult resolve_setup_rules() const override { return rules; }
};

// Keeps the inputs together with the services whose rules were worked out from the same schemes,
// so that the two cannot drift apart between benchmarks.
struct BenchSetup {
  configuration::MatchConfigurationInputs inputs;
  FixedSetupServices services;
};

// Six teams of three tumbets; the fourth team is a computer team.
BenchSetup six_team_setup() {
  BenchSetup bench;
  configuration::ConfigurationSetup& setup = bench.inputs.setup;
  std::vector<testkit::TeamRecordContent> teams;
  for (std::size_t t = 0; t < 6; ++t) {
    testkit::TeamRecordContent team;
    team.name = "Team " + std::to_string(t + 1);
    team.speech_bank = "English";
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = "Tumbet " + std::to_string(t + 1) + "-" + std::to_string(m + 1);
    team.control_word = t == 3 ? 50 : 0;
    teams.push_back(team);
    // Entries count from one and selections from zero: the fourth team (t = 3) has entry 4 and
    // selects pool record 3.
    setup.team_entries.push_back(t + 1);
    setup.team_selection[t] = static_cast<std::int32_t>(t);
    setup.options.tumbets_per_team[t] = 3;
  }
  setup.team_pool = *formats::retain_team_pool(testkit::write_team_pool(teams));

  setup.option_scheme = *formats::read_option_scheme(testkit::write_default_option_scheme());
  // The view needs the scheme stored just above. It is read twice: for the projected fields here
  // and for the setup rules further down.
  const auto view = setup.option_scheme->view();
  setup.option_projection.fields = formats::project_option_scheme(*view, 0);
  // The projection and the draft carry the same number, 1, as the weapon scheme and its draft
  // below both carry 2. Change each pair together.
  setup.option_projection.scheme_identity = 1;
  setup.draft_option_scheme = 1;

  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  configuration::SetupWeaponScheme weapons;
  // std::copy does not check the destination, so the written image must not be longer than the
  // array in SetupWeaponScheme.
  std::copy(image.begin(), image.end(), weapons.image.begin());
  weapons.identity = 2;
  weapons.words = *formats::decode_game_weapon_values(formats::frontend_word_table(image));
  setup.weapon_scheme = weapons;
  setup.draft_weapon_scheme = 2;

  // This comes last because the rules combine the option view with the inventory read from the
  // weapon image.
  bench.services.rules =
      formats::apply_setup_rule_effects(*view, {}, formats::weapon_scheme_inventory(image, false));
  bench.inputs.landscape_archive_path = {'l', 'e', 'v', 'e', 'l'};
  bench.inputs.sprite_archive_path = {'g', 'f', 'x'};
  return bench;
}

// The setup is built once, outside the timing. Each iteration builds a fresh configuration from
// the same constant inputs, and its destruction at the end of the loop body is timed too.
void match_configuration(benchmark::State& state) {
  const BenchSetup bench = six_team_setup();
  std::size_t weapons = 0;
  for (auto _ : state) {
    auto config = configuration::build_match_configuration(bench.inputs, std::nullopt, 96, bench.services);
    if (!config) {
      state.SkipWithError(config.error().c_str());
      break;
    }
    // Every pass overwrites the count, so the counter reports the last configuration built, or 0
    // when the first one fails.
    weapons = config->weapons.size();
    benchmark::DoNotOptimize(config);
  }
  state.counters["weapons"] = static_cast<double>(weapons);
}

// Times only the check of the already decoded weapon words; neither decoding nor building a
// configuration is included.
void scheme_consumer_check(benchmark::State& state) {
  const BenchSetup bench = six_team_setup();
  for (auto _ : state) {
    auto checked = configuration::check_weapon_scheme_consumers(*bench.inputs.setup.weapon_scheme->words);
    benchmark::DoNotOptimize(checked);
  }
}

}  // namespace

BENCHMARK(match_configuration)->Unit(benchmark::kMicrosecond);
BENCHMARK(scheme_consumer_check)->Unit(benchmark::kMicrosecond);

}  // namespace bench_match_configuration
