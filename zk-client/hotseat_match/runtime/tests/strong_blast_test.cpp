// Strong blasts through the runtime of a running match. The match terrain keeps its cluster layer
// (the material plane behind the terrain, the indexed plane and the soil tile), so the Magic
// Bullet's blast of power 100 stages its crater in all three planes: the collision loses a disc of
// radius 100, the material behind the terrain loses the blast's hole, the indexed plane shows the
// soil tile where the material still stands and nothing where the hole went through, and the
// tumbets near it lose health. A match whose terrain lacks the layer refuses the Fire before it is
// queued, so that it never stops the match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "played_turn.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/terrain_changes.h"
#include "zk/factory/tick_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kStrongMagicBulletCode = 48;
constexpr std::uint32_t kStrongDrownSprite = 17;
constexpr int kStrongFlightTicks = 600;
constexpr int kStrongRunTicks = 400;

// A copy of the terrain's planes: collision, material and indexed.
struct StrongPlanes {
  std::vector<std::uint8_t> collision;
  std::vector<std::uint8_t> material;
  std::vector<std::uint8_t> indexed;
};

struct StrongBlastMatch : testing::PlayedTurn {
  StrongBlastMatch() : PlayedTurn(testing::stocked_recipe({{kStrongMagicBulletCode, 2}})) {
    // A strong blast throws tumbets far, often into the water: the steps get the Water sprite's
    // provider, as the match preparation gives it.
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kStrongDrownSprite, 65536, 0, 1};
    auto drowning = std::make_unique<factory::EngineTickServices>(footprints, sprites, *turns, nullptr,
                                                                  std::move(settings));
    state().services.tick = drowning.get();
    tick_services = std::move(drowning);
  }

  [[nodiscard]] StrongPlanes planes() {
    const terrain_source::TerrainSource& t = engine().terrain;
    StrongPlanes p;
    p.collision.assign(t.plane().begin(), t.plane().end());
    if (t.staged != nullptr) {
      p.material.assign(t.staged->plane().begin(), t.staged->plane().end());
      p.indexed = t.staged->second_plane;
    }
    return p;
  }
  [[nodiscard]] bool bit(const std::vector<std::uint8_t>& plane, std::int32_t x, std::int32_t y) {
    const std::uint64_t stride = engine().terrain.layout().stride;
    return ((plane[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8] >> (x % 8)) & 1) !=
           0;
  }
  // The health the tumbets of the match have lost so far, by their damage totals.
  [[nodiscard]] std::uint64_t damage() {
    std::uint64_t total = 0;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
      if (engine().actors[s].occupied()) total += engine().actors[s].health.record.damage_total;
    }
    return total;
  }
  [[nodiscard]] bool bullet_in_flight() {
    const engine::ProjectileTable& table = engine().projectile;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].vacant() || table[i].weapon >= engine().configuration.weapons.size()) continue;
      if (engine().configuration.weapons[table[i].weapon].id == kStrongMagicBulletCode) return true;
    }
    return false;
  }
};

// Targets the first tumbet of another team, as the player picks a world target for the Magic Bullet.
void target_an_enemy(StrongBlastMatch& m) {
  const std::uint64_t team = m.slot / 8;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    const auto& actor = m.engine().actors[s];
    if (!actor.occupied() || s / 8 == team) continue;
    const TargetChoice target{engine_next_tick(m.engine()), m.state().epoch,  m.engine().turn.owner_team,
                              m.engine().turn.owner_member, actor.movement.x, actor.movement.y};
    const auto admitted = admit_target_choice(m.state(), target);
    ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
    ASSERT_NO_FATAL_FAILURE(m.step());
    return;
  }
  FAIL() << "no tumbet of another team";
}

// Fires the Magic Bullet, steered to an enemy tumbet, waits until it has gone off and gives the
// craters the ticks staged meanwhile.
void fire_magic_bullet(StrongBlastMatch& m, std::vector<engine::CraterRecord>& craters) {
  ASSERT_NO_FATAL_FAILURE(m.select(kStrongMagicBulletCode));
  ASSERT_NO_FATAL_FAILURE(target_an_enemy(m));
  const std::optional<std::int32_t> aim = m.aim_at_landscape(40);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  bool launched = false;
  for (int t = 0; t < kStrongFlightTicks && !(launched && !m.bullet_in_flight()); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    launched = launched || m.bullet_in_flight();
    if (m.state().last_tick_output) {
      const auto& staged = m.state().last_tick_output->craters;
      craters.insert(craters.end(), staged.begin(), staged.end());
    }
  }
  ASSERT_TRUE(launched);
  ASSERT_FALSE(m.bullet_in_flight());
}

