// The flames of a Petrol Bomb through the runtime of a running match: the tumbet selects the bomb,
// aims at the ground, charges and lets go; the bomb bursts into flames that fall, settle, split and
// burn for a while and then go out, their number bounded and the fire owner's count always theirs.
// A tumbet the flames reach is burned: it loses the heat of a flame contact each time a flame
// reaches it again, one contact a tick at most. With the fire masks a
// prepared match gives, the flames scorch holes into the landscape; without them the landscape keeps
// only the bomb's crater. The flames of a tumbet that drowns burn on. No tick of the turn fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "played_turn.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/masks/footprints.h"
#include "zk/runtime/command_admission.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_tools/terrain_stamps.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kFlamePetrolCode = 37;
// The heat of one flame contact, as the match's flame wiring burns with it.
constexpr std::int32_t kFlameHeat = 5;
// A flame splits only while at most 200 flames burn, and a split adds one flame at a time.
constexpr std::size_t kFlameBound = 201;
constexpr int kFlameBurnTicks = 1500;

masks::OwnedFootprint flame_test_block(std::uint16_t side) {
  masks::OwnedFootprint f = *masks::new_mask_plane(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) f.set_pixel(x, y);
  f.offset_x = -(side / 2);
  f.offset_y = -(side / 2);
  return f;
}

struct FlameMatch : testing::PlayedTurn {
  FlameMatch() : PlayedTurn(testing::stocked_recipe({{kFlamePetrolCode, 2}})) {}

