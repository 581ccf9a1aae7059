// Seeded soak of ordinary play through the runtime: prepared matches of two to four teams carrying
// every weapon of the scheme, each driven for many turns by a reproducible generator of what players
// do (walk, jump, backflip, aim, select each weapon in turn and fire, charge or release it, set the
// fuse and bounce, choose targets, use tools, skip, surrender, pause). Admission may refuse any of
// it; what it accepts must never make a tick fail, so every tick is checked. A failure names the
// seed and the last commands admitted, so that it can be replayed alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/step_settings.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"

namespace zk::runtime {
namespace {

// Long enough for each match's walk to reach the end of its share, although a turn now and then waits
// many seconds for what a shot left behind: a mine arming and then burning its fuse, a vase's long
// fuse and then its fragments' fuses, a tumbet sliding down a long slope.
constexpr int kSoakTicksPerMatch = 2000;
constexpr int kSoakLeastTurns = 3;
// The soak runs one match per seed, seeds 1 to kSoakSeeds. The match of seed n walks the weapons
// n - 1, n - 1 + kSoakSeeds, n - 1 + 2 kSoakSeeds ... of the scheme, so that the matches share the
// scheme out and every weapon is tried in one of them.
constexpr std::size_t kSoakSeeds = 4;

constexpr std::size_t kSoakTrailLength = 12;
constexpr std::uint32_t kSoakDrownSprite = 500;
constexpr std::int32_t kSoakSpriteRate = 0x40000;
constexpr std::uint8_t kSoakPress = static_cast<std::uint8_t>(ControlSubKind::kPress);
constexpr std::uint8_t kSoakRelease = static_cast<std::uint8_t>(ControlSubKind::kRelease);
constexpr std::uint8_t kSoakShortcut = static_cast<std::uint8_t>(ControlSubKind::kShortcutKey);
constexpr std::uint8_t kSoakPointer = static_cast<std::uint8_t>(ControlSubKind::kPointerButton);

// A small generator whose sequence is the same on every platform and standard library.
class SoakRandom {
 public:
  explicit SoakRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() noexcept {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) noexcept { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Every GAME weapon slot, two of each, for `teams` teams of one or two tumbets. A weapon a sweep holds
// the walk at is carried even when the hotseat list leaves it out (the strikes without a carrier).
match_testkit::PreparedMatchRecipe soak_recipe(std::uint64_t seed, std::optional<std::uint32_t> forced) {
  const std::size_t teams = 2 + seed % 3;
  const std::size_t members = 1 + (seed / 3) % 2;
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(teams, members);
  for (std::size_t code = 1; code < configuration::kWeaponSlots; ++code) recipe.starting_inventory[code] = 2;
  recipe.turn_seconds = 5;
  recipe.retreat_seconds = 1;
  recipe.match_seed = static_cast<std::uint32_t>(0x5EED + seed);
  recipe.terrain_seed = static_cast<std::uint32_t>(0x1E240 + (seed & 1 ? 0 : seed));
  if (forced && *forced < configuration::kWeaponSlots)
    recipe.beyond_hotseat.push_back(static_cast<std::uint8_t>(*forced));
  return recipe;
}

// The number of weapons in the share of the match that starts its walk at `first`.
constexpr std::size_t soak_share(std::size_t weapons, std::size_t first) noexcept {
  return first < weapons ? (weapons - first + kSoakSeeds - 1) / kSoakSeeds : 0;
}

// Every sprite exists, with a cycle of 8 frames played at a pace like the game's: the test kit's
// sprites take minutes to play a death, which would keep every soak match waiting on its first
// casualty.
class SoakSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, kSoakSpriteRate, 1, 8};
  }
};

struct SoakMatch : testing::TestMatch {
  explicit SoakMatch(std::uint64_t seed, std::optional<std::uint32_t> forced = std::nullopt)
      : TestMatch(soak_recipe(seed, forced)), random(seed) {
    // The match preparation gives the steps the Water sprite's provider and the settlement the
    // utilities' capability records and the girder bank, and records each mobility tool's movement
    // sprite for every tumbet; the test match is built without that step, so all are settled here as the
    // preparation would, on the soak's own sprites.
    factory::TurnServiceParts parts;
    parts.sprites = &soak_sprites;
    parts.weapons.descriptors = descriptors;
    soak_capabilities = factory::configured_weapon_capabilities(engine().configuration);
    soak_weapon_words.assign(soak_capabilities.size(), 0);
    parts.weapons.capabilities = soak_capabilities;
    parts.weapons.weapon_words = soak_weapon_words;
    auto soak_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kSoakDrownSprite, 65536, 0, 1};
    auto soak_tick = std::make_unique<factory::EngineTickServices>(
        footprints, soak_sprites, *soak_turns, soak_girders.stamper.get(), std::move(settings));
    state().services.tick = soak_tick.get();
    tick_services = std::move(soak_tick);
    turns = std::move(soak_turns);
    for (const weapons::ConfiguredWeapon& weapon : engine().configuration.weapons) {
      if (!weapon.has_mobility()) continue;
      for (std::uint64_t slot = 0; slot < sim::kActorSlots; ++slot) {
        if (!engine().actors[slot].occupied()) continue;
        const auto recorded =
            sim::ensure_mobility_profile(soak_sprites, engine().actors.edit(slot).metadata, weapon.id);
        EXPECT_TRUE(recorded.has_value()) << recorded.error().message();
      }
    }
    if (!engine().configuration.weapons.empty()) first_weapon = (seed - 1) % kSoakSeeds;
  }

