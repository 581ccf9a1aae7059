// Scheme projection speed: reading, checking and projecting an option scheme and a weapon scheme
// together, as a match start does (option rule fields and setup effects; the frontend word table,
// the GAME weapon values and the starting inventory). Goal: under 20 µs for both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"

namespace bench_scheme_projection {
namespace {

// The writer runs once, on the first call, and the static vector keeps its bytes, so later calls
// return a reference to the same data without building it again.
const std::vector<std::uint8_t>& option_bytes() {
  static const std::vector<std::uint8_t> bytes = zk::testkit::write_default_option_scheme();
  return bytes;
}

// Kept like the option bytes: built at the first call, then shared by every benchmark that reads a
// weapon scheme.
const std::vector<std::uint8_t>& weapon_bytes() {
  static const std::vector<std::uint8_t> bytes = zk::testkit::write_playable_weapon_scheme();
  return bytes;
}

void option_part(benchmark::State& state) {
  using namespace zk::formats;
  // Value-initialized and made before the loop, so preparing the inventories is not part of the
  // measured time.
  const std::array<WeaponInventory, kSetupTeams> carried{};
  WeaponInventory base{};
  // A constant 3 in every element stands for the base inventory, which lets this part run without
  // touching a weapon scheme.
  base.fill(3);
  for (auto _ : state) {
    auto scheme = read_option_scheme(option_bytes());
    auto view = check_option_scheme_ranges(scheme->bytes());
    const OptionRuleFields fields = project_option_scheme(*view, 50);
    const SetupRuleEffects effects = apply_setup_rule_effects(*view, carried, base);
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(effects);
  }
}

void weapon_part(benchmark::State& state) {
  using namespace zk::formats;
  for (auto _ : state) {
    auto scheme = copy_weapon_scheme(weapon_bytes());
    const FrontendWordTable table = frontend_word_table(scheme->image());
    auto values = decode_game_weapon_values(table);
    // The inventory is read straight from the image, not from the word table, so it does not
    // depend on the two steps above.
    const WeaponInventory inventory = weapon_scheme_inventory(scheme->image(), false);
    benchmark::DoNotOptimize(values);
    benchmark::DoNotOptimize(inventory);
  }
}

void both_schemes(benchmark::State& state) {
  using namespace zk::formats;
  const std::array<WeaponInventory, kSetupTeams> carried{};
  for (auto _ : state) {
    auto options = read_option_scheme(option_bytes());
    auto view = check_option_scheme_ranges(options->bytes());
    auto weapons = copy_weapon_scheme(weapon_bytes());
    const FrontendWordTable table = frontend_word_table(weapons->image());
    auto values = decode_game_weapon_values(table);
    // The real base inventory replaces the constant of option_part, so the weapon scheme must be
    // copied and projected before the setup effects can be applied.
    const WeaponInventory base = weapon_scheme_inventory(weapons->image(), false);
    const OptionRuleFields fields = project_option_scheme(*view, 50);
    const SetupRuleEffects effects = apply_setup_rule_effects(*view, carried, base);
    benchmark::DoNotOptimize(values);
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(effects);
  }
}

}  // namespace

BENCHMARK(option_part)->Unit(benchmark::kMicrosecond);
BENCHMARK(weapon_part)->Unit(benchmark::kMicrosecond);
BENCHMARK(both_schemes)->Unit(benchmark::kMicrosecond);

}  // namespace bench_scheme_projection
