// The melee weapons on foot in a running match, played as a player plays them: the Prod, the Baseball
// Bat and the Fire Punch wind up, strike and end their use. A tumbet of the other team standing in
// reach loses health and is pushed away; a swing at nothing still ends the use and spends the stock;
// the Fire Punch rises through the air. The Zorudi Vado's Fire, which the match cannot carry
// through, is refused before it is queued. Every test runs the match on for hundreds of ticks with
// no stop error.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_strike.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_mode.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kMhFirePunch = 13;
constexpr std::uint8_t kMhZorudiVado = 14;
constexpr std::uint8_t kMhProd = 16;
constexpr std::uint8_t kMhBaseballBat = 28;
constexpr std::int32_t kMhWhole = 65536;
constexpr std::int32_t kMhSpriteRate = 0x40000;
// Where the struck tumbet may stand ahead of the striker (whole pixels): inside the reach of all
// three blows, the Prod's 12 by 12 pixels around a point 6 pixels ahead the smallest.
constexpr std::int32_t kMhNearest = 4;
constexpr std::int32_t kMhFarthest = 14;
constexpr std::int32_t kMhReachY = 10;
// Long enough for any of the three to wind up, strike and recover; far shorter than the turn.
constexpr int kMhUseTicks = 200;
constexpr int kMhRunOnTicks = 400;
constexpr int kMhSettleTicks = 30;

// Every sprite exists and plays in a few ticks, as the game's do: the test kit's sprites take
// minutes to play, which would keep a melee weapon that waits for its pose in its wind-up.
class MhSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, kMhSpriteRate, 1, 8};
  }
};

// A played turn whose match has the girder bank with the melee terrain masks, as the match
// preparation gives it.
struct MeleeMatch : testing::PlayedTurn {
  explicit MeleeMatch(bool masks = true)
      : PlayedTurn(testing::stocked_recipe(
            {{kMhFirePunch, 2}, {kMhZorudiVado, 2}, {kMhProd, 2}, {kMhBaseballBat, 2}})) {
    factory::TurnServiceParts parts;
    parts.sprites = &fast_sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, fast_sprites, *bank_turns,
                                                                  masks ? girders.stamper.get() : nullptr);
    state().services.tick = bank_services.get();
  }
  ~MeleeMatch() { state().services.tick = tick_services.get(); }

  // A tumbet of another team than the turn's.
  [[nodiscard]] std::optional<std::uint64_t> other_team_tumbet() {
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (s / 8 != slot / 8 && engine().actors[s].occupied()) return s;
    }
    return std::nullopt;
  }
  // Puts the tumbet `other` on the ground just ahead of the turn's, on the side it faces, within
  // the reach of all three blows, and lets it settle there.
  void place_ahead(std::uint64_t other) {
    for (int t = 0; t < kMhSettleTicks && tumbet().mode != sim::MovementMode::kIdle; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kIdle);
    const std::int32_t y0 = tumbet().y / kMhWhole;
    for (std::int32_t ahead = kMhNearest; ahead <= kMhFarthest; ++ahead) {
      const std::int32_t x = tumbet().x / kMhWhole + tumbet().facing * ahead;
      for (std::int32_t y = y0 - kMhReachY; y <= y0 + kMhReachY; ++y) {
        if (blocked(x, y) || !blocked(x, y + 1)) continue;
        sim::MovementRecord& moved = engine().actors.edit(other).movement;
        moved.x = x * kMhWhole;
        moved.y = y * kMhWhole;
        ASSERT_NO_FATAL_FAILURE(run(kMhSettleTicks));
        const sim::MovementRecord& settled = engine().actors[other].movement;
        ASSERT_EQ(settled.mode, sim::MovementMode::kIdle);
        ASSERT_LT(std::abs(settled.y / kMhWhole - y0), kMhReachY);
        return;
      }
    }
    FAIL() << "no ground ahead of the turn's tumbet";
  }
  void fire() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }
  // Steps until the melee record is finished, at most kMhUseTicks ticks; answers whether it was.
  [[nodiscard]] bool use_ends() {
    for (int t = 0; t < kMhUseTicks && controls().melee.phase != engine::kMeleeFinished; ++t) {
      step();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return controls().melee.phase == engine::kMeleeFinished;
  }

  MhSprites fast_sprites;
  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

struct MhCase {
  std::uint8_t code;
  const char* name;
};
constexpr MhCase kMhCases[] = {
    {kMhProd, "Prod"},
    {kMhBaseballBat, "Baseball Bat"},
    {kMhFirePunch, "Fire Punch"},
};

TEST(MeleeHost, AStrikeHurtsAndPushesATumbetOfTheOtherTeamInReachAndEndsTheUse) {
  for (const MhCase& c : kMhCases) {
    SCOPED_TRACE(c.name);
    MeleeMatch m;
    const std::optional<std::uint64_t> other = m.other_team_tumbet();
    ASSERT_TRUE(other.has_value());
    ASSERT_NO_FATAL_FAILURE(m.place_ahead(*other));
    ASSERT_NO_FATAL_FAILURE(m.select(c.code));
    const std::int32_t health = m.engine().actors[*other].health.record.health;
    ASSERT_GT(health, 0);
    const sim::MovementRecord before = m.engine().actors[*other].movement;
    const std::int32_t stock = m.stock(c.code);

    ASSERT_NO_FATAL_FAILURE(m.fire());
    EXPECT_EQ(m.controls().melee.actions_used, 1u);
    ASSERT_TRUE(m.use_ends());
    // The blow took the weapon's damage off the struck tumbet, knocked it out of its stance and
    // pushed it away on the side the striker faces.
    const std::int32_t damage = m.engine().configuration.weapons[m.controls().selected_weapon].melee.words[0];
    ASSERT_GT(damage, 0);
    EXPECT_EQ(m.engine().actors[*other].health.record.health, health - damage);
    const sim::MovementRecord& after = m.engine().actors[*other].movement;
    EXPECT_NE(after.mode, before.mode);
    EXPECT_GT((after.x - before.x) * m.tumbet().facing, 0);
    EXPECT_EQ(m.stock(c.code), stock - 1);
    // The damage is settled with the turn; the match runs on.
    ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
    EXPECT_LT(m.engine().actors[*other].health.record.health, health);
    EXPECT_EQ(m.stock(c.code), stock - 1);
  }
}

TEST(MeleeHost, ASwingAtNothingEndsTheUseAndSpendsTheStock) {
  for (const MhCase& c : kMhCases) {
    SCOPED_TRACE(c.name);
    MeleeMatch m;
    ASSERT_NO_FATAL_FAILURE(m.select(c.code));
    const std::int32_t stock = m.stock(c.code);
    ASSERT_NO_FATAL_FAILURE(m.fire());
    ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
    ASSERT_TRUE(m.use_ends());
    EXPECT_NE(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
    EXPECT_EQ(m.stock(c.code), stock - 1);
    ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
    EXPECT_EQ(m.stock(c.code), stock - 1);
  }
}

TEST(MeleeHost, TheFirePunchRisesThroughTheAirBeforeItComesDown) {
  MeleeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kMhFirePunch));
  const std::int32_t ground = m.tumbet().y;
  ASSERT_NO_FATAL_FAILURE(m.fire());
  std::int32_t highest = ground;
  bool rose = false;
  for (int t = 0; t < kMhUseTicks && m.controls().melee.phase != engine::kMeleeFinished; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    rose = rose || m.tumbet().mode == sim::MovementMode::kToolFlagCleared;
    if (m.tumbet().y < highest) highest = m.tumbet().y;
  }
  EXPECT_TRUE(rose);
  EXPECT_LT(highest, ground - 10 * kMhWhole);
  ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
}

