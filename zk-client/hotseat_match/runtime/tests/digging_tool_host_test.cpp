// The Blow Torch and the Pneumatic Drill through the runtime of a running match: the Torch burns a
// tunnel along its aim for its time and carries its tumbet along it, the Drill digs down under its
// tumbet, both change the collision and the indexed planes, count as one started tool use of their
// tumbet beside the tool uses and actions of their requests, spend one unit of their stock once,
// strike the tumbets in their way, and a second Fire stops a working tool. A match whose terrain has
// no indexed and material planes refuses their Fire before it is queued. Every test runs the match
// on for hundreds of ticks with no stop error.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kDigTorchCode = 25;
constexpr std::uint8_t kDigDrillCode = 26;
constexpr std::int32_t kDigWhole = 65536;
constexpr int kDigRunTicks = 400;
// The test scheme's tools last a few ticks only; the game's own default is five seconds.
constexpr std::int32_t kDigDurationMs = 2000;
// The Torch's aim that cuts downwards ahead of a tumbet facing right.
constexpr std::int32_t kDigTorchDownAim = 21504;

// A played turn whose match has the girder bank with the tool footprints: its tick services are
// built again over the bank, as the match preparation builds them.
struct DiggingMatch : testing::PlayedTurn {
  DiggingMatch() : PlayedTurn(testing::stocked_recipe({{kDigTorchCode, 2}, {kDigDrillCode, 2}})) {
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *bank_turns,
                                                                  girders.stamper.get());
    state().services.tick = bank_services.get();
    for (weapons::ConfiguredWeapon& weapon : engine().configuration.weapons) {
      if (weapon.id == kDigTorchCode || weapon.id == kDigDrillCode)
        weapon.terrain_tool.duration_ms = kDigDurationMs;
    }
  }
  ~DiggingMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) {
    return sim::plane_bit_at(terrain_source::terrain_layout_view(engine().terrain).plane, x, y);
  }
  [[nodiscard]] std::vector<std::uint8_t> collision_plane() {
    return {engine().terrain.plane().begin(), engine().terrain.plane().end()};
  }
  [[nodiscard]] std::vector<std::uint8_t> indexed_plane() {
    return engine().terrain.staged != nullptr ? engine().terrain.staged->second_plane
                                              : std::vector<std::uint8_t>{};
  }
  void aim_torch_down() {
    for (int i = 0; i < 3 && controls().shooting.aim != kDigTorchDownAim; ++i) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimDown));
      ASSERT_NO_FATAL_FAILURE(run(2));
    }
    ASSERT_EQ(controls().shooting.aim, kDigTorchDownAim);
    ASSERT_EQ(engine().actors[slot].movement.facing, 1);
  }
  void fire() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }
  // Steps until the tool's use is over (its state finished), at most `ticks` ticks.
  void run_until_finished(int ticks) {
    for (int t = 0; t < ticks && controls().terrain_tool.phase != 5; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(controls().terrain_tool.phase, 5);
  }
  // The round statistics of the turn's tumbet: its started uses of a tool, and the tool uses and
  // tool actions its tools' requests carried.
  void expect_tool_statistics(std::int32_t started, std::int32_t uses, std::int32_t actions) {
    const engine::ActorStatisticsWords& words = engine().actor_statistics;
    EXPECT_EQ(words.tools_started[slot], started);
    EXPECT_EQ(words.tool_uses[slot], uses);
    EXPECT_EQ(words.tool_actions[slot], actions);
  }
  // Another occupied slot than the turn's.
  [[nodiscard]] std::optional<std::uint64_t> other_tumbet() {
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (s != slot && engine().actors[s].occupied()) return s;
    }
    return std::nullopt;
  }

  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

[[nodiscard]] std::size_t differing_bytes(const std::vector<std::uint8_t>& a,
                                          const std::vector<std::uint8_t>& b) {
  std::size_t n = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

TEST(DiggingToolHost, TheBlowTorchBurnsATunnelAlongItsAimAndCarriesItsTumbetAlongIt) {
  DiggingMatch m;
  ASSERT_TRUE(terrain_source::holds_blast_material(m.engine().terrain));
  ASSERT_NO_FATAL_FAILURE(m.select(kDigTorchCode));
  ASSERT_NO_FATAL_FAILURE(m.aim_torch_down());
  const std::int32_t x0 = m.tumbet().x / kDigWhole;
  const std::int32_t y0 = m.tumbet().y / kDigWhole;
  // Ahead of the tumbet and below its feet the ground is solid.
  ASSERT_TRUE(m.solid(x0 + 20, y0 + 1));
  const std::vector<std::uint8_t> collision = m.collision_plane();
  const std::vector<std::uint8_t> indexed = m.indexed_plane();
  const std::int32_t stock = m.stock(kDigTorchCode);

  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolExit);
  EXPECT_EQ(m.controls().terrain_tool.phase, 2);
  m.expect_tool_statistics(1, 3, 5);
  ASSERT_NO_FATAL_FAILURE(m.run_until_finished(kDigDurationMs / 20 + 20));
  m.expect_tool_statistics(1, 3, 5);

  // The tumbet went along the aim: to the right and down, 9 pixels for each 16 or 17 ticks.
  const std::int32_t x1 = m.tumbet().x / kDigWhole;
  const std::int32_t y1 = m.tumbet().y / kDigWhole;
  EXPECT_GE(x1 - x0, 40);
  EXPECT_GT(y1, y0);
  EXPECT_LT(y1 - y0, x1 - x0);
  // The tunnel is open where the ground was, and its walls are coloured in the indexed plane.
  EXPECT_FALSE(m.solid(x0 + 20, y0 + 1));
  EXPECT_FALSE(m.solid((x0 + x1) / 2, (y0 + y1) / 2 - 4));
  EXPECT_GT(differing_bytes(collision, m.collision_plane()), 100u);
  EXPECT_GT(differing_bytes(indexed, m.indexed_plane()), 100u);
  EXPECT_NE(m.tumbet().mode, sim::MovementMode::kToolExit);
  ASSERT_NO_FATAL_FAILURE(m.run(kDigRunTicks));
  EXPECT_EQ(m.stock(kDigTorchCode), stock - 1);
}