  void remember(const std::string& what) {
    if (trail.size() == kSoakTrailLength) trail.pop_front();
    const std::optional<std::uint64_t> slot = active_slot(engine());
    std::uint32_t weapon = 0;
    std::uint32_t mode = 0;
    if (slot) {
      const engine::ActorControls& c = engine().inventory.actor_controls[*slot];
      if (c.selection_present != 0 && c.selected_weapon < engine().configuration.weapons.size())
        weapon = engine().configuration.weapons[c.selected_weapon].id;
      mode = sim::mode_code(engine().actors[*slot].movement.mode);
    }
    trail.push_back(fmt::format("t{} weapon {} mode {}: {}", engine_next_tick(engine()), weapon, mode, what));
  }
  bool gameplay(GameplayKind kind, std::uint8_t byte = 0, std::int32_t value = 0) {
    GameplayAction action{kind, byte, value};
    if (kind == GameplayKind::kChooseTarget) {
      action.target = TargetChoice{engine_next_tick(engine()),
                                   state().epoch,
                                   engine().turn.owner_team,
                                   engine().turn.owner_member,
                                   static_cast<std::int32_t>(random.below(1900) << 16),
                                   static_cast<std::int32_t>(random.below(700) << 16)};
    }
    if (!runtime->submit_gameplay_action(action).has_value()) return false;
    remember(fmt::format("gameplay {} byte {} value {}", static_cast<int>(kind), byte, value));
    return true;
  }
  void control(std::uint8_t kind, std::uint8_t code) {
    const std::optional<LocalControlView> view = runtime->local_control_view();
    if (!view) return;
    if (runtime->submit_control_input(ControlInput{view->tick, view->epoch, ++ordinal, kind, code})
            .has_value())
      remember(fmt::format("control {} code {}", kind, code));
  }
  // The weapon the turn's tumbet holds now, if any.
  [[nodiscard]] std::optional<std::uint32_t> held_weapon() {
    const std::optional<std::uint64_t> slot = active_slot(engine());
    if (!slot) return std::nullopt;
    const engine::ActorControls& c = engine().inventory.actor_controls[*slot];
    if (c.selection_present == 0 || c.selected_weapon >= engine().configuration.weapons.size())
      return std::nullopt;
    return engine().configuration.weapons[c.selected_weapon].id;
  }
  // Whether an animal is out in the world.
  [[nodiscard]] bool animal_out() {
    for (const engine::ProjectileRecord& r : engine().projectile)
      if (!r.vacant() && r.animal.present != engine::kAbsentPartTag) return true;
    return false;
  }
  // The weapon the walk through the scheme has reached.
  [[nodiscard]] std::uint32_t walk_weapon() {
    if (forced_weapon) return *forced_weapon;
    const std::vector<weapons::ConfiguredWeapon>& list = engine().configuration.weapons;
    return list[(first_weapon + kSoakSeeds * walked) % list.size()].id;
  }
  // Selects the walk's weapon during the turn, with a Fire a few ticks later; the walk moves on
  // only once a Fire was tried with the weapon held, so that each match goes through its share of
  // the scheme in order whatever the turns do meanwhile.
  void select_walk_weapon() {
    if (engine().configuration.weapons.empty() || engine().turn.phase != sim::TurnPhase::Active) return;
    const std::uint32_t weapon = walk_weapon();
    if (held_weapon() != weapon && !gameplay(GameplayKind::kSelectWeapon, static_cast<std::uint8_t>(weapon)))
      return;
    fire_at = engine_next_tick(engine()) + 2 + random.below(8);
  }
  // A Fire by one of the ways a player has, released by one of them some ticks later.
  void fire() {
    if (!engine().configuration.weapons.empty() && held_weapon() == walk_weapon()) {
      fired.insert(walk_weapon());
      ++walked;
    }
    switch (random.below(4)) {
      case 0:
        gameplay(GameplayKind::kStartCharge);
        break;
      case 1:
        control(kSoakPress, kChargeControlCode);
        break;
      case 2:
        control(kSoakPointer, 1);
        break;
      default:
        control(kSoakShortcut, kToolShortcutCode);
        break;
    }
    charge_release_at = engine_next_tick(engine()) + random.below(30);
    select_at = engine_next_tick(engine()) + 4 + random.below(14);
  }
  void release() {
    switch (random.below(3)) {
      case 0:
        gameplay(GameplayKind::kReleaseCharge);
        break;
      case 1:
        control(kSoakRelease, kChargeControlCode);
        break;
      default:
        control(kSoakPointer, 0);
        break;
    }
  }
  // What the players do this tick: the weapon walk's selection, Fire and release when they are due,
  // and now and then one of the other things a player might do.
  void act() {
    const std::uint64_t now = engine_next_tick(engine());
    if (unpause_at != 0 && steps >= unpause_at && gameplay(GameplayKind::kPause, 0)) unpause_at = 0;
    if (charge_release_at != 0 && now >= charge_release_at) {
      charge_release_at = 0;
      release();
    }
    if (fire_at != 0 && now >= fire_at) {
      fire_at = 0;
      fire();
    } else if (fire_at == 0 && now >= select_at) {
      select_at = now + 4 + random.below(14);
      select_walk_weapon();
    }
    // An animal out is set off (or launched, or brought down) now and then, as its player would:
    // left alone it keeps the turn waiting for seconds.
    if (animal_out() && random.below(16) == 0) gameplay(GameplayKind::kStartCharge);
    if (random.below(4) != 0) return;
    const std::uint32_t pick = random.below(100);
    // Where one call takes two draws they are made in named steps, the button before the press or
    // release, since the order in which a call's arguments are evaluated differs between compilers.
    if (pick < 16) {
      const auto button = static_cast<std::uint8_t>(random.below(2));
      control(random.below(3) == 0 ? kSoakRelease : kSoakPress, button);
    } else if (pick < 23) {
      control(kSoakPress, 2);
    } else if (pick < 28) {
      control(kSoakPress, 3);
    } else if (pick < 37) {
      gameplay(random.below(2) == 0 ? GameplayKind::kAimUp : GameplayKind::kAimDown);
    } else if (pick < 42) {
      const auto button = static_cast<std::uint8_t>(4 + random.below(2));
      control(random.below(2) == 0 ? kSoakPress : kSoakRelease, button);
    } else if (pick < 47) {
      control(kSoakPointer, static_cast<std::uint8_t>(random.below(2)));
    } else if (pick < 51) {
      gameplay(GameplayKind::kCycleFuse);
    } else if (pick < 54) {
      control(kSoakPress, 8);
    } else if (pick < 58) {
      gameplay(GameplayKind::kBounce, static_cast<std::uint8_t>(random.below(2)));
    } else if (pick < 61) {
      control(kSoakPress, static_cast<std::uint8_t>(12 + random.below(2)));
    } else if (pick < 68) {
      gameplay(GameplayKind::kChooseTarget);
    } else if (pick < 71) {
      gameplay(GameplayKind::kStrikeDirection, 0, random.below(2) == 0 ? 1 : -1);
    } else if (pick < 74) {
      gameplay(GameplayKind::kGirderVariant, 0, static_cast<std::int32_t>(random.below(18)));
    } else if (pick < 79) {
      control(kSoakShortcut, kToolShortcutCode);
    } else if (pick < 83) {
      control(kSoakShortcut, static_cast<std::uint8_t>(random.below(kLastGameplayShortcut + 1)));
    } else if (pick < 86) {
      gameplay(GameplayKind::kSelectNextTumbet);
    } else if (pick < 90) {
      if (random.below(2) == 0) {
        gameplay(GameplayKind::kSkipTurn);
      } else {
        control(kSoakPress, kSkipControlCode);
      }
    } else if (pick < 91) {
      if (random.below(8) == 0) gameplay(GameplayKind::kSurrender);
    } else if (pick < 93) {
      // A short pause, lifted a few steps later (the clock of the ticks stands still meanwhile).
      if (unpause_at == 0 && gameplay(GameplayKind::kPause, 1)) unpause_at = steps + 3 + random.below(12);
    } else {
      control(static_cast<std::uint8_t>(ControlSubKind::kReleaseAll), 0);
    }
  }
  // Drives the match; the stop error of the first failed tick, with the seed and the trail of
  // commands that led to it, or nothing.
  [[nodiscard]] std::optional<std::string> soak(std::uint64_t seed, int ticks) {
    for (int t = 0; t < ticks; ++t) {
      if (engine_turn_phase(engine()) == kTurnPhaseMatchComplete) return std::nullopt;
      act();
      ++steps;
      const auto stepped = run_match_step(state());
      if (const std::optional<std::uint64_t> slot = active_slot(engine()); slot && slot != last_active) {
        ++turns_played;
        last_active = slot;
      }
      std::optional<std::string> failure;
      if (!stepped) failure = stepped.error().message();
      if (!failure && state().pacing.stop_error) failure = *state().pacing.stop_error;
      if (failure) {
        std::string text = fmt::format("seed {} stopped at step {}: {}\n", seed, t, *failure);
        for (const std::string& line : trail) text += fmt::format("  {}\n", line);
        return text;
      }
    }
    return std::nullopt;
  }
  // The weapons of the match's share of the scheme that no Fire was tried with.
  [[nodiscard]] std::string unfired_share() {
    const std::vector<weapons::ConfiguredWeapon>& list = engine().configuration.weapons;
    std::string text;
    for (std::size_t n = 0; n < soak_share(list.size(), first_weapon); ++n) {
      const std::uint32_t weapon = list[first_weapon + kSoakSeeds * n].id;
      if (!fired.contains(weapon)) text += fmt::format(" {}", weapon);
    }
    return text;
  }

