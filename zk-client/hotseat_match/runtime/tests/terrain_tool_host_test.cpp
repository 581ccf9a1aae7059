// The terrain tools through the runtime of a running match: a Girder placed at a free point in the
// air becomes solid terrain and spends one unit of its stock, a Girder target on the terrain or
// beyond the reach is refused with the targeting cursor's sentence, a Fire whose target no longer
// fits places nothing and spends nothing, the Blow Torch's aim and every tool's Skip Go
// are carried out, and a match assembled without the girder bank refuses every tool's Fire before
// it is queued. Every test runs the match on for hundreds of ticks with no stop error.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kToolTorchCode = 25;
constexpr std::uint8_t kToolDrillCode = 26;
constexpr std::uint8_t kToolGirderCode = testing::kGirderWeaponCode;
constexpr std::uint8_t kToolAimUpKey = 4;
constexpr int kToolRunTicks = 300;
constexpr std::int32_t kToolWhole = 65536;

match_testkit::PreparedMatchRecipe tool_recipe() {
  return testing::stocked_recipe({{kToolTorchCode, 2}, {kToolDrillCode, 2}, {kToolGirderCode, 2}});
}

// A played turn whose match has the girder bank: its tick services are built again over the bank,
// as the match preparation builds them.
struct GirderMatch : testing::PlayedTurn {
  GirderMatch() : PlayedTurn(tool_recipe()) {
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *bank_turns,
                                                                  girders.stamper.get());
    state().services.tick = bank_services.get();
  }
  ~GirderMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) {
    return sim::plane_bit_at(terrain_source::terrain_layout_view(engine().terrain).plane, x, y);
  }
  [[nodiscard]] bool box_clear(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    for (std::int32_t y = top; y < top + height; ++y) {
      for (std::int32_t x = left; x < left + width; ++x) {
        if (solid(x, y)) return false;
      }
    }
    return true;
  }
  // A centre at least `away` pixels above or beside the tumbet where a short girder and a margin
  // around it touch no terrain, within `reach` pixels of the tumbet.
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> free_girder_centre(std::int32_t away,
                                                                                        std::int32_t reach) {
    const std::int32_t tx = tumbet().x / kToolWhole;
    const std::int32_t ty = tumbet().y / kToolWhole;
    for (std::int32_t dy = -away; dy >= -reach; dy -= 8) {
      for (const std::int32_t dx : {0, 40, -40, 80, -80}) {
        const std::int32_t x = tx + dx;
        const std::int32_t y = ty + dy;
        if (x - 40 < 0 || y - 20 < 0 || x + 40 > 1920 || y + 20 > 696) continue;
        if (box_clear(x - 34, y - 14, 68, 28)) return std::pair{x, y};
      }
    }
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, base::TextError> choose(std::int32_t x, std::int32_t y) {
    const TargetChoice target{engine_next_tick(engine()), state().epoch,  engine().turn.owner_team,
                              engine().turn.owner_member, x * kToolWhole, y * kToolWhole};
    return admit_target_choice(state(), target);
  }
  void choose_variant(std::int32_t variant) {
    const auto routed =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kGirderVariant, 0, variant});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  void fire() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }

  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

TEST(TerrainToolHost, AGirderPlacedInTheAirBecomesTerrainAndSpendsOneUnit) {
  GirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kToolGirderCode));
  const auto centre = m.free_girder_centre(40, 300);
  ASSERT_TRUE(centre.has_value());
  const auto [x, y] = *centre;
  const std::int32_t stock = m.stock(kToolGirderCode);
  ASSERT_NO_FATAL_FAILURE(m.choose_variant(0));
  ASSERT_TRUE(m.choose(x, y).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.run(20));

  // The short girder, centred on the target, is solid from its left edge to its right edge.
  const std::int32_t left = x - 24;
  const std::int32_t top = y - 4;
  for (const auto& [px, py] : {std::pair{left, top}, std::pair{left + 47, top + 7}, std::pair{x, y}}) {
    EXPECT_TRUE(m.solid(px, py)) << px << " " << py;
  }
  EXPECT_FALSE(m.solid(left - 1, y));
  EXPECT_FALSE(m.solid(left + 48, y));
  EXPECT_FALSE(m.solid(x, top - 1));
  EXPECT_EQ(m.controls().terrain_tool.actions_used, 1u);
  // The round statistics count the placement as one started tool use beside the tool uses and
  // actions of the girder's requests.
  const engine::ActorStatisticsWords& words = m.engine().actor_statistics;
  EXPECT_EQ(words.tools_started[m.slot], 1);
  EXPECT_EQ(words.tool_uses[m.slot], 3);
  EXPECT_EQ(words.tool_actions[m.slot], 10);
  ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
  EXPECT_EQ(m.stock(kToolGirderCode), stock - 1);
  EXPECT_TRUE(m.solid(x, y));
}

