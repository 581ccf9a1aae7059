// The per-tick step of a terrain tool under way, on records of our own: the slot and the selected
// weapon must name a terrain tool whose profile fits the weapon, the slot must hold a tumbet, and a
// Girder whose wind-up has run out needs an admitted placement.
#include "terrain_tool_wiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/roster.h"
#include "zk/terrain_tools/tool_control.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kTtsSlot = 3;  // team 1, member 4

weapons::ConfiguredWeapon tts_tool(std::uint8_t id, std::int32_t profile) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.terrain_tool.id = profile;
  return w;
}

struct TtsWorld {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::ActorTable actors;
  engine::RequestJournal journal;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  sim::TurnRecord turn;
  engine::ModeContext modes;
  std::vector<weapons::ConfiguredWeapon> weapons;
  engine::MeleeWorld melee;

  // The tumbet of the slot holds row 0 of `list`, in `mode`, with its tool's use in `state`.
  TtsWorld(std::vector<weapons::ConfiguredWeapon> list, sim::MovementMode mode, std::uint8_t state,
           std::int32_t remaining)
      : weapons(std::move(list)) {
    actors.slots = slots.get();
    slots->edit(kTtsSlot) = sim::new_actor_slot(1, 4, 100, 300 << 16, 200 << 16);
    slots->edit(kTtsSlot).movement.mode = mode;
    engine::ActorControls& c = inventory->actor_controls[kTtsSlot];
    c.selection_present = 1;
    c.selected_weapon = 0;
    c.terrain_tool.phase = state;
    c.terrain_tool.remaining = remaining;
    melee.weapons = weapons;
    melee.inventory = inventory.get();
    melee.turn = &turn;
    melee.journal = &journal;
    melee.actors = &actors;
    melee.modes = &modes;
  }

  [[nodiscard]] std::expected<engine::PrincipalStageResult, base::TextError> step(std::uint64_t slot) {
    const TerrainToolStepRecords records{&melee, nullptr, 2, nullptr};
    return step_terrain_tool(records, slot);
  }
};

std::string tts_text(const std::expected<engine::PrincipalStageResult, base::TextError>& result) {
  return result ? std::string("stepped") : result.error().message();
}

TEST(TerrainToolStep, TheSlotAndTheSelectedWeaponMustNameTheToolsProfile) {
  const std::string slot_text = engine::session_text(engine::actor_slot_error()).message();
  {
    TtsWorld w({tts_tool(27, 2)}, sim::MovementMode::kToolFirstStage, engine::kToolStarted, 2);
    EXPECT_EQ(tts_text(w.step(sim::kActorSlots)), kTerrainToolSlotUnavailable);
    // A slot without a tumbet, whose record names the same row.
    EXPECT_EQ(tts_text(w.step(kTtsSlot + 1)), slot_text);
  }
  {
    // The Pneumatic Drill's code with the Blow Torch's profile.
    TtsWorld w({tts_tool(26, 0)}, sim::MovementMode::kToolFirstStage, engine::kToolStarted, 2);
    EXPECT_EQ(tts_text(w.step(kTtsSlot)), kTerrainToolProfileDisagrees);
  }
  {
    // A weapon without a terrain tool, and a selection beyond the list.
    TtsWorld w({tts_tool(1, weapons::kNoTerrainTool)}, sim::MovementMode::kToolFirstStage,
               engine::kToolStarted, 2);
    EXPECT_EQ(tts_text(w.step(kTtsSlot)), kTerrainToolProfileDisagrees);
    w.inventory->actor_controls[kTtsSlot].selected_weapon = 1;
    EXPECT_EQ(tts_text(w.step(kTtsSlot)), kTerrainToolProfileDisagrees);
  }
}

TEST(TerrainToolStep, AGirderWithoutAPlacementFailsOnceItsWindUpHasRunOut) {
  TtsWorld w({tts_tool(27, 2)}, sim::MovementMode::kToolFirstStage, engine::kToolStarted, 1);
  const auto counted = w.step(kTtsSlot);
  ASSERT_TRUE(counted.has_value()) << counted.error().message();
  EXPECT_EQ(*counted, (engine::PrincipalStageResult{false, true}));
  EXPECT_EQ(w.inventory->actor_controls[kTtsSlot].terrain_tool.remaining, 0);
  EXPECT_EQ(w.inventory->actor_controls[kTtsSlot].terrain_tool.phase, engine::kToolStarted);
  EXPECT_EQ(tts_text(w.step(kTtsSlot)), terrain_tools::kGirderNeedsPlacement);
}

TEST(TerrainToolStep, ATumbetThatLeftTheUsesModeEndsTheUse) {
  TtsWorld w({tts_tool(27, 2)}, sim::MovementMode::kIdle, engine::kToolStarted, 3);
  w.inventory->team_weapon[0] = 27;
  w.inventory->weapons[27] = engine::InventoryWeapon{1, 27};
  w.inventory->ammo[27][0] = 2;
  w.inventory->actor_controls[kTtsSlot].shooting.ammo_pending = 1;
  const auto ended = w.step(kTtsSlot);
  ASSERT_TRUE(ended.has_value()) << ended.error().message();
  const engine::TerrainToolState& state = w.inventory->actor_controls[kTtsSlot].terrain_tool;
  EXPECT_EQ(state.phase, engine::kToolFinished);
  EXPECT_EQ(state.remaining, 0);
  EXPECT_EQ(w.inventory->ammo[27][0], 1);
  EXPECT_EQ(w.inventory->actor_controls[kTtsSlot].shooting.ammo_pending, 0);
}

}  // namespace
}  // namespace zk::factory