  testing::TestGirderBank soak_girders{};
  SoakSprites soak_sprites{};
  std::vector<engine::WeaponCapability> soak_capabilities{};
  std::vector<std::int32_t> soak_weapon_words{};
  SoakRandom random;
  std::deque<std::string> trail{};
  std::set<std::uint32_t> fired{};
  std::uint64_t ordinal = 0;
  std::size_t first_weapon = 0;
  // A sweep may hold the walk at one weapon id, so that every turn tries it.
  std::optional<std::uint32_t> forced_weapon{};
  std::size_t walked = 0;
  std::uint64_t fire_at = 0;
  std::uint64_t select_at = 0;
  std::uint64_t charge_release_at = 0;
  std::uint64_t steps = 0;
  std::uint64_t unpause_at = 0;
  std::optional<std::uint64_t> last_active{};
  int turns_played = 0;
};

class PlaySoakThroughTheRuntime : public ::testing::TestWithParam<std::uint64_t> {};

// Seeds 1 to 4 give matches of three, four, two and three teams, of one tumbet each for the first
// two and two for the others; each test is one match, so that the shards share them out.
TEST_P(PlaySoakThroughTheRuntime, SeededPlayNeverStopsAMatch) {
  const std::uint64_t seed = GetParam();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  SoakMatch m(seed);
  const std::optional<std::string> failure = m.soak(seed, kSoakTicksPerMatch);
  EXPECT_FALSE(failure.has_value()) << *failure;
  // The walk reached every weapon of the match's share of the scheme (the four shares together are
  // the whole scheme), each with a Fire tried while it was held.
  EXPECT_EQ(m.unfired_share(), "") << "seed " << seed << " tried no Fire with these weapons of its share";
  EXPECT_GE(m.turns_played, kSoakLeastTurns) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlaySoakThroughTheRuntime,
                         ::testing::Range<std::uint64_t>(1, kSoakSeeds + 1));