TEST(TerrainToolHost, AGirderTargetOnTheTerrainOrBeyondReachIsRefusedWithTheCursorSentence) {
  struct Case {
    const char* name;
    bool blocked;  // the target lies in the ground under the tumbet; else it is out of reach
  };
  for (const Case c : {Case{"blocked", true}, Case{"out of reach", false}}) {
    SCOPED_TRACE(c.name);
    GirderMatch m;
    ASSERT_NO_FATAL_FAILURE(m.select(kToolGirderCode));
    ASSERT_NO_FATAL_FAILURE(m.choose_variant(0));
    ASSERT_NO_FATAL_FAILURE(m.step());
    std::int32_t x = m.tumbet().x / kToolWhole;
    std::int32_t y = m.tumbet().y / kToolWhole;
    if (c.blocked) {
      while (!m.solid(x, y) && y < 680) ++y;
      y += 6;
    } else {
      const auto centre = m.free_girder_centre(120, 300);
      ASSERT_TRUE(centre.has_value());
      std::tie(x, y) = *centre;
      m.engine().configuration.girder_restrict_word = 60;
    }
    const std::size_t pending = m.state().pending.size();
    const auto refused = m.choose(x, y);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Girder cannot be placed here (blocked or out of range).");
    EXPECT_EQ(m.state().pending.size(), pending);
    ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
  }
}

TEST(TerrainToolHost, AGirderWhoseTargetNoLongerFitsAtItsFirePlacesNothingAndSpendsNothing) {
  GirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kToolGirderCode));
  const auto centre = m.free_girder_centre(120, 300);
  ASSERT_TRUE(centre.has_value());
  const std::vector<std::uint8_t> before(m.engine().terrain.plane().begin(),
                                         m.engine().terrain.plane().end());
  const std::int32_t stock = m.stock(kToolGirderCode);
  ASSERT_NO_FATAL_FAILURE(m.choose_variant(0));
  ASSERT_TRUE(m.choose(centre->first, centre->second).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The reach shrinks behind the admitted target: the Fire finds no placement and is handled without
  // effect.
  m.engine().configuration.girder_restrict_word = 60;
  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.run(20));
  EXPECT_EQ(m.controls().terrain_tool.actions_used, 0u);
  EXPECT_EQ(m.controls().terrain_tool.phase, 0);
  const std::vector<std::uint8_t> after(m.engine().terrain.plane().begin(), m.engine().terrain.plane().end());
  EXPECT_EQ(after, before);
  ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
  EXPECT_EQ(m.stock(kToolGirderCode), stock);
}

TEST(TerrainToolHost, TheBlowTorchAimsAndEveryToolSkipsTheTurn) {
  GirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kToolTorchCode));
  // The torch snaps its aim to one of its three directions.
  ASSERT_TRUE(m.control(ControlSubKind::kPress, kToolAimUpKey).has_value());
  ASSERT_NO_FATAL_FAILURE(m.run(3));
  const std::int32_t aim = m.controls().shooting.aim;
  EXPECT_TRUE(aim == 21504 || aim == 32768 || aim == 43520) << aim;
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kAiming);
  // The turned aim is the actor's aim record, which the torch's aiming pose follows.
  EXPECT_EQ(m.engine().actor_inventory.aim[m.slot], (engine::ActorAimRecord{1, aim}));
  ASSERT_TRUE(m.control(ControlSubKind::kRelease, kToolAimUpKey).has_value());
  ASSERT_NO_FATAL_FAILURE(m.run(20));

  // Skip Go with the Drill puts it away and ends the turn.
  ASSERT_NO_FATAL_FAILURE(m.select(kToolDrillCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  const std::uint64_t owner = m.slot;
  for (int t = 0; t < kToolRunTicks && active_slot(m.engine()) == owner; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_NE(active_slot(m.engine()), std::optional<std::uint64_t>{owner});
  EXPECT_EQ(m.engine().inventory.actor_controls[owner].terrain_tool.phase, 5);
  ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
}

TEST(TerrainToolHost, ASkipWithAToolChosenWhileAnotherWeaponsPoseStillPlaysEndsTheTurn) {
  GirderMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kToolTorchCode));
  // The last stage of another weapon's use, its pose (the Prod's, which has a put-away sprite of
  // its own) still playing when the tool is chosen.
  sim::MovementRecord& moved = m.engine().actors.edit(m.slot).movement;
  moved.mode = sim::MovementMode::kToolLastStage;
  moved.provider.current.sprite = 265;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  const std::uint64_t owner = m.slot;
  for (int t = 0; t < kToolRunTicks && active_slot(m.engine()) == owner; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_NE(active_slot(m.engine()), std::optional<std::uint64_t>{owner});
  ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
}

TEST(TerrainToolHost, EveryToolsFireInAMatchWithoutTheGirderBankIsRefusedBeforeTheQueue) {
  // The test match's own services have no girder bank.
  testing::PlayedTurn m(tool_recipe());
  for (const std::uint8_t code : {kToolTorchCode, kToolDrillCode}) {
    ASSERT_NO_FATAL_FAILURE(m.select(code));
    const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  }
  ASSERT_NO_FATAL_FAILURE(m.select(kToolGirderCode));
  const TargetChoice target{engine_next_tick(m.engine()), m.state().epoch, m.engine().turn.owner_team,
                            m.engine().turn.owner_member, m.tumbet().x,    m.tumbet().y - 80 * kToolWhole};
  ASSERT_TRUE(admit_target_choice(m.state(), target).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::size_t pending = m.state().pending.size();
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  EXPECT_EQ(m.state().pending.size(), pending);
  ASSERT_NO_FATAL_FAILURE(m.run(kToolRunTicks));
}

}  // namespace
}  // namespace zk::runtime
