// The utilities (Skip Go and Surrender) in a match: the inventory actions' weapon table of the
// configuration, the reply cues a skip and a surrender journal, and the recovery of a utility's actor
// once the utility fires. The command dispatch and the principals' step both use them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "exit_word_arming.h"
#include "use_mark_latch.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/strike_host.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
struct ActorStepWorld;
}

namespace zk::factory {

// The descriptor list that the actors' selected weapons index, with the capability records and the
// configuration words (0: the utilities set no retreat time of their own) of the weapon numbers.
class UtilityWeaponTable {
 public:
  explicit UtilityWeaponTable(const configuration::MatchConfiguration& configuration);
  UtilityWeaponTable(const UtilityWeaponTable&) = delete;
  UtilityWeaponTable& operator=(const UtilityWeaponTable&) = delete;

  // Valid while the table lives.
  [[nodiscard]] engine::InventoryWeaponTable table() const noexcept {
    return engine::InventoryWeaponTable{descriptors_, capabilities_, weapon_words_};
  }

 private:
  std::vector<engine::InventoryWeaponDescriptor> descriptors_;
  std::vector<engine::WeaponCapability> capabilities_;
  std::array<std::int32_t, configuration::kWeaponSlots> weapon_words_{};
};

// The replies the skip, the surrender and the tumbet selection journal. The tick's journal holds the
// controller position only on the tick its turn started; a reply later in the turn is made at the
// position the turn cycle retained.
class UtilityReplies final : public engine::InventoryServices {
 public:
  UtilityReplies(const configuration::MatchConfiguration& configuration,
                 const engine::ControllerPosition& retained)
      : configuration_(configuration), retained_(retained) {}

  [[nodiscard]] std::expected<void, base::TextError> push_controller_reply(engine::RequestJournal& journal,
                                                                           const engine::ActorTable& actors,
                                                                           std::uint32_t team) override;
  [[nodiscard]] std::expected<void, base::TextError> push_surrender_reply(engine::RequestJournal& journal,
                                                                          const engine::ActorTable& actors,
                                                                          std::uint32_t team) override;

 private:
  const configuration::MatchConfiguration& configuration_;
  const engine::ControllerPosition& retained_;
};

// The recovery of a utility's actor when the utility fires: the staged recovery of a launch, with the
// actor's exit words as the stamp pair and no attack mark (a utility is no attack). The slots' terrain
// words and the staging record are the engine's, which the match keeps no cell for, so they live for
// the principals' step of one actor, as for a strike's launch.
class StagedUtilityRecovery final : public engine::UtilityRecovery {
 public:
  StagedUtilityRecovery(engine::ActorTable& actors, const engine::EngineInventory& inventory,
                        const terrain_source::TerrainSource& terrain, const sim::MoverCollisionView& view);
  StagedUtilityRecovery(const StagedUtilityRecovery&) = delete;
  StagedUtilityRecovery& operator=(const StagedUtilityRecovery&) = delete;

  [[nodiscard]] std::expected<void, base::TextError> recover_actor(std::uint64_t slot) override;

 private:
  engine::ActorTable& actors_;
  const engine::EngineInventory& inventory_;
  engine::SlotTerrainWordTable words_{};
  engine::TerrainStagingState staging_{};
  engine::StagedRecovery recovery_;
  engine::StagedStrikeRecovery launch_;
};

// The Fire of a utility needs the utility's number in the actor's exit record. The selection records
// the selected weapon's number there only while the engine's synchronous mobility byte is set, which a
// match never sets, so a utility fired on the ground would do nothing. Before a Fire of a tumbet that
// may act with Skip Go or Surrender selected and in its team's stock, the exit record takes the
// utility's number; `settle` takes it back when the Fire committed no use.
class UtilityFireArming {
 public:
  void arm(engine::EngineInventory& inventory, std::span<const weapons::ConfiguredWeapon> weapons, bool fire,
           std::uint64_t slot, bool may_act) noexcept;
  void settle(engine::EngineInventory& inventory) noexcept;

 private:
  ExitWordArming arming_;
};

// The weapon-use marks of the utilities: a tumbet holding Skip Go or Surrender in the utility's pose
// (modes 105 to 107) is marked, so that the actor step hands it to the principals' step, whose utility
// stage plays the pose out and carries the utility out. The mark set here is cleared once the pose is
// over; marks set by others are left alone.
class UtilityUseMarks {
 public:
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

 private:
  UseMarkLatch latch_;
};

}  // namespace zk::factory