  // The services of a prepared match, whose stamp replay holds the fire masks (blocks of 6, 5, 4 and
  // 3 pixels, with rings two pixels wider) that the preparation cuts for a weapon with flames.
  void with_fire_masks() {
    sources.fire_masks = &fire_masks;
    sources.fire_rings = &fire_rings;
    bank = std::make_unique<terrain_tools::MatchGirderBank>(sources);
    tick_services.reset();
    tick_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *turns, bank.get());
    state().services.tick = tick_services.get();
  }

  // Selects the bomb, turns the aim to `aim`, charges for `charge` ticks and lets go.
  void throw_bomb(std::int32_t aim, int charge) {
    ASSERT_NO_FATAL_FAILURE(select(kFlamePetrolCode));
    ASSERT_NO_FATAL_FAILURE(aim_up_to(aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(run(charge));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }

  [[nodiscard]] std::size_t flames() {
    std::size_t n = 0;
    for (const engine::ProjectileRecord& r : engine().projectile)
      n += !r.vacant() && r.flame.present != 0 ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::size_t solid_pixels() {
    const sim::BitPlane plane = terrain_source::terrain_layout_view(engine().terrain).plane;
    std::size_t n = 0;
    for (std::int32_t y = plane.clip_y0; y < plane.clip_y1; ++y)
      for (std::int32_t x = plane.clip_x0; x < plane.clip_x1; ++x)
        n += sim::plane_bit_at(plane, x, y) ? 1 : 0;
    return n;
  }
  // Steps until the bomb has burst into flames.
  void until_flames() {
    for (int t = 0; t < 400 && flames() == 0; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_GT(flames(), 0u);
  }
  // Steps until the last flame is out, checking the bound and the fire owner's count every tick;
  // answers the most flames seen at once.
  std::size_t until_out() {
    std::size_t most = 0;
    for (int t = 0; t < kFlameBurnTicks && flames() != 0; ++t) {
      step();
      if (::testing::Test::HasFatalFailure()) return most;
      const std::size_t n = flames();
      most = std::max(most, n);
      EXPECT_LE(n, kFlameBound);
      EXPECT_EQ(static_cast<std::size_t>(engine().fire.live_flames), n);
    }
    EXPECT_EQ(flames(), 0u);
    return most;
  }

  terrain_tools::FireFootprintSet fire_masks{flame_test_block(6), flame_test_block(5), flame_test_block(4),
                                             flame_test_block(3)};
  terrain_tools::FireFootprintSet fire_rings{flame_test_block(8), flame_test_block(7), flame_test_block(6),
                                             flame_test_block(5)};
  terrain_tools::TerrainStampSources sources{};
  std::unique_ptr<terrain_tools::MatchGirderBank> bank{};
};

TEST(FlameHostThroughTheRuntime, APetrolBombAtTheGroundBurnsForAWhileAndGoesOut) {
  FlameMatch m;
  const std::int32_t stock = m.stock(kFlamePetrolCode);
  const std::optional<std::int32_t> aim = m.aim_at_landscape(60);
  ASSERT_TRUE(aim.has_value());
  // The Fire of a weapon that leaves flames is admitted.
  const weapons::ConfiguredWeapon* petrol = nullptr;
  for (const weapons::ConfiguredWeapon& w : m.engine().configuration.weapons) {
    if (w.id == kFlamePetrolCode) petrol = &w;
  }
  ASSERT_NE(petrol, nullptr);
  ASSERT_TRUE(petrol->has_fire());
  EXPECT_EQ(factory::unhosted_weapon_aftermath(*petrol, factory::WeaponCommandUse::kFire), nullptr);

  ASSERT_NO_FATAL_FAILURE(m.throw_bomb(*aim, 10));
  ASSERT_NO_FATAL_FAILURE(m.until_flames());
  EXPECT_EQ(m.stock(kFlamePetrolCode), stock - 1);
  // The flames burn on for many ticks: they split and rest before they die down.
  ASSERT_NO_FATAL_FAILURE(m.run(100));
  EXPECT_GT(m.flames(), 1u);
  const std::size_t most = m.until_out();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_GT(most, 2u);
  // The turn runs on with no flame left and no failed tick.
  ASSERT_NO_FATAL_FAILURE(m.run(400));
}

TEST(FlameHostThroughTheRuntime, ATumbetTheFlamesReachLosesTheHeatOfEveryContact) {
  // A short throw straight up comes down on the thrower: the bomb's blast hurts it first, then the
  // flames it burst into burn it, again and again while they reach it.
  FlameMatch m;
  const std::int32_t health = m.engine().actors[m.slot].health.record.health;
  ASSERT_NO_FATAL_FAILURE(m.throw_bomb(65536, 3));
  std::uint32_t blast = 0;
  for (int t = 0; t < 200 && blast == 0; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    blast = m.engine().actor_blast_words[m.slot].damage_total;
  }
  ASSERT_GT(blast, 0u);
  EXPECT_EQ(m.engine().actor_blast_words[m.slot].contact_mark, 0u);
  // A tick whose flames reached the tumbet leaves its contact mark set; each such tick burns it once.
  std::uint32_t contacts = 0;
  for (int t = 0; t < 400 && contacts < 3 && m.engine().actors[m.slot].occupied(); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const engine::ActorBlastWords& words = m.engine().actor_blast_words[m.slot];
    if (words.contact_mark != 0) ++contacts;
    ASSERT_EQ(words.damage_total, blast + contacts * kFlameHeat) << "tick " << t;
  }
  EXPECT_EQ(contacts, 3u);
  EXPECT_EQ(m.engine().actors[m.slot].health.record.health,
            health - static_cast<std::int32_t>(blast + contacts * kFlameHeat));
  ASSERT_NO_FATAL_FAILURE(m.until_out());
  ASSERT_NO_FATAL_FAILURE(m.run(200));
}

TEST(FlameHostThroughTheRuntime, WithTheMatchFireMasksTheFlamesScorchTheLandscape) {
  for (const bool masks : {false, true}) {
    SCOPED_TRACE(masks ? "fire masks" : "no stamp replay");
    FlameMatch m;
    if (masks) m.with_fire_masks();
    const std::optional<std::int32_t> aim = m.aim_at_landscape(60);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(m.throw_bomb(*aim, 10));
    ASSERT_NO_FATAL_FAILURE(m.until_flames());
    // The tick that lit the flames also made the bomb's crater.
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::size_t after_blast = m.solid_pixels();
    const std::uint64_t revision = m.engine().terrain_revision;
    ASSERT_NO_FATAL_FAILURE(m.until_out());
    if (masks) {
      EXPECT_LT(m.solid_pixels(), after_blast);
      EXPECT_GT(m.engine().terrain_revision, revision);
    } else {
      EXPECT_EQ(m.solid_pixels(), after_blast);
    }
    ASSERT_NO_FATAL_FAILURE(m.run(200));
  }
}

TEST(FlameHostThroughTheRuntime, TheFlamesOfATumbetThatDrownsBurnOnAndGoOut) {
  FlameMatch m;
  // A drowning needs the Water sprite's provider, which the preparation gives.
  factory::TickServiceSettings settings;
  settings.drown_provider = sim::ProviderEntry{0, 900, 65536, 0, 1};
  m.tick_services.reset();
  m.tick_services = std::make_unique<factory::EngineTickServices>(m.footprints, m.sprites, *m.turns, nullptr,
                                                                  std::move(settings));
  m.state().services.tick = m.tick_services.get();
  const std::optional<std::int32_t> aim = m.aim_at_landscape(60);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.throw_bomb(*aim, 10));
  ASSERT_NO_FATAL_FAILURE(m.until_flames());
  ASSERT_NO_FATAL_FAILURE(m.run(30));
  // The thrower falls into the sea while its flames burn: they burn on in the name of a tumbet that
  // is gone.
  m.engine().actors.edit(m.slot).movement.y = (m.engine().trailer.entry_context.world_height + 40) << 16;
  bool gone_while_burning = false;
  for (int t = 0; t < 400 && !gone_while_burning; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    gone_while_burning = !m.engine().actors[m.slot].occupied() && m.flames() > 0;
  }
  EXPECT_TRUE(gone_while_burning);
  ASSERT_NO_FATAL_FAILURE(m.until_out());
  ASSERT_NO_FATAL_FAILURE(m.run(200));
}

}  // namespace
}  // namespace zk::runtime
