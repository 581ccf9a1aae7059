// Determinism golden of a hotseat match of two human teams of three tumbets, played through the runtime
// interface with a weapon of another kind in each of six turns: a Homing Missile at a tumbet of the other
// team, a thrown Grenade, a thrown Cluster Bomb with its fragments, a Mine set down, a Sheep let loose to
// go off on its fuse, and an Uzi volley at a tumbet a few steps away on open ground. The tumbets are
// frail, so that some die and leave their graves. The engine's digest after the last turn and some ticks
// more must match the committed value in every build type, and two runs must agree all along (compared at
// the start of every turn).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "firearm_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

constexpr std::uint64_t kWeaponsMatchDigest = 0x64ec'e4a4'7657'c67aULL;

constexpr std::uint8_t kWgHomingMissile = 2;
constexpr std::uint8_t kWgClusterBomb = 6;
constexpr std::uint8_t kWgUzi = 11;
constexpr std::uint8_t kWgMine = 18;
constexpr std::uint8_t kWgSheep = 19;
constexpr std::uint8_t kWgStock = 2;
// Frail tumbets, so that the blasts kill some and they leave their graves.
constexpr std::uint16_t kWgHealth = 30;
// The first tumbet of the second team, the Uzi's target, is frailer still.
constexpr std::uint16_t kWgFrail = 10;
// The nearest the landscape may be along the aim of a thrown or launched weapon.
constexpr std::int32_t kWgNearest = 60;
constexpr int kWgChargeTicks = 25;
constexpr int kWgLaunchTicks = 10;
constexpr int kWgUseTicks = 20;
// Longer than the longest fuse of the match's weapons and the Sheep's walk.
constexpr int kWgFlightTicks = 900;
constexpr int kWgVolleyTicks = 2000;
// Longer than a turn of the match with its retreat.
constexpr int kWgTurnTicks = 4000;
constexpr int kWgRunOnTicks = 300;

match_testkit::PreparedMatchRecipe wg_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::stocked_recipe({{kWgHomingMissile, kWgStock},
                                                                       {kWgClusterBomb, kWgStock},
                                                                       {kWgUzi, kWgStock},
                                                                       {kWgMine, kWgStock},
                                                                       {kWgSheep, kWgStock}});
  recipe.teams = {{kWgHealth, kWgHealth, kWgHealth}, {kWgFrail, kWgHealth, kWgHealth}};
  recipe.turn_seconds = 60;
  return recipe;
}

struct WgRun {
  std::vector<std::uint64_t> digests;  // at the start of every turn, and the last
  std::vector<std::uint8_t> used;      // the weapons whose unit was spent, in turn order
  int deaths = 0;
  int graves = 0;
  std::uint32_t volley_shots = 0;
  std::int32_t shots = 0;   // the turns the round statistics credited, over every tumbet
  std::int32_t missed = 0;  // of them, the turns without damage
};

struct WgMatch : testing::FirearmTurn {
  WgMatch() : FirearmTurn(wg_recipe()) { sprites.death_plays_once = true; }