// The Zorudi Vado's Fire is refused before it is queued: its fireball has no launcher, so its wind-up
// would never move on.
TEST(MeleeHost, TheZorudiVadosFireIsRefusedBeforeTheQueue) {
  for (const bool masks : {true, false}) {
    SCOPED_TRACE(masks);
    MeleeMatch m(masks);
    ASSERT_NO_FATAL_FAILURE(m.select(kMhZorudiVado));
    const std::int32_t stock = m.stock(kMhZorudiVado);
    const std::size_t pending = m.state().pending.size();
    const auto fired = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    ASSERT_FALSE(fired.has_value());
    EXPECT_EQ(fired.error().message(), kUnhostedWeaponText);
    EXPECT_EQ(m.state().pending.size(), pending);
    ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
    EXPECT_NE(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
    EXPECT_EQ(m.stock(kMhZorudiVado), stock);
  }
}

// A match without the melee terrain masks (a test match over stand-in resources) has nothing to cut
// the Fire Punch's rise with: its Fire only winds up, and nothing is spent. The Prod needs no masks.
TEST(MeleeHost, WithoutTheMeleeTerrainMasksTheProdStillStrikesAndTheFirePunchOnlyWindsUp) {
  {
    MeleeMatch m(false);
    ASSERT_NO_FATAL_FAILURE(m.select(kMhProd));
    const std::int32_t stock = m.stock(kMhProd);
    ASSERT_NO_FATAL_FAILURE(m.fire());
    ASSERT_TRUE(m.use_ends());
    EXPECT_EQ(m.stock(kMhProd), stock - 1);
    ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
  }
  {
    MeleeMatch m(false);
    ASSERT_NO_FATAL_FAILURE(m.select(kMhFirePunch));
    const std::int32_t stock = m.stock(kMhFirePunch);
    ASSERT_NO_FATAL_FAILURE(m.fire());
    ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
    EXPECT_EQ(m.controls().melee.phase, engine::kMeleeWindingUp);
    EXPECT_EQ(m.stock(kMhFirePunch), stock);
  }
}

}  // namespace
}  // namespace zk::runtime
