// The melee weapons on foot in a running match, played as a player plays them: the Prod, the Baseball
// Bat, the Fire Punch and the Zorudi Vado wind up, strike and end their use. A tumbet of the other
// team standing in reach loses health and is pushed away; a swing at nothing still ends the use and
// spends the stock; the Fire Punch rises through the air; the Zorudi Vado's fireball flies along the
// row, knocks the tumbet it reaches the way it flies and the turn passes on. Every test runs the
// match on for hundreds of ticks with no stop error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/projectile_record.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kMhFirePunch = 13;
constexpr std::uint8_t kMhZorudiVado = 14;
constexpr std::uint8_t kMhProd = 16;
constexpr std::uint8_t kMhBaseballBat = 28;
constexpr std::int32_t kMhWhole = 65536;
constexpr std::int32_t kMhSpriteRate = 0x40000;
constexpr std::uint32_t kMhDrownSprite = 600;
// Where the struck tumbet may stand ahead of the striker (whole pixels): inside the reach of all
// three blows, the Prod's 12 by 12 pixels around a point 6 pixels ahead the smallest, and of a
// fireball in its first two ticks.
constexpr std::int32_t kMhNearest = 4;
constexpr std::int32_t kMhFarthest = 14;
constexpr std::int32_t kMhReachY = 10;
// Where a tumbet stands that a fireball reaches after a flight of some ticks (whole pixels), and
// how many ticks the turn may take to pass on once the use is over.
constexpr std::int32_t kMhFlightNearest = 40;
constexpr std::int32_t kMhFlightFarthest = 80;
// The lifetime (ms) the flight test gives the fireball, the default of the weapon settings: long
// enough for 150 pixels (the test kit's settings give it three ticks).
constexpr std::int32_t kMhFireballLifetime = 500;
constexpr int kMhTurnPassTicks = 3000;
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
// preparation gives it, and the Water provider of a tumbet knocked into the sea.
struct MeleeMatch : testing::PlayedTurn {
  explicit MeleeMatch(bool masks = true)
      : PlayedTurn(testing::stocked_recipe(
            {{kMhFirePunch, 2}, {kMhZorudiVado, 2}, {kMhProd, 2}, {kMhBaseballBat, 2}})) {
    factory::TurnServiceParts parts;
    parts.sprites = &fast_sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kMhDrownSprite, kMhWhole, 0, 1};
    bank_services = std::make_unique<factory::EngineTickServices>(
        footprints, fast_sprites, *bank_turns, masks ? girders.stamper.get() : nullptr, std::move(settings));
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
  // Puts the tumbet `other` on the ground ahead of the turn's, on the side it faces, `nearest` to
  // `farthest` pixels away (by default within the reach of all three blows), with nothing solid on
  // the turn tumbet's row between the two, and lets it settle there.
  void place_ahead(std::uint64_t other, std::int32_t nearest = kMhNearest,
                   std::int32_t farthest = kMhFarthest) {
    for (int t = 0; t < kMhSettleTicks && tumbet().mode != sim::MovementMode::kIdle; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kIdle);
    const std::int32_t y0 = tumbet().y / kMhWhole;
    for (std::int32_t ahead = nearest; ahead <= farthest; ++ahead) {
      const std::int32_t x = tumbet().x / kMhWhole + tumbet().facing * ahead;
      if (!open_row(x, y0)) continue;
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
  // Whether no terrain pixel is solid on row `y` from the turn's tumbet to column `to`.
  [[nodiscard]] bool open_row(std::int32_t to, std::int32_t y) {
    return open_row_between(tumbet().x / kMhWhole, to, y);
  }
  [[nodiscard]] bool open_row_between(std::int32_t from, std::int32_t to, std::int32_t y) {
    for (std::int32_t x = std::min(from, to); x <= std::max(from, to); ++x) {
      const auto solid = terrain_source::plane_pixel_solid(engine().terrain, engine().terrain.plane(), x, y);
      if (!solid || *solid) return false;
    }
    return true;
  }
  // A standing point on the landscape's top surface (whole pixels) and the side the turn's tumbet
  // is to face there.
  struct Stand {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t facing = 1;
  };
  [[nodiscard]] std::optional<std::int32_t> surface(std::int32_t x) {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    for (std::int32_t y = 8; y + 1 < layout.height; ++y) {
      if (!blocked(x, y) && blocked(x, y + 1)) return y;
    }
    return std::nullopt;
  }
  // Whether a tumbet other than the turn's and `except` stands within a fireball's reach of row `y`
  // between columns `from` and `to`.
  [[nodiscard]] bool tumbet_in_row(std::int32_t from, std::int32_t to, std::int32_t y,
                                   std::optional<std::uint64_t> except) {
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (s == slot || s == except || !engine().actors[s].occupied()) continue;
      const sim::MovementRecord& m = engine().actors[s].movement;
      const std::int32_t x = m.x / kMhWhole;
      if (std::abs(m.y / kMhWhole - y) < 2 * kMhReachY && x >= std::min(from, to) - 4 &&
          x <= std::max(from, to) + 4)
        return true;
    }
    return false;
  }
  // A standing point from which the turn tumbet's row lies open for `open` pixels ahead, with no
  // tumbet but `except` in it, and, when `nearest` is positive, with ground to stand on `nearest`
  // to `farthest` pixels ahead close to that row.
  [[nodiscard]] std::optional<Stand> find_stand(std::int32_t open, std::int32_t nearest,
                                                std::int32_t farthest, std::optional<std::uint64_t> except) {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    for (std::int32_t x = open + 40; x + open + 40 < layout.width; x += 8) {
      const std::optional<std::int32_t> y = surface(x);
      if (!y) continue;
      for (const std::int32_t facing : {1, -1}) {
        if (!open_row_between(x, x + facing * open, *y) || tumbet_in_row(x, x + facing * open, *y, except))
          continue;
        bool ground = nearest <= 0;
        for (std::int32_t ahead = nearest; !ground && ahead <= farthest; ++ahead) {
          const std::optional<std::int32_t> there = surface(x + facing * ahead);
          ground = there && std::abs(*there - *y) <= kMhReachY / 2;
        }
        if (ground) return Stand{x, *y, facing};
      }
    }
    return std::nullopt;
  }
  // Puts the turn's tumbet at the point, facing its side, and lets it settle there.
  void stand_at(const Stand& stand) {
    sim::MovementRecord& moved = engine().actors.edit(slot).movement;
    moved.x = stand.x * kMhWhole;
    moved.y = stand.y * kMhWhole;
    moved.facing = stand.facing;
    ASSERT_NO_FATAL_FAILURE(run(kMhSettleTicks));
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kIdle);
    ASSERT_EQ(tumbet().facing, stand.facing);
  }
  // The live fireball records of the match.
  [[nodiscard]] std::vector<engine::DragonBallPacket> fireballs() {
    std::vector<engine::DragonBallPacket> balls;
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (!r.vacant() && r.dragon_ball.present != 0) balls.push_back(r.dragon_ball.packet);
    }
    return balls;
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
  std::size_t damage_word;  // the profile word that holds the damage of a hit
};
constexpr MhCase kMhCases[] = {
    {kMhProd, "Prod", 0},
    {kMhBaseballBat, "Baseball Bat", 0},
    {kMhFirePunch, "Fire Punch", 0},
    {kMhZorudiVado, "Zorudi Vado", 3},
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
    EXPECT_EQ(m.controls().melee.actions_used, 1);
    ASSERT_TRUE(m.use_ends());
    // The blow took the weapon's damage off the struck tumbet, knocked it out of its stance and
    // pushed it away on the side the striker faces.
    const std::int32_t damage =
        m.engine().configuration.weapons[m.controls().selected_weapon].melee.words[c.damage_word];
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

// The Zorudi Vado's fireball flies six pixels a tick along the thrower's row, reaches a tumbet of the
// other team standing some way off, takes the weapon's damage off it and knocks it the way the ball
// flew; the ball is gone, the stock is spent and the turn passes to the other team.
TEST(MeleeHost, TheZorudiVadosFireballFliesKnocksTheTumbetItReachesAndTheTurnPassesOn) {
  MeleeMatch m;
  const std::optional<std::uint64_t> other = m.other_team_tumbet();
  ASSERT_TRUE(other.has_value());
  for (int t = 0; t < kMhSettleTicks && m.tumbet().mode != sim::MovementMode::kIdle; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  const std::optional<MeleeMatch::Stand> stand =
      m.find_stand(kMhFlightFarthest, kMhFlightNearest, kMhFlightFarthest, other);
  ASSERT_TRUE(stand.has_value());
  ASSERT_NO_FATAL_FAILURE(m.stand_at(*stand));
  ASSERT_NO_FATAL_FAILURE(m.place_ahead(*other, kMhFlightNearest, kMhFlightFarthest));
  ASSERT_NO_FATAL_FAILURE(m.select(kMhZorudiVado));
  m.engine().configuration.weapons[m.controls().selected_weapon].melee.words[6] = kMhFireballLifetime;
  const std::int32_t facing = m.tumbet().facing;
  const std::int32_t health = m.engine().actors[*other].health.record.health;
  const sim::MovementRecord before = m.engine().actors[*other].movement;
  const std::int32_t stock = m.stock(kMhZorudiVado);
  const std::int32_t damage = m.engine().configuration.weapons[m.controls().selected_weapon].melee.words[3];

  ASSERT_NO_FATAL_FAILURE(m.fire());
  // The ball is thrown from the tumbet and flies along its row, tick by tick, until it hits.
  std::vector<std::int32_t> flight;
  for (int t = 0; t < kMhUseTicks && (flight.empty() || !m.fireballs().empty()); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::vector<engine::DragonBallPacket> balls = m.fireballs();
    ASSERT_LE(balls.size(), 1u);
    if (!balls.empty()) {
      EXPECT_EQ(balls[0].y, m.tumbet().y);
      flight.push_back(balls[0].x);
    }
  }
  ASSERT_GE(flight.size(), 3u);
  EXPECT_TRUE(m.fireballs().empty());
  for (std::size_t i = 1; i < flight.size(); ++i) EXPECT_EQ(flight[i] - flight[i - 1], facing * 6 * kMhWhole);
  EXPECT_EQ(m.engine().actors[*other].health.record.health, health - damage);
  // The knock sets the tumbet flying the way the ball flew, which the next tick shows.
  const sim::MovementRecord knocked = m.engine().actors[*other].movement;
  EXPECT_NE(knocked.mode, before.mode);
  EXPECT_GT(knocked.vx * facing, 0);
  EXPECT_LT(knocked.vy, 0);
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_GT((m.engine().actors[*other].movement.x - before.x) * facing, 0);

  ASSERT_TRUE(m.use_ends());
  EXPECT_EQ(m.stock(kMhZorudiVado), stock - 1);
  bool moved_on = false;
  for (int t = 0; t < kMhTurnPassTicks && !moved_on; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::optional<std::uint64_t> active = active_slot(m.engine());
    moved_on = active.has_value() && *active / 8 != m.slot / 8;
  }
  EXPECT_TRUE(moved_on);
  EXPECT_LT(m.engine().actors[*other].health.record.health, health);
  ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
}

// A fireball that meets nothing bursts when its time runs out, the weapon's lifetime after the throw
// (20 ms a tick), and the use ends as after a hit.
TEST(MeleeHost, AFireballThatMeetsNothingBurstsWhenItsTimeRunsOut) {
  MeleeMatch m;
  for (int t = 0; t < kMhSettleTicks && m.tumbet().mode != sim::MovementMode::kIdle; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.select(kMhZorudiVado));
  const std::int32_t lifetime = m.engine().configuration.weapons[m.controls().selected_weapon].melee.words[6];
  const std::int32_t ticks_to_live = (lifetime + 19) / 20;
  ASSERT_GT(ticks_to_live, 1);
  // Six pixels a tick for the whole lifetime, and a little more.
  const std::optional<MeleeMatch::Stand> stand = m.find_stand(6 * ticks_to_live + 8, 0, 0, std::nullopt);
  ASSERT_TRUE(stand.has_value());
  ASSERT_NO_FATAL_FAILURE(m.stand_at(*stand));
  const std::int32_t stock = m.stock(kMhZorudiVado);
  ASSERT_NO_FATAL_FAILURE(m.fire());
  int ticks = 0;
  bool thrown = false;
  for (int t = 0; t < kMhUseTicks && (!thrown || !m.fireballs().empty()); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    thrown = thrown || !m.fireballs().empty();
    if (thrown) ++ticks;
  }
  ASSERT_TRUE(thrown);
  EXPECT_TRUE(m.fireballs().empty());
  EXPECT_EQ(ticks, ticks_to_live);
  ASSERT_TRUE(m.use_ends());
  EXPECT_EQ(m.stock(kMhZorudiVado), stock - 1);
  ASSERT_NO_FATAL_FAILURE(m.run(kMhRunOnTicks));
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