// A match whose every turn holds the Kamikaze: in seed 17 one flies into a tumbet and goes off in
// the same tick, so its tumbet is taken out with the sound of its hit still to be played.
TEST(PlaySoakThroughTheRuntime, AKamikazeHeldEveryTurnNeverStopsAMatch) {
  constexpr std::uint64_t kSeed = 17;
  constexpr std::uint32_t kKamikaze = 15;
  constexpr int kTicks = 3000;
  SoakMatch m(kSeed, kKamikaze);
  m.forced_weapon = kKamikaze;
  const std::optional<std::string> failure = m.soak(kSeed, kTicks);
  EXPECT_FALSE(failure.has_value()) << *failure;
}

// Matches whose every turn holds the Bungee: in seeds 268 and 300 a number key pressed while the
// tumbet hangs on the cord puts a utility in its hand, so that the principals' step of the hanging
// tumbet runs the stage of Skip Go or Surrender, and a later skip or surrender uses it; seed 127, in
// which the soak once met the same, plays beside them. Each seed is one test, so that the shards share
// them out.
class BungeeSoakThroughTheRuntime : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(BungeeSoakThroughTheRuntime, ABungeeHeldEveryTurnNeverStopsAMatch) {
  constexpr std::uint32_t kBungee = 30;
  constexpr int kTicks = 3000;
  const std::uint64_t seed = GetParam();
  SoakMatch m(seed, kBungee);
  m.forced_weapon = kBungee;
  const std::optional<std::string> failure = m.soak(seed, kTicks);
  EXPECT_FALSE(failure.has_value()) << *failure;
}