TEST(DiggingToolHost, ThePneumaticDrillDigsDownUnderItsTumbet) {
  DiggingMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kDigDrillCode));
  const std::int32_t x0 = m.tumbet().x / kDigWhole;
  const std::int32_t y0 = m.tumbet().y / kDigWhole;
  ASSERT_TRUE(m.solid(x0, y0 + 4));
  const std::vector<std::uint8_t> indexed = m.indexed_plane();
  const std::int32_t stock = m.stock(kDigDrillCode);

  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolInUse);
  // The Drill's request carries its tool actions only: its use is counted by its start.
  m.expect_tool_statistics(1, 0, 3);
  ASSERT_NO_FATAL_FAILURE(m.run_until_finished(kDigDurationMs / 20 + 20));
  m.expect_tool_statistics(1, 0, 3);
  EXPECT_FALSE(m.solid(x0, y0 + 4));
  EXPECT_GT(m.tumbet().y / kDigWhole - y0, 40);
  EXPECT_LE(std::abs(m.tumbet().x / kDigWhole - x0), 4);
  EXPECT_GT(differing_bytes(indexed, m.indexed_plane()), 100u);
  ASSERT_NO_FATAL_FAILURE(m.run(kDigRunTicks));
  EXPECT_EQ(m.stock(kDigDrillCode), stock - 1);
}

TEST(DiggingToolHost, ATumbetInTheTorchesWayIsStruck) {
  DiggingMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kDigTorchCode));
  ASSERT_NO_FATAL_FAILURE(m.aim_torch_down());
  const std::optional<std::uint64_t> other = m.other_tumbet();
  ASSERT_TRUE(other.has_value());
  // The other tumbet stands just ahead of the Torch, inside its strike box.
  sim::MovementRecord& moved = m.engine().actors.edit(*other).movement;
  moved.x = m.tumbet().x + 16 * kDigWhole;
  moved.y = m.tumbet().y;
  const std::int32_t health = m.engine().actors[*other].health.record.health;
  ASSERT_GT(health, 0);
  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The strike knocks it out of its stance at once; the damage is settled with the turn.
  EXPECT_NE(m.engine().actors[*other].movement.mode, sim::MovementMode::kIdle);
  ASSERT_NO_FATAL_FAILURE(m.run(kDigRunTicks));
  EXPECT_LT(m.engine().actors[*other].health.record.health, health);
}

TEST(DiggingToolHost, ASecondFireStopsAWorkingToolAndItsStockIsSpentOnce) {
  for (const std::uint8_t code : {kDigTorchCode, kDigDrillCode}) {
    SCOPED_TRACE(static_cast<int>(code));
    DiggingMatch m;
    ASSERT_NO_FATAL_FAILURE(m.select(code));
    if (code == kDigTorchCode) {
      ASSERT_NO_FATAL_FAILURE(m.aim_torch_down());
    }
    const std::int32_t stock = m.stock(code);
    ASSERT_NO_FATAL_FAILURE(m.fire());
    ASSERT_NO_FATAL_FAILURE(m.run(10));
    ASSERT_EQ(m.controls().terrain_tool.phase, 2);
    ASSERT_NO_FATAL_FAILURE(m.fire());
    ASSERT_NO_FATAL_FAILURE(m.step());
    EXPECT_EQ(m.controls().terrain_tool.phase, 5);
    EXPECT_EQ(m.controls().terrain_tool.actions_used, 1u);
    EXPECT_EQ(m.stock(code), stock - 1);
    ASSERT_NO_FATAL_FAILURE(m.run(kDigRunTicks));
    EXPECT_EQ(m.stock(code), stock - 1);
  }
}

TEST(DiggingToolHost, AFireOnATerrainWithoutItsIndexedAndMaterialPlanesIsRefusedBeforeTheQueue) {
  DiggingMatch m;
  m.engine().terrain.staged.reset();
  ASSERT_FALSE(terrain_source::holds_blast_material(m.engine().terrain));
  for (const std::uint8_t code : {kDigTorchCode, kDigDrillCode}) {
    ASSERT_NO_FATAL_FAILURE(m.select(code));
    const std::size_t pending = m.state().pending.size();
    const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
    EXPECT_EQ(m.state().pending.size(), pending);
  }
  ASSERT_NO_FATAL_FAILURE(m.run(kDigRunTicks));
}

}  // namespace
}  // namespace zk::runtime