  [[nodiscard]] int tumbets() {
    int count = 0;
    for (std::uint64_t n = 0; n < sim::kActorSlots; ++n) count += engine().actors[n].occupied() ? 1 : 0;
    return count;
  }
  [[nodiscard]] std::size_t row_of(std::uint8_t code) {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    return row;
  }
  [[nodiscard]] int graves() {
    int count = 0;
    for (const engine::GraveRecord& g : engine().grave) count += g.vacant() ? 0 : 1;
    return count;
  }
  // Steps until the turn has passed to the other team and its tumbet has taken over.
  void next_turn() {
    const std::uint32_t team = engine().turn.owner_team;
    const auto taken_over = [&] {
      const std::uint32_t owner = engine().turn.owner_team;
      return owner != 0 && owner != team && active_slot(engine()).has_value();
    };
    for (int t = 0; t < kWgTurnTicks && !taken_over(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(taken_over());
    slot = *active_slot(engine());
  }
  // Chooses the first tumbet of the other team as the target.
  void choose_enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t enemy = first;
    while (enemy < first + 8 && !engine().actors[enemy].occupied()) ++enemy;
    ASSERT_LT(enemy, first + 8);
    const sim::MovementRecord& t = engine().actors[enemy].movement;
    const TargetChoice target{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member, t.x,           t.y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  // Aims at the landscape, charges, lets go and steps until the weapon's body and every fragment
  // it released have gone off.
  void launch(std::uint8_t code) {
    const std::optional<std::int32_t> aim = aim_at_landscape(kWgNearest);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(run(kWgChargeTicks));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    std::optional<std::size_t> body;
    for (int t = 0; t < kWgLaunchTicks && !body; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
      body = body_of(code);
    }
    ASSERT_TRUE(body.has_value());
    ASSERT_TRUE(wait_until_gone(*body, engine().projectile[*body].order, kWgFlightTicks));
    for (int t = 0; t < kWgFlightTicks && body_of(code).has_value(); ++t) ASSERT_NO_FATAL_FAILURE(step());
  }
  // Fires the selected Mine or Sheep and steps until its body has gone off.
  void let_go(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    std::optional<std::size_t> body;
    for (int t = 0; t < kWgUseTicks && !body; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
      body = body_of(code);
    }
    ASSERT_TRUE(body.has_value());
    // A Mine lies in wait for a tumbet to come near; the Sheep walks until its fuse runs out.
    if (code == kWgSheep) {
      ASSERT_TRUE(wait_until_gone(*body, engine().projectile[*body].order, kWgFlightTicks));
    }
  }
  void volley(WgRun& run) {
    const std::optional<std::uint64_t> target = stand_target_in_front();
    ASSERT_TRUE(target.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_to(aim_at(*target)));
    run.volley_shots = fire_volley(kWgVolleyTicks);
  }
};

// A turn's weapon, its row in the ammunition table, the team that used it and that team's stock before.
struct WgUse {
  std::uint8_t code = 0;
  std::size_t row = 0;
  std::size_t team = 0;
  std::int32_t stock = 0;
};

void play(WgRun& run) {
  WgMatch m;
  std::vector<WgUse> uses;
  const int tumbets = m.tumbets();
  const std::uint8_t turns[] = {
      kWgHomingMissile, testing::kGrenadeCode, kWgClusterBomb, kWgMine, kWgSheep, kWgUzi};
  for (const std::uint8_t code : turns) {
    SCOPED_TRACE(int{code});
    run.digests.push_back(match_testkit::engine_digest(m.engine()).whole);
    ASSERT_NO_FATAL_FAILURE(m.select(code));
    const std::int32_t stock = m.stock(code);
    switch (code) {
      case kWgHomingMissile:
        ASSERT_NO_FATAL_FAILURE(m.choose_enemy());
        ASSERT_NO_FATAL_FAILURE(m.launch(code));
        break;
      case kWgMine:
      case kWgSheep:
        ASSERT_NO_FATAL_FAILURE(m.let_go(code));
        break;
      case kWgUzi:
        ASSERT_NO_FATAL_FAILURE(m.volley(run));
        break;
      default:
        ASSERT_NO_FATAL_FAILURE(m.launch(code));
        break;
    }
    uses.push_back(WgUse{code, m.row_of(code), m.slot / 8, stock});
    ASSERT_NO_FATAL_FAILURE(m.next_turn());
  }
  ASSERT_NO_FATAL_FAILURE(m.run(kWgRunOnTicks));
  // A placed explosive's unit is charged once its use is over, so the units are counted at the end.
  for (const WgUse& use : uses) {
    if (m.engine().inventory.ammo[use.row][use.team] == use.stock - 1) run.used.push_back(use.code);
  }
  run.deaths = tumbets - m.tumbets();
  run.graves = m.graves();
  for (const engine::StatisticsTurnRecord& record : m.engine().statistics.turn_records) {
    run.shots += record.turns;
    run.missed += record.turns_without_damage;
  }
  run.digests.push_back(match_testkit::engine_digest(m.engine()).whole);
}

TEST(WeaponsMatchGolden, SixTurnsOfProjectilesAMineAnAnimalAndAFirearmVolley) {
  WgRun first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  WgRun second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first.digests, second.digests);
  // Every turn's weapon was used and spent one unit.
  EXPECT_EQ(first.used, (std::vector<std::uint8_t>{kWgHomingMissile, testing::kGrenadeCode, kWgClusterBomb,
                                                   kWgMine, kWgSheep, kWgUzi}));
  EXPECT_GT(first.volley_shots, 1u);
  EXPECT_GT(first.deaths, 0);
  EXPECT_GT(first.graves, 0);
  // Every turn fired a weapon that counts as an attack, and the statistics credited it to its tumbet.
  EXPECT_EQ(first.shots, 6) << first.missed << " missed";
  EXPECT_EQ(first.digests.back(), kWeaponsMatchDigest)
      << std::hex << "0x" << first.digests.back() << std::dec << " deaths " << first.deaths << " graves "
      << first.graves << " shots " << first.volley_shots;
}

}  // namespace
}  // namespace zk::runtime
