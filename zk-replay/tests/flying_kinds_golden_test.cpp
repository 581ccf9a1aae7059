// Determinism golden of the flying kinds: a hotseat match played through the runtime in which each
// turn launches one object of a kind that flies, built by the engine's own constructors from the
// tumbet's shot: a Grenade, a Cluster Bomb and its fragments, a Homing Missile steering for a chosen
// target, an Air Strike whose carrier drops its payloads on a chosen target, and a Petrol Bomb whose
// flames burn out. Each turn runs on through the last explosion and the settlement that passes the
// turn on. The state projection's digest after every turn must match the committed values in every
// build type, and two runs must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../zk-client/hotseat_match/runtime/tests/played_turn.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

using runtime::GameplayAction;
using runtime::GameplayKind;
using runtime::TargetChoice;

constexpr std::uint8_t kFkHomingMissile = 2;
constexpr std::uint8_t kFkGrenade = 5;
constexpr std::uint8_t kFkClusterBomb = 6;
constexpr std::uint8_t kFkAirStrike = 21;
constexpr std::uint8_t kFkPetrolBomb = 37;
// The landscape the charged shots are aimed at lies at least this far away, so that the thrower is
// not in its own blast.
constexpr std::int32_t kFkNearest = 60;
constexpr int kFkChargeTicks = 25;
// Longer than the longest fuse, the strike's crossing and the flames' burning.
constexpr int kFkFlightTicks = 1500;
// Longer than the retreat and the settlement of a turn.
constexpr int kFkSettleTicks = 1500;
// A steering time that a weapon scheme's editor admits; the test kit's patterned scheme leaves the
// Homing Missile a few milliseconds.
constexpr std::int32_t kFkSteeringMs = 4000;
constexpr std::uint16_t kFkHealth = 200;

// How a turn's object is launched.
enum class FkUse : std::uint8_t {
  kCharged,  // charged and let go at the landscape
  kHoming,   // a target chosen, then charged and let go into the open air
  kStrike,   // a target chosen, then the Fire
};

// The kinds of flying object a turn is seen to make.
enum FkKind : std::uint8_t {
  kFkBody = 1,      // a weapon body
  kFkFragment = 2,  // a fragment another body released
  kFkSteered = 4,   // a body that steers for a target
  kFkCarrier = 8,   // a strike's carrier
  kFkPayload = 16,  // a payload a carrier dropped
  kFkFlame = 32,    // a flame
};

struct FkTurn {
  std::uint8_t weapon;
  FkUse use;
  std::uint8_t kinds;
};

constexpr FkTurn kFkTurns[] = {
    {kFkGrenade, FkUse::kCharged, kFkBody},
    {kFkClusterBomb, FkUse::kCharged, kFkBody | kFkFragment},
    {kFkHomingMissile, FkUse::kHoming, kFkBody | kFkSteered},
    {kFkAirStrike, FkUse::kStrike, kFkCarrier | kFkPayload},
    {kFkPetrolBomb, FkUse::kCharged, kFkBody | kFkFlame},
};

// Two teams of four tumbets, hardy enough that neither team is wiped out before the last turn.
match_testkit::PreparedMatchRecipe fk_recipe() {
  match_testkit::PreparedMatchRecipe recipe = runtime::testing::armed_recipe(4);
  recipe.teams.assign(2, std::vector<std::uint16_t>(4, kFkHealth));
  for (const FkTurn& turn : kFkTurns) recipe.starting_inventory[turn.weapon] = 1;
  return recipe;
}

struct FlyingMatch : runtime::testing::PlayedTurn {
  // The tumbets that the blasts and flames kill die and become graves within the turn.
  FlyingMatch() : PlayedTurn(fk_recipe()) { sprites.death_plays_once = true; }