INSTANTIATE_TEST_SUITE_P(Seeds, BungeeSoakThroughTheRuntime, ::testing::Values(127u, 268u, 300u));

// A longer sweep, run by hand: ZK_SOAK_SWEEP="first,count,ticks" plays `count` seeds from `first`
// for `ticks` ticks each, and "first,count,ticks,weapon" holds every match's walk at that weapon id.
// Every stopped match is reported; without the variable the test is skipped.
TEST(PlaySoakSweep, SeedsFromTheEnvironmentNeverStopAMatch) {
  const char* text = std::getenv("ZK_SOAK_SWEEP");
  if (text == nullptr) GTEST_SKIP() << "set ZK_SOAK_SWEEP=first,count,ticks[,weapon] to sweep";
  std::uint64_t values[4] = {0, 0, 0, 0};
  std::size_t given = 0;
  for (std::string_view rest = text; given < 4 && !rest.empty(); ++given) {
    const std::size_t comma = rest.find(',');
    values[given] = std::strtoull(std::string(rest.substr(0, comma)).c_str(), nullptr, 10);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  ASSERT_GE(given, 3U) << "ZK_SOAK_SWEEP needs first,count,ticks";
  int stopped = 0;
  for (std::uint64_t seed = values[0]; seed < values[0] + values[1]; ++seed) {
    const std::optional<std::uint32_t> forced =
        given == 4 ? std::optional(static_cast<std::uint32_t>(values[3])) : std::nullopt;
    SoakMatch m(seed, forced);
    m.forced_weapon = forced;
    const std::optional<std::string> failure = m.soak(seed, static_cast<int>(values[2]));
    if (failure) {
      ++stopped;
      ADD_FAILURE() << *failure;
    }
  }
  EXPECT_EQ(stopped, 0);
}

}  // namespace
}  // namespace zk::runtime