TEST(StrongBlastThroughTheRuntime, TheMagicBulletsCraterIsStagedInAllThreePlanes) {
  StrongBlastMatch m;
  ASSERT_TRUE(terrain_source::holds_blast_material(m.engine().terrain));
  const std::int32_t stock = m.stock(kStrongMagicBulletCode);
  const std::uint64_t damage = m.damage();
  const StrongPlanes before = m.planes();
  const std::uint64_t revision = m.engine().terrain_revision;
  std::vector<engine::CraterRecord> craters;
  ASSERT_NO_FATAL_FAILURE(fire_magic_bullet(m, craters));
  EXPECT_GT(m.engine().terrain_revision, revision);
  EXPECT_EQ(m.stock(kStrongMagicBulletCode), stock - 1);
  EXPECT_GT(m.damage(), damage);
  // The bullet's one blast, of power 100.
  ASSERT_EQ(craters.size(), 1u);
  EXPECT_EQ(craters[0].size, 100);
  const std::int32_t cx = craters[0].x >> 16;
  const std::int32_t cy = craters[0].y >> 16;

  const StrongPlanes after = m.planes();
  const terrain_source::TerrainSource& terrain = m.engine().terrain;
  ASSERT_TRUE(terrain_source::holds_blast_material(terrain));
  const std::vector<std::uint8_t>& soil = terrain.staged->resources->soil;
  const std::uint8_t grass = terrain.staged->flag;
  const std::int32_t width = terrain.layout().width;
  const std::int32_t height = terrain.layout().height;
  std::size_t cut = 0;
  std::size_t holed = 0;
  std::size_t soil_shown = 0;
  std::size_t rim = 0;
  // The first pixel that breaks a rule, named by the rule.
  std::string wrong;
  const auto check = [&wrong](bool kept, const char* rule, std::int32_t x, std::int32_t y) {
    if (!kept && wrong.empty())
      wrong = std::string(rule) + " at " + std::to_string(x) + ", " + std::to_string(y);
  };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int64_t d2 = std::int64_t{x - cx} * (x - cx) + std::int64_t{y - cy} * (y - cy);
      const bool was_solid = m.bit(before.collision, x, y);
      const bool solid = m.bit(after.collision, x, y);
      const bool material = m.bit(after.material, x, y);
      const std::uint8_t index =
          after.indexed[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
      if (was_solid && !solid) ++cut;
      if (d2 > 106 * 106) {
        check(solid == was_solid && material == m.bit(before.material, x, y), "unchanged beyond the rim", x,
              y);
        continue;
      }
      // The disc of radius 100 is cut.
      if (d2 < 98 * 98) check(!solid, "cut", x, y);
      if (d2 < 72 * 72) {
        // The hole of radius 74 went through the material: the crater shows nothing there.
        check(!material && index == 0, "hole", x, y);
        if (m.bit(before.material, x, y)) ++holed;
      } else if (d2 > 76 * 76 && d2 < 98 * 98 && was_solid) {
        // Behind the rest of the crater the material still stands and shows the soil tile.
        check(material &&
                  index == soil[static_cast<std::size_t>(y % 256) * 256 + static_cast<std::size_t>(x % 256)],
              "soil", x, y);
        ++soil_shown;
      } else if (d2 > 101 * 101 && d2 < 104 * 104 && solid) {
        // The rim paints the grass slot on the terrain that is left.
        check(index == grass, "rim", x, y);
        ++rim;
      }
    }
  }
  EXPECT_EQ(wrong, "");
  EXPECT_GT(cut, std::size_t{5000});
  EXPECT_GT(holed, std::size_t{1000});
  EXPECT_GT(soil_shown, std::size_t{1000});
  EXPECT_GT(rim, std::size_t{20});
  ASSERT_NO_FATAL_FAILURE(m.run(kStrongRunTicks));
}

TEST(StrongBlastThroughTheRuntime, WithoutTheClusterLayerTheFireIsRefusedBeforeItIsQueued) {
  StrongBlastMatch m;
  m.engine().terrain.staged.reset();
  ASSERT_FALSE(terrain_source::holds_blast_material(m.engine().terrain));
  ASSERT_NO_FATAL_FAILURE(m.select(kStrongMagicBulletCode));
  ASSERT_NO_FATAL_FAILURE(target_an_enemy(m));
  const std::uint64_t receipt = m.state().next_receipt;
  const std::size_t pending = m.state().pending.size();
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  EXPECT_EQ(m.state().next_receipt, receipt);
  EXPECT_EQ(m.state().pending.size(), pending);
  ASSERT_NO_FATAL_FAILURE(m.run(kStrongRunTicks));
  EXPECT_EQ(m.stock(kStrongMagicBulletCode), 2);
}

}  // namespace
}  // namespace zk::runtime