  // Whether something launched still flies, rolls or burns: a weapon body, a fragment, a strike
  // carrier or payload, a flame. The sparks and debris of the blasts and the world objects are not
  // launched objects.
  [[nodiscard]] bool flying() { return flying_kinds() != 0; }
  // The kinds of the launched objects now in the world.
  [[nodiscard]] std::uint8_t flying_kinds() {
    std::uint8_t kinds = 0;
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (r.vacant() || r.fire_spark.present != 0 || r.common_debris.present != 0) continue;
      if (r.world.present != -1 || r.mine.present != engine::kAbsentPartTag) continue;
      if (r.flame.present != 0) {
        kinds |= kFkFlame;
      } else if (r.strike.carrier.present != engine::kAbsentPartTag) {
        kinds |= kFkCarrier;
      } else if (r.strike.payload.present != 0) {
        kinds |= kFkPayload;
      } else {
        kinds |= r.fragment != 0 ? kFkFragment : kFkBody;
        if (r.homing.present != 0) kinds |= kFkSteered;
      }
    }
    return kinds;
  }

  // Chooses the first tumbet of the other team as the target.
  void choose_enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t enemy = first;
    while (enemy < first + 8 && !engine().actors[enemy].occupied()) ++enemy;
    ASSERT_LT(enemy, first + 8);
    const sim::MovementRecord& t = engine().actors[enemy].movement;
    const TargetChoice choice{runtime::engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member,          t.x,           t.y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, choice});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  // Launches the turn's object and steps until it and everything it released are gone; `seen`
  // collects the kinds of flying object met on the way.
  void launch(const FkTurn& turn, std::uint8_t& seen) {
    ASSERT_NO_FATAL_FAILURE(select(turn.weapon));
    if (turn.use == FkUse::kHoming) {
      for (configuration::ConfiguredWeapon& w : engine().configuration.weapons) {
        if (w.id == turn.weapon) w.homing.duration = kFkSteeringMs;
      }
    }
    if (turn.use != FkUse::kCharged) {
      ASSERT_NO_FATAL_FAILURE(choose_enemy());
    }
    if (turn.use != FkUse::kStrike) {
      // A tumbet that faces no landscape near enough throws high, and its shot comes down somewhere.
      std::optional<std::int32_t> aim;
      if (turn.use == FkUse::kCharged) aim = aim_at_landscape(kFkNearest);
      if (!aim) aim = aim_into_open_air();
      ASSERT_TRUE(aim.has_value());
      ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    }
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    if (turn.use != FkUse::kStrike) {
      ASSERT_NO_FATAL_FAILURE(run(kFkChargeTicks));
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    }
    seen = 0;
    for (int t = 0; t < kFkFlightTicks && (seen == 0 || flying()); ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
      seen |= flying_kinds();
    }
    ASSERT_NE(seen, 0);
    ASSERT_FALSE(flying());
  }
  // Steps until the turn has passed on and the next tumbet has its controls.
  void settle(std::uint32_t team) {
    for (int t = 0;
         t < kFkSettleTicks && (engine().turn.owner_team == team || !runtime::active_slot(engine())); ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(engine().turn.owner_team, team);
    ASSERT_TRUE(runtime::active_slot(engine()).has_value());
    slot = *runtime::active_slot(engine());
  }
};

std::string fk_hex(const Sha256Digest& d) {
  return zk::base::lower_hex_digest(d);
}

// The state projection's digest after each turn.
void play(std::vector<std::string>& digests) {
  FlyingMatch m;
  ReplayCache cache;
  for (const FkTurn& turn : kFkTurns) {
    const std::uint32_t team = m.engine().turn.owner_team;
    const std::int32_t stock = m.stock(turn.weapon);
    std::uint8_t seen = 0;
    ASSERT_NO_FATAL_FAILURE(m.launch(turn, seen));
    EXPECT_EQ(seen, turn.kinds) << int{turn.weapon};
    EXPECT_EQ(m.stock(turn.weapon), stock - 1) << int{turn.weapon};
    ASSERT_NO_FATAL_FAILURE(m.settle(team));
    const auto digest = engine_state_digest(m.engine(), cache);
    ASSERT_TRUE(digest.has_value()) << digest.error();
    digests.push_back(fk_hex(*digest));
  }
}

TEST(FlyingKindsGolden, EachFlyingKindLaunchedThroughToItsLastExplosionAndSettlement) {
  std::vector<std::string> first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  std::vector<std::string> second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first, second);
  const std::vector<std::string> expected = {
      "f8326aa2bcd021573cb2cc9307bde47b534929b242216ddec9e8de0746818698",
      "7faf572507402f9e6992d2eb323e7026fc590e264394fd691fc25e751dbfeb39",
      "85fe8da3ae74fce190b3098f232ded27c1157ca2a7813355689274e50757b5bf",
      "0c865a160de4e6934d6bc3e514601b6eae7226a7a753f8857a1e59e7b8102a54",
      "df0ffdf0e65f345b3410fe3f1a4e8cd941b4485964fa0081dc73ea44efeb6f2b",
  };
  EXPECT_EQ(first, expected);
}

}  // namespace
}  // namespace zk::replay
